// The background patterns of a fit: the intensity of each on the observed
// points, and the reflection list that comes with some of them. Every read
// is checked: an error names the file and the line.
#include <cstdlib>
#include <fstream>
#include <ostream>

#include "math/files.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

namespace {

// The numbers of one line (the first at_most of them), separated by blanks
// or commas; false at a word that is no number, or no number of single
// precision (where they are kept).
bool Numbers(const std::string& line, std::vector<double>& values, std::size_t at_most = std::string::npos) {
    values.clear();
    std::size_t i = 0;
    while (i < line.size() && values.size() < at_most) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != ',' && line[j] != '\t' && line[j] != '\r') ++j;
        const std::string word = line.substr(i, j - i);
        double v = 0.0;
        if (!LTCX_Lines::List_Value(word, v) || !LTCX_Narrow::Fits<float>(v)) return false;
        values.push_back(v);
        i = j;
    }
    return true;
}

}  // namespace

bool READ_BGR_PATTERNS(Strativ_Job& job) {
    const STACK_INPUT& in = job.input;
    Observed_Data& d = job.data;
    std::ostream& out = job.Console();
    const int npts = d.observed_pattern.npts;
    d.bgr_pattern_intensity.assign(std::size_t(std::max(npts, 0)) * std::size_t(in.n_bgr_patterns), 0.0f);
    auto fail = [&](const std::string& file, int line, const std::string& what) {
        // A file that cannot be opened is named where it was looked for.
        out << " => ERROR in background pattern file " << (line > 0 ? file : LTCX_Files::Whole_Path(file));
        if (line > 0) out << ", line " << line;
        out << ": " << what << '\n';
        return false;
    };
    std::vector<double> values;
    for (int p = 0; p < in.n_bgr_patterns; ++p) {
        const std::size_t P = std::size_t(p);
        // Taken from the input file's own folder, as its other files.
        const std::string name = LTCX_Files::Beside_Job(job.input_file, LTCX_Text::Stripped(in.bgr_pattern_file[P]));
        std::ifstream file(LTCX_Files::To_Path(name));
        if (!file) return fail(name, 0, "the file cannot be opened");
        std::string line;
        int number = 0;
        if (!LTCX_Lines::Get_Line(file, line)) return fail(name, 1, "the first line is missing");
        ++number;
        if (!Numbers(line, values, 3) || values.size() < 3) return fail(name, number, "three numbers expected");
        float* column = d.bgr_pattern_intensity.data() + P * std::size_t(npts);
        int got = 0;
        while (got < npts && LTCX_Lines::Get_Line(file, line)) {
            ++number;
            if (!Numbers(line, values)) return fail(name, number, "a value is no number");
            for (std::size_t k = 0; k < values.size() && got < npts; ++k) column[got++] = float(values[k]);
        }
        if (got < npts)
            return fail(name, number, "only " + std::to_string(got) + " of the " + std::to_string(npts) +
                                          " intensities of the observed points");

        d.bgr_n_refl[P] = 0;
        d.bgr_refl_pos[P].clear();
        d.bgr_refl_hkl[P].clear();
        const std::string hkl = LTCX_Files::Beside_Job(job.input_file, LTCX_Text::Stripped(in.bgr_hkl_file[P]));
        if (hkl.empty()) continue;
        std::ifstream list(LTCX_Files::To_Path(hkl));
        if (!list) return fail(hkl, 0, "the reflection file cannot be opened");
        number = 0;
        for (int h = 0; h < 3; ++h, ++number)
            if (!LTCX_Lines::Get_Line(list, line)) return fail(hkl, number + 1, "three header lines expected");
        while (LTCX_Lines::Get_Line(list, line)) {
            ++number;
            if (!Numbers(line, values) || values.size() < 6 || !LTCX_Narrow::Fits<int>(values[0]) ||
                !LTCX_Narrow::Fits<int>(values[1]) || !LTCX_Narrow::Fits<int>(values[2]))
                return fail(hkl, number, "h, k, l, an integer, a number and the position expected");
            d.bgr_refl_hkl[P].push_back({int(values[0]), int(values[1]), int(values[2])});
            d.bgr_refl_pos[P].push_back(float(values[5]));
        }
        d.bgr_n_refl[P] = int(d.bgr_refl_pos[P].size());
    }
    return true;
}

}  // namespace Strativ

// What the text readers of data files share: the unit's lines with their
// numbers, free-format numbers, the counting sigma, the slot filled.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "math/data_lines.hpp"
#include "patterns/count_floors.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

bool Unit_Lines::Error(Session& s, const std::string& text, std::size_t index) const {
    return Read_Error(s, file, text + " (line " + std::to_string(first_line + int(index)) + ")");
}

Unit_Lines Rest_Of_Unit(Session& s) {
    Unit_Lines r;
    r.file = std::string(LTCX_Text::Stripped(s.st.file_name));
    // The place where the frame stopped is noted first, then the lines from unit1_start up to it
    // are read again just to count them: after three comment lines first_line is 4. On a failed
    // stream tellg gives -1, so nothing is counted and reading begins at unit1_start.
    const std::streampos at = s.unit1.tellg();
    const std::streampos start = s.unit1_start;
    s.unit1.clear();
    s.unit1.seekg(start);
    std::string line;
    while (at > start && s.unit1.tellg() < at && LTCX_Lines::Get_Line(s.unit1, line)) ++r.first_line;
    s.unit1.clear();
    s.unit1.seekg(at < start ? start : at);
    while (LTCX_Lines::Get_Line(s.unit1, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        r.lines.push_back(std::move(line));
    }
    return r;
}

bool Refused_As_No_Text(Session& s, const std::string& file) {
    const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(file), true);
    // A missing file is passed over here, so that Open_Unit1 goes on to its own opening error.
    if (why.empty() || LTCX_Text_Files::Not_There(why)) return false;
    Box(s, "! The file " + file + " " + why + " !", "Spectrel message: ");
    s.st.read_ok = false;
    return true;
}

bool Open_Unit1(Session& s, const std::string& file) {
    s.unit1.close();
    s.unit1.clear();
    if (Refused_As_No_Text(s, file)) return false;
    // Binary mode keeps the tellg and seekg positions plain byte offsets; carriage returns
    // therefore stay in the lines and are cut after reading.
    s.unit1.open(LTCX_Files::To_Path(file), std::ios::binary);
    if (s.unit1.is_open()) {
        // A UTF-8 byte-order mark is no part of the first line.
        char mark[3] = {};
        s.unit1.read(mark, 3);
        s.unit1_start = s.unit1.gcount() == 3 && mark[0] == '\xEF' && mark[1] == '\xBB' && mark[2] == '\xBF' ? 3 : 0;
        // A file shorter than three bytes leaves the end and fail bits set by the read above, and
        // the seek would fail without this.
        s.unit1.clear();
        s.unit1.seekg(s.unit1_start);
        return true;
    }
    Box(s, "! ERROR OPENING THE " + file + " FILE !", "Spectrel message: ");
    s.st.read_ok = false;
    return false;
}

bool Free_Values(std::string_view line, std::vector<double>& out) {
    out.clear();
    // Tested before splitting, since the loop takes a comma as a separator and would turn 1,5 into
    // the values 1 and 5.
    if (LTCX_Lines::Decimal_Comma(line)) return false;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '\r') ++j;
        // As a list-directed read: Fortran d exponents too, in any locale.
        double v = 0.0;
        // On failure out keeps the values before the bad word, so callers must test the result. A
        // blank line succeeds with out empty.
        if (!LTCX_Lines::List_Value(line.substr(i, j - i), v) || !LTCX_Narrow::Fits<float>(v)) return false;
        out.push_back(v);
        i = j;
    }
    return true;
}

bool First_Value(std::string_view line, double& v) {
    std::vector<double> vs;
    if (!Free_Values(line, vs) || vs.empty()) return false;
    v = vs[0];
    return true;
}

bool Fixed_Field(std::string_view line, std::size_t at, std::size_t width, int decimals, double& v) {
    // substr throws for a start beyond the end, so a field past a short line is made an empty one.
    const std::string_view f = at < line.size() ? line.substr(at, width) : std::string_view();
    return LTCX_Format::Read_Real_Field(f, decimals, v) && LTCX_Narrow::Fits<float>(v);
}

std::string Left_Adjusted(std::string_view t) {
    std::string r(t);
    LTCX_Text::Adjust_Left(r);
    return std::string(LTCX_Text::Trimmed(r));
}

void Erroneous_Format(Session& s, const std::string& file) {
    s.st.read_ok = false;
    Box(s, "! Erroneous format !", "Spectrel message: " + file);
    if (s.st.log_file_on) write_log_file(s, " => ! Erroneous format !"), write_log_file(s, " ");
}

float Counting_Sigma(float y) {
    // The floor applies to the root: 100 gives 10, -4 gives 2 and 0 gives 1.
    return LTCX_Diffraction_Patterns::Deviation_Or_One(std::sqrt(std::fabs(y)));
}

void Set_Counted_Slot(Session& s, int slot, std::vector<float> x, std::vector<float> y) {
    if (s.st.sigY.empty()) s.st.sigY.resize(1);
    std::vector<float>& sig = s.st.sigY[0];
    sig.resize(y.size());
    // Computed before y is moved away below. Column 1 serves whatever the slot, so a later call
    // replaces these sigmas.
    for (std::size_t i = 0; i < y.size(); ++i) sig[i] = Counting_Sigma(y[i]);
    Set_Slot(s, slot, std::move(x), std::move(y));
}

}  // namespace Spectrel

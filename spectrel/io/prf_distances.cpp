// The distance profile (second line "# R"): a G(r) curve, and the
// interatomic distances of its pairs file as tick marks, one row a type.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/files.hpp"
#include "spectrel/io/io.hpp"
#include "math/line_ends.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace {

bool Get(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The number after the first ":" (free format); false when none reads.
bool After_Colon(const std::string& line, double& v) {
    const std::size_t c = line.find(':');
    if (c == std::string::npos) return false;
    std::istringstream in(line.substr(c + 1));
    return LTCX_Number_Words::Read_Next(in, v);
}

bool Values(const std::string& line, std::size_t need, std::vector<double>& v) {
    v.clear();
    std::string t = line;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    double x;
    while (v.size() < need && LTCX_Number_Words::Read_Next(in, x)) v.push_back(x);
    return v.size() == need && std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// The types of a pairs file and their distances appended, the types numbered
// on from `type`; false when the file does not read (said).
bool Read_Pairs(Session& s, const std::string& file, const std::string& pairs_name, int& type, std::vector<float>& rx,
                std::vector<Reflection>& refl);

}  // namespace

void lecture_fichier_prf_gr(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(LTCX_Text::Stripped(st.file_name));
    std::string line;
    std::istream& in = s.unit1;  // after line 2
    if (!Get(in, line)) return (void)Read_Error(s, file, "Error reading \"Pairs file:\" line");
    // A pairs file a phase: the refinement writes one line for each, its
    // name empty for a phase without one.
    std::vector<std::string> pairs_names;
    do {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) return (void)Read_Error(s, file, "Error reading Pairs file name");
        pairs_names.emplace_back(LTCX_Text::Stripped(std::string_view(line).substr(colon + 1)));
        if (!Get(in, line)) return (void)Read_Error(s, file, "Error reading \"NPOINTS\" line");
    } while (line.starts_with("Pairs file"));
    double npts = 0;
    if (!After_Colon(line, npts) || npts < 0 || npts > 1e7) return (void)Read_Error(s, file, "Error reading NPOINTS");
    if (!Get(in, line)) return (void)Read_Error(s, file, "Error reading \"Legend_X\" line");
    if (!Get(in, line)) return (void)Read_Error(s, file, "Error reading \"Legend_Y\" line");
    const int n = int(npts);
    if (!verif_allocate_xy(s, n)) {
        st.read_ok = false;
        return;
    }
    std::vector<float> x, y1, y2;
    std::vector<double> v;
    // The points from the line after the title, the "# R" line, the pairs
    // lines and the three lines of counts and legends.
    const int first = 6 + int(pairs_names.size());
    for (int i = 0; i < n; ++i) {
        if (!Get(in, line))
            return (void)Read_Error(s, file, "! The file ends after " + std::to_string(i) + " of its " +
                                                 std::to_string(n) + " points (line " + std::to_string(first + i - 1) +
                                                 ") !");
        if (!Values(line, 4, v)) return (void)Read_Error(s, file, "! A point does not read (line " + std::to_string(first + i) + ") !");
        x.push_back(float(v[0])), y1.push_back(float(1000 * v[1])), y2.push_back(float(1000 * v[3]));
    }
    Set_Slot(s, 1, x, std::move(y1));
    Set_Slot(s, 2, x, std::move(y2));
    Set_Slot(s, 3, std::move(x), std::vector<float>(std::size_t(n), 0.0f));
    st.read_ok = true;
    st.prf_nb_phases = 1;

    // The distances of every pairs file named, their types in turn; a name
    // without a folder is beside the profile file, wherever that is.
    std::vector<float> rx;
    std::vector<Reflection> refl;
    int type = 0;
    for (const std::string& pairs_name : pairs_names)
        if (!pairs_name.empty() && !Read_Pairs(s, file, pairs_name, type, rx, refl)) return;
    if (refl.empty()) return;
    if (!verif_allocate_reflexions(s, int(refl.size()))) {
        Box(s, " ! Error allocating H_ref ! ", "Spectrel message: ");
        return;
    }
    if (st.H_ref.size() < refl.size()) st.H_ref.resize(refl.size());
    std::copy(refl.begin(), refl.end(), st.H_ref.begin());
    Set_Slot(s, 4, std::move(rx), std::vector<float>(refl.size(), 0.0f));
}

namespace {

bool Read_Pairs(Session& s, const std::string& file, const std::string& pairs_name, int& type, std::vector<float>& rx,
                std::vector<Reflection>& refl) {
    const std::filesystem::path pairs = LTCX_Files::To_Path(file).parent_path() / LTCX_Files::To_Path(pairs_name);
    std::error_code ec;
    std::ifstream p;
    // A name that is a folder (or none) names no pairs file.
    if (std::filesystem::is_regular_file(pairs, ec)) p.open(pairs);
    if (!p.is_open() || !p) {
        Box(s, " ==> " + pairs_name + " does not exist in the current directory !", "Spectrel WARNING:");
        return true;
    }
    const std::string pname = pairs.string();
    std::string line;
    std::vector<double> v;
    double types = 0;
    if (!Get(p, line)) return Read_Error(s, pname, "Error reading line #1");
    if (!Get(p, line)) return Read_Error(s, pname, "Error reading line #2");
    if (!After_Colon(line, types) || types < 0 || types > 1000) return Read_Error(s, pname, "Error reading line #2");
    if (!Get(p, line)) return Read_Error(s, pname, "Error reading line #3");
    std::vector<int> counts(std::size_t(types), 0);
    for (int& c : counts) {
        if (!Get(p, line) || !Values(line, 1, v) || v[0] < 0 || v[0] > 1e7)
            return Read_Error(s, pname, "! The number of distances of a pair type does not read !");
        c = int(v[0]);
    }
    for (std::size_t j = 0; j < counts.size(); ++j) {
        std::string label;
        if (!Get(p, line)) return Read_Error(s, pname, "Error reading line \"Label    bi ...\"");
        if (!Get(p, line)) return Read_Error(s, pname, "Error reading line");
        label = std::string(LTCX_Text::Stripped(line)).substr(0, std::string(LTCX_Text::Stripped(line)).find(' '));
        if (label.size() > 12) label.resize(12);
        if (!Get(p, line)) return Read_Error(s, pname, "Error reading line \"Num   Rij ...\"");
        ++type;
        for (int k = 0; k < counts[j]; ++k) {
            // The multiplicity is a count: one beyond any int (1E30, NaN) is none.
            if (!Get(p, line) || !Values(line, 4, v) || !LTCX_Narrow::Fits<int>(v[3]))
                return Read_Error(s, pname, "! A distance of the pair type " + label + " does not read !");
            Reflection r;
            char t[96];
            std::snprintf(t, sizeof t, " d=%8.4f %s mult=%4d", v[1], label.c_str(), int(v[3]));
            r.hkl_label = t, r.phase = type;
            refl.push_back(std::move(r));
            rx.push_back(float(v[1]));
        }
    }
    return true;
}

}  // namespace

}  // namespace Spectrel

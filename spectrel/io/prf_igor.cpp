// The wave-block profile layout (first line "IGOR"): blocks of a header,
// "BEGIN", data lines and "END" for the profile, the phases' reflections
// and the excluded regions.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"
#include "math/line_ends.hpp"
#include "math/ascii.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace {

// Free-format numbers of a line (blanks or commas); false on a word that is
// not a number or fewer than `need`.
bool Numbers(std::string_view t, std::size_t need, std::vector<double>& v) {
    v.clear();
    // Commas become blanks and runs of blanks are skipped, so "1.5, 2 3" gives three numbers, and
    // "1,,3" gives two: an empty field does not hold its place.
    std::string s(t);
    std::replace(s.begin(), s.end(), ',', ' ');
    for (std::size_t p = 0;;) {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
        if (p >= s.size()) break;
        std::size_t end = p;
        while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
        double x = 0.0;
        // The fit to float is tested here because the caller casts the profile and reflection
        // values to float with no test of its own.
        if (!LTCX_Number_Words::Read_Real(std::string_view(s).substr(p, end - p), x, LTCX_Number_Words::Exponents::E) ||
            !LTCX_Narrow::Fits<float>(x))
            return false;
        v.push_back(x);
        p = end;
    }
    // Surplus numbers are accepted, so need is a minimum; a blank line gives none and fails.
    return v.size() >= need;
}

}  // namespace

// Points and reflections gather in local vectors and reach the slots after the whole scan, so an
// early return leaves the slots untouched; excluded and prf_nb_phases are written during the scan.
void lecture_fichier_prf2(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(LTCX_Text::Stripped(st.file_name));
    // The stream flags are cleared before the seek, since seekg does nothing on a stream whose
    // fail bit is set.
    s.unit1.clear();
    s.unit1.seekg(s.unit1_start);
    std::string line;
    int number = 0;
    auto next = [&]() {
        if (!LTCX_Lines::Get_Line(s.unit1, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        return true;
    };
    next();  // the "IGOR" line
    std::vector<float> x, yo, yc, rx;
    std::vector<Reflection> refl;
    st.excluded.clear();
    st.prf_nb_phases = 0;
    // A negative Max_Points is raised to 0 before the cast, which would otherwise turn it into a
    // huge limit.
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    std::vector<double> v;
    // Takes the line after a WAVES header, then hands each line to the callback until "END" or the
    // end of the file. A false from the callback ends in Read_Error with the line number.
    auto block = [&](const char* what, auto each) {
        if (!next()) return false;
        if (!line.starts_with("BEGIN")) info_erroneous_format(s), st.read_ok = true;
        while (next() && !line.starts_with("END"))
            if (!each()) return Read_Error(s, file, std::string("Error reading ") + what + " line ! (line " + std::to_string(number) + ")");
        return true;
    };
    while (next()) {
        if (line.starts_with("X")) break;
        if (line.starts_with("WAVES     TwoTheta,       Iobs,   Icalc,  Diff") ||
            line.starts_with("WAVES     TwoTheta,       Icalc")) {
            const bool obs = line.starts_with("WAVES     TwoTheta,       Iobs");
            x.clear(), yo.clear(), yc.clear();
            bool told = false;
            if (!block(obs ? "\"X Yobs Ycalc Ydiff\"" : "\"X Y\"", [&] {
                    if (!Numbers(line, obs ? 3 : 2, v)) return false;
                    if (x.size() >= max_points) {
                        // With max_points 5 and 7 data lines, the sixth raises the notice, asking
                        // for 6, and the seventh is dropped silently; both are still parsed.
                        // read_ok goes back to true so the reading continues.
                        if (!told) increase_maxpoints(s, int(x.size()) + 1), st.read_ok = true;
                        told = true;
                        return true;
                    }
                    x.push_back(float(v[0])), yo.push_back(float(v[1])), yc.push_back(float(obs ? v[2] : v[1]));
                    return true;
                }))
                return;
        } else if (line.starts_with("WAVES     Phase")) {
            // The header text is 15 characters long, so index 15 is the character right after
            // "Phase": "Phase3" gives 3, a non-digit gives 0.
            const int phase = line.size() > 15 && LTCX_Ascii::Is_Digit(line[15]) ? line[15] - '0' : 0;
            ++st.prf_nb_phases;
            if (!block("\"X_ref    Ydiff\"", [&] {
                    if (!Numbers(line, 1, v)) return false;
                    // rx and refl grow together, so point i of slot 4 belongs to H_ref[i].
                    rx.push_back(float(v[0]));
                    Reflection r;
                    r.phase = phase, r.hkl_label = "(  ?  ?  ?)";
                    refl.push_back(std::move(r));
                    return true;
                }))
                return;
        } else if (line.starts_with("WAVES Excrg")) {
            // Skips the line after the header; the two bounds follow, one a line. The closing line
            // matches no branch of the outer loop and is passed over there.
            if (!next()) break;
            double lo = 0, hi = 0;
            if (!next() || !Numbers(line, 1, v)) return (void)Read_Error(s, file, "Error reading \"ALOW Ydiff\" line !");
            lo = v[0];
            if (!next() || !Numbers(line, 1, v)) return (void)Read_Error(s, file, "Error reading \"AHIGH Ydiff\" line !");
            hi = v[0];
            if (hi < lo) std::swap(lo, hi);
            st.excluded.emplace_back(lo, hi);
        }
    }
    st.nb_excluded = int(st.excluded.size());
    if (st.H_ref.size() < refl.size()) st.H_ref.resize(refl.size());
    std::copy(refl.begin(), refl.end(), st.H_ref.begin());
    Set_Slot(s, 1, x, std::move(yo));
    Set_Slot(s, 2, x, std::move(yc));
    // x is copied into slots 1 and 2 and moved here last. The zero curve takes its length from
    // slot 1 because argument order is unspecified and x may already be empty.
    Set_Slot(s, 3, std::move(x), std::vector<float>(st.X_Of(1).size(), 0.0f));
    Set_Slot(s, 4, std::move(rx), std::vector<float>(refl.size(), 0.0f));
    st.cw_data = true, st.tof_data = st.energy_data = false;
    st.read_ok = true;
}

}  // namespace Spectrel

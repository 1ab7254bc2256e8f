// The fitter's result file (.qtf): observed, calculated, difference and
// background in slots 1 to 4, the fitted peaks in slot 5 with their
// intensity, width and shape (one a point record, the peaks beyond the
// points in records of their own after them).
#include <algorithm>
#include <cstdlib>

#include "math/fixed_text.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

// The integer after the first colon; false when there is none.
bool Count_After_Colon(const std::string& line, long& n) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string t(LTCX_Text::Stripped(std::string_view(line).substr(colon + 1)));
    char* end = nullptr;
    n = std::strtol(t.c_str(), &end, 10);
    return end != t.c_str() && LTCX_Text::Stripped(end).empty();
}

// F-fields of fixed width from a line; false on a field that does not read.
bool Fields(std::string_view line, std::initializer_list<std::pair<int, int>> layout, std::vector<float>& out) {
    out.clear();
    std::size_t at = 0;
    for (const auto& [width, decimals] : layout) {
        if (width < 0) {
            at += std::size_t(-width);  // skipped columns
            continue;
        }
        const std::string_view f = at < line.size() ? line.substr(at, std::size_t(width)) : std::string_view();
        at += std::size_t(width);
        double v = 0;
        float x = 0;
        if (!LTCX_Format::Read_Real_Field(f, decimals, v) || !LTCX_Narrow::Narrow(v, x)) return false;
        out.push_back(x);
    }
    return true;
}

}  // namespace

void lecture_fichier_qtf(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(LTCX_Text::Stripped(st.file_name));
    s.unit1.clear();
    s.unit1.seekg(s.unit1_start);
    std::string line[7];
    static const char* errors[7] = {"Error reading line 1", "Error reading line 2: filename",
                                    "Error reading line 3: format", "Error reading line 4: wavelength",
                                    "Error reading line 5: number of points", "Error reading line 6: number of peaks",
                                    "Error reading line 7"};
    for (int k = 0; k < 7; ++k) {
        if (!LTCX_Lines::Get_Line(s.unit1, line[k])) return (void)Read_Error(s, file, errors[k]);
        if (!line[k].empty() && line[k].back() == '\r') line[k].pop_back();
    }
    st.main_title = line[0];
    long n = 0, p = 0;
    if (line[4].find(':') == std::string::npos) {
        Box(s, "! Erroneous format !", "Spectrel message: ");
        st.read_ok = false;
        return;
    }
    if (!Count_After_Colon(line[4], n) || n < 0) return (void)Read_Error(s, file, errors[4]);
    if (!Count_After_Colon(line[5], p)) return (void)Read_Error(s, file, errors[5]);
    p = std::max(p, 0L);
    if (n > 10000000 || !verif_allocate_xy(s, int(n))) {
        Box(s, " ! Error allocating X and Y arrays !", "Spectrel message: ");
        st.read_ok = false;
        return;
    }
    if (p > 10000000) return (void)Read_Error(s, file, errors[5]);
    const std::size_t np = std::size_t(n), npk = std::size_t(p);
    std::vector<float> x(np), y[4], xp(npk), yp(npk);
    for (auto& v : y) v.resize(np);
    std::vector<Spectrel_Params::Fitted_Peak> peaks(npk);
    std::vector<float> f;
    std::string l;
    for (std::size_t i = 0; i < np; ++i) {
        const std::string where = "(line " + std::to_string(8 + i) + ")";
        if (!LTCX_Lines::Get_Line(s.unit1, l)) return (void)Read_Error(s, file, "! The file ends before its points " + where + " !");
        const bool peak = i < npk;
        const bool ok = peak ? Fields(l, {{10, 4}, {10, 2}, {10, 2}, {10, 2}, {10, 2}, {10, 4}, {10, 2}, {-1, 0}, {10, 2}, {8, 4}, {8, 4}}, f)
                             : Fields(l, {{10, 4}, {10, 2}, {10, 2}, {10, 2}, {10, 2}}, f);
        if (!ok) return (void)Read_Error(s, file, "Error reading the profile points " + where);
        x[i] = f[0];
        for (int k = 0; k < 4; ++k) y[k][i] = f[std::size_t(k + 1)];
        if (peak) xp[i] = f[5], yp[i] = f[6], peaks[i] = {f[7], f[8], f[9]};
    }
    // More peaks than points: the rest in records of their own, the point
    // columns blank. A file that ends right after its points holds only the
    // peaks of the point records.
    for (std::size_t i = np; i < npk; ++i) {
        const std::string where = "(line " + std::to_string(8 + i) + ")";
        if (!LTCX_Lines::Get_Line(s.unit1, l)) {
            if (i == np) {
                xp.resize(np), yp.resize(np), peaks.resize(np);
                break;
            }
            return (void)Read_Error(s, file, "! The file ends before its peaks " + where + " !");
        }
        if (!Fields(l, {{-50, 0}, {10, 4}, {10, 2}, {-1, 0}, {10, 2}, {8, 4}, {8, 4}}, f))
            return (void)Read_Error(s, file, "Error reading the peaks " + where);
        xp[i] = f[0], yp[i] = f[1], peaks[i] = {f[2], f[3], f[4]};
    }
    st.fitted_peaks = std::move(peaks);
    for (int k = 0; k < 4; ++k) Set_Slot(s, k + 1, x, std::move(y[k]));
    Set_Slot(s, 5, std::move(xp), std::move(yp));
    st.prf_nb_phases = 1;
    st.read_ok = true;
    Call(s, "position_y3y4");
}

}  // namespace Spectrel

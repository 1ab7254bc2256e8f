// The profile files of four other refinement programs: Jana .prf, Rietan
// Igor text .pat, DEBVIN .gra and XND .PLG with its .hkl reflections, read
// into the profile slots 1 to 4 and the reflection records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"
#include "math/ascii.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// Each index takes at least three characters, so 1, -1, 12 gives "(  1 -1 12)". The buffer holds
// seven characters and the terminator; snprintf cuts anything longer.
std::string Hkl_Label(const int* idx, int d) {
    std::string t = "(";
    char f[8];
    for (int k = 0; k < d; ++k) std::snprintf(f, sizeof f, "%3d", idx[k]), t += f;
    return t + ")";
}

// What a reader collected: points of slots 1 and 2 (and 4 when the fourth
// column is slot 4), the reflections with their records.
struct Profile {
    // Two sets of parallel arrays: x, yobs, ycalc and, when used, y4 have one entry per point;
    // refl and refl_x have one entry per reflection. A reader must push to all members of a set
    // together.
    std::vector<float> x, yobs, ycalc, y4, refl_x;
    std::vector<Reflection> refl;
    bool fourth_column = false;
};

// The slots filled, the plot range, the difference and tick rows.
void Install(Session& s, Profile& p) {
    Spectrel_Params& st = s.st;
    st.x_is_2theta = true, st.cw_data = true, st.tof_data = st.energy_data = false;
    // Counted first, because the vectors of p are moved away below and the count is needed again
    // for slot 3 and npts_read.
    const std::size_t n = p.x.size();
    Set_Slot(s, 1, p.x, std::move(p.yobs));
    Set_Slot(s, 2, p.x, std::move(p.ycalc));
    // Slot 3 starts as zeros on the same abscissae; position_y3y4 is called once all four slots
    // exist.
    Set_Slot(s, 3, p.x, std::vector<float>(n, 0.0f));
    if (p.fourth_column) {
        Set_Slot(s, 4, std::move(p.x), std::move(p.y4));
    } else {
        // The reflection records grow to the file's count.
        st.H_ref = std::move(p.refl);
        // Taken from st.H_ref because p.refl has just been moved from. The tick row gets one zero
        // for each reflection.
        const std::size_t nr = st.H_ref.size();
        Set_Slot(s, 4, std::move(p.refl_x), std::vector<float>(nr, 0.0f));
    }
    st.npts_read = int(n);
    // The first and last points in file order are used, not a searched minimum and maximum. The n
    // > 0 test matters, as front and back of an empty vector are undefined.
    if (!st.keep_x_range && !st.list_read && n > 0) st.Xmin = st.X_Of(1).front(), st.Xmax = st.X_Of(1).back();
    st.read_ok = true;
    // The tick placing leaves a DEBVIN fourth column (the background) alone.
    std::vector<float> kept;
    // The flag has to be set before Install is called, or the column is not put back.
    if (st.debvin_gra_loaded) kept = st.Y_Of(4);
    Call(s, "position_y3y4");
    if (st.debvin_gra_loaded) st.Y_Of(4) = std::move(kept);
}

// Holds the lines of the unit with the session, so that an error needs only its text and a line
// index counted from 0.
struct Reader {
    Session& s;
    Unit_Lines u;
    bool Error(const std::string& text, std::size_t i) const { return u.Error(s, text, i); }
};

// The whole file; no other program's profile is shown until this one reads.
Unit_Lines Whole_Unit(Session& s) {
    s.st.debvin_gra_loaded = s.st.xnd_prf_loaded = false;
    // A stream left in a failed state by an earlier read would ignore the seek, so its state is
    // cleared first.
    s.unit1.clear();
    s.unit1.seekg(s.unit1_start);
    return Rest_Of_Unit(s);
}

}  // namespace

// The header fixes the number of indices d and whether there are two wavelengths; these set the
// columns of the reflection lines, which come before the points. A first number of 2 marks the
// newer header, which states the dimensions. For the other form they are worked out from the first
// reflection lines. Every error returns before Install, so the slots are not filled from half a
// file.
void lecture_fichier_jana2000_2006_prf(Session& s) {
    Spectrel_Params& st = s.st;
    const Reader r{s, Whole_Unit(s)};
    const auto& L = r.u.lines;
    const std::string first_error = "Error reading first line of Jana      file !";
    std::size_t i = 0;
    if (L.empty()) return (void)r.Error(first_error, 0);
    if (Left_Adjusted(L[0]).starts_with("Block")) {
        i = 1;
        if (L.size() < 2) return (void)r.Error(first_error, 1);
        Box(s, " ! Only the first data block of the Jana      file will be displayed  !",
            "Spectrel message: " + r.u.file);
    }
    std::vector<double> c;
    // The upper limit matches the newer header: four leading numbers and one dimension for each of
    // at most 15 phases make 19.
    if (!Free_Values(L[i], c) || c.size() < 2 || c.size() > 19) return (void)r.Error(first_error, i);
    // Whole numbers, and counts and codes an int holds.
    for (const double v : c)
        if (v != std::floor(v) || !(std::fabs(v) <= 1.0e9)) return (void)r.Error(first_error, i);
    // Kept for errors found later in the header, because i now moves on to the first reflection
    // line.
    const std::size_t line1 = i++;
    const bool newer = c[0] == 2, two_waves = c[1] == 1;
    st.X_space = 1;
    int d = 3;
    bool long_form = true;
    if (newer) {
        const int space = c.size() > 2 ? int(c[2]) : 0;
        st.x_is_2theta = space != 1 && space != 2 && space != 3;
        st.tof_data = space == 1 || space == 2;
        st.energy_data = space == 3;
        if (space == 2) st.X_space = 3;
        const int phases = c.size() > 3 ? int(c[3]) : 0;
        if (phases <= 0) return (void)r.Error(first_error, line1);
        if (phases > 15) return (void)r.Error("Max. number of phases > 15 !", line1);
        // The widest phase decides the columns for all of them. For the header 2 1 0 2 3 4 there
        // are two phases, with dimensions 3 and 4 in c[4] and c[5], so d becomes 4. A missing
        // dimension reads as 0 and is refused.
        d = 0;
        for (int p = 1; p <= phases; ++p) {
            const int n = std::size_t(4 + p) <= c.size() ? int(c[std::size_t(3 + p)]) : 0;
            if (n <= 0) return (void)r.Error(first_error, line1);
            d = std::max(d, n);
        }
        if (d > 6) return (void)r.Error("Dimension limited to 6 !", line1);
    } else {
        // This form needs two lines after the header: the first gives the dimension, the second
        // the layout.
        if (i + 1 >= L.size()) return (void)r.Error("Error reading Jana      file !", std::min(i + 1, L.size()));
        const std::size_t dot = L[i].find('.');
        // Column of the first decimal point, counted from 1. Each index is 4 wide, so column 17
        // means d = 3, 21 means 4 and 29 means 6. A line without a point gives 0 and is refused.
        const long q = dot == std::string::npos ? 0 : long(dot) + 1;
        if (q < 17 || (q - 17) % 4 != 0) return (void)r.Error(first_error, i);
        d = 3 + int((q - 17) / 4);
        if (d > 6) return (void)r.Error("Dimension limited to 6 !", i);
        std::vector<double> f3;
        (void)Free_Values(L[i + 1], f3);
        // The number of values tells the layouts apart. For d = 3, 9 or 13 values mean the long
        // form and 8 or 11 the short one. It matters only for where the second wavelength's fields
        // begin.
        const int n = int(f3.size());
        if (n == d + 6 || n == d + 10) long_form = true;
        else if (n == d + 5 || n == d + 8) long_form = false;
        else return (void)r.Error("Unknown Jana      file format !", i + 1);
    }
    // The reflection lines up to " 999", fixed columns.
    Profile p;
    const std::size_t at = std::size_t(4 * d);
    for (;; ++i) {
        if (i >= L.size()) return (void)r.Error("Error reading \"number of reflection\" line !", i);
        // Tested before the fields are read, since " 999" would also pass as a first index of 4
        // characters.
        if (L[i].starts_with(" 999")) break;
        int idx[6] = {};
        double v = 0, phase = 0, pos[2] = {}, shift[2] = {};
        bool ok = true;
        // Stops at the first bad field; indices beyond d stay 0.
        for (int k = 0; k < d && ok; ++k) ok = Fixed_Field(L[i], std::size_t(4 * k), 4, v) && LTCX_Narrow::Narrow(v, idx[k]);
        // A phase number beyond any int (1E20) is no phase.
        ok = ok && Fixed_Field(L[i], at + 5, 4, phase) && LTCX_Narrow::Fits<int>(phase);
        // Distance from the first wavelength's fields to the second's. With d = 3 the first
        // position starts at offset 21; in the long form the second starts at 66. With one
        // wavelength w stays 0 and the value has no effect.
        const std::size_t group = two_waves ? (long_form ? 45 : 35) : 20;
        for (int w = 0; w < (two_waves ? 2 : 1) && ok; ++w)
            ok = Fixed_Field(L[i], at + 9 + group * std::size_t(w), 10, pos[w]) &&
                 Fixed_Field(L[i], at + 19 + group * std::size_t(w), 10, shift[w]);
        if (!ok) return (void)r.Error("Error reading h, k, l indices!", i);
        // A line with two wavelengths gives two records with the same indices, told apart by
        // wave_index 1 and 2. The label shows all d indices, while h, k and l take the first
        // three.
        for (int w = 0; w < (two_waves ? 2 : 1); ++w) {
            Reflection h;
            h.hkl_label = Hkl_Label(idx, d);
            h.h = idx[0], h.k = idx[1], h.l = idx[2];
            h.phase = int(phase), h.wave_index = w + 1;
            p.refl.push_back(std::move(h));
            // The tick stands at the position less the shift, pushed with its record so that both
            // arrays keep the same order.
            p.refl_x.push_back(float(pos[w] - shift[w]));
        }
    }
    // The highest phase number met, not a count of different ones; 0 when there are no
    // reflections.
    int phases = 0;
    for (const Reflection& h : p.refl) phases = std::max(phases, h.phase);
    st.nb_phases = phases;
    // Steps over the " 999" line.
    ++i;
    // The point lines: X Yobs Ycalc sigma X2 [use code], up to "999.".
    st.excluded.clear();
    std::vector<double> v;
    // run is the length of the current stretch of excluded points, used the number of points with
    // code 1; code keeps the earlier points' codes.
    int run = 0, used = 0;
    std::vector<int> code;
    std::vector<float> sig;
    for (;; ++i) {
        if (i >= L.size()) return (void)r.Error("Error reading \"Excluded region\" line !", i);
        const std::string t = Left_Adjusted(L[i]);
        if (t.starts_with("999.")) break;
        // A use code beyond any int (1E30, NaN) is no code the line can mean.
        if (!Free_Values(t, v) || v.size() < 5 || (v.size() >= 6 && !LTCX_Narrow::Fits<int>(v[5])))
            return (void)r.Error("Error reading \"X Yobs Ycalc\" line !", i);
        const float x = float(st.jana_prf_xcorr ? v[4] : v[0]);
        int use = v.size() >= 6 ? int(v[5]) : 1;
        // Without a use code, a sigma below st.eps marks the point as excluded.
        if (v.size() < 6 && v[3] < st.eps) use = 0;
        p.x.push_back(x), p.yobs.push_back(float(v[1])), p.ycalc.push_back(float(v[2])), sig.push_back(float(v[3]));
        if (use == 1) ++used;
        if (use == 0) {
            // The first excluded point opens a region of zero width; its end is set when the
            // stretch stops.
            if (run == 0) st.excluded.emplace_back(x, x);
            ++run;
        } else {
            // The current point is already in p.x but not yet in code, so the last code and the
            // last but one x both belong to the previous point. For x = 10, 11, 12, 13 with codes
            // 1, 0, 0, 1 the region opens at 11 and is closed here as 11 to 12.
            if (!code.empty() && code.back() == 0) st.excluded.back().second = p.x[p.x.size() - 2];
            run = 0;
        }
        code.push_back(use);
    }
    // A stretch that runs to the end of the file has no later point to close it.
    if (!code.empty() && code.back() == 0) st.excluded.back().second = p.x.back();
    // When no point has code 1, no region is kept.
    if (used == 0) st.excluded.clear();
    st.nb_excluded = int(st.excluded.size());
    if (st.sigY.empty()) st.sigY.resize(1);
    st.sigY[0] = std::move(sig);
    Install(s, p);
}

// Walks through the blocks by their WAVES header lines. Positions and indices come in separate
// blocks, so they are collected apart and joined after the loop. The lambdas share the loop's own
// i and leave it on the last line they used, from which the loop steps on.
void lecture_fichier_rietan2000_pat(Session& s) {
    Spectrel_Params& st = s.st;
    const Reader r{s, Whole_Unit(s)};
    const auto& L = r.u.lines;
    Profile p;
    std::vector<int> label_h, label_k, label_l;
    st.nb_phases = 0;
    st.excluded.clear();
    std::vector<double> v;
    // A negative limit would turn into a huge unsigned number, so it is raised to 0 first.
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    auto begin = [&](std::size_t& i) {
        ++i;
        if (i >= L.size()) return false;
        // A missing BEGIN is reported but does not stop the reading; only the end of the file
        // makes this return false.
        if (!L[i].starts_with("BEGIN")) info_erroneous_format(s), st.read_ok = true;
        return true;
    };
    std::size_t i = 0;
    for (; i < L.size(); ++i) {
        const std::string_view t = L[i];
        // Passes each line between BEGIN and END to the given function and stops at the first one
        // refused. The callers leave on a false result, so the value returned by Error has to be
        // false for the reading to end.
        auto block = [&](const char* error, auto&& each) {
            if (!begin(i)) return r.Error(error, i);
            for (++i;; ++i) {
                if (i >= L.size()) return r.Error(error, i);
                if (L[i].starts_with("END")) return true;
                if (!each(L[i])) return r.Error(error, i);
            }
        };
        if (t.starts_with("WAVES/O twoth, yobs, ycal, delta, bg")) {
            bool reported = false;
            if (!block("Error readind X, Y, background values", [&](std::string_view l) {
                    if (l.starts_with("NaN NaN NaN NaN NaN")) return true;
                    if (!Free_Values(l, v) || v.size() < 3) return false;
                    // Points beyond the limit are dropped and reported once. The lines are still
                    // consumed up to END, so the blocks after them can be read.
                    if (p.x.size() >= max_points) {
                        if (!reported) increase_maxpoints(s, st.Max_Points + 1), reported = true;
                        return true;
                    }
                    p.x.push_back(float(v[0])), p.yobs.push_back(float(v[1])), p.ycalc.push_back(float(v[2]));
                    return true;
                }))
                return;
        } else if (t.starts_with("WAVES/O xrefl, yrefl") || t.starts_with("WAVES/O xppp")) {
            // These rows are passed over unread; only their END is looked for.
            if (!block("Error reading \"X_ref Ydiff\" line !", [](std::string_view) { return true; })) return;
        } else if (t.starts_with("WAVES/O xphase_")) {
            // The header text before the number is 15 characters long, so t[15] is the first
            // character after it: "WAVES/O xphase_2" gives phase 2. Without a digit there the
            // phase is 0.
            const int phase = t.size() > 15 && LTCX_Ascii::Is_Digit(t[15]) ? t[15] - '0' : 0;
            ++st.nb_phases;
            if (!block("Error reading \"X_ref Ydiff\" line !", [&](std::string_view l) {
                    if (!Free_Values(l, v) || v.empty()) return false;
                    p.refl_x.push_back(float(v[0]));
                    Reflection h;
                    h.phase = phase;
                    p.refl.push_back(std::move(h));
                    return true;
                }))
                return;
        } else if (t.starts_with("WAVES/B/O h_")) {
            if (!block("Error reading \"h k l\" line !", [&](std::string_view l) {
                    double a = 0, b = 0, c = 0;
                    // Fixed columns of widths 3, 4 and 4, starting at 0, 3 and 7.
                    if (!Fixed_Field(l, 0, 3, a) || !Fixed_Field(l, 3, 4, b) || !Fixed_Field(l, 7, 4, c)) return false;
                    label_h.push_back(int(a)), label_k.push_back(int(b)), label_l.push_back(int(c));
                    return true;
                }))
                return;
        } else if (t.starts_with("WAVES Excrg")) {
            if (!begin(i)) return (void)r.Error("Error reading \"ALOW Ydiff\" line !", i);
            std::vector<double> lo, hi;
            if (i + 1 >= L.size() || !Free_Values(L[i + 1], lo) || lo.empty())
                return (void)r.Error("Error reading \"ALOW Ydiff\" line !", i + 1);
            if (i + 2 >= L.size() || !Free_Values(L[i + 2], hi) || hi.empty())
                return (void)r.Error("Error reading \"AHIGH Ydiff\" line !", i + 2);
            // The two limits may come in either order; the smaller is stored first.
            st.excluded.emplace_back(std::min(lo[0], hi[0]), std::max(lo[0], hi[0]));
            i += 2;
        } else if (t.starts_with("X") || t.starts_with("END")) {
            break;
        } else if (t.starts_with("IGOR") || Trimmed(t).empty()) {
            continue;
        } else {
            // An unknown line ends the reading before Install, so the slots are not touched.
            st.read_ok = false;
            return;
        }
    }
    // The m-th index line labels the m-th reflection.
    for (std::size_t m = 0; m < p.refl.size() && m < label_h.size(); ++m) {
        const int idx[3] = {label_h[m], label_k[m], label_l[m]};
        p.refl[m].hkl_label = Hkl_Label(idx, 3);
        p.refl[m].h = idx[0], p.refl[m].k = idx[1], p.refl[m].l = idx[2];
    }
    st.nb_excluded = int(st.excluded.size());
    Install(s, p);
}

void lecture_fichier_debvin_gra(Session& s) {
    Spectrel_Params& st = s.st;
    const Reader r{s, Whole_Unit(s)};
    const auto& L = r.u.lines;
    st.nb_phases = 1;
    Profile p;
    p.fourth_column = true;
    std::vector<double> v;
    for (std::size_t i = 0; i < L.size(); ++i) {
        if (Trimmed(L[i]).empty()) continue;
        if (!Free_Values(L[i], v) || v.size() < 4) return (void)r.Error("Error reading \"X Yobs Ycalc ...\" line ! ", i);
        // Leaves without installing the points read so far.
        if (int(p.x.size()) >= st.Max_Points) return increase_maxpoints(s, st.Max_Points + 1);
        p.x.push_back(float(v[0])), p.yobs.push_back(float(v[1])), p.ycalc.push_back(float(v[2]));
        p.y4.push_back(float(v[3]));
    }
    if (p.x.empty()) return (void)r.Error("Error reading \"X Yobs Ycalc ...\" line ! ", L.size());
    // Set only after every line has been read, and before Install, which checks it to keep the
    // fourth column.
    st.debvin_gra_loaded = true;
    Install(s, p);
}

// Appends to the caller's two vectors, one entry in each per reflection, and sets read_ok only at
// the end. An error part way leaves the earlier entries in them, so the caller must look at
// read_ok before using them.
void read_xnd_hkl(Session& s, const std::string& file_name, std::vector<float>& positions,
                  std::vector<Reflection>& refl) {
    std::ifstream in(LTCX_Files::To_Path(Trimmed(file_name)), std::ios::binary);
    Unit_Lines u;
    u.file = std::string(Trimmed(file_name));
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        u.lines.push_back(std::move(line));
    }
    // A file that cannot be opened gives no lines and ends here too. The first two lines are the
    // header and are not interpreted.
    if (u.lines.size() < 2) return (void)u.Error(s, "Error reading header of XND hkl file !", u.lines.size());
    int phases = 0;
    for (std::size_t i = 2; i < u.lines.size(); ++i) {
        const std::string& l = u.lines[i];
        if (Trimmed(l).empty()) continue;
        double ph = 0, h = 0, k = 0, ll = 0, w = 0, pos = 0;
        if (!Fixed_Field(l, 6, 1, ph)) return (void)u.Error(s, "Error reading phase index!", i);
        if (!Fixed_Field(l, 8, 3, h) || !Fixed_Field(l, 11, 3, k) || !Fixed_Field(l, 14, 3, ll))
            return (void)u.Error(s, "Error reading h, k, l indices!", i);
        if (!Fixed_Field(l, 19, 1, w)) return (void)u.Error(s, "Error reading wavelength index!", i);
        if (!Fixed_Field(l, 21, 8, pos)) return (void)u.Error(s, "Error reading Bragg position !", i);
        Reflection r;
        const int idx[3] = {int(h), int(k), int(ll)};
        r.hkl_label = Hkl_Label(idx, 3);
        r.h = idx[0], r.k = idx[1], r.l = idx[2];
        // The file's phase index is raised by one: 0 becomes phase 1.
        r.phase = int(ph) + 1, r.wave_index = int(w);
        phases = std::max(phases, r.phase);
        refl.push_back(std::move(r));
        positions.push_back(float(pos));
    }
    s.st.nb_phases = phases;
    s.st.read_ok = true;
}

// Whether a matching .hkl file exists decides the layout. With it, three columns are enough and
// slot 4 shows the reflections; without it, a fourth column is required and goes to slot 4.
void lecture_fichier_xnd(Session& s) {
    Spectrel_Params& st = s.st;
    const Reader r{s, Whole_Unit(s)};
    const auto& L = r.u.lines;
    st.nb_phases = 1;
    st.xnd_hkl_file = false;
    std::string hkl;
    // The extension is searched in upper case so that .plg is found as well, while the name itself
    // is cut from the original spelling: run1.plg gives run1.hkl.
    const std::string upper = u_case(r.u.file);
    if (const std::size_t at = upper.rfind(".PLG"); at != std::string::npos) {
        hkl = r.u.file.substr(0, at) + ".hkl";
        std::error_code ec;
        // The form with an error code does not throw; a path that cannot be examined counts as no
        // file.
        st.xnd_hkl_file = std::filesystem::is_regular_file(LTCX_Files::To_Path(hkl), ec);
    }
    Profile p;
    p.fourth_column = !st.xnd_hkl_file;
    std::vector<double> v;
    // Stays true only up to the first line that is not blank, so a comment after data never
    // becomes the title.
    bool title = true;
    for (std::size_t i = 0; i < L.size(); ++i) {
        const std::string t = Left_Adjusted(L[i]);
        if (t.empty()) continue;
        if (t[0] == '#') {
            // The first comment line is the title.
            if (title) st.main_title = Left_Adjusted(t.substr(1));
            title = false;
            continue;
        }
        title = false;
        const std::size_t need = st.xnd_hkl_file ? 3 : 4;
        if (!Free_Values(t, v) || v.size() < need) return (void)r.Error("Error reading \"X Yobs Ycalc ...\" line ! ", i);
        if (int(p.x.size()) >= st.Max_Points) return increase_maxpoints(s, st.Max_Points + 1);
        p.x.push_back(float(v[0])), p.yobs.push_back(float(v[1])), p.ycalc.push_back(float(v[2]));
        if (!st.xnd_hkl_file) p.y4.push_back(float(v[3]));
    }
    if (p.x.empty()) return (void)r.Error("Error reading \"X Yobs Ycalc ...\" line ! ", L.size());
    if (st.xnd_hkl_file) {
        // Cleared first so that a true value afterwards can only come from this call; if it stays
        // false, nothing is installed.
        st.read_ok = false;
        read_xnd_hkl(s, hkl, p.refl_x, p.refl);
        if (!st.read_ok) return;
    }
    st.xnd_prf_loaded = true;
    Install(s, p);
}

}  // namespace Spectrel

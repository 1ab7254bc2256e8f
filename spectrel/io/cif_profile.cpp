// Powder CIF profiles: the blocks counted, then one block a call read from
// where the last one ended (the profile loop, then the reflection loop).
// Data names are the first token of a line; a loop is found from one of
// its names by going back to its "loop_" line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/io/io.hpp"
#include "math/line_ends.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// A CIF line without its surrounding white space: tabs are white space in
// CIF as blanks are, so a line of tabs is a blank line and a name that
// follows a tab is the line's first word.
std::string Cif_Text(std::string_view t) {
    // A line of nothing but blanks and tabs gives an empty string. Past this test find_last_not_of
    // must find a character, so the length below cannot wrap.
    const std::size_t b = t.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return std::string(t.substr(b, t.find_last_not_of(" \t") - b + 1));
}

// Runs of blanks and tabs count as one separator, so no token is empty. A blank line gives an
// empty vector, which is why callers rule out an empty line before they use element 0.
std::vector<std::string> Tokens(std::string_view t) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
        if (i >= t.size()) break;
        std::size_t j = i;
        while (j < t.size() && t[j] != ' ' && t[j] != '\t') ++j;
        out.emplace_back(t.substr(i, j - i));
        i = j;
    }
    return out;
}

// With esd set, a standard uncertainty is cut off before the read: "1234(12)" is read as 1234. A
// "(" with no ")" after or before it is left in place for Read_Real to judge. The value must also
// fit a float, since the profile arrays hold floats.
bool Number(const std::string& t, double& v, bool esd = false) {
    std::string w = t;
    if (esd)
        if (const std::size_t p = w.find('('); p != std::string::npos && w.find(')') != std::string::npos) w.resize(p);
    return LTCX_Number_Words::Read_Real(w, v, LTCX_Number_Words::Exponents::E) && LTCX_Narrow::Fits<float>(v);
}

// The lines of this call, with their places in the file, so that a line
// stepped back over is read again by the next call.
struct Cif_Lines {
    // A reference to the session's stream: its position outlives this object and tells the next
    // call where to go on.
    std::ifstream& in;
    std::string file;
    std::vector<std::string> lines;
    // Runs parallel to lines: at[k] is the stream position from which lines[k] was read.
    std::vector<std::streampos> at;
    // Index of the next line to hand out. It equals lines.size() unless Back or To_Loop has
    // stepped back.
    std::size_t cursor = 0;
    // File line number of lines[0], needed because a call may start in the middle of the file.
    int first_line = 1;
    std::size_t floor = 0;  // lines above this one belong to a loop read

    // Lines stepped back over are handed out again before anything new is read. At the end of the
    // file the cursor stays where it was, so Error still names the last line taken.
    bool Next(std::string& line) {
        if (cursor < lines.size()) {
            line = lines[cursor++];
            return true;
        }
        // The position must be taken before the read, as Leave seeks to the start of the line and
        // not to its end.
        const std::streampos p = in.tellg();
        if (!LTCX_Lines::Get_Line(in, line)) return false;
        // Cif_Text strips just blanks and tabs, so a carriage return left here would stick to the
        // last token and make a blank line look filled.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line), at.push_back(p);
        ++cursor;
        return true;
    }
    void Back() {
        if (cursor > 0) --cursor;
    }
    // The file left at the first line not taken.
    void Leave() {
        // A read that met the end of the file leaves flags that would make the seek fail. With no
        // line stepped back over, the stream already stands at the right place and no seek is
        // needed.
        in.clear();
        if (cursor < lines.size()) in.seekg(at[cursor]);
    }
    bool Error(Session& s, const std::string& text) const {
        return Read_Error(s, file, text + " (line " + std::to_string(first_line + int(cursor) - 1) + ")");
    }
    // Back to the "loop_" line that heads the current data name: only over
    // the names of its own header, and never to a loop already read (a name
    // outside any loop would otherwise lead back to an earlier loop, and
    // from there to itself, forever). False when the name heads no loop.
    bool To_Loop() {
        // Starts from the line just taken, at cursor - 1. With "loop_" at index 4 and the current
        // name at 7, k goes 7, 6, 5, 4 and the cursor becomes 5, so Next gives the header again
        // from its first name. The floor is then 5, and a later call that ends at index 4 is
        // refused.
        std::size_t k = cursor > 0 ? cursor - 1 : 0;
        while (k > 0 && Cif_Text(lines[k]).starts_with("_")) --k;
        if (cursor == 0 || k < floor || !Cif_Text(lines[k]).starts_with("loop_")) return false;
        cursor = k + 1;
        floor = cursor;
        return true;
    }
};

// Counts by reading again from the top of the file, then puts the stream back, so the cost grows
// with the position. A stream in a failed state reports a negative position: the count is then 1
// and the stream is set to the start.
int Line_Of(std::ifstream& in) {
    // The number of the line the stream stands at.
    const std::streampos p = in.tellg();
    in.clear();
    in.seekg(0);
    int n = 1;
    std::string line;
    while (p > 0 && in.tellg() < p && LTCX_Lines::Get_Line(in, line)) ++n;
    in.clear();
    in.seekg(p < 0 ? std::streampos(0) : p);
    return n;
}

}  // namespace

// Counts the patterns as the lines between the one naming _pd_block_diffractogram_id and the next
// blank line or the end of the file. The stream is left open at the start, ready for
// lecture_fichier_cif_profile to read the first block.
void lecture_fichier_cif_profile_nb_pattern(Session& s) {
    Spectrel_Params& st = s.st;
    s.cif_unit.close();
    // Closing a stream that is not open sets its fail flag, which is dropped here before the new
    // file is opened.
    s.cif_unit.clear();
    s.cif_unit.open(LTCX_Files::To_Path(Trimmed(st.file_name)), std::ios::binary);
    st.cif_block = 0;
    if (!s.cif_unit.is_open()) return (void)Read_Error(s, std::string(Trimmed(st.file_name)), "Error reading CIF file");
    int count = 0;
    std::string line;
    bool listing = false;
    while (LTCX_Lines::Get_Line(s.cif_unit, line)) {
        const std::string t = Cif_Text(line);
        if (!listing) {
            // The added blank lets the name match at the very end of a line, while a longer name
            // that merely begins with it does not. The line with the name is not itself counted.
            listing = (t + " ").find("_pd_block_diffractogram_id ") != std::string::npos;
            continue;
        }
        if (t.empty()) break;
        ++count;
    }
    st.folder_prf_count = count;
    st.folder_stepping = false;
    // A position within the list is given just when there is more than one pattern; for a count of
    // 0 or 1 it is 0.
    st.prf_position = count > 1 ? 1 : 0;
    s.cif_unit.clear();
    s.cif_unit.seekg(0);
    st.read_ok = true;
}

// Reads on until a reflection loop has been read or the file ends, then fills slot 1 with the
// observed, slot 2 with the calculated, slot 3 with zeros and slot 4 with the reflections. The
// open stream carries the place from call to call, so nothing here may rewind it. The slots are
// filled after the whole block has been accepted; the title, wavelength and block number are set
// on the way.
void lecture_fichier_cif_profile(Session& s) {
    Spectrel_Params& st = s.st;
    if (!s.cif_unit.is_open()) {
        s.cif_unit.clear();
        s.cif_unit.open(LTCX_Files::To_Path(Trimmed(st.file_name)), std::ios::binary);
    }
    Cif_Lines c{s.cif_unit, std::string(Trimmed(st.file_name)), {}, {}, 0, Line_Of(s.cif_unit)};
    // The axis name met last decides two_theta; with none met it stays true. Names that follow
    // _pd_calc_intensity_total in its header are taken as columns and do not change it.
    bool found = false, profile = false, two_theta = true, reflections = false;
    std::vector<float> x, yobs, ycalc, d_of_point, refl_x;
    std::vector<Reflection> refl;
    std::string line;
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    // A value may stand behind its name or at the start of the next line. In the second case that
    // line is taken, also when its first word is no number.
    auto value_after = [&](const std::vector<std::string>& tok, double& v) {
        if (tok.size() > 1) return Number(tok[1], v);
        std::string next;
        if (!c.Next(next)) return false;
        const auto t2 = Tokens(next);
        return !t2.empty() && Number(t2[0], v);
    };
    while (!reflections && c.Next(line)) {
        const std::string t = Cif_Text(line);
        if (t.empty()) continue;
        const std::vector<std::string> tok = Tokens(t);
        const std::string& name = tok[0];
        if (name == "_pd_block_id") {
            found = true;
            // The title is the rest of the line and not the second token, so that blanks within it
            // are kept.
            if (tok.size() > 1) st.main_title = Cif_Text(t.substr(name.size()));
            else if (c.Next(line)) st.main_title = Cif_Text(line);
        } else if (name == "_diffrn_radiation_wavelength") {
            double w = 0;
            if (!value_after(tok, w)) return (void)c.Error(s, "Error reading CIF file: _diffrn_radiation_walength");
            if (st.wavelength.size() < 4) st.wavelength.resize(4, 0.0);
            std::fill(st.wavelength.begin(), st.wavelength.begin() + 4, w);
            st.wavelength_from_file = true;
        } else if (name == "_pd_proc_2theta_corrected") {
            two_theta = true;
        } else if (name == "_pd_meas_time_of_flight" || name == "_pd_proc_d_spacing") {
            two_theta = false;
        } else if (name == "_pd_calc_intensity_total" || name == "_refln_d_spacing") {
            const bool prof = name == "_pd_calc_intensity_total";
            // The name that leads here may stand anywhere in the header, so the header is read
            // again from its first name to learn the order of the columns.
            if (!c.To_Loop()) return (void)c.Error(s, "Error reading CIF file");
            std::vector<std::string> cols;
            while (c.Next(line)) {
                const std::string h = Cif_Text(line);
                // The first line that is no column name is given back, as it is normally the first
                // row of data. A profile header also ends at a name outside "_pd_".
                if (!(prof ? h.starts_with("_pd_") : h.starts_with("_"))) {
                    c.Back();
                    break;
                }
                cols.push_back(Tokens(h)[0]);
            }
            // The leftmost matching column wins, whatever the order of the names asked for; -1
            // means that the loop has none of them.
            auto col = [&](std::initializer_list<const char*> names) {
                for (std::size_t k = 0; k < cols.size(); ++k)
                    for (const char* n : names)
                        if (cols[k] == n) return int(k);
                return -1;
            };
            if (prof) {
                ++st.cif_block;
                profile = true;
                const int cx = col({"_pd_proc_2theta_corrected", "_pd_meas_time_of_flight"});
                const int cd = col({"_pd_proc_d_spacing"}), cc = col({"_pd_calc_intensity_total"});
                const int co = col({"_pd_proc_intensity_total", "_pd_meas_intensity_total"});
                if (cx < 0 || cc < 0 || co < 0) return (void)c.Error(s, "Error reading X, Yobs and Ycalc data in CIF file");
                // A second profile loop met before any reflection loop replaces the first one.
                x.clear(), yobs.clear(), ycalc.clear(), d_of_point.clear();
                bool full = false;
                while (c.Next(line)) {
                    const std::string v = Cif_Text(line);
                    // The line with the number of points is used up here, whereas a name, "loop_"
                    // or "data_" line is given back below for the main loop to act on.
                    if (v.starts_with("_pd_proc_number_of_points") || v.starts_with("_pd_meas_number_of_points")) break;
                    if (v.empty()) {
                        // Blank lines between the header and the first point are passed over;
                        // after a point, a blank line ends the loop.
                        if (x.empty()) continue;
                        break;
                    }
                    if (v.starts_with("_") || v.starts_with("loop_") || v.starts_with("data_")) {
                        c.Back();
                        break;
                    }
                    const auto vt = Tokens(v);
                    if (vt.size() < cols.size()) return (void)c.Error(s, "Error reading X, Yobs and Ycalc data in CIF file");
                    // In CIF a lone "." stands for a value that does not apply. One in any column,
                    // even an unused one, drops the whole row, which keeps x, yobs and ycalc
                    // equally long.
                    if (std::any_of(vt.begin(), vt.end(), [](const std::string& w) { return w == "."; })) continue;
                    double a = 0, b = 0, e = 0, dd = 0;
                    if (!Number(vt[std::size_t(cx)], a) || !Number(vt[std::size_t(co)], b, true) ||
                        !Number(vt[std::size_t(cc)], e) || (cd >= 0 && !Number(vt[std::size_t(cd)], dd)))
                        return (void)c.Error(s, "Error reading X, Yobs and Ycalc data in CIF file");
                    // Tested before the point is stored, so a profile of exactly max_points does
                    // not count as full.
                    if (x.size() >= max_points) {
                        full = true;
                        break;
                    }
                    x.push_back(float(a)), yobs.push_back(float(b)), ycalc.push_back(float(e));
                    if (cd >= 0) d_of_point.push_back(float(dd));
                }
                // The points held so far are kept and the read goes on to the reflections. The
                // rows left over match no name in the main loop and are passed over there.
                if (full) increase_maxpoints(s, st.Max_Points + 1), st.read_ok = true;
            } else {
                const int ch = col({"_refln_index_h"}), ck = col({"_refln_index_k"}), cl = col({"_refln_index_l"});
                const int cdd = col({"_refln_d_spacing"}), cp = col({"_pd_refln_phase_id"});
                const int cm = col({"_refln_F_squared_meas"}), cf = col({"_refln_F_squared_calc"});
                const int ca = col({"_refln_phase_calc"});
                // Lives outside the row loop: a row whose d is practically 0 takes the angle of
                // the row before it.
                double sin_theta = 0;
                while (c.Next(line)) {
                    const std::string v = Cif_Text(line);
                    if (v.empty() || v.starts_with("_reflns_number_total")) break;
                    if (v.starts_with("_") || v.starts_with("loop_") || v.starts_with("data_")) {
                        c.Back();
                        break;
                    }
                    const auto vt = Tokens(v);
                    if (vt.size() < cols.size()) return (void)c.Error(s, "Error reading reflections in CIF file");
                    // A column the loop lacks is no error: its variable keeps the default it was
                    // given, which makes the phase 1 when there is no phase column.
                    auto get = [&](int k, double& out) { return k < 0 || Number(vt[std::size_t(k)], out); };
                    double h = 0, k = 0, l = 0, d = 0, ph = 1, m = 0, f = 0, a = 0;
                    // Indices and phase numbers are kept as ints: one beyond any int is no index.
                    if (!get(ch, h) || !get(ck, k) || !get(cl, l) || !get(cdd, d) || !get(cp, ph) || !get(cm, m) ||
                        !get(cf, f) || !get(ca, a) || !LTCX_Narrow::Fits<int>(h) || !LTCX_Narrow::Fits<int>(k) ||
                        !LTCX_Narrow::Fits<int>(l) || !LTCX_Narrow::Fits<int>(ph))
                        return (void)c.Error(s, "Error reading reflections in CIF file");
                    Reflection r;
                    char lab[64];
                    // A decimal point in h marks fractional indices, and the label then shows two
                    // decimals. The integer fields still cut them off: 1.50 is labelled 1.50 but
                    // stored as 1.
                    if (ch >= 0 && vt[std::size_t(ch)].find('.') != std::string::npos)
                        std::snprintf(lab, sizeof lab, "(%7.2f%7.2f%7.2f)", h, k, l);
                    else
                        std::snprintf(lab, sizeof lab, "(%4d%4d%4d)", int(h), int(k), int(l));
                    r.hkl_label = lab;
                    r.h = int(h), r.k = int(k), r.l = int(l);
                    r.phase = int(ph);
                    r.r[0] = float(m), r.r[1] = float(f), r.r[2] = float(a);
                    float pos = float(d);
                    if (two_theta) {
                        if (!st.wavelength_from_file) {
                            Box(s, "Wavelength is missing in the CIF file.", "Spectrel message: CIF file:");
                            st.read_ok = false;
                            c.Leave();
                            return;
                        }
                        // Bragg's law with n = 1: a wavelength of 1.5 and a d of 3 give a sine of
                        // 0.25. The test keeps a zero d from dividing.
                        if (std::fabs(d) > 1.0e-6) sin_theta = st.wavelength[0] / (2 * d);
                        pos = bragg_get_2theta(float(sin_theta));
                    }
                    refl.push_back(std::move(r));
                    refl_x.push_back(pos);
                }
                reflections = true;
            }
        }
    }
    // Done before the checks below, so that the next call starts behind this block even when this
    // one is refused. It leaves the cursor alone, and the line number in Error still holds.
    c.Leave();
    if (!found) {
        Box(s, "'_pd_block_id' not detected: No profile data included in the CIF file !!", "Spectrel message: CIF file");
        st.read_ok = false;
        return;
    }
    if (!profile || x.empty()) return (void)c.Error(s, "Error reading X, Yobs and Ycalc data in CIF file");
    st.x_is_2theta = two_theta, st.cw_data = two_theta, st.tof_data = !two_theta, st.energy_data = false;
    st.x_legend = two_theta ? "2 Theta (deg.)" : "t.o.f. (microsec.)";
    st.X_space = 1;
    st.tmp_X = d_of_point;
    const std::size_t n = x.size();
    // x is passed without a move here, as the later slots and the x range below still need it.
    Set_Slot(s, 1, x, std::move(yobs));
    Set_Slot(s, 2, x, std::move(ycalc));
    Set_Slot(s, 3, x, std::vector<float>(n, 0.0f));
    int phases = 0;
    // The highest phase number, not the count of different ones: reflections of phases 1 and 3
    // give 3.
    for (const Reflection& r : refl) phases = std::max(phases, r.phase);
    st.nb_phases = phases;
    // Taken before the move empties refl; the zero heights and the reflection count below rely on
    // it.
    const std::size_t nr = refl.size();
    st.H_ref = std::move(refl);
    Set_Slot(s, 4, std::move(refl_x), std::vector<float>(nr, 0.0f));
    st.cif_nb_reflections = int(nr);
    st.read_ok = true;
    if (!st.keep_x_range && !st.list_read) st.Xmin = x.front(), st.Xmax = x.back();
    Call(s, "position_y3y4");
    // In time of flight the reflections (their d) wait for the d view.
    if (!two_theta) st.nombre_de_points[3] = 0;
}

}  // namespace Spectrel

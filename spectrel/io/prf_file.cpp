// Profile files: the loading frame of every profile format, and the
// refinement program's .prf file in its current layout (observed,
// calculated and difference curves, one tick row per phase).
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "math/fixed_text.hpp"
#include "math/files.hpp"
#include "patterns/refinement_profile.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"
#include "math/line_ends.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Stripped;

// A routine of a later part of the plotter, run when it is there.
void Call_If_Built(Session& s, std::string_view name, std::string_view argument = {}) {
    // The lookup comes first so that an unregistered name is passed over without a trace.
    // Run_Or_Refuse is the counterpart for readers that the load cannot do without.
    if (s.routines.find(name) != s.routines.end()) Call(s, name, argument);
}

// Slots count from 1 and the vector from 0, so slot must be at least 1. The vector grows on
// demand, which lets callers label a slot that has no entry yet.
void Label(Spectrel_Params& st, int slot, const std::string& text, int format) {
    if (int(st.data_file.size()) < slot) st.data_file.resize(std::size_t(slot));
    st.data_file[std::size_t(slot - 1)].label = text;
    st.data_file[std::size_t(slot - 1)].format = format;
}

// Only ever enlarges: entries already present keep their values, and fill goes into the new ones
// alone.
template <class T>
void Fit(std::vector<T>& v, int n, T fill = T()) {
    if (int(v.size()) < n) v.resize(std::size_t(n), fill);
}

}  // namespace

// The current layout, forms 3 and -3.
namespace {

// A profile read into slots 1 to 4: the axis correction of the abscissae
// (and of the reflection positions, unless the older layout's), the
// reflection records and their tick rows.
bool Install_Profile(Session& s, LTCX_Diffraction_Patterns::Prf_Profile& prf, const std::string& file) {
    // The order of work matters here. The arrays are made large enough first, the abscissae are
    // corrected with the file's own constants, the phases are then derived from the tick heights,
    // and only at the end are the curves moved into the slots.
    Spectrel_Params& st = s.st;
    const bool old_layout = prf.form == 1;
    std::string title = prf.title;
    if (st.exclude_cell_from_title)
        if (const std::size_t c = title.find("CELL"); c != std::string::npos) title.resize(c);
    st.main_title = title;
    st.prf_glb1 = prf.glb1, st.prf_glb8 = prf.glb8, st.prf_glb9 = prf.glb9;
    st.prf_nb_phases = prf.nphases;
    st.prf_layout = prf.form;
    // The older layout is taken as code 0. Otherwise a space code of 0 or more is used as it
    // stands, and a negative one is replaced by a test on glb8: a value of 7000 gives code 1 (time
    // of flight), a value of 2 gives code 0 (constant wavelength).
    const int code = old_layout ? 0 : prf.space_code >= 0 ? prf.space_code : (prf.glb8 > 10.0f ? 1 : 0);
    st.cw_data = code == 0, st.tof_data = code == 1, st.energy_data = code == 2;
    st.npts_read = prf.npts;
    const int nr = int(prf.refl.size());
    // Slot 4 holds the reflections: the arrays grow to the larger count.
    if (!verif_allocate_xy(s, std::max(prf.npts, nr)) || !verif_allocate_reflexions(s, nr)) {
        Box(s, " ! Error allocating X and Y arrays !", "Spectrel message: ");
        st.read_ok = false;
        return false;
    }
    // These must reach their full size before the indexed writes below. The k-vector texts take 64
    // entries a phase for 16 phases.
    Fit(st.wavelength, 4, 0.0), Fit(st.p1, 4, 0.0f), Fit(st.p2, 4, 0.0f);
    Fit(st.H_ref, nr), Fit(st.vecteur_k, 16 * 64);
    for (int p = 0; p < 4; ++p) {
        if (st.cw_data) {
            st.wavelength[std::size_t(p)] = prf.lambda1;
        } else {
            st.p1[std::size_t(p)] = prf.glb8, st.p2[std::size_t(p)] = prf.glb9;
        }
    }
    st.wavelength_from_file = st.cw_data;
    st.tof_coefficients_from_file = !st.cw_data;
    // Texts left by an earlier profile would otherwise stay for phases that have fewer vectors in
    // this one.
    std::fill(st.vecteur_k.begin(), st.vecteur_k.end(), std::string());
    {
        std::size_t at = 0;
        for (int p = 0; p < prf.nphases; ++p)
            for (int k = 0; k < prf.vectors[std::size_t(p)]; ++k, ++at) {
                const std::string& l = prf.vector_lines[at];
                st.vecteur_k[std::size_t(p * 64 + k)] = "[" + l.substr(0, std::min<std::size_t>(30, l.size())) + "]";
            }
    }
    // The file's own axis correction of every abscissa.
    const double saved[3] = {st.zero_z1, st.zero_z2, st.zero_z3};
    // Lends the file's constants to the session's zero_z fields, because calcul_tof and
    // decalage_angulaire are handed only st and the abscissa. The time-of-flight branch returns
    // the corrected value itself, the others subtract a shift. The fields keep the file's
    // constants until they are restored after the last use.
    auto correct = [&](float x) {
        if (st.tof_data) {
            float lin = 0, d = 0;
            st.zero_z1 = prf.glb1, st.zero_z2 = prf.glb8, st.zero_z3 = prf.glb9;
            calcul_tof(st, x, lin, d);
            return lin;
        }
        if (st.energy_data) return x - prf.glb1;
        st.zero_z1 = prf.glb1, st.zero_z2 = prf.glb8, st.zero_z3 = prf.glb9;
        return x - decalage_angulaire(st, x);
    };
    const std::size_t nrefl = prf.refl.size();
    std::vector<float> x(prf.x.size()), refl_x(nrefl), heights(nrefl);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = correct(prf.x[i]);
    st.excluded.clear();
    // The bounds of the excluded regions go through the same correction as the points, so that
    // both stay on one scale.
    for (const auto& [lo, hi] : prf.excluded) st.excluded.emplace_back(correct(lo), correct(hi));
    st.nb_excluded = int(st.excluded.size());
    for (int j = 0; j < nr; ++j) {
        const auto& r = prf.refl[std::size_t(j)];
        refl_x[std::size_t(j)] = old_layout ? r.position : correct(r.position);
        heights[std::size_t(j)] = r.height;
        Reflection& h = st.H_ref[std::size_t(j)];
        // Starts from a blank record, since H_ref may still hold reflections of the profile loaded
        // before.
        h = Reflection{};
        h.h = r.h, h.k = r.k, h.l = r.l, h.k_index = r.k_index;
        char t[32];
        // Three columns an index: 1, 0, -2 gives "(  1  0 -2)". Longer numbers widen the text, and
        // snprintf cuts it at the buffer's size.
        std::snprintf(t, sizeof t, "(%3d%3d%3d)", r.h, r.k, r.l);
        h.hkl_label = t;
        // Only the older layout packs the phase into a code; for the other forms it is found
        // further down from the height of the tick.
        if (old_layout) h.phase = LTCX_Diffraction_Patterns::Decode_Prf_Code(prf.codes[std::size_t(j)]).phase;
        // A packed code without a wavelength number leaves the record's own.
        if (prf.form != -3 && !(old_layout && r.wave_index == 0)) {
            h.wave_index = r.wave_index;
            h.lambda = r.wave_index <= 1 ? prf.lambda1 : prf.lambda2;
        }
    }
    // Gives the session its own zero corrections back. This has to follow the last call of correct
    // and precede the returns below, the one for too many tick heights included.
    st.zero_z1 = saved[0], st.zero_z2 = saved[1], st.zero_z3 = saved[2];

    if (old_layout) {
        // The abscissae are copied for the first two slots and moved only into the third; moving
        // them sooner would leave the later slots empty.
        Set_Slot(s, 1, x, std::move(prf.yobs));
        Set_Slot(s, 2, x, std::move(prf.ycalc));
        Set_Slot(s, 3, std::move(x), std::move(prf.diff));
        Set_Slot(s, 4, std::move(refl_x), std::move(heights));
        return true;
    }
    // Tick rows: the distinct heights (at most 16), highest first.
    std::vector<float> level;
    // Collects heights that differ by more than eps. A seventeenth distinct height refuses the
    // file.
    for (const float hgt : heights) {
        bool known = false;
        for (const float l : level) known = known || std::fabs(hgt - l) <= float(st.eps);
        if (known) continue;
        if (level.size() == 16) {
            return Read_Error(s, file, "! More than 16 tick heights in the reflection list !");
        }
        level.push_back(hgt);
    }
    // Sorting from high to low makes the row number the phase number: the top row is phase 1. The
    // list is then cut to the number of phases, so with 2 phases and heights -40, -20 and -60 the
    // rows are -20 and -40, and the ticks at -60 get no phase here.
    std::vector<float> order(level);
    std::sort(order.begin(), order.end(), std::greater<float>());
    order.resize(std::min<std::size_t>(order.size(), std::size_t(std::max(prf.nphases, 0))));
    for (int j = 0; j < nr; ++j)
        for (std::size_t k = 0; k < order.size(); ++k)
            if (std::fabs(heights[std::size_t(j)] - order[k]) <= 0.1f) st.H_ref[std::size_t(j)].phase = int(k) + 1;

    // The file's intensities are the run's times its scale: shown as the
    // run had them (the tick rows are known by their heights as written).
    if (prf.y_scale != 1.0)
        for (std::vector<float>* v : {&prf.yobs, &prf.ycalc, &prf.diff, &heights})
            for (float& y : *v) y = float(double(y) / prf.y_scale);
    Set_Slot(s, 1, x, std::move(prf.yobs));
    Set_Slot(s, 2, x, std::move(prf.ycalc));
    Set_Slot(s, 3, std::move(x), std::move(prf.diff));
    Set_Slot(s, 4, std::move(refl_x), std::move(heights));
    return true;
}

}  // namespace

bool lecture_fichier_prf_3(Session& s) {
    const std::string file(Stripped(s.st.file_name));
    // The caller has already read two lines, but this reader needs the file from its start. The
    // state is cleared before the seek because a stream that has failed does not move.
    s.unit1.clear();
    s.unit1.seekg(s.unit1_start);
    LTCX_Diffraction_Patterns::Prf_Profile prf;
    std::string message;
    if (!LTCX_Diffraction_Patterns::Read_Prf_Profile(s.unit1, file, prf, message)) return Read_Error(s, file, message);
    return Install_Profile(s, prf, file);
}

bool lecture_fichier_prf_1(Session& s) {
    const std::string file(Stripped(s.st.file_name));
    s.unit1.clear();
    s.unit1.seekg(s.unit1_start);
    LTCX_Diffraction_Patterns::Prf_Profile prf;
    std::string message;
    if (!LTCX_Diffraction_Patterns::Read_Prf_Old_Layout(s.unit1, file, prf, message)) return Read_Error(s, file, message);
    if (!Install_Profile(s, prf, file)) return false;
    // Set only after a successful install, so a refused file leaves the common wavelength alone.
    s.st.same_wavelength = true, s.st.common_wavelength = prf.lambda1;
    return true;
}

// Takes the title from the first line and picks the reader from the start of the second, or from
// "IGOR" on the first. The readers for forms 1 and 3 rewind the unit themselves, while the
// distance reader goes on from the third line. A second line that matches no marker is tried as
// the current layout.
bool lecture_fichier_prf(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(Stripped(st.file_name));
    // A profile fills slots 1 to 4 (observed, calculated, difference, reflections), so fewer than
    // four slots stop the load before anything is read.
    if (st.Max_Patterns < 4) {
        const std::string text = "!! Max_Patterns has to be greater than 4 in Spectrel.set !!";
        Box(s, text, "Spectrel warning!");
        if (st.log_file_on) write_log_file(s, " => " + text), write_log_file(s, " ");
        st.read_ok = false;
        return false;
    }
    std::string line1, line2;
    if (!LTCX_Lines::Get_Line(s.unit1, line1)) {
        return Read_Error(s, file, "Error reading first line !");
    }
    if (!line1.empty() && line1.back() == '\r') line1.pop_back();
    // The plot shows the run's intensities: the factor they were written
    // with is no part of the titles.
    line1 = std::string(LTCX_Diffraction_Patterns::Prf_Title_Part(line1));
    // Both are cleared first so that a title without these parts does not keep the text of an
    // earlier file.
    st.prf_cell_text.clear(), st.prf_space_group_text.clear();
    const std::size_t cell = line1.find("CELL:"), spgr = line1.find("SPGR:");
    st.prf_title = cell != std::string::npos ? line1.substr(0, cell) : line1.substr(0, std::min<std::size_t>(128, line1.size()));
    // The cell text lies between the two markers, each 5 characters long: with CELL: at 20 and
    // SPGR: at 60 it is the 35 characters from 25 on. The markers in reverse order would make that
    // length wrap around, hence the last condition.
    if (cell != std::string::npos && spgr != std::string::npos && spgr > cell) {
        st.prf_cell_text = line1.substr(cell + 5, spgr - cell - 5);
        st.prf_space_group_text = line1.substr(spgr + 5);
    }
    auto warn = [&](const char* tail) {
        Box(s, "Error reading the " + file + tail, "Spectrel warning!");
        st.read_ok = false;
        return false;
    };
    if (line1.starts_with("IGOR")) {
        lecture_fichier_prf2(s);
        // The plot range follows the first curve unless the user holds the range or a list of
        // files is being read. It takes the first and last points, not the smallest and largest.
        if (st.read_ok && !st.keep_x_range && !st.list_read && !st.X_Of(1).empty())
            st.Xmin = st.X_Of(1).front(), st.Xmax = st.X_Of(1).back();
        if (st.read_ok) Call(s, "position_y3y4");
        return st.read_ok;
    }
    st.main_title = line1;
    if (!LTCX_Lines::Get_Line(s.unit1, line2)) {
        return Read_Error(s, file, "Error reading second line !");
    }
    if (line2.starts_with("3111")) {
        st.prf_layout = 1;
        if (!lecture_fichier_prf_1(s)) return warn("      file (IPL2 = 1)");
    } else if (line2.starts_with(" Sinthet/lamb")) {
        st.single_crystal_prf = true;
        lecture_fichier_prf_cristal(s);
        // A dialog that was not accepted is kept apart from a read error: it returns without a
        // warning, and lecture_rietveld_file recognises it by the same flag.
        if (!st.dialog_ok) {
            st.nb_patterns = 0;
            st.read_ok = false;
            return false;
        }
        if (!st.read_ok) return warn("      file (crystal DATA)");
    } else if (line2.starts_with("# R")) {
        st.distance_prf = true;
        lecture_fichier_prf_gr(s);
        if (!st.read_ok) return false;
    } else if (!lecture_fichier_prf_3(s)) {
        return warn("      file (IPL2=+/- 3)");
    }
    if (!st.keep_x_range && !st.list_read && !st.X_Of(1).empty()) st.Xmin = st.X_Of(1).front(), st.Xmax = st.X_Of(1).back();
    Call(s, "position_y3y4");
    return st.read_ok;
}

void Run_Or_Refuse(Session& s, std::string_view reader) {
    // Looked up before the call, while the refusal comes after it, so read_ok ends false for an
    // unregistered reader whatever the call did to it.
    const bool built = s.routines.find(reader) != s.routines.end();
    Call(s, reader);
    if (!built) s.st.read_ok = false;
}

// The frame around every profile reader: it opens the unit, counts one slot, runs the reader for
// the format number, then adds the remaining slots. Success goes on to labels and legends; failure
// empties the new slots and restores both counts.
void lecture_rietveld_file(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(Stripped(st.file_name));
    if (!Open_Unit1(s, file)) return;
    const int f = st.format_number;
    // Kept for the two ways back, a cancelled crystal dialog and a failed read.
    const int patterns_before = st.nb_patterns, plotted_before = st.nb_plotted;
    if (!st.list_read) {
        // One slot is counted before reading, and the reader's case gives the rest in added: a
        // normal .prf file adds 3 to reach four slots, format 100 adds 4 to reach five. In a list
        // read the counts are left alone both here and below.
        ++st.nb_patterns, ++st.nb_plotted;
        if (st.nb_plotted == 1) st.plot_first = 1;
        st.room_for_calc = st.nb_patterns + 2 != st.Max_Patterns;
    }
    const int slot = Current_Slot(st);
    Fit(st.data_file, slot);
    st.data_file[std::size_t(slot - 1)].file_name = file;
    st.data_file[std::size_t(slot - 1)].format = f;
    st.calc_curve = false;
    if (!st.command_line_mode) create_reading_data_box(s, "read");
    // Assumed good from here on: the readers clear it when they fail, and the checks below rely on
    // that.
    st.read_ok = true;
    int added = 0;
    switch (f) {
        case 100:
            Run_Or_Refuse(s, "lecture_fichier_qtf");
            st.raw_data = false;
            st.profile_loaded = st.qtf_loaded = st.read_ok;
            added = 4;
            break;
        case 101:
            // Reset before reading because lecture_fichier_prf only ever sets these two flags; the
            // kind of the previous file would otherwise carry over.
            st.distance_prf = st.single_crystal_prf = false;
            if (!st.command_line_mode) Call_If_Built(s, "dir_prf_files");
            lecture_fichier_prf(s);
            if (st.single_crystal_prf && !st.dialog_ok) {
                // Cancelling is no error, so this path undoes the counts and closes the unit and
                // the box without the message given for a bad file.
                s.unit1.close();
                st.single_crystal_prf = false;
                st.nb_patterns = patterns_before, st.nb_plotted = plotted_before;
                st.read_ok = false;
                if (s.menus.reading_box != LTCX_UI::No_Window) s.kit.Modeless_Unload(s.menus.reading_box);
                s.menus.reading_box = LTCX_UI::No_Window;
                return;
            }
            // A refinement profile however it was opened (command line, the
            // open dialog or the profile command): the Rietveld menu tests it.
            st.raw_data = false, st.profile_loaded = st.prf_file_loaded = st.korvel_prf_loaded = true;
            // A single-crystal file: three slots, or one for F2calc against F2obs.
            added = !st.single_crystal_prf ? 3 : std::abs(st.sx_plot) == 1 ? 0 : 2;
            st.distance_prf = st.distance_prf && st.read_ok;
            break;
        case 102: Run_Or_Refuse(s, "lecture_fichier_jana2000_2006_prf"), st.jana_prf_loaded = true, added = 3; break;
        case 103: Run_Or_Refuse(s, "lecture_fichier_rietan2000_pat"), added = 3; break;
        case 104: Run_Or_Refuse(s, "lecture_fichier_debvin_gra"), added = 3; break;
        case 105:
            // The blocks counted first; the block reader then continues the file.
            lecture_fichier_cif_profile_nb_pattern(s);
            if (st.read_ok) Run_Or_Refuse(s, "lecture_fichier_cif_profile");
            added = 3;
            break;
        case 106: Run_Or_Refuse(s, "lecture_fichier_xnd"), added = 3; break;
        default: st.read_ok = false; break;
    }
    if (f >= 102 && f <= 106) st.raw_data = false, st.profile_loaded = true;
    if (!st.list_read) st.nb_patterns += added, st.nb_plotted += added;
    for (int p = 1; p <= st.nb_patterns && p <= int(st.sigma.size()); ++p) st.sigma[std::size_t(p - 1)] = 0;
    s.unit1.close();
    const int last = st.nb_patterns;
    // A curve of a single point is taken as a misread format. Refinement profiles and format 100
    // are exempt: in a .prf file the last slot holds the reflections, and there may rightly be
    // just one.
    if (st.read_ok && !st.prf_file_loaded && !st.qtf_loaded && last >= 1 && st.X_Of(last).size() == 1) {
        st.read_ok = false;
        Box(s, "! Erroneous format: NPTS = 1 ! ", "Spectrel message: " + file);
        if (st.log_file_on) write_log_file(s, " => ! Erroneous format: NPTS = 1 !"), write_log_file(s, " ");
    }
    if (!st.read_ok) {
        // No slot is kept of a file that did not read.
        for (int p = patterns_before + 1; p <= st.nb_patterns; ++p) Set_Slot(s, p, {}, {});
        // The counts go back only after the loop above, which needs the raised value to know which
        // slots to empty.
        st.nb_patterns = patterns_before, st.nb_plotted = plotted_before;
        if (f != 100 && f != 105) st.prf_file_loaded = false;
        if (f == 101) st.korvel_prf_loaded = false;
        if (s.menus.reading_box != LTCX_UI::No_Window) s.kit.Modeless_Unload(s.menus.reading_box);
        s.menus.reading_box = LTCX_UI::No_Window;
        Box(s, "Problem reading the data file: erroneous format ?", "Spectrel message: " + file);
        return;
    }
    std::string name, folder;
    get_name_directory(file, name, folder);
    if (!folder.empty()) st.working_directory = folder;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const int n = st.nb_patterns;
    if (f == 101 && st.single_crystal_prf) {
        // The sign of sx_plot plays no part in the labels, and the clamp keeps the table index in
        // range: -2 gives kind 2, and 5 gives kind 3.
        const int kind = std::clamp(std::abs(st.sx_plot), 1, 3);
        static const char* labels[3][3] = {{"F2calc", "", ""},
                                           {"F2obs", "F2calc", "F2obs-F2calc"},
                                           {"R+/-_obs", "R+/-_calc", "R+/-_obs - R+/-_calc"}};
        for (int p = 1; p <= (kind == 1 ? 1 : 3); ++p) Label(st, p, labels[kind - 1][p - 1], f);
        st.X_space = kind == 1 ? -1 : kind == 2 ? 4 : -2;
    } else if (f == 101 || f == 102 || f == 103 || f == 105) {
        // Here n is the total held by the plot, not the number of curves in this file. With any
        // other total only the last slot is labelled, and it gets the file name.
        if (n == 3 || n == 4) {
            Label(st, 1, "Yobs", f), Label(st, 2, "Ycalc", f), Label(st, 3, "Yobs-Ycalc", f);
            if (n == 4) Label(st, 4, st.distance_prf ? "Distance r (A)" : "Bragg_position", f);
            if (st.distance_prf) st.X_space = -10, st.write_y_negative_graduations = false;
        } else {
            Label(st, n, name, f);
        }
    } else if (f == 100 && n == 5) {
        const char* labels[5] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"};
        for (int p = 1; p <= 5; ++p) Label(st, p, labels[p - 1], f);
    } else {
        Label(st, n, name, f);
    }
    for (int p = 1; p <= n; ++p) {
        Fit(st.data_file, p);
        st.data_file[std::size_t(p - 1)].file_name = file;
    }
    // Legends fixed by the user are left as they are in both branches. Kind 1 plots F2calc against
    // F2obs, so its axes carry those two names.
    if (!st.fixed_legends && st.single_crystal_prf) {
        const int kind = std::clamp(std::abs(st.sx_plot), 1, 3);
        st.x_legend = kind == 1 ? "F2obs" : kind == 2 ? "sinTheta / lambda (\u00C5-1)" : "reflection number";
        st.y_legend = kind == 1 ? "F2calc" : kind == 2 ? "Intensity (arb. units)" : "Flipping ratio I+/I-";
    } else if (!st.fixed_legends) {
        st.x_legend = st.tof_data ? "t.o.f. (microsec.)" : st.energy_data ? "Energy (Kev)" : "2 Theta (deg.)";
        st.y_legend = "Intensity (arb. units)";
        // Comes after the general legends because it replaces them; the factor 1000 is the one the
        // distance reader applied to the curves.
        if (st.distance_prf) st.x_legend = "Distance (r) (\u00C5)", st.y_legend = "G(r) * 1000";
    }
    if (!st.command_line_mode) create_reading_data_box(s, "process");
}

}  // namespace Spectrel

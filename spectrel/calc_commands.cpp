// The commands of the Calculations, Rietveld plot options and Text menus
// that do more than the shape of the tables: the steps after a new curve,
// the multiplication by coefficients, the integration file, the profile
// fit, the reloads, the display switches and the reflection-text dialog.
#include <filesystem>
#include <fstream>

#include "spectrel/export/plot_group.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel {

// Carries out the numbered menu commands from 601 to 801: Calculation_Command picks the steps for
// a number, and the helpers before it hold the longer ones. They share the session's parameter
// block st and hand most of the work to routines called by name. Those routines answer through
// flags in st such as dialog_ok, read_ok and calc_curve, so a flag is set to its starting value
// before the call and tested after it. Patterns are numbered from 1 while the vectors start at 0,
// hence the many p - 1. Commands that change what is shown end with the redraw, "dessin".
void Add_To_Integration_File(Session& s, std::string_view text) {
    std::string error;
    // An absolute integration_file replaces the working directory here, as the path operator /
    // does; a relative one is placed under it.
    const std::filesystem::path file = std::filesystem::path(s.st.working_directory) / s.st.integration_file;
    // A failed write is only shown in a box; the caller gets no result and goes on.
    if (!LTCX_Files::Append_To_File(file, text, error)) Box(s, "! " + error + " !", "! Problem !", true);
}

namespace {

template <class T>
T& At(std::vector<T>& v, int pattern, T fill = T()) {
    // Grows the vector when the pattern has no entry yet and never shortens it. With one entry,
    // pattern 3 and fill 1.0, entries 2 and 3 become 1.0 and the third is returned. The pattern
    // must be 1 or more, and the reference holds only until the vector grows again.
    if (int(v.size()) < pattern) v.resize(std::size_t(pattern), fill);
    return v[std::size_t(pattern - 1)];
}

// A pattern beyond the end of trace_pattern counts as not plotted and the vector is left as it is,
// unlike At. p must be at least 1.
bool Plotted(Spectrel_Params& st, int p) { return p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)]; }

void After_Calculation(Session& s, bool mark_plotted) {
    Spectrel_Params& st = s.st;
    if (!st.calc_curve) return;
    if (mark_plotted) {
        // The calculated curve takes the slot after the loaded patterns: with 3 patterns the
        // vector needs 4 entries and index 3 is marked. nb_patterns itself stays 3. The mark is
        // set before the redraw so that the redraw can see it.
        if (int(st.trace_pattern.size()) < st.nb_patterns + 1) st.trace_pattern.resize(std::size_t(st.nb_patterns + 1));
        st.trace_pattern[std::size_t(st.nb_patterns)] = true;
    }
    Call(s, "dessin");
    s.kit.Set_Menu_Enabled(113, true);
    s.kit.Set_Menu_Enabled(117, true);
    // With this off, the next profile fit on loaded data starts again from the peak selection.
    st.peaks_shown = false;
    st.backgr_shown = true;
}

void Multiply(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Multiply X and Y data by a given coefficient");
    // Cleared first, since the choice dialog opens only with several patterns plotted; a choice
    // left from an earlier run would otherwise restrict this one.
    st.only_one_file = false;
    if (st.nb_plotted > 1) Call(s, "dialog_box_select_every_or_single");
    if (st.only_one_file) {
        st.dialog_ok = false;
        Call(s, "dialog_box_enter_integer", "only_one_file");
        if (!st.dialog_ok) return;
    }
    // A calculated curve is multiplied like a pattern: 3 patterns and a curve give 4 as the last
    // number.
    const int last = st.nb_patterns + (st.calc_curve ? 1 : 0);
    auto chosen = [&](int i) { return i == st.one_pattern || !st.only_one_file; };
    for (int i = 1; i <= last; ++i) {
        if (!Plotted(st, i) || !chosen(i)) continue;
        st.dialog_ok = false;
        Call(s, "enter_coef", std::to_string(i));
        if (!st.dialog_ok) return;  // the first cancel multiplies nothing
    }
    // Only the patterns whose coefficients were asked are multiplied.
    for (int i = 1; i <= last; ++i) {
        if (!Plotted(st, i) || !chosen(i)) continue;
        // A coefficient with no entry counts as 1 and leaves the data unchanged. The product is
        // formed in double and narrowed to float only when stored.
        const double fx = At(st.coef_mult_X, i, 1.0), fy = At(st.coef_mult_Y, i, 1.0);
        for (float& x : st.X_Of(i)) x = float(x * fx);
        for (float& y : st.Y_Of(i)) y = float(y * fy);
        // The errors take the factor of Y, which keeps the relative error: 100 with error 10,
        // times 2, becomes 200 with error 20.
        if (At(st.sigma, i) && st.sigma_arrays)
            for (float& e : At(st.sigY, i)) e = float(e * fy);
    }
    Call(s, "dessin");
}

void Integration(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Integration calculation");
    st.point_mode = 0;
    new_status(s);
    set_status_bar(s);
    st.mouse_mode = 5;  // integration
    // A current pattern of 0 is taken as the first.
    const int p = std::max(1, st.current_pattern);
    const std::string bare = p <= int(st.pattern_short_names.size()) ? st.pattern_short_names[std::size_t(p - 1)] : "";
    // The name up to the last '.' of the pattern's own name.
    const std::size_t dot = bare.rfind('.');
    // The dot is kept, so "run.dat" gives "run._INT". A name without a dot, or whose last dot lies
    // in a folder part as in "a.b/run", gets the fixed name.
    st.integration_file = dot != std::string::npos && bare.find_first_of("/\\", dot) == std::string::npos
                              ? bare.substr(0, dot + 1) + "_INT"
                              : "spx_integration.int";
    const std::string header = "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part"
                               "      neg. part";
    // The header is appended on each start of the command, so a file used again gets a further
    // header line before its new results.
    Add_To_Integration_File(s, header + '\n');
    Log(s, header);
    Call(s, "dessin");
}

void Profile_Fit(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.help_files_on) Call(s, "spectrel_ins_text", "6.9 Profile fitting,6.10 Reload");
    Log(s, "> Fit calculation");
    st.error_bars = false;
    // A file of this format brings its own fit, so the peak selection and the recording of the
    // data file below are both skipped.
    if (st.format_number == Format_Qtf) st.fit_from_file = true;
    if (!st.fit_from_file) {
        // A scan file uses the first name in the list whatever the current pattern is; if the list
        // is too short, the name of the last file stands in.
        const int p = st.sxtal_scan_file ? 1 : std::max(1, st.current_pattern);
        st.fit_data_file = p <= int(st.pattern_file_names.size()) ? st.pattern_file_names[std::size_t(p - 1)] : st.file_name;
        // The name and format kept here are what command 613 starts from when it reloads the data.
        st.fit_format = st.format_number;
    }
    if (st.X_space == 1 || st.X_space == 6 || st.X_space == 7) {
        if (!st.fit_from_file && !st.peaks_shown) {
            st.point_mode = 0;
            st.mouse_mode = 6;  // peak selection for fitting
            // A new job: no peak and no click yet; the redraw attaches the
            // fitter's mouse handler while a fit is asked.
            st.fit_mode = s.fitter.fit_requested = true;
            s.fitter.picked_points_count = 0;
            // Both fitters are emptied because the choice between them is made only on a later
            // call, once the peaks are shown.
            s.fitter.cw.nb_peaks = s.fitter.tof.nb_peaks = 0;
            new_status(s);
            s.menus.status_fields[0].text = "Mouse: Left: select left background / Right: Valid & exit";
            set_status_bar(s);
            modification_menus(s);
            Call(s, "dessin");
            s.kit.Set_Menu_Enabled(125, false);
        } else if (!st.cw_data && !st.scan_data) {
            // Reached by any data flagged neither cw_data nor scan_data, so data of no known kind
            // come here too.
            Call(s, "tof_quenta_procedure");
        } else {
            Call(s, "cwl_quenta_procedure");
        }
        return;
    }
    Box(s, "=> Plot in 2Theta space !", "Spectrel message: Quenta not available");
    Log(s, " => Quenta not available: Plot in 2Theta space !");
}

// 613: the data file of the last fit read again under a full reset, the
// wavelengths, the resolution file and the excluded regions kept.
void Reload_Data(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Reload data file");
    std::string name = st.fit_data_file;
    int format = st.fit_format;
    // For a loaded file of this kind the data name and format stand after the colon on its second
    // and third lines. A missing line or colon keeps the values of the last fit, while an
    // unreadable format returns before the reset, with the loaded data untouched.
    if (st.qtf_loaded) {
        std::ifstream in(st.file_name);
        std::string line;
        LTCX_Lines::Get_Line(in, line);
        if (LTCX_Lines::Get_Line(in, line) && line.find(':') != std::string::npos) name = line.substr(line.find(':') + 1);
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        if (LTCX_Lines::Get_Line(in, line) && line.find(':') != std::string::npos) {
            if (!LTCX_Number_Words::Read_Integer(LTCX_Text::Stripped(std::string_view(line).substr(line.find(':') + 1)),
                                                 format))
                return Box(s, "! Problem ! " + st.file_name + ": no format on line 3", "Spectrel message:");
        }
    }
    // These are copies, not references: the reset below works on the same st, and the values are
    // put back from them afterwards.
    const std::vector<double> wavelengths = st.wavelength;
    const int iresol = st.iresol;
    const int nb_excluded = st.nb_excluded;
    const auto excluded = st.excluded;
    const bool hide = st.hide_excluded, scan = st.sxtal_scan_file;
    const int current = st.current_pattern;
    reinitialisation(s);
    st.format_number = st.fit_format = format;
    st.file_name = st.command_file_names[101] = st.fit_data_file = name;
    st.wavelength = wavelengths;
    st.iresol = iresol;
    Log(s, "          format   : " + std::to_string(format));
    Log(s, "          file name: " + name);
    st.read_ok = false;
    // Only the other branch puts the excluded regions back; format 14 and scans are read without
    // them.
    if (format == 14 || scan) {
        st.sxtal_scan_file = scan;
        // The comma joins both assignments under the if, so slot 102 changes for scans only.
        if (scan) st.current_pattern = current, st.command_file_names[102] = name;
        Call(s, "lecture_fichier");
    } else {
        st.nb_excluded = nb_excluded;
        st.excluded = excluded;
        st.hide_excluded = hide;
        Call(s, "numfetch_file_features");
    }
    if (!st.read_ok) return;
    // One slot must stay free for a calculated curve; commands 601 to 603 and 605 to 607 do
    // nothing without it.
    st.room_for_calc = st.nb_patterns + 1 < st.Max_Patterns;
    Call(s, "dessin");
    modification_menus(s);
}

void Reload_Profile(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Reload PRF file");
    effacer_ecran(s);
    st.nb_patterns = 0;
    // The first flag wins if both are set; with neither, the current format number is kept.
    if (st.korvel_prf_loaded) st.format_number = 101;
    else if (st.jana_prf_loaded) st.format_number = 102;
    if (!st.pattern_file_names.empty()) st.file_name = st.pattern_file_names[0];
    Log(s, "          format   : " + std::to_string(st.format_number));
    Log(s, "          file name: " + st.file_name);
    st.read_ok = false;
    Call(s, "lecture_rietveld_file", "reload");
    if (st.read_ok) Call(s, "dessin");
}

void Template(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Open and apply PRF template");
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
        {"Select a PRF template file (.TPL)", "PRF template|*.TPL|", st.command_file_names[709], st.working_directory});
    if (!c.confirmed) return;
    // Kept under the command's own number, so the next dialog is given this path.
    st.command_file_names[709] = c.path;
    Split_Path(s, c.path);
    st.file_name_copy = c.path;
    Plot_Group_Of(s).template_file_name = c.path;
    Log(s, " ");
    Log(s, " PRF template file: " + c.path);
    st.read_ok = false;
    Call(s, "lecture_fichier_sgf", "TPL");
    if (st.y_scale == Y_Scale::Sqrt) Call(s, "sqrt_y_scale", "plot");
    else if (st.y_scale == Y_Scale::Log) Call(s, "log_y_scale", "plot");
    if (st.read_ok) Call(s, "dessin");
}

void Jana_X(Session& s) {
    s.st.jana_prf_xcorr = !s.st.jana_prf_xcorr;
    s.kit.Set_Menu_Check(710, s.st.jana_prf_xcorr);
    const std::vector<float>& from = s.st.jana_prf_xcorr ? s.st.jana_x_corrected : s.st.jana_x_read;
    // The shortest length rules the copy: 500 stored values and 480 points in pattern 1 give 480.
    // Points past a shorter list keep their X.
    const std::size_t n = std::min(from.size(), s.st.X_Of(1).size());
    for (int p = 1; p <= 3; ++p) {
        std::vector<float>& x = s.st.X_Of(p);
        // Whole values are copied rather than a correction added, so switching back and forth
        // builds up no rounding error.
        for (std::size_t k = 0; k < n && k < x.size(); ++k) x[k] = from[k];
    }
    Call(s, "dessin");
}

void Reflection_Text(Session& s) {
    Spectrel_Params& st = s.st;
    if (!st.qtf_loaded && !st.peaks_shown && !st.refl_file_read) {
        if (st.rietveld_plot) {
            // Two phases give 4 * 2 + 3 = 11 rows.
            st.reflection_text_rows = 4 * st.prf_nb_phases + 3;
            Call(s, "reflexion_text_dialog_box3");
        } else if (st.plot_file_loaded) {
            st.profile_phases = 1;
            st.reflection_text_rows = 6;
            Call(s, "reflexion_text_dialog_box1");
            st.profile_phases = 0;
        }
        return;
    }
    int k = 0;
    for (int p = 1; p <= st.nb_patterns && k == 0; ++p)
        if (Plotted(st, p)) k = p;
    // With exactly one pattern plotted the current one is used, otherwise the first plotted; 0
    // means none was found, and the wavelength then becomes 0.
    const int p = st.nb_plotted == 1 ? st.current_pattern : k;
    const double w = p >= 1 && p <= int(st.wavelength.size()) ? st.wavelength[std::size_t(p - 1)] : 0;
    // Going from 2theta to d needs a wavelength, so the dialog offering both requires one as well
    // as X space 1.
    Call(s, w > 1e-6 && st.X_space == 1 ? "reflexion_text_dialog_box_2t_d" : "reflexion_text_dialog_box1");
}

void Switch(Session& s, int cmd, bool& flag, const char* on, const char* off, bool check) {
    // flag refers to the field in st itself. It is turned before the log and the menu check, so
    // both show the new state; an empty on text means nothing is logged.
    flag = !flag;
    if (*on) Log(s, flag ? on : off);
    if (check) s.kit.Set_Menu_Check(cmd, flag);
    Call(s, "dessin");
}

}  // namespace

// True means the number belongs here, even when a condition such as the count of plotted patterns
// made the command do nothing.
bool Calculation_Command(Session& s, int cmd) {
    Spectrel_Params& st = s.st;
    switch (cmd) {
        case 601: case 602: case 603: {
            static constexpr const char* logs[3] = {"> Add Y data", "> Plot difference curve", "> Plot averaged curve"};
            Log(s, logs[cmd - 601]);
            if (!st.room_for_calc) return true;
            if (cmd == 601) Call(s, "addition");
            if (cmd == 602 && st.nb_plotted == 2) Call(s, "soustraction");
            if (cmd == 603) Call(s, "moyenne");
            After_Calculation(s, false);
            return true;
        }
        case 605: case 606: case 607: {
            static constexpr const char* logs[3] = {"> Plot derivatived curve", "> Plot smoothed curve",
                                                    "> Plot Fourier filtered curve"};
            static constexpr const char* routines[3] = {"calcul_derivative", "calcul_smoothing",
                                                        "calcul_fourier_filtering"};
            Log(s, logs[cmd - 605]);
            if (st.nb_plotted != 1 || !st.room_for_calc) return true;
            // The derivative starts as accepted; the smoothing and the filter start as refused, so
            // their curve is followed up only if the routine sets dialog_ok.
            st.dialog_ok = cmd == 605;
            Call(s, routines[cmd - 605]);
            if (st.dialog_ok) After_Calculation(s, true);
            return true;
        }
        case 604: Multiply(s); return true;
        case 610:
            Log(s, "> Centroid calculation");
            // The flag is up only during the redraw, so later redraws do not repeat the
            // calculation.
            st.centroid = true;
            Call(s, "dessin");
            st.centroid = false;
            return true;
        case 611: Integration(s); return true;
        case 612: Profile_Fit(s); return true;
        case 613: Reload_Data(s); return true;
        case 614: case 615:
            Log(s, "> Profile fitting from a PIK file:");
            reinitialisation(s);
            st.fit_from_file = true;
            st.fit_file_cw = cmd == 614, st.fit_file_tof = cmd == 615;
            if (cmd == 615) Call(s, "tof_quenta_procedure");
            else if (st.cw_data) Call(s, "cwl_quenta_procedure");
            // Cleared after the fit so that a later 612 works on the loaded pattern and not on a
            // file.
            st.fit_from_file = st.fit_file_cw = st.fit_file_tof = false;
            if (st.nb_patterns != 0) modification_menus(s);
            return true;
        case 624:
            Log(s, "> IRF calculation");
            st.iresol = 1;
            Call(s, "irf_calculation");
            return true;
        case 627:
            Log(s, "> Determination of the crystallinity rate of a polymer");
            if (st.nb_plotted == 1) Call(s, "crystallinity_procedure");
            return true;
        case 702:
            Switch(s, 702, st.zero_line, "> Plot an horizontal line as Yobs-Ycalc = 0",
                   "> Plot an horizontal line as Yobs-Ycalc = 0", false);
            return true;
        case 703: Reload_Profile(s); return true;
        case 704:
            // The log comes before the change here, so the texts are chosen by the old state:
            // regions hidden until now are logged as plotted.
            Log(s, st.hide_excluded ? "> Plot in excluded regions" : "> Don't plot in excluded regions");
            st.hide_excluded = !st.hide_excluded;
            Call(s, "dessin");
            return true;
        case 706: Switch(s, 706, st.colored_tics, "", "", true); return true;
        case 707:
            Switch(s, 707, st.y_equals_x_line, "> Plot the y = x line", "> Don't plot the y = x line", false);
            return true;
        case 709: Template(s); return true;
        case 710: Jana_X(s); return true;
        case 711: Switch(s, 711, st.tics_out_of_range, "", "", true); return true;
        case 801: Reflection_Text(s); return true;
        default: return false;
    }
}

}  // namespace Spectrel

// Saving the settings file: the state in use written back in the form the
// readers read, the old file kept beside it as .bak. Sections whose readers
// the plotter does not have yet are carried over from the old file as they
// stand, so a save never loses what it cannot write itself.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

std::string Trim(std::string_view t) {
    const std::string_view r = LTCX_Text::Trimmed(t);
    return std::string(r);
}

std::string F(const char* format, double v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
std::string I(const char* format, int v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

const char* Y_N(bool b) { return b ? "Y" : "N"; }

std::string Colour_Text(const LTCX_UI::Colour& c) { return Trim(get_rgb_color(LTCX_UI::RGB_Number(c))); }

// The title between the brackets of a section line, upper-cased; empty when
// the line opens no section.
std::string Section_Title(std::string_view line) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[') return {};
    const std::size_t e = t.find(']');
    return e == std::string::npos ? std::string() : u_case(t.substr(1, e - 1));
}

// The titles the readers look for (and the section of the dimensions): an
// old section holding one is written anew or, when the state has nothing
// for it, left out, so no stale copy can stand before a written one.
bool Known_Section(const std::string& title) {
    static const char* const titles[] = {
        "MAIN WINDOW POSITION AND SIZE", "DIMENSIONS OF ARRAYS", "LOG FILE", "HELP FILES", "DEBUG", "SIGMA ARRAYS",
        "OPTIONS", "SCREEN RESOLUTION", "SHIFT AND OFFSET", "PEAK SEARCH DETECTION THRESHOLDS",
        "BACKGROUND THRESHOLD", "PLOT OPTIONS SETTINGS", "PATTERNS PLOT OPTIONS", "PATTERN PLOT OPTIONS",
        "PRF FILE OPTIONS", "PRF PLOT OPTIONS", "QTF FILE OPTIONS", "QTF PLOT OPTIONS", "3D PLOT OPTIONS",
        "EDIT FILES", "DATA FILES EXTENSIONS", "DEFAULT FORMAT", "COMMAND LINE DEFAULT FORMATS",
        "DEFAULT COMMAND LINE VALUES FOR", "BACKGROUND SCREEN", "EXCLUDED REGION COLOR", "MY RESOLUTION PARAMETERS",
        "DETERMINATION OF INTRINSIC PROFI", "MY X-RAYS WAVELENGTHS (A)", "MY WAVELENGTHS (A)", "MY IRF FILE",
        "FRAME WIDTH (0.2-0.8)", "FRAME FEATURES", "GRADUATIONS", "GRID", "TEXT COLORS",
        "LEGENDS POSITIONS AND ROTATION", "TEXT FONTS", "RUN PROGRAMS", "SYSTEM APPLICATIONS", "WEB SITES",
        "AFTER KORVEL RUN"};
    // "[OPTIONS]" is looked for with its brackets: only that title is it.
    if (title == "OPTIONS") return true;
    for (const char* t : titles)
        if (std::string_view(t) != "OPTIONS" && title.find(t) != std::string::npos) return true;
    return false;
}

// One plot record: number, colour text, marker, size, style, pen width.
std::string Record_Line(int k, const Pattern_Features& p) {
    return Fmt_I(k, 3) + " " + get_rgb_color(p.color) + "      " + Fmt_I(p.marker, 3) + "      " +
           Fmt_F(p.size, 4, 1) + "      " + Fmt_I(p.style, 2) + "          " + Fmt_I(p.pen_width, 2);
}

void Run_Programs(const Session& s, std::ostream& out) {
    const Spectrel_Params& st = s.st;
    struct Line {
        const char* label;
        const std::string& command;
        const char* comment;
        int index;  // in the reader's key order
    };
    const Line fixed[] = {
        {" Korvel = ", st.korvel_program, "    ! Korvel program  ", 0},
        {" KV_Console = ", s.run.korvel_console_program, "    ! Korvel console program", 1},
        {" Edit     = ", s.run.editor_program, "    ! My favorite editor", 2},
        {" Dicvol   = ", st.program_dicvol, "    ! Dicvol program    ", 3},
        {" SuperCell = ", st.program_supercell, "    ! SuperCell program ", 4},
        {" Treor     = ", st.program_treor, "    ! TREOR90 program   ", 5},
        {" ITO       = ", st.program_ito, "    ! ITO15 program     ", 6},
        {" Tabrell   = ", st.program_tabrell, "    ! Tabrell program   ", 7},
    };
    auto version = [&](int k) { return k >= 1 && std::size_t(k) <= st.version.size() ? Trim(st.version[std::size_t(k - 1)]) : std::string(); };
    // A toolbar link not held by a user program belongs to a fixed one.
    std::vector<bool> taken(st.link_exe_log.size(), false);
    for (int n : st.user_progr_link)
        if (n >= 1 && std::size_t(n) <= taken.size()) taken[std::size_t(n - 1)] = true;
    for (const Line& l : fixed) {
        const std::string command = Trim(l.command);
        if (command.empty()) continue;
        bool link = false;
        for (std::size_t j = 0; j < taken.size(); ++j)
            if (!taken[j] && st.link_exe_log[j] && Trim(st.link_exe[j]) == command) taken[j] = link = true;
        std::string label = (link ? "@" : "") + std::string(l.label);
        if (label.size() < 16) label.resize(16, ' ');
        out << label << command << l.comment << "  !  " << version(s.run.fixed_program_line[l.index]) << '\n';
    }
    for (std::size_t n = 0; n < st.user_progr_name.size() && n < 12; ++n) {
        const std::string name = Trim(st.user_progr_name[n]);
        if (name.empty()) continue;
        std::string padded = name;
        if (padded.size() < 13) padded.resize(13, ' ');
        const bool link = n < st.user_progr_link.size() && st.user_progr_link[n] != 0;
        out << (link ? "@" : "") << padded << " = " << Trim(st.user_progr[n]) << "  ! " << Trim(st.user_progr_help[n])
            << "  !  " << version(int(11 + n)) << '\n';
    }
}

// The plot's look, the file kinds and formats, the instrument and the
// screen colours. The grid and the graduations come first: the search for
// "GRADUATIONS" would otherwise meet the profile option
// "write_Y_negative_graduations=" or a text-colour or font line.
void Write_Appearance_And_Files(const Session& s, std::ostream& out) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const Spectrel_Params::Settings_Values& v = st.settings;
    if (v.nb_user_files != 0) {
        out << "\n[EDIT FILES]\n!    extension                            type\n";
        for (std::size_t i = 0; i < std::size_t(v.nb_user_files) && i < st.user_file_extension.size(); ++i)
            out << "     " << Trim(st.user_file_extension[i]) << "         !"
                << (i < st.user_file_name.size() ? Trim(st.user_file_name[i]) : std::string()) << '\n';
        out << '\n';
    }
    out << "\n[GRID]\n " << Fmt_I(g.x_grid ? 1 : 0, 3) << Fmt_I(g.y_grid ? 1 : 0, 3) << "\n\n";
    // The minor intervals too, so they come back.
    out << "[GRADUATIONS]\n " << Fmt_I(g.x_grad_auto ? 0 : g.nb_x_grad, 3) << Fmt_I(g.y_grad_auto ? 0 : g.nb_y_grad, 3)
        << Fmt_I(g.nb_x_minor, 3) << Fmt_I(g.nb_y_minor, 3) << "\n\n";

    // The pattern records: at least five, every loaded one, and every one
    // that differs from its default, so no set style is lost.
    std::size_t rows = std::max<std::size_t>(5, std::size_t(std::max(0, st.nb_patterns + (st.calc_curve ? 1 : 0))));
    for (std::size_t k = 0; k < st.pattern.size(); ++k)
        if (!(st.pattern[k] == Default_Pattern_Style(k))) rows = std::max(rows, k + 1);
    out << "[PATTERNS PLOT OPTIONS]\n! n     color             marker    size    style    pen_width\n";
    for (std::size_t k = 0; k < rows; ++k)
        out << Record_Line(int(k + 1), k < st.pattern.size() ? st.pattern[k] : Default_Pattern_Style(k)) << '\n';
    auto records = [&](const char* title, const std::vector<Pattern_Features>& p, std::size_t n) {
        out << '\n' << title << "\n! n     color             marker    size    style   pen_width\n";
        for (std::size_t k = 0; k < n; ++k) out << Record_Line(int(k + 1), k < p.size() ? p[k] : Pattern_Features{}) << '\n';
    };
    records("[PRF PLOT OPTIONS]", st.PRF_pattern, 4);
    out << "write_Y_negative_graduations=" << (st.write_y_negative_graduations ? 1 : 0) << '\n'
        << "write_PRF_filename=" << (g.write_prf_filename ? 1 : 0) << '\n'
        << "exclude_CELL_from_title=" << (st.exclude_cell_from_title ? 1 : 0) << '\n'
        << "colored_tics=" << (st.colored_tics ? 1 : 0) << '\n'
        << "jana_prf_xcorr=" << (st.jana_prf_xcorr ? 1 : 0) << '\n'
        << "tics_out_of_range=" << (st.tics_out_of_range ? 1 : 0) << '\n';
    records("[QTF PLOT OPTIONS]", st.QTF_pattern, 5);
    out << "\n[3D PLOT OPTIONS]\n"
        << "3D_color      = " << get_rgb_color(g.color_3d).substr(0, 16) << '\n'
        << "3D_style      = " << Fmt_I(g.style_3d, 3) << '\n'
        << "3D_marker     = " << Fmt_I(g.marker_3d, 3) << '\n'
        << "3D_size       = " << Fmt_F(g.size_3d, 4, 1) << '\n'
        << "3D_pen_width  = " << Fmt_I(g.pen_width_3d, 3) << '\n'
        << "3D_lines_step = " << Fmt_I(v.lines_step_3d, 3) << "\n\n\n";

    out << "[TEXT COLORS]\n";
    const char* colours[6] = {"  main title:      ", "  X legend:        ", "  Y legend:        ",
                              "  X graduations:   ", "  Y graduations:   ", "  indices:         "};
    for (int k = 0; k < 6; ++k) out << colours[k] << Colour_Text(st.text_colours[k]) << '\n';
    write_text_fonts(s, out, "set");
    out << "\n[LEGENDS POSITIONS AND ROTATION]\n";
    const char* places[4] = {"   X legend:     ", "   Y legend:     ", " main title:     ", "files names:     "};
    const Legend_Place* p[4] = {&g.x_legend_place, &g.y_legend_place, &g.main_title_place, &g.file_names_place};
    for (int k = 0; k < 4; ++k)
        out << places[k] << F(" %6.3f", p[k]->x) << F(" %6.3f", p[k]->y) << F(" %5.1f", p[k]->rotation) << '\n';

    // The frame width the settings give (the one in use differs while a
    // square F2 plot is drawn).
    out << "\n\n[FRAME WIDTH (0.2-0.8)]\n  " << Fmt_F(std::clamp(st.frame_width, 0.2, 0.8), 5, 2) << "\n\n";
    out << "[FRAME FEATURES]\n";
    for (int f : {g.frame_pen_width, g.x_major_tick_width, g.y_major_tick_width, g.x_minor_tick_width,
                  g.y_minor_tick_width, g.x_major_tick_length, g.y_major_tick_length, g.x_minor_tick_length,
                  g.y_minor_tick_length})
        out << "  " << Fmt_I(f, 3);
    out << "\n\n[MY WAVELENGTHS (A)]\n  ";
    for (double w : {v.my_lambda1, v.my_lambda2, v.my_lambda_ratio, v.my_wave_extra}) out << ' ' << LTCX_Format::Fmt_F_Figures_After(w, 8, 5);
    out << "\n\n";
    // Only what was given, in as many values as its resolution code reads
    // back: four (U, V, W, Z) for the code -2, six otherwise.
    if (v.my_resolution_given) {
        out << "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n! HG**2= U.tan**2(theta) + V.tan(theta) + W\n"
               "! HL   = X.tan(theta) + Y/cos(theta) + Z\n  ";
        const double* r = v.my_resolution;
        const std::vector<double> values =
            v.my_ireso == -2 ? std::vector<double>{r[0], r[1], r[2], r[5]} : std::vector<double>(r, r + 6);
        for (double x : values) out << ' ' << LTCX_Format::Fmt_F_Figures_After(x, 7, 4);
        out << '\n';
    }
    // Also for a code without a file (a missing one was dropped at start),
    // so the code comes back.
    if (!Trim(v.my_irf_file).empty() || v.my_ireso != 0) {
        // Quoted when it holds blanks, so it reads as one word.
        const std::string name = Trim(v.my_irf_file);
        out << "\n[MY IRF FILE (IRESO  IRF file name)]\n" << Fmt_I(v.my_ireso, 3) << "     "
            << (!name.empty() && name.find_first_of(" ,") == std::string::npos ? name : "'" + name + "'") << "\n\n";
    }
    out << "\n[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]\n" << (v.intrinsic_profile ? " Y" : " N") << "\n\n";
    out << "[DATA FILES EXTENSIONS]\n! format_number   extension                            type\n";
    for (int n = 1; n <= 16; ++n) {
        // A filter with blanks or commas is quoted to read as one word.
        const std::string filter = Trim(v.data_file_extension[n - 1]);
        std::string line = "     " + Fmt_I(n, 3) + "     " +
                           (filter.find_first_of(" ,") == std::string::npos ? filter : "'" + filter + "'");
        line.resize(std::max<std::size_t>(line.size() + 1, 49), ' ');
        const std::size_t k = std::size_t(n - 1);
        out << line << "! " << (k < st.spectrel_data_file.size() ? Trim(st.spectrel_data_file[k]) : std::string())
            << '\n';
    }
    out << "\n[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n  ";
    for (int f : {st.last_data_format, st.last_raw_data_format, st.last_rietveld_format}) out << ' ' << Fmt_I(f, 3);
    out << "\n\n[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n";
    for (int f : {st.default_formats[0], st.default_formats[2], st.default_formats[1]}) out << "  " << Fmt_I(f, 3);
    // The sorting of the single-crystal plot is the value's sign.
    const int sx = (st.sx_sort_by_x ? -1 : 1) * std::abs(st.sx_plot);
    out << "\n\n[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n"
        << "  " << Fmt_I(sx, 3) << "  " << Fmt_I(v.cmdline_mic_value, 3) << "\n\n";
    out << "[BACKGROUND SCREEN]\n"
        << "  background screen color: " << Colour_Text(st.background_brush) << '\n'
        << "  background text color:   " << Colour_Text(st.background_text) << '\n'
        << "  background plot color:   " << Colour_Text(st.plot_background) << '\n'
        << "  plot frame color:        " << Colour_Text(st.frame_colour) << "\n\n\n"
        << "[EXCLUDED REGION COLOR]\n " << Colour_Text(st.excluded_colour) << '\n';
}

void Write_Settings(const Session& s, std::ostream& out, const std::vector<std::string>& old_lines) {
    const Spectrel_Params& st = s.st;
    out << "***********************************************\n"
           "*                                             *\n"
           "*      S p e c t r e l   s e t t i n g s      *\n"
           "*                                             *\n"
           "***********************************************\n";
    if (st.keep_repeated_x) out << "%Corvane_Tillsby\n";
    out << "\n[MAIN WINDOW POSITION AND SIZE]\n    ";
    for (double v : {st.window_x, st.window_y, st.window_width, st.window_height}) out << F(" %6.3f", v);
    out << "\n\n\n[DIMENSIONS OF ARRAYS]\n"
        << " Max_Patterns = " << I("%8d", st.Max_Patterns) << "    ! max. number of patterns\n"
        << " Max_Points   = " << I("%8d", st.Max_Points) << "    ! max. number of data points\n"
        << " Max_Refl     = " << I("%8d", st.Max_Refl) << "    ! max. number of Bragg reflexions\n\n";
    // The viewer of the help files and the debug flag have sections of
    // their own, which the readers look for.
    out << "[HELP FILES]\n " << Y_N(st.help_files_on) << "  " << Trim(st.help_viewer) << "\n\n";
    out << "[DEBUG]\n " << Y_N(st.debug_mode) << "\n\n";
    out << "[OPTIONS]\n"
        << "write_log_file         = " << Y_N(st.log_file_on) << '\n'
        << "help_file              = " << Y_N(st.help_files_on) << '\n'
        << "sigma_arrays           = " << Y_N(st.sigma_arrays) << '\n'
        << "skip_exit_message      = " << Y_N(st.skip_exit_message) << '\n'
        << "kvc_history            = " << Y_N(st.kvc_history) << '\n'
        << "locked_cursor          = " << Y_N(st.locked_cursor) << '\n'
        << "follow_tkr_folder      = " << Y_N(st.follow_tkr_folder) << '\n'
        << "peak_search_write_2T   = " << Y_N(st.peak_search_write_2t) << '\n'
        << "peak_search_write_d    = " << Y_N(st.peak_search_write_d) << '\n'
        << "max_write_filenames   = " << I("%6d", st.max_write_filenames) << '\n';
    const Y_Scale y = st.nb_patterns > 0 ? st.y_scale : st.default_y_scale;
    const char* scale = y == Y_Scale::Sqrt ? "SQRT" : y == Y_Scale::Log ? "LOG" : y == Y_Scale::Y_Q2 ? "YQ2" : "LINEAR";
    out << "Y_scale               = " << scale << '\n'
        << "copy_new_to_kvc_box    = " << Y_N(st.copy_new_to_kvc_box) << '\n'
        << "command_file_extension  = " << Trim(st.command_file_extension) << '\n';
    // Left out while not given, so the plotter still asks.
    if (st.data_cps_given || st.data_cps) out << "data_cps                = " << Y_N(st.data_cps) << '\n';
    out << "\n[SCREEN RESOLUTION]\n"
        << "screen_width  = " << F("%8.0f", st.screen_width) << '\n'
        << "screen_height = " << F("%8.0f", st.screen_height) << "\n\n\n"
        << "[SHIFT AND OFFSET]\n"
        << "shift_x         = " << F("%12.5f", st.shift_x) << '\n'
        << "shift_y         = " << F("%12.5f", st.shift_y) << '\n'
        << "offset_x        = " << F("%12.5f", st.offset_x) << '\n'
        << "offset_y        = " << F("%12.5f", st.offset_y) << '\n'
        // Two values on one line: one that fills its field keeps a blank before it.
        << "prf_tics        = " << LTCX_Format::Fmt_F_Wide(st.prf_tics[0], 12, 5)
        << LTCX_Format::Fmt_F_Wide(st.prf_tics[1], 12, 5) << '\n'
        << "prf_diff_shift  = " << F("%12.5f", st.prf_diff_shift) << "\n\n\n"
        << "[PEAK SEARCH DETECTION THRESHOLDS]\n     " << F(" %6.3f", st.peak_threshold)
        << F(" %6.3f", st.shoulder_threshold) << "\n\n"
        << "[BACKGROUND THRESHOLD]\n      " << F("%6.3f", st.background_threshold) << "\n\n"
        << "[RUN PROGRAMS]\n";
    Run_Programs(s, out);
    out << "\n[SYSTEM APPLICATIONS]\n";
    const char* viewers[6] = {"Browser          = ", "PostScriptViewer = ", "PDFreader        = ",
                              "BMPviewer        = ", "HGLviewer        = ", "CIFviewer        = "};
    for (int k = 0; k < 6; ++k) out << viewers[k] << Trim(st.viewer_paths[k]) << '\n';
    if (st.settings.nb_web_sites != 0) {
        out << "\n[WEB SITES]\n";
        for (std::size_t i = 0; i < std::size_t(st.settings.nb_web_sites) && i < st.web_site_name.size(); ++i) {
            // The whole name: a longer one would come back cut.
            std::string name = Trim(st.web_site_name[i]);
            if (name.size() < 16) name.resize(16, ' ');
            out << name << " = " << Trim(st.web_site_address[i]) << " ! " << Trim(st.web_site_comment[i]) << '\n';
        }
    }
    const Korvel_Run_State& r = s.run;
    out << "\n[AFTER KORVEL RUN]\n  " << (r.plot_prf_after_run ? "plot_prf" : "no_plot_prf");
    // Tabrell replaces the editing when the reader meets it, so it goes alone.
    if (r.tabrell_after_run)
        out << "  TABRELL";
    else if (r.edit_kvc_after_run || r.edit_new_after_run) {
        if (r.edit_kvc_after_run) out << "  edit_kvc";
        if (r.edit_new_after_run) out << "  edit_new";
    } else
        out << "  no_edit_kvc";
    out << "  " << (r.draw_kvw_after_run ? "draw_kvw" : "no_draw_kvw") << "\n\n";
    Write_Appearance_And_Files(s, out);
    // The old file's other sections, as they stand (their trailing blank
    // lines dropped, one blank line before each, so saving again gives the
    // same file).
    std::vector<std::vector<std::string>> carried;
    bool copying = false;
    for (const std::string& line : old_lines) {
        const std::string title = Section_Title(line);
        if (!title.empty()) {
            copying = !Known_Section(title);
            if (copying) carried.emplace_back();
        }
        if (copying) carried.back().push_back(line);
    }
    for (auto& section : carried) {
        while (!section.empty() && Trim(section.back()).empty()) section.pop_back();
        out << '\n';
        for (const std::string& line : section) out << line << '\n';
    }
}

}  // namespace

void save_spectrel_setup(Session& s) {
    Spectrel_Params& st = s.st;
    const LTCX_UI::Answer a = s.kit.Show_Message_Box(
        {"Do you want to save settings ? ", "", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
    if (a != LTCX_UI::Answer::Yes) return;
    const std::string file = Trim(st.settings_file);
    if (file.empty()) return;
    const std::filesystem::path path = LTCX_Files::To_Path(file);
    std::vector<std::string> old_lines;
    std::error_code ec;
    // The sections it does not write are kept from the file it replaces
    // (never from another user's file passed over).
    if (std::filesystem::is_regular_file(path, ec) && Settings_Readable(s)) {
        std::ifstream in(path, std::ios::binary);
        for (std::string line; LTCX_Lines::Get_Line(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            old_lines.push_back(line);
        }
        const std::string bak = (file.size() > 4 ? file.substr(0, file.size() - 4) : std::string()) + ".bak";
        std::string error;
        // A failed backup does not stop the saving (the new file is whole
        // or the old one stays), but the user is told the old one is not kept.
        if (!LTCX_Files::Keep_Previous(path, error, LTCX_Files::To_Path(bak)))
            Box(s, "! The old settings could not be kept in " + bak + ": " + error + " !", "Save Spectrel settings: ",
                true);
    }
    LTCX_Files::Output_File out(path);
    std::string error;
    if (out) {
        Write_Settings(s, out.Stream(), old_lines);
        if (out.Commit()) {
            const std::size_t p = file.find("spectrel.set");
            st.message_text = "Spectrel.set file has been saved in " +
                              (p == std::string::npos ? std::string() : file.substr(0, p)) + " folder.";
            Box(s, Trim(st.message_text), "Save Spectrel settings: ");
            return;
        }
    }
    // The old file stays as it was.
    Box(s, "! The settings could not be written to " + out.Path_And_Reason() + " !", "Save Spectrel settings: ",
        true);
}

void edit_spectrel_set(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file = Trim(st.settings_file);
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(LTCX_Files::To_Path(file), ec)) return;
    edition_fichier(s, file);
    st.message_answer = LTCX_UI::Button_Number(s.kit.Show_Message_Box(
        {" Restart Spectrel to take into account changes in the " + file + " file", "Spectrel message: ",
         LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
    if (shutdown_check(s, LTCX_UI::Main_Window)) s.quit = true;
}

}  // namespace Spectrel

// Saving the settings file: the state in use written back in the form the
// readers read, the old file kept beside it as .bak. Sections whose readers
// the plotter does not have yet are carried over from the old file as they
// stand, so a save never loses what it cannot write itself.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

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

// The sections this writer writes from the state.
const std::set<std::string>& Written_Sections() {
    static const std::set<std::string> titles = {
        "MAIN WINDOW POSITION AND SIZE", "DIMENSIONS OF ARRAYS", "HELP FILES", "DEBUG", "OPTIONS",
        "SCREEN RESOLUTION", "SHIFT AND OFFSET", "PEAK SEARCH DETECTION THRESHOLDS", "BACKGROUND THRESHOLD",
        "RUN PROGRAMS", "SYSTEM APPLICATIONS", "AFTER KORVEL RUN", "TEXT FONTS", "LEGENDS POSITIONS AND ROTATION",
        "BACKGROUND SCREEN"};
    return titles;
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

void Write_Settings(const Session& s, std::ostream& out, const std::vector<std::string>& old_lines) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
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
        << "prf_tics        = " << F("%12.5f", st.prf_tics[0]) << F("%12.5f", st.prf_tics[1]) << '\n'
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
    write_text_fonts(s, out, "set");
    out << "\n[LEGENDS POSITIONS AND ROTATION]\n";
    const char* places[4] = {"   X legend:     ", "   Y legend:     ", " main title:     ", "files names:     "};
    const Legend_Place* p[4] = {&g.x_legend_place, &g.y_legend_place, &g.main_title_place, &g.file_names_place};
    for (int k = 0; k < 4; ++k)
        out << places[k] << F(" %6.3f", p[k]->x) << F(" %6.3f", p[k]->y) << F(" %5.1f", p[k]->rotation) << '\n';
    out << "\n\n[BACKGROUND SCREEN]\n"
        << "  background screen color: " << Colour_Text(st.background_brush) << '\n'
        << "  background text color:   " << Colour_Text(st.background_text) << '\n'
        << "  background plot color:   " << Colour_Text(st.plot_background) << '\n'
        << "  plot frame color:        " << Colour_Text(st.frame_colour) << '\n';
    // The old file's other sections, as they stand (their trailing blank
    // lines dropped, one blank line before each, so saving again gives the
    // same file).
    std::vector<std::vector<std::string>> carried;
    bool copying = false;
    for (const std::string& line : old_lines) {
        const std::string title = Section_Title(line);
        if (!title.empty()) {
            copying = !Written_Sections().contains(title) &&
                      title.find("COMMAND LINE DEFAULT FORMATS") == std::string::npos;
            if (copying) carried.emplace_back();
        }
        if (copying) carried.back().push_back(line);
    }
    for (auto& section : carried) {
        while (!section.empty() && Trim(section.back()).empty()) section.pop_back();
        out << '\n';
        for (const std::string& line : section) out << line << '\n';
    }
    // Last, so a search for "DEFAULT FORMAT" meets the old file's
    // [MY DEFAULT FORMATS] first.
    out << "\n[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  "
        << I(" %3d", st.default_formats[0]) << I(" %3d", st.default_formats[2]) << I(" %3d", st.default_formats[1])
        << '\n';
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
    if (std::filesystem::is_regular_file(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            old_lines.push_back(line);
        }
        const std::string bak = (file.size() > 4 ? file.substr(0, file.size() - 4) : std::string()) + ".bak";
        std::string error;
        // A failed backup does not stop the saving: the new file is whole
        // or the old one stays.
        (void)LTCX_Files::Copy_Safely(path, LTCX_Files::To_Path(bak), error);
    }
    LTCX_Files::Output_File out(path);
    std::string error;
    if (out) {
        Write_Settings(s, out.Stream(), old_lines);
        if (out.Commit()) {
            const std::size_t p = file.find("spectrel.set");
            st.message_text = "Spectrel.set file has been saved in " +
                              (p == std::string::npos ? std::string() : file.substr(0, std::min<std::size_t>(p, 220))) +
                              " folder.";
            Box(s, Trim(st.message_text), "Save Spectrel settings: ");
            return;
        }
    }
    // The old file stays as it was.
    Box(s, "! The settings could not be written to " + file + ": " + out.Error() + " !", "Save Spectrel settings: ",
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

// The main window's frame: the menus built from the command tables, the
// menu states after every change and after a reset, the toolbar groups, the
// status-bar layouts, the empty window's paint procedure, the log and the
// exit.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "math/files.hpp"
#include "spectrel/spectrel.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "ui/window_place.hpp"

namespace Spectrel {

using LTCX_UI::Button_State;
using LTCX_UI::Status_Field;
using LTCX_UI::Status_Field_Kind;

namespace {

void Enable(Session& s, std::initializer_list<int> ids, bool on = true) {
    for (int id : ids) s.kit.Set_Menu_Enabled(id, on);
}
// Both ends are included.
void Enable_Range(Session& s, int from, int to, bool on = true) {
    for (int id = from; id <= to; ++id) s.kit.Set_Menu_Enabled(id, on);
}
void Set(Session& s, int id, bool on) { s.kit.Set_Menu_Enabled(id, on); }
// State 8: enabled with a check mark; else enabled without.
void Mark(Session& s, int id, bool marked) {
    s.kit.Set_Menu_Enabled(id, true);
    s.kit.Set_Menu_Check(id, marked);
}
// Toolbar button 612 shares its number with menu command 612 but has a state of its own, so
// callers that change the one must change the other.
void Button_612(Session& s, bool shown) {
    s.kit.Set_Toolbar_Button(612, shown ? Button_State::Shown : Button_State::Hidden, "Profile peaks fitting");
}

}  // namespace

namespace {
std::string Trimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}
// An index outside the list gives an empty string, so the user lists may be shorter than the
// command ranges that read them. Trailing blanks are cut.
std::string Entry(const std::vector<std::string>& v, int k) {
    return k >= 0 && k < int(v.size()) ? Trimmed(v[std::size_t(k)]) : std::string();
}
// The items of the list under `prefix` ("" for the bar), in order.
std::vector<LTCX_UI::Menu_Item> List(const Spectrel_Params& st, const std::string& prefix) {
    std::vector<LTCX_UI::Menu_Item> items;
    for (const Menu_Row& r : Menu_Rows()) {
        const std::string place = r.place;
        // A place is a dotted path. Under prefix "3", "3.2" is kept, "31.2" fails on the dot after
        // the prefix, and the next test drops "3.2.1", which belongs to the submenu "3.2".
        if (place.size() <= prefix.size() + 1 || place.compare(0, prefix.size() + 1, prefix + ".") != 0) continue;
        if (place.find('.', prefix.size() + 1) != std::string::npos) continue;
        if (r.at == Menu_At::Separator) {
            items.push_back(LTCX_UI::Separator());
        } else if (r.at == Menu_At::Submenu || r.at == Menu_At::Submenu_Greyed) {
            // The submenu's own place becomes the prefix one level down. Its greyed state is not
            // part of the item; Menu_States_At_Start sets it later by the text.
            items.push_back(LTCX_UI::Popup(r.text, List(st, place)));
        } else {
            items.push_back(LTCX_UI::Command(r.command, Menu_Texts(st, r).first,
                                             r.at == Menu_At::Help_Check && st.help_files_on));
        }
    }
    return items;
}
}  // namespace

// The first string is the label that List puts in the menu, the second the prompt that
// Menu_States_At_Start sets. Rows whose text depends on the user's settings are picked out by
// command number; the others use the table's own text and help.
std::pair<std::string, std::string> Menu_Texts(const Spectrel_Params& st, const Menu_Row& r) {
    const int c = r.command;
    // Command 910 reads entry 0 of the user's lists and 913 entry 3; the ranges below map in the
    // same way.
    if (c >= 910 && c <= 913)
        return {Entry(st.user_file_extension, c - 910), "Edit " + Entry(st.user_file_name, c - 910)};
    if (c == 917) return {r.text, "Run " + Trimmed(st.korvel_program) + " Rietveld program"};
    if (c >= 930 && c <= 941) return {Entry(st.user_progr_name, c - 930), Entry(st.user_progr_help, c - 930)};
    if (c >= 1134 && c <= 1138)
        return {Entry(st.web_site_name, c - 1134), "Link to the " + Entry(st.web_site_comment, c - 1134)};
    return {r.text, r.help};
}

LTCX_UI::Menu menu_definition(const Spectrel_Params& st) {
    LTCX_UI::Menu bar;
    // Menu_Bar counts from 0 and the places from 1, so bar entry 0 takes the rows under "1".
    for (int m = 0; m < 11; ++m) bar.push_back(LTCX_UI::Popup(Menu_Bar[m].text, List(st, std::to_string(m + 1))));
    return bar;
}

// Works on the menu already in the window, so rw_main calls it after opening the window.
void Menu_States_At_Start(Session& s) {
    for (const Menu_Row& r : Menu_Rows()) {
        // A submenu is addressed by its text, so this comes before the test that skips rows
        // without a command number.
        if (r.at == Menu_At::Submenu_Greyed) s.kit.Set_Popup_Enabled(r.text, false);
        if (r.command == 0) continue;
        s.kit.Set_Menu_Prompt(r.command, Menu_Texts(s.st, r).second);
        s.kit.Set_Menu_Enabled(r.command, r.at != Menu_At::Greyed);
    }
}

// Brings the menus in line with the session's state. Later lines overrule earlier ones, so their
// order matters: several blocks enable a group and then grey single items of it. Many items are
// only switched on here and rely on redefinition_menus to have greyed them.
void modification_menus(Session& s) {
    const Spectrel_Params& st = s.st;
    LTCX_UI::Kit& k = s.kit;
    // 1-5: the File menu.
    if (st.nb_patterns >= 1) {
        Enable(s, {115, 116, 117, 127, 128, 129, 130, Kit_Exit, 119, 120, 121, 122, 125, 126, 132, 133, 134});
        for (const char* p : {"save data as ...", "save graphics &as", "&Export graphics"}) k.Set_Popup_Enabled(p, true);
        // Narrows 117, which the list above has just enabled.
        Set(s, 117, st.calc_curve || st.nb_plotted == 1);
    }
    // Overrules the list above for 121 and 122, which stay enabled only for a single plotted
    // constant-wavelength pattern in X space 1.
    if (!(st.nb_plotted == 1 && st.cw_data && st.X_space == 1)) Enable(s, {121, 122}, false);
    if (st.nb_patterns > 1) Set(s, 113, true);
    if (st.fit_mode) Enable(s, {125, 126});
    if (st.sections_file) {
        Set(s, 114, true);
        // Replaces the state that the test on nb_patterns gave 113: with a sections file the
        // number of sections decides.
        Set(s, 113, st.nb_sections == 1);
    }
    // 6-11: the Plot menu.
    if (st.nb_patterns >= 1) {
        Enable(s, {201, 202, 213});
        Enable(s, {216, 217, 218, 219}, st.X_space == 1);
    }
    if (st.nb_patterns > 1) {
        Enable(s, {204, 207, 208, 209, 210});
        Set(s, 211, !(st.qtf_loaded || st.korvel_prf_loaded));
    }
    if (st.X_space == 1 && st.cw_data) Set(s, 203, true);
    Set(s, 205, true);
    // Written both ways, so a sections file or a Korvel profile greys 213 again after the block
    // above enabled it.
    Set(s, 213, !(st.sections_file || st.korvel_prf_loaded));
    Set(s, 216, !st.korvel_prf_loaded);
    // 12: Options.
    Enable(s, {306, 307, 308, 309, 310, 311, 316, 302, 303, 304, 305});
    // 13: Points selection.
    if (!st.plot_file_loaded) {
        Enable_Range(s, 401, 409);
        k.Set_Popup_Enabled("Save &as ...", true);
        Enable_Range(s, 411, 416);
        // Narrows the range enabled above: 401 needs exactly one pattern and 402 a Korvel profile.
        if (st.nb_patterns != 1) Set(s, 401, false);
        Set(s, 402, st.korvel_prf_loaded);
        Enable(s, {417, 418, 419}, st.peaks_shown || st.backgr_shown);
    }
    // 14-16: X space.
    Set(s, 501, !st.korvel_prf_loaded);
    if (!st.plot_file_loaded) {
        // Greyed for a loaded profile file unless sxtal_vs_stl is set.
        Enable_Range(s, 502, 507, !(st.prf_file_loaded && !st.sxtal_vs_stl));
        if (st.nb_plotted == 1) {
            if (st.cw_data) Enable(s, {512, 513});
        } else {
            Enable(s, {512, 513}, false);
        }
    }
    // 508 and 511 serve one kind of plot, 509 and 510 the other, and whp_plot wins when both flags
    // are set. 509 and 511 also need a single plotted pattern. With neither flag the four keep
    // their states.
    if (!st.whp_plot && st.ass_plot) {
        Set(s, 508, true);
        Enable(s, {509, 510}, false);
        if (st.nb_plotted == 1) Set(s, 511, true);
    } else if (st.whp_plot) {
        Set(s, 508, false);
        if (st.nb_plotted == 1) Set(s, 509, true);
        Set(s, 510, true);
        Set(s, 511, false);
    }
    // 17: Calculations.
    if (!st.plot_file_loaded) {
        // These states hold for two or more plotted patterns; with one, the next block enables 601
        // to 603 again.
        Enable(s, {601, 603}, st.nb_plotted >= 2);
        Set(s, 602, st.nb_plotted == 2);
        Enable(s, {604, 608, 609});
        if (st.nb_plotted == 1) {
            Enable(s, {605, 606, 607, 601, 602, 603, 604, 608, 609, 610, 611, 612, 616, 617, 618, 619, 620, 627});
            k.Set_Popup_Enabled("&Smoothing", true);
            Button_612(s, true);
            // Takes back command 612 and its button together, unless there is instrument data or
            // the X space is 1, 6 or 7.
            if (!st.instrument_data && st.X_space != 1 && st.X_space != 6 && st.X_space != 7) {
                Set(s, 612, false);
                Button_612(s, false);
            }
            Enable(s, {621, 622});
        } else {
            Enable(s, {605, 610, 611, 612, 616}, false);
            k.Set_Popup_Enabled("&Smoothing", false);
            Enable(s, {617, 618, 619, 620});
            Set(s, 627, false);
            Button_612(s, false);
            Enable(s, {621, 622}, false);
        }
        Set(s, 613, st.qtf_loaded || st.fit_mode);
        // 626 is for a loaded plot file that holds one pattern, so it is off throughout this
        // branch.
        Set(s, 626, false);
    } else {
        Set(s, 626, st.nb_patterns == 1);
    }
    // 18: Rietveld plot options.
    if (st.pat_loaded || st.jana_prf_loaded || st.korvel_prf_loaded) {
        Enable_Range(s, 701, 705);
        Mark(s, 706, st.colored_tics);
        Set(s, 707, st.prf_file_loaded && !st.sxtal_vs_stl);
        Enable(s, {708, 709});
        if (st.jana_prf_loaded) Mark(s, 710, st.jana_prf_xcorr);
        Mark(s, 711, st.tics_out_of_range);
    }
    // 19-23: Text.
    Set(s, 800, st.nb_plotted == 1 || st.rietveld_plot);
    Set(s, 801, st.rietveld_plot || st.plot_file_loaded || st.peaks_shown || st.qtf_loaded || st.refl_file_read);
    Set(s, 802, st.X_space == 1 && st.cw_data && (st.qtf_loaded || st.rietveld_plot || st.peaks_shown));
    Mark(s, 803, st.file_name_shown);
    Mark(s, 804, st.file_names_window);
    Enable(s, {805, 806});
    Mark(s, 807, st.write_y_negative_graduations);
    Enable(s, {821});
    Enable_Range(s, 808, 819);
    // Only switched on here; redefinition_menus greys it with the range 808 to 820.
    if (st.hkl_indices_shown) Set(s, 820, true);
}

// The counterpart of modification_menus: it greys what depends on loaded data. Check marks are
// left as they are, since only the enabled state is written. An item newly enabled for data over
// there has to be greyed here, or it stays usable after a reset.
void redefinition_menus(Session& s) {
    LTCX_UI::Kit& k = s.kit;
    Enable(s, {113, 114, 116, 117}, false);
    k.Set_Popup_Enabled("save data as ...", false);
    k.Set_Popup_Enabled("save graphics &as", false);
    Enable_Range(s, 119, 123, false);
    Enable(s, {125, 126, 130, 132, 133, 134, 201, 202, 203, 204, 205, 213, 216, 217, 218, 219}, false);
    Enable_Range(s, 207, 211, false);
    Enable_Range(s, 306, 311, false);
    Enable(s, {316}, false);
    Enable_Range(s, 302, 305, false);
    Enable_Range(s, 401, 409, false);
    Enable(s, {417, 418, 419}, false);
    Enable_Range(s, 411, 416, false);
    Enable_Range(s, 501, 512, false);
    Enable_Range(s, 601, 605, false);
    k.Set_Popup_Enabled("&Smoothing", false);
    Enable_Range(s, 608, 613, false);
    Enable_Range(s, 616, 620, false);
    Enable(s, {626, 606, 607, 621, 622}, false);
    Enable_Range(s, 701, 711, false);
    Enable_Range(s, 800, 807, false);
    Enable(s, {821}, false);
    Enable_Range(s, 808, 820, false);
    // The commands that remain usable with nothing loaded. 513 lies just past the range 501 to 512
    // greyed above.
    Enable(s, {110, 127, 128, 129, 513});
    Button_612(s, false);
}

// A toggle: each call reverses nav_buttons_shown and the twelve buttons with it.
// Set_Toolbar_Button takes a tooltip along with the state, so the current one is read and handed
// back.
void modif_powder_toolbar(Session& s) {
    const bool show = !s.menus.nav_buttons_shown;
    for (int id = 2001; id <= 2012; ++id)
        s.kit.Set_Toolbar_Button(id, show ? Button_State::Shown : Button_State::Hidden, s.kit.Toolbar_Tooltip(id));
    s.menus.nav_buttons_shown = show;
}

// Toggles one pair of buttons chosen by code, trailing blanks ignored: "hkl  " works as "hkl". An
// unknown code changes nothing.
void modif_toolbar(Session& s, std::string_view code) {
    while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    // Points at the chosen pair's flag, so that one piece of code below reads and reverses it for
    // the three pairs.
    bool* flag = nullptr;
    int a = 0, b = 0;
    if (code == "hkl") flag = &s.menus.hkl_buttons_shown, a = 2013, b = 2014;
    if (code == "prf") flag = &s.menus.prf_buttons_shown, a = 2015, b = 2016;
    if (code == "dist") flag = &s.menus.dist_buttons_shown, a = 2018, b = 2019;
    if (!flag) return;
    const Button_State state = *flag ? Button_State::Hidden : Button_State::Shown;
    for (int id : {a, b}) s.kit.Set_Toolbar_Button(id, state, s.kit.Toolbar_Tooltip(id));
    *flag = !*flag;
}

void effacer_ecran(Session& s) {
    Menu_Module& m = s.menus;
    // The calls below are toggles, so the flags are first set to true; each call then hides its
    // buttons and leaves its flag false, whatever was on show before.
    m.nav_buttons_shown = m.hkl_buttons_shown = m.prf_buttons_shown = m.dist_buttons_shown = true;
    modif_powder_toolbar(s);
    modif_toolbar(s, "hkl");
    modif_toolbar(s, "prf");
    modif_toolbar(s, "dist");
    // The main window is selected first so that the clearing does not fall on another one, such as
    // a child window.
    s.kit.Select_Window(LTCX_UI::Main_Window);
    s.kit.Clear_To_Colour(s.st.background_brush);
}

// Runs at redraws of the empty main window once rw_main has installed it, so it must draw
// everything from the background up and hand back the text style it found.
void introduction_proc(Session& s) {
    LTCX_UI::Kit& k = s.kit;
    k.Clear_To_Colour(s.st.background_brush);
    k.Set_Colour(s.st.background_text);
    struct Line {
        const char* text;
        double size, at;
        bool italic;
    };
    static constexpr Line lines[3] = {{"Spectrel,", 0.09, 0.3, true},
                                      {"a graphic tool for powder diffraction", 0.036, 0.5, true},
                                      {"[Version: Sept. 2018] ", 0.029, 0.7, false}};
    const LTCX_UI::Text_Style kept = k.Current_Text_Style();
    for (const Line& l : lines) {
        LTCX_UI::Text_Style style;
        style.family = 2;
        style.bold = true;
        style.italic = l.italic;
        k.Set_Text_Style(style);
        // Set before the width is measured, since the centring below needs the width at the final
        // size. For the title the height comes to 1 - 0.3 - 0.09 / 2 = 0.655.
        k.Set_Text_Size(l.size * 0.4, l.size);
        const double w = k.Text_Width(l.text);
        // Measured from the top of the window; graphics units run upwards.
        k.Text(0.5 - w / 2, 1 - l.at - l.size / 2, l.text);
    }
    k.Set_Text_Style(kept);
}

// Only the records are filled; the bar itself changes when set_status_bar passes them on. The
// widths are shares of the bar: four of 0.1 and two of 0.3 make 1.
void general_status_bar(Session& s) {
    auto& f = s.menus.status_fields;
    f[0] = {Status_Field_Kind::Date, 0.1, ""};
    f[1] = {Status_Field_Kind::Time, 0.1, ""};
    f[2] = {Status_Field_Kind::Num_Lock, 0.1, ""};
    f[3] = {Status_Field_Kind::Caps_Lock, 0.1, ""};
    f[4] = {Status_Field_Kind::Text, 0.3, " "};
    f[5] = {Status_Field_Kind::Text, 0.3, " "};
    s.menus.nb_status_fields = 6;
}

namespace {
// The point-selection layouts: three text fields, the first with `first`;
// fields 4 to 6 keep their records.
void Three_Fields(Session& s, const char* first) {
    auto& f = s.menus.status_fields;
    f[0] = {Status_Field_Kind::Text, 0.5, first};
    f[1] = {Status_Field_Kind::Text, 0.25, " "};
    f[2] = {Status_Field_Kind::Text, 0.25, " "};
    s.menus.nb_status_fields = 3;
}
}  // namespace

void new_status(Session& s) { Three_Fields(s, "Mouse: Left : select point / Right: Valid & exit"); }

void clear_status(Session& s) { Three_Fields(s, " "); }

void set_status_bar(Session& s) { s.kit.Set_Status_Fields(s.menus.status_fields); }

// Appends the text to the log file. Each call tries the file again, but only the first failure is
// shown, so a log that cannot be written does not bring up a box for every line.
void Add_To_Log(Session& s, std::string_view text) {
    std::string error;
    if (LTCX_Files::Append_To_File(LTCX_Files::To_Path(s.st.log_file_name), text, error) || s.menus.log_failure_told)
        return;
    // Set before the box opens, so that a line logged while it is up cannot raise a second one.
    s.menus.log_failure_told = true;
    // A line logged between a question and the reading of its answer leaves the answer.
    const int answer = s.st.last_answer;
    Box(s, "! " + error + ": the log is not kept !", "! Problem !", true);
    // Puts back the answer that the box may have replaced.
    s.st.last_answer = answer;
}

// Writes one message to the log window and to the file. The window is opened when there is none,
// either at the first line or after the user closed it and message_loop reset its handle.
void write_log_file(Session& s, std::string_view message) {
    std::string log;
    if (s.menus.log_window == LTCX_UI::No_Window) {
        const LTCX_UI::Pixel_Size screen = s.kit.Screen_Size();
        LTCX_UI::Child_Window_Spec spec{"Log file:", int(0.4 * screen.width), int(0.35 * screen.height),
                                        int(0.55 * screen.width), int(0.05 * screen.height)};
        s.menus.log_window = s.kit.Open_Child_Window(spec);
        s.kit.Open_Text_Pane(s.menus.log_window);
    }
    std::string_view t = message;
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // A blank message becomes an empty line in both places, which is how callers ask for spacing.
    if (t.empty()) {
        log = " \n";
        s.kit.Append_Line(s.menus.log_window, "");
    } else if (t.front() == '>') {
        // A message starting with '>' is a heading and gets an empty line above it: "> Quit
        // Spectrel" goes to the file as " \n > Quit Spectrel\n".
        log.append(" \n ").append(t).append("\n");
        s.kit.Append_Line(s.menus.log_window, "");
        s.kit.Append_Line(s.menus.log_window, t);
    } else {
        log.append(" ").append(t).append("\n");
        s.kit.Append_Line(s.menus.log_window, t);
    }
    // The file takes the whole text in one append, after the window has shown it.
    Add_To_Log(s, log);
}

std::string Log_Date_Line() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // Fills the local tm, so no static buffer is shared as it would be with localtime.
    localtime_r(&now, &tm);
    char line[64];
    // tm_mon counts from 0 and tm_year from 1900, so 0 prints as 01 and 100 as 2000. The usual
    // line is 36 characters long and fits the buffer.
    std::snprintf(line, sizeof line, " Date: %02d/%02d/%04d     Time: %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return line;
}

void warning_no_file(Session& s) {
    s.kit.Show_Message_Box({"! No data on screen!", "SPECTREL WARNING !", LTCX_UI::Buttons::Ok,
                            LTCX_UI::Icon::Exclamation, 1});
    // The box appears in any case; the log gets the warning only when logging is on.
    if (s.st.log_file_on) {
        write_log_file(s, " => WARNING: ! No data on screen!");
        write_log_file(s, " ");
    }
}

// Asks, saves and tidies up before the exit. True means the program may end; false means the user
// declined, and nothing has been saved or removed by then. The caller does the actual quitting:
// message_loop sets the quit flag.
bool shutdown_check(Session& s, LTCX_UI::Window_Id window) {
    Spectrel_Params& st = s.st;
    st.dialog_ok = true;
    if (window == LTCX_UI::Main_Window && !st.skip_exit_message) {
        const LTCX_UI::Answer a = s.kit.Show_Message_Box({"Do you really want to quit Spectrel?", "Spectrel message:",
                                                          LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
        // Anything but a clear Yes keeps the program running.
        if (a != LTCX_UI::Answer::Yes) {
            st.dialog_ok = false;
            return false;
        }
    }
    if (st.nb_backgr != 0) Call(s, "save_background_points");
    if (st.nb_selected != 0) Call(s, "save_selected_points");
    // Both directories must be known: one is the place of spectrel.dir, the other is what goes
    // into it.
    if (!st.working_directory.empty() && !st.spectrel_directory.empty()) {
        LTCX_Files::Output_File dir(std::filesystem::path(st.spectrel_directory) / "spectrel.dir");
        if (dir) {
            if (st.selected_file.empty()) {
                dir.Stream() << st.working_directory << '\n';
            } else {
                const std::filesystem::path p(st.selected_file);
                // The folder is written with a closing slash, and as an empty line when the file
                // has no parent path. For "/data/run.dat" and format 3 the three lines are
                // "/data/", "run.dat" and "   3".
                const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
                // The session's working directory follows the selected file too, so the steps
                // after this one see the new folder.
                st.working_directory = folder;
                char line3[16];
                std::snprintf(line3, sizeof line3, "%4d", st.format_number);
                dir.Stream() << folder << '\n' << p.filename().string() << '\n' << line3 << '\n';
            }
            // A failed write is reported but does not hold up the exit.
            if (!dir.Commit())
                s.kit.Show_Message_Box({" Spectrel.dir can not be updated: please check the file properties !! " + dir.Error(),
                                        "Spectrel message:", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1});
        }
    }
    // Only the reflection lists that this run wrote go; a user's own files
    // of the same names elsewhere, or from before, stay.
    for (const std::string& f : st.scratch_files) {
        // With an error code remove does not throw, so a file that is already gone or locked
        // cannot stop the exit.
        std::error_code ec;
        std::filesystem::remove(f, ec);
    }
    // Emptied so that a second call does not try to delete the same names again.
    st.scratch_files.clear();
    if (st.log_file_on) {
        write_log_file(s, "> Quit Spectrel");
        write_log_file(s, Log_Date_Line());
        write_log_file(s, " ");
    }
    if (st.nb_patterns != 0) Call(s, "save_as_sgf", "last");
    return true;
}

// Opens the main window once and then, if asked, runs the message loop. A later call finds
// main_open set and goes straight to the loop. In command-line mode the loop is not entered from
// here.
void rw_main(Session& s, bool loop) {
    if (s.main_open) {
        if (loop && !s.st.command_line_mode) message_loop(s);
        return;
    }
    s.main_open = true;
    general_status_bar(s);
    // Both toolbars are built before the window opens; set_powder_toolbar is called once it
    // exists.
    s.menus.powder_toolbar = powder_toolbar_definition(s.st);
    s.menus.single_crystal_toolbar = single_crystal_toolbar_definition(s.st);
    LTCX_UI::Main_Window_Spec spec;
    spec.title = "Spectrel [Korvel suite: diffraction plotting.]";
    spec.screen_fraction = 0.8;
    LTCX_UI::Place_Main_Window(spec, s.kit.Screen_Size(),
                               {s.st.window_x, s.st.window_y, s.st.window_width, s.st.window_height});
    spec.has_background = true;
    spec.background = s.st.background_brush;
    // The menu goes in with the window, so enabled states and prompts can be set only after the
    // opening.
    spec.menu = menu_definition(s.st);
    s.kit.Open_Main_Window(spec);
    s.menus.toolbar_on_window = false;
    set_powder_toolbar(s);
    s.menus.nav_buttons_shown = false;
    set_status_bar(s);
    Menu_States_At_Start(s);
    // The procedure holds the session by reference, so the session must outlive the window.
    s.kit.Set_Redraw_Procedure(LTCX_UI::Main_Window, [&s] { introduction_proc(s); });
    s.kit.Redraw_Window(LTCX_UI::Main_Window);
    if (s.st.log_file_on) {
        // The start banner, framed in 43 columns, then the date.
        auto framed = [](std::string_view t) {
            // Centres t between the stars, with an odd blank on the left. "Spectrel" has 8
            // characters: left is 33 / 2 = 16 and the right side 40 - 16 - 8 = 16. t may have at
            // most 40 characters, or the unsigned count on the right would wrap.
            const std::size_t left = (41 - t.size()) / 2;
            return " *" + std::string(left, ' ') + std::string(t) + std::string(40 - left - t.size(), ' ') + "*";
        };
        const std::string stars = " " + std::string(42, '*');
        for (const std::string& line :
             {std::string(" "), std::string(" "), stars, framed("Spectrel"), framed("a graphic tool for powder diffraction"),
              framed("Korvel suite: the plotter"), framed("Latticore diffraction tools"), stars, std::string(" ")})
            write_log_file(s, line);
        write_log_file(s, Log_Date_Line());
        write_log_file(s, " ");
    }
    if (loop && !s.st.command_line_mode) message_loop(s);
}

// Handles one message at a time until quit is set. The flag is tested between messages, so the
// command that sets it still runs to its end.
void message_loop(Session& s) {
    while (!s.quit) {
        const LTCX_UI::Message m = s.kit.Wait_Message();
        if (m.type == LTCX_UI::Message_Type::Menu_Command) {
            rw_control(s, m.command);
        } else if (m.type == LTCX_UI::Message_Type::Mouse_Down || m.type == LTCX_UI::Message_Type::Mouse_Up ||
                   m.type == LTCX_UI::Message_Type::Mouse_Move) {
            Dispatch_Mouse(s, m);
        } else if (m.type == LTCX_UI::Message_Type::Close_Request) {
            // Closing a child window only closes that window; the exit question is for the main
            // one.
            if (m.window != LTCX_UI::Main_Window) {
                // The log window comes back with the next line written.
                s.kit.Close_Child_Window(m.window);
                if (m.window == s.menus.log_window) s.menus.log_window = LTCX_UI::No_Window;
                // Forgets the handle as for the log window, so the closed window is not taken for
                // an open one.
                if (m.window == s.menus.normalization_window) s.menus.normalization_window = LTCX_UI::No_Window;
            } else if (shutdown_check(s, m.window)) {
                s.quit = true;
            }
        }
    }
}

}  // namespace Spectrel

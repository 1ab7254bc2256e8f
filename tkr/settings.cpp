// The settings file tkr.set and the settings dialog. Other programs of the
// suite read its LastDirectory and VESTA lines, so the line forms stay.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>

#include "tkr/toolbar_state.hpp"
#include "math/line_ends.hpp"
#include "tkr/toolbar_text.hpp"
#include "ui/settings_home.hpp"

namespace fs = std::filesystem;

namespace TKR {

namespace {

// The text after the first "=", left-adjusted; the whole line without one.
std::string Value_Of(const std::string& line) {
    const std::size_t eq = line.find('=');
    // Only the first "=" divides, so a value may hold others: "Editor = ed --tab=4" gives "ed
    // --tab=4".
    return Trim(eq == std::string::npos ? line : line.substr(eq + 1));
}

// Splits the form Save_Settings writes: "Tools Defined = plot -x Text= My plot" gives the command
// "plot -x" and the label "My plot". A line without "=" is ignored.
void Add_Tool(TOOLBAR_STATE& st, const std::string& line) {
    // There are three menu items for tools; further lines are dropped, so the first three in the
    // file win.
    if (st.tool_count >= 3) return;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string command, label;
    const std::size_t text = line.find("Text=", eq + 1);
    if (text != std::string::npos) {
        command = Trim(line.substr(eq + 1, text - eq - 1));
        // 5 is the length of "Text=".
        label = Trim(line.substr(text + 5));
    } else {
        // Without a "Text=" part the command also serves as the label.
        command = label = Trim(line.substr(eq + 1));
    }
    User_Tool& t = st.user_tools[std::size_t(st.tool_count++)];
    t.command = command;
    // Only the label is cut, to 20 characters; the command is kept whole because it is run.
    t.label = label.substr(0, 20);
}

}  // namespace

// When there is no file to read, the state keeps the values it had. Only a LastDirectory makes the
// process change its folder.
void Read_Settings(TOOLBAR_STATE& st) {
    if (st.settings_unavailable || st.settings_file.empty()) return;
    // Anything but a plain text file of a settings file's size is named and not read.
    const std::optional<std::string> text = LTCX_UI::Settings_Text("tkr", LTCX_Files::To_Path(st.settings_file));
    if (!text) return;
    std::istringstream in(*text);
    Read_Settings_Lines(st, in);
    if (!st.last_dir.empty()) {
        std::error_code ec;
        fs::current_path(LTCX_Files::To_Path(st.last_dir), ec);  // a folder that is gone stays in work_dir only
    }
}

// Changes just what the lines name. Switches are turned on but never off, a repeated value
// replaces the earlier one, and tools are added to those already there, so reading the same lines
// twice into one state would list the tools twice.
void Read_Settings_Lines(TOOLBAR_STATE& st, std::istream& in) {
    std::string raw;
    // Lines are read whole: a long path saved here comes back unchanged.
    while (LTCX_Lines::Get_Line(in, raw)) {
        // The saved items are indented; without this step their keys would not match.
        const std::string line = Left_Adjust(raw);
        if (line.empty() || line[0] == '!' || line[0] == ' ') continue;
        // Five characters, case included, decide the key: "LastDirectory" is matched as "LastD"
        // and "r_s2006" as "r_s20". Unknown keys are passed over, and a new key must differ within
        // its first five.
        const std::string key = line.substr(0, 5);
        const std::string value = Value_Of(line);
        // The r_ lines carry no value; being present is what turns them on.
        if (key == "r_fou") {
            st.auto_fourier = true;
        } else if (key == "r_s20") {
            st.auto_spectrel2006 = true;
        } else if (key == "r_spr") {
            st.auto_spectrel = true;
        } else if (key == "r_kvw") {
            st.auto_vistaro = true;
        } else if (key == "r_ves") {
            st.auto_vesta = true;
        } else if (key == "r_kv2") {
            st.use_console_refiner = true;
            // The name does not start with "w", so Run_Refinement takes it for a console program
            // and starts it in a terminal.
            st.refiner_program = "kv2k";
        } else if (key == "Prefi") {
            // A blank prefix keeps the value already set, and so do a blank behaviour and browser.
            // The other program settings accept a blank.
            if (!value.empty()) st.console_prefix = value;
        } else if (key == "Behav") {
            if (!value.empty()) st.behaviour = value.substr(0, 10);
        } else if (key == "Edito") {
            // A blank is meaningful here: it selects the kit's own editor in Edit_File.
            st.editor_program = value;
        } else if (key == "VESTA") {
            st.vesta_program = value;
        } else if (key == "Dysno") {
            st.dysnomia_program = value;
        } else if (key == "Brows") {
            if (!value.empty()) st.browser_program = value;
        } else if (key == "PDFVi") {
            st.pdf_viewer = value;
        } else if (key == "PSVie") {
            st.ps_viewer = value;
        } else if (key == "LastD") {
            st.last_dir = value;
            // A blank value leaves work_dir alone and, with last_dir empty, Read_Settings does not
            // change folder. Otherwise both get the path with a separator at its end.
            if (!value.empty()) {
                if (st.last_dir.back() != st.dir_sep) st.last_dir += st.dir_sep;
                st.work_dir = st.last_dir;
            }
        } else if (key == "Tools") {
            // Gets the whole line, not value, because Add_Tool looks for the "=" itself.
            Add_Tool(st, line);
        }
    }
}

// Writes the state in the form Read_Settings_Lines understands and returns true only once the file
// is committed.
bool Save_Settings(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view request) {
    // Asked for in the settings dialog, a failure is a box; saved on the way
    // (a folder chosen, the end of the program) it costs the settings, not
    // the run, and is told on standard error (no home: told at the start).
    const bool asked = request.substr(0, 10) == "dialog_box";
    if (st.settings_unavailable) {
        if (!st.settings_warned && asked)
            LTCX_Message_Windows::Show_Warning_Message(
                kit, st.messages, "HOME is not set: the toolbar settings are neither read nor saved");
        // Set only by a request from the dialog, so a silent save beforehand does not use up the
        // one warning.
        st.settings_warned = st.settings_warned || asked;
        return false;
    }
    const fs::path file = LTCX_Files::To_Path(st.settings_file);
    std::error_code ec;
    if (st.os_tag != "WIND" && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Takes the process's folder, not work_dir. If it cannot be found the path is empty, and the
    // blank line written for it leaves work_dir alone when read.
    st.last_dir = Left_Adjust(fs::current_path(ec).string());

    LTCX_Files::Output_File out(file);
    if (out) {
        std::ostream& o = out.Stream();
        o << "! Behaviour of programs after running Korvel from the Toolbar\n";
        // A switch that is off is simply left out. The first five characters of each of these
        // lines are the reader's key and must stay.
        if (st.auto_fourier) o << "r_fourier     !Run Fourier after Korvel\n";
        if (st.auto_vistaro) o << "r_kvw         !Run Vistaro after Korvel\n";
        if (st.auto_spectrel) o << "r_spr         !Run Spectrel after Korvel\n";
        if (st.auto_spectrel2006) o << "r_s2006       !Run Spectrel -2006 after Korvel\n";
        if (st.auto_vesta) o << "r_vesta       !Run VESTA after Korvel\n";
        // Only the switch is stored; the reader sets the program name from it.
        if (st.use_console_refiner) o << "r_kv2k        !Run kv2k (Korvel console) instead of wkv2k\n";
        // Each head, without its indentation, must begin with a key of Read_Settings_Lines. The
        // "!" lines are for people and are skipped on reading.
        const auto item = [&o](const char* comment, const char* head, const std::string& value) {
            o << " \n" << comment << "\n" << head << Trim(value) << "\n";
        };
        item("! External ASCII Editor for the Toolbar", "  Editor = ", st.editor_program);
        item("! Executable VESTA program", "  VESTA = ", st.vesta_program);
        item("! Executable Dysnomia program", "  Dysnomia = ", st.dysnomia_program);
        item("! Browser program version", "  Browser = ", st.browser_program);
        item("! PDF Viewer program", "  PDFViewer = ", st.pdf_viewer);
        item("! PS Viewer program version", "  PSViewer = ", st.ps_viewer);
        item("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "  Behaviour = ", st.behaviour);
        item("! Prefix for launching console programs", "  Prefix = ", st.console_prefix);
        o << " \n";
        if (st.tool_count > 0) {
            o << "! External Programs\n";
            // Add_Tool cuts each line at "Text=", so that word must stay between command and
            // label. The order written is the order of the menu slots.
            for (int k = 0; k < st.tool_count; ++k)
                o << "  Tools Defined = " << Trim(st.user_tools[std::size_t(k)].command) << " Text= "
                  << Trim(st.user_tools[std::size_t(k)].label) << "\n";
            o << " \n";
        }
        o << "! Last Working Directory\n";
        o << "  LastDirectory = " << Trim(st.last_dir) << "\n";
        o << " \n";
    }
    // Commit is tried only if the file could be opened; either failure is reported in the same
    // way.
    if (!out || !out.Commit()) {
        const std::string told = "Cannot write the settings file " + st.settings_file + ": " + out.Error();
        if (asked) LTCX_Message_Windows::Show_Error_Message(kit, st.messages, told);
        else std::fprintf(stderr, "tkr: the settings are not saved: %s\n", told.c_str());
        return false;
    }
    if (asked)
        LTCX_Message_Windows::Show_Info_Message(
            kit, st.messages, " Preferences have been saved in " + st.settings_file + " setting file");
    return true;
}

// Carries the tools from the state into the menu built by Toolbar_Menu, so it has to run again
// after the tools change. The order of the numbers must match the slots in Menu_Command.
void Apply_User_Tool_Menu(LTCX_UI::Kit& kit, const TOOLBAR_STATE& st) {
    const int items[3] = {40117, 40112, 40114};
    for (int k = 0; k < 3; ++k) {
        // With tool_count 2, 40117 and 40112 are enabled under their labels, while 40114 is
        // disabled and gets the placeholder text back.
        const bool used = k < st.tool_count;
        kit.Set_Menu_Enabled(items[k], used);
        kit.Set_Menu_Text(items[k], used ? Trim(st.user_tools[std::size_t(k)].label) : "---- Not Defined ----");
    }
    kit.Set_Popup_Enabled("External Programs", st.tool_count > 0);
}

}  // namespace TKR

// The command routine: the twelve ranges, the unknown path, the shape that
// every command of the tables takes (log line, no-data warning, routines in
// order, redraw, menus), the exit and the File commands that do more.
#include <algorithm>
#include <filesystem>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

using LTCX_UI::Answer;
using LTCX_UI::Buttons;
using LTCX_UI::Icon;

namespace {

// A warning in a box that is logged too, followed by a line of one blank.
void Logged_Box(Session& s, const std::string& text, const std::string& caption, const std::string& log_text) {
    // The box appears whether or not the log is on. The logged text is separate because it carries
    // an arrow prefix and can differ in wording.
    Box(s, text, caption);
    if (s.st.log_file_on) {
        write_log_file(s, log_text);
        write_log_file(s, " ");
    }
}

// Both ends of a range belong to it: 134 is inside, 135 is not. A number in a range may still have
// no routine and end in the same unknown-command message.
bool In_Ranges(int n) {
    static constexpr int ranges[12][2] = {{101, 134}, {201, 220}, {302, 316}, {401, 419}, {501, 513}, {601, 627},
                                          {701, 711}, {800, 821}, {901, 949}, {1001, 1009}, {1101, 1139},
                                          {2001, 2033}};
    for (const auto& r : ranges)
        if (n >= r[0] && n <= r[1]) return true;
    return false;
}

void Unknown(Session& s) {
    Box(s, "Command not yet implemented", "Spectrel message: ");
    if (s.st.log_file_on) {
        write_log_file(s, "=> WARNING: Command not yet implemented !");
        write_log_file(s, " ");
    }
}

// "name;name(arg)" into its calls.
std::vector<std::pair<std::string, std::string>> Calls_Of(std::string_view list) {
    // For example, log_y_scale("plot");dessin gives log_y_scale with the argument plot, then
    // dessin with an empty one.
    std::vector<std::pair<std::string, std::string>> calls;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        std::string_view item = list.substr(0, end);
        // A list that ends in a semicolon adds no empty call, because the loop stops once nothing
        // is left.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        std::string arg;
        const std::size_t open = item.find('(');
        if (open != std::string_view::npos) {
            // The item must end with its closing parenthesis: the last character is dropped
            // without a check. An argument cannot hold a semicolon, as the list has already been
            // split there.
            arg = std::string(item.substr(open + 1, item.size() - open - 2));
            if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
            item = item.substr(0, open);
        }
        calls.emplace_back(std::string(item), arg);
    }
    return calls;
}

// The shape of a command of the tables.
void Run_Row(Session& s, const Command_Row& row) {
    // The command is logged before the data check, so it appears in the log even when it is
    // refused for want of a file.
    if (*row.log) Log(s, row.log);
    if (row.needs_data && s.st.nb_patterns == 0) return warning_no_file(s);
    for (const auto& [name, arg] : Calls_Of(row.routines)) {
        // A dialog is known by the start of its name alone, matched letter for letter, dialob_box
        // included. A dialog registered under another kind of name would not stop the command when
        // cancelled.
        const bool dialog = name.starts_with("dialog_box") || name.starts_with("new_dialog_box") ||
                            name.starts_with("select_") || name.starts_with("dialob_box");
        // Without this, a true left by an earlier dialog would make a cancel look like an OK.
        if (dialog) s.st.dialog_ok = false;
        Call(s, name, arg);
        if (dialog && !s.st.dialog_ok) return;  // a cancelled dialog ends the command
    }
    if (row.redraws) Call(s, "dessin");
    if (row.menus) modification_menus(s);
}

const char* Space_Name(int X_space) {
    switch (X_space) {
        case 2: return "q";
        case 3: return "d";
        case 4: return "stl";
        case 5: return "1sd";
        // Any other space has no name here, so callers test for 2 to 5 before they build an
        // argument from it.
        default: return "";
    }
}

void Apply_Scale(Session& s, Y_Scale y, const char* mode) {
    if (y == Y_Scale::Log) Call(s, "log_y_scale", mode);
    if (y == Y_Scale::Sqrt) Call(s, "sqrt_y_scale", mode);
    if (y == Y_Scale::Y_Q2) Call(s, "y_q2_scale", mode);
    if (y == Y_Scale::Linear) Call(s, "linear_y_scale", mode);
}

// 101 and 102: the format, the mixing rules, the file, the read.
void Open_Data_File(Session& s, bool raw) {
    Spectrel_Params& st = s.st;
    const int cmd = raw ? 102 : 101;
    Log(s, raw ? "> Open a raw data file:" : "> Open a data file:");
    // The reset for another family of data waits until a file is chosen,
    // so that a cancelled selector keeps the plot.
    bool reset = raw ? (st.plot_file_loaded || st.prf_file_loaded || st.rietveld_plot || st.sxtal_data ||
                        st.xrdml_multi)
                     : (st.plot_file_loaded || st.prf_file_loaded || (!st.multiscan_read && st.scan_data));
    // When a reset is due the old patterns will go, so they count as absent and neither the limit
    // on their number nor the mixing rules apply.
    const bool had_data = st.nb_patterns > 0 && !reset;
    // A refused mix comes back to the format dialog; the loop ends when a format is accepted or
    // none is chosen.
    for (;;) {
        if (had_data && st.nb_patterns == st.Max_Patterns) {
            const std::string text = "!! Max_Patterns = " + std::to_string(st.Max_Patterns) + " in Spectrel.set !!";
            Logged_Box(s, text, "Spectrel Warning!", " => WARNING: " + text);
            return;
        }
        st.room_for_calc = st.nb_patterns + 2 != st.Max_Patterns;
        // Set to 0 first, so that a format dialog closed without a choice is recognised below.
        st.format_number = 0;
        Call(s, raw ? "dialog_box_format_raw_data" : "dialog_box_format");
        if (st.format_number == 0) return;
        if (!had_data) break;
        // This format always replaces the loaded data, so the mixing tests are skipped and the
        // reset is done once a file is chosen.
        if (!raw && st.format_number == Format_Qtf) {
            reset = true;
            st.room_for_calc = st.nb_patterns + 1 != st.Max_Patterns;
            break;
        }
        const int f = st.format_number;
        // Beside time of flight data no raw file is accepted, and among the other formats only
        // Format_Tof, 1 and 14 are.
        if (st.tof_data && (raw || (f != Format_Tof && f != 1 && f != 14))) {
            const std::string text = raw ? "! Constant wavelength data cannot be mixed with time of flight data: "
                                           "please reset !"
                                         : "! Constant wavelength data cannot be mixed with time of flight data !";
            Logged_Box(s, text, "Spectrel message: ",
                       raw ? " => " + text
                           : " => ! Constant wavelength data can not be mixed with time of flight data !");
            continue;
        }
        if (st.irf_curve || st.fwhm_curve) {
            const std::string text = "! Diffraction data can not be mixed with a IRF file: please Reset !";
            Logged_Box(s, text, "Spectrel message: ", " => " + text);
            continue;
        }
        break;
    }
    // The selector starts from the last file of this command, or else from the one kept in the
    // settings.
    std::string& field = st.command_file_names[cmd];
    if (field.empty()) field = Last_File_Of_Kind(st, cmd);
    // The selector offers the files of the chosen format.
    const std::string filter = st.format_filter[1].empty() ? std::string()
                                                           : st.format_filter[0] + "|" + st.format_filter[1] + "|";
    LTCX_UI::File_Request req{"Select a data file:", filter, field, st.working_directory};
    const LTCX_UI::File_Choice choice = s.kit.Select_Open_File(req);
    if (!choice.confirmed) {
        if (!raw) field.clear();
        return;
    }
    if (reset) {
        // The format was chosen before the reset, so it is carried across it for the read below.
        const int format = st.format_number;
        reinitialisation(s);
        st.format_number = format;
    }
    field = choice.path;
    Split_Path(s, choice.path);
    st.file_name = st.file_name_copy = st.selected_file = choice.path;
    const bool convert = raw || !st.x_space_relabelled;
    // The loaded patterns go to 2theta before the read, and after it all of them go back together.
    // In space 3 the arguments are "d,2theta" and then "2theta,d".
    if (convert && st.X_space >= 2 && st.X_space <= 5) Call(s, "transf_x_space", std::string(Space_Name(st.X_space)) + ",2theta");
    const Y_Scale kept = st.y_scale;
    // The read is done on the linear scale; the scale in use is remembered in kept and applied
    // again afterwards, without a plot in between.
    if (!raw && kept != Y_Scale::Linear) Call(s, "linear_y_scale", "no_plot");
    if (st.format_number != 0 || !raw) {
        Log(s, "          format:    " + std::to_string(st.format_number));
        Log(s, "          file name: " + choice.path);
    }
    st.read_ok = false;
    Call(s, "lecture_fichier");
    if (!st.read_ok) return;
    if (convert && st.X_space >= 2 && st.X_space <= 5) Call(s, "transf_x_space", "2theta," + std::string(Space_Name(st.X_space)));
    if (raw) {
        st.raw_data = true;
        if (st.y_scale == Y_Scale::Sqrt) Call(s, "linear_y_scale", "plot");
        if (st.y_scale == Y_Scale::Log) Call(s, "log_y_scale", "plot");
    } else {
        // For a first pattern the plotting range is set to that one, and the default scale is
        // applied. A scale kept from before is applied after it and so prevails.
        if (st.nb_patterns == 1) {
            st.plot_first = st.plot_last = st.plot_step = 1;
            if (st.default_y_scale != Y_Scale::Linear) Apply_Scale(s, st.default_y_scale, "no_plot");
        }
        if (kept != Y_Scale::Linear) Apply_Scale(s, kept, "no_plot");
    }
    st.last_data_file = choice.path;
    Call(s, "dessin");
    Call(s, "display_file_infos");
    if (raw && (st.format_number == 56 || st.format_number == 58)) s.kit.Set_Menu_Enabled(123, true);
    st.calc_curve = st.peaks_shown = st.backgr_shown = false;
    modification_menus(s);
}

// 110: the files of a buffer list, keeping those read when one fails.
void Open_Buffer_File(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Open a buffer file:");
    const LTCX_UI::File_Choice choice =
        s.kit.Select_Open_File({"Select a buffer file:", "Buffer file|*.buf|", st.command_file_names[110], st.working_directory});
    if (!choice.confirmed) return;
    // Done only after a file is chosen, so a cancelled selector keeps the present plot.
    reinitialisation(s);
    st.command_file_names[110] = choice.path;
    Split_Path(s, choice.path);
    st.file_name = choice.path;
    Log(s, "          buffer file name: " + choice.path);
    st.read_ok = false;
    Call(s, "lecture_fichier_tampon");
    // A copy, so the loop below does not depend on what the reading routines do to the list.
    const std::vector<std::string> names = st.list_file_names;
    if (st.read_ok) {
        // The format is asked once and serves every file of the list; 0 afterwards means that none
        // was chosen.
        st.format_number = 0;
        Call(s, "dialog_box_format");
    }
    if (st.read_ok && st.format_number != 0) {
        Log(s, "          format:    " + std::to_string(st.format_number));
        int read = 0;
        st.list_read = true;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The count is raised before each read. If the third of five files fails it stands at
            // 3, and the assignment after the loop takes it back to 2.
            st.nb_patterns = int(i) + 1;
            st.file_name = names[i];
            Log(s, "          file name: " + names[i]);
            st.read_ok = false;
            Call(s, "lecture_fichier");
            if (!st.read_ok) break;
            read = int(i) + 1;
        }
        // The files read before a failing one stay loaded.
        st.nb_patterns = read;
        st.nb_plotted = read;
        if (read > 0) {
            st.main_title = st.buffer_title;
            Call(s, "dessin");
            modification_menus(s);
        }
    }
    // Every way out after the selector passes here, so the flag cannot stay on for a later single
    // file.
    st.list_read = false;
}

// 127: the reset, keeping the REDO command.
void Reset_Command(Session& s) {
    Log(s, "> Reset all the arrays and initialize parameters");
    // Both sets of points are saved before the reset.
    Call(s, "save_background_points");
    Call(s, "save_selected_points");
    // Taken by value before the reset and put back after it, so that the command to redo survives
    // and the toolbar can show it.
    const std::string redo = s.st.last_command;
    const bool refinement = s.st.redo_refinement;
    reinitialisation(s);
    allocate_tmp_arrays(s);
    s.st.last_command = redo;
    s.st.redo_refinement = refinement;
    update_toolbar_redo(s, redo);
}

void Print_Command(Session& s) {
    Log(s, "> Print current plot");
    if (s.st.nb_patterns == 0) return warning_no_file(s);
    Call(s, "start_print");
    // start_print reports through dialog_ok; if that is false, neither the plot nor end_print is
    // called.
    if (!s.st.dialog_ok) return;
    // The flag is on only while the patterns are plotted, so later drawing goes by the normal
    // setting again.
    s.st.printing = true;
    Call(s, "plot_patterns");
    s.st.printing = false;
    Call(s, "end_print");
}

void Save_Sup(Session& s) {
    // With a calculated curve the number passed is one past the patterns: 3 loaded gives "4".
    // Without one, exactly one plotted pattern is needed; otherwise nothing is saved and no
    // message appears.
    if (s.st.calc_curve)
        Call(s, "save_as_sup_file", std::to_string(s.st.nb_patterns + 1));
    else if (s.st.nb_plotted == 1)
        Call(s, "save_as_sup_file", std::to_string(s.st.current_pattern));
}

}  // namespace

std::string Last_File_Of_Kind(const Spectrel_Params& st, int cmd) {
    const Spectrel_Params::Settings_Values& v = st.settings;
    switch (cmd) {
        case 101: return v.last_pattern_file;
        // With no raw file on record, the last data file read is offered instead.
        case 102: return !v.last_raw_file.empty() ? v.last_raw_file : st.last_data_file;
        case 103: return v.last_prf_file;
        case 112: return v.last_sgf_file;
        default: return {};
    }
}

void Split_Path(Session& s, const std::string& path) {
    const std::filesystem::path p(path);
    s.st.short_name = p.filename().string();
    // The directory ends in a slash: /data/run/a.dat gives /data/run/ and the short name a.dat. A
    // bare file name gives an empty directory.
    s.st.working_directory = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
}

void Box(Session& s, const std::string& text, const std::string& caption, bool exclamation) {
    LTCX_UI::Message_Box b{text, caption, Buttons::Ok, exclamation ? Icon::Exclamation : Icon::Information, 1};
    // The button pressed is kept as a number, so a caller can look at the answer after the box has
    // closed.
    s.st.last_answer = LTCX_UI::Button_Number(s.kit.Show_Message_Box(b));
}

void Log(Session& s, std::string_view line) {
    if (s.st.log_file_on) write_log_file(s, line);
}

void Call(Session& s, std::string_view name, std::string_view argument) {
    // Routines are found by name at run time, so a wrong name in a table compiles and shows up
    // only as the message below. The caller is not told, though a dialog's dialog_ok stays false
    // and so ends its command in Run_Row.
    auto it = s.routines.find(name);
    if (it != s.routines.end()) return it->second(s, argument);
    const std::string text = " => Not yet built: " + std::string(name);
    if (s.st.log_file_on) write_log_file(s, text);
    s.kit.Show_Message_Box({text, "Spectrel message:", Buttons::Ok, Icon::Information, 1});
}

const Command_Row* Find_Command(int command) {
    const auto& rows = Command_Rows();
    // The binary search needs the rows in ascending order of command; a row out of place might not
    // be found.
    auto it = std::lower_bound(rows.begin(), rows.end(), command,
                               [](const Command_Row& r, int c) { return r.command < c; });
    return it != rows.end() && it->command == command ? &*it : nullptr;
}

int rw_control(Session& s, int command) {
    // The hook sees every command, including unknown ones and the exit, before anything is done.
    if (s.on_command) s.on_command(command);
    if (In_Ranges(command)) {
        // The order decides who answers: these cases first, then the special and tool commands,
        // then the table. A table row for a number handled earlier is never run from here.
        switch (command) {
            case 101: Open_Data_File(s, false); return 1;
            case 102: Open_Data_File(s, true); return 1;
            case 110: Open_Buffer_File(s); return 1;
            case 117: Save_Sup(s); return 1;
            case 127: Reset_Command(s); return 1;
            case 130: Print_Command(s); return 1;
            default: break;
        }
        if (Special_Command(s, command)) return 1;
        if (Tool_Command(s, command)) return 1;
        if (const Command_Row* row = Find_Command(command)) {
            Run_Row(s, *row);
            return 1;
        }
        Unknown(s);
        return 1;
    }
    if (command == Kit_Exit) {
        // The exit counts as handled even when the check refuses it; quit is then left as it was.
        if (shutdown_check(s, LTCX_UI::Main_Window)) s.quit = true;
        return 1;
    }
    // The only case that returns 0, which tells the caller that the command was not handled here.
    if (command & Kit_Own) return 0;
    Unknown(s);
    return 1;
}

}  // namespace Spectrel

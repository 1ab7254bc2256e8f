// The toolbar's menu and tool bar as data, and the dispatcher of their
// commands.
#include <filesystem>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"
#include "ui/toolbar_pictures.hpp"

namespace TKR {

namespace {

// A suite program started on the first existing job file of a list of
// extensions (none: no argument). The deliverables' names are lower case.
struct Program_Command {
    // This number ties a table entry to its item in Toolbar_Menu and its button in
    // Toolbar_Buttons; changing it in one place alone cuts that link.
    int command;
    const char* program;
    // True makes Program_Argv put the console prefix in front of the command, so that the program
    // runs in a terminal.
    bool console;
    // The order is a preference, as the first file that exists ends the search: with job.lcf and
    // job.buf present but no job.cif, 40141 gets job.lcf.
    std::vector<const char*> extensions;  // empty: never the current file
    // The file menus are refreshed right after the start. The start does not wait, so files the
    // program writes later are not covered by that refresh.
    bool refresh;
    // Passed only when a job file was found; without one the program gets no arguments at all.
    const char* extra = nullptr;          // a further argument after the file
};

// Holds the programs whose name and console use are the same on every platform. Those that differ
// by platform or need more than a start are cases of the switch in Menu_Command.
const std::vector<Program_Command>& Program_Commands() {
    static const std::vector<Program_Command> table = {
        {40006, "gquillane", false, {".red"}, true},
        {40007, "sievra", false, {}, false},
        {40118, "vectrix", true, {".sat"}, true},
        {40067, "quarzel", true, {".lcf"}, true},
        {40069, "mintarycon", true, {".lcf"}, true},
        {40120, "thermova", true, {".lcf"}, true},
        {40125, "magsgi", true, {}, true},
        {40115, "3dview", false, {}, false},
        {40103, "tabrell", false, {".kvc"}, false},
        {40053, "strativ", true, {".stvx"}, true},
        {40133, "pairwell", true, {".lcf"}, true},
        {40141, "ionwise", true, {".cif", ".lcf", ".buf"}, true},
        {40101, "gvaldris", false, {".lcf"}, true},
        {40143, "valdris", true, {".lcf", ".cif", ".buf"}, true, "DUMMY"},
        {40110, "girvenna", false, {".smb"}, true},
        {40113, "mintary", false, {}, false},
        {40123, "magport", true, {".mcif"}, true},
        {40124, "rigidor", true, {".lcf"}, true},
    };
    return table;
}

// Joins the job name with each extension in turn and passes on the first file that exists. A
// missing file does not stop the start: the program then runs without arguments. The switch in
// Menu_Command uses it too, for programs outside the table.
void Start_On_Job(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const char* program, bool console,
                  const std::vector<const char*>& extensions, const char* extra) {
    const std::string code = Trim(st.code_file);
    std::vector<std::string> args;
    // With a blank job name the test would be for a file called just ".lcf", so the search is
    // skipped.
    if (!code.empty())
        for (const char* e : extensions)
            if (File_Exists(code + e)) {
                args.push_back(code + e);
                if (extra) args.push_back(extra);
                break;
            }
    // Detached returns at once, which keeps the toolbar usable while the program runs. Run_Program
    // itself shows the message if the start fails.
    Run_Program(kit, st, program, Run_Mode::Detached, args, console);
}

// Our own 32 x 32 pictures: a tile in the colour of the button's group
// with the short name of the program it starts, or a drawing of what the
// button does (search, edit, the web).
LTCX_UI::Large_Toolbar_Icon Button_Icon(int group, int command, const char* label) {
    // One fill for each of the six groups in Toolbar_Buttons. The modulo keeps the index in range
    // if a group is added: a seventh would take the first colour again.
    static const long fills[] = {0x00C08040, 0x0040A040, 0x00C06020, 0x008040C0, 0x0040A0C0, 0x00404040};
    LTCX_UI::Picture_Canvas c(32);
    // The characters name the colours for the drawing calls that follow, so they have to be set
    // before anything is drawn.
    c.Colour('#', 0x00202020).Colour('f', fills[group % 6]).Colour('w', 0x00FFFFFF).Colour('y', 0x0000D0F0);
    c.Colour('r', 0x000000C8);
    c.Fill(2, 2, 29, 29, 'f').Box(2, 2, 29, 29, '#');
    const std::string_view text = label;
    if (command == 40005) {  // search the input files: a lens
        c.Box(7, 7, 19, 19, 'w').Box(8, 8, 18, 18, 'w');
        // Three copies of the line, shifted by one pixel sideways and again downwards, make the
        // handle thick.
        for (int k = 0; k < 3; ++k) c.Line(18 + k, 19, 25 + k, 26, 'y').Line(19, 18 + k, 26, 25 + k, 'y');
    } else if (command == 40003) {  // the editor: a page and a pencil
        c.Fill(7, 5, 22, 26, 'w').Box(7, 5, 22, 26, '#');
        for (int y = 9; y <= 21; y += 4) c.Line(10, y, 19, y, '#');
        for (int k = 0; k < 3; ++k) c.Line(26 + k, 10, 14 + k, 24, 'y');
    } else if (command == 40013) {  // the web site: a globe
        c.Box(8, 6, 23, 25, 'w').Line(5, 16, 26, 16, 'w').Line(15, 6, 15, 25, 'w').Line(6, 11, 25, 11, 'w');
        c.Line(6, 21, 25, 21, 'w');
    } else {
        // A name is centred by starting at 16 less half its width: a text 22 pixels wide starts at
        // 5. The refinement's name starts at a fixed 5 instead, to leave the right side free for
        // the mark.
        const bool run = command == 40104;  // the refinement: a run mark beside its name
        c.Text(run ? 5 : 16 - LTCX_UI::Picture_Canvas::Text_Width(text, 2) / 2, 11, text, 'w', 2);
        // Five columns, each shorter by one pixel at both ends, form a triangle pointing right:
        // column 21 runs from 12 to 20, column 25 is the single pixel at 16.
        if (run)
            for (int k = 0; k < 5; ++k) c.Line(21 + k, 12 + k, 21 + k, 20 - k, 'y');
    }
    return c.Large_Icon();
}

}  // namespace

// Builds the menu as plain data without touching the state. The user's tools therefore start as
// placeholders, and Apply_User_Tool_Menu fills in their names and enables them.
LTCX_UI::Menu Toolbar_Menu() {
    using LTCX_UI::Command;
    using LTCX_UI::Popup;
    // The position of a title is the submenu number the rows of FILE_TYPE_TABLE refer to, so
    // reordering the titles moves the file types to other headings. The loop below counts the same
    // five.
    const char* submenus[] = {"Input Control Files of KVS", "Input Data/Intensity Files", "Ouput Files of KVS",
                              "Information/tkvc/Correction/IRF Files", "Reflections Files"};
    LTCX_UI::Menu_Item file = Popup("&File", {Command(40043, "Select Working Directory..."),
                                              Command(40055, "Remove current selected file from TB")});
    for (int k = 0; k < 5; ++k) {
        LTCX_UI::Menu_Item sub = Popup(submenus[k], {});
        // Items keep the order of the table. A row whose submenu is outside 0 to 4 gets no item
        // here, though Menu_Command would still act on its number.
        for (const File_Type_Row& row : FILE_TYPE_TABLE())
            if (row.submenu == k) sub.items.push_back(Command(row.command, row.text));
        // The submenu is copied into the File menu, so it must be filled before this point.
        file.items.push_back(sub);
    }
    file.items.push_back(Command(40009, "&Exit"));
    // Apply_User_Tool_Menu finds "External Programs" by this very text and its three items by
    // number, in the order 40117, 40112, 40114. A change to either has to be made there too.
    return {
        file,
        Popup("Programs",
              {Command(40006, "Quillane"), Command(40007, "Sievra"), Command(40102, "Dicvol"),
               Command(40109, "Treor-90"), Command(40118, "Vectrix"), Command(40067, "Quarzel (calc)"),
               Command(40069, "MintaryCon"), Command(40120, "Thermova"), Command(40125, "Magsgi"),
               Command(40115, "Open 3DView"), Command(40103, "Tabrell"), Command(40104, "Korvel"),
               Command(40053, "Strativ"), Command(40133, "Pairwell"), Command(40108, "Spectrel"),
               Command(40107, "Vistaro"), Command(40105, "Jorren"), Command(40141, "Ionwise"),
               Command(40101, "GValdris"), Command(40143, "Valdris (Console)"), Command(40110, "Irvenna"),
               Command(40113, "Mintary"),
               Popup("External Programs", {Command(40117, "---- Not Defined ----"),
                                           Command(40112, "---- Not Defined ----"),
                                           Command(40114, "---- Not Defined ----")})}),
        Command(40010, "Settings"),
        Command(40071, "KV Dimensions"),
        Popup("Tools", {Command(40140, "Create a Buffer File"), Command(40132, "Phaseport"),
                        Command(40123, "Magport"), Command(40124, "Rigidor"), Command(40070, "Run a Script"),
                        Command(40003, "Text Editor"), Command(40011, "Open a Terminal"),
                        Command(40122, "Explorer/File Manager")}),
        Command(40136, "Edit Results"),
        Help_Menu(),
    };
}

// Buttons carry the same command numbers as menu items. Some, such as 40111 and 40119, are not
// listed by Toolbar_Menu itself, so the bar offers programs its popups do not.
LTCX_UI::Large_Toolbar Toolbar_Buttons() {
    struct Place {
        int command;
        const char* tooltip;
        const char* label;  // the short name on its picture
    };
    // The position of a group picks its tile colour in Button_Icon. The sizes add up to 2 + 5 + 8
    // + 5 + 5 + 1 = 26 buttons, the number the window test expects. A label is empty where
    // Button_Icon draws a picture for the command.
    static const std::vector<std::vector<Place>> groups = {
        {{40005, "Search Input Files", ""}, {40003, "Run Editor", ""}},
        {{40006, "Run Quillane", "QU"}, {40007, "Run Sievra", "SG"}, {40102, "Run DICVOL", "DIC"},
         {40109, "Run TREOR-90", "TRE"}, {40118, "Run  vectrix", "VEC"}},
        {{40103, "Run Tabrell", "TAB"}, {40119, "Tabrell 2.0", "TB2"}, {40104, "Run Korvel", "KV"},
         {40053, "Run STRATIV", "STR"}, {40120, "Run Thermova", "THE"}, {40108, "Run  Spectrel", "SP"},
         {40111, "Run Spectrel-2006", "S06"}, {40107, "Run Vistaro", "3D"}},
        {{40105, "Run Jorren", "MAP"}, {40101, "Run Valdris", "BVS"}, {40110, "Run Irvenna", "IRR"},
         {40113, "Run Crystallographic Calculator", "CAL"}, {40133, "Run the program Pairwell", "PDF"}},
        {{40116, "Run VESTA", "VES"}, {40139, "Run Dysnomia", "DYS"}, {40117, "", "X1"}, {40112, "", "X2"},
         {40114, "", "X3"}},
        {{40013, "Connect to the Korvel Web", ""}},
    };
    LTCX_UI::Large_Toolbar bar;
    bar.id = 30101;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // An empty entry goes between two groups and none before the first, so six groups give
        // five separators.
        if (g > 0) bar.buttons.push_back({});
        for (std::size_t k = 0; k < groups[g].size(); ++k)
            bar.buttons.push_back({groups[g][k].command, Button_Icon(int(g), groups[g][k].command, groups[g][k].label),
                                   groups[g][k].tooltip});
    }
    return bar;
}

// Looks a command up in three steps: the file types, the table of programs, then the switch. The
// first match returns, so a number in either table never reaches a case of the same number below.
void Menu_Command(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, int command) {
    for (const File_Type_Row& row : FILE_TYPE_TABLE())
        if (row.command == command) {
            Select_File_Of_Type(kit, st, row.filter);
            return;
        }
    for (const Program_Command& p : Program_Commands())
        if (p.command == command) {
            Start_On_Job(kit, st, p.program, p.console, p.extensions, p.extra);
            if (p.refresh) Refresh_File_Menus(kit, st);
            return;
        }
    const bool windows = st.os_tag == "WIND";
    // A name of blanks counts as no job. The viewers below then start bare instead of on the job's
    // files.
    const bool no_job = Trim(st.code_file).empty();
    switch (command) {
        case 40009:
            // Only a flag is raised here; this function neither closes the window nor saves the
            // settings.
            st.exit_requested = 1;
            return;
        case 40043: {
            LTCX_UI::File_Request req;
            req.title = "Select Working Directory";
            req.folder = st.work_dir;
            const LTCX_UI::File_Choice c = kit.Select_Folder(req);
            // Cancelling leaves the folder, the menus and the saved settings as they were.
            if (!c.confirmed) return;
            st.work_dir = c.path;
            // work_dir is kept with a separator at its end: "/data/run" becomes "/data/run/". The
            // test for empty comes first because back() must not be called on an empty string.
            if (st.work_dir.empty() || st.work_dir.back() != st.dir_sep) st.work_dir += st.dir_sep;
            std::error_code ec;
            // This has to come before Save_Settings, which records the process's current folder as
            // LastDirectory and not work_dir. The error code keeps a failed change from throwing.
            std::filesystem::current_path(LTCX_Files::To_Path(st.work_dir), ec);
            Refresh_File_Menus(kit, st);
            kit.Set_Status_Text(2, Work_Dir_Status_Text(st.work_dir));
            // The empty request marks a save the user did not ask for, so success shows no box.
            Save_Settings(kit, st, "");
            return;
        }
        case 40055:
            Remove_Current_File(kit, st);
            Refresh_File_Menus(kit, st);
            return;
        case 40005:
            Select_Suite_File(kit, st);
            Save_Settings(kit, st, "");
            return;
        case 40102:
            // Outside Windows the program has another name and needs a terminal, which is why this
            // command is not in the table.
            Start_On_Job(kit, st, windows ? "wdicvol06" : "dicvol06", !windows, {".dic"}, nullptr);
            Refresh_File_Menus(kit, st);
            return;
        case 40109:
            Start_On_Job(kit, st, windows ? "wtreor90" : "treor90", !windows, {".inp"}, nullptr);
            Refresh_File_Menus(kit, st);
            return;
        case 40104:
            // Waits for the refinement to end, unlike the other starts here, and refreshes the
            // menus itself wherever the files may have changed.
            Run_Refinement(kit, st);
            return;
        case 40108:
            if (!windows) {
                LTCX_Message_Windows::Show_Info_Message(
                    kit, st.messages,
                    "Sorry, this version of Spectrel does not work with Linux/MacOS!\r\nPlease use Spectrel 2006 "
                    "instead.");
            } else if (no_job) {
                Run_Program(kit, st, "spectrel", Run_Mode::Detached);
            } else {
                Start_Spectrel(kit, st, true);
            }
            return;
        case 40111:
            if (no_job) Run_Program(kit, st, "spectrel-2006", Run_Mode::Detached);
            else Start_Spectrel2006(kit, st, true);
            return;
        case 40107:
            if (no_job) Run_Program(kit, st, "vistaro", Run_Mode::Detached);
            else Start_Vistaro(kit, st, true);
            return;
        case 40116:
            if (no_job) Run_Program(kit, st, st.vesta_program, Run_Mode::Detached);
            else Start_Vesta(kit, st, true);
            return;
        case 40105:
            Start_Jorren(kit, st);
            return;
        case 40117:
        case 40112:
        case 40114: {
            // The numbers do not ascend with the slots: 40117 is tool 0, 40112 tool 1 and 40114
            // tool 2, as in Apply_User_Tool_Menu.
            const int k = command == 40117 ? 0 : command == 40112 ? 1 : 2;
            // Keeps an undefined slot from being run: with one tool defined, 40112 gives k = 1 and
            // nothing happens.
            if (k < st.tool_count) {
                // A user tool is a command of the user's: its words, quotes grouping.
                Run_Setting(kit, st, st.user_tools[std::size_t(k)].command, {});
            }
            return;
        }
        case 40010:
            Settings_Dialog(kit, st);
            return;
        case 40071:
            Dimensions_Dialog(kit, st);
            return;
        case 40140:
            Buffer_File_Dialog(kit, st);
            return;
        case 40003:
            // With a blank editor setting, Edit_File opens the kit's own editor window instead of
            // starting a program.
            Edit_File(kit, st, st.current_file);
            return;
        case 40011:
            Run_Setting(kit, st, st.terminal_program, {});  // a blank setting starts nothing
            return;
        case 40122:
            // The folder is one argument; a blank setting starts nothing.
            Run_Setting(kit, st, st.file_manager, {Trim(st.work_dir)});
            return;
        case 40014:
            About_Box(kit);
            return;
        case 40070:
            Run_Script_Dialog(kit, st);
            return;
        case 40139:
            Dysnomia_Command(kit, st);
            return;
        case 40119: {
            // The name is appended directly, so suite_dir must already end in a separator.
            const std::string program = st.suite_dir + (windows ? "ntabrell.exe" : "ntabrell");
            if (!File_Exists(program)) {
                LTCX_Message_Windows::Show_Info_Message(kit, st.messages,
                                                        "Sorry, this version of Tabrell is not implemented yet!");
                return;
            }
            Start_On_Job(kit, st, "ntabrell", false, {".kvc"}, nullptr);
            return;
        }
        case 40132: {
            const std::string code = Trim(st.code_file);
            std::string file;
            if (!code.empty()) {
                // A buffer file is preferred to a .cif when the job has both. If it has neither,
                // file stays empty and the dialog is opened instead.
                if (File_Exists(code + ".buf")) file = code + ".buf";
                else if (File_Exists(code + ".cif")) file = code + ".cif";
            }
            if (!file.empty()) Run_Program(kit, st, "phaseport", Run_Mode::Detached, {file}, true);
            else Phaseport_Dialog(kit, st);
            Refresh_File_Menus(kit, st);
            return;
        }
        case 40136: {
            // The filter below is built from the job name; without one it would be "*.*" and match
            // every file.
            if (no_job) return;
            LTCX_UI::File_Request req;
            req.title = "Select Results Files";
            // A title and a pattern, each closed by a bar: job "abc" gives "Results
            // Files|abc*.*|".
            req.filter = "Results Files|" + Trim(st.code_file) + "*.*|";
            const LTCX_UI::File_Choice c = kit.Select_Open_File(req);
            if (!c.confirmed) return;
            // Accepts "/" as well as the platform's own separator. For "/data/run/job.out" p is 9,
            // and the p + 1 = 10 characters taken below are "/data/run/", separator included.
            const std::size_t p = c.path.find_last_of(std::string("/") + st.dir_sep);
            if (p != std::string::npos) {
                std::error_code ec;
                // Moves the process but leaves work_dir alone. If nothing changes the folder in
                // between, the next Save_Settings stores this one as LastDirectory.
                std::filesystem::current_path(LTCX_Files::To_Path(c.path.substr(0, p + 1)), ec);
            }
            Edit_File(kit, st, c.path);
            return;
        }
        default:
            // Numbers unknown to both tables and the switch end here, so help items need no case
            // of their own.
            Help_Command(kit, st, command);
            return;
    }
}

}  // namespace TKR

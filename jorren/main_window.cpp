// Jorren's main window: menu and toolbar as data, the status bar, the title
// screen, the message loop with its commands and their enabled states, the
// About box, the help file, printing a text file and the exit questions.
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "ui/settings_home.hpp"
#include "jorren/jorren.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "ui/toolbar_pictures.hpp"
#include "ui/saves.hpp"

namespace Jorren {

using LTCX_UI::Command;
using LTCX_UI::Popup;

// Void calls report failure through error_flag: callers test it afterwards, as Dispatch_Command
// does after Open_Input. Anything that must stop a command therefore goes through here or sets the
// flag itself.
void Show_Error_Message(Jorren_State& s, std::string_view text) {
    s.kit.Show_Message_Box({std::string(text), "Error Message", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Stop, 1});
    s.session.error_flag = true;
}

// Leaves error_flag alone, so a command that shows this box still counts as successful.
void Show_Info_Message(Jorren_State& s, std::string_view text) {
    s.kit.Show_Message_Box({std::string(text), "Information", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1});
}

// Any answer other than Yes counts as no, so callers put the action that needs consent behind
// true.
bool Ask_Yes_No(Jorren_State& s, std::string_view text) {
    return s.kit.Show_Message_Box({std::string(text), "Question", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question,
                                   1}) == LTCX_UI::Answer::Yes;
}

// Built once, on the first call, and then handed out by reference. The labels "&Edit" and
// "&Calculations" also serve as keys for Set_Popup_Enabled, so a changed label has to be changed
// in those calls too.
const LTCX_UI::Menu& Main_Menu() {
    static const LTCX_UI::Menu menu = {
        Popup("&File", {Command(Cmd_New, "&New"), Command(Cmd_Open, "&Open"), LTCX_UI::Separator(), Command(Cmd_Save, "&Save"),
                        LTCX_UI::Separator(), Command(Cmd_Print_File, "Print &File"), LTCX_UI::Separator(),
                        Command(Cmd_Exit, "E&xit")}),
        Popup("&Edit", {Command(Cmd_Title, "&Title"), Command(Cmd_Data_Files, "Data Files"), LTCX_UI::Separator(),
                        Command(Cmd_Cell, "&Cell Parameters"), Command(Cmd_Space_Group, "&Space Group"),
                        LTCX_UI::Separator(), Command(Cmd_Atoms, "&Atoms"),
                        Command(Cmd_List_Informations, "&List Informations"), LTCX_UI::Separator(),
                        Command(Cmd_Fourier_Procedure, "&Fourier Procedure"), Command(Cmd_Reflections, "&Reflections"),
                        LTCX_UI::Separator(), Command(Cmd_Scan_Peaks, "Scan &Peaks")}),
        Popup("&Calculations",
              {Command(Cmd_Fourier_Program, "Fourier Program"), LTCX_UI::Separator(), Command(Cmd_Output_Fourier, "Output Fourier")}),
        Command(Cmd_Plot, "&Plot"),
        Popup("&Help", {Command(Cmd_Help, "H&elp"), Command(Cmd_About, "&About...")}),
        Command(Cmd_Quit, "&Quit"),
    };
    return menu;
}

namespace {

// Our own 16 x 16 pictures: a page, a folder, a disk, the Fourier wave,
// its listing, the map's contours, help and quit.
LTCX_UI::Toolbar_Icon Icon_For(int id) {
    LTCX_UI::Picture_Canvas c(16);
    // Colour numbers keep red in the lowest byte and blue in the highest: 255 is red, 255 * 65536
    // = 16711680 is blue, and 255 + 255 * 256 = 65535 is yellow.
    c.Colour('k', 0).Colour('w', 16777215).Colour('y', 65535).Colour('b', 16711680).Colour('g', 32768);
    c.Colour('r', 255);
    switch (id) {
        case Cmd_New: c.Fill(3, 1, 12, 14, 'w').Box(3, 1, 12, 14, 'k'); break;  // a blank page
        case Cmd_Open: c.Fill(1, 4, 14, 13, 'y').Box(1, 4, 14, 13, 'k').Box(1, 2, 6, 4, 'k'); break;
        case Cmd_Save: c.Fill(1, 1, 14, 14, 'b').Fill(4, 2, 11, 6, 'w').Fill(4, 10, 11, 14, 'k'); break;
        case Cmd_Fourier_Program:  // a green wave
            for (int x = 0; x < 16; ++x) {
                // The cast cuts towards zero, so the wave stays between rows 4 and 12: at x = 2, 5
                // * sin(1.6) = 4.998 becomes 4 and y is 12. The second dot then reaches row 13,
                // still inside the 16 rows.
                const int y = 8 + int(5.0 * std::sin(x * 0.8));
                c.Dot(x, y, 'g').Dot(x, y + 1, 'g');
            }
            break;
        case Cmd_Output_Fourier:  // a listing
            c.Fill(2, 1, 13, 14, 'w').Box(2, 1, 13, 14, 'k');
            for (int y = 4; y <= 12; y += 2) c.Line(4, y, 11, y, 'k');
            break;
        case Cmd_Plot: c.Box(1, 1, 14, 14, 'b').Box(4, 4, 11, 11, 'b').Fill(7, 7, 8, 8, 'r'); break;  // contour rings
        case Cmd_Help: c.Text(4, 1, "?", 'b', 3); break;
        default:  // quit: a red cross
            // Each diagonal is two dots wide. With i from 2 to 13 the columns run from 1 to 14, so
            // no dot leaves the picture.
            for (int i = 2; i < 14; ++i) c.Dot(i, i, 'r').Dot(i + 1, i, 'r').Dot(15 - i, i, 'r').Dot(14 - i, i, 'r');
            break;
    }
    return c.Icon();
}

}  // namespace

const LTCX_UI::Toolbar& Main_Toolbar() {
    // The lambda runs once, when the bar is first asked for, so the pictures are drawn a single
    // time.
    static const LTCX_UI::Toolbar bar = [] {
        LTCX_UI::Toolbar t{30101, {}};
        const std::vector<std::pair<int, const char*>> buttons = {
            {Cmd_New, "Interactive Input Data"},
            {Cmd_Open, "Open an Input Data File"},
            {Cmd_Save, "Save the Current Data in a File"},
            {0, ""},
            {Cmd_Fourier_Program, "Fourier Calculations"},
            {Cmd_Output_Fourier, "View the Fourier Calculations Output"},
            {0, ""},
            {Cmd_Plot, "Plot the Fourier Maps"},
            {0, ""},
            {Cmd_Help, "Help File"},
            {0, ""},
            {Cmd_Quit, "Exit of the Graphic Part"}};
        // Entries with id 0 stand between the groups and get an empty icon. Without the test
        // Icon_For(0) would fall into its default case and draw the red cross there.
        for (const auto& [id, tip] : buttons)
            t.buttons.push_back({id, id ? Icon_For(id) : LTCX_UI::Toolbar_Icon{}, tip});
        return t;
    }();
    return bar;
}

// edit_enabled mirrors the state of the Edit popup, because Save_Menu_States reads it from there
// and not from the kit. Switching the popup without the flag would make a later restore wrong.
void Enable_Edit_And_Calculations(Jorren_State& s, bool on) {
    s.kit.Set_Popup_Enabled("&Edit", on);
    s.kit.Set_Popup_Enabled("&Calculations", on);
    s.edit_enabled = on;
}

// Units from 0 to 1 in both directions make positions independent of the window's size; the title
// screen relies on this to centre its lines at x = 0.5.
void Clear_Graphics_Area(Jorren_State& s) {
    s.kit.Set_Area(0, 0, 1, 1);
    s.kit.Set_Units(0, 0, 1, 1);
    s.kit.Clear();
}

void Draw_Title_Screen(Jorren_State& s) {
    LTCX_UI::Kit& k = s.kit;
    // The main window is selected first, since another window may be the current one when a
    // command or a message asks for the title.
    k.Select_Window(LTCX_UI::Main_Window);
    Clear_Graphics_Area(s);
    LTCX_UI::Text_Style big;
    big.family = 2;
    big.bold = true;
    big.justify = LTCX_UI::Text_Justify::Centre;
    k.Set_Text_Style(big);
    k.Set_Colour({0, 0, 255});
    k.Set_Text_Size(0.04, 0.1);
    k.Text(0.5, 0.6, "Jorren Program " + std::string(Version));
    LTCX_UI::Text_Style small = big;
    small.bold = false;
    small.italic = true;
    k.Set_Text_Style(small);
    k.Set_Colour({0, 0, 0});
    k.Set_Text_Size(0.018, 0.05);
    k.Text(0.5, 0.5, "A graphical tool for Fourier Maps");
    k.Text(0.5, 0.45, "(X-ray & Neutron Data)");
    // Style, size and colour go back to plain values, so that later drawing does not inherit the
    // centred italic text.
    k.Set_Text_Style(LTCX_UI::Text_Style{});
    k.Set_Text_Size(0.013333, 0.04);
    k.Set_Colour_By_Name("Black");
}

void Show_About(Jorren_State& s) {
    using LTCX_UI::Control_Kind;
    // Labels 1033 and 1058 are left empty here and filled by id once the dialog is loaded, which
    // keeps version and date out of the template.
    const LTCX_UI::Dialog_Template t{113, "About Jorren", "", 8, 160, 80,
                                     {{1101, Control_Kind::Label, "Jorren Program", 10, 8, 140, 10},
                                      {1102, Control_Kind::Label, "Version:", 10, 24, 40, 10},
                                      {1033, Control_Kind::Label, "", 55, 24, 90, 10},
                                      {1103, Control_Kind::Label, "Date:", 10, 38, 40, 10},
                                      {1058, Control_Kind::Label, "", 55, 38, 90, 10},
                                      {1, Control_Kind::Default_Push_Button, "OK", 55, 58, 50, 14}},
                                     1};
    LTCX_UI::Kit& k = s.kit;
    // After a failed load the reason is in ERR_UI_Mess, and the function leaves without reaching
    // the show and unload calls.
    if (!k.Dialog_Load(t)) {
        Show_Error_Message(s, LTCX_Text::Trimmed(LTCX_UI::ERR_UI_Mess));
        return;
    }
    // The texts go in between load and show, so the box opens with them already in place.
    k.Dialog_Put_String(1058, Version_Date);
    k.Dialog_Put_String(1033, Version);
    k.Dialog_Show();
    k.Dialog_Wait();
    k.Dialog_Unload();
}

void Show_Help(Jorren_State& s) {
    const Settings& st = s.settings;
    // Without a program folder no help path can be built, and the command ends without a message.
    if (st.program_folder.empty()) return;
    const std::string sep(1, st.path_separator);
    // With folder "/opt/k" and separator "/", any tag but "WIND" gives "/opt/k/Html/fourier.html".
    const std::string file = st.os_tag == "WIND" ? st.program_folder + sep + "Help" + sep + "fourier.chm"
                                                 : st.program_folder + sep + "Html" + sep + "fourier.html";
    // A browser command from the settings wins; the state's general opener is the fallback.
    const std::string opener = st.browser_command.empty() ? s.opener : st.browser_command;
    const auto r = LTCX_Process::Start_Program({opener, file});
    if (!r.started) Show_Error_Message(s, "Cannot open the help file: " + r.message);
}

// Asks for the text file first and for the PDF name second; leaving either choice open ends the
// command quietly, with nothing printed.
void Print_Text_File(Jorren_State& s) {
    LTCX_UI::Kit& k = s.kit;
    const LTCX_UI::File_Choice c =
        k.Select_Open_File({"Print Fourier Files", "Fourier files|*.inp;*.out;*.fout|", "", s.map.work_dir});
    if (!c.confirmed) return;
    // The proposed name follows the chosen file: "run.out" is offered as "run.pdf".
    const std::string pdf =
        LTCX_UI::Choose_Save_Name(k, {"Print to PDF", "PDF files|*.pdf|", Replace_Extension(c.path, "pdf"), s.map.work_dir}, "Jorren");
    if (pdf.empty()) return;
    if (!k.Print_Text_File(c.path, pdf)) Show_Error_Message(s, "Cannot print the file " + c.path);
}

// The position in ids is the position in saved_menu_states, and Restore_Menu_States reads the same
// five places by number: 0 Edit, 1 Plot, 2 Save, 3 Print File, 4 Fourier Program. A change of
// order has to be made in both. Edit is a popup and not a command, so its state comes from
// edit_enabled.
void Save_Menu_States(Jorren_State& s) {
    static constexpr std::array<int, 5> ids = {Cmd_Edit, Cmd_Plot, Cmd_Save, Cmd_Print_File, Cmd_Fourier_Program};
    for (std::size_t i = 0; i < 5; ++i)
        s.saved_menu_states[i] = ids[i] == Cmd_Edit ? s.edit_enabled : s.kit.Menu_Enabled(ids[i]);
}

// Sets the Edit popup and its flag directly. Enable_Edit_And_Calculations would also switch the
// Calculations popup, whose state is not among the saved ones.
void Restore_Menu_States(Jorren_State& s) {
    s.kit.Set_Popup_Enabled("&Edit", s.saved_menu_states[0]);
    s.edit_enabled = s.saved_menu_states[0];
    s.kit.Set_Menu_Enabled(Cmd_Plot, s.saved_menu_states[1]);
    s.kit.Set_Menu_Enabled(Cmd_Save, s.saved_menu_states[2]);
    s.kit.Set_Menu_Enabled(Cmd_Print_File, s.saved_menu_states[3]);
    s.kit.Set_Menu_Enabled(Cmd_Fourier_Program, s.saved_menu_states[4]);
}

// The window with its menu has to exist before the toolbar, the status bar and the menu states can
// be set on it. The settings are read last, over the defaults.
void Start_Main_Window(Jorren_State& s) {
    LTCX_UI::Kit& k = s.kit;
    LTCX_UI::Main_Window_Spec spec;
    spec.title = "Jorren Program";
    spec.menu = Main_Menu();
    k.Open_Main_Window(spec);
    k.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, Main_Toolbar());
    const std::array<int, 3> widths = {5000, 3000, 0};
    const std::array<LTCX_UI::Status_Style, 3> styles{};
    k.Set_Status_Layout(widths, styles);
    Enable_Edit_And_Calculations(s, false);
    // With no map yet there is nothing to plot, save or compute. Load_Map_Results switches Plot
    // and Save on after a successful load; Print File is not in this list because it asks for its
    // own file.
    for (int id : {Cmd_Plot, Cmd_Save, Cmd_Fourier_Program, Cmd_Output_Fourier}) k.Set_Menu_Enabled(id, false);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    using LTCX_Format::Fmt_I;
    // The C library counts months from 0 and years from 1900, so tm_mon 11 and tm_year 100 read as
    // month 12 of 2000.
    k.Set_Status_Text(3, "Date: " + Fmt_I(t.tm_mday, 2) + "-" + Fmt_I(t.tm_mon + 1, 2) + "-" + Fmt_I(t.tm_year + 1900, 4));
    // Colours, level styles and the settings file.
    Default_Level_Styles(s);
    // Set before Read_Settings, so the KORVEL folder stands unless the settings put another in its
    // place.
    s.settings.program_folder = s.settings.korvel;
    Read_Settings(s);
    Reset_Plot_State(s);
}

// Returns true when the program may end. Both ways out, the menu command and the main window's
// close request, go through here, so the questions are the same for each.
bool Exit_Path(Jorren_State& s) {
    if (s.session.modified) {
        // Cancel (and Esc) keeps the program and the modifications.
        const LTCX_UI::Answer a =
            s.kit.Show_Message_Box({"Do you want to save the last modifications?", "Question",
                                    LTCX_UI::Buttons::Yes_No_Cancel, LTCX_UI::Icon::Question, 1});
        // Leaving here comes before the settings question and the working directory file, so a
        // cancelled exit touches neither.
        if (a == LTCX_UI::Answer::Cancel) return false;
        if (a == LTCX_UI::Answer::Yes) Write_Input_File(s);
    }
    if (s.settings.settings_changed && Ask_Yes_No(s, "Do you want to save the present settings?"))
        Write_Settings(s, "JORREN");
    // The counterpart of the "r" call that Fourier_GUI_Main makes when it starts without a file
    // argument.
    Work_Directory_File(s, "w");
    return true;
}

namespace {

// After a command that may open the plot window: the plot window belongs
// to the plot part; here the title screen is drawn again.
void After_Map_Command(Jorren_State& s) {
    // After an error the main window is left as it is.
    if (!s.session.error_flag) Draw_Title_Screen(s);
}

// The map of the current document loaded (fourier run first on an input
// file) and, when it is there, drawn in the plot window.
void Load_And_Plot(Jorren_State& s) {
    // A false result covers a failed run, an unreadable file and a document without a known kind;
    // in each case no plot is attempted.
    if (Load_Map_Results(s)) Plot_Fourier_Map(s);
}

}  // namespace

// Returns false when the program should end, and true for every other command, including one that
// failed: failure is told by error_flag.
bool Dispatch_Command(Jorren_State& s, int command) {
    Session_State& ss = s.session;
    // Cleared for each command, or an error in the previous one would make this one look failed.
    ss.error_flag = false;
    switch (command) {
        case Cmd_New: New_Input(s); break;
        case Cmd_Open:
            Open_Input(s);
            // The title is redrawn when the open gave no error and the document has a kind;
            // otherwise the window is not touched.
            if (!ss.error_flag && ss.file_kind > 0) After_Map_Command(s);
            break;
        case Cmd_Save: Save_Input(s); break;
        case Cmd_Print_File: Print_Text_File(s); break;
        case Cmd_Exit:
        // Exit_Path says "may end" with true while this function says "go on" with true, hence the
        // negation.
        case Cmd_Quit: return !Exit_Path(s);
        // The edit commands differ in the page number they hand to Edit_Command: Cmd_Cell, for
        // instance, goes to page 103.
        case Cmd_Title: Edit_Command(s, Title_Page); break;
        case Cmd_Data_Files: Edit_Command(s, 102); break;
        case Cmd_Cell: Edit_Command(s, 103); break;
        case Cmd_Space_Group: Edit_Command(s, 104); break;
        case Cmd_Atoms: Edit_Command(s, 118); break;
        case Cmd_List_Informations: Edit_Command(s, 105); break;
        case Cmd_Fourier_Procedure: Edit_Command(s, 106); break;
        case Cmd_Reflections: Edit_Command(s, 115); break;
        case Cmd_Scan_Peaks: Edit_Command(s, 109); break;
        case Cmd_Fourier_Program:
            Load_And_Plot(s);
            After_Map_Command(s);
            break;
        case Cmd_Output_Fourier: View_Output(s); break;
        case Cmd_Plot:
            Plot_Fourier_Map(s);
            After_Map_Command(s);
            break;
        case Cmd_Help: Show_Help(s); break;
        case Cmd_About: Show_About(s); break;
        default: break;
    }
    return true;
}

int Fourier_GUI_Main(Jorren_State& s) {
    LTCX_UI::Kit& k = s.kit;
    Init_Input_Data(s);
    Start_Main_Window(s);
    std::string arg = s.args.empty() ? std::string() : s.args[0];
    // An argument made of blanks counts as no argument. Words after the first are not used.
    if (!std::string_view(arg).empty() && arg.find_first_not_of(' ') != std::string::npos) {
        s.map.code_file = arg;
        Input_Name_From_Argument(s);
        // Input_Name_From_Argument reports trouble through error_flag, so the load is skipped when
        // the name could not be used.
        if (!s.session.error_flag) Load_And_Plot(s);
    } else {
        Work_Directory_File(s, "r");
    }
    Draw_Title_Screen(s);
    for (;;) {
        const LTCX_UI::Message m = k.Wait_Message();
        switch (m.type) {
            case LTCX_UI::Message_Type::Menu_Command:
                if (!Dispatch_Command(s, m.command)) {
                    k.Close();
                    return 0;
                }
                break;
            case LTCX_UI::Message_Type::Expose:
                k.Select_Window(LTCX_UI::Main_Window);
                Draw_Title_Screen(s);
                break;
            case LTCX_UI::Message_Type::Resize:
                k.Select_Window(LTCX_UI::Main_Window);
                Clear_Graphics_Area(s);
                Draw_Title_Screen(s);
                break;
            case LTCX_UI::Message_Type::Close_Request:
                // Closing the main window ends the program after the exit questions; any other
                // window is simply closed.
                if (m.window == LTCX_UI::Main_Window) {
                    // This break leaves the switch and not the loop, so after Cancel the program
                    // waits for the next message.
                    if (!Exit_Path(s)) break;
                    k.Close();
                    return 0;
                }
                k.Close_Child_Window(m.window);
                // -1 marks that no listing window is open; a kept number would point to a closed
                // window.
                if (m.window == s.session.output_window) s.session.output_window = -1;
                break;
            default:
                break;
        }
    }
}

// The same start as the desktop main, for a caller that already owns a kit. The words are copied
// into the state, which lives until the message loop returns; that loop closes the caller's kit on
// its way out.
int JORREN_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args) {
    const auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string();
    };
    Jorren_State state(kit);
    state.args.assign(args.begin(), args.end());
    state.settings.home = LTCX_UI::Settings_Home().value_or("");  // ---- none: no settings read or saved
    if (state.settings.home.empty()) LTCX_UI::Tell_No_Home("jorren");
    state.settings.korvel = env("KORVEL");
    state.settings.jorren = env("JORREN");
    return Fourier_GUI_Main(state);
}

}  // namespace Jorren

// The viewer program: its main window (menu, two tool bars, the panel of
// dialog 101 beside the 3D view), the message loop and every command of
// its menu, tool bars, push buttons and mouse, on any GUI kit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ui/saves.hpp"
#include "vistaro/view.hpp"

namespace Vistaro {

// Menu commands, tool-bar buttons and push buttons.
enum Viewer_Command : int {
    Cmd_New = 40002, Cmd_Open = 40003, Cmd_Close = 40006, Cmd_Save = 40004, Cmd_Save_As = 40005,
    Cmd_Export = 40028, Cmd_Exit = 40007, Cmd_Symmetry = 40013, Cmd_Lattice = 40021, Cmd_Atoms = 40015,
    Cmd_Bonds = 40016, Cmd_Polyhedra = 40018, Cmd_K_Vectors = 40012, Cmd_Mag_Operators = 40019,
    Cmd_Mag_Atoms = 40020, Cmd_List_Moments = 40017, Cmd_Graphics = 40029, Cmd_Lamp = 40026,
    Cmd_Box_Limits = 40025, Cmd_Axes = 40023, Cmd_Moment_Options = 40014, Cmd_Manual = 40024, Cmd_About = 40009,
    Tb_New = 40115, Tb_Open = 40117, Tb_Reload = 40118, Tb_Save = 40119, Tb_Save_As = 40120, Tb_Edit = 40121,
    Tb_Background = 40108, Tb_Hide_Cell = 40103, Tb_Single_Cell = 40104, Tb_Multiple_Cells = 40102,
    Tb_Cell_Colour = 40101, Tb_Hide_Axes = 40107, Tb_Show_Axes = 40105, Tb_Hide_Atoms = 40106,
    Tb_Show_Atoms = 40110, Tb_Hide_H = 40111, Tb_Show_H = 40116, Tb_Hide_Bonds = 40109, Tb_Show_Bonds = 40112,
    Tb_Hide_Moments = 40114, Tb_Show_Moments = 40113,
};

// The controls of the panel (dialog 101), a form beside the view: the
// mouse mode's radio group, re-centring, the status line and the
// continuous read's check box.
inline constexpr int Panel_Dialog = 101;
inline constexpr int Field_Rotate = 1002, Field_Zoom = 1003, Field_Translate = 1004, Field_Recentre = 1005,
                     Field_Status = 1006, Field_Continuous = 1208;
inline constexpr const char* Viewer_Title = "Vistaro Ver-2.0";
// The wait of the continuous read between looks at the file.
inline constexpr int Continuous_Wait_ms = 500;

// When and how long a file was last seen: a re-read only when either
// changed, a save over it asked about then.
using File_Stamp = LTCX_UI::File_Stamp;
File_Stamp Stamp_Of(const std::string& path);

struct Program_State {
    explicit Program_State(LTCX_UI::Kit& k) : kit(&k), scene(k) {}
    LTCX_UI::Kit* kit;
    Viewer_State scene;
    View_State view;

    std::string scene_file_name;
    std::string suite_folder;        // KORVEL
    std::string os_tag = "LINU";
    char path_separator = '/';
    int mouse_mode = 1;  // 1 rotate, 2 zoom, 3 translate
    bool continuous_read = false;
    bool editor_open = false;
    bool button_held = false;
    int last_x = 0, last_y = 0;
    LTCX_UI::Window_Id child_window = LTCX_UI::No_Window;
    bool panel_shown = false;  // the panel's form is loaded
    std::string bitmap_file_name, export_file_name;
    // The scene differs from what was last read or saved.
    bool changed = false;
    File_Stamp read_stamp;  // of the file as last read
    std::string read_name;  // the file last read into the scene, as named
    std::filesystem::path moment_list_file;  // the moment listing last written (temp.dat)
    bool running = true;
    int reads = 0;  // scene files read (the continuous read's tests count them)
    std::set<int> dialogs;  // the edit dialogs loaded (modeless forms), by number
    std::set<int> shown;    // those shown now
};

// The scene-file name of a command-line argument: surrounding double
// quotes dropped, leading blanks too, ".kvw" appended unless ".kvw" or
// ".lcf" occurs in it (any case).
std::string Scene_Name_From_Argument(std::string_view argument);
bool Is_Lcf_Name(std::string_view name);

// The resources as data.
LTCX_UI::Menu Viewer_Menu();
LTCX_UI::Toolbar File_Toolbar();   // 30102
LTCX_UI::Toolbar Scene_Toolbar();  // 30101
LTCX_UI::Form_Template Panel_Template();
LTCX_UI::Dialog_Template Export_Template();  // 122

// The program: start-up, the loop, the end; `args` without the program name.
// A scene file named that is not there, or does not read, is said on
// `errors` (standard error when null) and ends it with 1 before any window.
int Vistaro_Main(LTCX_UI::Kit& kit, std::span<const std::string> args, const std::string& korvel_folder = {},
                 std::ostream* errors = nullptr);
// Start-up steps and the loop, for tests that look at the state between.
void Start_Viewer(Program_State& p, std::span<const std::string> args, bool splash = true);
void Run_Loop(Program_State& p);
// One message of the loop (without the redraw that follows every message).
void Handle_Message(Program_State& p, const LTCX_UI::Message& m);
void Handle_Command(Program_State& p, LTCX_UI::Window_Id from, int command);

void Open_Scene(Program_State& p);
bool Read_Into_Scene(Program_State& p, const std::string& name, bool orientation, bool tell = true);
void Reload_Scene(Program_State& p);
bool Save_Scene(Program_State& p);
bool Save_Scene_As(Program_State& p);
// Close: false when the user cancelled the save question.
bool Close_Scene(Program_State& p);
// Exit: false when the user cancelled the save question.
bool Exit_Viewer(Program_State& p);
// One time-out of the continuous read: the file read again only when its
// time or size changed since it was read last; true when it was.
bool Continuous_Read(Program_State& p);
void Export_Graphics(Program_State& p);
void Show_Help(Program_State& p);
void Show_Magnetic_List(Program_State& p);
void Mouse_Down(Program_State& p, double x, double y);
void Mouse_Move(Program_State& p, double x, double y);
void Mouse_Up(Program_State& p);
// Window positions of a mouse message (graphics units) in pixels.
void Mouse_Pixels(const Program_State& p, const LTCX_UI::Message& m, double& x, double& y);
void Set_Status(Program_State& p, std::string_view text);

// The edit dialogs (102, 103, 105, 107, 110, 112, 118), modeless forms
// beside the live view; their messages come through the loop's one wait.
// The atoms (107) and bonds (112) dialogs hold tab pages (109, 114, 113
// and 115, 116), forms of their own that hold the fields of the entry.
LTCX_UI::Form_Template Edit_Dialog_Template(int n);
// Every edit dialog loaded once, at start, hidden until its menu command.
void Load_Dialogs(Program_State& p);
std::vector<LTCX_UI::Form_Template> Edit_Dialog_Pages(int n);
// The dialog a form belongs to: a tab page's dialog, else the form itself.
int Dialog_Of_Form(int form);
// The form (the dialog or one of its tab pages) that holds a field.
int Form_Of_Field(int dialog, int field);
// A message of the panel: its mouse modes, check box and buttons.
void Panel_Message(Program_State& p, const LTCX_UI::Form_Message& m);
void Show_Edit_Dialog(Program_State& p, int n);
void Hide_Edit_Dialog(Program_State& p, int n);
bool Is_Edit_Dialog(const Program_State& p, int form);
// A message of an edit dialog's form: its buttons, field changes, close.
void Edit_Dialog_Message(Program_State& p, const LTCX_UI::Form_Message& m);
// A push button of an edit dialog: Enter, Close, Insert and Delete.
void Edit_Dialog_Button(Program_State& p, int n, int button);
// A field changed: a list entry chosen fills the fields from it, the
// lamp's colour acts at once; the other fields wait for Enter.
void Dialog_Field_Changed(Program_State& p, int n, int field);
void Refresh_Dialogs(Program_State& p);
void Refresh_Atom_Pages(Program_State& p);
void Refresh_Bond_Pages(Program_State& p);
void Refresh_K_Vector_List(Program_State& p);
void Refresh_K_Vector_Fields(Program_State& p);  // from the vector chosen

// The listing of the moments in the box.
void Write_Magnetic_List(Viewer_State& s, std::ostream& out);

}  // namespace Vistaro

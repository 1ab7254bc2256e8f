// The suite toolbar's one program-wide state, and the toolbar's routines.
// Every routine takes the state (and the kit when it shows something);
// nothing else in the program keeps mutable state.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "math/process.hpp"
#include "ui/message_windows.hpp"
#include "ui/ui.hpp"

namespace TKR {

// How the toolbar starts a program: an argument vector, never a command
// text. Tests put a recorder here.
using Starter = std::function<LTCX_Process::Process_Result(const std::vector<std::string>& argv,
                                                           LTCX_Process::Wait_Mode wait)>;
// The non-blocking end check of a program started with Wait_Mode::Poll.
using End_Check = std::function<bool(long pid, LTCX_Process::Process_Result& result)>;
// An environment variable; nullopt when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;

struct User_Tool {
    std::string label;    // at most 20 characters
    std::string command;  // at most 80 characters
};

// What the buffer-file and Phaseport dialogs keep between uses in a run.
struct Buffer_Dialog_State {
    std::string folder, name = "data_buffer_file.buf", patterns;
    bool full_path = false;
};
struct Pattern_Entry {
    std::string data_file, irf_file;
    int irf_type = 0, instrument = 0;
    int radiation = 0;  // 1 X-rays, 2 neutrons CW, 3 neutrons TOF; 0 none chosen
    int kind = 1;       // 1 profile, 2 integrated intensities
};
struct Phaseport_Dialog_State {
    std::string buffer_file;
    bool no_path = false;
    std::array<Pattern_Entry, 5> patterns;
};

struct TOOLBAR_STATE {
    std::string os_tag = "LINU";  // "WIND", "LINU" or "MACO"
    char dir_sep = '/';
    std::string suite_dir, help_dir, docs_dir, dim_file, settings_file;
    std::string refiner_program = "wkv2k";
    std::string console_prefix, console_prefix_keep;
    std::string editor_program, browser_program, pdf_viewer, ps_viewer;
    std::string vesta_program, dysnomia_program, terminal_program, file_manager;
    std::string behaviour = "Expose";
    std::string last_dir, work_dir, current_file, code_file, file_type, data_file;
    // The folder the program was started in, before the remembered one was
    // entered: a relative folder on the command line is the user's, from there.
    std::string start_dir;
    bool auto_fourier = false, auto_spectrel2006 = false, auto_spectrel = false, auto_vistaro = false,
         auto_vesta = false, use_console_refiner = false;
    int tool_count = 0;
    std::array<User_Tool, 3> user_tools;
    int exit_requested = 0;
    LTCX_UI::Window_Id edit_window = -1;

    // Set when HOME is unset on Linux or the Mac: no settings file then.
    bool settings_unavailable = false;
    bool settings_warned = false;

    // What the toolbar uses of its surroundings.
    Starter starter;
    End_Check end_check;
    Environment environment;
    std::ostream* out = nullptr;  // the standard-output lines; std::cout when null
    std::string today;            // dd/mm/yyyy; the system date when blank
    LTCX_Message_Windows::Message_Windows_State messages;
    Buffer_Dialog_State buffer_dialog;
    Phaseport_Dialog_State phaseport_dialog;
};

// ------------------------------------------------ start-up and main loop
// Sets the platform, folders and defaults for `os_tag`, then reads the
// settings file when it exists.
void Init_Toolbar(TOOLBAR_STATE& st, std::string_view os_tag = "LINU");
void Read_Command_Line(TOOLBAR_STATE& st, const std::vector<std::string>& args);
void Open_Main_Window(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Toolbar_Loop(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void About_Box(LTCX_UI::Kit& kit);
std::string Work_Dir_Status_Text(std::string_view work_dir);
// The whole program on a kit; `args` without the program's own name.
int Toolbar_Main(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const std::vector<std::string>& args);
// Writes the status parts 2, 4 and 6 from the state.
void Show_Current_File(LTCX_UI::Kit& kit, const TOOLBAR_STATE& st);
// Sets current_file, code_file and file_type from a file name (the code
// is cut at the last ".").
void Set_Current_File(TOOLBAR_STATE& st, std::string_view name);

// ------------------------------------------------ settings file
void Read_Settings(TOOLBAR_STATE& st);
// The lines of a settings file; LastDirectory sets last_dir and work_dir
// (Read_Settings then moves into it).
void Read_Settings_Lines(TOOLBAR_STATE& st, std::istream& in);
bool Save_Settings(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view request);
void Settings_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Apply_User_Tool_Menu(LTCX_UI::Kit& kit, const TOOLBAR_STATE& st);

// ------------------------------------------------ program starts
enum class Run_Mode { Detached = 0, Wait = 2, Hidden_Wait = 3 };
struct Run_Result {
    bool started = false;
    bool exited = false;  // waited for and ended by itself
    int exit_code = -1;
    std::string message;  // the starter's message when it did not start
};
// Splits a setting into words; double or single quotes group words.
std::vector<std::string> Split_Words(std::string_view text);
// The argument vector of a start: window form (program by name) or console
// form (console prefix, then the program found as the programs find each
// other, LTCX_Process::In_Terminal).
std::vector<std::string> Program_Argv(const TOOLBAR_STATE& st, std::string_view program,
                                      const std::vector<std::string>& args, bool console);
// Starts it; a waited run keeps the window repainting until the end. A
// blank program starts nothing.
Run_Result Run_Program(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view program, Run_Mode mode,
                       const std::vector<std::string>& args = {}, bool console = false);
// A setting that holds a command (editor, browser, terminal, user tool):
// its words, quotes grouping, then `extra` as arguments; blank: nothing.
Run_Result Run_Setting(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view setting,
                       const std::vector<std::string>& extra);
// `command` (a program and its arguments, each one word) in the console of
// `prefix`; an empty command starts the console alone.
Run_Result Run_In_Console(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view prefix,
                          std::vector<std::string> command);
void Edit_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view file);
void Open_Web_Page(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view address);

// ------------------------------------------------ per-program file variants
void Start_Spectrel(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request);
void Start_Spectrel2006(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request);
void Start_Vistaro(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request);
void Start_Vesta(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, bool on_request);
void Start_Jorren(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Run_Fourier(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);

// ------------------------------------------------ refinement and commands
void Run_Refinement(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Menu_Command(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, int command);

// ------------------------------------------------ file selection and types
struct File_Type_Row {
    int command;
    int submenu;  // 0 control files, 1 data, 2 output, 3 information, 4 reflections
    const char* text;
    const char* filter;
    const char* extension;  // whose files enable the item
};
const std::vector<File_Type_Row>& FILE_TYPE_TABLE();
void Select_Suite_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Select_File_Of_Type(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view filter);
void Remove_Current_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Refresh_File_Menus(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);

// ------------------------------------------------ help and documents
// A document shown by the system's opener (on the Mac through
// Mac_Open_Document); the path is one argument.
void Show_Document(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view path);
void Mac_Open_Document(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view path);
void Mac_Message(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view first, std::string_view second);
// The Help menu's items; false for a command that is not one of them.
bool Help_Command(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, int command);
LTCX_UI::Menu_Item Help_Menu();
void Run_Script_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
// The Dysnomia choice of its menu command.
void Dysnomia_Command(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);

// ------------------------------------------------ the dimension file
struct Dimension_Values {
    std::vector<std::string> lines;  // the file's lines, all of them
    std::array<int, 4> values{};     // MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL
    double shorten = 0.7;
};
// The file's lines and values; the default lines when it is missing or
// has fewer than four lines.
Dimension_Values Read_Dimension_File(const std::string& path);
Dimension_Values Read_Dimension_Lines(std::istream& in);
// One value written into its line, right-justified in 7 columns after "=".
std::string Put_Dimension(const std::string& line, int value);
std::string Put_Shorten(const std::string& line, double value);
bool Write_Dimension_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, Dimension_Values v);
void Dimensions_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);

// ------------------------------------------------ buffer and c2kvc files
// Lists the names of `folder` matching each pattern in turn (each
// pattern's names sorted) into the buffer file `name`; the lines written,
// -1 when the file could not be written (with a message).
int Write_Buffer_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const Buffer_Dialog_State& b);
// The buffer name up to its first "." and "c2kvc".
std::string C2kvc_Name(std::string_view buffer_file);
// The patterns with a data file, in field order (one blank pattern when
// none has one).
std::vector<Pattern_Entry> Patterns_Given(const Phaseport_Dialog_State& p);
bool Write_C2kvc_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const Phaseport_Dialog_State& p);
void Run_Phaseport(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const std::string& c2kvc_file);
void Buffer_File_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);
void Phaseport_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st);

// The menu and toolbar as data.
LTCX_UI::Menu Toolbar_Menu();
LTCX_UI::Large_Toolbar Toolbar_Buttons();

}  // namespace TKR

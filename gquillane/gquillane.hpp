// GQuillane: the window front end of the reduction program quillane. One
// reduction job is edited in the dialog that fills the main window, kept in
// a .red control file and handed to quillane, whose output files are shown
// in an editor window.
//
// Everything the program keeps lives in one GQuillane_State; the routines
// take it with the kit.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/message_windows.hpp"
#include "ui/saves.hpp"
#include "ui/ui.hpp"

namespace GQuillane {

using Mat9 = std::array<float, 9>;  // a 3x3 matrix, row by row
inline constexpr int Max_Domains = 24;

// The settings of one reduction job.
struct Job_Settings {
    std::string code, title, input_file, output_code;
    std::array<float, 6> cell{};
    bool has_cell = false;
    std::string space_group;
    float wavelength = 0;
    bool has_wave = false;
    int hkl_type = 0;
    Mat9 matrix{};
    bool has_matrix = false;
    bool friedel = true;
    float scale = 0;
    bool has_scale = false;
    float epsilon = 0;
    bool has_eps = false;
    float warn = 0;
    bool has_warn = false;
    bool statistics = false;  // STATI
    bool powder = false;
    std::array<float, 3> kvec{};
    bool has_k = false;
    bool domain_average = false;
    bool twin = false;
    std::string twin_name, diffractometer;
    int twin_kind = 0;
    std::string domain_group;
    bool has_group = false;
    int domain_count = 0;
    std::array<Mat9, Max_Domains> domains{};
    Mat9 ub{}, ub_transformation{};
    bool has_ub = false, has_trf = false;
    // A block of kind 4 (rotations) is not edited here: its lines are kept
    // as read and written back unchanged.
    std::vector<std::string> rotation_lines;
};

// Control numbers of the main window, the dialog and the About box.
namespace Id {
inline constexpr int Menu = 30001, Toolbar = 30101, Dialog = 102, About = 104;
inline constexpr int New = 40002, Open = 40003, Save = 40005, Print = 40006, Exit = 40007, Run = 40008,
                     View_Final = 40009, Manual = 40010, About_Box = 40011, View_Out = 40012, View_Red = 40013,
                     View_Rej = 40014, View_Int = 40015, Save_As = 40016;
inline constexpr int Help_Button = 9, Browse = 1012;
inline constexpr int Code = 1004, Powder = 1024, Title = 1002, Cell = 1006, Space_Group = 1008, Wave = 1016,
                     Input_File = 1011, Format = 1014, Matrix = 1019, Friedel = 1017, Scale = 1045,
                     Kvec = 1021, Domain_Average = 1022, Twin = 1025, Twin_Name = 1027, Diffractometer = 1034,
                     Twin_Kind = 1030, Domain_Group = 1032, Domain_Count = 1037, Domain_Grid = 1038,
                     UB = 1042, UB_Trf = 1043, Version = 1047;
}  // namespace Id

// The fifteen controls enabled only while Twin is ticked.
inline constexpr std::array<int, 15> Twin_Controls = {1026, 1033, 1029, 1031, 1035, 1040, 1041, 1027,
                                                      1034, 1030, 1032, 1037, 1038, 1042, 1043};

struct GQuillane_State {
    std::string system_tag = "UNIX";
    char separator = '/';
    std::string working_directory;  // where the control file and the run's files are
    std::string control_name;       // the .red file, without its folder
    std::string code;               // the control-file name up to its first point
    std::string suite_folder;       // KORVEL
    int exit_code = 0;              // 1: a dialog check abandoned the command
    Job_Settings settings;
    // The control-file text as last read or written, and what the dialog
    // showed when it was last filled, so Run knows whether the dialog holds
    // edits that are not on disk (the dialog shows defaults a file may not
    // name, such as the scale 1: an unedited dialog is no edit).
    std::string saved_text, filled_contents;
    // The lines of the control file last read that GQuillane did not read
    // ("line 2: INPUT spinel.hkl"), and that file: the form written over it
    // would lose them, so no save does that without the user's word.
    std::vector<std::string> unread_lines;
    std::string unread_file;
    // The control file as last read or written (its whole path, and its
    // stamp then): a save over it asks first when it has been changed on
    // disk since (a second window's save, another program's edit).
    std::string stamp_file;
    LTCX_UI::File_Stamp stamp;
    // The line end of the control file last read ("\r\n" for a file of
    // CR LF lines): a save writes its lines with it.
    std::string line_end = "\n";
    // A control file was read or saved since the last New: Save writes it
    // without asking its name.
    bool file_named = false;
    // quillane, as an argument vector (tests put a stand-in in its place).
    std::vector<std::string> program = {"quillane"};
    LTCX_Message_Windows::Message_Windows_State messages;
};

// ---- the dialog ----
LTCX_UI::Form_Template Reduction_Dialog();
LTCX_UI::Dialog_Template About_Dialog();
void Clear_Settings(GQuillane_State& st);
void Fill_Dialog(LTCX_UI::Kit& kit, GQuillane_State& st);
// Everything the dialog shows, as one text.
std::string Dialog_Contents(LTCX_UI::Kit& kit);
void On_Field_Changed(LTCX_UI::Kit& kit, GQuillane_State& st, int left, int entered);
// False (exit code 1, message shown) when a field fails its check.
bool Read_Dialog(LTCX_UI::Kit& kit, GQuillane_State& st);

// ---- the control file ----
// The blank-separated numbers of a text: true when there are exactly as
// many as `v` holds, all of them numbers.
bool Exact_Numbers(std::string_view text, std::span<float> v);
// The lines of a control file into `job` (cleared first by the caller);
// false with `error` set when the file is refused. Lines that are neither
// comments nor lines GQuillane reads go to `unread` ("line 2: INPUT x").
bool Parse_Control_File(std::span<const std::string> lines, Job_Settings& job, std::string& error,
                        std::vector<std::string>* unread = nullptr);
// What a control file lacks for quillane to run it ("reflection file
// (INPFIL)", "output code (OUTFIL)", both); empty when it lacks neither.
std::string Lacking(std::string_view input_file, std::string_view output_code);
// The text Save_Control_File writes.
std::string Control_File_Text(const Job_Settings& job);
// The file named by the control-file name in the working directory into
// the settings; on failure the message is shown and
// the settings stay as they were (the program goes on).
bool Load_Control_File(LTCX_UI::Kit& kit, GQuillane_State& st);
// Over a file that was read only in part the user is asked first, naming
// the lines GQuillane did not read, and so is the user of a form that names
// no reflection file or no output code; false (nothing written) on No.
bool Save_Control_File(LTCX_UI::Kit& kit, GQuillane_State& st);
// Save As: the name asked for, the code offered; true when saved. A file
// the user cannot write, chosen or open, is not written: Save As is offered.
bool Save_File_As(LTCX_UI::Kit& kit, GQuillane_State& st);

// ---- the application ----
std::string Path_In_Work(const GQuillane_State& st, const std::string& name);
void Show_Text_File(LTCX_UI::Kit& kit, GQuillane_State& st, const std::string& name);
void Run_Command(LTCX_UI::Kit& kit, GQuillane_State& st, int command);
void Handle_Message(LTCX_UI::Kit& kit, GQuillane_State& st, const LTCX_UI::Form_Message& m, bool& done);
// Opens the main window with the dialog and its status bar and reads the
// control file of the command line (args[0]); false when no window opens.
bool Start_Up(LTCX_UI::Kit& kit, GQuillane_State& st, std::span<const std::string> args);
int GQuillane_Main(LTCX_UI::Kit& kit, GQuillane_State& st, std::span<const std::string> args);

}  // namespace GQuillane

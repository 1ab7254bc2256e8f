// Tabrell, the dialog editor of the control file: one state object (the
// model, the editor's own state and its settings) passed to every routine,
// which works on any kit.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "math/string_utilities.hpp"
#include "model/kvc_model.hpp"
#include "ui/message_windows.hpp"
#include "ui/saves.hpp"
#include "ui/ui.hpp"
#include "math/string_utilities.hpp"

namespace Tabrell {

// Size and local modification time (year, month, day, hour, minute,
// second) of a file; all zero for none.
using File_Info = std::array<long, 7>;
File_Info File_Information(const std::string& path);

struct Editor_State {
    std::string code;     // the control file's path without ".kvc"; empty when none
    bool saved = false;   // set only by Save
    bool modified = false;  // set by every accepted edit, cleared by a load or a complete write
    bool half_read = false;  // the model holds a file whose reading stopped: never written over it
    bool new_file = false;   // the model was made by New, not read from a file
    bool imported = false;   // the model came from a structure file: <code>.kvc is not replaced unasked
    File_Info stored{};   // <code>.kvc at the last load or save
    // ---- <code>.kvc as read or last written by this window: a save over it
    // asks first when it has been changed on disk since (none: a new job)
    std::optional<LTCX_UI::File_Stamp> stamp;
    // The parameter numbers of the count without a code as kv2k reads the
    // file at its load: a save tells only of those its edits add.
    std::vector<int> holes_as_read;
    int unnumbered_as_read = 0;  // the refined codes without a number then (Aut 0)
};

struct User_Tool {
    int number = 0;
    std::string text;                   // menu text, 20 characters
    std::vector<std::string> command;   // the command line split into words
};

struct Editor_Settings {
    std::string os_tag = "UNIX";
    char separator = '/';
    std::string suite_folder, help_folder;
    std::string text_editor, korvel = "kv2k", browser, last_folder;
    std::vector<User_Tool> tools;  // at most 10
    std::string settings_path;     // where tabrell.set is read and written
};

struct Editor {
    explicit Editor(LTCX_UI::Kit& k);
    LTCX_UI::Kit& kit;
    std::unique_ptr<Korvel::Job_State> job;
    Editor_State st;
    Editor_Settings set;
    LTCX_Message_Windows::Message_Windows_State boxes;
    float scratch_code = 0.0f;  // the click handler's code (0 or 1)
    int unnumbered_codes = 0;   // refined codes without a number in the last file written (Aut 0)
    bool running = true;
    std::vector<std::string> args;  // the command line after the program name
    std::string home;               // HOME, for the settings file
};

// Main program and command dispatch.
int Editor_Main(Editor& e);
// The program on a kit: its editor made afresh and run on the command line's words.
int TABRELL_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args);
void Read_Command_Line(Editor& e);
void Open_Main_Window(Editor& e);
void Show_Status_Bar(Editor& e);
// The status bar's date "dd/mm/yyyy" and time "hh:mm:ss" of a local time.
std::string Status_Date(const std::tm& tm);
std::string Status_Time(const std::tm& tm);
void Set_File_Menus(Editor& e, bool on);
void Set_Section_Buttons(Editor& e, bool on);
void Show_Preview_Image(Editor& e);
void Show_About(Editor& e);
void Check_Outside_Change(Editor& e);
bool Handle_Message(Editor& e, const LTCX_UI::Form_Message& m);  // false after exit
void Exit_Editor(Editor& e);

// Control-file operations.
void New_KVC(Editor& e);
void Open_KVC(Editor& e);
void Load_KVC(Editor& e);
void Reload_KVC(Editor& e);
void Close_KVC(Editor& e);
bool Save_KVC(Editor& e);
void Save_KVC_As(Editor& e);
void Print_File(Editor& e);
void View_Unsaved_KVC(Editor& e);
void Run_Korvel(Editor& e);
// Reads <path> into the job (reset first); false with the error text shown.
bool Read_Control_File(Editor& e, const std::string& path);
// Reads the lines of a control file named `path` (read in its folder).
bool Read_Control_Lines(Editor& e, std::istream& in, const std::string& path);
// Writes the job to <path> completely or not at all; false with the error
// shown. `keep_previous`: a file there that the user agreed to replace (Save
// As, a saved import) is kept as <path>.old first, as kv2k keeps its
// control file.
bool Write_Control_File(Editor& e, const std::string& path, bool keep_previous = false);
// The lines of the control file of the job, as Write_Control_File writes them.
void Write_Control_Lines(Editor& e, std::ostream& out);
// Asks whether to save edits before they would be lost; false: stop the command.
bool Keep_Edits(Editor& e);
// The model reset to its defaults (the editor's message hooks installed).
void Reset_Model(Editor& e);
// True when `path` does not exist or the user agrees to replace it (default No).
bool Ask_Overwrite(Editor& e, const std::string& path);
using LTCX_String_Utilities::Without_Extension;           // the last extension off
// The job code of a control file as given (a path, a code, a name with
// backslashes that separate where the file lies): the path without its
// .kvc, "./" for a file named ".kvc" alone, so that code + ".kvc" names it.
std::string Kvc_Code(const std::string& given);
std::string Folder_Of(const std::string& path);          // empty for a bare name

// Structure imports into a new one-pattern, one-phase model: <code>.cif,
// <code>.ins (else .res), or a keyword file by its path. Every reader
// error is shown with its file and line and leaves the model as it was;
// true when the model holds the structure.
bool Import_CIF(Editor& e);
bool Import_SHELX(Editor& e);
bool Import_LCF(Editor& e, const std::string& path);
// A chosen CIF or SHELX file imported under its code, the main form
// showing it (its picture, the counts); false when nothing was imported.
bool Convert_Structure_File(Editor& e, const std::string& path, bool shelx);
// The Conversions commands: a file chosen, imported, shown in the template dialog.
void Select_CIF_File(Editor& e);
void Select_SHELX_File(Editor& e);
// The values of the resolution-file wizard (dialog 305) between the dialog
// and a file: `seen` holds the keywords present (ticked), "UVW" for the
// resolution rows.
inline constexpr int IRF_Max_Points = 60;
struct IRF_Template_Values {
    std::string title;
    int ireso = 0, job = 0, profile = 0, geometry = 0, rows = 0, points = 0, read_points = 0;
    std::array<float, 3> shape{}, wave{}, range{};
    float geometry_value = 0, cthm = 0, rkk = 0, twoth = 0;
    std::array<float, 2> asym{}, dtt{};
    std::array<std::array<float, 6>, 2> uvw{};
    std::array<std::array<float, 3>, IRF_Max_Points> table{};
    std::array<float, 3> sigma{}, gamma{};
    std::array<float, 4> d2tot{}, alfbe{}, alfbt{};
    std::set<std::string> seen;
};
// The lines of <name>.irf for the values.
std::vector<std::string> Write_IRF_Lines(const IRF_Template_Values& v);
// A resolution file read into the values (IRESO from its first line);
// false with `error` (naming the file and line) for an empty file, a 61st
// table point or a third resolution row.
bool Load_IRF_Lines(std::istream& in, const std::string& path, int ireso, IRF_Template_Values& v, std::string& error);
void IRF_Wizard(Editor& e);
LTCX_UI::Form_Template IRF_Wizard_Form();
std::vector<LTCX_UI::Form_Template> IRF_Wizard_Pages();

// Dialog 326: the output switches of the job, its patterns (pages 108,
// 327) and its phases (page 328); an unchanged switch keeps its value.
void Output_Dialog(Editor& e);
LTCX_UI::Form_Template Output_Form();
std::vector<LTCX_UI::Form_Template> Output_Pages();  // all but the distance page
LTCX_UI::Form_Template Output_Distance_Page(int cations, int anions);
// Dialog 213: a simple calculation of one phase (`structure_given`: the
// model already holds an imported structure).
void Template_Dialog(Editor& e, bool structure_given);
LTCX_UI::Form_Template Template_Form();
std::vector<LTCX_UI::Form_Template> Template_Pages();
// The number after "ireso" on the first line of a resolution file, else 0
// (also for a file that cannot be read).
int Read_IRF_Ireso(const std::string& path);
// The phase parameters a resolution file replaces (U, V, W; Asy1, X, Y;
// GauSiz, Asy2 to Asy4; U2 to Etar0, LStr; 60 to 63) set to 0 in a pattern.
void Zero_Irf_Params(Korvel::Job_State& job, int phase, int pattern);

// Settings and external programs.
void Read_Settings(Editor& e);
// The lines of a settings file into `s` (what Read_Settings reads).
void Read_Settings_Lines(Editor_Settings& s, std::istream& in);
void Write_Settings(Editor& e);
void Install_User_Tools(Editor& e);
void Set_View_Menus(Editor& e);
void View_File_By_Extension(Editor& e, const std::string& ext);
std::vector<std::string> Split_Words(const std::string& line);  // quotes group
std::vector<std::string> Files_Matching(const std::string& code, const std::string& ext);
void Start_Tool(Editor& e, const std::vector<std::string>& argv, bool wait, const std::string& folder = {});

// Refinement-code cells.
struct Code_Counts {
    std::vector<int> count;  // by parameter number
    int Of(int n) const { return n > 0 && n < int(count.size()) ? count[std::size_t(n)] : 0; }
};
Code_Counts Count_Codes(const Korvel::Job_State& job);
std::string Code_State(const Code_Counts& counts, float code);
void Put_Code_Cell(LTCX_UI::Kit& kit, int grid, int column, int row, double value, const std::string& state,
                   const std::string& format);
void Colour_Code_Cell(LTCX_UI::Kit& kit, int grid, int column, int row, double value, const std::string& state,
                      const std::string& format);
void Put_Code_Cell_Simple(LTCX_UI::Kit& kit, int grid, int column, int row, double value, float code,
                          const std::string& format);
void Get_Code_Cell(LTCX_UI::Kit& kit, int grid, int column, int row, float& code);
void Grid_Code_Click(Editor& e, const LTCX_UI::Form_Message& m, int width, const std::string& format);
// Refine All / Fix All over the value cells of a grid of `columns` columns.
void Set_All_Codes(LTCX_UI::Kit& kit, int grid, int width, int columns, bool refine, const std::string& format);

// A field of the control file's described lines (its row in
// korvel's description) and the field of the selected form that shows it.
struct Field_Cell {
    Korvel::Kvc_Block block;
    std::string_view field;
    int id;
    // A field the dialog shows with a format of its own (fewer decimals than
    // the file keeps; a value read back unchanged keeps the file's): that
    // format, the row's it departs from (a change of the row fails the
    // editor's test), and why. None: the row's format.
    std::string_view own_format = {}, row_format = {}, why = {};
};
// "(f5.2)" for a real of F5.2.
std::string Field_Format(const Korvel::Kvc_Field& f);
// The format a binding shows its value with: its own, or its row's.
std::string Bound_Format(const Field_Cell& c);
// The real a binding shows for pattern `pattern`, where its row holds it in
// `entry` (the job's entry of the pattern, or a dialog's copy of it).
float& Cell_Real(Korvel::Job_State& job, int pattern, Korvel::Pattern_Entry& entry, const Field_Cell& c);
// Puts the values of pattern `pattern` (a job's field whatever it is) in
// their fields, and reads back those that read (the others keep the model's).
void Put_Field_Cells(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells);
// Whether every one of the cells reads (the values are not taken); a cell
// that does not is kept for the kit's Form_Read_Failed.
bool Field_Cells_Read(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells);
void Get_Field_Cells(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells);
// The fields the refinement dialog shows: the cycle line's, and the job
// line's of each pattern's page.
extern const std::array<Field_Cell, 6> Cycle_Cells;
extern const std::array<Field_Cell, 1> Pattern_Page_Cells;
// The fields of a pattern's data dialog (its wavelengths, peak range and
// range, by the pattern's lines) and of its geometry dialog.
extern const std::array<Field_Cell, 4> Wavelength_Cells;
extern const std::array<Field_Cell, 1> Tof_Cells;
extern const std::array<Field_Cell, 4> Range_Angle_Cells;
extern const std::array<Field_Cell, 3> Range_Energy_Cells, Range_Tof_Cells;
extern const std::array<Field_Cell, 5> Geometry_Cells;
// The polarisation field of the geometry dialog for the special
// polarisation correction (Ilo 3); Geometry_Cells has the field's binding.
extern const Field_Cell Synchrotron_Polarisation_Cell;
// Those of the range line of a pattern of `uni` (0: 2theta, 1: time of flight, 2: energy).
std::span<const Field_Cell> Range_Cells(int uni);
// Every binding of a dialog to a row, of all the arrays above.
std::vector<Field_Cell> Bound_Field_Cells();

// How a dialog edits a field of the control file's job, output and cycle
// lines, or of a pattern's instrument, range and zero lines, that no
// binding shows: by a control of its own (a radio group, an
// option list, a check, a column of a grid), as the count of a table it
// edits, or not at all (the value kept as read, for the reason given).
enum class Row_Edit : std::uint8_t { Control, Count, Kept };
struct Row_In_Editor {
    Korvel::Kvc_Block block;
    std::string_view field;
    Row_Edit how;
    int id;  // the control, or the table counted (Kept: 0)
    std::vector<LTCX_UI::Form_Template> (*forms)();  // the dialog's forms that hold it (Kept: none)
    std::string_view why;  // the dialog, or why the value is kept
};
// One entry for each field of those lines a binding leaves: a row added to
// them is listed here or bound, or the editor's test of its rows fails.
std::span<const Row_In_Editor> Rows_In_Editor();

// Refinement dialog and its pages.
void Refinement_Dialog(Editor& e);
// Loads, fills and shows dialog 104 (the first part of Refinement_Dialog).
bool Open_Refinement_Dialog(Editor& e);
void Show_Pattern_Page(Editor& e, int pattern);
void Show_Phase_Page(Editor& e, int phase);

// A value of the model shown in a grid cell with its code beside it.
struct Code_Slot {
    int form = 0, grid = 0, column = 0, row = 1;  // the value's cell; the box is column + 1
    float* value = nullptr;
    float* code = nullptr;
    const char* format = "(f12.6)";
};
// Puts every slot with the state of its code.
void Put_Code_Slots(Editor& e, const std::vector<Code_Slot>& cells);
// Reads every slot into `values` and `codes` (in the order of the slots),
// false when a cell was unreadable; the model is not touched.
bool Read_Code_Slots(LTCX_UI::Kit& kit, const std::vector<Code_Slot>& cells, std::vector<float>& values,
                     std::vector<float>& codes);
// Stores what Read_Code_Slots read.
void Store_Code_Slots(const std::vector<Code_Slot>& cells, const std::vector<float>& values,
                      const std::vector<float>& codes);
// Refine All / Fix All over the slots whose grid is enabled (a grid named in
// `only`, when not empty, or any grid): readable values are re-put.
void Set_Slot_Codes(LTCX_UI::Kit& kit, const std::vector<Code_Slot>& cells, bool refine,
                    const std::vector<int>& only = {});

// A form's OK refused: the message in a box, with the refusal of the field
// or cell whose read failed on a line of its own when one did; the form is
// selected again. False, for the OK handler to return.
bool Refuse_Form(Editor& e, int form, std::string_view message);

// The frame's loop over a loaded dialog: shows it, switches the field
// messages on, answers help, Cancel, OK (closing when `ok` accepts), Refine
// All / Fix All (`set_all`), hands field changes (with their form selected)
// to `field` and other buttons to `button`; at the end switches the
// messages off and unloads the dialog.
struct Frame_Handlers {
    std::function<bool()> ok;
    std::function<void(bool)> set_all = [](bool) {};
    std::function<void(const LTCX_UI::Form_Message&)> field = [](const LTCX_UI::Form_Message&) {};
    std::function<void(int)> button = [](int) {};
};
void Run_Dialog_Frame(Editor& e, int form, const std::string& help, const Frame_Handlers& h);

// The loop of a shown dialog whose refinable cells are `cells`: grid clicks
// (group width 2), help, Refine All / Fix All, Cancel, and OK, which reads
// every slot and the dialog's other fields (`check`, false with its message
// shown: the dialog stays) before it stores them all (`store`). `field`
// takes the other field changes. Switches the field messages off and
// unloads the dialog at the end.
struct Slot_Dialog {
    int form = 0;
    std::string help, click_format;
    std::vector<Code_Slot> cells;
    std::function<bool()> use_slots = [] { return true; };  // false at OK: the cells are neither read nor stored
    std::function<bool()> check = [] { return true; };
    std::function<void()> store = [] {};
    std::function<void(const LTCX_UI::Form_Message&)> field = [](const LTCX_UI::Form_Message&) {};
};
void Run_Slot_Dialog(Editor& e, const Slot_Dialog& d);  // on Run_Dialog_Frame

// What a loaded dialog (its form and pages) shows: grid cells, check boxes,
// box items, tab pages; put back after the dialog was built again, but for
// the cells of columns the new grids lack and the boxes named in
// `keep_options_of` (their new items stay).
struct Form_Snapshot {
    struct Cell {
        int form, grid, column, row;
        bool check;
        std::string text;
    };
    struct Field {
        int form, id, value;
    };
    std::vector<Cell> cells;
    std::vector<Field> fields;
};
Form_Snapshot Take_Snapshot(LTCX_UI::Kit& kit, const std::vector<LTCX_UI::Form_Template>& forms);
void Put_Snapshot(LTCX_UI::Kit& kit, const Form_Snapshot& s, const std::vector<LTCX_UI::Form_Template>& forms,
                  const std::vector<int>& keep_options_of = {});

// Parameter dialogs of the refinement pages.
// The cells of dialog 200 that hold entries of the phase's parameter table,
// by the pattern's x-axis unit and the phase's profile function: grid,
// value column, entry.
struct Profile_Entry_Cell {
    int form, grid, column, entry;
};
std::vector<Profile_Entry_Cell> Profile_Entry_Cells(int uni, int npr);
LTCX_UI::Form_Template Profile_Form(int phase, int pattern);
std::vector<LTCX_UI::Form_Template> Profile_Pages(int uni, int npr);
void Profile_Params_Dialog(Editor& e, int phase, int pattern);
// Loads, fills and shows dialog 200 (the first part of Profile_Params_Dialog).
bool Open_Profile_Params_Dialog(Editor& e, int phase, int pattern);
LTCX_UI::Form_Template Instrumental_Form(int uni, int npr, int pattern);
// Dialog 128: the coefficients of the analytical background kind `nba`
// (-5 to 1 but -2): grid, value column, global entry.
struct Background_Coeff {
    int grid, column, entry;
};
std::vector<Background_Coeff> Background_Coeffs(int nba);
LTCX_UI::Form_Template Background_Coeffs_Form(int nba, int pattern);
void Background_Coeffs_Dialog(Editor& e, int pattern);
// Dialog 127: a set of background points joined by lines or splines.
LTCX_UI::Form_Template Background_Points_Form(int nba, int pattern);
void Background_Points_Dialog(Editor& e, int pattern);
// Reads the points of a .bgr file (lines of 2 or 3 numbers) into the
// pattern's tables at once; the count read, negated when a line gave a
// code (a spline set); 0 for a blank name or an unreadable file. At most
// the model's points are kept (`clipped` then set).
int Import_Background_Points(Editor& e, const std::string& path, int pattern, bool& clipped,
                             std::vector<int>* passed_over = nullptr);
LTCX_UI::Form_Template Prop_Vectors_Form(int phase);
void Prop_Vectors_Dialog(Editor& e, int phase);
LTCX_UI::Form_Template Microabs_Form(int pattern);
LTCX_UI::Form_Template Further_Params_Form(int phase, int pattern);
void Further_Params_Dialog(Editor& e, int phase, int pattern);
LTCX_UI::Form_Template Intensities_Form(int phase, int pattern);
void Intensities_Dialog(Editor& e, int phase, int pattern);
void Shift_Params_Dialog(Editor& e, int phase, int pattern);
void Microstructure_Dialog(Editor& e, int phase, int pattern);
// Term names by Laue class: shifts (codes 101 to 114, -102), quartic strain
// (1 to 14, -2), spherical-harmonic size (15 to 22); empty for other codes.
// The k-th name labels the k-th slot of the model's block.
std::vector<std::string> Shift_Labels(int code);
std::vector<std::string> Strain_Labels(int code);
std::vector<std::string> Size_Labels(int code);
// A one-row grid of the terms (four pairs at least, blank pairs headed " "),
// and the read-only state of its blank pairs once loaded.
LTCX_UI::Form_Control Term_Grid(int id, const std::vector<std::string>& names, int x, int y, int width);
void Set_Term_Blanks(LTCX_UI::Kit& kit, int grid, const std::vector<std::string>& names);
void Microabs_Dialog(Editor& e, int pattern);
void Instrumental_Dialog(Editor& e, int pattern);

// The yellow background of the count spins that size a dialog's grids.
inline constexpr LTCX_UI::Colour Count_Spin_Colour{255, 255, 0};

// Number fields of a dialog: a field read back with the text it was given
// keeps the model's value (neither the format's rounding nor a spin's range
// changes it), an edited one is read.
class Shown_Fields {
  public:
    explicit Shown_Fields(LTCX_UI::Kit& kit) : kit_(kit) {}
    // Puts `value` into field `id` of the selected form.
    void Put(int id, double value, const std::string& format);
    // The value of field `id` of the selected form into `out` (`model` when
    // unchanged); false when it is empty or no number.
    bool Get(int id, float model, float& out);
    void Put_Integer(int id, int value);
    bool Get_Integer(int id, int model, int& out);
    // The same for a grid cell.
    void Put_Cell(int grid, int column, int row, double value, const std::string& format);
    bool Get_Cell(int grid, int column, int row, float model, float& out);
    // Notes the text a cell was given elsewhere (a code cell) as shown.
    void Note_Cell(int grid, int column, int row);

  private:
    LTCX_UI::Kit& kit_;
    std::map<std::pair<int, int>, std::string> shown_;
    std::map<std::array<int, 4>, std::string> cells_;
};

// Patterns, phases and the job.
void General_Dialog(Editor& e);
void SA_Options_Dialog(Editor& e);
LTCX_UI::Form_Template General_Form();
LTCX_UI::Form_Template SA_Options_Form();
// Options of the combo boxes as tables: the value of each option (1-based).
extern const std::array<int, 3> Algorithm_Values;       // menu 1220 -> NAlgor
void Patterns_Dialog(Editor& e);
void Background_Dialog(Editor& e, int pattern);
void Excluded_Regions_Dialog(Editor& e, int pattern);
LTCX_UI::Form_Template Patterns_Form();
LTCX_UI::Form_Template Background_Form();
LTCX_UI::Form_Template Excluded_Regions_Form(int pattern);
// Loads and fills dialog 119 (the first part of Excluded_Regions_Dialog).
bool Open_Excluded_Regions_Dialog(Editor& e, int pattern, Shown_Fields& fields);
// The background kind of a pattern with its sign (the model keeps Nba's
// magnitude and sign apart), and back.
int Signed_Nba(const Korvel::Pattern_Entry& p);
void Set_Signed_Nba(Korvel::Pattern_Entry& p, int nba);
// The background radio of a kind and the kind OK stores for a radio.
int Background_Radio(int nba);
int Background_Kind(int radio, int nba);
void Phases_Dialog(Editor& e);
LTCX_UI::Form_Template Phases_Form();
extern const std::array<int, 14> Jbt_Values;            // menu 1270 -> Jbt
// The option showing a value in a table of option values, 0 for none.
template <std::size_t N>
int Option_Of(const std::array<int, N>& values, int v) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == v) return int(i) + 1;
    return 0;
}

// Dialog 300 (pages 304, 303, 109) and dialog 302 (pages 121, 301) of a pattern.
void Profile_Data_Dialog(Editor& e, int pattern);
void Geometry_Dialog(Editor& e, int pattern);
LTCX_UI::Form_Template Profile_Data_Form(int pattern);
std::vector<LTCX_UI::Form_Template> Profile_Data_Pages();
LTCX_UI::Form_Template Geometry_Form(int pattern);
std::vector<LTCX_UI::Form_Template> Geometry_Pages();
// The peak-shape menus 1107 and 1307: the names and codes of the profile
// codes' table in the menus' order; whether an option is the numerical
// profile (which reads a .shp file).
constexpr std::array<int, Korvel::Profile_Code_Table.size()> Peak_Shape_Menu() {
    std::array<int, Korvel::Profile_Code_Table.size()> codes{};
    for (const Korvel::Profile_Code& c : Korvel::Profile_Code_Table) codes[std::size_t(c.menu - 1)] = c.code;
    return codes;
}
std::vector<std::string> Peak_Shape_Items();
extern const std::array<int, Korvel::Profile_Code_Table.size()> Npr_Values;   // option -> Npr
bool Numerical_Shape_Option(int option);
extern const std::array<int, 5> Ilo_Values;       // menu 1114 -> Ilo
extern const std::array<int, 4> Iabscor_Values;   // menu 1109 -> Iabscor
// The option of menu 1207 for a wavelength: 2 to 8 the anodes of the tube
// table (the last one tried first), 1 user defined.
int Anode_Option(float lambda1);

// Dialog 122: the user-given scattering sets of a pattern (at most the
// model's 30; coefficients and tables are not mixed in one pattern).
void Scattering_Sets_Dialog(Editor& e, int pattern);
LTCX_UI::Form_Template Scattering_Sets_Form(int pattern);

// Dialog 168: a phase's contribution to each pattern, one page per pattern.
void Contribution_Dialog(Editor& e, int phase);
LTCX_UI::Form_Template Contribution_Form(int phase);
std::vector<LTCX_UI::Form_Template> Contribution_Pages();
extern const std::array<int, 6> Irf_Values;   // menu 1308 -> Irf (a stored -4 shows 6 and stays)
// Fills the page of `pattern`; reads it into `pp` (the model untouched) with
// the phase's More flag, false when a field holds no number.
void Put_Contribution_Page(Editor& e, Shown_Fields& fields, int phase, int pattern);
bool Get_Contribution_Page(Editor& e, Shown_Fields& fields, int phase, int pattern, Korvel::Phase_Pattern_Entry& pp,
                           int& more);

// Dialog 148 (pages 145, 149, 150): the symmetry of a phase, for the kind
// of calculation `jbt` the phases dialog shows.
void Symmetry_Dialog(Editor& e, int phase, int jbt);
LTCX_UI::Form_Template Symmetry_Form(int phase);
std::vector<LTCX_UI::Form_Template> Symmetry_Pages();

// The atoms dialogs of a phase, by |Jbt|: 174 crystal structures (0, 2), 178 magnetic (1), 183 conical (5).
// A new atom count moves the later phases' atoms with all their records.
void Edit_Atoms_Nuclear(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Nuclear_Form(int phase);
// Loads and fills dialog 174 (the first part of Edit_Atoms_Nuclear).
bool Open_Atoms_Nuclear(Editor& e, int phase);
// Dialog 183, conical magnetic structures (|Jbt| 5): moments and cones beside the positions.
void Edit_Atoms_Conical(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Conical_Form(int phase);
// Dialog 178, magnetic structures (|Jbt| 1): moments, and betas or (Isy -2) basis-function coefficients.
void Edit_Atoms_Magnetic(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Magnetic_Form(int phase, int jbt, int isy);
// The dialog for the phase's |Jbt| (none for kinds without atoms dialogs).
// Dialog 167: free atoms and rigid blocks (Jbt 4).
void Edit_Atoms_Rigid(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Rigid_Form(int phase);
// Dialogs 185 (|Jbt| 10) and 189 (|Jbt| 15): the kind of each atom picks its moments, betas or form factors, waves.
void Edit_Atoms_Nuc_Mag(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Nuc_Mag_Form(int phase, int jbt, int isy);
void Edit_Atoms_Modulated(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Modulated_Form(int phase, int jbt);
// Dialog 115 (|Jbt| 6): atoms, polarisation vectors and mode amplitudes.
void Edit_Atoms_Modes(Editor& e, int phase);
LTCX_UI::Form_Template Atoms_Modes_Form(int phase);
void Atoms_Dialog(Editor& e, int phase);

// Dialog 139: the range limits and linear restraints of refined parameters
// (pages 294, 296: `variables` are the names offered, blank first), the soft
// distance, angle and moment restraints of each phase (pages 297, 311, 312;
// the phase spin picks the phase).
void Restraints_Dialog(Editor& e);
LTCX_UI::Form_Template Restraints_Form();
std::vector<LTCX_UI::Form_Template> Restraints_Pages(const std::vector<std::string>& variables = {});
// The rotation parts of restrained atoms by code (1-24 cubic, 25-36
// hexagonal frames; empty for other codes) and the options of their combo cells.
std::string Rotation_Part_Text(int code);
std::vector<std::string> Rotation_Part_Options();

// The refined parameters of the model by kind, for the constraints tree and
// the restraints dialog: every code with a parameter number, named as the
// refinement program names it (20 characters at most).
enum Param_Category { Global_Params = 0, Atom_Params = 1, Phase_Params = 2, Vector_Params = 3 };
struct Param_Entry {
    std::string name;
    float* code = nullptr;  // into the model's tables
    int category = 0, number = 0;
};
struct Param_Name_List {
    // Every refined code in one walk: per pattern the phases' parameters and
    // the globals, then per phase its atoms and propagation vectors.
    std::vector<Param_Entry> walk;
    // Per category the indices into `walk` in the category's own order.
    std::array<std::vector<int>, 4> names;
    // Per parameter number the indices into `walk` refined under it.
    std::vector<std::vector<int>> by_number;
    int Sharing(int n) const {  // the other codes refined under n
        return n > 0 && n < int(by_number.size()) ? int(by_number[std::size_t(n)].size()) - 1 : -1;
    }
};
Param_Name_List Build_Name_Lists(Korvel::Job_State& job);

// The codes numbered as a save numbers them (the opposite vectors of "Y"
// phases halved first), the parameter numbers the limits and linear
// restraints name following the quantity they named when `anchors` was
// taken (Take_Number_Anchors, before any edit).
struct Number_Anchors {
    std::vector<std::pair<int, const float*>> of;  // number -> the first code refined under it
};
Number_Anchors Take_Number_Anchors(const Korvel::Job_State& job, const Param_Name_List& names);
void Renumber_Codes(Korvel::Job_State& job, const Number_Anchors& anchors);

// Dialog 129: the parameters tied by a shared number, in four trees; its
// edits change the codes at once, OK renumbers after a change.
void Constraints_Dialog(Editor& e);
LTCX_UI::Form_Template Constraints_Form();
std::vector<LTCX_UI::Form_Template> Constraints_Pages();
LTCX_UI::Form_Template Parameter_Choice_Form();  // dialog 246

// Section dialog frame: shows the help page of a topic.
void Show_Help(Editor& e, const std::string& topic);

// The forms of the editor.
LTCX_UI::Form_Control Form_Item(int id, LTCX_UI::Form_Control_Kind kind, std::string text, int x, int y, int width,
                                int height);
// A one-row grid of refinable values: each label a value column with a
// refine check box to its right.
LTCX_UI::Form_Control Code_Grid(int id, const std::vector<std::string>& labels, const std::string& format, int x, int y,
                                int width);
// Refine All, Fix All, OK and Cancel along the foot of a parameter dialog.
void Add_Dialog_Buttons(LTCX_UI::Form_Template& t, int y);
// OK and Cancel at the right of row y of a section dialog.
void Add_Ok_Cancel(LTCX_UI::Form_Template& t, int y);
// "Pattern" and the number in three columns, as dialog titles end.
std::string Pattern_Word(int pattern);
// Pattern n of the job when it is in use (1 to NumPATT), else null.
Korvel::Pattern_Entry* Pattern_In_Use(Editor& e, int n);
// A chosen file name given `ext` when its name has no extension.
std::string With_Extension(const std::string& path, const std::string& ext);
LTCX_UI::Form_Template Main_Form();
LTCX_UI::Form_Template About_Form();
LTCX_UI::Form_Template Refinement_Form();
std::vector<LTCX_UI::Form_Template> Refinement_Pages();
extern const std::array<int, 7> Pattern_Pages;
extern const std::array<int, 16> Phase_Pages;
LTCX_UI::Main_Window_Spec Main_Window();
LTCX_UI::Toolbar Main_Toolbar();

}  // namespace Tabrell

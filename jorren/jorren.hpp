// Jorren, the desktop front end of the Fourier program: it edits a directive
// file page by page, runs fourier on it, loads the binary map it writes (or
// converts an LCF density map), and shows the listing.
//
// Everything the program knows is one Jorren_State: the document
// (Fourier_Map), the command flags (Session_State), the settings kept
// between runs and the part of the plot state the map readers fill. Every
// routine takes it first; there is no other mutable state. The kit is
// reached through state.kit.
#pragma once

#include <span>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"
#include "ui/plot_graphics.hpp"
#include "ui/saves.hpp"
#include "ui/ui.hpp"

namespace Jorren {

inline constexpr std::string_view Version = "04.06";
inline constexpr std::string_view Version_Date = "March - 2007";
inline constexpr int Max_Atoms = 800;
inline constexpr float Tolerance = 1.0e-4f;

// Command numbers of menu 30001.
enum Command : int {
    Cmd_File = 40001,
    Cmd_Fourier_Program = 40005,
    Cmd_Exit = 40007,
    Cmd_Output_Fourier = 40008,
    Cmd_Atoms = 40009,
    Cmd_Title = 40010,
    Cmd_Edit = 40011,
    Cmd_Reflections = 40012,
    Cmd_Cell = 40013,
    Cmd_Space_Group = 40014,
    Cmd_Fourier_Procedure = 40015,
    Cmd_About = 40016,
    Cmd_Data_Files = 40017,
    Cmd_List_Informations = 40019,
    Cmd_Scan_Peaks = 40020,
    Cmd_Calculations = 40021,
    Cmd_Plot = 40022,
    Cmd_Help_Popup = 40023,
    Cmd_Quit = 40024,
    Cmd_New = 40025,
    Cmd_Open = 40026,
    Cmd_Save = 40027,
    Cmd_Print_File = 40028,
    Cmd_Help = 40029,
};

// Command numbers of the plot window (menu 30002, toolbars 30102 and 30103).
enum Plot_Command : int {
    Cmd_Background = 40002,
    Cmd_Foreground = 40003,
    Cmd_Simulation = 40004,
    Cmd_No_Handler = 40006,
    Cmd_Pointer = 40030,
    Cmd_Atoms_On = 40032,
    Cmd_Exit_Plot = 40033,
    Cmd_Perspective = 40034,
    Cmd_Limits = 40035,
    Cmd_Layer_Up = 40036,
    Cmd_Layer_Down = 40037,
    Cmd_Define_Plane = 40038,
    Cmd_Print_View = 40040,
    Cmd_Export_WMF = 40041,
    Cmd_Export_PS = 40042,
    Cmd_Export_ASC = 40043,
    Cmd_Reset_Graphics = 40044,
    Cmd_Levels = 40047,
    Cmd_Add_Layers = 40048,
    Cmd_Legends = 40049,
    Cmd_Contour_2D = 40072,
    Cmd_Fill_Contour_2D = 40074,
    Cmd_Contour_3D = 40075,
    Cmd_Isosurface = 40076,
};

// The document: input settings and, once read, the map. Texts without
// trailing blanks.
struct Fourier_Map {
    std::string code_file, work_dir, input_name, output_name, reflections_file, atoms_file, bin_name,
        map_file_name;
    std::string title;
    LTCX_Crystal_Metrics::Cell_Type cell;
    std::string group_symbol;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    int synthesis = 1;
    float f000_value = 0.0f, scale = 1.0f;
    int nx = 0, ny = 0, nz = 0;
    float s_min = 0.0f, s_max = 0.0f, sigma_cut = 0.0f;
    std::array<int, 9> columns{};  // h k l Fo Fc sigma(Fo) phase A B
    int list_mode = 0;
    float dist_min = 0.0f, dist_max = 0.0f, angle_dist_max = 0.0f;
    int n_peaks = 0;
    bool binary_flag = false;
    // A "tran matr" directive, kept so that a saved file still holds it.
    bool has_tran = false;
    LTCX_Math::Mat3<float> tran{};

    // The map.
    std::string version;
    LTCX_Crystallographic_Symmetry::Space_Group_Type space_group;
    float rho_min = 0.0f, rho_max = 0.0f, rho_mean = 0.0f, rho_sigma = 0.0f;
    std::vector<float> rho;       // nx*ny*nz, x fastest
    std::vector<float> plot_map;  // (nx+1)(ny+1)(nz+1), x fastest
    float plot_map_min = 0.0f, plot_map_max = 0.0f;
    std::array<bool, 3> oblique{};
    bool map_loaded = false;
};

// File kinds of the current document.
enum File_Kind : int { Kind_Input = 0, Kind_Binary = 1, Kind_Text_Map = 2, Kind_LCF_Map = 3 };

struct Session_State {
    bool error_flag = false, cancel_flag = false, modified = false, calculations_done = false;
    int output_window = 0;  // 0 never used, -1 none open, else the child window
    int file_kind = Kind_Input;
    // The folder of the file as the user named it (blank: none): the files
    // are then opened by name in the working folder, and messages name them
    // as the user gave them.
    std::string given_folder;
    // The input file as read or last written (its whole name, and its
    // stamp): a save over it, changed on disk since, is asked about.
    std::string stamp_file;
    LTCX_UI::File_Stamp stamp;
};

// What the map readers and the title screen need of the plot window's state.
struct Plot_State {
    std::array<float, 3> limit_min{}, limit_max{}, limit_step{};
    int mode = 1, view_direction = 1, layer_x = 1, layer_y = 1, layer_z = 1, n_levels = 20,
        layer_range_count = 1;
    bool adding_layers = false, legends_on = false, pointer_on = false, atoms_on = false, peaks_too = false,
         plane_mode = false, user_levels = false, levels_in_sigma = false, user_colours_defined = false,
         enl_loaded = false, iso_limits_set = false;
    std::array<std::string, 3> plane_points;
    float iso_sigma = 1.5f, view_azimuth = -90.0f, view_elevation = 22.5f;
    // Settings kept in jorren.set.
    long background_colour = 16777215, foreground_colour = 0;
    int colour_set = 1;
    std::array<int, 20> level_line_type{}, level_line_width{};
    std::array<long, 20> user_colours{};

    // The plot window (jorren/plot).
    float plane_offset = 0.0f;
    LTCX_UI::Image_Id bitmap = 0;
    int mouse_button = 0;
    float mouse_x = 0.0f, mouse_y = 0.0f;
    // Section frame of the current view: horizontal, vertical, layer axis.
    std::array<float, 3> frame_min{}, frame_max{}, frame_step{};
    std::array<int, 3> frame_axis{0, 1, 2};
    int frame_points_h = 0, frame_points_v = 0;
    // Layer ranges of adding mode (fractional) and the sum rule: 1 all,
    // 2 positive values only, 3 negative values only.
    std::array<float, 2> layer_from{}, layer_to{};
    float add_from = 0.0f, add_to = 0.0f;
    int sum_rule = 1;
    // The section, reused while its size holds, and the plot position of
    // its first node and its steps.
    LTCX_Math::Matrix<float> section;
    std::array<float, 2> section_origin{}, section_step{1.0f, 1.0f};
    // Oblique sections: the plot window in Cartesian A and the outline of
    // the frame (four corners, plot units).
    bool oblique_view = false;
    float cart_x_min = 0.0f, cart_x_max = 0.0f, cart_x_step = 1.0f, cart_y_min = 0.0f, cart_y_max = 0.0f,
          cart_y_step = 1.0f;
    std::array<std::array<float, 2>, 4> outline{};
    // The plane through three points: angles of its normal (degrees), the
    // in-plane window (A).
    float plane_theta = 0.0f, plane_phi = 0.0f, plane_u_min = 0.0f, plane_u_max = 0.0f, plane_v_min = 0.0f,
          plane_v_max = 0.0f;
    float level_min = 0.0f, level_max = 0.0f;
    std::array<float, 20> level_values{};
    // Scratch of the contour drawing, kept between drawings.
    LTCX_Math::Matrix<float> contour_points;
    std::vector<float> axis_h, axis_v;
    std::vector<float> surface_values;                   // the section transposed for the 3D view
    std::vector<std::pair<double, int>> surface_order;  // depth order of its cells
    // The isosurface: mesh points in Cartesian A about iso_centre (x, y, z
    // a point), the type code of each point's group, the scene's turns.
    LTCX_Math::Matrix<float> mesh_points;  // Calculate_Mesh's output, kept between builds
    std::vector<float> mesh_cart;
    std::vector<std::int8_t> mesh_types;
    int mesh_count = 0;
    std::array<double, 3> iso_centre{};
    // The box of dialog 121: its central point (fractional), its range (A)
    // and the fractional window x, y, z min and max handed to the mesh.
    std::array<double, 3> iso_point{};
    float iso_range = 3.0f;
    std::array<float, 6> iso_box{0, 1, 0, 1, 0, 1};
    LTCX_Math::Mat3<double> view_matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    LTCX_UI::Polygon_Batch iso_batch;  // the polygons of every drawing, storage kept
    // The .enl atom list: per entry the atom, the operator, its bonded
    // entries (as many as its line holds) and its Cartesian position about
    // iso_centre (x, y, z an entry).
    struct Enl_Entry {
        int atom = 0, operator_number = 1;
        std::vector<int> bonded;
    };
    std::vector<Enl_Entry> enl;
    std::vector<float> enl_cart;
    // Atoms and peaks over the 2D views: the document's atoms expanded to
    // the whole cell once a visit of the window.
    bool atoms_expanded = false;
    LTCX_Atom_Lists::Atom_List_Type cell_atoms;
    // A hard copy is drawn into an image of the page's size (page_size not
    // empty meanwhile), left off the screen.
    LTCX_UI::Pixel_Size page_size{};
    // The last file name of each export, kept for the run.
    std::string export_pdf_name, export_wmf_name, export_ps_name, export_asc_name;
};

struct Settings {
    std::string os_tag = "UNIX";
    char path_separator = '/';
    std::string program_folder;
    bool settings_changed = false;
    std::string browser_command;
    // Environment as the program sees it (filled at start-up; tests set it).
    std::string home, korvel, jorren;
};

struct Jorren_State {
    explicit Jorren_State(LTCX_UI::Kit& k) : kit(k) {}
    LTCX_UI::Kit& kit;
    Fourier_Map map;
    Session_State session;
    Settings settings;
    Plot_State plot;
    // The program started by "Fourier Program" (tests put a fake one here).
    std::string fourier_program = "fourier";
    // The system opener for the help file.
    std::string opener = "xdg-open";
    // Menu states kept by Save_Menu_States.
    std::array<bool, 5> saved_menu_states{};
    bool edit_enabled = false;  // the Edit popup (the kit reports items only)
    int listing_window = LTCX_UI::No_Window;
    std::vector<std::string> args;  // command line without the program name
};

// ---- main program (main_window.cpp) --------------------------------------
int Fourier_GUI_Main(Jorren_State& s);
// The program on a kit: its state made afresh (the settings' home, the
// KORVEL and JORREN folders of the environment) and run on the command
// line's words.
int JORREN_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args);
void Start_Main_Window(Jorren_State& s);
void Save_Menu_States(Jorren_State& s);
void Restore_Menu_States(Jorren_State& s);
void Draw_Title_Screen(Jorren_State& s);
void Show_About(Jorren_State& s);
void Show_Help(Jorren_State& s);
void Print_Text_File(Jorren_State& s);
void Clear_Graphics_Area(Jorren_State& s);
// The Edit and Calculations popups, enabled or disabled together.
void Enable_Edit_And_Calculations(Jorren_State& s, bool on);
// Handles one menu or toolbar command; false when it asks the program to end.
bool Dispatch_Command(Jorren_State& s, int command);
// The exit questions and the directory file.
// False when the user cancels the question before the modifications are
// left: the program goes on.
bool Exit_Path(Jorren_State& s);
const LTCX_UI::Menu& Main_Menu();
const LTCX_UI::Toolbar& Main_Toolbar();
// "Error Message" box; sets error_flag.
void Show_Error_Message(Jorren_State& s, std::string_view text);
void Show_Info_Message(Jorren_State& s, std::string_view text);
bool Ask_Yes_No(Jorren_State& s, std::string_view text);

// ---- map data and readers (map_files.cpp) ---------------------------------
// Runs fourier on an input file, then loads the map of the current
// document; false (message shown) when either failed.
bool Load_Map_Results(Jorren_State& s);
// Reads a whole binary map into the document; false (message shown) on failure.
bool Read_Binary_Map_File(Jorren_State& s, const std::string& path);
bool Allocate_Map_Arrays(Jorren_State& s);
void Build_Plot_Map(Jorren_State& s);
bool Read_Density_Map(Jorren_State& s);
bool Write_Ascii_Section(Jorren_State& s);
// A text map in the layout Write_Ascii_Section writes, as a one-layer map.
bool Read_Ascii_Map(Jorren_State& s);
// The name less its own extension (that of the file part), "." and ext: the
// outputs of x.300K.inp are x.300K.bin, x.300K.fout.
std::string Replace_Extension(std::string_view name, std::string_view ext);
// A file of the working folder named as the user gave it: with the folder
// the user's name held (a relative name of the working folder otherwise).
std::string Given_Name(const Jorren_State& s, const std::string& name);

// ---- settings and directory files (settings.cpp) --------------------------
std::string Settings_Path(const Jorren_State& s);
bool Write_Settings(Jorren_State& s, std::string_view variable = "JORREN");
void Read_Settings(Jorren_State& s, std::string_view variable = "JORREN");
void Default_Level_Styles(Jorren_State& s);
void Work_Directory_File(Jorren_State& s, std::string_view mode = "r");
void Reset_Plot_State(Jorren_State& s);

// ---- running fourier (run_fourier.cpp) -------------------------------------
void Run_Fourier(Jorren_State& s);
void View_Output(Jorren_State& s);

// ---- the Input Data dialog (input_dialog.cpp) ------------------------------
inline constexpr int No_Page = 0, Title_Page = -1;
void Input_Data_Dialog(Jorren_State& s, int page);
void Init_Input_Data(Jorren_State& s);
void Edit_Command(Jorren_State& s, int page);
const std::vector<LTCX_UI::Form_Template>& Input_Data_Pages();
const LTCX_UI::Form_Template& Input_Data_Form();

// ---- input files (input_files.cpp) ----------------------------------------
void Input_Name_From_Argument(Jorren_State& s);
void New_Input(Jorren_State& s);
void Open_Input(Jorren_State& s);
void Save_Input(Jorren_State& s);
void Write_Input_File(Jorren_State& s);
// Writes the directive lines of the document to `path` (through Output_File).
bool Write_Input_Lines(Jorren_State& s, const std::string& path);
// Reads the directive file `path` (relative to the current folder) into the document.
bool Read_Input_File(Jorren_State& s, const std::string& path);
std::string Column_Text(const std::array<int, 9>& columns);

// ---- the plot window (plot/) ----------------------------------------------
void Plot_Fourier_Map(Jorren_State& s);
const LTCX_UI::Menu& Plot_Menu();
const LTCX_UI::Toolbar& Plot_Toolbar_1();
const LTCX_UI::Toolbar& Plot_Toolbar_2();
// Handles one command of the plot window; false when it leaves the window.
bool Plot_Command_Dispatch(Jorren_State& s, int command);
void Reset_Graphics(Jorren_State& s);
void Set_Mode(Jorren_State& s, int mode);
void Layer_Up(Jorren_State& s);
void Layer_Down(Jorren_State& s);
void Next_View_Direction(Jorren_State& s);
// Current layer index of the view direction (1 to n+1), and its n.
int& Current_Layer(Plot_State& p);
int Layer_Axis_Count(const Jorren_State& s);

// Sections (plot/sections.cpp).
void Set_Section_Frame(Jorren_State& s);
void Build_Section(Jorren_State& s);
// Adds layer k of an oblique direction into the section, resampled on the
// Cartesian plot grid.
void Oblique_Layer_Section(Jorren_State& s, int k);
void Draw_Section_Frame(Jorren_State& s);
// The periodic grid: a fractional coordinate folded into [0, 1) (within
// 1e-4 of 0 taken as 0), and its cell m (from 0) of n steps with the
// fraction t within it (a node within 1e-4 counts as the cell's lower end).
double Wrap_Fraction(double x);
int Grid_Cell(double f, int n, double& t);
// Bilinear value of the section at plot position (h, v); false outside.
bool Section_Value_At(const Jorren_State& s, float h, float v, float& value);
void Pointer_Move(Jorren_State& s, double gx, double gy);
void Show_View_Text(Jorren_State& s);
// The layer ranges of adding mode from the dialog's From and To; the
// message when they are refused (empty when accepted).
std::string Layer_Ranges(Plot_State& p, float a, float b);
void Add_Layers_Dialog(Jorren_State& s);
LTCX_Math::Vec3<double> Frac_To_Cart(const Jorren_State& s, const LTCX_Math::Vec3<double>& f);
LTCX_Math::Vec3<double> Cart_To_Frac(const Jorren_State& s, const LTCX_Math::Vec3<double>& c);
// The message that refuses three points as a plane, empty when they define one.
std::string Plane_Points_Message(const Jorren_State& s, const std::array<LTCX_Math::Vec3<double>, 3>& frac);

// Planes (plot/plane.cpp).
LTCX_Math::Vec3<double> Rotate_To_Plane_Frame(const Plot_State& p, const LTCX_Math::Vec3<double>& cart);
LTCX_Math::Vec3<double> Rotate_From_Plane_Frame(const Plot_State& p, const LTCX_Math::Vec3<double>& uvw);
// Sets the plane through three fractional points with the window radius
// (A); false with the refusing message.
bool Set_Plane(Jorren_State& s, const std::array<LTCX_Math::Vec3<double>, 3>& frac, double radius,
               std::string& message);
void Define_Plane_Dialog(Jorren_State& s);
void Plane_Section(Jorren_State& s);

// Drawing (plot/draw_map.cpp).
void Draw_Map(Jorren_State& s);
// The drawn bitmap copied into the window with the status text (not while
// a hard copy's page is drawn).
void Show_Drawing(Jorren_State& s);
// level_values(k) = lo + (hi - lo) k / (n + 1), k = 1..n.
void Compute_Levels(Plot_State& p, float lo, float hi);
LTCX_UI::Colour Level_Colour(const Plot_State& p, int k);  // k from 1
void Draw_Legend(Jorren_State& s);
// Atoms (and peaks when asked) near the section as discs with their labels.
void Draw_Atoms_And_Peaks(Jorren_State& s);
// Paints the background over the corners of the sampled rectangle that lie
// outside an oblique section's parallelogram.
void Mask_Outside_Section(Jorren_State& s);
// Pixel size of what the view is drawn for: the page of a hard copy being
// made, else the window.
LTCX_UI::Pixel_Size View_Size(Jorren_State& s);
// Plot units of one pixel along x and y of the current plot.
LTCX_UI::Point Plot_Units_Per_Pixel(Jorren_State& s);
// Palette colours of atoms on, below and above the section.
// The z scale of the 3D contour view.
inline constexpr long Z_Scale_Colour = 65280;
inline constexpr long Atom_On_Colour = 65535, Atom_Below_Colour = 16744448, Atom_Above_Colour = 255;
// Mouse moves with a button held turn the 3D contour view.
void Rotate_3D_View(Jorren_State& s, double gx, double gy);
extern const std::array<std::array<unsigned char, 3>, 20> Colour_Set_1, Colour_Set_2;

// Dialogs (plot/dialogs.cpp): limits 110, levels 114 (the range read in
// sigma units is stored as densities).
void Limits_Dialog(Jorren_State& s);
void Levels_Dialog(Jorren_State& s);
// The colour set of the levels and the user's 20 colours (112); the line
// type (1 solid, 2 dots, 3 dashes, 4 dot/dash) and width of each level (117).
void Colours_Dialog(Jorren_State& s);
void Level_Style_Dialog(Jorren_State& s);

// The isosurface view (plot/isosurface.cpp).
void Start_IsoSurface(Jorren_State& s);
// Reads <code file>.enl (every entry the file holds, comment lines "!"
// anywhere or none); fewer than 2 lines keep the earlier list. A line
// naming an atom or operator the document lacks is an error with its line.
bool Read_Enl_List(Jorren_State& s);
void Centre_Enl_Atoms(Jorren_State& s);
// The mesh at iso_sigma sigma above the mean (over iso_box when asked), in
// Cartesian A about its centre, the scene unturned;
// false (the library's message shown) when it had to stop short.
bool Build_Iso_Mesh(Jorren_State& s, bool in_box = false);
void Draw_IsoSurface(Jorren_State& s);
// Mode 4's branches of the levels and limits commands: the isosurface's
// level in sigma (120), and a box about a central point (121).
void Iso_Sigma_Dialog(Jorren_State& s);
void Iso_Limits_Dialog(Jorren_State& s);
int Depth_Colour(float z, float z_min, float z_max);
void Rotate_X(Jorren_State& s, double degrees);
void Rotate_Y(Jorren_State& s, double degrees);
void Rotate_Z(Jorren_State& s, double degrees);
// Mouse moves of mode 4: button 1 turns about Y and X, button 3 about Z and zooms.
void Iso_Pointer_Move(Jorren_State& s, double gx, double gy);

// Exports (plot/exports.cpp): the printer is a PDF file, the metafile an SVG
// file; the page files are drawn at the size of an A4 landscape page, a
// point a pixel.
inline constexpr LTCX_UI::Pixel_Size Hard_Copy_Page{842, 595};
void Print_View(Jorren_State& s);
void Export_WMF(Jorren_State& s);
void Export_PS(Jorren_State& s);
void Export_ASC(Jorren_State& s);

}  // namespace Jorren

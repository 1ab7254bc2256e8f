// Orvane, the reciprocal-space visualiser: its records, kept as members of
// one Visualiser object that every routine takes, and the routines' list.
#pragma once

#include <span>
#include <array>
#include <iosfwd>
#include <istream>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/reflections.hpp"
#include "formats/structure_records.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"
#include "ui/message_windows.hpp"
#include "ui/plot_graphics.hpp"
#include "ui/ui.hpp"

namespace Orvane {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using Vec3f = Vec3<float>;
using Mat3f = Mat3<float>;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Reflections_Utilities::Refl_List_Type;

inline constexpr int Max_Planes = 40;
inline constexpr int Max_Cells = 3;

// Menu, toolbar and accelerator numbers.
namespace Cmd {
inline constexpr int Open = 40007, Close = 40010, Edit_Input = 40115, Edit_Any = 40018, Print = 40107,
                     PostScript = 40008, Metafile = 40009, Exit = 40113, View_A = 40114, View_B = 40101,
                     View_C = 40102, I_Obs = 40013, I_Calc = 40014, I_Diff = 40017, Levels = 40028,
                     List_Reflections = 40022, Resolution_Circles = 40012, Change_Cells = 40019,
                     Dynamic_Cell = 40024, Change_Space_Group = 40020, Change_D_Min = 40021, XYZ_Limits = 40025,
                     ED_Angles = 40023, Tolerances = 40029, Determine_Cell = 40027, About = 40005, Help_F1 = 40006,
                     Zone_Axis = 40103, Up = 40104, Down = 40110, Observed = 40105, Absences = 40106,
                     Circles = 40111, Plot_Cell = 40109, Help = 40108, View_2D = 40117, View_3D = 40112,
                     Rotate_XY = 40118, Rotate_Z = 40116, Translate = 40120, Zoom = 40119, New_Centre = 40122;
inline constexpr int Main_Bar = 30101, Bar_2D = 30102, Bar_3D = 30103;
}  // namespace Cmd

struct File_Names {
    std::string Input_File, Job_Code, HKL_File, Ref_File, ELD_File, Export_Base_Name, Edit_File;
};

struct Crystal_Data {
    std::string Title, Laue_Text, Radiation_Text, Radiation_Code;
    int Num_Cells = 0;
    std::array<Cell_Type, Max_Cells> Cells{};
    Space_Group_Type SpG;
    Atom_List_Type Atoms;
    float Wavelength = 0, D_Min = 1, D_Max = 50;
    std::array<float, 6> XYZ_Limits{};  // x min, x max, y min, y max, z min, z max
    float Ang_Tol = 3.0f, D_Tol = 0.2f, Rec_Tol = 0.002f;
    float Int_Min = 0, Int_Max = 1.0e30f;
};

// A REFFIL spot: real indices, three zeros, intensity.
using Spot_Entry = std::array<float, 7>;
// An ANGFIL entry: gamma or 2theta, nu, omega, chi, phi, pixel x, pixel y,
// intensity, scattering vector.
using Angle_Entry = std::array<float, 11>;
namespace Angle_Slot {
inline constexpr int Gamma = 0, Nu = 1, Omega = 2, Chi = 3, Phi = 4, Pix_X = 5, Pix_Y = 6, Intensity = 7, Z1 = 8;
}

struct Reflection_Data {
    Refl_List_Type Reflections;
    // The count the main program tests to show values; the spot and angle
    // generators set it without entries, so it is kept apart from the list,
    // whose entries always match its own count.
    int Reflection_Count = 0;
    std::vector<Spot_Entry> Spot_List;
    std::vector<Angle_Entry> Angle_List;
    int Num_Observations = 0;
    Refl_List_Type Plane_Nodes;
    std::vector<Vec3f> Node_Coords;
};

struct Point_Data {
    int Num_Points = 0;
    std::vector<std::array<float, 5>> Point_Table;  // x, y, z, value, d-spacing
    std::vector<bool> Point_Visible;
    std::vector<Vec3<int>> Point_HKL;
};

struct Axes_Data {
    Mat3f Plane_Matrix{}, Lattice_Matrix{}, Axes_Inverse{};
    std::array<std::array<float, 12>, Max_Cells> Cell_Axes{};
    std::array<std::array<float, 12>, Max_Cells> Cell_Axes_View{};
    float Max_Symbol_Size = 0;
    // The first cell's record as the cell dialogs left it; the spots of
    // the planes turn with it.
    std::array<float, 12> Spot_Axes{};
};

struct Instrument_Data {
    int Geometry_Code = -1;
    float Det_Sample_Dist = 0;
    std::string PSD_Name;  // the library's detector record has no name
};

struct ED_Plane {
    float U1_Module = 0, U2_Module = 0, U1_U2_Angle = 0, Ref_Angle = 0;
    Vec3<int> U1_HKL{}, U2_HKL{};
    char Cent_Type = 'P';
    bool Selected = false;
    int Spot_10 = 0, Spot_01 = 0;  // point numbers from 1, 0 for none
};

struct ED_Plane_Data {
    int Num_Planes = 0;
    std::array<ED_Plane, Max_Planes> Planes{};
    std::array<std::string, Max_Planes> Plane_Labels{};
    int Max_Unindexed = 0;
    float Camera_Constant = 1.0f;
    std::array<Vec3<int>, Max_Planes> Zone_Axes{};
};

struct View_State {
    bool Mode_2D = false, Mode_3D = false;
    bool Show_Intensities = false, Show_Absences = false, Show_Circles = false, Show_Cell = false;
    std::array<bool, Max_Cells> Cell_Plot_Flags{}, Cell_Move_Flags{true, true, true};
    int Intensity_Mode = 0;
    int View_Direction = 0;
    std::array<int, 4> Layer{};
    std::array<std::array<int, 2>, 4> Layer_Range{};
    std::array<Vec3f, 2> Plane_Basis{};
    std::array<bool, 4> Mouse_Tool{};
    bool Drag_Active = false;
    // Where the last drag step ended: pixels (x right, y down), then plot
    // units (graphics units in the node-plot window).
    std::array<float, 4> Drag_Start{};
    int Drag_Code = 4;  // what a 3D rotation turns: 4 all, 5 the drawn cells, 6 the points
    float Zoom = 1, Pan_X = 0, Pan_Y = 0, View_Scale = 1;
    std::array<float, 4> Plot_Limits{};  // x min, x max, y min, y max (reciprocal Angstrom)
    Mat3f View_Rotation{}, Spot_Rotation{};
    Vec3<int> Selected_HKL{}, Hover_HKL{};
    LTCX_UI::Window_Id Child_Window = -1;
    LTCX_UI::Image_Id Plot_Bitmap = 0;
    bool Exit_Requested = false, Input_Error = false, Angles_Loaded = false, ED_Loaded = false;
    bool ED_Dialog_Open = false, Cell_Dialog_Open = false;
    // The dialogs 106, 112 and 115 shown beside the main window now.
    std::array<bool, 3> Live_Shown{};
};

// An RGB number r + 256 g + 65536 b, components 0 to 255.
constexpr long RGB(int r, int g, int b) { return long(r) + 256L * g + 65536L * b; }

// The intensity levels of both views, level 1 first.
inline constexpr std::array<long, 20> Level_Colour_Table = {
    RGB(0, 255, 0),     RGB(0, 0, 251),     RGB(23, 23, 255),   RGB(62, 62, 255),   RGB(31, 131, 184),
    RGB(78, 176, 214),  RGB(128, 128, 255), RGB(3, 222, 222),   RGB(103, 254, 213), RGB(10, 245, 169),
    RGB(10, 245, 128),  RGB(16, 248, 33),   RGB(135, 222, 18),  RGB(199, 247, 53),  RGB(234, 234, 0),
    RGB(255, 255, 0),   RGB(255, 62, 62),   RGB(255, 60, 60),   RGB(255, 0, 0),     RGB(223, 0, 0)};
inline constexpr std::array<long, 10> Circle_Colour_Table = {
    RGB(0, 0, 255),   RGB(0, 128, 255), RGB(0, 255, 255), RGB(128, 255, 128), RGB(0, 255, 64),
    RGB(255, 128, 0), RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 0, 0),       RGB(255, 255, 255)};
// Per cell the colours of its three line families (a*, b*, c*).
inline constexpr std::array<std::array<long, 3>, Max_Cells> Cell_Line_Colour_Table = {
    {{RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0)},
     {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)},
     {RGB(0, 0, 191), RGB(0, 0, 251), RGB(3, 222, 222)}}};
// The seven bands of the node surface, lowest first.
inline constexpr std::array<long, 7> Surface_Colour_Table = {RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                                                             RGB(0, 0, 255),   RGB(0, 255, 255), RGB(255, 0, 255),
                                                             RGB(255, 255, 255)};

struct Resolution_Circle {
    long Colour = 0;
    float D = -1;  // Angstrom; -1 unset
};

// What the drawings of both views take besides the crystal: colours,
// circles, the zone axis, the cells' ranges and the node-plot angles.
struct Plot_Settings {
    long Grid_Colour = RGB(255, 0, 0), Node_Colour = RGB(255, 255, 255), Absence_Colour = RGB(255, 0, 255);
    std::array<long, 20> Level_Colours = Level_Colour_Table;
    std::array<Resolution_Circle, 10> Circle_List = [] {
        std::array<Resolution_Circle, 10> c{};
        for (int k = 0; k < 10; ++k) c[k].Colour = Circle_Colour_Table[k];
        return c;
    }();
    int Circle_Count = 0;
    std::array<float, 18> Level_Radii{};
    std::string Layer_Label;
    Vec3<int> Zone_UVW{0, 0, 1}, Zone_Vector_1{1, 0, 0}, Zone_Vector_2{0, 1, 0};
    // Per cell and axis the lowest and highest lattice index drawn.
    std::array<std::array<std::array<int, 2>, 3>, Max_Cells> Cell_Ranges = {
        {{{{0, 1}, {0, 1}, {0, 1}}}, {{{0, 1}, {0, 1}, {0, 1}}}, {{{0, 1}, {0, 1}, {0, 1}}}}};
    std::array<std::array<long, 3>, Max_Cells> Cell_Line_Colours = Cell_Line_Colour_Table;
    float Surface_Elevation = 22.5f, Surface_Azimuth = 0;
    std::string Child_Title;  // of the node-plot window
    // The plane could not be fitted (no node, or all on one line).
    bool Plane_Unfit = false;
};

struct Settings {
    std::string OS_Tag = "UNIX";
    char Separator = '/';
    std::string Suite_Folder, Start_Directory, Last_Directory;
};

// The working values of the dynamic-cell dialog, one entry per parameter
// a, b, c, alpha, beta, gamma: the values edited, those a slider at 0
// gives and the divisors of the slider positions.
struct Dynamic_Cell_Data {
    std::array<float, 6> Cell_Edit{}, Cell_Reference{};
    std::array<float, 6> Slider_Scale{100, 100, 100, 100, 100, 100};
    std::string Crystal_System_Text, Range_Text_Lengths = "100%", Range_Text_Angles = "100%";
};

// Work arrays of the 3D view, kept between repaints so a mouse step
// allocates nothing.
struct Lattice_Scratch {
    std::vector<float> depth;
    std::vector<int> order;
    std::vector<LTCX_UI::Disc> discs;
};

// Work arrays of the node plot: the gathered spots, the grid and what the
// contour and surface drawings build from it.
struct Node_Plot_Work {
    std::vector<double> x, y, z, values;
    LTCX_UI::Grid_Values grid;
    LTCX_Math::Matrix<float> section, points;
    std::vector<float> axis_x, axis_y;
    LTCX_UI::Polygon_Batch batch;
    std::vector<std::pair<double, int>> order;
};

struct Visualiser {
    explicit Visualiser(LTCX_UI::Kit& k);
    LTCX_UI::Kit& kit;
    std::ostream* console;  // the " => " report lines; standard output unless a test taps it
    LTCX_Message_Windows::Message_Windows_State windows;
    File_Names files;
    Crystal_Data crystal;
    Reflection_Data refl;
    Point_Data points;
    Axes_Data axes;
    Instrument_Data instrument;
    ED_Plane_Data ed;
    View_State view;
    Plot_Settings plot;
    Dynamic_Cell_Data dynamic;
    Settings settings;
    Lattice_Scratch scratch;
    Node_Plot_Work node_plot;
    std::vector<std::string> command_line;  // the arguments after the program name
};

// ---- main program and commands
int Visualiser_Main(Visualiser& v);
// The program on a kit: its visualiser made afresh and run on the command line's words.
int ORVANE_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args);
void Open_Main_Window(Visualiser& v);
void Event_Loop(Visualiser& v);
void Menu_Command(Visualiser& v, int command);
void Open_Command(Visualiser& v);
void Close_Command(Visualiser& v);
void Reset_State(Visualiser& v);
void Refresh_Plane_View(Visualiser& v);
void Refresh_3D_View(Visualiser& v);
void Show_Cell_Status(Visualiser& v, const Cell_Type& cell);
void Show_Space_Group_Status(Visualiser& v, const Space_Group_Type& spg);
void Show_HKL_Status(Visualiser& v, const Vec3<int>& hkl);
void Show_About_Box(Visualiser& v);
void Calculate_Cell_Button(Visualiser& v);
LTCX_UI::Menu Visualiser_Menu();
LTCX_UI::Toolbar Visualiser_Toolbar(int id);
void Show_Error(Visualiser& v, const std::string& text);

// ---- settings, command line, file selection, editor
std::string Settings_Path(const Visualiser& v, bool writing);
void Read_Settings(Visualiser& v);
void Write_Settings(Visualiser& v);
void Read_Command_Line(Visualiser& v);
bool Select_Input_File(Visualiser& v);  // false: the user cancelled
void Edit_Input_File(Visualiser& v);
void Edit_Any_File(Visualiser& v);

// ---- readers
void Read_ED_Plane_File(Visualiser& v, std::istream& in);
void Read_Input_File(Visualiser& v);
// The reader's body on lines already in memory (the fuzz target's door);
// the files named in them are looked for in the current folder.
void Read_Input_Lines(Visualiser& v, LTCX_Structure_Files::File_Lines_Type& lines);
// The spot file (REFFIL) and the angle file (ANGFIL, read for the
// diffractometer geometry v.instrument.Geometry_Code) as the input file's
// reader reads them: false, the error shown, when the file does not read.
bool Read_Spot_List(Visualiser& v, const std::string& name);
bool Read_Angle_List(Visualiser& v, const std::string& name);

// ---- nodes, frames and points
Mat3f Plane_Frame(Visualiser& v, const Vec3f& u, const Vec3f& w, const Cell_Type& cell);
void Generate_Plane_Nodes(Visualiser& v, const Vec3f& u, const Vec3f& w);
void Generate_Lattice_Nodes(Visualiser& v);
void Set_Layer_Ranges(Visualiser& v);
void Set_Cell_Axes(Visualiser& v);
void Generate_ED_Spots(Visualiser& v, const Mat3f* rotation = nullptr);
void Angles_To_Points(Visualiser& v, const Mat3f* rotation = nullptr);
void Load_Reflection_Points(Visualiser& v);
bool Find_Cells(Visualiser& v);

// Rounding half away from zero, the rule of the reciprocal-space code.
inline int Nint(float x) { return x >= 0 ? int(x + 0.5f) : -int(-x + 0.5f); }
inline int Nint(double x) { return x >= 0 ? int(x + 0.5) : -int(-x + 0.5); }
// x G y for index vectors in a metric tensor.
float Metric_Product(const Vec3f& x, const Vec3f& y, const Mat3f& g);
// m x, m^T x and a b for the 3 x 3 single-precision frames.
inline Vec3f Times(const Mat3f& m, const Vec3f& x) {
    return {m[0][0] * x[0] + m[0][1] * x[1] + m[0][2] * x[2], m[1][0] * x[0] + m[1][1] * x[1] + m[1][2] * x[2],
            m[2][0] * x[0] + m[2][1] * x[1] + m[2][2] * x[2]};
}
inline Vec3f Transposed_Times(const Mat3f& m, const Vec3f& x) {
    return {m[0][0] * x[0] + m[1][0] * x[1] + m[2][0] * x[2], m[0][1] * x[0] + m[1][1] * x[1] + m[2][1] * x[2],
            m[0][2] * x[0] + m[1][2] * x[1] + m[2][2] * x[2]};
}
inline Mat3f Product(const Mat3f& a, const Mat3f& b) {
    Mat3f c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// ---- drawing, dialogs and mouse
void Reset_Graphics(Visualiser& v);
void Draw_Title_Screen(Visualiser& v);
void Fit_Plot_To_Window(Visualiser& v);
void Draw_Reciprocal_Plane(Visualiser& v);
void Draw_Plane_Axes_Legend(Visualiser& v);
// The level (1 to levels) of a value in steps of `step` above vmin; a zero
// step gives level 1.
int Intensity_Level(float value, float vmin, float step, int levels);
// Graphics units and plot units made one: the rectangle spans the whole
// graphics area, so lines, discs and arrows share the same numbers.
void Set_User_Units(LTCX_UI::Kit& kit, double x1, double y1, double x2, double y2);
void Restore_User_Units(LTCX_UI::Kit& kit, const LTCX_UI::Drawing_State& saved);
void Draw_Lattice_3D(Visualiser& v);
void Set_Spot_Rotation(Visualiser& v);
void Plot_Node_Data(Visualiser& v, const Vec3<int>& hkl, int mode);
// The spots of the layer near the node into w.x, w.y (the two in-plane
// indices) and w.z (the intensity), at most 1000; their number.
int Gather_Node_Spots(Visualiser& v, const Vec3<int>& hkl, Node_Plot_Work& w);
void Mouse_Move(Visualiser& v, const LTCX_UI::Message& m);
// A drag's selection code from the keys held: Shift 5, Control 6, else 4.
int Drag_Code(const LTCX_UI::Message& m);
// The pointer of a mouse message as Drag_Start keeps it.
std::array<float, 4> Drag_Point(Visualiser& v, const LTCX_UI::Message& m);
bool Dialog_Intensity_Levels(Visualiser& v);
bool Dialog_Resolution_Circles(Visualiser& v);
bool Dialog_Unit_Cell(Visualiser& v);
void Dialog_Dynamic_Cell(Visualiser& v);
bool Dialog_Space_Group(Visualiser& v);
bool Dialog_Resolution(Visualiser& v);
bool Dialog_XYZ_Limits(Visualiser& v);
void Dialog_ED_Angles(Visualiser& v);
bool Dialog_Tolerances(Visualiser& v);
void Dialog_Cells_Settings(Visualiser& v);
int Dialog_Zone_Axis(Visualiser& v);
void Read_Cell_Ranges(Visualiser& v);
void Apply_ED_Angles(Visualiser& v);
void Set_Cell_Field_States(Visualiser& v);
// Status -1 while working, 0 when done; the message names a refused cell.
void Apply_Dynamic_Cell(Visualiser& v, int& status, std::string& message);
// A change of a field of the dialogs that stay open, by its two field
// numbers (both the grid's for a grid cell); different numbers do nothing.
void Field_Changed(Visualiser& v, int field1, int field2);
// The dialogs that stay open beside the main window (106, 112, 115): a
// message of one of them served (false for another form's), and one closed.
bool Is_Live_Dialog(int form);
bool Live_Dialog_Message(Visualiser& v, const LTCX_UI::Form_Message& m);
void Close_Live_Dialog(Visualiser& v, int id);

}  // namespace Orvane

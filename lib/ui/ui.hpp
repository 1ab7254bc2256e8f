// The GUI layer of the suite's desktop programs.
//
// A program talks to one Kit: it opens the main window with a menu given as
// data, splits it into panes, appends lines to read-only text panes, asks
// through modal message boxes and file selectors, shows dialogs described as
// tables, takes the next message from the message loop and draws 2D
// graphics and presentation plots into windows or off-screen images.
// Two backends implement it: Recording_Kit (recording_kit.hpp), which
// records every call and answers from a script, for tests without a
// display, and Qt_Kit (qt/qt_kit.hpp) for the desktop.
//
// Coordinates. Graphics units map the graphics area, a rectangle given as
// fractions of the current target (0 to 1 both ways by default, x to the
// right, y upwards). The plot area of the presentation plots is given as
// fractions of the graphics area (0.15 to 0.85 by default) and carries the
// plot's user units. Mouse positions arrive in graphics units. The drawing
// settings (area, units, plot frame, colour, fill, exclusive-or, text size)
// belong to the kit, not to a target: a plot set up while a window is
// selected is drawn with the same frame into an image of that window's size.
//
// Failures (an unknown colour name, a field that is not in the loaded
// dialog) are reported through ERR_UI; the kit never throws.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"
#include "ui/model.hpp"
#include "ui/launcher_frame.hpp"
#include "ui/frame.hpp"
#include "ui/forms.hpp"
#include "ui/line_style.hpp"
#include "ui/modeless.hpp"
#include "ui/run_time_frame.hpp"
#include "ui/view3d.hpp"

namespace LTCX_UI {

// Types of the contour and polygon block (plot_graphics.hpp).
struct Contour_Level;
struct Grid_Values;
struct Polygon_Batch;
struct Legend_Entry;
// Types of the presentation graphs (presentation.hpp).
struct Histogram_Set;
struct Polar_Set;
struct Pie_Chart;

LTCX_MODULE_ERR_STATE(ERR_UI, ERR_UI_Mess, Init_Err_UI)

using Window_Id = int;  // Main_Window, or a pane or child window the kit opened
using Image_Id = int;   // an off-screen image; 0 is none
inline constexpr Window_Id Main_Window = 0;
inline constexpr Window_Id No_Window = -1;

struct Pixel_Size {
    int width = 0, height = 0;
    bool operator==(const Pixel_Size&) const = default;
};

struct Point {
    double x = 0, y = 0;
};

// ---------------------------------------------------------------- colours

struct Colour {
    unsigned char red = 0, green = 0, blue = 0;
    bool operator==(const Colour&) const = default;
};

// RGB numbers hold red in the lowest byte: 255 red, 32768 green,
// 16711680 blue, 16777215 white, 0 black.
Colour Colour_From_RGB(long rgb_number);
long RGB_Number(Colour c);
// Black, White, Red, Green, Blue, Yellow, Cyan, Magenta, Grey (any case);
// false for another name.
bool Colour_By_Name(std::string_view name, Colour& c);

struct Colour_Choice {
    bool confirmed = false;
    Colour colour;
};

// ---------------------------------------------------------------- windows and menus

// A menu command (id not 0) or a popup (id 0, items below it).
struct Menu_Item {
    int id = 0;
    std::string text;
    bool checked = false;
    std::vector<Menu_Item> items;
};
using Menu = std::vector<Menu_Item>;

inline Menu_Item Command(int id, std::string text, bool checked = false) {
    return Menu_Item{id, std::move(text), checked, {}};
}
inline Menu_Item Popup(std::string text, std::vector<Menu_Item> items) {
    return Menu_Item{0, std::move(text), false, std::move(items)};
}
// A line between the items of a popup: no id, no text, no items.
inline Menu_Item Separator() { return Menu_Item{}; }
// A text shown in a menu as it stands (a file's path): each '&' doubled, so
// that none is taken for the mark of an access key.
inline std::string Menu_Text_As_Is(std::string_view text) {
    std::string t;
    for (const char c : text) t += c == '&' ? std::string("&&") : std::string(1, c);
    return t;
}

struct Main_Window_Spec {
    std::string title;
    double screen_fraction = 0.7;  // width and height as fractions of the screen's
    bool resizable = true;
    Menu menu;
    // Pixel size of the window; when both are positive they stand in place
    // of screen_fraction.
    int width = 0, height = 0;    // Screen position of the window's frame; -1 leaves it to the kit.
    int x = -1, y = -1;
    // The client area's colour before anything is drawn (white without).
    bool has_background = false;
    Colour background{255, 255, 255};
};

struct Child_Window_Spec {
    std::string title;
    int width = 0, height = 0;  // pixels; 0 leaves it to the kit
    int x = -1, y = -1;         // screen position; -1 leaves it to the kit
};

enum class Split_Direction { Stacked, Side_By_Side };

// ---------------------------------------------------------------- boxes and selectors

enum class Buttons { Ok, Yes_No, Ok_Cancel, Yes_No_Cancel };  // Yes_No_Cancel: a save question
enum class Icon { Stop, Question, Exclamation, Information };
enum class Answer { Ok, Yes, No, Cancel };

struct Message_Box {
    std::string text, caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
    int default_button = 1;  // 1 the first button (OK or Yes), 2 the second
};

class Kit;
// A refusal of what a form holds that names the field: `message`, and on a
// line of its own the refusal of the read that failed (Form_Read_Failure),
// when one did.
std::string With_Failed_Read(Kit& kit, std::string_view message);
// After a form's number fields are read on its OK: true when every read
// since the flag was last cleared held a number; else the refusal naming
// the field shown in a box of that caption, and false: the caller takes
// nothing and keeps the form open. With `blanks_allowed`, a field left
// blank (which the caller takes as none given) is no refusal.
bool Reads_Taken(Kit& kit, std::string_view caption, bool blanks_allowed = false);
// Before a form's OK is taken: its real and whole-number fields (of the
// selected form) all hold numbers; else the first that does not is refused
// as Reads_Taken does, and false.
bool Numbers_Held(Kit& kit, std::initializer_list<int> reals, std::initializer_list<int> integers,
                  std::string_view caption);
// A field of the selected form typed with exactly `out.size()` numbers in
// free format (blanks or commas between, a Fortran d exponent too): empty
// with them in `out`; else its refusal naming the field (none given too),
// `out` untouched. More numbers than wanted are refused, not passed over:
// "0,5 0,25 0" is no point 0 5 0.
std::string Typed_Reals(Kit& kit, int id, std::span<float> out);
struct Dialog_Template;
// Dialog_Wait for the dialog loaded from `t`: an OK (button 1) while one of
// its real fields holds no number is refused in a box naming the field
// (the label of the table beside it), and the dialog waits again; so too
// while `check`, when given, refuses what the fields hold (its text, naming
// the field; empty takes them). The button pressed otherwise.
int Dialog_Wait_For_Numbers(Kit& kit, const Dialog_Template& t, std::initializer_list<int> reals,
                            std::string_view caption, const std::function<std::string()>& check = {});
// The name the user reads for field `id` of a dialog's table (Field_Name).
std::string Dialog_Field_Name(const Dialog_Template& t, int id);
// A dialog's table as a form's: its labels, frames and fields (edit and
// spin fields as edit fields, check boxes), the rest as push buttons.
Form_Template Dialog_As_Form(const Dialog_Template& t);

// The number a caller that keeps the old convention compares with: 1 for
// OK and Yes, 2 for No and Cancel.
inline int Button_Number(Answer a) { return a == Answer::No || a == Answer::Cancel ? 2 : 1; }

struct File_Filter {
    std::string name;
    std::vector<std::string> patterns;
    bool operator==(const File_Filter&) const = default;
};
// "Name|*.a;*.b|Other|*.c|" into its pairs; blanks around patterns dropped.
std::vector<File_Filter> Parse_Filter(std::string_view filter);

struct File_Request {
    std::string title, filter, initial_name, folder;
};
struct File_Choice {
    bool confirmed = false;
    std::string path;  // full path of the chosen file when confirmed
};

// ---------------------------------------------------------------- dialogs as data

enum class Control_Kind {
    Group_Box,
    Label,
    Edit_Field,
    Integer_Spin,
    Check_Box,
    Push_Button,
    Default_Push_Button,
    Text_Box  // several lines of editable text (modeless.hpp)
};

// Positions and sizes in dialog units: a quarter of the dialog font's mean
// character width across, an eighth of its height down.
struct Dialog_Control {
    int id = 0;
    Control_Kind kind = Control_Kind::Label;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Dialog_Template {
    int id = 0;
    std::string caption;
    std::string font_name;
    int font_size = 8;  // points
    int width = 0, height = 0;
    std::vector<Dialog_Control> controls;
    int cancel_id = 2;  // the button that closing the dialog from its frame stands for
};

const Dialog_Control* Find_Control(const Dialog_Template& t, int id);

// ---------------------------------------------------------------- messages

enum class Message_Type { Menu_Command, Mouse_Down, Mouse_Up, Mouse_Move, Expose, Resize, Close_Request };
// The wheel's steps come as presses of Wheel_Forward (away from the user)
// and Wheel_Back, one a notch, with no release.
enum class Mouse_Button { None, Left, Middle, Right, Wheel_Forward, Wheel_Back };

struct Message {
    Message_Type type = Message_Type::Close_Request;
    Window_Id window = Main_Window;
    int command = 0;  // Menu_Command
    Mouse_Button button = Mouse_Button::None;
    double x = 0, y = 0;        // mouse position in graphics units
    int width = 0, height = 0;  // Resize: new pixel size
    // Mouse messages: the modifier keys held (a drag's kind may depend on
    // them).
    bool shift = false, control = false;
    // Mouse_Up ending a left-button drag in a window with a rubber band
    // (Kit::Set_Rubber_Band): the band ran from (start_x, start_y) to (x, y).
    bool dragged = false;
    double start_x = 0, start_y = 0;
    // Mouse_Up ending the marking of lines in a text pane that reports it
    // (Kit::Report_Marked_Lines); Kit::Marked_Lines gives them.
    bool text_marked = false;
};

// ---------------------------------------------------------------- modeless forms
// What the wait on the windows and the modeless forms together gives
// (Kit::Wait_Any_Message): a window's message (mouse, menu, the buttons of
// the Modeless_Load dialogs), a form's message, or none when the time ran
// out.
enum class Any_Source { None, Window, Form };
struct Any_Message {
    Any_Source source = Any_Source::None;
    Message window;     // Any_Source::Window
    Form_Message form;  // Any_Source::Form
};
inline constexpr int Wait_Forever = -1;

// ---------------------------------------------------------------- drawing

enum class Fill_Mode { Outline, Solid };
// Error_Bars: a vertical bar at each point (Data_Set::error).
enum class Plot_Style { Markers, Lines, Error_Bars };
// The filled shapes after Cross are the markers of the plot preferences
// (line_style.hpp block of the kit).
enum class Marker_Shape {
    Filled_Square,
    Plus,
    Cross,
    Filled_Circle,
    Filled_Triangle_Up,
    Filled_Triangle_Down,
    Filled_Diamond,
    Filled_Hexagon,
    Filled_Octagon
};
enum class Axis_Style { Line_Only, Ticks, Ticks_And_Numbers };

// A read-only view of float or double values, so both kinds of arrays plot
// without a copy; the array must outlive the call that draws it.
class Values {
  public:
    Values() = default;
    Values(std::span<const double> v) : d_(v.data()), n_(v.size()) {}
    Values(std::span<const float> v) : f_(v.data()), n_(v.size()) {}
    Values(const std::vector<double>& v) : Values(std::span<const double>(v)) {}
    Values(const std::vector<float>& v) : Values(std::span<const float>(v)) {}
    std::size_t size() const { return n_; }
    double operator[](std::size_t k) const { return d_ ? d_[k] : double(f_[k]); }

  private:
    const double* d_ = nullptr;
    const float* f_ = nullptr;
    std::size_t n_ = 0;
};

struct Data_Set {
    Values x, y;  // plot units; the shorter length counts
    Plot_Style style = Plot_Style::Markers;
    Colour colour;
    Marker_Shape marker = Marker_Shape::Filled_Square;
    double marker_width = 0.01, marker_height = 0.01;  // fractions of the graphics area
    // Error bars: from y - error_scale * error to y + error_scale * error in
    // the set's colour and the current line style; missing errors count 0.
    Values error = {};
    double error_scale = 1;
    // Error bars: a cap across each end of this half width in plot units
    // (0: none).
    double error_cap = 0;
};

struct Segment {
    double x1, y1, x2, y2;
};

// A filled disc of a batch (Kit::Plot_Discs): centre and radius in plot
// units, its own colour.
struct Disc {
    double x = 0, y = 0, radius = 0;
    Colour colour;
};

// Where a plot's data stand in a window: data x1 at graphics x gx1 and x2
// at gx2, linear between, and likewise y (Kit::Set_Data_Axes).
struct Data_Axes {
    double x1 = 0, gx1 = 0, x2 = 1, gx2 = 1;
    double y1 = 0, gy1 = 0, y2 = 1, gy2 = 1;
};

struct Axes {
    double x_axis_at = 0;  // plot y where the x axis lies
    double y_axis_at = 0;  // plot x where the y axis lies
    Axis_Style style = Axis_Style::Ticks_And_Numbers;
};

// What the drawing calls share; both backends keep one and map through it.
struct Drawing_State {
    double area_x1 = 0, area_y1 = 0, area_x2 = 1, area_y2 = 1;              // fractions of the target
    double units_x1 = 0, units_y1 = 0, units_x2 = 1, units_y2 = 1;          // graphics units
    double plot_x1 = 0.15, plot_x2 = 0.85, plot_y1 = 0.15, plot_y2 = 0.85;  // of the area
    double user_x1 = 0, user_x2 = 1, user_y1 = 0, user_y2 = 1;              // plot units
    Colour colour;
    Fill_Mode fill = Fill_Mode::Outline;
    bool exclusive_or = false;
    double text_width = 0.01, text_height = 0.02;  // fractions of the area

    Point Graphics_To_Plot(Point g) const;
    Point Plot_To_Graphics(Point p) const;
    // Pixel position (x right, y down, pixel k spans k to k + 1) of a point
    // in graphics units on a target of the given size, and back.
    Point Graphics_To_Pixel(Point g, Pixel_Size target) const;
    Point Pixel_To_Graphics(Point px, Pixel_Size target) const;
};

// Tick positions of an axis from lo to hi: steps of 1, 2 or 5 times a power
// of ten, about `count` intervals, every tick within the range. Returns the
// step through `step`.
std::vector<double> Axis_Ticks(double lo, double hi, int count, double& step);
// A tick number written with as many decimals as the step needs.
std::string Tick_Label(double value, double step);

// ---------------------------------------------------------------- the kit

class Kit {
  public:
    virtual ~Kit() = default;

    // Program and windows.
    virtual bool Open_Main_Window(const Main_Window_Spec& spec) = 0;
    virtual void Close() = 0;
    virtual Pixel_Size Screen_Size() = 0;
    virtual Pixel_Size Window_Size(Window_Id w) = 0;
    virtual void Set_Menu_Check(int id, bool checked) = 0;
    virtual bool Menu_Check(int id) = 0;
    // Replaces the drawing surface of `w` by `panes` panes; their ids.
    virtual std::vector<Window_Id> Split_Window(Window_Id w, Split_Direction d, int panes) = 0;
    virtual Window_Id Open_Child_Window(const Child_Window_Spec& spec) = 0;
    virtual void Close_Child_Window(Window_Id w) = 0;
    // ------------------------------------------------ child-window frame
    // A toolbar along the top of a child window (Open_Child_Window) and a
    // status bar along its bottom: the buttons come through Wait_Message as
    // Menu_Command messages of that window, and start enabled. Both go with
    // the window.
    virtual void Show_Child_Toolbar(Window_Id w, const Toolbar& bar) = 0;
    virtual void Set_Child_Button_Enabled(Window_Id w, int id, bool enabled) = 0;
    virtual bool Child_Button_Enabled(Window_Id w, int id) = 0;  // false for no such button
    // Status parts numbered from 1, widths in pixels, the last 0 the rest.
    virtual void Set_Child_Status_Parts(Window_Id w, std::span<const int> widths) = 0;
    virtual void Set_Child_Status_Text(Window_Id w, int part, std::string_view text) = 0;
    virtual std::string Child_Status_Text(Window_Id w, int part) = 0;
    // The on-off mark of a toolbar button (and of the menu item of the same
    // id), off when the toolbar is shown and set by the program alone;
    // ERR_UI for no such button.
    virtual void Set_Child_Button_Checked(Window_Id w, int id, bool checked) = 0;
    virtual bool Child_Button_Checked(Window_Id w, int id) = 0;
    // ------------------------------------------------ (end of child-window frame)

    // Text panes: a read-only pane on no file; lines are only appended.
    virtual bool Open_Text_Pane(Window_Id w) = 0;
    virtual void Append_Line(Window_Id w, std::string_view line) = 0;
    virtual std::size_t Text_Length(Window_Id w) = 0;
    virtual std::string Pane_Text(Window_Id w) = 0;  // lines joined by '\n'

    // Modal boxes and selectors.
    virtual Answer Show_Message_Box(const Message_Box& box) = 0;
    // While on, no one is at the screen (a command file runs): a box,
    // selector or dialog that would wait for an answer is told instead, and
    // on the desktop kit ends the program at once with exit code 1 and its
    // text on standard error, rather than waiting for someone to close it.
    virtual void Run_Unattended(bool on) = 0;
    virtual File_Choice Select_Open_File(const File_Request& request) = 0;

    // Dialogs: one loaded at a time.
    virtual bool Dialog_Load(const Dialog_Template& t) = 0;
    virtual void Dialog_Show() = 0;
    virtual int Dialog_Wait() = 0;  // id of the push button pressed
    virtual std::string Dialog_Get_String(int id) = 0;
    virtual int Dialog_Get_Integer(int id) = 0;
    virtual bool Dialog_Get_Check_Box(int id) = 0;
    virtual void Dialog_Put_String(int id, std::string_view text) = 0;
    virtual void Dialog_Put_Integer(int id, int value) = 0;
    virtual void Dialog_Put_Check_Box(int id, bool checked) = 0;
    virtual void Dialog_Unload() = 0;

    // The message loop.
    virtual Message Wait_Message() = 0;
    // Mouse moves and button releases are reported only while switched on.
    virtual void Report_Mouse_Moves(bool on) = 0;
    // Serves pending events (repaints) so a long computation inside a
    // handler can show its progress between steps.
    virtual void Process_Pending() = 0;

    // Targets: a window or an off-screen image.
    virtual void Select_Window(Window_Id w) = 0;
    virtual Image_Id Create_Image(Pixel_Size size) = 0;
    virtual void Select_Image(Image_Id image) = 0;
    virtual void Copy_Image(Image_Id image, Window_Id w) = 0;  // at the window's origin
    virtual void Destroy_Image(Image_Id image) = 0;

    // 2D drawing on the selected target, in graphics units.
    virtual void Set_Area(double x1, double y1, double x2, double y2);
    virtual void Set_Units(double x1, double y1, double x2, double y2);
    virtual void Clear() = 0;  // the graphics area of the target, white
    virtual void Set_Colour(Colour c);
    bool Set_Colour_By_Name(std::string_view name);  // false (and ERR_UI) when unknown
    void Set_Colour_RGB(long rgb_number) { Set_Colour(Colour_From_RGB(rgb_number)); }
    virtual void Set_Exclusive_Or(bool on);
    virtual void Set_Fill(Fill_Mode mode);
    virtual void Rectangle(double x1, double y1, double x2, double y2) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void Set_Text_Size(double width, double height);
    virtual void Text(double x, double y, std::string_view text) = 0;
    virtual Point Graphics_To_Plot(double x, double y);
    virtual Point Plot_To_Graphics(double x, double y);
    // The data axes of the plot just drawn in `w`, told so that a scripted
    // user can click at a point given in the plot's data; nothing is drawn
    // (the Qt kit keeps the last told for the window, the others nothing).
    virtual void Set_Data_Axes(Window_Id /*w*/, const Data_Axes& /*axes*/) {}
    // The plot units set last told as those data axes: the data at the
    // corners of the plot area.
    void Set_Data_Axes_Of_Plot(Window_Id w);

    // Presentation plots, in plot units.
    virtual void Set_Plot_Area(double x1, double x2, double y1, double y2);
    virtual void Set_Plot_Units(double x1, double x2, double y1, double y2);
    virtual void Plot_Data(const Data_Set& set) = 0;
    virtual void Plot_Segments(std::span<const Segment> segments) = 0;            // current colour
    virtual void Plot_Rectangle(double x1, double y1, double x2, double y2) = 0;  // current fill
    virtual void Plot_Axes(const Axes& axes) = 0;  // current colour and text size
    virtual void Axis_Titles(std::string_view x_title, std::string_view y_title) = 0;
    virtual void Plot_Title(std::string_view title) = 0;

    // The 3D model, as display lists of data (model.hpp). Commands given
    // outside Begin_Model_List ... End_Model_List are dropped; a list being
    // compiled keeps its old contents until End_Model_List.
    List_Id New_Model_List();
    bool Begin_Model_List(List_Id id);  // false (and ERR_UI) for an unknown id or while compiling
    void End_Model_List();
    void Delete_Model_List(List_Id id);
    void Call_Model_List(List_Id id);  // resolved when drawn
    void Model_Sphere(double radius, int slices, int stacks);
    void Model_Cylinder(double base_radius, double top_radius, double height, int slices, int stacks);
    void Model_Disk(double inner_radius, double outer_radius, int slices, int loops);
    void Model_Triangles(std::vector<Vec3d> points, std::vector<Vec3d> normals = {});
    void Model_Fan(std::vector<Vec3d> points, std::vector<Vec3d> normals = {});
    void Model_Lines(std::vector<Vec3d> points);
    void Model_Line_Strip(std::vector<Vec3d> points);
    void Model_Colour(RGBA c);
    void Model_Material(const Material& m);
    void Model_Line_Width(double width);
    void Model_Push();
    void Model_Pop();
    void Model_Translate(double x, double y, double z);
    void Model_Rotate(double angle_degrees, double x, double y, double z);
    void Model_Scale(double x, double y, double z);
    void Model_Multiply(const Matrix4& m);
    void Model_Text(std::string_view text);  // 3D text at the current origin
    const Model_Lists& Model() const { return model_; }

    const Drawing_State& State() const { return state_; }

    // ------------------------------------------------ main-window frame
    // Item states, toolbars, status bar, cursor and the further selectors
    // and choosers of a plotting program's main window (frame.hpp).

    // Enabled state and text of a menu item; the toolbar button of the same
    // id shares the enabled and checked states. Items start enabled.
    virtual void Set_Menu_Enabled(int id, bool enabled) = 0;
    virtual bool Menu_Enabled(int id) = 0;
    // A whole popup of the menu bar, by its text as given in the menu.
    virtual void Set_Popup_Enabled(std::string_view popup_text, bool enabled) = 0;
    virtual void Set_Menu_Text(int id, std::string_view text) = 0;
    virtual std::string Menu_Text(int id) = 0;
    // One toolbar at each place: showing one replaces the one there.
    virtual void Show_Toolbar(Toolbar_Place place, const Toolbar& bar) = 0;
    virtual void Remove_Toolbar(Toolbar_Place place) = 0;
    virtual int Toolbar_Shown(Toolbar_Place place) = 0;  // its id, 0 when none
    // Status bar of numbered parts (from 1); the last width may be 0 (the rest).
    virtual void Set_Status_Parts(std::span<const int> widths) = 0;
    virtual void Set_Status_Text(int part, std::string_view text) = 0;
    virtual std::string Status_Text(int part) = 0;
    virtual void Set_Cursor(Cursor_Shape shape) = 0;
    // Separate switches for the three kinds of mouse message of the drawing
    // windows (presses are on at the start, releases and moves off).
    virtual void Report_Mouse(bool press, bool release, bool move) = 0;
    virtual File_Choice Select_Save_File(const File_Request& request) = 0;
    virtual Files_Choice Select_Open_Files(const File_Request& request) = 0;
    virtual File_Choice Select_Folder(const File_Request& request) = 0;  // title and folder
    virtual Colour_Choice Choose_Colour(Colour initial) = 0;
    virtual Font_Choice Choose_Font(const Font_Spec& initial) = 0;
    // A real field written with a Fortran-like format ("F10.2"), and read
    // back: false, and `value` unchanged, when the text is not a number.
    virtual void Dialog_Put_Real(int id, double value, std::string_view format) = 0;
    virtual bool Dialog_Get_Real(int id, double& value) = 0;
    // The whole of the selected target in one colour.
    virtual void Clear_To_Colour(Colour c) = 0;
    // An ellipse about (x, y) in plot units: x radius in plot units, the y
    // radius `aspect` times as many pixels; current colour and fill.
    virtual void Plot_Disc(double x, double y, double x_radius, double aspect) = 0;
    // Width in graphics units of a text written with the present text size
    // on the selected target (to centre it).
    virtual double Text_Width(std::string_view text) = 0;

    // ------------------------------------------------ launcher frame
    // A launcher's main window (launcher_frame.hpp).

    // Shows the toolbar at the top place (replacing the one there); its
    // buttons share enabled states with the menu items of their ids.
    virtual void Show_Large_Toolbar(const Large_Toolbar& bar) = 0;
    // Status parts with widths in ten-thousandths of the bar, the last 0
    // taking the rest, and a style for each (missing styles: plain).
    virtual void Set_Status_Layout(std::span<const int> widths, std::span<const Status_Style> styles) = 0;
    // Keeps the main window above all other windows, or not.
    virtual void Set_Stay_On_Top(bool on) = 0;
    // Shrinks the main window to its frame alone (menu bar, toolbars and
    // status bar, no drawing area) at its present width.
    virtual void Shrink_To_Frame() = 0;

    // ------------------------------------------------ editor forms
    // Nested semi-modeless forms with their controls (forms.hpp). Field
    // calls go to the selected form (or tab page); a failed read (a blank
    // or unreadable number) returns false and is kept for Form_Read_Failed.

    // Loads a form on top of those loaded and selects it; its tab pages are
    // loaded with it from `pages` (templates by number).
    virtual bool Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages = {}) = 0;
    virtual bool Form_Select(int form) = 0;  // a loaded form or page; false (and ERR_UI) when none
    virtual int Form_Selected() = 0;
    virtual void Form_Show(Form_Place place) = 0;
    // Unloads the selected form with its pages; the form below is not
    // selected by itself (the caller selects it by number).
    virtual void Form_Unload() = 0;
    // Field-changed and tab-changed messages of the selected form.
    virtual void Form_Report_Changes(bool fields, bool tabs) = 0;
    // The next message: menu commands and the main window's events too.
    virtual Form_Message Wait_Form_Message() = 0;
    // True when a read since the last call failed; the call clears it.
    virtual bool Form_Read_Failed() = 0;
    // What the first read that failed since the flag was cleared is refused
    // with, naming the field as the user reads it (Number_Refusal): a text
    // typed that is no number before a blank field. A Form_Read_Failed that
    // finds a failure keeps it for the caller to show; one that finds none
    // clears it. Empty when none failed.
    virtual std::string Form_Read_Failure() = 0;
    // The name the user reads for field `id` of the selected form
    // (Field_Name): for the program's own refusals of what a field holds.
    virtual std::string Form_Field_Name(int id) = 0;

    virtual void Form_Put_Text(int id, std::string_view text) = 0;
    virtual std::string Form_Get_Text(int id) = 0;
    virtual void Form_Put_Integer(int id, int value) = 0;
    virtual bool Form_Get_Integer(int id, int& value) = 0;
    virtual void Form_Put_Real(int id, double value, std::string_view format) = 0;
    virtual bool Form_Get_Real(int id, double& value) = 0;
    virtual void Form_Put_Check(int id, bool checked) = 0;
    virtual bool Form_Get_Check(int id) = 0;
    virtual void Form_Put_Radio(int id) = 0;  // sets it, clears the rest of its group
    virtual int Form_Get_Radio(int id) = 0;   // the set button of id's group, 0 when none
    // Combo and list boxes: items from 1; 0 selects none.
    virtual void Form_Put_Options(int id, const std::vector<std::string>& items, int selected) = 0;
    virtual void Form_Put_Option(int id, int selected) = 0;
    virtual int Form_Get_Option(int id) = 0;
    // Spin ranges: the kit clamps what is put or typed.
    virtual void Form_Integer_Range(int id, int lo, int hi) = 0;
    virtual void Form_Real_Range(int id, double lo, double hi, double small_step, double large_step) = 0;
    virtual void Form_Field_State(int id, Field_State state) = 0;
    virtual Field_State Form_Get_Field_State(int id) = 0;
    virtual void Form_Text_Colour(int id, Colour c) = 0;
    // Tab controls of the selected form: the page shown, a page's state.
    virtual void Form_Tab_Page(int tab, int page) = 0;
    virtual int Form_Tab_Current(int tab) = 0;
    virtual void Form_Tab_Page_Enabled(int tab, int page, bool enabled) = 0;
    // Grids of the selected form; columns and rows from 1.
    virtual void Grid_Rows(int id, int rows) = 0;
    virtual int Grid_Row_Count(int id) = 0;
    virtual void Grid_Label_Row(int id, int row, std::string_view label) = 0;
    virtual void Grid_Put_Text(int id, int column, int row, std::string_view text) = 0;
    virtual std::string Grid_Get_Text(int id, int column, int row) = 0;
    virtual void Grid_Put_Real(int id, int column, int row, double value, std::string_view format) = 0;
    virtual bool Grid_Get_Real(int id, int column, int row, double& value) = 0;
    virtual void Grid_Put_Integer(int id, int column, int row, int value) = 0;
    virtual bool Grid_Get_Integer(int id, int column, int row, int& value) = 0;
    virtual void Grid_Put_Check(int id, int column, int row, bool checked) = 0;
    virtual bool Grid_Get_Check(int id, int column, int row) = 0;
    virtual void Grid_Cell_Colour(int id, int column, int row, Colour text) = 0;
    virtual void Grid_Cell_State(int id, int column, int row, Field_State state) = 0;
    // The heading of a column of a loaded grid (the cells keep their
    // contents); false (and ERR_UI) for no such column.
    virtual bool Grid_Column_Title(int id, int column, std::string_view title) = 0;
    // The columns of a loaded grid set anew while the form is open (a grid
    // that gains or loses columns): the columns kept, by position, keep
    // their cells; new columns are empty, check-box cells unticked. False
    // (and ERR_UI) when id is no grid.
    virtual bool Grid_Columns(int id, const std::vector<Grid_Column>& columns) = 0;
    // Tree views: items numbered from 1 in the order added; 0 is the root.
    virtual void Tree_Clear(int id) = 0;
    virtual int Tree_Add(int id, int parent, std::string_view text) = 0;  // 0 (and ERR_UI) for no parent
    virtual void Tree_Select(int id, int item) = 0;
    virtual int Tree_Selected(int id) = 0;
    // The caption of the selected form.
    virtual void Form_Caption(std::string_view caption) = 0;
    // A PNG or BMP file into a picture control; false when it cannot be read.
    virtual bool Form_Picture(int id, const std::string& path) = 0;
    // Menu entries inserted after `after` at run time; status-bar prompts.
    virtual void Insert_Menu_Item(int after, int id, std::string_view text) = 0;
    virtual void Set_Menu_Prompt(int id, std::string_view prompt) = 0;
    // A child window editing a text file; returns when it is closed (its
    // loop nested in the caller's). Saves go through Output_File.
    virtual bool Edit_File(const Child_Window_Spec& spec, const std::string& path) = 0;
    // A text file printed to a PDF file; false when either cannot be used.
    virtual bool Print_Text_File(const std::string& path, const std::string& pdf_path) = 0;
    // ------------------------------------------------ background colour of a form field
    // The background of field `id` of the selected form (a spin or edit
    // field marked for the eye); kits without colours ignore it.
    virtual void Form_Field_Colour(int /*id*/, Colour /*background*/) {}
    // ------------------------------------------------ line and text styles of the plots
    // Width and pattern (line_style.hpp) of the lines, segments and line
    // data sets drawn after the call; one pixel and solid at the start.
    virtual void Set_Line_Style(const Line_Style& style) { line_style_ = style; }
    const Line_Style& Current_Line_Style() const { return line_style_; }
    // Family, style bits, justification and rotation of the texts written
    // after the call; Text_Width measures in the same style.
    virtual void Set_Text_Style(const Text_Style& style) { text_style_ = style; }
    const Text_Style& Current_Text_Style() const { return text_style_; }
    // Solid fills hatched: one diagonal line of pixels in every `spacing`
    // (0 fills whole); outlines are not touched.
    virtual void Set_Fill_Hatch(int spacing) { fill_hatch_ = spacing > 0 ? spacing : 0; }
    int Fill_Hatch() const { return fill_hatch_; }

    // ------------------------------------------------ modeless dialogs
    // Dialogs beside the main window that leave it working (modeless.hpp):
    // their push buttons come through Wait_Message as Menu_Command messages
    // of the dialog's window id, the frame's close button as its
    // Close_Request. Fields by (dialog, control), as Dialog_Get_String and
    // Dialog_Put_String; a Text_Box holds lines joined by '\n'.

    // Loads and shows the dialog at screen position (x, y) (-1: the kit's
    // choice); its window id, or No_Window (and ERR_UI) for a bad template.
    // A template without a caption is shown without a title bar.
    virtual Window_Id Modeless_Load(const Dialog_Template& t, int x, int y) = 0;
    virtual bool Modeless_Loaded(Window_Id w) = 0;
    virtual void Modeless_Unload(Window_Id w) = 0;  // nothing for one not loaded
    virtual void Modeless_Put_String(Window_Id w, int id, std::string_view text) = 0;
    virtual std::string Modeless_Get_String(Window_Id w, int id) = 0;
    // A document (a help page) handed to the desktop's viewer for its kind,
    // never through a shell; false when no viewer took it.
    virtual bool Show_Document(const std::string& path) = 0;
    // One line typed into the text pane of window w (Open_Text_Pane), at
    // most 128 characters, appended to the pane when ended with Return;
    // Escape cancels, closing the window (or the end of a script) gives
    // Closed. The caller's loop waits here as in a console.
    virtual Typed_Line Read_Line(Window_Id w) = 0;

    // ------------------------------------------------ run-time frame
    // Toolbar buttons, status fields, paint procedures and spin ranges
    // changed while the program runs (run_time_frame.hpp).

    // The button of that id on any toolbar shown: its state and tooltip
    // (kept when a toolbar is shown again, forgotten when the kit is closed).
    virtual void Set_Toolbar_Button(int id, Button_State state, std::string_view tooltip) = 0;
    virtual Button_State Toolbar_Button_State(int id) = 0;  // Shown for a button never set
    virtual std::string Toolbar_Tooltip(int id) = 0;
    // The status bar as fields (numbered from 1); time and date fields are
    // filled by the kit, text fields take Set_Status_Text.
    virtual void Set_Status_Fields(const std::vector<Status_Field>& fields) = 0;
    // The main window's (or a child window's) paint procedure, set once the
    // window is open and forgotten when the kit is closed; an empty one
    // removes it. Redraw_Window calls it at once.
    virtual void Set_Redraw_Procedure(Window_Id w, Redraw_Procedure redraw) = 0;
    virtual void Redraw_Window(Window_Id w) = 0;
    // A range for an integer spin field of the loaded dialog: the kit
    // clamps what is put or typed.
    virtual void Dialog_Integer_Range(int id, int lo, int hi) = 0;
    // ------------------------------------------------ timers and arrows
    // A repeating timer of the form loops: its ticks come through
    // Wait_Form_Message as Timer messages (value1 the id), at most one
    // waiting at a time. Starting a running timer restarts it with the new
    // interval; stopping one not running does nothing.
    virtual void Start_Timer(int id, int interval_ms) = 0;
    virtual void Stop_Timer(int id) = 0;
    // An arrow from (x1, y1) to (x2, y2) in plot units, its head at the
    // second point with sides `head` graphics units long, drawn as three
    // segments in the current colour (and exclusive-or state).
    virtual void Plot_Arrow(double x1, double y1, double x2, double y2, double head = 0.02);
    // Filled round discs (Plot_Disc with aspect 1) in the order given, so a
    // later disc covers an earlier one; the current colour and fill are
    // kept. One call for a whole picture of points.
    virtual void Plot_Discs(std::span<const Disc> discs);

    // ------------------------------------------------ contours, polygons and image files
    // Contour plots, filled polygons, legend keys and image files of the
    // presentation plots (plot_graphics.hpp), in plot units.

    // Each level's segments in its colour and line style (the current ones
    // are kept).
    virtual void Plot_Contours(std::span<const Contour_Level> levels);
    // Filled polygons of any vertex count, each in its own colour, clipped
    // to the plot area.
    virtual void Plot_Polygons(const Polygon_Batch& batch) = 0;
    // The filled contours of a grid between increasing levels, band k in
    // colours[k] (levels + 1 colours); `scratch` keeps its storage between
    // drawings.
    void Plot_Filled_Contours(const Grid_Values& grid, std::span<const double> levels,
                              std::span<const Colour> colours, Polygon_Batch& scratch);
    // A legend key in the box (graphics units): one swatch and label per
    // entry, the first at the bottom, outlines and labels in the current
    // colour.
    void Legend_Key(double x1, double y1, double x2, double y2, std::span<const Legend_Entry> entries);
    // An off-screen image written as a PNG or BMP file (by the name's
    // extension) through Output_File; false (and ERR_UI) when it cannot be.
    virtual bool Save_Image(Image_Id image, const std::string& path) = 0;
    // Hard copy of an off-screen image into a page file by the name's
    // extension: ".pdf" (standing in for the printer), ".svg" or ".ps"
    // (Encapsulated PostScript), through Output_File; false (and ERR_UI)
    // when it cannot be.
    virtual bool Save_Hard_Copy(Image_Id image, const std::string& path) = 0;
    // The main window's menu bar replaced at run time (check marks as the
    // items give them, every item enabled), and its title.
    virtual void Replace_Menu(const Menu& menu) = 0;
    virtual void Set_Title(std::string_view title) = 0;

    // ------------------------------------------------ 3D views
    // A model list drawn into the selected target (a window or an off-screen
    // image) by the shared rasteriser (view3d.hpp), texts lettered by the
    // backend; what was drawn comes back.
    virtual View_Result Draw_Model_View(List_Id list, const View_3D& view) = 0;
    // The next message as Wait_Message gives it, waiting at most
    // `timeout_ms`; none ("no message") when the time ran out first.
    virtual std::optional<Message> Wait_Message_For(int timeout_ms) = 0;

    // ------------------------------------------------ modeless forms
    // A loaded form (Form_Load, with all the form controls: check boxes,
    // radio groups, spin fields, trackbars, lists, grids, tabs) shown beside
    // the main window at screen position (x, y) (-1: the kit's choice); the
    // main window and its views stay live. Its field and tab changes are
    // reported; they, its buttons and its frame's close button (Push_Button
    // 2) come as form messages through Wait_Any_Message, and it is read and
    // written by the Form_* calls after Form_Select. Form_Unload ends it.
    virtual void Modeless_Form_Show(int x, int y) = 0;
    // Hides the selected form shown beside the main window; it stays
    // loaded (read and written as before) and a Modeless_Form_Show shows
    // it again.
    virtual void Modeless_Form_Hide() = 0;
    // The next message of either kind, the forms' first; after `timeout_ms`
    // (Wait_Forever: no end) without one, Any_Source::None.
    virtual Any_Message Wait_Any_Message(int timeout_ms) = 0;

    // ------------------------------------------------ plot texts
    // The typeface, point size, underline, strike-out and background of the
    // texts written after the call (line_style.hpp); none at the start.
    virtual void Set_Text_Font(const Text_Font& font) { text_font_ = font; }
    const Text_Font& Current_Text_Font() const { return text_font_; }
    // The width (x) and height (y) in graphics units of a text written in
    // the current text style, font and size on the selected target.
    virtual Point Text_Extent(std::string_view text);
    // A text written where the previous text of the target ended (along its
    // base line, in the current style); at (0, 0) before any text.
    virtual void Text_Continued(std::string_view text);

    // ------------------------------------------------ clipboard, pop-up lists, text-pane colours, marked lines, rubber band
    // The desktop's clipboard takes a text.
    virtual void Copy_To_Clipboard(std::string_view /*text*/) {}
    // A pop-up list of the items beside a point of window w (graphics
    // units), moved by (dx, dy) screen pixels: for reading only, nothing
    // chosen comes back; it closes at the next click anywhere. No items
    // close the one shown.
    virtual void Show_Popup_List(Window_Id /*w*/, Point /*at*/, int /*dx*/, int /*dy*/,
                                 const std::vector<std::string>& /*items*/) {}
    // The colour of the lines appended to text pane w after the call
    // (black at the start).
    virtual void Set_Line_Colour(Window_Id /*w*/, Colour /*c*/) {}
    // Scrolls text pane w so that line `line` (from 1) stands at the top,
    // the view moved to column `column` (from 1).
    virtual void Set_Scroll_Position(Window_Id /*w*/, int /*line*/, int /*column*/) {}
    // While on, the end of a marking of lines in text pane w comes as a
    // Mouse_Up of w with text_marked set; Marked_Lines gives the lines the
    // marking touches (joined by '\n'), Clear_Marked_Lines removes the mark.
    virtual void Report_Marked_Lines(Window_Id /*w*/, bool /*on*/) {}
    virtual std::string Marked_Lines(Window_Id /*w*/) { return {}; }
    virtual void Clear_Marked_Lines(Window_Id /*w*/) {}
    // While on, a left-button drag in window w is followed by a rubber band
    // that the kit draws over the picture (and takes away), and a release
    // two pixels or more from the press comes as a Mouse_Up with dragged
    // set and the press as its start.
    virtual void Set_Rubber_Band(Window_Id /*w*/, bool /*on*/) {}

    // ------------------------------------------------ presentation graphs
    // Histograms, polar plots and pie charts (presentation.hpp) in plot
    // units, filled in their colours and outlined in the current colour.
    virtual void Plot_Histogram(std::span<const Histogram_Set> sets);
    // Rings at `rings` equal steps out to the outer radius and `spokes`
    // radii through the origin, in the current colour, with the radii of
    // the rings and the angles of the spokes written beside them.
    virtual void Plot_Polar_Grid(double outer_radius, int rings, int spokes);
    virtual void Plot_Polar(const Polar_Set& set);
    virtual void Plot_Pie(const Pie_Chart& pie);
    // ------------------------------------------------ child-window menus
    // A menu bar for a child window (Open_Child_Window): its commands come
    // through Wait_Message as Menu_Command messages of that window, so a
    // caller runs the window's loop nested in its own; it goes with the
    // window. Its items carry the check marks the menu gives them (a menu
    // set again marks them anew, every item enabled), and
    // Set_Child_Button_Enabled enables or disables the item of an id
    // together with the toolbar button of that id.
    virtual void Set_Child_Menu(Window_Id w, const Menu& menu) = 0;
    // ------------------------------------------------ colour-scaled images
    // An array of values drawn through a colour scale in one call
    // (colour_image.hpp), clipped to the plot area; an image whose values
    // are fewer than columns x rows is not drawn.
    virtual void Plot_Value_Image(const struct Value_Image& image, const struct Colour_Scale& scale);
    // ------------------------------------------------ forms in panes
    // The selected form (Form_Load) placed in pane w of a split window
    // (Split_Window), filling it beside the other panes: it then works as a
    // form shown by Modeless_Form_Show (its field changes reported, its
    // messages through Wait_Any_Message). Form_Unload takes it out; closing
    // the window takes it too. False (and ERR_UI) when no form is selected
    // or w is no pane.
    virtual bool Form_Show_In_Pane(Window_Id w) = 0;

    // ------------------------------------------------ printing
    // A print job of one page. Start_Print offers the desktop's print dialog
    // (a printer, or a PDF file in its place) titled with the job's name;
    // when the user confirms, the job's page becomes the drawing target, a
    // picture of `page` pixels in the paper's shape drawn like an off-screen
    // image. A cancelled dialog, or a job that cannot start, leaves the
    // target as it was and `started` false.
    struct Print_Job {
        bool started = false;
        Pixel_Size page;
    };
    virtual Print_Job Start_Print(std::string_view title) = 0;
    // The page sent to the printer (or written whole to the chosen file
    // through Output_File) and the main window the drawing target again;
    // false (and ERR_UI) when it could not be, or no job was started.
    virtual bool End_Print() = 0;

  protected:
    // Where the next continued text begins, in graphics units: each
    // backend's Text sets it at the end of the text it wrote.
    Point text_next_;
    Text_Font text_font_;

  protected:
    Line_Style line_style_;
    Text_Style text_style_;
    int fill_hatch_ = 0;

  protected:
    // Told of every model call (the recording kit writes it down).
    virtual void Model_Note(const Model_Command& /*cmd*/) {}
    virtual void Model_List_Note(std::string_view /*what*/, List_Id /*id*/) {}

    Drawing_State state_;
    Model_Lists model_;

  private:
    void Model_Add(Model_Command cmd);
};

}  // namespace LTCX_UI

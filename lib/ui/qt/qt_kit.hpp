// The desktop backend of the GUI layer, on Qt 6 Widgets: a QMainWindow with
// a menu bar of actions, panes in splitters that either draw (a retained
// image that is repainted from memory) or hold a read-only QPlainTextEdit,
// QMessageBox, QFileDialog, dialogs built from their tables with widgets at
// the table's positions, and drawing into QImage targets.
//
// Drawing into images is done by our own pixel routines (rectangles,
// markers, one-pixel lines with Bresenham's steps), so exclusive-or drawing
// touches each pixel once per call and a second call restores the image
// exactly; only text goes through QPainter.
#pragma once

#include <optional>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/colour_image.hpp"
#include "ui/plot_graphics.hpp"
#include "ui/ui.hpp"

class QImage;
class QWidget;
class QAction;

namespace LTCX_UI {

struct Qt_Windows;
class Scripted_User;

// Where no window can open (no display, no platform named): says so and
// gives the exit code (1) that the program's main returns; nothing where a
// window can open. A main asks it before it makes its kit, since Qt would
// abort the process.
std::optional<int> Refuse_Without_Display(int argc, char** argv);

class Qt_Kit : public Kit {
  public:
    // Creates the QApplication unless one exists; argc and argv must outlive
    // the kit (Qt keeps them).
    Qt_Kit(int& argc, char** argv);
    ~Qt_Kit() override;
    Qt_Kit(const Qt_Kit&) = delete;
    Qt_Kit& operator=(const Qt_Kit&) = delete;

    // Under test no one sits at the screen: a modal box, selector or dialog
    // left open `limit_ms` is closed as cancelled, and a wait that long for
    // the user's next message gives up; each is told to `report` with what
    // the screen shows. 0 turns the guard off (a user is there). A program
    // started with KORVEL_UI_SCRIPT (scripted_user.hpp) is guarded so, and
    // one on a platform with no screen (offscreen): a box there ends it
    // with exit code 1 and the box's text, a wait for the next message
    // closes its main window.
    void Guard_Modals(int limit_ms, std::function<void(const std::string&)> report);

    bool Open_Main_Window(const Main_Window_Spec& spec) override;
    void Close() override;
    Pixel_Size Screen_Size() override;
    Pixel_Size Window_Size(Window_Id w) override;
    void Set_Menu_Check(int id, bool checked) override;
    bool Menu_Check(int id) override;
    std::vector<Window_Id> Split_Window(Window_Id w, Split_Direction d, int panes) override;
    Window_Id Open_Child_Window(const Child_Window_Spec& spec) override;
    void Close_Child_Window(Window_Id w) override;
    // Child-window frame.
    void Show_Child_Toolbar(Window_Id w, const Toolbar& bar) override;
    void Set_Child_Menu(Window_Id w, const Menu& menu) override;
    void Set_Child_Button_Enabled(Window_Id w, int id, bool enabled) override;
    bool Child_Button_Enabled(Window_Id w, int id) override;
    void Set_Child_Button_Checked(Window_Id w, int id, bool checked) override;
    bool Child_Button_Checked(Window_Id w, int id) override;
    void Set_Child_Status_Parts(Window_Id w, std::span<const int> widths) override;
    void Set_Child_Status_Text(Window_Id w, int part, std::string_view text) override;
    std::string Child_Status_Text(Window_Id w, int part) override;

    bool Open_Text_Pane(Window_Id w) override;
    void Append_Line(Window_Id w, std::string_view line) override;
    std::size_t Text_Length(Window_Id w) override;
    std::string Pane_Text(Window_Id w) override;

    Answer Show_Message_Box(const Message_Box& box) override;
    void Run_Unattended(bool on) override;
    File_Choice Select_Open_File(const File_Request& request) override;

    bool Dialog_Load(const Dialog_Template& t) override;
    void Dialog_Show() override;
    int Dialog_Wait() override;
    std::string Dialog_Get_String(int id) override;
    int Dialog_Get_Integer(int id) override;
    bool Dialog_Get_Check_Box(int id) override;
    void Dialog_Put_String(int id, std::string_view text) override;
    void Dialog_Put_Integer(int id, int value) override;
    void Dialog_Put_Check_Box(int id, bool checked) override;
    void Dialog_Unload() override;

    Message Wait_Message() override;
    void Report_Mouse_Moves(bool on) override;
    void Process_Pending() override;

    void Select_Window(Window_Id w) override;
    Image_Id Create_Image(Pixel_Size size) override;
    void Select_Image(Image_Id image) override;
    void Copy_Image(Image_Id image, Window_Id w) override;
    void Destroy_Image(Image_Id image) override;

    void Clear() override;
    void Rectangle(double x1, double y1, double x2, double y2) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Text(double x, double y, std::string_view text) override;

    void Plot_Data(const Data_Set& set) override;
    void Plot_Segments(std::span<const Segment> segments) override;
    void Plot_Rectangle(double x1, double y1, double x2, double y2) override;
    void Plot_Axes(const Axes& axes) override;
    void Axis_Titles(std::string_view x_title, std::string_view y_title) override;
    void Plot_Title(std::string_view title) override;

    // Main-window frame.
    void Set_Menu_Enabled(int id, bool enabled) override;
    bool Menu_Enabled(int id) override;
    void Set_Popup_Enabled(std::string_view popup_text, bool enabled) override;
    void Set_Menu_Text(int id, std::string_view text) override;
    std::string Menu_Text(int id) override;
    void Show_Toolbar(Toolbar_Place place, const Toolbar& bar) override;
    void Remove_Toolbar(Toolbar_Place place) override;
    int Toolbar_Shown(Toolbar_Place place) override;
    void Set_Status_Parts(std::span<const int> widths) override;
    void Set_Status_Text(int part, std::string_view text) override;
    std::string Status_Text(int part) override;
    void Set_Cursor(Cursor_Shape shape) override;
    void Report_Mouse(bool press, bool release, bool move) override;
    File_Choice Select_Save_File(const File_Request& request) override;
    Files_Choice Select_Open_Files(const File_Request& request) override;
    File_Choice Select_Folder(const File_Request& request) override;
    Colour_Choice Choose_Colour(Colour initial) override;
    Font_Choice Choose_Font(const Font_Spec& initial) override;
    void Dialog_Put_Real(int id, double value, std::string_view format) override;
    bool Dialog_Get_Real(int id, double& value) override;
    void Clear_To_Colour(Colour c) override;
    void Plot_Disc(double x, double y, double x_radius, double aspect) override;
    void Plot_Discs(std::span<const Disc> discs) override;
    // colour-scaled images (a block of its own)
    void Plot_Value_Image(const Value_Image& image, const Colour_Scale& scale) override;
    // forms in panes (qt_kit_forms.cpp, a block of its own)
    bool Form_Show_In_Pane(Window_Id w) override;
    double Text_Width(std::string_view text) override;
    Point Text_Extent(std::string_view text) override;
    void Text_Continued(std::string_view text) override;

    // Editor forms (qt_kit_forms.cpp).
    bool Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages = {}) override;
    bool Form_Select(int form) override;
    int Form_Selected() override;
    void Form_Show(Form_Place place) override;
    void Form_Unload() override;
    void Form_Report_Changes(bool fields, bool tabs) override;
    Form_Message Wait_Form_Message() override;
    bool Form_Read_Failed() override;
    std::string Form_Read_Failure() override;
    std::string Form_Field_Name(int id) override;
    void Form_Put_Text(int id, std::string_view text) override;
    std::string Form_Get_Text(int id) override;
    void Form_Put_Integer(int id, int value) override;
    bool Form_Get_Integer(int id, int& value) override;
    void Form_Put_Real(int id, double value, std::string_view format) override;
    bool Form_Get_Real(int id, double& value) override;
    void Form_Put_Check(int id, bool checked) override;
    bool Form_Get_Check(int id) override;
    void Form_Put_Radio(int id) override;
    int Form_Get_Radio(int id) override;
    void Form_Put_Options(int id, const std::vector<std::string>& items, int selected) override;
    void Form_Put_Option(int id, int selected) override;
    int Form_Get_Option(int id) override;
    void Form_Integer_Range(int id, int lo, int hi) override;
    void Form_Real_Range(int id, double lo, double hi, double small_step, double large_step) override;
    void Form_Field_State(int id, Field_State state) override;
    Field_State Form_Get_Field_State(int id) override;
    void Form_Text_Colour(int id, Colour c) override;
    void Form_Tab_Page(int tab, int page) override;
    int Form_Tab_Current(int tab) override;
    void Form_Tab_Page_Enabled(int tab, int page, bool enabled) override;
    void Grid_Rows(int id, int rows) override;
    int Grid_Row_Count(int id) override;
    void Grid_Label_Row(int id, int row, std::string_view label) override;
    void Grid_Put_Text(int id, int column, int row, std::string_view text) override;
    std::string Grid_Get_Text(int id, int column, int row) override;
    void Grid_Put_Real(int id, int column, int row, double value, std::string_view format) override;
    bool Grid_Get_Real(int id, int column, int row, double& value) override;
    void Grid_Put_Integer(int id, int column, int row, int value) override;
    bool Grid_Get_Integer(int id, int column, int row, int& value) override;
    void Grid_Put_Check(int id, int column, int row, bool checked) override;
    bool Grid_Get_Check(int id, int column, int row) override;
    void Grid_Cell_Colour(int id, int column, int row, Colour text) override;
    void Grid_Cell_State(int id, int column, int row, Field_State state) override;
    bool Grid_Column_Title(int id, int column, std::string_view title) override;
    bool Grid_Columns(int id, const std::vector<Grid_Column>& columns) override;
    void Tree_Clear(int id) override;
    int Tree_Add(int id, int parent, std::string_view text) override;
    void Tree_Select(int id, int item) override;
    int Tree_Selected(int id) override;
    void Form_Caption(std::string_view caption) override;
    void Form_Field_Colour(int id, Colour background) override;  // background of a field
    bool Form_Picture(int id, const std::string& path) override;
    void Insert_Menu_Item(int after, int id, std::string_view text) override;
    void Set_Menu_Prompt(int id, std::string_view prompt) override;
    bool Edit_File(const Child_Window_Spec& spec, const std::string& path) override;
    bool Print_Text_File(const std::string& path, const std::string& pdf_path) override;
    // Timers of the form loops (qt_kit_forms.cpp); arrows come from the Kit.
    void Start_Timer(int id, int interval_ms) override;
    void Stop_Timer(int id) override;
    // The widget of a loaded form (or page), for tests.
    QWidget* Form_Widget(int form) const;

    // For tests and the demo: the pixels of an image or of a drawing pane,
    // the widget of a window or of a dialog control, the size of a dialog
    // unit in pixels, and a picture of the screen.
    const QImage* Image(Image_Id image) const;
    void Show_Large_Toolbar(const Large_Toolbar& bar) override;
    void Set_Status_Layout(std::span<const int> widths, std::span<const Status_Style> styles) override;
    void Set_Stay_On_Top(bool on) override;
    void Shrink_To_Frame() override;
    // The main window itself, for screenshots and pixel checks in tests.
    QWidget* Frame_Widget() const { return Main_Widget(); }

    const QImage* Window_Image(Window_Id w) const;
    QWidget* Window_Widget(Window_Id w) const;
    QWidget* Dialog_Widget() const;
    QWidget* Dialog_Control_Widget(int id) const;
    double Dialog_Unit_X() const;
    double Dialog_Unit_Y() const;
    bool Save_Screenshot(const std::string& png_path);

    // Modeless dialogs (qt_kit_modeless.cpp).
    Window_Id Modeless_Load(const Dialog_Template& t, int x, int y) override;
    bool Modeless_Loaded(Window_Id w) override;
    void Modeless_Unload(Window_Id w) override;
    void Modeless_Put_String(Window_Id w, int id, std::string_view text) override;
    std::string Modeless_Get_String(Window_Id w, int id) override;
    bool Show_Document(const std::string& path) override;
    Typed_Line Read_Line(Window_Id w) override;
    // The widget of a loaded modeless dialog or of one of its controls, for tests.
    QWidget* Modeless_Widget(Window_Id w, int id = 0) const;

    // Run-time frame (qt_kit_run_time.cpp).
    void Set_Toolbar_Button(int id, Button_State state, std::string_view tooltip) override;
    Button_State Toolbar_Button_State(int id) override;
    std::string Toolbar_Tooltip(int id) override;
    void Set_Status_Fields(const std::vector<Status_Field>& fields) override;
    void Set_Redraw_Procedure(Window_Id w, Redraw_Procedure redraw) override;
    void Redraw_Window(Window_Id w) override;
    void Dialog_Integer_Range(int id, int lo, int hi) override;

    // Contours, polygons and image files (qt_kit_plot_graphics.cpp).
    void Plot_Polygons(const Polygon_Batch& batch) override;
    bool Save_Image(Image_Id image, const std::string& path) override;
    bool Save_Hard_Copy(Image_Id image, const std::string& path) override;
    void Replace_Menu(const Menu& menu) override;
    void Set_Title(std::string_view title) override;
    // 3D views and waits with a time-out (qt_kit_view3d.cpp).
    View_Result Draw_Model_View(List_Id list, const View_3D& view) override;
    std::optional<Message> Wait_Message_For(int timeout_ms) override;
    // Modeless forms (qt_kit_forms.cpp, a block of its own).
    void Modeless_Form_Show(int x, int y) override;
    void Modeless_Form_Hide() override;
    Any_Message Wait_Any_Message(int timeout_ms) override;
    // The selected target (null, with ERR_UI, when none) and the repaint
    // after drawing into it.
    QImage* Selected_Target(const char* caller);
    void Target_Drawn();
    // The window selected as the target keeps the 3D view drawn into it.
    void Target_Viewed(const View_3D& view);

    // Clipboard, pop-up lists, text-pane colours, marked lines and the
    // rubber band (qt_kit_text_marks.cpp; the colours and the band in
    // qt_kit.cpp). The band is painted over the picture shown, never into it.
    void Copy_To_Clipboard(std::string_view text) override;
    void Show_Popup_List(Window_Id w, Point at, int dx, int dy, const std::vector<std::string>& items) override;
    void Set_Line_Colour(Window_Id w, Colour c) override;
    void Set_Scroll_Position(Window_Id w, int line, int column) override;
    void Report_Marked_Lines(Window_Id w, bool on) override;
    std::string Marked_Lines(Window_Id w) override;
    void Clear_Marked_Lines(Window_Id w) override;
    void Set_Rubber_Band(Window_Id w, bool on) override;
    void Set_Data_Axes(Window_Id w, const Data_Axes& axes) override;
    // Printing (qt_kit_print.cpp).
    Print_Job Start_Print(std::string_view title) override;
    bool End_Print() override;
    // The pop-up list shown now (null when none), for tests.
    QWidget* Popup_List() const { return popup_.get(); }
    struct Popup_Deleter {
        void operator()(QWidget* w) const;
    };

  private:
    std::unique_ptr<Scripted_User> script_;  // KORVEL_UI_SCRIPT's user
    std::unique_ptr<QWidget, Popup_Deleter> popup_;
    Polygon_Scratch polygon_scratch_;  // of the polygon fill
    View_Scratch view_scratch_;  // of the 3D views

  public:
    struct Impl;
    struct Forms;
    struct Modeless_Set;
    struct Run_Time;

  private:
    std::unique_ptr<Impl> d_;
    // The windows and the queue that the blocks share (qt_windows.hpp): the
    // part of d_ that they see.
    Qt_Windows* w_ = nullptr;
    // Blocks started on first use; each says to the shared windows what it
    // drops when they close and frees itself with the kit.
    Forms* f_ = nullptr;  // qt_kit_forms.cpp
    void Start_Forms();
    Modeless_Set* m_ = nullptr;  // qt_kit_modeless.cpp
    void Start_Modeless();
    // For the blocks in files of their own (qt_windows.cpp): a message into
    // the queue, a fresh window id, the windows and menu actions.
    void Post_Message(const Message& m);
    Window_Id New_Window_Id();
    bool Message_Pending() const;
    // A message of the windows or of the forms not yet taken (qt_kit_forms.cpp).
    bool Any_Message_Pending() const;
    QAction* Menu_Action(int id) const;
    QWidget* Main_Widget() const;
    // The run-time frame's: the toolbar actions of a button id, the states
    // put back on a toolbar shown anew, the paint procedure of an expose.
    std::vector<QAction*> Toolbar_Actions(int id) const;
    Run_Time* r_ = nullptr;  // owned; deleted in qt_kit_run_time.cpp
    friend void Delete_Run_Time(Run_Time*);
    struct Printing;
    Printing* p_ = nullptr;  // the open print job; owned, deleted in qt_kit_print.cpp
    friend void Delete_Printing(Printing*);
    void Apply_Button_States();
    void Redraw_For(const Message& m);
    void Resolve_Text_End();  // text_next_ of the last text written
};

}  // namespace LTCX_UI

// The headless backend: every call is recorded with its arguments (and what
// it returned) as one line of text, messages come from a queue the test
// fills, and boxes, selectors and dialogs answer from a script. It keeps
// just enough state to answer like a real kit: menu check marks, pane
// texts, dialog fields, window and image sizes, and the drawing frame for
// the unit conversions. When a script runs dry the kit answers as a user
// who closes everything would (No/OK, cancel, Close_Request) and notes it
// in `script_ran_out`, so a program under test never hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/colour_image.hpp"
#include "ui/ui.hpp"
#include "ui/plot_graphics.hpp"

namespace LTCX_UI {

// What the scripted user does in a shown dialog before pressing a button.
struct Dialog_Step {
    std::vector<std::pair<int, std::string>> type_text;  // fields typed into (edit or spin)
    std::vector<std::pair<int, bool>> set_check;         // check boxes clicked to a state
    int press = 1;                                       // the push button pressed
};

class Recording_Kit : public Kit {
  public:
    // The record, one line a call: Name(arg, arg) or Name(arg) -> result.
    std::vector<std::string> calls;

    // The script.
    std::deque<Message> messages;
    std::deque<Answer> box_answers;
    std::deque<File_Choice> file_choices;
    std::deque<Dialog_Step> dialog_steps;
    bool script_ran_out = false;
    // Model calls are written down too unless this is switched off (their
    // lists are kept either way); benchmarks switch it off.
    bool record_model_calls = true;

    // The screen the windows open on: a main or child window asked for
    // larger is made to fit it (its size clamped, its place moved onto it).
    Pixel_Size screen{1920, 1080};
    Pixel_Size On_Screen(Pixel_Size asked) const;

    // Lines of the record whose name is `name` (the text before '(').
    std::vector<std::string> Calls_Named(std::string_view name) const;

    bool Open_Main_Window(const Main_Window_Spec& spec) override;
    void Close() override;
    Pixel_Size Screen_Size() override;
    Pixel_Size Window_Size(Window_Id w) override;
    void Set_Menu_Check(int id, bool checked) override;
    bool Menu_Check(int id) override;
    std::vector<Window_Id> Split_Window(Window_Id w, Split_Direction d, int panes) override;
    Window_Id Open_Child_Window(const Child_Window_Spec& spec) override;
    void Close_Child_Window(Window_Id w) override;
    // Child-window frame (recording_kit_child_frame.cpp).
    void Show_Child_Toolbar(Window_Id w, const Toolbar& bar) override;
    void Set_Child_Button_Enabled(Window_Id w, int id, bool enabled) override;
    bool Child_Button_Enabled(Window_Id w, int id) override;
    void Set_Child_Status_Parts(Window_Id w, std::span<const int> widths) override;
    void Set_Child_Status_Text(Window_Id w, int part, std::string_view text) override;
    std::string Child_Status_Text(Window_Id w, int part) override;
    void Set_Child_Button_Checked(Window_Id w, int id, bool checked) override;
    bool Child_Button_Checked(Window_Id w, int id) override;
    // The toolbar shown in a child window (none: nullptr).
    const Toolbar* Child_Toolbar(Window_Id w) const;
    // Presentation graphs and child-window menus (recording_kit_presentation.cpp).
    void Plot_Histogram(std::span<const Histogram_Set> sets) override;
    void Plot_Polar_Grid(double outer_radius, int rings, int spokes) override;
    void Plot_Polar(const Polar_Set& set) override;
    void Plot_Pie(const Pie_Chart& pie) override;
    void Set_Child_Menu(Window_Id w, const Menu& menu) override;
    const Menu* Child_Menu(Window_Id w) const;  // none: nullptr

    bool Open_Text_Pane(Window_Id w) override;
    void Append_Line(Window_Id w, std::string_view line) override;
    std::size_t Text_Length(Window_Id w) override;
    std::string Pane_Text(Window_Id w) override;

    Answer Show_Message_Box(const Message_Box& box) override;
    // Kept in `unattended`; the script answers the boxes as before, and
    // each box shown while it is on is kept in `unattended_boxes`.
    void Run_Unattended(bool on) override { unattended = on; }
    bool unattended = false;
    std::vector<std::string> unattended_boxes;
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

    void Set_Area(double x1, double y1, double x2, double y2) override;
    void Set_Units(double x1, double y1, double x2, double y2) override;
    void Clear() override;
    void Set_Colour(Colour c) override;
    void Set_Exclusive_Or(bool on) override;
    void Set_Fill(Fill_Mode mode) override;
    void Rectangle(double x1, double y1, double x2, double y2) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Set_Text_Size(double width, double height) override;
    void Text(double x, double y, std::string_view text) override;
    Point Graphics_To_Plot(double x, double y) override;
    Point Plot_To_Graphics(double x, double y) override;

    void Set_Plot_Area(double x1, double x2, double y1, double y2) override;
    void Set_Plot_Units(double x1, double x2, double y1, double y2) override;
    void Plot_Data(const Data_Set& set) override;
    void Plot_Segments(std::span<const Segment> segments) override;
    void Plot_Rectangle(double x1, double y1, double x2, double y2) override;
    void Plot_Axes(const Axes& axes) override;
    void Axis_Titles(std::string_view x_title, std::string_view y_title) override;
    void Plot_Title(std::string_view title) override;

    bool mouse_moves_reported() const { return report_moves_; }

    // ------------------------------------------------ main-window frame
    // (recording_kit_frame.cpp). The script's further answers:
    std::deque<File_Choice> save_choices, folder_choices;
    std::deque<Files_Choice> files_choices;
    std::deque<Colour_Choice> colour_choices;
    std::deque<Font_Choice> font_choices;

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
    double Text_Width(std::string_view text) override;
    // Plot texts: with a point size, half of it a character on a target
    // taken as 1000 pixels both ways.
    void Set_Text_Font(const Text_Font& font) override;
    Point Text_Extent(std::string_view text) override;
    void Text_Continued(std::string_view text) override;

    // What the frame shows now, for tests.
    bool Popup_Enabled(std::string_view popup_text) const;
    const Toolbar* Toolbar_At(Toolbar_Place place) const;
    Cursor_Shape Cursor() const { return cursor_; }
    bool mouse_presses_reported() const { return report_presses_; }
    bool mouse_releases_reported() const { return report_releases_; }

    // ------------------------------------------------ editor forms
    // (recording_kit_forms.cpp). The scripted user's form steps: the edits
    // made, then the message that ends the step. An edit names its form
    // (0: the selected one) and control; its text is what the control takes:
    // typed text, "1"/"0" for a check box, "1" to set a radio button, the
    // item number of a combo or list box (or of a tree view item clicked),
    // the page number of a tab control;
    // with a column and row, a grid cell ("1"/"0" for a check-box cell).
    struct Form_Edit {
        int form = 0, id = 0;
        std::string text;
        int column = 0, row = 0;
    };
    struct Form_Step {
        std::vector<Form_Edit> edits;
        Form_Message message;
    };
    std::deque<Form_Step> form_steps;
    // Run as each scripted step is taken, before its edits: a test looks at
    // the forms there as the user sees them.
    std::function<void()> on_form_step;
    // ---- every template given to Form_Load, in order (tests compare a
    // dialog's controls, places and sizes with its table).
    std::vector<Form_Template> loaded_templates;
    // Texts the scripted user saves in an editor window, one per Edit_File
    // (none: the window is closed unchanged).
    std::deque<std::string> edited_texts;

    bool Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages = {}) override;
    bool Form_Select(int form) override;
    int Form_Selected() override;
    void Form_Show(Form_Place place) override;
    void Form_Unload() override;
    void Form_Report_Changes(bool fields, bool tabs) override;
    Form_Message Wait_Form_Message() override;
    bool Form_Read_Failed() override;
    std::string Form_Read_Failure() override { return read_failure_; }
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
    bool Form_Picture(int id, const std::string& path) override;
    void Insert_Menu_Item(int after, int id, std::string_view text) override;
    void Set_Menu_Prompt(int id, std::string_view prompt) override;
    bool Edit_File(const Child_Window_Spec& spec, const std::string& path) override;
    bool Print_Text_File(const std::string& path, const std::string& pdf_path) override;

    // What the forms hold now, for tests: a control's text (grid cells by
    // column and row), its colour and state; forms loaded, bottom first.
    std::string Form_Text(int form, int id, int column = 0, int row = 0) const;
    Colour Form_Colour(int form, int id, int column = 0, int row = 0) const;
    Field_State Form_State(int form, int id) const;
    // A grid cell's state (Grid_Cell_State), the grid's own when disabled.
    Field_State Cell_State(int form, int id, int column, int row) const;
    std::vector<int> Forms_Loaded() const;
    std::string Form_Caption_Of(int form) const;
    // The headings of a grid of a loaded form, as they stand now.
    std::vector<std::string> Grid_Column_Titles(int form, int id) const;
    // Background colour of a form field.
    void Form_Field_Colour(int id, Colour background) override;
    Colour Form_Field_Colour_Of(int id);
    // The item texts of a tree view, each indented by two blanks a level.
    std::vector<std::string> Tree_Lines(int form, int id) const;
    std::string Menu_Prompt(int id) const;
    // Line and text styles of the plots (recording_kit_line_style.cpp).
    void Set_Line_Style(const Line_Style& style) override;
    void Set_Text_Style(const Text_Style& style) override;
    void Set_Fill_Hatch(int spacing) override;

    // ------------------------------------------------ launcher frame
    // (recording_kit_launcher.cpp).
    void Show_Large_Toolbar(const Large_Toolbar& bar) override;
    void Set_Status_Layout(std::span<const int> widths, std::span<const Status_Style> styles) override;
    void Set_Stay_On_Top(bool on) override;
    void Shrink_To_Frame() override;
    // What the launcher frame shows now, for tests.
    const Large_Toolbar& Large_Toolbar_Shown() const { return large_bar_; }
    std::vector<Status_Style> Status_Styles() const { return status_styles_; }
    bool Stays_On_Top() const { return on_top_; }

    // ------------------------------------------------ modeless dialogs
    // (recording_kit_modeless.cpp). Their buttons are messages of the
    // script (Menu_Command of the dialog's id); what the user types into
    // one between messages is put with User_Types.
    Window_Id Modeless_Load(const Dialog_Template& t, int x, int y) override;
    bool Modeless_Loaded(Window_Id w) override;
    void Modeless_Unload(Window_Id w) override;
    void Modeless_Put_String(Window_Id w, int id, std::string_view text) override;
    std::string Modeless_Get_String(Window_Id w, int id) override;
    bool Show_Document(const std::string& path) override;  // recorded; true
    // Lines the scripted user types, one per Read_Line; none left is the
    // end of input (Closed).
    std::deque<Typed_Line> typed_lines;
    Typed_Line Read_Line(Window_Id w) override;
    // The scripted user's typing: the field's whole text becomes `text`.
    void User_Types(Window_Id w, int id, std::string_view text);
    // A field's text now, for tests (empty for none).
    std::string Modeless_Text(Window_Id w, int id) const;

    // ------------------------------------------------ run-time frame
    // (recording_kit_run_time.cpp). The clock that time and date fields
    // show; status fields are read back with Status_Text.
    std::string clock_time = "12:00:00", clock_date = "20/12/2026";
    void Set_Toolbar_Button(int id, Button_State state, std::string_view tooltip) override;
    Button_State Toolbar_Button_State(int id) override;
    std::string Toolbar_Tooltip(int id) override;
    void Set_Status_Fields(const std::vector<Status_Field>& fields) override;
    void Set_Redraw_Procedure(Window_Id w, Redraw_Procedure redraw) override;
    void Redraw_Window(Window_Id w) override;
    void Dialog_Integer_Range(int id, int lo, int hi) override;
    // What the run-time frame holds now, for tests.
    const std::vector<Status_Field>& Status_Fields() const { return status_fields_; }
    // ------------------------------------------------ timers and arrows
    // (recording_kit_timers.cpp). The script delivers the ticks: a form
    // step whose message is a Timer of a timer not running is dropped (a
    // real kit would not send it) and the next step is taken.
    void Start_Timer(int id, int interval_ms) override;
    void Stop_Timer(int id) override;
    void Plot_Arrow(double x1, double y1, double x2, double y2, double head = 0.02) override;
    // The interval of a running timer, 0 when it is not running.
    int Timer_Interval(int id) const;

    // Contours, polygons and image files (recording_kit_plot_graphics.cpp):
    // the record keeps every contour level drawn (segments and colours) and
    // every filled polygon with its colour; Save_Image writes a text file
    // naming the image's size and the drawing counts, standing in for the
    // picture.
    void Plot_Contours(std::span<const Contour_Level> levels) override;
    void Plot_Polygons(const Polygon_Batch& batch) override;
    bool Save_Image(Image_Id image, const std::string& path) override;
    bool Save_Hard_Copy(Image_Id image, const std::string& path) override;
    void Replace_Menu(const Menu& menu) override;
    void Set_Title(std::string_view title) override;
    std::string title;  // the main window's title as last set
    std::vector<Contour_Level> contour_levels;
    Polygon_Batch polygons;

    // ------------------------------------------------ 3D views (recording_kit_view3d.cpp)
    // A message of Time_Out_Window in `messages` stands for a wait that
    // timed out: Wait_Message_For returns none for it (after running
    // `on_time_out`, the test's stand-in for the world going on meanwhile),
    // Wait_Message passes over it.
    static constexpr Window_Id Time_Out_Window = -2;
    static Message Time_Out() { return Message{Message_Type::Close_Request, Time_Out_Window}; }
    std::function<void()> on_time_out;
    View_Result Draw_Model_View(List_Id list, const View_3D& view) override;
    std::optional<Message> Wait_Message_For(int timeout_ms) override;
    // ------------------------------------------------ modeless forms
    // (recording_kit_modeless_forms.cpp). Wait_Any_Message takes `messages`
    // in order; a Form_Turn() in them hands the turn to the next of
    // `form_steps` (the user working in a modeless form between mouse
    // moves), a Time_Out() is a wait that timed out. With no messages left
    // the form steps come next, then the end of the script as Wait_Message
    // gives it.
    static constexpr Window_Id Form_Turn_Window = -3;
    static Message Form_Turn() { return Message{Message_Type::Close_Request, Form_Turn_Window}; }
    void Modeless_Form_Show(int x, int y) override;
    void Modeless_Form_Hide() override;
    Any_Message Wait_Any_Message(int timeout_ms) override;
    bool Form_Is_Modeless(int form) const;  // shown by Modeless_Form_Show and loaded
    bool Form_Is_Shown(int form) const;     // and not hidden since
    // The items of a combo or list box now, for tests (none for no such box).
    std::vector<std::string> Form_Items(int form, int id) const;
    // The pixels of the last 3D view drawn into a window or an image.
    struct View_Pixels {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows from the top
        std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    };
    std::map<Window_Id, View_Pixels> window_views;
    std::map<Image_Id, View_Pixels> image_views;
    View_Result last_view;

    // ------------------------------------------------ clipboard, pop-up lists, text-pane colours,
    // marked lines, rubber band (recording_kit_text_marks.cpp). The
    // scripted user marks lines with Mark_Lines and then sends the Mouse_Up
    // of the pane with text_marked set; a band window's drag is the script's
    // Mouse_Down, Mouse_Moves and Mouse_Up (pixels of the window's size).
    void Copy_To_Clipboard(std::string_view text) override;
    void Show_Popup_List(Window_Id w, Point at, int dx, int dy, const std::vector<std::string>& items) override;
    void Set_Line_Colour(Window_Id w, Colour c) override;
    void Set_Scroll_Position(Window_Id w, int line, int column) override;
    void Report_Marked_Lines(Window_Id w, bool on) override;
    std::string Marked_Lines(Window_Id w) override;
    void Clear_Marked_Lines(Window_Id w) override;
    void Set_Rubber_Band(Window_Id w, bool on) override;
    // The scripted user's marking: lines first .. last (from 1) of pane w.
    void Mark_Lines(Window_Id w, int first, int last);
    // What the clipboard holds, the pop-up list shown (none after it
    // closed) and its place in screen pixels, the colour of each line of a
    // pane, whether a band is drawn now, for tests.
    std::string clipboard;
    std::vector<std::string> popup_items;
    Pixel_Size popup_at;
    std::vector<Colour> Line_Colours(Window_Id w) const;
    bool Band_Shown() const { return band_.shown; }

  private:
    void Note_Line_Colour(Window_Id w);  // of a line just appended
    void Follow_Band(Message& m);        // a delivered mouse message of a band window
    std::map<Window_Id, Colour> line_colour_;
    std::map<Window_Id, std::vector<Colour>> line_colours_;
    std::map<Window_Id, bool> report_marks_;
    std::map<Window_Id, std::pair<int, int>> marks_;
    std::map<Window_Id, bool> bands_;
    struct Band {
        bool pressed = false, shown = false;
        Window_Id window = Main_Window;
        double x0 = 0, y0 = 0;
    } band_;

  protected:
    // The end of a text just written, where a continued one begins.
    void Advance_Text(Point from, std::string_view text);

  protected:
    void Model_Note(const Model_Command& cmd) override;
    void Model_List_Note(std::string_view what, List_Id id) override;

  private:
    struct Window {
        Pixel_Size size;
        bool text_pane = false;
        std::string text;
        std::size_t lines = 0;  // so that a first empty line counts
    };
    struct Field {
        Control_Kind kind;
        std::string text;
        bool checked = false;
    };

    void Record(std::string line) { calls.push_back(std::move(line)); }
    Window* Find_Window(Window_Id w, const char* caller);
    Field* Find_Field(int id, const char* caller);

    std::map<Window_Id, Window> windows_;
    std::map<Image_Id, Pixel_Size> images_;
    std::map<int, bool> checks_;
    Window_Id next_window_ = 1;
    Image_Id next_image_ = 1;
    bool report_moves_ = false;
    bool dialog_loaded_ = false;
    Dialog_Template dialog_;
    std::map<int, Field> fields_;

    // Main-window frame.
    void Reset_Frame();
    void Collect_Frame(const Menu& menu);
    std::map<int, bool> enabled_;
    std::map<int, std::string> texts_;
    std::map<std::string, bool, std::less<>> popups_;
    Toolbar top_bar_, bottom_bar_;
    std::vector<int> status_widths_;
    std::map<int, std::string> status_;
    Cursor_Shape cursor_ = Cursor_Shape::Arrow;
    bool report_presses_ = true, report_releases_ = false;

    // Editor forms.
    struct Form_Cell {
        std::string text;
        Colour colour;
        Field_State state = Field_State::Enabled;
    };
    struct Form_Field {
        Form_Control_Kind kind = Form_Control_Kind::Label;
        std::string text;
        bool checked = false;
        int option = 0, group = 0;
        std::vector<std::string> items;
        Field_State state = Field_State::Enabled;
        Colour colour;
        Colour background{255, 255, 255};  // Form_Field_Colour
        bool ranged = false;
        double lo = 0, hi = 0;
        int rows = 0;
        std::vector<Grid_Column> columns;
        std::map<std::pair<int, int>, Form_Cell> cells;
        std::vector<int> pages;
        int page = 0;
        std::map<int, bool> page_enabled;
        std::vector<std::pair<int, std::string>> tree;  // parent and text of item k + 1
        int tree_selected = 0;
    };
    struct Form {
        int id = 0, owner = 0;  // owner: the form whose tab page this is
        std::map<int, Form_Field> fields;
        bool report_fields = false, report_tabs = false;
        std::string caption;
        bool modeless = false;  // shown by Modeless_Form_Show
        bool hidden = false;    // by Modeless_Form_Hide
        Window_Id pane = 0;     // by Form_Show_In_Pane
        Form_Template table;    // ---- its template, for the names of its fields
        std::map<int, std::string> row_labels;  // ---- grid * 262144 + row: Grid_Label_Row's
    };
    Form* Find_Form(int id);
    const Form* Find_Form(int id) const;
    Form_Field* Form_Field_Of(int id, const char* caller);
    Form_Cell* Cell_Of(int id, int column, int row, const char* caller);
    void Apply_Edit(const Form_Edit& e);
    std::vector<Form> forms_;
    int selected_form_ = 0;
    bool read_failed_ = false;
    std::string read_failure_;  // ---- Form_Read_Failure
    bool read_failure_blank_ = false;
    // A read of the selected form failed: the flag set and its refusal kept.
    void Read_Failed(int id, std::string_view text, int column = 0, int row = 0);
    std::map<int, std::string> prompts_;

    // Modeless dialogs.
    struct Modeless {
        Dialog_Template table;
        std::map<int, Field> fields;
    };
    Field* Modeless_Field(Window_Id w, int id, const char* caller);
    std::map<Window_Id, Modeless> modeless_;

    // Run-time frame.
    std::map<int, std::pair<Button_State, std::string>> button_states_;
    std::vector<Status_Field> status_fields_;
    std::map<Window_Id, Redraw_Procedure> redraws_;
    std::map<int, std::pair<int, int>> spin_ranges_;
    void Clamp_Spins();
    void Redraw_For(const Message& m);
    // A mouse message the program has not asked for (never delivered).
    bool Quiet(const Message& m) const;
    Form_Message Next_Form_Step(const char* caller);
    // Timers running: id -> interval.
    std::map<int, int> timers_;

    // The target of the 3D views: a window, or an image when not 0.
    Window_Id view_window_ = Main_Window;
    Image_Id view_image_ = 0;
    View_Scratch view_scratch_;

    // Launcher frame.
    Large_Toolbar large_bar_;
    std::vector<Status_Style> status_styles_;
    bool on_top_ = false;

    // Child-window frames by window: the toolbar, its buttons' enabled
    // states and the status texts.
    struct Child_Frame {
        Toolbar bar;
        bool has_bar = false;
        std::map<int, bool> enabled;
        std::vector<std::string> status;
        std::map<int, bool> checked;
    };
    std::map<Window_Id, Child_Frame> child_frames_;
    // A button or menu item of that id in w; ERR_UI in the caller's name
    // when there is none.
    bool Child_Id_Known(Window_Id w, int id, const char* caller);
    std::map<Window_Id, Menu> child_menus_;

  public:
    // ---- colour-scaled images: one line a call; the cell colours of the
    // last image drawn kept by rows.
    void Plot_Value_Image(const Value_Image& image, const Colour_Scale& scale) override;
    std::vector<Colour> image_colours;
    int image_columns = 0, image_rows = 0;
    // ---- forms in panes (recording_kit_modeless_forms.cpp): the pane a
    // form fills, 0 for none, for tests.
    bool Form_Show_In_Pane(Window_Id w) override;
    Window_Id Form_Pane(int form) const;
    // ---- printing (recording_kit_print.cpp): the script's answers to the
    // print dialog, true to print (none left: cancelled, as a user who closes
    // everything would); the page is `print_page` pixels. Each page printed
    // keeps the record of the drawing sent to it, in order.
    std::deque<bool> print_answers;
    Pixel_Size print_page{1650, 1170};
    std::vector<std::vector<std::string>> printed_pages;
    Print_Job Start_Print(std::string_view title) override;
    bool End_Print() override;

  private:
    Image_Id print_image_ = 0;
    std::size_t print_from_ = 0;  // the first record line of the page
};

// A number in the record: shortest round-trip form of a few digits.
std::string Record_Number(double v);
std::string Record_Text(std::string_view s);  // quoted

}  // namespace LTCX_UI

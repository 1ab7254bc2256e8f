// Forms: the dialogs of a control-file editor. Unlike the one-at-a-time
// dialogs of ui.hpp, forms nest (a button of a form loads the next one on
// top; the parent is selected again by number when it is unloaded), run
// semi-modeless (their buttons and field changes come through the message
// loop as Form_Message, with the form's number), hold radio groups, combo
// and list boxes, spin fields with ranges, tab controls whose pages are
// forms of their own, grids and pictures, and one form can be embedded in
// the main window. The Kit calls that use them stand in one block of ui.hpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LTCX_UI {

enum class Form_Control_Kind {
    Group_Box,
    Label,
    Edit_Field,   // text; reals are put with a format
    Integer_Spin,
    Real_Spin,
    Check_Box,
    Radio_Button,  // consecutive radio buttons of a template form one group
    Combo_Box,
    List_Box,
    Push_Button,
    Picture,      // shows a PNG or BMP file
    Tab_Control,  // pages: the forms named in `pages`
    Grid,         // columns: `columns`
    Tree_View,    // items added at run time, each under a parent item (0 the root)
    Text_Box,     // lines of text of any length (modeless.hpp: line breaks); monospace
    // A slider and a progress bar: range by Form_Integer_Range, position by
    // Form_Put_Integer / Form_Get_Integer; a moved slider is a Field_Changed
    // of its own id. An image button is a push button whose face is the
    // picture Form_Picture puts on it (its text until then).
    Trackbar,
    Progress_Bar,
    Image_Button,
};

enum class Grid_Column_Kind { Text, Real, Integer, Check_Box, Combo };

struct Grid_Column {
    std::string title;
    Grid_Column_Kind kind = Grid_Column_Kind::Text;
    std::string format;  // reals: "(f12.5)"
    int width = 40;      // dialog units
    std::vector<std::string> items;  // combo cells
};

// Positions and sizes in dialog units, as in Dialog_Control.
struct Form_Control {
    int id = 0;
    Form_Control_Kind kind = Form_Control_Kind::Label;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> items;    // combo and list boxes
    std::vector<int> pages;            // tab control: form numbers of its pages
    std::vector<Grid_Column> columns;  // grid
    // ---- plotter dialogs: a label (or group title) in the bold dialog
    // font; a trackbar drawn as a horizontal scroll bar that reports every
    // change of its position (not only the end of a drag), `step` a click.
    bool bold = false;
    bool scroll_bar = false;
    int step = 1;
};

struct Form_Template {
    int id = 0;
    std::string caption;
    int width = 0, height = 0;
    std::vector<Form_Control> controls;
    // ---- where Form_Show puts a form of its own window: fractions (0 to 1)
    // of the main window's width and height from its top-left corner;
    // negative: the kit's choice.
    double place_x = -1, place_y = -1;
    // ---- the push button that Enter presses (1, the templates' OK); 0 none
    int default_button = 1;
};

// A control appended to a template; the caller may fill in its items,
// pages or columns through the reference returned.
inline Form_Control& Add_Form_Control(Form_Template& t, int id, Form_Control_Kind kind, std::string text, int x,
                                      int y, int width, int height) {
    Form_Control c;
    c.id = id, c.kind = kind, c.text = std::move(text);
    c.x = x, c.y = y, c.width = width, c.height = height;
    t.controls.push_back(std::move(c));
    return t.controls.back();
}

enum class Field_State { Enabled, Disabled, Read_Only };

// Where a shown form lives: in a window of its own with the main window
// disabled, or filling the main window (the editor's main form).
enum class Form_Place { Semi_Modeless, In_Main_Window };

enum class Form_Message_Kind {
    Menu_Command,   // value1: the command
    Push_Button,    // value1: the button (1 OK, 2 Cancel, 9 help); value2: 1 when it is no
                    // control but the form window's close box or Esc (button 2, its Cancel)
    Expose,
    Resize,
    Close_Request,  // of the main window (or of the child window `form`)
    Field_Changed,  // value1: field left, value2: field entered; of a grid: the cells
                    // left and entered packed as column * 262144 + row
    Tab_Changed,    // value1: the tab control, value2: the page now shown
    Timer,          // value1: the timer (Kit::Start_Timer) that ticked
};

struct Form_Message {
    Form_Message_Kind kind = Form_Message_Kind::Close_Request;
    int form = 0;  // the form (or tab page) that sent it; 0 for the main window
    int value1 = 0, value2 = 0;
    int control = 0;  // Field_Changed of a grid: the grid
};

// A grid cell packed into a message value, and back.
inline int Pack_Cell(int column, int row) { return column * 262144 + row; }
inline int Cell_Column(int packed) { return packed / 262144; }
inline int Cell_Row(int packed) { return packed % 262144; }

// The name a user reads for control `id` of a template: the label on its
// left on its line (the nearest), else the label just above it, else the
// title of the frame around it; its colon and blanks dropped. Empty when
// none names it.
std::string Field_Name(const Form_Template& t, int id);
// A grid cell's: the grid's name, the column's heading and the row's label
// (else "row N").
std::string Cell_Name(const Form_Template& t, int grid, int column, int row, std::string_view row_label);
// What a field that holds no number is refused with, naming it:
// `Wavelength: "1,5" is not a number`, `Wavelength: no number is given`.
std::string Number_Refusal(std::string_view name, std::string_view text);
// A text field of numbers separated by blanks (a cell, limits): empty when
// it is blank or holds `least` to `most` numbers, else its refusal naming
// the field (a word or "1,5" among them, or too few or too many).
std::string Numbers_Refusal(std::string_view name, std::string_view text, int least, int most);

}  // namespace LTCX_UI

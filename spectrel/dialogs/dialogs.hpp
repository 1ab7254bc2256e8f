// The dialogs of the plotter: one routine runs every dialog table, the
// format lists, and the reading box.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// The items of a dialog table, by the kinds every dialog of the plotter
// uses; the number of each kind is its button result where it has one.
enum class Item_Kind { OK = 1, Cancel = 2, Abort = 3, Yes = 6, No = 7, Group = 8, Button = 9, Radio = 11,
                       Check = 12, Edit = 15, List = 16, Combo = 17, Text = 20, Scroll = 26 };
struct Dialog_Table;
// Run when its item is used without closing the dialog (a scroll bar
// moved): the table and the item's number from 1; the dialog stays open.
using Item_Callback = std::function<bool(Session&, Dialog_Table&, int index)>;
// An edit field may be a spin field of integers or reals.
enum class Spin_Kind { None, Integer, Real };
struct Dialog_Item {
    Item_Kind kind = Item_Kind::Text;
    int id = 0;
    std::string label;         // static text, button, check, radio or group title
    std::string text;          // an edit field's contents; a list's chosen entry
    int value = 0;             // check and radio: 1 set; list: the entry from 1
    int x = -4, y = -4, width = 0, height = 0;  // -4: below the previous item
    std::string default_text = "0.0";           // an edit field left blank
    std::vector<std::string> entries;           // list and combo boxes
    bool bold = false;                          // in the bold dialog font
    // Spin fields and scroll bars: the bounds the kit holds the value in,
    // the step and a real's edit format ("(F4.2)"); a scroll bar's
    // position is its value.
    Spin_Kind spin = Spin_Kind::None;
    double minimum = 0, maximum = 0, step = 1;
    std::string format;
    Item_Callback callback;
};
// One dialog: its items live as long as the program (built at the first
// call), so it reopens as the last OK left it.
struct Dialog_Table {
    int form = 0;
    std::string title;
    int width = 0, height = 0;
    // Where it opens: fractions of the main window from its top-left corner.
    double place_x = 0, place_y = 0;
    std::vector<Dialog_Item> items;
    bool built = false;
    Dialog_Item* Find(int id) {
        for (Dialog_Item& i : items)
            if (i.id == id) return &i;
        return nullptr;
    }
    const Dialog_Item* Find(int id) const { return const_cast<Dialog_Table*>(this)->Find(id); }
};
// An item at its place in dialog units; an edit box is 40 wide and 10
// high unless given, and a blank one stays blank.
Dialog_Item Placed_Item(Item_Kind kind, int id, std::string label, int x, int y, int width = 0, int height = 0);
// The table of a dialog routine, kept in the session by name.
Dialog_Table& Dialog_Of(Session& s, const std::string& name);

// Shows the dialog and waits: 1 OK, 2 Cancel (and closing it), the id of
// another button. OK and the other buttons store the fields into the
// items; Cancel stores nothing. A blank edit text becomes its default.
int dialog_box(Session& s, Dialog_Table& d);
// Its first half: the form loaded with the items' values and shown.
bool Show_Dialog(Session& s, Dialog_Table& d);
// While the dialog is open: item `index` (from 1) shown again as its record
// now holds it (a label's text, a scroll bar's position).
void update_dialog_item(Session& s, Dialog_Table& d, int index);

// The numbers of the named edit fields, each one number as a field is
// typed, every one or none: false, with a box naming the first field that
// does not read, and the targets as they were.
bool Read_Dialog_Numbers(Session& s, Dialog_Table& d, const std::vector<int>& ids, const std::vector<double*>& out);
// A whole number of an edit field, refused so when it is none.
bool Read_Dialog_Integer(Session& s, Dialog_Table& d, int id, int& out);
// Before a dialog's values are taken: each of the fields one number as it
// is typed (a whole one for `integers`; with `blanks_allowed` a blank one is
// none given, for the dialog's own default), else the first that is not is
// refused naming it, and false.
bool Typed_Numbers_Read(Session& s, Dialog_Table& d, const std::vector<int>& reals, const std::vector<int>& integers,
                        bool blanks_allowed = false);
// The name the user reads for an item (the label beside an edit field).
std::string Dialog_Item_Name(const Dialog_Table& d, int id);
// What a field holds refused in the plotter's box: "! refusal !".
void Refuse_Field(Session& s, const std::string& refusal);

// The format lists: the chosen format in format_number (0 on Cancel) and
// its label and file patterns in format_filter.
void dialog_box_format(Session& s);
// The table of the data-format list (built at its first use).
Dialog_Table& Data_Format_Table(Session& s);
void dialog_box_format_raw_data(Session& s);
void select_rietveld_format(Session& s);
// Normalised (true) or raw counts of an INSTRM=11 file; dialog_ok false on Cancel.
bool instrm11_data_type(Session& s, bool& normalised);

// The modeless box shown while a file is read ("read") and then prepared
// for the plot ("process"); a second call replaces the first.
void create_reading_data_box(Session& s, std::string_view kind);

}  // namespace Spectrel

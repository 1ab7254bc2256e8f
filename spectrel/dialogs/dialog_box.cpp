// The one way every dialog of the plotter runs: its items as a form, the
// values in and back, OK and Cancel, blank fields and the reading of
// numbers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "spectrel/dialogs/dialogs.hpp"

namespace Spectrel {

namespace {

using LTCX_UI::Form_Control_Kind;

// Runs a dialog from a table of items: the table is turned into a form, its values are put into
// the fields, and a loop handles messages until a button or the close box ends it. Values travel
// back into the same items only when the dialog was not cancelled; a cancel restores the copy
// taken at the start. The functions that read numbers work on the text stored in the items, not on
// the screen, so they see typed values once these have been copied back. Text they cannot read is
// refused with a message naming the field.
Form_Control_Kind Control_Kind(Item_Kind k) {
    switch (k) {
        case Item_Kind::Group: return Form_Control_Kind::Group_Box;
        case Item_Kind::Radio: return Form_Control_Kind::Radio_Button;
        case Item_Kind::Check: return Form_Control_Kind::Check_Box;
        case Item_Kind::Edit: return Form_Control_Kind::Edit_Field;
        case Item_Kind::Scroll: return Form_Control_Kind::Trackbar;
        case Item_Kind::List: return Form_Control_Kind::List_Box;
        case Item_Kind::Combo: return Form_Control_Kind::Combo_Box;
        case Item_Kind::Text: return Form_Control_Kind::Label;
        default: return Form_Control_Kind::Push_Button;
    }
}

// Form_Of uses this caption only for a button whose own label is empty. A plain Button has no
// standard caption and would show blank.
const char* Button_Label(Item_Kind k) {
    switch (k) {
        case Item_Kind::OK: return "OK";
        case Item_Kind::Cancel: return "Cancel";
        case Item_Kind::Abort: return "ABORT";
        case Item_Kind::Yes: return "YES";
        case Item_Kind::No: return "NO";
        default: return "";
    }
}

bool Is_Button(Item_Kind k) {
    return k == Item_Kind::OK || k == Item_Kind::Cancel || k == Item_Kind::Abort || k == Item_Kind::Yes ||
           k == Item_Kind::No || k == Item_Kind::Button;
}

// The result a button gives: its kind's number, or its id for kind 9.
int Result_Of(const Dialog_Item& i) { return i.kind == Item_Kind::Button ? i.id : int(i.kind); }

}  // namespace

Dialog_Item Placed_Item(Item_Kind kind, int id, std::string label, int x, int y, int width, int height) {
    Dialog_Item i;
    i.kind = kind, i.id = id, i.label = std::move(label), i.x = x, i.y = y;
    // A width or height of 0 asks for the default. An edit field gets 40 by 10 here; other kinds
    // keep 0, and Form_Of sizes them when the form is built.
    i.width = width ? width : kind == Item_Kind::Edit ? 40 : 0;
    i.height = height ? height : kind == Item_Kind::Edit ? 10 : 0;
    i.default_text.clear();
    return i;
}

// The first request for a name creates its table and later requests return the same one, so values
// last from one opening to the next. The reference points to the shared object rather than to the
// map's slot. The cast relies on the slot holding a Dialog_Table, the type stored here.
Dialog_Table& Dialog_Of(Session& s, const std::string& name) {
    auto& slot = s.dialog_tables[name];
    if (!slot) slot = std::make_shared<Dialog_Table>();
    return *static_cast<Dialog_Table*>(slot.get());
}

namespace {

// The dialog's items as the form the kit shows.
LTCX_UI::Form_Template Form_Of(const Dialog_Table& d) {
    LTCX_UI::Form_Template t;
    t.id = d.form;
    t.caption = d.title;
    t.width = d.width, t.height = d.height;
    int y = 4;
    for (const Dialog_Item& i : d.items) {
        LTCX_UI::Form_Control c;
        c.id = i.id;
        c.kind = Control_Kind(i.kind);
        if (i.kind == Item_Kind::Edit && i.spin == Spin_Kind::Integer) c.kind = Form_Control_Kind::Integer_Spin;
        if (i.kind == Item_Kind::Edit && i.spin == Spin_Kind::Real) c.kind = Form_Control_Kind::Real_Spin;
        c.bold = i.bold;
        c.scroll_bar = i.kind == Item_Kind::Scroll;
        // The form's step is a whole number of at least 1: a real step of 0.01 would round to 0.
        // Show_Dialog passes the exact step of a real spin separately.
        c.step = std::max(1, int(std::lround(i.step)));
        c.text = Is_Button(i.kind) && i.label.empty() ? Button_Label(i.kind) : i.label;
        // An edit field shows its contents; its label only names it in messages.
        if (i.kind == Item_Kind::Edit) c.text = LTCX_Text::Trimmed(i.text);
        const bool button = Is_Button(i.kind);
        c.width = i.width ? i.width : button ? 40 : i.kind == Item_Kind::Radio ? 56 : 80;
        c.height = i.height ? i.height : button || i.kind == Item_Kind::Edit ? 12 : i.kind == Item_Kind::Scroll ? 10 : 8;
        // A coordinate of -4 means automatic: x becomes the left margin 5 and y the row below the
        // previous item. Two labels of height 8 thus land at 4 and at 4 + 8 + 2 = 14. Items with a
        // fixed y move the running row too.
        c.x = i.x == -4 ? 5 : i.x;
        c.y = i.y == -4 ? y : i.y;
        y = c.y + c.height + 2;
        c.items = i.entries;
        t.controls.push_back(std::move(c));
    }
    t.place_x = d.place_x, t.place_y = d.place_y;
    // Enter presses the dialog's OK (or its Yes), whatever its number.
    t.default_button = 0;
    // The whole list is searched for an OK before any Yes is considered, so OK wins even when it
    // stands later. Id 0 means none found yet.
    for (const Item_Kind kind : {Item_Kind::OK, Item_Kind::Yes})
        for (const Dialog_Item& i : d.items)
            if (t.default_button == 0 && i.kind == kind) t.default_button = i.id;
    return t;
}

}  // namespace

// The form must be loaded before its fields can be given ranges and values, and it is shown last.
// The result is false, with nothing shown, when loading fails. Waiting for the user is left to
// dialog_box.
bool Show_Dialog(Session& s, Dialog_Table& d) {
    LTCX_UI::Kit& k = s.kit;
    if (!k.Form_Load(Form_Of(d))) return false;
    bool callbacks = false;
    for (const Dialog_Item& i : d.items) {
        callbacks = callbacks || bool(i.callback);
        if (i.kind == Item_Kind::Edit && i.spin == Spin_Kind::Integer) {
            k.Form_Integer_Range(i.id, int(i.minimum), int(i.maximum));
            // Spin fields keep their value as text in the item; text that does not begin with a
            // number starts the field at 0.
            k.Form_Put_Integer(i.id, std::atoi(i.text.c_str()));
        } else if (i.kind == Item_Kind::Edit && i.spin == Spin_Kind::Real) {
            k.Form_Real_Range(i.id, i.minimum, i.maximum, i.step, 10 * i.step);
            k.Form_Put_Real(i.id, std::atof(i.text.c_str()), i.format);
        } else if (i.kind == Item_Kind::Edit) {
            k.Form_Put_Text(i.id, LTCX_Text::Trimmed(i.text));
        }
        if (i.kind == Item_Kind::Scroll) {
            k.Form_Integer_Range(i.id, int(i.minimum), int(i.maximum));
            k.Form_Put_Integer(i.id, i.value);
        }
        if (i.kind == Item_Kind::Check) k.Form_Put_Check(i.id, i.value != 0);
        if (i.kind == Item_Kind::Radio && i.value != 0) k.Form_Put_Radio(i.id);
        if (i.kind == Item_Kind::List || i.kind == Item_Kind::Combo) k.Form_Put_Options(i.id, i.entries, i.value);
    }
    // Changes are reported only when some item has a callback to receive them.
    if (callbacks) k.Form_Report_Changes(true, false);
    k.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    return true;
}

// Pushes one item from the table to the open form; the index counts from 1 and one out of range is
// ignored. Only a scroll bar sends its value and an edit field its contents: every other kind
// sends just its label, so a changed check or list choice does not reach the screen this way.
void update_dialog_item(Session& s, Dialog_Table& d, int index) {
    if (index < 1 || index > int(d.items.size())) return;
    const Dialog_Item& i = d.items[std::size_t(index - 1)];
    if (i.kind == Item_Kind::Scroll) s.kit.Form_Put_Integer(i.id, i.value);
    else if (i.kind == Item_Kind::Edit) s.kit.Form_Put_Text(i.id, LTCX_Text::Trimmed(i.text));
    else s.kit.Form_Put_Text(i.id, i.label);
}

// Returns 0 when the form cannot be loaded, 2 for a cancel, and otherwise the number of the button
// pressed.
int dialog_box(Session& s, Dialog_Table& d) {
    LTCX_UI::Kit& k = s.kit;
    if (!Show_Dialog(s, d)) return 0;
    // What a callback changes while the dialog is open, Cancel puts back.
    const std::vector<Dialog_Item> before = d.items;
    int result = 2;
    for (;;) {
        const LTCX_UI::Form_Message m = k.Wait_Form_Message();
        if (m.kind == LTCX_UI::Form_Message_Kind::Close_Request && (m.form == d.form || m.form == 0)) break;
        if (m.kind == LTCX_UI::Form_Message_Kind::Field_Changed && m.form == d.form) {
            for (std::size_t n = 0; n < d.items.size(); ++n) {
                Dialog_Item& i = d.items[n];
                if (i.id != m.value1 || !i.callback) continue;
                // The item is brought up to date before its callback runs, so the callback sees
                // the new position or text. Other kinds still hold their earlier value at this
                // point.
                if (i.kind == Item_Kind::Scroll) k.Form_Get_Integer(i.id, i.value);
                else if (i.kind == Item_Kind::Edit) i.text = k.Form_Get_Text(i.id);
                i.callback(s, d, int(n) + 1);
                // The callback receives the whole table and may change its items, so the loop
                // stops here and does not touch the reference again.
                break;
            }
            continue;
        }
        if (m.kind != LTCX_UI::Form_Message_Kind::Push_Button || m.form != d.form) continue;
        // Esc and the close box are Cancel, whatever the item numbered 2 is
        // (the OK of a dialog without Cancel).
        if (m.value1 == 2 && m.value2 == 1) break;
        // A push button with a callback (a Browse button) leaves the dialog open.
        if (Dialog_Item* c = d.Find(m.value1); c && c->kind == Item_Kind::Button && c->callback) {
            const auto at = std::size_t(c - d.items.data());
            c->callback(s, d, int(at) + 1);
            continue;
        }
        const Dialog_Item* b = d.Find(m.value1);
        // A plain Button returns its own id, so that id must differ from 2, treated as cancel
        // below, and from 0, the sign of a failed load. An id not in the table counts as OK if it
        // is 1 and as cancel otherwise.
        result = b ? Result_Of(*b) : m.value1 == 1 ? 1 : 2;
        break;
    }
    // The fields must be read while the form is still loaded, hence before Form_Unload.
    if (result != 2) {
        for (Dialog_Item& i : d.items) {
            if (i.kind == Item_Kind::Edit) i.text = k.Form_Get_Text(i.id);
            if (i.kind == Item_Kind::Check) i.value = k.Form_Get_Check(i.id) ? 1 : 0;
            if (i.kind == Item_Kind::Scroll) k.Form_Get_Integer(i.id, i.value);
            if (i.kind == Item_Kind::List || i.kind == Item_Kind::Combo) {
                i.value = k.Form_Get_Option(i.id);
                // Choices count from 1: value 2 stores the second entry as text, and a value
                // outside the list stores an empty text.
                i.text = i.value >= 1 && i.value <= int(i.entries.size()) ? i.entries[std::size_t(i.value - 1)] : "";
            }
        }
        for (Dialog_Item& i : d.items)
            if (i.kind == Item_Kind::Radio) {
                const int set = k.Form_Get_Radio(i.id);
                // The form answers with the id of the button that is set; the item with that id
                // gets 1 and the others 0.
                i.value = set == i.id ? 1 : 0;
            }
    }
    if (result == 2) d.items = before;
    k.Form_Unload();
    // Runs after the restore as well, so fields left blank take their default text even when the
    // dialog was cancelled.
    for (Dialog_Item& i : d.items)
        if (i.kind == Item_Kind::Edit && LTCX_Text::Stripped(i.text).empty()) i.text = i.default_text;
    return result;
}

// Works from the table alone, building the form's description again where a label is lacking, so
// the dialog need not be open.
std::string Dialog_Item_Name(const Dialog_Table& d, int id) {
    // An item's label names it in messages; an edit field without one is
    // named by the label the user reads beside it.
    const Dialog_Item* i = d.Find(id);
    if (i && !LTCX_Text::Stripped(i->label).empty()) return std::string(LTCX_Text::Stripped(i->label));
    return LTCX_UI::Field_Name(Form_Of(d), id);
}

// Ids and targets are paired by position, so there must be at least as many targets as ids. An id
// that is not in the table is read as empty text.
bool Read_Dialog_Numbers(Session& s, Dialog_Table& d, const std::vector<int>& ids, const std::vector<double*>& out) {
    std::vector<double> v(ids.size());
    for (std::size_t n = 0; n < ids.size(); ++n) {
        const Dialog_Item* i = d.Find(ids[n]);
        const std::string t(i ? LTCX_Text::Stripped(i->text) : std::string_view());
        // As every form reads its number fields ("0x10" or "1,5" is no number).
        if (!LTCX_UI::Read_Real_Text(t, v[n])) {
            Refuse_Field(s, LTCX_UI::Number_Refusal(Dialog_Item_Name(d, ids[n]), t));
            return false;
        }
    }
    // Targets are written only after every field has been read: with a good first field and a bad
    // second one, neither changes.
    for (std::size_t n = 0; n < ids.size(); ++n) *out[n] = v[n];
    return true;
}

bool Read_Dialog_Integer(Session& s, Dialog_Table& d, int id, int& out) {
    const Dialog_Item* i = d.Find(id);
    const std::string t(i ? LTCX_Text::Stripped(i->text) : std::string_view());
    int v = 0;
    if (!LTCX_UI::Read_Integer_Text(t, v)) {
        std::string refusal = LTCX_UI::Number_Refusal(Dialog_Item_Name(d, id), t);
        double x = 0;
        // Text such as "2.5" is a number but not a whole one, and gets a message that says so.
        if (LTCX_UI::Read_Real_Text(t, x))
            refusal = Dialog_Item_Name(d, id) + ": \"" + t + "\" is not a whole number";
        Refuse_Field(s, refusal);
        return false;
    }
    out = v;
    return true;
}

// Only checks: the values read are thrown away and the first refusal ends the search. With blanks
// allowed, an empty field or an unknown id passes; otherwise it goes to the reader like any other
// text.
bool Typed_Numbers_Read(Session& s, Dialog_Table& d, const std::vector<int>& reals, const std::vector<int>& integers,
                        bool blanks_allowed) {
    const auto blank = [&](int id) {
        const Dialog_Item* i = d.Find(id);
        return blanks_allowed && (!i || LTCX_Text::Stripped(i->text).empty());
    };
    for (const int id : reals) {
        double x = 0;
        if (!blank(id) && !Read_Dialog_Numbers(s, d, {id}, {&x})) return false;
    }
    for (const int id : integers) {
        int n = 0;
        if (!blank(id) && !Read_Dialog_Integer(s, d, id, n)) return false;
    }
    return true;
}

void Refuse_Field(Session& s, const std::string& refusal) {
    // The status is 1 just while the box is up and is then set to 0, whatever it was before.
    s.st.io_status = 1;
    Box(s, "! " + refusal + " !", "Spectrel message: ");
    s.st.io_status = 0;
}

}  // namespace Spectrel

// The recording kit's editor forms: nested forms with their fields, grids,
// tab pages and pictures, the scripted form steps, inserted menu items and
// prompts, the editor window and printing.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/latin1.hpp"
#include "ui/recording_kit.hpp"
#include "ui/saves.hpp"

namespace LTCX_UI {

namespace {

using LTCX_Error::Set_Error;

// Used for any whole number in a record line or message, counts and values included.
std::string Id(int id) { return std::to_string(id); }
// Column comes before row, as in the calls and the cell keys: Cell(7, 2, 3) gives "7, 2, 3".
std::string Cell(int id, int column, int row) { return Id(id) + ", " + Id(column) + ", " + Id(row); }

// These words become part of the recorded lines, so changing one changes what a test reads back.
const char* State_Name(Field_State s) {
    switch (s) {
        case Field_State::Enabled:
            return "enabled";
        case Field_State::Disabled:
            return "disabled";
        case Field_State::Read_Only:
            return "read-only";
    }
    return "?";
}

const char* Kind_Name(Form_Message_Kind k) {
    switch (k) {
        case Form_Message_Kind::Menu_Command:
            return "menu";
        case Form_Message_Kind::Push_Button:
            return "button";
        case Form_Message_Kind::Expose:
            return "expose";
        case Form_Message_Kind::Resize:
            return "resize";
        case Form_Message_Kind::Close_Request:
            return "close";
        case Form_Message_Kind::Field_Changed:
            return "field";
        case Form_Message_Kind::Tab_Changed:
            return "tab";
        case Form_Message_Kind::Timer:
            return "timer";
    }
    return "?";
}


}  // namespace

// The pointer goes to the element inside forms_. Form_Unload erases elements, so look the form up
// again after it.
Recording_Kit::Form* Recording_Kit::Find_Form(int id) {
    for (Form& f : forms_)
        if (f.id == id) return &f;
    return nullptr;
}
const Recording_Kit::Form* Recording_Kit::Find_Form(int id) const {
    for (const Form& f : forms_)
        if (f.id == id) return &f;
    return nullptr;
}

// The common way from a control id to its field, within the selected form. On a miss it sets an
// error that names the caller and returns null, so callers need only test the pointer.
Recording_Kit::Form_Field* Recording_Kit::Form_Field_Of(int id, const char* caller) {
    Form* f = Find_Form(selected_form_);
    if (!f) {
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no form is selected");
        return nullptr;
    }
    auto it = f->fields.find(id);
    if (it == f->fields.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": form " + Id(f->id) + " has no control " + Id(id));
        return nullptr;
    }
    return &it->second;
}

// Finds a grid cell for reading or writing. Columns and rows count from 1, and both must lie
// within the grid's present size, so Grid_Rows has to come before the first cell is filled.
Recording_Kit::Form_Cell* Recording_Kit::Cell_Of(int id, int column, int row, const char* caller) {
    Form_Field* g = Form_Field_Of(id, caller);
    if (!g) return nullptr;
    if (g->kind != Form_Control_Kind::Grid || column < 1 || column > int(g->columns.size()) || row < 1 ||
        row > g->rows) {
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no cell " + Cell(id, column, row));
        return nullptr;
    }
    // operator[] creates the cell on first use, even for a read, so a cell inside the grid that
    // was never written reads as blank instead of failing.
    return &g->cells[{column, row}];
}

// Builds the fields of a form and of its tab pages from templates and selects the form. A form
// whose id is loaded already is refused, with the forms and the selection left as they were.
bool Recording_Kit::Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages) {
    Record("Form_Load(" + Id(t.id) + ", " + Record_Text(t.caption) + ")");
    // Kept before the check below, so the template of a refused load is in the list too.
    loaded_templates.push_back(t);
    if (Find_Form(t.id)) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Load: form " + Id(t.id) + " is loaded already");
        return false;
    }
    // Turns one template into a form with its starting values. Owner 0 marks a form loaded by
    // itself; a tab page carries the id of the loaded form.
    auto build = [](const Form_Template& tt, int owner) {
        Form f;
        f.id = tt.id;
        f.owner = owner;
        f.table = tt;
        // Radio buttons that follow one another share a group, and any other control ends it:
        // radio, radio, text box, radio gives groups 1, 1 and 2.
        int group = 0;
        bool in_group = false;
        for (const Form_Control& c : tt.controls) {
            // Controls with the same id share one field, which takes the kind and text of the last
            // of them.
            Form_Field& x = f.fields[c.id];
            x.kind = c.kind;
            // For these kinds the template's text does not become the field's text, which starts
            // empty.
            x.text = c.kind == Form_Control_Kind::Check_Box || c.kind == Form_Control_Kind::Radio_Button ||
                             c.kind == Form_Control_Kind::Push_Button || c.kind == Form_Control_Kind::Picture ||
                             c.kind == Form_Control_Kind::Image_Button
                         ? std::string()
                         : c.text;
            // A bar without a text starts at "0", so reading its number before any put does not
            // count as a blank field.
            if ((c.kind == Form_Control_Kind::Trackbar || c.kind == Form_Control_Kind::Progress_Bar) &&
                x.text.empty())
                x.text = "0";
            x.items = c.items;
            x.columns = c.columns;
            x.pages = c.pages;
            // A tab control opens on its first page.
            if (!c.pages.empty()) x.page = c.pages[0];
            if (c.kind == Form_Control_Kind::Radio_Button) {
                if (!in_group) ++group;
                x.group = group;
                in_group = true;
            } else {
                in_group = false;
            }
        }
        return f;
    };
    forms_.push_back(build(t, 0));
    forms_.back().caption = t.caption;
    // ---- tab pages, and the pages of their own tab controls (nested pages):
    // all owned by the form loaded, so its unload removes them; a page is
    // built once.
    std::vector<int> built{t.id};
    // Pages still to be searched for tab controls of their own. The pointers go to t and to
    // elements of pages, neither of which changes during the load.
    std::vector<const Form_Template*> todo{&t};
    while (!todo.empty()) {
        const Form_Template* owner = todo.back();
        todo.pop_back();
        for (const Form_Control& c : owner->controls)
            for (int page : c.pages) {
                // built starts with the form's own id, so a page listed twice, or pages that name
                // each other, cannot make this loop run on.
                if (std::find(built.begin(), built.end(), page) != built.end()) continue;
                built.push_back(page);
                auto it = std::find_if(pages.begin(), pages.end(), [&](const Form_Template& p) { return p.id == page; });
                Form_Template empty;
                empty.id = page;
                // A page without a template becomes an empty form, so that it can still be
                // selected. The owner is t.id even for a nested page, not the page that holds it.
                forms_.push_back(build(it != pages.end() ? *it : empty, t.id));
                // Only a template from pages is queued: empty ends with this pass of the loop, so
                // a pointer to it would dangle, and it has no controls to search.
                if (it != pages.end()) todo.push_back(&*it);
            }
    }
    // ----
    selected_form_ = t.id;
    return true;
}

// Tab pages can be selected like loaded forms, since they are in forms_ too. A refused id leaves
// the selection unchanged.
bool Recording_Kit::Form_Select(int form) {
    Record("Form_Select(" + Id(form) + ")");
    if (!Find_Form(form)) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Form_Select: form " + Id(form) + " is not loaded");
        return false;
    }
    selected_form_ = form;
    return true;
}

int Recording_Kit::Form_Selected() { return selected_form_; }

// Showing changes no state here; the place matters to the recorded line alone.
void Recording_Kit::Form_Show(Form_Place place) {
    Record("Form_Show(" + Id(selected_form_) + (place == Form_Place::In_Main_Window ? ", main window)" : ")"));
}

// Removes the selected form together with the pages it owns. Nothing is selected afterwards, so
// the caller has to select an outer form again before using its fields.
void Recording_Kit::Form_Unload() {
    Record("Form_Unload(" + Id(selected_form_) + ")");
    // Copied first, because the erase below needs the id for both tests and the selection is reset
    // after it.
    const int id = selected_form_;
    std::erase_if(forms_, [id](const Form& f) { return f.id == id || f.owner == id; });
    selected_form_ = 0;
}

void Recording_Kit::Form_Report_Changes(bool fields, bool tabs) {
    Record(std::string("Form_Report_Changes(") + (fields ? "fields" : "-") + ", " + (tabs ? "tabs" : "-") + ")");
    if (Form* f = Find_Form(selected_form_)) f->report_fields = fields, f->report_tabs = tabs;
}

// Does to the fields what a user's input would do. The edit's text is read according to the kind
// of control, and a column above 0 means a grid cell.
void Recording_Kit::Apply_Edit(const Form_Edit& e) {
    // The lookups work on the selected form, so an edit for another form selects it for a moment.
    // The last line restores the selection, and the code under test sees no change. Form 0 means
    // the form selected now.
    const int keep = selected_form_;
    if (e.form != 0) selected_form_ = e.form;
    if (e.column > 0) {
        if (Form_Cell* c = Cell_Of(e.id, e.column, e.row, "Wait_Form_Message")) c->text = e.text;
    } else if (Form_Field* f = Form_Field_Of(e.id, "Wait_Form_Message")) {
        int n = 0;
        switch (f->kind) {
            case Form_Control_Kind::Check_Box:
                f->checked = e.text == "1";
                break;
            case Form_Control_Kind::Radio_Button:
                // Goes through the normal put, which clears the rest of the group. It also adds a
                // Form_Put_Radio line to the record.
                Form_Put_Radio(e.id);
                break;
            case Form_Control_Kind::Combo_Box:
            case Form_Control_Kind::List_Box:
                // Text that is no integer leaves the old choice in place; the same holds for tab
                // pages and tree items below.
                if (Read_Integer_Text(e.text, n)) f->option = n;
                break;
            case Form_Control_Kind::Tab_Control:
                if (Read_Integer_Text(e.text, n)) f->page = n;
                break;
            case Form_Control_Kind::Tree_View:  // the item clicked
                if (Read_Integer_Text(e.text, n)) f->tree_selected = n;
                break;
            case Form_Control_Kind::Integer_Spin:
            case Form_Control_Kind::Trackbar:
            case Form_Control_Kind::Real_Spin: {
                double v = 0;
                f->text = e.text;
                // A number outside the range is moved to the nearer limit: with 0 to 10, a typed
                // 12 becomes 10. A number within it keeps the text as typed, and text that is no
                // number stays, so that a later read can report it.
                if (f->ranged && Read_Real_Text(e.text, v) && (v < f->lo || v > f->hi))
                    f->text = Record_Number(std::clamp(v, f->lo, f->hi));
                break;
            }
            default:
                f->text = e.text;
        }
    }
    selected_form_ = keep;
}

// Takes the next step of the script, applies its edits and hands back its message. The message is
// recorded under the caller's name.
Form_Message Recording_Kit::Next_Form_Step(const char* caller) {
    Form_Message m;
    if (form_steps.empty()) {
        // At the end of the script the caller gets a default message, and the flag tells the test
        // that the steps were used up.
        script_ran_out = true;
    } else {
        // A copy, because pop_front destroys the element while its edits and message are still
        // needed.
        const Form_Step step = form_steps.front();
        form_steps.pop_front();
        // A tick for a timer that is not running is skipped together with its edits, and the call
        // goes on to the following step.
        if (step.message.kind == Form_Message_Kind::Timer && !timers_.count(step.message.value1)) {
            Record(std::string(caller) + " drops a tick of timer " + Id(step.message.value1) + " (not running)");
            return Next_Form_Step(caller);
        }
        // The hook runs after the step has left the queue and before its edits, so it sees the
        // fields as the program left them.
        if (on_form_step) on_form_step();
        // Edits go in before the message is returned, so the program finds the new values when it
        // handles the message.
        for (const Form_Edit& e : step.edits) Apply_Edit(e);
        m = step.message;
    }
    Record(std::string(caller) + " -> " + Kind_Name(m.kind) + " " + Id(m.form) + " " + Id(m.value1) + " " +
           Id(m.value2));
    return m;
}

Form_Message Recording_Kit::Wait_Form_Message() { return Next_Form_Step("Wait_Form_Message()"); }

// Asking resets the flag. The reason stays in read_failure_ after a true answer, and a later call
// that finds no new failure clears it.
bool Recording_Kit::Form_Read_Failed() {
    const bool r = read_failed_;
    read_failed_ = false;
    if (!r) read_failure_.clear();
    return r;
}

// Remembers why a number could not be read, for one failure at a time. The first one is kept,
// except that typed text replaces a blank.
void Recording_Kit::Read_Failed(int id, std::string_view text, int column, int row) {
    // With a blank field, then "abc", then "x", the blank is replaced by "abc", and "x" is passed
    // over because the failure kept is no longer a blank one.
    const bool blank = LTCX_Text::Stripped(text).empty();
    // A text typed that is no number comes before a blank field left so.
    if (read_failed_ && !(read_failure_blank_ && !blank)) return;
    read_failed_ = true;
    read_failure_blank_ = blank;
    const Form* f = Find_Form(selected_form_);
    std::string name;
    if (f && column > 0) {
        // Grid id and row packed into one key, by the same formula as in Grid_Label_Row: grid 3,
        // row 5 gives 3 * 262144 + 5 = 786437. Rows must stay below 262144 for the keys to be
        // distinct.
        const auto label = f->row_labels.find(id * 262144 + row);
        name = Cell_Name(f->table, id, column, row, label != f->row_labels.end() ? label->second : std::string());
    } else if (f) {
        name = Field_Name(f->table, id);
    }
    // Without a form the name is empty, and the refusal is still made from the text.
    read_failure_ = Number_Refusal(name, text);
}

// Looks in the template kept with the selected form. With no such form the name is empty, and no
// error is set.
std::string Recording_Kit::Form_Field_Name(int id) {
    const Form* f = Find_Form(selected_form_);
    return f ? Field_Name(f->table, id) : std::string();
}

void Recording_Kit::Form_Put_Text(int id, std::string_view text) {
    // The lookup comes before the record here, because the kind of control decides how the text is
    // written. A missing control still gets its line further down.
    Form_Field* f = Form_Field_Of(id, "Form_Put_Text");
    if (f && f->kind == Form_Control_Kind::Text_Box) {
        // Lines of a text box: one line of the record, breaks as \n.
        f->text = Text_Box_Text(text);
        // Only the recorded copy has its breaks replaced; the field keeps the real line breaks.
        std::string shown;
        for (char c : f->text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        return Record("Form_Put_Text(" + Id(id) + ", " + Record_Text(shown) + ")");
    }
    Record("Form_Put_Text(" + Id(id) + ", " + Record_Text(text) + ")");
    if (f) f->text = text;
}

// A missing control gives an empty text, and the line is recorded all the same.
std::string Recording_Kit::Form_Get_Text(int id) {
    const Form_Field* f = Form_Field_Of(id, "Form_Get_Text");
    std::string v = f ? f->text : std::string();
    Record("Form_Get_Text(" + Id(id) + ") -> " + Record_Text(v));
    return v;
}

void Recording_Kit::Form_Put_Integer(int id, int value) {
    Record("Form_Put_Integer(" + Id(id) + ", " + Id(value) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Put_Integer")) {
        // The record above holds the value asked for, the field the limited one: with a range of 1
        // to 5, a put of 9 is recorded as 9 and stored as "5".
        if (f->ranged) value = int(std::clamp(double(value), f->lo, f->hi));
        f->text = Id(value);
    }
}

// The number is parsed from the field's text at each read, so bad input stays in the field until
// someone asks for it.
bool Recording_Kit::Form_Get_Integer(int id, int& value) {
    const Form_Field* f = Form_Field_Of(id, "Form_Get_Integer");
    const bool ok = f && Read_Integer_Text(f->text, value);
    // A missing control is passed on as empty text and so counts as a blank field.
    if (!ok) Read_Failed(id, f ? f->text : std::string());
    Record("Form_Get_Integer(" + Id(id) + ") -> " + (ok ? Id(value) : "input error"));
    return ok;
}

void Recording_Kit::Form_Put_Real(int id, double value, std::string_view format) {
    Form_Field* f = Form_Field_Of(id, "Form_Put_Real");
    // Limited before the text is made, so unlike Form_Put_Integer the record shows the limited
    // value.
    if (f && f->ranged) value = std::clamp(value, f->lo, f->hi);
    const std::string text = Real_Field_Text(value, format);
    Record("Form_Put_Real(" + Id(id) + ", " + Record_Text(text) + ")");
    if (f) f->text = text;
}

// Works like Form_Get_Integer, with the failure noted by Read_Failed for a later Form_Read_Failed.
bool Recording_Kit::Form_Get_Real(int id, double& value) {
    const Form_Field* f = Form_Field_Of(id, "Form_Get_Real");
    const bool ok = f && Read_Real_Text(f->text, value);
    if (!ok) Read_Failed(id, f ? f->text : std::string());
    Record("Form_Get_Real(" + Id(id) + ") -> " + (ok ? Record_Number(value) : "input error"));
    return ok;
}

void Recording_Kit::Form_Put_Check(int id, bool checked) {
    Record("Form_Put_Check(" + Id(id) + ", " + (checked ? "checked" : "unchecked") + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Put_Check")) f->checked = checked;
}

// A missing control reads as unchecked.
bool Recording_Kit::Form_Get_Check(int id) {
    const Form_Field* f = Form_Field_Of(id, "Form_Get_Check");
    const bool v = f && f->checked;
    Record("Form_Get_Check(" + Id(id) + ") -> " + (v ? "checked" : "unchecked"));
    return v;
}

// Checks one radio button and clears the others of its group. An id of another kind of control
// changes nothing.
void Recording_Kit::Form_Put_Radio(int id) {
    Record("Form_Put_Radio(" + Id(id) + ")");
    Form_Field* f = Form_Field_Of(id, "Form_Put_Radio");
    if (!f || f->kind != Form_Control_Kind::Radio_Button) return;
    // Find_Form cannot return null here, since Form_Field_Of has just found the control in the
    // same selected form.
    for (auto& [k, x] : Find_Form(selected_form_)->fields)
        if (x.kind == Form_Control_Kind::Radio_Button && x.group == f->group) x.checked = (k == id);
}

// The id may be that of any radio button in the group; the result is the id of the one checked, or
// 0 if none is.
int Recording_Kit::Form_Get_Radio(int id) {
    int set = 0;
    if (const Form_Field* f = Form_Field_Of(id, "Form_Get_Radio"))
        for (const auto& [k, x] : Find_Form(selected_form_)->fields)
            if (x.kind == Form_Control_Kind::Radio_Button && x.group == f->group && x.checked) set = k;
    Record("Form_Get_Radio(" + Id(id) + ") -> " + Id(set));
    return set;
}

void Recording_Kit::Form_Put_Options(int id, const std::vector<std::string>& items, int selected) {
    Record("Form_Put_Options(" + Id(id) + ", " + Id(int(items.size())) + " items, " + Id(selected) + ")");
    // The list and the choice are replaced together, so a choice from the old list does not carry
    // over.
    if (Form_Field* f = Form_Field_Of(id, "Form_Put_Options")) f->items = items, f->option = selected;
}

void Recording_Kit::Form_Put_Option(int id, int selected) {
    Record("Form_Put_Option(" + Id(id) + ", " + Id(selected) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Put_Option")) f->option = selected;
}

int Recording_Kit::Form_Get_Option(int id) {
    const Form_Field* f = Form_Field_Of(id, "Form_Get_Option");
    const int v = f ? f->option : 0;
    Record("Form_Get_Option(" + Id(id) + ") -> " + Id(v));
    return v;
}

// Later puts and scripted edits are held to this range. The text already in the field is not
// changed. std::clamp needs lo to be no greater than hi.
void Recording_Kit::Form_Integer_Range(int id, int lo, int hi) {
    Record("Form_Integer_Range(" + Id(id) + ", " + Id(lo) + ", " + Id(hi) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Integer_Range")) f->ranged = true, f->lo = lo, f->hi = hi;
}

// The two steps appear in the record alone; the limits are kept as for an integer range.
void Recording_Kit::Form_Real_Range(int id, double lo, double hi, double small_step, double large_step) {
    Record("Form_Real_Range(" + Id(id) + ", " + Record_Number(lo) + ", " + Record_Number(hi) + ", " +
           Record_Number(small_step) + ", " + Record_Number(large_step) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Real_Range")) f->ranged = true, f->lo = lo, f->hi = hi;
}

// The state is kept for reading back. Puts and scripted edits do not look at it, so a test can
// still fill a disabled field.
void Recording_Kit::Form_Field_State(int id, Field_State state) {
    Record("Form_Field_State(" + Id(id) + ", " + State_Name(state) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Field_State")) f->state = state;
}

// A control that is not found counts as disabled.
Field_State Recording_Kit::Form_Get_Field_State(int id) {
    const Form_Field* f = Form_Field_Of(id, "Form_Get_Field_State");
    return f ? f->state : Field_State::Disabled;
}

// ---- background colour of a form field
void Recording_Kit::Form_Field_Colour(int id, Colour background) {
    Record("Form_Field_Colour(" + Id(id) + ", " + std::to_string(RGB_Number(background)) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Field_Colour")) f->background = background;
}

// White stands in for a control that is not found.
Colour Recording_Kit::Form_Field_Colour_Of(int id) {
    const Form_Field* f = Form_Field_Of(id, "Form_Field_Colour_Of");
    return f ? f->background : Colour{255, 255, 255};
}
// ----

void Recording_Kit::Form_Text_Colour(int id, Colour c) {
    Record("Form_Text_Colour(" + Id(id) + ", " + std::to_string(RGB_Number(c)) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Form_Text_Colour")) f->colour = c;
}

void Recording_Kit::Form_Tab_Page(int tab, int page) {
    Record("Form_Tab_Page(" + Id(tab) + ", " + Id(page) + ")");
    if (Form_Field* f = Form_Field_Of(tab, "Form_Tab_Page")) {
        // The page must be one listed for this tab control in the template; otherwise the current
        // page stays.
        if (std::find(f->pages.begin(), f->pages.end(), page) == f->pages.end())
            Set_Error(ERR_UI, ERR_UI_Mess, "Form_Tab_Page: tab " + Id(tab) + " has no page " + Id(page));
        else
            f->page = page;
    }
}

// The result is 0 when there is no such control.
int Recording_Kit::Form_Tab_Current(int tab) {
    const Form_Field* f = Form_Field_Of(tab, "Form_Tab_Current");
    return f ? f->page : 0;
}

void Recording_Kit::Form_Tab_Page_Enabled(int tab, int page, bool enabled) {
    Record("Form_Tab_Page_Enabled(" + Id(tab) + ", " + Id(page) + ", " + (enabled ? "on" : "off") + ")");
    // Kept by page id and apart from the current page, so switching a page off does not turn to
    // another one.
    if (Form_Field* f = Form_Field_Of(tab, "Form_Tab_Page_Enabled")) f->page_enabled[page] = enabled;
}

void Recording_Kit::Grid_Rows(int id, int rows) {
    Record("Grid_Rows(" + Id(id) + ", " + Id(rows) + ")");
    if (Form_Field* f = Form_Field_Of(id, "Grid_Rows")) {
        // A negative count is taken as 0, which empties the grid.
        f->rows = std::max(0, rows);
        // Keys are {column, row}, so second is the row. Cells below the new end are dropped: going
        // from 5 rows to 3 and back to 5 leaves rows 4 and 5 blank.
        std::erase_if(f->cells, [&](const auto& c) { return c.first.second > f->rows; });
    }
}

int Recording_Kit::Grid_Row_Count(int id) {
    const Form_Field* f = Form_Field_Of(id, "Grid_Row_Count");
    return f ? f->rows : 0;
}

void Recording_Kit::Grid_Label_Row(int id, int row, std::string_view label) {
    Record("Grid_Label_Row(" + Id(id) + ", " + Id(row) + ", " + Record_Text(label) + ")");
    // Labels belong to the form and not to the grid's cells, so Grid_Rows does not remove them.
    // Read_Failed uses them to name the cell it refuses.
    if (Form* f = Find_Form(selected_form_)) f->row_labels[id * 262144 + row] = label;
}

void Recording_Kit::Grid_Put_Text(int id, int column, int row, std::string_view text) {
    Record("Grid_Put_Text(" + Cell(id, column, row) + ", " + Record_Text(text) + ")");
    if (Form_Cell* c = Cell_Of(id, column, row, "Grid_Put_Text")) c->text = text;
}

// This read leaves no line in the record, unlike Grid_Get_Real and Grid_Get_Check.
std::string Recording_Kit::Grid_Get_Text(int id, int column, int row) {
    const Form_Cell* c = Cell_Of(id, column, row, "Grid_Get_Text");
    return c ? c->text : std::string();
}

void Recording_Kit::Grid_Put_Real(int id, int column, int row, double value, std::string_view format) {
    // Formatted first, so that the record and the cell hold the same text.
    const std::string text = Real_Field_Text(value, format);
    Record("Grid_Put_Real(" + Cell(id, column, row) + ", " + Record_Text(text) + ")");
    if (Form_Cell* c = Cell_Of(id, column, row, "Grid_Put_Real")) c->text = text;
}

bool Recording_Kit::Grid_Get_Real(int id, int column, int row, double& value) {
    const Form_Cell* c = Cell_Of(id, column, row, "Grid_Get_Real");
    const bool ok = c && Read_Real_Text(c->text, value);
    // Column and row go along so that the refusal can name the cell and its row label, not just
    // the grid.
    if (!ok) Read_Failed(id, c ? c->text : std::string(), column, row);
    Record("Grid_Get_Real(" + Cell(id, column, row) + ") -> " + (ok ? Record_Number(value) : "input error"));
    return ok;
}

void Recording_Kit::Grid_Put_Integer(int id, int column, int row, int value) {
    Record("Grid_Put_Integer(" + Cell(id, column, row) + ", " + Id(value) + ")");
    if (Form_Cell* c = Cell_Of(id, column, row, "Grid_Put_Integer")) c->text = Id(value);
}

// Fails in the same way as Grid_Get_Real but adds no line to the record.
bool Recording_Kit::Grid_Get_Integer(int id, int column, int row, int& value) {
    const Form_Cell* c = Cell_Of(id, column, row, "Grid_Get_Integer");
    const bool ok = c && Read_Integer_Text(c->text, value);
    if (!ok) Read_Failed(id, c ? c->text : std::string(), column, row);
    return ok;
}

void Recording_Kit::Grid_Put_Check(int id, int column, int row, bool checked) {
    Record("Grid_Put_Check(" + Cell(id, column, row) + ", " + (checked ? "checked" : "unchecked") + ")");
    // A check is kept as the text "1" or "0", so Grid_Get_Text and Form_Text can read it too.
    if (Form_Cell* c = Cell_Of(id, column, row, "Grid_Put_Check")) c->text = checked ? "1" : "0";
}

bool Recording_Kit::Grid_Get_Check(int id, int column, int row) {
    const Form_Cell* c = Cell_Of(id, column, row, "Grid_Get_Check");
    // Anything but "1" is unchecked, so a cell never filled reads as unchecked.
    const bool v = c && c->text == "1";
    Record("Grid_Get_Check(" + Cell(id, column, row) + ") -> " + (v ? "checked" : "unchecked"));
    return v;
}

void Recording_Kit::Grid_Cell_Colour(int id, int column, int row, Colour text) {
    Record("Grid_Cell_Colour(" + Cell(id, column, row) + ", " + std::to_string(RGB_Number(text)) + ")");
    if (Form_Cell* c = Cell_Of(id, column, row, "Grid_Cell_Colour")) c->colour = text;
}

void Recording_Kit::Grid_Cell_State(int id, int column, int row, Field_State state) {
    Record("Grid_Cell_State(" + Cell(id, column, row) + ", " + State_Name(state) + ")");
    if (Form_Cell* c = Cell_Of(id, column, row, "Grid_Cell_State")) c->state = state;
}

// Changes one heading and leaves the column's cells alone. Columns count from 1, so column 1 is
// index 0.
bool Recording_Kit::Grid_Column_Title(int id, int column, std::string_view title) {
    Record("Grid_Column_Title(" + Id(id) + ", " + Id(column) + ", " + Record_Text(title) + ")");
    Form_Field* g = Form_Field_Of(id, "Grid_Column_Title");
    if (!g) return false;
    if (g->kind != Form_Control_Kind::Grid || column < 1 || column > int(g->columns.size())) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Grid_Column_Title: grid " + Id(id) + " has no column " + Id(column));
        return false;
    }
    g->columns[std::size_t(column - 1)].title = std::string(title);
    return true;
}

// Replaces the whole set of columns. Cells keep their column number, so what stood in column 2 is
// still in column 2 under its new heading.
bool Recording_Kit::Grid_Columns(int id, const std::vector<Grid_Column>& columns) {
    Record("Grid_Columns(" + Id(id) + ", " + Id(int(columns.size())) + ")");
    Form_Field* g = Form_Field_Of(id, "Grid_Columns");
    if (!g) return false;
    if (g->kind != Form_Control_Kind::Grid) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Grid_Columns: control " + Id(id) + " is no grid");
        return false;
    }
    g->columns = columns;
    const int n = int(columns.size());
    // Going from 4 columns to 2 drops the cells of columns 3 and 4; otherwise they would come back
    // if the grid grew again.
    std::erase_if(g->cells, [n](const auto& c) { return c.first.first > n; });
    return true;
}

// Takes the form by id and not by selection, so a test can look at any loaded form. A miss gives
// an empty list without an error.
std::vector<std::string> Recording_Kit::Grid_Column_Titles(int form, int id) const {
    std::vector<std::string> titles;
    const Form* f = Find_Form(form);
    if (!f) return titles;
    const auto it = f->fields.find(id);
    if (it == f->fields.end()) return titles;
    for (const Grid_Column& c : it->second.columns) titles.push_back(c.title);
    return titles;
}

void Recording_Kit::Tree_Clear(int id) {
    Record("Tree_Clear(" + Id(id) + ")");
    // Item numbers start again from 1 after a clear, so an old selection would point at a
    // different item.
    if (Form_Field* f = Form_Field_Of(id, "Tree_Clear")) f->tree.clear(), f->tree_selected = 0;
}

// Items are numbered from 1 in the order added, and parent 0 means the top level. The first item
// gets 1, and a child added under it gets 2. A refused item returns 0.
int Recording_Kit::Tree_Add(int id, int parent, std::string_view text) {
    Form_Field* f = Form_Field_Of(id, "Tree_Add");
    int item = 0;
    // A parent must have been added already, so its number is below that of its child. Tree_Lines
    // relies on this to come to an end.
    if (f && (parent < 0 || parent > int(f->tree.size()))) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Tree_Add: tree " + Id(id) + " has no item " + Id(parent));
    } else if (f) {
        f->tree.emplace_back(parent, std::string(text));
        item = int(f->tree.size());
    }
    Record("Tree_Add(" + Id(id) + ", " + Id(parent) + ", " + Record_Text(text) + ") -> " + Id(item));
    return item;
}

void Recording_Kit::Tree_Select(int id, int item) {
    Record("Tree_Select(" + Id(id) + ", " + Id(item) + ")");
    // Item 0 clears the selection. A number beyond the last item is ignored without an error.
    if (Form_Field* f = Form_Field_Of(id, "Tree_Select"); f && item >= 0 && item <= int(f->tree.size()))
        f->tree_selected = item;
}

int Recording_Kit::Tree_Selected(int id) {
    const Form_Field* f = Form_Field_Of(id, "Tree_Selected");
    return f ? f->tree_selected : 0;
}

void Recording_Kit::Form_Caption(std::string_view caption) {
    Record("Form_Caption(" + Id(selected_form_) + ", " + Record_Text(caption) + ")");
    if (Form* f = Find_Form(selected_form_)) f->caption = std::string(caption);
}

std::string Recording_Kit::Form_Caption_Of(int form) const {
    const Form* f = Find_Form(form);
    return f ? f->caption : std::string();
}

// Gives the tree as indented lines, for comparison in a test, with two spaces for each level.
std::vector<std::string> Recording_Kit::Tree_Lines(int form, int id) const {
    std::vector<std::string> lines;
    const Form* f = Find_Form(form);
    if (!f) return lines;
    auto it = f->fields.find(id);
    if (it == f->fields.end()) return lines;
    const auto& tree = it->second.tree;
    // Depth-first in the order added.
    auto walk = [&](auto&& self, int parent, int depth) -> void {
        for (std::size_t k = 0; k < tree.size(); ++k)
            if (tree[k].first == parent) {
                lines.push_back(std::string(std::size_t(2 * depth), ' ') + tree[k].second);
                // Index k holds item k + 1, the number its children carry as parent. With A and C
                // at the top and B and D under A, added as A, B, C, D, the lines are A, B, D, C.
                self(self, int(k) + 1, depth + 1);
            }
    };
    walk(walk, 0, 0);
    return lines;
}

bool Recording_Kit::Form_Picture(int id, const std::string& path) {
    std::error_code ec;
    // With the error code given, a bad path yields false and no exception.
    const bool ok = std::filesystem::is_regular_file(path, ec);
    Record("Form_Picture(" + Id(id) + ", " + Record_Text(path) + ") -> " + (ok ? "shown" : "not read"));
    // The path becomes the field's text, so Form_Text returns it. If the file is not there, the
    // earlier picture's path stays.
    if (Form_Field* f = Form_Field_Of(id, "Form_Picture"); f && ok) f->text = path;
    return ok;
}

// The position after goes into the record alone. The item starts enabled.
void Recording_Kit::Insert_Menu_Item(int after, int id, std::string_view text) {
    Record("Insert_Menu_Item(" + Id(after) + ", " + Id(id) + ", " + Record_Text(text) + ")");
    texts_[id] = std::string(text);
    enabled_[id] = true;
}

// Adds no line to the record; Menu_Prompt reads the text back.
void Recording_Kit::Set_Menu_Prompt(int id, std::string_view prompt) { prompts_[id] = std::string(prompt); }

// Plays an editor session with the next text from edited_texts as what the user saves. The result
// is false if the file is read-only or cannot be written.
bool Recording_Kit::Edit_File(const Child_Window_Spec& spec, const std::string& path) {
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    Record("Edit_File(" + Record_Text(spec.title) + ", " + Record_Text(path) + ")" + (exists ? "" : " -> new file"));
    // With no text waiting, the user is taken to have closed the window without saving, which is a
    // success.
    if (edited_texts.empty()) return true;
    const std::string text = edited_texts.front();
    edited_texts.pop_front();
    // As the window does: the text the user saves goes back in the file's
    // encoding and line ends, and an unchanged text as the file's bytes.
    std::string original;
    // The old bytes are read in full, and the input closed, before the output is opened. For a new
    // file they stay empty.
    if (exists) {
        std::ifstream in(LTCX_Files::To_Path(path), std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Keeps what was found out about the old contents, which Bytes_For_File needs below to turn
    // the edited text back into file bytes.
    const LTCX_Latin1::Editor_Text form = LTCX_Latin1::Text_For_Editor(original);
    // A file the user made read-only is not written: the window says so.
    if (const std::string why = Read_Only_Reason(LTCX_Files::To_Path(path)); !why.empty()) {
        // The waiting text has been taken from the queue by now, so a refused save uses it up as
        // well.
        Show_Message_Box({why + ": it is not written.", spec.title, Buttons::Ok, Icon::Exclamation, 1});
        return false;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return false;
    out.Stream() << LTCX_Latin1::Bytes_For_File(text, form.utf8, form, original);
    // The result of Commit is passed on, so a write that fails at the end is reported as a failure
    // too.
    return out.Commit();
}

// Prints nothing: the result says whether the text file exists, and the PDF path is just recorded.
bool Recording_Kit::Print_Text_File(const std::string& path, const std::string& pdf_path) {
    std::error_code ec;
    const bool ok = std::filesystem::is_regular_file(path, ec);
    Record("Print_Text_File(" + Record_Text(path) + ", " + Record_Text(pdf_path) + ") -> " +
           (ok ? "printed" : "not read"));
    return ok;
}

// Reads a value back for a test, by form id and without errors or record lines. Column 0 means the
// field itself, a higher one a grid cell.
std::string Recording_Kit::Form_Text(int form, int id, int column, int row) const {
    const Form* f = Find_Form(form);
    if (!f) return {};
    auto it = f->fields.find(id);
    if (it == f->fields.end()) return {};
    const Form_Field& x = it->second;
    if (column > 0) {
        auto c = x.cells.find({column, row});
        return c == x.cells.end() ? std::string() : c->second.text;
    }
    // Gives choices as numbers, in the form Apply_Edit takes them: "1" for a checked box, the
    // option number for a list and not the item's words.
    switch (x.kind) {
        case Form_Control_Kind::Check_Box:
        case Form_Control_Kind::Radio_Button:
            return x.checked ? "1" : "0";
        case Form_Control_Kind::Combo_Box:
        case Form_Control_Kind::List_Box:
            return Id(x.option);
        case Form_Control_Kind::Tab_Control:
            return Id(x.page);
        default:
            return x.text;
    }
}

// Looks up text colours, not the background. A form, field or cell that is not found gives a
// default Colour.
Colour Recording_Kit::Form_Colour(int form, int id, int column, int row) const {
    const Form* f = Find_Form(form);
    if (!f) return {};
    auto it = f->fields.find(id);
    if (it == f->fields.end()) return {};
    if (column == 0) return it->second.colour;
    auto c = it->second.cells.find({column, row});
    return c == it->second.cells.end() ? Colour{} : c->second.colour;
}

Field_State Recording_Kit::Form_State(int form, int id) const {
    const Form* f = Find_Form(form);
    if (!f) return Field_State::Disabled;
    auto it = f->fields.find(id);
    return it == f->fields.end() ? Field_State::Disabled : it->second.state;
}

// The grid's own state comes first: in a disabled grid each cell reads as disabled, whatever was
// set for it.
Field_State Recording_Kit::Cell_State(int form, int id, int column, int row) const {
    const Field_State grid = Form_State(form, id);
    if (grid != Field_State::Enabled) return grid;
    // at cannot throw here: for a missing form or control, Form_State gives Disabled, and the line
    // above has returned.
    const Form_Field& g = Find_Form(form)->fields.at(id);
    const auto c = g.cells.find({column, row});
    // A cell that was never touched counts as enabled.
    return c == g.cells.end() ? Field_State::Enabled : c->second.state;
}

// Lists the forms with owner 0 in the order they were loaded, which leaves out the tab pages built
// along with them.
std::vector<int> Recording_Kit::Forms_Loaded() const {
    std::vector<int> ids;
    for (const Form& f : forms_)
        if (f.owner == 0) ids.push_back(f.id);
    return ids;
}

// An item without a prompt gives an empty text, and find keeps the question from adding an entry.
std::string Recording_Kit::Menu_Prompt(int id) const {
    auto it = prompts_.find(id);
    return it == prompts_.end() ? std::string() : it->second;
}

}  // namespace LTCX_UI

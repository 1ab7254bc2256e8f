// The pieces of the dialog tables and what many dialogs share.
#include "spectrel/dialogs/dialog_parts.hpp"

#include <charconv>
#include <cstdio>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"

namespace Spectrel::Parts {

// Supplies the building blocks from which dialog tables are put together, and small lookups that
// dialogs share. A dialog takes an emptied table from Fresh and fills it with items made by the
// factory functions, which all start from Placed_Item and add the value, range or callback their
// kind needs. Once the dialog has run, the readers fetch text and values by item id. The pattern
// helpers take pattern numbers that count from 1.
Dialog_Item Text(int id, std::string label, int x, int y, int width, bool bold) {
    Dialog_Item i = Placed_Item(Item_Kind::Text, id, std::move(label), x, y, width);
    i.bold = bold;
    return i;
}

// The label stays empty, so messages name the field by the label found beside it. The last
// argument is the text dialog_box puts in when the field is left blank.
Dialog_Item Edit(int id, std::string text, int x, int y, int width, std::string blank) {
    Dialog_Item i = Placed_Item(Item_Kind::Edit, id, "", x, y, width, 12);
    i.text = std::move(text);
    i.default_text = std::move(blank);
    return i;
}

Dialog_Item Check(int id, std::string label, bool on, int x, int y, int width) {
    Dialog_Item i = Placed_Item(Item_Kind::Check, id, std::move(label), x, y, width);
    i.value = on ? 1 : 0;
    return i;
}

Dialog_Item Radio(int id, std::string label, bool on, int x, int y, int width) {
    Dialog_Item i = Placed_Item(Item_Kind::Radio, id, std::move(label), x, y, width);
    i.value = on ? 1 : 0;
    return i;
}

Dialog_Item Group(int id, std::string label, int x, int y, int width, bool bold) {
    Dialog_Item i = Placed_Item(Item_Kind::Group, id, std::move(label), x, y, width);
    i.bold = bold;
    return i;
}

// With no label given, the form shows the standard caption of the kind; a plain Button needs its
// label set by the caller.
Dialog_Item Button(Item_Kind kind, int id, int x, int y, int width) { return Placed_Item(kind, id, "", x, y, width); }

// The number is stored as text, since spins are edit items; Show_Dialog turns it back into a
// number when it fills the field.
Dialog_Item Integer_Spin(int id, int value, int lo, int hi, int x, int y, int width, std::string blank) {
    Dialog_Item i = Edit(id, std::to_string(value), x, y, width, std::move(blank));
    i.spin = Spin_Kind::Integer;
    i.minimum = lo, i.maximum = hi, i.step = 1;
    return i;
}

Dialog_Item Real_Spin(int id, double value, Real_Range range, int x, int y, int width, std::string blank) {
    // The starting text passes through a float, so about seven significant digits of the value
    // survive.
    Dialog_Item i = Edit(id, Number_Text(value), x, y, width, std::move(blank));
    i.spin = Spin_Kind::Real;
    i.minimum = range.lo, i.maximum = range.hi, i.step = range.step, i.format = std::move(range.format);
    return i;
}

Dialog_Item Scroll(int id, int value, int lo, int hi, int x, int y, int width, Item_Callback callback) {
    Dialog_Item i = Placed_Item(Item_Kind::Scroll, id, "", x, y, width, 10);
    i.value = value;
    i.minimum = lo, i.maximum = hi, i.step = 1;
    i.callback = std::move(callback);
    return i;
}

// Emptying the kept table stops a second opening from doubling its items, but also discards their
// last values and leaves earlier pointers to them dangling.
Dialog_Table& Fresh(Session& s, const std::string& name, int form, std::string title, int width) {
    Dialog_Table& d = Dialog_Of(s, name);
    d.items.clear();
    d.form = form;
    d.title = std::move(title);
    d.width = width, d.height = 0;
    d.place_x = d.place_y = 0;
    d.built = true;
    return d;
}

int Slots(const Spectrel_Params& st) { return st.nb_patterns + (st.calc_curve ? 1 : 0); }

bool Plotted(const Spectrel_Params& st, int p) {
    return p >= 1 && p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
}

std::string Pattern_Title(const Spectrel_Params& st, int p) {
    std::string name;
    if (p >= 1 && p <= int(st.data_file.size())) name = st.data_file[std::size_t(p - 1)].file_name;
    if (name.empty() && p >= 1 && p <= int(st.pattern_file_names.size()))
        name = st.pattern_file_names[std::size_t(p - 1)];
    return LTCX_Format::Fmt_I(p, 3) + "- " + std::string(LTCX_Text::Stripped(name));
}

// The first match decides: with a PRF file loaded, patterns 1 to 4 come from its table, and
// pattern 5 goes to the QTF table if that is loaded. Numbers below 1 give the first record. A
// table that is too short is grown, which can invalidate references returned earlier.
Pattern_Features& Record_Of(Session& s, int p) {
    Spectrel_Params& st = s.st;
    std::vector<Pattern_Features>* table = &st.pattern;
    if (p < 5 && st.prf_file_loaded) table = &st.PRF_pattern;
    else if (p < 6 && st.qtf_loaded) table = &st.QTF_pattern;
    else if (st.Microstructure_Styles()) table = &st.MIC_pattern;
    if (p < 1) p = 1;
    if (int(table->size()) < p) table->resize(std::size_t(p));
    return (*table)[std::size_t(p - 1)];
}

// Gives exactly w characters: "abc" with 5 becomes "abc" and two blanks, with 2 it becomes "ab".
// The width must not be negative.
std::string Padded(std::string_view text, int w) {
    std::string t(text.substr(0, std::size_t(w)));
    t.resize(std::size_t(w), ' ');
    return t;
}

std::string Number_Text(double v) { return transf_variable_text_formate(float(v)); }

bool Read_Numbers(Session& s, Dialog_Table& d, const std::vector<int>& ids, const std::vector<double*>& out) {
    return Read_Dialog_Numbers(s, d, ids, out);
}

bool Read_Integer(Session& s, Dialog_Table& d, int id, int& out) { return Read_Dialog_Integer(s, d, id, out); }

std::string Item_Text(Dialog_Table& d, int id) {
    const Dialog_Item* i = d.Find(id);
    return i ? std::string(LTCX_Text::Stripped(i->text)) : std::string();
}

// An id not in the table gives 0, the same as an unchecked box.
int Item_Value(Dialog_Table& d, int id) {
    const Dialog_Item* i = d.Find(id);
    return i ? i->value : 0;
}

// Unreadable text gives 0, which Plotted rejects but Record_Of takes as pattern 1.
int Pattern_Argument(std::string_view argument) {
    const std::string t(LTCX_Text::Stripped(argument));
    int p = 0;
    if (!LTCX_Number_Words::Read_Integer(t, p)) return 0;
    return p;
}

// The item right after the scroll bar must be the label that shows its value. As the index counts
// from 1, a bar at index 3 is items[2] and its label items[3]; a bar that comes last has no label
// and is left alone.
bool horiz_scroll_proc(Session& s, Dialog_Table& d, int index) {
    if (index < 1 || index >= int(d.items.size())) return true;
    Dialog_Item& bar = d.items[std::size_t(index - 1)];
    d.items[std::size_t(index)].label = LTCX_Format::Fmt_I(bar.value, 4);
    update_dialog_item(s, d, index + 1);
    update_dialog_item(s, d, index);
    return true;
}

}  // namespace Spectrel::Parts

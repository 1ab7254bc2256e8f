// The choices of the patterns drawn (by list, by section, by detector),
// of the columns written, and the selection dialog by its number of items.
#include <algorithm>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_I;

namespace {

// Lets the user tick which patterns are drawn or which columns are saved. The file lists share one
// path: the flags are sized, a table of check boxes is built from them, dialog_box runs, and
// Take_Selection turns the ticks back into flags, a count and a current pattern. The section and
// detector dialogs set the same flags in blocks of ten, linked by current_section. The column
// dialogs start from the flags but leave them alone, and hand their answer back in vectors.
const char* Files_Title(const Spectrel_Params& st) {
    return st.multi_column_xy ? "Select columns to plot -" : "Select files to plot -";
}

// Grows the flags and never shrinks them. It has to run before an answer is stored, because the
// writers index trace_pattern without a check.
void Size_Flags(Spectrel_Params& st, int n) {
    if (int(st.trace_pattern.size()) < n) st.trace_pattern.resize(std::size_t(n));
}

int Count_Plotted(const Spectrel_Params& st, int n) {
    int c = 0;
    for (int p = 1; p <= n; ++p) c += Plotted(st, p) ? 1 : 0;
    return c;
}

// The answer of a pattern list whose check box of entry i is item
// box_id(i): on OK the flags, the count and the current pattern; on Cancel
// the flags stay and the count is theirs again.
template <class Box_Id>
void Take_Selection(Session& s, Dialog_Table& d, int result, int n, Box_Id box_id) {
    Spectrel_Params& st = s.st;
    st.selection_made = false;
    st.dialog_ok = false;
    if (result == 1) {
        st.selection_made = true, st.dialog_ok = true;
        // The lowest ticked entry becomes the current pattern: ticks on 3 and 5 give 3. With no
        // tick the current pattern stays.
        int first = 0;
        for (int i = 1; i <= n; ++i) {
            const bool on = Item_Value(d, box_id(i)) != 0;
            st.trace_pattern[std::size_t(i - 1)] = on;
            if (on && !first) first = i;
        }
        if (first) st.current_pattern = first;
    }
    st.nb_plotted = Count_Plotted(st, n);
    // A single drawn pattern lends its file name to the main title. The range test is needed
    // because current_pattern may have no entry in data_file.
    if (st.nb_plotted == 1 && !st.seq_hkl_loaded && st.current_pattern >= 1 &&
        st.current_pattern <= int(st.data_file.size()))
        st.main_title = st.data_file[std::size_t(st.current_pattern - 1)].file_name;
}

// One check box an entry in columns of 20 (x = 10 + 125 c, rows 11 apart),
// OK and Cancel under the last column; width 150 a column.
Dialog_Table& Column_List(Session& s, const std::string& name, int form, int n) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, name, form, Files_Title(st), 150);
    // Starts one step left of the first column, since entry 1 already adds 125 and lands on x =
    // 10.
    int x = -115, y = 0;
    for (int i = 1; i <= n; ++i) {
        // Entries 1, 21, 41 and so on open a column, so entry 21 stands at x = 135, y = 11.
        if ((i - 1) % 20 == 0) x += 125, y = 0;
        y += 11;
        d.items.push_back(Check(i, Pattern_Title(st, i), Plotted(st, i), x, y, 120));
    }
    y += 20;
    // The buttons take the two ids after the check boxes, which keeps item id and pattern number
    // equal for 1 to n.
    d.items.push_back(Button(Item_Kind::OK, n + 1, x, y));
    d.items.push_back(Button(Item_Kind::Cancel, n + 2, x + 50, y));
    // Recovers the number of columns from the last x: 135 gives 2, hence a width of 300.
    d.width = 150 * ((x - 10) / 125 + 1);
    return d;
}

}  // namespace

void dialog_box_select_files_nb_item(Session& s, int k) {
    Spectrel_Params& st = s.st;
    // The count k includes OK and Cancel, so k = 4 lists two patterns. Each k has its own table
    // name and form number, 3634 in this case.
    const int n = k - 2;
    Size_Flags(st, n);
    Dialog_Table& d = Column_List(s, "dialog_box_select_files_nb_item_" + std::to_string(k), 3630 + k, n);
    Take_Selection(s, d, dialog_box(s, d), n, [](int i) { return i; });
}

void dialob_box_select_files_nb_item(Session& s) {
    const int k = Slots(s.st) + 2;
    // Only 2 to 26 slots are served. Outside that range no dialog opens, and the flags and
    // dialog_ok keep their values.
    if (k < 4 || k > 28) return;
    dialog_box_select_files_nb_item(s, k);
}

void new_dialog_box_select_files(Session& s) {
    Spectrel_Params& st = s.st;
    const int n = Slots(st);
    Size_Flags(st, n);
    Dialog_Table& d = Column_List(s, "new_dialog_box_select_files", 3626, n);
    Take_Selection(s, d, dialog_box(s, d), n, [](int i) { return i; });
    d.items.clear();  // the table is made again at the next call
}

void dialog_box_select_files(Session& s) {
    Spectrel_Params& st = s.st;
    const int n = Slots(st);
    Size_Flags(st, n);
    Dialog_Table& d = Fresh(s, "dialog_box_select_files", 3627, Files_Title(st), 200);
    int x = 10, y = 10, last_y = 10;
    for (int i = 1; i <= n; ++i) {
        if (i > 1 && (i - 1) % 20 == 0) x += 100, y = 10;
        // Each entry uses two ids, odd for the box and even for its text: entry 3 has 5 and 6. The
        // function passed to Take_Selection below must follow the same numbering.
        d.items.push_back(Check(2 * i - 1, "", Plotted(st, i), x, y, 10));
        d.items.push_back(Text(2 * i, Pattern_Title(st, i), x + 10, y, 170));
        // Remembers the row just used, as y has already moved on when the buttons are placed.
        last_y = y, y += 10;
    }
    d.items.push_back(Button(Item_Kind::OK, 2 * n + 1, x, last_y + 15));
    d.items.push_back(Button(Item_Kind::Cancel, 2 * n + 2, x + 50, last_y + 15));
    // Rounds the number of columns up: 20 entries give 1 and 21 give 2.
    d.width = 200 * ((n + 19) / 20);
    Take_Selection(s, d, dialog_box(s, d), n, [](int i) { return 2 * i - 1; });
}

void dialog_box_select_sections(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Values& dv = Dialog_Values_Of(s);
    Dialog_Table& d = Dialog_Of(s, "dialog_box_select_sections");
    if (!d.built) {
        d.built = true;
        d.form = 3628, d.title = "- Select sections to plot -";
        for (int k = 1; k <= 7; ++k) d.items.push_back(Check(k, "section " + Fmt_I(k, 2), st.sections_chosen[k - 1], -4, -4, 100));
        d.items.push_back(Button(Item_Kind::OK, 8));
        d.items.push_back(Button(Item_Kind::Cancel, 9));
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Seven sections of ten patterns are written below, whatever the number of slots in use.
    Size_Flags(st, 70);
    int ticked = 0;
    std::string numbers;
    for (int k = 1; k <= 7; ++k) {
        const bool on = Item_Value(d, k) != 0;
        st.sections_chosen[k - 1] = on;
        // Section k owns patterns 10(k-1)+1 to 10k, so section 3 switches 21 to 30 together.
        for (int p = 10 * (k - 1) + 1; p <= 10 * k; ++p) st.trace_pattern[std::size_t(p - 1)] = on;
        if (!on) continue;
        // The first ticked section becomes the one whose counters dialog_box_select_detecteurs
        // offers. Ticks on 2 and 5 give current_section 2 and the text "2, 5".
        if (ticked++ == 0) dv.current_section = k;
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(k);
    }
    if (ticked) dv.nb_sections_plotted = ticked;
    if (dv.nb_sections_plotted == 1) {
        st.main_title = "Section no: " + std::to_string(dv.current_section);
        Plot_Of(s).write_file_names = true;
    } else if (ticked != 7) {
        st.main_title = "Sections no: " + numbers;
    }
    // Slots past 70 belong to no section; they keep their flags and still enter the count.
    st.nb_plotted = Count_Plotted(st, std::max(Slots(st), 70));
    st.dialog_ok = true;
}

void dialog_box_select_detecteurs(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Values& dv = Dialog_Values_Of(s);
    // Offset of the section's block of ten: section 3 gives 20, hence counters 21 to 30. The clamp
    // keeps the section within 1 to 7.
    const int first = 10 * (std::clamp(dv.current_section, 1, 7) - 1);
    Size_Flags(st, first + 10);
    Dialog_Table& d = Dialog_Of(s, "dialog_box_select_detecteurs");
    if (!d.built) {
        d.built = true;
        d.form = 3629, d.title = "- Select detectors to plot -";
        for (int k = 1; k <= 10; ++k)
            d.items.push_back(Check(k, "counter " + Fmt_I(first + k, 2), Plotted(st, first + k), -4, -4, 100));
        d.items.push_back(Button(Item_Kind::OK, 11));
        d.items.push_back(Button(Item_Kind::Cancel, 12));
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) == 1) {
        for (int k = 1; k <= 10; ++k) st.trace_pattern[std::size_t(first + k - 1)] = Item_Value(d, k) != 0;
        st.dialog_ok = true;
    }
    // Cancel or OK, the count is that of the flags.
    st.nb_plotted = Count_Plotted(st, int(st.trace_pattern.size()));
}

namespace {

// The column dialogs: a label an entry and one or two boxes beside it.
bool Columns_Dialog(Session& s, const char* name, int form, const char* title, bool with_x, std::vector<int>* select_x,
                    std::vector<int>& select_y) {
    Spectrel_Params& st = s.st;
    const int n = Slots(st);
    // Items for each entry: the label, the Y box and, if asked for, the X box.
    const int per = with_x ? 3 : 2;
    Dialog_Table& d = Dialog_Of(s, name);
    // The extra 3 are the heading, OK and Cancel. A changed number of patterns alters the total
    // and forces a rebuild; four patterns with X boxes make 15 items.
    if (!d.built || int(d.items.size()) != per * n + 3) {
        d.built = true;
        d.items.clear();
        d.form = form, d.title = title;
        d.items.push_back(Text(1, with_x ? "X    Y" : "Y", 85, 10));
        int x = 10, y = 20, last_y = 20;
        for (int i = 1; i <= n; ++i) {
            if (i > 1 && (i - 1) % 20 == 0) x += 100, y = 20;
            // With X boxes entry 2 has label 5, X box 6 and Y box 7; without them it has label 4
            // and Y box 5. The Y box is thus id + per - 1 in both layouts, which the reading loop
            // relies on.
            const int id = 2 + per * (i - 1);
            d.items.push_back(Text(id, Pattern_Title(st, i), x, y, 70));
            if (with_x) d.items.push_back(Check(id + 1, "", Plotted(st, i), x + 75, y, 10));
            d.items.push_back(Check(id + per - 1, "", Plotted(st, i), x + (with_x ? 85 : 75), y, 10));
            last_y = y, y += 10;
        }
        d.items.push_back(Button(Item_Kind::OK, per * n + 2, x, last_y + 20));
        d.items.push_back(Button(Item_Kind::Cancel, per * n + 3, x + 50, last_y + 20));
        d.width = 100 * ((n + 19) / 20) + 100;
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return false;
    // The caller's vectors are overwritten only after OK, so a cancel leaves them as they were.
    select_y.assign(std::size_t(n), 0);
    if (select_x) select_x->assign(std::size_t(n), 0);
    int any = 0;
    for (int i = 1; i <= n; ++i) {
        const int id = 2 + per * (i - 1);
        // The inner assignment stores the 0 or 1 for the caller, and the same value is added to
        // the count of ticks.
        if (select_x) any += (*select_x)[std::size_t(i - 1)] = Item_Value(d, id + 1) ? 1 : 0;
        any += select_y[std::size_t(i - 1)] = Item_Value(d, id + per - 1) ? 1 : 0;
    }
    // An OK without a tick returns false with dialog_ok still false, just as a cancel does, but
    // after a message.
    if (!any) {
        Box(s, "! No selected column !", "Spectrel message: ");
        return false;
    }
    st.dialog_ok = true;
    return true;
}

}  // namespace

bool save_colonnes_dialog_box(Session& s, std::vector<int>& select_x, std::vector<int>& select_y) {
    return Columns_Dialog(s, "save_colonnes_dialog_box", 3660, "Select X and Y columns to save:", true, &select_x,
                          select_y);
}

bool save_colonnes_yy_dialog_box(Session& s, std::vector<int>& select_y) {
    // The null pointer goes with the missing X boxes: the reading loop then skips the X column.
    return Columns_Dialog(s, "save_colonnes_yy_dialog_box", 3661, "Select Y columns to save:", false, nullptr,
                          select_y);
}

}  // namespace Spectrel

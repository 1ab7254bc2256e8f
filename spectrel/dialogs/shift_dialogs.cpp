// The zero-shift, shift, offset and tick-position dialogs.
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;

namespace {

// Asks for small sets of numbers in labelled fields, applies them to the plot and writes them to
// the log. The four dialogs share Rows_Dialog for their tables and follow one order: clear
// dialog_ok, run the dialog, read the numbers, apply and log them, then set dialog_ok. A cancel or
// a number that cannot be read ends the routine before anything is applied. All but the offsets
// dialog finish by calling the redraw.
struct Row {
    const char* label;
    double value;
};

// Where a rows dialog puts its parts: the width of the labels, the column
// of the fields, and the places of OK and Cancel.
struct Rows_Layout {
    int label_width = 0, field_x = 0, ok_x = 0, cancel_x = 0, buttons_y = 0;
};

// A column of bold row labels and their fields, then OK and Cancel.
Dialog_Table& Rows_Dialog(Session& s, const char* name, int form, std::string title, int width,
                          std::initializer_list<Row> rows, const Rows_Layout& at) {
    // The names are bound by position, so their order must match the members of Rows_Layout.
    const auto [label_width, field_x, ok_x, cancel_x, buttons_y] = at;
    Dialog_Table& d = Fresh(s, name, form, std::move(title), width);
    int id = 1, y = 10;
    for (const Row& r : rows) {
        d.items.push_back(Text(id, r.label, 10, y, label_width, true));
        d.items.push_back(Edit(id + 1, Number_Text(r.value), field_x, y, 50));
        d.items.back().label = r.label;
        // Labels get the odd ids and fields the even ones, which is why callers read items 2, 4
        // and 6. After three rows OK is 7 and Cancel is 8.
        id += 2, y += 11;
    }
    d.items.push_back(Button(Item_Kind::OK, id, ok_x, buttons_y, 30));
    d.items.push_back(Button(Item_Kind::Cancel, id + 1, cancel_x, buttons_y, 30));
    return d;
}

// Stands in 0 for a pattern that has no offset yet, since the vectors are sized only after the
// dialog has been answered.
double At(const std::vector<double>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; }

std::string Log_Value(const char* label, double v) { return std::string(18, ' ') + label + Fmt_F(v, 10, 4); }

}  // namespace

void dialog_box_zero_shifts(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Rows_Dialog(s, "dialog_box_zero_shifts", 3621, "Enter 2theta zero shift values:", 300,
                                  {{"Constant zero shift (z1):", st.zero_z1},
                                   {"Cos(Theta) dependent shift (z2):", st.zero_z2},
                                   {"Sin(Theta) dependent shift (z3):", st.zero_z3}},
                                  {150, 150, 83, 166, 54});
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    if (!Read_Numbers(s, d, {2, 4, 6}, {&st.zero_z1, &st.zero_z2, &st.zero_z3})) return;
    // Applied to the X values as they stand: the same values twice correct twice.
    if (st.cw_data && !st.tof_data && !st.energy_data && Slots(st) > 0)
        for (int p = 1; p <= Slots(st) && p <= int(st.X.size()); ++p)
            for (float& x : st.X[std::size_t(p - 1)]) x -= decalage_angulaire(st, x);
    Log(s, Log_Value("Constant 2theta zero shift:", st.zero_z1));
    Log(s, Log_Value("Cos(Theta) zero shift:", st.zero_z2));
    Log(s, Log_Value("Sin(Theta) zero shift:", st.zero_z3));
    st.dialog_ok = true;
    Call(s, "dessin");
}

void dialog_box_shifts(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Rows_Dialog(s, "dialog_box_shifts", 3622, "Enter X and Y shift values:", 150,
                                  {{"X shift:", st.shift_x}, {"Y shift:", st.shift_y}}, {50, 50, 50, 100, 43});
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) {
        // A cancel also withdraws the marks that the user had set a shift.
        pv.shift_x_user = pv.shift_y_user = false;
        return;
    }
    if (!Read_Numbers(s, d, {2, 4}, {&st.shift_x, &st.shift_y})) return;
    // The fields hold the step, the totals hold the sum: entering 0.5 twice moves the data twice
    // and leaves a total 1.0 higher.
    pv.x_shift_total += st.shift_x;
    pv.y_shift_total += st.shift_y;
    // A shift of 1.0e-6 or less counts as zero: the data are not moved and the user flag is left
    // alone.
    if (std::fabs(st.shift_x) > 1.0e-6) shift_calc(s, "X", float(st.shift_x)), pv.shift_x_user = true;
    if (std::fabs(st.shift_y) > 1.0e-6) shift_calc(s, "Y", float(st.shift_y)), pv.shift_y_user = true;
    Log(s, Log_Value("X:", st.shift_x));
    Log(s, Log_Value("Y:", st.shift_y));
    st.dialog_ok = true;
    Call(s, "dessin");
}

void dialog_box_offsets(Session& s, int pattern) {
    Spectrel_Params& st = s.st;
    const int n = Slots(st);
    // Anything outside 1 to n means all patterns, and so does same_for_all even with a valid
    // pattern number.
    const bool all = st.same_for_all || pattern < 1 || pattern > n;
    const std::size_t k = all ? 0 : std::size_t(pattern - 1);
    const std::string title = all ? "Same offset values for all curves:" : Pattern_Title(st, pattern);
    Dialog_Table& d =
        Rows_Dialog(s, "dialog_box_offsets", 3623, title, 150,
                    {{"X offset:", all ? st.offset_x : At(st.offset_X, k)}, {"Y offset:", all ? st.offset_y : At(st.offset_Y, k)}},
                    {50, 50, 50, 100, 43});
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    double x = 0, y = 0;
    if (!Read_Numbers(s, d, {2, 4}, {&x, &y})) return;
    // All six vectors are brought to n entries before either branch writes by index. Entries
    // already there keep their values, which the totals depend on.
    for (auto* v : {&st.offset_X, &st.offset_Y, &st.total_offset_X, &st.total_offset_Y, &st.pattern_x_offset,
                    &st.pattern_y_offset})
        if (int(v->size()) < n) v->resize(std::size_t(n));
    if (!all) {
        // For one pattern the offset is only recorded; offset_calc is not called in this branch.
        // The two pattern offsets keep the amounts, unlike in the branch for all curves, which
        // sets them to zero.
        st.offset_X[k] = st.pattern_x_offset[k] = x;
        st.offset_Y[k] = st.pattern_y_offset[k] = y;
        // Adds to what earlier calls left: an offset of 0.5 on a total of 1.0 gives 1.5, while
        // offset_X holds just the latest 0.5.
        st.total_offset_X[k] += x, st.total_offset_Y[k] += y;
        Log(s, std::string(5, ' ') + ". " + title);
    } else {
        // Every pattern takes the common offsets and grows its totals; the
        // drawn ones move here, so the caller has nothing left to move.
        st.offset_x = x, st.offset_y = y;
        for (int p = 1; p <= n; ++p) {
            const std::size_t j = std::size_t(p - 1);
            st.pattern_x_offset[j] = st.pattern_y_offset[j] = 0;
            // An offset this close to zero leaves the stored offset and the total of that axis
            // unchanged. X and Y are tested apart, so one can move without the other.
            if (std::fabs(x) > 1.0e-6) {
                st.offset_X[j] = x, st.total_offset_X[j] += x;
                // A pattern that is not drawn gets its offset and total recorded, but its data
                // stay where they are.
                if (Plotted(st, p)) offset_calc(s, "X", float(x), p);
            }
            if (std::fabs(y) > 1.0e-6) {
                st.offset_Y[j] = y, st.total_offset_Y[j] += y;
                if (Plotted(st, p)) offset_calc(s, "Y", float(y), p);
            }
        }
    }
    Log(s, Log_Value("X:", x));
    Log(s, Log_Value("Y:", y));
    st.dialog_ok = true;
}

void dialog_box_tics_positions(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Rows_Dialog(s, "dialog_box_tics_positions", 3624, "Enter tics and diff. position criteria:", 300,
                                  {{"Tics shift (for phase #1):", st.prf_tics[0]},
                                   {"Tics interval:", st.prf_tics[1]},
                                   {"Prf diff. shift:", st.prf_diff_shift}},
                                  {150, 150, 83, 166, 54});
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    if (!Read_Numbers(s, d, {2, 4, 6}, {&st.prf_tics[0], &st.prf_tics[1], &st.prf_diff_shift})) return;
    // The width 26 is the length of this longest label, so the three numbers line up in the log.
    Log(s, std::string(18, ' ') + Padded("Tics shift (for phase #1):", 26) + Fmt_F(st.prf_tics[0], 10, 4));
    Log(s, std::string(18, ' ') + Padded("Tics interval:", 26) + Fmt_F(st.prf_tics[1], 10, 4));
    Log(s, std::string(18, ' ') + Padded("Diff. shift coef.:", 26) + Fmt_F(st.prf_diff_shift, 10, 4));
    st.dialog_ok = true;
    // Runs after the new tick and difference values are stored and before the redraw, so both work
    // from the new values.
    position_y3y4(s);
    Call(s, "dessin");
}

}  // namespace Spectrel

// The X range and count questions: rebuilt at each call because their
// labels show the current data.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/export/export.hpp"

namespace Spectrel {

namespace {

Dialog_Item Item(Item_Kind kind, int id, std::string label, int value, int x, int y, int width) {
    Dialog_Item i = Placed_Item(kind, id, std::move(label), x, y, width);
    i.value = value;
    return i;
}
Dialog_Item Field(int id, std::string text, int x, int y, int width) {
    Dialog_Item i = Placed_Item(Item_Kind::Edit, id, "", x, y, width);
    i.text = std::move(text);
    return i;
}
// The number is formatted at width w with d decimals and then stripped, so that labels carry no
// padding inside their brackets.
std::string Bare(double v, int w, int d) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(v, w, d))); }
// Only shortens: a text of n characters or fewer comes back whole.
std::string Fixed_Cut(std::string t, std::size_t n) { return t.substr(0, std::min(n, t.size())); }
// Returns void so that a check can end its dialog with "return Refuse(...)". The callers have
// cleared dialog_ok by then, and nothing here sets it.
void Refuse(Session& s, const std::string& text) { Box(s, text, "Spectrel message: ", true); }
// Patterns count from 1; a number outside trace_pattern gives false instead of an index past its
// end.
bool Plotted(const Spectrel_Params& st, int p) {
    return p >= 1 && p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
}

}  // namespace

// Takes the lowest and highest X over the plotted patterns. Without a single point the result is 1
// and 0, a minimum above the maximum, which both range dialogs refuse if it is confirmed
// unchanged.
std::pair<double, double> Displayed_X_Limits(const Spectrel_Params& st) {
    double lo = 1, hi = 0;
    bool any = false;
    for (int p = 1; p <= int(st.X.size()); ++p) {
        // While trace_pattern is still empty, pattern 1 counts as plotted.
        if (!Plotted(st, p) && !(st.trace_pattern.empty() && p == 1)) continue;
        for (float x : st.X[std::size_t(p - 1)]) {
            // The first point seeds both limits, so the starting 1 and 0 never mix with real data.
            if (!any) lo = hi = x, any = true;
            lo = std::min(lo, double(x)), hi = std::max(hi, double(x));
        }
    }
    return {lo, hi};
}

void dialog_box_2theta_limits(Session& s, int& free_format) {
    Spectrel_Params& st = s.st;
    const auto [lo, hi] = Displayed_X_Limits(st);
    const int p = std::max(1, st.current_pattern);
    const std::size_t n = p <= int(st.X.size()) ? st.X[std::size_t(p - 1)].size() : 0;
    // The mean spacing over n - 1 intervals: limits 10 and 120 with 5501 points give 110 / 5500 =
    // 0.02. Fewer than two points give 0 and avoid a division by zero.
    const double step = n > 1 ? (hi - lo) / double(n - 1) : 0.0;
    // Stored before the question is asked, so Cancel leaves the data's own limits and step here,
    // not those of an earlier export.
    st.export_x1 = lo, st.export_x2 = hi, st.export_step = step;
    using LTCX_Format::Fmt_F;
    Dialog_Table d;
    d.form = 3570;
    d.title = "Create INSTRM_0 file:";
    d.width = 220;
    // The ids tie the items to the reads below: 102, 104 and 106 are the number fields and 107 the
    // format choice. An id changed here must change there too, since the result of Find is used at
    // once.
    d.items = {Item(Item_Kind::Text, 101, "2theta_min (" + Bare(lo, 12, 6) + " deg.) : ", 0, 10, 10, 100),
               Field(102, Fmt_F(lo, 12, 6), 120, 10, 50),
               Item(Item_Kind::Text, 103, "2theta_max (" + Bare(hi, 12, 6) + " deg.) : ", 0, 10, 21, 100),
               Field(104, Fmt_F(hi, 12, 6), 120, 21, 50),
               Item(Item_Kind::Text, 105, "Step in 2theta (" + Bare(step, 12, 6) + " deg.):", 0, 10, 32, 100),
               Field(106, Fmt_F(step, 12, 6), 120, 32, 50),
               Item(Item_Kind::Radio, 107, "Korvel/Spectrel format ", 1, 10, 54, 125),
               Item(Item_Kind::Radio, 108, "Checkcell format", 0, 10, 65, 125),
               Item(Item_Kind::OK, 1, "OK", 0, 73, 87, 30),
               Item(Item_Kind::Cancel, 2, "Cancel", 0, 146, 87, 30)};
    // Cleared first and set again only at the end, so that Cancel, a failed read and a refused
    // range all leave it false for the caller.
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Ids and targets pair up by position, so both lists must keep the same order.
    if (!Read_Dialog_Numbers(s, d, {102, 104, 106}, {&st.export_x1, &st.export_x2, &st.export_step})) return;
    // Written before the range checks, so the chosen format stays changed even when the range is
    // then refused.
    free_format = d.Find(107)->value ? 1 : 0;
    // The limits offered in six decimals are taken back as the data's own.
    if (std::abs(st.export_x1 - lo) <= 0.5e-6) st.export_x1 = lo;
    // Half a unit of the sixth decimal: a maximum of 99.98000336 is offered as 99.980003, differs
    // by 0.00000036 and becomes 99.98000336 again.
    if (std::abs(st.export_x2 - hi) <= 0.5e-6) st.export_x2 = hi;
    const std::string lo_text = LTCX_Text::Fixed_Text(Fmt_F(lo, 12, 6), 16), hi_text = LTCX_Text::Fixed_Text(Fmt_F(hi, 12, 6), 16);
    if (st.export_x1 > st.export_x2) return Refuse(s, "!! 2theta_min > 2theta_max !!");
    // The start may lie up to one step, as typed, before the data: with lo = 10 and a step of
    // 0.02, 9.99 passes and 9.97 is refused. The end has the same slack above hi. An end below the
    // data needs no test of its own, as it cannot lie under the start.
    if (st.export_x1 < lo - st.export_step) return Refuse(s, " !! 2theta_min < " + lo_text + " !!");
    if (st.export_x1 > hi) return Refuse(s, " !! 2theta_min > " + hi_text + " !!");
    if (st.export_x2 > hi + st.export_step) return Refuse(s, " !! 2theta_max > " + hi_text + " !!");
    st.dialog_ok = true;
}

void dialog_box_2theta_limits_xy(Session& s, bool& write_header, bool& save_sigmas) {
    Spectrel_Params& st = s.st;
    const auto [lo, hi] = Displayed_X_Limits(st);
    constexpr double epsilon = 1.0e-6;
    // Both limits under epsilon count as not chosen yet and take the data's range. Otherwise the
    // stored range is offered again; dialog_box_2theta_limits writes the same two fields.
    if (st.export_x1 < epsilon && st.export_x2 < epsilon) st.export_x1 = lo, st.export_x2 = hi;
    using LTCX_Format::Fmt_F;
    // An exact match of the axis legend picks the wording, so a change to that text elsewhere
    // would switch the labels to X_min and X_max.
    const bool two_theta = st.x_legend == "2 Theta (deg.)";
    std::string min_label, max_label;
    if (two_theta) {
        // Here the cut to 20 counts from the number on, without the words before it; in the other
        // branch the cut to 32 covers the whole label.
        min_label = "2Theta_min (" + Fixed_Cut(Bare(lo, 10, 5) + " deg.) : ", 20);
        max_label = "2Theta_max (" + Fixed_Cut(Bare(hi, 10, 5) + " deg.) : ", 20);
    } else {
        min_label = Fixed_Cut("X_min (" + Bare(lo, 10, 5) + " : ", 32);
        max_label = Fixed_Cut("X_max (" + Bare(hi, 10, 5) + " : ", 32);
    }
    Dialog_Table d;
    d.form = 3571;
    d.title = "Save data as XY file in a selected X range:";
    d.width = 220;
    d.items = {Item(Item_Kind::Text, 101, min_label, 0, 10, 10, 120), Field(102, Fmt_F(st.export_x1, 10, 5), 120, 10, 50),
               Item(Item_Kind::Text, 103, max_label, 0, 10, 21, 120), Field(104, Fmt_F(st.export_x2, 10, 5), 120, 21, 50),
               Item(Item_Kind::Check, 105, "Write header ", 1, 10, 32, 100),
               Item(Item_Kind::Check, 106, "Save esd's", 0, 10, 43, 100),
               Item(Item_Kind::OK, 1, "OK", 0, 73, 65, 30), Item(Item_Kind::Cancel, 2, "Cancel", 0, 146, 65, 30)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    if (!Read_Dialog_Numbers(s, d, {102, 104}, {&st.export_x1, &st.export_x2})) return;
    write_header = d.Find(105)->value != 0;
    save_sigmas = d.Find(106)->value != 0;
    if (st.export_x1 > st.export_x2) return Refuse(s, "!! 2theta_min > 2theta_max !!");
    // The fields show five decimals: the limits they offer (a d or Q range
    // seldom falls on five decimals) are taken back as the data's own, so
    // that neither end point is lost nor refused.
    constexpr double shown = 0.5e-5;
    // For example lo = 1.234567 is offered as 1.23457; the difference of 0.000003 is within
    // 0.000005, so the start returns to 1.234567 and the first point stays in range.
    if (std::abs(st.export_x1 - lo) <= shown) st.export_x1 = lo;
    if (std::abs(st.export_x2 - hi) <= shown) st.export_x2 = hi;
    // Must follow the two assignments above: a start still different from lo is more than the
    // rounding away from it. Unlike the INSTRM_0 dialog, no whole step of slack is given.
    if (st.export_x1 < lo - shown) return Refuse(s, " !! 2theta_min < " + LTCX_Text::Fixed_Text(Fmt_F(lo, 10, 5), 16) + " !!");
    if (st.export_x1 > hi + shown) return Refuse(s, " !! 2theta_min > " + LTCX_Text::Fixed_Text(Fmt_F(hi, 10, 5), 16) + " !!");
    st.dialog_ok = true;
}

void dialog_box_cps(Session& s, std::string_view title) {
    Spectrel_Params& st = s.st;
    Dialog_Table d;
    d.form = 3572;
    d.title = std::string(title);
    d.width = 150, d.height = 70;
    // The choice opens on the present state of data_cps, so OK without a click changes nothing.
    d.items = {Item(Item_Kind::Radio, 201, "Countings", st.data_cps ? 0 : 1, 30, 10, 100),
               Item(Item_Kind::Radio, 202, "Counts per second", st.data_cps ? 1 : 0, 30, 20, 100),
               Item(Item_Kind::OK, 1, "OK", 0, 30, 50, 0), Item(Item_Kind::Cancel, 2, "Cancel", 0, 80, 50, 0)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Read from the first radio alone: Countings off means counts per second. Cancel returns
    // earlier and keeps the old setting.
    st.data_cps = d.Find(201)->value == 0;
    st.dialog_ok = true;
}

}  // namespace Spectrel

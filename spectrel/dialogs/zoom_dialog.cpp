// The zoom dialog: the plot limits beside the data's, the numbers of
// intervals and the first and last graduations, each with an Auto box.
#include <cmath>
#include <cstdlib>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// As every field is typed: one number, under any locale ("1,5" and
// "0x10" are none).
bool Parse(const std::string& text, double& v) { return LTCX_UI::Read_Real_Text(text, v); }
// A number of intervals: a whole number.
bool Parse_Count(const std::string& text, int& n) { return LTCX_UI::Read_Integer_Text(text, n); }

// The number is cut to 26 characters, which bounds the label's length. It shows the data's own
// limit, while the field beside it holds the zoom limit.
std::string Limit_Label(const char* name, double v) {
    return std::string(LTCX_Text::Trimmed(std::string(name) + " (" + Number_Text(v).substr(0, 26) + ") :"));
}

// One axis of the answer, read before anything is stored.
struct Axis_Answer {
    bool auto_min = false, auto_max = false, auto_major = false, auto_first = false, auto_last = false;
    // zoom_min and zoom_max keep the limits as typed; min and max may be widened to take in a
    // typed graduation. Both pairs are stored in the end.
    double min = 0, max = 0, first = 0, last = 0, zoom_min = 0, zoom_max = 0;
    int major = 0;
};

// Steps 1 to 7 of one axis (rows from item `base`: min, max, major, first,
// last, each label, field, box); false after its message.
bool Read_Axis(Session& s, Dialog_Table& d, int base, char axis, double threshold, Axis_Answer& a) {
    const std::string A(1, axis);
    // With base 2, row 3 has its label at 11, its field at 12 and its box at 13. Five rows make 15
    // items, which is why the Y axis starts at 17.
    auto field = [&](int row) { return Item_Text(d, base + 3 * row + 1); };
    auto box = [&](int row) { return Item_Value(d, base + 3 * row + 2) != 0; };
    auto fail = [&](const std::string& text) {
        Box(s, text, "Spectrel message: ");
        return false;
    };
    // Used once a first or last graduation is typed: the number of intervals is then read even if
    // its Auto box is ticked, and a 0 becomes 5 because automatic is no longer possible.
    auto major = [&](const std::string& message) {
        int v = 0;
        if (!Parse_Count(field(2), v)) return fail(message);
        a.major = v == 0 ? 5 : v;
        a.auto_major = false;
        return true;
    };
    // A field its Auto box sets aside is not read, but a text in it that is
    // no number is told all the same.
    const auto set_aside_but_no_number = [&](int row) {
        double v = 0;
        return box(row) && !LTCX_Text::Stripped(field(row)).empty() && !Parse(field(row), v);
    };
    // Only the last three rows need this check; the min and max fields are read below whether or
    // not their Auto box is ticked.
    if (set_aside_but_no_number(2))
        return fail(axis == 'X' ? " ! Erroneous value for the number of X intervals"
                                : " ! Erroneous value for the number of Y intervals !");
    if (set_aside_but_no_number(3)) return fail(" ! Erroneous value for the first " + A + " graduation !");
    if (set_aside_but_no_number(4)) return fail(" ! Erroneous value for the last " + A + " graduation !");
    a.auto_min = box(0);
    if (!Parse(field(0), a.min)) return fail(" ! Erroneous value for " + A + "min !");
    // Copied before a typed graduation can lower min.
    a.zoom_min = a.min;
    a.auto_max = box(1);
    if (!Parse(field(1), a.max)) return fail(" ! Erroneous value for " + A + "max !");
    a.zoom_max = a.max;
    if (box(2)) {
        a.major = 0;
    } else {
        int v = 0;
        if (!Parse_Count(field(2), v))
            return fail(axis == 'X' ? " ! Erroneous value for the number of X intervals"
                                    : " ! Erroneous value for the number of Y intervals !");
        a.major = v;
    }
    // A typed 0 means automatic, just as the ticked box does.
    a.auto_major = a.major == 0;
    a.auto_first = box(3);
    a.first = 0;
    if (!a.auto_first) {
        if (!Parse(field(3), a.first)) return fail(" ! Erroneous value for the first " + A + " graduation !");
        // With Xmin 10 and a first graduation of 5, min becomes 5 while zoom_min stays 10, so the
        // graduation falls inside the plotted range.
        if (a.first < a.min) a.min = a.first;
    }
    a.auto_last = box(4);
    a.last = 0;
    if (!a.auto_last) {
        if (!Parse(field(4), a.last)) return fail(" ! Erroneous value for the last " + A + " graduation !");
        if (a.last > a.max) a.max = a.last;
    }
    if (!a.auto_first && !a.auto_last) {
        // Equal graduations pass this test and are caught by the next one.
        if (a.last < a.first) return fail(" ! Warning: last " + A + " graduation < first " + A + " graduation !");
        const double gap = std::fabs(a.last - a.first), range = std::fabs(a.max - a.min);
        // The gap is judged against the axis range. On X, with threshold 0.01 and a range of 100,
        // graduations at 20 and 20.5 give 0.005 and are refused, while 20 and 22 give 0.02 and
        // pass. A zero range is not divided by; only equal graduations are then refused.
        if (range > 0 ? gap / range < threshold : gap == 0)
            return fail(axis == 'X' ? " ! Warning: First and last X graduations are identical !"
                                    : " ! First and last Y graduations are identical !");
        if (!major(" ! Erroneous value for the number of " + A + " intervals !")) return false;
    }
    // One typed graduation is enough to need a number of intervals, so this also covers the case
    // where the other end is automatic.
    if (!a.auto_first || !a.auto_last)
        if (!major(axis == 'X' ? " ! Erroneous value for the number of X intervals !"
                               : " ! Erroneous value for the number of Y intervals"))
            return false;
    return true;
}

// A number of minor intervals, from a real truncated; one that does not
// read, or below 1, is 1.
int Minor(Dialog_Table& d, int id) {
    double v = 0;
    // 2.9 gives 2, and 0.5 gives 0 and so 1. The fit is tested before the cast because converting
    // a real outside the range of int is undefined.
    const int n = Parse(Item_Text(d, id), v) && LTCX_Narrow::Fits<int>(v) ? int(std::trunc(v)) : 1;
    return n < 1 ? 1 : n;
}

}  // namespace

void new_dialog_box_zoom(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Values& dv = Dialog_Values_Of(s);
    Dialog_Table& d = Fresh(s, "new_dialog_box_zoom", 3656, "Select plot extrema and graduations:", 250);
    d.items.push_back(Text(1, "Auto", 200, 10));
    struct Row {
        std::string label;
        double value;
        bool box;
        int y;
    };
    // The order is fixed by the readers: rows 0 to 4 are the X axis and 5 to 9 the Y axis, each in
    // the order Read_Axis expects, then the two minor counts. An automatic value is shown as 0.
    const Row rows[12] = {
        {Limit_Label("Xmin", st.data_xmin), st.x_zoom_min, dv.auto_Xmin, 21},
        {Limit_Label("Xmax", st.data_xmax), st.x_zoom_max, dv.auto_Xmax, 32},
        {"Number of major X intervals:", pv.x_grad_auto ? 0.0 : double(pv.nb_x_grad), pv.x_grad_auto, 43},
        {"First X graduation:", pv.x_grad_min_auto ? 0.0 : pv.x_grad_min_user, pv.x_grad_min_auto, 54},
        {"Last X graduation:", pv.x_grad_max_auto ? 0.0 : pv.x_grad_max_user, pv.x_grad_max_auto, 65},
        {Limit_Label("Ymin", st.data_ymin), st.y_zoom_min, dv.auto_Ymin, 87},
        {Limit_Label("Ymax", st.data_ymax), st.y_zoom_max, dv.auto_Ymax, 98},
        {"Number of major Y intervals:", pv.y_grad_auto ? 0.0 : double(pv.nb_y_grad), pv.y_grad_auto, 109},
        {"First Y graduation:", pv.y_grad_min_auto ? 0.0 : pv.y_grad_min_user, pv.y_grad_min_auto, 120},
        {"Last Y graduation:", pv.y_grad_max_auto ? 0.0 : pv.y_grad_max_user, pv.y_grad_max_auto, 131},
        {"Number of minor X intervals:", double(pv.nb_x_minor), pv.x_extra_minor_tics, 153},
        {"Number of minor Y intervals:", double(pv.nb_y_minor), pv.y_extra_minor_tics, 164}};
    for (int r = 0; r < 12; ++r) {
        // Row 0 takes ids 2 to 4, row 5 starts at 17 and row 11 takes 35 to 37, which leaves 38
        // and 39 for the buttons. Read_Axis and Minor depend on these numbers.
        const int id = 2 + 3 * r;
        d.items.push_back(Text(id, rows[r].label, 10, rows[r].y, 120));
        d.items.push_back(Edit(id + 1, Number_Text(rows[r].value), 120, rows[r].y, 50));
        // An emptied limit field reads as the value it showed.
        if (r == 0 || r == 1 || r == 5 || r == 6) d.items.back().default_text = d.items.back().text;
        d.items.push_back(Check(id + 2, "", rows[r].box, 200, rows[r].y, 10));
    }
    d.items.push_back(Button(Item_Kind::OK, 38, 83, 186));
    d.items.push_back(Button(Item_Kind::Cancel, 39, 166, 186));
    const int result = dialog_box(s, d);
    // Cleared on a cancel as well as on OK; it is set again only when the whole answer has been
    // stored.
    pv.zoom_active = false;
    st.dialog_ok = false;
    if (result != 1) return;
    // Everything is read and checked first: a field that does not read, or
    // graduations that do not fit, change nothing.
    Axis_Answer x, y;
    // The tests stop at the first failure, so a wrong X axis is told before Y is looked at. Items
    // 33 and 36 are the two minor counts.
    if (!Read_Axis(s, d, 2, 'X', 0.01, x) || !Read_Axis(s, d, 17, 'Y', 1.0e-4, y) ||
        !Typed_Numbers_Read(s, d, {33, 36}, {}, true))
        return;
    dv.auto_Xmin = x.auto_min, dv.auto_Xmax = x.auto_max, dv.auto_Ymin = y.auto_min, dv.auto_Ymax = y.auto_max;
    // The zoom limits get the typed values, which the dialog shows next time; the plot limits on
    // the next line get the widened ones.
    st.x_zoom_min = x.zoom_min, st.x_zoom_max = x.zoom_max, st.y_zoom_min = y.zoom_min, st.y_zoom_max = y.zoom_max;
    st.Xmin = x.min, st.Xmax = x.max, st.Ymin = y.min, st.Ymax = y.max;
    pv.nb_x_grad = x.major, pv.x_grad_auto = x.auto_major;
    pv.nb_y_grad = y.major, pv.y_grad_auto = y.auto_major;
    pv.x_grad_min_auto = x.auto_first, pv.x_grad_min_user = x.first;
    pv.x_grad_max_auto = x.auto_last, pv.x_grad_max_user = x.last;
    pv.y_grad_min_auto = y.auto_first, pv.y_grad_min_user = y.first;
    pv.y_grad_max_auto = y.auto_last, pv.y_grad_max_user = y.last;
    // The box on a minor row is not an Auto box: it turns the extra tics on, and the count is
    // stored whether it is ticked or not.
    pv.nb_x_minor = Minor(d, 33), pv.x_extra_minor_tics = Item_Value(d, 34) != 0;
    pv.nb_y_minor = Minor(d, 36), pv.y_extra_minor_tics = Item_Value(d, 37) != 0;
    const std::string pad(10, ' ');
    Log(s, pad + "X:" + Fmt_F(st.Xmin, 10, 4) + Fmt_F(st.Xmax, 10, 4));
    Log(s, pad + "Y:" + Fmt_F(st.Ymin, 10, 4) + Fmt_F(st.Ymax, 10, 4));
    Log(s, pad + ". Number of X major intervals:" + Fmt_I(pv.nb_x_grad, 4));
    Log(s, pad + ". Number of Y major intervals:" + Fmt_I(pv.nb_y_grad, 4));
    Log(s, pad + ". Number of X minor intervals:" + Fmt_I(pv.nb_x_minor, 4));
    Log(s, pad + ". Number of Y minor intervals:" + Fmt_I(pv.nb_y_minor, 4));
    Log(s, pad + ". Extra X minor tics         : " + (pv.x_extra_minor_tics ? "1" : "0"));
    Log(s, pad + ". Extra Y minor tics         : " + (pv.y_extra_minor_tics ? "1" : "0"));
    pv.zoom_active = true;
    st.dialog_ok = true;
    // The dialog redraws by itself, and does so last because the limits, graduations and flags
    // must all be in place by then.
    Call(s, "dessin");
}

}  // namespace Spectrel

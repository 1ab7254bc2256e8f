// The plot-limit, frame, graduation, grid and legend dialogs.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Runs the dialogs that set the X limits, frame width, frame features, graduations, grid and
// legends of the plot. They follow one path: the table is filled from the state, dialog_ok is
// cleared, the dialog is shown, and after OK the items are copied back and dialog_ok is set, which
// tells the caller that the values were taken. Most tables are built anew at each call, so they
// open with the present values; the grid table is kept instead. The limits, graduations and grid
// dialogs call for the redraw themselves, while the others leave it to their caller.
void dialog_box_focus(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Fresh(s, "dialog_box_focus", 3611, "Select X plot extrema:", 200);
    d.items = {Text(1, "Xmin (" + Number_Text(st.data_xmin).substr(0, 26) + ") : ", 10, 10, 100),
               Edit(2, Number_Text(st.Xmin), 100, 10, 50),
               Text(3, "Xmax (" + Number_Text(st.data_xmax).substr(0, 26) + ") : ", 10, 21, 100),
               Edit(4, Number_Text(st.Xmax), 100, 21, 50),
               Button(Item_Kind::OK, 5, 66, 43, 30),
               Button(Item_Kind::Cancel, 6, 133, 43, 30)};
    // The edit fields have no visible label of their own; these names are what a message shows for
    // a field that does not read. Positions 1 and 3 in the vector are the items with ids 2 and 4.
    d.items[1].label = "Xmin", d.items[3].label = "Xmax";
    st.dialog_ok = false;
    const int r = dialog_box(s, d);
    // Follows the button alone, so a Cancel also switches an earlier focus off.
    pv.focus_active = r == 1;
    if (r != 1) return;
    // Both numbers go into locals first, so a field that does not read leaves the old limits in
    // place.
    double lo = 0, hi = 0;
    if (!Read_Numbers(s, d, {2, 4}, {&lo, &hi})) return;
    // Limits typed the wrong way round are taken in order.
    float a = float(lo), b = float(hi);
    permut_real(a, b);
    st.Xmin = a, st.Xmax = b;
    // These steps work on the limits just stored, so they come after the assignment. The redraw is
    // last, when the limits are settled and dialog_ok is already true.
    test_min_max(st, st.Xmin, st.Xmax, st.Ymin, st.Ymax);
    if (st.rietveld_plot) position_y3y4(s);
    Call(s, "calcul_yextrema_range");
    Log(s, std::string(18, ' ') + "X:" + Fmt_F(st.Xmin, 10, 4) + Fmt_F(st.Xmax, 10, 4));
    st.dialog_ok = true;
    Call(s, "dessin");
}

void dialog_box_frame_width(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Fresh(s, "dialog_box_frame_width", 3612, "", 150);
    d.items = {Text(1, "Frame width [0.2-0.8]:", 10, 10, 70, true),
               Real_Spin(2, pv.frame_width_used, {0.2, 0.8, 0.01, "(F4.2)"}, 100, 10, 30),
               Button(Item_Kind::OK, 3, 25, 34), Button(Item_Kind::Cancel, 4, 75, 34)};
    d.items[1].label = "Frame width";
    st.dialog_ok = false;
    if (dialog_box(s, d) == 1) {
        // Both refusals below return with dialog_ok still false and with the frame and its log
        // entry untouched.
        double w = 0;
        if (!Read_Numbers(s, d, {2}, {&w})) return;
        if (w < 0.2 || w > 0.8) {
            // Out of range: nothing taken, and the command is not confirmed.
            Box(s, "! Frame width " + Item_Text(d, 2) + " outside 0.2 - 0.8 !", "Spectrel message: ");
            return;
        }
        st.frame_width = w;
        pv.frame_width_used = w;
        // The width is a fraction of the window and the frame is centred on 0.5: a width of 0.6
        // puts its sides at 0.2 and 0.8.
        pv.x_left_frame = 0.5 - 0.5 * w;
        pv.x_right_frame = 0.5 + 0.5 * w;
        st.dialog_ok = true;
    }
    // The Y legend is kept 0.08 to the left of the frame: with the left side at 0.2 it stands at
    // 0.12. This runs after a Cancel too, so it replaces an x set in the legend-position dialog.
    pv.y_legend_place.x = pv.x_left_frame - 0.08;
    Log(s, std::string(5, ' ') + ". frame width = " + Fmt_F(st.frame_width, 6, 3));
}

namespace {

// The pointer to member lets one table drive the building of the rows, the reading back and the
// log, so a label cannot be paired with a different value in one of them.
struct Feature_Row {
    const char* label;
    int Plot_Values::*value;
    const char* log;
};
// The place in this table fixes the item ids: row r takes 3r + 1 to 3r + 3, so nine rows fill 1 to
// 27.
const Feature_Row Feature_Rows[9] = {
    {"Frame line thickness:", &Plot_Values::frame_pen_width, "Frame line thickness   : "},
    {"Major X tics thickness:", &Plot_Values::x_major_tick_width, "Major X tics thickness : "},
    {"Major Y tics thickness:", &Plot_Values::y_major_tick_width, "Major Y tics thickness : "},
    {"Minor X tics thickness:", &Plot_Values::x_minor_tick_width, "Minor X tics thickness : "},
    {"Minor Y tics thickness:", &Plot_Values::y_minor_tick_width, "Minor Y tics thickness : "},
    {"Major X tics length:", &Plot_Values::x_major_tick_length, "Major X tics length    : "},
    {"Major Y tics length:", &Plot_Values::y_major_tick_length, "Major Y tics length    : "},
    {"Minor X tics length:", &Plot_Values::x_minor_tick_length, "Minor X tics length    : "},
    {"Minor Y tics length:", &Plot_Values::y_minor_tick_length, "Minor Y tics length    : "}};
// The same scheme for the yes/no settings, which become check boxes.
struct Side_Row {
    const char* label;
    bool Plot_Values::*flag;
    const char* log;
};
const Side_Row Side_Rows[4] = {{"Draw down X line", &Plot_Values::frame_bottom_side, "Draw down  X line    : "},
                               {"Draw up X line", &Plot_Values::frame_top_side, "Draw up    X line    : "},
                               {"Draw left Y line", &Plot_Values::frame_left_side, "Draw left  Y line    : "},
                               {"Draw right Y line", &Plot_Values::frame_right_side, "Draw right Y line    : "}};

// A row of a scroll-bar dialog: its label, the bar, the value beside it.
void Scroll_Row(Dialog_Table& d, int first_id, const char* label, int value, int hi, int y) {
    // The three items must stay next to each other in this order, because the bar's callback
    // writes the position into the item right after the bar.
    d.items.push_back(Text(first_id, label, 5, y, 80));
    d.items.push_back(Scroll(first_id + 1, value, 0, hi, 85, y, 50, horiz_scroll_proc));
    d.items.push_back(Text(first_id + 2, Number_Text(value), 140, y, 20));
}

}  // namespace

void dialog_box_frame_features(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Fresh(s, "dialog_box_frame_features", 3613, "Select frame features:", 160);
    for (int r = 0; r < 9; ++r) Scroll_Row(d, 3 * r + 1, Feature_Rows[r].label, pv.*Feature_Rows[r].value, 9, 10 + 11 * r);
    // The checks go on from id 28, just after the 27 ids of the scroll rows. A further row would
    // need this base, the button ids and the y positions moved, here and where the items are read
    // back.
    for (int c = 0; c < 4; ++c) d.items.push_back(Check(28 + c, Side_Rows[c].label, pv.*Side_Rows[c].flag, 5, 120 + 11 * c, 150));
    d.items.push_back(Button(Item_Kind::OK, 32, 25, 175));
    d.items.push_back(Button(Item_Kind::Cancel, 33, 75, 175));
    st.dialog_ok = false;
    if (dialog_box(s, d) == 1) {
        // The bar is the middle item of its row: row 2 reads item 8.
        for (int r = 0; r < 9; ++r) pv.*Feature_Rows[r].value = Item_Value(d, 3 * r + 2);
        for (int c = 0; c < 4; ++c) pv.*Side_Rows[c].flag = Item_Value(d, 28 + c) != 0;
        st.dialog_ok = true;
    }
    // The log is written after a Cancel as well and then shows the unchanged values. Anything that
    // must run without a log file belongs above this return.
    if (!st.log_file_on) return;
    Log(s, "> New frame features:");
    for (const Feature_Row& r : Feature_Rows) Log(s, std::string(5, ' ') + r.log + Fmt_I(pv.*r.value, 4));
    for (const Side_Row& r : Side_Rows) Log(s, std::string(5, ' ') + r.log + (pv.*r.flag ? "yes" : "no "));
}

void dialog_box_graduations(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Fresh(s, "dialog_box_graduations", 3614, "Select numbers of X and Y graduations:", 160);
    // Position 0 of a major bar stands for automatic graduation, so an automatic axis opens at 0
    // whatever count it holds.
    Scroll_Row(d, 1, "Number of major X intervals:", pv.x_grad_auto ? 0 : pv.nb_x_grad, 10, 10);
    Scroll_Row(d, 4, "Number of major Y intervals:", pv.y_grad_auto ? 0 : pv.nb_y_grad, 10, 21);
    Scroll_Row(d, 7, "Number of minor X intervals:", pv.nb_x_minor, 10, 32);
    Scroll_Row(d, 10, "Number of minor Y intervals:", pv.nb_y_minor, 10, 43);
    d.items.push_back(Button(Item_Kind::OK, 13, 25, 65));
    d.items.push_back(Button(Item_Kind::Cancel, 14, 75, 65));
    st.dialog_ok = false;
    if (dialog_box(s, d) == 1) {
        // The count is stored before the flag is derived from it: 0 turns automatic graduation on,
        // 5 turns it off and asks for five intervals.
        pv.nb_x_grad = Item_Value(d, 2), pv.x_grad_auto = pv.nb_x_grad == 0;
        pv.nb_y_grad = Item_Value(d, 5), pv.y_grad_auto = pv.nb_y_grad == 0;
        // The minor counts have no automatic flag; a 0 is stored as a plain count.
        pv.nb_x_minor = Item_Value(d, 8);
        pv.nb_y_minor = Item_Value(d, 11);
        st.dialog_ok = true;
        Call(s, "dessin");
    }
    Log(s, "> Number of major X and Y intervals: " + Fmt_I(pv.nb_x_grad, 3) + Fmt_I(pv.nb_y_grad, 3));
    Log(s, "> Number of minor X and Y intervals: " + Fmt_I(pv.nb_x_minor, 3) + Fmt_I(pv.nb_y_minor, 3));
}

void dialog_box_grille(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Dialog_Of(s, "dialog_box_grille");
    // The check boxes are taken from the plot values only at this first build; later openings show
    // them as the last OK left them.
    if (!d.built) {
        d.built = true;
        d.form = 3615, d.title = "- Plot Grid - ", d.width = 125;
        d.items = {Check(1, "X Grid", pv.x_grid, 50, 10, 0), Check(2, "Y Grid", pv.y_grid, 50, 22, 0),
                   Button(Item_Kind::OK, 3, 15, 46), Button(Item_Kind::Cancel, 4, 75, 46)};
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    pv.x_grid = Item_Value(d, 1) != 0;
    pv.y_grid = Item_Value(d, 2) != 0;
    st.dialog_ok = true;
    Call(s, "dessin");
}

void dialog_box_legende(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, "dialog_box_legende", 3616, "Enter plot legend:", 250);
    // The last argument is what a blank field turns into: one space for the axis legends, an empty
    // text for the main title.
    d.items = {Text(1, "X legend:", 10, 10, 48),   Edit(2, st.x_legend, 60, 10, 150, " "),
               Text(3, "Y legend:", 10, 30, 48),   Edit(4, st.y_legend, 60, 30, 150, " "),
               Text(5, "Main title:", 10, 50, 48), Edit(6, st.main_title, 60, 50, 150, ""),
               Button(Item_Kind::OK, 7, 60, 70), Button(Item_Kind::Cancel, 8, 110, 70)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Set by OK even if the fields were left blank; Cancel has returned before this, with the old
    // legends kept.
    st.legend_defined = true;
    st.x_legend = Item_Text(d, 2), st.y_legend = Item_Text(d, 4), st.main_title = Item_Text(d, 6);
    st.dialog_ok = true;
    Log(s, std::string(10, ' ') + ". legend on X: " + st.x_legend);
    Log(s, std::string(10, ' ') + ". legend on Y: " + st.y_legend);
    Log(s, std::string(10, ' ') + ". main legend: " + st.main_title);
}

}  // namespace Spectrel

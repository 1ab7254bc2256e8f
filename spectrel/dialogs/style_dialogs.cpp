// The plot-style dialogs (a pattern's line style and pen width, the
// graduation labels, the pseudo-3D step, a user line, the page
// orientation) and the data-input dialogs (the kind of a GSAS file, one
// integer, the excluded regions).
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_I;

// The position in this table is the stored style number, 0 to 5. The style dialog offers the
// entries in this order and the log looks names up by it, so reordering them would change what a
// stored number means.
const char* const Style_Names[6] = {"Non-continuous line", "Continuous line", "Dashed line",
                                    "Dotted line",         "Histogram",       "Filled area"};

namespace {

// The slots a same-for-all answer changes: the drawn ones.
template <class F>
void For_Drawn(Session& s, F f) {
    // Slots count from 1. One that is not drawn is skipped and keeps its own style or width, even
    // under a same-for-all answer.
    for (int p = 1; p <= Slots(s.st); ++p)
        if (Plotted(s.st, p)) f(p);
}

// A number outside 1 to the count of data files gives an empty name, so callers may pass 0 or a
// slot that has no data file.
std::string File_Name(const Spectrel_Params& st, int p) {
    if (p >= 1 && p <= int(st.data_file.size())) return st.data_file[std::size_t(p - 1)].file_name;
    return {};
}

}  // namespace

void dialog_box_select_style(Session& s, int pattern) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, "dialog_box_select_style", 3601,
                            st.same_for_all ? "Same style for all curves" : Pattern_Title(st, pattern), 120);
    // A pattern below 1 shows the style of slot 1 as the starting choice.
    const int style = Record_Of(s, std::max(pattern, 1)).style;
    d.items.push_back(Group(1, "Select pattern style:", -4, -4, 90));
    // Each radio's id is its style plus 2, so style 3 is item 5. The loop that reads the answer
    // relies on the same offset.
    for (int k = 0; k < 6; ++k) d.items.push_back(Radio(2 + k, Style_Names[k], style == k, 10, 21 + 11 * k, 90));
    d.items.push_back(Button(Item_Kind::OK, 8, 10, 98));
    d.items.push_back(Button(Item_Kind::Cancel, 9, 60, 98));
    // Cleared before the box opens, so that a cancel leaves it false and Run_Row ends the command
    // there.
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    int chosen = -1;
    for (int k = 0; k < 6; ++k)
        if (Item_Value(d, 2 + k)) chosen = k;
    Plot_Of(s).user_styles = true;
    st.dialog_ok = true;
    // With no radio set, chosen is still -1. The dialog then counts as answered, but no record
    // changes and nothing is logged.
    if (chosen < 0) return;
    if (st.same_for_all) For_Drawn(s, [&](int p) { Record_Of(s, p).style = chosen; });
    else Record_Of(s, pattern).style = chosen;
    if (!st.log_file_on) return;
    for (int p = 1; p <= Slots(st); ++p) {
        // The clamp keeps the index inside Style_Names whatever the record holds: a stored 7 is
        // logged under the name of style 5. Every slot is listed, not only those just changed.
        const int k = std::clamp(Record_Of(s, p).style, 0, 5);
        Log(s, std::string(8, ' ') + Fmt_I(p, 3) + " " + Padded(File_Name(st, p), 24) + Padded(Style_Names[k], 24));
    }
}

void dialog_box_select_pen_width(Session& s, int pattern) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, "dialog_box_select_pen_width", 3602,
                            st.same_for_all ? "For all curves:" : Pattern_Title(st, pattern), 100);
    d.items.push_back(Text(1, "Select pen width: ", 5, 10, 100, true));
    d.items.push_back(Integer_Spin(2, 1, 1, 5, 30, 21, 25));
    // Items are reached by position here, not by id: the spin has id 2 and sits at index 1. An
    // item put before it would shift this.
    d.items[1].format = "(I2)";
    d.items.push_back(Button(Item_Kind::OK, 3, 5, 43));
    d.items.push_back(Button(Item_Kind::Cancel, 4, 55, 43));
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    Plot_Of(s).user_pen_widths = true;
    int width = 0;
    if (!Read_Integer(s, d, 2, width)) return;
    // The spin's bounds are applied again to the number read, so a 9 is stored as 5 and a 0 as 1.
    width = std::clamp(width, 1, 5);
    st.dialog_ok = true;
    if (st.same_for_all) {
        For_Drawn(s, [&](int p) { Record_Of(s, p).pen_width = width; });
        // The width of the 3D lines follows a same-for-all answer only; a width given to one
        // pattern leaves it alone.
        Plot_Of(s).lines_3d_pen_width = width;
    } else {
        Record_Of(s, pattern).pen_width = width;
    }
    Log(s, std::string(10, ' ') + Fmt_I(std::max(pattern, 1), 3) + " " + Padded(File_Name(st, pattern), 24) +
               " pen width: " + Fmt_I(width, 2));
}

void dialog_box_write_grad(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "dialog_box_write_grad");
    // The table is filled on the first call and reused afterwards. The ticks given here are
    // therefore starting values only, and they are not taken from the session's graduation flags.
    if (!d.built) {
        d.built = true;
        d.form = 3603, d.title = "- Write graduations - ", d.width = 100;
        d.items = {Check(1, "Write X graduations", true, -4, -4, 100), Check(2, "Write Y graduations", true, -4, -4, 100),
                   Button(Item_Kind::OK, 3), Button(Item_Kind::Cancel, 4)};
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    st.write_X_graduations = Item_Value(d, 1) != 0;
    st.write_Y_graduations = Item_Value(d, 2) != 0;
    st.dialog_ok = true;  // the command redraws
}

void dialog_box_3dlines_step(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    // The number of points of the last pattern, or 0 when none is loaded. It bounds the step.
    const int n = st.nb_patterns >= 1 ? int(st.X_Of(st.nb_patterns).size()) : 0;
    Dialog_Table& d = Dialog_Of(s, "dialog_box_3dlines_step");
    if (!d.built) {
        d.built = true;
        d.form = 3604, d.width = 150;
        if (pv.lines_3d_step == 0) pv.lines_3d_step = 1;
        d.items = {Integer_Spin(1, pv.lines_3d_step, 0, std::max(n - 1, 0), -4, -4, 40), Button(Item_Kind::OK, 2),
                   Button(Item_Kind::Cancel, 3)};
    }
    // Set outside the build block, so the title follows the present number of points at each call.
    d.title = "Enter the step to plot 3D lines (1-" + Fmt_I(n - 1, 6) + "): ";
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Set before the step is read, unlike in the pen width dialog: a step that does not read keeps
    // the old one, yet the command goes on.
    st.dialog_ok = true;
    int step = 0;
    if (!Read_Integer(s, d, 1, step)) return;
    // With 100 points, a step of 250 becomes 99 while 100 is kept.
    if (step > n) step = n - 1;  // one equal to the count stays
    pv.lines_3d_step = step;
    // A step of 0 is how the user turns the 3D lines off.
    st.lines_3d = step > 0;
}

void select_xy_line_value(Session& s, std::string_view axis) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    const bool y = axis == "Y";
    // Any axis other than "Y" is taken as X. The two ends may come in either order, which is why
    // the range test further down uses min and max.
    const double lo = y ? pv.y_origin : pv.x_origin, hi = y ? pv.y_end : pv.x_end;
    std::string prompt = "Enter " + std::string(y ? "Y" : "X") + " value (" + Number_Text(lo).substr(0, 17) + " - " +
                         Number_Text(hi) + ") : ";
    // "Enter X value (" takes 15 characters, so limits written as 10 and 120 give 27 and fit. A
    // lower limit that fills its 17 characters uses up all 32, and the upper one is cut off.
    prompt = prompt.substr(0, 32);
    // References into the plot values, so one piece of code below serves both the horizontal and
    // the vertical line.
    double& value = y ? pv.horizontal_line_y : pv.vertical_line_x;
    bool& on = y ? pv.horizontal_line : pv.vertical_line;
    Dialog_Table& d =
        Fresh(s, "select_xy_line_value", 3605, y ? "Draw horizontal line:" : "Draw vertical line:", 220);
    d.items = {Text(1, prompt, 10, 10, 200), Edit(2, Number_Text(value), 120, 10, 50),
               Check(3, y ? "Draw horizontal line " : "Draw vertical line ", on, 10, 32, 150),
               Button(Item_Kind::OK, 4, 73, 54, 30), Button(Item_Kind::Cancel, 5, 146, 54, 30)};
    d.items[1].label = y ? "Y value" : "X value";
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    double v = 0;
    if (!Read_Numbers(s, d, {2}, {&v})) return;
    // The tick is stored only after this test, so removing a line also needs a value that reads
    // and lies within the frame. A refusal leaves dialog_ok false and both settings unchanged.
    if (v < std::min(lo, hi) || v > std::max(lo, hi)) return;  // outside the frame: refused
    value = v;
    on = Item_Value(d, 3) != 0;
    st.dialog_ok = true;
}

void orientation_box(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "orientation_box");
    if (!d.built) {
        d.built = true;
        d.form = 3606, d.title = "      Orientation       ", d.width = 100;
        d.items = {Radio(1, "Lanscape", st.landscape == 1, -4, -4, 100),
                   Radio(2, "Portrait (Half)", st.landscape == 0, -4, -4, 100), Button(Item_Kind::OK, 3)};
    }
    // There is no Cancel button; any result but 1 leaves the orientation as it was. This routine
    // does not touch dialog_ok.
    if (dialog_box(s, d) == 1) st.landscape = Item_Value(d, 1) ? 1 : 0;
}

void dialog_box_2theta_tof(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "dialog_box_2theta_tof");
    if (!d.built) {
        d.built = true;
        d.form = 3607, d.title = "      Type of GSAS data       ", d.width = 120;
        d.items = {Radio(1, "Constant Wavelength data", true, -4, -4, 110),
                   Radio(2, "Time of flight data", false, -4, -4, 110), Button(Item_Kind::OK, 3)};
    }
    if (dialog_box(s, d) != 1) return;
    const bool tof = Item_Value(d, 2) != 0;
    // With at most one pattern the answer is always taken, and the two flags are kept opposite.
    // With two or more, only the kind already in use is accepted.
    if (st.nb_patterns <= 1 || st.tof_data == tof) {
        st.tof_data = tof, st.cw_data = !tof;
        return;
    }
    if (tof) {
        Box(s, "! Time of flight data cannot be mixed with constant wavelength data !", "Spectrel message: ");
        Log(s, " => ! Time of flight data cannot be mixed with constant wavelength data !");
    } else {
        Box(s, "! Constant wavelength data can not be midex with time of flight data !", "Spectrel message: ");
        Log(s, " => ! Constant wavelength data cannot be mixed with time of flight data !");
    }
    Log(s, "");
    // A refusal is passed on through this flag, after the box and the log, and the data kind stays
    // as it was.
    st.file_read_ok = false;
}

void dialog_box_enter_integer(Session& s, std::string_view keyword) {
    Spectrel_Params& st = s.st;
    Dialog_Values& dv = Dialog_Values_Of(s);
    // Two of the keywords are matched on their first 16 characters only, so a longer text that
    // begins the same way is accepted too and appears whole in the prompt.
    const std::string_view key16 = keyword.substr(0, 16);
    int* value = nullptr;
    int lo = 0, hi = 0, width = 200;
    std::string prompt;
    if (keyword == "only_one_file") {
        value = &st.one_pattern, lo = 1, hi = st.nb_patterns, prompt = "Select the numor of file:";
    } else if (key16 == std::string_view("excluded regions")) {
        value = &st.nb_excluded, hi = 10, width = 150, prompt = "Number of " + std::string(keyword) + " (<10):";
    } else if (keyword == "iterations") {
        value = &dv.smoothing_iterations, hi = 100, prompt = "Number of iterations for smoothing procedure:";
    } else if (key16 == std::string_view("points in window")) {
        value = &dv.fourier_points, hi = 1000, prompt = "Number of " + std::string(keyword) + " for Fourier filtering:";
    } else {
        // An unknown keyword opens no dialog and leaves dialog_ok as the caller had it.
        return;
    }
    Dialog_Table& d = Fresh(s, "dialog_box_enter_integer", 3608, "", width);
    d.items = {Text(1, prompt, 5, 10, 250, true), Integer_Spin(2, *value, lo, hi, 50, -4, 25),
               Button(Item_Kind::OK, 3, 25, 43), Button(Item_Kind::Cancel, 4, 75, 43)};
    d.items[1].label = prompt;
    st.dialog_ok = false;
    // The cap after this block also runs on a cancel, so a stored value above the present upper
    // bound is brought down even then. Only a number that does not read skips it.
    if (dialog_box(s, d) == 1) {
        int v = 0;
        if (!Read_Integer(s, d, 2, v)) return;
        *value = v;
        st.dialog_ok = true;
    }
    *value = std::min(*value, hi);
    // With no pattern loaded the upper bound is 0, so a stored 3 is first cut to 0 and then lifted
    // to 1 here.
    if (keyword == "only_one_file") *value = std::max(*value, 1);
}

void dialog_box_excluded_regions(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Values& dv = Dialog_Values_Of(s);
    const int n = std::clamp(st.nb_excluded, 0, 10);
    // Two headings, three items for each region and two buttons. For n = 2 that is 10: headings 1
    // and 2, regions 3 to 5 and 6 to 8, OK 9 and Cancel 10.
    const int nb_item = 3 * n + 4;
    // The list only grows here; regions beyond n stay stored when the number is lowered.
    if (int(st.excluded.size()) < n) st.excluded.resize(std::size_t(n));
    Dialog_Table& d = Dialog_Of(s, "dialog_box_excluded_regions");
    // The item count stands for the number of regions, so the table is laid out again only when
    // that number changes.
    if (dv.regions_built != nb_item) {
        dv.regions_built = nb_item;
        d.form = 3609, d.title = "Enter excluded regions limits:    ", d.width = 0;
        d.items = {Text(1, "Lower limit", 30, 10, 0, true), Text(2, "Upper limit", 80, 10, 0, true)};
        for (int i = 1; i <= n; ++i) {
            const auto& [a, b] = st.excluded[std::size_t(i - 1)];
            d.items.push_back(Text(3 * i, Number_Text(i), 10, 20 + 11 * i));
            d.items.push_back(Edit(3 * i + 1, Number_Text(a), 25, 20 + 11 * i, 45));
            d.items.push_back(Edit(3 * i + 2, Number_Text(b), 75, 20 + 11 * i, 45));
            // Counted from the end, because the two edits have just been added: the last is the
            // upper limit and the one before it the lower.
            d.items[d.items.size() - 2].height = d.items.back().height = 10;
            d.items[d.items.size() - 2].label = "lower limit " + std::to_string(i);
            d.items.back().label = "upper limit " + std::to_string(i);
        }
        d.items.push_back(Button(Item_Kind::OK, 3 * n + 3, 50, 40 + 11 * n));
        d.items.push_back(Button(Item_Kind::Cancel, 3 * n + 4, 100, 40 + 11 * n));
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Sized in full before the addresses of its elements are taken, since a later growth would
    // leave the pointers in out dangling. Region i has its lower limit at 2i-2 and its upper at
    // 2i-1.
    std::vector<double> v(std::size_t(2 * n));
    std::vector<int> ids;
    std::vector<double*> out;
    for (int i = 1; i <= n; ++i) {
        ids.push_back(3 * i + 1), ids.push_back(3 * i + 2);
        out.push_back(&v[std::size_t(2 * i - 2)]), out.push_back(&v[std::size_t(2 * i - 1)]);
    }
    // Every limit reads or none is taken: the box names the one that does not.
    if (!Read_Numbers(s, d, ids, out)) return;
    // An upper limit below the lower one is raised to it, not swapped: 30 and 20 are stored as 30
    // and 30.
    for (int i = 1; i <= n; ++i)
        st.excluded[std::size_t(i - 1)] = {v[std::size_t(2 * i - 2)],
                                           std::max(v[std::size_t(2 * i - 1)], v[std::size_t(2 * i - 2)])};
    st.dialog_ok = true;
}

}  // namespace Spectrel

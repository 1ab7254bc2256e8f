// The pattern scope, colour and marker dialogs, and the X-space,
// wavelength, p1 and file-extension dialogs.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Runs the pattern and X-axis questions of the plot menus, and writes the answers into the
// session's parameters and plot values. Except for the colour choice, which uses the system
// chooser, each routine fills a dialog table, hands it to dialog_box and takes a result of 1 as
// OK. The answers to the scope question, same_for_all and only_one_file, are read by the colour
// and marker routines, so that question has to come first. The flag st.dialog_ok carries the
// outcome back to the caller, and the table routines clear it before they take any answer.
const char* const Marker_Names[8] = {"Plus sign", "Cross",         "Star",         "Circle",
                                     "Filled Circle", "Square", "Filled square", "Vertical bar"};

void dialog_box_same_for_all(Session& s, std::string_view word) {
    Spectrel_Params& st = s.st;
    const std::string w(LTCX_Text::Stripped(word));
    // Caps the word at 18 characters for the second label, whatever length the caller passes.
    std::string padded = std::string(word).substr(0, 18);
    padded.resize(18, ' ');
    Dialog_Table& d = Fresh(s, "dialog_box_same_for_all", 3641, "Select " + w, 125);
    // The cut at 32 characters leaves room for a word of 13: "same " and " for all files" take 19
    // of them.
    d.items = {Radio(1, ("same " + w + " for all files").substr(0, 32), true, -4, -4, 125),
               Radio(2, "one file, one " + std::string(LTCX_Text::Trimmed(padded)), false, -4, -4, 125),
               Radio(3, "for a particular file", false, -4, -4, 125), Button(Item_Kind::OK, 4),
               Button(Item_Kind::Cancel, 5)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // The second button needs no flag of its own. Both flags false means that each plotted file
    // gets its own answer, and a cancel leaves both as they were.
    st.same_for_all = Item_Value(d, 1) != 0;
    st.only_one_file = Item_Value(d, 3) != 0;
    st.dialog_ok = true;
}

bool dialog_box_select_every_or_single(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, "dialog_box_select_every_or_single", 3642, "Multiply data", 125);
    d.items = {Radio(1, "for every file", true, -4, -4, 125), Radio(2, "for a particular file", false, -4, -4, 125),
               Button(Item_Kind::OK, 3), Button(Item_Kind::Cancel, 4)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return false;
    st.dialog_ok = true;
    // False stands for "every file" here and for a cancel above, so a caller tells the two apart
    // by st.dialog_ok.
    return Item_Value(d, 2) != 0;
}

void change_pattern_color(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    // Cleared before the first question, so it ends true only if at least one colour was
    // confirmed.
    pv.user_colors = false;
    auto ask = [&](int p) -> long {
        const LTCX_UI::Colour_Choice c = s.kit.Choose_Colour(LTCX_UI::Colour_From_RGB(Record_Of(s, std::max(p, 1)).color));
        return c.confirmed ? LTCX_UI::RGB_Number(c.colour) : -1;  // negative: the chooser was cancelled
    };
    if (!st.same_for_all) {
        for (int p = 1; p <= Slots(st); ++p) {
            // Patterns that are not drawn are passed over, and with only_one_file so is every slot
            // but one_pattern.
            if (!Plotted(st, p) || (st.only_one_file && p != st.one_pattern)) continue;
            const long c = ask(p);
            // A cancel skips this pattern only; the loop goes on to ask for the next.
            if (c < 0) continue;
            pv.user_colors = true;
            // In a Rietveld plot the colour is stored for patterns 1 to 4, or 1 to 5 when
            // qtf_loaded is set.
            if (st.rietveld_plot && !((p < 5 && !st.qtf_loaded) || (p < 6 && st.qtf_loaded))) continue;
            Record_Of(s, p).color = int(c);
        }
    } else {
        // One question serves all, and the chooser opens on the colour of pattern 1.
        const long c = ask(1);
        if (c < 0) return;
        pv.user_colors = true;
        for (int p = 1; p <= Slots(st); ++p)
            if (Plotted(st, p)) Record_Of(s, p).color = int(c);
        pv.color_3d_lines = c;
    }
    st.dialog_ok = true;
}

void dialog_box_select_marker(Session& s, int pattern) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    // A pattern below 1 is taken as 1, so the record lookup has a valid slot.
    const int asked = std::max(pattern, 1);
    const Pattern_Features rec = Record_Of(s, asked);
    Dialog_Table& d = Fresh(s, "dialog_box_select_marker", 3643,
                            st.same_for_all ? "Same marker for all curves" : Pattern_Title(st, asked), 110);
    d.items.push_back(Group(1, "Select type of marker:", -4, -4, 80));
    // Item ids run from 2 to 9 while marker numbers run from 1 to 8. "Star" has k = 2, so it is
    // item 4, marker 3, at height 43.
    for (int k = 0; k < 8; ++k) d.items.push_back(Radio(2 + k, Marker_Names[k], rec.marker == k + 1, 10, 21 + 11 * k, 80));
    d.items.push_back(Text(10, "Select size of marker:", 10, 120, 100, true));
    d.items.push_back(Real_Spin(11, rec.size, {0.0, 5.0, 0.5, "(f4.1)"}, 10, 131, 30, st.same_for_all ? "0" : "0.0"));
    d.items.back().label = "marker size";
    d.items.push_back(Button(Item_Kind::OK, 12, 10, 153));
    d.items.push_back(Button(Item_Kind::Cancel, 13, 60, 153));
    // Switched off before the dialog and on again after OK, so a cancel leaves user_markers false.
    pv.user_markers = false;
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    pv.user_markers = true;
    // Starting from the present marker keeps the type when no button reads as chosen.
    int type = rec.marker;
    for (int k = 0; k < 8; ++k)
        if (Item_Value(d, 2 + k)) type = k + 1;
    double size = 0;
    // The type of a single pattern is stored before the size is read, so it stands even if the
    // size cannot be read. The choice for all curves waits and writes type and size together.
    if (!st.same_for_all) Record_Of(s, asked).marker = type;
    if (!Read_Numbers(s, d, {11}, {&size})) return;
    // Holds the size to the range given to the spin box: 7.5 becomes 5 and -1 becomes 0.
    size = std::clamp(size, 0.0, 5.0);
    if (st.same_for_all) {
        for (int p = 1; p <= Slots(st); ++p)
            if (Plotted(st, p)) Record_Of(s, p).marker = type, Record_Of(s, p).size = float(size);
    } else {
        Record_Of(s, asked).size = float(size);
    }
    st.dialog_ok = true;
    if (!st.log_file_on) return;
    // The log lists every slot with its marker and size, drawn or not. A slot beyond the list of
    // data files gets a blank name.
    for (int p = 1; p <= Slots(st); ++p) {
        const Pattern_Features& r = Record_Of(s, p);
        const std::string name = p <= int(st.data_file.size()) ? st.data_file[std::size_t(p - 1)].file_name : "";
        Log(s, std::string(8, ' ') + Fmt_I(p, 3) + " " + Padded(name, 24) +
                   Padded(r.marker >= 1 && r.marker <= 8 ? Marker_Names[r.marker - 1] : "", 16) + "   " +
                   Fmt_F(r.size, 4, 0));
    }
}

void dialog_box_x_space(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "dialog_box_x_space");
    // The table is filled on the first call only; later calls pass the same one to dialog_box.
    if (!d.built) {
        d.built = true;
        d.form = 3644, d.title = "Select the X data space:", d.width = 100;
        d.items = {Radio(1, "2Theta (deg.)", true, -4, -4, 200), Radio(2, "t.o.f. (microsec.)", false, -4, -4, 200),
                   Radio(3, "Energy (KeV)", false, -4, -4, 200), Text(4, "", -4, -4),
                   Button(Item_Kind::OK, 5), Button(Item_Kind::Cancel, 6)};
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    int k = 1;
    for (int r = 1; r <= 3; ++r)
        if (Item_Value(d, r)) k = r;
    // The button number selects the axis title and exactly one data kind. The second button gives
    // k = 2, so axis_title[2] is used and tof_data alone is true.
    st.x_legend = st.axis_title[k];
    st.cw_data = k == 1, st.tof_data = k == 2, st.energy_data = k == 3;
    st.dialog_ok = true;
}

void dialog_box_modify_x_space(Session& s) {
    Spectrel_Params& st = s.st;
    static constexpr const char* names[5] = {"2theta/tof/Energy", "Q (A-1)", "d (A)", "sinTheta/lambda",
                                             "s=1/d (\u00c5-1)"};
    // Turns X_space into an index of axis_title, where 2 and 3 belong to the t.o.f. and energy
    // choices of dialog_box_x_space. X_space 3, "d (A)", takes title 5.
    static constexpr int titles[5] = {1, 4, 5, 6, 7};
    Dialog_Table& d = Fresh(s, "dialog_box_modify_x_space", 3645, "Scattering variable", 120);
    d.items.push_back(Group(1, "Select X space:", -4, -4, 90));
    for (int k = 0; k < 5; ++k) d.items.push_back(Radio(2 + k, names[k], st.X_space == k + 1, 10, 21 + 11 * k, 90));
    d.items.push_back(Button(Item_Kind::OK, 7, 10, 87));
    d.items.push_back(Button(Item_Kind::Cancel, 8, 60, 87));
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    for (int k = 0; k < 5; ++k)
        if (Item_Value(d, 2 + k)) st.X_space = k + 1;
    // The clamp keeps the lookup inside the five entries if X_space held another value and no
    // button changed it.
    st.x_legend = st.axis_title[titles[std::clamp(st.X_space, 1, 5) - 1]];
    st.x_space_relabelled = true;
    st.dialog_ok = true;
}

void select_longueurdonde(Session& s, int pattern) {
    Spectrel_Params& st = s.st;
    const int p = std::max(pattern, 1);
    // Grown before the edit field is made, since that field shows the present value of this slot.
    if (int(st.wavelength.size()) < p) st.wavelength.resize(std::size_t(p));
    std::string label = Pattern_Title(st, p);
    if (st.prf_file_loaded && st.single_crystal_prf) label = st.prf_file_name;
    const bool again = p != st.current_pattern && st.new_wavelength;
    Dialog_Table& d = Fresh(s, "select_longueurdonde", 3646,
                            again ? " Enter new wavelength (\u00c5): " : " Enter wavelength (\u00c5): ", 220);
    d.items = {Text(1, label, 5, 10, 90, true), Edit(2, Number_Text(st.wavelength[std::size_t(p - 1)]), 105, 10, 50, ""),
               Button(Item_Kind::OK, 3, 30, 32), Button(Item_Kind::Cancel, 4, 130, 32)};
    d.items[1].label = "wavelength";
    const int r = dialog_box(s, d);
    st.wavelength_ok = false;
    st.dialog_ok = false;
    if (Item_Text(d, 2).empty() || r != 1) return;
    double v = 0;
    if (!Read_Numbers(s, d, {2}, {&v})) return;
    // Written as a negated test so that a NaN is refused along with 0.1 and anything below it.
    if (!(v > 0.1)) return;  // refused: the wavelength stays
    st.wavelength[std::size_t(p - 1)] = v;
    Dialog_Values_Of(s).lambda_1 = Dialog_Values_Of(s).lambda_2 = v;
    st.wavelength_ok = true, st.dialog_ok = true;
}

void coefficient_passage(Session& s, int pattern) {
    Spectrel_Params& st = s.st;
    Dialog_Values& dv = Dialog_Values_Of(s);
    const int p = std::max(pattern, 1);
    if (int(st.p1.size()) < p) st.p1.resize(std::size_t(p));
    // With neither kind of data set, the title of the last call is used again; the starting value
    // 0 gives the t.o.f. wording.
    if (st.tof_data) dv.p1_title = 1;
    else if (st.energy_data) dv.p1_title = 2;
    const char* title = dv.p1_title == 2 ? "Enter p1 coefficient: energy (KeV) = p1 / d(\u00c5):"
                                         : "Enter p1 coefficient: t.o.f. = p1 . d(\u00c5):";
    Dialog_Table& d = Fresh(s, "coefficient_passage", 3647, title, 100);
    d.items = {Text(1, Pattern_Title(st, p), -4, -4, 100), Edit(2, Number_Text(st.p1[std::size_t(p - 1)]), -4, -4, 80, ""),
               Button(Item_Kind::OK, 3), Button(Item_Kind::Cancel, 4)};
    d.items[1].label = "p1";
    const int r = dialog_box(s, d);
    st.p1_confirmed = false;
    st.dialog_ok = false;
    if (Item_Text(d, 2).empty() || r != 1) return;
    double v = 0;
    if (!Read_Numbers(s, d, {2}, {&v})) return;
    st.p1[std::size_t(p - 1)] = float(v);
    // The number is stored whatever its size, but it counts as confirmed only above st.eps. The
    // caller sees a zero or negative p1 as dialog_ok false.
    st.p1_confirmed = v > st.eps;
    st.dialog_ok = st.p1_confirmed;
}

void get_extension_box(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, "get_extension_box", 3648, "Spectrel: create buffer file", 200);
    d.items = {Text(1, "Enter files extension:", 10, 10, 100, true),
               Edit(2, std::string(LTCX_Text::Stripped(st.buffer_extension)), 100, 10, 50, ""),
               Button(Item_Kind::OK, 3, 66, 32), Button(Item_Kind::Cancel, 4, 133, 32)};
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) {
        // Only a cancel clears file_read_ok. An empty answer below returns without touching it.
        st.file_read_ok = false;
        return;
    }
    std::string e = Item_Text(d, 2).substr(0, 16);
    // Keeps the first of several extensions. Without a semicolon, find gives npos and the whole
    // text stays.
    e = e.substr(0, e.find(';'));
    e = std::string(LTCX_Text::Trimmed(e));
    if (e.empty()) return;  // nothing that reads: the pattern stays
    // Brings the answer to the form "*.ext": ".dat" and "dat" both become "*.dat", and "*.dat" is
    // left alone.
    if (e.front() == '.') e = "*" + e;
    else if (!e.starts_with("*.")) e = "*." + e;
    st.buffer_extension = e;
    st.file_read_ok = true;
    st.dialog_ok = true;
}

}  // namespace Spectrel

// The legend-position dialog, the reflexion-text dialogs and the choice of
// the microstructure plot.
#include <algorithm>

#include "math/fixed_format.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Sets where the legends stand, which texts go with the reflexions, and which microstructure plot
// is drawn. The position dialog is built from a small table of pointers to members, so its four
// rows share the code that fills, checks and logs them. The reflexion and microstructure dialogs
// keep their tables between calls and reopen with the last confirmed items; the one listing phases
// is rebuilt when their number changes. In each of them dialog_ok is cleared before the dialog is
// shown and set only when the answer has been accepted, and the reflexion dialogs then ask for a
// redraw.
struct Legend_Row {
    const char* label;
    const char* log;
    Legend_Place Plot_Values::*place;
};
// The order counts: the checks below treat row 2 as the main title and choose some of their
// messages by row number.
const Legend_Row Legend_Rows[4] = {{"X legend:", " X legend:       ", &Plot_Values::x_legend_place},
                                   {"Y legend:", " Y legend:       ", &Plot_Values::y_legend_place},
                                   {"Main legend:", " Main legend:    ", &Plot_Values::main_title_place},
                                   {"Files names:", " files names:    ", &Plot_Values::file_names_place}};

}  // namespace

void select_legends_positions(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Fresh(s, "select_legends_positions", 3651, "Enter positions and rotation values:", 400);
    d.items = {Text(1, "X position [0.-1.]:", 100, 10), Text(2, "Y position [0.-1.]:", 200, 10),
               Text(3, "Rotation [0.-360.]:", 300, 10)};
    static constexpr const char* names[3] = {" x", " y", " rotation"};
    for (int r = 0; r < 4; ++r) {
        // Each row takes four ids, for the label, x, y and rotation: row 2 has 12 to 15 at y = 54.
        // Row 3 ends at 19, which is why the buttons are 20 and 21.
        const int id = 4 + 4 * r, y = 32 + 11 * r;
        const Legend_Place& p = pv.*Legend_Rows[r].place;
        d.items.push_back(Text(id, Legend_Rows[r].label, 10, y, 0, true));
        const double v[3] = {p.x, p.y, p.rotation};
        for (int c = 0; c < 3; ++c) {
            d.items.push_back(Edit(id + 1 + c, Number_Text(v[c]), 100 + 100 * c, y, 50, ""));
            // Gives the field a name for messages, such as "X legend: rotation", since the columns
            // are otherwise named only by the headings.
            d.items.back().label = std::string(Legend_Rows[r].label) + names[c];
        }
    }
    d.items.push_back(Button(Item_Kind::OK, 20, 150, 87));
    d.items.push_back(Button(Item_Kind::Cancel, 21, 250, 87));
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Each value is checked as it is read; the first bad one ends the checks.
    auto warn = [&](const char* text) { Box(s, text, "Spectrel WARNING !", true); };
    // A value is stored as soon as it passes, so a refusal keeps the ones before it: a bad y in
    // row 1 leaves row 0 and the x of row 1 changed. dialog_ok stays false then, and the font
    // angles below are not touched.
    for (int r = 0; r < 4; ++r) {
        const int id = 4 + 4 * r;
        double x = 0, y = 0, rot = 0;
        if (!Read_Numbers(s, d, {id + 1}, {&x})) return;
        // Only the main title may have a negative x, which stands for a centred title: -1 passes
        // in row 2 and is refused in the others, while 1.2 is refused in all four.
        if (r == 2 ? x > 1 : (x < 0 || x > 1)) return warn(r == 2 ? "!! X < 1. !!" : "!! X position in the 0. - 1. range !!");
        Legend_Place& p = pv.*Legend_Rows[r].place;
        p.x = x;
        if (!Read_Numbers(s, d, {id + 2}, {&y})) return;
        if (y < 0 || y > 1) return warn("!! Y position in the 0. - 1. range !!");
        p.y = y;
        if (!Read_Numbers(s, d, {id + 3}, {&rot})) return;
        if (rot < 0 || rot > 360)
            return warn(r == 0   ? "!! Rotation value 0. - 360. range !!"
                        : r == 1 ? "!! Rotation value in the 0. - 360. range !!"
                                 : "!! Rotation in the 0. - 360. range !!");
        p.rotation = rot;
        // A centred title has to be horizontal: x = -1 with a rotation of 90 is refused here,
        // although each value passed its own check.
        if (r == 2 && x < 0 && rot > 0) return warn("!! Centered format and non zero rotation value are incompatible !!");
    }
    // The fonts carry their own angle, so the rotations are copied to them once all four rows have
    // passed. The symbol font turns with the X legend.
    pv.main_title_font.angle = pv.main_title_place.rotation;
    pv.x_legend_font.angle = pv.x_legend_place.rotation;
    pv.symbol_font.angle = pv.x_legend_place.rotation;
    pv.y_legend_font.angle = pv.y_legend_place.rotation;
    pv.file_names_font.angle = pv.file_names_place.rotation;
    st.dialog_ok = true;
    for (const Legend_Row& r : Legend_Rows) {
        const Legend_Place& p = pv.*r.place;
        Log(s, std::string(r.log) + Fmt_F(p.x, 6, 3) + Fmt_F(p.y, 6, 3) + Fmt_F(p.rotation, 5, 1));
    }
}

void reflexion_text_dialog_box1(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    // One check box serves two settings: with this flag on, the answer goes to write_hkl_text,
    // otherwise to write_positions.
    const bool comments = Dialog_Values_Of(s).reflexions_comments;
    Dialog_Table& d = Dialog_Of(s, "reflexion_text_dialog_box1");
    if (!d.built) {
        d.built = true;
        d.form = 3652, d.title = "- Reflexion text -", d.width = 150;
        d.items = {Check(1, comments ? "Write reflexions comments" : "Write reflexions position", pv.write_positions, -4,
                         -4, 100),
                   Button(Item_Kind::OK, 2, 30, 30), Button(Item_Kind::Cancel, 3, 80, 30)};
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    (comments ? pv.write_hkl_text : pv.write_positions) = Item_Value(d, 1) != 0;
    st.dialog_ok = true;
    Call(s, "dessin");
}

void reflexion_text_dialog_box_2t_d(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    Dialog_Table& d = Dialog_Of(s, "reflexion_text_dialog_box_2t_d");
    // The plot values fill the boxes at the first call only; afterwards the table keeps its own
    // state.
    if (!d.built) {
        d.built = true;
        d.form = 3653, d.title = "- Reflexion text -", d.width = 150;
        d.items = {Check(1, "Write reflexions position", pv.write_positions, 30, 10, 100),
                   Check(2, "Write reflexions d_hkl", pv.peak_d_setting, 30, 25, 100), Button(Item_Kind::OK, 3, 30, 45),
                   Button(Item_Kind::Cancel, 4, 80, 45)};
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // The two boxes are independent, so both, one or neither may be on.
    pv.write_positions = Item_Value(d, 1) != 0;
    pv.peak_d_setting = Item_Value(d, 2) != 0;
    st.dialog_ok = true;
    Call(s, "dessin");
}

void reflexion_text_dialog_box3(Session& s, int phases) {
    Spectrel_Params& st = s.st;
    Plot_Values& pv = Plot_Of(s);
    // Keeps the table within 16 rows: 20 becomes 16 and a negative number becomes 0, which leaves
    // just the heading and the buttons.
    phases = std::clamp(phases, 0, 16);
    // The flag vectors may be shorter than the number of phases; a phase beyond the end reads as
    // off.
    auto flag = [](const std::vector<bool>& v, std::size_t k) { return k < v.size() && v[k]; };
    Dialog_Table& d = Dialog_Of(s, "reflexion_text_dialog_box3");
    // The size tells how many phases the kept table was built for: one heading, four items a phase
    // and two buttons, so 11 items mean two phases. Another number rebuilds it from the stored
    // flags.
    if (!d.built || int(d.items.size()) != 4 * phases + 3) {
        d.built = true;
        d.form = 3654, d.title = "- Reflexion text -", d.width = 250;
        d.items = {Text(1, " Phase      Write indices     Write position     Write d(A)", 10, 10, 250, true)};
        int y = 20;
        for (int i = 1; i <= phases; ++i) {
            // Phase i owns the ids 4i - 2 to 4i + 1: phase 1 has 2 to 5, phase 2 has 6 to 9, and
            // with two phases the buttons are 10 and 11. The last y also places the buttons, so it
            // is declared outside the loop.
            y = 20 + 10 * i;
            const std::size_t k = std::size_t(i - 1);
            d.items.push_back(Text(4 * i - 2, Fmt_I(i, 2) + ": ", 10, y, 10));
            d.items.push_back(Check(4 * i - 1, "", flag(st.write_indices_reflexion, k), 60, y, 10));
            d.items.push_back(Check(4 * i, "", flag(st.write_position_reflexion, k), 110, y, 10));
            d.items.push_back(Check(4 * i + 1, "", flag(st.write_d_reflexion, k), 160, y, 10));
        }
        d.items.push_back(Button(Item_Kind::OK, 4 * phases + 2, 100, y + 20, 30));
        d.items.push_back(Button(Item_Kind::Cancel, 4 * phases + 3, 150, y + 20, 30));
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // Must come before the loop that writes by index. The vectors only grow, so flags of phases
    // beyond the present number are kept.
    for (auto* v : {&st.write_indices_reflexion, &st.write_position_reflexion, &st.write_d_reflexion})
        if (int(v->size()) < phases) v->resize(std::size_t(phases));
    bool indices = false, positions = false;
    for (int i = 1; i <= phases; ++i) {
        const std::size_t k = std::size_t(i - 1);
        st.write_indices_reflexion[k] = Item_Value(d, 4 * i - 1) != 0;
        st.write_position_reflexion[k] = Item_Value(d, 4 * i) != 0;
        st.write_d_reflexion[k] = Item_Value(d, 4 * i + 1) != 0;
        indices = indices || st.write_indices_reflexion[k];
        // The plot-wide switches are on when at least one phase needs them. Writing d counts as a
        // position: a single phase with only its d box set turns write_positions on.
        positions = positions || st.write_position_reflexion[k] || st.write_d_reflexion[k];
    }
    pv.write_hkl_text = indices;
    pv.write_positions = positions;
    st.dialog_ok = true;
    Call(s, "dessin");
}

void kvmic_dialog_box(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "kvmic_dialog_box");
    if (!d.built) {
        d.built = true;
        d.form = 3655, d.title = "- Select microstructural plot -", d.width = 150;
        d.items = {Radio(1, "Williamson Hall plot", true, 5, 10, 110), Radio(2, "Average size-strain plot", false, 5, 21, 110),
                   Button(Item_Kind::OK, 3, 5, 43), Button(Item_Kind::Cancel, 4, 55, 43)};
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // The first radio decides alone; when it is not set, the average size-strain plot is taken.
    const bool whp = Item_Value(d, 1) != 0;
    // With neither plot active the choice sets both flags, as opposites. Once one is active,
    // choosing it again is simply confirmed, while the other kind is refused with dialog_ok left
    // false and the flags unchanged.
    if (!st.whp_plot && !st.ass_plot) {
        st.whp_plot = whp, st.ass_plot = !whp;
    } else if (whp != st.whp_plot) {
        Box(s, "WHP and ASS plots can not be mixed: please Reset !!", "Spectrel message:");
        return;
    }
    st.dialog_ok = true;
}

}  // namespace Spectrel

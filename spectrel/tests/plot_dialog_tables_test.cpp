// Every plot dialog's controls as the kit receives them, against the
// printed tables: id, kind, text, place and width (-1 where the kit places
// the item), the caption and the dialog's width; each closed by Cancel (or
// its close box where it has no Cancel) leaves the state as it was.
#include <gtest/gtest.h>

#include <functional>

#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/three_patterns.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using K = LTCX_UI::Form_Control_Kind;
using Msg = LTCX_UI::Form_Message_Kind;

// One expected control. Rows stand in the order the kit receives the controls, because the test
// pairs them by index. A place or width left at -1 is not compared, while id, kind and text are
// compared for each row.
struct Row {
    int id;
    K kind;
    std::string text;
    int x = -1, y = -1, width = -1;
};
// One dialog with the call that opens it and what the kit should then hold. The caption and width
// here have no "not checked" value: an empty caption or a width of 0 is compared as it stands.
struct Table {
    const char* name;
    std::function<void(Session&)> open;
    int form, close_id;  // close_id 0: the close box
    std::string caption;
    int width;
    std::vector<Row> rows;
};

// One-letter names for the control kinds keep each row below short enough to read as a table line.
const K L = K::Label, E = K::Edit_Field, C = K::Check_Box, R = K::Radio_Button, B = K::Push_Button,
        G = K::Group_Box, S = K::Trackbar, IS = K::Integer_Spin, RS = K::Real_Spin;

// Nothing is opened while the list is built; each entry only stores a callable. The expected
// texts, such as "  1- p1.dat" or "1.5406", depend on the state that Three_Patterns sets up just
// before the call, so a change to that state has to be followed here.
std::vector<Table> Tables() {
    std::vector<Table> t;
    t.push_back({"pen width", [](Session& s) { dialog_box_select_pen_width(s, 1); }, 3602, 4, "  1- p1.dat", 100,
                 {{1, L, "Select pen width: ", 5, 10, 100}, {2, IS, "1", 30, 21, 25}, {3, B, "OK", 5, 43},
                  {4, B, "Cancel", 55, 43}}});
    t.push_back({"write graduations", dialog_box_write_grad, 3603, 4, "- Write graduations - ", 100,
                 {{1, C, "Write X graduations", -1, -1, 100}, {2, C, "Write Y graduations", -1, -1, 100}, {3, B, "OK"},
                  {4, B, "Cancel"}}});
    // The 3 in the caption is the number of patterns, padded to six characters.
    t.push_back({"3d lines", dialog_box_3dlines_step, 3604, 3, "Enter the step to plot 3D lines (1-     3): ", 150,
                 {{1, IS, "1", -1, -1, 40}, {2, B, "OK"}, {3, B, "Cancel"}}});
    t.push_back({"horizontal line", [](Session& s) { select_xy_line_value(s, "Y"); }, 3605, 5, "Draw horizontal line:",
                 220,
                 {{1, L, "Enter Y value (0 - 1) : ", 10, 10, 200}, {2, E, "0", 120, 10, 50},
                  {3, C, "Draw horizontal line ", 10, 32, 150}, {4, B, "OK", 73, 54, 30}, {5, B, "Cancel", 146, 54, 30}}});
    // There is no Cancel among these controls, so close_id is 0 and the test sends a close request
    // instead of a button press.
    t.push_back({"orientation", orientation_box, 3606, 0, "      Orientation       ", 100,
                 {{1, R, "Lanscape", -1, -1, 100}, {2, R, "Portrait (Half)", -1, -1, 100}, {3, B, "OK"}}});
    t.push_back({"gsas kind", dialog_box_2theta_tof, 3607, 0, "      Type of GSAS data       ", 120,
                 {{1, R, "Constant Wavelength data", -1, -1, 110}, {2, R, "Time of flight data", -1, -1, 110}, {3, B, "OK"}}});
    // The argument "iterations" selects the label text, and other arguments give the same form
    // another purpose. The spin's y is left unchecked although its x and width are given.
    t.push_back({"integer", [](Session& s) { dialog_box_enter_integer(s, "iterations"); }, 3608, 4, "", 200,
                 {{1, L, "Number of iterations for smoothing procedure:", 5, 10, 250}, {2, IS, "3", 50, -1, 25},
                  {3, B, "OK", 25, 43}, {4, B, "Cancel", 75, 43}}});
    // Two headings come first, then three items per region, then the buttons. With n regions OK is
    // 3n + 3 and Cancel 3n + 4, so the single region 2.5 to 3 gives 6 and 7. The close id
    // therefore depends on the region count in the prepared state.
    t.push_back({"excluded regions", dialog_box_excluded_regions, 3609, 7, "Enter excluded regions limits:    ", 0,
                 {{1, L, "Lower limit", 30, 10}, {2, L, "Upper limit", 80, 10}, {3, L, "1", 10, 31},
                  {4, E, "2.5", 25, 31, 45}, {5, E, "3", 75, 31, 45}, {6, B, "OK", 50, 51}, {7, B, "Cancel", 100, 51}}});
    // The labels quote one pair of limits, 5 and 175, while the fields start from another, 10 and
    // 20, so a dialog that mixed up the two sources would fail here.
    t.push_back({"focus", dialog_box_focus, 3611, 6, "Select X plot extrema:", 200,
                 {{1, L, "Xmin (5) : ", 10, 10, 100}, {2, E, "10", 100, 10, 50}, {3, L, "Xmax (175) : ", 10, 21, 100},
                  {4, E, "20", 100, 21, 50}, {5, B, "OK", 66, 43, 30}, {6, B, "Cancel", 133, 43, 30}}});
    t.push_back({"frame width", dialog_box_frame_width, 3612, 4, "", 150,
                 {{1, L, "Frame width [0.2-0.8]:", 10, 10, 70}, {2, RS, "0.7", 100, 10, 30}, {3, B, "OK", 25, 34},
                  {4, B, "Cancel", 75, 34}}});
    std::vector<Row> grad;
    const char* grad_rows[4] = {"Number of major X intervals:", "Number of major Y intervals:",
                                "Number of minor X intervals:", "Number of minor Y intervals:"};
    const char* grad_start[4] = {"0", "0", "5", "5"};  // automatic majors show 0
    // Each row takes three ids and 11 units of height. For r = 3 the ids are 10, 11 and 12 at y
    // 43, which is why the buttons below start at 13.
    for (int r = 0; r < 4; ++r) {
        grad.push_back({3 * r + 1, L, grad_rows[r], 5, 10 + 11 * r});
        // The bar has no text of its own; its start value is shown by the label in the next row,
        // so that label is where the value is checked.
        grad.push_back({3 * r + 2, S, "", 85, 10 + 11 * r, 50});
        grad.push_back({3 * r + 3, L, grad_start[r], 140, 10 + 11 * r});
    }
    grad.push_back({13, B, "OK", 25, 65});
    grad.push_back({14, B, "Cancel", 75, 65});
    t.push_back({"graduations", dialog_box_graduations, 3614, 14, "Select numbers of X and Y graduations:", 160, grad});
    t.push_back({"grid", dialog_box_grille, 3615, 4, "- Plot Grid - ", 125,
                 {{1, C, "X Grid", 50, 10}, {2, C, "Y Grid", 50, 22}, {3, B, "OK", 15, 46}, {4, B, "Cancel", 75, 46}}});
    t.push_back({"legend", dialog_box_legende, 3616, 8, "Enter plot legend:", 250,
                 {{1, L, "X legend:", 10, 10}, {2, E, "2theta", 60, 10, 150}, {3, L, "Y legend:", 10, 30},
                  {4, E, "counts", 60, 30, 150}, {5, L, "Main title:", 10, 50}, {6, E, "sample", 60, 50, 150},
                  {7, B, "OK", 60, 70}, {8, B, "Cancel", 110, 70}}});
    t.push_back({"shifts", dialog_box_shifts, 3622, 6, "Enter X and Y shift values:", 150,
                 {{1, L, "X shift:", 10, 10, 50}, {2, E, "0", 50, 10, 50}, {3, L, "Y shift:", 10, 21, 50},
                  {4, E, "0", 50, 21, 50}, {5, B, "OK", 50, 43, 30}, {6, B, "Cancel", 100, 43, 30}}});
    t.push_back({"offsets", [](Session& s) { dialog_box_offsets(s, 2); }, 3623, 6, "  2- p2.dat", 150,
                 {{1, L, "X offset:", 10, 10, 50}, {2, E, "0", 50, 10, 50}, {3, L, "Y offset:", 10, 21, 50},
                  {4, E, "0", 50, 21, 50}, {5, B, "OK", 50, 43, 30}, {6, B, "Cancel", 100, 43, 30}}});
    t.push_back({"tics", dialog_box_tics_positions, 3624, 6, "Enter tics and diff. position criteria:", 300,
                 {{1, L, "Tics shift (for phase #1):", 10, 10, 150}, {2, E, "20", 150, 10, 50},
                  {3, L, "Tics interval:", 10, 21, 150}, {4, E, "1", 150, 21, 50},
                  {5, L, "Prf diff. shift:", 10, 32, 150}, {6, E, "0.1875", 150, 32, 50},
                  {7, B, "OK", 83, 54, 30}, {8, B, "Cancel", 166, 54, 30}}});
    // Each pattern uses two controls, an untitled box and a label with its name. With n patterns
    // OK is 2n + 1 and Cancel 2n + 2, here 7 and 8.
    t.push_back({"select files", dialog_box_select_files, 3627, 8, "Select files to plot -", 200,
                 {{1, C, "", 10, 10, 10}, {2, L, "  1- p1.dat", 20, 10, 170}, {3, C, "", 10, 20, 10},
                  {4, L, "  2- p2.dat", 20, 20, 170}, {5, C, "", 10, 30, 10}, {6, L, "  3- p3.dat", 20, 30, 170},
                  {7, B, "OK", 10, 45}, {8, B, "Cancel", 60, 45}}});
    // Here the name belongs to the box itself, so a pattern takes one control and the buttons are
    // n + 1 and n + 2, here 4 and 5. Boxes sit at y 11, 22 and 33, and the buttons 20 below the
    // last.
    t.push_back({"new select files", new_dialog_box_select_files, 3626, 5, "Select files to plot -", 150,
                 {{1, C, "  1- p1.dat", 10, 11, 120}, {2, C, "  2- p2.dat", 10, 22, 120}, {3, C, "  3- p3.dat", 10, 33, 120},
                  {4, B, "OK", 10, 53}, {5, B, "Cancel", 60, 53}}});
    std::vector<Row> sections;
    // Seven boxes are expected even though only three patterns are loaded, so the button ids 8 and
    // 9 do not move with the pattern count.
    for (int k = 1; k <= 7; ++k) sections.push_back({k, C, "section  " + std::to_string(k), -1, -1, 100});
    sections.push_back({8, B, "OK"});
    sections.push_back({9, B, "Cancel"});
    t.push_back({"sections", dialog_box_select_sections, 3628, 9, "- Select sections to plot -", 0, sections});
    // The two vectors only satisfy the signature; the chosen columns are dropped, since the dialog
    // is cancelled.
    t.push_back({"columns", [](Session& s) {
                     std::vector<int> x, y;
                     save_colonnes_dialog_box(s, x, y);
                 },
                 3660, 11, "Select X and Y columns to save:", 200,
                 {{1, L, "X    Y", -1, 10}, {2, L, "  1- p1.dat", 10, 20}, {3, C, "", 85, 20}, {4, C, "", 95, 20},
                  {5, L, "  2- p2.dat", 10, 30}, {6, C, "", 85, 30}, {7, C, "", 95, 30},
                  {8, L, "  3- p3.dat", 10, 40}, {9, C, "", 85, 40}, {10, C, "", 95, 40},
                  {11, B, "OK", 10, 60}, {12, B, "Cancel", 60, 60}}});
    // One heading and three controls for each of three patterns make ten items, so OK is 11 and
    // Cancel 12. The form must be closed by 12, because pressing OK would accept the selection
    // rather than test the Cancel path.
    t.back().close_id = 12;
    t.push_back({"every or single", [](Session& s) { dialog_box_select_every_or_single(s); }, 3642, 4, "Multiply data", 125,
                 {{1, R, "for every file", -1, -1, 125}, {2, R, "for a particular file", -1, -1, 125}, {3, B, "OK"},
                  {4, B, "Cancel"}}});
    // The empty label in fourth place is still a control with its own id, so OK is 5 and not 4.
    t.push_back({"x space", dialog_box_x_space, 3644, 6, "Select the X data space:", 100,
                 {{1, R, "2Theta (deg.)", -1, -1, 200}, {2, R, "t.o.f. (microsec.)", -1, -1, 200},
                  {3, R, "Energy (KeV)", -1, -1, 200}, {4, L, ""}, {5, B, "OK"}, {6, B, "Cancel"}}});
    // The group box takes id 1, so the radio buttons start at 2.
    t.push_back({"modify x space", dialog_box_modify_x_space, 3645, 8, "Scattering variable", 120,
                 {{1, G, "Select X space:", -1, -1, 90}, {2, R, "2theta/tof/Energy", 10, 21, 90}, {3, R, "Q (A-1)", 10, 32, 90},
                  {4, R, "d (A)", 10, 43, 90}, {5, R, "sinTheta/lambda", 10, 54, 90}, {6, R, "s=1/d (\u00c5-1)", 10, 65, 90},
                  {7, B, "OK", 10, 87}, {8, B, "Cancel", 60, 87}}});
    t.push_back({"wavelength", [](Session& s) { select_longueurdonde(s, 1); }, 3646, 4, " Enter wavelength (\u00c5): ", 220,
                 {{1, L, "  1- p1.dat", 5, 10, 90}, {2, E, "1.5406", 105, 10, 50}, {3, B, "OK", 30, 32},
                  {4, B, "Cancel", 130, 32}}});
    // Time of flight is switched on just for the call and off again afterwards. Left on, tof_data
    // would differ from the copy taken before opening, and the final comparison would fail
    // although the dialog itself changed nothing.
    t.push_back({"p1", [](Session& s) {
                     s.st.tof_data = true;
                     coefficient_passage(s, 1);
                     s.st.tof_data = false;
                 },
                 3647, 4, "Enter p1 coefficient: t.o.f. = p1 . d(\u00c5):", 100,
                 {{1, L, "  1- p1.dat", -1, -1, 100}, {2, E, "5000"}, {3, B, "OK"}, {4, B, "Cancel"}}});
    t.push_back({"extension", get_extension_box, 3648, 4, "Spectrel: create buffer file", 200,
                 {{1, L, "Enter files extension:", 10, 10, 100}, {2, E, "*.dat", 100, 10, 50}, {3, B, "OK", 66, 32},
                  {4, B, "Cancel", 133, 32}}});
    t.push_back({"reflexion text", reflexion_text_dialog_box1, 3652, 3, "- Reflexion text -", 150,
                 {{1, C, "Write reflexions position", -1, -1, 100}, {2, B, "OK", 30, 30}, {3, B, "Cancel", 80, 30}}});
    t.push_back({"reflexion text 2t d", reflexion_text_dialog_box_2t_d, 3653, 4, "- Reflexion text -", 150,
                 {{1, C, "Write reflexions position", 30, 10, 100}, {2, C, "Write reflexions d_hkl", 30, 25, 100},
                  {3, B, "OK", 30, 45}, {4, B, "Cancel", 80, 45}}});
    // After the heading, each phase takes a label and three boxes, so OK is 4n + 2 and Cancel 4n +
    // 3. The one phase asked for here gives 6 and 7.
    t.push_back({"reflexion text phases", [](Session& s) { reflexion_text_dialog_box3(s, 1); }, 3654, 7,
                 "- Reflexion text -", 250,
                 {{1, L, " Phase      Write indices     Write position     Write d(A)", 10, 10, 250}, {2, L, " 1: ", 10, 30, 10},
                  {3, C, "", 60, 30, 10}, {4, C, "", 110, 30, 10}, {5, C, "", 160, 30, 10}, {6, B, "OK", 100, 50, 30},
                  {7, B, "Cancel", 150, 50, 30}}});
    t.push_back({"microstructure", kvmic_dialog_box, 3655, 4, "- Select microstructural plot -", 150,
                 {{1, R, "Williamson Hall plot", 5, 10, 110}, {2, R, "Average size-strain plot", 5, 21, 110},
                  {3, B, "OK", 5, 43}, {4, B, "Cancel", 55, 43}}});
    return t;
}

// Each entry gets its own fixture, state and one-step script, so no dialog sees what an earlier
// one left. The closing step is queued first, the dialog is opened and runs on it, and then the
// form the kit recorded and the state left behind are checked.
TEST(Plot_Dialog_Tables, EveryDialogReachesTheKitAsPrintedAndCancelKeepsTheState) {
    for (const Table& t : Tables()) {
        SCOPED_TRACE(t.name);
        Fixture f(std::string("table_") + t.name);
        Spectrel_Params& st = f.s.st;
        Three_Patterns(st);
        // The copy has to be taken after the patterns are set up and before the dialog opens, or
        // the preparation itself would count as a change.
        const Spectrel_Params before = st;
        LTCX_UI::Recording_Kit::Form_Step close;
        close.message = t.close_id ? LTCX_UI::Form_Message{Msg::Push_Button, t.form, t.close_id, 0}
                                   : LTCX_UI::Form_Message{Msg::Close_Request, t.form, 0, 0};
        f.kit.form_steps.push_back(close);
        t.open(f.s);
        // This must stop the test, since the next line reads element 0. An ASSERT leaves the whole
        // test function, so the entries after a failing one are not run either.
        ASSERT_EQ(f.kit.loaded_templates.size(), 1u);
        const LTCX_UI::Form_Template& got = f.kit.loaded_templates[0];
        EXPECT_EQ(got.id, t.form);
        EXPECT_EQ(got.caption, t.caption);
        EXPECT_EQ(got.width, t.width);
        EXPECT_EQ(std::pair(got.place_x, got.place_y), std::pair(0.0, 0.0));
        // The loop indexes the kit's controls by the table's row numbers, so unequal lengths must
        // stop here before an element past the end is read.
        ASSERT_EQ(got.controls.size(), t.rows.size());
        for (std::size_t k = 0; k < t.rows.size(); ++k) {
            // Items are counted from 1 in failure messages, which matches the ids in the tables.
            SCOPED_TRACE("item " + std::to_string(k + 1));
            const Row& w = t.rows[k];
            const LTCX_UI::Form_Control& c = got.controls[k];
            EXPECT_EQ(std::tuple(c.id, c.kind, c.text), std::tuple(w.id, w.kind, w.text));
            if (w.x >= 0) {
                EXPECT_EQ(c.x, w.x);
            }
            if (w.y >= 0) {
                EXPECT_EQ(c.y, w.y);
            }
            if (w.width >= 0) {
                EXPECT_EQ(c.width, w.width);
            }
        }
        // Cancel (or the close box) changes none of the program's values; the
        // selections put the drawn count back to that of the flags.
        Spectrel_Params after = st;
        // These fields are set back to their earlier values so that the comparison ignores them: a
        // dialog may report its outcome through them even when cancelled. A difference in another
        // field that the comparison covers still fails, so a new outcome flag written on Cancel
        // would have to be added here.
        after.dialog_ok = before.dialog_ok, after.selection_made = before.selection_made, after.nb_plotted = before.nb_plotted;
        after.file_read_ok = before.file_read_ok, after.wavelength_ok = before.wavelength_ok, after.p1_confirmed = before.p1_confirmed;
        EXPECT_TRUE(after == before);
        // The single queued step has to be enough: a dialog that asks for a further message after
        // its Cancel fails here.
        EXPECT_FALSE(f.kit.script_ran_out);
    }
}

}  // namespace
}  // namespace Spectrel

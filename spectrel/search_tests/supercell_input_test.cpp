// The supercell search input: the first dialog and the commensurate and
// incommensurate dialogs run on the recording kit, the fixed-column file
// against the golden files of an independent writer for each kind of
// search, the positions in the space IDAT names, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "spectrel/search/search.hpp"
#include "supercell/supercell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

using Testing::Slurp;

// Scripts one showing of a form: the edits to make, then a push of the given button. Each edit's
// second value is the item number and its third the text; value1 carries the button.
LTCX_UI::Recording_Kit::Form_Step Press(int form, int button, std::vector<Edit> edits = {}) {
    LTCX_UI::Recording_Kit::Form_Step st;
    st.edits = std::move(edits);
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = form;
    st.message.value1 = button;
    return st;
}

// Three points picked on a 2theta pattern of wavelength 2.4.
void Plot(Fixture& f) {
    Spectrel_Params& st = f.s.st;
    st.main_title = "MnO at 2 K";
    st.nb_patterns = st.nb_plotted = st.current_pattern = 1;
    // Must agree with the three positions in X_Of(1) below; the NOBS refusal test counts against
    // this 3.
    st.nb_selected = 3;
    st.X_space = 1, st.cw_data = true;
    // The table gets its full length, with only pattern 1 given a wavelength.
    st.longueur_d_onde.assign(std::size_t(st.Max_Patterns), 0);
    st.longueur_d_onde[0] = 2.4f;
    st.X_Of(1) = {20.0f, 35.5f, 41.25f};
}

// Answers for the first form, 415. FallbacksAndRefusals replaces entries by index, e[0] being item
// 7 (TOL) and e[4] item 24 (the second cell length), so new entries belong at the end.
std::vector<Edit> First(bool kvt1, bool inverse_d) {
    std::vector<Edit> e = {{0, 7, "0.5"}, {0, 9, ""}, {0, 15, "1"}, {0, 22, "4.445"}, {0, 24, "4.445"},
                           {0, 26, "4.445"}, {0, 28, "90"}, {0, 30, "90"}, {0, 32, "90"}};
    // Ticking item 19 makes form 4151 follow instead of 4150.
    if (kvt1) e.push_back({0, 19, "1"});
    // Ticking item 12 has the positions written as d*, which the search program reads back as Idat
    // 2.
    if (inverse_d) e.push_back({0, 12, "1"});
    return e;
}

// The file as the search program itself reads it.
bool Read_Back(const fs::path& file, Supercell::Supercell_State& sc, std::ostringstream& sup) {
    std::ifstream in(file);
    // The state keeps the address of sup, so the caller's stream has to live as long as sc writes
    // to it.
    sc.sup = &sup;
    sc.supercell_var.input_name = file.string();
    // A file that did not open gives false without being parsed.
    return in && Supercell::input_data(sc, in);
}

// Runs the whole path from the two dialogs to the saved file and compares the text exactly with
// the golden file, so a shift of one column fails.
TEST(Supercell_Input, EachKindOfSearchAsTheIndependentWriterHasIt) {
    const struct {
        const char* golden;
        bool kvt1, inverse_d;
        std::vector<Edit> second;
    } cases[] = {
        {"supercell_kvt0.sat", false, false, {{0, 11, ""}, {0, 18, "1"}, {0, 22, "0.05"}}},
        {"supercell_kvt1.sat", true, true, {{0, 6, "1"}, {0, 10, "2"}, {0, 14, "1"}, {0, 19, "1"}, {0, 21, "1"}, {0, 33, "0.7"}, {0, 45, ""}}},
        {"supercell_kvt1_ranges.sat", true, false,
         {{0, 6, "1"}, {0, 10, "2"}, {0, 14, "1"}, {0, 19, "1"}, {0, 21, "1"}, {0, 22, "1"}, {0, 31, "0.5"},
          {0, 29, "0.25"}, {0, 38, "50"}, {0, 40, ""}, {0, 45, ""}}},
    };
    for (const auto& c : cases) {
        Fixture f(std::string("supercell_") + c.golden);
        Plot(f);
        // Both steps are queued before the save is called, in the order in which the forms appear.
        // Buttons 35, 33 and 46 are those that carry on from forms 415, 4150 and 4151.
        f.kit.form_steps.push_back(Press(415, 35, First(c.kvt1, c.inverse_d)));
        f.kit.form_steps.push_back(Press(c.kvt1 ? 4151 : 4150, c.kvt1 ? 46 : 33, c.second));
        const fs::path out = f.dir / "mno";  // no extension added
        f.kit.save_choices = {LTCX_UI::File_Choice{true, out.string()}};
        save_as_supercell_file(f.s);
        EXPECT_EQ(Slurp(out), Slurp(fs::path(KORVEL_TEST_DATA) / c.golden)) << c.golden;
        EXPECT_THAT(f.Boxes().back(), ::testing::HasSubstr("mno has been created "));
        // Form 4150 is not shown in a kvt1 search, and IAmax is then 0; the other search gives 5
        // without any edit for it.
        EXPECT_EQ(Supercell_Of(f.s).IAmax, c.kvt1 ? 0 : 5);
    }
}

// Each kind of file as the search program itself reads it back: the values
// typed in the dialogs (positions as d* = 2 sin(theta) / lambda when IDAT is
// 2), the search flags ticked, the k ranges and their divisions.
TEST(Supercell_Input, ReadBackByTheSearchProgram) {
    const float rad = 3.14159265f / 180;
    const struct {
        const char* name;
        bool kvt1, inverse_d;
        // Item numbers belong to their form: 22 takes the text 0.05 in form 4150 but is a tick in
        // form 4151, where it turns the k ranges on.
        std::vector<Edit> second;
        // The value expected in Conditions, which also decides whether the ranges and divisions
        // are checked.
        int conditions;
    } cases[] = {
        {"kvt0", false, false, {{0, 11, ""}, {0, 18, "1"}, {0, 22, "0.05"}}, 0},
        {"kvt0_inverse_d", false, true, {{0, 11, ""}, {0, 18, "1"}, {0, 22, "0.05"}}, 0},
        {"kvt1", true, true, {{0, 6, "1"}, {0, 10, "2"}, {0, 14, "1"}, {0, 19, "1"}, {0, 21, "1"}, {0, 45, "0.7"}}, 0},
        {"kvt1_ranges", true, false,
         {{0, 6, "1"}, {0, 10, "2"}, {0, 14, "1"}, {0, 19, "1"}, {0, 21, "1"}, {0, 22, "1"}, {0, 31, "0.5"},
          {0, 29, "0.25"}, {0, 38, "50"}, {0, 40, ""}, {0, 42, "0"}, {0, 45, ""}},
         1},
    };
    for (const auto& c : cases) {
        Fixture f(std::string("supercell_read_") + c.name);
        Plot(f);
        f.kit.form_steps.push_back(Press(415, 35, First(c.kvt1, c.inverse_d)));
        f.kit.form_steps.push_back(Press(c.kvt1 ? 4151 : 4150, c.kvt1 ? 46 : 33, c.second));
        const fs::path out = f.dir / "mno.sat";
        f.kit.save_choices = {LTCX_UI::File_Choice{true, out.string()}};
        save_as_supercell_file(f.s);
        Supercell::Supercell_State sc;
        std::ostringstream sup;
        // ASSERT stops the test here, so the checks below do not run on a half-filled state; the
        // file is printed to show what could not be read.
        ASSERT_TRUE(Read_Back(out, sc, sup)) << c.name << "\n" << Slurp(out);
        const Supercell::Supercell_Var& v = sc.supercell_var;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(v.title, "MnO at 2 K");
        EXPECT_EQ(v.NOBS, 3);
        EXPECT_FLOAT_EQ(v.TOL, 0.5f);
        // Item 9 was left blank in the first form, and a blank there counts as 5.
        EXPECT_EQ(v.Nsol, 5);
        EXPECT_EQ(v.Idat, c.inverse_d ? 2 : 1);
        EXPECT_EQ(v.Ind, 2);
        EXPECT_EQ(v.Kvt, c.kvt1 ? 1 : 0);
        for (int p = 0; p < 3; ++p) {
            EXPECT_FLOAT_EQ(v.cell[p], 4.445f);
            EXPECT_FLOAT_EQ(v.cell[3 + p], 90.0f);
        }
        EXPECT_FLOAT_EQ(v.lambda, 2.4f);
        const float two_theta[3] = {20.0f, 35.5f, 41.25f};
        for (int i = 0; i < 3; ++i) {
            // When the file holds d*, the angle has to be computed back from it, so the bound is
            // wider than for an angle read directly.
            EXPECT_NEAR(v.two_theta[i], two_theta[i], c.inverse_d ? 2e-3f : 1e-5f) << i;
            // For the first point, 2 sin(10 degrees) / 2.4 is about 0.14471. The same value is
            // expected whichever way the position was written.
            EXPECT_NEAR(v.dstar[i], 2 * std::sin(rad * two_theta[i] / 2) / 2.4f, 1e-5f) << i;
        }
        if (!c.kvt1) {
            EXPECT_EQ(v.IaMax, 5); EXPECT_EQ(v.IbMax, 5); EXPECT_EQ(v.IcMax, 5);
            EXPECT_EQ(v.NTRIALS, 1); EXPECT_EQ(v.CSYSTEM, 6);
            // The 0.05 typed in item 22 is taken to either side of the cell length: 4.445 gives
            // 4.395 and 4.495. The second length keeps its typed value as minimum.
            EXPECT_NEAR(v.cell_min[0], 4.395f, 1e-5f); EXPECT_NEAR(v.cell_max[0], 4.495f, 1e-5f);
            EXPECT_FLOAT_EQ(v.cell_min[1], 4.445f);
            // The remaining checks concern values from form 4151, which this search did not show.
            continue;
        }
        EXPECT_EQ(v.Lattice_Type, 3); EXPECT_EQ(v.Harmonics, 2);
        EXPECT_EQ(v.axe, 2);
        EXPECT_EQ(v.x_zero, 1); EXPECT_EQ(v.z_zero, 1);
        // One sum covers four flags that were not ticked; with flags of 0 or 1 it is 0 only if
        // each of them is.
        EXPECT_EQ(v.x_eq_y + v.y_eq_z + v.x_eq_z + v.y_zero, 0);
        EXPECT_EQ(v.Conditions, c.conditions);
        // Item 45 is 0.7 in the kvt1 row and blank in the ranges row, where the blank is read back
        // as 1.
        EXPECT_FLOAT_EQ(v.R_admis, c.conditions ? 1.0f : 0.7f);
        if (c.conditions) {
            // Only 0.5 and 0.25 were typed, as the upper Kx and lower Kz bounds; the bounds left
            // alone come out as 0 below and 1 above.
            EXPECT_FLOAT_EQ(v.Kx_min, 0); EXPECT_FLOAT_EQ(v.Kx_max, 0.5f);
            EXPECT_FLOAT_EQ(v.Ky_min, 0); EXPECT_FLOAT_EQ(v.Ky_max, 1);
            EXPECT_FLOAT_EQ(v.Kz_min, 0.25f); EXPECT_FLOAT_EQ(v.Kz_max, 1);
            EXPECT_EQ(v.ndiv_a, 50); EXPECT_EQ(v.ndiv_b, 1); EXPECT_EQ(v.ndiv_c, 1);  // blank and 0 count as 1
        }
    }
}

// The dialogs on f share one session, so values accepted by one run are still there for the next,
// and the refusals are checked against them.
TEST(Supercell_Input, FallbacksAndRefusals) {
    Fixture f("supercell_refused");
    Plot(f);
    // A reference into the session, so m shows what each later dialog call stored.
    Supercell_Module& m = Supercell_Of(f.s);
    // A TOL too small falls back to 0.03, not to the dialog's starting 0.3;
    // NOBS 0 becomes 1.
    std::vector<Edit> e = First(false, false);
    e.push_back({0, 5, "0"});
    // Takes the place of the 0.5 from First, so item 7 is edited once.
    e[0] = {0, 7, "0.000005"};
    f.kit.form_steps.push_back(Press(415, 35, e));
    dialog_box_supercell(f.s);
    EXPECT_TRUE(f.s.st.dialog_ok);
    EXPECT_FLOAT_EQ(m.TOL, 0.03f);
    EXPECT_EQ(m.NOBS, 1);
    EXPECT_EQ(m.NSOL, 5);
    // A blank TOL: 0.03 in the file, as the search program reads it.
    {
        // A fixture of its own, because TOL in f is already 0.03 and would hide a blank that
        // merely kept the old value.
        Fixture g("supercell_blank_tol");
        Plot(g);
        e = First(false, false);
        e[0] = {0, 7, ""};
        g.kit.form_steps.push_back(Press(415, 35, e));
        g.kit.form_steps.push_back(Press(4150, 33, {{0, 11, ""}, {0, 18, "1"}, {0, 22, "0.05"}}));
        const fs::path out = g.dir / "blank.sat";
        g.kit.save_choices = {LTCX_UI::File_Choice{true, out.string()}};
        save_as_supercell_file(g.s);
        Supercell::Supercell_State sc;
        std::ostringstream sup;
        ASSERT_TRUE(Read_Back(out, sc, sup)) << Slurp(out);
        EXPECT_FLOAT_EQ(sc.supercell_var.TOL, 0.03f) << Slurp(out);
    }
    // More positions than the selection holds.
    e = First(false, false);
    // Plot selected three points, so 4 is the smallest count that must be refused.
    e.push_back({0, 5, "4"});
    f.kit.form_steps.push_back(Press(415, 35, e));
    dialog_box_supercell(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_THAT(f.Boxes().back(), ::testing::HasSubstr("NOBS = 4 is more than the 3 selected points"));
    // A cell length of 0: its message, the cell as it was.
    e = First(false, false);
    e[4] = {0, 24, "0"};
    f.kit.form_steps.push_back(Press(415, 35, e));
    dialog_box_supercell(f.s);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_THAT(f.Boxes().back(), ::testing::HasSubstr("! Erroneous B parameter value !"));
    // The 4.445 comes from the first accepted dialog of this test; the refused 0 must not have
    // replaced it.
    EXPECT_FLOAT_EQ(m.b, 4.445f);
    // A field is one number: "4.5, 7" and "4,5" are none.
    for (const char* bad : {"", "abc", "0.00001", "-1", " 4.5, 7", "4,5", "4.5 7"}) {
        // error starts at the opposite of the expected result, here and in the valid case below,
        // so the check fails if the call leaves it unset.
        int error = 0;
        verif_edit_box(bad, error);
        EXPECT_EQ(error, 1) << bad;
    }
    int error = 1;
    verif_edit_box(" 4.5 ", error);
    EXPECT_EQ(error, 0);
    // Cancel in the second dialog: no file.
    f.kit.form_steps.push_back(Press(415, 35, First(false, false)));
    // Button 34 cancels form 4150. A save choice is queued all the same, so the absent file shows
    // that the run stopped before writing.
    f.kit.form_steps.push_back(Press(4150, 34));
    f.kit.save_choices = {LTCX_UI::File_Choice{true, (f.dir / "never.sat").string()}};
    save_as_supercell_file(f.s);
    EXPECT_FALSE(fs::exists(f.dir / "never.sat"));
}

}  // namespace
}  // namespace Spectrel

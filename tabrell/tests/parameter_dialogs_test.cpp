// The parameter dialogs of the refinement pages, driven by recorded scripts:
// which model slot each cell shows and stores, the labels by x-axis unit and
// profile function, refusals that store nothing, and the no-change round trip
// over every bundled control file.
#include <filesystem>
#include <map>

#include "model/kvc_model.hpp"
#include "math/files.hpp"
#include "math/tests/file_kinds.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

namespace fs = std::filesystem;
using Korvel::Phase_Params;
using Korvel::Pattern_Globals;
using LTCX_UI::Colour;
using LTCX_UI::Field_State;
using Edit = Recording_Kit::Form_Edit;

// grid -> entries of its value columns 1, 3, 5, ... (0: a column left empty).
using Entry_Map = std::map<int, std::vector<int>>;

// The table of dialog 200's entry cells, written from the layout of the
// control file's profile lines, not from the dialog's code.
Entry_Map Expected_Entries(int uni, int npr) {
    Entry_Map m;
    m[1266] = {1, 2};
    m[1382] = {14, 35, 36, 37};
    m[1068] = {12, 13};
    if (uni != 0) {
        m[1381] = {3, 4, 5, 34, 46, 47, 48};
        m[1380] = npr == 4 || npr >= 8 ? std::vector<int>{17, 41, 42} : std::vector<int>{17};
        if (uni == 1 && npr == 10) m[1384] = {60, 61, 62, 63};
        return m;
    }
    m[1381] = npr == 11 ? std::vector<int>{3, 4, 5, 34, 46, 47, 48, 41, 42} : std::vector<int>{3, 4, 5, 34};
    const std::map<int, std::vector<int>> shape = {{4, {17, 15, 16, 41}}, {5, {17, 15}},      {6, {17, 15, 16}},
                                                   {7, {15, 16, 51}},      {8, {41, 42}},     {9, {41, 42}},
                                                   {10, {41, 42}},         {11, {17, 15, 49, 50}}, {12, {17, 15}}};
    if (auto it = shape.find(npr); it != shape.end()) m[1380] = it->second;
    if (npr == 7 || npr == 12) m[1383] = {41, 42};
    return m;
}

int Page_Of(int grid) {
    if (grid == 1381 || grid == 1380 || grid == 1222) return 143;
    if (grid >= 1382 && grid <= 1384) return 266;
    if (grid == 1068 || grid == 1069) return 287;
    return 200;
}

// A one-phase, one-pattern job with distinct values in every slot.
void One_Phase_Job(Korvel::Job_State& job, int uni, int npr) {
    job.kvc.Nph = 1;
    job.dims.NumPATT = 1;
    job.patt.pattern[0].Uni = uni;
    job.phase.In_Pattern(1, 1).Npr = npr;
    job.phase.In_Pattern(1, 1).Contribution = 1;
    for (int k = 1; k <= 100; ++k) {
        job.phase_params.value[Phase_Params::Index(1, k, 1)] = 0.5f + 0.01f * float(k);
        job.phase_params.code[Phase_Params::Index(1, k, 1)] = 0.0f;
    }
    for (int i = 0; i < 6; ++i) job.profile.In_Pattern(1, 1).Cell[std::size_t(i)] = 4.0f + float(i);
}

const std::pair<int, int> Unit_Profile_Cases[] = {{0, 0}, {0, 4}, {0, 5}, {0, 6}, {0, 7},  {0, 8}, {0, 10}, {0, 11},
                                                  {0, 12}, {1, 9}, {1, 10}, {1, 13}, {2, 4}};

TEST(Profile_Dialog, EntryCellsFollowUnitAndProfileFunction) {
    for (const auto& [uni, npr] : Unit_Profile_Cases) {
        SCOPED_TRACE("Uni " + std::to_string(uni) + " Npr " + std::to_string(npr));
        Entry_Map got;
        for (const Profile_Entry_Cell& c : Profile_Entry_Cells(uni, npr)) {
            auto& v = got[c.grid];
            ASSERT_EQ(c.column, 2 * int(v.size()) + 1);
            ASSERT_EQ(c.form, Page_Of(c.grid));
            v.push_back(c.entry);
        }
        EXPECT_EQ(got, Expected_Entries(uni, npr));
    }
}

std::vector<std::string> Titles(const LTCX_UI::Form_Template& t, int grid) {
    std::vector<std::string> r;
    for (const auto& c : t.controls)
        if (c.id == grid)
            for (std::size_t k = 0; k < c.columns.size(); k += 2) r.push_back(c.columns[k].title);
    return r;
}

TEST(Profile_Dialog, ColumnLabelsByUnitAndProfileFunction) {
    const auto tof = Profile_Pages(1, 9);
    EXPECT_EQ(Titles(tof[0], 1381), (std::vector<std::string>{"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1",
                                                                "Gam_0", "Gam_2", "LStr", "LSiz"}));
    EXPECT_EQ(Titles(tof[0], 1380), (std::vector<std::string>{"Extinc", "Abs1", "Abs2", ""}));
    EXPECT_EQ(tof[1].caption, "Exponential Decay Parameters");
    EXPECT_EQ(Titles(tof[1], 1382), (std::vector<std::string>{"Alph0", "Beta0", "Alph1", "Beta1"}));
    EXPECT_EQ(Titles(Profile_Pages(1, 13)[1], 1382).back(), "kappa");
    EXPECT_EQ(Titles(Profile_Pages(1, 10)[1], 1384), (std::vector<std::string>{"Alph0T", "Beta0T", "Alph1T", "Beta1T"}));
    EXPECT_EQ(Titles(Profile_Pages(0, 7)[0], 1380), (std::vector<std::string>{"X", "Y", "SZ", ""}));
    EXPECT_EQ(Titles(Profile_Pages(0, 7)[0], 1381), (std::vector<std::string>{"U", "V", "W", "IG"}));
    EXPECT_EQ(Titles(Profile_Pages(0, 5)[0], 1380), (std::vector<std::string>{"Eta_0", "X", "", ""}));
    EXPECT_EQ(Titles(Profile_Pages(0, 11)[0], 1381).front(), "Ul");
    EXPECT_EQ(Titles(Profile_Pages(0, 7)[1], 1382), (std::vector<std::string>{"Asym1", "Asym2", "Asym3", "Asym4"}));
}

// Every entry cell shows its slot, takes a typed value and a checked box
// into that slot: new value, code 1.
TEST_F(Editor_Test, ProfileDialogReadsAndWritesEverySlotOfItsMap) {
    for (const auto& [uni, npr] : Unit_Profile_Cases) {
        SCOPED_TRACE("Uni " + std::to_string(uni) + " Npr " + std::to_string(npr));
        Korvel::Job_State& job = *e.job;
        One_Phase_Job(job, uni, npr);
        kit.calls.clear();
        std::vector<Edit> edits;
        for (const auto& [grid, entries] : Expected_Entries(uni, npr))
            for (std::size_t k = 0; k < entries.size(); ++k) {
                const int column = 2 * int(k) + 1;
                edits.push_back({Page_Of(grid), grid, std::to_string(100 + entries[k]), column, 1});
                edits.push_back({Page_Of(grid), grid, "1", column + 1, 1});
            }
        edits.push_back({200, 1378, "7.25", 3, 1});
        kit.form_steps = {Button(200, 1, edits)};
        Profile_Params_Dialog(e, 1, 1);
        EXPECT_FALSE(kit.script_ran_out);
        for (const auto& [grid, entries] : Expected_Entries(uni, npr))
            for (int n : entries) {
                EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, n, 1)], float(100 + n)) << n;
                EXPECT_FLOAT_EQ(job.phase_params.code[Phase_Params::Index(1, n, 1)], 1.0f) << n;
            }
        EXPECT_FLOAT_EQ(job.profile.In_Pattern(1, 1).Cell[1], 7.25f);
        // What was shown at opening: U (entry 3) in grid 1381 and the angle alpha.
        EXPECT_EQ(Count("Grid_Put_Real(1381, 1, 1, \"    0.530000\")"), 1);
        EXPECT_EQ(Count("Grid_Put_Real(1378, 7, 1, \"      7.000\")"), 1);
    }
}

TEST_F(Editor_Test, ProfileDialogRefusalStoresNothingAndTheSecondOkStoresAll) {
    Korvel::Job_State& job = *e.job;
    One_Phase_Job(job, 0, 7);
    const float scale = job.phase_params.value[Phase_Params::Index(1, 1, 1)];
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(200, 1, {{200, 1266, "2.5", 1, 1}, {200, 1378, "", 5, 1}}),
                      Button(200, 1, {{200, 1378, "6.5", 5, 1}})};
    Profile_Params_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Undefine Cell parameters"));
    EXPECT_NE(scale, 2.5f);
    EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, 1, 1)], 2.5f);
    EXPECT_FLOAT_EQ(job.profile.In_Pattern(1, 1).Cell[2], 6.5f);
    // An empty width stops OK after Scale and the cell read well: neither is stored.
    kit.form_steps = {Button(200, 1, {{200, 1266, "3.5", 1, 1}, {143, 1381, "x", 3, 1}}), Button(200, 2)};
    Profile_Params_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined (1)"));
    EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, 1, 1)], 2.5f);
}

TEST_F(Editor_Test, ProfileDialogMultiAxialOrientation) {
    Korvel::Job_State& job = *e.job;
    One_Phase_Job(job, 0, 7);
    job.patt.pattern[0].Nor = 2;
    auto& pp = job.profile.In_Pattern(1, 1);
    pp.naxes = 2;
    pp.PO_Axes[0] = {1, 0, 0, 0};
    pp.PO_Axes[1] = {0, 0, 1, 0};
    job.phase_params.code[Phase_Params::Index(1, 86, 1)] = 71.0f;
    kit.form_steps = {Button(200, 1, {{287, 1069, "0.75", 6, 1}, {287, 1069, "0.25", 6, 2}, {287, 1069, "2", 2, 2}})};
    Profile_Params_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Cell_State(1069, 7, 2, disabled)"), 1);  // the last fraction's box
    EXPECT_EQ(Count("Grid_Cell_State(1069, 7, 1, enabled)"), 1);
    EXPECT_EQ(Count("Form_Field_State(1512, disabled)"), 1);        // no integration steps for Nor 2
    EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, 86, 1)], 0.75f);
    EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, 88, 1)], 0.25f);
    EXPECT_FLOAT_EQ(job.phase_params.code[Phase_Params::Index(1, 86, 1)], 71.0f);  // a numbered code is kept
    EXPECT_FLOAT_EQ(job.phase_params.code[Phase_Params::Index(1, 88, 1)], 0.0f);
    EXPECT_FLOAT_EQ(pp.PO_Axes[1][1], 2.0f);
}

TEST_F(Editor_Test, ProfileRefineAllKeepsDecimalsAndFixAllFixesThePageShown) {
    Korvel::Job_State& job = *e.job;
    One_Phase_Job(job, 0, 7);
    job.phase_params.value[Phase_Params::Index(1, 3, 1)] = 0.012345f;
    job.phase_params.code[Phase_Params::Index(1, 14, 1)] = 41.0f;  // asymmetry: not on the page shown
    kit.form_steps = {Button(200, 1342), Button(200, 1343), Button(200, 1342), Button(200, 1)};
    Profile_Params_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1381, 1, 1, \"    0.012345\")"), 4);  // opening and three re-puts
    EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, 3, 1)], 0.012345f);
    EXPECT_FLOAT_EQ(job.phase_params.code[Phase_Params::Index(1, 3, 1)], 1.0f);
    EXPECT_FLOAT_EQ(job.phase_params.code[Phase_Params::Index(1, 14, 1)], 41.0f);
    EXPECT_FLOAT_EQ(job.phase_params.code[Phase_Params::Index(1, 6, 1)], 1.0f);  // the cell's a
}

TEST_F(Editor_Test, InstrumentalDialogByUnit) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto g = [&](int k) -> float& { return job.globals.value[Pattern_Globals::Index(k, 1)]; };
    auto c = [&](int k) -> float& { return job.globals.code[Pattern_Globals::Index(k, 1)]; };
    for (int k = 1; k <= 9; ++k) g(k) = 0.1f * float(k);
    // 2theta: the wavelength with six decimals; its box checked stores a code.
    kit.form_steps = {Button(131, 1, {{131, 1415, "1", 8, 1}})};
    Instrumental_Dialog(e, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1415, 7, 1, \"   0.900000\")"), 1);
    EXPECT_FLOAT_EQ(c(9), 1.0f);
    // Time of flight, Npr 9: four decimals, the bank angle black, its box inactive, no thermal grid.
    job.patt.pattern[0].Uni = 1;
    job.patt.pattern[0].Npr = 9;
    job.patt.pattern[0].Bank_2Theta = 145.0f;
    kit.calls.clear();
    kit.form_steps = {Button(131, 1342), Button(131, 1, {{131, 1415, "150.5", 7, 1}})};
    Instrumental_Dialog(e, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1415, 1, 1, \"    0.1000\")"), 2);  // opening, Refine All
    EXPECT_EQ(Count("Grid_Cell_State(1415, 8, 1, disabled)"), 1);
    EXPECT_EQ(Count("Form_Field_State(1416, disabled)"), 1);
    EXPECT_FLOAT_EQ(job.patt.pattern[0].Bank_2Theta, 150.5f);
    EXPECT_FLOAT_EQ(c(1), 1.0f);
    EXPECT_FLOAT_EQ(c(9), 1.0f);  // the bank's code is not the dialog's
    // Npr 10: the thermal grid; Fix All clears all nine and OK stores 0.
    job.patt.pattern[0].Npr = 10;
    for (int k = 1; k <= 8; ++k) c(k) = 1.0f;
    kit.form_steps = {Button(131, 1343), Button(131, 1)};
    Instrumental_Dialog(e, 1);
    for (int k = 1; k <= 8; ++k) EXPECT_FLOAT_EQ(c(k), 0.0f) << k;
    EXPECT_EQ(Instrumental_Form(1, 10, 1).height, 140);
    EXPECT_EQ(Titles(Instrumental_Form(2, 0, 1), 1415)[1], "Energy Pos.1");
    // An empty cell: refused, nothing stored.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(131, 1, {{131, 1415, "0.7", 1, 1}, {131, 1416, "", 3, 1}}), Button(131, 2)};
    Instrumental_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_FLOAT_EQ(g(1), 0.1f);
}

// Through the refinement dialog's pages: Profile and Instrumental, a value
// typed and refined, OK, Save; korvel's reader finds the new value and code.
TEST_F(Editor_Test, PageButtonsOpenTheDialogsAndSaveReachesTheFile) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    Load_KVC(e);
    ASSERT_TRUE(e.job);
    kit.calls.clear();
    kit.form_steps = {Button(263, 1271), Button(200, 1, {{143, 1381, "0.0321", 1, 1}, {143, 1381, "1", 2, 1}}),
                      Button(124, 1127), Button(131, 1, {{131, 1415, "0.0456", 1, 1}, {131, 1415, "1", 2, 1}}),
                      Button(104, 1)};
    Refinement_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    ASSERT_TRUE(Save_KVC(e));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, Here("corundum_xray.kvc")));
    EXPECT_FLOAT_EQ(b.job->phase_params.value[Phase_Params::Index(1, 3, 1)], 0.0321f);
    EXPECT_GT(std::fabs(b.job->phase_params.code[Phase_Params::Index(1, 3, 1)]), 0.5f);
    EXPECT_FLOAT_EQ(b.job->globals.value[Pattern_Globals::Index(1, 1)], 0.0456f);
    EXPECT_GT(std::fabs(b.job->globals.code[Pattern_Globals::Index(1, 1)]), 0.5f);
}

// The grids and global entries of each analytical background kind, from
// the control file's coefficient lines.
TEST(Background_Coeffs, EachKindItsGridsAndEntries) {
    const std::map<int, std::vector<std::pair<int, int>>> kinds = {
        {1, {{1106, 14}}},
        {0, {{1106, 14}}},
        {-1, {{1106, 26}, {1197, 32}, {1042, 14}}},
        {-3, {{1106, 14}, {1197, 20}}},
        {-4, {{1106, 14}, {1197, 20}, {1042, 26}}},
        {-5, {{1106, 14}, {1197, 20}, {1042, 26}, {1043, 32}}}};
    for (const auto& [nba, grids] : kinds) {
        SCOPED_TRACE(nba);
        std::vector<Background_Coeff> want;
        for (const auto& [grid, first] : grids)
            for (int k = 0; k < (nba == 1 ? 4 : 6); ++k) want.push_back({grid, 2 * k + 1, first + k});
        const auto got = Background_Coeffs(nba);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(std::tuple(got[k].grid, got[k].column, got[k].entry),
                      std::tuple(want[k].grid, want[k].column, want[k].entry));
    }
}

TEST_F(Editor_Test, BackgroundCoeffsFixAllKeepsTypedValuesAndRefusalStoresNothing) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto g = [&](int k) -> float& { return job.globals.value[Pattern_Globals::Index(k, 1)]; };
    auto c = [&](int k) -> float& { return job.globals.code[Pattern_Globals::Index(k, 1)]; };
    for (int k = 14; k <= 37; ++k) g(k) = float(k), c(k) = 10.0f * float(k) + 1.0f;
    job.patt.pattern[0].Nba = 1;
    kit.form_steps = {Button(128, 1343, {{128, 1106, "99.5", 3, 1}}), Button(128, 1)};
    Background_Coeffs_Dialog(e, 1);
    EXPECT_EQ(Count("Grid_Cell_State(1106, 9, 1, disabled)"), 1);
    EXPECT_EQ(Count("Form_Field_State(1197, disabled)"), 1);
    EXPECT_FLOAT_EQ(g(15), 99.5f);
    for (int k = 14; k <= 17; ++k) EXPECT_FLOAT_EQ(c(k), 0.0f) << k;
    EXPECT_FLOAT_EQ(c(18), 181.0f);
    // Chebyshev: an empty cell in the fourth grid stores nothing.
    job.patt.pattern[0].Nba = 5;
    job.patt.pattern[0].Nba_Sign = -1;
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(128, 1, {{128, 1106, "7", 1, 1}, {128, 1043, "", 5, 1}}), Button(128, 2)};
    Background_Coeffs_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_FLOAT_EQ(g(14), 14.0f);
}

TEST_F(Editor_Test, BackgroundPointsImportCodesAndSplineMinimum) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto g = [&](int i) -> float& { return job.globals.value[Pattern_Globals::Index(13 + i, 1)]; };
    auto c = [&](int i) -> float& { return job.globals.code[Pattern_Globals::Index(13 + i, 1)]; };
    auto& p = job.patt.pattern[0];
    Write_All(Here("two.bgr"), "! position counts\n10.0 100\n 11 5\n20.0 200\n30 300 7\n");
    Write_All(Here("lin.bgr"), "10 100\n20 200\n5\n30 300\n");
    bool clipped = true;
    std::vector<int> passed;
    EXPECT_EQ(Import_Background_Points(e, Here("lin.bgr"), 1, clipped, &passed), 3);
    EXPECT_FALSE(clipped);
    EXPECT_EQ(passed, std::vector<int>{3});  // "5": one number, the line is named
    // A code given: splines; a point led by blanks is a point.
    EXPECT_EQ(Import_Background_Points(e, Here("two.bgr"), 1, clipped), -4);
    EXPECT_FLOAT_EQ(p.Bkg_Pos[1], 11.0f);
    EXPECT_FLOAT_EQ(p.Bkg_Pos[3], 30.0f);
    EXPECT_FLOAT_EQ(g(4), 300.0f);
    EXPECT_FLOAT_EQ(c(4), 7.0f);
    EXPECT_FLOAT_EQ(c(1), 0.0f);
    EXPECT_EQ(Import_Background_Points(e, Here("none.bgr"), 1, clipped), 0);
    // A code or value that is a word, nan or inf, and a line cut before its
    // value, are no point: passed over and named, never a point without its code.
    Write_All(Here("damaged.bgr"), "10 100 1\n20 200 nan\n30 300 inf\n40 400 1x0\n50 nan\n60\n70 700 0\n");
    passed.clear();
    EXPECT_EQ(Import_Background_Points(e, Here("damaged.bgr"), 1, clipped, &passed), -2);
    EXPECT_EQ(passed, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(p.Bkg_Pos[1], 70.0f);
    // A file cut inside its last line, before the code the points before
    // it give: named and passed over, not a point of value 30 without code.
    Write_All(Here("cut.bgr"), "10 100 1\n20 200 1\n30 30");
    passed.clear();
    EXPECT_EQ(Import_Background_Points(e, Here("cut.bgr"), 1, clipped, &passed), -2);
    EXPECT_EQ(passed, (std::vector<int>{3}));
    std::string many;
    for (int i = 0; i < 400; ++i) many += std::to_string(i) + " 1\n";
    Write_All(Here("many.bgr"), many);
    EXPECT_EQ(Import_Background_Points(e, Here("many.bgr"), 1, clipped), 377);
    EXPECT_TRUE(clipped);

    // A linear set of four points with numbered codes: OK keeps them.
    p.Nba = 4;
    p.Nba_Sign = 1;
    c(1) = 31.0f, c(2) = -21.5f, c(3) = 0.0f, c(4) = 0.0f;
    kit.form_steps = {Button(127, 1, {{127, 1201, "1", 3, 3}})};
    Background_Points_Dialog(e, 1);
    EXPECT_EQ(Count("Form_Integer_Range(1200, 2, 377)"), 1);
    EXPECT_EQ(std::tuple(c(1), c(2), c(3), c(4)), std::tuple(31.0f, -21.5f, 1.0f, 0.0f));
    // Splines wanted for four points: refused, the set stays linear.
    kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    kit.form_steps = {{{{127, 1199, "1"}}, {Form_Message_Kind::Field_Changed, 127, 1199, 1199}},
                      Button(127, 1, {{127, 1199, "1"}}), Button(127, 2)};
    Background_Points_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("You need 6 points as minimum"));
    EXPECT_EQ(p.Nba * p.Nba_Sign, 4);
    // Imported through the dialog: three numbers on a line make a spline set,
    // which with three points OK refuses; six points store Nba -6.
    Write_All(Here("six.bgr"), "1 1 0\n2 2\n3 3\n4 4\n5 5\n6 6\n");
    kit.file_choices = {{true, Here("two.bgr")}, {true, Here("six.bgr")}};
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(127, 1506), Button(127, 1), Button(127, 1506), Button(127, 1)};
    Background_Points_Dialog(e, 1);
    EXPECT_EQ(p.Nba * p.Nba_Sign, -6);
    EXPECT_FLOAT_EQ(p.Bkg_Pos[5], 6.0f);
    EXPECT_FALSE(kit.script_ran_out);
    // A file that is no text (a folder read as no points, a device as a
    // line that never ends) is named in a box, and the points stay.
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(folder.Path())) continue;
        LTCX_Testing::Plant_File_Kind(folder.Path() / "kind.bgr", row.kind, "1 1\n2 2\n");
        kit.calls.clear();
        kit.file_choices = {{true, Here("kind.bgr")}};
        kit.box_answers = {LTCX_UI::Answer::Ok};
        kit.form_steps = {Button(127, 1506), Button(127, 2)};
        Background_Points_Dialog(e, 1);
        EXPECT_TRUE(Box_Said(LTCX_Files::Whole_Path(Here("kind.bgr")) + " " )) << row.name;
        EXPECT_TRUE(Box_Said(row.said)) << row.name;
        EXPECT_EQ(p.Nba * p.Nba_Sign, -6) << row.name;
        EXPECT_FLOAT_EQ(p.Bkg_Pos[5], 6.0f) << row.name;
    }
}

// A linear set with codes 31.0 and -21.5, saved and read back.
TEST_F(Editor_Test, BackgroundPointCodesSurviveSaveAndRead) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    Load_KVC(e);
    auto& p = e.job->patt.pattern[0];
    p.Nba = 3;
    p.Nba_Sign = 1;
    for (int i = 1; i <= 3; ++i) {
        p.Bkg_Pos[std::size_t(i - 1)] = 10.0f * float(i);
        e.job->globals.value[Pattern_Globals::Index(13 + i, 1)] = 100.0f * float(i);
    }
    e.job->globals.code[Pattern_Globals::Index(14, 1)] = 31.0f;
    e.job->globals.code[Pattern_Globals::Index(15, 1)] = -21.5f;
    e.job->globals.code[Pattern_Globals::Index(16, 1)] = 0.0f;
    kit.form_steps = {Button(127, 1)};
    Background_Points_Dialog(e, 1);
    ASSERT_TRUE(Save_KVC(e));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, Here("corundum_xray.kvc")));
    EXPECT_EQ(b.job->patt.pattern[0].Nba * b.job->patt.pattern[0].Nba_Sign, 3);
    EXPECT_FLOAT_EQ(b.job->globals.value[Pattern_Globals::Index(15, 1)], 200.0f);
    EXPECT_FLOAT_EQ(std::fabs(b.job->globals.code[Pattern_Globals::Index(15, 1)]), 21.5f);
}

TEST_F(Editor_Test, PropagationVectorsHalfShownDoubledStored) {
    Korvel::Job_State& job = *e.job;
    auto& ph = job.phase.phase[0];
    auto& kv = job.crystal.phase[0].Kvec;
    auto& kc = job.codes.Kvec[0];
    ph.Nvk = 4;
    ph.Nvk_Sign = "Y";
    kv = {{0.5f, 0, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0}, {0, -0.5f, 0}};
    kc.code = {{11.0f, 0, 0}, {0, 0, 0}, {-11.0f, 0, 0}, {0, 0, 0}};
    kc.number.resize(4);
    kit.form_steps = {Button(170, 1, {{170, 1349, "0.25", 5, 2}, {170, 1349, "1", 6, 2}})};
    Prop_Vectors_Dialog(e, 1);
    EXPECT_EQ(Count("Grid_Rows(1349, 2)"), 1);
    EXPECT_EQ(std::tuple(ph.Nvk, ph.Nvk_Sign), std::tuple(4, std::string("Y")));
    EXPECT_FLOAT_EQ(kv[1][2], 0.25f);
    EXPECT_FLOAT_EQ(kv[3][2], -0.25f);  // its opposite follows
    EXPECT_FLOAT_EQ(kc.code[1][2], 1.0f);
    EXPECT_FLOAT_EQ(kc.code[3][2], -1.0f);
    EXPECT_FLOAT_EQ(kc.code[0][0], 11.0f);
    // The box cleared: two vectors, flag "N".
    kit.form_steps = {Button(170, 1, {{170, 1348, "0"}})};
    Prop_Vectors_Dialog(e, 1);
    EXPECT_EQ(std::tuple(ph.Nvk, ph.Nvk_Sign), std::tuple(2, std::string("N")));
    // A third, empty row: refused, nothing stored; the spin stops at 50.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {{{{170, 1347, "3"}}, {Form_Message_Kind::Field_Changed, 170, 1347, 1347}},
                      Button(170, 1, {{170, 1349, "0.75", 1, 1}}), Button(170, 2)};
    Prop_Vectors_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_EQ(ph.Nvk, 2);
    EXPECT_FLOAT_EQ(kv[0][0], 0.5f);
    EXPECT_EQ(Count("Form_Integer_Range(1347, 0, 50)"), 3);
}

TEST_F(Editor_Test, MicroabsorptionSwitchAndCoefficients) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto& p = job.patt.pattern[0];
    auto g = [&](int k) -> float& { return job.globals.value[Pattern_Globals::Index(k, 1)]; };
    const std::tuple<int, const char*, int> cases[] = {{0, "1", 1}, {2, "0", 2}, {2, "1", 3}, {3, "0", 2}};
    for (const auto& [before, box, after] : cases) {
        p.MORE = before;
        kit.form_steps = {Button(132, 1, {{132, 1344, box}, {132, 1103, "0.125", 1, 1}})};
        Microabs_Dialog(e, 1);
        EXPECT_EQ(p.MORE, after) << before << box;
    }
    EXPECT_FLOAT_EQ(g(10), 0.125f);  // stored by the runs with the box set, kept by the last
    // A click on P0's box re-shows it in general notation.
    kit.calls.clear();
    const int cell = LTCX_UI::Pack_Cell(2, 1);
    kit.form_steps = {{{{132, 1103, "1", 2, 1}}, {Form_Message_Kind::Field_Changed, 132, cell, cell, 1103}},
                      Button(132, 2)};
    Microabs_Dialog(e, 1);
    // G12.5 of 0.125 is F8.5 and four blanks.
    EXPECT_EQ(Count("Grid_Put_Real(1103, 1, 1, \"   0.12500\")"), 1);  // the opening's (f10.5)
    EXPECT_EQ(Count("Grid_Put_Real(1103, 1, 1, \" 0.12500    \")"), 1);
}

TEST(Term_Labels, NamesCountsAndBlankPairsByLaueClass) {
    const auto d = Shift_Labels(101);
    ASSERT_EQ(d.size(), 21u);  // 42 columns
    EXPECT_EQ(d[0], "D2_200");
    EXPECT_EQ(d[5], "D2_110");
    EXPECT_EQ(d[15], "D4_310");  // column 31
    EXPECT_EQ(d[16], "D4_301");  // column 33
    EXPECT_EQ(d[20], "D4_031");
    const std::pair<int, std::size_t> shifts[] = {{102, 13}, {-102, 13}, {103, 9}, {104, 6}, {106, 6},
                                                  {108, 5}, {112, 5}, {113, 3}, {114, 3}, {0, 0}, {115, 0}};
    for (const auto& [code, n] : shifts) EXPECT_EQ(Shift_Labels(code).size(), n) << code;
    EXPECT_EQ(Shift_Labels(-102)[3], "D2_110");
    const auto s1 = Strain_Labels(1);
    ASSERT_EQ(s1.size(), 15u);
    EXPECT_EQ(s1[9], "S_310");   // column 19
    EXPECT_EQ(s1[10], "S_301");  // column 21
    const std::pair<int, std::size_t> strains[] = {{2, 9}, {-2, 9}, {3, 6}, {4, 4}, {5, 4}, {6, 4}, {7, 4},
                                                   {8, 3}, {12, 3}, {13, 2}, {14, 2}, {0, 0}, {-1, 0}};
    for (const auto& [code, n] : strains) EXPECT_EQ(Strain_Labels(code).size(), n) << code;
    EXPECT_EQ(Strain_Labels(-2)[6], "S_112");
    const std::pair<int, std::size_t> sizes[] = {{22, 6}, {15, 9}, {16, 7}, {17, 5}, {18, 6},
                                                 {19, 6}, {20, 5}, {21, 8}, {14, 0}, {23, 0}};
    for (const auto& [code, n] : sizes) EXPECT_EQ(Size_Labels(code).size(), n) << code;
    EXPECT_EQ(Size_Labels(21).back(), "Y64-");  // the file's header carries a stray "+"
    EXPECT_EQ(Size_Labels(17)[0], "K00");
    EXPECT_EQ(Size_Labels(16)[5], "Y63");
    // Fewer than four terms: blank pairs headed " " and read-only.
    const auto grid = Term_Grid(1412, Shift_Labels(114), 0, 0, 300);
    ASSERT_EQ(grid.columns.size(), 8u);
    EXPECT_EQ(grid.columns[6].title, " ");
    Recording_Kit kit;
    LTCX_UI::Form_Template t;
    t.id = 261;
    t.controls = {grid};
    kit.Form_Load(t);
    kit.Grid_Rows(1412, 1);
    Set_Term_Blanks(kit, 1412, Shift_Labels(114));
    EXPECT_EQ(kit.Calls_Named("Grid_Cell_State").size(), 2u);
    EXPECT_EQ(Term_Grid(1402, Strain_Labels(13), 0, 0, 300).columns[4].title, " ");
}

TEST_F(Editor_Test, FurtherParametersNamesValuesAndCount) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    job.stfac.phase[0].Jbt = 4;
    auto& ph = job.phase.phase[0];
    auto v = [&](int k) -> float& { return job.phase_params.value[Phase_Params::Index(1, k, 1)]; };
    auto c = [&](int k) -> float& { return job.phase_params.code[Phase_Params::Index(1, k, 1)]; };
    ph.Furth = 3;
    job.profile.phase[0].TLS_Labels = {"T11_Grp1", "T22_Grp1", "T33_Grp1"};
    for (int k = 98; k <= 100; ++k) v(k) = float(k) / 100.0f, c(k) = 0.0f;
    // Lowered to one: row 1 read, its box checked; slots 99 and 100 kept.
    kit.form_steps = {Button(172, 1, {{172, 1274, "1"}, {172, 1350, "L_1", 1, 1}, {172, 1350, "1", 3, 1}})};
    Further_Params_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1350, 2, 1, \"    0.9800\")"), 1);
    EXPECT_EQ(ph.Furth, 1);
    EXPECT_EQ(job.profile.phase[0].TLS_Labels[0], "L_1");
    EXPECT_FLOAT_EQ(c(98), 1.0f);
    EXPECT_FLOAT_EQ(v(99), 0.99f);
    // Raised to two: the new row is empty, OK refused, nothing stored.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {{{{172, 1274, "2"}}, {Form_Message_Kind::Field_Changed, 172, 1274, 1274}},
                      Button(172, 1), Button(172, 2)};
    Further_Params_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_EQ(ph.Furth, 1);
    EXPECT_EQ(Count("Form_Integer_Range(1274, 0, 100)"), 2);
}

// A name the control file would not read back as the one word it is (of
// more words, empty, or a TLS label longer than the nine characters its line
// is read in) is refused at OK and nothing is stored; a mode amplitude's
// name may be fourteen characters long.
TEST_F(Editor_Test, FurtherParameterNamesTheFileCannotReadBackAreRefused) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto& ph = job.phase.phase[0];
    struct Case {
        int jbt;
        const char* name;
        bool stored;
    };
    for (const Case c : {Case{4, "T22_Group1", false}, Case{4, "T22 Grp1", false}, Case{4, " ", false},
                         Case{4, "T22_Grp_1", true}, Case{6, "Mode_Amp_12345", true}, Case{6, "A B", false}}) {
        SCOPED_TRACE(c.name);
        kit.calls.clear();
        job.stfac.phase[0].Jbt = c.jbt;
        ph.Furth = 1;
        job.profile.phase[0].TLS_Labels = {"T11"};
        job.modes.phase[0].Further_Param_Labels = {"T11"};
        kit.box_answers = {LTCX_UI::Answer::Ok};
        kit.form_steps = {Button(172, 1, {{172, 1350, c.name, 1, 1}, {172, 1350, "0.5", 2, 1}}), Button(172, 2)};
        Further_Params_Dialog(e, 1, 1);
        const auto& names = c.jbt == 4 ? job.profile.phase[0].TLS_Labels : job.modes.phase[0].Further_Param_Labels;
        EXPECT_EQ(names[0], c.stored ? c.name : "T11");
        EXPECT_EQ(Box_Said("The name of parameter 1 must be one word of at most"), !c.stored);
    }
}

TEST_F(Editor_Test, IntegratedIntensitiesCellScalesAndExtinction) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto& cell = job.profile.In_Pattern(1, 1).Cell;
    cell = {12.3456789f, 5, 6, 90, 90, 120};
    auto v = [&](int k) -> float& { return job.phase_params.value[Phase_Params::Index(1, k, 1)]; };
    auto c = [&](int k) -> float& { return job.phase_params.code[Phase_Params::Index(1, k, 1)]; };
    for (int k = 1; k <= 19; ++k) v(k) = float(k), c(k) = 0.0f;
    kit.form_steps = {Button(194, 1, {{194, 1359, "2.5", 11, 1}, {194, 1359, "1", 12, 1}})};
    Intensities_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1267, 1, 1, \"  12.34568\")"), 1);
    EXPECT_EQ(Count("Grid_Put_Real(1267, 4, 1, \"     90.00\")"), 1);
    EXPECT_FLOAT_EQ(cell[0], 12.34568f);
    EXPECT_FLOAT_EQ(v(12), 2.5f);  // scale factor 6
    EXPECT_FLOAT_EQ(c(12), 1.0f);
    EXPECT_FLOAT_EQ(v(6), 6.0f);
    // An empty extinction cell: refused, neither the cell nor the scales stored.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(194, 1, {{194, 1267, "13", 1, 1}, {194, 1369, "", 7, 1}}), Button(194, 2)};
    Intensities_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_FLOAT_EQ(cell[0], 12.34568f);
}

TEST_F(Editor_Test, ShiftDialogAxisRulesAndLaueTerms) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto& ph = job.phase.phase[0];
    auto& pe = job.profile.phase[0];
    auto v = [&](int k) -> float& { return job.phase_params.value[Phase_Params::Index(1, k, 1)]; };
    auto c = [&](int k) -> float& { return job.phase_params.code[Phase_Params::Index(1, k, 1)]; };
    for (int k = 38; k <= 84; ++k) v(k) = float(k) / 100.0f, c(k) = 0.0f;
    // Sol 0: all greyed; switched on, OK stores Sol 1, the shifts and the axis (ModS -1).
    ph.Sol = 0;
    kit.form_steps = {{{{199, 1386, "1"}}, {Form_Message_Kind::Field_Changed, 199, 1386, 1386}},
                      Button(199, 1, {{199, 1259, "0.5", 1, 1}, {130, 1260, "1", 3, 1}})};
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Form_Field_State(1259, disabled)"), 1);
    EXPECT_EQ(std::tuple(ph.Sol, pe.ModS), std::tuple(1, -1));
    EXPECT_FLOAT_EQ(v(38), 0.5f);
    EXPECT_FLOAT_EQ(pe.Shift_Axis[2], 1.0f);
    // A stored cosine axis (1) stays so.
    pe.ModS = 1;
    kit.form_steps = {Button(199, 1)};
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_EQ(pe.ModS, 1);
    // Rules: three complete rows, the fourth empty: ModS -3; one row: refused.
    pe.ModS = -2;
    kit.form_steps = {Button(199, 1, {{207, 1277, "1", 1, 3}, {207, 1277, "0", 2, 3}, {207, 1277, "0", 3, 3},
                                      {207, 1277, "2", 4, 3}, {207, 1277, "1", 5, 3}, {207, 1277, "0.25", 6, 3}})};
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_EQ(pe.ModS, -3);
    EXPECT_EQ(pe.Shift_Cond[2][3], 2);
    EXPECT_FLOAT_EQ(v(66), 0.25f);
    // A second row begun that does not read is refused naming its cell, not
    // dropped; one row alone is too few.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(199, 1, {{207, 1277, "", 1, 2}}), Button(199, 2)};
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Some cells are undefined"));
    EXPECT_TRUE(Box_Said("no number is given"));
    EXPECT_EQ(pe.ModS, -3);
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(199, 1, [] {
                          std::vector<LTCX_UI::Recording_Kit::Form_Edit> blank;
                          for (int r = 2; r <= 3; ++r)
                              for (int c = 1; c <= 6; ++c) blank.push_back({207, 1277, "", c, r});
                          return blank;
                      }()),
                      Button(199, 2)};
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Insufficient number of relations"));
    EXPECT_EQ(pe.ModS, -3);
    // mmm: D2_ terms from slots 64 to 66, D4_ terms from 70 to 75.
    pe.ModS = 103;
    kit.calls.clear();
    kit.form_steps = {Button(199, 1, {{261, 1412, "9.5", 7, 1}, {261, 1412, "1", 8, 1}})};
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1412, 7, 1, \"     0.70000\")"), 1);  // D4_400
    EXPECT_FLOAT_EQ(v(70), 9.5f);
    EXPECT_FLOAT_EQ(c(70), 1.0f);
    EXPECT_EQ(pe.ModS, 103);
    // -1 to m3m: the grid is built again with three terms, the typed D2_200 kept.
    pe.ModS = 101;
    kit.form_steps = {Button(199, 0, {{261, 1412, "4.25", 1, 1}}),
                      {{{261, 1284, "15"}}, {Form_Message_Kind::Field_Changed, 261, 1284, 1284}},
                      Button(199, 1)};
    kit.form_steps.front().message.kind = Form_Message_Kind::Expose;
    Shift_Params_Dialog(e, 1, 1);
    EXPECT_EQ(pe.ModS, 114);
    EXPECT_FLOAT_EQ(v(64), 4.25f);
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Editor_Test, MicrostructureModelsAndTheirSlots) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 1;
    auto& ph = job.phase.phase[0];
    auto& pe = job.profile.phase[0];
    job.phase.In_Pattern(1, 1).Npr = 7;
    auto v = [&](int k) -> float& { return job.phase_params.value[Phase_Params::Index(1, k, 1)]; };
    for (int k = 18; k <= 59; ++k) v(k) = float(k) / 100.0f;
    // Str 0, axial vector: shown with four decimals, kept by OK.
    ph.Str = 0, pe.Strain_Model = 7, pe.Axial = {0.12345f, 0, 1, 0};
    kit.form_steps = {Button(198, 1)};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1247, 1, 1, \"  0.1235\")"), 1);
    EXPECT_EQ(Count("Form_Put_Option(1310, 2)"), 1);
    EXPECT_GE(Count("Form_Tab_Page(1410, 169)"), 1);  // the model's own sub-page of the strain page
    EXPECT_FLOAT_EQ(pe.Axial[0], 0.1235f);
    EXPECT_EQ(pe.Strain_Model, 7);
    // Str 1 with no strain model: twelve general pairs from slots 21 to 32.
    ph.Str = 1, pe.Strain_Model = 0;
    kit.calls.clear();
    kit.form_steps = {Button(198, 1, {{244, 1398, "5.5", 23, 1}})};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1398, 23, 1"), 1);
    EXPECT_FLOAT_EQ(v(32), 5.5f);
    EXPECT_EQ(std::tuple(ph.Str, pe.Strain_Model), std::tuple(1, 0));
    // Str 0, quartic form of mmm: six terms in 18 to 23, then Str1 to Str3 over 18 to 20.
    ph.Str = 0, pe.Strain_Model = 0;
    kit.form_steps = {Button(198, 1, {{210, 1310, "4"}, {269, 1392, "4"}, {269, 1402, "7.5", 11, 1},
                                      {269, 1402, "8.5", 1, 1}, {210, 1385, "9.5", 1, 1}})};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_EQ(pe.Strain_Model, 3);
    EXPECT_FLOAT_EQ(v(23), 7.5f);
    EXPECT_FLOAT_EQ(v(18), 9.5f);
    // Rules: three complete rows give -3; one row is refused and stores nothing.
    pe.Size_Model = 0;
    std::vector<Edit> rows = {{134, 1255, "3"}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 6; ++c) rows.push_back({265, 1387, c == 6 ? "0.5" : "1", c, r});
    kit.form_steps = {Button(198, 1, rows)};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_EQ(pe.Size_Model, -3);
    EXPECT_FLOAT_EQ(v(53), 0.5f);
    kit.form_steps = {Button(198, 2)};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_EQ(Count("Form_Tab_Page(1290, 265)"), 1);  // the rules' sub-page of the size page
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(198, 1, {{265, 1387, "", 1, 2}, {210, 1385, "1.5", 3, 1}}), Button(198, 2)};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_TRUE(Box_Said("Incorrect number of rules"));
    EXPECT_EQ(pe.Size_Model, -3);
    EXPECT_FLOAT_EQ(v(20), 0.2f);
    // Spherical harmonics, m3m: code 17 and five terms from slot 51; the
    // grid is built again for the class, the typed first term carried over.
    kit.form_steps = {{{{134, 1255, "4"}}, {Form_Message_Kind::Field_Changed, 134, 1255, 1255}},
                      {{{280, 1391, "4.5", 1, 1}, {280, 1393, "5"}}, {Form_Message_Kind::Field_Changed, 280, 1393, 1393}},
                      Button(198, 1, {{280, 1391, "6.5", 9, 1}})};
    Microstructure_Dialog(e, 1, 1);
    EXPECT_EQ(pe.Size_Model, 17);
    EXPECT_FLOAT_EQ(v(55), 6.5f);
    EXPECT_FLOAT_EQ(v(51), 4.5f);
    EXPECT_EQ(Count("Form_Load(198"), 7);  // six openings since the calls were cleared, one rebuild
    EXPECT_FALSE(kit.script_ran_out);
}

// The control files of examples/ and of korvel's test data.
std::vector<fs::path> Bundled_Control_Files() {
    std::vector<fs::path> files;
    for (const char* top : {"examples", "korvel"})
        for (const auto& d : fs::recursive_directory_iterator(fs::path(KORVEL_SOURCE_ROOT) / top))
            if (d.path().extension() == ".kvc" &&
                (std::string(top) == "examples" || d.path().string().find("/tests/data") != std::string::npos))
                files.push_back(d.path());
    return files;
}

// A control file copied into `dir` with the files beside it; its new path.
std::string Copy_With_Its_Folder(const fs::path& f, const fs::path& dir) {
    fs::create_directories(dir);
    for (const auto& n : fs::directory_iterator(f.parent_path()))
        if (n.is_regular_file()) fs::copy_file(n.path(), dir / n.path().filename());
    return (dir / f.filename()).string();
}

// Every bundled control file: each dialog opened on every phase and pattern
// and closed with OK leaves the model equal and the saved file unchanged.
TEST_F(Editor_Test, NoChangeRoundTripOfTheDialogsOverEveryControlFile) {
    const std::vector<fs::path> files = Bundled_Control_Files();
    int opened = 0, k = 0, atoms_opened = 0, rigid_opened = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const fs::path dir = folder.Path() / ("f" + std::to_string(k++));
        const std::string path = Copy_With_Its_Folder(f, dir);
        for (const char* d : {"nac.dat", "xray.dat", "neut.dat", "bank1.dat", "edx.dat"})
            if (!fs::exists(dir / d)) Write_All(dir / d, "1 2 3\n");
        Editor a(kit), b(kit);
        kit.box_answers.clear();
        if (!Read_Control_File(a, path) || !Read_Control_File(b, path)) continue;  // fragments: see the file tests
        kit.script_ran_out = false;
        const std::string before = (dir / "before.kvc").string(), after = (dir / "after.kvc").string();
        // A write numbers the codes: both models go through one.
        ASSERT_TRUE(Write_Control_File(a, before));
        ASSERT_TRUE(Write_Control_File(b, before));
        const int npatt = std::min(a.job->dims.NumPATT, 7), nph = std::min(a.job->kvc.Nph, 8);
        for (int p = 1; p <= nph; ++p) {
            kit.form_steps = {Button(170, 1)};
            Prop_Vectors_Dialog(a, p);
            ++opened;
        }
        for (int p = 1; p <= nph; ++p)
            if (const int j = std::abs(a.job->stfac.phase[std::size_t(p - 1)].Jbt); j == 0 || j == 2) {
                kit.form_steps = {Button(174, 1)};
                Edit_Atoms_Nuclear(a, p);
                ++opened, ++atoms_opened;
            }
        kit.form_steps = {Button(139, 1)};
        Restraints_Dialog(a);
        for (int p = 1; p <= nph; ++p)
            if (const int j = std::abs(a.job->stfac.phase[std::size_t(p - 1)].Jbt); j == 5 || j == 1 || j == 4 || j == 10 || j == 15 || j == 6) {
                kit.form_steps = {Button(j == 5 ? 183 : j == 1 ? 178 : j == 4 ? 167 : j == 10 ? 185 : j == 15 ? 189 : 115, 1)};
                rigid_opened += j == 4;
                Atoms_Dialog(a, p);
                ++opened, ++atoms_opened;
            }
        for (int n = 1; n <= npatt; ++n) {
            kit.form_steps = {Button(131, 1)};
            Instrumental_Dialog(a, n);
            ++opened;
            kit.form_steps = {Button(132, 1)};
            Microabs_Dialog(a, n);
            const auto& pat = a.job->patt.pattern[std::size_t(n - 1)];
            const int nba = pat.Nba * pat.Nba_Sign;
            if (nba != -2) {
                kit.form_steps = {Button(nba >= 2 || nba <= -6 ? 127 : 128, 1)};
                if (nba >= 2 || nba <= -6) Background_Points_Dialog(a, n);
                else Background_Coeffs_Dialog(a, n);
                ++opened;
            }
            for (int p = 1; p <= nph; ++p) {
                kit.form_steps = {Button(172, 1)};
                Further_Params_Dialog(a, p, n);
                kit.form_steps = {Button(199, 1)};
                Shift_Params_Dialog(a, p, n);
                kit.form_steps = {Button(198, 1)};
                Microstructure_Dialog(a, p, n);
                if (std::abs(a.job->phase.In_Pattern(p, n).Irf) == 4) {
                    kit.form_steps = {Button(194, 1)};
                    Intensities_Dialog(a, p, n);
                } else {
                    kit.form_steps = {Button(200, 1)};
                    Profile_Params_Dialog(a, p, n);
                }
                ++opened;
            }
        }
        // The job, patterns and phases dialogs, on every pattern and phase.
        kit.box_answers = {LTCX_UI::Answer::Ok};  // a kind the editor does not offer is reported
        kit.form_steps = {Button(103, 1040), Button(146, 1), Button(103, 1)};
        General_Dialog(a);
        for (int n = 1; n <= npatt; ++n) {
            std::vector<Recording_Kit::Form_Step> walk(std::size_t(n - 1), Button(107, 1140));
            walk.push_back(Button(107, 1133));
            walk.push_back(Button(118, 1));
            walk.push_back(Button(107, 1134));
            walk.push_back(Button(119, 1));
            walk.push_back(Button(107, 1022));
            walk.push_back(Button(300, 1));
            walk.push_back(Button(107, 1039));
            walk.push_back(Button(302, 1));
            walk.push_back(Button(107, 1129));
            walk.push_back(Button(122, 1));
            walk.push_back(Button(107, 1));
            kit.form_steps = {walk.begin(), walk.end()};
            Patterns_Dialog(a);
            ++opened;
        }
        for (int p = 1; p <= nph; ++p) {
            std::vector<Recording_Kit::Form_Step> walk(std::size_t(p - 1), Button(101, 1140));
            if (npatt > 0) walk.push_back(Button(101, 1283));
            if (npatt > 0) walk.push_back(Button(168, 1));
            walk.push_back(Button(101, 1232));
            walk.push_back(Button(148, 1));
            walk.push_back(Button(101, 1));
            kit.form_steps = {walk.begin(), walk.end()};
            Phases_Dialog(a);
            ++opened;
        }
        EXPECT_FALSE(kit.script_ran_out);
        EXPECT_FALSE(Box_Said("ndefine")) << (Box_Texts().empty() ? "" : Box_Texts().back());
        const auto diff = Korvel::Compare_Job_States(*a.job, *b.job);
        std::string all;
        for (const std::string& d : diff) all += d + "\n";
        EXPECT_TRUE(diff.empty()) << all;
        ASSERT_TRUE(Write_Control_File(a, after));
        EXPECT_EQ(Read_All(after), Read_All(before));
    }
    EXPECT_GE(opened, 20);
    EXPECT_GE(atoms_opened, 5);
    (void)rigid_opened;  // no bundled job has rigid blocks yet: see the rigid-body tests
}

// Refine All then Fix All then OK on every parameter dialog: the values stay
// as they were and the only changes are codes made 0.
TEST_F(Editor_Test, RefineAllThenFixAllChangesOnlyCodesToFixed) {
    const std::vector<fs::path> files = Bundled_Control_Files();
    int k = 0, checked = 0, zeroed = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const std::string path = Copy_With_Its_Folder(f, folder.Path() / ("r" + std::to_string(k++)));
        Editor a(kit), b(kit);
        kit.box_answers.clear();
        if (!Read_Control_File(a, path) || !Read_Control_File(b, path)) continue;
        kit.script_ran_out = false;
        auto all_then_ok = [&](int form) { kit.form_steps = {Button(form, 1342), Button(form, 1343), Button(form, 1)}; };
        const int npatt = std::min(a.job->dims.NumPATT, 7), nph = std::min(a.job->kvc.Nph, 8);
        for (int p = 1; p <= nph; ++p) {
            all_then_ok(170);
            Prop_Vectors_Dialog(a, p);
        }
        for (int n = 1; n <= npatt; ++n) {
            all_then_ok(131);
            Instrumental_Dialog(a, n);
            all_then_ok(132);
            Microabs_Dialog(a, n);
            const auto& pat = a.job->patt.pattern[std::size_t(n - 1)];
            const int nba = pat.Nba * pat.Nba_Sign;
            if (nba != -2) {
                const bool points = nba >= 2 || nba <= -6;
                all_then_ok(points ? 127 : 128);
                if (points) Background_Points_Dialog(a, n);
                else Background_Coeffs_Dialog(a, n);
            }
            for (int p = 1; p <= nph; ++p) {
                all_then_ok(172);
                Further_Params_Dialog(a, p, n);
                all_then_ok(199);
                Shift_Params_Dialog(a, p, n);
                all_then_ok(198);
                Microstructure_Dialog(a, p, n);
                const bool integrated = std::abs(a.job->phase.In_Pattern(p, n).Irf) == 4;
                all_then_ok(integrated ? 194 : 200);
                if (integrated) Intensities_Dialog(a, p, n);
                else Profile_Params_Dialog(a, p, n);
                ++checked;
            }
        }
        EXPECT_FALSE(kit.script_ran_out);
        for (const std::string& d : Korvel::Compare_Job_States(*a.job, *b.job)) {
            const bool code = d.find(".code[") != std::string::npos;
            const std::size_t colon = d.find(": ");
            EXPECT_TRUE(code && colon != std::string::npos && d.compare(colon + 2, 4, "0 / ") == 0) << d;
            ++zeroed;
        }
    }
    EXPECT_GE(checked, 5);
    EXPECT_GT(zeroed, 20);  // the refined codes of the files, all fixed
}

}  // namespace
}  // namespace Tabrell::Testing

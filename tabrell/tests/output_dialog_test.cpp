// The output-options dialog: an unchanged dialog leaves every bundled
// control file as it was; each switch of the three pages stores its model
// value; the rules that keep a grid consistent after a change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "model/kvc_model.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Pack_Cell;

Recording_Kit::Form_Step Cell_Changed(int form, int grid, int column, int row, const std::string& text) {
    return {{{form, grid, text, column, row}},
            {Form_Message_Kind::Field_Changed, form, Pack_Cell(column, row), Pack_Cell(column, row), grid}};
}

// The file an unchanged dialog saves is the file a save without it writes.
TEST_F(Editor_Test, UnchangedOutputDialogKeepsEveryExampleFile) {
    for (const auto& entry : fs::directory_iterator(fs::path(KORVEL_SOURCE_ROOT) / "examples"))
        if (entry.path().extension() == ".dat") Example(entry.path().filename().string());
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KORVEL_SOURCE_ROOT) / "examples")) {
        if (entry.path().extension() != ".kvc") continue;
        const std::string kvc = Example(entry.path().filename().string());
        ++files;
        std::string saved[2];
        for (int with_dialog = 0; with_dialog < 2; ++with_dialog) {
            Recording_Kit k;
            Editor ed(k);
            ed.home = folder.Path().string();
            ed.args = {kvc};
            const std::string out = Here("saved" + std::to_string(with_dialog) + ".kvc");
            k.save_choices = {LTCX_UI::File_Choice{true, out}};
            k.box_answers = {LTCX_UI::Answer::Yes};  // overwrite the earlier round's file
            k.form_steps = {Menu(40009), Close_Window()};
            if (with_dialog) k.form_steps.insert(k.form_steps.begin(), {Button(181, 1008), Button(326, 1)});
            Editor_Main(ed);
            saved[with_dialog] = Read_All(out);
            for (const std::string& c : k.Calls_Named("Show_Message_Box"))
                if (c.find("Error") != std::string::npos) ADD_FAILURE() << c;
        }
        EXPECT_FALSE(saved[0].empty()) << kvc;
        EXPECT_EQ(saved[1], saved[0]) << kvc;
    }
    EXPECT_GE(files, 3);
}

// Each switch: the edits of one OK and the model value they give.
TEST_F(Editor_Test, OutputSwitchesStoreTheirValues) {
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    using Check = std::function<int(const Korvel::Job_State&)>;
    auto pat = [](int Korvel::Pattern_Entry::*f) {
        return Check([f](const Korvel::Job_State& j) { return j.patt.pattern[0].*f; });
    };
    auto ph = [](int Korvel::Phase_Entry::*f) {
        return Check([f](const Korvel::Job_State& j) { return j.phase.phase[0].*f; });
    };
    const struct {
        const char* what;
        std::vector<Recording_Kit::Form_Edit> edits;
        Check value;
        int expected;
    } cases[] = {
        {"kvc new", {{326, 1016, "2"}}, [](const Korvel::Job_State& j) { return j.kvc.Kvc; }, 2},
        {"rpa", {{326, 1019, "1"}}, [](const Korvel::Job_State& j) { return j.kvc.Rpa; }, 1},
        {"cif", {{326, 1020, "1"}}, [](const Korvel::Job_State& j) { return j.kvc.Rpa; }, -1},
        {"sym", {{326, 1018, "1"}}, [](const Korvel::Job_State& j) { return j.kvc.Sym; }, 1},
        {"sho", {{332, 1031, "1"}}, [](const Korvel::Job_State& j) { return j.kvc.Sho; }, 1},
        {"mat", {{332, 1032, "3"}}, [](const Korvel::Job_State& j) { return j.kvc.Mat; }, 2},
        {"ls1", {{332, 1514, "1", 1, 1}}, pat(&Korvel::Pattern_Entry::Ls1), 1},
        {"ls3", {{332, 1514, "1", 1, 3}}, pat(&Korvel::Pattern_Entry::Ls3), 1},
        {"ioc 2", {{332, 1514, "1", 1, 5}, {332, 1514, "1", 1, 6}}, pat(&Korvel::Pattern_Entry::Ioc), 2},
        {"ana", {{335, 1516, "1", 1, 1}}, pat(&Korvel::Pattern_Entry::Ana), 1},
        // A refinement job (Job 0) has no simulated pattern: its cell is locked.
        {"sim of a refinement", {{340, 1515, "1", 1, 1}}, [](const Korvel::Job_State& j) { return j.kvc.Dum; }, 0},
        {"bac", {{156, 1517, "1", 1, 2}}, pat(&Korvel::Pattern_Entry::Ppl), 3},
        {"fou", {{288, 1518, "1", 1, 3}}, pat(&Korvel::Pattern_Entry::Fou), 3},
        {"hkl", {{157, 1519, "1", 1, 5}}, pat(&Korvel::Pattern_Entry::Hkl), 5},
        {"prf", {{141, 1520, "1", 1, 1}, {141, 1520, "0", 1, 3}, {141, 1520, "0", 1, 2}, {141, 1520, "0", 1, 4},
                 {141, 1520, "1", 1, 5}, {141, 1520, "0", 1, 1}},
         pat(&Korvel::Pattern_Entry::Prf), 5},
        {"sub", {{155, 1521, "1", 1, 2}}, pat(&Korvel::Pattern_Entry::Ipr), 3},
        {"sav", {{315, 1525, "1", 1, 1}, {315, 1525, "10", 2, 1}, {315, 1525, "80", 3, 1}},
         [](const Korvel::Job_State& j) { return j.kvc.Rpa * 1000 + int(j.patt.pattern[0].Plot_High); }, 2080},
        {"plot", {{352, 1526, "1", 1, 1}, {352, 1526, "5", 2, 1}, {352, 1526, "90", 3, 1}},
         [](const Korvel::Job_State& j) { return j.patt.pattern[0].Ls2 * 1000 + int(j.patt.pattern[0].Plot_High); },
         4090},
        {"sch", {{350, 1523, "1", 1, 2}}, ph(&Korvel::Phase_Entry::Jvi), 2},
        {"gc", {{318, 1524, "1", 1, 1}, {318, 1524, "3.2", 2, 1}},
         [](const Korvel::Job_State& j) { return j.phase.phase[0].Jdi * 100 + int(j.phase.phase[0].Max_dst * 10); },
         332},
        {"bvs alone",
         {{318, 1524, "0", 1, 1}, {318, 1524, "1", 4, 1}, {318, 1524, "2.5", 2, 1}},
         [](const Korvel::Job_State& j) { return j.phase.phase[0].Jdi * 10 + (j.phase.phase[0].BV_Calc == "BVS"); },
         41},
        {"atm", {{317, 1522, "1", 1, 3}}, ph(&Korvel::Phase_Entry::Jdi), 2},
    };
    for (const auto& c : cases) {
        Recording_Kit k;
        Editor ed(k);
        ed.home = folder.Path().string();
        ed.args = {kvc};
        k.form_steps = {Button(181, 1008), Button(326, 1, c.edits), Close_Window()};
        k.box_answers = {LTCX_UI::Answer::No};  // the unsaved changes at exit
        Editor_Main(ed);
        EXPECT_EQ(c.value(*ed.job), c.expected) << c.what;
        if (std::string(c.what) == "sch" || std::string(c.what) == "atm") {
            EXPECT_EQ(ed.job->phase.phase[0].More, 1);
        }
    }
}

// The rules of a change: RPA and CIF exclude each other; row 6 of the OUT
// grid ticks row 5 and unticking row 5 unticks row 6; the SAV box of one
// pattern is the box of all; ticking a FOU row unticks the others.
TEST_F(Editor_Test, OutputGridRules) {
    const std::string kvc = Example("corundum_both.kvc");
    Example("corundum_xray.dat");
    Example("corundum_neutron.dat");
    e.args = {kvc};
    kit.box_answers = {LTCX_UI::Answer::No};
    kit.form_steps = {Button(181, 1008),
                      {{{326, 1020, "1"}}, {Form_Message_Kind::Field_Changed, 326, 1020, 1020, 0}},
                      {{{326, 1019, "1"}}, {Form_Message_Kind::Field_Changed, 326, 1019, 1019, 0}},
                      Cell_Changed(332, 1514, 2, 6, "1"),
                      Cell_Changed(332, 1514, 1, 6, "1"),
                      Cell_Changed(332, 1514, 1, 5, "0"),
                      Cell_Changed(288, 1518, 1, 1, "1"),
                      Cell_Changed(288, 1518, 1, 2, "1"),
                      Button(326, 1),
                      Close_Window()};
    Editor_Main(e);
    const Korvel::Job_State& job = *e.job;
    EXPECT_EQ(job.kvc.Rpa, 1);  // RPA ticked last: CIF unticked
    EXPECT_EQ(job.patt.pattern[1].Ioc, 2);
    EXPECT_EQ(job.patt.pattern[0].Ioc, 0);
    EXPECT_EQ(job.patt.pattern[0].Fou, 2);
    // Columns 3 to 7 of the pattern grids are for no pattern.
    EXPECT_GE(Count("Grid_Column_Title(1514, 3, \"-\")"), 1);
    EXPECT_GE(Count("Grid_Column_Title(1514, 7, \"-\")"), 1);
    EXPECT_EQ(Count("Grid_Column_Title(1514, 2, \"-\")"), 0);
}

TEST_F(Editor_Test, OutputSavBoxTicksEveryPattern) {
    const std::string kvc = Example("corundum_both.kvc");
    Example("corundum_xray.dat");
    Example("corundum_neutron.dat");
    e.args = {kvc};
    kit.box_answers = {LTCX_UI::Answer::No};
    kit.form_steps = {Button(181, 1008), Cell_Changed(315, 1525, 1, 2, "1"),
                      Button(326, 1, {{315, 1525, "12", 2, 1}, {315, 1525, "24", 3, 1}, {315, 1525, "30", 2, 2},
                                      {315, 1525, "60", 3, 2}}),
                      Close_Window()};
    Editor_Main(e);
    const Korvel::Job_State& job = *e.job;
    EXPECT_EQ(job.kvc.Rpa, 2);
    EXPECT_FLOAT_EQ(job.patt.pattern[0].Plot_Low, 12.0f);
    EXPECT_FLOAT_EQ(job.patt.pattern[1].Plot_High, 60.0f);
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// Geometric and bond-valence calculations: GC and BVS both shown, the
// names in their columns; a typed cation name is stored, the anion kept.
TEST_F(Editor_Test, OutputDistanceGridKeepsTheBondValenceNames) {
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    ASSERT_TRUE(Read_Control_File(e, kvc));
    Korvel::Phase_Entry& ph = e.job->phase.phase[0];
    ph.Jdi = 3, ph.More = 1, ph.BV_Calc = "BVS", ph.N_cations = 1, ph.N_anions = 1;
    ph.Cation_Names = {"AL+3"}, ph.Anion_Names = {"O-2"};
    ph.Max_dst = 3.0f, ph.Max_ang = 2.5f, ph.BV_Tolerance = 20.0f;
    const Korvel::Phase_Entry before = ph;
    kit.form_steps = {Button(326, 1)};
    Output_Dialog(e);
    EXPECT_EQ(e.job->phase.phase[0], before);
    EXPECT_GE(Count("Grid_Put_Check(1524, 1, 1, checked)"), 1);  // GC
    EXPECT_GE(Count("Grid_Put_Check(1524, 4, 1, checked)"), 1);  // BVS
    kit.form_steps = {Button(326, 1, {{318, 1524, "FE+3", 8, 1}})};
    Output_Dialog(e);
    EXPECT_EQ(e.job->phase.phase[0].Cation_Names, std::vector<std::string>{"FE+3"});
    EXPECT_EQ(e.job->phase.phase[0].Anion_Names, std::vector<std::string>{"O-2"});
    EXPECT_EQ(e.job->phase.phase[0].Jdi, 3);
    EXPECT_EQ(e.job->phase.phase[0].BV_Calc, "BVS");
    EXPECT_FLOAT_EQ(e.job->phase.phase[0].Max_dst, 3.0f);
}

// The numbers of names raised or lowered in the open dialog: the grid gains
// or loses name columns (a column for each name of the phase that has most
// of them, the anions after the cations), the names already there move to
// their new columns, a new name cell takes a typed name, and OK stores it.
TEST_F(Editor_Test, OutputDistanceGridGainsNameColumnsInTheOpenDialog) {
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    const std::vector<std::string> fixed = {"GC",         "Max. Distance", "Max. Distance (Angle)", "BVS",
                                            "N. Cations", "N. Anions",     "(%) Tolerance"};
    struct Case {
        int column;
        const char* count;
        std::vector<std::string> names;   // the name columns' titles after the change
        std::vector<std::string> cells;   // and their cells of row 1
        int typed_column;                 // 0: nothing typed
        std::vector<std::string> cations, anions;  // stored on OK
    };
    const Case cases[] = {
        {5, "2", {"Cation", "Cation", "Anion"}, {"AL+3", "", "O-2"}, 9, {"AL+3", "FE+3"}, {"O-2"}},
        {6, "2", {"Cation", "Anion", "Anion"}, {"AL+3", "O-2", ""}, 10, {"AL+3"}, {"O-2", "F-1"}},
        {5, "0", {"Anion"}, {"O-2"}, 0, {}, {"O-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " to " + c.count);
        Recording_Kit k;
        Editor ed(k);
        ed.home = folder.Path().string();
        ASSERT_TRUE(Read_Control_File(ed, kvc));
        Korvel::Phase_Entry& ph = ed.job->phase.phase[0];
        ph.Jdi = 3, ph.More = 1, ph.BV_Calc = "BVS", ph.N_cations = 1, ph.N_anions = 1;
        ph.Cation_Names = {"AL+3"}, ph.Anion_Names = {"O-2"};
        ph.Max_dst = 3.0f, ph.Max_ang = 2.5f, ph.BV_Tolerance = 20.0f;
        std::vector<Recording_Kit::Form_Edit> typed;
        if (c.typed_column) typed.push_back({318, 1524, c.column == 5 ? "FE+3" : "F-1", c.typed_column, 1});
        k.form_steps = {{{{318, 1524, c.count, c.column, 1}},
                         {Form_Message_Kind::Field_Changed, 318, Pack_Cell(c.column, 1), Pack_Cell(c.column, 1), 1524}},
                        Button(326, 1, typed)};
        std::vector<std::string> titles, cells, numbers;
        k.on_form_step = [&] {
            if (!k.form_steps.empty()) return;  // taking the OK step: the change was made
            titles = k.Grid_Column_Titles(318, 1524);
            for (int col = 8; col <= int(titles.size()); ++col) cells.push_back(k.Form_Text(318, 1524, col, 1));
            for (int col : {2, 3, 5, 6, 7}) numbers.push_back(k.Form_Text(318, 1524, col, 1));
        };
        Output_Dialog(ed);
        EXPECT_FALSE(k.script_ran_out);
        std::vector<std::string> want = fixed;
        want.insert(want.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(titles, want);
        EXPECT_EQ(cells, c.cells);
        // The distances, counts and tolerance came along with the row.
        EXPECT_EQ(numbers, (std::vector<std::string>{"  3.0000", "  2.5000", c.column == 5 ? c.count : "1",
                                                     c.column == 6 ? c.count : "1", " 20.0000"}));
        const Korvel::Phase_Entry& after = ed.job->phase.phase[0];
        EXPECT_EQ(after.Cation_Names, c.cations);
        EXPECT_EQ(after.Anion_Names, c.anions);
        EXPECT_EQ(after.N_cations, int(c.cations.size()));
        EXPECT_EQ(after.N_anions, int(c.anions.size()));
        EXPECT_EQ(after.BV_Calc, "BVS");
        EXPECT_EQ(after.Jdi, 3);
        EXPECT_FLOAT_EQ(after.Max_dst, 3.0f);
        EXPECT_FLOAT_EQ(after.Max_ang, 2.5f);
        EXPECT_FLOAT_EQ(after.BV_Tolerance, 20.0f);
    }
}

}  // namespace
}  // namespace Tabrell::Testing

// The job, patterns and phases dialogs driven by recorded scripts: option
// tables read both ways, the walk, add and delete edge cases, refusals that
// store nothing, and deleting a pattern or a phase against a job made
// without it.
#include <algorithm>
#include <filesystem>

#include "model/kvc_model.hpp"
#include "formats/element_tables.hpp"
#include "math/files.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

namespace fs = std::filesystem;
using Edit = Recording_Kit::Form_Edit;
using LTCX_UI::Field_State;

Recording_Kit::Form_Step Change(int form, int id, std::vector<Edit> edits = {}) {
    return {std::move(edits), {Form_Message_Kind::Field_Changed, form, id, id}};
}

struct Job_Dialogs : Editor_Test {
    void Load(const std::string& name) {
        for (const char* data : {"corundum_xray.dat", "corundum_neutron.dat"}) Example(data);
        ASSERT_TRUE(Read_Control_File(e, Example(name)));
        kit.calls.clear();
    }
    Korvel::Job_State& job() { return *e.job; }
    Korvel::Pattern_Entry& pat(int n) { return job().patt.pattern[std::size_t(n - 1)]; }
};

// ---- general information and annealing ------------------------------------------------

TEST_F(Job_Dialogs, GeneralKeepsTheTitleAndAKindNoRadioShows) {
    Load("corundum_xray.kvc");
    struct Case {
        std::string title;
        bool layout;
        int cry;
        std::vector<Edit> edits;
        std::string shown, stored;
        int cry_after;
    };
    const std::string long_title(150, 'x');
    const Case cases[] = {
        {"COMM Corundum", true, 0, {}, " Corundum", "COMM Corundum", 0},
        {"COMM Corundum", true, 0, {{103, 1023, "Alumina"}}, " Corundum", "COMM Alumina", 0},
        {"Plain title", false, 1, {}, "Plain title", "Plain title", 1},
        {long_title, false, 3, {}, long_title, long_title, 3},            // the whole title
        {"Job", false, 4, {}, "Job", "Job", 4},                              // no radio chosen: kept
        {"Job", false, 4, {{103, 1002, "1"}}, "Job", "Job", 1},             // a radio chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        job().kvc.Title = c.title;
        job().kvc_frame.Single_Pattern_Layout = c.layout;
        job().kvc.Cry = c.cry;
        std::vector<Recording_Kit::Form_Step> steps;
        if (c.edits.size() == 1 && c.edits[0].id == 1002) steps.push_back(Change(103, 1002, c.edits));
        steps.push_back(Button(103, 1, c.edits.size() == 1 && c.edits[0].id == 1023 ? c.edits : std::vector<Edit>{}));
        kit.form_steps = {steps.begin(), steps.end()};
        kit.calls.clear();
        General_Dialog(e);
        EXPECT_EQ(Count("Form_Put_Text(1023, \"" + c.shown + "\")"), 1);
        EXPECT_EQ(job().kvc.Title, c.stored);
        EXPECT_EQ(job().kvc.Cry, c.cry_after);
        EXPECT_FALSE(kit.script_ran_out);
    }
    // Kind 2 is reported, then kept unless a radio is chosen.
    job().kvc.Cry = 2;
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(103, 1)};
    General_Dialog(e);
    EXPECT_TRUE(Box_Said("Option not available in Tabrell"));
    EXPECT_EQ(job().kvc.Cry, 2);
}

TEST_F(Job_Dialogs, AnnealingOptionsBothWaysAndTwelveSwitches) {
    Load("corundum_xray.kvc");
    Korvel::Search_Params& s = job().closing.search;
    // Menu 1220: option -> NAlgor, and the label each shows.
    const struct {
        int nalgor, option;
        bool step_label;
    } algorithms[] = {{2, 1, false}, {0, 2, true}, {1, 3, true}};
    for (const auto& a : algorithms) {
        s.NAlgor = a.nalgor;
        kit.calls.clear();
        kit.form_steps = {Button(146, 1)};
        SA_Options_Dialog(e);
        EXPECT_EQ(Count("Form_Put_Option(1220, " + std::to_string(a.option) + ")"), 1) << a.nalgor;
        EXPECT_EQ(Count("Form_Put_Text(1009, \"Lowest admissible"), a.step_label ? 1 : 0);
        EXPECT_EQ(s.NAlgor, a.nalgor);
        // Picking each option stores its value.
        for (int option = 1; option <= 3; ++option) {
            kit.form_steps = {Change(146, 1220, {{146, 1220, std::to_string(option)}}), Button(146, 1)};
            SA_Options_Dialog(e);
            EXPECT_EQ(s.NAlgor, Algorithm_Values[std::size_t(option - 1)]);
        }
    }
    EXPECT_EQ(Algorithm_Values, (std::array<int, 3>{2, 0, 1}));
    // The count of switched coefficients stops at the model's 12.
    s.Var_Real_Imag = 2;
    s.Real_Imag_Coeff = {};
    s.Real_Imag_Coeff[1] = 1;
    s.T_ini = 12.34567f;  // more decimals than shown: kept when not edited
    kit.calls.clear();
    kit.form_steps = {Change(146, 1230, {{146, 1230, "50"}}),
                      Button(146, 1, {{146, 1231, "1", 1, 12}, {146, 1231, "0", 1, 2}})};
    SA_Options_Dialog(e);
    EXPECT_EQ(Count("Form_Integer_Range(1230, 0, 12)"), 1);
    EXPECT_EQ(s.Var_Real_Imag, 12);
    EXPECT_EQ(s.Real_Imag_Coeff[11], 1);
    EXPECT_EQ(s.Real_Imag_Coeff[1], 0);
    EXPECT_FLOAT_EQ(s.T_ini, 12.34567f);
    // A field without a number: nothing stored, the second OK stores all.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(146, 1, {{146, 1226, "77"}, {146, 1285, ""}}), Button(146, 1, {{146, 1285, "0.9"}})};
    const int before = s.Nconfg;
    kit.calls.clear();
    SA_Options_Dialog(e);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_NE(before, 77);
    EXPECT_EQ(s.Nconfg, 77);
    EXPECT_FLOAT_EQ(s.Anneal, 0.9f);
    EXPECT_FALSE(kit.script_ran_out);
}

// ---- patterns ------------------------------------------------------------------------

TEST_F(Job_Dialogs, PatternsWalkAddAndDelete) {
    Load("corundum_both.kvc");
    auto& w = job().kvc_frame.Pattern_Weight;
    w[0] = 0.25f, w[1] = 0.75f;
    pat(1).Thmin = 11, pat(2).Thmin = 22;
    // Next, add (3/3 with weight 1), delete pattern 2 of 3 (the third moves
    // to place 2 and stays shown), delete the last: 1/1.
    kit.form_steps = {Button(107, 1140), Button(107, 1138), Button(107, 1137), Button(107, 1139, {{107, 1132, "0.5"}}),
                      Button(107, 1139), Button(107, 1)};
    Patterns_Dialog(e);
    EXPECT_EQ(Count("Form_Put_Text(1035, \"Pattern: 3/3\")"), 1);
    EXPECT_EQ(Count("Form_Put_Text(1035, \"Pattern: 2/2\")"), 2);  // after Next, and after the delete
    EXPECT_EQ(Count("Form_Put_Text(1035, \"Pattern: 1/1\")"), 1);
    EXPECT_EQ(job().dims.NumPATT, 1);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 1.0f);   // the added pattern's weight, moved to place 2
    EXPECT_FLOAT_EQ(pat(1).Thmin, 11.0f);
    EXPECT_FALSE(kit.script_ran_out);

    // Deleting the only pattern leaves 0/0 with only Add; add at the last slot adds nothing.
    kit.calls.clear();
    kit.form_steps = {Button(107, 1139), Button(107, 1)};
    Patterns_Dialog(e);
    EXPECT_EQ(job().dims.NumPATT, 0);
    EXPECT_EQ(Count("Form_Put_Text(1035, \"Pattern: 0/0\")"), 1);
    for (int id : {1136, 1137, 1139, 1140, 1141, 1022, 1133, 1134, 1039, 1129, 1132})
        EXPECT_GE(Count("Form_Field_State(" + std::to_string(id) + ", disabled)"), 1) << id;
    job().dims.NumPATT = 7;
    for (int n = 0; n < 7; ++n) w[std::size_t(n)] = 0.1f * float(n + 1);
    kit.form_steps = {Button(107, 1138), Button(107, 1)};
    Patterns_Dialog(e);
    EXPECT_EQ(job().dims.NumPATT, 7);
    for (int n = 0; n < 7; ++n) EXPECT_FLOAT_EQ(w[std::size_t(n)], 0.1f * float(n + 1));
    EXPECT_FALSE(job().kvc_frame.Single_Pattern_Layout);   // OK with 7 patterns
}

TEST_F(Job_Dialogs, BackgroundKindsBothWays) {
    Load("corundum_xray.kvc");
    // Stored kind -> radio shown; OK unchanged keeps it; each radio chosen
    // from the 6-coefficient kind stores its own.
    const struct {
        int nba, radio, from_other;
    } kinds[] = {{0, 1067, 0},   {-3, 1070, -3}, {-1, 1071, -1}, {-4, 1072, -4},  {-2, 1073, -2},
                 {1, 1074, 1},   {25, 1075, 10}, {2, 1075, 10},  {-12, 1076, -10}, {-6, 1076, -10}, {-5, 1077, -5}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.nba);
        Set_Signed_Nba(pat(1), k.nba);
        pat(1).Fourier_Window = 123.45f;
        kit.calls.clear();
        kit.form_steps = {Button(118, 1)};
        Background_Dialog(e, 1);
        EXPECT_EQ(Count("Form_Put_Radio(" + std::to_string(k.radio) + ")"), 1);
        EXPECT_EQ(Signed_Nba(pat(1)), k.nba);
        EXPECT_FLOAT_EQ(pat(1).Fourier_Window, 123.45f);
        Set_Signed_Nba(pat(1), 0);
        kit.form_steps = {Change(118, k.radio, {{118, k.radio, "1"}}),
                          Button(118, 1, {{118, 1112, "40.5"}, {118, 1180, "35.5"}})};
        Background_Dialog(e, 1);
        EXPECT_EQ(Signed_Nba(pat(1)), k.from_other);
        EXPECT_FLOAT_EQ(pat(1).Fourier_Window, k.radio == 1073 ? 40.5f : 123.45f);
        EXPECT_FLOAT_EQ(pat(1).Bkpos, 35.5f);
    }
    // An origin without a number stores neither it nor the kind.
    Set_Signed_Nba(pat(1), 0);
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(118, 1, {{118, 1070, "1"}, {118, 1180, "x"}}), Button(118, 2)};
    Background_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_EQ(Signed_Nba(pat(1)), 0);
    EXPECT_FLOAT_EQ(pat(1).Bkpos, 35.5f);
}

TEST_F(Job_Dialogs, ExcludedRegionsCountCellsAndRefusal) {
    Load("corundum_xray.kvc");
    Korvel::Pattern_Entry& p = pat(1);
    p.Nex = 2;
    p.Exc_Low = {}, p.Exc_High = {};
    p.Exc_Low[0] = 0.125f, p.Exc_High[0] = 5.0f, p.Exc_Low[1] = 150.0f, p.Exc_High[1] = 180.0f;
    // Unchanged cells keep the model's digits; a third region typed.
    kit.form_steps = {Change(119, 1181, {{119, 1181, "3"}}),
                      Button(119, 1, {{119, 1182, "60.00", 1, 3}, {119, 1182, "61.50", 2, 3}})};
    Excluded_Regions_Dialog(e, 1);
    EXPECT_EQ(Count("Grid_Label_Row(1182, 3, \"Region 3\")"), 1);
    EXPECT_EQ(p.Nex, 3);
    EXPECT_FLOAT_EQ(p.Exc_Low[0], 0.125f);
    EXPECT_FLOAT_EQ(p.Exc_High[2], 61.5f);
    // A fourth region left empty: nothing stored, not even the count.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Change(119, 1181, {{119, 1181, "4"}}), Button(119, 1, {{119, 1182, "1.0", 1, 1}}),
                      Button(119, 2)};
    Excluded_Regions_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Cells are undefined. Please check it!"));
    EXPECT_EQ(p.Nex, 3);
    EXPECT_FLOAT_EQ(p.Exc_Low[0], 0.125f);
    // Count 0: Nex 0, the limits untouched.
    kit.form_steps = {Change(119, 1181, {{119, 1181, "0"}}), Button(119, 1)};
    Excluded_Regions_Dialog(e, 1);
    EXPECT_EQ(p.Nex, 0);
    EXPECT_FLOAT_EQ(p.Exc_High[2], 61.5f);
    EXPECT_FALSE(kit.script_ran_out);
}

// ---- phases ----------------------------------------------------------------------------

TEST_F(Job_Dialogs, PhaseKindsBothWaysAndAKindWithoutOption) {
    Load("corundum_xray.kvc");
    int& jbt = job().stfac.phase[0].Jbt;
    const std::array<int, 14> expected = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15, 6};
    EXPECT_EQ(Jbt_Values, expected);
    for (int option = 1; option <= 14; ++option) {
        jbt = Jbt_Values[std::size_t(option - 1)];
        kit.calls.clear();
        kit.form_steps = {Button(101, 1)};
        Phases_Dialog(e);
        EXPECT_EQ(Count("Form_Put_Option(1270, " + std::to_string(option) + ")"), 1) << option;
        EXPECT_EQ(jbt, Jbt_Values[std::size_t(option - 1)]);
    }
    // A kind without an option: none shown, kept by OK, replaced when picked.
    jbt = 7;
    kit.calls.clear();
    kit.form_steps = {Button(101, 1)};
    Phases_Dialog(e);
    EXPECT_EQ(Count("Form_Put_Option(1270, 0)"), 1);
    EXPECT_EQ(jbt, 7);
    kit.form_steps = {Button(101, 1, {{101, 1270, "4"}})};
    Phases_Dialog(e);
    EXPECT_EQ(jbt, 2);
    // The coefficient: automatic shows a disabled 0.00 and stores 0.
    job().phase.phase[0].ATZ = 611.768f;
    kit.form_steps = {Change(101, 1205, {{101, 1205, "1"}}), Button(101, 1, {{101, 1239, "Alumina"}})};
    Phases_Dialog(e);
    EXPECT_FLOAT_EQ(job().phase.phase[0].ATZ, 0.0f);
    EXPECT_EQ(job().phase.phase[0].Name, "Alumina");
}

TEST_F(Job_Dialogs, PhasesWalkAddAndDelete) {
    Load("corundum_xray.kvc");
    ASSERT_EQ(Korvel::COPY_PHASE(job(), 1), Korvel::Slot_Status::done);
    job().kvc.Nph = 2;
    ASSERT_EQ(Korvel::COPY_PHASE(job(), 1), Korvel::Slot_Status::done);
    job().kvc.Nph = 3;
    for (int p = 0; p < 3; ++p) job().phase.phase[std::size_t(p)].Name = "phase " + std::to_string(p + 1);
    // Opens on 1 with First and Previous off; add makes 4; delete 2 of 4
    // shows the former 3 as 2; the name typed there is stored at OK only.
    kit.form_steps = {Button(101, 1138), Button(101, 1136), Button(101, 1140, {{101, 1239, "not stored"}}),
                      Button(101, 1139), Button(101, 1, {{101, 1239, "third"}})};
    Phases_Dialog(e);
    EXPECT_EQ(Count("Form_Caption(101, \"Phase Information: Phase 4\")"), 1);
    EXPECT_EQ(job().kvc.Nph, 3);
    EXPECT_EQ(job().phase.phase[0].Name, "phase 1");
    EXPECT_EQ(job().phase.phase[1].Name, "third");
    EXPECT_FALSE(kit.script_ran_out);
    // Deleting down to none leaves 0, a further delete changes nothing, and
    // OK stores no name (slot 1 keeps that of the added phase, moved down).
    kit.form_steps = {Button(101, 1139), Button(101, 1139), Button(101, 1139), Button(101, 1139),
                      Button(101, 1, {{101, 1239, "not stored"}})};
    Phases_Dialog(e);
    EXPECT_EQ(job().kvc.Nph, 0);
    EXPECT_EQ(job().phase.phase[0].Name, "");
}

// ---- data file, geometry and contribution -----------------------------------------------

TEST_F(Job_Dialogs, ProfileDataOptionMapsBothWays) {
    Load("corundum_xray.kvc");
    Korvel::Pattern_Entry& p = pat(1);
    // Ins, Job, Npr: each value shows its radio or option, OK unchanged keeps it.
    const std::vector<std::pair<int, int>> ins = {{1, 1100}, {6, 1101}, {2, 1102}, {3, 1142}, {7, 1143},  {8, 1144},
                                                  {0, 1145}, {5, 1146}, {12, 1147}, {9, 1148}, {4, 1149}, {-4, 1150},
                                                  {11, 1151}, {10, 1152}, {13, 1170}, {14, 1171}};
    for (const auto& [value, radio] : ins) {
        p.Ins = value;
        kit.calls.clear();
        kit.form_steps = {Button(300, 1)};
        Profile_Data_Dialog(e, 1);
        EXPECT_EQ(Count("Form_Put_Radio(" + std::to_string(radio) + ")"), 1) << value;
        EXPECT_EQ(p.Ins, value);
        p.Ins = 99;  // picked from a value without a radio
        kit.form_steps = {Change(304, radio, {{304, radio, "1"}}), Button(300, 1)};
        Profile_Data_Dialog(e, 1);
        EXPECT_EQ(p.Ins, value);
    }
    const std::vector<std::pair<int, int>> jobs = {{0, 1153}, {1, 1154}, {-1, 1155}, {2, 1156}, {3, 1157}, {-3, 1158}};
    for (const auto& [value, radio] : jobs) {
        p.Job = -2;
        kit.form_steps = {Change(303, radio, {{303, radio, "1"}}), Button(300, 1)};
        Profile_Data_Dialog(e, 1);
        EXPECT_EQ(p.Job, value);
    }
    p.Job = -2;  // no radio: shown as X-ray, kept by OK
    kit.form_steps = {Button(300, 1)};
    Profile_Data_Dialog(e, 1);
    EXPECT_EQ(p.Job, -2);
    // The menu offers every code of the profile table once, in its own order.
    const auto& npr = Npr_Values;
    std::vector<int> menu(npr.begin(), npr.end()), table;
    for (const auto& row : Korvel::Profile_Code_Table) table.push_back(row.code);
    std::sort(menu.begin(), menu.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(menu, table);
    for (int option = 1; option <= int(npr.size()); ++option) {
        EXPECT_EQ(Korvel::Profile_Of(npr[std::size_t(option - 1)]).menu, option);
        p.Npr = npr[std::size_t(option - 1)];
        kit.calls.clear();
        kit.form_steps = {Button(300, 1)};
        Profile_Data_Dialog(e, 1);
        EXPECT_EQ(Count("Form_Put_Option(1107, " + std::to_string(option) + ")"), 1) << option;
        EXPECT_EQ(p.Npr, npr[std::size_t(option - 1)]);
    }
}

TEST_F(Job_Dialogs, ProfileDataWavelengthsOfTheAnodesAndDisabledFields) {
    Load("corundum_xray.kvc");
    Korvel::Pattern_Entry& p = pat(1);
    const auto& lines = LTCX_Element_Tables::Xray_Tube_Lines;
    const char* anodes[] = {"CR", "FE", "CU", "MO", "AG", "CO", "NI"};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(lines[std::size_t(k)].Anode, anodes[k]);
        // A stored Kalpha1 shows its anode; picking it fills its two lines and 0.5.
        p.Lambda1 = lines[std::size_t(k)].Kalpha1;
        kit.calls.clear();
        kit.form_steps = {Change(303, 1207, {{303, 1207, std::to_string(k + 2)}}), Button(300, 1)};
        p.Lambda2 = 9.0f, p.Ratio = -0.25f;
        Profile_Data_Dialog(e, 1);
        EXPECT_EQ(Count("Form_Put_Option(1207, " + std::to_string(k + 2) + ")"), 1) << anodes[k];
        EXPECT_EQ(Count("Form_Put_Real(1161, \"  0.2500\")"), 1);   // a negative ratio shown positive
        EXPECT_NEAR(p.Lambda1, lines[std::size_t(k)].Kalpha1, 1e-6);
        EXPECT_NEAR(p.Lambda2, lines[std::size_t(k)].Kalpha2, 1e-6);
        EXPECT_FLOAT_EQ(p.Ratio, 0.5f);
    }
    EXPECT_NEAR(lines[2].Kalpha1, 1.54059f, 1e-5f);
    // Single crystal: the wavelengths and Wdt are disabled and not stored.
    job().kvc.Cry = 1;
    p.Wdt = 7.5f, p.Lambda1 = 1.2345f;
    kit.form_steps = {Button(300, 1)};
    Profile_Data_Dialog(e, 1);
    EXPECT_FLOAT_EQ(p.Wdt, 7.5f);
    EXPECT_FLOAT_EQ(p.Lambda1, 1.2345f);
    // A time of flight pattern: the TOF labels, the incidence angle disabled.
    job().kvc.Cry = 0;
    p.Uni = 1, p.PSD = 3.5f;
    kit.calls.clear();
    kit.form_steps = {Button(300, 1, {{304, 1099, "bank.two.gss"}})};
    Profile_Data_Dialog(e, 1);
    EXPECT_EQ(Count("Form_Put_Text(1098, \"TOF_min:\")"), 1);
    EXPECT_GE(Count("Form_Field_State(1169, disabled)"), 1);
    EXPECT_FLOAT_EQ(p.PSD, 3.5f);
    // Typed as the control file names it: from the control file's folder.
    const auto& names = job().shell.CODEFIL;
    EXPECT_EQ(LTCX_Files::As_Named_In_Job(names[0], names[1]), "bank.two");
    EXPECT_EQ(job().shell.DATA_EXT[1], ".gss");
    // A range field without a number stores nothing.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(300, 1, {{304, 1099, "other.dat"}, {109, 1166, ""}}), Button(300, 2)};
    Profile_Data_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some fields are undefined"));
    EXPECT_EQ(LTCX_Files::As_Named_In_Job(names[0], names[1]), "bank.two");
}

TEST_F(Job_Dialogs, GeometryMapsTheResolutionFileAndItsRefusal) {
    Load("corundum_xray.kvc");
    Korvel::Pattern_Entry& p = pat(1);
    const std::array<int, 5> ilo = {0, 1, -1, 2, 3};
    EXPECT_EQ(Ilo_Values, ilo);
    const std::vector<std::pair<int, int>> res = {{0, 1108}, {1, 1295}, {2, 20001}, {3, 1296}, {4, 20002}, {-1, 1297}};
    job().shell.IRF_FILE_NAME[1] = "inst.irf";
    for (const auto& [value, radio] : res) {
        p.Res = value;
        kit.calls.clear();
        kit.form_steps = {Button(302, 1)};
        Geometry_Dialog(e, 1);
        EXPECT_EQ(Count("Form_Put_Radio(" + std::to_string(radio) + ")"), 1) << value;
        EXPECT_EQ(p.Res, value);
    }
    // Constant wavelength: the time-of-flight functions are off.
    EXPECT_GE(Count("Form_Field_State(1298, disabled)"), 1);
    EXPECT_GE(Count("Form_Field_State(1299, disabled)"), 1);
    // Nor and Iabscor both ways; Lobanov (5) keeps the stored Iabscor.
    const std::vector<std::pair<int, int>> nor = {{0, 1110}, {1, 1187}, {2, 1188}, {3, 1189}};
    for (const auto& [value, radio] : nor) {
        p.Nor = 0;
        kit.form_steps = {Change(301, radio, {{301, radio, "1"}}), Button(302, 1)};
        Geometry_Dialog(e, 1);
        EXPECT_EQ(p.Nor, value);
    }
    p.Uni = 1, p.Iabscor = 3;
    kit.calls.clear();
    kit.form_steps = {Button(302, 1, {{301, 1109, "5"}})};
    Geometry_Dialog(e, 1);
    EXPECT_EQ(Count("Form_Put_Option(1109, 4)"), 1);
    EXPECT_EQ(p.Iabscor, 3);
    p.Uni = 0;
    // A resolution function without a file: the message, nothing stored.
    p.Res = 0, p.Ilo = 0;
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(302, 1, {{121, 1295, "1"}, {121, 1185, ""}, {302, 1114, "4"}}), Button(302, 2)};
    Geometry_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Filename for IRF is neccessary"));
    EXPECT_EQ(p.Res, 0);
    EXPECT_EQ(p.Ilo, 0);
    // Disabled polarisation (Ilo 0) and single crystal keep the stored corrections.
    p.Rpolarz = 0.75f;
    job().kvc.Cry = 1;
    p.Cthm = 0.8f;
    kit.form_steps = {Button(302, 1)};
    Geometry_Dialog(e, 1);
    EXPECT_FLOAT_EQ(p.Rpolarz, 0.75f);
    EXPECT_FLOAT_EQ(p.Cthm, 0.8f);
}

TEST_F(Job_Dialogs, ContributionPagesKeepTheirValuesAndTheSignOfIrf) {
    Load("corundum_both.kvc");
    Korvel::Phase_Pattern_Entry& one = job().phase.In_Pattern(1, 1);
    Korvel::Phase_Pattern_Entry& two = job().phase.In_Pattern(1, 2);
    one.Irf = -4, two.Irf = 1, two.Brind = 0.875f;
    kit.calls.clear();
    // Page 2 switched off; page 1 left alone.
    kit.form_steps = {Button(168, 1, {{217, 1300, "0"}})};
    Contribution_Dialog(e, 1);
    for (int page = 218; page <= 222; ++page)
        EXPECT_EQ(Count("Form_Tab_Page_Enabled(1170, " + std::to_string(page) + ", off)"), 1) << page;
    EXPECT_EQ(Count("Form_Put_Option(1308, 6)"), 1);
    EXPECT_EQ(one.Irf, -4);
    EXPECT_EQ(one.Contribution, 1);
    EXPECT_EQ(two.Contribution, 0);
    EXPECT_EQ(two.Irf, 1);
    EXPECT_FLOAT_EQ(two.Brind, 0.875f);
    // Jtyp, Npr and Irf from the page; option 14 is Ikeda-Carpenter (13).
    const std::vector<std::pair<int, int>> jtyp = {{1301, 0}, {1302, 1}, {1303, -1}, {1304, 2}, {1305, 3}, {1306, -3}};
    for (const auto& [radio, value] : jtyp) {
        kit.form_steps = {Button(168, 1, {{216, radio, "1"}, {216, 1307, "14"}, {216, 1308, "3"}})};
        Contribution_Dialog(e, 1);
        EXPECT_EQ(one.Jtyp, value);
        EXPECT_EQ(one.Npr, 13);
        EXPECT_EQ(one.Irf, 1);
    }
    EXPECT_EQ(Irf_Values, (std::array<int, 6>{0, -1, 1, 2, 3, 4}));
}

// The job written and read back as kv2k reads it.
std::unique_ptr<Editor> Read_Back(Editor& x, Recording_Kit& kit, const std::string& path) {
    EXPECT_TRUE(Write_Control_File(x, path));
    auto y = std::make_unique<Editor>(kit);
    EXPECT_TRUE(Read_Control_File(*y, path)) << Read_All(path);
    return y;
}

TEST_F(Job_Dialogs, SymmetryBySymbolByOperatorsAndByGenerators) {
    Load("corundum_xray.kvc");
    Korvel::Phase_Entry& ph = job().phase.phase[0];
    int& isy = job().stfac.phase[0].Isy;
    job().phase.In_Pattern(1, 1).Irf = 1;
    // By symbol: a profile-matching phase given a new symbol loses its
    // reflection list; operators, centre and Laue class come from the group
    // (P n m a: 8 operators, centric, so 4 listed; Laue class mmm, option 3).
    kit.form_steps = {Button(148, 1, {{148, 1233, "P n m a"}})};
    Symmetry_Dialog(e, 1, 2);
    EXPECT_EQ(ph.SpaceGroup_Symbol, "P n m a");
    EXPECT_EQ(isy, 0);
    EXPECT_EQ(ph.Nsym, 4);
    EXPECT_EQ(ph.Cen, 2);
    EXPECT_EQ(ph.Laue, 3);
    EXPECT_EQ(job().phase.In_Pattern(1, 1).Irf, 0);
    // A symbol the group builder refuses stores nothing.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(148, 1, {{148, 1233, "Q 7 7"}}), Button(148, 2)};
    Symmetry_Dialog(e, 1, 0);
    EXPECT_TRUE(Box_Said("Error in the space group symbol"));
    EXPECT_EQ(ph.SpaceGroup_Symbol, "P n m a");

    // By operators: user defined, one operator of P -1 typed.
    kit.form_steps = {Change(148, 1236, {{148, 1233, "P -1"}, {148, 1236, "2"}}),
                      Button(148, 1, {{145, 1234, "1"}, {145, 1238, "1"}, {145, 1235, "1"}, {145, 1237, "x,y,z", 2, 1}})};
    Symmetry_Dialog(e, 1, 0);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(isy, -1);
    EXPECT_EQ(ph.Nsym, 1);
    EXPECT_EQ(ph.Cen, 2);
    EXPECT_EQ(ph.Magnetic_SG_Lines, std::vector<std::string>{"SYMM x,y,z"});
    auto r = Read_Back(e, kit, Here("ops.kvc"));
    EXPECT_EQ(r->job->stfac.phase[0].Isy, -1);
    EXPECT_EQ(r->job->phase.phase[0].Magnetic_SG_Lines, std::vector<std::string>{"SYMM x,y,z"});
    // An emptied operator cell: "Symmetry Operators undefined", nothing stored.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(148, 1, {{145, 1234, "2"}}), Button(148, 2)};
    Symmetry_Dialog(e, 1, 0);
    EXPECT_TRUE(Box_Said("Symmetry Operators undefined"));
    EXPECT_EQ(ph.Nsym, 1);

    // By generators: the lines kept as given when untouched, the keyword
    // kept when an operator is edited.
    ph.SpaceGroup_Symbol = "P 2/m";
    ph.Nsym = 2, ph.Cen = 1, ph.Laue = 2;
    ph.Magnetic_SG_Lines = {"GEN  -x,y,-z", "GEN  -x,-y,-z"};
    kit.calls.clear();
    kit.form_steps = {Button(148, 1)};
    Symmetry_Dialog(e, 1, 0);
    EXPECT_EQ(Count("Grid_Put_Text(1237, 5, 1, \"-x,-y,-z\")"), 1);
    EXPECT_EQ(ph.Magnetic_SG_Lines, (std::vector<std::string>{"GEN  -x,y,-z", "GEN  -x,-y,-z"}));
    kit.form_steps = {Button(148, 1, {{145, 1237, "x,-y,z", 2, 1}})};
    Symmetry_Dialog(e, 1, 0);
    EXPECT_EQ(ph.Magnetic_SG_Lines, (std::vector<std::string>{"GEN  x,-y,z", "GEN  -x,-y,-z"}));
    r = Read_Back(e, kit, Here("gen.kvc"));
    EXPECT_EQ(r->job->phase.phase[0].Magnetic_SG_Lines, (std::vector<std::string>{"GEN  x,-y,z", "GEN  -x,-y,-z"}));
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Job_Dialogs, ScatteringSetsByKindAndTheirRefusals) {
    Load("corundum_xray.kvc");
    Korvel::Pattern_Entry& p = pat(1);
    Korvel::Scatt_Factor x;
    x.Type = 0, x.Value1 = 0.25f, x.Value2 = 0.5f;
    x.Coeff = {1.1f, 2.2f, 3.3f, 4.4f, 5.5f, 6.6f, 7.7f, 8.8f, 0.123456f};
    p.Scatt = {x};
    p.Scatt_Names[0] = "Fe3";
    p.Nsc = 1;
    // An X-ray set of 9 coefficients survives OK with its digits.
    kit.calls.clear();
    kit.form_steps = {Button(122, 1)};
    Scattering_Sets_Dialog(e, 1);
    EXPECT_EQ(Count("Form_Integer_Range(1186, 0, 30)"), 1);
    ASSERT_EQ(p.Scatt.size(), 1u);
    EXPECT_TRUE(p.Scatt[0] == x);
    EXPECT_EQ(p.Nsc, 1);
    // A row of a label and four numbers: "Format is incompatible", nothing stored.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Change(122, 1186, {{122, 1186, "2"}}),
                      Button(122, 1, {{122, 1193, "Cu", 1, 2}, {122, 1193, "1", 2, 2}, {122, 1193, "2", 3, 2},
                                      {122, 1193, "3", 4, 2}, {122, 1193, "4", 5, 2}}),
                      Button(122, 2)};
    Scattering_Sets_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Format is incompatible"));
    EXPECT_EQ(p.Nsc, 1);
    // Neutron data: label and scattering length, kind 0.
    p.Job = 1;
    kit.calls.clear();
    kit.form_steps = {Button(122, 1, {{122, 1193, "", 3, 1}})};
    Scattering_Sets_Dialog(e, 1);
    EXPECT_EQ(Count("Grid_Put_Real(1193, 3, 1"), 0);
    EXPECT_EQ(p.Scatt[0].Type, 0);
    EXPECT_FLOAT_EQ(p.Scatt[0].Value1, 0.25f);
    // A table of 5 points: stored as 5 pairs (the file adds the closing -100).
    p.Job = 0;
    p.Scatt.clear();
    p.Nsc = 0;
    std::vector<Edit> table = {{122, 1189, "0"}, {122, 1192, "1"}, {122, 1297, "1"}, {122, 1194, "Ni", 1, 1},
                               {122, 1194, "0.1", 2, 1}, {122, 1194, "0.2", 3, 1}};
    for (int i = 1; i <= 5; ++i) {
        table.push_back({122, 1194, std::to_string(0.1 * i), 4, i});
        table.push_back({122, 1194, std::to_string(10 - i), 5, i});
    }
    kit.form_steps = {Change(122, 1297, table), Button(122, 1)};
    Scattering_Sets_Dialog(e, 1);
    ASSERT_EQ(p.Scatt.size(), 1u);
    EXPECT_EQ(p.Nsc, -1);
    EXPECT_EQ(p.Scatt[0].N_Pairs, 5);
    EXPECT_FLOAT_EQ(p.Scatt[0].Y[4], 5.0f);
    auto r = Read_Back(e, kit, Here("table.kvc"));
    EXPECT_TRUE(r->job->patt.pattern[0].Scatt == p.Scatt);
    // Three tables asked with two labelled: the dialog stays.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Change(122, 1297, {{122, 1297, "3"}}), Button(122, 1, {{122, 1194, "Co", 1, 7}, {122, 1194, "1", 2, 7},
                                                                             {122, 1194, "1", 3, 7}, {122, 1194, "0.1", 4, 7},
                                                                             {122, 1194, "2", 5, 7}}),
                      Button(122, 2)};
    Scattering_Sets_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Input values are incorrect"));
    EXPECT_EQ(p.Nsc, -1);
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Job_Dialogs, ScriptAddsAPatternWithItsFileAndResolutionAndKv2kReadsIt) {
    Load("corundum_xray.kvc");
    fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "korvel/resolution/tests/data/cw.irf", Here("cw.irf"));
    e.st.code = Here("corundum_xray");
    New_KVC(e);
    ASSERT_TRUE(e.st.new_file);
    kit.file_choices = {{true, Here("corundum_xray")}, {true, Here("cw")}};
    kit.save_choices = {{true, Here("made.kvc")}};
    kit.box_answers = {LTCX_UI::Answer::No};
    kit.form_steps = {Button(181, 1004),
                      Button(107, 1138),
                      Button(107, 1022),
                      Button(304, 1105),
                      Button(300, 1, {{109, 1107, "7"}}),
                      Button(107, 1039),
                      Change(121, 1295, {{121, 1295, "1"}}),
                      Button(121, 1105),
                      Button(302, 1),
                      Button(107, 1),
                      Button(181, 1005),
                      Button(101, 1138),
                      Button(101, 1, {{101, 1239, "Silicon"}})};
    while (!kit.form_steps.empty()) Handle_Message(e, kit.Wait_Form_Message());
    // The phase's group and cell (their dialogs come with the atoms).
    job().phase.phase[0].SpaceGroup_Symbol = "F d -3 m";
    job().profile.In_Pattern(1, 1).Cell = {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f};
    kit.form_steps = {Menu(40009)};
    Handle_Message(e, kit.Wait_Form_Message());
    EXPECT_FALSE(kit.script_ran_out);
    // The resolution file was read at once for the new job.
    EXPECT_FLOAT_EQ(job().irf.pattern[0].U_inst[0], 0.0012f);
    Editor r(kit);
    ASSERT_TRUE(Read_Control_File(r, Here("made.kvc"))) << Read_All(Here("made.kvc")) << (Box_Texts().empty() ? "" : Box_Texts().back());
    EXPECT_EQ(r.job->dims.NumPATT, 1);
    EXPECT_EQ(r.job->shell.IRF_FILE_NAME[1], Here("cw.irf"));
    EXPECT_EQ(r.job->patt.pattern[0].Res, 1);
    EXPECT_EQ(r.job->patt.pattern[0].Npr, 5);
    // One pattern keeps the single-pattern layout, whose head names the data
    // file as it stands beside the control file.
    EXPECT_NE(Read_All(Here("made.kvc")).find("DAT-file: corundum_xray.dat,"), std::string::npos)
        << Read_All(Here("made.kvc"));
    EXPECT_EQ(r.job->phase.phase[0].Name, "Silicon");
}

// ---- deleting against a job made without the pattern or phase --------------------------

// Distinct values in the slots that a file holds, by the original number of
// each pattern and phase.
void Mark(Korvel::Job_State& job, const std::vector<int>& patterns, const std::vector<int>& phases) {
    for (std::size_t s = 0; s < patterns.size(); ++s) {
        const int id = patterns[s], n = int(s) + 1;
        Korvel::Pattern_Entry& p = job.patt.pattern[s];
        p.Thmin = 5.0f + float(id), p.Bkpos = 40.0f + float(id), p.Lambda1 = 1.5f + 0.01f * float(id);
        p.Nex = 1, p.Exc_Low[0] = float(id), p.Exc_High[0] = 2.0f * float(id);
        job.kvc_frame.Pattern_Weight[s] = 1.0f;
        job.globals.value[Korvel::Pattern_Globals::Index(1, n)] = 0.01f * float(id);
        for (std::size_t f = 0; f < phases.size(); ++f) {
            const int ph = int(f) + 1;
            job.phase_params.value[Korvel::Phase_Params::Index(ph, 1, n)] = float(10 * phases[f] + id);
            job.phase.In_Pattern(ph, n).Ph_Shift = 0;
            job.phase.In_Pattern(ph, n).Brind = 0.5f + 0.01f * float(10 * phases[f] + id);
            job.phase.In_Pattern(ph, n).Contribution = 1;
            job.kvc_frame.Bragg_R(ph, n) = float(phases[f] + id);
        }
    }
    for (std::size_t f = 0; f < phases.size(); ++f) {
        job.phase.phase[f].Name = "phase " + std::to_string(phases[f]);
        job.phase.phase[f].ATZ = 100.0f * float(phases[f]);
    }
    // Each phase's first atom at x = 0.1 times its number.
    int first = 0;
    for (std::size_t f = 0; f < phases.size(); ++f) {
        job.atoms.value[Korvel::Atom_Tables::Index(first + 1, 1)] = 0.1f * float(phases[f]);
        first += job.phase.phase[f].Nat;
    }
}

struct Deletes : Job_Dialogs {
    // corundum_both (two patterns, one phase) with `copies` of pattern
    // `from` and `phase_copies` of phase 1 after its own.
    std::unique_ptr<Editor> Made(int pattern_from, int copies, int phase_copies) {
        auto x = std::make_unique<Editor>(kit);
        EXPECT_TRUE(Read_Control_File(*x, Here("corundum_both.kvc")));
        Korvel::Job_State& j = *x->job;
        if (pattern_from > 0) j.dims.NumPATT = pattern_from;  // the copy lands just after
        for (int c = 0; c < copies; ++c) {
            EXPECT_EQ(Korvel::COPY_PATTERN(j, pattern_from), Korvel::Slot_Status::done);
            ++j.dims.NumPATT;
        }
        for (int c = 0; c < phase_copies; ++c) {
            EXPECT_EQ(Korvel::COPY_PHASE(j, 1), Korvel::Slot_Status::done);
            ++j.kvc.Nph;
        }
        return x;
    }
    // Written as job.kvc of folder `dir`, read back: the job as kv2k reads the saved file.
    std::unique_ptr<Editor> Saved(Editor& x, const std::string& dir) {
        fs::create_directories(Here(dir));
        for (const char* data : {"corundum_xray.dat", "corundum_neutron.dat"})
            fs::copy_file(Here(data), Here(dir + "/" + data));
        EXPECT_TRUE(Write_Control_File(x, Here(dir + "/job.kvc")));
        auto y = std::make_unique<Editor>(kit);
        EXPECT_TRUE(Read_Control_File(*y, Here(dir + "/job.kvc")));
        return y;
    }
    void Expect_Same(Editor& a, Editor& b) {
        // The path of each file read, and its data files as it names them
        // (each from its own folder).
        for (Editor* e : {&a, &b}) {
            auto& names = e->job->shell.CODEFIL;
            for (std::size_t n = 1; n < names.size(); ++n) names[n] = LTCX_Files::As_Named_In_Job(names[0], names[n]);
        }
        b.job->shell.CODEFIL[0] = a.job->shell.CODEFIL[0];
        std::string all;
        for (const std::string& d : Korvel::Compare_Job_States(*a.job, *b.job)) all += d + "\n";
        EXPECT_EQ(all, "");
    }
};

TEST_F(Deletes, PatternTwoOfThreeSavesAsTheJobWithoutIt) {
    Load("corundum_both.kvc");
    // Three patterns: X-ray, neutron, X-ray again; delete the neutron one.
    auto a = Made(0, 0, 0);
    a->job->dims.NumPATT = 2;
    ASSERT_EQ(Korvel::COPY_PATTERN(*a->job, 1), Korvel::Slot_Status::done);
    a->job->dims.NumPATT = 3;
    Mark(*a->job, {1, 2, 3}, {1});
    // Two patterns, both X-ray: the copy over the neutron slot.
    auto b = Made(1, 1, 0);
    Mark(*b->job, {1, 3}, {1});
    kit.form_steps = {Button(107, 1140), Button(107, 1139), Button(107, 1)};
    Patterns_Dialog(*a);
    EXPECT_EQ(a->job->dims.NumPATT, 2);
    EXPECT_FALSE(kit.script_ran_out);
    auto ra = Saved(*a, "a"), rb = Saved(*b, "b");
    Expect_Same(*ra, *rb);
    EXPECT_EQ(Read_All(Here("a/job.kvc")), Read_All(Here("b/job.kvc")));
}

TEST_F(Deletes, PhaseTwoOfThreeSavesAsTheJobWithoutItAndItsAtoms) {
    Load("corundum_both.kvc");
    auto a = Made(0, 0, 2);
    auto b = Made(0, 0, 1);
    Mark(*a->job, {1, 2}, {1, 2, 3});
    Mark(*b->job, {1, 2}, {1, 3});
    const int nat = a->job->phase.phase[0].Nat;
    ASSERT_GE(nat, 1);
    kit.form_steps = {Button(101, 1140), Button(101, 1139), Button(101, 1)};
    Phases_Dialog(*a);
    EXPECT_EQ(a->job->kvc.Nph, 2);
    EXPECT_FLOAT_EQ(a->job->atoms.value[Korvel::Atom_Tables::Index(nat + 1, 1)], 0.3f);
    auto ra = Saved(*a, "a"), rb = Saved(*b, "b");
    Expect_Same(*ra, *rb);
    EXPECT_EQ(Read_All(Here("a/job.kvc")), Read_All(Here("b/job.kvc")));
}

}  // namespace
}  // namespace Tabrell::Testing

// The editor's model after its reset, the refinement-code cells, and the
// refinement dialog with its pages, as recorded kit calls.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "model/kvc_model.hpp"
#include "ui/frame.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

using LTCX_UI::Colour;
using LTCX_UI::Field_State;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Grid_Column;
using LTCX_UI::Grid_Column_Kind;
using Korvel::Phase_Params;

// Every default row of the editor's reset, over all 7 pattern slots, after
// the values were spoiled.
TEST(Editor_Model, ResetOfASevenSlotJobGivesTheEditorsDefaults) {
    Korvel::Job_State job(Korvel::NPATT_EDITOR);
    ASSERT_EQ(job.npatt, 7);
    ASSERT_EQ(job.patt.pattern.size(), 7u);
    for (auto& p : job.patt.pattern) {
        p.Job = p.Npr = p.Prf = p.Iabscor = p.Ioc = p.Nsc = p.Ins = p.Ana = p.Anm = p.Ratio_Sign = 9;
        p.Thmin = p.Step = p.Cthm = p.AsyLim = p.Rpolarz = p.muR2 = p.PSD = p.Sent0 = p.Plot_Low = p.Plot_High = 9;
        p.Exc_Low[3] = p.Exc_High[29] = p.Bkg_Pos[376] = 9;
    }
    job.kvc.Nph = job.kvc.NCY = job.kvc.Kvc = job.kvc.Pattern_to_plot = 9;
    job.kvc.Eps = job.kvc.R_at = 9;
    job.phase_params.value[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 9;
    job.phase.phase[15].Max_dst = 9;
    Korvel::INIT_ALL_VALUES(job);
    EXPECT_EQ(std::tuple(job.kvc.Nph, job.kvc.NCY, job.kvc.Kvc, job.kvc.Mat, job.kvc.Pattern_to_plot),
              std::tuple(1, 1, 1, 0, 1));
    EXPECT_EQ(std::tuple(job.kvc.Dum, job.kvc.Ias, job.kvc.Cry, job.kvc.Nre, job.kvc.NLI), std::tuple(0, 0, 0, 0, 0));
    EXPECT_FLOAT_EQ(job.kvc.Eps, 0.1f);
    for (float r : {job.kvc.R_at, job.kvc.R_an, job.kvc.R_pr, job.kvc.R_gl}) EXPECT_FLOAT_EQ(r, 1.0f);
    for (std::size_t n = 0; n < 7; ++n) {
        const auto& p = job.patt.pattern[n];
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(std::tuple(p.Job, p.Npr, p.Prf, p.Iabscor, p.Ioc), std::tuple(2, 7, 1, 2, 1));
        EXPECT_EQ(std::tuple(p.Nba, p.Nex, p.Iwg, p.Ilo, p.Ste, p.Uni, p.Cor, p.Nor), std::tuple(0, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(std::tuple(p.Ipr, p.Ppl, p.Ls1, p.Ls2, p.Ls3, p.Hkl, p.Fou), std::tuple(0, 0, 0, 0, 0, 0, 0));
        EXPECT_FLOAT_EQ(p.Thmin, 1.0f);
        EXPECT_FLOAT_EQ(p.Step, 0.02f);
        EXPECT_FLOAT_EQ(p.Thmax, 150.0f);
        EXPECT_FLOAT_EQ(p.Cthm, 0.91f);
        EXPECT_FLOAT_EQ(p.Bkpos, 40.0f);
        EXPECT_FLOAT_EQ(p.Wdt, 8.0f);
        EXPECT_EQ(std::tuple(p.Nsc, p.Ins, p.Ana, p.Anm, p.Ratio_Sign), std::tuple(0, 0, 0, 0, 0));
        for (float v : {p.muR, p.AsyLim, p.Rpolarz, p.muR2, p.PSD, p.Sent0, p.Plot_Low, p.Plot_High, p.Exc_Low[3],
                        p.Exc_High[29], p.Bkg_Pos[376]})
            EXPECT_FLOAT_EQ(v, 0.0f);
        // Copper K-alpha 1 and 2 in the first slot only.
        EXPECT_FLOAT_EQ(p.Lambda1, n == 0 ? 1.54056f : 0.0f);
        EXPECT_FLOAT_EQ(p.Lambda2, n == 0 ? 1.54439f : 0.0f);
        EXPECT_FLOAT_EQ(p.Ratio, n == 0 ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(p.Lambda1_Weight, n == 0 ? 1.0f : 0.0f);
    }
    const float first[] = {0.001f, 0.004133f, -0.007618f, 0.006255f, 0.018961f};
    const int slots[] = {1, 3, 4, 5, 15};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, slots[k], 1)], first[k]);
        EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(2, slots[k], 1)], 0.0f);
        EXPECT_FLOAT_EQ(job.phase_params.value[Phase_Params::Index(1, slots[k], 2)], 0.0f);
    }
    EXPECT_EQ(job.phase.In_Pattern(1, 1).Jtyp, 2);
    EXPECT_EQ(job.phase.In_Pattern(2, 1).Jtyp, 0);
    EXPECT_EQ(job.phase.In_Pattern(1, 2).Jtyp, 0);
    for (const auto& ph : job.phase.phase) {
        EXPECT_FLOAT_EQ(ph.Max_dst, 2.5f);
        EXPECT_FLOAT_EQ(ph.Max_Amplitude, 2.0f);
        EXPECT_EQ(std::tuple(ph.Nat, ph.Nvk, ph.Furth), std::tuple(0, 0, 0));
    }
}

TEST(Code_Cells, SplitCodeGivesNumberAndMultiplier) {
    const std::tuple<float, int, float> cases[] = {{21.0f, 2, 1.0f}, {-30.5f, 3, -0.5f}, {-21.0f, 2, -1.0f},
                                                   {20.5f, 2, 0.5f}, {0.0f, 0, 0.0f}};
    for (const auto& [code, n, m] : cases) {
        const Korvel::Code_Parts p = Korvel::Split_Code(code);
        EXPECT_EQ(p.n, n) << code;
        EXPECT_NEAR(p.m, m, 1e-5f) << code;
    }
}

// A job with codes shared over atoms, phases and patterns.
struct Coded_Job {
    Korvel::Job_State job{Korvel::NPATT_EDITOR};
    Coded_Job() {
        job.kvc.Nph = 2;
        job.dims.NumPATT = 2;
        job.phase.phase[0].Nat = 2;
        job.phase.phase[1].Nat = 1;
        auto atom = [&](int i, int k) -> float& { return job.atoms.code[Korvel::Atom_Tables::Index(i, k)]; };
        atom(1, 1) = 31.0f;   // shared with atom 2
        atom(2, 1) = 31.0f;
        atom(3, 2) = 41.0f;   // alone
        atom(1, 4) = 21.5f;   // shared with a global of pattern 2
        job.globals.code[Korvel::Pattern_Globals::Index(1, 2)] = 21.0f;
        job.phase_params.code[Phase_Params::Index(2, 3, 2)] = -51.0f;  // shared with phase 1 in pattern 1
        job.phase_params.code[Phase_Params::Index(1, 3, 1)] = 50.5f;
        atom(3, 5) = 61.0f;   // alone: atom 4 belongs to no phase
        atom(4, 5) = 61.0f;
    }
};

TEST(Code_Cells, StateOfACodeCountsItsNumberOverTheWholeModel) {
    Coded_Job c;
    const Code_Counts counts = Count_Codes(c.job);
    const std::pair<float, const char*> cases[] = {
        {0.0f, "fixed"},   {0.0005f, "fixed"}, {0.002f, "refin"}, {-1.0f, "refin"}, {1.0005f, "refin"},
        {31.0f, "refco"},  {41.0f, "refin"},   {21.5f, "refco"},  {21.0f, "refco"}, {-51.0f, "refco"},
        {61.0f, "refin"},  {5.0f, "refin"}};
    for (const auto& [code, state] : cases) EXPECT_EQ(Code_State(counts, code), state) << code;
}

LTCX_UI::Form_Template Grid_Form() {
    LTCX_UI::Form_Template t;
    t.id = 500;
    LTCX_UI::Form_Control g;
    g.id = 77;
    g.kind = Form_Control_Kind::Grid;
    for (int k = 0; k < 2; ++k) {
        Grid_Column value, box;
        value.title = "Value", value.kind = Grid_Column_Kind::Real, value.format = "(f10.5)";
        box.title = "Refine", box.kind = Grid_Column_Kind::Check_Box;
        g.columns.push_back(value);
        g.columns.push_back(box);
    }
    t.controls.push_back(g);
    return t;
}

TEST_F(Editor_Test, CodeCellsShowClickRefineAllFixAllAndStore) {
    kit.Form_Load(Grid_Form());
    kit.Grid_Rows(77, 2);
    Put_Code_Cell(kit, 77, 1, 1, 0.25, "refco", "(f10.5)");
    Put_Code_Cell(kit, 77, 3, 1, 1.5, "fixed", "(f10.5)");
    Put_Code_Cell_Simple(kit, 77, 1, 2, -2.0, 31.0f, "(f10.5)");
    EXPECT_EQ(kit.Form_Text(500, 77, 1, 1), "   0.25000");
    EXPECT_EQ(kit.Form_Colour(500, 77, 1, 1), (Colour{255, 0, 0}));
    EXPECT_EQ(kit.Form_Text(500, 77, 2, 1), "1");
    EXPECT_EQ(kit.Form_Colour(500, 77, 3, 1), (Colour{0, 0, 0}));
    EXPECT_EQ(kit.Form_Text(500, 77, 4, 1), "0");
    EXPECT_EQ(kit.Form_Colour(500, 77, 1, 2), (Colour{0, 0, 255}));
    // A click on the box of the fixed value: shown blue and checked.
    const int cell = LTCX_UI::Pack_Cell(4, 1);
    kit.Grid_Put_Check(77, 4, 1, true);
    Grid_Code_Click(e, {LTCX_UI::Form_Message_Kind::Field_Changed, 500, cell, cell, 77}, 2, "(f10.5)");
    EXPECT_EQ(kit.Form_Colour(500, 77, 3, 1), (Colour{0, 0, 255}));
    EXPECT_FLOAT_EQ(e.scratch_code, 1.0f);
    // A value column or a move between cells changes nothing.
    kit.calls.clear();
    const int value_cell = LTCX_UI::Pack_Cell(3, 1);
    Grid_Code_Click(e, {LTCX_UI::Form_Message_Kind::Field_Changed, 500, value_cell, value_cell, 77}, 2, "(f10.5)");
    Grid_Code_Click(e, {LTCX_UI::Form_Message_Kind::Field_Changed, 500, cell, value_cell, 77}, 2, "(f10.5)");
    EXPECT_TRUE(kit.Calls_Named("Grid_Put_Real").empty());
    // Fix All, with one empty value cell skipped; then Refine All.
    kit.Grid_Put_Text(77, 3, 2, "");
    Set_All_Codes(kit, 77, 2, 4, false, "(f10.5)");
    EXPECT_EQ(kit.Form_Colour(500, 77, 1, 1), (Colour{0, 0, 0}));
    EXPECT_EQ(kit.Form_Text(500, 77, 2, 1), "0");
    EXPECT_EQ(kit.Form_Text(500, 77, 3, 2), "");
    Set_All_Codes(kit, 77, 2, 4, true, "(f10.5)");
    EXPECT_EQ(kit.Form_Colour(500, 77, 1, 2), (Colour{0, 0, 255}));
    EXPECT_EQ(kit.Form_Text(500, 77, 2, 1), "1");
    // OK: a set box keeps a numbered code, marks a bare one with 1; clear gives 0.
    float kept = -41.5f, bare = 0.0f, cleared = 31.0f;
    Get_Code_Cell(kit, 77, 2, 1, kept);
    Get_Code_Cell(kit, 77, 4, 1, bare);
    kit.Grid_Put_Check(77, 2, 2, false);
    Get_Code_Cell(kit, 77, 2, 2, cleared);
    EXPECT_EQ(std::tuple(kept, bare, cleared), std::tuple(-41.5f, 1.0f, 0.0f));
}

// The refinement dialog: what it shows and stores, its pages, the atoms dialog of a phase.
TEST_F(Editor_Test, RefinementDialogShowsStoresAndGreysItsPages) {
    e.st.code = Here("corundum_both");
    Example("corundum_both.kvc");
    Load_KVC(e);
    Korvel::Job_State& job = *e.job;
    ASSERT_EQ(job.dims.NumPATT, 2);
    job.kvc.Dum = 3;
    job.patt.pattern[1].Iwg = 1;
    job.patt.pattern[0].Iwg = 3;
    const int iwg2_before = job.patt.pattern[1].Iwg;
    kit.calls.clear();
    kit.form_steps = {
        Button(263, 1034),  // Atoms: the crystal-structure dialog, cancelled
        Button(174, 2),
        {{{104, 1051, "125"}}, {Form_Message_Kind::Tab_Changed, 104, 1051, 125}},
        Button(104, 1, {{104, 1059, "0"}, {104, 1041, "3"}, {104, 1045, "12"}, {125, 1211, "1"}, {125, 1094, "4000"}})};
    kit.box_answers = {LTCX_UI::Answer::Ok};
    Refinement_Dialog(e);
    EXPECT_EQ(Count("Form_Load(174"), 1);
    EXPECT_EQ(Count("Form_Field_State(1041, disabled)"), 1);  // Dum 3 greys the combo
    EXPECT_EQ(Count("Form_Tab_Page_Enabled(1051, 151, off)"), 1);
    EXPECT_EQ(Count("Form_Tab_Page_Enabled(1093, 262, off)"), 1);
    EXPECT_EQ(Count("Form_Tab_Page_Enabled(1093, 337, off)"), 1);  // every phase slot has a page
    EXPECT_EQ(Count("Form_Field_State(1192, disabled)"), 1);      // pattern 3 of the phase page
    EXPECT_EQ(job.kvc.Dum, 2);
    EXPECT_EQ(job.kvc.NCY, 12);
    EXPECT_EQ(job.patt.pattern[1].Iwg, 2);
    EXPECT_EQ(job.patt.pattern[1].Ste, 1000);  // the kit clamps to the range
    EXPECT_EQ(job.patt.pattern[0].Iwg, 3);     // no button for 3: kept
    EXPECT_NE(iwg2_before, job.patt.pattern[1].Iwg);
    EXPECT_TRUE(e.st.modified);
    EXPECT_EQ(kit.Forms_Loaded(), std::vector<int>{});
}

// The fields the refinement dialog binds to the control file's described
// lines: each names a row of its block, is shown as the writer writes it
// (the row's field) and stores what was typed where the row holds it.
TEST_F(Editor_Test, RefinementDialogFieldsFollowTheRowsOfTheControlFile) {
    for (const Field_Cell& c : Bound_Field_Cells()) ASSERT_NE(Korvel::Kvc_Field_Named(c.block, c.field), nullptr) << c.field;
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Load_KVC(e);
    Korvel::Job_State& job = *e.job;
    job.kvc.Eps = 0.125f, job.kvc.R_gl = 0.875f, job.patt.pattern[0].Ste = 3;
    kit.calls.clear();
    kit.form_steps = {Button(104, 1, {{104, 1045, "21"}, {104, 1052, "0.65"}, {124, 1094, "7"}})};
    Refinement_Dialog(e);
    // F5.2 rounds half away from zero, as the control file's writer.
    EXPECT_EQ(Count("Form_Put_Real(1049, \" 0.13\")"), 1);
    EXPECT_EQ(Count("Form_Put_Real(1055, \" 0.88\")"), 1);
    EXPECT_EQ(Count("Form_Put_Integer(1094, 3)"), 1);
    EXPECT_EQ(std::tuple(job.kvc.NCY, job.kvc.R_at, job.patt.pattern[0].Ste), std::tuple(21, 0.65f, 7));
}

// Every field of the job, output and cycle lines, and of a pattern's
// instrument, range and zero lines, is shown by the editor,
// bound to its row or by a control of a dialog that has it, or left as read
// for a reason written beside it: a row added to those lines and forgotten
// by the editor fails here by its name, and so does an entry whose row or
// control is not there.
TEST(Editor_Rows, EveryFieldOfTheJobAndPatternLinesIsEditedOrKeptOnPurpose) {
    using Korvel::Kvc_Block;
    std::map<std::pair<Kvc_Block, std::string_view>, int> listed;
    for (const Field_Cell& c : Bound_Field_Cells()) ++listed[{c.block, c.field}];
    const auto has_control = [](const std::vector<LTCX_UI::Form_Template>& forms, int id) {
        for (const LTCX_UI::Form_Template& t : forms)
            for (const LTCX_UI::Form_Control& c : t.controls)
                if (c.id == id) return true;
        return false;
    };
    for (const Row_In_Editor& r : Rows_In_Editor()) {
        SCOPED_TRACE(std::string(r.field));
        EXPECT_NE(Korvel::Kvc_Field_Named(r.block, r.field), nullptr) << "no such row";
        EXPECT_FALSE(r.why.empty());
        ++listed[{r.block, r.field}];
        if (r.how == Row_Edit::Kept) {
            EXPECT_EQ(r.forms, nullptr);
            continue;
        }
        ASSERT_NE(r.forms, nullptr);
        EXPECT_TRUE(has_control(r.forms(), r.id)) << "no control " << r.id << " in the dialog's forms";
    }
    // A binding shows its row's format, or one of its own set beside the
    // row's format it departs from: a row whose width or decimals change
    // fails here by name until its dialog is looked at again.
    std::vector<Field_Cell> bound = Bound_Field_Cells();
    bound.push_back(Synchrotron_Polarisation_Cell);
    for (const Field_Cell& c : bound) {
        const Korvel::Kvc_Field* row = Korvel::Kvc_Field_Named(c.block, c.field);
        ASSERT_NE(row, nullptr) << c.field;
        if (c.own_format.empty()) {
            EXPECT_EQ(Bound_Format(c), Field_Format(*row)) << c.field;
            continue;
        }
        EXPECT_EQ(c.row_format, Field_Format(*row)) << c.field << ": its row's format is no longer the one its dialog's own was set beside";
        EXPECT_NE(c.own_format, c.row_format) << c.field << ": a format of its own that is its row's";
        EXPECT_EQ(Bound_Format(c), c.own_format) << c.field;
        EXPECT_FALSE(c.why.empty()) << c.field;
    }
    for (Kvc_Block block : {Kvc_Block::Job_Line, Kvc_Block::Output_Flags, Kvc_Block::Cycle_Line, Kvc_Block::Wavelength_Line,
                            Kvc_Block::Tof_Line, Kvc_Block::Range_Angle, Kvc_Block::Range_Energy, Kvc_Block::Range_Tof,
                            Kvc_Block::Zero_Angle, Kvc_Block::Zero_Tof, Kvc_Block::Zero_Energy})
        for (const Korvel::Kvc_Field& f : Korvel::Kvc_Fields(block)) {
            const int n = listed[{block, f.name}];
            EXPECT_EQ(n, 1) << f.name << (n == 0 ? ": neither bound nor listed in Rows_In_Editor" : ": listed twice");
        }
}

// The data and geometry dialogs of a pattern show each bound field's value,
// where its row holds it, in the binding's format, for a pattern of each
// kind; read back unchanged, every value is kept to its last bit.
TEST_F(Editor_Test, PatternDialogsShowTheirFieldsAsTheirBindingsSay) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Load_KVC(e);
    Korvel::Job_State& job = *e.job;
    Korvel::Pattern_Entry& p = job.patt.pattern[0];
    for (const int uni : {0, 1, 2})
        for (const int ilo : {2, 3}) {
            SCOPED_TRACE("Uni " + std::to_string(uni) + ", Ilo " + std::to_string(ilo));
            p.Uni = uni, p.Ilo = ilo;
            std::vector<const Field_Cell*> data, geometry;
            if (uni == 0)
                for (const Field_Cell& c : Wavelength_Cells) data.push_back(&c);
            else data.push_back(&Tof_Cells[0]);
            for (const Field_Cell& c : Range_Cells(uni)) data.push_back(&c);
            for (const Field_Cell& c : Geometry_Cells)
                if ((uni == 0 || c.id != 1183) && c.id != 1095) geometry.push_back(&c);
            geometry.push_back(ilo == 2 ? &Geometry_Cells[1] : &Synchrotron_Polarisation_Cell);
            // Values of more digits than any format shows, in the dialogs' ranges.
            float v = 0.1234567f;
            for (const auto* cells : {&data, &geometry})
                for (const Field_Cell* c : *cells) Cell_Real(job, 1, p, *c) = (v += 1.0f);
            const Korvel::Pattern_Entry before = p;
            for (const auto* cells : {&data, &geometry}) {
                kit.calls.clear();
                kit.form_steps = {Button(cells == &data ? 300 : 302, 1)};
                if (cells == &data) Profile_Data_Dialog(e, 1);
                else Geometry_Dialog(e, 1);
                for (const Field_Cell* c : *cells) {
                    const std::string text = LTCX_UI::Real_Field_Text(Cell_Real(job, 1, p, *c), Bound_Format(*c));
                    EXPECT_EQ(Count("Form_Put_Real(" + std::to_string(c->id) + ", \"" + text + "\")"), 1)
                        << c->field << " not shown as " << Bound_Format(*c);
                    EXPECT_EQ(Cell_Real(job, 1, p, *c), Cell_Real(job, 1, const_cast<Korvel::Pattern_Entry&>(before), *c))
                        << c->field;
                }
            }
        }
}

TEST_F(Editor_Test, PhasePageFollowsTheFirstContributingPattern) {
    Korvel::Job_State& job = *e.job;
    job.dims.NumPATT = 3;
    job.kvc.Nph = 1;
    job.phase.In_Pattern(1, 2).Contribution = 1;
    job.phase.In_Pattern(1, 3).Contribution = 1;
    job.phase.In_Pattern(1, 2).Irf = 4;
    job.stfac.phase[0].Jbt = -2;
    kit.Form_Load(Refinement_Form(), Refinement_Pages());
    Show_Phase_Page(e, 1);
    EXPECT_EQ(kit.Form_Text(263, 1191), "1");
    EXPECT_EQ(kit.Form_State(263, 1190), Field_State::Disabled);
    EXPECT_EQ(kit.Form_State(263, 1193), Field_State::Disabled);
    EXPECT_EQ(kit.Form_Text(263, 1271), "Intensities");
    EXPECT_EQ(kit.Form_State(263, 1346), Field_State::Disabled);
    EXPECT_EQ(kit.Form_State(263, 1034), Field_State::Disabled);
    EXPECT_EQ(kit.Form_State(263, 1273), Field_State::Enabled);
    job.kvc.Cry = 1;
    Show_Pattern_Page(e, 1);
    for (int id : {1125, 1127, 1126}) EXPECT_EQ(kit.Form_State(124, id), Field_State::Disabled);
}

}  // namespace
}  // namespace Tabrell::Testing

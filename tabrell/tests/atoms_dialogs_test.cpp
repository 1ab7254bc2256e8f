// The atoms dialogs driven by recorded scripts: what each cell shows and
// stores, a new atom count with the later phases' atoms kept, a refused OK
// that stores nothing, and the kinds of thermal factor.
#include <filesystem>

#include "model/kvc_model.hpp"
#include "control_file/phase/tests/phase_reading.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

using Korvel::Atom_Tables;
using LTCX_UI::Field_State;
using Edit = Recording_Kit::Form_Edit;
namespace fs = std::filesystem;

Recording_Kit::Form_Step Atom_Count(int n) {
    return {{{174, 1356, std::to_string(n)}}, {Form_Message_Kind::Field_Changed, 174, 1356, 1356}};
}

class Atoms_Test : public Editor_Test {
  protected:
    // The corundum job with its phase copied twice: three phases of two
    // atoms, those of phases 2 and 3 told apart by label, values and
    // operator range.
    void Three_Phases() {
        Prepare(e);
        Prepare(second);
        original = second.job.get();
    }
    void Prepare(Editor& x) {
        ASSERT_TRUE(Read_Control_File(x, Example("corundum_neutron.kvc")));
        for (int p = 2; p <= 3; ++p) {
            ASSERT_EQ(Korvel::COPY_PHASE(*x.job, 1), Korvel::Slot_Status::done);
            x.job->kvc.Nph = p;
        }
        Atom_Tables& A = x.job->atoms;
        for (int i = 3; i <= 6; ++i) {
            A.Label[std::size_t(i - 1)] = "Q" + std::to_string(i);
            for (int k = 1; k <= 5; ++k) A.value[Atom_Tables::Index(i, k)] = 0.01f * float(10 * i + k);
            A.In[std::size_t(i - 1)] = 1, A.Fin[std::size_t(i - 1)] = i;
        }
        x.st.modified = false;
    }
    // Atom `now` of the edited job is atom `was` of the original in every field the file holds.
    void Expect_Same_Atom(int now, int was) {
        const Atom_Tables &A = e.job->atoms, &B = original->atoms;
        SCOPED_TRACE("atom " + std::to_string(now) + " from " + std::to_string(was));
        EXPECT_EQ(A.Label[std::size_t(now - 1)], B.Label[std::size_t(was - 1)]);
        EXPECT_EQ(A.Species[std::size_t(now - 1)], B.Species[std::size_t(was - 1)]);
        for (int k = 1; k <= Korvel::NAT_P; ++k) {
            EXPECT_EQ(A.value[Atom_Tables::Index(now, k)], B.value[Atom_Tables::Index(was, k)]) << k;
            EXPECT_EQ(A.code[Atom_Tables::Index(now, k)], B.code[Atom_Tables::Index(was, k)]) << k;
        }
        EXPECT_EQ(A.In[std::size_t(now - 1)], B.In[std::size_t(was - 1)]);
        EXPECT_EQ(A.Fin[std::size_t(now - 1)], B.Fin[std::size_t(was - 1)]);
        EXPECT_EQ(A.N_t[std::size_t(now - 1)], B.N_t[std::size_t(was - 1)]);
    }
    // Saved and read again, the file holds the model.
    void Expect_Saved_As_Held() {
        const std::string path = Here("corundum_neutron.kvc");  // the job's own name
        ASSERT_TRUE(Write_Control_File(e, path));
        Editor b(kit);
        ASSERT_TRUE(Read_Control_File(b, path));
        std::string all;
        for (const std::string& d : Korvel::Compare_Job_States(*e.job, *b.job)) all += d + "\n";
        EXPECT_EQ(all, "");
    }
    Editor second{kit};
    Korvel::Job_State* original = nullptr;
};

TEST_F(Atoms_Test, RowsAddedTypedAndRefinedWithTheLaterPhasesAtomsKept) {
    Three_Phases();
    // Two rows added; the first OK finds row 4's X empty and the dialog stays.
    std::vector<Edit> rows = {{174, 1353, "Fe", 1, 3}, {174, 1353, "FE", 2, 3}, {174, 1353, "0.125", 3, 3},
                              {174, 1353, "1", 4, 3},  {174, 1353, "0.25", 5, 3}, {174, 1353, "0.5", 7, 3},
                              {174, 1353, "0.7", 9, 3}, {174, 1353, "1", 11, 3},  {174, 1353, "Mn", 1, 4},
                              {174, 1353, "MN", 2, 4}, {174, 1353, "0", 5, 4},    {174, 1353, "0", 7, 4},
                              {174, 1353, "0.4", 9, 4}, {174, 1353, "0.5", 11, 4}};
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Atom_Count(4), Button(174, 1, rows), Button(174, 1, {{174, 1353, "0.75", 3, 4}})};
    Edit_Atoms_Nuclear(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Said("Some cells are undefined (II)"));
    EXPECT_EQ(Count("Form_Load(174"), 1);
    const Atom_Tables& A = e.job->atoms;
    ASSERT_EQ(e.job->phase.phase[0].Nat, 4);
    EXPECT_EQ(A.Label[2], "Fe");
    EXPECT_EQ(A.Species[3], "MN");
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(3, 1)], 0.125f);
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(3, 1)], 1.0f);   // its box ticked
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(3, 2)], 0.0f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(4, 1)], 0.75f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(4, 5)], 0.5f);
    EXPECT_EQ(A.N_t[3], 0);
    // The first two atoms stay as read; phases 2 and 3 follow with theirs.
    for (int i = 1; i <= 2; ++i) Expect_Same_Atom(i, i);
    for (int i = 3; i <= 6; ++i) Expect_Same_Atom(i + 2, i);
    Expect_Saved_As_Held();

    // Shrunk to one atom: the rest follow it.
    kit.form_steps = {Atom_Count(1), Button(174, 1)};
    Edit_Atoms_Nuclear(e, 1);
    ASSERT_EQ(e.job->phase.phase[0].Nat, 1);
    EXPECT_EQ(e.job->phase.phase[1].Nat, 2);
    Expect_Same_Atom(1, 1);
    for (int i = 3; i <= 6; ++i) Expect_Same_Atom(i - 1, i);
    Expect_Saved_As_Held();
}

TEST_F(Atoms_Test, CancelAndARefusedOkLeaveTheModel) {
    Three_Phases();
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(174, 1, {{174, 1353, "x", 3, 1}, {174, 1353, "0.9", 5, 2}}), Button(174, 2)};
    Edit_Atoms_Nuclear(e, 2);
    EXPECT_TRUE(Box_Said("Some cells are undefined (II)"));
    kit.form_steps = {Atom_Count(0), Button(174, 2)};
    Edit_Atoms_Nuclear(e, 3);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *original).empty());
    EXPECT_FALSE(e.st.modified);
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Atoms_Test, KindsOfThermalFactorAndTheSecondGrid) {
    Three_Phases();
    Atom_Tables& A = e.job->atoms;
    // Atom 2 anisotropic with its betas; atom 1 given an N_t no option shows.
    for (Editor* x : {&e, &second}) {
        Atom_Tables& X = x->job->atoms;
        X.N_t[1] = 2;
        for (int m = 0; m < 6; ++m) X.value[Atom_Tables::Index(2, 13 + m)] = 0.001f * float(m + 1);
        X.code[Atom_Tables::Index(2, 15)] = 1.0f;
        X.N_t[0] = 3;
    }
    kit.form_steps = {Button(174, 1)};
    Edit_Atoms_Nuclear(e, 1);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *original).empty());
    // On the opening: one row in grid 1354 titled by its atom, the B cell locked.
    EXPECT_EQ(Count("Grid_Rows(1354, 1)"), 1);
    EXPECT_EQ(Count("Grid_Label_Row(1354, 1, \"Atom #  2\")"), 1);
    EXPECT_EQ(Count("Grid_Cell_State(1353, 9, 2, read-only)"), 1);

    // Atom 1 made "SpecFormFactor": a second row with F1..F14, values typed;
    // atom 2 "BIso -> BAniso": its betas are no longer read and stay.
    const int changed = LTCX_UI::Pack_Cell(13, 1);
    kit.form_steps = {{{{174, 1353, "SpecFormFactor", 13, 1}, {174, 1353, "BIso -> BAniso", 13, 2}},
                       {Form_Message_Kind::Field_Changed, 174, changed, changed, 1353}},
                      Button(174, 1, {{174, 1354, "2.5", 27, 1}, {174, 1354, "1", 28, 1}})};
    Edit_Atoms_Nuclear(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(A.N_t[0], 4);
    EXPECT_EQ(A.N_t[1], -2);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(1, 32)], 2.5f);
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(1, 32)], 1.0f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 15)], 0.003f);
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(2, 15)], 1.0f);
}

TEST_F(Atoms_Test, RefineAndFixButtonsSetOnlyTheBoxes) {
    Three_Phases();
    // Positions and B refined, then everything fixed, then positions again.
    kit.form_steps = {Button(174, 1269), Button(174, 1509), Button(174, 1)};
    Edit_Atoms_Nuclear(e, 2);
    const Atom_Tables& A = e.job->atoms;
    for (int i = 3; i <= 4; ++i) {
        for (int k = 1; k <= 4; ++k) EXPECT_NE(A.code[Atom_Tables::Index(i, k)], 0.0f) << i << " " << k;
        EXPECT_EQ(A.code[Atom_Tables::Index(i, 5)], original->atoms.code[Atom_Tables::Index(i, 5)]);
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(A.value[Atom_Tables::Index(i, k)], original->atoms.value[Atom_Tables::Index(i, k)]);
    }
    kit.form_steps = {Button(174, 1343), Button(174, 1)};
    Edit_Atoms_Nuclear(e, 2);
    for (int i = 3; i <= 4; ++i)
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(A.code[Atom_Tables::Index(i, k)], 0.0f) << i << " " << k;
}

TEST_F(Atoms_Test, ConicalAtomsMomentsAndConesWithARowAdded) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        x->job->stfac.phase[1].Jbt = 5;
        for (int k = 6; k <= 10; ++k) x->job->atoms.value[Atom_Tables::Index(4, k)] = 0.5f * float(k);
    }
    kit.box_answers = {LTCX_UI::Answer::Ok};
    // A third row: its moment left empty at the first OK (the dialog stays), then typed.
    std::vector<Edit> row = {{183, 1360, "Co", 1, 3}, {183, 1360, "CO", 2, 3}};
    for (int c = 3; c <= 11; c += 2) row.push_back({183, 1360, "0.5", c, 3});
    for (int c = 3; c <= 9; c += 2) row.push_back({183, 1440, "1.5", c, 3});
    kit.form_steps = {Atom_Count(3), Button(183, 1, row), Button(183, 1, {{183, 1440, "2.5", 1, 3}, {183, 1440, "1", 2, 3}})};
    kit.form_steps[0].edits[0].form = 183;
    kit.form_steps[0].message.form = 183;
    Atoms_Dialog(e, 2);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Said("Some Cells are undefined"));
    const Atom_Tables& A = e.job->atoms;
    ASSERT_EQ(e.job->phase.phase[1].Nat, 3);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(5, 6)], 2.5f);
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(5, 6)], 1.0f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(5, 10)], 1.5f);
    EXPECT_EQ(A.Label[4], "Co");
    for (int i = 1; i <= 4; ++i) Expect_Same_Atom(i, i);
    for (int i = 5; i <= 6; ++i) Expect_Same_Atom(i + 1, i);
}

TEST_F(Atoms_Test, MagneticAtomsMomentsOrBasisCoefficients) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        x->job->stfac.phase[0].Jbt = 1;
        for (int k = 6; k <= 15; ++k) x->job->atoms.value[Atom_Tables::Index(2, k)] = 0.25f * float(k);
    }
    // Moments: Mag and Iz of atom 2 typed, its MPhase refined.
    kit.form_steps = {Button(178, 1, {{178, 1357, "3", 3, 2}, {178, 1358, "-1.5", 11, 2}, {178, 1358, "1", 14, 2}})};
    Atoms_Dialog(e, 1);
    const Atom_Tables& A = e.job->atoms;
    EXPECT_EQ(A.Mag[1], 3);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 11)], -1.5f);
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(2, 12)], 1.0f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 13)], 3.25f);  // B11 as it was
    // Basis functions: the moments grid greyed, C7 in parameter 13 and MPhase in 12.
    e.job->stfac.phase[0].Isy = -2;
    kit.form_steps = {Button(178, 1, {{178, 1272, "7.5", 13, 2}, {178, 1272, "0.5", 19, 2}})};
    Atoms_Dialog(e, 1);
    EXPECT_EQ(Count("Form_Field_State(1358, disabled)"), 1);
    EXPECT_EQ(Count("Form_Load(178"), 2);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 13)], 7.5f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 12)], 0.5f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 11)], -1.5f);
    // An empty Mag cell in a new row refuses OK; Cancel then leaves the count.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    Recording_Kit::Form_Step grow = Atom_Count(3);
    grow.edits[0].form = grow.message.form = 178;
    kit.form_steps = {grow, Button(178, 1, {{178, 1357, "", 3, 3}}), Button(178, 2)};
    Atoms_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some Cells are undefined"));
    EXPECT_EQ(e.job->phase.phase[0].Nat, 2);
    EXPECT_FALSE(kit.script_ran_out);
    for (int i = 3; i <= 6; ++i) Expect_Same_Atom(i, i);
}

// A field-change message of cell (column, row) of a grid.
Recording_Kit::Form_Step Cell_Changed(int form, int grid, int column, int row, const std::string& text) {
    const int cell = LTCX_UI::Pack_Cell(column, row);
    return {{{form, grid, text, column, row}}, {Form_Message_Kind::Field_Changed, form, cell, cell, grid}};
}

TEST_F(Atoms_Test, NuclearMagneticAtomsKindsPickTheirRows) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        x->job->stfac.phase[0].Jbt = 10;
        x->job->atoms.N_t[0] = 5;  // Biso -> BAniso: no secondary row, kept
        for (int k = 6; k <= 18; ++k) x->job->atoms.value[Atom_Tables::Index(2, k)] = 0.5f * float(k);
    }
    // Unchanged: the model as it was.
    kit.form_steps = {Button(185, 1)};
    Atoms_Dialog(e, 1);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *original).empty());
    EXPECT_EQ(Count("Form_Field_State(1363, disabled)"), 1);
    // Atom 2 made "Mag + Aniso": a row in both grids; its Mag, a moment and a beta typed.
    kit.form_steps = {Cell_Changed(185, 1362, 15, 2, "Mag + Aniso"),
                      Button(185, 1, {{185, 1362, "3", 3, 2}, {185, 1363, "2.5", 1, 1}, {185, 1363, "1", 2, 1},
                                      {185, 1364, "0.004", 11, 1}})};
    Atoms_Dialog(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    const Atom_Tables& A = e.job->atoms;
    EXPECT_EQ(Count("Grid_Label_Row(1363, 1, \"Atom #2\")"), 1);
    EXPECT_EQ(A.N_t[1], 3);
    EXPECT_EQ(A.N_t[0], 5);
    EXPECT_EQ(A.Mag[1], 3);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 6)], 2.5f);
    EXPECT_FLOAT_EQ(A.code[Atom_Tables::Index(2, 6)], 1.0f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 7)], 3.5f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 18)], 0.004f);
    for (int i = 3; i <= 6; ++i) Expect_Same_Atom(i, i);
    // Form factors: F1..F14 in the second grid; an empty cell keeps the dialog.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Cell_Changed(185, 1362, 15, 1, "Form Factor"), Button(185, 1, {{185, 1364, "", 27, 1}}),
                      Button(185, 1, {{185, 1364, "7", 27, 1}})};
    Atoms_Dialog(e, 1);
    EXPECT_TRUE(Box_Said("Some Cells are undefined"));
    EXPECT_EQ(A.N_t[0], 4);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(1, 32)], 7.0f);
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Atoms_Test, ModulatedAtomsWavesWithDepAndDvek) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        x->job->stfac.phase[0].Jbt = 15;
        x->job->atoms.N_t[1] = 3;
        x->job->atoms.Nki[1] = 1;
        x->job->atoms.Dep[Atom_Tables::Component_Index(2, 1)] = 1;
    }
    kit.form_steps = {Button(189, 1)};
    Atoms_Dialog(e, 1);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *original).empty());
    EXPECT_EQ(Count("Grid_Rows(1368, 1)"), 1);
    // Two waves for atom 1: the second into parameters 26 to 32 with its Dep and Dvek.
    kit.form_steps = {Cell_Changed(189, 1365, 16, 1, "2"),
                      Button(189, 1, {{189, 1368, "0.3", 1, 2}, {189, 1368, "0.7", 13, 2}, {189, 1368, "1", 15, 2},
                                      {189, 1368, "1", 16, 2}, {189, 1368, "0.9", 1, 3}})};
    Atoms_Dialog(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    const Atom_Tables& A = e.job->atoms;
    EXPECT_EQ(Count("Grid_Rows(1368, 3)"), 1);
    EXPECT_EQ(A.Nki[0], 2);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(1, 26)], 0.3f);
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(1, 32)], 0.7f);
    EXPECT_EQ(A.Dep[Atom_Tables::Component_Index(1, 2)], 1);
    EXPECT_EQ(A.Dvek[Atom_Tables::Component_Index(1, 2)], 1);
    EXPECT_EQ(A.Dep[Atom_Tables::Component_Index(1, 1)], 0);
    // Atom 2's wave moved down a row and is still its own.
    EXPECT_FLOAT_EQ(A.value[Atom_Tables::Index(2, 19)], 0.9f);
    EXPECT_EQ(A.Dep[Atom_Tables::Component_Index(2, 1)], 1);
    for (int i = 3; i <= 6; ++i) Expect_Same_Atom(i, i);
    // Seven waves run past the atom's parameters, and waves over form
    // factors share them: both refused, the dialog stays; Cancel.
    const Atom_Tables kept = e.job->atoms;
    kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    kit.form_steps = {Cell_Changed(189, 1365, 16, 2, "7"), Button(189, 1),
                      Cell_Changed(189, 1365, 15, 1, "Form Factor"), Button(189, 1), Button(189, 2)};
    Atoms_Dialog(e, 1);
    EXPECT_EQ(Count("Show_Message_Box"), 2);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(e.job->atoms == kept);
}

TEST_F(Atoms_Test, SashDescriptionsFollowTheirAtomsAcrossPhases) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        Atom_Tables& X = x->job->atoms;
        auto& f = x->job->formf;
        for (int i : {2, 4}) X.Species[std::size_t(i - 1)] = "SASH", X.N_t[std::size_t(i - 1)] = 4;
        f.Sash[0] = {"ylmp", 2, {}, {}};
        f.Sash[0].Indices[1] = {3, 2, -1};
        f.Sash[1] = {"klj", 1, {}, {}};
        f.Sash[1].Indices[0] = {4, 1, 0};
        for (auto* d : {&f.Sash[0], &f.Sash[1]})
            for (int k = 0; k < 3; ++k) d->Matrix[std::size_t(k)][std::size_t(k)] = 1.0f;
        f.N_Sash = 2;
        X.Spc[1] = 1, X.Spc[3] = 2;
    }
    kit.form_steps = {Button(174, 1)};
    Edit_Atoms_Nuclear(e, 2);  // phase 2 shows the second description
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *original).empty());
    // The grid's columns: the kind of harmonics a drop-down, the matrix
    // rows as reals, the count a spin, twelve index columns.
    using LTCX_UI::Grid_Column_Kind;
    ASSERT_FALSE(kit.loaded_templates.empty());
    const LTCX_UI::Form_Control* grid = nullptr;
    for (const LTCX_UI::Form_Control& c : kit.loaded_templates.back().controls)
        if (c.id == 1355) grid = &c;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->columns.size(), 19u);
    const std::pair<const char*, Grid_Column_Kind> heads[] = {
        {"SASH-Type", Grid_Column_Kind::Combo}, {"Matrix", Grid_Column_Kind::Text},
        {"j=1", Grid_Column_Kind::Real},        {"j=2", Grid_Column_Kind::Real},
        {"j=3", Grid_Column_Kind::Real},        {"N. Coeff.", Grid_Column_Kind::Integer},
        {"Indices", Grid_Column_Kind::Text}};
    for (std::size_t k = 0; k < 19; ++k) {
        const LTCX_UI::Grid_Column& c = grid->columns[k];
        const std::string title = k < 7 ? heads[k].first : "#" + std::to_string(k - 6);
        EXPECT_EQ(c.title, title) << k + 1;
        EXPECT_EQ(c.kind, k < 7 ? heads[k].second : Grid_Column_Kind::Integer) << k + 1;
        if (c.kind == Grid_Column_Kind::Real) {
            EXPECT_EQ(c.format, "(f8.4)") << k + 1;
        }
    }
    EXPECT_EQ(grid->columns[0].items, (std::vector<std::string>{"Spherical", "Cubic"}));
    EXPECT_EQ(Count("Grid_Rows(1355, 3)"), 1);
    EXPECT_EQ(Count("Grid_Put_Text(1355, 1, 1, \"Cubic\")"), 1);
    EXPECT_EQ(Count("Grid_Put_Text(1355, 7, 2, \"j\")"), 1);
    EXPECT_EQ(Count("Grid_Cell_State(1355, 8, 3, read-only)"), 1);
    // Atom 1 of phase 1 made a SASH atom: three new rows before atom 2's; a
    // count of 13 is refused, then a cubic description of one harmonic.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    const int cell = LTCX_UI::Pack_Cell(13, 1);
    std::vector<Edit> rows = {{174, 1355, "Cubic", 1, 1}, {174, 1355, "13", 6, 1}};
    for (int j = 1; j <= 3; ++j)
        for (int c = 3; c <= 5; ++c) rows.push_back({174, 1355, c - 2 == j ? "1" : "0", c, j});
    rows.push_back({174, 1355, "6", 8, 1});
    rows.push_back({174, 1355, "2", 8, 2});
    kit.form_steps = {{{{174, 1353, "SASH", 2, 1}, {174, 1353, "SpecFormFactor", 13, 1}},
                       {Form_Message_Kind::Field_Changed, 174, cell, cell, 1353}},
                      Button(174, 1, rows), Button(174, 1, {{174, 1355, "1", 6, 1}})};
    Edit_Atoms_Nuclear(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Said("Some cells are undefined (III)"));
    EXPECT_EQ(Count("Grid_Rows(1355, 6)"), 1);
    const auto& f = e.job->formf;
    ASSERT_EQ(f.N_Sash, 3);
    EXPECT_EQ(f.Sash[0].Kind, "klj");
    EXPECT_EQ(f.Sash[0].N_Harm, 1);
    EXPECT_EQ(f.Sash[0].Indices[0], (std::array<int, 3>{6, 2, 0}));
    EXPECT_FLOAT_EQ(f.Sash[0].Matrix[2][2], 1.0f);
    EXPECT_EQ(f.Sash[1], original->formf.Sash[0]);
    EXPECT_EQ(f.Sash[2], original->formf.Sash[1]);
    EXPECT_EQ(e.job->atoms.Spc[0], 1);
    EXPECT_EQ(e.job->atoms.Spc[1], 2);
    EXPECT_EQ(e.job->atoms.Spc[3], 3);
}

// What was typed in the second and third grids stays when the atom count
// goes up and back down (the rows are laid out again for the atoms).
TEST_F(Atoms_Test, TypedCellsOfTheSecondAndSashGridsStayWhenTheCountChanges) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        Atom_Tables& X = x->job->atoms;
        auto& f = x->job->formf;
        X.Species[1] = "SASH", X.N_t[1] = 4, X.Spc[1] = 1;
        X.N_t[0] = 2;  // betas in the second grid
        f.Sash[0] = {"ylmp", 1, {}, {}};
        for (int k = 0; k < 3; ++k) f.Sash[0].Matrix[std::size_t(k)][std::size_t(k)] = 1.0f;
        f.N_Sash = 1;
    }
    std::string shown_sash, shown_beta;
    kit.on_form_step = [&] {
        shown_sash = kit.Grid_Get_Text(1355, 3, 1);
        shown_beta = kit.Grid_Get_Text(1354, 1, 1);
    };
    kit.form_steps = {{{{174, 1355, "0.5", 3, 1}, {174, 1354, "0.00123", 1, 1}, {174, 1356, "3"}},
                       {Form_Message_Kind::Field_Changed, 174, 1356, 1356}},
                      Atom_Count(2), Button(174, 1)};
    Edit_Atoms_Nuclear(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(shown_sash, "0.5");  // as the OK step finds the grid
    EXPECT_EQ(shown_beta, "0.00123");
    EXPECT_FLOAT_EQ(e.job->formf.Sash[0].Matrix[0][0], 0.5f);
    EXPECT_FLOAT_EQ(e.job->formf.Sash[0].Matrix[1][1], 1.0f);
    EXPECT_FLOAT_EQ(e.job->atoms.value[Atom_Tables::Index(1, 13)], 0.00123f);
    EXPECT_EQ(e.job->phase.phase[0].Nat, 2);
}

TEST_F(Atoms_Test, APhaseOfMoreAtomsThanTheGridIsMadeForKeepsThemAll) {
    Three_Phases();
    for (Editor* x : {&e, &second}) {
        ASSERT_EQ(Korvel::RESIZE_PHASE_ATOMS(*x->job, 1, 600), Korvel::Slot_Status::done);
        for (int i = 1; i <= 600; ++i) x->job->atoms.Label[std::size_t(i - 1)] = "L" + std::to_string(i);
    }
    kit.form_steps = {Button(174, 1)};
    Edit_Atoms_Nuclear(e, 1);
    EXPECT_EQ(e.job->phase.phase[0].Nat, 600);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *original).empty());
    EXPECT_EQ(Count("Grid_Rows(1353, 600)"), 1);
}

TEST_F(Atoms_Test, AtomsButtonOpensTheDialogOfTheStructureKind) {
    Three_Phases();
    e.job->stfac.phase[1].Jbt = -2;
    e.job->stfac.phase[2].Jbt = 3;
    kit.form_steps = {Button(174, 2)};
    Atoms_Dialog(e, 2);
    EXPECT_EQ(Count("Form_Load(174"), 1);
    EXPECT_EQ(Count("Form_Load(174, \"Atoms Information: Phase  2  \")"), 1);
    Atoms_Dialog(e, 3);  // no atoms dialog for this kind
    EXPECT_EQ(Count("Form_Load("), 1);
    EXPECT_FALSE(kit.script_ran_out);
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// A rigid-body phase "O", "C1", "C2", "C3", "N1", "N2" (Ca and C0 free
// beside them in the second case), its group records on the first atoms.
class Rigid_Test : public Editor_Test {
  protected:
    void Prepare(Editor& x, const std::vector<std::string>& labels) {
        ASSERT_TRUE(Read_Control_File(x, Example("corundum_neutron.kvc")));
        ASSERT_EQ(Korvel::RESIZE_PHASE_ATOMS(*x.job, 1, int(labels.size())), Korvel::Slot_Status::done);
        x.job->stfac.phase[0].Jbt = 4;
        Atom_Tables& A = x.job->atoms;
        for (int i = 1; i <= int(labels.size()); ++i) {
            A.Label[std::size_t(i - 1)] = labels[std::size_t(i - 1)];
            A.Species[std::size_t(i - 1)] = labels[std::size_t(i - 1)].substr(0, 1);
            for (int k = 1; k <= 15; ++k) A.value[Atom_Tables::Index(i, k)] = float(i) + 0.01f * float(k);
            A.Spc[std::size_t(i - 1)] = 10 * i;  // a field the dialog does not show
        }
        x.st.modified = false;
    }
    void Prepare_Both(const std::vector<std::string>& labels) {
        Prepare(e, labels);
        Prepare(second, labels);
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> r;
        for (int i = 1; i <= e.job->phase.phase[0].Nat; ++i) r.push_back(e.job->atoms.Label[std::size_t(i - 1)]);
        return r;
    }
    float Value(int i, int k) const { return e.job->atoms.value[Atom_Tables::Index(i, k)]; }
    // The job saved at `path` read twice; dialog `form` on phase 1 closed
    // with OK leaves the model equal and the saved file byte-identical.
    void Expect_Closed_Unchanged(const std::string& path, int form) {
        Editor a(kit), b(kit);
        ASSERT_TRUE(Read_Control_File(a, path)) << ::testing::PrintToString(Box_Texts());
        ASSERT_TRUE(Read_Control_File(b, path));
        ASSERT_TRUE(Write_Control_File(a, path));
        ASSERT_TRUE(Write_Control_File(b, path));
        const std::string before = Read_All(path);
        kit.form_steps = {Button(form, 1)};
        Atoms_Dialog(a, 1);
        EXPECT_FALSE(kit.script_ran_out);
        EXPECT_EQ(Count("Form_Load(" + std::to_string(form)), 1);
        std::string all;
        for (const std::string& d : Korvel::Compare_Job_States(*a.job, *b.job)) all += d + "\n";
        EXPECT_EQ(all, "");
        ASSERT_TRUE(Write_Control_File(a, path));
        EXPECT_EQ(Read_All(path), before);
        kit.calls.clear();
    }
    Editor second{kit};
};

TEST_F(Rigid_Test, LabelsGroupTheAtomsIntoFreeAtomsAndBlocks) {
    struct Case {
        std::vector<std::string> labels;
        std::vector<std::string> calls;  // each made once
    };
    const Case cases[] = {
        {{"O", "C1", "C2", "C3", "N1", "N2"},
         {"Grid_Rows(1361, 1)", "Grid_Rows(1407, 2)", "Grid_Rows(1408, 5)", "Grid_Put_Text(1407, 1, 2, \"N\")",
          "Grid_Put_Integer(1407, 2, 1, 3)", "Grid_Label_Row(1408, 4, \"#2\")"}},
        // "Ca" and "C0" free, "Ph1" opens block "Ph", "C2x" continues it, "Ph1a" opens another.
        {{"Ca", "Ph1", "C2x", "C0", "Ph1a", "X12"},
         {"Grid_Rows(1361, 2)", "Grid_Put_Text(1361, 1, 2, \"C0\")", "Grid_Rows(1407, 2)",
          "Grid_Put_Text(1407, 1, 1, \"Ph\")", "Grid_Put_Integer(1407, 2, 2, 2)"}},
    };
    for (const Case& c : cases) {
        Editor a(kit), b(kit);
        Prepare(a, c.labels);
        Prepare(b, c.labels);
        kit.calls.clear();
        kit.form_steps = {Button(167, 1)};
        Atoms_Dialog(a, 1);
        EXPECT_FALSE(kit.script_ran_out);
        for (const std::string& call : c.calls) EXPECT_EQ(Count(call), 1) << call;
        // Closed unchanged: the model as it was.
        EXPECT_TRUE(Korvel::Compare_Job_States(*a.job, *b.job).empty());
    }
}

TEST_F(Rigid_Test, OkWritesFreeAtomsFirstWithEveryRecordMovedAndBlocksRelabelled) {
    // A free atom after the blocks; block N's X0 typed, block C renamed "Q":
    // the same atoms keep their order, the block's atoms all get the new X0.
    Prepare_Both({"C1", "C2", "N1", "N2", "O"});
    kit.form_steps = {Button(167, 1, {{167, 1407, "0.75", 3, 2}, {167, 1407, "Q", 1, 1}})};
    Atoms_Dialog(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Q1", "Q2", "N1", "N2", "O"}));
    EXPECT_FLOAT_EQ(Value(3, 12), 0.75f);
    EXPECT_FLOAT_EQ(Value(4, 12), 0.75f);
    EXPECT_FLOAT_EQ(Value(4, 13), 4.13f);  // not typed: its own
    EXPECT_FLOAT_EQ(Value(2, 12), 1.12f);  // renamed: its atoms take the block's record
    EXPECT_TRUE(e.st.modified);
    // A second free atom: the list is written anew, free atoms first, every
    // record going with its atom (Spc 50 was the last atom's).
    kit.form_steps = {{{{167, 1411, "2"}}, {Form_Message_Kind::Field_Changed, 167, 1411, 1411}},
                      Button(167, 1, {{167, 1361, "S", 1, 2}, {167, 1361, "S", 2, 2}, {167, 1361, "0.1", 3, 2},
                                      {167, 1361, "0.2", 5, 2}, {167, 1361, "0.3", 7, 2}, {167, 1361, "1", 9, 2},
                                      {167, 1361, "1", 11, 2}})};
    Atoms_Dialog(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"O", "S", "Q1", "Q2", "N1", "N2"}));
    const Atom_Tables& A = e.job->atoms;
    EXPECT_EQ(e.job->phase.phase[0].Nat, 6);
    EXPECT_EQ(A.Spc[0], 50);
    EXPECT_EQ(A.Spc[1], 0);
    EXPECT_EQ(A.Spc[2], 10);
    EXPECT_EQ(A.Spc[5], 40);
    EXPECT_FLOAT_EQ(Value(1, 1), 5.01f);
    EXPECT_FLOAT_EQ(Value(2, 3), 0.3f);
    EXPECT_FLOAT_EQ(Value(6, 12), 0.75f);
    EXPECT_FLOAT_EQ(Value(6, 9), 4.09f);
}

TEST_F(Rigid_Test, UndefinedCellsKeepTheDialogOpenAndStoreNothing) {
    Prepare_Both({"O", "C1", "C2", "C3", "N1", "N2"});
    kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    // Block N raised to 3 atoms: the new row of grid 1408 is empty; then an
    // empty free cell; then Cancel.
    const int cell = LTCX_UI::Pack_Cell(2, 2);
    kit.form_steps = {{{{167, 1407, "3", 2, 2}}, {Form_Message_Kind::Field_Changed, 167, cell, cell, 1407}},
                      Button(167, 1),
                      Button(167, 1, {{167, 1361, "", 3, 1}}),
                      Button(167, 2)};
    Atoms_Dialog(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(Count("Grid_Rows(1408, 6)"), 1);
    EXPECT_TRUE(Box_Said("Some Cells are undefined in ridig blocks area"));
    EXPECT_TRUE(Box_Said("Some Cells are undefined in free atoms area"));
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *second.job).empty());
    EXPECT_FALSE(e.st.modified);
    // The new row filled: N3 stored after N2, with the block's record.
    kit.form_steps = {{{{167, 1407, "3", 2, 2}}, {Form_Message_Kind::Field_Changed, 167, cell, cell, 1407}},
                      Button(167, 1, {{167, 1408, "N", 1, 6}, {167, 1408, "1.5", 2, 6}, {167, 1408, "90", 4, 6},
                                      {167, 1408, "120", 6, 6}, {167, 1408, "0.5", 8, 6}, {167, 1408, "1", 10, 6}})};
    Atoms_Dialog(e, 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"O", "C1", "C2", "C3", "N1", "N2", "N3"}));
    EXPECT_FLOAT_EQ(Value(7, 9), 1.5f);
    EXPECT_FLOAT_EQ(Value(7, 12), Value(5, 12));
    EXPECT_EQ(e.job->atoms.Spc[6], 0);
}

TEST_F(Rigid_Test, SavedJobRoundTripUnchanged) {
    // Free atoms after the blocks, a third atom numbered 11: written, read,
    // opened and closed with OK, the model and the saved file stay.
    Prepare_Both({"O", "OW", "C1", "C2", "C11", "N1", "N2", "Fe"});
    const std::string path = Here("corundum_neutron.kvc");
    ASSERT_TRUE(Write_Control_File(e, path));
    Expect_Closed_Unchanged(path, 167);
}

// The rigid-body phase (every kind of block) and the symmetry-mode phase of
// korvel's tests put into a whole job: each atoms dialog closed
// with OK leaves the model and the saved file as they were.
TEST_F(Rigid_Test, NoChangeRoundTripOfThePhaseFragments) {
    const fs::path data = fs::path(KORVEL_SOURCE_ROOT) / "korvel/control_file/phase/tests/data";
    int k = 0;
    for (const char* name : {"rigid_phase.kvc", "mode_phase.kvc"}) {
        SCOPED_TRACE(name);
        Editor x(kit);
        ASSERT_TRUE(Read_Control_File(x, Example("corundum_neutron.kvc")));
        ASSERT_TRUE(Korvel::Testing::Read_Phases(*x.job, Read_All(data / name)));
        const std::string path = Here("job" + std::to_string(k++) + ".kvc");
        // The phase put in keeps the count of the job it replaced: a save
        // may say that kv2k finds numbers without a code.
        kit.box_answers = {LTCX_UI::Answer::Ok};
        ASSERT_TRUE(Write_Control_File(x, path));
        kit.box_answers.clear();
        kit.script_ran_out = false;
        const int j = std::abs(x.job->stfac.phase[0].Jbt);
        ASSERT_TRUE(j == 4 || j == 6);
        Expect_Closed_Unchanged(path, j == 4 ? 167 : 115);
    }
}

TEST_F(Rigid_Test, SymmetryModesAmplitudesAddedAndVectorsRefused) {
    const fs::path data = fs::path(KORVEL_SOURCE_ROOT) / "korvel/control_file/phase/tests/data";
    ASSERT_TRUE(Read_Control_File(e, Example("corundum_neutron.kvc")));
    ASSERT_TRUE(Korvel::Testing::Read_Phases(*e.job, Read_All(data / "mode_phase.kvc")));
    const auto value = [&](int k) { return e.job->phase_params.value[Korvel::Phase_Params::Index(1, k, 1)]; };
    const auto code = [&](int k) { return e.job->phase_params.code[Korvel::Phase_Params::Index(1, k, 1)]; };
    const Korvel::Phase_Modes& pm = e.job->modes.phase[0];
    ASSERT_EQ(pm.N_amplitudes, 3);
    ASSERT_EQ(e.job->phase.phase[0].Furth, 5);  // two occupational amplitudes after the three
    // An empty Vx in vector row 2 keeps the dialog; then a fourth amplitude.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(115, 1, {{115, 1065, "", 4, 2}}),
                      Button(115, 1, {{115, 1065, "0.000000", 4, 2}, {115, 1061, "4"}, {115, 1066, "A4", 1, 4},
                                      {115, 1066, "0.5", 2, 4}, {115, 1066, "1", 3, 4}, {115, 1066, "2", 4, 4}})};
    Atoms_Dialog(e, 1);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Said("Some cells are undefined (III)"));
    EXPECT_EQ(pm.N_amplitudes, 4);
    EXPECT_EQ(e.job->phase.phase[0].Furth, 6);
    EXPECT_EQ(e.job->phase.phase[0].N_phase_params, 103);
    EXPECT_EQ(pm.Further_Param_Labels[3], "A4");
    EXPECT_FLOAT_EQ(value(101), 0.5f);
    EXPECT_FLOAT_EQ(code(101), 1.0f);
    EXPECT_EQ(pm.Mode_Output_Flags[3], 2);
    EXPECT_FLOAT_EQ(value(98), 0.125f);
    // The occupational amplitudes moved up one with their codes and labels.
    EXPECT_FLOAT_EQ(value(102), 0.01f);
    EXPECT_FLOAT_EQ(code(102), 31.0f);
    EXPECT_EQ(pm.Further_Param_Labels[4], "O1");
    EXPECT_EQ(pm.Vector_Modes.size(), 3u);
    EXPECT_FLOAT_EQ(pm.Vector_Modes[1].V[2], -1.0f);
    // Saved and read again: the same model.
    const std::string path = Here("corundum_neutron.kvc");  // the job's own name
    ASSERT_TRUE(Write_Control_File(e, path));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, path));
    std::string all;
    for (const std::string& d : Korvel::Compare_Job_States(*e.job, *b.job)) all += d + "\n";
    EXPECT_EQ(all, "");
}

TEST_F(Rigid_Test, FixAllAndRefineButtons) {
    Prepare_Both({"O", "C1", "C2"});
    kit.form_steps = {Button(167, 1269), Button(167, 1509), Button(167, 1)};
    Atoms_Dialog(e, 1);
    const Atom_Tables& A = e.job->atoms;
    for (int k : {1, 2, 3, 4}) EXPECT_NE(A.code[Atom_Tables::Index(1, k)], 0.0f) << k;
    for (int k : {9, 10, 11, 12, 7, 4}) EXPECT_NE(A.code[Atom_Tables::Index(2, k)], 0.0f) << k;
    EXPECT_EQ(A.code[Atom_Tables::Index(2, 5)], 0.0f);
    kit.form_steps = {Button(167, 1343), Button(167, 1)};
    Atoms_Dialog(e, 1);
    // Every code the dialog shows (the block atoms' X, Y, Z follow from the block).
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(A.code[Atom_Tables::Index(1, k)], 0.0f) << k;
    for (int i = 2; i <= 3; ++i)
        for (int k : {4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(A.code[Atom_Tables::Index(i, k)], 0.0f) << i << " " << k;
}

}  // namespace
}  // namespace Tabrell::Testing

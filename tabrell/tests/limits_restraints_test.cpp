// The range-limit and linear-restraint pages of the restraints dialog: the
// refined parameters offered by name, rows added, typed, refused and
// stored, and the saved file read back.
#include "model/kvc_model.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

using Edit = Recording_Kit::Form_Edit;

// One scripted step: the value goes into the control first, then the dialog gets the message that
// the field changed. The same id stands in both places of the message, which marks an edit inside
// one control and not a move between two.
Recording_Kit::Form_Step Changed(int form, int id, const std::string& value) {
    return {{{form, id, value}}, {Form_Message_Kind::Field_Changed, form, id, id}};
}

class Limits_Test : public Editor_Test {
  protected:
    // The name the dialog offers for the refined parameter of `code`.
    std::string Name_Of(const float* code) {
        // The entry is found by the address of its code, not by the code's value, so `code` must
        // point into the tables of e.job itself.
        const Param_Name_List l = Build_Name_Lists(*e.job);
        for (const Param_Entry& p : l.walk)
            if (p.code == code) return p.name;
        // ADD_FAILURE records the failure but lets the test run on, so the caller gets an empty
        // name and has to check for it where that matters.
        ADD_FAILURE() << "no such code";
        return "";
    }
    // Copies a file of the source tree into the test's folder, over a copy already there, and
    // returns the path of the copy.
    std::string Korvel_Source(const std::string& rel) {
        const std::filesystem::path src = std::filesystem::path(KORVEL_SOURCE_ROOT) / rel;
        std::filesystem::copy_file(src, folder.Path() / src.filename(), std::filesystem::copy_options::overwrite_existing);
        return Here(src.filename().string());
    }
};

TEST_F(Limits_Test, AFileOfLimitsClosedUnchanged) {
    ASSERT_TRUE(Read_Control_File(e, Korvel_Source("korvel/control_file/phase/tests/data/anneal_limits.kvc")));
    // A second editor reads the same copy and never opens the dialog, so its job is the state to
    // compare with.
    Editor before(kit);
    ASSERT_TRUE(Read_Control_File(before, Here("anneal_limits.kvc")));
    kit.form_steps = {Button(139, 1)};
    Restraints_Dialog(e);
    // Still false when the dialog closed on the scripted steps and asked for no further one.
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *before.job).empty());
}


// The corundum job: Al z and O x refined (codes 31 and 41).
class Corundum_Limits : public Limits_Test {
  protected:
    // The two pointers go into the atom tables of e.job, so they are taken after the file is read:
    // atom 1, parameter 3 and atom 2, parameter 1.
    void SetUp() override {
        Limits_Test::SetUp();
        ASSERT_TRUE(Read_Control_File(e, Example("corundum_neutron.kvc")));
        al_z = &e.job->atoms.code[Korvel::Atom_Tables::Index(1, 3)];
        o_x = &e.job->atoms.code[Korvel::Atom_Tables::Index(2, 1)];
        kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    }
    // The parameter number without its multiplier: code 31 gives 3, code 41 gives 4.
    int N(const float* code) const { return Korvel::Split_Code(*code).n; }
    float* al_z = nullptr;
    float* o_x = nullptr;
};

TEST_F(Corundum_Limits, LimitsAddedByNameABlankVariableRefusedThenStoredAndSaved) {
    const std::string z = Name_Of(al_z), x = Name_Of(o_x);
    ASSERT_FALSE(z.empty());
    // The count comes first, to give the grid its two rows. The first OK leaves out the variable
    // of row 2 (column 1) and is refused; the second OK types only that cell, so the other values
    // must have survived the refusal.
    kit.form_steps = {Changed(294, 1214, "2"),
                      Button(139, 1, {{294, 1215, z, 1, 1}, {294, 1215, "0.3", 2, 1}, {294, 1215, "0.4", 3, 1},
                                      {294, 1215, "0.01", 4, 1}, {294, 1215, "1", 5, 1},
                                      {294, 1215, "0", 2, 2}, {294, 1215, "0.5", 3, 2}, {294, 1215, "-0.02", 4, 2}}),
                      Button(139, 1, {{294, 1215, x, 1, 2}})};
    Restraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Said("There are some fields undefined"));
    // Exactly one call for each label: the refused OK does not label the rows again.
    EXPECT_EQ(Count("Grid_Label_Row(1215, 1, \"Relation #1 \")"), 1);
    EXPECT_EQ(Count("Grid_Label_Row(1215, 2, \"Relation #2 \")"), 1);
    const auto& l = e.job->closing.limits;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(e.job->kvc.Nre, 2);
    EXPECT_EQ(l[0].Number, N(al_z));
    EXPECT_EQ(l[1].Number, N(o_x));
    // The limits are also held by parameter number. Numbers start at 1 and the arrays at 0, so
    // parameter 3 is at index 2.
    EXPECT_FLOAT_EQ(Korvel::Param_Arrays_Of(*e.job).VLIM1(std::size_t(N(al_z) - 1)), 0.3f);
    EXPECT_FLOAT_EQ(Korvel::Param_Arrays_Of(*e.job).VLIM2(std::size_t(N(o_x) - 1)), 0.5f);
    EXPECT_EQ(l[0].Bound_Cond, 1);
    EXPECT_EQ(l[1].Bound_Cond, 0);
    // The step of row 2 was typed as -0.02.
    EXPECT_TRUE(l[1].Negative_Step);
    EXPECT_TRUE(e.st.modified);
    // Saved and read again: the lines name the same parameters.
    ASSERT_TRUE(Write_Control_File(e, Here("corundum_neutron.kvc")));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, Here("corundum_neutron.kvc")));
    ASSERT_EQ(b.job->closing.limits.size(), 2u);
    // The expected number comes from b's own code table, so the check does not depend on both jobs
    // numbering their parameters alike.
    EXPECT_EQ(b.job->closing.limits[0].Number, N(&b.job->atoms.code[Korvel::Atom_Tables::Index(1, 3)]));
    EXPECT_FLOAT_EQ(b.job->closing.limits[0].High, 0.4f);
    EXPECT_FLOAT_EQ(b.job->closing.limits[1].Low, 0.0f);
}

TEST_F(Corundum_Limits, LinearRestraintOfTwoTermsAndCountsBeyondTheModelRefused) {
    const std::string z = Name_Of(al_z), x = Name_Of(o_x);
    // Eleven coefficients, then a term without its variable, are refused.
    std::vector<Edit> row = {{296, 1427, "sum", 1, 1},  {296, 1427, "11", 2, 1}, {296, 1427, "0.6", 3, 1},
                             {296, 1427, "0.01", 4, 1}, {296, 1427, "1", 5, 1},  {296, 1427, z, 6, 1},
                             {296, 1427, "-2", 7, 1}};
    // Term k takes columns 3 + 2k (coefficient) and 4 + 2k (variable), so the second term is in 7
    // and 8. The second OK corrects the count to 2 but leaves column 8 blank; the third fills it.
    kit.form_steps = {Changed(296, 1371, "1"), Button(139, 1, row), Button(139, 1, {{296, 1427, "2", 2, 1}}),
                      Button(139, 1, {{296, 1427, x, 8, 1}})};
    Restraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    // Both refusals show the same text, hence two boxes before the OK that stores.
    EXPECT_EQ(Count("Show_Message_Box(\"There are some fields undefined\""), 2);
    const auto& r = e.job->closing.restraints;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(e.job->kvc.NLI, 1);
    EXPECT_EQ(r[0].Id, "sum");
    EXPECT_EQ(r[0].N, 2);
    EXPECT_FLOAT_EQ(r[0].Value, 0.6f);
    EXPECT_EQ(r[0].Param[0], N(al_z));
    EXPECT_EQ(r[0].Param[1], N(o_x));
    EXPECT_FLOAT_EQ(r[0].Coeff[1], -2.0f);
    ASSERT_TRUE(Write_Control_File(e, Here("corundum_neutron.kvc")));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, Here("corundum_neutron.kvc")));
    ASSERT_EQ(b.job->closing.restraints.size(), 1u);
    EXPECT_EQ(b.job->closing.restraints[0].Param, r[0].Param);
    EXPECT_EQ(b.job->closing.restraints[0].Coeff, r[0].Coeff);
}

TEST_F(Corundum_Limits, CountSpinsStayWithinTheModelsTables) {
    // 31 is one more than the grid may have; the dialog is then left by button 2, not by OK.
    kit.form_steps = {Changed(296, 1371, "31"), Button(139, 2)};
    Restraints_Dialog(e);
    // Thirty linear restraints at most, the terms of a new row read-only.
    EXPECT_EQ(Count("Grid_Rows(1427, 30)"), 1);
    EXPECT_EQ(Count("Grid_Rows(1427, 31)"), 0);
    // Column 5 is the first term's coefficient, looked at in the last row allowed.
    EXPECT_EQ(Count("Grid_Cell_State(1427, 5, 30, read-only)"), 1);
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Corundum_Limits, ACellLimitShowsAndKeepsTheUsersOwnLimits) {
    // After a run the cell limits by number are internal ones; the file
    // holds the user's.
    const int n = N(&e.job->phase_params.code[Korvel::Phase_Params::Index(1, 1, 1)]);
    // With n at 0, the index n - 1 below would wrap round to a huge unsigned value.
    ASSERT_GT(n, 0);
    Korvel::Limit_Line lim;
    lim.Number = n, lim.Low = 4.7f, lim.High = 4.9f, lim.Name = "Cell_A";
    e.job->closing.limits = {lim};
    e.job->kvc.Nre = 1;
    // Internal limits far from the user's 4.7 and 4.9, so that a mix-up of the two sets shows in
    // the checks.
    Korvel::Param_Arrays_Of(*e.job).VLIM1(std::size_t(n - 1)) = 0.04f;
    Korvel::Param_Arrays_Of(*e.job).VLIM2(std::size_t(n - 1)) = 0.05f;
    // A reference into the job: the checks after the second dialog read through it what that
    // dialog stored.
    auto& u = e.job->setup.user_cell_limits[0];
    u.Number[0] = n, u.Low[0] = 4.7f, u.High[0] = 4.9f;
    // Copies, not references, so they keep the state from before the dialog.
    const auto limits = e.job->closing.limits;
    const auto cells = e.job->setup.user_cell_limits;
    kit.form_steps = {Button(139, 1)};
    Restraints_Dialog(e);
    EXPECT_EQ(Count("Grid_Put_Real(1215, 2, 1, \"   4.70000\")"), 1);
    EXPECT_EQ(e.job->closing.limits, limits);
    EXPECT_EQ(e.job->setup.user_cell_limits, cells);
    // An OK without edits must leave the internal limit alone, not replace it with the 4.7 on
    // show.
    EXPECT_FLOAT_EQ(Korvel::Param_Arrays_Of(*e.job).VLIM1(std::size_t(n - 1)), 0.04f);
    // The high limit edited: written as typed.
    kit.form_steps = {Button(139, 1, {{294, 1215, "5.0", 3, 1}})};
    Restraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    // Only the high limit was typed; the low one beside it keeps its value.
    EXPECT_FLOAT_EQ(u.High[0], 5.0f);
    EXPECT_FLOAT_EQ(u.Low[0], 4.7f);
    ASSERT_TRUE(Write_Control_File(e, Here("corundum_neutron.kvc")));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, Here("corundum_neutron.kvc")));
    ASSERT_EQ(b.job->closing.limits.size(), 1u);
    // The file gets 4.7 and 5.0, not the internal 0.04 and 0.05 set above.
    EXPECT_FLOAT_EQ(b.job->closing.limits[0].Low, 4.7f);
    EXPECT_FLOAT_EQ(b.job->closing.limits[0].High, 5.0f);
}

}  // namespace
}  // namespace Tabrell::Testing

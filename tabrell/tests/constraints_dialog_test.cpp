// The constraints tree: relations listed from the shared numbers, two atom
// coordinates tied with factor -1 and untied, the factor of dialog 246
// following its parameter and going into the code, the limits following
// their parameters through the renumbering, and refusals.
#include <set>
#include <tuple>

#include "model/kvc_model.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

using Edit = Recording_Kit::Form_Edit;
using Korvel::Atom_Tables;

class Constraints_Test : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        ASSERT_TRUE(Read_Control_File(e, Example("corundum_neutron.kvc")));
        al_z = &e.job->atoms.code[Atom_Tables::Index(1, 3)];
        o_x = &e.job->atoms.code[Atom_Tables::Index(2, 1)];
        kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    }
    // The option of dialog 246 for a code on the atoms page.
    std::string Atom_Option(const float* code) {
        const Param_Name_List l = Build_Name_Lists(*e.job);
        const auto& names = l.names[Atom_Params];
        for (std::size_t i = 0; i < names.size(); ++i)
            if (l.walk[std::size_t(names[i])].code == code) return std::to_string(i + 1);
        ADD_FAILURE() << "not on the atoms page";
        return "0";
    }
    bool Called(const std::string& prefix, const std::string& part) const {
        for (const std::string& c : kit.calls)
            if (c.rfind(prefix, 0) == 0 && c.find(part) != std::string::npos) return true;
        return false;
    }
    static int N(const float* c) { return Korvel::Split_Code(*c).n; }
    static float M(const float* c) { return Korvel::Split_Code(*c).m; }
    float* al_z = nullptr;
    float* o_x = nullptr;
};

TEST_F(Constraints_Test, TreesShowTheSharedNumbersAndListEveryRefinedParameterOnce) {
    kit.form_steps = {Button(129, 2)};
    Constraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    // Cells a and b of the hexagonal cell share a number: a relation of the
    // phase page, a as its head, b a member; the atoms share none.
    const std::string head = "Tree_Add(1447, 0, \"Cell_A_ph1_pat1              Factor:      1.0000\")";
    const std::string member = "Tree_Add(1447, 1, \"Cell_B_ph1_pat1            Factor:      1.0000\")";
    EXPECT_EQ(Count(head), 1);
    EXPECT_EQ(Count(member), 1);
    EXPECT_EQ(Count("Tree_Add(1448"), 0);
    EXPECT_EQ(Count("Tree_Add(1445"), 0);  // no propagation vectors: the page is off
    EXPECT_EQ(Count("Form_Tab_Page_Enabled(1443, 281, off)"), 1);
    // The lists: every code with a number once, under the names the
    // program's list of every parameter gives.
    const Param_Name_List l = Build_Name_Lists(*e.job);
    int count = 0;
    std::vector<std::string> all;
    Korvel::ALL_PARAM_NAMES(*e.job, count, all);
    std::set<std::string> known;
    for (int i = 0; i < count; ++i) known.insert(std::string(LTCX_Text::Trimmed(all[std::size_t(i)])));
    std::set<const float*> codes;
    for (const Param_Entry& p : l.walk) {
        EXPECT_TRUE(known.count(p.name)) << p.name;
        EXPECT_TRUE(codes.insert(p.code).second) << p.name;
    }
    const Code_Counts h = Count_Codes(*e.job);
    int refined = 0;
    for (int c : h.count) refined += c;
    EXPECT_EQ(int(l.walk.size()), refined);
    EXPECT_EQ(l.walk.size(), 16u);  // 14 numbers, one of them shared by a, b and the cell's gamma
}

TEST_F(Constraints_Test, TwoAtomCoordinatesTiedWithFactorMinusOneThenUntied) {
    const int before = e.job->kvc.Num_Refined;
    ASSERT_NE(N(al_z), N(o_x));
    // A limit on the highest number, which the tie frees and renumbers.
    const Param_Name_List l = Build_Name_Lists(*e.job);
    const float* top = l.walk[std::size_t(l.by_number[std::size_t(before)].front())].code;
    Korvel::Limit_Line lim;
    lim.Number = before, lim.Low = -1.0f, lim.High = 10.0f, lim.Name = "Bck";
    e.job->closing.limits = {lim};
    e.job->kvc.Nre = 1;
    Korvel::Param_Arrays_Of(*e.job).VLIM1(std::size_t(before - 1)) = -1.0f;
    Korvel::Param_Arrays_Of(*e.job).VLIM2(std::size_t(before - 1)) = 10.0f;
    kit.form_steps = {Button(129, 1449, {{129, 1443, "285"}}),
                      Button(246, 1, {{246, 1046, Atom_Option(al_z)}}),
                      Button(129, 1454, {{285, 1448, "1"}}),
                      Button(246, 1, {{246, 1046, Atom_Option(o_x)}, {246, 1444, "-1"}}),
                      Button(129, 1)};
    Constraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(N(al_z), N(o_x));
    EXPECT_FLOAT_EQ(M(al_z), 1.0f);
    EXPECT_FLOAT_EQ(M(o_x), -1.0f);
    EXPECT_EQ(e.job->kvc.Num_Refined, before - 1);
    EXPECT_TRUE(e.st.modified);
    EXPECT_TRUE(Called("Tree_Add(1448, 1, ", "Factor:     -1.0000"));
    // The limit went with its parameter to the number it now has.
    ASSERT_EQ(e.job->closing.limits.size(), 1u);
    EXPECT_NE(N(top), before);
    EXPECT_EQ(e.job->closing.limits[0].Number, N(top));
    EXPECT_FLOAT_EQ(Korvel::Param_Arrays_Of(*e.job).VLIM2(std::size_t(N(top) - 1)), 10.0f);
    // Saved and read as the refinement program reads it: one parameter for both.
    ASSERT_TRUE(Write_Control_File(e, Here("corundum_neutron.kvc")));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, Here("corundum_neutron.kvc")));
    const float* bz = &b.job->atoms.code[Atom_Tables::Index(1, 3)];
    const float* bx = &b.job->atoms.code[Atom_Tables::Index(2, 1)];
    EXPECT_EQ(N(bz), N(bx));
    EXPECT_FLOAT_EQ(M(bz), 1.0f);
    EXPECT_FLOAT_EQ(M(bx), -1.0f);
    EXPECT_EQ(b.job->kvc.Num_Refined, before - 1);
    EXPECT_EQ(b.job->closing.limits[0].Number, e.job->closing.limits[0].Number);
    // Untied: the member deleted, two parameters again.
    kit.calls.clear();
    kit.form_steps = {Button(129, 1455, {{129, 1443, "285"}, {285, 1448, "2"}}), Button(129, 1)};
    Constraints_Dialog(b);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_NE(N(bz), N(bx));
    EXPECT_EQ(b.job->kvc.Num_Refined, before);
    EXPECT_EQ(Count("Tree_Add(1448"), 2);  // the relation and its member as it opened
}

TEST_F(Constraints_Test, TheFactorFollowsTheChoiceAndGoesIntoTheCode) {
    *o_x = -(10.0f * float(N(o_x)) + 1.5f);
    const int nx = N(o_x), nz = N(al_z);
    // A new relation on O x takes its factor as the choice moves to it; one
    // on Al z takes the factor typed.
    kit.form_steps = {Button(129, 1449, {{129, 1443, "285"}}),
                      {{{246, 1046, Atom_Option(o_x)}}, {Form_Message_Kind::Field_Changed, 246, 1046, 1046}},
                      Button(246, 1),
                      Button(129, 1449),
                      Button(246, 1, {{246, 1046, Atom_Option(al_z)}, {246, 1444, "0"}}),
                      Button(246, 1, {{246, 1444, "0.5"}}),
                      Button(129, 2)};
    Constraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Called("Form_Put_Real(1444", "-1.5"));
    EXPECT_TRUE(Box_Said("The factor must be a number between -10 and 10, not 0"));
    EXPECT_EQ(N(o_x), nx);
    EXPECT_FLOAT_EQ(M(o_x), -1.5f);
    EXPECT_EQ(N(al_z), nz);
    EXPECT_FLOAT_EQ(M(al_z), 0.5f);
    EXPECT_TRUE(Called("Tree_Add(1448, 0, ", "Factor:      0.5000"));
    EXPECT_TRUE(e.st.modified);  // Cancel keeps the codes written
}

TEST_F(Constraints_Test, EditsWithoutASelectionAndAJobWithoutRefinedParameters) {
    kit.form_steps = {Button(129, 1454, {{129, 1443, "284"}}), Button(129, 1455), Button(129, 1453), Button(129, 1)};
    Constraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(Count("Show_Message_Box(\"Not found the Parent\""), 2);
    EXPECT_FALSE(e.st.modified);
    // Every code fixed: the dialog is not shown.
    std::fill(e.job->atoms.code.begin(), e.job->atoms.code.end(), 0.0f);
    std::fill(e.job->globals.code.begin(), e.job->globals.code.end(), 0.0f);
    std::fill(e.job->phase_params.code.begin(), e.job->phase_params.code.end(), 0.0f);
    kit.calls.clear();
    kit.form_steps = {};
    Constraints_Dialog(e);
    EXPECT_TRUE(Box_Said("Nor refinable parameters were found!"));
    EXPECT_EQ(Count("Form_Load(129"), 0);
}

TEST_F(Constraints_Test, PropagationVectorsOfAPlusMinusPhaseKeepTheirCountOverTwoOpenings) {
    auto& ph = e.job->phase.phase[0];
    ph.Nvk = 4;
    ph.Nvk_Sign = "Y";
    e.job->crystal.phase[0].Kvec = {{0.5f, 0, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0}, {0, -0.5f, 0}};
    auto& kc = e.job->codes.Kvec[0];
    kc.code = {{151.0f, 0, 0}, {0, 0, 0}, {-151.0f, 0, 0}, {0, 0, 0}};  // the x of k and -k tied
    kc.number.resize(4);
    for (int round = 0; round < 2; ++round) {
        kit.calls.clear();
        kit.form_steps = {Button(129, 1)};
        Constraints_Dialog(e);
        EXPECT_FALSE(kit.script_ran_out);
        EXPECT_EQ(std::tuple(ph.Nvk, ph.Nvk_Sign), std::tuple(4, std::string("Y")));
        // The x of k and of -k share one number, factors 1 and -1: a
        // relation on the vectors page.
        EXPECT_EQ(Count("Form_Tab_Page_Enabled(1443, 281, off)"), 0);
        EXPECT_TRUE(Called("Tree_Add(1445, 0, ", "Kx_1_ph1"));
        EXPECT_TRUE(Called("Tree_Add(1445, 1, ", "Factor:     -1.0000"));
        EXPECT_EQ(N(&kc.code[0][0]), N(&kc.code[2][0]));
    }
}

}  // namespace
}  // namespace Tabrell::Testing

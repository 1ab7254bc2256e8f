// The restraints dialog: the rotation parts against the library's tabulated
// rotations, the soft restraints of the phase the phase spin shows typed and
// stored, the page of the other kind left alone, and refusals.
#include "model/kvc_model.hpp"
#include "state/run_scalars.hpp"
#include "symmetry/tabulated_rotations.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

using Mat = std::array<std::array<int, 3>, 3>;
using Edit = Recording_Kit::Form_Edit;

// "( x-y,   -y,-z)" as the matrix whose rows give the new x, y, z.
Mat Parse_Rotation(const std::string& text) {
    Mat m{};
    int row = 0, sign = 1;
    for (char c : text) {
        if (c == ',') ++row, sign = 1;
        else if (c == '-') sign = -1;
        else if (c == '+') sign = 1;
        else if (c == 'x' || c == 'y' || c == 'z') m[std::size_t(row)][std::size_t(c - 'x')] += sign, sign = 1;
    }
    return m;
}

Mat Product(const Mat& a, const Mat& b) {
    Mat c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[std::size_t(i)][std::size_t(j)] += a[std::size_t(i)][std::size_t(k)] * b[std::size_t(k)][std::size_t(j)];
    return c;
}

int Det(const Mat& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST(Rotation_Parts, CodesAreTheTabulatedRotationsAndEachFrameIsAGroup) {
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    std::vector<Mat> all;
    for (int c = 1; c <= 36; ++c) {
        const Mat m = Parse_Rotation(Rotation_Part_Text(c));
        EXPECT_EQ(m, table[std::size_t(c - 1)]) << c << " " << Rotation_Part_Text(c);
        EXPECT_EQ(std::abs(Det(m)), 1) << c;
        all.push_back(m);
    }
    for (auto [first, last] : {std::pair{0, 24}, std::pair{24, 36}})
        for (int i = first; i < last; ++i)
            for (int j = first; j < last; ++j) {
                const Mat p = Product(all[std::size_t(i)], all[std::size_t(j)]);
                EXPECT_NE(std::find(all.begin() + first, all.begin() + last, p), all.begin() + last) << i + 1 << "*" << j + 1;
            }
    // The combo options: blank, a header, the 24 codes, a header, the 12.
    const auto o = Rotation_Part_Options();
    ASSERT_EQ(o.size(), 39u);
    EXPECT_EQ(o[1], "Non-Hexagonal Frames");
    EXPECT_EQ(o[2], Rotation_Part_Text(1));
    EXPECT_EQ(o[26], "Hexagonal Frames");
    EXPECT_EQ(o[38], Rotation_Part_Text(36));
    EXPECT_EQ(Rotation_Part_Text(0), "");
    EXPECT_EQ(Rotation_Part_Text(37), "");
}

Recording_Kit::Form_Step Changed(int form, int id, const std::string& value) {
    return {{{form, id, value}}, {Form_Message_Kind::Field_Changed, form, id, id}};
}

class Restraints_Test : public Editor_Test {
  protected:
    // The corundum job with a second phase of magnetic kind.
    void Two_Phases(Editor& x) {
        ASSERT_TRUE(Read_Control_File(x, Example("corundum_neutron.kvc")));
        ASSERT_EQ(Korvel::COPY_PHASE(*x.job, 1), Korvel::Slot_Status::done);
        x.job->kvc.Nph = 2;
        x.job->stfac.phase[1].Jbt = 1;
        Korvel::Angle_Constraint a;
        a.Label = {"Al", "O", "Al"}, a.Op2 = 2, a.Angle = 120.0f, a.Sigma = 1.0f;
        x.job->closing.soft[1].Ang = {a};  // not shown for a magnetic phase
        x.job->phase.phase[1].Ang = 1;
        x.st.modified = false;
    }
};

TEST_F(Restraints_Test, DistancesOfTheFirstPhaseAndMomentsOfTheSecond) {
    Two_Phases(e);
    kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    // A translation of two numbers is refused as the phase spin moves: the phase stays.
    std::vector<Edit> dist = {{297, 1320, "Al", 1, 1},  {297, 1320, "O", 2, 1},    {297, 1320, "(-z, x,-y)", 3, 1},
                              {297, 1320, "1", 4, 1},   {297, 1320, "0 1", 5, 1},  {297, 1320, "1.85", 6, 1},
                              {297, 1320, "0.01", 7, 1}, {297, 1507, "2"}};
    const Form_Message to_phase_2{Form_Message_Kind::Field_Changed, 297, 1507, 1507};
    kit.form_steps = {Changed(297, 1256, "1"),
                      {dist, to_phase_2},
                      {{{297, 1320, "0 1 -0.5", 5, 1}, {297, 1507, "2"}}, to_phase_2},
                      Changed(312, 1258, "1"),
                      Button(139, 1, {{312, 1261, "Al", 1, 1}, {312, 1261, "4.5", 2, 1}, {312, 1261, "0.1", 3, 1}})};
    Restraints_Dialog(e);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Said("Three reals are expected"));
    const auto& s1 = e.job->closing.soft[0];
    ASSERT_EQ(s1.Dist.size(), 1u);
    EXPECT_EQ(s1.Dist[0].Label[0], "Al");
    EXPECT_EQ(s1.Dist[0].Label[1], "O");
    EXPECT_EQ(s1.Dist[0].Op, -8);  // the code of "(-z, x,-y)", negated by its box
    EXPECT_EQ(s1.Dist[0].T, (std::array<float, 3>{0.0f, 1.0f, -0.5f}));
    EXPECT_FLOAT_EQ(s1.Dist[0].Dist, 1.85f);
    EXPECT_EQ(e.job->phase.phase[0].Dis, 1);
    const auto& s2 = e.job->closing.soft[1];
    ASSERT_EQ(s2.Mom.size(), 1u);
    EXPECT_FLOAT_EQ(s2.Mom[0].Moment, 4.5f);
    EXPECT_EQ(e.job->phase.phase[1].Mom, 1);
    // The angle page is not shown for the magnetic phase: its restraint stays.
    ASSERT_EQ(s2.Ang.size(), 1u);
    EXPECT_EQ(e.job->phase.phase[1].Ang, 1);
    // Saved and read again, the file holds the restraints.
    const std::string path = Here("corundum_neutron.kvc");
    ASSERT_TRUE(Write_Control_File(e, path));
    Editor b(kit);
    ASSERT_TRUE(Read_Control_File(b, path));
    EXPECT_EQ(b.job->closing.soft[0].Dist[0].Op, -8);
    EXPECT_FLOAT_EQ(b.job->closing.soft[1].Mom[0].Moment, 4.5f);
    EXPECT_EQ(b.job->closing.soft[1].Ang.size(), 1u);
}

TEST_F(Restraints_Test, ABlankRotationOrAnEmptyMomentRefusesAndCancelKeepsTheModel) {
    Two_Phases(e);
    Editor before(kit);
    Two_Phases(before);
    kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};
    kit.form_steps = {Changed(297, 1256, "1"),
                      Button(139, 1, {{297, 1320, "Al", 1, 1}, {297, 1320, "O", 2, 1}, {297, 1320, "1.9", 6, 1},
                                      {297, 1320, "0.01", 7, 1}}),
                      Button(139, 2)};
    Restraints_Dialog(e);
    EXPECT_TRUE(Box_Said("Option no valid"));
    EXPECT_TRUE(Korvel::Compare_Job_States(*e.job, *before.job).empty());
    EXPECT_FALSE(e.st.modified);
    EXPECT_FALSE(kit.script_ran_out);
}

}  // namespace
}  // namespace Tabrell::Testing

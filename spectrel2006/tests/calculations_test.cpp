// Sums, averages and differences: values and variances by hand (the sum of
// variances, n^2 for the mean, both for a difference), the refusals, the
// list items and the slot limit.
#include <gtest/gtest.h>

#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// One answer to a form: the edits to make, then the press of button id on it.
Step Button(int form, int id, std::vector<Edit> edits = {}) { return {std::move(edits), {K::Push_Button, form, id, 0}}; }
// Ticks a profile in the list of form 141. Rows count from 1, so the row is the slot number.
Edit Tick(int row) { return {141, 1331, "1", 4, row}; }

// Gives every test the same three profiles, whose values and variances are simple enough to add by
// hand. err and msg are members and carry over from one call to the next within a test.
class Calculations : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        // Profiles 1..3: y = (1, 2, 3) times (1 .. 4), variances 0.5, 1, 2 times y.
        for (int p = 1; p <= 3; ++p) {
            Add_Slot("2theta", "DATA", 4);
            Diffraction_Pattern& d = s->store.Data(p);
            for (int k = 0; k < 4; ++k) d.y[std::size_t(k)] = float(p * (k + 1));
            d.sigma.resize(4);
            // sigma holds variances, not standard deviations. The shift gives the factors 0.5, 1
            // and 2, so the first point of profile 3 has y = 3 and variance 6.
            for (int k = 0; k < 4; ++k) d.sigma[std::size_t(k)] = float(0.5 * (1 << (p - 1)) * d.y[std::size_t(k)]);
            d.has_sigma = true;
        }
    }
    bool err = false;
    std::string msg;
};

TEST_F(Calculations, SumAndAverageWithTheirVariances) {
    kit.form_steps = {Button(141, 1, {Tick(1), Tick(2), Tick(3)})};
    Sum_Average_Profiles(kit, *s, false, err, msg);
    ASSERT_FALSE(err) << msg;
    ASSERT_EQ(s->store.nperfiles, 4);
    const Diffraction_Pattern& sum = s->store.Data(4);
    for (int k = 0; k < 4; ++k) {
        const double y1 = k + 1;
        EXPECT_FLOAT_EQ(sum.y[std::size_t(k)], float(6 * y1));
        // At the first point the variances are 0.5 + 2 + 6 = 8.5, beside a summed y of 6.
        EXPECT_FLOAT_EQ(sum.sigma[std::size_t(k)], float(0.5 * y1 + 1 * 2 * y1 + 2 * 3 * y1));
    }
    EXPECT_EQ(s->store.Info(4).profile_kind, "SUMM");
    EXPECT_EQ(s->store.Info(4).file_name, "<summation>");
    kit.form_steps = {Button(141, 1, {Tick(1), Tick(2), Tick(3)})};
    // The flag asks for the average. The sum now in slot 4 is not ticked, so it stays out and the
    // result goes to slot 5.
    Sum_Average_Profiles(kit, *s, true, err, msg);
    ASSERT_FALSE(err) << msg;
    const Diffraction_Pattern& avg = s->store.Data(5);
    EXPECT_FLOAT_EQ(avg.y[0], 2);
    // The last point sums to 24 and averages to 8; a maximum taken before the division would be
    // 24.
    EXPECT_FLOAT_EQ(avg.y_max, 8);  // of the averaged values
    EXPECT_FLOAT_EQ(avg.sigma[0], float((0.5 + 2 + 6) / 9));
    EXPECT_EQ(avg.title, "Average of profiles ");
}

TEST_F(Calculations, RefusalsSayWhatDiffersAndChangeNothing) {
    // The other profiles have 13 here, so a difference of 0.0001 in one abscissa is enough for a
    // refusal.
    s->store.Data(2).x[3] = 13.0001f;
    kit.form_steps = {Button(141, 1, {Tick(1), Tick(2)})};
    Sum_Average_Profiles(kit, *s, false, err, msg);
    EXPECT_TRUE(err);
    EXPECT_EQ(msg, "ERROR: The points of selected profiles are at different positions ");
    // Becomes slot 4, with one point fewer than the others.
    Add_Slot("2theta", "DATA", 3);
    kit.form_steps = {Button(141, 1, {Tick(1), Tick(4)})};
    Sum_Average_Profiles(kit, *s, false, err, msg);
    EXPECT_EQ(msg, "ERROR: The selected profiles have different numbers of points");
    kit.form_steps = {Button(141, 1, {Tick(3)})};
    Sum_Average_Profiles(kit, *s, false, err, msg);
    EXPECT_EQ(msg, "ERROR: Only one profile selected to make sum/average");
    // Three profiles from SetUp and the one added above: none of the refused sums left a slot
    // behind.
    EXPECT_EQ(s->store.nperfiles, 4);
    // At the limit of slots nothing is appended.
    s->store.nperfiles = Max_Profiles;
    kit.form_steps = {Button(141, 1, {Tick(1), Tick(3)})};
    Sum_Average_Profiles(kit, *s, false, err, msg);
    EXPECT_TRUE(err);
    EXPECT_EQ(msg, "The maximum number of profiles has been attained!");
    EXPECT_EQ(s->store.nperfiles, Max_Profiles);
}

TEST_F(Calculations, DifferenceAddsBothVariancesAndRefusesProfileFiles) {
    // Field 1226 names the profile to subtract from and 1227 the one subtracted, here 3 - 1. At
    // the second point that is 6 - 2 = 4, with variance 12 + 1 = 13.
    kit.form_steps = {Step{{{139, 1226, "3"}, {139, 1227, "1"}}, {K::Push_Button, 139, 1, 0}}};
    Difference_Profiles(kit, *s, err, msg);
    ASSERT_FALSE(err) << msg;
    const Diffraction_Pattern& d = s->store.Data(4);
    EXPECT_FLOAT_EQ(d.y[1], 6 - 2);
    EXPECT_FLOAT_EQ(d.sigma[1], float(2 * 6 + 0.5 * 2));
    EXPECT_EQ(d.title, "Difference of profiles: f3.dat - f1.dat");
    EXPECT_EQ(s->store.Info(4).profile_kind, "DIFF");
    // One operand of this kind is enough for the refusal, here the subtracted one.
    s->store.Info(1).profile_kind = "PRF";
    kit.form_steps = {Step{{{139, 1226, "2"}, {139, 1227, "1"}}, {K::Push_Button, 139, 1, 0}}};
    Difference_Profiles(kit, *s, err, msg);
    EXPECT_EQ(msg, "Difference operation in PRF file is not permitted");
    EXPECT_EQ(Difference_Item(12, "sample.dat"), "   12. sample.dat");
    // The number is right-aligned in five places and the name is cut to 13 characters, so an item
    // is at most 20 long for such numbers.
    EXPECT_EQ(Difference_Item(1, "a_very_long_file_name.dat"), "    1. a_very_long_f");
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

TEST_F(Calculations, PolynomialSmoothingIntoANewProfileAndTheEfficiencyFile) {
    s->plot.Plot_Mode = "multi";
    // The reference outlives the new profile made below, because the store allocates all its
    // records at construction and appending does not move them.
    Diffraction_Pattern& d = s->store.Data(1);
    d.y = {1, 5, 2, 8};
    d.npts = 4;
    d.x.resize(4);
    kit.form_steps = {Button(140, 1, {{140, 1330, "1"}})};
    Smoothing_Polynomial(kit, *s);
    ASSERT_EQ(s->store.nperfiles, 4);
    EXPECT_EQ(s->store.Data(4).title, "Smoothing Polynomial of f1.dat");
    EXPECT_EQ(s->store.Info(4).profile_kind, "SMOO");
    EXPECT_EQ(s->store.Data(4).y, d.y);  // four points: unchanged
    // Fourier: 251 is refused; then a new profile with the efficiency file.
    kit.box_answers = {LTCX_UI::Answer::Ok};
    kit.form_steps = {Button(140, 1, {{140, 1282, "251"}})};
    Smoothing_Fourier(kit, *s);
    EXPECT_TRUE(Box_Shown("Incorrect value of parameter"));
    EXPECT_EQ(s->store.nperfiles, 4);
    Diffraction_Pattern& data1 = s->store.Data(1);
    data1.y = {2, 2, 2, 2, 2, 2};
    data1.npts = 6;
    data1.x = {1, 2, 3, 4, 5, 6};
    // A data file's kind as its reader gives it: the type, then the format.
    s->store.Info(1).profile_kind = "DATA      XYSIGMA";
    kit.form_steps = {Button(140, 1, {{140, 1282, "1"}, {140, 1330, "1"}, {140, 1647, "1"}})};
    Smoothing_Fourier(kit, *s);
    EXPECT_FALSE(Box_Shown("Operation not permitted over this profile type"));
    ASSERT_EQ(s->store.nperfiles, 5);
    EXPECT_EQ(s->store.Data(5).title, "Smoothing Fourier of f1.dat");
    const std::string eff = Read("spectrel-2006.eff");
    ASSERT_FALSE(eff.empty());
    // The point number takes 5 places and the offset 14, which makes the 19 compared characters;
    // the ratio after them is not checked.
    EXPECT_EQ(eff.substr(0, 19), "    1       0.00000");  // i, 0.0, raw / smoothed (F14.5)
    // One line for each of the six points.
    EXPECT_EQ(std::count(eff.begin(), eff.end(), '\n'), 6);
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

TEST_F(Calculations, EfficiencyFileByPointNumberAndABadPointNumberRefused) {
    const fs::path eff = root_ / "data" / "a.eff";
    // Point 2: x + 0.5, y / 2; point 4 on two lines; efficiencies below 1e-4 count 1.
    Write(eff, "    2       0.50000       2.00000\n    4\n 0.0 4.0 extra\n    1 0 0\n");
    kit.file_choices = {{true, eff.string()}};
    Efficiency_Correction(kit, *s, err, msg);
    ASSERT_FALSE(err) << msg;
    const Diffraction_Pattern& d = s->store.Data(3);  // y = 3, 6, 9, 12
    EXPECT_FLOAT_EQ(d.x[1], 11.5f);
    EXPECT_FLOAT_EQ(d.y[0], 3);
    // Efficiency divides: 6 / 2 = 3 here and 12 / 4 = 3 at the fourth point.
    EXPECT_FLOAT_EQ(d.y[1], 3);
    EXPECT_FLOAT_EQ(d.y[3], 3);
    // The first line is valid and the second is not, so the comparison below also shows that
    // nothing is applied from a file refused part of the way through.
    Write(eff, "    1 0 1\n    9 0 1\n");
    kit.file_choices = {{true, eff.string()}};
    // Must be a copy, since d refers to the record in the store and would follow any change.
    const Diffraction_Pattern before = d;
    Efficiency_Correction(kit, *s, err, msg);
    EXPECT_TRUE(err);
    EXPECT_EQ(msg, "ERROR: point number 9 outside 1..4 in " + eff.string() + ", line 2");
    EXPECT_EQ(s->store.Data(3), before);
    kit.file_choices = {{false, {}}};
    Efficiency_Correction(kit, *s, err, msg);
    // Choosing no file is not an error, and err, still true from the refusal, has to be reset by
    // the call.
    EXPECT_FALSE(err);
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

TEST_F(Calculations, EfficiencyOffsetsMoveTheRangeOfTheProfiles) {
    const fs::path eff = root_ / "data" / "a.eff";
    // Efficiencies of 1 leave y alone. The offsets move the ends from 10 to 9 and from 13 to 14,
    // and x_min and x_max must be taken anew from the moved points.
    Write(eff, "    1      -1.00000       1.00000\n    4       1.00000       1.00000\n");
    kit.file_choices = {{true, eff.string()}};
    Efficiency_Correction(kit, *s, err, msg);
    ASSERT_FALSE(err) << msg;
    const Diffraction_Pattern& d = s->store.Data(2);  // x = 10 .. 13
    EXPECT_FLOAT_EQ(d.x_min, 9);
    EXPECT_FLOAT_EQ(d.x_max, 14);
}

TEST_F(Calculations, MultiplyAndShiftSumPerSlotAndSaveThem) {
    using S = LTCX_UI::Recording_Kit::Form_Step;
    // Profile 1 ticked, multiplier 2 and shift 0.5, applied twice, saved, closed.
    kit.form_steps = {S{{{159, 1527, "1", 2, 1}, {159, 1527, "0.5", 3, 1}, {159, 1527, "2", 4, 1}},
                        {K::Push_Button, 159, 1532, 0}},
                      Button(159, 1532), Button(159, 1534), Button(159, 1533)};
    Multiply_Y_Shift_X(kit, *s, err, msg);
    // Closing the form reports "Cancelled", yet what was applied before it stays in the profile,
    // as the checks below show.
    EXPECT_TRUE(err);
    EXPECT_EQ(msg, "Cancelled");
    const Diffraction_Pattern& d = s->store.Data(1);
    EXPECT_FLOAT_EQ(d.y[0], 4);                // 1 x 2 x 2
    // The total factor is 4, so the variance 0.5 grows by 16 to 8.
    EXPECT_FLOAT_EQ(d.sigma[0], 0.5f * 16);    // variances by the square
    EXPECT_FLOAT_EQ(d.x[0], 11);               // 10 + 0.5 + 0.5
    EXPECT_FLOAT_EQ(d.x_min, d.x.front());     // the range moves with the points
    EXPECT_FLOAT_EQ(d.x_max, d.x.back());
    // The running totals are indexed from 0, so element 0 belongs to profile 1. The shifts add up
    // and the multipliers multiply.
    EXPECT_DOUBLE_EQ(s->plot.XShift_Sum[0], 1.0);
    EXPECT_DOUBLE_EQ(s->plot.YMult_Prod[0], 4.0);
    EXPECT_FLOAT_EQ(s->store.Data(2).y[0], 2);  // not ticked
    const std::string eff = Read("spectrel-2006.eff");
    // The file stores a divisor, so the product 4 is written as 1 / 4 = 0.25, next to the summed
    // shift of 1.
    EXPECT_EQ(eff.substr(0, 34), "    1       1.00000       0.25000\n");
}

}  // namespace
}  // namespace Spectrel2006::Testing

// The profile block of a phase in a pattern: the changes the set-up makes
// to the tables, the scale, domain and extinction lines of integrated
// intensities, the shift models with their conditions and the cell volume.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/phase/profile_block.hpp"
#include "setup/setup.hpp"
#include "setup/tests/profile_job.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"

namespace Korvel {
namespace {

using Testing::Profile_Job;

// A value of exactly 1 whose code marks it as refined must come back from Block as 0.999, while a
// fixed one keeps 1. The change is written into the job itself, so the test reads V(12) back as
// well as the listing.
TEST(PhaseProfile, RefinedMarchDollaseAtOneMovesOffItAndAFixedOneStays) {
    // The codes lie on both sides of the 0.2 threshold and carry both signs: 0.1 still counts as
    // fixed, and -31 counts as refined because its absolute value is compared.
    for (float code : {0.0f, 0.1f, 21.0f, -31.0f}) {
        Profile_Job j;
        j.P().Nor = 1;
        j.V(12) = 1.0f;
        j.C(12) = code;
        const std::string out = j.Block();
        const bool refined = std::abs(code) >= 0.2f;
        EXPECT_FLOAT_EQ(j.V(12), refined ? 0.999f : 1.0f) << code;
        // The listing has to show 0.9990 and not 1.0000 for a refined value, which holds only if
        // the set-up changes the value before it prints the line.
        EXPECT_NE(out.find(refined ? " => Preferred orientation parameters:   0.9990" : " => Preferred orientation parameters:   1.0000"),
                  std::string::npos);
    }
    // Same value and same code as the refined case above with Nor 0 in place of 1, so the shift to
    // 0.999 is shown to depend on Nor as well as on the code.
    Profile_Job other;   // another preferred-orientation model keeps the value
    other.P().Nor = 0;
    other.V(12) = 1.0f;
    other.C(12) = 21.0f;
    other.Block();
    EXPECT_FLOAT_EQ(other.V(12), 1.0f);
}

// With Jbt 2 or -2 the code of the scale is cleared to 0 in the job, whatever was given; with Jbt
// 0 the given 11 survives the block.
TEST(PhaseProfile, FixedScaleProfileMatchingNeverRefinesTheScale) {
    for (int jbt : {2, -2, 0}) {
        Profile_Job j;
        j.job.stfac.phase[0].Jbt = jbt;
        j.C(1) = 11.0f;
        j.Block();
        EXPECT_FLOAT_EQ(j.C(1), jbt == 0 ? 11.0f : 0.0f) << jbt;
    }
    Profile_Job fresh;   // a second job in the process keeps what its file says
    fresh.C(1) = 11.0f;
    EXPECT_FLOAT_EQ(fresh.C(1), 11.0f);
}

// Compares the listing text character by character, so a change of one blank or one decimal in
// these lines fails the test. The values are chosen to differ from each other, which shows up a
// value printed in the wrong place.
TEST(PhaseProfile, ConstantWavelengthBlockWithLaueShiftModel) {
    Profile_Job j;
    j.P().Nor = 1;
    j.job.profile.phase[0].ModS = -102;
    // A condition is read as h, k, l, n and an offset: {1, 0, 0, 2, 0} is listed as 1H + 0K + 0L =
    // 2n +/- 0. The first nine keep this value.
    for (auto& c : j.job.profile.phase[0].Shift_Cond) c = {1, 0, 0, 2, 0};
    // The tenth condition has all three indices zero, and this is what the zero count at the end
    // of the test looks for.
    j.job.profile.phase[0].Shift_Cond[9] = {0, 0, 0, 1, 0};
    j.V(1) = 0.0123f;
    j.V(3) = 0.0413f;
    j.V(4) = -0.0762f;
    j.V(5) = 0.0625f;
    j.V(12) = 1.0f;
    // This code makes the 1.0 above a refined value with Nor 1, so the expected text below has
    // 0.9990 in the preferred orientation line.
    j.C(12) = 21.0f;
    j.V(13) = 0.5f;
    j.V(14) = 0.125f;
    j.V(38) = 1.5f;
    j.C(38) = 31.0f;
    // Shift conditions take consecutive numbers from V(64) on, so condition ten finds its value at
    // 64 + 9 = 73.
    j.V(73) = 2.25f;   // the tenth condition's parameter
    j.C(73) = 41.0f;
    const std::string expected =
        "\n"
        " =>-------> PROFILE PARAMETERS FOR PATTERN:  1\n"
        "\n"
        " => Overall scale factor:   0.123000E-01\n"
        " => ETA (p-Voigt) OR M (Pearson VII):   0.0000\n"
        " => Overall temperature factor:      0.00000\n"
        " => Halfwidth U,V,W:      0.04130    -0.07620     0.06250\n"
        " => X and Y parameters:       0.0000      0.0000\n"
        " => Direct cell parameters:    5.0000   6.0000   7.0000  90.0000  90.0000  90.0000\n"
        " => Preferred orientation parameters:   0.9990  0.5000\n"
        " => Asymmetry parameters     :      0.12500     0.00000     0.00000     0.00000\n"
        " => Strain parameters        :      0.00000     0.00000     0.00000\n"
        " => Size   parameters        :      0.00000     0.00000\n"
        "\n"
        // -102 overflows the two-character field, as the format has it.
        " => The **th model for hkl-dependent Shift is used\n"
        "\n"
        " =>  Shifts of Bragg reflections according to the expressions: \n"
        "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)\n"
        "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)\n"
        "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)\n"
        "     Shift is calculated according to a general expression of the form:\n"
        "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}\n"
        "     The refined parameters are the coefficients of the quadratic, D2_HKL,\n"
        "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable \n"
        "\n"
        " => Shift parameters:    1.50000   0.00000   0.00000\n"
        "              Codes :   31.00000   0.00000   0.00000\n"
        "\n"
        " => Shift conditions and shift parameters\n";
    const std::string cond = "     1H +   0K +   0L =   2n +/-   0 ;    Shift-param:     0.00000  Code:      0.000\n";
    // The list is built from nine equal lines and the tenth, which alone has a value and a code
    // that are not zero: 2.25 and 41.
    std::string all = expected;
    for (int i = 0; i < 9; ++i) all += cond;
    all += "     0H +   0K +   0L =   1n +/-   0 ;    Shift-param:     2.25000  Code:     41.000\n";
    // The profile lines open the block and the shift model closes it, the codewords between them.
    const std::string out = j.Block();
    // The cut falls on the newline of the blank line before the shift model. What stands before it
    // is compared with the start of the block, and the rest with its end.
    const std::size_t cut = all.find("\n => The **th");
    EXPECT_EQ(out.substr(0, cut), all.substr(0, cut));
    // The sizes are unsigned: for an output shorter than the expected tail the subtraction below
    // would wrap round to a huge position and substr would throw, so the test stops here first.
    ASSERT_GE(out.size(), all.size() - cut);
    EXPECT_EQ(out.substr(out.size() - (all.size() - cut)), all.substr(cut));
    // One of the ten conditions has zero indices, hence 1.
    EXPECT_EQ(j.job.profile.phase[0].Shift_Zero_Count, 1);
}

// Two ways through the shift part of the block: a model that prints a list of conditions, and a
// model number without a text of its own.
TEST(PhaseProfile, FaultModelListsItsConditionsAndAnUnknownModelSaysSo) {
    Profile_Job j;
    j.job.profile.phase[0].ModS = -3;
    // The offset is 1 here, so the line must end in 2n +/- 1; the two conditions after it have
    // zero indices.
    j.job.profile.phase[0].Shift_Cond[0] = {0, 0, 1, 2, 1};
    j.job.profile.phase[0].Shift_Cond[1] = {0, 0, 0, 1, 0};
    j.job.profile.phase[0].Shift_Cond[2] = {0, 0, 0, 1, 0};
    // Gives 0.64, 0.65 and 0.66, so each value in the listing tells which number it was read from.
    for (int k : {64, 65, 66}) j.V(k) = 0.01f * float(k);
    const std::string out = j.Block();
    EXPECT_NE(out.find("     0H +   0K +   1L =   2n +/-   1 ;    Shift-param:     0.64000  Code:      0.000\n"),
              std::string::npos);
    // V(66) belongs to the third condition, the second one with zero indices. Its presence shows
    // that the shift list does not stop at the first zero condition.
    EXPECT_NE(out.find("Shift-param:     0.66000"), std::string::npos);
    EXPECT_EQ(out.find("Shift-param:     0.67000"), std::string::npos);
    // Conditions two and three are the zero ones, so the count ends at 2.
    EXPECT_EQ(j.job.profile.phase[0].Shift_Zero_Count, 2);

    Profile_Job u;
    u.job.profile.phase[0].ModS = 5;
    const std::string o = u.Block();
    EXPECT_NE(o.find(" ==> Sorry, no shift model available!   5\n"), std::string::npos);
    // After the message for the unknown model the block still goes on to the line of the shift
    // parameters.
    EXPECT_NE(o.find(" => Shift parameters: "), std::string::npos);
}

// With Irf 4 the block opens with scale, domain, extinction and cell lines in place of the profile
// lines. Jbt 2 is set too, so the scale code of 1 must be cleared here as in the profile matching
// test.
TEST(PhaseProfile, IntegratedIntensitiesWithTwentyFourDomains) {
    Profile_Job j;
    j.job.phase.In_Pattern(1, 1).Irf = 4;
    j.job.phase.phase[0].N_Domains = 24;
    j.job.stfac.phase[0].Jbt = 2;
    j.C(1) = 1.0f;
    // The parameter numbers of the domain fractions, in listing order. They are not consecutive:
    // 13 and 35, for example, are missing because they appear in the extinction and Lambda/2
    // lines.
    const int numbers[23] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    // Each fraction carries its own position: the fifth, V(12), is 0.005 and the last, V(38), is
    // 0.023. A wrong entry in the order of numbers would therefore show in the text. Twenty-four
    // domains have 23 fractions, so the last row holds five values.
    for (int i = 0; i < 23; ++i) j.V(numbers[i]) = 0.001f * float(i + 1);
    j.V(1) = 2.5f;
    j.V(13) = 0.75f;
    j.V(35) = 0.0625f;
    const std::string expected =
        "\n"
        " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:  1\n"
        "\n"
        " ==> Scale and Domain Fractions:\n"
        "\n"
        " => Scale factor :    2.500\n"
        " => Domain Fractions ( 1: 6):    0.001   0.002   0.003   0.004   0.005   0.006\n"
        "                     ( 7:12):    0.007   0.008   0.009   0.010   0.011   0.012\n"
        "                     (13:18):    0.013   0.014   0.015   0.016   0.017   0.018\n"
        "                     (19:24):    0.019   0.020   0.021   0.022   0.023\n"
        "\n"
        " => Extinction  parameters:         0.7500        0.0000        0.0000        0.0000        0.0000        0.0000"
        "        0.0000\n"
        " => Direct cell parameters:         5.0000        6.0000        7.0000       90.0000       90.0000       90.0000\n"
        " => Lambda/2    parameters:         0.0625\n"
        "\n";
    EXPECT_EQ(j.Block().substr(0, expected.size()), expected);   // the codewords follow
    EXPECT_FLOAT_EQ(j.C(1), 0.0f);
}

TEST(PhaseProfile, ScaleLinesFollowTheNumberOfScaleFactors) {
    // The counts sit at the edges of the rows of six: 6 fills the first row, 7 opens the second
    // and 24 fills the fourth.
    for (int nsf : {6, 7, 24}) {
        Profile_Job j;
        j.job.kvc.Cry = 4;
        j.job.profile.In_Pattern(1, 1).Num_ScaleFact = nsf;
        const std::string out = j.Block();
        EXPECT_NE(out.find(" => Scale factors ( 1: 6) : "), std::string::npos);
        // A row is printed as soon as it has one factor to show, so 7 is enough for the row
        // (7:12), and the row (19:24) needs more than 18.
        EXPECT_EQ(out.find(" => Scale factors ( 7:12) :") != std::string::npos, nsf > 6) << nsf;
        EXPECT_EQ(out.find(" => Scale factors (19:24) :") != std::string::npos, nsf > 18) << nsf;
    }
}

// The expected volume is worked out from edge vectors and not from the usual square root formula,
// so it is an independent check on the stored one. All three angles differ from 90, so each cosine
// takes part.
TEST(PhaseProfile, CellVolumeOfATriclinicCell) {
    // V from the edge vectors: a along x, b in the xy plane, c completing the cell.
    const double a = 5.1, b = 6.3, c = 7.7, al = 81.0, be = 97.5, ga = 103.25;
    const double d = 3.14159265358979323846 / 180.0;
    const double cx = c * std::cos(be * d);
    // Follows from the dot product of b and c: with b = (b cos ga, b sin ga, 0), the y part of c
    // must make b.c equal to b c cos al.
    const double cy = c * (std::cos(al * d) - std::cos(be * d) * std::cos(ga * d)) / std::sin(ga * d);
    // The height of the cell, from the condition that the vector c keeps its length.
    const double cz = std::sqrt(c * c - cx * cx - cy * cy);
    // Base area a b sin(ga) times the height.
    const double v = a * b * std::sin(ga * d) * cz;
    Profile_Job j;
    j.job.profile.In_Pattern(1, 1).Cell = {float(a), float(b), float(c), float(al), float(be), float(ga)};
    j.Block();
    EXPECT_NEAR(j.job.output.VOL[Output_Tables::Index(1, 1)], v, 1e-4 * v);
    // With right angles the volume is the plain product, 4 x 5 x 6 = 120.
    EXPECT_NEAR(Cell_Volume({4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f}), 120.0, 1e-4);
}

TEST(PhaseProfile, CellVolumesAgainstTheFormulaAndGemmi) {
    // Cells and gemmi's UnitCell.volume (tools/gen_cell_volume_cases.py).
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/cell_volume_cases.txt");
    // Without the data file the loop would read no line, so the test ends here with a clear
    // failure.
    ASSERT_TRUE(in);
    const double d = 3.14159265358979323846 / 180.0;
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        // A line holds six cell values, then the reference volume; the reading order below depends
        // on that.
        std::array<double, 6> cell{};
        double gemmi = 0;
        for (double& x : cell) words >> x;
        words >> gemmi;
        const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
        const double formula =
            cell[0] * cell[1] * cell[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
        Profile_Job j;
        // The cell is stored in single precision, while the formula uses the doubles as read; the
        // relative tolerance of 2e-6 leaves room for that rounding.
        for (int i = 0; i < 6; ++i) j.job.profile.In_Pattern(1, 1).Cell[std::size_t(i)] = float(cell[std::size_t(i)]);
        j.Block();
        const double listed = j.job.output.VOL[Output_Tables::Index(1, 1)];
        EXPECT_NEAR(listed, formula, 2e-6 * formula) << line;
        EXPECT_NEAR(listed, gemmi, 2e-6 * gemmi) << line;
        ++count;
    }
    // Guards against a data file that opens but holds few or no cases, for which the loop alone
    // would pass.
    EXPECT_GE(count, 5);
}

// The replacement by 0.001 is made in the job's values, and x and y are treated separately: in the
// first case x is replaced and y keeps its 0.2.
TEST(PhaseProfile, NegativeXAndYOfFunctionSevenBecomeSmallPositive) {
    struct Case { int npr, uni; float x, y, x_after, y_after; bool sl_dl; };
    // The second case shows that Uni 1 still replaces the negatives but drops the S_L and D_L
    // line. The third has y = 0, which stays, since zero is not negative. The fourth has function
    // 5, which keeps its negative values.
    const Case cases[] = {{7, 0, -0.1f, 0.2f, 0.001f, 0.2f, true},
                          {7, 1, -0.1f, -0.3f, 0.001f, 0.001f, false},
                          {7, 0, 0.05f, 0.0f, 0.05f, 0.0f, true},
                          {5, 0, -0.1f, -0.2f, -0.1f, -0.2f, false}};
    for (const Case& c : cases) {
        Profile_Job j;
        j.job.phase.In_Pattern(1, 1).Npr = c.npr;
        j.P().Uni = c.uni;
        j.V(15) = c.x;
        j.V(16) = c.y;
        const std::string out = j.Block();
        EXPECT_FLOAT_EQ(j.V(15), c.x_after) << c.npr << " " << c.uni;
        EXPECT_FLOAT_EQ(j.V(16), c.y_after) << c.npr << " " << c.uni;
        EXPECT_EQ(out.find(" => Further shape parameters (S_L and D_L):") != std::string::npos, c.sl_dl);
    }
}

TEST(PhaseProfile, TimeOfFlightBlockAndThermalLine) {
    // Both functions share the whole block up to the strain line; function 10 adds the thermal
    // line to it.
    for (int npr : {9, 10}) {
        Profile_Job j;
        j.P().Uni = 1;
        j.job.phase.In_Pattern(1, 1).Npr = npr;
        j.V(1) = 1.0f;
        j.V(3) = 12.5f;
        j.V(4) = j.V(5) = 0.0f;   // the constant-wavelength defaults otherwise
        j.V(14) = 0.0625f;
        // Set for both functions, but it shows up in the listing for function 10 alone.
        j.V(60) = 0.5f;
        const std::string expected =
            "\n"
            " =>-------> PROFILE PARAMETERS FOR PATTERN:  1\n"
            "\n"
            " => Overall scale factor:    1.00000    \n"
            " => T.O.F. Extinction parameter:   0.0000\n"
            " => Overall temperature factor:      0.00000\n"
            " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0:     12.50000     0.00000     0.00000\n"
            " => T.O.F. <Unused> Xt,Yt parameters:       0.0000      0.0000\n"
            " => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  :      0.00000     0.00000\n"
            " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0:      0.00000     0.00000     0.00000\n"
            " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz):      0.00000     0.00000\n"
            " => Direct cell parameters:    5.0000   6.0000   7.0000  90.0000  90.0000  90.0000\n"
            " => Preferred orientation parameters:   0.0000  0.0000\n"
            " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa:      0.06250     0.00000     0.00000     0.00000\n"
            " => Strain parameters s2,s1,s0:      0.00000     0.00000     0.00000\n";
        const std::string thermal =
            " => T.O.F. thermal shape parameters alpha0t,beta0t,alpha1t,beta1t (thermal-neutron formulation):     0.5000"
            "    0.0000    0.0000    0.0000\n";
        const std::string want = npr == 10 ? expected + thermal : expected;
        const std::string out = j.Block();
        EXPECT_EQ(out.substr(0, want.size()), want) << npr;
        // The position is checked as well as the presence: the thermal line must follow the strain
        // line directly, and for function 9 it must not occur anywhere.
        EXPECT_EQ(out.find(" => T.O.F. thermal"), npr == 10 ? expected.size() : std::string::npos);
    }
}

// A strain coefficient of a size the control file may hold fills more than
// the F12.5 of its line: written whole after a blank, its neighbours as
// they stand, never asterisks.
TEST(PhaseProfile, ACoefficientBeyondItsFieldIsListedWhole) {
    Profile_Job j;
    j.P().Uni = 1;
    j.job.phase.In_Pattern(1, 1).Npr = 9;
    // This number is below 2^24, so a float holds it exactly and the listing can be compared to
    // the last digit. With its sign and five decimals it takes 15 characters.
    j.V(19) = -12345678.0f;
    // An extinction of 1500 and a cell edge of 12345.678, past their F8.4 and F9.4.
    j.V(17) = 1500.0f;
    j.job.profile.In_Pattern(1, 1).Cell[0] = 12345.678f;
    const std::string out = j.Block();
    EXPECT_NE(out.find(" => Strain parameters s2,s1,s0:      0.00000 -12345678.00000     0.00000\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" => T.O.F. Extinction parameter:  1500.0000\n"), std::string::npos) << out;
    // The nearest float to 12345.678 is about 12345.67773, which gives 12345.6777 with four
    // decimals. The next edge still has its normal width.
    EXPECT_NE(out.find(" => Direct cell parameters:  12345.6777   6.0000"), std::string::npos) << out;
}

// The table has one row for each axis, with its indices, its ratio and its fraction, both followed
// by their codes.
TEST(PhaseProfile, MultiAxialPreferredOrientationTable) {
    Profile_Job j;
    j.P().Nor = 2;
    auto& pr = j.job.profile.In_Pattern(1, 1);
    pr.naxes = 2;
    pr.N_Int_steps = 20;
    pr.PO_Axes[0] = {0, 0, 1, 0};
    pr.PO_Axes[1] = {1, 1, 0, 0};
    // Each axis uses two consecutive numbers, ratio then fraction: 85 and 86 for the first axis,
    // 87 and 88 for the second.
    j.V(85) = 0.9f;
    j.C(85) = 11.0f;
    j.V(86) = 0.75f;
    j.V(87) = 1.1f;
    j.V(88) = 0.25f;
    const std::string out = j.Block();
    const std::string table =
        " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)\n"
        "     2    20\n"
        "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)\n"
        "  0.00  0.00  1.00      0.9000   11.000      0.7500    0.000\n"
        "  1.00  1.00  0.00      1.1000    0.000      0.2500    0.000\n";
    EXPECT_NE(out.find(table), std::string::npos) << out;
}

// The coefficient names of a header line, in order.
std::vector<std::string> Names(const std::string& line) {
    // Splitting at blanks and keeping the words that begin with S_ drops the other words of a
    // header, and the order of the names is kept.
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        if (w.rfind("S_", 0) == 0) out.push_back(w);
    return out;
}

// Checks that the listing and the control file agree on the names and order of the strain
// coefficients; a change to one table without the other fails here.
TEST(PhaseProfile, StrainRowsOfEachLaueClassNameTheControlFileCoefficients) {
    for (int M : {-2, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14}) {
        Profile_Job j;
        j.job.phase.phase[0].Str = 1;
        j.job.profile.phase[0].Strain_Model = M;
        const std::string out = j.Block();
        std::vector<std::string> listed, file;
        std::istringstream in(out);
        // Collecting starts at the first line with S_400 and then takes later lines that hold
        // further names, since a header may run over several rows. Lines with an arrow are left
        // out there, so a title that mentions S_HKL adds no name.
        for (std::string line; std::getline(in, line);)
            if (line.find("S_400") != std::string::npos || (!listed.empty() && line.find(" S_") != std::string::npos &&
                                                             line.find("=>") == std::string::npos))
                for (auto& w : Names(line)) listed.push_back(w);
        // The other side of the comparison: the names in the headers of the control file rows for
        // the same model.
        for (const Param_Line& row : Strain_Row(1, M))
            for (auto& w : Names(std::string(row.Header()))) file.push_back(w);
        // Two empty lists would compare equal, so the reference list must hold something first.
        EXPECT_FALSE(file.empty()) << M;
        EXPECT_EQ(listed, file) << M;
    }
}

// A model number without a Laue symbol must still give its title line, with blanks where the
// symbol would stand.
TEST(PhaseProfile, StrainModelBeyondTheLaueTableGetsABlankSymbol) {
    Profile_Job j;
    j.job.phase.phase[0].Str = 1;
    j.job.profile.phase[0].Strain_Model = 17;
    const std::string out = j.Block();
    EXPECT_NE(out.find(" => Generalized S_HKL Strain parameters and codes for Laue Class      \n"), std::string::npos);
}

TEST(PhaseProfile, ModeAmplitudesOutsideTheLimitAreClampedInsideKept) {
    Profile_Job j;
    j.job.stfac.phase[0].Jbt = 6;
    j.job.phase.phase[0].Furth = 3;
    // The limit is symmetric: 0.5 allows the interval from -0.5 to 0.5.
    j.job.phase.phase[0].Max_Amplitude = 0.5f;
    j.job.modes.phase[0].Max_Amplitude_Given = true;
    j.job.modes.phase[0].N_amplitudes = 3;
    // One amplitude above the interval, one inside and one below it. The first and the last are
    // moved to the nearer end, 0.5 and -0.5, and the clamped values are written back to the job.
    j.V(98) = 0.75f;
    j.V(99) = -0.25f;
    j.V(100) = -2.0f;
    const std::string out = j.Block();
    EXPECT_NE(out.find(" => Amplitudes of symmetry modes limited to interval: ( -0.5000  0.5000 )"), std::string::npos);
    EXPECT_FLOAT_EQ(j.V(98), 0.5f);
    EXPECT_FLOAT_EQ(j.V(99), -0.25f);
    EXPECT_FLOAT_EQ(j.V(100), -0.5f);
}

TEST(PhaseProfile, SizeConditionsPlateletAndStrainAxes) {
    Profile_Job j;
    j.job.phase.phase[0].Str = 0;
    auto& pr = j.job.profile.phase[0];
    pr.Size_Model = -3;
    pr.Size_Cond[0] = {0, 0, 1, 2, 0};
    pr.Size_Cond[1] = {1, 1, 0, 2, 1};
    // The zero condition is listed itself and closes the size list, so three lines are expected.
    pr.Size_Cond[2] = {0, 0, 0, 1, 0};
    // Only the first condition gets signs; the other two are listed with 0 0 0.
    pr.Size_Sign[0] = {1, 0, -1};
    pr.Strain_Model = 7;
    pr.Axial = {0, 0, 1, 0};
    // Gives 0.125, 0.25, 0.375 and 0.5. The fourth value has no condition to go with, and the last
    // check of this part makes sure it is not listed.
    for (int k : {51, 52, 53, 54}) j.V(k) = 0.125f * float(k - 50);
    std::string out = j.Block();
    const std::string want =
        " => The -3th model for size is used\n"
        "\n" +
        Testing::Size_Model_Text(-3) +
        " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): \n"
        "     0.00 H +   0.00 K +   1.00 L =   2.00 n +/-   0.00 ;    Size-param:     0.12500  Code:      0.000"
        "  Additional condition:  1  0 -1\n"
        "     1.00 H +   1.00 K +   0.00 L =   2.00 n +/-   1.00 ;    Size-param:     0.25000  Code:      0.000"
        "  Additional condition:  0  0  0\n"
        "     0.00 H +   0.00 K +   0.00 L =   1.00 n +/-   0.00 ;    Size-param:     0.37500  Code:      0.000"
        "  Additional condition:  0  0  0\n"
        " => The  7th model for strain is used\n"
        "\n" +
        Testing::Strain_Model_Text(7) +
        " => Microstrain axis:   0.0000  0.0000  1.0000\n";
    EXPECT_NE(out.find(want), std::string::npos) << out;
    EXPECT_EQ(out.find("Size-param:     0.50000"), std::string::npos);

    Profile_Job k;   // Str 1: size lines only; the platelet axis for -1 as for 1; the shift axis of ModS 1
    k.job.phase.phase[0].Str = 1;
    k.job.profile.phase[0].Size_Model = -1;
    k.job.profile.phase[0].Platelet = {1, 0, 0, 0};
    k.job.profile.phase[0].Strain_Model = 7;
    k.job.profile.phase[0].ModS = 1;
    k.job.profile.phase[0].Shift_Axis = {0, 1, 0, 0};
    out = k.Block();
    EXPECT_NE(out.find(" => Platelet(1) or Needle(-1) axis:   1.0000  0.0000  0.0000\n\n"), std::string::npos);
    // The strain model is 7 as in the first job; Str 1 is what keeps its lines out.
    EXPECT_EQ(out.find("model for strain"), std::string::npos);
    EXPECT_NE(out.find(" => Shift-cos(1) or Shift-sin(-1) axis:   0.0000  1.0000  0.0000\n\n"), std::string::npos);
}

}  // namespace
}  // namespace Korvel

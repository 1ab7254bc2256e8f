// The descriptions of the size, strain and shift models and the table of
// the size harmonics.
#include <gtest/gtest.h>

#include <string>

#include "setup/setup.hpp"
#include "setup/tests/profile_job.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/profile_tables.hpp"

namespace Korvel {
namespace {

using Testing::Profile_Job;
using Testing::Setup_Job;

// Captures the text printed for a model code and compares it, whole or in part, with the expected
// lines. Each helper takes a code and returns the printed text; the shift and harmonics helpers
// build a new job for every call, so texts of different codes cannot mix. The tests look mainly at
// the edges of each code range and at which codes share a text. Unknown size and strain codes give
// an empty text, whereas unknown shift codes give a message that repeats the code. The harmonics
// table also needs values and codes in its slots before it is printed.
std::string Size_Text(int m) { return Testing::Size_Model_Text(m); }
std::string Strain_Text(int s) { return Testing::Strain_Model_Text(s); }
std::string Shift_Text(int s) {
    Setup_Job j;
    WRITE_SHIFT_MODEL(j.job, s);
    return j.Out();
}

TEST(ModelDescriptions, SizeModelsByCode) {
    const std::string conditions =
        " =>  Broadening of Bragg reflections according to the expressions: \n"
        "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)\n"
        "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)\n"
        "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)\n"
        "     SZ is the refined parameter for reflections with hkl satisfying the \n"
        "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5\n"
        "     The presence of this type of broadening is typical of antiphase domains \n"
        "\n";
    struct Case { int code; std::string text; };
    // The rows sit at the range edges: -2 and -9 share the conditions text and -10 prints nothing,
    // -14 has a text of its own between the silent -13 and -15, and 23 is past the last harmonics
    // model. Whole texts are compared, so spacing and spelling count.
    const Case cases[] = {
        {-14, " => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) \n"},
        {-9, conditions},
        {-2, conditions},
        {-1, " => Needle-like size effect: Lorentzian FWHM\n"
             "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part\n"
             "    e is the anisotropic component AND phi=[hkl]^[uvw]\n"},
        {1, " => Platelet-like size effect: Lorentzian FWHM\n"
            "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part\n"
            "    e is the anisotropic component and Phi=[hkl]^[uvw]\n"},
        {2, " => Only 00L reflections are broadened by size\n"},
        {7, " => Only 0KL reflections are broadened by size\n"},
        {10, " => Only (H0L) wiht H+L=2n are broadened by size effects\n"},
        {14, " => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects\n"},
        {0, ""},  {-10, ""}, {-13, ""}, {-15, ""}, {-22, ""}, {23, ""}, {99, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Size_Text(c.code), c.text) << c.code;
}

TEST(ModelDescriptions, HarmonicsModelsEndWithTheirReference) {
    const std::string cubic = Size_Text(17);
    // The search starts at size - 2 to step over the final newline, so it finds the one before the
    // last line. Adding 1 keeps that newline and cuts the last line off.
    EXPECT_EQ(cubic.substr(0, cubic.rfind('\n', cubic.size() - 2) + 1),
              " => Cubic Anisotropic Broadening using Cubic Harmonics up\n"
              "    to 8-th order (only lorentzian comp.) \n"
              "    Klm's up to 8th order:  K00, K41, K61, K62, K81 \n"
              "    K62 =0 for Laue class m -3 m (SPG:207-230)      \n"
              "    No restrictions for Laue class m -3  (SPG:195-206)\n");
    // Every harmonics model ends with the same 52-character line, indented by four.
    std::string reference;
    for (int m = 15; m <= 22; ++m) {
        const std::string t = Size_Text(m);
        // The start of the last line; the length taken below leaves out its closing newline, so
        // the 52 characters are text and indent alone.
        const std::size_t last = t.rfind('\n', t.size() - 2) + 1;
        const std::string line = t.substr(last, t.size() - last - 1);
        EXPECT_EQ(line.size(), 52u) << m;
        EXPECT_EQ(line.substr(0, 4), "    ") << m;
        EXPECT_NE(line[4], ' ') << m;
        // The line of model 15 becomes the standard that the other seven models are compared with.
        if (m == 15) reference = line;
        EXPECT_EQ(line, reference) << m;
    }
    // 66 characters are the whole first line with its newline.
    EXPECT_EQ(Size_Text(22).substr(0, 66), " => Triclinic Anisotropic Broadening using Spherical Harmonics up\n");
}

TEST(ModelDescriptions, StrainModelsByCodeWithTheirEmptyLine) {
    EXPECT_EQ(Strain_Text(7),
              " => Uniaxial strain along a direction [S1,S2,S3] \n"
              "    Gaussian FWHM= P.E.cos(Phi)\n"
              "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]\n"
              "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)\n"
              "\n");
    EXPECT_EQ(Strain_Text(2),
              " => Strain along a-axis \n"
              "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ\n"
              "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)\n"
              "\n");
    const std::string lani5 = Strain_Text(9);
    const std::string head = " => Strain adapted for compounds LaNi5-like. Formula by:  \n";
    ASSERT_EQ(lani5.substr(0, head.size()), head);
    // The second line is cut out from the end of the heading to the next newline. Its length and
    // four leading blanks are checked, not its wording.
    const std::string cite = lani5.substr(head.size(), lani5.find('\n', head.size()) - head.size());
    EXPECT_EQ(cite.size(), 58u);
    EXPECT_EQ(cite.substr(0, 4), "    ");
    // The rest starts 59 characters after the heading: the 58 of the second line and its newline.
    EXPECT_EQ(lani5.substr(head.size() + 59),
              "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)\n"
              "    -> S(1) =                                   x   Par(1)\n"
              "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)\n"
              "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)\n"
              "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)\n"
              "\n");
    // Models 8, 10 and 11 differ in their openings but share this ending, so just the tail is
    // compared. The second newline is the empty line that closes a strain text.
    const std::string fw = " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}\n\n";
    for (int s : {8, 10, 11}) {
        const std::string t = Strain_Text(s);
        EXPECT_EQ(t.substr(t.size() - fw.size()), fw) << s;
    }
    EXPECT_EQ(Strain_Text(5).substr(0, 56), " => Strain along a and/or b in an orthorrombic lattice \n");
    // The sign matters here: -7 prints nothing although 7 has a text, unlike the size harmonics
    // table, which treats both signs alike.
    for (int s : {0, -7, 12, 14}) EXPECT_EQ(Strain_Text(s), "") << s;
}

TEST(ModelDescriptions, StandAloneShiftModelKnowsTheUniaxialModelOnlyAsOne) {
    const std::string uniaxial =
        " => Uniaxial shifts along a direction [S1,S2,S3] \n"
        "     Shift of Bragg reflections of the form: \n"
        "             Shv = Shift1 * cos(Phi)    (Ishif= 1)\n"
        "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)\n"
        "     Where Phi is the angle: between [hkl] and [S1,S2,S3]\n";
    EXPECT_EQ(Shift_Text(1), uniaxial);
    // The text of model 1 mentions Ishif=-1, yet the code -1 itself gets the refusal when this
    // writer is called alone.
    EXPECT_EQ(Shift_Text(-1), " ==> Sorry, no shift model available!  -1\n");
    EXPECT_EQ(Shift_Text(2).substr(0, 57), " =>  Shift of Bragg reflections of the form (Ishif= 2): \n");
    // Codes at the two ends of a range must share one text: -2 with -10 here, and 101 with 114
    // below, where -102 joins them.
    EXPECT_EQ(Shift_Text(-2), Shift_Text(-10));
    EXPECT_NE(Shift_Text(-2).find("typical of stacking and twin faults \n"), std::string::npos);
    EXPECT_EQ(Shift_Text(-102), Shift_Text(101));
    EXPECT_EQ(Shift_Text(114), Shift_Text(101));
    EXPECT_NE(Shift_Text(101).find("A maximum of 21 (6+15) parameters are refinable \n"), std::string::npos);
    // These codes lie just outside the accepted ranges, such as -11 after -10, and 100 and 115
    // around 101 to 114. The code is printed right-aligned in three columns, so 0 appears as two
    // blanks and a zero.
    for (auto [code, text] : {std::pair{0, "  0"}, {3, "  3"}, {-11, "-11"}, {100, "100"}, {115, "115"}})
        EXPECT_EQ(Shift_Text(code), std::string(" ==> Sorry, no shift model available! ") + text + "\n") << code;
}

// The harmonics table of a phase in its pattern, slots 51 on set to 0.5,
// 0.25, ... and their codes to 11, 21, ...
std::string Harmonics(int model) {
    Profile_Job j;
    j.job.profile.phase[0].Size_Model = model;
    for (int k = 51; k <= 59; ++k) {
        // Halving at each slot makes every printed number show which slot it came from: slot 51
        // holds 0.5 and slot 59 holds 1/512, printed as 0.001953.
        j.V(k) = 1.0f / float(1 << (k - 50));
        // The codes identify the slot in the same way, from 11 for slot 51 to 91 for slot 59.
        j.C(k) = float(10 * (k - 50) + 1);
    }
    WRITE_SIZE_HARMONICS(j.job, 1, 1);
    return j.Out();
}

TEST(SizeHarmonics, GroupsOfEachLattice) {
    // Seven coefficients fit in one group of names, values and codes; the last value, 1/128 =
    // 0.0078125, is rounded to 0.007813.
    EXPECT_EQ(Harmonics(16),
              " => Coefficients of Spherical Harmonics for anisotropic size \n"
              "    broadening for a trigonal lattice (hexagonal setting)\n"
              "    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+\n"
              "   0.500000   0.250000   0.125000   0.062500   0.031250   0.015625   0.007813\n"
              "    11.0000    21.0000    31.0000    41.0000    51.0000    61.0000    71.0000\n");
    // Eight coefficients are split into a group of six and a group of two, each with its own
    // names, values and codes. The negative model number selects the same table as 21.
    EXPECT_EQ(Harmonics(-21),
              " => Coefficients of Spherical Harmonics for anisotropic size \n"
              "    broadening for a tetragonal lattice \n"
              "    Y00        Y20         Y40        Y44+        Y44-      Y60\n"
              "   0.500000   0.250000   0.125000   0.062500   0.031250   0.015625\n"
              "    11.0000    21.0000    31.0000    41.0000    51.0000    61.0000\n"
              "    Y64+       Y64-\n"
              "   0.007813   0.003906\n"
              "    71.0000    81.0000\n");
    EXPECT_EQ(Harmonics(17),
              " => Coefficients of Cubic Harmonics for anisotropic size \n"
              "    broadening for a cubic lattice\n"
              "    K00        K41         K61        K62         K81 \n"
              "   0.500000   0.250000   0.125000   0.062500   0.031250\n"
              "    11.0000    21.0000    31.0000    41.0000    51.0000\n");
    const std::string monoclinic = Harmonics(15);
    // The monoclinic table uses all nine slots, so its second group ends with slot 59: value
    // 0.001953 and code 91.
    EXPECT_NE(monoclinic.find("    Y42+       Y42-        Y40\n   0.007813   0.003906   0.001953\n"
                              "    71.0000    81.0000    91.0000\n"),
              std::string::npos);
    EXPECT_NE(Harmonics(20).find("    Y00        Y20         Y40        Y43+        Y43- \n"
                                 "   0.500000   0.250000   0.125000   0.062500   0.031250\n"),
              std::string::npos);
    for (int m = 15; m <= 22; ++m) EXPECT_EQ(Harmonics(-m), Harmonics(m)) << m;
    // 14 and 23 are the neighbours of the range 15 to 22; outside it, with either sign, no table
    // is printed.
    for (int m : {0, 1, 14, 23, -14, -23}) EXPECT_EQ(Harmonics(m), "") << m;
}

}  // namespace
}  // namespace Korvel

// The multi-bank time-of-flight reader: factors, variances, the RALF mode,
// bank ends, bank counts, and every file cut short.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;
using Pattern_Test::Write_File;

namespace {

const std::string Three_Points = "1000 10 1\n1010 20 2\n1020 30 3\n";

std::vector<Diffraction_Pattern> Read_Banks(const std::string& name, const std::string& text, int& n,
                                            std::size_t records = 4) {
    std::vector<Diffraction_Pattern> p(records);
    Read_Multiple_Patterns(Write_File(name, text), p, n, "isis");
    return p;
}

void Expect_Values(const std::vector<float>& got, std::initializer_list<float> want, float tol) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (float w : want) EXPECT_NEAR(got[i++], w, tol * std::max(1.0f, std::fabs(w)));
}

}  // namespace

TEST(MultiBank, FactorsVariancesAndStep) {
    int n = 4;
    auto p = Read_Banks("fac1.dat", "title line\nfac_y 1.0\nBANK 1\n" + Three_Points, n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(n, 1);
    EXPECT_EQ(p[0].npts, 3);
    Expect_Values(p[0].x, {1000, 1010, 1020}, 1e-6f);
    Expect_Values(p[0].y, {10, 20, 30}, 1e-6f);
    Expect_Values(p[0].sigma, {1, 4, 9}, 1e-6f);
    EXPECT_FLOAT_EQ(p[0].step, 10);
    EXPECT_FLOAT_EQ(p[0].x_min, 1000);
    EXPECT_FLOAT_EQ(p[0].x_max, 1020);
    EXPECT_EQ(p[0].title, "title line");
    EXPECT_EQ(p[0].kind, "neutrons_tof");
    EXPECT_EQ(p[0].x_legend, "TOF (micro-seconds)");
    EXPECT_EQ(p[0].instrument, " 14  - isis");
    EXPECT_FALSE(p[0].constant_step);
    // Every record of the array gets the name and the texts.
    EXPECT_EQ(p[3].file_name, "fac1.dat");
    EXPECT_EQ(p[3].scattering_variable, "TOF");

    // Without fac_y the factor is 1000.
    n = 4;
    p = Read_Banks("fac1000.dat", "title line\nBANK 1\n" + Three_Points, n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    Expect_Values(p[0].y, {10000, 20000, 30000}, 1e-6f);
    Expect_Values(p[0].sigma, {1e6f, 4e6f, 9e6f}, 1e-6f);
}

// A bank of another unit (x 1E-6): the same points scaled, variances times
// the factor squared; below 0.1 they once read as the factor.
TEST(MultiBank, AnyUnitReadsAsTheSamePointsScaled) {
    int n = 4;
    auto p = Read_Banks("small.dat", "title line\nfac_y 1.0\nBANK 1\n1000 1e-05 1e-06\n1010 2e-05 2e-06\n1020 3e-05 0\n", n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    Expect_Values(p[0].y, {1e-5f, 2e-5f, 3e-5f}, 1e-6f);
    ASSERT_EQ(p[0].sigma.size(), 3u);
    EXPECT_FLOAT_EQ(p[0].sigma[0], 1e-12f);
    EXPECT_FLOAT_EQ(p[0].sigma[1], 4e-12f);
    EXPECT_FLOAT_EQ(p[0].sigma[2], 1.0f);   // no deviation: the factor
}

TEST(MultiBank, RalfModeDividesByBinWidthsForThisFileOnly) {
    int n = 4;
    auto p = Read_Banks("ralf.dat", "title line\nfac_y 1.0\nBANK 1 RALF\n" + Three_Points, n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(p[0].npts, 2);
    Expect_Values(p[0].y, {1, 2}, 1e-6f);
    Expect_Values(p[0].sigma, {0.01f, 0.04f}, 1e-6f);
    EXPECT_FLOAT_EQ(p[0].x_max, 1010);
    EXPECT_FLOAT_EQ(p[0].step, 10);  // the spacing of the points kept
    // A blank line ends a RALF bank: a point after it is refused at its line.
    n = 4;
    p = Read_Banks("ralf_blank.dat", "t\nfac_y 1\nBANK 1 RALF\n1000 10 1\n1010 20 2\n\n\n", n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p[0].npts, 1);
    n = 4;
    Read_Banks("ralf_more.dat", "t\nfac_y 1\nBANK 1 RALF\n1000 10 1\n1010 20 2\n\n1020 30 3\n", n);
    EXPECT_EQ(Message().find(" Error in Intensity file, a point after the end of bank 1 ("), 0u);
    EXPECT_NE(Message().find("ralf_more.dat, line 7)"), std::string::npos);
    // The next file without RALF is read without division.
    n = 4;
    p = Read_Banks("plain.dat", "title line\nfac_y 1.0\nBANK 1\n" + Three_Points, n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p[0].npts, 3);
    Expect_Values(p[0].y, {10, 20, 30}, 1e-6f);
}

TEST(MultiBank, BankEndsAndCounts) {
    // A line of small values ends the bank (more such lines may follow);
    // a point after it, up to the next BANK line, is refused at its line.
    int n = 4;
    auto p = Read_Banks("zero.dat", "t\nfac_y 1\nBANK 1\n1000 10 1\n1010 20 2\n0 0 0\n0 0 0\nBANK 2\n5 6 7\n", n);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p[0].npts, 2);
    Expect_Values(p[0].y, {10, 20}, 1e-6f);
    EXPECT_EQ(p[1].npts, 1);
    n = 4;
    Read_Banks("zero_more.dat", "t\nfac_y 1\nBANK 1\n1000 10 1\n1010 20 2\n0 0 0\n1020 30 3\n", n);
    EXPECT_EQ(Message().find(" Error in Intensity file, a point after the end of bank 1 ("), 0u);
    EXPECT_NE(Message().find("zero_more.dat, line 7)"), std::string::npos);

    // Three plain banks, each read in full; comments skipped; a record's
    // old step does not leak into the new one.
    const std::string three = "t\nfac_y 1\nBANK 1\n" + Three_Points + "BANK 2\n! comment\n2000 1 1\n2020 2 1\n" +
                              "BANK 3\n3000 5 1\n3005 6 1\n3010 7 1\n3015 8 1\n";
    std::vector<Diffraction_Pattern> q(3);
    q[1].step = 99;
    n = 3;
    Read_Multiple_Patterns(Write_File("three.dat", three), q, n, "ISIS");
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(n, 3);
    EXPECT_EQ(q[0].npts, 3);
    EXPECT_EQ(q[1].npts, 2);
    EXPECT_FLOAT_EQ(q[1].step, 20);
    EXPECT_EQ(q[2].npts, 4);
    Expect_Values(q[2].x, {3000, 3005, 3010, 3015}, 1e-6f);
    EXPECT_FLOAT_EQ(q[2].step, 5);
    EXPECT_EQ(q[2].title, "t");

    // Two banks accepted for a file of three: refused naming both numbers,
    // nothing read.
    n = 2;
    std::vector<Diffraction_Pattern> r(3);
    const std::string path = Write_File("three.dat", three);
    Read_Multiple_Patterns(path, r, n, "ISIS");
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_EQ(Message(), " Error in Intensity file, the file holds 3 banks, room for 2 is left (" + path + ")");
    EXPECT_EQ(r[0].npts, 0);
    EXPECT_EQ(r[0].kind, "neutrons_tof");

    // No BANK line at all.
    n = 4;
    Read_Banks("nobank.dat", "t\n1000 1 1\n", n);
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_NE(Message().find("BANK"), std::string::npos);
}

TEST(MultiBank, ModesAndMissingFiles) {
    std::vector<Diffraction_Pattern> p(2);
    int n = 2;
    const std::string file = Write_File("modes.dat", "t\nBANK 1\n" + Three_Points);
    for (const char* mode : {"XYSIGMA", "gsas"}) {
        Read_Multiple_Patterns(file, p, n, mode);
        EXPECT_FALSE(ERR_Patterns) << mode;
        EXPECT_EQ(p[0].npts, 0) << mode;
        EXPECT_EQ(p[1].file_name, "modes.dat");
    }
    Read_Multiple_Patterns(file, p, n);
    EXPECT_FALSE(ERR_Patterns);
    EXPECT_EQ(p[0].npts, 0);
    Read_Multiple_Patterns(file, p, n, "XYZ");
    EXPECT_EQ(Message(), "Invalid Mode");
    Read_Multiple_Patterns(file + ".none", p, n, "ISIS");
    EXPECT_EQ(Message(), " The file " + file + ".none doesn't exist");
}

TEST(MultiBank, CutFilesGiveMessagesNotCrashes) {
    const std::string text = "title\nfac_y 2.0\nBANK 1 RALF\n1000 10 1\n1010 20 2\n1020 30 3\nBANK 2\n5 6 7\n";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::vector<Diffraction_Pattern> p(3);
        int n = 3;
        std::istringstream in(text.substr(0, cut));
        Read_ISIS_Banks(in, p, n, "cut.dat");
        if (ERR_Patterns) {
            EXPECT_FALSE(Message().empty());
            continue;
        }
        for (int k = 0; k < n; ++k) {
            const auto& b = p[std::size_t(k)];
            EXPECT_EQ(b.x.size(), std::size_t(b.npts)) << cut;
            EXPECT_EQ(b.y.size(), std::size_t(b.npts)) << cut;
        }
    }
    // A damaged data line names its file and line.
    std::vector<Diffraction_Pattern> p(1);
    int n = 1;
    std::istringstream in("t\nBANK 1\n1000 10 1\n1010 abc 2\n");
    Read_ISIS_Banks(in, p, n, "bad.dat");
    EXPECT_EQ(Message(), " Error reading an ISIS profile DATA file (a point is three numbers) (bad.dat, line 4)");
    EXPECT_EQ(p[0].npts, 1);
}

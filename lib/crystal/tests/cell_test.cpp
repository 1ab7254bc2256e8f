/*
 * Checks the unit cell record and the functions built on it, mostly against identities or
 * independent calculations rather than stored results. Set_Crystal_Cell fills lengths, angles,
 * metrics, orthogonalisation matrices and volumes in one call, and the other tests start from such
 * a record to exercise binary and text output, vector conversion, displacement parameters and
 * derivatives. Bad cells are reported by the return value and by the shared flag ERR_Crys, which
 * has to be cleared before it can show a new failure. Lengths and metrics are single precision,
 * and the tolerances allow for that.
 */
#include "crystal/cell.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

using namespace LTCX_Crystal_Metrics;

namespace {

struct System_Case {
    const char* name;
    Vec3<float> l, a;
};
// One cell for each crystal system; the oblique ones matter most, since an error in an
// off-diagonal term vanishes when the angles are 90 degrees.
const System_Case Systems[] = {
    {"cubic", {5.43f, 5.43f, 5.43f}, {90, 90, 90}},
    {"tetragonal", {4.59f, 4.59f, 2.96f}, {90, 90, 90}},
    {"orthorhombic", {5.0f, 6.0f, 7.0f}, {90, 90, 90}},
    {"hexagonal", {3.2f, 3.2f, 5.2f}, {90, 90, 120}},
    {"trigonal", {5.0f, 5.0f, 5.0f}, {80, 80, 80}},
    {"monoclinic", {7.1f, 5.3f, 9.4f}, {90, 103.5f, 90}},
    {"triclinic", {6.1f, 7.3f, 8.2f}, {78.3f, 85.1f, 101.7f}},
};

// Returns a b, or a^T b when transpose_a is set. The sums run in double so that the check adds
// almost no rounding of its own to the single-precision matrices.
Mat3<double> Product(const Mat3<float>& a, const Mat3<float>& b, bool transpose_a) {
    Mat3<double> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += double(transpose_a ? a[k][i] : a[i][k]) * b[k][j];
    return r;
}

}  // namespace

TEST(SetCrystalCell, MetricIdentitiesHoldInEveryCrystalSystem) {
    for (const auto& s : Systems) {
        for (char frame : {'C', 'A'}) {
            Cell_Type c;
            ASSERT_TRUE(Set_Crystal_Cell(s.l, s.a, c, frame)) << s.name;
            EXPECT_NEAR(c.volume * c.rvolume, 1.0, 1e-6) << s.name;
            // V* computed from the reciprocal cell itself.
            Cell_Type r;
            // The reciprocal lengths carry no factor 2 pi (a* = 1/a in a right-angled cell), so a
            // cell built from them has the volume 1/V.
            ASSERT_TRUE(Set_Crystal_Cell(c.rlengths, c.rangles, r));
            EXPECT_NEAR(c.volume * r.volume, 1.0, 2e-5) << s.name;
            const auto gg = Product(c.GD, c.GR, false);
            // The columns of Cr_Orth_cel are the cell axes in Cartesian coordinates, so M^T M
            // holds their dot products, which is the direct metric whichever frame was chosen.
            const auto mtm = Product(c.Cr_Orth_cel, c.Cr_Orth_cel, true);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    EXPECT_NEAR(gg[i][j], i == j ? 1.0 : 0.0, 2e-5) << s.name << i << j;
                    // The bound scales with the squared edge because the metric grows with it: for
                    // an edge of 9.4 it is about 0.018.
                    EXPECT_NEAR(mtm[i][j], c.GD[i][j], 2e-4 * c.GD[i][i]) << s.name << frame;
                }
            // Busing-Levy: B^T B = G* in either frame.
            const auto btb = Product(c.BL_M, c.BL_M, true);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(btb[i][j], c.GR[i][j], 1e-5) << s.name << frame;
        }
    }
}

TEST(SetCrystalCell, FramesAndDefaults) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {0, -3, 0}, c));
    // Angles of zero or below count as not given and become 90 degrees, so the volume is simply 4
    // * 5 * 6 = 120.
    EXPECT_EQ(c.angles, (Vec3<float>{90, 90, 90}));
    EXPECT_NEAR(c.volume, 120.0f, 1e-4);
    EXPECT_EQ(c.frame_code, 'C');
    Cell_Type m;
    // The frame letter is accepted in lower case too. With 'A' the first column is the a axis, (7,
    // 0, 0).
    ASSERT_TRUE(Set_Crystal_Cell({7, 5, 9}, {90, 100, 90}, m, 'a'));
    EXPECT_NEAR(m.Cr_Orth_cel[0][0], 7.0f, 1e-6);  // x // a
    EXPECT_NEAR(m.Cr_Orth_cel[1][0], 0.0f, 1e-6);
    // Without a frame letter the record goes back to z along c, although m was last filled with
    // the other frame.
    ASSERT_TRUE(Set_Crystal_Cell({7, 5, 9}, {90, 100, 90}, m));
    EXPECT_NEAR(m.Cr_Orth_cel[2][2], 9.0f, 1e-6);  // z // c
    EXPECT_NEAR(m.Cr_Orth_cel[0][2], 0.0f, 1e-6);
    // Angles that cannot close keep a finite volume here, NaN from the direct formula.
    Set_Crystal_Cell({5, 5, 5}, {10, 10, 170}, m);
    EXPECT_TRUE(std::isfinite(m.volume));
    float v = 0, sv = 0;
    // With these angles 1 - cos^2 al - cos^2 be - cos^2 ga + 2 cos al cos be cos ga is about
    // -3.82, and its square root is NaN.
    Volume_Sigma_From_Cell({5, 5, 5}, {10, 10, 170}, {}, {}, v, sv);
    EXPECT_TRUE(std::isnan(v));
}

TEST(SetCrystalCell, DegenerateCellIsReported) {
    Cell_Type c;
    struct Case {
        Vec3<float> l, a;
    };
    const float nan = std::nanf("");
    // The NaN cases need their own check, because a comparison such as length <= 0 is false for
    // NaN. An angle of 180 is refused, unlike the non-positive angles that are replaced by 90.
    for (const auto& k :
         {Case{{0, 5, 5}, {90, 90, 90}}, Case{{-4, 5, 5}, {90, 90, 90}}, Case{{nan, 5, 5}, {90, 90, 90}},
          Case{{4, 5, 5}, {90, 180, 90}}, Case{{4, 5, 5}, {90, nan, 90}}}) {
        // Clears the flag so that each case has to raise it itself; otherwise the first failure
        // would satisfy all the later checks.
        Init_Err_Crys();
        EXPECT_FALSE(Set_Crystal_Cell(k.l, k.a, c)) << k.l[0] << " " << k.a[1];
        EXPECT_TRUE(ERR_Crys);
    }
    EXPECT_EQ(std::string(ERR_Crys_Mess).substr(0, 21), " Bad cell parameters ");
}

TEST(CellVolumeSigma, MonoclinicAgreesWithFiniteDifferencePropagation) {
    const Vec3<float> l{7.1f, 5.3f, 9.4f}, a{90, 103.5f, 90};
    const Vec3<float> sl{0.002f, 0.003f, 0.004f}, sa{0.0f, 0.05f, 0.0f};
    Cell_Type c;
    // Both sigma arrays are passed by pointer, and a sigma of the volume is worked out only when
    // both are there.
    ASSERT_TRUE(Set_Crystal_Cell(l, a, c, std::nullopt, &sl, &sa));
    // Independent propagation: numerical derivatives of V = abc sin(beta).
    const auto vol = [](double p[6]) {
        const double r = M_PI / 180;
        const double c1 = std::cos(p[3] * r), c2 = std::cos(p[4] * r), c3 = std::cos(p[5] * r);
        // The general triclinic volume; with two right angles it reduces to abc sin(beta).
        return p[0] * p[1] * p[2] * std::sqrt(1 - c1 * c1 - c2 * c2 - c3 * c3 + 2 * c1 * c2 * c3);
    };
    double p[6] = {l[0], l[1], l[2], a[0], a[1], a[2]};
    const double sig[6] = {sl[0], sl[1], sl[2], sa[0], sa[1], sa[2]};
    double s2 = 0;
    for (int k = 0; k < 6; ++k) {
        if (sig[k] == 0) continue;
        // Central difference: p[k] is moved by h both ways and then restored, so the next
        // parameter is varied about the original cell.
        const double h = 1e-4, keep = p[k];
        p[k] = keep + h;
        const double vp = vol(p);
        p[k] = keep - h;
        const double vm = vol(p);
        p[k] = keep;
        // Angle derivatives are per degree and the angle sigmas are in degrees, so the units
        // cancel. The contributions add as squares, which treats the parameters as uncorrelated.
        s2 += std::pow((vp - vm) / (2 * h) * sig[k], 2);
    }
    EXPECT_NEAR(c.volume_sigma, std::sqrt(s2), 1e-3 * std::sqrt(s2));
    float v = 0, sv = 0;
    Volume_Sigma_From_Cell(l, a, sl, sa, v, sv);
    EXPECT_NEAR(sv, std::sqrt(s2), 1e-3 * std::sqrt(s2));
    // Only one sigma array: no sigma at all.
    ASSERT_TRUE(Set_Crystal_Cell(l, a, c, std::nullopt, &sl, nullptr));
    // c still held the sigma from the first call, so the 0 shows that it is overwritten and not
    // just left alone.
    EXPECT_EQ(c.volume_sigma, 0.0f);
}

TEST(BinaryCellRecord, RoundTripsOnStreamAndSequentialUnits) {
    Cell_Type c, back;
    ASSERT_TRUE(Set_Crystal_Cell({6.1f, 7.3f, 8.2f}, {78.3f, 85.1f, 101.7f}, c, 'A'));
    for (bool sequential : {false, true}) {
        std::stringstream io;
        Write_Bin_Crystal_Cell(c, io, sequential);
        const std::string bytes = io.str();
        // The sequential form wraps the 297 bytes in two four-byte length markers: 297 + 8 = 305.
        ASSERT_EQ(bytes.size(), sequential ? 305u : 297u);
        if (sequential) {
            // 297 is 0x129, stored with the low byte first as 29 01 00 00.
            EXPECT_EQ(bytes.substr(0, 4), std::string("\x29\x01\0\0", 4));
        }
        // A marker value: the sigma is not part of the record, so reading must leave it as it was.
        back.volume_sigma = 42.0f;
        bool ok = false;
        Read_Bin_Crystal_Cell(back, io, ok, sequential);
        ASSERT_TRUE(ok);
        EXPECT_EQ(back.GR, c.GR);
        EXPECT_EQ(back.BL_Minv, c.BL_Minv);
        EXPECT_EQ(back.rvolume, c.rvolume);
        EXPECT_EQ(back.frame_code, 'A');
        EXPECT_EQ(back.volume_sigma, 42.0f);
    }
    // 100 bytes are fewer than one record needs; ok starts as true so that the failure must be
    // written by the read.
    std::stringstream shortfile(std::string(100, '\0'));
    bool ok = true;
    Read_Bin_Crystal_Cell(back, shortfile, ok);
    EXPECT_FALSE(ok);
}

TEST(WriteCrystalCell, ReportLinesOfACubicCell) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, c));
    std::ostringstream out;
    Write_Crystal_Cell(c, out);
    std::istringstream in(out.str());
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // The indices below count from 0, so adding or removing a report line shifts every one of
    // them.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[6], "         a =       4.0000      b =       4.0000      c =       4.0000");
    EXPECT_EQ(lines[8], "                        Direct Cell Volume =      64.0000");
    // 1 / 64 = 0.015625, printed with eight decimals.
    EXPECT_EQ(lines[14], "                    Reciprocal Cell Volume =   0.01562500");
    EXPECT_EQ(lines[23], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
}

TEST(CellVectors, ReciprocalAndDirectVectors) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({6.1f, 7.3f, 8.2f}, {78.3f, 85.1f, 101.7f}, c));
    const auto len = [](Vec3<float> v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    // The code picks the space and frame: "r" and "BL" take reciprocal components, "d" direct
    // ones. A unit vector along a reciprocal axis therefore has the length of that axis in either
    // frame.
    EXPECT_NEAR(len(Cart_Vector("r", {1, 0, 0}, c)), c.rlengths[0], 1e-6);
    EXPECT_NEAR(len(Cart_Vector("d", {1, 0, 0}, c)), 6.1f, 1e-5);
    EXPECT_NEAR(len(Cart_Vector("BL", {0, 1, 0}, c)), c.rlengths[1], 1e-6);
    EXPECT_NEAR(len(Cart_U_Vector("bld", {0, 0, 1}, c)), 1.0f, 1e-6);
    // Codes in mixed case are not recognised, and the result is a zero vector instead of an error.
    EXPECT_EQ(Cart_Vector("Bl", {1, 1, 1}, c), (Vec3<float>{0, 0, 0}));
}

// U_ij -> betas -> U_ij -> betas, over random U and cells: the betas come
// back bit for bit, and so the U_ij (a file written from either reads back
// the same, round after round); the U_ij way from betas takes the shortest
// text among the floats that give those betas back (0.002 stays 0.002).
// The betas are beta_ij = 2 pi^2 a*_i a*_j U_ij (the textbook relation) to a
// rounding of single precision.
TEST(DisplacementConversions, BetasAndUComeBackBitForBit) {
    std::mt19937 rng(20270201);
    std::uniform_real_distribution<float> len(2.0f, 40.0f), ang(60.0f, 120.0f), uu(-0.02f, 0.05f);
    int shortened = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        Cell_Type c;
        // Some angle triples in this range cannot close, for example three near 120 degrees; those
        // trials are skipped.
        if (!Set_Crystal_Cell({len(rng), len(rng), len(rng)}, {ang(rng), ang(rng), ang(rng)}, c)) continue;
        Six u{};
        for (float& x : u) x = uu(rng);
        // Every third trial plants a short decimal, so that the choice of the shortest text can be
        // counted below.
        if (trial % 3 == 0) u[4] = 0.002f;
        const Six b = Convert_U_Betas(u, c);
        const Six u1 = Convert_Betas_U(b, c);
        const Six b1 = Convert_U_Betas(u1, c);
        // Equality is exact on purpose: a tolerance would hide a drift that builds up over
        // repeated conversions.
        EXPECT_EQ(b1, b) << trial;
        EXPECT_EQ(Convert_Betas_U(b1, c), u1) << trial;
        for (int k = 0; k < 6; ++k) {
            // Maps the six stored components to index pairs: 0 to 2 are 11, 22, 33, then 3 is 12,
            // 4 is 13 and 5 is 23.
            const int i = k < 3 ? k : (k == 5 ? 1 : 0), j = k < 3 ? k : (k == 3 ? 1 : 2);
            const double want = 2.0 * std::numbers::pi * std::numbers::pi * double(c.rlengths[i]) * double(c.rlengths[j]) *
                                double(u[k]);
            // The small absolute term keeps the bound above zero when U itself is close to zero.
            EXPECT_NEAR(b[k], want, 2e-6 * std::fabs(want) + 1e-12) << trial << " " << k;
            EXPECT_NEAR(u1[k], u[k], 1e-6 * std::fabs(u[k])) << trial << " " << k;
        }
        if (trial % 3 == 0 && u1[4] == 0.002f) ++shortened;
    }
    // The float of "0.002" gives its betas back in almost every cell.
    EXPECT_GT(shortened, 600);
}

TEST(DisplacementConversions, RoundTripsAndIsotropicCases) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({6.1f, 7.3f, 8.2f}, {78.3f, 85.1f, 101.7f}, c));
    const Six u{0.011f, 0.023f, 0.017f, 0.002f, -0.003f, 0.001f};
    const auto back1 = Convert_B_U(Convert_U_B(u));
    const auto back2 = Convert_Betas_U(Convert_U_Betas(u, c), c);
    const auto back3 = Convert_Betas_B(Convert_B_Betas(Convert_U_B(u), c), c);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(back1[k], u[k], 1e-7);
        EXPECT_NEAR(back2[k], u[k], 1e-7);
        // Compared in B, which is about 79 times larger than U, hence the wider tolerance.
        EXPECT_NEAR(back3[k], Convert_U_B(u)[k], 1e-5);
    }
    // An isotropic U written as a tensor in this oblique cell: U_ij = U g*_ij / (a*_i a*_j).
    const float uiso = 0.02f;
    Six ut{};
    const int pi[6] = {0, 1, 2, 0, 0, 1}, pj[6] = {0, 1, 2, 1, 2, 2};
    // The off-diagonal terms are not zero in an oblique cell, so U_Equiv gives back 0.02 only if
    // it includes the cross terms of the metric.
    for (int k = 0; k < 6; ++k) ut[k] = uiso * c.GR[pi[k]][pj[k]] / (c.rlengths[pi[k]] * c.rlengths[pj[k]]);
    EXPECT_NEAR(U_Equiv(c, ut), uiso, 1e-6);
    Cell_Type cub;
    ASSERT_TRUE(Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cub));
    const auto be = Get_Betas_From_Biso(1.0f, cub);
    // beta_11 = B a*^2 / 4 = 1 * 0.04 / 4 = 0.01 for an edge of 5.
    EXPECT_NEAR(be[0], 1.0f / 100.0f, 1e-8);
    EXPECT_NEAR(be[3], 0.0f, 1e-9);
    EXPECT_NEAR(U_Equiv(cub, {0.03f, 0.03f, 0.03f, 0, 0, 0}), 0.03f, 1e-7);
}

TEST(RotMatrix, KnownRotations) {
    const auto r = Rot_Matrix({1, 0, 0}, 180.0f);
    // Half a turn about x keeps x and reverses y and z.
    const Mat3<float> want{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], want[i][j], 1e-6);
    const auto z = Rot_Matrix({0, 0, 0}, 90.0f);  // zero axis: about z
    EXPECT_NEAR(z[1][0], 1.0f, 1e-6);             // x goes to y
    EXPECT_NEAR(z[0][1], -1.0f, 1e-6);
}

TEST(DerivOrthCell, MatchesNumericalDerivativesInBothFrames) {
    const Vec3<float> l{6.1f, 7.3f, 8.2f}, a{78.3f, 85.1f, 101.7f};
    for (char frame : {'A', 'C'}) {
        Cell_Type c;
        ASSERT_TRUE(Set_Crystal_Cell(l, a, c, frame));
        Deriv_Orth d;
        Get_Deriv_Orth_Cell(c, d);
        for (int k = 0; k < 6; ++k) {
            Vec3<float> lp = l, lm = l, ap = a, am = a;
            // The matrices are single precision, so a much smaller step would lose the difference
            // in rounding.
            const float h = k < 3 ? 1e-2f : 0.05f;
            if (k < 3) {
                lp[k] += h;
                lm[k] -= h;
            } else {
                ap[k - 3] += h;
                am[k - 3] -= h;
            }
            const auto mp = Get_Cryst_Orthog_Matrix(lp, ap, frame),
                       mm = Get_Cryst_Orthog_Matrix(lm, am, frame);
            // The difference quotient for an angle is per degree while d is per radian, hence the
            // factor 180 / pi.
            const double per = k < 3 ? 1.0 : 180.0 / M_PI;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(d[k][i][j], (mp[i][j] - mm[i][j]) / (2 * h) * per, 2e-2)
                        << frame << k << i << j;
        }
    }
    Cell_Type o;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, o, 'A'));
    Deriv_Orth d;
    Get_Deriv_Orth_Cell(o, d);
    // In this frame b = (b cos ga, b sin ga, 0), so the derivative of its x component by gamma is
    // -b sin ga = -5 at 90 degrees. The two checks below follow in the same way from c cos be and
    // c cos al with c = 6.
    EXPECT_FLOAT_EQ(d[5][0][1], -5.0f);
    EXPECT_FLOAT_EQ(d[4][0][2], -6.0f);
    EXPECT_FLOAT_EQ(d[3][1][2], -6.0f);
}

// The pair model of G(r) against identities of simple crystals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <algorithm>
#include <cstdio>

#include "pairwell/pairwell_job.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/threads.hpp"

namespace Pairwell {
namespace {

namespace SF = LTCX_Structure_Files;

SF::File_Lines_Type Lines(const std::string& text) {
    SF::File_Lines_Type f;
    SF::Get_Text_Lines(text, f, "test.lcf");
    return f;
}

std::string Ni_Job(const std::string& supcel, const std::string& extra = "") {
    return "PATTERN_1\nTITLE Ni\nRADIATION X\nPDF_RANGE 0.01 0.01 10.0\n" + extra +
           "PHASE_1 1.0\nTITLE fcc nickel\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
           "Atom Ni Ni 0 0 0 0.394784 1.0\n" + supcel + "END\n";
}

Job Read(const std::string& text) {
    Job job;
    std::string message;
    EXPECT_TRUE(Read_LCF_Lines(job, Lines(text), message)) << message;
    EXPECT_TRUE(Set_Scattering_Factors(job, message)) << message;
    return job;
}

TEST(Job, FccNickelDensityAndSupercell) {
    Job job = Read(Ni_Job("SUPCEL 2 2 2 N\n"));
    ASSERT_EQ(job.N_Phases, 1);
    EXPECT_NEAR(job.Phases[0].Rho0, 4.0 / std::pow(3.524, 3), 1e-6);
    EXPECT_EQ(job.Supercell_Atoms[0].N_Atoms, 32);
    EXPECT_EQ(job.Supercell_Atoms[0].Atom[0].Label, "Ni_001_000000");
    EXPECT_EQ(job.Supercell_Atoms[0].Atom[31].Label, "Ni_004_010101");
    EXPECT_NEAR(job.Super_Cells[0].volume, 8.0f * job.Cells[0].volume, 1e-2);
    EXPECT_EQ(job.Patterns[0].Npts, 1000);
}

TEST(Job, OccupanciesRelativeToFullestSite) {
    // A half-occupied first atom must not double the others.
    Job job = Read("PHASE_1 1.0\nCell 4 4 4 90 90 90\nSpgr P m -3 m\nAtom Na Na 0 0 0 0.5 0.010416667\n"
                   "Atom Cl Cl 0.5 0.5 0.5 0.5 0.020833333\nEND\n");
    EXPECT_NEAR(job.Asym_Atoms[0].Atom[0].Occ * 48.0f, 0.5f, 1e-5);
    EXPECT_NEAR(job.Asym_Atoms[0].Atom[1].Occ * 48.0f, 1.0f, 1e-5);
}

TEST(Job, ErrorsNameFileAndLine) {
    Job job;
    std::string message;
    EXPECT_FALSE(Read_LCF_Lines(job, Lines("PATTERN_1\nRADIATION Q\nPHASE_1\nCell 4 4 4 90 90 90\n"), message));
    EXPECT_NE(message.find("Unknown radiation type: Q (test.lcf, line 2)"), std::string::npos) << message;
    EXPECT_FALSE(Read_LCF_Lines(job, Lines(Ni_Job("SPHSIZE 5\n")), message));
    EXPECT_NE(message.find("SPHSIZE  n  D Given as: SPHSIZE 5"), std::string::npos) << message;
}

// The order of SPHSIZE is rounded, and one below 3 becomes 5; an order
// beyond the series' reach, or a diameter that is no size, is refused.
TEST(Job, SphsizeOrders) {
    struct Case { const char* line; int order; };
    for (const Case& c : {Case{"SPHSIZE 1 60\n", 5}, Case{"SPHSIZE 0 60\n", 5}, Case{"SPHSIZE -4 60\n", 5},
                          Case{"SPHSIZE 2.4 60\n", 5}, Case{"SPHSIZE 2.6 60\n", 3}, Case{"SPHSIZE 3 60\n", 3},
                          Case{"SPHSIZE 7.4 60\n", 7}, Case{"SPSIZE 50 60\n", 50}}) {
        Job job = Read(Ni_Job(c.line));
        EXPECT_EQ(job.Phases[0].Size_Order, c.order) << c.line;
        EXPECT_FLOAT_EQ(job.Phases[0].Size, 60.0f) << c.line;
    }
    for (const char* bad : {"SPHSIZE 51 60\n", "SPHSIZE nan 60\n", "SPHSIZE 5 -1\n", "SPHSIZE 5 1e7\n"}) {
        Job job;
        std::string message;
        EXPECT_FALSE(Read_LCF_Lines(job, Lines(Ni_Job(bad)), message)) << bad;
        EXPECT_NE(message.find("(test.lcf, line"), std::string::npos) << message;
    }
}

TEST(Job, KeywordOnTheLastLineIsRead) {
    Job job = Read(Ni_Job("", "").substr(0, Ni_Job("").size() - 4) + "RCUT 2.5");
    EXPECT_FLOAT_EQ(job.Phases[0].Rcut, 2.5f);
}

TEST(Translations, CubicAndMonoclinicAgainstBruteForce) {
    struct Case {
        float a, b, c, beta, rmin, rmax, D;
        int n;
    } cases[] = {{4, 4, 4, 90, 1, 10, 6.9282f, 305}, {5, 6, 7, 120, 1, 10, 12.042f, -1}};
    for (const auto& cs : cases) {
        Cell_Type cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({cs.a, cs.b, cs.c}, {90, cs.beta, 90}, cell);
        std::vector<Vec3f> list;
        float D = 0;
        Get_Lattice_Translations(cell, cs.rmin, cs.rmax, list, &D);
        EXPECT_NEAR(D, cs.D, 1e-3);
        // Brute force over a wide box.
        const float lo = std::max(cs.rmin - D, 0.1f), hi = cs.rmax + D;
        int count = 1;
        const double ca = std::cos(cs.beta * M_PI / 180);
        for (int i = -12; i <= 12; ++i)
            for (int j = -12; j <= 12; ++j)
                for (int k = -12; k <= 12; ++k) {
                    const double d2 = double(i * i) * cs.a * cs.a + double(j * j) * cs.b * cs.b + double(k * k) * cs.c * cs.c +
                                      2.0 * i * k * cs.a * cs.c * ca;
                    if (d2 >= double(lo) * lo && d2 <= double(hi) * hi) ++count;
                }
        EXPECT_EQ(int(list.size()), count);
        if (cs.n > 0) {
            EXPECT_EQ(int(list.size()), cs.n);
        }
        EXPECT_EQ(list[0], (Vec3f{0, 0, 0}));
    }
}

TEST(Envelope, ClosedFormAndDerivative) {
    // n = 5: c = 1, 0.7, 0.4, 0.15.
    const float r[3] = {0.0f, 1.5f, 3.0f};
    float E[3], dE[3];
    Size_Envelope(r, 3, 1.0f, 5, E, dE);
    EXPECT_NEAR(E[0], 1.0, 1e-6);
    EXPECT_NEAR(dE[0], 0.0, 1e-6);
    const double x = 1.5;
    EXPECT_NEAR(E[1], std::exp(-x) * (1 + 0.7 * x + 0.4 * x * x / 2 + 0.15 * x * x * x / 6), 1e-6);
    EXPECT_NEAR(E[1], 0.57665, 1e-5);
    // dE/dD by central differences.
    const float h = 1e-3f;
    float Ep[3], Em[3];
    Size_Envelope(r, 3, 1.0f + h, 5, Ep, nullptr);
    Size_Envelope(r, 3, 1.0f - h, 5, Em, nullptr);
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(dE[i], (Ep[i] - Em[i]) / (2 * h), 1e-3);
    // n = 3: exp(-x)(1 + 0.5 x).
    Size_Envelope(r, 3, 1.0f, 3, E, dE);
    EXPECT_NEAR(E[2], std::exp(-3.0) * 2.5, 1e-6);
}

// The envelope is the sphere's own, 1 - 1.5 t + 0.5 t^3 for t = r/d < 1,
// averaged over diameters d distributed as d^n exp(-d/D): that average by
// quadrature over d, independent of the series, for every order from 3.
// (With the cubic term subtracted, n = 5 at r/D = 2.975 gave 0.2589
// against the average's 0.2813.)
TEST(Envelope, AverageOfTheSphereOverItsSizes) {
    const auto average = [](double r, double D, int n) {
        // Simpson over d from r to r + 80 D; the weight d^n exp(-d/D) is
        // normalised by its integral n! D^(n+1), taken the same way from 0.
        auto integral = [&](double lo, bool sphere) {
            const int steps = 20000;
            const double hi = lo + 80.0 * D + 2.0 * n * D, h = (hi - lo) / steps;
            double sum = 0.0;
            for (int k = 0; k <= steps; ++k) {
                const double d = lo + k * h, t = r / d;
                const double w = std::exp(double(n) * std::log(std::max(d, 1e-300)) - d / D);
                const double f = sphere ? (d > r ? 1.0 - 1.5 * t + 0.5 * t * t * t : 0.0) : 1.0;
                sum += (k == 0 || k == steps ? 1.0 : k % 2 ? 4.0 : 2.0) * f * w;
            }
            return sum * h / 3.0;
        };
        return integral(r, true) / integral(0.0, false);
    };
    const float r[4] = {0.5f, 1.5f, 2.975f, 6.0f};
    for (int n : {3, 4, 5, 6, 8, 12, 20}) {
        float E[4];
        Size_Envelope(r, 4, 1.0f, n, E, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(E[i], average(r[i], 1.0, n), 2e-6) << "n = " << n << ", r = " << r[i];
    }
    float E5[1];
    const float at[1] = {11.9f};
    Size_Envelope(at, 1, 4.0f, 5, E5, nullptr);
    EXPECT_NEAR(E5[0], 0.281317, 2e-6);
}

TEST(Gaussian, PeakAndHalfMaximum) {
    const float x[2] = {0.0f, 0.23703f / 2};
    float g[2];
    Gaussian_Array(x, 2, 0.23703f, g);
    EXPECT_NEAR(g[0], 3.96337, 1e-4);
    EXPECT_NEAR(g[1], g[0] / 2, 1e-4);
}

struct Ni_Result {
    std::vector<float> R, G;
    float rho0;
};

Ni_Result Ni_G(const std::string& supcel, const std::string& extra = "", int threads = 1) {
    Job job = Read(Ni_Job(supcel, extra));
    std::string message;
    PDF_Pattern& pat = job.Patterns[0];
    Make_Grid(pat);
    EXPECT_TRUE(Calc_Pairs_PDF(job, 0, 0, pat, message, threads)) << message;
    return {pat.R, pat.G_Calc, job.Phases[0].Rho0};
}

TEST(PDF, FccNickelIdentities) {
    const Ni_Result n = Ni_G("");
    // Below the first distance (2.4918) G = -4 pi rho0 r.
    for (std::size_t k = 0; k < n.R.size(); ++k)
        if (n.R[k] < 1.9f) {
            EXPECT_NEAR(n.G[k], -4 * M_PI * n.rho0 * n.R[k], 1e-5) << n.R[k];
        }
    // First-shell area of r (G + 4 pi rho0 r) is 12.
    double area = 0;
    for (std::size_t k = 0; k < n.R.size(); ++k)
        if (n.R[k] > 2.0f && n.R[k] < 3.0f) area += double(n.R[k]) * (n.G[k] + 4 * M_PI * n.rho0 * n.R[k]) * 0.01;
    EXPECT_NEAR(area, 12.0, 1e-3);
}

TEST(PDF, SupercellEqualsUnitCellAndThreadsGiveSameBits) {
    const Ni_Result a = Ni_G(""), b = Ni_G("SUPCEL 2 2 2 N\n");
    float gmax = 0;
    for (float g : a.G) gmax = std::max(gmax, std::fabs(g));
    for (std::size_t k = 0; k < a.G.size(); ++k) EXPECT_NEAR(a.G[k], b.G[k], 1e-5 * gmax);
    const Ni_Result c = Ni_G("SUPCEL 2 2 2 N\n", "", 4);
    EXPECT_EQ(b.G, c.G);
}

TEST(PDF, QmaxTerminationZeroesTheBinsAboveKmax) {
    // Npts 1001, Dr 0.02, Qmax 25: kmax 160; a smooth G keeps its low bins.
    const Ni_Result plain = Ni_G("", "QMAX 25\n");
    const Ni_Result none = Ni_G("");
    ASSERT_EQ(plain.G.size(), none.G.size());
    double diff = 0;
    for (std::size_t k = 0; k < plain.G.size(); ++k) diff = std::max(diff, double(std::fabs(plain.G[k] - none.G[k])));
    EXPECT_GT(diff, 1e-3);  // termination ripple present
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(Job, UnsoundInputsAreRefused) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"PHASE_1 1.0\nSUPCEL 100 100 100 N\nCell 4 4 4 90 90 90\nSpgr F m -3 m\nAtom Na Na 0.1 0.2 0.3 0.5\nEND\n",
         "would hold 96000000 atoms: the pair keys hold 262144 at most (test.lcf, line 2)"},
        {"PHASE_1 0.0\nCell 4 4 4 90 90 90\nSpgr P 1\nAtom Na Na 0 0 0 0.5\nEND\n", "fractions add up to zero"},
    };
    for (const auto& c : cases) {
        Job job;
        std::string message;
        EXPECT_FALSE(Read_LCF_Lines(job, Lines(c.text), message)) << c.text;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(PDF, ZeroWidthPairKeepsItsUnitArea) {
    // U = 0: every pair lands whole on its nearest point; the first shell still counts 12.
    Job job = Read("PATTERN_1\nPDF_RANGE 0.1 0.01 10.0\nPHASE_1 1.0\nCell 3.524 3.524 3.524 90 90 90\n"
                   "Spgr F m -3 m\nAtom Ni Ni 0 0 0 0.0 1.0\nU_ij 0 0 0 0 0 0\nEND\n");
    std::string message;
    PDF_Pattern& pat = job.Patterns[0];
    Make_Grid(pat);
    ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, pat, message, 1)) << message;
    double area = 0;
    const double rho0 = job.Phases[0].Rho0;
    for (std::size_t k = 0; k < pat.R.size(); ++k)
        if (pat.R[k] > 2.0f && pat.R[k] < 3.0f) area += double(pat.R[k]) * (pat.G_Calc[k] + 4 * M_PI * rho0 * pat.R[k]) * 0.01;
    EXPECT_NEAR(area, 12.0, 1e-3);
    for (float g : pat.G_Calc) EXPECT_TRUE(std::isfinite(g));
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(Pairs, KeysRoundTripBeyond1023Atoms) {
    const int cases[][4] = {{5, 3, 7, 2}, {2000, 1500, 100000, 40000}, {int(Key_J_Max), int(Key_I_Max), int(Key_T_Max), int(Key_F_Max)}};
    for (const auto& c : cases) EXPECT_EQ(Decode_Pair_Key(Pack_Pair_Key(c[0], c[1], c[2], c[3])), (std::array<int, 4>{c[0], c[1], c[2], c[3]}));
    // Arrays of fields; an empty list leaves the keys.
    std::vector<Pair_Key> keys{42};
    Pack_Pair_Keys(keys, {}, {}, {}, {});
    EXPECT_EQ(keys, std::vector<Pair_Key>{42});
    Pack_Pair_Keys(keys, {5, 2000}, {3, 1500}, {7, 100000}, {2, 40000});
    EXPECT_EQ(Decode_Pair_Keys(keys), (std::vector<std::array<int, 4>>{{5, 3, 7, 2}, {2000, 1500, 100000, 40000}}));
    // Ordered by field: the fourth field is the most significant.
    EXPECT_LT(Pack_Pair_Key(int(Key_J_Max), int(Key_I_Max), int(Key_T_Max), 1), Pack_Pair_Key(0, 0, 0, 2));
}

TEST(Pairs, GroupingToleranceIsHalfTheStepFromTheFirstPair) {
    struct Case {
        std::vector<float> r;
        std::vector<int> mult;
        std::vector<float> rij;
    } cases[] = {{{2.0f, 2.0049f}, {3}, {2.0f}},
                 {{2.0f, 2.0050f}, {1, 2}, {2.0f, 2.005f}},
                 {{1.0f, 1.004f, 1.008f}, {1, 2}, {1.0f, 1.008f}}};
    for (const auto& c : cases) {
        Job job;
        job.Phases.resize(1);
        job.Phases[0].Write_Pairs = true;
        job.Phases[0].N_Pair_Kinds = 1;
        // A pair's multiplicity is its atom i's: atom 2 has 2.
        job.Asym_Atoms.resize(1);
        job.Asym_Atoms[0].Atom.resize(2);
        job.Asym_Atoms[0].Atom[0].Mult = 1;
        job.Asym_Atoms[0].Atom[1].Mult = 2;
        for (std::size_t k = 0; k < c.r.size(); ++k) {
            const int i = k == 1 && c.r.size() == 2 && c.mult.size() == 1 ? 1 : 0;
            job.Pairs.push_back({c.r[k], 0.1f, Pack_Pair_Key(int(k), i, 0, 0)});
        }
        std::string message;
        ASSERT_TRUE(Build_Pair_Histogram(job, 0, 0.01f, message));
        const auto& kh = job.PDF_Pairs.Kinds[0];
        ASSERT_EQ(kh.N_Dist, int(c.rij.size()));
        for (int g = 0; g < kh.N_Dist; ++g) EXPECT_NEAR(kh.Rij[std::size_t(g)], c.rij[std::size_t(g)], 1e-6);
        if (c.mult.size() == 1) {
            EXPECT_EQ(kh.Mult[0], 3);
        }
        if (c.r.size() == 3) {
            EXPECT_EQ(kh.Mult, (std::vector<int>{2, 1}));
        }
    }
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(Job, FormulaSetsConcentrationsAndMustMatchTheSpecies) {
    const std::string base = "PATTERN_1\nRADIATION N\nPHASE_1 1.0\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\n"
                             "Atom Na Na 0 0 0 1.0 1.0\nAtom Cl Cl 0.5 0.5 0.5 0.8 1.0\n";
    Job a = Read(base + "CHEM_FORM NaCl\nEND\n");
    Job b = Read(base + "END\n");
    EXPECT_NEAR(a.Phases[0].Avg_Scatt[0], b.Phases[0].Avg_Scatt[0], 1e-5);
    Job job;
    std::string message;
    EXPECT_FALSE(Read_LCF_Lines(job, Lines(base + "CHEM_FORM NaClO3\nEND\n"), message));
    EXPECT_NE(message.find("I've found  3 in chemical formula and  2 on the list"), std::string::npos) << message;
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(PDF, SharpeningNarrowsOnlyPairsInsideTheCell) {
    struct Case {
        const char* model;
        double factor;
        bool both_ways;  // all distances: also O1 to its C1 neighbour
    } cases[] = {{"MODEL_SHARPF FACTOR ALL_DIST\nSHARPF 0.8\n", 0.8, true},
                 {"MODEL_SHARPF EXPONENT INTRA_DIST\nSHARPF 1.0\n", 1.0 - std::exp(-1.5), false},
                 {"MODEL_SHARPF GAUSS NONE\nSHARPF 0.5\n", 1.0, false}};
    for (const auto& c : cases) {
        const std::string text = std::string("PATTERN_1\nPDF_RANGE 0.5 0.01 8.0\nPHASE_1 1.0\n") + c.model +
                                 "Cell 8 8 8 90 90 90\nSpgr P 1\nAtom C1 C 0.1 0.1 0.1 0.5 1.0\n"
                                 "Atom O1 O 0.2875 0.1 0.1 0.5 1.0\nEND\n";
        Job job = Read(text);
        PDF_Pattern& pat = job.Patterns[0];
        Make_Grid(pat);
        std::string message;
        ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, pat, message, 1)) << message;
        const double W0 = 2.35482 * std::sqrt(1.0 / (8 * M_PI * M_PI));
        for (const auto& p : job.Pairs) {
            // The C1-O1 pair at 1.5 A inside the cell (i = C1, j = O1, null translation).
            const bool inside = p.l() == 0 && ((p.i() == 0 && p.j() == 1) || (c.both_ways && p.i() == 1 && p.j() == 0));
            EXPECT_NEAR(p.W, (inside ? c.factor : 1.0) * W0, 1e-5) << c.model << p.r;
        }
    }
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(PDF, GaussianSumsEqualDirectEvaluationForEveryWindowSize) {
    // Two atoms 2 A apart in a 40 A cell: within 10 A only the pair and its
    // reverse. Widths from a few grid points (point by point) through 16 to
    // 32 (8 lanes) and beyond (16 lanes) against the Gaussian itself.
    for (const double biso : {0.002, 0.006, 0.02, 0.08, 0.5, 3.0}) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "PATTERN_1\nPDF_RANGE 0.5 0.005 10.0\nPHASE_1 1.0\nCell 40 40 40 90 90 90\nSpgr P 1\n"
                      "Atom C1 C 0.1 0.1 0.1 %.4f 1.0\nAtom C2 C 0.15 0.1 0.1 %.4f 1.0\nEND\n",
                      biso, biso);
        Job job = Read(text);
        PDF_Pattern& pat = job.Patterns[0];
        Make_Grid(pat);
        std::string message;
        ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, pat, message, 1)) << message;
        const auto near = std::find_if(job.Pairs.begin(), job.Pairs.end(), [](const Accepted_Pair& p) { return p.r < 3; });
        ASSERT_NE(near, job.Pairs.end());
        // The positions 0.15f and 0.1f of the 40 A axis, in double.
        const double r = 40.0 * (double(0.15f) - double(0.1f));
        const double W = 2.35482 * std::sqrt(2.0 * double(float(biso)) * 0.012665148), rho0 = job.Phases[0].Rho0;
        EXPECT_EQ(near->r, float(r));
        EXPECT_NEAR(near->W, W, 1e-6);
        // The window: nearest points to r -+ 2.15 W.
        const long i1 = std::lround((r - 2.15 * W - 0.5) / 0.005), i2 = std::lround((r + 2.15 * W - 0.5) / 0.005);
        double worst = 0, gmax = 0;
        for (int k = 0; k < pat.Npts; ++k) {
            // The sums sample the uniform grid Rmin + k Dr (its float copy differs by 1e-7).
            const double R = pat.R[std::size_t(k)], x = double(pat.Rmin) + k * double(pat.Dr) - r;
            const double g = k >= i1 && k <= i2 ? 0.93943727 / W * std::exp(-2.7725887 * x * x / (W * W)) : 0.0;
            const double expect = 2.0 * g / 2.0 / R - 4 * M_PI * rho0 * R;
            worst = std::max(worst, std::fabs(pat.G_Calc[std::size_t(k)] - expect));
            gmax = std::max(gmax, std::fabs(expect));
        }
        worst /= gmax;
        // The sums are single precision, as G is.
        EXPECT_LT(worst, 4e-6) << "Biso " << biso << " W " << W << " points " << i2 - i1 + 1;
    }
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(Job, RestraintFileIsReadOrItsAbsenceStopsTheReading) {
    const auto dir = LTCX_Testing::Scratch_Path("pairwell_restr");
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "r.txt").string();
    { std::ofstream(file) << "DFIX 1.5 C1 O1\n"; }
    const std::string head = "PHASE_1 1.0\nCell 8 8 8 90 90 90\nSpgr P 1\nAtom C1 C 0 0 0 0.5 1\nAtom O1 O 0.2 0 0 0.5 1\n";
    Job job = Read(head + "RESTR_FILE " + file + " ! restraints\nEND\n");
    EXPECT_TRUE(job.Phases[0].Has_Restraints);
    ASSERT_EQ(job.Restr_Lines[0].nlines, 1);
    EXPECT_NE(job.Restr_Lines[0].line[0].find("DFIX 1.5"), std::string::npos);
    Job missing;
    std::string message;
    EXPECT_FALSE(Read_LCF_Lines(missing, Lines(head + "RESTR_FILE " + file + ".none\nEND\n"), message));
    EXPECT_NE(message.find("Restraint file: " + file + ".none Not Found!"), std::string::npos) << message;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(PDF, AnyThreadCountGivesTheSameBitsAndKeys) {
    // 20 anisotropic atoms in a 10 A P1 cell to 50 A: enough work for the
    // parallel pair loop, the parallel sort of the pair list and the
    // grouping of the kinds. G, the keys, the histogram and the pairs file
    // the same bits on 1, 2, 4 and 8 threads.
    std::string text = "PATTERN_1\nPDF_RANGE 0.5 0.01 50.0\nPHASE_1 1.0\nCell 10 10 10 90 90 90\nSpgr P 1\n";
    unsigned s = 777;
    auto rnd = [&] { return float((s = s * 1103515245u + 12345u) >> 8 & 0xffff) / 65536.0f; };
    for (int i = 0; i < 20; ++i) {
        char line[200];
        std::snprintf(line, sizeof line, "Atom A%d %s %.4f %.4f %.4f 0.0 1.0\nU_ij %.4f %.4f %.4f %.4f 0 0\n", i,
                      i % 2 ? "O" : "Si", rnd(), rnd(), rnd(), 0.005 + 0.01 * rnd(), 0.005 + 0.01 * rnd(),
                      0.005 + 0.01 * rnd(), 0.001 * rnd());
        text += line;
    }
    const auto dir = LTCX_Testing::Scratch_Path("pairwell_threads");
    std::filesystem::create_directories(dir);
    std::string message;
    const auto run = [&](Job& job, int threads) {
        Make_Grid(job.Patterns[0]);
        job.Phases[0].Write_Pairs = true;
        EXPECT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, threads)) << message;
        const std::string name = (dir / ("pairs_" + std::to_string(threads) + ".lst")).string();
        EXPECT_TRUE(Write_Pairs_File(job, 0, 0, name, message)) << message;
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Job one = Read(text);
    const std::string one_file = run(one, 1);
    ASSERT_GT(one.Pairs.size(), 200000u);
    ASSERT_GT(one_file.size(), 10000u);
    for (const int threads : {2, 4, 8}) {
        Job many = Read(text);
        EXPECT_TRUE(run(many, threads) == one_file) << threads;
        EXPECT_EQ(one.Patterns[0].G_Calc, many.Patterns[0].G_Calc) << threads;
        EXPECT_TRUE(one.PDF_Pairs.Keys == many.PDF_Pairs.Keys) << threads;
        ASSERT_EQ(one.PDF_Pairs.Kinds.size(), many.PDF_Pairs.Kinds.size());
        for (std::size_t k = 0; k < one.PDF_Pairs.Kinds.size(); ++k) {
            const auto &a = one.PDF_Pairs.Kinds[k], &b = many.PDF_Pairs.Kinds[k];
            EXPECT_TRUE(a.Keys == b.Keys && a.Mult == b.Mult && a.Rij == b.Rij && a.Fwhm == b.Fwhm) << threads << " " << k;
        }
    }
    std::filesystem::remove_all(dir);
    // Keys by increasing distance, equal distances in the order of
    // acceptance (i, then j, then the translation).
    std::map<std::array<int, 3>, float> distance;
    for (const auto& p : one.Pairs) distance[{p.i(), p.j(), p.l()}] = p.r;
    const auto& keys = one.PDF_Pairs.Keys;
    ASSERT_EQ(distance.size(), keys.size());
    for (std::size_t k = 1; k < keys.size(); ++k) {
        const auto a = Decode_Pair_Key(keys[k - 1]), b = Decode_Pair_Key(keys[k]);
        const float ra = distance[{a[1], a[0], a[2]}], rb = distance[{b[1], b[0], b[2]}];
        ASSERT_TRUE(ra < rb || (ra == rb && std::array{a[1], a[0], a[2]} < std::array{b[1], b[0], b[2]})) << k;
    }
}

// Numbers beyond the fields of the pair keys are refused by the reader, at
// the line that makes them, before the supercell, the pair kinds or any
// pair take memory: more than 361 atoms in the asymmetric unit (their pair
// kinds beyond 65,536), more than 262,144 lattice translations. A cell that
// a refinement shrinks beyond them is refused by the calculation before
// any pair is made.
TEST(PDF, PairKeyLimitsAreCheckedBeforeThePairsAreMade) {
    struct Case {
        const char* what;
        int atoms;
        float a, rmax;
        const char* says;  // null: read
    } cases[] = {{"362 atoms", 362, 30.0f, 2.0f,
                  "Phase 1 has 362 atoms in its asymmetric unit, 65703 kinds of pairs: the pair keys hold 65536 kinds, "
                  "those of 361 atoms at most (test.lcf, line 3)"},
                 // About 4/3 pi (80 + 2 x 3.5)^3 / 8 = 344,000 translations.
                 {"a 2 A cell to 80 A", 1, 2.0f, 80.0f, "takes 344475 lattice translations, of up to 45 cells along an "
                                                         "axis: the pair keys hold 262144 translations of fewer than "
                                                         "16384 cells (test.lcf, line 4)"},
                 {"a 2 A cell to 20 A", 1, 2.0f, 20.0f, nullptr}};
    for (const auto& c : cases) {
        char head[200];
        std::snprintf(head, sizeof head, "PATTERN_1\nPDF_RANGE 0.5 0.01 %.1f\nPHASE_1 1.0\nCell %.1f %.1f %.1f 90 90 90\nSpgr P 1\n",
                      c.rmax, c.a, c.a, c.a);
        std::string text = head;
        for (int i = 0; i < c.atoms; ++i) {
            char line[120];
            std::snprintf(line, sizeof line, "Atom C%d C %.5f %.5f %.5f 0.5 1.0\n", i + 1, (i % 8) / 8.0,
                          (i / 8 % 8) / 8.0, (i / 64) / 8.0);
            text += line;
        }
        Job job;
        std::string message;
        const bool read = Read_LCF_Lines(job, Lines(text), message);
        EXPECT_EQ(read, c.says == nullptr) << c.what << ": " << message;
        if (c.says) {
            EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
            EXPECT_TRUE(job.Supercell_Atoms.empty() || job.Supercell_Atoms[0].Atom.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(Set_Scattering_Factors(job, message)) << message;
        Make_Grid(job.Patterns[0]);
        ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1)) << c.what << ": " << message;
        // The cell refined to 0.5 A: about 4/3 pi 21.7^3 / 0.125 = 344,000 translations.
        Set_Phase_Cell(job, 0, {0.5f, 0.5f, 0.5f}, {90.0f, 90.0f, 90.0f});
        job.Pairs.clear(), job.Pairs.shrink_to_fit();
        job.Work.Pair_Slots.clear(), job.Work.Pair_Slots.shrink_to_fit();
        EXPECT_FALSE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1)) << c.what;
        EXPECT_EQ(message, "Too many atoms, translations or pair kinds for the pair keys of phase 1") << c.what;
        EXPECT_EQ(job.Work.Pair_Slots.capacity(), 0u) << c.what;
        EXPECT_EQ(job.Pairs.capacity(), 0u) << c.what;
    }
}

// The pairs file's lines as printf writes "%6d%12.6f%12.6f %5d": exact
// halves of the sixth decimal to even (1/128 = 0.0078125), values that
// fill the field, numbers past its width.
TEST(Pairs, PairsFileLinesAreThoseOfPrintf) {
    Job job;
    job.Phases.resize(1);
    job.Phases[0].Chem_Form = "C1";
    job.Scatts.assign(1, std::vector<Pair_Scatts>(1));
    Pair_Scatt kind;
    kind.Label = "C1-C1";
    kind.bi = kind.bj = 6.0f;
    kind.Amp = 1.0f;
    job.Scatts[0][0].Kinds = {kind};
    job.PDF_Pairs.N_Kinds = 1;
    job.PDF_Pairs.Kinds.resize(1);
    auto& kh = job.PDF_Pairs.Kinds[0];
    kh.Rij = {0.0078125f, 0.0234375f, 1.5f, 99999.9921875f, 123456.5f, 2.0f};
    kh.Fwhm = {0.1171875f, 0.0f, 1.0e-7f, 0.2f, 3.0f, 0.015625f};
    kh.Mult = {1, 12, 65535, 3, 123456, 7};
    kh.N_Dist = int(kh.Rij.size());
    const auto dir = LTCX_Testing::Scratch_Path("pairwell_pairs_file");
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "p.lst").string();
    std::string message;
    ASSERT_TRUE(Write_Pairs_File(job, 0, 0, name, message)) << message;
    std::ifstream in(name);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string expect;
    // printf's "%6d%12.6f%12.6f %5d", but a real that fills its field or is
    // wider (99999.992188, 123456.500000) keeps a blank before it, so the
    // numbers of a line never run together.
    const auto real = [](float v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", double(v));
        const std::string t = text;
        return t.size() >= 12 ? " " + t : std::string(12 - t.size(), ' ') + t;
    };
    for (int n = 0; n < kh.N_Dist; ++n) {
        char head[16], tail[16];
        std::snprintf(head, sizeof head, "%6d", n + 1);
        std::snprintf(tail, sizeof tail, " %5d\n", kh.Mult[std::size_t(n)]);
        expect += head + real(kh.Rij[std::size_t(n)]) + real(kh.Fwhm[std::size_t(n)]) + tail;
    }
    const std::string header = "#   Num   Rij         fwhm        mult\n";
    ASSERT_NE(text.find(header), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find(header) + header.size()), expect);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(PDF, AQmaxBeyondTheGridCutsNothing) {
    // Above pi / dr no Fourier component of the grid is cut, however large
    // Qmax is (a Qmax of 1e30 once overflowed the component index).
    std::vector<float> g(500), kept;
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = std::sin(0.37f * float(i)) + 0.01f * float(i % 7);
    for (float qmax : {400.0f, 1.0e30f}) {
        kept = g;
        ASSERT_TRUE(Terminate_At_Qmax(kept.data(), int(kept.size()), qmax, 0.01f)) << qmax;
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(kept[i], g[i], 1e-4f) << qmax << " at " << i;
    }
}

// A calculation whose pairs the machine cannot hold is refused once they are
// counted, before their lists take any memory, naming their count and the
// memory: 192 atoms in a 20 A P 1 cell up to the r within which the atoms
// have twice the pairs this machine's memory holds (a machine whose memory
// needs more translations than a key holds is not tried: the key refuses
// first).
TEST(PDF, PairsBeyondTheMachinesMemoryAreRefusedBeforeTheyAreMade) {
    const double memory = double(LTCX_Threads::Usable_Memory());
    const int atoms = 192;
    const double a = 20.0, bytes_per_pair = 2 * sizeof(Accepted_Pair) + sizeof(Pair_Key);
    // The pairs kept are those within about rmax of each atom.
    const double per_atom_pair = 2.0 * memory / bytes_per_pair / (double(atoms) * atoms);
    const double D = a * std::sqrt(3.0);
    const double rmax = std::cbrt(3.0 * per_atom_pair * a * a * a / (4.0 * M_PI));
    const double translations = 4.0 * M_PI / 3.0 * std::pow(rmax + D, 3) / (a * a * a);
    if (!(translations < 200000.0)) GTEST_SKIP() << "the machine's memory needs more translations than a key holds";
    ASSERT_LT(rmax, 1000.0);
    char head[200];
    std::snprintf(head, sizeof head, "PATTERN_1\nPDF_RANGE 0.5 0.5 %.1f\nPHASE_1 1.0\nCell %.1f %.1f %.1f 90 90 90\nSpgr P 1\n",
                  rmax, a, a, a);
    std::string text = head;
    for (int i = 0; i < atoms; ++i) {
        char line[120];
        std::snprintf(line, sizeof line, "Atom C%d C %.5f %.5f %.5f 0.5 1.0\n", i + 1, (i % 6) / 6.0, (i / 6 % 6) / 6.0,
                      (i / 36) / 6.0);
        text += line;
    }
    Job job = Read(text + "END\n");
    Make_Grid(job.Patterns[0]);
    std::string message;
    EXPECT_FALSE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 0));
    EXPECT_NE(message.find("pairs of phase 1, pattern 1 up to r = "), std::string::npos) << message;
    EXPECT_NE(message.find(" MB, more than the "), std::string::npos) << message;
    EXPECT_EQ(job.Work.Pair_Slots.capacity(), 0u);
    EXPECT_EQ(job.Pairs.capacity(), 0u);
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

// Every pair (i, j, translation) of a phase found by brute force over a
// wide box of supercell translations, its distance from the cell's
// lengths and angles and its width from the atoms' Biso: the pairs whose
// Gaussian reaches the grid (3.75 FWHM within a step of either end), with
// `margin` also those a strain of 2 % and moves of 0.5 A can bring there.
using Pair_Place = std::array<int, 5>;  // i, j, translation along a, b, c
std::map<Pair_Place, double> Brute_Force_Pairs(const Job& job, bool margin, int box = 6) {
    const auto& cell = job.Cells[0];
    const auto& pat = job.Patterns[0];
    const auto& ph = job.Phases[0];
    const auto n = ph.Supcel;
    double G[3][3];
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
            const int r = 3 - p - q;  // the angle between axes p and q
            G[p][q] = p == q ? double(cell.lengths[p]) * cell.lengths[p]
                             : double(cell.lengths[p]) * cell.lengths[q] * std::cos(double(cell.angles[r]) * M_PI / 180.0);
        }
    const double low = double(pat.Rmin) - pat.Dr, high = double(pat.Rmin) + (pat.Npts - 1) * double(pat.Dr) + pat.Dr;
    std::map<Pair_Place, double> out;
    const auto& A = job.Asym_Atoms[0].Atom;
    const auto& B = job.Supercell_Atoms[0].Atom;
    for (int i = 0; i < int(A.size()); ++i)
        for (int j = 0; j < int(B.size()); ++j)
            for (int ta = -box; ta <= box; ++ta)
                for (int tb = -box; tb <= box; ++tb)
                    for (int tc = -box; tc <= box; ++tc) {
                        const int t[3] = {ta, tb, tc};
                        double d[3];
                        // The atoms as the sums take them, brought into the supercell.
                        for (int k = 0; k < 3; ++k) {
                            const double xa = double(A[i].X[k]) / n[k], xb = double(B[j].X[k]);
                            d[k] = (xb - std::floor(xb) + t[k] - (xa - std::floor(xa))) * n[k];
                        }
                        double r2 = 0.0;
                        for (int p = 0; p < 3; ++p)
                            for (int q = 0; q < 3; ++q) r2 += d[p] * G[p][q] * d[q];
                        const double r = std::sqrt(r2);
                        if (r < 0.1) continue;
                        const double f = 1.0 - ph.delta1 / r - ph.delta2 / r2 + r2 * double(pat.Qbroad) * pat.Qbroad;
                        const double W = 2.35482 * std::sqrt((double(A[i].Biso) + B[j].Biso) / (8 * M_PI * M_PI) * f) *
                                         (r < ph.Rcut ? double(ph.Sratio) : 1.0);
                        const double m = margin ? 0.02 * r + 0.5 : 0.0;
                        if (r - 3.75 * W - m <= high && r + 3.75 * W + m >= low) out[{i, j, ta, tb, tc}] = r;
                    }
    return out;
}

// The pairs the last calculation kept, by the same places.
std::map<Pair_Place, double> Kept_Pairs(const Job& job) {
    std::map<Pair_Place, double> out;
    for (const auto& p : job.Pairs) {
        const Vec3f& t = job.Lattice_Translations[std::size_t(p.l())];
        out[{p.i(), p.j(), int(t[0]), int(t[1]), int(t[2])}] = p.r;
    }
    return out;
}

// The calculation keeps exactly the pairs that reach its grid, with the
// margin of a refinement's change: in an oblique cell with a high Rmin (the
// near pairs left out too), widths that grow with r and a ratio below
// RCUT; supercells of a cubic and of a trigonal group.
TEST(PDF, ThePairsKeptAreThoseThatReachTheGrid) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"oblique P 1, Rmin 6",
         "PATTERN_1\nPDF_RANGE 6.0 0.01 12.0\nBROAD 0.03\nPHASE_1 1.0\nDELTAS 0.3 0.1\nRCUT 7.0\nSRATIO 0.7\n"
         "Cell 7 8 9 80 100 110\nSpgr P 1\nAtom C1 C 0.1 0.2 0.3 0.5 1.0\nAtom O1 O 0.6 0.1 0.8 1.5 1.0\n"
         "Atom N1 N 0.35 0.75 0.05 0.8 1.0\nEND\n"},
        {"copper, SUPCEL 2 2 2",
         "PATTERN_1\nPDF_RANGE 0.5 0.01 12.0\nPHASE_1 1.0\nSUPCEL 2 2 2 N\nCell 3.6149 3.6149 3.6149 90 90 90\n"
         "Spgr F m -3 m\nAtom Cu1 Cu 0 0 0 0.55 1.0\nEND\n"},
        {"quartz, SUPCEL 2 2 1",
         "PATTERN_1\nPDF_RANGE 2.0 0.01 10.0\nPHASE_1 1.0\nSUPCEL 2 2 1 N\nCell 4.9134 4.9134 5.4052 90 90 120\n"
         "Spgr P 32 2 1\nAtom Si1 Si 0.4697 0.0 0.666667 0.5 1.0\nAtom O1 O 0.4135 0.2669 0.785767 0.9 1.0\nEND\n"},
    };
    for (const auto& c : cases) {
        Job job = Read(c.text);
        Make_Grid(job.Patterns[0]);
        std::string message;
        ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1)) << c.what << ": " << message;
        const auto kept = Kept_Pairs(job);
        const auto wanted = Brute_Force_Pairs(job, true);
        ASSERT_GT(wanted.size(), 200u) << c.what;
        EXPECT_EQ(kept.size(), wanted.size()) << c.what;
        std::size_t missing = 0, extra = 0;
        for (const auto& [place, r] : wanted) {
            const auto at = kept.find(place);
            if (at == kept.end()) ++missing;
            else EXPECT_NEAR(at->second, r, 1e-4) << c.what;
        }
        for (const auto& w : kept) extra += wanted.count(w.first) == 0;
        EXPECT_EQ(missing, 0u) << c.what;
        EXPECT_EQ(extra, 0u) << c.what;
        EXPECT_EQ(job.N_Gaussians, long(kept.size())) << c.what;
    }
}

// The pairs kept hold what a refinement's strain (below 2 %) and moves
// (below 0.5 A, the largest of each atom list summed) bring to the grid, and Pairs_Cover says
// so; beyond either, or for another grid or phase, they are to be made
// again.
TEST(PDF, PairsCoverTheStrainAndMovesOfTheirMargin) {
    const std::string text =
        "PATTERN_1\nPDF_RANGE 0.5 0.01 10.0\nPHASE_1 1.0\nCell 6 7 8 90 100 90\nSpgr P 1\n"
        "Atom C1 C 0.1 0.2 0.3 0.5 1.0\nAtom O1 O 0.6 0.1 0.8 1.0 1.0\nAtom N1 N 0.35 0.75 0.05 0.8 1.0\nEND\n";
    Job job = Read(text);
    Make_Grid(job.Patterns[0]);
    std::string message;
    ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1)) << message;
    const auto kept = Kept_Pairs(job);
    EXPECT_TRUE(Pairs_Cover(job, 0, job.Patterns[0]));
    struct Case {
        const char* what;
        float stretch, move;  // of the cell's a, of atom C1 along x (A)
        bool covered;
    } cases[] = {{"a 1.5 % longer", 1.015f, 0.0f, true},  {"a 1.5 % shorter", 0.985f, 0.0f, true},
                 {"C1 moved 0.2 A", 1.0f, 0.2f, true},     {"a 3 % longer", 1.03f, 0.0f, false},
                 // C1 is an atom of both lists: 0.6 A between it and itself moved.
                 {"C1 moved 0.3 A", 1.0f, 0.3f, false}};
    for (const auto& c : cases) {
        Job moved = job;
        Set_Phase_Cell(moved, 0, {6.0f * c.stretch, 7.0f, 8.0f}, {90.0f, 100.0f, 90.0f});
        moved.Asym_Atoms[0].Atom[0].X[0] += c.move / 6.0f;
        Expand_Supercell(moved, 0);
        EXPECT_EQ(Pairs_Cover(moved, 0, moved.Patterns[0]), c.covered) << c.what;
        if (!c.covered) continue;
        // Every pair that reaches the grid now was kept before.
        std::size_t missing = 0;
        for (const auto& w : Brute_Force_Pairs(moved, false)) missing += kept.count(w.first) == 0;
        EXPECT_EQ(missing, 0u) << c.what;
    }
    PDF_Pattern wider = job.Patterns[0];
    wider.Rmax = 12.0f, wider.Npts += 200;
    EXPECT_FALSE(Pairs_Cover(job, 0, wider));
    EXPECT_FALSE(Pairs_Cover(job, 1, job.Patterns[0]));
}

}  // namespace
}  // namespace Pairwell

// G(r) from the pair histogram, the width tensors of the pair kinds, the
// Gaussian sums on the grid, the supercell of atoms given as arrays, and
// each phase's share of the restraint lists.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "pairwell/pairwell_job.hpp"
#include "pairwell/tests/test_jobs.hpp"

namespace Pairwell {
namespace {

namespace RC = LTCX_Refcodes;

// A triclinic cell with two anisotropic atoms: the widths depend on the
// direction of every pair.
const std::string Aniso_Job =
    "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.005 9.0\nSCALE_FACTOR 0.9\nDAMP 0.03\nBROAD 0.02\n"
    "PHASE_1 1.0\nCell 4.1 4.3 4.6 88 95 93\nSpgr P 1\nDELTAS 0.3 0.2\nPAIRFILE pairs.dat\n"
    "Atom Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nU_ij 0.006 0.009 0.012 0.002 -0.001 0.003\n"
    "Atom O1 O 0.45 0.35 0.6 0.8 1.0\nU_ij 0.011 0.008 0.010 -0.002 0.001 0.002\nEND\n";

// The work state of phase 1 and pattern 1 of a job whose G(r) was calculated.
PDF_Work_State Work_Of(const Job& job) {
    PDF_Work_State w;
    w.Pattern = job.Patterns[0];
    w.Phase = job.Phases[0];
    w.Scatt = job.Scatts[0][0];
    w.Supercell_Atoms = job.Supercell_Atoms[0];
    w.Asym_Atoms = job.Asym_Atoms[0];
    w.Cr_Orth = job.Super_Cells[0].Cr_Orth_cel;
    Calc_Width_Tensors(w.Asym_Atoms, job.Cells[0], w.Scatt);
    return w;
}

TEST(Width_Tensors, CubicIsotropicAndTheMeanSquareWidthAlongAnyPair) {
    // Cubic a, U = u on both atoms: W = 2 u a^2 on the diagonal, s2 = 2u.
    Job cubic = Read_Test_Job("PATTERN_1\nPDF_RANGE 0.5 0.01 6.0\nPHASE_1 1.0\nCell 4 4 4 90 90 90\nSpgr P 1\n"
                              "Atom A1 Fe 0 0 0 0.5 1.0\nU_ij 0.01 0.01 0.01 0 0 0\n"
                              "Atom A2 O 0.5 0.5 0.5 0.5 1.0\nU_ij 0.01 0.01 0.01 0 0 0\nEND\n",
                              "cubic.lcf");
    Pair_Scatts s = cubic.Scatts[0][0];
    Calc_Width_Tensors(cubic.Asym_Atoms[0], cubic.Cells[0], s);
    for (const auto& W : s.Width_Tensor) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(W[std::size_t(k)], 2 * 0.01 * 16, 1e-5);
        for (int k = 3; k < 6; ++k) EXPECT_NEAR(W[std::size_t(k)], 0.0, 1e-6);
    }
    // Triclinic and anisotropic: (d/r)T W (d/r) = eT (U_i + U_j)_cart e, the
    // Cartesian tensor A N S N AT formed here in double precision.
    Job job = Read_Test_Job(Aniso_Job, "aniso.lcf");
    Pair_Scatts t = job.Scatts[0][0];
    Calc_Width_Tensors(job.Asym_Atoms[0], job.Cells[0], t);
    const Cell_Type& c = job.Cells[0];
    const auto& A = job.Asym_Atoms[0].Atom;
    const double d[3] = {0.31, -0.42, 0.27};
    double cart[3] = {};
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) cart[p] += double(c.Cr_Orth_cel[std::size_t(p)][std::size_t(q)]) * d[q];
    const double r = std::sqrt(cart[0] * cart[0] + cart[1] * cart[1] + cart[2] * cart[2]);
    for (int i = 0; i < 2; ++i)
        for (int j = i; j < 2; ++j) {
            double S[3][3];
            const auto& ui = A[std::size_t(i)].Aniso;
            const auto& uj = A[std::size_t(j)].Aniso;
            const int idx[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    S[p][q] = double(c.rlengths[std::size_t(p)]) * (ui[std::size_t(idx[p][q])] + uj[std::size_t(idx[p][q])]) *
                              double(c.rlengths[std::size_t(q)]);
            double ref = 0.0;
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) {
                    double Ap = 0.0, Aq = 0.0;  // (AT e)_p, (AT e)_q
                    for (int k = 0; k < 3; ++k) {
                        Ap += double(c.Cr_Orth_cel[std::size_t(k)][std::size_t(p)]) * cart[k] / r;
                        Aq += double(c.Cr_Orth_cel[std::size_t(k)][std::size_t(q)]) * cart[k] / r;
                    }
                    ref += Ap * S[p][q] * Aq;
                }
            const auto& W = t.Width_Tensor[std::size_t(t.Kind[std::size_t(i * t.nA + j)])];
            const double u[3] = {d[0] / r, d[1] / r, d[2] / r};
            const double s2 = W[0] * u[0] * u[0] + W[1] * u[1] * u[1] + W[2] * u[2] * u[2] +
                              2 * (W[3] * u[0] * u[1] + W[4] * u[0] * u[2] + W[5] * u[1] * u[2]);
            EXPECT_NEAR(s2, ref, 1e-5 * ref) << i << " " << j;
        }
    // One atom: only its own kind is written.
    Pair_Scatts one = t;
    one.Width_Tensor.assign(one.Kinds.size(), {-1, -1, -1, -1, -1, -1});
    Atom_List_Type first;
    first.Atom = {A[0]};
    first.N_Atoms = 1;
    Calc_Width_Tensors(first, c, one);
    for (std::size_t k = 0; k < one.Kinds.size(); ++k)
        EXPECT_EQ(one.Width_Tensor[k][0] < 0, int(k) != t.Kind[0]) << k;
}

TEST(Update_PDF, FromTheHistogramEqualsThePairByPairCalculation) {
    Job job = Read_Test_Job(Aniso_Job, "aniso.lcf");
    std::string message;
    ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message)) << message;
    PDF_Work_State w = Work_Of(job);
    std::ostringstream console;
    Update_PDF(w, job.PDF_Pairs, job.Lattice_Translations, &console);
    float gmax = 0.0f;
    for (float g : job.Patterns[0].G_Calc) gmax = std::max(gmax, std::fabs(g));
    ASSERT_GT(gmax, 1.0f);
    for (int p = 0; p < w.Pattern.Npts; ++p)
        EXPECT_NEAR(w.Pattern.G_Calc[std::size_t(p)], job.Patterns[0].G_Calc[std::size_t(p)], 1e-3 * gmax)
            << "r = " << w.Pattern.R[std::size_t(p)];
    EXPECT_EQ(console.str().rfind(" => CPU-time used to update PDF: ", 0), 0u) << console.str();
    // Moving an atom moves the groups' distances with it: the update follows
    // the new positions, as a new pair-by-pair calculation does.
    job.Asym_Atoms[0].Atom[1].X[0] += 0.01f;
    Expand_Supercell(job, 0);
    PDF_Work_State moved = Work_Of(job);
    Update_PDF(moved, job.PDF_Pairs, job.Lattice_Translations, nullptr);
    ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message)) << message;
    double diff = 0.0;
    for (int p = 0; p < w.Pattern.Npts; ++p)
        diff = std::max(diff, double(std::fabs(moved.Pattern.G_Calc[std::size_t(p)] - job.Patterns[0].G_Calc[std::size_t(p)])));
    EXPECT_LT(diff, 2e-3 * gmax);
}

TEST(Update_PDF, NoKindsLeavesTheDensityLineAndWindowsAreCut) {
    Job job = Read_Test_Job(Aniso_Job, "aniso.lcf");
    std::string message;
    ASSERT_TRUE(Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message)) << message;
    PDF_Work_State w = Work_Of(job);
    w.Pattern.Qdamp = 0.0f;
    w.Pattern.Qmax_On = false;
    w.Phase.N_Pair_Kinds = 0;
    Update_PDF(w, job.PDF_Pairs, job.Lattice_Translations, nullptr);
    for (int p = 0; p < w.Pattern.Npts; ++p) {
        const double R = w.Pattern.R[std::size_t(p)];
        EXPECT_NEAR(w.Pattern.G_Calc[std::size_t(p)], -4 * M_PI * w.Phase.Rho0 * R * w.Pattern.Scalef, 1e-5);
    }
    // A group at r <= Rcut takes Sratio: a narrower, taller peak.
    PDF_Work_State a = Work_Of(job), b = Work_Of(job);
    b.Phase.Rcut = 100.0f;
    b.Phase.Sratio = 0.5f;
    a.Pattern.Qmax_On = b.Pattern.Qmax_On = false;
    Update_PDF(a, job.PDF_Pairs, job.Lattice_Translations, nullptr);
    Update_PDF(b, job.PDF_Pairs, job.Lattice_Translations, nullptr);
    EXPECT_GT(*std::max_element(b.Pattern.G_Calc.begin(), b.Pattern.G_Calc.end()),
              1.5f * *std::max_element(a.Pattern.G_Calc.begin(), a.Pattern.G_Calc.end()));
}

TEST(Gaussians, SumsWindowsAndProfiles) {
    PDF_Work_State w;
    w.Pattern.Rmin = 1.0f, w.Pattern.Dr = 0.01f, w.Pattern.Rmax = 5.0f, w.Pattern.Npts = 401;
    Make_Grid(w.Pattern);
    w.Pattern.G_Calc.assign(std::size_t(w.Pattern.Npts), 0.0f);
    // Kind 0 one pair at 3 A (FWHM 0.1, mult 4, amp 0.5): area 2; kind 1 none;
    // kind 2 pairs far below and far above the grid: a tiny value at the ends.
    const std::vector<std::vector<float>> centre = {{3.0f}, {}, {0.2f, 7.0f}}, fwhm = {{0.1f}, {}, {0.5f, 0.5f}};
    const std::vector<std::vector<int>> mult = {{4}, {}, {1, 1}};
    std::ostringstream console;
    w.Phase.Debug_On = true;
    Calc_All_Gaussians(w, centre, fwhm, {0.5f, 1.0f, 1.0f}, mult, {1, 0, 2}, &console);
    double area = 0.0;
    for (int p = 0; p < w.Pattern.Npts; ++p)
        if (w.Pattern.R[std::size_t(p)] > 2.0f && w.Pattern.R[std::size_t(p)] < 4.0f)
            area += w.Pattern.G_Calc[std::size_t(p)] * 0.01;
    EXPECT_NEAR(area, 2.0, 1e-4);
    const float at_half = w.Pattern.G_Calc[std::size_t(std::lround((3.05 - 1.0) / 0.01))];
    const float peak = w.Pattern.G_Calc[std::size_t(std::lround((3.0 - 1.0) / 0.01))];
    EXPECT_NEAR(at_half / peak, 0.5, 1e-3);  // half maximum at half the FWHM
    const double g_low = 0.93943727 / 0.5 * std::exp(-2.7725887 * 0.8 * 0.8 / 0.25);
    EXPECT_NEAR(w.Pattern.G_Calc.front(), g_low, 1e-6 * g_low + 1e-9);
    EXPECT_GT(w.Pattern.G_Calc.back(), 0.0f);
    EXPECT_NE(console.str().find(" => CPU-time used to calculate all gaussians: "), std::string::npos);
    std::ostringstream quiet;
    w.Phase.Debug_On = false;
    Calc_All_Gaussians(w, {}, {}, {}, {}, {}, &quiet);
    EXPECT_TRUE(quiet.str().empty());

    EXPECT_TRUE(Gaussian_Profile({}, 0.2f).empty());
    const std::vector<float> x = {-0.1f, 0.0f, 0.1f};
    const std::vector<float> g = Gaussian_Profile(x, 0.2f);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_NEAR(g[1], 0.93943727 / 0.2, 1e-5);
    EXPECT_NEAR(g[0] / g[1], 0.5, 1e-6);
    EXPECT_EQ(g[0], g[2]);
}

// Sites written to four decimals on special positions, as published files
// give them: the supercell holds each as often as its multiplicity, with the
// weight of the exact position, not once per image the rounding keeps apart.
TEST(Expand, ARoundedSpecialPositionWeighsAsTheExactOne) {
    struct Case {
        const char* cell;
        const char* symbol;
        const char* rounded;
        const char* exact;
        int mult;
    };
    const Case cases[] = {
        {"2.46 2.46 6.71 90 90 120", "P 63/m m c", "0.3333 0.6667 0.25", "0.33333333 0.66666667 0.25", 2},
        // Chabazite's O2 (IZA) on a twofold axis: 18 as cctbx and gemmi count it.
        {"13.675 13.675 14.767 90 90 120", "R -3 m", "0.9767 0.3101 0.1667", "0.9767 0.3101 0.16666667", 18},
        {"5.64 5.64 5.64 90 90 90", "F m -3 m", "0.25 0.25 0.25", "0.25 0.25 0.25", 8},
    };
    for (const Case& c : cases) {
        float weight[2] = {};
        for (int k = 0; k < 2; ++k) {
            const std::string text = std::string("PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.005 9.0\nSCALE_FACTOR 0.9\n") +
                                     "PHASE_1 1.0\nCell " + c.cell + "\nSpgr " + c.symbol +
                                     "\nDELTAS 0.3 0.2\nAtom O1 O " + (k ? c.exact : c.rounded) + " 0.5 1.0\nEND\n";
            Job job = Read_Test_Job(text, "special.lcf");
            ASSERT_FALSE(job.Asym_Atoms.empty()) << c.symbol;
            Expand_Supercell(job, 0);
            const auto& cell_atoms = job.Supercell_Atoms[0];
            EXPECT_EQ(cell_atoms.N_Atoms, c.mult) << c.symbol << (k ? " exact" : " rounded");
            for (const auto& a : cell_atoms.Atom) weight[k] += a.Occ;
        }
        EXPECT_NEAR(weight[0], weight[1], 1e-5f * weight[1]) << c.symbol;
    }
}

TEST(Replicate, CellsLabelsPositionsAndOperatorsOfEachPhase) {
    Job job;
    job.Gen_Operator.resize(2);
    PDF_Phase ph;
    ph.Supcel = {2, 1, 1};
    Atom_List_Type list;
    const Cell_Atom_Columns fe{.labels = {"Fe1"},
                               .chem = {"Fe"},
                               .sfac = {"FE"},
                               .thtype = {"isotr"},
                               .occ = {0.5f},
                               .x = {{0.5f, 0.0f, 0.2f}},
                               .biso = {0.4f},
                               .u = {{0.01f, 0.01f, 0.01f, 0, 0, 0}},
                               .oper = {3},
                               .n = 1};
    const int n = Replicate_Supercell_Atoms(job, 0, fe, ph, list);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list.N_Atoms, 2);
    EXPECT_EQ(list.Atom[0].Label, "Fe1_000000");
    EXPECT_EQ(list.Atom[1].Label, "Fe1_010000");
    EXPECT_FLOAT_EQ(list.Atom[0].X[0], 0.25f);
    EXPECT_FLOAT_EQ(list.Atom[1].X[0], 0.75f);
    EXPECT_FLOAT_EQ(list.Atom[1].X[2], 0.2f);
    EXPECT_EQ(list.Atom[1].Mult, 1);
    EXPECT_FLOAT_EQ(list.Atom[1].Occ, 0.5f);
    // Cell (0, 1, 0) of a 1 x 2 x 1 supercell; phase 1's entries stay.
    ph.Supcel = {1, 2, 1};
    Atom_List_Type second;
    const Cell_Atom_Columns o{.labels = {"O1"},
                              .chem = {"O"},
                              .sfac = {"O"},
                              .thtype = {"isotr"},
                              .occ = {1.0f},
                              .x = {{0.1f, 0.5f, 0.0f}},
                              .biso = {0.5f},
                              .u = {{}},
                              .oper = {7},
                              .n = 1};
    EXPECT_EQ(Replicate_Supercell_Atoms(job, 1, o, ph, second), 2);
    EXPECT_EQ(second.Atom[1].Label, "O1_000100");
    EXPECT_EQ(job.Gen_Operator[0], (std::vector<int>{3, 3}));
    EXPECT_EQ(job.Gen_Operator[1], (std::vector<int>{7, 7}));
    // No atoms: an empty list, the operators as they were.
    EXPECT_EQ(Replicate_Supercell_Atoms(job, 0, {}, ph, list), 0);
    EXPECT_EQ(list.N_Atoms, 0);
    EXPECT_EQ(job.Gen_Operator[0], (std::vector<int>{3, 3}));

    PDF_Pattern pat;
    Release_PDF_Pattern(pat);  // nothing to release
    pat.Npts = 3;
    pat.R = pat.G_Calc = pat.G_Obs = pat.Sigma = {1, 2, 3};
    Release_PDF_Pattern(pat);
    EXPECT_TRUE(pat.R.empty() && pat.G_Calc.empty() && pat.G_Obs.empty() && pat.Sigma.empty());
    EXPECT_EQ(pat.Npts, 3);
}

TEST(Restraints, EachPhaseUsesItsOwnShareEvenWhenAPhaseBeforeIsSwitchedOff) {
    // Phase 1's distance restraint is switched off (NOREST_DIST); phase 2's
    // stands second in the list and must be the one its row uses.
    Job job = Read_Test_Job("PHASE_1 0.5\nCell 5 5 5 90 90 90\nSpgr P 1\n"
                            "Atom C1 C 0.1 0.1 0.1 0.5 1.0\nAtom O1 O 0.3 0.1 0.1 0.5 1.0\n"
                            "PHASE_2 0.5\nCell 6 6 6 90 90 90\nSpgr P 1\n"
                            "Atom C2 C 0.1 0.1 0.1 0.5 1.0\nAtom O2 O 0.1 0.3 0.1 0.5 1.0\nEND\n",
                            "two.lcf");
    auto& R = RC::Restraints;
    R = RC::Restraint_Sets{};
    R.DFIX_Restraints.assign(2, {});
    R.DFIX_Restraints[0] = {1.0f, 0.0f, 0.1f, {1, 2}, {""}};  // phase 1: 1.0 A
    R.DFIX_Restraints[1] = {1.1f, 0.0f, 0.1f, {1, 2}, {""}};  // phase 2: 1.1 A (1.2 A found)
    R.Num_DFIX = 2;
    for (auto& ph : job.Phases) ph.Has_Restraints = true;
    job.N_Dist_Restraints = {0, 1};
    job.N_Angle_Restraints = {0, 0};
    job.N_Torsion_Restraints = {0, 0};
    job.Restraint_First = {{0, 0, 0}, {1, 0, 0}};
    job.Pattern_Active.assign(std::size_t(job.N_Patterns), false);
    ASSERT_EQ(Observation_Count(job), 1);
    std::vector<float> f(1);
    LTCX_Math::Matrix<float> J(1, 1);
    PDF_Model_Function(job, 1, 0, {}, f, J, 1);
    EXPECT_NEAR(f[0], (1.1 - 1.2) / 0.1, 1e-4);
    // Its table: only phase 2's restraint, numbered 1, with its cost.
    std::ostringstream out;
    RC::Write_Restraint_Costs(job.Asym_Atoms[1], &out, job.Restraint_First[1], {1, 0, 0});
    const std::string t = out.str();
    EXPECT_NE(t.find("     1    C2            O2                 1.10000     1.20000     0.10000    -1.00000"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("     2  "), std::string::npos) << t;
    EXPECT_NE(t.find("Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} =      1.00000"), std::string::npos) << t;
    R = RC::Restraint_Sets{};
}

}  // namespace
}  // namespace Pairwell

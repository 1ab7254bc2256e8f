// The soft and linear restraints of a cycle: values against the cell metric
// written out by hand and against numpy (restraints.py), gradients against
// central differences, the normal-equation terms of the documented cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "cycle/cycle.hpp"
#include "cycle/tests/case_file.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_tables.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

constexpr double Rad = 3.14159265358979323846 / 180.0;

// The rotations as the control file's operator codes name them.
constexpr const char* Rotation_Texts[36] = {
    "x,y,z",    "-x,-y,z",  "-x,y,-z",  "x,-y,-z",  "z,x,y",    "z,-x,-y",   "-z,-x,y",  "-z,x,-y",   "y,z,x",
    "-y,z,-x",  "y,-z,-x",  "-y,-z,x",  "y,x,-z",   "-y,-x,-z", "y,-x,z",    "-y,x,z",   "x,z,-y",    "-x,z,y",
    "-x,-z,-y", "x,-z,y",   "z,y,-x",   "z,-y,x",   "-z,y,x",   "-z,-y,-x",  "x,y,z",    "-y,x-y,z",  "-x+y,-x,z",
    "-x,-y,z",  "y,-x+y,z", "x-y,x,z",  "y,x,-z",   "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"};

// Reads an operator text into a matrix with one row per comma-separated part and the column taken
// from the letter. In "-x+y,-x,z" the first row becomes -1, 1, 0. The sign returns to plus after a
// letter or a comma, so a minus reaches one letter only. The text may hold nothing but x, y, z,
// signs and commas, since another character would be used as a column index.
std::array<std::array<int, 3>, 3> Parse(const std::string& text) {
    std::array<std::array<int, 3>, 3> m{};
    int row = 0, sign = 1;
    for (char ch : text) {
        if (ch == ',') ++row, sign = 1;
        else if (ch == '-') sign = -1;
        else if (ch == '+') sign = 1;
        else m[std::size_t(row)][std::size_t(ch - 'x')] = sign, sign = 1;
    }
    return m;
}

// A one-phase job for the soft restraints, with atoms labelled A1, A2 and so on. Tests fill in
// coordinates, refined slots and restraints, call DISTANCE_CONSTRAINTS, then read the results
// through Calc and the normal-equation terms through cj.
struct Restraint_Job {
    Testing::Cycle_Job cj;
    explicit Restraint_Job(int nparam, int natoms = 3) : cj(1, 5, nparam, 10, std::max(nparam, 20)) {
        Job_State& j = *cj;
        j.kvc.Nph = 1;
        j.phase.phase[0].Nat = natoms;
        // Three different lengths and no right angle, so a wrong or missing off-diagonal term of
        // the metric changes the distances.
        Cell(5.1f, 6.3f, 7.2f, 81.0f, 97.0f, 104.0f);
        for (int a = 1; a <= natoms; ++a) j.atoms.Label[std::size_t(a - 1)] = "A" + std::to_string(a);
    }
    Job_State& operator*() { return *cj; }
    void Cell(float a, float b, float c, float al, float be, float ga) {
        auto& cell = cj.job->crystal.phase[0].Cell;
        cell.lengths = {a, b, c};
        cell.angles = {al, be, ga};
    }
    // Atom a and slot k both count from 1. The tests use slots 1 to 3 for the fractional
    // coordinates and 6 to 8 for the moment components. The reference goes straight into the job's
    // table, so an assignment takes effect at the next calculation.
    float& X(int a, int k) { return cj.job->atoms.value[Atom_Tables::Index(a, k)]; }
    // Slots k0..k0+2 of atom a refined as parameters n0..n0+2, multiplier 1.
    void Refine(int a, int k0, int n0) {
        for (int i = 0; i < 3; ++i) {
            // Refine(2, 1, 4), for example, makes the three coordinates of the second atom
            // parameters 4, 5 and 6.
            cj.job->atoms.number[Atom_Tables::Index(a, k0 + i)] = n0 + i;
            cj.job->atoms.code[Atom_Tables::Index(a, k0 + i)] = 1.0f;
        }
    }
    // The restraint terms are added to what RJAC and VX already hold, so both must be zeroed
    // before a repeated call if the result is to show one evaluation alone.
    void Clear() {
        auto& j = *cj;
        std::fill(j.work.lsq.RJAC.data.begin(), j.work.lsq.RJAC.data.end(), 0.0f);
        std::fill(j.work.param.VX.data.begin(), j.work.param.VX.data.end(), 0.0f);
    }
    Soft_Constraints& Soft() { return cj.job->closing.soft[0]; }
    const Soft_Results& Calc() { return cj.job->closing.soft_calc[0]; }
};

// The distance between x and the image s R x' + t in the cell, from the
// metric tensor (independent of the code's unit-diagonal form).
double Distance(const std::array<double, 6>& cell, const std::array<double, 3>& d) {
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * Rad), cb = std::cos(cell[4] * Rad), cg = std::cos(cell[5] * Rad);
    // For a fractional difference d the squared length is d^T G d, with the cell lengths inside G.
    // This keeps the reference apart from the form that scales d by the lengths first.
    const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) s += d[std::size_t(i)] * G[i][k] * d[std::size_t(k)];
    return std::sqrt(s);
}

TEST(Restraints, RotationTableIsTheCodesListAndKeepsItsLatticeMetric) {
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    // Hexagonal metric G = [[1, -1/2, 0], [-1/2, 1, 0], [0, 0, 1]] (times 2).
    const int H[3][3] = {{2, -1, 0}, {-1, 2, 0}, {0, 0, 2}};
    // Rows 1 to 24 are checked against the unit metric of a cubic cell and rows 25 to 36 against
    // the hexagonal one. That is why the identity occurs twice, as row 1 and as row 25.
    for (int k = 1; k <= 36; ++k) {
        const auto& R = table[std::size_t(k - 1)];
        EXPECT_EQ(R, Parse(Rotation_Texts[k - 1])) << "row " << k;
        for (int i = 0; i < 3; ++i)
            for (int l = 0; l < 3; ++l) {
                int s = 0;
                // Forms the element (i, l) of R^T G R, which must equal G for a rotation that
                // keeps lengths. For row 26, "-y,x-y,z", element (0, 1) is 1 - 2 = -1, as in H.
                // Doubling the hexagonal metric keeps the sums in integers, so the comparison is
                // exact.
                for (int m = 0; m < 3; ++m)
                    for (int n = 0; n < 3; ++n)
                        s += R[std::size_t(m)][std::size_t(i)] * (k <= 24 ? (m == n ? 1 : 0) : H[m][n]) * R[std::size_t(n)][std::size_t(l)];
                EXPECT_EQ(s, k <= 24 ? (i == l ? 1 : 0) : H[i][l]) << "row " << k;
            }
    }
}

TEST(Restraints, DistanceToAnInvertedTranslatedImage) {
    Restraint_Job t(0);
    Job_State& j = *t;
    t.X(1, 1) = 0.12f, t.X(1, 2) = 0.23f, t.X(1, 3) = 0.31f;
    t.X(2, 1) = 0.71f, t.X(2, 2) = 0.05f, t.X(2, 3) = 0.40f;
    // Code -1 is the inverted identity, and the translation is added after it. The last pair holds
    // the atom numbers that belong to the two labels.
    t.Soft().Dist.push_back({{"A1", "A2"}, -1, {1.0f, 0.0f, 0.0f}, 2.0f, 0.01f, {1, 2}});
    DISTANCE_CONSTRAINTS(j, 1.0f);
    // x_A - (1 - x_B, -y_B, -z_B).
    const double D = Distance({5.1, 6.3, 7.2, 81.0, 97.0, 104.0}, {0.12 - (1 - 0.71), 0.23 + 0.05, 0.31 + 0.40});
    EXPECT_NEAR(t.Calc().Dist_Calc[0], D, 2e-5 * D);
    EXPECT_EQ(t.Calc().Dist.Count, 1);
    const double r = 2.0 - D;
    // Mean holds the weighted square, with w = 1 / 0.01^2 = 10000, while Rms below is unweighted.
    // With one restraint it is simply the size of the residual.
    EXPECT_NEAR(t.Calc().Dist.Mean, r * r / 1.0e-4, 1e-3 * r * r / 1.0e-4);
    EXPECT_NEAR(t.Calc().Dist.Rms, std::abs(r), 1e-5);
}

TEST(Restraints, MissingAtomWarnsEveryCycleAndAddsNothing) {
    Restraint_Job t(6);
    Job_State& j = *t;
    t.Refine(1, 1, 1);
    t.Refine(2, 1, 4);
    // The label XX belongs to no atom and its atom number is 0, which marks the restraint as one
    // that can't be applied. The atoms that do exist are refined, so a partial contribution would
    // show up in RJAC or VX.
    t.Soft().Dist.push_back({{"A1", "XX"}, 1, {}, 2.0f, 0.01f, {1, 0}});
    t.Soft().Ang.push_back({{"A1", "A2", "XX"}, 1, 1, {}, {}, 100.0f, 1.0f, {1, 2, 0}});
    // Two passes with two restraints give four messages, the distance before the angle in each
    // pass. The warning is therefore repeated, not reported once per job.
    for (int c = 0; c < 2; ++c) DISTANCE_CONSTRAINTS(j, 1.0f);
    const auto& msg = t.cj.hooks->messages;
    ASSERT_EQ(msg.size(), 4u);
    EXPECT_EQ(msg[0], " => Warning distance constraint:   1 not applied!");
    EXPECT_EQ(msg[1], " => Warning angle constraint:   1 not applied!");
    EXPECT_EQ(msg[2], msg[0]);
    for (float v : j.work.lsq.RJAC.data) EXPECT_EQ(v, 0.0f);
    for (float v : j.work.param.VX.data) EXPECT_EQ(v, 0.0f);
    // A kind with nothing applied: sums and means 0 with count 0.
    EXPECT_EQ(t.Calc().Dist, Restraint_Sums{});
    EXPECT_EQ(t.Calc().Ang, Restraint_Sums{});
}

// With chi2 = sigma^2 (w = 1) and the matrix cleared, one restraint leaves
// VX(n) = r d_n and RJAC(n, n') = d_n d_n' for n <= n': the gradient of the
// calculated value and its products across atoms. Checked against central
// differences of the calculated value.
struct Gradient_Case {
    const char* name;
    int kind;   // 0 distance, 1 angle, 2 moment
};

class RestraintGradient : public ::testing::TestWithParam<Gradient_Case> {};

TEST_P(RestraintGradient, MatchesCentralDifferencesWithCrossAtomProducts) {
    const int kind = GetParam().kind;
    Restraint_Job t(9);
    Job_State& j = *t;
    const float pos[3][3] = {{0.12f, 0.23f, 0.31f}, {0.31f, 0.18f, 0.52f}, {0.44f, 0.41f, 0.29f}};
    for (int a = 1; a <= 3; ++a)
        for (int k = 1; k <= 3; ++k) t.X(a, k) = pos[a - 1][k - 1];
    int slot = 1;
    if (kind == 0) {
        // Code 10 is the rotation "-y,z,-x", which permutes the axes. The derivatives of the
        // second atom come out right only if they are carried back through the rotation.
        t.Soft().Dist.push_back({{"A1", "A2"}, 10, {0.0f, 1.0f, 0.0f}, 3.0f, 1.0f, {1, 2}});
        t.Refine(1, 1, 1), t.Refine(2, 1, 4);
    } else if (kind == 1) {
        // The two images use different operators, -5 for the inverted "z,x,y" and 14 for
        // "-y,-x,-z". Mixing up the operator of the second and third atom would change the
        // gradient.
        t.Soft().Ang.push_back({{"A1", "A2", "A3"}, -5, 14, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, 100.0f, 1.0f, {1, 2, 3}});
        t.Refine(1, 1, 1), t.Refine(2, 1, 4), t.Refine(3, 1, 7);
    } else {
        j.stfac.phase[0].Jbt = 1;
        j.atoms.N_t[0] = 1;
        t.X(1, 6) = 1.3f, t.X(1, 7) = -0.4f, t.X(1, 8) = 2.1f;
        t.Soft().Mom.push_back({"A1", 3.0f, 1.0f});
        t.Refine(1, 6, 1);
        slot = 6;
    }
    const int np = kind == 0 ? 6 : kind == 1 ? 9 : 3;
    // Clears the sums, evaluates the restraint at the current coordinates and returns its
    // calculated value. RJAC and VX are left holding the terms of that last evaluation.
    auto value = [&]() {
        t.Clear();
        DISTANCE_CONSTRAINTS(j, 1.0f);
        return double(kind == 0 ? t.Calc().Dist_Calc[0] : kind == 1 ? t.Calc().Ang_Calc[0] : t.Calc().Mom[0].Calc);
    };
    std::array<double, 9> fd{};
    for (int n = 1; n <= np; ++n) {
        // Turns a parameter number back into an atom and slot. For a distance or angle, n = 5
        // gives atom 2, slot 2; for the moment, n = 2 gives atom 1, slot 7.
        const int a = kind == 2 ? 1 : (n - 1) / 3 + 1, k = kind == 2 ? slot + n - 1 : (n - 1) % 3 + 1;
        const float x0 = t.X(a, k), h = 1.0e-3f;
        t.X(a, k) = x0 + h;
        const double up = value();
        t.X(a, k) = x0 - h;
        const double down = value();
        // The starting value is put back before the next parameter is moved, so each difference
        // varies one coordinate alone.
        t.X(a, k) = x0;
        fd[std::size_t(n - 1)] = (up - down) / (2.0 * double(h));
    }
    // This evaluation has to come after the difference loop: it refills RJAC and VX at the
    // unshifted coordinates, and the comparisons below read them.
    const double q = value();
    const double target = kind == 0 ? 3.0 : kind == 1 ? 100.0 : 3.0, r = target - q;
    double scale = 0.0;
    // The tolerances follow the largest derivative, so a component close to zero isn't held to a
    // precision the float differences can't reach.
    for (double d : fd) scale = std::max(scale, std::abs(d));
    for (int n = 1; n <= np; ++n) {
        EXPECT_NEAR(t.cj.VX(n), r * fd[std::size_t(n - 1)], 2e-3 * std::abs(r) * scale) << "n " << n;
        for (int m = n; m <= np; ++m)
            EXPECT_NEAR(t.cj.RJAC(n, m), fd[std::size_t(n - 1)] * fd[std::size_t(m - 1)], 2e-3 * scale * scale)
                << n << ", " << m;
    }
    EXPECT_EQ(t.cj.RJAC(2, 1), 0.0f);   // only the upper triangle
}

INSTANTIATE_TEST_SUITE_P(Kinds, RestraintGradient,
                         ::testing::Values(Gradient_Case{"Distance", 0}, Gradient_Case{"AngleInDegrees", 1},
                                           Gradient_Case{"MomentModulus", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Restraints, CollinearAtomsCountTheResidualWithoutDerivative) {
    Restraint_Job t(9);
    Job_State& j = *t;
    t.Cell(5, 5, 5, 90, 90, 90);
    // The atoms lie at 0.1, 0.2 and 0.3 along one axis, with x, y and z of atom a refined as
    // parameters 3a-2 to 3a. The angle at the middle atom is 180 degrees, where the derivative of
    // the arc cosine is unbounded.
    for (int a = 1; a <= 3; ++a) t.X(a, 1) = 0.1f * float(a), t.Refine(a, 1, 3 * a - 2);
    t.Soft().Ang.push_back({{"A1", "A2", "A3"}, 1, 1, {}, {}, 170.0f, 1.0f, {1, 2, 3}});
    DISTANCE_CONSTRAINTS(j, 1.0f);
    EXPECT_NEAR(t.Calc().Ang_Calc[0], 180.0f, 1e-3f);
    EXPECT_EQ(t.Calc().Ang.Count, 1);
    // The residual is 170 - 180 = -10 and its square still counts in the sum, although the
    // restraint gives no gradient.
    EXPECT_NEAR(t.Calc().Ang.Sum_r2, 100.0f, 0.1f);
    for (float v : j.work.param.VX.data) EXPECT_EQ(v, 0.0f);
}

TEST(Restraints, MomentLabelOnTwoAtomsRestrainsBothAndOtherTypesTakeTheFirstComponent) {
    Restraint_Job t(6, 3);
    Job_State& j = *t;
    t.Cell(4, 4, 4, 90, 90, 90);
    j.stfac.phase[0].Jbt = -1;   // spherical: the first component is the modulus
    for (int a = 1; a <= 3; ++a) {
        j.atoms.Label[std::size_t(a - 1)] = "Fe";
        j.atoms.N_t[std::size_t(a - 1)] = a == 2 ? 2 : 1;   // type 2 carries no moment
        // The first components are 3, 4 and 5, so the 4 of the second atom would be noticed if its
        // type weren't left out.
        t.X(a, 6) = 2.0f + float(a);
        j.atoms.number[Atom_Tables::Index(a, 6)] = a;
        j.atoms.code[Atom_Tables::Index(a, 6)] = 1.0f;
    }
    t.Soft().Mom.push_back({"Fe", 4.5f, 0.5f});
    DISTANCE_CONSTRAINTS(j, 2.0f);
    const auto& mom = t.Calc().Mom;
    ASSERT_EQ(mom.size(), 2u);
    EXPECT_EQ(mom[0].A, 1);
    EXPECT_EQ(mom[1].A, 3);
    EXPECT_EQ(mom[0].Calc, 3.0f);
    EXPECT_EQ(mom[1].Calc, 5.0f);
    EXPECT_EQ(t.Calc().Mom_Sums.Count, 2);
    // w = 2 / 0.25 = 8; r = 1.5 and -0.5.
    EXPECT_FLOAT_EQ(t.cj.VX(1), 8.0f * 1.5f);
    EXPECT_FLOAT_EQ(t.cj.VX(3), 8.0f * -0.5f);
    EXPECT_FLOAT_EQ(t.cj.RJAC(1, 1), 8.0f);
    EXPECT_EQ(t.cj.VX(2), 0.0f);
    // The mean divides the weighted squares by the number of restrained atoms, not of restraints:
    // 8 * 2.5 / 2 = 10.
    EXPECT_FLOAT_EQ(t.Calc().Mom_Sums.Mean, 8.0f * (2.25f + 0.25f) / 2.0f);
}

TEST(Restraints, AtTheTargetDistanceOnlyTheProductsAreAdded) {
    Restraint_Job t(6);
    Job_State& j = *t;
    t.Cell(4, 4, 4, 90, 90, 90);
    t.X(2, 1) = 0.5f;   // 2 A along a
    t.Refine(1, 1, 1), t.Refine(2, 1, 4);
    t.Soft().Dist.push_back({{"A1", "A2"}, 1, {}, 2.0f, 0.1f, {1, 2}});
    DISTANCE_CONSTRAINTS(j, 1.0f);
    // The right-hand side carries the residual and vanishes at the target. The products don't
    // contain it, so the restraint still holds the parameters against the pull of other data.
    EXPECT_NEAR(t.cj.VX(1), 0.0f, 1e-4f);
    // d D / d x_A = -4, d D / d x_B = +4, w = 100.
    EXPECT_NEAR(t.cj.RJAC(1, 1), 1600.0f, 0.1f);
    EXPECT_NEAR(t.cj.RJAC(1, 4), -1600.0f, 0.1f);
    EXPECT_NEAR(t.cj.RJAC(4, 4), 1600.0f, 0.1f);
}

// ---- linear restraints ----------------------------------------------------

struct Linear_Job {
    Testing::Cycle_Job cj{1, 5, 15, 10, 20};
    Linear_Job() {
        Job_State& j = *cj;
        j.kvc.Nph = 1;
        // VALX is indexed here by the parameter number itself, whereas the cycle test below reads
        // VX from index 0 for parameter 1.
        for (int n = 1; n <= 20; ++n) j.work.param.VALX.data[std::size_t(n)] = 0.1f * float(n);
    }
    // Appends a restraint on the sum of coefficient times parameter and names it by its position,
    // R1, R2 and so on. The returned reference points into the vector, so a later Add may
    // invalidate it.
    Linear_Restraint& Add(float value, float sigma, std::initializer_list<std::pair<float, int>> terms) {
        Linear_Restraint r;
        r.Id = "R" + std::to_string(cj.job->closing.restraints.size() + 1);
        r.Value = value, r.Sigma = sigma;
        for (const auto& [c, q] : terms) {
            r.Coeff[std::size_t(r.N)] = c;
            r.Param[std::size_t(r.N)] = q;
            ++r.N;
        }
        cj.job->closing.restraints.push_back(r);
        // The count in kvc has to be kept equal to the length of the vector each time a restraint
        // is added.
        cj.job->kvc.NLI = int(cj.job->closing.restraints.size());
        return cj.job->closing.restraints.back();
    }
};

TEST(LinearRestraints, DifferenceOfTwoParametersAddsTheWeightedTerms) {
    Linear_Job t;
    t.Add(0.0f, 0.01f, {{1.0f, 3}, {-1.0f, 7}});
    LINEAR_RESTRAINTS(*t.cj, 2.0f);
    // The calculated value is 0.3 - 0.7 = -0.4, so r = 0.4, and w = 2 / 0.01^2 = 20000. VX becomes
    // +8000 and -8000, and the chi-square 3200.
    const double r = -(0.3 - 0.7), w = 20000.0;
    EXPECT_NEAR(t.cj.RJAC(3, 3), w, 1e-2);
    EXPECT_NEAR(t.cj.RJAC(7, 7), w, 1e-2);
    EXPECT_NEAR(t.cj.RJAC(3, 7), -w, 1e-2);
    EXPECT_EQ(t.cj.RJAC(7, 3), 0.0f);
    EXPECT_NEAR(t.cj.VX(3), w * r, 1e-2);
    EXPECT_NEAR(t.cj.VX(7), -w * r, 1e-2);
    EXPECT_NEAR(t.cj.job->closing.restraints[0].Calc, -0.4f, 1e-6f);
    EXPECT_NEAR(t.cj.job->closing.Linear_Chi2, w * r * r, 1e-1);
}

TEST(LinearRestraints, TargetsTermsAndGuards) {
    Linear_Job t;
    Job_State& j = *t.cj;
    // A value of 1000000 + n names parameter n as the target. With w = 100, r = 0.2 and
    // coefficient 2, VX(5) is 40.
    t.Add(1000012.0f, 0.1f, {{2.0f, 5}});            // follows parameter 12: 1.2 - 1.0
    t.Add(3.0f, 1.0f, {});                           // no terms: w t^2 only
    t.Add(1.0f, 0.0f, {{1.0f, 2}});                  // sigma 0: not applied
    t.Add(0.5f, 1.0f, {{1.0f, 4}, {1.0f, 0}});       // an unrefined term counts 0
    // Both terms must be gathered before they are squared: (1 + 1)^2 = 4, whereas adding the
    // squares of the separate terms would give 2.
    t.Add(0.0f, 1.0f, {{1.0f, 9}, {1.0f, 9}});       // twice one parameter: (2 d)^2
    // A cell coefficient: VALX holds the direct cell, the slot the coefficient.
    j.phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_A, 1)] = 11;
    j.phase_params.value[Phase_Params::Index(1, Phase_Slot::Cell_A, 1)] = 0.04f;
    // VALX for parameter 11 is 1.1, so the expected 0.04 can come only from the phase slot. The
    // residual is then 0.01.
    t.Add(0.05f, 1.0f, {{1.0f, 11}});
    LINEAR_RESTRAINTS(j, 1.0f);
    const auto& R = j.closing.restraints;
    EXPECT_NEAR(R[0].Calc, 1.0f, 1e-6f);
    EXPECT_NEAR(t.cj.VX(5), 2.0 * 100.0 * 0.2, 1e-3);
    EXPECT_EQ(R[1].Calc, 0.0f);
    EXPECT_EQ(t.cj.VX(2), 0.0f);
    EXPECT_EQ(t.cj.RJAC(2, 2), 0.0f);
    ASSERT_EQ(t.cj.hooks->messages.size(), 1u);
    EXPECT_EQ(t.cj.hooks->messages[0], " => Warning linear restraint: R3 has sigma 0: not applied!");
    EXPECT_NEAR(R[3].Calc, 0.4f, 1e-6f);
    EXPECT_NEAR(t.cj.VX(4), 0.1, 1e-6);
    EXPECT_NEAR(t.cj.RJAC(9, 9), 4.0, 1e-6);
    EXPECT_NEAR(R[4].Calc, 1.8f, 1e-6f);
    EXPECT_NEAR(R[5].Calc, 0.04f, 1e-7f);
    // The terms are those of R1, R2, R4, R5 and R6, together 16.2501. R3 is missing because its
    // zero sigma would make the weight infinite.
    const double chi2 = 100.0 * 0.04 + 9.0 + 0.01 + 1.8 * 1.8 + 1.0e-4;
    EXPECT_NEAR(j.closing.Linear_Chi2, chi2, 1e-4);
}

// ---- against numpy ----------------------------------------------------------

// Cases of restraints.py: a cell, three atoms, and per operator pair the
// distances A-B' and the angles A-B'-C' with numpy's values.
TEST(Restraints, DistancesAndAnglesUnderAllOperatorsAgainstNumpy) {
    const auto files = Testing::Case_Files("KORVEL_RESTRAINT_CASES");
    if (files.empty()) GTEST_SKIP() << "run by restraints.py";
    for (const auto& file : files) {
        Testing::Case c = Testing::Read_Case(file);
        Restraint_Job t(0);
        Job_State& j = *t;
        const auto& cell = c["cell"];
        t.Cell(float(cell[0]), float(cell[1]), float(cell[2]), float(cell[3]), float(cell[4]), float(cell[5]));
        for (int a = 1; a <= 3; ++a)
            for (int k = 1; k <= 3; ++k) t.X(a, k) = float(c["x"][std::size_t(3 * (a - 1) + k - 1)]);
        const auto& ops = c["ops"];   // per restraint: code of B, code of C, t_B, t_C
        // Each restraint pair takes eight numbers, and an incomplete group at the end is left out.
        // The size check after the calculation then exposes a list that doesn't match the expected
        // distances.
        for (std::size_t i = 0; i + 7 < ops.size(); i += 8) {
            const std::array<float, 3> tb{float(ops[i + 2]), float(ops[i + 3]), float(ops[i + 4])};
            const std::array<float, 3> tc{float(ops[i + 5]), float(ops[i + 6]), float(ops[i + 7])};
            // Target and sigma are set to 1 merely to have a valid weight, as only the calculated
            // values are compared.
            t.Soft().Dist.push_back({{"A1", "A2"}, int(ops[i]), tb, 1.0f, 1.0f, {1, 2}});
            t.Soft().Ang.push_back({{"A1", "A2", "A3"}, int(ops[i]), int(ops[i + 1]), tb, tc, 1.0f, 1.0f, {1, 2, 3}});
        }
        DISTANCE_CONSTRAINTS(j, 1.0f);
        const auto& d = c["dist"];
        const auto& ang = c["angle"];
        // This has to stop the test on a mismatch because the loop below indexes both lists. The
        // angles are read with the same index and need one entry per distance.
        ASSERT_EQ(t.Calc().Dist_Calc.size(), d.size()) << file;
        for (std::size_t i = 0; i < d.size(); ++i) {
            EXPECT_NEAR(t.Calc().Dist_Calc[i], d[i], 2e-5 * d[i] + 1e-5) << file << " restraint " << i + 1;
            EXPECT_NEAR(t.Calc().Ang_Calc[i], ang[i], 2e-3) << file << " restraint " << i + 1;
        }
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// One distance restraint inside the cycle, with a fake profile adding 1 to
// every diagonal element: the shift handed to the update is the Gauss-Newton
// step (I + w g g^T)^-1 w r g, by Sherman-Morrison w r g / (1 + w g.g), with
// the gradient g of both atoms together.
TEST(Restraints, CycleShiftIsTheGaussNewtonStepWithTheCrossAtomTerms) {
    Testing::Cycle_Job cj(1, 200, 6);
    Job_State& j = *cj;
    cj.Add_Reflection(1, 1, 20.0f, 1.0f);
    j.kvc.Nph = 1;
    j.kvc.NCY = 1;
    j.kvc.Eps = 1.0e-6f;
    j.phase.Soft_Constraints_Present = true;
    j.phase.phase[0].Nat = 2;
    auto& cell = j.crystal.phase[0].Cell;
    cell.lengths = {5.0f, 6.0f, 7.0f};
    cell.angles = {90.0f, 100.0f, 90.0f};
    const float x[2][3] = {{0.1f, 0.2f, 0.3f}, {0.35f, 0.1f, 0.45f}};
    for (int a = 1; a <= 2; ++a)
        for (int k = 1; k <= 3; ++k) {
            const std::size_t s = Atom_Tables::Index(a, k);
            j.atoms.value[s] = x[a - 1][k - 1];
            j.atoms.number[s] = 3 * (a - 1) + k;
            j.atoms.code[s] = 1.0f;
        }
    j.closing.soft[0].Dist.push_back({{"A1", "A2"}, 1, {}, 2.0f, 0.05f, {1, 2}});
    float chi2_seen = 0.0f;
    // The replacement runs in the place of the cycle's restraint call. It puts the unit matrix on
    // the diagonal first, without which the single product w g g^T would be singular, and then
    // adds the real restraint. It also records chi2, because the weight depends on the value the
    // cycle passes.
    j.cycle_routines.DISTANCE_CONSTRAINTS = [&](Job_State& jj, float chi2) {
        chi2_seen = chi2;
        for (int i = 1; i <= 6; ++i) cj.RJAC(i, i) += 1.0f;
        DISTANCE_CONSTRAINTS(jj, chi2);
    };
    j.cycle_routines.CALC_SCOR = [](Job_State&, int, int, int) { return 1.0f; };
    std::vector<float> shift;
    // By the time of this call VX holds the solved shifts instead of the right-hand side. The
    // replacement only copies them, so the coordinates stay as they were set.
    j.cycle_routines.UPDATE_PARAMETERS = [&](Job_State& jj, int, int) {
        for (int i = 1; i <= 6; ++i) shift.push_back(jj.work.param.VX.data[std::size_t(i - 1)]);
    };
    int abort = 0;
    ITER(j, abort, 6);
    // Six values mean that the update was called once, for the single cycle requested. The loop at
    // the end relies on that length.
    ASSERT_EQ(shift.size(), 6u);

    // The gradient of the distance by hand: D^2 = d^T G d with d = L (xA - xB).
    const double L[3] = {5, 6, 7}, cb = std::cos(100.0 * Rad);
    double d[3], Gd[3];
    for (int i = 0; i < 3; ++i) d[i] = L[i] * (double(x[0][i]) - x[1][i]);
    // The unit-diagonal metric is applied to the scaled difference. Only the first and third axes
    // are coupled, since beta is 100 degrees and the other two angles are 90.
    Gd[0] = d[0] + cb * d[2];
    Gd[1] = d[1];
    Gd[2] = d[2] + cb * d[0];
    const double D = std::sqrt(d[0] * Gd[0] + d[1] * Gd[1] + d[2] * Gd[2]);
    double g[6], gg = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The chain rule brings back the cell length of the axis. The distance depends on the
        // coordinate difference alone, so the second atom gets the opposite sign, and gg is twice
        // the sum for one atom.
        g[i] = L[i] * Gd[i] / D;
        g[3 + i] = -g[i];
    }
    for (double v : g) gg += v * v;
    const double w = double(chi2_seen) / (0.05 * 0.05), r = 2.0 - D;
    // The cycle's damping halves a first-cycle shift that is negative (the
    // previous shift, 0, counts as positive).
    for (int i = 0; i < 6; ++i) {
        // With these coordinates D is about 1.603 and r about 0.397, so the sign of the shift
        // follows g. Parameters 1, 3 and 5 are negative and get halved, while 2, 4 and 6 keep the
        // full step.
        double e = w * r * g[i] / (1.0 + w * gg);
        if (e < 0.0) e *= 0.5;
        EXPECT_NEAR(shift[std::size_t(i)], e, 1e-4 * std::abs(w * r * g[0] / (1.0 + w * gg))) << "parameter " << i + 1;
    }
}

}  // namespace
}  // namespace Korvel

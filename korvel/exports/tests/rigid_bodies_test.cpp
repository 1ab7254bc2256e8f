// Rigid-body groups: labels and masses, a group's structure factor against
// the same atoms given as free atoms, every group and TLS derivative against
// central differences, the TLS tensor identities and the set-up's stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "state/tests/recording.hpp"
#include "crystal/cell.hpp"
#include "exports/rigid_setup.hpp"
#include "exports/thermal_ellipsoid.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/rigid_bodies.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_rigid.hpp"
#include "state/tests/temp_folder.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using Testing::Crystal_Job;
using Testing::Test_Atom;
using Testing::Test_Species;

TEST(Rigid_Labels, SplitLabelAndMasses) {
    struct Label_Case {
        const char* label;
        const char* symbol;
        int number;
    };
    for (const Label_Case& c : {Label_Case{"C1", "C ", 1}, {"CA12", "CA", 12}, {"1", "  ", 1}, {"OW", "OW", 0},
                                {"C12   ", "C ", 12}, {"FE3", "FE", 3}, {"O", "O ", 0}, {"H1A", "H ", 1}}) {
        std::string s;
        int n = -1;
        SPLIT_LABEL(c.label, s, n);
        EXPECT_EQ(s, c.symbol) << c.label;
        EXPECT_EQ(n, c.number) << c.label;
    }
    struct Mass_Case {
        const char* species;
        float mass;
        bool found;
    };
    // Ions by their element; noble gases and elements outside the table by
    // the chemical tables' weights.
    for (const Mass_Case& c : {Mass_Case{"C", 12.01f, true}, {"Ca", 40.08f, true}, {"O-2", 16.0f, true},
                               {"FE+3", 55.85f, true}, {"c4+", 12.01f, true}, {"Ar", 39.95f, true},
                               {"Xe", 131.29f, true}, {"1", 0.0f, false}, {"", 0.0f, false}}) {
        bool found = !c.found;
        EXPECT_NEAR(Rigid_Mass(c.species, found), c.mass, 0.05f) << c.species;
        EXPECT_EQ(found, c.found) << c.species;
    }
}

// A planar four-atom group (option 1) and a free atom, neutrons with an
// absorbing species.
struct Rigid_Job {
    std::unique_ptr<Crystal_Job> cj;
    explicit Rigid_Job(const char* group, int option = 1) {
        const std::vector<Test_Atom> atoms = {{"C1", "C", 0, 0, 0, 0.5, 1.0, {}, 0},
                                              {"C2", "C", 0, 0, 0, 0.7, 0.9, {}, 0},
                                              {"C3", "Gd", 0, 0, 0, 0.6, 1.0, {}, 0},
                                              {"C4", "C", 0, 0, 0, 0.4, 1.0, {}, 0},
                                              {"O", "O", 0.31, 0.62, 0.13, 0.8, 1.0, {}, 0}};
        cj = std::make_unique<Crystal_Job>(
            group, atoms,
            std::vector<Test_Species>{{"C", {}, 0.6646f, 0.0f}, {"Gd", {}, 0.95f, 0.6f}, {"O", {}, 0.5803f, 0.0f}}, 1);
        cj->cell = {7.1, 8.3, 9.2, 90, 104.3, 90};
        if (std::string(group) == "P -1") cj->cell = {6.3, 7.7, 8.9, 81, 97, 112};
        auto& cell = cj->job.crystal.phase[0].Cell;
        const auto& c = cj->cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({float(c[0]), float(c[1]), float(c[2])},
                                               {float(c[3]), float(c[4]), float(c[5])}, cell);
        cj->job.stfac.phase[0].Jbt = 4;
        cj->job.rigid.ort_written = true;   // the .ort test writes it in a folder of its own
        V(1, 6) = float(option);
        V(1, 7) = 0.61f;   // THETA
        V(1, 8) = 1.23f;   // PHI
        V(1, 15) = -0.37f; // CHI
        V(1, 12) = 0.21f;
        V(1, 13) = 0.33f;
        V(1, 14) = 0.47f;
        const float internal[4][3] = {{0.0f, 0.0f, 0.0f}, {1.39f, 1.5708f, 0.0f}, {1.39f, 1.5708f, 2.0944f},
                                      {1.52f, 0.9f, -1.1f}};
        for (int j = 0; j < 4; ++j)
            for (int q = 0; q < 3; ++q) V(j + 1, 9 + q) = internal[j][q];
    }
    float& V(int atom, int slot) { return cj->Value(atom, slot); }
    Job_State& job() { return cj->job; }
    // A new cycle: the set-up runs again with the current parameters.
    void New_Cycle() {
        ++job().cycle.ICYCLE;
        Clear_Structure_Cache(job(), 1);
    }
    float F2(const Stfac_Args& a) {
        float f2 = 0;
        STFAC_RIGID(job(), a, f2);
        return f2;
    }
};

const std::vector<std::array<int, 3>> Reflections = {{1, 1, 1}, {2, -1, 3}, {0, 3, -2}, {-3, 2, 1}, {1, 0, 4}};

TEST(Stfac_Rigid, GroupEqualsItsAtomsAsFreeAtoms) {
    for (const char* group : {"P 21/c", "P -1"}) {
        for (int irf : {0, 4}) {
            SCOPED_TRACE(std::string(group) + " Irf " + std::to_string(irf));
            Rigid_Job rj(group);
            rj.job().phase.In_Pattern(1, 1).Irf = irf;   // 4 with data type 0: |F(h)|^2 apart
            int iref = 0;
            std::vector<float> rigid;
            for (const auto& h : Reflections) rigid.push_back(rj.F2(rj.cj->Args(++iref, h[0], h[1], h[2])));
            // The positions the set-up wrote: atom 1 at the centre, the
            // others at the body distances from it.
            for (int q = 0; q < 3; ++q) EXPECT_NEAR(rj.V(1, 1 + q), rj.V(1, 12 + q), 1e-6);
            const auto& O = rj.job().crystal.phase[0].Cell.Cr_Orth_cel;
            auto cart = [&](int j) {
                std::array<double, 3> v{};
                for (int i = 0; i < 3; ++i)
                    for (int m = 0; m < 3; ++m) v[std::size_t(i)] += O[std::size_t(i)][std::size_t(m)] * (rj.V(j, 1 + m) - rj.V(1, 1 + m));
                return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            };
            EXPECT_NEAR(cart(2), 1.39, 1e-5);
            EXPECT_NEAR(cart(4), 1.52, 1e-5);
            std::vector<Test_Atom> free;
            const char* types[5] = {"C", "C", "Gd", "C", "O"};
            for (int j = 1; j <= 5; ++j)
                free.push_back({"A", types[j - 1], rj.V(j, 1), rj.V(j, 2), rj.V(j, 3), rj.V(j, 4), rj.V(j, 5), {}, 0});
            Crystal_Job cj(group, free,
                           {{"C", {}, 0.6646f, 0.0f}, {"Gd", {}, 0.95f, 0.6f}, {"O", {}, 0.5803f, 0.0f}}, 1);
            cj.cell = rj.cj->cell;
            cj.job.phase.In_Pattern(1, 1).Irf = irf;
            iref = 0;
            for (const auto& h : Reflections) {
                const float f2 = cj.F2(cj.Args(++iref, h[0], h[1], h[2]));
                EXPECT_NEAR(rigid[std::size_t(iref - 1)], f2, 1e-5f * f2 + 1e-6f);
                EXPECT_NEAR(std::abs(rj.cj->F(iref) - cj.F(iref)), 0.0, 1e-5 * std::abs(cj.F(iref)) + 1e-6);
            }
            // The value-only kernel gives the same values.
            iref = 0;
            for (const auto& h : Reflections) {
                float f2 = 0;
                STFAC_RIGID_ND(rj.job(), rj.cj->Args(++iref, h[0], h[1], h[2]), f2);
                EXPECT_NEAR(f2, rigid[std::size_t(iref - 1)], 1e-5f * f2 + 1e-6f);
            }
        }
    }
}

// Central difference of F2 by one atom slot or phase parameter.
struct Slot {
    int atom, slot;   // atom 0: phase parameter `slot` of pattern 1
    double step;
};

float& Place(Rigid_Job& rj, const Slot& s) {
    if (s.atom == 0) return rj.job().phase_params.value[Phase_Params::Index(1, s.slot, 1)];
    return rj.V(s.atom, s.slot);
}

void Check_Derivatives(Rigid_Job& rj, const std::vector<Slot>& slots, int irf) {
    rj.job().phase.In_Pattern(1, 1).Irf = irf;
    for (std::size_t p = 0; p < slots.size(); ++p) {
        const Slot& s = slots[p];
        if (s.atom == 0) {
            rj.job().phase_params.number[Phase_Params::Index(1, s.slot, 1)] = int(p) + 1;
            rj.job().codes.NUM_LSQ_PARAMS = std::max(rj.job().codes.NUM_LSQ_PARAMS, int(p) + 1);
        } else {
            rj.cj->Refine(s.atom, s.slot, int(p) + 1);
        }
    }
    int iref = 0;
    for (const auto& h : Reflections) {
        ++iref;
        std::vector<float> deriv(slots.size(), 0.0f);
        rj.New_Cycle();
        const float f0 = rj.F2(rj.cj->Args(iref, h[0], h[1], h[2], deriv));
        for (std::size_t p = 0; p < slots.size(); ++p) {
            float& v = Place(rj, slots[p]);
            const float keep = v;
            double f[2];
            for (int side = 0; side < 2; ++side) {
                v = float(keep + (side ? 1 : -1) * slots[p].step);
                rj.New_Cycle();
                f[side] = rj.F2(rj.cj->Args(iref, h[0], h[1], h[2]));
            }
            v = keep;
            const double numeric = (f[1] - f[0]) / (2 * slots[p].step);
            EXPECT_NEAR(deriv[p], numeric, 2e-3 * std::abs(numeric) + 2e-3 * std::abs(f0) + 1e-4)
                << "parameter " << p + 1 << " (atom " << slots[p].atom << " slot " << slots[p].slot << ") hkl "
                << h[0] << h[1] << h[2];
        }
    }
}

TEST(Stfac_Rigid, GroupDerivativesMatchCentralDifferences) {
    for (int irf : {0, 4}) {
        SCOPED_TRACE(irf);
        Rigid_Job rj("P 21/c");
        rj.job().atoms.KIND[2] = 0;
        Check_Derivatives(rj, {{1, 12, 1e-3}, {1, 13, 1e-3}, {1, 14, 1e-3}, {1, 7, 2e-3}, {1, 8, 2e-3},
                               {1, 15, 2e-3}, {2, 9, 2e-3}, {3, 10, 2e-3}, {4, 11, 2e-3}, {3, 4, 1e-2},
                               {2, 5, 1e-2}, {5, 1, 1e-3}},
                          irf);
    }
}

TEST(Stfac_Rigid, CartesianAndCylindricalInternalCoordinates) {
    Rigid_Job rj("P -1");
    rj.job().atoms.KIND[1] = 1;   // atom 2: x, y, z
    rj.V(2, 9) = 0.8f, rj.V(2, 10) = -0.6f, rj.V(2, 11) = 0.9f;
    rj.job().atoms.KIND[3] = 2;   // atom 4: rho, angle, z
    rj.V(4, 9) = 1.1f, rj.V(4, 10) = 0.7f, rj.V(4, 11) = -0.5f;
    Check_Derivatives(rj, {{2, 9, 2e-3}, {2, 10, 2e-3}, {2, 11, 2e-3}, {4, 9, 2e-3}, {4, 10, 2e-3}, {4, 11, 2e-3}},
                      0);
}

TEST(Stfac_Rigid, ZMatrixGroupPlacedAndDifferentiated) {
    // Option 4: distance, bond angle, torsion (radians) and N1 N2 N3 in P6..P8.
    Rigid_Job rj("P 21/c", 4);
    const float z[4][6] = {{0, 0, 0, 0, 0, 0}, {1.40f, 0, 0, 1, 0, 0}, {1.35f, 2.05f, 0, 2, 1, 0},
                           {1.50f, 1.95f, 1.0f, 3, 2, 1}};
    for (int j = 2; j <= 4; ++j) {
        for (int q = 0; q < 3; ++q) rj.V(j, 9 + q) = z[j - 1][q];
        for (int q = 0; q < 3; ++q) rj.V(j, 6 + q) = z[j - 1][3 + q];
    }
    int iref = 0;
    for (const auto& h : Reflections) rj.F2(rj.cj->Args(++iref, h[0], h[1], h[2]));
    const auto& O = rj.job().crystal.phase[0].Cell.Cr_Orth_cel;
    auto cart = [&](int j) {
        std::array<float, 3> v{};
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 3; ++m) v[std::size_t(i)] += O[std::size_t(i)][std::size_t(m)] * rj.V(j, 1 + m);
        return v;
    };
    auto dist = [&](int i, int j) {
        const auto a = cart(i), b = cart(j);
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(rj.V(1, 1 + q), rj.V(1, 12 + q), 1e-6);
    EXPECT_NEAR(dist(1, 2), 1.40f, 1e-4);
    EXPECT_NEAR(dist(2, 3), 1.35f, 1e-4);
    EXPECT_NEAR(dist(3, 4), 1.50f, 1e-4);
    // Each member its own placement derivatives: the group's centre and angles.
    Check_Derivatives(rj, {{1, 12, 1e-3}, {1, 13, 1e-3}, {1, 14, 1e-3}, {1, 7, 2e-3}, {1, 8, 2e-3}, {1, 15, 2e-3}}, 0);
}

TEST(Stfac_Rigid, SatelliteFollowsItsReferenceAtom) {
    // Atom 4 starts a satellite of group 1 on atom 3 (P6 = 2.01, P16 = 3):
    // its centre is atom 3, its angles those of group 1.
    Rigid_Job rj("P 21/c");
    rj.job().atoms.Label[3] = "C1";
    rj.V(4, 6) = 2.01f;
    rj.V(4, 16) = 3.0f;
    rj.V(4, 9) = 1.1f, rj.V(4, 10) = 0.8f, rj.V(4, 11) = 0.3f;
    rj.F2(rj.cj->Args(1, 1, 1, 1));
    const auto& O = rj.job().crystal.phase[0].Cell.Cr_Orth_cel;
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        for (int m = 0; m < 3; ++m) v += O[std::size_t(i)][std::size_t(m)] * (rj.V(4, 1 + m) - rj.V(3, 1 + m));
        d2 += v * v;
    }
    EXPECT_NEAR(std::sqrt(d2), 1.1, 1e-5);
    EXPECT_EQ(rj.V(4, 7), rj.V(1, 7));
    // The reference group's translation and angles carry the satellite, as
    // do the reference atom's internal coordinates; its own internal
    // coordinates and CHI place it.
    Check_Derivatives(rj, {{1, 12, 1e-3}, {1, 13, 1e-3}, {1, 14, 1e-3}, {1, 7, 2e-3}, {1, 8, 2e-3}, {1, 15, 2e-3},
                           {3, 9, 2e-3}, {3, 10, 2e-3}, {3, 11, 2e-3}, {4, 9, 2e-3}, {4, 10, 2e-3}, {4, 11, 2e-3},
                           {4, 15, 2e-3}},
                      0);
}

TEST(Stfac_Rigid, EachKernelKeepsItsOwnSetUp) {
    // A satellite with its own CHI: the value-only set-up leaves CHI at 0,
    // the full one turns it. Whichever kernel meets the phase first, each
    // gives its own value.
    auto make = [] {
        auto rj = std::make_unique<Rigid_Job>("P 21/c");
        rj->job().atoms.Label[3] = "C1";
        rj->V(4, 6) = 2.01f;
        rj->V(4, 16) = 3.0f;
        rj->V(4, 9) = 1.1f, rj->V(4, 10) = 0.8f, rj->V(4, 11) = 0.3f, rj->V(4, 15) = 0.9f;
        return rj;
    };
    auto full_first = make(), nd_first = make();
    float a = 0, b = 0, c = 0, d = 0;
    STFAC_RIGID(full_first->job(), full_first->cj->Args(1, 2, 1, 3), a);
    STFAC_RIGID_ND(full_first->job(), full_first->cj->Args(1, 2, 1, 3), b);
    STFAC_RIGID_ND(nd_first->job(), nd_first->cj->Args(1, 2, 1, 3), d);
    STFAC_RIGID(nd_first->job(), nd_first->cj->Args(1, 2, 1, 3), c);
    EXPECT_FLOAT_EQ(a, c);
    EXPECT_FLOAT_EQ(b, d);
    EXPECT_GT(std::abs(a - b), 1e-3f * a);
}

TEST(Stfac_Rigid, SatelliteOrientedByTwoReferenceAtoms) {
    // P16 = 3.02: on atom 3, its axis from atom 2 to atom 3; both atoms move
    // with group 1's angles and their own internal coordinates.
    Rigid_Job rj("P -1");
    rj.job().atoms.Label[3] = "C1";
    rj.V(4, 6) = 2.01f;
    rj.V(4, 16) = 3.02f;
    rj.V(4, 9) = 1.1f, rj.V(4, 10) = 0.8f, rj.V(4, 11) = 0.3f, rj.V(4, 15) = 0.4f;
    Check_Derivatives(rj, {{1, 12, 1e-3}, {1, 13, 1e-3}, {1, 7, 2e-3}, {1, 8, 2e-3}, {1, 15, 2e-3}, {2, 9, 2e-3},
                           {2, 10, 2e-3}, {2, 11, 2e-3}, {3, 9, 2e-3}, {3, 10, 2e-3}, {3, 11, 2e-3}, {4, 9, 2e-3},
                           {4, 10, 2e-3}, {4, 15, 2e-3}},
                      0);
}

// A TLS group (option 5): its 21 values are phase parameters 98..118.
void Set_TLS(Rigid_Job& rj, const std::array<float, 21>& v) {
    for (int k = 0; k < 21; ++k)
        rj.job().phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(1) + k, 1)] =
            v[std::size_t(k)];
}

TEST(Stfac_Rigid, TranslationOnlyIsTheFreeAtomWithItsBetas) {
    Rigid_Job rj("P 21/c", 5);
    const std::array<float, 21> tls = {0.012f, 0.018f, 0.009f, 0.002f, -0.001f, 0.003f};
    Set_TLS(rj, tls);
    int iref = 0;
    std::vector<float> rigid;
    for (const auto& h : Reflections) rigid.push_back(rj.F2(rj.cj->Args(++iref, h[0], h[1], h[2])));
    // T is Cartesian: beta = 2 pi^2 C T C^T, C = O^-1 (the inverse of the
    // ellipsoid analysis), written out here in double precision.
    const auto& C = rj.job().crystal.phase[0].Cell.Orth_Cr_cel;
    const double T[3][3] = {{tls[0], tls[3], tls[4]}, {tls[3], tls[1], tls[5]}, {tls[4], tls[5], tls[2]}};
    double B[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int m = 0; m < 3; ++m) B[i][j] += 2 * M_PI * M_PI * C[std::size_t(i)][std::size_t(k)] * T[k][m] * C[std::size_t(j)][std::size_t(m)];
    const std::array<double, 6> betas = {B[0][0], B[1][1], B[2][2], B[0][1], B[0][2], B[1][2]};
    std::vector<Test_Atom> free;
    const char* types[5] = {"C", "C", "Gd", "C", "O"};
    for (int j = 1; j <= 5; ++j) {
        Test_Atom a{"A", types[j - 1], rj.V(j, 1), rj.V(j, 2), rj.V(j, 3), rj.V(j, 4), rj.V(j, 5), {}, 0};
        if (j < 5)
            for (int q = 0; q < 6; ++q) a.beta[std::size_t(q)] = betas[std::size_t(q)];
        free.push_back(a);
    }
    Crystal_Job cj("P 21/c", free, {{"C", {}, 0.6646f, 0.0f}, {"Gd", {}, 0.95f, 0.6f}, {"O", {}, 0.5803f, 0.0f}}, 1);
    cj.cell = rj.cj->cell;
    iref = 0;
    for (const auto& h : Reflections) {
        const float f2 = cj.F2(cj.Args(++iref, h[0], h[1], h[2]));
        EXPECT_NEAR(rigid[std::size_t(iref - 1)], f2, 2e-5f * f2 + 1e-6f);
    }
}

TEST(Stfac_Rigid, TlsDerivativesMatchCentralDifferences) {
    Rigid_Job rj("P -1", 5);
    Set_TLS(rj, {0.012f, 0.018f, 0.009f, 0.002f, -0.001f, 0.003f, 0.004f, 0.003f, 0.005f, 0.001f, -0.0005f,
                 0.0008f, 0.002f, 0.0f, -0.001f, 0.0015f, -0.0007f, 0.0011f, 0.0009f, -0.0012f, 0.0006f});
    std::vector<Slot> slots;
    for (int k = 0; k < 21; ++k)
        if (k != 13) slots.push_back({0, 98 + k, 1e-4});   // S22 is -(S11 + S33)
    // The angles and internal coordinates move the atoms and their TLS betas.
    for (Slot s2 : {Slot{1, 7, 2e-3}, Slot{1, 8, 2e-3}, Slot{1, 15, 2e-3}, Slot{2, 9, 2e-3}, Slot{4, 10, 2e-3}})
        slots.push_back(s2);
    Check_Derivatives(rj, slots, 0);
}

// With IPG 1 the libration arms start at the group's centre of mass, which
// turns with the group and moves with every member's internal coordinates.
TEST(Stfac_Rigid, TlsArmsFromTheCentreOfMassMatchCentralDifferences) {
    Rigid_Job rj("P 21/c", 5);
    rj.V(1, 6) = 5.01f;
    Set_TLS(rj, {0.012f, 0.018f, 0.009f, 0.002f, -0.001f, 0.003f, 0.004f, 0.003f, 0.005f, 0.001f, -0.0005f,
                 0.0008f, 0.002f, 0.0f, -0.001f, 0.0015f, -0.0007f, 0.0011f, 0.0009f, -0.0012f, 0.0006f});
    std::vector<Slot> slots = {{0, 104, 1e-4}, {0, 110, 1e-4}};
    for (Slot s2 : {Slot{1, 7, 2e-3}, Slot{1, 8, 2e-3}, Slot{1, 15, 2e-3}, Slot{2, 9, 2e-3}, Slot{3, 10, 2e-3},
                    Slot{4, 11, 2e-3}, Slot{4, 9, 2e-3}})
        slots.push_back(s2);
    Check_Derivatives(rj, slots, 0);
    EXPECT_GT(rj.job().rigid.group[0].mass, 100.0);   // Gd and three C
}

// Satellites of an IPG 1 TLS group add their mass to its centre of mass,
// which then also moves with the satellite's own CHI and internal
// coordinates and with its reference atoms (one, or two that orient it).
TEST(Stfac_Rigid, SatellitesMoveTheCentreOfMassOfTheirTlsGroup) {
    const std::vector<Slot> common = {{1, 12, 1e-3}, {1, 13, 1e-3}, {1, 7, 2e-3},  {1, 8, 2e-3},  {1, 15, 2e-3},
                                      {3, 9, 2e-3},  {3, 10, 2e-3}, {3, 11, 2e-3}, {4, 15, 2e-3}, {4, 9, 2e-3},
                                      {4, 10, 2e-3}, {4, 11, 2e-3}, {5, 9, 2e-3},  {5, 10, 2e-3}, {5, 11, 2e-3},
                                      {0, 98, 1e-4}, {0, 104, 1e-4}, {0, 111, 1e-4}, {0, 116, 1e-4}};
    struct Case {
        float p16;
        std::vector<Slot> more;
    };
    const std::vector<Case> cases = {{3.0f, {}}, {3.02f, {{2, 9, 2e-3}, {2, 10, 2e-3}, {2, 11, 2e-3}}}};
    for (const int irf : {0, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.p16) + " Irf " + std::to_string(irf));
            Rigid_Job rj("P -1", 5);
            rj.V(1, 6) = 5.01f;
            // Atoms 4 and 5: a satellite of group 1 on atom 3, with its own CHI.
            rj.job().atoms.Label[3] = "C1";
            rj.job().atoms.Label[4] = "C2";
            rj.job().atoms.KIND[3] = rj.job().atoms.KIND[4] = 0;
            rj.V(4, 6) = 2.01f;
            rj.V(4, 16) = c.p16;
            rj.V(4, 15) = 0.7f;
            rj.V(4, 9) = 1.1f, rj.V(4, 10) = 0.8f, rj.V(4, 11) = 0.3f;
            rj.V(5, 9) = 1.45f, rj.V(5, 10) = 1.9f, rj.V(5, 11) = -0.6f;
            // Large librations, so that the arms weigh in the betas.
            Set_TLS(rj, {0.012f, 0.018f, 0.009f, 0.002f, -0.001f, 0.003f, 0.03f, 0.025f, 0.035f, 0.008f, -0.006f,
                         0.005f, 0.012f, 0.0f, -0.008f, 0.01f, -0.006f, 0.009f, 0.007f, -0.011f, 0.005f});
            std::vector<Slot> slots = common;
            slots.insert(slots.end(), c.more.begin(), c.more.end());
            Check_Derivatives(rj, slots, irf);
            // Three C, Gd and O.
            EXPECT_NEAR(rj.job().rigid.group[0].mass, 3 * 12.01 + 157.25 + 16.0, 0.1);
        }
}

// A homogeneous sphere ("SPHE", option 1: amplitude A times Phi1(QR),
// Phi1(x) = 3 (sin x - x cos x) / x^3) in a group and as a free atom: the
// kernel equals the free atoms with that atom's scattering length set to the
// closed form at each reflection; its slots and the group's against central
// differences.
TEST(Stfac_Rigid, ObjectAtomsScatterWithTheirFormFactor) {
    struct Case {
        int atom;
        std::vector<Slot> slots;
    };
    for (const Case& c : {Case{2, {{2, 19, 1e-3}, {2, 20, 1e-3}, {1, 7, 2e-3}, {1, 12, 1e-3}, {2, 9, 2e-3}}},
                          Case{5, {{5, 19, 1e-3}, {5, 20, 1e-3}, {5, 1, 1e-3}, {1, 8, 2e-3}}}}) {
        SCOPED_TRACE(c.atom);
        const double R = 1.3, amplitude = 2.0;
        auto make = [&] {
            auto rj = std::make_unique<Rigid_Job>("P 21/c");
            Job_State& job = rj->job();
            job.atoms.Species[std::size_t(c.atom - 1)] = "SPHE";
            job.formf.ISPC(c.atom, 1, 1) = -1;
            job.atoms.N_t[std::size_t(c.atom - 1)] = 2;
            rj->V(c.atom, 19) = float(R);
            rj->V(c.atom, 20) = float(amplitude);
            rj->V(c.atom, 21) = 1.0f;
            return rj;
        };
        auto rj = make();
        int iref = 0;
        for (const auto& h : Reflections) {
            const Stfac_Args a = rj->cj->Args(++iref, h[0], h[1], h[2]);
            const float rigid = rj->F2(a);
            const double x = 4 * M_PI * std::sqrt(double(a.SS)) * R;
            const double b = amplitude * 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
            std::vector<Test_Atom> free;
            const char* types[5] = {"C", "C", "Gd", "C", "O"};
            for (int j = 1; j <= 5; ++j)
                free.push_back({"A", j == c.atom ? "X" : types[j - 1], rj->V(j, 1), rj->V(j, 2), rj->V(j, 3),
                                rj->V(j, 4), rj->V(j, 5), {}, 0});
            Crystal_Job cj("P 21/c", free,
                           {{"C", {}, 0.6646f, 0.0f}, {"Gd", {}, 0.95f, 0.6f}, {"O", {}, 0.5803f, 0.0f},
                            {"X", {}, float(b), 0.0f}},
                           1);
            cj.cell = rj->cj->cell;
            const float f2 = cj.F2(cj.Args(iref, h[0], h[1], h[2]));
            EXPECT_NEAR(rigid, f2, 2e-5f * f2 + 1e-6f) << h[0] << h[1] << h[2];
            // The value-only kernel (free objects: its set-up takes no
            // special atoms in groups) gives the same value.
            if (c.atom == 5) {
                float nd = 0;
                STFAC_RIGID_ND(rj->job(), a, nd);
                EXPECT_NEAR(nd, rigid, 1e-5f * rigid + 1e-6f);
            }
        }
        auto fd = make();
        Check_Derivatives(*fd, c.slots, 0);
    }
}

TEST(Stfac_Rigid, TlsTensorIdentities) {
    // T only: U = T wherever the atom is; an atom at the centre of mass sees T.
    const std::array<double, 3> arm{0.7, -1.2, 0.4}, origin{};
    TLS_Values tls{};
    for (int k = 0; k < 21; ++k) tls[std::size_t(k)] = 0.001 * (k + 1) * (k % 2 ? -1 : 1);
    const auto at_com = TLS_U(tls, origin);
    for (int p = 0; p < 6; ++p) EXPECT_DOUBLE_EQ(at_com[std::size_t(p)], tls[std::size_t(p)]);
    // The written-out U11 of the model.
    const double y = arm[1], z = arm[2];
    const auto U = TLS_U(tls, arm);
    const double L22 = tls[7], L33 = tls[8], L23 = tls[11], S21 = tls[18], S31 = tls[19];
    EXPECT_NEAR(U[0], tls[0] + L22 * z * z + L33 * y * y - 2 * L23 * y * z + 2 * (S21 * z - S31 * y), 1e-12);
    // TLS_DERIVS: D1 = -2 pi^2 H1^2 (H = C^T h'), an isotropic S adds nothing.
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.3f, 7.7f, 8.9f}, {81, 97, 112}, cell);
    const std::array<double, 3> h{2, -1, 3};
    const TLS_Values D = TLS_DERIVS(h, cell.Orth_Cr_cel, arm);
    double H1 = 0;
    for (int i = 0; i < 3; ++i) H1 += cell.Orth_Cr_cel[std::size_t(i)][0] * h[std::size_t(i)];
    EXPECT_NEAR(D[0], -2 * M_PI * M_PI * H1 * H1, 1e-9);
    EXPECT_NEAR(D[12] + D[13] + D[14], 0.0, 1e-12);
    // Each against the exponent by central differences.
    auto exponent = [&](const TLS_Values& t) {
        const auto b = Betas_From_U(TLS_U(t, arm), cell.Orth_Cr_cel);
        return -(b[0] * h[0] * h[0] + b[1] * h[1] * h[1] + b[2] * h[2] * h[2] + 2 * b[3] * h[0] * h[1] +
                 2 * b[4] * h[0] * h[2] + 2 * b[5] * h[1] * h[2]);
    };
    for (int k = 0; k < 21; ++k) {
        TLS_Values p = tls, m = tls;
        p[std::size_t(k)] += 1e-4;
        m[std::size_t(k)] -= 1e-4;
        EXPECT_NEAR(D[std::size_t(k)], (exponent(p) - exponent(m)) / 2e-4, 1e-6 * (1 + std::abs(D[std::size_t(k)])));
    }
}

TEST(Rigid_Setup, OrtRecordsOfFreeAndTlsAtomsOncePerJob) {
    Testing::Temp_Folder folder("rigid_ort");
    Rigid_Job rj("P 21/c", 5);
    Set_TLS(rj, {0.012f, 0.018f, 0.009f});
    rj.job().shell.CODEFIL[0] = "job";
    rj.job().rigid.ort_written = false;
    rj.V(5, 13) = 0.004f, rj.V(5, 14) = 0.003f, rj.V(5, 15) = 0.002f, rj.V(5, 17) = -0.001f;
    rj.F2(rj.cj->Args(1, 1, 2, 3));
    const std::string text = Testing::Read_File("job1.ort");
    // The group atoms: ATOM, then BETA with their TLS betas (T only here);
    // the free atom with its own betas.
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(all.size(), 10u) << text;
    EXPECT_EQ(all[0].substr(0, 14), "ATOM      C  1");
    EXPECT_EQ(all[1].substr(0, 15), "BETA      C  1 ");
    EXPECT_EQ(all[5].substr(0, 15), "BETA      Gd 3 ");
    EXPECT_EQ(all[8], "ATOM      O  5 0.31000 0.62000 0.13000");
    EXPECT_EQ(all[9], "BETA      O  5  0.00400 0.00300 0.00200 0.00000-0.00100 0.00000");
    // Atom 1 sits at the centre: its line holds X0, Y0, Z0.
    EXPECT_EQ(all[0], "ATOM      C  1 0.21000 0.33000 0.47000");
    EXPECT_EQ(all[0].size(), 38u);
    EXPECT_EQ(all[1].size(), 63u);
    // A second cycle writes no second file.
    std::filesystem::remove("job1.ort");
    rj.New_Cycle();
    rj.F2(rj.cj->Args(1, 1, 2, 3));
    EXPECT_FALSE(std::filesystem::exists("job1.ort"));
}

TEST(Rigid_Setup, FreeAtomUijBecomeBetasWhoseEllipsoidIsU) {
    // A Cartesian U of principal values 0.006, 0.011, 0.027 on a free atom
    // (P7 = 1): the set-up's betas give back those eigenvalues.
    const double c = std::cos(0.5), s = std::sin(0.5);
    const double Q[3][3] = {{c, -s, 0}, {s * 0.6, c * 0.6, -0.8}, {s * 0.8, c * 0.8, 0.6}};
    const double L[3] = {0.006, 0.011, 0.027};
    double U[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) U[i][j] += Q[i][k] * L[k] * Q[j][k];
    for (const char* group : {"P 21/c", "P -1"}) {
        SCOPED_TRACE(group);
        Rigid_Job rj(group);
        const float u6[6] = {float(U[0][0]), float(U[1][1]), float(U[2][2]), float(U[0][1]), float(U[0][2]), float(U[1][2])};
        for (int q = 0; q < 6; ++q) rj.V(5, 13 + q) = u6[q];
        rj.V(5, 7) = 1.0f;
        Rigid_Body_Setup(rj.job(), 1, 1, true);
        EXPECT_EQ(rj.V(5, 7), 0.0f);
        EXPECT_TRUE(rj.job().rigid.betas_converted);
        std::array<float, 6> b{};
        for (int q = 0; q < 6; ++q) b[std::size_t(q)] = rj.V(5, 13 + q) * 1e4f;
        std::ostringstream out;
        Write_Thermal_Ellipsoid(out, rj.job().crystal.phase[0].Cell, b);
        std::istringstream in(out.str().substr(out.str().find("Orth. syst.)\n") + 13));
        std::vector<double> l;
        for (int k = 0; k < 3; ++k) {
            double v, x;
            std::string dash;
            in >> v >> dash >> x >> x >> x;
            l.push_back(v);
        }
        std::sort(l.begin(), l.end());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(l[std::size_t(k)], L[k], 2e-5) << out.str();
    }
}

TEST(Rigid_Setup, ValueOnlySetUpRefusesAGroupAtomWithoutSpecies) {
    Rigid_Job rj("P 21/c");
    rj.job().formf.ISPC(2, 1, 1) = 0;
    float f2 = 0;
    EXPECT_THROW(STFAC_RIGID_ND(rj.job(), rj.cj->Args(1, 1, 1, 1), f2), Run_Stop);
}

TEST(Rigid_Setup, ListingOfANegativeGroup) {
    Testing::Temp_Folder folder("rigid_listing");
    Rigid_Job rj("P 21/c", -1);
    rj.V(5, 6) = -1.0f;   // the free atom listed too
    rj.cj->Open_Listing();
    Rigid_Body_Setup(rj.job(), 1, 1, true);
    const std::string s = rj.cj->Listing();
    const std::string expected_head =
        "\n ==========> Phase  1\n"
        "\n"
        " ==> Standard option : rigid-body group C  Nr  1\n"
        " C  : 0.210 0.330 0.470    Theta : 0.610  Phi : 1.230  Chi :-0.370\n"
        " Nr   X     Y     Z     Biso      D     Alpha     Rz\n"
        "  1 0.210 0.330 0.470   0.500   0.000   0.000   0.000\n"
        "  2";
    EXPECT_NE(s.find(expected_head), std::string::npos) << s;
    EXPECT_NE(s.find("\n O 0.310 0.620 0.130  Biso: 0.800\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" Rigid-body-constraints / TLS option  Version 2.0 (January 2005)"), std::string::npos);
}

TEST(Rigid_Setup, ListingOfASatellite) {
    Testing::Temp_Folder folder("rigid_satellite_listing");
    Rigid_Job rj("P 21/c");
    rj.job().atoms.Label[3] = "C1";
    rj.V(4, 6) = -2.01f;
    rj.V(4, 16) = 3.02f;   // on atom 3, oriented from atom 2
    rj.V(4, 9) = 1.1f, rj.V(4, 10) = 0.0f, rj.V(4, 11) = 0.0f;
    rj.cj->Open_Listing();
    Rigid_Body_Setup(rj.job(), 1, 1, true);
    const std::string s = rj.cj->Listing();
    EXPECT_NE(s.find(" ==> Satellite group C  Nr  2  -> reference atoms : (C3,C2) of group Nr  1\n"), std::string::npos)
        << s;
    // theta = 0: the atom continues the line from atom 2 through atom 3, 180 degrees at atom 3.
    EXPECT_NE(s.find(" D( 4- 3) : 1.100 ( 4- 3- 2) : 180.000 RZ: 0.000\n"), std::string::npos) << s;
}

TEST(Rigid_Setup, ListingOfATlsGroup) {
    Testing::Temp_Folder folder("rigid_tls_listing");
    Rigid_Job rj("P 21/c", -5);
    // T diagonal: its principal values are 100 T; L x 3282.8064, S x 57.29578.
    Set_TLS(rj, {0.012f, 0.018f, 0.009f, 0, 0, 0, 0.001f, 0, 0, 0, 0, 0, 0.01f, 0, 0.02f, 0.003f});
    rj.cj->Open_Listing();
    Rigid_Body_Setup(rj.job(), 1, 1, true);
    const std::string s = rj.cj->Listing();
    EXPECT_NE(s.find(" ==> TLS option: coord. of centre of mass: 0.210 0.330 0.470\n"), std::string::npos) << s;
    // S22 = -(S11 + S33) = -0.03: x 57.29578 = -1.7189 overflows F6.4.
    EXPECT_NE(s.find("    |0.0120 0.0000 0.0000 |    |  3.28   0.00   0.00 |    |0.5730 0.1719 0.0000 |\n"
                     " T= |       0.0180 0.0000 | L= |         0.00   0.00 | S= |0.0000 ****** 0.0000 |\n"
                     "    |              0.0090 |    |                0.00 |    |0.0000 0.0000 1.1459 |\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find(" => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 1(C )\n"
                     "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"),
              std::string::npos);
    for (const char* v : {"     1.2000   ----", "     1.8000   ----", "     0.9000   ----"})
        EXPECT_NE(s.find(v), std::string::npos) << v;
}

// The principal axes of T and L reach the summary only in the last cycle of
// the run, once, behind their own heading.
TEST(Rigid_Setup, TlsAxesGoToTheSummaryInTheLastCycle) {
    Testing::Temp_Folder folder("rigid_tls_summary");
    Rigid_Job rj("P 21/c", -5);
    Set_TLS(rj, {0.012f, 0.018f, 0.009f, 0, 0, 0, 0.001f, 0, 0, 0, 0, 0, 0.01f, 0, 0.02f, 0.003f});
    rj.cj->Open_Listing();
    Job_State& job = rj.job();
    job.kvc.NCY = 3;
    auto summary = [&] {
        return Testing::Channel_Text(job, 8);
    };
    // Each cycle (and the final calculations) sets the phase up afresh.
    auto set_up = [&](int cycle) {
        job.cycle.ICYCLE = cycle;
        job.rigid.full.done[0] = false;
        Rigid_Body_Setup(job, 1, 1, true);
    };
    set_up(1);
    set_up(2);
    EXPECT_EQ(summary().find("TL-tensors"), std::string::npos);
    set_up(3);
    set_up(3);
    const std::string s = summary();
    const std::string head = "\n => TL-tensors of RBG defined for the refined phase(s) below:\n\n"
                             " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 1(C )\n"
                             "    Eigen Value ---->    Eigen vector(Orth. syst.)\n";
    const std::size_t at = s.find(head);
    ASSERT_NE(at, std::string::npos) << s;
    EXPECT_EQ(s.find("TL-tensors", at + 10), std::string::npos) << "written once";
    EXPECT_NE(s.find(" => Diagonalization of L-tensor(degrees**2) of RBG no. 1(C )\n", at), std::string::npos);
    // Three T lines, three L lines, then the closing blank line.
    EXPECT_EQ(s.substr(s.size() - 2), "\n\n");
    for (const char* v : {"     1.2000   ----", "     1.8000   ----", "     0.9000   ----", "     3.2828   ----"})
        EXPECT_NE(s.find(v, at), std::string::npos) << v;
}

TEST(Rigid_Setup, StopsAndTheirTexts) {
    struct Stop_Case {
        const char* what;
        std::function<void(Rigid_Job&)> prepare;
        const char* text;
    };
    const std::vector<Stop_Case> cases = {
        {"unknown option", [](Rigid_Job& r) { r.V(1, 6) = 7.0f; }, "abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
        {"member label", [](Rigid_Job& r) { r.job().atoms.Label[2] = "N3"; }, "Atoms in a group must have the same label"},
        {"satellite without reference",
         [](Rigid_Job& r) {
             r.job().atoms.Label[3] = "C1";
             r.V(4, 6) = 2.01f;
             r.V(4, 16) = 5.0f;   // atom 5 is a free atom, not in group 1
         },
         "Satellite group without ref. group"},
        {"satellite before its reference",
         [](Rigid_Job& r) {
             r.job().atoms.Label[3] = "C1";
             r.V(4, 6) = 2.02f;
             r.V(4, 16) = 4.0f;
         },
         "Put Main Group before its satellites"},
        {"undefined mass", [](Rigid_Job& r) { r.V(1, 6) = 1.01f; r.job().atoms.Species[1] = "1"; },
         "Problem with IPG=1 option"},
        {"Uij flag", [](Rigid_Job& r) { r.V(5, 13) = 0.01f; r.V(5, 7) = 3.0f; }, "Parameter xl(iat,15) is 1 (Uij)"},
        {"too many groups",
         [](Rigid_Job& r) { r.job().rigid.groups_before[0] = RB_MAX_GROUPS; }, "Number of groups greater than maximum"},
        {"too many atoms", [](Rigid_Job& r) { r.job().phase.phase[0].Nat = NATS + 1; },
         "Number of atoms greater than the maximum:830"},
    };
    for (const Stop_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigid_Job rj("P 21/c");
        c.prepare(rj);
        try {
            Rigid_Body_Setup(rj.job(), 1, 1, true);
            ADD_FAILURE() << "no stop";
        } catch (const Run_Stop& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace Korvel

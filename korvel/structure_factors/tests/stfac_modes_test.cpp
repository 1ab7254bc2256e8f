// The structure factor of a phase described by symmetry-mode amplitudes:
// the same as the crystal kernel on the displaced structure (and with an
// occupational amplitude, the occupancies) written out by hand, the
// amplitude derivatives against central differences, and the
// refusal of records that name amplitudes the phase does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "state/code_numbering.hpp"
#include "state/fatal.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/tests/recording.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/tests/crystal_job.hpp"
#include "structure_factors/tests/mag_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// A distorted perovskite in a low-symmetry setting: Sr, Ti and two oxygens.
const std::vector<Test_Atom> Atoms = {{"Sr1", "SR", 0.02, 0.25, 0.51, 0.4, 1.0, {}, 0},
                                      {"Ti1", "TI", 0.5, 0.03, 0.0, 0.3, 1.0, {}, 0},
                                      {"O1", "O", 0.47, 0.25, 0.06, 0.6, 1.0, {}, 0},
                                      {"O2", "O", 0.26, 0.51, 0.73, 0.5, 1.0, {}, 0}};
const std::vector<Test_Species> Species = {{"SR", {}, 0.702f, 0}, {"TI", {}, -0.3438f, 0}, {"O", {}, 0.5803f, 0}};

struct Mode_Job {
    std::unique_ptr<Crystal_Job> cj;
    explicit Mode_Job(const char* group) : cj(std::make_unique<Crystal_Job>(group, Atoms, Species, 1)) {
        cj->cell = {5.5, 5.6, 7.8, 90, 90, 90};
        Job_State& job = cj->job;
        job.stfac.phase[0].Jbt = 6;
        Phase_Modes& pm = job.modes.phase[0];
        // Amplitude 1 moves Ti1 (two records: they add) and O1; amplitude 2
        // moves O2; amplitude 3 is not refined but still moves Sr1.
        pm.Vector_Modes = {{1, "Ti1", "GM4-", 0.5f, {0.02f, 0.0f, 0.01f}},
                           {1, "Ti1", "GM4-", 0.25f, {0.0f, 0.04f, 0.0f}},
                           {1, "O1", "GM4-", -0.7f, {0.01f, 0.03f, -0.02f}},
                           {2, "O2", "X5+", 1.1f, {0.03f, -0.01f, 0.02f}},
                           {3, "Sr1", "R4+", 0.9f, {0.0f, 0.02f, 0.01f}}};
        pm.N_vector_modes = int(pm.Vector_Modes.size());
        pm.N_amplitudes = 3;
        Amplitude(1) = 0.8f;
        Amplitude(2) = -0.6f;
        Amplitude(3) = 1.3f;
        Refine_Amplitude(1, 1, 1.0f);
        Refine_Amplitude(2, 2, 1.0f);
        job.codes.NUM_LSQ_PARAMS = 2;
    }
    float& Amplitude(int m) {
        return cj->job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(m), 1)];
    }
    void Refine_Amplitude(int m, int p, float code) {
        cj->job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Amplitude(m), 1)] = p;
        cj->job.phase_params.code[Phase_Params::Index(1, Phase_Slot::Amplitude(m), 1)] = code;
    }
    float F2(Stfac_Args a) {
        PREPARE_STFAC_PHASE(cj->job, 1);
        float f2 = 0;
        STFAC_MODES(cj->job, a, f2);
        return f2;
    }
    // Five-point central difference in amplitude m (the cache rebuilt each time).
    double Numerical(const Stfac_Args& a0, int m, double step) {
        Stfac_Args a = a0;
        a.DERIV = {};
        return Five_Point_In(cj->job, Amplitude(m), step, [&] { return F2(a); });
    }
};

const std::vector<std::array<int, 3>> Reflections = {{1, 2, 1}, {2, -1, 3}, {-3, 1, 2}, {0, 2, 4}};

// The displaced structure of Mode_Job by hand.
std::vector<Test_Atom> Displaced_Atoms() {
    std::vector<Test_Atom> moved = Atoms;
    const auto add = [&](int atom, double amp, double coeff, std::array<double, 3> v) {
        moved[std::size_t(atom)].x += amp * coeff * v[0];
        moved[std::size_t(atom)].y += amp * coeff * v[1];
        moved[std::size_t(atom)].z += amp * coeff * v[2];
    };
    add(1, 0.8, 0.5, {0.02, 0, 0.01});
    add(1, 0.8, 0.25, {0, 0.04, 0});
    add(2, 0.8, -0.7, {0.01, 0.03, -0.02});
    add(3, -0.6, 1.1, {0.03, -0.01, 0.02});
    add(0, 1.3, 0.9, {0, 0.02, 0.01});
    return moved;
}

// The same perovskite as a nuclear-and-magnetic mode phase without moments:
// the two refined displacive amplitudes (the third kept), and one
// occupational amplitude (slot 101) that empties Sr1 and fills O2.
struct Occupation_Job : Mode_Job {
    explicit Occupation_Job(const char* group) : Mode_Job(group) {
        Job_State& job = cj->job;
        job.stfac.phase[0].Jbt = -6;
        job.stfac.phase[0].Isy = 2;
        // The magnetic group: the group's operators, none reversing time.
        Set_Magnetic_Group(job, group);
        Phase_Modes& pm = job.modes.phase[0];
        pm.Scalar_Modes = {{1, "Sr1", "GM1", -0.35f}, {1, "O2", "GM1", 0.2f}};
        pm.N_scalar_modes = 2;
        pm.N_scalar_amplitudes = 1;
        pm.Scalar_Amplitudes_Refined = true;
        Amplitude(4) = 0.6f;
        Refine_Amplitude(4, 3, 1.0f);
        job.codes.NUM_LSQ_PARAMS = 3;
    }
    // The nuclear part (the value-only kernel's, which must be the same).
    float Nuclear(const Stfac_Args& a) {
        PREPARE_STFAC_PHASE(cj->job, 1);
        float nuc = 0, mag = 0, nd = 0, ndm = 0;
        STFAC_NUC_MAG_MODES(cj->job, a, nuc, mag, {});
        const std::complex<double> F = cj->F(a.IREF);
        STFAC_MAG_MODES_ND(cj->job, a, nd, ndm, {});
        EXPECT_EQ(nd, nuc);
        EXPECT_EQ(mag, 0.0f);
        EXPECT_NEAR(std::abs(cj->F(a.IREF) - F), 0.0, 1e-6 * std::max(1.0, std::abs(F)));
        return nuc;
    }
};

// Occupancies the occupational amplitude gives, by hand.
std::vector<Test_Atom> Occupied_Atoms() {
    std::vector<Test_Atom> moved = Displaced_Atoms();
    moved[0].occ += 0.6 * -0.35;
    moved[3].occ += 0.6 * 0.2;
    return moved;
}

TEST(StfacModes, EqualsTheCrystalKernelOnTheDisplacedStructure) {
    for (const char* group : {"P 21", "P 21/c"}) {
        SCOPED_TRACE(group);
        Mode_Job mj(group);
        const std::vector<Test_Atom> moved = Displaced_Atoms();
        Crystal_Job plain(group, moved, Species, 1);
        plain.cell = mj.cj->cell;
        int iref = 0;
        for (const auto& h : Reflections) {
            ++iref;
            const float f2 = mj.F2(mj.cj->Args(iref, h[0], h[1], h[2]));
            const float ref = plain.F2(plain.Args(iref, h[0], h[1], h[2]));
            EXPECT_NEAR(f2, ref, 1e-5 * std::max(1.0f, ref));
            EXPECT_NEAR(std::abs(mj.cj->F(iref) - plain.F(iref)), 0.0, 1e-5);
        }
    }
}

// The occupational amplitude: F2 and F of the explicit structure with the
// occupancies it makes, and its derivative with the displacive ones against
// central differences.
TEST(StfacModes, OccupationalAmplitudeEqualsTheExplicitOccupancies) {
    for (const char* group : {"P 21", "P 21/c"}) {
        SCOPED_TRACE(group);
        Occupation_Job mj(group);
        Crystal_Job plain(group, Occupied_Atoms(), Species, 1);
        plain.cell = mj.cj->cell;
        int iref = 0;
        double largest = 0;
        for (const auto& h : Reflections) {
            ++iref;
            const float nuc = mj.Nuclear(mj.cj->Args(iref, h[0], h[1], h[2]));
            const float ref = plain.F2(plain.Args(iref, h[0], h[1], h[2]));
            EXPECT_NEAR(nuc, ref, 1e-5 * std::max(1.0f, ref));
            EXPECT_NEAR(std::abs(mj.cj->F(iref) - plain.F(iref)), 0.0, 1e-5);
            std::vector<float> d(4, 0.0f);
            mj.Nuclear(mj.cj->Args(iref, h[0], h[1], h[2], d));
            const Stfac_Args a = mj.cj->Args(iref, h[0], h[1], h[2]);
            for (int m : {1, 2, 4}) {
                const double numeric =
                    Five_Point_In(mj.cj->job, mj.Amplitude(m), 1e-2, [&] { return double(mj.Nuclear(a)); });
                EXPECT_NEAR(d[std::size_t(m == 4 ? 2 : m - 1)], numeric, 2e-3 * std::max(1.0, std::abs(numeric)))
                    << "amplitude " << m << " hkl " << h[0] << h[1] << h[2];
                if (m == 4) largest = std::max(largest, std::abs(numeric));
            }
        }
        // The occupancies change F2 well above the tolerance.
        EXPECT_GT(largest, 0.05);
    }
}

// With KORVEL_MODES_TABLE set: per group the displaced structure written
// out ("atom label b x y z biso occ") and the modes kernel's F ("refl h k l
// A B"), for stfac_modes_cctbx_check.py.
TEST(StfacModes, ReferenceTable) {
    const char* path = std::getenv("KORVEL_MODES_TABLE");
    if (path == nullptr) GTEST_SKIP() << "written for the cctbx comparison only";
    std::ofstream out(path);
    out.precision(9);
    for (const char* group : {"P 21", "P 21/c", "P 21 occupational", "P 21/c occupational"}) {
        const std::string name = group;
        const bool occupational = name.find(" occupational") != std::string::npos;
        const std::string symbol = name.substr(0, name.find(" occupational"));
        Occupation_Job oj(symbol.c_str());
        Mode_Job mj(symbol.c_str());
        const std::vector<Test_Atom> moved = occupational ? Occupied_Atoms() : Displaced_Atoms();
        out << "group " << symbol << "\ncell";
        for (double v : mj.cj->cell) out << ' ' << v;
        out << '\n';
        for (const Test_Atom& t : moved) {
            float b = 0;
            for (const Test_Species& sp : Species)
                if (sp.name == t.typ) b = sp.fp;
            out << "atom " << t.label << ' ' << b << ' ' << t.x << ' ' << t.y << ' ' << t.z << ' ' << t.biso << ' ' << t.occ
                << '\n';
        }
        for (int h = -2; h <= 2; ++h)
            for (int k = 0; k <= 2; ++k)
                for (int l = 0; l <= 3; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    if (occupational)
                        oj.Nuclear(oj.cj->Args(1, h, k, l));
                    else
                        mj.F2(mj.cj->Args(1, h, k, l));
                    const std::complex<double> F = (occupational ? oj.cj : mj.cj)->F(1);
                    out << "refl " << h << ' ' << k << ' ' << l << ' ' << F.real() << ' ' << F.imag() << '\n';
                }
        out << "end\n";
    }
}

TEST(StfacModes, AmplitudeDerivativesMatchCentralDifferences) {
    for (const char* group : {"P 21", "P 21/c"})
        for (int irf : {0, 4}) {
            SCOPED_TRACE(::testing::Message() << group << " Irf " << irf);
            Mode_Job mj(group);
            mj.cj->job.phase.In_Pattern(1, 1).Irf = irf;
            int iref = 0;
            double largest = 0;
            for (const auto& h : Reflections) {
                ++iref;
                std::vector<float> d(4, 0.0f);
                mj.F2(mj.cj->Args(iref, h[0], h[1], h[2], d));
                const Stfac_Args a = mj.cj->Args(iref, h[0], h[1], h[2]);
                for (int m = 1; m <= 2; ++m) {
                    const double numeric = mj.Numerical(a, m, 1e-2);
                    largest = std::max(largest, std::abs(numeric));
                    EXPECT_NEAR(d[std::size_t(m - 1)], numeric, 2e-3 * std::max(1.0, std::abs(numeric)))
                        << "amplitude " << m << " hkl " << h[0] << h[1] << h[2];
                }
                // The unrefined amplitude leaves nothing behind.
                EXPECT_EQ(d[2], 0.0f);
            }
            // Far above the tolerance: the comparison means something.
            EXPECT_GT(largest, 0.1);
        }
}

TEST(StfacModes, OwnCoordinateCodesAndNegativeAmplitudeCodes) {
    Mode_Job mj("P 21");
    const auto deriv = [&] {
        std::vector<float> d(4, 0.0f);
        Clear_Structure_Cache(mj.cj->job, 1);
        mj.F2(mj.cj->Args(1, 2, -1, 3, d));
        return d;
    };
    const std::vector<float> base = deriv();
    // A negative code negates the chain derivative.
    mj.Refine_Amplitude(2, 2, -1.0f);
    EXPECT_FLOAT_EQ(deriv()[1], -base[1]);
    mj.Refine_Amplitude(2, 2, 1.0f);
    // O2 (moved by amplitude 2 alone) refines its own x: that coordinate's
    // whole derivative goes to parameter 3, the amplitude keeps y and z.
    mj.cj->Refine(4, 1, 3);
    const std::vector<float> own = deriv();
    const double tx = 1.1 * 0.03;
    EXPECT_NEAR(own[1], base[1] - own[2] * tx, 1e-4 * std::max(1.0f, std::abs(base[1])));
    EXPECT_FLOAT_EQ(own[0], base[0]);
}

TEST(StfacModes, RecordsNamingMissingAmplitudesStopThePreparation) {
    for (int nm : {0, 4}) {
        Mode_Job mj("P 21");
        mj.cj->job.modes.phase[0].Vector_Modes[3].Nm = nm;
        Recording_Hooks* hooks = Record_Messages(mj.cj->job);
        EXPECT_THROW(PREPARE_STFAC_PHASE(mj.cj->job, 1), Run_Stop);
        ASSERT_EQ(hooks->stop_boxes.size(), 1u);
        bool named = false;
        for (const std::string& m : hooks->messages) named = named || m.find("mode record 4 (atom O2)") != std::string::npos;
        EXPECT_TRUE(named);
    }
}

}  // namespace
}  // namespace Korvel

// The value-only crystal kernel on the atom-by-reflection tables against
// cctbx, the group factor, the tables' electron factors against numpy, their
// size limit, and the single-crystal simulation against cctbx's F2.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "search/tests/search_job.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/tests/recording.hpp"
#include "state/value_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using namespace Testing;
using cd = std::complex<double>;

std::string Source(const std::string& rel) { return std::string(KORVEL_SOURCE_ROOT) + "/" + rel; }

std::array<float, 6> Metric(Intint_Job& t) {
    std::array<float, 6> m{};
    for (int q = 0; q < 6; ++q) m[std::size_t(q)] = t.Param(6 + q);
    return m;
}

// F2 of slot `slot` by STFAC_CRYSTAL_ND from the prepared table.
float Value(Intint_Job& t, int slot, int h, int k, int l) {
    Stfac_Args a = Phase_Args(t.job, 1, 1);
    a.IREF = slot;
    a.HKL = {float(h), float(k), float(l)};
    a.SS = float(Sin_Theta_Over_Lambda_Sq(t.cj->cell, h, k, l));
    a.work = &t.cj->ws;
    a.form_factors = t.job.value_tables.phase[0].F_Row(slot);
    float v = 0.0f;
    STFAC_CRYSTAL_ND(t.job, a, v);
    return v;
}

void Prepare(Intint_Job& t) {
    PREPARE_STFAC_PHASE(t.job, 1);
    PREP_ATOM_REFL_TABLES(t.job, 1, 1, 0, t.Slot(1), t.Slot(t.nref), Metric(t));
}

TEST(StfacCrystalND, FriedelMeanAndBijvoetTermAgreeWithCctbx) {
    const auto all = Read_Reference(Source("korvel/structure_factors/tests/data/structure_factor_reference.txt"));
    int structures = 0;
    for (const Reference_Structure& s : all) {
        if (s.radiation != "xray" ||
            !(s.name == "NaCl" || s.name == "Rutile" || s.name == "Quartz" || s.name == "Triclinic"))
            continue;
        SCOPED_TRACE(s.name);
        ++structures;
        Intint_Job t(s.group, s.cell, s.atoms, int(s.refl.size()) + 10, 200, s.species);
        t.job.dims.MaxPOINT = int(s.refl.size() * s.atoms.size());
        for (const auto& r : s.refl) t.Add(r.h, r.k, r.l, 1.0f, 1.0f);
        Prepare(t);
        double big = 0.0;
        for (const auto& r : s.refl) big = std::max({big, std::abs(r.F), std::abs(r.Fm)});
        bool anomalous = false;
        for (std::size_t n = 0; n < s.refl.size(); ++n) {
            const auto& r = s.refl[n];
            SCOPED_TRACE(::testing::Message() << r.h << " " << r.k << " " << r.l);
            const int slot = t.Slot(int(n) + 1);
            const double mean = 0.5 * (std::norm(r.F) + std::norm(r.Fm)), one = std::norm(r.F);
            anomalous = anomalous || std::abs(mean - one) > 1e-3 * mean;
            // Single-precision sums: 1e-5 relative down to a floor of 1e-6 of the largest F2.
            t.job.phase.In_Pattern(1, 1).Irf = 0;
            EXPECT_NEAR(Value(t, slot, r.h, r.k, r.l), mean, 1e-5 * mean + 1e-6 * big * big);
            t.job.phase.In_Pattern(1, 1).Irf = 4;
            EXPECT_NEAR(Value(t, slot, r.h, r.k, r.l), one, 1e-5 * one + 1e-6 * big * big);
            // Powder clusters (iPow 2) keep the Friedel mean.
            t.job.int_data.At(1, 1).iPow = 2;
            EXPECT_NEAR(Value(t, slot, r.h, r.k, r.l), mean, 1e-5 * mean + 1e-6 * big * big);
            t.job.int_data.At(1, 1).iPow = 0;
        }
        // The Bijvoet pairs differ where f'' is given and the structure is acentric.
        EXPECT_EQ(anomalous, s.name == "Quartz");
    }
    EXPECT_EQ(structures, 4);
}

// The reduced operators times PHASE_MULT_FACTOR give |F|^2 of the whole
// group, summed here over every operator of the library's list.
TEST(StfacCrystalND, ReducedSumTimesPhaseFactorIsTheWholeGroup) {
    struct Case {
        const char* group;
        int factor;
    };
    for (const Case& c : {Case{"P 1", 1}, Case{"P -1", 4}, Case{"C 1 2/c 1", 16}, Case{"F m -3 m", 64}}) {
        SCOPED_TRACE(c.group);
        Test_Atom o{"O1", "O", 0.1234, 0.2345, 0.3456, 0.5, 1.0, {}, 0};
        const std::array<double, 6> cell{5.1, 6.2, 7.3, 90, 97.0, 90};
        const bool cubic = std::string(c.group) == "F m -3 m";
        Intint_Job t(c.group, cubic ? std::array<double, 6>{5.6, 5.6, 5.6, 90, 90, 90} : cell, {o}, 40, 200,
                     Search_Species());
        EXPECT_EQ(t.job.phase.phase[0].Fsq_Mult, c.factor);
        // Reflections every centring allows (the reduced sum holds for those).
        const int hkl[4][3] = {{1, 1, 1}, {2, 0, 2}, {1, 3, 3}, {3, 1, 5}};
        for (const auto& h : hkl) t.Add(h[0], h[1], h[2], 1.0f, 1.0f);
        Prepare(t);
        const auto& g = t.job.crystal.phase[0].SpG;
        ASSERT_EQ(int(g.SymOp.size()), g.Multiplicity);
        for (int n = 0; n < 4; ++n) {
            const auto& h = hkl[n];
            const double s2 = Sin_Theta_Over_Lambda_Sq(t.cj->cell, h[0], h[1], h[2]);
            const float f = t.job.value_tables.phase[0].F_Row(t.Slot(n + 1))[0];
            cd F = 0.0;
            for (const auto& op : g.SymOp) {
                double ph = 0.0;
                const double x[3] = {o.x, o.y, o.z};
                for (int i = 0; i < 3; ++i) {
                    double xi = op.Translation[std::size_t(i)];
                    for (int m = 0; m < 3; ++m) xi += op.Rotation[std::size_t(i)][std::size_t(m)] * x[m];
                    ph += h[i] * xi;
                }
                F += std::polar(1.0, 2.0 * M_PI * ph);
            }
            F *= double(f) * std::exp(-o.biso * s2);
            const double want = std::norm(F);
            EXPECT_NEAR(Value(t, t.Slot(n + 1), h[0], h[1], h[2]), want, 2e-5 * want + 1e-4);
        }
    }
}

TEST(StfacCrystalND, StoredPartsAloneWithoutAtomsAndNoSineSumsWhenCentric) {
    Test_Atom o{"O1", "O", 0.1, 0.2, 0.3, 0.0, 1.0, {}, 0};
    Intint_Job t("P -1", {5, 6, 7, 90, 90, 90}, {o}, 20, 200, Search_Species());
    t.Add(1, 2, 3, 1.0f, 1.0f);
    Prepare(t);
    const float M = float(t.job.phase.phase[0].Fsq_Mult), A = t.job.phase.phase[0].F_Mult;
    // Cen 2: the sum is real, F2 = M (f occ cos-sum)^2, BSFA = A'' = 0.
    const float v = Value(t, t.Slot(1), 1, 2, 3);
    const float asfa = t.job.work.refl.ASFA(t.Row(1), 0);
    EXPECT_NEAR(v, asfa * asfa, 1e-5f * v);
    EXPECT_EQ(t.job.work.refl.BSFA(t.Row(1), 0), 0.0f);
    EXPECT_NEAR(v, M * std::pow(asfa / A, 2.0f), 1e-5f * v);
    // No atoms: Irf 3 and -4 give the stored amplitudes alone and keep them.
    t.job.phase.phase[0].Nat = 0;
    Clear_Structure_Cache(t.job, 1);
    for (int irf : {3, -4}) {
        t.job.phase.In_Pattern(1, 1).Irf = irf;
        t.job.work.refl.ASFA(t.Row(1), 0) = 3.0f * A;
        t.job.work.refl.BSFA(t.Row(1), 0) = 4.0f * A;
        EXPECT_FLOAT_EQ(Value(t, t.Slot(1), 1, 2, 3), 25.0f * M) << irf;
        EXPECT_EQ(t.job.work.refl.ASFA(t.Row(1), 0), 3.0f * A);
    }
}

// The tables' electron factors against numpy's Mott-Bethe values (the
// reference of the scattering-factor rule), and the origin's finite limit.
TEST(AtomReflTables, ElectronFactorsAgreeWithNumpy) {
    std::ifstream in(Source("korvel/structure_factors/tests/data/electron_factor_reference.txt"));
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    Crystal_Job cj("P 1", {{"Si1", "Si"}, {"O1", "O"}, {"Fe1", "Fe"}}, {}, 4, 10);
    cj.job.work.refl.IREFS(0, 0) = Pack_Int_Reflection(1, 0, 0, 1);
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name;
        int z;
        double s2, fe;
        s >> name >> z >> s2 >> fe;
        if (name == "Pb") continue;
        const int j = name == "Si" ? 0 : name == "O" ? 1 : 2;
        // (1 0 0) with 1/d^2 = 4 s2.
        PREP_ATOM_REFL_TABLES(cj.job, 1, 1, 0, 1, 1, {float(4 * s2), 1, 1, 0, 0, 0});
        EXPECT_NEAR(cj.job.value_tables.phase[0].f[std::size_t(j)], fe, 2e-5 * fe) << line;
        ++n;
    }
    EXPECT_EQ(n, 15);
    // The origin: MOTT_BETHE (a1 b1 + ... + a4 b4) of the neutral atom.
    cj.job.work.refl.IREFS(0, 0) = Pack_Int_Reflection(0, 0, 0, 1);
    PREP_ATOM_REFL_TABLES(cj.job, 1, 1, 0, 1, 1, {1, 1, 1, 0, 0, 0});
    const auto& c = cj.job.formf.Species(cj.job.formf.ISPC(2, 1, 1), 1).FFV;
    const double ab = c[0] * c[1] + c[2] * c[3] + c[4] * c[5] + c[6] * c[7];
    EXPECT_NEAR(cj.job.value_tables.phase[0].f[1], 0.023934 * ab, 1e-5 * ab);
    EXPECT_TRUE(std::isfinite(cj.job.value_tables.phase[0].f[0]));
}

TEST(AtomReflTables, RowsTimesAtomsUpToMaxPointPassAndOneMoreStops) {
    Intint_Job t("P 1", {5, 6, 7, 90, 90, 90}, Random_Atoms(3, 1), 20, 200, Search_Species());
    for (int j = 1; j <= 4; ++j) t.Add(j, 0, 1, 1.0f, 1.0f);
    Recording_Hooks* hooks = Record_Messages(t.job);
    t.job.dims.MaxPOINT = 12;
    EXPECT_NO_THROW(PREP_ATOM_REFL_TABLES(t.job, 1, 1, 0, t.Slot(1), t.Slot(4), Metric(t)));
    EXPECT_TRUE(t.job.value_tables.phase[0].ready);
    t.job.dims.MaxPOINT = 11;
    EXPECT_THROW(PREP_ATOM_REFL_TABLES(t.job, 1, 1, 0, t.Slot(1), t.Slot(4), Metric(t)), Run_Stop);
    // The warning, then where MaxPOINT came from.
    ASSERT_GE(hooks->lines.size(), 2u);
    const std::string& line = hooks->lines[hooks->lines.size() - 2];
    EXPECT_NE(line.find("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF ="), std::string::npos);
    EXPECT_NE(line.find("12"), std::string::npos);
    EXPECT_NE(hooks->lines.back().find("MaxPOINT = 11 (no dimension file read from"), std::string::npos)
        << hooks->lines.back();
    ASSERT_EQ(hooks->stop_boxes.size(), 1u);
    EXPECT_EQ(hooks->stop_boxes[0], " To overcome this problem increase MaxPOINT above NATM x NREF in korvel.dim");
}

// The simulation of the P 1 21/c 1 crystal of the integrated-intensity
// tests gives cctbx's F2, the correction of each reflection, and nothing in
// the magnetic store.
TEST(SimulSxIntens, ReproducesCctbxF2) {
    const std::string path = Source("korvel/single_crystal/tests/data/intint_refinement.txt");
    const auto all = Read_Reference(path);
    ASSERT_EQ(all.size(), 1u);
    const Reference_Structure& s = all[0];
    struct Obs {
        int h, k, l;
        double f2;
    };
    std::vector<Obs> obs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream is(line);
        std::string key;
        double fo, sg;
        Obs o{};
        if (is >> key && key == "obs" && is >> o.h >> o.k >> o.l >> fo >> sg >> o.f2) obs.push_back(o);
    }
    Intint_Job t(s.group, s.cell, s.atoms, int(obs.size()) + 10, 200, s.species);
    t.job.dims.MaxPOINT = int(obs.size() * s.atoms.size());
    t.job.kvc.Cry = 4;
    for (const Obs& o : obs) t.Add(o.h, o.k, o.l, 1.0f, 1.0f);
    Clear_Structure_Caches(t.job);
    SIMUL_SX_INTENS(t.job, 1);
    // The tolerance of the cycle's own test of this reference (its atoms
    // are written with six decimals).
    for (int j = 1; j <= t.nref; ++j) {
        const double f2 = obs[std::size_t(j - 1)].f2;
        EXPECT_NEAR(t.FF(j), f2, 2e-4 * f2 + 1e-3) << j;
        EXPECT_EQ(t.job.work.refl.CORR(t.Row(j), 0), 1.0f);
    }
    EXPECT_GT(t.nref, 1500);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

using namespace Testing;

// A symmetry-mode phase: atoms displaced by coefficient x vector x
// amplitude of the records naming them, once per cycle or cost call.
TEST(StfacModesND, DisplacedPositionsOncePerPreparation) {
    std::vector<Test_Atom> atoms = Random_Atoms(3, 9);
    Intint_Job t("P 21 21 21", {7, 8, 9, 90, 90, 90}, atoms, 20, 200, Search_Species());
    for (int j = 1; j <= 5; ++j) t.Add(j, j % 3, 2, 1.0f, 1.0f);
    Job_State& job = t.job;
    std::vector<float> crystal;
    Prepare(t);
    for (int j = 1; j <= 5; ++j) crystal.push_back(Value(t, t.Slot(j), j, j % 3, 2));
    // No records: the crystal's values.
    job.stfac.phase[0].Jbt = 6;
    Clear_Structure_Cache(job, 1);
    for (int j = 1; j <= 5; ++j) {
        Stfac_Args a = Phase_Args(job, 1, 1);
        a.IREF = t.Slot(j);
        a.HKL = {float(j), float(j % 3), 2.0f};
        a.SS = float(Sin_Theta_Over_Lambda_Sq(t.cj->cell, j, j % 3, 2));
        a.work = &t.cj->ws;
        a.form_factors = job.value_tables.phase[0].F_Row(a.IREF);
        float v = 0.0f;
        STFAC_MODES_ND(job, a, v);
        EXPECT_EQ(v, crystal[std::size_t(j - 1)]);
    }
    // Two records of mode 1 on the second atom (they add), one of mode 2 on
    // a label no atom has; amplitudes 0.5 and 3.
    auto& modes = job.modes.phase[0].Vector_Modes;
    modes.push_back({1, atoms[1].label, "GM1", 0.2f, {0.1f, 0.0f, 0.0f}});
    modes.push_back({1, atoms[1].label, "GM1", 0.1f, {0.0f, 0.2f, -0.1f}});
    modes.push_back({2, "Nobody", "GM2", 1.0f, {0.3f, 0.3f, 0.3f}});
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(1), 1)] = 0.5f;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(2), 1)] = 3.0f;
    const std::array<double, 3> x = Mode_Displaced_Position(job, 1, 2);
    EXPECT_NEAR(x[0], atoms[1].x + 0.5 * 0.2 * 0.1, 1e-6);
    EXPECT_NEAR(x[1], atoms[1].y + 0.5 * 0.1 * 0.2, 1e-6);
    EXPECT_NEAR(x[2], atoms[1].z - 0.5 * 0.1 * 0.1, 1e-6);
    EXPECT_NEAR(Mode_Displaced_Position(job, 1, 1)[0], atoms[0].x, 1e-7);
    std::vector<std::array<double, 3>> all(3);
    Mode_Displaced_Positions(job, 1, all);
    EXPECT_EQ(all[1], x);
    Clear_Structure_Cache(job, 1);
    const float moved = Value(t, t.Slot(1), 1, 1, 2);
    // The same as the crystal with the atom put there by hand.
    Intint_Job u("P 21 21 21", {7, 8, 9, 90, 90, 90}, atoms, 20, 200, Search_Species());
    u.Add(1, 1, 2, 1.0f, 1.0f);
    u.cj->Value(2, 1) = float(x[0]), u.cj->Value(2, 2) = float(x[1]), u.cj->Value(2, 3) = float(x[2]);
    Prepare(u);
    EXPECT_NEAR(moved, Value(u, u.Slot(1), 1, 1, 2), 1e-5f * moved);
    EXPECT_NE(moved, crystal[0]);
    // Within the same preparation a change of amplitude is not seen.
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(1), 1)] = 0.0f;
    EXPECT_EQ(Value(t, t.Slot(1), 1, 1, 2), moved);
    Clear_Structure_Cache(job, 1);
    EXPECT_EQ(Value(t, t.Slot(1), 1, 1, 2), crystal[0]);
}

}  // namespace
}  // namespace Korvel

// The crystal structure factor against cctbx, the contract's cases, and the
// derivatives against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;
using cd = std::complex<double>;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Largest modulus over both members of each Friedel pair. It sets the scale of the absolute
// tolerances, since rounding in the sums grows with the strong terms and not with a weak result.
// An empty list gives 0.
double Max_Modulus(const Reference_Structure& s) {
    double m = 0;
    for (const auto& r : s.refl) m = std::max({m, std::abs(r.F), std::abs(r.Fm)});
    return m;
}

TEST(StfacCrystal, AgreesWithCctbxForEveryReferenceStructure) {
    const auto all = Read_Reference(std::string(KORVEL_TEST_DATA) + "/structure_factor_reference.txt");
    // Without this check an empty or shortened reference file would let the loop pass with little
    // or nothing compared.
    ASSERT_EQ(all.size(), 16u);
    for (const Reference_Structure& s : all) {
        SCOPED_TRACE(s.name + " " + s.radiation);
        Crystal_Job cj(s.group, s.atoms, s.species, s.radiation == "xray" ? 0 : 1, int(s.refl.size()));
        cj.cell = s.cell;
        // Both tests that read the phase angles in FHASEN set this flag first.
        cj.job.patt.pattern[0].Fou = 1;
        // Half the structures with the operators as the phase reader keeps them.
        if (s.radiation == "neutron") cj.Tabulate_Operators();
        const double big = Max_Modulus(s);
        int compared = 0;
        for (std::size_t n = 0; n < s.refl.size(); ++n) {
            const Reference_Reflection& r = s.refl[n];
            const int iref = int(n) + 1;
            SCOPED_TRACE(::testing::Message() << r.h << " " << r.k << " " << r.l);
            // The end of the loop body leaves Irf at 4, so it goes back to 0 for each reflection
            // before the averaged square is requested.
            cj.job.phase.In_Pattern(1, 1).Irf = 0;
            const float f2 = cj.F2(cj.Args(iref, r.h, r.k, r.l));
            const cd f = cj.F(iref);
            // With Irf 0 the kernel returns the mean of |F(h)|^2 and |F(-h)|^2. The two differ
            // when an anomalous scatterer is present in an acentric structure, so |F(h)|^2 alone
            // would not do as the reference.
            const double mean = 0.5 * (std::norm(r.F) + std::norm(r.Fm));
            EXPECT_NEAR(f2, mean, 1e-5 * big * big + 2e-5 * mean);
            // Only reflections above 1% of the strongest are held to a relative error and a phase.
            // For a nearly extinct one the terms cancel, the phase means little, and the absolute
            // bound in the other branch applies.
            if (std::abs(r.F) > 0.01 * big) {
                ++compared;
                // 1e-5 relative, down to the single-precision floor of the
                // operator sums (a few 1e-7 of the largest structure factor).
                const double floor = 5e-7 * big;
                EXPECT_NEAR(std::abs(f - r.F), 0.0, 1e-5 * std::abs(r.F) + floor);
                double phase = std::arg(r.F);
                // std::arg returns values from -pi to pi, while the stored phase lies in [0, 2
                // pi).
                if (phase < 0) phase += TWO_PI;
                // Reflection numbers passed to Args count from 1, the rows of FHASEN from 0, hence
                // n here and iref above.
                const double ours = cj.job.work.refl.FHASEN(n, 0);
                EXPECT_GE(ours, 0.0);
                EXPECT_LT(ours, TWO_PI);
                // The remainder compares angles around the circle: 6.2831 against 0.0001 differ by
                // about 0.0002, not by 6.283. An error of size floor in F turns the phase by up to
                // about floor / |F|, which is 5e-5 at the 1% limit.
                EXPECT_NEAR(std::remainder(ours - phase, TWO_PI), 0.0, 2e-5 + floor / std::abs(r.F));
            } else {
                EXPECT_NEAR(std::abs(f - r.F), 0.0, 1e-5 * big);
            }
            // |Irf| 4 with a type of data below 2: |F(h)|^2 itself.
            cj.job.phase.In_Pattern(1, 1).Irf = 4;
            const float f2_h = cj.F2(cj.Args(iref, r.h, r.k, r.l));
            EXPECT_NEAR(f2_h, std::norm(r.F), 1e-5 * big * big + 2e-5 * std::norm(r.F));
        }
        // Makes sure the strict branch was reached for more than a handful of reflections of each
        // structure.
        EXPECT_GT(compared, 5);
    }
}

// The scattering length goes into the field that holds f' for X-rays, with no form factor
// coefficients and f'' = 0. The species factor is then the constant b at every angle.
Test_Species Neutron(const std::string& name, float b) { return {name, {}, b, 0.0f}; }

TEST(StfacCrystal, OneAtomInP1AndPMinus1) {
    const double x = 0.13, y = 0.27, z = 0.41, b = 0.5803;
    const std::vector<Test_Atom> atoms = {{"C1", "C", x, y, z, 0.0, 1.0, {}, 0}};
    for (const char* group : {"P 1", "P -1"}) {
        SCOPED_TRACE(group);
        Crystal_Job cj(group, atoms, {Neutron("C", float(b))}, 1);
        cj.cell = {4, 5, 6, 90, 90, 90};
        cj.job.patt.pattern[0].Fou = 1;
        const bool centric = std::string(group) == "P -1";
        // The inversion of P -1 is not counted among the summed operators; it appears only as Cen
        // = 2. Both groups therefore sum over a single operator.
        EXPECT_EQ(cj.job.phase.phase[0].Nsym, 1);
        EXPECT_EQ(cj.job.phase.phase[0].Cen, centric ? 2 : 1);
        int iref = 0;
        for (auto h : std::vector<std::array<int, 3>>{{1, 0, 0}, {1, 2, 3}, {-2, 1, 4}, {3, -1, -2}}) {
            // For 1 0 0 the angle is 2 pi * 0.13 = 0.817. In P -1 this gives F = 2 * 0.5803 *
            // 0.6845 = 0.794 and F2 = 0.631, while in P 1 F2 is b^2 whatever the indices.
            const double phi = TWO_PI * (h[0] * x + h[1] * y + h[2] * z);
            const float f2 = cj.F2(cj.Args(++iref, h[0], h[1], h[2]));
            const cd f = cj.F(iref);
            if (centric) {
                EXPECT_NEAR(f.real(), 2 * b * std::cos(phi), 1e-5);
                // Exactly zero: with a centre at the origin the sine terms are not summed to a
                // small remainder but left out.
                EXPECT_EQ(f.imag(), 0.0);
                EXPECT_NEAR(f2, 4 * b * b * std::cos(phi) * std::cos(phi), 1e-5);
            } else {
                EXPECT_NEAR(f.real(), b * std::cos(phi), 1e-6);
                EXPECT_NEAR(f.imag(), b * std::sin(phi), 1e-6);
                EXPECT_NEAR(f2, b * b, 1e-6);
                // std::fmod keeps the sign of its argument. For 3 -1 -2 the phase is -0.70 of a
                // turn, which becomes 0.30 of a turn, or 1.885, after the correction.
                double reduced = std::fmod(phi, TWO_PI);
                if (reduced < 0) reduced += TWO_PI;
                EXPECT_NEAR(cj.job.work.refl.FHASEN(std::size_t(iref - 1), 0), reduced, 1e-5);
            }
        }
    }
}

// The atoms form two sublattices displaced by (1/4, 1/4, 1/4). For 2 2 2 this is a phase of 3 pi,
// so they cancel, although the face centring itself allows the reflection.
TEST(StfacCrystal, SiliconForbidden222IsZeroInBothOrigins) {
    for (auto [group, x] : {std::pair{"F d -3 m:1", 0.0}, std::pair{"F d -3 m:2", 0.125}}) {
        SCOPED_TRACE(group);
        // The occupancy is the site multiplicity over that of the general position, 8/192 = 1/24.
        // The operator sum visits each silicon 24 times, and this factor counts it once.
        Crystal_Job cj(group, {{"Si1", "Si", x, x, x, 0.4, 1.0 / 24.0, {}, 0}}, {Neutron("Si", 0.4149f)}, 1);
        cj.cell = {5.4309, 5.4309, 5.4309, 90, 90, 90};
        EXPECT_NEAR(cj.F2(cj.Args(1, 2, 2, 2)), 0.0, 1e-9);
        // The 1 1 1 reflection must be strong, so that the zero above cannot come from a sum that
        // is empty altogether.
        EXPECT_GT(cj.F2(cj.Args(2, 1, 1, 1)), 1.0);
        if (x != 0.0) {
            EXPECT_EQ(cj.F(2).imag(), 0.0);   // ICENT 2: cosine sums only
        }
    }
}

TEST(StfacCrystal, EmptyOperatorRangeContributesNothingAndZeroMeansAll) {
    const std::vector<Test_Atom> atoms = {{"O1", "O", 0.1, 0.2, 0.3, 0.5, 1.0, {}, 0},
                                          {"O2", "O", 0.3, 0.1, 0.7, 0.5, 1.0, {}, 0}};
    Crystal_Job cj("P 21 21 21", atoms, {Neutron("O", 0.5803f)}, 1);
    cj.cell = {5, 6, 7, 90, 90, 90};
    const float both = cj.F2(cj.Args(1, 1, 2, 3));
    // First operator 3 and last operator 2 describe an empty range, so the second atom should drop
    // out of the sum.
    cj.job.atoms.In[1] = 3;
    cj.job.atoms.Fin[1] = 2;
    // The tables were edited directly, so the phase cache is cleared to make the next call work
    // from the new ranges. The same applies after each edit below.
    Clear_Structure_Cache(cj.job, 1);
    const float first_only = cj.F2(cj.Args(1, 1, 2, 3));
    // The independent reference: one atom fewer in the phase must give the same F2 as a second
    // atom with an empty range.
    cj.job.phase.phase[0].Nat = 1;
    Clear_Structure_Cache(cj.job, 1);
    EXPECT_FLOAT_EQ(cj.F2(cj.Args(1, 1, 2, 3)), first_only);
    cj.job.phase.phase[0].Nat = 2;
    // A first operator of 0 selects all operators, whatever the last one says. Fin stays at 2
    // here, yet the full result has to return.
    cj.job.atoms.In[1] = 0;
    cj.job.atoms.Fin[1] = 2;
    Clear_Structure_Cache(cj.job, 1);
    EXPECT_FLOAT_EQ(cj.F2(cj.Args(1, 1, 2, 3)), both);
}

TEST(StfacCrystal, StoredPartialStructureFactorIsAddedAndKept) {
    Crystal_Job cj("P 1", {{"C1", "C", 0.1, 0.2, 0.3, 0.0, 1.0, {}, 0}}, {Neutron("C", 0.6646f)}, 1);
    cj.cell = {4, 5, 6, 90, 90, 90};
    cj.F2(cj.Args(1, 1, 1, 1));
    // Must be read before the loop, which overwrites the same storage with the partial structure
    // factor.
    const cd f = cj.F(1);
    const cd f0(1.5, -0.25);
    for (int irf : {3, -4}) {
        cj.job.phase.In_Pattern(1, 1).Irf = irf;
        // For these Irf values ASFA and BSFA are input: the kernel reads F0 from them and must
        // leave them as they are. The last check of the loop confirms that F(1) still returns F0.
        cj.job.work.refl.ASFA(0, 0) = float(f0.real());
        cj.job.work.refl.BSFA(0, 0) = float(f0.imag());
        const float f2 = cj.F2(cj.Args(1, 1, 1, 1));
        // Irf 3 averages with F_m = conj(F) + F0; Irf -4 (type of data 0) is |F + F0|^2.
        const double expected = irf == 3 ? 0.5 * (std::norm(f + f0) + std::norm(std::conj(f) + f0)) : std::norm(f + f0);
        // For Irf 3 the cross terms in the imaginary parts cancel, and the mean is |F|^2 + |F0|^2
        // + 2 Re(F) Re(F0), with |F0|^2 = 2.25 + 0.0625 = 2.3125. For Irf -4 the imaginary cross
        // term remains.
        EXPECT_NEAR(f2, expected, 1e-5);
        EXPECT_EQ(cj.F(1), cd(float(f0.real()), float(f0.imag())));
    }
}

// A complex form factor that depends on the rotated indices and on slots
// 19 and 20 of the atom: (p19 + 0.1 h1, p20 * (0.3 + 0.05 h3)).
class Stand_In_Form_Factor : public Special_Form_Factor {
public:
    // Keeps a reference, so the job must outlive this object. Reading the slots at each call lets
    // the difference quotients see a shifted value without a new object.
    explicit Stand_In_Form_Factor(const Job_State& job) : job_(job) {}
    void Evaluate(const Special_Atom& at, const std::array<float, 3>& hr, float& fr, float& fi,
                  std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi) const override {
        const float p19 = job_.atoms.value[Atom_Tables::Index(at.atom, 19)];
        const float p20 = job_.atoms.value[Atom_Tables::Index(at.atom, 20)];
        fr = p19 + 0.1f * hr[0];
        fi = p20 * (0.3f + 0.05f * hr[2]);
        // Both spans are cleared first because only two entries are written afterwards.
        std::fill(dfr.begin(), dfr.end(), 0.0f);
        std::fill(dfi.begin(), dfi.end(), 0.0f);
        // Slot q is stored at index q - 1. The factor is linear in both slots, so the derivatives
        // are exact: fr depends on slot 19 with slope 1, fi on slot 20 with the slope that
        // multiplies it.
        dfr[18] = 1.0f;
        dfi[19] = 0.3f + 0.05f * hr[2];
    }

private:
    const Job_State& job_;
};

// F(h) and F_m(h) with complex numbers: every atom over every operator.
std::pair<cd, cd> Direct_Sum(const Crystal_Job& cj, const std::array<int, 3>& h, double ss,
                             const Stand_In_Form_Factor* special) {
    // Takes the complete operator list of the space group, not the reduced list of the kernel, so
    // the two results share no reduction step.
    const auto& g = cj.job.crystal.phase[0].SpG;
    cd F = 0, Fm = 0;
    for (int j = 1; j <= cj.job.phase.phase[0].Nat; ++j) {
        auto val = [&](int q) { return double(cj.job.atoms.value[Atom_Tables::Index(j, q)]); };
        // A positive code names an ordinary species with the constant factor f' + i f''. For a
        // negative one this factor stays 1, and the special object supplies the value inside the
        // operator loop, where the rotated indices are known.
        const int k = cj.job.formf.ISPC(j, 1, 1);
        cd fs = 1.0;
        if (k > 0) {
            const Species_Entry& s = cj.job.formf.Species(k, 1);
            fs = cd(s.Dfp, s.Dfpp);
        }
        for (int s = 0; s < g.Num_Ops; ++s) {
            const auto& R = g.SymOp[std::size_t(s)].Rotation;
            const auto& t = g.SymOp[std::size_t(s)].Translation;
            double hr[3];
            // The indices are multiplied from the left, h R, which is the transposed product. It
            // follows from h . (R x + t) = (h R) . x + h . t, the form used for phi below.
            for (int c = 0; c < 3; ++c) hr[c] = h[0] * R[0][c] + h[1] * R[1][c] + h[2] * R[2][c];
            // Anisotropic exponent in the rotated indices. Each mixed term occurs twice in the
            // symmetric tensor, hence the factor 2 on slots 16 to 18.
            const double arg = hr[0] * hr[0] * val(13) + hr[1] * hr[1] * val(14) + hr[2] * hr[2] * val(15) +
                               2 * (hr[0] * hr[1] * val(16) + hr[0] * hr[2] * val(17) + hr[1] * hr[2] * val(18));
            // Anisotropic and isotropic factors are both applied, and an atom without one of them
            // has zeros there, which give a factor of 1. Slot 5 is the occupancy.
            const double T = std::exp(-arg) * std::exp(-val(4) * ss) * val(5);
            cd ff = 1.0;
            if (k < 0 && special) {
                float fr, fi;
                std::array<float, NAT_P> d1{}, d2{};
                special->Evaluate({1, 1, k, j, float(ss)}, {float(hr[0]), float(hr[1]), float(hr[2])}, fr, fi, d1, d2);
                ff = cd(fr, fi);
            }
            const double phi = TWO_PI * (hr[0] * val(1) + hr[1] * val(2) + hr[2] * val(3) + h[0] * t[0] +
                                         h[1] * t[1] + h[2] * t[2]);
            F += fs * ff * T * std::exp(cd(0, phi));
            // Only the geometric phase is reversed; the scattering factors stay as they are. With
            // complex factors Fm is therefore not the conjugate of F, and the two squares differ.
            Fm += fs * ff * T * std::exp(cd(0, -phi));
        }
    }
    return {F, Fm};
}

// An acentric phase with an anomalous scatterer and a special atom.
std::unique_ptr<Crystal_Job> Special_Job(const char* group) {
    // Three kinds of scatterer: iron with a large f'' and partial occupancy, oxygen with a small
    // f'', and an atom whose factor comes from the special object.
    const std::vector<Test_Atom> atoms = {{"Fe1", "Fe", 0.11, 0.23, 0.37, 0.4, 0.9, {}, 0},
                                          {"O1", "O", 0.41, 0.07, 0.19, 0.6, 1.0, {}, 0},
                                          {"C1", "SPHE", 0.29, 0.61, 0.83, 0.5, 0.8, {}, 2}};
    auto job = std::make_unique<Crystal_Job>(group, atoms, std::vector<Test_Species>{{"Fe", {}, 0.95f, 0.6f}, {"O", {}, 0.58f, 0.1f}}, 1);
    Crystal_Job& cj = *job;
    // Monoclinic with the unique axis b, which suits both groups the tests pass in.
    cj.cell = {5.1, 6.3, 7.2, 90, 97, 90};
    // Slots 19 and 20 of the third atom are the parameters that Stand_In_Form_Factor reads.
    cj.Value(3, 19) = 0.7f;
    cj.Value(3, 20) = 0.4f;
    cj.Value(1, 13) = 0.004f;
    cj.Value(1, 14) = 0.003f;
    cj.Value(1, 15) = 0.002f;
    cj.Value(1, 16) = 0.0005f;
    cj.Value(1, 17) = -0.0004f;
    cj.Value(1, 18) = 0.0003f;
    // Goes with the anisotropic slots 13 to 18 filled above for the first atom.
    cj.job.atoms.N_t[0] = 2;
    return job;
}

TEST(StfacCrystal, AveragedSquareIsTheMeanOfBothComplexSums) {
    for (const char* group : {"P 21", "P 21/c"}) {
        SCOPED_TRACE(group);
        auto owner = Special_Job(group);
    Crystal_Job& cj = *owner;
        // The species name must have led to a negative code; otherwise the special object would
        // not be consulted in the direct sum.
        ASSERT_LT(cj.job.formf.ISPC(3, 1, 1), 0);
        Stand_In_Form_Factor special(cj.job);
        int iref = 0;
        for (auto h : std::vector<std::array<int, 3>>{{1, 1, 1}, {2, -1, 3}, {0, 3, -2}, {-3, 2, 1}}) {
            Stfac_Args a = cj.Args(++iref, h[0], h[1], h[2]);
            a.special = &special;
            const float f2 = cj.F2(a);
            const int cen = cj.job.phase.phase[0].Cen;
            if (cen != 1) continue;   // the direct sum runs over the reduced list only
            const auto [F, Fm] = Direct_Sum(cj, h, a.SS, &special);
            // The kernel sums over a reduced list and scales afterwards, so the direct result is
            // brought to the same scale: Fsq_Mult for the square here, F_Mult for the amplitude
            // below.
            const double mean = 0.5 * (std::norm(F) + std::norm(Fm)) * cj.job.phase.phase[0].Fsq_Mult;
            EXPECT_NEAR(f2, mean, 1e-5 * mean);
            EXPECT_NEAR(std::abs(cj.F(iref) - F * double(cj.job.phase.phase[0].F_Mult)), 0.0, 1e-5 * std::abs(F));
        }
    }
}

// Derivative of F2 with respect to one slot by central differences.
double Numerical_Derivative(Crystal_Job& cj, const Stfac_Args& a0, int atom, int slot, double step) {
    float& v = cj.Value(atom, slot);
    const float keep = v;
    auto at = [&](double x) {
        v = float(x);
        // A value in the atom table has changed, so the cache is cleared before each trial
        // evaluation.
        Clear_Structure_Cache(cj.job, 1);
        Stfac_Args a = a0;
        // Without a derivative span the trial calls leave the caller's analytic derivatives
        // untouched; a0 may still refer to them.
        a.DERIV = {};
        return double(cj.F2(a));
    };
    // Five-point central difference: the truncation error is far below the
    // single-precision noise of F2.
    const double d = (at(keep - 2 * step) - 8 * at(keep - step) + 8 * at(keep + step) - at(keep + 2 * step)) /
                     (12 * step);
    // The slot and the cache are both put back, so the next slot is differentiated about the same
    // starting point.
    v = keep;
    Clear_Structure_Cache(cj.job, 1);
    return d;
}

// One slot to differentiate, with its own step. The slots act with very different strength: a
// shift of 0.001 in a coordinate changes the phase directly, while slot 4 acts only through exp(-B
// s2) and needs about 0.02.
struct Slot_Case {
    int atom, slot;
    double step;
};

void Check_Derivatives(const char* group, int irf) {
    SCOPED_TRACE(::testing::Message() << group << " Irf " << irf);
    auto owner = Special_Job(group);
    Crystal_Job& cj = *owner;
    cj.job.phase.In_Pattern(1, 1).Irf = irf;
    Stand_In_Form_Factor special(cj.job);
    // Seventeen slots: position, isotropic, occupancy and anisotropic terms of the first atom, two
    // of the ordinary second atom, and position, occupancy and both own parameters of the special
    // one.
    const std::vector<Slot_Case> slots = {{1, 1, 1e-3}, {1, 2, 1e-3}, {1, 3, 1e-3}, {1, 4, 2e-2}, {1, 5, 1e-2},
                                          {1, 13, 1e-3}, {1, 14, 1e-3}, {1, 15, 1e-3}, {1, 16, 1e-3},
                                          {1, 17, 1e-3}, {1, 18, 1e-3}, {2, 1, 1e-3}, {2, 4, 2e-2},
                                          {3, 2, 1e-3}, {3, 5, 1e-2}, {3, 19, 1e-2}, {3, 20, 1e-2}};
    int iref = 0;
    for (auto h : std::vector<std::array<int, 3>>{{1, 2, 1}, {2, -1, 3}, {-3, 1, 2}}) {
        ++iref;
        for (std::size_t n = 0; n < slots.size(); ++n) {
            const Slot_Case& c = slots[n];
            SCOPED_TRACE(::testing::Message() << "hkl " << h[0] << h[1] << h[2] << " atom " << c.atom << " slot "
                                              << c.slot);
            // Each slot its own parameter, multiplier +1.
            std::vector<float> deriv(200, 0.0f);
            // The parameter number is the position in the list plus 1, found from the element's
            // address. The loop variable must stay a reference, since a copy would have an
            // unrelated address.
            for (const Slot_Case& s : slots) cj.Refine(s.atom, s.slot, 1 + int(&s - slots.data()));
            Stfac_Args a = cj.Args(iref, h[0], h[1], h[2], deriv);
            a.special = &special;
            cj.F2(a);
            // Parameter n + 1 is stored at index n. All slots are refined together, so a
            // contribution put under the wrong parameter shows up as well.
            const double analytic = deriv[n];
            const double numeric = Numerical_Derivative(cj, a, c.atom, c.slot, c.step);
            // Relative for large derivatives, absolute below 1, where the noise of the
            // single-precision differences would spoil a relative test.
            EXPECT_NEAR(analytic, numeric, 2e-3 * std::max(1.0, std::abs(numeric)));
        }
    }
}

TEST(StfacCrystal, DerivativesMatchCentralDifferencesForEverySlotClass) {
    for (int irf : {0, 4}) {
        Check_Derivatives("P 21", irf);    // ICENT 1
        Check_Derivatives("P 21/c", irf);  // ICENT 2
    }
}

TEST(StfacCrystal, SharedParametersAddAndMultipliersGiveTheirSign) {
    auto owner = Special_Job("P 21");
    Crystal_Job& cj = *owner;
    Stand_In_Form_Factor special(cj.job);
    auto deriv_of = [&](std::vector<std::pair<Slot_Case, float>> refined) {
        // Removes the parameter numbers left by the previous call, so that only the slots listed
        // now contribute.
        for (int j = 1; j <= 3; ++j)
            for (int q = 1; q <= NAT_P; ++q) cj.job.atoms.number[Atom_Tables::Index(j, q)] = 0;
        for (auto& [c, m] : refined) cj.Refine(c.atom, c.slot, 1, m);
        std::vector<float> d(10, 0.0f);
        Stfac_Args a = cj.Args(1, 1, 2, 3, d);
        a.special = &special;
        cj.F2(a);
        return double(d[0]);
    };
    const double dx = deriv_of({{{1, 1, 0}, 1.0f}}), dz = deriv_of({{{2, 3, 0}, 1.0f}});
    // Two slots tied to one parameter must add their derivatives, by the chain rule.
    EXPECT_NEAR(deriv_of({{{1, 1, 0}, 1.0f}, {{2, 3, 0}, 1.0f}}), dx + dz, 1e-4 * (std::abs(dx) + std::abs(dz)));
    EXPECT_NEAR(deriv_of({{{1, 1, 0}, -1.0f}}), -dx, 1e-6 * std::abs(dx));
    // Only the sign of the multiplier enters here: 0.5 gives dx and not dx/2, and a multiplier of
    // 0 in the next line counts as positive.
    EXPECT_NEAR(deriv_of({{{1, 1, 0}, 0.5f}}), dx, 1e-6 * std::abs(dx));
    EXPECT_NEAR(deriv_of({{{1, 1, 0}, 0.0f}}), dx, 1e-6 * std::abs(dx));
}

TEST(StfacCrystal, OccupancyDerivativeOfAnEmptySiteIsFinite) {
    auto owner = Special_Job("P 21");
    Crystal_Job& cj = *owner;
    // At zero occupancy the atom's contribution vanishes, but its derivative does not. Dividing
    // the contribution by the occupancy would give 0/0, so the derivative has to come from the sum
    // without that factor.
    cj.Value(2, 5) = 0.0f;
    cj.Refine(2, 5, 1);
    std::vector<float> d(4, 0.0f);
    cj.F2(cj.Args(1, 1, 2, 3, d));
    const double numeric = Numerical_Derivative(cj, cj.Args(1, 1, 2, 3), 2, 5, 1e-3);
    EXPECT_TRUE(std::isfinite(d[0]));
    EXPECT_NEAR(d[0], numeric, 2e-3 * std::max(1.0, std::abs(numeric)));
}

TEST(StfacCrystal, ClosedGateLeavesDerivUntouched) {
    struct Case {
        const char* what;
        int nrefp, cry;
        bool fixed, no_fpp;
    };
    // Each case closes one condition and leaves the others open: a parameter count of 5, Cry 0, a
    // phase that is not fixed, and f'' in use.
    for (const Case& c : {Case{"NREFP 0", 0, 0, false, false}, Case{"|Cry| 2", 5, -2, false, false},
                          Case{"fixed", 5, 0, true, false}, Case{"NO_FPP", 5, 0, false, true}}) {
        SCOPED_TRACE(c.what);
        auto owner = Special_Job("P 21");
    Crystal_Job& cj = *owner;
        cj.Refine(1, 1, 1);
        cj.job.codes.NUM_LSQ_PARAMS = c.nrefp;
        cj.job.kvc.Cry = c.cry;
        cj.job.codes.Fixed_Structure[0] = c.fixed;
        // Filled with 7 and not with 0, so that clearing the array would be noticed as well as
        // adding to it.
        std::vector<float> d(4, 7.0f);
        Stfac_Args a = cj.Args(1, 1, 2, 3, d);
        a.NO_FPP = c.no_fpp;
        const float f2 = cj.F2(a);
        EXPECT_EQ(d, std::vector<float>(4, 7.0f));
        if (c.no_fpp) {
            // f'' taken as 0: the same as the species without it.
            for (int k = 1; k <= 2; ++k) cj.job.formf.Species(k, 1).Dfpp = 0.0f;
            a.NO_FPP = false;
            // The comparison call needs only F2, so the span is removed along with the flag.
            a.DERIV = {};
            EXPECT_FLOAT_EQ(cj.F2(a), f2);
        }
    }
}

// An atom's sums are formed with the atoms in the vector lanes: they must
// not depend on which atoms share its pass (a search's move of one atom is
// scored against kept sums of the others), nor on how the reflections are
// taken. Eleven atoms (runs longer than a vector and a remainder), one with
// its own operator range between them, in a group of 24 summed operators.
TEST(StfacCrystal, AnAtomsSumsDoNotDependOnTheAtomsOrReflectionsBesideIt) {
    std::vector<Test_Atom> atoms;
    // Every atom differs from its neighbours in position, thermal parameters and occupancy, so a
    // value taken from the wrong vector lane does not go unnoticed.
    for (int j = 0; j < 11; ++j)
        atoms.push_back({"C" + std::to_string(j + 1), "C", 0.03 + 0.071 * j, 0.11 + 0.053 * j, 0.37 - 0.029 * j,
                         0.2 + 0.05 * j, 1.0 - 0.03 * j, {0.004, 0.003, 0.005, 0.0004, -0.0003, 0.0002 * j}, 2});
    Crystal_Job cj("F m -3 m", atoms, {Neutron("C", 0.6646f)}, 1);
    cj.cell = {9.1, 9.1, 9.1, 90, 90, 90};
    // The fifth atom uses operators 2 to 9 only. It interrupts the run of atoms that share the
    // full range.
    cj.job.atoms.In[4] = 2;
    cj.job.atoms.Fin[4] = 9;
    // Called after the operator ranges are set, because the sums below take the prepared cache as
    // it stands.
    PREPARE_STFAC_PHASE(cj.job, 1);
    const Stfac_Phase_Cache& cache = cj.job.stfac.cache[0];
    ASSERT_GE(cj.job.phase.phase[0].Nsym, 8);
    const int nat = int(atoms.size());
    const std::vector<std::array<int, 3>> hkl = {{1, 1, 1}, {2, 0, 0}, {3, 1, 1}, {4, 2, 0}, {5, 3, 1}, {2, 2, 2},
                                                 {6, 4, 2}, {7, 5, 3}, {8, 0, 0}, {5, 5, 5}, {9, 3, 1}};
    std::vector<float> f(static_cast<std::size_t>(nat));
    for (int j = 0; j < nat; ++j) f[std::size_t(j)] = 0.6f + 0.01f * float(j);
    std::vector<float> h(hkl.size()), k(hkl.size()), l(hkl.size()), ss(hkl.size()), fj(hkl.size());
    for (bool derivatives : {true, false})
        for (std::size_t r = 0; r < hkl.size(); ++r) {
            Stfac_Args a = cj.Args(int(r) + 1, hkl[r][0], hkl[r][1], hkl[r][2]);
            // With derivatives the pointer is null and no factors are handed in; without them each
            // atom brings its own, from 0.60 to 0.70.
            a.form_factors = derivatives ? nullptr : f.data();
            h[r] = a.HKL[0], k[r] = a.HKL[1], l[r] = a.HKL[2], ss[r] = a.SS;
            Crystal_Atom_Operator_Sum(cj.job, cache, a, derivatives);
            // A copy is needed, because each single-atom call below writes into the same
            // workspace.
            const Stfac_Workspace all = cj.ws;
            for (int j = 0; j < nat; ++j) {
                // The list holds indices counted from 0, whereas the atom tables elsewhere count
                // from 1.
                const int one[1] = {j};
                Crystal_Atom_Operator_Sum(cj.job, cache, a, derivatives, one);
                const std::size_t i = std::size_t(j);
                // Exact equality is intended: kept sums and freshly formed ones are combined, so
                // even a difference in the last bit would make the result depend on the grouping.
                EXPECT_EQ(cj.ws.C1[i], all.C1[i]) << j;
                EXPECT_EQ(cj.ws.S2[i], all.S2[i]) << j;
                EXPECT_EQ(cj.ws.u[i], all.u[i]) << j;
                // The derivative sums compared are those of the coordinates (slots 1 to 3) and the
                // anisotropic terms (slots 13 to 18). Each atom owns a block of NAT_P entries.
                for (int q : {0, 1, 2, 12, 13, 14, 15, 16, 17}) {
                    EXPECT_EQ(cj.ws.K1[i * NAT_P + std::size_t(q)], all.K1[i * NAT_P + std::size_t(q)]) << j;
                    EXPECT_EQ(cj.ws.K3[i * NAT_P + std::size_t(q)], all.K3[i * NAT_P + std::size_t(q)]) << j;
                }
            }
        }
    // One atom over all the reflections at once: the sums of one at a time.
    const std::size_t n = hkl.size();
    std::vector<float> C(n), S(n), u(n), v(n);
    for (int j = 0; j < nat; ++j) {
        // The indices 0 0 0 are placeholders; the reflections come from the rows below.
        Stfac_Args a = cj.Args(1, 0, 0, 0);
        a.form_factors = f.data();
        // One atom over many reflections needs its own factor repeated in each row.
        std::fill(fj.begin(), fj.end(), f[std::size_t(j)]);
        // The rows hold plain pointers to these vectors, so none of them may be resized while rows
        // is in use.
        const Atom_Reflection_Rows rows{int(n), h.data(), k.data(), l.data(), ss.data(), fj.data(),
                                        C.data(), S.data(), u.data(), v.data()};
        // Returns false for the fifth atom, whose own operator range the row form does not handle,
        // and the comparison is then skipped for it.
        const bool taken = Crystal_Atom_Reflections(cj.job, cache, a, j, rows);
        EXPECT_EQ(taken, j != 4) << "an atom with its own operators is left to the rows";
        if (!taken) continue;
        for (std::size_t r = 0; r < n; ++r) {
            Stfac_Args b = cj.Args(int(r) + 1, hkl[r][0], hkl[r][1], hkl[r][2]);
            b.form_factors = f.data();
            const int one[1] = {j};
            Crystal_Atom_Operator_Sum(cj.job, cache, b, false, one);
            EXPECT_EQ(C[r], cj.ws.C1[std::size_t(j)]) << j << " " << r;
            EXPECT_EQ(S[r], cj.ws.S2[std::size_t(j)]) << j << " " << r;
            EXPECT_EQ(u[r], cj.ws.u[std::size_t(j)]) << j << " " << r;
            EXPECT_EQ(v[r], cj.ws.v[std::size_t(j)]) << j << " " << r;
        }
    }
}

TEST(StfacCrystal, ReflectionsOnSeveralThreadsGiveTheSerialResults) {
    const auto all = Read_Reference(std::string(KORVEL_TEST_DATA) + "/structure_factor_reference.txt");
    const Reference_Structure& s = all.at(12);   // the triclinic structure, X-rays
    // The structure is picked by its position in the file, so its name is checked in case the
    // order there changes.
    ASSERT_EQ(s.name, "Triclinic");
    Crystal_Job cj(s.group, s.atoms, s.species, 0, int(s.refl.size()));
    cj.cell = s.cell;
    int p = 0;
    // Eleven slots of each atom get a parameter of their own, so p ends at 11 times the number of
    // atoms and gives the length of one reflection's derivative row.
    for (int j = 1; j <= int(s.atoms.size()); ++j)
        for (int q : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) cj.Refine(j, q, ++p);
    // The cache is prepared before the parallel loop, so the threads find shared data ready and do
    // not each have to build it.
    PREPARE_STFAC_PHASE(cj.job, 1);
    const int n = int(s.refl.size());
    auto run = [&](int threads, std::vector<float>& f2, std::vector<float>& derivs) {
        // Each thread gets its own workspace, since the kernel writes its intermediate sums there
        // and a shared one would be overwritten by another thread.
        std::vector<Stfac_Workspace> ws(static_cast<std::size_t>(threads));
        for (auto& w : ws) Size_Stfac_Workspace(w, 8, 8);
        // Both arrays reach their full size before the loop. Each reflection then writes only its
        // own element and its own row of p derivatives, so no lock is needed.
        f2.assign(std::size_t(n), 0.0f);
        derivs.assign(std::size_t(n) * std::size_t(p), 0.0f);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 7)
        for (int r = 0; r < n; ++r) {
            Stfac_Args a = cj.Args(r + 1, s.refl[std::size_t(r)].h, s.refl[std::size_t(r)].k, s.refl[std::size_t(r)].l,
                                   std::span<float>(derivs).subspan(std::size_t(r) * std::size_t(p), std::size_t(p)));
#ifdef _OPENMP
            a.work = &ws[std::size_t(omp_get_thread_num())];
#else
            a.work = &ws[0];
#endif
            STFAC_CRYSTAL(cj.job, a, f2[std::size_t(r)]);
        }
    };
    std::vector<float> f1, d1, f4, d4;
    run(1, f1, d1);
    // The second run writes to the same ASFA storage, so the serial values are copied first.
    const std::vector<float> asfa(cj.job.work.refl.ASFA.data.begin(), cj.job.work.refl.ASFA.data.begin() + n);
    run(4, f4, d4);
    // The results must agree bit for bit. One thread forms all the sums of a reflection, so
    // neither the number of threads nor the schedule changes the order of additions.
    EXPECT_EQ(f1, f4);
    EXPECT_EQ(d1, d4);
    EXPECT_TRUE(std::equal(asfa.begin(), asfa.end(), cj.job.work.refl.ASFA.data.begin()));
}

TEST(PhaseFactors, ReducedSumTimesFactorsIsTheWholeGroup) {
    // One atom at a general position: AMPFAC (A + iB) over the NS operators
    // equals the sum over every operator of the group (centrings and the
    // centre included), and F2 = MULTFAC |A + iB|^2 is its squared modulus.
    struct Case {
        const char* symbol;
        int multiplicity;
    };
    // The multiplicity counts centring and inversion too. R -3 c has 36 operators on hexagonal
    // axes and 12 on rhombohedral ones, because the threefold centring is absent there.
    for (const Case& c : {Case{"P 1", 1}, Case{"P -1", 2}, Case{"C 2/c", 8}, Case{"F m -3 m", 192},
                          Case{"F d -3 m:1", 192}, Case{"F d -3 m:2", 192}, Case{"R -3 c", 36}, Case{"R -3 c:R", 12},
                          Case{"I 41/a m d", 32}, Case{"P 63/m m c", 24}}) {
        SCOPED_TRACE(c.symbol);
        const double x = 0.0731, y = 0.1892, z = 0.3217, b = 0.5;
        Crystal_Job cj(c.symbol, {{"C1", "C", x, y, z, 0.0, 1.0, {}, 0}}, {Neutron("C", float(b))}, 1, 10);
        // One cell serves every group, even the cubic ones: with B = 0 and a constant scattering
        // length, F depends only on the indices and the coordinates.
        cj.cell = {5, 6, 7, 90, 90, 90};
        const auto& g = cj.job.crystal.phase[0].SpG;
        const Phase_Entry& ph = cj.job.phase.phase[0];
        ASSERT_EQ(g.Multiplicity, c.multiplicity);
        // Summed operators, lattice points and the centre must multiply to the whole group, so
        // nothing is counted twice or left out.
        EXPECT_EQ(ph.Nsym * g.Num_Lattice * ph.Cen, c.multiplicity);
        // The second pass repeats the reflections after Tabulate_Operators, and both ways of
        // holding the operators must give the same F.
        for (bool tabulated : {false, true}) {
            if (tabulated) cj.Tabulate_Operators();
            int iref = 0;
            for (auto h : std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 0, 0}, {1, 2, 3}, {-2, 1, 4}, {3, -1, 2},
                                                          {2, 2, 0}, {4, 2, 2}, {1, -1, 3}}) {
                // The callers pass only reflections the lattice allows.
                bool allowed = true;
                // A reflection is allowed if h . t is an integer for every centring vector. In C
                // 2/c the vector (1/2, 1/2, 0) gives 1.5 for 1 2 3, so that one is skipped.
                for (const auto& t : g.Latt_trans) {
                    const double ht = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
                    allowed = allowed && std::abs(ht - std::round(ht)) < 1e-4;
                }
                if (!allowed) continue;
                cd F = 0;
                for (const auto& op : g.SymOp) {
                    double phase = 0;
                    for (int i = 0; i < 3; ++i) {
                        // Here the position is transformed, x' = R x + t, and the indices stay
                        // fixed. The kernel's reduced sum is thus checked against the plain
                        // definition of F.
                        const double xi = op.Rotation[std::size_t(i)][0] * x + op.Rotation[std::size_t(i)][1] * y +
                                          op.Rotation[std::size_t(i)][2] * z + op.Translation[std::size_t(i)];
                        phase += h[std::size_t(i)] * xi;
                    }
                    F += b * std::exp(cd(0, TWO_PI * phase));
                }
                const float f2 = cj.F2(cj.Args(++iref, h[0], h[1], h[2]));
                // The bound grows with the number of terms added, and for F2 with its square.
                EXPECT_NEAR(std::abs(cj.F(iref) - F), 0.0, 1e-5 * c.multiplicity) << h[0] << h[1] << h[2];
                EXPECT_NEAR(f2, std::norm(F), 1e-5 * c.multiplicity * c.multiplicity) << h[0] << h[1] << h[2];
            }
        }
    }
}

}  // namespace
}  // namespace Korvel

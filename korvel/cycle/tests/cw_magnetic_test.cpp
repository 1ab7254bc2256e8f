// Magnetic phases in the constant-wavelength width pass: the reflection's
// intensity from the magnetic kernel, its magnetic part kept beside the
// profile points, and the moment derivatives of the calculated profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"
#include "cycle/tests/cw_general_fixture.hpp"
#include "state/pending.hpp"
#include "structure_factors/stfac_mag.hpp"

namespace Korvel {
namespace {

using Testing::Cw_Pattern;

// Phase 1 of the fixture as a magnetic phase (Jbt 1 or -1) of one atom.
void Make_Magnetic(Cw_Pattern& pat, int jbt) {
    Job_State& j = pat.job();
    j.stfac.phase[0].Jbt = jbt;
    Phase_Entry& pe = j.phase.phase[0];
    pe.Nat = 1;
    pe.Nsym = 1;
    pe.MagMat = 1;
    pe.Nvk = 1;
    auto& cr = j.crystal.phase[0];
    const float a = 5.43f;
    // A cubic cell, so all three directions share the one edge of 5.43.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, cr.Cell, 'A');
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", cr.SpG);
    cr.Mag_Index = {1};
    cr.Mag_Phase = {0.0f};
    j.setup.phase[0].KeqMinusK = {1};
    Atom_Tables& at = j.atoms;
    at.N_t[0] = 1;
    at.Mag[0] = 1;
    at.Vek[0] = 0;
    auto V = [&](int q) -> float& { return at.value[Atom_Tables::Index(1, q)]; };
    V(1) = 0.1f, V(2) = 0.2f, V(3) = 0.3f, V(4) = 0.4f, V(5) = 1.0f;
    // The three moment slots are filled on different scales by the sign of Jbt: 1.5, -0.5, 2.0 for
    // a positive value, 2.5, 40, 60 for a negative one. The derivative test picks its step sizes
    // to match.
    if (jbt > 0) V(6) = 1.5f, V(7) = -0.5f, V(8) = 2.0f;
    else V(6) = 2.5f, V(7) = 40.0f, V(8) = 60.0f;
    j.formf.ISPC(1, 2, 1) = 1;
    j.formf.Species(1, 1).FFV = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
    // Comes last, so that nothing computed from the former phase contents is reused after the
    // edits above.
    Clear_Structure_Caches(j);
}

// Phase 1 as a Shubnikov phase (Jbt 10, Isy 2) of the same atom: P 1, the
// identity only; every reflection has both parts (IHKL 2).
void Make_Shubnikov(Cw_Pattern& pat) {
    // Runs first because the lines below overwrite part of what it sets: Jbt goes from 1 to 10 and
    // Nvk from 1 to 0, while the cell, the atom and its moments stay.
    Make_Magnetic(pat, 1);
    Job_State& j = pat.job();
    j.stfac.phase[0].Jbt = 10;
    j.stfac.phase[0].Isy = 2;
    j.phase.phase[0].Nvk = 0;
    auto& mg = j.crystal.phase[0].MGp;
    mg.Multip = 1;
    // The new operator starts zeroed, so setting the three diagonal elements below is enough to
    // make the identity.
    mg.SymOp.assign(1, {});
    mg.MSymOp.assign(1, {});
    for (int i = 0; i < 3; ++i) mg.SymOp[0].Rotation[std::size_t(i)][std::size_t(i)] = 1, mg.MSymOp[0].Rotation[std::size_t(i)][std::size_t(i)] = 1;
    j.formf.ISPC(1, 1, 1) = 2;
    j.formf.Species(2, 1).FFV = {};
    // The only non-zero entry of species 2. Its square, about 0.893, is the ceiling the test below
    // puts on the non-magnetic part of the intensity.
    j.formf.Species(2, 1).FFV[8] = 0.945f;
    for (int k = 1; k <= pat.nref; ++k) j.work.refl.IHKL(std::size_t(k - 1), 0) = 2;
    Clear_Structure_Caches(j);
}

TEST(ReflWidthsCwMagnetic, ShubnikovPhaseGivesBothPartsAndKeepsTheMagneticOne) {
    Cw_Pattern pat(5, false, false, false);
    Make_Shubnikov(pat);
    Job_State& j = pat.job();
    for (int k = 1; k <= pat.nref; ++k) {
        Width_Result r;
        REFL_WIDTHS_CW(j, k, 1, r);
        const float ff = j.work.refl.FF(std::size_t(k - 1), 0);
        // The magnetic parts sit in the last MaxREFLX rows of BK: reflection 1 is at row MaxPOINT
        // - MaxREFLX and reflection MaxREFLX would be at MaxPOINT - 1.
        const float mag = j.work.point.BK(std::size_t(j.dims.MaxPOINT - j.dims.MaxREFLX + k - 1), 0);
        EXPECT_GT(mag, 0.0f);
        // The nuclear part of one atom, (b exp(-B s^2))^2, beside the magnetic one.
        EXPECT_GT(ff - mag, 0.0f);
        // The exponential factor cannot exceed 1 for the positive B of 0.4, so b squared bounds
        // the difference; the 1e-6 leaves room for float rounding.
        EXPECT_LT(ff - mag, 0.945f * 0.945f * (1 + 1e-6f));
    }
    EXPECT_EQ(Pending_Message(j).find("STFAC"), std::string::npos) << Pending_Message(j);
}

TEST(ReflWidthsCwMagnetic, IntensityAndMagneticPartFromTheKernel) {
    for (int jbt : {1, -1}) {
        SCOPED_TRACE(jbt);
        Cw_Pattern pat(5, false, false, false);
        Make_Magnetic(pat, jbt);
        Job_State& j = pat.job();
        for (int k = 1; k <= pat.nref; ++k) {
            Width_Result r;
            REFL_WIDTHS_CW(j, k, 1, r);
            const float ff = j.work.refl.FF(std::size_t(k - 1), 0);
            EXPECT_GT(ff, 0.0f);
            // With no nuclear part in these phases, the stored magnetic part has to equal the
            // whole intensity.
            EXPECT_FLOAT_EQ(j.work.point.BK(std::size_t(j.dims.MaxPOINT - j.dims.MaxREFLX + k - 1), 0), ff);
        }
        EXPECT_EQ(Pending_Message(j).find("STFAC"), std::string::npos) << Pending_Message(j);
    }
}

TEST(ReflWidthsCwMagnetic, MomentDerivativesOfTheProfileFollowTheValue) {
    for (int jbt : {1, -1, 10}) {
        SCOPED_TRACE(jbt);
        Cw_Pattern pat(5, false, false, false, 4);
        if (jbt == 10) Make_Shubnikov(pat);
        else Make_Magnetic(pat, jbt);
        Job_State& j = pat.job();
        pat.job().patt.pattern[0].Wdt = 400.0f;
        // Counted from 1, as parameter numbers are; the loop over the added parameters subtracts 1
        // to get its index.
        const int first = int(pat.params.size()) + 1;
        for (int q : {6, 7, 8, 4}) {
            const std::size_t idx = Atom_Tables::Index(1, q);
            // Must be read before the push_back below: with n parameters present the new one gets
            // number n + 1, which is its place in the list once added.
            j.atoms.number[idx] = int(pat.params.size()) + 1;
            j.atoms.code[idx] = 1.0f;
            pat.params.push_back({"atom slot " + std::to_string(q),
                                  [idx](Job_State& jj) -> float& { return jj.atoms.value[idx]; },
                                  q == 4 ? 2e-2f : (jbt < 0 && q > 6 ? 0.5f : 1e-2f), {}});
        }
        std::vector<float> an;
        // Taken before any slot is shifted, so the analytic derivatives belong to the centre of
        // each difference below.
        const std::vector<float> y0 = pat.Compute(&an);
        const float ymax = *std::max_element(y0.begin(), y0.end());
        ASSERT_GT(ymax, 0.0f);
        for (std::size_t p = std::size_t(first - 1); p < pat.params.size(); ++p) {
            const auto& par = pat.params[p];
            const float v = par.value(j);
            par.value(j) = v + par.step;
            // Needed after every change of a slot, or the next Compute could reuse structure
            // factors of the previous value.
            Clear_Structure_Caches(j);
            const std::vector<float> yp = pat.Compute();
            par.value(j) = v - par.step;
            Clear_Structure_Caches(j);
            const std::vector<float> ym = pat.Compute();
            // Restores the saved value exactly instead of adding the step back, so no rounding
            // error carries into the next parameter.
            par.value(j) = v;
            Clear_Structure_Caches(j);
            float big = 0.0f, worst = 0.0f;
            for (int i = 0; i < Cw_Pattern::Npts; ++i) {
                // Central difference: a step of 0.01 divides the change by 0.02, and the error
                // falls with the square of the step.
                const float num = (yp[std::size_t(i)] - ym[std::size_t(i)]) / (2.0f * par.step);
                // Derivatives are stored one parameter after another, Npts values each, so
                // parameter index 2 starts at 2 * Npts.
                const float a = an[std::size_t(i) + std::size_t(Cw_Pattern::Npts) * p];
                big = std::max(big, std::abs(num));
                worst = std::max(worst, std::abs(num - a));
            }
            // Without this a parameter with no effect on the profile would pass the comparison
            // with zeros on both sides.
            EXPECT_GT(big, 0.0f) << par.name;
            // The worst point may be off by 0.5 % of the largest slope plus a small floor for
            // rounding: a slope of 200 and a peak of 1000 allow 1.001.
            EXPECT_LE(worst, 5e-3f * big + 1e-6f * ymax) << par.name;
        }
    }
}

}  // namespace
}  // namespace Korvel

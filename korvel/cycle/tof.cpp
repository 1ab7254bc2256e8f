// REFL_WIDTHS_TOF and PROFILE_TOF. The width routine runs on any thread of
// the width pass and writes only its reflection's entries; the profile
// routine reads the job only.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "cycle/cw_general.hpp"
#include "cycle/microstructure.hpp"
#include "cycle/reflection_f2.hpp"
#include "cycle/tof.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/profile_finger.hpp"
#include "math/tof_profiles.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/microstructure_model.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Converts between a Gaussian's standard deviation and its full width at half maximum. The width
// routine forms HG as Fwhm_Sigma * sqrt(sigma2) and the profile routine forms it again as
// sqrt(Eight_Ln2 * sigma2), so the two constants must describe the same ratio (about 2.3548, whose
// square is 5.545).
constexpr float Fwhm_Sigma = Tof_Fwhm_Sigma;
constexpr float Eight_Ln2 = 5.5451775f;

// Collects the derivative entries of one reflection into its Width_Result. A role names the
// quantity a parameter acts on (position, sigma2, gamma and so on), and the profile routine later
// multiplies each entry by the factor of its role.
struct Tof_Row {
    Width_Result& r;
    int nparam;
    // Roles (bit of each) whose width is held at its floor: it does not
    // move with their parameters, whose entries are dropped.
    std::uint32_t held = 0;
    // Roles that received an entry.
    std::uint32_t added = 0;
    // One bit for each role in a 32-bit word, so the numeric value of a role has to stay below 32.
    static std::uint32_t Bit(Tof_Role role) { return std::uint32_t(1) << unsigned(role); }
    // Must come before the first Add of the role: entries already pushed are not taken back.
    void Hold(Tof_Role role) { held |= Bit(role); }
    bool Has(Tof_Role role) const { return (added & Bit(role)) != 0; }
    // Drops an entry whose parameter is not refined (number 0 or below), whose number lies beyond
    // the parameter count, whose value is 0 or whose role is held. A dropped entry does not count
    // for Has either. The three vectors grow together, so one index reads number, value and role
    // of the same entry.
    void Add(int number, float value, Tof_Role role) {
        if (number <= 0 || number > nparam || value == 0.0f || (held & Bit(role))) return;
        r.deriv_number.push_back(number);
        r.deriv_value.push_back(value);
        r.deriv_role.push_back(std::uint8_t(role));
        added |= Bit(role);
    }
};

inline float& F(Role_Factors& f, Tof_Role r) { return f[std::size_t(r)]; }

// d omega/d eta of a shape at eta = 0 with its Lorentzian part on (L - G):
// the derivative alone, the value stays the Gaussian one of the switch.
template <class Shape>
float Tof_Lorentzian_Share(Shape shape) {
    // Only the eta derivative is wanted; v takes the shape's value and is discarded. A shape that
    // returns false gives 0.
    float v = 0.0f;
    tof_profiles::Tof_Derivatives e;
    return shape(v, e) ? e.D_Eta : 0.0f;
}

bool Tof_Code(int npr) { return Profile_Code_Served(Stfac_Caller::Time_Of_Flight, npr); }

// The intensity factor's Lorentz term of a reflection at d (the set-up's
// arguments: the bank's sin(theta), the position Dtt1 d).
float Lp_Tof(const Job_State& job, int ph, int n, float d, float dtt1) {
    // The slot holds 2 sin(theta), not an angle. For a bank at 90 degrees it is 1.414, so sn and
    // cs are both 0.707. The max keeps the root real when rounding lifts sn above 1.
    const float sn = 0.5f * Global(job, Global_Slot::TOF_2Theta, n),
                cs = std::sqrt(std::max(0.0f, 1.0f - sn * sn));
    return LP_FACTOR(job, ph, n, d, sn, cs, dtt1 * d, 1);
}

}  // namespace

// Computes position, exponentials, widths, F^2 and derivative entries of reflection k in pattern n
// (both counted from 1) and leaves them in the work arrays and in r for PROFILE_TOF. r.computed is
// set only once everything is in place; the early returns do not set it, and PROFILE_TOF skips a
// reflection without it.
void REFL_WIDTHS_TOF(Job_State& job, int k, int n, Width_Result& r) {
    Decoded_Reflection id;
    const int ph = Start_Reflection(job, k, n, r, id);
    if (ph == 0) return;
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    auto& refl = job.work.refl;
    const int npr = job.phase.In_Pattern(ph, n).Npr;
    // The set-up refused the other codes before the first cycle.
    if (!Tof_Code(npr)) return;
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const Irf_Entry& irf = job.irf.pattern[col];
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    // P and G read values, N and GN the matching refined-parameter numbers, which Add tests before
    // it stores anything.
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    auto G = [&](int g) { return Global(job, g, n); };
    auto GN = [&](int g) { return Global_Number(job, g, n); };

    const float cA = P(Phase_Slot::Cell_A), cB = P(Phase_Slot::Cell_B), cC = P(Phase_Slot::Cell_C);
    int m = 0;
    std::array<float, 5> s{};
    // A reflection marked here has five slots of its own starting at m: additions to sigma2, to
    // gamma and to the position, then the d^2 coefficients of sigma2 and of gamma. The entries for
    // N(m) to N(m + 4) below follow the same order. For other reflections m stays 0 and s adds
    // nothing.
    if (refl.SPEC_REF(row, col) != 0) {
        m = refl.ICOD(row, col);
        for (int j = 0; j < 5; ++j) s[std::size_t(j)] = P(m + j);
    }
    const Scattering_Vector sv = Reflection_Vector(job, ph, n, k, {id.h, id.k, id.l});
    const std::array<float, 3> h = sv.h;
    const float H1 = h[0], H2 = h[1], H3 = h[2];
    const float Q = sv.Q;
    // Written as a negation so that a Q that is not a number leaves here too, before the root and
    // the division.
    if (!(Q > 0.0f)) return;
    const float d = 1.0f / std::sqrt(Q), d2 = d * d;
    // Bragg's law, with the slot holding 2 sin(theta): 1.414 and d = 2 give a wavelength of 2.83.
    const float lambda = G(Global_Slot::TOF_2Theta) * d;

    // Totals: the control file's values plus the resolution file's.
    const float zero = G(Global_Slot::Zero) + irf.Zero_i, dtt1 = G(Global_Slot::Dtt1) + irf.Dtt1_i,
                dtt2 = G(Global_Slot::Dtt2) + irf.Dtt2_i;
    const float zerot = G(Global_Slot::Ztherm) + irf.Zerot_i, dtt1t = G(Global_Slot::Dtt1t) + irf.Dtt1t_i,
                dtt2t = G(Global_Slot::Dtt2t) + irf.Dtt2t_i;
    const float xt = G(Global_Slot::Xcross) + irf.xcross_i, wt = G(Global_Slot::Wcross) + irf.wcross_i;
    const float sig2 = irf.Sig2_i + P(Phase_Slot::Sig2), sig1 = irf.Sig1_i + P(Phase_Slot::Sig1),
                sig0 = irf.Sig0_i + P(Phase_Slot::Sig0);
    const float gam2 = irf.Gamma2_i + P(Phase_Slot::Gam2), gam1 = irf.Gamma1_i + P(Phase_Slot::Gam1),
                gam0 = irf.Gamma0_i + P(Phase_Slot::Gam0);
    const Rise_Decay rise = Profile_Of(npr).rise_decay;
    // Without a rise and decay the coefficients below are 0 and their slots are not read, so alpha
    // and beta stay 0.
    const bool ab = rise != Rise_Decay::None;
    const float a0 = ab ? irf.Alpha0_i + P(Phase_Slot::Alpha0) : 0.0f,
                a1 = ab ? irf.Alpha1_i + P(Phase_Slot::Alpha1) : 0.0f;
    const float b0 = ab ? irf.Beta0_i + P(Phase_Slot::Beta0) : 0.0f,
                b1 = ab ? irf.Beta1_i + P(Phase_Slot::Beta1) : 0.0f;
    const float a0t = ab ? irf.Alpha0t_i + P(Phase_Slot::Alph0t) : 0.0f,
                a1t = ab ? irf.Alpha1t_i + P(Phase_Slot::Alph1t) : 0.0f;
    const float b0t = ab ? irf.Beta0t_i + P(Phase_Slot::Beta0t) : 0.0f,
                b1t = ab ? irf.Beta1t_i + P(Phase_Slot::Beta1t) : 0.0f;

    // Layer broadening off the layer axis.
    float tl = 0.0f;
    const float rstar[3] = {std::sqrt(cA), std::sqrt(cB), std::sqrt(cC)};
    auto nint = [](float x) { return int(std::lround(x)); };
    // A reflection along the layer axis gets no layer broadening. The indices are floats and are
    // rounded before the test: with axis 1, (2, 0.3, 0) still counts as along the axis and tl
    // stays 0. The square of rstar is the cell coefficient itself, so for axis 1 tl is H1 * cA *
    // d.
    switch (pe.Layer_Axis) {
        case 1: if (!(nint(H2) == 0 && nint(H3) == 0)) tl = H1 * rstar[0] * rstar[0] * d; break;
        case 2: if (!(nint(H1) == 0 && nint(H3) == 0)) tl = H2 * rstar[1] * rstar[1] * d; break;
        case 3: if (!(nint(H1) == 0 && nint(H2) == 0)) tl = H3 * rstar[2] * rstar[2] * d; break;
        default: break;
    }
    const float Hlay = dtt1 * d2 * tl;

    const Metric3 M = Phase_Metric(job, ph, n);
    std::optional<Microstructure_Model> own;
    const Microstructure_Model& micro = Phase_Micro(job, ph, n, own);
    Micro_Values mv;
    // A failure leaves its text in r.stop, and the reflection stays uncomputed.
    if (!Reflection_Microstructure(job, ph, n, k, 1, sv, d, micro, mv)) {
        r.stop = std::string(Strain_Reflections_Text);
        return;
    }
    const float S = mv.S, L = mv.L, dh = mv.shift;
    const auto &sder = mv.sder, &zder = mv.zder, &shder = mv.shder;
    // The strain variance S as a full width. The profile routine reads it back from r.HSS to split
    // the strain derivative between the Gaussian and the Lorentzian width.
    const float hss = Fwhm_Sigma * std::sqrt(std::fabs(S));
    r.HSS = hss;

    // Position and the exponentials' coefficients.
    float T = 0.0f, alpha = 0.0f, beta = 0.0f, w = 0.0f, phi = 0.0f, Te = 0.0f, Tt = 0.0f, dTdd = 0.0f;
    float a13 = 0.0f, b13 = 0.0f;
    if (rise == Rise_Decay::Crossover) {
        Te = zero + dtt1 * d;
        Tt = zerot - dtt2t / d + dtt1t * d;
        // w weighs the two branches, Te with weight w and Tt with 1 - w. With xt = 0.5 and d = 2,
        // u is 0 and both weigh one half. phi is the derivative of T with respect to u; the Xcross
        // and Wcross entries and dTdd use it through the chain rule.
        const float u = wt * (xt - 1.0f / d);
        w = 0.5f * tof_profiles::Erfcc(u);
        phi = 0.5f * (Te - Tt) * tof_profiles::Erfccp(u);
        T = s[2] + w * Te + (1.0f - w) * Tt;
        // The blended coefficients are reciprocals of alpha and beta, hence the factor -alpha^2 or
        // -beta^2 in their derivative entries.
        alpha = 1.0f / ((1.0f - w) * (a0t - a1t / d) + w * (a0 + a1 * d));
        beta = 1.0f / ((1.0f - w) * (b0t - b1t / d) + w * (b0 + b1 * d));
        dTdd = w * dtt1 + (1.0f - w) * (dtt1t + dtt2t / d2) + wt * phi / d2;
    } else {
        // T leaves out zero and the dtt2 term here; r.position adds them below. The crossover T
        // already holds its zeros, so there r.position is T as it stands.
        T = dh + refl.SL_I(row, col) + s[2] + dtt1 * d;
        if (rise == Rise_Decay::Jorgensen) {
            alpha = a0 + a1 / d + refl.ALFI(row, col);
            beta = b0 + b1 / (d2 * d2) + refl.BETI(row, col);
        } else if (rise == Rise_Decay::Ikeda_Carpenter) {
            a13 = 1.0f / (a0 + a1 * lambda);
            b13 = 1.0f / b0;
            alpha = a13 + refl.ALFI(row, col);
            beta = b13 + refl.BETI(row, col);
        }
        dTdd = dtt1 + 2.0f * dtt2 * d;
    }
    // The intensity factor follows the reflection's d as the cell moves.
    const float d_before = refl.REFS(row, 3, col);
    const float lp = Lp_Tof(job, ph, n, d, dtt1);
    if (lp > 0.0f && d_before > 0.0f && d_before != d) {
        const float before = Lp_Tof(job, ph, n, d_before, dtt1);
        // The factor is rescaled, not rebuilt, so its other parts survive. If the Lorentz term
        // goes from 2.0 to 2.1, the factor is multiplied by 1.05, and the ratios of successive
        // cycles chain correctly because the d kept is the one of the last rescaling.
        if (before > 0.0f && std::isfinite(lp / before)) refl.REFS(row, 2, col) *= lp / before;
    }
    float lp_dQ = 0.0f;   // d ln(LP) / d(1/d^2)
    if (lp > 0.0f) {
        // A central difference gives d ln(LP)/dd, and dd/dQ = -d^3 / 2 turns it into a derivative
        // in Q = 1/d^2. For a term growing as d^4 at d = 2 the slope is about 4/2 = 2, times -4
        // gives -8.
        const float e = 1.0e-3f * d;
        lp_dQ = (Lp_Tof(job, ph, n, d + e, dtt1) - Lp_Tof(job, ph, n, d - e, dtt1)) / (2.0f * e * lp) * (-0.5f * d2 * d);
        if (!std::isfinite(lp_dQ)) lp_dQ = 0.0f;
    }
    refl.REFS(row, 1, col) = T;
    refl.REFS(row, 3, col) = d;
    refl.REFS(row, 4, col) = alpha;
    refl.REFS(row, 5, col) = beta;
    // A code without a rise and decay has no exponentials.
    r.neg_alpha = ab && !(alpha > 0.0f);
    r.neg_beta = ab && !(beta > 0.0f);
    r.phase = ph;
    // With zero = -5, dtt1 d = 10000 and dtt2 d^2 = 8 and no other shifts, T is 10000 and the
    // position 10003.
    r.position = rise == Rise_Decay::Crossover ? T : zero + T + dtt2 * d2;

    // Widths.
    const float xi = P(Phase_Slot::LorStr);
    // A polynomial in d^2: at d = 2 Sig-0 counts once, Sig-1 four times and Sig-2 sixteen times,
    // as in the entries for these slots. The layer width is a full width and is divided by 8 ln 2
    // to become a variance. Strain enters with (1 - xi)^2 here and with xi in gamma.
    float sigma2 = s[0] + refl.GGI(row, col) + sig0 + Hlay * Hlay / Eight_Ln2 +
                   (s[3] + sig1 + (sig2 + P(Phase_Slot::Z1)) * d2 + (1.0f - xi) * (1.0f - xi) * S) * d2;
    float gamma = s[1] + gam0 + (s[4] + L + gam2) * d2 + (gam1 + P(Phase_Slot::LStr) + xi * hss) * d +
                  refl.CCI(row, col);
    // Taken before the floors below replace the values; afterwards neither width would be negative
    // and the holds could not be decided.
    const bool sigma2_held = sigma2 < 0.0f, gamma_held = gamma < 0.0f;
    if (sigma2 < 0.0f) {
        r.neg_gauss = true;
        r.listing += std::string(Tof_Neg_Gauss_Text) + LTCX_Format::Fmt_F_Wide(sigma2, 8, 3) + " for phase no. " + Fmt_I(ph, 4) +
                     " at TOF:" + Fmt_F(T, 14, 4) + " Fixing to HG=1.0e-10\n";
        sigma2 = 1.0e-10f;
    }
    if (gamma < 0.0f) {
        r.neg_lorentz = true;
        r.listing += std::string(Tof_Neg_Lorentz_Text) + LTCX_Format::Fmt_F_Wide(gamma, 8, 3) + " for phase no. " + Fmt_I(ph, 4) +
                     " at TOF:" + Fmt_F(T, 14, 4) + " Fixing to HL=1.0e-10\n";
        gamma = 1.0e-10f;
    }
    refl.HALFG(row, col) = sigma2;
    refl.HALFL(row, col) = gamma;
    const float HG = Fwhm_Sigma * std::sqrt(sigma2);
    float H = HG, eta = 0.0f;
    // Above the switch Gaussian and Lorentzian widths combine into one H and eta; otherwise H is
    // the Gaussian width and eta 0. PROFILE_TOF repeats this test on the stored gamma, so both
    // must use the same threshold.
    const bool lorentzian = gamma > Tof_Lorentzian_Switch;
    if (lorentzian) TCH_FWHM_ETA(HG, gamma, H, eta);
    refl.GAM(row, col) = eta;
    refl.REFS(row, 0, col) = H;

    // F^2 by the structure type, then the sample correction.
    const int nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
    // Each thread keeps its own buffer, so the width pass need not allocate for every reflection.
    // It is cleared each time because it still holds the previous reflection's derivatives, and
    // has at least one element even without parameters.
    thread_local std::vector<float> kernel;
    kernel.assign(std::size_t(std::max(nparam, 1)), 0.0f);
    // Q / 4 is (sin(theta)/lambda)^2, since Q = 1/d^2.
    const float F2 = Reflection_F2(job, Stfac_Caller::Time_Of_Flight, {k, n, ph, h, {id.h, id.k, id.l}, Q / 4.0f},
                                   kernel, nparam > 0);
    refl.FF(row, col) = F2;
    const Hkl3 g{H1, H2, H3};
    float I = F2;
    Tof_Row out{r, nparam};
    // Holds go in before any entry is added, the sample correction's included.
    if (sigma2_held) out.Hold(Tof_Role::Sigma2);
    if (gamma_held) out.Hold(Tof_Role::Gamma);
    if (nparam == 0) {
        PREF_ORIENT_TOF(job, n, k, ph, Q, Q / 4.0f, g, M, I, 0);
        r.computed = true;
        return;
    }
    Sample_Correction_Row(job, kernel, nparam, [&] { PREF_ORIENT_TOF(job, n, k, ph, Q, Q / 4.0f, g, M, I, 1); },
                          [&](int p, float value) { out.Add(p, value, Tof_Role::Intensity); });

    // The derivative table: Fc^2 times the derivative of the one quantity
    // each parameter acts on.
    using R = Tof_Role;
    // Sign of the position entries. The shapes with exponentials give the derivative with respect
    // to t - T, which falls as T grows, hence -1; the plain shape's derivative is used as one with
    // respect to the position itself.
    const float sT = ab ? -1.0f : 1.0f;
    const float scale = P(Phase_Slot::Scale);
    // The contribution is linear in the scale, so its derivative is the intensity over the scale;
    // a scale of 0 gets no entry, as the quotient would not exist.
    if (scale != 0.0f) out.Add(N(Phase_Slot::Scale), I / scale, R::Intensity);
    if (rise == Rise_Decay::Crossover) {
        out.Add(GN(Global_Slot::Zero), -I * w, R::Position);
        out.Add(GN(Global_Slot::Dtt1), -I * w * d, R::Position);
        out.Add(GN(Global_Slot::Ztherm), -I * (1.0f - w), R::Position);
        out.Add(GN(Global_Slot::Dtt1t), -I * (1.0f - w) * d, R::Position);
        out.Add(GN(Global_Slot::Dtt2t), I * (1.0f - w) / d, R::Position);
        out.Add(GN(Global_Slot::Xcross), -I * wt * phi, R::Position);
        out.Add(GN(Global_Slot::Wcross), -I * (xt - 1.0f / d) * phi, R::Position);
        const float a2 = alpha * alpha, bb2 = beta * beta;
        out.Add(N(Phase_Slot::Alpha0), -I * a2 * w, R::Alpha);
        out.Add(N(Phase_Slot::Alpha1), -I * a2 * w * d, R::Alpha);
        out.Add(N(Phase_Slot::Beta0), -I * bb2 * w, R::Beta);
        out.Add(N(Phase_Slot::Beta1), -I * bb2 * w * d, R::Beta);
        out.Add(N(Phase_Slot::Alph0t), -I * a2 * (1.0f - w), R::Alpha);
        out.Add(N(Phase_Slot::Alph1t), I * a2 * (1.0f - w) / d, R::Alpha);
        out.Add(N(Phase_Slot::Beta0t), -I * bb2 * (1.0f - w), R::Beta);
        out.Add(N(Phase_Slot::Beta1t), I * bb2 * (1.0f - w) / d, R::Beta);
    } else {
        out.Add(GN(Global_Slot::Zero), sT * I, R::Position);
        out.Add(GN(Global_Slot::Dtt1), sT * I * d, R::Position);
        out.Add(GN(Global_Slot::Dtt2), sT * I * d2, R::Position);
        if (rise == Rise_Decay::Jorgensen) {
            out.Add(N(Phase_Slot::Alpha0), I, R::Alpha);
            out.Add(N(Phase_Slot::Beta0), I, R::Beta);
            out.Add(N(Phase_Slot::Alpha1), I / d, R::Alpha);
            out.Add(N(Phase_Slot::Beta1), I / (d2 * d2), R::Beta);
        } else if (rise == Rise_Decay::Ikeda_Carpenter) {
            // Only the reciprocal part depends on the coefficient: ALFI and BETI are added to it
            // afterwards, so the square is that of a13 or b13 and not of alpha or beta.
            out.Add(N(Phase_Slot::Alpha0), -I * a13 * a13, R::Alpha);
            out.Add(N(Phase_Slot::Beta0), -I * b13 * b13, R::Beta);
            out.Add(N(Phase_Slot::Alpha1), -I * a13 * a13 * lambda, R::Alpha);
            // This slot does not act on beta here: it is the kappa that the profile routine reads
            // directly from the parameter.
            out.Add(N(Phase_Slot::Beta1), I, R::Kappa);
        }
        // The microstructure shift is part of T only outside the crossover, so its entries belong
        // in this branch.
        if (micro.ModS != 0) {
            for (int j = 0; j < 3; ++j)
                out.Add(N(Phase_Slot::Shift1 + j), sT * shder[std::size_t(j)] * I, R::Position);
            for (int j = 0; j < 21; ++j)
                out.Add(N(Phase_Slot::Shf1 + j), sT * shder[std::size_t(j)] * I, R::Position);
        }
    }
    // Position against Q: dd/dQ = -d^3 / 2 times dT/dd, which at d = 2 is -4 dTdd. Multiplied by
    // hq, the derivative of Q in each of the six cell coefficients, it gives the cell entries. The
    // cell moves the Lorentz term as well, so each coefficient gets a second entry under
    // Intensity.
    const float Cc = -sT * I * 0.5f * d2 * d * dTdd;
    const float hq[6] = {H1 * H1, H2 * H2, H3 * H3, H2 * H3, H1 * H3, H1 * H2};
    for (int j = 0; j < 6; ++j) {
        out.Add(N(Phase_Slot::Cell_A + j), Cc * hq[j], R::Position);
        out.Add(N(Phase_Slot::Cell_A + j), I * lp_dQ * hq[j], R::Intensity);
    }
    Kvec_Gradient(job, ph, n, sv, [&](int p, float q) {
        out.Add(p, Cc * q, R::Position);
        out.Add(p, I * lp_dQ * q, R::Intensity);
    });
    if (m > 0) {
        out.Add(N(m), I, R::Sigma2);
        out.Add(N(m + 1), I, R::Gamma);
        out.Add(N(m + 2), sT * I, R::Position);
        out.Add(N(m + 3), I * d2, R::Sigma2);
        out.Add(N(m + 4), I * d2, R::Gamma);
    }
    out.Add(N(Phase_Slot::Sig2), I * d2 * d2, R::Sigma2);
    out.Add(N(Phase_Slot::Sig1), I * d2, R::Sigma2);
    out.Add(N(Phase_Slot::Sig0), I, R::Sigma2);
    out.Add(N(Phase_Slot::Z1), I * d2 * d2, R::Sigma2);
    out.Add(N(Phase_Slot::Gam2), I * d2, R::Gamma);
    out.Add(N(Phase_Slot::Gam1), I * d, R::Gamma);
    out.Add(N(Phase_Slot::Gam0), I, R::Gamma);
    out.Add(N(Phase_Slot::LStr), I * d, R::Gamma);
    // Mixing and Strain act on both widths, so these entries carry only the common factor d; the
    // profile routine supplies the rest, including the second d of the sigma2 part.
    out.Add(N(Phase_Slot::LorStr), I * d, R::Mixing);
    for (int j = 0; j < 15; ++j) out.Add(N(Phase_Slot::Strain1 + j), I * d * sder[std::size_t(j)], R::Strain);
    for (int j = 0; j < 9; ++j) out.Add(N(Phase_Slot::L_Size + j), I * d2 * zder[std::size_t(j)], R::Gamma);
    // Below the switch the profile is the Gaussian alone, flat in gamma; a
    // gamma that moves with a refined parameter takes the one-sided
    // derivative at gamma -> 0+, where H = HG and eta = 0: dH/dHL and
    // deta/dHL of the TCH combination there (0.538538 and 1.36603/H). A
    // width held at its floor stays held.
    if (!lorentzian && !gamma_held &&
        (out.Has(R::Gamma) || out.Has(R::Mixing) || (xi != 0.0f && out.Has(R::Strain)))) {
        TCH_DERIVATIVES(H, 0.0f, H, r.tch[0], r.tch[1], r.tch[2], r.tch[3]);
        r.tch_set = true;
    }
    r.computed = true;
}

// Sums the contributions of reflections first to last (counted from 1) at time t and, when asked,
// adds their derivatives to ctx.deriv. It relies on REFL_WIDTHS_TOF having filled the work arrays
// and widths for these reflections. An empty range gives 0.
float PROFILE_TOF(const Job_State& job, int, int n, float t, int first, int last, Point_Context& ctx) {
    if (first <= 0 || last < first) return 0.0f;
    const Pattern_Entry& pf = Pattern(job, n);
    const auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    const bool derivs = std::abs(pf.Job) <= 1 && ctx.deriv != nullptr && ctx.nparam > 0;
    const Irf_Entry& irf = job.irf.pattern[col];
    float yc = 0.0f;
    Role_Factors f{};
    for (int k = first; k <= std::min(last, ctx.nwidths); ++k) {
        const Width_Result& wr = ctx.widths[k - 1];
        if (!wr.computed || wr.phase == 0) continue;
        const std::size_t row = std::size_t(k - 1);
        const int ph = wr.phase;
        const int npr = job.phase.In_Pattern(ph, n).Npr;
        const float d = refl.REFS(row, 3, col), sigma2 = refl.HALFG(row, col), gamma = refl.HALFL(row, col);
        const float eta = refl.GAM(row, col), H = refl.REFS(row, 0, col);
        const float alpha = refl.REFS(row, 4, col), beta = refl.REFS(row, 5, col);
        if (!(H > 0.0f)) continue;
        // The Lorentzian switch, set for every reflection. Below it, a
        // refined gamma takes the one-sided derivative the width routine
        // left (the shape's eta derivative with the Lorentzian part on).
        const bool lorentzian = gamma > Tof_Lorentzian_Switch;
        const bool rising = !lorentzian && derivs && wr.tch_set;
        // These defaults are the pure Gaussian case: H follows HG one to one and gamma moves
        // nothing.
        float dHdHG = 1.0f, dHdg = 0.0f, dEdH = 0.0f, dEdg = 0.0f;
        if (rising) dHdg = wr.tch[1], dEdg = wr.tch[3];
        if (lorentzian && std::abs(pf.Job) <= 1) {
            const float HG = std::sqrt(Eight_Ln2 * sigma2), g = gamma, q = g / H;
            // Derivative of the TCH eta polynomial in q = gamma / H.
            const float ep = 1.36603f - 0.95438f * q + 0.33348f * q * q;
            const float H4 = H * H * H * H;
            // H^5 is a polynomial in HG and gamma, so each derivative is that of the polynomial
            // over 5 H^4. As gamma goes to 0, H becomes HG and dHdHG becomes 5/5 = 1.
            dHdHG = 0.2f / H4 * (5.0f * HG * HG * HG * HG + 10.77076f * HG * HG * HG * g + 7.28529f * HG * HG * g * g +
                                 8.94326f * HG * g * g * g + 0.07842f * g * g * g * g);
            dHdg = 0.2f / H4 * (2.69269f * HG * HG * HG * HG + 4.85686f * HG * HG * HG * g + 13.41489f * HG * HG * g * g +
                                0.31368f * HG * g * g * g + 5.0f * g * g * g * g);
            // dEdH holds gamma fixed, whereas dEdg already includes the change of H with gamma.
            // That is why ms below multiplies dHdHG into both terms while mg adds dE * dEdg as it
            // is.
            dEdH = -ep * q / H;
            dEdg = ep * (1.0f - q * dHdg) / H;
        }
        const float T = wr.position, dt = t - T;
        float omega = 0.0f, dA = 0.0f, dB = 0.0f, dT = 0.0f, dH = 0.0f, dE = 0.0f, dK = 0.0f;
        tof_profiles::Tof_Derivatives td;
        switch (Profile_Of(npr).shape) {
            case Peak_Shape::Back_To_Back_Pseudo_Voigt:
                // A shape that returns false skips the reflection altogether, its intensity as
                // well as its derivatives.
                if (!tof_profiles::Tof_Jorgensen(dt, alpha, beta, H, eta, lorentzian, omega, &td)) continue;
                dA = td.D_Alpha, dB = td.D_Beta, dT = td.D_Dt, dH = td.D_Fwhm, dE = td.D_Eta;
                // omega keeps its Gaussian value; only the eta derivative is replaced, as the call
                // above ran with the Lorentzian part off.
                if (rising) dE = Tof_Lorentzian_Share(
                    [&](float& v, tof_profiles::Tof_Derivatives& e) {
                        return tof_profiles::Tof_Jorgensen(dt, alpha, beta, H, 0.0f, true, v, &e);
                    });
                break;
            case Peak_Shape::Ikeda_Carpenter_Pseudo_Voigt: {
                const float kappa = Phase_Param(job, ph, Phase_Slot::Beta1, n) + irf.Beta1_i;
                if (!tof_profiles::Tof_Jorgensen_Vondreele(dt, d, alpha, beta, H, eta, kappa,
                                                           Global(job, Global_Slot::TOF_2Theta, n),
                                                           lorentzian, omega, &td))
                    continue;
                dA = td.D_Alpha, dB = td.D_Beta, dT = td.D_Dt, dH = td.D_Fwhm, dE = td.D_Eta, dK = td.D_Kappa;
                if (rising) dE = Tof_Lorentzian_Share(
                    [&](float& v, tof_profiles::Tof_Derivatives& e) {
                        return tof_profiles::Tof_Jorgensen_Vondreele(dt, d, alpha, beta, H, 0.0f, kappa,
                                                                     Global(job, Global_Slot::TOF_2Theta, n),
                                                                     true, v, &e);
                    });
                break;
            }
            case Peak_Shape::Tch_Pseudo_Voigt: {
                float dsl = 0.0f, ddl = 0.0f;
                if (!LTCX_PowderProfiles_Finger::Prof_Val(eta, H, 0.0f, 0.0f, t, T, dT, dH, dE, dsl, ddl, omega, false,
                                                          false))
                    continue;
                break;
            }
            default: continue;
        }
        const float per_area = Phase_Param(job, ph, Phase_Slot::Scale, n) * refl.REFS(row, 2, col);
        const float c = per_area * omega;
        yc += (ctx.F2 ? ctx.F2[row] : refl.FF(row, col)) * refl.CORR(row, col) * c;
        if (!derivs) continue;
        // Strain and Mixing are set only under a condition further down, so without the clearing
        // they would keep the previous reflection's values.
        f.fill(0.0f);
        // Far in the Gaussian's tail a width rising from 0 still moves the
        // profile through its Lorentzian share, whose tail is long: there the
        // factors are taken against 1 in place of the profile's value.
        const bool tail = !(omega > 1.0e-10f);
        if (!tail || rising) {
            // The factors are relative to omega because c already contains it. With omega = 0.5
            // and dT = 2 the factor is 4, and 4 * c is 2 * per_area. In the tail inv is 1 and
            // per_area is passed in place of c, which gives the same product without dividing by a
            // tiny omega; the two choices must change together.
            const float inv = tail ? 1.0f : 1.0f / omega;
            // 1.17741 is half of sqrt(8 ln 2), from dHG/dsigma2. With sigma2 = 4, HG is 4.710 and
            // the slope 1.17741 / 2 = 0.589, equal to HG / (2 sigma2).
            const float ms = sigma2 > 0.0f ? (1.17741f / std::sqrt(sigma2)) * dHdHG * (dH + dEdH * dE) * inv : 0.0f;
            const float mg = (dH * dHdg + dE * dEdg) * inv;
            F(f, Tof_Role::Intensity) = tail ? omega : 1.0f;
            F(f, Tof_Role::Sigma2) = ms;
            F(f, Tof_Role::Gamma) = mg;
            F(f, Tof_Role::Position) = dT * inv;
            F(f, Tof_Role::Alpha) = dA * inv;
            F(f, Tof_Role::Beta) = dB * inv;
            F(f, Tof_Role::Kappa) = dK * inv;
            const float xi = Phase_Param(job, ph, Phase_Slot::LorStr, n), h = wr.HSS;
            // h is a divisor, so for a vanishing strain width both factors stay 0.
            if (h >= 1.0e-10f) {
                // 2.7725887 is 4 ln 2: h^2 = 8 ln 2 times S gives dh/dS = 4 ln 2 / h. Times xi
                // this is the gamma part; the other term is the sigma2 part, where d here and d in
                // the entry make the d^2 of the width formula.
                F(f, Tof_Role::Strain) = xi * 2.7725887f * mg / h + ms * (1.0f - xi) * (1.0f - xi) * d;
                const float sq = h / Fwhm_Sigma;
                // More xi raises gamma by h d and lowers sigma2 by 2 (1 - xi) S d^2; sq * sq
                // recovers S from the full width, and one d is in the entry.
                F(f, Tof_Role::Mixing) = h * mg - 2.0f * (1.0f - xi) * ms * sq * sq * d;
            }
        }
        Add_Role_Derivatives(wr, tail ? per_area : c, f, ctx.deriv);
    }
    return yc;
}

}  // namespace Korvel

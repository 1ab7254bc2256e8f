// REFL_WIDTHS_EDX and PROFILE_EDX: energy-dispersive patterns.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "cycle/cw_general.hpp"
#include "cycle/microstructure.hpp"
#include "cycle/profile_shapes.hpp"
#include "cycle/reflection_f2.hpp"
#include "cycle/tof.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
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
#include "state/profile_point.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

bool Edx_Code(int npr) { return Profile_Code_Served(Stfac_Caller::Energy_Dispersive, npr); }

// The intensity factor's Lorentz term at d (the set-up's arguments).
float Lp_Edx(const Job_State& job, int ph, int n, float d, float dtt1) {
    // The position dtt1 / d goes in as the energy argument, so the numerical slope taken further
    // down moves d and the energy together.
    return LP_FACTOR(job, ph, n, d, 0.0f, 1.0f, dtt1 / d, 1);
}

}  // namespace

// Prepares reflection k of pattern n for PROFILE_EDX: its position, widths, F2 and, when
// parameters are refined, one derivative entry per parameter and role. The early returns leave
// before computed is set to true, and PROFILE_EDX skips a reflection without it. An unserved
// profile code or a failed microstructure also fills r.stop.
void REFL_WIDTHS_EDX(Job_State& job, int k, int n, Width_Result& r) {
    Decoded_Reflection id;
    const int ph = Start_Reflection(job, k, n, r, id);
    if (ph == 0) return;
    const int wl = id.wavelength == 2 ? 2 : 1;
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    auto& refl = job.work.refl;
    const int npr = job.phase.In_Pattern(ph, n).Npr;
    if (!Edx_Code(npr)) {
        r.stop = std::string(Illegal_Profile_Text);
        return;
    }
    const Irf_Entry& irf = job.irf.pattern[col];
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    auto N = [&](int slot) { return Phase_Param_Number(job, ph, slot, n); };
    const Scattering_Vector sv = Reflection_Vector(job, ph, n, k, {id.h, id.k, id.l});
    const std::array<float, 3> h = sv.h;
    const float H1 = h[0], H2 = h[1], H3 = h[2];
    const float Q = sv.Q;
    // The negated test also turns away a Q that is not a number, before the square root and the
    // divisions by d.
    if (!(Q > 0.0f)) return;
    const float d = 1.0f / std::sqrt(Q);
    const float dtt1 = Global(job, Global_Slot::Dtt1, n) + irf.Dtt1_i,
                dtt2 = Global(job, Global_Slot::Dtt2, n) + irf.Dtt2_i;
    // Energy goes as 1/d: with dtt1 = 20 and d = 2 the peak lies at 10. The width terms below are
    // polynomials in this E0, without shift, zero or dtt2.
    const float E0 = dtt1 / d;
    r.TANN = E0;

    const Metric3 M = Phase_Metric(job, ph, n);
    std::optional<Microstructure_Model> own;
    const Microstructure_Model& micro = Phase_Micro(job, ph, n, own);
    Micro_Values mv;
    if (!Reflection_Microstructure(job, ph, n, k, wl, sv, d, micro, mv)) {
        r.stop = std::string(Strain_Reflections_Text);
        return;
    }
    const float S = mv.S, L = mv.L, dh = mv.shift;
    const auto &sder = mv.sder, &zder = mv.zder, &shder = mv.shder;
    const float xi = P(Phase_Slot::LorStr), X = P(Phase_Slot::X), Y = P(Phase_Slot::Y);
    // S may be negative, so the root is of its size; the sign comes back in the derivative (sg
    // below).
    const float hss = std::sqrt(std::fabs(S));
    const Profile_Code& code = Profile_Of(npr);
    const bool tch = code.width == Width_Rule::Tch, eta_pv = code.shape == Peak_Shape::Pseudo_Voigt;
    float Lp = 0.0f, Sp = S, Lx = 0.0f;
    if (tch) {
        Lp = L + Y;
        // The strain width is split linearly between the two parts. With S = 4 and xi = 0.25 the
        // Gaussian part is 0.5625 * 4 = 2.25, a width of 1.5, and the Lorentzian one 2 * 0.25 =
        // 0.5; together they give sqrt(S) = 2.
        Sp = (1.0f - xi) * (1.0f - xi) * S;
        r.HSS = hss;
        Lx = hss * xi + X;
    }
    const float T = dh + E0;
    // The intensity factor follows the reflection's d as the cell moves.
    const float d_before = refl.REFS(row, 3, col);
    // d_before has to be read before REFS takes the new d below. The stored factor is multiplied
    // by the ratio of new to old, so a term going from 2.0 to 2.1 scales it by 1.05, and a second
    // pass at the same d changes nothing.
    const float lp = Lp_Edx(job, ph, n, d, dtt1);
    if (lp > 0.0f && d_before > 0.0f && d_before != d) {
        const float before = Lp_Edx(job, ph, n, d_before, dtt1);
        if (before > 0.0f && std::isfinite(lp / before)) refl.REFS(row, 2, col) *= lp / before;
    }
    float lp_dQ = 0.0f;
    if (lp > 0.0f) {
        const float e = 1.0e-3f * d;
        // The relative slope of the Lorentz term in Q: a central difference over d plus and minus
        // 0.1 %, divided by the term, times dd/dQ = -d^3 / 2 (from d = 1/sqrt(Q); -4 at d = 2).
        lp_dQ = (Lp_Edx(job, ph, n, d + e, dtt1) - Lp_Edx(job, ph, n, d - e, dtt1)) / (2.0f * e * lp) * (-0.5f * d * d * d);
        if (!std::isfinite(lp_dQ)) lp_dQ = 0.0f;
    }
    refl.REFS(row, 1, col) = T;
    refl.REFS(row, 3, col) = d;
    r.phase = ph;
    // REFS keeps T without the zero and dtt2 terms, while the profile is centred on this full
    // position.
    r.position = Global(job, Global_Slot::Zero, n) + T + dtt2 / (d * d);

    const float G2 = refl.GGI(row, col) + P(Phase_Slot::W) + P(Phase_Slot::G_Size) + P(Phase_Slot::V) * E0 +
                     (P(Phase_Slot::U) + Sp) * E0 * E0;
    float HG = 1.0e-10f;
    bool hl_held = false;
    if (G2 >= 0.0f) {
        // A G2 of exactly 0 is accepted here and gives a width of 0; a negative one, or one that
        // is not a number, takes the floor, and add then drops the Gauss2 entries by the same
        // test.
        HG = std::sqrt(G2);
    } else {
        r.neg_gauss = true;
        r.listing += std::string(Neg_Gauss_Text) + Fmt_F(T, 8, 3) + " for phase no. " + Fmt_I(ph, 4) +
                     " -> Fixing to HG=1.0e-10\n";
    }
    refl.HALFG(row, col) = HG;
    float H = HG;
    if (tch) {
        // Only the strain share and X grow with E0; the size term L and Y enter through Lp as a
        // constant width.
        float HL = Lx * E0 + refl.CCI(row, col) + Lp;
        if (HL < 0.0f) {
            HL = 1.0e-10f;
            hl_held = true;
            r.neg_lorentz = true;
            r.listing += std::string(Edx_Neg_Lorentz_Text) + Fmt_F(T, 8, 3) + " for phase no. " + Fmt_I(ph, 4) +
                         " -> Fixing to HL=1.0e-10\n";
        }
        refl.HALFL(row, col) = HL;
        float eta = 0.0f;
        TCH_FWHM_ETA(HG, HL, H, eta);
        refl.GAM(row, col) = eta;
    }
    // The total width, which PROFILE_EDX reads back: the combined one for a Tch code, otherwise
    // the Gaussian width alone.
    refl.REFS(row, 0, col) = H;

    const int nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
    thread_local std::vector<float> kernel;
    // The buffer is kept by the thread from one reflection to the next, so it is cleared here each
    // time; at least one element keeps it from being empty when nothing is refined.
    kernel.assign(std::size_t(std::max(nparam, 1)), 0.0f);
    // Q / 4 is (sin(theta)/lambda)^2, since Q = 1/d^2.
    const float F2 = Reflection_F2(job, Stfac_Caller::Energy_Dispersive, {k, n, ph, h, {id.h, id.k, id.l}, Q / 4.0f},
                                   kernel, nparam > 0);
    refl.FF(row, col) = F2;
    const Hkl3 g{H1, H2, H3};
    float I = F2;
    if (nparam == 0) {
        PREF_ORIENT_EDX(job, n, k, ph, Q, Q / 4.0f, g, M, I, 0);
        r.computed = true;
        return;
    }
    // A width held at its floor does not move with the parameters of its
    // role: their entries are dropped.
    auto add = [&](int number, float value, Cw_Role role) {
        if (number <= 0 || number > nparam || value == 0.0f) return;
        // This test comes before lorentz_moves is set, so a Lorentzian width held at its floor
        // does not by itself ask for the far-tail derivatives in PROFILE_EDX.
        if ((role == Cw_Role::Gauss2 && !(G2 >= 0.0f)) || (role == Cw_Role::Lorentz && hl_held)) return;
        r.lorentz_moves = r.lorentz_moves || role == Cw_Role::Lorentz || role == Cw_Role::Eta;
        r.deriv_number.push_back(number);
        r.deriv_value.push_back(value);
        r.deriv_role.push_back(std::uint8_t(role));
    };
    Sample_Correction_Row(job, kernel, nparam, [&] { PREF_ORIENT_EDX(job, n, k, ph, Q, Q / 4.0f, g, M, I, 1); },
                          [&](int p, float value) { add(p, value, Cw_Role::Intensity); });
    using R = Cw_Role;
    const float scale = P(Phase_Slot::Scale);
    // PROFILE_EDX multiplies every entry by the scale, so it is divided out here: I = 50 at scale
    // 0.5 gives 100, which becomes 50 again there. A scale of 0 gets no entry, as the quotient
    // does not exist.
    if (scale != 0.0f) add(N(Phase_Slot::Scale), I / scale, R::Intensity);
    if (micro.ModS != 0) {
        for (int j = 0; j < 3; ++j) add(N(Phase_Slot::Shift1 + j), shder[std::size_t(j)] * I, R::Position);
        for (int j = 0; j < 21; ++j) add(N(Phase_Slot::Shf1 + j), shder[std::size_t(j)] * I, R::Position);
    }
    // The squared Gaussian width, then the Lorentzian one of code 7.
    add(N(Phase_Slot::U), I * E0 * E0, R::Gauss2);
    add(N(Phase_Slot::V), I * E0, R::Gauss2);
    add(N(Phase_Slot::W), I, R::Gauss2);
    add(N(Phase_Slot::G_Size), I, R::Gauss2);
    if (tch) {
        const float sg = S >= 0.0f ? 1.0f : -1.0f;
        // The derivative of xi * sqrt(|S|) * E0 by S. With S = 4, xi = 0.25 and E0 = 10 it is 0.25
        // * 10 * 0.5 / 2 = 0.625; at S = 0 the slope has no finite value and 0 is used.
        const float lq = hss > 0.0f ? xi * E0 * sg * 0.5f / hss : 0.0f;
        for (int j = 0; j < 15; ++j) {
            // One strain parameter gets two entries, by its Gaussian share and by its Lorentzian
            // one. Both must follow the split of Sp and Lx above.
            add(N(Phase_Slot::Strain1 + j), (1.0f - xi) * (1.0f - xi) * E0 * E0 * sder[std::size_t(j)] * I,
                R::Gauss2);
            add(N(Phase_Slot::Strain1 + j), lq * sder[std::size_t(j)] * I, R::Lorentz);
        }
        add(N(Phase_Slot::LorStr), -2.0f * (1.0f - xi) * S * E0 * E0 * I, R::Gauss2);
        add(N(Phase_Slot::LorStr), hss * E0 * I, R::Lorentz);
        add(N(Phase_Slot::X), E0 * I, R::Lorentz);  // HL = (X + ...) E0
        add(N(Phase_Slot::Y), I, R::Lorentz);
        if (micro.Size_Model != 0 || micro.Str == 2 || micro.Str == 3)
            for (int j = 0; j < 9; ++j) add(N(Phase_Slot::L_Size + j), zder[std::size_t(j)] * I, R::Lorentz);
    } else {
        // Without a Lorentzian part Sp is the whole of S, so the strain acts on the squared
        // Gaussian width alone.
        for (int j = 0; j < 15; ++j)
            add(N(Phase_Slot::Strain1 + j), E0 * E0 * sder[std::size_t(j)] * I, R::Gauss2);
        if (eta_pv) {
            // The mixing is Shape1 + X * T in PROFILE_EDX, hence the slopes 1 and T; T is the
            // value stored in REFS, without the zero.
            add(N(Phase_Slot::Shape1), I, R::Eta);
            add(N(Phase_Slot::X), I * T, R::Eta);
        }
    }
    add(Global_Number(job, Global_Slot::Zero, n), I, R::Position);
    add(Global_Number(job, Global_Slot::Dtt1, n), I / d, R::Position);
    add(Global_Number(job, Global_Slot::Dtt2, n), I / (d * d), R::Position);
    // In Q the position is dtt1 * sqrt(Q) + dtt2 * Q, with the slope dtt1 * d / 2 + dtt2: for dtt1
    // = 20, d = 2 and dtt2 = 0.1 that is 20.1, times I.
    const float Cc = I * (dtt1 * d * 0.5f + dtt2);
    // The slopes of Q by the six cell parameters, in the order of their slots from Cell_A; the
    // cross products come last as kl, hl, hk and carry no factor 2.
    const float hq[6] = {H1 * H1, H2 * H2, H3 * H3, H2 * H3, H1 * H3, H1 * H2};
    for (int j = 0; j < 6; ++j) {
        add(N(Phase_Slot::Cell_A + j), Cc * hq[j], R::Position);
        // A cell parameter also changes the Lorentz term through d, so it gets an intensity entry
        // beside that of the position.
        add(N(Phase_Slot::Cell_A + j), I * lp_dQ * hq[j], R::Intensity);
    }
    // The propagation vector moves Q as the cell does, so each of its slopes q feeds the same two
    // roles.
    Kvec_Gradient(job, ph, n, sv, [&](int p, float q) {
        add(p, Cc * q, R::Position);
        add(p, I * lp_dQ * q, R::Intensity);
    });
    r.computed = true;
}

// Sums the reflections first to last (numbered from 1) at the point t and adds their derivatives
// to ctx.deriv. REFL_WIDTHS_EDX must have run for them, as the widths, positions and derivative
// entries are read from its results.
float PROFILE_EDX(const Job_State& job, int, int n, float t, int first, int last, Point_Context& ctx) {
    if (first <= 0 || last < first) return 0.0f;
    const Pattern_Entry& pf = Pattern(job, n);
    const auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    const float wdt2 = pf.Wdt * pf.Wdt;
    const bool derivs = std::abs(pf.Job) <= 1 && ctx.deriv != nullptr && ctx.nparam > 0;
    PROFILE_POINT& pp = ctx.point;
    Profile_Shape_Tables& sh = ctx.shapes;
    pp.TWOTH = t;
    // No asymmetry in energy: set for every point, whatever the thread ran
    // before.
    pp.USE_ASYM = false;
    pp.USE_HPS = false;
    pp.ASYM_SL = pp.ASYM_DL = 0.0f;
    float yc = 0.0f;
    Role_Factors f{};
    // The range is cut to the widths at hand, so ctx.widths is not read beyond its end.
    for (int k = first; k <= std::min(last, ctx.nwidths); ++k) {
        const Width_Result& wr = ctx.widths[k - 1];
        if (!wr.computed || wr.phase == 0) continue;
        const std::size_t row = std::size_t(k - 1);
        const int ph = wr.phase, npr = job.phase.In_Pattern(ph, n).Npr;
        const Peak_Shape shape = Profile_Of(npr).shape;
        const float H = refl.REFS(row, 0, col);
        if (!(H > 0.0f)) continue;
        pp.IPH = ph;
        // The mixing has one place per phase and pattern, shared by all reflections of the phase,
        // so it is set anew for each before PROFILE_VALUE is called.
        const std::size_t si = Profile_Shape_Tables::Index(ph, n);
        if (shape == Peak_Shape::Pseudo_Voigt)
            sh.ETA_CUR[si] = Phase_Param(job, ph, Phase_Slot::X, n) * refl.REFS(row, 1, col) +
                             Phase_Param(job, ph, Phase_Slot::Shape1, n);
        else if (shape == Peak_Shape::Tch_Pseudo_Voigt)
            sh.ETA_CUR[si] = refl.GAM(row, col);
        const float T = wr.position;
        pp.DELTA = t - T;
        pp.FWHM = H;
        pp.TWOTH0 = T;
        const float x2 = pp.DELTA * pp.DELTA / (H * H);
        // The range is counted in full widths: with Wdt = 8 and H = 0.2 a reflection adds nothing
        // beyond 1.6 from its position.
        if (x2 > wdt2) continue;
        float omega = 0.0f;
        if (!PROFILE_VALUE(job, pp, sh, n, npr, x2, T, omega)) continue;
        const float c = Phase_Param(job, ph, Phase_Slot::Scale, n) * omega * refl.REFS(row, 2, col);
        // Intensities handed over in ctx.F2 take the place of the stored FF.
        yc += (ctx.F2 ? ctx.F2[row] : refl.FF(row, col)) * c * refl.CORR(row, col);
        if (!derivs) continue;
        // Factors against 1 (a Lorentzian width or mixing that moves, in the
        // Gaussian's far tail) are scaled without the profile value.
        bool against_1 = false;
        if (shape == Peak_Shape::Tch_Pseudo_Voigt) {
            against_1 = DERIV_WIDTHS_TCH(pp, refl.HALFG(row, col), refl.HALFL(row, col), omega, Asym_Point{}, f,
                                         wr.lorentz_moves);
        } else {
            f.fill(0.0f);
            f[std::size_t(Cw_Role::Intensity)] = 1.0f;
            // The factors below are relative to omega, and the mixing's is divided by it. In the
            // far tail they are left at 0, apart from the intensity, unless a mixing moves.
            if (omega > 1.0e-10f) {
                const float q = pp.DSHAPE;
                // With omega = g(x2) / H and q = -g'/g this is the relative slope by H^2. For
                // DELTA = 0.1, H = 0.2 and q = 4, x2 is 0.25 and the factor (2 - 1) / 0.08 = 12.5;
                // the position's is 0.8 / 0.04 = 20.
                f[std::size_t(Cw_Role::Gauss2)] = (2.0f * x2 * q - 1.0f) / (2.0f * H * H);
                f[std::size_t(Cw_Role::Position)] = 2.0f * pp.DELTA * q / (H * H);
                if (shape == Peak_Shape::Pseudo_Voigt)
                    f[std::size_t(Cw_Role::Eta)] = PSEUDO_VOIGT_DETA(x2) / H / omega;
            } else if (shape == Peak_Shape::Pseudo_Voigt && (against_1 = wr.lorentz_moves)) {
                // A mixing that moves: omega times the factors above.
                const float q = pp.DSHAPE;
                f[std::size_t(Cw_Role::Intensity)] = omega;
                f[std::size_t(Cw_Role::Gauss2)] = omega * (2.0f * x2 * q - 1.0f) / (2.0f * H * H);
                f[std::size_t(Cw_Role::Position)] = omega * 2.0f * pp.DELTA * q / (H * H);
                f[std::size_t(Cw_Role::Eta)] = PSEUDO_VOIGT_DETA(x2) / H;
            }
        }
        // The multiplier has to match the factors: c already holds omega, so factors that carry
        // omega themselves take only the scale and the reflection's factor.
        Add_Role_Derivatives(wr, against_1 ? Phase_Param(job, ph, Phase_Slot::Scale, n) * refl.REFS(row, 2, col) : c, f,
                             ctx.deriv);
    }
    return yc;
}

}  // namespace Korvel

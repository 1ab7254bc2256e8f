// The set-up of one candidate reflection of a list builder: the limits of
// the pattern, the position for each wavelength, the range test, the packed
// code and stored attributes, special reflections, resolution terms, widths
// by profile function and data kind, the sample correction and the starting
// squared structure factor.
#include <algorithm>
#include <cmath>

#include "crystal/reflections.hpp"
#include "cycle/cw_general.hpp"
#include "cycle/microstructure.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "resolution/resolution.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/listed_reflections.hpp"
#include "state/messages.hpp"
#include "state/microstructure_model.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "structure_factors/structure_factors.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

constexpr float Rad = 57.29578f;
constexpr float Two_Pi = 6.2831853f, Four_Pi = 12.566371f;

struct Job_View {
    const Job_State& job;
    int k, n;
    float P(int slot) const { return job.phase_params.value[Phase_Params::Index(k, slot, n)]; }
    float G(int g) const { return job.globals.value[Pattern_Globals::Index(g, n)]; }
    const Pattern_Entry& pat() const { return job.patt.pattern[std::size_t(n - 1)]; }
    const Irf_Entry& irf() const { return job.irf.pattern[std::size_t(n - 1)]; }
    // Diffractometer constants: control file plus resolution file.
    float Dtt1() const { return G(Global_Slot::Dtt1) + irf().Dtt1_i; }
    float Dtt2() const { return G(Global_Slot::Dtt2) + irf().Dtt2_i; }
    float Dtt1t() const { return G(Global_Slot::Dtt1t) + irf().Dtt1t_i; }
    float Dtt2t() const { return G(Global_Slot::Dtt2t) + irf().Dtt2t_i; }
};


void Too_Many(Job_State& job, int n) {
    const int maxr = job.dims.MaxREFLX;
    job.run.Out(7) << Fmt_I(maxr, 8) << "  Too many reflections\n";
    WRITE_MESSAGE_VALUES(job, " Too many reflections", maxr, 0.0f, 1);
    WRITE_MESSAGE_VALUES(job, " For pattern number: ", n, 0.0f, 1);
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
    STOP_WARNING(job, " Too many reflections ", true);
    throw Run_Stop(" Too many reflections ");
}

}  // namespace

int Points_Held(const Job_State& job, int n) {
    return std::clamp(job.setup.pattern[std::size_t(n - 1)].NPTS, 0, job.dims.MaxPOINT);
}

float Mean_Step(const Job_State& job, int n) {
    const int np = Points_Held(job, n);
    if (np < 2) return job.patt.pattern[std::size_t(n - 1)].Step;
    const auto& x = job.work.point.TXV;
    return (x(std::size_t(np - 1), std::size_t(n - 1)) - x(0, std::size_t(n - 1))) / float(np - 1);
}

std::int64_t Reflection_Code(int h, int k, int l, int w, int phase) {
    const bool high = phase >= 9;
    const std::int64_t c = Pack_IREFS({h, k, l, w, high ? phase - 8 : phase});
    return high ? -c : c;
}

Decoded_Reflection Decode_Reflection(std::int64_t code) {
    const Reflection_Identity r = Unpack_IREFS(code);
    return {r.h, r.k, r.l, r.code, r.phase + (code < 0 ? 8 : 0)};
}

Metric3 Phase_Metric(const Job_State& job, int k, int n) {
    const Job_View v{job, k, n};
    const float A = v.P(Phase_Slot::Cell_A), B = v.P(Phase_Slot::Cell_B), C = v.P(Phase_Slot::Cell_C),
                D = v.P(Phase_Slot::Cell_D), E = v.P(Phase_Slot::Cell_E), F = v.P(Phase_Slot::Cell_F);
    return {{{A, F, E}, {F, B, D}, {E, D, C}}};
}

Reflection_Limits Setup_Limits(Job_State& job, int k, int n) {
    const Job_View v{job, k, n};
    const Pattern_Entry& p = v.pat();
    std::ostream& out = job.run.Out(7);
    Reflection_Limits lim;
    const float step = Mean_Step(job, n);
    const float V = job.crystal.phase[std::size_t(k - 1)].Cell.volume;
    const float l1 = p.Lambda1, l2 = p.Lambda2;
    const float dlim = job.codes.Dlim[std::size_t(k - 1) + NPHT * std::size_t(n - 1)];
    lim.active = p.Uni >= 0 && p.Uni <= 4;
    if (!lim.active) return lim;
    float m = 0.0f;
    switch (p.Uni) {
        case 0: {
            // The generator's range: a list read back holds the reflections
            // of the run that wrote it (a wider range gave the next run a
            // second-wavelength reflection the writer did not have, its
            // tail 1 % of the Chi2).
            const float delta = Cw_Range_Margin(job, k, n);
            const float thmax = 0.5f * p.Thmax / Rad;
            lim.s_max = std::sin(std::min(thmax + 0.5f * delta / Rad, 1.569051f)) / l1;
            lim.lower = p.Thmin;
            lim.upper = std::min(p.Thmax + delta, 179.0f);
            lim.Vf = step * V * 0.8772982f / (l1 * l1 * l1);
            break;
        }
        case 1: {
            const float h = p.Thmin / v.Dtt1();
            const float l = h < 0.5f ? h - 0.05f : h < 0.6f ? h - 0.08f : h < 0.7f ? h - 0.1f : h - 0.15f;
            m = std::max(l, 0.1f);
            lim.s_max = 0.5f / m;
            lim.lower = m * v.Dtt1();
            lim.upper = p.Thmax;
            lim.Vf = step * V * Four_Pi / v.Dtt1();
            break;
        }
        case 2:
            lim.s_max = p.Thmax / (2.0f * v.Dtt1());
            lim.lower = p.Thmin;
            lim.upper = p.Thmax;
            lim.Vf = step * V * Four_Pi / v.Dtt1();
            break;
        case 3: lim.s_max = p.Thmax / Four_Pi; lim.lower = p.Thmin; lim.upper = p.Thmax; break;
        default: lim.s_max = p.Thmax / 2.0f; lim.lower = p.Thmin; lim.upper = p.Thmax; break;
    }
    if (dlim > 0.001f) {
        out << " => Reading of reflections limited by user to d > " << Fmt_F(dlim, 10, 5) << " Angtroms\n";
        if (p.Uni == 1) {
            m = std::max(m, dlim);
            lim.s_max = 0.5f / m;
            lim.lower = std::max(lim.lower, dlim * v.Dtt1());
            out << "                                T.O.F.(min) = " << Fmt_F(lim.lower, 14, 6) << " micro-seconds \n";
        } else {
            if (p.Uni != 2) lim.s_max = std::min(lim.s_max, 0.5f / dlim);
            if (p.Uni == 0) {
                lim.upper = std::min(lim.upper, 2.0f * std::asin(std::min(1.0f, l1 / (2.0f * dlim))) * Rad);
                out << "                                2Theta(max) = " << Fmt_F(lim.upper, 14, 6) << " degrees \n";
            } else if (p.Uni == 2) {
                lim.upper = std::min(lim.upper, v.Dtt1() / dlim);
                out << "                                Energy(max) = " << Fmt_F(lim.upper, 14, 6) << " KeV \n";
            }
        }
    }
    if (p.Uni == 0 && l2 > 0.0f && l2 < l1) lim.s_max *= l1 / l2;
    lim.z0 = v.G(Global_Slot::Zero) + v.irf().Zero_i;
    return lim;
}

int Setup_Reflection(Job_State& job, int k, int n, const Reflection_Limits& lim, const Reflection_Candidate& c,
                     int& nref) {
    const Job_View v{job, k, n};
    const Pattern_Entry& p = v.pat();
    const Irf_Entry& irf = v.irf();
    auto& r = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    if (!lim.active) return 0;
    if (!lim.generator && !lim.matching_tails && c.s > lim.s_max) return 0;
    if (!lim.generator && nref > job.dims.MaxREFLX - 2) Too_Many(job, n);

    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
    const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const int jbt = job.stfac.phase[std::size_t(k - 1)].Jbt;
    const Metric3 M = Phase_Metric(job, k, n);
    const LTCX_Math::Mat3<float> Mu{{{M[0][0], M[0][1], M[0][2]}, {0.0f, M[1][1], M[1][2]}, {0.0f, 0.0f, M[2][2]}}};
    Microstructure_Model micro;
    // The whole model of the phase: its shift and strain models place and
    // widen the reflections already here.
    Load_Phase_Micro(job, k, n, micro);

    const float l1 = p.Lambda1, l2 = p.Lambda2;
    const int nw = (std::fabs(l2) < 0.001f || std::fabs(l2 - l1) < 1.0e-6f) ? 1 : 2;
    const float s = c.s;
    const float d = s > 0.0f ? 0.5f / s : 0.0f;
    const float q2 = 4.0f * s * s;   // 1/d^2
    const float G9 = v.G(Global_Slot::Lambda);
    int stored = 0;
    // Profile matching read from its file: the squared structure factor of
    // the first wavelength's reflection, which the second's shares (as the
    // cycles share it); -1 when that reflection was not stored.
    float matching_first = -1.0f;
    // A profile-matching list read back holds the reflections of the run
    // that wrote it, which the cycles moved: one whose peak left the range
    // while its tails stayed in the pattern (the cell shrank a peak past the
    // last point, or grew one below the first) is written with the others,
    // and dropped here the next run started without it (a Chi2 of 1.709
    // where the values written had 1.702). Such a first-wavelength
    // reflection is kept where its range of points, as the cycles cut it,
    // reaches into the pattern, and its second wavelength with it; a second
    // beside a first inside is left out, as the generator leaves it.
    bool first_tail = false;
    for (int w = 1; w <= nw; ++w) {
        const float lam = w == 1 ? l1 : l2;
        float t = 0.0f, x = 0.0f, q = 0.0f, sinth = 0.0f, costh = 1.0f, Q = 1.0f, E = 0.0f;
        float delta = 0.0f;
        const int slot_next = nref + 1;
        switch (p.Uni) {
            case 0: {
                const float s2 = s * s * lam * lam;
                if (s2 < 1.0e-10f || s2 >= 1.0f) continue;
                sinth = std::sqrt(s2);
                costh = std::sqrt(1.0f - s2);
                const float th = std::asin(sinth);
                HKL_SHIFTS(micro, slot_next, w, c.g[0], c.g[1], c.g[2], sinth / costh, delta, q2, Mu);
                t = 2.0f * th * Rad + delta;
                const bool c2t = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
                x = t + lim.z0 + v.G(Global_Slot::SySin) * std::sin(2.0f * th) +
                    v.G(Global_Slot::SyCos) * (c2t ? std::cos(2.0f * th) : costh);
                q = s2;
                break;
            }
            case 1: {
                HKL_SHIFTS(micro, slot_next, 1, c.g[0], c.g[1], c.g[2], d, delta, q2, Mu);
                sinth = 0.5f * G9;
                costh = std::sqrt(std::max(0.0f, 1.0f - sinth * sinth));
                if (Profile_Of(p.Npr).rise_decay == Rise_Decay::Crossover) {
                    const float wc = v.G(Global_Slot::Wcross) + irf.wcross_i,
                                xc = v.G(Global_Slot::Xcross) + irf.xcross_i;
                    Q = 0.5f * std::erfc(wc * (xc - 1.0f / d));
                    t = Q * (d * v.Dtt1() + v.G(Global_Slot::Zero) + irf.Zero_i) +
                        (1.0f - Q) * (d * v.Dtt1t() + v.G(Global_Slot::Ztherm) + irf.Zerot_i - v.Dtt2t() / d);
                    x = t + delta;
                } else {
                    t = d * v.Dtt1();
                    x = t + lim.z0 + v.Dtt2() * d * d + delta;
                }
                q = d;
                break;
            }
            case 2:
                t = v.Dtt1() / d;
                HKL_SHIFTS(micro, slot_next, w, c.g[0], c.g[1], c.g[2], 2.0f * s, delta, q2, Mu);
                x = t + lim.z0 + v.Dtt2() / (d * d) + delta;
                q = d;
                E = t;
                break;
            case 3: t = Four_Pi * s; x = t + lim.z0; q = d; break;
            default: t = 2.0f * s; x = t + lim.z0; q = d; break;
        }
        bool tail = false;
        if (!lim.keep_outside && (x < lim.lower || x > lim.upper)) {
            if (!lim.matching_tails || (w == 2 && !first_tail) || nref >= job.dims.MaxREFLX) continue;
            tail = true;
        }
        if (nref >= job.dims.MaxREFLX) Too_Many(job, n);
        const int i = ++nref;
        const std::size_t row = std::size_t(i - 1);
        ++stored;
        const float LP = LP_FACTOR(job, k, n, q, sinth, costh, t, w);
        r.IREFS(row, col) = Reflection_Code(c.hkl[0], c.hkl[1], c.hkl[2], w, k);
        r.MLT(row, col) = c.mult;
        r.IHKL(row, col) = c.ihkl;
        // Special reflections: the last match gives the parameter slot.
        const int nsp = pp.Nsp_Ref;
        const Special_Reflections& spr = job.special_refl;
        if (nsp > 0 && spr.room > 0 && k <= spr.phases && n <= spr.patterns) {
            int before = 0;
            for (int j = 1; j < k; ++j) before += job.phase.In_Pattern(j, n).Nsp_Ref;
            for (int j = 1; j <= std::min(nsp, spr.room); ++j) {
                const auto& e = spr.hkl_nvk[std::size_t(j - 1) + std::size_t(spr.room) * (std::size_t(k - 1) + std::size_t(spr.phases) * col)];
                const int diff = std::abs(e[0] - c.hkl[0]) + std::abs(e[1] - c.hkl[1]) + std::abs(e[2] - c.hkl[2]) +
                                 std::abs(e[3] - c.vector);
                if (diff > 0) continue;
                r.SPEC_REF(row, col) = 1;
                r.ICOD(row, col) = 5 * (j - 1) + 5 * before + ph.N_phase_params + 1;
            }
        }
        r.GGI(row, col) = r.CCI(row, col) = r.ALFI(row, col) = r.BETI(row, col) = 0.0f;
        const float tn = costh > 0.0f ? sinth / costh : 0.0f;
        if (p.Res != 0) {
            if (p.Uni == 0) IRF_INTERPOLATE(job, n, w, i, t, tn * tn, tn, costh);
            else if (p.Uni == 2) IRF_INTERPOLATE(job, n, w, i, t, E * E, E, 1.0f);
            else if (p.Uni == 1 && irf.Has_D_Lists())
                IRF_SHIFT_INTERPOLATE(job, n, i, d);
        }
        float ST = 0.0f, SZ = 0.0f;
        STRAIN(micro, i, c.g[0], c.g[1], c.g[2], ST, q2, Mu);
        SIZE_BROADENING(micro, i, w, c.g[0], c.g[1], c.g[2], SZ, q2, Mu, nullptr, c.vector);
        // Layer broadening and layer factor of a stacking axis.
        float tl = 0.0f, S = 1.0f;
        const int ax = ph.Layer_Axis;
        if (ax >= 1 && ax <= 3) {
            const int a1 = ax % 3, a2 = (ax + 1) % 3, a0 = ax - 1;
            const bool along = std::lround(c.g[std::size_t(a1)]) == 0 && std::lround(c.g[std::size_t(a2)]) == 0;
            const float rs = job.crystal.phase[std::size_t(k - 1)].Cell.rlengths[std::size_t(a0)];
            if (!along) tl = c.g[std::size_t(a0)] * rs * rs * d;
            const long N = ph.Layer_Order;
            if (along && N > 0 && std::lround(c.g[std::size_t(a0)]) % N == 0) S = float(N);
        }
        const Profile_Code& code = Profile_Of(pp.Npr);
        const bool tch = Tch_Widths(code, Beam_Of_Unit(p.Uni)), split = code.width == Width_Rule::Split;
        // The second wavelength's own widths when the pattern gives them
        // (its ratio given negative), as the cycle takes them.
        const int su = w == 2 && p.Ratio_Sign == 1 ? Phase_Slot::U_Lam2 : Phase_Slot::U;
        const float U = v.P(su), Vv = v.P(su + 1), W = v.P(su + 2), IG = v.P(Phase_Slot::G_Size),
                    X = v.P(Phase_Slot::X), Y = v.P(Phase_Slot::Y);
        float& H = r.REFS(row, 0, col);
        if (p.Uni == 1) {
            const float xi = v.P(Phase_Slot::LorStr);
            const float L = tl * v.Dtt1() * d;
            const float sig2 = v.P(Phase_Slot::Sig0) + irf.Sig0_i +
                               d * d * (v.P(Phase_Slot::Sig1) + irf.Sig1_i + (1.0f - xi) * (1.0f - xi) * ST) +
                               d * d * d * d * (v.P(Phase_Slot::Sig2) + irf.Sig2_i + IG) + r.GGI(row, col) +
                               L * L / 5.5451775f;
            const float gam = v.P(Phase_Slot::Gam0) + irf.Gamma0_i +
                              d * (xi * std::sqrt(std::max(ST, 0.0f)) + v.P(Phase_Slot::Gam1) + irf.Gamma1_i +
                                   v.P(Phase_Slot::LStr)) +
                              d * d * (v.P(Phase_Slot::Gam2) + irf.Gamma2_i + SZ) + r.CCI(row, col);
            r.HALFG(row, col) = sig2;
            r.HALFL(row, col) = gam;
            float h = 0.0f, eta = 0.0f;
            TCH_FWHM_ETA(std::sqrt(5.5451775f * std::max(sig2, 0.0f)), std::max(gam, 1.0e-10f), h, eta);
            H = h;
            r.GAM(row, col) = eta;
            // Exponential coefficients by the pattern's profile code; the
            // phase's TCH pseudo-Voigt has none.
            const float a0 = v.P(Phase_Slot::Alpha0) + irf.Alpha0_i,
                        b0 = v.P(Phase_Slot::Beta0) + irf.Beta0_i,
                        a1 = v.P(Phase_Slot::Alpha1) + irf.Alpha1_i,
                        b1 = v.P(Phase_Slot::Beta1) + irf.Beta1_i;
            float& al = r.REFS(row, 4, col);
            float& be = r.REFS(row, 5, col);
            const Rise_Decay rise = Profile_Of(p.Npr).rise_decay;
            if (code.shape == Peak_Shape::Tch_Pseudo_Voigt) {
                al = be = 0.0f;
            } else if (rise == Rise_Decay::Crossover) {
                al =
                    1.0f / (Q * (a0 + a1 * d) + (1.0f - Q) * (v.P(Phase_Slot::Alph0t) + irf.Alpha0t_i -
                                                              (v.P(Phase_Slot::Alph1t) + irf.Alpha1t_i) / d));
                be = 1.0f / (Q * (b0 + b1 * d) + (1.0f - Q) * (v.P(Phase_Slot::Beta0t) + irf.Beta0t_i -
                                                               (v.P(Phase_Slot::Beta1t) + irf.Beta1t_i) / d));
            } else if (rise == Rise_Decay::Jorgensen) {
                al = a1 / d + a0 + r.ALFI(row, col);
                be = b1 / (d * d * d * d) + b0 + r.BETI(row, col);
            } else if (rise == Rise_Decay::Ikeda_Carpenter) {
                al = 1.0f / (a0 + a1 * d * G9) + r.ALFI(row, col);
                be = 1.0f / b0 + r.BETI(row, col);
            }
        } else if (tch && (p.Uni == 0 || p.Uni == 2)) {
            float hg2, hl;
            if (p.Uni == 0) {
                const float L = tl * 114.59156f * lam / costh;
                hg2 = (U + ST) * tn * tn + Vv * tn + W + IG / (costh * costh) + L * L + r.GGI(row, col);
                hl = (SZ + Y) / costh + X * tn + r.CCI(row, col);
            } else {
                hg2 = W + IG + E * Vv + E * E * (U + ST) + r.GGI(row, col);
                hl = E * X + SZ + Y + r.CCI(row, col);
            }
            // A negative Lorentzian width never enters the combination.
            hl = std::max(hl, 1.0e-10f);
            const float hg = hg2 < 0.0f ? 0.0f : std::sqrt(hg2);
            r.HALFG(row, col) = hg;
            r.HALFL(row, col) = hl;
            float h = 0.0f, eta = 0.0f;
            TCH_FWHM_ETA(hg, hl, h, eta);
            H = h;
            r.GAM(row, col) = eta;
        } else if (!tch) {
            // The instrument's Gaussian term belongs to every profile's
            // width: the first ranges are cut from this width, and the
            // cycle's widths, which take it, would be cut to a range of
            // the sample's width alone (one point, when that is 0).
            float f2 = 0.0f;
            if (p.Uni == 0) {
                const float L = tl * 114.59156f * lam / costh;
                f2 = (U + ST) * tn * tn + Vv * tn + W + IG / (costh * costh) + L * L + r.GGI(row, col);
                if (split && x <= 90.0f && tn > 0.0f) f2 += v.P(Phase_Slot::Shp1) / (tn * tn);
                H = f2 < 0.0f ? 0.0f : std::sqrt(f2);
            } else if (p.Uni == 2) {
                f2 = W + IG + SZ + E * Vv + E * E * (U + ST) + r.GGI(row, col);
                H = f2 < 0.0f ? 0.0f : std::sqrt(f2);
            } else {
                const float id = 1.0f / d;
                H = (p.Uni == 3 ? Two_Pi : 1.0f) * (id * id * U + id * (ST + Vv) + SZ + IG + W);
            }
            if (split && (p.Uni == 0 || p.Uni == 2)) {
                const float xs = p.Uni == 0 ? tn : E;
                // The strain, the size term and the resolution file's
                // Gaussian term, as the cycle's right width takes them.
                float r2 = (v.P(Phase_Slot::U_Rght) + ST) * xs * xs + v.P(Phase_Slot::V_Rght) * xs +
                           v.P(Phase_Slot::W_Rght) + r.GGI(row, col);
                if (p.Uni == 0) r2 += IG / (costh * costh);
                if (x > 90.0f && xs > 0.0f) r2 += v.P(Phase_Slot::Shp2) / (xs * xs);
                r.HALFL(row, col) = r2 < 0.0f ? 0.0f : std::sqrt(r2);
            }
        }
        if (tail) {
            float left = p.Wdt * H, right = p.Wdt * (split ? r.HALFL(row, col) : H);
            if (p.Uni == 1 && code.rise_decay != Rise_Decay::None) {
                left = p.Wdt * (H + 1.3862944f / r.REFS(row, 4, col));
                right = p.Wdt * (H + 1.3862944f / r.REFS(row, 5, col));
            }
            if (!(x - left <= lim.upper && x + right >= lim.lower)) {
                // Not reached: the slot goes to the next reflection.
                r.IREFS(row, col) = 0;
                r.SPEC_REF(row, col) = 0;
                r.ICOD(row, col) = 0;
                --nref;
                --stored;
                continue;
            }
            if (w == 1) first_tail = true;
        }
        r.REFS(row, 1, col) = t;
        r.REFS(row, 3, col) = q;
        r.REFS(row, 2, col) = S * LP * lim.layer_multiplier;
        r.CORR(row, col) = 1.0f;

        // Starting structure factors and the sample correction.
        const float ratio = w == 2 ? p.Ratio : 1.0f;
        const float scale = v.P(Phase_Slot::Scale);
        const int irfv = pp.Irf;
        const float m = float(c.mult);
        auto correction = [&]() {
            float product = 1.0f;
            const Hkl3 g = c.g;
            if (p.Uni == 0) PREF_ORIENT_CW(job, n, i, w, k, q2, s * s, g, M, sinth, product, 0);
            else if (p.Uni == 1) PREF_ORIENT_TOF(job, n, i, k, q2, s * s, g, M, product, 0);
            else if (p.Uni == 2) PREF_ORIENT_EDX(job, n, i, k, q2, s * s, g, M, product, 0);
        };
        auto from_pattern = [&]() {
            const float phi = lim.Vf;
            const Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
            const int np = Points_Held(job, n);
            if (np < 1) return 0.001f;
            int ip;
            if (sp.CONST_STEP == 1 && p.Step != 0.0f) {
                // Held to the pattern before it is an index: a reflection far
                // outside a fine step is no int.
                const float at = (x - p.Thmin) / p.Step + 1.5f;
                ip = at >= 1.0f ? (at < float(np) ? int(at) : np) : 1;
            } else
                ip = LTCX_Math_General::Locate_R(std::span<const float>(&job.work.point.TXV(0, col), std::size_t(np)), np, x);
            ip = std::clamp(ip, 1, np);
            float Lf = 0.0f;
            if (p.Uni == 0) Lf = phi * costh * sinth * sinth;
            else if (p.Uni == 1) Lf = phi / (d * d * d * d);
            else if (p.Uni == 2) Lf = phi / (d * d);
            const float yb = std::fabs(job.work.point.Y(std::size_t(ip - 1), col) - job.work.point.BK(std::size_t(ip - 1), col));
            const float den = m * LP * scale * r.CORR(row, col);
            // A reflection with nothing above the background starts at a
            // small part of the point's deviation (0.001 of a count's), so
            // that the start is the same in any unit of the intensities.
            const float var = job.work.point.VAR(std::size_t(ip - 1), col);
            const float floor = 0.001f * (var > 0.0f ? std::sqrt(var) : 1.0f);
            const float num = std::max(yb * H / std::max(Lf, 1.0f), floor);
            return den != 0.0f ? num / den : num;
        };
        if (lim.generator) {
            if (std::abs(jbt) == 2) {
                // With atoms, |F|^2 of the atoms replaces it once their
                // scattering factors are set (START_MATCHING_F2), unless
                // their types have none.
                correction();
                r.FF(row, col) = from_pattern();
            }
            continue;
        }
        if (std::abs(jbt) == 2 || std::abs(jbt) == 3) {
            float I = c.value[0];
            if (jbt == -3 || (jbt == -2 && irfv == 2)) r.FF(row, col) = I * I;
            correction();
            const float den = m * LP * r.CORR(row, col);
            if (jbt == 3 && den != 0.0f) r.FF(row, col) = I * ratio / den;
            if (jbt == 2 && irfv == 2 && den * scale != 0.0f) {
                // One F^2 for both wavelengths: taken from the second's own
                // Lorentz factor, it came 0.5 % off the first's at 40
                // degrees, and the next run did not start where the run
                // that wrote the file ended.
                r.FF(row, col) = w == 2 && matching_first >= 0.0f ? matching_first : I * ratio / (den * scale);
                if (w == 1) matching_first = r.FF(row, col);
            }
            if (std::abs(jbt) == 2 && irfv == 1) r.FF(row, col) = from_pattern();
        } else if (irfv == 2) {
            r.REFS(row, 2, col) = LP * c.value[0];
        }
        if (irfv == 3) {
            r.ASFA(row, col) = c.value[0];
            r.BSFA(row, col) = c.value[1];
        }
        if (ph.Sol == 1 && irfv == 1) r.FHASEN(row, col) = c.value[0];
    }
    return stored;
}

void START_MATCHING_F2(Job_State& job) {
    if (job.kvc.Cry == 4) return;
    Stfac_Workspace ws;
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
        if (p.Uni < 0 || p.Uni > 4) continue;
        int nref = 0;
        for (int q = 1; q <= NPHT; ++q) nref += job.data.NREF(q, n);
        const std::size_t col = std::size_t(n - 1);
        auto& r = job.work.refl;
        for (int i = 1; i <= std::min(nref, job.dims.MaxREFLX); ++i) {
            const std::size_t row = std::size_t(i - 1);
            const Decoded_Reflection id = Decode_Reflection(r.IREFS(row, col));
            const int k = id.phase;
            if (k < 1 || k > std::min(job.kvc.Nph, NPHT) || std::abs(job.stfac.phase[std::size_t(k - 1)].Jbt) != 2)
                continue;
            const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
            const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
            if (ph.Nat <= 0 || pp.Contribution == 0 || (pp.Irf != 0 && pp.Irf != -1)) continue;
            // Atoms without scattering data: the start from the pattern stays.
            if (!Atoms_Scatter(job, n, k)) continue;
            // The scattering vector: the indices with the reflection's
            // propagation vector, s^2 from the stored sin^2(theta) or d.
            std::array<float, 3> g{float(id.h), float(id.k), float(id.l)};
            const auto& kvec = job.crystal.phase[std::size_t(k - 1)].Kvec;
            const int v = r.IHKL(row, col);
            if (v > 0 && std::size_t(v) <= kvec.size())
                for (int j = 0; j < 3; ++j) g[std::size_t(j)] += kvec[std::size_t(v - 1)][std::size_t(j)];
            const float q = r.REFS(row, 3, col);
            float ss = 0.0f;
            if (p.Uni == 0) {
                const float lam = id.wavelength == 2 ? p.Lambda2 : p.Lambda1;
                ss = lam > 0.0f ? q / (lam * lam) : 0.0f;
            } else if (q > 0.0f) {
                ss = 0.25f / (q * q);
            }
            if (ws.max_atoms < ph.Nat) Size_Stfac_Workspace(ws, ph.Nat, MAX_MAG_OPERATORS);
            const Object_Form_Factors objects(job);
            Stfac_Args a = Phase_Args(job, n, k);
            a.IREF = i;
            a.HKL = g;
            a.SS = ss;
            a.work = &ws;
            a.special = &objects;
            float F2 = 0.0f;
            STFAC_CRYSTAL(job, a, F2);
            // The cycles multiply FF by the phase's scale: the start is the
            // pattern the atoms give at that scale, in the data's own unit.
            r.FF(row, col) = F2;
        }
    }
}

}  // namespace Korvel

// The flipping ratio of a polarised-neutron reflection and the extinction
// factors of its two spin states and of the spin-flip scattering.
#include <algorithm>
#include <optional>
#include <utility>
#include <cmath>
#include <exception>
#include <cstring>
#include <string>

#include "crystal/reflections.hpp"
#include "math/fast_exp_trig.hpp"
#include "math/lanes8.hpp"
#include "data/data.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "single_crystal/form_factors/harmonic_lanes.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_access.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/scattering_factor.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/stfac_crystal.hpp"

namespace Korvel {

using Cycle_Access::Phase_Param;
using Cycle_Access::Phase_Param_Number;
using cplx = std::complex<float>;

namespace {

constexpr float TWO_PI = 6.2831855f;

float Ext_Param(const Job_State& job, int ph, int k, int n) {
    return Phase_Param(job, ph, Phase_Slot::Ext(k), n);
}

// y = (1 + E g F2)^(-1/2) with dE = dy/dE and dy/dF2.
struct Y_Value {
    float y = 1.0f, dE = 0.0f, dF2 = 0.0f;
};
Y_Value Iso_Y(float E, float g, float F2) {
    const float x = g * F2, y = 1.0f / std::sqrt(1.0f + E * x), y3 = y * y * y;
    return {y, -0.5f * x * y3, -0.5f * E * g * y3};
}

bool Aspherical(std::string_view k) {
    return k == "DIPO" || k == "QUAD" || k == "HXAP" || k == "OCTU" || k == "DISP" || k == "MULT";
}

std::string_view Keyword(const Job_State& job, int atom) {
    std::string_view t = job.atoms.Species[std::size_t(atom - 1)];
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

void Add(std::span<float> deriv, int p, float v) {
    if (p >= 1 && std::size_t(p) <= deriv.size()) deriv[std::size_t(p - 1)] += v;
}

// A complex product without the library's infinity and NaN recovery (the
// factors are finite), which the inner loops cannot afford.
inline cplx Mul(cplx a, cplx b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

LTCX_Math::Vec3<float> Mul(const LTCX_Math::Mat3<float>& m, const LTCX_Math::Vec3<float>& v) {
    LTCX_Math::Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        r[std::size_t(i)] = m[std::size_t(i)][0] * v[0] + m[std::size_t(i)][1] * v[1] + m[std::size_t(i)][2] * v[2];
    return r;
}

}  // namespace

void Show_Error_Message(Job_State& job, std::string_view text) {
    const std::string stars(80, '*');
    WRITE_MESSAGE(job, stars);
    WRITE_MESSAGE(job, text);
    WRITE_MESSAGE(job, stars);
    ERROR_BOX(job, text, "Error Message");
}

void FLIPR_EXTINCTION(const Job_State& job, int n, int r, int ph, const std::array<float, 3>& hkl, float s2,
                      const Flipr_Amplitudes& F, Flipr_Extinction& e) {
    const float AN = F.AN, BN = F.BN, AM = F.AM, BM = F.BM;
    e = Flipr_Extinction{};
    const Int_Phase_Data& d = job.int_data.At(n, ph);
    if (std::lround(std::abs(hkl[0]) + std::abs(hkl[1]) + std::abs(hkl[2])) == 0 || std::abs(d.iPow) > 1) return;
    const std::size_t row = std::size_t(r - 1), col = std::size_t(n - 1);
    const float q2 = job.work.refl.GAM(row, col), lambda = d.Lambda;
    const float FN2 = AN * AN + BN * BN, FM2 = AM * AM + BM * BM, X = AN * AM + BN * BM;
    const float F2[3] = {FN2 + q2 * (FM2 + 2.0f * X), FN2 + q2 * (FM2 - 2.0f * X), q2 * (1.0f - q2) * FM2};
    // dF2/dAM, dF2/dBM, dF2/dAN, dF2/dBN of each factor.
    const float dF2[3][4] = {{2 * q2 * (AM + AN), 2 * q2 * (BM + BN), 2 * AN + 2 * q2 * AM, 2 * BN + 2 * q2 * BM},
                             {2 * q2 * (AM - AN), 2 * q2 * (BM - BN), 2 * AN - 2 * q2 * AM, 2 * BN - 2 * q2 * BM},
                             {2 * q2 * (1 - q2) * AM, 2 * q2 * (1 - q2) * BM, 0.0f, 0.0f}};
    float* y[3] = {&e.yp, &e.ym, &e.ysf};
    std::array<float, 6>* dE[3] = {&e.dEp, &e.dEm, &e.dEs};
    const float sl2 = s2 * lambda * lambda;
    const float sin2t = 2.0f * std::sqrt(std::max(sl2 * (1.0f - sl2), 0.0f));
    const int model = job.crystal.phase[std::size_t(ph - 1)].Ext_Model;
    // A reflection beyond the sphere of reflection (or at its centre) has no
    // extinction geometry: factors of 1.
    if (model >= 1 && model <= 4 && !(sin2t > 0.0f)) return;
    const auto set_dF = [&](int f, float dydF2) {
        e.dF[std::size_t(2 * f)] = dydF2 * dF2[f][0];
        e.dF[std::size_t(2 * f + 1)] = dydF2 * dF2[f][1];
        e.dN[std::size_t(2 * f)] = dydF2 * dF2[f][2];
        e.dN[std::size_t(2 * f + 1)] = dydF2 * dF2[f][3];
    };
    if (model == 1) {
        const float g = 0.001f * lambda * lambda * lambda / sin2t, E = Ext_Param(job, ph, 1, n);
        for (int f = 0; f < 3; ++f) {
            const Y_Value v = Iso_Y(E, g, F2[f]);
            *y[f] = v.y;
            (*dE[f])[0] = v.dE;
            set_dF(f, v.dF2);
        }
    } else if (model == 2 || model == 3) {
        const std::array<float, 4> T = {job.work.refl.REFS(row, 0, col), lambda / sin2t, job.work.refl.REFS(row, 1, col),
                                        job.work.refl.REFS(row, 2, col)};
        const float r1 = Ext_Param(job, ph, 1, n), r2 = Ext_Param(job, ph, 2, n);
        const bool wanted = Phase_Param_Number(job, ph, Phase_Slot::Ext1, n) != 0 ||
                            Phase_Param_Number(job, ph, Phase_Slot::Ext(2), n) != 0;
        for (int f = 0; f < 3; ++f) {
            float d1 = 0.0f, d2 = 0.0f, dq = 0.0f;
            EXTINCTION_FACTOR(F2[f], T, r1, r2, model - 1, *y[f], wanted ? &d1 : nullptr, wanted ? &d2 : nullptr, &dq);
            (*dE[f])[0] = d1;
            (*dE[f])[1] = d2;
            set_dF(f, dq);
        }
    } else if (model == 4) {
        const float tt = 2.0f * std::asin(std::min(std::sqrt(s2) * lambda, 1.0f)), s2t = std::sin(tt);
        const float h = hkl[0], k = hkl[1], l = hkl[2];
        const float m[6] = {h * h, k * k, l * l, h * k, h * l, k * l};
        float E = 0.0f;
        for (int i = 0; i < 6; ++i) E += Ext_Param(job, ph, i + 1, n) * m[i];
        const float g = 0.001f * lambda * lambda * lambda / (4.0f * s2 * s2t);
        for (int f = 0; f < 3; ++f) {
            const Y_Value v = Iso_Y(E, g, F2[f]);
            *y[f] = v.y;
            for (int i = 0; i < 6; ++i) (*dE[f])[std::size_t(i)] = v.dE * m[i];
            set_dF(f, v.dF2);
        }
    }
}

// Rows of the operator lanes of Flipr_Work: of the reflection the rotated
// indices, h.t, 1 (0 in the padding), the beta factors -m_k of the rotated
// indices and the frame matrices Cr_Orth R; of an atom taken by rows D cos,
// D sin (sine terms only for acentric phases), -D sin, D cos (the same),
// the per-operator terms of a sum and of its position derivative, a complex
// form factor and the local direction; the harmonics of the last orbital
// atom's directions.
enum Lane_Row : int {
    H0, H1, H2, HT, ONE, MB, P0 = MB + 6, ER = P0 + 9, EI, NS, EC, TR, TI, DR, DI, FR, FI, VX, VY, VZ, Y,
    LANE_ROWS = Y + 28
};

// D and the phase factors of one atom over the operators.
inline void Phase_Lanes(int n, float* L, int st, const float* x, const float* b, float sine) {
    const float *__restrict h0 = L + H0 * st, *__restrict h1 = L + H1 * st, *__restrict h2 = L + H2 * st,
                              *__restrict ht = L + HT * st;
    float *__restrict er = L + ER * st, *__restrict ei = L + EI * st, *__restrict ns = L + NS * st,
                        *__restrict ec = L + EC * st;
#pragma omp simd
    for (int o = 0; o < n; ++o) {
        const float u = h0[o], v = h1[o], w = h2[o];
        const float cyc = x[0] * u + x[1] * v + x[2] * w + ht[o];
        const float q = b[0] * u * u + b[1] * v * v + b[2] * w * w + 2.0f * (b[3] * u * v + b[4] * u * w + b[5] * v * w);
        const float D = LTCX_Math_General::Exp_Fast(-q);
        const LTCX_Math_General::Cos_Sin cs = LTCX_Math_General::Cos_Sin_Cycles(cyc);
        er[o] = D * cs.c;
        ns[o] = -D * cs.s;
        ei[o] = sine * D * cs.s;
        ec[o] = sine * D * cs.c;
    }
}

// sum_o a[o] b[o] in partial sums per lane, added in one order, so both
// clones give the same bits.
inline float Lane_Dot(int n, const float* __restrict a, const float* __restrict b) {
    constexpr int W = LANE_PAD;
    float acc[W] = {};
    for (int o0 = 0; o0 < n; o0 += W)
#pragma omp simd
        for (int l = 0; l < W; ++l) acc[l] += a[o0 + l] * b[o0 + l];
    float t = 0.0f;
    for (int l = 0; l < W; ++l) t += acc[l];
    return t;
}

// The sum of the terms (TR, TI) and, with `deriv`, its derivatives: by x, y,
// z (2 pi h'_j times the sum of the position terms DR, DI) and by the six
// betas (the terms times -m_k, m = h1^2, h2^2, h3^2, 2 h1 h2, 2 h1 h3,
// 2 h2 h3): out[0..1], out[2 + 2j..], out[8 + 2k..].
inline void Operator_Sums(int n, const float* L, int st, bool deriv, float* out) {
    const float *tr = L + TR * st, *ti = L + TI * st, *dr = L + DR * st, *di = L + DI * st;
    const float* one = L + ONE * st;
    out[0] = Lane_Dot(n, tr, one);
    out[1] = Lane_Dot(n, ti, one);
    if (!deriv) return;
    for (int j = 0; j < 3; ++j) {
        out[2 + 2 * j] = Lane_Dot(n, dr, L + (H0 + j) * st);
        out[3 + 2 * j] = Lane_Dot(n, di, L + (H0 + j) * st);
    }
    for (int k = 0; k < 6; ++k) {
        out[8 + 2 * k] = Lane_Dot(n, tr, L + (MB + k) * st);
        out[9 + 2 * k] = Lane_Dot(n, ti, L + (MB + k) * st);
    }
}

// Terms of a complex factor (FR, FI) per operator.
inline void Complex_Terms(int n, float* L, int st) {
    const float *__restrict er = L + ER * st, *__restrict ei = L + EI * st, *__restrict ns = L + NS * st,
                        *__restrict ec = L + EC * st;
    const float *__restrict fr = L + FR * st, *__restrict fi = L + FI * st;
    float *__restrict tr = L + TR * st, *__restrict ti = L + TI * st, *__restrict dr = L + DR * st,
                        *__restrict di = L + DI * st;
#pragma omp simd
    for (int o = 0; o < n; ++o) {
        tr[o] = fr[o] * er[o] - fi[o] * ei[o], ti[o] = fr[o] * ei[o] + fi[o] * er[o];
        dr[o] = fr[o] * ns[o] - fi[o] * ec[o], di[o] = fr[o] * ec[o] + fi[o] * ns[o];
    }
}

// The unit directions of the operators' local frames, v = P_o f.
inline void Frame_Lanes(int n, float* L, int st, const LTCX_Math::Vec3<float>& f) {
    const float* __restrict P = L + P0 * st;
    float *__restrict vx = L + VX * st, *__restrict vy = L + VY * st, *__restrict vz = L + VZ * st;
    const float f0 = f[0], f1 = f[1], f2 = f[2];
#pragma omp simd
    for (int o = 0; o < n; ++o) {
        const float a = P[o] * f0 + P[st + o] * f1 + P[2 * st + o] * f2;
        const float b = P[3 * st + o] * f0 + P[4 * st + o] * f1 + P[5 * st + o] * f2;
        const float c = P[6 * st + o] * f0 + P[7 * st + o] * f1 + P[8 * st + o] * f2;
        const float s = a * a + b * b + c * c;
        const float r = s > 0.0f ? Inv_Sqrt_Lane(s > 0.0f ? s : 1.0f) : 1.0f;
        vx[o] = a * r, vy[o] = b * r, vz[o] = c * r;
    }
}

// The common atom in one pass over the operators, eight at a time: a plain
// nuclear scatterer (f = 1) when `nuclear`, and a magnetic factor of 1
// (magnetic 1) or of an orbital model (magnetic 2: coefficients oc, the
// atom's direction f before the operators' frames). The sums and their
// derivatives as Operator_Sums gives them, into sN and sM; with an orbital
// model and `deriv` the sums of (D cos, D sin) y_q into Ysr, Ysi.
struct Atom_Pass {
    bool nuclear = false;
    bool positions = false, betas = false;   // derivatives wanted
    int magnetic = 0;
    const Orbital_Coefficients* oc = nullptr;
    LTCX_Math::Vec3<float> f{};
    // The harmonics rows Y hold those of f (an earlier atom of the same
    // direction at this reflection): read, not formed; else formed and kept.
    bool same_harmonics = false;
};

// The sums of the terms c t of eight operators (t: D cos, D sin, -D sin,
// D cos as in Phase_Lanes) into acc, in Operator_Sums' layout.
[[gnu::always_inline]] inline void Add_Lane_Terms(Lanes8* acc, const Lanes8& c, const Lanes8* t, const float* L, int st,
                                                  int o0, bool positions, bool betas) {
    const Lanes8 r = c * t[0], i = c * t[1];
    acc[0] += r, acc[1] += i;
    if (positions) {
        const Lanes8 pr = c * t[2], pi = c * t[3];
        for (int j = 0; j < 3; ++j) {
            const Lanes8 h = Load8(L + (H0 + j) * st + o0);
            acc[2 + 2 * j] += h * pr, acc[3 + 2 * j] += h * pi;
        }
    }
    if (betas)
        for (int k = 0; k < 6; ++k) {
            const Lanes8 m = Load8(L + (MB + k) * st + o0);
            acc[8 + 2 * k] += m * r, acc[9 + 2 * k] += m * i;
        }
}

KORVEL_SIMD_CLONES
void Atom_Lanes(int n, float* L, int st, const float* xb, const float* bb, float sine, const Atom_Pass& p,
                bool deriv, float* sN, float* sM, float* Ysr, float* Ysi) {
    constexpr int W = LANE_PAD;
    const Harmonic_Tables& tab = Harmonic_Table();
    const int Lmax = p.magnetic == 2 ? 2 * p.oc->l : 0, nq = p.magnetic == 2 ? p.oc->n : 0;
    const float x0 = xb[0], x1 = xb[1], x2 = xb[2];
    const float b0 = bb[0], b1 = bb[1], b2 = bb[2], b3 = bb[3], b4 = bb[4], b5 = bb[5];
    const float f0 = p.f[0], f1 = p.f[1], f2 = p.f[2];
    const bool positions = deriv && p.positions, betas = deriv && p.betas, model = deriv && nq > 0;
    // An isotropic atom has no anisotropic factor to form.
    const bool isotropic = b0 == 0.0f && b1 == 0.0f && b2 == 0.0f && b3 == 0.0f && b4 == 0.0f && b5 == 0.0f;
    // Only the sums this call forms are cleared and totalled.
    const int rows = betas ? 20 : positions ? 8 : 2;
    Lanes8 aN[20], aM[20], aYr[28], aYi[28];
    for (int k = 0; k < rows; ++k) aN[k] = aM[k] = Splat8(0.0f);
    for (int q = 0; q < (model ? nq : 0); ++q) aYr[q] = aYi[q] = Splat8(0.0f);
    float K[28];
    for (int q = 0; q < nq; ++q) K[q] = MAG_FACTOR * p.oc->K[std::size_t(q)];
    for (int o0 = 0; o0 < n; o0 += W) {
        const float *__restrict h0 = L + H0 * st + o0, *__restrict h1 = L + H1 * st + o0,
                    *__restrict h2 = L + H2 * st + o0, *__restrict ht = L + HT * st + o0,
                    *__restrict one = L + ONE * st + o0;
        alignas(32) float tt[4][W];
        if (isotropic) {
#pragma omp simd
            for (int l = 0; l < W; ++l) {
                const float cyc = x0 * h0[l] + x1 * h1[l] + x2 * h2[l] + ht[l];
                const LTCX_Math_General::Cos_Sin cs = LTCX_Math_General::Cos_Sin_Cycles(cyc);
                const float D = one[l];
                tt[0][l] = D * cs.c, tt[1][l] = sine * D * cs.s, tt[2][l] = -D * cs.s, tt[3][l] = sine * D * cs.c;
            }
        } else {
#pragma omp simd
            for (int l = 0; l < W; ++l) {
                const float u = h0[l], v = h1[l], w = h2[l];
                const float cyc = x0 * u + x1 * v + x2 * w + ht[l];
                const float q = b0 * u * u + b1 * v * v + b2 * w * w + 2.0f * (b3 * u * v + b4 * u * w + b5 * v * w);
                // The padding (one = 0) adds nothing.
                const float D = one[l] * LTCX_Math_General::Exp_Fast(-q);
                const LTCX_Math_General::Cos_Sin cs = LTCX_Math_General::Cos_Sin_Cycles(cyc);
                tt[0][l] = D * cs.c, tt[1][l] = sine * D * cs.s, tt[2][l] = -D * cs.s, tt[3][l] = sine * D * cs.c;
            }
        }
        const Lanes8 t[4] = {Load8(tt[0]), Load8(tt[1]), Load8(tt[2]), Load8(tt[3])};
        if (p.nuclear) Add_Lane_Terms(aN, Splat8(1.0f), t, L, st, o0, positions, betas);
        if (p.magnetic == 1) Add_Lane_Terms(aM, Splat8(1.0f), t, L, st, o0, positions, betas);
        if (p.magnetic != 2) continue;
        Lanes8 y[28];
        float* Yr = L + Y * st + o0;
        if (p.same_harmonics) {
            for (int q = 0; q < nq; ++q) y[q] = Load8(Yr + q * st);
        } else {
            // The scattering vector in the local frame of each operator's atom.
            const float* P = L + P0 * st + o0;
            const Lanes8 vx = Load8(P) * f0 + Load8(P + st) * f1 + Load8(P + 2 * st) * f2;
            const Lanes8 vy = Load8(P + 3 * st) * f0 + Load8(P + 4 * st) * f1 + Load8(P + 5 * st) * f2;
            const Lanes8 vz = Load8(P + 6 * st) * f0 + Load8(P + 7 * st) * f1 + Load8(P + 8 * st) * f2;
            Harmonic_Block(tab, Lmax, vx, vy, vz, y);
            for (int q = 0; q < nq; ++q) Store8(Yr + q * st, y[q]);
        }
        // Four partial sums, so the additions do not wait on one another.
        Lanes8 g0 = Splat8(0.0f), g1 = g0, g2 = g0, g3 = g0;
        int q = 0;
        for (; q + 4 <= nq; q += 4)
            g0 += K[q] * y[q], g1 += K[q + 1] * y[q + 1], g2 += K[q + 2] * y[q + 2], g3 += K[q + 3] * y[q + 3];
        for (; q < nq; ++q) g0 += K[q] * y[q];
        const Lanes8 g = (g0 + g1) + (g2 + g3);
        Add_Lane_Terms(aM, g, t, L, st, o0, positions, betas);
        if (!model) continue;
        for (int q = 0; q < nq; ++q) aYr[q] += t[0] * y[q], aYi[q] += t[1] * y[q];
    }
    // The lanes of a sum added pairwise, halves first, in vector registers.
    const auto total = [](const Lanes8& a) {
        const Lanes8 h = a + LTCX_Lanes::Shuffle<4, 5, 6, 7, 0, 1, 2, 3>(a);
        const Lanes8 p = h + LTCX_Lanes::Shuffle<2, 3, 0, 1, 6, 7, 4, 5>(h);
        return p[0] + p[1];
    };
    // Every sum a caller may read: those not formed are 0.
    for (int k = 0; k < 20; ++k) sN[k] = k < rows ? total(aN[k]) : 0.0f, sM[k] = k < rows ? total(aM[k]) : 0.0f;
    for (int q = 0; q < 28; ++q) Ysr[q] = model && q < nq ? total(aYr[q]) : 0.0f, Ysi[q] = model && q < nq ? total(aYi[q]) : 0.0f;
}

// The nuclear (when `nuclear`) and magnetic amplitudes FN and FM0 of the
// phase's atoms, with, when `deriv`, each atom's derivative columns in w.
// The lane helpers above are inlined into both clones. GCC takes a call to
// a function of target clones for one that cannot throw (an exception
// leaving it ends the process), so the stops of the set-up and of the form
// factors it calls leave it as a value, thrown again by Flipr_Amplitudes.
KORVEL_SIMD_CLONES
std::exception_ptr Flipr_Lanes(Job_State& job, const Stfac_Args& a, Flipr_Work& w, bool deriv, bool nuclear, cplx& FN,
                               cplx& FM0) noexcept try {
    const int n = a.IPAT, ph = a.IPH, natm = a.Nat;
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ph - 1)];
    const auto& cell = cr.Cell;
    PREPARE_STFAC_PHASE(job, ph);
    const Stfac_Phase_Cache& cache = job.stfac.cache[std::size_t(ph - 1)];
    const int nops = std::max(0, std::min(a.NS, int(cache.R.size())));
    const float sine = a.ICENT == 1 ? 1.0f : 0.0f;
    const Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
    const std::size_t cols = std::size_t(natm) * NAT_P;
    if (w.dFM.size() < cols) w.dFM.resize(cols);
    if (w.dFN.size() < cols) w.dFN.resize(cols);
    if (deriv) {
        std::fill_n(w.dFM.begin(), cols, cplx{});
        std::fill_n(w.dFN.begin(), cols, cplx{});
    }
    // The operator lanes of this reflection, padded with zero terms.
    const int st = Lane_Padded(std::max(nops, 1));
    if (st > w.stride || w.lanes.size() < std::size_t(LANE_ROWS) * std::size_t(st)) {
        w.stride = std::max(st, w.stride);
        w.lanes.assign(std::size_t(LANE_ROWS) * std::size_t(w.stride), 0.0f);
        w.frame_stride = 0;
    }
    float* L = w.lanes.data();
    // The padding of every row holds zeros.
    for (int r = 0; r < LANE_ROWS; ++r) std::fill(L + r * st + nops, L + (r + 1) * st, 0.0f);
    const auto& Co = cell.Cr_Orth_cel;
    for (int o = 0; o < nops; ++o) {
        const auto& Rm = cache.R[std::size_t(o)];
        const auto& t = cache.t[std::size_t(o)];
        for (int j = 0; j < 3; ++j)
            L[(H0 + j) * st + o] = a.HKL[0] * Rm[std::size_t(j)] + a.HKL[1] * Rm[std::size_t(3 + j)] + a.HKL[2] * Rm[std::size_t(6 + j)];
        L[HT * st + o] = a.HKL[0] * float(t[0]) + a.HKL[1] * float(t[1]) + a.HKL[2] * float(t[2]);
        L[ONE * st + o] = 1.0f;
    }
    {
        const float *__restrict h1 = L + H0 * st, *__restrict h2 = L + H1 * st, *__restrict h3 = L + H2 * st;
        float* __restrict m = L + MB * st;
#pragma omp simd
        for (int o = 0; o < nops; ++o) {
            m[o] = -h1[o] * h1[o], m[st + o] = -h2[o] * h2[o], m[2 * st + o] = -h3[o] * h3[o];
            m[3 * st + o] = -2.0f * h1[o] * h2[o], m[4 * st + o] = -2.0f * h1[o] * h3[o];
            m[5 * st + o] = -2.0f * h2[o] * h3[o];
        }
    }
    // The frame of each operator's atom, Cr_Orth times R applied by rows (to
    // Orth times the atom's direction): formed again only when the cell or
    // the operators differ from those the rows hold.
    std::vector<float>& key = w.frame_key;
    const std::size_t key_size = 9 + 9 * std::size_t(nops);
    bool same = w.frame_stride == st && key.size() == key_size;
    for (std::size_t i = 0; same && i < 9; ++i) same = key[i] == Co[i / 3][i % 3];
    static_assert(sizeof(cache.R[0]) == 9 * sizeof(float));
    same = same && (nops == 0 || std::memcmp(key.data() + 9, cache.R.data(), sizeof(cache.R[0]) * std::size_t(nops)) == 0);
    if (!same) {
        key.resize(key_size);
        for (std::size_t i = 0; i < 9; ++i) key[i] = Co[i / 3][i % 3];
        for (int o = 0; o < nops; ++o) {
            const auto& Rm = cache.R[std::size_t(o)];
            std::copy(Rm.begin(), Rm.end(), key.begin() + 9 + 9 * std::ptrdiff_t(o));
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    L[(P0 + 3 * i + k) * st + o] = Co[std::size_t(i)][0] * Rm[std::size_t(k)] +
                                                   Co[std::size_t(i)][1] * Rm[std::size_t(3 + k)] +
                                                   Co[std::size_t(i)][2] * Rm[std::size_t(6 + k)];
        }
        w.frame_stride = st;
    }
    const LTCX_Math::Vec3<float> u = LTCX_Reflections_Utilities::Unit_Cart_Hklr({a.HKL[0], a.HKL[1], a.HKL[2]}, cell);
    FN = FM0 = cplx{};
    // Atoms of a special nuclear form factor (objects, harmonics) take it
    // at each operator's rotated indices.
    const Object_Form_Factors objects(job);
    const Special_Form_Factor* special = a.special ? a.special : &objects;
    // The direction and order whose harmonics the Y rows hold.
    std::optional<std::pair<LTCX_Math::Vec3<float>, int>> harmonics_of;
    for (int i = 1; i <= natm; ++i) {
        const int A = a.IOFF + i;
        const auto V = [&](int k) { return job.atoms.value[Atom_Tables::Index(A, k)]; };
        const std::string_view key = Keyword(job, A);
        const float T = std::exp(-a.SS * V(4)), occ = V(5);
        // The set-up gives an atom of a magnetisation-density model a negative
        // scattering code (its nuclear species is -ks) and a negative magnetic
        // species; a negative code of any other atom is a scattering object.
        const int ks = job.formf.ISPC(A, 1, n), km = Magnetic_Species(job, A, n);
        const bool density = key == "MPOL" || Aspherical(key);
        const bool magnetic = ks < 0 && density;
        const Species_Factor b = Scattering_Factor(job.formf, n, magnetic ? -ks : ks, pe.Nsc, false, a.SS, false);
        cplx* dM = w.dFM.data() + std::size_t(i - 1) * NAT_P;
        cplx* dN = w.dFN.data() + std::size_t(i - 1) * NAT_P;
        const float x[3] = {V(1), V(2), V(3)}, beta[6] = {V(13), V(14), V(15), V(16), V(17), V(18)};
        // The magnetic factor per operator: 1 for the spherical model, the
        // orbital models from amplitudes and radial integrals formed once
        // and harmonics per operator, the other models evaluated per operator.
        float ff = 0.0f, ff2 = 0.0f;
        const int lorb = key == "DIPO" ? 1 : key == "QUAD" ? 2 : key == "HXAP" ? 3 : 0;
        const bool fast = magnetic && lorb > 0, spherical = magnetic && key == "MPOL";
        const bool per_op_model = magnetic && !spherical && !fast;
        Orbital_Coefficients& oc = w.orbital;
        LTCX_Math::Vec3<float> f{};
        if (spherical) {
            MAG_FORMF(job, n, km, A, a.SS, ff, ff2, deriv ? w.G1.data() : nullptr, deriv ? w.G2.data() : nullptr);
        } else if (magnetic) {
            ff = 1.0f;
            const int spc = job.atoms.Spc[std::size_t(A - 1)];
            const LTCX_Math::Vec3<float> mu = Aspherical(key) && spc >= 1 && spc <= job.formf.N_Multipole
                                                  ? Mul(job.formf.Multipole[std::size_t(spc - 1)].Rotation, u)
                                                  : u;
            f = Mul(cell.Orth_Cr_cel, mu);
        }
        if (fast) {
            // The angular part while the atom's slots keep their values; the
            // radial integrals while the radial function and s2 stay.
            if (w.angular.size() < std::size_t(natm)) w.angular.resize(std::size_t(natm));
            Orbital_Angular& g = w.angular[std::size_t(i - 1)];
            if (!Orbital_Angular_Current(job, A, lorb, g)) Orbital_Angular_Part(job, A, lorb, g);
            if (!g.zero) {
                const int spc = job.atoms.Spc[std::size_t(A - 1)];
                const int kind = spc >= 1 && spc <= job.formf.N_Multipole ? job.formf.Multipole[std::size_t(spc - 1)].Radial[1] : 0;
                const bool table = kind >= 0 && kind <= lorb;
                const Flipr_Work::Radial_Key key{n, kind, lorb, table ? km : 0,
                                                 table ? 0.0f : V(19 + 2 * (2 * lorb + 1)), a.SS};
                if (!(key == w.radial_key)) {
                    w.radial_key = {};
                    Orbital_Radial(job, n, A, lorb, a.SS, std::span<float>(w.jl.data(), std::size_t(lorb + 1)),
                                   std::span<float>(w.djl.data(), std::size_t(lorb + 1)));
                    w.radial_key = key;
                }
            }
            // The coefficients alone: the derivative sums take the angular
            // part's rows directly.
            Orbital_Combine(g, w.jl.data(), w.djl.data(), oc, false);
        }
        // Plain nuclear atoms and the spherical and orbital models in one
        // pass; special nuclear form factors and the other models by rows.
        // Atom_Lanes writes all of them; without it they start at 0.
        float sN[20], sM[20];
        std::array<float, 28> Ysr, Ysi;
        Atom_Pass pass;
        pass.nuclear = nuclear && (ks >= 0 || magnetic);
        pass.magnetic = spherical ? 1 : fast && !oc.zero ? 2 : 0;
        pass.oc = &oc;
        pass.f = f;
        if (pass.magnetic == 2) {
            pass.same_harmonics = harmonics_of.has_value() && harmonics_of->first == f && harmonics_of->second == lorb;
            harmonics_of = {f, lorb};
        }
        const auto refined = [&](int k) { return job.atoms.number[Atom_Tables::Index(A, k)] != 0; };
        pass.positions = refined(1) || refined(2) || refined(3);
        pass.betas = false;
        for (int k = 13; k <= 18; ++k) pass.betas = pass.betas || refined(k);
        if (pass.nuclear || pass.magnetic) {
            Atom_Lanes(st, L, st, x, beta, sine, pass, deriv, sN, sM, Ysr.data(), Ysi.data());
        } else {
            std::fill_n(sN, 20, 0.0f), std::fill_n(sM, 20, 0.0f);
            Ysr.fill(0.0f), Ysi.fill(0.0f);
        }
        const bool special_nuclear = nuclear && ks < 0 && !magnetic;
        if (special_nuclear || per_op_model) {
            Phase_Lanes(st, L, st, x, beta, sine);
            for (int o = nops; o < st; ++o)
                for (int r : {ER, EI, NS, EC}) L[r * st + o] = 0.0f;
        }
        if (special_nuclear) {
            const Special_Atom which{n, ph, ks, A, a.SS};
            for (int o = 0; o < nops; ++o) {
                float fr = 1.0f, fi = 0.0f;
                special->Evaluate(which, {L[H0 * st + o], L[H1 * st + o], L[H2 * st + o]}, fr, fi,
                                  Formf_Derivs(w.sr), Formf_Derivs(w.si));
                L[FR * st + o] = fr, L[FI * st + o] = fi;
                if (!deriv) continue;
                // Its own parameters (scattering lengths, shapes): slots 19 on.
                const cplx e{L[ER * st + o], L[EI * st + o]};
                for (int j = 19; j <= NAT_P; ++j) {
                    const float gr = w.sr[std::size_t(j - 1)], gi = w.si[std::size_t(j - 1)];
                    if (gr != 0.0f || gi != 0.0f) dN[j - 1] += Mul(cplx{gr, gi}, e);
                }
            }
            for (int o = nops; o < st; ++o) L[FR * st + o] = L[FI * st + o] = 0.0f;
            Complex_Terms(st, L, st);
            Operator_Sums(st, L, st, deriv, sN);
        }
        if (per_op_model) {
            Frame_Lanes(st, L, st, f);
            for (int o = 0; o < nops; ++o) {
                float mr = 0.0f, mi = 0.0f;
                const LTCX_Math::Vec3<float> v{L[VX * st + o], L[VY * st + o], L[VZ * st + o]};
                FORMF_MODEL(job, n, A, a.SS, v, mr, mi, deriv ? w.G1.data() : nullptr, deriv ? w.G2.data() : nullptr);
                L[FR * st + o] = mr, L[FI * st + o] = mi;
                if (!deriv) continue;
                const cplx e{L[ER * st + o], L[EI * st + o]};
                for (int j = 19; j <= NAT_P; ++j)
                    dM[j - 1] += Mul(cplx{w.G1[std::size_t(j - 1)], w.G2[std::size_t(j - 1)]}, e);
            }
            for (int o = nops; o < st; ++o) L[FR * st + o] = L[FI * st + o] = 0.0f;
            Complex_Terms(st, L, st);
            Operator_Sums(st, L, st, deriv, sM);
        }
        const cplx Ns{sN[0], sN[1]}, Ms{sM[0], sM[1]};
        const cplx b0{b.f, b.fpp}, p0{ff, ff2};
        const cplx bN = b0 * T * occ, P = p0 * T * occ;
        FN += Mul(bN, Ns);
        FM0 += Mul(P, Ms);
        if (!deriv) continue;
        // Orbital models: dM holds the derivative of the operator sum; the
        // atom's factor P multiplies it. The spherical model: its weights.
        if (fast && !oc.zero) {
            // d(sum_t K_t Y_t)/dp with K_t = <j_L> A_t: the angular rows
            // against <j_L> Y (d<j_L>/dZeff Y for Zeff), in four partial sums
            // so the additions do not wait on one another (the terms beyond
            // oc.n are 0 in the angular part).
            const Orbital_Angular& g = w.angular[std::size_t(i - 1)];
            const int n4 = (oc.n + 3) / 4 * 4;
            std::array<float, 28> jr, ji, dr, di;   // read below n4 only
            for (int t = 0; t < n4; ++t) {
                const std::size_t u = std::size_t(t);
                const float j = w.jl[std::size_t(Term_Half_Order(t))], dj = w.djl[std::size_t(Term_Half_Order(t))];
                jr[u] = j * Ysr[u], ji[u] = j * Ysi[u], dr[u] = dj * Ysr[u], di[u] = dj * Ysi[u];
            }
            for (int q = 0; q < oc.np; ++q) {
                const bool zeff = q == oc.np - 1;
                const float* row = q == 0 ? g.A0.data() : zeff ? g.A.data() : g.D[std::size_t(q)].data();
                const float* yr = zeff ? dr.data() : jr.data();
                const float* yi = zeff ? di.data() : ji.data();
                float r[4] = {}, m[4] = {};
                for (int t = 0; t < n4; t += 4)
                    for (int k = 0; k < 4; ++k) r[k] += row[t + k] * yr[t + k], m[k] += row[t + k] * yi[t + k];
                dM[oc.slot[std::size_t(q)] - 1] = MAG_FACTOR * cplx{(r[0] + r[1]) + (r[2] + r[3]), (m[0] + m[1]) + (m[2] + m[3])};
            }
        }
        if (magnetic)
            for (int j = 19; j <= NAT_P; ++j) dM[j - 1] = Mul(dM[j - 1], P);
        if (special_nuclear)
            for (int j = 19; j <= NAT_P; ++j) dN[j - 1] = Mul(dN[j - 1], bN);
        if (spherical) {
            const cplx m = Ms * (T * occ);
            for (int j = 19; j <= NAT_P; ++j)
                dM[j - 1] += Mul(cplx{w.G1[std::size_t(j - 1)], w.G2[std::size_t(j - 1)]}, m);
        }
        for (int j = 0; j < 3; ++j) {
            dN[j] = Mul(bN, cplx{sN[2 + 2 * j], sN[3 + 2 * j]}) * TWO_PI;
            dM[j] = Mul(P, cplx{sM[2 + 2 * j], sM[3 + 2 * j]}) * TWO_PI;
        }
        dN[3] = -a.SS * Mul(bN, Ns);
        dM[3] = -a.SS * Mul(P, Ms);
        dN[4] = Mul(b0, Ns) * T;
        dM[4] = Mul(p0, Ms) * T;
        for (int k = 0; k < 6; ++k) {
            dN[12 + k] = Mul(bN, cplx{sN[8 + 2 * k], sN[9 + 2 * k]});
            dM[12 + k] = Mul(P, cplx{sM[8 + 2 * k], sM[9 + 2 * k]});
        }
    }
    return {};
} catch (...) {
    return std::current_exception();
}

void Flipr_Amplitudes(Job_State& job, const Stfac_Args& a, Flipr_Work& w, bool deriv, bool nuclear, cplx& FN,
                      cplx& FM0) {
    if (const std::exception_ptr stop = Flipr_Lanes(job, a, w, deriv, nuclear, FN, FM0)) std::rethrow_exception(stop);
}

void FLIPR(Job_State& job, const Stfac_Args& a, float& R, Flipr_Work& w) {
    const int n = a.IPAT, r = a.IREF, ph = a.IPH, natm = a.Nat, c = a.ICENT;
    const std::size_t row = std::size_t(r - 1), col = std::size_t(n - 1);
    auto& RA = job.work.refl;
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ph - 1)];
    const bool deriv = Derivative_Gate(job, a, false);
    const bool acentric = c == 1;
    const bool nuclear = job.int_data.iNucSF == 0;
    const Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
    const float f_norm = float(std::max(cr.SpG.Num_Lattice, 1) * c) / job.output.PN[std::size_t(ph - 1)];
    cplx FN{}, FM0{};
    Flipr_Amplitudes(job, a, w, deriv, nuclear, FN, FM0);

    float AN = FN.real(), BN = FN.imag();
    if (!nuclear) {
        AN = RA.REFS(row, 4, col);
        BN = RA.REFS(row, 5, col);
    }
    const int s = std::abs(RA.ICOD(row, col));
    const int slot = s >= 1 && s <= 5 ? s : s == 6 ? 12 : 0;
    const float S = slot ? Phase_Param(job, ph, slot, n) : 0.0f;
    // Code 0 marks a reflection left out of the fit: no scale, no message.
    if (s > 6) {
#pragma omp critical(korvel_formf_message)
        Show_Error_Message(job, "  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
    }
    const float AM0 = FM0.real(), BM0 = FM0.imag(), AM = S * AM0, BM = S * BM0;

    RA.GGI(row, col) = f_norm * AN;
    RA.CCI(row, col) = f_norm * BN;
    RA.ASFA(row, col) = f_norm * AM / MAG_FACTOR;
    RA.BSFA(row, col) = f_norm * BM / MAG_FACTOR;
    {
        const int bk = job.dims.MaxPOINT - job.dims.MaxREFLX + r;
        auto& BK = job.work.point.BK;
        if (bk >= 1 && std::size_t(bk) <= BK.extent[0] && std::size_t(n) <= BK.extent[1])
            BK(std::size_t(bk - 1), col) = f_norm * f_norm * (AM * AM + BM * BM);
    }
    const float q2 = RA.GAM(row, col), Pp = job.int_data.polarp, Pm = job.int_data.polarm;
    const float FN2 = AN * AN + BN * BN, FM2 = AM * AM + BM * BM, X = AN * AM + BN * BM;
    // The plain ratio is the extinction formula with these values.
    float U1 = 1.0f, U2 = Pp, V1 = 1.0f, V2 = -Pm;
    Flipr_Extinction e;
    const int model = cr.Ext_Model;
    if (model >= 1 && model <= 4) {
        FLIPR_EXTINCTION(job, n, r, ph, a.HKL, a.SS, {AN, BN, AM, BM}, e);
        RA.HALFL(row, col) = e.yp;
        RA.HALFG(row, col) = e.ym;
        RA.CORR(row, col) = e.ysf;
        U1 = 0.5f * (e.yp * (1 + Pp) + e.ym * (1 - Pp));
        U2 = 0.5f * (e.yp * (1 + Pp) - e.ym * (1 - Pp));
        V1 = 0.5f * (e.yp * (1 - Pm) + e.ym * (1 + Pm));
        V2 = 0.5f * (e.yp * (1 - Pm) - e.ym * (1 + Pm));
    }
    const float Qn = FN2 + q2 * q2 * FM2, SF = q2 * (1.0f - q2) * FM2;
    const float num = Qn * U1 + 2.0f * q2 * U2 * X + e.ysf * SF;
    const float den = Qn * V1 + 2.0f * q2 * V2 * X + e.ysf * SF;
    const bool defined = den != 0.0f && std::isfinite(num / den);
    R = defined ? num / den : 1.0f;

    if (deriv && defined) {
        const float Np = Qn + 2 * q2 * X, Nm = Qn - 2 * q2 * X;
        const float dRyp = ((1 + Pp) * Np / 2 - R * (1 - Pm) * Np / 2) / den;
        const float dRym = ((1 - Pp) * Nm / 2 - R * (1 + Pm) * Nm / 2) / den;
        const float dRys = (SF - R * SF) / den;
        // Derivatives of num and den by one amplitude component, the
        // extinction factors' own dependence included.
        const auto dR = [&](float dQ, float dX, float dSF, float dyp, float dym, float dys) {
            const float dn = dQ * U1 + 2 * q2 * U2 * dX + e.ysf * dSF + (1 + Pp) * Np / 2 * dyp + (1 - Pp) * Nm / 2 * dym + SF * dys;
            const float dd = dQ * V1 + 2 * q2 * V2 * dX + e.ysf * dSF + (1 - Pm) * Np / 2 * dyp + (1 + Pm) * Nm / 2 * dym + SF * dys;
            return (dn - R * dd) / den;
        };
        const float q4 = q2 * q2, qs = q2 * (1 - q2);
        const float dR_AM = dR(2 * q4 * AM, AN, 2 * qs * AM, e.dF[0], e.dF[2], e.dF[4]);
        const float dR_BM = dR(2 * q4 * BM, BN, 2 * qs * BM, e.dF[1], e.dF[3], e.dF[5]);
        const float dR_AN = nuclear ? dR(2 * AN, AM, 0.0f, e.dN[0], e.dN[2], e.dN[4]) : 0.0f;
        const float dR_BN = nuclear ? dR(2 * BN, BM, 0.0f, e.dN[1], e.dN[3], e.dN[5]) : 0.0f;
        const auto sgn = [](float mult) { return mult < 0.0f ? -1.0f : 1.0f; };
        if (slot && S > 0.0001f) {
            const std::size_t q = Phase_Params::Index(ph, slot, n);
            Add(a.DERIV, job.phase_params.number[q], sgn(job.phase_params.code[q]) * (AM0 * dR_AM + BM0 * dR_BM));
        }
        for (int k = 1; k <= 6; ++k) {
            const std::size_t q = Phase_Params::Index(ph, Phase_Slot::Ext(k), n);
            const std::size_t kk = std::size_t(k - 1);
            Add(a.DERIV, job.phase_params.number[q],
                sgn(job.phase_params.code[q]) * (dRyp * e.dEp[kk] + dRym * e.dEm[kk] + dRys * e.dEs[kk]));
        }
        // Slot by slot: the atoms of one slot are neighbours in the tables,
        // and a slot nobody refines is passed over at once.
        for (int j = 1; j <= NAT_P; ++j) {
            if (j > 5 && j < 13) continue;
            const int* numbers = &job.atoms.number[Atom_Tables::Index(a.IOFF + 1, j)];
            int any = 0;
            for (int i = 0; i < natm; ++i) any |= numbers[i];
            if (any == 0) continue;
            for (int i = 1; i <= natm; ++i) {
                const std::size_t q = Atom_Tables::Index(a.IOFF + i, j);
                const int p = job.atoms.number[q];
                if (p == 0) continue;
                const cplx dM = w.dFM[std::size_t(i - 1) * NAT_P + std::size_t(j - 1)];
                const cplx dN = w.dFN[std::size_t(i - 1) * NAT_P + std::size_t(j - 1)];
                const float d = S * (dR_AM * dM.real() + dR_BM * dM.imag()) + dR_AN * dN.real() + dR_BN * dN.imag();
                Add(a.DERIV, p, sgn(job.atoms.code[q]) * d);
            }
        }
    }

    if (pe.Fou == 0) return;
    const float FMa2 = AM * AM + BM * BM;
    if (acentric) {
        float x = FMa2 >= 1e-5f ? BM / std::sqrt(FMa2) : 0.0f;
        x = std::clamp(x, -1.0f, 1.0f);
        double phase = FMa2 >= 1e-6f ? std::asin(double(x)) : 0.0;
        if (AM < 0.0f) phase = M_PI - phase;
        if (phase < 0.0) phase += 2.0 * M_PI;
        RA.FHASEN(row, col) = float(phase);
        return;
    }
    RA.FHASEN(row, col) = AM >= 0.0f ? 0.0f : 3.1415927f;
    const float asfa = RA.ASFA(row, col);
    auto& aux = RA.Aux_Arr;
    const bool aux_ok = aux.extent[0] >= 2 && row < aux.extent[1];
    if (std::abs(pe.Fou) == 6 && std::abs(job.kvc.Cry) == 4) {
        if (aux_ok) aux(0, row) = aux(1, row) = asfa;
        RA.ALFI(row, col) = asfa;
        RA.BETI(row, col) = 0.0f;
    } else if (std::abs(pe.Fou) == 6) {
        const float Ro = RA.FOBS(row, col), ggi = RA.GGI(row, col);
        const float av = Ro * V1 - U1, Aq = (1.0f - q2) * e.ysf * (Ro - 1.0f) + av, Bq = 2.0f * (Ro * V2 - U2);
        const float Dq = Bq * Bq - 4.0f * Aq * av, wq = Dq > 0.0f ? std::sqrt(Dq) : 0.0f;
        float gp = 0.0f, gm = 0.0f;
        if (Aq != 0.0f) {
            gp = std::abs((wq - Bq) / 2.0f / Aq * ggi) / MAG_FACTOR;
            gm = std::abs(-(Bq + wq) / 2.0f / Aq * ggi) / MAG_FACTOR;
        }
        if (aux_ok) {
            aux(0, row) = gp;
            aux(1, row) = gm;
        }
        const bool minus = std::abs(gm - std::abs(asfa)) < std::abs(gp - std::abs(asfa));
        const float ee = minus ? 1.0f : -1.0f;
        RA.ALFI(row, col) = minus ? gm : gp;
        RA.BETI(row, col) =
            std::abs(wq) <= 1e-6f || std::abs(Aq) <= 1e-6f
                ? 0.0f
                : std::abs(RA.SIGM(row, col) * ggi *
                           (V1 / 2 * (2 * ee * av * Aq + (ee * wq + Bq) * wq) / (Aq * Aq * wq) +
                            V2 * (-wq - ee * Bq) / (wq * Aq) + V1 * ee / (wq * q2))) /
                      MAG_FACTOR;
    } else {
        RA.ALFI(row, col) = asfa;
        RA.BETI(row, col) = 0.0f;
    }
}

void FLIPR(Job_State& job, const Stfac_Args& a, float& R) {
    Flipr_Work w;
    FLIPR(job, a, R, w);
}

}  // namespace Korvel

namespace Korvel {

void DENSITY_FCOEF(Job_State& job, const Stfac_Args& a, std::array<float, 2>& out, std::array<float, 2>* ab) {
    Flipr_Work w;
    cplx FN{}, FM0{};
    Flipr_Amplitudes(job, a, w, false, false, FN, FM0);
    const int c = a.ICENT;
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(a.IPH - 1)];
    const float f = float(std::max(cr.SpG.Num_Lattice, 1) * c) / job.output.PN[std::size_t(a.IPH - 1)] / MAG_FACTOR;
    const float A = f * FM0.real(), B = f * FM0.imag(), m2 = A * A + B * B;
    out[0] = std::sqrt(m2);
    if (c == 1) {
        const float x = std::clamp(m2 >= 1e-5f ? B / std::sqrt(m2) : 0.0f, -1.0f, 1.0f);
        double phase = m2 >= 1e-6f ? std::asin(double(x)) : double(out[1]);
        if (A < 0.0f) phase = M_PI - phase;
        if (phase < 0.0) phase += 2.0 * M_PI;
        out[1] = float(phase);
    } else {
        out[1] = A >= 0.0f ? 0.0f : 3.1415927f;
    }
    if (ab) *ab = {A, B};
}

}  // namespace Korvel

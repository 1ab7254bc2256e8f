// The flipping ratio of a polarised-neutron reflection and the extinction
// factors of its two spin states and of the spin-flip scattering.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/reflections.hpp"
#include "data/data.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "state/cycle_access.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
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

float Ext_Param(const Job_State& job, int ph, int k, int n) { return Phase_Param(job, ph, 12 + k, n); }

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
                      float AN, float BN, float AM, float BM, Flipr_Extinction& e) {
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
        const bool wanted = Phase_Param_Number(job, ph, 13, n) != 0 || Phase_Param_Number(job, ph, 14, n) != 0;
        for (int f = 0; f < 3; ++f) {
            float d1 = 0.0f, d2 = 0.0f;
            EXTINCTION_FACTOR(F2[f], T, r1, r2, model - 1, *y[f], wanted ? &d1 : nullptr, wanted ? &d2 : nullptr);
            (*dE[f])[0] = d1;
            (*dE[f])[1] = d2;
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

// The nuclear (when `nuclear`) and magnetic amplitudes FN and FM0 of the
// phase's atoms, with, when `deriv`, each atom's derivative columns in w.
void Flipr_Amplitudes(Job_State& job, const Stfac_Args& a, Flipr_Work& w, bool deriv, bool nuclear, cplx& FN,
                      cplx& FM0) {
    const int n = a.IPAT, ph = a.IPH, natm = a.Nat;
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ph - 1)];
    const auto& cell = cr.Cell;
    PREPARE_STFAC_PHASE(job, ph);
    const Stfac_Phase_Cache& cache = job.stfac.cache[std::size_t(ph - 1)];
    const int nops = std::min(a.NS, int(cache.R.size()));
    const bool acentric = a.ICENT == 1;
    const Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
    if (w.dFM.size() < std::size_t(natm) * NAT_P) w.dFM.resize(std::size_t(natm) * NAT_P);
    if (w.dFN.size() < std::size_t(natm) * 5) w.dFN.resize(std::size_t(natm) * 5);
    if (deriv) {
        std::fill_n(w.dFM.begin(), std::size_t(natm) * NAT_P, cplx{});
        std::fill_n(w.dFN.begin(), std::size_t(natm) * 5, cplx{});
    }
    const LTCX_Math::Vec3<float> u = LTCX_Reflections_Utilities::Unit_Cart_Hklr({a.HKL[0], a.HKL[1], a.HKL[2]}, cell);
    FN = FM0 = cplx{};
    // Atoms of a special nuclear form factor (objects, harmonics) take it
    // at each operator's rotated indices.
    const Object_Form_Factors objects(job);
    const Special_Form_Factor* special = a.special ? a.special : &objects;
    for (int i = 1; i <= natm; ++i) {
        const int A = a.IOFF + i;
        const auto V = [&](int k) { return job.atoms.value[Atom_Tables::Index(A, k)]; };
        const std::string_view key = Keyword(job, A);
        const bool orbital = Aspherical(key);
        const float T = std::exp(-a.SS * V(4)), occ = V(5);
        const int ks = job.formf.ISPC(A, 1, n), km = job.formf.ISPC(A, 2, n);
        const bool magnetic = km > 0;
        const Species_Factor b = Scattering_Factor(job.formf, n, ks, pe.Nsc, false, a.SS, false);
        float ff = 0.0f, ff2 = 0.0f;
        cplx m_op{0.0f, 0.0f};
        cplx* dM = w.dFM.data() + std::size_t(i - 1) * NAT_P;
        if (magnetic) {
            if (key == "MPOL") {
                MAG_FORMF(job, n, km, A, a.SS, ff, ff2, deriv ? w.G1.data() : nullptr, deriv ? w.G2.data() : nullptr);
                m_op = {1.0f, 0.0f};
            } else {
                ff = 1.0f;
            }
        }
        const bool per_op_model = magnetic && key != "MPOL";
        LTCX_Math::Vec3<float> mu{};
        if (per_op_model) {
            const int spc = job.atoms.Spc[std::size_t(A - 1)];
            mu = orbital && spc >= 1 && spc <= job.formf.N_Multipole
                     ? Mul(job.formf.Multipole[std::size_t(spc - 1)].Rotation, u)
                     : u;
        }
        // The orbital models: amplitudes and radial integrals once, the
        // harmonics per operator; their sums give the parameter derivatives.
        const int lorb = key == "DIPO" ? 1 : key == "QUAD" ? 2 : key == "HXAP" ? 3 : 0;
        const bool fast = per_op_model && lorb > 0;
        Orbital_Coefficients& oc = w.orbital;
        if (fast) Orbital_Prepare(job, n, A, lorb, a.SS, oc);
        std::array<float, 28> Ysr{}, Ysi{};   // split for vector lanes
        std::array<float, 28> y{};
        const float b11 = V(13), b22 = V(14), b33 = V(15), b12 = V(16), b13 = V(17), b23 = V(18);
        cplx Ns{}, Ms{};
        std::array<cplx, 3> dNs{}, dMs{};
        for (int o = 0; o < nops; ++o) {
            const auto& Rm = cache.R[std::size_t(o)];
            const auto& t = cache.t[std::size_t(o)];
            float hp[3];
            for (int j = 0; j < 3; ++j) hp[j] = a.HKL[0] * Rm[std::size_t(j)] + a.HKL[1] * Rm[std::size_t(3 + j)] + a.HKL[2] * Rm[std::size_t(6 + j)];
            const float phi = TWO_PI * (V(1) * hp[0] + V(2) * hp[1] + V(3) * hp[2] + a.HKL[0] * float(t[0]) +
                                        a.HKL[1] * float(t[1]) + a.HKL[2] * float(t[2]));
            const float D = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                       2.0f * (b12 * hp[0] * hp[1] + b13 * hp[0] * hp[2] + b23 * hp[1] * hp[2])));
            const float cs = std::cos(phi), sn = std::sin(phi);
            const cplx e{cs, acentric ? sn : 0.0f}, de{-sn, acentric ? cs : 0.0f};
            if (nuclear) {
                cplx fN{1.0f, 0.0f};
                if (ks < 0) {
                    float fr = 1.0f, fi = 0.0f;
                    special->Evaluate(n, ph, ks, A, a.SS, {hp[0], hp[1], hp[2]}, fr, fi, Formf_Derivs(w.sr),
                                        Formf_Derivs(w.si));
                    fN = {fr, fi};
                }
                const cplx t = Mul(fN, e) * D;
                Ns += t;
                if (deriv) {
                    const cplx td = Mul(fN, de) * (D * TWO_PI);
                    for (int j = 0; j < 3; ++j) dNs[std::size_t(j)] += td * hp[j];
                }
            }
            if (per_op_model) {
                // The scattering vector in the local frame of this operator's atom.
                LTCX_Math::Vec3<float> f = Mul(cell.Orth_Cr_cel, mu), g{};
                for (int j = 0; j < 3; ++j) g[std::size_t(j)] = Rm[std::size_t(3 * j)] * f[0] + Rm[std::size_t(3 * j + 1)] * f[1] + Rm[std::size_t(3 * j + 2)] * f[2];
                LTCX_Math::Vec3<float> v = Mul(cell.Cr_Orth_cel, g);
                const float nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (nv > 0.0f)
                    for (float& x : v) x /= nv;
                if (fast) {
                    float mr = 0.0f;
                    if (!oc.zero) {
                        Orbital_Harmonics(2 * lorb, v, y);
                        for (std::size_t q = 0; q < 28; ++q) mr += oc.K[q] * y[q];
                        if (deriv) {
                            const float er = D * e.real(), ei = D * e.imag();
                            for (std::size_t q = 0; q < 28; ++q) {
                                Ysr[q] += er * y[q];
                                Ysi[q] += ei * y[q];
                            }
                        }
                    }
                    m_op = {MAG_FACTOR * mr, 0.0f};
                } else {
                    float mr = 0.0f, mi = 0.0f;
                    FORMF_MODEL(job, n, A, a.SS, v, mr, mi, deriv ? w.G1.data() : nullptr, deriv ? w.G2.data() : nullptr);
                    m_op = {mr, mi};
                }
                if (deriv && !fast)
                    for (int j = 19; j <= NAT_P; ++j)
                        dM[j - 1] += cplx{w.G1[std::size_t(j - 1)], w.G2[std::size_t(j - 1)]} * D * e;
            }
            if (magnetic) {
                Ms += Mul(m_op, e) * D;
                if (deriv) {
                    const cplx td = Mul(m_op, de) * (D * TWO_PI);
                    for (int j = 0; j < 3; ++j) dMs[std::size_t(j)] += td * hp[j];
                }
            }
        }
        const cplx b0{b.f, b.fpp}, p0{ff, ff2};
        const cplx bN = b0 * T * occ, P = p0 * T * occ;
        FN += bN * Ns;
        FM0 += P * Ms;
        if (!deriv) continue;
        // Orbital models: dM holds the derivative of the operator sum; the
        // atom's factor P multiplies it. The spherical model: its weights.
        if (fast && !oc.zero)
            for (int q = 0; q < oc.np; ++q) {
                cplx d{};
                for (int t = 0; t < oc.n; ++t)
                    d += oc.dK[std::size_t(q)][std::size_t(t)] * cplx{Ysr[std::size_t(t)], Ysi[std::size_t(t)]};
                dM[oc.slot[std::size_t(q)] - 1] = MAG_FACTOR * d;
            }
        for (int j = 19; j <= NAT_P; ++j) dM[j - 1] *= P;
        if (key == "MPOL")
            for (int j = 19; j <= NAT_P; ++j)
                dM[j - 1] += cplx{w.G1[std::size_t(j - 1)], w.G2[std::size_t(j - 1)]} * T * occ * Ms;
        cplx* dN = w.dFN.data() + std::size_t(i - 1) * 5;
        for (int j = 0; j < 3; ++j) {
            dN[j] = bN * dNs[std::size_t(j)];
            dM[j] = P * dMs[std::size_t(j)];
        }
        dN[3] = -a.SS * bN * Ns;
        dM[3] = -a.SS * P * Ms;
        dN[4] = b0 * T * Ns;
        dM[4] = p0 * T * Ms;
    }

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
        FLIPR_EXTINCTION(job, n, r, ph, a.HKL, a.SS, AN, BN, AM, BM, e);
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
            const std::size_t q = Phase_Params::Index(ph, 12 + k, n);
            const std::size_t kk = std::size_t(k - 1);
            Add(a.DERIV, job.phase_params.number[q],
                sgn(job.phase_params.code[q]) * (dRyp * e.dEp[kk] + dRym * e.dEm[kk] + dRys * e.dEs[kk]));
        }
        for (int i = 1; i <= natm; ++i) {
            const int A = a.IOFF + i;
            const cplx* dM = w.dFM.data() + std::size_t(i - 1) * NAT_P;
            const cplx* dN = w.dFN.data() + std::size_t(i - 1) * 5;
            for (int j = 1; j <= NAT_P; ++j) {
                const std::size_t q = Atom_Tables::Index(A, j);
                const int p = job.atoms.number[q];
                if (p == 0 || (j > 5 && j < 19)) continue;
                float d = S * (dR_AM * dM[j - 1].real() + dR_BM * dM[j - 1].imag());
                if (j <= 5) d += dR_AN * dN[j - 1].real() + dR_BN * dN[j - 1].imag();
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

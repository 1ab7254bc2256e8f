// STFAC_CRYSTAL_MAG: the nuclear and the magnetic structure factor of one
// reflection of a phase described by a Shubnikov group, in one pass over
// the atoms and the group's full operator list.
#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <type_traits>

#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"

namespace Korvel {

namespace {

constexpr float TWO_PI = 6.2831855f;

// Per-atom layout of the magnetic sums left by Mag_Operator_Sums.
constexpr int OFF_A = 0, OFF_B = 9, OFF_C = 18, OFF_S = 45;

// Nuclear sums of one atom over the operators (cosine, sine and, with
// derivatives, weighted by h'_q and by the six products h'_k h'_l).
struct Nuclear_Sums {
    float c = 0, s = 0;
    std::array<float, 3> cq{}, sq{};
    std::array<float, 6> cb{}, sb{};
};

Nuclear_Sums Sum_Nuclear(const Stfac_Workspace& ws, int ns, bool derivatives, bool betas) {
    Nuclear_Sums r;
    const float* cv = ws.cs.data();
    const float* sv = ws.sn.data();
    float c = 0, s = 0;
#pragma omp simd reduction(+ : c, s)
    for (int k = 0; k < ns; ++k) c += cv[k], s += sv[k];
    r.c = c, r.s = s;
    if (!derivatives) return r;
    const float* q0 = ws.hq[0].data();
    const float* q1 = ws.hq[1].data();
    const float* q2 = ws.hq[2].data();
    float c0 = 0, c1 = 0, c2 = 0, s0 = 0, s1 = 0, s2 = 0;
#pragma omp simd reduction(+ : c0, c1, c2, s0, s1, s2)
    for (int k = 0; k < ns; ++k) {
        c0 += q0[k] * cv[k], c1 += q1[k] * cv[k], c2 += q2[k] * cv[k];
        s0 += q0[k] * sv[k], s1 += q1[k] * sv[k], s2 += q2[k] * sv[k];
    }
    r.cq = {c0, c1, c2};
    r.sq = {s0, s1, s2};
    if (!betas) return r;
    const float* qs[3] = {q0, q1, q2};
    const int pk[6] = {0, 1, 2, 0, 0, 1}, pl[6] = {0, 1, 2, 1, 2, 2};
    for (int b = 0; b < 6; ++b) {
        const float* x = qs[pk[b]];
        const float* y = qs[pl[b]];
        float cc = 0, ss = 0;
#pragma omp simd reduction(+ : cc, ss)
        for (int k = 0; k < ns; ++k) cc += x[k] * y[k] * cv[k], ss += x[k] * y[k] * sv[k];
        r.cb[std::size_t(b)] = cc;
        r.sb[std::size_t(b)] = ss;
    }
    return r;
}

// Per atom, kept for the derivative pass: weights and sums (in the
// workspace's per-atom rows).
struct Atom_Pass {
    float n = 0, np = 0, n0 = 0, np0 = 0, w = 0, w0 = 0;
    bool mag = false;
    Nuclear_Sums ns;
};
static_assert(sizeof(Atom_Pass) <= sizeof(Stfac_Workspace::Atom_Row) && std::is_trivially_copyable_v<Atom_Pass> &&
              alignof(Atom_Pass) <= alignof(Stfac_Workspace::Atom_Row));

// The phase angle of A + iB by the arc sine of B / |F| (the mode phases'
// rule: the same angle as atan2 up to rounding, 0 or pi at |F|^2 < 1e-6).
void Store_Arcsine_Phase(Job_State& job, const Stfac_Args& a, double A, double B) {
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    const int fou = job.patt.pattern[pt].Fou, rpa = job.kvc.Rpa;
    if (fou == 0 && rpa != -5 && rpa != -4 && rpa != -1) return;
    const double q = A * A + B * B;
    const double s = q >= 1e-5 ? std::clamp(B / std::sqrt(q), -1.0, 1.0) : 0.0;
    double phase = q >= 1e-6 ? std::asin(s) : 0.0;
    if (A < 0) phase = 3.14159265358979323846 - phase;
    if (phase < 0) phase += 2 * 3.14159265358979323846;
    job.work.refl.FHASEN(ir, pt) = float(phase);
}

// Both kernels of a Shubnikov group: the crystal-and-magnetic one on the
// atoms' own values, and with `modes` the nuclear-and-magnetic mode kernel on
// the prepared positions, occupancies and moments, whose atom quantities
// without a refinement code of their own pass their derivatives on to the
// amplitudes that drive them.
void Crystal_Mag_Kernel(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag, const Mag_Kernel_Options& o,
                        bool modes) {
    const int ip = a.IPH;
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, ip, true);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ip - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ip, a.IPAT);
    Stfac_Workspace& ws = *a.work;
    const Atom_Tables& at = job.atoms;
    Reflection_Arrays& refl = job.work.refl;
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    // The reflection's kind: 0 nuclear, 2 both, anything else magnetic.
    const int kind = refl.IHKL(ir, pt);
    const bool nuclear = (kind == 0 || kind == 2) && !pe.Mag_Only;
    const bool magnetic = kind != 0;
    const bool derivatives = Derivative_Gate(job, a);
    const bool acentric = a.ICENT == 1;
    const bool matrices_D = o.domain_matrix.has_value() && o.domain_mode != 'T';
    const std::array<float, 3> H = Domain_Reflection(a.HKL, o);
    // The conventions the magnetic helpers read: all operators, no phases.
    Mag_Conventions mc;
    mc.ns = std::min<int>(cache.mag_ops, int(cache.shub_R.size()));
    mc.icent = a.ICENT;
    const auto& cell = job.crystal.phase[std::size_t(ip - 1)].Cell;
    for (int i = 0; i < 3; ++i) {
        mc.len[std::size_t(i)] = cell.lengths[std::size_t(i)];
        mc.cosang[std::size_t(i)] = std::cos(cell.angles[std::size_t(i)] * 0.017453292f);
    }
    const int ns = mc.ns;
    // Rotated indices and H.t of every operator, once for all atoms.
    for (int s = 0; s < ns; ++s) {
        const auto& R = cache.shub_R[std::size_t(s)];
        const auto& t = cache.shub_t[std::size_t(s)];
        ws.hq[0][std::size_t(s)] = H[0] * R[0] + H[1] * R[3] + H[2] * R[6];
        ws.hq[1][std::size_t(s)] = H[0] * R[1] + H[1] * R[4] + H[2] * R[7];
        ws.hq[2][std::size_t(s)] = H[0] * R[2] + H[1] * R[5] + H[2] * R[8];
        ws.cyc[std::size_t(s)] = H[0] * t[0] + H[1] * t[1] + H[2] * t[2];
    }
    // Scale of the moment matrices: M acts on components along the axes
    // themselves, F is wanted along their unit vectors.
    float scale[9];
    for (int e = 0; e < 9; ++e) scale[e] = mc.len[std::size_t(e / 3)] / mc.len[std::size_t(e % 3)];
    const int nat = std::min<int>(a.Nat, int(std::min(cache.mag_R.size(), cache.atoms.size())));
    // A mode phase's atoms stand at their prepared (mode-displaced) places.
    auto position = [&](int j, int A) -> std::array<float, 3> {
        if (modes) {
            const Stfac_Atom& s = cache.atoms[std::size_t(j)];
            return {s.x, s.y, s.z};
        }
        return {at.value[Atom_Tables::Index(A, Atom_Slot::X)], at.value[Atom_Tables::Index(A, Atom_Slot::Y)], at.value[Atom_Tables::Index(A, Atom_Slot::Z)]};
    };
    const int nsc = job.patt.pattern[pt].Nsc;
    double An = 0, Bn = 0, Ap = 0, Bp = 0;   // nuclear sums: f and f''
    std::array<std::complex<float>, 3> F{};
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        auto V = [&](int q) { return at.value[Atom_Tables::Index(A, q)]; };
        Atom_Pass& P = *new (&ws.atom_pass[std::size_t(j)]) Atom_Pass{};
        const int nt = at.N_t[std::size_t(A - 1)];
        P.mag = magnetic && (nt == 1 || nt == 3);
        if (!nuclear && !P.mag) continue;
        const Mag_Atom_Phase phase{Domain_Position(position(j, A), o), at.Betas(A)};
        float* out = &ws.mag[std::size_t(j) * MAG_STRIDE];
        // Cosines and sines of every operator (ws.cs, ws.sn) and the
        // magnetic matrix sums.
        if (P.mag) Mag_Operator_Sums(cache, mc, phase, derivatives, ws, out);
        else Mag_Phase_Factors(cache, mc, phase, ws);
        const float tau = std::exp(-V(Atom_Slot::Biso) * a.SS);
        const float occ = modes ? cache.atoms[std::size_t(j)].Occ : V(Atom_Slot::Occ);
        if (nuclear) {
            P.ns = Sum_Nuclear(ws, ns, derivatives, nt >= 2);
            if (!acentric) P.ns.s = 0;   // the sine sums stay for the cosine sums' derivatives
            const Species_Factor sf = Scattering_Factor(job.formf, a.IPAT, job.formf.ISPC(A, 1, a.IPAT), nsc, false,
                                                        a.SS, a.NO_FPP);
            P.n0 = sf.f * tau, P.np0 = sf.fpp * tau;
            P.n = P.n0 * occ, P.np = P.np0 * occ;
            An += double(P.n) * P.ns.c, Ap += double(P.np) * P.ns.c;
            Bn += double(P.n) * P.ns.s, Bp += double(P.np) * P.ns.s;
        }
        if (!P.mag) continue;
        for (int blk = 0; blk < (derivatives ? 8 : 2); ++blk) {
            float* X = out + 9 * blk;
            if (matrices_D) Block_Times_D(X, *o.domain_matrix);
            for (int e = 0; e < 9; ++e) X[e] *= scale[e];
        }
        const double pf = 0.26954200863838196 * double(tau) * double(Magnetic_Form_Factor(job, a.IPAT, A, a.SS));
        P.w0 = float(pf);
        P.w = float(pf * double(occ));
        const auto& R = cache.mag_R[std::size_t(j)];
        const auto re = Block_Apply(out + OFF_A, R), im = Block_Apply(out + OFF_B, R);
        for (int i = 0; i < 3; ++i) F[std::size_t(i)] += std::complex<float>(P.w * re[std::size_t(i)], P.w * im[std::size_t(i)]);
    }
    // Nuclear results.
    const bool averaged = !(std::abs(pp.Irf) == 4 && std::abs(job.int_data.At(a.IPAT, ip).Itypdata) < 2);
    const double asfa = An - Bp, bsfa = Bn + Ap;
    F_nuc = 0.0f;
    if (nuclear) {
        refl.ASFA(ir, pt) = float(asfa);
        refl.BSFA(ir, pt) = float(bsfa);
        if (modes) Store_Arcsine_Phase(job, a, asfa, bsfa);
        else Store_Nuclear_Phase(job, a, asfa, bsfa);
        F_nuc = float(averaged ? An * An + Bn * Bn + Ap * Ap + Bp * Bp : asfa * asfa + bsfa * bsfa);
    }
    // Magnetic results: the imaginary part enters only an acentric phase's
    // value, Mhv holds it always.
    F_mag = 0.0f;
    std::array<float, 3> g_re{}, g_im{};
    auto& mhv = refl.Mhv;
    if (!mhv.data.empty())
        for (int i = 0; i < 3; ++i)
            mhv(std::size_t(i), ir, pt) = magnetic ? pe.F_Mult * F[std::size_t(i)] : std::complex<float>{};
    if (magnetic) {
        std::array<std::complex<float>, 3> Fv = F;
        if (!acentric)
            for (auto& f : Fv) f = {f.real(), 0.0f};
        F_mag = Magnetic_Interaction(mc, H, a.SS, Fv, derivatives ? &g_re : nullptr, derivatives ? &g_im : nullptr);
    }
    if (!derivatives) return;
    const int nderiv = int(a.DERIV.size());
    const Phase_Modes& pm = job.modes.phase[std::size_t(ip - 1)];
    // The amplitudes of atom j's list (first, d) by component c.
    auto chain = [&](const std::vector<int>& first, const std::vector<Mode_Derivative>& d, int j, int c, float value) {
        if (std::size_t(j) + 1 >= first.size()) return;
        for (int e = first[std::size_t(j)]; e < first[std::size_t(j) + 1]; ++e) {
            const Mode_Derivative& m = d[std::size_t(e)];
            if (m.p >= 1 && m.p <= nderiv) a.DERIV[std::size_t(m.p - 1)] += m.sign * m.t[std::size_t(c)] * value;
        }
    };
    int j_now = 0;   // the atom of the derivatives being added
    auto add = [&](int A, int q, float value, bool mag) {
        const std::size_t idx = Atom_Tables::Index(A, q);
        const int P = at.number[idx];
        if (P == 0 && modes) {
            if (q <= 3) chain(cache.mode_first, cache.mode_d, j_now, q - 1, value);
            else if (q == 5 && pm.Scalar_Amplitudes_Refined) chain(cache.occ_first, cache.occ_d, j_now, 0, value);
            else if (q >= 6 && q <= 8 && mag) chain(cache.magm_first, cache.magm_d, j_now, q - 6, value);
            return;
        }
        if (P < 1 || P > nderiv) return;
        a.DERIV[std::size_t(P - 1)] += (mag ? Magnetic_Derivative_Factor(at.code[idx]) : Crystal_Derivative_Sign(at.code[idx])) * value;
    };
    auto gdot = [&](const std::array<float, 3>& dre, const std::array<float, 3>& dim) {
        float v = g_re[0] * dre[0] + g_re[1] * dre[1] + g_re[2] * dre[2];
        if (acentric) v += g_im[0] * dim[0] + g_im[1] * dim[1] + g_im[2] * dim[2];
        return v;
    };
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        j_now = j;
        const Atom_Pass& P = *std::launder(reinterpret_cast<const Atom_Pass*>(&ws.atom_pass[std::size_t(j)]));
        if (nuclear) {
            // The gradient of F2N by each atom's cosine and sine sums.
            double gc, gs;
            if (averaged) {
                gc = 2 * (An * P.n + Ap * P.np);
                gs = 2 * (Bn * P.n + Bp * P.np);
            } else {
                gc = 2 * (asfa * P.n + bsfa * P.np);
                gs = 2 * (bsfa * P.n - asfa * P.np);
            }
            if (!acentric) gs = 0;
            std::array<float, 3> dx{};
            for (int q = 0; q < 3; ++q)
                dx[std::size_t(q)] = float(TWO_PI * (-gc * P.ns.sq[std::size_t(q)] + gs * P.ns.cq[std::size_t(q)]));
            dx = Domain_Gradient(dx, o);
            for (int q = 0; q < 3; ++q) add(A, q + 1, dx[std::size_t(q)], false);
            // By the weights: n and n'' scale together.
            double gn, gnp;
            if (averaged) {
                gn = 2 * (An * P.ns.c + Bn * P.ns.s);
                gnp = 2 * (Ap * P.ns.c + Bp * P.ns.s);
            } else {
                gn = 2 * (asfa * P.ns.c + bsfa * P.ns.s);
                gnp = 2 * (bsfa * P.ns.c - asfa * P.ns.s);
            }
            add(A, Atom_Slot::Biso, float(-double(a.SS) * (gn * P.n + gnp * P.np)), false);
            add(A, Atom_Slot::Occ, float(gn * P.n0 + gnp * P.np0), false);
            if (at.N_t[std::size_t(A - 1)] >= 2)
                for (int b = 0; b < 6; ++b) {
                    const double twice = b >= 3 ? 2.0 : 1.0;
                    add(A, Atom_Slot::Beta + b, float(-twice * (gc * P.ns.cb[std::size_t(b)] + gs * P.ns.sb[std::size_t(b)])), false);
                }
        }
        if (!P.mag || P.w0 == 0.0f) continue;
        const float* out = &ws.mag[std::size_t(j) * MAG_STRIDE];
        const auto& R = cache.mag_R[std::size_t(j)];
        std::array<float, 3> dx{};
        for (int q = 0; q < 3; ++q) {
            auto sR = Block_Apply(out + OFF_S + 9 * q, R), cR = Block_Apply(out + OFF_C + 9 * q, R);
            for (int i = 0; i < 3; ++i) sR[std::size_t(i)] *= -TWO_PI * P.w, cR[std::size_t(i)] *= TWO_PI * P.w;
            dx[std::size_t(q)] = gdot(sR, cR);
        }
        dx = Domain_Gradient(dx, o);
        for (int q = 0; q < 3; ++q) add(A, q + 1, dx[std::size_t(q)], true);
        const auto re = Block_Apply(out + OFF_A, R), im = Block_Apply(out + OFF_B, R);
        const float v = gdot(re, im);
        add(A, Atom_Slot::Biso, -a.SS * P.w * v, true);
        add(A, Atom_Slot::Occ, P.w0 * v, true);
        const auto& dM = cache.mag_dM[std::size_t(j)];
        for (int q = 0; q < 3; ++q) {
            auto dre = Block_Apply(out + OFF_A, dM[std::size_t(q)]), dim = Block_Apply(out + OFF_B, dM[std::size_t(q)]);
            for (int i = 0; i < 3; ++i) dre[std::size_t(i)] *= P.w, dim[std::size_t(i)] *= P.w;
            add(A, Atom_Slot::Moment + q, gdot(dre, dim), true);
        }
        if (at.N_t[std::size_t(A - 1)] < 2) continue;
        // The anisotropic factor scales the moment's terms too: the matrix
        // sums weighted by h'_k h'_l, formed here for these atoms only.
        Mag_Phase_Factors(cache, mc, {Domain_Position(position(j, A), o), at.Betas(A)}, ws);
        float acc[9][12] = {};
        const signed char* nz = cache.mag_nz.data();
        const int pk[6] = {0, 1, 2, 0, 0, 1}, pl[6] = {0, 1, 2, 1, 2, 2};
        for (int s = 0; s < ns; ++s) {
            float t[12];
            for (int b = 0; b < 6; ++b) {
                const float hh = ws.hq[std::size_t(pk[b])][std::size_t(s)] * ws.hq[std::size_t(pl[b])][std::size_t(s)];
                t[b] = hh * ws.cs[std::size_t(s)];
                t[6 + b] = hh * ws.sn[std::size_t(s)];
            }
            const signed char* z = nz + 10 * s;
            for (int i = 1; i <= z[0]; ++i) {
                const int e = std::abs(z[i]) - 1;
                const float sg = z[i] > 0 ? 1.0f : -1.0f;
                for (int k = 0; k < 12; ++k) acc[e][k] += sg * t[k];
            }
        }
        for (int b = 0; b < 6; ++b) {
            float XA[9], XB[9];
            for (int e = 0; e < 9; ++e) XA[e] = acc[e][b], XB[e] = acc[e][6 + b];
            if (matrices_D) Block_Times_D(XA, *o.domain_matrix), Block_Times_D(XB, *o.domain_matrix);
            for (int e = 0; e < 9; ++e) XA[e] *= scale[e], XB[e] *= scale[e];
            const float f = -(b >= 3 ? 2.0f : 1.0f) * P.w;
            auto dre = Block_Apply(XA, R), dim = Block_Apply(XB, R);
            for (int i = 0; i < 3; ++i) dre[std::size_t(i)] *= f, dim[std::size_t(i)] *= f;
            add(A, Atom_Slot::Beta + b, gdot(dre, dim), true);
        }
    }
}

}  // namespace

void STFAC_CRYSTAL_MAG(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag, const Mag_Kernel_Options& o) {
    Crystal_Mag_Kernel(job, a, F_nuc, F_mag, o, false);
}

void STFAC_CRYSTAL_MAG_SA(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag,
                          const Mag_Kernel_Options& o) {
    STFAC_CRYSTAL_MAG(job, a, F_nuc, F_mag, o);
}

void STFAC_NUC_MAG_MODES(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag, const Mag_Kernel_Options& o) {
    Crystal_Mag_Kernel(job, a, F_nuc, F_mag, o, true);
}

void STFAC_MAG_MODES_ND(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag, const Mag_Kernel_Options& o) {
    // The same prepared structure; no derivative span, so none are formed.
    Stfac_Args b = a;
    b.DERIV = {};
    Crystal_Mag_Kernel(job, b, F_nuc, F_mag, o, true);
}

}  // namespace Korvel

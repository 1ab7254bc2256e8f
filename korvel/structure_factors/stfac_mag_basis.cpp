// STFAC_MAG_BASIS: the magnetic structure factor of a phase described by
// basis functions of irreducible representations: per operator the atom's
// Fourier component is the coefficient-weighted sum of its representation's
// basis vectors for that operator.
#include <algorithm>
#include <cmath>
#include <complex>

#include "math/fast_exp_trig.hpp"
#include "state/atom_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_mag.hpp"

namespace Korvel {

namespace {

using cf = std::complex<float>;
using CVec = std::array<cf, 3>;
constexpr float TWO_PI = 6.2831855f;
// This one limit sizes the kappa and Qn arrays, caps nbas and sets the room needed in the
// derivative row, so a tenth coefficient would also need a slot in Coefficient_Slot.
constexpr int N_COEF = 9;

// The coefficient slots of the atom tables: C1..C6, then C7..C9.
constexpr int Coefficient_Slot(int n) { return n <= 6 ? 5 + n : 6 + n; }

// A null D stands for no rotation and gives v back unchanged. The matrix is real, so the real and
// imaginary parts turn alike.
CVec Apply(const LTCX_Math::Mat3<float>* D, const CVec& v) {
    if (!D) return v;
    CVec r{};
    for (int i = 0; i < 3; ++i)
        r[std::size_t(i)] = (*D)[std::size_t(i)][0] * v[0] + (*D)[std::size_t(i)][1] * v[1] + (*D)[std::size_t(i)][2] * v[2];
    return r;
}

// Works in two passes over the atoms, because the gradient of F2 depends on the total F. The first
// pass adds each atom to F and parks its unweighted sums in the workspace; Magnetic_Interaction
// then gives F2 and the gradient by F; the second pass combines that gradient with the parked
// sums.
void Basis_Kernel(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o,
                  const float* form_factors, bool allow_derivatives) {
    const int ip = a.IPH;
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, ip, true);
    const Phase_Entry& pe = job.phase.phase[std::size_t(ip - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ip - 1)];
    const Atom_Tables& at = job.atoms;
    Stfac_Workspace& ws = *a.work;
    const Mag_Conventions mc = Magnetic_Conventions(job, a, o);
    const bool derivatives = allow_derivatives && Derivative_Gate(job, a);
    const bool acentric = mc.icent == 1;
    const std::array<float, 3> H = Domain_Reflection(a.HKL, o);
    // The moments turn with D except in mode "T".
    const LTCX_Math::Mat3<float>* Dm = o.domain_matrix && o.domain_mode != 'T' ? &*o.domain_matrix : nullptr;
    const int nbas = std::clamp(pe.N_Bas, 0, N_COEF);
    // The sign of MagMat is ignored here and zero counts as one, so the table stride below is at
    // least one representation.
    const int nreps = std::max(std::abs(pe.MagMat), 1);
    const int nsym = std::max(pe.Nsym, 1);
    // Without an imaginary table of matching size the basis counts as purely real.
    const bool complex_basis = cr.Basis_Imag.size() == cr.Basis_Real.size() && !cr.Basis_Imag.empty();
    const float xs = mc.chi * mc.sk;   // b = BASR - i chi s_k BASI
    // Must run before the atom loop, which reads the rotated indices from ws.hq and the
    // translation phases from ws.cyc.
    Mag_Rotate_Indices(cache, mc, H, ws);
    const int ns = std::min(mc.ns, cache.mag_ops);
    const int nat = std::min<int>(a.Nat, int(cache.mag_R.size()));
    CVec F{};
    // Per atom rows of the workspace: F of the atom before the weight (6),
    // the three position sums (18), the weights; the nine coefficient sums
    // (6 each) in the atom's derivative-pass row.
    constexpr int R_F = 0, R_P = 6, R_W = 24, R_W0 = 25;
    static_assert(R_W0 < MAG_STRIDE && 6 * N_COEF <= int(sizeof(Stfac_Workspace::Atom_Row) / sizeof(float)));
    auto row = [&](int j) { return &ws.atom_pass[std::size_t(j)].v[0]; };
    // Complex vectors are stored as interleaved pairs: component i has its real part at off + 2 i
    // and its imaginary part right after. get reads the same layout.
    auto put = [](float* r, int off, const CVec& v) {
        for (int i = 0; i < 3; ++i) r[off + 2 * i] = v[std::size_t(i)].real(), r[off + 2 * i + 1] = v[std::size_t(i)].imag();
    };
    auto get = [](const float* r, int off) {
        CVec v;
        for (int i = 0; i < 3; ++i) v[std::size_t(i)] = {r[off + 2 * i], r[off + 2 * i + 1]};
        return v;
    };
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        auto V = [&](int q) { return at.value[Atom_Tables::Index(A, q)]; };
        float* r = ws.mag.data() + std::size_t(j) * MAG_STRIDE;
        // The weights are cleared before any skip, since the second pass knows a skipped atom only
        // by a zero R_W0; otherwise it would take up values left from earlier use of the
        // workspace.
        r[R_W] = r[R_W0] = 0.0f;
        if (!Mag_Atom_Passes(at, A, mc) || nbas == 0 || pe.Nsym < 1) continue;
        const std::array<float, 3> x = Domain_Position({V(1), V(2), V(3)}, o);
        const float mp = mc.sk * V(12);
        float* cv = ws.cs.data();
        float* sv = ws.sn.data();
        const float* q0 = ws.hq[0].data();
        const float* q1 = ws.hq[1].data();
        const float* q2 = ws.hq[2].data();
        const float* ht = ws.cyc.data();
#pragma omp simd
        for (int s = 0; s < ns; ++s) {
            // The phase is counted in cycles, not radians, so the magnetic phase in slot 12 is in
            // cycles too and its derivative carries a factor 2 pi.
            const auto cs = LTCX_Math_General::Cos_Sin_Cycles(q0[s] * x[0] + q1[s] * x[1] + q2[s] * x[2] + mp + ht[s]);
            cv[s] = cs.c;
            sv[s] = cs.s;
        }
        // The complex coefficients kappa_n: c_h C_n, or -i s_k c_h C_n.
        std::array<cf, N_COEF> kappa{};
        for (int n = 1; n <= nbas; ++n) {
            // Slot 12 holds the magnetic phase, so the coefficients step over it: n = 6 reads slot
            // 11 and n = 7 reads slot 13.
            const float C = mc.ch * V(Coefficient_Slot(n));
            // With C_n = 2, c_h = 0.5 and s_k = -1, an imaginary coefficient gives kappa = +i and
            // a real one gives 1.
            kappa[std::size_t(n - 1)] = pe.Real_Imag_Ind[std::size_t(n - 1)] == 1 ? cf(0.0f, -mc.sk * C) : cf(C, 0.0f);
        }
        const int rep = at.Mag[std::size_t(A - 1)] - 1;
        CVec Fa{};
        std::array<CVec, 3> Pq{};
        std::array<CVec, N_COEF> Qn{};
        for (int s = 0; s < ns; ++s) {
            // The partners of a time-reversed centre carry the negated vectors.
            const int so = s < nsym ? s : s - nsym;
            // With nsym = 4, operator s = 5 takes the vectors of operator 1 with sign -1, but
            // keeps its own phase E.
            const float sign = s < nsym ? 1.0f : -1.0f;
            const cf E(cv[s], sv[s]);
            CVec S{};
            // The tables run over operator, then representation, then basis function. The stride
            // is the unclamped N_Bas, even when fewer functions are summed: with nreps = 2 and
            // N_Bas = 3, so = 1 and rep = 1 start at (1 * 2 + 1) * 3 = 9.
            const std::size_t base = (std::size_t(so) * std::size_t(nreps) + std::size_t(rep)) * std::size_t(pe.N_Bas);
            for (int n = 0; n < nbas; ++n) {
                const std::size_t k = base + std::size_t(n);
                if (k >= cr.Basis_Real.size()) break;
                const auto& br = cr.Basis_Real[k];
                CVec b;
                for (int i = 0; i < 3; ++i) {
                    const float bi = complex_basis ? cr.Basis_Imag[k][std::size_t(i)] : 0.0f;
                    b[std::size_t(i)] = sign * cf(br[std::size_t(i)], -xs * bi);
                    S[std::size_t(i)] += kappa[std::size_t(n)] * b[std::size_t(i)];
                    // Summed without kappa, because F is linear in each coefficient: this is its
                    // derivative up to constant factors, and it stays available when the
                    // coefficient is zero.
                    if (derivatives) Qn[std::size_t(n)][std::size_t(i)] += b[std::size_t(i)] * E;
                }
            }
            const float hq[3] = {q0[s], q1[s], q2[s]};
            for (int i = 0; i < 3; ++i) {
                const cf t = S[std::size_t(i)] * E;
                Fa[std::size_t(i)] += t;
                // Only the index h'_q is applied here; the common factor 2 pi i waits for the
                // second pass.
                if (derivatives)
                    for (int q = 0; q < 3; ++q) Pq[std::size_t(q)][std::size_t(i)] += hq[q] * t;
            }
        }
        const float fM = form_factors ? form_factors[j] : Magnetic_Form_Factor(job, a.IPAT, A, a.SS);
        const double w0 = double(std::exp(-V(4) * a.SS)) * mc.p * double(fM);
        // Kept apart from the occupancy in slot 5, so that the derivative by an occupancy of zero
        // is still found.
        r[R_W0] = float(w0);
        r[R_W] = float(w0 * double(V(5)));
        // The rotation is linear, so turning the finished sum once replaces turning the vector of
        // each operator.
        Fa = Apply(Dm, Fa);
        for (int i = 0; i < 3; ++i) F[std::size_t(i)] += r[R_W] * Fa[std::size_t(i)];
        if (!derivatives) continue;
        put(r, R_F, Fa);
        for (int q = 0; q < 3; ++q) put(r, R_P + 6 * q, Apply(Dm, Pq[std::size_t(q)]));
        float* rq = row(j);
        for (int n = 0; n < nbas; ++n) put(rq, 6 * n, Apply(Dm, Qn[std::size_t(n)]));
    }
    const float MULT = float(pe.Fsq_Mult), AMP = pe.F_Mult;
    std::array<float, 3> g_re{}, g_im{};
    CVec Fv = F;
    if (!acentric)
        for (auto& f : Fv) f = {f.real(), 0.0f};
    // In the centric case only the real part of F enters the intensity, and gdot drops the
    // imaginary part to match.
    F2 = MULT * Magnetic_Interaction(mc, H, a.SS, Fv, derivatives ? &g_re : nullptr, derivatives ? &g_im : nullptr);
    auto& mhv = job.work.refl.Mhv;
    // Stores the complex F as summed, with its imaginary part even in the centric case, scaled by
    // the amplitude factor and not by MULT.
    if (!mhv.data.empty())
        for (int i = 0; i < 3; ++i) mhv(std::size_t(i), std::size_t(a.IREF - 1), std::size_t(a.IPAT - 1)) = AMP * F[std::size_t(i)];
    if (!derivatives) return;
    const int nderiv = int(a.DERIV.size());
    auto gdot = [&](const CVec& d) {
        float v = 0;
        for (int i = 0; i < 3; ++i) {
            v += g_re[std::size_t(i)] * d[std::size_t(i)].real();
            if (acentric) v += g_im[std::size_t(i)] * d[std::size_t(i)].imag();
        }
        return v;
    };
    // P is a 1-based parameter number, and anything outside DERIV is skipped. Values accumulate,
    // since several atom slots may share one parameter. MULT enters here because g_re and g_im
    // were taken before it.
    auto add = [&](int A, int q, float v) {
        const std::size_t idx = Atom_Tables::Index(A, q);
        const int P = at.number[idx];
        if (P < 1 || P > nderiv) return;
        a.DERIV[std::size_t(P - 1)] += Magnetic_Derivative_Factor(at.code[idx]) * MULT * v;
    };
    auto scaled = [](const CVec& v, cf f) {
        return CVec{v[0] * f, v[1] * f, v[2] * f};
    };
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        const float* r = ws.mag.data() + std::size_t(j) * MAG_STRIDE;
        const float w = r[R_W], w0 = r[R_W0];
        // Tests w0 rather than w: an atom of zero occupancy adds nothing to F but still has a
        // derivative by slot 5.
        if (w0 == 0.0f) continue;
        const CVec Fa = get(r, R_F);
        std::array<float, 3> dx{};
        for (int q = 0; q < 3; ++q) dx[std::size_t(q)] = gdot(scaled(get(r, R_P + 6 * q), cf(0.0f, TWO_PI * w)));
        // The gradient so far is by the position the phases used; it has to be taken back to the
        // atom's own x before it goes to slots 1 to 3.
        dx = Domain_Gradient(dx, o);
        for (int q = 0; q < 3; ++q) add(A, q + 1, dx[std::size_t(q)]);
        // The weight holds exp(-V(4) SS), so its derivative by slot 4 is the atom's term times
        // -SS.
        add(A, 4, gdot(scaled(Fa, -a.SS * w)));
        add(A, 5, gdot(scaled(Fa, w0)));
        add(A, 12, gdot(scaled(Fa, cf(0.0f, TWO_PI * mc.sk * w))));
        const float* rq = row(j);
        for (int n = 1; n <= nbas; ++n) {
            // The same unit as in kappa, with the coefficient itself left out; c_h and the full
            // weight follow in the next line.
            const cf u = pe.Real_Imag_Ind[std::size_t(n - 1)] == 1 ? cf(0.0f, -mc.sk) : cf(1.0f, 0.0f);
            add(A, Coefficient_Slot(n), gdot(scaled(get(rq, 6 * (n - 1)), mc.ch * w * u)));
        }
    }
}

}  // namespace

void STFAC_MAG_BASIS(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o) {
    Basis_Kernel(job, a, F2, o, nullptr, true);
}

void STFAC_MAG_BASIS_ND(Job_State& job, const Stfac_Args& a, float& F2, const float* form_factors,
                        const Mag_Kernel_Options& o) {
    // Derivatives stay off here whatever the gate says, so a.DERIV is not touched. A null
    // form_factors makes the kernel compute each atom's value itself.
    Basis_Kernel(job, a, F2, o, form_factors, false);
}

}  // namespace Korvel

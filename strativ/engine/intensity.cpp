// The intensity of the faulted crystal at a point (h, k, l): recursive
// stacking through the scattered amplitudes, explicit sequences by the
// direct sum, and the integration along l by the 16-point rule with the form
// factors interpolated between three nodes, plainly and adaptively.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

// Computes the scattered intensity at one point and its integral over a stretch of l. INTENS
// prepares the phases, transition matrix and form factors of a single point and hands them to
// INTENS_F, or to INTEN2 for explicit stacks. GLQ16 calls those two directly at its nodes, so its
// caller must already have run INPLANE_ATOM_PHASES and INPLANE_TRANS_MATRIX for the same h and k.
// AGLQ16 halves the interval around GLQ16 until the sum settles. Scratch data lives in Point_Work,
// which concurrent callers must not share; a failure comes back through ok with a value of 0.
long Nint(double x) { return std::lround(x); }

}  // namespace

// Takes 2 Re(sum g conj(F) S) - sum g |F|^2, with g the existence probabilities. One layer type
// with g = 1, F = 2 and S = 3 gives 2 * 6 - 4 = 8. The transition matrix depends on l, so it is
// rebuilt before each solve.
double INTENS_F(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, int h, int k, double l,
                bool& ok) {
    const STACK_MODEL& m = job.model;
    const int n = m.n_layers;
    BUILD_TRANS_MATRIX(job, w, h, k, l);
    Complex_Vector& S = w.scat_amp;
    if (m.infinite_stack) {
        // For an infinite stack S enters GET_S holding -F and is read back below as the scattered
        // amplitudes.
        for (int i = 0; i < n; ++i) S[std::size_t(i)] = -F[std::size_t(i)];
        ok = GET_S(job, w, F, S, h, k, l);
    } else {
        ok = GET_S2(job, w, F, S, h, k, l);
    }
    if (!ok) return 0.0;
    double cross = 0.0, self = 0.0;
    const auto& g = m.existence_prob;
    // With real form factors the imaginary part of S drops out of Re(conj(F) S), so products of
    // real parts give the same sums.
    if (job.engine.all_centrosymmetric) {
        for (int i = 0; i < n; ++i) {
            const std::size_t I = std::size_t(i);
            cross += g[I] * F[I].real() * S[I].real();
            self += g[I] * F[I].real() * F[I].real();
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const std::size_t I = std::size_t(i);
            cross += g[I] * (std::conj(F[I]) * S[I]).real();
            self += g[I] * std::norm(F[I]);
        }
    }
    return 2.0 * cross - self;
}

double INTEN2(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, int h, int k, double l,
              bool& ok) {
    const STACK_MODEL& m = job.model;
    ok = true;
    const long N = Nint(m.l_cnt);
    // Sequence entries are 1-based layer types. An entry still 0 would wrap to a huge index, so
    // every position must be drawn beforehand.
    auto seq = [&](long p) { return std::size_t(m.layer_seq[std::size_t(p)] - 1); };
    Complex c;
    if (N <= 1) {
        c = F[seq(0)];
    } else if (job.engine.single_type_sequence) {
        const std::size_t i = seq(0);
        const Vec3d& R = m.R_ij[i][i];
        const double phi = m.pi2 * (h * R[0] + k * R[1] + l * R[2]);
        const double r = phi / m.pi2;
        // Within 1e-5 of a whole turn the denominator of the geometric sum vanishes; all layers
        // then scatter in phase and the sum is l_cnt * F.
        if (std::fabs(r - double(Nint(r))) <= 1.0e-5) {
            c = double(m.l_cnt) * F[i];
        } else {
            const double lc = m.l_cnt;
            // Closed form of F (1 + z + z^2 + ...) with z = exp(i phi); for two layers (1 - z^2) /
            // (1 - z) = 1 + z.
            c = F[i] * (1.0 - std::polar(1.0, lc * phi)) / (1.0 - std::polar(1.0, phi));
        }
    } else {
        const int n = m.n_layers;
        // The phases of every pair: those of the sequence's transitions.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const std::size_t I = std::size_t(i), J = std::size_t(j);
                const double phi = m.pi2 * (h * m.R_ij[I][J][0] + k * m.R_ij[I][J][1] + l * m.R_ij[I][J][2]);
                w.full_phase[I][J] = std::polar(1.0, phi);
            }
        const long last = std::min<long>(N, Max_Sequence);
        c = F[seq(last - 1)];
        // Horner's scheme from the last layer back. For types 0, 1, 0 it yields F0 + p01 (F1 + p10
        // F0), so each layer costs one product and no phase has to be accumulated.
        for (long p = last - 2; p >= 0; --p) c = c * w.full_phase[seq(p)][seq(p + 1)] + F[seq(p)];
    }
    // Intensity per layer: ten layers in phase with F = 1 give 100 / 10 = 10.
    return std::norm(c) / double(m.l_cnt);
}

double INTENS(const Strativ_Job& job, Point_Work& w, int h, int k, double l, bool& ok) {
    const STACK_MODEL& m = job.model;
    INPLANE_ATOM_PHASES(job, w, h, k);
    INPLANE_TRANS_MATRIX(job, w, h, k);
    const double q2 = Q2(m, h, k, l);
    LAYER_FORM_FACTORS(job, w, w.form_factor, q2, l);
    double x = m.recursive ? INTENS_F(job, w, w.form_factor, h, k, l, ok) : INTEN2(job, w, w.form_factor, h, k, l, ok);
    if (!ok) {
        x = 0.0;
        w.Out() << " ERROR returned from " << (m.recursive ? "INTENS" : "INTEN2") << " in subroutine PNTINT\n"
                << " h,k,l = " << Fmt_I(h, 3) << "," << Fmt_I(k, 3) << "," << Fmt_G(l, 12, 5) << '\n';
    }
    if (m.rad_type == X_Ray) {
        // The arcsine needs lambda / 2 * sqrt(q2) <= 1, which the caller has to ensure, as THRESH
        // does. The polarisation factor falls from 1 at theta = 0 to 0.5 at 45 degrees.
        const double theta = std::asin(m.lambda / 2.0 * std::sqrt(q2));
        const double c2 = std::cos(2.0 * theta);
        x *= (1.0 + c2 * c2) / 2.0;
    }
    return x;
}

namespace {

void Interval_Line(std::ostream& out, int h, int k, double a, double b) {
    out << " h = " << Fmt_I(h, 4) << ", k = " << Fmt_I(k, 4) << ", l0 = " << Fmt_G(a, 12, 5)
        << ", l1 = " << Fmt_G(b, 12, 5) << '\n';
}

// Node j of the rule on [-1, 1] (nodes 0 ... 7 at -x, 8 ... 15 at +x).
double Node(int j) {
    // The nodes ascend, Node(7) = -0.095 and Node(8) = +0.095, in the same order as the node array
    // of GLQ16.
    return j < 8 ? -Gauss_Legendre_16_X[std::size_t(j)] : Gauss_Legendre_16_X[std::size_t(15 - j)];
}

const std::array<std::array<double, 3>, 16>& Interpolation_Weights() {
    static const std::array<std::array<double, 3>, 16> table = [] {
        std::array<std::array<double, 3>, 16> t{};
        // These must be the nodes whose form factors GLQ16 really computes: 0, 7 and 15.
        const double s0 = Node(0), s1 = Node(7), s2 = Node(15);
        for (int j = 0; j < 16; ++j) {
            const double x = Node(j);
            t[std::size_t(j)] = {(x - s1) * (x - s2) / ((s0 - s1) * (s0 - s2)),
                                 (x - s0) * (x - s2) / ((s1 - s0) * (s1 - s2)),
                                 (x - s0) * (x - s1) / ((s2 - s0) * (s2 - s1))};
        }
        return t;
    }();
    return table;
}

}  // namespace

// An empty interval is a valid 0, a reversed one an error. For a constant intensity of 5 on [0, 2]
// the eight pairs sum to 10, and the half width r = 1 gives 10 = 5 * 2.
double GLQ16(const Strativ_Job& job, Point_Work& w, int h, int k, double a, double b, bool& ok) {
    const STACK_MODEL& m = job.model;
    if (b < a) {
        w.Out() << " GLQ16: Illegal integration interval!\n";
        Interval_Line(w.Out(), h, k, a, b);
        ok = false;
        return 0.0;
    }
    if (b == a) {
        ok = true;
        return 0.0;
    }
    const double c = a + (b - a) / 2.0, r = (b - a) / 2.0;
    std::array<double, 16> node{};
    for (int q = 0; q < 8; ++q) {
        node[std::size_t(q)] = c - r * Gauss_Legendre_16_X[std::size_t(q)];
        node[std::size_t(15 - q)] = c + r * Gauss_Legendre_16_X[std::size_t(q)];
    }
    // The part of 1/d^2 that does not change with l.
    const double hk2 = double(h * k) * m.recip_ab_cos + double(h * h) * m.recip_a2 + double(k * k) * m.recip_b2;
    auto ff = [&](int j) {
        const double l = node[std::size_t(j)];
        LAYER_FORM_FACTORS(job, w, w.node_ff[std::size_t(j)], hk2 + l * l * m.recip_c2, l);
    };
    const int n = m.n_layers;
    const double x0 = node[0], x1 = node[7], x2 = node[15];
    if (std::fabs(x0 - x1) >= 1.0e-14 && std::fabs(x1 - x2) >= 1.0e-14 && std::fabs(x0 - x2) >= 1.0e-14) {
        ff(0), ff(7), ff(15);
        // The quadratic through the three samples, by its Lagrange weights
        // (the nodes sit at fixed fractions of the interval).
        const std::array<std::array<double, 3>, 16>& weight = Interpolation_Weights();
        for (int j = 1; j < 15; ++j) {
            if (j == 7) continue;
            const auto& wt = weight[std::size_t(j)];
            for (int i = 0; i < n; ++i) {
                const std::size_t I = std::size_t(i);
                w.node_ff[std::size_t(j)][I] = wt[0] * w.node_ff[0][I] + wt[1] * w.node_ff[7][I] + wt[2] * w.node_ff[15][I];
            }
        }
    } else {
        // On an interval too narrow to tell the samples apart, the factors of node 0 serve all
        // nodes.
        ff(0);
        for (int j = 1; j < 16; ++j) w.node_ff[std::size_t(j)] = w.node_ff[0];
    }
    // Every node must succeed: one failed node fails the rule.
    bool all = true;
    std::array<double, 16> inten{};
    for (int j = 0; j < 16; ++j) {
        bool node_ok = true;
        const double l = node[std::size_t(j)];
        inten[std::size_t(j)] = m.recursive ? INTENS_F(job, w, w.node_ff[std::size_t(j)], h, k, l, node_ok)
                                            : INTEN2(job, w, w.node_ff[std::size_t(j)], h, k, l, node_ok);
        all = all && node_ok;
    }
    double sum = 0.0;
    for (int q = 0; q < 8; ++q)
        sum += Gauss_Legendre_16_W[std::size_t(q)] * (inten[std::size_t(q)] + inten[std::size_t(15 - q)]);
    ok = all;
    return all ? r * sum : 0.0;
}

double AGLQ16(const Strativ_Job& job, Point_Work& w, int h, int k, double a, double b, bool& ok) {
    double lo = a, hi = b, mid = (a + b) / 2.0;
    auto fail = [&]() {
        w.Out() << " GLQ16 returned an error to AGLQ16.\n"
                << "   at: h = " << Fmt_I(h, 3) << " k = " << Fmt_I(k, 3) << " l1 = " << Fmt_G(lo, 12, 5)
                << " l2 = " << Fmt_G(mid, 12, 5) << '\n';
        ok = false;
        return 0.0;
    };
    double whole = GLQ16(job, w, h, k, a, b, ok);
    if (!ok) return fail();
    double total = 0.0;
    // Entries left by an earlier integral that failed midway would otherwise be popped as
    // intervals of this one.
    w.stack.clear();
    for (;;) {
        mid = (lo + hi) / 2.0;
        const double left = GLQ16(job, w, h, k, lo, mid, ok);
        if (!ok) return fail();
        const double right = GLQ16(job, w, h, k, mid, hi, ok);
        if (!ok) return fail();
        const double s = left + right;
        // An interval too short to halve again is taken as it stands.
        const bool unsplittable = !(lo < mid && mid < hi) || !(lo < (lo + mid) / 2.0 && (lo + mid) / 2.0 < mid);
        // The tolerance is absolute, 0.0005, up to |s| = 1 and relative above it: s = 200 accepts
        // a change of 0.1. The first condition ends the halving even where the sums never agree.
        if (unsplittable || std::fabs(s - whole) <= std::max(0.0005, 0.0005 * std::fabs(s))) {
            total += s;
            if (w.stack.empty()) return total;
            // Popped in the reverse of the push order hi, mid, right. The integral of the waiting
            // half is already known and becomes the new whole.
            whole = w.stack.back();
            lo = w.stack[w.stack.size() - 2];
            hi = w.stack[w.stack.size() - 3];
            w.stack.resize(w.stack.size() - 3);
        } else {
            // The right half waits; the stack grows as deep as the peak asks.
            w.stack.push_back(hi);
            w.stack.push_back(mid);
            w.stack.push_back(right);
            hi = mid;
            whole = left;
        }
    }
}

}  // namespace Strativ

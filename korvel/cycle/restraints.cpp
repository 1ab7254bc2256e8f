// The soft restraints of a cycle: distances, angles and moment moduli of each
// phase, and the general linear restraints, added to the normal equations
// with the weight chi2 / sigma^2 of the cycle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cycle/cycle.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;

namespace {

// Degrees in one radian. The angle restraints work in degrees, so the derivative of the arc cosine
// takes this factor.
constexpr double Degrees = 57.29577951308232;

// The derivatives of one calculated value by the refined parameters it
// moves, merged by parameter number: a parameter shared by several slots
// (two atoms, or x = y) gets the sum of its slots' derivatives.
struct Gradient {
    // Add does not test this bound, so a restraint must not bring more than ten distinct refined
    // parameters. A distance brings at most 6 (two atoms of three slots), an angle 9 and a moment
    // 3.
    static constexpr int Max = 10;   // the terms of a linear restraint
    std::array<int, Max> n{};
    std::array<double, Max> d{};
    int size = 0;
    // Chain rule for one slot: the slot moves by `multiplier` times its parameter, so the
    // parameter's derivative is multiplier * dq. Numbers outside 1..nparam are not refined and are
    // dropped. With x = y on parameter 7, multipliers 1 and derivatives 2 and 3, a single entry 7
    // with 5 results.
    void Add(int number, float multiplier, double dq, int nparam) {
        if (number < 1 || number > nparam) return;
        const double v = double(multiplier) * dq;
        for (int i = 0; i < size; ++i)
            if (n[std::size_t(i)] == number) {
                d[std::size_t(i)] += v;
                return;
            }
        n[std::size_t(size)] = number;
        d[std::size_t(size)] = v;
        ++size;
    }
};

// A view on the cycle's matrix and right-hand vector, which it does not own. Both are only added
// to here, so what the cycle has already summed stays in them.
struct Normal_Equations {
    float* rjac;
    std::size_t ld;
    float* vx;
    // VX(n) += w r d_n and, for every pair n <= n', RJAC(n, n') += w d_n d_n':
    // the value moves with all its parameters, of whichever atom.
    // The entries have distinct numbers: each pair i <= k is one element.
    void Add(const Gradient& g, double w, double r) {
        // The weighted derivatives are formed once, as the vector and the matrix both use them.
        // With w = 4, r = 0.5 and derivatives 1 and -1, VX gains 2 and -2, the two diagonal
        // elements gain 4 each and the element between them -4.
        std::array<float, Gradient::Max> wd{};
        for (int i = 0; i < g.size; ++i) {
            wd[std::size_t(i)] = float(w * g.d[std::size_t(i)]);
            vx[g.n[std::size_t(i)] - 1] += float(r) * wd[std::size_t(i)];
        }
        for (int i = 0; i < g.size; ++i) {
            const int ni = g.n[std::size_t(i)];
            for (int k = i; k < g.size; ++k) {
                const int nk = g.n[std::size_t(k)];
                // Storage is by columns with `ld` rows, and the smaller number is always the row.
                // Only the upper triangle is filled, whatever order the entries were merged in.
                const std::size_t lo = std::size_t(std::min(ni, nk) - 1), hi = std::size_t(std::max(ni, nk) - 1);
                rjac[lo + ld * hi] += wd[std::size_t(i)] * float(g.d[std::size_t(k)]);
            }
        }
    }
};

using V3 = std::array<double, 3>;

// The phase's metric of unit diagonal (cosines of the cell angles) and its
// lengths.
struct Phase_Metric {
    // The lengths are kept apart from G, so a fractional difference must be multiplied by L before
    // Apply or Dot. Moment components are already along unit axes and go in directly.
    V3 L{};
    double G[3][3]{};
    V3 Apply(const V3& u) const {
        return {G[0][0] * u[0] + G[0][1] * u[1] + G[0][2] * u[2], G[1][0] * u[0] + G[1][1] * u[1] + G[1][2] * u[2],
                G[2][0] * u[0] + G[2][1] * u[1] + G[2][2] * u[2]};
    }
    double Dot(const V3& u, const V3& v) const {
        const V3 g = Apply(v);
        return u[0] * g[0] + u[1] * g[1] + u[2] * g[2];
    }
};

Phase_Metric Metric_Of(const Job_State& job, int p) {
    const auto& cell = job.crystal.phase[std::size_t(p - 1)].Cell;
    Phase_Metric m;
    for (int i = 0; i < 3; ++i) m.L[std::size_t(i)] = cell.lengths[std::size_t(i)];
    // Angles 0, 1 and 2 lie opposite axes 0, 1 and 2: the first angle stands between the second
    // and third axes, hence its cosine in G[1][2].
    const double ca = LTCX_Math_General::Cosd_sp(cell.angles[0]), cb = LTCX_Math_General::Cosd_sp(cell.angles[1]),
                 cg = LTCX_Math_General::Cosd_sp(cell.angles[2]);
    m.G[0][0] = m.G[1][1] = m.G[2][2] = 1.0;
    m.G[0][1] = m.G[1][0] = cg;
    m.G[0][2] = m.G[2][0] = cb;
    m.G[1][2] = m.G[2][1] = ca;
    return m;
}

// An atom's image sign R_k x + t, and the operator to carry a gradient back.
struct Image {
    // R points into the shared rotation table and stays null until Image_Of succeeds; Of and Back
    // dereference it without a test.
    int sign = 1;
    const LTCX_Math::Mat3<int>* R = nullptr;
    V3 Of(const V3& x, const std::array<float, 3>& t) const {
        V3 y{};
        for (int i = 0; i < 3; ++i)
            y[std::size_t(i)] = sign * ((*R)[std::size_t(i)][0] * x[0] + (*R)[std::size_t(i)][1] * x[1] +
                                        (*R)[std::size_t(i)][2] * x[2]) +
                                t[std::size_t(i)];
        return y;
    }
    // d q / d x from d q / d x' = g: sign R^T g.
    V3 Back(const V3& g) const {
        V3 y{};
        for (int j = 0; j < 3; ++j)
            y[std::size_t(j)] = sign * ((*R)[0][std::size_t(j)] * g[0] + (*R)[1][std::size_t(j)] * g[1] +
                                        (*R)[2][std::size_t(j)] * g[2]);
        return y;
    }
};

// The code holds operator and inversion in one integer: -3 gives the third rotation of the table
// with sign -1. Zero or a modulus above 36 returns false and leaves the image untouched.
bool Image_Of(int code, Image& im) {
    const int k = std::abs(code);
    if (k < 1 || k > 36) return false;
    im.sign = code < 0 ? -1 : 1;
    im.R = &LTCX_Crystallographic_Symmetry::Rotation_Table()[std::size_t(k - 1)];
    return true;
}

V3 Position(const Job_State& job, int a) {
    const auto& at = job.atoms;
    return {at.value[Atom_Tables::Index(a, 1)], at.value[Atom_Tables::Index(a, 2)], at.value[Atom_Tables::Index(a, 3)]};
}

// The slots k0 .. k0 + 2 of atom a moved by dq/dx = g.
void Add_Atom(const Job_State& job, int a, int k0, const V3& g, Gradient& grad, int nparam) {
    // `number` says which parameter moves the slot and `code` by what multiplier. Slots 1 to 3 are
    // the position, and 6 to 8 the moment components used below.
    const auto& at = job.atoms;
    for (int i = 0; i < 3; ++i) {
        const std::size_t x = Atom_Tables::Index(a, k0 + i);
        grad.Add(at.number[x], at.code[x], g[std::size_t(i)], nparam);
    }
}

bool Valid_Atom(int a) { return a >= 1 && a <= NATS; }

// Turns the sums into means once all restraints of a kind are counted. Residuals 0.3 and 0.4, both
// of weight 100, give Mean 12.5 and Rms 0.354. A kind with no applied restraint gets zeros instead
// of a division by zero.
void Close(Restraint_Sums& s) {
    s.Mean = s.Count > 0 ? s.Sum_wr2 / float(s.Count) : 0.0f;
    s.Rms = s.Count > 0 ? std::sqrt(s.Sum_r2 / float(s.Count)) : 0.0f;
}

void Count(Restraint_Sums& s, double w, double r) {
    s.Sum_wr2 += float(w * r * r);
    s.Sum_r2 += float(r * r);
    ++s.Count;
}

// A sigma that gives no finite weight leaves its restraint out.
bool Weight_Of(float chi2, float sigma, double& w) {
    // The sign of sigma does not matter, as it is squared. The last test also turns away a chi2
    // that is not finite, which would otherwise spread through the whole matrix.
    if (!(sigma != 0.0f) || !std::isfinite(sigma)) return false;
    w = double(chi2) / (double(sigma) * double(sigma));
    return std::isfinite(w);
}

}  // namespace

void DISTANCE_CONSTRAINTS(Job_State& job, float chi2) {
    // With no refined parameter the gradients stay empty and the matrix is not touched, but the
    // calculated values and sums are still produced.
    const int nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
    Normal_Equations ne{job.work.lsq.RJAC.data.data(), job.work.lsq.RJAC.extent[0], job.work.param.VX.data.data()};
    const auto& at = job.atoms;
    int offset = 0;
    for (int p = 1; p <= std::min(job.kvc.Nph, NPHT); ++p) {
        const int nat = job.phase.phase[std::size_t(p - 1)].Nat;
        const Soft_Constraints& sc = job.closing.soft[std::size_t(p - 1)];
        Soft_Results& res = job.closing.soft_calc[std::size_t(p - 1)];
        // Results keep the index of their restraint: one that is skipped leaves its 0 in place and
        // does not shift those after it. Moments are a list instead, since one label may match
        // several atoms or none.
        res.Dist_Calc.assign(sc.Dist.size(), 0.0f);
        res.Ang_Calc.assign(sc.Ang.size(), 0.0f);
        res.Mom.clear();
        res.Dist = res.Ang = res.Mom_Sums = Restraint_Sums{};
        const Phase_Metric m = Metric_Of(job, p);

        for (std::size_t j = 0; j < sc.Dist.size(); ++j) {
            const Distance_Constraint& dc = sc.Dist[j];
            // Atom numbers here run over the whole atom table, not within the phase; the metric is
            // that of phase p.
            const int A = dc.Atom[0], B = dc.Atom[1];
            Image im;
            double w = 0.0;
            if (!Valid_Atom(A) || !Valid_Atom(B) || !Image_Of(dc.Op, im) || !Weight_Of(chi2, dc.Sigma, w)) {
                WRITE_MESSAGE(job, " => Warning distance constraint: " + Fmt_I(int(j + 1), 3) + " not applied!");
                continue;
            }
            // Only B is taken through the operator and translation; A stays where the table has
            // it.
            const V3 xa = Position(job, A), xb = im.Of(Position(job, B), dc.T);
            V3 u{};
            for (int i = 0; i < 3; ++i) u[std::size_t(i)] = m.L[std::size_t(i)] * (xa[std::size_t(i)] - xb[std::size_t(i)]);
            // In a cell of edges 4, 5, 6 with right angles, a difference of 0.5 along the first
            // axis gives u = (2, 0, 0) and D = 2.
            const double D = std::sqrt(std::max(0.0, m.Dot(u, u)));
            res.Dist_Calc[j] = float(D);
            const double r = double(dc.Dist) - D;
            Count(res.Dist, w, r);
            Gradient g;
            // At zero distance the direction is undefined and the division by D would fail. The
            // residual is counted, but the empty gradient adds nothing to the equations.
            if (D > 0.0) {
                const V3 gu = m.Apply(u);
                V3 ga{};
                // dD/dx_i = L_i (G u)_i / D. With the edge 4 and D = 2 above this is 4 * 2 / 2 =
                // 4, the edge itself, as expected for a move along the bond.
                for (int i = 0; i < 3; ++i) ga[std::size_t(i)] = m.L[std::size_t(i)] * gu[std::size_t(i)] / D;
                // The gradient by the image of B must return through the operator before it
                // applies to the stored coordinates. The minus sign comes from u being A less B.
                const V3 gb = im.Back(ga);
                Add_Atom(job, A, 1, ga, g, nparam);
                Add_Atom(job, B, 1, {-gb[0], -gb[1], -gb[2]}, g, nparam);
            }
            ne.Add(g, w, r);
        }

        for (std::size_t j = 0; j < sc.Ang.size(); ++j) {
            const Angle_Constraint& ac = sc.Ang[j];
            const int A = ac.Atom[0], B = ac.Atom[1], C = ac.Atom[2];
            Image ib, ic;
            double w = 0.0;
            if (!Valid_Atom(A) || !Valid_Atom(B) || !Valid_Atom(C) || !Image_Of(ac.Op2, ib) || !Image_Of(ac.Op3, ic) ||
                !Weight_Of(chi2, ac.Sigma, w)) {
                WRITE_MESSAGE(job, " => Warning angle constraint: " + Fmt_I(int(j + 1), 3) + " not applied!");
                continue;
            }
            // B is the vertex: both vectors start from its image, and B and C each have their own
            // operator and translation.
            const V3 xa = Position(job, A), xb = ib.Of(Position(job, B), ac.T2), xc = ic.Of(Position(job, C), ac.T3);
            V3 u{}, v{};
            for (std::size_t i = 0; i < 3; ++i) {
                u[i] = m.L[i] * (xa[i] - xb[i]);
                v[i] = m.L[i] * (xc[i] - xb[i]);
            }
            const double uu = m.Dot(u, u), vv = m.Dot(v, v);
            const double nu = std::sqrt(std::max(0.0, uu)), nv = std::sqrt(std::max(0.0, vv));
            double c = nu > 0.0 && nv > 0.0 ? m.Dot(u, v) / (nu * nv) : 1.0;
            // Rounding can carry the cosine slightly past 1, where the arc cosine has no value. A
            // vector of zero length was given cosine 1, hence angle 0, and the test on `s` below
            // then leaves out its gradient.
            c = std::clamp(c, -1.0, 1.0);
            const double phi = double(LTCX_Math_General::Acosd_sp(float(c)));
            res.Ang_Calc[j] = float(phi);
            const double r = double(ac.Angle) - phi;
            Count(res.Ang, w, r);
            Gradient g;
            const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
            // Collinear atoms: the angle has no derivative there.
            if (s > 1.0e-6 && nu > 0.0 && nv > 0.0) {
                const double f = -Degrees / s;   // d phi / d cos phi, in degrees
                const V3 Gu = m.Apply(u), Gv = m.Apply(v);
                V3 ga{}, gc{}, gbp{};
                for (std::size_t i = 0; i < 3; ++i) {
                    // Derivative of the cosine by u, with the change of u's own length taken off.
                    // For perpendicular unit vectors along the first two axes of a unit cube, c =
                    // 0 and du = (0, 1, 0), so ga = (0, -57.3, 0): moving A by 0.01 towards C
                    // closes the angle by 0.573 degrees.
                    const double du = Gv[i] / (nu * nv) - c * Gu[i] / uu;
                    const double dv = Gu[i] / (nu * nv) - c * Gv[i] / vv;
                    ga[i] = f * m.L[i] * du;
                    gc[i] = f * m.L[i] * dv;
                    // Moving all three positions together leaves the angle unchanged, so the three
                    // gradients sum to zero and the vertex takes the negative of the other two.
                    gbp[i] = -ga[i] - gc[i];
                }
                Add_Atom(job, A, 1, ga, g, nparam);
                Add_Atom(job, B, 1, ib.Back(gbp), g, nparam);
                Add_Atom(job, C, 1, ic.Back(gc), g, nparam);
            }
            ne.Add(g, w, r);
        }

        // Every atom of the phase with a moment carrying the restraint's label.
        const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
        // For these structure types the three slots are components along the cell axes and the
        // modulus needs the metric. For the others the first slot is itself taken as the modulus,
        // with derivative 1.
        const bool axes = jbt == 1 || jbt == 10 || jbt == 15;
        for (int a = offset + 1; a <= offset + nat && a <= NATS && !sc.Mom.empty(); ++a) {
            const int nt = at.N_t[std::size_t(a - 1)];
            if (nt == 0 || nt == 2) continue;
            const std::string label = LTCX_Text::Fixed_Text(at.Label[std::size_t(a - 1)], 6);
            for (std::size_t j = 0; j < sc.Mom.size(); ++j) {
                const Moment_Constraint& mc = sc.Mom[j];
                if (LTCX_Text::Fixed_Text(mc.Label, 6) != label) continue;
                double w = 0.0;
                if (!Weight_Of(chi2, mc.Sigma, w)) {
                    WRITE_MESSAGE(job, " => Warning moment constraint: " + Fmt_I(int(j + 1), 3) + " not applied!");
                    continue;
                }
                const V3 M{at.value[Atom_Tables::Index(a, 6)], at.value[Atom_Tables::Index(a, 7)],
                           at.value[Atom_Tables::Index(a, 8)]};
                double q = M[0];
                V3 dq{1.0, 0.0, 0.0};
                if (axes) {
                    // With an angle of 120 degrees between the first two axes and right angles
                    // elsewhere, M = (2, 2, 0) gives 4 + 4 - 4 = 4, so q = 2 and not 2.83. A zero
                    // moment gets a zero gradient.
                    q = std::sqrt(std::max(0.0, m.Dot(M, M)));
                    const V3 gm = m.Apply(M);
                    for (std::size_t i = 0; i < 3; ++i) dq[i] = q > 0.0 ? gm[i] / q : 0.0;
                }
                res.Mom.push_back({int(j + 1), a, float(q)});
                const double r = double(mc.Moment) - q;
                Count(res.Mom_Sums, w, r);
                Gradient g;
                Add_Atom(job, a, 6, dq, g, nparam);
                ne.Add(g, w, r);
            }
        }
        Close(res.Dist);
        Close(res.Ang);
        Close(res.Mom_Sums);
        // Atoms of the phases follow one another in the table, so the next phase's moments start
        // after this one's. It must advance for every phase, also one without restraints.
        offset += nat;
    }
}

float Linear_Term_Value(const Job_State& job, int q) {
    // The lower bound matters beyond the table access: unrefined slots carry number 0, and a
    // search for 0 would match one of them.
    if (q < 1 || std::size_t(q) >= job.work.param.VALX.data.size()) return 0.0f;
    // A cell parameter's VALX holds the direct length or angle; the
    // restraint is on the refined coefficient, the value of its first slot.
    const int npatt = std::min(job.dims.NumPATT, job.npatt);
    for (int n = 1; n <= npatt; ++n)
        for (int p = 1; p <= std::min(job.kvc.Nph, NPHT); ++p)
            for (int k = 6; k <= 11; ++k) {
                const std::size_t s = Phase_Params::Index(p, k, n);
                if (job.phase_params.number[s] == q) return job.phase_params.value[s];
            }
    return job.work.param.VALX.data[std::size_t(q)];
}

void LINEAR_RESTRAINTS(Job_State& job, float chi2) {
    const int nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
    Normal_Equations ne{job.work.lsq.RJAC.data.data(), job.work.lsq.RJAC.extent[0], job.work.param.VX.data.data()};
    double total = 0.0;
    const int nli = std::min<int>(job.kvc.NLI, int(job.closing.restraints.size()));
    for (int i = 1; i <= nli; ++i) {
        Linear_Restraint& lr = job.closing.restraints[std::size_t(i - 1)];
        const std::string name = " " + std::string(LTCX_Text::Trimmed(lr.Id));
        double t = lr.Value;
        // A target above one million is a reference, not a value: 1000012 means the present value
        // of parameter 12. That value serves as a fixed target in this cycle; no derivative by the
        // followed parameter is added.
        if (t > 1.0e6) {
            const long q = std::lround(t - 1.0e6);
            if (q < 1 || q > nparam) {
                WRITE_MESSAGE(job, " => Warning linear restraint:" + name + " follows parameter " + std::to_string(q) +
                                       ", which is not refined: not applied!");
                continue;
            }
            t = Linear_Term_Value(job, int(q));
        }
        double w = 0.0;
        if (!Weight_Of(chi2, lr.Sigma, w)) {
            WRITE_MESSAGE(job, " => Warning linear restraint:" + name + " has sigma 0: not applied!");
            continue;
        }
        const int nt = std::clamp(lr.N, 0, Max_Restraint_Terms);
        // Without terms the calculated value is 0 and the whole target is the residual. It counts
        // in the total, but there is no parameter to move.
        if (nt < 1) {
            lr.Calc = 0.0f;
            total += w * t * t;
            continue;
        }
        double v = 0.0;
        Gradient g;
        lr.Term.fill(0.0f);
        for (int k = 0; k < nt; ++k) {
            const int q = lr.Param[std::size_t(k)];
            // An unrefined parameter (number 0) counts as 0.
            lr.Term[std::size_t(k)] = q >= 1 && q <= nparam ? Linear_Term_Value(job, q) : 0.0f;
            // Both the value and the gradient below leave out parameters outside 1..nparam, so the
            // residual and its derivatives describe the same combination.
            v += double(lr.Coeff[std::size_t(k)]) * lr.Term[std::size_t(k)];
        }
        lr.Calc = float(v);
        const double r = t - v;
        total += w * r * r;
        // Terms on one parameter add up: the combination's gradient.
        for (int k = 0; k < nt; ++k) g.Add(lr.Param[std::size_t(k)], lr.Coeff[std::size_t(k)], 1.0, nparam);
        ne.Add(g, w, r);
    }
    // Replaced at each call by the sum of w r^2 over the restraints applied; those skipped with a
    // warning add nothing.
    job.closing.Linear_Chi2 = float(total);
}

}  // namespace Korvel

// MOD_STFAC: the structure factor of a displacively modulated phase, treated
// as commensurate: the displaced structure of every cell of the smallest
// supercell in which the structural propagation vectors repeat, averaged.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>

#include "math/fast_exp_trig.hpp"
#include "math/fixed_format.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/scattering_factor.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

namespace {

// Computes the intensity F2 of a phase whose atoms are shifted by waves, and its derivatives by
// the refined parameters. Preparation finds the supercell, refuses input outside the limits and
// tabulates the waves' cosines and sines in the phase cache. For each reflection MOD_STFAC then
// sums every atom over operators, centring partners and cells, through vector lanes when the table
// exists and the cells fit, otherwise through plain loops. Both routes must use the same cell
// order, partner shift and signs. Preparation has to come first, because the summation indexes
// vectors and matrices without checking them again.
constexpr double TWO_PI = 6.283185307179586;

float Slot(const Atom_Tables& at, int A, int q) { return at.value[Atom_Tables::Index(A, q)]; }

// cos and sin of 2 pi r: the whole turns taken off in double precision,
// the rest by the library's branch-free single-precision form.
using LTCX_Math_General::Cos_Sin;
// The cast truncates towards zero, so the remainder keeps the sign of r: -7.25 becomes -0.25.
// Subtracting before the narrowing to float keeps a large turn count from eating the digits of the
// fraction.
inline Cos_Sin Cycles(double r) { return LTCX_Math_General::Cos_Sin_Cycles(float(r - double(static_cast<long long>(r)))); }

}  // namespace

// Finds q so that the component lies within 0.001 of n/q, ignoring its sign. A whole number gives
// 1, since it repeats in every cell. Numerators are tried in rising order, so 0.4 fails for n = 1
// and matches 2/5, giving 5. A result of 0 means that no fraction was found, and callers must not
// use it as a cell count.
int Mod_Denominator(float component) {
    const double v = std::abs(double(component));
    if (std::abs(v - std::round(v)) <= 1e-5) return 1;
    for (int n = 1; n <= 500; ++n)
        for (int q = 2; q <= 1000; ++q)
            if (std::abs(double(n) / q - v) < 0.001) return q;
    return 0;
}

// With Nvk_Sign "Y" just the first half of the vector list counts: four vectors give 2, and a
// single one still gives 1. The supercell is built from the leading vectors up to this number.
int Mod_Vectors(const Job_State& job, int phase) {
    const int nk = int(job.crystal.phase[std::size_t(phase - 1)].Kvec.size());
    if (nk == 0) return 0;
    return job.phase.phase[std::size_t(phase - 1)].Nvk_Sign == "Y" ? std::max(nk / 2, 1) : nk;
}

// Along each axis N becomes the least common multiple of the denominators, so components 1/2 and
// 1/3 on the first axis give N[0] = 6. On failure it returns false with the vector and component
// numbered from 1, through whichever pointers are not null; N is then only partly built and must
// not be used.
bool MOD_SUPERCELL(const Job_State& job, int phase, int nk, std::array<int, 3>& N, int* bad_vector,
                   int* bad_component) {
    N = {1, 1, 1};
    const auto& K = job.crystal.phase[std::size_t(phase - 1)].Kvec;
    const auto& used = job.setup.phase[std::size_t(phase - 1)].UsedKvec;
    for (int k = 1; k <= std::min(nk, int(K.size())); ++k) {
        // A magnetic propagation vector does not move the atoms.
        if (std::size_t(k) <= used.size() && used[std::size_t(k - 1)] != 0) continue;
        for (int c = 0; c < 3; ++c) {
            const int d = Mod_Denominator(K[std::size_t(k - 1)][std::size_t(c)]);
            if (d == 0) {
                if (bad_vector) *bad_vector = k;
                if (bad_component) *bad_component = c + 1;
                return false;
            }
            N[std::size_t(c)] = std::lcm(N[std::size_t(c)], d);
        }
    }
    return true;
}

namespace {

// The phase of wave w of atom A under operator s (0-based) in cycles, without k.L.
double Wave_Psi(const Job_State& job, int phase, int A, int w, int s) {
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(phase - 1)];
    const int dm = job.phase.phase[std::size_t(phase - 1)].DepMat;
    const int m = job.atoms.Dep[Atom_Tables::Component_Index(A, w)];
    double phd = 0;
    // Entries run over the displacement sets within each operator. With m = 0 the subtraction
    // wraps to a huge index, which is why the range of m is tested before e is used.
    const std::size_t e = std::size_t(s) * std::size_t(std::max(dm, 0)) + std::size_t(m - 1);
    if (m >= 1 && m <= dm && e < cr.Dep_Phase.size()) phd = cr.Dep_Phase[e];
    // A wave takes seven slots: three cosine amplitudes, three sine amplitudes and this phase in
    // cycles. Wave 1 has its amplitudes in 19 to 24 and its phase in 25; wave 2 starts at 26.
    return Slot(job.atoms, A, 18 + 7 * w) + phd;
}

// The wave table holds, per atom, operator, wave and cos|sin, a row over
// (partner, cell), padded to whole vectors so that the lanes read no further.
long long Mod_Row(long long cells) { return (2 * cells + LANE_PAD - 1) / LANE_PAD * LANE_PAD; }

// cos and sin of the waves' phases in every cell, once per preparation
// (they do not depend on the reflection); left empty when too large.
bool Mod_Wave_Table(const Job_State& job, int phase, Stfac_Phase_Cache& c) {
    const Phase_Entry& pe = job.phase.phase[std::size_t(phase - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(phase - 1)];
    const int ioff = Atom_Offset(job, phase), nat = std::max(pe.Nat, 0);
    const int ns = std::min<int>(std::max(pe.Nsym, 1), int(c.R.size()));
    int waves = 0;
    // The table gives every atom room for the largest wave count of the phase, so that one stride
    // serves all. Rows of waves an atom does not have stay 0.
    for (int j = 1; j <= nat; ++j) waves = std::max(waves, std::min(job.atoms.Nki[std::size_t(ioff + j - 1)], MAX_NKI));
    const std::array<int, 3> N = c.mod_N;
    // The leading 1LL makes this product, and the table size below, 64-bit, so that the comparison
    // with the limit is made on the true size.
    const long long cells = 1LL * N[0] * N[1] * N[2];
    const long long row = Mod_Row(cells);
    const long long size = 1LL * nat * ns * waves * 2 * row;
    c.mod_ops = ns;
    c.mod_waves = waves;
    // An empty table tells MOD_STFAC to work out the waves itself. Without this clear, a table
    // from an earlier preparation would be read with the new strides.
    c.mod_cs.clear();
    if (waves == 0 || size > MAX_MOD_TABLE) return true;
    c.mod_cs.assign(std::size_t(size), 0.0f);
    for (int j = 0; j < nat; ++j) {
        const int A = ioff + j + 1, nki = std::min(job.atoms.Nki[std::size_t(A - 1)], MAX_NKI);
        for (int w = 1; w <= nki; ++w) {
            const int v = job.atoms.Dvek[Atom_Tables::Component_Index(A, w)];
            if (v < 1 || v > int(cr.Kvec.size())) return false;
            const auto& k = cr.Kvec[std::size_t(v - 1)];
            for (int s = 0; s < ns; ++s)
                for (int part = 0; part < 2; ++part) {
                    // The second partner in cell L takes the wave of cell L - (1, 1, 1), hence the
                    // sum of the components of k comes off its phase. The plain loops in MOD_STFAC
                    // apply the same shift and have to agree with this one.
                    const double psi = Wave_Psi(job, phase, A, w, s) - (part ? double(k[0]) + k[1] + k[2] : 0.0);
                    long long cell = 0;
                    for (int l1 = 0; l1 < N[0]; ++l1)
                        for (int l2 = 0; l2 < N[1]; ++l2)
                            for (int l3 = 0; l3 < N[2]; ++l3, ++cell) {
                                const Cos_Sin t = Cycles(double(k[0]) * l1 + double(k[1]) * l2 + double(k[2]) * l3 + psi);
                                // The order from slowest to fastest is atom, operator, wave, cos
                                // or sin, partner, cell. With waves = 2 and cells = 4, and taking
                                // row = 8, the first atom's second operator, wave 1, second
                                // partner, cell 3 lands at 2 * 2 * 8 + 4 + 3 = 39, and its sine
                                // one row on, at 47.
                                const std::size_t at =
                                    std::size_t(((1LL * j * ns + s) * waves + (w - 1)) * 2 * row + part * cells + cell);
                                c.mod_cs[at] = t.c;
                                c.mod_cs[at + std::size_t(row)] = t.s;
                            }
                }
        }
    }
    return true;
}

// The lanes of the fast path: one per (partner, cell) of an operator.
constexpr int MOD_LANES = 128;

// cos and sin of each lane's phase sg (x0 + sum_w G.R_w cos + G.I_w sin) + H.L,
// zero in the padding lanes (weight 0).
KORVEL_SIMD_CLONES void Mod_Lane_Phases(int np, int nki, float x0, const float* gr, const float* gi,
                                        const float* __restrict tab, long long row, const float* __restrict sgl,
                                        const float* __restrict hl, const float* __restrict wl, float* __restrict ec,
                                        float* __restrict es) {
    alignas(32) float d[MOD_LANES];
#pragma omp simd
    for (int n = 0; n < np; ++n) d[n] = x0;
    for (int w = 0; w < nki; ++w) {
        // Each wave owns two consecutive rows, cosines and then sines, so wave w starts 2 w rows
        // after the operator's first entry.
        const float* __restrict cw = tab + 2 * w * row;
        const float* __restrict sw = cw + row;
        const float g = gr[w], h = gi[w];
#pragma omp simd
        for (int n = 0; n < np; ++n) d[n] += g * cw[n] + h * sw[n];
    }
#pragma omp simd
    for (int n = 0; n < np; ++n) {
        // The partner's sign turns the atom's own phase, x0 and the waves together, but not the
        // lattice part H.L, as both partners are counted in the same cell.
        const Cos_Sin t = LTCX_Math_General::Cos_Sin_Cycles(sgl[n] * d[n] + hl[n]);
        ec[n] = wl[n] * t.c;
        es[n] = wl[n] * t.s;
    }
}

// The sums over the lanes, in lane accumulators: [0] of cos, [1] of sin and,
// with derivatives, [2], [3] signed by the partner, then per wave the signed
// cos and sin times the wave's cos, and times its sin.
KORVEL_SIMD_CLONES void Mod_Lane_Sums(int np, int nki, bool derivatives, const float* __restrict ec,
                                      const float* __restrict es, const float* __restrict sgl,
                                      const float* __restrict tab, long long row, double* __restrict out) {
    constexpr int NS = 4 + 4 * MAX_NKI;
    // Without derivatives only out[0] and out[1] are written. The caller's array is not
    // initialised, so it must not read further entries in that case.
    const int used = derivatives ? 4 + 4 * nki : 2;
    float acc[NS][LANE_PAD];   // the rows in use zeroed: a call is short
    for (int k = 0; k < used; ++k)
        for (int l = 0; l < LANE_PAD; ++l) acc[k][l] = 0.0f;
    for (int n0 = 0; n0 < np; n0 += LANE_PAD)
#pragma omp simd
        for (int l = 0; l < LANE_PAD; ++l) {
            acc[0][l] += ec[n0 + l];
            acc[1][l] += es[n0 + l];
        }
    if (derivatives) {
        for (int n0 = 0; n0 < np; n0 += LANE_PAD)
#pragma omp simd
            for (int l = 0; l < LANE_PAD; ++l) {
                acc[2][l] += sgl[n0 + l] * ec[n0 + l];
                acc[3][l] += sgl[n0 + l] * es[n0 + l];
            }
        for (int w = 0; w < nki; ++w) {
            const float* __restrict cw = tab + 2 * w * row;
            const float* __restrict sw = cw + row;
            // The pointer spans four neighbouring rows of acc, stepping by LANE_PAD. Their order
            // is cos times wave cos, sin times wave cos, cos times wave sin, sin times wave sin,
            // and the caller unpacks them as cc, sc, cs, ss in that same order.
            float* __restrict q = acc[4 + 4 * w];
            for (int n0 = 0; n0 < np; n0 += LANE_PAD)
#pragma omp simd
                for (int l = 0; l < LANE_PAD; ++l) {
                    const int n = n0 + l;
                    const float c = sgl[n] * ec[n], s = sgl[n] * es[n];
                    q[l] += c * cw[n];
                    q[LANE_PAD + l] += s * cw[n];
                    q[2 * LANE_PAD + l] += c * sw[n];
                    q[3 * LANE_PAD + l] += s * sw[n];
                }
        }
    }
    // The float accumulators are added up in double, so the last step across the lanes brings in
    // no further single-precision rounding.
    for (int k = 0; k < used; ++k) {
        double t = 0;
        for (int l = 0; l < LANE_PAD; ++l) t += acc[k][l];
        out[k] = t;
    }
}

}  // namespace

// Checks everything the summation later takes for granted, then builds the wave table. The order
// matters: the supercell must be known before its cells are counted, and the wave counts and
// vector numbers must be in range before the table is filled from them. It returns false after
// reporting the first problem found, leaving the cache partly filled.
bool Prepare_Modulated_Phase(Job_State& job, int phase) {
    Stfac_Phase_Cache& c = job.stfac.cache[std::size_t(phase - 1)];
    int kv = 0, comp = 0;
    // Reports the reason, the place in the input and the stop, then returns false, so that each
    // check can end with a single return. A caller still has to test the result.
    const auto refuse = [&](const std::string& what) {
        WRITE_MESSAGE(job, " => Phase#" + LTCX_Format::Fmt_I(phase, 3) + ": " + what);
        WRITE_KVC_PLACE(job, Kvc_Item::Phase_Flags, phase, 0, "the phase's block");
        STOP_WARNING(job, " Modulated structure-factor limits exceeded", true);
        return false;
    };
    const auto& K = job.crystal.phase[std::size_t(phase - 1)].Kvec;
    if (!MOD_SUPERCELL(job, phase, Mod_Vectors(job, phase), c.mod_N, &kv, &comp))
        return refuse("component " + std::to_string(comp) + " of propagation vector " + std::to_string(kv) + " (" +
                      LTCX_Format::Fmt_F(K[std::size_t(kv - 1)][std::size_t(comp - 1)], 10, 6) +
                      ") is no fraction n/q with q at most 1000");
    // The product is taken in 64 bits because it is compared with the limit only afterwards: 2000
    // cells along each axis make 8,000,000,000, more than a 32-bit int holds.
    const long long cells = 1LL * c.mod_N[0] * c.mod_N[1] * c.mod_N[2];
    if (cells > MAX_MOD_CELLS) {
        // Name the vector and component with the largest denominator.
        int worst = 0, wk = 1, wc = 1;
        for (int k = 1; k <= Mod_Vectors(job, phase); ++k)
            for (int i = 0; i < 3; ++i) {
                const int d = Mod_Denominator(K[std::size_t(k - 1)][std::size_t(i)]);
                // The strict comparison keeps the first vector and component when several share
                // the largest denominator.
                if (d > worst) worst = d, wk = k, wc = i + 1;
            }
        return refuse("a supercell of " + std::to_string(cells) + " cells (at most " + std::to_string(MAX_MOD_CELLS) +
                      "): component " + std::to_string(wc) + " of propagation vector " + std::to_string(wk) + " (" +
                      LTCX_Format::Fmt_F(K[std::size_t(wk - 1)][std::size_t(wc - 1)], 10, 6) + ")");
    }
    const Phase_Entry& pe = job.phase.phase[std::size_t(phase - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(phase - 1)];
    const int ioff = Atom_Offset(job, phase);
    for (int j = 1; j <= pe.Nat; ++j) {
        const int A = ioff + j, nki = job.atoms.Nki[std::size_t(A - 1)];
        // This test precedes the wave loop because the wave number sets both the slots read and
        // the places in the fixed arrays of MAX_NKI entries.
        if (nki < 0 || nki > MAX_NKI)
            return refuse("atom " + job.atoms.Label[std::size_t(A - 1)] + " has " + std::to_string(nki) +
                          " modulation waves (at most " + std::to_string(MAX_NKI) + ")");
        // Slots 19 on hold either the waves or the special form factor.
        bool special = false;
        // One pattern with a negative species code is enough to make the atom special, as the same
        // slots serve all patterns.
        for (int p = 1; p <= job.npatt; ++p) special = special || job.formf.ISPC(A, 1, p) < 0;
        if (special && nki > 0)
            return refuse("atom " + job.atoms.Label[std::size_t(A - 1)] + " has a special form factor and " +
                          std::to_string(nki) + " modulation waves in the same parameters");
        for (int w = 1; w <= nki; ++w) {
            const int dep = job.atoms.Dep[Atom_Tables::Component_Index(A, w)];
            const int vek = job.atoms.Dvek[Atom_Tables::Component_Index(A, w)];
            if (dep < 1 || dep > pe.DepMat || vek < 1 || vek > int(K.size()))
                return refuse("wave " + std::to_string(w) + " of atom " + job.atoms.Label[std::size_t(A - 1)] +
                              " names displacement set " + std::to_string(dep) + " (1 to " + std::to_string(pe.DepMat) +
                              ") and propagation vector " + std::to_string(vek) + " (1 to " +
                              std::to_string(K.size()) + ")");
        }
    }
    if (!Mod_Wave_Table(job, phase, c)) return refuse("the displacement matrices do not cover every operator");
    // Every operator needs an entry for every displacement set, so 8 operators and 2 sets need 16.
    // This is what lets MOD_STFAC read Dep_Index without a bounds test. Dep_Phase must be at least
    // as long, since the two share one index.
    if (pe.DepMat > 0 && (cr.Dep_Index.size() < std::size_t(std::max(pe.Nsym, 1)) * std::size_t(pe.DepMat) ||
                          cr.Dep_Phase.size() < cr.Dep_Index.size()))
        return refuse("the displacement matrices do not cover every operator");
    return true;
}

// Gives the shift of atom A in cell (l1, l2, l3) as fractions of the cell edges, summed over its
// waves. The operator s counts from 1 here, whereas Wave_Psi counts from 0. A wave with a matrix,
// vector or table entry out of range is passed over, so an atom without usable waves gets zero.
void MOD_DISPLACEMENT(const Job_State& job, std::array<float, 3>& u, int phase, int A, int s, int l1, int l2, int l3) {
    u = {0, 0, 0};
    const Atom_Tables& at = job.atoms;
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(phase - 1)];
    const int dm = job.phase.phase[std::size_t(phase - 1)].DepMat;
    const auto& len = cr.Cell.lengths;
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    for (int w = 1; w <= std::min(at.Nki[std::size_t(A - 1)], MAX_NKI); ++w) {
        const int m = at.Dep[Atom_Tables::Component_Index(A, w)], v = at.Dvek[Atom_Tables::Component_Index(A, w)];
        if (m < 1 || m > dm || v < 1 || v > int(cr.Kvec.size())) continue;
        const std::size_t e = std::size_t(s - 1) * std::size_t(dm) + std::size_t(m - 1);
        if (e >= cr.Dep_Index.size()) continue;
        const int code = cr.Dep_Index[e];
        const auto& k = cr.Kvec[std::size_t(v - 1)];
        const double theta = k[0] * l1 + k[1] * l2 + k[2] * l3 + cr.Dep_Phase[e] + Slot(at, A, 18 + 7 * w);
        const double cs = std::cos(TWO_PI * theta), sn = std::sin(TWO_PI * theta);
        std::array<double, 3> d{};
        // Dividing by the cell edge turns an amplitude given as a length into a fraction: 0.1
        // along an edge of 5 is a shift of 0.02.
        for (int c = 0; c < 3; ++c)
            d[std::size_t(c)] = (Slot(at, A, 12 + 7 * w + c) * cs + Slot(at, A, 15 + 7 * w + c) * sn) / len[std::size_t(c)];
        // The size of the code picks the rotation, counted from 1, and its sign negates the
        // matrix: -3 means minus the third entry. A code of 0 falls back to the first entry.
        const auto& M = table[std::size_t(std::max(std::abs(code), 1) - 1)];
        const double sg = code < 0 ? -1.0 : 1.0;
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                u[std::size_t(i)] += float(sg * M[std::size_t(i)][std::size_t(c)] * d[std::size_t(c)]);
    }
}

// Works in two passes over the atoms. The first forms each atom's sums A_j and B_j with their
// slopes and adds them, weighted, to the totals; the second applies the chain rule, which has to
// wait because the slope of F2 by any atom contains the totals over all atoms. Between the passes
// the per-atom results live in the caller's workspace, so that must not be shared with a call
// running at the same time.
void MOD_STFAC(Job_State& job, const Stfac_Args& a, float& F2) {
    const int ip = a.IPH;
    const Stfac_Phase_Cache& cache = Prepared_Phase_Cache(job, ip, true);
    // Special atoms take their own form factor; a caller that passes none
    // gets the objects'.
    std::optional<Object_Form_Factors> objects;
    const Special_Form_Factor* special = a.special;
    // The evaluator is built inside `objects`, which outlives the atom loop, so the pointer holds
    // until this call ends. Phases without special atoms never build one.
    if (cache.any_special && special == nullptr) special = &objects.emplace(job);
    const Atom_Tables& at = job.atoms;
    const Phase_Entry& pe = job.phase.phase[std::size_t(ip - 1)];
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(ip - 1)];
    const auto& rotations = LTCX_Crystallographic_Symmetry::Rotation_Table();
    const bool derivatives = Derivative_Gate(job, a);
    // The preparation saw displacement matrices for every one of these.
    const int ns = std::min<int>({a.NS, int(cache.R.size()), std::max(pe.Nsym, 1)});
    const int dm = std::clamp(pe.DepMat, 0, 8);
    const int ic = a.ICENT == 2 ? 2 : 1;
    const std::array<int, 3> N = cache.mod_N;
    const long long cells = 1LL * N[0] * N[1] * N[2];
    // Makes the sums a mean over cells and partners: 6 cells in a centred phase give 1/12. F2 is
    // thus on the scale of one cell whatever the size of the supercell.
    const double inv = 1.0 / (double(cells) * ic);
    // A table covering fewer operators than this call sums is ignored as a whole, and the waves
    // are computed directly.
    const float* table = cache.mod_cs.empty() || cache.mod_ops < ns ? nullptr : cache.mod_cs.data();
    const long long row = Mod_Row(cells);
    // The fast path: the (partner, cell) lanes of one operator in vectors,
    // with the table's waves; H.L per lane once per reflection.
    const int nl = int(std::min<long long>(ic * cells, MOD_LANES + 1));
    const bool fast = table && nl <= MOD_LANES;
    const int np = (nl + LANE_PAD - 1) / LANE_PAD * LANE_PAD;
    alignas(32) float hl[MOD_LANES], sgl[MOD_LANES], wl[MOD_LANES], ec[MOD_LANES], es[MOD_LANES];
    if (fast)
        for (int n = 0; n < np; ++n) {
            const long long cell = n < nl ? n % cells : 0;
            // Splits the running cell number with l3 fastest, as the table was filled. For N = (2,
            // 2, 3), cell 7 gives l3 = 1, l2 = 0, l1 = 1, and back 1 * 6 + 0 * 3 + 1 = 7.
            const int l3 = int(cell % N[2]), l2 = int(cell / N[2] % N[1]), l1 = int(cell / (1LL * N[2] * N[1]));
            const double hv = double(a.HKL[0]) * l1 + double(a.HKL[1]) * l2 + double(a.HKL[2]) * l3;
            // Whole turns of H.L change neither cos nor sin, so just the fraction is kept, taken
            // in double before narrowing. Padding lanes get harmless values here and are silenced
            // by their zero weight.
            hl[n] = n < nl ? float(hv - std::floor(hv)) : 0.0f;
            sgl[n] = n < nl && n >= cells ? -1.0f : 1.0f;
            wl[n] = n < nl ? 1.0f : 0.0f;
        }
    const auto& len = cr.Cell.lengths;
    const std::array<float, 3>& H = a.HKL;
    const int nsc = job.patt.pattern[std::size_t(a.IPAT - 1)].Nsc;
    const bool electrons = std::abs(job.phase.In_Pattern(ip, a.IPAT).Jtyp) == 4;
    const int nat = std::min<int>(a.Nat, int(cache.atoms.size()));
    // Per atom the sums A_j, B_j and weights, and (with derivatives) the
    // slot derivatives of A_j and B_j, kept in the workspace's rows.
    Stfac_Workspace& ws = *a.work;
    double Asum = 0, Bsum = 0, App = 0, Bpp = 0;
    // Per atom and operator, filled for the waves in use (set up once here).
    struct Wave {
        std::array<double, 3> G{}, R{}, I{};
        std::array<float, 3> k{};
        double psi = 0;
    };
    struct Wsum {
        // The first letter tells cos or sin of the total phase, the second cos or sin of the wave.
        // All four carry the partner's sign.
        double cc = 0, sc = 0, cs = 0, ss = 0;
    };
    std::array<Wave, MAX_NKI> wv{};
    std::array<Wsum, MAX_NKI> ws_{};
    std::array<double, NAT_P> dA{}, dB{};
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        const int nki = std::min(at.Nki[std::size_t(A - 1)], MAX_NKI);
        const int nt = at.N_t[std::size_t(A - 1)];
        const int species = job.formf.ISPC(A, 1, a.IPAT);
        const Species_Factor sf = Scattering_Factor(job.formf, a.IPAT, species, nsc, electrons, a.SS, a.NO_FPP);
        // A special atom (no waves: the preparation saw to it) scatters
        // with its complex factor at each operator's rotated indices.
        const bool own = species < 0 && special != nullptr && nki == 0;
        const float tau = std::exp(-Slot(at, A, 4) * a.SS);
        const std::array<double, 3> x = {Slot(at, A, 1), Slot(at, A, 2), Slot(at, A, 3)};
        std::array<double, 6> beta{};
        for (int q = 0; q < 6; ++q) beta[std::size_t(q)] = Slot(at, A, 13 + q);
        double Aj = 0, Bj = 0;
        if (derivatives) dA.fill(0.0), dB.fill(0.0);
        for (int s = 0; s < ns; ++s) {
            // Kept so that a special atom's factor, which differs from operator to operator,
            // multiplies this operator's share alone and not what earlier ones added.
            const double Aj0 = Aj, Bj0 = Bj;
            // h' = H R_s and H.t_s; operator 1 the identity.
            std::array<double, 3> h{H[0], H[1], H[2]};
            double ht = 0;
            if (s > 0) {
                const auto& R = cache.R[std::size_t(s)];
                // H multiplies the matrix from the left, and R is stored row by row, so each
                // component of h runs down a column: entries 0, 3, 6 for the first.
                for (int jj = 0; jj < 3; ++jj) h[std::size_t(jj)] = H[0] * R[std::size_t(jj)] + H[1] * R[std::size_t(3 + jj)] + H[2] * R[std::size_t(6 + jj)];
                ht = H[0] * cache.t[std::size_t(s)][0] + H[1] * cache.t[std::size_t(s)][1] + H[2] * cache.t[std::size_t(s)][2];
            }
            const double cyc0 = h[0] * x[0] + h[1] * x[1] + h[2] * x[2] + ht;   // the phase in cycles
            // The mixed products count twice because the tensor is symmetric and has six slots.
            // For h = (1, 2, 0) the values are 1, 4, 0, 4, 0, 0. The same six numbers serve later
            // as slopes by the beta slots.
            const double hb[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2], 2 * h[0] * h[1], 2 * h[0] * h[2], 2 * h[1] * h[2]};
            double arg = 0;
            for (int q = 0; q < 6; ++q) arg += beta[std::size_t(q)] * hb[q];
            const double T = std::exp(-arg);
            // Per wave: H M(m, s) / a_c, its vector, phase and amplitudes.
            for (int w = 1; w <= nki; ++w) {
                Wave& W = wv[std::size_t(w - 1)];
                const int m = at.Dep[Atom_Tables::Component_Index(A, w)];
                const int v = at.Dvek[Atom_Tables::Component_Index(A, w)];
                W.k = cr.Kvec[std::size_t(v - 1)];
                std::array<double, 3> Hm{H[0], H[1], H[2]};
                if (s > 0 && m >= 1 && m <= dm) {
                    const std::size_t e = std::size_t(s) * std::size_t(dm) + std::size_t(m - 1);
                    const int code = cr.Dep_Index[e];
                    const auto& M = rotations[std::size_t(std::max(std::abs(code), 1) - 1)];
                    const double sg = code < 0 ? -1.0 : 1.0;
                    for (int c = 0; c < 3; ++c)
                        Hm[std::size_t(c)] = sg * (H[0] * M[0][std::size_t(c)] + H[1] * M[1][std::size_t(c)] + H[2] * M[2][std::size_t(c)]);
                }
                for (int c = 0; c < 3; ++c) {
                    W.G[std::size_t(c)] = Hm[std::size_t(c)] / len[std::size_t(c)];
                    W.R[std::size_t(c)] = Slot(at, A, 12 + 7 * w + c);
                    W.I[std::size_t(c)] = Slot(at, A, 15 + 7 * w + c);
                }
                if (!table) W.psi = Wave_Psi(job, ip, A, w, s);
            }
            // The operator's derivative sums over its cells and partners.
            double Sc = 0, Ss = 0, Tc = 0, Ts = 0;
            for (int w = 0; w < nki; ++w) ws_[std::size_t(w)] = Wsum{};
            if (fast) {
                float gr[MAX_NKI], gi[MAX_NKI];
                for (int w = 0; w < nki; ++w) {
                    const Wave& W = wv[std::size_t(w)];
                    double r = 0, i = 0;
                    for (int c = 0; c < 3; ++c)
                        r += W.G[std::size_t(c)] * W.R[std::size_t(c)], i += W.G[std::size_t(c)] * W.I[std::size_t(c)];
                    gr[w] = float(r), gi[w] = float(i);
                }
                // The strides are those the table was built with. Using ns here would read the
                // wrong atom whenever the call sums fewer operators than were prepared.
                const float* tab = table + std::size_t((1LL * j * cache.mod_ops + s) * cache.mod_waves * 2 * row);
                double sums[4 + 4 * MAX_NKI];
                // Dropping the whole turns of cyc0 in double protects the fraction from the
                // narrowing to float. It is valid for both partners, since a whole number stays
                // whole after the sign change.
                Mod_Lane_Phases(np, nki, float(cyc0 - std::floor(cyc0)), gr, gi, tab, row, sgl, hl, wl, ec, es);
                Mod_Lane_Sums(np, nki, derivatives, ec, es, sgl, tab, row, sums);
                // The lanes sum bare cosines and sines; the thermal factor and the mean are the
                // same for all cells of an operator and are applied once here.
                const double f = T * inv;
                Aj += f * sums[0];
                Bj += f * sums[1];
                if (derivatives) {
                    Sc += f * sums[2], Ss += f * sums[3];
                    Tc += f * sums[0], Ts += f * sums[1];
                    for (int w = 0; w < nki; ++w) {
                        Wsum& q = ws_[std::size_t(w)];
                        const double* t = sums + 4 + 4 * w;
                        q.cc += f * t[0], q.sc += f * t[1], q.cs += f * t[2], q.ss += f * t[3];
                    }
                }
            }
            // The two partners of a centred phase: +x (sign 1) and -x.
            for (int part = 0; part < (fast ? 0 : ic); ++part) {
                const double sg = part == 0 ? 1.0 : -1.0;
                long long cell = 0;
                for (int l1 = 0; l1 < N[0]; ++l1)
                    for (int l2 = 0; l2 < N[1]; ++l2)
                        for (int l3 = 0; l3 < N[2]; ++l3, ++cell) {
                            const float* tab =
                                table ? table + std::size_t((1LL * j * cache.mod_ops + s) * cache.mod_waves * 2 * row +
                                                            part * cells + cell)
                                      : nullptr;
                            double delta = 0;
                            std::array<double, MAX_NKI> cw{}, sw{};
                            for (int w = 0; w < nki; ++w) {
                                const Wave& W = wv[std::size_t(w)];
                                if (tab) {
                                    cw[std::size_t(w)] = tab[2 * w * row];
                                    sw[std::size_t(w)] = tab[(2 * w + 1) * row];
                                } else {
                                    const double theta = double(W.k[0]) * l1 + double(W.k[1]) * l2 + double(W.k[2]) * l3;
                                    const double psi = part == 0 ? W.psi : W.psi - (double(W.k[0]) + W.k[1] + W.k[2]);
                                    const Cos_Sin t = Cycles(theta + psi);
                                    cw[std::size_t(w)] = t.c;
                                    sw[std::size_t(w)] = t.s;
                                }
                                for (int c = 0; c < 3; ++c)
                                    delta += W.G[std::size_t(c)] * (W.R[std::size_t(c)] * cw[std::size_t(w)] + W.I[std::size_t(c)] * sw[std::size_t(w)]);
                            }
                            const Cos_Sin e = Cycles(sg * (cyc0 + delta) + H[0] * l1 + H[1] * l2 + H[2] * l3);
                            const double c = T * e.c * inv, sn = T * e.s * inv;
                            Aj += c;
                            Bj += sn;
                            if (!derivatives) continue;
                            // The operator's derivative sums: the phase moves by sg x
                            // (its slope), the waves' slopes carry cos and sin of the wave.
                            Sc += sg * c, Ss += sg * sn;
                            Tc += c, Ts += sn;
                            for (int w = 0; w < nki; ++w) {
                                Wsum& q = ws_[std::size_t(w)];
                                q.cc += sg * c * cw[std::size_t(w)], q.sc += sg * sn * cw[std::size_t(w)];
                                q.cs += sg * c * sw[std::size_t(w)], q.ss += sg * sn * sw[std::size_t(w)];
                            }
                        }
            }
            // The operator's sums times the factor fr + i fi (1 for a plain atom).
            double fr = 1, fi = 0;
            if (own) {
                std::array<float, 3> hr = {float(h[0]), float(h[1]), float(h[2])};
                float r = 1.0f, i = 0.0f;
                // Cleared before every call, so slopes left from another atom or operator cannot
                // enter this one's derivatives.
                std::fill(ws.dfr.begin(), ws.dfr.end(), 0.0f);
                std::fill(ws.dfi.begin(), ws.dfi.end(), 0.0f);
                special->Evaluate({a.IPAT, ip, species, A, a.SS}, hr, r, i, ws.dfr, ws.dfi);
                fr = r, fi = i;
                const double Ec = Aj - Aj0, Es = Bj - Bj0;
                Aj = Aj0 + fr * Ec - fi * Es;
                Bj = Bj0 + fr * Es + fi * Ec;
            }
            if (!derivatives) continue;
            // d phi / d slot times (-sin, cos), summed over the cells: into dA, dB.
            for (int q = 0; q < 3; ++q) {
                // The term is (fr + i fi)(cos + i sin), and a coordinate moves the phase by sg 2
                // pi h. Cos then turns into -sin and sin into cos, which gives fr Ss + fi Sc for
                // the real part and fr Sc - fi Ss for the imaginary part.
                dA[std::size_t(q)] -= TWO_PI * h[std::size_t(q)] * (fr * Ss + fi * Sc);
                dB[std::size_t(q)] += TWO_PI * h[std::size_t(q)] * (fr * Sc - fi * Ss);
            }
            if (nt >= 2)
                for (int q = 0; q < 6; ++q) {
                    dA[std::size_t(12 + q)] -= hb[q] * (fr * Tc - fi * Ts);
                    dB[std::size_t(12 + q)] -= hb[q] * (fr * Ts + fi * Tc);
                }
            if (own)
                for (int q = 18; q < NAT_P; ++q) {
                    // Tc and Ts were summed before the factor was applied, so the slopes dfr and
                    // dfi multiply them directly, without dividing by a factor that may be 0.
                    dA[std::size_t(q)] += ws.dfr[std::size_t(q)] * Tc - ws.dfi[std::size_t(q)] * Ts;
                    dB[std::size_t(q)] += ws.dfr[std::size_t(q)] * Ts + ws.dfi[std::size_t(q)] * Tc;
                }
            for (int w = 0; w < nki; ++w) {
                const Wave& W = wv[std::size_t(w)];
                const Wsum& q = ws_[std::size_t(w)];
                const std::size_t s0 = std::size_t(18 + 7 * w);
                double GR = 0, GI = 0;
                for (int cc = 0; cc < 3; ++cc) {
                    const double g = TWO_PI * W.G[std::size_t(cc)];
                    // No fr or fi appears in the wave slopes because an atom with waves never
                    // takes a special factor, which leaves the factor at (1, 0).
                    dA[s0 + std::size_t(cc)] -= g * q.sc;
                    dB[s0 + std::size_t(cc)] += g * q.cc;
                    dA[s0 + 3 + std::size_t(cc)] -= g * q.ss;
                    dB[s0 + 3 + std::size_t(cc)] += g * q.cs;
                    // GR and GI already hold the 2 pi that turns the displacement phase into
                    // radians. The wave's own phase is also in cycles, so its slope below needs a
                    // second 2 pi.
                    GR += g * W.R[std::size_t(cc)];
                    GI += g * W.I[std::size_t(cc)];
                }
                // The wave's phase: d phi = sg 2 pi (GI cos - GR sin).
                dA[s0 + 6] -= TWO_PI * (GI * q.sc - GR * q.ss);
                dB[s0 + 6] += TWO_PI * (GI * q.cc - GR * q.cs);
            }
        }
        const double Occ = Slot(at, A, 5);
        // The weights are kept without the occupancy so that the slope by occupancy can be formed
        // even where the occupancy is 0.
        const double u0 = double(tau) * sf.f, v0 = double(tau) * sf.fpp;
        const double u = Occ * u0, v = Occ * v0;
        Asum += u * Aj, Bsum += u * Bj, App += v * Aj, Bpp += v * Bj;
        if (!derivatives) continue;
        float* row = ws.atom_pass[std::size_t(j)].v;
        row[0] = float(Aj), row[1] = float(Bj), row[2] = float(u0), row[3] = float(v0);
        // dA, dB of the slots that take derivatives, in K1/K2 of the atom.
        float* K1 = &ws.K1[std::size_t(j) * NAT_P];
        float* K2 = &ws.K2[std::size_t(j) * NAT_P];
        for (int q = 0; q < NAT_P; ++q) K1[q] = float(dA[std::size_t(q)]), K2[q] = float(dB[std::size_t(q)]);
    }
    // The stored parts, and F2 as the crystal kernel forms it.
    Reflection_Arrays& refl = job.work.refl;
    const std::size_t ir = std::size_t(a.IREF - 1), pt = std::size_t(a.IPAT - 1);
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ip, a.IPAT);
    const double ampfac = pe.F_Mult;
    // With these two settings the stored parts are input: they are divided by F_Mult and join the
    // sums. Otherwise the arrays receive this phase's parts, multiplied by the same factor.
    if (pp.Irf == 3 || pp.Irf == -4) {
        Asum += refl.ASFA(ir, pt) / ampfac;
        Bsum += refl.BSFA(ir, pt) / ampfac;
    } else {
        refl.ASFA(ir, pt) = float((Asum - Bpp) * ampfac);
        refl.BSFA(ir, pt) = float((App + Bsum) * ampfac);
    }
    const bool averaged = !(std::abs(pp.Irf) == 4 && std::abs(job.int_data.At(a.IPAT, ip).Itypdata) < 2);
    const double Fr = Asum - Bpp, Fi = App + Bsum;
    Store_Nuclear_Phase(job, a, Fr, Fi);
    const double M = pe.Fsq_Mult;
    // The averaged form is the mean of the intensities with f'' of either sign, because the cross
    // terms cancel. For Asum = 3 and the other three sums 1, the two intensities are 8 and 16, and
    // the sum of squares is 12. The other form keeps the single reflection's value, here 8.
    F2 = float(M * (averaged ? Asum * Asum + Bsum * Bsum + App * App + Bpp * Bpp : Fr * Fr + Fi * Fi));
    if (!derivatives) return;
    const int nderiv = int(a.DERIV.size());
    for (int j = 0; j < nat; ++j) {
        const int A = a.IOFF + j + 1;
        const float* row = ws.atom_pass[std::size_t(j)].v;
        const double Aj = row[0], Bj = row[1], u0 = row[2], v0 = row[3];
        const double Occ = Slot(at, A, 5), u = Occ * u0, v = Occ * v0;
        // dF2 by A_j, B_j and by the weights u, v.
        double gA, gB, gu, gv;
        if (averaged) {
            gA = 2 * (u * Asum + v * App), gB = 2 * (u * Bsum + v * Bpp);
            gu = 2 * (Asum * Aj + Bsum * Bj), gv = 2 * (App * Aj + Bpp * Bj);
        } else {
            // A_j enters Fr with weight u and Fi with v, while B_j enters Fi with u and Fr with
            // -v; hence the minus signs in gB and gv. These lines must change together with the
            // matching form of F2 above.
            gA = 2 * (Fr * u + Fi * v), gB = 2 * (Fi * u - Fr * v);
            gu = 2 * (Fr * Aj + Fi * Bj), gv = 2 * (Fi * Aj - Fr * Bj);
        }
        const float* K1 = &ws.K1[std::size_t(j) * NAT_P];
        const float* K2 = &ws.K2[std::size_t(j) * NAT_P];
        const int nki = std::min(at.Nki[std::size_t(A - 1)], MAX_NKI);
        const bool own = job.formf.ISPC(A, 1, a.IPAT) < 0 && special != nullptr && nki == 0;
        // A plain atom is scanned through slot 18, one with two waves through 32, and a special
        // atom through NAT_P. Slots that gathered no slope hold 0 in K1 and K2 and add nothing.
        const int last = own ? NAT_P : std::max(at.N_t[std::size_t(A - 1)] >= 2 ? 18 : 5, 18 + 7 * nki);
        for (int q = 1; q <= last; ++q) {
            const std::size_t idx = Atom_Tables::Index(A, q);
            const int P = at.number[idx];
            // Slots without a parameter, or with one beyond the caller's list, are skipped.
            // Several slots may name the same parameter, and their contributions then add up.
            if (P < 1 || P > nderiv) continue;
            double g;
            // Slot 4 acts through tau = exp(-value * SS), so its slope is -SS times the weights.
            // Slots 4 and 5 change only the weights u and v, and the other slots act through A_j
            // and B_j.
            if (q == 4) g = -double(a.SS) * (gu * u + gv * v);
            else if (q == 5) g = gu * u0 + gv * v0;
            else g = gA * K1[q - 1] + gB * K2[q - 1];
            a.DERIV[std::size_t(P - 1)] += Crystal_Derivative_Sign(at.code[idx]) * float(M * g);
        }
    }
}

}  // namespace Korvel

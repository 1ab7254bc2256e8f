// The orbital form-factor models "DIPO", "QUAD" and "HXAP": the density of
// one p, d or f orbital with complex coefficients, expanded in real
// harmonics of even order by the real Gaunt coefficients.
#include <algorithm>
#include <cmath>

#include "math/bessel_erf.hpp"
#include "math/harmonics.hpp"
#include "math/radial_integrals.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "single_crystal/form_factors/harmonic_lanes.hpp"
#include "single_crystal/form_factors/real_gaunt_table.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"

namespace Korvel {


namespace {

// Evaluates form factors of single orbitals with complex coefficients, together with their
// derivatives. For p, d and f orbitals, Orbital_Angular_Part turns amplitudes and phases into
// coefficients of even harmonics, Orbital_Radial supplies the integrals <j_L>, Orbital_Combine
// multiplies the two, and Orbital_Model sums over the harmonics of one direction. The angular part
// does not depend on the reflection, so it can be kept while Orbital_Angular_Current confirms that
// its parameters are unchanged. FORMF_DISP treats a mixed s-p orbital on its own path and takes
// the interference integral from SP_OVERLAP. Both paths reduce large phases in the shared
// parameter table and report a zero norm through the same flags.
constexpr float FOUR_PI = 12.566370614359172f;
constexpr float DEG = 0.017453292f;

// Amplitude k of an orbital of order l: the first in 20, then amplitude and
// phase pairs; Zeff after them.
int Amp_Slot(int k) { return k == 0 ? 20 : 21 + 2 * (k - 1); }
// For l = 1: Occ 19, amplitudes 20, 21, 23, phases 22, 24, so Zeff is 19 + 2 * 3 = 25. For l = 2
// it is 29, for l = 3 it is 33.
int Zeff_Slot(int l) { return 19 + 2 * (2 * l + 1); }

// The entries of REAL_GAUNT of order l: [first, last).
std::pair<std::size_t, std::size_t> Entries(int l) {
    using Range = std::pair<std::size_t, std::size_t>;
    // Scanned once, at first use. Each scan stops at the first entry of another order, so the
    // entries of one order must stay contiguous in REAL_GAUNT.
    static const std::array<Range, 4> ranges = [] {
        std::array<Range, 4> r{};
        for (int k = 1; k <= 3; ++k) {
            std::size_t b = 0;
            while (b < REAL_GAUNT.size() && REAL_GAUNT[b].l != k) ++b;
            std::size_t e = b;
            while (e < REAL_GAUNT.size() && REAL_GAUNT[e].l == k) ++e;
            r[std::size_t(k)] = {b, e};
        }
        return r;
    }();
    return l >= 1 && l <= 3 ? ranges[std::size_t(l)] : Range{0, 0};
}

}  // namespace

// Fills <j_0>, <j_2> ... <j_2l> and their derivatives by Zeff. One integer of the species record
// selects the radial function by its range. For a d orbital (l = 2), -3 means a Slater function
// with 3, 2 means tabulated curves, and 3 means hydrogen-like with n = 3. An atom without a valid
// species record gets 0 and so uses the table.
void Orbital_Radial(Job_State& job, int pattern, int atom, int l, float s2, std::span<float> jl, std::span<float> djl) {
    const int spc = job.atoms.Spc[std::size_t(atom - 1)];
    const int v = spc >= 1 && spc <= job.formf.N_Multipole ? job.formf.Multipole[std::size_t(spc - 1)].Radial[1] : 0;
    const float Q = 4.0f * float(M_PI) * std::sqrt(std::max(s2, 0.0f));
    const float zeff = job.atoms.value[Atom_Tables::Index(atom, Zeff_Slot(l))];
    if (v < 0)
        SLATER_RADIAL(-v, 2 * l, zeff, Q, jl, djl);
    else if (v <= l)
        TABLE_RADIAL(job, pattern, Magnetic_Species(job, atom, pattern), s2, jl, djl);
    else
        HYDROGEN_RADIAL(job, v, l, 2 * l, zeff, Q, jl, djl);
}

// Tests and sets the flag of an atom in one call, growing the flag list on first use. It changes
// shared state without a lock, so the callers here enter the named critical section first; both
// use the same name and therefore exclude each other.
bool Orbital_Norm_Shown(Job_State& job, int atom) {
    auto& shown = job.formf.ZERO_NORM_SHOWN;
    if (shown.size() < std::size_t(NATS)) shown.resize(std::size_t(NATS), 0);
    const bool was = shown[std::size_t(atom - 1)] != 0;
    shown[std::size_t(atom - 1)] = 1;
    return was;
}

const Harmonic_Tables& Harmonic_Table() {
    static const Harmonic_Tables t = [] {
        Harmonic_Tables h;
        for (int L = 0; L <= 6; ++L)
            for (int m = 0; m <= L; ++m) {
                double r = 1.0;
                // Builds (L-m)!/(L+m)! without forming either factorial: for L = 2, m = 1 it
                // divides by 2 and 3, giving 1/6.
                for (int i = L - m + 1; i <= L + m; ++i) r /= double(i);
                const double n = m == 0 ? std::sqrt((2 * L + 1) / (4 * M_PI)) : std::sqrt((2 * L + 1) / (2 * M_PI) * r);
                h.norm[std::size_t(L * L + L + m)] = float(n);
                h.norm[std::size_t(L * L + L - m)] = float(n);
            }
        for (int m = 0; m <= 6; ++m) {
            float q = 1.0f;
            // Yields 1, -1, 3, -15 ... for m = 0, 1, 2, 3.
            for (int i = 1; i <= m; ++i) q *= -float(2 * i - 1);
            h.qmm[std::size_t(m)] = q;
            // Starts at m + 2 because L = m comes from qmm and L = m + 1 from z (2m+1). For L = 2,
            // m = 0 the factors are 3/2 and 1/2, giving 1.5 z z - 0.5.
            for (int L = m + 2; L <= 6; ++L) {
                h.a[std::size_t(7 * L + m)] = float(2 * L - 1) / float(L - m);
                h.b[std::size_t(7 * L + m)] = float(L + m - 1) / float(L - m);
            }
        }
        return h;
    }();
    return t;
}

// Scalar counterpart of Harmonic_Block, with the same index and recurrence. Each even L takes 2L +
// 1 consecutive places centred on L(L-1)/2 + L: 0 for L = 0, 1 to 5 for L = 2, 6 to 14 for L = 4,
// 15 to 27 for L = 6.
void Orbital_Harmonics(int Lmax, const LTCX_Math::Vec3<float>& v, std::span<float> y) {
    const Harmonic_Tables& tab = Harmonic_Table();
    float x = v[0], yy = v[1], z = v[2];
    const float s = x * x + yy * yy + z * z;
    // A null vector has no direction; returning here also avoids the division by its length.
    if (s <= 1e-10f) {
        std::fill(y.begin(), y.end(), 0.0f);
        return;
    }
    // An almost unit vector is used as it stands, which saves the root.
    if (std::abs(s - 1.0f) > 1e-6f) {
        const float r = 1.0f / std::sqrt(s);
        x *= r, yy *= r, z *= r;
    }
    // (x + i y)^m = sin^m(theta) exp(i m phi).
    std::array<float, 7> C{}, S{};
    C[0] = 1.0f;
    for (int m = 1; m <= Lmax; ++m) {
        C[std::size_t(m)] = C[std::size_t(m - 1)] * x - S[std::size_t(m - 1)] * yy;
        S[std::size_t(m)] = C[std::size_t(m - 1)] * yy + S[std::size_t(m - 1)] * x;
    }
    // Q(L, m) = P(L, m)(z) / sin^m(theta), Condon-Shortley phase, by recurrence in L.
    const std::size_t room = y.size();
    for (int m = 0; m <= Lmax; ++m) {
        float q2 = 0.0f, q1 = tab.qmm[std::size_t(m)];
        for (int L = m; L <= Lmax; ++L) {
            float q = q1;
            if (L == m + 1) q = z * float(2 * m + 1) * q1;
            else if (L > m + 1) q = tab.a[std::size_t(7 * L + m)] * z * q1 - tab.b[std::size_t(7 * L + m)] * q2;
            // At L = m the start value must stay in q1 with q2 = 0; shifting begins one order
            // later.
            if (L > m) q2 = q1, q1 = q;
            // Odd orders are not stored, but they must pass through the recurrence because the
            // next even order needs them.
            if (L % 2) continue;
            const std::size_t base = std::size_t(L * (L - 1) / 2 + L);
            // The larger index of the +m, -m pair is tested, so a short y drops both together.
            if (base + std::size_t(m) >= room) continue;
            const float nq = tab.norm[std::size_t(L * L + L + m)] * q;
            y[base + std::size_t(m)] = nq * C[std::size_t(m)];
            if (m > 0) y[base - std::size_t(m)] = nq * S[std::size_t(m)];
        }
    }
}

namespace {

// The slots 19.. the angular part of an orbital of order l is formed from:
// Occ, the amplitudes and the phases.
int Angular_Slots(int l) { return 2 * (2 * l + 1); }

}  // namespace

// Compares exactly, with no tolerance, so the smallest parameter shift forces a rebuild, and so
// does a NaN. Zeff is left out because the angular part does not use it.
bool Orbital_Angular_Current(const Job_State& job, int atom, int l, const Orbital_Angular& g) {
    if (g.atom != atom || g.l != l) return false;
    for (int q = 0; q < Angular_Slots(l); ++q)
        if (job.atoms.value[Atom_Tables::Index(atom, 19 + q)] != g.key[std::size_t(q)]) return false;
    return true;
}

// Expands the squared orbital, after normalising its amplitudes, into harmonic coefficients A, and
// gives their derivatives D by each parameter, one row per slot from 19 on. The radial integrals
// are left out, so one result serves every reflection until a key slot changes.
void Orbital_Angular_Part(Job_State& job, int atom, int l, Orbital_Angular& g) {
    const int na = 2 * l + 1;
    auto V = [&](int k) -> float& { return job.atoms.value[Atom_Tables::Index(atom, k)]; };
    g.atom = atom;
    g.l = l;
    g.n = Orbital_Terms(l);
    g.np = 2 * na + 1;
    // Only the terms and parameters of this order are read: cleared alone.
    g.A.fill(0.0f);
    g.A0.fill(0.0f);
    // Clears several rows through one pointer, which relies on the rows of D lying one after
    // another.
    std::fill_n(g.D[0].data(), std::size_t(g.np) * g.D[0].size(), 0.0f);
    std::array<float, 7> A{}, a{}, phi{};
    float N2 = 0.0f;
    for (int k = 0; k < na; ++k) {
        A[std::size_t(k)] = V(Amp_Slot(k));
        N2 += A[std::size_t(k)] * A[std::size_t(k)];
        if (k > 0) {
            float& p = V(Amp_Slot(k) + 1);
            // The sign kept: -370 gives -10. Written only when it changes, so
            // the threads of a cycle read a table nobody writes.
            if (std::abs(p) >= 360.0f) p = std::fmod(p, 360.0f);
            phi[std::size_t(k)] = p * DEG;
        }
    }
    // Taken after the phases are reduced. A key holding 370 while the table holds 10 would never
    // match again.
    for (int q = 0; q < Angular_Slots(l); ++q) g.key[std::size_t(q)] = V(19 + q);
    const float N = std::sqrt(N2);
    // An orbital with practically no amplitude cannot be normalised. The key is already stored, so
    // this result is recognised as current as well, with its coefficients left at 0.
    g.zero = N <= 1e-5f;
    if (g.zero) {
        // Reflections may run on threads: one of them reports, once a run.
#pragma omp critical(korvel_formf_message)
        if (!Orbital_Norm_Shown(job, atom)) Show_Error_Message(job, "Zero norm of an orbital, nothing is calculated");
        return;
    }
    // cos and sin of each phase once; of the differences by the sum rules.
    std::array<float, 7> cph{}, sph{};
    for (int k = 0; k < na; ++k) {
        a[std::size_t(k)] = A[std::size_t(k)] / N;
        cph[std::size_t(k)] = std::cos(phi[std::size_t(k)]);
        sph[std::size_t(k)] = std::sin(phi[std::size_t(k)]);
    }
    const float occ = V(19), c = FOUR_PI * occ;
    // ga[j]: derivatives by the normalised amplitude a_j at fixed phases;
    // every term here without its radial integral <j_L>.
    std::array<std::array<float, 28>, 7> ga;
    std::fill_n(ga[0].data(), std::size_t(na) * ga[0].size(), 0.0f);
    const auto [b, e] = Entries(l);
    for (std::size_t i = b; i < e; ++i) {
        const Real_Gaunt_Entry& t = REAL_GAUNT[i];
        const std::size_t idx = std::size_t(t.L * (t.L - 1) / 2 + t.L + t.M);
        // The real factor i^L for even L: -1 for L = 2 and 6, +1 for L = 0 and 4.
        const float S = ((t.L / 2) % 2 ? -1.0f : 1.0f) * t.G;
        const std::size_t k = std::size_t(t.k), kp = std::size_t(t.kp);
        float w = 0.0f;
        if (k == kp) {
            w = a[k] * a[k];
            ga[k][idx] += 2.0f * a[k] * S * c;
        } else {
            const float cs = cph[k] * cph[kp] + sph[k] * sph[kp], sn = sph[k] * cph[kp] - cph[k] * sph[kp];
            // The factor 2 stands for both orders of the pair, (k, kp) and (kp, k); each
            // off-diagonal entry is handled once.
            w = 2.0f * a[k] * a[kp] * cs;
            ga[k][idx] += 2.0f * a[kp] * cs * S * c;
            ga[kp][idx] += 2.0f * a[k] * cs * S * c;
            // The derivative of cos(phi_k - phi_kp) has opposite signs for the two phases. DEG
            // turns it into a derivative per degree, the unit of the slot.
            const float dp = 2.0f * a[k] * a[kp] * sn * S * c * DEG;
            // Component 0 has no phase slot; its phase is the fixed reference 0.
            if (k > 0) g.D[std::size_t(Amp_Slot(int(k)) + 1 - 19)][idx] -= dp;
            if (kp > 0) g.D[std::size_t(Amp_Slot(int(kp)) + 1 - 19)][idx] += dp;
        }
        g.A[idx] += c * w * S;
        // The derivative by Occ, kept apart because A / Occ would fail at Occ = 0.
        g.A0[idx] += FOUR_PI * w * S;
    }
    const float rN = 1.0f / N;
    for (int i = 0; i < g.n; ++i) {
        float ag = 0.0f;
        for (int j = 0; j < na; ++j) ag += a[std::size_t(j)] * ga[std::size_t(j)][std::size_t(i)];
        // Chain rule through a_k = A_k / N: the part along the amplitude vector is removed and the
        // rest divided by N. Scaling all amplitudes together therefore changes nothing. For A =
        // (3, 4, 0), N is 5 and a is (0.6, 0.8, 0).
        for (int k = 0; k < na; ++k)
            g.D[std::size_t(Amp_Slot(k) - 19)][std::size_t(i)] = (ga[std::size_t(k)][std::size_t(i)] - ag * a[std::size_t(k)]) * rN;
    }
}

// Multiplies the angular coefficients by the radial integral of each term's order. For a zero
// orbital only the header fields are set, so callers must test o.zero before reading K or dK;
// without derivatives dK is not written either.
void Orbital_Combine(const Orbital_Angular& g, const float* jl, const float* djl, Orbital_Coefficients& o,
                     bool derivatives) {
    o.l = g.l;
    o.n = g.n;
    o.np = g.np;
    o.zero = g.zero;
    for (int p = 0; p < o.np; ++p) o.slot[std::size_t(p)] = 19 + p;
    if (g.zero) return;
    // The terms and, to a whole number of fours, the zeros after them (the
    // angular part holds zeros there). Occ (row 0) and Zeff (the last row)
    // apart; between them the amplitudes and phases.
    const std::size_t n4 = std::size_t(std::min(28, (o.n + 3) / 4 * 4));
    std::array<float, 28> j{};
    for (std::size_t i = 0; i < n4; ++i) {
        j[i] = jl[Term_Half_Order(int(i))];
        o.K[i] = j[i] * g.A[i];
    }
    if (!derivatives) return;
    for (std::size_t i = 0; i < n4; ++i) {
        o.dK[0][i] = j[i] * g.A0[i];
        // Only the radial integrals depend on Zeff, so its row pairs djl with the undifferentiated
        // A.
        o.dK[std::size_t(o.np - 1)][i] = djl[Term_Half_Order(int(i))] * g.A[i];
    }
    for (std::size_t p = 1; p + 1 < std::size_t(o.np); ++p)
        for (std::size_t i = 0; i < n4; ++i) o.dK[p][i] = j[i] * g.D[p][i];
}

void Orbital_Prepare(Job_State& job, int pattern, int atom, int l, float s2, Orbital_Coefficients& o) {
    Orbital_Angular g;
    Orbital_Angular_Part(job, atom, l, g);
    // Four values even for a p orbital, since Orbital_Combine may read past the l + 1 that are
    // filled.
    std::array<float, 4> jl{}, djl{};
    if (!g.zero)
        Orbital_Radial(job, pattern, atom, l, s2, std::span<float>(jl.data(), std::size_t(l + 1)),
                       std::span<float>(djl.data(), std::size_t(l + 1)));
    Orbital_Combine(g, jl.data(), djl.data(), o);
}

// Gives the value for one direction. The expansion has even orders only, so Fi is 0. With a
// nonzero norm it writes just the slots of this orbital in dFr and leaves dFi alone; the caller
// clears both beforehand.
void Orbital_Model(Job_State& job, int pattern, int atom, int l, float s2, const LTCX_Math::Vec3<float>& u,
                   float& Fr, float& Fi, float* dFr, float* dFi) {
    Orbital_Coefficients o;
    Orbital_Prepare(job, pattern, atom, l, s2, o);
    Fi = 0.0f;
    if (o.zero) {
        Fr = 0.0f;
        if (dFr) std::fill(dFr, dFr + NAT_P, 0.0f);
        if (dFi) std::fill(dFi, dFi + NAT_P, 0.0f);
        return;
    }
    std::array<float, 28> y{};
    Orbital_Harmonics(2 * l, u, y);
    Fr = 0.0f;
    for (int i = 0; i < o.n; ++i) Fr += o.K[std::size_t(i)] * y[std::size_t(i)];
    if (!dFr) return;
    for (int p = 0; p < o.np; ++p) {
        float d = 0.0f;
        for (int i = 0; i < o.n; ++i) d += o.dK[std::size_t(p)][std::size_t(i)] * y[std::size_t(i)];
        dFr[o.slot[std::size_t(p)] - 1] = d;
    }
}


namespace {

// Coefficients of P(rho) of R_nl = N rho^l exp(-rho/2) P(rho), and N^2 / f^3.
double Hydrogen_P(int n, int l, int k) {
    return (k % 2 ? -1.0 : 1.0) / (LTCX_Math_General::Factorial_dp(k) * LTCX_Math_General::Factorial_dp(2 * l + 1 + k) *
                                   LTCX_Math_General::Factorial_dp(n - l - 1 - k));
}
// With Hydrogen_P this normalises R_nl. Check for n = 1, l = 0: N^2 / f^3 = 0.5 and P = 1, and the
// integral of r^2 exp(-f r) is 2 / f^3, which gives 1.
double Hydrogen_N2(int n, int l) {
    return LTCX_Math_General::Factorial_dp(n - l - 1) * LTCX_Math_General::Factorial_dp(n + l) / (2.0 * n);
}
// The integral of r^(N+2) exp(-a r) j_L(Q r), reduced to unit exponent by substituting a r; this
// is where the power N + 3 comes from. It needs a > 0.
double Scaled_Transform(int N, int L, double a, double Q) {
    return double(LTCX_Harmonic_Functions::Slater_Bessel_Integral(N, L, 1.0f, float(Q / a))) / std::pow(a, N + 3);
}

}  // namespace

// Radial integral of <j_1> between the s and the p function, with its derivatives by both
// exponents. Refused input returns the Sp_Overlap as it was constructed.
Sp_Overlap SP_OVERLAP(Job_State& job, int np, int ns, bool slater, float Zp, float Zs, float Q) {
    Sp_Overlap o;
    const double q = Q;
    if (slater) {
        const double zp = Zp, zs = Zs;
        if (!(zp > 0.0) || !(zs > 0.0)) return o;   // refused when the control file is read
        // Product of the two Slater normalisations (2z)^(n+3/2) / sqrt((2n+2)!). The product of
        // the functions is again a Slater form, with power ns + np and exponent zs + zp.
        const double K = std::pow(2 * zs, ns + 1.5) * std::pow(2 * zp, np + 1.5) /
                         std::sqrt(LTCX_Math_General::Factorial_dp(2 * ns + 2) * LTCX_Math_General::Factorial_dp(2 * np + 2));
        const int N = ns + np;
        const double j = K * Scaled_Transform(N, 1, zs + zp, q), j2 = K * Scaled_Transform(N + 1, 1, zs + zp, q);
        o.j1 = float(j);
        // The first part comes from the normalisation, the second from the exponential, which
        // raises the power by one.
        if (zp > 1e-4) o.dj_p = float((np + 1.5) / zp * j - j2);
        if (zs > 1e-4) o.dj_s = float((ns + 1.5) / zs * j - j2);
        return o;
    }
    // Hydrogen-like s function (ns, 0) and p function (np, 1), each with its
    // own principal number.
    if (ns < 1 || np < 2) {
        STOP_WARNING(job, " Invalid n in hydrogen-like radial function ", true);
        return o;
    }
    const double fs = 2.0 * Zs / (ns * BOHR_RADIUS), fp = 2.0 * Zp / (np * BOHR_RADIUS);
    if (!(fs > 0.0) || !(fp > 0.0)) {
        STOP_WARNING(job, "Zeff smaller or equal zero in hydrogen-like radial function", true);
        return o;
    }
    const double Ns = std::sqrt(Hydrogen_N2(ns, 0) * fs * fs * fs), Np = std::sqrt(Hydrogen_N2(np, 1) * fp * fp * fp);
    // Each function decays as exp(-f r / 2), so their product decays with the mean of fs and fp.
    const double a = 0.5 * (fs + fp);
    double j = 0.0, dfp = 0.0, dfs = 0.0;
    for (int i = 0; i <= ns - 1; ++i)
        for (int k = 0; k <= np - 2; ++k) {
            // rho_s^i rho_p^(k+1) = fs^i fp^(k+1) r^(i+k+1)
            const int N = i + k + 1;
            const double c = Ns * Np * Hydrogen_P(ns, 0, i) * Hydrogen_P(np, 1, k) * std::pow(fs, i) * std::pow(fp, k + 1);
            const double I0 = Scaled_Transform(N, 1, a, q), I1 = Scaled_Transform(N + 1, 1, a, q);
            j += c * I0;
            // The scale fp enters as 3/2 from the norm, k + 1 from the powers of rho_p, and -r/2
            // from the exponential. With ns = 1 and np = 2 the double sum has a single term, N =
            // 1.
            dfp += c * ((1.5 + k + 1) / fp * I0 - 0.5 * I1);
            dfs += c * ((1.5 + i) / fs * I0 - 0.5 * I1);
        }
    o.j1 = float(j);
    // Converts from the scale fp to Zp, since fp = 2 Zp / (np BOHR_RADIUS).
    o.dj_p = float(dfp * 2.0 / (np * BOHR_RADIUS));
    o.dj_s = float(dfs * 2.0 / (ns * BOHR_RADIUS));
    return o;
}

// Sums three parts of the squared s-p orbital: p-p and s-s are real, the s-p interference is of
// odd order and imaginary. The derivative arrays are used only if both are given, and only the
// slots 19 to 28 are written then.
void FORMF_DISP(Job_State& job, int atom, float s2, const LTCX_Math::Vec3<float>& u, float& Fr, float& Fi, float* dFr,
                float* dFi) {
    auto V = [&](int k) -> float& { return job.atoms.value[Atom_Tables::Index(atom, k)]; };
    // Amplitudes x, y, z, s at 20, 21, 23, 25; phases of y, z, s at 22, 24, 26.
    constexpr int amp[4] = {20, 21, 23, 25}, pha[4] = {0, 22, 24, 26};
    std::array<float, 4> A{}, a{}, phi{};
    float N2 = 0.0f;
    for (int k = 0; k < 4; ++k) {
        A[std::size_t(k)] = V(amp[k]);
        N2 += A[std::size_t(k)] * A[std::size_t(k)];
        if (k > 0) {
            float& p = V(pha[k]);
            if (std::abs(p) >= 360.0f) p = std::fmod(p, 360.0f);
            phi[std::size_t(k)] = p * DEG;
        }
    }
    const float N = std::sqrt(N2);
    if (N <= 1e-5f) {
        // Reflections may run on threads: one of them reports, once a run.
#pragma omp critical(korvel_formf_message)
        if (!Orbital_Norm_Shown(job, atom)) Show_Error_Message(job, "Zero norm of an orbital, nothing is calculated");
        Fr = Fi = 0.0f;
        if (dFr) std::fill(dFr, dFr + NAT_P, 0.0f);
        if (dFi) std::fill(dFi, dFi + NAT_P, 0.0f);
        return;
    }
    for (int k = 0; k < 4; ++k) a[std::size_t(k)] = A[std::size_t(k)] / N;
    const int spc = job.atoms.Spc[std::size_t(atom - 1)];
    // Without a valid species record this stays 0, which selects the hydrogen-like branch with np
    // = ns = 0; SP_OVERLAP then reports an invalid n.
    std::array<int, 6> rec{};
    if (spc >= 1 && spc <= job.formf.N_Multipole) rec = job.formf.Multipole[std::size_t(spc - 1)].Radial;
    const int np = std::abs(rec[0]), ns = std::abs(rec[1]);
    const bool slater = rec[2] < 0;
    const float Q = 4.0f * float(M_PI) * std::sqrt(std::max(s2, 0.0f)), Zp = V(27), Zs = V(28);
    std::array<float, 2> jp{}, djp{};
    std::array<float, 1> js{}, djs{};
    if (slater) {
        SLATER_RADIAL(np, 2, Zp, Q, jp, djp);
        SLATER_RADIAL(ns, 0, Zs, Q, js, djs);
    } else {
        HYDROGEN_RADIAL(job, np, 1, 2, Zp, Q, jp, djp);
        HYDROGEN_RADIAL(job, ns, 0, 0, Zs, Q, js, djs);
    }
    const Sp_Overlap overlap = SP_OVERLAP(job, np, ns, slater, Zp, Zs, Q);
    const float j1 = overlap.j1, dj1p = overlap.dj_p, dj1s = overlap.dj_s;
    std::array<float, 28> y{};
    Orbital_Harmonics(2, u, y);
    const float occ = V(19), c = FOUR_PI * occ;
    // The p-p part over the p entries of the Gaunt table.
    float br = 0.0f, bz = 0.0f;
    std::array<float, 4> gr{}, gi{}, pr{}, pi{};
    const auto [b, e] = Entries(1);
    for (std::size_t i = b; i < e; ++i) {
        const Real_Gaunt_Entry& t = REAL_GAUNT[i];
        const std::size_t idx = std::size_t(t.L * (t.L - 1) / 2 + t.L + t.M);
        const float sgn = t.L == 2 ? -1.0f : 1.0f;
        const float S = sgn * jp[std::size_t(t.L / 2)] * t.G * y[idx], dS = sgn * djp[std::size_t(t.L / 2)] * t.G * y[idx];
        const std::size_t k = std::size_t(t.k), kp = std::size_t(t.kp);
        if (k == kp) {
            br += a[k] * a[k] * S;
            bz += a[k] * a[k] * dS;
            // gr and gi collect derivatives by the normalised amplitudes, pr and pi those by the
            // phases in radians; the norm, the occupation and the change to degrees follow at the
            // end.
            gr[k] += 2.0f * a[k] * S;
        } else {
            const float cs = std::cos(phi[k] - phi[kp]), sn = std::sin(phi[k] - phi[kp]);
            br += 2.0f * a[k] * a[kp] * cs * S;
            bz += 2.0f * a[k] * a[kp] * cs * dS;
            gr[k] += 2.0f * a[kp] * cs * S;
            gr[kp] += 2.0f * a[k] * cs * S;
            pr[k] -= 2.0f * a[k] * a[kp] * sn * S;
            pr[kp] += 2.0f * a[k] * a[kp] * sn * S;
        }
    }
    // The s-s part, and the s-p interference: y_11 cosine (x), sine (y), y_10 (z).
    const float ys = 1.0f / FOUR_PI;
    br += a[3] * a[3] * js[0] * ys;
    gr[3] += 2.0f * a[3] * js[0] * ys;
    const float ym[3] = {LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(1, 1, 1, u),
                         LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(1, 1, -1, u),
                         LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(1, 0, 1, u)};
    float bi = 0.0f;
    for (int m = 0; m < 3; ++m) {
        const std::size_t k = std::size_t(m);
        const float cs = std::cos(phi[k] - phi[3]), sn = std::sin(phi[k] - phi[3]);
        const float C = 0.56418955f * a[3] * a[k] * cs * ym[m];
        // bi leaves out j1 while gi and pi include it. This lets the same bi be multiplied by dj1p
        // and dj1s for the two exponents.
        bi += C;
        gi[k] += 0.56418955f * a[3] * cs * ym[m] * j1;
        gi[3] += 0.56418955f * a[k] * cs * ym[m] * j1;
        pi[k] -= 0.56418955f * a[3] * a[k] * sn * ym[m] * j1;
        pi[3] += 0.56418955f * a[3] * a[k] * sn * ym[m] * j1;
    }
    Fr = c * br;
    Fi = c * j1 * bi;
    if (!dFr || !dFi) return;
    dFr[18] = FOUR_PI * br;
    dFi[18] = FOUR_PI * j1 * bi;
    float agr = 0.0f, agi = 0.0f;
    for (int j = 0; j < 4; ++j) agr += a[std::size_t(j)] * gr[std::size_t(j)], agi += a[std::size_t(j)] * gi[std::size_t(j)];
    for (int k = 0; k < 4; ++k) {
        const std::size_t q = std::size_t(k);
        // Same projection as in Orbital_Angular_Part, with the real and imaginary sums agr and agi
        // taken separately.
        dFr[amp[k] - 1] = c * (gr[q] - agr * a[q]) / N;
        dFi[amp[k] - 1] = c * (gi[q] - agi * a[q]) / N;
        if (k > 0) {
            dFr[pha[k] - 1] = c * pr[q] * DEG;
            dFi[pha[k] - 1] = c * pi[q] * DEG;
        }
    }
    // Zp acts on the p-p part through <j_0> and <j_2> and on the interference through j1; Zs acts
    // on the s-s part and the interference.
    dFr[26] = c * bz;
    dFi[26] = c * dj1p * bi;
    dFr[27] = c * a[3] * a[3] * djs[0] * ys;
    dFi[27] = c * dj1s * bi;
}

}  // namespace Korvel

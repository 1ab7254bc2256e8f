// PROFILE_CW: one point of a constant-wavelength pattern in the general
// modes, summed over the reflections that reach it, with the derivative of
// the sum with respect to every refined parameter. Reads the job only; the
// point's shape record and shape values are the calling thread's.
//
// Each reflection's stored entries are tagged with the quantity they act on
// (width, position, shape value, ...), so per reflection and point only the
// relative derivative of the profile with respect to each quantity is
// formed, and the row is added by one multiply-add per entry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "cycle/cw_general.hpp"
#include "data/data.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_point.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

using namespace Cycle_Access;

namespace {

constexpr float Rad = 57.29578f;
constexpr float Shape_Floor = 1.0e-10f;   // below it the shape factors are 0
constexpr float Tch_Floor = 1.0e-6f;      // the same for the TCH pseudo-Voigt

inline float& F(Role_Factors& f, Cw_Role r) { return f[std::size_t(r)]; }

void Asym_Factors(const Asym_Point& a, Role_Factors& f) {
    if (!a.varies) return;
    F(f, Cw_Role::Asy_Fa) = a.Fa / a.A;
    F(f, Cw_Role::Asy_Fb) = a.Fb / a.A;
}

// Code 4: the three pseudo-Voigts, exactly (each side moves with DELTA, H
// and SEP). s = omega H is the undivided sum; false where it is too small
// to divide by. Tail: OA = omega A times the factors, undivided (the
// asymmetry's apart), for a mixing that moves far in the Gaussian's tail.
template <bool Tail>
bool Three_PV_Factors(const PROFILE_POINT& pp, const Profile_Shape_Tables& sh, int n, float omega,
                      const Asym_Point& a, Role_Factors& f) {
    const float h = pp.FWHM, s = omega * h;
    if (!Tail && !(std::fabs(s) > Shape_Floor)) return false;
    const float k = Tail ? omega * a.A : 1.0f;
    const float eta = sh.ETA_CUR[Profile_Shape_Tables::Index(pp.IPH, n)];
    const float b = pp.DELTA / h, sep = pp.SEP / h, c = b + sep, e = b - sep;
    const float wm = 1.0f - pp.W1 - pp.W2;
    const float dc = PSEUDO_VOIGT_DER(eta, c * c), db = PSEUDO_VOIGT_DER(eta, b * b), de = PSEUDO_VOIGT_DER(eta, e * e);
    const float q = pp.W1 * c * dc + wm * b * db + pp.W2 * e * de;
    const float tq = pp.W1 * c * c * dc + wm * b * b * db + pp.W2 * e * e * de;
    // Over s, or A over h for the tail.
    auto per_s = [&](float v) { return Tail ? a.A * v / h : v / s; };
    const float dlnH = k * (-1.0f / h) + (Tail ? 2.0f * a.A * tq / (h * h) : 2.0f * tq / (h * s)) + k * a.dlnA_dH;
    F(f, Cw_Role::Gauss2) = dlnH / (2.0f * h);
    F(f, Cw_Role::Position) = (Tail ? 2.0f * a.A * q / (h * h) : 2.0f * q / (h * s)) + k * a.dlnA_dP;
    float m1 = 0.0f, m2 = 0.0f, m3 = 0.0f, m4 = 0.0f;
    PV3_DERIVATIVE(pp, sh, n, 1, m1);
    PV3_DERIVATIVE(pp, sh, n, 2, m2);
    PV3_DERIVATIVE(pp, sh, n, 3, m3);
    PV3_DERIVATIVE(pp, sh, n, 4, m4);
    F(f, Cw_Role::Eta) = per_s(m1);
    F(f, Cw_Role::W1) = per_s(m2);
    F(f, Cw_Role::W2) = per_s(m3);
    F(f, Cw_Role::Sep) = per_s(m4);
    return true;
}

// Code 11: both sides share the area, so every width and eta acts on
// every point of the reflection; false where the side's value is too
// small to divide by (its eta factor then 0). Tail as for code 4.
template <bool Tail>
bool Split_PV_Factors(const PROFILE_POINT& pp, const Profile_Shape_Tables& sh, int n, float x2, float lorstr,
                      float omega, const Asym_Point& a, Role_Factors& f) {
    const std::size_t k = Profile_Shape_Tables::Index(pp.IPH, n);
    const float eL = sh.ETA_CUR[k], eR = sh.ETA_RIGHT[k];
    const float H = pp.FWHM, HR = pp.FWHM_R;
    const float NL = 0.25f * (1.0126586f * eL + 2.128934f), NR = 0.25f * (1.0126586f * eR + 2.128934f);
    const float area = NL * H + NR * HR;
    if (!(area > 0.0f)) return true;
    const float o = Tail ? omega * a.A : 1.0f;
    const bool left = pp.DELTA <= 0.0f;
    const float es = left ? eL : eR;
    const float v = es / (1.0f + 4.0f * x2) + (1.0f - es) * std::exp(-2.7725887f * x2);
    const bool formed = std::fabs(v) > 1.0e-6f;
    const float deta = Tail ? a.A * SPLIT_PV_DETA(x2) / area : formed ? SPLIT_PV_DETA(x2) / v : 0.0f;
    const float dH = o * ((left ? 2.0f * pp.DSHAPE * x2 / H : 0.0f) - NL / area + a.dlnA_dH);
    const float dHR = o * ((left ? 0.0f : 2.0f * pp.DSHAPE * x2 / HR) - NR / area);
    const float deL = (left ? deta : 0.0f) - o * 0.2531646f * H / area;
    const float deR = (left ? 0.0f : deta) - o * 0.2531646f * HR / area;
    const float Hs = left ? H : HR;
    F(f, Cw_Role::Gauss2) = (dH + lorstr * deL) / (2.0f * H);
    F(f, Cw_Role::Right2) = dHR / (2.0f * HR);
    F(f, Cw_Role::Eta) = deL;
    F(f, Cw_Role::Eta_Right) = deR;
    F(f, Cw_Role::Position) = o * (2.0f * pp.DELTA * pp.DSHAPE / (Hs * Hs) + a.dlnA_dP);
    return formed;
}

// The other shapes (the Gaussian, the Lorentzians, the pseudo-Voigt, Pearson
// VII, the numerical one): a shape of x2 alone divided by H.
// False where the pseudo-Voigt's value is too small to divide by (its eta
// factor then 0).
bool Plain_Factors(const PROFILE_POINT& pp, const Profile_Shape_Tables& sh, int n, Peak_Shape shape, float x2,
                   float omega, float lorstr, const Asym_Point& a, Role_Factors& f) {
    const float H = pp.FWHM, H2 = H * H;
    float deta = 0.0f;
    bool formed = true;
    const std::size_t k = Profile_Shape_Tables::Index(pp.IPH, n);
    const bool pseudo_voigt = shape == Peak_Shape::Pseudo_Voigt;
    if (pseudo_voigt) {
        const float pv = omega * H;
        formed = std::fabs(pv) > Shape_Floor;
        if (formed) deta = PSEUDO_VOIGT_DETA(x2) / pv;
    } else if (shape == Peak_Shape::Pearson_VII) {
        const PV7_COEFS& c = sh.PV7[k];
        const float D = 1.0f + c.PV7_K * x2;
        deta = c.PV7_DM * x2 / D + c.PV7_DLNC - std::log(D);
    }
    const float dH = (2.0f * pp.DSHAPE * x2 - 1.0f) / H + a.dlnA_dH;
    F(f, Cw_Role::Gauss2) = (dH + (pseudo_voigt ? lorstr * deta : 0.0f)) / (2.0f * H);
    F(f, Cw_Role::Position) = 2.0f * pp.DELTA * pp.DSHAPE / H2 + a.dlnA_dP;
    F(f, Cw_Role::Eta) = deta;
    return formed;
}

// The pseudo-Voigt's factors (code 5) far in the Gaussian's tail, OA =
// omega A times those of Plain_Factors: a mixing that moves still moves
// the profile through its Lorentzian share there.
void Pseudo_Voigt_Tail_Factors(const PROFILE_POINT& pp, float x2, float omega, float lorstr, const Asym_Point& a,
                               Role_Factors& f) {
    const float H = pp.FWHM, oa = omega * a.A;
    const float deta = a.A * PSEUDO_VOIGT_DETA(x2) / H;
    const float dH = oa * ((2.0f * pp.DSHAPE * x2 - 1.0f) / H + a.dlnA_dH);
    F(f, Cw_Role::Intensity) = oa;
    F(f, Cw_Role::Gauss2) = (dH + lorstr * deta) / (2.0f * H);
    F(f, Cw_Role::Position) = oa * (2.0f * pp.DELTA * pp.DSHAPE / (H * H) + a.dlnA_dP);
    F(f, Cw_Role::Eta) = deta;
}

}  // namespace

namespace {

inline float Asymmetry_Correction(float fa, float fb, float tann, float tann2, const std::array<float, 4>& asy) {
    return (asy[0] * fa + asy[1] * fb) / tann + (asy[2] * fa + asy[3] * fb) / tann2;
}

}  // namespace

float Asymmetry_Factor(float delta, float h, float tann, float tann2, const std::array<float, 4>& asy) {
    float fa = 0.0f, fb = 0.0f;
    ASYM_TERMS(delta / h, fa, fb);
    const float A = 1.0f - Asymmetry_Correction(fa, fb, tann, tann2, asy);
    return A > 0.0f ? A : 1.0e-4f;
}

Asym_Point Asymmetry_At(float delta, float h, float tann, float tann2, const std::array<float, 4>& asy) {
    Asym_Point a;
    const float z = delta / h;
    ASYM_TERMS(z, a.Fa, a.Fb);
    a.corr = Asymmetry_Correction(a.Fa, a.Fb, tann, tann2, asy);
    a.A = 1.0f - a.corr;
    if (!(a.A > 0.0f)) {
        // The floor keeps the profile positive; A is then constant.
        a.A = 1.0e-4f;
        return a;
    }
    a.varies = true;
    const float ez = std::exp(-z * z);
    const float dfa = 2.0f * ez * (1.0f - 2.0f * z * z);
    const float dfb = dfa * (4.0f * z * z - 3.0f) + a.Fa * 8.0f * z;
    const float dcorr = (asy[0] * dfa + asy[1] * dfb) / tann + (asy[2] * dfa + asy[3] * dfb) / tann2;
    a.dlnA_dP = dcorr / (h * a.A);
    a.dlnA_dH = dcorr * z / (h * a.A);
    return a;
}

bool DERIV_WIDTHS_TCH(const PROFILE_POINT& pp, float hg, float hl, float omega, const Asym_Point& a,
                      Role_Factors& f, bool lorentz_moves) {
    std::array<float, 4> tch{};
    if (omega * a.A > Tch_Floor || lorentz_moves) TCH_DERIVATIVES(hg, hl, pp.FWHM, tch[0], tch[1], tch[2], tch[3]);
    return DERIV_WIDTHS_TCH(pp, hg, tch, omega, a, f, lorentz_moves);
}

namespace {

// The profile's derivatives divided by its value: with respect to its
// width, eta, the position, S_L and D_L.
struct Profile_Ratios {
    float gamma = 0.0f, eta = 0.0f, pos = 0.0f, sl = 0.0f, dl = 0.0f;
};

// The TCH factors from the profile's ratios r.
inline void Tch_Factors(float hg, const std::array<float, 4>& tch, const Profile_Ratios& r, const Asym_Point& a,
                        Role_Factors& f) {
    const float dhdhg = tch[0], dhdhl = tch[1], detadhg = tch[2], detadhl = tch[3];
    const float dH = r.gamma + a.dlnA_dH, dE = r.eta;
    if (hg > 0.0f) F(f, Cw_Role::Gauss2) = (dH * dhdhg + dE * detadhg) / (2.0f * hg);
    F(f, Cw_Role::Lorentz) = dH * dhdhl + dE * detadhl;
    F(f, Cw_Role::Position) = r.pos + a.dlnA_dP;
    F(f, Cw_Role::Asym_SL) = r.sl;
    F(f, Cw_Role::Asym_DL) = r.dl;
    Asym_Factors(a, f);
}

// The asymmetry's relative derivatives times oa: its factors against 1.
inline Asym_Point Asym_Times(const Asym_Point& a, float oa) {
    Asym_Point s = a;
    s.dlnA_dH *= oa;
    s.dlnA_dP *= oa;
    s.Fa *= oa;
    s.Fb *= oa;
    return s;
}

// The TCH factors far in the Gaussian's tail, OA = omega A times those of
// Tch_Factors, from the profile's undivided derivatives dp: there a
// Lorentzian width that moves still moves the profile through its long
// tail, while OA may be too small to divide by.
inline void Tch_Tail_Factors(float hg, const std::array<float, 4>& tch, const Profile_Ratios& dp, float omega,
                             const Asym_Point& a, Role_Factors& f) {
    const float oa = omega * a.A;
    Tch_Factors(hg, tch, {dp.gamma * a.A, dp.eta * a.A, dp.pos * a.A, dp.sl * a.A, dp.dl * a.A}, Asym_Times(a, oa),
                f);
    F(f, Cw_Role::Intensity) = oa;
}

}  // namespace

namespace {

// What the lane pairs of a run need besides their pseudo-Voigts: the
// reflection's terms gathered per lane, and what the pair gives, formed for
// all lanes at once with the same operations as one pair at a time (the
// same bits): whether the window takes it, its factor c and share of the
// profile, and its dense factors g[q * Size + lane] (role q of the dense
// roles) with whether all are finite.
struct Lane_Terms {
    static constexpr int Size = Pseudo_Voigt_Lanes::Size;
    std::array<float, Size> r2, p1, fc, hg, t0, t1, t2, t3;
    std::array<float, Size> c, yc, fg, fl, fp;
    std::array<int, Size> keep, finite;
    std::array<float, Size * Cw_Role_Count> g;
    // Lanes that may take the tail's road (Lane_Record::to_tail), and the
    // factor of their width and position roles: c, or far in the Gaussian's
    // tail (their factors then against 1) c without the profile value. Kept
    // last, behind the terms every pair reads: in front of them they shift
    // those terms' places, and the common road's pairs ran measurably
    // slower.
    std::array<int, Size> moves;
    std::array<float, Size> c_own;
};

// Where dense role q takes its factor from in a lane pair: the intensity
// (1), the Gaussian width, the Lorentzian width, the position, or none (0).
enum class Lane_Source : std::uint8_t { One, Gauss2, Lorentz, Position, Zero };

// No trapping assumed: the selects of the lanes may then compute both
// sides (the values are the same; nothing traps in this program). The
// reflection's terms from each lane's own (One false) or, for the pairs of
// one reflection, from its record r (One true): the same operations on the
// same values either way. Tail: a lane whose Lorentzian width moves
// (Lane_Terms::moves, or the record's to_tail) lies in the Gaussian's far
// tail, whose factors it keeps. Look: true, with the factors left unmade, where
// a pair that the window keeps needs that road (the pairs are then taken
// again with Tail).
template <bool One, bool Tail, bool Look = false>
KORVEL_NO_TRAPPING_MATH [[gnu::always_inline]] inline bool Lane_Pair_Terms_Of(const Pseudo_Voigt_Lanes& l,
                                                                              Lane_Terms& t, int m, float wdt2,
                                                                              const Lane_Source* src, int nr,
                                                                              const Lane_Record& r) {
    int need = 0;
#pragma omp simd reduction(| : need)
    for (int j = 0; j < m; ++j) {
        const float H = One ? r.h : l.h[j], d = l.d[j];
        const float x2 = d * d / (H * H);
        t.keep[j] = !(x2 > wdt2);
        const float omega = l.p[j];
        const float c = omega * (One ? r.r2 : t.r2[j]) * 1.0f * (One ? r.scale : t.p1[j]);
        t.c[j] = c;
        t.yc[j] = (One ? r.fc : t.fc[j]) * c;
        // Tch_Factors without asymmetry (A = 1: its derivatives are 0).
        const bool big = omega * 1.0f > Tch_Floor;
        const float dH = l.r_h[j] + 0.0f, dE = l.r_eta[j];
        const float hg = One ? r.hg : t.hg[j];
        const float fg = (dH * (One ? r.tch[0] : t.t0[j]) + dE * (One ? r.tch[2] : t.t2[j])) / (2.0f * hg);
        const float fl = dH * (One ? r.tch[1] : t.t1[j]) + dE * (One ? r.tch[3] : t.t3[j]), fp = l.r_pos[j] + 0.0f;
        if constexpr (Tail) {
            // The factors against 1 (Tch_Tail_Factors without asymmetry).
            const bool tail = !big & ((One ? int(r.to_tail) : t.moves[j]) != 0);
            const float uh = l.dh[j], ue = l.deta[j];
            const float ug = (uh * (One ? r.tch[0] : t.t0[j]) + ue * (One ? r.tch[2] : t.t2[j])) / (2.0f * hg);
            const float ul = uh * (One ? r.tch[1] : t.t1[j]) + ue * (One ? r.tch[3] : t.t3[j]);
            t.fg[j] = hg > 0.0f ? (big ? fg : tail ? ug : 0.0f) : 0.0f;
            t.fl[j] = big ? fl : tail ? ul : 0.0f;
            t.fp[j] = big ? fp : tail ? l.dpos[j] : 0.0f;
            t.c_own[j] = tail ? (One ? r.r2 : t.r2[j]) * (One ? r.scale : t.p1[j]) : c;
        } else {
            t.fg[j] = (big & (hg > 0.0f)) ? fg : 0.0f;
            t.fl[j] = big ? fl : 0.0f;
            t.fp[j] = big ? fp : 0.0f;
            if constexpr (Look) need |= int(!big) & t.keep[j] & (One ? 1 : t.moves[j]);
        }
        t.finite[j] = 1;
    }
    if (Look && need != 0) return true;
    for (int q = 0; q < nr; ++q) {
        float* const g = t.g.data() + std::size_t(q) * Lane_Terms::Size;
        const Lane_Source s = src[q];
        const float* const f = s == Lane_Source::Gauss2 ? t.fg.data() : s == Lane_Source::Lorentz ? t.fl.data()
                                                                      : t.fp.data();
        const float k = s == Lane_Source::One ? 1.0f : 0.0f;
        const bool own = s == Lane_Source::Gauss2 || s == Lane_Source::Lorentz || s == Lane_Source::Position;
#pragma omp simd
        for (int j = 0; j < m; ++j) {
            const float v = Tail ? (own ? t.c_own[j] * f[j] : t.c[j] * k) : t.c[j] * (own ? f[j] : k);
            g[j] = v;
            // v - v is 0 exactly for a finite v, NaN otherwise.
            t.finite[j] = t.finite[j] & int(v - v == 0.0f);
        }
    }
    return false;
}

// The pairs of lanes that may take the tail's road (Lane_Terms::moves, or
// the record's to_tail): looked at first, and taken again on that road
// where a kept pair needs it. A routine of its own, so that the common
// road's below stay as small as without the tail.
template <bool One>
[[gnu::noinline]] KORVEL_NO_TRAPPING_MATH KORVEL_SIMD_CLONES void Lane_Pair_Terms_Tail(
    const Pseudo_Voigt_Lanes& l, Lane_Terms& t, int m, float wdt2, const Lane_Source* src, int nr,
    const Lane_Record& r) {
    if (Lane_Pair_Terms_Of<One, false, true>(l, t, m, wdt2, src, nr, r))
        Lane_Pair_Terms_Of<One, true>(l, t, m, wdt2, src, nr, r);
}

// The pairs of lanes none of which takes the tail's road.
KORVEL_NO_TRAPPING_MATH KORVEL_SIMD_CLONES void Lane_Pair_Terms(const Pseudo_Voigt_Lanes& l, Lane_Terms& t, int m,
                                                                float wdt2, const Lane_Source* src, int nr) {
    Lane_Pair_Terms_Of<false, false>(l, t, m, wdt2, src, nr, Lane_Record{});
}

// The pairs of reflection r, which does not take the tail's road (the
// lanes' h and eta and the terms' r2 to t3 unread).
KORVEL_NO_TRAPPING_MATH KORVEL_SIMD_CLONES void Lane_Pair_Terms(const Pseudo_Voigt_Lanes& l, Lane_Terms& t, int m,
                                                                float wdt2, const Lane_Source* src, int nr,
                                                                const Lane_Record& r) {
    Lane_Pair_Terms_Of<true, false>(l, t, m, wdt2, src, nr, r);
}

// Where each dense role takes its factor from in a lane pair; the number
// of dense roles.
int Lane_Sources(const Dense_Rows& dense, std::array<Lane_Source, Cw_Role_Count>& source) {
    const int nr = int(dense.roles.size());
    for (int q = 0; q < nr; ++q) {
        const auto r = Cw_Role(dense.roles[std::size_t(q)]);
        source[std::size_t(q)] = r == Cw_Role::Intensity ? Lane_Source::One
                                 : r == Cw_Role::Gauss2  ? Lane_Source::Gauss2
                                 : r == Cw_Role::Lorentz ? Lane_Source::Lorentz
                                 : r == Cw_Role::Position ? Lane_Source::Position
                                                          : Lane_Source::Zero;
    }
    return nr;
}

// Whether a phase of pattern n has TCH pairs (the TCH pseudo-Voigt), which
// may take the vector lanes.
bool Has_Tch_Phase(const Job_State& job, int n) {
    bool tch = false;
    for (int ph = 1; ph <= NPHT; ++ph)
        tch = tch || Profile_Of(job.phase.In_Pattern(ph, n).Npr).shape == Peak_Shape::Tch_Pseudo_Voigt;
    return tch;
}

// The dense row of reflection `row` times the factors of the lane pairs
// t < m it makes with the points points[t] that keep it (the lanes' g of
// Lane_Terms), added to those points' sums (`stride` floats apart): for
// each point the same sums, in the same order, as Add_Dense_Pairs. A
// tile's products are summed from the first, not from a zero: the two
// differ at most in the sign of a zero sum, which leaves a point's sum
// (started at +0, and so never -0) the same.
KORVEL_SIMD_CLONES void Add_Dense_Lanes(const Dense_Rows& dense, int row, const Lane_Terms& t, const int* points,
                                        int m, float* sums) {
    const float* const v = dense.values.data() + std::size_t(row - 1) * std::size_t(dense.block);
    const int* const tile_role = dense.tile_role.data();
    const int* const tile_at = dense.tile_at.data();
    const std::size_t stride = std::size_t(dense.stride);
    // The vector of 8 slots held in a register through the tile's runs (an
    // array of 8 went through memory at every pair).
    using Float8 = float __attribute__((vector_size(32)));
    // A tile's runs (at most Few of them in registers for all the pairs).
    constexpr int Few = 4;
    for (int u0 = 0, tile = 0; u0 < dense.stride; u0 += 8, ++tile) {
        const int b = dense.tile_start[std::size_t(tile)], e = dense.tile_start[std::size_t(tile) + 1];
        auto add = [&](auto runs) {
            constexpr int N = decltype(runs)::value;
            Float8 vq[N];
            const float* gq[N];
            for (int i = 0; i < N; ++i) {
                std::memcpy(&vq[i], v + tile_at[b + i], sizeof(Float8));
                gq[i] = t.g.data() + std::size_t(tile_role[b + i]) * Lane_Terms::Size;
            }
            for (int j = 0; j < m; ++j) {
                if (!t.keep[std::size_t(j)]) continue;
                float* const acc = sums + std::size_t(points[j]) * stride + std::size_t(u0);
                Float8 s8 = gq[0][j] * vq[0];
#pragma GCC unroll 8
                for (int i = 1; i < N; ++i) s8 += gq[i][j] * vq[i];
                Float8 a;
                std::memcpy(&a, acc, sizeof a);
                a += s8;
                std::memcpy(acc, &a, sizeof a);
            }
        };
        switch (e - b) {
            case 0: continue;
            case 1: add(std::integral_constant<int, 1>{}); continue;
            case 2: add(std::integral_constant<int, 2>{}); continue;
            case 3: add(std::integral_constant<int, 3>{}); continue;
            case Few: add(std::integral_constant<int, Few>{}); continue;
            default: break;
        }
        for (int j = 0; j < m; ++j) {
            if (!t.keep[std::size_t(j)]) continue;
            float* const acc = sums + std::size_t(points[j]) * stride + std::size_t(u0);
            Float8 s8 = {};
            for (int i = b; i < e; ++i) {
                const float gq = t.g[std::size_t(tile_role[i]) * Lane_Terms::Size + std::size_t(j)];
                Float8 vq;
                std::memcpy(&vq, v + tile_at[i], sizeof vq);
                s8 += gq * vq;
            }
            Float8 a;
            std::memcpy(&a, acc, sizeof a);
            a += s8;
            std::memcpy(acc, &a, sizeof a);
        }
    }
}

// The distances of reflection r's pairs with the points points[t], t < m
// (a run of them when `run`: read without the list); false when one is not
// a number.
KORVEL_SIMD_CLONES bool Fill_Reflection_Lanes(const Lane_Record& r, const float* x, const int* points, int m,
                                              bool run, Pseudo_Voigt_Lanes& lanes) {
    const float pos = r.position;
    int finite = 1;
    if (run) {
        const float* const xs = x + points[0];
#pragma omp simd reduction(& : finite)
        for (int t = 0; t < m; ++t) {
            const float d = xs[t] - pos;
            finite &= int(d - d == 0.0f);
            lanes.d[std::size_t(t)] = d;
        }
        return finite != 0;
    }
#pragma omp simd reduction(& : finite)
    for (int t = 0; t < m; ++t) {
        const float d = x[points[t]] - pos;
        finite &= int(d - d == 0.0f);
        lanes.d[std::size_t(t)] = d;
    }
    return finite != 0;
}

// The profile of the kept pairs added to their points' sums (the points of
// a whole run when `run`, the list otherwise); false, adding nothing, when a
// kept pair's factors are not all plain numbers.
KORVEL_NO_TRAPPING_MATH KORVEL_SIMD_CLONES bool Add_Kept_Profile(const Lane_Terms& lt, const int* points, int m,
                                                                 bool run, float* ycalc) {
    int bad = 0;
#pragma omp simd reduction(| : bad)
    for (int t = 0; t < m; ++t) bad |= lt.keep[std::size_t(t)] & (lt.finite[std::size_t(t)] ^ 1);
    if (bad) return false;
    if (run) {
        float* const y = ycalc + points[0];
#pragma omp simd
        for (int t = 0; t < m; ++t) y[t] = lt.keep[std::size_t(t)] ? y[t] + lt.yc[std::size_t(t)] : y[t];
        return true;
    }
    for (int t = 0; t < m; ++t)
        if (lt.keep[std::size_t(t)]) ycalc[points[t]] += lt.yc[std::size_t(t)];
    return true;
}

// Lane_Index[p] = p: the points of a whole run of a block.
constexpr auto Lane_Index = [] {
    std::array<int, Lane_Terms::Size> a{};
    for (int p = 0; p < Lane_Terms::Size; ++p) a[std::size_t(p)] = p;
    return a;
}();

}  // namespace

bool PROFILE_CW_BLOCK(const Job_State& job, int n, const Point_Context& ctx, Point_Block& b) {
    const Dense_Rows* const dense = ctx.dense;
    const int np = b.count;
    if (!dense || !ctx.lane_records || ctx.F2 || !ctx.widths || np <= 0 || np > Lane_Terms::Size) return false;
    const Pattern_Entry& pf = Pattern(job, n);
    if (!(std::abs(pf.Job) < 2 && ctx.nparam > 0) || !Has_Tch_Phase(job, n)) return false;
    // The points in rising order, each reflection's then a run of them.
    const float* const x = b.x;
    int jlo = std::numeric_limits<int>::max(), jhi = 0;
    // The reflections every point's range holds (none unless every point
    // has one): a run of points takes those whole.
    int common_lo = 1, common_hi = std::numeric_limits<int>::max();
    for (int p = 0; p < np; ++p) {
        if (!std::isfinite(x[p]) || (p > 0 && !(x[p] >= x[p - 1]))) return false;
        if (b.first[p] <= 0 || b.last[p] < b.first[p]) {
            common_hi = 0;
            continue;
        }
        jlo = std::min(jlo, b.first[p]);
        jhi = std::max(jhi, std::min(b.last[p], ctx.nwidths));
        common_lo = std::max(common_lo, b.first[p]);
        common_hi = std::min(common_hi, b.last[p]);
    }
    const std::size_t stride = std::size_t(dense->stride);
    std::fill(b.ycalc, b.ycalc + np, 0.0f);
    std::fill(b.sums, b.sums + std::size_t(np) * stride, 0.0f);
    // How many reflections reach from each point on (a difference table:
    // +1 where a reflection's points start, -1 after their end), made into
    // the points' marks at the end.
    std::array<int, Lane_Terms::Size + 1> cover{};
    std::array<Lane_Source, Cw_Role_Count> source{};
    const int nr = Lane_Sources(*dense, source);
    const float wdt2 = pf.Wdt * pf.Wdt;
    Pseudo_Voigt_Lanes lanes;
    Lane_Terms lt;
    std::array<int, Lane_Terms::Size> points;
    // The ranges of the points hold many reflections that reach none of
    // them: those are passed over by their reach alone.
    const float x_first = x[0], x_last = x[np - 1];
    for (int j = jlo; j <= jhi; ++j) {
        const float low = b.reach_low[j - 1], high = b.reach_high[j - 1];
        if (!(low <= high) || high < x_first || low > x_last) continue;
        const int a = int(std::lower_bound(x, x + np, low) - x);
        const int z = int(std::upper_bound(x + a, x + np, high) - x);
        // Mostly every point of the run has the reflection in its range.
        int all = int(j >= common_lo && j <= common_hi);
        if (!all) {
            all = 1;
            for (int p = a; p < z; ++p) all &= int(b.first[p] > 0) & int(b.first[p] <= j) & int(j <= b.last[p]);
        }
        int m = 0;
        const int* pts = points.data();
        if (all) {
            m = z - a;
            pts = Lane_Index.data() + a;
        } else {
            for (int p = a; p < z; ++p)
                if (b.first[p] > 0 && b.first[p] <= j && j <= b.last[p]) points[std::size_t(m++)] = p;
        }
        if (m == 0) continue;
        if (all) {
            ++cover[std::size_t(a)];
            --cover[std::size_t(z)];
        } else {
            for (int q = 0; q < m; ++q) ++cover[std::size_t(pts[q])], --cover[std::size_t(pts[q] + 1)];
        }
        const Lane_Record& r = ctx.lane_records[j - 1];
        if (!r.lane) {
            if (!r.computed) continue;   // adds nothing on either road
            return false;
        }
        if (!Fill_Reflection_Lanes(r, x, pts, m, all != 0, lanes)) return false;
        Pseudo_Voigt_Pairs(lanes, m, r.h, r.eta);
        if (r.to_tail)
            Lane_Pair_Terms_Tail<true>(lanes, lt, m, wdt2, source.data(), nr, r);
        else
            Lane_Pair_Terms(lanes, lt, m, wdt2, source.data(), nr, r);
        // A factor that is not a plain number goes entry by entry.
        if (!Add_Kept_Profile(lt, pts, m, all != 0, b.ycalc)) return false;
        Add_Dense_Lanes(*dense, j, lt, pts, m, b.sums);
    }
    if (b.reached) {
        int reaching = 0;
        for (int p = 0; p < np; ++p) {
            reaching += cover[std::size_t(p)];
            b.reached[p] = reaching > 0;
        }
    }
    return true;
}

bool DERIV_WIDTHS_TCH(const PROFILE_POINT& pp, float hg, const std::array<float, 4>& tch, float omega,
                      const Asym_Point& a, Role_Factors& f, bool lorentz_moves) {
    f.fill(0.0f);
    F(f, Cw_Role::Intensity) = 1.0f;
    if (!(omega * a.A > Tch_Floor)) {
        if (!lorentz_moves) return false;
        Tch_Tail_Factors(hg, tch, {pp.DP_GAMMA, pp.DP_ETA, pp.DP_POS, pp.DP_SL, pp.DP_DL}, omega, a, f);
        return true;
    }
    const Profile_Ratios r{pp.DP_GAMMA / omega, pp.DP_ETA / omega, pp.DP_POS / omega, pp.DP_SL / omega,
                           pp.DP_DL / omega};
    Tch_Factors(hg, tch, r, a, f);
    return false;
}

bool DERIV_WIDTHS(const PROFILE_POINT& pp, float omega, const Asym_Point& a, float lorstr, Role_Factors& f,
                  bool lorentz_moves) {
    f.fill(0.0f);
    F(f, Cw_Role::Intensity) = 1.0f;
    if (!(omega * a.A > Shape_Floor)) {
        if (!lorentz_moves) return false;
        // OA times the factors below.
        const float H = pp.FWHM, oa = omega * a.A, dE = pp.DP_ETA * a.A;
        F(f, Cw_Role::Intensity) = oa;
        F(f, Cw_Role::Gauss2) = (pp.DP_GAMMA * a.A + oa * a.dlnA_dH + lorstr * dE) / (2.0f * H);
        F(f, Cw_Role::Eta) = dE;
        F(f, Cw_Role::Position) = pp.DP_POS * a.A + oa * a.dlnA_dP;
        F(f, Cw_Role::Asym_SL) = pp.DP_SL * a.A;
        F(f, Cw_Role::Asym_DL) = pp.DP_DL * a.A;
        Asym_Factors(Asym_Times(a, oa), f);
        return true;
    }
    const float H = pp.FWHM, dE = pp.DP_ETA / omega;
    F(f, Cw_Role::Gauss2) = (pp.DP_GAMMA / omega + a.dlnA_dH + lorstr * dE) / (2.0f * H);
    F(f, Cw_Role::Eta) = dE;
    F(f, Cw_Role::Position) = pp.DP_POS / omega + a.dlnA_dP;
    F(f, Cw_Role::Asym_SL) = pp.DP_SL / omega;
    F(f, Cw_Role::Asym_DL) = pp.DP_DL / omega;
    Asym_Factors(a, f);
    return false;
}

void Add_Role_Derivatives(const Width_Result& w, float c, const Role_Factors& f, float* deriv) {
    const std::size_t m = w.deriv_number.size();
    const int* const num = w.deriv_number.data();
    const float* const val = w.deriv_value.data();
    const std::uint8_t* const role = w.deriv_role.data();
    for (std::size_t j = 0; j < m; ++j) deriv[num[j] - 1] += val[j] * c * f[role[j]];
}

bool Dense_Factors(const Dense_Rows& dense, float c, const Role_Factors& f, float* g) {
    bool finite = true;
    for (std::size_t q = 0; q < dense.roles.size(); ++q) {
        g[q] = c * f[dense.roles[q]];
        finite = finite && std::isfinite(g[q]);
    }
    return finite;
}

KORVEL_SIMD_CLONES void Add_Dense_Pairs(const Dense_Rows& dense, const int* rows, const float* g, int m,
                                        float* sum) {
    const float* const values = dense.values.data();
    const int* const tile_role = dense.tile_role.data();
    const int* const tile_at = dense.tile_at.data();
    for (int u0 = 0, t = 0; u0 < dense.stride; u0 += 8, ++t) {
        const int b = dense.tile_start[std::size_t(t)], e = dense.tile_start[std::size_t(t) + 1];
        float acc[8];
        for (int l = 0; l < 8; ++l) acc[l] = sum[u0 + l];
        for (int p = 0; p < m; ++p) {
            const float* const v = values + std::size_t(rows[p] - 1) * std::size_t(dense.block);
            const float* const gp = g + std::size_t(p) * Cw_Role_Count;
            float s8[8] = {};
            for (int i = b; i < e; ++i) {
                const float gq = gp[tile_role[i]];
                const float* const vq = v + tile_at[i];
                for (int l = 0; l < 8; ++l) s8[l] += gq * vq[l];
            }
            for (int l = 0; l < 8; ++l) acc[l] += s8[l];
        }
        for (int l = 0; l < 8; ++l) sum[u0 + l] = acc[l];
    }
}

float Peak_Position(const Job_State& job, int ph, int n, float T) {
    const float zero = Global(job, Global_Slot::Zero, n), sycos = Global(job, Global_Slot::SyCos, n),
                sysin = Global(job, Global_Slot::SySin, n);
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    const float ct = Pattern(job, n).Debye_Scherrer ? std::cos(T / Rad) : std::cos(0.5f * T / Rad);
    const float st = std::sin(T / Rad);
    return T + zero + P(Phase_Slot::Ph_Zero) + (sysin + P(Phase_Slot::Ph_SySin)) * st +
           (sycos + P(Phase_Slot::Ph_SyCos)) * ct;
}

void REACH_CW(const Job_State& job, int k, int n, const Width_Result& wr, float& low, float& high) {
    constexpr float Inf = std::numeric_limits<float>::infinity();
    low = Inf;
    high = -Inf;
    // The tests of the profile loop that leave a reflection out everywhere.
    if (!wr.computed) return;
    const auto& refl = job.work.refl;
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    const int ph = wr.phase != 0 ? wr.phase : Decode_Reflection(refl.IREFS(row, col)).phase;
    if (ph < 1 || ph > NPHT) return;
    const float T = refl.REFS(row, 1, col), H = refl.REFS(row, 0, col);
    if (!(H > 0.0f)) return;
    const float pos = wr.phase != 0 ? wr.position : Peak_Position(job, ph, n, T);
    const float w = std::fabs(Pattern(job, n).Wdt);
    const bool split = Profile_Of(job.phase.In_Pattern(ph, n).Npr).width == Width_Rule::Split;
    const float HR = split ? std::fabs(refl.HALFL(row, col)) : H;
    const float left = w * H, right = w * HR;
    // The window test divides the squared distance by the squared width: a
    // margin far above the rounding of either keeps the bound safe.
    const float margin = 1.0e-3f * std::max(left, right) + 1.0e-5f * (std::fabs(pos) + 1.0f);
    low = pos - left - margin;
    high = pos + right + margin;
    const float tiny = std::numeric_limits<float>::min();
    if (!std::isfinite(low) || !std::isfinite(high) || !(H * H >= tiny) || !(HR * HR >= tiny)) {
        low = -Inf;
        high = Inf;
    }
}

void Fill_Lane_Record(const Job_State& job, int k, int n, const Width_Result& w, const float* F2, Lane_Record& r) {
    r.computed = w.computed;
    r.lane = w.lane;
    if (!w.lane) return;
    const auto& refl = job.work.refl;
    const std::size_t row = std::size_t(k - 1), col = std::size_t(n - 1);
    r.position = w.position;
    r.h = w.lane_h;
    r.eta = w.lane_eta;
    r.r2 = refl.REFS(row, 2, col);
    r.scale = Phase_Param(job, w.phase, Phase_Slot::Scale, n);
    r.fc = (F2 ? F2[row] : refl.FF(row, col)) * refl.CORR(row, col);
    r.hg = refl.HALFG(row, col);
    r.tch = w.tch;
    // The profile is at least its Lorentzian share, whose least in the
    // window is at its edge (with a margin for the rounding).
    const float wdt2 = Pattern(job, n).Wdt * Pattern(job, n).Wdt;
    constexpr float Lorentz_Peak = 0.63661975f;   // 2/pi
    r.to_tail = w.lorentz_moves && !(r.eta * Lorentz_Peak / (r.h * (1.0f + 4.0f * wdt2)) > 2.0f * Tch_Floor);
}

float PROFILE_CW(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx) {
    return Profile_Cw_Variant(job, i, n, x, first, last, ctx, Cw_Variant::General);
}

float Profile_Cw_Variant(const Job_State& job, int, int n, float x, int first, int last, Point_Context& ctx,
                         Cw_Variant variant) {
    if (first <= 0 || last < first) return 0.0f;
    const Pattern_Entry& pf = Pattern(job, n);
    const auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    const float wdt2 = pf.Wdt * pf.Wdt;
    const bool derivs = std::abs(pf.Job) < 2 && ctx.deriv != nullptr && ctx.nparam > 0;
    PROFILE_POINT& pp = ctx.point;
    Profile_Shape_Tables& sh = ctx.shapes;
    pp.TWOTH = x;
    float ycalc = 0.0f;
    Role_Factors f{};
    const int count = ctx.reaching ? ctx.nreaching : std::min(last, ctx.nwidths) - first + 1;
    // The point's sums over the dense rows, added to its row at the end.
    const Dense_Rows* const dense = derivs ? ctx.dense : nullptr;
    float* const dsum = dense ? ctx.dense_sum.data() : nullptr;
    if (dense) std::fill(dsum, dsum + dense->stride, 0.0f);
    // The dense pairs of a run, added together once the run is through.
    struct {
        int m = 0;
        std::array<int, Pseudo_Voigt_Lanes::Size> row;
        std::array<float, Pseudo_Voigt_Lanes::Size * Cw_Role_Count> g;
    } batch;
    // The TCH pseudo-Voigts without asymmetry (the pairs that reach the
    // library's plain profile) of a run of pairs at once, in vector lanes;
    // the pairs are then taken in order as before.
    Pseudo_Voigt_Lanes lanes;
    std::array<bool, Pseudo_Voigt_Lanes::Size> in_lanes{};
    const bool tch = Has_Tch_Phase(job, n);   // a phase of the pattern has such pairs
    Lane_Terms lt;
    Lane_Record own;   // a pair's record where the caller gave none
    std::array<Lane_Source, Cw_Role_Count> source{};
    const int nr = dense ? Lane_Sources(*dense, source) : 0;
    for (int t0 = 0; t0 < count; t0 += Pseudo_Voigt_Lanes::Size) {
        const int t1 = std::min(count, t0 + Pseudo_Voigt_Lanes::Size);
        bool any = false;
        int moves = 0;   // (an int: or-ed without a branch)
        for (int t = t0; t < t1 && tch; ++t) {
            const std::size_t j = std::size_t(t - t0);
            const int k = ctx.reaching ? ctx.reaching[t] : first + t;
            const Width_Result& wr = ctx.widths[k - 1];
            const std::size_t row = std::size_t(k - 1);
            const Lane_Record* lr = ctx.lane_records ? ctx.lane_records + row : nullptr;
            if (!lr) {
                Fill_Lane_Record(job, k, n, wr, ctx.F2, own);
                lr = &own;
            }
            if (lr->lane) {
                const float d = x - lr->position;
                const bool ok = std::isfinite(d);
                in_lanes[j] = ok;
                any = any || ok;
                lanes.d[j] = ok ? d : 0.0f;
                lanes.h[j] = ok ? lr->h : 1.0f;
                lanes.eta[j] = ok ? lr->eta : 0.0f;
                lt.r2[j] = lr->r2;
                lt.p1[j] = lr->scale;
                lt.fc[j] = lr->fc;
                lt.hg[j] = lr->hg;
                lt.t0[j] = lr->tch[0];
                lt.t1[j] = lr->tch[1];
                lt.t2[j] = lr->tch[2];
                lt.t3[j] = lr->tch[3];
                lt.moves[j] = int(lr->to_tail);
                moves |= lt.moves[j];
                continue;
            }
            bool ok = wr.computed && wr.phase >= 1 && wr.phase <= NPHT &&
                      Profile_Of(job.phase.In_Pattern(wr.phase, n).Npr).shape == Peak_Shape::Tch_Pseudo_Voigt;
            float d = 0.0f, h = 1.0f, eta = 0.0f;
            if (ok) {
                d = x - wr.position;
                h = refl.REFS(row, 0, col);
                eta = refl.GAM(row, col);
                ok = !(refl.REFS(row, 1, col) <= pf.AsyLim) && std::isfinite(d) && std::isfinite(h) &&
                     h > 0.0f && std::isfinite(eta);
            }
            in_lanes[j] = ok;
            any = any || ok;
            lanes.d[j] = ok ? d : 0.0f;
            lanes.h[j] = ok ? h : 1.0f;
            lanes.eta[j] = ok ? eta : 0.0f;
            lt.r2[j] = lt.p1[j] = lt.fc[j] = lt.t0[j] = lt.t1[j] = lt.t2[j] = lt.t3[j] = 0.0f;
            lt.hg[j] = 1.0f;
            lt.moves[j] = 0;
        }
        if (any) {
            Pseudo_Voigt_Pairs(lanes, t1 - t0);
            if (moves != 0 && nr > 0)
                Lane_Pair_Terms_Tail<false>(lanes, lt, t1 - t0, wdt2, source.data(), nr, Lane_Record{});
            else
                Lane_Pair_Terms(lanes, lt, t1 - t0, wdt2, source.data(), nr);
        }
        for (int t = t0; t < t1; ++t) {
            const int k = ctx.reaching ? ctx.reaching[t] : first + t;
            const std::size_t row = std::size_t(k - 1);
            const std::size_t j = std::size_t(t - t0);
            // (a lane pair takes the lanes unless its distance is not a number)
            const bool lane = ctx.lane_records ? ctx.lane_records[row].lane : ctx.widths[k - 1].lane;
            if (lane && in_lanes[j]) {
                // A lane pair as it is: the same values as the general path
                // below takes for it (no asymmetry: A = 1, S_L and D_L do
                // not act), formed for the run's lanes together.
                if (!lt.keep[j]) continue;
                ycalc += lt.yc[j];
                if (!derivs) continue;
                if (dense && lt.finite[j]) {
                    float* const g = batch.g.data() + std::size_t(batch.m) * Cw_Role_Count;
                    for (int q = 0; q < nr; ++q) g[q] = lt.g[std::size_t(q) * Lane_Terms::Size + j];
                    batch.row[std::size_t(batch.m++)] = k;
                    continue;
                }
                const Width_Result& wr = ctx.widths[k - 1];
                const float omega = lanes.p[j];
                float c = lt.c[j];
                f.fill(0.0f);
                F(f, Cw_Role::Intensity) = 1.0f;
                if (omega * 1.0f > Tch_Floor) {
                    Tch_Factors(refl.HALFG(row, col), wr.tch, {lanes.r_h[j], lanes.r_eta[j], lanes.r_pos[j]},
                                Asym_Point{}, f);
                } else if (wr.lorentz_moves) {
                    Tch_Tail_Factors(refl.HALFG(row, col), wr.tch, {lanes.dh[j], lanes.deta[j], lanes.dpos[j]},
                                     omega, Asym_Point{}, f);
                    c = lt.r2[j] * lt.p1[j];
                }
                // A factor that is not a plain number: entry by entry.
                Add_Role_Derivatives(wr, c, f, ctx.deriv);
                continue;
            }
            const Width_Result& wr = ctx.widths[k - 1];
            if (!wr.computed) continue;
            // The width pass decoded the phase and placed the peak once per
            // reflection; a pair that does not is decoded here.
            const int ph = wr.phase != 0 ? wr.phase : Decode_Reflection(refl.IREFS(row, col)).phase;
            if (ph < 1 || ph > NPHT) continue;
            auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
            const int code = job.phase.In_Pattern(ph, n).Npr;
            const Profile_Code& row_code = Profile_Of(code);
            const Peak_Shape shape = row_code.shape;
            using Shape = Peak_Shape;
            pp.IPH = ph;
            const float T = refl.REFS(row, 1, col), H = refl.REFS(row, 0, col);
            if (!(H > 0.0f)) continue;
            const std::size_t si = Profile_Shape_Tables::Index(ph, n);
            const float lorstr = P(Phase_Slot::LorStr);
            switch (shape) {
                case Shape::Pseudo_Voigt:
                case Shape::Split_Pseudo_Voigt:
                case Shape::Axial_Pseudo_Voigt:
                    sh.ETA_CUR[si] = P(Phase_Slot::Shape1) + P(Phase_Slot::X) * T + lorstr * H;
                    if (shape == Shape::Split_Pseudo_Voigt)
                        sh.ETA_RIGHT[si] = P(Phase_Slot::X_Rght) * T + P(Phase_Slot::Eta_Rght0);
                    break;
                case Shape::Pearson_VII: {
                    const float m = P(Phase_Slot::Shape1) + 100.0f * P(Phase_Slot::X) / T +
                                    10000.0f * P(Phase_Slot::Y) / (T * T);
                    sh.ETA_CUR[si] = m;
                    // The width pass stopped the run for a refused m.
                    if (!Pearson_VII_Coefs(m, sh.PV7[si])) continue;
                    break;
                }
                case Shape::Tch_Pseudo_Voigt:
                    sh.ETA_CUR[si] = refl.GAM(row, col);
                    break;
                default:
                    break;
            }
            pp.USE_ASYM = T <= pf.AsyLim;
            pp.FWHM = H;
            const float pos = wr.phase != 0 ? wr.position : Peak_Position(job, ph, n, T);
            pp.DELTA = x - pos;
            pp.TWOTH0 = pos;
            float H2 = H * H;
            if (row_code.axial) {
                pp.ASYM_SL = refl.SL_I(row, col) + P(Phase_Slot::Shp1);
                pp.ASYM_DL = refl.DL_I(row, col) + P(Phase_Slot::Shp2);
                // The pseudo-Voigt modes take a D_L below 1.0e-5 as 0, with
                // the switch of the sum and difference form, per reflection.
                pp.USE_HPS = variant == Cw_Variant::Pseudo_Voigt && pp.ASYM_DL < 1.0e-5f;
                if (pp.USE_HPS) pp.ASYM_DL = 0.0f;
            } else if (row_code.width == Width_Rule::Split) {
                pp.FWHM_R = refl.HALFL(row, col);
                if (pp.DELTA > 0.0f) H2 = pp.FWHM_R * pp.FWHM_R;
            }
            const float x2 = pp.DELTA * pp.DELTA / H2;
            if (x2 > wdt2) continue;
            if (shape == Shape::Three_Pseudo_Voigts) {
                pp.SEP = P(Phase_Slot::Shp1) * wr.TANN * Rad;
                pp.W2 = P(Phase_Slot::Shp2) * wr.TANN + P(Phase_Slot::Y);
                sh.ETA_CUR[si] = P(Phase_Slot::Shape1);
                pp.W1 = P(Phase_Slot::X);
            }
            Asym_Point a;
            if (pp.USE_ASYM)
                a = Asymmetry_At(
                    pp.DELTA, H, wr.TANN, wr.TANN2,
                    {P(Phase_Slot::Asym1), P(Phase_Slot::Asym2), P(Phase_Slot::Asym3), P(Phase_Slot::Asym4)});
            float omega = 0.0f;
            if (const std::size_t j = std::size_t(t - t0); in_lanes[j]) {
                pp.DSHAPE = 0.0f;
                omega = lanes.p[j];
                pp.DP_POS = lanes.dpos[j];
                pp.DP_GAMMA = lanes.dh[j];
                pp.DP_ETA = lanes.deta[j];
                pp.DP_SL = pp.DP_DL = 0.0f;
            } else if (!PROFILE_VALUE(job, pp, sh, n, code, x2, x, omega)) {
                continue;
            }
            const float c = omega * refl.REFS(row, 2, col) * a.A * P(Phase_Slot::Scale);
            ycalc += (ctx.F2 ? ctx.F2[row] : refl.FF(row, col)) * refl.CORR(row, col) * c;
            if (!derivs) continue;
            // Factors against 1 in place of the profile value (the TCH
            // shape's far tail): scaled without it.
            bool against_1 = false;
            switch (shape) {
                case Shape::Tch_Pseudo_Voigt:
                    if (const std::size_t j = std::size_t(t - t0); in_lanes[j] && wr.tch_set) {
                        // The ratios came from the lanes (no asymmetry: S_L
                        // and D_L do not act).
                        f.fill(0.0f);
                        F(f, Cw_Role::Intensity) = 1.0f;
                        if (omega * a.A > Tch_Floor)
                            Tch_Factors(refl.HALFG(row, col), wr.tch,
                                        {lanes.r_h[j], lanes.r_eta[j], lanes.r_pos[j]}, a, f);
                        else if ((against_1 = wr.lorentz_moves))
                            Tch_Tail_Factors(refl.HALFG(row, col), wr.tch, {lanes.dh[j], lanes.deta[j], lanes.dpos[j]},
                                             omega, a, f);
                    } else if (wr.tch_set)
                        against_1 = DERIV_WIDTHS_TCH(pp, refl.HALFG(row, col), wr.tch, omega, a, f, wr.lorentz_moves);
                    else
                        against_1 = DERIV_WIDTHS_TCH(pp, refl.HALFG(row, col), refl.HALFL(row, col), omega, a, f,
                                                     wr.lorentz_moves);
                    break;
                case Shape::Axial_Pseudo_Voigt:
                    against_1 = DERIV_WIDTHS(pp, omega, a, lorstr, f, wr.lorentz_moves);
                    break;
                default: {
                    f.fill(0.0f);
                    F(f, Cw_Role::Intensity) = 1.0f;
                    bool formed = false;   // the relative factors were formed
                    if (omega * a.A > Shape_Floor) {
                        if (shape == Shape::Three_Pseudo_Voigts)
                            formed = Three_PV_Factors<false>(pp, sh, n, omega, a, f);
                        else if (shape == Shape::Split_Pseudo_Voigt)
                            formed = Split_PV_Factors<false>(pp, sh, n, x2, lorstr, omega, a, f);
                        else
                            formed = Plain_Factors(pp, sh, n, shape, x2, omega, lorstr, a, f);
                        Asym_Factors(a, f);
                    }
                    // A mixing that moves, where the profile is too small
                    // to divide by (the Gaussian's far tail): the factors
                    // against 1.
                    const bool mixed = shape == Shape::Pseudo_Voigt || shape == Shape::Three_Pseudo_Voigts ||
                                       shape == Shape::Split_Pseudo_Voigt;
                    if (!formed && mixed && wr.lorentz_moves) {
                        against_1 = true;
                        f.fill(0.0f);
                        if (shape == Shape::Three_Pseudo_Voigts)
                            Three_PV_Factors<true>(pp, sh, n, omega, a, f);
                        else if (shape == Shape::Split_Pseudo_Voigt)
                            Split_PV_Factors<true>(pp, sh, n, x2, lorstr, omega, a, f);
                        else
                            Pseudo_Voigt_Tail_Factors(pp, x2, omega, lorstr, a, f);
                        F(f, Cw_Role::Intensity) = omega * a.A;
                        Asym_Factors(Asym_Times(a, omega * a.A), f);
                    }
                    break;
                }
            }
            const float cf = against_1 ? refl.REFS(row, 2, col) * P(Phase_Slot::Scale) : c;
            if (dense && Dense_Factors(*dense, cf, f, batch.g.data() + std::size_t(batch.m) * Cw_Role_Count))
                batch.row[std::size_t(batch.m++)] = k;
            else
                Add_Role_Derivatives(wr, cf, f, ctx.deriv);
        }
        if (batch.m > 0) Add_Dense_Pairs(*dense, batch.row.data(), batch.g.data(), batch.m, dsum);
        batch.m = 0;
    }
    if (dense)
        for (std::size_t u = 0; u < dense->numbers.size(); ++u) ctx.deriv[dense->numbers[u] - 1] += dsum[u];
    return ycalc;
}

}  // namespace Korvel

// The constant-wavelength peak model: a background polygon plus pseudo-Voigt
// peaks with Caglioti widths, axial asymmetry and a K-alpha2 companion, with
// analytic derivatives. Point 1 of a pass computes the per-peak trigonometry,
// widths and profile set-ups once; the other points reuse them and evaluate
// the profile only inside each component's window.
#include <algorithm>
#include <cmath>
#include <limits>

#include "math/lanes8.hpp"
#include "math/profile_finger.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

namespace {

constexpr float Deg_To_Rad = 0.017453292f;
constexpr float Two_Theta_Per_Rad = 114.59156f;  // 360 / pi
constexpr float Fit_Window = 80.0f, Sub_Window = 25.0f;

}  // namespace

// "1" .. "9", "10" .. "99", "**" beyond.
std::string Name_Number(int n) { return n < 100 ? std::to_string(n) : std::string("**"); }

std::string Parameter_Name(const std::string& text) {
    std::string t = text;
    t.resize(LTCX_Optimization_LSQ::LSQ_Name_Length, ' ');
    return t;
}

namespace {

// The width of one component at 2theta tth with its derivatives.
void Component_Width(std::span<const float> p, float tth, float dh, bool want, Cw_Component& c) {
    const float U = p[3], V = p[4], W = p[5], Z = p[6];
    const float th = 0.5f * tth * Deg_To_Rad;
    const float t = std::tan(th), cs = std::cos(th);
    const float hg = std::sqrt((U * t + V) * t + W);
    c.tth = tth;
    c.fwhm = hg + Z / cs + dh;
    c.dhdu = c.dhdv = c.dhdw = c.dhdz = c.dhdt = 0.0f;
    if (!want) return;
    const float sec2 = 1.0f / (cs * cs);
    if (hg > 1.0e-4f) {
        c.dhdu = t * t / (2.0f * hg);
        c.dhdv = t / (2.0f * hg);
        c.dhdw = 1.0f / (2.0f * hg);
        c.dhdt = (2.0f * U * t + V) * sec2 / (2.0f * hg);
    }
    if (Z > 1.0e-6f) c.dhdz = 1.0f / cs;
    // d/d(2theta) = (pi / 360) d/dtheta
    c.dhdt = 0.5f * Deg_To_Rad * (c.dhdt + Z * std::sin(th) * sec2);
}

// The span [lo, hi] a component's window can reach, a few rounding steps
// wider than its test, so that a point outside it fails the test anyway.
void Window_Span(float tth, float reach, float& lo, float& hi) {
    const float slack = 4.0e-6f * std::fabs(tth);
    lo = tth - reach - slack;
    hi = tth + reach + slack;
}

// The peaks in the order of their windows' starts (both components).
void Sort_Windows(Cw_Diffraction_Pv& m, bool doublet) {
    const int n = std::clamp(m.nb_peaks, 0, Cw_Max_Peaks);
    std::array<float, Cw_Max_Peaks> lo{}, hi{};
    for (int k = 0; k < n; ++k) {
        const Cw_Peak_Work& w = m.peaks[std::size_t(k)];
        Window_Span(w.c1.tth, w.reach1, lo[std::size_t(k)], hi[std::size_t(k)]);
        if (doublet) {
            float lo2 = 0, hi2 = 0;
            Window_Span(w.c2.tth, w.reach2, lo2, hi2);
            // A span that is not a number stays so (it is always tested).
            if (!(lo2 <= hi2)) lo2 = hi2 = std::numeric_limits<float>::quiet_NaN();
            lo[std::size_t(k)] = lo2 <= hi2 ? std::min(lo[std::size_t(k)], lo2) : lo2;
            hi[std::size_t(k)] = lo2 <= hi2 ? std::max(hi[std::size_t(k)], hi2) : hi2;
        }
    }
    m.windows.Sort(lo, hi, n);
}

// The distance, in widths, beyond which the Gaussian part of a pseudo-Voigt
// of mixing eta adds less than 1e-8 of its Lorentzian part to the profile
// and to each of its derivatives (the Gaussian's own cut, 6, where the
// mixing gives no Lorentzian to compare with). Each node's terms are bounded
// so, and all nodes lie on one side of the point, so the node sums are too.
// The ratios fall with the distance from 2.5 widths on: bisection.
float Gauss_Reach(float eta) {
    if (!(eta > 0.0f) || !std::isfinite(eta)) return 6.0f;
    const double ce = std::fabs(1.0 - double(eta)), eps = 1.0e-8;
    // Gaussian against Lorentzian terms at t widths, per unit of the common
    // factors: profile, position, width and mixing derivatives.
    const auto small = [ce, eta, eps](double t) {
        const double t2 = t * t, g = 0.9394372786996513 * std::exp(-2.772588722239781 * t2);
        const double l = 1.0 + 4.0 * t2;
        return ce * g <= eps * eta * 0.6366197723675814 / l &&
               ce * 5.545177444479562 * g <= eps * eta * 5.092958178940651 / (l * l) &&
               ce * (5.545177444479562 * t2 - 1.0) * g <= eps * eta * 0.6366197723675814 * (4.0 * t2 - 1.0) / (l * l) &&
               g <= eps * 0.6366197723675814 / l;
    };
    double lo = 2.5, hi = 6.0;
    if (!small(hi)) return 6.0f;
    for (int k = 0; k < 14; ++k) {
        const double mid = 0.5 * (lo + hi);
        (small(mid) ? hi : lo) = mid;
    }
    return float(hi);
}

// The tail of a component of mixing eta and width gamma for this pass, from
// its profile's set-up: the rules Finger_Peak::Value takes beyond the
// Gaussian's reach, in its order, with the profile's constant factors, the
// mixing and the asymmetry's terms folded into their weights.
void Set_Tail(const LTCX_PowderProfiles_Finger::Finger_Peak& f, float eta, float gamma, Cw_Tail& t) {
    t.sets = 0;
    if (f.use != 0 || !std::isfinite(gamma) || !(gamma > 0.0f) || !std::isfinite(eta) || f.inv_sw == 0.0f) return;
    const float scale = 0.63661975f * gamma * f.inv_sw;
    t.lo = f.phi_lo, t.hi = f.phi_hi, t.cut = Gauss_Reach(eta) * gamma, t.centre = f.centre;
    t.f2 = gamma * gamma, t.eta = eta, t.eta_inv_g = eta / gamma;
    const auto add = [&](const float* ph, const float* wg, const float* cs, const float* cd, int count, float reach) {
        Cw_Tail::Rule& r = t.rule[std::size_t(t.sets++)];
        r.n = count <= 8 ? 8 : Cw_Tail::Most;
        r.reach = reach;
        for (int i = 0; i < r.n; ++i) {
            Cw_Tail::Lanes& l = r.part[std::size_t(i / 8)];
            const std::size_t u = std::size_t(i % 8);
            const bool node = i < count;
            l.phi[u] = node ? ph[i] : f.centre;
            l.w0[u] = node ? scale * wg[i] : 0.0f;
            float a = 0.0f, b = 0.0f;
            if (node && f.nw > 1.0e-6f) {
                a = eta * scale * (cs[i] - f.ks_nw * wg[i]);
                b = eta * scale * (cd[i] - f.kd_nw * wg[i]);
            }
            l.ws[u] = f.converted ? 0.5f * (a + b) : a;
            l.wd[u] = f.converted ? 0.5f * (b - a) : b;
        }
    };
    for (const auto& rule : f.far)
        if (std::isfinite(rule.reach) && rule.n <= Cw_Tail::Most)
            add(rule.phi.data(), rule.wgt.data(), rule.cqs.data(), rule.cqd.data(), rule.n, rule.reach);
    // Nodes no more than a rule's: all of them, at any distance.
    if (f.lanes <= Cw_Tail::Most && t.sets < 2)
        add(f.phi.data(), f.wgt.data(), f.cqs.data(), f.cqd.data(), f.n, -std::numeric_limits<float>::infinity());
}

void Set_Weights(const Cw_Component& c, float X, float dpos, float dint, Cw_Derivative_Weights& d) {
    const float I = c.inten;
    d.globals = {I, I, I * c.dhdu, I * c.dhdv, I * c.dhdw, I * c.dhdz, I, I * c.tth};
    d.peak = {I * dpos, dint, I, I};
    // The width and the mixing move with the position too.
    d.fwhm_pos = I * dpos * c.dhdt;
    d.eta_pos = I * dpos * X;
}

// The per-peak values of a pass from the full parameter list.
void Start_Pass(Cw_Diffraction_Pv& m, bool want) {
    const std::span<const float> p(m.full.data(), m.full.size());
    const float R = p[0];
    const float X = p[8], Eta0 = p[7];
    m.ka1_fraction = 1.0f / (1.0f + R);
    const bool doublet = m.fit_mode == 1 || m.fit_mode == 3;
    const int first = Cw_Globals + m.nb_bg;
    for (int k = 0; k < m.nb_peaks; ++k) {
        Cw_Peak_Work& w = m.peaks[std::size_t(k)];
        const float* q = &p[std::size_t(first + 4 * k)];
        const float tth = q[0];
        Component_Width(p, tth, q[2], want, w.c1);
        w.c1.inten = m.ka1_fraction * q[1];
        w.c1.eta = Eta0 + X * tth + q[3];
        if (doublet) {
            const float th = 0.5f * tth * Deg_To_Rad;
            const float sn = m.lambda_ratio * std::sin(th);
            const float tth2 = std::asin(sn) * Two_Theta_Per_Rad;
            w.p = m.lambda_ratio * std::cos(th) / std::sqrt(1.0f - sn * sn);
            Component_Width(p, tth2, q[2], want, w.c2);
            w.c2.inten = R * w.c1.inten;
            w.c2.eta = Eta0 + X * tth2 + q[3];
        } else {
            w.c2 = Cw_Component{};
            w.c2.tth = tth;
            w.p = 1.0f;
        }
        // A bound on the windows a little wide of them, so that most points
        // skip the division of the exact test.
        w.reach1 = 0.5f * Fit_Window * std::fabs(w.c1.fwhm) * 1.001f;
        w.reach2 = 0.5f * Fit_Window * std::fabs(w.c2.fwhm) * 1.001f;
        if (!(w.c1.fwhm > 0.0f)) w.reach1 = std::numeric_limits<float>::infinity();
        if (!(w.c2.fwhm > 0.0f)) w.reach2 = std::numeric_limits<float>::infinity();
        // Points this close are inside without the exact test.
        w.inner1 = w.c1.fwhm > 0.0f ? 0.5f * Fit_Window * w.c1.fwhm * 0.999f : -1.0f;
        w.inner2 = w.c2.fwhm > 0.0f ? 0.5f * Fit_Window * w.c2.fwhm * 0.999f : -1.0f;
        // Each component keeps its own set-up: the Kalpha1 and Kalpha2
        // components and the neighbours alternate from point to point.
        Set_Weights(w.c1, X, 1.0f, m.ka1_fraction, w.dw1);
        Set_Weights(w.c2, X, w.p, m.ka1_fraction * R, w.dw2);
        w.shape1.Set_Up(w.c1.tth, p[1], p[2], m.asymmetry_active, m.asymmetry_sum_mode);
        Set_Tail(w.shape1, std::max(w.c1.eta, 1.0e-6f), w.c1.fwhm, w.tail1);
        w.tail2.sets = 0;
        if (doublet) {
            w.shape2.Set_Up(w.c2.tth, p[1], p[2], m.asymmetry_active, m.asymmetry_sum_mode);
            Set_Tail(w.shape2, w.c2.eta, w.c2.fwhm, w.tail2);
        }
    }
    Sort_Windows(m, doublet);
}

// The profile's derivatives of one component (the two asymmetry parameters,
// width, mixing, position) and the profile, as one vector.
struct alignas(32) Profile_Derivatives {
    float s_l, d_l, fwhm, eta, pos, v, pad0, pad1;  // the pads are set to 0 with the rest
};

// The rule of a component's tail that stands for its profile at x; none
// where the tail does not (the same tests as Finger_Peak::Value's, so the
// same points take it).
inline const Cw_Tail::Rule* Tail_Rule(const Cw_Tail& t, float x) {
    if (t.sets == 0) return nullptr;
    if (!((x < t.lo && t.lo - x > t.cut) || (x > t.hi && x - t.hi > t.cut))) return nullptr;
    const float off = std::fabs(x - t.centre);
    for (int k = 0; k < t.sets; ++k)
        if (off >= t.rule[std::size_t(k)].reach) return &t.rule[std::size_t(k)];
    return nullptr;
}

// The profile and its derivatives at x by a rule of the tail.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline void Tail_Value(const Cw_Tail& t, const Cw_Tail::Rule& r, float x,
                                              Profile_Derivatives& d) {
    using LTCX_Lanes::Fold8;
    using LTCX_Lanes::Lanes8;
    using LTCX_Lanes::Load8;
    const float f2 = t.f2;
    const Lanes8 zero = {};
    Lanes8 s0 = zero, s1 = zero, s2 = zero, ss = zero, sd = zero;
    for (int j = 0; j < r.n / 8; ++j) {
        const Cw_Tail::Lanes& l = r.part[std::size_t(j)];
        const Lanes8 dx = x - Load8(l.phi.data());
        const Lanes8 d2 = 4.0f * dx * dx;
        const Lanes8 is = 1.0f / (f2 + d2);
        const Lanes8 a = Load8(l.w0.data()) * is;
        s0 += a;
        s1 += a * dx * is;
        s2 += a * (d2 - f2) * is;
        ss += Load8(l.ws.data()) * is;
        sd += Load8(l.wd.data()) * is;
    }
    const float p0 = Fold8(s0);
    d.s_l = Fold8(ss), d.d_l = Fold8(sd), d.fwhm = t.eta_inv_g * Fold8(s2), d.eta = p0;
    d.pos = 8.0f * t.eta * Fold8(s1), d.v = t.eta * p0, d.pad0 = d.pad1 = 0.0f;
}
#pragma GCC diagnostic pop

void Size_Work(Cw_Diffraction_Pv& m) {
    const std::size_t np = std::size_t(std::max(m.vs.np, 0));
    if (m.full.size() != np) m.full.assign(np, 0.0f);
}

}  // namespace

float Background_Polygon(std::span<const float> pos, std::span<const float> heights, float x, int& t, float& f) {
    const int nb = int(std::min(pos.size(), heights.size()));
    t = 0;
    f = 0.0f;
    if (nb < 1) return 0.0f;
    if (nb == 1) return heights[0];
    for (int j = 0; j + 1 < nb; ++j) {
        if (pos[std::size_t(j)] <= x && x <= pos[std::size_t(j + 1)]) {
            t = j;
            f = (x - pos[std::size_t(j)]) / (pos[std::size_t(j + 1)] - pos[std::size_t(j)]);
            return heights[std::size_t(j)] + f * (heights[std::size_t(j + 1)] - heights[std::size_t(j)]);
        }
    }
    // Outside the points: the first two heights over the whole span.
    f = (x - pos[0]) / (pos[std::size_t(nb - 1)] - pos[0]);
    return heights[0] + f * (heights[1] - heights[0]);
}

void Free_Slots(const LTCX_Optimization_LSQ::LSQ_State_Vector& vs, std::vector<int>& slot,
                std::vector<int>& free_index) {
    const int np = vs.np;
    free_index.clear();
    slot.assign(std::size_t(std::max(np, 0)), -1);
    for (int j = 0; j < np; ++j)
        if (vs.code[std::size_t(j)] != 0) {
            slot[std::size_t(j)] = int(free_index.size());
            free_index.push_back(j);
        }
}

void Move_Derivatives(std::span<const int> slot, float* d, int b, int e, std::span<float> der) {
    for (int j = b; j < e; ++j) {
        const int q = slot[std::size_t(j)];
        if (q >= 0 && std::size_t(q) < der.size()) der[std::size_t(q)] = d[j];
        d[j] = 0.0f;
    }
}

void set_nampar(Cw_Diffraction_Pv& m, int nb, int npeaks) {
    std::fill(m.vs.nampar.begin(), m.vs.nampar.end(), std::string(LTCX_Optimization_LSQ::LSQ_Name_Length, ' '));
    static const char* const globals[Cw_Globals] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)",
                                                    "U-Caglioti",    "V-Caglioti",  "W-Caglioti",
                                                    "Z-parameter",   "Eta0-PV",     "X-PV"};
    for (int j = 0; j < Cw_Globals; ++j) m.vs.nampar[std::size_t(j)] = Parameter_Name(globals[j]);
    for (int i = 1; i <= nb; ++i) m.vs.nampar[std::size_t(Cw_Globals + i - 1)] = Parameter_Name("background_" + Name_Number(i));
    static const char* const heads[4] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
    for (int k = 1; k <= npeaks; ++k)
        for (int j = 0; j < 4; ++j)
            m.vs.nampar[std::size_t(Cw_Globals + nb + 4 * (k - 1) + j)] = Parameter_Name(heads[j] + Name_Number(k));
    m.nb_bg = nb;
    m.nb_peaks = npeaks;
    m.vs.np = Cw_Globals + nb + 4 * npeaks;
}

namespace {
void Point_Sum(Cw_Diffraction_Pv& m, float x, float& y, std::span<float> der);
}  // namespace

void sum_pv_peaks(Cw_Diffraction_Pv& m, int i, float x, float& y, std::span<const float> a, std::span<float> der) {
    const int np = m.vs.np;
    if (i == 1) {
        Size_Work(m);
        Free_Slots(m.vs, m.der_slot, m.free_index);
        std::size_t q = 0;
        for (int j = 0; j < np; ++j) {
            const bool free = m.vs.code[std::size_t(j)] != 0;
            m.full[std::size_t(j)] = free && q < a.size() ? a[q++] : m.vs.pv[std::size_t(j)];
        }
        // The width derivatives are needed by the derivative passes; they
        // cost little, so every pass keeps them.
        Start_Pass(m, true);
    }
    if (m.full.size() != std::size_t(np)) Size_Work(m);
    if (m.der_slot.size() != std::size_t(np)) Free_Slots(m.vs, m.der_slot, m.free_index);  // before any point 1
    Point_Sum(m, x, y, der);
}

namespace {

// One point of a pass, built for AVX2 beside the baseline (the tails' lanes);
// no fused multiply-adds, so both give the same bits.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define SPECTREL_CW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SPECTREL_CW_CLONES
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
SPECTREL_CW_CLONES
void Point_Sum(Cw_Diffraction_Pv& m, float x, float& y, std::span<float> der) {
    const bool want = !der.empty();
    const std::span<const float> p(m.full.data(), m.full.size());
    // Only the globals, the background and the peaks the point reaches get
    // derivatives: der is cleared, then they are put in their places.
    const std::size_t nf = std::min(m.free_index.size(), der.size());
    const int* slot = m.der_slot.data();
    float* out = der.data();
    const auto put = [slot, out, nf](int j, float v) {
        const int q = slot[j];
        if (q >= 0 && std::size_t(q) < nf) out[q] = v;
    };
    if (want) std::fill_n(out, nf, 0.0f);

    const int nb = m.nb_bg;
    int t = 0;
    float f = 0.0f;
    const float bkg = Background_Polygon(std::span<const float>(m.bg_pos.data(), std::size_t(nb)),
                                         p.subspan(Cw_Globals, std::size_t(nb)), x, t, f);
    if (want && nb >= 2) {
        put(Cw_Globals + t, 1.0f - f);
        put(Cw_Globals + t + 1, f);
    } else if (want && nb == 1) {
        put(Cw_Globals, 1.0f);
    }

    const float R = p[0];
    const bool doublet = m.fit_mode == 1 || m.fit_mode == 3;
    const int first = Cw_Globals + nb;
    // A job whose peaks changed since its last point 1 is sorted again.
    if (m.windows.count != std::clamp(m.nb_peaks, 0, Cw_Max_Peaks)) Sort_Windows(m, doublet);
    int s_begin = 0, s_end = 0;
    m.windows.Range(x, s_begin, s_end);
    // The components the point reaches, then their profiles (the tails'
    // sums one after another, free of the tests' branches, so that they
    // overlap), then what they add.
    struct Visit {
        const Cw_Peak_Work* w;
        const Cw_Tail::Rule* rule;
        int k;
        bool second;
    };
    std::array<Visit, 2 * Cw_Max_Peaks> visit;
    int nv = 0;
    for (int s = s_begin; s < s_end; ++s) {
        const int k = m.windows.by_start[std::size_t(s)];
        const Cw_Peak_Work& w = m.peaks[std::size_t(k)];
        const float off1 = std::fabs(x - w.c1.tth);
        if (off1 < w.inner1 || (off1 <= w.reach1 && 2.0f * off1 / w.c1.fwhm < Fit_Window))
            visit[std::size_t(nv++)] = {&w, Tail_Rule(w.tail1, x), k, false};
        if (!doublet) continue;
        const float off2 = std::fabs(x - w.c2.tth);
        if (off2 < w.inner2 || (off2 <= w.reach2 && 2.0f * off2 / w.c2.fwhm <= Fit_Window))
            visit[std::size_t(nv++)] = {&w, Tail_Rule(w.tail2, x), k, true};
    }
    std::array<Profile_Derivatives, 2 * Cw_Max_Peaks> pd;
    for (int j = 0; j < nv; ++j) {
        const Visit& u = visit[std::size_t(j)];
        if (u.rule) Tail_Value(u.second ? u.w->tail2 : u.w->tail1, *u.rule, x, pd[std::size_t(j)]);
    }
    for (int j = 0; j < nv; ++j) {
        const Visit& u = visit[std::size_t(j)];
        if (u.rule) continue;
        Profile_Derivatives& e = pd[std::size_t(j)];
        e.pad0 = e.pad1 = 0.0f;
        // The first component's mixing raised to 1e-6, the second's as computed.
        if (u.second)
            u.w->shape2.Value(u.w->c2.eta, u.w->c2.fwhm, x, e.pos, e.fwhm, e.eta, e.s_l, e.d_l, e.v);
        else
            u.w->shape1.Value(std::max(u.w->c1.eta, 1.0e-6f), u.w->c1.fwhm, x, e.pos, e.fwhm, e.eta, e.s_l, e.d_l,
                              e.v);
    }
    // What they add: the globals S_L, D_L, U, V, W, Z, Eta0, X on one
    // vector, the peaks' four on another.
    using LTCX_Lanes::Lanes8;
    using LTCX_Lanes::Load8;
    using Lanes4 = float __attribute__((vector_size(16)));
    float sum = 0.0f, ka2_part = 0.0f, dpx = 0.0f;
    Lanes8 g = {};
    Lanes4 dp = {};
    for (int j = 0; j < nv; ++j) {
        const Visit& u = visit[std::size_t(j)];
        const Profile_Derivatives& e = pd[std::size_t(j)];
        const Cw_Component& c = u.second ? u.w->c2 : u.w->c1;
        sum += c.inten * e.v;
        if (!want) continue;
        const Cw_Derivative_Weights& dw = u.second ? u.w->dw2 : u.w->dw1;
        if (u.second) ka2_part += u.w->c1.inten * e.v;
        const Lanes8 pe = Load8(&e.s_l);
        const Lanes8 spread = LTCX_Lanes::Shuffle<0, 1, 2, 2, 2, 2, 3, 3>(pe);
        g += spread * Load8(dw.globals.data());
        const Lanes4 q = {e.pos, e.v, e.fwhm, e.eta}, k4 = {dw.peak[0], dw.peak[1], dw.peak[2], dw.peak[3]};
        dp += q * k4;
        dpx += e.fwhm * dw.fwhm_pos + e.eta * dw.eta_pos;
        // A peak's components are neighbours in the list.
        if (j + 1 == nv || visit[std::size_t(j + 1)].k != u.k) {
            put(first + 4 * u.k, dp[0] + dpx);
            for (int q4 = 1; q4 < 4; ++q4) put(first + 4 * u.k + q4, dp[q4]);
            dp = Lanes4{};
            dpx = 0.0f;
        }
    }
    y = bkg + sum;
    if (!want) return;
    put(0, doublet ? ka2_part - sum / (1.0f + R) : 0.0f);
    for (int q = 0; q < 8; ++q) put(1 + q, g[q]);
}

#pragma GCC diagnostic pop

}  // namespace

void cwl_sub_profile(Cw_Diffraction_Pv& m, std::span<const float> x, int nwanted, std::span<float> sub) {
    using LTCX_PowderProfiles_Finger::Prof_Val;
    const std::size_t npts = x.size();
    const std::span<const float> p(m.vs.pv.data(), std::size_t(m.vs.np));
    m.ka1_fraction = 1.0f / (1.0f + p[0]);
    const float SL = p[1], DL = p[2];
    const bool doublet = m.fit_mode == 1 || m.fit_mode == 3;
    const int n = std::min(m.nb_peaks, nwanted);
    for (int k = 0; k < n; ++k) {
        const Cw_Peak_Work& w = m.peaks[std::size_t(k)];
        for (std::size_t j = 0; j < npts && std::size_t(k) * npts + j < sub.size(); ++j) {
            float v = backa_cwl(m, x[j]);
            float dt = 0, dg = 0, de = 0, ds = 0, dd = 0, pv = 0;
            if (2.0f * std::fabs(x[j] - w.c1.tth) / w.c1.fwhm < Sub_Window) {
                Prof_Val(std::max(w.c1.eta, 1.0e-6f), w.c1.fwhm, SL, DL, x[j], w.c1.tth, dt, dg, de, ds, dd, pv,
                         m.asymmetry_active, m.asymmetry_sum_mode);
                v += w.c1.inten * pv;
            }
            if (doublet && 2.0f * std::fabs(x[j] - w.c2.tth) / w.c2.fwhm < Sub_Window) {
                Prof_Val(w.c2.eta, w.c2.fwhm, SL, DL, x[j], w.c2.tth, dt, dg, de, ds, dd, pv, m.asymmetry_active,
                         m.asymmetry_sum_mode);
                v += w.c2.inten * pv;
            }
            sub[std::size_t(k) * npts + j] = v;
        }
    }
}

float backa_cwl(const Cw_Diffraction_Pv& m, float x) {
    int t = 0;
    float f = 0.0f;
    return Background_Polygon(std::span<const float>(m.bg_pos.data(), std::size_t(m.nb_bg)),
                              std::span<const float>(m.vs.pv).subspan(Cw_Globals, std::size_t(m.nb_bg)), x, t, f);
}

LTCX_Optimization_LSQ::Curfit_Model_V1 Cw_Model(Cw_Diffraction_Pv& m) {
    return [&m](int i, float x, float& y, std::span<const float> a, std::span<float> der) {
        sum_pv_peaks(m, i, x, y, a, der);
    };
}

}  // namespace Spectrel

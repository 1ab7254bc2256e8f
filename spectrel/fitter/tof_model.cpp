// The time-of-flight peak model: a background polygon plus back-to-back
// exponentials convoluted with a pseudo-Voigt whose Gaussian variance
// follows sigma^2(d) = Sig-0 + Sig-1 d^2 + Sig-2 d^4, with analytic
// derivatives; and its Gaussian-only variant.
#include <algorithm>
#include <array>
#include <cmath>

#include "math/tof_profiles.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

namespace {

constexpr float Fwhm_Per_Sigma = 2.35482f, Two_Ln2 = 1.3862944f, Tof_Window = 15.0f;

// The derivative slots of the free parameters, and whether they are the
// identity (every parameter free), which lets the hand-over copy whole runs.
void Set_Slots(Tof_Diffraction& m) {
    Free_Slots(m.vs, m.der_slot, m.free_index);
    m.slots_identity = m.free_index.size() == m.der_slot.size();
}

void Size_Work(Tof_Diffraction& m) {
    const std::size_t np = std::size_t(std::max(m.vs.np, 0));
    if (m.full.size() != np) m.full.assign(np, 0.0f);
    if (m.dfull.size() != np) m.dfull.assign(np, 0.0f);
}

// The full list from the free values a and the stored ones.
void Full_List(Tof_Diffraction& m, std::span<const float> a) {
    Size_Work(m);
    Set_Slots(m);
    std::fill(m.dfull.begin(), m.dfull.end(), 0.0f);
    std::size_t q = 0;
    for (int j = 0; j < m.vs.np; ++j)
        m.full[std::size_t(j)] = m.vs.code[std::size_t(j)] != 0 && q < a.size() ? a[q++] : m.vs.pv[std::size_t(j)];
}

// sigma^2 of each peak (per_peak parameters a peak) and its derivatives.
void Peak_Variances(Tof_Diffraction& m, int per_peak) {
    const std::span<const float> p(m.full.data(), m.full.size());
    const int first = Tof_Globals + m.nb_bg;
    for (int k = 0; k < m.nb_peaks; ++k) {
        Tof_Peak_Work& w = m.peaks[std::size_t(k)];
        const float* q = &p[std::size_t(first + per_peak * k)];
        w.inten = q[1];
        const float d = q[0] / m.Dtt1, d2 = d * d;
        w.sig2 = p[4] + (p[3] + p[2] * d2) * d2;
        if (w.sig2 > 1.0e-4f) {
            w.dsig2 = d2 * d2, w.dsig1 = d2, w.dsig0 = 1.0f;
            w.dsig_dpos = (2.0f * p[3] * d + 4.0f * p[2] * d2 * d) / m.Dtt1;
        } else {
            w.dsig2 = w.dsig1 = w.dsig0 = w.dsig_dpos = 0.0f;
        }
    }
}

// The shape's values of each peak for the pass (6 parameters a peak) and
// the order of their windows 15 (2 ln 2 / rate + H) about the position, the
// rate alpha below it and beta above it.
void Peak_Windows(Tof_Diffraction& m) {
    const std::span<const float> p(m.full.data(), m.full.size());
    const int first = Tof_Globals + m.nb_bg;
    const int n = std::clamp(m.nb_peaks, 0, Tof_Max_Peaks);
    std::array<float, Tof_Max_Peaks> lo{}, hi{};
    for (int k = 0; k < n; ++k) {
        Tof_Peak_Work& w = m.peaks[std::size_t(k)];
        const float* q = &p[std::size_t(first + 6 * k)];
        w.pos = q[0];
        w.gam = Fwhm_Per_Sigma * std::sqrt(std::fabs(w.sig2 + q[2]));
        w.alpha = p[0] + q[3], w.beta = p[1] + q[4], w.eta = p[5] + q[5];
        w.reach_lo = Tof_Window * (Two_Ln2 / w.alpha + w.gam);
        w.reach_hi = Tof_Window * (Two_Ln2 / w.beta + w.gam);
        w.track.Set(w.alpha, w.beta, w.gam, w.eta, m.lorentzian);
        // A few rounding steps wide of the test, so that a point outside
        // fails the test anyway.
        const float slack = 4.0e-6f * std::fabs(w.pos);
        lo[std::size_t(k)] = w.pos - std::fabs(w.reach_lo) - slack;
        hi[std::size_t(k)] = w.pos + std::fabs(w.reach_hi) + slack;
    }
    m.windows.Sort(lo, hi, n);
    m.cursor_valid = false;
}

// [first, last) of the windows that may hold x, as Window_Order::Range gives
// them: both ends only move up as x does, so from the last point's on.
void Window_Range(Tof_Diffraction& m, float x, int& first, int& last) {
    const auto& o = m.windows;
    if (m.cursor_valid && x >= m.cursor_x) {
        first = m.cursor_first, last = m.cursor_last;
        while (last < o.count && !(x < o.start_sorted[std::size_t(last)])) ++last;
        while (first < last && o.end_max[std::size_t(first)] < x) ++first;
    } else {
        o.Range(x, first, last);
    }
    m.cursor_first = first, m.cursor_last = last, m.cursor_x = x;
    m.cursor_valid = true;
}

// The background at x with its derivatives into d (when given).
float Background(const Tof_Diffraction& m, std::span<const float> p, float x, float* d) {
    const int nb = m.nb_bg;
    int t = 0;
    float f = 0.0f;
    const float b = Background_Polygon(std::span<const float>(m.bg_pos.data(), std::size_t(nb)),
                                       p.subspan(Tof_Globals, std::size_t(nb)), x, t, f);
    if (d && nb >= 2) {
        d[Tof_Globals + t] += 1.0f - f;
        d[Tof_Globals + t + 1] += f;
    } else if (d && nb == 1) {
        d[Tof_Globals] += 1.0f;
    }
    return b;
}

// The start of every point: the background with its own derivatives; d is
// null when no derivatives are wanted. When every parameter is free the
// derivatives are summed straight into der (direct is set, der cleared);
// otherwise into the work list, all zero between points, for Copy_Free.
float Point_Start(Tof_Diffraction& m, std::span<float> der, float x, float*& d, bool& direct) {
    if (m.full.size() != std::size_t(m.vs.np)) Size_Work(m);
    if (m.der_slot.size() != std::size_t(m.vs.np)) Set_Slots(m);
    direct = false;
    d = nullptr;
    if (!der.empty()) {
        direct = m.slots_identity && der.size() >= m.der_slot.size();
        if (direct) std::fill(der.begin(), der.begin() + std::ptrdiff_t(m.der_slot.size()), 0.0f);
        d = direct ? der.data() : m.dfull.data();
    }
    return Background(m, std::span<const float>(m.full.data(), m.full.size()), x, d);
}

// The derivatives both shapes share for peak k (parameters from dp): the
// exponentials, the variance (ds2 = d P / d sigma^2), the position and the
// intensity.
inline void Shared_Derivatives(float* d, float* dp, const Tof_Peak_Work& w, float v, float ds2,
                        const tof_profiles::Tof_Derivatives& td) {
    const float I = w.inten;
    d[0] += I * td.D_Alpha;
    d[1] += I * td.D_Beta;
    d[2] += I * ds2 * w.dsig2;
    d[3] += I * ds2 * w.dsig1;
    d[4] += I * ds2 * w.dsig0;
    // The variance moves with the position too.
    dp[0] += I * (ds2 * w.dsig_dpos - td.D_Dt);
    dp[1] += v;
    dp[2] += I * ds2;
    dp[3] += I * td.D_Alpha;
    dp[4] += I * td.D_Beta;
}

// der from the derivatives of the globals, the background and the peaks
// listed in touched (per_peak parameters each), which go back to zero.
void Copy_Free(Tof_Diffraction& m, std::span<float> der, std::span<const int> touched, int per_peak) {
    const std::size_t nf = std::min(m.free_index.size(), der.size());
    const std::span<float> out = der.first(nf);
    std::fill(out.begin(), out.end(), 0.0f);
    const int first = Tof_Globals + m.nb_bg;
    float* d = m.dfull.data();
    Move_Derivatives(m.der_slot, d, 0, first, out);
    for (int k : touched) Move_Derivatives(m.der_slot, d, first + per_peak * k, first + per_peak * (k + 1), out);
}

// The peaks of a point, for the derivatives it touched.
struct Touched_Peaks {
    std::array<int, Tof_Max_Peaks> k;  // the first n are set; left uncleared, it is made at every point
    int n = 0;
    std::span<const int> list() const { return std::span<const int>(k.data(), std::size_t(n)); }
};

}  // namespace

void set_nampar(Tof_Diffraction& m, int nb, int npeaks) {
    std::fill(m.vs.nampar.begin(), m.vs.nampar.end(), std::string(LTCX_Optimization_LSQ::LSQ_Name_Length, ' '));
    static const char* const globals[Tof_Globals] = {"Global-alpha", "Global-beta",  "Global-Sig-2",
                                                     "Global-Sig-1", "Global-Sig-0", "Global-eta"};
    for (int j = 0; j < Tof_Globals; ++j) m.vs.nampar[std::size_t(j)] = Parameter_Name(globals[j]);
    for (int i = 1; i <= nb; ++i)
        m.vs.nampar[std::size_t(Tof_Globals + i - 1)] = Parameter_Name("background_" + Name_Number(i));
    // The sixth entry of a peak (its mixing shift) keeps a blank name.
    static const char* const heads[5] = {"Bragg_Pos_", "Intensity_", "Shf_Sigma_", "Shf_Alpha_", "Shf__Beta_"};
    for (int k = 1; k <= npeaks; ++k)
        for (int j = 0; j < 5; ++j)
            m.vs.nampar[std::size_t(Tof_Globals + nb + 6 * (k - 1) + j)] = Parameter_Name(heads[j] + Name_Number(k));
    m.nb_bg = nb;
    m.nb_peaks = npeaks;
    m.vs.np = Tof_Globals + nb + 6 * npeaks;
}

void sum_jorgensen_vondreele_peaks(Tof_Diffraction& m, int i, float x, float& y, std::span<const float> a,
                                   std::span<float> der) {
    const bool want = !der.empty();
    const int first = Tof_Globals + m.nb_bg;
    if (i == 1) {
        m.lorentzian = std::fabs(m.vs.pv[5]) > 1.0e-5f || m.vs.code[5] == 1;
        Full_List(m, a);
        for (int k = 0; k < m.nb_peaks; ++k) {
            const std::size_t e = std::size_t(first + 6 * k + 5);
            if (std::fabs(m.full[e]) > 1.0e-5f || m.vs.code[e] == 1) m.lorentzian = true;
        }
        Peak_Variances(m, 6);
    }
    float* d = nullptr;
    bool direct = false;
    const float bkg = Point_Start(m, der, x, d, direct);
    if (i == 1 || m.windows.count != std::clamp(m.nb_peaks, 0, Tof_Max_Peaks)) Peak_Windows(m);
    int s_begin = 0, s_end = 0;
    Window_Range(m, x, s_begin, s_end);
    float sum = 0.0f;
    tof_profiles::Tof_Derivatives td;
    Touched_Peaks touched;
    for (int s = s_begin; s < s_end; ++s) {
        const int k = m.windows.by_start[std::size_t(s)];
        Tof_Peak_Work& w = m.peaks[std::size_t(k)];
        const float delta = x - w.pos;
        if (std::fabs(delta) > (x <= w.pos ? w.reach_lo : w.reach_hi)) continue;
        float v = 0.0f;
        w.track.Eval(delta, v, d ? &td : nullptr);
        const float I = w.inten;
        sum += I * v;
        if (!d) continue;
        // The width follows |sigma^2 + shift|.
        const float s2 = w.sig2 + m.full[std::size_t(first + 6 * k + 2)];
        const float ds2 = (s2 < 0.0f ? -1.0f : 1.0f) * td.D_Sigma2;
        const float de = m.lorentzian ? td.D_Eta : 0.0f;
        float* dp = d + first + 6 * k;
        Shared_Derivatives(d, dp, w, v, ds2, td);
        d[5] += I * de;
        dp[5] += I * de;
        touched.k[std::size_t(touched.n++)] = k;
    }
    y = bkg + sum;
    if (want && !direct) Copy_Free(m, der, touched.list(), 6);
}

void sum_jorgensen_peaks(Tof_Diffraction& m, int i, float x, float& y, std::span<const float> a,
                         std::span<float> der) {
    const bool want = !der.empty();
    const int first = Tof_Globals + m.nb_bg;
    if (i == 1) {
        Full_List(m, a);
        Peak_Variances(m, 5);
    }
    float* d = nullptr;
    bool direct = false;
    const float bkg = Point_Start(m, der, x, d, direct);
    const std::span<const float> p(m.full.data(), m.full.size());
    float sum = 0.0f;
    tof_profiles::Tof_Derivatives td;
    for (int k = 0; k < m.nb_peaks; ++k) {
        const Tof_Peak_Work& w = m.peaks[std::size_t(k)];
        const float* q = &p[std::size_t(first + 5 * k)];
        const float alpha = p[0] + q[3], beta = p[1] + q[4];
        float v = 0.0f;
        tof_profiles::Tof_Jorgensen_Gauss(x - q[0], alpha, beta, w.sig2 + q[2], v, d ? &td : nullptr);
        const float I = w.inten;
        sum += I * v;
        if (!d) continue;
        Shared_Derivatives(d, d + first + 5 * k, w, v, td.D_Sigma2, td);
    }
    y = bkg + sum;
    if (!want || direct) return;
    // Every peak is evaluated at every point.
    Touched_Peaks all;
    all.n = std::clamp(m.nb_peaks, 0, Tof_Max_Peaks);
    for (int k = 0; k < all.n; ++k) all.k[std::size_t(k)] = k;
    Copy_Free(m, der, all.list(), 5);
}

void tof_sub_profile_jorgensen_vondreele(Tof_Diffraction& m, std::span<const float> x, int nwanted,
                                         std::span<float> sub) {
    const std::size_t npts = x.size();
    const std::span<const float> p(m.vs.pv.data(), std::size_t(m.vs.np));
    const int first = Tof_Globals + m.nb_bg;
    const int n = std::min(m.nb_peaks, nwanted);
    for (int k = 0; k < n; ++k) {
        const Tof_Peak_Work& w = m.peaks[std::size_t(k)];
        const float* q = &p[std::size_t(first + 6 * k)];
        // A negative variance sum is taken by its size, as the fit does.
        const float gam = Fwhm_Per_Sigma * std::sqrt(std::fabs(w.sig2 + q[2]));
        const float alpha = p[0] + q[3], beta = p[1] + q[4], eta = p[5] + q[5];
        tof_profiles::Jorgensen_Track track;
        track.Set(alpha, beta, gam, eta, m.lorentzian);
        for (std::size_t j = 0; j < npts && std::size_t(k) * npts + j < sub.size(); ++j) {
            float v = backa_tof(m, x[j]);
            const float delta = x[j] - q[0];
            const float rate = x[j] <= q[0] ? alpha : beta;
            if (std::fabs(delta) <= Tof_Window * (Two_Ln2 / rate + gam)) {
                float pv = 0.0f;
                track.Eval(delta, pv, nullptr);
                v += w.inten * pv;
            }
            sub[std::size_t(k) * npts + j] = v;
        }
    }
}

float backa_tof(const Tof_Diffraction& m, float x) {
    return Background(m, std::span<const float>(m.vs.pv.data(), m.vs.pv.size()), x, nullptr);
}

LTCX_Optimization_LSQ::Curfit_Model_V1 Tof_Model(Tof_Diffraction& m) {
    return [&m](int i, float x, float& y, std::span<const float> a, std::span<float> der) {
        sum_jorgensen_vondreele_peaks(m, i, x, y, a, der);
    };
}

}  // namespace Spectrel

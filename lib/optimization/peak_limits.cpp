#include "optimization/peak_limits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace LTCX_Optimization_LSQ {

namespace {

constexpr float No_Limit = std::numeric_limits<float>::infinity();
constexpr float Half_Rad_Per_Deg = 0.5f / 57.29578f;
constexpr int Cw_Globals = 9, Tof_Globals = 6;

// A line of a peak for the domain of its mixing: the parameter of the
// peak's mixing shift, and the line's 2theta (0 in time of flight).
struct Mixing_Line {
    int shift;
    float t;
};

// What the limits read: the vector's values with the free ones put in,
// where each free parameter sits, and the least width and decay rate.
struct Limit_State {
    const LSQ_State_Vector& v;
    std::vector<int> at, free_of;
    std::vector<float> p;
    mutable std::vector<Mixing_Line> lines;  // the box's scratch list, kept from call to call
    float least_width = 0, least_rate = 0;
    Limit_State(const LSQ_State_Vector& vec, std::span<const float> x) : v(vec) {
        free_of.assign(std::size_t(std::max(v.np, 0)), -1);
        for (int i = 0; i < v.np; ++i)
            if (v.code[std::size_t(i)] != 0) free_of[std::size_t(i)] = int(at.size()), at.push_back(i);
        // The models sum a line within 40 widths of its centre: at a
        // twentieth of the mean step that reaches two points on either side,
        // a narrower line could fall between two points and add nothing. A
        // decay over a thousand ranges is none.
        const std::size_t m = x.size();
        const float range = m >= 2 ? std::fabs(x[m - 1] - x[0]) : 0.0f;
        least_width = range > 0.0f ? 0.05f * range / float(m - 1) : 1.0e-4f;
        least_rate = range > 0.0f ? 1.0e-3f / range : 1.0e-6f;
    }
    void Full(std::span<const float> x) {
        p.assign(v.pv.begin(), v.pv.begin() + v.np);
        for (std::size_t j = 0; j < at.size() && j < x.size(); ++j) p[std::size_t(at[j])] = x[j];
    }
    int Free(int i) const { return i >= 0 && i < int(free_of.size()) ? free_of[std::size_t(i)] : -1; }
    float P(int i) const { return p[std::size_t(i)]; }
};

// Lower limit `value` of parameter i when it is free (a limit that is no
// number is none).
void At_Least(const Limit_State& st, std::span<float> lo, int i, float value) {
    const int j = st.Free(i);
    if (j >= 0 && std::isfinite(value)) lo[std::size_t(j)] = std::max(lo[std::size_t(j)], value);
}
// Upper limit `value` of parameter i when it is free.
void At_Most(const Limit_State& st, std::span<float> hi, int i, float value) {
    const int j = st.Free(i);
    if (j >= 0 && std::isfinite(value)) hi[std::size_t(j)] = std::min(hi[std::size_t(j)], value);
}
// The pseudo-Voigt mixing of every line (eta = g + f t + e of a global g,
// a factor f of the line's t, the peak's shift e; factor -1: none) within 0
// and 1, its
// domain: each free term bounded by what the others leave it. The global
// comes first, the factor next and the shifts last, each taking the terms
// before it as they will be once inside their bounds, so that a start
// beyond the domain moves no more terms than it must.
void Mixings_Within_Domain(const Limit_State& st, std::span<float> lo, std::span<float> hi, int global, int factor,
                           const std::vector<Mixing_Line>& lines) {
    const auto f_of = [&](int i) { return i >= 0 ? st.P(i) : 0.0f; };
    float g = st.P(global), f = f_of(factor);
    // Bounds of the global given the rest of each line.
    float g_lo = -No_Limit, g_hi = No_Limit;
    for (const Mixing_Line& l : lines) {
        const float rest = f * l.t + st.P(l.shift);
        g_lo = std::max(g_lo, -rest), g_hi = std::min(g_hi, 1.0f - rest);
    }
    At_Least(st, lo, global, g_lo), At_Most(st, hi, global, g_hi);
    if (st.Free(global) >= 0 && g_lo <= g_hi) g = std::clamp(g, g_lo, g_hi);
    if (factor >= 0) {
        float f_lo = -No_Limit, f_hi = No_Limit;
        for (const Mixing_Line& l : lines) {
            if (!(l.t > 0.0f)) continue;
            const float rest = g + st.P(l.shift);
            f_lo = std::max(f_lo, -rest / l.t), f_hi = std::min(f_hi, (1.0f - rest) / l.t);
        }
        At_Least(st, lo, factor, f_lo), At_Most(st, hi, factor, f_hi);
        if (st.Free(factor) >= 0 && f_lo <= f_hi) f = std::clamp(f, f_lo, f_hi);
    }
    // A shift bounded by the lines of its peak.
    for (const Mixing_Line& l : lines) {
        const float rest = g + f * l.t;
        At_Least(st, lo, l.shift, -rest), At_Most(st, hi, l.shift, 1.0f - rest);
    }
}
bool Mixing_In_Domain(float eta) { return eta >= 0.0f && eta <= 1.0f; }
void Mark_Idle(const Limit_State& st, std::span<char> out, int i) {
    const int j = st.Free(i);
    if (j >= 0) out[std::size_t(j)] = 1;
}

// The limits from their rules: `box` the lower limits given the full
// values, `feasible` the test of a point, `idle` the parameters without
// effect.
template <class Box, class Feasible, class Idle>
LSQ_Limits Make_Limits(const LSQ_State_Vector& v, std::span<const float> x, Box box, Feasible feasible, Idle idle) {
    auto st = std::make_shared<Limit_State>(v, x);
    LSQ_Limits l;
    l.lm.box = [st, box](std::span<const float> a, std::span<float> lo, std::span<float> hi) {
        std::fill(lo.begin(), lo.end(), -No_Limit);
        std::fill(hi.begin(), hi.end(), No_Limit);
        st->Full(a);
        box(*st, lo, hi);
    };
    l.lm.feasible = [st, feasible](std::span<const float> a) {
        st->Full(a);
        return feasible(*st);
    };
    l.idle = [st, idle](std::span<const float> a, std::span<char> out) {
        st->Full(a);
        idle(*st, out);
    };
    return l;
}

// The peak at parameter b was emptied by the fit: its intensity refined and
// on its limit 0. (The width of a peak fixed at 0 refined is the job's
// fault, which the fit names.)
bool Emptied(const Limit_State& st, int b) { return st.Free(b + 1) >= 0 && !(st.P(b + 1) > 0.0f); }

// The Caglioti width at 2theta tth (no shift).
float Caglioti_Width(const Limit_State& st, float tth) {
    const float th = tth * Half_Rad_Per_Deg;
    const float t = std::tan(th);
    return std::sqrt((st.P(3) * t + st.P(4)) * t + st.P(5)) + st.P(6) / std::cos(th);
}

// The peaks of a vector from index first, stride apart.
int Peak_Count(const LSQ_State_Vector& v, int first, int stride) { return std::max(0, (v.np - first) / stride); }

}  // namespace

LSQ_Limits Cw_Peak_Limits(const LSQ_State_Vector& v, int nbac, bool doublet, float lambda_ratio,
                          std::span<const float> x) {
    const int first = Cw_Globals + nbac, np = Peak_Count(v, first, 4);
    // The angles of the lines of the peak at parameter b: one, or two.
    auto angles = [doublet, lambda_ratio](const Limit_State& st, int b, float (&tth)[2]) {
        tth[0] = st.P(b);
        if (!doublet) return 1;
        tth[1] = 114.59156f * std::asin(lambda_ratio * std::sin(tth[0] * Half_Rad_Per_Deg));
        return 2;
    };
    // The mixing of each line, Eta0 + X 2theta + the peak's shift.
    auto mixing = [](const Limit_State& st, int b, float tth) { return st.P(7) + st.P(8) * tth + st.P(b + 3); };
    auto box = [first, np, angles](const Limit_State& st, std::span<float> lo, std::span<float> hi) {
        std::vector<Mixing_Line>& lines = st.lines;
        lines.clear();
        At_Least(st, lo, 0, 0.0f);
        for (int j = 0; j < np; ++j) {
            const int b = first + 4 * j;
            At_Least(st, lo, b + 1, 0.0f);
            float tth[2];
            float least = No_Limit;
            const int n = angles(st, b, tth);
            for (int c = 0; c < n; ++c) least = std::min(least, Caglioti_Width(st, tth[c]));
            At_Least(st, lo, b + 2, st.least_width - least);
            // An emptied peak's mixing is none of the fit's.
            if (Emptied(st, b)) continue;
            for (int c = 0; c < n; ++c) lines.push_back({b + 3, tth[c]});
        }
        Mixings_Within_Domain(st, lo, hi, 7, 8, lines);
    };
    auto feasible = [first, np, angles, mixing](const Limit_State& st) {
        if (!(st.P(0) >= 0.0f)) return false;
        for (int j = 0; j < np; ++j) {
            const int b = first + 4 * j;
            if (!(st.P(b + 1) >= 0.0f)) return false;
            float tth[2];
            for (int c = 0, n = angles(st, b, tth); c < n; ++c) {
                if (!(Caglioti_Width(st, tth[c]) + st.P(b + 2) > 0.0f)) return false;
                if (!Emptied(st, b) && !Mixing_In_Domain(mixing(st, b, tth[c]))) return false;
            }
        }
        return true;
    };
    auto idle = [first, np](const Limit_State& st, std::span<char> out) {
        for (int j = 0; j < np; ++j) {
            const int b = first + 4 * j;
            if (!Emptied(st, b)) continue;
            for (int q : {0, 2, 3}) Mark_Idle(st, out, b + q);
        }
    };
    return Make_Limits(v, x, box, feasible, idle);
}

LSQ_Limits Tof_Peak_Limits(const LSQ_State_Vector& v, int nbac, float dtt1, std::span<const float> x) {
    const int first = Tof_Globals + nbac, np = Peak_Count(v, first, 6);
    // The variance the globals give the peak at parameter b, at its own d.
    auto variance = [dtt1](const Limit_State& st, int b) {
        const float d = st.P(b) / dtt1, d2 = d * d;
        return st.P(2) * d2 * d2 + st.P(3) * d2 + st.P(4);
    };
    auto box = [first, np, variance](const Limit_State& st, std::span<float> lo, std::span<float> hi) {
        std::vector<Mixing_Line>& lines = st.lines;
        lines.clear();
        const float sigma = st.least_width / 2.35482f;
        float least_shift[2] = {No_Limit, No_Limit};
        for (int j = 0; j < np; ++j) {
            const int b = first + 6 * j;
            At_Least(st, lo, b + 1, 0.0f);
            At_Least(st, lo, b + 2, sigma * sigma - variance(st, b));
            for (int q = 0; q < 2; ++q) {
                At_Least(st, lo, b + 3 + q, st.least_rate - st.P(q));
                least_shift[q] = std::min(least_shift[q], st.P(b + 3 + q));
            }
            // The mixing: the global eta and the peak's shift.
            if (!Emptied(st, b)) lines.push_back({b + 5, 0.0f});
        }
        for (int q = 0; q < 2; ++q) At_Least(st, lo, q, st.least_rate - least_shift[q]);
        Mixings_Within_Domain(st, lo, hi, 5, -1, lines);
    };
    auto feasible = [first, np, variance](const Limit_State& st) {
        for (int j = 0; j < np; ++j) {
            const int b = first + 6 * j;
            if (!(st.P(b + 1) >= 0.0f) || !(variance(st, b) + st.P(b + 2) > 0.0f)) return false;
            for (int q = 0; q < 2; ++q)
                if (!(st.P(q) + st.P(b + 3 + q) > 0.0f)) return false;
            if (!Emptied(st, b) && !Mixing_In_Domain(st.P(5) + st.P(b + 5))) return false;
        }
        return true;
    };
    auto idle = [first, np](const Limit_State& st, std::span<char> out) {
        for (int j = 0; j < np; ++j) {
            const int b = first + 6 * j;
            if (!Emptied(st, b)) continue;
            for (int q : {0, 2, 3, 4, 5}) Mark_Idle(st, out, b + q);
        }
    };
    return Make_Limits(v, x, box, feasible, idle);
}

std::vector<int> Empty_Peaks(const LSQ_State_Vector& v, int first, int stride) {
    std::vector<int> empty;
    for (int j = 0, b = first; b + stride <= v.np; ++j, b += stride)
        if (!(v.pv[std::size_t(b + 1)] > 0.0f)) empty.push_back(j + 1);
    return empty;
}

}  // namespace LTCX_Optimization_LSQ

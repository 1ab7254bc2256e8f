// The X-space conversions: each maps the points of the displayed patterns
// with their own wavelength or p1, then the excluded regions and the plot
// limits with the reference value of the first pattern.
#include <algorithm>
#include <cmath>

#include "spectrel/calc/calc.hpp"

namespace Spectrel {

namespace {

constexpr double Pi = 3.14159265359, Four_Pi = 12.5663706144, Two_Pi = 6.28318530718;

// The calculated curve, when present, counts as one more pattern after the measured ones: with 3
// patterns it is number 4.
int Last(const Spectrel_Params& st) { return st.nb_patterns + (st.calc_curve ? 1 : 0); }
// Pattern numbers start at 1; a number beyond the end of trace_pattern counts as not displayed.
bool Shown(const Spectrel_Params& st, int p) {
    return p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
}
// Falls back to pattern 1 when nothing is displayed, so callers always get a usable number.
int First_Shown(const Spectrel_Params& st) {
    for (int p = 1; p <= Last(st); ++p)
        if (Shown(st, p)) return p;
    return 1;
}
// Returns 0 for a pattern without an entry, which Wavelengths_Known takes as missing because it is
// below 1e-6.
double Lambda(const Spectrel_Params& st, int p) {
    return p <= int(st.wavelength.size()) ? st.wavelength[std::size_t(p - 1)] : 0.0;
}
float P1(const Spectrel_Params& st, int p) { return p <= int(st.p1.size()) ? st.p1[std::size_t(p - 1)] : 0.0f; }
double Smallest_Lambda(const Spectrel_Params& st) {
    if (st.nb_patterns <= 1) return Lambda(st, 1);
    double m = Lambda(st, 1);
    for (int p = 2; p <= Last(st); ++p) m = std::min(m, Lambda(st, p));
    return m;
}

// The wavelength of every displayed pattern of 1..last, asked where
// missing; false when a question was refused.
bool Wavelengths_Known(Session& s, int last) {
    // The conversions call this before they move any point, so a refusal leaves the data in its
    // old space.
    Spectrel_Params& st = s.st;
    for (int p = 1; p <= last; ++p) {
        if (!Shown(st, p)) continue;
        if (Lambda(st, p) >= 1e-6) {
            st.wavelength_ok = true;
            continue;
        }
        // wavelength_ok carries the answer back from the routine called by name; clearing it first
        // makes an unanswered question count as refused.
        st.wavelength_ok = false;
        Call(s, "select_longueurdonde", std::to_string(p));
        if (!st.wavelength_ok) {
            st.x_conversion_refused = true;
            return false;
        }
    }
    st.wavelength_known = true;
    return true;
}

// p1 of every displayed pattern, asked afresh at each conversion (only
// where missing when `missing_only`); false when a question was refused.
bool P1_Known(Session& s, bool missing_only) {
    Spectrel_Params& st = s.st;
    // Single-crystal data asks for pattern 1 only, plus pattern 2 when there is a calculated
    // curve.
    const int last = st.sxtal_data ? 1 + (st.calc_curve ? 1 : 0) : Last(st);
    for (int p = 1; p <= last; ++p) {
        if (!Shown(st, p) || (missing_only && std::fabs(P1(st, p)) >= 1e-6f)) continue;
        st.p1_confirmed = false;
        Call(s, "coefficient_passage", std::to_string(p));
        // A confirmed p1 must also be non-zero, since several conversions divide by it.
        if (!st.p1_confirmed || std::fabs(P1(st, p)) < 1e-6f) {
            st.x_conversion_refused = true;
            return false;
        }
        // When p1 is asked afresh, zero_z2 ends up with the value of the last displayed pattern.
        if (!missing_only) st.zero_z2 = P1(st, p);
    }
    st.p1_known = true;
    return true;
}

// Replaces each x of the displayed patterns in place. The image also receives the pattern number,
// so that it can use that pattern's own wavelength or p1.
template <class Image>
void Points(Spectrel_Params& st, Image image) {
    for (int p = 1; p <= Last(st); ++p) {
        if (!Shown(st, p) || p > int(st.X.size())) continue;
        for (float& x : st.X[std::size_t(p - 1)]) x = image(x, p);
    }
}

// Regions and limits: `decreasing` swaps the images, `ordered` puts the
// limits back in order afterwards.
template <class Region, class Limit>
void Regions_And_Limits(Spectrel_Params& st, Region region, Limit limit, bool decreasing, bool ordered) {
    for (auto& [lo, hi] : st.excluded) {
        double a = region(float(lo)), b = region(float(hi));
        // A decreasing map turns the low bound into the high one. From Q to d, the region 1 to 2
        // maps to 6.28 and 3.14, and the swap stores 3.14 to 6.28.
        if (decreasing) std::swap(a, b);
        lo = a, hi = b;
    }
    double a = limit(float(st.Xmin)), b = limit(float(st.Xmax));
    if (decreasing) std::swap(a, b);
    if (ordered && b < a) std::swap(a, b);
    st.Xmin = a, st.Xmax = b;
    // The zoom and data ranges restart from the converted limits, so neither keeps values in the
    // former unit.
    st.x_zoom_min = st.data_xmin = st.Xmin;
    st.x_zoom_max = st.data_xmax = st.Xmax;
}

// Takes the full angle in degrees; dividing by 360 instead of 180 halves it on the way to radians.
// For 60 it returns sin 30° = 0.5.
float Sin_Theta(float two_theta) { return float(std::sin(double(two_theta) * Pi / 360.0)); }

}  // namespace

// Takes s = sin(theta) and returns 2theta in degrees, using the arctangent form of the arcsine:
// 0.5 gives 60. The first test keeps the square root real and the divisor non-zero; any s of
// magnitude 1 or more gives 180.
float bragg_get_2theta(float s) {
    if (double(s) * s >= 1) return 180.0f;
    const float theta = float(std::atan(double(s) / std::sqrt(1 - double(s) * s)));
    return float((double(theta) + theta) * 180.0 / Pi);
}

// Inverts t = z1 + z2 d + z3 d² for d. With L = z2 d and m = z3 / z2² this is m L² + L + h = 0,
// and L is returned as linear_tof. For z1 = 0, z2 = 10, z3 = 1 and t = 200: m = 0.01, the
// discriminant is 9, the roots are 100 and -200, so L = 100 and d = 10. Times below 0.1 give 0 for
// both results.
void calcul_tof(const Spectrel_Params& st, float t, float& linear_tof, float& d) {
    if (t < 0.1f) {
        linear_tof = d = 0;
        return;
    }
    const double z1 = st.zero_z1, z2 = st.zero_z2, z3 = st.zero_z3;
    const double m = z3 / (z2 * z2), h = z1 - t;
    // A very small quadratic term is dropped, which also avoids dividing by an m of zero below.
    if (std::fabs(m) <= 1e-4) {
        linear_tof = float(t - z1);
    } else {
        // No real root: the linear calibration is the nearest sound answer.
        const double disc = 1 - 4 * m * h;
        if (disc < 0) {
            linear_tof = float(t - z1);
        } else {
            const double sq = double(float(std::sqrt(disc)));
            double r1 = (sq - 1) / (2 * m), r2 = (-1 - sq) / (2 * m);
            // The smaller root from the product of the roots (no cancellation).
            if (std::fabs(r1) < std::fabs(r2)) r1 = h / (m * r2);
            else r2 = h / (m * r1);
            // The positive root is the wanted one; r1 is taken first when both are positive.
            linear_tof = float(r1 > 0 ? r1 : r2);
        }
    }
    d = float(linear_tof / z2);
}

// The cosine takes half of 2theta and the sine the full angle. At 2theta = 0 the shift is z1 + z2;
// at 180 both terms vanish and z1 remains.
float decalage_angulaire(const Spectrel_Params& st, float two_theta) {
    return float(st.zero_z1 + st.zero_z2 * std::cos(double(two_theta) * Pi / 360.0) +
                 st.zero_z3 * std::sin(double(two_theta) * Pi / 180.0));
}

void passage_2theta_q(Session& s) {
    Spectrel_Params& st = s.st;
    if (!Wavelengths_Known(s, Last(st))) return;
    // Q = 4 pi sin(theta) / lambda: 60 degrees at a wavelength of 1.54 gives about 4.08. Zero and
    // negative angles become 0.
    Points(st, [&](float x, int p) { return x <= 1e-6f ? 0.0f : float(Four_Pi * Sin_Theta(x) / Lambda(st, p)); });
    const double l1 = Lambda(st, 1), lf = Lambda(st, First_Shown(st));
    Regions_And_Limits(
        st, [&](float x) { return float(std::max(0.0, Four_Pi * Sin_Theta(x) / l1)); },
        [&](float x) { return float(Four_Pi * Sin_Theta(x) / lf); }, false, false);
}

void passage_q_2theta(Session& s) {
    Spectrel_Params& st = s.st;
    if (!Wavelengths_Known(s, st.sxtal_data ? 1 + (st.calc_curve ? 1 : 0) : Last(st))) return;
    // A Q beyond 4 pi / lambda has no angle at this wavelength and lands on 180 degrees through
    // bragg_get_2theta.
    Points(st, [&](float x, int p) { return bragg_get_2theta(float(Lambda(st, p) * x / Four_Pi)); });
    // For a given Q the smallest wavelength gives the smallest angle, so the plot limits follow
    // that pattern.
    const double l1 = Lambda(st, 1), ls = Smallest_Lambda(st);
    Regions_And_Limits(
        st, [&](float x) { return bragg_get_2theta(float(l1 * x / Four_Pi)); },
        [&](float x) { return bragg_get_2theta(float(ls * x / Four_Pi)); }, false, false);
}

void passage_2theta_d(Session& s) {
    Spectrel_Params& st = s.st;
    if (!Wavelengths_Known(s, Last(st))) return;
    Points(st, [&](float x, int p) { return std::fabs(x) <= 0.1f ? 99.0f : float(Lambda(st, p) / (2 * Sin_Theta(x))); });
    const double l1 = Lambda(st, 1), lf = Lambda(st, First_Shown(st));
    // Bounds are raised to at least 0.1 degrees, which keeps the sine away from zero and d finite
    // and positive.
    Regions_And_Limits(
        st, [&](float x) { return float(l1 / (2 * Sin_Theta(std::max(x, 0.1f)))); },
        [&](float x) { return float(lf / (2 * Sin_Theta(std::max(x, 0.1f)))); }, true, true);
}

void passage_d_2theta(Session& s) {
    Spectrel_Params& st = s.st;
    if (!Wavelengths_Known(s, Last(st))) return;
    // A d of zero has no angle: it is put at 180 degrees, the formula's
    // limit, never at a neighbour's angle.
    auto angle = [](double lambda, float d) {
        // A d below lambda / 2 also ends at 180, since the sine would exceed 1. With d equal to
        // lambda the sine is 0.5 and the angle 60.
        return std::fabs(d) > 1e-6f ? bragg_get_2theta(float(lambda / (2 * d))) : 180.0f;
    };
    Points(st, [&](float x, int p) { return angle(Lambda(st, p), x); });
    const double l1 = Lambda(st, 1), ls = Smallest_Lambda(st);
    Regions_And_Limits(
        st, [&](float x) { return angle(l1, x); }, [&](float x) { return angle(ls, x < 1e-6f ? 0.0f : x); }, true,
        false);
}

void passage_d_q_q_d(Session& s) {
    Spectrel_Params& st = s.st;
    // d = 2 pi / Q is its own inverse, so one function serves both directions; values near zero
    // become 99 instead of being divided by.
    auto inv = [](float x) { return std::fabs(x) <= 1e-6f ? 99.0f : float(Two_Pi / x); };
    Points(st, [&](float x, int) { return inv(x); });
    Regions_And_Limits(st, inv, inv, true, true);
}

// sin(theta) / lambda is Q / 4 pi, so no wavelength has to be asked for.
void passage_q_stl(Session& s) {
    auto f = [](float x) { return float(x / Four_Pi); };
    Points(s.st, [&](float x, int) { return f(x); });
    Regions_And_Limits(s.st, f, f, false, false);
}

void passage_stl_q(Session& s) {
    auto f = [](float x) { return float(Four_Pi * x); };
    Points(s.st, [&](float x, int) { return f(x); });
    Regions_And_Limits(s.st, f, f, false, false);
}

void passage_stl_d_d_stl(Session& s) {
    // The relation d = 1 / (2 stl) reads the same both ways: 0.25 gives 2, and 2 gives 0.25.
    auto f = [](float x) { return std::fabs(x) <= 1e-6f ? 99.0f : float(1.0 / (2.0 * x)); };
    Points(s.st, [&](float x, int) { return f(x); });
    Regions_And_Limits(s.st, f, f, true, true);
}

void passage_q_energy(Session& s) {
    Spectrel_Params& st = s.st;
    if (!P1_Known(s, false)) return;
    Points(st, [&](float x, int p) { return float(P1(st, p) * x / Two_Pi); });
    // Read only after P1_Known, which may have just changed p1.
    const float a = P1(st, 1);
    auto f = [a](float x) { return float(a * x / Two_Pi); };
    Regions_And_Limits(st, f, f, false, false);
}

void passage_energy_q(Session& s) {
    Spectrel_Params& st = s.st;
    if (!P1_Known(s, false)) return;
    Points(st, [&](float x, int p) { return float(Two_Pi * x / P1(st, p)); });
    const float a = P1(st, 1);
    auto f = [a](float x) { return float(Two_Pi * x / a); };
    Regions_And_Limits(st, f, f, false, false);
}

void passage_energy_d_d_energy(Session& s) {
    Spectrel_Params& st = s.st;
    if (!P1_Known(s, false)) return;
    // Energy times d equals p1, so the same division converts both ways. Points at or below zero
    // stay as they are, while region bounds and limits near zero become 99.
    Points(st, [&](float x, int p) { return x > 0 ? P1(st, p) / x : x; });
    const float a = P1(st, 1);
    auto f = [a](float x) { return std::fabs(x) <= 1e-6f ? 99.0f : a / x; };
    Regions_And_Limits(st, f, f, true, true);
}

// Time of flight: every p1 is known (or given) before any pattern moves,
// so a refusal leaves all of them in the space they were in.
void passage_d_tof(Session& s) {
    Spectrel_Params& st = s.st;
    if (!P1_Known(s, true)) return;
    Points(st, [&](float x, int p) { return P1(st, p) * x; });
    // Regions scale with the first pattern's p1 and limits with that of the first displayed one. A
    // positive p1 keeps their order, so no swap is asked for.
    const float a = P1(st, 1), b = P1(st, First_Shown(st));
    Regions_And_Limits(st, [a](float x) { return a * x; }, [b](float x) { return b * x; }, false, false);
}

void passage_tof_d(Session& s) {
    Spectrel_Params& st = s.st;
    if (!P1_Known(s, true)) return;
    Points(st, [&](float x, int p) { return x / P1(st, p); });
    const float a = P1(st, 1), b = P1(st, First_Shown(st));
    Regions_And_Limits(st, [a](float x) { return x / a; }, [b](float x) { return x / b; }, false, false);
}

// The same factor applies to all displayed patterns, the regions and the limits. Nothing is
// swapped, so low stays below high only for a positive factor.
void multiplication_x(Session& s, float factor) {
    Spectrel_Params& st = s.st;
    Points(st, [factor](float x, int) { return x * factor; });
    for (auto& [lo, hi] : st.excluded) lo *= factor, hi *= factor;
    st.Xmin *= factor, st.Xmax *= factor;
    st.data_xmin = st.Xmin, st.data_xmax = st.Xmax;
}

}  // namespace Spectrel

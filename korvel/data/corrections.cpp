// The angle-dependent factors of one reflection: Lorentz-polarisation with
// absorption and incident spectrum, mosaic extinction, and the cylinder
// absorption coefficients.
#include <algorithm>
#include <array>
#include <cmath>

#include "data/data.hpp"
#include "math/sorting.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"

namespace Korvel {

namespace {

constexpr float Deg = 0.017453292f;

float Sind(float d) { return std::sin(d * Deg); }
float Tand(float d) { return std::tan(d * Deg); }

// A Cor 2 file of layout 1 holds the coefficients of a polynomial
// incident spectrum (layout 2 corrects the observed points instead).
bool Spectrum_Polynomial(const Job_State& job, int n) {
    return job.patt.pattern[std::size_t(n - 1)].Cor == 2 && job.setup.correction[std::size_t(n - 1)].Header[0] == 1;
}

// The pattern's correction curve where it is in use: its table or its
// polynomial; 1 without either.
float Incident_Spectrum(const Job_State& job, int n, float x) {
    const bool used = job.patt.pattern[std::size_t(n - 1)].Cor == 1 || Spectrum_Polynomial(job, n);
    return used ? CORR_CURVE_TABLE(job, n, x) : 1.0f;
}

}  // namespace

// The table and the polynomial are those of the pattern's .cor file: a
// Cor 1 file gives the points (x in CORR_SIGMA, y in CORR_COEF), a Cor 2
// file of layout 1 the coefficients.
float CORR_CURVE_TABLE(const Job_State& job, int n, float x) {
    const Correction_Table& c = job.setup.correction[std::size_t(n - 1)];
    // The stored count is held to 0..NPRC because xs below has NPRC places and both branches index
    // by count.
    const int count = std::clamp(c.NUM_CORR_COEF(), 0, NPRC);
    // Points count from 1. Each pair keeps its y (or coefficient) first and its x second, hence
    // index 1 here and 0 in Y.
    const auto X = [&](int j) { return c.Pair[std::size_t(j - 1)][1]; };
    const auto Y = [&](int j) { return c.Pair[std::size_t(j - 1)][0]; };
    if (job.patt.pattern[std::size_t(n - 1)].Cor == 1) {
        if (count < 1) return 1.0f;
        // A single point has no slope, so its y serves at any x. Returning here also keeps the
        // clamp of j below from getting the bounds 1 and 0, which std::clamp does not allow.
        if (count == 1) return Y(1);
        std::array<float, NPRC> xs{};
        for (int j = 1; j <= count; ++j) xs[std::size_t(j - 1)] = X(j);
        int j = LTCX_Math_General::Locate_R(xs, count, x);
        // The last point has no interval of its own: the last interval serves,
        // and the end intervals extend beyond the table.
        j = std::clamp(j, 1, count - 1);
        // Points (10, 1.0) and (20, 1.2) at x = 25 give j = 1 and 1.0 + 1.5 * 0.2 = 1.3. Two
        // points at the same x give the first one's y instead of a division by zero.
        const float x0 = X(j), x1 = X(j + 1), y0 = Y(j), y1 = Y(j + 1);
        return x1 != x0 ? y0 + (x - x0) / (x1 - x0) * (y1 - y0) : y0;
    }
    // p runs through the powers of x from 1 up, so the first coefficient is the constant term: 2
    // and 0.1 at x = 10 give 3.
    float y = 0.0f, p = 1.0f;
    for (int t = 1; t <= count; ++t) {
        y += Y(t) * p;
        p *= x;
    }
    return y;
}

// LP_FACTOR returns this directly for Uni 1 with its q as a. The incident spectrum is already
// inside, so a caller must not multiply by it again.
float CORR_CURVE_SCALED(const Job_State& job, int n, float a, float x) {
    const float g9 = job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, n)];
    return 0.5f * g9 * a * a * a * a * Incident_Spectrum(job, n, x);
}

// x is the sine of theta, as LP_FACTOR passes it, not its square. Elements 0 and 1 serve
// Cylinder_Model2, 2 to 5 the branch of Cylinder_Model4 below mu = 3, and 6 to 9 the branch from 3
// on; the order is shared with those two functions.
std::array<float, 10> Cylinder_Coefficients(float x) {
    const float s = std::sqrt(std::max(x, 0.0f));
    const float x2 = x * x, x15 = x * s;
    std::array<float, 10> a{};
    a[0] = 1.71133f - 0.0368f * x2;
    a[1] = -0.0927f - 0.375f * x2;
    a[2] = 1.697653f;
    a[3] = (25.99978f - 0.01911f * std::pow(std::max(x, 0.0f), 0.25f)) * std::exp(-0.024514f * x) - 26.0456f +
           0.109561f * s;
    a[4] = (0.871081f * x15 - 0.2327f * x2 - 0.39499f) * x + 1.219077f * x15 - 0.02489f - 1.31268f * x2;
    a[5] = 0.018167f * x + 0.003045f - 0.03305f * x2;
    a[6] = (((0.1002088f - 0.0336778f * x) * x - 0.0877629f) * x + 0.11075504f) * x + 0.01433902f;
    a[7] = (0.013869f - 0.01249f * x) * std::exp(3.27094f * x) +
           (13.77317f * x + 0.337894f) / std::pow(1.0f + 11.53544f * x, 1.555039f);
    a[8] = 1.163198f - 0.13576f * s + 1.933433f / std::pow(1.0f + 23.12967f * x, 1.686715f);
    a[9] = 0.00044365f - 0.004259f / std::pow(1.0f + 0.41051f * x, 148.4202f);
    return a;
}

// The stored set belongs to this one x. LP_FACTOR does not read it but computes its own at each
// reflection's angle.
void CYLINDER_ABSORPTION(Job_State& job, int pattern, float x) {
    job.data.pattern[std::size_t(pattern - 1)].CYL_ABS_COEFS = Cylinder_Coefficients(x);
}

float Cylinder_Model2(const std::array<float, 10>& a, float mu) { return std::exp(-(a[0] + a[1] * mu) * mu); }

// The branches are separate fits that nearly meet at mu = 3, where the second reduces to a[6]. At
// x = 0 the first gives about 0.0142 there and a[6] is 0.0143, so a change to one set of
// coefficients must keep that join.
float Cylinder_Model4(const std::array<float, 10>& a, float mu) {
    if (mu < 3.0f) return std::exp(-mu * (a[2] + a[3] * mu + a[4] * mu * mu + a[5] * mu * mu * mu));
    return a[9] + (a[6] - a[9]) / std::pow(1.0f + a[7] * (mu - 3.0f), a[8]);
}

// y falls from 1 as x grows. A model other than 1 or 2 leaves h at 0, hence x = 0, y = 1 and zero
// derivatives. The derivative pointers may each be null.
void EXTINCTION_FACTOR(float q, const std::array<float, 4>& record, float r, float g, int model, float& y,
                       float* dy_dr, float* dy_dg, float* dy_dq) {
    const float c0 = record[0], p = record[1], A = record[2], B = record[3];
    const float f = 1.5f * r / p;
    float h = 0.0f, w = 0.0f;
    // w is chosen so that f * h * w is the relative change of h per relative change of g, and
    // minus that per relative change of f. Both models then share the derivative formulas below.
    // In model 2, f = 1.5 and g = 1 give h = 0.5 and f * h * w = 0.5.
    if (model == 1) {
        h = 1.0f / std::sqrt(1.0f + f * f / (2.0f * g * g));
        w = f * h / (2.0f * g * g);
    } else if (model == 2) {
        h = 1.0f / (1.0f + f / (1.5f * g));
        w = 1.0f / (1.5f * g);
    }
    const float x = (c0 * q / 1.5f) * f * h;
    const float t = 1.0f + B * x;
    y = 1.0f / std::sqrt(1.0f + 2.0f * x + A * x * x / t);
    if (!dy_dr && !dy_dg && !dy_dq) return;
    // Half the derivative of the bracket under the root with respect to x, so dy/dx is -y3 * dD;
    // each derivative below multiplies this by its own dx.
    const float dD = 1.0f + A * x * (2.0f + B * x) / (2.0f * t * t);
    const float y3 = y * y * y;
    if (dy_dq) *dy_dq = -y3 * dD * (c0 / 1.5f) * f * h;
    // x / r taken directly keeps the limit at r = 0.
    if (dy_dr) *dy_dr = -y3 * dD * (c0 * q * h / p) * (1.0f - f * h * w);
    // g acts through h alone, so the term is x * f * h * w / g without the leading 1 of dy_dr.
    if (dy_dg) *dy_dg = x != 0.0f ? -y3 * dD * x * f * h * w / g : 0.0f;
}

// sinth and costh are of theta, while x is the full scattering angle in degrees; k and n count
// from 1. q matters only for Uni 1 and 2, and w = 2 selects the second absorption value muR2.
float LP_FACTOR(const Job_State& job, int k, int n, float q, float sinth, float costh, float x, int w) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    if (p.Uni == 1) return CORR_CURVE_SCALED(job, n, q, x);
    // This return passes by the incident spectrum as well as the angular factors.
    if (p.Uni == 2) return q * q;

    const float s2 = sinth * sinth, c = costh;
    const float L = 1.0f / (2.0f * s2 * c);
    const bool xray = p.Job == 0 || p.Job == 2;
    float Y = 1.0f, g = 1.0f;
    // Y rises with sinth and reaches 1 at the limit angle, so there is no jump: Sent0 = 2 and
    // theta = 0.5 degrees give about 0.5. g leaves 1 only for Ilo 1, where PSD = x / 2 gives 2.
    if (p.Sent0 > 0.0f && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1) && xray && sinth <= Sind(0.5f * p.Sent0))
        Y = sinth / Sind(0.5f * p.Sent0);
    else if (p.Ilo == 1)
        g = 1.0f + Sind(p.PSD) / Sind(x - p.PSD);
    const float muR = w == 2 ? p.muR2 : p.muR;
    // Below this threshold A stays 1. Without it, Ilo 4 at muR = 0 would take the difference of
    // two equal exponentials and make the whole factor 0.
    const bool absorb = muR >= 1.0e-6f;

    // The layered sample: covering layers in phase order, phase 1 on top.
    auto layers = [&]() {
        if (!xray) return 1.0f;
        float a = 1.0f;
        // The beam crosses each covering layer on the way in and out, hence the 2: RMua = 0.1 at
        // sinth = 0.5 leaves exp(-0.4), about 0.67. Phase 1 has nothing above it and the loop does
        // not run.
        for (int j = 1; j < k; ++j) a *= std::exp(-2.0f * job.phase.In_Pattern(j, n).RMua / sinth);
        const float tk = job.phase.In_Pattern(k, n).RMua;
        return a * (tk > 1.0e-5f ? (1.0f - std::exp(-2.0f * tk / sinth)) / (2.0f * tk) : 1.0f);
    };

    float f = 0.0f;
    switch (p.Ilo) {
        case 0: case 3: case -2: {
            float A = 1.0f;
            // Only Iabscor 2 and 4 correct here; with another value A stays 1 even when muR is
            // set.
            if (absorb && p.Iabscor == 2)
                A = std::exp(-(1.7133f - 0.0368f * s2) * muR + (0.0927f + 0.375f * s2) * muR * muR);
            else if (absorb && p.Iabscor == 4)
                A = Cylinder_Model4(Cylinder_Coefficients(sinth), muR);
            f = A * L / g;
            break;
        }
        case 1: f = L / g; break;
        case 2: {
            const float A = absorb ? std::exp(-muR / c) / c : 1.0f;
            f = A * L / (xray ? 1.0f : g);
            break;
        }
        case 4: {
            float A = 1.0f;
            if (absorb) {
                const float sa = Sind(x + p.PSD), sp = Sind(p.PSD);
                A = (std::exp(-muR / sa) - std::exp(-muR / sp)) / (1.0f - sp / sa);
            }
            f = A * L;
            break;
        }
        case 5: f = layers() * L; break;
        case 6: f = layers() * L / g; break;
        case -1: f = 1.0f; break;
        default: f = L / g; break;
    }

    if (p.Job == 0 || (p.Job == 2 && p.Ilo != -1)) {
        // 1 - 2 sin² is the cosine of twice theta, so P2 is its square: 1 at theta = 0 and 0 at 45
        // degrees.
        const float P2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);
        if (p.Ins == 4) {
            f *= 1.0f - p.Rpolarz + p.Rpolarz * P2;
        } else {
            switch (p.Ilo) {
                case 0: case 1: case 6: f *= Y * (1.0f + p.Cthm * P2); break;
                case 2: case 4: {
                    // Two polarisation factors, with Cthm and with its root, are mixed by Rpolarz.
                    // Each is normalised to 1 at P2 = 1, unlike the case above, which gives 1 +
                    // Cthm there. Cthm = 0.64, Rpolarz = 0.5 and P2 = 0 give 0.5 / 1.64 + 0.5 /
                    // 1.8, about 0.58.
                    const float sc = std::sqrt(std::max(p.Cthm, 0.0f));
                    f *= Y * ((1.0f + p.Cthm * P2) / (1.0f + p.Cthm) * p.Rpolarz +
                              (1.0f + sc * P2) / (1.0f + sc) * (1.0f - p.Rpolarz));
                    break;
                }
                case 3: case -2: f *= 1.0f - p.Rpolarz + p.Rpolarz * P2; break;
                default: break;
            }
        }
    }
    if (p.Ilo == 6) {
        const float alpha = 0.5f * p.Sent0, th = 0.5f * x, ta = Tand(alpha);
        f *= 2.0f * sinth * ta / (s2 - ta * ta * c * c) /
             ((1.0f / Sind(alpha + th) + 1.0f / Sind(th - alpha)) * Sind(alpha));
    }
    return f * Incident_Spectrum(job, n, x);
}

}  // namespace Korvel

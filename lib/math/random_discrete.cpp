// Discrete deviates: Poisson, binomial and negative binomial counts and
// random permutations.
#include <algorithm>
#include <cmath>
#include <limits>

#include "math/random_deviates.hpp"

namespace LTCX_Random_Deviates {

using LTCX_Error::Set_Error;

namespace {

// Returns nothing: each caller here gives back its own value after recording the message.
void Fail(std::string_view message) { Set_Error(ERR_Random, ERR_Random_Mess, message); }

// Nearest integer, halves away from zero, kept within the range of a count.
int Nint_Count(double x) {
    if (std::isnan(x)) return 0;
    // The range is checked in double before the conversion, since a value outside the range of int
    // could not be converted. The NaN test above has to come first, as NaN would otherwise count
    // as too large.
    if (!(x < 2147483647.0)) return std::numeric_limits<int>::max();
    if (!(x > -2147483648.0)) return std::numeric_limits<int>::min();
    return int(std::lround(x));
}

// Counts of the square-root approximation max(0, nint((sqrt(mu) + z/2)^2 - 0.33)).
int Root_Count(float mu, float z) {
    // For mu = 36 and z = 1, c = 6.5 and 42.25 - 0.33 rounds to 42, one standard deviation above
    // the mean.
    const float c = std::sqrt(mu) + 0.5f * z;
    return std::max(0, Nint_Count(double(c * c - 0.33f)));
}

struct Modal_Setup {
    int r0 = 0;
    float pr = 0, odds = 0;
    bool ready = false;
} modal;

// np decides which group of constants the set-up fills, and the drawing code branches on the same
// kept np, so it never reads the group left unset.
struct Binomial_Setup {
    float r = 0, q = 0, np = 0;
    float qn = 0, s = 0, g = 0;  // inversion
    float ffm = 0, xm = 0, npq = 0, p1 = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;
    int m = 0;  // BTPE
    bool ready = false;
} binomial;

bool Binomial_Arguments_Bad(int n, float p) {
    // Written as the valid case, so a NaN p fails the comparisons and is reported as bad. n = 0 is
    // allowed.
    if (n >= 0 && p >= 0.0f && p <= 1.0f) return false;
    Fail("impermissible distribution parameter values");
    return true;
}

}  // namespace

// ---- Poisson ---------------------------------------------------------------------

int Poisson_Deviate(float mu) {
    const double mean = double(mu);
    // A mean that is not positive (or not a number) gives no counts: a
    // negative count is no count at all.
    if (!(mean > 0.0)) return 0;
    // Multiplies uniforms until the product falls below exp(-mean); the count is the number of
    // factors before the last. For mean 1 the limit is 0.368: draws 0.8, 0.6, 0.7 give 0.8, 0.48,
    // 0.336, so k = 2. About mean + 1 draws are used, hence the normal approximations for larger
    // means.
    if (mean < 30.0) {
        const float limit = float(std::exp(-mean));
        int k = 0;
        float u = Random_Uniform();
        while (u >= limit) {
            ++k;
            u *= Random_Uniform();
        }
        return k;
    }
    if (mean < 87.0) return Root_Count(mu, Normal_Deviate_Method(2));
    if (mean < 500.0) return Root_Count(mu, Normal_Deviate_Method(3));
    const double z = double(Normal_Deviate_Method(2));
    return std::max(0, Nint_Count(mean + std::sqrt(mean) * z));
}

int Poisson_Normal_Deviate(float mu, int method, int approximation) {
    // A method other than 2 or 3 draws nothing and leaves z = 0, so the result is the rounded
    // centre of the approximation. A negative mu gives a NaN root, which Nint_Count turns into 0.
    const float z = (method == 2 || method == 3) ? Normal_Deviate_Method(method) : 0.0f;
    if (approximation <= 0) return std::max(0, Nint_Count(double(mu + z * std::sqrt(mu))));
    if (approximation == 1) return Root_Count(mu, z);
    return 0;
}

int Poisson_Product_Deviate(float mu) {
    const float limit = std::exp(-mu);
    int k = 0;
    if (limit >= std::numeric_limits<float>::min()) {
        float p = Random_Uniform();
        while (p >= limit) {
            ++k;
            p *= Random_Uniform();
        }
        return k;
    }
    // exp(-mu) underflows (mu above about 87): the product would fall to zero
    // and never below the limit. The same count, by sums of logarithms.
    double sum = -std::log(double(Random_Uniform()));
    // The product staying at or above exp(-mu) is the same as this sum staying at or below mu. The
    // bound on k keeps the counter from overflowing.
    while (sum <= double(mu) && k < std::numeric_limits<int>::max()) {
        ++k;
        sum -= std::log(double(Random_Uniform()));
    }
    return k;
}

// ---- gamma function and binomial probabilities -------------------------------------

double Log_Gamma(double x) {
    constexpr double ln_sqrt_2pi = 0.9189385332046727, a1 = -0.04166666666554424, a2 = 0.002430554511376954,
                     a3 = -0.0007685928044064347, a4 = 0.0005660478426014386, pi = 3.141592653589793;
    // At zero and the negative integers the gamma function has poles; 0 is returned there, the
    // same value as for x = 1 or 2.
    if (x <= 0.0 && std::abs(x - std::trunc(x)) <= std::numeric_limits<double>::min()) return 0.0;
    double arg = x < 0.0 ? 1.0 - x : x, product = 1.0;
    // Raises the argument above 10, where the short series is accurate, and collects the factors
    // to divide out. For x = 3 the product 3 * 4 * ... * 10 is 1814400 and arg ends at 11; 10! /
    // 1814400 = 2, which is Gamma(3).
    while (arg <= 10.0) {
        product *= arg;
        arg += 1.0;
    }
    arg -= 0.5;
    const double t = 1.0 / (arg * arg);
    double result = ln_sqrt_2pi + arg * (std::log(arg) - 1.0 + (((a4 * t + a3) * t + a2) * t + a1) * t) -
                    std::log(product);
    // ln|Gamma(x)|: Gamma is negative on (-1, 0), (-3, -2), ..., where the
    // plain logarithm of the reflection would be NaN.
    if (x < 0.0) result = std::log(std::abs(pi / std::sin(pi * x))) - result;
    return result;
}

float Binomial_Probability(int n, float p, int r) {
    if (r < 0 || r > n) return 0.0f;
    // The end points exactly: 0 * log(0) would be NaN.
    if (p <= 0.0f) return r == 0 ? 1.0f : 0.0f;
    if (p >= 1.0f) return r == n ? 1.0f : 0.0f;
    // Adds logarithms so that the factorials cannot overflow. For n = 4, p = 0.5, r = 2 the sum is
    // ln(6/16), giving 0.375.
    const double lp = double(std::log(p)), lq = double(std::log(1.0f - p));
    return float(std::exp(Log_Gamma(n + 1.0) - Log_Gamma(r + 1.0) - Log_Gamma(double(n - r) + 1.0) + r * lp +
                          (n - r) * lq));
}

// ---- binomial ------------------------------------------------------------------------

int Binomial_Modal_Deviate(int n, float p, bool first) {
    if (Binomial_Arguments_Bad(n, p)) return 0;
    if (p <= 0.0f) return 0;  // the odds would be 0 or infinite
    if (p >= 1.0f) return n;
    Modal_Setup& k = modal;
    if (first || !k.ready) {
        // The mode of the distribution; the minimum guards against the single-precision product
        // rounding up past n.
        k.r0 = std::min(n, int(float(n + 1) * p));
        k.pr = Binomial_Probability(n, p, k.r0);
        k.odds = p / (1.0f - p);
        k.ready = true;
    }
    // Subtracts probabilities from u, starting at the mode and then going alternately one down and
    // one up, each term obtained from its neighbour. With n = 4, p = 0.5 and u = 0.7, taking off
    // 0.375 for 2 and 0.25 for 1 leaves 0.075, which the 0.25 of 3 exhausts, so 3 is returned.
    float u = Random_Uniform() - k.pr;
    if (u < 0.0f) return k.r0;
    float pd = k.pr, pu = k.pr;
    int rd = k.r0, ru = k.r0;
    for (;;) {
        --rd;
        if (rd >= 0) {
            pd = pd * float(rd + 1) / (k.odds * float(n - rd));
            u -= pd;
            if (u < 0.0f) return rd;
        }
        ++ru;
        if (ru <= n) {
            pu = pu * float(n - ru + 1) * k.odds / float(ru);
            u -= pu;
            if (u < 0.0f) return ru;
        }
        // Both searches have left 0..n while rounding kept u from going below
        // zero: the remaining mass is rounding, and the mode is the answer.
        if (rd < 0 && ru > n) return k.r0;
    }
}

int Binomial_Deviate(int n, float p, bool first) {
    if (Binomial_Arguments_Bad(n, p)) return 0;
    Binomial_Setup& k = binomial;
    if (first || !k.ready) {
        // Everything below works with the smaller of p and 1 - p; the last line turns the count
        // back.
        k.r = std::min(p, 1.0f - p);
        k.q = 1.0f - k.r;
        k.np = float(n) * k.r;
        if (k.np <= 30.0f) {
            k.qn = std::pow(k.q, n);
            k.s = k.r / k.q;
            // Makes g / ix - s the ratio of the probabilities of ix and ix - 1. For n = 10 and r =
            // 0.2, s = 0.25 and g = 2.75, so the step from 0 to 1 multiplies by 2.5.
            k.g = k.s * float(n + 1);
        } else {
            k.ffm = k.np + k.r;
            k.m = int(k.ffm);
            k.xm = float(k.m) + 0.5f;
            k.npq = k.np * k.q;
            k.p1 = float(int(2.195f * std::sqrt(k.npq) - 4.6f * k.q)) + 0.5f;
            k.xl = k.xm - k.p1;
            k.xr = k.xm + k.p1;
            k.c = 0.134f + 20.5f / (15.3f + float(k.m));
            float al = (k.ffm - k.xl) / (k.ffm - k.xl * k.r);
            k.xll = al * (1.0f + 0.5f * al);
            al = (k.xr - k.ffm) / (k.xr * k.q);
            k.xlr = al * (1.0f + 0.5f * al);
            // p1 to p4 are running areas under the envelope: the triangle, then both
            // parallelograms, the left tail and the right tail. A uniform value on (0, p4)
            // therefore picks a piece in proportion to its area.
            k.p2 = k.p1 * (1.0f + k.c + k.c);
            k.p3 = k.p2 + k.c / k.xll;
            k.p4 = k.p3 + k.c / k.xlr;
        }
        k.ready = true;
    }

    int value = 0;
    if (k.np <= 30.0f) {
        // Inversion; values above 110 are never returned.
        for (bool done = false; !done;) {
            float u = Random_Uniform(), f = k.qn;
            int ix = 0;
            if (u < f) break;
            // A search that passes 110 leaves done false, and the outer loop starts again with a
            // fresh u.
            while (ix <= 110) {
                ++ix;
                u -= f;
                f *= k.g / float(ix) - k.s;
                if (u < f) {
                    if (ix <= 110) {
                        value = ix;
                        done = true;
                    }
                    break;
                }
            }
        }
    } else {
        // BTPE: triangle, parallelograms and exponential tails, with squeeze.
        const float s = k.r / k.q, g = s * float(n + 1);
        for (;;) {
            float u = Random_Uniform() * k.p4, v = Random_Uniform();
            int ix;
            if (u <= k.p1) {
                // The triangle lies wholly under the scaled distribution, so its points need no
                // test.
                value = int(k.xm - k.p1 * v + u);
                break;
            }
            if (u <= k.p2) {
                const float x = k.xl + (u - k.p1) / k.c;
                v = v * k.c + 1.0f - std::abs(k.xm - x) / k.p1;
                if (v > 1.0f || v <= 0.0f) continue;
                ix = int(x);
            } else if (u <= k.p3) {
                ix = int(k.xl + std::log(v) / k.xll);
                if (ix < 0) continue;
                v = v * (u - k.p2) * k.xll;
            } else {
                const float x = k.xr - std::log(v) / k.xlr;
                if (x > float(n)) continue;  // also keeps the conversion in range
                ix = int(x);
                if (ix > n) continue;
                v = v * (u - k.p3) * k.xlr;
            }
            const int kdist = std::abs(ix - k.m);
            // Near the mode, or far out, the ratio of the probability of ix to that of m is built
            // by recursion. Between the two the product would be long, so bounds on ln(v) are
            // tried first. With npq = 40 the recursion covers everything, as 40/2 - 1 = 19 is
            // below 20.
            if (float(kdist) <= 20.0f || float(kdist) >= k.npq / 2.0f - 1.0f) {
                float f = 1.0f;
                if (k.m < ix)
                    for (int i = k.m + 1; i <= ix; ++i) f *= g / float(i) - s;
                else if (k.m > ix)
                    for (int i = ix + 1; i <= k.m; ++i) f /= g / float(i) - s;
                if (v <= f) {
                    value = ix;
                    break;
                }
                continue;
            }
            const float kk = float(kdist);
            const float amaxp = (kk / k.npq) * ((kk * (kk / 3.0f + 0.625f) + 0.16666667f) / k.npq + 0.5f);
            const float ynorm = -kk * kk / (2.0f * k.npq);
            const float alv = std::log(v);
            if (alv < ynorm - amaxp) {
                value = ix;
                break;
            }
            if (alv > ynorm + amaxp) continue;
            // The correction term of Stirling's formula, 1/(12 y) at leading order, used in the
            // exact logarithm of the ratio when neither bound decides.
            auto st = [](float y) {
                const float y2 = y * y;
                return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / y2) / y2) / y2) / y2) / y /
                       166320.0f;
            };
            const float mp1 = float(k.m + 1), z = float(n + 1 - k.m);
            const float x1 = float(ix + 1), w = float(n - ix + 1);
            const float bound = k.xm * std::log(mp1 / x1) + (float(n - k.m) + 0.5f) * std::log(z / w) +
                                float(ix - k.m) * std::log(w * k.r / (x1 * k.q)) + st(mp1) + st(z) + st(x1) +
                                st(w);
            if (alv <= bound) {
                value = ix;
                break;
            }
        }
    }
    // For p above 0.5 the failures were counted: with n = 10 and p = 0.8, a value of 3 is returned
    // as 7.
    return p > 0.5f ? n - value : value;
}

// ---- negative binomial ---------------------------------------------------------------

int Neg_Binomial_Deviate(float sk, float p) {
    Init_Err_Random();
    if (!(sk > 0.0f && p > 0.0f && p < 1.0f && std::isfinite(sk))) {
        Fail("impermissible distribution parameter values");
        return 0;
    }
    const float q = 1.0f - p;
    float x = 0.0f, st = sk;
    // For large p the whole part of sk is taken as a sum of geometric counts, each int(ln r / ln
    // p): p = 0.8 and r = 0.5 give 3. Only the fraction is left for the search below.
    if (p > 0.7f) {
        const float v = 1.0f / std::log(p);
        const long long k = (long long)(st);
        for (long long i = 0; i < k; ++i) {
            float r;
            do r = Random_Uniform();
            while (r <= 0.0f);
            x += float(int(v * std::log(r)));
        }
        st -= float(k);
    }
    // exp(-87.33655) is about 1.18e-38, the smallest normal single, so this refuses cases where
    // q^st would underflow and the search would have no first term. With p = 0.5 the limit is
    // about 126.
    if (st > -87.33655f / std::log(q)) {
        Fail(" P Is Too Large For This Value Of Sk");
        return 0;
    }
    // The probability of a zero count. When the geometric part used up all of sk, st = 0 makes it
    // 1 and the search ends at once with s = 0.
    const float y0 = std::pow(q, st);
    float s;
    for (;;) {
        float y = y0, g = st;
        s = 0.0f;
        float r = Random_Uniform();
        while (r >= y && y > 0.0f) {
            r -= y;
            s += 1.0f;
            // Each term follows from the one before with the factor p (st + s - 1) / s; g holds st
            // + s - 1 and must grow only after its use.
            y = y * p * g / s;
            g += 1.0f;
        }
        // Rounding can leave r above the whole remaining mass: the terms then
        // underflow without r ever falling below one, a loop without end in
        // the plain method. Such a draw is rounding noise; draw again.
        if (y > 0.0f) break;
    }
    const double count = double(x) + double(s) + 0.5;
    return count < 2147483647.0 ? int(count) : std::numeric_limits<int>::max();
}

// ---- permutation ------------------------------------------------------------------

void Random_Permutation(std::span<int> order, int n) {
    if (n <= 0) return;
    if (order.size() < std::size_t(n)) {
        Fail("Random_Permutation: the order vector is shorter than n");
        return;
    }
    for (int i = 1; i <= n; ++i) order[std::size_t(i - 1)] = i;
    // Swaps each place from the last down with a random one at or before it. For n = 3, draws 0.5
    // and 0.2 give j = 2, then j = 1: 1 2 3 becomes 1 3 2, then 3 1 2. Choosing j = i must stay
    // possible, or some orders could never occur.
    for (int i = n; i >= 2; --i) {
        const double w = double(Random_Uniform());
        const int j = std::clamp(int(1.0 + double(i) * w), 1, i);
        if (j < i) std::swap(order[std::size_t(i - 1)], order[std::size_t(j - 1)]);
    }
}

}  // namespace LTCX_Random_Deviates

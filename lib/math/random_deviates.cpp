/*
 * Turns the process-wide uniform stream into deviates of the continuous distributions. Most
 * methods propose a candidate and loop until a test accepts it, so the number of uniforms one
 * deviate uses varies, and changing one method shifts every later draw of a seeded run. Constants
 * that depend on the parameters stay in one static set-up per method; apart from Student's t,
 * which compares its degrees of freedom, a method with kept constants trusts the caller's flag to
 * say that they are stale. Gamma_Deviate picks its method by shape and also serves the chi-square.
 */
#include "math/random_deviates.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/number_words.hpp"

namespace LTCX_Random_Deviates {

using LTCX_Error::Set_Error;

namespace {

constexpr float Vlarge = 3.4028235e38f;   // largest single
constexpr float Vsmall = 1.1754944e-38f;  // smallest positive normal single
constexpr float Two_Pi = 6.2831855f;
constexpr float Pi = 3.1415927f;
constexpr float Ln4 = 1.3862944f;

// Hands on the result of Set_Error, so the bool functions can record a message and return in one
// statement; the float functions drop it and return 0.
bool Fail(std::string_view message) { return Set_Error(ERR_Random, ERR_Random_Mess, message); }

// Kept set-up values, one set per method; `ready` once a set-up succeeded.
struct Gamma1_Setup {
    float b = 0, h = 0;
    bool ready = false;
} gamma1;
struct Gamma2_Setup {
    float a = 0, p = 0, c = 0, uf = 0, vr = 0, d = 0;
    bool ready = false;
} gamma2;
struct Beta_Setup {
    bool swap = false;
    float d = 0, f = 0, h = 0, t = 0, c = 0;
    bool ready = false;
} beta;
// Needs no ready flag: mm = 0 can never equal an accepted m, because m < 1 is turned away first,
// so the first valid call sets up.
struct Student_Setup {
    int mm = 0;
    float s = 0, c = 0, a = 0, f = 0, g = 0;
} student;
struct Inv_Gauss_Setup {
    float a = 0, c = 0, d = 0, e = 0;
    bool ready = false;
} inv_gauss;
// The arrays fit the largest case: k is refused once 2k + 1 reaches 21, so nk is at most 20, with
// one more cut point than intervals.
struct Von_Mises_Setup {
    int nk = 0;
    float p[20] = {}, theta[21] = {};
    bool ready = false;
} von_mises;

// Every step can be undone modulo 2^64 (an addition, xor-shifts, multiplications by odd
// constants), so two different inputs never give the same output.
std::uint64_t Mix64(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// ---- uniform source ----------------------------------------------------------

bool Random_Set_Seed(std::span<const int> seed) {
    if (seed.size() < std::size_t(Random_Seed_Size())) return Fail("Too Few Integers For The Random Seed");
    // A bijective mix: distinct seeds give distinct streams, and small seeds
    // such as (1, 2) start from a well-stirred state.
    const std::uint64_t z =
        Mix64((std::uint64_t(std::uint32_t(seed[0])) << 32) | std::uint64_t(std::uint32_t(seed[1])));
    Detail::Uniform_State st;
    st.s0 = std::uint32_t(z >> 32);
    st.s1 = std::uint32_t(z);
    // Since the mix is one to one, exactly one seed pair lands here; it gets the starting state of
    // an unseeded run.
    if (st.s0 == 0 && st.s1 == 0) st = Detail::Uniform_State{};  // the one state the generator cannot leave
    Detail::Uniform_Stream = st;
    return true;
}

bool Random_Seed_Dialogue(std::istream& in, std::ostream& out, std::ostream& console) {
    using LTCX_Format::Fmt_A;
    using LTCX_Format::Fmt_I;
    const int k = Random_Seed_Size();
    console << Fmt_A(" Enter ") << Fmt_I(k, 2) << Fmt_A(" integers for random no. seeds: ") << '\n';
    console.flush();

    // Free format: integers separated by blanks, commas or line ends.
    std::vector<int> seed;
    std::string token;
    char ch = '\n';
    while (int(seed.size()) < k) {
        if (!in.get(ch)) break;
        const bool separator = ch == ' ' || ch == ',' || ch == '\t' || ch == '\n' || ch == '\r';
        if (!separator) token += ch;
        // The look ahead ends a number that closes the input without a separator: in "12 34" the
        // 34 is stored when its last digit is read. Runs of separators give empty tokens, which
        // are passed over.
        if (separator || in.peek() == std::char_traits<char>::eof()) {
            if (token.empty()) continue;
            int value = 0;
            if (!LTCX_Number_Words::Read_Integer(token, value))
                return Fail("Error reading the random no. seeds: \"" + token + "\" is not an integer");
            seed.push_back(value);
            token.clear();
        }
    }
    if (int(seed.size()) < k)
        return Fail("Error reading the random no. seeds: fewer integers than asked for");
    // Like a read of one record: the rest of the last line is skipped.
    if (ch != '\n') in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');

    for (int i = 0; i < k; ++i) {
        if (i == 0)
            out << Fmt_A(" Random no. seeds: ");
        else if (i % 7 == 0)
            out << '\n';
        out << Fmt_I(seed[std::size_t(i)], 10);
    }
    out << '\n';
    return Random_Set_Seed(seed);
}

// ---- normal, exponential, Weibull, Cauchy ------------------------------------

float Normal_Deviate() {
    // With (u, v) uniform in a rectangle, v/u is normal for points where v^2 < -4 u^2 ln u. The
    // quadratic q settles most points without a logarithm: below r1 is inside, above r2 outside,
    // and only the thin band between takes the exact test. Draws 0.5 and 0.6 give v = 0.17156 and
    // q near 0.056, so 0.343 is returned.
    constexpr float s = 0.449871f, t = -0.386595f, a = 0.196f, b = 0.25472f, r1 = 0.27597f, r2 = 0.27846f;
    for (;;) {
        const float u = Random_Uniform();
        const float v = 1.7156f * (Random_Uniform() - 0.5f);
        const float x = u - s, y = std::abs(v) - t;
        const float q = x * x + y * (a * y - b * x);
        if (q < r1) return v / u;
        if (q > r2) continue;
        if (v * v < -4.0f * std::log(u) * u * u) return v / u;
    }
}

namespace {
// Takes exactly two uniforms and leaves the sine partner unused. The smallest u1, 2^-24, limits
// the magnitude to about 5.77.
float Box_Muller() {
    const float u1 = Random_Uniform(), u2 = Random_Uniform();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(Two_Pi * u2);
}
// Samples the same region as Normal_Deviate, without the quick bounds. The factor 0.8577639 is
// sqrt(2/e), the largest |w| in that region, so the rectangle just covers it.
float Ratio_Of_Uniforms() {
    for (;;) {
        const float u = Random_Uniform(), v = Random_Uniform();
        const float w = (2.0f * v - 1.0f) * 0.8577639f;
        if (-std::log(u) >= 0.25f * w * w / (u * u)) return w / u;
    }
}
}  // namespace

float Normal_Deviate_Method(int method) {
    if (method == 2) return Box_Muller();
    if (method == 3) return Ratio_Of_Uniforms();
    Fail("Impermissible Method For The Normal Deviate (2 or 3)");
    return 0.0f;
}

float Exponential_Deviate() { return -std::log(Random_Uniform()); }

float Weibull_Deviate(float a) {
    if (!(a > 0.0f)) {  // 1/a would give 0 or infinity
        Fail("Shape Parameter Value Must Be Positive");
        return 0.0f;
    }
    return std::pow(-std::log(Random_Uniform()), 1.0f / a);
}

float Cauchy_Deviate() {
    for (;;) {
        const float x = 2.0f * (Random_Uniform() - 0.5f), y = 2.0f * (Random_Uniform() - 0.5f);
        // The quotient of the coordinates of a point uniform in the unit disc is Cauchy. A draw of
        // exactly 0.5 makes y zero, and the first test keeps it out of the division.
        if (std::abs(y) >= Vsmall && x * x + y * y < 1.0f) return x / y;
    }
}

// ---- gamma, chi-square, beta, Student t, inverse Gaussian -------------------

float Gamma_Deviate(float s, bool first) {
    Init_Err_Random();
    if (!(s > 0.0f)) {
        Fail("Shape Parameter Value Must Be Positive");
        return 0.0f;
    }
    if (!std::isfinite(s)) {  // the rejection loop would never accept
        Fail("Impermissible Shape Parameter Value");
        return 0.0f;
    }
    // Shape 1 must go to the exponential, because both gamma methods refuse it. The two methods
    // keep separate constants, so a call with the flag false uses those of the side on which s
    // falls.
    if (s > 1.0f) return Gamma1_Deviate(s, first);
    if (s < 1.0f) return Gamma2_Deviate(s, first);
    return Exponential_Deviate();
}

float Gamma1_Deviate(float s, bool first) {
    Init_Err_Random();
    if (!(s > 1.0f) || !std::isfinite(s)) {
        Fail("Impermissible Shape Parameter Value");
        return 0.0f;
    }
    Gamma1_Setup& k = gamma1;
    if (first || !k.ready) {
        k.b = s - 1.0f;
        k.h = std::sqrt(3.0f * s - 0.75f);
        k.ready = true;
    }
    for (;;) {
        float r = Random_Uniform();
        const float g = r - r * r;
        if (g <= 0.0f) continue;
        const float f = (r - 0.5f) * k.h / std::sqrt(g);
        const float x = k.b + f;
        if (x <= 0.0f) continue;
        r = Random_Uniform();
        // The candidate x is the mode b plus a scaled Student t deviate with two degrees of
        // freedom; g still belongs to the first uniform, r is now the second. For s = 2, draws 0.6
        // and 0.5 give x = 1.468 and d = 0.221; d x = 0.325 is below x - 2 f^2 = 1.030, so x is
        // accepted without a logarithm.
        const float d = 64.0f * g * (r * g) * (r * g);
        if (d <= 0.0f) return x;
        if (d * x < x - 2.0f * f * f) return x;
        if (std::log(d) < 2.0f * (k.b * std::log(x / k.b) - f)) return x;
    }
}

float Gamma2_Deviate(float s, bool first) {
    Init_Err_Random();
    if (!(s > 0.0f && s < 1.0f)) {
        Fail("Shape Parameter Value Outside Permitted Range");
        return 0.0f;
    }
    Gamma2_Setup& k = gamma2;
    if (first || !k.ready) {
        // Cleared before anything is overwritten: after a failure below, the next call must set up
        // again even with the flag false.
        k.ready = false;
        k.a = 1.0f - s;
        k.p = k.a / (k.a + s * std::exp(-k.a));
        if (s < Vsmall) {
            Fail("Shape Parameter Value Too Small");
            return 0.0f;
        }
        k.c = 1.0f / s;
        // The value of r at which the power branch a (r/p)^(1/s) would come down to Vsmall; at or
        // below it the deviate is returned as 0. For s = 0.5, a = 0.5 and p = 0.622.
        k.uf = k.p * std::pow(Vsmall / k.a, s);
        k.vr = 1.0f - Vsmall;
        k.d = k.a * std::log(k.a);
        k.ready = true;
    }
    for (;;) {
        float r = Random_Uniform();
        float x, w;
        if (r >= k.vr) continue;
        if (r > k.p) {
            x = k.a - std::log((1.0f - r) / (1.0f - k.p));
            w = k.a * std::log(x) - k.d;
        } else if (r > k.uf) {
            x = k.a * std::pow(r / k.p, k.c);
            w = x;
        } else {
            return 0.0f;
        }
        r = Random_Uniform();
        // The exact rule accepts when r < exp(-w). As 1 - w <= exp(-w) <= 1/(1 + w), the first
        // test accepts and the second rejects without a logarithm.
        if (1.0f - r <= w && r > 0.0f) {
            if (r * (w + 1.0f) >= 1.0f) continue;
            if (-std::log(r) <= w) continue;
        }
        return x;
    }
}

// Half the degrees of freedom is the gamma shape: 5 gives shape 2.5, 2 the exponential. Zero or
// negative ndf is refused there.
float Chisq_Deviate(int ndf, bool first) { return 2.0f * Gamma_Deviate(0.5f * float(ndf), first); }

float Beta_Deviate(float aa, float bb, bool first) {
    Init_Err_Random();
    if (!(aa > 0.0f && bb > 0.0f && std::isfinite(aa) && std::isfinite(bb))) {
        Fail("Impermissible Shape Parameter Value(s)");
        return 0.0f;
    }
    Beta_Setup& k = beta;
    if (first || !k.ready) {
        const float A = std::max(aa, bb), B = std::min(aa, bb);
        k.swap = bb > aa;
        k.d = A / B;
        k.f = A + B;
        if (B > 1.0f) {
            k.h = std::sqrt((2.0f * A * B - k.f) / (k.f - 2.0f));
            k.t = 1.0f;
        } else {
            k.h = B;
            // The r at which y = d exp(x) reaches Vlarge. From there on y is not formed and the
            // deviate is taken as its limit, 1, or 0 with the shapes swapped. With both shapes
            // above 1, t = 1 and this never happens.
            k.t = 1.0f / (1.0f + std::pow(A / (Vlarge * B), B));
        }
        k.c = A + k.h;
        k.ready = true;
    }
    float value;
    for (;;) {
        const float r = Random_Uniform(), x0 = Random_Uniform();
        const float s = r * r * x0;
        if (r < Vsmall || s <= 0.0f) continue;
        if (r < k.t) {
            const float x = std::log(r / (1.0f - r)) / k.h;
            const float y = k.d * std::exp(x);
            const float z = k.c * x + k.f * std::log((1.0f + k.d) / (1.0f + y)) - Ln4;
            // Accepts when ln(s) <= z. Since 1 - 1/s <= ln(s) <= s - 1, the first test accepts and
            // the second rejects before the logarithm is needed.
            if (s - 1.0f > z) {
                if (s - s * z > 1.0f) continue;
                if (std::log(s) > z) continue;
            }
            // With the shapes swapped the deviate is 1/(1 + y) itself: forming
            // 1 - y/(1 + y) in single precision rounds small values to zero.
            value = k.swap ? 1.0f / (1.0f + y) : 1.0f / (1.0f + 1.0f / y);  // 0 or 1 where y overflowed
        } else {
            // The acceptance limit exp(z) for y going to infinity, multiplied by 4; it holds
            // because h = B here makes c equal to f.
            if (4.0f * s > std::pow(1.0f + 1.0f / k.d, k.f)) continue;
            value = k.swap ? 0.0f : 1.0f;
        }
        break;
    }
    return value;
}

float Student_T_Deviate(int m) {
    Init_Err_Random();
    if (m < 1) {
        Fail("Impermissible Degrees Of Freedom");
        return 0.0f;
    }
    Student_Setup& k = student;
    if (m != k.mm) {
        k.s = float(m);
        k.c = -0.25f * (k.s + 1.0f);
        k.a = 4.0f / std::pow(1.0f + 1.0f / k.s, k.c);
        k.f = 16.0f / k.a;
        if (m > 1) {
            const float g = k.s - 1.0f;
            // The largest |x| r in the acceptance region, so the candidates just cover it; for m =
            // 3 it is 0.5 sqrt(3) = 0.866. At m = 1 the formula would divide by zero, and its
            // limit 1 is used.
            k.g = std::pow((k.s + 1.0f) / g, k.c) * std::sqrt((k.s + k.s) / g);
        } else {
            k.g = 1.0f;
        }
        k.mm = m;
    }
    for (;;) {
        const float r = Random_Uniform();
        if (r <= 0.0f) continue;
        float v = Random_Uniform();
        const float x = (2.0f * v - 1.0f) * k.g / r;
        v = x * x;
        if (v > 5.0f - k.a * r) {
            // The quick rejection holds only from three degrees of freedom:
            // below, it throws away points of the acceptance region (with
            // one degree of freedom the deviates would not be Cauchy).
            if (m >= 3 && r * (v + 3.0f) > k.f) continue;
            if (r > std::pow(1.0f + v / k.s, k.c)) continue;
        }
        return x;
    }
}

float Inv_Gauss_Deviate(float h, float b, bool first) {
    Init_Err_Random();
    if (!(h >= 0.0f && b > 0.0f && std::isfinite(h) && std::isfinite(b * b))) {  // b^2 is formed below
        Fail("Impermissible Distribution Parameter Values");
        return 0.0f;
    }
    Inv_Gauss_Setup& k = inv_gauss;
    if (first || !k.ready) {
        k.ready = false;
        if (h > 0.25f * b * std::sqrt(Vlarge)) {
            Fail("The Ratio H:B Is Too Small");
            return 0.0f;
        }
        float e = b * b, d = h + 1.0f;
        const float ym = (-d + std::sqrt(d * d + e)) / b;
        // For small b the square root rounds to d and ym becomes 0, which is divided by below:
        // with h = 1 and b = 0.0001, d d + e is just 4.
        if (ym < Vsmall) {
            Fail("The Value Of B Is Too Small");
            return 0.0f;
        }
        // d and e change meaning, so the order matters: h + 1 and b^2 above, h - 1 here for the
        // mode xm, then (h - 1)/2 and -b/4, the exponents of the square root of the density. The
        // constant c makes that root 1 at xm.
        d = h - 1.0f;
        const float xm = (d + std::sqrt(d * d + e)) / b;
        d = 0.5f * d;
        e = -0.25f * b;
        const float r = xm + 1.0f / xm, w = xm * ym;
        const float a = std::pow(w, -0.5f * h) * std::sqrt(xm / ym) * std::exp(-e * (r - ym - 1.0f / ym));
        if (a < Vsmall) {
            Fail("The Value Of H Is Too Large");
            return 0.0f;
        }
        k.a = a;
        k.c = -d * std::log(xm) - e * r;
        k.d = d;
        k.e = e;
        k.ready = true;
    }
    for (;;) {
        const float r1 = Random_Uniform();
        if (r1 <= 0.0f) continue;
        const float r2 = Random_Uniform();
        const float x = k.a * r2 / r1;
        if (x <= 0.0f) continue;
        if (std::log(r1) < k.d * std::log(x) + k.e * (x + 1.0f / x) + k.c) return x;
    }
}

// ---- multivariate normal -------------------------------------------------------

void Multinormal_Deviate(int n, std::span<const float> h, std::span<const float> d, std::span<float> f,
                         bool first, std::span<float> x, int& ier) {
    Init_Err_Random();
    if (n < 1) {
        Fail("Size Of Vector Is Non Positive");
        return;
    }
    const std::size_t nn = std::size_t(n), packed = nn * (nn + 1) / 2;
    if (h.size() < nn || x.size() < nn || f.size() < packed || (first && d.size() < packed)) {
        Fail("Multinormal_Deviate: an array is too small for the size of vector");
        return;
    }
    // Packed positions, counted from 1: upper (i,j), j >= i, and lower (i,j), j <= i.
    auto upper = [](std::size_t i, std::size_t j) { return j * (j - 1) / 2 + i - 1; };
    // The columns are stored one after another, each from its diagonal down: for n = 3, (3,1) is
    // at 2, (2,2) at 3 and (3,3) at 5.
    auto lower = [nn](std::size_t i, std::size_t j) { return (j - 1) * (2 * nn - j) / 2 + i - 1; };
    // Reports only whether d is positive definite; bad sizes go to the error state and leave ier
    // as passed.
    ier = 0;
    if (first) {
        // A zero pivot would divide by zero: it counts as not positive definite.
        if (!(d[0] > 0.0f)) {
            ier = 1;
            return;
        }
        f[0] = std::sqrt(d[0]);
        for (std::size_t j = 2; j <= nn; ++j) f[j - 1] = d[upper(1, j)] / f[0];
        // Column i of the factor uses the finished columns before it, so the order is fixed. The
        // covariance 4, 2, 5 (packed) gives f = 2, 1, 2: the second pivot is 5 - 1 = 4. A failure
        // here leaves f partly filled.
        for (std::size_t i = 2; i <= nn; ++i) {
            float v = d[upper(i, i)];
            for (std::size_t m = 1; m < i; ++m) v -= f[lower(i, m)] * f[lower(i, m)];
            if (!(v > 0.0f)) {
                ier = 1;
                return;
            }
            v = std::sqrt(v);
            f[lower(i, i)] = v;
            for (std::size_t m = i + 1; m <= nn; ++m) {
                float sum = d[upper(i, m)];
                for (std::size_t j = 1; j < i; ++j) sum -= f[lower(i, j)] * f[lower(m, j)];
                f[lower(m, i)] = sum / v;
            }
        }
    }
    for (std::size_t i = 0; i < nn; ++i) x[i] = h[i];
    // Adds f z to the means column by column, so each normal value is used at once and needs no
    // array.
    for (std::size_t j = 1; j <= nn; ++j) {
        const float z = Normal_Deviate();
        for (std::size_t i = j; i <= nn; ++i) x[i - 1] += f[lower(i, j)] * z;
    }
}

// ---- von Mises -------------------------------------------------------------------

float Von_Mises_Integral(float a, float b, double k) {
    static constexpr double node[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
    static constexpr double weight[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};
    const double mid = 0.5 * (double(a) + double(b)), half = 0.5 * (double(b) - double(a));
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double dx = node[i] * half;
        sum += weight[i] * (std::exp(k * std::cos(mid + dx)) + std::exp(k * std::cos(mid - dx)));
    }
    return float(half * sum);
}

float random_von_Mises(float k, bool first) {
    Init_Err_Random();
    Von_Mises_Setup& vm = von_mises;
    if (first || !vm.ready) {
        vm.ready = false;
        // Checked before the interval count is formed, which could overflow.
        if (!(k >= 0.0f) || 2.0f * k + 1.0f >= 21.0f) {
            Fail("Error in argument k for random_von_Mises");
            return 0.0f;
        }
        vm.nk = int(2.0f * k + 1.0f);
        vm.theta[0] = 0.0f;
        if (k > 0.5f) {
            float sum = 0.0f;
            for (int j = 1; j <= vm.nk; ++j) {
                // Cuts [0, pi] where k (1 - cos theta) passes 1, 2, ..., so the exponent varies by
                // at most 1 within an interval: k = 1.2 gives cuts at 1.403, 2.301 and pi. For k
                // <= 0.5 the whole range already meets this, hence one interval.
                vm.theta[j] = j < vm.nk ? std::acos(1.0f - float(j) / k) : Pi;
                vm.p[j - 1] = Von_Mises_Integral(vm.theta[j - 1], vm.theta[j], double(k));
                sum += vm.p[j - 1];
            }
            for (int j = 0; j < vm.nk; ++j) vm.p[j] /= sum;
        } else {
            vm.nk = 1;
            vm.p[0] = 1.0f;
            vm.theta[1] = Pi;
        }
        vm.ready = true;
    }

    float r = Random_Uniform();
    int j = 1;
    for (;; ++j) {
        r -= vm.p[j - 1];
        if (r < 0.0f || j == vm.nk) break;  // rounding may leave r >= 0 after the last interval
    }
    // The overshoot, divided by the interval's probability, is uniform again and places the point
    // without another draw. With probabilities 0.6 and 0.4, r = 0.7 ends at -0.3 in the second
    // interval, at 0.75 of its width.
    r = std::max(0.0f, -r / vm.p[j - 1]);

    float th, rlast;
    for (;;) {
        th = vm.theta[j - 1] + r * (vm.theta[j] - vm.theta[j - 1]);
        const float lambda = k - float(j) + 1.0f - k * std::cos(th);
        int n = 1;
        rlast = lambda;
        // Accepts with probability exp(-lambda) without an exponential: the uniforms are drawn
        // while they keep falling from lambda, and an odd n accepts. After a rejection only the
        // point is redrawn; the interval stays, as its probability already is the target's.
        for (;;) {
            r = Random_Uniform();
            if (r > rlast) break;
            ++n;
            rlast = r;
        }
        if (n % 2 == 1) break;
        r = Random_Uniform();
    }
    // The last r is uniform between rlast and 1, so rescaling it chooses the sign without a
    // further draw.
    const float side = (r - rlast) / (1.0f - rlast) - 0.5f;
    return side >= 0.0f ? std::abs(th) : -std::abs(th);
}

}  // namespace LTCX_Random_Deviates

/*
 * Works out gcds, lcms and common factors of 32-bit integers in 64-bit arithmetic, narrowing a
 * result only once it is known to fit. The vector routines first use the largest magnitude to
 * settle simple cases, then work from a single gcd of all components. A result out of range or too
 * short an output goes to the shared error state.
 */
#include "math/integer_arithmetic.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;

// Magnitudes in 64 bits: |INT_MIN| has no 32-bit value.
std::int64_t Magnitude(int a) { return std::abs(static_cast<std::int64_t>(a)); }

// Greatest common divisor of all magnitudes (0 for an empty or zero vector).
std::int64_t Vector_Gcd(std::span<const int> v) {
    std::int64_t g = 0;
    for (int x : v) g = std::gcd(g, Magnitude(x));
    return g;
}

// Expects g >= 2. Trial division stops once p * p > g, when g itself is prime: 15 gives 3, 7 gives
// 7.
std::int64_t Smallest_Prime_Factor(std::int64_t g) {
    for (int p : Primes) {
        if (std::int64_t(p) * p > g) return g;
        if (g % p == 0) return p;
    }
    // Beyond the table, odd divisors suffice; the first one that divides is necessarily prime.
    for (std::int64_t p = Primes.back() + 2; p * p <= g; p += 2)
        if (g % p == 0) return p;
    return g;
}

}  // namespace

int Pgcd(int a, int b) {
    const std::int64_t g = std::gcd(Magnitude(a), Magnitude(b));
    if (g > INT_MAX) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  "Pgcd: the greatest common divisor exceeds the integer range");
        return 0;
    }
    return static_cast<int>(g);
}

int Ppcm(int a, int b) {
    const std::int64_t big = std::max(Magnitude(a), Magnitude(b));
    const std::int64_t small = std::min(Magnitude(a), Magnitude(b));
    // The small < 2 case also avoids dividing by gcd(0, 0) = 0. Dividing first keeps the product
    // within 2^62: Ppcm(4, 6) = 6 / 2 * 4 = 12.
    const std::int64_t m = small < 2 ? big : big / std::gcd(big, small) * small;
    if (m > INT_MAX) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Ppcm: the least common multiple exceeds the integer range");
        return 0;
    }
    return static_cast<int>(m);
}

bool Co_Prime(std::span<const int> v, std::optional<int> mp) {
    std::int64_t m = 0;
    for (int x : v) m = std::max(m, Magnitude(x));
    if (m == 1) return true;
    if (m == 0) return false;
    // A prime divides every component exactly when it divides their gcd.
    const std::int64_t g = Vector_Gcd(v);
    if (g == 1) return true;
    if (!mp) return false;
    // The tested range ends at the first prime >= mp.
    const std::int64_t p = Smallest_Prime_Factor(g);
    // For v = (10, 15), p = 5: mp = 3 gives true, but mp = 4 extends the range to 5 and gives
    // false.
    if (*mp <= p) {
        const auto first = std::lower_bound(Primes.begin(), Primes.end(), *mp);
        const std::int64_t last = first == Primes.end() ? std::int64_t(*mp) : std::int64_t(*first);
        return p > last;
    }
    return false;
}

void Co_Prime_Vector(std::span<const int> v, std::span<int> cv, int* f) {
    if (cv.size() < v.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  "Co_Prime_Vector: the output vector is shorter than the input");
        return;
    }
    std::copy(v.begin(), v.end(), cv.begin());
    if (f) *f = 1;
    std::int64_t m = 0;
    for (int x : v) m = std::max(m, Magnitude(x));
    // Excluding m = 0 prevents a division by zero below.
    if (m <= 1 || m >= Primes.back()) return;
    const std::int64_t g = Vector_Gcd(v);
    // Signs survive: (6, -9, 0) becomes (2, -3, 0) with f = 3.
    for (std::size_t i = 0; i < v.size(); ++i) cv[i] = static_cast<int>(v[i] / g);
    if (f) *f = static_cast<int>(g);
}

}  // namespace LTCX_Math_General

// A value read into a wider type (a double, a long) and stored in a
// narrower one (a float, an int, a short).
//
// A double beyond float's largest value, or a real beyond an int's range,
// has no value of the narrower type: the conversion is undefined, and in
// practice gives an infinity or an arbitrary integer that the run then
// takes as read ("TOL 1e300" a tolerance of infinity). A reader asks Fits
// before it stores, and refuses what does not fit at its file and line, as
// it refuses a value that is no finite number:
//
//     double v;  ...read...
//     if (!LTCX_Narrow::Fits<float>(v)) return fail("beyond single precision" + where);
//     c.tol = float(v);
//
// or stores through Narrow, which leaves the target as it was on failure.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace LTCX_Narrow {

namespace Detail {
// The magnitude from which a value rounds to infinity in the floating type
// T: its largest value plus half its last place, (2 - 2^-digits) 2^(emax-1).
// Below it the conversion rounds to a value of T (3.4028235e38, the largest
// float as written to nine digits, gives the largest float).
template <class T, class From>
constexpr From Rounding_Limit() {
    From two_pow = 1;
    for (int k = 1; k < std::numeric_limits<T>::max_exponent; ++k) two_pow *= From(2);
    From last = 1;
    for (int k = 0; k < std::numeric_limits<T>::digits; ++k) last /= From(2);
    return (From(2) - last) * two_pow;
}
}  // namespace Detail

// Whether x is finite and has a value of T: for a floating type below the
// magnitude that rounds to infinity, for an integer type within its range
// once truncated toward zero (as the conversion truncates). NaN and
// infinity fit no type.
template <class T, class From>
bool Fits(From x) {
    static_assert(std::is_arithmetic_v<T> && std::is_arithmetic_v<From>);
    if constexpr (std::is_integral_v<From>) {
        if constexpr (std::is_integral_v<T>) {
            return std::in_range<T>(x);
        } else {
            return true;  // every integer has a (rounded) value of float and double
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (sizeof(T) >= sizeof(From)) {
            return std::isfinite(x);
        } else {
            constexpr From limit = Detail::Rounding_Limit<T, From>();
            return std::fabs(x) < limit;  // false for NaN and infinity
        }
    } else {
        // The bounds are powers of two, exact in every floating type.
        constexpr From hi = From(std::numeric_limits<T>::max() / 2 + 1) * From(2);
        constexpr From lo = std::is_signed_v<T> ? -hi : From(0);
        const From t = std::trunc(x);  // NaN stays NaN and fails both tests
        return t >= lo && t < hi;
    }
}

// The largest magnitude of a measured value (a count, an intensity, a
// structure factor, a standard deviation) whose square the programs form in
// single precision: 1E18 squared (a variance, a weighted square) stays 300
// times below the largest float (3.4E38). Counts of any detector, summed or
// normalised in any unit, stay far below it; a value beyond is damage.
inline constexpr float Squarable_Single = 1.0e18f;

// Stores x into out when it fits T (see Fits); false, out unchanged, when not.
template <class T, class From>
bool Narrow(From x, T& out) {
    if (!Fits<T>(x)) return false;
    out = static_cast<T>(x);
    return true;
}

// x rounded half away from zero to the integer type T, when that integer
// fits T; false, out unchanged, when not.
template <class T, class From>
bool Narrow_Rounded(From x, T& out) {
    static_assert(std::is_integral_v<T> && std::is_floating_point_v<From>);
    return Narrow(std::round(x), out);
}

}  // namespace LTCX_Narrow

// Exact rationals from any 64-bit operands: every operation is exact or
// reported, never undefined, and a result is in lowest terms with a
// positive denominator.
#include <bit>
#include <cmath>
#include <cstdint>

#include "fuzz_input.hpp"
#include "math/rational.hpp"

using namespace LTCX_Rational;

namespace {

// Euclid's algorithm on the magnitudes, held unsigned because the most negative 64-bit value has
// no positive signed counterpart. For -6 and 4 the pair goes 6,4 then 4,2 then 2,0 and gives 2.
// With a zero numerator it gives the denominator, so zero passes as lowest terms only when written
// 0/1.
std::int64_t Gcd(std::int64_t a, std::int64_t b) {
    std::uint64_t x = a < 0 ? 0 - std::uint64_t(a) : std::uint64_t(a);
    std::uint64_t y = b < 0 ? 0 - std::uint64_t(b) : std::uint64_t(b);
    while (y) {
        const std::uint64_t t = x % y;
        x = y;
        y = t;
    }
    return static_cast<std::int64_t>(x);
}

// An operation that raised the error flag is not judged by its value. A zero denominator is let
// through with a numerator of 0 or 1 only.
void Check_Result(Rational r) {
    if (ERR_Rational) return;
    Korvel_Fuzz::Check(r.Denominator > 0 || (r.Denominator == 0 && r.Numerator >= 0 && r.Numerator <= 1),
                       "positive denominator");
    if (r.Denominator > 0) Korvel_Fuzz::Check(Gcd(r.Numerator, r.Denominator) == 1, "lowest terms");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    // Braces fix the order of evaluation, numerator first, so an input replays alike with any
    // compiler. The operands are not reduced, and a denominator may be zero or negative.
    const Rational a{static_cast<std::int64_t>(in.Bits(8)), static_cast<std::int64_t>(in.Bits(8))};
    const Rational b{static_cast<std::int64_t>(in.Bits(8)), static_cast<std::int64_t>(in.Bits(8))};
    const std::int64_t i = static_cast<std::int64_t>(in.Bits(8));
    const double x = std::bit_cast<double>(in.Bits(8));
    // Clearing the flag before each operation keeps one failure from hiding the next result from
    // the check.
    auto run = [](auto op) {
        Init_Err_Rational();
        Check_Result(op());
    };
    run([&] { return a + b; });
    run([&] { return a - b; });
    run([&] { return a * b; });
    run([&] { return a / b; });
    run([&] { return a + i; });
    run([&] { return i - a; });
    run([&] { return a * i; });
    run([&] { return a / i; });
    run([&] { return i / a; });
    run([&] { return -a; });
    run([&] { return Rational_Reduce(a); });
    run([&] { return Rational_Mod_Int(a, i); });
    run([&] { return Rational_Floor_Mod_Int(a, i); });
    run([&] { return Rational_Assign_Real_DP(x); });
    run([&] { return Rational_Approximate(a, i); });
    // From here the results are dropped; the calls only have to return without undefined
    // behaviour.
    Init_Err_Rational();
    (void)(a < b), (void)(a == b), (void)(a <= i), (void)Rational_Abs(a), (void)Rational_Reciprocal(a);
    (void)Rational_Int(a), (void)Rational_Nint(a), (void)Rational_Nint_I8(a), (void)Rational_Num_Modulo(a);
    (void)Rational_Num_Mod(a);
    Rational q = a;
    Rational_Modulo_One(q);
    Init_Err_Rational();
    return 0;
}

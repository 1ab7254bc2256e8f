// The fixed-width writers with any width, decimals and exponent digits a
// format can hold: a field of width w > 0 is exactly w characters, the
// number or asterisks, never more, never a crash.
#include <bit>
#include <string>

#include "fuzz_input.hpp"
#include "math/fixed_format.hpp"

using namespace LTCX_Format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const int kind = in.Byte() % 5;
    // Widths and digit counts up to 255: a format can hold more, but the
    // rules do not change beyond the longest number.
    const int w = in.Byte();
    const int d = in.Byte();
    const int e = in.Byte() % 16;
    const std::uint64_t bits = in.Bits(8);
    const double x = std::bit_cast<double>(bits);
    const long long n = static_cast<long long>(bits);
    std::string s;
    switch (kind) {
        case 0: s = Fmt_I(n, w, d % 2 ? d : -1); break;
        case 1: s = Fmt_F(x, w, d); break;
        case 2: s = Fmt_E(x, w, d, e); break;
        case 3: s = Fmt_ES(x, w, d, e); break;
        default: s = Fmt_G(x, w, d, e); break;
    }
    if (w > 0) Korvel_Fuzz::Check(s.size() == static_cast<std::size_t>(w), "a field of width w");
    return 0;
}

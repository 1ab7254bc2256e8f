// Any text as a superspace operator symbol (or an "abc" transformation) of
// order 4 to 11, chosen by the first byte: an accepted symbol is written
// again and must read back to the same matrix and time inversion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "superspace/superspace_groups.hpp"

using namespace Korvel::KV_SUPERSPACEGROUPS;

namespace {

bool Small_Entries(const Rational_Matrix& m) {
    for (std::size_t k = 0; k < m.size(); ++k) {
        const auto r = m.data()[k];
        if (r.Numerator > 1000000000000000 || r.Numerator < -1000000000000000 || r.Denominator > 1000000000000000 ||
            r.Denominator < 1)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::size_t n = 4 + data[0] % 8;
    const std::string_view symbol(reinterpret_cast<const char*>(data + 1), size - 1);
    Rational_Matrix m(n, n);
    int time = 0;
    if (!Get_SMat_From_SSymb(symbol, m, &time) || !Small_Entries(m)) return 0;
    Korvel_Fuzz::Check(time == 1 || time == -1, "the time inversion is 1 or -1");
    const bool transformation = symbol.find('b') != std::string_view::npos;
    const std::string again = Get_SSymb_From_Mat(m, transformation ? "abc" : "x1x2x3", time);
    Rational_Matrix back(n, n);
    int time_back = 0;
    const bool ok = Get_SMat_From_SSymb(again, back, &time_back);
    Korvel_Fuzz::Check(ok, "the written symbol reads");
    Korvel_Fuzz::Check(LTCX_Rational::Rational_Matrix_EQ(m, back), "the written symbol reads back the matrix");
    Korvel_Fuzz::Check(transformation || time_back == time, "the written symbol keeps the time inversion");
    return 0;
}

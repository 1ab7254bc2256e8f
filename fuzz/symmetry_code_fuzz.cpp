// Symmetry codes of distance listings ("_2.654", "O1_3(1,-7,0)"):
// Read_SymTrans_Code, and every code written reads back.
#include <bit>
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;

// Uses the same bytes twice, first as text and then as raw numbers. The text half asks only that a
// rewritten code is readable, while the number half also compares the operator number and the
// shift with what was written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::string text(in.Rest());
    int n = 0;
    Vec3<float> tr;
    Read_SymTrans_Code(text, n, tr);
    if (!ERR_Symm) {
        const std::string code = Write_SymTrans_Code(n, tr);
        int n2 = 0;
        Vec3<float> tr2;
        Read_SymTrans_Code(code, n2, tr2);
        Korvel_Fuzz::Check(!ERR_Symm, "a code read is written back readable");
    }
    // Any operator number and integral shift written reads back as it was.
    Korvel_Fuzz::Input raw(data, size);
    const int number = static_cast<int>(raw.Bits(4));
    Vec3<float> shift;
    for (float& s : shift) s = std::round(std::bit_cast<float>(static_cast<std::uint32_t>(raw.Bits(4))));
    const std::string code = Write_SymTrans_Code(number, shift);
    if (number >= 1 && !code.empty()) {
        bool integral = true;
        // Raw bits can form a NaN or an infinity, which rounding keeps; both fail this comparison,
        // so the exact check is skipped for them.
        for (float s : shift) integral = integral && std::abs(s) < 4.6e18f;
        int n3 = 0;
        Vec3<float> back;
        Read_SymTrans_Code(code, n3, back);
        if (integral) Korvel_Fuzz::Check(!ERR_Symm && n3 == number && back == shift, "written code reads back");
    }
    return 0;
}

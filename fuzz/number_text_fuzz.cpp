// Numbers written as text from any single-precision values: value(sigma)
// texts, reals in a field, fractions and translations. Every text keeps
// its documented length.
#include <bit>
#include <string>

#include "fuzz_input.hpp"
#include "math/number_text.hpp"

using namespace LTCX_String_Utilities;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(in.Bits(4)));
    const float sigma = std::bit_cast<float>(static_cast<std::uint32_t>(in.Bits(4)));
    const int w = in.Byte() % 48;
    std::string text(static_cast<std::size_t>(in.Byte() % 24), ' ');
    const std::size_t length = text.size();
    SetNum_Std(value, sigma, text);
    Korvel_Fuzz::Check(length == 0 || text.size() == length, "value(sigma) kept at its length");
    Init_Err_String();
    (void)SetNum_Std(value, sigma);
    Init_Err_String();
    Korvel_Fuzz::Check(Real_To_Text(value, w).size() == 40, "a real in 40 characters");
    (void)Get_Fraction_1Dig(value);
    (void)Get_Fraction_2Dig(sigma);
    (void)Frac_Trans_1Dig({value, sigma, value});
    (void)Frac_Trans_2Dig({sigma, value, sigma});
    return 0;
}

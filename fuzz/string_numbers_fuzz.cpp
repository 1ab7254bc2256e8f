// Numbers and words of free-format lines: GetNum, GetNum_Std, GetWord and
// Cutst on any text.
#include <array>
#include <string>

#include "fuzz_input.hpp"
#include "math/string_numbers.hpp"

using namespace LTCX_String_Utilities;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::array<float, 8> values{}, sigmas{};
    std::array<int, 8> ints{};
    int count = 0;
    GetNum(text, values, ints, count);
    Korvel_Fuzz::Check(count >= 0 && count <= 8, "count within the arrays");
    if (!ERR_String) {
        // Every word read was one number: none holds a second point before
        // its exponent (two numbers run together).
        std::size_t points = 0;
        bool exponent = false;
        for (const char c : text) {
            if (c == ' ') points = 0, exponent = false;
            else if (c == 'e' || c == 'E') exponent = true;
            else if (c == '.' && !exponent) ++points;
            Korvel_Fuzz::Check(points <= 1, "a word with two points read as a number");
        }
    }
    Init_Err_String();
    GetNum_Std(text, values, sigmas, count);
    Korvel_Fuzz::Check(count >= 0 && count <= 8, "count within the arrays");
    Init_Err_String();
    std::array<std::string, 8> words;
    GetWord(text, words, count);
    Korvel_Fuzz::Check(count >= 0 && (count <= 8 || ERR_String), "count within the arrays or reported");
    Init_Err_String();
    std::string line = text, word;
    int rest = 0, length = 0;
    for (int k = 0; k < 4; ++k) Cutst(line, rest, word, length);
    Init_Err_String();
    return 0;
}

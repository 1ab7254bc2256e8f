// Keyword lines of structure files ("cell 5.4 5.4 5.4 90 90 90"): the first
// line is the keyword, the rest the file. Read_Key_Str, Read_Key_StrVal,
// Read_Key_Value, Read_Key_ValueSTD, and Number_Lines / Reading_Lines on the
// same lines as a stream.
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "math/keyword_lines.hpp"

using namespace LTCX_String_Utilities;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    // This byte is taken before the keyword line, so the input "!cell" followed by a line "cell
    // 5.4" gives '!' as comment character and "cell" as keyword.
    const char comment = static_cast<char>(in.Byte());
    const std::string keyword(in.Line());
    const std::string file(in.Rest());
    std::vector<std::string> lines;
    {
        // Splits a copy of the same text that the stream below reads, so both halves work on one
        // file.
        Korvel_Fuzz::Input rest(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        lines = rest.Lines(64);
    }
    // Line numbers count from 1, so an empty file gives last = 0, below first.
    const int last = static_cast<int>(lines.size());
    std::array<float, 10> reals{}, sigmas{};
    std::array<int, 10> ints{};
    int count = 0, first = 1;
    std::string text;
    Read_Key_Str(lines, first, last, keyword, text, comment);
    first = 1;
    text.assign(40, ' ');
    Key_Numbers numbers{reals, ints};
    Read_Key_StrVal(lines, first, last, keyword, text, numbers, comment);
    Korvel_Fuzz::Check(numbers.count >= 0 && numbers.count <= 10, "count within the arrays");
    first = 1;
    std::string rest;
    Read_Key_Value(lines, first, last, keyword, numbers, comment, &rest);
    Korvel_Fuzz::Check(numbers.count >= 0 && numbers.count <= 10, "count within the arrays");
    first = 1;
    Read_Key_ValueSTD(lines, first, last, keyword, reals, sigmas, count, comment);
    Korvel_Fuzz::Check(count >= 0 && count <= 10, "count within the arrays");
    // Clears the error state before the stream half; the call at the end does so for the next
    // input, which runs in the same process.
    Init_Err_String();

    std::istringstream stream(file);
    int n = 0;
    Number_Lines(stream, n, keyword, "fuzz");
    // A count of 0, below 0 or from 100000 up gives an empty vector, and the call below then asks
    // for 0 lines.
    std::vector<std::string> read(static_cast<std::size_t>(n > 0 && n < 100000 ? n : 0));
    Reading_Lines(stream, static_cast<int>(read.size()), read, "fuzz");
    Init_Err_String();
    return 0;
}

// Read_Formatted with any format and any line: the first line is the
// format, the second the record, the first byte chooses the kinds of the
// items read. Also the column count of NumCol_from_NumFmt.
#include <string>

#include "fuzz_input.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "math/string_utilities.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::uint8_t kinds = in.Byte();
    const std::string format(in.Line());
    const std::string record(in.Line());
    std::string error;
    int i1 = 7, i2 = 7;
    double x1 = 7.0;
    float x2 = 7.0f;
    std::string word = "seven";
    bool flag = false;
    long long big = 7;
    switch (kinds % 6) {
        case 0: LTCX_Format::Read_Formatted(record, format, error, i1, x1, word); break;
        case 1: LTCX_Format::Read_Formatted(record, format, error, x2, x2, x2, x2); break;
        case 2: LTCX_Format::Read_Formatted(record, format, error, i1, i2, big, flag); break;
        case 3: LTCX_Format::Read_Formatted(record, format, error, word, x1, word, i1); break;
        case 4: LTCX_Format::Read_Formatted(record, format, error, x1); break;
        default: LTCX_Format::Read_Formatted(record, format, error, flag, word, x2, i1, x1, big); break;
    }
    int columns = 0;
    LTCX_String_Utilities::NumCol_from_NumFmt(format, columns);
    LTCX_String_Utilities::Init_Err_String();
    return 0;
}

// The free-format numbers of a line, as every reader of the program's text
// files (control file, resolution, data and auxiliary files) takes them.
#pragma once

#include <span>
#include <string_view>

namespace Korvel {

// Reads `values.size()` numbers in free format (blanks, tabs or commas
// between them; text after the last one ignored). False when the text holds
// fewer, or one of them is no number as the program's files write numbers
// (LTCX_Number_Words: hexadecimal, "nan", "inf" and a value beyond single
// precision are none), or the values read write a decimal comma.
bool Read_Free(std::string_view text, std::span<float> values);
bool Read_Free(std::string_view text, std::span<int> values);

}  // namespace Korvel

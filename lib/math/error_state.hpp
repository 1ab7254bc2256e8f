// The error state of a library module.
//
// Every module keeps a flag (false: no error pending), a blank-padded
// message (150 characters unless the module says otherwise; a longer text is
// kept whole, so the file and line at its end are never lost) and a reset
// routine, under the names its routines are documented with. One line
// declares all three:
//
//     LTCX_MODULE_ERR_STATE(ERR_MathGen, ERR_MathGen_Mess, Init_Err_MathGen)
//
// and a failing routine reports in one line:
//
//     return Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Matrix is singular");
//
// Routines report, they never throw across module borders and never end the
// program. The state is process-wide and unguarded: it is set on the calling
// thread only, never from inside a parallel region.
#pragma once

#include <string>
#include <string_view>

#include "math/fixed_text.hpp"

namespace LTCX_Error {

// Sets the flag and stores the whole message, padded with blanks to the
// length the module gave it. Returns false, so a failure site reads
// `return Set_Error(...)` in a routine that returns bool.
inline bool Set_Error(bool& flag, std::string& mess, std::string_view text) {
    flag = true;
    LTCX_Text::Store_Whole_Text(mess, text);
    return false;
}

// Clears the flag and blanks the message, back to `length` characters.
inline void Reset_Error(bool& flag, std::string& mess, std::size_t length) {
    flag = false;
    mess.assign(length, ' ');
}

}  // namespace LTCX_Error

// Declares a module's flag, its message of `length` characters and its reset
// routine, inside the module's namespace.
#define LTCX_MODULE_ERR_STATE_N(flag, mess, reset, length)                    \
    inline bool flag = false;                                                  \
    inline std::string mess = std::string(length, ' ');                       \
    inline void reset() { ::LTCX_Error::Reset_Error(flag, mess, length); }

#define LTCX_MODULE_ERR_STATE(flag, mess, reset) LTCX_MODULE_ERR_STATE_N(flag, mess, reset, 150)

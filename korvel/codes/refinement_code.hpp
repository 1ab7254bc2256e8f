// The refinement code beside every refinable value: c = 0 not refined,
// else parameter number n = int(|c| / 10) and multiplier m = sign(c) *
// (|c| - 10 n). Codes are stored as read; these two functions are the rule
// in both directions.
#pragma once

#include <cmath>
#include <limits>

#include "math/number_text.hpp"

namespace Korvel {

struct Code_Parts {
    int n = 0;
    float m = 0.0f;
};

// A code whose number has no int (1e38, NaN) gets the largest number, so
// every bound on the number refuses it.
// The code is split as it was written: the shortest decimal text that
// gives back its float, taken in double, so the multiplier keeps the
// figures of the file (5001.33 gives m = 1.33, where 10 n + m in float
// leaves the 1.330078 of the float's own digits).
inline Code_Parts Split_Code(float c) {
    const float a = std::fabs(c);
    if (!(a / 10.0f < 2147483520.0f)) return {std::numeric_limits<int>::max(), 0.0f};
    const double written = LTCX_String_Utilities::Written_Value(a);
    const int n = int(written / 10.0);
    const float m = float(written - 10.0 * double(n));
    return {n, c < 0.0f ? -m : m};
}

// The multiplier of a slot's code: the tables hold it apart from the
// parameter number while the codes are split (from the set-up until the
// control file is written back), packed with it otherwise.
inline float Code_Multiplier(float code, bool split) { return split ? code : Split_Code(code).m; }

// A value without a parameter number is written with code 0, except in the
// automatic numbering mode, where it keeps its multiplier.
inline float Pack_Code(int n, float m, bool automatic) {
    if (n == 0) return automatic ? m : 0.0f;
    const float c = 10.0f * float(n) + std::fabs(m);
    return m < 0.0f ? -c : c;
}

}  // namespace Korvel

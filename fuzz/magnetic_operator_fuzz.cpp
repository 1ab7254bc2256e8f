// Magnetic operator texts ("msym -u,-v,w,-1"): Read_Msymm.
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Mat3<int> rot;
    float phase = 0.0f;
    Read_Msymm(text, rot, phase, size % 2 == 0);
    if (ERR_Symm) return 0;
    // Signs only: every entry is -1, 0 or 1.
    for (const auto& row : rot)
        for (int e : row) Korvel_Fuzz::Check(e >= -1 && e <= 1, "entries are signs");
    return 0;
}

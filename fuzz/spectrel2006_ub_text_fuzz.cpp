// The UB matrix typed into the 2D window: a refused text changes nothing;
// an accepted one, written again row by row, reads back to the same matrix.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz_input.hpp"
#include "spectrel2006/detector/detector2d.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Spectrel2006::Detector2D_State d;
    if (!Spectrel2006::Read_UB_Text(text, d)) {
        Korvel_Fuzz::Check(!d.UB_From_User && d.UB_Text.empty(), "a refused matrix changed the state");
        for (const auto& row : d.UB_User)
            for (float v : row) Korvel_Fuzz::Check(v == 0.0f, "a refused matrix stored a row");
        return 0;
    }
    Korvel_Fuzz::Check(d.UB_From_User, "an accepted matrix does not count as entered");
    std::string again;
    bool finite = true;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) again += "\n";
        for (float v : d.UB_User[i]) {
            char b[40];
            std::snprintf(b, sizeof b, " %.9g", double(v));
            again += b;
            finite = finite && std::isfinite(v);
        }
    }
    if (!finite) return 0;
    Spectrel2006::Detector2D_State e;
    Korvel_Fuzz::Check(Spectrel2006::Read_UB_Text(again, e), "a written matrix does not read back");
    Korvel_Fuzz::Check(e.UB_User == d.UB_User, "the matrix read back differs");
    return 0;
}

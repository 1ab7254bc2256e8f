// Matrix and setting texts of the string utilities: Get_Mat_From_Symb,
// Get_Num_String, Get_Transf and Read_Fract. A matrix read is written back
// by Get_Symb_From_Mat into a text that reads as the same matrix.
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "math/symmetry_text.hpp"

using namespace LTCX_String_Utilities;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LTCX_Math::Mat3<float> m;
    Get_Mat_From_Symb(text, m, "xyz");
    if (!ERR_String) {
        const std::string written = Get_Symb_From_Mat(m, "xyz");
        LTCX_Math::Mat3<float> back;
        Get_Mat_From_Symb(written, back, "xyz");
        Korvel_Fuzz::Check(!ERR_String, "a written matrix reads");
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                Korvel_Fuzz::Check(std::isfinite(m[i][j]), "finite coefficients");
                const float tolerance = 1.0e-4f + 1.0e-6f * std::abs(m[i][j]);
                Korvel_Fuzz::Check(std::abs(back[i][j] - m[i][j]) <= tolerance, "written matrix reads the same");
            }
    }
    LTCX_Math::Vec3<float> v, origin;
    Init_Err_String();
    Get_Num_String(text, v, "xyz");
    Get_Transf(text, m, origin);
    Init_Err_String();
    float value = 0.0f;
    Read_Fract(text, value);
    if (!ERR_String) Korvel_Fuzz::Check(std::isfinite(value), "a fraction read is finite");
    return 0;
}

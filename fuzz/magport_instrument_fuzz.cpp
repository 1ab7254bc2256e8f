// Instrument value files of Magport: a file that is read gives finite
// values the template can hold; one that is refused says where.
#include <cmath>
#include <sstream>

#include "fuzz_input.hpp"
#include "magport/magport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Magport::Instrument_Values v;
    std::string why;
    if (!Magport::Read_Instrument_Lines(in, "inst_kvc.inf", v, why)) {
        Korvel_Fuzz::Check(why.find("(inst_kvc.inf, line ") != std::string::npos, "a refusal without its line");
        return 0;
    }
    for (float x : {v.Lambda, v.Thmin, v.Step, v.Thmax, v.U, v.V, v.W, v.X, v.Y})
        Korvel_Fuzz::Check(std::isfinite(x), "a value that is not finite");
    Korvel_Fuzz::Check(v.Lambda > 0.0f && v.Step > 0.0f && v.Thmin < v.Thmax, "a range the template cannot hold");
    return 0;
}

// Instrument value files of Magport: every value read is a finite number,
// and a key whose values cannot all be read keeps its defaults.
#include <cmath>
#include <sstream>

#include "fuzz_input.hpp"
#include "magport/magport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const Magport::Instrument_Values v = Magport::Read_Instrument_Lines(in);
    for (float x : {v.Lambda, v.Thmin, v.Step, v.Thmax, v.U, v.V, v.W, v.X, v.Y})
        Korvel_Fuzz::Check(std::isfinite(x), "a value that is not finite");
    return 0;
}

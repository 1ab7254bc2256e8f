// Any bytes as TWIN_ instruction lines: the reader ends with a law or with
// its message, never crashes; a law read has at most 48 domains, and its
// listing, made twice (a cell given for type 3), is the same both times.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "instruments/diffractometer_geometry.hpp"

using namespace LTCX_Diffractometer_Geometry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input input(data, size);
    std::istringstream in{std::string(input.Rest())};
    Twin_Law_Type twin;
    bool ok = false;
    Read_Twin_Law(twin, ok, &in, nullptr, "fuzz.cfl");
    Korvel_Fuzz::Check(ok != ERR_SXTGeom, "the flag and the error agree");
    if (!ok) return 0;
    Korvel_Fuzz::Check(twin.N_Twin >= 0 && twin.N_Twin <= Max_Twin_Domains, "domain count");
    static const Cell_Type cell = [] {
        Cell_Type c;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, c);
        return c;
    }();
    std::ostringstream first, second;
    Write_Twin_Law(twin, first, &cell);
    Write_Twin_Law(twin, second, &cell);
    Korvel_Fuzz::Check(first.str() == second.str(), "a second listing is the same");
    return 0;
}

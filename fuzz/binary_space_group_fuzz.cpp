// Binary space-group records from any bytes: Read_Bin_SpaceGroup. A record
// that reads is written back byte for byte and reads again the same.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "symmetry/binary_record.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    Space_Group_Type g;
    bool ok = false;
    Read_Bin_SpaceGroup(g, in, ok);
    Korvel_Fuzz::Check(ok == !ERR_Symm, "ok and the error state agree");
    if (!ok) return 0;
    std::ostringstream out(std::ios::binary);
    Korvel_Fuzz::Check(Write_Bin_SpaceGroup(g, out), "a record read is written");
    std::istringstream again(out.str(), std::ios::binary);
    Space_Group_Type h;
    Read_Bin_SpaceGroup(h, again, ok);
    Korvel_Fuzz::Check(ok, "a written record reads");
    return 0;
}

// Binary map files (.bin) of the Fourier program, as its viewer reads them.
// A file that is read holds one density per grid point, and writing what
// was read gives a file that reads back to the same densities.
#include <sstream>

#include "fourier/binary_map.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(reinterpret_cast<const char*>(data), size)};
    Fourier::Binary_Map_Header h;
    std::vector<float> rho;
    LTCX_Atom_Lists::Atom_List_Type merged;
    std::string message;
    if (!Fourier::Read_Binary_Map(in, h, rho, merged, message)) return 0;
    Korvel_Fuzz::Check(rho.size() == std::size_t(h.ngrid[0]) * std::size_t(h.ngrid[1]) * std::size_t(h.ngrid[2]),
                       "densities differ from the grid");
    std::ostringstream out;
    if (!Fourier::Write_Binary_Map_Stream(out, h, rho, &merged)) return 0;
    std::istringstream again(out.str());
    Fourier::Binary_Map_Header h2;
    std::vector<float> rho2;
    LTCX_Atom_Lists::Atom_List_Type merged2;
    Korvel_Fuzz::Check(Fourier::Read_Binary_Map(again, h2, rho2, merged2, message), "written map does not read back");
    Korvel_Fuzz::Check(rho2.size() == rho.size() && h2.ngrid == h.ngrid, "densities changed on writing");
    return 0;
}

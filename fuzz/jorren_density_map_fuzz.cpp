// Any bytes as an LCF file with a density block: the conversion must end
// with its message, or with a binary map that the Fourier program's reader
// takes back with the grid the block gave and every value finite.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "fourier/binary_map.hpp"
#include "fuzz_input.hpp"
#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = LTCX_Testing::Scratch_Path("jorren_density_map_fuzz");
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string map = (dir / "f.map").string(), bin = (dir / "f.bin").string();
    std::filesystem::remove(bin);
    std::ofstream(map, std::ios::binary) << std::string_view(reinterpret_cast<const char*>(data), size);
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s(kit);
    s.map.map_file_name = map;
    s.map.bin_name = bin;
    const bool ok = Jorren::Read_Density_Map(s);
    Korvel_Fuzz::Check(ok != s.session.error_flag, "result and error flag disagree");
    Korvel_Fuzz::Check(ok == std::filesystem::exists(bin), "a binary map after a failure, or none after success");
    if (ok) {
        std::ifstream in(bin, std::ios::binary);
        Fourier::Binary_Map_Header h;
        std::vector<float> rho;
        LTCX_Atom_Lists::Atom_List_Type merged;
        std::string message;
        Korvel_Fuzz::Check(Fourier::Read_Binary_Map(in, h, rho, merged, message), "converted map not readable");
        Korvel_Fuzz::Check(rho.size() == std::size_t(h.ngrid[0]) * std::size_t(h.ngrid[1]) * std::size_t(h.ngrid[2]),
                           "density count differs from the grid");
        for (float v : rho) Korvel_Fuzz::Check(std::isfinite(v), "density not finite");
    }
    return 0;
}

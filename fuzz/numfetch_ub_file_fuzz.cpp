// Any bytes as the UB-matrix file of a run (-mat, read by Parse_Numfetch_Options
// as the run text names it): a file that reads gives three rows of finite
// values and, when it gives one, a finite wavelength; one that does not
// leaves the numors' own matrix in use.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        const auto d = LTCX_Testing::Scratch_Path("numfetch_ub_fuzz");
        std::filesystem::create_directories(d);
        return (d / "ub.raf").string();
    }();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::ostringstream out;
    auto& console = LTCX_Messages_Console::Console();
    const auto saved = console;
    console.out = &out;
    Numfetch::Numfetch_State st;
    st.Screen = &out;
    Numfetch::Parse_Numfetch_Options(st, "-ins d19 -num 1000 1002 -mat \"" + path + "\"");
    console = saved;
    const auto& o = st.Options;
    if (!o.UB_Read) return 0;
    for (const auto& row : o.UB)
        for (const float v : row) Korvel_Fuzz::Check(std::isfinite(v), "a UB element that is not a number");
    if (o.Wavelength_Read) Korvel_Fuzz::Check(std::isfinite(o.UB_Wavelength), "a wavelength that is not a number");
    return 0;
}

// Sievra's reflection files and its keyword input file: the first byte
// picks the layout (SHELX, free, CIF, powder, input file); a file that
// reads gives arrays of one length and a largest intensity among them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "sievra/sievra.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int layout = data[0] % 5;
    const std::string path =
        LTCX_Testing::Scratch_Path("sievra_fuzz.txt").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    if (layout == 4) {
        LTCX_UI::Recording_Kit kit;
        Sievra::Sievra_State s;
        s.settings.input_file = path;
        Sievra::Read_Sievra_Input(kit, s);
        Korvel_Fuzz::Check(s.settings.error_flag == 0 ||
                               !kit.Calls_Named("Show_Message_Box").empty(),
                           "a refused input file without its message");
        std::filesystem::remove(path);
        return 0;
    }
    Sievra::Sievra_Settings st;
    st.format_code = layout < 3 ? layout : 0;
    st.powder = layout == 3;
    Sievra::Sievra_Reflections r;
    std::string error;
    const bool ok = Sievra::Read_Reflection_File(path, st, r, error);
    std::filesystem::remove(path);
    if (!ok) {
        Korvel_Fuzz::Check(!error.empty(), "a refused file without its message");
        return 0;
    }
    const std::size_t n = std::size_t(r.count);
    Korvel_Fuzz::Check(r.hkl.size() == n && r.intensity.size() == n && r.sigma.size() == n && r.good.size() == n,
                       "reflection arrays");
    for (std::size_t i = 0; i < n; ++i) Korvel_Fuzz::Check(r.intensity[i] <= r.largest || !(r.intensity[i] == r.intensity[i]), "largest");
    return 0;
}

// Structure files as Ionwise treats them: the first byte chooses LCF or CIF,
// the rest is the file. The run ends in 0 or 1, never by an exception; a
// run that succeeds has written its BVEL line with a grid of three five-digit
// numbers, and a cell edge beyond what that line holds is always refused.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "ionwise/ionwise.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    Korvel_Fuzz::Input in(data, size);
    const bool cif = in.Byte() & 1;
    static const fs::path dir = LTCX_Testing::Scratch_Path("ionwise_fuzz");
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string code = (dir / "f").string();
    for (const char* ext : {".lcf", ".cif", ".fch", "_fch.lcf"}) fs::remove(code + ext, ec);
    std::ofstream(code + (cif ? ".cif" : ".lcf"), std::ios::binary) << in.Rest();

    Ionwise::Ionwise_State st;
    std::ostringstream console;
    std::istringstream keyboard;
    st.Console = &console;
    st.Input = &keyboard;
    const int status = Ionwise::Run_Ionwise(st, std::vector<std::string>{code, "--no-wait"});
    Korvel_Fuzz::Check(status == 0 || status == 1, "exit status");
    if (status == 0) {
        for (int k = 0; k < 3; ++k)
            Korvel_Fuzz::Check(st.Cell.lengths[k] <= Ionwise::Max_Cell_Length, "cell edge beyond the BVEL grid");
        std::ifstream lcf(code + "_fch.lcf");
        std::string line;
        bool found = false;
        while (std::getline(lcf, line))
            if (line.rfind("BVEL ", 0) == 0) {
                found = true;
                std::istringstream grid(line.substr(5, 15));
                long n[3] = {-1, -1, -1};
                grid >> n[0] >> n[1] >> n[2];
                for (long v : n) Korvel_Fuzz::Check(v >= 0 && v <= 99999, "BVEL grid");
            }
        Korvel_Fuzz::Check(found, "no BVEL line after a run that succeeded");
    }
    fs::remove_all(dir, ec);
    return 0;
}

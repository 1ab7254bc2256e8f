// Any bytes as a fitting input file, read as constant-wavelength and as
// time-of-flight jobs: no crash, and a refusal always says where.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/fitter/quenta_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_pik_fuzz");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "f.pik";
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    for (const bool tof : {false, true}) {
        const Spectrel::Pik_Read r = tof ? Spectrel::Read_Tof_Pik(file) : Spectrel::Read_Cw_Pik(file);
        if (!r.ok()) Korvel_Fuzz::Check(r.error.find(", line ") != std::string::npos, "a refusal without its line");
        for (const auto& j : r.cw) Korvel_Fuzz::Check(int(j.peaks.size()) == j.npeak && j.nbac <= 100, "a job out of shape");
        for (const auto& j : r.tof) Korvel_Fuzz::Check(int(j.peaks.size()) == j.npeak && j.nbac <= 60, "a job out of shape");
    }
    std::filesystem::remove_all(dir);
    return 0;
}

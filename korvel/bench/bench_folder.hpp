// The scratch folder a control-file benchmark reads in: small dimensions
// and the data files bench1.dat ... benchN.dat its control file names.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include "math/tests/process_scratch.hpp"

namespace Korvel::Bench {

inline void Enter_Bench_Folder(const std::string& name, int data_files) {
    const std::filesystem::path folder = LTCX_Testing::Process_Scratch() / name;
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::ofstream("korvel.dim") << "MaxPOINT=1000 !\nMaxREFLX=1000 !\nMaxPARAM=100 !\nMaxOVERL=100 !\n";
    for (int n = 1; n <= data_files; ++n) std::ofstream("bench" + std::to_string(n) + ".dat") << "1\n";
}

}  // namespace Korvel::Bench

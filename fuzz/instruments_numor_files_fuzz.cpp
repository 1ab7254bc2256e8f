// Any bytes as a numor file of one of the powder instruments (the first
// byte chooses the reader) or as a calibration file: every reader ends
// normally or with its message, never crashes, and a numor read without a
// message has arrays of the sizes it declares.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "instruments/vintor_instrm_data.hpp"

using namespace LTCX_Vintor_Instrm_Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input input(data, size);
    const int reader = input.Byte() % 10;
    static const std::string file = LTCX_Testing::Scratch_Path("ltcx_numor_fuzz").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input.Rest();
    static const char* const names[] = {"VR1", "VR2", "VR3", "VR5", "VR0"};
    if (reader < 5) {
        Powder_Numor n;
        Read_Powder_Numor(file, names[reader], n, reader % 2 == 1 && input.Rest().size() % 3 == 0);
        if (!ERR_InstrmData && n.Counts.Allocated())
            Korvel_Fuzz::Check(n.Counts.v.size() == std::size_t(n.Counts.rows) * std::size_t(n.Counts.cols),
                               "counts of another size");
    } else if (reader == 5) {
        Numor_Info info;
        Read_Numor_Info_VR0(file, info);
        Korvel_Fuzz::Check(info.Optics.Names.size() == info.Optics.Values.size(), "names and values");
    } else {
        Calibration_Detector_Type c;
        static const char* const calibrated[] = {"VR1", "VR3", "VR5", "VR0"};
        Read_Calibration_File(file, calibrated[reader - 6], c);
        if (!ERR_InstrmData)
            Korvel_Fuzz::Check(c.Effic.v.size() == std::size_t(c.Num_Det) * std::size_t(c.Num_Points), "calibration");
    }
    ::unlink(file.c_str());
    return 0;
}

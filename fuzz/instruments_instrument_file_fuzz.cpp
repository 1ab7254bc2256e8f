// Any bytes as an instrument definition file: the reader ends normally or
// with its message, never crashes, and an instrument read without a message
// has efficiencies of the sizes it declares; its keyword form, when every
// line of it is short enough to be read whole, reads back without a message
// and gives the same detector and motors.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "instruments/vintor_instrm_data.hpp"

using namespace LTCX_Vintor_Instrm_Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input input(data, size);
    static const std::string file = LTCX_Testing::Scratch_Path("ltcx_instrument_fuzz").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input.Rest();
    Read_Current_Instrm(file);
    if (!ERR_InstrmData) {
        const Diffractometer_Type& d = Instrm_Data.Current_Instrm;
        Korvel_Fuzz::Check(d.Alphas.v.size() == std::size_t(d.Alphas.rows) * std::size_t(d.Alphas.cols), "alphas");
        Korvel_Fuzz::Check(d.Num_Ang <= 15 && d.Num_Disp <= 10, "motor counts");
        std::ostringstream listing, keywords;
        Write_Current_Instrm_Data(&listing);
        Write_Current_Instrm_Data(&keywords, true);
        bool short_lines = true;
        std::istringstream lines(keywords.str());
        for (std::string l; std::getline(lines, l);) short_lines = short_lines && l.size() <= 120;
        if (short_lines) {
            const Diffractometer_Type before = d;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << keywords.str();
            Read_Current_Instrm(file);
            Korvel_Fuzz::Check(!ERR_InstrmData, "the keyword form reads back");
            const Diffractometer_Type& after = Instrm_Data.Current_Instrm;
            Korvel_Fuzz::Check(after.Np_Horiz == before.Np_Horiz && after.Np_Vert == before.Np_Vert &&
                                   after.Num_Ang == before.Num_Ang && after.Num_Disp == before.Num_Disp &&
                                   after.Ipsd == before.Ipsd && after.Has_Range_Time == before.Has_Range_Time,
                               "the keyword form keeps the instrument");
        }
    }
    ::unlink(file.c_str());
    return 0;
}

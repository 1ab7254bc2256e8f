// Fuzz target of the SIM_ANN block reader: the bytes are the file's text.
// A block read without failure has its lines; the checks and the listing
// take whatever it read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "annealing/simann_listings.hpp"
#include "annealing/simulated_annealing.hpp"
#include "formats/structure_records.hpp"
#include "fuzz_input.hpp"

using namespace LTCX_Simulated_Annealing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LTCX_Structure_Files::File_Lines_Type file;
    LTCX_Structure_Files::Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data), size), file, "fuzz");
    Init_Err_SimAnn();
    SimAnn_Conditions_Type c;
    Set_SimAnn_Conditions(file, c);
    Korvel_Fuzz::Check(ERR_SimAnn_Mess.size() == 150, "message of 150 characters");
    Korvel_Fuzz::Check(c.cost_function_name.size() <= 60, "cost-function name of at most 60 characters");
    if (!ERR_SimAnn) {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        Korvel_Fuzz::Check(text.find("SIM_ANN") != std::string_view::npos, "a block has its header");
    }
    std::ostringstream listing;
    Write_SimAnn_Conditions(listing, c);
    State_Vector_Type vs;
    vs.npar = 2;
    vs.high_lim[0] = vs.high_lim[1] = 1.0f;
    Check_SimAnn_State(c, vs);
    if (!ERR_SimAnn) {
        Korvel_Fuzz::Check(c.nm_cycl >= 2 && c.num_therm >= 0 && c.num_therm < c.nm_cycl, "checked cycles");
        Korvel_Fuzz::Check(c.anneal > 0.001f && c.t_ini > 0.0f && c.accept > 0.0f, "checked defaults");
    }
    return 0;
}

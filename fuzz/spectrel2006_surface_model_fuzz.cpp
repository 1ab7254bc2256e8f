// The text form of the plotter's 3D model: a text that reads is written
// and read back to the same model; a refused one names its line.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "ui/surface_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    LTCX_UI::Surface_Model m;
    std::string why;
    if (!LTCX_UI::Read_Surface_Model(in, m, why)) {
        Korvel_Fuzz::Check(why.rfind("line ", 0) == 0, "a refusal without its line");
        return 0;
    }
    Korvel_Fuzz::Check(m.vertices.size() <= std::size_t(m.max_vertices), "more vertices than the store holds");
    Korvel_Fuzz::Check(m.facets.size() <= std::size_t(m.max_facets), "more facets than the store holds");
    std::stringstream io;
    LTCX_UI::Write_Surface_Model(io, m);
    LTCX_UI::Surface_Model back;
    Korvel_Fuzz::Check(LTCX_UI::Read_Surface_Model(io, back, why), "a written model does not read back");
    Korvel_Fuzz::Check(back.vertices.size() == m.vertices.size() && back.facets.size() == m.facets.size() &&
                           back.labels.size() == m.labels.size() && back.rods.size() == m.rods.size(),
                       "the model read back differs");
    return 0;
}

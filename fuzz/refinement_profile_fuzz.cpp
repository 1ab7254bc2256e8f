// Any bytes as a refinement's profile file: the reader accepts it with
// every table within its limits, or refuses it with a message naming the
// file and a line.
#include <cstdint>
#include <sstream>

#include "fuzz_input.hpp"
#include "patterns/refinement_profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    std::istringstream text(std::string(in.Rest()));
    LTCX_Diffraction_Patterns::Prf_Profile prf;
    std::string message;
    const bool old_layout = in.Rest().find("\n3111") != std::string_view::npos;
    const bool ok = old_layout ? LTCX_Diffraction_Patterns::Read_Prf_Old_Layout(text, "f.prf", prf, message)
                               : LTCX_Diffraction_Patterns::Read_Prf_Profile(text, "f.prf", prf, message);
    if (ok) {
        Korvel_Fuzz::Check(prf.nphases >= 1 && prf.nphases <= LTCX_Diffraction_Patterns::Prf_Max_Phases, "phases");
        Korvel_Fuzz::Check(prf.excluded.size() <= std::size_t(LTCX_Diffraction_Patterns::Prf_Max_Excluded), "regions");
        Korvel_Fuzz::Check(prf.x.size() == std::size_t(prf.npts), "point count");
        Korvel_Fuzz::Check(prf.form == (old_layout ? 1 : prf.form) && prf.form != 0, "form");
    } else {
        Korvel_Fuzz::Check(message.find("(f.prf, line ") != std::string::npos, "a refusal names the file and line");
    }
    return 0;
}

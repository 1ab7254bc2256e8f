// Any bytes as the plotter's preferences file: the reader ends with success
// and no message, or with the message of the section that failed.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "spectrel2006/spectrel2006.hpp"

using namespace Spectrel2006;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto state = std::make_unique<S_State>();
    S_State& s = *state;
    Set_Default_Preferences(s.prefs);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int ierr = 1;
    std::string msg;
    Read_Preferences(s, in, ierr, msg, false, "sprl050.set");
    Korvel_Fuzz::Check(ierr == 0 || ierr == -1, "status 0 or -1");
    Korvel_Fuzz::Check(ierr == 0 ? msg.empty() : msg.rfind("Error reading ", 0) == 0, "a section's message");
    Korvel_Fuzz::Check(ierr == 0 || msg.find(" (sprl050.set, line ") != std::string::npos, "a refusal names its line");
    return 0;
}

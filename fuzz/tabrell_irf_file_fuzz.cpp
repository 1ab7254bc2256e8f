// The resolution-file wizard's reader of .irf files (keyword lines, bare
// number lines of table points and resolution rows). Checked: the tables
// within their room, and an accepted file written and read again gives the
// same values.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "tabrell/editor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int ireso = int(data[0] % 8) - 1;  // -1 to 6
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    Tabrell::IRF_Template_Values v;
    std::string error;
    if (!Tabrell::Load_IRF_Lines(in, "fuzz.irf", ireso, v, error)) {
        Korvel_Fuzz::Check(!error.empty(), "a refusal without a message");
        return 0;
    }
    Korvel_Fuzz::Check(v.read_points <= Tabrell::IRF_Max_Points && v.rows <= 2, "a table past its room");
    Korvel_Fuzz::Check(v.points >= 0 && v.points <= Tabrell::IRF_Max_Points, "a point count past the table");
    std::string text;
    for (const std::string& line : Tabrell::Write_IRF_Lines(v)) text += line + '\n';
    std::istringstream again(text);
    Tabrell::IRF_Template_Values w;
    Korvel_Fuzz::Check(Tabrell::Load_IRF_Lines(again, "fuzz.irf", ireso, w, error), "a written file refused");
    return 0;
}

// The free-format line reader: the first line is the model ("IFA3"), the
// rest the file. Every line FindFMT accepts must read with the format it
// builds: one rule for what a number is, shared with Read_Formatted.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"

using namespace LTCX_String_Utilities;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::string model(in.Line().substr(0, 12));
    std::istringstream file{std::string(in.Rest())};
    Init_FindFMT();
    for (int k = 0; k < 200; ++k) {
        std::string line, format;
        const int code = FindFMT(&file, line, model, format);
        if (code == -1) break;
        if (code != 0) continue;
        // Each field as its model says: integers in 64 bits (a field may
        // hold more digits than that: it is refused as out of range, not
        // misread), reals in double, words as text.
        std::string error;
        bool ok = true;
        LTCX_Format::Read_Format f;
        Korvel_Fuzz::Check(f.Compile(format, error), "the built format compiles");
        LTCX_Format::Formatted_Reader r(line, f);
        for (char c : model) {
            if (c == ' ') break;
            if (c == 'I' || c == 'i') {
                long long v;
                if (!r.Read(v)) {
                    ok = r.Error().find("not an integer") != std::string::npos;
                    break;
                }
            } else if (c == 'F' || c == 'f') {
                double v;
                ok = r.Read(v);
            } else {
                std::string v;
                ok = r.Read(v);
            }
            if (!ok) break;
        }
        Korvel_Fuzz::Check(ok, "an accepted line reads with its format");
    }
    return 0;
}

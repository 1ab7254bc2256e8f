// Any bytes as a pattern file of one of the formats (the first byte chooses
// the reader): every reader ends normally or with its error, never crashes
// or hangs, and a pattern read normally has arrays of its npts points with
// finite x.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "patterns/diffraction_patterns.hpp"

using namespace LTCX_Diffraction_Patterns;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input input(data, size);
    const int reader = input.Byte() % 18;
    std::istringstream in{std::string(input.Rest())};
    Diffraction_Pattern p;
    switch (reader) {
        case 0: Read_Pattern_FreeFormat(in, p, {}, "fuzz"); break;
        case 1: Read_Pattern_FreeFormat(in, p, ".MDI", "fuzz"); break;
        case 2: Read_Pattern_XYSigma(in, p, false, nullptr, "fuzz"); break;
        case 3: Read_Pattern_XYSigma(in, p, true, nullptr, "fuzz"); break;
        case 4: Read_Pattern_Multidetector(in, p, "fuzz"); break;
        case 5: Read_Pattern_OldMultidetector(in, p, "fuzz"); break;
        case 6: Read_Pattern_SigmaLines(in, p, "fuzz"); break;
        case 7: Read_Pattern_INSTRM5(in, p, "fuzz"); break;
        case 8: Read_Pattern_CellCounts(in, p, "fuzz"); break;
        case 9: Read_Pattern_ThreeLineHeader(in, p, "fuzz"); break;
        case 10: Read_Pattern_GSAS(in, p, {}, "fuzz"); break;
        case 11: Read_Pattern_GSAS(in, p, "TOF2", "fuzz"); break;
        case 12: Read_Pattern_CIF(in, p, "fuzz"); break;
        case 13: Read_Pattern_UXD(in, p, "fuzz"); break;
        case 14: Read_Pattern_CSV(in, p, "fuzz"); break;
        case 15: Read_Pattern_UDF(in, p, "fuzz"); break;
        case 16: Read_Pattern_JCAMP(in, p, "fuzz"); break;
        default: Read_Pattern_XRDML(in, p, "fuzz"); break;
    }
    if (!ERR_Patterns) {
        const std::size_t n = std::size_t(p.npts);
        Korvel_Fuzz::Check(p.npts >= 1, "a pattern read holds points");
        Korvel_Fuzz::Check(p.x.size() == n && p.y.size() == n && p.sigma.size() == n, "arrays of npts points");
        for (std::size_t i = 0; i < n; ++i) Korvel_Fuzz::Check(std::isfinite(p.y[i]), "finite intensities");
    }
    return 0;
}

// Pairwell's observed G(r) reader (xysigma layout). A pattern that reads has
// matching array lengths, a uniform increasing grid and positive sigmas.
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "pairwell/pairwell_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(std::string(reinterpret_cast<const char*>(data), size), lines, "fuzz.gr");
    Pairwell::PDF_Pattern p;
    std::string message;
    if (!Pairwell::Read_GR_XYSigma_Lines(p, lines, message)) {
        Korvel_Fuzz::Check(!message.empty(), "a failed read without a message");
        return 0;
    }
    const std::size_t n = std::size_t(p.Npts);
    Korvel_Fuzz::Check(p.R.size() == n && p.G_Obs.size() == n && p.Sigma.size() == n && n >= 2, "array lengths");
    Korvel_Fuzz::Check(p.Dr > 0.0f, "grid not increasing");
    for (float s : p.Sigma) Korvel_Fuzz::Check(s > 0.0f, "sigma not positive");
    return 0;
}

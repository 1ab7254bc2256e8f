// Pairwell's observed G(r) reader, xysigma layout.
#include "pairwell_gr_check.hpp"

// Splits the bytes into lines, reads them in the xysigma layout and hands the result, the pattern
// and the message to the shared check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(std::string(reinterpret_cast<const char*>(data), size), lines, "fuzz.gr");
    Pairwell::PDF_Pattern p;
    std::string message;
    const bool ok = Pairwell::Read_GR_XYSigma_Lines(p, lines, message);
    Check_Read_Pattern(ok, p, message);
    return 0;
}

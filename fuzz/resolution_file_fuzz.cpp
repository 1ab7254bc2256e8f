// Instrument resolution files in each layout: the first byte picks the
// layout and the bank, the rest is the file. A read either succeeds with
// tables of equal length or names a line inside the file.
#include <string>

#include "fuzz_input.hpp"
#include "patterns/resolution_file.hpp"

namespace R = LTCX_Resolution_File;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const unsigned pick = in.Byte();
    const R::Layout layout = pick % 3 == 0 ? R::Layout::Angular : pick % 3 == 1 ? R::Layout::Table : R::Layout::Time_Of_Flight;
    const int bank = int(pick / 3) % 4;
    const std::string text(in.Rest());
    R::Resolution_File r;
    const R::Read_Error e = R::Read_Text(text, "fuzz.irf", layout, bank, r);
    Korvel_Fuzz::Check(r.tth.size() == r.hg.size() && r.hg.size() == r.hl.size(), "table columns of one length");
    if (e) Korvel_Fuzz::Check(e.file == "fuzz.irf" && e.line >= 1, "an error names the file and a line");
    return 0;
}

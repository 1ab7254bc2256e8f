// Instrument resolution files in each layout: the first byte picks the
// layout, the bank and the keyword match, the rest is the file. A read
// either succeeds with tables of equal length or names a line inside the
// file; the keyword lines come in file order, each its keyword's text.
#include <sstream>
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

    const R::Match match = pick / 12 % 3 == 0 ? R::Match::Upper_Case : pick / 12 % 3 == 1 ? R::Match::Any_Case : R::Match::First_Word;
    std::istringstream stream(text);
    R::Position at;
    R::Lines lines(stream, at, 132);
    R::Keyword_Line l;
    int last = 0;
    while (R::Next_Keyword_Line(lines, match, l)) {
        Korvel_Fuzz::Check(l.number > last && l.text.size() <= 132, "lines counted and cut");
        Korvel_Fuzz::Check(l.key == R::Keyword::None || l.text.size() >= R::Name(l.key).size(), "a keyword in its line");
        last = l.number;
        if (l.key == R::Keyword::LISTSIGGAM) {
            float v[6];
            R::Values_Over_Lines(lines, v);
            last = lines.Number();
        }
    }
    return 0;
}

// Text files as users keep them, for the tests of the editor window's save:
// each encoding, line end and byte-order mark, and where the line a test
// edits stands in the bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Latin1 {

struct Editor_File {
    const char* name;
    std::string bytes;
    bool latin1;       // not UTF-8
    std::size_t line;  // the CELL line (from 0)
};

inline std::vector<Editor_File> Editor_Files() {
    return {
        {"Latin-1, LF", "Title \xB5m \xC5\xA0spinel\nCELL 8.083\xA0 8.083\nATOM Mg\xA0 0 0 0\n", true, 1},
        {"Latin-1, CR LF", "Title \xB5m \xC5\xA0spinel\r\nCELL 8.083\xA0 8.083\r\nATOM Mg\r\n", true, 1},
        {"UTF-8, LF", "Title \xC2\xB5m \xC3\x85\xC2\xA0x\nCELL 8.083\nATOM Mg\n", false, 1},
        {"UTF-8 with a byte-order mark, CR LF", "\xEF\xBB\xBFTitle \xC3\x85\r\nCELL 8.083\r\nATOM Mg\r\n", false, 1},
        {"CR", "Title\rCELL 8.083\rATOM Mg\r", false, 1},
        {"mixed", "Title\r\nCELL 8.083\nATOM Mg\rEND\r\n", false, 1},
        {"no final line end", "Title\nCELL 8.083\nATOM \xC5", true, 1},
        {"empty lines", "\n\nCELL 8.083\n\n", false, 2},
    };
}

// The text the tests put on the CELL line (UTF-8): an angstrom sign and a
// no-break space.
inline constexpr std::string_view Edited_Line = "CELL 9.0\xC2\xA0\xC3\x85";

// Line k of a file's bytes: where its text starts, its length and that of its end.
struct Span {
    std::size_t start = 0, text = 0, end = 0;
};
inline Span Line_Span(std::string_view bytes, std::size_t k) {
    std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (std::size_t line = 0;; ++line) {
        const std::size_t at = bytes.find_first_of("\r\n", start);
        const std::size_t text = (at == std::string_view::npos ? bytes.size() : at) - start;
        const std::size_t end = at == std::string_view::npos ? 0 : (bytes.substr(at, 2) == "\r\n" ? 2 : 1);
        if (line == k) return {start, text, end};
        start += text + end;
    }
}

// The file after a save with its CELL line edited to Edited_Line: those
// bytes in the file's encoding, every other byte as it was.
inline std::string With_Edited_Line(const Editor_File& f) {
    const Span s = Line_Span(f.bytes, f.line);
    std::string out = f.bytes;
    out.replace(s.start, s.text, f.latin1 ? std::string("CELL 9.0\xA0\xC5") : std::string(Edited_Line));
    return out;
}

}  // namespace LTCX_Latin1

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
    // The bytes after the CELL line's edit, where they are not found by
    // replacing that line's bytes as they stand (UTF-16).
    std::string after_edit = {};
};

// UTF-16 with its byte-order mark, little- or big-endian, of a UTF-8 text.
inline std::string Utf16_File(std::string_view utf8, bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        unsigned c = b, n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > 1) c = b & (0xFF >> (n + 1));
        for (unsigned k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        auto unit = [&](unsigned u) {
            out.push_back(char(big ? u >> 8 : u & 0xFF));
            out.push_back(char(big ? u & 0xFF : u >> 8));
        };
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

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
        {"a line of 200,000 characters", "Title " + std::string(200000, 'x') + "\nCELL 8.083\nATOM Mg\n", false, 1},
        {"NUL bytes", std::string("Title\0x\nCELL 8.083\nATOM\0Mg\0\n", 26), false, 1},
        {"tabs", "Title\tx\nCELL\t8.083\t8.083\n\tATOM Mg\t\n", false, 1},
        // C3 A9 reads as UTF-8, the lone B5 does not: the file is Latin-1.
        {"Latin-1 with a pair that reads as UTF-8", "Ren\xC3\xA9 \xB5m\nCELL 8.083\nATOM \xC3\xA9\n", true, 1},
        // Characters an editor may take for line or paragraph breaks.
        {"UTF-8 line and paragraph separators, form feed", "Title \xE2\x80\xA8x\xE2\x80\xA9y\fz\x0B\nCELL 8.083\nATOM\xC2\x85 Mg\n",
         false, 1},
        // UTF-16 (Notepad's "Unicode"): a character beyond the first plane
        // (a surrogate pair) and CR LF ends.
        {"UTF-16 little-endian, CR LF", Utf16_File("Title \xC3\x85 \xF0\x9D\x9B\xBC\r\nCELL 8.083\r\nATOM Mg\r\n", false), false, 1,
         Utf16_File("Title \xC3\x85 \xF0\x9D\x9B\xBC\r\nCELL 9.0\xC2\xA0\xC3\x85\r\nATOM Mg\r\n", false)},
        {"UTF-16 big-endian, LF", Utf16_File("Title \xC3\x85\nCELL 8.083\nATOM Mg", true), false, 1,
         Utf16_File("Title \xC3\x85\nCELL 9.0\xC2\xA0\xC3\x85\nATOM Mg", true)},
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
    if (!f.after_edit.empty()) return f.after_edit;
    const Span s = Line_Span(f.bytes, f.line);
    std::string out = f.bytes;
    out.replace(s.start, s.text, f.latin1 ? std::string("CELL 9.0\xA0\xC5") : std::string(Edited_Line));
    return out;
}

}  // namespace LTCX_Latin1

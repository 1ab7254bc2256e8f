// Texts of files written in the single-byte Latin-1 (Windows 1252) page
// and the UTF-8 the programs hold in memory: the angstrom and degree signs
// of axis titles, accented names in settings files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Latin1 {

// True when the bytes form well-made UTF-8 (plain ASCII included).
bool Is_Utf8(std::string_view text);
// Each byte 0x80-0xFF becomes its two-byte UTF-8 form.
std::string Latin1_To_Utf8(std::string_view text);
// A line read from a file: kept when it already is UTF-8, else taken as
// Latin-1 (a file saved by a newer editor reads as well as an old one).
std::string File_Text_To_Utf8(std::string_view text);
// Characters U+0080-U+00FF become their single byte; any other character
// beyond ASCII (and any malformed byte) becomes '?'.
std::string Utf8_To_Latin1(std::string_view text);

// UTF-16 code units (two bytes each, big-endian when `big`) as UTF-8, a
// lone surrogate as U+FFFD; and UTF-8 as UTF-16, a malformed byte as '?'.
std::string Utf16_To_Utf8(std::string_view bytes, bool big);
std::string Utf8_To_Utf16(std::string_view text, bool big);

// A text file in an editor: its text as UTF-8 with one '\n' a line end, and
// the file's own bytes line by line, for a save to give back every line
// the user did not edit as it stood: its encoding, its line end (LF, CR LF
// or CR, each line its own), a byte-order mark, a last line without one.
struct Editor_Text {
    std::string utf8;
    bool latin1 = false;  // the file was not UTF-8
    std::string bom;      // the byte-order mark it began with, or empty
    // 1: UTF-16 little-endian, 2: big-endian, as its byte-order mark
    // (FF FE, FE FF) says; its lines and ends are then those code units.
    int utf16 = 0;
    // Line k of the file (k from 0) without its end, and the end: "\n",
    // "\r\n", "\r", or empty for the last (after a final line end, an
    // empty last line).
    std::vector<std::string> lines, ends;
};
Editor_Text Text_For_Editor(std::string_view bytes);
// The bytes a save writes: the file's own bytes when the text is what the
// editor first held (`shown`); else each line of the edited text that is a
// line of the file, matched in order (a longest common run of lines), as
// the file had it, and every other line in the file's encoding, with the
// end of the line it replaces or of the line before it.
std::string Bytes_For_File(std::string_view edited, std::string_view shown, const Editor_Text& form,
                           std::string_view original);

}  // namespace LTCX_Latin1

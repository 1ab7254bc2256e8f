// Texts of files written in the single-byte Latin-1 (Windows 1252) page
// and the UTF-8 the programs hold in memory: the angstrom and degree signs
// of axis titles, accented names in settings files.
#pragma once

#include <string>
#include <string_view>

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

// A text file in an editor: its bytes as UTF-8 with one '\n' a line end,
// and the encoding and line ends it had, for a save to give them back.
struct Editor_Text {
    std::string utf8;
    bool latin1 = false;  // the file was not UTF-8
    bool crlf = false;    // its first line ended in CR LF
};
Editor_Text Text_For_Editor(std::string_view bytes);
// The bytes a save writes: the file's own bytes when the text is what the
// editor first held (`shown`), else the text in the file's encoding and
// with its line ends.
std::string Bytes_For_File(std::string_view edited, std::string_view shown, const Editor_Text& form,
                           std::string_view original);

}  // namespace LTCX_Latin1

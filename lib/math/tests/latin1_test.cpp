#include "math/latin1.hpp"

#include "math/tests/editor_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LTCX_Latin1;

TEST(Latin1, AxisSignsBothWays) {
    // Angstrom 0xC5 is U+00C5 (C3 85), degree 0xB0 is U+00B0 (C2 B0).
    const std::string latin = "d (\xC5) 2T(\xB0)", utf8 = "d (\xC3\x85) 2T(\xC2\xB0)";
    EXPECT_EQ(Latin1_To_Utf8(latin), utf8);
    EXPECT_EQ(Utf8_To_Latin1(utf8), latin);
    EXPECT_EQ(File_Text_To_Utf8(latin), utf8);
    EXPECT_EQ(File_Text_To_Utf8(utf8), utf8);  // already UTF-8: kept
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    EXPECT_TRUE(Is_Utf8(Latin1_To_Utf8(all)));
    EXPECT_EQ(Utf8_To_Latin1(Latin1_To_Utf8(all)), all);
}

TEST(Latin1, OutsideThePageAndMalformed) {
    EXPECT_EQ(Utf8_To_Latin1("\xE2\x82\xAC" "5"), "?5");  // the euro sign has no Latin-1 byte
    EXPECT_EQ(Utf8_To_Latin1("a\xC3"), "a?");           // cut character
    EXPECT_FALSE(Is_Utf8("\xC0\x80"));                   // overlong form
    EXPECT_TRUE(Is_Utf8("plain"));
}

namespace {

// The editor's text with line k replaced, removed or a line put before it.
std::string With_Line(const std::string& utf8, std::size_t k, std::string_view text, char how) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = utf8.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(utf8.substr(start, nl - start));
    lines.push_back(utf8.substr(start));
    if (how == 'r') lines[k] = std::string(text);
    if (how == 'd') lines.erase(lines.begin() + long(k));
    if (how == 'i') lines.insert(lines.begin() + long(k), std::string(text));
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace

// A save after one line is edited, removed or added gives back every other
// byte of the file as it stood: its encoding (Latin-1 micro, angstrom and
// no-break spaces), its byte-order mark and each line's own end.
TEST(EditorText, SaveChangesOnlyTheEditedLine) {
    for (const Editor_File& c : Editor_Files()) {
        SCOPED_TRACE(c.name);
        const Editor_Text form = Text_For_Editor(c.bytes);
        EXPECT_EQ(form.latin1, c.latin1);
        EXPECT_EQ(File_Text_To_Utf8(form.utf8), form.utf8);
        // No edit: the file's bytes.
        EXPECT_EQ(Bytes_For_File(form.utf8, form.utf8, form, c.bytes), c.bytes);
        // The CELL line replaced by a text with an angstrom sign.
        const std::size_t k = c.line;
        const Span cell = Line_Span(c.bytes, k);
        EXPECT_EQ(Bytes_For_File(With_Line(form.utf8, k, Edited_Line, 'r'), form.utf8, form, c.bytes),
                  With_Edited_Line(c));
        if (!c.after_edit.empty()) continue;  // its lines are not found by their bytes
        // The line removed, with its end.
        std::string want = c.bytes;
        want.erase(cell.start, cell.text + cell.end);
        EXPECT_EQ(Bytes_For_File(With_Line(form.utf8, k, "", 'd'), form.utf8, form, c.bytes), want);
        // A line put before it takes the end of the line before.
        const Span before = Line_Span(c.bytes, k - 1);
        want = c.bytes;
        want.insert(cell.start, "WAVE 1.54" + c.bytes.substr(before.start + before.text, before.end));
        EXPECT_EQ(Bytes_For_File(With_Line(form.utf8, k, "WAVE 1.54", 'i'), form.utf8, form, c.bytes), want);
    }
    // A UTF-16 file shows its characters (a surrogate pair as one), its
    // line ends as '\n'.
    EXPECT_EQ(Text_For_Editor(Utf16_File("A \xC3\x85\r\n\xF0\x9D\x9B\xBC", false)).utf8, "A \xC3\x85\n\xF0\x9D\x9B\xBC");
    EXPECT_EQ(Text_For_Editor(Utf16_File("A\rB", true)).utf8, "A\nB");
    // A file of only a byte-order mark: the line typed follows its mark.
    for (const std::string& only : {std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE"), std::string("\xFE\xFF")}) {
        const Editor_Text bare = Text_For_Editor(only);
        EXPECT_EQ(bare.utf8, "");
        EXPECT_EQ(Bytes_For_File("CELL 9\n", "", bare, only),
                  only.size() == 3 ? only + "CELL 9\n" : Utf16_File("CELL 9\n", only[0] == '\xFE'));
    }
    // Text typed after a last line without an end: the line gets the
    // file's line end, the new last line none.
    const std::string crlf = "a\r\nb";
    const Editor_Text form = Text_For_Editor(crlf);
    EXPECT_EQ(Bytes_For_File("a\nb\nc", form.utf8, form, crlf), "a\r\nb\r\nc");
    EXPECT_EQ(Bytes_For_File("a\nb\n", form.utf8, form, crlf), "a\r\nb\r\n");
    // Two edits far apart in 50,000 lines: every line between keeps its bytes.
    std::string big, edited;
    for (int i = 0; i < 50000; ++i) big += "line " + std::to_string(i) + (i % 3 ? "\xA0\r\n" : "\r\n");
    const Editor_Text large = Text_For_Editor(big);
    edited = With_Line(With_Line(large.utf8, 10, "first", 'r'), 40000, "second", 'i');
    std::string want = big;
    const Span at40000 = Line_Span(big, 39999), at10 = Line_Span(big, 10);
    want.insert(at40000.start + at40000.text + at40000.end, "second\r\n");
    want.replace(at10.start, at10.text, "first");
    EXPECT_EQ(Bytes_For_File(edited, large.utf8, large, big), want);
}

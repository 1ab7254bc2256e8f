/*
 * Compares the text helpers with literal results: case, packing, counting, positions, replacement,
 * sets, file names, quoting and unit numbers. Positions count from 1, and helpers that keep a
 * text's length fill the rest with blanks. Failures show in the shared flag ERR_String, so a test
 * that provokes one calls Init_Err_String before its next check and again at its end. Claimed unit
 * numbers also outlive a call, so the last test gives back all it claims.
 */
#include "math/string_utilities.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace LTCX_String_Utilities;

TEST(StringCase, ConvertsOnlyAsciiLettersAndKeepsTheLength) {
    EXPECT_EQ(U_Case("abc xyz"), "ABC XYZ");
    EXPECT_EQ(L_Case("ABC xYz 1!"), "abc xyz 1!");
    EXPECT_EQ(U_Case("\xe9t\xe9  "), "\xe9T\xe9  ");  // bytes beyond 127 unchanged, length kept
    std::string s = "Fe1 o2";
    UCase(s);
    EXPECT_EQ(s, "FE1 O2");
    LCase(s);
    EXPECT_EQ(s, "fe1 o2");
}

TEST(StringPack, RemovesBlanksAndPadsToTheTrimmedLength) {
    // Without its trailing blanks the text is 7 characters long; the 3 letters are therefore
    // followed by 4 blanks, not by 7.
    EXPECT_EQ(Pack_String(" a b  c   "), "abc    ");
    EXPECT_EQ(Pack_String("   "), "");
}

TEST(StringCount, CountsOccurrencesSharingOneCharacter) {
    struct Case { const char* text; const char* sub; int count; };
    // A match may share one character with the one before it. In aaaa, aaa matches at 1, the
    // search goes on at 3, and the two letters left there give no second match. Trailing blanks of
    // the substring are ignored, so "y  " is found in "x y".
    for (auto c : {Case{"aaaa", "aa", 3}, Case{"aaaa", "aaa", 1}, Case{"aaa", "aa", 2}, Case{"ababab", "abab", 1}, Case{"abcabc", "bc", 2},
                   Case{"abc", "x", 0}, Case{"a,b,,c", ",", 3}, Case{"x y", "y  ", 1}})
        EXPECT_EQ(String_Count(c.text, c.sub), c.count) << c.text << " / " << c.sub;
}

TEST(StringCount, EmptySubstringIsAnErrorNotALoop) {
    Init_Err_String();
    // The blanks trim to an empty substring. The count 0 alone would look like "not found"; only
    // the flag tells the two apart.
    EXPECT_EQ(String_Count("abc", "   "), 0);
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
}

TEST(StringStrip, KeepsThePartBeforeTheLastOccurrence) {
    // The cut is at the last dot, and the result keeps the 12 characters of the input: 8 of text
    // and 4 blanks.
    EXPECT_EQ(Strip_String("file.old.dat", "."), "file.old    ");
    EXPECT_EQ(Strip_String("abc", "x"), "abc");
}

TEST(StringPositions, SubstringAndSeparatorPositions) {
    std::vector<int> pos(8);
    int n = 0;
    Get_Substring_Positions("aaaa", "aa", pos, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(pos[0], 1);
    EXPECT_EQ(pos[1], 2);
    EXPECT_EQ(pos[2], 3);
    // The comma at position 5 lies between the quotes and is passed over; only those at 2 and 8
    // separate.
    Get_Separator_Pos("a,\"b,c\",d", ',', pos, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(pos[0], 2);
    EXPECT_EQ(pos[1], 8);
    Get_Separator_Pos("x\"a b\"y", '"', pos, n);  // the closing quote is found
    ASSERT_EQ(n, 1);
    EXPECT_EQ(pos[0], 6);
}

TEST(StringPositions, TooSmallArrayIsReportedNotOverrun) {
    // The value -7 marks elements that nothing has written.
    std::vector<int> pos(2, -7);
    int n = 0;
    Init_Err_String();
    Get_Substring_Positions("aaaaa", "a", pos, n);
    // The count is the number found, 5, not the 2 that fit, so a caller can learn the size it
    // needs.
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
    pos.assign(2, -7);
    // The span covers only the first of two elements. A write past its end would land in pos[1],
    // which the vector still owns, and would show as a lost -7.
    Get_Separator_Pos("a,b,c,d", ',', std::span<int>(pos.data(), 1), n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(pos[1], -7);
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
}

TEST(StringReplace, ReplacesEveryOccurrenceKeepingTheLength) {
    std::string warning(80, ' ');
    std::string t = "x=1, y=1        ";
    // Each replacement grows the text by one character, from 8 to 10, and the trailing blanks
    // shrink from 8 to 6 to make room.
    SString_Replace(t, "=1", "=22", warning);
    EXPECT_EQ(t, "x=22, y=22      ");
    EXPECT_EQ(t.size(), 16u);
    // A replacement that contains the substring takes the second way.
    std::string u = "a.b.c     ";
    // Searching again from the start would find the new dots without end; here each original dot
    // is doubled once.
    SString_Replace(u, ".", "..", warning);
    EXPECT_EQ(u, "a..b..c   ");
    // Both results fitted into the trailing blanks, so no warning was written.
    EXPECT_EQ(LTCX_Text::Len_Trim(warning), 0u);
    std::string v = "abc";
    SString_Replace(v, "x", "y", warning);
    EXPECT_EQ(v, "abc");
    Init_Err_String();
    SString_Replace(v, "", "y", warning);
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
}

TEST(StringSets, EqualSetsIgnoreOrderAndTrailingBlanks) {
    const std::vector<std::string> ab{"a", "b"}, ba{"b ", "a"}, aa{"a", "a"}, abc{"a", "b", "c"};
    EXPECT_TRUE(Equal_Sets_Text(ab, 2, ba, 2));
    // Elements of the first set are looked up in the second: both a's are found, and nobody asks
    // for the b.
    EXPECT_TRUE(Equal_Sets_Text(aa, 2, ab, 2));  // the converse is not tested
    EXPECT_FALSE(Equal_Sets_Text(ab, 2, abc, 3));
    EXPECT_FALSE(Equal_Sets_Text(abc, 3, aa, 3));
    // The counts passed decide, not the sizes of the vectors: two sets of 0 elements are equal
    // whatever the vectors hold.
    EXPECT_TRUE(Equal_Sets_Text(ab, 0, abc, 0));
}

TEST(FileNames, BothSeparatorsAndExtensionInTheLastComponent) {
    struct Case { const char* name; const char* dir; const char* ext; };
    // A dot in a folder such as run.1 starts no extension. A name without a separator comes back
    // whole as its own directory, which callers must not take for a folder.
    for (auto c : {Case{"C:\\run.1\\data", "C:\\run.1", ""}, Case{"/home/u/run.1/data", "/home/u/run.1", ""},
                   Case{"C:/run/x.dat", "C:/run", ".dat"}, Case{"data", "data", ""},
                   Case{"/tmp/a.b\\c.kvc", "/tmp/a.b", ".kvc"}, Case{"x.dat", "x.dat", ".dat"}}) {
        std::string dir, ext;
        Get_Dirname(c.name, dir);
        Get_Extension(c.name, ext);
        EXPECT_EQ(dir, c.dir) << c.name;
        EXPECT_EQ(ext, c.ext) << c.name;
    }
    std::string ext, base;
    Get_Extension("x.dat", ext, false);
    EXPECT_EQ(ext, "dat");
    Get_Basename("/home/u/job.kvc", "/", base);
    EXPECT_EQ(base, "job.kvc");
    Get_Basename("job.kvc", "/", base);
    EXPECT_EQ(base, "job.kvc");
}

TEST(FileNames, PartsOfANameWhoseFoldersHoldDots) {
    struct Case { const char* name; const char* ext; const char* stem; const char* file; const char* folder; };
    // The extension starts at the last dot of the last component, but a leading dot starts none:
    // .hidden has no extension, .a.b has .b. The component .. has none either, although its last
    // dot is not its first character.
    for (auto c : {Case{"/data/run.2026.01/tbmno3", "", "/data/run.2026.01/tbmno3", "tbmno3", "/data/run.2026.01/"},
                   Case{"../job/tbmno3", "", "../job/tbmno3", "tbmno3", "../job/"},
                   Case{"./tbmno3.sat", ".sat", "./tbmno3", "tbmno3.sat", "./"},
                   Case{"a.b\\c.d\\x.tar.gz", ".gz", "a.b\\c.d\\x.tar", "x.tar.gz", "a.b\\c.d\\"},
                   Case{"job.kvc", ".kvc", "job", "job.kvc", ""},
                   Case{"x.", ".", "x", "x.", ""},
                   Case{"up/..", "", "up/..", "..", "up/"},
                   Case{"./.hidden", "", "./.hidden", ".hidden", "./"}, Case{".a.b", ".b", ".a", ".a.b", ""},
                   Case{"", "", "", "", ""}}) {
        EXPECT_EQ(File_Extension(c.name), c.ext) << c.name;
        EXPECT_EQ(Without_Extension(c.name), c.stem) << c.name;
        EXPECT_EQ(File_Name_Of(c.name), c.file) << c.name;
        EXPECT_EQ(Folder_Of(c.name), c.folder) << c.name;
        // The parts must join to the exact name again. This is why the extension keeps its dot and
        // the folder its closing separator, unlike the result of Get_Dirname.
        EXPECT_EQ(Without_Extension(c.name) + File_Extension(c.name), c.name) << c.name;
        EXPECT_EQ(Folder_Of(c.name) + File_Name_Of(c.name), c.name) << c.name;
    }
}

// A name written among words reads back whole, whatever it holds.
TEST(FileNames, QuotedNameReadsBackWhole) {
    for (const char* name : {"rutile.fou", "cor xray.fou", "my scans/cor\txray.fou", "O'Hara's scans/x.fou",
                             "\"quoted\" x.fou", "'x.fou", "/a/b c/d.fou"}) {
        bool quoted = false;
        // The words after the name show that reading stops at the closing quote, or at the first
        // blank of a bare name.
        EXPECT_EQ(Name_Word(Quoted_Name(name) + "  rest of line", &quoted), name) << name;
        // Quotes are added only where a blank, a tab or a quote character makes them necessary;
        // other names are written bare.
        EXPECT_EQ(quoted, std::string_view(name).find_first_of(" \t'\"") != std::string_view::npos) << name;
    }
    struct Case { const char* text; const char* word; };
    // A quote that is never closed is an ordinary character, so the word ends at the next blank
    // and keeps the quote.
    for (auto c : {Case{"  rutile.fou  x", "rutile.fou"}, Case{"\"a b\" c", "a b"}, Case{"'a b' c", "a b"},
                   Case{"\"open quote", "\"open"}, Case{"", ""}, Case{" \t ", ""}})
        EXPECT_EQ(Name_Word(c.text), c.word) << c.text;
}

TEST(FileUnits, LowestFreeUnitAndExhaustion) {
    // The test needs all units free at its start, hence the assertion: a unit left claimed would
    // spoil the counts below.
    ASSERT_EQ(Get_LogUnit(), 1);
    for (int u = 1; u <= Max_LogUnit; ++u) ASSERT_TRUE(Claim_LogUnit(u));
    EXPECT_EQ(Get_LogUnit(), -1);
    // A unit already claimed is refused, and only its release makes it the lowest free one again.
    EXPECT_FALSE(Claim_LogUnit(7));
    Release_LogUnit(7);
    EXPECT_EQ(Get_LogUnit(), 7);
    for (int u = 1; u <= Max_LogUnit; ++u) Release_LogUnit(u);
    EXPECT_EQ(Get_LogUnit(), 1);
    EXPECT_FALSE(LogUnit_Is_Open(1));
}

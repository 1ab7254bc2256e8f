/*
 * Checks the CIF tokenizer on small texts held in memory: which words become values, how blocks,
 * loops and save frames are bounded, and what is refused at which line. Apart from the number
 * test, the cases hand Parse_CIF a vector of lines with a first and last line counted from 1, then
 * look up items and loops in the CIF_Document it fills, or compare the line and message of the
 * CIF_Syntax_Error. The expected line numbers are positions in those vectors, so a line added to a
 * sample shifts the numbers asserted after it.
 */
#include "formats/cif_tokenizer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

using namespace LTCX_CIF;

namespace {

std::vector<std::string> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

// A missing item becomes "<absent>" instead of a null dereference, so a failed look-up shows up as
// an ordinary mismatch and the rest of the test still runs.
std::string Text(const CIF_Document& doc, const CIF_Value* v) {
    return v ? std::string(doc.Text(*v)) : "<absent>";
}

}  // namespace

TEST(CifTokenizer, ValuesOfEveryKind) {
    const auto lines = Lines({
        "# a comment line",
        "data_Test_1",
        "_Name_Plain  a#b   # the '#' inside a word is part of it",
        "_name_single 'it's here'",
        "_name_double \"say \"hi\"\"",
        "_name_text",
        ";",
        "first line",
        "  second line",
        ";",
        "_name_unknown ?",
        "_name_inapplicable .",
        "_name_quoted_unknown '?'",
        "_name_tab\t\tvalue",
        "_name_words P 21/c  # an unquoted symbol with blanks",
    });
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(lines, 1, int(lines.size()), doc, error)) << error.message;
    ASSERT_EQ(doc.blocks.size(), 1u);
    const CIF_Block& b = doc.blocks[0];
    EXPECT_EQ(b.name, "Test_1");
    EXPECT_EQ(b.first_line, 2);
    EXPECT_EQ(b.last_line, int(lines.size()));
    EXPECT_EQ(Text(doc, b.Find_Value("_NAME_PLAIN")), "a#b");
    EXPECT_EQ(Text(doc, b.Find_Value("_name_single")), "it's here");  // a quote closes only before a blank
    EXPECT_EQ(Text(doc, b.Find_Value("_name_double")), "say \"hi\"");
    const CIF_Value* text = b.Find_Value("_name_text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, CIF_Value_Kind::Text_Field);
    EXPECT_EQ(text->line, 7);
    EXPECT_EQ(Text(doc, text), "first line\n  second line");
    // Only a bare ? or . counts as null. The quoted '?' below is ordinary text, so the test must
    // look at how a value was written and not just at its characters.
    EXPECT_TRUE(doc.Is_Null(*b.Find_Value("_name_unknown")));
    EXPECT_TRUE(doc.Is_Null(*b.Find_Value("_name_inapplicable")));
    EXPECT_FALSE(doc.Is_Null(*b.Find_Value("_name_quoted_unknown")));
    EXPECT_EQ(Text(doc, b.Find_Value("_name_tab")), "value");
    // Two unquoted words on the name's own line read as one value here, with the trailing comment
    // and the blanks before it dropped. After a quoted value, or on a line below the name, a
    // second word is an error instead, as SyntaxErrorsNameTheirLine shows.
    EXPECT_EQ(Text(doc, b.Find_Value("_name_words")), "P 21/c");
    EXPECT_EQ(b.Find_Item("_name_plain")->line, 3);
    EXPECT_EQ(b.Find_Value("_absent"), nullptr);
}

TEST(CifTokenizer, LoopsRunOverLinesWithAnyNumberOfColumns) {
    std::vector<std::string> lines = {"data_a", "loop_"};
    for (int c = 0; c < 20; ++c) lines.push_back("_col_" + std::to_string(c));
    std::string row1, row2;
    for (int c = 0; c < 20; ++c) (c < 12 ? row1 : row2) += " r1c" + std::to_string(c);
    lines.push_back(row1);
    lines.push_back(row2);  // row 1 ends on the second line
    std::string row3;
    for (int c = 0; c < 20; ++c) row3 += c == 7 ? " 'two words'" : " r2c" + std::to_string(c);
    lines.push_back(row3);
    lines.push_back("data_b");
    lines.push_back("loop_ _x _y 1 2 3 4");  // one line holds the whole loop
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(lines, 1, int(lines.size()), doc, error)) << error.message;
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(doc.blocks[0].last_line, int(lines.size()) - 2);
    // Left unset because Find_Loop fills it; it is read only after the returned pointer has been
    // checked.
    int column;
    const CIF_Loop* loop = doc.blocks[0].Find_Loop("_COL_19", column);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(column, 19);
    ASSERT_EQ(loop->Rows(), 2);
    EXPECT_EQ(doc.Text(loop->At(0, 19)), "r1c19");
    EXPECT_EQ(loop->At(0, 19).line, 24);
    EXPECT_EQ(doc.Text(loop->At(1, 7)), "two words");
    const CIF_Loop* small = doc.blocks[1].Find_Loop("_y", column);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Rows(), 2);
    EXPECT_EQ(doc.Text(small->At(1, column)), "4");
    EXPECT_EQ(Text(doc, doc.blocks[1].Find_Value("_x")), "1");  // a loop column gives its first row
}

TEST(CifTokenizer, TextBeforeAnyBlockAndRangesOfLines) {
    const auto lines =
        Lines({"_cell_length_a 5", "data_x", "_cell_length_a 6", "data_y", "_cell_length_a 7"});
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(lines, 1, 5, doc, error));
    ASSERT_EQ(doc.blocks.size(), 3u);
    EXPECT_EQ(doc.blocks[0].name, "");  // what stands before the first data_ line
    EXPECT_EQ(doc.blocks[0].last_line, 1);
    // The range starts inside data_x, after its header, so that cell length falls in a nameless
    // leading block and data_y is the second one. Line numbers still count from the start of the
    // vector, which is why the last line is 5 and not 3.
    ASSERT_TRUE(Parse_CIF(lines, 3, 99, doc, error));  // a range; its end cut to the lines
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(Text(doc, doc.blocks[0].Find_Value("_cell_length_a")), "6");
    EXPECT_EQ(doc.blocks[1].last_line, 5);
    // A range whose end lies before its start is no error: it succeeds and leaves the document
    // empty, without the blocks of the parse before.
    ASSERT_TRUE(Parse_CIF(lines, 4, 3, doc, error));
    EXPECT_TRUE(doc.blocks.empty());
}

TEST(CifTokenizer, SyntaxErrorsNameTheirLine) {
    // The start member is only the beginning of the expected message, so a case can leave out a
    // long ending such as the line of the first occurrence.
    struct Case {
        std::vector<std::string> lines;
        int line;
        const char* start;
    };
    // The line expected is where the mistake begins, not where the parser notices it: a name
    // without a value is reported at the name, an open text field at its semicolon, a repeated
    // name at its second occurrence. For uneven loops the total is counted over all rows: 3 + 2 +
    // 3 gives the 8 values of the first such case, and the odd line is named. With a single line
    // of values there is no other row to compare with, so the loop_ line is reported.
    for (const auto& c : {Case{{"data_a", "_a 1", "2"}, 3, "value '2' without a data name"},
                          Case{{"data_a", "_a '1' 2"}, 2, "value '2' without a data name"},
                          // A row left after its loop's names were cut: the first
                          // word is the value of the name above, the rest stand alone.
                          Case{{"data_a", "_fract_z", "Er 0.33333 0.66667"}, 3, "value '0.33333' without a data name"},
                          Case{{"data_a", "_a", "_b 1"}, 2, "data name _a has no value"},
                          Case{{"data_a", "_a", "data_b"}, 2, "data name _a has no value"},
                          Case{{"data_a", "loop_", "1 2"}, 2, "loop_ without data names"},
                          Case{{"data_a", "loop_ _x _y", "1 2 3"}, 2, "loop of 2 data names holds 3 values"},
                          // Rows a line each: the row that lost a value (two numbers
                          // run together) or gained one is named at its line.
                          Case{{"data_a", "loop_ _l _x _y", "A 0.1 0.2", "B 0.30.4", "C 0.5 0.6"}, 4,
                               "loop of 3 data names holds 8 values, not whole rows: line 4 holds 2 values where "
                               "its rows hold 3"},
                          Case{{"data_a", "loop_ _l _x _y", "A 0.1 0.2", "B 0.3 0.4 0.5", "C 0.5 0.6"}, 4,
                               "loop of 3 data names holds 10 values, not whole rows: line 4 holds 4 values"},
                          Case{{"data_a", "loop_ _l _x _y", "A 0.10.2", "B 0.3 0.4"}, 3,
                               "loop of 3 data names holds 5 values, not whole rows: line 3 holds 2 values"},
                          Case{{"data_a", "loop_ _l _x _y", "A 0.1 0.2", "B 0.3"}, 4,
                               "loop of 3 data names holds 5 values, not whole rows: line 4 holds 2 values"},
                          Case{{"data_a", "_a", ";", "open"}, 3, "text field opened by ';' is never closed"},
                          Case{{"data_a", "_a 'open"}, 2, "quoted value opened by ' is not closed"},
                          Case{{"data_a", "global_"}, 2, "reserved word global_"},
                          // A data name stands once in a block, in any letter case, as
                          // an item or a loop column.
                          Case{{"data_a", "_cell_length_a 3.0", "_cell_length_a 10.3"}, 3,
                               "data name _cell_length_a given twice in one data block (first at line 2)"},
                          Case{{"data_a", "_Cell_Length_A 3", "_CELL_LENGTH_A 4"}, 3, "data name _CELL_LENGTH_A given twice"},
                          Case{{"data_a", "_x 1", "loop_ _x _y", "1 2"}, 3, "data name _x given twice"},
                          Case{{"data_a", "loop_ _x", "1", "loop_", "_x", "2"}, 5, "data name _x given twice"},
                          Case{{"data_a", "loop_ _x _y _x", "1 2 3"}, 2, "data name _x given twice"}}) {
        CIF_Document doc;
        CIF_Syntax_Error error;
        EXPECT_FALSE(Parse_CIF(c.lines, 1, int(c.lines.size()), doc, error)) << c.start;
        EXPECT_EQ(error.line, c.line) << c.start;
        // Searching backwards from position 0 can match only at the very beginning, which makes
        // this a prefix test.
        EXPECT_EQ(error.message.rfind(c.start, 0), 0u) << error.message;
    }
}

// The reserved words in any letter case, beside values that begin with
// their letters or not at all like them.
TEST(CifTokenizer, ReservedWordsInAnyCaseAndWordsLikeThem) {
    // Near misses sit where a reserved word would matter: Dat_a and sAVE start with familiar
    // letters but are values, 'loop_' is a value because it is quoted, and GLOBAL lacks the
    // underscore that would make it reserved.
    const auto lines = Lines({"DATA_One", "_a dat", "_b Loops", "_c 5.0", "Loop_ _x _y", "Dat_a sAVE", "-1 'loop_'",
                              "Save_frame", "_d 2", "SAVE_", "data_Two", "_e GLOBAL"});
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(lines, 1, int(lines.size()), doc, error)) << error.message;
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(doc.blocks[0].name, "One");
    EXPECT_EQ(doc.blocks[1].name, "Two");
    const CIF_Block& one = doc.blocks[0];
    EXPECT_EQ(Text(doc, one.Find_Value("_a")), "dat");
    EXPECT_EQ(Text(doc, one.Find_Value("_b")), "Loops");
    // The item stands inside the save frame and is still found through block One: a frame opens no
    // data block, which is why two blocks are expected above.
    EXPECT_EQ(Text(doc, one.Find_Value("_d")), "2");
    ASSERT_EQ(one.loops.size(), 1u);
    ASSERT_EQ(one.loops[0].Rows(), 2);
    // The loop keeps its values in one flat sequence, row after row: indices 0 and 1 are the first
    // row, 2 and 3 the second.
    const std::vector<std::string> row_values = {"Dat_a", "sAVE", "-1", "loop_"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(doc.Text(one.loops[0].values[std::size_t(k)]), row_values[std::size_t(k)]);
    EXPECT_EQ(Text(doc, doc.blocks[1].Find_Value("_e")), "GLOBAL");
    for (const char* word : {"Global_", "STOP_", "sToP_"}) {
        const auto bad = Lines({"data_a", word});
        EXPECT_FALSE(Parse_CIF(bad, 1, 2, doc, error)) << word;
        // The message repeats the word in the letter case it was written in, so the user can find
        // it in the file.
        EXPECT_EQ(error.message, std::string("reserved word ") + word + " is not allowed in a CIF");
    }
}

// A document parsed again holds only the new text's values, in each of
// its loops, whatever loops it held before.
TEST(CifTokenizer, ADocumentParsedAgainHoldsOnlyTheNewValues) {
    // The first text leaves one loop of 200 values behind; the second needs two loops of 2 values
    // each. A parse that reuses storage must cut the first loop down and start the second one
    // empty.
    std::vector<std::string> big = {"data_big", "loop_ _a _b"};
    for (int k = 0; k < 100; ++k) big.push_back(std::to_string(k) + " x" + std::to_string(k));
    const auto small = Lines({"data_small", "loop_ _p", "1", "2", "_q 3", "loop_ _r _s", "a b"});
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(big, 1, int(big.size()), doc, error)) << error.message;
    ASSERT_EQ(doc.blocks[0].loops[0].Rows(), 100);
    ASSERT_TRUE(Parse_CIF(small, 1, int(small.size()), doc, error)) << error.message;
    ASSERT_EQ(doc.blocks.size(), 1u);
    const CIF_Block& b = doc.blocks[0];
    ASSERT_EQ(b.loops.size(), 2u);
    // The stored values are counted directly, since leftovers from the larger text would show here
    // even if the first rows read correctly.
    ASSERT_EQ(b.loops[0].values.size(), 2u);
    EXPECT_EQ(doc.Text(b.loops[0].At(1, 0)), "2");
    ASSERT_EQ(b.loops[1].values.size(), 2u);
    EXPECT_EQ(doc.Text(b.loops[1].At(0, 1)), "b");
    EXPECT_EQ(Text(doc, b.Find_Value("_q")), "3");
    EXPECT_EQ(b.Find_Value("_a"), nullptr);
}

TEST(CifTokenizer, ANameMayStandOnceInEachBlock) {
    // In data_b the name _x is a loop column and stands again inside the save frame. The parse
    // must succeed, so a name within a frame is not counted as a repeat of the block's own.
    const auto lines = Lines({"data_a", "_cell_length_a 3", "loop_ _x", "1", "data_b", "_cell_length_a 4",
                              "loop_ _x", "2", "save_frame", "_x 5", "save_"});
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(lines, 1, int(lines.size()), doc, error)) << error.message;
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(Text(doc, doc.blocks[1].Find_Value("_cell_length_a")), "4");
}

// Two names are one only when they are the same name, case aside: mmCIF's
// _diffrn_radiation.wavelength_id and _diffrn_radiation_wavelength.id are
// two (a PDB file holds both). A look-up finds the name as written before
// the spelling with a dot for an underscore.
TEST(CifTokenizer, DottedNamesAreDistinctAndLookedUpAsWrittenFirst) {
    // With every dot turned into an underscore, the first two names would both be
    // _diffrn_radiation_wavelength_id, and the second would be refused as a repeat. The check for
    // repeats must keep the dot, while look-ups may still bridge it.
    const auto lines = Lines({"data_pdb", "_diffrn_radiation.wavelength_id 1", "_diffrn_radiation_wavelength.id 2",
                              "_cell.length_a 5.0", "loop_ _atom_site.label _atom_site_label_x", "A b"});
    CIF_Document doc;
    CIF_Syntax_Error error;
    ASSERT_TRUE(Parse_CIF(lines, 1, int(lines.size()), doc, error)) << error.message;
    const CIF_Block& b = doc.blocks[0];
    EXPECT_EQ(Text(doc, b.Find_Value("_diffrn_radiation.wavelength_id")), "1");
    EXPECT_EQ(Text(doc, b.Find_Value("_DIFFRN_RADIATION_WAVELENGTH.ID")), "2");
    EXPECT_EQ(Text(doc, b.Find_Value("_cell_length_a")), "5.0");  // the other spelling
    int column;
    // The underscore spelling finds _atom_site.label in column 0. The neighbour _atom_site_label_x
    // begins with the same letters but is another name, so a look-up must compare whole names.
    ASSERT_NE(b.Find_Loop("_atom_site_label", column), nullptr);
    EXPECT_EQ(column, 0);
    // The two comparisons differ only over the dot here: the first ignores it along with letter
    // case and serves look-ups, the second keeps the names apart.
    EXPECT_TRUE(Same_Name_Spelling("_cell.length_a", "_CELL_LENGTH_A"));
    EXPECT_FALSE(Same_Data_Name("_cell.length_a", "_cell_length_a"));
}

// CIF 1.1's numbers: a leading sign, a point with digits on either side,
// an exponent e or E, the uncertainty in units of the mantissa's last digit.
TEST(CifTokenizer, NumbersByCifsRule) {
    struct Case { const char* text; bool reads; double value, su; };
    // The uncertainty is scaled by the last digit written and by the exponent: 5.4307(12) is 12 x
    // 0.0001 = 0.0012, and +1.5e2(3) is 3 x 0.1 x 100 = 30. The two ends of the range differ: 1E39
    // is too large for a float and is refused, while 1e-50 is too small and reads as zero.
    for (const Case& c : {Case{"+5.64", true, 5.64, 0}, Case{"+0.5", true, 0.5, 0}, Case{"-.5", true, -0.5, 0},
                          Case{"5.", true, 5, 0}, Case{"5.4307(12)", true, 5.4307, 0.0012},
                          Case{"1234(5)", true, 1234, 5}, Case{"1.2E-3(4)", true, 1.2e-3, 4e-4},
                          Case{"6.02e+23(11)", true, 6.02e23, 1.1e22}, Case{"+1.5e2(3)", true, 150, 30},
                          Case{"1.5d3", false, 0, 0}, Case{"1,5", false, 0, 0}, Case{"5.4(", false, 0, 0},
                          Case{"5.4(1)x", false, 0, 0}, Case{"+", false, 0, 0}, Case{".", false, 0, 0},
                          Case{"nan", false, 0, 0}, Case{"inf", false, 0, 0}, Case{"1E39", false, 0, 0},
                          Case{"12x5", false, 0, 0}, Case{"1 2", false, 0, 0}, Case{"", false, 0, 0},
                          // Below a float's range: 0 of its sign, as gemmi and PyCifRW read it into a
                          // float; within it, the subnormal float.
                          Case{"1e-50", true, 0, 0}, Case{"-1e-50", true, -0.0, 0}, Case{"1.0e-400", true, 0, 0},
                          Case{"-0.5E-999(2)", true, -0.0, 0}, Case{"1e-40", true, double(float(1e-40)), 0},
                          Case{"1e-9999", true, 0, 0}, Case{"1e99999", false, 0, 0}}) {
        // Start values that no case expects: a refused text must leave v at -7, and a number
        // without an uncertainty must set su to 0 rather than leave it as it was.
        float v = -7.0f, su = -7.0f;
        EXPECT_EQ(CIF_Number(c.text, v, su), c.reads) << c.text;
        if (!c.reads) {
            EXPECT_EQ(v, -7.0f) << c.text;
            continue;
        }
        EXPECT_FLOAT_EQ(v, float(c.value)) << c.text;
        // Floating comparison holds 0 and -0 equal, so the sign kept by "-1e-50" has to be checked
        // on its own.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        // The tolerance is absolute up to an uncertainty of 1 and relative above it; a fixed 1e-6
        // could not be met at 1.1e22, where neighbouring floats lie far apart.
        EXPECT_NEAR(su, c.su, 1e-6 * std::max(1.0, c.su)) << c.text;
    }
}

// A text written as one value: each of these parses back as one value of
// the same text, quoted only where CIF's rule needs it.
TEST(CifTokenizer, WordsAreQuotedWhereTheRuleNeedsIt) {
    struct Case { const char* text; const char* written; };
    // In "it's" the quote is followed by a letter and closes nothing, so the word stays bare. "it'
    // s" has a blank and needs quoting, but a single quote before that blank would end the value
    // early, so double quotes are used.
    for (const Case& c : {Case{"O1", "O1"}, Case{"Fe 1", "'Fe 1'"}, Case{"_x", "'_x'"}, Case{"#1", "'#1'"},
                          Case{"data_x", "'data_x'"}, Case{"LOOP_", "'LOOP_'"}, Case{"?", "'?'"}, Case{".", "'.'"},
                          Case{"it's", "it's"}, Case{"it' s", "\"it' s\""}, Case{"O'", "O'"}, Case{"", "?"}}) {
        EXPECT_EQ(CIF_Word(c.text), c.written) << c.text;
        // Empty text is written as ?, which reads back as null and not as empty text, so it cannot
        // make the round trip below.
        if (!*c.text) continue;
        const auto lines = Lines({"data_a", "loop_ _label _x"});
        std::vector<std::string> l(lines);
        // The word is put first on its line, where a bare _x, #1 or data_x would be taken for a
        // name, a comment or a header. The 1 after it fills the second column, so a word that fell
        // into two parts would upset the count of values.
        l.push_back(CIF_Word(c.text) + " 1");
        CIF_Document doc;
        CIF_Syntax_Error error;
        ASSERT_TRUE(Parse_CIF(l, 1, int(l.size()), doc, error)) << c.text << ": " << error.message;
        int column;
        const CIF_Loop* loop = doc.blocks[0].Find_Loop("_label", column);
        ASSERT_EQ(loop->Rows(), 1) << c.text;
        EXPECT_EQ(doc.Text(loop->At(0, 0)), c.text);
        // This matters for ? and . above all: once quoted they must come back as text and not as
        // missing values.
        EXPECT_FALSE(doc.Is_Null(loop->At(0, 0))) << c.text;
    }
}

// A loop bound stops the parse at the first row beyond it, at its line.
TEST(CifTokenizer, ALoopLimitStopsAtTheFirstRowBeyond) {
    std::vector<std::string> lines = {"data_a", "loop_ _atom_site.label _atom_site_fract_x"};
    for (int i = 0; i < 100; ++i) lines.push_back("C" + std::to_string(i) + " 0.5");
    CIF_Document doc;
    CIF_Syntax_Error error;
    // The limit names its column with an underscore although the loop writes _atom_site.label, so
    // the bound must also apply across the two spellings.
    const CIF_Loop_Limit three{"_atom_site_label", 3}, all{"_atom_site_label", 100};
    EXPECT_FALSE(Parse_CIF(lines, 1, int(lines.size()), doc, error, &three));
    EXPECT_TRUE(error.over_limit);
    EXPECT_EQ(error.line, 6);
    EXPECT_EQ(doc.blocks[0].loops[0].Rows(), 3);
    // Exactly as many rows as the limit is no excess. The same error object is passed again, so
    // the parse must also reset over_limit from the failure before.
    EXPECT_TRUE(Parse_CIF(lines, 1, int(lines.size()), doc, error, &all)) << error.message;
    EXPECT_FALSE(error.over_limit);
}

/*
 * Exercises the Vintor instrument data library from the fixed-width blocks of a numor up to summed
 * diffraction patterns, archive searches and listings. Results come back partly through shared
 * globals: ERR_InstrmData and Message() describe the latest call, and Instrm_Data keeps block
 * positions, block values and search state, so a test must look at them before it calls the
 * library again. The powder readers are held to the values that Expected() lists for the fixtures.
 * Damaged input is made by altering fixture lines in a Scratch folder, and the readers must refuse
 * it with a message. The adding tests build small numors whose counts can be traced by hand to a
 * point of the pattern.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "instruments/vintor_instrm_data.hpp"
#include "instrm_test_support.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/ascii.hpp"

using namespace LTCX_Vintor_Instrm_Data;
namespace fs = std::filesystem;
using namespace Instrm_Test;

namespace {

// The fixture name starts with its instrument, so "vr2_l1_102576" gives "vr2". The lower case is
// left as it is, because the dispatch by name accepts either case.
std::string Instrument_Of(const std::string& fixture) { return LTCX_Text::Fixed_Text(fixture.substr(0, 3), 3); }

// Fields shared with other numor kinds are settled by Check_Common_Field, which returns true once
// it has dealt with one. "Info." fields are passed over here because Check_Info_Field compares
// them. Any other name is a failure, so a field added to the expected values cannot go unchecked.
void Check_Numor_Field(const Powder_Numor& n, const std::string& field, const std::string& want) {
    if (Check_Common_Field(n, field, want)) return;
    const std::string b = Base(field);
    if (b == "Monitor") Expect_Real(n.Monitor, want, field);
    else if (b == "Time") Expect_Real(n.Time, want, field);
    else if (b.rfind("Info.", 0) != 0) ADD_FAILURE() << "unknown field " << field;
}

// The last list is also the fallback: a name that is neither of the first two is compared with
// Acq_Params and not reported as unknown.
const Real_List& Info_List(const Numor_Info& info, const std::string& name) {
    if (name == "Optics") return info.Optics;
    if (name == "Diff_Motors") return info.Diff_Motors;
    return info.Acq_Params;
}

// Splits a name such as "Info.Sample_Info.N" into the list "Sample_Info" and the member "N".
// Fields without the "Info." prefix are ignored, so the caller can pass its whole field table.
void Check_Info_Field(const Numor_Info& info, const std::string& field, const std::string& want) {
    if (field.rfind("Info.", 0) != 0) return;
    const std::string f = field.substr(5);
    // Indices in field names count from 1, hence the "ix[0] - 1" below. Only Names and Values use
    // ix; the N branches must not touch it, since N carries no index.
    const auto ix = Indices(f);
    const std::string list = f.substr(0, f.find('.'));
    const std::string member = Base(f.substr(f.find('.') + 1));
    if (list == "Sample_Info") {
        const auto& s = info.Sample_Info;
        if (member == "N") EXPECT_EQ(s.N, std::stoi(want));
        else if (member == "Names") EXPECT_EQ(s.Names.at(std::size_t(ix[0] - 1)), want) << field;
        else EXPECT_EQ(s.Values.at(std::size_t(ix[0] - 1)), want) << field;
    } else if (list == "Counts_Info") {
        // Both the declared number and the number of values stored must equal the expected one.
        // The counts themselves are not compared here.
        EXPECT_EQ(info.Counts_Info.N, std::stoi(want));
        EXPECT_EQ(int(info.Counts_Info.Values.size()), std::stoi(want));
    } else {
        const Real_List& l = Info_List(info, list);
        if (member == "N") EXPECT_EQ(l.N, std::stoi(want));
        else if (member == "Names") EXPECT_EQ(l.Names.at(std::size_t(ix[0] - 1)), want) << field;
        else Expect_Real(l.Values.at(std::size_t(ix[0] - 1)), want, field);
    }
}

}  // namespace

// ---- records -----------------------------------------------------------------

TEST(NumorRecords, AllocationAndInitialisationTakeTheirCountsInTheirOwnOrder) {
    // The two functions take their counts in different orders: Allocate_Powder_Numors wants
    // pixels, angles, frames, while Init_Powder_Numor wants angles, pixels, frames. Swapping the
    // first two compiles without complaint, so unequal numbers are used to show which is which.
    std::vector<Powder_Numor> v;
    Allocate_Powder_Numors(2, 100, 4, 3, v);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].N_Pixels, 100);
    EXPECT_EQ(v[1].N_Angles, 4);
    EXPECT_EQ(v[1].N_Frames, 3);
    EXPECT_EQ(v[1].Counts.rows, 100);
    EXPECT_EQ(v[1].Counts.cols, 3);
    EXPECT_EQ(v[1].Per_Frame_Values.rows, 4);
    // Zero numors empties a list that was filled before; the other counts may then be left out.
    Allocate_Powder_Numors(0, {}, {}, {}, v);
    EXPECT_TRUE(v.empty());
    Powder_Numor p;
    // With 0 angles there is no per-frame table, but 5 pixels by 3 frames still give a counts
    // table.
    Init_Powder_Numor(p, 0, 5, 3);
    EXPECT_TRUE(p.Counts.Allocated());
    EXPECT_FALSE(p.Per_Frame_Values.Allocated());
    // Leaving out the frames must also release the counts table that the call before allocated in
    // the same record.
    Init_Powder_Numor(p, 4, 5);
    EXPECT_FALSE(p.Counts.Allocated());
    SXTAL_Numor s;
    s.Filename = "x";
    s.Selected_Frames = {1, 2};
    // The record is filled first, to show that initialising clears old text and lists as well as
    // sizing the arrays.
    Init_SXTAL_Numor(s, 2, 2, 2);
    EXPECT_TRUE(s.Filename.empty());
    EXPECT_TRUE(s.Selected_Frames.empty());
}

// ---- blocks ------------------------------------------------------------------

namespace {
// Pads or cuts to 80 columns, the width of a numor line. Text that is compared with a line read
// back has to go through it too, or the trailing blanks differ.
std::string L80(const std::string& s) { return LTCX_Text::Fixed_Text(s, 80); }
// Writes numbers right-justified in equal columns. At the default width of 8, ten of them fill a
// line of 80, which is the layout of the integer blocks.
std::string Ints(std::initializer_list<int> v, int width = 8) {
    std::string s;
    for (int x : v) s += LTCX_Format::Fmt_I(x, width);
    return L80(s);
}
}  // namespace

TEST(NumorBlocks, MarkersCountAndLocateByTheirTenCapitals) {
    std::vector<std::string> l = {L80("RRRRRRRRRRxyz"), Ints({5, 0, 7}), L80("rrrrrrrrrr"), L80("RRRRRRRRR "),
                                  L80("RRRRRRRRRR"),    Ints({6, 0, 8}), L80("AAAAAAAAAA"), Ints({0, 0}),
                                  L80("")};
    Count_Numor_Blocks(l, int(l.size()));
    // The first two places of the array count the R and A blocks: two and one here.
    EXPECT_EQ(Instrm_Data.Block_Counts, (std::array<int, 7>{2, 1, 0, 0, 0, 0, 0}));
    Locate_Numor_Blocks(l, int(l.size()));
    EXPECT_EQ(Block_Pos(Block_R, 1, 1), 1);
    EXPECT_EQ(Block_Pos(Block_R, 1, 2), 4);
    EXPECT_EQ(Block_Pos(Block_R, 2, 1), 5);
    EXPECT_EQ(Block_Pos(Block_R, 2, 2), 6);
    EXPECT_EQ(Block_Pos(Block_A, 1, 1), 7);
    EXPECT_EQ(Block_Pos(Block_A, 1, 2), 9);
    // A position of 0 stands for an occurrence that does not exist. Real lines count from 1, so
    // the two cannot be confused, and Read_Block_R below is given exactly such zeros.
    EXPECT_EQ(Block_Pos(Block_R, 3, 1), 0);
    int numor = 0, third = 0;
    EXPECT_TRUE(Read_Block_R(l, 5, 6, numor, third));
    EXPECT_EQ(numor, 6);
    EXPECT_EQ(third, 8);
    // Missing occurrences are bad blocks with every output 0.
    EXPECT_FALSE(Read_Block_R(l, 0, 0, numor, third));
    EXPECT_EQ(Message(), "A bad Block R-Type has been found");
    EXPECT_EQ(numor, 0);
    EXPECT_FALSE(Read_Block_F(l, 1, 4));
    EXPECT_EQ(Message(), "A bad Block F-Type has been found");
}

namespace {
// An I block of the values 1 to 25 on three lines (10, 10, 5), lines 3 to 5.
std::vector<std::string> Block_Of_25() {
    // The header holds the number of values and then the number of text lines before them, here
    // none. Each value equals its place in the block, line * 10 + k + 1, so the fifth on the third
    // line is 25 and a shifted or lost value shows at once.
    std::vector<std::string> l = {L80("IIIIIIIIII"), Ints({25, 0})};
    for (int line = 0; line < 3; ++line) {
        std::string s;
        for (int k = 0; k < (line < 2 ? 10 : 5); ++k) s += LTCX_Format::Fmt_I(line * 10 + k + 1, 8);
        l.push_back(L80(s));
    }
    return l;
}
}  // namespace

TEST(NumorBlocks, IntegerDataLinesCarryTheRemainderOnTheLastLine) {
    std::vector<std::string> l = Block_Of_25();
    l.push_back(L80(""));  // a trailing blank line is no value line
    ASSERT_TRUE(Read_Block_I(l, 1, int(l.size())));
    ASSERT_EQ(Instrm_Data.Block_NInt, 25);
    for (int k = 0; k < 25; ++k) EXPECT_EQ(Instrm_Data.Block_Int[std::size_t(k)], k + 1);
    // A block that ends before its values is refused, not filled with 0.
    EXPECT_FALSE(Read_Block_I(l, 1, 3));
    EXPECT_EQ(Message(), "A bad Block I-Type has been found: the block ends at line 3 before the values its header counts");
    EXPECT_EQ(Instrm_Data.Block_NInt, 0);
    // A field that is no number.
    l[3][5] = 'x';
    EXPECT_FALSE(Read_Block_I(l, 1, int(l.size())));
}

TEST(NumorBlocks, ValueLinesAreExactlyThoseTheCountNeeds) {
    const std::vector<std::string> good = Block_Of_25();
    // blank_at and cut_at are line numbers counted from 1, with 0 for no change. The last member
    // is the line that Block_Bad_Line must report when the read is refused.
    struct Case { const char* what; int count; int blank_at; int cut_at; bool read; int line; };
    // A blank line among the values, a line cut before its last field and
    // a count below the values written shifted or dropped values in silence.
    for (const Case c : {Case{"as written", 25, 0, 0, true, 0}, Case{"blank lines after", 25, 6, 0, true, 0},
                         Case{"blank line inside", 25, 4, 0, false, 4}, Case{"cut line", 25, 0, 4, false, 4},
                         Case{"last line cut", 25, 0, 5, false, 5}, Case{"count too small", 12, 0, 0, false, 2},
                         Case{"count one below", 24, 0, 0, false, 2}, Case{"count too large", 31, 0, 0, false, 2}}) {
        auto l = good;
        l[1] = Ints({c.count, 0});
        // Twenty columns keep two whole fields of 8 and the blank start of the third, so the line
        // loses eight of ten values, or three of five on the last line. It is padded back to 80,
        // which leaves the missing fields blank.
        if (c.cut_at) l[std::size_t(c.cut_at - 1)] = L80(l[std::size_t(c.cut_at - 1)].substr(0, 20));
        if (c.blank_at) l.insert(l.begin() + (c.blank_at - 1), L80(""));
        // The first blank line was inserted at position 6, after the last value line; this adds a
        // second. Blank lines after the values are allowed, in any case two of them.
        if (c.blank_at == 6) l.push_back(L80(""));
        EXPECT_EQ(Read_Block_I(l, 1, int(l.size())), c.read) << c.what;
        if (c.read) {
            ASSERT_EQ(Instrm_Data.Block_NInt, 25) << c.what;
            EXPECT_EQ(Instrm_Data.Block_Int[24], 25) << c.what;
        } else {
            EXPECT_EQ(Instrm_Data.Block_Bad_Line, c.line) << c.what << ": " << Message();
        }
    }
    // Within a line: a value left out (its columns blank), a value run on
    // into the columns of the next (read as 12 and 1 13 = 113).
    for (const auto& [what, field] : {std::pair{"a field left empty", "        "}, {"a number longer than its columns", "      121"}}) {
        auto l = good;
        // As many characters are replaced as are put in, so the later columns stay in place. The
        // blank text covers columns 9 to 16, exactly the second field; the nine characters of "
        // 121" reach column 17, the first of the third field.
        l[2].replace(8, std::string_view(field).size(), field);
        EXPECT_FALSE(Read_Block_I(l, 1, int(l.size()))) << what;
        EXPECT_EQ(Instrm_Data.Block_Bad_Line, 3) << what;
        EXPECT_NE(Message().find(what), std::string::npos) << Message();
    }
}

// With a text count of 1 the only value line is taken as text and no line is left for the two
// values, so the read is refused. The extreme counts are eight characters long and so fill their
// column completely.
TEST(NumorBlocks, TextLineCountsFromTheFileStayInsideTheBlock) {
    // The header's second field counts the text lines before the values: a
    // negative count holds none, a huge one more than the block has.
    struct Case { int text_lines; bool read; };
    for (const Case c : {Case{0, true}, Case{-3, true}, Case{-9999999, true}, Case{1, false}, Case{99999999, false}}) {
        const std::vector<std::string> l = {L80("IIIIIIIIII"), Ints({2, c.text_lines}), Ints({7, 9})};
        EXPECT_EQ(Read_Block_I(l, 1, int(l.size())), c.read) << c.text_lines;
        // On success the values must be 7 and 9 exactly: a negative text count must not move the
        // start of the values back onto the header.
        if (c.read) EXPECT_EQ(Instrm_Data.Block_Int, (std::vector<int>{7, 9})) << c.text_lines;
        else EXPECT_EQ(Message().rfind("A bad Block I-Type has been found", 0), 0u) << c.text_lines;
    }
}

// A count of 100 characters needs two lines of 80. With a text length of 80 the lines are joined
// and their trailing blanks dropped; with 1024 each line keeps its 80 columns and gets a line
// feed. The number returned is the 100 of the header in both cases, not the length of the joined
// text.
TEST(NumorBlocks, CharacterLinesJoinWithoutTrailingBlanksAndLineFeeds) {
    std::vector<std::string> l = {L80("AAAAAAAAAA"), Ints({100, 0}), L80("first line"), L80("second")};
    int nc = 0;
    std::string text;
    ASSERT_TRUE(Read_Block_A(l, 1, 4, nc, text, 80));
    EXPECT_EQ(nc, 100);
    EXPECT_EQ(text, "first linesecond");
    ASSERT_TRUE(Read_Block_A(l, 1, 4, nc, text, 1024));
    EXPECT_EQ(text, L80("first line") + "\n" + L80("second") + "\n");
    // A character line beyond the block.
    EXPECT_FALSE(Read_Block_A(l, 1, 3, nc, text, 80));
    EXPECT_EQ(Message(), "Impossible to read a line for this block!");
    // A V block whose marker is the last line has no text.
    std::vector<std::string> v = {L80("VVVVVVVVVV")};
    EXPECT_TRUE(Read_Block_V(v, 1, 1));
    EXPECT_EQ(Instrm_Data.Block_NText, 0);
}

// ---- the powder readers on the generated fixtures ----------------------------------

TEST(PowderNumors, EveryFieldReadEqualsTheGeneratorsValue) {
    const auto expected = Expected();
    // Without this floor an empty or shortened table of expected values would let the loop pass
    // having compared little or nothing.
    ASSERT_GE(expected.size(), 8u);
    for (const auto& [fixture, fields] : expected) {
        SCOPED_TRACE(fixture);
        Powder_Numor n;
        Read_Powder_Numor(Fixture(fixture), Instrument_Of(fixture), n);
        ASSERT_FALSE(ERR_InstrmData) << Message();
        for (const auto& [field, want] : fields) Check_Numor_Field(n, field, want);
        // VR0 numors are read a second time, by the information reader, which fills a record of
        // its own. Both checks get the full field table and each skips what belongs to the other.
        if (fixture.rfind("vr0", 0) == 0) {
            Numor_Info info;
            Read_Numor_Info_VR0(Fixture(fixture), info);
            ASSERT_FALSE(ERR_InstrmData) << Message();
            for (const auto& [field, want] : fields) Check_Info_Field(info, field, want);
        }
    }
}

// Two kinds of damage are tried on the fixtures: the file is ended after each possible number of
// lines, and a letter is put into each line that holds numbers. Neither may be read as good data,
// apart from one cut that happens to give another valid layout.
TEST(PowderNumors, CutOrDamagedFixturesGiveAMessage) {
    const Scratch s;
    for (const auto& [fixture, fields] : Expected()) {
        SCOPED_TRACE(fixture);
        const auto lines = Lines_Of(Slurp(Fixture(fixture)));
        const std::string ins = Instrument_Of(fixture);
        Powder_Numor n;
        std::size_t last_i = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("IIIIIIIIII", 0) == 0) last_i = i;
        // The cut is the number of lines kept, from 0, an empty file, to one less than the whole.
        for (std::size_t cut = 0; cut < lines.size(); ++cut) {
            Read_Powder_Numor(s.Write("cut", Join(lines, cut)), ins, n);
            // Without its last counts block a VR2 numor of the first layout
            // has the blocks of the third: it is read as one.
            if (fixture.rfind("vr2_l1", 0) == 0 && cut == last_i) {
                EXPECT_FALSE(ERR_InstrmData) << Message();
                EXPECT_EQ(n.N_Pixels, 5);
                continue;
            }
            EXPECT_TRUE(ERR_InstrmData) << "cut after line " << cut;
        }
        const std::vector<int> numeric = Numeric_Lines(fields);
        ASSERT_FALSE(numeric.empty());
        for (int at : numeric) {
            auto damaged = lines;
            // The line numbers count from 1. Index 6 is column 7, which lies inside the first
            // 8-column number of an integer line.
            damaged[std::size_t(at - 1)][6] = 'x';
            const std::string file = s.Write("damaged", Join(damaged, damaged.size()));
            Read_Powder_Numor(file, ins, n);
            bool failed = ERR_InstrmData;
            // The second reader runs only if the first accepted the file. It sets the shared error
            // state anew, so the message checks below see the text of whichever reader failed.
            if (!failed && fixture.rfind("vr0", 0) == 0) {  // blocks only the information reader reads
                Numor_Info info;
                Read_Numor_Info_VR0(file, info);
                failed = ERR_InstrmData;
            }
            EXPECT_TRUE(failed) << "damaged line " << at;
            // The message names the file, and the damaged line whether a
            // block or the reader after it failed; blocks that are not the
            // instrument's are named by the lines of the kind that differs.
            if (ERR_InstrmData && Message().find("does not correspond") != std::string::npos) {
                EXPECT_NE(Message().find("(" + file + ", line "), std::string::npos) << Message();
            } else if (ERR_InstrmData) {
                EXPECT_NE(Message().find("(" + file + ", line " + std::to_string(at) + ")"), std::string::npos)
                    << Message();
            }
        }
    }
}

// A marker line damaged loses its block: the numor is refused at that
// line, a block too many at the marker that makes it; they were refused
// naming the file alone.
TEST(PowderNumors, BlocksNotThoseOfTheFormatAreNamedByTheirLines) {
    const Scratch s;
    const auto lines = Lines_Of(Slurp(Fixture("vr2_l2_102577")));
    std::vector<std::size_t> markers;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("FFFFFFFFFF", 0) == 0) markers.push_back(i);
    ASSERT_FALSE(markers.empty());
    Powder_Numor n;
    auto damaged = lines;
    // One wrong letter among the ten is enough to make the marker an ordinary line. The F block
    // then counts as absent, and the message gives the line where the marker stood.
    damaged[markers[0]].replace(0, 10, "FFFFxFFFFF");
    std::string file = s.Write("lost", Join(damaged, damaged.size()));
    Read_Powder_Numor(file, "VR2", n);
    EXPECT_EQ(Message(), "This numor does not correspond with VR2 Format: 0 block(s) of type F where it has 1 (" +
                             file + ", line " + std::to_string(markers[0] + 1) + ")");
    // Start again from the undamaged lines, so that only the extra marker can cause the next
    // message.
    damaged = lines;
    // The new marker goes in front of the old F marker and takes over its line number, markers[0]
    // + 1. It is the second S block where the format has one.
    damaged.insert(damaged.begin() + std::ptrdiff_t(markers[0]), "SSSSSSSSSS");
    file = s.Write("extra", Join(damaged, damaged.size()));
    Read_Powder_Numor(file, "VR2", n);
    EXPECT_NE(Message().find("2 block(s) of type S where it has 1 ("), std::string::npos) << Message();
    EXPECT_NE(Message().find(", line " + std::to_string(markers[0] + 1) + ")"), std::string::npos) << Message();
}

// The instrument name may be in either case and may have a blank before it, but it is compared
// whole: "VR1X" is not shortened to "VR1".
TEST(PowderNumors, DispatchByNameAndCompressedNames) {
    Powder_Numor n;
    for (const char* name : {" vr1", "Vr1", "VR1"}) {
        Read_Powder_Numor(Fixture("vr1_000815"), name, n);
        EXPECT_FALSE(ERR_InstrmData) << name << Message();
        EXPECT_EQ(n.Numor, 815);
    }
    Read_Powder_Numor(Fixture("vr1_000815"), "VR1X", n);
    EXPECT_EQ(Message(), "Not Implemented for the Powder Instrument name: VR1X");
    // These files do not exist. Getting the compression message shows that the name is judged
    // before an attempt to open the file counts.
    for (const char* file : {"a/123456.Z", "a\\123456.Zip", "123456.Z"}) {
        Read_Powder_Numor(file, "VR2", n);
        EXPECT_EQ(Message(), "Numor file is compressed. Please uncompress the numor before to use this routine");
    }
    // A ".Z" in a folder does not refuse the file; both separators split.
    const Scratch s;
    const std::string dir = (s.dir / "cycle.Z").string();
    fs::create_directories(dir);
    fs::copy_file(Fixture("vr1_000815"), dir + "/000815");
    Read_Powder_Numor(dir + "/000815", "VR1", n);
    EXPECT_FALSE(ERR_InstrmData) << Message();
    // An empty file name is not an error: the call raises no flag.
    Read_Powder_Numor("", "VR1", n);
    EXPECT_FALSE(ERR_InstrmData);
}

// What a header-only read leaves behind depends on the instrument. VR1, VR0 and VR2 have no counts
// table at all, while VR5 has one filled with zeros and already knows its monitor.
TEST(PowderNumors, HeaderOnlyReadsStopBeforeTheCounts) {
    Powder_Numor n;
    Read_Powder_Numor(Fixture("vr1_000815"), "VR1", n, true);
    EXPECT_FALSE(n.Counts.Allocated());
    EXPECT_EQ(n.Monitor, 0.0f);
    // The option is kept in a shared flag during the read. It must be cleared on return, or the
    // next ordinary read would stop at the header too.
    EXPECT_FALSE(Instrm_Data.Numor_Header_Only);
    Read_Powder_Numor(Fixture("vr5_004711"), "VR5", n, true);
    EXPECT_EQ(n.Counts(1, 1), 0.0f);
    EXPECT_GT(n.Monitor, 0.0f);
    Read_Powder_Numor(Fixture("vr0_123456"), "VR0", n, true);
    EXPECT_FALSE(n.Counts.Allocated());
    EXPECT_EQ(n.Scans[1], 0.0f);
    Read_Powder_Numor(Fixture("vr2_l2_102577"), "VR2", n, true);
    EXPECT_FALSE(n.Counts.Allocated());
}

// The block is kept consistent in itself, with a count of 88 and 88 values, so the block reader
// accepts it. The refusal has to come from the later comparison with detectors times frames, which
// is why the message names the file but no line.
TEST(PowderNumors, Vr1FramesOfAnotherSizeAreRefusedByTheCountsTest) {
    const Scratch s;
    auto lines = Lines_Of(Slurp(Fixture("vr1_000815")));
    // The frames block declares one value more than 3 x 29.
    for (std::size_t i = lines.size(); i-- > 0;)
        if (lines[i].rfind("IIIIIIIIII", 0) == 0) {
            lines[i + 1].replace(0, 8, LTCX_Format::Fmt_I(88, 8));
            break;
        }
    // The 88th value stands after the 87th, on its line.
    std::size_t last = lines.size();
    while (last > 0 && LTCX_Text::Trimmed(lines[last - 1]).empty()) --last;
    ASSERT_GT(last, 0u);
    // At ten values a line, 87 fill eight lines and seven fields of the ninth. The 88th is the
    // eighth field there, which starts at offset 7 * 8 = 56.
    lines[last - 1].replace(56, 8, LTCX_Format::Fmt_I(1, 8));
    Powder_Numor n;
    const std::string file = s.Write("000815", Join(lines, lines.size()));
    Read_Powder_Numor(file, "VR1", n);
    EXPECT_EQ(Message(), "Counts problems in Numor format for VR1 Instrument (" + file + ")");
}

// ---- calibration -----------------------------------------------------------------

TEST(Calibration, Vr0CellsAreOrderedByPositionAndHoldTheirFactors) {
    Calibration_Detector_Type c;
    Read_Calibration_File(Fixture("cal_vr0.cal"), "VR0", c);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // The positions stay in the order of the file. Sorting is left to Cell_Order, which lists cell
    // numbers from 1: 10 is cell 1, 15 is cell 3 and 20 is cell 2.
    EXPECT_EQ(c.Positions, (std::vector<float>{10, 20, 15}));
    EXPECT_FLOAT_EQ(c.Effic(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(c.Effic(1, 2), 0.0f);
    EXPECT_FLOAT_EQ(c.Effic(1, 3), 2.0f);
    // Cell 2 has the factor 0 and counts as inactive.
    EXPECT_FALSE(c.Is_Active(1, 2));
    EXPECT_EQ(c.Cell_Order, (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(Instrm_Data.Calibration_Read);
}

TEST(Calibration, Vr1Vr3Vr5Files) {
    Calibration_Detector_Type c;
    // Trailing blanks in the name are accepted here, but a leading one is refused below.
    // Read_Powder_Numor, by contrast, takes " vr1".
    Read_Calibration_File(Fixture("cal_vr1.cal"), "vr1  ", c);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(c.Num_Det, 25);
    EXPECT_FALSE(c.Is_Active(1, 5));
    EXPECT_TRUE(c.Is_Active(1, 6));
    Read_Calibration_File(Fixture("cal_vr1.cal"), " vr1", c);
    EXPECT_EQ(Message(), "Problems reading Calibration File for  vr1 Instrument");
    // The stored text begins with a blank that Message() leaves out, so it is compared directly.
    EXPECT_EQ(ERR_InstrmData_Mess.substr(0, 40), " Problems reading Calibration File for  ");

    Read_Calibration_File(Fixture("cal_vr3.cal"), "VR3", c);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_FLOAT_EQ(c.Positions[127], 1.25f * 127);
    // Zones 1, 64, 193, 256: rows 1 to 64 of both detectors of the pair.
    EXPECT_TRUE(c.Is_Active(1, 1) && c.Is_Active(64, 1) && !c.Is_Active(65, 1));
    EXPECT_TRUE(c.Is_Active(1, 2) && c.Is_Active(64, 2) && !c.Is_Active(65, 2));
    EXPECT_TRUE(c.Is_Active(3, 3) && !c.Is_Active(2, 3) && c.Is_Active(7, 4) && c.Is_Active(117, 4));
    EXPECT_FALSE(c.Is_Active(6, 4));
    // Even detectors store their efficiencies from the other end.
    EXPECT_FLOAT_EQ(c.Effic(1, 1), 0.5f);
    // Detector 1 begins with 0.5, whereas row 1 of detector 2 must be 0.5 + 0.128 = 0.628, the
    // value from the far end of its run.
    EXPECT_FLOAT_EQ(c.Effic(1, 2), 0.5f + 0.001f * (1 + 127));

    Read_Calibration_File(Fixture("cal_vr5.cal"), "VR5", c);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_FLOAT_EQ(c.Positions[8], 0.09f);
    EXPECT_FALSE(c.Is_Active(64, 3));
    EXPECT_FLOAT_EQ(c.Effic(10, 9), 1.009f);
}

// A calibration that ends too early must be refused at whatever line it stops, and
// Calibration_Read must be false afterwards, although earlier reads may have set it.
TEST(Calibration, CutOrDamagedFilesGiveAMessage) {
    const Scratch s;
    for (const char* ins : {"VR0", "VR1", "VR3", "VR5"}) {
        // Builds names such as "cal_vr0.cal"; the third character is a digit and needs no change
        // of case.
        const std::string name = std::string("cal_") + LTCX_Ascii::Lower(ins[0]) + LTCX_Ascii::Lower(ins[1]) +
                                 ins[2] + ".cal";
        const auto lines = Lines_Of(Slurp(Fixture(name)));
        Calibration_Detector_Type c;
        for (std::size_t cut = 0; cut < lines.size(); ++cut) {
            Read_Calibration_File(s.Write("c", Join(lines, cut)), ins, c);
            EXPECT_TRUE(ERR_InstrmData) << ins << " cut after line " << cut;
            EXPECT_FALSE(Instrm_Data.Calibration_Read);
        }
        auto damaged = lines;
        // One number too many at the end of the last line: readers that go through to the end have
        // to notice it.
        damaged.back() += " 7";
        Read_Calibration_File(s.Write("c", Join(damaged, damaged.size())), ins, c);
        if (std::string(ins) != "VR0") {  // VR0 stops after its cells
            EXPECT_TRUE(ERR_InstrmData) << ins;
        }
    }
    Calibration_Detector_Type c;
    // The declared number of cells is larger than a 32-bit int can hold. It must end in a message,
    // not in a wrapped number or a huge allocation.
    Read_Calibration_File(s.Write("c", "cells (99999999999)\n1 2\n"), "VR0", c);
    EXPECT_TRUE(ERR_InstrmData);
}

// ---- adding numors -----------------------------------------------------------------

namespace {

// Uses 64 cells by 9 banks, with the banks in the place of the frames. Counts are 100 * bank +
// cell, so 205 can only be cell 5 of bank 2. The third per-frame value of the first frame is the
// angle at which bank 1 starts.
Powder_Numor Vr5_Numor(float first_angle, float monitor, int numor = 1) {
    Powder_Numor n;
    Init_Powder_Numor(n, 12, 64, 9);
    n.Numor = numor;
    n.Instrument = "VR5";
    n.Title = "vr5";
    n.Monitor = monitor;
    n.Time = 10;
    n.Per_Frame_Values(3, 1) = first_angle;
    for (int b = 1; b <= 9; ++b)
        for (int k = 1; k <= 64; ++k) n.Counts(k, b) = float(100 * b + k);
    return n;
}

// Three cells in one frame with counts in the ratio 1 : 2 : 3, and a scan that starts at 5 with a
// step of 0.1. The 0 angles leave the per-frame table unallocated.
Powder_Numor Vr0_Numor(float monitor, int numor, float count) {
    Powder_Numor n;
    Init_Powder_Numor(n, 0, 3, 1);
    n.Numor = numor;
    n.Instrument = "VR0";
    n.Monitor = monitor;
    n.Time = 60;
    n.Wave = 1.28f;
    n.Scans = {5.0f, 0.1f, 0};
    for (int k = 1; k <= 3; ++k) n.Counts(k, 1) = count * float(k);
    return n;
}

}  // namespace

TEST(AddingNumors, Vr5GridFromTenDegreesHasGapsBetweenBanks) {
    std::vector<Powder_Numor> v = {Vr5_Numor(10.0f, 5000)};
    std::vector<bool> act = {true};
    Diffraction_Pattern p;
    const bool a1[] = {true};
    Adding_Numors_DiffPattern(v, 1, a1, p);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // Banks start 15 degrees apart, so bank 9 starts at 10 + 8 * 15 = 130 and its cell 64 lies at
    // 130 + 63 * 0.125 = 137.875. From 10 to there in steps of 0.125 makes 1023 steps, or 1024
    // points.
    ASSERT_EQ(p.npts, 1024);
    EXPECT_FLOAT_EQ(p.x_min, 10.0f);
    EXPECT_FLOAT_EQ(p.x_max, 137.875f);
    // Point 0 is cell 1 of bank 1; bank 1 ends at 17.875, bank 2 starts at 25.
    EXPECT_FLOAT_EQ(p.y[0], 101.0f);
    // sigma holds the variance, not its root: for a single count of 101 it is 101.
    EXPECT_FLOAT_EQ(p.sigma[0], 101.0f);
    EXPECT_EQ(p.n_summed[0], 1);
    int empty = 0;
    // Points 64 to 119 lie between bank 1 and bank 2, whose first cell is point (25 - 10) / 0.125
    // = 120. They get the value 0 but a variance of 1, and status 0 marks them as empty.
    for (int q = 64; q < 120; ++q)
        if (p.n_summed[std::size_t(q)] == 0) {
            ++empty;
            EXPECT_EQ(p.y[std::size_t(q)], 0.0f);
            EXPECT_EQ(p.sigma[std::size_t(q)], 1.0f);
            EXPECT_EQ(p.status[std::size_t(q)], 0);
        }
    EXPECT_EQ(empty, 56);  // 7.125 degrees / 0.125 - 1
    // Marked twice: the same values, variances halved.
    std::vector<Powder_Numor> two = {v[0], v[0]};
    const bool a2[] = {true, true};
    Diffraction_Pattern q;
    ADDING_NUMORS_VR5_DIFFPATTERN(two, 2, a2, q);
    // Overlapping numors are averaged, not added up, so two equal ones leave the value alone and
    // halve its variance.
    EXPECT_FLOAT_EQ(q.y[3], p.y[3]);
    EXPECT_FLOAT_EQ(q.sigma[3], p.sigma[3] / 2);
    EXPECT_EQ(q.n_summed[3], 2);
    // One bank only; a bank beyond 9 leaves every point empty.
    ADDING_NUMORS_VR5_DIFFPATTERN(v, 1, a1, q, {}, 3);
    EXPECT_EQ(q.npts, 1024);
    EXPECT_EQ(q.n_summed[0], 0);
    // The grid still covers the nine banks when only one is asked for. Bank 3 starts at 40
    // degrees, point (40 - 10) / 0.125 = 240, and point 0 stays empty.
    EXPECT_EQ(q.n_summed[240], 1);
    ADDING_NUMORS_VR5_DIFFPATTERN(v, 1, a1, q, {}, 10);
    EXPECT_EQ(q.y_max, 0.0f);
}

// The bank offsets move the cells away from the grid, so the values at the grid points have to be
// interpolated. The reference rows give a point number and the value expected there.
TEST(AddingNumors, Vr5SplinesMatchScipysCubicSpline) {
    Powder_Numor n;
    Read_Powder_Numor(Fixture("vr5_smooth_000999"), "VR5", n);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    Calibration_Detector_Type cal;
    cal.Name = "VR5";
    cal.Num_Det = 9;
    cal.Num_Points = 64;
    for (int b = 1; b <= 9; ++b) cal.Positions.push_back(0.03f * float(b));
    cal.Effic.Allocate(64, 9);
    // Equal efficiencies and no inactive cell leave the bank offsets as the only effect of the
    // calibration.
    std::fill(cal.Effic.v.begin(), cal.Effic.v.end(), 1.0f);
    cal.Active.assign(64 * 9, 1);
    std::vector<Powder_Numor> v = {n};
    const bool a1[] = {true};
    Diffraction_Pattern p;
    ADDING_NUMORS_VR5_DIFFPATTERN(v, 1, a1, p, {}, {}, &cal);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    const auto ref = Lines_Of(Slurp(Fixture("vr5_smooth_spline.tsv")));
    ASSERT_GT(ref.size(), 500u);
    std::size_t covered = 0;
    for (int q = 0; q < p.npts; ++q) covered += p.n_summed[std::size_t(q)] > 0;
    // The number of points filled must match as well, otherwise points outside the reference would
    // go unnoticed in the loop below.
    EXPECT_EQ(covered, ref.size());
    for (const std::string& row : ref) {
        std::istringstream in(row);
        int q = 0;
        double y = 0;
        in >> q >> y;
        ASSERT_LT(q, p.npts);
        // The tolerance is relative to the reference value, one part in 100000.
        EXPECT_NEAR(p.y[std::size_t(q)], y, 1e-5 * std::fabs(y)) << "point " << q;
    }
}

TEST(AddingNumors, Vr0SumsNormaliseAfterTheSum) {
    std::vector<Powder_Numor> v = {Vr0_Numor(1000, 123, 10), Vr0_Numor(3000, 4567, 30)};
    const bool act[] = {true, true};
    Diffraction_Pattern p0, p;
    Adding_Numors_DiffPattern(v, 2, act, p0);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_FLOAT_EQ(p0.monitor, 4000);
    EXPECT_FLOAT_EQ(p0.count_time, 120);
    EXPECT_FLOAT_EQ(p0.y[2], 120);  // 30 + 90
    // The monitors sum to 4000, so normalising to 2000 scales the counts by 1/2 and the variances
    // by its square, 1/4.
    Adding_Numors_DiffPattern(v, 2, act, p, 2000.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p.y[std::size_t(i)], p0.y[std::size_t(i)] / 2);
        EXPECT_FLOAT_EQ(p.sigma[std::size_t(i)], p0.sigma[std::size_t(i)] / 4);
    }
    EXPECT_FLOAT_EQ(p.norm_monitor, 2000);
    EXPECT_FLOAT_EQ(p.y_max, 60);  // after the scaling
    // A negative norm asks for a counting time. The sum took 120, so 60 again means a factor of
    // 1/2, and the monitor becomes 4000 / 2 = 2000.
    Adding_Numors_DiffPattern(v, 2, act, p, -60.0f);
    EXPECT_FLOAT_EQ(p.norm_monitor, 2000);
    // The suffix of numors 123 and 4567.
    EXPECT_EQ(p.title.substr(p.title.size() - 37), " Numors added from     123 to    4567");
    EXPECT_NE(p.title.find("  Numors added from"), std::string::npos);
}

TEST(AddingNumors, CalibratedSumsCorrectInTheRecordsDirection) {
    std::vector<Powder_Numor> v = {Vr0_Numor(1000, 1, 10)};
    const bool act[] = {true};
    Calibration_Detector_Type cal;
    Read_Calibration_File(Fixture("cal_vr0.cal"), "VR0", cal);
    Powder_Numor sum;
    Sum_Powder_Numors(v, 1, act, sum, &cal);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // Factors 0.5, none (inactive), 2.0 multiply the counts 10, 20, 30.
    EXPECT_FLOAT_EQ(sum.Counts(1, 1), 5);
    EXPECT_FLOAT_EQ(sum.Counts(2, 1), 0);
    EXPECT_FLOAT_EQ(sum.Counts(3, 1), 60);
    Diffraction_Pattern p;
    Adding_Numors_DiffPattern(v, 1, act, p, {}, {}, {&cal, true});
    // Point 1 belongs to cell 3, whose position 15 is the second smallest; its count is 30 * 2.0 =
    // 60. The inactive cell 2 does not take this place.
    EXPECT_FLOAT_EQ(p.x[1], 5 + 15);  // cells in the order of their positions
    EXPECT_FLOAT_EQ(p.y[1], 60);
    // The lower limit is the start of the scan, with no cell position added.
    EXPECT_FLOAT_EQ(p.x_min, 5);
}

TEST(AddingNumors, FailuresStopWithTheirOwnMessage) {
    Diffraction_Pattern p;
    std::vector<Powder_Numor> v = {Vr0_Numor(1000, 1, 10), Vr0_Numor(1000, 2, 10)};
    // The first numor has 1.28, so 1.5 is too far away, while the 1.3 used further down is near
    // enough to be added.
    v[1].Wave = 1.5f;
    const bool act[] = {true, true};
    Adding_Numors_DiffPattern(v, 2, act, p);
    // The numor that differs is named, beside the first one.
    EXPECT_EQ(Message(), "Impossible to add the numors selected. Not all Numors have the same Wavelength! "
                         "(numor 000002 against numor 000001)");
    EXPECT_EQ(p.npts, 0);
    v[1].Wave = 1.3f;
    Adding_Numors_DiffPattern(v, 2, act, p);
    EXPECT_FALSE(ERR_InstrmData);
    // An empty list and a list with nothing marked have separate messages. The title is checked
    // too, because the pattern was filled by the successful sum before.
    Adding_Numors_DiffPattern(v, 0, act, p);
    EXPECT_EQ(Message(), "Number of Numors in the List was zero!");
    EXPECT_TRUE(p.title.empty());
    const bool none[] = {false, false};
    Adding_Numors_DiffPattern(v, 2, none, p);
    EXPECT_EQ(Message(), "Number of active Numors in the List was zero!");
    // The first record's instrument decides how the list is added, and VR3 has no sum: the message
    // must name it. One leading blank in the name is accepted below, two are not.
    v[0].Instrument = "VR3";
    Adding_Numors_DiffPattern(v, 2, act, p);
    EXPECT_NE(Message().find("VR3"), std::string::npos);
    v[0].Instrument = " vr2";
    Adding_Numors_DiffPattern(v, 2, act, p);
    EXPECT_FALSE(ERR_InstrmData) << Message();
    v[0].Instrument = "  vr2";
    Adding_Numors_DiffPattern(v, 2, act, p);
    EXPECT_TRUE(ERR_InstrmData);
}

// In a VR1 frame the second per-frame value is the monitor and the third the angle. Frame 3 counts
// the same 100 on twice the monitor, so after normalising it must show half the value of its
// neighbours.
TEST(AddingNumors, Vr1IsNormalisedByTheMonitorWithoutCalibration) {
    Powder_Numor n;
    Init_Powder_Numor(n, 3, 2, 4);
    n.Instrument = "VR1";
    for (int s = 1; s <= 4; ++s) {
        n.Per_Frame_Values(2, s) = s == 3 ? 2000.0f : 1000.0f;
        n.Per_Frame_Values(3, s) = 20.0f + 0.05f * float(s - 1);
        n.Counts(1, s) = 100;
        n.Counts(2, s) = 100;
    }
    std::vector<Powder_Numor> v = {n};
    const bool act[] = {true};
    Diffraction_Pattern p;
    Adding_Numors_DiffPattern(v, 1, act, p, 1000.0f);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_NEAR(p.step, 0.05f, 1e-6);
    // Detector 1 at 20.00 .. 20.15, detector 2 six degrees below.
    EXPECT_FLOAT_EQ(p.x_min, 14.0f);
    // Index (20.10 - 14) / 0.05 = 122. Rounding matters because the float quotient may come out
    // just below the whole number, and a plain cast would then pick point 121.
    const int at = int(std::lround((20.10f - p.x_min) / p.step));
    EXPECT_NEAR(p.y[std::size_t(at)], 50.0f, 0.5);  // 1000 x 100 / 2000
    EXPECT_FLOAT_EQ(p.monitor, 1000.0f);
}

// ---- the archive ---------------------------------------------------------------------

TEST(NumorLocation, YearCyclesCountBackwards) {
    std::string t;
    // The code is the last two digits of the year followed by the cycle. With true the search
    // starts at cycle 7 of the given year, so 2026 gives "267"; later calls step back from the
    // state kept in Instrm_Data, and cycle 1 is followed by cycle 7 of the year before.
    Next_Year_Cycle(t, true, 2026);
    EXPECT_EQ(t, "267");
    std::vector<std::string> got;
    for (int i = 0; i < 7; ++i) {
        Next_Year_Cycle(t);
        got.push_back(t);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"266", "265", "264", "263", "262", "261", "257"}));
    // Years have two digits, so the step back from 0 must go to 99, not to -1.
    Instrm_Data.Search_Year = 0;
    Instrm_Data.Search_Cycle = 1;
    Next_Year_Cycle(t);
    EXPECT_EQ(t, "997");
    // The search ends at cycle 1 of year 73: the empty code tells the caller that nothing older is
    // left.
    Instrm_Data.Search_Year = 73;
    Instrm_Data.Search_Cycle = 1;
    Next_Year_Cycle(t);
    EXPECT_EQ(t, "");
}

// Builds a small archive with one plain numor under "data" and one compressed numor under "093",
// the code for cycle 3 of 2009. File names are the numor number padded to six digits.
TEST(NumorLocation, CandidatesInTheArchiveAndCompressedNumors) {
    const Scratch s;
    const std::string root = (s.dir / "root").string(), scratch = (s.dir / "scratch").string();
    s.Write("root/data/vr1/000815", "vr1 numor\n");
    fs::create_directories(s.dir / "root" / "093" / "vr2" / "vr2_2");
    fs::copy_file(Fixture("vr2_l1_102576.Z"), s.dir / "root" / "093" / "vr2" / "vr2_2" / "123456.Z");
    ::setenv("TEMP", scratch.c_str(), 1);
    fs::create_directories(scratch);
    // The root is given with a trailing backslash, which must not spoil the paths built from it.
    Set_Data_Root_Directory(root + "\\");
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // TEMP has to be set and its folder made before this call, because the uncompressed copies are
    // written to the scratch folder it chooses.
    Init_Scratch_Directory();
    ASSERT_TRUE(Instrm_Data.Scratch_Dir_Exists);
    std::string path, archive;
    Locate_Numor_File(815, "VR1", path, {}, {}, &archive, 2026);
    EXPECT_TRUE(fs::equivalent(path, root + "/data/vr1/000815"));
    Set_Uncompress_Command("");
    Locate_Numor_File(123456, "  VR2", path, 2009, 3, &archive, 2026);
    ASSERT_FALSE(path.empty()) << Message();
    EXPECT_EQ(Slurp(path), Slurp(Fixture("vr2_l1_102576")));
    // path leads to the uncompressed copy, while archive keeps naming the compressed file it came
    // from.
    EXPECT_TRUE(fs::equivalent(archive, root + "/093/vr2/vr2_2/123456.Z"));
    // Found by the backward search too, and uncompressed by an outside
    // program given as words; its failure gives a blank path.
    std::string second;
    Set_Uncompress_Command("gzip -dc");
    // Without a year and cycle the search walks back from 2010. Counting 107 as the first code,
    // 093 is the twelfth, after seven cycles of 2010 and four of 2009.
    Locate_Numor_File(123456, "vr2", second, {}, {}, nullptr, 2010);
    ASSERT_FALSE(second.empty()) << Message();
    EXPECT_NE(second, path);  // a scratch file of its own
    EXPECT_EQ(Slurp(second), Slurp(path));
    // The standard program "false" only returns a failure status, which stands in for an
    // uncompress program that breaks down. Paths left over from earlier calls must be cleared.
    Set_Uncompress_Command("false");
    Locate_Numor_File(123456, "vr2", second, 2009, 3, &archive, 2026);
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(archive.empty());
    EXPECT_TRUE(ERR_InstrmData);
    // The command is shared state, so it is put back before the next search.
    Set_Uncompress_Command("");
    Locate_Numor_File(4, "VR1", second, {}, {}, nullptr, 2026);
    EXPECT_TRUE(second.empty());
    ::unsetenv("TEMP");
}

TEST(NumorLocation, DataRootWaitsToBeSetWithoutTheEnvironment) {
    ::unsetenv("VINTORDATA");
    Init_Data_Root();
    EXPECT_FALSE(Instrm_Data.Data_Root_Exists);
    EXPECT_TRUE(Instrm_Data.Data_Root.empty());
    Set_Data_Root_Directory("/no/such/folder");
    // The message shows the folder with the separator already added to it.
    EXPECT_EQ(Message(), "The Vintor directory: '/no/such/folder/' doesn't exist");
    Set_Data_Root_Directory("");
    EXPECT_TRUE(Instrm_Data.Data_Root_Exists);
    Set_Instrm_Directory({}, {});
    // With neither a directory nor an instrument there is nothing to build a path from.
    EXPECT_EQ(Message(), "A working directory or an instrument name must be at least provided.");
    const Scratch s;
    Set_Instrm_Directory(s.dir.string(), "vr9");
    EXPECT_FALSE(ERR_InstrmData);
    // The stored directory ends in a separator, so a file name can be appended directly.
    EXPECT_EQ(Instrm_Data.Instrm_Dir.back(), '/');
}

// The header is what stands before the first separator line, here 4 lines. A frame counts its
// separator, so 20 lines of counts give 21; with two equal frames in the file, the result is the
// size of one and not the total of 42.
TEST(NumorLocation, CountNumorLines) {
    const Scratch s;
    const std::string sep = "SSSSSSSSSS\n";
    std::string frame = sep;
    for (int i = 0; i < 20; ++i) frame += "counts\n";
    int h = 0, f = 0;
    Count_Numor_Lines(s.Write("a", "1\n2\n3\n4\n" + frame + frame), h, f);
    EXPECT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(h, 4);
    EXPECT_EQ(f, 21);
    Count_Numor_Lines(s.Write("b", sep + "x\n"), h, f);
    EXPECT_NE(Message().find("has no header."), std::string::npos);
    // A separator with nothing after it does not make a frame.
    Count_Numor_Lines(s.Write("c", "1\n" + sep), h, f);
    EXPECT_NE(Message().find("has no frame."), std::string::npos);
    // The "x" is added to the path after writing, so the name belongs to a file that was not
    // created.
    Count_Numor_Lines(s.Write("d", "1\n") + "x", h, f);
    EXPECT_NE(Message().find("does not exist."), std::string::npos);
}

TEST(DecodeZ, CompressOutputDecodesToItsSource) {
    for (const char* name : {"vr2_l1_102576", "lzw_text.txt"}) {
        const std::string z = Slurp(Fixture(std::string(name) + ".Z"));
        std::string out, why;
        // The data is passed as unsigned bytes, because plain char may be signed and bytes above
        // 127 would then turn negative in the bit arithmetic.
        ASSERT_TRUE(Decode_Z(std::span(reinterpret_cast<const unsigned char*>(z.data()), z.size()), out, why)) << why;
        EXPECT_EQ(out, Slurp(Fixture(name))) << name;
        // Damaged data is refused or decodes to something else, never crashes.
        std::string bad = z;
        // The first three bytes are the .Z header and stay intact, so the decoder gets as far as
        // the damaged codes. Exclusive or with a value that is not 0 changes each byte it touches.
        for (std::size_t i = 3; i < bad.size(); i += 97) bad[i] = char(bad[i] ^ 0x5a);
        std::string out2;
        const bool ok = Decode_Z(std::span(reinterpret_cast<const unsigned char*>(bad.data()), bad.size()), out2, why);
        EXPECT_TRUE(!ok || out2 != out);
    }
    std::string out, why;
    const unsigned char junk[] = {'a', 'b', 'c'};
    // These bytes lack the 0x1f 0x9d that opens a .Z file.
    EXPECT_FALSE(Decode_Z(junk, out, why));

    // 9-bit codes: 257 fill the table, the codes then widen to 10 bits (as
    // compress writes them), and a code 512 names no entry of the full
    // table (it read past the table's end, and a second one beyond it).
    std::vector<unsigned char> z = {0x1f, 0x9d, 0x09};
    std::vector<int> bits;
    const auto put = [&](int code, int n) {
        // The format packs codes with the lowest bit first, and the loop that builds the bytes
        // follows the same order.
        for (int b = 0; b < n; ++b) bits.push_back((code >> b) & 1);
    };
    put(65, 9);
    for (int i = 0; i < 256; ++i) put(66 + i % 20, 9);
    while (bits.size() % 72) bits.push_back(0);  // the group of eight 9-bit codes ends
    // The 257 codes take 2313 bits, padded to 2376 = 33 * 72. Without that padding the decoder
    // would skip the wrong number of bits at the change of width and read other codes than these
    // two.
    put(512, 10);
    put(512, 10);
    while (bits.size() % 8) bits.push_back(0);
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        int byte = 0;
        for (int j = 0; j < 8; ++j) byte |= bits[i + std::size_t(j)] << j;
        z.push_back((unsigned char)byte);
    }
    EXPECT_FALSE(Decode_Z(z, out, why));
    EXPECT_EQ(why, "damaged data: code 512 not yet defined");
}

// ---- listings --------------------------------------------------------------------------

TEST(Listings, PowderNumorHeaderAndNumorInfo) {
    Powder_Numor n;
    n.Numor = 4711;
    n.Instrument = "VR5";
    n.Monitor = 1.0e12f;
    std::ostringstream o;
    Write_Powder_Numor_Info(n, &o);
    const auto lines = Lines_Of(o.str());
    EXPECT_EQ(lines[1], " ---  Header Information about the NUMOR:   4711 of instrument VR5");
    // The number is too wide for its 14 columns, so the field is filled with stars, as Fortran
    // does, and the lines after it keep their layout.
    EXPECT_EQ(lines[10], "      MONITOR: " + std::string(14, '*'));
    Numor_Info info;
    Read_Numor_Info_VR0(Fixture("vr0_123456"), info);
    std::ostringstream o2;
    Write_Numor_Info(info, &o2);
    EXPECT_NE(o2.str().find("Numor: 123456\n"), std::string::npos);
    // The line feed in the search text makes sure that nothing follows the number on its line.
    EXPECT_NE(o2.str().find(" N. of Counts:      160\n"), std::string::npos);
    EXPECT_NE(o2.str().find("#---- Sample Status ----#\n"), std::string::npos);
}

TEST(PowderNumors, NoCountsOrNoFramesGiveZeroAndTheCountsMessage) {
    const Scratch s;
    // A VR0 numor whose counts block declares none.
    auto lines = Lines_Of(Slurp(Fixture("vr0_123456")));
    std::size_t j = 0;
    while (lines[j].rfind("JJJJJJJJJJ", 0) != 0) ++j;
    // Keeps the J marker and the header line after it, then the header is rewritten to declare no
    // values. The block is complete in itself, so the message must come from the check on the
    // counts.
    lines.resize(j + 2);
    lines[j + 1] = Ints({0, 0}, 8);
    Powder_Numor n;
    const std::string vr0 = s.Write("vr0", Join(lines, lines.size()));
    Read_Powder_Numor(vr0, "VR0", n);
    EXPECT_EQ(Message(), "Problem reading Counts in Numor:123456 (" + vr0 + ")");
    // With no counts the scan step stays 0 and is not derived from a number of points that is 0.
    EXPECT_EQ(n.Scans[1], 0.0f);
    // A VR3 numor that declares no frames.
    auto v3 = Lines_Of(Slurp(Fixture("vr3_000321")));
    std::size_t i = 0;
    while (v3[i].rfind("IIIIIIIIII", 0) != 0) ++i;
    // I#1 value 7 (frames) is on its first data line, columns 49-56.
    v3[i + 2].replace(48, 8, LTCX_Format::Fmt_I(0, 8));
    Read_Powder_Numor(s.Write("vr3", Join(v3, v3.size())), "VR3", n);
    EXPECT_EQ(n.N_Frames, 0);
    // The monitor has no frames to be taken from and must be 0; the numor is still reported as an
    // error.
    EXPECT_EQ(n.Monitor, 0.0f);
    EXPECT_TRUE(ERR_InstrmData);
}

TEST(AddingNumors, Vr5CalibrationLeavesOutInactiveCellsAndThinBanks) {
    Calibration_Detector_Type cal;
    Read_Calibration_File(Fixture("cal_vr5.cal"), "VR5", cal);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    std::vector<Powder_Numor> v = {Vr5_Numor(10.0f, 5000)};
    const bool a1[] = {true};
    Diffraction_Pattern p;
    ADDING_NUMORS_VR5_DIFFPATTERN(v, 1, a1, p, {}, 3, &cal);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // Bank 3 starts at 40.03; its cell 64 is inactive, so the bank ends at
    // its cell 63 (47.78) and the point of cell 64 gets nothing.
    const float end63 = 40.0f + 0.03f + 62 * 0.125f;
    int last = -1;
    for (int q = 0; q < p.npts; ++q)
        if (p.n_summed[std::size_t(q)] > 0) last = q;
    ASSERT_GE(last, 0);
    // The last filled point must not lie beyond cell 63, and the next grid point must. Together
    // the two checks allow neither extrapolation nor a point lost too early.
    EXPECT_LE(p.x[std::size_t(last)], end63);
    EXPECT_GT(p.x[std::size_t(last)] + 0.125f, end63);
    // Every cell inactive: an error, not an empty grid of 1e10 degrees.
    cal.Active.assign(cal.Active.size(), 0);
    // The pattern still holds the points of the sum before; the failed call has to empty it.
    ADDING_NUMORS_VR5_DIFFPATTERN(v, 1, a1, p, {}, {}, &cal);
    EXPECT_EQ(Message(), "No usable detector cell in the numors to add");
    EXPECT_EQ(p.npts, 0);
}

#include <gtest/gtest.h>

#include <filesystem>

#include "math/tests/page_block.hpp"
#include "valdris/keywords.hpp"
#include "valdris/valdris_state.hpp"
#include "math/tests/damaged_number_words.hpp"

using namespace Valdris;

namespace {

Valdris_Instructions Read(std::vector<std::string> lines, Reading_Mode mode = {}) {
    Valdris_Instructions ins;
    Read_Instructions(lines, mode, ins);
    return ins;
}

}  // namespace

TEST(ValdrisInstructions, CasesOfTheReader) {
    // TITLE keeps the blank of column 6, TITL does not; both in upper case.
    EXPECT_EQ(Read({"TITLE my structure"}).Title, " MY STRUCTURE");
    EXPECT_EQ(Read({"  titl my structure"}).Title, "MY STRUCTURE");
    for (const char* d : {"DISTANCE", "DISTANCES", "DISTAN"}) EXPECT_TRUE(Read({d}).Distan) << d;
    EXPECT_TRUE(Read({"RESTRAINTS"}).Restr);
    {
        const auto ins = Read({"RESTR_FILE  my_Restr.tkvc"});
        EXPECT_TRUE(ins.Restr && ins.Restr_File);
        EXPECT_EQ(ins.Restr_File_Name, "my_Restr.tkvc");  // letter case kept
    }
    EXPECT_FLOAT_EQ(Read({"TOL 25"}).Tol, 25.0f);
    EXPECT_FLOAT_EQ(Read({"TOL 0.0005"}).Tol, 30.0f);
    {
        // DMAX d [angle]: one number is the distance, no number the defaults.
        const auto one = Read({"DMAX 3.5 2.9", "DMAX 4.3"}), two = Read({"DMAX 3.5, 2.9"});
        EXPECT_FLOAT_EQ(one.Dmax, 4.3f);
        EXPECT_FLOAT_EQ(one.Dangl, 0.0f);
        EXPECT_FLOAT_EQ(two.Dmax, 3.5f);
        EXPECT_FLOAT_EQ(two.Dangl, 2.9f);
        const auto none = Read({"DMAX 3.5 2.9", "DMAX"});
        EXPECT_FLOAT_EQ(none.Dmax, 3.2f);
        EXPECT_FLOAT_EQ(none.Dangl, 0.0f);
        EXPECT_EQ(none.Unread_Line, 0);
    }
    {
        const auto ins = Read({"RESTDA 2.8 60", "BVPAR Li+1 O-2 1.466 0.37", "KVW_CMD conn Li O 0.0 2.5"});
        EXPECT_FLOAT_EQ(ins.Rest_Dist, 2.8f);
        EXPECT_FLOAT_EQ(ins.Rest_Angle, 60.0f);
        ASSERT_EQ(ins.BVPAR_Lines.size(), 1u);
        EXPECT_EQ(ins.BVPAR_Lines[0], "LI+1 O-2 1.466 0.37");
        EXPECT_TRUE(ins.BVPAR);
        ASSERT_EQ(ins.KVW_Lines.size(), 1u);
        EXPECT_EQ(ins.KVW_Lines[0], "conn Li O 0.0 2.5");
    }
    {
        const auto ins = Read({"MAP 40 40 40 Li+1 4.0 0.1"});
        EXPECT_TRUE(ins.Map_BVS);
        EXPECT_FALSE(ins.Map_BVEL);
        EXPECT_EQ(ins.Test_Ion, "LI+1");
        EXPECT_EQ(ins.Test_Chem, "LI");
        EXPECT_FLOAT_EQ(ins.Test_Charge, 1.0f);
        EXPECT_FLOAT_EQ(ins.Map_Dmax, 4.0f);
        EXPECT_FLOAT_EQ(ins.Delta, 0.1f);
        EXPECT_EQ(ins.Na + ins.Nb + ins.Nc, 120);
    }
    {
        const auto ins = Read({"BVEL 40 40 40 Li1+ 8.0"});
        EXPECT_TRUE(ins.Map_BVEL);
        EXPECT_EQ(ins.Test_Ion, "LI+1");
        EXPECT_FLOAT_EQ(ins.Test_Charge, 1.0f);
        EXPECT_FLOAT_EQ(ins.Map_Dmax, 8.0f);
        EXPECT_FLOAT_EQ(ins.Delta, 0.0f);
    }
    {
        const auto o = Read({"BVEL 20 20 20 O2- 8.0 1.0"}), na = Read({"BVEL 20 20 20 Na+ 8.0 1.0"});
        EXPECT_EQ(o.Test_Ion, "O-2 ");
        EXPECT_FLOAT_EQ(o.Test_Charge, -2.0f);
        EXPECT_EQ(na.Test_Ion, "N+A ");
        EXPECT_FLOAT_EQ(na.Test_Charge, 0.0f);
        EXPECT_EQ(Read({"MAP 10 10 10 K1+ 4.0"}).Test_Ion, "K+1 ");
    }
    {
        Reading_Mode gii{true, false}, nperc{false, true};
        const std::vector<std::string> lines = {"BVEL 40 40 40 Li1+ 8.0", "PERCOLATION 2.5",
                                                "BVELPAR Li+1 O-2 5.0 1.17 5.5 0.98 1.94 1.95"};
        const auto a = Read(lines, gii), b = Read(lines, nperc), c = Read(lines);
        EXPECT_FALSE(a.Map_BVEL || a.Percolation || a.BVELPAR);
        EXPECT_TRUE(b.Map_BVEL && b.BVELPAR);
        EXPECT_FALSE(b.Percolation);
        EXPECT_TRUE(c.Percolation && c.BVELPAR);
        EXPECT_FLOAT_EQ(c.Percol_Energy, 2.5f);
        EXPECT_FLOAT_EQ(Read({"PERCOLATION"}).Percol_Energy, 3.0f);
    }
    // MAPPING is not a MAP line; SOFTBVS ends the tests of its line.
    EXPECT_FALSE(Read({"MAPPING 40 40 40 Li+1 4.0"}).Map_BVS);
    {
        const auto ins = Read({"SOFTBVS DISTAN MAP 1 1 1 Li+1 4.0"});
        EXPECT_TRUE(ins.SoftBVS);
        EXPECT_FALSE(ins.Distan || ins.Map_BVS);
    }
    {
        const auto ins = Read({"OUTMAP JORR", "VDIST"});
        EXPECT_TRUE(ins.Outmap && ins.Jorr && ins.VDist);
    }
    // No fixed limit of 15 lines of a kind.
    std::vector<std::string> many(40, "KVW_CMD POLY Li");
    EXPECT_EQ(Read(many).KVW_Lines.size(), 40u);
}

// A number that is written and does not read would give its line the
// defaults in silence (a mistyped cutoff of a BVEL line, a blank species);
// it is refused at its line. A line without numbers keeps its defaults.
TEST(ValdrisInstructions, WrittenNumbersThatDoNotReadAreRefusedAtTheirLine) {
    struct Case {
        std::vector<std::string> lines;
        std::string key;
        int line;
    };
    for (const Case& c : {Case{{"TITLE x", "BVEL 103 60 47 Li+1 10x00 3.00"}, "BVEL", 2},
                          Case{{"BVEL 103 60 47 Li+1 10.00 3.x00"}, "BVEL", 1},
                          Case{{"BVEL a b c"}, "BVEL", 1}, Case{{"MAP 40 40 40 Li+1"}, "MAP", 1},
                          Case{{"MAP 40 40 nan Li+1 4.0"}, "MAP", 1}, Case{{"DMAX four"}, "DMAX", 1},
                          Case{{"DMAX 3.5 2x9"}, "DMAX", 1}, Case{{"RESTDA 2.8"}, "RESTDA", 1},
                          Case{{"RESTDA 2.8 inf"}, "RESTDA", 1}, Case{{"TOLERANCE 25"}, "TOL", 1},
                          Case{{"DMAX 3", "TOL 2.5.0"}, "TOL", 2}, Case{{"PERCOLATION 2x"}, "PERCOLATION", 1}}) {
        const auto ins = Read(c.lines);
        EXPECT_EQ(ins.Unread_Line, c.line) << c.lines.back();
        EXPECT_EQ(ins.Unread_Key, c.key) << c.lines.back();
        EXPECT_EQ(Instruction_Size_Fault(ins, "job.lcf"),
                  " => The numbers of the " + c.key + " line cannot be read (file job.lcf, line " +
                      std::to_string(c.line) + ")");
    }
    for (const char* line : {"PERCOLATION", "DMAX 3.5", "TOL", "BVEL 40 40 40 Li1+ 8.0", "RESTDA 2.8 60"})
        EXPECT_EQ(Read({line}).Unread_Line, 0) << line;
    // Words that are no number any file writes, where strtod took some
    // (hexadecimal, inf) as values; among values apart by blanks, a comma
    // between digits is a decimal comma.
    for (const auto& w : LTCX_Testing::Damaged_Number_Words) {
        const std::string word(w.word);
        for (const Case& c : {Case{{"TITLE x", "DMAX " + word + " 2.9"}, "DMAX", 2},
                              Case{{"BVEL 103 60 47 Li+1 " + word + " 3.00"}, "BVEL", 1}}) {
            const auto ins = Read(c.lines);
            EXPECT_EQ(ins.Unread_Line, c.line) << w.name << ": " << c.lines.back();
            EXPECT_EQ(ins.Unread_Key, c.key) << w.name << ": " << c.lines.back();
        }
    }
}

TEST(ValdrisInstructions, TestIonCharges) {
    struct Case { const char* s; float q; const char* norm; };
    for (auto c : {Case{"LI+1", 1, "LI+1"}, Case{"LI1+", 1, "LI+1"}, Case{"FE+3", 3, "FE+3"}, Case{"O-2 ", -2, "O-2 "},
                   Case{"O2- ", -2, "O-2 "}, Case{"NA+ ", 0, "N+A "}, Case{"MG2+", 2, "MG+2"}, Case{"LI  ", 0, "LI  "},
                   Case{"+1  ", 0, "+1  "}}) {
        EXPECT_FLOAT_EQ(Test_Ion_Charge(c.s), c.q) << c.s;
        EXPECT_EQ(Normalised_Ion(c.s), c.norm) << c.s;
    }
}

TEST(ValdrisCommandLine, Cases) {
    {
        const auto c = Parse_Command_Line(std::vector<std::string>{"abc.lcf"});
        EXPECT_EQ(c.Code, "abc");
        EXPECT_FALSE(c.List_Mode || c.Wait);
    }
    EXPECT_EQ(Parse_Command_Line(std::vector<std::string>{"abc.LCF"}).Code, "abc.LCF");
    EXPECT_EQ(Parse_Command_Line(std::vector<std::string>{"abc.cif"}).Code, "abc");
    {
        const auto c = Parse_Command_Line(std::vector<std::string>{"abc", "dummy", "GII_ONLY"});
        EXPECT_TRUE(c.Wait);
        EXPECT_FALSE(c.Mode.GII_Only);  // words are only searched without DUMMY
    }
    EXPECT_TRUE(Parse_Command_Line(std::vector<std::string>{"abc", "GII_ONLY"}).Mode.GII_Only);
    {
        const auto c = Parse_Command_Line(std::vector<std::string>{"GII_ONLY"});
        EXPECT_EQ(c.Code, "GII_ONLY");
        EXPECT_FALSE(c.Mode.GII_Only);
    }
    EXPECT_TRUE(Parse_Command_Line(std::vector<std::string>{"abc", "npercolation"}).Mode.No_Percolation);
    EXPECT_TRUE(Parse_Command_Line(std::vector<std::string>{"abc", "x", "NBVEL"}).Mode.No_Percolation);
    {
        const auto c = Parse_Command_Line(std::vector<std::string>{"runs/list.buf", "NBVEL"});
        EXPECT_TRUE(c.List_Mode);
        EXPECT_EQ(c.List_File, "runs/list.buf");
        EXPECT_EQ(c.Glb_File, "runs/list_glb.res");
    }
    {
        // The options are taken out before (the run's tests check them).
        const auto c = Parse_Command_Line(std::vector<std::string>{"abc", "dummy"}, true);
        EXPECT_TRUE(c.Wait && c.No_Wait);
    }
    EXPECT_TRUE(Parse_Command_Line(std::vector<std::string>{}).Code.empty());
    // A folder's name holds no extension of the job.
    struct Case { const char* arg; const char* code; bool list; };
    for (const Case& k : {Case{"runs.lcf.d/abc.lcf", "runs.lcf.d/abc", false}, Case{"a.cif/x", "a.cif/x", false},
                          Case{"old.buffers/x.lcf", "old.buffers/x", false}, Case{"/d/x.buf.d/l.buf", "", true}}) {
        const auto c = Parse_Command_Line(std::vector<std::string>{k.arg});
        EXPECT_EQ(c.List_Mode, k.list) << k.arg;
        if (!k.list) EXPECT_EQ(c.Code, k.code) << k.arg;
        else EXPECT_EQ(c.Glb_File, "/d/x.buf.d/l_glb.res") << k.arg;
    }
}

// ---- the instruction table ------------------------------------------------------------------

namespace {

// A line of no instruction that looks like one is named with its file and
// line; instructions, the structure's lines and comments pass in silence.
TEST(Instruction_Table, ALineThatLooksLikeAnInstructionIsNamed) {
    struct Case {
        std::string line, like;
    };
    for (const Case& c :
         {Case{"PERCOLATON 3.0", "PERCOLATION"}, Case{"SOFTBSV", "SOFTBVS"}, Case{"VDITS", "VDIST"},
          Case{"BVPRA MG+2 O-2 1.69", "BVPAR"}, Case{"  dmax 3.0", ""}, Case{"TOLERANCE 25", ""},
          Case{"ATOM Mg MG+2 0.125 0.125 0.125 0.5 1", ""}, Case{"! VDITS", ""}}) {
        const std::vector<std::string> lines = {"TITLE t", c.line};
        const auto named = Valdris::Look_Alike_Lines(lines, "job.lcf");
        if (c.like.empty()) {
            EXPECT_TRUE(named.empty()) << c.line;
        } else {
            ASSERT_EQ(named.size(), 1u) << c.line;
            EXPECT_EQ(named[0], " => The line \"" + c.line +
                                    "\" is passed over: it is no keyword of Valdris (is it " + c.like +
                                    "?) (file job.lcf, line 2)");
        }
    }
}

// An instruction given twice: the page's rule (the last DMAX counts) holds
// and the line that does not count is named; lists (BVPAR) take every line,
// and a BVELPAR line is no second BVEL; a comment is no instruction.
TEST(Instruction_Table, AnInstructionGivenTwiceNamesTheLineThatDoesNotCount) {
    const std::vector<std::string> lines = {"TITLE t", "DMAX 3.0", "! DMAX 9.0", "BVPAR MG+2 O-2 1.693 0.37",
                                            "BVEL 8 8 8 LI+1 8.0", "BVELPAR MG+2 O-2 6.0 1.693 6.0 0.8 2.0 1.9",
                                            "BVPAR AL+3 O-2 1.651 0.37", "  dmax 2.5"};
    const auto named = Valdris::Look_Alike_Lines(lines, "job.lcf");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0], " => The line \"DMAX 3.0\" is passed over: DMAX is given again, and its last line counts "
                        "(file job.lcf, line 2)");
    const auto ins = Read(lines);
    EXPECT_FLOAT_EQ(ins.Dmax, 2.5f);
    EXPECT_EQ(ins.BVPAR_Lines.size(), 2u);
}

TEST(Instruction_Table, ThePageListsTheTable) {
    LTCX_Testing::Expect_Page_Block(
        (std::filesystem::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "docs" / "programs" / "valdris.md")
            .lexically_normal(),
        "instructions", LTCX_Keyword_Table::Page_Table(Valdris::Keywords));
}

}  // namespace

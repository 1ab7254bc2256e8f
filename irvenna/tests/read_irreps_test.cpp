// The report of representations read from the input: the title by the kind
// of block, the k line, and the block echoed with one or two lines per irrep.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "irvenna/little_group.hpp"
#include "math/fixed_text.hpp"

namespace {

using namespace Irvenna;

// The block after its keyword line: two operators with two irreps; irrep 2
// at operator 2 has a phase, so a second line.
const char* const Block[] = {"SYMM  x,y,z",        "IRREP 1  1.0", "IRREP 2  1.0", "SYMM  -x,y+1/2,-z",
                             "IRREP 1  1.0   ",    "IRREP 2  1.0", "      0.5   "};

// An input file as the reader keeps it, with its tables.
std::unique_ptr<Irvenna_State> Read(const std::string& keyword) {
    auto st = std::make_unique<Irvenna_State>();
    std::string text = "TITLE two irreps\nSPGR P 21/c\n" + keyword + "  2  2   \n";
    for (const char* line : Block) text += std::string(line) + "\n";
    text += "END\n";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) st->Input_Lines.push_back(line);
    st->Num_Input_Lines = int(st->Input_Lines.size());
    st->tables.Num_Read_Ops = 2;
    st->tables.Num_Read_Irreps = 2;
    st->tables.Mod(1, 1, 1, 1) = st->tables.Mod(1, 1, 2, 1) = 1.0f;
    st->tables.Mod(1, 1, 1, 2) = st->tables.Mod(1, 1, 2, 2) = 1.0f;
    st->tables.Phase(1, 1, 2, 2) = 0.5f;
    return st;
}

// The block as echoed: every line without its trailing blanks.
std::string Echo(const std::string& keyword) {
    std::string s = keyword + "  2  2\n";
    for (const char* line : Block) s += std::string(LTCX_Text::Trimmed(line)) + "\n";
    return s;
}

// What follows the generator lines of the space group.
std::string Report(Irvenna_State& st, const char* label = "Z") {
    std::ostringstream out, diz;
    st.Run_Output = &diz;
    EXPECT_TRUE(Report_Read_Irreps(st, out, {0, 0.5f, 0}, label, "P 21/c")) << st.ERR_Irvenna_Mess;
    EXPECT_NE(diz.str().find("Information on Space Group"), std::string::npos);
    const std::string s = out.str();
    const auto at = s.find("\n\n  ---");
    EXPECT_NE(at, std::string::npos) << s;
    return at == std::string::npos ? s : s.substr(at + 1);
}

const std::string Rule = "  ------------------------------------------------------\n";
const std::string K_Line = " => The conventional k-vector is: (  0.00000  0.50000  0.00000 )  with label: Z\n \n";

TEST(ReadIrreps, LittleGroupBlockEchoedWithPhaseLines) {
    auto st = Read("LITTLE_GROUP");
    EXPECT_EQ(Report(*st), "\n" + Rule + "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS\n" + Rule + "\n" + K_Line +
                               Echo("LITTLE_GROUP"));
}

TEST(ReadIrreps, TitleByFlagFullGroupFirst) {
    struct Case { const char* keyword; bool full, extended; const char* title; };
    for (auto c : {Case{"FULL_GROUP_IR", true, false, "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"},
                   Case{"FULL_GROUP_IR", true, true, "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"},
                   Case{"EXTENDED_LITTLE_GROUP", false, true, "  EXTENDED LITTLE GROUP OPERATORS AND PHYSICALLY IRREPS"}}) {
        auto st = Read(c.keyword);
        st->Full_Group_IR_Given = c.full;
        st->Extended_Little_Group_Given = c.extended;
        const std::string r = Report(*st);
        EXPECT_EQ(r.substr(0, 1 + Rule.size() + std::string(c.title).size() + 1), "\n" + Rule + c.title + "\n") << r;
        EXPECT_EQ(r.substr(r.size() - Echo(c.keyword).size()), Echo(c.keyword)) << r;
    }
}

TEST(ReadIrreps, WithoutKeywordLineTheReportEndsAfterTheKLine) {
    auto st = Read("little_group");  // the keywords are compared as written
    EXPECT_EQ(Report(*st), "\n" + Rule + "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS\n" + Rule + "\n" + K_Line);
}

TEST(ReadIrreps, BlockCutShortAndBadSymbolFail) {
    auto st = Read("LITTLE_GROUP");
    st->Input_Lines.resize(6);
    st->Num_Input_Lines = 6;
    std::ostringstream out;
    st->Run_Output = &out;
    EXPECT_FALSE(Report_Read_Irreps(*st, out, {0, 0.5f, 0}, "Z", "P 21/c"));
    EXPECT_NE(st->ERR_Irvenna_Mess.find("ends before its last line"), std::string::npos) << st->ERR_Irvenna_Mess;
    auto bad = Read("LITTLE_GROUP");
    EXPECT_FALSE(Report_Read_Irreps(*bad, out, {0, 0.5f, 0}, "Z", "P 21/q"));
    EXPECT_NE(bad->ERR_Irvenna_Mess.find("P 21/q"), std::string::npos) << bad->ERR_Irvenna_Mess;
}

}  // namespace

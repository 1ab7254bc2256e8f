// The dimension file as the dialog writes it and the refiner reads it.
#include <gtest/gtest.h>

#include "state/job_state.hpp"
#include "state/work_arrays.hpp"
#include "tkr/tests/tkr_fixture.hpp"

using namespace tkr_test;

namespace {

std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::array<int, 4> Refiner_Reads() {
    Korvel::Job_State job;
    Korvel::READ_DIMENSIONS(job);
    return {job.dims.MaxPOINT, job.dims.MaxREFLX, job.dims.MaxPARAM, job.dims.MaxOVERL};
}

LTCX_UI::Dialog_Step Ok_With(std::vector<std::pair<int, std::string>> typed) { return {std::move(typed), {}, 1}; }

}  // namespace

TEST(Dimensions, DefaultFormExactlyAsPrinted) {
    Toolbar_Fixture f("dimdefault");
    f.Init();
    ASSERT_EQ(f.st.dim_file, "korvel.dim");
    f.kit.dialog_steps = {Ok_With({})};
    TKR::Dimensions_Dialog(f.kit, f.st);
    const std::vector<std::string> expected = {
        "MaxPOINT  =  50000    ! Maximum number of data points per pattern",
        "MaxREFLX  =  20000    ! Maximum number of reflections",
        "MaxPARAM  =    300    ! Maximum number of free parameters",
        "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point",
        "shorten   =  0.700    ! Control the size of the window corresponding to the wkv2k program"};
    EXPECT_EQ(Lines("korvel.dim"), expected);
    EXPECT_EQ(Refiner_Reads(), (std::array<int, 4>{50000, 20000, 300, 2000}));
}

TEST(Dimensions, WhatTheDialogWritesTheRefinerReads) {
    Toolbar_Fixture f("dimvalues");
    f.Init();
    f.kit.dialog_steps = {Ok_With({{1048, "123456"}, {1049, "7"}, {1050, "12345678"}, {1051, "42"}, {1052, "0.55"}})};
    TKR::Dimensions_Dialog(f.kit, f.st);
    const std::vector<std::string> l = Lines("korvel.dim");
    ASSERT_EQ(l.size(), 5u);
    // 123456 keeps its comment in its column, and so does a number wider
    // than the 7 columns while it fits; on a narrow line the comment moves.
    EXPECT_EQ(l[0], "MaxPOINT  = 123456    ! Maximum number of data points per pattern");
    EXPECT_EQ(l[2], "MaxPARAM  =12345678   ! Maximum number of free parameters");
    EXPECT_EQ(TKR::Put_Dimension("a=1!c", 123456), "a= 123456 !c");
    EXPECT_EQ(TKR::Put_Dimension("a=1", 5), "a=      5");
    EXPECT_EQ(l[4].substr(0, 23), "shorten   =  0.550    !");
    // The refiner reads what the dialog wrote: 12345678 parameters would
    // need more memory than a run can hold (refused at its line), so the
    // values it reads are given again with a number of parameters it takes.
    f.kit.dialog_steps = {Ok_With({{1048, "123456"}, {1049, "7"}, {1050, "1234"}, {1051, "42"}, {1052, "0.55"}})};
    TKR::Dimensions_Dialog(f.kit, f.st);
    EXPECT_EQ(Refiner_Reads(), (std::array<int, 4>{123456, 7, 1234, 42}));
    // The shorten value as the window build reads it: the first line with
    // "shorten", a real after its first "=".
    EXPECT_DOUBLE_EQ(std::stod(l[4].substr(l[4].find('=') + 1)), 0.55);
    EXPECT_DOUBLE_EQ(TKR::Read_Dimension_File("korvel.dim").shorten, 0.55);
}

// The fraction typed is the one read back: F6.3 where it gives the value,
// else the figures that do, the comment moved along (never 0.000 for a
// small fraction, which the window build would refuse for 0.7).
TEST(Dimensions, TheFractionReadsBackAsTyped) {
    struct Case { const char* typed; const char* line; };
    for (const Case& c : {Case{"0.7", "shorten   =  0.700    !"}, Case{"0.0004", "shorten   =  0.0004    !"},
                          Case{"0.6667", "shorten   =  0.6667    !"}, Case{"0.123456789", "shorten   =  0.12345679    !"}}) {
        Toolbar_Fixture f("dimfraction");
        f.Init();
        f.kit.dialog_steps = {Ok_With({{1052, c.typed}})};
        TKR::Dimensions_Dialog(f.kit, f.st);
        const std::vector<std::string> l = Lines("korvel.dim");
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[4].substr(0, std::string(c.line).size()), c.line) << c.typed;
        EXPECT_EQ(float(TKR::Read_Dimension_File("korvel.dim").shorten), std::stof(c.typed)) << l[4];
    }
}

TEST(Dimensions, AllLinesKeptAndCancelTouchesNothing) {
    Toolbar_Fixture f("dimlines");
    f.Init();
    std::string text = "MaxPOINT  = 1000      ! a\nMaxREFLX  = 2000      ! b\nMaxPARAM  = 30        ! c\n"
                       "MaxOVERL  = 400       ! d\n! comment\n";
    for (int k = 6; k <= 39; ++k) text += "line " + std::to_string(k) + (k == 37 ? " shorten = 0.9" : "") + "\n";
    text += "last line 40\n";
    f.Write("korvel.dim", text);
    f.kit.dialog_steps = {{{{1048, "5"}}, {}, 2}};
    TKR::Dimensions_Dialog(f.kit, f.st);
    EXPECT_EQ(Toolbar_Fixture::Read("korvel.dim"), text);
    f.kit.dialog_steps = {Ok_With({{1049, "9"}})};
    TKR::Dimensions_Dialog(f.kit, f.st);
    const std::vector<std::string> l = Lines("korvel.dim");
    ASSERT_EQ(l.size(), 40u);
    EXPECT_EQ(l[1], "MaxREFLX  =      9    ! b");
    EXPECT_EQ(l[4], "! comment");
    EXPECT_EQ(l[36], "line 37 shorten =  0.900");
    EXPECT_EQ(l[39], "last line 40");
    EXPECT_EQ(Refiner_Reads(), (std::array<int, 4>{1000, 9, 30, 400}));
}

TEST(Dimensions, ShortAndUnreadableFiles) {
    struct Case {
        std::string text;
        std::array<int, 4> shown;
        double shorten;
        std::size_t written_lines;
    };
    const std::vector<Case> cases = {
        {"a = 1 !\nb = 2 !\n", {50000, 20000, 300, 2000}, 0.7, 5},
        {"a = 1 !\nb = x !\nc = 3\nd = 4 !\n", {1, 20000, 300, 4}, 0.7, 4},
        {"a = 1 !\nb = 2 !\nc = 3 !\nd = 4 !\nshorten = bad\n", {1, 2, 3, 4}, 0.7, 5},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("dimshort");
        f.Init();
        f.Write("korvel.dim", c.text);
        const TKR::Dimension_Values v = TKR::Read_Dimension_File("korvel.dim");
        EXPECT_EQ(v.values, c.shown) << c.text;
        EXPECT_DOUBLE_EQ(v.shorten, c.shorten) << c.text;
        f.kit.dialog_steps = {Ok_With({})};
        TKR::Dimensions_Dialog(f.kit, f.st);
        EXPECT_EQ(Lines("korvel.dim").size(), c.written_lines) << c.text;
    }
}

#include <gtest/gtest.h>

#include <sstream>

#include "math/data_lines.hpp"

using LTCX_Lines::Data_Lines;
using LTCX_Lines::Text_List;
using Status = Data_Lines::Status;

TEST(DataLines, ListReadsRunOverLinesAndStartOnANewOne) {
    std::istringstream in("title\r\n1, 2.5\n\n 3 4 ignored\n5\n");
    Data_Lines lines(in, "f.dat");
    std::string t;
    ASSERT_TRUE(lines.Get(t));
    EXPECT_EQ(t, "title");
    int a = 0;
    float b = 0, c = 0;
    ASSERT_EQ(lines.Read_List(a, b, c), Status::ok);  // a blank line passed over
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2.5f);
    EXPECT_EQ(c, 3.0f);
    EXPECT_EQ(lines.Where(), " (f.dat, line 4)");
    float d = 0;
    ASSERT_EQ(lines.Read_List(d), Status::ok);  // the rest of line 4 is not read
    EXPECT_EQ(d, 5.0f);
    EXPECT_EQ(lines.Read_List(d), Status::end_of_file);
}

TEST(DataLines, BackReadsTheLineAgain) {
    std::istringstream in("one\ntwo\nthree\n");
    Data_Lines lines(in, "f");
    std::string t;
    lines.Get(t), lines.Get(t);
    lines.Back();
    EXPECT_EQ(lines.Line_Number(), 1);
    lines.Get(t);
    EXPECT_EQ(t, "two");
    lines.Rewind();
    lines.Get(t);
    EXPECT_EQ(t, "one");
}

TEST(ListValue, NumbersOfDataFiles) {
    struct Case { const char* word; bool ok; double value; };
    for (auto c : {Case{"+1.5", true, 1.5}, Case{"2.5d2", true, 250}, Case{"1e3", true, 1000}, Case{"nan", false, 0},
                   Case{"inf", false, 0}, Case{"1e39", false, 0}, Case{"12x", false, 0}, Case{"", false, 0}}) {
        float v = 0;
        EXPECT_EQ(LTCX_Lines::List_Value(c.word, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, float(c.value)) << c.word;
        }
    }
    int n = 0;
    EXPECT_TRUE(LTCX_Lines::List_Value("12.0", n));  // an integer written as a real
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(LTCX_Lines::List_Value("3e10", n));
    Text_List list("4 5 x");
    float a, b, x;
    EXPECT_FALSE(list.Read(a, b, x));
    EXPECT_FALSE(list.At_End());
}

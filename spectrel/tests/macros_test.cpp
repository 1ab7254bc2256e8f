// Text and value utilities, the error report and the range helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "math/fixed_text.hpp"

#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Macros, ValueEsdColoursAndFileNames) {
    struct Esd {
        const char* text;
        float value, esd;
    };
    for (const Esd e : {Esd{"12.345(6)", 12.345f, 0.006f}, Esd{"   1520(30)", 1520, 30}, Esd{"0.5", 0.5f, 0},
                        Esd{"2.5(3", 2.5f, 0.3f}}) {
        // Starting from -1 shows that the esd of 0 for "0.5" is really written by the call.
        float v = -1, s = -1;
        ASSERT_TRUE(get_value_esd(e.text, v, s)) << e.text;
        EXPECT_FLOAT_EQ(v, e.value) << e.text;
        EXPECT_NEAR(s, e.esd, 1e-6) << e.text;
    }
    float v = 0, s = 0;
    EXPECT_FALSE(get_value_esd("(3)", v, s));
    // A value or an esd beyond single precision is no number.
    for (const char* text : {"1e39", "-1e300(2)", "1.5(1e300)", "nan"}) EXPECT_FALSE(get_value_esd(text, v, s)) << text;

    // The 7 is a marker: a refused text must leave the colour as it was.
    long c = 7;
    EXPECT_TRUE(decode_rgb_color("RGB(  0,128,255)", c));
    // Red is the lowest byte, then green, then blue: 0 + 128 x 256 + 255 x 65536 = 16744448.
    EXPECT_EQ(c, 16744448);
    EXPECT_TRUE(decode_rgb_color("RGB(255,255,255)", c));
    EXPECT_EQ(c, 16777215);
    c = 7;
    // A component beyond a byte is no colour: 300 red is not 44 red and
    // one green, nor does 2^31 overflow the sum.
    for (const char* bad : {"RGB(1,2)", "RGB(1,x,3)", "RGB(1,2,3", "RGB(,2,3)", "RGB(300,0,0)", "RGB(0,-1,0)",
                            "RGB(0,0,2147483648)", "RGB(9223372036854775807,1,1)"}) {
        EXPECT_FALSE(decode_rgb_color(bad, c)) << bad;
        EXPECT_EQ(c, 7) << bad;
    }
    // The way back pads each component to three characters. 16711680 is 255 x 65536, so only blue
    // is set.
    EXPECT_EQ(get_rgb_color(16711680), "RGB(  0,  0,255)");
    EXPECT_EQ(get_rgb_color(255), "RGB(255,  0,  0)");
    EXPECT_EQ(get_rgb_color(0), "RGB(  0,  0,  0)");
    EXPECT_EQ(get_rgb_color(15780518), "RGB(166,202,240)");

    std::string name, folder;
    // The folder keeps its last backslash, so folder and name joined give the path again; a bare
    // name gives an empty folder.
    get_name_directory("c:\\data\\x.dat", name, folder);
    EXPECT_EQ(folder, "c:\\data\\");
    EXPECT_EQ(name, "x.dat");
    get_name_directory("x.dat", name, folder);
    EXPECT_EQ(folder, "");
    // A '.' of a folder's name is no extension.
    std::string f = "c:\\my.dir\\pattern";
    test_extension(f, ".PIC");
    EXPECT_EQ(f, "c:\\my.dir\\pattern.PIC");
    // A second call must not append the extension twice.
    test_extension(f, ".PIC");
    EXPECT_EQ(f, "c:\\my.dir\\pattern.PIC");
    f = "pattern";
    test_extension(f, ".PIC");
    EXPECT_EQ(f, "pattern.PIC");
    EXPECT_EQ(remove_car("  key = value  ", " "), "key=value");
}

TEST(Macros, ShortestTextOfAValue) {
    // The shortest fixed-point texts of these single-precision values.
    const std::pair<float, const char*> cases[] = {{12.5f, "12.5"}, {3.0f, "3"},       {-0.75f, "-0.75"},
                                                   {0.0f, "0"},     {100.0f, "100"},   {-2.0f, "-2"},
                                                   {1500.25f, "1500.25"}, {2.25f, "2.25"},
                                                   {-123.456f, "-123.456"}, {42.42f, "42.42"}};
    for (const auto& [x, text] : cases) EXPECT_EQ(transf_variable_text_formate(x), text) << x;
    // The result is the number of decimals the value needs: 0.005 takes 3. 0.00004 would take
    // five, more than the 4 passed, and gives 0.
    EXPECT_EQ(determ_format(0.005f, 4), 3);
    EXPECT_EQ(determ_format(0.00004f, 4), 0);
    EXPECT_EQ(determ_format(12.5f), 1);
}

TEST(Macros, ColumnsQuotedTitlesAndNaN) {
    Fixture f("columns");
    struct Case {
        const char* line;
        int count;
        bool ok;
    };
    // Blanks separate columns, commas alone do not: "1,2,3" is one column and "1, 2, 3" three. A
    // quoted title in front counts as one column, but one at the end brings the count to 1. A
    // blank line also counts 1, so only the flag tells it from a real column.
    for (const Case c : {Case{"1 2 3", 3, true}, Case{"   1    2   ", 2, true}, Case{"1,2,3", 1, true},
                         Case{"1, 2, 3", 3, true}, Case{"\"a title here\" 1 2", 3, true},
                         Case{"1 2 \"a title\"", 1, true}, Case{"   ", 1, false}, Case{"1 -NaN 3", 3, false}}) {
        EXPECT_EQ(nombre_de_colonnes(f.s, c.line), c.count) << c.line;
        EXPECT_EQ(f.s.st.file_read_ok, c.ok) << c.line;
    }
    const auto boxes = f.Boxes();
    // Of the two refused lines only the one with -NaN shows a box; the blank line just clears the
    // flag.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(" ==> Error reading: string  2 is -NaN !!"), std::string::npos) << boxes[0];
    // With xrdml set, -NaN passes as an ordinary column, and the call also raises the flag that
    // the previous line had cleared.
    f.s.st.xrdml = true;
    EXPECT_EQ(nombre_de_colonnes(f.s, "1 -NaN 3"), 3);
    EXPECT_TRUE(f.s.st.file_read_ok);
}

TEST(Macros, ErrorReportBoxAndLog) {
    Fixture f("errors");
    f.s.st.log_file_on = true;
    // A negative status is no error: no box is shown and the read flag stays true, even though a
    // message is passed.
    f.s.st.io_status = -1;
    const std::string m = ": line 2 (2Theta_min)";
    gestion_des_erreurs(f.s, "a.dat", &m);
    EXPECT_TRUE(f.s.st.file_read_ok);
    EXPECT_TRUE(f.Boxes().empty());
    f.s.st.io_status = 5;
    // The trailing blanks of the name are dropped in the box title and in the log.
    gestion_des_erreurs(f.s, "a.dat  ", &m);
    EXPECT_FALSE(f.s.st.file_read_ok);
    // Without a message the text is "! Problem !", and the title names the file without "ERROR in
    // file".
    gestion_des_erreurs(f.s, "b.dat");
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("\": line 2 (2Theta_min)\", \"Spectrel message: ERROR in file a.dat\""), std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[1].find("\"! Problem !\", \"Spectrel message:b.dat\""), std::string::npos) << boxes[1];
    const std::string log = f.Log_File();
    EXPECT_NE(log.find(" => ERROR in file a.dat : : line 2 (2Theta_min)\n \n"), std::string::npos) << log;
    EXPECT_NE(log.find(" => ! Problem !\n \n"), std::string::npos) << log;
}

TEST(Macros, RangesAlwaysAscendingIndicesAndThePause) {
    Spectrel_Params st;
    st.data_xmin = 0, st.data_xmax = 200, st.data_ymin = -5, st.data_ymax = 5;
    struct Case {
        double lo, hi, want_lo, want_hi;
    };
    // A range wholly outside the data, on either side, becomes the full data range, and one that
    // overlaps it is kept even where it sticks out, as 150 to 250 does. Equal ends are opened by 5
    // % each way: 100 gives 95 to 105.
    for (const Case c : {Case{-20, -10, 0, 200}, Case{150, 250, 150, 250}, Case{100, 100, 95, 105},
                         Case{250, 300, 0, 200}}) {
        double lo = c.lo, hi = c.hi, y0 = 1, y1 = 2;
        test_min_max(st, lo, hi, y0, y1);
        EXPECT_DOUBLE_EQ(lo, c.want_lo) << c.lo;
        EXPECT_DOUBLE_EQ(hi, c.want_hi) << c.hi;
    }
    // The equal pair here is at zero, where 5 % would give no width, so the range becomes -1 to 1.
    double x0 = 1, x1 = 2, y0 = 0, y1 = 0;
    test_min_max(st, x0, x1, y0, y1);
    EXPECT_EQ(y0, -1);
    EXPECT_EQ(y1, 1);
    // A negative degenerate pair stays ascending.
    st.data_ymin = -20;
    // The data minimum was lowered so that -10 lies inside the data; otherwise the full range
    // would replace it. The 5 % margin is 0.5 and must be taken as a size: with its sign, the ends
    // would come out as -9.5 and -10.5.
    y0 = y1 = -10;
    test_min_max(st, x0, x1, y0, y1);
    EXPECT_DOUBLE_EQ(y0, -10.5);
    EXPECT_DOUBLE_EQ(y1, -9.5);

    Fixture f("indices");
    f.s.st.current_pattern = 1;
    f.s.st.X_Of(1) = {1, 2, 3, 4};
    int index = 99;
    // The index counts from 1. A target equal to the third point gives 4, the point after it, and
    // a target beyond the data stays at the last point, also 4.
    determine_indice(f.s, 3, index);
    EXPECT_EQ(index, 4);
    determine_indice(f.s, 10, index);
    EXPECT_EQ(index, 4);

    const auto t0 = std::chrono::steady_clock::now();
    // The pause is given in seconds. Only its lower bound is checked, since a busy machine may
    // stretch it.
    wait(f.s, 0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
}

TEST(Macros, TextRoutines) {
    std::string t = "AbC \xC5 Z";
    lower_case(t);
    EXPECT_EQ(t, "abc \xC5 z");  // bytes beyond ASCII never change
    EXPECT_EQ(u_case("abc "), "ABC ");
    EXPECT_EQ(l_case("X.Dat"), "x.dat");
    std::string title = "# # Corundum";
    // The marks go even with blanks between them; the text is trimmed before comparing, so blanks
    // left in front do not matter.
    remove_character_left('#', title);
    EXPECT_EQ(LTCX_Text::Trimmed(title), "Corundum");
    std::string path = "\"c:\\korvel\\kv2k.exe\"";
    without_car(path, '"');
    EXPECT_EQ(path, "c:\\korvel\\kv2k.exe");
    std::string line = "1.0,2.0,,3";
    // Each comma becomes one blank, so the empty field between two commas leaves two blanks.
    replace_car(line, ",", " ");
    EXPECT_EQ(line, "1.0 2.0  3");
    replace_car(line, " ", "  ");  // a new piece holding the old one: left alone
    EXPECT_EQ(line, "1.0 2.0  3");
    EXPECT_EQ(test_alpha_character("x1"), 1);
    EXPECT_EQ(test_alpha_character("1x"), 0);
    EXPECT_EQ(verif_logical_item(true), 'T');
    EXPECT_EQ(verif_logical_item(false), 'F');
    // Comment lines are skipped even when indented, and the line returned has lost its leading
    // blanks. The third call finds the stream used up and returns false.
    std::istringstream in("! a\n   !b\n  value 1\n\n");
    std::string got;
    ASSERT_TRUE(get_texte(in, got));
    EXPECT_EQ(got, "value 1");
    ASSERT_TRUE(get_texte(in, got));
    EXPECT_EQ(got, "");  // a blank line ends the search
    EXPECT_FALSE(get_texte(in, got));
    // Widths: -2.7 truncates to -2 (2 characters); 1500.25 with 2 decimals.
    EXPECT_EQ(format_ecriture(-2.7f, 0).width, 2);
    EXPECT_EQ(format_ecriture(1500.25f, 2).width, 7);
    EXPECT_EQ(transf_variable_text_formate(-2.0f), "-2");
    EXPECT_EQ(transf_variable_text_formate(1500.25f), "1500.25");
}

}  // namespace
}  // namespace Spectrel

// Generic data files: each plot kind read into the store, and each refusal
// from a file cut or bent at one line.
#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

// Runs texts through Read_Gdf_File and compares the Generic_Store that results with what the text
// says. Read_Text writes each text to the same plot.gdf in the test's data folder and reads it
// into g, which lives as long as the test, so a later read meets what an earlier one left. Status
// 0 stands for a file taken and 1 for one refused; the reason for a refusal is looked up in the
// message boxes recorded on the kit.
class Gdf_File : public Spectrel_Test {
  protected:
    // The status starts at -1, which is neither outcome the tests expect, so a read that returned
    // without setting it would fail the check.
    int Read_Text(const std::string& text) {
        const fs::path p = root_ / "data" / "plot.gdf";
        Write(p, text);
        int status = -1;
        Read_Gdf_File(kit, *s, g, p.string(), status);
        return status;
    }
    // Boxes pile up over a whole test, so this is the newest box on the record, whichever read
    // showed it.
    std::string Last_Error() const {
        const auto boxes = Boxes();
        return boxes.empty() ? std::string() : boxes.back();
    }
    Generic_Store g;
};

// Row 3 of the first set has no sigma, and the keywords vary in case and indent ("Polyline", "
// N_Points"), so one text covers these variations too.
const char* Two_Curves =
    "TITLE  Two curves\n"
    "N_PLOTS 2\n"
    "LEGEND_X  Temperature (K)\n"
    "LEGEND_Y  a (A)\n"
    "PLOT_TYPE Polyline\n"
    "{/ First set\n"
    "N_POINTS 3\n"
    "1 10 0.5\n"
    "2 20 0.5\n"
    "3 30\n"
    "marker\n"
    "errbar\n"
    "/}\n"
    "! a comment\n"
    "{/ Second set\n"
    "  N_Points 5\n"
    "1 1\n2 4\n3 9\n4 16\n5 25\n"
    "scatter\n"
    "markers\n"
    "legend\n"
    "/}\n";

TEST_F(Gdf_File, CurvesWithErrorBarsAndMarkersAreRead) {
    ASSERT_EQ(Read_Text(Two_Curves), 0) << Last_Error();
    EXPECT_EQ(g.title, "Two curves");
    EXPECT_EQ(g.legend_x, "Temperature (K)");
    EXPECT_EQ(g.legend_y, "a (A)");
    // The store keeps five lower-case letters of the type: "Polyline" becomes "polyl".
    EXPECT_EQ(g.plot_type, "polyl");
    EXPECT_EQ(g.curve_count, 2);
    EXPECT_EQ(g.rows, 5);  // the larger block
    EXPECT_EQ(g.point_count[0], 3);
    EXPECT_EQ(g.point_count[1], 5);
    EXPECT_EQ(g.legend[0], "First set");
    EXPECT_EQ(g.legend[1], "Second set");
    // Arguments are row, then curve, both from 0: Y(2, 0) is the third row of the first set, "3
    // 30".
    EXPECT_FLOAT_EQ(g.Y(2, 0), 30);
    EXPECT_FLOAT_EQ(g.S(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(g.S(2, 0), 0);
    EXPECT_FLOAT_EQ(g.Y(3, 0), 0);  // past curve 1's points
    EXPECT_FLOAT_EQ(g.Y(4, 1), 25);
    EXPECT_TRUE(g.marker_flag[0] && g.error_flag[0] && !g.scatter_flag[0] && !g.legend_flag[0]);
    // "markers" in the second set raises the same flag as "marker" in the first.
    EXPECT_TRUE(g.marker_flag[1] && g.scatter_flag[1] && g.legend_flag[1] && !g.error_flag[1]);
}

TEST_F(Gdf_File, HistogramPolarAndPieTypes) {
    const std::pair<const char*, const char*> kinds[] = {
        {"histogram", "histo"}, {"POLAR", "polar"}, {"scatter", "scatt"}, {"piechart", "piech"}};
    for (auto [word, type] : kinds) {
        const bool pie = std::string(type) == "piech";
        // Pie rows carry a label after the value, so the body has to change with the type.
        const std::string body = pie ? "1 30 Iron\n2 50 Oxygen\n3 20 Other\n" : "0 1\n90 2\n180 3\n";
        ASSERT_EQ(Read_Text(std::string("N_PLOTS 1\nPLOT_TYPE ") + word + "\n{/ c\nN_POINTS 3\n" + body + "/}\n"), 0)
            << word << Last_Error();
        EXPECT_EQ(g.plot_type, type);
        EXPECT_FLOAT_EQ(g.Y(1, 0), pie ? 50 : 2);
        if (pie) {
            // For a pie the legends belong to sectors rather than curves: index 2 is the third
            // row's label.
            EXPECT_EQ(g.legend[2], "Other");
        }
    }
}

TEST_F(Gdf_File, EachRefusalNamesFileAndLineAndEmptiesTheStore) {
    struct Case {
        std::string text, message;
        // 0 means that no line number is looked for in the message.
        int line;
    };
    const std::string block = "{/ a\nN_POINTS 2\n1 1\n2 2\n/}\n";
    std::string many = "N_PLOTS 40\n";
    for (int k = 0; k < 41; ++k) many += block;
    std::string pie = "N_PLOTS 1\nPLOT_TYPE piech\n{/ p\nN_POINTS 41\n";
    for (int k = 0; k < 41; ++k) pie += "1 1 s\n";
    pie += "/}\n";
    const Case cases[] = {
        {"", "No lines could be read", 0},
        {"TITLE t\n" + block, "Error reading the number of Plots!", 0},
        {"N_PLOTS 1 2\n" + block, "Error reading the number of Plots!", 1},
        {"N_PLOTS 0\n" + block, "Number of plots to draw is zero!", 1},
        {"N_PLOTS 2\n" + block + block + block, "Plot information incompatible with the number of curves!", 1},
        {"N_PLOTS 1\n{/ a\nN_POINTS 2\n1 1\n2 2\n", "Plot information incompatible with the number of curves!", 1},
        {"N_PLOTS 1\n{/ a\n1 1\n/}\n", "Error reading the maximum points for curves!", 0},
        {"N_PLOTS 2\n" + block + "{/ b\n1 1\n/}\n", "Error in the number of points for this data set", 7},
        {"N_PLOTS 1\n{/ a\nN_POINTS 3\n1 1\n2 2\n/}\n", "Error in the number of points for this data set", 3},
        {"N_PLOTS 1\n{/ a\nN_POINTS 2\n1 1\nx y\n/}\n", "Error reading data!", 5},
        {"N_PLOTS 1\nPLOT_TYPE piechart\n{/ a\nN_POINTS 1\n1 x s\n/}\n", "Error reading data!", 5},
        {many, "More than 40 curve blocks!", 202},
        {pie, "More than 40 pie sectors!", 4},
    };
    for (const Case& c : cases) {
        // A good file goes in first, so that the zero counts checked below show the refusal
        // clearing the store and not a store that was empty anyway.
        ASSERT_EQ(Read_Text(Two_Curves), 0);
        EXPECT_EQ(Read_Text(c.text), 1) << c.message;
        const std::string e = Last_Error();
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
        EXPECT_NE(e.find("plot.gdf"), std::string::npos) << e;
        if (c.line) {
            EXPECT_NE(e.find("line " + std::to_string(c.line) + ")"), std::string::npos) << e;
        }
        EXPECT_EQ(g.curve_count, 0) << c.message;
        EXPECT_EQ(g.point_count[0], 0) << c.message;
    }
}

}  // namespace
}  // namespace Spectrel2006::Testing

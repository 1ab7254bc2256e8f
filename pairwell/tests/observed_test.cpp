// The observed G(r) readers on small fixtures of the three layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {
namespace {

namespace SF = LTCX_Structure_Files;

SF::File_Lines_Type Lines(const std::string& text, const char* name) {
    SF::File_Lines_Type f;
    SF::Get_Text_Lines(text, f, name);
    return f;
}

// n points r = r0 + k dr with G = sin(r) (cols 2), sigma 0.01 (cols 3) or
// the PDFgui four columns.
std::string Points(int n, double r0, double dr, int cols, double bump_at = -1.0) {
    std::string s;
    char b[128];
    for (int k = 0; k < n; ++k) {
        double r = r0 + k * dr;
        if (bump_at >= 0.0 && std::fabs(r - bump_at) < 0.5 * dr) r += 0.3 * dr;
        if (cols == 2) std::snprintf(b, sizeof b, "%.4f %.6f\n", r, std::sin(r));
        else if (cols == 3) std::snprintf(b, sizeof b, "%.4f %.6f 0.01\n", r, std::sin(r));
        else std::snprintf(b, sizeof b, "%.4f %.6f 0.0 0.02\n", r, std::sin(r));
        s += b;
    }
    return s;
}

TEST(Observed, PdfguiFourAndTwoColumns) {
    PDF_Pattern p;
    std::string message;
    // "#### start data" after column 1: four columns, sigma the fourth.
    ASSERT_TRUE(Read_GR_PDFGUI_Lines(p, Lines("[DEFAULT]\nqmax = 25\n##### start data\n#L r G dr dG\n" + Points(100, 0.5, 0.01, 4), "a.gr"),
                                     0.6, 1.2, message)) << message;
    EXPECT_EQ(p.Npts, 61);  // 0.60 .. 1.20, both ends kept
    EXPECT_NEAR(p.Rmin, 0.6f, 1e-5);
    EXPECT_NEAR(p.Rmax, 1.2f, 1e-5);
    EXPECT_NEAR(p.Dr, 0.01f, 1e-6);
    EXPECT_FLOAT_EQ(p.Sigma[0], 0.02f);
    // In column 1: two columns, sigma 5 % of G above the floor of the points read.
    ASSERT_TRUE(Read_GR_PDFGUI_Lines(p, Lines("#### start data\n" + Points(50, 1.0, 0.02, 2), "b.gr"), 0.0, 100.0, message))
        << message;
    EXPECT_EQ(p.Npts, 50);
    const float lo = p.G_Min, hi = p.G_Max;
    EXPECT_NEAR(p.Sigma[0], (p.G_Obs[0] - (lo - 0.01f * (hi - lo))) * 0.05f, 1e-6);
    double sum = 0.0;
    for (float g : p.G_Obs) sum += std::fabs(g);
    EXPECT_NEAR(p.Sum_Abs_G, sum, 1e-4);
}

TEST(Observed, XYSigmaNeedsThirtyOneLinesAndTakesItsGridFromTheData) {
    PDF_Pattern p;
    p.Rmin = 0.01f, p.Dr = 0.5f, p.Rmax = 99.0f;  // the job's range is not the data's
    std::string message;
    EXPECT_FALSE(Read_GR_XYSigma_Lines(p, Lines("! r G s\n" + Points(30, 1.0, 0.05, 3), "c.dat"), message));
    ASSERT_TRUE(Read_GR_XYSigma_Lines(p, Lines("! r G s\n# more\n" + Points(31, 1.0, 0.05, 3), "c.dat"), message)) << message;
    EXPECT_EQ(p.Npts, 31);
    EXPECT_NEAR(p.Dr, 0.05f, 1e-6);
    EXPECT_NEAR(p.Rmax, 2.5f, 1e-5);
    ASSERT_TRUE(Read_GR_XYSigma_Lines(p, Lines(Points(40, 1.0, 0.05, 2), "d.dat"), message)) << message;
    EXPECT_NEAR(p.Sigma[5], std::sqrt(p.G_Obs[5] - (p.G_Min - 0.01f * (p.G_Max - p.G_Min))), 1e-6);
}

TEST(Observed, ColumnsSkipCommentsWhereverTheyStand) {
    PDF_Pattern p;
    std::string message;
    const std::string a = Points(20, 1.0, 0.1, 3), b = Points(20, 3.0, 0.1, 3);
    ASSERT_TRUE(Read_GR_Columns_Pattern(p, Lines("r G sigma\n_x\n" + a + "# a comment in the middle\n\n" + b, "e.xy"), 0.0, 100.0,
                                        message)) << message;
    EXPECT_EQ(p.Npts, 40);
    EXPECT_NEAR(p.R[20], 3.0f, 1e-5);
    EXPECT_NEAR(p.G_Obs[20], std::sin(3.0), 1e-5);
    // The range of the job keeps 2.0 <= r <= 3.5.
    ASSERT_TRUE(Read_GR_Columns_Pattern(p, Lines(a + b, "e.xy"), 2.0, 3.5, message)) << message;
    EXPECT_EQ(p.Npts, 16);
}

// The grid check is relative: a fine step at large r (its values rounded
// to floats by several millionths) and a step of 1e-4 are grids.
TEST(Observed, FineStepsAndLargeRAreGrids) {
    struct Case { double r0, dr; int n; };
    for (const Case& c : {Case{1000.0, 0.01, 200}, Case{250.0, 0.005, 400}, Case{1.0, 0.0001, 50}}) {
        PDF_Pattern p;
        std::string message;
        std::string text;
        char b[96];
        for (int k = 0; k < c.n; ++k) {
            std::snprintf(b, sizeof b, "%.4f %.6f 0.01\n", c.r0 + k * c.dr, std::sin(k * 0.1));
            text += b;
        }
        ASSERT_TRUE(Read_GR_Columns_Pattern(p, Lines(text, "fine.dat"), 0.0, 2000.0, message)) << c.r0 << ": " << message;
        EXPECT_EQ(p.Npts, c.n);
        EXPECT_NEAR(p.Dr, c.dr, 1e-3 * c.dr + 1e-7 * c.r0) << c.r0;
    }
}

TEST(Observed, BadDataIsAnErrorNamingTheFile) {
    struct Case {
        const char* layout;
        std::string text, says;
    } cases[] = {
        // The point off the grid named by its line: in the middle, first or last.
        {"columns", Points(40, 1.0, 0.05, 3, 1.5), "The r grid of bad.dat is not uniform"},
        {"columns", Points(40, 1.0, 0.05, 3, 1.5), "(bad.dat, line 11)"},
        {"xysigma", Points(40, 1.0, 0.05, 3, 1.5), "(bad.dat, line 11)"},
        {"pdfgui", "##### start data\n" + Points(40, 1.0, 0.05, 4, 1.5), "(bad.dat, line 12)"},
        {"columns", Points(40, 1.0, 0.05, 3, 1.0), "(bad.dat, line 1)"},
        {"columns", Points(40, 1.0, 0.05, 3, 2.95), "(bad.dat, line 40)"},
        {"columns", "1e-45 0.5 0.01\n" + Points(39, 1.05, 0.05, 3), "(bad.dat, line 1)"},
        // A sigma whose weight 1/sigma^2 is no number in single precision.
        {"columns", Points(5, 1.0, 0.05, 3) + "1.25 0.5 1e-45\n", "A sigma that is not positive"},
        {"columns", Points(5, 1.0, 0.05, 3) + "1.25 0.5 1e-45\n", "(bad.dat, line 6)"},
        {"columns", Points(5, 1.0, 0.05, 3) + "1.25 x 0.01\n", "(bad.dat, line 6)"},
        {"xysigma", Points(35, 1.0, 0.05, 3) + "1.0 nan 0.01\n", "(bad.dat, line 36)"},
        // Steps of a millionth that go back and forth: no grid (Dr was 0).
        {"columns", "1.0 0.5 0.01\n1.000001 0.5 0.01\n1.0 0.5 0.01\n",
         "The r values of bad.dat do not increase by a step: median step 0.000001 at r = 1.000000 (bad.dat, line 1)"},
        {"columns", "1.0 0.5 0.01\n1.000001 0.5 0.01\n1.000002 0.5 0.01\n", "do not increase by a step"},
        {"columns", Points(20, 1.0, 0.0001, 3) + "1.0021 0.5 0.01\n", "The r grid of bad.dat is not uniform"},
        {"columns", "1.0 0.5 0.0\n1.1 0.5 0.01\n1.2 0.4 0.01\n", "A sigma that is not positive (or too small to weigh) at r = 1.000000 in bad.dat (bad.dat, line 1)"},
        // A file cut before its points: named at its end.
        {"xysigma", "! r G s\n" + Points(30, 1.0, 0.05, 3), "Fewer than 31 data lines in bad.dat (bad.dat, line 31)"},
        {"columns", "! r G s\n# nothing\n", "No data line in bad.dat (bad.dat, line 2): the file ends there"},
        {"pdfgui", "##### start data\n#L r G dr dG\n", "Fewer than two observed points in range in bad.dat (bad.dat, line 2)"},
        {"pdfgui", "##### start data\n" + Points(1, 1.0, 0.05, 4), "Fewer than two observed points in range in bad.dat (bad.dat, line 2)"},
    };
    for (const auto& cs : cases) {
        PDF_Pattern p;
        std::string message;
        const auto lines = Lines(cs.text, "bad.dat");
        const std::string layout = cs.layout;
        bool ok = layout == "pdfgui"    ? Read_GR_PDFGUI_Lines(p, lines, 0.0f, 100.0f, message)
                  : layout == "xysigma" ? Read_GR_XYSigma_Lines(p, lines, message)
                                        : Read_GR_Columns_Pattern(p, lines, 0.0f, 100.0f, message);
        EXPECT_FALSE(ok) << layout << ": " << cs.says;
        EXPECT_NE(message.find(cs.says), std::string::npos) << message;
    }
}

// A record cut short (a value left out at its end, or the file cut within
// it), first, in the middle or last, is refused naming its file and line,
// in every layout: the file's records hold what most of its data lines
// hold, and a sigma taken from none of them is no default.
TEST(Observed, RecordsCutShortAreRefusedAtTheirLine) {
    const auto cut = [](std::string points, int line, bool mid_number) {
        std::vector<std::string> rows;
        for (std::size_t from = 0, to; (to = points.find('\n', from)) != std::string::npos; from = to + 1)
            rows.push_back(points.substr(from, to - from));
        std::string& row = rows[std::size_t(line)];
        // Its last value left out, or the line cut within G ("2.9500 0.").
        row = mid_number ? row.substr(0, row.find(' ') + 3) : row.substr(0, row.rfind(' '));
        std::string out;
        for (const auto& r : rows) out += r + "\n";
        return out;
    };
    struct Case {
        const char* layout;
        std::string head;
        int cols, line;  // the record cut (from 0 among the points)
        bool mid_number;
        std::string says;
    } cases[] = {
        {"xysigma", "! r G s\n", 3, 0, false, "it holds 2 numbers, the file's records 3 (cut.dat, line 2)"},
        {"xysigma", "! r G s\n", 3, 20, false, "it holds 2 numbers, the file's records 3 (cut.dat, line 22)"},
        {"xysigma", "! r G s\n", 3, 39, true, "it holds 2 numbers, the file's records 3 (cut.dat, line 41)"},
        {"pdfgui", "##### start data\n#L r G dr dG\n", 4, 0, false,
         "it holds 3 numbers, the file's records 4 (cut.dat, line 3)"},
        // Two columns read of records of four: a record cut to three is cut all the same.
        {"pdfgui", "#### start data\n", 4, 10, false, "it holds 3 numbers, the file's records 4 (cut.dat, line 12)"},
        {"columns", "", 3, 0, false, "it holds 2 numbers, the file's records 3 (cut.dat, line 1)"},
        {"columns", "r G s\n", 3, 39, false, "it holds 2 numbers, the file's records 3 (cut.dat, line 41)"},
    };
    for (const auto& c : cases) {
        PDF_Pattern p;
        std::string message;
        const auto lines = Lines(c.head + cut(Points(40, 1.0, 0.05, c.cols), c.line, c.mid_number), "cut.dat");
        const std::string layout = c.layout;
        const bool ok = layout == "pdfgui"    ? Read_GR_PDFGUI_Lines(p, lines, 0.0f, 100.0f, message)
                        : layout == "xysigma" ? Read_GR_XYSigma_Lines(p, lines, message)
                                              : Read_GR_Columns_Pattern(p, lines, 0.0f, 100.0f, message);
        EXPECT_FALSE(ok) << layout << " " << c.line;
        EXPECT_NE(message.find("A record of cut.dat is cut short"), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace Pairwell

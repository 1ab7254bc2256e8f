// Pages of vector drawing: items in points from the drawing calls, and the
// PDF, SVG and PostScript files they make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>

#include "ui/page_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace LTCX_UI;

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
}

// A page 200 x 100 points: plot units 0..10 both ways over the whole page.
void Draw(Page_Kit& k) {
    k.Clear_To_Colour({0, 0, 0});
    k.Set_Area(0, 0, 1, 1);
    k.Set_Units(0, 0, 1, 1);
    k.Set_Plot_Area(0, 1, 0, 1);
    k.Set_Plot_Units(0, 10, 0, 10);
    Polygon_Batch b;
    b.points = {{0, 0}, {10, 0}, {5, 10}};
    b.counts = {3};
    b.colours = {{255, 0, 0}};
    k.Plot_Polygons(b);
    Line_Style dashed;
    dashed.pattern = Line_Pattern::Dashed;
    dashed.width = 2;
    k.Set_Line_Style(dashed);
    k.Set_Colour({0, 255, 0});
    const Segment s[2] = {{0, 5, 5, 5}, {5, 5, 10, 5}};  // one line on from the other's end
    k.Plot_Segments(s);
    k.Set_Colour({255, 255, 255});
    k.Text(0.5, 0.5, "a (b) <c>");
}

TEST(PageKit, DrawingCallsBecomeItemsInPointsFromTheTopLeft) {
    Page_Kit k({200, 100});
    Draw(k);
    const Page& p = k.Drawn_Page();
    EXPECT_EQ(p.background, (Colour{0, 0, 0}));
    ASSERT_EQ(p.items.size(), 3u);
    const Page_Item& tri = p.items[0];
    ASSERT_EQ(tri.kind, Page_Item::Kind::Polygon);
    ASSERT_EQ(tri.points.size(), 3u);
    // Plot (0, 0) is the bottom left corner, (5, 10) the top middle.
    EXPECT_NEAR(tri.points[0].x, 0, 1e-9);
    EXPECT_NEAR(tri.points[0].y, 100, 1e-9);
    EXPECT_NEAR(tri.points[2].x, 100, 1e-9);
    EXPECT_NEAR(tri.points[2].y, 0, 1e-9);
    const Page_Item& line = p.items[1];
    ASSERT_EQ(line.kind, Page_Item::Kind::Polyline);
    EXPECT_EQ(line.points.size(), 3u);  // the two segments joined
    EXPECT_TRUE(line.dashed);
    EXPECT_EQ(line.width, 2);
    EXPECT_NEAR(line.points[2].x, 200, 1e-9);
    EXPECT_NEAR(line.points[2].y, 50, 1e-9);
    EXPECT_EQ(p.items[2].text, "a (b) <c>");
}

TEST(PageKit, PdfSvgAndPostScriptPagesAreWholeAndEscapeTheirTexts) {
    const auto dir = LTCX_Testing::Process_Scratch() / ("page_kit_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    Page_Kit k({200, 100});
    Draw(k);
    ASSERT_TRUE(k.Save_Page((dir / "p.pdf").string()));
    ASSERT_TRUE(k.Save_Page((dir / "p.svg").string()));
    ASSERT_TRUE(k.Save_Page((dir / "p.ps").string()));
    EXPECT_FALSE(k.Save_Page((dir / "p.wmf").string()));
    const std::string pdf = Read(dir / "p.pdf"), svg = Read(dir / "p.svg"), ps = Read(dir / "p.ps");
    // The cross-reference table points at every object and at itself.
    const std::size_t start = pdf.rfind("startxref\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t xref = std::stoul(pdf.substr(start + 10));
    EXPECT_EQ(pdf.compare(xref, 4, "xref"), 0);
    std::istringstream table(pdf.substr(xref));
    std::string word;
    int first = 0, count = 0;
    table >> word >> first >> count;
    ASSERT_EQ(count, 18);  // four objects, the thirteen standard fonts and the free entry
    std::string offset, gen, flag;
    table >> offset >> gen >> flag;  // the free entry
    for (int n = 1; n < count; ++n) {
        table >> offset >> gen >> flag;
        EXPECT_EQ(pdf.compare(std::stoul(offset), std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
    }
    // The content stream's length is what it holds.
    const std::size_t len_at = pdf.find("/Length ");
    const std::size_t length = std::stoul(pdf.substr(len_at + 8));
    const std::size_t body = pdf.find("stream\n", len_at) + 7;
    EXPECT_EQ(pdf.compare(body + length, 9, "endstream"), 0);
    EXPECT_NE(pdf.find("/MediaBox [0 0 200.00 100.00]"), std::string::npos);
    EXPECT_NE(pdf.find("(a \\(b\\) <c>) Tj"), std::string::npos);
    EXPECT_NE(svg.find(">a (b) &lt;c&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
    EXPECT_NE(svg.find("<polygon points=\"0.00,100.00 200.00,100.00 100.00,0.00\" fill=\"#ff0000\"/>"),
              std::string::npos);
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n", 0), 0u);
    EXPECT_NE(ps.find("(a \\(b\\) <c>) show"), std::string::npos);
    EXPECT_NE(ps.find("showpage"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Dense markers: one written for each half-point cell their centres fill;
// markers apart all kept. Colours and widths written only when they change.
TEST(PageKit, DenseMarkersAreThinnedToTheirCellsAndStateIsWrittenOnce) {
    Page_Kit k({100, 100});
    k.Set_Plot_Area(0, 1, 0, 1);
    k.Set_Plot_Units(0, 100, 0, 100);
    std::vector<double> x, y;
    // 1000 points in one half-point column, their centres from 60 down to
    // 50.01 points: the cells 100 to 120 of that column, 21 in all.
    for (int i = 0; i < 1000; ++i) x.push_back(50 + 0.2 * i / 1000.0), y.push_back(40 + 10.0 * i / 1000.0);
    // And 10 markers 5 points apart.
    for (int i = 0; i < 10; ++i) x.push_back(5 * i), y.push_back(80);
    Data_Set d;
    d.x = x;
    d.y = y;
    d.colour = {255, 0, 0};
    k.Plot_Data(d);
    std::size_t squares = 0;
    for (const Page_Item& it : k.Drawn_Page().items) squares += it.kind == Page_Item::Kind::Polygon;
    EXPECT_EQ(squares, 21u + 10u);
    // Ten segments of one colour and width: one colour, one width in the page.
    Page_Kit l({100, 100});
    l.Set_Plot_Area(0, 1, 0, 1);
    l.Set_Plot_Units(0, 100, 0, 100);
    l.Set_Colour({0, 0, 255});
    std::vector<Segment> segs;
    for (int i = 0; i < 10; ++i) segs.push_back({double(i * 10), 0, double(i * 10), 50});
    l.Plot_Segments(segs);
    std::ostringstream pdf, ps;
    Write_Page_PDF(pdf, l.Drawn_Page());
    Write_Page_EPS(ps, l.Drawn_Page());
    auto count = [](const std::string& t, const std::string& w) {
        std::size_t n = 0;
        for (std::size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(pdf.str(), " RG\n"), 1u);
    EXPECT_EQ(count(pdf.str(), " w\n"), 1u);
    EXPECT_EQ(count(pdf.str(), "\nS\n"), 10u);
    EXPECT_EQ(count(ps.str(), " setrgbcolor\n"), 2u);  // the background, then the lines
    EXPECT_EQ(count(ps.str(), "stroke\n"), 10u);
}

// Texts keep their family, weight and turn: a turned y label stands on
// the page turned, in each of the three files.
TEST(PageKit, TextsKeepTheirFontAndTurn) {
    Page_Kit k({200, 100});
    k.Set_Text_Style({1, true, false, Text_Justify::Left, 90});
    k.Text(0.1, 0.5, "Counts");
    k.Set_Text_Style({3, false, true, Text_Justify::Right, 0});
    k.Text(0.9, 0.5, "Title");
    const Page& p = k.Drawn_Page();
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].family, 1);
    EXPECT_TRUE(p.items[0].bold);
    EXPECT_DOUBLE_EQ(p.items[0].angle, 90);
    // Right-aligned: the anchor moved back by the text's width (0.5 of the
    // height a letter in Times).
    EXPECT_NEAR(p.items[1].points[0].x, 180 - 0.5 * p.items[1].size * 5, 1e-9);
    std::ostringstream pdf, svg, ps;
    Write_Page_PDF(pdf, p);
    Write_Page_SVG(svg, p);
    Write_Page_EPS(ps, p);
    EXPECT_NE(pdf.str().find("/BaseFont /Courier-Bold"), std::string::npos);
    EXPECT_NE(pdf.str().find("/F6 "), std::string::npos);  // Courier-Bold is the sixth font
    EXPECT_NE(pdf.str().find("0.00 1.00 -1.00 0.00 20.00 50.00 Tm (Counts) Tj"), std::string::npos);
    EXPECT_NE(svg.str().find("font-family=\"Courier\""), std::string::npos);
    EXPECT_NE(svg.str().find("transform=\"rotate(-90.00 20.00 50.00)\""), std::string::npos);
    EXPECT_NE(svg.str().find("font-style=\"italic\""), std::string::npos);
    EXPECT_NE(ps.str().find("/Courier-Bold findfont"), std::string::npos);
    EXPECT_NE(ps.str().find("20.00 50.00 translate 90.00 rotate 0 0 moveto (Counts) show grestore"),
              std::string::npos);
}

}  // namespace

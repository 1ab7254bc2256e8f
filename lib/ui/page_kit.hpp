// A page of vector drawing: a kit whose drawing calls of the presentation
// plots (texts, lines, rectangles, segments, polygons, discs, axes) become
// device-independent items in points on a page of a given size, written as
// PDF, SVG or Encapsulated PostScript. Everything else is the recording
// kit's (its record and script), so a program draws a page through its usual
// drawing routines and then saves it. Independent of the screen backend.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ui/plot_graphics.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

// One item of a page, in points from the top left corner (y down).
struct Page_Item {
    enum class Kind { Polygon, Polyline, Text } kind = Kind::Polyline;
    Colour colour;
    std::vector<Point> points;  // Text: the anchor (left end of the base line)
    double width = 1;           // Polyline: line width
    bool dashed = false;
    std::string text;
    double size = 10;  // Text: height
    // Text: the family of the kit's text style (0 and 2 Helvetica, 1
    // Courier, 3 Times, 4 Symbol), bold and italic, and the turn in
    // degrees, anticlockwise about the anchor.
    int family = 0;
    bool bold = false, italic = false;
    double angle = 0;
};

struct Page {
    double width = 842, height = 595;  // points
    Colour background{255, 255, 255};
    std::vector<Page_Item> items;
};

// The page files, each complete on its own.
void Write_Page_SVG(std::ostream& out, const Page& page);
void Write_Page_EPS(std::ostream& out, const Page& page);
void Write_Page_PDF(std::ostream& out, const Page& page);

class Page_Kit : public Recording_Kit {
  public:
    // A page of size.width x size.height points; the main window and every
    // image are of that size.
    explicit Page_Kit(Pixel_Size size);
    const Page& Drawn_Page() const { return page_; }
    // The page written by the name's extension (".pdf", ".svg" or ".ps")
    // through Output_File; false (and ERR_UI) when it cannot be.
    bool Save_Page(const std::string& path) const;

    Pixel_Size Window_Size(Window_Id w) override;
    void Clear() override;
    void Clear_To_Colour(Colour c) override;
    void Rectangle(double x1, double y1, double x2, double y2) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Text(double x, double y, std::string_view text) override;
    void Text_Continued(std::string_view text) override;
    void Plot_Segments(std::span<const Segment> segments) override;
    void Plot_Data(const Data_Set& set) override;
    void Plot_Rectangle(double x1, double y1, double x2, double y2) override;
    void Plot_Axes(const Axes& axes) override;
    void Axis_Titles(std::string_view x_title, std::string_view y_title) override;
    void Plot_Title(std::string_view title) override;
    void Plot_Contours(std::span<const Contour_Level> levels) override;
    void Plot_Polygons(const Polygon_Batch& batch) override;
    void Plot_Disc(double x, double y, double x_radius, double aspect) override;
    double Text_Width(std::string_view text) override;

  private:
    Point At(double gx, double gy) const;  // graphics units to points
    Point At_Plot(double x, double y) const;
    void Add_Line(Point a, Point b);
    void Add_Box(Point a, Point b);
    void Add_Text(Point at, std::string_view text);
    double Text_Size() const;
    Page page_;
    Pixel_Size size_;
};

}  // namespace LTCX_UI

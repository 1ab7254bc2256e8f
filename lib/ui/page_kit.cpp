// The page kit: drawing calls as vector items, and the three page writers.
#include "ui/page_kit.hpp"

#include <cmath>
#include <numbers>
#include <cstdio>
#include <sstream>

#include "math/error_state.hpp"
#include "math/files.hpp"
#include "ui/plot_graphics.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {

// Helvetica's mean advance, as a fraction of the text height.
constexpr double Mean_Advance = 0.5;

// The standard fonts of a text's family, bold and italic; their number
// among the page's font resources (F1 to F13).
constexpr const char* Base_Fonts[13] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol"};
// Index into Base_Fonts: a family starts at 0, 4 or 8, bold adds 1 and italic 2, so family 3 in
// bold italic gives 8 + 1 + 2 = 11, Times-BoldItalic. The order of the table must match this sum.
// Family 4 has one face and ignores both flags; an unknown family falls back to Helvetica.
int Font_Number(const Page_Item& it) {
    if (it.family == 4) return 12;
    const int base = it.family == 1 ? 4 : it.family == 3 ? 8 : 0;
    return base + (it.bold ? 1 : 0) + (it.italic ? 2 : 0);
}
// Keeps to the family numbers of Font_Number; bold and italic become attributes in Write_Page_SVG.
const char* Svg_Family(const Page_Item& it) {
    return it.family == 1 ? "Courier" : it.family == 3 ? "Times" : it.family == 4 ? "Symbol" : "Helvetica";
}

// Two decimals, by integer arithmetic: pages hold hundreds of thousands of
// these, where printf's exact conversion is the whole cost of writing.
std::string Num(double v) {
    // Below 1e15, v * 100 stays under 1e17, well inside a long long, and its digits, point and
    // sign fit the 32 bytes used below.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
        char b[48];
        std::snprintf(b, sizeof b, "%.2f", v);
        return b;
    }
    // Hundredths, rounded to the nearest: 3.14159 becomes 314 and prints "3.14". A value that
    // rounds to 0 loses its sign here, so -0.001 prints "0.00", not "-0.00".
    long long k = std::llround(v * 100);
    char b[32];
    // The digits come out lowest first, so they are written backwards from the end of b; the
    // string is then p to e, with no terminator.
    char* e = b + sizeof b;
    char* p = e;
    const bool negative = k < 0;
    if (negative) k = -k;
    *--p = char('0' + k % 10);
    k /= 10;
    *--p = char('0' + k % 10);
    k /= 10;
    *--p = '.';
    // A do loop, so that a digit stands before the point even when nothing is left: 5 hundredths
    // print as "0.05".
    do {
        *--p = char('0' + k % 10);
        k /= 10;
    } while (k > 0);
    if (negative) *--p = '-';
    return std::string(p, e);
}

// Channels of 0 to 255 become the 0 to 1 of PostScript and PDF: 128 gives "0.50". Vector_Body
// compares these strings to see whether a colour has changed.
std::string Rgb_Unit(Colour c) {
    return Num(c.red / 255.0) + " " + Num(c.green / 255.0) + " " + Num(c.blue / 255.0);
}

std::string Xml(std::string_view t) {
    std::string r;
    for (char c : t) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else if (c == '"') r += "&quot;";
        else r += c;
    }
    return r;
}

// A PostScript and PDF string: brackets and backslashes escaped, bytes
// outside printable ASCII as octal.
std::string Ps_String(std::string_view t) {
    std::string r = "(";
    // Read as unsigned, so that bytes from 128 up meet the c > 126 test instead of turning
    // negative. Byte 233 becomes \351; the escape has three digits throughout, so a digit that
    // follows in the text is not taken into it.
    for (unsigned char c : t) {
        if (c == '(' || c == ')' || c == '\\') {
            r += '\\';
            r += char(c);
        } else if (c < 32 || c > 126) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", unsigned(c));
            r += b;
        } else {
            r += char(c);
        }
    }
    return r + ")";
}

// Drawing operators shared by PostScript and PDF (y up from the bottom).
void Vector_Body(std::ostream& o, const Page& page, bool pdf) {
    // Page items count y downwards from the top, so each y is turned here: on a page 600 high, 100
    // becomes "500.00". Angles keep their sign, since an anticlockwise turn is positive when y
    // runs up.
    const auto y = [&](double v) { return Num(page.height - v); };
    const std::string move = pdf ? " m\n" : " moveto\n", line = pdf ? " l\n" : " lineto\n";
    o << Rgb_Unit(page.background) << (pdf ? " rg\n" : " setrgbcolor\n");
    o << "0 0 " << Num(page.width) << " " << Num(page.height) << (pdf ? " re f\n" : " rectfill\n");
    // The colours, width and dash in force, written again only when an
    // item changes them (PostScript has one colour for both).
    std::string fill_now = Rgb_Unit(page.background), stroke_now = pdf ? "" : fill_now, width_now, dash_now;
    // Writes a colour only when its text differs from the one in force. PDF strokes start from an
    // empty string, so the first one is written. In PostScript the other slot is set too; left
    // stale, it would suppress a colour that is needed. That copy has to come before v is moved
    // from.
    auto colour = [&](Colour c, bool stroking) {
        std::string v = Rgb_Unit(c);
        std::string& now = stroking ? stroke_now : fill_now;
        if (v == now) return;
        o << v << (!pdf ? " setrgbcolor\n" : stroking ? " RG\n" : " rg\n");
        if (!pdf) (stroking ? fill_now : stroke_now) = v;
        now = std::move(v);
    };
    auto fill = [&](Colour c) { colour(c, false); };
    auto stroke = [&](Colour c) { colour(c, true); };
    for (const Page_Item& it : page.items) {
        // Both the text branch and the path below read points[0], so an item without points has to
        // be passed over first.
        if (it.points.empty()) continue;
        if (it.kind == Page_Item::Kind::Text) {
            fill(it.colour);
            const int font = Font_Number(it);
            // Sine and cosine fill the PDF text matrix: 90 degrees gives "0.00 1.00 -1.00 0.00",
            // text running up the page. PostScript takes the degrees as they are, and gsave and
            // grestore keep its translate and rotate off later items. The colour is set before
            // gsave, so fill_now still holds after grestore.
            const double a = it.angle * std::numbers::pi / 180, c = std::cos(a), sn = std::sin(a);
            if (pdf && it.angle == 0)
                o << "BT /F" << font + 1 << " " << Num(it.size) << " Tf " << Num(it.points[0].x) << " "
                  << y(it.points[0].y) << " Td " << Ps_String(it.text) << " Tj ET\n";
            else if (pdf)
                o << "BT /F" << font + 1 << " " << Num(it.size) << " Tf " << Num(c) << " " << Num(sn) << " "
                  << Num(-sn) << " " << Num(c) << " " << Num(it.points[0].x) << " " << y(it.points[0].y)
                  << " Tm " << Ps_String(it.text) << " Tj ET\n";
            else if (it.angle == 0)
                o << "/" << Base_Fonts[font] << " findfont " << Num(it.size) << " scalefont setfont "
                  << Num(it.points[0].x) << " " << y(it.points[0].y) << " moveto " << Ps_String(it.text)
                  << " show\n";
            else
                o << "gsave /" << Base_Fonts[font] << " findfont " << Num(it.size) << " scalefont setfont "
                  << Num(it.points[0].x) << " " << y(it.points[0].y) << " translate " << Num(it.angle)
                  << " rotate 0 0 moveto " << Ps_String(it.text) << " show grestore\n";
            continue;
        }
        // Polygons are filled without an outline, so they leave width and dash alone. Both start
        // as empty strings, which makes the first stroked item write them.
        const bool filled = it.kind == Page_Item::Kind::Polygon;
        if (filled) {
            fill(it.colour);
        } else {
            stroke(it.colour);
            std::string w = Num(it.width);
            if (w != width_now) o << w << (pdf ? " w\n" : " setlinewidth\n"), width_now = std::move(w);
            const char* dash = it.dashed ? "[4 3] 0" : "[] 0";
            if (dash_now != dash) o << dash << (pdf ? " d\n" : " setdash\n"), dash_now = dash;
        }
        if (!pdf) o << "newpath\n";
        o << Num(it.points[0].x) << " " << y(it.points[0].y) << move;
        for (std::size_t k = 1; k < it.points.size(); ++k) o << Num(it.points[k].x) << " " << y(it.points[k].y) << line;
        // A polygon is closed here and need not repeat its first point; a polyline is stroked
        // open.
        if (filled)
            o << (pdf ? "h f\n" : "closepath fill\n");
        else o << (pdf ? "S\n" : "stroke\n");
    }
}

}  // namespace

// SVG counts y downwards as the page does, so coordinates go out unturned, and the viewBox makes
// one user unit one point. Items carry their own colour, width and dash, so no state runs from one
// to the next as it does in Vector_Body.
void Write_Page_SVG(std::ostream& o, const Page& page) {
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
      << Num(page.width) << "pt\" height=\"" << Num(page.height) << "pt\" viewBox=\"0 0 " << Num(page.width) << " "
      << Num(page.height) << "\">\n";
    const auto rgb = [](Colour c) {
        // A '#', six hex digits and the terminator fill these 8 bytes exactly, as long as each
        // channel is 0 to 255.
        char b[8];
        std::snprintf(b, sizeof b, "#%02x%02x%02x", c.red, c.green, c.blue);
        return std::string(b);
    };
    o << "<rect width=\"100%\" height=\"100%\" fill=\"" << rgb(page.background) << "\"/>\n";
    for (const Page_Item& it : page.items) {
        if (it.points.empty()) continue;
        if (it.kind == Page_Item::Kind::Text) {
            o << "<text x=\"" << Num(it.points[0].x) << "\" y=\"" << Num(it.points[0].y)
              << "\" font-family=\"" << Svg_Family(it) << "\" font-size=\"" << Num(it.size) << "\""
              << (it.bold ? " font-weight=\"bold\"" : "") << (it.italic ? " font-style=\"italic\"" : "")
              << " fill=\"" << rgb(it.colour) << "\"";
            // The page's y runs down: an anticlockwise turn is a negative rotation.
            if (it.angle != 0)
                o << " transform=\"rotate(" << Num(-it.angle) << " " << Num(it.points[0].x) << " "
                  << Num(it.points[0].y) << ")\"";
            o << ">" << Xml(it.text) << "</text>\n";
            continue;
        }
        std::string pts;
        for (const Point& q : it.points) pts += Num(q.x) + "," + Num(q.y) + " ";
        if (!pts.empty()) pts.pop_back();
        if (it.kind == Page_Item::Kind::Polygon)
            o << "<polygon points=\"" << pts << "\" fill=\"" << rgb(it.colour) << "\"/>\n";
        else
            o << "<polyline points=\"" << pts << "\" fill=\"none\" stroke=\"" << rgb(it.colour) << "\" stroke-width=\""
              << Num(it.width) << "\"" << (it.dashed ? " stroke-dasharray=\"4 3\"" : "") << "/>\n";
    }
    o << "</svg>\n";
}

// The bounding box is given in whole numbers, rounded up so that the page's edge stays inside it:
// a width of 611.5 gives 612.
void Write_Page_EPS(std::ostream& o, const Page& page) {
    o << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << long(std::ceil(page.width)) << " "
      << long(std::ceil(page.height)) << "\n%%Pages: 1\n%%EndComments\n";
    Vector_Body(o, page, false);
    o << "showpage\n%%EOF\n";
}

// Object numbers follow the order of writing: 1 catalogue, 2 page tree, 3 page, 4 content, 5 to 17
// fonts. The references inside the strings rely on this, so an object put in between means
// renumbering them. The body is made first because its length is written ahead of it.
void Write_Page_PDF(std::ostream& o, const Page& page) {
    std::ostringstream content;
    Vector_Body(content, page, true);
    const std::string body = content.str();
    // The objects written in order, their offsets counted as they go (the
    // content stream is written once, not copied into the file text).
    const std::string head[] = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(page.width) + " " + Num(page.height) +
            "] /Resources << /Font << " +
            [] {
                std::string f;
                // F1 is object 5 and F13 object 17; Vector_Body picks the same names with font +
                // 1.
                for (int k = 0; k < 13; ++k)
                    f += "/F" + std::to_string(k + 1) + " " + std::to_string(k + 5) + " 0 R ";
                return f;
            }() +
            ">> >> /Contents 4 0 R >>"};
    std::size_t at = 0;
    std::vector<std::size_t> offsets;
    // Everything ahead of the cross-reference table has to go through here, as the offsets rest on
    // this count. They are positions from the start of the file, so the stream must begin empty
    // and must not translate line ends.
    auto put = [&](const std::string& t) {
        o << t;
        at += t.size();
    };
    put("%PDF-1.4\n");
    int number = 0;
    for (const std::string& h : head) {
        offsets.push_back(at);
        put(std::to_string(++number) + " 0 obj\n" + h + "\nendobj\n");
    }
    offsets.push_back(at);
    // The length counts the body alone. What Vector_Body writes ends in a newline, so endstream
    // starts on a line of its own without one being added.
    put(std::to_string(++number) + " 0 obj\n<< /Length " + std::to_string(body.size()) + " >>\nstream\n");
    put(body);
    put("endstream\nendobj\n");
    for (const char* font : Base_Fonts) {
        offsets.push_back(at);
        // Symbol keeps its built-in encoding, as its glyphs are not those of WinAnsiEncoding.
        put(std::to_string(++number) + " 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /" + font +
            (std::string_view(font) == "Symbol" ? "" : " /Encoding /WinAnsiEncoding") + " >>\nendobj\n");
    }
    const std::size_t xref = at;
    // The table also counts the free object 0: 17 objects give "0 18" here and /Size 18 in the
    // trailer.
    std::string tail = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char b[24];
        // Table entries have a fixed length of 20 bytes, the space before the newline included,
        // because readers find them by position. The header line is 9 bytes long, so object 1 gets
        // "0000000009 00000 n".
        std::snprintf(b, sizeof b, "%010zu 00000 n \n", off);
        tail += b;
    }
    tail += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    o << tail;
}

// One pixel of the kit's size is one point of the page, so what At returns serves as page
// coordinates without scaling.
Page_Kit::Page_Kit(Pixel_Size size) : size_(size) {
    page_.width = size.width;
    page_.height = size.height;
}

bool Page_Kit::Save_Page(const std::string& path) const {
    const std::string kind = Hard_Copy_Kind(path);
    // The name is judged before an output file is made, so a refused name gets none.
    if (kind.empty()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Save_Page: not a PDF, SVG or PostScript name: " + path);
        return false;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) {
        if (kind == "pdf") Write_Page_PDF(out.Stream(), page_);
        else if (kind == "svg") Write_Page_SVG(out.Stream(), page_);
        else Write_Page_EPS(out.Stream(), page_);
    }
    // One test serves an output that could not be opened and one that failed while being written.
    // Commit is tried only while out still tests true, and its failure is reported in the same
    // way.
    if (!out || !out.Commit()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Save_Page: cannot write " + out.Path_And_Reason());
        return false;
    }
    return true;
}

Point Page_Kit::At(double gx, double gy) const { return state_.Graphics_To_Pixel({gx, gy}, size_); }
// Goes through graphics coordinates, so the result follows the plot and area settings at the time
// of the call; items already stored do not move when these change later.
Point Page_Kit::At_Plot(double x, double y) const {
    const Point g = state_.Plot_To_Graphics({x, y});
    return At(g.x, g.y);
}

void Page_Kit::Add_Line(Point a, Point b) {
    Page_Item it;
    it.kind = Page_Item::Kind::Polyline;
    it.colour = state_.colour;
    it.points = {a, b};
    // A style width of 0 or less counts as 1.
    it.width = std::max(1, Current_Line_Style().width);
    it.dashed = Current_Line_Style().pattern != Line_Pattern::Solid;
    // Joined to the previous line when it goes on from its end in the same style.
    if (!page_.items.empty()) {
        // Only the last item is tried, and only its end against the new start. Segments
        // (0,0)-(1,0) and (1,0)-(1,1) make one item of three points; with the second drawn from
        // (1,1) to (1,0) they stay two. The polylines stored by this class have at least one
        // point, which back() needs.
        Page_Item& last = page_.items.back();
        if (last.kind == it.kind && last.colour == it.colour && last.width == it.width && last.dashed == it.dashed &&
            std::fabs(last.points.back().x - a.x) < 1e-9 && std::fabs(last.points.back().y - a.y) < 1e-9) {
            last.points.push_back(b);
            return;
        }
    }
    page_.items.push_back(std::move(it));
}

void Page_Kit::Add_Box(Point a, Point b) {
    Page_Item it;
    it.colour = state_.colour;
    it.points = {a, {b.x, a.y}, b, {a.x, b.y}};
    if (state_.fill == Fill_Mode::Solid) {
        it.kind = Page_Item::Kind::Polygon;
    } else {
        it.kind = Page_Item::Kind::Polyline;
        // Polylines are stroked open, so the first corner is repeated to draw the fourth side.
        it.points.push_back(a);
        it.width = std::max(1, Current_Line_Style().width);
    }
    page_.items.push_back(std::move(it));
}

// Text height is a fraction of the drawing area's height: 0.03 of an area from 0 to 1 on a page
// 600 high gives 18 points. The area's edges may come in either order, and the size does not fall
// below 1.
double Page_Kit::Text_Size() const {
    return std::max(1.0, state_.text_height * std::fabs(state_.area_y2 - state_.area_y1) * size_.height);
}

void Page_Kit::Add_Text(Point at, std::string_view text) {
    Page_Item it;
    it.kind = Page_Item::Kind::Text;
    it.colour = state_.colour;
    it.size = Text_Size();
    const Text_Style& style = Current_Text_Style();
    it.family = style.family;
    it.bold = style.bold;
    it.italic = style.italic;
    it.angle = style.angle;
    // Centred and right-aligned texts move back along their own direction.
    const double w = (style.family == 1 ? 0.6 : Mean_Advance) * it.size * double(text.size());
    // The width w is an estimate from the byte count: ten characters of Helvetica at size 12 are
    // taken as 60 points, so centred text starts 30 back and right-aligned text 60.
    const double a = style.angle * std::numbers::pi / 180;
    const double back = style.justify == Text_Justify::Centre  ? 0.5 * w
                        : style.justify == Text_Justify::Right ? w
                                                               : 0;
    // Since y runs down the page, going back along text that climbs adds to y: in that example, at
    // 90 degrees, the centred start moves 30 down and not sideways.
    at.x -= back * std::cos(a);
    at.y += back * std::sin(a);
    it.points = {at};
    it.text = std::string(text);
    page_.items.push_back(std::move(it));
}

// The base class is called for its own bookkeeping and its answer dropped; size_ is the answer for
// any window.
Pixel_Size Page_Kit::Window_Size(Window_Id w) {
    Recording_Kit::Window_Size(w);
    return size_;
}

// White is set outright, so that a background left by Clear_To_Colour does not outlast the
// clearing.
void Page_Kit::Clear() {
    Recording_Kit::Clear();
    page_.items.clear();
    page_.background = {255, 255, 255};
}

void Page_Kit::Clear_To_Colour(Colour c) {
    Recording_Kit::Clear_To_Colour(c);
    page_.items.clear();
    page_.background = c;
}

// As in the drawing calls that follow, the base class gets the call first, and the page items are
// then built from the current state in page coordinates.
void Page_Kit::Rectangle(double x1, double y1, double x2, double y2) {
    Recording_Kit::Rectangle(x1, y1, x2, y2);
    Add_Box(At(x1, y1), At(x2, y2));
}

void Page_Kit::Line(double x1, double y1, double x2, double y2) {
    Recording_Kit::Line(x1, y1, x2, y2);
    Add_Line(At(x1, y1), At(x2, y2));
}

void Page_Kit::Text(double x, double y, std::string_view text) {
    Recording_Kit::Text(x, y, text);
    Add_Text(At(x, y), text);
}

void Page_Kit::Text_Continued(std::string_view text) {
    // Taken before the base call, so that the text lands where the previous one ended even if that
    // call moves text_next_.
    const Point at = text_next_;
    Recording_Kit::Text_Continued(text);
    Add_Text(At(at.x, at.y), text);
}

void Page_Kit::Plot_Segments(std::span<const Segment> segments) {
    Recording_Kit::Plot_Segments(segments);
    for (const Segment& s : segments) Add_Line(At_Plot(s.x1, s.y1), At_Plot(s.x2, s.y2));
}

// A line set as one polyline, markers as small filled squares, error bars
// as their segments, all in the set's colour.
void Page_Kit::Plot_Data(const Data_Set& set) {
    Recording_Kit::Plot_Data(set);
    // Points without a partner in the other array are ignored.
    const std::size_t n = std::min(set.x.size(), set.y.size());
    if (n == 0) return;
    // Add_Line takes its colour from state_, so the set's colour is lent to it and the old one put
    // back at the end. An empty set has returned before this, with nothing to undo.
    const Colour old = state_.colour;
    state_.colour = set.colour;
    if (set.style == Plot_Style::Lines) {
        Page_Item it;
        it.kind = Page_Item::Kind::Polyline;
        it.colour = set.colour;
        it.width = std::max(1, Current_Line_Style().width);
        it.dashed = Current_Line_Style().pattern != Line_Pattern::Solid;
        // Of the points that fall in one column of a point's width only the
        // first, the lowest, the highest and the last change the picture.
        it.points.reserve(std::min<std::size_t>(n, 4 * std::size_t(page_.width) + 8));
        std::size_t run = 0;  // start of the present column's run in it.points
        Point lo{}, hi{}, last{};
        bool open = false;
        // Ends a column's run. After a first point (10.1, 50), the points (10.3, 80), (10.6, 20),
        // (10.7, 40), (10.9, 60) leave hi 80, lo 20 and last 60; hi has the smaller x and goes
        // first, and the 40 is dropped. Points equal to the one just stored are skipped, so a
        // column of two points gives two.
        auto flush = [&]() {
            if (!open) return;
            const bool lo_first = lo.x <= hi.x;  // keep them in drawing order
            const Point a = lo_first ? lo : hi, b = lo_first ? hi : lo;
            for (const Point& q : {a, b, last})
                if (std::fabs(q.x - it.points.back().x) > 1e-9 || std::fabs(q.y - it.points.back().y) > 1e-9)
                    it.points.push_back(q);
            open = false;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const Point q = At_Plot(set.x[i], set.y[i]);
            // A point in the same column as the run's first point only updates lo, hi and last.
            // One in another column ends the run; flush appends points, so it has to come before
            // run is taken from the size.
            if (!it.points.empty() && std::floor(q.x) == std::floor(it.points[run].x)) {
                if (!open) lo = hi = q, open = true;
                if (q.y < lo.y) lo = q;
                if (q.y > hi.y) hi = q;
                last = q;
                continue;
            }
            flush();
            run = it.points.size();
            it.points.push_back(q);
        }
        // No later point ends the last column's run, so it is flushed here.
        flush();
        page_.items.push_back(std::move(it));
    } else if (set.style == Plot_Style::Error_Bars) {
        for (std::size_t i = 0; i < n; ++i) {
            // A point beyond the end of the error array gets a bar of no length. With error 0.5
            // and scale 2, a point at y = 5 gets a bar from 4 to 6.
            const double e = i < set.error.size() ? set.error_scale * set.error[i] : 0.0;
            Add_Line(At_Plot(set.x[i], set.y[i] - e), At_Plot(set.x[i], set.y[i] + e));
        }
    } else {
        // Marker sizes are fractions of the page: a width of 0.01 on a page 800 wide gives squares
        // 8 points across, so hw is 4.
        const double hw = 0.5 * set.marker_width * page_.width, hh = 0.5 * set.marker_height * page_.height;
        // A marker whose centre falls in the half-point cell of one already
        // drawn from this set adds nothing that shows (it would stand at
        // most a quarter point aside): of dense sets only one in each cell
        // is written.
        const int cw = int(std::ceil(2 * page_.width)) + 1, ch = int(std::ceil(2 * page_.height)) + 1;
        // Made anew for each call, so markers of one set do not suppress those of another.
        std::vector<bool> taken(std::size_t(cw) * std::size_t(ch), false);
        for (std::size_t i = 0; i < n; ++i) {
            const Point c = At_Plot(set.x[i], set.y[i]);
            const double gx = std::floor(2 * c.x), gy = std::floor(2 * c.y);
            // Compared as doubles before the casts, so a far-off centre is not converted to an
            // index; centres outside the grid skip the test and are written. On a page 800 wide cw
            // is 1601: centre (100.3, 50.7) falls in column 200, row 101, and a later one at
            // (100.4, 50.9) is left out.
            if (gx >= 0 && gy >= 0 && gx < cw && gy < ch) {
                const std::size_t cell = std::size_t(gy) * std::size_t(cw) + std::size_t(gx);
                if (taken[cell]) continue;
                taken[cell] = true;
            }
            Page_Item it;
            it.kind = Page_Item::Kind::Polygon;
            it.colour = set.colour;
            it.points = {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x + hw, c.y + hh}, {c.x - hw, c.y + hh}};
            page_.items.push_back(std::move(it));
        }
    }
    state_.colour = old;
}

void Page_Kit::Plot_Rectangle(double x1, double y1, double x2, double y2) {
    Recording_Kit::Plot_Rectangle(x1, y1, x2, y2);
    Add_Box(At_Plot(x1, y1), At_Plot(x2, y2));
}

void Page_Kit::Plot_Axes(const Axes& axes) {
    Recording_Kit::Plot_Axes(axes);
    const Drawing_State& s = state_;
    Add_Line(At_Plot(s.user_x1, axes.x_axis_at), At_Plot(s.user_x2, axes.x_axis_at));
    Add_Line(At_Plot(axes.y_axis_at, s.user_y1), At_Plot(axes.y_axis_at, s.user_y2));
    // Both axis lines are drawn by now; this style wants no more.
    if (axes.style == Axis_Style::Line_Only) return;
    const double tick = 0.01 * size_.height, size = Text_Size();
    const bool numbers = axes.style == Axis_Style::Ticks_And_Numbers;
    double step = 0;
    for (double v : Axis_Ticks(s.user_x1, s.user_x2, 8, step)) {
        // Ticks of the x axis go down the page from the line, hence the plus sign, and the label's
        // baseline lies one text size below their ends.
        const Point a = At_Plot(v, axes.x_axis_at);
        Add_Line(a, {a.x, a.y + tick});
        if (!numbers) continue;
        const std::string label = Tick_Label(v, step);
        // The start goes back by half the estimated width: "2.5" at size 12 counts as 18 points,
        // so it moves 9.
        Add_Text({a.x - 0.5 * Mean_Advance * size * double(label.size()), a.y + tick + size}, label);
    }
    for (double v : Axis_Ticks(s.user_y1, s.user_y2, 6, step)) {
        const Point a = At_Plot(axes.y_axis_at, v);
        Add_Line({a.x - tick, a.y}, a);
        if (!numbers) continue;
        const std::string label = Tick_Label(v, step);
        // The whole estimated width is taken off, with 3 points of air before the tick; the
        // baseline sits 0.35 of the size lower to bring the digits level with it.
        Add_Text({a.x - tick - 3 - Mean_Advance * size * double(label.size()), a.y + 0.35 * size}, label);
    }
}

void Page_Kit::Axis_Titles(std::string_view x_title, std::string_view y_title) {
    Recording_Kit::Axis_Titles(x_title, y_title);
    const Drawing_State& s = state_;
    const double size = Text_Size();
    const Point bottom = At_Plot(0.5 * (s.user_x1 + s.user_x2), s.user_y1);
    // Placed from the lower edge of the plot range, not from the axis line. At size 12 on a page
    // 600 high the baseline is 6 + 26.4 points below that edge, which leaves a line for tick
    // numbers above it.
    Add_Text({bottom.x - 0.5 * Mean_Advance * size * double(x_title.size()), bottom.y + 0.01 * size_.height + 2.2 * size},
             x_title);
    const Point left = At_Plot(s.user_x1, 0.5 * (s.user_y1 + s.user_y2));
    // The title stays horizontal. Six mean characters are left free between it and the plot's
    // edge, room for tick numbers.
    Add_Text({left.x - 0.01 * size_.height - 6 * Mean_Advance * size - Mean_Advance * size * double(y_title.size()),
              left.y},
             y_title);
}

void Page_Kit::Plot_Title(std::string_view title) {
    Recording_Kit::Plot_Title(title);
    const Drawing_State& s = state_;
    const double size = Text_Size();
    const Point top = At_Plot(0.5 * (s.user_x1 + s.user_x2), s.user_y2);
    // The baseline stands 4 points above the upper edge of the plot range.
    Add_Text({top.x - 0.5 * Mean_Advance * size * double(title.size()), top.y - 4}, title);
}

void Page_Kit::Plot_Contours(std::span<const Contour_Level> levels) {
    Recording_Kit::Plot_Contours(levels);
    const Colour keep_colour = state_.colour;
    // A copy, not a reference: line_style_ is overwritten for each level and has to be restored
    // from this.
    const Line_Style keep_style = Current_Line_Style();
    for (const Contour_Level& level : levels) {
        state_.colour = level.colour;
        line_style_ = level.style;
        // Add_Line joins segments that run on end to start, so a contour delivered in order
        // becomes one polyline.
        for (const Segment& s : level.segments) Add_Line(At_Plot(s.x1, s.y1), At_Plot(s.x2, s.y2));
    }
    state_.colour = keep_colour;
    line_style_ = keep_style;
}

void Page_Kit::Plot_Polygons(const Polygon_Batch& batch) {
    Recording_Kit::Plot_Polygons(batch);
    std::size_t first = 0;
    for (std::size_t k = 0; k < batch.counts.size(); ++k) {
        Page_Item it;
        it.kind = Page_Item::Kind::Polygon;
        it.colour = k < batch.colours.size() ? batch.colours[k] : state_.colour;
        // Stops at the end of the points when a count promises more than there are.
        for (int v = 0; v < batch.counts[k] && first + std::size_t(v) < batch.points.size(); ++v)
            it.points.push_back(At_Plot(batch.points[first + std::size_t(v)].x, batch.points[first + std::size_t(v)].y));
        // Moves on by the stated count even if the polygon is dropped below, to keep later ones in
        // step: counts 3, 2, 4 start at 0, 3 and 5, and the second is not stored. A negative count
        // moves nothing.
        first += std::size_t(std::max(batch.counts[k], 0));
        if (it.points.size() >= 3) page_.items.push_back(std::move(it));
    }
}

void Page_Kit::Plot_Disc(double x, double y, double x_radius, double aspect) {
    Recording_Kit::Plot_Disc(x, y, x_radius, aspect);
    const Point c = At_Plot(x, y), e = At_Plot(x + x_radius, y);
    // The radius is measured on the page along x, and the other is derived from it there, so an
    // aspect of 1 gives a circle whatever the scales of the two plot axes.
    const double rx = std::fabs(e.x - c.x), ry = aspect * rx;
    Page_Item it;
    it.kind = state_.fill == Fill_Mode::Solid ? Page_Item::Kind::Polygon : Page_Item::Kind::Polyline;
    it.colour = state_.colour;
    constexpr int n = 36;
    // Steps of 10 degrees; k = n comes back to the first point, which closes the outline when the
    // disc is not filled.
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        it.points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    page_.items.push_back(std::move(it));
}

double Page_Kit::Text_Width(std::string_view text) {
    Recording_Kit::Text_Width(text);
    // Converts points to the caller's units: with units and area both 0 to 1 and 800 points
    // across, ten Helvetica characters at size 16 are 80 points, or 0.1. The floor of 1e-9 avoids
    // a division by zero for an area without width.
    const double per_point = std::fabs(state_.units_x2 - state_.units_x1) /
                             std::max(1e-9, std::fabs(state_.area_x2 - state_.area_x1) * size_.width);
    // The same advances as in Add_Text, so that text placed by this width agrees with the kit's
    // own centring.
    const double advance = Current_Text_Style().family == 1 ? 0.6 : Mean_Advance;  // Courier is wider
    return advance * Text_Size() * double(text.size()) * per_point;
}

}  // namespace LTCX_UI

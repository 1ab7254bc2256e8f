// The plot as an encapsulated PostScript file: page geometry, header and
// re-encoding prolog, backgrounds, the patterns, the frame, the extra lines,
// the texts and the trailer. Coordinates are clipped to the page box so that no
// number overflows its field.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/export_parts.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Writes the current plot as one PostScript page. create_postscript_file settles the path, opens
// the output and hands its stream to Write_Postscript, which writes the header, this prolog and
// the backgrounds, then calls the pattern, frame and text writers in painting order: later output
// covers earlier output. The Ps_Frame made by Ps_Geometry goes to those writers and gets its
// scales just before the patterns. The prolog must precede the texts, since it defines the
// re-encoded fonts and the character codes that Ps_Escaped emits.
constexpr const char* Prolog[] = {
    " /reencsmalldict 12 dict def", " /ReEncodeSmall", "  { reencsmalldict begin", "    /newcodesandnames exch def",
    "    /newfontname exch def", "    /basefontname exch def", "    /basefontdict basefontname findfont def",
    "    /newfont basefontdict maxlength dict def", "    basefontdict", "     { exch dup /FID ne",
    "        {dup /Encoding eq", "         { exch dup length array copy", "            newfont 3 1 roll put}",
    "         {exch newfont 3 1 roll put}", "         ifelse", "        }", "        {pop pop}", "        ifelse",
    "     } forall", "    newfont /Fontname newfontname put", "    newcodesandnames aload pop",
    "    newcodesandnames length 2 idiv", "     { newfont /Encoding get 3 1 roll put}", "     repeat",
    "    newfontname newfont definefont pop", "    end", "  } def", " /symbolvec [", "  8#301 /Aring",
    "  8#302 /eacute", "  8#303 /egrave", "  8#304 /agrave", " ] def",
    " /Times-Roman /Times-Roman-Symbol symbolvec", "  ReEncodeSmall",
    " /Times-Roman-Bold /Times-Roman-Symbol-Bold symbolvec", "  ReEncodeSmall",
    " /Times-Roman-Italic /Times-Roman-Symbol-Italic symbolvec", "  ReEncodeSmall",
    " /Times-Roman-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec", "  ReEncodeSmall"};
// Adjacent string literals join silently when a comma is forgotten, which would glue two
// PostScript lines together; the count catches that.
static_assert(std::size(Prolog) == 41);

struct Page {
    double x0, y0, x1, y1;
};

}  // namespace

// Centres the frame together with its left margin M, which makes room for the Y labels. In
// portrait, with graduations on and frame_width_used 0.6, P is 428, S about 441.9 and Q 85, so
// left is 160, right 527 and width 367. The two scales are left for the caller to fill.
Ps_Frame Ps_Geometry(bool landscape, double frame_width_used, bool write_y_grad) {
    // Portrait uses the upper half of a 612 by 792 sheet; Write_Postscript repeats these two boxes
    // and must stay in step.
    const Page p = landscape ? Page{0, 0, 792, 612} : Page{0, 396, 612, 792};
    const double A = p.x1 - p.x0, B = p.y1 - p.y0;
    const double c = double(0.7f), k = double(1.0f / 0.7f);
    const double P = std::trunc(c * A + 0.5);
    const double M = 25 + (write_y_grad ? 50 : 0);
    const double S = frame_width_used * P * k + M;
    const double Q = std::trunc((A - S) * 0.5 + 0.5);
    Ps_Frame f;
    f.left = p.x0 + Q + M, f.right = p.x1 - Q, f.width = f.right - f.left;
    f.height = std::trunc(c * B + 0.5);
    const double R = std::trunc((B - f.height) * 0.5 + 0.5);
    f.bottom = p.y0 + R, f.top = p.y1 - R;
    return f;
}

// Splits a packed number, red + 256 * green + 65536 * blue, into fractions of one. For 33023, blue
// is 0, green is 33023 / 256 = 128 and red the remaining 255, which gives 1.00 0.50 0.00. Anything
// above 24 bits is subtracted away first.
std::string conversion_spxcouleur_pscouleur(long colour) {
    long c = colour;
    while (c > 16777215) c -= 16777216;
    const long b = c / 65536;
    if (b > 0) c -= 65536 * b;
    const long g = c / 256;
    if (g > 0) c -= 256 * g;
    const float f = 1.0f / 255.0f;
    return Fmt_F(float(c) * f, 5, 2) + Fmt_F(float(g) * f, 5, 2) + Fmt_F(float(b) * f, 5, 2) + " ";
}

// Expects one byte per character, with accented letters in their Latin-1 codes. Codes 301 to 304
// match the entries of symbolvec in the prolog, so both lists must change together; 353 isn't in
// that vector and keeps the font's own glyph. Brackets are escaped because an unbalanced one would
// shift the end of the PostScript string.
std::string Ps_Escaped(std::string_view text) {
    std::string e;
    for (unsigned char ch : LTCX_Text::Trimmed(text)) {
        switch (ch) {
            case 197: e += "\\301"; break;
            case 233: e += "\\302"; break;
            case 232: e += "\\303"; break;
            case 224: e += "\\304"; break;
            case 176: e += "\\353"; break;
            case ' ': e += "\\040"; break;
            case '(': e += "\\050"; break;
            case ')': e += "\\051"; break;
            default: e += char(ch);
        }
    }
    if (e.size() > 256) e.resize(256);
    return e;
}

std::string Ps_Text(std::string_view text) { return "( " + Ps_Escaped(text) + ")  show"; }

// Needs a font and a current point at the wanted centre. The width is measured, halved and
// negated, and the point moved by that much before show: a text 80 points wide starts 40 points to
// the left.
std::string Ps_Centred_Text(std::string_view text) {
    return "( " + Ps_Escaped(text) + ")  \ndup stringwidth pop\n2 div\n0 exch sub\n0 rmoveto\nshow";
}

std::string Ps_Colour(const LTCX_UI::Colour& c) {
    return conversion_spxcouleur_pscouleur(long(c.red) + 256L * c.green + 65536L * c.blue) + " setrgbcolor";
}

// Cuts at the first space, comma or slash; a space or slash would end a PostScript name. The
// Calibri test reads seven letters but replaces the whole name, so Calibri-Bold becomes plain
// Arial.
std::string verif_ps_font(std::string_view name) {
    std::string t(LTCX_Text::Stripped(name));
    t = t.substr(0, t.find_first_of(" ,/"));
    if (l_case(t.substr(0, 7)) == "calibri") t = "Arial";
    return t;
}

// The leading space keeps neighbouring numbers apart. Both limits, -999.00 and 9999.00, take seven
// characters and so fit the field of eight.
std::string Ps_Number(double v) { return " " + Fmt_F(std::clamp(v, -999.0, 9999.0), 8, 2); }

// Builds the records of one marker centred on x, y; an unknown type gives an empty string. The
// shapes end in stroke or fill, which empties the path: otherwise the next arc would be joined to
// the old point by a line. Size 3 at 100, 200 gives a square from 97, 197 with sides of 6.
std::string trace_symbole_ps(int marker, float size, int style, double x, double y) {
    const double s = size;
    std::string t;
    auto m = [&t](double a, double b) { t += Ps_Number(a) + Ps_Number(b) + " moveto\n"; };
    auto l = [&t](double a, double b) { t += Ps_Number(a) + Ps_Number(b) + " lineto\n"; };
    auto r = [&t](double a, double b, const char* tail = " rlineto") { t += Ps_Number(a) + Ps_Number(b) + tail + "\n"; };
    auto plus = [&] { m(x - s, y), l(x + s, y), t += "stroke\n", m(x, y - s), l(x, y + s), t += "stroke\n"; };
    auto cross = [&] { m(x - s, y - s), l(x + s, y + s), t += "stroke\n", m(x - s, y + s), l(x + s, y - s), t += "stroke\n"; };
    switch (marker) {
        case 1: plus(); break;
        case 2: cross(); break;
        case 3: plus(), cross(); break;
        case 4: return Ps_Number(x) + Ps_Number(y) + Ps_Number(s) + " 0.00 360.00  arc stroke\n";
        case 5: return Ps_Number(x) + Ps_Number(y) + Ps_Number(s) + " 0.00 360.00  arc fill\n";
        case 6: m(x - s, y - s), r(0, 2 * s), r(2 * s, 0), r(0, -2 * s), r(-2 * s, 0), t += "stroke\n"; break;
        case 7: m(x - s, y - s), r(0, 2 * s), r(2 * s, 0), r(0, -2 * s), r(-2 * s, 0, " rlineto fill"); break;
        case 8: m(x, y - 2 * s), l(x, y + 2 * s), t += "stroke\n"; break;
        default: return t;
    }
    if (style == 1) m(x, y), t += "stroke\n";
    return t;
}

void Write_Postscript(Session& s, std::ostream& w) {
    Spectrel_Params& st = s.st;
    Plot_State& plot = s.plot;
    const bool landscape = st.landscape == 1;
    Ps_Frame f = Ps_Geometry(landscape, plot.frame_width_used, st.write_Y_graduations);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    auto two = [](int v) { return Fmt_I(v, 2, 2); };
    w << "%!PS-Adobe-1.0\n%%Title: Plot file from Spectrel\n%%CreationDate: " << two(tm.tm_mday) << "-"
      << two(tm.tm_mon + 1) << "-" << Fmt_I(tm.tm_year + 1900, 4) << "  at " << two(tm.tm_hour) << ":" << two(tm.tm_min)
      << ":" << two(tm.tm_sec) << "\n%%Pages: (atend)\n%%DocumentFonts: (atend)\n%%BoundingBox: "
      << LTCX_Text::Fixed_Text("0  0  612  792", 32) << "\n%%EndComments\n%%EndProlog\n%%Pageresources: (atend)\n";
    // Rotation and shift send a landscape point x, y to 612 - y, x on the upright sheet: 0, 0
    // lands at the lower right corner, and the bounding box holds for both orientations.
    if (landscape) w << "%%Orientation: Landscape\n90 rotate\n0.00 -612.00 translate\n";
    else w << "%%Orientation: Portrait\n";
    for (const char* l : Prolog) w << l << '\n';
    auto colour = [&w](const LTCX_UI::Colour& c) { w << Ps_Colour(c) << '\n'; };
    auto move = [&w](double x, double y) { w << Ps_Number(x) << Ps_Number(y) << " moveto\n"; };
    auto rline = [&w](double x, double y, const char* tail) { w << Ps_Number(x) << Ps_Number(y) << tail << '\n'; };
    const Page page = landscape ? Page{0, 0, 792, 612} : Page{0, 396, 612, 792};
    colour(st.background_brush);
    move(page.x0, page.y0);
    rline(0, page.y1, " rlineto"), rline(page.x1, 0, " rlineto"), rline(0, -page.y1, " rlineto");
    rline(-page.x1, 0, " rlineto fill");
    colour(st.plot_background);
    move(f.left, f.bottom);
    rline(0, f.top - f.bottom, " rlineto"), rline(f.width, 0, " rlineto"), rline(0, f.bottom - f.top, " rlineto");
    rline(-f.width, 0, " rlineto fill");
    // Turns the screen's scales into points per data unit, which plot_ps and the zero line depend
    // on. A scale of 0.01 over a width of 0.6 covers 60 units; on 367 points it becomes about
    // 6.12.
    f.x_scale = plot.x_scale / plot.frame_width_used * f.width, f.y_scale = plot.y_scale / plot.frame_height * f.height;
    plot_ps(s, f, w);
    trace_cadre_ps(s, f, w);
    if (st.zero_line) trace_zero_difference_ps(s, f, w);
    if (st.single_crystal_prf && plot.plot_f2obs_f2calc && st.y_equals_x_line) {
        w << " 1.00 0.00 0.00  setrgbcolor\n1 setlinewidth\n";
        move(f.left, f.bottom);
        w << Ps_Number(f.right) << Ps_Number(f.top) << " lineto\nstroke\n";
    }
    ecrire_texte_ps(s, f, w);
    w << "showpage\n%%EOF\n";
}

void create_postscript_file(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    std::string path;
    const bool cmd = mode.substr(0, 3) == "CMD";
    if (cmd) {
        // A command file's output is its own: beside its data, no question.
        const std::string name(LTCX_Text::Trimmed(st.file_name));
        path = LTCX_String_Utilities::File_Extension(name).empty()
                   ? LTCX_String_Utilities::Folder_Of(name) + "spectrel_eps.EPS"
                   : LTCX_String_Utilities::Without_Extension(name) + ".EPS";
    } else {
        auto& last = st.command_file_names[132];
        path = Ask_Export_Path(s, "Select a file name to save as PostScript file:", "PostScript file|*.PS;*.EPS|", last,
                               st.working_directory, ".EPS");
        if (path.empty()) return;
        last = path;
        Split_Name(path, st.selected_file, st.working_directory);
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Error opening the " + path + " file: " + out.Error() + " !", "Spectrel message:");
    Write_Postscript(s, out.Stream());
    // Write_Postscript returns no status, so a failed write is reported only here, and the success
    // message has to wait for Commit.
    if (!out.Commit()) return Box(s, "! Error writing the " + path + " file: " + out.Error() + " !", "Spectrel message:");
    if (cmd) return;
    Box(s, "PostScript " + path + " file has been created", "Spectrel message:");
    if (st.log_file_on) write_log_file(s, " > Save current plot as a PostScript file: " + path);
    Call(s, "launch_appli", "PS");
}

}  // namespace Spectrel

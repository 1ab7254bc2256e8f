// The pictures of Spectrel's own toolbar buttons, by the picture name of
// each place: arrows for the moves of the plot, a peak for the fit, and
// the programs and files a button starts or opens by their short names.
#include "ui/toolbar_pictures.hpp"

#include <cmath>
#include <cstring>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

namespace {

using LTCX_UI::Picture_Canvas;

// Colours are packed as 0x00BBGGRR, red in the lowest byte: Red is 0x0000C8, and Orange 0x0078E6
// means red E6, green 78, blue 00.
constexpr long Dark = 0x00303030, Blue = 0x00C04000, Red = 0x000000C8, Green = 0x00008C00,
               Orange = 0x000078E6, Purple = 0x00A00080, White = 0x00FFFFFF, Grey = 0x00808080,
               Yellow = 0x0000D0F0;

// The common start of the pictures: a canvas of side 16, so coordinates run from 0 to 15, with y
// growing downwards. The drawing code names its colours by the letters bound here, so a new letter
// has to be added here before a picture uses it.
Picture_Canvas Canvas() {
    Picture_Canvas c(16);
    c.Colour('k', Dark).Colour('b', Blue).Colour('r', Red).Colour('g', Green).Colour('o', Orange);
    c.Colour('p', Purple).Colour('w', White).Colour('s', Grey).Colour('y', Yellow);
    return c;
}

Picture_Canvas Tile(const char* text, char fill) {
    Picture_Canvas c = Canvas();
    c.Tile(text, fill, 'k', 'w');
    return c;
}

Picture_Canvas Page(const char* text, char ink) {
    Picture_Canvas c = Canvas();
    c.Page(text, ink, 'w', 'k', 's');
    return c;
}

// A short name above an arrow to the previous (left) or next (right) item.
Picture_Canvas Step(const char* text, bool next, char ink) {
    // The text starts at row 1 and the arrow lies on row 11, so the two stay apart. Half the text
    // width is taken from 8 to centre the name: a width of 11 gives a start at column 3.
    Picture_Canvas c = Canvas();
    c.Text(8 - Picture_Canvas::Text_Width(text) / 2, 1, text, ink);
    // The head is at the second point, so swapping the end points turns the arrow round.
    if (next)
        c.Arrow(2, 11, 13, 11, 'k');
    else
        c.Arrow(13, 11, 2, 11, 'k');
    return c;
}

// A small plot with a curve of dots, under a short name.
Picture_Canvas Chart(const char* text, char ink) {
    Picture_Canvas c = Canvas();
    // The axes start at row 6, leaving the rows above for the name.
    c.Line(1, 6, 1, 15, 'k').Line(1, 15, 15, 15, 'k');
    // Rows count from the top, so falling numbers draw a rising curve. The loop's 12 must match
    // the length of this list; the dots take columns 3 to 14.
    const int y[] = {13, 12, 12, 10, 11, 9, 8, 8, 7, 8, 6, 7};
    for (int k = 0; k < 12; ++k) c.Dot(3 + k, y[k], 'r');
    c.Text(8 - Picture_Canvas::Text_Width(text) / 2, 0, text, ink);
    return c;
}

// Picks the drawing by exact, case-sensitive name; only the link_exe_ buttons go by prefix. A name
// that matches nothing leaves the canvas as Canvas() made it, with no drawing and no error.
// Branches that assign c replace that canvas whole, so extra strokes have to follow the
// assignment.
Picture_Canvas Draw(std::string_view name) {
    Picture_Canvas c = Canvas();
    if (name == "frame_increase") {
        // The arrows start just outside the box corners and run to the picture's corners;
        // frame_decrease uses the same box with the arrows running inwards.
        c.Box(5, 5, 10, 10, 'b');
        c.Arrow(4, 4, 1, 1, 'k', 2)
            .Arrow(11, 4, 14, 1, 'k', 2)
            .Arrow(4, 11, 1, 14, 'k', 2)
            .Arrow(11, 11, 14, 14, 'k', 2);
    } else if (name == "frame_decrease") {
        c.Box(5, 5, 10, 10, 'b');
        c.Arrow(0, 0, 3, 3, 'k', 2)
            .Arrow(15, 0, 12, 3, 'k', 2)
            .Arrow(0, 15, 3, 12, 'k', 2)
            .Arrow(15, 15, 12, 12, 'k', 2);
    } else if (name == "left_stop") {
        // The stop bar is two columns thick, and the arrow ends at column 4 so that column 3 stays
        // free between them; right_stop mirrors this with column 12.
        c.Line(1, 3, 1, 12, 'r').Line(2, 3, 2, 12, 'r').Arrow(14, 8, 4, 8, 'b');
    } else if (name == "left_arrow") {
        c.Arrow(14, 8, 1, 8, 'b', 4);
    } else if (name == "right_arrow") {
        c.Arrow(1, 8, 14, 8, 'b', 4);
    } else if (name == "right_stop") {
        c.Line(13, 3, 13, 12, 'r').Line(14, 3, 14, 12, 'r').Arrow(1, 8, 11, 8, 'b');
    } else if (name == "right_left") {  // shrink X: arrows meeting
        c.Arrow(0, 8, 6, 8, 'b').Arrow(15, 8, 9, 8, 'b');
    } else if (name == "left_right") {  // expand X: arrows apart
        c.Arrow(6, 8, 0, 8, 'b').Arrow(9, 8, 15, 8, 'b');
    } else if (name == "xmin_xmax") {
        c.Line(0, 3, 0, 12, 'r').Line(15, 3, 15, 12, 'r').Arrow(7, 8, 2, 8, 'b').Arrow(8, 8, 13, 8, 'b');
    } else if (name == "bas_haut") {  // shrink Y
        c.Arrow(8, 0, 8, 6, 'g').Arrow(8, 15, 8, 9, 'g');
    } else if (name == "haut_bas") {  // expand Y
        c.Arrow(8, 6, 8, 0, 'g').Arrow(8, 9, 8, 15, 'g');
    } else if (name == "ymin_ymax") {
        c.Line(3, 0, 12, 0, 'r').Line(3, 15, 12, 15, 'r').Arrow(8, 7, 8, 2, 'g').Arrow(8, 8, 8, 13, 'g');
    } else if (name == "up_arrow") {
        c.Arrow(8, 14, 8, 1, 'g', 4);
    } else if (name == "down_arrow") {
        c.Arrow(8, 1, 8, 14, 'g', 4);
    } else if (name == "profile_fit") {
        // A fitted peak through observed dots.
        int px = 0, py = 14;
        // A bell curve centred at 7.5, between the two middle columns, joined up from point to
        // point. The base is row 14 and the height 12: x = 0 gives row 14, x = 5 gives 10, and x =
        // 7 and 8 both give 2. The starting point (0, 14) equals the first computed one, so no
        // stray segment appears.
        for (int x = 0; x < 16; ++x) {
            const int y = int(std::lround(14 - 12 * std::exp(-(x - 7.5) * (x - 7.5) / 6.0)));
            c.Line(px, py, x, y, 'r');
            px = x, py = y;
        }
        // Same formula as the curve, less one row, so each dot sits just above the line: at x = 7
        // the curve is at row 2 and the dot at row 1. A change to the curve must be made in both
        // places.
        for (int x : {2, 5, 7, 9, 12})
            c.Dot(x, int(std::lround(14 - 12 * std::exp(-(x - 7.5) * (x - 7.5) / 6.0))) - 1, 'b');
    } else if (name == "edit_kvc") {
        c = Page("KVC", 'b');
        c.Line(13, 6, 7, 12, 'o').Line(14, 7, 8, 13, 'o').Dot(6, 13, 'k');  // a pencil
    } else if (name == "tabrell") {
        c = Tile("TAB", 'b');
    } else if (name == "gvaldris") {
        c = Tile("BVS", 'g');
    } else if (name == "jorren") {
        c = Tile("MAP", 'p');
        c.Dot(3, 13, 'p').Dot(12, 13, 'p');
    } else if (name == "korvel") {
        c.Fill(0, 1, 15, 14, 'r').Text(1, 5, "KV", 'w');
        // Four upright strokes, each shorter by one row at both ends (rows 4 to 11, then 5 to 10,
        // 6 to 9, 7 to 8), make a triangle pointing right.
        for (int k = 0; k < 4; ++k) c.Line(10 + k, 4 + k, 10 + k, 11 - k, 'y');  // run
    } else if (name == "open_PRF") {
        c = Page("PRF", 'r');
    } else if (name == "vistaro") {
        // A cube in perspective: the structure in 3D.
        c.Box(1, 5, 10, 14, 'b').Box(5, 1, 14, 10, 'b');
        // Each edge joins a corner of the front square to the same corner of the back one, which
        // is shifted by 4 right and 4 up; moving either box means moving these ends too.
        c.Line(1, 5, 5, 1, 'b').Line(10, 5, 14, 1, 'b').Line(1, 14, 5, 10, 'b').Line(10, 14, 14, 10, 'b');
        c.Dot(5, 10, 'r').Dot(10, 5, 'r');
    } else if (name == "kv_toolbar") {
        c.Fill(0, 5, 15, 10, 's');
        // Four buttons three columns wide with one column between them; the last, at 13, ends on
        // column 15, the edge of the canvas.
        for (int x : {1, 5, 9, 13}) c.Fill(x, 6, x + 2, 9, x == 1 ? 'r' : x == 5 ? 'b' : x == 9 ? 'g' : 'o');
    } else if (name == "sievra") {
        c = Tile("SG", 'o');
    } else if (name == "view_cif") {
        c = Page("CIF", 'g');
    } else if (name == "kv_seq") {
        c = Tile("SEQ", 'r');
    } else if (name == "kv_plot_seq") {
        c = Chart("SEQ", 'b');
    } else if (name == "kv_plot_seq_hkl") {
        c = Chart("HKL", 'b');
    } else if (name == "kv_plot_seq_dis") {
        c = Chart("DIS", 'b');
    } else if (name == "kv_plot_seq_mic") {
        c = Chart("MIC", 'b');
    } else if (name == "dicvol") {
        c = Tile("DIC", 's');
    } else if (name == "hkl_moins") {
        c = Step("HKL", false, 'b');
    } else if (name == "hkl_plus") {
        c = Step("HKL", true, 'b');
    } else if (name == "PRF_moins") {
        c = Step("PRF", false, 'r');
    } else if (name == "PRF_plus") {
        c = Step("PRF", true, 'r');
    } else if (name == "DIST_moins") {
        c = Step("DIS", false, 'g');
    } else if (name == "DIST_plus") {
        c = Step("DIS", true, 'g');
    } else if (name == "redo") {
        // An arrow turning back: the last command again.
        c.Line(4, 4, 11, 4, 'b').Line(12, 5, 12, 10, 'b').Line(11, 11, 4, 11, 'b').Line(3, 5, 3, 7, 'b');
        c.Arrow(8, 11, 3, 11, 'b', 2);
    } else if (name.starts_with("link_exe_")) {
        // The last character of the name is the label, so link_exe_3 shows 3. The prefix test has
        // already ruled out an empty name, which back() could not take.
        const std::string digit(1, name.back());
        c.Box(0, 4, 6, 9, 's').Box(4, 6, 10, 11, 's');  // a chain link
        c.Text(12, 3, digit, 'o');
        c.Fill(11, 10, 15, 15, 'o').Text(12, 10, digit, 'w');
    } else if (name == "DOS") {
        c.Fill(0, 2, 15, 13, 'k').Text(2, 5, ">", 'w').Line(7, 9, 11, 9, 'w');
    } else if (name == "run_explorer") {
        // Each outline is drawn after its fill so that the yellow does not cover it, and the tab
        // comes after the body because they share row 4.
        c.Fill(1, 4, 14, 13, 'y').Box(1, 4, 14, 13, 'k').Fill(1, 2, 6, 4, 'y').Box(1, 2, 6, 4, 'k');
    } else if (name == "RESET") {
        c.Box(2, 2, 13, 13, 'r').Line(2, 2, 13, 13, 'r').Line(13, 2, 2, 13, 'r');
    }
    return c;
}

}  // namespace

// The picture is drawn afresh at each call, and the icon is taken from the temporary canvas within
// the same expression.
LTCX_UI::Toolbar_Icon Toolbar_Picture(std::string_view name) { return Draw(name).Icon(); }

}  // namespace Spectrel

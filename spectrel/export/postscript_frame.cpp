// The PostScript frame: its four sides, the major and minor ticks (on both
// sides of each axis), the grid lines and the graduation labels, with the
// screen's graduation values and label texts.
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/rendering/rendering.hpp"

namespace Spectrel {

namespace {

using LTCX_Format::Fmt_F;

// Draws the frame and its graduations on the page. trace_cadre_ps strokes the four sides, then
// walks the X and the Y graduations, writing the grid line or ticks, the label and the minor ticks
// that precede the graduation; draw_ps_extra_minor_tics adds the ones Extra_Minor_Places returns.
// Ps_Writer wraps the stream for both, and the font functions build the findfont records used here
// and by the texts. Pen width, colour and font are PostScript state that lasts until rewritten, so
// the order of the records matters.
struct Ps_Writer {
    std::ostream& w;
    void Move(double x, double y) const { w << Ps_Number(x) << Ps_Number(y) << " moveto\n"; }
    void Line(double x, double y) const { w << Ps_Number(x) << Ps_Number(y) << " lineto\n"; }
    void Segment(double x0, double y0, double x1, double y1) const { Move(x0, y0), Line(x1, y1); }
    void Colour(const LTCX_UI::Colour& c) const { w << Ps_Colour(c) << '\n'; }
    void Record(const char* r) const { w << r << '\n'; }
};

}  // namespace

// Size 10 with factor 1.25 asks for 12.50 points; the five-character field holds sizes up to
// 99.99.
std::string Ps_Font(std::string_view name, float size, float factor) {
    return "/" + std::string(LTCX_Text::Stripped(name)) + " findfont " + Fmt_F(size * factor, 5, 2) +
           " scalefont setfont";
}

// Style suffixes are added before verif_ps_font, so they go through its cut and its Calibri rule
// too. A size of 12 is written as 9.00.
std::string Ps_Window_Font(const Plot_Font& f) {
    std::string name(LTCX_Text::Trimmed(f.face));
    if (f.italic) name += "-Italic";
    if (f.bold) name += "-Bold";
    if (f.underline) name += "-Underline";
    if (f.strike_out) name += "-Strikeout";
    return Ps_Font(verif_ps_font(name), float(f.size), 0.75f);
}

// Leaves the second group of ticks as an unpainted path, which the caller's next stroke draws.
// Here step is the distance between two graduations in points; an axis other than x or y writes
// nothing.
void draw_ps_extra_minor_tics(Session& s, const Ps_Frame& f, std::ostream& w, std::string_view axis, double step) {
    const Plot_State& g = s.plot;
    const Ps_Writer p{w};
    const bool x = axis == "x";
    if (!x && axis != "y") return;
    const Extra_Minor_Ticks t = x ? Extra_Minor_Places(s, axis, f.left, f.right, f.width, step)
                                  : Extra_Minor_Places(s, axis, f.bottom, f.top, f.height, step);
    auto tick = [&](double v) {
        if (x) {
            if (g.frame_bottom_side) p.Segment(v, f.bottom, v, f.bottom + 4);
            if (g.frame_top_side) p.Segment(v, f.top, v, f.top - 4);
        } else {
            if (g.frame_left_side) p.Segment(f.left, v, f.left + 4, v);
            if (g.frame_right_side) p.Segment(f.right, v, f.right - 4, v);
        }
    };
    p.Record("1 setlinewidth");
    for (double v : t.before) tick(v);
    p.Record("stroke");
    for (double v : t.after) tick(v);
}

void trace_cadre_ps(Session& s, const Ps_Frame& f, std::ostream& w) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const Ps_Writer p{w};
    p.Colour(st.frame_colour);
    p.Record("2 setlinewidth");
    p.Move(f.left, f.bottom);
    p.Line(f.left, f.top), p.Line(f.left + f.width, f.top), p.Line(f.left + f.width, f.bottom), p.Line(f.left, f.bottom);
    p.Record("closepath");
    p.Record("stroke");
    w << Ps_Font("Times-Roman-Symbol", 10.0f, 1.25f) << '\n';
    p.Record("newpath");
    // X.
    const int xd = Graduation_Decimals(g.x_first_grad, g.x_grad_step, g.nb_x_grad, 4);
    const Axis_Layout xa{g.x_first_grad, g.x_grad_step, g.nb_x_grad, g.x_grad_min_auto && g.x_grad_max_auto,
                         f.width, st.Xmin, g.x_range_plot};
    const double x_step = xa.Interval();
    // nb_x_grad counts intervals, so 5 gives six graduations.
    for (int i = 0; i <= g.nb_x_grad; ++i) {
        const double x = f.left + xa.Offset(i);
        // The label of the previous graduation left its text colour in force.
        p.Colour(st.frame_colour);
        if (g.x_grid) {
            p.Record("1 setlinewidth");
            p.Segment(x, f.bottom, x, f.top);
        } else {
            p.Record("2 setlinewidth");
            p.Segment(x, f.bottom, x, f.bottom + 8), p.Segment(x, f.top, x, f.top - 8);
        }
        p.Record("stroke");
        if (st.write_X_graduations) {
            const std::string t = Graduation_Label(xa.Value(i), xd);
            // Centres the label by counting ten points per character, whatever the font: 12.5 has
            // four characters and starts 20 points left of the tick.
            p.Move(x - 10 * double(t.size()) * 0.5, f.bottom - 20);
            p.Colour(st.text_colours[3]);
            if (i == 0) w << Ps_Window_Font(g.x_grad_font) << '\n';
            w << Ps_Text(t) << '\n';
        }
        // Fills the interval to the left of graduation i, so the first has none. With x at 150, a
        // step of 50 and nb_x_minor 5, ticks fall at 140, 130, 120 and 110.
        if (g.nb_x_minor != 1 && i >= 1) {
            p.Record("1 setlinewidth");
            for (int k = 1; k < g.nb_x_minor; ++k) {
                const double xk = x - double(k) / g.nb_x_minor * x_step;
                p.Segment(xk, f.bottom, xk, f.bottom + 4), p.Segment(xk, f.top, xk, f.top - 4);
            }
            p.Record("stroke");
        }
    }
    if (g.nb_x_minor != 1 && g.x_extra_minor_tics && g.x_minor_tick_width != 0)
        draw_ps_extra_minor_tics(s, f, w, "x", x_step);
    // Paints the ticks that draw_ps_extra_minor_tics left pending; with an empty path it draws
    // nothing.
    p.Record("stroke");
    // Y.
    const int yd = Graduation_Decimals(g.y_first_grad, g.y_grad_step, g.nb_y_grad, 8);
    const Axis_Layout ya{g.y_first_grad, g.y_grad_step, g.nb_y_grad, g.y_grad_min_auto && g.y_grad_max_auto,
                         f.height, st.Ymin, g.y_range_plot};
    const double y_step = ya.Interval();
    // A flag and not a test on j == 0, because a first graduation below zero may get no label.
    bool font_written = false;
    for (int j = 0; j <= g.nb_y_grad; ++j) {
        const double y = f.bottom + ya.Offset(j), v = ya.Value(j);
        p.Colour(st.frame_colour);
        if (g.y_grid) {
            p.Record("1 setlinewidth");
            p.Segment(f.left, y, f.right, y);
        } else {
            p.Record("2 setlinewidth");
            p.Segment(f.left, y, f.left + 8, y), p.Segment(f.right, y, f.right - 8, y);
        }
        p.Record("stroke");
        if (st.write_Y_graduations && (v >= 0 || st.write_y_negative_graduations)) {
            const double size = g.y_grad_font.size;
            const std::string t = Graduation_Label(v, yd);
            // With size 12, the label 2000 starts 10 + 24 = 34 points left of the frame and a lone
            // 0 starts 18 points left. A place off the page's left edge is moved to 10.
            double x = t == "0" ? f.left - 1.5 * size : f.left - 10 - 0.5 * double(t.size()) * size;
            if (x < 0) x = 10;
            p.Move(x, y - 5);
            p.Colour(st.text_colours[4]);
            if (!font_written) w << Ps_Window_Font(g.y_grad_font) << '\n', font_written = true;
            w << Ps_Text(t) << '\n';
        }
        if (g.nb_y_minor != 1 && j >= 1) {
            p.Record("1 setlinewidth");
            for (int k = 1; k < g.nb_y_minor; ++k) {
                const double yk = y - double(k) / g.nb_y_minor * y_step;
                p.Segment(f.left, yk, f.left + 4, yk), p.Segment(f.right, yk, f.right - 4, yk);
            }
            p.Record("stroke");
        }
    }
    if (g.nb_y_minor != 1 && g.y_extra_minor_tics && g.y_minor_tick_width != 0)
        draw_ps_extra_minor_tics(s, f, w, "y", y_step);
    p.Record("stroke");
}

}  // namespace Spectrel

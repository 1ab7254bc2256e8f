// The patterns in the PostScript file, in the screen's drawing order: the
// area under a pattern (hiding what was drawn before it, or filled in its
// colour), markers, lines and sticks, then the error bars; and the zero
// line of a profile's difference curve.
#include <algorithm>
#include <ostream>

#include "math/fixed_format.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

namespace {

// Draws the patterns as PostScript paths. plot_ps loads one pattern's features into the shared
// plot state, masks or fills its area through gestion_parties_cachees_ps, then writes its markers
// and lines; the error bars follow once the patterns are done. Walk turns data points into page
// points with the frame's scales, which must be set beforehand, and keeps references to the
// session and frame, so it must not outlive them. trace_zero_difference_ps works apart, from the X
// column of pattern 3.
struct Walk {
    const Session& s;
    const Ps_Frame& f;
    const std::vector<float>&X, &Y;
    int n;
    Walk(const Session& ss, const Ps_Frame& ff, int p)
        : s(ss), f(ff), X(Draw::Xs(ss, p)), Y(Draw::Ys(ss, p)), n(Draw::Points(ss, p)) {}
    // The page point of point i (from 0); false when it lies outside the
    // frame's width (its y is held inside the frame's height).
    bool At(int i, double& x, double& y) const {
        // With x_origin 10, x_scale 6 and left 160, an X of 20 lands at 220.
        x = (X[std::size_t(i)] - s.plot.x_origin) * f.x_scale + f.left;
        // A peak taller than the frame runs along its top edge rather than being dropped, so the
        // line stays continuous.
        y = std::clamp((Y[std::size_t(i)] - s.plot.y_origin) * f.y_scale + f.bottom, f.bottom, f.top);
        return x >= f.left && x <= f.right;
    }
};

// The operator text must begin with its own space, as Ps_Number adds none at the end.
void Point_Record(std::ostream& w, double x, double y, const char* op) { w << Ps_Number(x) << Ps_Number(y) << op << '\n'; }

}  // namespace

// Traces the visible points, then closes the shape through the frame's two lower corners back to
// the first point. Style 5 fills it with the pattern's colour, other styles with the plot
// background, which hides patterns drawn earlier.
void gestion_parties_cachees_ps(Session& s, const Ps_Frame& f, std::ostream& w, int p) {
    const Walk walk(s, f, p);
    const bool regions_shown = Draw::Plot_In_Excluded(s);
    bool first = true;
    double x0 = 0, y0 = 0, x, y;
    for (int i = 0; i < walk.n; ++i) {
        if (Export_Hidden(s, i + 1, p, regions_shown) || !walk.At(i, x, y)) continue;
        if (first) {
            const long colour = s.plot.current_style == 5 ? s.plot.current_color : LTCX_UI::RGB_Number(s.st.plot_background);
            w << conversion_spxcouleur_pscouleur(colour) << " setrgbcolor\n";
            x0 = x, y0 = y, first = false;
            Point_Record(w, x, y, " moveto");
        } else {
            Point_Record(w, x, y, " lineto");
        }
    }
    // With no moveto written, the lineto records below would be an error in PostScript.
    if (first) return;
    Point_Record(w, f.right, f.bottom, " lineto");
    Point_Record(w, f.left, f.bottom, " lineto");
    Point_Record(w, x0, y0, " lineto fill");
    w << "stroke\n";
}

void plot_ps(Session& s, const Ps_Frame& f, std::ostream& w) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    double x, y;
    Draw::For_Each_Pattern(s, [&](int p) {
        if (!Draw::Shown(s, p)) return;
        get_plot_features(s, p);
        if (!st.hidden_parts) gestion_parties_cachees_ps(s, f, w, p);
        w << LTCX_Format::Fmt_F(0.5 * g.current_pen_width, 4, 1) << " setlinewidth\n";
        w << conversion_spxcouleur_pscouleur(g.current_color) << " setrgbcolor\n";
        const Walk walk(s, f, p);
        // x and y hold the point's page place only after this returns true. Export_Hidden counts
        // points from 1, hence i + 1.
        auto shown = [&](int i) { return !Export_Hidden(s, i + 1, p, false) && walk.At(i, x, y); };
        if (g.current_marker_size > 1.0e-6f) {
            w << "newpath\n";
            for (int i = 0; i < walk.n; ++i)
                if (shown(i)) {
                    g.x_point = x, g.y_point = y;
                    w << trace_symbole_ps(g.current_marker_type, g.current_marker_size, g.current_style, x, y);
                }
            w << "stroke\n";
        }
        if (g.current_style == 1) {
            bool first = true;
            // Skipped points leave no gap: if point 3 is hidden, 2 is joined to 4.
            for (int i = 0; i < walk.n; ++i)
                if (shown(i)) Point_Record(w, x, y, first ? " moveto" : " lineto"), first = false;
            w << "stroke\n";
        } else if (g.current_style == 4) {
            for (int i = 0; i < walk.n; ++i)
                if (walk.At(i, x, y)) Point_Record(w, x, y, " moveto"), Point_Record(w, x, f.bottom, " lineto");
            w << "stroke\n";
        } else if (g.current_style == 5) {
            gestion_parties_cachees_ps(s, f, w, p);
        }
    });
    if (!st.error_bars) return;
    // The bars take the width of the last pattern's record and the colour
    // last written.
    bool any = false;
    auto bars = [&](int p) {
        if (!Draw::Has_Sigma(s, p) || !Draw::Shown(s, p)) return;
        any = true;
        w << LTCX_Format::Fmt_F(0.5 * g.current_pen_width, 4, 1) << " setlinewidth\n";
        const Walk walk(s, f, p);
        const std::vector<float>& sig = Draw::Column(st.sigY, st.sigma_arrays ? p : 1);
        for (int i = 0; i < walk.n; ++i) {
            if (Export_Hidden(s, i + 1, p, false) || !walk.At(i, x, y)) continue;
            // A sigma of 4 at y_scale 2.5 gives h 10, a bar 20 points tall; a point past the end
            // of the sigma column gets zero.
            const double h = (std::size_t(i) < sig.size() ? sig[std::size_t(i)] : 0.0f) * f.y_scale;
            Point_Record(w, x, y - h, " moveto"), Point_Record(w, x, y + h, " lineto");
            Point_Record(w, x - 2, y + h, " moveto"), Point_Record(w, x + 2, y + h, " lineto");
            Point_Record(w, x - 2, y - h, " moveto"), Point_Record(w, x + 2, y - h, " lineto");
        }
    };
    // Without separate arrays, the single sigma column is applied to plot_last alone.
    if (st.sigma_arrays)
        Draw::For_Each_Pattern(s, bars);
    else
        bars(st.plot_last);
    if (any) w << "stroke\n";
}

void trace_zero_difference_ps(Session& s, const Ps_Frame& f, std::ostream& w) {
    const Plot_State& g = s.plot;
    const std::vector<float>& X = Draw::Xs(s, 3);
    // Drawn points are numbered from 1; an empty or impossible range draws nothing.
    if (g.first_drawn_point < 1 || g.last_drawn_point > int(X.size()) || g.first_drawn_point > g.last_drawn_point)
        return;
    const long colour = s.st.PRF_pattern.size() >= 3 ? s.st.PRF_pattern[2].color : 0;
    w << conversion_spxcouleur_pscouleur(colour) << " setrgbcolor\n1 setlinewidth\n";
    // The page height of the data value -zero_difference_offset: offset 500, y_origin -800 and
    // y_scale 0.1 put it 30 points above the bottom.
    const double y = f.bottom - (g.zero_difference_offset + g.y_origin) * f.y_scale;
    auto page_x = [&](int i) { return (X[std::size_t(i - 1)] - g.x_origin) * f.x_scale + f.left; };
    Point_Record(w, page_x(g.first_drawn_point), y, " moveto");
    Point_Record(w, page_x(g.last_drawn_point), y, " lineto");
    w << "stroke\n";
}

}  // namespace Spectrel

// What the PostScript and HPGL writers share of the plot: which points of a
// pattern they leave out (those in an excluded region, or, in a Jana
// profile, those where both the observed and the calculated curve are
// empty), which patterns get error bars, and where the minor ticks beyond
// the first and last graduations go.
#include "spectrel/export/export.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

bool Export_Hidden(const Session& s, int i, int p, bool regions_shown) {
    if (!s.st.excluded.empty() && !regions_shown) return test_zone_exclue(s, i, p) != 0;
    if (Draw::Profile_Format(s) != 102) return false;
    const std::vector<float>&y1 = Draw::Ys(s, 1), &y2 = Draw::Ys(s, 2);
    const std::size_t k = std::size_t(i - 1);
    return k < y1.size() && k < y2.size() && y1[k] < 1.0e-6f && y2[k] < 1.0e-6f;
}

Extra_Minor_Ticks Extra_Minor_Places(const Session& s, std::string_view axis, double low, double high, double size,
                                     double step) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const bool x = axis == "x";
    const int m = x ? g.nb_x_minor : g.nb_y_minor;
    const double start = x ? st.Xmin : st.Ymin, range = x ? g.x_range_plot : g.y_range_plot;
    const double first = ((x ? g.x_first_grad : g.y_first_grad) - start) / range * size + low;
    const double last = ((x ? g.x_last_grad : g.y_last_grad) - start) / range * size + low;
    Extra_Minor_Ticks t;
    // Before the first graduation X ticks beyond the edge are skipped, Y
    // ticks end there; after the last both end at the far edge.
    for (int k = 1; k < m; ++k) {
        const double v = first - double(k) / m * step;
        if (v < low) {
            if (x) continue;
            break;
        }
        t.before.push_back(v);
    }
    for (int k = 1; k < m; ++k) {
        const double v = double(k) / m * step + last;
        if (v > high) break;
        t.after.push_back(v);
    }
    return t;
}

}  // namespace Spectrel

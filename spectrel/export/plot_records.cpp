// Which points of a pattern the PostScript and HPGL writers leave out (those
// in an excluded region, or, in a Jana profile, those where both the
// observed and the calculated curve are empty) and which patterns get
// error bars.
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

bool Export_Sigma(const Session& s, int p) {
    return p >= 1 && std::size_t(p) <= s.st.sigma.size() && s.st.sigma[std::size_t(p - 1)] == 1;
}

}  // namespace Spectrel

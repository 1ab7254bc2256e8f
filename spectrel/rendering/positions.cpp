// The rows under a profile plot: the difference curve and one row of
// Bragg ticks per phase, placed from the intensities seen in the X window.
#include <algorithm>
#include <cmath>

#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

namespace {

// Whether x lies in one of the excluded regions (bounds included).
bool Excluded(const Spectrel_Params& st, float x) {
    for (const auto& [lo, hi] : st.excluded)
        if (lo <= x && x <= hi) return true;
    return false;
}

}  // namespace

void position_y3y4(Session& s) {
    Spectrel_Params& st = s.st;
    s.plot.zero_difference_offset = 0;
    const bool fitter = st.profile_kind[0] || st.qtf_loaded;
    const int k = fitter ? 5 : 4;
    // Every slot is there before a reference into the tables is taken.
    st.X_Of(k), st.Y_Of(k);
    std::vector<float>& x1 = st.X_Of(1);
    const std::size_t n = std::min({x1.size(), st.Y_Of(1).size(), st.X_Of(2).size(), st.Y_Of(2).size()});
    if (n == 0) return;
    const std::vector<float>&y1 = st.Y_Of(1), &x2 = st.X_Of(2), &y2 = st.Y_Of(2);
    if (st.Xmax < st.Xmin) {
        const auto [lo, hi] = std::minmax_element(x1.begin(), x1.begin() + long(n));
        st.Xmin = *lo, st.Xmax = *hi;
    }
    const bool regions = st.nb_excluded > 0 && !st.excluded.empty();
    auto visible = [&](float x) { return st.Xmin < x && x < st.Xmax && !(regions && Excluded(st, x)); };

    // The range of the observed and calculated intensities in the window
    // and the mean difference there (each point once per pattern).
    long double ymax = -1.0e9L, ymin = 1.0e9L, sum = 0;
    long count = 0;
    for (int i = 1; i <= 2; ++i) {
        const std::vector<float>&x = i == 1 ? x1 : x2, &y = i == 1 ? y1 : y2;
        for (std::size_t j = 0; j < n; ++j) {
            if (!visible(x[j])) continue;
            ymax = std::max<long double>(ymax, y[j]);
            ymin = std::min<long double>(ymin, y[j]);
            sum += (long double)y1[j] - y2[j];
            ++count;
        }
    }
    // Nothing in the window gives no range to place the rows by: they stay
    // where they were.
    if (count == 0) return;

    std::vector<float>& x3 = st.X_Of(3);
    std::vector<float>& y3 = st.Y_Of(3);
    if (x3.size() < n) x3.assign(x1.begin(), x1.begin() + long(n));
    if (y3.size() < x3.size()) y3.resize(x3.size());
    for (std::size_t j = 0; j < n; ++j) y3[j] = y1[j] - y2[j];

    const long double range = ymax - ymin, mean = sum / count, base = ymin - 0.05L * range;
    // A tics shift of 0 (or none read) has no rows to divide the range
    // into: the usual 20 stands for it.
    const long double shift = std::isfinite(st.prf_tics[0]) && st.prf_tics[0] > 0 ? st.prf_tics[0] : 20.0L;
    const long double interval = st.prf_tics[1];
    const bool gra = st.profile_kind[4], xnd = st.profile_kind[6];
    const bool ticks = (!st.single_crystal_prf && !gra) || (xnd && st.xnd_reflections_found);
    if (ticks) {
        std::vector<float>& yk = st.Y_Of(k);
        yk.resize(st.X_Of(k).size());
        for (std::size_t j = 0; j < yk.size(); ++j) {
            const int phase = j < st.H_ref.size() ? st.H_ref[j].phase : 1;
            const long double rows = phase == 1 || st.distance_prf ? 1.0L : phase * interval;
            yk[j] = float(base - 1.2L * rows * range / shift);
        }
    }
    const long double level = base - interval * (st.prf_nb_phases + 1) * range / shift;
    long double dev = 0;
    for (std::size_t j = 0; j < x3.size(); ++j)
        if (visible(x3[j])) dev = std::max(dev, std::fabs((long double)y3[j] - mean));
    for (float& v : y3) v = float(v + level - dev);
}

}  // namespace Spectrel

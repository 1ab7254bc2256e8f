// Patterns staggered or moved along one axis, and the top of a pattern
// inside the X window.
#include <algorithm>

#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

namespace {

std::vector<std::vector<float>>* Axis(Spectrel_Params& st, std::string_view axis) {
    return axis == "X" ? &st.X : axis == "Y" ? &st.Y : nullptr;
}

}  // namespace

void shift_calc(Session& s, std::string_view axis, float step) {
    Spectrel_Params& st = s.st;
    auto* table = Axis(st, axis);
    if (!table) return;
    const int last = std::min(st.nb_patterns + (st.calc_curve ? 1 : 0), int(table->size()));
    for (int i = 2; i <= last; ++i) {
        if (i > int(st.trace_pattern.size()) || !st.trace_pattern[std::size_t(i - 1)]) continue;
        // The factor counts the hidden patterns before this one too.
        const float by = float(i - 1) * step;
        for (float& v : (*table)[std::size_t(i - 1)]) v += by;
    }
}

void offset_calc(Session& s, std::string_view axis, float value, int pattern) {
    auto* table = Axis(s.st, axis);
    if (!table || pattern < 1 || pattern > int(table->size())) return;
    for (float& v : (*table)[std::size_t(pattern - 1)]) v += value;
}

std::optional<float> get_ymax_zoom(const Spectrel_Params& st, int pattern) {
    if (pattern < 1 || pattern > int(st.X.size()) || pattern > int(st.Y.size())) return std::nullopt;
    const std::vector<float>&x = st.X[std::size_t(pattern - 1)], &y = st.Y[std::size_t(pattern - 1)];
    std::optional<float> top;
    for (std::size_t j = 0; j < std::min(x.size(), y.size()); ++j) {
        if (x[j] < st.Xmin) continue;
        if (x[j] > st.Xmax) break;  // the X values increase
        if (!top || y[j] > *top) top = y[j];
    }
    return top;
}

}  // namespace Spectrel

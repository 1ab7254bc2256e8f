// The Y scales and the pseudo-3D steps. A scale is shown by transforming
// the stored Y values in place, so everything downstream draws them as they
// are. The linear values are kept while another scale is shown and put back
// exactly when the scale changes (a logarithm of small values or a Y.Q2 at
// Q = 0 cannot be undone by its inverse).
#include <algorithm>
#include <cmath>

#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;

namespace {

std::string Trimmed_Legend(const std::string& t) {
    const std::size_t e = t.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}

// The slots the scales work on.
int Scaled_Slots(const Session& s) { return std::min<int>(Slots(s), int(s.st.Y.size())); }

bool Values_Are_Ours(const Session& s) {
    const int n = Scaled_Slots(s);
    if (int(s.plot.scaled_Y.size()) != n) return false;
    for (int p = 0; p < n; ++p)
        if (s.st.Y[std::size_t(p)] != s.plot.scaled_Y[std::size_t(p)]) return false;
    return true;
}

// Back to linear values: the kept ones when the values are still those the
// scale made, else (the values changed since) by the inverse transform.
void Undo(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const int n = Scaled_Slots(s);
    if (st.y_scale == Y_Scale::Linear) return;
    if (Values_Are_Ours(s) && int(g.linear_Y.size()) == n) {
        for (int p = 0; p < n; ++p) st.Y[std::size_t(p)] = g.linear_Y[std::size_t(p)];
        return;
    }
    for (int p = 1; p <= n; ++p) {
        std::vector<float>& y = st.Y[std::size_t(p - 1)];
        const std::vector<float>& x = Xs(s, p);
        for (std::size_t i = 0; i < y.size(); ++i) {
            float& v = y[i];
            if (st.y_scale == Y_Scale::Sqrt) v = v > 0 ? v * v : -v * v;
            else if (st.y_scale == Y_Scale::Log) v = std::exp(v);
            else if (i < x.size() && x[i] != 0) v = v / (x[i] * x[i]);
        }
    }
}

void Apply(Session& s, Y_Scale to) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const int n = Scaled_Slots(s);
    g.linear_Y.assign(st.Y.begin(), st.Y.begin() + n);
    for (int p = 1; p <= n; ++p) {
        std::vector<float>& y = st.Y[std::size_t(p - 1)];
        const std::vector<float>& x = Xs(s, p);
        for (std::size_t i = 0; i < y.size(); ++i) {
            float& v = y[i];
            if (to == Y_Scale::Sqrt) v = v > 0 ? std::sqrt(v) : -std::sqrt(std::fabs(v));
            else if (to == Y_Scale::Log) v = v > 1.0e-5f ? std::log(v) : 0.0f;
            else if (to == Y_Scale::Y_Q2) v = i < x.size() ? x[i] * x[i] * v : v;
        }
    }
    g.scaled_Y.assign(st.Y.begin(), st.Y.begin() + n);
}

void Finish(Session& s, std::string_view mode) {
    if (Rietveld_File(s)) Call(s, "position_y3y4");
    get_ymin_ymax(s);
    if (mode.substr(0, 4) == "plot") dessin(s);
}

// The change to a scale: nothing while it is shown on values it made; on
// fresh values (a file read since) it is applied to them as linear values.
void Change_Scale(Session& s, Y_Scale to, std::string_view mode) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    if (st.y_scale == to && (to == Y_Scale::Linear || Values_Are_Ours(s))) return;
    if (st.y_scale != to) {
        if (st.y_scale == Y_Scale::Linear) g.y_legend_linear = st.y_legend;
        Undo(s);
    }
    if (to == Y_Scale::Log) {
        // The linear values must allow a logarithm.
        float lowest = 3.4028235e38f;
        for (int p = 0, n = Scaled_Slots(s); p < n; ++p)
            for (float v : st.Y[std::size_t(p)]) lowest = std::min(lowest, v);
        if (lowest < 0 && !Rietveld_File(s)) {
            if (st.y_scale != Y_Scale::Linear) Apply(s, st.y_scale);  // the shown scale stays
            Box(s, " >> At least one point has a negative Y value: LOG(Y) can not be calculated !",
                "Spectrel message: From linear to LOG scale:");
            return;
        }
    }
    const std::string legend = Trimmed_Legend(g.y_legend_linear.empty() ? st.y_legend : g.y_legend_linear);
    if (to == Y_Scale::Linear) {
        g.linear_Y.clear();
        g.scaled_Y.clear();
        if (!g.y_legend_linear.empty()) st.y_legend = g.y_legend_linear;
    } else {
        Apply(s, to);
        st.y_legend = to == Y_Scale::Sqrt ? "SQRT[" + legend + "]"
                      : to == Y_Scale::Log ? "log[" + legend + "]"
                                           : std::string("Y(Q).Q**2");
        if (st.y_legend.size() > 256) st.y_legend.resize(256);
    }
    st.y_scale = to;
    Finish(s, mode);
}

}  // namespace

void linear_y_scale(Session& s, std::string_view mode) { Change_Scale(s, Y_Scale::Linear, mode); }
void sqrt_y_scale(Session& s, std::string_view mode) { Change_Scale(s, Y_Scale::Sqrt, mode); }
void log_y_scale(Session& s, std::string_view mode) { Change_Scale(s, Y_Scale::Log, mode); }
void y_q2_scale(Session& s, std::string_view mode) { Change_Scale(s, Y_Scale::Y_Q2, mode); }

void get_ymin_ymax(Session& s) {
    Spectrel_Params& st = s.st;
    calcul_yextrema_range(s);
    double lo = 3.4028235e38, hi = -3.4028235e38;
    for (int p = 0, n = Scaled_Slots(s); p < n; ++p)
        for (float v : st.Y[std::size_t(p)]) lo = std::min(lo, double(v)), hi = std::max(hi, double(v));
    st.data_ymin = lo, st.data_ymax = hi;
    s.plot.y_min_init = lo, s.plot.y_max_init = hi;
}

void plot_3d_options(Session& s, std::string_view sign) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const bool minus = !sign.empty() && sign.front() == '-';
    const int n = std::max(1, st.nb_patterns);
    if (!g.shift_x_user) st.shift_x = (minus ? -1 : 1) * 0.1 * g.x_range_first / n;
    if (!g.shift_y_user) st.shift_y = (minus ? -1 : 1) * 2 * g.y_range_first / n;
    g.x_shift_total += st.shift_x;
    g.y_shift_total += st.shift_y;
    if (int(st.pattern.size()) < st.nb_patterns) st.pattern.resize(std::size_t(st.nb_patterns));
    for (int p = 0; p < st.nb_patterns; ++p)
        st.pattern[std::size_t(p)] = {int(g.color_3d), g.marker_3d, g.size_3d, g.style_3d, g.pen_width_3d};
    // The shift routine takes its step from the shift of the axis named.
    if (std::fabs(st.shift_x) >= 1.0e-5) {
        st.x_shift = st.shift_x;
        Call(s, "shift_calc", "X");
    }
    if (std::fabs(st.shift_y) >= 1.0e-5) {
        st.y_shift = st.shift_y;
        Call(s, "shift_calc", "Y");
    }
    g.color_3d_lines = g.color_3d;
    g.user_colors = g.user_markers = g.user_pen_widths = g.user_styles = true;
    st.hidden_parts = !minus;
    g.write_file_names = false;
}

}  // namespace Spectrel

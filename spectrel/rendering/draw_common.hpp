// Small helpers the drawing files share: pattern slots and points, the
// profile-file kind, colours and the data-to-window transform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "spectrel/rendering/rendering.hpp"

namespace Spectrel::Draw {

inline int Slots(const Session& s) { return s.st.nb_patterns + (s.st.calc_curve ? 1 : 0); }

inline const std::vector<float>& Column(const std::vector<std::vector<float>>& t, int p) {
    static const std::vector<float> none;
    return p >= 1 && std::size_t(p) <= t.size() ? t[std::size_t(p - 1)] : none;
}
inline const std::vector<float>& Xs(const Session& s, int p) { return Column(s.st.X, p); }
inline const std::vector<float>& Ys(const Session& s, int p) { return Column(s.st.Y, p); }
inline int Points(const Session& s, int p) { return int(std::min(Xs(s, p).size(), Ys(s, p).size())); }
inline bool Shown(const Session& s, int p) {
    return p >= 1 && std::size_t(p) <= s.st.trace_pattern.size() && s.st.trace_pattern[std::size_t(p - 1)];
}
inline bool Has_Sigma(const Session& s, int p) {
    return p >= 1 && std::size_t(p) <= s.st.sigma.size() && s.st.sigma[std::size_t(p - 1)] != 0;
}

// The profile file shown: its format 100 to 106, or 0.
inline int Profile_Format(const Session& s) {
    const Spectrel_Params& st = s.st;
    for (int k = 0; k < 7; ++k)
        if (st.profile_kind[k]) return 100 + k;
    if (st.prf_file_loaded) return 101;
    if (st.jana_prf_loaded) return 102;
    if (st.qtf_loaded) return 100;
    if (st.profile_loaded && st.format_number >= 100 && st.format_number <= 106) return st.format_number;
    return 0;
}
inline bool Rietveld_File(const Session& s) {
    const int f = Profile_Format(s);
    return f >= 101 && f <= 106;
}
// The formats whose rows 1 to 4 are observed, calculated, difference, ticks.
inline bool Four_Row_Profile(const Session& s) {
    const int f = Profile_Format(s);
    return f == 101 || f == 102 || f == 103 || f == 105;
}
inline bool Plot_In_Excluded(const Session& s) { return !s.st.hide_excluded; }

// The drawing order: first, last and step, as a loop.
template <class F>
void For_Each_Pattern(const Session& s, F f) {
    const Spectrel_Params& st = s.st;
    if (st.plot_step == 0) return;
    for (int p = st.plot_first; st.plot_step > 0 ? p <= st.plot_last : p >= st.plot_last; p += st.plot_step) f(p);
}

inline double To_X(const Plot_State& g, double X) { return (X - g.x_origin) * g.x_scale + g.x_left_frame; }
inline double To_Y(const Plot_State& g, double Y) { return g.y_bottom_frame - (Y - g.y_origin) * g.y_scale; }
inline double Clamp_Y(const Plot_State& g, double y) { return std::clamp(y, g.y_top_frame, g.y_bottom_frame); }
inline bool In_Frame_X(const Plot_State& g, double x) { return x >= g.x_left_frame && x <= g.x_right_frame; }

inline LTCX_UI::Colour Colour_Of(long rgb) { return LTCX_UI::Colour_From_RGB(rgb); }
// A pen width in 0.001 portions of the window's width, as pixels.
inline int Portion_Pixels(const Plot_State& g, double portion) {
    return std::max(1, int(portion * g.target.width + 0.5));
}

}  // namespace Spectrel::Draw

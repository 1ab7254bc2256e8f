// A left click of the zoom tool: the points under the cursor listed in the
// information window and the pick menu, and copied to the pick pattern
// N + 1 (reflections of a profile plot, points of a single-crystal plot).
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

std::string Right_Trimmed(std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// Points of pattern 1 of a single-crystal plot: X and Y tested on the
// F2obs/F2calc plot, X only on the others (whose line shows both rows).
int Pick_Single_Crystal(Session& s, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const bool square = g.plot_f2obs_f2calc;
    const std::vector<float>&X = Xs(s, 1), &Y = Ys(s, 1), &Y2 = Ys(s, 2);
    const int n = st.nb_patterns, c = n + 1;
    std::vector<float> px_, py_;
    int count = 0;
    for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i) {
        if (std::abs(px - To_X(g, X[i])) >= g.mouse_tolerance_x) continue;
        if (square && std::abs(py - Clamp_Y(g, To_Y(g, Y[i]))) >= g.mouse_tolerance_y) continue;
        ++count;
        const Reflection r = i < st.H_ref.size() ? st.H_ref[i] : Reflection{};
        std::string line = " " + Fmt_I(int(i) + 1, 6) + " " + Fmt_F(X[i], 12, 4) + " " + Fmt_F(Y[i], 12, 4);
        if (!square) line += " " + Fmt_F(i < Y2.size() ? Y2[i] : 0.0f, 12, 4);
        line += "   " + Right_Trimmed(r.hkl_label) + " " + Fmt_I(r.phase, 2) + "    ";
        affichage_info_reflexions(s, line);
        m.pick_menu.push_back(line);
        if (st.file_read_ok) px_.push_back(X[i]), py_.push_back(Y[i]);
    }
    if (st.file_read_ok && count > 0) {
        st.X_Of(c) = px_, st.Y_Of(c) = py_;
        if (int(st.PRF_pattern.size()) < c) st.PRF_pattern.resize(std::size_t(c));
        const float size = st.PRF_pattern.empty() ? 0.0f : st.PRF_pattern[0].size;
        st.PRF_pattern[std::size_t(c - 1)] = {255, 5, size, 0, 1};
        if (int(st.wavelength.size()) < c) st.wavelength.resize(std::size_t(c), 0.0);
        if (!st.wavelength.empty()) st.wavelength[std::size_t(c - 1)] = st.wavelength[0];
        st.current_pattern = c;
    }
    return count;
}

}  // namespace

int Pick_Points(Session& s, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    g.partial_redraw_prf = true;
    g.mouse.pick_menu.clear();
    int count = 0;
    if (Four_Row_Profile(s) && Shown(s, 4) && !st.single_crystal_prf)
        count = affichage_hkl(s, "click", px, py);
    else if (st.single_crystal_prf)
        count = Pick_Single_Crystal(s, px, py);
    else if (st.qtf_loaded && Shown(s, 5))
        count = Pick_Fitted_Peaks(s, px, py);
    else
        return 0;
    const int c = st.nb_patterns + 1;
    if (st.file_read_ok && count > 0) {
        if (int(st.trace_pattern.size()) < c) st.trace_pattern.resize(std::size_t(c), false);
        if (int(st.data_file.size()) < c) st.data_file.resize(std::size_t(c));
        st.trace_pattern[std::size_t(c - 1)] = true;
        st.data_file[std::size_t(c - 1)].file_name = "selected_(hkl)";
    }
    if (count > 0) {
        s.menus.hkl_buttons_shown = false;
        modif_toolbar(s, "hkl");
        if (st.single_crystal_prf) dessin(s);
    }
    return count;
}

}  // namespace Spectrel

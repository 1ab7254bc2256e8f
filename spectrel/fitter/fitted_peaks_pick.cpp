// The fitted peaks of a fitting result under the zoom tool: each peak's
// line with the Gaussian and Lorentzian widths of its TCH split and its
// integral breadths, and the picked peaks copied to the pick pattern.
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

std::string Fitted_Peak_Line(Session& s, int i, float x, const Spectrel_Params::Fitted_Peak& p) {
    std::string line = " " + Fmt_I(i, 6) + " " + Fmt_F(x, 10, 4) + "   " + Fmt_F(p.intensity, 10, 2) + " " +
                       Fmt_F(p.fwhm, 8, 4) + " " + Fmt_F(p.eta, 8, 4);
    if (p.fwhm < 1.0e-6f || p.eta > 1.0f) return line + "   ******   ******";
    float hg = 0.0f, hl = 0.0f;
    // Without a bracket the line still shows what the search returned.
    Tch_Split(s, p.fwhm, p.eta, hg, hl);
    for (float v : {hg, hl, Beta_Gauss(hg), Beta_Lorentz(hl), Beta_Pseudo_Voigt(p.fwhm, p.eta)})
        line += " " + Fmt_F(v, 8, 4);
    return line;
}

int Pick_Fitted_Peaks(Session& s, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const std::vector<float>&X = Xs(s, 5), &Y = Ys(s, 5);
    const int c = st.nb_patterns + 1;
    std::vector<float> picked_x, picked_y;
    int count = 0;
    for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i) {
        if (std::abs(px - To_X(g, X[i])) >= g.mouse_tolerance_x) continue;
        if (std::abs(py - Clamp_Y(g, To_Y(g, Y[i]))) >= g.mouse_tolerance_y) continue;
        ++count;
        const Spectrel_Params::Fitted_Peak p =
            i < st.fitted_peaks.size() ? st.fitted_peaks[i] : Spectrel_Params::Fitted_Peak{};
        const std::string line = Fitted_Peak_Line(s, int(i) + 1, X[i], p);
        affichage_info_reflexions_qtf(s, line);
        g.mouse.pick_menu.push_back(line);
        if (st.file_read_ok) picked_x.push_back(X[i]), picked_y.push_back(Y[i]);
    }
    if (st.file_read_ok && count > 0) {
        st.X_Of(c) = picked_x, st.Y_Of(c) = picked_y;
        if (int(st.pattern.size()) < c) st.pattern.resize(std::size_t(c));
        const Pattern_Features row = st.QTF_pattern.size() >= 5 ? st.QTF_pattern[4] : Pattern_Features{};
        st.pattern[std::size_t(c - 1)] = {row.color == 255 ? 16711680 : 255, row.marker, row.size, 0, row.pen_width};
    }
    return count;
}

}  // namespace Spectrel

// The automatic fit of the one peak (or Kalpha1/Kalpha2 doublet) in the
// displayed range: a straight background through the window's ends, the
// highest point as position, the second moment as width, and the fitting
// run on the pattern cut to the window, which is restored and redrawn after.
#include <algorithm>
#include <cmath>

#include "math/fixed_text.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

namespace {

// The pattern cut to the window for the fit and given back its points
// whatever way the fit ends.
class Cut_Pattern {
  public:
    Cut_Pattern(Session& s, int p, std::size_t start, std::size_t end) : s_(s), p_(p) {
        std::vector<float>&X = s.st.X_Of(p), &Y = s.st.Y_Of(p);
        x_ = X, y_ = Y;
        X.assign(x_.begin() + std::ptrdiff_t(start), x_.begin() + std::ptrdiff_t(end + 1));
        Y.assign(y_.begin() + std::ptrdiff_t(start), y_.begin() + std::ptrdiff_t(end + 1));
    }
    ~Cut_Pattern() {
        s_.st.current_pattern = p_;
        s_.st.X_Of(p_) = std::move(x_);
        s_.st.Y_Of(p_) = std::move(y_);
    }
    Cut_Pattern(const Cut_Pattern&) = delete;
    Cut_Pattern& operator=(const Cut_Pattern&) = delete;

  private:
    Session& s_;
    int p_;
    std::vector<float> x_, y_;
};

}  // namespace

void fit_single_peak_procedure(Session& s, std::string_view code) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Cw_Diffraction_Pv& m = fs.cw;
    const std::string c(LTCX_Text::Stripped(code));
    const bool doublet = !(c.empty() || c == "CMD");
    const int p = std::max(1, st.current_pattern);
    const std::vector<float>&X = st.X_Of(p), &Y = st.Y_Of(p);
    const std::size_t n = std::min(X.size(), Y.size());
    // The window: the points with Xmin < X <= Xmax.
    std::size_t start = 0;
    while (start < n && !(X[start] > st.Xmin)) ++start;
    std::size_t end = start;
    while (end + 1 < n && !(X[end + 1] > st.Xmax)) ++end;
    if (start >= n || end <= start || !(X[end] > X[start])) {
        Box(s, " Not enough points in the displayed range to fit a peak !", "Spectrel message: ");
        return;
    }
    st.fit_data_file = p <= int(st.data_file.size()) && !st.data_file[std::size_t(p - 1)].path_name.empty()
                           ? st.data_file[std::size_t(p - 1)].path_name
                           : (p <= int(st.data_file.size()) ? st.data_file[std::size_t(p - 1)].file_name : st.file_name);
    set_nampar(m, 2, 1);
    auto& pv = m.vs.pv;
    m.bg_pos[0] = m.Ang_init = X[start], pv[9] = Y[start];
    m.bg_pos[1] = m.Ang_fin = X[end], pv[10] = Y[end];
    const float a = (Y[end] - Y[start]) / (X[end] - X[start]), b = Y[start] - a * X[start];
    float ymax = 1.0e-9f, peak_x = X[start];
    for (std::size_t i = start; i <= end; ++i)
        if (Y[i] > ymax) ymax = Y[i], peak_x = X[i];
    double s0 = 0, s2 = 0;
    for (std::size_t i = start; i <= end; ++i) {
        const double r = Y[i] - (b + a * X[i]), d = X[i] - peak_x;
        s0 += r, s2 += d * d * r;
    }
    const float w = 1.1774f * float(std::sqrt(s0 != 0 ? std::fabs(s2 / s0) : 0.0));
    pv[11] = peak_x, pv[12] = w * (ymax - (b + a * peak_x)), pv[13] = w, pv[14] = 0;
    pv[5] = 0;
    fs.picking_active = false;
    if (doublet) {
        const std::string element = c.size() >= 2 ? c.substr(c.size() - 2) : c;
        for (const K_Alpha& k : K_Alpha_Table)
            if (element == k.anode) {
                m.lambda1 = float(k.alpha1), m.lambda2 = float(k.alpha2);
                st.default_wavelength = k.alpha1, st.default_wavelength2 = k.alpha2;
                break;
            }
        pv[0] = 0.5f, m.vs.code[0] = 1;
        st.default_intensity_ratio = 0.5;
        m.lambda_ratio = m.lambda2 / m.lambda1;
        m.fit_mode = 1;
    } else {
        m.lambda_ratio = 1.0f, m.fit_mode = 2;
    }
    {
        const Cut_Pattern cut(s, p, start, end);
        cwl_quenta_procedure(s, "fit_auto_single_peak");
    }
    // The whole pattern again on screen, also after a failed fit.
    Call(s, "dessin");
}

}  // namespace Spectrel

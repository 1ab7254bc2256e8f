// The benchmarks' profile-file profile in slot 1: 100,000 points with a
// calculated curve and 20,000 reflections of three phases.
#pragma once

#include <cmath>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// Fills the store by fixed formulas, without file or random numbers, so runs on a fresh state
// measure identical data.
inline void Fill_Big_Profile(S_State& s) {
    Profile_Store& st = s.store;
    st.nperfiles = 1;
    Diffraction_Pattern& d = st.Data(1);
    const int n = 100000;
    d.npts = n;
    d.x.resize(n);
    d.y.resize(n);
    d.ycalc.resize(n);
    d.bgr.assign(n, 100);
    for (int i = 0; i < n; ++i) {
        const double x = 5 + 0.0012 * i;
        d.x[i] = float(x);
        d.ycalc[i] = float(100 + 900 * std::pow(std::sin(x * 3.1), 8));
        d.y[i] = d.ycalc[i] + float(10 * std::sin(i * 0.7));
    }
    d.x_min = d.x.front();
    d.x_max = d.x.back();
    // Set by hand to match the formulas: the curve spans 100 to 1000 and the added ripple at most
    // 10 either way, giving 90 to 1010.
    d.y_min = 90;
    d.y_max = 1010;
    d.scattering_variable = "2theta";
    Profile_Info& info = st.Info(1);
    info.profile_kind = "PRF";
    info.nphases = 3;
    info.nrefl = 20000;
    // The lists grow by push_back while nrefl is fixed, so they must be empty on entry.
    for (int j = 0; j < info.nrefl; ++j) {
        info.refl_pos.push_back(float(5 + 120.0 * j / info.nrefl));
        info.refl_phase.push_back(j % 3 + 1);
        info.refl_code.push_back(0);
        info.refl_kvec.push_back(0);
        info.refl_label.push_back(" (  1  1  1) ph: 1  Lambda:  1");
    }
}

}  // namespace Spectrel2006

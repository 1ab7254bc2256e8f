// The plotter's state as every plot dialog's test opens it: three patterns
// of four points shown, a range, an excluded region, legends, wavelengths.
#pragma once

#include <string>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

inline void Three_Patterns(Spectrel_Params& st) {
    st.nb_patterns = 3;
    st.X = {{5, 10, 20, 175}, {5, 10, 20, 175}, {5, 10, 20, 175}};
    st.Y = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    st.trace_pattern = {true, true, true};
    st.data_file.resize(3);
    for (int p = 1; p <= 3; ++p) st.data_file[std::size_t(p - 1)].file_name = "p" + std::to_string(p) + ".dat";
    st.data_xmin = 5, st.data_xmax = 175, st.Xmin = 10, st.Xmax = 20;
    st.nb_excluded = 1, st.excluded = {{2.5, 3}};
    st.x_legend = "2theta", st.y_legend = "counts", st.main_title = "sample";
    st.wavelength = {1.5406, 1.5406, 1.5406};
    st.p1 = {5000, 5000, 5000};
    st.buffer_extension = "*.dat";
}

}  // namespace Spectrel

// The pattern file of the fit tools: a title line, then x, y and sigma per
// line (lines that do not read are skipped); sigma kept as a variance.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "spectrel2006/analysis/peak_fit.hpp"

#include "math/line_ends.hpp"

namespace Spectrel2006::Tools {

inline bool Load_Pattern(const char* path, const char* scattering_variable, Diffraction_Pattern& d) {
    std::ifstream in(path);
    if (!in) return false;
    LTCX_Lines::Get_Line(in, d.title);
    float x = 0, y = 0, sg = 0;
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        std::istringstream ls(line);
        if (!(ls >> x >> y >> sg)) continue;
        d.x.push_back(x);
        d.y.push_back(y);
        d.sigma.push_back(sg * sg);
    }
    d.npts = int(d.x.size());
    d.sigma_is_variance = true;
    d.scattering_variable = scattering_variable;
    return d.npts > 0;
}

}  // namespace Spectrel2006::Tools

// The frame of a numor that holds its largest count.
#include <algorithm>
#include <limits>
#include <span>

#include "spectrel2006/detector/tools2d.hpp"

namespace Spectrel2006 {

int Maximum_Frame_2D(const SXTAL_Numor& num) {
    const int pixels = num.Counts.rows, frames = num.Counts.cols;
    if (pixels < 1 || frames < 1) return 1;
    int best_frame = 1;
    float best = -std::numeric_limits<float>::infinity();
    for (int f = 1; f <= frames; ++f) {
        const std::span<const float> c = num.Counts.Column(f);
        const float top = *std::max_element(c.begin(), c.end());
        // The first frame whose maximum is strictly greater wins; within a
        // frame the maximum's place does not matter.
        if (top > best) best = top, best_frame = f;
    }
    return best_frame;
}

}  // namespace Spectrel2006

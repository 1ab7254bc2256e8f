#include "ui/styled_line.hpp"

#include <algorithm>
#include <cmath>

namespace LTCX_UI {

void Draw_Styled_Line(Raster& r, Pixel_Box clip, double x0, double y0, double x1, double y1, std::uint32_t value,
                      bool exclusive_or, const Line_Style& style, bool skip_first) {
    const int width = std::max(style.width, 1);
    if (width == 1 && style.pattern == Line_Pattern::Solid) {
        Draw_Line(r, clip, x0, y0, x1, y1, value, exclusive_or, skip_first);
        return;
    }
    // Offsets across the line: along y for a flat line, along x for a steep one.
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    auto piece = [&](double a0, double b0, double a1, double b1, bool skip) {
        for (int k = 0; k < width; ++k) {
            const double o = double(k) - 0.5 * double(width - 1);
            if (steep)
                Draw_Line(r, clip, a0 + o, b0, a1 + o, b1, value, exclusive_or, skip);
            else
                Draw_Line(r, clip, a0, b0 + o, a1, b1 + o, value, exclusive_or, skip);
        }
    };
    if (style.pattern == Line_Pattern::Solid) {
        piece(x0, y0, x1, y1, skip_first);
        return;
    }
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (!(length > 0) || !std::isfinite(length)) return;
    constexpr double dash = 6, gap = 4;
    const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    for (double t = 0; t < length; t += dash + gap) {
        const double e = std::min(t + dash, length) - 1;
        if (e < t) break;
        piece(x0 + ux * t, y0 + uy * t, x0 + ux * e, y0 + uy * e, false);
    }
}

}  // namespace LTCX_UI

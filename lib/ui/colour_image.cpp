// The colour scale of value images, and the portable drawing of an image
// as one filled rectangle a cell for kits without pixel access.
#include "ui/colour_image.hpp"

#include <cmath>

namespace LTCX_UI {

Colour Scale_Colour(const Colour_Scale& scale, double value) {
    const auto& p = scale.palette;
    if (p.empty()) return {};
    const int n = int(p.size());
    const double span = scale.high - scale.low;
    // The test is written as !(span > 0) so that NaN limits end here too; span <= 0 would let them
    // through.
    if (!(span > 0) || std::isnan(value) || n == 1) return p.front();
    const double t = (value - scale.low) / span;
    if (!(t > 0)) return p.front();
    if (t >= 1) return p.back();
    // The colours share the range equally: with 4 of them, t = 0.6 gives int(2.4) = 2, the third
    // colour. The clamp covers a product that rounds up to n.
    if (scale.granulated) {
        const int k = int(t * n);
        return p[std::size_t(k < n ? k : n - 1)];
    }
    // n colours have n - 1 gaps between them: with 5 colours, t = 0.6 gives at = 2.4, so the third
    // colour is mixed with 0.4 of the way to the fourth.
    const double at = t * (n - 1);
    const int k = int(at);
    const double f = at - k;
    const Colour a = p[std::size_t(k)], b = p[std::size_t(k + 1 < n ? k + 1 : k)];
    auto mix = [f](unsigned char u, unsigned char v) {
        return static_cast<unsigned char>(std::lround(u + f * (double(v) - double(u))));
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

std::vector<Colour> Rainbow_Palette(int n) {
    if (n < 2) n = 2;
    std::vector<Colour> out(static_cast<std::size_t>(n));
    // blue - cyan - green - yellow - red, at equal steps of hue
    for (int i = 0; i < n; ++i) {
        // h runs from 0 to 4 over four segments, one channel changing in each. With n = 5, i = 1
        // gives h = 1, segment 1 and d = 255, which is cyan; the last colour has h = 4 but stays
        // in segment 3, where d = 0 makes it pure red.
        const double h = 4.0 * i / (n - 1);
        const int seg = h >= 4 ? 3 : int(h);
        const auto u = static_cast<unsigned char>(std::lround(255 * (h - seg)));
        const auto d = static_cast<unsigned char>(255 - u);
        Colour c;
        switch (seg) {
            case 0: c = {0, u, 255}; break;
            case 1: c = {0, 255, d}; break;
            case 2: c = {u, 255, 0}; break;
            default: c = {255, d, 0}; break;
        }
        out[std::size_t(i)] = c;
    }
    return out;
}

void Kit::Plot_Value_Image(const Value_Image& image, const Colour_Scale& scale) {
    const std::size_t n = std::size_t(image.columns > 0 ? image.columns : 0) *
                          std::size_t(image.rows > 0 ? image.rows : 0);
    if (n == 0 || image.values.size() < n) return;
    // The loop changes the colour and fill of the kit, so the caller's are kept here and put back
    // after it.
    const Colour colour = state_.colour;
    const Fill_Mode fill = state_.fill;
    Set_Fill(Fill_Mode::Solid);
    const double dx = (image.x2 - image.x1) / image.columns, dy = (image.y2 - image.y1) / image.rows;
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c) {
            Set_Colour(Scale_Colour(scale, image.values[std::size_t(r) * std::size_t(image.columns) + c]));
            Plot_Rectangle(image.x1 + c * dx, image.y1 + r * dy, image.x1 + (c + 1) * dx, image.y1 + (r + 1) * dy);
        }
    Set_Colour(colour);
    Set_Fill(fill);
}

}  // namespace LTCX_UI

// The arrow of the plots, built from segments so every kit draws it the
// same way; the head is laid out in graphics units so it keeps its shape
// whatever the plot units are.
#include <cmath>

#include "ui/ui.hpp"

namespace LTCX_UI {

void Kit::Plot_Discs(std::span<const Disc> discs) {
    const Colour colour = state_.colour;
    const Fill_Mode fill = state_.fill;
    Set_Fill(Fill_Mode::Solid);
    for (const Disc& d : discs) {
        Set_Colour(d.colour);
        Plot_Disc(d.x, d.y, d.radius, 1);
    }
    Set_Colour(colour);
    Set_Fill(fill);
}

void Kit::Plot_Arrow(double x1, double y1, double x2, double y2, double head) {
    const Point a = state_.Plot_To_Graphics({x1, y1});
    const Point b = state_.Plot_To_Graphics({x2, y2});
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    Segment parts[3] = {{x1, y1, x2, y2}, {x2, y2, x2, y2}, {x2, y2, x2, y2}};
    int n = 1;
    if (len > 0 && head > 0) {
        // Sides at 30 degrees either way of the shaft, pointing back.
        const double ux = dx / len, uy = dy / len;
        const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
        for (int side = -1; side <= 1; side += 2) {
            const double rx = -(ux * c - side * uy * s), ry = -(side * ux * s + uy * c);
            const Point end = state_.Graphics_To_Plot({b.x + head * rx, b.y + head * ry});
            parts[n++] = {x2, y2, end.x, end.y};
        }
    }
    Plot_Segments(std::span<const Segment>(parts, std::size_t(n)));
}

}  // namespace LTCX_UI

// Cross sections (bilinear values at 50 points of a line) and omega scans
// (the counts of each frame on the chosen intensity scale).
#include "spectrel2006/detector/profiles.hpp"

#include <cmath>

#include <algorithm>
#include <string_view>

namespace Spectrel2006 {

namespace {

// The interval of a grid holding x: the first a with g[a] <= x <= g[a+1]
// (from 0) and the fraction within it. A point outside the grid (not
// drawn by the mouse) takes the nearest end.
void Locate(const std::vector<float>& g, float x, std::size_t& a, float& t) {
    const std::size_t n = g.size();
    a = 0;
    t = 0;
    if (n < 2) return;
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (g[k] <= x && x <= g[k + 1]) {
            a = k;
            const float w = g[k + 1] - g[k];
            t = w != 0.0f ? (x - g[k]) / w : 0.0f;
            return;
        }
    if (x > g[n - 1]) a = n - 2, t = 1;
}

}  // namespace

bool Profiles_Computed_For(const std::string& instrument) {
    std::string_view s = instrument;
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s == "VR6" || s == "VR7" || s == "VR6new";
}

void Compute_Profile_2D(Detector2D_State& d) {
    if (!Profiles_Computed_For(d.Instrm_Name)) return;
    if (d.Display_Mode_2D == 0) {
        const std::size_t nx = d.Image2D_X.size(), ny = d.Image2D_Y.size();
        if (nx < 2 || ny < 2 || d.Image2D.size() < nx * ny) return;
        auto at = [&](std::size_t a, std::size_t b) { return d.Image2D[b * nx + a]; };
        for (std::size_t i = 0; i < d.Profile_Points_2D.size(); ++i) {
            std::size_t a, b;
            float t, u;
            Locate(d.Image2D_X, d.Profile_Points_2D[i][0], a, t);
            Locate(d.Image2D_Y, d.Profile_Points_2D[i][1], b, u);
            const float P = at(a, b), Q = at(a, b + 1), R = at(a + 1, b), S = at(a + 1, b + 1);
            d.Profile_Values_2D[i] = P + t * (R - P) + u * (Q - P) + t * u * (P - Q - R + S);
        }
    } else if (d.Display_Mode_2D == 1) {
        d.Scan_Values_2D.clear();
        if (d.Frames_Available < 1 || d.Numor_Index < 1 || d.Numor_Index > int(d.Numors2D.size())) return;
        const auto& table = d.Numors2D[std::size_t(d.Numor_Index - 1)].Per_Frame_Values;
        if (table.rows < 3) return;
        const int n = std::min(d.Frames_Available, table.cols);
        d.Scan_Values_2D.resize(std::size_t(n));
        for (int k = 1; k <= n; ++k) {
            const float c = table(3, k);
            float v = c;
            if (d.Intensity_Scale_2D == 1) v = c > 0 ? std::log(c) : 0.0f;
            if (d.Intensity_Scale_2D == 2) v = c > 0 ? std::sqrt(c) : 0.0f;
            d.Scan_Values_2D[std::size_t(k - 1)] = v;
        }
    }
}

}  // namespace Spectrel2006

// Cross sections (bilinear values at 50 points of a line) and omega scans
// (the counts of each frame on the chosen intensity scale).
#include "spectrel2006/detector/profiles.hpp"

#include <cmath>

#include <algorithm>
#include <string_view>

#include "ui/line_style.hpp"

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

void Plot_Profile_2D(LTCX_UI::Kit& kit, Detector2D_State& d) {
    using namespace LTCX_UI;
    const bool scan = d.Display_Mode_2D == 1;
    if (d.Display_Mode_2D != 0 && !scan) return;
    // The texts stand at fractions of the target, whatever units the image
    // was drawn in.
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Clear();
    std::vector<double> x, y;
    if (scan) {
        for (std::size_t k = 0; k < d.Scan_Values_2D.size(); ++k) {
            x.push_back(double(k + 1));
            y.push_back(d.Scan_Values_2D[k]);
        }
    } else {
        for (std::size_t i = 0; i < d.Profile_Points_2D.size(); ++i) {
            // the values spread evenly over the x range of the line
            const double a = d.Profile_Points_2D.front()[0], b = d.Profile_Points_2D.back()[0];
            x.push_back(a + (b - a) * double(i) / double(d.Profile_Points_2D.size() - 1));
            y.push_back(d.Profile_Values_2D[i]);
        }
    }
    double x1 = 1, x2 = scan ? double(std::max(d.Frames_Available, 1)) : 1, y1 = 0, y2 = 1;
    if (!scan) {
        x1 = x2 = d.Profile_Points_2D[0][0];
        for (const auto& p : d.Profile_Points_2D) x1 = std::min(x1, double(p[0])), x2 = std::max(x2, double(p[0]));
    }
    if (!y.empty()) {
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        // a tenth beyond either end, below zero too (log scale)
        y1 = *lo - 0.1 * std::fabs(*lo), y2 = *hi + 0.1 * std::fabs(*hi);
    }
    // a flat profile or a single frame still gets a range to draw in
    if (!(x2 > x1)) x2 = x1 + 1;
    if (!(y2 > y1)) y1 -= 0.5, y2 += 0.5;
    kit.Set_Plot_Area(0.15, 0.9, 0.15, 0.9);
    kit.Set_Plot_Units(x1, x2, y1, y2);
    Zone_2D& z = d.Zones_2D[scan ? 1 : 2];
    z = Zone_2D{0.15, 0.9, 0.15, 0.9, x1, x2, y1, y2};
    if (scan) d.View_Xmin = x1, d.View_Xmax = x2, d.View_Ymin = y1, d.View_Ymax = y2;
    kit.Set_Colour(Colour{0, 0, 0});
    kit.Set_Text_Size(0.0133, 0.04);
    Text_Style centred;
    centred.justify = Text_Justify::Centre;
    kit.Set_Text_Style(centred);
    kit.Text(0.525, 0.93, scan ? "Omega Scan" : "Cross Section");
    kit.Text(0.525, 0.05, scan ? "Frames" : "Pixels");
    Text_Style vertical = centred;
    vertical.angle = 90;
    kit.Set_Text_Style(vertical);
    kit.Text(0.05, 0.525, "Intensity");
    kit.Set_Text_Style(Text_Style{});
    kit.Set_Fill(Fill_Mode::Outline);
    kit.Plot_Rectangle(x1, y1, x2, y2);
    kit.Plot_Axes(Axes{y1, x1, Axis_Style::Ticks_And_Numbers});
    Data_Set set;
    set.x = x;
    set.y = y;
    set.style = Plot_Style::Lines;
    set.colour = Colour{131, 0, 0};
    kit.Plot_Data(set);
}

}  // namespace Spectrel2006

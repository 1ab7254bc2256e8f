// The limits dialog (110) and the levels dialog (114) of the plot window.
#include <cmath>

#include "jorren/jorren.hpp"

namespace Jorren {

namespace {

using LTCX_UI::Control_Kind;

const LTCX_UI::Dialog_Template& Limits_Template() {
    static const LTCX_UI::Dialog_Template t = [] {
        LTCX_UI::Dialog_Template d{110, "Limits of the Fourier Map", "MS Sans Serif", 8, 200, 100, {}, 2};
        const char* axes[3] = {"X:", "Y:", "Z:"};
        d.controls.push_back({1301, Control_Kind::Label, "Minimum", 40, 5, 50, 10});
        d.controls.push_back({1302, Control_Kind::Label, "Maximum", 110, 5, 50, 10});
        for (int a = 0; a < 3; ++a) {
            d.controls.push_back({1303 + a, Control_Kind::Label, axes[a], 10, 20 + 18 * a, 20, 10});
            d.controls.push_back({1071 + a, Control_Kind::Edit_Field, "", 40, 18 + 18 * a, 55, 12});
            d.controls.push_back({1074 + a, Control_Kind::Edit_Field, "", 110, 18 + 18 * a, 55, 12});
        }
        d.controls.push_back({1, Control_Kind::Default_Push_Button, "OK", 40, 80, 50, 14});
        d.controls.push_back({2, Control_Kind::Push_Button, "Cancel", 110, 80, 50, 14});
        return d;
    }();
    return t;
}

const LTCX_UI::Dialog_Template& Levels_Template() {
    static const LTCX_UI::Dialog_Template t{
        114,
        "Defining Levels on Maps",
        "MS Sans Serif",
        8,
        200,
        130,
        {{1311, Control_Kind::Label, "Number of levels:", 10, 10, 70, 10},
         {1088, Control_Kind::Integer_Spin, "", 90, 8, 40, 12},
         {1179, Control_Kind::Check_Box, "Density Values", 10, 28, 80, 10},
         {1180, Control_Kind::Check_Box, "Sigma Values", 100, 28, 80, 10},
         {1312, Control_Kind::Label, "Minimum:", 10, 48, 50, 10},
         {1089, Control_Kind::Edit_Field, "", 70, 46, 60, 12},
         {1313, Control_Kind::Label, "Maximum:", 10, 66, 50, 10},
         {1090, Control_Kind::Edit_Field, "", 70, 64, 60, 12},
         {1314, Control_Kind::Label, "Increment:", 10, 84, 50, 10},
         {1183, Control_Kind::Edit_Field, "", 70, 82, 60, 12},
         {1, Control_Kind::Default_Push_Button, "OK", 20, 108, 50, 14},
         {2, Control_Kind::Push_Button, "Cancel", 120, 108, 50, 14}},
        2};
    return t;
}

}  // namespace

void Limits_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    p.layer_x = p.layer_y = p.layer_z = 1;
    p.adding_layers = false;
    p.layer_range_count = 1;
    std::array<double, 6> v{};
    for (std::size_t a = 0; a < 3; ++a) v[a] = p.limit_min[a], v[a + 3] = p.limit_max[a];
    for (;;) {
        k.Dialog_Load(Limits_Template());
        for (int f = 0; f < 6; ++f) k.Dialog_Put_Real(1071 + f, v[std::size_t(f)], "F8.3");
        k.Dialog_Show();
        const int pressed = k.Dialog_Wait();
        bool ok = true;
        if (pressed == 1)
            for (int f = 0; f < 6; ++f) ok = k.Dialog_Get_Real(1071 + f, v[std::size_t(f)]) && ok;
        k.Dialog_Unload();
        if (pressed != 1) break;
        if (!ok) continue;  // shown again while a field is not a number
        const std::array<int, 3> n{s.map.nx, s.map.ny, s.map.nz};
        for (std::size_t a = 0; a < 3; ++a) {
            p.limit_min[a] = float(v[a]);
            p.limit_max[a] = float(v[a + 3]);
            const float step = n[a] > 0 ? std::fabs(p.limit_max[a] - p.limit_min[a]) / float(n[a]) : 1.0f;
            p.limit_step[a] = step <= Tolerance ? 1.0f : step;
        }
        Build_Plot_Map(s);
        break;
    }
    Draw_Map(s);
}

void Levels_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    const Plot_State keep = p;
    const double sigma = s.map.rho_sigma > 0 ? s.map.rho_sigma : 1.0;
    double lo = p.level_min, hi = p.level_max;
    if (!p.user_levels) {
        lo = s.map.plot_map_min;
        hi = s.map.plot_map_max;
    }
    for (;;) {
        k.Dialog_Load(Levels_Template());
        k.Dialog_Integer_Range(1088, 1, 20);
        k.Dialog_Put_Integer(1088, p.n_levels);
        k.Dialog_Put_Check_Box(1179, !p.levels_in_sigma);
        k.Dialog_Put_Check_Box(1180, p.levels_in_sigma);
        const double unit = p.levels_in_sigma ? sigma : 1.0;
        k.Dialog_Put_Real(1089, lo / unit, "F10.3");
        k.Dialog_Put_Real(1090, hi / unit, "F10.3");
        k.Dialog_Put_Real(1183, std::fabs(hi - lo) / unit / std::max(p.n_levels, 1), "F10.3");
        k.Dialog_Show();
        const int pressed = k.Dialog_Wait();
        if (pressed != 1) {
            k.Dialog_Unload();
            p.n_levels = keep.n_levels;
            p.level_min = keep.level_min;
            p.level_max = keep.level_max;
            p.levels_in_sigma = keep.levels_in_sigma;
            p.user_levels = keep.user_levels;
            break;
        }
        const int n = std::clamp(k.Dialog_Get_Integer(1088), 1, 20);
        const bool in_sigma = k.Dialog_Get_Check_Box(1180) && !k.Dialog_Get_Check_Box(1179);
        double a = 0, b = 0;
        const bool ok = k.Dialog_Get_Real(1089, a) && k.Dialog_Get_Real(1090, b);
        k.Dialog_Unload();
        if (!ok) continue;  // shown again while a field is not a number
        const double scale = in_sigma ? sigma : 1.0;
        p.n_levels = n;
        p.levels_in_sigma = in_sigma;
        p.level_min = float(a * scale);
        p.level_max = float(b * scale);
        p.user_levels = true;
        break;
    }
    Draw_Map(s);
}

}  // namespace Jorren

// The limits dialog (110), the levels dialog (114) with its colours (112)
// and line styles (117) of the plot window.
#include <cmath>
#include <cstdio>

#include "jorren/jorren.hpp"

namespace Jorren {

namespace {

using LTCX_UI::Control_Kind;

// The lambda builds the template on the first call and the static keeps it, so later calls return
// the same object and callers may hold the reference across the whole dialog.
const LTCX_UI::Dialog_Template& Limits_Template() {
    static const LTCX_UI::Dialog_Template t = [] {
        LTCX_UI::Dialog_Template d{110, "Limits of the Fourier Map", "MS Sans Serif", 8, 200, 100, {}, 2};
        const char* axes[3] = {"X:", "Y:", "Z:"};
        d.controls.push_back({1301, Control_Kind::Label, "Minimum", 40, 5, 50, 10});
        d.controls.push_back({1302, Control_Kind::Label, "Maximum", 110, 5, 50, 10});
        for (int a = 0; a < 3; ++a) {
            // Rows lie 18 units apart. Minimum fields take ids 1071 to 1073 and maximum fields
            // 1074 to 1076, so for a = 2 the Z row has fields 1073 and 1076 at height 54.
            // Limits_Dialog relies on this numbering when it walks the six ids in one loop.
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

// Check boxes 1179 and 1180 stand for one choice of unit, which Levels_Dialog settles by reading
// both. The ids here are repeated there as plain numbers, so a change must be made in both places.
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
         // ---- shown, not read: the increment the range and the number make
         {1183, Control_Kind::Label, "", 70, 84, 60, 10},
         {1243, Control_Kind::Push_Button, "Colours", 140, 46, 50, 14},
         {1244, Control_Kind::Push_Button, "Style", 140, 64, 50, 14},
         {1, Control_Kind::Default_Push_Button, "OK", 20, 108, 50, 14},
         {2, Control_Kind::Push_Button, "Cancel", 120, 108, 50, 14}},
        2};
    return t;
}

// The three colour sets as one radio group, the user set's 20 swatches as
// buttons that show their colour and open the colour selector.
constexpr int Set_1_Radio = 1218, Set_2_Radio = 1219, User_Set_Radio = 1220, First_Swatch = 1222;

const LTCX_UI::Dialog_Template& Colours_Template() {
    static const LTCX_UI::Dialog_Template t = [] {
        LTCX_UI::Dialog_Template d{112, "Colours of the Levels", "MS Sans Serif", 8, 230, 150, {}, 2};
        d.controls.push_back({Set_1_Radio, Control_Kind::Check_Box, "Use Set #1", 10, 8, 60, 10});
        d.controls.push_back({Set_2_Radio, Control_Kind::Check_Box, "Use Set #2", 80, 8, 60, 10});
        d.controls.push_back({User_Set_Radio, Control_Kind::Check_Box, "Use Set User", 150, 8, 70, 10});
        d.controls.push_back({1242, Control_Kind::Group_Box, "User Colours", 5, 24, 220, 96});
        // Five swatches to a row: k = 7 gets id 1229 and falls in the third column of the second
        // row, at 96, 54. The ids run without a gap up to 1241, which lets Colours_Dialog turn a
        // pressed id back into a colour index by subtraction.
        for (int k = 0; k < 20; ++k)
            d.controls.push_back({First_Swatch + k, Control_Kind::Push_Button, "", 12 + 42 * (k % 5),
                                  34 + 20 * (k / 5), 38, 16});
        d.controls.push_back({1, Control_Kind::Default_Push_Button, "OK", 40, 128, 50, 14});
        d.controls.push_back({2, Control_Kind::Push_Button, "Cancel", 140, 128, 50, 14});
        return d;
    }();
    return t;
}

// A line type is the offset from this id plus 1, so the four radios must keep consecutive ids in
// this order: Dashes, at offset 2, is type 3.
constexpr int First_Type_Radio = 1247;  // Solid, Dots, Dashes, Dot/Dash

const LTCX_UI::Dialog_Template& Level_Style_Template() {
    static const LTCX_UI::Dialog_Template t{
        117,
        "Style of the Levels",
        "MS Sans Serif",
        8,
        200,
        110,
        {{1315, Control_Kind::Label, "Level", 10, 10, 40, 10},
         {1246, Control_Kind::Integer_Spin, "", 55, 8, 40, 12},
         {1316, Control_Kind::Label, "Width", 105, 10, 40, 10},
         {1245, Control_Kind::Integer_Spin, "", 150, 8, 40, 12},
         {1317, Control_Kind::Group_Box, "Line type", 5, 26, 190, 50},
         {First_Type_Radio, Control_Kind::Check_Box, "Solid", 12, 38, 80, 10},
         {First_Type_Radio + 1, Control_Kind::Check_Box, "Dots", 100, 38, 80, 10},
         {First_Type_Radio + 2, Control_Kind::Check_Box, "Dashes", 12, 56, 80, 10},
         {First_Type_Radio + 3, Control_Kind::Check_Box, "Dot/Dash", 100, 56, 80, 10},
         {1, Control_Kind::Default_Push_Button, "OK", 10, 88, 50, 14},
         {1254, Control_Kind::Push_Button, "Finish", 75, 88, 50, 14},
         {2, Control_Kind::Push_Button, "Cancel", 140, 88, 50, 14}},
        2};
    return t;
}

// Red 255, green 128, blue 0 gives "#FF8000". The seven characters and the closing null fill the
// buffer exactly.
std::string Swatch_Text(long rgb) {
    const LTCX_UI::Colour c = LTCX_UI::Colour_From_RGB(rgb);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

}  // namespace

// The layer fields are reset before the dialog opens, so that part holds after Cancel too, and the
// map is redrawn either way. Limits, steps and the plot map change on OK alone.
void Limits_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    if (p.mode == 4) {
        Iso_Limits_Dialog(s);
        return;
    }
    p.layer_x = p.layer_y = p.layer_z = 1;
    p.adding_layers = false;
    p.layer_range_count = 1;
    std::array<double, 6> v{};
    // Minima go to places 0 to 2 and maxima to 3 to 5, the order of the field ids from 1071 on.
    for (std::size_t a = 0; a < 3; ++a) v[a] = p.limit_min[a], v[a + 3] = p.limit_max[a];
    for (;;) {
        const LTCX_UI::Dialog_Template& t = Limits_Template();
        k.Dialog_Load(t);
        for (int f = 0; f < 6; ++f) k.Dialog_Put_Real(1071 + f, v[std::size_t(f)], "F8.3");
        k.Dialog_Show();
        // Waits again, naming the field, while one holds no number.
        const int pressed = LTCX_UI::Dialog_Wait_For_Numbers(k, t, {1071, 1072, 1073, 1074, 1075, 1076}, t.caption);
        // The fields are read while the dialog is still loaded. The results of the reads are not
        // tested, because the wait above lets OK through only once all six fields hold numbers.
        if (pressed == 1)
            for (int f = 0; f < 6; ++f) k.Dialog_Get_Real(1071 + f, v[std::size_t(f)]);
        k.Dialog_Unload();
        if (pressed != 1) break;
        const std::array<int, 3> n{s.map.nx, s.map.ny, s.map.nz};
        for (std::size_t a = 0; a < 3; ++a) {
            p.limit_min[a] = float(v[a]);
            p.limit_max[a] = float(v[a + 3]);
            // The step divides the range by the map's grid count: limits 0 to 0.5 with 50 points
            // give 0.01. The absolute value accepts limits entered in reverse. An axis without
            // points, or a range too small to give a step above Tolerance, gets step 1, so no step
            // is ever zero.
            const float step = n[a] > 0 ? std::fabs(p.limit_max[a] - p.limit_min[a]) / float(n[a]) : 1.0f;
            p.limit_step[a] = step <= Tolerance ? 1.0f : step;
        }
        // This comes after the loop because it is handed only the state: the limits and steps of
        // all three axes must be stored there first.
        Build_Plot_Map(s);
        break;
    }
    Draw_Map(s);
}

// Works on copies of the set number and the user colours. Each swatch press unloads the dialog,
// and the next turn of the loop loads it again from these copies; the plot state is written only
// after OK.
void Colours_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    // A stored number outside 1 to 3 is shown as the nearest set. Confirming it then differs from
    // the stored value and marks the settings as changed.
    int set = std::clamp(p.colour_set, 1, 3);
    std::array<long, 20> user = p.user_colours;
    bool painted = p.user_colours_defined, edited = false;
    if (!painted)  // a first user set starts from the colours of Set #1
        for (std::size_t i = 0; i < 20; ++i) user[i] = LTCX_UI::RGB_Number({Colour_Set_1[i][0], Colour_Set_1[i][1], Colour_Set_1[i][2]});
    for (;;) {
        k.Dialog_Load(Colours_Template());
        k.Dialog_Put_Check_Box(Set_1_Radio, set == 1);
        k.Dialog_Put_Check_Box(Set_2_Radio, set == 2);
        k.Dialog_Put_Check_Box(User_Set_Radio, set == 3);
        // Until a user set exists or a swatch has been edited, the buttons stay blank, although
        // the working copy already holds the colours of Set #1.
        if (painted || edited)
            for (int i = 0; i < 20; ++i) k.Dialog_Put_String(First_Swatch + i, Swatch_Text(user[std::size_t(i)]));
        k.Dialog_Show();
        const int pressed = k.Dialog_Wait();
        // If several boxes are checked the user set wins, then Set #2; with none checked the
        // result is Set #1.
        set = k.Dialog_Get_Check_Box(User_Set_Radio) ? 3 : k.Dialog_Get_Check_Box(Set_2_Radio) ? 2 : 1;
        k.Dialog_Unload();
        if (pressed >= First_Swatch && pressed < First_Swatch + 20) {
            if (set != 3) continue;  // the swatches answer only for the user set
            // A reference into the working copy, so a confirmed choice is written straight to it:
            // button 1229 changes user[7].
            long& rgb = user[std::size_t(pressed - First_Swatch)];
            const LTCX_UI::Colour_Choice c = k.Choose_Colour(LTCX_UI::Colour_From_RGB(rgb));
            if (c.confirmed) {
                rgb = LTCX_UI::RGB_Number(c.colour);
                edited = true;
            }
            continue;
        }
        if (pressed != 1) return;
        break;
    }
    // The set is kept in the settings file: a change of it is a change of them.
    if (set != p.colour_set) s.settings.settings_changed = true;
    // Edited colours are kept only if the user set is the one confirmed. Editing swatches and then
    // pressing OK with Set #1 chosen drops the edits.
    if (set == 3 && (p.colour_set != 3 || edited || !p.user_colours_defined)) {
        p.user_colours = user;
        p.user_colours_defined = true;
        s.settings.settings_changed = true;
    }
    // Assigned last, because both tests above compare the new choice with the old set.
    p.colour_set = set;
}

// OK records the shown values and moves to the next level, Finish records them and ends, and any
// other button ends without them. Changes recorded earlier by OK are applied after the loop even
// when Cancel ends it.
void Level_Style_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    std::array<int, 20> width{}, type{};  // pending changes, 0 for none
    int level = 1;
    for (;;) {
        const std::size_t i = std::size_t(level - 1);
        k.Dialog_Load(Level_Style_Template());
        k.Dialog_Integer_Range(1246, 1, 20);
        k.Dialog_Integer_Range(1245, 1, 5);
        k.Dialog_Put_Integer(1246, level);
        // A pending change is shown in preference to the stored width, so returning to a level
        // shows what was last confirmed. A stored 0 appears as 1.
        k.Dialog_Put_Integer(1245, std::clamp(width[i] ? width[i] : p.level_line_width[i], 1, 5));
        const int shown = std::clamp(type[i] ? type[i] : p.level_line_type[i], 1, 4);
        for (int r = 0; r < 4; ++r) k.Dialog_Put_Check_Box(First_Type_Radio + r, shown == r + 1);
        k.Dialog_Show();
        const int pressed = k.Dialog_Wait();
        // The values belong to the level in the spin when the button is pressed, not to the one
        // the dialog opened with. If it opened on level 3 and the spin now says 7, level 7 gets
        // them and level 8 comes next.
        const int chosen = std::clamp(k.Dialog_Get_Integer(1246), 1, 20);
        const int w = std::clamp(k.Dialog_Get_Integer(1245), 1, 5);
        // Stays solid if no radio is checked; if several are, the last one counts.
        int ty = 1;
        for (int r = 0; r < 4; ++r)
            if (k.Dialog_Get_Check_Box(First_Type_Radio + r)) ty = r + 1;
        k.Dialog_Unload();
        if (pressed != 1 && pressed != 1254) break;
        width[std::size_t(chosen - 1)] = w;
        type[std::size_t(chosen - 1)] = ty;
        if (pressed == 1254) break;
        // Level 19 leads to 20, and 20 wraps round to 1.
        level = chosen % 20 + 1;  // the next level is shown
    }
    // Zero marks a level never confirmed and is passed over. Comparing with the stored value keeps
    // the settings unmarked when a level was confirmed without a difference.
    for (std::size_t i = 0; i < 20; ++i) {
        if (width[i] > 0 && width[i] != p.level_line_width[i]) {
            p.level_line_width[i] = width[i];
            s.settings.settings_changed = true;
        }
        if (type[i] > 0 && type[i] != p.level_line_type[i]) {
            p.level_line_type[i] = type[i];
            s.settings.settings_changed = true;
        }
    }
}

// The range is held in density units in lo and hi throughout; only the numbers in the fields are
// divided by sigma. The locals carry the entries over when the colour or style dialog interrupts
// this one.
void Levels_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    if (p.mode == 4) {
        Iso_Sigma_Dialog(s);
        return;
    }
    // Cancel puts back just the five level fields from this copy, so colours and line styles
    // confirmed in the inner dialogs survive it.
    const Plot_State keep = p;
    // Without a positive sigma the unit is 1, which avoids a division by zero and makes both units
    // show the same numbers.
    const double sigma = s.map.rho_sigma > 0 ? s.map.rho_sigma : 1.0;
    // What the dialog shows, kept across the colour and style dialogs.
    int n = p.n_levels;
    bool in_sigma = p.levels_in_sigma;
    double lo = p.level_min, hi = p.level_max;
    // Until the user has set levels, the dialog proposes the extremes of the plot map.
    if (!p.user_levels) {
        lo = s.map.plot_map_min;
        hi = s.map.plot_map_max;
    }
    for (;;) {
        k.Dialog_Load(Levels_Template());
        k.Dialog_Integer_Range(1088, 1, 20);
        k.Dialog_Put_Integer(1088, n);
        k.Dialog_Put_Check_Box(1179, !in_sigma);
        k.Dialog_Put_Check_Box(1180, in_sigma);
        // With sigma 0.2, a density of 0.6 is shown as 3.000.
        const double unit = in_sigma ? sigma : 1.0;
        k.Dialog_Put_Real(1089, lo / unit, "F10.3");
        k.Dialog_Put_Real(1090, hi / unit, "F10.3");
        k.Dialog_Put_Real(1183, std::fabs(hi - lo) / unit / std::max(n, 1), "F10.3");
        k.Dialog_Show();
        // OK waits again, naming the field, while the range holds no number.
        const LTCX_UI::Dialog_Template& t = Levels_Template();
        const int pressed = LTCX_UI::Dialog_Wait_For_Numbers(k, t, {1089, 1090}, t.caption);
        if (pressed != 1 && pressed != 1243 && pressed != 1244) {
            k.Dialog_Unload();
            p.n_levels = keep.n_levels;
            p.level_min = keep.level_min;
            p.level_max = keep.level_max;
            p.levels_in_sigma = keep.levels_in_sigma;
            p.user_levels = keep.user_levels;
            break;
        }
        n = std::clamp(k.Dialog_Get_Integer(1088), 1, 20);
        // Sigma needs its own box checked and the density box clear; both or neither checked means
        // density.
        const bool sigma_now = k.Dialog_Get_Check_Box(1180) && !k.Dialog_Get_Check_Box(1179);
        double a = 0, b = 0;
        // Can fail for the Colours and Style buttons, and then lo and hi keep their earlier values
        // for the reloaded dialog.
        const bool ok = k.Dialog_Get_Real(1089, a) && k.Dialog_Get_Real(1090, b);
        k.Dialog_Unload();
        if (ok) {
            // The fields are in the unit of the radio as it now stands.
            const double scale = sigma_now ? sigma : 1.0;
            // Switching the unit does not convert the entry but reads it anew: 0.600 typed as
            // density becomes 0.12 when Sigma Values is chosen and sigma is 0.2. What comes back
            // is the displayed text, so a value is also rounded to the three decimals shown.
            lo = a * scale;
            hi = b * scale;
        }
        in_sigma = sigma_now;
        if (pressed == 1243) {
            Colours_Dialog(s);
            continue;
        }
        if (pressed == 1244) {
            if (p.mode == 1) Level_Style_Dialog(s);  // line styles belong to the line contours
            continue;
        }
        if (!ok) continue;  // a colour or style button pressed over a range that is no number
        p.n_levels = n;
        p.levels_in_sigma = in_sigma;
        p.level_min = float(lo);
        p.level_max = float(hi);
        // From now on Draw_Map takes its levels from this range instead of the map's own extremes,
        // except while layers are being added.
        p.user_levels = true;
        break;
    }
    // Reached after Cancel as well, so changes made in the inner dialogs become visible.
    Draw_Map(s);
}

}  // namespace Jorren

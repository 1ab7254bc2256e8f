// The default mouse mode of the main plot: read-out in the status bar,
// zoom by a rubber band (or the wavelength lines), reset by a right click,
// and the reflections near the cursor marked, labelled and listed.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

// Sets up the scale that Graphics_To_Plot and drawing in plot units depend on. It has to run
// before either, since other drawing may have left another area or other units behind.
void View_Units(Kit& kit, const Plot_State& p) {
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    const Limits& v = p.Graph_Window;
    kit.Set_Plot_Units(v.xmin, v.xmax, v.ymin, v.ymax);
}

// The enabled wavelength lines for a cursor at plot x, over the view's height.
void Wavelength_Lines(Kit& kit, S_State& s, double x) {
    const Plot_State& p = s.plot;
    // The wavelengths come from profile 1, so nothing can be drawn without one.
    if (s.store.nperfiles < 1) return;
    const auto& w = s.store.Data(1).conversion;
    View_Units(kit, p);
    const double y1 = p.Graph_Window.ymin, y2 = p.Graph_Window.ymax;
    auto line = [&](const char* colour, double at) {
        kit.Set_Colour_By_Name(colour);
        const LTCX_UI::Segment seg{at, y1, at, y2};
        kit.Plot_Segments(std::span(&seg, 1));
    };
    const float fx = float(x);
    // The cursor itself stands for the first wavelength, w[0], so this line needs no conversion.
    // The others are placed where the same reflection would appear with their own wavelength.
    if (p.Line_Ka1 == 1) line("Yellow", x);
    if (p.Line_Ka2 == 1) line("Magenta", Bragg_Shift_2Theta(fx, w[0], w[1]));
    if (p.Line_Kb == 1) line("Green", Bragg_Shift_2Theta(fx, w[0], w[3]));
    if (p.Line_WLa == 1) line("cyan", Bragg_Shift_2Theta(fx, w[0], 1.4763f));
}

void Band(Kit& kit, LTCX_UI::Point a, LTCX_UI::Point b) {
    // Outline only: a filled rectangle would cover the plot inside the band.
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    kit.Rectangle(a.x, a.y, b.x, b.y);
}

// The figure of a drag at graphics point g: the lines or the rubber band.
void Drag_Figure(Kit& kit, S_State& s, LTCX_UI::Point g) {
    // The same g must give the same figure both times, because under exclusive-or the second
    // drawing removes the first. The lines depend on g.x alone, the band also on the press point.
    auto& c = s.plot.cursor;
    if (s.plot.Lines_Mode) {
        View_Units(kit, s.plot);
        Wavelength_Lines(kit, s, kit.Graphics_To_Plot(g.x, g.y).x);
    } else {
        Band(kit, c.Zoom_Start, g);
    }
}

// Picks of a search against the list before: what must be redrawn.
void Compare_Picks(bool& prev_set, std::array<int, 28>& prev, int n, const std::array<int, 28>& list, bool& draw,
                   bool& erase) {
    // At most one of the two flags becomes true. After {3, 4}, a search giving {4, 5} asks for
    // drawing, and an empty one asks for erasing. A second empty search asks for nothing, so a
    // resting cursor causes no repeated redraws.
    draw = erase = false;
    if (prev_set && n >= 1)
        draw = !std::equal(list.begin(), list.begin() + n, prev.begin());
    else if (prev_set)
        erase = true;
    else
        draw = n >= 1;
    // The memory is updated whether or not something has to be drawn, so the next search is
    // compared with this one.
    prev_set = n >= 1;
    if (n >= 1)
        prev = list;
    else
        prev.fill(0);
}

void Show_Picks(Kit& kit, S_State& s, double x, double y, bool hkl) {
    auto& c = s.plot.cursor;
    // Erasing needs only the refreshed plot, as the marks and labels are drawn on top of it.
    if (c.Picked_Erase) {
        Plot_Refresh(kit, s);
        return;
    }
    if (!c.Picked_Draw || c.Picked_N < 1) return;
    std::size_t width = 0;
    for (int k = 0; k < c.Picked_N; ++k) {
        // Picks are numbered from 1, while the label arrays start at 0.
        const int i = c.Picked_Refl[std::size_t(k)] - 1;
        c.Picked_Labels[std::size_t(k)] = hkl ? s.plot.HKLGen_Refl[std::size_t(i)].label
                                              : s.store.Info(s.store.ProfilePRFactive).refl_label[std::size_t(i)];
        width = std::max(width, Trim_Right(c.Picked_Labels[std::size_t(k)]).size());
    }
    // The refresh removes the marks of the previous picks and so has to come before the new ones.
    Plot_Refresh(kit, s);
    const std::span<const int> picked(c.Picked_Refl.data(), std::size_t(c.Picked_N));
    if (hkl)
        Mark_HKLGen_Refl(kit, s, c.Picked_N, picked);
    else
        Mark_PRF_Refl(kit, s, c.Picked_N, picked);
    Label_Refl_Cursor(kit, s, x, y, c.Picked_N, hkl ? 14 : int(width),
                      std::span<const std::string>(c.Picked_Labels.data(), std::size_t(c.Picked_N)));
}

void Mouse_Move(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& c = p.cursor;
    kit.Select_Window(LTCX_UI::Main_Window);
    // The units are set before the conversion, so that the pixel is read on the scale of the view
    // now shown.
    View_Units(kit, p);
    const LTCX_UI::Point q = kit.Graphics_To_Plot(s.Msg.x, s.Msg.y);
    const double x = q.x, y = q.y;
    const Limits& v = p.Graph_Window;
    if (v.xmin <= x && x <= v.xmax && v.ymin <= y && y <= v.ymax) {
        int n = 0;
        if (s.store.nperfiles >= 1) {
            const Diffraction_Pattern& d = s.store.Data(1);
            // The search length is the smaller of npts and the real array size, so it cannot run
            // past the end of x.
            n = LTCX_Math_General::Locate_R(d.x, std::min<int>(d.npts, int(d.x.size())), float(x));
        }
        // Left_Release works with this remembered position and flag. The position changes only
        // inside the view, so after leaving it the last point inside is kept.
        c.Cursor_In_Plot = true;
        c.Last_X = x;
        c.Last_Y = y;
        kit.Set_Status_Text(2, " N= " + std::to_string(n));
        kit.Set_Status_Text(3, " X= " + LTCX_Format::Fmt_F(x, 12, 4));
        kit.Set_Status_Text(4, " Y= " + LTCX_Format::Fmt_F(y, 12, 1));
    } else {
        c.Cursor_In_Plot = false;
        for (int f : {2, 3, 4}) kit.Set_Status_Text(f, " ");
    }
    if (c.Zoom_Active == 0) {
        if (s.prefs.Refl_Live && s.store.PRF_Loaded && s.store.Show_Refl) {
            // The search writes only the first n entries; clearing the list first keeps old
            // numbers out of the rest.
            c.Picked_Refl.fill(0);
            Search_PRF_Refl(kit, s, x, y, c.Picked_Draw, c.Picked_Erase, c.Picked_N, c.Picked_Refl);
            Show_Picks(kit, s, x, y, false);
        }
        if (p.HKLGen_On && p.HKLGen_Nref >= 1) {
            c.Picked_Refl.fill(0);
            Search_HKLGen_Refl(s, x, y, c.Picked_Draw, c.Picked_Erase, c.Picked_N, c.Picked_Refl);
            Show_Picks(kit, s, x, y, true);
        }
        return;
    }
    const LTCX_UI::Point g{s.Msg.x, s.Msg.y};
    if (p.Lines_Mode) {
        View_Units(kit, p);
        // Outside the view the lines stay where they were. Zoom_Current is left unchanged too, so
        // the next move still erases the figure that is really on the screen.
        if (x < v.xmin || x > v.xmax) return;
    }
    Drag_Figure(kit, s, c.Zoom_Current);  // exclusive-or: the old figure goes
    Drag_Figure(kit, s, g);
    // Must be stored after both drawings: the next move or the release erases the figure at
    // exactly this point.
    c.Zoom_Current = g;
}

void Left_Release(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& c = p.cursor;
    if (c.Zoom_Active == 0) return;  // a release without its press
    c.Zoom_Active = 0;
    kit.Report_Mouse(true, false, true);
    kit.Select_Window(LTCX_UI::Main_Window);
    // Removes the last figure, which works only while exclusive-or is still on. The mode is
    // switched off directly afterwards for ordinary drawing.
    Drag_Figure(kit, s, c.Zoom_Current);
    kit.Set_Exclusive_Or(false);
    if (p.Lines_Mode) return;
    const LTCX_UI::Point g{s.Msg.x, s.Msg.y};
    Band(kit, c.Zoom_Start, g);
    c.Zoom_Current = g;
    View_Units(kit, p);
    const LTCX_UI::Point a = kit.Graphics_To_Plot(c.Zoom_Start.x, c.Zoom_Start.y);
    const LTCX_UI::Point e = kit.Graphics_To_Plot(g.x, g.y);
    Limits& l = p.Plot_Limits;
    // Tells a zoom from a click by the width in plot units. A drag from 10.000 to 10.001 counts as
    // a click, one from 10.0 to 10.5 as a zoom. Height plays no part, so a purely vertical drag is
    // also a click.
    if (std::abs(a.x - e.x) > 0.002) {
        // Sorting the corners lets the band be drawn in any direction.
        l = {std::min(a.x, e.x), std::max(a.x, e.x), std::min(a.y, e.y), std::max(a.y, e.y)};
        plot_graph2d(kit, s, s.store.nperfiles, l.xmin, l.xmax, l.ymin, l.ymax, p.Plot_Mode == "multi_log");
        // The calculation mode is drawn once more through Plot_Graph, now with the new limits.
        if (p.Plot_Mode == "calculation") Plot_Graph(kit, s);
        return;
    }
    // A click keeps the view: the limits are set back to the window now shown.
    l = p.Graph_Window;
    const std::string& m = p.Plot_Mode;
    if (m == "single" || m == "multi" || m == "multi_log") {
        if (!s.prefs.Refl_Live) {
            kit.Copy_Image(p.Plot_Bitmap, LTCX_UI::Main_Window);
        } else if (s.store.PRF_Loaded && s.store.Show_Refl) {
            List_Refl_Clipboard(kit, s, c.Picked_N, c.Picked_Refl);
        } else {
            plot_graph2d(kit, s, s.store.nperfiles, l.xmin, l.xmax, l.ymin, l.ymax);
        }
        // The first five characters cover both "multi" and "multi_log".
        if (m.compare(0, 5, "multi") == 0) {
            // Find_Pointed_Pattern leaves k alone when no profile covers the cursor's x, so the 0
            // set here is what the status bar then shows.
            int k = 0;
            Find_Pointed_Pattern(s, c.Last_X, c.Last_Y, k);
            kit.Set_Status_Text(2, "Pointed Pattern " + std::to_string(k));
        }
    } else if (m == "calculation" && c.Cursor_In_Plot) {
        // The edit uses the last position recorded by a move inside the view, not the pixel of the
        // release.
        const float x = float(c.Last_X), y = float(c.Last_Y);
        if (p.Calc_Mode == 1) {
            std::string xs = Trim_Right(s.store.nperfiles >= 1 ? s.store.Data(1).scattering_variable : std::string());
            LTCX_Ascii::To_Lower(xs);
            // Other x spaces, such as "distance", ignore the click here. The last argument tells
            // the two accepted ones apart.
            if (xs == "2theta" || xs == "tof") Select_Fit_Peak(kit, s, x, y, p.Peak_Add, p.Peak_Remove, xs == "tof");
        } else if (p.Calc_Mode == 2) {
            Edit_Peak(kit, s, x, y, p.Peak_Add, p.Peak_Remove);
        } else if (p.Calc_Mode == 3) {
            Edit_Background_Point(kit, s, x, y, p.Backgr_Add, p.Backgr_Remove);
        }
        // One redraw serves all the calculation modes, whichever edit was made.
        Plot_Graph(kit, s);
    }
}

}  // namespace

float Bragg_Shift_2Theta(float x, float lambda1, float lambda2) {
    using namespace LTCX_Math_General;
    // By Bragg's law the sine of theta is proportional to the wavelength at fixed spacing. With x
    // = 60, lambda1 = 1.5 and lambda2 = 1.2, the sine goes from 0.5 to 0.4, theta to about 23.58
    // and the result to about 47.16 degrees.
    return 2.0f * Asind_sp(lambda2 / lambda1 * Sind_sp(0.5f * x));
}

void MouseMovement_Cursor(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& c = p.cursor;
    const LTCX_UI::Message& m = s.Msg;
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left) {
        kit.Report_Mouse(true, true, true);
        c.Zoom_Active = 1;
        // Start and current point are equal at first, so the first move erases exactly the figure
        // drawn by this press.
        c.Zoom_Start = c.Zoom_Current = {m.x, m.y};
        kit.Select_Window(LTCX_UI::Main_Window);
        // Has to be on before the first figure, since each later step removes a figure by drawing
        // it again.
        kit.Set_Exclusive_Or(true);
        if (!p.Lines_Mode) kit.Set_Colour_By_Name("Yellow");
        Drag_Figure(kit, s, c.Zoom_Start);
    } else if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        if (p.Plot_Mode == "calculation") {
            const Limits& d = p.Data_Range;
            // Five percent of the data's height is added at both ends: data from 0 to 1000 are
            // shown from -50 to 1050.
            const double margin = 0.05 * (d.ymax - d.ymin);
            p.Plot_Limits = {d.xmin, d.xmax, d.ymin - margin, d.ymax + margin};
            Plot_Graph(kit, s);
        } else {
            Plot_ReMake(kit, s);
        }
    } else if (m.type == Message_Type::Mouse_Move) {
        Mouse_Move(kit, s);
    } else if (m.type == Message_Type::Mouse_Up && m.button == Mouse_Button::Left) {
        Left_Release(kit, s);
    }
}

void Search_PRF_Refl(Kit& kit, S_State& s, double x, double y, bool& draw, bool& erase, int& n,
                     std::array<int, 28>& list) {
    const Profile_Store& st = s.store;
    const Plot_State& p = s.plot;
    auto& c = s.plot.cursor;
    n = 0;
    // Set before the slot check, so the early return reports no picks and nothing to redraw, and
    // leaves the remembered list untouched.
    draw = erase = false;
    // A profile-file slot that is not there: no search (the state is
    // reported; the plot remake finds the slot again).
    if (st.ProfilePRFactive < 1 || st.nperfiles < st.ProfilePRFactive) {
        Report_Fault(kit, s,
                     st.ProfilePRFactive < 1 ? "Fault: /spxg_win_root/ ProfilePRFactive=0"
                                             : "Fault: /spxg_win_root/ ProfilePRFactive>nperfiles");
        return;
    }
    const Profile_Info& info = *st.info[std::size_t(st.ProfilePRFactive - 1)];
    const Limits& l = p.Plot_Limits;
    // The catch range is 2 percent of the plot's x range on each side: limits of 10 and 110 give
    // 2.0.
    const double t = 0.02 * (l.xmax - l.xmin);
    // At least one row is assumed, so that rows - 1 is a valid index even with a phase count of 0.
    const int rows = std::clamp(p.Phase_Count, 1, Max_Phases);
    // The cursor must be level with the tick marks, from the bottom of the last phase's row to the
    // top of the first, both moved by the difference offset.
    const double ylo = p.Diff_Offset + p.Tick_Bottom[std::size_t(rows - 1)];
    const double yhi = p.Diff_Offset + p.Tick_Top[0];
    if (info.nrefl >= 1 && x >= l.xmin && x <= l.xmax && y >= ylo && y <= yhi) {
        const float* pos = info.refl_pos.data();
        const int m = std::min<int>(info.nrefl, int(info.refl_pos.size()));
        for (int j = 0; j < m && n < 28; ++j)
            if (x - t < pos[j] && pos[j] < x + t) list[std::size_t(n++)] = j + 1;
    }
    // Also runs when the cursor is off the tick marks. The empty result then raises erase once and
    // removes the marks left over.
    Compare_Picks(c.Prev_PRF_Set, c.Prev_PRF_Refl, n, list, draw, erase);
}

void Search_HKLGen_Refl(S_State& s, double x, double y, bool& draw, bool& erase, int& n,
                        std::array<int, 28>& list) {
    const Plot_State& p = s.plot;
    auto& c = s.plot.cursor;
    const Limits& l = p.Plot_Limits;
    n = 0;
    const int m = std::min<int>(p.HKLGen_Nref, int(p.HKLGen_Refl.size()));
    if (m >= 1 && l.xmin <= x && x <= l.xmax && l.ymin <= y && y <= l.ymax) {
        const double t = 0.01 * (l.xmax - l.xmin);
        for (int j = 0; j < m && n < 28; ++j) {
            const auto& r = p.HKLGen_Refl[std::size_t(j)];
            // The cursor must be within 1 percent of the x range and below the reflection's
            // height, so a position above a low peak does not pick it.
            if (x - t < r.x && r.x < x + t && y < r.intensity) list[std::size_t(n++)] = j + 1;
        }
    }
    Compare_Picks(c.Prev_HKL_Set, c.Prev_HKL_Refl, n, list, draw, erase);
}

void List_Refl_Clipboard(Kit& kit, S_State& s, int n, const std::array<int, 28>& list) {
    if (n < 1) return;
    Plot_State& p = s.plot;
    // The window may have been closed since the last use, so the flag alone is not enough and the
    // kit is asked as well.
    if (!p.Clipboard_Open || !kit.Modeless_Loaded(p.Clipboard_Win)) {
        using LTCX_UI::Control_Kind;
        LTCX_UI::Dialog_Template t;
        t.id = 128;
        t.caption = "Spectrel ClipBoard";
        t.font_name = "MS Sans Serif";
        t.width = 260;
        t.height = 160;
        t.controls = {{1264, Control_Kind::Text_Box, "", 5, 5, 250, 130},
                      {1266, Control_Kind::Push_Button, "Clear", 5, 141, 50, 14},
                      {1267, Control_Kind::Push_Button, "Close", 205, 141, 50, 14}};
        p.Clipboard_Win = kit.Modeless_Load(t, 200, 100);
        p.Clipboard_Open = p.Clipboard_Win != LTCX_UI::No_Window;
        if (!p.Clipboard_Open) return;
    }
    std::string old = kit.Modeless_Get_String(p.Clipboard_Win, 1264);
    // The older text is limited to 10000 characters and the new block to 2000, so the field cannot
    // grow with every click. Both cuts fall at the end; in the old text that drops the oldest
    // lines.
    if (old.size() > 10000) old.resize(10000);
    const Profile_Info& info = s.store.Info(s.store.ProfilePRFactive);
    // Each line goes in front of the block: it lists the last picked first.
    std::string block;
    for (int i = 1; i <= std::min(n, 28); ++i) {
        const int j = list[std::size_t(i - 1)] - 1;
        // Passes over unused entries, which are 0 and become -1 here, and numbers beyond the
        // present reflection list.
        if (j < 0 || j >= info.nrefl) continue;
        block = Trim_Right(LTCX_Format::Fmt_I(i, 10)) + ") " + LTCX_Format::Fmt_F(info.refl_pos[std::size_t(j)], 10, 4) +
                Trim_Right(info.refl_label[std::size_t(j)]) + "\r\n" + block;
    }
    if (block.size() > 2000) block.resize(2000);
    // The newest block stands on top of what the field held.
    kit.Modeless_Put_String(p.Clipboard_Win, 1264, Trim_Right(block) + "---------\r\n" + old);
    kit.Select_Window(LTCX_UI::Main_Window);
}

void Find_Pointed_Pattern(const S_State& s, double x, double y, int& k) {
    double best = 1.0e30;
    for (int i = 1; i <= s.store.nperfiles; ++i) {
        const Diffraction_Pattern& d = *s.store.data[std::size_t(i - 1)];
        // The negated test also skips a profile whose limits are NaN.
        if (!(d.x_min <= x && x <= d.x_max)) continue;
        const int n = std::min<int>(d.npts, int(std::min(d.x.size(), d.y.size())));
        const int p = LTCX_Math_General::Locate_R(d.x, n, float(x));
        if (p < 1 || p > n) continue;
        // The distance is taken to the located point itself, without interpolation. With points at
        // 120 and 300 under a cursor at 180, the distances are 60 and 120, and the first profile
        // is chosen.
        const double dist = std::abs(d.y[std::size_t(p - 1)] - y);
        // The strict comparison leaves a tie with the lower slot.
        if (dist < best) {
            best = dist;
            k = i;
        }
    }
}

}  // namespace Spectrel2006

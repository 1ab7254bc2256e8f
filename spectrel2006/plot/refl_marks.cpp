// Reflections near the cursor: marked and labelled on the window over the
// plot's bitmap, so the next refresh removes them.
#include <algorithm>

#include "spectrel2006/plot/plot.hpp"

namespace Spectrel2006 {

namespace {

// The plot frame with the present limits; back to the window's units at the end.
struct Frame_Units {
    Kit& kit;
    const Plot_State& p;
    // Both Mark functions construct this before drawing, so that data values can be passed
    // straight to Plot_Segments.
    Frame_Units(Kit& k, const Plot_State& ps) : kit(k), p(ps) {
        kit.Select_Window(LTCX_UI::Main_Window);
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Plot_Limits.ymin, p.Plot_Limits.ymax);
    }
    // Runs when the caller's scope ends, so neither Mark function restores anything itself; the
    // thick line style is reset here too. The units are read through the reference p, so the state
    // must outlive the frame.
    ~Frame_Units() {
        kit.Set_Line_Style({});
        kit.Set_Area(0, 0, 1, 1);
        kit.Set_Units(0, 0, p.Window_Units_X, p.Window_Units_Y);
    }
};

}  // namespace

// Each reflection becomes a red tick in the row of its phase. The tick heights come from Tick_Top
// and Tick_Bottom, which Plot_ReMake stores relative to Diff_Offset.
void Mark_PRF_Refl(Kit& kit, S_State& s, int count, std::span<const int> indices) {
    if (count < 1) return;
    const Plot_State& p = s.plot;
    const Profile_Info& info = s.store.Info(s.store.ProfilePRFactive);
    Frame_Units frame(kit, p);
    kit.Set_Colour(LTCX_UI::Colour{255, 0, 0});
    kit.Set_Line_Style({3, LTCX_UI::Line_Pattern::Solid});
    std::vector<LTCX_UI::Segment> marks;
    // The loop stops at the shorter of count and the span, so a count that is too large reads
    // nothing past the end.
    for (int k = 0; k < count && k < int(indices.size()); ++k) {
        // The list counts reflections from 1 and the arrays from 0: entry 5 reads element 4. An
        // entry outside the profile is skipped and the others are still drawn.
        const int i = indices[std::size_t(k)] - 1;
        if (i < 0 || i >= info.nrefl) continue;
        // Phases also count from 1. A number outside 1 to Max_Phases takes the nearest valid row
        // instead of indexing past the tick arrays.
        const std::size_t ph = std::size_t(std::clamp(info.refl_phase[std::size_t(i)], 1, Max_Phases) - 1);
        const double x = info.refl_pos[std::size_t(i)];
        marks.push_back({x, p.Diff_Offset + p.Tick_Top[ph], x, p.Diff_Offset + p.Tick_Bottom[ph]});
    }
    kit.Plot_Segments(marks);
}

void Mark_HKLGen_Refl(Kit& kit, S_State& s, int count, std::span<const int> indices) {
    if (count < 1) return;
    const Plot_State& p = s.plot;
    Frame_Units frame(kit, p);
    kit.Set_Colour(LTCX_UI::Colour{255, 0, 255});
    kit.Set_Line_Style({3, LTCX_UI::Line_Pattern::Solid});
    std::vector<LTCX_UI::Segment> marks;
    for (int k = 0; k < count && k < int(indices.size()); ++k) {
        const int i = indices[std::size_t(k)] - 1;
        if (i < 0 || i >= int(p.HKLGen_Refl.size())) continue;
        const auto& r = p.HKLGen_Refl[std::size_t(i)];
        // A generated reflection has no phase row; its stick rises from the bottom of the plot to
        // its own intensity.
        marks.push_back({r.x, p.Plot_Limits.ymin, r.x, r.intensity});
    }
    kit.Plot_Segments(marks);
}

// Returns the box it covered, in window units. With count below 1 nothing is drawn and the default
// box comes back.
Label_Box Label_Refl_Cursor(Kit& kit, S_State& s, double x, double y, int count, int width,
                            std::span<const std::string> labels) {
    Label_Box b;
    if (count < 1) return b;
    const Plot_State& p = s.plot;
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    kit.Set_Plot_Units(p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Plot_Limits.ymin, p.Plot_Limits.ymax);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, p.Window_Units_X, p.Window_Units_Y);
    const LTCX_UI::Point g = kit.Plot_To_Graphics(x, y);
    // 10 units per character and 20 per line: width 30 and count 4 give a box of 300 by 80 with
    // one corner at the cursor.
    b = {g.x, g.y, g.x + 10.0 * width, g.y + 20.0 * count};
    // Both edges move together, so the size is kept: with a window 1000 units wide, a box from 900
    // to 1200 moves to 300 to 600.
    if (b.x2 > p.Window_Units_X) b.x1 -= 600, b.x2 -= 600;
    if (b.y2 > p.Window_Units_Y) b.y1 -= 400, b.y2 -= 400;
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    kit.Set_Colour(LTCX_UI::Colour{220, 220, 220});
    kit.Rectangle(b.x1, b.y1, b.x2, b.y2);
    kit.Set_Colour(LTCX_UI::Colour{0, 0, 0});
    kit.Line(b.x1, b.y1, b.x2, b.y1);
    kit.Line(b.x2, b.y1, b.x2, b.y2);
    kit.Set_Colour(LTCX_UI::Colour{255, 255, 255});
    kit.Line(b.x1, b.y1, b.x1, b.y2);
    kit.Line(b.x1, b.y2, b.x2, b.y2);
    // From here the box is the whole drawing area, measured in characters across and lines down.
    // Label k is therefore written at k - 0.5, the middle of its row.
    kit.Set_Area(b.x1 / p.Window_Units_X, b.y1 / p.Window_Units_Y, b.x2 / p.Window_Units_X, b.y2 / p.Window_Units_Y);
    // A width of 0 would give a unit range of no extent, hence the minimum of 1; count is at least
    // 1 already.
    kit.Set_Units(0, 0, std::max(width, 1), count);
    kit.Set_Colour(LTCX_UI::Colour{0, 0, 0});
    kit.Set_Text_Size(0.007, 0.015);
    for (int k = 1; k <= count && k <= int(labels.size()); ++k)
        kit.Text(0.5, k - 0.5, Trim_Right(labels[std::size_t(k - 1)]));
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, p.Window_Units_X, p.Window_Units_Y);
    return b;
}

}  // namespace Spectrel2006

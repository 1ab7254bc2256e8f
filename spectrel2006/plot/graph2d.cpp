// The 2D profile plot: every shown profile as x-y curves into the main
// window's bitmap; a profile-file profile adds its calculated, difference
// and background curves and one row of reflection marks per phase.
#include <algorithm>
#include <cmath>

#include "spectrel2006/plot/plot.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;
using LTCX_UI::Data_Set;
using LTCX_UI::Marker_Shape;
using LTCX_UI::Plot_Style;
using LTCX_UI::Values;

// Reflection_Colour counts from 1 to 19 while this array counts from 0, so a change to the length
// has to be matched by the clamp there and by the modulus in Draw_Prf_Block.
constexpr Colour Reflection_Colours[19] = {
    {0, 255, 0},    {255, 0, 0},    {0, 0, 255},    {255, 255, 0},  {255, 0, 255},  {0, 255, 255}, {0, 0, 0},
    {31, 131, 184}, {0, 0, 191},    {234, 234, 0},  {255, 62, 62},  {255, 0, 0},    {249, 87, 9},  {206, 86, 0},
    {28, 209, 67},  {179, 21, 0},   {7, 178, 1},    {41, 130, 0},   {75, 46, 10}};

}  // namespace

// Marker types 2 to 8: the seven filled shapes.
Marker_Shape Shape_Of(int type) {
    static constexpr Marker_Shape shapes[] = {Marker_Shape::Filled_Square,        Marker_Shape::Filled_Circle,
                                              Marker_Shape::Filled_Triangle_Up,   Marker_Shape::Filled_Triangle_Down,
                                              Marker_Shape::Filled_Diamond,       Marker_Shape::Filled_Hexagon,
                                              Marker_Shape::Filled_Octagon};
    // The clamp comes before the subtraction, so the index stays within 0 to 6 for any type. Type
    // 5 gives index 3, the downward triangle; type 12 is taken as 8, the octagon.
    return shapes[std::clamp(type, 2, 8) - 2];
}

namespace {

// Turns a style setting into calls of the kit. It keeps no data of its own, so what lies on top is
// decided only by the order in which the callers use it.
struct Curve_Drawer {
    Kit& kit;
    // Markers take their size from the character size of `size`.
    void Markers(Values x, Values y, Colour c, int type, int size) {
        // Types up to 1 mean no markers. Without this return Shape_Of would clamp them to 2 and
        // draw squares.
        if (type <= 1) return;
        Data_Set d;
        d.x = x;
        d.y = y;
        d.style = Plot_Style::Markers;
        d.colour = c;
        d.marker = Shape_Of(type);
        // The size is raised to at least 1, so a setting of 0 still gives a marker with an extent.
        // Size 10 gives a width of 0.01 and a height of 0.015.
        d.marker_width = Get_Font_Width(std::max(size, 1));
        d.marker_height = Get_Font_Width(std::max(size, 1)) * 1.5;
        kit.Plot_Data(d);
    }
    // Line style 0 solid, above 0 broken; the pitch is the width.
    void Line(Values x, Values y, Colour c, int line_style, int pitch) {
        // A negative style switches the line off, which leaves a curve of markers alone if the
        // caller draws them.
        if (line_style < 0) return;
        Data_Set d;
        d.x = x;
        d.y = y;
        d.style = Plot_Style::Lines;
        d.colour = c;
        // A solid line of pitch 0 or 1 is drawn in the kit's default style, so the style is set
        // and reset only for wider or broken lines.
        const bool styled = pitch > 1 || line_style > 0;
        if (styled)
            kit.Set_Line_Style({std::max(pitch, 1), line_style > 0 ? LTCX_UI::Line_Pattern::Dashed
                                                                   : LTCX_UI::Line_Pattern::Solid});
        kit.Plot_Data(d);
        // The line style stays set in the kit after the call, so it goes back to the default here;
        // otherwise the next plain line would inherit the width or the dashes.
        if (styled) kit.Set_Line_Style({});
    }
    // The line goes first and the markers over it, both in the one colour of the style. With
    // `markers` false the marker settings of the style are ignored.
    void Styled(Values x, Values y, const Prf_Curve_Style& st, bool markers) {
        const Colour c = Colour_From_RGB(st.colour);
        Line(x, y, c, st.line_style, st.pitch);
        if (markers) Markers(x, y, c, st.marker_style, st.marker_size);
    }
};

}  // namespace

// The kit's text style of a font setting: family 1 to 4; styles 1 to 9
// ("Normal", "Bold", "Italic", "Underline", "Opaque", "B+I", "B+I+U",
// "I+U", "B+U") as style bits 1 bold, 2 italic, 4 underline, 8 opaque, of
// which the bold and italic ones count here.
LTCX_UI::Text_Style Style_Of(const Font_Setting& f, LTCX_UI::Text_Justify justify, double angle) {
    // Indexed by style less 1, since the styles count from 1. Style 6 gives 3, bold and italic;
    // style 8 gives 6, of which only the italic bit is used below.
    static constexpr int bits[] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
    const int b = bits[std::clamp(f.style, 1, 9) - 1];
    return {std::clamp(f.font, 1, 4), (b & 1) != 0, (b & 2) != 0, justify, angle};
}

// A text of a font setting, placed 2 left, 3 centre, 4 right of [left, right].
void Placed_Text(Kit& kit, const Font_Setting& f, double left, double right, double y, std::string_view text) {
    // Position 1 or below hides the text; the font settings use this value as their "off".
    if (f.position <= 1 || text.empty()) return;
    kit.Set_Colour(Colour_From_RGB(f.colour));
    kit.Set_Text_Size(Get_Font_Width(f.size), Get_Font_Height(f.size));
    using LTCX_UI::Text_Justify;
    const Text_Justify j = f.position == 2 ? Text_Justify::Left : f.position == 3 ? Text_Justify::Centre
                                                                                  : Text_Justify::Right;
    kit.Set_Text_Style(Style_Of(f, j));
    // The anchor has to agree with the justification above: a left text starts at `left`, a
    // centred one is anchored at the middle, and any position above 3 ends at `right`.
    kit.Text(f.position == 2 ? left : f.position == 3 ? 0.5 * (left + right) : right, y, text);
    kit.Set_Text_Style({});
}

// The y label in one of its nine placements (positions 2 to 10: "TV",
// "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"): top, centre or bottom
// along the axis; turned down (V), across (R) or turned up (9, the usual).
void Y_Label(Kit& kit, const Font_Setting& f, double x, double bottom, double top, std::string_view text) {
    if (f.position <= 1 || f.position > 10 || text.empty()) return;
    using LTCX_UI::Text_Justify;
    // The nine positions form a table of three places by three turns. Position 7 gives 5, so place
    // 1 and turn 2: centred on the axis and turned up.
    const int place = (f.position - 2) / 3, turn = (f.position - 2) % 3;
    const double y = place == 0 ? top : place == 1 ? 0.5 * (bottom + top) : bottom;
    // Turned texts run along the axis: justified towards its inside.
    const bool up = turn == 2;
    // A text turned up at the top has to end there, so it is right-justified; turned down at the
    // top it starts there, so it is left-justified. At the bottom the two are swapped. This keeps
    // a turned text from running past the end of the axis.
    const Text_Justify j = place == 1                ? Text_Justify::Centre
                           : turn == 1               ? Text_Justify::Left
                           : (place == 0) == up      ? Text_Justify::Right
                                                     : Text_Justify::Left;
    kit.Set_Colour(Colour_From_RGB(f.colour));
    kit.Set_Text_Size(Get_Font_Width(f.size), Get_Font_Height(f.size));
    // Turn 2 is 90 degrees, turn 0 is -90 and turn 1 stays level.
    kit.Set_Text_Style(Style_Of(f, j, up ? 90 : turn == 0 ? -90 : 0));
    kit.Text(x, y, text);
    // The angle is part of the text style, so without this reset later texts such as the x label
    // or the legend could come out turned.
    kit.Set_Text_Style({});
}

// Makes the plot bitmap the target of the drawing calls that follow. The target stays selected on
// return, so the caller has to select the window again before it copies the bitmap there, as the
// end of plot_graph2d does.
void Select_Plot_Bitmap(Kit& kit, Plot_State& p) {
    kit.Select_Window(LTCX_UI::Main_Window);
    const LTCX_UI::Pixel_Size size = kit.Window_Size(LTCX_UI::Main_Window);
    // The bitmap is kept from plot to plot and made anew only when there is none (0) or the window
    // has changed size. The old one is destroyed first, as Plot_Bitmap holds the only handle used
    // here.
    if (p.Plot_Bitmap == 0 || p.Plot_Bitmap_Size != size) {
        if (p.Plot_Bitmap) kit.Destroy_Image(p.Plot_Bitmap);
        p.Plot_Bitmap = kit.Create_Image(size);
        p.Plot_Bitmap_Size = size;
    }
    kit.Select_Image(p.Plot_Bitmap);
}

// Numbers outside 1 to 19 take the nearest end of the table, so 0 gives the first colour and 40
// the last.
LTCX_UI::Colour Reflection_Colour(int number) {
    return Reflection_Colours[std::clamp(number, 1, 19) - 1];
}

// Draws the first `n` profiles between the given limits, all into the bitmap, which reaches the
// window in one copy at the end. Later steps paint over earlier ones, so the order of the steps is
// part of the result.
void plot_graph2d(Kit& kit, S_State& s, int n, double xmin, double xmax, double ymin, double ymax, bool log) {
    Plot_State& p = s.plot;
    Profile_Store& st = s.store;
    const Preferences& pr = s.prefs;
    // With `n` at 0 the loops below do nothing and an empty frame with its scales remains.
    n = std::clamp(n, 0, st.nperfiles);

    // 1-3. A fresh bitmap of the window's size, its background and frame.
    Select_Plot_Bitmap(kit, p);
    p.Graph_Window = {xmin, xmax, ymin, ymax};
    const double W = p.Window_Units_X, H = p.Window_Units_Y;
    // The frame is stored as fractions of the window. With W at 1000 and Frame_X1 at 0.1, fx1 is
    // 100 window units.
    const double fx1 = p.Frame_X1 * W, fx2 = p.Frame_X2 * W, fy1 = p.Frame_Y1 * H, fy2 = p.Frame_Y2 * H;
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, W, H);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    kit.Clear_To_Colour(Colour_From_RGB(pr.Graph_Back_Colour));
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    kit.Set_Colour(Colour_From_RGB(pr.Graph_Fore_Colour));
    kit.Rectangle(fx1, fy1, fx2, fy2);
    kit.Set_Plot_Units(xmin, xmax, ymin, ymax);
    // Where the data stand in the window, for a user played by a script:
    // the mouse's graphics points are mapped back through these units.
    kit.Set_Data_Axes_Of_Plot(LTCX_UI::Main_Window);

    Curve_Drawer draw{kit};
    // The log scale: ln y above 1, 0 elsewhere.
    auto transformed = [&](const std::vector<float>& y, std::vector<float>& out) -> Values {
        // The result is a view, not a copy: of `y` itself on the linear scale, else of `out`. It
        // holds good only until `out` is filled again, so two curves needed together must not
        // share a work vector.
        if (!log) return Values(y);
        out.resize(y.size());
        // Values up to 1 become 0, which avoids the logarithm of zero or of a negative count and
        // joins smoothly, as ln 1 is 0. A count of 100 becomes about 4.6.
        for (std::size_t i = 0; i < y.size(); ++i) out[i] = y[i] > 1.0f ? std::log(y[i]) : 0.0f;
        return Values(out);
    };
    // `work` keeps the transformed data of the current profile until its excluded regions are
    // drawn; `work2` is for the curves that come in between. Both live in the plot state, so their
    // memory is reused from plot to plot.
    std::vector<float>& work = p.Plot_Work;
    std::vector<float>& work2 = p.Plot_Work2;

    // 4. The profiles.
    for (int b = 1; b <= n; ++b) {
        if (!st.Profile_Shown[std::size_t(b - 1)]) continue;
        const Diffraction_Pattern& d = st.Data(b);
        const Profile_Info& info = st.Info(b);
        if (d.y.empty() || d.x.empty()) continue;
        // The style rows repeat after 12 profiles, so profile 13 looks like profile 1. The legend
        // uses the same rule and must change with it.
        const Curve_Style_Row& cs = pr.Curve_Style[std::size_t((b - 1) % 12)];
        const Colour line_colour = Colour_From_RGB(cs.line_colour);
        const Colour marker_colour = Colour_From_RGB(cs.marker_follows_line ? cs.line_colour : cs.marker_colour);
        // Only the first four characters count. Profiles of this kind are drawn as points with
        // error bars and without a joining line.
        const bool mono = info.profile_kind.compare(0, 4, "MONO") == 0;
        const Values x(d.x);
        const Values y = transformed(d.y, work);
        draw.Markers(x, y, marker_colour, cs.marker_type, cs.marker_size);
        // A sigma array shorter than the data is passed over, since a bar is needed for each
        // point.
        if (mono && d.sigma.size() >= d.y.size()) {
            // Bars of the linear values, whatever the scale.
            Data_Set bars;
            bars.x = x;
            bars.y = Values(d.y);
            bars.error = Values(d.sigma);
            bars.style = Plot_Style::Error_Bars;
            bars.colour = line_colour;
            kit.Plot_Data(bars);
        }
        if (!mono) draw.Line(x, y, line_colour, cs.line_style, cs.line_pitch);
        // The size test protects the difference loop below, which reads `ycalc` at each index of
        // `y`.
        const bool calc = st.Profile_Calc_Style[std::size_t(b - 1)] && d.ycalc.size() >= d.y.size();
        if (calc) draw.Styled(x, transformed(d.ycalc, work2), pr.Ycalc_Style, false);
        if (st.Profile_Diff_Style[std::size_t(b - 1)] && d.bgr.size() >= d.y.size())
            draw.Styled(x, transformed(d.bgr, work2), pr.Ydif_Style, false);
        if (calc) {
            work2.resize(d.y.size());
            for (std::size_t i = 0; i < d.y.size(); ++i) work2[i] = d.y[i] - d.ycalc[i];
            draw.Styled(x, Values(work2), pr.Ydif_Style, false);
        }
        if (pr.Show_Excl) {
            // The test against the two end points takes x to be in ascending order.
            const float first = d.x.front(), last = d.x.back();
            for (int j = 0; j < info.nexcl; ++j) {
                const float lo = info.excl_lo[std::size_t(j)], hi = info.excl_hi[std::size_t(j)];
                // Leaves out regions with reversed limits, outside the visible x range or beyond
                // the data, before the points are searched.
                if (lo > hi || lo >= xmax || hi <= xmin || lo > last || hi < first) continue;
                std::size_t a = 0;
                while (a < d.x.size() && !(lo <= d.x[a] && d.x[a] <= hi)) ++a;
                // A region can overlap the data and still fall between two neighbouring points;
                // then there is nothing to recolour.
                if (a == d.x.size()) continue;
                std::size_t e = a;
                for (std::size_t i = a; i < d.x.size(); ++i)
                    if (lo <= d.x[i] && d.x[i] <= hi) e = i;
                // Both ends are included. With x at 10, 11, 12, 13 and a region from 10.5 to 12.5,
                // `a` is 1, `e` is 2 and `m` is 2.
                const std::size_t m = e - a + 1;
                const Values rx(std::span<const float>(d.x).subspan(a, m));
                // On the log scale this reads `work`, which must still hold this profile's own
                // data. The points are drawn a second time over the ordinary curve in the colour
                // for excluded regions.
                const Values ry(std::span<const float>(log ? work : d.y).subspan(a, m));
                const Colour ex = Colour_From_RGB(pr.Excl_Colour);
                draw.Markers(rx, ry, ex, cs.marker_type, cs.marker_size);
                if (!mono) draw.Line(rx, ry, ex, cs.line_style, cs.line_pitch);
            }
        }
    }

    // 5. The title.
    std::string title;
    // Several profiles take the general title, one alone its own title, and with none the title
    // stays empty and Placed_Text draws nothing.
    if (n >= 2) {
        title = Trim(pr.Graph2D_Title);
    } else if (n == 1) {
        title = Trim_Right(pr.Graph2D_Single_Title);
        // A single title under five characters counts as not set, and the title from the data is
        // used, cut where "CELL:" begins: "Sample A CELL: 5.4" becomes "Sample A".
        if (title.size() < 5) {
            title = st.Data(n).title;
            if (const auto c = title.find("CELL:"); c != std::string::npos) title.resize(c);
            title = Trim(title);
        }
    }
    Placed_Text(kit, pr.Title_Font, fx1, fx2, fy2 + 0.04 * H, title);

    // 6-8. The scales; the numbers below zero hidden in a profile-file plot.
    kit.Set_Colour(Colour_From_RGB(pr.ScaleY_Font.colour));
    kit.Set_Text_Size(Get_Font_Width(pr.ScaleY_Font.size), Get_Font_Height(pr.ScaleY_Font.size));
    kit.Plot_Axes(LTCX_UI::Axes{ymin, xmin, LTCX_UI::Axis_Style::Ticks_And_Numbers});
    if (st.Calc_Drawn_Slot() != 0 && pr.Hide_Negative && ymax > ymin) {
        // The height of y = 0 in window units. With ymin -200, ymax 800 and a frame from 100 to
        // 900, z is 260.
        const double z = fy1 + (0.0 - ymin) / (ymax - ymin) * (fy2 - fy1);
        if (fy1 < z) {
            kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
            kit.Set_Colour(Colour_From_RGB(pr.Graph_Back_Colour));
            // Paints the background over the strip left of the frame, from 90 to 234 in that
            // example; stopping short of z spares the number at zero. It has to follow the axes
            // and come before the y label, which stands in the same strip.
            kit.Rectangle(0, 0.9 * fy1, fx1, 0.9 * z);
        }
    }

    // 9-10. The axis labels.
    if (pr.LabelY_Font.position != 1 && n >= 1 && !Trim(st.Data(1).y_legend).empty() && st.Calc_Drawn_Slot() == 0)
        p.Y_Axis_Label = st.Data(1).y_legend;
    // The label text is kept in the plot state, so when profile 1 has no legend of its own, or a
    // calculated curve is drawn, the text set earlier is used again.
    Y_Label(kit, pr.LabelY_Font, fx1 - 0.1 * W, fy1, fy2, Trim(p.Y_Axis_Label));
    Placed_Text(kit, pr.LabelX_Font, fx1, fx2, fy1 - 0.09 * H, Trim(p.X_Axis_Label));

    // 11. The profile-file block.
    if (st.Calc_Drawn_Slot() != 0 || st.PRF_Loaded) {
        const int k = st.PRF_Loaded ? st.ProfilePRFactive : st.Calc_Drawn_Slot();
        // The slot must be among the `n` profiles of this plot, because Draw_Prf_Block uses it
        // unchecked. The two fault codes tell a slot below 1 from one above `n`.
        if (k < 1 || n < k) {
            Report_Fault(kit, s, k < 1 ? "Fault /spxg_graphics/plot_graph2d/034" : "Fault /spxg_graphics/plot_graph2d/035");
        } else {
            Draw_Prf_Block(kit, s, k, xmin, xmax, ymin, ymax);
        }
    }

    // 12-14. Centre target and the frame border, in window units.
    kit.Set_Area(0, 0, 1, 1);
    // The profile-file block works in data units, so window units are set again before the frame
    // coordinates are used.
    kit.Set_Units(0, 0, W, H);
    kit.Set_Colour(Colour{0, 0, 0});
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    // A cross through the middle of the frame with two boxes around it, 200 by 160 and 400 by 320
    // window units.
    if (p.Target_At_Centre) {
        const double cx = 0.5 * (fx1 + fx2), cy = 0.5 * (fy1 + fy2);
        kit.Line(cx, fy1, cx, fy2);
        kit.Line(fx1, cy, fx2, cy);
        kit.Rectangle(cx - 100, cy - 80, cx + 100, cy + 80);
        kit.Rectangle(cx - 200, cy - 160, cx + 200, cy + 160);
    }
    // The border is drawn after the curves, so that they do not cover it.
    kit.Set_Line_Style({2, LTCX_UI::Line_Pattern::Solid});
    kit.Rectangle(fx1, fy1, fx2, fy2);
    kit.Set_Line_Style({});

    // 15. The legend.
    if (pr.Legend_Font.position != 1 && st.nperfiles <= 32) {
        const double lx = (pr.Legend_Font.position == 2 ? 0.18 : pr.Legend_Font.position == 3 ? 0.7 : 0.87) * W;
        kit.Set_Text_Size(Get_Font_Width(pr.Legend_Font.size), Get_Font_Height(pr.Legend_Font.size));
        for (int i = 1; i <= n; ++i) {
            const Curve_Style_Row& cs = pr.Curve_Style[std::size_t((i - 1) % 12)];
            // The rows go down by 2% of the height. The limit of 32 profiles puts the last row at
            // 0.8 - 0.62 = 0.18 of the height.
            const double y = (0.8 - 0.02 * (i - 1)) * H;
            kit.Set_Colour(Colour_From_RGB(cs.line_colour));
            kit.Line(lx, y, lx + 30, y);
            kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
            kit.Set_Colour(Colour_From_RGB(cs.marker_follows_line ? cs.line_colour : cs.marker_colour));
            kit.Rectangle(lx + 12, y - 4, lx + 18, y + 4);
            kit.Set_Colour(Colour{0, 0, 0});
            kit.Text(lx + 36, y - 6, Trim(st.Info(i).file_name));
        }
    }

    // 16. Into the window.
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Copy_Image(p.Plot_Bitmap, LTCX_UI::Main_Window);
}

// Adds the curves and marks of profile `k`, which must be a valid slot, to the selected bitmap. It
// relies on Diff_Offset and the tick heights in the plot state, which Get_YRange_Visible works
// out, and may return with data units still set.
void Draw_Prf_Block(Kit& kit, S_State& s, int k, double xmin, double xmax, double ymin, double ymax) {
    Plot_State& p = s.plot;
    Profile_Store& st = s.store;
    const Preferences& pr = s.prefs;
    const Diffraction_Pattern& d = st.Data(k);
    const Profile_Info& info = st.Info(k);
    const bool mono = info.profile_kind.compare(0, 4, "MONO") == 0;
    Curve_Drawer draw{kit};
    // The shorter of the two arrays sets the number of points, so x and y are never read past
    // their ends.
    const std::size_t npts = std::min(d.x.size(), d.y.size());
    const Values x(std::span<const float>(d.x).first(npts));
    bool magnetic = false;
    for (int i = 0; i < info.nrefl && !magnetic; ++i)
        magnetic = info.refl_label[std::size_t(i)].find("Mag.") != std::string::npos;
    if (st.Show_Ycalc && d.ycalc.size() >= npts) draw.Styled(x, Values(d.ycalc), pr.Ycalc_Style, !mono);
    if (st.Show_Diff && d.ycalc.size() >= npts) {
        // This is the same vector that plot_graph2d uses for its transformed data, so the block
        // must come after the loop over the profiles.
        std::vector<float>& dif = p.Plot_Work;
        dif.resize(npts);
        for (std::size_t i = 0; i < npts; ++i) {
            float v = d.y[i] - d.ycalc[i];
            if (mono)
                for (int j = 0; j < info.nexcl; ++j)
                    if (info.excl_lo[std::size_t(j)] <= d.x[i] && d.x[i] <= info.excl_hi[std::size_t(j)]) v = 0;
            // The difference is drawn about Diff_Offset instead of zero, below the data. With y
            // 120, ycalc 100 and an offset of -50 the point is at -30; in an excluded region of a
            // "MONO" profile it is at -50, a flat line.
            dif[i] = float(p.Diff_Offset) + v;
        }
        draw.Styled(x, Values(dif), pr.Ydif_Style, !mono);
    }
    if (st.Show_Bgr && d.bgr.size() >= npts) draw.Styled(x, Values(d.bgr), pr.Ydif_Style, true);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    kit.Set_Plot_Units(xmin, xmax, ymin, ymax);
    if (!st.Show_Refl || info.nrefl < 1) return;

    // One batch of segments a colour: marks of the same colour in one call.
    const bool pixel_distance =
        Trim(d.scattering_variable) == "Distance" && d.x_legend.find("ixel") == std::string::npos;
    const Colour refl = Colour_From_RGB(pr.Refl_Colour);
    auto colour_of = [&](std::size_t i) {
        // Code 25 gives colour 5. Code 20 leaves 0, which the lower limit turns into 1, so the
        // number stays within 1 to 19.
        if (pixel_distance) return Reflection_Colour(std::max(info.refl_code[i] % 20, 1));
        if (magnetic) {
            const std::string& l = info.refl_label[i];
            // The longer label has to be tested first, since "Nuc.+Mag." also contains "Mag." and
            // would otherwise turn blue.
            if (l.find("Nuc.+Mag.") != std::string::npos) return Colour{255, 0, 0};
            if (l.find("Mag.") != std::string::npos) return Colour{0, 0, 255};
        }
        return refl;
    };
    std::vector<LTCX_UI::Segment>& marks = p.Plot_Segments;
    std::vector<Colour>& colours = p.Plot_Segment_Colours;
    marks.clear();
    colours.clear();
    for (std::size_t i = 0; i < std::size_t(info.nrefl); ++i) {
        // The phase number picks the row of marks. It is kept within 1 to Max_Phases so that an
        // odd value cannot index outside the tick arrays.
        const int ph = std::clamp(info.refl_phase[i], 1, Max_Phases) - 1;
        const double xr = info.refl_pos[i];
        marks.push_back({xr, p.Diff_Offset + p.Tick_Top[std::size_t(ph)], xr,
                         p.Diff_Offset + p.Tick_Bottom[std::size_t(ph)]});
        colours.push_back(colour_of(i));
    }
    kit.Set_Line_Style({std::max(pr.Refl_Pitch, 1), LTCX_UI::Line_Pattern::Solid});
    // Stable by colour, so each colour is one call in reflection order.
    std::vector<LTCX_UI::Segment> batch;
    // Takes the first mark not yet drawn, gathers the later ones of its colour and sends them
    // together. Red, blue, red gives two calls: marks 1 and 3, then mark 2.
    std::vector<char> done(marks.size(), 0);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (done[i]) continue;
        batch.clear();
        for (std::size_t j = i; j < marks.size(); ++j)
            if (!done[j] && colours[j] == colours[i]) {
                batch.push_back(marks[j]);
                done[j] = 1;
            }
        kit.Set_Colour(colours[i]);
        kit.Plot_Segments(batch);
    }
    kit.Set_Line_Style({});
}

// Sizes are in thousandths, and a character is twice as high as wide: size 12 gives 0.012 by
// 0.024.
double Get_Font_Width(int size) { return size / 1000.0; }
double Get_Font_Height(int size) { return 2.0 * size / 1000.0; }

// Fits the y limits to the points inside the current x limits and, when a calculated curve is
// drawn, reserves room below them for the difference curve and the marks. The x limits and
// Data_Range must be set before the call.
void Get_YRange_Visible(S_State& s) {
    Plot_State& p = s.plot;
    const Profile_Store& st = s.store;
    // The two start the wrong way round, top at the lowest value and bottom at the highest, so
    // that visible points pull them apart.
    double top = p.Data_Range.ymin, bottom = p.Data_Range.ymax;
    for (int i = 1; i <= st.nperfiles; ++i) {
        const Diffraction_Pattern& d = *st.data[std::size_t(i - 1)];
        const std::size_t m = std::min(d.x.size(), d.y.size());
        for (std::size_t j = 0; j < m; ++j)
            if (p.Plot_Limits.xmin < d.x[j] && d.x[j] < p.Plot_Limits.xmax) {
                top = std::max<double>(top, d.y[j]);
                bottom = std::min<double>(bottom, d.y[j]);
            }
    }
    // With no visible point, or only points of one height, there is no range to fit, and the
    // earlier limits stay.
    if (bottom >= top) return;
    // A margin of 5%: data from 0 to 1000 give an upper limit of 1050 and, without a calculated
    // curve, a lower one of -50.
    const double dd = 0.05 * (top - bottom);
    p.Plot_Limits.ymax = top + dd;
    if (st.Calc_Drawn_Slot() == 0) {
        p.Plot_Limits.ymin = bottom - dd;
        return;
    }
    const double dy = top - bottom;
    // For data from 0 to 1000 the band is 140, the difference curve lies about -140 and the low
    // margin is -200.
    p.Diff_Band = 0.14 * dy;
    p.Diff_Offset = bottom - 0.14 * dy;
    p.Low_Margin = bottom - 0.2 * dy;
    if (p.Phase_Count > 0) {
        // The band is divided into units: 8 for each phase, 7 for the mark and 1 as a gap, plus 20
        // spare. One phase in a band of 140 gives a unit of 5, a top of 90 and a bottom of 55;
        // with the offset of -140 the marks run from -50 to -85.
        p.Tick_Unit = p.Diff_Band / (8.0 * p.Phase_Count + 20.0);
        for (int k = 1; k <= p.Phase_Count; ++k) {
            p.Tick_Top[std::size_t(k - 1)] = p.Diff_Band - (8.0 * k + 2.0) * p.Tick_Unit;
            p.Tick_Bottom[std::size_t(k - 1)] = p.Diff_Band - (8.0 * k + 9.0) * p.Tick_Unit;
        }
    }
    // The lower limit follows the lowest thing shown: the low margin with a difference curve, else
    // the foot of the last row of marks, else the plain 5% margin.
    if (st.Show_Diff)
        p.Plot_Limits.ymin = p.Low_Margin;
    else if (st.Show_Refl && p.Phase_Count >= 1)
        p.Plot_Limits.ymin = p.Diff_Offset + p.Tick_Bottom[std::size_t(p.Phase_Count - 1)];
    else
        p.Plot_Limits.ymin = bottom - dd;
}

}  // namespace Spectrel2006

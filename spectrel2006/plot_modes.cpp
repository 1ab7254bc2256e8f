// The plot modes with their menu states and toolbars, the redraw of the
// main window from its off-screen picture and the overlays of the
// calculation mode.
#include <algorithm>
#include <cmath>
#include <limits>

#include "spectrel2006/analysis/quick_view.hpp"
#include "spectrel2006/modes.hpp"
#include "spectrel2006/plot/multi_grid.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

using LTCX_UI::Toolbar_Place;

namespace {

// Accepts both "multi" and "multi_log". A name shorter than five characters compares unequal, so
// an empty mode is no special case.
bool Starts_Multi(const std::string& mode) { return mode.compare(0, 5, "multi") == 0; }

// Steps 2 to 6 common to every mode switch; toolbars are the caller's.
void Common_Mode_Steps(Kit& kit, S_State& s, const std::string& mode) {
    // The old mode is lost here, so callers that choose toolbars or menus by the previous mode
    // must test it before this call.
    s.plot.Plot_Mode = mode;
    s.plot.MoveMode = 0;
    kit.Set_Status_Text(5, mode);
    kit.Report_Mouse(true, false, true);
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    const int col = Mode_Column(mode);
    // A mode with no column in the table still gets its name, status text and cursor, but the
    // menus stay as they were.
    if (col < 0) return;
    for (const Mode_Row& r : Mode_Table()) {
        const char c = r.cells[col];
        // A '-' cell leaves the item as an earlier step set it, which is how choices made in
        // Set_Calculation_Mode can survive this loop.
        if (c == '-') continue;
        // 'E' enables the item unless the row names this very mode in disabled_in; a null there
        // means no exception. Any other letter disables it.
        const bool on = c == 'E' && !(r.disabled_in && mode == r.disabled_in);
        kit.Set_Menu_Enabled(r.id, on);
    }
}

// A bottom of 0 means no bottom toolbar, and the one on show is removed.
void Show_Bars(Kit& kit, int top, int bottom) {
    kit.Show_Toolbar(Toolbar_Place::Top, Toolbar_Resource(top));
    if (bottom)
        kit.Show_Toolbar(Toolbar_Place::Bottom, Toolbar_Resource(bottom));
    else
        kit.Remove_Toolbar(Toolbar_Place::Bottom);
}

void Graph_Switch(Kit& kit, S_State& s, const char* mode) {
    Show_Bars(kit, 30103, 0);
    Common_Mode_Steps(kit, s, mode);
}

}  // namespace

// The toolbars are replaced only on a real change of mode. Without keep, the points and results of
// the peak fit are dropped as well.
void Set_Mode_Single(Kit& kit, S_State& s, bool keep) {
    if (s.plot.Plot_Mode != "single") Show_Bars(kit, 30102, 30104);
    Common_Mode_Steps(kit, s, "single");
    if (!keep) Reset_Fit_Selection(s);
}

void Set_Mode_Multi(Kit& kit, S_State& s, bool log) {
    // Going between the linear and logarithmic forms keeps the toolbars, since both names count as
    // multi.
    if (!Starts_Multi(s.plot.Plot_Mode)) Show_Bars(kit, 30103, 30104);
    Common_Mode_Steps(kit, s, log ? "multi_log" : "multi");
}

// These four switches draw nothing themselves; Plot_Graph later chooses the drawing from the mode
// name they store.
void Set_Mode_Graph2DContour(Kit& kit, S_State& s) { Graph_Switch(kit, s, "graph2dcontour"); }
void Set_Mode_Graph2DContour_Log(Kit& kit, S_State& s) { Graph_Switch(kit, s, "graph2dcontour_log"); }
void Set_Mode_Graph3D(Kit& kit, S_State& s) { Graph_Switch(kit, s, "graph3d"); }
void Set_Mode_Graph3DSurf(Kit& kit, S_State& s) { Graph_Switch(kit, s, "graph3dsurf"); }

// Every calculation command is switched off first and those of mode n are then switched on, so
// nothing lingers from the previous calculation. An n without a case, such as 4, enables none of
// them here.
void Set_Calculation_Mode(Kit& kit, S_State& s, int n) {
    for (int id : {40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094,
                   40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154})
        kit.Set_Menu_Enabled(id, false);
    s.plot.Calc_Mode = n;
    auto enable = [&](std::initializer_list<int> ids) {
        for (int id : ids) kit.Set_Menu_Enabled(id, true);
    };
    switch (n) {
        case 0:
            enable({40095, 40096, 40138});
            break;
        case 1:
            enable({40099, 40194, 40146, 40150, 40225, 40224});
            break;
        case 2:
            enable({40097, 40092, 40147, 40093, 40094});
            // This command is offered only while a PRF is loaded.
            if (s.store.PRF_Loaded) enable({40180});
            break;
        case 3:
            enable({40139, 40148, 40144, 40145, 40002});
            // Plot_Mode still holds the mode being left, because "calculation" is stored only by
            // the last call of this function. Moving that call up would make this test true every
            // time.
            if (!Starts_Multi(s.plot.Plot_Mode)) enable({40159});
            break;
        default:
            break;
    }
    // Comes last so that the mode table has the final word: its 'E' and disabling cells override
    // the choices above, its '-' cells keep them.
    Common_Mode_Steps(kit, s, "calculation");
}

// Puts the peak fit back to its starting state. Picked_Peak_Count and Picked_Background_Count are
// not touched here; Plot_ReMake clears them separately for a single profile.
void Reset_Fit_Selection(S_State& s) {
    Fit_Selection& f = s.fit;
    f.Fit_Cycles = 30;
    f.x_ini = f.bkg_ini = f.x_fin = f.bkg_fin = 0;
    f.Fit_Peak_Count = 0;
    f.ini_placed = f.fin_placed = f.Fit_Done = false;
    f.Fit_Background_Read = false;
    s.plot.Fit_Peaks_From_Picked = false;
    // Every slot is overwritten, not just the used ones, because the overlay walks the slots by
    // their placed flag and not by Fit_Peak_Count.
    for (Fit_Peak& p : f.Fit_Peaks) p = Fit_Peak{};
    f.Fit_D2TOF = 0;
    f.Fit_Asym = {};
    f.Fit_Shape = {};
    f.Fit_Asym_Refine = {};
    f.Fit_Shape_Refine = {};
    f.Fit_TOF_Fresh = true;
}

// Derives ranges, margins, tick rows, menus and mode afresh from the loaded profiles and then
// draws, discarding the earlier plot limits. Plot_Graph is the counterpart that draws with the
// limits already stored.
void Plot_ReMake(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    Profile_Store& st = s.store;
    if (p.Plot_Mode != "none" && p.Plot_Mode != "single" && !Starts_Multi(p.Plot_Mode)) {
        // Only the menu handler's own slips lead here; the picture of the
        // present mode stays as it is.
        Report_Fault(kit, s, "Fault /spxg_graphics/Plot_ReMake/02 mode invalid por this subroutine");
        return;
    }
    if (st.nperfiles == 0) {
        Plot_Empty_Window(kit, s);
        return;
    }
    kit.Select_Window(LTCX_UI::Main_Window);
    constexpr double big = std::numeric_limits<float>::max();
    Limits& d = p.Data_Range;
    // Inverted extremes, so the first profile with points replaces both values.
    d.xmin = big;
    d.xmax = -big;
    for (int i = 1; i <= st.nperfiles; ++i) {
        const Diffraction_Pattern& pd = st.Data(i);
        if (pd.npts < 1 || pd.x.empty()) continue;
        d.xmin = std::min<double>(d.xmin, pd.x.front());
        // The last point is taken at the smaller of npts and the vector's size, so a count larger
        // than the stored data cannot index past it. First and last point serve as the extremes,
        // which relies on x being in ascending order.
        d.xmax = std::max<double>(d.xmax, pd.x[std::size_t(std::min<int>(pd.npts, int(pd.x.size())) - 1)]);
    }
    if (s.prefs.Ignore_Excluded_Sides) {
        double lo = big, hi = -big;
        for (int i = 1; i <= st.nperfiles; ++i) {
            const Diffraction_Pattern& pd = st.Data(i);
            const Profile_Info& pi = st.Info(i);
            double start = pd.x_min, end = pd.x_max;
            const int n = std::clamp(pi.nexcl, 0, Max_Excluded_Regions);
            // A region that starts at or below 0, or at or before the present start, pushes the
            // start to its upper end. With a start of 5, regions 0 to 10 and 10 to 12 move it to
            // 10 and then 12, while 40 to 50 changes nothing.
            for (int k = 0; k < n; ++k)
                if (pi.excl_lo[k] <= 0 || start >= pi.excl_lo[k]) start = std::max<double>(start, pi.excl_hi[k]);
            // The upper side mirrors this: with an end of 110, a region from 90 to 120 brings the
            // end down to 90.
            for (int k = 0; k < n; ++k)
                if (pi.excl_hi[k] >= end) end = std::min<double>(end, pi.excl_lo[k]);
            lo = std::min(lo, start);
            hi = std::max(hi, end);
        }
        // If the exclusions leave no interval, the full range found above stays in force.
        if (lo < hi) {
            d.xmin = lo;
            d.xmax = hi;
        }
    }
    p.Plot_Limits.xmin = d.xmin;
    p.Plot_Limits.xmax = d.xmax;
    d.ymin = big;
    d.ymax = -big;
    for (int i = 1; i <= st.nperfiles; ++i) {
        d.ymin = std::min<double>(d.ymin, st.Data(i).y_min);
        d.ymax = std::max<double>(d.ymax, st.Data(i).y_max);
    }
    // With intensities from 0 to 200, dy is 200: the limits become -10 and 210, Diff_Band 28,
    // Diff_Offset -28 and Low_Margin -40.
    const double dy = d.ymax - d.ymin;
    p.Plot_Limits.ymin = d.ymin - 0.05 * dy;
    p.Plot_Limits.ymax = d.ymax + 0.05 * dy;
    p.Contour_First = 1;
    p.Contour_Last = st.nperfiles;
    p.Diff_Band = 0.14 * dy;
    p.Diff_Offset = d.ymin - 0.14 * dy;
    p.Low_Margin = d.ymin - 0.2 * dy;

    kit.Set_Menu_Enabled(40016, true);
    Find_PRF_Active(st);
    // When a calculated profile is drawn, the bottom limit drops to Low_Margin to make room below
    // the data for the band with the tick rows.
    if (st.Calc_Drawn_Slot() != 0) {
        p.Plot_Limits.ymin = p.Low_Margin;
        p.Phase_Count = std::clamp(st.Info(st.Calc_Drawn_Slot()).nphases, 0, Max_Phases);
        if (p.Phase_Count > 0) {
            // The band is split into 8 units per phase plus 20 spare. For one phase and a band of
            // 28 the unit is 1, so the tick runs from 18 down to 11 above Diff_Offset. Each
            // further phase sits 8 units lower, with ticks 7 units long, so rows never touch.
            p.Tick_Unit = p.Diff_Band / (8.0 * p.Phase_Count + 20.0);
            for (int k = 1; k <= p.Phase_Count; ++k) {
                p.Tick_Top[k - 1] = p.Diff_Band - (8.0 * k + 2.0) * p.Tick_Unit;
                p.Tick_Bottom[k - 1] = p.Diff_Band - (8.0 * k + 9.0) * p.Tick_Unit;
            }
        }
    }
    p.Mixed_Scat_Var = false;
    const std::string& first = st.Data(1).scattering_variable;
    // Comparing with the first profile is enough: if all equal it, they equal one another. With a
    // mixture both menu items below are disabled.
    for (int i = 2; i <= st.nperfiles; ++i)
        if (st.Data(i).scattering_variable != first) p.Mixed_Scat_Var = true;
    if (p.Mixed_Scat_Var) {
        kit.Set_Menu_Enabled(40042, false);
        kit.Set_Menu_Enabled(40043, false);
    } else {
        kit.Set_Menu_Enabled(40042, first == "2theta");
        kit.Set_Menu_Enabled(40043, first == "TOF");
    }
    if (st.nperfiles == 1) {
        // This call leaves Plot_Mode at "calculation", so Set_Mode_Single has to follow it; that
        // also makes the toolbars be shown again.
        Set_Calculation_Mode(kit, s, 0);
        Set_Mode_Single(kit, s);
        s.fit.Picked_Peak_Count = 0;
        s.fit.Picked_Background_Count = 0;
        p.HKLGen_Nref = 0;
        // Must come after the two mode calls, which write menu states themselves: calculation mode
        // 0 has just enabled 40095.
        if (st.PRF_Loaded)
            for (int id : {40095, 40099, 40154}) kit.Set_Menu_Enabled(id, false);
    } else {
        // A logarithmic multi plot stays logarithmic when remade; from "none" or "single" the
        // linear form is chosen.
        Set_Mode_Multi(kit, s, p.Plot_Mode == "multi_log");
    }
    if (p.Plot_Mode == "multi_log") {
        // A logarithm needs a positive top: the largest positive intensity
        // of the profiles, else the plot stays linear.
        double top = p.Plot_Limits.ymax;
        if (!(top > 0)) {
            top = 0;
            for (int i = 1; i <= st.nperfiles; ++i)
                for (float y : st.Data(i).y)
                    if (y > top) top = y;
        }
        if (top > 0) {
            // The vertical limits are passed as natural logarithms: the bottom 0 stands for an
            // intensity of 1, and a top of 1000 becomes about 6.91.
            plot_graph2d(kit, s, st.nperfiles, p.Plot_Limits.xmin, p.Plot_Limits.xmax, 0, std::log(top), true);
            return;
        }
        LTCX_Message_Windows::Show_Warning_Message(
            kit, s.messages, "No positive intensity to show on a logarithmic scale: the plot stays linear.");
        // The mode is changed before falling through to the linear drawing, so that the stored
        // name agrees with what is on the screen.
        Set_Mode_Multi(kit, s, false);
    }
    plot_graph2d(kit, s, st.nperfiles, p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Plot_Limits.ymin,
                 p.Plot_Limits.ymax);
}

// Chooses the drawing by the mode name and computes no ranges. A name not listed here draws
// nothing.
void Plot_Graph(Kit& kit, S_State& s) {
    const std::string& m = s.plot.Plot_Mode;
    const Limits& l = s.plot.Plot_Limits;
    const int n = s.store.nperfiles;
    if (m == "none") {
        Plot_Empty_Window(kit, s);
    } else if (m == "single" || m == "multi" || m == "multi_log") {
        plot_graph2d(kit, s, n, l.xmin, l.xmax, l.ymin, l.ymax, m == "multi_log");
    } else if (m == "graph2dcontour" || m == "graph2dcontour_log") {
        plot_graph2dcontour(kit, s, s.plot.Graph_Window.xmin, s.plot.Graph_Window.xmax, s.plot.drag.View_First,
                            s.plot.drag.View_Last);
    } else if (m == "calculation") {
        plot_graph2d(kit, s, n, l.xmin, l.xmax, l.ymin, l.ymax);
        // The overlay follows the graph so that its marks lie on top.
        Draw_Calculation_Overlay(kit, s);
    } else if (m == "graph3d") {
        // The intensity range comes from Data_Range, without the margins and tick band that
        // Plot_Limits adds for the flat plot.
        Plot_Graph3D(kit, s, n, {l.xmin, l.xmax, s.plot.Data_Range.ymin, s.plot.Data_Range.ymax}, s.plot.Rotation_3D,
                     s.plot.Elevation_3D);
    } else if (m == "graph3dsurf") {
        Plot_Graph3DSurf(kit, s, s.plot.Rotation_3D, s.plot.Elevation_3D);
    }
}

namespace {

// Sets the plot's units for the overlay and restores the window's units on every way out,
// including the early returns. It selects no window, so the drawing goes to whatever target the
// caller has selected.
struct Overlay_Frame {
    Kit& kit;
    S_State& s;
    Overlay_Frame(Kit& k, S_State& st) : kit(k), s(st) {
        const Plot_State& p = s.plot;
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Plot_Limits.ymin, p.Plot_Limits.ymax);
    }
    ~Overlay_Frame() {
        kit.Set_Area(0, 0, 1, 1);
        kit.Set_Units(0, 0, s.plot.Window_Units_X, s.plot.Window_Units_Y);
    }
};

// The larger olive disc goes first, leaving a rim around the blue one. The colour stays at dark
// blue afterwards, so callers set their own again before drawing lines.
void Point_Mark(Kit& kit, double x, double y, double r) {
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    kit.Set_Colour(LTCX_UI::Colour{128, 128, 0});
    kit.Plot_Disc(x, y, 1.2 * r, 0.75);
    kit.Set_Colour(LTCX_UI::Colour{0, 0, 200});
    kit.Plot_Disc(x, y, r, 0.75);
}

}  // namespace

// Draws what the user has placed or picked so far for the present Calc_Mode. Plot_Graph and
// Plot_Refresh call it again each time, so the marks live in the state and not in the picture.
void Draw_Calculation_Overlay(Kit& kit, S_State& s) {
    const Plot_State& p = s.plot;
    const Fit_Selection& f = s.fit;
    const double w = p.Plot_Limits.xmax - p.Plot_Limits.xmin;
    const LTCX_UI::Colour blue{0, 0, 255}, dark_blue{0, 0, 200};
    switch (p.Calc_Mode) {
        case 1: {
            if (f.Fit_Done) return;
            Overlay_Frame frame(kit, s);
            // The radius follows the visible x range, so marks keep their relative size when the
            // limits change: a range of 100 gives 0.3.
            const double r = 0.003 * w;
            // Straight background through the two end points. From (10, 100) to (20, 200) m is 10
            // and b is 0. Equal x values would divide by zero, so the line is then taken as flat.
            const double m = f.x_fin != f.x_ini ? (f.bkg_fin - f.bkg_ini) / (f.x_fin - f.x_ini) : 0.0;
            const double b = f.bkg_ini - m * f.x_ini;
            kit.Set_Colour(blue);
            kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
            // The marks appear as they are placed: nothing before the initial point, only that
            // point until the final one exists, and then the rest.
            if (!f.ini_placed) return;
            Point_Mark(kit, f.x_ini, f.bkg_ini, r);
            if (!f.fin_placed) return;
            const int nb = std::clamp(f.Picked_Background_Count, 0, Max_Fit_Peaks);
            for (int i = 0; i < nb; ++i) Point_Mark(kit, f.Fit_Background[i].x, f.Fit_Background[i].y, r);
            std::vector<LTCX_UI::Segment> seg;
            // Joins neighbouring points; with fewer than two there are no segments.
            for (int i = 0; i + 1 < nb; ++i)
                seg.push_back({f.Fit_Background[i].x, f.Fit_Background[i].y, f.Fit_Background[i + 1].x,
                               f.Fit_Background[i + 1].y});
            kit.Set_Colour(dark_blue);
            kit.Plot_Segments(seg);
            for (const Fit_Peak& pk : f.Fit_Peaks) {
                // Peaks fill the slots from the front, so the first unplaced one ends the list.
                if (!pk.placed) break;
                Point_Mark(kit, pk.position, pk.intensity, r);
                kit.Set_Colour(blue);
                // The foot of the stick lies on the background line: with m 10 and b 0, a peak at
                // 15 comes down to 150.
                const LTCX_UI::Segment down{pk.position, pk.intensity, pk.position, m * pk.position + b};
                kit.Plot_Segments({&down, 1});
                if (pk.width_placed) {
                    // In this mode shift_alpha and shift_beta carry the x and y of the width
                    // point. Its partner is mirrored about the peak: position 15 and x 14 give 16.
                    const double wx = pk.shift_alpha, wy = pk.shift_beta;
                    Point_Mark(kit, wx, wy, r);
                    Point_Mark(kit, 2 * pk.position - wx, wy, r);
                    kit.Set_Colour(blue);
                    const LTCX_UI::Segment across{wx, wy, 2 * pk.position - wx, wy};
                    kit.Plot_Segments({&across, 1});
                }
            }
            return;
        }
        case 2: {
            if (f.Picked_Peak_Count <= 0) return;
            Overlay_Frame frame(kit, s);
            kit.Set_Colour(LTCX_UI::Colour{0, 0, 0});
            std::vector<LTCX_UI::Segment> seg;
            for (int i = 0; i < std::min(f.Picked_Peak_Count, Max_Fit_Peaks); ++i)
                seg.push_back({f.Picked_Peaks[i].position, p.Plot_Limits.ymin, f.Picked_Peaks[i].position,
                               f.Picked_Peaks[i].intensity});
            kit.Plot_Segments(seg);
            return;
        }
        case 3: {
            // A single point makes no line, so nothing is shown until there are two.
            if (f.Picked_Background_Count <= 1) return;
            Overlay_Frame frame(kit, s);
            const int nb = std::min(f.Picked_Background_Count, Max_Fit_Peaks);
            kit.Set_Colour(blue);
            std::vector<LTCX_UI::Segment> seg;
            for (int i = 0; i + 1 < nb; ++i)
                seg.push_back({f.Fit_Background[i].x, f.Fit_Background[i].y, f.Fit_Background[i + 1].x,
                               f.Fit_Background[i + 1].y});
            kit.Plot_Segments(seg);
            // The discs are drawn after the line so that they cover its corners.
            for (int i = 0; i < nb; ++i) Point_Mark(kit, f.Fit_Background[i].x, f.Fit_Background[i].y, 0.005 * w);
            return;
        }
        case 4: {
            if (p.HKLGen_Nref <= 0) return;
            Overlay_Frame frame(kit, s);
            kit.Set_Colour(LTCX_UI::Colour{0, 128, 0});
            std::vector<LTCX_UI::Segment> seg;
            // The stored count is limited by the list's real length before indexing.
            const int n = std::min<int>(p.HKLGen_Nref, int(p.HKLGen_Refl.size()));
            for (int i = 0; i < n; ++i)
                seg.push_back({p.HKLGen_Refl[i].x, p.Plot_Limits.ymin, p.HKLGen_Refl[i].x,
                               p.HKLGen_Refl[i].intensity});
            kit.Plot_Segments(seg);
            return;
        }
        default:
            return;
    }
}

// Restores the window without recomputing the graph. Copying the bitmap wipes whatever was drawn
// directly on the window, so the calculation overlay must be drawn again after it.
void Plot_Refresh(Kit& kit, S_State& s) {
    QuickView_Refresh(kit, s);
    kit.Select_Window(LTCX_UI::Main_Window);
    if (s.plot.Plot_Bitmap) kit.Copy_Image(s.plot.Plot_Bitmap, LTCX_UI::Main_Window);
    if (s.plot.Plot_Mode == "calculation") Draw_Calculation_Overlay(kit, s);
}

// Replaces the plot's bitmap with the start picture, so later refreshes show that picture instead
// of an old graph. The previous image is destroyed before its handle is overwritten.
void Plot_Empty_Window(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    if (p.Plot_Bitmap) kit.Destroy_Image(p.Plot_Bitmap);
    LTCX_UI::Pixel_Size size = kit.Window_Size(LTCX_UI::Main_Window);
    // A window without extent still gets an image of one pixel, so the steps below have something
    // to draw on.
    if (size.width <= 0 || size.height <= 0) size = {1, 1};
    p.Plot_Bitmap = kit.Create_Image(size);
    kit.Select_Image(p.Plot_Bitmap);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, p.Window_Units_X, p.Window_Units_Y);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    kit.Clear_To_Colour(LTCX_UI::Colour_From_RGB(s.prefs.Win_Back_Colour));
    kit.Set_Colour(LTCX_UI::Colour_From_RGB(s.prefs.Win_Text_Colour));
    const Config& c = s.config;
    // w and h are the text size; y is a fraction of the window's height, turned into units when
    // the line is written.
    struct Banner {
        std::string text;
        double w, h, y;
    };
    const Banner lines[] = {{c.Prog_Name, 0.05, 0.07, 0.6},
                            {c.Prog_Line1, 0.02, 0.04, 0.5},
                            {c.Prog_Line2, 0.02, 0.04, 0.45},
                            {c.Prog_Version + "  " + c.Prog_Date, 0.015, 0.03, 0.2}};
    for (const Banner& b : lines) {
        // The size is set before the width is measured for centring. In a window 1000 units wide,
        // a text of 200 units starts at 400.
        kit.Set_Text_Size(b.w, b.h);
        // Centred: the kit writes from the left.
        kit.Text(0.5 * p.Window_Units_X - 0.5 * kit.Text_Width(b.text), b.y * p.Window_Units_Y, b.text);
    }
    kit.Set_Text_Size(0.01, 0.02);
    // Drawing went to the bitmap until now; the window is selected again so that later calls do
    // not land in the image.
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Copy_Image(p.Plot_Bitmap, LTCX_UI::Main_Window);
}

}  // namespace Spectrel2006

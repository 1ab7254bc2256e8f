// The redraw of the plot window: drawing order, limits, frame, the kept
// drawing the kit repaints, and the mouse procedure of the current mode.
#include <algorithm>
#include <cmath>

#include "math/fixed_text.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;

// Puts the kit into the plot's own units, fractions of the target from 0 to 1 with y growing
// downwards, so the same drawing code serves the window, an image and a printed page. The target's
// size is kept because line widths are worked out from it. It has to be called again whenever the
// target changes.
void Begin_Plot_Units(Session& s, LTCX_UI::Pixel_Size target) {
    LTCX_UI::Kit& k = s.kit;
    // A target without an area, which has no size to scale pens by, counts as 1000 x 1000.
    if (target.width <= 0 || target.height <= 0) target = {1000, 1000};
    s.plot.target = target;
    k.Set_Area(0, 0, 1, 1);
    k.Set_Units(0, 1, 1, 0);
    k.Set_Plot_Area(0, 1, 0, 1);
    k.Set_Plot_Units(0, 1, 1, 0);
}

// Tells whether point i (from 1) of pattern p lies in an excluded zone. Both ends belong to the
// zone: with a zone from 20 to 25, a point at exactly 25 is excluded. An index outside the pattern
// gives 0.
int test_zone_exclue(const Session& s, int i, int p) {
    const std::vector<float>& x = Xs(s, p);
    if (i < 1 || i > int(x.size())) return 0;
    const double v = x[std::size_t(i - 1)];
    for (const auto& [lo, hi] : s.st.excluded)
        if (lo <= v && v <= hi) return 1;
    return 0;
}

// Takes the limits of each slot and of all shown slots together, then makes them the plot window.
// Minimum and maximum start at 1e9 and -1e9, so a maximum below its minimum means that no point
// was counted.
void calcul_extrema(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    st.data_xmin = st.data_ymin = 1.0e9;
    st.data_xmax = st.data_ymax = -1.0e9;
    const bool skip_excluded = !st.excluded.empty() && !Plot_In_Excluded(s);
    // The reflection ticks of a profile file mark positions, not data: they
    // run past the pattern (reflections beyond its last point), and the X
    // window is the pattern's; they count for X only when nothing else is shown.
    const bool tick_rows = Four_Row_Profile(s);
    double tick_xmin = 1.0e9, tick_xmax = -1.0e9;
    const int n = Slots(s);
    if (int(st.Xmin_of.size()) < n) st.Xmin_of.resize(std::size_t(n)), st.Xmax_of.resize(std::size_t(n));
    if (int(st.Ymin_of.size()) < n) st.Ymin_of.resize(std::size_t(n)), st.Ymax_of.resize(std::size_t(n));
    For_Each_Pattern(s, [&](int p) {
        if (p < 1 || p > n) return;
        float xmin = 1.0e9f, xmax = -1.0e9f, ymin = 1.0e9f, ymax = -1.0e9f;
        if (Shown(s, p)) {
            const std::vector<float>&x = Xs(s, p), &y = Ys(s, p);
            for (int i = 1, m = Points(s, p); i <= m; ++i) {
                if (skip_excluded && test_zone_exclue(s, i, p)) continue;
                const float a = x[std::size_t(i - 1)], b = y[std::size_t(i - 1)];
                xmin = std::min(xmin, a), xmax = std::max(xmax, a);
                ymin = std::min(ymin, b), ymax = std::max(ymax, b);
            }
            // Slots from 4 on go to the tick limits for X but still count for Y: with a pattern
            // ending at 120 and ticks up to 150, data_xmax stays 120.
            if (tick_rows && p >= 4 && p <= st.nb_patterns)
                tick_xmin = std::min(tick_xmin, double(xmin)), tick_xmax = std::max(tick_xmax, double(xmax));
            else
                st.data_xmin = std::min(st.data_xmin, double(xmin)), st.data_xmax = std::max(st.data_xmax, double(xmax));
            st.data_ymin = std::min(st.data_ymin, double(ymin)), st.data_ymax = std::max(st.data_ymax, double(ymax));
        }
        const std::size_t k = std::size_t(p - 1);
        // A slot that is hidden, or whose points are all excluded, keeps the inverted pair 1e9 and
        // -1e9 here.
        st.Xmin_of[k] = xmin, st.Xmax_of[k] = xmax, st.Ymin_of[k] = ymin, st.Ymax_of[k] = ymax;
    });
    // Without a pattern the ticks give the X range; without ticks either, it becomes -10 to 130.
    if (st.data_xmax < st.data_xmin) st.data_xmin = tick_xmin, st.data_xmax = tick_xmax;
    if (st.data_xmax < st.data_xmin) st.data_xmin = -10, st.data_xmax = 130;
    // While an spx file is being read the window is left as it stands and only the data limits
    // change.
    if (!g.reading_spx_file) {
        st.Xmin = st.data_xmin, st.Xmax = st.data_xmax, st.Ymin = st.data_ymin, st.Ymax = st.data_ymax;
        if (st.single_crystal_prf && g.plot_f2obs_f2calc) {
            // Square, so that the diagonal means F2obs = F2calc.
            if (st.data_xmin < st.data_ymin) st.Ymin = st.data_xmin;
            // Both axes get the lower minimum and the higher maximum: X from 5 to 100 and Y from 2
            // to 120 give 2 to 120 on both.
            st.Xmin = st.Ymin;
            if (st.data_xmax <= st.data_ymax)
                st.Xmax = st.data_ymax;
            else
                st.Ymax = st.data_xmax;
        }
    }
    test_min_max(st, st.Xmin, st.Xmax, st.Ymin, st.Ymax);
    test_min_max(st, st.data_xmin, st.data_xmax, st.data_ymin, st.data_ymax);
    // An inverted initial window means it is not set yet. It is filled once and kept by later
    // calls; the second branch serves the case where only Y is still unset.
    if (g.x_max_init < g.x_min_init) {
        g.x_min_init = st.Xmin, g.x_max_init = st.Xmax, g.y_min_init = st.Ymin, g.y_max_init = st.Ymax;
    } else if (g.y_max_init < g.y_min_init) {
        g.y_min_init = st.Ymin, g.y_max_init = st.Ymax;
    }
    if (st.error_bars) {
        // The largest error of the shown patterns; dessin widens Y by it so that the bars fit.
        g.sigma_max = -1.0e9;
        For_Each_Pattern(s, [&](int p) {
            if (!Shown(s, p)) return;
            for (float v : Column(st.sigY, p)) g.sigma_max = std::max(g.sigma_max, double(v));
        });
    }
}

// Fits the Y window to the shown points inside the current X window, leaving the data limits
// alone. Points exactly on Xmin or Xmax do not count. If no point lies inside, Ymin is left at 1e9
// and Ymax at -1e9.
void calcul_yextrema_range(Session& s) {
    Spectrel_Params& st = s.st;
    double lo = 1.0e9, hi = -1.0e9;
    For_Each_Pattern(s, [&](int p) {
        if (!Shown(s, p)) return;
        const std::vector<float>&x = Xs(s, p), &y = Ys(s, p);
        for (int i = 0, m = Points(s, p); i < m; ++i)
            if (st.Xmin < x[std::size_t(i)] && x[std::size_t(i)] < st.Xmax) {
                lo = std::min(lo, double(y[std::size_t(i)]));
                hi = std::max(hi, double(y[std::size_t(i)]));
            }
    });
    st.Ymin = lo, st.Ymax = hi;
}

// Returns to the full window from the data limits already held, so these must have been computed
// before. It draws nothing itself; clearing zoom_active lets the next dessin compute the limits
// anew, unless a focus is active.
void init_grad(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    st.Xmin = st.data_xmin, st.Xmax = st.data_xmax, st.Ymin = st.data_ymin, st.Ymax = st.data_ymax;
    g.zoom_active = false;
    g.x_grad_auto = g.y_grad_auto = true;
    g.x_grad_min_auto = g.x_grad_max_auto = g.y_grad_min_auto = g.y_grad_max_auto = true;
}

// The first test that holds wins, so the order is a priority: with point_mode 1 and mouse_mode 5
// both set, the background tool gets the mouse. The name returned matters beyond the call, as
// dessin compares it with "mouse_zoom" to switch the rubber band.
Mouse_Choice Mouse_Procedure_For(const Session& s) {
    using LTCX_UI::Cursor_Shape;
    const Plot_State& g = s.plot;
    // The shell's commands enter a mode by its number (point_mode 1 to 4,
    // mouse_mode 5 integration); the tools keep their own flag once running.
    // The mode tools show the read-out too, so they get pointer movement.
    const int point = s.st.point_mode, mouse = s.st.mouse_mode;
    if (g.background_mode || point == 1) return {"mouse_background", Cursor_Shape::Cross, true};
    if (g.select_points_mode || point == 2) return {"selected_points_proc", Cursor_Shape::Cross, true};
    if (g.integration_mode || mouse == 5) return {"integration_proc", Cursor_Shape::Cross, true};
    if (s.st.fit_mode)
        return {s.st.cw_data || s.st.sxtal_data ? "cwl_quenta_proc" : "tof_quenta_proc", Cursor_Shape::Cross, true};
    if (g.add_peaks_mode || point == 3) return {"add_peaks_proc", Cursor_Shape::Cross, true};
    if (g.remove_peaks_mode || point == 4) return {"remove_peaks_proc", Cursor_Shape::Cross, true};
    return {"mouse_zoom", Cursor_Shape::Arrow, true};
}

namespace {

// The widening of a range in two steps: the upper margin is taken from the
// already lowered minimum.
void Widen(double& lo, double& hi) {
    // For 0 to 100 the minimum becomes -10, and the maximum 100 + 0.1 * 110 = 111.
    lo = lo - (hi - lo) * 0.1;
    hi = hi + (hi - lo) * 0.1;
}

// The whole plot, whatever was last drawn over it.
void Whole_Plot(Session& s) {
    // The flag is put back after drawing, so a repaint asked for by the kit leaves the session's
    // state for the selected reflection unchanged.
    const bool selected = s.plot.selected_reflection_drawing;
    s.plot.selected_reflection_drawing = false;
    plot_patterns(s);
    s.plot.selected_reflection_drawing = selected;
}

// The kept drawing: the kit repaints the window through it.
void Paint(Session& s) {
    s.kit.Select_Window(LTCX_UI::Main_Window);
    // The size is read at each repaint, so a resized window gets matching pens. The limits are not
    // recomputed: they are those dessin left.
    Begin_Plot_Units(s, s.kit.Window_Size(LTCX_UI::Main_Window));
    s.kit.Clear_To_Colour(s.st.background_brush);
    Whole_Plot(s);
    if (!s.plot.kept_polygons.counts.empty()) s.kit.Plot_Polygons(s.plot.kept_polygons);
}

}  // namespace

// Settles everything the drawing depends on (limits, toolbars, frame, graduations) before handing
// Paint to the kit, and sets the mouse up last. Call it after any change of data or mode.
void dessin(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const int n = Slots(s);
    g.selected_reflection_drawing = false;
    // With three slots the range is 1 to 3 by 1, or 3 to 1 by -1.
    if (st.order_positive)
        st.plot_first = 1, st.plot_last = n, st.plot_step = 1;
    else
        st.plot_first = n, st.plot_last = 1, st.plot_step = -1;
    // A zoom or a focus has chosen its own window, which recomputing the limits would overwrite.
    if (!g.zoom_active && !g.focus_active) {
        calcul_extrema(s);
        // With nothing read, the previous redraw procedure, cursor and mouse settings stay in
        // place.
        if (!st.file_read_ok || st.nb_patterns <= 0) return;
        if (st.plot_file_loaded) {
            st.data_xmin = st.data_ymin = st.Xmin = st.Ymin = g.x_min_init = g.y_min_init = 0;
        } else if (st.seq_loaded || st.seq_hkl_loaded || st.seq_dis_loaded || st.seq_mic_loaded) {
            // Keeps the end points off the frame: files 1 to 12 give -0.1 to 13.21. The margins do
            // not add up over redraws, since calcul_extrema has just computed the limits afresh.
            Widen(st.data_xmin, st.data_xmax);
            st.Xmin = g.x_min_init = st.data_xmin;
            st.Xmax = g.x_max_init = st.data_xmax;
        }
        if (st.error_bars) {
            // First the longest bar, then the margin: values from 2.02 to 2.24 with an error of
            // 0.03 give 1.99 to 2.27, then about 1.962 to 2.301.
            st.data_ymin -= g.sigma_max;
            st.data_ymax += g.sigma_max;
            Widen(st.data_ymin, st.data_ymax);
            st.Ymin = g.y_min_init = st.data_ymin;
            st.Ymax = g.y_max_init = st.data_ymax;
        }
        // The full view's window is the zoom limits the zoom dialog offers.
        st.x_zoom_min = st.Xmin, st.x_zoom_max = st.Xmax, st.y_zoom_min = st.Ymin, st.y_zoom_max = st.Ymax;
    }
    // The navigation buttons are shown while a zoom holds the window; the
    // previous and next buttons of a folder of profiles and of the scans.
    if (g.zoom_active != s.menus.nav_buttons_shown) modif_powder_toolbar(s);
    if (!st.folder_file_list.empty()) {
        // Cleared first so that modif_toolbar starts from the hidden state at each redraw.
        s.menus.prf_buttons_shown = false;
        modif_toolbar(s, "prf");
    }
    if (st.sxtal_scan_file) {
        s.menus.hkl_buttons_shown = false;
        modif_toolbar(s, "hkl");
        s.kit.Set_Menu_Enabled(220, true);
    }
    if (st.sxtal_data) set_single_crystal_toolbar(s);
    // The frame is centred: a width of 0.7 puts its sides at 0.15 and 0.85. The F2obs-F2calc plot
    // ignores the user's width.
    g.frame_width_used = st.single_crystal_prf && g.plot_f2obs_f2calc ? 0.5 : std::clamp(st.frame_width, 0.2, 0.8);
    g.x_left_frame = 0.5 - 0.5 * g.frame_width_used;
    g.x_right_frame = 0.5 + 0.5 * g.frame_width_used;
    g.mouse_tolerance_x = 0.005 * g.frame_width_used;
    g.mouse_tolerance_y = 0.01 * g.frame_height;
    new_graduations(s);
    g.x_range_plot = st.Xmax - st.Xmin;
    g.y_range_plot = st.Ymax - st.Ymin;
    // A negative range means not yet set, so these keep the ranges of the first drawing.
    if (g.x_range_first < 0) g.x_range_first = g.x_range_plot;
    if (g.y_range_first < 0) g.y_range_first = g.y_range_plot;
    g.partial_redraw_prf = g.draw_last_pattern_only = false;
    // Must come before the redraw: Paint lays the kept polygons over the plot, and those of the
    // previous drawing would appear again.
    g.kept_polygons.Clear();
    // The procedure holds a reference to the session, which must therefore outlive its use by the
    // window. It is set before Redraw_Window so that this redraw already goes through it.
    s.kit.Set_Redraw_Procedure(LTCX_UI::Main_Window, [&s] { Paint(s); });
    s.kit.Redraw_Window(LTCX_UI::Main_Window);
    const Mouse_Choice m = Mouse_Procedure_For(s);
    g.mouse_procedure = m.procedure;
    g.cursor = m.cursor;
    s.kit.Set_Cursor(m.cursor);
    s.kit.Report_Mouse(true, true, m.moves);
    // The zoom tool's drags are followed by the kit's rubber band.
    s.kit.Set_Rubber_Band(LTCX_UI::Main_Window, std::string_view(m.procedure) == "mouse_zoom");
    // Where the data stand, for a user played by a script (the kit's mouse
    // positions are mapped back through get_position_curseur).
    s.kit.Set_Data_Axes(LTCX_UI::Main_Window, {g.x_origin, To_X(g, g.x_origin), g.x_end, To_X(g, g.x_end), g.y_origin,
                                               To_Y(g, g.y_origin), g.y_end, To_Y(g, g.y_end)});
}

// Draws what Paint draws, but into an image and with pens for its size. It computes no limits, so
// dessin must have settled them. The image stays selected afterwards; Paint selects the window
// again for itself.
void Draw_Plot_Image(Session& s, LTCX_UI::Image_Id image, LTCX_UI::Pixel_Size size) {
    s.kit.Select_Image(image);
    Begin_Plot_Units(s, size);
    s.kit.Clear_To_Colour(s.st.background_brush);
    Whole_Plot(s);
    if (!s.plot.kept_polygons.counts.empty()) s.kit.Plot_Polygons(s.plot.kept_polygons);
}

// dialog_ok tells the caller whether a job was opened. The units change to the page's only then,
// and end_print changes them back.
void start_print(Session& s) {
    const LTCX_UI::Kit::Print_Job job = s.kit.Start_Print("");
    s.st.dialog_ok = job.started;
    if (job.started) Begin_Plot_Units(s, job.page);
}

void end_print(Session& s) {
    const bool sent = s.kit.End_Print();
    // The pens follow the window's size again.
    Begin_Plot_Units(s, s.kit.Window_Size(LTCX_UI::Main_Window));
    if (!sent)
        Box(s, "! Unable to print the plot: " + std::string(LTCX_Text::Trimmed(LTCX_UI::ERR_UI_Mess)) + " !",
            "Spectrel message: ");
}

// Draws in layers, each over the one before: background, points, frame, lines, then texts. It
// expects the units of the target to be set already.
void plot_patterns(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    LTCX_UI::Kit& k = s.kit;
    k.Set_Line_Style({});
    k.Set_Colour(st.plot_background);
    k.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    k.Rectangle(g.x_left_frame, g.y_bottom_frame, g.x_right_frame, g.y_top_frame);
    // Back to outlines, so that shapes drawn later are not filled.
    k.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    trace_des_points(s);
    new_trace_cadre(s);
    if (st.single_crystal_prf && g.plot_f2obs_f2calc && st.y_equals_x_line) {
        k.Set_Colour({255, 0, 0});
        k.Set_Line_Style({Portion_Pixels(g, 0.001), LTCX_UI::Line_Pattern::Solid});
        // From corner to corner, this is the line Y = X only because calcul_extrema gives both
        // axes the same limits.
        k.Line(g.x_right_frame, g.y_top_frame, g.x_left_frame, g.y_bottom_frame);
    }
    if (st.zero_line) trace_zero_difference(s);
    if (g.horizontal_line) trace_ligne_horizontale(s);
    if (g.vertical_line) trace_ligne_verticale(s);
    display_legendes(s);
    // A limit of 0 means no limit. The flag itself is cleared, so the names stay off for later
    // drawings too; for a Rietveld file the next line then replaces it with that file's own
    // setting.
    if (st.max_write_filenames > 0 && st.nb_plotted > st.max_write_filenames) g.write_file_names = false;
    if (Rietveld_File(s)) g.write_file_names = g.write_prf_filename;
    if (g.write_file_names) display_file_name(s);
    const bool texts = g.write_hkl_text || g.write_positions || (g.peak_list_mode && g.peak_d_setting);
    if (texts) display_reflexion_text(s);
    k.Set_Menu_Enabled(820, texts);
    if (st.centroid) Call(s, "calcul_centroide");
    // The reading box goes only once the plot is drawn. Resetting its handle keeps the next
    // repaint from unloading it again.
    if (s.menus.reading_box != LTCX_UI::No_Window && k.Modeless_Loaded(s.menus.reading_box)) {
        k.Modeless_Unload(s.menus.reading_box);
        s.menus.reading_box = LTCX_UI::No_Window;
    }
}

}  // namespace Spectrel

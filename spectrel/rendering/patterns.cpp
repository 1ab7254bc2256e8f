// The patterns in their styles: lines, sticks, filled areas and the hiding
// of what lies behind, markers, error bars, pseudo-3D lines and the extra
// lines of the plot. Lines go to the kit as one polyline per pen, markers
// and error bars as batches of one shape and colour.
#include <algorithm>
#include <cmath>

#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;

namespace {

// Styles 2 and 3 are dashed and dotted; every other number gives a solid line.
LTCX_UI::Line_Pattern Pattern_Of_Style(int style) {
    return style == 2 ? LTCX_UI::Line_Pattern::Dashed
           : style == 3 ? LTCX_UI::Line_Pattern::Dotted
                        : LTCX_UI::Line_Pattern::Solid;
}

// The polyline collected so far, drawn in colour.
void Flush_Line(Session& s, long colour) {
    Draw_Scratch& d = s.plot.scratch;
    // A single point makes no line and is dropped, but the buffers are emptied in either case so
    // that it cannot join the next line. The line style is not part of the set, so the caller
    // selects it beforehand.
    if (d.line_x.size() >= 2) {
        LTCX_UI::Data_Set set;
        set.x = d.line_x;
        set.y = d.line_y;
        set.style = LTCX_UI::Plot_Style::Lines;
        set.colour = Colour_Of(colour);
        s.kit.Plot_Data(set);
    }
    d.line_x.clear();
    d.line_y.clear();
}

void Add_Segment(Session& s, long colour, double x1, double y1, double x2, double y2) {
    Draw_Scratch& d = s.plot.scratch;
    // The waiting segments share one colour, so a new colour first draws those collected in the
    // old one. The pen width is not compared: a caller that changes the line style must flush
    // first.
    if (d.segment_colour != colour && !d.segments.empty()) {
        s.kit.Set_Colour(Colour_Of(d.segment_colour));
        s.kit.Plot_Segments(d.segments);
        d.segments.clear();
    }
    d.segment_colour = colour;
    d.segments.push_back({x1, y1, x2, y2});
}

// The colour of a point by the excluded-region rule: the pattern's outside
// the regions, else hidden in the background or shown in the excluded
// colour (the profile rows stay hidden).
long Region_Colour(const Session& s, int p, bool excluded) {
    if (!excluded) return s.plot.current_color;
    const long background = LTCX_UI::RGB_Number(s.st.plot_background);
    // Excluded points are painted in the background colour rather than left out, so the curve
    // keeps its points and seems to be interrupted.
    if (!Plot_In_Excluded(s)) return background;
    const int f = Profile_Format(s);
    // The test on row 3 belongs to format 105 alone; formats 101 to 103 hide their excluded points
    // in all rows.
    if (f == 101 || f == 102 || f == 103 || (f == 105 && p == 3)) return background;
    return LTCX_UI::RGB_Number(s.st.excluded_colour);
}

bool Profile_Row(const Session& s, int p) { return Four_Row_Profile(s) && p >= 1 && p <= 4; }

}  // namespace

namespace {

void Flush_Batch(Session& s, Mark_Batch& b) {
    // After drawing, the points alone are cleared. Colour, shape and size stay in the batch, and
    // Add_Mark compares the next mark with them.
    if (b.x.empty()) return;
    LTCX_UI::Data_Set set;
    set.x = b.x;
    set.y = b.y;
    set.style = b.style;
    set.colour = Colour_Of(b.colour);
    set.marker = b.shape;
    set.marker_width = b.width, set.marker_height = b.height;
    if (b.style == LTCX_UI::Plot_Style::Error_Bars) {
        set.error = b.error;
        set.error_cap = b.width;
    }
    s.kit.Plot_Data(set);
    b.x.clear(), b.y.clear(), b.error.clear();
}

// A mark into its batch; a batch of another colour or size is drawn first.
void Add_Mark(Session& s, int slot, LTCX_UI::Marker_Shape shape, long colour, double w, double h) {
    Mark_Batch& b = s.plot.scratch.marks[slot];
    // The shape is not compared because trace_symbole gives each shape a slot of its own: 0 plus,
    // 1 cross, 2 filled circle, 3 filled square. The flush must come before the new colour and
    // size are stored, or the waiting marks would be drawn with them.
    if (b.colour != colour || b.width != w || b.height != h) Flush_Batch(s, b);
    b.shape = shape, b.colour = colour, b.width = w, b.height = h;
    b.x.push_back(s.plot.x_point);
    b.y.push_back(s.plot.y_point);
}

}  // namespace

// Draws what waits in a fixed order: segments, marks by slot, error bars, polygons. The order of
// collection is lost between these kinds, so callers flush whenever something must lie below what
// follows. The polyline of Flush_Line is not included.
void Flush_Marks(Session& s) {
    Draw_Scratch& d = s.plot.scratch;
    if (!d.segments.empty()) {
        s.kit.Set_Colour(Colour_Of(d.segment_colour));
        s.kit.Plot_Segments(d.segments);
        d.segments.clear();
    }
    for (Mark_Batch& b : d.marks) Flush_Batch(s, b);
    Flush_Batch(s, d.bars);
    if (!d.polygons.counts.empty()) {
        s.kit.Plot_Polygons(d.polygons);
        d.polygons.Clear();
    }
}

void get_plot_features(Session& s, int p) {
    const Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const int f = Profile_Format(s);
    const std::vector<Pattern_Features>* set = &st.pattern;
    // The profile table serves patterns up to 4 in formats 101 to 106, the QTF table patterns up
    // to 5 in format 100. Higher patterns use the microstructure table or the general one.
    if ((f >= 101 && f <= 106 && p <= 4) || (f == 100 && p <= 5)) set = f == 100 ? &st.QTF_pattern : &st.PRF_pattern;
    else if (st.Microstructure_Styles()) set = &st.MIC_pattern;
    Pattern_Features r{0, 0, 0, 1, 1};
    // A pattern number outside the chosen table keeps the fallback record, so the current features
    // are set on every call and nothing remains from the pattern before.
    if (p >= 1 && std::size_t(p) <= set->size()) r = (*set)[std::size_t(p - 1)];
    g.current_color = r.color;
    g.current_marker_type = r.marker;
    g.current_marker_size = r.size;
    g.current_style = r.style;
    g.current_pen_width = r.pen_width;
}

void trace_symbole(Session& s, int type, float size, long color) {
    using LTCX_UI::Marker_Shape;
    Plot_State& g = s.plot;
    // Size 2.5 gives r = 0.005 as a portion of the window. The position is read from x_point and
    // y_point, which the caller sets before each call.
    const double r = 0.002 * size, x = g.x_point, y = g.y_point;
    // Portions across and down differ in pixels: round shapes stay round.
    const double aspect = double(g.target.width) / double(g.target.height);
    switch (type) {
        // Type 3 is a cross and a plus on the same spot, hence the fall through into type 1.
        case 3:
            Add_Mark(s, 1, Marker_Shape::Cross, color, 1.6 * r, 2 * r);
            [[fallthrough]];
        case 1:
            Add_Mark(s, 0, Marker_Shape::Plus, color, 1.6 * r, 2 * r);
            break;
        case 2:
            Add_Mark(s, 1, Marker_Shape::Cross, color, 1.6 * r, 2 * r);
            break;
        case 4:
            // Outlined shapes have no batch and are drawn at once. The marks collected earlier go
            // first to keep the order, and the colour is set afterwards because the flush may
            // change it.
            Flush_Marks(s);
            s.kit.Set_Colour(Colour_Of(color));
            s.kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
            s.kit.Plot_Disc(x, y, r, 1);
            break;
        case 5:
            // In a window of 1200 by 800 the aspect is 1.5. With r = 0.005 the circle is 0.01 wide
            // and 0.015 high, which is 12 pixels both ways.
            Add_Mark(s, 2, Marker_Shape::Filled_Circle, color, 2 * r, 2 * r * aspect);
            break;
        case 6: {
            Flush_Marks(s);
            // In the same window r = 0.005 gives a half width of 0.00333, 4 pixels across, equal
            // to the 4 pixels of r down.
            const double w = r / aspect;  // half width: as wide as high on the screen
            s.kit.Set_Colour(Colour_Of(color));
            s.kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
            s.kit.Rectangle(x - w, y + r, x + w, y - r);
            break;
        }
        case 7:
            Add_Mark(s, 3, Marker_Shape::Filled_Square, color, 2 * r / aspect, 2 * r);
            break;
        case 8:
            // The stroke is 4 * r long and centred on the point. It joins the segments, so a whole
            // row of ticks in one colour goes to the kit in one call.
            Add_Segment(s, color, x, y + 2 * r, x, y - 2 * r);
            break;
        default:
            break;
    }
}

void plot_error_bar(Session& s, double h) {
    const Plot_State& g = s.plot;
    // The batch colour is not looked at here. The caller sets it and must flush before changing
    // it, otherwise the waiting bars would take the new colour. h is expected in window units,
    // already scaled.
    Mark_Batch& b = s.plot.scratch.bars;
    b.style = LTCX_UI::Plot_Style::Error_Bars;
    b.width = 0.005;
    b.x.push_back(g.x_point);
    b.y.push_back(g.y_point);
    b.error.push_back(h);
}

void plot_polygone(Session& s, int count, int p) {
    const Plot_State& g = s.plot;
    if (count <= 0) return;
    LTCX_UI::Polygon_Batch& b = s.plot.scratch.polygons;
    // The batch may already hold other polygons, so the points of this one are counted from here.
    const std::size_t start = b.points.size();
    const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
    const bool skip_excluded = !s.st.excluded.empty() && !Plot_In_Excluded(s);
    for (int i = 0, m = Points(s, p); i < m; ++i) {
        const double x = To_X(g, X[std::size_t(i)]);
        if (!In_Frame_X(g, x)) continue;
        if (skip_excluded && test_zone_exclue(s, i + 1, p)) continue;
        b.points.push_back({x, Clamp_Y(g, To_Y(g, Y[std::size_t(i)]))});
    }
    const std::size_t n = b.points.size() - start;
    // With no point inside the frame nothing has been appended, and the batch can be left as it
    // is.
    if (n == 0) return;
    // Copies and not references: the appends below may move the storage of the vector.
    const LTCX_UI::Point first = b.points[start], last = b.points.back();
    // The outline goes down to the bottom edge under the last point, back under the first and up
    // to it again. Four curve points thus make a polygon of 4 + 3 = 7.
    b.points.push_back({last.x, g.y_bottom_frame});
    b.points.push_back({first.x, g.y_bottom_frame});
    b.points.push_back(first);
    b.counts.push_back(int(n + 3));
    // The fill is whatever colour the kit has selected at this moment, so the caller must set it
    // before calling.
    b.colours.push_back(s.kit.State().colour);
}

void gestion_parties_cachees(Session& s, int p) {
    Plot_State& g = s.plot;
    const bool skip_excluded = !s.st.excluded.empty() && !Plot_In_Excluded(s);
    int count = 0;
    const std::vector<float>& X = Xs(s, p);
    // Counts by the same tests that plot_polygone applies, frame and excluded regions; a count of
    // zero makes that function return at once.
    for (int i = 0, m = Points(s, p); i < m; ++i)
        if (In_Frame_X(g, To_X(g, X[std::size_t(i)])) && !(skip_excluded && test_zone_exclue(s, i + 1, p))) ++count;
    // The area takes the pattern's colour in style 5, the background's
    // (hiding what was drawn before) otherwise.
    s.kit.Set_Colour(g.current_style == 5 ? Colour_Of(g.current_color) : s.st.plot_background);
    plot_polygone(s, count, p);
    // Drawn immediately, so that the area lies under the pattern's own line and markers, which
    // follow.
    Flush_Marks(s);
}

void trace_des_points(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    LTCX_UI::Kit& k = s.kit;
    Draw_Scratch& d = g.scratch;
    const bool four_rows = Four_Row_Profile(s);
    // Single-crystal profiles: markers only, open circles unless chosen.
    if (st.plot_step > 0 && st.single_crystal_prf && !g.user_styles && !st.calc_curve)
        for (std::size_t r = 0; r < 3 && r < st.PRF_pattern.size(); ++r) {
            // This writes into the session's own parameters, so the change outlasts this drawing.
            st.PRF_pattern[r].style = 0;
            if (!g.user_markers) st.PRF_pattern[r].marker = 4, st.PRF_pattern[r].size = 2.5f;
        }
    {
        const std::vector<float>& x1 = Xs(s, 1);
        // The X range of pattern 1 limits the ticks further down. If pattern 1 is empty, the
        // minimum stays above the maximum and ordinary tick positions are all passed over.
        g.x_min_pattern1 = 1.0e9, g.x_max_pattern1 = -1.0e9;
        for (float v : x1) g.x_min_pattern1 = std::min(g.x_min_pattern1, double(v)), g.x_max_pattern1 = std::max(g.x_max_pattern1, double(v));
    }
    const bool regions = !st.excluded.empty();
    For_Each_Pattern(s, [&](int p) {
        if (!Shown(s, p)) return;
        // While one reflection curve is selected, single-crystal profiles draw that curve alone.
        // Four-row profiles draw it together with row 4, the ticks.
        if (g.selected_reflection_drawing && p != g.selected_reflection_curve &&
            (st.single_crystal_prf || (four_rows && p != 4)))
            return;
        if (g.partial_redraw_prf && p != st.current_pattern && !(four_rows && p == 4)) return;
        if ((g.draw_last_pattern_only || g.draw_last_pattern_only_2) && p != st.nb_patterns) return;
        get_plot_features(s, p);
        if (!st.hidden_parts) gestion_parties_cachees(s, p);
        const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
        const int m = Points(s, p);
        const int style = g.current_style;
        if (style >= 1 && style <= 4) {
            k.Set_Line_Style({std::max(1, g.current_pen_width), style == 4 ? LTCX_UI::Line_Pattern::Solid
                                                                            : Pattern_Of_Style(style)});
            long pen = g.current_color;
            bool previous_out = true, started = false;
            double px = 0, py = 0;
            for (int i = 0; i < m; ++i) {
                const double x = To_X(g, X[std::size_t(i)]);
                if (!In_Frame_X(g, x)) continue;
                const double y = Clamp_Y(g, To_Y(g, Y[std::size_t(i)]));
                bool excluded = false;
                if (regions) {
                    excluded = test_zone_exclue(s, i + 1, p) != 0;
                    // The pen is chosen anew only if the previous point lay outside the regions.
                    // With points 1, 4, 5 outside and 2, 3 inside, the steps 1-2, 2-3 and 3-4 take
                    // the region's colour and 4-5 returns to the pattern's, so both edges of the
                    // region belong to it.
                    const long now = previous_out ? Region_Colour(s, p, excluded) : pen;
                    if (now != pen && style != 4) {
                        Flush_Line(s, pen);
                        // The new line starts at the previous point; without it a gap would open
                        // at each change of colour.
                        if (started) d.line_x.push_back(px), d.line_y.push_back(py);
                    }
                    pen = now;
                    previous_out = !excluded;
                }
                if (style == 4) {
                    Add_Segment(s, pen, x, y, x, g.y_bottom_frame);
                } else {
                    d.line_x.push_back(x);
                    d.line_y.push_back(y);
                }
                if (Profile_Row(s, p)) {
                    // These indices count from 1 and are used by trace_zero_difference, which
                    // therefore has to run after this function. Each profile row drawn with lines
                    // or sticks overwrites them.
                    if (!started) g.first_drawn_point = i + 1;
                    g.last_drawn_point = i + 1;
                }
                started = true;
                px = x, py = y;
            }
            if (style == 4)
                Flush_Marks(s);
            else
                Flush_Line(s, pen);
        } else if (style == 5) {
            gestion_parties_cachees(s, p);
        }
        // A size of practically zero means no markers, whatever the marker type is.
        if (std::fabs(g.current_marker_size) > 1.0e-5) {
            k.Set_Line_Style({1, LTCX_UI::Line_Pattern::Solid});
            const bool ticks = four_rows && p == 4;
            for (int i = 0; i < m; ++i) {
                const double X_i = X[std::size_t(i)];
                const double x = To_X(g, X_i);
                if (!In_Frame_X(g, x)) continue;
                if (ticks && !st.tics_out_of_range) {
                    if (X_i < g.x_min_pattern1) continue;
                    // Stopping here, where the lower limit merely skips, relies on the ticks being
                    // sorted by rising X.
                    if (X_i > g.x_max_pattern1) break;
                }
                // Markers are coloured point by point, without the delay used for the line above:
                // the first point after a region already has the pattern's colour.
                long colour = regions ? Region_Colour(s, p, test_zone_exclue(s, i + 1, p) != 0) : g.current_color;
                // The phase colour replaces the one found by the region rule. Phase 2 takes the
                // colour of pattern 2; a phase without a pattern keeps the colour chosen before.
                if (ticks && st.colored_tics && std::size_t(i) < st.H_ref.size()) {
                    const int phase = st.H_ref[std::size_t(i)].phase;
                    if (phase >= 1 && std::size_t(phase) <= st.pattern.size())
                        colour = st.pattern[std::size_t(phase - 1)].color;
                }
                g.x_point = x;
                g.y_point = Clamp_Y(g, To_Y(g, Y[std::size_t(i)]));
                trace_symbole(s, g.current_marker_type, g.current_marker_size, colour);
            }
            Flush_Marks(s);
        }
        // An index of 0 fails the first test in trace_zero_difference, so no line is drawn there.
        if (Rietveld_File(s) && !st.zero_line && p == 3) g.first_drawn_point = g.last_drawn_point = 0;
    });
    if (st.lines_3d) trace_3dlines(s);
    if (st.error_bars) {
        auto bars = [&](int p) {
            if (!Has_Sigma(s, p) || !Shown(s, p)) return;
            const Pattern_Features f =
                std::size_t(p) <= st.pattern.size() ? st.pattern[std::size_t(p - 1)] : Pattern_Features{0, 0, 0, 1, 1};
            const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
            // With sigma_arrays each pattern has its own column; otherwise the first column is
            // used for the one pattern that gets bars, plot_last.
            const std::vector<float>& sig = Column(st.sigY, st.sigma_arrays ? p : 1);
            g.current_color = f.color;
            bool previous_out = true;
            long pen = f.color;
            // No ordinary colour equals -1, so the first bar goes through the change below and
            // sets its line style and colour.
            d.bars.colour = -1;
            for (int i = 0, m = Points(s, p); i < m; ++i) {
                const double x = To_X(g, X[std::size_t(i)]);
                if (!In_Frame_X(g, x)) continue;
                if (regions) {
                    const bool excluded = test_zone_exclue(s, i + 1, p) != 0;
                    if (previous_out) pen = Region_Colour(s, p, excluded);
                    previous_out = !excluded;
                }
                if (pen != d.bars.colour) {
                    // The waiting bars must be drawn with the old pen before width and colour
                    // change. Bars in the pattern's colour use its pen width, those in another
                    // colour a width of 1.
                    Flush_Marks(s);
                    k.Set_Line_Style({pen == f.color ? std::max(1, f.pen_width) : 1, LTCX_UI::Line_Pattern::Solid});
                    d.bars.colour = pen;
                }
                g.x_point = x;
                g.y_point = Clamp_Y(g, To_Y(g, Y[std::size_t(i)]));
                // A point beyond the end of the sigma column gets a bar of length 0.
                const double sigma = std::size_t(i) < sig.size() ? sig[std::size_t(i)] : 0;
                plot_error_bar(s, g.y_scale * sigma);
            }
            Flush_Marks(s);
        };
        if (st.sigma_arrays)
            For_Each_Pattern(s, bars);
        else
            bars(st.plot_last);
    }
}

void trace_3dlines(Session& s) {
    const Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    // The step is at least 1 on either path; a step of 0 would keep the loop below from ending.
    const int step = st.step_3d >= 1 ? int(st.step_3d) : std::max(1, g.lines_3d_step);
    s.kit.Set_Line_Style({std::max(1, g.lines_3d_pen_width), LTCX_UI::Line_Pattern::Solid});
    Draw_Scratch& d = g.scratch;
    const bool skip_excluded = !st.excluded.empty() && !Plot_In_Excluded(s);
    // Each line links the points with the same index i across the patterns. The last plotted
    // pattern sets how far i runs, and patterns with fewer points are left out of the later lines.
    for (int i = 1; i <= Points(s, st.plot_last); i += step) {
        For_Each_Pattern(s, [&](int p) {
            if (i > Points(s, p)) return;
            if (skip_excluded && test_zone_exclue(s, i, p)) return;
            const double x = To_X(g, Xs(s, p)[std::size_t(i - 1)]);
            if (!In_Frame_X(g, x)) return;
            d.line_x.push_back(x);
            d.line_y.push_back(Clamp_Y(g, To_Y(g, Ys(s, p)[std::size_t(i - 1)])));
        });
        // One flush for each i, otherwise the lines of neighbouring points would be joined into
        // one.
        Flush_Line(s, g.color_3d_lines);
    }
}

void trace_zero_difference(Session& s) {
    const Plot_State& g = s.plot;
    const std::vector<float>& X = Xs(s, 3);
    // The indices come from trace_des_points and may be 0, or belong to a row longer than column
    // 3. Both cases end here, before X is read with them.
    if (g.first_drawn_point < 1 || g.last_drawn_point > int(X.size()) || g.first_drawn_point > g.last_drawn_point)
        return;
    const long colour = s.st.PRF_pattern.size() >= 3 ? s.st.PRF_pattern[2].color : 0;
    const double y = To_Y(g, -g.zero_difference_offset);
    s.kit.Set_Line_Style({});
    s.kit.Set_Colour(Colour_Of(colour));
    s.kit.Line(To_X(g, X[std::size_t(g.first_drawn_point - 1)]), y, To_X(g, X[std::size_t(g.last_drawn_point - 1)]), y);
}

void trace_ligne_horizontale(Session& s) {
    const Plot_State& g = s.plot;
    // The stored value is in data units and is converted at each drawing, so the line follows a
    // change of scale. It spans the frame from left to right.
    const double y = To_Y(g, g.horizontal_line_y);
    s.kit.Set_Line_Style({});
    s.kit.Set_Colour({0, 0, 0});
    s.kit.Line(g.x_left_frame, y, g.x_right_frame, y);
}

void trace_ligne_verticale(Session& s) {
    const Plot_State& g = s.plot;
    const double x = To_X(g, g.vertical_line_x);
    s.kit.Set_Line_Style({});
    s.kit.Set_Colour({0, 0, 0});
    s.kit.Line(x, g.y_bottom_frame, x, g.y_top_frame);
}

void filled_polygone(Session& s, int p, int /*count*/, int i_first, int i_last) {
    Plot_State& g = s.plot;
    const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
    // The added curve is kept in the slot after the last pattern, and it may hold fewer than two
    // points or none.
    const int line = s.st.nb_patterns + 1;
    const std::vector<float>&bx = Xs(s, line), &by = Ys(s, line);
    LTCX_UI::Polygon_Batch one;
    // The bounds count from 1 and are cut to the points that exist, so a range reaching beyond the
    // pattern is shortened.
    for (int i = std::max(1, i_first); i <= std::min(i_last, Points(s, p)); ++i) {
        const double x = To_X(g, X[std::size_t(i - 1)]);
        if (In_Frame_X(g, x)) one.points.push_back({x, Clamp_Y(g, To_Y(g, Y[std::size_t(i - 1)]))});
    }
    if (one.points.empty()) return;
    // The straight background the integration keeps as the added curve.
    for (int j = std::min<int>(2, int(std::min(bx.size(), by.size()))); j >= 1; --j)
        one.points.push_back({To_X(g, bx[std::size_t(j - 1)]), Clamp_Y(g, To_Y(g, by[std::size_t(j - 1)]))});
    one.points.push_back(one.points.front());
    // The count includes the repeated first point: 10 curve points, 2 of the background and 1 to
    // close make 13.
    one.counts.push_back(int(one.points.size()));
    one.colours.push_back({192, 192, 192});
    // Kept with the drawing, so repaints show it until the next redraw.
    g.kept_polygons.points.insert(g.kept_polygons.points.end(), one.points.begin(), one.points.end());
    g.kept_polygons.counts.push_back(one.counts.back());
    g.kept_polygons.colours.push_back(one.colours.back());
    // The window and its units are selected here because this area is drawn directly, in addition
    // to being kept for repaints.
    s.kit.Select_Window(LTCX_UI::Main_Window);
    Begin_Plot_Units(s, s.kit.Window_Size(LTCX_UI::Main_Window));
    s.kit.Plot_Polygons(one);
}

}  // namespace Spectrel

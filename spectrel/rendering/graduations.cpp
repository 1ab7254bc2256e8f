// Graduations of both axes, the data values at the frame edges and the
// scales; the frame with its ticks, labels and grid.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;

namespace {

// The step of a window: a small multiple of a power of ten, at least a
// tenth of the range; the window is scaled by tens (k) until that power is
// 10 or more. `truncate` takes the power's exponent by truncation.
struct Step_Choice {
    // The step, the power p and both limits are in the scaled units; divide by 10 to the k to get
    // data units.
    double step, p, vmin, vmax;
    int k;
};
// Needs vmax above vmin. For 20 to 80, a tenth is 6: rounding its exponent gives p = 10 and a step
// of 10, while truncation gives exponent 0, scales once to 200 to 800 and finds a step of 60,
// which is 6 in data units.
Step_Choice Choose_Step(double vmin, double vmax, bool truncate) {
    int k = 0;
    double s = (vmax - vmin) * 0.1;
    auto exponent = [truncate](double v) {
        const double l = std::log10(v);
        return truncate ? std::trunc(l) : std::round(l);  // round: halves away from zero
    };
    // The logarithm needs a positive value; a tenth that has underflowed to zero takes exponent 1
    // and skips the loop.
    double e = s > 0 ? exponent(s) : 1;
    while (e < 1 && k < 40) {
        vmin *= 10, vmax *= 10, ++k;
        s = (vmax - vmin) * 0.1;
        e = exponent(s);
    }
    const double p = std::pow(10.0, e);
    const double q = s / p;
    // The multiple is rounded up, so the step is never below a tenth of the range.
    double m = std::trunc(q);
    if (q != m) m += 1;
    return {m * p, p, vmin, vmax, k};
}

// A window without extent (or not a number) gets one interval of 1 from its
// minimum, not an endless search for a step.
bool Usable_Window(double vmin, double vmax) { return std::isfinite(vmin) && std::isfinite(vmax) && vmax > vmin; }

}  // namespace

Graduations graduations_automatiques(double vmin, double vmax) {
    // The interval starts at the minimum if that is finite, otherwise at 0.
    if (!Usable_Window(vmin, vmax)) return {1, 1, std::isfinite(vmin) ? vmin : 0, (std::isfinite(vmin) ? vmin : 0) + 1};
    const Step_Choice c = Choose_Step(vmin, vmax, false);
    Graduations g;
    g.step = c.step;
    // The start is rounded down to a multiple of p, not of the step. For 1200 to 25000 the step is
    // 3000 and p is 1000, so the graduations start at 1000 and 8 intervals reach 25000.
    g.first = c.p * std::floor(c.vmin / c.p);
    // The small subtraction stops rounding noise in an exact quotient from adding an empty
    // interval at the end.
    g.n = std::max(1, int(std::ceil((c.vmax - g.first) / c.step - 1e-9)));
    g.last = g.first + g.n * g.step;
    // Undoes the scaling: 0 to 2 is scaled twice to 0 to 200, where the step is 20, and comes back
    // as 0.2.
    const double f = std::pow(10.0, c.k);
    g.step /= f, g.first /= f, g.last /= f;
    return g;
}

// The user's first graduation is kept; the intervals cover the window.
Graduations new_graduations_automatiques(double vmin, double vmax, double first) {
    if (!Usable_Window(vmin, vmax) || !std::isfinite(first)) return {1, 1, first, first + 1};
    const Step_Choice c = Choose_Step(vmin, vmax, true);
    Graduations g;
    const double f = std::pow(10.0, c.k);
    g.step = c.step / f;
    g.first = first;
    g.n = std::max(1, int(std::ceil((vmax - first) / g.step - 1e-9)));
    g.last = first + g.n * g.step;
    return g;
}

// Sets the graduations, the values at the frame edges and then the scales that To_X and To_Y use.
// The data limits and the frame's size must be up to date before the call.
void new_graduations(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    struct Axis {
        bool automatic, min_auto, max_auto;
        // The references write straight into the plot state; the plain members are copies taken as
        // input.
        int& n;
        double &step, &first, &last, min_user, max_user, lo, hi, &origin, &end;
    };
    Axis axes[2] = {{g.x_grad_auto, g.x_grad_min_auto, g.x_grad_max_auto, g.nb_x_grad, g.x_grad_step, g.x_first_grad,
                     g.x_last_grad, g.x_grad_min_user, g.x_grad_max_user, st.Xmin, st.Xmax, g.x_origin, g.x_end},
                    {g.y_grad_auto, g.y_grad_min_auto, g.y_grad_max_auto, g.nb_y_grad, g.y_grad_step, g.y_first_grad,
                     g.y_last_grad, g.y_grad_min_user, g.y_grad_max_user, st.Ymin, st.Ymax, g.y_origin, g.y_end}};
    for (Axis& a : axes) {
        const bool y_axis = &a == &axes[1];
        if (!a.automatic) {
            // At least one interval, as the step is found by dividing by this count.
            a.n = std::max(1, a.n);
            a.first = a.min_auto ? a.lo : a.min_user;
            a.last = a.max_auto ? a.hi : a.max_user;
            a.step = (a.last - a.first) / a.n;
        } else {
            Graduations r;
            if (a.min_auto) {
                r = graduations_automatiques(a.lo, a.hi);
                // Counts read best as multiples of the step through 0
                // (0, 3000, 6000), not as steps from the power below the
                // lowest count (1000, 4000, 7000).
                if (y_axis && Usable_Window(a.lo, a.hi) && r.step > 0) {
                    // With counts from 1200 to 25000 the step of 3000 now starts at 0 instead of
                    // 1000, and the intervals are counted again: 9 of them, up to 27000.
                    r.first = r.step * std::floor(a.lo / r.step + 1e-9);
                    r.n = std::max(1, int(std::ceil((a.hi - r.first) / r.step - 1e-9)));
                    r.last = r.first + r.n * r.step;
                }
            } else {
                r = new_graduations_automatiques(a.lo, a.hi, a.min_user);
            }
            // A user maximum at or below the first graduation is passed over, as no interval would
            // fit.
            if (!a.max_auto && a.max_user > r.first) {
                // The user's last graduation is kept: whole steps up to it.
                r.n = std::max(1, int(std::floor((a.max_user - r.first) / r.step + 1e-9)));
                // The last value need not fall on a step: from 0 by 3000 with a maximum of 10000
                // there are 3 intervals, and the last graduation drawn from the step is at 9000.
                r.last = a.max_user;
            }
            a.step = r.step, a.n = r.n, a.first = r.first, a.last = r.last;
        }
        // An automatic end puts the frame edge on a graduation; an end fixed by the user keeps the
        // edge at the data limit.
        a.origin = a.min_auto ? a.first : a.lo;
        a.end = a.max_auto ? a.last : a.hi;
    }
    // Comes after the loop because it needs the final edges: a frame 0.8 wide over 20 to 100 gives
    // 0.01 per data unit.
    g.x_scale = g.frame_width_used / (g.x_end - g.x_origin);
    g.y_scale = g.frame_height / (g.y_end - g.y_origin);
}

// Without decimals the value is cut toward zero, so 2.9 gives "2" and -0.5 gives "0", where a
// format of no decimals would round.
std::string Graduation_Label(double v, int decimals) {
    char t[64];
    if (decimals == 0)
        std::snprintf(t, sizeof t, "%ld", long(std::trunc(v)));
    else
        std::snprintf(t, sizeof t, "%.*f", decimals, v);
    return t;
}

// Takes the largest need among all n + 1 graduations, so that the labels of an axis share one
// number of decimals. The narrowing to float drops the far digits left by double arithmetic.
int Graduation_Decimals(double first, double step, int n, int limit) {
    int d = 0;
    for (int i = 0; i <= n; ++i) d = std::max(d, determ_format(float(first + i * step), limit));
    return d;
}

namespace {

// The line is at least one pixel wide whatever the portion, so a width of 0 can't hide it; callers
// test for 0 themselves.
void Pen(Session& s, const LTCX_UI::Colour& c, double portion) {
    s.kit.Set_Colour(c);
    s.kit.Set_Line_Style({Portion_Pixels(s.plot, portion), LTCX_UI::Line_Pattern::Solid});
}

// A tick at x inward from the enabled bottom and top sides.
void X_Tick(Session& s, double x, double length) {
    const Plot_State& g = s.plot;
    if (g.frame_bottom_side) s.kit.Line(x, g.y_bottom_frame, x, g.y_bottom_frame - length);
    if (g.frame_top_side) s.kit.Line(x, g.y_top_frame, x, g.y_top_frame + length);
}
void Y_Tick(Session& s, double y, double length) {
    const Plot_State& g = s.plot;
    if (g.frame_left_side) s.kit.Line(g.x_left_frame, y, g.x_left_frame + length, y);
    if (g.frame_right_side) s.kit.Line(g.x_right_frame, y, g.x_right_frame - length, y);
}

}  // namespace

// Draws from the stored graduations, so new_graduations has to run first. It also leaves the left
// end of the Y labels in x_min_y_labels.
void new_trace_cadre(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    LTCX_UI::Kit& k = s.kit;
    const LTCX_UI::Colour frame = st.frame_colour;
    Pen(s, frame, 0.001 * g.frame_pen_width);
    if (g.frame_pen_width != 0) {
        if (g.frame_top_side) k.Line(g.x_left_frame, g.y_top_frame, g.x_right_frame, g.y_top_frame);
        if (g.frame_right_side) k.Line(g.x_right_frame, g.y_top_frame, g.x_right_frame, g.y_bottom_frame);
        if (g.frame_bottom_side) k.Line(g.x_right_frame, g.y_bottom_frame, g.x_left_frame, g.y_bottom_frame);
        if (g.frame_left_side) k.Line(g.x_left_frame, g.y_bottom_frame, g.x_left_frame, g.y_top_frame);
    }
    // X.
    const long x_colour = LTCX_UI::RGB_Number(st.text_colours[3]), y_colour = LTCX_UI::RGB_Number(st.text_colours[4]);
    const int xd = Graduation_Decimals(g.x_first_grad, g.x_grad_step, g.nb_x_grad, 4);
    const Axis_Layout xa{g.x_first_grad, g.x_grad_step, g.nb_x_grad, g.x_grad_min_auto && g.x_grad_max_auto,
                         g.frame_width_used, st.Xmin, g.x_range_plot};
    const double x_interval = xa.Interval();
    for (int i = 0; i <= g.nb_x_grad; ++i) {
        const double d = xa.Offset(i), x = g.x_left_frame + d, v = xa.Value(i);
        if (g.x_major_tick_width != 0) {
            Pen(s, frame, 0.001 * g.x_major_tick_width);
            // Grid lines cross the whole frame and ignore the side switches, which X_Tick obeys.
            if (g.x_grid)
                k.Line(x, g.y_bottom_frame, x, g.y_bottom_frame - g.frame_height);
            else
                X_Tick(s, x, 0.0025 * g.x_major_tick_length);
        }
        // Minor ticks are laid backward from graduation i into the interval before it, so
        // graduation 0 has none. A count of 5 divides the interval in five and draws four ticks; 1
        // means no division.
        if (i >= 1 && g.nb_x_minor != 1 && g.x_minor_tick_width != 0) {
            Pen(s, frame, 0.001 * g.x_minor_tick_width);
            for (int m = 1; m < g.nb_x_minor; ++m)
                X_Tick(s, x - double(m) / g.nb_x_minor * x_interval, 0.0025 * g.x_minor_tick_length);
        }
        if (st.write_X_graduations) {
            use_font(s, g.x_grad_font, 0);
            const std::string t = Graduation_Label(v, xd);
            // Centres the label by estimate, taking 0.01 per character: three characters start
            // 0.015 left of the tick.
            Write_Text(s, x - 0.01 * double(t.size()) * 0.5, g.y_bottom_frame + 0.02, t, x_colour);
        }
    }
    // The loop covers the intervals between graduations; this adds the ticks outside the first and
    // the last one.
    if (g.nb_x_minor != 1 && g.x_extra_minor_tics && g.x_minor_tick_width != 0) draw_extra_minor_tics(s, 'x', x_interval);
    // Y.
    const int yd = Graduation_Decimals(g.y_first_grad, g.y_grad_step, g.nb_y_grad, 4);
    const Axis_Layout ya{g.y_first_grad, g.y_grad_step, g.nb_y_grad, g.y_grad_min_auto && g.y_grad_max_auto,
                         g.frame_height, st.Ymin, g.y_range_plot};
    const double y_interval = ya.Interval();
    const int point_size = g.y_grad_font.size;
    // Starts at the frame, and stays there if no label is written; each label can only move it
    // left.
    g.x_min_y_labels = g.x_left_frame;
    for (int i = 0; i <= g.nb_y_grad; ++i) {
        const double h = ya.Offset(i), y = g.y_bottom_frame - h, v = ya.Value(i);
        // A negative value can lose its label here, but its ticks are still drawn below.
        if (st.write_Y_graduations && (v >= 0 || st.write_y_negative_graduations)) {
            use_font(s, g.y_grad_font, 0);
            const std::string t = Graduation_Label(v, yd);
            // The estimate from the point size holds on a large window; on a
            // small one the number would run into the frame: it then ends
            // where its measured width says.
            const double measured = g.x_left_frame - 0.01 - k.Text_Extent(t).x;
            // The smaller x is the one further left, so the estimate holds until the measured text
            // needs more room. Five characters at 10 points are estimated to start 0.045 left of
            // the frame.
            const double x = g.measure_y_labels
                                 ? measured
                                 : std::min(measured, g.x_left_frame - 0.02 - 0.0005 * double(t.size()) * point_size);
            g.x_min_y_labels = std::min(g.x_min_y_labels, x);
            Write_Text(s, x, y - 0.015, t, y_colour);
        }
        if (g.y_major_tick_width != 0) {
            Pen(s, frame, 0.001 * g.y_major_tick_width);
            if (g.y_grid)
                k.Line(g.x_left_frame, y, g.x_left_frame + g.frame_width_used, y);
            else
                Y_Tick(s, y, 0.0025 * g.y_major_tick_length);
        }
        if (i >= 1 && g.nb_y_minor != 1 && g.y_minor_tick_width != 0) {
            Pen(s, frame, 0.001 * g.y_minor_tick_width);
            // h is measured upward from the bottom, so the fraction is taken off h before the turn
            // to window y.
            for (int m = 1; m < g.nb_y_minor; ++m)
                Y_Tick(s, g.y_bottom_frame - (h - double(m) / g.nb_y_minor * y_interval), 0.0025 * g.y_minor_tick_length);
        }
    }
    if (g.nb_y_minor != 1 && g.y_extra_minor_tics && g.y_minor_tick_width != 0) draw_extra_minor_tics(s, 'y', y_interval);
}

// w is the length of one interval in window units, as the caller's layout gives it, not in data
// units.
void draw_extra_minor_tics(Session& s, char axis, double w) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    if (axis == 'x') {
        Pen(s, st.frame_colour, 0.001 * g.x_minor_tick_width);
        const double len = 0.0025 * g.x_minor_tick_length;
        auto f = [&](double v) { return (v - st.Xmin) / g.x_range_plot * g.frame_width_used; };
        for (int m = 1; m < g.nb_x_minor; ++m) {
            // Steps left from the first graduation; positions outside the frame are skipped.
            const double x = g.x_left_frame + f(g.x_first_grad) - w * m / g.nb_x_minor;
            if (x >= g.x_left_frame) X_Tick(s, x, len);
        }
        // Steps right from the last graduation. The positions only grow, so the first one outside
        // ends the loop.
        for (int m = 1; m < g.nb_x_minor; ++m) {
            const double x = g.x_left_frame + f(g.x_last_grad) + w * m / g.nb_x_minor;
            if (x > g.x_right_frame) break;
            X_Tick(s, x, len);
        }
        return;
    }
    Pen(s, st.frame_colour, 0.001 * g.y_minor_tick_width);
    const double len = 0.0025 * g.y_minor_tick_length;
    // Offsets are counted from Ymax, so a value below it is negative: half the range down gives
    // minus half the frame height, and subtracting that from the top lands in the middle.
    auto f = [&](double v) { return (v - st.Ymax) / g.y_range_plot * g.frame_height; };
    // Below the first graduation window y increases, so these ticks run down until the bottom of
    // the frame.
    for (int m = 1; m < g.nb_y_minor; ++m) {
        const double y = g.y_top_frame - f(g.y_first_grad) + w * m / g.nb_y_minor;
        if (y > g.y_bottom_frame) break;
        Y_Tick(s, y, len);
    }
    // Above the last graduation they run up until the top.
    for (int m = 1; m < g.nb_y_minor; ++m) {
        const double y = g.y_top_frame - f(g.y_last_grad) - w * m / g.nb_y_minor;
        if (y < g.y_top_frame) break;
        Y_Tick(s, y, len);
    }
}

}  // namespace Spectrel

// The plot as an HPGL file in plotter units, in one pen: the frame with its
// ticks and graduation labels, the patterns (markers, lines, sticks, error
// bars) in the screen's order, the extra lines, the legends, the list of
// the plotted files and the reflection labels.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/export_parts.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

namespace {

using namespace Export_Parts;
using LTCX_Format::Fmt_F;

// A coordinate: F6.0, held where the field has room.
std::string Hp(double v) { return Fmt_F(std::clamp(v, -9999.0, 99999.0), 6, 0); }
// Moves with the pen up, which sets the starting point for the next stroke or label.
std::string Pu(double x, double y) { return " PU" + Hp(x) + "," + Hp(y); }
// Draws from wherever the pen is, so the position before it matters.
std::string Pd(double x, double y) { return " PD" + Hp(x) + "," + Hp(y); }
// Character 3 is HPGL's default end-of-label mark; without it the plotter would print the records
// that follow as text.
std::string Label(std::string_view t) { return " LB " + std::string(LTCX_Text::Stripped(t)) + "\x03;"; }

}  // namespace

// The frame is centred on x = 6000 and has a fixed height. With 0.7 of the width used it is 9000
// wide, from 1500 to 10500. The two scales stay 0 here and must be filled in by the caller.
Hp_Frame Hp_Geometry(double frame_width_used) {
    Hp_Frame f;
    f.width = 9000.0 * frame_width_used * double(1.0f / 0.7f);
    f.height = 5300;
    f.left = 6000 - 0.5 * f.width, f.right = f.left + f.width;
    f.bottom = 1200, f.top = 6500;
    return f;
}

// Returns the marker as text, one record per line, and an empty string for an unknown marker
// number. Strokes reach 20 plotter units per unit of size from the centre, so size 4 gives 80 each
// way.
std::string trace_symbole_hp(int marker, float size, int style, double x, double y) {
    const double r = 20.0 * size;
    std::string t;
    auto put = [&t](const std::string& l) { t += l + "\n"; };
    auto plus = [&] { put(Pu(x - r, y)), put(Pd(x + r, y)), put(Pu(x, y - r)), put(Pd(x, y + r)); };
    auto cross = [&] { put(Pu(x - r, y - r)), put(Pd(x + r, y + r)), put(Pu(x - r, y + r)), put(Pd(x + r, y - r)); };
    switch (marker) {
        case 1: plus(); break;
        case 2: cross(); break;
        // The upright and the diagonal strokes together make an eight-armed star.
        case 3: plus(), cross(); break;
        // CI draws a circle around the pen's position, and WG below fills a wedge of 360 degrees,
        // a full disc, so both start from the centre.
        case 4: put(Pu(x, y)), put(" CI " + Fmt_F(r, 6, 2) + ";"); break;
        case 5: put(Pu(x, y)), put(" WG " + Fmt_F(r, 6, 2) + ", 0, 360; "); break;
        // ER and RR take the opposite corner relative to the pen, hence the start at the lower
        // left and sides of 2r; ER draws the outline and RR fills.
        case 6: put(Pu(x - r, y - r)), put(" ER" + Fmt_F(2 * r, 6, 2) + "," + Fmt_F(2 * r, 6, 2)); break;
        case 7: put(Pu(x - r, y - r)), put(" RR" + Fmt_F(2 * r, 6, 2) + "," + Fmt_F(2 * r, 6, 2)); break;
        case 8: put(Pu(x, y - 2 * r)), put(Pd(x, y + 2 * r)); break;
        default: return t;
    }
    // For the line style the pen returns to the centre of the marker. Markers 4 and 5 need no
    // move, since CI and WG leave the pen where they began.
    if (style == 1 && marker != 4 && marker != 5) put(Pu(x, y));
    return t;
}

namespace {

// A thin front to the stream, which it holds by reference and must not outlive. Text starts at the
// current pen position and in the last direction set, so callers place the pen first; a direction
// stays in force until the other is written.
struct Hp_Writer {
    std::ostream& w;
    void Up(double x, double y) const { w << Pu(x, y) << '\n'; }
    void Down(double x, double y) const { w << Pd(x, y) << '\n'; }
    void Segment(double x0, double y0, double x1, double y1) const { Up(x0, y0), Down(x1, y1); }
    void Text(std::string_view t) const { w << Label(t) << '\n'; }
    void Horizontal() const { w << " DI1.0000, 0.0000; \n"; }
    void Vertical() const { w << " DI0.0000, 1.0000; \n"; }
};

}  // namespace

// Draws the minor ticks that the loops between graduations cannot reach, at both ends of one axis.
// They point 40 units inward, on the frame sides that are switched on; an axis other than "x" or
// "y" draws nothing.
void draw_hp_extra_minor_tics(Session& s, const Hp_Frame& f, std::ostream& w, std::string_view axis, double step) {
    const Plot_State& g = s.plot;
    const Hp_Writer p{w};
    const bool x = axis == "x";
    if (!x && axis != "y") return;
    const Extra_Minor_Ticks t = x ? Extra_Minor_Places(s, axis, f.left, f.right, f.width, step)
                                  : Extra_Minor_Places(s, axis, f.bottom, f.top, f.height, step);
    for (const std::vector<double>* side : {&t.before, &t.after})
        for (double v : *side) {
            if (x) {
                if (g.frame_bottom_side) p.Segment(v, f.bottom, v, f.bottom + 40);
                if (g.frame_top_side) p.Segment(v, f.top, v, f.top - 40);
            } else {
                if (g.frame_left_side) p.Segment(f.left, v, f.left + 40, v);
                if (g.frame_right_side) p.Segment(f.right, v, f.right - 40, v);
            }
        }
}

// Draws the outline, then the X and the Y graduations. It also sets the horizontal direction and
// the character size, which the later legends rely on.
void trace_cadre_hp(Session& s, const Hp_Frame& f, std::ostream& w) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const Hp_Writer p{w};
    p.Up(f.left, f.bottom);
    p.Down(f.left, f.top), p.Down(f.right, f.top), p.Down(f.right, f.bottom), p.Down(f.left, f.bottom);
    p.Horizontal();
    w << " SI 0.285, 0.375\n";
    // X: ticks of 80 units (40 the minor ones) on both sides, or the grid.
    const int xd = Graduation_Decimals(g.x_first_grad, g.x_grad_step, g.nb_x_grad, 4);
    const Axis_Layout xa{g.x_first_grad, g.x_grad_step, g.nb_x_grad, g.x_grad_min_auto && g.x_grad_max_auto,
                         f.width, st.Xmin, g.x_range_plot};
    const double x_step = xa.Interval();
    for (int i = 0; i <= g.nb_x_grad; ++i) {
        const double x = f.left + xa.Offset(i);
        if (g.x_grid) p.Segment(x, f.bottom, x, f.top);
        else p.Segment(x, f.bottom, x, f.bottom + 80), p.Segment(x, f.top, x, f.top - 80);
        if (st.write_X_graduations) {
            const std::string t = Graduation_Label(xa.Value(i), xd);
            // A label starts at the pen, so it is shifted left by 100 units per character: "12.5"
            // starts 400 left of its tick.
            p.Up(x - 100 * double(t.size()), f.bottom - 500);
            p.Text(t);
        }
        // The count is of intervals, so 5 gives four ticks, and 1 gives none. They are set
        // backwards from graduation i towards the one before, which is why the first graduation
        // has none.
        if (g.nb_x_minor != 1 && i >= 1)
            for (int k = 1; k < g.nb_x_minor; ++k) {
                const double xk = x - double(k) / g.nb_x_minor * x_step;
                p.Segment(xk, f.bottom, xk, f.bottom + 40), p.Segment(xk, f.top, xk, f.top - 40);
            }
    }
    // The loop above fills only the gaps between graduations; the stretches out to the frame's
    // ends are done here.
    if (g.nb_x_minor != 1 && g.x_extra_minor_tics && g.x_minor_tick_width != 0)
        draw_hp_extra_minor_tics(s, f, w, "x", x_step);
    // Y: the labels take as many decimals as their values need (up to 8).
    const int yd = Graduation_Decimals(g.y_first_grad, g.y_grad_step, g.nb_y_grad, 8);
    const Axis_Layout ya{g.y_first_grad, g.y_grad_step, g.nb_y_grad, g.y_grad_min_auto && g.y_grad_max_auto,
                         f.height, st.Ymin, g.y_range_plot};
    const double y_step = ya.Interval();
    for (int j = 0; j <= g.nb_y_grad; ++j) {
        const double y = f.bottom + ya.Offset(j), v = ya.Value(j);
        if (g.y_grid) p.Segment(f.left, y, f.right, y);
        else p.Segment(f.left, y, f.left + 80, y), p.Segment(f.right - 80, y, f.right, y);
        // Labels below zero need their own setting; their ticks are drawn in either case.
        if (st.write_Y_graduations && (v >= 0 || st.write_y_negative_graduations)) {
            const std::string t = Graduation_Label(v, yd);
            // Longer labels start further left, so that they stay clear of the frame.
            p.Up((f.left - 250) - 100 * double(t.size()), y - 50);
            p.Text(t);
        }
        if (g.nb_y_minor != 1 && j >= 1)
            for (int k = 1; k < g.nb_y_minor; ++k) {
                const double yk = y - double(k) / g.nb_y_minor * y_step;
                p.Segment(f.left, yk, f.left + 40, yk), p.Segment(f.right - 40, yk, f.right, yk);
            }
    }
    if (g.nb_y_minor != 1 && g.y_extra_minor_tics && g.y_minor_tick_width != 0)
        draw_hp_extra_minor_tics(s, f, w, "y", y_step);
}

// Each shown pattern gets its markers first, then its line or sticks. Error bars follow in a
// second pass, after all the patterns.
void plot_hp(Session& s, const Hp_Frame& f, std::ostream& w) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const Hp_Writer out{w};
    // Filled by the drawn test below, and good only right after it returned true; a hidden point
    // leaves the values of an earlier one.
    double x, y;
    // Refers to the slot's columns without copying them, so these must not be resized during the
    // walk. The count is the shorter of the two, which keeps the index inside both.
    struct Walk {
        const std::vector<float>&X, &Y;
        int n;
    };
    auto walk_of = [&](int p) {
        const std::vector<float>&X = Column(st.X, p), &Y = Column(st.Y, p);
        return Walk{X, Y, int(std::min(X.size(), Y.size()))};
    };
    // Point i (from 0) of pattern p: not hidden and inside the frame's
    // width, its y held inside the frame's height.
    auto drawn = [&](const Walk& k, int p, int i) {
        // Export_Hidden counts points from 1, the walk from 0.
        if (Export_Hidden(s, i + 1, p, false)) return false;
        x = (k.X[std::size_t(i)] - g.x_origin) * f.x_scale + f.left;
        // A point too high or too low is drawn on the frame's edge, while one outside the width is
        // left out.
        y = std::clamp((k.Y[std::size_t(i)] - g.y_origin) * f.y_scale + f.bottom, f.bottom, f.top);
        return x >= f.left && x <= f.right;
    };
    Draw::For_Each_Pattern(s, [&](int p) {
        if (!Draw::Shown(s, p)) return;
        // Loads this pattern's marker and style into the shared plot state, so it must come before
        // the current_ values are read.
        get_plot_features(s, p);
        const Walk k = walk_of(p);
        if (std::fabs(g.current_marker_size) > 0.00001)
            for (int i = 0; i < k.n; ++i)
                if (drawn(k, p, i)) {
                    g.x_point = x, g.y_point = y;
                    w << trace_symbole_hp(g.current_marker_type, g.current_marker_size, g.current_style, x, y);
                }
        // The first drawn point is reached with the pen up. Points left out later do not lift it,
        // so the line runs straight across their gap.
        if (g.current_style == 1) {
            bool first = true;
            for (int i = 0; i < k.n; ++i)
                if (drawn(k, p, i)) (first ? out.Up(x, y) : out.Down(x, y)), first = false;
        } else if (g.current_style == 4) {
            for (int i = 0; i < k.n; ++i)
                if (drawn(k, p, i)) out.Segment(x, y, x, f.bottom);
        }
    });
    if (!st.error_bars) return;
    auto bars = [&](int p) {
        if (!Draw::Has_Sigma(s, p) || !Draw::Shown(s, p)) return;
        const Walk k = walk_of(p);
        // With a single sigma array its values are taken from slot 1, whichever pattern the bars
        // belong to.
        const std::vector<float>& sig = Column(st.sigY, st.sigma_arrays ? p : 1);
        for (int i = 0; i < k.n; ++i) {
            if (!drawn(k, p, i)) continue;
            // Sigma is a height in data units, so it takes the Y scale but no origin; a missing
            // one gives a bar of no height.
            const double h = (std::size_t(i) < sig.size() ? sig[std::size_t(i)] : 0.0f) * f.y_scale;
            out.Segment(x, y - h, x, y + h);
            out.Segment(x - 25, y + h, x + 25, y + h);
            out.Segment(x - 25, y - h, x + 25, y - h);
        }
    };
    // A single sigma array serves one pattern, the one in plot_last.
    if (st.sigma_arrays)
        Draw::For_Each_Pattern(s, bars);
    else
        bars(st.plot_last);
}

// The order of the texts matters because the direction carries over: the X legend uses the
// horizontal one left by the frame, the Y legend turns it, and whatever comes next must turn it
// back.
void ecrire_texte_hp(Session& s, const Hp_Frame& f, std::ostream& w) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const Hp_Writer p{w};
    const std::string x_legend = Trim(st.x_legend), y_legend = Trim(st.y_legend);
    if (!x_legend.empty()) p.Up(f.left + 0.75 * f.width, f.bottom - 1000), p.Text(x_legend);
    if (!y_legend.empty()) {
        p.Up(f.left - (st.write_X_graduations ? 1500 : 500), f.bottom + 0.9 * f.height - 150 * double(y_legend.size()) * 0.5);
        p.Vertical();
        p.Text(y_legend);
    }
    // Cut to 48 characters before trimming, so leading blanks count towards the limit if there are
    // some.
    const std::string title = Trim(std::string_view(st.main_title).substr(0, std::min<std::size_t>(48, st.main_title.size())));
    if (!title.empty()) {
        p.Horizontal();
        // Centred by taking 125 units per character: a title of 9 gives 1125 / 2 = 562 in whole
        // numbers, and starts that far left of the middle.
        p.Up(f.left + 0.5 * f.width - double((125 * int(title.size())) / 2), f.top + 0.075 * f.height);
        p.Text(title);
    }
    if (g.write_file_names) {
        // The title has already restored the horizontal direction when there is one; this covers a
        // Y legend without a title.
        if (!y_legend.empty() && title.empty()) p.Horizontal();
        auto header = [&](const std::string& name) {
            p.Up(f.right - 2200, f.top - 400);
            p.Text(Trim(std::filesystem::path(Trim(name)).filename().string()) + ":");
        };
        if (Draw::Rietveld_File(s)) header(st.prf_file_name.empty() ? st.file_name : st.prf_file_name);
        else if (Draw::Profile_Format(s) == 100 || st.qtf_loaded) header(st.short_name);
        // Grows by 250 for each shown pattern, so the titles stand 750, 1000 and so on below the
        // frame's top, and hidden patterns leave no gap.
        double offset = 0;
        Draw::For_Each_Pattern(s, [&](int q) {
            if (!Draw::Shown(s, q)) return;
            offset += 250;
            p.Up(f.right - 2000, f.top - 500 - offset);
            p.Text(File_Of(st, q).title);
        });
    }
    // The frame's edges and scales are passed in plotter units, so the places come back ready for
    // the pen.
    if (g.write_hkl_text || g.write_positions)
        for (const Reflection_Text& r : Reflection_Texts(s, f.left, f.right, f.bottom, f.x_scale, f.y_scale)) {
            p.Up(r.x, r.y);
            p.Vertical();
            p.Text(r.label);
        }
}

// Sets up the scales, then writes the frame, the patterns, the extra lines and the texts. The
// texts come last, since they may leave the direction vertical.
void Write_Hpgl(Session& s, std::ostream& w) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Hp_Frame f = Hp_Geometry(g.frame_width_used);
    // Converts the screen's scales by the ratio of the frame sizes: with 0.7 of the width used and
    // 0.007 per data unit, a 9000-wide frame gets 90 plotter units per data unit. The used width
    // and the frame height must not be 0.
    f.x_scale = g.x_scale / g.frame_width_used * f.width, f.y_scale = g.y_scale / g.frame_height * f.height;
    const Hp_Writer p{w};
    // IN resets the plotter and SP1 takes pen 1, so this must precede every other record.
    w << " IN; PS4;SP1;RO 0;\n";
    trace_cadre_hp(s, f, w);
    plot_hp(s, f, w);
    if (st.zero_line) {
        const std::vector<float>& X = Column(st.X, 3);
        // The drawn points count from 1; the test keeps both ends inside slot 3, and an empty slot
        // gets no line.
        if (g.first_drawn_point >= 1 && g.first_drawn_point <= g.last_drawn_point && g.last_drawn_point <= int(X.size())) {
            // This is the place of the value minus the offset: with an offset of 200 and an origin
            // of -500, it lies 300 data units above the bottom.
            const double y = f.bottom - (g.zero_difference_offset + g.y_origin) * f.y_scale;
            auto page_x = [&](int i) { return (X[std::size_t(i - 1)] - g.x_origin) * f.x_scale + f.left; };
            p.Segment(page_x(g.first_drawn_point), y, page_x(g.last_drawn_point), y);
        }
    }
    if (g.horizontal_line) {
        const double y = (g.horizontal_line_y - g.y_origin) * f.y_scale + f.bottom;
        p.Segment(f.left, y, (g.x_end - g.x_origin) * f.x_scale + f.left, y);
    }
    if (g.vertical_line) {
        const double x = (g.vertical_line_x - g.x_origin) * f.x_scale + f.left;
        p.Segment(x, f.bottom, x, (g.y_end - g.y_origin) * f.y_scale + f.bottom);
    }
    if (st.single_crystal_prf && g.plot_f2obs_f2calc && st.y_equals_x_line) p.Segment(f.left, f.bottom, f.right, f.top);
    ecrire_texte_hp(s, f, w);
}

// Asks for the name, writes the plot and then announces it. The success message, the log entry and
// the launch follow only a successful commit.
void create_hpgl_file(Session& s) {
    Spectrel_Params& st = s.st;
    auto& last = st.command_file_names[133];
    const std::string path = Ask_Export_Path(s, "Select a file name to save as .HGL file:", "HPGL file|*.HGL;*.HPGL|",
                                             last, st.working_directory, ".HGL");
    if (path.empty()) return;
    // Kept as the name the next call will propose, even if the write then fails.
    last = path;
    Split_Name(path, st.selected_file, st.working_directory);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Error opening the " + path + " file: " + out.Error() + " !", "Spectrel message:");
    Write_Hpgl(s, out.Stream());
    // Write_Hpgl returns no status, so a failed write is reported from here.
    if (!out.Commit()) return Box(s, "! Error writing the " + path + " file: " + out.Error() + " !", "Spectrel message:");
    Box(s, "HPGL " + st.selected_file + " file has been created", "Spectrel message:");
    if (st.log_file_on) write_log_file(s, " > Save current plot as a HPGL file: " + st.selected_file);
    Call(s, "launch_appli", "HGL");
}

}  // namespace Spectrel

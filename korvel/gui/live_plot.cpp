/*
 * Turns the tables of one pattern into a picture of observed, calculated and difference curves.
 * PLOT_CYCLE drives the rest: PLOT_RANGE stores limits in Plot_State, PLOT_SETUP hands them to the
 * kit as plot units, and PLOT_PATTERN draws in those units, so limits must be set before anything
 * is drawn. Pattern numbers count from 1: the point, setup and pattern tables are indexed with n -
 * 1, while the shell tables take n itself.
 */
#include "gui/live_plot.hpp"

#include <algorithm>
#include <cmath>

#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "output/profile_layouts.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;
using namespace LTCX_UI;

namespace {

// Colours are packed with red in the lowest byte, green in the next and blue in the third: 32768
// is 128 * 256, a green of half strength.
constexpr long Red = 255, Green = 32768, Blue = 16711680, White = 16777215, Black = 0;

// The columns of pattern n; none when the run left no points for it (a
// failed run, or arrays not sized for this pattern).
struct Pattern_Columns {
    // These point into the job's work arrays and own nothing, so they hold only while those arrays
    // stay allocated and are not resized. With npts == 0 they are null.
    const float *txv = nullptr, *y = nullptr, *yc = nullptr;
    int npts = 0;
};

Pattern_Columns Columns(const Job_State& job, int n) {
    Pattern_Columns c;
    const Point_Arrays& p = job.work.point;
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const std::size_t rows = p.TXV.extent[0];
    // A count of zero or less is refused first, so the casts to std::size_t never see a negative
    // npts. The three arrays must agree in rows because one offset serves them all.
    if (npts <= 0 || !p.TXV.allocated || !p.Y.allocated || !p.YC.allocated || std::size_t(npts) > rows ||
        std::size_t(n) > p.TXV.extent[1] || p.Y.extent[0] != rows || p.YC.extent[0] != rows ||
        std::size_t(n) > p.Y.extent[1] || std::size_t(n) > p.YC.extent[1])
        return c;
    // The points of a pattern lie together, one pattern after another: with 64 rows, pattern 2
    // starts at element 64.
    c.txv = p.TXV.data.data() + rows * std::size_t(n - 1);
    c.y = p.Y.data.data() + rows * std::size_t(n - 1);
    c.yc = p.YC.data.data() + rows * std::size_t(n - 1);
    c.npts = npts;
    return c;
}

bool Integrated_Form(const Job_State& job, int n) {
    return job.kvc.Cry > 0 || job.shell.INTEGRATED_DATA[std::size_t(n)];
}

// If all intensities are negative, PLOT_YMIN is 0 and PLOT_YMAX lies below it; the last checks in
// PLOT_RANGE then lift the maximum to 1.
void Whole_Pattern(const Pattern_Columns& c, Plot_State& plot) {
    if (c.npts == 0) {
        plot.PLOT_XMIN = 0, plot.PLOT_XMAX = 1, plot.PLOT_YMIN = 0, plot.PLOT_YMAX = 1;
        return;
    }
    const auto [xlo, xhi] = std::minmax_element(c.txv, c.txv + c.npts);
    const auto [ylo, yhi] = std::minmax_element(c.y, c.y + c.npts);
    plot.PLOT_XMIN = *xlo, plot.PLOT_XMAX = *xhi;
    plot.PLOT_YMIN = std::max(0.0f, *ylo), plot.PLOT_YMAX = *yhi;
}

}  // namespace

// std::clamp needs job.npatt to be at least 1.
int Plotted_Pattern(const Job_State& job) { return std::clamp(job.kvc.Pattern_to_plot, 1, job.npatt); }

void PLOT_RANGE(const Job_State& job, Plot_State& plot) {
    const int n = Plotted_Pattern(job);
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const Pattern_Columns c = Columns(job, n);
    if (Integrated_Form(job, n)) {
        float lo = 3.4028235e38f, hi = -3.4028235e38f, ymax = -1.0e10f;
        for (int i = 0; i < c.npts; ++i) {
            lo = std::min(lo, c.txv[i]);
            hi = std::max(hi, c.txv[i]);
            ymax = std::max(ymax, c.y[i]);
        }
        // The margin keeps the outermost markers off the frame: points from 10 to 20 give limits
        // of 9.98 and 20.02.
        plot.PLOT_XMIN = lo - 0.02, plot.PLOT_XMAX = hi + 0.02;
        plot.PLOT_YMIN = 0, plot.PLOT_YMAX = ymax;
        // Without points lo and hi still hold their inverted starting values, so the limits just
        // stored must be replaced.
        if (c.npts == 0) Whole_Pattern(c, plot);
    } else {
        double xmin = 1.0e10, xmax = -1.0e10, ymin = 1.0e10, ymax = -1.0e10;
        if (c.npts > 0) {
            const std::span<const float> x(c.txv, std::size_t(c.npts));
            // Positions count from 1. With points at 10, 11, ..., 20 and limits 12.5 to 17.5, the
            // loop runs from point 3 (x = 12) to point 8 (x = 17), so the point just below the low
            // limit still takes part in ymin.
            const int i1 = std::max(1, LTCX_Math_General::Locate_R(x, c.npts, pf.Plot_Low));
            const int i2 = std::min(c.npts, LTCX_Math_General::Locate_R(x, c.npts, pf.Plot_High));
            for (int i = i1; i <= i2; ++i) {
                xmin = std::min(xmin, double(c.txv[i - 1]));
                xmax = std::max(xmax, double(c.txv[i - 1]));
                ymin = std::min(ymin, double(c.y[i - 1]));
            }
            ymin = std::max(ymin, 0.0);
            const int nex = std::clamp(pf.Nex, 0, IEXCL);
            for (int j = 0; j < nex; ++j) {
                const double lo = pf.Exc_Low[std::size_t(j)], hi = pf.Exc_High[std::size_t(j)];
                // Only a region that covers an end of the range moves that end. For a range of 10
                // to 20, a region 18.5 to 25 lowers xmax to 18.5, one of 5 to 12.5 raises xmin to
                // 12.5, and one of 14 to 15 changes neither.
                if (xmin >= lo) xmin = std::max(xmin, hi);
                if (xmax >= lo && xmax <= hi) xmax = lo;
            }
            xmax = std::min(xmax, double(pf.Plot_High));
            xmin = std::max(xmin, double(pf.Plot_Low));
            // The maximum needs its own pass that skips excluded points: a value of 1000 inside a
            // region would otherwise flatten the rest of the curve. The minimum above was taken
            // over excluded points too.
            for (int i = i1; i <= i2; ++i)
                if (!pf.Excluded(c.txv[i - 1])) ymax = std::max(ymax, double(c.y[i - 1]));
        }
        plot.PLOT_XMIN = xmin, plot.PLOT_XMAX = xmax, plot.PLOT_YMIN = ymin, plot.PLOT_YMAX = ymax;
        // Nothing left to show in the chosen range: the whole pattern is
        // better than an empty frame with limits of 1e10.
        if (!(xmin < xmax) || !(ymin <= ymax)) Whole_Pattern(c, plot);
    }
    // Equal limits, as from a single point or a constant intensity, would leave a range of no
    // width and a step of 0. A lone point at x = 15 gets the range 15 to 16.
    if (!(plot.PLOT_XMIN < plot.PLOT_XMAX)) plot.PLOT_XMAX = plot.PLOT_XMIN + 1;
    if (!(plot.PLOT_YMIN < plot.PLOT_YMAX)) plot.PLOT_YMAX = plot.PLOT_YMIN + 1;
    plot.PLOT_YSTEP = 0.08 * (plot.PLOT_YMAX - plot.PLOT_YMIN);
}

void PLOT_SETUP(Kit& kit, const Plot_State& plot) {
    kit.Select_Window(plot.PLOT_WINDOW);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Clear();
    kit.Set_Plot_Area(0.15, 0.85, 0.15, 0.85);
    // The space below the data holds the reflection marks and the difference curve. For
    // intensities from 10 to 20 the step is 0.8 and the units run from 7.6 to 20.8.
    kit.Set_Plot_Units(plot.PLOT_XMIN, plot.PLOT_XMAX, plot.PLOT_YMIN - 3 * plot.PLOT_YSTEP,
                       plot.PLOT_YMAX + plot.PLOT_YSTEP);
}

void Reflection_Marks(const Job_State& job, const Plot_State& plot, std::vector<Segment>& marks) {
    marks.clear();
    const int n = Plotted_Pattern(job);
    const Reflection_Arrays& r = job.work.refl;
    int nr = 0;
    // The reflections of all phases share one list per pattern, so the sum over phases is its
    // length; the phase of an entry comes from its code, not from its place.
    for (int ph = 1; ph <= NPHT; ++ph) nr += job.data.NREF(ph, n);
    if (!r.IREFS.allocated || !r.REFS.allocated || std::size_t(n) > r.IREFS.extent[1] ||
        std::size_t(n) > r.REFS.extent[2] || r.REFS.extent[1] < 4)
        return;
    nr = std::min(nr, int(std::min(r.IREFS.extent[0], r.REFS.extent[0])));
    const int np = std::max(job.kvc.Nph, 0);
    // The divisor is at least 4, so that one or two phases do not get overlong marks. With two
    // phases and a step of 0.8, h is 0.2: phase 1 spans 0.2 to 0.6 below PLOT_YMIN and phase 2
    // spans 0.4 to 0.8.
    const double h = plot.PLOT_YSTEP / std::max(np + 1, 4);
    for (int j = 1; j <= nr; ++j) {
        const float x = r.REFS(std::size_t(j - 1), 1, std::size_t(n - 1));
        // The stored position decides whether a reflection is shown, with both limits excluded;
        // the mark itself is drawn at the position computed below.
        if (!(x > plot.PLOT_XMIN && x < plot.PLOT_XMAX)) continue;
        const int p = Decode_Reflection(r.IREFS(std::size_t(j - 1), std::size_t(n - 1))).phase;
        const double at = Prf_Reflection_Position(job, n, j);
        marks.push_back({at, plot.PLOT_YMIN - p * h, at, plot.PLOT_YMIN - (p + 2) * h});
    }
}

std::string Plot_Caption(const Job_State& job, int counter) {
    const int n = Plotted_Pattern(job);
    const std::string name =
        std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)])) + std::string(Trimmed(job.shell.DATA_EXT[std::size_t(n)]));
    const float temp = job.setup.pattern[std::size_t(n - 1)].SAMPLE_TEMP;
    const float chi2 = job.setup.agreement[std::size_t(n - 1)].A.Chi2;
    std::string caption;
    // This case comes first, so function evaluations are reported even when a temperature is set.
    // Numbers have fixed widths, which keeps the text from shifting between cycles.
    if (job.kvc.Cry == 3)
        caption = "Function evaluations: " + Fmt_I(counter, 10) + std::string(11, ' ') + name;
    else if (temp > 1.0e-6f)
        caption = "Temperature: " + Fmt_F(temp, 8, 2) + "    Cycle:" + Fmt_I(counter, 3) + "     Chi2:" +
                  Fmt_F(chi2, 10, 3) + name;
    else
        caption = "Cycle:" + Fmt_I(counter, 3) + "     Chi2:" + Fmt_F(chi2, 10, 3) + name;
    return caption;
}

void PLOT_PATTERN(Kit& kit, const Job_State& job, Plot_State& plot, bool redraw) {
    const int n = Plotted_Pattern(job);
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const Pattern_Columns c = Columns(job, n);
    const std::span<const float> x(c.txv, std::size_t(c.npts)), y(c.y, std::size_t(c.npts));
    // The zero level of the difference curve, two steps below the data: 8.4 for intensities from
    // 10 to 20.
    const double zero = plot.PLOT_YMIN - 2 * plot.PLOT_YSTEP;
    // A negative Ipr sends integrated data to the profile branch below, so this flag and the next
    // are never both true.
    const bool integrated = Integrated_Form(job, n) && pf.Ipr >= 0;
    const bool profile_of_integrated = pf.Ipr < 0 && job.kvc.Cry != 0;

    kit.Select_Window(plot.PLOT_WINDOW);
    // The image of the previous drawing is released first, or each cycle would leave one behind.
    // The new one takes the window's present size.
    if (plot.PLOT_BITMAP) kit.Destroy_Image(plot.PLOT_BITMAP);
    plot.PLOT_BITMAP = kit.Create_Image(kit.Window_Size(plot.PLOT_WINDOW));
    kit.Select_Image(plot.PLOT_BITMAP);
    kit.Clear();
    kit.Set_Text_Size(0.004, 0.005);

    kit.Plot_Data({x, y, Plot_Style::Markers, Colour_From_RGB(Red)});
    plot.calc.resize(std::size_t(c.npts));
    plot.diff.resize(std::size_t(c.npts));
    if (integrated) {
        for (int i = 0; i < c.npts; ++i) plot.diff[std::size_t(i)] = float(c.y[i] - c.yc[i] + zero);
        kit.Plot_Data({x, std::span<const float>(c.yc, std::size_t(c.npts)), Plot_Style::Markers, Colour_From_RGB(Black)});
        kit.Plot_Data({x, plot.diff, Plot_Style::Markers, Colour_From_RGB(Blue)});
        kit.Set_Colour_RGB(Blue);
        const Segment zero_line{plot.PLOT_XMIN, zero, plot.PLOT_XMAX, zero};
        kit.Plot_Segments(std::span<const Segment>(&zero_line, 1));
    } else {
        for (int i = 0; i < c.npts; ++i) {
            // The same b goes into both curves: what raises the calculation lowers the difference.
            // With y = 12, yc = 6, b = 1 and zero = 8.4, calc is 7 and diff is 13.4. POINT_INDEX
            // counts points from 1.
            const float b = redraw || profile_of_integrated ? 0.0f : POINT_INDEX(job, i + 1, n);
            plot.calc[std::size_t(i)] = c.yc[i] + b;
            plot.diff[std::size_t(i)] = float(c.y[i] - c.yc[i] - b + zero);
        }
        kit.Plot_Data({x, plot.calc, Plot_Style::Lines, Colour_From_RGB(Black)});
        kit.Plot_Data({x, plot.diff, Plot_Style::Lines, Colour_From_RGB(Blue)});
        if (!profile_of_integrated) {
            Reflection_Marks(job, plot, plot.marks);
            kit.Set_Colour_RGB(Green);
            kit.Plot_Segments(plot.marks);
            kit.Set_Fill(Fill_Mode::Solid);
            kit.Set_Colour_RGB(White);
            const int nex = std::clamp(pf.Nex, 0, IEXCL);
            for (int j = 0; j < nex; ++j) {
                const double lo = pf.Exc_Low[std::size_t(j)], hi = pf.Exc_High[std::size_t(j)];
                if (hi <= plot.PLOT_XMIN || lo >= plot.PLOT_XMAX) continue;
                // The masks are painted after curves and marks, to cover them over the full
                // height, and before the axes, which stay visible. Each is clipped to the plotted
                // range.
                kit.Plot_Rectangle(std::max(plot.PLOT_XMIN, lo), plot.PLOT_YMIN - 3 * plot.PLOT_YSTEP,
                                   std::min(plot.PLOT_XMAX, hi), plot.PLOT_YMAX + plot.PLOT_YSTEP);
            }
            kit.Set_Fill(Fill_Mode::Outline);
        }
    }

    kit.Set_Colour_RGB(Black);
    kit.Set_Text_Size(0.013333, 0.04);
    kit.Plot_Axes({plot.PLOT_YMIN - 3 * plot.PLOT_YSTEP, plot.PLOT_XMIN, Axis_Style::Ticks_And_Numbers});
    if (integrated) kit.Axis_Titles("sin(Theta)/Lambda", "Intensity (arb. units)");
    else if (pf.Uni == 0) kit.Axis_Titles("2Theta", "Intensity (arb. units)");
    else if (pf.Uni == 1) kit.Axis_Titles("TOF (usec)", "Intensity (arb. units)");
    else if (pf.Uni == 2) kit.Axis_Titles("Energy (KeV)", "");
    plot.PLOT_CAPTION = Plot_Caption(job, plot.counter);
    kit.Plot_Title(plot.PLOT_CAPTION);

    kit.Select_Window(plot.PLOT_WINDOW);
    kit.Copy_Image(plot.PLOT_BITMAP, plot.PLOT_WINDOW);
    // Where the data stand in the window, for a user played by a script.
    kit.Set_Data_Axes_Of_Plot(plot.PLOT_WINDOW);
}

void PLOT_CYCLE(Kit& kit, const Job_State& job, Plot_State& plot, int n) {
    // Limits are computed once per run, so the scale does not jump from cycle to cycle while
    // intensities change.
    if (!plot.PLOT_READY || plot.PLOT_REDO) {
        PLOT_RANGE(job, plot);
        PLOT_SETUP(kit, plot);
        plot.PLOT_READY = true;
        plot.PLOT_REDO = false;
    }
    // A call with n = 0 prepares the window without drawing a cycle.
    if (n < 1) return;
    plot.counter = n;
    PLOT_PATTERN(kit, job, plot, false);
}

}  // namespace Korvel

// The plot-group file (.sgf) of the anomalous differences, its layout and
// the resampling of a curve onto an equidistant grid.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/pending_writers.hpp"
#include "output/profile_layouts.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Put_F;

// Y serves as input and output: its first n_in values belong to the abscissas X, and afterwards
// its first n values belong to x0, x0 + dx and so on. The bracket index i only moves forward, so X
// must ascend and dx must not be negative. A grid start below X[0] matches no bracket, so i runs
// to the end and the whole grid gets the last value; Anomalous_Grid prevents this by starting at
// the larger of the two first abscissas.
void RESAMPLE_LINEAR(int n_in, std::span<const float> X, std::span<float> Y, float x0, float dx, int n,
                     std::vector<float>& scratch) {
    // The results are collected apart from Y because later grid points still interpolate between
    // the old values of Y.
    scratch.assign(std::size_t(std::max(n, 0)), 0.0f);
    int i = 1;
    for (int j = 1; j <= n; ++j) {
        // Each abscissa is computed afresh from x0, so rounding errors do not add up along the
        // grid.
        const float x = x0 + float(j - 1) * dx;
        while (i <= n_in - 1 && !(X[std::size_t(i - 1)] <= x && x <= X[std::size_t(i)])) ++i;
        float v = n_in > 0 ? Y[std::size_t(n_in - 1)] : 0.0f;   // past the last bracket: the last value
        if (i <= n_in - 1) {
            const float xa = X[std::size_t(i - 1)], xb = X[std::size_t(i)];
            const float ya = Y[std::size_t(i - 1)], yb = Y[std::size_t(i)];
            // Between X 1 and 2 with Y 10 and 20, x = 1.25 gives 10 + 0.25 * 10 / 1 = 12.5.
            v = ya + (x - xa) * (yb - ya) / (xb - xa);
        }
        scratch[std::size_t(j - 1)] = v;
    }
    // Y must hold at least n elements for the copy; whatever it holds beyond n ends as zero, not
    // as old input.
    std::fill(Y.begin(), Y.end(), 0.0f);
    std::copy(scratch.begin(), scratch.end(), Y.begin());
}

// Elements 2, 1 and 0 form the date in that order, the last with four digits, and elements 4 to 6
// the time; element 3 is passed over.
std::string Sgf_Date_Line(const Date_Values& dv) {
    return "# " + Fmt_I(dv[2], 2, 2) + "-" + Fmt_I(dv[1], 2, 2) + "-" + Fmt_I(dv[0], 4, 4) + "  at " + Fmt_I(dv[4], 2, 2) +
           ":" + Fmt_I(dv[5], 2, 2) + ":" + Fmt_I(dv[6], 2, 2);
}

// Builds the whole file in memory, so the caller hands over one finished text. Header and curve
// descriptions start with "#", and only the point lines between them do not.
std::string Sgf_File_Text(const Sgf_Layout& g) {
    std::string s = "\n# .SGF (Spectrel Graphics file) created by Korvel:\n" + g.date_line + "\n#\n";
    s += "# X SPACE:           1  0\n";
    s += "# MAIN LEGEND TEXT:  " + std::string(LTCX_Text::Trimmed(g.main_legend)) + '\n';
    s += "# X LEGEND TEXT   : " + g.x_legend + '\n';
    s += "# Y LEGEND TEXT   : " + g.y_legend + '\n';
    // The limits of any size, as the points below: after a blank, never asterisks.
    const auto F = [](double v) { return LTCX_Format::Fmt_F_Wide(v, 14, 6); };
    // Both limit lines carry the same pair twice, followed by two integers that are always 1.
    s += "# XMIN XMAX: " + F(g.xmin) + F(g.xmax) + F(g.xmin) + F(g.xmax) + Fmt_I(1, 4) + Fmt_I(1, 4) + '\n';
    s += "# YMIN YMAX: " + F(g.ymin) + F(g.ymax) + F(g.ymin) + F(g.ymax) + Fmt_I(1, 4) + Fmt_I(1, 4) + '\n';
    s += "# X AND Y GRADUATIONS:   6  8  5  5\n";
    s += "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1\n";
    s += "# GRID (X and Y):            0  0\n";
    s += "# FRAME FEATURES:           0.70    3    3    1    4    3\n";
    s += "# DRAW ERROR BARRS       :  N\n";
    s += "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)\n";
    s += "# X LEGEND COLOR         :  RGB(  0,  0,  0)\n";
    s += "# Y LEGEND COLOR         :  RGB(  0,  0,  0)\n";
    s += "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)\n";
    s += "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)\n";
    s += "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)\n";
    s += "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)\n";
    s += "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)\n";
    s += "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)\n";
    s += "# NUMBER OF PATTERNS:" + Fmt_I(long(g.curves.size()), 13) + "          \n";
    for (std::size_t c = 0; c < g.curves.size(); ++c) {
        const Sgf_Curve& k = g.curves[c];
        s += "#" + std::string(128, '-') + '\n';
        s += "# >>>>>>>> PATTERN #: " + Fmt_I(long(c + 1), 6) + '\n';
        s += "#        FILE NAME  : " + k.file_name + '\n';
        s += "#            TITLE  : " + k.title + '\n';
        s += "#  NUMBER OF POINTS : " + Fmt_I(long(k.y.size()), 10) + '\n';
        s += "#            MARKER : " + k.marker + '\n';
        s += "#              SIZE : " + k.size + '\n';
        s += "#          RGBCOLOR : " + k.rgb + '\n';
        s += "#             STYLE : " + k.style + '\n';
        s += "#         PEN WIDTH : 1\n";
        s += "#        DATA: X Y  \n";
        // The number of y values decides how many points are written. An abscissa missing from
        // g.abscissa is computed from the grid: x0 0.1 and dx 0.002 put the point j = 2 at 0.104.
        for (std::size_t j = 0; j < k.y.size(); ++j) {
            // A time of flight beyond F10.6 or a count beyond F14.6 takes
            // the columns it needs after a blank, never asterisks.
            LTCX_Format::Put_F_Wide(s, j < g.abscissa.size() ? g.abscissa[j] : g.x0 + float(j) * g.dx, 10, 6);
            LTCX_Format::Put_F_Wide(s, k.y[j], 14, 6);
            s += '\n';
        }
    }
    return s + "# END OF FILE \n";
}

// For a job "abc", patterns 1 and 2 give "abc_12", 12 and 1 give "abc_12_1", and 1 and 21 give
// "abc_1_21". The caller adds the extension.
std::string Anomalous_File_Base(const Job_State& job, int a, int b) {
    // "_" between the numbers once either has two digits, so that 12 and 1
    // never meet 1 and 21.
    const std::string sep = a >= 10 || b >= 10 ? "_" : "";
    return std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + "_" + std::to_string(a) + sep + std::to_string(b);
}

// Turns pattern p, counted from 1, into curves over 2 sin(theta)/lambda with the
// Lorentz-polarisation factor divided out, so that patterns measured at different wavelengths can
// be subtracted.
Lp_Curves Lp_Corrected(const Job_State& job, int p, bool background) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    const std::size_t col = std::size_t(p - 1);
    const int np = job.setup.pattern[col].NPTS;
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, p)], K = pf.Rpolarz;
    constexpr float deg = float(std::numbers::pi / 180.0);
    Lp_Curves c;
    // A pattern without points gives empty curves, which Anomalous_Grid turns away before anything
    // reads their first or last element.
    c.s.resize(std::size_t(std::max(np, 0)));
    c.obs.resize(c.s.size());
    c.calc.resize(c.s.size());
    const auto& P = job.work.point;
    for (int k = 1; k <= np; ++k) {
        const std::size_t q = std::size_t(k - 1);
        // TXV holds 2theta in degrees: 60.1 with a zero shift of 0.1 gives theta = 30.
        const float th = (P.TXV(q, col) - zero) * 0.5f;
        const float s = std::sin(th * deg), co = std::cos(th * deg);
        // This is cos(2theta), obtained from the sine already at hand.
        const float u = 1.0f - 2.0f * s * s;
        // The factor is (1 - K + K cos^2(2theta)) / (2 sin^2(theta) cos(theta)). With K = 0 and
        // theta = 30 it is 0.5 / (0.8660 * 0.25) = 2.309.
        const float lp = 0.5f / (co * s * s) * (1.0f - K + K * u * u);
        c.s[q] = 2.0f * s / pf.Lambda1;
        // Only the observed value can have the background taken off; the calculated one is divided
        // as it is stored.
        c.obs[q] = (P.Y(q, col) - (background ? BACKGROUND_AT_POINT(job, k, p) : 0.0f)) / lp;
        c.calc[q] = P.YC(q, col) / lp;
        c.sum_calc += c.calc[q];
    }
    return c;
}

// Sets up the common grid, or reports why there is none and returns false; the caller must then
// not use dx. The grid has as many points as the longer curve.
bool Anomalous_Grid(Job_State& job, const Lp_Curves& a, const Lp_Curves& b, float& x0, float& dx, int& n,
                    std::string_view file) {
    n = int(std::max(a.s.size(), b.s.size()));
    // This has to come before front() and back(), which need a non-empty curve, and it keeps n - 1
    // below from being zero.
    if (a.s.size() < 2 || b.s.size() < 2) {
        WRITE_MESSAGE(job, " => No anomalous difference file " + std::string(file) + ": fewer than 2 points");
        return false;
    }
    // The larger start and the smaller end bound the range both curves cover. Curves over 0.1 to
    // 0.9 and 0.2 to 1.0 share 0.2 to 0.9, and 701 points then give a step of 0.001.
    x0 = std::max(a.s.front(), b.s.front());
    const float xe = std::min(a.s.back(), b.s.back());
    // Written as a negation so that a NaN limit is refused as well.
    if (!(x0 < xe)) {
        WRITE_MESSAGE(job, " => No anomalous difference file " + std::string(file) +
                               ": the patterns do not overlap in 2sin(theta)/lambda");
        return false;
    }
    dx = (xe - x0) / float(n - 1);
    return true;
}

// Corrects both patterns, scales A to B, brings all four curves onto one grid and writes the
// differences A minus B. Without a common grid no file is written.
void WRITE_ANOMALOUS_DIFF_SGF(Job_State& job, int A, int B) {
    const std::string name = Anomalous_File_Base(job, A, B) + ".sgf";
    Lp_Curves a = Lp_Corrected(job, A, true), b = Lp_Corrected(job, B, true);
    float x0 = 0, dx = 0;
    int n = 0;
    if (!Anomalous_Grid(job, a, b, x0, dx, n, name)) return;
    if (a.sum_calc == 0.0f) {
        WRITE_MESSAGE(job, " => Warning: the calculated intensities of pattern " + std::to_string(A) +
                               " sum to 0; no normalisation in " + name);
    } else {
        // The scale comes from the calculated sums over each full pattern, not just the overlap:
        // sums of 200 for A and 100 for B halve both curves of A.
        const float f = b.sum_calc / a.sum_calc;
        for (float& v : a.obs) v *= f;
        for (float& v : a.calc) v *= f;
    }
    const std::size_t nn = std::size_t(n);
    std::vector<float> scratch, oa(nn), ob(nn), ca(nn), cb(nn);
    // The copy fits because n is the larger of the two sizes. The true length goes along as n_in,
    // so the zeros behind a shorter curve are never interpolated.
    auto resample = [&](const Lp_Curves& c, const std::vector<float>& in, std::vector<float>& out) {
        std::copy(in.begin(), in.end(), out.begin());
        RESAMPLE_LINEAR(int(in.size()), c.s, out, x0, dx, n, scratch);
    };
    resample(a, a.obs, oa);
    resample(b, b.obs, ob);
    resample(a, a.calc, ca);
    resample(b, b.calc, cb);
    std::string date, time;
    DATE_TIME_TEXT(job, date, time);
    Sgf_Layout g;
    g.date_line = Sgf_Date_Line(job.run.DATE_VALUES);
    g.main_legend = job.kvc.Title;
    g.x_legend = "SinTheta/Lambda (1/Angtr.)";
    g.y_legend = "Dif-Intensity (a.u.)";
    g.x0 = x0;
    g.dx = dx;
    g.xmin = x0;
    g.xmax = std::min(a.s.back(), b.s.back());
    const std::string na(LTCX_Text::Trimmed(job.shell.CODEFIL[std::size_t(A)]));
    const std::string nb(LTCX_Text::Trimmed(job.shell.CODEFIL[std::size_t(B)]));
    // The loops below fill these curves by position: 0 observed, 1 calculated, 2 their difference.
    g.curves = {{" Observed: " + na + " minus " + nb, " Delta{Yobs(res)-Yobs(nres)} ", "4", "1.0", "RGB(  0,  0,255)", "0", {}},
                {" Calculated: " + na + " minus " + nb, " Delta{Ycal(res)-Ycal(nres)}", "4", "0.0", "RGB(  0,  0,  0) ", "1", {}},
                {" Difference: " + na + " minus " + nb, " Difference {Delta(obs)-Delta(cal)}", "4", "0.0", "RGB(255,  0,  0) ",
                 "1", {}}};
    float m = 1.0e30f, dmin = 1.0e30f, ymax = -1.0e30f;
    for (int j = 0; j < n; ++j) {
        const float dO = oa[std::size_t(j)] - ob[std::size_t(j)], dC = ca[std::size_t(j)] - cb[std::size_t(j)];
        g.curves[0].y.push_back(dO);
        g.curves[1].y.push_back(dC);
        m = std::min(m, dO);
        dmin = std::min(dmin, dO - dC);
        ymax = std::max(ymax, dO);
    }
    // Needs its own loop, since the shift uses the final minimum m of the observed differences.
    // With m = -10 the difference curve moves down by 12, clear of the observed one's zero line.
    for (int j = 0; j < n; ++j) g.curves[2].y.push_back(g.curves[0].y[std::size_t(j)] - g.curves[1].y[std::size_t(j)] + 1.2f * m);
    // The lower limit follows the shifted difference curve, so it carries the same shift.
    g.ymin = dmin + 1.2f * m;
    g.ymax = ymax;
    Write_Run_Output(job, name, Sgf_File_Text(g));
}

}  // namespace Korvel

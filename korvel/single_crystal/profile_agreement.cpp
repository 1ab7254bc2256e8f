#include "single_crystal/profile_agreement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "state/bounds.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

namespace {

// The terms of the sums of a run of points, formed for a whole run at once
// (their quotients and roots in vector lanes) and summed point by point.
constexpr int Term_Run = 256;
struct Point_Terms {
    double yo[Term_Run], yc[Term_Run], net[Term_Run], abs_d[Term_Run], wd2[Term_Run], wyo2[Term_Run],
        wnet2[Term_Run], inv[Term_Run], deviance[Term_Run], c[Term_Run];
    bool bragg[Term_Run];
};

// The terms of points first .. first + n - 1 (0-based, n at most Term_Run):
// the quotients in single precision (the data are reals), the differences
// in double; `log_term` the logarithm of each point's deviance term. The
// run goes through vector lanes: every quotient is formed, the summing
// pass drops those of negligible values (the file is built without errno
// for the roots alone; the values are those of the plain expressions).
KORVEL_SIMD_CLONES void Form_Terms(const float* Y, const float* VAR, const float* YC, const float* BK,
                                   const float* log_term, int n, Point_Terms& p) {
#pragma omp simd
    for (int j = 0; j < n; ++j) {
        const double yo = Y[j], b = BK[j], yc = double(YC[j]) + b, d = yo - yc, net = yo - b;
        // A point without a positive variance (a weight from a calculated
        // count of 0) has no weight, as in the normal equations.
        const float wf = VAR[j] > 0.0f ? 1.0f / VAR[j] : 0.0f;
        const double w = wf;
        p.yo[j] = yo;
        p.yc[j] = yc;
        p.net[j] = net;
        p.abs_d[j] = std::abs(d);
        p.wd2[j] = d * d * w;
        p.wyo2[j] = yo * yo * w;
        p.wnet2[j] = net * net * w;
        p.inv[j] = double(1.0f / float(yc));
        p.deviance[j] = yo * double(log_term[j]) - d;
        p.c[j] = d * double(std::sqrt(wf));
    }
}

// Sums of one pass in double; stored as the table's reals at the end.
struct Sums {
    double ydif = 0, residual = 0, ycal = 0, yobs = 0, wyobs2 = 0, deviance = 0, inv_yc = 0, ynet = 0, wynet2 = 0;
    void Add(const Point_Terms& p, int j) {
        inv_yc += p.inv[j];
        deviance += p.deviance[j];
        residual += p.wd2[j];
        ydif += p.abs_d[j];
        yobs += p.yo[j];
        wyobs2 += p.wyo2[j];
        ycal += p.yc[j];
        ynet += p.net[j];
        wynet2 += p.wnet2[j];
    }
};

// The running sums of the pass over the points, in the points' order.
struct Pass_Sums {
    Sums all, no_bragg;
    double dw = 0, dw_bragg = 0, c_prev = 0, cb_prev = 0;
    double sa = 0, sb = 0, sc_prev = 0;   // Scor's block sums
    bool in_run = false;
    long long counted = 0, counted_bragg = 0;
};

// Adds points i0 .. i0 + n - 1 (1-based, none excluded), their terms in `p`:
// first every point (its negligible quotients dropped in `p`), then the
// background-only points and the Bragg points apart. Each loop keeps its
// own sums in registers.
Pass_Sums Add_Points(Pass_Sums s, Point_Terms& p, int i0, int n, const std::int64_t* KR, std::int64_t max_reflx,
                     const unsigned char* bragg, bool want_scor) {
    Sums all = s.all;
    double dw = s.dw, c_prev = s.c_prev;
    long long counted = s.counted;
    for (int j = 0; j < n; ++j) {
        const double c = p.c[j];
        if (++counted > 1) dw += (c - c_prev) * (c - c_prev);
        c_prev = c;
        // 1/yc, or 0 when |yc| <= 1e-10 (such a point adds nothing to DevC).
        const bool tiny_yc = std::abs(p.yc[j]) <= 1.0e-10;
        p.inv[j] = tiny_yc ? 0.0 : p.inv[j];
        p.deviance[j] = tiny_yc || std::abs(p.yo[j]) <= 1.0e-10 ? 0.0 : p.deviance[j];
        all.Add(p, j);
        const std::int64_t kr = KR[i0 + j - 1];
        p.bragg[j] = bragg ? bragg[i0 + j - 1] != 0 : kr != 0 && kr != max_reflx;
    }
    s.all = all;
    s.dw = dw;
    s.c_prev = c_prev;
    s.counted = counted;
    Sums no_bragg = s.no_bragg;
    for (int j = 0; j < n; ++j) {
        if (!p.bragg[j]) {
            no_bragg.Add(p, j);
            continue;
        }
        // Successive differences of the Bragg points alone, excluded and
        // background-only points stepped over.
        const double c = p.c[j];
        if (++s.counted_bragg > 1) s.dw_bragg += (c - s.cb_prev) * (c - s.cb_prev);
        s.cb_prev = c;
        if (want_scor && i0 + j >= 2) {
            const double q = s.sc_prev * s.sc_prev;
            if (s.sc_prev * c > 0.0) {
                if (!s.in_run) {
                    s.sa += s.sb * s.sb;
                    s.sb = 0.0;
                    s.in_run = true;
                }
                const double sq = std::sqrt(2.0 * M_PI * (c * c + q));
                const double rho = sq / (2.0 + sq);
                s.sb += std::abs(s.sc_prev) * rho;
                s.sa += q * (1.0 - rho * rho);
            } else {
                s.sa += s.sb * s.sb;
                s.sb = std::abs(s.sc_prev);
                s.in_run = false;
            }
            s.sc_prev = c;
        }
    }
    s.no_bragg = no_bragg;
    return s;
}

// A ratio whose denominator is zero (no points, no Bragg points) is 0: the
// table is printed in listings and CIF files, where a NaN would stand.
double Percent(double num, double den) { return den != 0.0 ? 100.0 * num / den : 0.0; }
double Percent_Root(double num, double den) { return den > 0.0 ? 100.0 * std::sqrt(num / den) : 0.0; }

// The point positions of a limit: by the constant step, or by bisection in TXV.
int Position(const Job_State& job, const Pattern_Points& pts, int n, float limit) {
    if (pts.Constant_Step && pts.Step_X != 0.0f)
        return int(std::trunc((double(limit) - pts.First_X) / pts.Step_X + 1.5));
    const auto& txv = job.work.point.TXV;
    const std::size_t col = std::size_t(n - 1) * txv.extent[0];
    return LTCX_Math_General::Locate_R(std::span<const float>(txv.data.data() + col, std::size_t(pts.NPTS)), pts.NPTS,
                                       limit);
}

}  // namespace

void Record_Pattern_Points(Job_State& job, int pattern) {
    const std::size_t col = std::size_t(pattern - 1);
    const Setup_Pattern& sp = job.setup.pattern[col];
    Pattern_Points& pts = job.profile_agreement.points[col];
    const auto& txv = job.work.point.TXV;
    pts.NPTS = sp.NPTS;
    pts.Constant_Step = sp.CONST_STEP == 1;
    pts.First_X = txv.allocated && sp.NPTS > 0 ? txv.data[col * txv.extent[0]] : job.patt.pattern[col].Thmin;
    pts.Step_X = job.patt.pattern[col].Step;
}

void CALC_SCOR(Job_State& job, int pattern, int cycle, int final_mark) {
    Profile_Agreement& row = job.profile_agreement.row[std::size_t(pattern - 1)];
    const Pattern_Points& pts = job.profile_agreement.points[std::size_t(pattern - 1)];
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(pattern - 1)];
    const auto& pa = job.work.point;
    const int max_reflx = job.dims.MaxREFLX;
    const std::size_t col = std::size_t(pattern - 1);
    const int npts = std::min<int>(pts.NPTS, int(pa.Y.extent[0]));

    // The excluded regions as index ranges, sorted; the points between them
    // are walked run by run.
    std::array<std::pair<int, int>, IEXCL> ranges{};
    int nranges = 0;
    for (int r = 0; r < std::clamp(pf.Nex, 0, IEXCL); ++r)
        ranges[std::size_t(nranges++)] = {Position(job, pts, pattern, pf.Exc_Low[std::size_t(r)]),
                                          Position(job, pts, pattern, pf.Exc_High[std::size_t(r)])};
    std::sort(ranges.begin(), ranges.begin() + nranges);
    // The pattern's columns, read through plain pointers in the passes.
    const std::size_t base = col * pa.Y.extent[0];
    const float* const Y = pa.Y.data.data() + base;
    const float* const VAR = pa.VAR.data.data() + base;
    const float* const YC = pa.YC.data.data() + base;
    const float* const BK = pa.BK.data.data() + base;
    const std::int64_t* const KR = pa.KR.data.data() + base;
    // The points with a Bragg contribution as the pass just made found them
    // (a reflection reaching each at its width), else by the ranges.
    const std::vector<unsigned char>& marks = job.cycle.pattern[col].Bragg;
    const unsigned char* const bragg = int(marks.size()) >= npts && npts > 0 ? marks.data() : nullptr;

    // Scor, in cycle NCY and in the final pass: runs of residuals of one
    // sign are correlated blocks (Berar and Lelann). With c = r/sigma the
    // block terms need one root and one division per Bragg point; point 1
    // never takes part.
    // The logarithms the point pass just made for these points, if any (read once).
    Point_Pass_Room& room = job.cycle.room;
    const bool logs = room.log_pattern == pattern;
    room.log_pattern = 0;
    const int nlogs = logs ? int(std::min(room.log_set.size(), room.log_ratio.size())) : 0;
    const float* const LOG = room.log_ratio.data();
    const unsigned char* const LOG_SET = room.log_set.data();
    const bool want_scor = final_mark == 123 || cycle == job.kvc.NCY;
    Pass_Sums sums;
    Point_Terms terms;
    float log_term[Term_Run];
    // Points first .. last (1-based), none of them excluded.
    const auto sum_points = [&](int first, int last) {
        for (int i0 = first; i0 <= last; i0 += Term_Run) {
            const int n = std::min(Term_Run, last - i0 + 1);
            const std::size_t k0 = std::size_t(i0 - 1);
            for (int j = 0; j < n; ++j) {
                const std::size_t k = k0 + std::size_t(j);
                log_term[j] = int(k) < nlogs && LOG_SET[k] ? LOG[k] : Agreement_Log(Y[k], YC[k], BK[k]);
            }
            Form_Terms(Y + k0, VAR + k0, YC + k0, BK + k0, log_term, n, terms);
            sums = Add_Points(sums, terms, i0, n, KR, max_reflx, bragg, want_scor);
        }
    };
    int first = 1;
    for (int r = 0; r < nranges && first <= npts; ++r) {
        const auto [low, high] = ranges[std::size_t(r)];
        if (high < low) continue;   // excludes nothing
        sum_points(first, std::min(low - 1, npts));
        first = std::max(first, high + 1);
    }
    sum_points(first, npts);
    const Sums& all = sums.all;
    const Sums& no_bragg = sums.no_bragg;
    Sums br;
    br.ydif = all.ydif - no_bragg.ydif;
    br.residual = all.residual - no_bragg.residual;
    br.ycal = all.ycal - no_bragg.ycal;
    br.yobs = all.yobs - no_bragg.yobs;
    br.wyobs2 = all.wyobs2 - no_bragg.wyobs2;
    br.ynet = all.ynet - no_bragg.ynet;
    br.wynet2 = all.wynet2 - no_bragg.wynet2;
    br.deviance = all.deviance - no_bragg.deviance;
    br.inv_yc = all.inv_yc - no_bragg.inv_yc;

    const float scor = row.Scor;
    row = Profile_Agreement{};
    row.Scor = scor;
    const auto store = [](const Sums& s, float& ydif, float& residual, float& ycal, float& yobs, float& wyobs2,
                          float& rp_conv, float& rp, float& rwp, float& rwp_conv, float& deviance, float& devc,
                          float& ynet, float& wynet2) {
        ydif = float(s.ydif);
        residual = float(s.residual);
        ycal = float(s.ycal);
        yobs = float(s.yobs);
        wyobs2 = float(s.wyobs2);
        ynet = float(s.ynet);
        wynet2 = float(s.wynet2);
        deviance = float(2.0 * s.deviance);
        devc = float(s.inv_yc / 6.0);
        rp_conv = float(Percent(s.ydif, s.ynet));
        rp = float(Percent(s.ydif, s.yobs));
        rwp = float(Percent_Root(s.residual, s.wyobs2));
        rwp_conv = float(Percent_Root(s.residual, s.wynet2));
    };
    store(all, row.SumYdif, row.Residual, row.SumYcal, row.SumYobs, row.SumwYobsSQ, row.Rp_conv, row.Rp, row.Rwp,
          row.Rwp_conv, row.Deviance, row.DevC, row.SumYnet, row.SumwYnetSQ);
    store(br, row.SumYdif_B, row.Residual_B, row.SumYcal_B, row.SumYobs_B, row.SumwYobsSQ_B, row.Rp_conv_B, row.Rp_B,
          row.Rwp_B, row.Rwp_conv_B, row.Deviance_B, row.DevC_B, row.SumYnet_B, row.SumwYnetSQ_B);
    // The point counts of both sets, the N of the agreement indices (Rexp,
    // Chi2): without them every expected R would use N = 0.
    Pattern_Agreement& counts = job.setup.agreement[col];
    counts.A.N = int(sums.counted);
    counts.B.N = int(sums.counted_bragg);
    row.DW_Stat = all.residual > 0.0 ? float(sums.dw / all.residual) : 0.0f;
    row.DW_Stat_B = br.residual > 0.0 ? float(sums.dw_bragg / br.residual) : 0.0f;

    if (!want_scor) return;
    row.Scor = br.residual > 0.0 ? float(std::sqrt((sums.sa + sums.sb * sums.sb) / br.residual)) : 0.0f;

    using LTCX_Format::Fmt_F;
    job.run.files.Out(8) << " => Scor:" << Fmt_F(row.Scor, 7, 4) << '\n';
    std::ostream& listing = job.run.files.Out(7);
    listing << "\n\n   Standard deviations have to be multiplied by:" << Fmt_F(row.Scor, 7, 4) << '\n'
            << "   (correlated residuals) See references:\n"
            << "  - J.F. Berar & P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)\n"
            << "  - J.F. Berar, Acc. in Pow. Diff. II, NIST Sp.Pub. 846, 63 (1992)\n\n";
}

}  // namespace Korvel

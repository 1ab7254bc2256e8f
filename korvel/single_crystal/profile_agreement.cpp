#include "single_crystal/profile_agreement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "state/bounds.hpp"
#include "state/job_state.hpp"

namespace Korvel {

namespace {

// Sums of one pass in double; stored as the table's reals at the end.
struct Sums {
    double ydif = 0, residual = 0, ycal = 0, yobs = 0, wyobs2 = 0, deviance = 0, inv_yc = 0, ynet = 0, wynet2 = 0;
    // inv_yc: 1/yc, or 0 when |yc| <= 1e-10 (such a point adds nothing to DevC).
    void Add(double yo, double yc, double b, double w, double inv, double t) {
        const double d = yo - yc, net = yo - b;
        inv_yc += inv;
        deviance += t;
        residual += d * d * w;
        ydif += std::abs(d);
        yobs += yo;
        wyobs2 += yo * yo * w;
        ycal += yc;
        ynet += net;
        wynet2 += net * net * w;
    }
};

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

    // The excluded regions as index ranges, merged once per call.
    std::array<std::pair<int, int>, IEXCL> ranges{};
    int nranges = 0;
    for (int r = 0; r < std::clamp(pf.Nex, 0, IEXCL); ++r)
        ranges[std::size_t(nranges++)] = {Position(job, pts, pattern, pf.Exc_Low[std::size_t(r)]),
                                          Position(job, pts, pattern, pf.Exc_High[std::size_t(r)])};
    std::sort(ranges.begin(), ranges.begin() + nranges);
    const auto excluded = [&](int i, int& next) {
        while (next < nranges && ranges[std::size_t(next)].second < i) ++next;
        for (int r = next; r < nranges && ranges[std::size_t(r)].first <= i; ++r)
            if (i <= ranges[std::size_t(r)].second) return true;
        return false;
    };
    // The pattern's columns, read through plain pointers in the passes.
    const std::size_t base = col * pa.Y.extent[0];
    const float* const Y = pa.Y.data.data() + base;
    const float* const VAR = pa.VAR.data.data() + base;
    const float* const YC = pa.YC.data.data() + base;
    const float* const BK = pa.BK.data.data() + base;
    const std::int64_t* const KR = pa.KR.data.data() + base;
    const auto bragg = [&](int i) {
        const std::int64_t kr = KR[i - 1];
        return kr != 0 && kr != max_reflx;
    };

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
    double sa = 0.0, sb = 0.0, sc_prev = 0.0;
    bool in_run = false;
    Sums all, no_bragg;
    double dw = 0.0, dw_bragg = 0.0, c_prev = 0.0, cb_prev = 0.0;
    long long counted = 0, counted_bragg = 0;
    int next = 0;
    for (int i = 1; i <= npts; ++i) {
        if (excluded(i, next)) continue;
        const std::size_t k = std::size_t(i - 1);
        // The quotients in single precision (the data are reals); the
        // differences and the sums in double.
        const double yo = Y[k], b = BK[k], yc = double(YC[k]) + b, d = yo - yc;
        const float wf = 1.0f / VAR[k];
        const double w = wf, c = d * double(std::sqrt(wf));
        const bool tiny_yc = std::abs(yc) <= 1.0e-10;
        const double inv = tiny_yc ? 0.0 : double(1.0f / float(yc));
        if (++counted > 1) dw += (c - c_prev) * (c - c_prev);
        c_prev = c;
        const float log_term = int(k) < nlogs && LOG_SET[k] ? LOG[k] : Agreement_Log(yo, YC[k], BK[k]);
        const double t = (tiny_yc || std::abs(yo) <= 1.0e-10) ? 0.0 : yo * double(log_term) - d;
        all.Add(yo, yc, b, w, inv, t);
        if (!bragg(i)) {
            no_bragg.Add(yo, yc, b, w, inv, t);
        } else {
            // Successive differences of the Bragg points alone, excluded and
            // background-only points stepped over.
            if (++counted_bragg > 1) dw_bragg += (c - cb_prev) * (c - cb_prev);
            cb_prev = c;
            if (want_scor && i >= 2) {
                const double q = sc_prev * sc_prev;
                if (sc_prev * c > 0.0) {
                    if (!in_run) {
                        sa += sb * sb;
                        sb = 0.0;
                        in_run = true;
                    }
                    const double sq = std::sqrt(2.0 * M_PI * (c * c + q));
                    const double rho = sq / (2.0 + sq);
                    sb += std::abs(sc_prev) * rho;
                    sa += q * (1.0 - rho * rho);
                } else {
                    sa += sb * sb;
                    sb = std::abs(sc_prev);
                    in_run = false;
                }
                sc_prev = c;
            }
        }
    }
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
    counts.A.N = int(counted);
    counts.B.N = int(counted_bragg);
    row.DW_Stat = all.residual > 0.0 ? float(dw / all.residual) : 0.0f;
    row.DW_Stat_B = br.residual > 0.0 ? float(dw_bragg / br.residual) : 0.0f;

    if (!want_scor) return;
    row.Scor = br.residual > 0.0 ? float(std::sqrt((sa + sb * sb) / br.residual)) : 0.0f;

    using LTCX_Format::Fmt_F;
    job.run.files.Out(8) << " => Scor:" << Fmt_F(row.Scor, 7, 4) << '\n';
    std::ostream& listing = job.run.files.Out(7);
    listing << "\n\n   Standard deviations have to be multiplied by:" << Fmt_F(row.Scor, 7, 4) << '\n'
            << "   (correlated residuals) See references:\n"
            << "  - J.F. Berar & P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)\n"
            << "  - J.F. Berar, Acc. in Pow. Diff. II, NIST Sp.Pub. 846, 63 (1992)\n\n";
}

}  // namespace Korvel

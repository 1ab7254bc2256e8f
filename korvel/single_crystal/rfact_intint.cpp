// The agreement factors of one phase of a monochromatic integrated-intensity
// pattern, with the per-cycle and final report blocks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "math/fixed_format.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/intint_context.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// Refined parameters that belong to phase k in pattern n: its own phase
// parameters and those of its atoms, each number once.
int Phase_Refined(const Job_State& job, int n, int k) {
    // Linear search keeps the first sighting of each number, so a number shared by several
    // parameters counts once. Zero and negative numbers are skipped as not refined.
    std::vector<int> seen;
    auto note = [&](int num) {
        if (num > 0 && std::find(seen.begin(), seen.end(), num) == seen.end()) seen.push_back(num);
    };
    for (int q = 1; q <= MPAR; ++q) note(job.phase_params.number[Phase_Params::Index(k, q, n)]);
    int first = 0;
    // The atoms of all phases lie in one run, so the atom counts of the earlier phases give the
    // offset. With Nat 3 and 5 for phases 1 and 2, phase 2 covers atoms 4 to 8. The loop below
    // also stops at NATS, the end of the table.
    for (int p = 1; p < k; ++p) first += job.phase.phase[std::size_t(p - 1)].Nat;
    for (int i = first + 1; i <= first + job.phase.phase[std::size_t(k - 1)].Nat && i <= NATS; ++i)
        for (int q = 1; q <= NAT_P; ++q) note(job.atoms.number[Atom_Tables::Index(i, q)]);
    return int(seen.size());
}

namespace {

// Both helpers return percent and give 0 for a zero or negative denominator, so an empty sum never
// puts an infinity into the tables.
double Ratio(double num, double den) { return den > 0.0 ? 100.0 * num / den : 0.0; }
double Root_Ratio(double num, double den) { return den > 0.0 ? 100.0 * std::sqrt(num / den) : 0.0; }

// Builds one text block for the kind of data and then sends it out by mode: mode 0 gives messages
// plus the block on unit 7 and returns, another mode writes a heading and the block on units 7 and
// 8.
void Report(Job_State& job, int n, int k, int mode, const Intint_Factors& f, const Int_Phase_Data& d, float rmub, bool satellites) {
    std::ostream& out = job.run.Out(7);
    std::string block;
    const std::string head = " => Phase:" + Fmt_I(k, 3) + "\n";
    auto g = [](double x) { return Fmt_G(x, 10, 3); };
    // The iPow test comes before the flipping-ratio test, so data with |iPow| of 2 or more get
    // this shorter block whatever their Itypdata. It has no RF line.
    if (std::abs(d.iPow) >= 2) {
        block = head + " =>    RF2 -factor : " + g(f.RF2) + "\n =>    RF2w-factor : " + g(f.RF2w) +
                "\n =>    Chi2(Intens): " + g(f.Chi2) + "\n =>  N_eff Reflect.: " + Fmt_I(f.neff, 6) + " with I >" +
                Fmt_F(rmub, 6, 2) + " sigma\n";
    } else if (d.Itypdata == 2) {
        // For flipping ratios RF2 and RF2w are printed under the R(1-Flip) labels, since the
        // weighted denominator is summed from (Flipobs-1)^2 for these data.
        auto v = [](double x) { return Fmt_G(x, 11, 4); };
        block = head +
                " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = " + v(f.RFlip) +
                "\n =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = " + v(f.RFlipW) +
                "\n =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = " + v(f.RF2) +
                "\n =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = " + v(f.RF2w) +
                "\n =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = " + v(f.Chi2) +
                "\n =>  N_eff Reflect.: " + Fmt_I(f.neff, 6) + " with Rflip >" + Fmt_F(rmub, 6, 2) + " sigma\n";
    } else {
        block = head + " =>    RF2 -factor : " + g(f.RF2) + "\n =>    RF2w-factor : " + g(f.RF2w) +
                "\n =>    RF  -factor : " + g(f.RF) + "\n =>    Chi2(Intens): " + g(f.Chi2) +
                "\n =>  N_eff Reflect.: " + Fmt_I(f.neff, 6) + " with I >" + Fmt_F(rmub, 6, 2) + " sigma\n";
    }
    // True exactly when the last branch above built the block; RF and the satellite lines are
    // reported only then.
    const bool sx_block = std::abs(d.iPow) < 2 && d.Itypdata != 2;
    if (mode == 0) {
        WRITE_MESSAGE_VALUES(job, " => Phase:", k, 0.0f, 1);
        auto line = [&](std::string_view t, double x) { WRITE_MESSAGE_VALUES(job, t, 0, float(x), 2); };
        if (d.Itypdata == 2 && std::abs(d.iPow) < 2) {
            line(" =>    R(Flip)   -factor : ", f.RFlip);
            line(" =>    R(Flip)W  -factor : ", f.RFlipW);
            line(" =>    R(1-Flip) -factor : ", f.RF2);
            line(" =>    R(1-Flip)W-factor : ", f.RF2w);
            line(" =>    Chi2(I+/I-)       : ", f.Chi2);
            WRITE_MESSAGE_VALUES(job, " =>    N_eff Reflections : ", f.neff, rmub, 3, "* sigma < Int");
        } else {
            line(" =>    RF2 -factor : ", f.RF2);
            line(" =>    RF2w-factor : ", f.RF2w);
            if (sx_block) line(" =>    RF  -factor : ", f.RF);
            line(" =>    Chi2(Intens): ", f.Chi2);
            WRITE_MESSAGE_VALUES(job, " =>  N_eff Reflect.: ", f.neff, rmub, 3, "* sigma < Int");
        }
        out << block;
        // The cycle report gives only the two unweighted satellite factors, as messages; the
        // fundamental and weighted ones appear in the final report.
        if (sx_block && satellites) {
            line(" => RF2-satellites : ", f.RF2_sat);
            line(" => RF -satellites : ", f.RF_sat);
        }
        // Leaving here keeps the per-cycle text out of unit 8.
        return;
    }
    std::ostream& sum = job.run.Out(8);
    const std::string rule = "     -----------------------------------------------------\n";
    const std::string heading = "\n" + rule + "     R-Factors and Chi2 for Integrated Intensity Pattern #" + Fmt_I(n, 3) + "\n" + rule;
    out << heading;
    sum << heading << block;
    out << block;
    if (sx_block && satellites) {
        const std::string main = " =>    RF2 - fundamental reflections: " + g(f.RF2_main) +
                                 "\n =>    RF  - fundamental reflections: " + g(f.RF_main) +
                                 "\n =>    RF2w- fundamental reflections: " + g(f.RF2w_main) + "\n";
        const std::string sat = " =>    RF2 - satellite   reflections: " + g(f.RF2_sat) +
                                "\n =>    RF  - satellite   reflections: " + g(f.RF_sat) +
                                "\n =>    RF2w- satellite   reflections: " + g(f.RF2w_sat) + "\n";
        sum << main;
        out << main;
        sum << sat;
        out << sat;
    }
}

}  // namespace

// Walks the reflections of phase k once, adding calculated values until a group closes, then
// compares the group with its observation and adds to the sums. The factors are returned and also
// stored in the job. Modes 0 and 1 report; another mode computes and stores silently. The indices
// n and k count from 1.
Intint_Factors Intint_Agreement(Job_State& job, int n, int k, int mode, int cycle) {
    const std::size_t col = std::size_t(n - 1);
    Int_Phase_Data& d = job.int_data.At(n, k);
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
    const Pattern_Entry& pf = job.patt.pattern[col];
    const Phase_Entry& pe = job.phase.phase[std::size_t(k - 1)];
    Reflection_Arrays& R = job.work.refl;
    const bool flipping = d.Itypdata == 2;
    // With |Jbt| of 10, FF already is the ratio to compare, so neither scale nor correction is
    // applied to it below.
    const bool ratio_only = flipping && std::abs(job.stfac.phase[std::size_t(k - 1)].Jbt) == 10;

    // 1. Domain fractions (the last the complement), and the scales by code:
    // the same as the cycle's, so the factors are those it minimises.
    const int S = std::clamp(pe.N_Domains, 0, 24);
    const Phase_Context c = Make_Context(job, n, k, S > 0);
    auto& df = job.int_data.DOMAIN_FRACTIONS;
    // The array is shared by all phases, so it is cleared first; otherwise a phase with fewer
    // domains would keep fractions of the one before. With S = 3 the loop fills 1 and 2 and the
    // next line fills 3. Element 0 stays 0.
    df.fill(0.0f);
    for (int i = 1; i < S; ++i) df[std::size_t(i)] = c.f[std::size_t(i)];
    if (S > 0) df[std::size_t(S)] = c.f[std::size_t(S)];
    std::vector<int> hm;
    // An empty hm means no harmonics. Otherwise entry i holds the one-based slot of the harmonic
    // that adds to reflection i, or 0 for none.
    Intint_Harmonic_Slots(job, n, k, hm);

    // 3. Sums.
    double RFsum = 0, RF2sum = 0, RFsum_main = 0, RF2sum_main = 0, RFsum_sat = 0, RF2sum_sat = 0;
    double WSUM = 0, WSUM_main = 0, WSUM_sat = 0, SumF2w = 0, SumF2w_main = 0, SumF2w_sat = 0;
    int neff = 0, npoints = 0;
    // Each mode 0 call starts the maximum anew, so it covers one phase of one pattern; other modes
    // leave the last value in place.
    if (mode == 0) job.int_data.MAX_DELTA_SIGMA = 0.0f;
    const bool plot = pf.Ls2 == 4 && pf.Ipr >= 0;
    std::vector<Intint_Listing_Row> rows;
    const bool listings = mode == 1 || job.kvc.Cry == 4;
    // A negative count would turn into a huge size, hence the clamp at 0.
    if (listings) rows.reserve(std::size_t(std::max(c.count, 0)));
    // Calculated sum of the open group. It lives outside the loop because it must carry over from
    // members to the entry that closes them.
    double G = 0.0;
    // Reflection r uses the last MaxREFLX places of BK: with MaxPOINT 1000 and MaxREFLX 300, r =
    // 300 maps to 1000 and r = 1 to 701.
    const int bk_base = job.dims.MaxPOINT - job.dims.MaxREFLX;
    const auto& BK = job.work.point.BK;
    const auto& kvec = job.crystal.phase[std::size_t(k - 1)].Kvec;
    // Slots are read from c.top downwards, the order in which a group's members precede its
    // closing entry. Reversing it would attach the members to the wrong sum. The second condition
    // stops at slot 1.
    for (int i = 0; i < c.count && c.top - i >= 1; ++i) {
        const int r = c.top - i;
        const std::size_t row = std::size_t(r - 1);
        Intint_Listing_Row lr;
        lr.d = r;
        const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
        const int ivk = pe.Nvk != 0 ? R.IHKL(row, col) : 0;
        lr.position = {float(id.h), float(id.k), float(id.l)};
        if (ivk > 0 && std::size_t(ivk) <= kvec.size())
            for (int j = 0; j < 3; ++j) lr.position[std::size_t(j)] += kvec[std::size_t(ivk - 1)][std::size_t(j)];
        const int code = R.ICOD(row, col);
        float F2cal = 0.0f, F2mag = 0.0f;
        const int m = hm.empty() ? 0 : hm[std::size_t(i)];
        // A reflection with code 0 has no part of its own but may still receive a harmonic, so
        // either one opens this branch.
        if (code != 0 || m > 0) {
            const auto& IWW = job.work.point.IWW;
            const int iww = row < IWW.extent[0] && col < IWW.extent[1] ? std::abs(int(IWW(row, col))) : 0;
            // Without a code of its own, the reflection takes the scale from |IWW|, or from code 0
            // if the slot lies outside that array.
            const float s = ratio_only ? 1.0f : Scale_Of(c, code != 0 ? std::abs(code) : iww);
            // The harmonic uses the correction and FF of its slot m but this reflection's scale.
            // With s = 2, c.x = 0.01, CORR = 1 and FF = 500 it is 10; an own part of 200 then
            // gives F2cal = 210.
            const float L = m > 0 ? s * c.x * R.CORR(std::size_t(m - 1), col) * R.FF(std::size_t(m - 1), col) : 0.0f;
            const float own = code != 0 ? (ratio_only ? R.FF(row, col) : s * R.CORR(row, col) * R.FF(row, col)) : 0.0f;
            F2cal = own + L;
            const int bk = bk_base + r;
            if (bk >= 1 && std::size_t(bk) <= BK.extent[0]) F2mag = s * BK(std::size_t(bk - 1), col) * R.CORR(row, col);
            lr.harmonic = L;
            // This must precede the reading of fobs below: for Cry 4 the calculated value replaces
            // the observed one, and the tests and sums then work on it.
            if (job.kvc.Cry == 4) R.FOBS(row, col) = F2cal;
        }
        lr.F2cal = F2cal;
        lr.F2mag = F2mag;
        // Added before the member test, so members contribute too. A member with 95 followed by a
        // closing entry with 52 and fobs 150 gives Fc = 147 and delta = 3.
        G += F2cal;
        const float fobs = R.FOBS(row, col), sigma = R.SIGM(row, col);
        if (Int_Group_Member(d, fobs, sigma, pp.RMub)) {
            lr.member = true;
            if (listings) rows.push_back(lr);
            continue;
        }
        const double Fo = fobs, Fc = G, delta = Fo - Fc;
        lr.group = float(G);
        // These defaults give a delta/sigma of exactly 0 for a group that is not counted.
        double J = 1.0e20, q = 1.0, dlt = 0.0;
        // The code tested is that of the closing entry, so a group closed by an entry with code 0
        // stays out of the sums, even if its members had codes.
        if (Int_Observed(d, fobs, sigma, pp.RMub) && code != 0) {
            ++neff;
            lr.counted = true;
            if (plot) {
                auto& P = job.work.point;
                // Points beyond the plot arrays are dropped from the plot only; the sums below
                // still take them.
                if (std::size_t(npoints) < P.Y.extent[0]) {
                    P.Y(std::size_t(npoints), col) = fobs;
                    P.YC(std::size_t(npoints), col) = float(Fc);
                    P.TXV(std::size_t(npoints), col) = R.REFS(row, 3, col);
                    ++npoints;
                }
            }
            // |Fo| under the root: a negative value counted under a negative
            // Rmub has no square root of its own.
            const double rf = std::abs(std::sqrt(std::abs(Fo)) - std::sqrt(std::abs(Fc)));
            RFsum += rf;
            RF2sum += std::abs(delta);
            (ivk != 0 ? RFsum_sat : RFsum_main) += rf;
            (ivk != 0 ? RF2sum_sat : RF2sum_main) += std::abs(delta);
            // The weight is q / J. With delta = 3, q = 1 and J = 25 the term ws is 0.36, the
            // square of the 0.6 found as delta/sigma further down.
            const Int_Weight w = Intint_Weight(pf.Iwg, pf.Wght, d, pp.RMuc, fobs, float(Fc), sigma, R.REFS(row, 3, col));
            J = w.v;
            q = w.q;
            const double ws = q * delta * delta / J;
            WSUM += ws;
            (ivk != 0 ? WSUM_sat : WSUM_main) += ws;
            // A flipping ratio of 1 carries no signal, so the weighted denominator measures the
            // distance from 1: a ratio of 1.2 contributes 0.04 before weighting.
            const double D = flipping ? (Fo - 1.0) * (Fo - 1.0) : Fo * Fo;
            SumF2w += q * D / J;
            (ivk != 0 ? SumF2w_sat : SumF2w_main) += q * D / J;
            dlt = delta;
        }
        const double ds = dlt * std::sqrt(q / J);
        lr.delta_sigma = float(ds);
        // The maximum is by magnitude, while the listing row keeps the sign, positive when the
        // observed value is the larger.
        if (mode == 0) job.int_data.MAX_DELTA_SIGMA = std::max(job.int_data.MAX_DELTA_SIGMA, float(std::abs(ds)));
        if (listings) rows.push_back(lr);
        // Reset for uncounted groups as well, or their calculated sum would leak into the next
        // one. Members left open at the end of the list never reach the sums.
        G = 0.0;
    }
    if (listings) INTINT_LISTINGS(job, n, k, mode, rows);
    if (plot && job.kvc.Pattern_to_plot == n) {
        // The point count is set before the plot is called, and only for the pattern chosen for
        // plotting.
        job.setup.pattern[col].NPTS = npoints;
        job.cycle_routines.PLOT_CYCLE(job, cycle);
    }

    // 6. Factors; a zero denominator gives 0, and Chi2 divides by at least 1.
    d.SumF2w = float(SumF2w);
    d.SumF2w_main = float(SumF2w_main);
    d.SumF2w_sat = float(SumF2w_sat);
    Intint_Factors f;
    f.neff = neff;
    // The denominators of RF2 and RF come ready in d, whereas that of RF2w was summed in the loop
    // because it depends on the weights of this cycle.
    f.RF2 = Ratio(RF2sum, d.SumF2);
    f.RF = Ratio(RFsum, d.SumF);
    f.RF2w = Root_Ratio(WSUM, SumF2w);
    // The degrees of freedom start from d.Nobs, not neff. Nobs 3 with 5 refined parameters gives
    // -2, and Chi2 is then the plain weighted sum.
    const int free = d.Nobs - Phase_Refined(job, n, k);
    if (free <= 0 && !d.Free_Warned) {
        // The flag lives in the data of this phase and pattern, so the warning is not repeated at
        // every cycle.
        d.Free_Warned = true;
        WRITE_MESSAGE(job, " -> WARNING: phase " + std::to_string(k) + " of pattern " + std::to_string(n) + " has " +
                               std::to_string(d.Nobs) + " observations for its refined parameters: Chi2 divided by 1");
    }
    f.Chi2 = WSUM / double(std::max(1, free));
    if (flipping) {
        // Same numerators as RF2 and RF2w over other denominators. Here a denominator below 1
        // counts as 1 instead of giving 0.
        f.RFlip = 100.0 * RF2sum / std::max(1.0, double(d.SumFR));
        f.RFlipW = 100.0 * std::sqrt(WSUM / std::max(1.0, double(d.SumFRw)));
    }
    if (pe.Nvk != 0) {
        // The sum of |F| guards all three factors of its class; at 1 or below they keep the
        // initial values of Intint_Factors.
        if (d.SumFmain > 1.0f) {
            f.RF_main = Ratio(RFsum_main, d.SumFmain);
            f.RF2_main = Ratio(RF2sum_main, d.SumF2main);
            f.RF2w_main = Root_Ratio(WSUM_main, SumF2w_main);
        }
        if (d.SumFsat > 1.0f) {
            f.RF_sat = Ratio(RFsum_sat, d.SumFsat);
            f.RF2_sat = Ratio(RF2sum_sat, d.SumF2sat);
            f.RF2w_sat = Root_Ratio(WSUM_sat, SumF2w_sat);
        }
    }
    d.Chi2 = float(f.Chi2);
    job.cycle.Phase_Chi2(k, n) = d.Chi2;
    const std::size_t ix = Phase_R_Table::Index(k, n);
    // For integrated intensities the RBRAGG column holds RF2.
    job.cycle.phase_r.RBRAGG[ix] = float(f.RF2);
    job.cycle.phase_r.RF[ix] = float(f.RF);
    if (mode == 0 || mode == 1) Report(job, n, k, mode, f, d, pp.RMub, pe.Nvk != 0);
    return f;
}

// Drops the returned factors; callers find the results in the job's tables.
void RFACT_INTINT(Job_State& job, int n, int k, int mode, int cycle) { Intint_Agreement(job, n, k, mode, cycle); }

}  // namespace Korvel

// The agreement factors of one phase of a Laue pattern, its listing, its
// block of badly fitted reflections, its sorted .prf list and the table of
// the corrections of the last cycle.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "single_crystal/intint_context.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/mem_files.hpp"
#include "single_crystal/merge.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/laue_data.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

namespace {

// Unit numbers of the run's output files, as passed to files.Out.
constexpr int Listing = 7, Summary = 8, Fourier = 9, Profile = 17;
// Degrees per radian, 180/pi.
constexpr float Rad = 57.29578f;

// One line of the .prf list, held back until all rows can be sorted on s. ds is the weighted
// difference, and hkli holds h, k, l and ivk.
struct Prf_Row {
    float s = 0, obs = 0, calc = 0, sigma = 0, ds = 0;
    std::array<int, 4> hkli{};
    std::string text;
};

// Writes the corrections in order of wavelength. Only an index list is sorted, because HKL, FLUX,
// ABS, EFF and EXT are parallel to LAMBDA and must stay in step with it. They need at least as
// many entries as are listed here.
void Write_Correction_File(Job_State& job, int p) {
    const Laue_Data& L = job.int_data.laue;
    const int nobs = std::min(L.LAUE_NOBS, int(L.LAMBDA.size()));
    std::vector<int> order(std::size_t(std::max(nobs, 0)));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so observations of equal wavelength keep their stored order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return L.LAMBDA[std::size_t(a)] < L.LAMBDA[std::size_t(b)]; });
    LTCX_Files::Output_File f(LTCX_Files::To_Path(Beside_The_Job(job, Laue_File_Name("correction_file.inf", p))));
    std::ostream& o = f.Stream();
    o << "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction\n";
    for (int i : order) {
        const std::size_t j = std::size_t(i);
        o << Fmt_I(L.HKL[j][0], 4) << Fmt_I(L.HKL[j][1], 4) << Fmt_I(L.HKL[j][2], 4) << Fmt_F(L.LAMBDA[j], 12, 5)
          << Fmt_F(L.FLUX[j], 12, 5) << Fmt_F(L.ABS[j], 12, 5) << Fmt_F(L.EFF[j], 12, 5) << Fmt_F(L.EXT[j], 12, 5) << '\n';
    }
    Commit_Run_Output(job, f);
}

// The Fourier records of a multiplet (slots first down to spot): each
// observation's |F|calc scaled by the multiplet's sqrt(Iobs / Icalc).
void Fourier_Lines(Job_State& job, int p, int first, int spot, float iobs, float S) {
    const std::size_t col = std::size_t(p - 1);
    const Reflection_Arrays& R = job.work.refl;
    // The scale and the corrections are in both iobs and S and cancel, so fobs lands on the scale
    // of fc. With iobs 400, S 100 and fc 5 the ratio is 2 and fobs 10. Without a positive pair the
    // ratio is 1 and fobs equals fc.
    const float ratio = S > 0.0f && iobs > 0.0f ? std::sqrt(iobs / S) : 1.0f;
    // The measured sigma of a multiplet is taken from its last slot, the one that also carries the
    // intensity.
    const float sig_spot = R.SIGM(std::size_t(spot - 1), col);
    std::ostream& fo = job.run.files.Out(Fourier);
    const int afou = std::abs(job.patt.pattern[col].Fou);
    for (int K = first; K >= spot; --K) {
        const std::size_t i = std::size_t(K - 1);
        // Excluded members added nothing to S, so they get no record either.
        if (R.ICOD(i, col) == 0) continue;
        const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(i, col));
        const std::string h4 = Fmt_I(id.h, 4) + Fmt_I(id.k, 4) + Fmt_I(id.l, 4);
        const float fc = std::sqrt(std::max(R.FF(i, col), 0.0f)), fobs = fc * ratio;
        const float ph = R.FHASEN(i, col) * Rad, a = R.ASFA(i, col), b = R.BSFA(i, col), s = R.REFS(i, 3, col);
        // The floor of 0.1 % of fobs keeps sigma from reaching zero for a positive fobs.
        const float sig = std::max(0.001f * fobs, float(Sigma_F_Of_Member(fc, iobs, sig_spot, S)));
        // The sign of Fou is dropped, so both signs give the same record layout. Layout 2 goes to
        // a buffer instead of the file.
        switch (afou) {
            case 1: fo << Fmt_I(id.h, 5) << Fmt_I(id.k, 5) << Fmt_I(id.l, 5) << Fmt_F(fc, 10, 4) << Fmt_F(ph, 10, 4)
                       << Fmt_F(fobs, 10, 4) << Fmt_F(sig, 10, 4) << '\n'; break;
            case 2: job.output.SHELX_ROWS.push_back({h4, fobs, sig}); break;
            case 3: fo << h4 << Fmt_F(a, 10, 4) << Fmt_F(b, 10, 4) << Fmt_F(fobs, 10, 4) << Fmt_F(s, 8, 5) << '\n'; break;
            case 4: fo << h4 << Fmt_F(fobs, 12, 4) << Fmt_F(fc, 12, 4) << Fmt_F(ph, 12, 4) << '\n'; break;
            case 5: fo << h4 << Fmt_F(fc, 14, 6) << Fmt_F(ph, 14, 6) << Fmt_F(fobs, 14, 6) << Fmt_F(sig, 14, 6)
                       << Fmt_F(s, 14, 6) << '\n'; break;
            default: break;
        }
    }
}

}  // namespace

// Walks the slots of one phase, adds up the calculated intensities of each multiplet and compares
// them with its observed intensity. Mode 0 reports the factors and records the largest weighted
// difference, mode 1 writes the full listings and tables, and mode 2 only stores the results. Mode
// 1 takes its threshold for bad reflections from the latest mode 0 call, so that call has to come
// first.
void RFACT_INTINT_LAUE(Job_State& job, int p, int phi, int mode, int cycle) {
    const std::size_t col = std::size_t(p - 1);
    Int_Phase_Data& d = job.int_data.At(p, phi);
    Laue_Data& L = job.int_data.laue;
    const Pattern_Entry& pf = job.patt.pattern[col];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(phi, p);
    Reflection_Arrays& R = job.work.refl;
    const Phase_Context c = Make_Context(job, p, phi, job.phase.phase[std::size_t(phi - 1)].N_Domains > 0);
    const bool sim = job.kvc.Cry == 4;
    const bool kvec = job.phase.phase[std::size_t(phi - 1)].Nvk != 0;
    std::ostream& out = job.run.files.Out(Listing);
    const auto& BK = job.work.point.BK;
    const int mag_row0 = job.dims.MaxPOINT - job.dims.MaxREFLX;
    // Magnetic parts sit in the last MaxREFLX rows of BK: with MaxPOINT 5000 and MaxREFLX 1000,
    // slot 1 is row 4001. A row or column outside the array gives 0.
    const auto mag = [&](int slot) {
        const int row = mag_row0 + slot;
        return row >= 1 && std::size_t(row) <= BK.extent[0] && col < BK.extent[1] ? BK(std::size_t(row - 1), col) : 0.0f;
    };

    std::vector<Prf_Row> prf;
    // Stays null outside mode 1 and in a simulation, so it is tested before each reflection is
    // written to it.
    std::ostream* bad = nullptr;
    if (mode == 1) {
        if (pf.Prf != 0) {
            OPEN_RUN_FILE(job, 11, p, -phi);
            if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
            job.run.files.Out(Profile) << Shown_Title(job.kvc.Title) << '\n'
                                       << " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv"
                                          "        Additional information            \n";
        }
        if (std::abs(pf.Fou) == 1 || std::abs(pf.Fou) == 2) {
            const std::string head = " Phase No.: " + Fmt_I(phi, 3) + ' ' +
                                     LTCX_Format::Fmt_A(job.phase.phase[std::size_t(phi - 1)].Name, 30).substr(0, 30);
            // The SHELX file is held until its scale is known (WRITE_SHELX_ROWS).
            if (std::abs(pf.Fou) == 2)
                job.output.SHELX_ROWS.push_back({head, 0.0f, 0.0f, true});
            else
                job.run.files.Out(Fourier) << head << '\n';
        }
        out << " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2\n"
            << "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)"
               "     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda \n";
        if (!sim) {
            bad = &Open_Bad_List(job);
            *bad << "  => Pattern:" << Fmt_I(p, 3) << "  Phase:" << Fmt_I(phi, 3) << '\n'
                 << "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2\n"
                 << "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   \n";
        }
    }
    // Only the weighted sums are rebuilt here. Nobs, SumF and SumF2 keep their values and serve as
    // denominators further down.
    d.SumF2w = d.SumF2w_main = d.SumF2w_sat = 0.0f;
    if (mode == 0) L.MAX_DELTA_SIGMA_LAUE = 0.0f;
    // Suffix _m is for fundamental reflections (ivk 0) and _s for satellites. The sums run in
    // double and are narrowed to float only when stored.
    double rf = 0, rf2 = 0, wsum = 0, rf_m = 0, rf2_m = 0, w_m = 0, rf_s = 0, rf2_s = 0, w_s = 0;
    double sf2w = 0, sf2w_m = 0, sf2w_s = 0;
    // Reflections beyond 60 % of the largest difference count as badly fitted: with a maximum of
    // 10, those above 6 are listed.
    const float threshold = 0.60f * L.MAX_DELTA_SIGMA_LAUE;
    // S and first_member belong to the multiplet being collected. A first_member of 0 means that
    // none is open.
    float S = 0.0f;
    int plot = 0, first_member = 0;
    const bool fourier = mode == 1 && pf.Fou != 0 && job.kvc.Cry != 0 && d.Itypdata != 2;
    const Int_Slots sl = Intint_Slots(job, p, phi);
    // Runs downwards because the slots were filled from the top, so reflections appear in reading
    // order. K is a slot number from 1, i the matching index from 0.
    for (int K = sl.top; K > sl.top - sl.count; --K) {
        const std::size_t i = std::size_t(K - 1);
        const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(i, col));
        const int ivk = R.IHKL(i, col), cod = R.ICOD(i, col);
        // Each data set has its own scale factor, so the scale is looked up for each slot rather
        // than once for the phase.
        const int t = L.Set(p, K);
        const float scale = Scale_Of(c, t);
        float ical = 0.0f, imag = 0.0f;
        std::string flag = " Excl";
        // An excluded reflection keeps ical at 0 and so adds nothing to its multiplet. Code -1 is
        // nonzero and is calculated normally.
        if (cod != 0) {
            ical = scale * R.FF(i, col) * R.CORR(i, col);
            imag = scale * mag(K) * R.CORR(i, col);
            // In a simulation the calculated value becomes the observation. This has to precede
            // the reading of fobs below.
            if (sim) R.FOBS(i, col) = ical;
            flag = "     ";
        }
        if (first_member == 0) first_member = K;
        S += ical;
        const float s = R.REFS(i, 3, col), lambda = R.REFS(i, 4, col);
        const std::string h4 = Fmt_I(id.h, 4) + Fmt_I(id.k, 4) + Fmt_I(id.l, 4) + Fmt_I(ivk, 4) + Fmt_I(cod, 6);
        const float fobs = R.FOBS(i, col), sigma = R.SIGM(i, col);
        // A negative observation marks a member whose intensity comes with a later slot. S and
        // first_member are kept and the loop goes on: members with ical 30 and 15, the second
        // observed as 50, give S = 45 and a difference of 5.
        if (fobs < 0.0f) {
            if (mode == 1)
                out << h4 << Fmt_X(13) << Fmt_F(ical, 13, 4) << Fmt_F(imag, 14, 4) << Fmt_X(14) << Fmt_F(R.CORR(i, col), 12, 5)
                    << flag << Fmt_F(s, 14, 5) << Fmt_F(lambda, 14, 5) << "  "
                    << LTCX_Text::Trimmed(R.extraSXinfo(i, col)) << '\n';
            continue;
        }
        const float delta_all = fobs - S;
        // These defaults make ds exactly 0 for a reflection that is not included, so it can
        // neither raise the maximum nor enter the bad list.
        float delta = 0.0f, v = 1.0e20f, q = 1.0f;
        flag = " Excl";
        // For a multiplet the intensity, sigma and code of its last slot decide.
        const bool included = fobs >= pp.RMub * sigma && cod != 0;
        if (included) {
            delta = delta_all;
            // The bounds tests end the filling once the plot arrays are full. plot is both the
            // next free row and the number of points handed to the plot.
            if (pf.Ls2 == 4 && pf.Ipr >= 0 && job.work.point.Y.extent[0] > std::size_t(plot) && col < job.work.point.Y.extent[1]) {
                job.work.point.Y(std::size_t(plot), col) = fobs;
                job.work.point.YC(std::size_t(plot), col) = S;
                job.work.point.TXV(std::size_t(plot), col) = s;
                ++plot;
            }
            // Difference of amplitudes, not intensities: 100 observed and 81 calculated give 1.
            // Clipping fobs and taking |S| keep both roots real.
            const double a = std::abs(std::sqrt(double(std::max(fobs, 0.0f))) - std::sqrt(std::abs(double(S))));
            rf += a, rf2 += std::abs(delta);
            (ivk == 0 ? rf_m : rf_s) += a;
            (ivk == 0 ? rf2_m : rf2_s) += std::abs(delta);
            // The cycle's weight: the factors measure what the cycle minimises.
            const Int_Weight wt = Intint_Weight(pf.Iwg, pf.Wght, d, pp.RMuc, fobs, S, sigma, s);
            v = wt.v, q = wt.q;
            // With q 1, v 4, fobs 50 and a difference of 5, wobs is 625 and wd is 6.25.
            const double wobs = q * double(fobs) * fobs / v, wd = q * double(delta) * delta / v;
            sf2w += wobs, wsum += wd;
            (ivk == 0 ? sf2w_m : sf2w_s) += wobs;
            (ivk == 0 ? w_m : w_s) += wd;
            flag = "     ";
        }
        // Its square is the reflection's term in wsum: the same numbers give 2.5, and 2.5 squared
        // is 6.25.
        const float ds = std::sqrt(q / v) * delta;
        if (mode == 0) L.MAX_DELTA_SIGMA_LAUE = std::max(L.MAX_DELTA_SIGMA_LAUE, std::abs(ds));
        if (mode == 1) {
            if (pf.Prf != 0 && included)
                prf.push_back({s, fobs, S, sigma, ds, {id.h, id.k, id.l, ivk}, "  " + R.extraSXinfo(i, col)});
            // With iPow 1 the closing member gets two lines, first its own calculated part and
            // then the observed and calculated totals of the multiplet.
            if (d.iPow == 1) {
                out << h4 << Fmt_X(13) << Fmt_F(ical, 13, 4) << Fmt_F(imag, 14, 4) << Fmt_X(14) << Fmt_F(R.CORR(i, col), 12, 5)
                    << flag << Fmt_F(s, 14, 5) << Fmt_F(lambda, 14, 5) << '\n'
                    << Fmt_X(22) << Fmt_F(fobs, 13, 4) << Fmt_F(S, 13, 4) << Fmt_X(14) << Fmt_F(ds, 14, 4) << '\n';
            } else {
                out << h4 << Fmt_F(fobs, 13, 4) << Fmt_F(ical, 13, 4) << Fmt_F(imag, 14, 4) << Fmt_F(ds, 14, 4)
                    << Fmt_F(R.CORR(i, col), 12, 5) << flag << Fmt_F(s, 14, 5) << Fmt_F(lambda, 14, 5) << '\n';
                if (bad && included && std::abs(ds) > threshold)
                    *bad << h4 << Fmt_F(fobs, 13, 4) << Fmt_F(ical, 13, 4) << Fmt_F(ds, 14, 4) << '\n';
            }
            // Must run before S and first_member are reset, as they describe the multiplet just
            // closed.
            if (fourier) Fourier_Lines(job, p, first_member, K, fobs, S);
        }
        // Reached only by a slot with an observation, which closes the multiplet. The next slot
        // starts a new one.
        S = 0.0f;
        first_member = 0;
    }
    if (mode == 1 && pf.Prf != 0) {
        // Observations arrive in file order, while the list runs by rising sin(theta)/lambda.
        // Equal values keep their slot order.
        std::stable_sort(prf.begin(), prf.end(), [](const Prf_Row& a, const Prf_Row& b) { return a.s < b.s; });
        std::ostream& o = job.run.files.Out(Profile);
        for (const Prf_Row& e : prf)
            o << Fmt_F(e.s, 12, 5) << Fmt_F(e.obs, 12, 2) << Fmt_F(e.calc, 12, 2) << Fmt_F(e.sigma, 12, 2) << Fmt_F(e.ds, 12, 2)
              << Fmt_I(e.hkli[0], 4) << Fmt_I(e.hkli[1], 4) << Fmt_I(e.hkli[2], 4) << Fmt_I(e.hkli[3], 5)
              << LTCX_Text::Trimmed(e.text) << '\n';
        CLOSE_RUN_FILE(job, Profile);
    }
    if (mode == 1) {
        // The Fourier file is complete with the last phase: merged first for Fou 5.
        if (pf.Fou == 5 && job.kvc.Cry != 0 && phi == job.kvc.Nph && job.run.files.Is_Open(Fourier)) {
            // The name is copied while the unit is still open, and the unit is closed before the
            // merge takes the file by name.
            const std::string name = job.run.files.Find(Fourier)->Name();
            CLOSE_RUN_FILE(job, Fourier);
            std::string error;
            if (!job.run.RUN_ERROR && !MERGE_FOURIER_REFLECTIONS(job, name, 1, error)) STOP_WARNING(job, error, false);
        }
        const int jbt = std::abs(job.stfac.phase[std::size_t(phi - 1)].Jbt);
        if ((jbt == 1 || jbt == 5) && job.phase.phase[std::size_t(phi - 1)].Mag_Merge) {
            float rfm = 0.0f;
            MERGE_MAG_REFLECTIONS(job, p, phi, rfm);
        }
    }
    if (pf.Ls2 == 4 && pf.Ipr >= 0 && job.kvc.Pattern_to_plot == p) {
        // The point count is set before the plot routine is called.
        job.setup.pattern[col].NPTS = plot;
        job.cycle_routines.PLOT_CYCLE(job, cycle);
    }
    d.SumF2w = float(sf2w), d.SumF2w_main = float(sf2w_m), d.SumF2w_sat = float(sf2w_s);
    // Quotients without a denominator are reported as 0.
    const int P = Phase_Refined(job, p, phi);
    const auto ratio = [](double a, double b) { return b > 0.0 ? 100.0 * a / b : 0.0; };
    // Weighted factor in percent: wd 6.25 over wobs 625 gives a root of 0.1, hence 10.
    const auto root = [](double a, double b) { return b > 0.0 ? 100.0 * std::sqrt(a / b) : 0.0; };
    Intint_Factors f;
    // The weighted squares are divided by Nobs - P. With wsum 180, Nobs 100 and P 10 the result is
    // 2, and without a positive divisor it is 0.
    f.Chi2 = d.Nobs - P > 0 ? wsum / (d.Nobs - P) : 0.0;
    f.RF2w = root(wsum, sf2w);
    f.RF = ratio(rf, d.SumF);
    f.RF2 = ratio(rf2, d.SumF2);
    // The split into fundamental and satellite factors is made only for phases with satellites,
    // and only where the group's amplitude sum exceeds 1.
    if (kvec && d.SumFmain > 1.0f) f.RF_main = ratio(rf_m, d.SumFmain), f.RF2_main = ratio(rf2_m, d.SumF2main), f.RF2w_main = root(w_m, sf2w_m);
    if (kvec && d.SumFsat > 1.0f) f.RF_sat = ratio(rf_s, d.SumFsat), f.RF2_sat = ratio(rf2_s, d.SumF2sat), f.RF2w_sat = root(w_s, sf2w_s);
    d.Chi2 = float(f.Chi2);
    job.cycle.Phase_Chi2(phi, p) = d.Chi2;
    const std::size_t ix = Phase_R_Table::Index(phi, p);
    // RBRAGG receives the factor on intensities, RF2, and RF the one on amplitudes.
    job.cycle.phase_r.RBRAGG[ix] = float(f.RF2);
    job.cycle.phase_r.RF[ix] = float(f.RF);
    // Mode 2 ends here, with the sums, Chi2 and the factor tables updated but no factors reported.
    if (mode == 2) return;
    const auto g = [](double x) { return Fmt_G(x, 10, 3); };
    const bool rf_line = std::abs(d.iPow) < 2;
    // Built once, so the listing and the summary show identical figures.
    const std::string block = " => Phase:" + Fmt_I(phi, 3) + "\n =>    RF2 -factor : " + g(f.RF2) + "\n =>    RF2w-factor : " +
                              g(f.RF2w) + (rf_line ? "\n =>    RF  -factor : " + g(f.RF) : std::string()) +
                              "\n =>    Chi2(Intens): " + g(f.Chi2) + "\n";
    if (mode == 0) {
        WRITE_MESSAGE_VALUES(job, " => Phase:", phi, 0.0f, 1);
        const auto line = [&](std::string_view t, double x) { WRITE_MESSAGE_VALUES(job, t, 0, float(x), 2); };
        line(" =>    RF2 -factor : ", f.RF2);
        line(" =>    RF2w-factor : ", f.RF2w);
        if (rf_line) line(" =>    RF  -factor : ", f.RF);
        line(" =>    Chi2(Intens): ", f.Chi2);
        out << block;
        // The satellite factors of a cycle go to the messages only, as the listing has already
        // received its block.
        if (rf_line && kvec) {
            line(" => RF2-satellites : ", f.RF2_sat);
            line(" => RF -satellites : ", f.RF_sat);
        }
        return;
    }
    const std::string banner = "\n     -----------------------------------------------------\n"
                               "     R-Factors and Chi2 for Integrated Intensity Pattern #" + Fmt_I(p, 3) +
                               "\n     -----------------------------------------------------\n";
    std::ostream& sum = job.run.files.Out(Summary);
    out << banner;
    sum << banner << block;
    out << block;
    if (rf_line && kvec) {
        const auto three = [&](std::ostream& o, const char* kind, double a, double b, double w) {
            o << " =>    RF2 - " << kind << " reflections: " << g(a) << "\n =>    RF  - " << kind << " reflections: " << g(b)
              << "\n =>    RF2w- " << kind << " reflections: " << g(w) << '\n';
        };
        three(sum, "fundamental", f.RF2_main, f.RF_main, f.RF2w_main);
        three(out, "fundamental", f.RF2_main, f.RF_main, f.RF2w_main);
        three(sum, "satellite  ", f.RF2_sat, f.RF_sat, f.RF2w_sat);
        three(out, "satellite  ", f.RF2_sat, f.RF_sat, f.RF2w_sat);
    }
    // Only mode 1 gets this far. The name depends on the pattern alone, so the final call of each
    // of its phases writes to the same file name.
    Write_Correction_File(job, p);
}

}  // namespace Korvel

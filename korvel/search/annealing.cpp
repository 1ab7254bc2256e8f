// The simulated annealing of starting configurations: per searched phase a
// Metropolis walk with geometric cooling, one trial move per parameter and
// cycle, Corana's step adaptation, the kept configurations and the logs.
// Every draw is made on the calling thread from one generator seeded by the
// run's seed, so a fixed seed repeats a search with any thread count.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "annealing/simulated_annealing.hpp"
#include "magnetic_output/magnetic_output.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "output/scene_file.hpp"
#include "search/cost.hpp"
#include "search/places.hpp"
#include "search/search.hpp"
#include "search/search_listing.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/spr_file.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "symmetry/orbits.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
namespace SA = LTCX_Simulated_Annealing;

namespace {

// Marks a place of RF2_LIST that holds no configuration yet; Phase fills the list with it before
// the start configuration is stored.
constexpr float Empty_Rank = 9.9999e34f;
// Limits the parameter columns of the .anl and .cfg logs only. Parameters beyond it are searched
// like the others.
constexpr int Log_Columns = 46;
const char* const SA_Title = " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****";



// The rows of phase t in pattern p: its first reflection h_hi and its last h_lo.
void Phase_Rows(const Job_State& job, int p, int t, int& h_hi, int& h_lo, int& nref) {
    // The phases are stacked downwards from row MaxREFLX. With MaxREFLX = 1000 and phases of 30
    // and 20 reflections, phase 1 has h_hi = 1000 and h_lo = 971, phase 2 has h_hi = 970 and h_lo
    // = 951. A phase without reflections gets h_lo = h_hi + 1, an empty range.
    int s = 0;
    for (int q = 1; q <= t; ++q) s += job.int_data.At(p, q).Nref;
    nref = job.int_data.At(p, t).Nref;
    h_hi = job.dims.MaxREFLX - s + nref;
    h_lo = job.dims.MaxREFLX - s + 1;
}

// The state of one annealing run over the phases of pattern `p`. `xc` is the accepted
// configuration, `x` the trial values and `v` the step widths; Phase sizes them anew for each
// phase it searches. The parameters also live in `job`, so each accepted or refused move has to
// leave `xc` and `job` in agreement.
struct Annealing {
    Job_State& job;
    int p, n;
    const Search_Params& s;
    SA::SimAnn_Random random;
    Search_Cost sc;
    Param_Places pl;
    std::vector<float> xc, x, v, c, sx, sx2;
    std::vector<int> acc, moved;
    std::vector<int> stale;    // atoms whose kept sums hold a rejected move
    bool stale_full = false;   // a rejected move was evaluated in full
    std::string label = "<R-factor(F2)> ";
    // The structure frames (.snl, Ls2 6): the file, the frames written and
    // whether this job's first crystal frame (the one with labels) is out.
    std::unique_ptr<Search_Log> snl;
    long frames = 0;
    bool frame_cap_warned = false, labelled_frame = false;
    std::array<bool, NPHT> snl_header{};
    // 192 is the largest multiplicity of a general position in a space group. The buffer is kept
    // so that it need not be allocated for each atom and frame.
    std::vector<LTCX_Math::Vec3<float>> orbit = std::vector<LTCX_Math::Vec3<float>>(192);
    // Cleared by the first temperature with too few accepted switches; nothing sets it again
    // during the run.
    bool switching = true;
    long evaluations = 0;

    Annealing(Job_State& j, int pattern, int nre)
        : job(j), p(pattern), n(nre), s(j.closing.search) {}

    // The cost after the move of parameter i (-1: anything, evaluated in
    // full). The kept sums of a rejected move's atoms are stale: they are
    // summed again with the next move's.
    float Evaluate(int t, int off, int h_hi, int h_lo, float sum_obs, int i) {
        ++job.cycle.ICYCLE;
        ++evaluations;
        moved.clear();
        bool full = i < 0 || stale_full;
        if (!full) {
            const int b = pl.moved_begin[std::size_t(i)], e = pl.moved_begin[std::size_t(i) + 1];
            moved.assign(pl.moved.begin() + b, pl.moved.begin() + e);
            // Example: a refused move of atom 3 leaves stale = {3}. If the next move shifts atom
            // 4, both are summed again, since the sums still hold atom 3 at its refused position.
            // The search keeps an atom in both lists from being entered twice.
            for (int a : stale)
                if (std::find(moved.begin(), moved.end(), a) == moved.end()) moved.push_back(a);
            // Phase parameters and domain fractions move no atom of their own.
            full = b == e || moved.empty();
        }
        // An empty list stands for a full evaluation, both for CALC_COST and for Rejected, which
        // reads `moved` afterwards.
        if (full) moved.clear();
        float cost = 0.0f;
        CALC_COST(job, sc, {p, t, off, h_hi, h_lo}, sum_obs, cost, false, moved);
        stale.clear();
        stale_full = false;
        return cost;
    }
    // Has to follow the Evaluate of the refused move, before another one overwrites `moved`. It
    // only records which sums are out of date; the caller restores the parameters itself.
    void Rejected() {
        if (moved.empty())
            stale_full = true;
        else
            stale = moved;
    }
    void Run();
    void Phase(int t, Search_Log& anl, Search_Log& cfg);
    void Snl_Header(int t);
    void Snl_Frame(int t, int off);
};

// Searches one phase: sets limits, steps and the start configuration, walks through the
// temperatures, then reloads the best configuration found and rates it over all reflections. The
// walk itself sees only the rows h_lo_search to h_hi.
void Annealing::Phase(int t, Search_Log& anl, Search_Log& cfg) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(t - 1)];
    const int off = Atom_Offset(job, t);
    int h_hi = 0, h_lo = 0, nref = 0;
    Phase_Rows(job, p, t, h_hi, h_lo, nref);
    // Headers of the logs.
    std::string names;
    for (int i = 0; i < std::min(n, Log_Columns); ++i) names += "  " + Search_Name(job, i);
    anl.Out() << "! " << LTCX_Text::Fixed_Text(ph.Name, 30) << '\n'
              << "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   " << names << '\n';
    cfg.Out() << "! NT    Temp   R-optimum" << names << '\n';
    if (snl) Snl_Header(t);

    // The reflections of the search: the first Num_Ref of the phase (a
    // working value; the control file keeps what the user gave).
    const int num_ref = s.Num_Ref <= 0 || s.Num_Ref > nref ? nref : s.Num_Ref;
    // The first reflections have the highest rows: h_hi = 970 with num_ref = 10 gives rows 961 to
    // 970. A Num_Ref of zero, below zero or above nref takes them all.
    const int h_lo_search = h_hi - num_ref + 1;
    SETUP_SEARCH_COST(job, sc, p, t, h_hi, h_lo_search, n);
    const float sum_obs = Observed_Sum(job, p, t, h_hi, h_lo_search);
    const int nsolu = s.Nsolu;
    std::fill(job.closing.RF2_LIST.begin(), job.closing.RF2_LIST.end(), Empty_Rank);

    xc.assign(std::size_t(n), 0.0f), x = xc, v = xc, sx = xc, sx2 = xc;
    c.assign(std::size_t(n), 2.0f);
    acc.assign(std::size_t(n), 0);
    const std::size_t un = std::size_t(n);
    std::vector<float> lo(un), hi(un), mean(un), sigma(un);
    for (int i = 0; i < n; ++i) {
        Search_Limits(job, i, lo[std::size_t(i)], hi[std::size_t(i)]);
        const Limit_Line& l = job.closing.limits[std::size_t(i)];
        // With NAlgor 0 the first step is the whole allowed range, so limits of 0 and 1 give v =
        // 1, unless the limit line has Negative_Step set. Otherwise the walk starts from the step
        // on the line.
        v[std::size_t(i)] = s.NAlgor == 0 && !l.Negative_Step ? hi[std::size_t(i)] - lo[std::size_t(i)] : l.Step;
    }
    Start_Configuration(job, p, t, off, n, s.InitConf, random, xc);
    PARAM_PLACES(job, pl, p, t, off, n);
    // The start configuration has just replaced the parameters, so no kept sum from before can be
    // used again.
    stale.clear(), stale_full = true;

    job.cycle.ICYCLE = 0;
    float cost = Evaluate(t, off, h_hi, h_lo_search, sum_obs, -1);
    // Leaves the start configuration out of the count. It is not reset later, so the number
    // printed at each temperature is the total for the phase so far.
    evaluations = 0;
    float best = cost;
    // Storing the start configuration first makes it a candidate, should no later move improve on
    // it.
    STORE_CONFIG(job, p, 1, t, off, nsolu, cost);
    CONSOLE_LINE(job, "");
    CONSOLE_LINE(job, SA_Title);
    for (int u : {7, 8}) job.run.files.Out(u) << '\n' << SA_Title << "\n\n";
    Search_Line(job, " => Initial configuration cost: " + Fmt_F(cost, 8, 2));
    Search_Line(job, " => Initial configuration state vector: ");
    {
        const std::span<const float> lists[1] = {xc};
        Parameter_Blocks(job, lists);
    }
    // No move can be judged against a cost that is not a number (every
    // one is refused), and nothing searched from it is a result.
    if (!std::isfinite(cost))
        STOP_WARNING(job,
                     " => The cost of the start configuration of phase " + std::to_string(t) +
                         " is not a finite number: check its parameters (a negative Biso, a zero scale ...)",
                     true);

    // The cycles per temperature that enter the statistics: Nconfg = 50 with NumThCyc = 10 leaves
    // 40. The means and acceptance ratios below are divided by it.
    const int nth = s.Nconfg - s.NumThCyc;
    // The control-file reader refuses these; a job built otherwise is stopped too.
    if (nth <= 0)
        STOP_WARNING(job, " => NCyclM must exceed the thermalisation cycles NumThCyc for the annealing", true);
    const bool listing_frames = job.patt.pattern[std::size_t(p - 1)].Ls2 == 4 || job.patt.pattern[std::size_t(p - 1)].Ls2 == 5;
    const int abs_jbt = std::abs(job.stfac.phase[std::size_t(t - 1)].Jbt);
    Mag_Domain_Set* set = Phase_Domain_Set(job, t);
    bool zero_sum_warned = false;
    // Divided once in advance because the loop multiplies before use: T_ini = 10 and Anneal = 0.9
    // give 10, 9, 8.1 and so on.
    float T = s.T_ini / s.Anneal;
    for (int nT = 1; nT <= s.NumTemps; ++nT) {
        T *= s.Anneal;
        std::fill(sx.begin(), sx.end(), 0.0f);
        std::fill(sx2.begin(), sx2.end(), 0.0f);
        double r_sum = 0.0, sum_abs = 0.0, sum_d = 0.0, sum_d2 = 0.0;
        int n_acc = 0, n_sw = 0;
        // Keeps the last cost change, accepted or not; Temperature_Stats falls back on it when no
        // counted move was accepted.
        float d = 0.0f;
        for (int cycle = 1; cycle <= s.Nconfg; ++cycle) {
            int overflow = n;
            const bool counted = cycle > s.NumThCyc;
            for (int i = 0; i < n; ++i) {
                const std::size_t u = std::size_t(i);
                const Limit_Line& l = job.closing.limits[u];
                // The trial is drawn evenly within v on either side of the accepted value: xc =
                // 0.30, v = 0.10 and a draw of 0.75 give 0.35. Bounded_Trial then applies the
                // limits, which is why the shift is taken from its result and not from the draw.
                x[u] = Bounded_Trial(xc[u] + (2.0f * random.Uniform() - 1.0f) * v[u], lo[u], hi[u], l.Bound_Cond);
                float shift = x[u] - xc[u];
                // Undo_Param_Shift needs the value `overflow` had before the shift, so it is saved
                // ahead of the call.
                const int P = overflow;
                bool halved = false;
                const bool moved_ok = APPLY_PARAM_SHIFT(job, p, t, i, overflow, pl, shift, halved);
                // The shift really applied can be smaller than the one asked for. `x` has to
                // follow it, or an accepted move would put a value into `xc` that the structure
                // does not have.
                if (halved) x[u] = xc[u] + shift;
                if (!moved_ok) continue;   // a refused domain move changed nothing
                const float trial = Evaluate(t, off, h_hi, h_lo_search, sum_obs, i);
                d = trial - cost;
                if (SA::Metropolis_Accept(d, T, random)) {
                    cost = trial;
                    xc[u] = x[u];
                    // `best` is never above `cost`, so a trial below `best` is also a downhill
                    // move. It is kept during the thermalisation cycles too, which are left out of
                    // the statistics only.
                    if (trial < best) {
                        best = trial;
                        STORE_CONFIG(job, p, 1, t, off, nsolu, trial);
                    }
                    if (counted) {
                        ++acc[u], ++n_acc;
                        r_sum += trial, sum_abs += std::fabs(d), sum_d += d, sum_d2 += double(d) * d;
                    }
                } else {
                    // Puts the parameters back, but not the structure-factor sums of the trial;
                    // Rejected marks those for the next evaluation.
                    Undo_Param_Shift(job, p, t, i, P, pl);
                    Rejected();
                }
            }
            // The configuration of the cycle.
            {
                // Written for every cycle, thermalisation included, with the accepted cost and
                // values and not the last trial.
                std::vector<float> rec{T, cost};
                rec.insert(rec.end(), xc.begin(), xc.begin() + std::min(n, Log_Columns));
                cfg.Out() << Log_Record(nT, rec) << '\n';
            }
            if (snl) Snl_Frame(t, off);
            if (listing_frames && (abs_jbt == 0 || abs_jbt == 4 || abs_jbt == 1 || abs_jbt == 5 || abs_jbt == 10 ||
                                   abs_jbt == 6)) {
                // The current structure for the 3D viewer; a scene that cannot be written is skipped.
                LTCX_Files::Output_File scene(LTCX_Files::To_Path(Beside_The_Job(job, "simann.kvw")));
                if (scene) {
                    if (abs_jbt == 6)
                        WRITE_SIMANN_SCENE(job, t, scene.Stream());
                    else
                        GEN_KVW_FILE(job, t, off, scene.Stream(), abs_jbt == 0 || abs_jbt == 4 ? 0 : abs_jbt == 10 ? -10 : -1);
                    Commit_Run_Output(job, scene);
                }
            }
            // The sums take the accepted values once per counted cycle, whether or not a parameter
            // moved, so a value the walk stays at weighs more in the mean.
            if (counted)
                for (int i = 0; i < n; ++i) sx[std::size_t(i)] += xc[std::size_t(i)], sx2[std::size_t(i)] += xc[std::size_t(i)] * xc[std::size_t(i)];
            // Switches of the real/imaginary indicators.
            if (s.Var_Real_Imag > 0 && switching)
                for (int q = 0; q < std::min(s.Var_Real_Imag, Max_Real_Imag_Coeff); ++q) {
                    const int ind = s.Real_Imag_Coeff[std::size_t(q)];
                    if (ind < 1 || ind > 12) continue;
                    int& flag = job.phase.phase[std::size_t(t - 1)].Real_Imag_Ind[std::size_t(ind - 1)];
                    const int was = flag;
                    // Gives 0 or 1 with equal chance. The draw may repeat the present value; it is
                    // evaluated and judged all the same.
                    flag = int(std::lround(random.Uniform()));
                    // Index -1 asks for a full evaluation, because an indicator is not one of the
                    // `n` parameters and has no list of moved atoms.
                    const float trial = Evaluate(t, off, h_hi, h_lo_search, sum_obs, -1);
                    d = trial - cost;
                    if (SA::Metropolis_Accept(d, T, random)) {
                        cost = trial;
                        if (trial < best) {
                            best = trial;
                            STORE_CONFIG(job, p, 1, t, off, nsolu, trial);
                        }
                        if (counted) {
                            ++n_acc, ++n_sw;
                            r_sum += trial, sum_abs += std::fabs(d), sum_d += d, sum_d2 += double(d) * d;
                        }
                    } else {
                        flag = was;
                        Rejected();
                    }
                }
        }
        // Statistics of the temperature.
        Temperature_Sums sums{n_acc, n_sw, r_sum, sum_abs, sum_d, sum_d2};
        const Temperature_Statistics st = Temperature_Stats(sums, n, nth, T, cost, d);
        const float pct = st.pct_acc;
        if (st.stop_switching) switching = false;
        double step_sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const std::size_t u = std::size_t(i);
            mean[u] = sx[u] / float(nth);
            // The spread is the mean of the squares less the square of the mean: 0.2 and 0.4 give
            // 0.10 - 0.09 = 0.01, a sigma of 0.1. Rounding can push a nearly constant parameter
            // just below zero, and fabs keeps the root real.
            sigma[u] = std::sqrt(std::fabs(sx2[u] / float(nth) - mean[u] * mean[u]));
            step_sum += v[u];
        }
        const float step = n > 0 ? float(step_sum / n) : 0.0f;
        const float r_mean = st.r_mean, abs_rf = st.abs_rf, cp = st.cp;
        const std::string line = " => NT:" + Fmt_I(nT, 4) + " Temp:" + Fmt_F(T, 8, 4) + " (%Acc):" + Fmt_F(pct, 8, 4) +
                                 "  <Step>:" + Fmt_F(step, 8, 4) + "  " + label + ":" + Fmt_F(r_mean, 8, 4);
        CONSOLE_LINE(job, line);
        for (int u : {7, 8}) job.run.files.Out(u) << '\n' << line << '\n';
        Search_Line(job, "   Abs|R-F|:" + Fmt_F(abs_rf, 10, 4) + "     Cp:" + Fmt_E(cp, 14, 5) +
                             "     Num-RF-Evaluations: " + Fmt_I(evaluations, 10), {false, true});
        Search_Line(job, " => Average value of parameters, sigmas and steps:", {false, true});
        {
            const std::span<const float> lists[3] = {mean, sigma, v};
            Parameter_Blocks(job, lists, {false, true});
        }
        for (int i = 0; i < n; ++i) {
            const std::size_t k = std::size_t(Search_Number(job, i));
            // A negative number turns into a huge unsigned one, so this single test refuses both
            // ends of the range.
            if (k < job.work.param.VALX.size()) job.work.param.VALX(k) = mean[std::size_t(i)], job.work.param.SVALX(k) = sigma[std::size_t(i)];
        }
        {
            std::vector<float> rec{T, r_mean, pct, step, cp};
            rec.insert(rec.end(), mean.begin(), mean.begin() + std::min(n, Log_Columns));
            anl.Out() << Log_Record(nT, rec) << '\n';
        }
        if (job.patt.pattern[std::size_t(p - 1)].Ls2 == 4) {
            float unused = 0.0f;
            // The last trial may have been refused, so the accepted configuration is calculated
            // again before it is plotted. The call bypasses Evaluate and has to clear the stale
            // marks itself; it is not counted in `evaluations`.
            ++job.cycle.ICYCLE;
            CALC_COST(job, sc, {p, t, off, h_hi, h_lo_search}, sum_obs, unused, true);
            stale.clear(), stale_full = false;
            PLOT_CYCLE(job, nT);
        }
        // A request to stop shows as a value raised above nT. It is looked at after the logs are
        // written, so the finished temperature is on record.
        int stop_at = nT;
        CHECK_STOP_REQUEST(job, stop_at);
        if (stop_at > nT) break;                      // the user asked to finish
        if (pct <= s.Accept) break;
        if (s.NAlgor == 0 || s.NAlgor == 1) {
            // Accept serves twice: as the lowest acceptance percentage above, and here as the
            // lowest mean step. Other values of NAlgor keep their steps fixed and skip this test.
            if (step < s.Accept) break;
            for (int i = 0; i < n; ++i) {
                const std::size_t u = std::size_t(i);
                // Corana's rule widens a step whose moves are accepted too often and narrows one
                // refused too often. With nth = 40, 32 accepted moves give a ratio of 0.8. The
                // width of the limits is passed along as the range of the parameter.
                v[u] = SA::Corana_Step(v[u], float(acc[u]) / float(nth), c[u], hi[u] - lo[u]);
            }
        }
        if (set) {
            double S = 0.0;
            for (int d2 = 0; d2 < set->N_Dom; ++d2) S += set->Domain[std::size_t(d2)].Pop[0] + set->Domain[std::size_t(d2)].Pop[1];
            // 2m fractions at most 48: no thread would pay for itself.
            if (S != 0.0) {
                // Brings the fractions to a sum of one: 0.6 and 0.6 become 0.5 each. That changes
                // them outside a trial move, so the next evaluation has to be a full one.
                for (int d2 = 0; d2 < set->N_Dom; ++d2)
                    for (float& f : set->Domain[std::size_t(d2)].Pop) f = float(f / S);
                stale_full = true;
            } else if (!zero_sum_warned) {
                zero_sum_warned = true;
                WRITE_MESSAGE(job, " => The domain fractions sum to zero: they are not renormalised");
            }
        }
        // The ratio for the step adaptation belongs to one temperature, so the counts start again
        // only after it has been used.
        std::fill(acc.begin(), acc.end(), 0);
    }

    // The best configuration over all the phase's reflections.
    LOAD_BEST_CONFIG(job, p, t, off);
    ++job.cycle.ICYCLE;
    float final_cost = 0.0f;
    // Takes the observed sum anew, because `sum_obs` covers only the rows of the search. With
    // fewer reflections searched, this cost can differ from the one the configuration was ranked
    // by.
    CALC_COST(job, sc, {p, t, off, h_hi, h_lo}, Observed_Sum(job, p, t, h_hi, h_lo), final_cost);
    job.kvc_frame.Bragg_R(t, p) = final_cost;
    std::string cost_text = label;
    while (!cost_text.empty() && cost_text.back() == ' ') cost_text.pop_back();
    Kept_Configurations(job, "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:", t, num_ref,
                        " " + cost_text + ": ", nsolu);
    if (job.stfac.phase[std::size_t(t - 1)].Jbt < 0) WRITE_MAG_FOURIER(job, p, t, off);
    // The adapted steps go back with the control file.
    for (int i = 0; i < n; ++i) job.closing.limits[std::size_t(i)].Step = v[std::size_t(i)];
}

// The largest count that fits the four columns of the NFRAMES line.
constexpr long Max_Frames = 9999;

// Announces NumTemps times Nconfg frames, one per cycle, up to the limit: 60 temperatures of 200
// cycles would be 12000 and are written as 9999.
void Annealing::Snl_Header(int t) {
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(t - 1)];
    const int abs_jbt = std::abs(job.stfac.phase[std::size_t(t - 1)].Jbt);
    std::string title = job.kvc.Title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    std::ostream& out = snl->Out();
    out << "   Korvel Simulated Annealing for: " << title << '\n'
        << "NFRAMES " << Fmt_I(std::min<long>(long(s.NumTemps) * s.Nconfg, Max_Frames), 4) << '\n' << "CELL ";
    for (int q = 0; q < 3; ++q) out << LTCX_Format::Fmt_F_Wide(cr.Cell.lengths[std::size_t(q)], 12, 7);
    for (int q = 0; q < 3; ++q) out << LTCX_Format::Fmt_F_Wide(cr.Cell.angles[std::size_t(q)], 12, 7);
    out << "\nLATT " << (cr.SpG.Lattice_Type.empty() ? std::string("P") : cr.SpG.Lattice_Type.substr(0, 1)) << '\n';
    if (abs_jbt == 0 || abs_jbt == 4) {
        out << "Crystal Structure \n";
    } else if (abs_jbt == 1 || abs_jbt == 5) {
        const Phase_Entry& ph = job.phase.phase[std::size_t(t - 1)];
        int nv = std::abs(ph.Nvk);
        // With the sign "Y" only half of the vectors are listed: Nvk = -4 gives 2. The loop below
        // also ends at the size of Kvec.
        if (ph.Nvk_Sign == "Y") nv /= 2;
        out << "Magnetic Structure \nVECK " << Fmt_I(nv, 3) << '\n';
        for (int v = 1; v <= nv && std::size_t(v) <= cr.Kvec.size(); ++v) {
            out << "Vk_" << v % 10 << ' ';
            for (int q = 0; q < 3; ++q) out << Fmt_F(cr.Kvec[std::size_t(v - 1)][std::size_t(q)], 9, 5);
            out << '\n';
        }
    }
}

// One frame per cycle. Crystal phases: every atom's orbit in the cell, the
// labels in the job's first frame only. Past the announced count of 9999
// no frame is written, so the count stays true.
void Annealing::Snl_Frame(int t, int off) {
    const int abs_jbt = std::abs(job.stfac.phase[std::size_t(t - 1)].Jbt);
    const bool magnetic = abs_jbt == 1 || abs_jbt == 5 || abs_jbt == 10;
    // Phases of other kinds leave before the frame is counted. The count itself runs on over all
    // the phases of the run.
    if (abs_jbt != 0 && abs_jbt != 4 && !magnetic) return;
    if (frames >= Max_Frames) {
        if (!frame_cap_warned) {
            frame_cap_warned = true;
            WRITE_MESSAGE(job, " => The .snl file holds 9999 frames: no further frame is written");
        }
        return;
    }
    ++frames;
    std::ostream& out = snl->Out();
    if (magnetic) {
        // The operator header once per phase and job.
        const bool header = !snl_header[std::size_t(t - 1)];
        snl_header[std::size_t(t - 1)] = true;
        WRITE_SNL_FRAME(job, t, off, out, header);
        return;
    }
    out << "   \n";
    const auto& g = job.crystal.phase[std::size_t(t - 1)].SpG;
    const int nat = std::max(job.phase.phase[std::size_t(t - 1)].Nat, 0);
    // The images the multiplicity counts: a site written to four decimals
    // near a special position is drawn as often as the exact one.
    const LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
    for (int a = off + 1; a <= off + nat && a <= NATS; ++a) {
        const LTCX_Math::Vec3<float> x{job.atoms.value[Atom_Tables::Index(a, 1)], job.atoms.value[Atom_Tables::Index(a, 2)],
                                       job.atoms.value[Atom_Tables::Index(a, 3)]};
        int mult = 0;
        LTCX_Crystallographic_Symmetry::Get_Orbit(x, g, mult, orbit);
        std::string text(16, ' ');
        // Label text and blanks are both 16 characters wide (4 + 2 + 6 + 4), so the lines have one
        // length in every frame.
        if (!labelled_frame) text = LTCX_Text::Fixed_Text(job.atoms.Species[std::size_t(a - 1)], 4) + "  " +
                   LTCX_Text::Fixed_Text(job.atoms.Label[std::size_t(a - 1)], 6) + "    ";
        for (int q = 0; q < std::min(mult, 192); ++q)
            out << Fmt_F(orbit[std::size_t(q)][0], 14, 8) << Fmt_F(orbit[std::size_t(q)][1], 14, 8)
                << Fmt_F(orbit[std::size_t(q)][2], 14, 8) << std::string(10, ' ') << text << '\n';
    }
    // Set after the loop over the atoms, so that every atom of the first frame gets its label.
    labelled_frame = true;
}

void Annealing::Run() {
    // Settles job.run.random_seed, which then seeds the generator and is printed so that the run
    // can be repeated. The generator is seeded once for all phases, so the draws of a later phase
    // depend on those of the earlier ones.
    SET_RANDOM_SEED(job, s.Seed_Random);
    random.Seed(job.run.random_seed);
    Search_Line(job, " => Seed of the random numbers: " + std::to_string(job.run.random_seed[0]) + " " +
                         std::to_string(job.run.random_seed[1]), {false, true});
    const int ipr = job.patt.pattern[std::size_t(p - 1)].Ipr;
    if (ipr == -1 || ipr == -2) label = "<Rp-Factor(y)> ";
    const std::string code = Search_Job_Code(job);
    if (job.patt.pattern[std::size_t(p - 1)].Ls2 == 6) snl = std::make_unique<Search_Log>(job, code + ".snl");
    Search_Log anl(job, code + ".anl"), cfg(job, code + ".cfg");
    anl.Out() << "! Simulated Anneling Run from Korvel 2000\n";
    cfg.Out() << "! Simulated Anneling Run from Korvel 2000\n";
    // Only phases with Irf of 4 or -4 in this pattern are searched. The logs stay open across them
    // and are committed once after the loop.
    for (int t = 1; t <= std::min(job.kvc.Nph, NPHT); ++t) {
        if (job.int_data.At(p, t).Itypdata == 2) label = "<R-factor(Flip";
        if (job.closing.search.Accept_Negative) label = "<Chi-squared>  ";
        if (std::abs(job.phase.In_Pattern(t, p).Irf) != 4) continue;
        Phase(t, anl, cfg);
    }
    anl.Commit(job);
    cfg.Commit(job);
    if (snl) snl->Commit(job);
    WRITE_CONFIGS(job, p);
    if (ipr == -1 || ipr == -2) {
        std::ostream& out = job.run.files.Out(7);
        const std::string dashes(92, '-');
        out << "\n\n" << dashes << '\n'
            << "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---\n"
            << dashes << "\n\n\n";
        // The background is added back to both the observed and the calculated intensity, and is
        // also printed on its own.
        for (const Spr_Point& g : job.spr.point)
            out << Fmt_F(g.x, 14, 5) << Fmt_F(g.yobs + g.backg, 14, 5) << Fmt_F(g.ycal + g.backg, 14, 5)
                << Fmt_F(g.backg, 14, 5) << '\n';
    }
}

}  // namespace

Temperature_Statistics Temperature_Stats(const Temperature_Sums& s, int n, int nth, float T, float cost, float last_d) {
    Temperature_Statistics st;
    // The number of counted moves at one temperature: n = 10 and nth = 40 give 400, so 100
    // accepted are 25 % and 12 accepted switches 3 %, which stops the switching. The lower bound
    // of 1 avoids a division by zero without parameters.
    const float moves = float(std::max(n * nth, 1));
    st.pct_acc = 100.0f * float(s.n_acc) / moves;
    st.stop_switching = 100.0f * float(s.n_sw) / moves < 5.0f;
    // Without an accepted move the current cost and the last change stand in.
    double na = s.n_acc, r = s.r_sum, a = s.sum_abs, d = s.sum_d, d2 = s.sum_d2;
    if (s.n_acc == 0) na = 1, r = cost, a = std::fabs(last_d), d = last_d, d2 = double(last_d) * last_d;
    st.r_mean = float(r / na);
    st.abs_rf = float(a / na);
    st.cp = float((d2 / na - (d / na) * (d / na)) / (double(T) * T));
    return st;
}

// Each searched parameter needs its own limit line, so `nre` is cut to the number of lines. A
// negative count becomes 0, since it sizes the vectors of the walk.
void SIMULATED_ANNEALING(Job_State& job, int pattern, int nre) {
    const int n = std::min<int>(nre, int(job.closing.limits.size()));
    Annealing a(job, pattern, std::max(n, 0));
    a.Run();
}

}  // namespace Korvel

// The two multi-configuration engines: one run of chains with retirement;
// SANN_OPT_MULTICONF adds the local optimisation of settled and good chains.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "annealing/simann_engines.hpp"
#include "annealing/simann_report.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"

namespace LTCX_Simulated_Annealing {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

constexpr float Corana_Factor = 2.0f;
// Stride of the work tables: configuration j owns P consecutive floats from (j - 1) * P on,
// however few parameters are in use.
constexpr std::size_t P = Max_SimAnn_Par;

// The duplicate test's sums over all 1024 slots, as partial sums of fixed
// chunks added in chunk order, so the result never depends on the number of
// threads. A team is started only for sums long enough to pay for it, which
// the 1024 slots of a configuration are not.
constexpr int Sum_Chunks = 8;

// Adds up the absolute differences of two mean vectors (dist) and both sigma vectors (spread). It
// reads P slots, not npar, so the slots past npar must hold zeros to leave the sums unaffected;
// Run_Multiconf clears the whole tables for this reason.
void Duplicate_Sums(const float* mean_j, const float* mean_k, const float* sigma_j, const float* sigma_k,
                    float& dist, float& spread) {
    std::array<float, Sum_Chunks> part_d{}, part_s{};
    // With 1024 slots a chunk is 128 long, so k = 1 covers slots 128 to 255. P has to stay a
    // multiple of Sum_Chunks, or the last slots would drop out of the sums.
    constexpr std::size_t chunk = P / Sum_Chunks;
#pragma omp parallel for schedule(static) if (long(P) * 4 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(P) * 4))
    for (int k = 0; k < Sum_Chunks; ++k) {
        float d = 0.0f, s = 0.0f;
        for (std::size_t i = std::size_t(k) * chunk; i < std::size_t(k + 1) * chunk; ++i) {
            d += std::abs(mean_j[i] - mean_k[i]);
            s += sigma_j[i] + sigma_k[i];
        }
        // Each pass writes only its own element, so the threads need no lock; the float additions
        // that depend on order are left to the serial loop below.
        part_d[k] = d;
        part_s[k] = s;
    }
    dist = 0.0f;
    spread = 0.0f;
    for (int k = 0; k < Sum_Chunks; ++k) {
        dist += part_d[k];
        spread += part_s[k];
    }
}

// Runs nconf chains side by side through one falling temperature. At each temperature the living
// chains do their Metropolis cycles, then their statistics decide which retire, and the survivors
// get new steps. A single best vector is kept across the chains. With local_opt, chains that
// settle or fall below the cost threshold are first refined by Local_Random_Search.
void Run_Multiconf(bool local_opt, const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c,
                   MultiState_Vector_Type& vs, std::ostream& ipr, const SimAnn_Output& out, SimAnn_Context& ctx) {
    const Detail::Reporter report(ipr, out.screen);
    // Must come before anything is read from c or vs, because it corrects both in place. It also
    // guarantees npar >= 1 and num_therm < nm_cycl, so the divisions by npar and ncyc below never
    // meet zero.
    Check_SimAnn_MState(c, vs);
    if (ERR_SimAnn) return report.Screen(ERR_SimAnn_Mess);
    const int seed[1] = {c.seed};
    Set_SimAnn_Seed(ctx, seed);
    SimAnn_Random& random = ctx.random;
    const int npar = vs.npar, nconf = vs.nconf;
    const std::string cost_name(Trimmed(c.cost_function_name));

    Detail::Anl_Log log(out.anl_code, report);
    log.Header(c.cost_function_name, vs.name, npar);

    std::array<float, Max_SimAnn_Par> range{};
    for (int i = 0; i < npar; ++i) range[i] = vs.high_lim[i] - vs.low_lim[i];
    // Half the mean parameter range, the mean step under which a chain may count as settled.
    // Ranges 2 and 4 give 0.5 * 6 / 2 = 1.5, raised to 6 when nalgor is not 0.
    float step_limit = 0.5f * std::accumulate(range.begin(), range.begin() + npar, 0.0f) / float(npar);
    // With nalgor 0 the steps in the vector are replaced by the full ranges; otherwise the
    // caller's steps are the starting ones.
    if (c.nalgor == 0) {
        for (int j = 1; j <= nconf; ++j) std::copy_n(range.begin(), npar, vs.Step(j).begin());
    } else {
        step_limit *= 4.0f;
    }

    // Column j (from 1) of a work table.
    auto col = [](std::vector<float>& table, int j) { return table.data() + std::size_t(j - 1) * P; };
    // A context may come from an earlier run, and whole columns of P slots are copied and summed
    // later, so the tables are cleared entirely and not just up to npar.
    std::fill(ctx.current_conf.begin(), ctx.current_conf.end(), 0.0f);
    std::fill(ctx.mean_conf.begin(), ctx.mean_conf.end(), 0.0f);
    std::fill(ctx.sigma_conf.begin(), ctx.sigma_conf.end(), 0.0f);
    std::fill(ctx.par_accepted.begin(), ctx.par_accepted.end(), 0);
    // Indexed by j - 1, while configurations are counted from 1. A flag once set is never cleared,
    // so a retired chain stays out for the rest of the run.
    std::array<bool, Max_SimAnn_Conf> dead{};
    std::array<float, Max_SimAnn_Conf> current_cost{}, mean_cost{}, cost_history{};
    std::array<int, Max_SimAnn_Conf> conf_accepted{};

    for (int j = 1; j <= nconf; ++j) {
        const std::span<float> value = vs.Value(j);
        float* current = col(ctx.current_conf, j);
        for (int i = 0; i < npar; ++i) {
            // With initconfig 1 every chain starts at best_conf. Otherwise a parameter of code 1
            // is drawn between its limits (low 2, high 6 and a draw of 0.25 give 3), and one of
            // another code keeps its best_conf value.
            if (c.initconfig == 1)
                value[i] = vs.best_conf[i];
            else
                value[i] = vs.code[i] == 1 ? vs.low_lim[i] + random.Uniform() * range[i] : vs.best_conf[i];
            current[i] = value[i];
        }
    }
    for (int j = 1; j <= nconf; ++j)
        model_funct(std::span<const float>(col(ctx.current_conf, j), P), current_cost[j - 1]);
    // The strict comparison leaves the lowest index as the best when costs are equal.
    int best_index = 1;
    for (int j = 2; j <= nconf; ++j)
        if (current_cost[j - 1] < current_cost[best_index - 1]) best_index = j;
    // From here best_conf holds the best vector found and no longer the caller's starting values,
    // so it must follow the loop above that reads them.
    std::copy_n(col(ctx.current_conf, best_index), P, vs.best_conf.begin());
    float best_cost = current_cost[best_index - 1];

    const std::string banner = " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----";
    ipr << '\n' << LTCX_Text::Fixed_Text(banner, 256) << '\n';
    report.Listing("     Cost-function name:  " + cost_name);
    report.Listing("");
    report.Screen("");
    report.Screen(banner);
    report.Screen("");
    for (int j = 1; j <= nconf; ++j)
        report.Both(" => Initial configuration cost(" + Fmt_I(j, 2) + "): " + Fmt_G(current_cost[j - 1], 12, 5));
    report.Both(" => Initial Best configuration state vector: ");
    for (int i = 0; i < npar; ++i) report.Both(Detail::Name_Line(i + 1, vs.name[i], std::span(&vs.best_conf[i], 1)));

    // Records a new best vector with its cost and source chain, and only then calls the improved
    // callback, so the callback sees a consistent pair. The sigmas are copied on request only:
    // during the cycles the sigma column still holds running sums of squares.
    auto new_best = [&](int j, float cost, const float* conf, bool with_sigma) {
        best_cost = cost;
        std::copy_n(conf, P, vs.best_conf.begin());
        if (with_sigma) std::copy_n(col(ctx.sigma_conf, j), P, vs.sigma.begin());
        best_index = j;
        if (out.improved) out.improved(vs.best_conf, best_cost);
    };
    // Local optimisation of mean_conf(:, j) from the cost mean_cost(j); the
    // result becomes the configuration's vector and cost.
    auto optimise = [&](int j) {
        float* mean = col(ctx.mean_conf, j);
        Local_Random_Search(model_funct, npar, std::span<float>(mean, P), mean_cost[j - 1], vs.low_lim, vs.high_lim,
                            vs.bcond, ctx);
        // Only the vector and the costs are updated; current_conf keeps the chain's old point.
        // Whoever calls this must therefore also mark the chain dead, as both callers do.
        std::copy_n(mean, P, vs.Value(j).begin());
        vs.cost[j - 1] = current_cost[j - 1] = mean_cost[j - 1];
    };
    auto optimised_best = [&](int j) {
        if (best_cost > mean_cost[j - 1]) {
            report.Both(" => It becomes the best configuration for the moment!");
            new_best(j, mean_cost[j - 1], col(ctx.mean_conf, j), true);
        }
    };

    // The loop multiplies before it uses t, so the start is divided once: 5 with a factor 0.9
    // begins at 5.556, runs the first temperature at 5 and the second at 4.5.
    float t = c.t_ini / c.anneal;
    const int ncyc = c.nm_cycl - c.num_therm;
    // Counts every parameter, also those of code 0 that are never moved. With two of four
    // parameters fixed, the acceptance percentage of a chain cannot pass 50.
    const float ntry = float(npar) * float(ncyc);
    long long n_eval = 0;
    std::vector<float> log_values(std::size_t(2 + npar));

    for (int nt = 1; nt <= c.num_temps; ++nt) {
        // The settling test works in groups of four temperatures: three add their mean costs to
        // cost_history, the fourth divides by 3, compares its own mean with that average and
        // clears the history for the next group.
        const bool fourth = nt % 4 == 0;
        conf_accepted.fill(0);
        mean_cost.fill(0.0f);
        for (int j = 1; j <= nconf; ++j) {
            std::fill_n(col(ctx.mean_conf, j), npar, 0.0f);
            std::fill_n(col(ctx.sigma_conf, j), npar, 0.0f);
        }
        t *= c.anneal;
        const std::string temp_line = "  => New Temp:" + Fmt_F(t, 9, 5) + "  NT: " + Fmt_I(nt, 5) +
                                      "       Number of function evaluations:" + Fmt_I(n_eval, 8);
        report.Screen(temp_line);
        report.Listing("");
        report.Listing(temp_line);

        for (int j = 1; j <= nconf; ++j) {
            if (dead[j - 1]) continue;
            float* current = col(ctx.current_conf, j);
            float* value = vs.Value(j).data();
            const float* step = vs.Step(j).data();
            int* par_acc = ctx.par_accepted.data() + std::size_t(j - 1) * P;
            float* mean = col(ctx.mean_conf, j);
            float* sigma = col(ctx.sigma_conf, j);
            // A view on value, not a copy: changing value[i] below is what shows the trial to the
            // model. Between trials value and current agree, so each trial differs from the
            // accepted point in one parameter.
            const std::span<const float> trial_vector(value, P);
            for (int m = 1; m <= c.nm_cycl; ++m) {
                const bool counted = m > c.num_therm;
                for (int i = 0; i < npar; ++i) {
                    if (vs.code[i] == 0) continue;
                    value[i] = Trial_Value(current[i], step[i], vs.low_lim[i], vs.high_lim[i], vs.bcond[i], random);
                    float trial_cost = 0.0f;
                    model_funct(trial_vector, trial_cost);
                    ++n_eval;
                    if (!Metropolis_Accept(trial_cost - current_cost[j - 1], t, random)) {
                        // The rejected parameter is put back at once, otherwise the next parameter
                        // would be tried on a point that was never accepted.
                        value[i] = current[i];
                        continue;
                    }
                    current_cost[j - 1] = trial_cost;
                    current[i] = value[i];
                    // Tested in the thermalization cycles too, so a good point found there is kept
                    // although it does not enter the averages.
                    if (trial_cost < best_cost) new_best(j, trial_cost, current, false);
                    if (counted) {
                        ++par_acc[i];
                        ++conf_accepted[j - 1];
                        // The mean cost is taken over accepted moves, whereas the parameter means
                        // and sigmas below take one sample per counted cycle.
                        mean_cost[j - 1] += trial_cost;
                    }
                }
                if (counted)
                    for (int i = 0; i < npar; ++i) {
                        mean[i] += current[i];
                        sigma[i] += current[i] * current[i];
                    }
            }
        }
        for (int j = 1; j <= nconf; ++j) vs.cost[j - 1] = current_cost[j - 1];
        if (fourth)
            for (float& h : cost_history) h /= 3.0f;
        for (int j = 1; j <= nconf; ++j) {
            if (dead[j - 1]) continue;
            float* mean = col(ctx.mean_conf, j);
            float* sigma = col(ctx.sigma_conf, j);
            for (int i = 0; i < npar; ++i) {
                mean[i] /= float(ncyc);
                // Root of the mean square less the squared mean: samples 1 and 3 give mean 2, mean
                // square 5 and sigma 1. The absolute value keeps a tiny negative rounding result
                // from becoming a NaN.
                sigma[i] = std::sqrt(std::abs(sigma[i] / float(ncyc) - mean[i] * mean[i]));
            }
        }

        for (int j = 1; j <= nconf; ++j) {
            if (dead[j - 1]) continue;
            // A chain without accepted moves is treated as having one at its current cost. This
            // avoids dividing by zero below and makes its mean cost the current cost; with 100
            // tries its percentage is then 1, not 0.
            if (conf_accepted[j - 1] == 0) {
                conf_accepted[j - 1] = 1;
                mean_cost[j - 1] = current_cost[j - 1];
            }
            const float pacc = float(conf_accepted[j - 1]) * 100.0f / ntry;
            mean_cost[j - 1] /= float(conf_accepted[j - 1]);
            const std::span<const float> steps = vs.Step(j);
            const float mstep = std::accumulate(steps.begin(), steps.end(), 0.0f) / float(npar);
            // A best point found during the cycles was stored without sigmas. They are complete
            // only now, and the closing report with local_opt reads them from vs.sigma.
            if (local_opt && j == best_index) std::copy_n(col(ctx.sigma_conf, j), P, vs.sigma.begin());
            report.Both("     Conf:" + Fmt_I(j, 4) + "  (%Acc):" + Fmt_F(pacc, 8, 3) + "  <Step(" + Fmt_I(j, 2) +
                        ")>:" + Fmt_F(mstep, 8, 3) + "  <" + cost_name + ">:" + Fmt_G(mean_cost[j - 1], 14, 7) +
                        "  -> Current Cost:" + Fmt_G(current_cost[j - 1], 14, 7));
            report.Listing("     Num-Cost-Evaluations: " + Fmt_I(n_eval, 10));
            // accept is a percentage: 3 accepted moves in 100 tries give 3, which retires the
            // chain if accept is 3 or more.
            if (pacc <= c.accept) {
                dead[j - 1] = true;
                report.Both(" => Configuration #" + Fmt_I(j, 3) + " converged => dead in the algorithm!");
            }
            // Two conditions together: the mean cost is within 0.2 of the average of the three
            // temperatures before, and the mean step is below step_limit. A chain retired just
            // above can still pass here and be optimised.
            if (fourth && std::abs(cost_history[j - 1] - mean_cost[j - 1]) < 0.2f && mstep < step_limit) {
                dead[j - 1] = true;
                if (!local_opt) {
                    report.Both(" => Configuration #" + Fmt_I(j, 3) + " do not change anymore => dead in the algorithm!");
                } else {
                    optimise(j);
                    report.Both(" => Configuration #" + Fmt_I(j, 3) +
                                " do not change anymore => dead in the algorithm after local optimization! Final "
                                "cost: " +
                                Fmt_F_Wide(mean_cost[j - 1], 8, 2));
                    optimised_best(j);
                }
            }
            // Only later configurations are compared, so of two equal chains the lower number
            // remains. A chain retired in this same pass still removes its duplicates.
            for (int k = j + 1; k <= nconf; ++k) {
                if (dead[k - 1]) continue;
                float dist = 0.0f, spread = 0.0f;
                Duplicate_Sums(col(ctx.mean_conf, j), col(ctx.mean_conf, k), col(ctx.sigma_conf, j),
                               col(ctx.sigma_conf, k), dist, spread);
                // The limit is half the summed sigmas but at most 0.2: a spread of 0.3 gives 0.15,
                // a spread of 1 gives 0.2. With zero spread the strict test cannot hold, even for
                // identical means.
                if (dist < std::min(0.2f, 0.5f * spread)) {
                    dead[k - 1] = true;
                    report.Both(" => Configuration #" + Fmt_I(k, 3) + " dead, because it is equal to Configuration #" +
                                Fmt_I(j, 3));
                }
            }
            // The test of dead keeps a chain that was optimised as settled above from being
            // optimised a second time.
            if (local_opt && c.threshold > mean_cost[j - 1] && !dead[j - 1]) {
                report.Both(" => Local Optimization of Configuration #" + Fmt_I(j, 3) +
                            "   Average Cost: " + Fmt_F_Wide(mean_cost[j - 1], 8, 2));
                // If the present point is cheaper than the average, the search starts from that
                // point and its cost instead of from the mean vector.
                if (mean_cost[j - 1] > current_cost[j - 1]) {
                    mean_cost[j - 1] = current_cost[j - 1];
                    std::copy_n(col(ctx.current_conf, j), P, col(ctx.mean_conf, j));
                }
                optimise(j);
                dead[j - 1] = true;
                report.Both(" => Configuration #" + Fmt_I(j, 3) +
                            " dead, because it has been locally optimized (cost < Threshold). Final cost: " +
                            Fmt_F_Wide(mean_cost[j - 1], 8, 2));
                optimised_best(j);
            }
        }

        // Written after the retirements, so the record includes any best point that a local
        // optimisation found at this temperature.
        if (log.Active()) {
            log_values[0] = t;
            log_values[1] = best_cost;
            std::copy_n(vs.best_conf.begin(), npar, log_values.begin() + 2);
            log.Record(nt, log_values);
        }
        // Looks at the first nconf flags only; the unused ones stay false and would keep the run
        // from ever ending here.
        if (std::none_of(dead.begin(), dead.begin() + nconf, [](bool d) { return !d; })) {
            report.Both(" => Convergence reached, look the list of configurations");
            break;
        }
        if (c.nalgor <= 1) {
            // The percentage as a fraction: accept 1 gives 0.01, so a parameter with mean 50
            // counts as settled at a step of 0.5 or less.
            const float eps = c.accept * 0.01f;
            for (int j = 1; j <= nconf; ++j) {
                if (dead[j - 1]) continue;
                const float* mean = col(ctx.mean_conf, j);
                float* step = vs.Step(j).data();
                bool settled = true;
                for (int i = 0; i < npar && settled; ++i) settled = step[i] <= std::abs(mean[i] * eps);
                if (settled) break;  // this and the later configurations keep their steps
                const int* par_acc = ctx.par_accepted.data() + std::size_t(j - 1) * P;
                // A parameter is tried once per cycle, so its accepted moves over ncyc are its own
                // acceptance ratio: 60 of 100 cycles give 0.6.
                for (int i = 0; i < npar; ++i)
                    step[i] = Corana_Step(step[i], float(par_acc[i]) / float(ncyc), Corana_Factor, range[i]);
            }
        }
        // The counters serve one temperature and can be cleared only after the step adaptation
        // above has read them.
        for (int j = 1; j <= nconf; ++j) std::fill_n(ctx.par_accepted.begin() + std::size_t(j - 1) * P, npar, 0);
        if (fourth)
            cost_history.fill(0.0f);
        else
            for (int j = 0; j < Max_SimAnn_Conf; ++j) cost_history[j] += mean_cost[j];
    }

    model_funct(vs.best_conf, best_cost);  // leaves the caller's model at the best configuration
    const std::string cost_line =
        local_opt ? " -> Best Solution Cost (before eventual local optimization) = " + Fmt_F_Wide(best_cost, 16, 4) +
                        " :: from configuration: " + Fmt_I(best_index, 2)
                  : " -> Best Solution Cost (before eventual local optimization)= " + Fmt_F_Wide(best_cost, 16, 4) + " :: ";
    // Without local_opt vs.sigma is not filled by this run, so the column of the best chain is
    // reported.
    const float* last_sigma = local_opt ? vs.sigma.data() : col(ctx.sigma_conf, best_index);
    Detail::Final_Report(report, cost_line, npar, vs.name, vs.best_conf, std::span<const float>(last_sigma, P));
}

}  // namespace

void SIMANNEAL_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c,
                         MultiState_Vector_Type& vs, std::ostream& ipr, const SimAnn_Output& out,
                         SimAnn_Context& ctx) {
    // The caller's context supplies the work tables and the generator. Both are reset at the start
    // of the run, so nothing carries over from an earlier one.
    Run_Multiconf(false, model_funct, c, vs, ipr, out, ctx);
}

void SIMANNEAL_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c,
                         MultiState_Vector_Type& vs, std::ostream& ipr, const SimAnn_Output& out) {
    // Gives the run its own work tables, allocated here and freed on return; repeated runs can
    // avoid that by passing a context.
    SimAnn_Context ctx;
    Run_Multiconf(false, model_funct, c, vs, ipr, out, ctx);
}

void SANN_OPT_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                        std::ostream& ipr, const SimAnn_Output& out, SimAnn_Context& ctx) {
    // Same run as SIMANNEAL_MULTICONF, with the local optimisation switched on.
    Run_Multiconf(true, model_funct, c, vs, ipr, out, ctx);
}

void SANN_OPT_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                        std::ostream& ipr, const SimAnn_Output& out) {
    SimAnn_Context ctx;
    Run_Multiconf(true, model_funct, c, vs, ipr, out, ctx);
}

}  // namespace LTCX_Simulated_Annealing

/*
 * Lowers the value of a cost procedure by simulated annealing over bounded parameters, with a
 * random-direction search for the final polish. Simanneal_Gen checks the state and seeds the
 * generator, then at each temperature tries the parameters one at a time, gathers statistics,
 * reports them, and only then decides whether to stop or adapt the steps. A mean cost under the
 * threshold ends the annealing and passes the best configuration to Local_Random_Search. Both
 * share the random state and work arrays of the context, so a context can serve only one run at a
 * time.
 */
#include "annealing/simann_engines.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "annealing/simann_report.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"

namespace LTCX_Simulated_Annealing {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

// ---- output -------------------------------------------------------------------------

namespace Detail {

void Reporter::Screen(std::string_view line) const {
    if (screen_) screen_(Trimmed(line));
}

void Reporter::Listing(std::string_view line) const { listing_ << Trimmed(line) << '\n'; }

// Without a code the log stays inactive and Header and Record return at once, so callers need no
// test of their own. Trailing blanks are cut so that they do not end up before the extension.
Anl_Log::Anl_Log(const std::optional<std::string>& anl_code, const Reporter& report) : report_(report) {
    if (!anl_code) return;
    path_ = std::string(Trimmed(*anl_code)) + ".anl";
    active_ = true;
}

void Anl_Log::Header(std::string_view cost_function_name, std::span<const std::string> names, int npar) {
    if (!active_) return;
    text_ = "! Simulated Anneling Run with cost function: " + std::string(Trimmed(cost_function_name)) + '\n';
    text_ += "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
    // The limit of 26 names must match the size of log_values in Simanneal_Gen, or headings and
    // columns would part.
    for (int i = 0; i < std::min(npar, 26); ++i) text_ += "  " + LTCX_Text::Fixed_Text(names[i], 15);
    text_ += '\n';
    Write();
}

void Anl_Log::Record(int nt, std::span<const float> values) {
    if (!active_) return;
    std::string line = Fmt_I(nt, 4);
    for (std::size_t k = 0; k < values.size(); ++k) {
        // A line takes 31 values, and the rest continue under a blank field as wide as the
        // temperature number. With 40 values the first line gets 31 and the second 9.
        // Simanneal_Gen passes at most 5 + 26 = 31, so its records stay on one line.
        if (k > 0 && k % 31 == 0) {
            text_ += line + '\n';
            line = "    ";
        }
        LTCX_Format::Put_F(line, values[k], 10, 4);
    }
    text_ += line + '\n';
    Write();
}

// text_ keeps the whole log so far and each call writes all of it again. The first failure clears
// active_, so the message appears once and the annealing goes on.
void Anl_Log::Write() {
    LTCX_Files::Output_File file(LTCX_Files::To_Path(path_));
    if (file) {
        file.Stream() << text_;
        if (file.Commit()) return;
    }
    active_ = false;
    report_.Both(" => The annealing log " + path_ + " cannot be written; the run goes on without it");
}

std::string Name_Line(int i, std::string_view name, std::span<const float> values) {
    std::string line = Fmt_I(i, 6);
    line += name;
    for (float v : values) LTCX_Format::Put_F(line, v, 16, 5);
    return line;
}

void Final_Report(const Reporter& report, std::string_view cost_line, int npar, std::span<const std::string> names,
                  std::span<const float> best_conf, std::span<const float> sigma) {
    const std::string_view best =
        " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):";
    report.Screen("");
    report.Screen(best);
    report.Listing("");
    report.Listing("     " + std::string(best));
    report.Listing("");
    report.Screen(cost_line);
    report.Listing("");
    report.Listing(cost_line);
    report.Both(" -> Configuration parameters :");
    report.Listing("");
    for (int i = 0; i < npar; ++i) {
        const float row[2] = {best_conf[i], sigma[i]};
        report.Both(Name_Line(i + 1, "  " + names[i], row));
    }
}

}  // namespace Detail

using Detail::Anl_Log;
using Detail::Name_Line;
using Detail::Reporter;

// ---- local search ---------------------------------------------------------------------

int Local_Random_Search(const Cost_Procedure& model_funct, int n, std::span<float> v, float& f,
                        std::span<const float> low, std::span<const float> high, std::span<const int> bcond,
                        SimAnn_Context& ctx) {
    if (n < 1) return 0;  // nothing to move; the direction loop would never end
    constexpr int N_Directions = 100, Budget = 10000;
    constexpr float Tolerance = 1e-5f;
    n = std::min(n, Max_SimAnn_Par);
    // x is a view of v, so each accepted step lands directly in the caller's array.
    const std::span<float> x = v.first(std::size_t(n));
    const std::span<float> trial(ctx.trial.data(), std::size_t(n));
    model_funct(x, f);
    // g starts at 1 so that the tolerance test cannot end the search before a first gain has been
    // measured. If nothing ever improves, s falls from 0.001 to about 7.8e-6 after seven halvings,
    // which takes 14 failed directions or 28 evaluations.
    float s = 0.001f, g = 1.0f, ct = 0.0f;
    int evaluations = 0, failures = 0;
    // Builds and costs a trial without touching x or f; the caller copies it when the result is
    // true. The bounds are applied before the costing, so ct belongs to the adjusted point. An
    // equal or NaN cost counts as a failure.
    auto try_step = [&](std::span<const float> u) {
        for (int i = 0; i < n; ++i) trial[i] = x[i] + s * u[i];
        Apply_Bounds(n, trial, low, high, bcond);
        model_funct(trial, ct);
        ++evaluations;
        return ct < f;
    };
    for (;;) {
        for (float& d : std::span<float>(ctx.directions.data(), std::size_t(N_Directions) * n))
            d = ctx.random.Uniform();
        for (int d = 0; d < N_Directions; ++d) {
            const std::span<float> u(ctx.directions.data() + std::size_t(d) * n, std::size_t(n));
            float sum = 0.0f;
            for (float& e : u) {
                // A draw above 0.5 points up its axis and one below points down.
                e -= 0.5f;
                sum += e * e;
            }
            // A direction whose entries are all zero has no unit vector; dividing by its norm
            // would fill the trial with NaN. Skipping it costs no evaluation.
            if (!(sum > 0.0f)) continue;
            const float norm = std::sqrt(sum);
            for (float& e : u) e /= norm;
            bool improved = try_step(u);
            if (!improved) {
                if (evaluations > Budget) return evaluations;
                s = -s;  // the reversed sign is kept for later directions
                improved = try_step(u);
            }
            if (!improved) {
                if (evaluations > Budget) return evaluations;
                // The two failures need not follow each other, since a success in between leaves
                // the count as it is. The tolerances are tested only here, after a halving.
                if (++failures == 2) {
                    s *= 0.5f;
                    if (g < Tolerance || std::abs(s) < Tolerance) return evaluations;
                    failures = 0;
                }
                continue;
            }
            do {  // follow the direction with doubled steps while it improves
                std::copy(trial.begin(), trial.end(), x.begin());
                // The gain needs the old f, so it is taken before f is replaced: from 10 down to 8
                // gives 2 / 8 = 0.25. A new cost of exactly zero gives infinity, which does not
                // count as converged.
                g = (f - ct) / std::abs(ct);
                f = ct;
                s *= 2.0f;
            } while (try_step(u));
            if (evaluations > Budget) return evaluations;
            // Undoes the last doubling, whose step failed, and drops the sign. If 0.001 and 0.002
            // improve and 0.004 does not, the next direction starts at 0.002.
            s = std::abs(s) * 0.5f;
        }
    }
}

// ---- the single-configuration engine ----------------------------------------------------

namespace {

constexpr float Corana_Factor = 2.0f;  // the step-variation factor of every parameter

}  // namespace

void Simanneal_Gen(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, State_Vector_Type& vs,
                   std::ostream& ipr, const SimAnn_Output& out, SimAnn_Context& ctx) {
    const Reporter report(ipr, out.screen);
    // A rejected state ends the run before anything is drawn, costed or written to the listing;
    // the caller sees the reason on the screen and in ERR_SimAnn.
    Check_SimAnn_State(c, vs);
    if (ERR_SimAnn) return report.Screen(ERR_SimAnn_Mess);
    const int seed[1] = {c.seed};
    Set_SimAnn_Seed(ctx, seed);
    SimAnn_Random& random = ctx.random;
    const int npar = vs.npar;
    const std::string cost_name(Trimmed(c.cost_function_name));

    Anl_Log log(out.anl_code, report);
    log.Header(c.cost_function_name, vs.name, npar);

    // Algorithm 0 overwrites the caller's steps with the full width of each box; the others start
    // from the steps given.
    if (c.nalgor == 0)
        for (int i = 0; i < npar; ++i) vs.step[i] = vs.high_lim[i] - vs.low_lim[i];
    // Unless the given configuration is asked for, only parameters with code 1 are drawn at
    // random; the others keep their best_conf entry. Changing which parameters draw here shifts
    // the random sequence of the whole run.
    for (int i = 0; i < npar; ++i) {
        if (c.initconfig == 1)
            vs.value[i] = vs.best_conf[i];
        else
            vs.value[i] = vs.code[i] == 1 ? vs.low_lim[i] + random.Uniform() * (vs.high_lim[i] - vs.low_lim[i])
                                          : vs.best_conf[i];
    }
    // x holds the accepted configuration and vs.value the one being tried. Between trials they
    // agree in the first npar entries, so a trial differs from the accepted state in a single
    // parameter.
    std::vector<float>& x = ctx.x;
    std::copy(vs.value.begin(), vs.value.end(), x.begin());
    float f = 0.0f;
    model_funct(x, f);
    vs.best_conf = x;
    float best = f;
    vs.cost = f;

    const std::string banner = " ---- Simulated Annealing to minimize General Cost Functions ----";
    report.Listing("");
    report.Listing(banner);
    report.Listing("     Cost-function name:  " + cost_name);
    report.Listing("");
    report.Screen("");
    report.Screen(banner);
    report.Screen("");
    report.Both(" => Initial configuration cost: " + Fmt_G(f, 16, 6));
    report.Both(" => Initial configuration state vector: ");
    for (int i = 0; i < npar; ++i) report.Both(Name_Line(i + 1, vs.name[i], std::span(&vs.value[i], 1)));

    // The loop multiplies by the factor before its first cycle, so it is divided out here. With
    // t_ini 10 and a factor of 0.9, t starts near 11.11 and the first temperature is 10.
    float t = c.t_ini / c.anneal;
    const int m_counted = c.nm_cycl - c.num_therm;
    // The acceptance percentage is taken over all npar parameters, including those with code 0
    // that are never tried. Four parameters and 10 counted cycles make 40 moves, so 20 acceptances
    // read as 50%.
    const float n_moves = float(npar) * float(m_counted);
    long long evaluations = 0;
    float delta = 0.0f;  // cost change of the last trial made
    std::vector<float>& sum1 = ctx.sum1;
    std::vector<float>& sum2 = ctx.sum2;
    std::vector<int>& accepted = ctx.accepted;
    std::vector<float>& mean = ctx.mean;
    std::vector<float>& sigma = ctx.sigma;
    std::fill(mean.begin(), mean.end(), 0.0f);
    std::fill(sigma.begin(), sigma.end(), 0.0f);
    std::vector<float> log_values(std::size_t(5 + std::min(npar, 26)));
    bool local_optimisation = false;

    for (int nt = 1; nt <= c.num_temps; ++nt) {
        std::fill_n(sum1.begin(), npar, 0.0f);
        std::fill_n(sum2.begin(), npar, 0.0f);
        std::fill_n(accepted.begin(), npar, 0);
        int n_acc = 0;
        float sum_cost = 0.0f, sum_abs = 0.0f, sum_d = 0.0f, sum_d2 = 0.0f;
        t *= c.anneal;
        for (int m = 1; m <= c.nm_cycl; ++m) {
            // Thermalisation cycles move the configuration and may set a new best, but they stay
            // out of the statistics.
            const bool counted = m > c.num_therm;
            for (int j = 0; j < npar; ++j) {
                if (vs.code[j] == 0) continue;
                vs.value[j] = Trial_Value(x[j], vs.step[j], vs.low_lim[j], vs.high_lim[j], vs.bcond[j], random);
                float cost = 0.0f;
                model_funct(vs.value, cost);
                ++evaluations;
                delta = cost - f;
                if (!Metropolis_Accept(delta, t, random)) {
                    // Puts the accepted value back, so the next parameter is tried from the
                    // accepted configuration.
                    vs.value[j] = x[j];
                    continue;
                }
                f = cost;
                x[j] = vs.value[j];
                if (cost < best) {
                    best = cost;
                    // Entries from npar on never change after the first copy.
                    std::copy_n(x.begin(), npar, vs.best_conf.begin());
                    vs.cost = cost;
                    if (out.improved) out.improved(vs.best_conf, best);
                }
                if (counted) {
                    ++n_acc;
                    ++accepted[j];
                    sum_cost += cost;
                    sum_abs += std::abs(delta);
                    sum_d += delta;
                    sum_d2 += delta * delta;
                }
            }
            // Parameter sums are taken once per counted cycle, whether or not anything moved,
            // while the cost sums above grow only with accepted moves.
            if (counted)
                for (int i = 0; i < npar; ++i) {
                    sum1[i] += x[i];
                    sum2[i] += x[i] * x[i];
                }
        }
        // Setting the count to 1 avoids dividing by zero below. The acceptance then reads as one
        // move rather than none: 2.5% for 40 moves.
        if (n_acc == 0) {  // the last trial stands for the statistics
            n_acc = 1;
            sum_abs = std::abs(delta);
            sum_d = delta;
            sum_d2 = delta * delta;
            sum_cost = f;
        }
        const float mean_cost = sum_cost / float(n_acc);
        const float mean_abs = sum_abs / float(n_acc);
        const float mean_d = sum_d / float(n_acc);
        // In double: the square of a small temperature leaves single precision.
        const double t2 = double(t) * double(t);
        // Cp is the variance of the accepted cost changes over the squared temperature. Changes of
        // 1 and 3 give 10 / 2 - 2 * 2 = 1, and at temperature 0.5 Cp is 1 / 0.25 = 4.
        const double cp = t2 > 0.0 ? (double(sum_d2) / n_acc - double(mean_d) * mean_d) / t2 : 0.0;
        const float pacc = 100.0f * float(n_acc) / n_moves;
        const float mstep = std::accumulate(vs.step.begin(), vs.step.end(), 0.0f) / float(npar);
        for (int i = 0; i < npar; ++i) {
            mean[i] = sum1[i] / float(m_counted);
            // Rounding can push the difference slightly below zero when a parameter hardly moves;
            // the absolute value keeps the root from giving NaN.
            sigma[i] = std::sqrt(std::abs(sum2[i] / float(m_counted) - mean[i] * mean[i]));
        }

        const std::string line = " => NT:" + Fmt_I(nt, 4) + " Temp:" + Fmt_F(t, 8, 3) + " (%Acc):" + Fmt_F(pacc, 8, 3) +
                                 "  <Step>:" + Fmt_F(mstep, 10, 5) + "  <" + cost_name + ">:" + Fmt_G(mean_cost, 14, 7);
        report.Screen(line);
        report.Listing("");
        report.Listing(line);
        report.Listing("    Cost-val:" + Fmt_G(mean_abs, 14, 7) + "     Cp:" + Fmt_G(cp, 14, 7) +
                       "     Num-Cost-Evaluations: " + Fmt_I(evaluations, 10));
        report.Listing(" => Average value of parameters, sigmas and steps:");
        for (int i = 0; i < npar; ++i) {
            const float row[3] = {mean[i], sigma[i], vs.step[i]};
            report.Listing(Name_Line(i + 1, vs.name[i], row));
        }
        if (log.Active()) {
            log_values[0] = t, log_values[1] = mean_cost, log_values[2] = pacc, log_values[3] = mstep;
            // Cp grows without limit as the temperature falls, so a value too large for float is
            // logged as the largest float.
            log_values[4] = LTCX_Narrow::Fits<float>(cp) ? float(cp) : std::numeric_limits<float>::max();
            std::copy_n(mean.begin(), log_values.size() - 5, log_values.begin() + 5);
            log.Record(nt, log_values);
        }

        // The stopping tests come after the report, so the last temperature is listed too. The
        // threshold goes first because it alone leads to the local search.
        if (c.threshold > mean_cost) {
            report.Both(" => Local Optimization of the best configuration because <Cost> = " + Fmt_F_Wide(mean_cost, 8, 2) +
                        " is less than threshold " + Fmt_F_Wide(c.threshold, 8, 2));
            local_optimisation = true;
            break;
        }
        if (pacc <= c.accept) break;
        if (c.nalgor <= 1) {
            bool converged = true;
            for (int i = 0; i < npar && converged; ++i)
                converged = vs.step[i] <= std::abs(0.01f * c.accept * mean[i]);
            if (converged) break;
            // Each parameter is tried at most once per cycle, so the ratio lies between 0 and 1.
            // Adapting after the report keeps the listed steps those the temperature really used.
            for (int i = 0; i < npar; ++i)
                vs.step[i] = Corana_Step(vs.step[i], float(accepted[i]) / float(m_counted), Corana_Factor,
                                         vs.high_lim[i] - vs.low_lim[i]);
        }
    }

    if (local_optimisation) {
        // The search works in place on best_conf and returns its cost in best; value, f and cost
        // are then brought into line with it.
        Local_Random_Search(model_funct, npar, vs.best_conf, best, vs.low_lim, vs.high_lim, vs.bcond, ctx);
        report.Both(" => Final configuration locally optimized. Final cost: " + Fmt_F_Wide(best, 8, 2));
        vs.value = vs.best_conf;
        f = best;
        vs.cost = best;
        if (out.improved) out.improved(vs.best_conf, best);
    }

    float final_cost = 0.0f;
    // After a local search this is the cost of the polished configuration. The sigmas reported
    // with it come from the last temperature.
    model_funct(vs.best_conf, final_cost);  // leaves the caller's model at the best configuration
    Detail::Final_Report(report,
                         " -> Best Solution Cost (before eventual local optimization)=" + Fmt_F_Wide(final_cost, 16, 4) +
                             " :: ",
                         npar, vs.name, vs.best_conf, sigma);
}

void Simanneal_Gen(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, State_Vector_Type& vs,
                   std::ostream& ipr, const SimAnn_Output& out) {
    SimAnn_Context ctx;
    Simanneal_Gen(model_funct, c, vs, ipr, out, ctx);
}

}  // namespace LTCX_Simulated_Annealing

// The Monte-Carlo search of starting configurations: random configurations
// inside the limits, scored by CALC_COST (its kernel table and scale rule),
// the best few kept in order, the best one evaluated on all reflections.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "annealing/simulated_annealing.hpp"
#include "math/fixed_format.hpp"
#include "search/cost.hpp"
#include "search/places.hpp"
#include "search/search.hpp"
#include "search/search_listing.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Fills the ranks not yet taken: a smaller cost replaces it under the strict comparison of
// Kept_Rank.
constexpr float Empty_Rank = 9.9999e24f;

// Prints the kept configuration of rank `column` (from 1) as pairs of lines, numbers above values,
// eight to a line; 10 parameters give blocks of 8 and 2.
void Message_Blocks(Job_State& job, int column) {
    const int n = int(job.closing.limits.size());
    const auto& S = job.work.lsq.SOLUC;
    for (int b = 0; b <= n / 8; ++b) {
        std::string numbers, values;
        for (int i = 8 * b; i < std::min(n, 8 * b + 8); ++i) {
            const int k = Search_Number(job, i);
            numbers += Fmt_I(k, 9);
            // A number of 0 wraps to a huge index here, fails the bound and prints as 0.
            values += Fmt_F(std::size_t(k - 1) < S.extent[0] ? S(std::size_t(k - 1), std::size_t(column - 1)) : 0.0f, 9, 4);
        }
        CONSOLE_LINE(job, numbers);
        CONSOLE_LINE(job, values);
    }
}

}  // namespace

// Offers a configuration of cost rf2 to the kept list: the first rank whose
// cost is strictly greater takes it, the ranks below move down; -1 when it
// is kept nowhere.
int Kept_Rank(std::span<const float> list, float rf2) {
    // For kept costs 1, 3, 3 a cost of 2 gets rank 2, while another 3 gets -1: ties favour the
    // earlier configuration. A NaN compares false and is not kept.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] > rf2) return int(i) + 1;
    return -1;
}

void MONTECARLO_SEARCH(Job_State& job, int pattern) {
    const Search_Params& s = job.closing.search;
    const int p = pattern;
    const int nsolu = std::clamp(s.Nsolu, 1, NSOL);
    // This call comes first because the generator and the listing line below both read
    // job.run.random_seed.
    SET_RANDOM_SEED(job, s.Seed_Random);
    LTCX_Simulated_Annealing::SimAnn_Random random;
    random.Seed(job.run.random_seed);
    Search_Line(job, " => Seed of the random numbers: " + std::to_string(job.run.random_seed[0]) + " " +
                         std::to_string(job.run.random_seed[1]), {false, true});
    const std::string title = job.kvc.Cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                                : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
    const int n = int(job.closing.limits.size());
    int before = 0;
    Search_Cost sc;
    for (int t = 1; t <= std::min(job.kvc.Nph, NPHT); ++t) {
        const int nref = job.int_data.At(p, t).Nref;
        // Phases fill the reflection arrays from the top down. With MaxREFLX = 1000 and 300
        // reflections in phase 1, phase 1 ends at 1000 and phase 2 at 700. `before` must therefore
        // grow for skipped phases too.
        const int O = job.dims.MaxREFLX - before;
        before += nref;
        if (std::abs(job.phase.In_Pattern(t, p).Irf) != 4) continue;
        const int off = Atom_Offset(job, t);
        const int num_ref = s.Num_Ref <= 0 || s.Num_Ref > nref ? nref : s.Num_Ref;
        // P is the lowest reflection index scored in the trials: O = 700 and num_ref = 50 give
        // 651..700.
        const int P = std::max(0, O - num_ref) + 1;
        SETUP_SEARCH_COST(job, sc, p, t, O, P, n);
        // The observed sum does not depend on the trial, so one value over the same range O..P
        // serves them all.
        const float s_obs = Observed_Sum(job, p, t, O, P);
        auto& list = job.closing.RF2_LIST;
        std::fill(list.begin(), list.end(), Empty_Rank);
        job.cycle.ICYCLE = 0;
        int accepted = 0;
        for (int trial = 1; trial <= s.Nconfg; ++trial) {
            Draw_Configuration(job, p, t, off, random);
            ++job.cycle.ICYCLE;
            float rf2 = 0.0f;
            CALC_COST(job, sc, {p, t, off, O, P}, s_obs, rf2);
            const int i = Kept_Rank(std::span<const float>(list.data(), std::size_t(nsolu)), rf2);
            if (i < 0) continue;
            if (accepted % 4 == 0) {
                WRITE_MESSAGE(job, " ");
                WRITE_MESSAGE(job, title);
                WRITE_MESSAGE(job, " ");
            }
            ++accepted;
            WRITE_MESSAGE(job, "  ");
            WRITE_MESSAGE(job, " => RF2-Factor for the best" + Fmt_I(i, 2) + "th solution: " + Fmt_F(rf2, 8, 3));
            // Has to run while the drawn values are still in the tables, and before
            // Message_Blocks, which prints the column filled here.
            STORE_CONFIG(job, p, i, t, off, nsolu, rf2);
            if (trial != 1) WRITE_MESSAGE_VALUES(job, " -> Parameters of configuration no.: ", trial, 0.0f, 1);
            Message_Blocks(job, i);
        }
        // The tables hold the last trial at this point, not the best one, so rank 1 is put back
        // before the final evaluation.
        LOAD_BEST_CONFIG(job, p, t, off);
        Kept_Configurations(job, "     => BEST STARTING CONFIGURATIONS FOR PHASE:", t, num_ref, " RF2=", nsolu);
        ++job.cycle.ICYCLE;
        const int first = O - nref + 1;
        float rf2 = 0.0f;
        // The range now covers the whole phase, so the observed sum is taken again; s_obs covers
        // just the trial range.
        CALC_COST(job, sc, {p, t, off, O, first}, Observed_Sum(job, p, t, O, first), rf2);
        job.kvc_frame.Bragg_R(t, p) = rf2;
        WRITE_MESSAGE(job, " ");
        WRITE_MESSAGE(job, " => RF2-Factor for the best solution (all reflections): " + Fmt_F(rf2, 8, 3));
        WRITE_MESSAGE(job, " ");
    }
    WRITE_CONFIGS(job, p);
}

}  // namespace Korvel

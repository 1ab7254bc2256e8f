// Simulated annealing: the conditions of a run, the single- and
// multi-configuration state vectors, the reading of the SIM_ANN block, the
// setters and checks applied before an engine runs, and the rules every
// engine shares (trial move, Metropolis acceptance, Corana step update).
//
// Everything a run changes besides the caller's records lives in a
// SimAnn_Context: the random generator and the engines' work tables. Two
// contexts never share state, so two runs in one process are independent,
// and a non-zero seed repeats a run bit for bit.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"
#include "math/error_state.hpp"

namespace LTCX_Simulated_Annealing {

inline constexpr int Max_SimAnn_Par = 1024;
inline constexpr int Max_SimAnn_Conf = 30;
inline constexpr int SimAnn_Name_Length = 15;

LTCX_MODULE_ERR_STATE(ERR_SimAnn, ERR_SimAnn_Mess, Init_Err_SimAnn)

// ---- records -----------------------------------------------------------------

struct SimAnn_Conditions_Type {
    float t_ini = 5.0f;       // initial temperature
    float anneal = 0.9f;      // factor of the temperature from one temperature to the next
    float accept = 0.01f;     // lowest acceptance (%) at which a run goes on; step tolerance (%)
    float threshold = 0.0f;   // cost threshold (single: mean cost; multi: a good configuration)
    int initconfig = 0;       // 0 random start, 1 the given configuration
    int nalgor = 0;           // 0 Corana from the full range, 1 Corana from the given steps, >= 2 constant
    int nm_cycl = 0;          // Monte Carlo cycles per temperature
    int num_temps = 1;        // maximum number of temperatures
    int num_therm = 0;        // first cycles of a temperature left out of the statistics
    int num_conf = 1;         // configurations run side by side (1: the single engine)
    std::string cost_function_name = " Unnamed Cost Function";  // at most 60 characters
    int seed = 0;             // 0 seeds from the clock
    bool operator==(const SimAnn_Conditions_Type&) const = default;
};

// One configuration. Entries from npar on are 0 (names blank); names are
// 15-character texts.
struct State_Vector_Type {
    int npar = 0;
    std::vector<int> code = std::vector<int>(Max_SimAnn_Par, 1);   // 1 varied, 0 fixed
    std::vector<int> bcond = std::vector<int>(Max_SimAnn_Par, 0);  // 0 bounded, else periodic
    std::vector<float> value = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> step = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> low_lim = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> high_lim = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> best_conf = std::vector<float>(Max_SimAnn_Par, 0.0f);
    float cost = 0.0f;  // cost of best_conf
    std::vector<std::string> name =
        std::vector<std::string>(Max_SimAnn_Par, std::string(SimAnn_Name_Length, ' '));
    bool operator==(const State_Vector_Type&) const = default;
};

// Up to 30 configurations. value and step hold one column of 1024 entries
// per configuration: configuration j (from 1) starts at (j - 1) * 1024.
struct MultiState_Vector_Type {
    int npar = 0;
    int nconf = 0;
    std::vector<int> code = std::vector<int>(Max_SimAnn_Par, 1);
    std::vector<int> bcond = std::vector<int>(Max_SimAnn_Par, 0);
    std::vector<float> value = std::vector<float>(Max_SimAnn_Par * Max_SimAnn_Conf, 0.0f);
    std::vector<float> step = std::vector<float>(Max_SimAnn_Par * Max_SimAnn_Conf, 0.0f);
    std::vector<float> cost = std::vector<float>(Max_SimAnn_Conf, 0.0f);
    std::vector<float> low_lim = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> high_lim = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> best_conf = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<float> sigma = std::vector<float>(Max_SimAnn_Par, 0.0f);
    std::vector<std::string> name =
        std::vector<std::string>(Max_SimAnn_Par, std::string(SimAnn_Name_Length, ' '));

    // Column of configuration j (from 1).
    std::span<float> Value(int j) { return {value.data() + std::size_t(j - 1) * Max_SimAnn_Par, Max_SimAnn_Par}; }
    std::span<float> Step(int j) { return {step.data() + std::size_t(j - 1) * Max_SimAnn_Par, Max_SimAnn_Par}; }
    std::span<const float> Value(int j) const {
        return {value.data() + std::size_t(j - 1) * Max_SimAnn_Par, Max_SimAnn_Par};
    }
    std::span<const float> Step(int j) const {
        return {step.data() + std::size_t(j - 1) * Max_SimAnn_Par, Max_SimAnn_Par};
    }
    bool operator==(const MultiState_Vector_Type&) const = default;
};

// The cost of a vector: v holds the parameters (only the first npar entries
// mean anything; engines pass all 1024), the cost comes back in cost.
using Cost_Procedure = std::function<void(std::span<const float> v, float& cost)>;

// ---- random numbers and the context of a run -----------------------------------

// Uniform numbers in [0, 1) (xoshiro128+, 24-bit floats). Copyable, so a
// test can compare the state before and after a call.
class SimAnn_Random {
public:
    SimAnn_Random() { Seed(std::span<const int>{}); }
    // The state filled from the values; an empty list gives a fixed state.
    void Seed(std::span<const int> values);
    float Uniform() {
        const std::uint32_t result = s_[0] + s_[3];
        const std::uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = (s_[3] << 11) | (s_[3] >> 21);
        return float(result >> 8) * (1.0f / 16777216.0f);
    }
    bool operator==(const SimAnn_Random&) const = default;

private:
    std::array<std::uint32_t, 4> s_{};
};

// The state of a run: the generator and the work tables of the engines and
// of the local search, sized once for 1024 parameters and 30 configurations.
// One context serves one run at a time; runs in different contexts are
// independent.
struct SimAnn_Context {
    SimAnn_Random random;
    // Multi-configuration tables, configuration j (from 1) at (j - 1) * 1024.
    std::vector<float> current_conf, mean_conf, sigma_conf;
    std::vector<int> par_accepted;
    // Single-configuration work: current configuration, parameter sums,
    // accepted moves per parameter.
    std::vector<float> x, sum1, sum2;
    std::vector<int> accepted;
    // Local search: 100 random directions of 1024 entries, one trial vector.
    std::vector<float> directions, trial;
    // Means and sigmas of the last temperature of the last single run.
    std::vector<float> mean, sigma;
    SimAnn_Context();
};

// ---- reading, setting and checking --------------------------------------------

// Reads the SIM_ANN block of the lines into cond (defaults first). Failures
// set ERR_SimAnn with one of the three documented texts, followed by the
// file (and line) when known.
void Set_SimAnn_Conditions(const LTCX_Structure_Files::File_Lines_Type& lines, SimAnn_Conditions_Type& cond);

// lim: per parameter low bound, high bound, step. The spans must hold npar
// entries (codes too, when given). npar above 1024 (or below 0) leaves vs
// untouched and sets ERR_SimAnn.
void Set_SimAnn_StateV(int npar, std::span<const int> bcond, std::span<const std::array<float, 3>> lim,
                       std::span<const std::string> names, std::span<const float> values, State_Vector_Type& vs,
                       std::span<const int> codes = {});
// As above for nconf configurations (1 to 30), each starting from values
// with the steps of lim.
void SET_SIMANN_MSTATEV(int npar, int nconf, std::span<const int> bcond, std::span<const std::array<float, 3>> lim,
                        std::span<const std::string> names, std::span<const float> values,
                        MultiState_Vector_Type& vm, std::span<const int> codes = {});

// Defaults and checks before a run; clear ERR_SimAnn when they pass.
void Check_SimAnn_State(SimAnn_Conditions_Type& cond, State_Vector_Type& vs);
void Check_SimAnn_MState(SimAnn_Conditions_Type& cond, MultiState_Vector_Type& vm);

// Seeds the context's generator: from the clock when the first value is 0
// (or there is none), otherwise from the values.
void Set_SimAnn_Seed(SimAnn_Context& ctx, std::span<const int> seed_values);

// Bounded parameters (bcond 0) are clamped to [low, high]; periodic ones
// are wrapped once by the range in each direction.
void Apply_Bounds(int n, std::span<float> v, std::span<const float> low, std::span<const float> high,
                  std::span<const int> bcond);

// ---- the rules of a move --------------------------------------------------------

// Largest exponent whose exp(-x) a single-precision real still holds.
inline constexpr float Max_Exponent = 88.7228f;

// Trial value of one parameter: x moved by (2r - 1) step; a bounded parameter
// that leaves its bounds gets a uniform value inside them (a second draw), a
// periodic one is wrapped once.
inline float Trial_Value(float x, float step, float low, float high, int bcond, SimAnn_Random& random) {
    float trial = x + (2.0f * random.Uniform() - 1.0f) * step;
    if (bcond == 0) {
        if (trial < low || trial > high) trial = low + random.Uniform() * (high - low);
    } else {
        if (trial < low) trial += high - low;
        if (trial > high) trial -= high - low;
    }
    return trial;
}

// Metropolis acceptance of a cost change delta at temperature t. A fall (or
// no change) is accepted without drawing; a rise draws one number, whose
// probability exp(-delta/t) is 0 beyond Max_Exponent (no overflow).
inline bool Metropolis_Accept(float delta, float t, SimAnn_Random& random) {
    if (delta <= 0.0f) return true;
    const double e = double(delta) / double(t);  // a float quotient could itself overflow
    const float p = e > double(Max_Exponent) ? 0.0f : std::exp(-float(e));
    return random.Uniform() < p;
}

// Corana's step update for an acceptance ratio, with factor c, limited to the
// range of the parameter.
inline float Corana_Step(float step, float ratio, float c, float range) {
    if (ratio > 0.6f)
        step = step * (1.0f + c * (ratio - 0.6f) / 0.4f);
    else if (ratio < 0.4f)
        step = step / (1.0f + c * (0.4f - ratio) / 0.4f);
    return step < range ? step : range;
}

}  // namespace LTCX_Simulated_Annealing

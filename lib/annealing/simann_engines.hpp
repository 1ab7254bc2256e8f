// The annealing engines and the local random-direction search.
//
// Simanneal_Gen anneals one configuration; SIMANNEAL_MULTICONF runs up to 30
// configurations side by side under one temperature schedule and retires
// converged, unchanging and duplicate ones; SANN_OPT_MULTICONF does the same
// and polishes settled and good configurations with Local_Random_Search.
//
// Every engine calls the cost procedure, all output and the optional
// improvement callback on the calling thread only. Screen lines go to the
// caller's line sink (a console program passes its Print_Text), listing
// lines to the caller's stream. A call given no context makes its own.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "annealing/simulated_annealing.hpp"

namespace LTCX_Simulated_Annealing {

// One screen line, without trailing blanks.
using Line_Sink = std::function<void(std::string_view line)>;
// Called with the best configuration (1024 entries) and its cost each time
// the best cost falls (a program writes its scene file here).
using Improvement_Procedure = std::function<void(std::span<const float> best_conf, float best_cost)>;

struct SimAnn_Output {
    Line_Sink screen;                     // no screen output when empty
    std::optional<std::string> anl_code;  // base name of the temperature log <anl_code>.anl
    Improvement_Procedure improved;       // not called when empty
};

void Simanneal_Gen(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, State_Vector_Type& vs,
                   std::ostream& ipr, const SimAnn_Output& out, SimAnn_Context& ctx);
void Simanneal_Gen(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, State_Vector_Type& vs,
                   std::ostream& ipr, const SimAnn_Output& out = {});

void SIMANNEAL_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c,
                         MultiState_Vector_Type& vs, std::ostream& ipr, const SimAnn_Output& out,
                         SimAnn_Context& ctx);
void SIMANNEAL_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c,
                         MultiState_Vector_Type& vs, std::ostream& ipr, const SimAnn_Output& out = {});

void SANN_OPT_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                        std::ostream& ipr, const SimAnn_Output& out, SimAnn_Context& ctx);
void SANN_OPT_MULTICONF(const Cost_Procedure& model_funct, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                        std::ostream& ipr, const SimAnn_Output& out = {});

// Improves the first n entries of v (f returns their cost) along random unit
// directions, doubling the step while a direction keeps improving and
// halving it after two failed directions. Stops when the step or the last
// relative gain falls below 1e-5 or after 10000 evaluations; n below 1
// returns at once. The cost procedure receives exactly n entries. Returns
// the number of evaluations made after the first costing of v.
int Local_Random_Search(const Cost_Procedure& model_funct, int n, std::span<float> v, float& f,
                        std::span<const float> low, std::span<const float> high, std::span<const int> bcond,
                        SimAnn_Context& ctx);

}  // namespace LTCX_Simulated_Annealing

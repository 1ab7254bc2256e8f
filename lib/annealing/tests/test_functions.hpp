// Cost functions with known minima for the engine tests and the scipy
// comparison: Rosenbrock, Rastrigin and a quadratic bowl, computed in double.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "annealing/simulated_annealing.hpp"

namespace Annealing_Tests {

struct Test_Function {
    std::string name;
    int n;
    float low, high;
    double (*f)(std::span<const float> v, int n);
};

inline double Rosenbrock(std::span<const float> v, int n) {
    double s = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = double(v[i + 1]) - double(v[i]) * v[i], b = 1.0 - v[i];
        s += 100.0 * a * a + b * b;
    }
    return s;
}

inline double Rastrigin(std::span<const float> v, int n) {
    double s = 10.0 * n;
    for (int i = 0; i < n; ++i) s += double(v[i]) * v[i] - 10.0 * std::cos(2.0 * std::numbers::pi * v[i]);
    return s;
}

// sum (1 + i mod 5) (x_i - c_i)^2, c_i = 0.1 i - 2 (i from 0): minimum at c.
inline double Bowl_Centre(int i) { return 0.1 * i - 2.0; }
inline double Bowl(std::span<const float> v, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const double d = v[i] - Bowl_Centre(i);
        s += (1 + i % 5) * d * d;
    }
    return s;
}

inline std::vector<Test_Function> Test_Functions() {
    return {{"rosenbrock2", 2, -2.0f, 2.0f, Rosenbrock},
            {"rosenbrock5", 5, -2.0f, 2.0f, Rosenbrock},
            {"rastrigin4", 4, -5.12f, 5.12f, Rastrigin},
            {"bowl50", 50, -5.0f, 5.0f, Bowl}};
}

// The engines retire a chain whose mean cost moves by less than 0.2 over
// four temperatures, an absolute tolerance: the costs are given in units in
// which 0.2 is a small change near the minimum.
inline constexpr double Cost_Scale = 1e6;
inline LTCX_Simulated_Annealing::Cost_Procedure Cost_Of(const Test_Function& t) {
    return [&t](std::span<const float> v, float& cost) { cost = float(Cost_Scale * t.f(v, t.n)); };
}

// Bounds, start values (the middle of the range) and steps of a function.
struct Vector_Input {
    std::vector<int> bcond;
    std::vector<std::array<float, 3>> lim;
    std::vector<std::string> names;
    std::vector<float> values;
};
inline Vector_Input Input_Of(const Test_Function& t) {
    Vector_Input in;
    for (int i = 0; i < t.n; ++i) {
        in.bcond.push_back(0);
        in.lim.push_back({t.low, t.high, 0.1f * (t.high - t.low)});
        in.names.push_back("x" + std::to_string(i + 1));
        in.values.push_back(0.5f * (t.low + t.high) + 0.25f);
    }
    return in;
}

}  // namespace Annealing_Tests

#include <ostream>
#include <sstream>

#include "annealing/simann_engines.hpp"

namespace Annealing_Tests {

enum class Engine { single, multi, multi_opt };
inline const char* Engine_Name(Engine e) {
    return e == Engine::single ? "Simanneal_Gen" : e == Engine::multi ? "SIMANNEAL_MULTICONF" : "SANN_OPT_MULTICONF";
}

// Conditions under which each engine settles on the minimum of the test
// functions, with fixed seeds. Rastrigin is separable: a cold start keeps
// the full-range moves of each coordinate long enough to find its best well.
inline LTCX_Simulated_Annealing::SimAnn_Conditions_Type Conditions_For(Engine e, const Test_Function& t, int seed) {
    LTCX_Simulated_Annealing::SimAnn_Conditions_Type c;
    const bool rastrigin = t.name == "rastrigin4";
    c.t_ini = float(Cost_Scale) * (rastrigin ? 0.2f : 5.0f);
    c.anneal = rastrigin ? 0.97f : 0.9f;
    c.num_temps = rastrigin ? 400 : 300;
    c.nm_cycl = e == Engine::single || rastrigin ? 100 : 200;
    c.num_therm = 10;
    c.nalgor = 0;
    c.accept = 0.001f;
    c.seed = seed;
    c.num_conf = e == Engine::single ? 1 : 6;
    c.cost_function_name = t.name;
    return c;
}

struct Engine_Result {
    std::vector<float> x;
    float cost = 0;
    std::string listing;
};

inline Engine_Result Run_Engine(Engine e, const Test_Function& t, int seed,
                                const LTCX_Simulated_Annealing::SimAnn_Output& out = {}) {
    using namespace LTCX_Simulated_Annealing;
    SimAnn_Conditions_Type c = Conditions_For(e, t, seed);
    const Vector_Input in = Input_Of(t);
    const Cost_Procedure cost = Cost_Of(t);
    std::ostringstream listing;
    Engine_Result r;
    if (e == Engine::single) {
        State_Vector_Type vs;
        Set_SimAnn_StateV(t.n, in.bcond, in.lim, in.names, in.values, vs);
        Simanneal_Gen(cost, c, vs, listing, out);
        r.x.assign(vs.best_conf.begin(), vs.best_conf.begin() + t.n);
        r.cost = vs.cost;
    } else {
        MultiState_Vector_Type vm;
        SET_SIMANN_MSTATEV(t.n, c.num_conf, in.bcond, in.lim, in.names, in.values, vm);
        if (e == Engine::multi)
            SIMANNEAL_MULTICONF(cost, c, vm, listing, out);
        else
            SANN_OPT_MULTICONF(cost, c, vm, listing, out);
        r.x.assign(vm.best_conf.begin(), vm.best_conf.begin() + t.n);
        cost(vm.best_conf, r.cost);
    }
    r.listing = listing.str();
    return r;
}

}  // namespace Annealing_Tests

// What the annealing module makes of the cases of scipy_reference.py, as
// JSON on standard output:
//   annealing_dump boltzmann   chain states of a one-parameter quadratic
//   annealing_dump corana      the step update over a table of ratios
//   annealing_dump engines     the best vector of each engine on each function
//   annealing_dump local       Local_Random_Search on a 10-parameter bowl
#include <cstdio>
#include <cstring>
#include <iostream>

#include "annealing/simann_engines.hpp"
#include "annealing/simulated_annealing.hpp"
#include "test_functions.hpp"

using namespace LTCX_Simulated_Annealing;

namespace {

// Metropolis chain on cost k x^2 at temperature t, periodic on [-5, 5] (a
// symmetric proposal), one state kept every `thin` moves.
int Boltzmann() {
    const float k = 1.0f, t = 1.0f, step = 1.5f, low = -5.0f, high = 5.0f;
    const int samples = 100000, thin = 20;
    SimAnn_Context ctx;
    const int seed[1] = {4711};
    Set_SimAnn_Seed(ctx, seed);
    float x = 0.0f, f = 0.0f;
    std::printf("{\"k\": %.9g, \"t\": %.9g, \"low\": %.9g, \"high\": %.9g, \"x\": [", k, t, low, high);
    for (int s = 0; s < samples; ++s) {
        for (int m = 0; m < thin; ++m) {
            const float trial = Trial_Value(x, step, low, high, 1, ctx.random);
            const float c = k * trial * trial;
            if (Metropolis_Accept(c - f, t, ctx.random)) x = trial, f = c;
        }
        std::printf(s ? ", %.9g" : "%.9g", x);
    }
    std::printf("]}\n");
    return 0;
}

int Corana() {
    std::printf("[");
    bool first = true;
    for (float ratio = 0.0f; ratio <= 1.0001f; ratio += 0.05f)
        for (float step : {0.01f, 0.5f, 3.0f}) {
            const float range = 4.0f;
            std::printf("%s{\"ratio\": %.9g, \"step\": %.9g, \"range\": %.9g, \"new\": %.9g}", first ? "" : ",\n",
                        ratio, step, range, Corana_Step(step, ratio, 2.0f, range));
            first = false;
        }
    std::printf("]\n");
    return 0;
}

int Engines() {
    using namespace Annealing_Tests;
    std::printf("[");
    bool first = true;
    for (const Test_Function& t : Test_Functions())
        for (Engine e : {Engine::single, Engine::multi, Engine::multi_opt}) {
            const Engine_Result r = Run_Engine(e, t, 12345);
            std::printf("%s{\"function\": \"%s\", \"engine\": \"%s\", \"low\": %.9g, \"high\": %.9g, \"cost\": %.9g, "
                        "\"x\": [",
                        first ? "" : ",\n", t.name.c_str(), Engine_Name(e), t.low, t.high, r.cost);
            for (std::size_t i = 0; i < r.x.size(); ++i) std::printf(i ? ", %.9g" : "%.9g", r.x[i]);
            std::printf("]}");
            first = false;
        }
    std::printf("]\n");
    return 0;
}

// From a start 0.05 off the minimum in every parameter.
int Local() {
    using namespace Annealing_Tests;
    const int n = 10;
    SimAnn_Context ctx;
    const int seed[1] = {99};
    Set_SimAnn_Seed(ctx, seed);
    std::vector<float> v(n), low(n, -5.0f), high(n, 5.0f);
    std::vector<int> bcond(n, 0);
    for (int i = 0; i < n; ++i) v[i] = float(Bowl_Centre(i)) + (i % 2 ? 0.05f : -0.05f);
    const std::vector<float> start = v;
    float f = 0;
    const int evaluations = Local_Random_Search(
        [](std::span<const float> x, float& c) { c = float(Bowl(x, n)); }, n, v, f, low, high, bcond, ctx);
    std::printf("{\"evaluations\": %d, \"cost\": %.9g, \"start\": [", evaluations, f);
    for (int i = 0; i < n; ++i) std::printf(i ? ", %.9g" : "%.9g", start[i]);
    std::printf("], \"x\": [");
    for (int i = 0; i < n; ++i) std::printf(i ? ", %.9g" : "%.9g", v[i]);
    std::printf("]}\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "boltzmann")) return Boltzmann();
    if (argc == 2 && !std::strcmp(argv[1], "corana")) return Corana();
    if (argc == 2 && !std::strcmp(argv[1], "engines")) return Engines();
    if (argc == 2 && !std::strcmp(argv[1], "local")) return Local();
    std::cerr << "usage: annealing_dump boltzmann|corana|engines|local\n";
    return 2;
}

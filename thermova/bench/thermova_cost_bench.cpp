// General_Cost_Function for 40 atoms and 2000 reflections: the one-parameter
// path with the F2 term alone and with the bond-valence and anti-bump terms
// too, and the full path.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <random>

#include "crystal/reflections.hpp"
#include "formats/lcf_reader.hpp"
#include "messages_console/messages_console.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "thermova/thermova_job.hpp"

namespace {

using namespace Thermova;
namespace RC = LTCX_Refcodes;

// Times General_Cost_Function on a generated structure. The job is written as text with a fixed
// random seed and read back through the ordinary readers; Bench_Job then adds made-up reflections
// and makes one untimed evaluation, which sets Full_Done and so opens the one-parameter path. One
// case changes a single value per pass, the other changes every value. The refined values live in
// the shared RC::Vectors, so two Bench_Job objects must not be used in turn.
std::string Job_Text(const std::string& opti) {
    std::ostringstream t;
    t << "Title  bench\nCell  15.2 12.1 18.3 90 101.5 90\nSpgr  P 1 21/c 1\n";
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.02f, 0.98f);
    for (int i = 1; i <= 40; ++i) {
        const bool cation = i % 3 == 0;
        t << "Atom  " << (cation ? "Ti" : "O") << i << "  " << (cation ? "TI+4" : "O-2") << "  " << u(gen) << ' '
          << u(gen) << ' ' << u(gen) << " 0.5 1.0\n";
        t << "vary xyz " << (cation ? "Ti" : "O") << i << " 0 1 0.05\n";
    }
    t << opti << "\ndmax 3.0\ndamin O  O  2.5 6\ndamin TI O  1.8 6\n";
    return t.str();
}

struct Bench_Job {
    Thermova_Job job;
    std::vector<float> v;
    explicit Bench_Job(const std::string& opti) {
        // Static because the console keeps the address of this stream after the constructor has
        // returned.
        static std::ostringstream quiet;
        LTCX_Messages_Console::Console().out = &quiet;
        LTCX_Structure_Files::Get_Text_Lines(Job_Text(opti), job.Lcf_Lines, "bench.lcf");
        LTCX_Structure_Files::Read_LCF_Structure(job.Lcf_Lines, job.Cell, job.SpG, job.Atm);
        Set_Cost_And_Codes(job);
        // The limit is tested in all three loops, otherwise an outer loop would go on adding. Each
        // h offers 13 x 19 = 247 reflections, so the list is full during h = -7.
        for (int h = -15; h <= 15 && job.Hkl.NRef < 2000; ++h)
            for (int k = 0; k <= 12 && job.Hkl.NRef < 2000; ++k)
                for (int l = 0; l <= 18 && job.Hkl.NRef < 2000; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    LTCX_Reflections_Utilities::Reflection_Type r;
                    r.H = {h, k, l};
                    r.SinTh_Lda = LTCX_Reflections_Utilities::Hs_I(r.H, job.Cell);
                    // Gives observed values from 1 to 5 in turn. The added 60 keeps the remainder
                    // from going negative, as h + k + l can be as low as -15.
                    r.Fobs = 1.0f + float((h + k + l + 60) % 5);
                    job.Hkl.Ref.push_back(r);
                    ++job.Hkl.NRef;
                }
        // The diffraction terms scale by this total and divide by it, so it must be summed before
        // the first evaluation.
        for (const auto& r : job.Hkl.Ref) job.Sum_Obs += r.Fobs;
        v.assign(RC::Vectors.Refined_Value.begin(), RC::Vectors.Refined_Value.begin() + RC::Vectors.Num_Refined);
        float c = 0.0f;
        General_Cost_Function(job, v, c);
    }
};

void One_Parameter(benchmark::State& state, const std::string& opti) {
    Bench_Job b(opti);
    float c = 0.0f;
    int p = 0;
    for (auto _ : state) {
        p = (p + 7) % int(b.v.size());
        // The step is well above the 1e-5 that General_Cost_Function counts as a change, and the
        // other values stay equal to the last ones, so exactly one change is seen.
        b.v[std::size_t(p)] += (p % 2 ? 0.004f : -0.004f);
        General_Cost_Function(b.job, b.v, c);
        benchmark::DoNotOptimize(c);
    }
    // If some passes fell back to the full path the timing would mix two things, so the result is
    // marked as an error.
    if (b.job.Partial_Calls < state.iterations()) state.SkipWithError("the full path was taken");
}

void BM_OneParameter_F2(benchmark::State& state) { One_Parameter(state, "opti f2obs-f2cal"); }
void BM_OneParameter_F2_BVS_AntiBump(benchmark::State& state) {
    One_Parameter(state, "opti f2obs-f2cal 1 bond-valence 1 anti_bump 1");
}
void BM_FullPath_F2_BVS_AntiBump(benchmark::State& state) {
    Bench_Job b("opti f2obs-f2cal 1 bond-valence 1 anti_bump 1");
    float c = 0.0f;
    for (auto _ : state) {
        // Moving every value gives more than one change, which forces the full path on each pass.
        for (float& x : b.v) x += 0.001f;
        General_Cost_Function(b.job, b.v, c);
        benchmark::DoNotOptimize(c);
    }
}

}  // namespace

BENCHMARK(BM_OneParameter_F2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneParameter_F2_BVS_AntiBump)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPath_F2_BVS_AntiBump)->Unit(benchmark::kMicrosecond);

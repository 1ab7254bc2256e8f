// The agreement sums of one cycle: a pattern of 70,000 points with 30
// excluded regions, the correlated-residual pass included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "single_crystal/profile_agreement.hpp"
#include "state/job_state.hpp"

namespace {

template <class T>
void Sized(Korvel::Work_Array<T>& a, std::size_t rows) {
    a.data.assign(rows, T{});
    a.extent = {rows, 1, 1};
    a.allocated = true;
}

void BM_CalcScor(benchmark::State& state) {
    auto job = std::make_unique<Korvel::Job_State>();
    const int n = 70000;
    job->dims.MaxREFLX = 20000;
    auto& p = job->work.point;
    for (auto* a : {&p.TXV, &p.Y, &p.VAR, &p.YC, &p.BK}) Sized(*a, n);
    Sized(p.KR, n);
    for (int i = 0; i < n; ++i) {
        const double x = 5.0 + 0.002 * i;
        p.TXV(std::size_t(i)) = float(x);
        p.BK(std::size_t(i)) = float(100.0 + 0.1 * x);
        p.YC(std::size_t(i)) = float(500.0 * std::exp(-std::pow(std::fmod(x, 1.7) - 0.85, 2) / 0.01));
        p.Y(std::size_t(i)) = p.YC(std::size_t(i)) + p.BK(std::size_t(i)) + float((i % 7) - 3);
        p.VAR(std::size_t(i)) = std::max(1.0f, p.Y(std::size_t(i)));
        p.KR(std::size_t(i)) = p.YC(std::size_t(i)) > 1.0f ? 1 + 20000 * 2 : 0;
    }
    auto& pf = job->patt.pattern[0];
    pf.Nex = 30;
    for (int r = 0; r < 30; ++r) pf.Exc_Low[std::size_t(r)] = float(6.0 + 4.5 * r), pf.Exc_High[std::size_t(r)] = float(6.3 + 4.5 * r);
    auto& pts = job->profile_agreement.points[0];
    pts.NPTS = n;
    pts.Constant_Step = state.range(0) == 1;
    pts.First_X = 5.0f;
    pts.Step_X = 0.002f;
    job->kvc.NCY = int(state.range(1));
    for (auto _ : state) {
        Korvel::CALC_SCOR(*job, 1, 1, 0);
        benchmark::DoNotOptimize(job->profile_agreement.row[0].Scor);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CalcScor)->Args({1, 1})->Args({0, 1})->Args({1, 2})->Unit(benchmark::kMicrosecond);

}  // namespace

// The G(r) of a calculation run on quartz, copper and urea (structures.hpp)
// beside a direct sum of the pairs that G(r) needs, written here on its
// own: P 1 boxes of 64 to 324 atoms (every atom its own) and supercells of
// 64 to 2,048 atoms of the crystal's group.
//
// Ours: Calc_Pairs_PDF with the pair histogram (PAIRFILE), as the
// calculation run makes it, on one thread and on the team. The peer, on
// one thread: the cell-list direct sum of direct_sum.hpp (the pairs within
// Rmax plus five sigma, each Gaussian point by point with std::exp, in
// double).
//
// Each row alternates ours and the peer, 15 timings each (medians), with
// the load printed; then per series the growth exponents of both against
// the pairs and against the atoms (least squares of the logarithms), the
// peak memory of ours per pair of a first call, and the largest difference
// of the two G(r) of the largest |G|.
//
//   pairwell_structures_bench                 every row
//   pairwell_structures_bench --quick         the smaller half of each series
//   pairwell_structures_bench --gbench [...]  the rows as Google Benchmarks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench/peer_timing.hpp"
#include "math/threads_benchmark.hpp"
#include "pairwell/bench/direct_sum.hpp"
#include "pairwell/bench/structures.hpp"
#include "pairwell/pairwell_job.hpp"

namespace {

using namespace Pairwell_Bench;

// The peer's G(r) of phase 1 on pattern 1, and the pairs it summed.
std::vector<float> Direct_Sum(const Pairwell::Job& job, long& pairs) {
    Direct_Result r = Cell_List_Direct_Sum(job);
    pairs = r.pairs;
    return std::move(r.G);
}

std::vector<Case> Cases(bool quick) {
    std::vector<Case> out;
    for (const Crystal c : {Crystal::Quartz, Crystal::Copper, Crystal::Urea}) {
        const std::vector<int> boxes = quick ? std::vector<int>{64, 128} : std::vector<int>{64, 128, 200, 324};
        const std::vector<int> supers = quick ? std::vector<int>{64, 250} : std::vector<int>{64, 250, 500, 1000, 2000};
        for (const int n : boxes) out.push_back({c, true, n});
        for (const int n : supers) out.push_back({c, false, n});
    }
    return out;
}

Pairwell::Job Job_Of(const Case& c) {
    const auto n = Cells_For(c.crystal, c.atoms);
    return Job_Of_Text(c.box ? Box_Text(c.crystal, n) : Supercell_Text(c.crystal, n));
}

// The peak memory of a first call (every buffer of the job returned
// before it), above what the job held, in bytes.
double First_Call_Peak(Pairwell::Job& job) {
    Release_Pair_Buffers(job);
    Start_Peak();
    const double before = Memory_Bytes("VmRSS");
    std::string message;
    Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1);
    return Memory_Bytes("VmHWM") - before;
}

int Run_Rows(bool quick, int team) {
    Peer_Timing::Print_Load("before");
    std::printf("%-34s %7s %9s %9s %10s %10s %7s %10s %7s %8s %9s\n", "series", "atoms", "needed", "kept", "ours ms",
                "peer ms", "ratio", "team ms", "ratio", "B/pair", "differ");
    struct Point {
        double atoms, pairs, ours, peer;
    };
    std::vector<Point> series;
    const auto flush = [&](const char* name) {
        if (series.empty()) return;
        std::vector<double> n, p, o, q;
        for (const auto& s : series) n.push_back(s.atoms), p.push_back(s.pairs), o.push_back(s.ours), q.push_back(s.peer);
        std::printf("  %s: exponents against the pairs: ours %.2f, peer %.2f (pairs against atoms %.2f); against the "
                    "atoms: ours %.2f, peer %.2f\n",
                    name, Exponent(p, o), Exponent(p, q), Exponent(n, p), Exponent(n, o), Exponent(n, q));
        series.clear();
    };
    std::string last;
    for (const Case& c : Cases(quick)) {
        const std::string name = std::string(Crystal_Name(c.crystal)) + (c.box ? " P 1 box" : " supercell");
        if (name != last) flush(last.c_str()), last = name;
        Pairwell::Job job = Job_Of(c);
        std::string message;
        long needed = 0;
        std::vector<float> peer_g;
        const auto ours = [&] { Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1); };
        const auto ours_team = [&] { Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, team); };
        const auto peer = [&] { peer_g = Direct_Sum(job, needed); };
        if (!Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1)) {
            std::printf("%s %d: %s\n", name.c_str(), c.atoms, message.c_str());
            continue;
        }
        const Peer_Timing::Row_Result one = Peer_Timing::Compare(ours, peer);
        const Peer_Timing::Row_Result many = Peer_Timing::Compare(ours_team, peer);
        const double differ = Pairwell_Bench::Difference(peer_g, job.Patterns[0].G_Calc);
        const double kept = double(job.N_Gaussians);
        const double peak = First_Call_Peak(job);
        const int atoms = job.Supercell_Atoms[0].N_Atoms;
        std::printf("%-34s %7d %9ld %9.0f %10.3f %10.3f %7.2f %10.3f %7.2f %8.0f %9.1e\n", name.c_str(), atoms, needed,
                    kept, one.ours * 1e3, one.peer * 1e3, one.ours / one.peer, many.ours * 1e3, many.ours / many.peer,
                    peak / std::max(kept, 1.0), differ);
        std::fflush(stdout);
        series.push_back({double(atoms), double(std::max(needed, 1L)), one.ours, one.peer});
    }
    flush(last.c_str());
    std::printf("ratios: ours on one thread and on %d threads over the peer on one thread (target <= 1.0)\n", team);
    Peer_Timing::Print_Load("after");
    return 0;
}

// Google Benchmark rows: arguments crystal (0 quartz, 1 copper, 2 urea), 1
// for a box, atoms, threads (0: the peer).
void BM_Structure_PDF(benchmark::State& state) {
    const Case c{Crystal(state.range(0)), state.range(1) != 0, int(state.range(2))};
    Pairwell::Job job = Job_Of(c);
    const int threads = int(state.range(3));
    std::string message;
    long pairs = 0;
    for (auto _ : state) {
        if (threads > 0) {
            Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, threads);
            benchmark::DoNotOptimize(job.Patterns[0].G_Calc.data());
        } else {
            const auto g = Direct_Sum(job, pairs);
            benchmark::DoNotOptimize(g.data());
        }
    }
    if (threads == 0) Direct_Sum(job, pairs);
    state.counters["pairs"] = double(pairs > 0 ? pairs : job.N_Gaussians);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pairs > 0 ? pairs : job.N_Gaussians));
}
BENCHMARK(BM_Structure_PDF)
    ->Apply([](auto* b) {
        for (const Case& c : Cases(false))
            for (const int t : {0, 1, 8}) b->Args({int(c.crystal), c.box ? 1 : 0, c.atoms, t});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return Pairwell_Bench::Rows_Main(argc, argv, Run_Rows); }

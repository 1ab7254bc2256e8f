// Timing of a row of the peer benchmarks: our call and the peer's alternate,
// 15 timings each of about 20 ms, and the medians are compared, so that on a
// shared machine both sides see the same load.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace Peer_Timing {

using Clock = std::chrono::steady_clock;

inline double Seconds(const std::function<void()>& f, int reps) {
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r) f();
    return std::chrono::duration<double>(Clock::now() - t0).count() / reps;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Repetitions that make one timing last about 20 ms, counted over as long a
// warm-up: first calls set up tables and caches that later calls reuse.
inline int Reps_For(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    int n = 0;
    while (std::chrono::duration<double>(Clock::now() - t0).count() < 0.02) f(), ++n;
    return std::max(1, n);
}

struct Row_Result {
    double ours, peer;
};

inline Row_Result Compare(const std::function<void()>& ours, const std::function<void()>& peer) {
    const int ro = Reps_For(ours), rp = Reps_For(peer);
    std::vector<double> to, tp;
    for (int k = 0; k < 15; ++k) {
        to.push_back(Seconds(ours, ro));
        tp.push_back(Seconds(peer, rp));
    }
    return {Median(to), Median(tp)};
}

// One row: our time, the peer's, their ratio and whether the target is met
// (a target of 0 marks a row kept for the record).
inline void Print(const char* name, Row_Result r, double target, const char* unit = "ms", double scale = 1e3) {
    const double ratio = r.ours / r.peer;
    std::printf("%-48s %10.3f %10.3f %s %7.2f", name, r.ours * scale, r.peer * scale, unit, ratio);
    if (target > 0)
        std::printf("  (target <= %.1f: %s)\n", target, ratio <= target ? "met" : "not met");
    else
        std::printf("  (for the record)\n");
    std::fflush(stdout);
}

// The machine's load the rows were timed under (/proc/loadavg).
inline void Print_Load(const char* when) {
    char text[128] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f)) text[0] = 0;
        std::fclose(f);
    }
    std::printf("load %s: %s", when, text[0] ? text : "unknown\n");
    std::fflush(stdout);
}

// `prog --gbench [flags]`: the benchmarks registered so far, run by Google
// Benchmark with the flags after --gbench, the load printed before and
// after. Returns main's exit code.
inline int Run_Google_Benchmarks(int argc, char** argv) {
    argv[1] = argv[0];
    int rest = argc - 1;
    benchmark::Initialize(&rest, argv + 1);
    Print_Load("before");
    benchmark::RunSpecifiedBenchmarks();
    Print_Load("after");
    benchmark::Shutdown();
    return 0;
}

}  // namespace Peer_Timing

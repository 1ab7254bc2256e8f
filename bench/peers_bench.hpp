// The timing of the peer rows: our call and the peer's alternate, 15 runs
// each of about 20 ms, and the medians are compared.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace Peers {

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

// Repetitions that make one run last about 20 ms.
inline int Reps_For(const std::function<void()>& f) {
    const double t = Seconds(f, 1);
    return std::max(1, static_cast<int>(0.02 / std::max(t, 1e-9)));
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

inline void Print(const char* name, Row_Result r, double target, const char* unit = "ms",
                  double scale = 1e3) {
    const double ratio = r.ours / r.peer;
    std::printf("%-44s %10.3f %10.3f %s %7.2f  (target <= %.1f: %s)\n", name, r.ours * scale, r.peer * scale,
                unit, ratio, target, ratio <= target ? "met" : "not met");
    std::fflush(stdout);
}

// The rows against cctbx (peers_bench_cctbx.cpp, built when cctbx is there).
void Maps_Rows();

}  // namespace Peers

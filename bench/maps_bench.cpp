// The map kernels: the peak search of a 96^3 map in F m -3 m (50 peaks
// wanted), the mesh of a 128^3 map at two levels, the contours of a 1024^2
// section at ten levels and the synthesis of a 128^3 map from 50,000
// coefficients of P 21/c and 20,000 of F m -3 m.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench_inputs.hpp"
#include "crystal/cell.hpp"
#include "maps/maps_calculations.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace LTCX_Maps_Calculations;

// Gaussians (sigma 1 grid step) at every image of 130 random sites.
struct Peak_Map {
    // The constructor repeats 96 as a literal in its positions, wrapping and index, so a change of
    // n has to be made there too.
    Vec3<int> n{96, 96, 96};
    std::vector<float> rho;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystal_Metrics::Cell_Type cell;
    Peak_Map() {
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F m -3 m", spg);
        LTCX_Crystal_Metrics::Set_Crystal_Cell({40.0f, 40.0f, 40.0f}, {90.0f, 90.0f, 90.0f}, cell);
        rho.assign(std::size_t(n[0] * n[1] * n[2]), 0.0f);
        std::mt19937 gen(85);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        // The box around a centre is 11 points wide. A centre lies within half a step of its
        // nearest grid point, so the first point left out along an axis is at least 5.5 sigma
        // away, where the Gaussian has fallen to about 3e-7 of its height.
        const int reach = 5;
        for (int s = 0; s < 130; ++s) {
            const Vec3<float> site{u(gen), u(gen), u(gen)};
            const float height = 1.0f + 9.0f * u(gen);
            // Adding the same Gaussian at the image under every operator gives the map the
            // symmetry that the peak search is told to expect. A general site of F m -3 m has 192
            // images in the cell.
            for (int o = 0; o < spg.Multiplicity; ++o) {
                const Vec3<float> p = LTCX_Crystallographic_Symmetry::ApplySO(spg.SymOp[std::size_t(o)], site);
                const int ci = int(std::lround(p[0] * 96)), cj = int(std::lround(p[1] * 96)), ck = int(std::lround(p[2] * 96));
                for (int dk = -reach; dk <= reach; ++dk)
                    for (int dj = -reach; dj <= reach; ++dj)
                        for (int di = -reach; di <= reach; ++di) {
                            // Distances are taken from the unwrapped grid position, before the
                            // indices are folded back into the cell; folding first would give a
                            // peak near a face distances of almost a full cell.
                            const float dx = float(ci + di) - p[0] * 96, dy = float(cj + dj) - p[1] * 96,
                                        dz = float(ck + dk) - p[2] * 96;
                            // The remainder of a negative number is negative in C++, hence the
                            // added 96 and second remainder: -4 becomes 92, and 97 becomes 1.
                            // Images can lie outside the cell, so the fold is needed on both
                            // sides.
                            const int i = ((ci + di) % 96 + 96) % 96, j = ((cj + dj) % 96 + 96) % 96,
                                      k = ((ck + dk) % 96 + 96) % 96;
                            rho[std::size_t(i + 96 * (j + 96 * k))] +=
                                height * std::exp(-(dx * dx + dy * dy + dz * dz) / 2.0f);
                        }
            }
        }
    }
};

void BM_SEARCH_PEAKS(benchmark::State& state) {
    // Static, so the costly map is built once and shared by the runs on 1 and 8 threads.
    static const Peak_Map m;
    const int threads = omp_get_max_threads();
    // The previous thread count is saved above and put back after the loop, so that this setting
    // does not carry over to the benchmarks that follow.
    omp_set_num_threads(int(state.range(0)));
    Matrix<float> peaks(4, 50);
    int found = 0;
    for (auto _ : state) {
        // The count goes in as the number of peaks wanted and comes back as the number found, so
        // it is set again before each search. It must not exceed the 50 columns of peaks.
        found = 50;
        SEARCH_PEAKS(m.rho, m.n, m.spg, m.cell, found, peaks);
        benchmark::DoNotOptimize(peaks.data());
    }
    omp_set_num_threads(threads);
    state.counters["peaks"] = found;
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.rho.size()));
}
// Wall-clock time is used because the CPU time of the main thread alone would not show the cost of
// a run on several threads.
BENCHMARK(BM_SEARCH_PEAKS)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 0: P 21/c, 1: F m -3 m; then the threads.
void BM_Fourier_Synthesis(benchmark::State& state) {
    const bool cubic = state.range(0) == 1;
    const Bench_Inputs::Synthesis_Input in =
        cubic ? Bench_Inputs::Synthesis_Coefficients("F m -3 m", 20000, true)
              : Bench_Inputs::Synthesis_Coefficients("P 21/c", 50000, false);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(int(state.range(1)));
    const Vec3<int> n{128, 128, 128};
    std::vector<float> rho(std::size_t(n[0]) * n[1] * n[2]);
    for (auto _ : state) {
        if (!Fourier_Synthesis(in.coefficients, in.spg, true, n, 0.0f, 1.0f, rho))
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(rho.data());
    }
    omp_set_num_threads(threads);
    state.SetItemsProcessed(state.iterations() * std::int64_t(rho.size()));
}
// The product gives four runs: each of the two space groups on 1 and on 8 threads.
BENCHMARK(BM_Fourier_Synthesis)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight Gaussian blobs (sigma 16 grid steps) in a 128^3 map, cut at two levels.
void BM_Calculate_Mesh(benchmark::State& state) {
    const int n = 128;
    std::vector<float> rho(std::size_t(n) * n * n, 0.0f);
    std::mt19937 gen(114);
    std::uniform_real_distribution<float> u(0.0f, float(n));
    for (int b = 0; b < 8; ++b) {
        const float cx = u(gen), cy = u(gen), cz = u(gen);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Takes the offset to the nearest periodic image of the blob, so blobs
                    // continue across the faces of the map: an offset of 100 steps becomes -28.
                    auto near = [](float d) { return d - float(n) * std::round(d / float(n)); };
                    const float dx = near(float(i) - cx), dy = near(float(j) - cy), dz = near(float(k) - cz);
                    // 256 is sigma squared, 16 * 16. A blob standing alone has height 1 and is cut
                    // at a radius of about 16.2 steps by the level 0.6 and 10.7 steps by 0.8.
                    rho[std::size_t(i + n * (j + n * k))] += std::exp(-(dx * dx + dy * dy + dz * dz) / (2.0f * 256.0f));
                }
    }
    const std::vector<float> levels{0.6f, 0.8f};
    // The error state is reset before the loop and tested once after it, so it covers all passes.
    Init_Err_Maps();
    std::vector<int> counts(2);
    Matrix<float> points(4, Max_Points);
    for (auto _ : state) {
        Calculate_Mesh(rho, {n, n, n}, 2, levels, "", counts, points);
        benchmark::DoNotOptimize(points.data());
    }
    if (ERR_Maps) state.SkipWithError(ERR_Maps_Mess.c_str());
    state.counters["points"] = counts[0] + counts[1];
    // Counts 131 cubed cells for each of the two levels, 4,496,182 per pass. The 64-bit factor
    // comes early enough to keep the product out of int.
    state.SetItemsProcessed(state.iterations() * std::int64_t(2) * (n + 3) * (n + 3) * (n + 3));
}
BENCHMARK(BM_Calculate_Mesh)->Unit(benchmark::kMillisecond);

void BM_Contour_Lines(benchmark::State& state) {
    const int n = 1024;
    Matrix<float> d(n, n);
    std::vector<float> x(n), y(n), levels(10);
    // One full period of the cosine over the 1024 points, so the section is periodic and the last
    // point stops one step short of repeating the first.
    const float w = 6.2831853f / float(n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) d(std::size_t(i), std::size_t(j)) = std::cos(w * float(i)) + std::cos(w * float(j));
    for (int i = 0; i < n; ++i) x[std::size_t(i)] = y[std::size_t(i)] = float(i) / float(n);
    // The levels run from -1.8 to 1.8 in steps of 0.4. The section spans -2 to 2, so every level
    // cuts it.
    for (int k = 0; k < 10; ++k) levels[std::size_t(k)] = -1.8f + 0.4f * float(k);
    Matrix<float> points(3, Max_Points);
    int count = 0;
    Init_Err_Maps();
    for (auto _ : state) {
        // Set to zero in each pass, so that no call starts from the count of the one before.
        count = 0;
        // The limits are 1-based and inclusive, so {1, n, 1, n} covers the whole section.
        Contour_Lines(d, {1, n, 1, n}, x, y, levels, 10, count, points);
        benchmark::DoNotOptimize(points.data());
    }
    if (ERR_Maps) state.SkipWithError(ERR_Maps_Mess.c_str());
    state.counters["points"] = count;
    // Counts the 1023 * 1023 grid squares once per pass, not once per level as the mesh benchmark
    // does.
    state.SetItemsProcessed(state.iterations() * std::int64_t(n - 1) * (n - 1));
}
BENCHMARK(BM_Contour_Lines)->Unit(benchmark::kMillisecond);

}  // namespace

// Geometry kernels of the symmetry, cell and rigid-body code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/integer_systems.hpp"
#include "math/jacobi3.hpp"
#include "math/math_3d.hpp"
#include "math/mean_plane.hpp"
#include "math/point_sets.hpp"

namespace {

using namespace LTCX_Math_3D;

// The generator is seeded with a constant, so each run times the same vectors. Components are
// drawn from [-1, 1), and the braces fix the drawing order as x, y, z.
std::vector<Vec3<double>> Random_Vectors(int n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Vec3<double>> v(static_cast<std::size_t>(n));
    for (auto& x : v) x = {u(gen), u(gen), u(gen)};
    return v;
}

void BM_Cross_Product_Dp(benchmark::State& state) {
    const auto v = Random_Vectors(1024);
    Vec3<double> acc{};
    for (auto _ : state) {
        // Neighbouring vectors are paired, so 1024 vectors give 1023 products, the count reported
        // per iteration below.
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            const Vec3<double> c = Cross_Product(v[i], v[i + 1]);
            // All three components go into the sum, so none of the product can be dropped as
            // unused work.
            acc[0] += c[0], acc[1] += c[1], acc[2] += c[2];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 1023);
}
BENCHMARK(BM_Cross_Product_Dp);

void BM_Invert_Dp(benchmark::State& state) {
    const auto v = Random_Vectors(3 * 256);
    double acc = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 256; ++i) {
            // Matrix i takes vectors 3i to 3i + 2, hence the 3 * 256 vectors drawn above.
            const Mat3<double> a{v[3 * i], v[3 * i + 1], v[3 * i + 2]};
            acc += Invert_Dp(a)[1][2];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Invert_Dp);

// The fixed points of every rotation of the cubic holohedry (R - I).
void BM_Resolv_Sist_3x3(benchmark::State& state) {
    std::vector<Mat3<int>> w;
    // Six axis permutations times eight sign patterns give 48 matrices.
    const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    for (const auto& pm : perms)
        for (int signs = 0; signs < 8; ++signs) {
            Mat3<int> r{};
            // Row i has its single entry in column pm[i], negative when bit i of signs is set:
            // signs = 5 (binary 101) negates rows 0 and 2.
            for (int i = 0; i < 3; ++i) r[i][pm[i]] = (signs >> i & 1) ? -1 : 1;
            for (int i = 0; i < 3; ++i) r[i][i] -= 1;
            w.push_back(r);
        }
    const Vec3<float> t{0.0f, 0.0f, 0.0f};
    Vec3<float> s, f;
    Vec3<int> p;
    Mat3<float> full;
    for (auto _ : state) {
        for (const auto& m : w) {
            Resolv_Sist_3x3(m, t, s, f, p, &full);
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w.size()));
}
BENCHMARK(BM_Resolv_Sist_3x3);

void BM_Matrix_DiagEigen(benchmark::State& state) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Mat3<float>> a(256);
    // Starting j at i draws six values per matrix and writes each off-diagonal one to both places,
    // so the matrices are exactly symmetric.
    for (auto& m : a)
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) m[i][j] = m[j][i] = u(gen);
    Vec3<float> v;
    Mat3<float> c;
    for (auto _ : state) {
        for (const auto& m : a) {
            Matrix_DiagEigen(m, v, c);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Matrix_DiagEigen);

// Vertices of a prism on a regular polygon: 2 * sides vertices.
void BM_Polyhedron_Volume(benchmark::State& state) {
    const int sides = int(state.range(0));
    // Vertices are columns, with x, y, z in the rows. For 4 sides, columns 0 to 3 are the base at
    // z = 0 and columns 4 to 7 the top at z = 1.
    LTCX_Math::Matrix<float> v(3, 2 * sides);
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < sides; ++i) {
            const double a = 2.0 * M_PI * i / sides;
            v(0, z * sides + i) = float(std::cos(a));
            v(1, z * sides + i) = float(std::sin(a));
            v(2, z * sides + i) = float(z);
        }
    // The point passed in is the centre of the prism. With circumradius 1 and height 1, the exact
    // volume is 2 for 4 sides and about 2.598 for 6.
    for (auto _ : state) benchmark::DoNotOptimize(Polyhedron_Volume(2 * sides, v, {0.0f, 0.0f, 0.5f}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Polyhedron_Volume)->Arg(4)->Arg(6);

// A cuboctahedron of radius 2 away from the origin, its twelve vertices
// moved by up to 0.01: no face is exactly flat.
void BM_Polyhedron_Volume_Moved_Cuboctahedron(benchmark::State& state) {
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> u(-0.01f, 0.01f);
    LTCX_Math::Matrix<float> v(3, 12);
    int k = 0;
    // Two coordinates of size r = 1.414 put a vertex at distance 2 from the centre.
    const float r = 2.0f / std::sqrt(2.0f);
    // The value of pair picks the two non-zero axes: xy, yz, then zx. Four sign choices for each
    // make the twelve columns, and k runs on through all three loops.
    for (int pair = 0; pair < 3; ++pair)
        for (int a = -1; a <= 1; a += 2)
            for (int b = -1; b <= 1; b += 2, ++k) {
                float p[3] = {0.0f, 0.0f, 0.0f};
                p[pair] = a * r, p[(pair + 1) % 3] = b * r;
                for (int c = 0; c < 3; ++c) v(c, k) = p[c] + 5.0f + u(gen);
            }
    // The centre is given without the random moves. It stays well inside, since the nearest faces
    // lie about 1.41 away.
    for (auto _ : state) benchmark::DoNotOptimize(Polyhedron_Volume(12, v, {5.0f, 5.0f, 5.0f}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Polyhedron_Volume_Moved_Cuboctahedron);

// A six-membered ring with deviations: 201 fits per call.
void BM_Get_Plane_From_Points(benchmark::State& state) {
    const int n = int(state.range(0));
    // Here points are rows, not columns as in the polyhedron benchmarks. Each coordinate has the
    // same deviation of 0.005.
    LTCX_Math::Matrix<float> x(n, 3), xs(n, 3, 0.005f);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        x(i, 0) = float(1.4 * std::cos(a));
        x(i, 1) = float(1.4 * std::sin(a));
        // Heights alternate between +0.02 and -0.02, so no plane fits exactly. They cancel for an
        // even n, as both registered sizes are.
        x(i, 2) = float(0.02 * ((i % 2) ? 1 : -1));
    }
    std::array<float, 4> plane, sigma;
    for (auto _ : state) {
        Get_Plane_From_Points(n, x, xs, plane, &sigma);
        benchmark::DoNotOptimize(sigma);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Plane_From_Points)->Arg(6)->Arg(50);

}  // namespace

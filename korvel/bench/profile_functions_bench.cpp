// The per-point peak shapes and the per-reflection microstructure models, as
// the width and profile routines call them in every cycle (one thread).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "cycle/microstructure.hpp"
#include "cycle/profile_shapes.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/job_state.hpp"
#include "state/microstructure_model.hpp"
#include "state/profile_point.hpp"

namespace {

using namespace Korvel;

// PROFILE_VALUE over 64 points of one reflection (x2 from 0 to 16 FWHM^2).
void BM_Profile_Value(benchmark::State& state) {
    const int code = int(state.range(0));
    Job_State job;
    Profile_Shape_Tables tables(NPATT);
    PROFILE_POINT pp;
    pp.IPH = 1;
    pp.FWHM = pp.FWHM_R = 0.12f;
    pp.W1 = 0.2f, pp.W2 = 0.1f, pp.SEP = 0.05f;
    pp.TWOTH0 = 40.0f;
    const std::size_t k = Profile_Shape_Tables::Index(1, 1);
    tables.ETA_CUR[k] = code == 6 ? 1.7f : 0.4f;
    tables.ETA_RIGHT[k] = 0.5f;
    PEARSON_VII_SETUP(pp, tables, 1);
    // The caller's share (distance, squared reduced distance) made once.
    std::array<float, 64> delta{}, x2{};
    for (std::size_t i = 0; i < delta.size(); ++i) {
        delta[i] = (float(i) - 32.0f) * 0.015f;
        x2[i] = (delta[i] / pp.FWHM) * (delta[i] / pp.FWHM);
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < delta.size(); ++i) {
            pp.DELTA = delta[i];
            pp.TWOTH = 40.0f + delta[i];
            float v;
            PROFILE_VALUE(job, pp, tables, 1, code, x2[i], pp.TWOTH, v);
            sum += v + pp.DSHAPE;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(delta.size()));
}
BENCHMARK(BM_Profile_Value)->ArgName("code")->DenseRange(0, 7)->Arg(11);

// The TCH pseudo-Voigt without asymmetry in vector lanes: 64 pairs with their
// derivatives (the point pass), and 64 points of one window (the phase
// agreement), set as BM_Profile_Value's.
void BM_Pseudo_Voigt_Pairs(benchmark::State& state) {
    Pseudo_Voigt_Lanes l;
    for (std::size_t i = 0; i < l.d.size(); ++i) {
        l.d[i] = (float(i) - 32.0f) * 0.015f;
        l.h[i] = 0.12f;
        l.eta[i] = 0.4f;
    }
    for (auto _ : state) {
        Pseudo_Voigt_Pairs(l, Pseudo_Voigt_Lanes::Size);
        benchmark::DoNotOptimize(l.p.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Pseudo_Voigt_Lanes::Size);
}
BENCHMARK(BM_Pseudo_Voigt_Pairs);

void BM_Pseudo_Voigt_Window(benchmark::State& state) {
    std::array<float, 64> x{}, v{};
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 40.0f + (float(i) - 32.0f) * 0.015f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pseudo_Voigt_Window(x.data(), int(x.size()), 40.0f, 0.4f, 0.12f, v.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_Pseudo_Voigt_Window);

// TCH width, mixing and all four derivatives of one reflection.
void BM_Tch(benchmark::State& state) {
    float hg = 0.1f, hl = 0.05f;
    for (auto _ : state) {
        float h, eta, a, b, c, d;
        TCH_FWHM_ETA(hg, hl, h, eta);
        TCH_DERIVATIVES(hg, hl, h, a, b, c, d);
        benchmark::DoNotOptimize(eta + a + b + c + d);
        hg += 1e-7f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Tch);

// STRAIN + SIZE_BROADENING + HKL_SHIFTS with derivatives: a 4/mmm quartic
// strain, the quadratic size form and the 4/mmm shift form, over 64
// reflections of a tetragonal cell.
void BM_Microstructure(benchmark::State& state) {
    Microstructure_Model m;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4.1f, 4.1f, 6.3f}, {90, 90, 90}, m.cell);
    m.Lambda = {1.5406f, 1.5444f};
    m.MaxREFLX = 20000;
    m.Str = 1, m.Strain_Model = 5, m.Size_Model = 30, m.ModS = 105;
    for (int j = 0; j < 15; ++j) m.S[std::size_t(j)] = 0.01f * float(j + 1);
    for (int j = 0; j < 6; ++j) m.Z[std::size_t(j)] = 0.02f * float(j + 1);
    for (int j = 0; j < 21; ++j) m.D[std::size_t(j)] = 0.001f * float(j + 1);
    struct R {
        float h, k, l, Q;
    };
    std::array<R, 64> refl{};
    LTCX_Math::Mat3<float> M{};
    M[0][0] = m.cell.GR[0][0], M[1][1] = m.cell.GR[1][1], M[2][2] = m.cell.GR[2][2];
    for (std::size_t i = 0; i < refl.size(); ++i) {
        const float h = float(i % 4), k = float((i / 4) % 4), l = float(i / 16 + 1);
        refl[i] = {h, k, l, M[0][0] * h * h + M[1][1] * k * k + M[2][2] * l * l};
    }
    float ds[21], dz[21], dd[21];
    for (auto _ : state) {
        float sum = 0.0f;
        int n = 0;
        for (const R& r : refl) {
            float s, z, sh;
            STRAIN(m, ++n, r.h, r.k, r.l, s, r.Q, M, ds);
            SIZE_BROADENING(m, n, 1, r.h, r.k, r.l, z, r.Q, M, dz);
            HKL_SHIFTS(m, n, 1, r.h, r.k, r.l, 0.3f, sh, r.Q, M, dd);
            sum += s + z + sh + ds[3] + dz[5] + dd[5];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(refl.size()));
}
BENCHMARK(BM_Microstructure);

}  // namespace

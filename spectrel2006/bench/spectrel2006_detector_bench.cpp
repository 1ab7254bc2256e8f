// The reciprocal-space map of a 640 x 256 detector over 100 frames of an
// omega scan.
#include <benchmark/benchmark.h>

#include <sstream>

#include "spectrel2006/detector/detector2d.hpp"

namespace {

using namespace Spectrel2006;
namespace G = LTCX_Diffractometer_Geometry;
namespace V = LTCX_Vintor_Instrm_Data;

Detector2D_State Big_Numor() {
    const int nc = 640, nr = 256, nf = 100;
    G::SXTGeom.Detector_Layout = G::Detector_Layout_Type{0, 0, 700, 0, 2, 2, nc, nr, 3};
    V::Instrm_Data.Current_Orient.Orient_Wave = 1.2f;
    auto& ubi = V::Instrm_Data.Current_Orient.UBINV;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ubi[i][j] = i == j ? 8.0f : 0.3f;
    SXTAL_Numor num;
    num.Scan_Type = "omega";
    num.Angles = {10, 25, 0, 50, 0};
    num.N_Frames = nf;
    num.HKL_Min = {1e9f, 1e9f, 1e9f};
    num.HKL_Max = {-1e9f, -1e9f, -1e9f};
    num.Per_Frame_Values.Allocate(4, nf);
    for (int f = 1; f <= nf; ++f) num.Per_Frame_Values(4, f) = 20.0f + 0.1f * float(f - 1);
    num.Counts.Allocate(nc * nr, nf);
    for (std::size_t k = 0; k < num.Counts.v.size(); ++k) num.Counts.v[k] = float(k % 97) + 0.5f;
    Detector2D_State d;
    d.Numors2D.push_back(std::move(num));
    d.Numor_Index = 1;
    return d;
}

void BM_BuildHKLMap(benchmark::State& state) {
    Detector2D_State d = Big_Numor();
    std::string mess;
    for (auto _ : state) {
        std::ostringstream out;
        if (!Build_HKL_Map(d, out, mess)) state.SkipWithError(mess.c_str());
        benchmark::DoNotOptimize(d.Map.Map_HKL.data());
    }
}
BENCHMARK(BM_BuildHKLMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

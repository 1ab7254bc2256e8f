// Adding 200 VR5 numors (nine banks of 64 cells each) onto one 2theta grid
// of 1024 points by cubic splines, on 1 and 8 threads; 100 random frames of
// a VR9 numor of 2,000 frames of 64 x 64 pixels, after the file's scan.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace LTCX_Vintor_Instrm_Data;

std::vector<Powder_Numor> Vr5_Numors(int n) {
    std::vector<Powder_Numor> v;
    Allocate_Powder_Numors(n, 64, 12, 9, v);
    for (int i = 0; i < n; ++i) {
        Powder_Numor& r = v[std::size_t(i)];
        r.Numor = 1000 + i;
        r.Instrument = "VR5";
        r.Monitor = 1.0e5f + float(i);
        r.Time = 60;
        // Numors a little apart in angle, as a scan of the detector.
        r.Per_Frame_Values(3, 1) = 10.0f + 0.0125f * float(i % 10);
        for (int b = 1; b <= 9; ++b)
            for (int k = 1; k <= 64; ++k)
                r.Counts(k, b) = 1000.0f + 300.0f * std::sin(0.1f * float(k + 64 * b + i));
    }
    return v;
}

void BM_AddNumors(benchmark::State& state) {
    const auto numors = Vr5_Numors(200);
    const std::unique_ptr<bool[]> active(new bool[numors.size()]);
    std::fill_n(active.get(), numors.size(), true);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    Diffraction_Pattern pat;
    for (auto _ : state) {
        ADDING_NUMORS_VR5_DIFFPATTERN(numors, int(numors.size()), std::span<const bool>(active.get(), numors.size()),
                                      pat);
        benchmark::DoNotOptimize(pat.y.data());
    }
    omp_set_num_threads(threads);
    state.counters["points"] = pat.npts;
}
BENCHMARK(BM_AddNumors)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A VR9 numor in the block layout: a header, then per frame an S marker,
// an F block of five values and an I block of the pixels' counts.
class Vr9_File {
public:
    Vr9_File(int frames, int pixels) {
        path_ = LTCX_Testing::Scratch_Path("bench_vr9").string();
        std::ofstream out(path_, std::ios::binary);
        auto line = [&](std::string s) {
            s.resize(80, ' ');
            out << s << '\n';
        };
        auto header = [&](std::initializer_list<int> v) {
            std::string s;
            for (int x : v) s += LTCX_Format::Fmt_I(x, 8);
            line(s);
        };
        line(std::string(10, 'R'));
        header({4711, 0, 0});
        line(std::string(10, 'A'));
        header({32, 0});
        line("VR9 BENCH     19-Dec-26 21:00:00");
        line(std::string(10, 'A'));
        header({80, 0});
        line("benchmark numor");
        std::vector<int> ints(31, 0);
        ints[1] = 2, ints[4] = 2, ints[6] = frames, ints[23] = pixels;
        line(std::string(10, 'I'));
        header({31, 0});
        for (int i = 0; i < 31; i += 10) {
            std::string s;
            for (int j = i; j < std::min(i + 10, 31); ++j) s += LTCX_Format::Fmt_I(ints[std::size_t(j)], 8);
            line(s);
        }
        line(std::string(10, 'F'));
        header({50, 0});
        for (int i = 0; i < 10; ++i) line(std::string(5, ' ') + "0.0");
        std::mt19937 rng(9);
        for (int f = 1; f <= frames; ++f) {
            line(std::string(10, 'S'));
            header({f});
            line(std::string(10, 'F'));
            header({5, 0});
            std::string v;
            for (double x : {60000.0, 1.0e5, 1.0e6, 12345.0, 23456.0 + f}) v += LTCX_Format::Fmt_E(x, 16, 8);
            line(v);
            line(std::string(10, 'I'));
            header({pixels, 0});
            for (int i = 0; i < pixels; i += 10) {
                std::string s;
                for (int j = i; j < std::min(i + 10, pixels); ++j) s += LTCX_Format::Fmt_I(int(rng() % 30000), 8);
                line(s);
            }
        }
    }
    ~Vr9_File() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void BM_VR9_Frames(benchmark::State& state) {
    static const Vr9_File file(2000, 64 * 64);
    SXTAL_Numor num;
    Read_SXTAL_Numor(file.Path(), "VR9", num, true);  // the first scan and the header
    std::mt19937 rng(1);
    std::vector<int> frames(100);
    for (auto _ : state) {
        for (int& f : frames) f = 1 + int(rng() % 2000);
        Read_SXTAL_Numor_VR9(file.Path(), num, std::span<const int>(frames));
        if (ERR_InstrmData) state.SkipWithError("the frames were not read");
        benchmark::DoNotOptimize(num.Counts.v.data());
    }
    state.counters["frames"] = double(num.Counts.cols);
}
BENCHMARK(BM_VR9_Frames)->Unit(benchmark::kMillisecond);

}  // namespace

// The detector view of a frame: gamma, nu and the scattering vector z1 of
// every pixel of a 1024 x 1024 flat detector, on one thread.
void BM_DetectorPixels(benchmark::State& state) {
    namespace G = LTCX_Diffractometer_Geometry;
    G::Detector_Layout_Type d;
    d.Det_Dist = 500, d.Pix_Size_H = d.Pix_Size_V = 0.4f, d.Np_H = d.Np_V = 1024, d.Layout_Code = 2;
    d.Off_X = 1.5f, d.Off_Y = -2, d.Off_Z = 0.5f;
    const std::size_t n = std::size_t(d.Np_H) * std::size_t(d.Np_V);
    std::vector<float> gamma(n), nu(n), z1(3 * n);
    for (auto _ : state) {
        G::Frame_Pixel_Vectors(d, 1.2f, {45, 12, 30, -60}, gamma, nu, z1);
        benchmark::DoNotOptimize(z1.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}
BENCHMARK(BM_DetectorPixels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

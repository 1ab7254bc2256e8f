// Our kernels side by side with the fastest peers installed on this
// machine: FFTW (single precision, with its OpenMP part) and OpenBLAS (one
// thread) for the fft and algebra rows, cctbx (its C++ fft_map steps) for
// the maps rows; each group is built when its peer is found. Each row
// alternates our call and the peer's, 15 runs each, and prints the medians
// and their ratio.
//
//   peers_bench                  every row
//   peers_bench --rows GROUP     the rows of one group: fft | algebra | format | maps,
//                                or grids (the 3D grids of the fft group alone)
//   peers_bench --time KIND N [R] N timings (seconds) of one pass of ours,
//                                each over R passes (else about 20 ms of them),
//                                KIND = sg | sg-hm | nb | refl | cif:ATOMS, for
//                                peers_gemmi.py; xy:PATH | xy-floor:PATH, for
//                                peers_numpy.py
//   peers_bench --cif-text ATOMS the CIF that cif:ATOMS reads
//   peers_bench --xy-text N      the XY-sigma pattern of N points of
//                                patterns_bench
//   peers_bench --gbench [flags] the 3D grids of the fft group as Google
//                                Benchmarks (its own flags after)
//   peers_bench --list-hall      the Hall symbols of the 612 settings
//   peers_bench --list-hm        their H-M symbols
#if LTCX_PEERS_FFTW
#include <fftw3.h>
#endif
#include <omp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_inputs.hpp"
#include "peers_bench.hpp"
#include "crystal/distances.hpp"
#include "crystal/reciprocal_asu.hpp"
#include "crystal/reflection_generation.hpp"
#include "formats/cif_reader.hpp"
#include "math/eigen.hpp"
#include "math/fft.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/lu.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

#if LTCX_PEERS_FFTW
// OpenBLAS's library with 64-bit indices (the one that leaves numpy's
// libblas.so.3 alone): every LAPACK integer is 64 bits wide.
using Lapack_Int = long long;
extern "C" {
void dgetrf_(const Lapack_Int* m, const Lapack_Int* n, double* a, const Lapack_Int* lda, Lapack_Int* ipiv,
             Lapack_Int* info);
void dgetri_(const Lapack_Int* n, double* a, const Lapack_Int* lda, const Lapack_Int* ipiv, double* work,
             const Lapack_Int* lwork, Lapack_Int* info);
void ssyevd_(const char* jobz, const char* uplo, const Lapack_Int* n, float* a, const Lapack_Int* lda, float* w,
             float* work, const Lapack_Int* lwork, Lapack_Int* iwork, const Lapack_Int* liwork, Lapack_Int* info);
void openblas_set_num_threads(int);
char* openblas_get_config();
}
#endif

namespace {

using LTCX_FFT::Complex;
using LTCX_Math::Matrix;
using namespace Bench_Inputs;
using namespace Peers;

#if LTCX_PEERS_FFTW
// ---------------------------------------------------------------- FFT rows
void FFT_Rows() {
    fftwf_init_threads();
    fftwf_plan_with_nthreads(1);
    // One thread on both sides but where a row says more.
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(1);
    {
        const int n = 128;
        auto a = Random_Complex(std::size_t(n) * n * n);
        auto b = a;
        const std::array<int, 3> dim{n, n, n};
        auto* fb = reinterpret_cast<fftwf_complex*>(b.data());
        fftwf_plan p = fftwf_plan_dft_3d(n, n, n, fb, fb, FFTW_FORWARD, FFTW_MEASURE);
        Print("FFT_Multidim 3D 128^3, 1 thread", Compare([&] { LTCX_FFT::FFT_Multidim(a, dim); },
                                                        [&] { fftwf_execute(p); }),
              1.5);
        fftwf_destroy_plan(p);
    }
    // The parallel form on one thread and on eight, FFTW on as many.
    for (int threads : {1, 8}) {
        const int n = 128, saved = omp_get_max_threads();
        auto a = Random_Complex(std::size_t(n) * n * n);
        auto b = a;
        omp_set_num_threads(threads);
        fftwf_plan_with_nthreads(threads);
        auto* fb = reinterpret_cast<fftwf_complex*>(b.data());
        fftwf_plan p = fftwf_plan_dft_3d(n, n, n, fb, fb, FFTW_FORWARD, FFTW_MEASURE);
        int iferr = 0;
        const std::string name =
            "HFFT 3D 128^3, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
        Print(name.c_str(), Compare([&] { LTCX_FFT::HFFT(a, {n, n, n}, -1, iferr); }, [&] { fftwf_execute(p); }),
              1.5);
        fftwf_destroy_plan(p);
        fftwf_plan_with_nthreads(1);
        omp_set_num_threads(saved);
    }
    for (int n : {57600, 1 << 16}) {
        auto a = Random_Complex(n);
        auto b = a;
        const std::array<int, 1> dim{n};
        auto* fb = reinterpret_cast<fftwf_complex*>(b.data());
        fftwf_plan p = fftwf_plan_dft_1d(n, fb, fb, FFTW_FORWARD, FFTW_MEASURE);
        const std::string name = "FFT_Multidim 1D " + std::to_string(n);
        Print(name.c_str(), Compare([&] { LTCX_FFT::FFT_Multidim(a, dim); }, [&] { fftwf_execute(p); }),
              n == 57600 ? 2.0 : 1.5);
        fftwf_destroy_plan(p);
    }
    {
        const int n = 1 << 16;
        auto a = Random_Complex(n);
        auto b = a;
        auto* fb = reinterpret_cast<fftwf_complex*>(b.data());
        fftwf_plan pf = fftwf_plan_dft_1d(n, fb, fb, FFTW_FORWARD, FFTW_MEASURE);
        fftwf_plan pb = fftwf_plan_dft_1d(n, fb, fb, FFTW_BACKWARD, FFTW_MEASURE);
        Print("Split_Radix_FFT 2^16 forward + inverse",
              Compare(
                  [&] {
                      LTCX_FFT::Split_Radix_FFT(a);
                      LTCX_FFT::Split_Radix_FFT(a, "INV");
                  },
                  [&] {
                      fftwf_execute(pf);
                      fftwf_execute(pb);
                  }),
              2.0);
        fftwf_destroy_plan(pf);
        fftwf_destroy_plan(pb);
    }
    omp_set_num_threads(threads_before);
}

// Grids of the sizes maps and structure-factor sums use, not only powers of
// two.
constexpr std::array<std::array<int, 3>, 6> Grids{{{64, 64, 64},
                                                 {90, 90, 90},
                                                 {100, 100, 100},
                                                 {120, 120, 120},
                                                 {135, 90, 72},
                                                 {48, 60, 80}}};

// One grid of random values for both sides: ours to FFT_Multidim (scaled
// by 1/sqrt(N)), FFTW's plan of the same transform (unscaled) in place on
// its own copy, and the largest difference of the two results of one
// transform, of the largest value.
struct Grid_Pair {
    std::array<int, 3> dim;
    std::size_t total;
    std::vector<Complex> ours, peer;
    fftwf_plan plan;
    double difference = 0;
    explicit Grid_Pair(const std::array<int, 3>& d)
        : dim(d), total(std::size_t(d[0]) * d[1] * d[2]), ours(Random_Complex(total)), peer(total) {
        auto* fb = reinterpret_cast<fftwf_complex*>(peer.data());
        // FFTW's arrays are row-major: its last extent is our first.
        plan = fftwf_plan_dft_3d(dim[2], dim[1], dim[0], fb, fb, FFTW_FORWARD, FFTW_MEASURE);
        peer = ours;
        LTCX_FFT::FFT_Multidim(ours, dim);
        fftwf_execute(plan);
        const double scale = 1.0 / std::sqrt(double(total));
        double big = 0;
        for (std::size_t k = 0; k < total; ++k) {
            difference = std::max(difference, std::abs(std::complex<double>(ours[k]) -
                                                       std::complex<double>(peer[k]) * scale));
            big = std::max(big, double(std::abs(peer[k])) * scale);
        }
        difference /= big;
    }
    ~Grid_Pair() { fftwf_destroy_plan(plan); }
    Grid_Pair(const Grid_Pair&) = delete;
    Grid_Pair& operator=(const Grid_Pair&) = delete;
    void Ours() { LTCX_FFT::FFT_Multidim(ours, dim); }
    void Peer() { fftwf_execute(plan); }
    std::string Name() const {
        return std::to_string(dim[0]) + "x" + std::to_string(dim[1]) + "x" + std::to_string(dim[2]);
    }
};

// The grids on one thread and on eight, FFTW on as many.
void FFT_Grid_Rows() {
    for (int threads : {1, 8}) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        fftwf_plan_with_nthreads(threads);
        for (const auto& dim : Grids) {
            Grid_Pair g(dim);
            const std::string name = "FFT_Multidim " + g.Name() + ", " + std::to_string(threads) +
                                     (threads == 1 ? " thread" : " threads");
            Print(name.c_str(), Compare([&] { g.Ours(); }, [&] { g.Peer(); }), 1.3);
            std::printf("    largest difference from FFTW's: %.2g of the largest value\n", g.difference);
        }
        fftwf_plan_with_nthreads(1);
        omp_set_num_threads(saved);
    }
}

// The same grids as Google Benchmarks (peers_bench --gbench): ours and
// FFTW's in turn, each on 1 and 8 threads; both give the largest
// difference of the two results.
void BM_Grid(benchmark::State& state, bool ours) {
    const int threads = int(state.range(1)), saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    fftwf_plan_with_nthreads(threads);
    {
        Grid_Pair g(Grids[std::size_t(state.range(0))]);
        for (auto _ : state) {
            if (ours)
                g.Ours();
            else
                g.Peer();
            benchmark::ClobberMemory();
        }
        state.counters["diff"] = g.difference;
        state.SetLabel(g.Name());
        state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.total));
    }
    fftwf_plan_with_nthreads(1);
    omp_set_num_threads(saved);
}

void Register_Grid_Benchmarks() {
    fftwf_init_threads();
    for (int g = 0; g < int(Grids.size()); ++g)
        for (int threads : {1, 8})
            for (bool ours : {true, false})
                benchmark::RegisterBenchmark(ours ? "FFT_Multidim" : "FFTW", BM_Grid, ours)
                    ->ArgNames({"grid", "threads"})
                    ->Args({g, threads})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
}

// ------------------------------------------------------------ dense algebra
// The largest |A v - l v| over the pairs (relative to the largest column
// sum of |A|) and the largest element of |V^T V - I|, in double.
std::pair<double, double> Eigen_Quality(const Matrix<float>& a, const std::vector<float>& w, const Matrix<float>& v) {
    const std::size_t n = w.size();
    double norm = 0, res = 0, orth = 0;
    for (std::size_t j = 0; j < n; ++j) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i) s += std::abs(double(a(i, j)));
        norm = std::max(norm, s);
    }
    std::vector<double> av(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::fill(av.begin(), av.end(), 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            const double x = v(j, k);
            for (std::size_t i = 0; i < n; ++i) av[i] += double(a(i, j)) * x;
        }
        for (std::size_t i = 0; i < n; ++i) res = std::max(res, std::abs(av[i] - double(w[k]) * v(i, k)));
        for (std::size_t q = k; q < n; ++q) {
            double s = 0;
            for (std::size_t i = 0; i < n; ++i) s += double(v(i, k)) * v(i, q);
            orth = std::max(orth, std::abs(s - (q == k ? 1.0 : 0.0)));
        }
    }
    return {res / norm, orth};
}

void Algebra_Rows() {
    openblas_set_num_threads(1);
    std::printf("    OpenBLAS: %s\n", openblas_get_config());
    const int n = 500;
    const Lapack_Int ln = n;
    {
        const auto a = Normal_Matrix<double>(n);
        Matrix<double> b, w;
        bool singular = false;
        std::vector<Lapack_Int> ipiv(n);
        std::vector<double> work(std::size_t(64) * n);
        const Lapack_Int lwork = Lapack_Int(work.size());
        Print("Invert_Matrix_dp n = 500 (dgetrf + dgetri)",
              Compare([&] { LTCX_Math_General::Invert_Matrix_dp(a, b, singular); },
                      [&] {
                          w = a;
                          Lapack_Int info = 0;
                          dgetrf_(&ln, &ln, w.data(), &ln, ipiv.data(), &info);
                          dgetri_(&ln, w.data(), &ln, ipiv.data(), work.data(), &lwork, &info);
                      }),
              1.5);
    }
    // The symmetric eigenproblem at the orders users meet, with vectors and
    // without; both sides' results are checked in the run.
    for (const bool vectors : {true, false}) {
        for (const int m : {40, 100, 200, 500, 1000}) {
            const auto a = Normal_Matrix<float>(static_cast<std::size_t>(m));
            const Lapack_Int lm = m;
            std::vector<float> ev(static_cast<std::size_t>(m)), ew(static_cast<std::size_t>(m));
            Matrix<float> v, w;
            const Lapack_Int lwork = 1 + 6 * lm + 2 * lm * lm, liwork = 3 + 5 * lm;
            std::vector<float> work(static_cast<std::size_t>(lwork));
            std::vector<Lapack_Int> iwork(static_cast<std::size_t>(liwork));
            const char* job = vectors ? "V" : "N";
            Lapack_Int info = 0;
            auto ours = [&] {
                if (vectors)
                    LTCX_Math_General::Diagonalize_SYMM(a, m, ev, &v);
                else
                    LTCX_Math_General::Diagonalize_SYMM(a, m, ev);
            };
            auto peer = [&] {
                w = a;
                ssyevd_(job, "L", &lm, w.data(), &lm, ew.data(), work.data(), &lwork, iwork.data(), &liwork, &info);
            };
            const std::string name = "Diagonalize_SYMM n = " + std::to_string(m) +
                                     (vectors ? " with vectors (ssyevd V)" : " values (ssyevd N)");
            Print(name.c_str(), Compare(ours, peer), 1.5);
            ours();
            peer();
            // ssyevd's values ascend, ours descend.
            double dv = 0, scale = 0;
            for (int k = 0; k < m; ++k) {
                dv = std::max(dv, std::abs(double(ev[std::size_t(k)]) - ew[std::size_t(m - 1 - k)]));
                scale = std::max(scale, std::abs(double(ew[std::size_t(k)])));
            }
            std::printf("    info %lld, max |value - peer's| / max |value| %.2e", static_cast<long long>(info),
                        dv / scale);
            if (vectors) {
                const auto q = Eigen_Quality(a, ev, v), qp = Eigen_Quality(a, ew, w);
                std::printf("; |A v - l v| / |A| ours %.2e peer %.2e; |V'V - I| ours %.2e peer %.2e", q.first,
                            qp.first, q.second, qp.second);
            }
            std::printf("\n");
        }
    }
}

#endif  // LTCX_PEERS_FFTW

// ------------------------------------------------------- free-format lines
// The plain reader a peer would write: words split on blanks, numbers by
// std::from_chars, comment lines skipped.
void Plain_Read(const std::string& text, double& sink) {
    std::istringstream in(text);
    std::string line;
    float f[5];
    int c[4];
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '!') continue;
        const char* p = line.data();
        const char* end = p + line.size();
        auto word = [&](const char*& b, const char*& e) {
            while (p < end && *p == ' ') ++p;
            b = p;
            while (p < end && *p != ' ') ++p;
            e = p;
        };
        const char *b, *e;
        word(b, e);
        std::string label(b, e);
        word(b, e);
        std::string species(b, e);
        for (float& x : f) {
            word(b, e);
            std::from_chars(b, e, x);
        }
        for (int& x : c) {
            word(b, e);
            std::from_chars(b, e, x);
        }
        sink += f[1] + c[0] + static_cast<double>(label.size() + species.size());
    }
}

void Format_Row() {
    const int lines = 100000;
    const std::string text = Atom_Line_File(lines);
    std::string line, fmt, err, label, species;
    float x, y, z, b, occ;
    int c1, c2, c3, c4;
    double sink = 0;
    const auto r = Compare(
        [&] {
            std::istringstream in(text);
            LTCX_String_Utilities::Init_FindFMT();
            while (LTCX_String_Utilities::FindFMT(&in, line, "6afffffiiii", fmt) == 0)
                LTCX_Format::Read_Formatted(line, fmt, err, label, species, x, y, z, b, occ, c1, c2, c3, c4);
            sink += y;
        },
        [&] { Plain_Read(text, sink); });
    // Rates: lines per microsecond = M lines/s; the ratio is of times.
    const double ratio = r.ours / r.peer;
    std::printf("%-44s %10.3f %10.3f %s %7.2f  (target <= 2.0: %s)\n", "FindFMT + Read_Formatted, M lines/s",
                lines / r.ours * 1e-6, lines / r.peer * 1e-6, "  ", ratio, ratio <= 2.0 ? "met" : "not met");
    if (sink == 0.12345) std::puts("");
}

// ---------------------------------------------- rows timed by peers_gemmi.py
// The Hall or the H-M symbols of the 612 settings of the table.
std::vector<std::string> Table_Symbols(bool hall) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<std::string> out;
    for (const auto& r : LTCX_Symmetry_Tables::Spgr_Info)
        out.emplace_back(LTCX_Text::Trimmed(hall ? r.Hall_Symbol : r.HM_Symbol));
    return out;
}

std::function<void()> Our_Pass(const std::string& kind) {
    using namespace LTCX_Crystallographic_Symmetry;
    // A whole record per setting, built (nothing kept from an earlier call):
    // its texts and orbits are made only when read, and here nobody reads them.
    if (kind == "sg" || kind == "sg-hm") {
        const bool hall = kind == "sg";
        auto symbols = std::make_shared<std::vector<std::string>>(Table_Symbols(hall));
        auto g = std::make_shared<Space_Group_Type>();
        return [symbols, g, hall] {
            for (const auto& s : *symbols) Set_SpaceGroup(s, *g, {}, std::nullopt, hall ? "HAL" : "");
        };
    }
    if (kind == "nb") {
        struct Setup {
            LTCX_Crystal_Metrics::Cell_Type cell;
            Space_Group_Type g;
            LTCX_Atom_Lists::Atom_List_Type atoms;
        };
        auto s = std::make_shared<Setup>();
        LTCX_Crystal_Metrics::Set_Crystal_Cell({20, 21, 22}, {90, 90, 90}, s->cell);
        Set_SpaceGroup("P 1", s->g);
        s->atoms = Bench_Inputs::Random_Atoms(100, 14);
        return [s] { LTCX_Distances_Angles::Calc_Distances_Angles(3.5f, 0.0f, s->cell, s->g, s->atoms); };
    }
    if (kind == "refl") {
        struct Setup {
            LTCX_Crystal_Metrics::Cell_Type cell;
            Space_Group_Type g;
            std::vector<LTCX_Reflections_Utilities::Reflect_Type> r;
            int n = 0;
        };
        auto s = std::make_shared<Setup>();
        LTCX_Crystal_Metrics::Set_Crystal_Cell({20, 20, 20}, {90, 90, 90}, s->cell);
        Set_SpaceGroup("1", s->g);
        const int laue = s->g.Multiplicity * (s->g.Centre_Code == 1 ? 2 : 1);
        s->r.resize(std::size_t(LTCX_Reflections_Utilities::Get_Maxnumref(1.0f, s->cell.volume, std::nullopt, laue)));
        return [s] { LTCX_Reflections_Utilities::Hkl_Uni_Reflect(s->cell, s->g, true, {0.0f, 1.0f, 's'}, s->n, s->r); };
    }
    if (kind.rfind("xy:", 0) == 0 || kind.rfind("xy-floor:", 0) == 0) {
        // The XY-sigma file at the path after the colon, read whole by
        // Read_Pattern (open, read, header completion), or by the plain
        // reader a peer would write (its two header lines passed over, then
        // getline and std::from_chars over the blank-separated words of
        // each point line), the floor of a reader of this layout.
        struct Setup {
            std::string path;
            LTCX_Diffraction_Patterns::Diffraction_Pattern p;
            std::vector<float> x, y, s;
        };
        auto st = std::make_shared<Setup>();
        st->path = kind.substr(kind.find(':') + 1);
        if (kind[2] == ':')
            return [st] {
                LTCX_Diffraction_Patterns::Read_Pattern(st->path, st->p, "XYSIGMA");
                if (LTCX_Diffraction_Patterns::ERR_Patterns) std::abort();
            };
        return [st] {
            std::ifstream in(st->path, std::ios::binary);
            std::string line;
            st->x.clear(), st->y.clear(), st->s.clear();
            for (int k = 0; k < 2 && std::getline(in, line); ++k) {
            }
            while (std::getline(in, line)) {
                const char* p = line.data();
                const char* const end = p + line.size();
                float v[3] = {};
                for (float& x : v) {
                    while (p < end && *p == ' ') ++p;
                    const char* const b = p;
                    while (p < end && *p != ' ') ++p;
                    std::from_chars(b, p, x);
                }
                st->x.push_back(v[0]), st->y.push_back(v[1]), st->s.push_back(v[2]);
            }
            if (st->x.empty()) std::abort();
        };
    }
    if (kind.rfind("cif:", 0) == 0) {
        // The large CIF of Bench_Inputs read whole (cell, group, atoms and
        // their anisotropic loop), as gemmi's small-structure reading does.
        struct Setup {
            std::vector<std::string> lines;
            LTCX_Crystal_Metrics::Cell_Type cell;
            Space_Group_Type g;
            LTCX_Atom_Lists::Atom_List_Type atoms;
        };
        auto s = std::make_shared<Setup>();
        s->lines = Bench_Inputs::Large_CIF(std::max(1, std::atoi(kind.c_str() + 4)));
        return [s] {
            LTCX_Structure_Files::Read_CIF_Structure(s->lines, int(s->lines.size()), s->cell, s->g, s->atoms);
        };
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--gbench") == 0) {
#if LTCX_PEERS_FFTW
        Register_Grid_Benchmarks();
#endif
        return Run_Google_Benchmarks(argc, argv);
    }
    if (argc == 2 && (std::strcmp(argv[1], "--list-hall") == 0 || std::strcmp(argv[1], "--list-hm") == 0)) {
        for (const auto& s : Table_Symbols(std::strcmp(argv[1], "--list-hall") == 0)) std::puts(s.c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--xy-text") == 0) {
        std::fputs(Bench_Inputs::XY_Sigma_Text(std::max(1, std::atoi(argv[2]))).c_str(), stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--cif-text") == 0) {
        for (const auto& line : Bench_Inputs::Large_CIF(std::max(1, std::atoi(argv[2])))) std::puts(line.c_str());
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--time") == 0) {
        const auto pass = Our_Pass(argv[2]);
        if (!pass) return 2;
        const int n = std::max(1, std::atoi(argv[3]));
        // Warmed as the peer is, whose calls are timed in a process that has
        // made them many times over: the tables a first call sets up, the
        // caches and the branch history are not part of the pass.
        const auto t0 = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - t0).count() < 0.2) pass();
        // As many passes a timing as the peer's timing makes: on a loaded
        // machine a longer timing is more often shared with other work.
        const int reps = argc == 5 ? std::max(1, std::atoi(argv[4])) : Reps_For(pass);
        for (int k = 0; k < n; ++k) std::printf("%.9g\n", Seconds(pass, reps));
        return 0;
    }
    // --rows fft|algebra|format: one group of rows only.
    const std::string only = argc == 3 && std::strcmp(argv[1], "--rows") == 0 ? argv[2] : "";
    if (argc != 1 && (only != "fft" && only != "grids" && only != "algebra" && only != "format" && only != "maps")) {
        std::fputs("usage: peers_bench [--rows fft|grids|algebra|format|maps |"
                   " --time sg|sg-hm|nb|refl|cif:ATOMS|xy:PATH|xy-floor:PATH N [R] |"
                   " --cif-text ATOMS | --xy-text N | --list-hall | --list-hm]\n",
                   stderr);
        return 2;
    }
    omp_set_dynamic(0);
    Print_Load("before");
    std::printf("%-44s %10s %10s    %7s\n", "row (medians of 15 alternating runs)", "ours", "peer", "ratio");
#if LTCX_PEERS_FFTW
    if (only.empty() || only == "fft") FFT_Rows();
    if (only.empty() || only == "fft" || only == "grids") FFT_Grid_Rows();
    if (only.empty() || only == "algebra") Algebra_Rows();
#else
    if (only == "fft" || only == "grids" || only == "algebra")
        std::puts("(FFTW and OpenBLAS were not found at build time)");
#endif
    if (only.empty() || only == "format") Format_Row();
#if LTCX_PEERS_CCTBX
    if (only.empty() || only == "maps") Peers::Maps_Rows();
#else
    if (only == "maps") std::puts("(cctbx was not found at build time)");
#endif
    Print_Load("after");
    if (!only.empty()) return 0;
    std::puts("Space groups, neighbour search and P 1 reflections: bench/peers_gemmi.py");
    std::puts("The XY-sigma pattern read against numpy.loadtxt: bench/peers_numpy.py");
    return 0;
}

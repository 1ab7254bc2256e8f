// Pairwell's G(r) beside a cell-list direct sum of the pairs it needs
// (direct_sum.hpp, written on its own: one thread, double, only the pairs
// within Rmax plus five sigma), on the work users bring: P 1 boxes of
// quartz, copper and urea; copper particles of 79 to 177 atoms (spheres of
// the fcc lattice about a site) in a 40 A P 1 cell; copper supercells,
// F m -3 m SUPCEL 6 and 13 and a P 1 block of 100 atoms (5 x 5 x 1 cells)
// SUPCEL 2 to 13 (800 to 219,700 atoms, the needed pairs the same); and a
// refinement's pass, G(r) and the columns of the scale, the cubic cell's a
// and Biso, on copper supercells, beside the direct sum with the same
// columns. X-rays, G(r) from 0.5 to 20 A in steps of 0.01 A, a damping of
// 0.03.
//
// Ours: Calc_Pairs_PDF as the calculation run makes it (pair histogram and
// pairs file's kinds), and Compute_PDF_Derivatives as a fit calls it, each
// on one thread and on the team. Each row alternates ours and the peer, 15
// timings each (medians), with the load printed; per row the pairs the
// peer summed, the pairs ours kept, the ratios, ours's peak memory of a
// first call per pair, and the largest difference of the two G(r) (and,
// for the refinement, of every column), of the largest |G| (column); per
// series the growth exponents against the pairs and the atoms.
//
//   pairwell_direct_sum_bench                 every row
//   pairwell_direct_sum_bench --quick         the smaller rows of each series
//   pairwell_direct_sum_bench --gbench [...]  the rows as Google Benchmarks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/peer_timing.hpp"
#include "math/threads_benchmark.hpp"
#include "pairwell/bench/direct_sum.hpp"
#include "pairwell/bench/structures.hpp"
#include "pairwell/pairwell_job.hpp"

namespace {

using namespace Pairwell_Bench;

const char* Grid_Head = "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.01 20.0\nDAMP 0.03\nPHASE_1 1.0\n";
constexpr double Cu_A = 3.6149;

// A copper particle: the fcc sites within sqrt(shells / 2) a of a site
// (5 shells: 79 atoms, 8: 141, 9: 177), in a P 1 cell of 40 A.
std::string Particle_Text(int atoms) {
    const int shells = atoms <= 79 ? 5 : atoms <= 141 ? 8 : 9;
    const double L = 40.0;
    char line[200];
    std::snprintf(line, sizeof line, "%sPAIRFILE\nCell %.4f %.4f %.4f 90 90 90\nSpgr P 1\n", Grid_Head, L, L, L);
    std::string text = line;
    int k = 0;
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j)
            for (int l = -4; l <= 4; ++l) {
                if ((i + j + l) % 2 != 0 || i * i + j * j + l * l > shells * 2) continue;
                // Half-lattice units: site (i, j, l) a / 2 from the centre.
                std::snprintf(line, sizeof line, "Atom Cu%d Cu %.6f %.6f %.6f 0.55 1.0\n", ++k, 0.5 + i * Cu_A / 2 / L,
                              0.5 + j * Cu_A / 2 / L, 0.5 + l * Cu_A / 2 / L);
                text += line;
            }
    return text;
}

// Copper in F m -3 m, SUPCEL n.
std::string Copper_Text(int n) {
    char line[300];
    std::snprintf(line, sizeof line, "%sSUPCEL %d %d %d N\nPAIRFILE\nCell %.4f %.4f %.4f 90 90 90\nSpgr F m -3 m\n"
                  "Atom Cu1 Cu 0 0 0 0.55 1.0\n", Grid_Head, n, n, n, Cu_A, Cu_A, Cu_A);
    return line;
}

// A P 1 block of 5 x 5 x 1 copper cells (100 atoms), SUPCEL n.
std::string Block_Text(int n) {
    char line[300];
    std::snprintf(line, sizeof line, "%sSUPCEL %d %d %d N\nPAIRFILE\nCell %.4f %.4f %.4f 90 90 90\nSpgr P 1\n", Grid_Head,
                  n, n, n, 5 * Cu_A, 5 * Cu_A, Cu_A);
    std::string text = line;
    const double fcc[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
    int k = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (const auto& f : fcc) {
                std::snprintf(line, sizeof line, "Atom Cu%d Cu %.6f %.6f %.6f 0.55 1.0\n", ++k, (f[0] + i) / 5.0,
                              (f[1] + j) / 5.0, f[2]);
                text += line;
            }
    return text;
}

struct Row {
    std::string series;
    int size;  // atoms of a box or particle, SUPCEL of a supercell
    bool refinement;
};

std::string Text_Of(const Row& r) {
    if (r.series == "quartz P 1 box") return Box_Text(Crystal::Quartz, Cells_For(Crystal::Quartz, r.size));
    if (r.series == "copper P 1 box") return Box_Text(Crystal::Copper, Cells_For(Crystal::Copper, r.size));
    if (r.series == "urea P 1 box") return Box_Text(Crystal::Urea, Cells_For(Crystal::Urea, r.size));
    if (r.series == "copper particle") return Particle_Text(r.size);
    if (r.series == "copper block SUPCEL" || r.series == "refinement, copper block") return Block_Text(r.size);
    return Copper_Text(r.size);
}

std::vector<Row> Rows(bool quick) {
    std::vector<Row> out;
    const auto add = [&](const char* series, std::vector<int> all, std::vector<int> few, bool refinement = false) {
        for (const int n : quick ? few : all) out.push_back({series, n, refinement});
    };
    add("quartz P 1 box", {108, 216, 324}, {108});
    add("copper P 1 box", {108, 256, 320}, {108});
    add("urea P 1 box", {128, 256, 320}, {128});
    add("copper particle", {79, 141, 177}, {79, 177});
    add("copper F m -3 m SUPCEL", {6, 13}, {6});
    add("copper block SUPCEL", {2, 4, 6, 9, 13}, {2, 6});
    add("refinement, copper F m -3 m", {4, 8}, {4}, true);
    add("refinement, copper block", {2, 6}, {2}, true);
    return out;
}

// The refinement's job: the scale, the cell's a (b and c following it)
// and every Biso under one code.
Pairwell::Job Refinement_Job(const std::string& text) {
    Pairwell::Job job = Job_Of_Text(text);
    job.Rmin_Job = job.Patterns[0].Rmin, job.Rmax_Job = job.Patterns[0].Rmax;
    Pairwell::Init_NonAtomic_Params(job);
    auto& na = job.NA_Params.Par;
    na[std::size_t(Pairwell::NA_Pattern_Entry(job, 0, Pairwell::NA_Scalef))].Code = 1;
    na[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_Cell))].Code = 2;
    std::string sys = job.SpGs[0].Crystal_System;
    while (!sys.empty() && sys.back() == ' ') sys.pop_back();
    // A block of P 1: b and c moved with a by the same code.
    if (sys != "Cubic")
        for (const int q : {1, 2}) {
            na[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_Cell + q))].Code = 2;
            na[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_Cell + q))].Multiplier =
                job.Cells[0].lengths[std::size_t(q)] / job.Cells[0].lengths[0];
        }
    for (auto& a : job.Asym_Atoms[0].Atom) a.Biso_Code = 3, a.Biso_Mult = 1.0f;
    Pairwell::Count_Refined(job);
    job.N_Refined = 3;
    return job;
}

double Peak_Of_First_Call(Pairwell::Job& job, bool refinement, LTCX_Math::Matrix<float>* J) {
    Release_Pair_Buffers(job);
    Start_Peak();
    const double before = Memory_Bytes("VmRSS");
    std::string message;
    if (refinement) Pairwell::Compute_PDF_Derivatives(job, J, 1);
    else Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, 1);
    return Memory_Bytes("VmHWM") - before;
}

int Run_Rows(bool quick, int team) {
    Peer_Timing::Print_Load("before");
    std::printf("%-30s %5s %8s %9s %9s %10s %10s %7s %10s %7s %7s %9s\n", "series", "size", "atoms", "needed", "kept",
                "ours ms", "peer ms", "ratio", "team ms", "ratio", "B/pair", "differ");
    struct Point {
        double atoms, pairs, ours, peer;
    };
    std::vector<Point> series;
    std::string last;
    double worst_ratio = 0.0;
    const auto flush = [&] {
        if (series.size() < 2) return series.clear();
        std::vector<double> n, p, o, q;
        for (const auto& s : series) n.push_back(s.atoms), p.push_back(s.pairs), o.push_back(s.ours), q.push_back(s.peer);
        std::printf("  %s: exponents against the pairs: ours %.2f, peer %.2f; against the atoms: ours %.2f, peer %.2f\n",
                    last.c_str(), Exponent(p, o), Exponent(p, q), Exponent(n, o), Exponent(n, q));
        series.clear();
    };
    for (const Row& row : Rows(quick)) {
        if (row.series != last) flush(), last = row.series;
        const std::string text = Text_Of(row);
        Pairwell::Job job = row.refinement ? Refinement_Job(text) : Job_Of_Text(text);
        std::string message;
        Direct_Result peer_result;
        LTCX_Math::Matrix<float> J(std::size_t(job.Patterns[0].Npts), std::size_t(row.refinement ? 3 : 0));
        const auto ours_on = [&](int threads) {
            if (row.refinement) {
                J.fill(0.0f);
                Pairwell::Compute_PDF_Derivatives(job, &J, threads);
            } else if (!Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, threads)) {
                std::printf("%s\n", message.c_str());
            }
        };
        const auto peer = [&] { peer_result = Cell_List_Direct_Sum(job, row.refinement); };
        ours_on(1);
        const Peer_Timing::Row_Result one = Peer_Timing::Compare([&] { ours_on(1); }, peer);
        const Peer_Timing::Row_Result many = Peer_Timing::Compare([&] { ours_on(team); }, peer);
        ours_on(1);
        double differ = Difference(peer_result.G, job.Patterns[0].G_Calc);
        if (row.refinement)
            for (int c = 0; c < 3; ++c) {
                std::vector<float> ref, got;
                for (int k = 0; k < job.Patterns[0].Npts; ++k)
                    ref.push_back(float(peer_result.columns[std::size_t(c)][std::size_t(k)])),
                        got.push_back(J(std::size_t(k), std::size_t(c)));
                differ = std::max(differ, Difference(ref, got));
            }
        const double kept = double(job.N_Gaussians);
        const double peak = Peak_Of_First_Call(job, row.refinement, &J);
        const int atoms = job.Supercell_Atoms[0].N_Atoms;
        const double ratio = one.ours / one.peer;
        worst_ratio = std::max(worst_ratio, ratio);
        std::printf("%-30s %5d %8d %9ld %9.0f %10.3f %10.3f %7.2f %10.3f %7.2f %7.0f %9.1e\n", row.series.c_str(),
                    row.size, atoms, peer_result.pairs, kept, one.ours * 1e3, one.peer * 1e3, ratio, many.ours * 1e3,
                    many.ours / many.peer, peak / std::max(kept, 1.0), differ);
        std::fflush(stdout);
        series.push_back({double(atoms), double(std::max(peer_result.pairs, 1L)), one.ours, one.peer});
    }
    flush();
    std::printf("ratios: ours on one thread and on %d threads over the peer on one thread (target <= 1.0); the "
                "largest on one thread: %.2f\n",
                team, worst_ratio);
    Peer_Timing::Print_Load("after");
    return 0;
}

// Google Benchmark rows: the row's number in Rows(false), threads (0: the peer).
void BM_Direct_Sum_Row(benchmark::State& state) {
    const Row row = Rows(false)[std::size_t(state.range(0))];
    const std::string text = Text_Of(row);
    Pairwell::Job job = row.refinement ? Refinement_Job(text) : Job_Of_Text(text);
    const int threads = int(state.range(1));
    LTCX_Math::Matrix<float> J(std::size_t(job.Patterns[0].Npts), std::size_t(row.refinement ? 3 : 0));
    std::string message;
    long pairs = 0;
    for (auto _ : state) {
        if (threads == 0) {
            const Direct_Result r = Cell_List_Direct_Sum(job, row.refinement);
            pairs = r.pairs;
            benchmark::DoNotOptimize(r.G.data());
        } else if (row.refinement) {
            J.fill(0.0f);
            Pairwell::Compute_PDF_Derivatives(job, &J, threads);
            pairs = job.N_Gaussians;
        } else {
            Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, threads);
            pairs = job.N_Gaussians;
        }
    }
    state.SetLabel(row.series + " " + std::to_string(row.size));
    state.counters["pairs"] = double(pairs);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pairs));
}
BENCHMARK(BM_Direct_Sum_Row)
    ->Apply([](auto* b) {
        const auto rows = Rows(false);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (const int t : {0, 1, 8}) b->Args({long(r), t});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return Pairwell_Bench::Rows_Main(argc, argv, Run_Rows); }

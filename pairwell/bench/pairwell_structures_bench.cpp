// The G(r) of a calculation run on quartz, copper and urea (structures.hpp)
// beside a direct sum of the pairs that G(r) needs, written here on its
// own: P 1 boxes of 64 to 324 atoms (every atom its own) and supercells of
// 64 to 2,048 atoms of the crystal's group.
//
// Ours: Calc_Pairs_PDF with the pair histogram (PAIRFILE), as the
// calculation run makes it, on one thread and on the team. The peer, on
// one thread: every atom of the asymmetric unit with every atom of the
// supercell at each lattice point of the box around it that the reach of
// the grid allows, the pairs whose window of +-2.15 FWHM meets the grid
// summed point by point with std::exp into a sum in double, then the
// normalisation and the damping.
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
#include "pairwell/bench/structures.hpp"
#include "pairwell/pairwell_job.hpp"

namespace {

using namespace Pairwell_Bench;

// The peer's G(r) of phase 1 on pattern 1, and the pairs it summed.
std::vector<float> Direct_Sum(const Pairwell::Job& job, long& pairs) {
    const auto& pat = job.Patterns[0];
    const auto& ph = job.Phases[0];
    const auto& cell = job.Cells[0];
    const auto& super = job.Super_Cells[0];
    const auto& A = job.Asym_Atoms[0].Atom;
    const auto& B = job.Supercell_Atoms[0].Atom;
    const auto& kinds = job.Scatts[0][0];
    const auto& parent = job.Parent[0];
    const int npts = pat.Npts;
    const double rmin = pat.Rmin, dr = pat.Dr, rend = rmin + dr * (npts - 1);
    const auto cart = [](const Pairwell::Cell_Type& c, const Pairwell::Vec3f& f) {
        std::array<double, 3> out{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) out[std::size_t(r)] += double(c.Cr_Orth_cel[std::size_t(r)][std::size_t(k)]) * double(f[std::size_t(k)]);
        return out;
    };
    const auto width = [&](double s2, double r) {
        const double f = 1.0 - ph.delta1 / r - ph.delta2 / (r * r) + r * r * pat.Qbroad * pat.Qbroad;
        return f < 0.0 ? -1.0 : 2.35482 * std::sqrt(s2 * f) * (r < ph.Rcut ? ph.Sratio : 1.0);
    };
    // The widest pair at the far end of the grid bounds the reach.
    double biso_max = 0.0;
    for (const auto& a : A) biso_max = std::max(biso_max, double(a.Biso));
    for (const auto& a : B) biso_max = std::max(biso_max, double(a.Biso));
    const double reach = rend + dr + 2.15 * width(2.0 * biso_max * 0.012665148, rend + 5.0) + 1.0;
    const float multip = float(std::max(job.SpGs[0].Multiplicity, 1));
    std::vector<double> acc(std::size_t(npts), 0.0);
    std::vector<std::array<double, 3>> xb(B.size());
    for (std::size_t j = 0; j < B.size(); ++j) xb[j] = cart(super, B[j].X);
    // Lattice points of the supercell: t = n0 a0 + n1 a1 + n2 a2; a
    // displacement within the reach has |n_k + f_k| <= reach |a*_k|.
    std::array<std::array<double, 3>, 3> axes{};
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) axes[std::size_t(k)][std::size_t(r)] = super.Cr_Orth_cel[std::size_t(r)][std::size_t(k)];
    pairs = 0;
    for (std::size_t i = 0; i < A.size(); ++i) {
        const auto xi = cart(cell, A[i].X);
        const float ci = A[i].Occ / (float(A[i].Mult) / multip);
        for (std::size_t j = 0; j < B.size(); ++j) {
            const int kind = kinds.Kind[std::size_t(parent[j]) * std::size_t(kinds.nA) + i];
            const float w = float(A[i].Mult) * ci * kinds.Kinds[std::size_t(kind)].Amp * B[j].Occ;
            const double s2 = (double(A[i].Biso) + double(B[j].Biso)) * 0.012665148;
            const double d[3] = {xb[j][0] - xi[0], xb[j][1] - xi[1], xb[j][2] - xi[2]};
            int lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                double f = 0.0;
                for (int r = 0; r < 3; ++r) f += double(super.Orth_Cr_cel[std::size_t(k)][std::size_t(r)]) * d[r];
                const double span = reach * double(super.rlengths[std::size_t(k)]);
                lo[k] = int(std::ceil(-f - span)), hi[k] = int(std::floor(-f + span));
            }
            for (int n0 = lo[0]; n0 <= hi[0]; ++n0)
                for (int n1 = lo[1]; n1 <= hi[1]; ++n1)
                    for (int n2 = lo[2]; n2 <= hi[2]; ++n2) {
                        double v[3];
                        for (int r = 0; r < 3; ++r)
                            v[r] = d[r] + n0 * axes[0][std::size_t(r)] + n1 * axes[1][std::size_t(r)] + n2 * axes[2][std::size_t(r)];
                        const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                        if (r2 < 0.01 || r2 > reach * reach) continue;
                        const double r = std::sqrt(r2), W = width(s2, r);
                        if (W <= 0.0 || r + 2.15 * W < rmin - 0.5 * dr || r - 2.15 * W > rend + 0.5 * dr) continue;
                        ++pairs;
                        const int i1 = std::clamp(int(std::lround((r - 2.15 * W - rmin) / dr)), 0, npts - 1);
                        const int i2 = std::clamp(int(std::lround((r + 2.15 * W - rmin) / dr)), 0, npts - 1);
                        const float Wf = float(W), amp = w * 0.93943727f / Wf, a = 2.7725887f / (Wf * Wf), rf = float(r);
                        for (int k = i1; k <= i2; ++k) {
                            const float x = pat.R[std::size_t(k)] - rf;
                            acc[std::size_t(k)] += amp * std::exp(-a * x * x);
                        }
                    }
        }
    }
    return Pairwell_Bench::Normalised_G(job, acc);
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
    Pairwell::Pair_List().swap(job.Pairs);
    Pairwell::Pair_List().swap(job.Work.Pair_Slots);
    std::vector<double>().swap(job.Work.Task_G);
    decltype(job.PDF_Pairs.Keys)().swap(job.PDF_Pairs.Keys);
    job.PDF_Pairs.Kinds.clear();
    job.PDF_Pairs.Kinds.shrink_to_fit();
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

// A Pairwell refinement of a few cycles on quartz, copper and urea
// (structures.hpp): P 1 boxes and supercells of 64 to 2,000 atoms, beside
// a direct sum of the pairs the G(r) needs and their derivatives, written
// here on its own.
//
// The refinement: the scale, delta2, the cell lengths the crystal system
// leaves free (a, b, c of a box) and one Biso per element. A cycle, as a
// Levenberg-Marquardt cycle takes it: G(r) and every column at the model,
// then G(r) at a step (the cell 0.02 % longer, every Biso 0.5 % larger);
// three cycles from a job whose pairs are not yet made.
//
// Ours: Compute_PDF_Derivatives as the fit calls it, on one thread and on
// the team; "widened": the same with every pair of the range [Rmin - D,
// Rmax + D] drawn (Every_Pair), as the pass drew them before it kept the
// pairs that can reach the grid. The peer, on one thread: every atom of
// the asymmetric unit with every atom of the supercell at each lattice
// point within reach of the grid, the pairs whose window of +-2.15 FWHM
// meets the grid summed point by point with std::exp in double, with the
// derivatives of each Gaussian by its distance and width carried to the
// parameters (the metric's lengths, the width's sigma^2 and f = 1 -
// delta2 / r^2), then the normalisation, the density line and its
// derivative by the volume, the damping.
//
// Per row: the needed pairs, the pairs ours drew, the times and ratios, the
// peak memory of a first cycle per needed pair (ours, widened), and the
// largest difference of ours from the peer (G and every column, of the
// column's largest value). Per series, the growth exponents against the
// needed pairs.
//
//   pairwell_refinement_bench                 every row
//   pairwell_refinement_bench --quick         the smaller half of each series
//   pairwell_refinement_bench --gbench [...]  the rows as Google Benchmarks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench/peer_timing.hpp"
#include "math/threads_benchmark.hpp"
#include "pairwell/bench/structures.hpp"
#include "pairwell/pairwell_job.hpp"

namespace {

using namespace Pairwell_Bench;

constexpr int Cycles = 3;

std::vector<Case> Cases(bool quick) {
    std::vector<Case> out;
    const std::vector<int> sizes = quick ? std::vector<int>{64, 250} : std::vector<int>{64, 250, 1000, 2000};
    for (const Crystal c : {Crystal::Quartz, Crystal::Copper, Crystal::Urea})
        for (const bool box : {true, false})
            for (const int n : sizes) out.push_back({c, box, n});
    return out;
}

// The refined parameters of one job: their columns, each a list of the
// cell lengths it moves (0 a, 1 b, 2 c) or the element whose Biso it is.
struct Refined {
    int scale = 0, delta2 = 0;
    std::vector<std::vector<int>> cell_cols;  // column -> lengths
    std::vector<std::string> elements;        // Biso column k + first_biso
    int first_cell = 0, first_biso = 0, n = 0;
};

std::string Element(const Pairwell::Atom_List_Type& atoms, std::size_t a) {
    std::string e = atoms.Atom[a].Chem_Symbol;
    while (!e.empty() && e.back() == ' ') e.pop_back();
    return e;
}

Pairwell::Job Job_Of(const Case& c, Refined& refined) {
    const auto n = Cells_For(c.crystal, c.atoms);
    Pairwell::Job job = Job_Of_Text(c.box ? Box_Text(c.crystal, n, false) : Supercell_Text(c.crystal, n, false));
    job.Phases[0].delta2 = 0.5f;
    Pairwell::Init_NonAtomic_Params(job);
    auto& na = job.NA_Params.Par;
    int code = 0;
    refined = Refined{};
    na[std::size_t(Pairwell::NA_Pattern_Entry(job, 0, Pairwell::NA_Scalef))].Code = ++code;
    refined.scale = code - 1;
    na[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_delta2))].Code = ++code;
    refined.delta2 = code - 1;
    refined.first_cell = code;
    std::string sys = job.SpGs[0].Crystal_System;
    while (!sys.empty() && sys.back() == ' ') sys.pop_back();
    if (sys == "Cubic") refined.cell_cols = {{0, 1, 2}};
    else if (sys == "Triclinic") refined.cell_cols = {{0}, {1}, {2}};
    else refined.cell_cols = {{0, 1}, {2}};  // trigonal, tetragonal: b follows a
    for (std::size_t k = 0; k < refined.cell_cols.size(); ++k)
        na[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_Cell + refined.cell_cols[k][0]))].Code = ++code;
    refined.first_biso = code;
    auto& A = job.Asym_Atoms[0];
    for (std::size_t a = 0; a < A.Atom.size(); ++a) {
        const std::string e = Element(A, a);
        auto at = std::find(refined.elements.begin(), refined.elements.end(), e);
        if (at == refined.elements.end()) refined.elements.push_back(e), at = refined.elements.end() - 1;
        A.Atom[a].Biso_Code = refined.first_biso + int(at - refined.elements.begin()) + 1;
        A.Atom[a].Biso_Mult = 1.0f;
    }
    refined.n = refined.first_biso + int(refined.elements.size());
    Pairwell::Count_Refined(job);
    job.N_Refined = refined.n;
    return job;
}

// The model one step on: the cell 0.02 % longer, every Biso 0.5 % larger.
void Step(Pairwell::Job& job) {
    const auto& c = job.Cells[0];
    Pairwell::Set_Phase_Cell(job, 0, {c.lengths[0] * 1.0002f, c.lengths[1] * 1.0002f, c.lengths[2] * 1.0002f},
                             {c.angles[0], c.angles[1], c.angles[2]});
    for (auto& a : job.Asym_Atoms[0].Atom) a.Biso *= 1.005f;
    Pairwell::Expand_Supercell(job, 0);
}

// The peer's G(r) (phase 1, pattern 1) and, with J, its columns (row
// major: point by column), and the pairs it summed.
struct Peer_Result {
    std::vector<double> G, J;
    long pairs = 0;
};
void Direct_Sum(const Pairwell::Job& job, const Refined& ref, bool columns, Peer_Result& out) {
    const auto& pat = job.Patterns[0];
    const auto& ph = job.Phases[0];
    const auto& cell = job.Cells[0];
    const auto& super = job.Super_Cells[0];
    const auto& A = job.Asym_Atoms[0];
    const auto& B = job.Supercell_Atoms[0];
    const auto& kinds = job.Scatts[0][0];
    const auto& parent = job.Parent[0];
    const int npts = pat.Npts, nc = columns ? ref.n : 0;
    const double rmin = pat.Rmin, dr = pat.Dr, rend = rmin + dr * (npts - 1);
    const double d2 = ph.delta2, inv8pi2 = 1.0 / (8.0 * M_PI * M_PI);
    double L[3], cs[3];  // lengths; cosines of alpha, beta, gamma
    for (int k = 0; k < 3; ++k) L[k] = cell.lengths[std::size_t(k)], cs[k] = std::cos(double(cell.angles[std::size_t(k)]) * M_PI / 180.0);
    // The metric G_pq = L_p L_q cos(angle between p and q).
    const double cpq[3][3] = {{1.0, cs[2], cs[1]}, {cs[2], 1.0, cs[0]}, {cs[1], cs[0], 1.0}};
    const auto sup = ph.Supcel;
    // Widest pair: the reach of the grid.
    double biso_max = 0.0;
    for (const auto& a : A.Atom) biso_max = std::max(biso_max, double(a.Biso));
    const double reach = rend + dr + 2.15 * 2.35482 * std::sqrt(2.0 * biso_max * inv8pi2) + 0.5;
    const float multip = float(std::max(job.SpGs[0].Multiplicity, 1));
    std::vector<double>& acc = out.G;
    std::vector<double>& col = out.J;  // point by column
    acc.assign(std::size_t(npts), 0.0);
    col.assign(std::size_t(npts) * std::size_t(nc), 0.0);
    std::vector<int> element_of(A.Atom.size());
    for (std::size_t a = 0; a < A.Atom.size(); ++a)
        element_of[a] = int(std::find(ref.elements.begin(), ref.elements.end(), Element(A, a)) - ref.elements.begin());
    out.pairs = 0;
    std::vector<double> dcell(ref.cell_cols.size());
    for (std::size_t i = 0; i < A.Atom.size(); ++i) {
        const auto& ai = A.Atom[i];
        const double ci = double(ai.Occ) / (double(ai.Mult) / double(multip));
        for (std::size_t j = 0; j < B.Atom.size(); ++j) {
            const auto& aj = B.Atom[j];
            const std::size_t pj = std::size_t(parent[j]);
            const double w = double(ai.Mult) * ci * double(kinds.Kinds[std::size_t(kinds.Kind[pj * std::size_t(kinds.nA) + i])].Amp) * double(aj.Occ);
            const double s2 = (double(ai.Biso) + double(aj.Biso)) * inv8pi2;
            // The displacement in unit-cell fractions, and the lattice
            // points of the supercell that bring it within reach.
            double f0[3];
            for (int k = 0; k < 3; ++k) f0[k] = double(aj.X[std::size_t(k)]) * sup[std::size_t(k)] - double(ai.X[std::size_t(k)]);
            int lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                const double span = reach * double(super.rlengths[std::size_t(k)]);
                const double s = f0[k] / sup[std::size_t(k)];
                lo[k] = int(std::ceil(-s - span)), hi[k] = int(std::floor(-s + span));
            }
            for (int n0 = lo[0]; n0 <= hi[0]; ++n0)
                for (int n1 = lo[1]; n1 <= hi[1]; ++n1)
                    for (int n2 = lo[2]; n2 <= hi[2]; ++n2) {
                        const double D[3] = {f0[0] + n0 * sup[0], f0[1] + n1 * sup[1], f0[2] + n2 * sup[2]};
                        double r2 = 0.0;
                        for (int p = 0; p < 3; ++p)
                            for (int q = 0; q < 3; ++q) r2 += D[p] * D[q] * L[p] * L[q] * cpq[p][q];
                        if (r2 < 0.01 || r2 > reach * reach) continue;
                        const double r = std::sqrt(r2), f = 1.0 - d2 / r2;
                        if (f <= 0.0 || s2 <= 0.0) continue;
                        const double W = 2.35482 * std::sqrt(s2 * f);
                        if (r + 2.15 * W < rmin - 0.5 * dr || r - 2.15 * W > rend + 0.5 * dr) continue;
                        ++out.pairs;
                        const int i1 = std::clamp(int(std::lround((r - 2.15 * W - rmin) / dr)), 0, npts - 1);
                        const int i2 = std::clamp(int(std::lround((r + 2.15 * W - rmin) / dr)), 0, npts - 1);
                        const double amp = w * 0.93943727 / W, a = 2.7725887 / (W * W);
                        if (!columns) {
                            for (int k = i1; k <= i2; ++k) {
                                const double x = pat.R[std::size_t(k)] - r;
                                acc[std::size_t(k)] += amp * std::exp(-a * x * x);
                            }
                            continue;
                        }
                        // ln W by r (through f), by delta2, by sigma^2.
                        const double dlnW_dr = d2 / (r2 * r * f), dlnW_dd2 = -0.5 / (r2 * f), dlnW_ds2 = 0.5 / s2;
                        for (std::size_t q = 0; q < ref.cell_cols.size(); ++q) {
                            double v = 0.0;
                            for (const int p : ref.cell_cols[q])
                                for (int m = 0; m < 3; ++m) v += D[p] * D[m] * L[m] * cpq[p][m];
                            dcell[q] = v / r;  // dr/dL_p = D_p sum_m D_m L_m cos_pm / r, over the tied lengths
                        }
                        const int ei = element_of[i], ej = element_of[pj];
                        double* const row_base = col.data();
                        for (int k = i1; k <= i2; ++k) {
                            const double x = pat.R[std::size_t(k)] - r, g = amp * std::exp(-a * x * x);
                            acc[std::size_t(k)] += g;
                            const double g_r = g * 2.0 * a * x, g_W = g * (2.0 * a * x * x - 1.0) / W;
                            double* const row = row_base + std::size_t(k) * std::size_t(nc);
                            row[ref.delta2] += g_W * W * dlnW_dd2;
                            for (std::size_t q = 0; q < ref.cell_cols.size(); ++q)
                                row[std::size_t(ref.first_cell) + q] += (g_r + g_W * W * dlnW_dr) * dcell[q];
                            const double gB = g_W * W * dlnW_ds2 * inv8pi2;
                            row[std::size_t(ref.first_biso + ei)] += gB;
                            row[std::size_t(ref.first_biso + ej)] += gB;
                        }
                    }
        }
    }
    // Per atom present in the unit cell, the density line, damped and scaled.
    const double sites = Pairwell::Occupied_Per_Cell(B, sup[0] * sup[1] * sup[2]);
    const double rho = ph.Rho0, sc = pat.Scalef;
    for (int k = 0; k < npts; ++k) {
        const double R = pat.R[std::size_t(k)], damp = std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R));
        const double g = acc[std::size_t(k)] / sites / R - 4.0 * M_PI * rho * R;
        acc[std::size_t(k)] = sc * damp * g;
        if (!columns) continue;
        double* const row = col.data() + std::size_t(k) * std::size_t(nc);
        for (int c = 0; c < nc; ++c) row[c] *= sc * damp / sites / R;
        row[ref.scale] = damp * g;
        // The density follows the volume: d ln V / dL = 1 / L for these cells.
        for (std::size_t q = 0; q < ref.cell_cols.size(); ++q)
            for (const int p : ref.cell_cols[q]) row[std::size_t(ref.first_cell) + q] += sc * damp * 4.0 * M_PI * rho * R / L[p];
    }
}

// A refinement of Cycles cycles by the calculation `pass(job, with_columns)`.
void Refinement(Pairwell::Job job, const std::function<void(Pairwell::Job&, bool)>& pass) {
    for (int c = 0; c < Cycles; ++c) {
        pass(job, true);
        Step(job);
        pass(job, false);
    }
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Ours and the peer alternated: medians of 5 timings (3 beyond a second).
Peer_Timing::Row_Result Compare(const std::function<void()>& ours, const std::function<void()>& peer) {
    const double first = Seconds(ours) + Seconds(peer);
    const int n = first > 2.0 ? 3 : 5;
    std::vector<double> to, tp;
    for (int k = 0; k < n; ++k) to.push_back(Seconds(ours)), tp.push_back(Seconds(peer));
    return {Peer_Timing::Median(to), Peer_Timing::Median(tp)};
}

// The peak memory of a first cycle's G(r) and columns, above what the job
// held before (its pairs and buffers returned), in bytes.
double First_Cycle_Peak(Pairwell::Job job, bool every) {
    LTCX_Math::Matrix<float> J(std::size_t(job.Patterns[0].Npts), std::size_t(job.N_Refined));
    job.Every_Pair = every;
    Start_Peak();
    const double before = Memory_Bytes("VmRSS");
    Pairwell::Compute_PDF_Derivatives(job, &J, 1);
    return Memory_Bytes("VmHWM") - before;
}

// The largest difference of ours from the peer over G and every column,
// each of its own largest value.
double Difference(Pairwell::Job job, const Refined& ref) {
    const int npts = job.Patterns[0].Npts;
    LTCX_Math::Matrix<float> J(std::size_t(npts), std::size_t(ref.n));
    Pairwell::Compute_PDF_Derivatives(job, &J, 1);
    Peer_Result peer;
    Direct_Sum(job, ref, true, peer);
    double worst = 0.0;
    const auto compare = [&](const std::function<double(int)>& a, const std::function<double(int)>& b) {
        double big = 0.0, bad = 0.0;
        for (int k = 0; k < npts; ++k) big = std::max(big, std::fabs(b(k))), bad = std::max(bad, std::fabs(a(k) - b(k)));
        worst = std::max(worst, big > 0.0 ? bad / big : bad);
    };
    compare([&](int k) { return double(job.Patterns[0].G_Calc[std::size_t(k)]); }, [&](int k) { return peer.G[std::size_t(k)]; });
    for (int c = 0; c < ref.n; ++c)
        compare([&](int k) { return double(J(std::size_t(k), std::size_t(c))); },
                [&](int k) { return peer.J[std::size_t(k) * std::size_t(ref.n) + std::size_t(c)]; });
    return worst;
}

std::function<void(Pairwell::Job&, bool)> Ours(int threads, bool every) {
    return [threads, every](Pairwell::Job& job, bool columns) {
        job.Every_Pair = every;
        if (columns) {
            job.Work.Jacobian.resize(std::size_t(job.Patterns[0].Npts), std::size_t(job.N_Refined));
            job.Work.Jacobian.fill(0.0f);
            Pairwell::Compute_PDF_Derivatives(job, &job.Work.Jacobian, threads);
        } else {
            Pairwell::Compute_PDF_Derivatives(job, nullptr, threads);
        }
    };
}

std::function<void(Pairwell::Job&, bool)> Peer(const Refined& ref) {
    return [&ref](Pairwell::Job& job, bool columns) {
        Peer_Result out;
        Direct_Sum(job, ref, columns, out);
        benchmark::DoNotOptimize(out.G.data());
    };
}

int Run_Rows(bool quick, int team) {
    Peer_Timing::Print_Load("before");
    std::printf("%-20s %6s %10s %10s %9s %9s %6s %9s %6s %10s %6s %7s %8s %8s\n", "series", "atoms", "needed", "drawn",
                "ours s", "peer s", "ratio", "team s", "ratio", "widened s", "ratio", "B/pair", "wide B/p", "differ");
    struct Point {
        double pairs, ours, peer, widened, memory;
    };
    std::vector<Point> series;
    const auto flush = [&](const std::string& name) {
        if (series.empty()) return;
        std::vector<double> p, o, q, w, m;
        for (const auto& s : series)
            p.push_back(s.pairs), o.push_back(s.ours), q.push_back(s.peer), w.push_back(s.widened), m.push_back(s.memory);
        std::printf("  %s: exponents against the needed pairs: ours %.2f, peer %.2f, widened %.2f; memory %.2f\n",
                    name.c_str(), Exponent(p, o), Exponent(p, q), Exponent(p, w), Exponent(p, m));
        series.clear();
    };
    std::string last;
    for (const Case& c : Cases(quick)) {
        const std::string name = std::string(Crystal_Name(c.crystal)) + (c.box ? " P 1 box" : " supercell");
        if (name != last) flush(last), last = name;
        Refined ref;
        const Pairwell::Job job = Job_Of(c, ref);
        const auto ours = Ours(1, false), ours_team = Ours(team, false), widened = Ours(1, true), peer = Peer(ref);
        const Peer_Timing::Row_Result one = Compare([&] { Refinement(job, ours); }, [&] { Refinement(job, peer); });
        const double t_team = Seconds([&] { Refinement(job, ours_team); });
        const double t_wide = Seconds([&] { Refinement(job, widened); });
        Peer_Result needed;
        Direct_Sum(job, ref, false, needed);
        Pairwell::Job drawn = job;
        Ours(1, false)(drawn, true);
        const double memory = First_Cycle_Peak(job, false), wide_memory = First_Cycle_Peak(job, true);
        const double differ = Difference(job, ref);
        const double pairs = double(std::max(needed.pairs, 1L));
        std::printf("%-20s %6d %10ld %10ld %9.3f %9.3f %6.2f %9.3f %6.2f %10.3f %6.2f %7.0f %8.0f %8.1e\n", name.c_str(),
                    job.Supercell_Atoms[0].N_Atoms, needed.pairs, drawn.N_Gaussians, one.ours, one.peer,
                    one.ours / one.peer, t_team, t_team / one.peer, t_wide, t_wide / one.peer, memory / pairs,
                    wide_memory / pairs, differ);
        std::fflush(stdout);
        series.push_back({pairs, one.ours, one.peer, t_wide, std::max(memory, 1.0)});
    }
    flush(last);
    std::printf("ratios: over the peer on one thread (target <= 1.0); ours on one thread and on %d threads, the "
                "widened pairs on one thread; B/pair: a first cycle's peak memory per needed pair\n",
                team);
    Peer_Timing::Print_Load("after");
    return 0;
}

// Google Benchmark rows: one refinement pass (G(r) and every column at the
// model, its pairs made before the timing) by crystal (0 quartz, 1 copper,
// 2 urea), 1 for a box, atoms, mode (0 the peer, 1 ours, 2 ours with every
// pair of the widened range, 8 ours on eight threads, boxes only); boxes of
// 64 atoms, supercells of 64 and 2,000 (the same needed pairs), so that the
// set stays short (the rows above reach boxes of 2,000). Counters: the
// needed pairs, and for ours the peak memory of a first pass per needed pair
// (0 where it stays below what the heap already holds).
void BM_Refinement_Pass(benchmark::State& state) {
    const Case c{Crystal(state.range(0)), state.range(1) != 0, int(state.range(2))};
    Refined ref;
    Pairwell::Job job = Job_Of(c, ref);
    const int mode = int(state.range(3));
    const auto pass = mode == 0 ? Peer(ref) : Ours(mode == 8 ? 8 : 1, mode == 2);
    Peer_Result needed;
    Direct_Sum(job, ref, false, needed);
    const double pairs = double(std::max(needed.pairs, 1L));
    if (mode != 0) state.counters["B/pair"] = First_Cycle_Peak(job, mode == 2) / pairs;
    pass(job, true);
    for (auto _ : state) pass(job, true);
    state.counters["pairs"] = pairs;
    state.SetItemsProcessed(state.iterations() * std::int64_t(pairs));
}
BENCHMARK(BM_Refinement_Pass)
    ->Apply([](auto* b) {
        for (const Case& c : Cases(false)) {
            if (c.box ? c.atoms > 64 : c.atoms != 64 && c.atoms != 2000) continue;
            for (const int m : {0, 1, 2, 8})
                if (c.box || m != 8) b->Args({int(c.crystal), c.box ? 1 : 0, c.atoms, m});
        }
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return Pairwell_Bench::Rows_Main(argc, argv, Run_Rows); }

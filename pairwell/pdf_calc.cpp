// The G(r) of one phase on one pattern's grid (the calculation run): its
// pairs found from the bins of the supercell's atoms near each asymmetric
// atom, counted, then summed with the list of the pairs kept, the
// histogram, the normalisation, the envelope and the Qmax termination; and
// what tells when the pairs kept still hold (Pairs_Cover).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <omp.h>
#include <span>

#include "math/threads.hpp"
#include "pairwell/gaussians.hpp"
#include "pairwell/pair_search.hpp"
#include "pairwell/pair_widths.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace {

// The pairs are summed by this many tasks (runs of asymmetric atoms, or
// parts of the bins near one of few atoms), each into an accumulator of its
// own in the order of acceptance, whatever the number of threads: the sums
// keep their bits and the accumulators take a few grids. A task's
// Gaussians are summed in single precision (the lanes' own) over runs of
// this many pairs, each run then added to the task's sum in double: a
// float sum of a hundred Gaussians loses nothing a float G(r) shows.
constexpr int Calc_Tasks = 64, Run_Pairs = 128;

// What every pair of one phase on one grid takes.
struct Calc_Setup {
    explicit Calc_Setup(const Pair_Atoms& a) : atoms(a) {}
    int nA = 0, nB = 0, npts = 0;
    const Pair_Atoms& atoms;
    Pair_Cells cells;
    Translation_Index index;  // of job.Lattice_Translations
    const Pair_Scatts* kinds = nullptr;
    const std::vector<int>* parent = nullptr;
    const std::vector<int>* gen = nullptr;
    const char* sharp = nullptr;  // nB x nA, or none
    bool exponent = false;
    double sharp_factor = 1.0;
    double Rmin = 0.0, Dr = 0.0, inv_Dr = 0.0;
    double lo2 = 0.0, hi2 = 0.0;   // the squared pair range
    double low = 0.0, high = 0.0;  // the grid's reach: a step beyond either end
    Width_Terms widths;
    // Per asymmetric atom: the distances within which its pairs are searched.
    std::vector<double> search_in, search_out;
    // The weight of a pair: Mult_i c_i amp occ_j, c_i the chemical occupancy of i.
    std::vector<double> weight_A, occ_B, amp;
    int parts = 1, ntask = 0;
    long work = 0;  // about the operations of the sums
    std::string who;   // "phase 1, pattern 1", for messages
    float rmax = 0.0f;  // the pattern's Rmax, for messages
};

// The bound of a sharpened pair's factor |s| (1 - exp(-f r) up to r = rhi
// for EXPONENT): beyond 1 it widens the pairs it takes.
double Sharp_Bound(const PDF_Phase& ph, bool exponent, double rhi) {
    const double f = ph.Sharpf;
    if (!exponent) return std::max(1.0, std::fabs(f));
    return f >= 0.0 ? 1.0 : std::max(1.0, std::expm1(-f * rhi));
}

// The distances, widths and weights of the pairs of phase iph on the grid
// of `pat`, and the search radius of each asymmetric atom: every pair whose
// Gaussian, however wide its atoms make it, reaches the grid with the
// margin of Pair_Kept lies within it.
void Set_Calc(const Job& job, int ipat, int iph, const PDF_Pattern& pat, float rlo, float rhi, Calc_Setup& s) {
    const PDF_Phase& ph = job.Phases[std::size_t(iph)];
    const auto& A = job.Asym_Atoms[std::size_t(iph)].Atom;
    const auto& B = job.Supercell_Atoms[std::size_t(iph)].Atom;
    s.nA = int(A.size()), s.nB = int(B.size()), s.npts = pat.Npts;
    s.kinds = &job.Scatts[std::size_t(ipat)][std::size_t(iph)];
    s.parent = &job.Parent[std::size_t(iph)];
    s.gen = &job.Gen_Operator[std::size_t(iph)];
    bool any_sharp = false;
    for (const auto& p : job.Phases) any_sharp = any_sharp || p.Sharp_On;
    s.sharp = any_sharp && !job.Sharp_Pairs[std::size_t(iph)].empty() ? job.Sharp_Pairs[std::size_t(iph)].data() : nullptr;
    s.exponent = ph.Sharp_Model == "EXPONENT";
    s.sharp_factor = ph.Sharpf;
    s.Rmin = pat.Rmin, s.Dr = pat.Dr, s.inv_Dr = 1.0 / s.Dr, s.rmax = pat.Rmax;
    s.lo2 = double(rlo * rlo), s.hi2 = double(rhi * rhi);
    const double grid_end = s.Rmin + double(s.npts - 1) * s.Dr;
    s.low = s.Rmin - s.Dr, s.high = grid_end + s.Dr;
    s.widths = {double(pat.Qbroad) * double(pat.Qbroad), ph.delta1, ph.delta2, ph.Rcut, ph.Sratio};
    const float multip = float(std::max(job.SpGs[std::size_t(iph)].Multiplicity, 1));
    s.weight_A.resize(A.size());
    for (std::size_t i = 0; i < A.size(); ++i)
        s.weight_A[i] = double(A[i].Mult) * double(A[i].Occ / (float(A[i].Mult) / multip));
    s.occ_B.resize(B.size());
    for (std::size_t j = 0; j < B.size(); ++j) s.occ_B[j] = B[j].Occ;
    s.amp.resize(s.kinds->Kinds.size());
    for (std::size_t k = 0; k < s.amp.size(); ++k) s.amp[k] = s.kinds->Kinds[k].Amp;
    // The bound of the widths' factor over the pair range, and of their ratio.
    const double f_bound = s.hi2 * s.widths.qb2 + 1.0 + std::max(0.0, -s.widths.d1) / double(rlo) +
                           std::max(0.0, -s.widths.d2) / (double(rlo) * double(rlo));
    const double ratio_bound =
        std::max(1.0, std::fabs(s.widths.sratio)) * (s.sharp ? Sharp_Bound(ph, s.exponent, rhi) : 1.0);
    s.search_in.resize(A.size()), s.search_out.resize(A.size());
    double widest = 0.0;
    for (int i = 0; i < s.nA; ++i) {
        const double reach =
            3.75 * 2.35482 * std::sqrt(Sigma2_Bound(s.atoms, i) * f_bound) * ratio_bound * (1.0 + 1.0e-6);
        const double hi = (s.high + reach + Pair_Move_Margin) / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-9);
        const double lo = (s.low - reach - Pair_Move_Margin) / (1.0 + Pair_Strain_Margin) * (1.0 - 1.0e-9);
        s.search_out[std::size_t(i)] = hi < double(rhi) ? hi : double(rhi) * (1.0 + 1.0e-9) + 1.0e-9;
        s.search_in[std::size_t(i)] = lo > double(rlo) ? lo : 0.0;
        widest = std::max(widest, s.search_out[std::size_t(i)]);
    }
    // Bins holding a few atoms each.
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    const double density = double(s.nB) / std::max(double(super.volume), 1.0e-3);
    s.cells.Set(s.atoms.Frame, std::max(2.0, std::cbrt(6.0 / std::max(density, 1.0e-12))));
    s.index.Set(job.Lattice_Translations);
    s.parts = s.nA >= Calc_Tasks ? 1 : Calc_Tasks / s.nA;
    s.ntask = s.nA >= Calc_Tasks ? Calc_Tasks : s.nA * s.parts;
    // About 40 operations a pair found, besides the Gaussians.
    s.work = long(double(s.nA) * std::min(double(s.nB) * double(job.Lattice_Translations.size()),
                                          density * 4.18879 * widest * widest * widest + 1.0) * 40.0);
}

// The asymmetric atoms of task t and its part of their bins.
void Task_Atoms(const Calc_Setup& s, int t, int& first, int& last, int& part) {
    if (s.parts == 1) {
        first = int(long(s.nA) * t / s.ntask), last = int(long(s.nA) * (t + 1) / s.ntask), part = 0;
    } else {
        first = t / s.parts, last = first + 1, part = t % s.parts;
    }
}

// Calls take(i, j, l, r2, s2, sharpened) for each pair that task t finds, in
// the order of acceptance: within the pair range and its atom's search
// radius; l the translation's place in the job's list, s2 the pair's
// variance along it, sharpened when the pair takes the sharpening factor
// (the pair as the job writes it, without a translation).
template <class Take>
void Task_Pairs(const Calc_Setup& s, int t, Take&& take) {
    int first = 0, last = 0, part = 0;
    Task_Atoms(s, t, first, last, part);
    const Pair_Frame& frame = s.atoms.Frame;
    for (int i = first; i < last; ++i) {
        Triple last_t{0, 0, 0};
        int last_l = s.index(last_t);
        s.cells.Near(
            frame.A[std::size_t(i)], s.search_out[std::size_t(i)], s.search_in[std::size_t(i)],
            [&](int j, const Triple& tr, double dx, double dy, double dz, double r2) {
                if (r2 < s.lo2 || r2 > s.hi2) return;
                if (tr != last_t) last_t = tr, last_l = s.index(tr);
                if (last_l < 0) return;
                const bool sharpened = s.sharp && (*s.gen)[std::size_t(j)] == 1 &&
                                       s.sharp[std::size_t(j) * std::size_t(s.nA) + std::size_t(i)] &&
                                       tr == frame.Written(i, j);
                take(i, j, last_l, r2, Pair_Sigma2(s.atoms, i, j, dx, dy, dz, r2), sharpened);
            },
            part, s.parts);
    }
}

// A thread's buffers for the pairs of one asymmetric atom.
struct Pair_Buffers {
    std::vector<int> j, l;
    std::vector<double> r2, s2, r, W;
    std::vector<char> sharpened;
    void Clear() { j.clear(), l.clear(), r2.clear(), s2.clear(), sharpened.clear(); }
};

// Task t's pairs into its slots (those dropped for their width or reach
// marked empty) and their Gaussians into its sum task_g, in runs of
// Run_Pairs summed in float on `run` (clear before and after).
void Sum_Task(const Calc_Setup& s, int t, std::span<Accepted_Pair> slots, double* task_g, float* run, Pair_Buffers& b) {
    Accepted_Pair* slot = slots.data();
    Accepted_Pair* const slot_end = slots.data() + slots.size();
    std::fill(task_g, task_g + s.npts, 0.0);
    const Gaussian_Grid grid{run, s.npts, s.Rmin, s.Dr, s.inv_Dr};
    Touched touched{s.npts, -1};
    int in_run = 0;
    const auto flush = [&] {
        for (long k = touched.from; k <= touched.to; ++k) {
            task_g[k] += double(run[k]);
            run[k] = 0.0f;
        }
        touched = {s.npts, -1};
        in_run = 0;
    };
    int current = -1;
    const auto finish_atom = [&] {
        const int n = int(b.j.size());
        if (n == 0) return;
        b.r.resize(std::size_t(n)), b.W.resize(std::size_t(n));
        Pair_Widths(b.r2.data(), b.s2.data(), n, s.widths, b.r.data(), b.W.data());
        const int i = current;
        const auto& kinds = *s.kinds;
        for (int m = 0; m < n; ++m) {
            const double r = b.r[std::size_t(m)];
            double W = b.W[std::size_t(m)];
            if (b.sharpened[std::size_t(m)] && W >= 0.0)
                W *= std::fabs(s.exponent ? 1.0 - std::exp(-s.sharp_factor * r) : s.sharp_factor);
            if (W < 0.0 || !Pair_Kept(r, W, s.low, s.high) || slot == slot_end) continue;
            const int j = b.j[std::size_t(m)];
            const int kind = kinds.Kind[std::size_t((*s.parent)[std::size_t(j)] * kinds.nA + i)];
            *slot++ = {float(r), float(W), Pack_Pair_Key(j, i, b.l[std::size_t(m)], kind)};
            if (r - 3.75 * W > s.high || r + 3.75 * W < s.low) continue;
            const double w = s.weight_A[std::size_t(i)] * s.amp[std::size_t(kind)] * s.occ_B[std::size_t(j)];
            Add_Pair_Gaussian(grid, r, W, w, touched);
            if (++in_run == Run_Pairs) flush();
        }
        b.Clear();
    };
    b.Clear();
    Task_Pairs(s, t, [&](int i, int j, int l, double r2, double s2, bool sharpened) {
        if (i != current) finish_atom(), current = i;
        b.j.push_back(j), b.l.push_back(l), b.r2.push_back(r2), b.s2.push_back(s2), b.sharpened.push_back(sharpened);
    });
    finish_atom();
    flush();
    for (; slot < slot_end; ++slot) *slot = {0.0f, -1.0f, 0};
}

// G of the sums of the pairs (per atom present in the unit cell, as the
// number density counts them), the density line taken away, damped,
// scaled and enveloped, terminated at Qmax.
bool Finish_G(const Job& job, int iph, PDF_Pattern& pat, const std::vector<double>& sum, const std::string& who,
              std::string& message) {
    const PDF_Phase& ph = job.Phases[std::size_t(iph)];
    const int npts = pat.Npts;
    const auto sup = ph.Supcel;
    std::vector<float> env(std::size_t(npts), 1.0f);
    if (ph.Size > 0.001f) Size_Envelope(pat.R.data(), npts, ph.Size, ph.Size_Order, env.data());
    const double sites = Occupied_Per_Cell(job.Supercell_Atoms[std::size_t(iph)], sup[0] * sup[1] * sup[2]);
    pat.G_Calc.assign(std::size_t(npts), 0.0f);
    for (int k = 0; k < npts; ++k) {
        const double R = pat.R[std::size_t(k)];
        double G = R > 0.0 ? sum[std::size_t(k)] / sites / R - 12.566370614359172 * double(ph.Rho0) * R : 0.0;
        if (pat.Qdamp > 0.0f) G *= std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R));
        pat.G_Calc[std::size_t(k)] = float(G * double(ph.xfract) * double(pat.Scalef) * double(env[std::size_t(k)]));
    }
    if (pat.Qmax_On && !Terminate_At_Qmax(pat.G_Calc.data(), npts, pat.Qmax, pat.Dr)) {
        message = "The Fourier transform at Qmax failed for " + who;
        return false;
    }
    return true;
}

// The pairs of a calculation counted, their list taken, their Gaussians
// summed task by task and the tasks' sums added in task order into `sum`;
// the pairs left in job.Work.Pair_Slots in the order of acceptance. False
// when the machine cannot hold the list (refused before it takes the
// memory), with a message naming their count and the memory.
bool Sum_Pairs(Job& job, const Calc_Setup& s, int nthreads, std::vector<double>& sum, std::string& message) {
    const int ntask = s.ntask, npts = s.npts;
    // Work buffers kept in the job: a repeated calculation allocates little.
    auto& acc = job.Work.Task_G;
    acc.resize(std::size_t(ntask) * std::size_t(npts));
    sum.assign(std::size_t(npts), 0.0);
    // The pairs go into one list in the order of acceptance, each task's at
    // its place: counted first by their distances alone (a pair then dropped
    // for its width leaves its slot marked empty), so that no list grows and
    // none is joined to another.
    std::vector<std::size_t> task_first(std::size_t(ntask) + 1, 0);
    auto& slots = job.Work.Pair_Slots;
    double memory_needed = 0.0;
    bool too_many = false;
    // What this run may take: the machine's memory, or a limit of the
    // process or of its control group.
    const std::int64_t memory_limit = LTCX_Threads::Usable_Memory();
#pragma omp parallel num_threads(nthreads) if (s.work >= LTCX_Threads::Min_Parallel_Work && nthreads > 1)
    {
#pragma omp for schedule(dynamic, 1)
        for (int t = 0; t < ntask; ++t) {
            std::size_t count = 0;
            Task_Pairs(s, t, [&](int, int, int, double, double, bool) { ++count; });
            task_first[std::size_t(t) + 1] = count;
        }
#pragma omp single
        {
            for (int t = 0; t < ntask; ++t) task_first[std::size_t(t) + 1] += task_first[std::size_t(t)];
            // The pair list, the sort's other list and the keys: refused here,
            // before they take the memory, when the machine cannot hold them.
            memory_needed = double(task_first.back()) * double(2 * sizeof(Accepted_Pair) + sizeof(Pair_Key));
            if (memory_needed <= double(memory_limit)) slots.resize(task_first.back());
            else too_many = true;
        }
        if (!too_many) {
            Pair_Buffers buffers;
            std::vector<float> run(static_cast<std::size_t>(npts), 0.0f);
#pragma omp for schedule(dynamic, 1)
            for (int t = 0; t < ntask; ++t)
                Sum_Task(s, t,
                         std::span<Accepted_Pair>(slots.data() + task_first[std::size_t(t)],
                                                  task_first[std::size_t(t) + 1] - task_first[std::size_t(t)]),
                         acc.data() + std::size_t(t) * std::size_t(npts), run.data(), buffers);
            // The task accumulators summed point by point in task order, in
            // chunks of points taken as threads come free (a thread the
            // system holds back leaves its share to the others); each chunk
            // task after task, along the rows.
            constexpr int Chunk = 512;
#pragma omp for schedule(dynamic, 1)
            for (int k0 = 0; k0 < npts; k0 += Chunk) {
                const int k1 = std::min(npts, k0 + Chunk);
                std::fill(sum.data() + k0, sum.data() + k1, 0.0);
                for (int t = 0; t < ntask; ++t) {
                    const double* const row = acc.data() + std::size_t(t) * std::size_t(npts);
                    for (int k = k0; k < k1; ++k) sum[std::size_t(k)] += row[k];
                }
            }
        }
    }
    if (too_many) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "The %.0f pairs of %s up to r = %g Angstroms would take %.0f MB, more than the %.0f MB this "
                      "run may take",
                      double(task_first.back()), s.who.c_str(), double(s.rmax),
                      memory_needed / 1048576.0, double(memory_limit) / 1048576.0);
        message = text;
        return false;
    }
    return true;
}

}  // namespace

bool Calc_Pairs_PDF(Job& job, int ipat, int iph, PDF_Pattern& pat, std::string& message, int threads) {
    const std::clock_t start = std::clock();
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    const int nA = job.Asym_Atoms[std::size_t(iph)].N_Atoms, nB = job.Supercell_Atoms[std::size_t(iph)].N_Atoms;
    const std::string who = "phase " + std::to_string(iph + 1) + ", pattern " + std::to_string(ipat + 1);
    if (nB == 0 || nA == 0) {
        message = "No supercell atom in " + who;
        return false;
    }
    if (int(pat.R.size()) != pat.Npts) Make_Grid(pat);
    // The pair range, widened by the supercell's longest diagonal, and the
    // translations its pairs may take, whatever cells their atoms lie in.
    const float D = Longest_Cell_Diagonal(super);
    const float rlo = std::max(pat.Rmin - D, 0.1f), rhi = pat.Rmax + D;
    if (!(Pair_Translation_Cells(super, rhi) <= Max_Translation_Cells)) {
        message = "The supercell of " + who + " reaches more lattice translations than can be searched";
        return false;
    }
    Pair_Translations(super, rlo, rhi, job.Lattice_Translations);
    job.N_Translations = int(job.Lattice_Translations.size());
    // Every pair is kept with its key: a job whose numbers exceed the key's
    // fields is refused now, before its pairs take the memory.
    if (!Pair_Keys_Fit(nA, nB, job.N_Translations, long(job.Scatts[std::size_t(ipat)][std::size_t(iph)].Kinds.size()))) {
        message = "Too many atoms, translations or pair kinds for the pair keys of phase " + std::to_string(iph + 1);
        return false;
    }
    // Chosen once per run by the driver; a calculation on its own chooses them here, without the report.
    bool any_sharp = false;
    for (const auto& p : job.Phases) any_sharp = any_sharp || p.Sharp_On;
    if (any_sharp && job.Sharp_Pairs.size() != job.Phases.size()) {
        std::vector<int> modes;
        for (const auto& p : job.Phases) modes.push_back(p.Dist_Mode);
        if (!Write_Sharpened_Distances(job, modes, job.Code, false, LTCX_Refcodes::Restraints, message)) return false;
    }
    for (auto& a : job.Asym_Atoms[std::size_t(iph)].Atom) a.Occ_Mult = Occupancy_Multiplier(a, job.SpGs[std::size_t(iph)]);
    Make_Pair_Atoms(job, iph, job.Work.Atoms);
    Calc_Setup s(job.Work.Atoms);
    Set_Calc(job, ipat, iph, pat, rlo, rhi, s);
    std::vector<double> sum;
    const int nthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(s.work));
    s.who = who;
    if (!Sum_Pairs(job, s, nthreads, sum, message)) return false;
    auto& slots = job.Work.Pair_Slots;
    const std::clock_t hist = std::clock();
    if (!Build_Pair_Histogram(job, iph, pat.Dr, message, nthreads, &slots)) return false;
    job.N_Gaussians = long(job.Pairs.size());
    job.Histogram_Seconds = double(std::clock() - hist) / CLOCKS_PER_SEC;
    Record_Pairs_Made(job, iph, job.Work.Atoms.Frame, job.PDF_Pairs);
    job.PDF_Pairs.Rmin = pat.Rmin, job.PDF_Pairs.Rmax = float(s.high - s.Dr);
    if (!Finish_G(job, iph, pat, sum, who, message)) return false;
    job.PDF_Seconds = double(std::clock() - start) / CLOCKS_PER_SEC - job.Histogram_Seconds;
    return true;
}

void Record_Pairs_Made(const Job& job, int iph, Pairs_Made& made) {
    Pair_Frame frame;
    Make_Pair_Frame(job, iph, frame);
    Record_Pairs_Made(job, iph, frame, made);
}

void Record_Pairs_Made(const Job& job, int iph, const Pair_Frame& frame, Pairs_Made& made) {
    made.Phase = iph;
    made.Axes = job.Super_Cells[std::size_t(iph)].Cr_Orth_cel;
    const auto to_float = [](const std::vector<Vec3d>& in, std::vector<Vec3f>& out) {
        out.resize(in.size());
        for (std::size_t k = 0; k < in.size(); ++k) out[k] = {float(in[k][0]), float(in[k][1]), float(in[k][2])};
    };
    to_float(frame.A, made.Asym_At);
    to_float(frame.B, made.Super_At);
    made.Asym_Shift = frame.A_Shift;
    made.Super_Shift = frame.B_Shift;
}

bool Pairs_Cover(const Job& job, int iph, const PDF_Pattern& pat) {
    const Pairs_PDF& made = job.PDF_Pairs;
    if (made.Phase != iph || std::size_t(iph) >= job.Super_Cells.size()) return false;
    const double grid_end = double(pat.Rmin) + double(std::max(pat.Npts - 1, 0)) * double(pat.Dr);
    if (!(pat.Rmin >= made.Rmin && grid_end <= double(made.Rmax))) return false;
    return Pairs_Cover_Moves(job, made, iph);
}

bool Pairs_Cover_Moves(const Job& job, const Pairs_Made& made, int iph) {
    if (made.Phase != iph || std::size_t(iph) >= job.Super_Cells.size()) return false;
    Pair_Frame frame;
    Make_Pair_Frame(job, iph, frame);
    return Pairs_Cover_Moves(job, made, iph, frame);
}

bool Pairs_Cover_Moves(const Job& job, const Pairs_Made& made, int iph, const Pair_Frame& frame) {
    if (made.Phase != iph || std::size_t(iph) >= job.Super_Cells.size()) return false;
    // An atom that crossed a face of the supercell is another pair's atom.
    if (made.Asym_Shift != frame.A_Shift || made.Super_Shift != frame.B_Shift) return false;
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    // A distance d becomes F d, F = new axes x old axes^-1: |F d| within
    // (1 -+ |F - 1|) |d|.
    double old_axes[3][3], inverse[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) old_axes[r][k] = made.Axes[std::size_t(r)][std::size_t(k)];
    const double det = old_axes[0][0] * (old_axes[1][1] * old_axes[2][2] - old_axes[1][2] * old_axes[2][1]) -
                       old_axes[0][1] * (old_axes[1][0] * old_axes[2][2] - old_axes[1][2] * old_axes[2][0]) +
                       old_axes[0][2] * (old_axes[1][0] * old_axes[2][1] - old_axes[1][1] * old_axes[2][0]);
    if (!(std::fabs(det) > 0.0)) return false;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            const int r1 = (k + 1) % 3, r2 = (k + 2) % 3, k1 = (r + 1) % 3, k2 = (r + 2) % 3;
            inverse[r][k] = (old_axes[r1][k1] * old_axes[r2][k2] - old_axes[r1][k2] * old_axes[r2][k1]) / det;
        }
    double F[3][3], strain = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            double f = 0.0;
            for (int m = 0; m < 3; ++m) f += double(super.Cr_Orth_cel[std::size_t(r)][std::size_t(m)]) * inverse[m][k];
            F[r][k] = f;
            strain += (f - (r == k ? 1.0 : 0.0)) * (f - (r == k ? 1.0 : 0.0));
        }
    if (!(std::sqrt(strain) <= Pair_Strain_Margin)) return false;
    // A pair's displacement moves besides the strain by the moves of its two
    // atoms, each beside the strained old place.
    const auto largest_move = [&](const std::vector<Vec3d>& now, const std::vector<Vec3f>& before) {
        if (before.size() != now.size()) return HUGE_VAL;
        double worst = 0.0;
        for (std::size_t a = 0; a < before.size(); ++a) {
            double d2 = 0.0;
            for (int r = 0; r < 3; ++r) {
                double strained = 0.0;
                for (int k = 0; k < 3; ++k) strained += F[r][k] * double(before[a][std::size_t(k)]);
                d2 += (now[a][std::size_t(r)] - strained) * (now[a][std::size_t(r)] - strained);
            }
            worst = std::max(worst, std::sqrt(d2));
        }
        return worst;
    };
    return largest_move(frame.A, made.Asym_At) + largest_move(frame.B, made.Super_At) <= Pair_Move_Margin;
}

}  // namespace Pairwell

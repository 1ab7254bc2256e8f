// The crystal structure factor of one cycle: 2,000 reflections of a phase
// with 50 anisotropic atoms in P n -3 n (origin 1: 48 operators summed,
// sine sums formed), 550 refined atom parameters, on 8 threads, each with
// its own workspace and derivative vector.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/rigid_bodies.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/stfac_rigid.hpp"
#include "structure_factors/tests/crystal_job.hpp"
#include "structure_factors/tests/mag_job.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace {

using namespace Korvel;
using namespace Korvel::Testing;

// Times the structure factor kernels one reflection at a time, for several kinds of phase. For
// each kind a job is built with its atoms, operators and parameter numbers, and
// PREPARE_STFAC_PHASE comes last in that setup. The benchmark then turns the list from Reflections
// into one Stfac_Args per reflection, sizes a workspace per thread and hands all of it to
// Time_Reflections with a lambda that calls the kernel. The threads share the job and the argument
// list, while workspaces and derivative vectors belong to one thread each. An empty derivative
// list selects a run for values only.
constexpr int N_ATOMS = 50, N_REFL = 2000, MAX_THREADS = 8;

std::unique_ptr<Crystal_Job> Make_Job() {
    std::vector<Test_Atom> atoms;
    const char* el[] = {"Fe", "O", "Si", "Ca", "Mg"};
    // The coordinates rise linearly and stay inside the cell: x is largest and ends at 0.013 +
    // 0.019 * 49 = 0.944 for the last atom. The species repeat every five atoms.
    for (int j = 0; j < N_ATOMS; ++j) {
        Test_Atom a{std::string(el[j % 5]) + std::to_string(j + 1), el[j % 5], 0.013 + 0.019 * j,
                    0.071 + 0.013 * j, 0.29 + 0.007 * j, 0.0, 1.0, {0.004, 0.003, 0.005, 0.0004, -0.0003, 0.0002}, 2};
        atoms.push_back(a);
    }
    auto cj = std::make_unique<Crystal_Job>("P n -3 n:1", atoms, std::vector<Test_Species>{}, 0, N_REFL);
    cj->cell = {12.1, 12.1, 12.1, 90, 90, 90};
    int p = 0;
    // Numbers run on from atom to atom, eleven each: atom 1 takes 1 to 11, atom 2 takes 12 to 22,
    // and atom 50 ends at 550. A longer list needs a longer derivative vector in Run, which has
    // 600 entries.
    for (int j = 1; j <= N_ATOMS; ++j)
        for (int q : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) cj->Refine(j, q, ++p);
    PREPARE_STFAC_PHASE(cj->job, 1);
    return cj;
}

std::vector<std::array<int, 3>> Reflections() {
    // Collects h >= k >= l >= 0 with h below 20 and leaves out 0 0 0. That is 1540 - 1 = 1539
    // triples, so the bound on h ends the list before the size test does. The test stands in all
    // three loops so that a full list would end them all.
    std::vector<std::array<int, 3>> r;
    for (int h = 0; h < 20 && int(r.size()) < N_REFL; ++h)
        for (int k = 0; k <= h && int(r.size()) < N_REFL; ++k)
            for (int l = 0; l <= k && int(r.size()) < N_REFL; ++l)
                if (h + k + l > 0) r.push_back({h, k, l});
    return r;
}

// Every reflection of `args` once per iteration on n_threads, each thread
// with its own workspace and (when `deriv` is not empty) derivative vector.
template <typename Kernel>
void Time_Reflections(benchmark::State& state, int n_threads, const std::vector<Stfac_Args>& args,
                      std::vector<Stfac_Workspace>& ws, std::vector<std::vector<float>>& deriv, Kernel kernel) {
    // One result per reflection, so the threads write to different elements and need no lock.
    std::vector<float> f2(args.size());
    for (auto _ : state) {
#pragma omp parallel num_threads(n_threads)
        {
            // The thread number picks the workspace and the derivative vector, so n_threads must
            // not exceed the length of either list; callers make both MAX_THREADS long. The
            // parallel region is opened in each iteration, so its start and the wait at its end
            // are part of the time.
            const int t = omp_get_thread_num();
            // As the width pass deals its reflections out.
#pragma omp for schedule(dynamic, 16)
            for (int n = 0; n < int(args.size()); ++n) {
                // The arguments are copied because the next lines set pointers that depend on the
                // thread, and `args` is shared by all of them.
                Stfac_Args a = args[std::size_t(n)];
                a.work = &ws[std::size_t(t)];
                if (!deriv.empty()) {
                    // The vector is cleared for every reflection, so no derivative carries over
                    // from the one before. The whole vector is filled, so its length adds to the
                    // measured time.
                    std::fill(deriv[std::size_t(t)].begin(), deriv[std::size_t(t)].end(), 0.0f);
                    a.DERIV = deriv[std::size_t(t)];
                }
                // The same kernel object is called by all threads at once. Apart from the job it
                // captures, what it writes must go through the workspace, the derivative vector or
                // its own result.
                kernel(a, f2[std::size_t(n)]);
            }
        }
        benchmark::DoNotOptimize(f2.data());
    }
    // The count comes from the list itself, not from N_REFL, so the rate stays right for a list of
    // another length.
    state.SetItemsProcessed(state.iterations() * std::int64_t(args.size()));
}

// state.range(0): threads (8, the target; 1, the cost of one thread).
void Run(benchmark::State& state, bool derivatives) {
    const int n_threads = int(state.range(0));
    auto cj = Make_Job();
    const auto refl = Reflections();
    std::vector<Stfac_Args> args;
    for (std::size_t n = 0; n < refl.size(); ++n) args.push_back(cj->Args(int(n) + 1, refl[n][0], refl[n][1], refl[n][2]));
    // Workspaces are made for the largest thread count whatever the argument is, so any registered
    // count up to 8 finds its own. The 48 is the number of operators to make room for.
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, N_ATOMS, 48);
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(600, 0.0f));
    Job_State& job = cj->job;
    // Emptying the list is what switches derivatives off: Time_Reflections then leaves DERIV as
    // Args returned it.
    if (!derivatives) deriv.clear();
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) { STFAC_CRYSTAL(job, a, f); });
}

// n isotropic atoms of five species spread over the cell.
std::vector<Test_Atom> Isotropic_Atoms(int n) {
    // Up to 52 atoms stay inside the cell: x is 0.013 + 0.019 * 51 = 0.982 for j = 51 and would
    // pass 1 at the next. The callers ask for 40 and 20.
    std::vector<Test_Atom> atoms;
    const char* el[] = {"Fe", "O", "Si", "Ca", "Mg"};
    for (int j = 0; j < n; ++j)
        atoms.push_back({std::string(el[j % 5]) + std::to_string(j + 1), el[j % 5], 0.013 + 0.019 * j,
                         0.071 + 0.013 * j, 0.29 + 0.007 * j, 0.3, 1.0, {}, 0});
    return atoms;
}

// A symmetry-mode phase: 40 atoms in P m -3 m (24 operators summed), each
// moved by three of 60 refined amplitudes, the coordinates refined through
// the amplitudes only.
void BM_StfacModes(benchmark::State& state) {
    const int n_threads = int(state.range(0));
    constexpr int atoms_n = 40, amplitudes = 60;
    const std::vector<Test_Atom> atoms = Isotropic_Atoms(atoms_n);
    Crystal_Job cj("P m -3 m", atoms, std::vector<Test_Species>{}, 0, N_REFL);
    cj.cell = {12.1, 12.1, 12.1, 90, 90, 90};
    Job_State& job = cj.job;
    job.stfac.phase[0].Jbt = 6;
    Phase_Modes& pm = job.modes.phase[0];
    for (int j = 0; j < atoms_n; ++j)
        for (int r = 0; r < 3; ++r) {
            // Atoms take the amplitudes in threes and wrap round: j = 0 has 1, 2, 3, j = 19 has
            // 58, 59, 60, and j = 20 starts again at 1. The 40 * 3 = 120 entries therefore use
            // each amplitude twice. The label ties an entry to its atom and must match the atom
            // list.
            const int m = 1 + (j * 3 + r) % amplitudes;
            pm.Vector_Modes.push_back({m, atoms[std::size_t(j)].label, "GM4-", 0.5f,
                                       {0.01f * float(r + 1), -0.005f * float(r), 0.007f}});
        }
    pm.N_vector_modes = int(pm.Vector_Modes.size());
    pm.N_amplitudes = amplitudes;
    // Amplitude m gets parameter number m, so the numbers fill 1 to 60 without gaps and fit the
    // derivative vector of that length. The values repeat every seven, and those of m = 7, 14 and
    // so on are zero although they are refined.
    for (int m = 1; m <= amplitudes; ++m) {
        const std::size_t k = Phase_Params::Index(1, Phase_Slot::Amplitude(m), 1);
        job.phase_params.value[k] = 0.1f * float(m % 7);
        job.phase_params.number[k] = m;
        job.phase_params.code[k] = 1.0f;
    }
    // No atom parameter is numbered in this phase, so the amplitudes alone make up the parameter
    // count.
    job.codes.NUM_LSQ_PARAMS = amplitudes;
    PREPARE_STFAC_PHASE(job, 1);
    const auto refl = Reflections();
    std::vector<Stfac_Args> args;
    for (std::size_t n = 0; n < refl.size(); ++n) args.push_back(cj.Args(int(n) + 1, refl[n][0], refl[n][1], refl[n][2]));
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, atoms_n, 48);
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(amplitudes, 0.0f));
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) { STFAC_MODES(job, a, f); });
}

// A modulated phase: 20 atoms in P 4/m m m (16 operators: 8 and their
// centred partners), each with one displacement wave of q = (1/7, 0, 0)
// (seven cells), its coordinates, Biso and wave refined.
void BM_ModStfac(benchmark::State& state) {
    const int n_threads = int(state.range(0));
    constexpr int atoms_n = 20;
    const std::vector<Test_Atom> atoms = Isotropic_Atoms(atoms_n);
    Crystal_Job cj("P 4/m m m", atoms, std::vector<Test_Species>{}, 0, N_REFL);
    cj.cell = {12.1, 12.1, 9.3, 90, 90, 90};
    Job_State& job = cj.job;
    job.stfac.phase[0].Jbt = 15;
    auto& cr = job.crystal.phase[0];
    cr.Kvec = {{1.0f / 7, 0.0f, 0.0f}};
    job.phase.phase[0].Nvk = 1;
    job.phase.phase[0].DepMat = 1;
    // One entry per operator, in operator order: the row of its rotation in the table, searched
    // from 1 to 36, and a zero phase. Both lists must stay as long as Nsym.
    for (int s = 0; s < job.phase.phase[0].Nsym; ++s) {
        cr.Dep_Index.push_back(LTCX_Crystallographic_Symmetry::SearchOp(cr.SpG.SymOp[std::size_t(s)].Rotation, 1, 36));
        cr.Dep_Phase.push_back(0.0f);
    }
    job.setup.phase[0].UsedKvec.assign(1, 0);
    int p = 0;
    for (int j = 1; j <= atoms_n; ++j) {
        // Every atom has a single wave, and its matrix and vector references are one-based: both
        // name the first, which matches Nvk and DepMat above.
        job.atoms.Nki[std::size_t(j - 1)] = 1;
        job.atoms.Dep[Atom_Tables::Component_Index(j, 1)] = 1;
        job.atoms.Dvek[Atom_Tables::Component_Index(j, 1)] = 1;
        // Slots 19 to 25 get small nonzero values from 0.01 to 0.07. With slots 1 to 4 they make
        // eleven refined parameters per atom, so p ends at 20 * 11 = 220 and sizes the derivative
        // vectors below.
        for (int q = 19; q <= 25; ++q) cj.Value(j, q) = 0.01f * float(q - 18);
        for (int q : {1, 2, 3, 4, 19, 20, 21, 22, 23, 24, 25}) cj.Refine(j, q, ++p);
    }
    PREPARE_STFAC_PHASE(job, 1);
    std::vector<Stfac_Args> args;
    // The parity of the list's current length decides the kind: the first entry stays at 1 0 0,
    // while the second, from 1 1 0, becomes 8/7 1 0. The list stays as long as that of
    // Reflections.
    for (const auto& h : Reflections()) {
        // Main reflections and first-order satellites alternately.
        const float dh = args.size() % 2 ? 1.0f / 7 : 0.0f;
        args.push_back(cj.Args(int(args.size()) + 1, h[0] + dh, h[1], h[2]));
    }
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, atoms_n, 48);
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(std::size_t(p), 0.0f));
    // The second benchmark argument, not the thread count, decides between values only and values
    // with derivatives.
    if (state.range(1) == 0) deriv.clear();
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) { MOD_STFAC(job, a, f); });
    // The counters report the sizes the run really had, read from the prepared job, so a changed
    // group or wave vector shows up in the output.
    state.counters["operators"] = double(job.phase.phase[0].Nsym * args[0].ICENT);
    state.counters["cells"] = double(job.stfac.cache[0].mod_N[0] * job.stfac.cache[0].mod_N[1] * job.stfac.cache[0].mod_N[2]);
}

// The nuclear and magnetic mode kernel: 40 atoms in P 4/m m m' (16
// operators), each moved by one of 30 structural amplitudes and its moment
// by one of 30 magnetic amplitudes, all 60 refined.
void BM_StfacNucMagModes(benchmark::State& state) {
    const int n_threads = int(state.range(0));
    constexpr int atoms_n = 40, amplitudes = 30;
    std::vector<Mag_Atom> atoms;
    for (int j = 0; j < atoms_n; ++j)
        atoms.push_back({"Fe" + std::to_string(j + 1), {0.013 + 0.019 * j, 0.071 + 0.013 * j, 0.29 + 0.007 * j},
                         {1.0, 0.5, -0.3}, {}, 0, 0.3, 1.0});
    Mag_Job mj("P 1", {12.1, 12.1, 9.3, 90, 90, 90}, -6, 1, {1}, {}, atoms, N_REFL);
    Job_State& job = mj.job;
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 4/m m m", g);
    // The job is built in P 1, and its magnetic operators are then replaced by those of P 4/m m m.
    // Multip, SymOp and MSymOp must keep the same length and order. Each moment matrix is here the
    // plain rotation, with no determinant or time reversal factor.
    auto& mg = job.crystal.phase[0].MGp;
    mg.Multip = g.Multiplicity;
    mg.SymOp.assign(g.SymOp.begin(), g.SymOp.begin() + g.Multiplicity);
    mg.MSymOp.assign(std::size_t(g.Multiplicity), {});
    for (int s = 0; s < g.Multiplicity; ++s) mg.MSymOp[std::size_t(s)].Rotation = g.SymOp[std::size_t(s)].Rotation;
    job.stfac.phase[0].Isy = 2;
    // Species 2 is cleared and given one coefficient, and the loop below points every atom at it
    // through ISPC.
    auto& sp = job.formf.Species(2, 1);
    sp.FFV = {};
    sp.FFV[8] = 0.945f;
    Phase_Modes& pm = job.modes.phase[0];
    for (int j = 0; j < atoms_n; ++j) {
        const std::string label = "Fe" + std::to_string(j + 1);
        // Both kinds of mode count their amplitudes from 1 and wrap after 30, so atoms with j = 30
        // to 39 share amplitudes 1 to 10 with the first ten atoms. The parameter slots filled
        // further down run to 60, to hold both kinds.
        pm.Vector_Modes.push_back({1 + j % amplitudes, label, "GM1", 0.5f, {0.01f, -0.005f, 0.007f}});
        pm.Magnetic_Modes.push_back({1 + j % amplitudes, label, "mGM1", 0.5f, {0.02f, 0.01f, 0.0f}});
        job.formf.ISPC(j + 1, 1, 1) = 2;
    }
    pm.N_amplitudes = pm.N_magnetic_amplitudes = amplitudes;
    for (int m = 1; m <= 2 * amplitudes; ++m) {
        const std::size_t k = Phase_Params::Index(1, Phase_Slot::Amplitude(m), 1);
        job.phase_params.value[k] = 0.1f * float(m % 7);
        job.phase_params.number[k] = m;
        job.phase_params.code[k] = 1.0f;
    }
    job.codes.NUM_LSQ_PARAMS = 2 * amplitudes;
    // Operators and species were changed after the job was built, so the cache is cleared before
    // the phase is prepared.
    Clear_Structure_Cache(job, 1);
    PREPARE_STFAC_PHASE(job, 1);
    std::vector<Stfac_Args> args;
    for (const auto& h : Reflections()) {
        args.push_back(mj.Args(int(args.size()) + 1, {double(h[0]), double(h[1]), double(h[2])}, 2));
    }
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, atoms_n, MAX_MAG_OPERATORS);
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(2 * amplitudes, 0.0f));
    // Time_Reflections keeps one number per reflection. Adding the magnetic part to the nuclear
    // one makes both results count as used.
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) {
        float m = 0;
        STFAC_NUC_MAG_MODES(job, a, f, m);
        f += m;
    });
}

void BM_StfacCrystal(benchmark::State& state) { Run(state, true); }
void BM_StfacCrystal_ValueOnly(benchmark::State& state) { Run(state, false); }

// The magnetic kernel: 2,000 satellites of k = (1/2, 0, 0) of a phase with
// 20 magnetic atoms in P m -3 m (48 operators summed), two matrix sets, 240
// refined atom parameters.
constexpr int N_MAG_ATOMS = 20;

std::unique_ptr<Mag_Job> Make_Mag_Job() {
    std::vector<Mag_Atom> atoms;
    for (int j = 0; j < N_MAG_ATOMS; ++j)
        atoms.push_back({"Fe" + std::to_string(j + 1), {0.013 + 0.019 * j, 0.071 + 0.013 * j, 0.29 + 0.007 * j},
                         {1.1, -0.3 + 0.01 * j, 0.7}, {0.2, 0.4, -0.1 * j}, 0.01 * j, 0.3, 1.0, 1 + j % 2, 0});
    // All 48 operators, each with its proper rotation's row (set 1) and its negative (set 2).
    auto probe = std::make_unique<Crystal_Job>("P m -3 m", std::vector<Test_Atom>{}, std::vector<Test_Species>{}, 1, 10, false);
    // This refers to operators inside the probe job, so the probe must live until ops.size() is
    // read for Nsym below.
    const auto& ops = probe->job.crystal.phase[0].SpG.SymOp;
    std::vector<int> codes;
    for (const auto& op : ops) {
        auto r = op.Rotation;
        const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                        r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        // An improper operation is negated to get its proper rotation: the inversion, with
        // determinant -1, becomes the identity. `r` is a copy, so the group's own operator keeps
        // its sign. The search can then stay within rows 1 to 24.
        if (det < 0)
            for (auto& row : r)
                for (int& v : row) v = -v;
        const int row = LTCX_Crystallographic_Symmetry::SearchOp(r, 1, 24);
        // The two codes of an operator stand side by side, so operator s, counted from 0, has them
        // at 2s and 2s + 1. The 48 operators give 96 codes.
        codes.push_back(row);
        codes.push_back(-row);
    }
    auto mj = std::make_unique<Mag_Job>("P m -3 m", std::array<double, 6>{8.1, 8.1, 8.1, 90, 90, 90}, 1, 2, codes,
                                        std::vector<float>{}, atoms, N_REFL);
    // Cen and Nsym are set so that all operators are listed one by one, as the codes are.
    // Tabulate_Operators follows because it has to work with the new count.
    Phase_Entry& pe = mj->job.phase.phase[0];
    pe.Cen = 1;
    pe.Nsym = int(ops.size());
    mj->cj->Tabulate_Operators();
    mj->Set_Kvec({{0.5f, 0, 0}}, {1});
    int p = 0;
    for (int j = 1; j <= N_MAG_ATOMS; ++j)
        for (int q = 1; q <= 12; ++q) mj->cj->Refine(j, q, ++p);
    PREPARE_STFAC_PHASE(mj->job, 1);
    return mj;
}

void BM_StfacMag(benchmark::State& state) {
    const int n_threads = int(state.range(0));
    auto mj = Make_Mag_Job();
    const auto refl = Reflections();
    std::vector<Stfac_Args> args;
    // Half is added to h only, following the vector 1/2 0 0 set in the job: 1 0 0 becomes 1.5 0 0.
    for (std::size_t n = 0; n < refl.size(); ++n)
        args.push_back(mj->Args(int(n) + 1, {refl[n][0] + 0.5, double(refl[n][1]), double(refl[n][2])}, 1));
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, N_MAG_ATOMS, MAX_MAG_OPERATORS);
    // The 20 atoms with 12 parameters each need 240 entries, which 300 covers.
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(300, 0.0f));
    Job_State& job = mj->job;
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) { STFAC_MAG(job, a, f); });
}

// Both parts of a Shubnikov phase: 2,000 reflections of a phase with 30
// atoms (20 magnetic) in I m -3 m with the centring reversed in time (96
// operators summed), 240 refined atom parameters. The nuclear-only run
// without derivatives is the one timed against cctbx's direct sum
// (peers_cctbx.py).
constexpr int N_SHUB_ATOMS = 30;

std::unique_ptr<Mag_Job> Make_Shubnikov_Job() {
    std::vector<Mag_Atom> atoms;
    for (int j = 0; j < N_SHUB_ATOMS; ++j)
        atoms.push_back({"Fe" + std::to_string(j + 1), {0.013 + 0.019 * j, 0.071 + 0.013 * j, 0.29 + 0.007 * j},
                         {1.1, -0.3 + 0.01 * j, 0.7}, {}, 0, 0.3, 1.0, 1, 0});
    auto mj = std::make_unique<Mag_Job>("P 1", std::array<double, 6>{8.1, 8.1, 8.1, 90, 90, 90}, 10, 1, std::vector<int>{1},
                                        std::vector<float>{}, atoms, N_REFL);
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("I m -3 m", g);
    auto& mg = mj->job.crystal.phase[0].MGp;
    mg.Multip = g.Multiplicity;
    mg.SymOp.assign(g.SymOp.begin(), g.SymOp.begin() + g.Multiplicity);
    mg.MSymOp.assign(std::size_t(g.Multiplicity), {});
    for (int s = 0; s < g.Multiplicity; ++s) {
        const auto& op = g.SymOp[std::size_t(s)];
        const auto& r = op.Rotation;
        const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                        r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        const int theta = op.Translation[0] != 0.0f ? -1 : 1;
        // A moment is an axial vector, so its matrix is the rotation times the determinant, times
        // -1 under time reversal. The inversion without translation gives 1 * -1 * -1 = 1 on the
        // diagonal and leaves a moment as it is, while its centred partner gives -1 and turns it
        // round.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                mg.MSymOp[std::size_t(s)].Rotation[std::size_t(i)][std::size_t(k)] = theta * det * r[std::size_t(i)][std::size_t(k)];
    }
    mj->job.stfac.phase[0].Isy = 2;
    auto& sp = mj->job.formf.Species(2, 1);
    sp.FFV = {};
    sp.FFV[8] = 0.945f;
    // All atoms point to species 2, and setting N_t to 0 takes the last ten out of the magnetic
    // set.
    for (int j = 1; j <= N_SHUB_ATOMS; ++j) {
        mj->job.formf.ISPC(j, 1, 1) = 2;
        if (j > 20) mj->job.atoms.N_t[std::size_t(j - 1)] = 0;
    }
    int p = 0;
    // The first 20 atoms number eight parameters and the last ten five, so p ends at 20 * 8 + 10 *
    // 5 = 210, within the 300 entries of the derivative vectors.
    for (int j = 1; j <= N_SHUB_ATOMS; ++j)
        for (int q = 1; q <= (j > 20 ? 5 : 8); ++q) mj->cj->Refine(j, q, ++p);
    Clear_Structure_Cache(mj->job, 1);
    PREPARE_STFAC_PHASE(mj->job, 1);
    return mj;
}

// kind 2 with derivatives, or kind 0 (nuclear only) without.
void Run_Crystal_Mag(benchmark::State& state, bool nuclear_only) {
    const int n_threads = int(state.range(0));
    auto mj = Make_Shubnikov_Job();
    const auto refl = Reflections();
    std::vector<Stfac_Args> args;
    for (std::size_t n = 0; n < refl.size(); ++n)
        args.push_back(mj->Args(int(n) + 1, {double(refl[n][0]), double(refl[n][1]), double(refl[n][2])}, nuclear_only ? 0 : 2));
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, N_SHUB_ATOMS, MAX_MAG_OPERATORS);
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(300, 0.0f));
    if (nuclear_only) deriv.clear();
    Job_State& job = mj->job;
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) {
        // Starting from zero means that a nuclear-only call adds nothing unless the kernel writes
        // a magnetic part.
        float fm = 0;
        STFAC_CRYSTAL_MAG(job, a, f, fm);
        f += fm;
    });
}

void BM_StfacCrystalMag(benchmark::State& state) { Run_Crystal_Mag(state, false); }
void BM_StfacCrystalMag_Nuclear(benchmark::State& state) { Run_Crystal_Mag(state, true); }

// The rigid-body kernel: 2,000 reflections of three TLS groups of 15 atoms
// in P 1 21/c 1, 60 refined parameters (per group the centre, three angles,
// T, L, S11 and S33).
constexpr int N_RB_GROUPS = 3, N_RB_MEMBERS = 15;

std::unique_ptr<Crystal_Job> Make_Rigid_Job() {
    std::vector<Test_Atom> atoms;
    const char* el[] = {"C", "N", "O"};
    // The atoms start at 0 0 0 because the values set per group and member further down describe
    // where they are. Labels run from A1 to A15, then B1 and C1 onwards.
    for (int g = 0; g < N_RB_GROUPS; ++g)
        for (int j = 0; j < N_RB_MEMBERS; ++j)
            atoms.push_back({std::string(1, char('A' + g)) + std::to_string(j + 1), el[j % 3], 0, 0, 0, 0.3, 1.0, {}, 0});
    auto cj = std::make_unique<Crystal_Job>("P 1 21/c 1", atoms, std::vector<Test_Species>{}, 0, N_REFL);
    cj->cell = {10.2, 12.9, 14.1, 90, 101.5, 90};
    // The same cell is written to the helper and to the phase's own Cell, so a change to one must
    // be made to the other.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10.2f, 12.9f, 14.1f}, {90, 101.5f, 90}, cj->job.crystal.phase[0].Cell);
    cj->job.stfac.phase[0].Jbt = 4;
    cj->job.rigid.ort_written = true;   // no .ort file from the benchmark
    int p = 0;
    for (int g = 0; g < N_RB_GROUPS; ++g) {
        // Values that hold for a whole group are stored on its first atom, which is atom 1, 16 or
        // 31.
        const int first = g * N_RB_MEMBERS + 1;
        cj->Value(first, 6) = 5.0f;
        cj->Value(first, 7) = 0.3f + 0.4f * g;
        cj->Value(first, 8) = 1.1f - 0.2f * g;
        cj->Value(first, 15) = 0.2f * g;
        for (int m = 0; m < 3; ++m) cj->Value(first, 12 + m) = 0.17f + 0.29f * g + 0.11f * m;
        for (int j = 0; j < N_RB_MEMBERS; ++j) {
            // The first member has zero here, and the others grow from 1.3 at j = 1 to 2.6 at j =
            // 14, so no two members share a value.
            cj->Value(first + j, 9) = j == 0 ? 0.0f : 1.2f + 0.1f * j;
            cj->Value(first + j, 10) = 0.2f * j;
            cj->Value(first + j, 11) = 0.45f * j;
        }
        for (int q : {12, 13, 14, 7, 8, 15}) cj->Refine(first, q, ++p);
        // Each group has a block of 21 phase slots, and P counts from 1 within it: group 0 uses
        // slots 98 to 118, group 1 slots 119 to 139.
        const int t = 97 + 21 * g;
        auto P = [&](int k) -> float& { return cj->job.phase_params.value[Phase_Params::Index(1, t + k, 1)]; };
        const float tls[21] = {0.02f, 0.025f, 0.018f, 0.002f, -0.001f, 0.001f, 0.001f, 0.0012f, 0.0009f, 0.0001f, 0.0f,
                               0.0002f, 0.001f, 0.0f, -0.0005f, 0.0003f, 0.0f, 0.0002f, -0.0001f, 0.0004f, 0.0f};
        for (int k = 1; k <= 21; ++k) P(k) = tls[k - 1];
        // Fourteen of the 21 values are refined; the rest, entry 14 and entries 16 to 21, keep
        // their values without a number. With the six numbers given on the first atom each group
        // has 20, so p ends at 60.
        for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}) {
            cj->job.phase_params.number[Phase_Params::Index(1, t + k, 1)] = ++p;
            // These numbers are written straight into the phase table and not through Refine, so
            // the parameter count has to be raised here by hand.
            cj->job.codes.NUM_LSQ_PARAMS = p;
        }
    }
    PREPARE_STFAC_PHASE(cj->job, 1);
    return cj;
}

void Run_Rigid(benchmark::State& state, bool derivatives) {
    const int n_threads = int(state.range(0));
    auto cj = Make_Rigid_Job();
    const auto refl = Reflections();
    std::vector<Stfac_Args> args;
    for (std::size_t n = 0; n < refl.size(); ++n) args.push_back(cj->Args(int(n) + 1, refl[n][0], refl[n][1], refl[n][2]));
    std::vector<Stfac_Workspace> ws(MAX_THREADS);
    for (auto& w : ws) Size_Stfac_Workspace(w, N_RB_GROUPS * N_RB_MEMBERS, 4);
    std::vector<std::vector<float>> deriv(MAX_THREADS, std::vector<float>(100, 0.0f));
    Job_State& job = cj->job;
    if (!derivatives) deriv.clear();
    Time_Reflections(state, n_threads, args, ws, deriv, [&](const Stfac_Args& a, float& f) {
        // Here the two modes are separate kernels, and the flag that picks one also empties
        // `deriv` above. STFAC_RIGID therefore runs only with a derivative vector in place.
        if (derivatives)
            STFAC_RIGID(job, a, f);
        else
            STFAC_RIGID_ND(job, a, f);
    });
}

void BM_StfacRigid(benchmark::State& state) { Run_Rigid(state, true); }
void BM_StfacRigid_ValueOnly(benchmark::State& state) { Run_Rigid(state, false); }

}  // namespace

// Real time is used because the work is spread over OpenMP threads, and the CPU time of the main
// thread would not show it. The argument is the thread count and may not go above MAX_THREADS.
BENCHMARK(BM_StfacCrystalMag)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacCrystalMag_Nuclear)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacMag)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacModes)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacNucMagModes)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: threads, derivatives (1) or values only (0).
BENCHMARK(BM_ModStfac)->Args({8, 1})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacCrystal)->Arg(8)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacCrystal_ValueOnly)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacRigid)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StfacRigid_ValueOnly)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

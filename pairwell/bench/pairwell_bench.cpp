// Calc_Pairs_PDF of a 20-atom P1 cell (V = 1000 A^3, anisotropic), Rmax 50 A, Dr 0.005 A.
// The reading of a job file of two patterns and three phases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "math/threads_benchmark.hpp"
#include "pairwell/bench/bench_job.hpp"
#include "pairwell/bench/structures.hpp"
#include "pairwell/pairwell_job.hpp"

namespace {

Pairwell::Job Make_Job() {
    std::string text = "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.005 50.0\nPHASE_1 1.0\n"
                       "Cell 10 10 10 90 90 90\nSpgr P 1\n";
    unsigned s = 12345;
    auto rnd = [&] { return float((s = s * 1103515245u + 12345u) >> 8 & 0xffff) / 65536.0f; };
    const char* el[4] = {"Fe", "O", "Si", "Mg"};
    char line[200];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(line, sizeof line, "Atom %s%d %s %.4f %.4f %.4f 0.0 1.0\nU_ij %.4f %.4f %.4f %.4f %.4f %.4f\n",
                      el[i % 4], i, el[i % 4], rnd(), rnd(), rnd(), 0.008 + 0.01 * rnd(), 0.008 + 0.01 * rnd(),
                      0.008 + 0.01 * rnd(), 0.002 * rnd(), -0.002 * rnd(), 0.001 * rnd());
        text += line;
    }
    return Pairwell_Bench::Job_Of_Text(text);
}

void BM_Calc_Pairs_PDF(benchmark::State& state) {
    Pairwell::Job job = Make_Job();
    std::string message;
    for (auto _ : state) {
        Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, int(state.range(0)));
        benchmark::DoNotOptimize(job.Patterns[0].G_Calc.data());
    }
    state.counters["pairs"] = double(job.N_Gaussians);
}
BENCHMARK(BM_Calc_Pairs_PDF)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One Jacobian evaluation of the same phase with 30 refined parameters: the
// scale, delta2, Biso and the coordinates of nine atoms.
void BM_Compute_PDF_Derivatives(benchmark::State& state) {
    Pairwell::Job job = Make_Job();
    Pairwell::Init_NonAtomic_Params(job);
    job.Rmin_Job = job.Patterns[0].Rmin;
    job.Rmax_Job = job.Patterns[0].Rmax;
    int code = 0;
    job.NA_Params.Par[std::size_t(Pairwell::NA_Pattern_Entry(job, 0, Pairwell::NA_Scalef))].Code = ++code;
    job.NA_Params.Par[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_delta2))].Code = ++code;
    job.NA_Params.Par[std::size_t(Pairwell::NA_Phase_Entry(job, 0, Pairwell::NA_Cell))].Code = ++code;
    job.Asym_Atoms[0].Atom[0].Aniso_Code[0] = ++code;
    job.Asym_Atoms[0].Atom[0].Aniso_Mult[0] = 1.0f;
    for (int i = 1; i <= 9; ++i) {
        auto& a = job.Asym_Atoms[0].Atom[std::size_t(i)];
        for (int c = 0; c < 3; ++c) a.X_Code[std::size_t(c)] = ++code, a.X_Mult[std::size_t(c)] = 1.0f;
    }
    Pairwell::Count_Refined(job);
    LTCX_Math::Matrix<float> J(std::size_t(job.Patterns[0].Npts), std::size_t(job.N_Refined));
    for (auto _ : state) {
        J.fill(0.0f);
        Pairwell::Compute_PDF_Derivatives(job, &J, int(state.range(0)));
        benchmark::DoNotOptimize(J.data());
    }
    state.counters["params"] = double(job.N_Refined);
    state.counters["pairs"] = double(job.N_Gaussians);
}
BENCHMARK(BM_Compute_PDF_Derivatives)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Read_LCF_Lines of a job of two patterns (each with its range, scale,
// damping, broadening and Qmax) and three phases (quartz, copper and urea
// in supercells of 2 x 2 x 2, the last with its formula and density): the
// blocks, the structures, the supercells and the cell contents.
void BM_Read_LCF_Lines(benchmark::State& state) {
    using Pairwell_Bench::Crystal;
    std::string text;
    for (int k = 1; k <= 2; ++k)
        text += "PATTERN_" + std::to_string(k) + " 1.0\nTITLE pattern " + std::to_string(k) +
                "\nRADIATION X\nPDF_RANGE 0.5 0.01 20.0\nSCALE_FACTOR 1.02(3)\nDAMP 0.03\nBROAD 0.01\n"
                "QMAX 25.0\nMODIF 0.95 10.0 0.0\n";
    int ph = 0;
    for (const Crystal c : {Crystal::Quartz, Crystal::Copper, Crystal::Urea}) {
        std::string block = Pairwell_Bench::Supercell_Text(c, {2, 2, 2}, false);
        block = block.substr(block.find("PHASE_1"));
        block.replace(0, 7, "PHASE_" + std::to_string(++ph));
        text += block + "TITLE " + Pairwell_Bench::Crystal_Name(c) + "\nRCUT 5.0\nSRATIO 1.0\nDELTAS 0.1(1) 0.2(1)\n";
        if (c == Crystal::Urea) text += "CHEM_FORM C1 O1 N2 H4\nDNS 1.32\n";
    }
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(text, lines, "bench.lcf");
    std::string message;
    for (auto _ : state) {
        Pairwell::Job job;
        if (!Pairwell::Read_LCF_Lines(job, lines, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(job.Phases.back().Rho0);
    }
    state.SetItemsProcessed(state.iterations() * lines.nlines);
}
BENCHMARK(BM_Read_LCF_Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

// Threads that wait sleep, as in the program: on a shared machine spinning
// ones would take the processors the late thread needs.
int main(int argc, char** argv) { return LTCX_Threads::Benchmark_Main(argc, argv); }

// The job of a Pairwell benchmark, read from the text of its job file and
// ready for a calculation on pattern 1's grid; the G(r) of a direct sum and
// its difference from another; the process's memory; the growth exponent
// of a series; the main of a benchmark of rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench/peer_timing.hpp"
#include "math/threads_benchmark.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell_Bench {

inline Pairwell::Job Job_Of_Text(const std::string& text) {
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(text, lines, "bench.lcf");
    Pairwell::Job job;
    std::string message;
    if (!Pairwell::Read_LCF_Lines(job, lines, message) || !Pairwell::Set_Scattering_Factors(job, message))
        std::fprintf(stderr, "%s\n", message.c_str());
    Pairwell::Make_Grid(job.Patterns[0]);
    return job;
}

// Every buffer of the job's pair sums returned, so that the next call
// takes its memory anew (a first call's peak).
inline void Release_Pair_Buffers(Pairwell::Job& job) {
    Pairwell::Pair_List().swap(job.Pairs);
    Pairwell::Pair_List().swap(job.Work.Pair_Slots);
    std::vector<double>().swap(job.Work.Task_G);
    decltype(job.PDF_Pairs.Keys)().swap(job.PDF_Pairs.Keys);
    job.PDF_Pairs.Kinds.clear();
    job.PDF_Pairs.Kinds.shrink_to_fit();
    job.Deriv_Pairs.clear();
    job.Deriv_Pairs.shrink_to_fit();
    std::vector<float>().swap(job.Work.Deriv_Acc);
    job.Work.Atoms = Pairwell::Pair_Atoms{};
}

// The G(r) of a direct sum's accumulated Gaussians `acc` (on pattern 1's
// grid, phase 1): per atom present in the unit cell, the density line
// taken away, damped.
inline std::vector<float> Normalised_G(const Pairwell::Job& job, const std::vector<double>& acc) {
    const auto& pat = job.Patterns[0];
    const auto& ph = job.Phases[0];
    const auto& sup = ph.Supcel;
    const double sites = Pairwell::Occupied_Per_Cell(job.Supercell_Atoms[0], sup[0] * sup[1] * sup[2]);
    std::vector<float> G(static_cast<std::size_t>(pat.Npts));
    for (int k = 0; k < pat.Npts; ++k) {
        const double R = pat.R[std::size_t(k)];
        const double g = acc[std::size_t(k)] / sites / R - 12.566370614359172 * double(ph.Rho0) * R;
        G[std::size_t(k)] = float(g * std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R)));
    }
    return G;
}

// The largest difference of two G(r), of the largest |G| of the first.
inline double Difference(const std::vector<float>& a, const std::vector<float>& b) {
    double worst = 0.0, big = 0.0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        worst = std::max(worst, std::fabs(double(a[k]) - double(b[k])));
        big = std::max(big, std::fabs(double(a[k])));
    }
    return a.size() == b.size() && big > 0.0 ? worst / big : 1.0;
}

// The process's resident memory (VmRSS) or its peak (VmHWM) in bytes, from
// /proc (Linux); writing 5 to clear_refs starts a new peak.
inline double Memory_Bytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    double kb = 0.0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb * 1024.0;
}
inline void Start_Peak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The slope of log y against log x (least squares); 0 for fewer than two points.
inline double Exponent(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    if (n < 2) return 0.0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double a = std::log(x[k]), b = std::log(y[k]);
        sx += a, sy += b, sxx += a * a, sxy += a * b;
    }
    const double den = double(n) * sxx - sx * sx;
    return den > 0.0 ? (double(n) * sxy - sx * sy) / den : 0.0;
}

// The main of a benchmark of rows: `prog` every row, `prog --quick` the
// smaller half, `prog --gbench [flags]` its Google Benchmarks; rows(quick,
// team) runs the rows with a team of up to eight threads. Large blocks are
// mapped and returned at once, so that each first call's peak is its own.
inline int Rows_Main(int argc, char** argv, int (*rows)(bool, int)) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    LTCX_Threads::Prepare_Threads(argv);
    LTCX_Threads::Set_Threads(omp_get_max_threads());
    if (argc > 1 && std::strcmp(argv[1], "--gbench") == 0) return Peer_Timing::Run_Google_Benchmarks(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    return rows(quick, std::min(8, omp_get_max_threads()));
}

}  // namespace Pairwell_Bench

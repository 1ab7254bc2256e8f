// The job of a Pairwell benchmark, read from the text of its job file and
// ready for a calculation on pattern 1's grid; the G(r) of a direct sum and
// its difference from another; the process's memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace Pairwell_Bench

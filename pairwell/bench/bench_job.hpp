// The job of a Pairwell benchmark, read from the text of its job file and
// ready for a calculation on pattern 1's grid; the process's memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The job of a Pairwell benchmark, read from the text of its job file and
// ready for a calculation on pattern 1's grid.
#pragma once

#include <cstdio>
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

}  // namespace Pairwell_Bench

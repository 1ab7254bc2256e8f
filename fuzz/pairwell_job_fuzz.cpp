// Pairwell's job file reader. A job that reads has normalised phase
// fractions and pattern weights, a finite number density and one operator
// and one parent for every supercell atom.
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "pairwell_job_input.hpp"
#include "pairwell/pairwell_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LTCX_Structure_Files::File_Lines_Type lines = Pairwell_Job_Lines(data, size);
    if (lines.nlines == 0) return 0;
    Pairwell::Job job;
    std::string message;
    if (!Pairwell::Read_LCF_Lines(job, lines, message)) {
        Korvel_Fuzz::Check(!message.empty(), "a failed read without a message");
        return 0;
    }
    double x = 0.0, w = 0.0;
    for (const auto& p : job.Phases) x += double(p.xfract);
    for (const auto& p : job.Patterns) w += double(p.Weight);
    Korvel_Fuzz::Check(std::fabs(x - 1.0) < 1e-3 && std::fabs(w - 1.0) < 1e-3, "fractions or weights not normalised");
    for (int p = 0; p < job.N_Phases; ++p) {
        const std::size_t nB = job.Supercell_Atoms[std::size_t(p)].Atom.size();
        Korvel_Fuzz::Check(job.Gen_Operator[std::size_t(p)].size() == nB && job.Parent[std::size_t(p)].size() == nB,
                           "supercell tables of different lengths");
    }
    Pairwell::Set_Scattering_Factors(job, message);
    return 0;
}

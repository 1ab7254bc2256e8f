// Pairwell's refinement instructions (LSQ_CONDITIONS, GVARY, VARY and the
// restraint counts) of a job file that reads: an accepted set keeps its
// counts within what a fit can run and its free parameters within the
// library's vectors; a refused one says why.
#include <string>

#include "fuzz_input.hpp"
#include "pairwell_job_input.hpp"
#include "pairwell/pairwell_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LTCX_Structure_Files::File_Lines_Type lines = Pairwell_Job_Lines(data, size);
    Pairwell::Job job;
    std::string message;
    if (lines.nlines == 0 || !Pairwell::Read_LCF_Lines(job, lines, message)) return 0;
    // Restraint files are the job's own: none is read here.
    for (auto& p : job.Phases) p.Has_Restraints = false;
    LTCX_Optimization_LSQ::LSQ_Conditions c;
    message.clear();
    if (!Pairwell::Read_Refinement_Instructions(job, c, message, nullptr)) return 0;
    Korvel_Fuzz::Check(c.max_cycles >= -1 && c.max_cycles <= Pairwell::Max_LSQ_Cycles, "cycles beyond what a fit can run");
    Korvel_Fuzz::Check(c.max_cycles >= 0 || c.maxfun == 100 * (c.nfree + 1), "no bound on the fit without MAXCYC");
    Korvel_Fuzz::Check(c.corrmax >= 0 && c.corrmax <= 100, "a correlation threshold beyond 100 percent");
    Korvel_Fuzz::Check(c.nfree >= 0 && c.nfree <= LTCX_Refcodes::Vectors.Num_Refined, "free parameters beyond the vectors");
    return 0;
}

// A small job for the code tests: phases, patterns and atoms as asked, every
// phase contributing to every pattern, every pattern in use, VALX sized.
#pragma once

#include <memory>

#include "math/free_format.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

inline std::unique_ptr<Job_State> Code_Job(int phases, int patterns, int atoms_per_phase) {
    auto job = std::make_unique<Job_State>();
    job->kvc.Nph = phases;
    job->dims.NumPATT = patterns;
    for (int p = 1; p <= phases; ++p) {
        job->phase.phase[std::size_t(p - 1)].Nat = atoms_per_phase;
        for (int n = 1; n <= patterns; ++n) job->phase.In_Pattern(p, n).Contribution = 1;
    }
    auto& valx = job->work.param.VALX;
    valx.data.assign(std::size_t(job->dims.MaxPARAM) + 1, 0.0f);
    valx.extent = {valx.data.size(), 1, 1};
    valx.allocated = true;
    LTCX_String_Utilities::FindFMT_State = {};
    return job;
}

inline float& Atom_Code(Job_State& j, int atom, int k) { return j.atoms.code[Atom_Tables::Index(atom, k)]; }
inline float& Atom_Value(Job_State& j, int atom, int k) { return j.atoms.value[Atom_Tables::Index(atom, k)]; }
inline int Atom_Number(Job_State& j, int atom, int k) { return j.atoms.number[Atom_Tables::Index(atom, k)]; }

}  // namespace Korvel::Testing

// A one-phase, one-pattern job for the tests of the update blocks: refined
// atom, profile and global slots with the shift and deviation they get from
// the solution, the listing, summary and keyword files open.
#pragma once

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/profile_job.hpp"
#include "update/update.hpp"

namespace Korvel::Testing {

struct Block_Job : Setup_Job {
    Update_Cycle uc;
    int next = 0;   // parameters numbered so far
    Block_Job() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 1;
        job.kvc.Rpa = 1;
        job.codes.NUM_LSQ_PARAMS = 40;
        job.phase.phase[0].Name = "Block";
        job.phase.In_Pattern(1, 1).Contribution = 1;
        Give_Cell(job, 1, 1, {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
        OPEN_RUN_FILE(job, 4, 0, 1);
        uc.recorded.assign(std::size_t(job.dims.MaxPARAM) + 1, 0);
        uc.list_flag = uc.summary_flag = true;
        uc.cycle = 3;
    }
    // A new parameter whose solution shift is vx and deviation s.
    int Parameter(float vx, float s) {
        const int n = ++next;
        job.work.param.VX(std::size_t(n - 1)) = vx;
        job.work.lsq.RJAC(std::size_t(n - 1), std::size_t(n - 1)) = s * s;
        return n;
    }
    float& A(int atom, int k) { return job.atoms.value[Atom_Tables::Index(atom, k)]; }
    // Atom slot k holding `value`, refined as parameter n with multiplier m.
    void Atom_Slot(int atom, int k, float value, int n = 0, float m = 1.0f) {
        const std::size_t x = Atom_Tables::Index(atom, k);
        job.atoms.value[x] = value;
        job.atoms.number[x] = n;
        job.atoms.code[x] = n > 0 ? m : 0.0f;
    }
    float& V(int k, int p = 1, int n = 1) { return job.phase_params.value[Phase_Params::Index(p, k, n)]; }
    float& Code(int k, int p = 1, int n = 1) { return job.phase_params.code[Phase_Params::Index(p, k, n)]; }
    // Profile slot k refined as a new parameter.
    int Refine(int k, float value, float vx, float s, int p = 1, int n = 1) {
        V(k, p, n) = value;
        const int num = Parameter(vx, s);
        job.phase_params.number[Phase_Params::Index(p, k, n)] = num;
        Code(k, p, n) = 1.0f;
        return num;
    }
    std::string Rpa() {
        CLOSE_RUN_FILE(job, 2);
        return Read_File("job.rpa");
    }
};

}  // namespace Korvel::Testing

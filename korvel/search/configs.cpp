// The kept configurations of a search as control-file phase blocks: one
// file per configuration, job.so1 the best. Every searched place (atom
// slots, phase parameters, domain fractions) holds the configuration while
// its file is written; the tables end holding configuration 1.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "codes/refinement_code.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "search/places.hpp"
#include "search/search.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;

bool Config_Code(int n, float m, float& code) {
    if (n == 0) {
        code = 0.0f;
        return true;
    }
    if (!(std::fabs(m) < 10.0f)) {
        code = 0.0f;
        return false;
    }
    code = Pack_Code(n, m, false);
    return true;
}

void WRITE_CONFIGS(Job_State& job, int pattern) {
    const int nfiles = std::min(job.closing.search.Nsolu, 9);
    const std::string code = Search_Job_Code(job);
    Atom_Tables& at = job.atoms;
    // While the blocks are written the atom table holds packed codes, as the
    // control-file writer expects; the split pairs come back bit for bit.
    const bool split = job.codes.Codes_Split;
    std::vector<float> kept_code;
    std::vector<std::int32_t> kept_number;
    if (split) {
        kept_code = at.code, kept_number = at.number;
        int natoms = 0;
        for (int t = 1; t <= std::min(job.kvc.Nph, NPHT); ++t) natoms += std::max(job.phase.phase[std::size_t(t - 1)].Nat, 0);
        for (int a = 1; a <= std::min(natoms, NATS); ++a)
            for (int s = 1; s <= NAT_P; ++s) {
                const std::size_t x = Atom_Tables::Index(a, s);
                float c = 0.0f;
                if (!Config_Code(at.number[x], at.code[x], c))
                    WRITE_MESSAGE(job, " => Multiplier " + Fmt_F(at.code[x], 8, 3) + " of parameter " +
                                           std::to_string(at.number[x]) + " (atom " + at.Label[std::size_t(a - 1)] +
                                           ") cannot be written as a code: written fixed in the .so files");
                at.code[x] = c;
                at.number[x] = 0;
            }
        job.codes.Codes_Split = false;
    }
    for (int d = nfiles; d >= 1; --d) {
        // A rank the search never filled has no configuration to write.
        if (!(job.closing.RF2_LIST[std::size_t(d - 1)] < 1.0e24f)) continue;
        const std::string name = code + ".so" + std::to_string(d);
        LTCX_Files::Output_File file(LTCX_Files::To_Path(name));
        if (!file) {
            WRITE_MESSAGE(job, " => Error opening file: " + file.Path_And_Reason());
            continue;
        }
        std::ostream& out = file.Stream();
        for (int t = 1; t <= std::min(job.kvc.Nph, NPHT); ++t) {
            if (split) {
                // The configuration's values at the places (the split tables).
                std::swap(at.code, kept_code), std::swap(at.number, kept_number);
                LOAD_BEST_CONFIG(job, pattern, t, Atom_Offset(job, t), d);
                std::swap(at.code, kept_code), std::swap(at.number, kept_number);
            } else {
                LOAD_BEST_CONFIG(job, pattern, t, Atom_Offset(job, t), d);
            }
            // The phase's head shows the cost of the configuration as its R_Bragg.
            float& r_bragg = job.kvc_frame.Bragg_R(t, pattern);
            const float kept = r_bragg;
            r_bragg = job.closing.RF2_LIST[std::size_t(d - 1)];
            WRITE_KVC_PHASE_HEAD(job, out, t);
            r_bragg = kept;
        }
        Commit_Run_Output(job, file);
    }
    if (split) {
        // Values stay at configuration 1; the codes return as they were.
        at.code = std::move(kept_code), at.number = std::move(kept_number);
        job.codes.Codes_Split = true;
    }
}

}  // namespace Korvel

// Any bytes as the profile blocks, propagation vectors and soft constraints
// of one phase in two patterns: the first line picks the phase's flags, the
// rest is the text. The readers end with their error record or with the
// tables filled; what they accept is written and read back without error.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "control_file/closing_blocks.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/profile_block.hpp"
#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "math/free_format.hpp"
#include "state/fatal.hpp"
#include "state/kvc_frame.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace Korvel;

namespace {

struct Flags {
    int str, npr, uni, nor, irf, ratio, jbt, nvk, domains, furth, nsp, shift, res, dis;
};

// One of two small jobs (the input's and the read-back's), reset and given
// the flags.
Job_State& Fresh(int which, const Flags& f) {
    static Job_State* jobs[2] = {Korvel_Fuzz::Small_Job().release(), Korvel_Fuzz::Small_Job().release()};
    Job_State* job = jobs[which];
    Korvel_Fuzz::Reset(*job);
    job->dims.NumPATT = 2;
    job->kvc.Nph = 1;
    Phase_Entry& ph = job->phase.phase[0];
    ph.Str = f.str;
    ph.Sol = 1;
    // As the phase reader leaves them for the profile block: a negative
    // count is kept as its size with the sign flag (the vectors are doubled
    // with their opposites only later, by the symmetry constraints).
    ph.Nvk_Sign = f.nvk < 0 ? "Y" : "N";
    ph.Nvk = std::abs(f.nvk);
    ph.N_Domains = f.domains;
    ph.Furth = f.furth;
    ph.Dis = ph.Ang = ph.Mom = f.dis;
    job->stfac.phase[0].Jbt = f.jbt;
    for (int n = 1; n <= 2; ++n) {
        Phase_Pattern_Entry& e = job->phase.In_Pattern(1, n);
        e.Contribution = 1;
        e.Npr = f.npr;
        e.Irf = f.irf;
        e.Nsp_Ref = f.nsp;
        e.Ph_Shift = f.shift;
        Pattern_Entry& p = job->patt.pattern[std::size_t(n - 1)];
        p.Uni = f.uni;
        p.Nor = f.nor;
        p.Ratio_Sign = f.ratio;
        p.Res = f.res;
    }
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(f.jbt == 1 ? "I m m m" : "P 1 2/m 1", job->crystal.phase[0].SpG);
    return *job;
}

bool Read(Job_State& job, const std::string& text) {
    std::istringstream in(text);
    Kvc_Lines lines(in, "fuzz.kvc");
    LTCX_String_Utilities::FindFMT_State = {};
    READ_KVC_PROFILE(job, lines, 1);
    if (LTCX_String_Utilities::FindFMT_State.code != 0) return false;
    READ_KVC_SOFT_CONSTRAINTS(job, lines, 1);
    return LTCX_String_Utilities::FindFMT_State.code == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    Korvel_Fuzz::Input input(data, size);
    auto b = [&](int n) { return int(input.Byte() % std::uint8_t(n)); };
    const int strs[] = {-1, 0, 1, 2, 3, 4};
    Flags f{};
    f.str = strs[b(6)];
    f.npr = b(14);
    f.uni = b(2);
    f.nor = b(4);
    f.irf = b(2) * 4;
    f.ratio = b(2);
    f.jbt = b(5);
    f.nvk = b(5) - 2;
    f.domains = b(2) ? b(25) : 0;
    f.furth = b(4);
    f.nsp = b(4);
    f.shift = b(2);
    f.res = b(2);
    f.dis = b(3);
    input.Line();
    const std::string text(input.Rest());
    Job_State& job = Fresh(0, f);
    const Korvel_Fuzz::Input_End end{job};
    try {
        if (!Read(job, text)) {
            Korvel_Fuzz::Check(LTCX_String_Utilities::FindFMT_State.report_count != 0, "an error without its message");
            return 0;
        }
        std::ostringstream out;
        WRITE_KVC_PROFILE(job, out, 1);
        WRITE_KVC_SOFT_CONSTRAINTS(job, out, 1);
        Job_State& again = Fresh(1, f);
        const Korvel_Fuzz::Input_End end_again{again};
        Korvel_Fuzz::Check(Read(again, out.str()), "a written profile block does not read back");
    } catch (const Run_Stop&) {
    }
    return 0;
}

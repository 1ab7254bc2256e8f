// The size and strain model lines of a phase in a pattern (the model, its
// description, the platelet axis or the selective size conditions) and the
// shift axis of the uniaxial shift model.
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/phase_listing.hpp"
#include "setup/profile_params.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

namespace {

std::string Axis(const std::array<float, 4>& v) { return Fmt_F(v[0], 8, 4) + Fmt_F(v[1], 8, 4) + Fmt_F(v[2], 8, 4); }

}  // namespace

void WRITE_SIZE_STRAIN_LINES(Job_State& job, int p, int n) {
    const Profile_Phase_Entry& pr = job.profile.phase[std::size_t(p - 1)];
    const Profile_Params a{job, p, n};
    const int m = pr.Size_Model;
    if (m != 0) {
        Out(job, " => The " + Fmt_I(m, 2) + "th model for size is used");
        Out(job, "");
        WRITE_SIZE_MODEL(job, m);
    } else if (a.V(Phase_Slot::L_Size) != 0.0f && job.patt.pattern[std::size_t(n - 1)].Uni != 1) {
        // The size models alone say what the size parameter broadens: with
        // none it broadens nothing, which the user is told (the time-of-flight
        // listing calls its Z0 unused already).
        const std::string line = " => W A R N I N G : LorSiz of phase" + Fmt_I(p, 3) + " in pattern" + Fmt_I(n, 3) +
                                 " broadens nothing: its Size-Model is 0";
        Out(job, line);
        WRITE_MESSAGE(job, line);
    }
    const int am = std::abs(m);
    if (am == 1) {
        Out(job, " => Platelet(1) or Needle(-1) axis: " + Axis(pr.Platelet));
        Out(job, "");
    } else if (m <= -2 && m >= -9) {
        Out(job, " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
        for (int j = 1; j <= std::min(am, Max_Shift_Lines); ++j) {
            const auto& c = pr.Size_Cond[std::size_t(j - 1)];
            const auto& sg = pr.Size_Sign[std::size_t(j - 1)];
            Out(job, "   " + Fmt_F(c[0], 6, 2) + " H + " + Fmt_F(c[1], 6, 2) + " K + " + Fmt_F(c[2], 6, 2) +
                         " L = " + Fmt_F(c[3], 6, 2) + " n +/- " + Fmt_F(c[4], 6, 2) + " ; " +
                         "   Size-param:" + Fmt_F(a.V(Phase_Slot::Size(j)), 12, 5) +
                         "  Code: " + Fmt_F(a.C(Phase_Slot::Size(j)), 10, 3) +
                         "  Additional condition:" + Fmt_I(sg[0], 3) + Fmt_I(sg[1], 3) + Fmt_I(sg[2], 3));
        }
    } else if (am >= 15 && am <= 22) {
        WRITE_SIZE_HARMONICS(job, p, n);
    }
    const int s = pr.Strain_Model;
    if (job.phase.phase[std::size_t(p - 1)].Str == 0 && s != 0) {
        Out(job, " => The " + Fmt_I(s, 2) + "th model for strain is used");
        Out(job, "");
        WRITE_STRAIN_MODEL(job, s);
        if (s == 7) {
            Out(job, " => Microstrain axis: " + Axis(pr.Axial));
            Out(job, "");
        }
    }
}

void WRITE_SHIFT_AXIS(Job_State& job, int p) {
    Out(job, " => Shift-cos(1) or Shift-sin(-1) axis: " + Axis(job.profile.phase[std::size_t(p - 1)].Shift_Axis));
    Out(job, "");
}

}  // namespace Korvel

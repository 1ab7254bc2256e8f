// The further parameters of a phase after a cycle (pattern 1 only): TLS
// parameters of rigid bodies or symmetry-mode amplitudes, the amplitudes
// kept within their limits, listed with a note on those too small to
// matter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "codes/param_names.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;

namespace {

// 2 sigma / |A| for an amplitude small enough to be doubted, else 0.
float Amplitude_Note_Ratio(float amplitude, float sigma) {
    const float a = std::fabs(amplitude);
    return a > 1.0e-4f && a < 0.07f && sigma > 1.0e-4f ? 2.0f * sigma / a : 0.0f;
}

}  // namespace

void UPDATE_FURTHER_PARAMETERS(Job_State& job, Update_Cycle& uc, const Profile_Slots& ps, int p) {
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const bool tls = std::abs(jbt) == 4, modes = std::abs(jbt) == 6;
    const Phase_Modes& m = job.modes.phase[std::size_t(p - 1)];
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    auto& pp = job.phase_params;
    auto& pa = job.work.param;

    if (tls) {
        if (uc.list_flag) out << "\n\n => TLS parameters ==>\n     Name            Value         Shift         Sigma\n";
        if (uc.summary_flag) sum << "\n => TLS parameters  ==>\n        Name               Value         Sigma\n";
    } else if (modes) {
        if (uc.list_flag)
            out << "\n\n => Amplitudes of symmetry modes ==>\n        Name             Value         Shift         Sigma\n";
        if (uc.summary_flag)
            sum << "\n => Amplitudes of symmetry modes  ==>\n          Name            Value         Sigma\n";
    }
    // Only mode phases have magnetic amplitudes: the structural count of a
    // TLS phase is 0, and its parameters are not magnetic.
    const int structural = modes ? m.N_amplitudes : f.Furth;
    for (int K = 1; K <= f.Furth && 97 + K <= MPAR; ++K) {
        const int slot = 97 + K;
        const std::size_t s = Phase_Params::Index(p, slot, 1);
        float& A = pp.value[s];
        float shift = ps.shift[std::size_t(slot - 1)];
        const float sigma = ps.sigma[std::size_t(slot - 1)];
        const bool magnetic = K > structural;
        const bool clamp = magnetic ? m.Max_Magnetic_Amplitude_Given : m.Max_Amplitude_Given;
        if (clamp) {
            const float L = magnetic ? m.Max_Magnetic_Amplitude : f.Max_Amplitude;
            const float before = A;
            A = std::min(L, std::max(-L, A));
            if (A != before) {
                // What the job holds is recorded: the clamped value and the
                // shift that reached it.
                shift -= before - A;
                const int n = pp.number[s];
                if (n > 0 && pp.code[s] > 0.0f && std::size_t(n) < pa.VALX.size() && pa.VALX(std::size_t(n)) == before) {
                    pa.VALX(std::size_t(n)) = A;
                    pa.DVX(std::size_t(n - 1)) = shift;
                }
            }
        }
        if (modes && K == structural + 1) {
            const char* heading = "\n => Amplitudes of magnetic symmetry modes ==>\n\n";
            if (uc.list_flag) out << heading;
            if (uc.summary_flag) sum << heading;
        }
        const std::string name = LTCX_Text::Fixed_Text(Amplitude_Name(job, p, K), 14);
        if (uc.list_flag)
            out << "    " << name << Fmt_F_Wide(A, 14, 6) << Fmt_F_Wide(shift, 14, 6) << Fmt_F_Wide(sigma, 14, 6) << '\n';
        if (uc.summary_flag) {
            const char* note = Amplitude_Note_Ratio(A, sigma) > 1.0f ? " => Amplitude candidate to be nullified" : "";
            sum << "     " << name << Fmt_F(A, 14, 6) << Fmt_F(sigma, 14, 6) << note << '\n';
        }
    }
    if (uc.summary_flag) sum << "\n \n";
}

}  // namespace Korvel

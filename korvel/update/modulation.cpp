// The displacement waves of a modulated phase after a cycle: seven slots per
// wave (real and imaginary amplitudes, phase) moved with R_at, listed with
// their shifts and deviations, summarised with the deviations in the last
// digits.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "update/atom_columns.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;

namespace {

// Parameter of component j (0 to 6: Dx, Dy, Dz, the imaginary parts, DPhas)
// of wave k; wave 1 starts at parameter 19.
int Wave_Slot(int k, int j) { return 12 + 7 * k + j; }

struct Wave_Lines {
    const Job_State& job;
    int a;
    const float* shift;
    const float* dev;

    float V(int p) const { return job.atoms.value[Atom_Tables::Index(a, p)]; }
    // Components first .. first + count - 1 of wave k: value, shift, deviation.
    std::string Listed(int k, int first, int count) const {
        std::string s;
        for (int j = first; j < first + count; ++j) {
            const int p = Wave_Slot(k, j);
            s += Fmt_F_Wide(V(p), 8, 5) + Fmt_F_Wide(shift[p - 1], 8, 5) + Fmt_F_Wide(dev[p - 1], 8, 5) + ' ';
        }
        return s;
    }
    // The same with the deviation in units of the fifth decimal.
    std::string Summarised(int k, int first, int count) const {
        std::string s;
        for (int j = first; j < first + count; ++j) {
            const int p = Wave_Slot(k, j);
            s += LTCX_Format::Fmt_F_Wide(V(p), 8, 5) + Paren(std::trunc(dev[p - 1] * 100000.0f), 4);
        }
        return s;
    }
};

}  // namespace

void UPDATE_MODULATION(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    const auto& f = job.phase.phase[std::size_t(ph.phase - 1)];
    auto& at = job.atoms;
    if (uc.list_flag)
        out << "\n\n => Atomic Displacement parameters, shifts, and standard deviations\n\n"
            << " Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    sDz         DPhas  dDPhas sDPhas\n";
    if (uc.summary_flag)
        sum << "\n ==> Atomic Displacement parameters:\n\n"
            << "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas\n\n";
    const char* listed_tail = "  <-- imaginary component+phase";
    const char* summary_tail = " <-- imaginary components";
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        // The 64 parameters of an atom hold six waves.
        const int waves = std::clamp(at.Nki[std::size_t(a - 1)], 0, MAX_NKI);
        float shift[NAT_P]{}, dev[NAT_P]{};
        for (int k = 1; k <= waves; ++k)
            for (int j = 0; j < 7; ++j) Update_Atom_Slot(job, uc, a, Wave_Slot(k, j), shift, dev);
        const Wave_Lines w{job, a, shift, dev};
        const std::string label = LTCX_Text::Fixed_Text(at.Label[std::size_t(a - 1)], 6);
        // An atom without a wave still shows its first one as it stands.
        for (int k = 1; k <= std::max(waves, 1); ++k) {
            if (uc.list_flag) {
                if (k == 1)
                    out << ' ' << label << "  " << w.Listed(k, 0, 3) << "\n " << "    " << "  " << w.Listed(k, 3, 4)
                        << listed_tail << '\n';
                else
                    out << std::string(9, ' ') << w.Listed(k, 0, 3) << '\n'
                        << std::string(9, ' ') << w.Listed(k, 3, 4) << listed_tail << '\n';
            }
            if (uc.summary_flag)
                sum << ' ' << label << "  " << w.Summarised(k, 0, 3) << "\n " << (k == 1 ? "      " : "    ") << "  "
                    << w.Summarised(k, 3, 4) << summary_tail << '\n';
        }
    }
}

}  // namespace Korvel

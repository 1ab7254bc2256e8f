// The head of the magnetic-domain contributions file (<job>_mdom.hkl). The
// file is opened once per job and each phase and pattern appends its head,
// so no head is lost to a later one; the reflection lines come later from
// the integrated-intensity cycles on the same channel.
#include <memory>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {
constexpr int Mdom_Channel = 30;
}

std::string Mdom_Label_Line(int n_domains, bool chirality) {
    // Room for every domain of a set (24, with chirality 48 labels), so the
    // buffer is not cut at 132 characters.
    std::string line(31, ' ');
    for (int d = 1; d <= n_domains; ++d) line += "      D:" + Fmt_I(d, 2);
    if (chirality)
        for (int d = 1; d <= n_domains; ++d) line += "     Ch:" + Fmt_I(d, 2);
    return std::string(LTCX_Text::Trimmed(line));
}

void WRITE_MDOM_HEAD(Job_State& job, int p, int) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    if (ph.Domain_Set < 1 || ph.Domain_Set > N_DOMAIN_SETS) return;
    const Mag_Domain_Set& set = job.domains.Set[std::size_t(ph.Domain_Set - 1)];
    if (!job.run.files.Is_Open(Mdom_Channel)) {
        if (job.setup.Mdom_Open) return;   // its open failed before: reported once
        const std::string name = std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + "_mdom.hkl";
        job.setup.Mdom_Open = true;
        if (!Open_Run_Output(job, Mdom_Channel, name)) return;
    }
    std::ostream& f = job.run.files.Out(Mdom_Channel);
    f << " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:" << Fmt_I(p, 2)
      << '\n';
    f << " => Calculations displayed only for the first cycle\n";
    std::string head;
    if (set.Chirality) {
        f << "  => Chirality domains are included for this phase\n";
        head = "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain =";
    } else {
        head = "  = h      k      l      F2mag                  F2-for each domain                    =";
    }
    for (int d = 1; d <= set.N_Dom && d <= N_DOMAINS; ++d) {
        const Mag_Domain& m = set.Domain[std::size_t(d - 1)];
        if (set.Chirality)
            f << "      Matrix of Magnetic Domain #:" << Fmt_I(d, 2) << " -> Populations: " << Fmt_F(m.Pop[0], 12, 4)
              << Fmt_F(m.Pop[1], 12, 4) << "  Codes:" << Fmt_F(m.Pop_Code[0], 12, 4) << Fmt_F(m.Pop_Code[1], 12, 4) << '\n';
        else
            f << "      Matrix of Magnetic Domain #:" << Fmt_I(d, 2) << " -> Population: " << Fmt_F(m.Pop[0], 12, 4)
              << "  Code:" << Fmt_F(m.Pop_Code[0], 12, 4) << '\n';
        for (std::size_t i = 0; i < 3; ++i) {
            f << std::string(20, ' ') << Fmt_I(m.Rot[i][0], 4) << Fmt_I(m.Rot[i][1], 4) << Fmt_I(m.Rot[i][2], 4);
            if (set.Translation) f << Fmt_F(m.Tr[i], 8, 4);
            f << '\n';
        }
    }
    const std::string rule = "  =====================================================================================";
    f << "   \n" << rule << '\n' << LTCX_Text::Trimmed(head) << '\n' << rule << '\n';
    f << Mdom_Label_Line(std::min(set.N_Dom, N_DOMAINS), set.Chirality) << '\n';
}

}  // namespace Korvel

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "run/job_state.hpp"
#include "run/pending.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

std::string Label6(const std::string& s) {
    std::string t = s.substr(0, std::min<std::size_t>(s.size(), 6));
    t.resize(6, ' ');
    return t;
}

// Deviation in units of the last digits, truncated toward zero.
std::string Paren(float v, int w) { return "(" + Fmt_I(static_cast<long long>(v), w) + ") "; }

}  // namespace

void UPDATE_ATOMS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    const int p = ph.phase;
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    // Rigid-body second lines and their headings belong to a later block.
    if (std::abs(jbt) == 4) Note_Pending(job, "UPDATE_ATOMS (rigid-body lines)");
    std::ostream& out = job.run.files.Out(7);
    std::ostream& sum = job.run.files.Out(8);
    std::ostream& rpa = job.run.files.Out(2);
    auto& at = job.atoms;
    const float r = job.kvc.R_at;
    const int last = ph.magnetic_type ? 5 : 8;

    if (ph.structure && uc.list_flag)
        out << " => New parameters, shifts, and standard deviations\n\n"
            << " Atom        x       dx      sx       y       dy      sy       "
            << "z       dz      sz       B       dB      sB" << "      occ.    docc.   socc." << "\n\n";
    if (ph.structure && uc.summary_flag)
        sum << "\n ==> ATOM PARAMETERS:\n\n"
            << "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult\n";

    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        float shift[8]{}, dev[8]{};
        for (int k = 1; k <= last; ++k) {
            const std::size_t x = Atom_Tables::Index(a, k);
            const Slot_Change c = Update_Slot(job, uc, at.value[x], at.number[x], at.code[x], r);
            shift[k - 1] = c.shift;
            dev[k - 1] = c.sigma >= 1.0f ? 0.999999f : c.sigma;
        }
        const auto V = [&](int k) { return at.value[Atom_Tables::Index(a, k)]; };
        const std::string label = Label6(at.Label[std::size_t(a - 1)]);
        if (uc.summary_flag && ph.structure && job.kvc.Rpa > 0) {
            rpa << "ATOM " << label;
            for (int k = 1; k <= 5; ++k) rpa << Fmt_F(V(k), 10, 5);
            rpa << Fmt_I(at.In[std::size_t(a - 1)], 3) << Fmt_I(at.Fin[std::size_t(a - 1)], 3)
                << Fmt_I(at.Spc[std::size_t(a - 1)], 5) << "\nSIGM     ";
            for (int k = 1; k <= 5; ++k) rpa << Fmt_F(dev[k - 1], 10, 5);
            rpa << '\n';
        }
        if (uc.list_flag) {
            out << ' ' << label << "  ";
            for (int k = 1; k <= 5; ++k) {
                const float d = ph.display[k - 1];
                out << Fmt_F(V(k) * d, 8, 5) << Fmt_F(shift[k - 1] * d, 8, 5) << Fmt_F(dev[k - 1] * d, 8, 5) << ' ';
            }
            out << '\n';
        }
        if (uc.summary_flag && ph.structure) {
            sum << ' ' << label << ' ';
            for (int k = 1; k <= 3; ++k) {
                const float d = ph.display[k - 1];
                sum << Fmt_F(V(k) * d, 8, 5) << Paren(std::trunc(dev[k - 1] * 100000.0f * d), 4);
            }
            for (int k = 4; k <= 5; ++k) sum << Fmt_F(V(k), 6, 3) << Paren(std::trunc(dev[k - 1] * 1000.0f), 3);
            sum << Fmt_I(at.Mult[std::size_t(a - 1)], 4) << '\n';
        }
    }
}

}  // namespace Korvel

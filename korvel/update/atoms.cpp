/*
 * Moves the positional, thermal and occupancy slots of a phase's atoms after a cycle and writes
 * them to the listing, the summary and the keyword file. Each atom is handled in one pass:
 * Update_Atom_Slot first moves its slots and fills two local arrays, then the output blocks read
 * the moved values and those arrays. Rigid-body phases get a second line per atom for slots 7 and
 * 8, written by one helper for either stream. The moves do not depend on the output flags, and
 * display factors touch only what is printed.
 */
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "update/atom_columns.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

constexpr double Degrees = 57.29577951308232;

// The second line of a rigid-body atom: the group angles THETA and PHI
// (parameters 7 and 8), in degrees when the atom gives its angles so.
void Rigid_Body_Lines(std::ostream* out, std::ostream* sum, const Job_State& job, int a, const float* shift,
                      const float* dev) {
    // Slot k lies at [k - 1] in shift and dev, so slots 7 and 8 are read there as [6 + j] with the
    // same j as here.
    const float* v[2] = {&job.atoms.value[Atom_Tables::Index(a, 7)], &job.atoms.value[Atom_Tables::Index(a, 8)]};
    const bool degrees = job.atoms.DEG[std::size_t(a - 1)] >= 1;
    const double f = degrees ? Degrees : 1.0;
    const int d = degrees ? 3 : 5;
    // Matches the decimals chosen above: 57295.78 is degrees times 1000. A deviation of 0.002
    // radians gives 114.59, cut to 114, which reads as 0.114 degrees beside a value with three
    // decimals.
    const double units = degrees ? 57295.77951308232 : 100000.0;   // the deviation in the last digits
    // Either stream may be null; the caller passes just the one whose block it is writing.
    if (out) {
        *out << ' ' << std::string(8, ' ');
        for (int j = 0; j < 2; ++j)
            *out << Fmt_F_Wide(*v[j] * f, 8, d) << Fmt_F_Wide(shift[6 + j] * f, 8, d) << Fmt_F(dev[6 + j] * f, 8, d) << ' ';
        *out << '\n';
    }
    if (sum) {
        *sum << std::string(8, ' ');
        for (int j = 0; j < 2; ++j)
            *sum << Fmt_F_Wide(*v[j] * f, 8, d) << Paren(float(std::trunc(dev[6 + j] * units)), 4);
        *sum << '\n';
    }
}

}  // namespace

void UPDATE_ATOMS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    const int p = ph.phase;
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const bool rigid = std::abs(jbt) == 4;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    std::ostream& rpa = job.run.Out(2);
    auto& at = job.atoms;
    // For a magnetic type slots 6 to 8 are not moved here, and their entries in the local arrays
    // stay zero.
    const int last = ph.magnetic_type ? 5 : 8;

    if (ph.structure && uc.list_flag) {
        out << " => New parameters, shifts, and standard deviations\n\n";
        if (rigid)
            out << " Atom        x1     dx1     sx1       y2     dy2     sy2       "
                << "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5\n"
                << "          Thet7     dP7     sT7     Phi8     dP8     sP8\n";
        else
            out << " Atom        x       dx      sx       y       dy      sy       "
                << "z       dz      sz       B       dB      sB" << "      occ.    docc.   socc." << "\n\n";
    }
    if (ph.structure && uc.summary_flag) {
        if (rigid)
            sum << "\n   ==> ATOM PARAMETERS (Rigid Body description) :\n\n"
                << "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult\n"
                << "            Thet7   sT7    Phi8   sP8\n";
        else
            sum << "\n ==> ATOM PARAMETERS:\n\n"
                << "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult\n";
    }

    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        float shift[8]{}, dev[8]{};
        // Has to finish before any output below, which takes the new values from the atom table
        // and the changes from these arrays.
        for (int k = 1; k <= last; ++k) Update_Atom_Slot(job, uc, a, k, shift, dev);
        const auto V = [&](int k) { return at.value[Atom_Tables::Index(a, k)]; };
        const std::string label = LTCX_Text::Fixed_Text(at.Label[std::size_t(a - 1)], 6);
        if (uc.summary_flag && ph.structure && job.kvc.Rpa > 0) {
            rpa << "ATOM " << label;
            // The keyword lines carry the values and deviations without display factors, unlike
            // the listing and the summary coordinates.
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
                // A value or shift beyond its field widens it: a cycle that
                // moves a B by a thousand is shown, not starred out.
                out << Fmt_F_Wide(V(k) * d, 8, 5) << Fmt_F_Wide(shift[k - 1] * d, 8, 5) << Fmt_F(dev[k - 1] * d, 8, 5)
                    << ' ';
            }
            out << '\n';
            if (rigid) Rigid_Body_Lines(&out, nullptr, job, a, shift, dev);
        }
        if (uc.summary_flag && ph.structure) {
            sum << ' ' << label << ' ';
            for (int k = 1; k <= 3; ++k) {
                const float d = ph.display[k - 1];
                // The deviation counts units of the fifth decimal: with a display factor of 1,
                // 0.001237 gives 123. The listing cap of 0.999999 gives 99999, wider than the
                // field of 4, and Sigma_Digits then writes it in full.
                sum << Fmt_F_Wide(V(k) * d, 8, 5) << Paren(std::trunc(dev[k - 1] * 100000.0f * d), 4);
            }
            // Slots 4 and 5 are shown with three decimals and no display factor, so the deviation
            // is scaled by 1000: 0.0457 gives 45. The cap gives 999, which just fills the field of
            // 3.
            for (int k = 4; k <= 5; ++k) sum << Fmt_F_Wide(V(k), 6, 3) << Paren(std::trunc(dev[k - 1] * 1000.0f), 3);
            sum << Fmt_I(at.Mult[std::size_t(a - 1)], 4) << '\n';
            if (rigid) Rigid_Body_Lines(nullptr, &sum, job, a, shift, dev);
        }
    }
}

}  // namespace Korvel

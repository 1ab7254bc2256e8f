// The anisotropic displacement parameters (betas, atom slots 13 to 18) or,
// in a rigid-body phase, the seven rigid-body parameters (slots 9 to 15) of
// every atom after a cycle, moved with R_an and listed; on the final cycle
// the betas x 10^4 go to the summary and each atom's ellipsoid is analysed.
#include <array>
#include <cstdlib>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;

namespace {

// Radians to degrees, 180/pi. It is applied only while printing, so an angle held as 0.5 is listed
// as 28.648.
constexpr double Degrees = 57.29577951308232;

// The factor of rigid-body slot k (9 to 15) in the listings: degrees for the
// angles of the atom's coordinate type (the10 and phi11 for types 0 and 3,
// the10 alone for type 2, none for type 1; Chi15 always) unless the atom
// keeps its angles as stored, the display factors for the origin.
double Rigid_Factor(const Update_Phase& ph, int kind, bool degrees, int k) {
    // The origin is settled before the degrees test, so its display factors apply even to an atom
    // that keeps its angles as stored. Slots 12, 13 and 14 take display[0], [1] and [2].
    if (k >= 12 && k <= 14) return ph.display[k - 12];
    if (!degrees) return 1.0;
    const bool angle = k == 15 || (k == 10 && kind != 1) || (k == 11 && (kind == 0 || kind == 3));
    return angle ? Degrees : 1.0;
}

// Hands the six betas, already multiplied by 10^4 and in slot order 13 to 18, to the routine
// installed in the job. With none installed the gap is noted as pending and the cycle goes on.
void Thermal_Ellipsoid(Job_State& job, int phase, const std::array<float, 6>& betas) {
    const auto& routine = job.cycle_routines.THERMAL_ELLIPSOID;
    if (routine)
        routine(job, phase, betas);
    else
        Note_Pending(job, "THERMAL_ELLIPSOID");
}

}  // namespace

// Works atom by atom: the slots are moved first, then the listing and summary lines are written
// from the moved values and the changes kept in c. The moves happen whatever the flags say; the
// flags govern output only.
void UPDATE_ANISOTROPIC(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    const int p = ph.phase;
    const auto& f = job.phase.phase[std::size_t(p - 1)];
    // The sign of Jbt plays no part here: 4 and -4 both select the rigid-body layout.
    const bool rigid = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt) == 4;
    // Slots 13 to 15 belong to both layouts: B11, B22, B33 in one, Yo, Zo, Chi in the other. The
    // choice of layout therefore has to come before any slot is read or labelled.
    const int first = rigid ? 9 : 13, last = rigid ? 15 : 18;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    auto& at = job.atoms;

    if (rigid) {
        if (uc.list_flag)
            out << "\n Atom        r9       dr9       sr9" << "     the10      dt10      st10     phi11      dP11      sP11"
                << "\n           Xo12      dX12      sX12      Yo13      dY13      sY13" << "      Zo14      dZ14      sZ14"
                << "\n          Chi15      dC15      sC15\n\n";
        if (uc.summary_flag)
            sum << "\n =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):\n\n"
                << " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15\n"
                << "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15\n\n";
    } else {
        if (uc.list_flag)
            out << "\n Atom         B11      DB11      SB11       B22      DB22" << "      SB22       B33      DB33      SB33"
                << "\n              B12      DB12      " << "SB12       B13      DB13      SB13       B23      DB23      SB23\n";
        if (uc.summary_flag)
            sum << "\n =>   Anisotropic Betas*1E04\n\n"
                << " Name        B11     B22     B33     B12     B13     B23  \n"
                << "            sB11    sB22    sB33    sB12    sB13    sB23  \n\n";
    }

    // Both tables have ten places per atom, for slots 9 to 18. They are cleared on entry, so after
    // the call only slots moved for this phase are marked, and the entries an earlier call left in
    // uc are gone.
    uc.anisotropic_moved.assign(std::size_t(NATS) * 10, 0);
    uc.anisotropic_change.assign(std::size_t(NATS) * 10, Slot_Change{});
    // Atoms are numbered through all phases: with an offset of 12 and Nat 5 the loop takes atoms
    // 13 to 17. The NATS bound keeps the indices inside the tables sized above.
    for (int a = ph.atom_offset + 1; a <= ph.atom_offset + f.Nat && a <= NATS; ++a) {
        Slot_Change c[10]{};   // slots 9 to 18
        for (int k = first; k <= last; ++k) {
            const std::size_t x = Atom_Tables::Index(a, k);
            c[k - 9] = Update_Slot(job, uc, at.value[x], at.number[x], at.code[x], job.kvc.R_an);
            uc.anisotropic_moved[Update_Cycle::Anisotropic_Index(a, k)] = 1;
            uc.anisotropic_change[Update_Cycle::Anisotropic_Index(a, k)] = c[k - 9];
        }
        // Reads the table at each call, so the lines below show the values as they stand after the
        // moves.
        const auto V = [&](int k) { return at.value[Atom_Tables::Index(a, k)]; };
        const std::string label = LTCX_Text::Fixed_Text(at.Label[std::size_t(a - 1)], 6);
        if (!rigid) {
            if (uc.list_flag) {
                out << ' ' << label;
                for (int k = 13; k <= 18; ++k) {
                    // Breaks the six betas into two rows of three; the seven blanks match the
                    // leading blank and six-character label of the first row.
                    if (k == 16) out << '\n' << std::string(7, ' ');
                    out << Fmt_F_Wide(V(k), 10, 6) << Fmt_F_Wide(c[k - 9].shift, 10, 6) << Fmt_F_Wide(c[k - 9].sigma, 10, 6);
                }
                out << '\n';
            }
            if (uc.summary_flag) {
                std::array<float, 6> betas{};
                sum << ' ' << label << ' ';
                for (int k = 13; k <= 18; ++k) {
                    // The scaled beta is kept as well as printed, because the ellipsoid call below
                    // takes the array: 0.00123 becomes 12.3 in both.
                    betas[std::size_t(k - 13)] = V(k) * 1.0e4f;
                    sum << Fmt_F(betas[std::size_t(k - 13)], 8, 1);
                }
                sum << '\n' << std::string(8, ' ');
                for (int k = 13; k <= 18; ++k) sum << Fmt_F(c[k - 9].sigma * 1.0e4f, 8, 1);
                sum << '\n';
                Thermal_Ellipsoid(job, p, betas);
            }
            // Everything below is for rigid-body atoms, whose slots 9 to 15 have been moved by the
            // same loop.
            continue;
        }
        const bool degrees = at.DEG[std::size_t(a - 1)] >= 1;
        const int kind = at.KIND[std::size_t(a - 1)];
        // One factor serves the value, its shift and its deviation, which keeps the three in the
        // same unit. The stored parameter is not touched.
        const auto F = [&](int k) { return Rigid_Factor(ph, kind, degrees, k); };
        if (uc.list_flag) {
            // Angles in degrees get three decimals; the origin always six.
            out << ' ' << label;
            for (int k = 9; k <= 15; ++k) {
                if (k == 12 || k == 15) out << '\n' << std::string(7, ' ');
                const int d = degrees && (k == 10 || k == 11 || k == 15) ? 3 : 6;
                out << Fmt_F_Wide(V(k) * F(k), 10, d) << Fmt_F_Wide(c[k - 9].shift * F(k), 10, d)
                    << Fmt_F_Wide(c[k - 9].sigma * F(k), 10, d);
            }
            out << '\n';
        }
        if (uc.summary_flag) {
            const auto Col = [&](double v, int d) { return ' ' + Fmt_F(v, 9, d); };
            // Angles as stored: the first line holds six values, the second Chi15 followed by all
            // seven deviations. Chi15 needs no factor there, since Rigid_Factor gives 1 for it
            // without degrees.
            if (!degrees) {
                sum << ' ' << label;
                for (int k = 9; k <= 14; ++k) sum << Col(V(k) * F(k), 5);
                sum << '\n' << std::string(7, ' ') << Col(V(15), 5);
                for (int k = 9; k <= 15; ++k) sum << Col(c[k - 9].sigma * F(k), 5);
                sum << '\n';
            } else {
                // Angles in degrees: each value is followed directly by its own deviation, three
                // pairs on the first line and four on the second. Lengths keep five decimals and
                // angles get three.
                sum << ' ' << label;
                for (int k = 9; k <= 11; ++k) {
                    const int d = k == 9 ? 5 : 3;
                    sum << Col(V(k) * F(k), d) << Col(c[k - 9].sigma * F(k), d);
                }
                sum << '\n' << std::string(7, ' ');
                for (int k = 12; k <= 15; ++k) {
                    const int d = k == 15 ? 3 : 5;
                    sum << Col(V(k) * F(k), d) << Col(c[k - 9].sigma * F(k), d);
                }
                sum << '\n';
            }
        }
    }
}

}  // namespace Korvel

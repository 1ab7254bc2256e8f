// Magnetic atoms (Jbt 1, -1, 5, -5 and every value no other format claims):
// four lines per atom in one layout; the column headers name the moment
// values by the phase's Jbt, Isy and Hel.
#include <cmath>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/atom_lines.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

// Fills slots 1 to 15 of atom i = first + n through the references v and c, values and codes under
// the same slot number. The first line or check that fails ends the whole read, and what was
// stored until then stays in the tables. WRITE_KVC_MAGNETIC_ATOMS puts out the same four lines in
// the same slot order, so a change of order in one needs the same change in the other.
void READ_KVC_MAGNETIC_ATOMS(Job_State& job, Kvc_Lines& in, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        if (!Atom_Lines::Room(in, i, p)) return;
        auto v = [&](int k) -> float& { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) -> float& { return Atom_Lines::C(at, i, k); };
        // The lines of this layout hold no N_t, so it is set here; otherwise a value from an
        // earlier read would stay in the table.
        at.N_t[std::size_t(i - 1)] = 1;
        if (!Atom_Lines::Read_First_Line(in, at, i, "64iiffffffff", at.Mag[std::size_t(i - 1)], at.Vek[std::size_t(i - 1)],
                                         v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8)))
            return;
        if (!Atom_Lines::Fractional_Coordinates(in, at, i, ph.Layer_Axis)) return;
        // Must come before Check_Vector: with Nvk 0 any number on the line is replaced by 0, and
        // only that 0 is checked.
        if (ph.Nvk == 0) at.Vek[std::size_t(i - 1)] = 0;
        if (!Atom_Lines::Check_Vector(in, job, p, i, at.Vek[std::size_t(i - 1)], "Vek", true)) return;
        if (!in.Items("ffffffff", c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8))) return;
        // Slot 12, the phase, stands last on the line although its number is lower: the fourth
        // item goes to slot 13 and the seventh to slot 12. The code line below follows the same
        // order.
        if (!in.Items("fffffff", v(9), v(10), v(11), v(13), v(14), v(15), v(12))) return;
        if (!in.Items("fffffff", c(9), c(10), c(11), c(13), c(14), c(15), c(12))) return;
        Atom_Lines::Mark_Moment_Vector(job, p, i);
        Atom_Lines::Position_Warnings(job, i, ph.Layer_Axis == 0, Atom_Lines::Coordidate);
        // Only with Jbt 1 can slots 6 to 11 be components; the headers for Jbt -1 name moduli and
        // angles there.
        if (jbt == 1) Atom_Lines::Moment_Warnings(job, i, 6, 11);
        Atom_Lines::Beta_Warnings(job, i);
    }
}

void WRITE_KVC_MAGNETIC_ATOMS(Job_State& job, std::ostream& out, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Stfac_Codes& sc = job.stfac.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const char* const head = "!Atom   Typ  Mag Vek    X      Y      Z    ";
    // Has to stand before the plain Jbt 1 test, which would match this case too and print the
    // wrong column names.
    if (sc.Jbt == 1 && sc.Isy == -2)
        out << head << "   Biso    Occ      C1      C2      C3\n"
            << "!     C4     C5     C6      C7      C8      C9      MagPh\n";
    else if (sc.Jbt == 1)
        out << head << "   Biso    Occ      Rx      Ry      Rz\n"
            << "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh\n";
    else if (sc.Jbt == -1 && sc.Hel == 2)
        out << head << "   Biso    Occ      Mr       Mi     Chi\n"
            << "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh\n";
    else if (sc.Jbt == -1)
        out << head << "   Biso    Occ      Rm      Rphi  Rtheta\n"
            << "!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh\n";
    else
        out << head << "   Biso    Occ      Mom     Phic   Phase\n"
            << "!   Phi & Theta  of Cone-axis + unused params\n";
    // Factors for slots 1 to 5: the three coordinates, Biso and the occupation. They apply to the
    // values only; the codes go out as stored.
    const std::array<float, 5> factor = Atom_Lines::Coordinate_Factors(job, p);
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        auto v = [&](int k) { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) { return Atom_Lines::C(at, i, k); };
        out << Fixed_Text(at.Label[std::size_t(i - 1)], 6) << ' ' << Fixed_Text(at.Species[std::size_t(i - 1)], 4)
            << Atom_Lines::I(at.Mag[std::size_t(i - 1)], 3) << ' ' << Atom_Lines::I(at.Vek[std::size_t(i - 1)], 2) << ' ';
        for (int k = 1; k <= 4; ++k) out << Atom_Lines::F(v(k) * factor[std::size_t(k - 1)], 8, 5);
        out << Atom_Lines::Occ(v(5) * factor[4], 9, 5);
        for (int k = 6; k <= 8; ++k) out << Atom_Lines::F(v(k), 8, 3);
        if (!at.Comment_Text[std::size_t(i - 1)].empty()) out << Fmt_X(2) << Trimmed(at.Comment_Text[std::size_t(i - 1)]);
        // The 18 blanks equal the width of label, species, Mag and Vek with their gaps
        // (6+1+4+3+1+2+1), and the field widths repeat those above, so each code stands below its
        // value.
        out << '\n' << Fmt_X(18);
        for (int k = 1; k <= 4; ++k) out << Atom_Lines::F(c(k), 8, 2);
        out << Atom_Lines::F(c(5), 9, 2);
        for (int k = 6; k <= 8; ++k) out << Atom_Lines::F(c(k), 8, 2);
        out << '\n' << Fmt_X(2);
        // Same order as the reader: slot 12 is left out of the list and written last, in a wider
        // field.
        for (int k : {9, 10, 11, 13, 14, 15}) out << Atom_Lines::F(v(k), 8, 3);
        out << Atom_Lines::F(v(12), 9, 5) << '\n' << Fmt_X(2);
        for (int k : {9, 10, 11, 13, 14, 15}) out << Atom_Lines::F(c(k), 8, 2);
        out << Atom_Lines::F(c(12), 9, 2) << '\n';
    }
}

}  // namespace Korvel

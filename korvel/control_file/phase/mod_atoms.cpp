// Modulated magnetic atoms (Jbt 15, -15): the atom line, the lines its
// N_type selects, then Nki further Fourier components with Dep and Dvek.
// Reader and writer share one rule per N_type, so what is written reads back.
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

namespace {

// Form-factor lines (slots 19-32) for |N_type| 4 and 5; betas for 2, 3 and 5;
// the moment line for every other value but 0.
bool Has_Model(int n_type) { return std::abs(n_type) == 4 || std::abs(n_type) == 5; }
// The sign counts here, unlike in Has_Model: 5 has form-factor lines and betas, -5 has form-factor
// lines only.
bool Has_Mod_Betas(int n_type) { return n_type == 2 || n_type == 3 || n_type == 5; }
// Traced for the values: 1 gives the moment line alone, 2 betas alone, 3 moment and betas, 4 and 5
// no moment line, and 0 nothing beyond the atom line and its codes. A value of -2 passes the test
// and has a moment line.
bool Has_Moment(int n_type) { return n_type != 0 && n_type != 2 && !Has_Model(n_type); }
// Component j occupies slots 7j+12 to 7j+18.
int Component_Slot(int j) { return 7 * j + 12; }

}  // namespace

// Reads each atom in the order first line, codes, form-factor groups, moment, betas, components.
// N_type and Nki from the first line decide which of these follow, so one wrong value there would
// make the later lines be taken for something else. Any failure ends the read for the whole phase.
void READ_KVC_MOD_ATOMS(Job_State& job, Kvc_Lines& in, int p, int first) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    // Vector number 0 is marked before any atom is read, so it is in the list even when no
    // component has a Dep.
    Atom_Lines::Mark(ph.Dvek_In_Use, 0);
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        if (!Atom_Lines::Room(in, i, p)) return;
        auto v = [&](int k) -> float& { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) -> float& { return Atom_Lines::C(at, i, k); };
        // References into the tables: the first line stores N_type and Nki directly, and the tests
        // below and the component loop use the stored values.
        int& n_type = at.N_t[std::size_t(i - 1)];
        int& nki = at.Nki[std::size_t(i - 1)];
        // The label is a word of 6 characters, as the writer writes it.
        if (!Atom_Lines::Read_First_Line(in, at, i, "64iifffffii", at.Mag[std::size_t(i - 1)], at.Vek[std::size_t(i - 1)],
                                         v(1), v(2), v(3), v(4), v(5), n_type, nki))
            return;
        if (!Atom_Lines::Fractional_Coordinates(in, at, i, ph.Layer_Axis)) return;
        // Tested before the component loop, because Component_Slot and Component_Index turn j into
        // table positions and a larger Nki would lead outside the atom's slots.
        if (nki < 0 || nki > MAX_NKI) {
            in.Fail({" Nki =" + Fmt_I(nki, 4) + " of atom " + at.Label[std::size_t(i - 1)] + ": at most" + Fmt_I(MAX_NKI, 2) +
                     " further Fourier components. Phase: " + Fmt_I(p, 3)});
            return;
        }
        // The components would overwrite the form-factor parameters.
        if (Has_Model(n_type) && nki > 0) {
            in.Fail({" Atom " + at.Label[std::size_t(i - 1)] + ": N_type" + Fmt_I(n_type, 3) +
                     " (form-factor lines) and Nki > 0 use the same parameters. Phase: " + Fmt_I(p, 3)});
            return;
        }
        if (!Atom_Lines::Check_Vector(in, job, p, i, at.Vek[std::size_t(i - 1)], "Vek", true)) return;
        Atom_Lines::Position_Warnings(job, i, ph.Layer_Axis == 0, Atom_Lines::Coordidate);
        // Five codes only, for the five values of the first line; N_type and Nki have none.
        if (!in.Items("fffff", c(1), c(2), c(3), c(4), c(5))) return;
        Atom_Lines::Mark_Moment_Vector(job, p, i);
        // The two groups are the ones the writer puts out from slots 19 and 26, seven slots each,
        // which is also where components 1 and 2 would lie.
        if (Has_Model(n_type) && !Atom_Lines::Read_Form_Factor_Groups(in, at, i, 2)) return;
        if (Has_Moment(n_type)) {
            // Here slot 12 follows 11 directly, because the betas in slots 13 to 18 have lines of
            // their own.
            if (!in.Items("fffffff", v(6), v(7), v(8), v(9), v(10), v(11), v(12))) return;
            if (!in.Items("fffffff", c(6), c(7), c(8), c(9), c(10), c(11), c(12))) return;
            // With Jbt -15 the line holds moduli and angles.
            if (jbt == 15) Atom_Lines::Moment_Warnings(job, i, 6, 11);
        }
        if (Has_Mod_Betas(n_type) && !Atom_Lines::Read_Beta_Lines(job, in, i)) return;
        // Component 1 fills slots 19 to 25 and component 2 slots 26 to 32. Dep and Dvek stand at
        // the end of the value line and are kept in their own tables, indexed by atom and
        // component; the code line has no counterpart for them.
        for (int j = 1; j <= nki; ++j) {
            const int s = Component_Slot(j);
            int& dep = at.Dep[Atom_Tables::Component_Index(i, j)];
            int& dvek = at.Dvek[Atom_Tables::Component_Index(i, j)];
            if (!in.Items("fffffffii", v(s), v(s + 1), v(s + 2), v(s + 3), v(s + 4), v(s + 5), v(s + 6), dep, dvek)) return;
            if (!Atom_Lines::Check_Vector(in, job, p, i, dvek, "Dvek")) return;
            if (!in.Items("fffffff", c(s), c(s + 1), c(s + 2), c(s + 3), c(s + 4), c(s + 5), c(s + 6))) return;
            // A Dvek with Dep 0 is still checked above, but it is not listed as in use.
            if (dep != 0) Atom_Lines::Mark(ph.Dvek_In_Use, dvek);
        }
    }
}

// Writes for each atom the lines that READ_KVC_MOD_ATOMS expects, chosen by the same three tests
// on N_type and in the same order. A new kind of line has to be added to both at the same place.
void WRITE_KVC_MAG_ATOMS(Job_State& job, std::ostream& out, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    out << "!Atom   Typ    Mag Vek      X         Y    " << "     Z       Biso      Occ    N_type" << " Nki\n"
        << "!Line below:Codes\n";
    // The header is written once for the phase, so it names moment and beta columns even if no
    // atom has such lines. The sign of Jbt selects moduli with angles or components.
    if (job.stfac.phase[std::size_t(p - 1)].Jbt < 0)
        out << "!       Rm      Rphi   Rtheta        Im   " << "    Rphi     Rtheta      MagPh" << "  Dep  Dvek\n"
            << "!Line below:Codes\n";
    else
        out << "!       Rx       Ry        Rz        Ix   " << "     Iy        Iz      MagPh" << "  Dep  Dvek\n"
            << "!Line below:Codes \n";
    out << "!      beta11   beta22   beta33   beta12" << "   beta13   beta23  /Line below:Codes\n";
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        auto v = [&](int k) { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) { return Atom_Lines::C(at, i, k); };
        const int n_type = at.N_t[std::size_t(i - 1)];
        // The values as they stand: this format has no layer-axis factors.
        Atom_Lines::Write_Magnetic_Atom_Lines(out, at, i, {1, 1, 1, 1, 1}, at.Nki[std::size_t(i - 1)]);
        if (Has_Model(n_type))
            for (int s : {19, 26}) Atom_Lines::Write_Group(out, at, i, s, 7, 7, 10, 5, "", "");
        if (Has_Moment(n_type)) Atom_Lines::Write_Group(out, at, i, 6, 7, 7, 10, 5, "", " <-MagPar");
        if (Has_Mod_Betas(n_type)) Atom_Lines::Write_Group(out, at, i, 13, 6, 6, 10, 5, "", " <-Betas");
        // The limit keeps the slots and the Dep and Dvek indices within the range the reader
        // accepts, even if the stored Nki is larger.
        for (int j = 1; j <= std::min(at.Nki[std::size_t(i - 1)], MAX_NKI); ++j) {
            const int s = Component_Slot(j);
            for (int k = 0; k < 7; ++k) out << Atom_Lines::F(v(s + k), 10, 5);
            out << Atom_Lines::I(at.Dep[Atom_Tables::Component_Index(i, j)], 5) << Atom_Lines::I(at.Dvek[Atom_Tables::Component_Index(i, j)], 5)
                << " <-DepPar\n";
            // Same seven fields of width 10 as the values above, so the codes line up; Dep and
            // Dvek are not repeated.
            for (int k = 0; k < 7; ++k) out << Atom_Lines::F(c(s + k), 10, 2);
            out << '\n';
        }
    }
}

}  // namespace Korvel

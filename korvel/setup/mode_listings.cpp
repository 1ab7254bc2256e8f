// The symmetry-mode tables of a mode phase: the vectors (displacive,
// magnetic, occupational) with a check that each names an atom of the phase,
// and the amplitudes with their codes.
#include <cstdlib>

#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/phase_listing.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;
using namespace Phase_Listing;

namespace {

// Lists the symmetry modes of one phase, kind by kind: the table of modes, then a warning for each
// entry whose atom label the phase lacks, then the amplitudes. Displacive and magnetic modes carry
// three components and share one routine, while the entry routine prints the scalar occupational
// modes itself; both take their wording from a record of this type. The amplitudes of the kinds
// share one running number, displacive first, then magnetic, then occupational, so the start
// number handed on decides which values are printed. The mode tables are read and not changed: an
// entry with an unknown atom is reported here, not removed.
struct Mode_Kind {
    // The records below are filled by position, so their five strings must keep this order.
    const char *title, *count, *head, *warning, *amplitudes;
};
constexpr Mode_Kind Displacive{" ==>  Polarisation Vectors of Symmetry Modes for each atom ",
                               "      Number of vector modes: ",
                               " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff",
                               "  W A R N I N G! The following polarisation vector contribution not applied ",
                               " ==>   Amplitudes of Symmetry Modes  "};
constexpr Mode_Kind Magnetic{" ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ",
                             "      Number of magnetic vector modes: ",
                             " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff",
                             "  W A R N I N G! The following basis vector contribution not applied ",
                             " ==>   Amplitudes of Magnetic Symmetry Modes  "};
constexpr Mode_Kind Occupational{" ==>  Basis Vectors of Occupational Symmetry Modes for each atom ",
                                 "      Number of occuparion scalar modes: ",
                                 " NumMode    Atom_Label    Mode_label              Occ_funct",
                                 "  W A R N I N G! The following basis function contribution not applied ",
                                 " ==>   Amplitudes of Occupational Modes  "};

// Looks through the Nat labels of phase p, counted from 1. The value n0 serves as the zero-based
// index of its first atom: with n0 = 5 and Nat = 3 the entries 5, 6 and 7 are compared. A phase
// without atoms gives false.
bool Atom_Of_Phase(const Job_State& job, int p, const std::string& label) {
    const int n0 = First_Atom_Of_Phase(job, p), nat = job.phase.phase[std::size_t(p - 1)].Nat;
    for (int i = 1; i <= nat; ++i)
        if (Trimmed(job.atoms.Label[std::size_t(n0 + i - 1)]) == Trimmed(label)) return true;
    return false;
}

// The common start of a record, 8 + 8 + 6 + 8 + 12 + 2 = 44 characters, so the first number field
// begins in column 45. The column heads of the three kinds are laid out for these widths.
std::string Record_Head(int nm, const std::string& atom, const std::string& irrep) {
    return Fmt_I(nm, 8) + std::string(8, ' ') + Fixed_Text(atom, 6) + std::string(8, ' ') + Fixed_Text(irrep, 12) + "  ";
}

// Amplitudes first .. first + count - 1 (numbered over all kinds).
void Amplitudes(Job_State& job, int p, const Mode_Kind& kind, int first, int count) {
    const auto& names = job.modes.phase[std::size_t(p - 1)].Further_Param_Labels;
    Out(job, "");
    Out(job, kind.amplitudes);
    Out(job, "       Number of independent modes: " + Fmt_I(count, 4));
    Out(job, "");
    Out(job, "   Amplitude_Name         Amplitude_value      Refinement_code     ");
    for (int j = first; j < first + count; ++j) {
        // Value and refinement code lie at the same index of their two arrays.
        const std::size_t slot = Phase_Params::Index(p, Phase_Slot::Amplitude(j), 1);
        // The list of names may be shorter than the amplitudes. With three names, amplitude 4 gets
        // an empty name and its value and code are still listed.
        const std::string name = std::size_t(j) <= names.size() ? names[std::size_t(j - 1)] : std::string();
        Out(job, "      " + Fixed_Text(name, 14) + "   " + Fmt_F(job.phase_params.value[slot], 14, 6) + std::string(10, ' ') +
                     Fmt_F(job.phase_params.code[slot], 10, 4));
    }
}

void Vector_Kind(Job_State& job, int p, const Mode_Kind& kind, const std::vector<Mode_Vector>& modes, int first,
                 int count) {
    Out(job, "");
    Out(job, kind.title);
    Out(job, kind.count + Fmt_I(int(modes.size()), 4));
    Out(job, "");
    Out(job, kind.head);
    for (const Mode_Vector& v : modes)
        Out(job, Record_Head(v.Nm, v.Atm, v.Irrep) + Fmt_F(v.V[0], 10, 6) + Fmt_F(v.V[1], 10, 6) + Fmt_F(v.V[2], 10, 6) +
                     Fmt_F(v.Coeff, 12, 6));
    // The check is a second pass so that the warnings follow the complete table instead of
    // breaking it up. An unknown atom that occurs in several modes is reported once for each
    // entry.
    for (const Mode_Vector& v : modes) {
        if (Atom_Of_Phase(job, p, v.Atm)) continue;
        Out(job, "");
        Out(job, kind.warning);
        Out(job, Record_Head(v.Nm, v.Atm, v.Irrep) + Fmt_F(v.V[0], 10, 6) + Fmt_F(v.V[1], 10, 6) + Fmt_F(v.V[2], 10, 6));
        // One sentence serves both the listing and the message, so the two cannot differ.
        const std::string text = " The atom label " + Fixed_Text(v.Atm, 6) + " is not in the asymmetric unit! ";
        Out(job, " " + text);
        WRITE_MESSAGE(job, "  W A R N I N G!" + text);
    }
    Amplitudes(job, p, kind, first, count);
}

}  // namespace

void WRITE_MODE_LISTINGS(Job_State& job, int p) {
    const Phase_Modes& m = job.modes.phase[std::size_t(p - 1)];
    const int a = m.N_amplitudes, mag = m.N_magnetic_amplitudes;
    // Printed without a condition: a phase with no displacive modes still gets the headings and a
    // count of zero.
    Vector_Kind(job, p, Displacive, m.Vector_Modes, 1, a);
    if (job.stfac.phase[std::size_t(p - 1)].Jbt == -6) Vector_Kind(job, p, Magnetic, m.Magnetic_Modes, a + 1, mag);
    // These modes hold a single Occ_funct in place of a vector and a coefficient, so they cannot
    // go through Vector_Kind; the steps and their order are the same.
    if (m.N_scalar_amplitudes > 0) {
        const Mode_Kind& kind = Occupational;
        Out(job, "");
        Out(job, kind.title);
        Out(job, kind.count + Fmt_I(int(m.Scalar_Modes.size()), 4));
        Out(job, "");
        Out(job, kind.head);
        for (const Mode_Scalar& s : m.Scalar_Modes) Out(job, Record_Head(s.No, s.Atm, s.Irrep) + Fmt_F(s.Occ_funct, 12, 6));
        for (const Mode_Scalar& s : m.Scalar_Modes) {
            if (Atom_Of_Phase(job, p, s.Atm)) continue;
            Out(job, "");
            Out(job, kind.warning);
            Out(job, Record_Head(s.No, s.Atm, s.Irrep) + Fmt_F(s.Occ_funct, 10, 6));
            const std::string text = " The atom label " + Fixed_Text(s.Atm, 6) + " is not in the asymmetric unit! ";
            Out(job, " " + text);
            WRITE_MESSAGE(job, "  W A R N I N G!" + text);
        }
        // With 4 displacive, 2 magnetic and 3 occupational amplitudes the ranges are 1 to 4, 5 to
        // 6 and 7 to 9. The magnetic count is added even when the magnetic table was not printed,
        // since the numbering does not depend on the listing.
        Amplitudes(job, p, kind, a + mag + 1, m.N_scalar_amplitudes);
    }
}

}  // namespace Korvel

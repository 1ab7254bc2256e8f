// The phase sections of the control file: the head (name, COMMANDS, flag
// lines, distance lines), the symmetry lines and the atom list of a phase,
// read and written so that a written file reads back into the same tables.
#pragma once

#include <array>
#include <ostream>
#include <string_view>

namespace Korvel {

struct Job_State;
class Kvc_Lines;
struct Kvc_Sections;

// The tables of phase p that follow from its group as Set_SpaceGroup built
// it from an H-M symbol (Nsym, Cen, Laue, the operator table, Latsym's
// centring): after the symmetry lines, and again when the cell decides the
// axes of an R symbol that leaves them open.
void Symbol_Group_Tables(Job_State& job, int p, std::string_view symbol);

// Head and symmetry lines of phase `phase`; errors end the reading (code 100).
void READ_KVC_PHASE(Job_State& job, Kvc_Lines& in, int phase);
// The atom list of the phase, by its Jbt, then the cell-transformation lines
// and the CONN normalisation.
void READ_KVC_ATOMS(Job_State& job, Kvc_Lines& in, int phase);
void READ_KVC_PLAIN_ATOMS(Job_State& job, Kvc_Lines& in, int phase, int first_atom);
// The other atom formats: rigid bodies (Jbt 4), modulated magnetic atoms
// (15), nuclear-and-magnetic atoms (10, -6), magnetic atoms (the rest), and
// the symmetry-mode blocks after the atoms of a mode phase (6, -6).
void READ_KVC_RIGID_ATOMS(Job_State& job, Kvc_Lines& in, int phase, int first_atom);
void READ_KVC_MOD_ATOMS(Job_State& job, Kvc_Lines& in, int phase, int first_atom);
void READ_KVC_NUCMAG_ATOMS(Job_State& job, Kvc_Lines& in, int phase, int first_atom);
void READ_KVC_MAGNETIC_ATOMS(Job_State& job, Kvc_Lines& in, int phase, int first_atom);
void READ_KVC_MODES(Job_State& job, Kvc_Lines& in, int phase);
// The lines after a plain atom's codes by its N_t (form factor, SASH, betas);
// the free atoms of a rigid-body phase carry the same.
bool Read_Plain_Further_Lines(Job_State& job, Kvc_Lines& in, int phase, int atom);

// Head, symmetry lines and atom block of the phase (the profile block follows).
void WRITE_KVC_PHASE_HEAD(Job_State& job, std::ostream& out, int phase);
void WRITE_KVC_ATOMS(Job_State& job, std::ostream& out, int phase, int first_atom);
void WRITE_KVC_RIGID_BODY(Job_State& job, std::ostream& out, int phase, int first_atom);
void WRITE_KVC_MAG_ATOMS(Job_State& job, std::ostream& out, int phase, int first_atom);   // modulated
void WRITE_KVC_NUCMAG_ATOMS(Job_State& job, std::ostream& out, int phase, int first_atom);
void WRITE_KVC_MAGNETIC_ATOMS(Job_State& job, std::ostream& out, int phase, int first_atom);
void WRITE_KVC_MODES(Job_State& job, std::ostream& out, int phase);
void Write_Plain_Further_Lines(Job_State& job, std::ostream& out, int atom, bool rigid_body);

// The slots of rigid-body atom i that hold angles of its group while the
// run works in radians (DEG positive): THETA, PHI, CHI of a first atom and
// the angles of its internal coordinates by KIND. Returns their number.
int Rigid_Angle_Slots(const Job_State& job, int atom, std::array<int, 5>& slots);

// The further lines of a plain atom by its N_t, one rule for the reader and
// the writer: betas for |N_t| 2, 3 and 5; form-factor lines for 4 and 5.
inline bool Has_Betas(int n_t) { return n_t == 2 || n_t == -2 || n_t == 3 || n_t == -3 || n_t == 5 || n_t == -5; }
inline bool Has_Form_Factor(int n_t) { return n_t == 4 || n_t == -4 || n_t == 5 || n_t == -5; }

// An operator line that begins with GEN: the lines are generators.
bool Generator_Line(std::string_view line);
// The count written above the operator lines of a phase: the number of its
// stored lines when they are operators alone (given as text, without
// magnetic or displacement matrices), which the reader may have reduced to
// one per coset or completed from generators; else Nsym.
int Written_Nsym(const Job_State& job, int phase);

// A label whose number is 1 (C1, Fe1, OW1, O01); the digit 0 starts no number.
bool IS_FIRST_LABEL(std::string_view label);
// A label without any of the digits 1 to 9.
bool NO_DIGIT_LABEL(std::string_view label);

// Index in ATOM_TABLES of the first atom of the phase, less one.
int First_Atom_Of_Phase(const Job_State& job, int phase);

// Puts the phase readers and writer of this folder into the section table.
void Install_Phase_Sections(Kvc_Sections& sections);

}  // namespace Korvel

// Writes the head, the symmetry lines and the atom block of a phase in the
// form its readers take back.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "control_file/closing_blocks.hpp"
#include "control_file/control_file.hpp"
#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/atom_lines.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "control_file/phase/profile_block.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/mag_domains.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_Text::Trimmed;

namespace {


// Writes the symmetry part of phase p, counted from 1, by one of three routes. A magnetic-group
// phase with Isy not 0 gets its stored lines alone; Isy 0 ends after the symbol line and any
// time-reversal flags; other values of Isy add a counts line, followed by stored lines or by
// operators rebuilt as numbers.
void Write_Symmetry(Job_State& job, std::ostream& out, int p) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(p - 1)];
    const int jbt = std::abs(codes.Jbt);
    if (ph.Magnetic_SG_Phase && codes.Isy != 0) {
        // The stored lines read back as they stand, whatever the group's form;
        // the line naming the atoms closes them even without atoms.
        for (const std::string& l : ph.Magnetic_SG_Lines) out << l << '\n';
        if (ph.Nat == 0) out << "!Atoms: none\n";
        return;
    }
    if (ph.Shubnikov_Below) {
        out << LTCX_Text::Fixed_Text(ph.SpaceGroup_Symbol, 20) << " Magnetic symmetry below\n";
    } else if (ph.Symbol_Kind == 1) {
        out << "HALL " << LTCX_Text::Padded_Text(ph.SpaceGroup_Symbol, 20) << '\n';
    } else {
        out << "!\n" << LTCX_Text::Fixed_Text(ph.SpaceGroup_Symbol, 20)
            << (jbt == 1 || jbt == 5 ? "     <--Space group symbol for hkl generation" : "     <--Space group symbol")
            << '\n';
    }
    if (codes.Isy == 0) {
        if (ph.Shubnikov_Below && (jbt == 10 || jbt == 15)) {
            // With Cen equal to 1 there is one flag per operator, otherwise one more: Nsym 4 gives
            // 4 or 5 flags. The loop below stops at 25 whatever the count.
            const int n = ph.Cen == 1 ? ph.Nsym : ph.Nsym + 1;
            out << "! Time Reversal Operations on Crystal Space Group\n";
            for (int k = 0; k < n && k < 25; ++k) out << Kvc_I(ph.Time_Reversal[std::size_t(k)], 3);
            out << '\n';
        }
        return;
    }
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(p - 1)];
    if (codes.Isy == -2) {
        Write_Kvc_Block(out, Kvc_Block::Basis_Counts, Kvc_Records_In(std::as_const(job), 1, p));
        out << "! Real(0)-Imaginary(1) indicator for Ci\n";
        for (int k = 0; k < ph.N_Bas; ++k) out << Kvc_I(ph.Real_Imag_Ind[std::size_t(k)], 3);
        out << '\n';
    } else if (jbt == 15) {
        Write_Kvc_Block(out, Kvc_Block::Modulated_Counts, Kvc_Records_In(std::as_const(job), 1, p));
    } else {
        Write_Kvc_Block(out, Kvc_Block::Symmetry_Counts, Kvc_Records_In(std::as_const(job), 1, p));
    }
    // Isy 0 has returned by now, so this takes every value but 1, -2 included: its basis counts
    // are already out and the stored lines follow them.
    if (codes.Isy != 1) {
        out << "!\n";
        for (const std::string& l : ph.Magnetic_SG_Lines) out << Trimmed(l) << '\n';
        out << "!\n";
        return;
    }
    // The counts line has been written even for zero operators; just the column headings and the
    // matrices are left out.
    if (ph.Nsym == 0) return;
    out << "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n";
    if (ph.MagMat != 0) out << "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph\n";
    // DepMat counts for jbt 15 alone. Elsewhere dm is 0, which drops both the heading and the
    // displacement rows of every operator.
    const int dm = jbt == 15 ? ph.DepMat : 0;
    if (dm != 0) out << "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph\n";
    const auto& rotations = LTCX_Crystallographic_Symmetry::Rotation_Table();
    for (int k = 1; k <= ph.Nsym; ++k) {
        LTCX_Math::Mat3<int> r{};
        LTCX_Math::Vec3<float> t{};
        // The operators are kept as text, so each is parsed into its rotation and translation here
        // before the numbers can be laid out.
        LTCX_Crystallographic_Symmetry::Read_Xsym(cr.SpG_Operators[std::size_t(k - 1)], 1, r, t);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) out << Kvc_I(r[std::size_t(i)][std::size_t(j)], 4);
            out << Kvc_F(t[std::size_t(i)], 12, 6);
        }
        out << '\n';
        // Each displacement matrix rebuilt from its signed table row.
        for (int m = 0; m < dm; ++m) {
            // The matrices of all operators lie in one flat list, operator by operator: with dm 2,
            // the second matrix of operator 3 is entry 2 * 2 + 1 = 5. An entry beyond the list is
            // written as code 1 with phase 0.
            const std::size_t e = std::size_t((k - 1) * dm + m);
            const int code = e < cr.Dep_Index.size() ? cr.Dep_Index[e] : 1;
            const int sg = code < 0 ? -1 : 1;
            // The size of the code picks the table row and its sign multiplies every element. Code
            // -5 takes index 4 negated; 0 is raised to 1 and 40 lowered to 36, so the index stays
            // within 0 to 35.
            for (const auto& row : rotations[std::size_t(std::clamp(std::abs(code), 1, 36) - 1)])
                for (int x : row) out << Kvc_I(sg * x, 4);
            out << Kvc_F(e < cr.Dep_Phase.size() ? cr.Dep_Phase[e] : 0.0f, 12, 6) << '\n';
        }
        for (int m = 0; m < ph.MagMat; ++m) {
            // Same flat order as the displacement matrices, but with no fallback: Mag_Rot and
            // Mag_Phase must hold Nsym * MagMat entries.
            const std::size_t e = std::size_t((k - 1) * ph.MagMat + m);
            for (const auto& row : cr.Mag_Rot[e])
                for (int x : row) out << Kvc_I(x, 4);
            out << Kvc_F(cr.Mag_Phase[e], 12, 6) << '\n';
        }
    }
}

// The stored lines; a domain line gets the current population and code
// after its ":", the last domain of the set with code 0 (populations add up
// to 1, so the last one follows from the others).
void Write_Commands(Job_State& job, std::ostream& out, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    // Domain_Set counts from 1. Zero or less leaves the pointer null, and every command line is
    // then copied without new numbers.
    Mag_Domain_Set* set = ph.Domain_Set > 0 ? &job.domains.Set[std::size_t(ph.Domain_Set - 1)] : nullptr;
    // This changes the job's own state, not just the text, and has to precede the loop that prints
    // the codes. With Chirality each domain has two populations, so the last one of the set is
    // slot 1 of the last domain.
    if (set && set->N_Dom > 0) set->Domain[std::size_t(set->N_Dom - 1)].Pop_Code[set->Chirality ? 1 : 0] = 0.0f;
    out << "COMMANDS\n";
    // Counts the domain lines met so far: the first one takes domain 1 of the set, the second
    // domain 2, so the stored lines must keep the order of the set. Those past N_Dom are copied as
    // they stand.
    int k = 0;
    for (int n = 0; n < ph.N_Commands; ++n) {
        const std::string& line = ph.Command_Lines[std::size_t(n)];
        const std::size_t c = line.find(':');
        if (!set || c == std::string::npos || LTCX_String_Utilities::U_Case(line).find("MAGDOM") == std::string::npos ||
            k >= set->N_Dom) {
            out << Trimmed(line) << '\n';
            continue;
        }
        const Mag_Domain& d = set->Domain[std::size_t(k++)];
        // Everything after the first ":" is replaced, so old figures do not pile up when a file is
        // read and written repeatedly.
        out << line.substr(0, c + 1);
        if (set->Chirality)
            out << Kvc_F(d.Pop[0], 10, 5) << Kvc_F(d.Pop[1], 10, 5) << Kvc_F(d.Pop_Code[0], 8, 2) << Kvc_F(d.Pop_Code[1], 8, 2);
        else
            out << Kvc_F(d.Pop[0], 10, 5) << Kvc_F(d.Pop_Code[0], 8, 2);
        out << Fmt_X(4) << (set->Twin ? "TWIN" : "") << '\n';
    }
    out << "END COMMANDS\n";
}

// The R_Bragg of a comment line in F8.2, or wider where that would give
// asterisks (an R-factor of a fit gone far off), so it reads back.
std::string Bragg_R_Text(float r) {
    // F8.2 holds at most 99999.99; 123456.78 needs nine characters and takes the wider form.
    const std::string text = Fmt_F(r, 8, 2);
    return text.find('*') == std::string::npos ? text : Kvc_F(r, 8, 2);
}

// Writes from the separator and name down to the distance lines. The layout follows the way the
// file was read, and the blocks take their values from the job state, so a value to be changed
// must be set before its block is written.
void Write_Head(Job_State& job, std::ostream& out, int p) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(p - 1)];
    const std::string sep = "!" + std::string(ph.Magnetic_SG_Phase ? 105 : 79, '-');
    const int npatt = job.dims.NumPATT;
    out << sep << '\n';
    // Keep_Bragg_R finds these lines again by their wording, "Data for PHASE number:" and "==>
    // Current R_Bragg for Pattern#", and takes the figure after the next colon. A change to either
    // text here must be made there too, or the figures are lost on the next reading.
    for (int n = 1; n <= npatt; ++n)
        if (job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] != 0 && job.phase.In_Pattern(p, n).Contribution != 0)
            out << "!  Data for PHASE number: " << Fmt_I(p, 3) << "  ==> Current R_Bragg for Pattern#" << Fmt_I(n, 3)
                << ": " << Bragg_R_Text(job.kvc_frame.Bragg_R(p, n)) << '\n';
    out << sep << '\n' << Trimmed(ph.Name) << "\n!\n";
    if (ph.N_Commands > 0) Write_Commands(job, out, p);
    const auto block = [&](Kvc_Block b, int n) { Write_Kvc_Block(out, b, Kvc_Records_In(std::as_const(job), n, p)); };
    // One pattern alone does not decide it: a file with an NPATT line and a count of 1 has
    // Single_Pattern_Layout false and keeps the multi-pattern form.
    if (npatt == 1 && job.kvc_frame.Single_Pattern_Layout) {
        block(Kvc_Block::Phase_Line, 1);
        out << "!\n";
        if (ph.More != 0) {
            block(Kvc_Block::Phase_More, 1);
            out << "!\n";
        }
    } else {
        block(Kvc_Block::Phase_Line_Multi, 1);
        if (ph.More != 0) block(Kvc_Block::Phase_More_Multi, 1);
        out << "!Contributions (0/1) of this phase to the" << Fmt_I(npatt, 3) << " patterns\n";
        // Every pattern gets a flag, zeros included, since the loop below writes no lines for a
        // pattern with flag 0.
        for (int n = 1; n <= npatt; ++n) out << Kvc_I(job.phase.In_Pattern(p, n).Contribution, 2);
        out << '\n';
        for (int n = 1; n <= npatt; ++n) {
            Phase_Pattern_Entry& e = job.phase.In_Pattern(p, n);
            if (e.Contribution == 0) continue;
            // Set in the job state because the pattern line below prints from there; the value
            // stays after the writing.
            if (std::abs(codes.Jbt) == 2) e.Irf = 2;
            block(Kvc_Block::Phase_Pattern_Line, n);
            block(Kvc_Block::Phase_Direction_Line, n);
        }
        out << "!\n";
    }
    if (ph.Jdi == 3 || ph.Jdi == 4) {
        Write_Kvc_Block(out, Kvc_Block::Distance_Line, Kvc_Records_In(std::as_const(job), 1, p));
        if (ph.BV_Calc == "BVS") {
            Write_Kvc_Block(out, Kvc_Block::Bond_Valence_Counts, Kvc_Records_In(std::as_const(job), 1, p));
            // Cations first, then anions, each list on a line of its own; an empty list still
            // gives its line.
            for (const auto* names : {&ph.Cation_Names, &ph.Anion_Names}) {
                for (const std::string& s : *names) out << LTCX_Text::Fixed_Text(s, 4) << ' ';
                out << '\n';
            }
        }
        out << "!\n";
    }
}

}  // namespace

// Takes the operator count from the field table that lays out the counts line, so it agrees with
// what Write_Symmetry prints there. The block must keep a field named "Nsym", as the lookup result
// is used directly.
int Written_Nsym(const Job_State& job, int p) {
    return int(Kvc_Field_Named(Kvc_Block::Symmetry_Counts, "Nsym")->Held(Kvc_Records_In(job, 1, p)));
}

// Here `first` is the number of atoms ahead of this phase in the shared tables: with first 10,
// atom 1 of the phase is table number 11, at index 10 of the plain arrays. Each atom gives a line
// of values, a line of codes and any further lines its N_t asks for.
void WRITE_KVC_ATOMS(Job_State& job, std::ostream& out, int p, int first) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const std::array<float, 5> factor = Atom_Lines::Coordinate_Factors(job, p);
    out << "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    bool aniso = false;
    // The beta heading stands above all atoms, so the whole phase is searched before the first one
    // is written.
    for (int n = 1; n <= ph.Nat; ++n) aniso = aniso || Has_Betas(at.N_t[std::size_t(first + n - 1)]);
    if (aniso) out << "!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes\n";
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        auto v = [&](int k) { return at.value[Atom_Tables::Index(i, k)]; };
        auto c = [&](int k) { return at.code[Atom_Tables::Index(i, k)]; };
        out << LTCX_Text::Fixed_Text(at.Label[i - 1], 6) << ' ' << LTCX_Text::Fixed_Text(at.Species[i - 1], 4) << Fmt_X(2);
        // Only the values are scaled by the factors; the codes below go out as stored.
        for (int k = 1; k <= 4; ++k) out << Atom_Lines::F(v(k) * factor[std::size_t(k - 1)], 9, 5);
        out << Atom_Lines::Occ(v(5), 10, 5) << Atom_Lines::I(at.In[i - 1], 4) << Atom_Lines::I(at.Fin[i - 1], 4) << Atom_Lines::I(at.N_t[i - 1], 4)
            << Atom_Lines::I(at.Spc[i - 1], 5);
        if (!at.Comment_Text[i - 1].empty()) out << Fmt_X(2) << Trimmed(at.Comment_Text[i - 1]);
        // Thirteen blanks match the label, gap, species and gap above (6 + 1 + 4 + 2), which puts
        // each code under its value.
        out << '\n' << Fmt_X(13);
        for (int k = 1; k <= 4; ++k) out << Atom_Lines::F(c(k), 9, 2);
        out << Atom_Lines::F(c(5), 10, 2) << '\n';
        Write_Plain_Further_Lines(job, out, i, false);
    }
}

// Here i is the atom's number in the shared tables, counted from 1, not its place in the phase.
// The two parts are tested separately, form factor before betas, and an atom with neither gets no
// lines.
void Write_Plain_Further_Lines(Job_State& job, std::ostream& out, int i, bool rigid) {
    Atom_Tables& at = job.atoms;
    auto v = [&](int k) { return at.value[Atom_Tables::Index(i, k)]; };
    auto c = [&](int k) { return at.code[Atom_Tables::Index(i, k)]; };
    const int n_t = at.N_t[std::size_t(i - 1)];
    if (Has_Form_Factor(n_t)) {
        out << "! Form-factor refinable parameters\n";
        for (int s : {19, 26}) Atom_Lines::Write_Group(out, at, i, s, 7, 7, 10, 4, "", "");
        if (at.Species[std::size_t(i - 1)] == "SASH") Atom_Lines::Write_Sash_Lines(job, out);
    }
    if (Has_Betas(n_t)) {
        // The free atoms of a rigid-body phase write betas alone in six equal columns.
        const int last = rigid && n_t == 2 ? 9 : 10;
        out << Fmt_X(4);
        for (int k = Atom_Slot::Beta; k < Atom_Slot::Beta_Last; ++k) out << Atom_Lines::F(v(k), 9, 5);
        // The codes line uses the same `last` width, so the sixth code stays under the sixth beta.
        out << Atom_Lines::F(v(Atom_Slot::Beta_Last), last, 5) << (std::abs(n_t) == 5 ? " <- Betas 11,22,33,12,13,21" : "")
            << '\n' << Fmt_X(4);
        for (int k = Atom_Slot::Beta; k < Atom_Slot::Beta_Last; ++k) out << Atom_Lines::F(c(k), 9, 2);
        out << Atom_Lines::F(c(Atom_Slot::Beta_Last), last, 2) << '\n';
    }
}

void WRITE_KVC_PHASE_HEAD(Job_State& job, std::ostream& out, int p) {
    // These counters run on through all phases and restart at phase 1 only, so the phases have to
    // be written from the first one upward.
    if (p == 1) job.formf.N_Sash = job.formf.N_Multipole = 0;
    Write_Head(job, out, p);
    Write_Symmetry(job, out, p);
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
    // Written exactly when READ_KVC_BODY reads an atom list for the phase.
    if (jbt == 3 || (jbt == 2 && ph.Nat == 0)) return;
    if (ph.Nat != 0) {
        // The sign matters for 6 alone: 6 writes plain atoms and -6 the NUCMAG form, while the
        // other tests use the size or 0. Values named in no test, such as 1 or 5 of either sign,
        // fall to the magnetic atoms.
        const int signed_jbt = job.stfac.phase[std::size_t(p - 1)].Jbt, first = First_Atom_Of_Phase(job, p);
        if (signed_jbt == 0 || jbt == 2 || signed_jbt == 6) WRITE_KVC_ATOMS(job, out, p, first);
        else if (signed_jbt == -6 || jbt == 10) WRITE_KVC_NUCMAG_ATOMS(job, out, p, first);
        else if (jbt == 4) WRITE_KVC_RIGID_BODY(job, out, p, first);
        else if (jbt == 15) WRITE_KVC_MAG_ATOMS(job, out, p, first);
        else WRITE_KVC_MAGNETIC_ATOMS(job, out, p, first);
    }
    // The reader takes the mode blocks of a mode phase with or without atoms.
    if (jbt == 6) WRITE_KVC_MODES(job, out, p);
    // The sign of Jdi changes just the comment line; the matrix goes out as stored either way,
    // each row followed by its origin component.
    if (std::abs(ph.Jdi) == 2) {
        out << "! Multiple Cell Transformation (origin in old cell)\n"
            << (ph.Jdi == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M \n"
                            : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  \n");
        for (int r = 0; r < 3; ++r) {
            for (float x : ph.Cell_Transform[std::size_t(r)]) out << Kvc_F(x, 6, 1);
            out << Kvc_F(ph.Cell_Origin[std::size_t(r)], 9, 4) << '\n';
        }
    }
}

// Fills the table through which the phase sections are called. The writing entry joins three
// writers, and their order is the order of the blocks in the file: head with atoms, profile, soft
// constraints.
void Install_Phase_Sections(Kvc_Sections& s) {
    s.READ_KVC_PHASE = READ_KVC_PHASE;
    s.READ_KVC_ATOMS = READ_KVC_ATOMS;
    s.READ_KVC_PROFILE = READ_KVC_PROFILE;
    s.WRITE_KVC_PHASE = [](Job_State& job, std::ostream& out, int p) {
        WRITE_KVC_PHASE_HEAD(job, out, p);
        WRITE_KVC_PROFILE(job, out, p);
        WRITE_KVC_SOFT_CONSTRAINTS(job, out, p);
    };
}

}  // namespace Korvel

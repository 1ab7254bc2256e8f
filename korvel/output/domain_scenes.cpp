// One scene file per magnetic domain of a phase: the domain's operator
// turns the moments (and, for MAGDOMT sets, the positions) of the atoms.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/domain_scenes.hpp"
#include "output/magnetic_block.hpp"
#include "output/microstructure_files.hpp"
#include "output/moment_models.hpp"
#include "output/p1_mcif.hpp"
#include "output/pending_writers.hpp"
#include "output/scene_file.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "math/ascii.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// Multiplies by rows: each new component is a matrix row times the vector. The domain matrices are
// whole numbers, so they act on crystal components and not on Cartesian ones.
Vec3f Apply(const std::array<std::array<int, 3>, 3>& M, const Vec3f& v) {
    Vec3f r{};
    for (int i = 0; i < 3; ++i) r[i] = float(M[i][0]) * v[0] + float(M[i][1]) * v[1] + float(M[i][2]) * v[2];
    return r;
}

// The viewer's element of an atom: the magnetic form-factor name ("MFE3")
// gives characters 2-3, any other species ("O", "FE") characters 1-2.
std::string Domain_Species(std::string_view typ, int n_type) {
    if (n_type == 1 || n_type == 3) return Magnetic_Species(typ);
    // Padding first makes sure that two characters exist even for a one-letter species. The result
    // has four characters: FE becomes Fe and two blanks, and O1 becomes O and three blanks.
    std::string s = Fixed_Text(typ, 4).substr(0, 2);
    s[0] = LTCX_Ascii::Upper(s[0]);
    s[1] = LTCX_Ascii::Lower(s[1]);
    if (LTCX_Ascii::Is_Digit(s[1])) s[1] = ' ';
    return s + "  ";
}

}  // namespace

// Writes the cell, propagation vectors and symmetry first, then one atom line and one moment line
// per atom, or per atom and operator when the moments come from basis functions. The phase and
// domain numbers are 1-based, and the phase must have a domain set, which GEN_DOMAIN_KVW_FILES
// checks before calling.
std::string Domain_Scene_Text(const Job_State& job, int ph, int d) {
    const auto& pe = job.phase.phase[std::size_t(ph - 1)];
    const auto& cr = job.crystal.phase[std::size_t(ph - 1)];
    const auto& code = job.stfac.phase[std::size_t(ph - 1)];
    const auto& set = job.domains.Set[std::size_t(pe.Domain_Set - 1)];
    const auto& dom = set.Domain[std::size_t(d - 1)];
    const auto& at = job.atoms;
    std::ostringstream out;
    out << "!   FILE for Vistaro: Magnetic Domain #" << Fmt_I(d, 2) << '\n'
        << "!Title: " << pe.Name << '\n'
        << "SPACEG " << pe.SpaceGroup_Symbol << '\n';
    std::string tail, box;
    Scene_Cell_Tail_Box(job.profile.phase[std::size_t(ph - 1)].Cell_Info, tail, box);
    std::array<float, 6> cell = job.profile.In_Pattern(ph, 1).Cell;
    // The cell of the first pattern is preferred; when its first length is not positive, the
    // crystal tables supply all six values.
    if (!(cell[0] > 0.0f))
        cell = {cr.Cell.lengths[0], cr.Cell.lengths[1], cr.Cell.lengths[2],
                cr.Cell.angles[0],  cr.Cell.angles[1],  cr.Cell.angles[2]};
    out << "CELL ";
    for (int k = 0; k < 6; ++k) out << LTCX_Format::Fmt_F_Wide(cell[std::size_t(k)], k < 3 ? 12 : 9, k < 3 ? 6 : 4);
    out << "  " << tail << '\n' << box << '\n';
    out << " \n{\nLATTICE " << (pe.SpaceGroup_Symbol.empty() ? ' ' : pe.SpaceGroup_Symbol[0]) << '\n';
    const int nk = std::min<int>(Used_Propagation_Vectors(pe), int(cr.Kvec.size()));
    // A phase without propagation vectors still gets one line, for the zero vector.
    if (pe.Nvk == 0) out << K_Line({}) << '\n';
    for (int q = 1; q <= nk; ++q) out << K_Line(cr.Kvec[std::size_t(q - 1)]) << '\n';
    // With Isy -2 the atoms are expanded over the operators further down, so the scene must list
    // the identity alone; listing the group as well would apply the symmetry twice.
    if (!pe.Magnetic_SG_Lines.empty() && code.Isy != -2) {
        for (const std::string& line : pe.Magnetic_SG_Lines) out << Pack_Line(line.substr(0, 132)) << '\n';
    } else {
        out << "SYMM  x,y,z\nMSYM  u,v,w,0.0\n";
    }

    const int offset = Atom_Offset(job, ph);
    // Atoms of all phases share one table, and the clamp keeps this phase's part inside it. An
    // offset of 10 and four atoms give numbers 11 to 14.
    const int nat = std::clamp(pe.Nat, 0, NATS - offset);
    const Mat3f& O = cr.Cell.Orth_Cr_cel;
    const Vec3f s{cr.Cell.lengths[0], cr.Cell.lengths[1], cr.Cell.lengths[2]};
    const bool basis = code.Isy == -2;
    const int nsym = std::min<int>(pe.Nsym, int(cr.SpG.SymOp.size()));
    Atom_Texts texts;
    for (int i = offset + 1; i <= offset + nat; ++i) {
        const std::size_t a = std::size_t(i - 1);
        auto P = [&](int q) { return at.value[Atom_Tables::Index(i, q)]; };
        if (basis && (at.N_t[a] == 0 || at.N_t[a] == 2)) continue;
        Vec3f p{P(Atom_Slot::X), P(Atom_Slot::Y), P(Atom_Slot::Z)};
        // Only sets with translations move the atoms, first by the rotation and then by the shift.
        // This happens before the symmetry expansion below, which starts from the moved position.
        if (set.Translation) {
            p = Apply(dom.Rot, p);
            for (int c = 0; c < 3; ++c) p[c] += dom.Tr[std::size_t(c)];
        }
        const std::string display = texts.Display(at.Comment_Text[a], false);
        const std::string species = Domain_Species(at.Species[a], at.N_t[a]);
        const int vek = std::max(std::abs(at.Vek[a]), 1);
        if (basis) {
            for (int op = 1; op <= nsym; ++op) {
                const auto& sy = cr.SpG.SymOp[std::size_t(op - 1)];
                Vec3f x{};
                for (int r = 0; r < 3; ++r) {
                    x[r] = sy.Translation[r];
                    for (int c = 0; c < 3; ++c) x[r] += float(sy.Rotation[r][c]) * p[c];
                }
                Vec3f R{}, I{};
                Basis_Moment(job, ph, i, op, R, I);
                // The operator number keeps the copies of an atom apart. Its padding blanks, and
                // any inside the label, are then removed: Fe1 with operator 2 becomes Fe1_2.
                std::string label = Trim(at.Label[a]) + "_" + Fmt_I(op, 3);
                label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
                Matom_Line(Fixed_Text(label, std::max<std::size_t>(15, label.size())), species, x, texts.envelope, out);
                // The fixed 1 matches the single MSYM line written for this case, whereas the
                // other branch passes the atom's own Mag number.
                Skp_Line(vek, 1, Apply(dom.Rot, R), Apply(dom.Rot, I), P(Atom_Slot::MagPh), &display, out);
            }
            continue;
        }
        // Six consecutive slots hold the real and then the imaginary components. They are used as
        // stored unless one of the cases below replaces them with components converted from helix
        // parameters or spherical angles.
        Vec3f R{P(Atom_Slot::Moment), P(Atom_Slot::Moment + 1), P(Atom_Slot::Moment + 2)},
            I{P(Atom_Slot::Moment + 3), P(Atom_Slot::Moment + 4), P(Atom_Slot::Moment + 5)};
        if (code.Hel == 2) {
            Helix_Moment({P(Atom_Slot::Moment), P(Atom_Slot::Moment + 1), P(Atom_Slot::Moment + 2),
                          P(Atom_Slot::Moment + 3), P(Atom_Slot::Moment + 4)},
                         O, s, R, I);
        } else if (code.Jbt == -1 || code.Jbt == -10) {
            SPHER_TO_CRYST(P(Atom_Slot::Moment), P(Atom_Slot::Moment + 1), P(Atom_Slot::Moment + 2), O, s, R);
            SPHER_TO_CRYST(P(Atom_Slot::Moment + 3), P(Atom_Slot::Moment + 4), P(Atom_Slot::Moment + 5), O, s,
                           I);
        }
        Matom_Line(Fixed_Text(at.Label[a], 6), species, p, texts.envelope, out);
        // The domain rotation comes after those conversions because it needs crystal components,
        // not angles.
        Skp_Line(vek, at.Mag[a], Apply(dom.Rot, R), Apply(dom.Rot, I), P(Atom_Slot::MagPh), &display, out);
    }
    out << "}\n";
    return out.str();
}

void GEN_DOMAIN_KVW_FILES(Job_State& job, int ph) {
    // A phase number out of range, a phase without a valid domain set and a twin set all end here
    // without a file or a message.
    if (ph < 1 || ph > NPHT) return;
    const auto& pe = job.phase.phase[std::size_t(ph - 1)];
    if (pe.Domain_Set < 1 || pe.Domain_Set > N_DOMAIN_SETS) return;
    const auto& set = job.domains.Set[std::size_t(pe.Domain_Set - 1)];
    if (set.Twin) return;
    const std::string code = Trim(job.shell.CODEFIL[0]);
    // One file per domain, at most N_DOMAINS of them: for a run named run, phase 1 and domain 2
    // give run_ph1_dom2.kvw.
    for (int d = 1; d <= std::min(set.N_Dom, N_DOMAINS); ++d)
        Write_Run_Output(job, code + "_ph" + std::to_string(ph) + "_dom" + std::to_string(d) + ".kvw",
                         Domain_Scene_Text(job, ph, d));
}

}  // namespace Korvel

// The cell report of a phase with the copies of its orthogonalisation
// matrices, its propagation vectors (K against -K) and the multiple-cell
// transformation.
#include <cstdlib>

#include "codes/codes.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "crystal/cell.hpp"
#include "magnetic/k_vectors.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/local_axes.hpp"
#include "setup/phase_listing.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "symmetry/laue_point_group.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

// Lists the cell constraints of phase p and refreshes the copies of its orthogonalisation matrices
// in the set-up tables. The cell itself and the local axes are listed only when first is true, but
// the matrices are copied on every call, so a later call brings them up to date with the cell.
void WRITE_CELL_REPORT(Job_State& job, int p, bool first) {
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    Setup_Phase& sp = job.setup.phase[std::size_t(p - 1)];
    Out(job, "");
    std::string laue;
    LTCX_Crystallographic_Symmetry::Get_Laue_Str(Phase_Laue_Class(job, p), laue);
    LTCX_Crystallographic_Symmetry::Init_Err_Symm();
    // When the lookup yields no text, the Laue class stored with the space group is printed
    // instead.
    Out(job, " => Cell constraints according to Laue symmetry: " + (laue.empty() ? cr.SpG.Laue_Class : laue));
    if (first) {
        LTCX_Crystal_Metrics::Write_Crystal_Cell(cr.Cell, Setup_Listing::Out(job));
        WRITE_LOCAL_AXES(job, p);
    }
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            sp.Cr_Orth[i][j] = cr.Cell.Cr_Orth_cel[i][j];
            sp.Orth_Cr[i][j] = cr.Cell.Orth_Cr_cel[i][j];
            // The indices are swapped on purpose: this is the transpose of Orth_Cr, so
            // Orth_Cr_T[0][2] takes element [2][0] of the cell's matrix.
            sp.Orth_Cr_T[i][j] = cr.Cell.Orth_Cr_cel[j][i];
        }
}

// Besides listing them, this computes the rotation matrices to the local axes and stores them in
// the multipole records, so dropping the call would also drop that result. Atoms of other species
// are passed over.
void WRITE_LOCAL_AXES(Job_State& job, int p) {
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    const int nat = job.phase.phase[std::size_t(p - 1)].Nat, n0 = First_Atom_Of_Phase(job, p);
    for (int i = 1; i <= nat; ++i) {
        const std::size_t a = std::size_t(n0 + i - 1);
        const std::string species(LTCX_Text::Trimmed(job.atoms.Species[a]));
        if (species != "MULT" && species != "DIPO" && species != "QUAD" && species != "HXAP" && species != "DISP") continue;
        // The atom's Spc is a 1-based number into the multipole records; an atom whose number lies
        // outside 1 to N_MULTIPOLE is skipped without a message. Atoms with the same number share
        // one record, and the matrix is then set again for each of them.
        const int m = job.atoms.Spc[a];
        if (m < 1 || m > N_MULTIPOLE) continue;
        Multipole_Model_Record& r = job.formf.Multipole[std::size_t(m - 1)];
        // The matrix comes either from the positions of atoms or from a given axis and angle; in
        // the second case the angle is passed with its sign reversed.
        if (r.Axes_From_Atoms) {
            ROTATION_MATRIX_FROM_ATOMS(job, n0 - 1, p, r.Frame, r.Rotation);
        } else {
            const LTCX_Math::Vec3<float> axis{r.Axis[0], r.Axis[1], r.Axis[2]};
            r.Rotation = LTCX_Crystal_Metrics::Rot_Matrix(axis, -r.Angle, &cr.Cell);
        }
        Out(job, "");
        Out(job, " => Rotation matrix to local cartesian axis for atom: " + LTCX_Text::Fixed_Text(job.atoms.Label[a], 6) + "  " +
                     LTCX_Text::Fixed_Text(job.atoms.Species[a], 4));
        // Storage order, the first index fastest: column j of the matrix on line j.
        for (std::size_t j = 0; j < 3; ++j)
            Out(job, Fmt_F(r.Rotation[0][j], 12, 4) + Fmt_F(r.Rotation[1][j], 12, 4) + Fmt_F(r.Rotation[2][j], 12, 4));
        Out(job, "");
    }
}

// Finds for each propagation vector whether K is equivalent to -K, keeps the answer as 1 or 0 in
// KeqMinusK, and lists the vectors with their codes. A phase without vectors returns early and
// leaves KeqMinusK as it was.
void WRITE_PROPAGATION_VECTORS(Job_State& job, int p) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    Setup_Phase& sp = job.setup.phase[std::size_t(p - 1)];
    const int nvk = std::min<int>(ph.Nvk, int(cr.Kvec.size()));
    if (nvk <= 0) return;
    // The equivalence test depends on the lattice centring, so a space group without a lattice
    // type is taken as primitive.
    const std::string lattice = cr.SpG.Lattice_Type.empty() ? std::string("P") : cr.SpG.Lattice_Type;
    sp.KeqMinusK.assign(std::size_t(nvk), 0);
    std::vector<bool> used(std::size_t(nvk), true);
    for (int v = 1; v <= nvk; ++v) {
        const auto& k = cr.Kvec[std::size_t(v - 1)];
        sp.KeqMinusK[std::size_t(v - 1)] = LTCX_K_Vectors::K_Equiv_Minus_K(k, lattice) ? 1 : 0;
        const std::string tail =
            LTCX_Text::Fixed_Text("  Lattice: " + lattice + "  <=" + ph.SpaceGroup_Symbol, 36);
        Out(job, " k-vector: " + Fmt_I(v, 4) + " -> " + Fmt_F(k[0], 10, 5) + Fmt_F(k[1], 10, 5) + Fmt_F(k[2], 10, 5) +
                     "       IBZ: " + Fmt_I(sp.KeqMinusK[std::size_t(v - 1)], 2) + tail);
    }
    // In an augmented list the second half holds the -K partners. With nvk = 4, vectors 3 and 4
    // are examined, and one that is equivalent to its own negative repeats its partner and is
    // marked as not used. The mark affects only the text below; the vector stays in the list.
    const bool augmented = ph.Nvk_Sign == "Y";
    if (augmented)
        for (int v = nvk / 2 + 1; v <= nvk; ++v)
            if (sp.KeqMinusK[std::size_t(v - 1)] == 1) used[std::size_t(v - 1)] = false;
    Out(job, "");
    if (!augmented) {
        Out(job, " => Number of propagation vectors [K] = " + Fmt_I(nvk, 3));
    } else {
        Out(job, " => The list of [K] vectors has been augmented with [-K]");
        Out(job, "");
        Out(job, "");
        Out(job, " => Number of propagation vectors [K]+[-K] = " + Fmt_I(nvk, 3) +
                     " -> The effective number may be lower if some Ks are equivalent to -K");
    }
    const auto& codes = job.codes.Kvec[std::size_t(p - 1)].code;
    for (int v = 1; v <= nvk; ++v) {
        const auto& k = cr.Kvec[std::size_t(v - 1)];
        Out(job, " => Vector [K]: " + Fmt_I(v, 3) + Fmt_F(k[0], 8, 4) + Fmt_F(k[1], 8, 4) + Fmt_F(k[2], 8, 4) +
                     (used[std::size_t(v - 1)] ? "" : " -> Not used (eq. to a previous k-vector)"));
        // A vector without an entry in the code table is listed with zero codes.
        std::array<float, 3> c{};
        if (std::size_t(v) <= codes.size()) c = codes[std::size_t(v - 1)];
        Out(job, "          Code: " + Fmt_I(v, 3) + Fmt_F(c[0], 8, 2) + Fmt_F(c[1], 8, 2) + Fmt_F(c[2], 8, 2));
    }
}

// Prints something only for Jdi equal to 2 or -2. The sign selects the convention named in the
// heading, while the matrix is printed as stored in both cases, with the origin shift as the
// fourth column.
void WRITE_CELL_TRANSFORM(Job_State& job, int p) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    if (std::abs(ph.Jdi) != 2) return;
    Out(job, " => Transformation Matrix for Multiple Cell coordinate calculations: ");
    Out(job, ph.Jdi == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                         : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
    for (std::size_t i = 0; i < 3; ++i)
        Out(job, Fmt_F(ph.Cell_Transform[i][0], 6, 1) + Fmt_F(ph.Cell_Transform[i][1], 6, 1) +
                     Fmt_F(ph.Cell_Transform[i][2], 6, 1) + Fmt_F(ph.Cell_Origin[i], 8, 5));
}

}  // namespace Korvel

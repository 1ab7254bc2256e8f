// Reports of molecules, free atoms and molecular crystals.
#include <cctype>
#include <iostream>
#include <string>

#include "math/fixed_format.hpp"
#include "molecule_arrays.hpp"
#include "molecules.hpp"
#include "symmetry/space_group_report.hpp"
#include "math/ascii.hpp"

namespace LTCX_Molecules {

using LTCX_Atom_Lists::Atom_Type;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Joins n numbers with nothing between them, so the gap between columns comes from the width w
// alone. There is no length check: v must point to at least n floats.
std::string Fs(const float* v, int n, int w, int d) {
    std::string s;
    for (int k = 0; k < n; ++k) s += Fmt_F(v[k], w, d);
    return s;
}

// Accepts either case and looks at the first letter only. An empty type gives a blank, which falls
// through to the unknown description and the neutral column heading in Write_Molecule.
char Kind_Letter(const Molecule_Type& m) {
    return m.Coordinates_Type.empty() ? ' ' : LTCX_Ascii::Upper(m.Coordinates_Type[0]);
}

}  // namespace

void Write_Molecule(const Molecule_Type& m, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    const std::string name(Trimmed(m.Molecule_Name));
    const char kind = Kind_Letter(m);
    os << "\n\n =>  MOLECULE of name :  " << name << '\n';
    const char* description = kind == 'C'   ? "CARTESIAN COORDINATES"
                              : kind == 'F' ? "FRACTIONAL COORDINATES"
                              : kind == 'S' ? "SPHERICAL COORDINATES"
                              : kind == 'Z' ? "Z-MATRIX"
                                            : "UNKNOWN ";
    os << "            Type of Molecular description: " << description << '\n';
    os << "                          Number of atoms: " << Fmt_I(m.N_Atoms, 3) << '\n';
    const char* const codes_label = "                         Refinement codes: ";
    // The placement, its codes and the tensors have meaning only for a molecule placed in a
    // crystal, so a free molecule goes straight to its atom table.
    if (m.In_Crystal) {
        os << "         Fractional coordinates of centre: " << Fs(m.Centre.data(), 3, 11, 5) << '\n';
        os << codes_label << Fs(m.Centre_Codes.data(), 3, 11, 5) << '\n';
        // Only an exact "E" is labelled Euler; an empty code or any other is reported as polar
        // angles.
        os << (m.Rotation_Type == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                      : "   Orientation POLAR angles (PHI,THE,CHI): ")
           << Fs(m.Orientation.data(), 3, 11, 5) << " (radians:";
        // Orientation is held in degrees; the factor is pi / 180, so 90 is shown as 1.57080.
        for (float a : m.Orientation) os << Fmt_F(double(a) * 0.017453292519943295, 9, 5);
        os << ")\n";
        os << codes_label << Fs(m.Orientation_Codes.data(), 3, 11, 5) << '\n';
        // The three letters count by position, not by presence: "T S" prints the T and S tensors
        // and skips L. Bringing the text to three characters first lets the tests below index it
        // even when Thermal_Type is short or blank.
        const std::string tt = Fixed_Text(m.Thermal_Type, 3);
        if (tt[0] == 'T')
            os << "       T-tensor (T11,T22,T33,T12,T13,T23): " << Fs(m.T_Tensor.data(), 6, 11, 5) << '\n'
               << codes_label << Fs(m.T_Codes.data(), 6, 11, 5) << '\n';
        if (tt[1] == 'L')
            os << "       L-tensor (L11,L22,L33,L12,L13,L23): " << Fs(m.L_Tensor.data(), 6, 11, 5) << '\n'
               << codes_label << Fs(m.L_Codes.data(), 6, 11, 5) << '\n';
        if (tt[2] == 'S') {
            static const char* const labels[3] = {"       S-tensor             (S11,S12,S13): ",
                                                  "     + Refinement codes     (S21,S22,S23): ",
                                                  "                            (S31,S32,S33): "};
            // Each output row holds one row of the tensor followed by the codes of the same row,
            // so the middle label is a caption for the right-hand block and not a row of codes.
            for (int i = 0; i < 3; ++i)
                os << labels[i] << Fs(m.S_Tensor[i].data(), 3, 11, 5) << "     " << Fs(m.S_Codes[i].data(), 3, 11, 5)
                   << '\n';
        }
    }
    const char* heading = kind == 'C'   ? "Atom    Type        XC          YC          ZC    N1  N2  N3 "
                          : kind == 'F' ? "Atom    Type        X           Y           Z     N1  N2  N3 "
                          : kind == 'S' ? "Atom    Type    distance      Theta       Phi     N1  N2  N3 "
                          : kind == 'Z' ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 "
                                        : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ";
    const std::string indent(28, ' ');
    os << indent << heading << (m.In_Crystal ? "     Biso        Occ " : "") << '\n';
    // The loops below index several per-atom arrays with one i. If any length differs from
    // N_Atoms, n becomes 0 and both the atom rows and the centre are left out, while the count
    // printed above still shows N_Atoms.
    const bool sized = Atom_Arrays_Sized(m);
    const int n = sized ? m.N_Atoms : 0;
    for (int i = 0; i < n; ++i) {
        os << indent << Fixed_Text(m.Atom_Label[i], 20) << "  " << Fixed_Text(m.Atom_Species[i], 4)
           << Fs(m.Atom_Coords[i].data(), 3, 12, 5);
        for (int k : m.Atom_Connect[i]) os << Fmt_I(k, 4);
        if (m.In_Crystal) os << Fmt_F(m.Atom_Biso[i], 12, 5) << Fmt_F(m.Atom_Occ[i], 12, 5);
        os << '\n';
        if (!m.In_Crystal) continue;
        // A second row with the codes appears only if at least one of the five codes of this atom
        // exceeds 0.00001 in size. The sign does not matter, so a code of -1 counts as well.
        bool coded = std::abs(m.Atom_Biso_Code[i]) > 0.00001f || std::abs(m.Atom_Occ_Code[i]) > 0.00001f;
        for (float c : m.Atom_Coord_Codes[i]) coded = coded || std::abs(c) > 0.00001f;
        if (coded)
            os << std::string(40, ' ') << Fs(m.Atom_Coord_Codes[i].data(), 3, 12, 5) << std::string(12, ' ')
               << Fmt_F(m.Atom_Biso_Code[i], 12, 5) << Fmt_F(m.Atom_Occ_Code[i], 12, 5) << '\n';
    }
    // Averaging components gives a point only for Cartesian or fractional positions; a mean of
    // distances and angles would not be a centre.
    if (kind == 'C' || kind == 'F') {
        // The centre of the real atoms: dummies are neither summed nor counted.
        const char* dummy = m.In_Crystal ? "ZE" : "DU";
        Vec3<float> sum{0, 0, 0};
        int counted = 0;
        for (int i = 0; i < n; ++i) {
            // The species must equal the dummy name exactly once blanks are trimmed, in upper
            // case. With x values 0 and 3 for real atoms and 9 for a dummy, the mean is 3 / 2 =
            // 1.5.
            if (Trimmed(m.Atom_Species[i]) == dummy) continue;
            for (int k = 0; k < 3; ++k) sum[k] += m.Atom_Coords[i][k];
            ++counted;
        }
        // Guards the division when the table is empty or holds dummies only; the centre line is
        // then omitted.
        if (counted > 0) {
            for (float& v : sum) v /= float(counted);
            os << "\n\n  => Geometrical centre of molecule ( " << name << " ):" << Fs(sum.data(), 3, 10, 5) << '\n';
        }
    }
    // Printed for every molecule without consulting Has_Euler_Matrix, so a freshly reset record
    // shows three rows of zeros.
    os << "\n  => Euler Matrix of molecule ( " << name << " ):\n";
    for (const auto& row : m.Euler_Matrix) os << indent << Fs(row.data(), 3, 10, 5) << '\n';
}

void Write_Free_Atoms(std::span<const Atom_Type> atoms, int n_atoms, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    // Rows are limited to the atoms the span really holds, but the heading prints n_atoms as
    // given: a count of 5 with 3 atoms shows 5 and lists three rows. A negative count lists none.
    const int n = std::clamp(n_atoms, 0, int(atoms.size()));
    os << " \n => Number of Free Atoms: " << Fmt_I(n_atoms, 4) << "\n \n";
    os << "    " << " Atom      Chem        x/a        y/b        z/c       Occ     Biso" << '\n';
    os << "    " << std::string(68, '=') << '\n';
    for (int i = 0; i < n; ++i) {
        const Atom_Type& a = atoms[std::size_t(i)];
        // The label gets the eleven columns before the symbol, so no part of
        // a long label shows up after it.
        os << "    " << Fixed_Text(a.Label, 11) << Fixed_Text(a.Chem_Symbol, 2) << "   " << Fs(a.X.data(), 3, 11, 4)
           << Fmt_F(a.Occ, 11, 4) << Fmt_F(a.Biso, 11, 4) << '\n';
    }
}

void Write_Mol_Crys(const Molecular_Crystal_Type& crystal, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    os << "\n\n      Molecular Crystal Information  \n      ----------------------------- \n \n";
    LTCX_Crystal_Metrics::Write_Crystal_Cell(crystal.Crystal_Cell, os);
    os << " \n \n";
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(crystal.Crystal_SpG, os);
    os << " \n";
    if (crystal.N_Free > 0) {
        os << " \n";
        // Handing on the resolved stream keeps the parts of the report together, whether it goes
        // to the caller's stream or to standard output.
        Write_Free_Atoms(crystal.Free_Atoms, crystal.N_Free, &os);
        os << " \n";
    }
    // The smaller of the stated count and the stored molecules bounds the index; a zero or
    // negative N_Mol prints no molecule.
    const int n_mol = std::min<int>(crystal.N_Mol, int(crystal.Molecules.size()));
    for (int j = 0; j < n_mol; ++j) {
        os << " \n";
        Write_Molecule(crystal.Molecules[std::size_t(j)], &os);
        os << " \n";
    }
}

}  // namespace LTCX_Molecules

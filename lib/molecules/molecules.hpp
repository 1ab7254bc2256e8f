// Molecules: the molecule and molecular-crystal records, and the conversions
// of a molecule's atoms between Cartesian (C), fractional (F), spherical (S)
// and Z-matrix (Z) coordinates, with orientation matrices, reference atoms
// and Z-matrix connectivity.
//
// Every conversion has one shape: `molecule` first, a cell where the
// conversion needs one, then an optional output molecule. With an output
// molecule the input is left untouched and the output receives the result;
// without one the input is replaced. The output is cleared on entry, so after
// a refusal it holds no atoms. A conversion returns true on success; on
// failure it sets ERR_Molec and its message and returns false, leaving the
// input as it came. Conversions never clear ERR_Molec: callers that test the
// flag clear it first with Init_Err_Molec.
//
// Frames: a molecule placed in a crystal (In_Crystal) has its Centre in
// fractional coordinates and an orientation matrix Euler_Matrix that takes a
// vector of the molecule's own frame into the crystal's orthonormal frame:
//     fractional position = Centre + Orth_Cr_cel * Euler_Matrix * Cartesian.
// A Z-matrix puts atom 1 at the origin, atom 2 on +x and atom 3 in the xy
// plane with positive y.
//
// Other parts of the suite name some fields of this record differently; the
// names here hold:
//     Has_Crystal_Info = In_Crystal, Euler_Matrix_Set = Has_Euler_Matrix,
//     Has_Connectivity = Is_Connected, Orientation_Type = Rotation_Type,
//     Orientation_Angles = Orientation, Coordinates = Atom_Coords,
//     Atom_Labels = Atom_Label, Link_Atoms = Atom_Connect,
//     Coordinate_Multipliers = Atom_Coord_Codes, Biso_Multiplier =
//     Atom_Biso_Code, Occ_Multiplier = Atom_Occ_Code, the integer codes = the
//     ..._Number(s) fields, Biso/Occ = Atom_Biso/Atom_Occ, Atom_Z = Spare_Int_1.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Molecules {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Molec, ERR_Molec_Mess, Init_Err_Molec)

struct Molecule_Type {
    // Texts hold their text without trailing blanks (empty = blank), within
    // their widths: name 80, rotation and coordinate types 1, thermal type
    // 3, labels 20, species 4.
    std::string Molecule_Name;
    int N_Atoms = 0;
    bool In_Crystal = false;         // Centre, Orientation and tensors are meaningful
    bool Has_Euler_Matrix = false;   // Euler_Matrix holds the orientation
    bool Is_Connected = false;       // Atom_Connect holds a usable Z-matrix connectivity
    std::string Rotation_Type;       // "E" Euler angles, "P" polar angles
    std::string Coordinates_Type;    // "C", "F", "S" or "Z"; compared exactly
    std::string Thermal_Type;        // "TLS" by position
    Vec3<float> Centre{};
    Vec3<float> Centre_Codes{};
    Vec3<int> Centre_Numbers{};
    Vec3<float> Orientation{};
    Vec3<float> Orientation_Codes{};
    Vec3<int> Orientation_Numbers{};
    std::array<float, 6> T_Tensor{};  // T11, T22, T33, T12, T13, T23
    std::array<float, 6> T_Codes{};
    std::array<int, 6> T_Numbers{};
    std::array<float, 6> L_Tensor{};
    std::array<float, 6> L_Codes{};
    std::array<int, 6> L_Numbers{};
    Mat3<float> S_Tensor{};
    Mat3<float> S_Codes{};
    Mat3<int> S_Numbers{};
    Mat3<float> Euler_Matrix{};
    // Standard deviations of the refined values, as the refinement codes
    // give them back (0 for a value not refined).
    Vec3<float> Centre_Sigmas{};
    Vec3<float> Orientation_Sigmas{};
    std::array<float, 6> T_Sigmas{};
    std::array<float, 6> L_Sigmas{};
    Mat3<float> S_Sigmas{};

    // Per-atom arrays, atom k at index k - 1; all present with N_Atoms entries or all empty.
    std::vector<std::string> Atom_Label;
    std::vector<std::string> Atom_Species;   // its first two characters name the element
    std::vector<int> Spare_Int_1;
    std::vector<std::array<int, 2>> Spare_Int_2;
    std::vector<Vec3<float>> Atom_Coords;
    std::vector<Vec3<float>> Atom_Coord_Codes;
    std::vector<Vec3<int>> Atom_Coord_Numbers;
    std::vector<Vec3<float>> Atom_Coord_Sigmas;
    std::vector<float> Atom_Biso;
    std::vector<float> Atom_Biso_Code;
    std::vector<int> Atom_Biso_Number;
    std::vector<float> Atom_Biso_Sigma;
    std::vector<float> Atom_Occ;
    std::vector<float> Atom_Occ_Code;
    std::vector<int> Atom_Occ_Number;
    std::vector<float> Atom_Occ_Sigma;
    std::vector<int> Spare_Int_3;
    std::vector<std::array<int, 10>> Spare_Int_4;
    std::vector<std::array<int, 10>> Spare_Int_5;
    std::vector<Vec3<int>> Atom_Connect;     // N1, N2, N3 from 1; 0 for none

    bool operator==(const Molecule_Type&) const = default;
};

struct Molecular_Crystal_Type {
    int N_Free = 0;
    int N_Mol = 0;
    int Spare_Count_1 = 0;
    int Spare_Count_2 = 0;
    LTCX_Crystal_Metrics::Cell_Type Crystal_Cell{};
    LTCX_Crystallographic_Symmetry::Space_Group_Type Crystal_SpG{};
    std::vector<LTCX_Atom_Lists::Atom_Type> Free_Atoms;
    std::vector<Molecule_Type> Molecules;
};

// Releases every per-atom array and resets the record (texts blank, numbers
// 0, Euler_Matrix zero); with a positive count, sizes the arrays for it.
void Init_Molecule(Molecule_Type& molecule, std::optional<int> n_atoms = std::nullopt);
// Empties the crystal; with positive counts, gives it empty molecules and
// new free atoms.
void Init_Mol_Crys(Molecular_Crystal_Type& crystal, std::optional<int> n_free = std::nullopt,
                   std::optional<int> n_mol = std::nullopt);

// The orientation matrix Rz(p) Ry(q) Rz(r) of three angles in degrees: polar
// angles (PHI, THE, CHI) unless the code begins with "E", when they are Euler
// angles (alp, bet, gam), i.e. p = alp + 90, q = bet, r = gam - 90.
void Get_Euler_Matrix(std::string_view code, float angle_1, float angle_2, float angle_3,
                      Mat3<float>& matrix);

// Torsion of a Z-matrix atom p about the line n1-n2 against n3, in degrees
// above -180 up to 180: the IUPAC dihedral angle p-n1-n2-n3, the sign other
// programs' Z-matrices use (positive when (p - n1) . ((n2 - n1) x (n3 - n2))
// is negative), so their Z-matrices are read unmirrored.
float Zmatrix_Torsion(const Vec3<float>& p, const Vec3<float>& n1, const Vec3<float>& n2,
                      const Vec3<float>& n3);

// Chooses every atom's reference atoms (Atom_Connect) from a bond table of
// the distances within [min_distance, max_distance] (0.6 and 3.0 unless
// given; hydrogen pairs are never bonded). When some atom has no bonded atom
// before it, the atoms are renumbered once by a walk of the bond table from
// atom 1; atoms bonded to nothing go last in their present order.
bool Connectivity(Molecule_Type& molecule, std::optional<float> min_distance = std::nullopt,
                  std::optional<float> max_distance = std::nullopt);

// Moves the origin, x-axis and xy-plane atoms (default 1, 2, 3) to places 1, 2
// and 3; the others follow in their order; Atom_Connect is renumbered when the
// molecule is connected. Clears ERR_Molec on entry.
bool Fix_Reference(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr,
                   std::optional<int> origin_atom = std::nullopt,
                   std::optional<int> x_axis_atom = std::nullopt,
                   std::optional<int> xy_plane_atom = std::nullopt);
// Puts a Cartesian molecule into the frame of its reference atoms (after
// Fix_Reference): origin atom at 0, x-axis atom on +x, xy-plane atom in the
// xy plane with y > 0. `axes` receives the new axes (columns) in the old frame.
bool Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr,
                          std::optional<int> origin_atom = std::nullopt,
                          std::optional<int> x_axis_atom = std::nullopt,
                          std::optional<int> xy_plane_atom = std::nullopt,
                          Mat3<float>* axes = nullptr);

bool Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr);
bool Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr);
bool Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr);
bool Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr,
                          const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr,
                          std::optional<float> min_distance = std::nullopt,
                          std::optional<float> max_distance = std::nullopt);
bool Fractional_to_Cartesian(Molecule_Type& molecule, const LTCX_Crystal_Metrics::Cell_Type& cell,
                             Molecule_Type* out_molecule = nullptr);
bool Cartesian_to_Fractional(Molecule_Type& molecule, const LTCX_Crystal_Metrics::Cell_Type& cell,
                             Molecule_Type* out_molecule = nullptr);
bool Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr);
bool Fractional_to_Spherical(Molecule_Type& molecule, const LTCX_Crystal_Metrics::Cell_Type& cell,
                             Molecule_Type* out_molecule = nullptr);
bool Fractional_to_Zmatrix(Molecule_Type& molecule, const LTCX_Crystal_Metrics::Cell_Type& cell,
                           Molecule_Type* out_molecule = nullptr);
bool Spherical_to_ZMatrix(Molecule_Type& molecule, Molecule_Type* out_molecule = nullptr,
                          const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr);
bool Zmatrix_to_Fractional(Molecule_Type& molecule, const LTCX_Crystal_Metrics::Cell_Type& cell,
                           Molecule_Type* out_molecule = nullptr);
bool Spherical_to_Fractional(Molecule_Type& molecule, const LTCX_Crystal_Metrics::Cell_Type& cell,
                             Molecule_Type* out_molecule = nullptr);

// The atoms of a copy of the molecule, converted to the requested type ("C",
// "F", "S" or "Z": the first letter of coord_type after leading blanks, in
// either case; "F" when absent). Conversions to or from fractional
// coordinates need the cell. The list is empty after a failure.
bool Molecule_to_Atom_List(const Molecule_Type& molecule, LTCX_Atom_Lists::Atom_List_Type& atom_list,
                           std::optional<std::string_view> coord_type = std::nullopt,
                           const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr);
// The free atoms, then the atoms of every molecule placed in the crystal, in
// fractional coordinates. After a failing molecule the list holds what was
// filled before it (N_Atoms counts those records).
bool Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Type& crystal,
                                    LTCX_Atom_Lists::Atom_List_Type& atom_list);

// The chemical formula ("H2O1": elements in the order of the element table,
// every count written) cut to the length of `formula`, and the weight. The
// element of an atom comes from its symbol or species by one rule
// (Get_Element_Z); an atom of no known element is not counted.
void Get_Formula_Atom_List(const LTCX_Atom_Lists::Atom_List_Type& atom_list, std::string& formula,
                           float* weight = nullptr);
void Get_Formula_Molcrys(const Molecular_Crystal_Type& crystal, std::string& formula, float* weight = nullptr);
void Get_Formula_Molecule(const Molecule_Type& molecule, std::string& formula, float* weight = nullptr);

// One atom between Z-matrix (distance to a, angle at a towards b, torsion
// against c, as Zmatrix_Torsion) and Cartesian coordinates. Placing is
// false, with the output unchanged, when the reference atoms coincide or lie
// on one line. Measuring is false, with the output unchanged, only when the
// atom or b coincides with a; when the atom, a and b, or a, b and c, lie on
// one line, there is no plane to measure the torsion from, and it is 0.
bool Zmatrix_Atom_to_Cartesian(const Vec3<float>& z_coords, Vec3<float>& xyz, const Vec3<float>& atom_a,
                               const Vec3<float>& atom_b, const Vec3<float>& atom_c);
bool Cartesian_Atom_to_Zmatrix(Vec3<float>& z_coords, const Vec3<float>& xyz, const Vec3<float>& atom_a,
                               const Vec3<float>& atom_b, const Vec3<float>& atom_c);

// One MOLE or MOLEX block. From lines held in memory (numbered from 1),
// examined from `first_line` to `last_line`; on return first_line is the last
// line read (last_line + 1 when no header was found).
bool Read_Molecule_Lines(std::span<const std::string> lines, int& first_line, int last_line,
                         Molecule_Type& molecule);
// From the present position of a text stream, left after the last line read.
bool read_molecule(std::istream& in, Molecule_Type& molecule);
// The ATOM instruction and the free atoms after it, into atoms[0 .. n_free-1].
bool Read_Free_Atoms(std::istream& in, std::span<LTCX_Atom_Lists::Atom_Type> atoms, int& n_free);

// Reports; standard output when no stream is given.
void Write_Molecule(const Molecule_Type& molecule, std::ostream* out = nullptr);
void Write_Free_Atoms(std::span<const LTCX_Atom_Lists::Atom_Type> atoms, int n_atoms, std::ostream* out = nullptr);
void Write_Mol_Crys(const Molecular_Crystal_Type& crystal, std::ostream* out = nullptr);

}  // namespace LTCX_Molecules

// A space group saved into a binary stream and read back without rebuilding
// it: one item of the structure and map-input files of the refinement and
// Fourier programs, which open the files in binary mode and write their own
// items around it.
//
// Layout: integers 4-byte little-endian, reals IEEE single little-endian,
// logicals 4 bytes (-1 true, 0 false; the lowest bit is read), texts
// blank-padded to their field widths, nothing between the items:
//   IT_Number, HM_Symbol(20), Hall_Symbol(16), Crystal_System(12),
//   Laue_Class(5), Point_Group(5), Setting_Code(5), Setting_Text(90),
//   Is_Hexagonal, Lattice_Type(1), Lattice_Symbol(2), Num_Lattice N,
//   N x (x,y,z) of Latt_trans, Bravais_Text(51), Centre_Text(80),
//   Centre_Code, Centre_Coord(3), Num_Ops, Multiplicity M, Num_Gen,
//   M x (Rotation column by column, Translation, SymopSymb(50)),
//   Asym_Unit (lower x,y,z then upper x,y,z), Num_Orbits W,
//   W x (Num_Points P, Representative(40), P x Orbit_Texts(40)).
// Not kept: Gen_Hall_Symbol and the site symbols (blank after reading). The
// multiplicity of a Wyckoff position is Num_Points times Num_Lattice and is
// restored from them.
#pragma once

#include <istream>
#include <ostream>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Appends the record at the stream's position. A record whose arrays do not
// hold their counts (SymOp or SymopSymb shorter than Multiplicity,
// Latt_trans not Num_Lattice vectors, more orbits or points than the record
// holds) is refused through ERR_Symm and nothing is written; a failing
// stream shows in its own state. True when the whole record was written.
bool Write_Bin_SpaceGroup(const Space_Group_Type& spg, std::ostream& out);

// Reads a record from the stream's position into a fresh spg. ok is false
// when the stream ends or fails inside the record, a count is negative or
// beyond the record's room (centring vectors, operators, orbits, points),
// Num_Ops and Multiplicity disagree, Centre_Code is outside 0..2 or a
// rotation entry is beyond Max_Rotation_Entry; spg then keeps what was read
// up to there, and ERR_Symm says what went wrong.
void Read_Bin_SpaceGroup(Space_Group_Type& spg, std::istream& in, bool& ok);

}  // namespace LTCX_Crystallographic_Symmetry

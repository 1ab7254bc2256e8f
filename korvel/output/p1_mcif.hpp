// The P1 magnetic CIF of a propagation-vector phase and the pieces of its
// magnetic cell, which the domain scene files and the tests share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/moment_helpers.hpp"

namespace Korvel {

struct Job_State;
struct Phase_Entry;

// The propagation vectors a phase uses: Nvk, or Nvk / 2 when it was given
// negative (each vector stored with its opposite).
int Used_Propagation_Vectors(const Phase_Entry& pe);
// Per axis the smallest f in 1..8 with f k integer over the first `used`
// vectors (1 when none is).
std::array<int, 3> Magnetic_Cell_Multipliers(const std::vector<LTCX_Math::Vec3<float>>& k, int used);
// The lattice translations of an m1 x m2 x m3 cell, each followed by its
// centrings (lattice letter P, A, B, C, I, R, F).
std::vector<Vec3f> Magnetic_Cell_Translations(char lattice, const std::array<int, 3>& m);
// Clears keep[j] when a kept earlier entry has the site of entry j (one
// point of an atom's orbit in one cell); entries of No_Site stay.
inline constexpr std::uint64_t No_Site = ~std::uint64_t{0};
void Remove_Duplicate_Sites(const std::vector<std::uint64_t>& site, std::vector<char>& keep);
// "MFE3" -> "Fe", "JCE3" -> "Ce", "MN" -> "Mn".
std::string Mcif_Type_Symbol(std::string_view typ);

// Every atom of the magnetic cell of phase ph (positions in the magnetic
// cell, moments along the cell axes, the atom each came from), in atom,
// operator, translation order; keep cleared for the duplicates and, with a
// MULTCELL vector, for positions outside the cell. False when the cell asked
// for would hold an unreasonable number of atoms.
struct P1_Cell {
    std::array<int, 3> m{1, 1, 1};
    std::vector<Vec3f> x, moment;
    std::vector<int> atom;
    std::vector<char> keep;
};
bool P1_Magnetic_Cell(const Job_State& job, int ph, const int* multcell, P1_Cell& out);

}  // namespace Korvel

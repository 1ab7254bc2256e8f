// Lattice centring: the module's lattice state (letter, index, centring
// vectors of the last lattice set), the conventional centring vectors, and
// the routines that read a lattice letter, complete and name a set of
// centring vectors and recognise lattice translations.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

inline constexpr int Max_Lattice_Vectors = 192;

// Lattice state of the last lattice set (by Latsym). A caller that needs the
// lattice of a particular group reads it from that group's record.
inline std::string Lat_Ch = " ";  // P, A, B, C, I, R, F or Z
inline int Inlat = 0;             // 1 P, 2 A, 3 B, 4 C, 5 I, 6 R, 7 F, 8 Z
inline int Nlat = 0;              // vectors in Lat_Tr, the null vector included
inline std::array<Vec3<float>, Max_Lattice_Vectors> Lat_Tr{};

// Bravais texts by Inlat (element 0 unused), 51 characters each.
extern const std::array<std::string, 9> Lattice_Texts;

// A counted set of centring vectors.
struct Lattice_Centring_Type {
    int N = 0;
    bool Set = false;
    bool Four_Rows = false;                 // a fourth component per vector, kept zero
    std::vector<std::array<float, 4>> LTr;  // N vectors
};

// The centring vectors of a conventional lattice letter (P A B C I R F),
// null vector first; empty for any other letter.
std::vector<Vec3<float>> Conventional_Centring(char letter);

// Reads the lattice letter at the front of a lattice, H-M or Hall symbol
// (a leading "-" is skipped) and sets the lattice state; "Z" (or "X") takes
// the user vectors latc.
void Latsym(std::string_view symb);
void Latsym(std::string_view symb, int numl, std::span<const Vec3<float>> latc);

// Completes the given vectors latc[0..l-1] into the group of centring
// translations they generate (each reduced into [0,1), without the null
// vector), stores it in latc and names its lattice (P, A, B, C, I, R, F or
// Z). When the set needs more room than latc has, ERR_Symm is set and the
// vectors that fit are kept.
void Get_Centring_Vectors(int& l, std::span<Vec3<float>> latc, std::string& lattyp);

// True when v is a lattice translation of the lattice letter lat. The
// explicit form takes the centring vectors of the group in question (null
// vector included, as in Space_Group_Type::Latt_trans), which a "Z" lattice
// needs; the short form reads the module state for "Z".
bool Lattice_Trans(const Vec3<float>& v, std::string_view lat, std::span<const Vec3<float>> centring);
bool Lattice_Trans(const Vec3<float>& v, std::string_view lat);

// Names the lattice of l centring vectors (null vector not counted): strictly
// (a set whose vectors do not generate a conventional lattice is "Z") and
// leniently (the largest conventional lattice among the vectors; never "Z").
void Get_Lattice_Type(int l, std::span<const Vec3<float>> latc, std::string& lattyp);
void Max_Conv_Lattice_Type(int l, std::span<const Vec3<float>> latc, std::string& lattyp);

void Allocate_Lattice_Centring(Lattice_Centring_Type& latt, int n, bool four_rows = false);

}  // namespace LTCX_Crystallographic_Symmetry

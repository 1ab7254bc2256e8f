// Superspace groups: the (3+D)-dimensional symmetry groups of structures
// modulated by D propagation vectors, magnetic ones included (operators with
// time inversion). Operators are exact augmented matrices of rationals of
// order n = 3 + D + 1 acting on column vectors, the translation in the last
// column: x'(i) = sum_j Mat(i, j) x(j) + Mat(i, n - 1) (indices from 0).
//
// The module keeps the library's error convention with its own flag and a
// 180-character message; there is no reset routine: the entry routines (the
// parser, the closure, the group set-up, the intersection writer) clear both
// when they start. No routine keeps work storage between calls; the error
// state is the one thing they share, so the routines that set it (the
// parser, the closure and set-up, the intersection) run on one thread at a
// time, while the reflection and absence routines may run on several.
//
// Nothing in the refinement program calls this module.
#pragma once

#include <complex>
#include <cstdint>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"
#include "math/rational.hpp"
#include "math/rational_matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Math::Matrix;
using LTCX_Math::Vec3;
using LTCX_Rational::Rational;
using LTCX_Rational::Rational_Matrix;

// Module error state (no reset routine: see above).
inline constexpr std::size_t ERR_SSG_Length = 180;
inline bool ERR_SSG = false;
inline std::string ERR_SSG_Mess = std::string(ERR_SSG_Length, ' ');

// One superspace operator: Time +1, or -1 for a primed operator.
struct SSG_Operator_Type {
    int Time = 1;
    Rational_Matrix Mat;  // n x n, unallocated (0 x 0) by default
};

// Texts hold no trailing blanks. The arrays are empty when unallocated.
struct SuperSpaceGroup_Type {
    bool Standard_Setting = false;
    std::string SSG_Symbol;
    std::string SSG_Bravais;
    std::string SSG_NLabel;
    std::string Parent_Spg;
    std::string Trn_From_Parent;
    std::string Trn_To_Standard;
    std::string Centre;
    std::string SPG_Lat;
    int MagType = 0;  // 1 no primed operator; 3 primed, no anti-centring; 4 anti-centring vectors
    int D = 0;
    int Parent_Num = 0;
    int Bravais_Num = 0;
    int Num_Lat = 0;    // centring vectors, the null vector included
    int Num_aLat = 0;   // anti-centring vectors
    int Centred = 0;    // 0 centre off the origin, 1 acentric, 2 centre at the origin
    int NumOps = 0;     // reduced set, first in SymOp (set by whoever builds the group)
    int Multip = 0;     // operators in SymOp
    std::vector<int> Time_Inv;
    Rational_Matrix Latt_Trans;   // (3+D) x Num_Lat, column 0 the null vector
    Rational_Matrix aLatt_Trans;  // (3+D) x Num_aLat
    std::vector<Rational> Centre_Coord;
    std::vector<SSG_Operator_Type> SymOp;
    std::vector<std::string> SymOp_Symb;
};

// One reflection of a superspace reflection list.
struct SREFLECT_TYPE {
    std::vector<int> H;  // h, k, l, m1, ..., m_nq
    int Mult = 0;
    float S = 0.0f;      // sin(theta)/lambda
    int Kind = 0;        // 0 nuclear only, 1 magnetic only, 2 both
};

// ---------------------------------------------------------------------------
// Records and operator algebra

// M becomes the n x n identity; nothing is written for n <= 0.
void Identity_Matrix_C(int n, Matrix<std::complex<double>>& M);
void Identity_Matrix_sp(int n, Matrix<float>& M);
void Identity_Matrix_dp(int n, Matrix<double>& M);
void Identity_Matrix_I(int n, Matrix<int>& M);
void Identity_Matrix_Rat(int n, Rational_Matrix& M);
inline void Identity_Matrix(int n, Matrix<std::complex<double>>& M) { Identity_Matrix_C(n, M); }
inline void Identity_Matrix(int n, Matrix<float>& M) { Identity_Matrix_sp(n, M); }
inline void Identity_Matrix(int n, Matrix<double>& M) { Identity_Matrix_dp(n, M); }
inline void Identity_Matrix(int n, Matrix<int>& M) { Identity_Matrix_I(n, M); }
inline void Identity_Matrix(int n, Rational_Matrix& M) { Identity_Matrix_Rat(n, M); }

// A after B (B applied first), translations in [0, 1), Time multiplied.
SSG_Operator_Type SSG_Operator_Product(const SSG_Operator_Type& A, const SSG_Operator_Type& B);
inline SSG_Operator_Type operator*(const SSG_Operator_Type& A, const SSG_Operator_Type& B) {
    return SSG_Operator_Product(A, B);
}
// Every translation component brought into [0, 1) (1 becomes 0, so an
// operator has one form only).
void Reduce_SSG_Translations(Rational_Matrix& Mat);
// Ops becomes N operators (N < 0 counts as 0) of (D+4) x (D+4) zero
// matrices with Time +1.
void Allocate_SSG_Operators(int D, int N, std::vector<SSG_Operator_Type>& Ops);

// ---------------------------------------------------------------------------
// Symbols

// The symbol of an operator ("xyz" or no style: x,y,z,t,u,...; "x1x2x3":
// x1,...,x10) with ",Time" appended when Time is given, or, with the style
// "abc", the transformation form a,b,c;0,0,0.
std::string Get_SSymb_From_Mat(const Rational_Matrix& Mat, std::string_view Style = {},
                               std::optional<int> Time = std::nullopt);

// Reads a symbol (or a transformation in the "abc" form) into Mat, whose
// order n the caller chose (Mat is n x n on entry). Failures set ERR_SSG
// (cleared on entry) and return false; a singular or non-integer
// determinant is reported with the matrix and Time filled.
bool Get_SMat_From_SSymb(std::string_view Symb, Rational_Matrix& Mat, int* Time = nullptr);

// ---------------------------------------------------------------------------
// Groups from generators

// Largest table of Set_SSG_From_Gen.
inline constexpr int SSG_Max_Order = 4096;

// Closes Ops[0..Ngen) (Ops[0] the identity) under multiplication, appending
// new products, at most Ops.size() operators in all; Order receives the
// count. Table, when given, becomes Order x Order: Table(i, j) the position
// (from 1) of Ops(i) Ops(j). A product that does not fit sets ERR_SSG with
// the Max_Order message; Order is then Ops.size().
void Gen_SSG_Operators(int Ngen, std::vector<SSG_Operator_Type>& Ops, int& Order,
                       Matrix<int>* Table = nullptr);

// The group of the generators (all of one order n): operators and their
// symbols, centre, centring and anti-centring vectors, magnetic type. A
// generation error is written on out (" => ERROR !  ...") and left in
// ERR_SSG; the group then holds only Standard_Setting and D.
void Set_SSG_From_Gen(int Ngen, std::span<const SSG_Operator_Type> Gen, SuperSpaceGroup_Type& SSG,
                      Matrix<int>* Table = nullptr, std::ostream& out = std::cout);

// ---------------------------------------------------------------------------
// Intersection of space groups

// The space group of the operators every group of SpG holds (rotation and
// translation modulo lattice translations compared exactly), with the trace
// of the comparisons on out. More than 192 operators set ERR_SSG.
void Set_Intersection_SPGt(std::span<const Space_Group_Type> SpG, Space_Group_Type& SpG_Out,
                           std::ostream& out = std::cout);

// The groups G_k,-k of the propagation vectors Kv (at least one) in SpG,
// each written in full, and the group common to them all.
void Write_Intersection_Gk(const Space_Group_Type& SpG, std::span<const Vec3<float>> Kv,
                           std::ostream& out = std::cout);

// ---------------------------------------------------------------------------
// Reports

void Write_SuperSpaceGroup(const SuperSpaceGroup_Type& SSG, std::ostream& out = std::cout, bool Full = false,
                           bool X1X2X3 = false);
void Write_SSG_Operator(const SSG_Operator_Type& Op, std::ostream& out = std::cout);

// ---------------------------------------------------------------------------
// Reflections

// sin(theta)/lambda of h (h, k, l, m1, ...): with QVec (column i the q-vector
// i, NQ of them) the satellite indices add m_i q_i.
float Sinthl_SSG(std::span<const int> h, const Cell_Type& Cell, std::optional<int> NQ = std::nullopt,
                 std::span<const Vec3<float>> QVec = {});
// a(i) = b(i) for every i of a.
bool Hkl_Equal_SSG(std::span<const int> a, std::span<const int> b);
// k is h.M of an operator of the reduced set (with Friedel true, or -h.M).
bool Hkl_Equiv_SSG(std::span<const int> h, std::span<const int> k, const SuperSpaceGroup_Type& Group,
                   std::optional<bool> Friedel = std::nullopt);
int Hkl_Mult_SSG(std::span<const int> h, const SuperSpaceGroup_Type& Group, bool Friedel);

// Optional arguments of Gen_SSG_Reflections: satellites only when NQ,
// Max_Harm and QVec are all given.
struct SSG_Reflection_Options {
    std::optional<int> NQ;
    std::span<const int> Max_Harm;         // NQ entries
    std::span<const Vec3<float>> QVec;     // NQ q-vectors
    std::span<const float> SMax_Sat;       // NQ limits; empty: SMax for all
    bool Sort_S = false;
    const SuperSpaceGroup_Type* Group = nullptr;
    bool Merge_Equiv = false;
};

// Longest list Gen_SSG_Reflections builds; beyond it the list is cut and
// the cut reported.
inline constexpr std::int64_t SSG_Max_Reflections = 20'000'000;

// The main reflections with s <= SMax and the satellites of every main index
// vector with |m_i| <= Max_Harm(i) and s within the limit of each q-vector
// they involve; absent ones dropped and reported on out; the null reflection
// removed; optionally sorted by s and merged.
void Gen_SSG_Reflections(const Cell_Type& Cell, float SMax, int& Num_Ref, std::vector<SREFLECT_TYPE>& Reflex,
                         const SSG_Reflection_Options& opt = {}, std::ostream& out = std::cout);

// ---------------------------------------------------------------------------
// Absences

// Some centring vector (columns 1.. of Latt_Trans) gives h.t off an integer.
bool Hkl_Lat_Absent_SSG(std::span<const int> h, const Rational_Matrix& Latt_Trans, int Num_Lat);
// Some operator fixing h (h.M = h) gives h.t more than 0.0002 off an integer.
bool Hkl_Absent_SSG(std::span<const int> h, const SuperSpaceGroup_Type& Group);
// The magnetic reflection h is absent: MagType 2 always; 4 unless some
// anti-centring vector gives h.t half-integral; 1 and 3 when the sum of
// Time det(R) R exp(2 pi i h.t) over the operators fixing h (R the 3 x 3
// block) is the zero matrix; any other type never.
bool MH_ABSENT_SSG(std::span<const int> h, const SuperSpaceGroup_Type& Group);

}  // namespace Korvel::KV_SUPERSPACEGROUPS

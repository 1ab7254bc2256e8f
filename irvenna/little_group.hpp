// The little group G_k of a propagation vector and its irreducible
// representations (Zak's method): the space group from a symbol or from
// generators, its coset representatives with respect to the lattice
// translations, the elements of G_k along a chain of normal subgroups, and
// the irreps built along that chain by extension and induction.
//
// Every routine that can fail returns false, with state.ERR_Irvenna set and
// state.ERR_Irvenna_Mess naming the condition; a failed call hands nothing
// over to the representation tables and leaves Analysis_SpG as it was.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "irvenna/irvenna_state.hpp"

namespace Irvenna {

// ---- space group, generators, coset representatives ----

// The 1-based positions of c in text, in increasing order; count is the
// number found (positions beyond the list's length are counted, not stored).
void Char_Positions(std::string_view text, char c, int& count, std::span<int> positions);

// Builds state.Analysis_SpG from the group text (a list of generators
// separated by ";" when gen_list; else the symbol in mode "ITC" when given;
// else the text with the force-Hall option), writes the full group report to
// the run's output, and the generators, the inversion appended by centring
// code, as state.Gen_Records.
bool Get_SpG_Generators(Irvenna_State& state, std::ostream& unit, std::string_view group_text, bool gen_list,
                        std::optional<std::string_view> symbol = std::nullopt);

// The coset representatives of the space group in state.Coset_Ops (count in
// state.Num_Coset_Ops) and their table on the unit.
bool Get_Coset_Reps(Irvenna_State& state, std::ostream& unit, std::string_view group_text, bool gen_list,
                    std::optional<std::string_view> symbol = std::nullopt);

// Extends the group in positions 1 to n - 1 of target by the element at
// position pos of source (position p at [p - 1]; the lists may be the same,
// the generator is copied first); n becomes the next free position. Full:
// the group would outgrow the list; Overflow: a translation of a product
// would overflow.
enum class Extend_Status { Ok, Full, Overflow };
Extend_Status Extend_Group(std::span<const Seitz> source, int pos, std::span<Seitz> target, int& n);
// The same with the generator given as a record.
Extend_Status Extend_Group(Seitz generator, std::span<Seitz> target, int& n);

// ---- little group and irreps ----

// mod(k.(t_a - t_b), 24) in 24ths of a turn, in [0, 24); a value within
// 1e-4 below 24 is 0.
float Translation_Phase(const LTCX_Math::Vec3<float>& k, const Seitz& a, const Seitz& b);

// Whether the coset representative keeps k modulo the reciprocal lattice
// of the centred cell named by the upper-case lattice symbol: d = k R - k
// within 1e-4 of integers h, and h a vector of that lattice.
bool In_Little_Group(const LTCX_Math::Vec3<float>& k, const Seitz& op, std::string_view lattice_symbol);

// The little group of k and its irreps, reported on the unit and handed
// over to state.tables. label: the k point's name (two characters shown).
bool Calc_Irreps_Gk(Irvenna_State& state, std::ostream& unit, const LTCX_Math::Vec3<float>& k,
                    std::string_view label, std::string_view group_text, bool gen_list,
                    std::optional<std::string_view> symbol = std::nullopt);

// The irreps of the little group held in state.Gk_Ops along the chain of
// state.Gen_Pos: n generators (at least 1), order N of G_k. order: the
// number of elements laid out (N, or 1 for the trivial group).
bool Irreps_Little_Group(Irvenna_State& state, const LTCX_Math::Vec3<float>& k, int n, int N, int& order);

// Modulus and phase (24ths of a turn) of a complex value.
Mod_Phase Complex_To_Mod_Phase(std::complex<float> z);

// The first non-zero element (a, b) of U^q (from 1) and its phase psi.
struct Extension_Lead {
    int a = 1, b = 1;
    float psi = 0.0f;
};
// The matrix U with D(g^-1 h g) = U^-1 D(h) U over the earlier generators
// for irrep r of slot L (dimension d <= 3) and q = the index; returns U in
// state.ext.Ext_Mod / Ext_Phase, and the lead element of U^q.
bool Extension_Matrix(Irvenna_State& state, int prev_generators, int d, int r, int L, int q,
                      Extension_Lead& lead);

// Row-echelon form of an equations x variables complex system by scaled
// partial pivoting and back substitution; the rank and the pivot column of
// each pivot row (from 1).
void Row_Echelon_Complex(Extension_Work& w, int equations, int variables, int& rank);

// The first null vector of the reduced system, normalised on its first d
// entries, written into the leading d x d block of the system as U
// (U(p, q) at system[p - 1][q - 1]); returns d, or 0 when the system has no
// free variable.
int Null_Vector_Matrix(Extension_Work& w, int variables, int rank);

// ---- representations read from the input ----

// The report of the operators and irreps of the input's LITTLE_GROUP,
// FULL_GROUP_IR or EXTENDED_LITTLE_GROUP block (state.Input_Lines).
bool Report_Read_Irreps(Irvenna_State& state, std::ostream& unit, const LTCX_Math::Vec3<float>& k,
                        std::string_view label, std::string_view symbol);

}  // namespace Irvenna

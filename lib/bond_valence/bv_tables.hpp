// Built-in tables of the bond-valence module: the classic bond-valence
// parameters of 246 cations, the soft bond-valence parameters of 168
// cations (each for the 14 anions of BV_Anion_List, in that order) and the
// properties of 183 ions.
//
// Each table is "absent" (an empty span) until its Set_ routine runs and
// "present" afterwards; the rows are constants built once per process, so a
// rebuild costs nothing and never moves a row. Symb holds the species symbol
// without trailing blanks ("B+3", "FE+3"); lookups compare it exactly.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace LTCX_BV_Tables {

inline constexpr int Num_BV_Anions = 14;
inline constexpr int Num_BV_Param = 246;
inline constexpr int Num_Soft_BVS = 168;
inline constexpr int Num_Atomic_Properties = 183;

template <class T>
using Per_Anion = std::array<T, Num_BV_Anions>;

// d0 (R0) and B0 of s = exp((d0 - d)/B0); an empty slot has R0 0, B0 0.37
// and source 0.
struct BV_Param_Type {
    std::string Symb;
    Per_Anion<float> R0{};
    Per_Anion<float> B_Par{};
    Per_Anion<int> Ref_Num{};  // index into BV_References
};

// An empty slot has every value 0.
struct Soft_BVS_Par_Type {
    std::string Symb;
    Per_Anion<float> R0{};
    Per_Anion<float> B_Par{};   // softness b, angstrom
    Per_Anion<float> Nc{};      // mean coordination number, 0 where none is known
    Per_Anion<float> Cutoff{};  // angstrom
    Per_Anion<int> Ref_Num{};
};

struct Atomic_Properties_Type {
    int Z = 0;  // 1 for H+1, HX+1, D+1; -1 for NH+1 (ammonium) and DU-1 (dummy)
    std::string Symb;
    int Oxidation_State = 0;
    int Element_Valence = 0;
    float Atomic_Mass = 0;
    int Quantum_N = 0;
    int Group_Number = 0;  // 1 to 8; 0 for La to Yb, Th, U
    int Block_Kind = 0;    // 0 H and pseudo-ions, 1 main group, 2 transition, 3 f block
    float Ion_Radius = 0;  // angstrom
    float Softness = 0;    // 1/eV; 0.99999 where none is known
};

inline std::span<const BV_Param_Type> BV_Param_Table;
inline std::span<const Soft_BVS_Par_Type> Soft_BVS_Table;
inline std::span<const Atomic_Properties_Type> Atomic_Properties_Table;

void Set_BV_Param_Table();
void Remove_BV_Param_Table();
void Set_Soft_BVS_Table();
void Remove_Soft_BVS_Table();
void Set_Atomic_Properties_Table();
void Remove_Atomic_Properties_Table();

// Row (1 to the row count) whose Symb equals the trimmed symbol, 0 when
// none does; reads the built-in rows whether the view is present or not.
int Find_BV_Param_Row(std::string_view Symbol);
int Find_Soft_BVS_Row(std::string_view Symbol);
int Find_Atomic_Properties_Row(std::string_view Symbol);

// Ion_Radius of the ion, 0 when it is not in the table; a radius below 0.01
// becomes 1.0. Builds the table when it is absent.
void Get_Ion_Radius(std::string_view Symbol, float& Radius);

}  // namespace LTCX_BV_Tables

// The records of magnetic symmetry: a magnetic space group (BNS and OG
// settings, lattice and anti-translations, operators with time reversal) and
// a magnetic structure described by propagation vectors.
//
// They stand on this floor, beside the other symmetry records, because the
// symmetry reports and the reflection routines of the crystal library read
// them; the magnetic library builds them. Header-only, in the magnetic
// library's namespace. Text fields follow the records rule of the library:
// trimmed, never longer than their width.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Magnetic_Symmetry {

using LTCX_Crystallographic_Symmetry::Magnetic_Operator_Type;
using LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type;
using LTCX_Math::Vec3;

// Operator order: operator 1 is the identity; the listed operators come
// first, then the same list shifted by each further centring vector.
struct Magnetic_Space_Group_Type {
    int Shubnikov_Number = 0;      // 1..1651 in the magnetic space-group database
    std::string BNS_Number;        // 15
    std::string OG_Number;         // 15
    std::string BNS_Symbol;        // 34
    std::string OG_Symbol;         // 34
    std::string Mag_Point_Group;   // 34
    int MagType = 0;               // 1..4: 2 grey, 4 with anti-translations
    int Parent_Number = 0;
    std::string Parent_Symbol;     // 20
    bool Standard_Setting = false;
    bool MCIF_Symbols = false;
    bool Magnetic_Cell = true;
    bool Moment_Constraints = false;
    std::string Trans_To_Parent, Trans_From_Parent;      // 80, "a,b,c;0,0,0"
    std::string Trans_To_Standard, Trans_From_Standard;  // 80
    std::string Crystal_System;    // 12
    std::string Lattice_Type;      // 3
    std::string Lattice_Symbol;    // 4
    int Num_Lat = 0;               // centring vectors, the zero vector counted
    int Num_aLat = 0;              // anti-translations
    std::vector<Vec3<float>> Latt_trans;   // Num_Lat vectors, the first the zero vector
    std::vector<Vec3<float>> aLatt_trans;  // Num_aLat vectors
    std::string Centrosymmetry;    // 80
    int Centred = 0;               // as Space_Group_Type: 1 acentric, 2 -1 at the origin, 0 -1 at Centre_At
    Vec3<float> Centre_At{};
    int NumOps = 0;                // reduced set
    int Multip = 0;                // operators stored
    int Num_Gen = 0;
    int Num_Kvec = 0;
    int Num_Irreps = 0;
    std::vector<int> Irrep_Dim, Small_Irrep_Dim, Irrep_Modes_Number;  // Num_Irreps each
    std::vector<std::string> Irrep_Id;         // 15
    std::vector<std::string> Irrep_Direction;  // 20
    std::vector<std::string> Irrep_Action;     // 20
    std::vector<std::string> Kvec_Label;       // 15, Num_Kvec
    std::vector<Vec3<float>> Kvec;             // Num_Kvec
    std::vector<std::string> SymopSymb;        // 40, Multip
    std::vector<Symmetry_Operator_Type> SymOp;
    std::vector<std::string> MSymopSymb;       // 40, "u,v,w" or "mx,my,mz"
    std::vector<Magnetic_Operator_Type> MSymOp;
    friend bool operator==(const Magnetic_Space_Group_Type&, const Magnetic_Space_Group_Type&) = default;
};

// A magnetic structure by propagation vectors and representations.
struct MagSymm_k_Type {
    static constexpr int Max_Kvec = 12, Max_Lat = 4, Max_Irreps = 4, Max_Basis = 12, Max_Ops = 48;
    std::string Model_Name = "Unnamed Model";  // 31
    std::string Coef_Frame = "Crystal_Frame";  // 15
    std::string BNS_Number, OG_Number;         // 15
    std::string BNS_Symbol, OG_Symbol;         // 34
    int MagType = 0;
    int Parent_Number = 0;
    std::string Parent_Symbol;                 // 20
    std::string Lattice_Type = "P";            // 1
    int Num_Irreps = 0;
    int Num_Mag_Ops = 0;
    int Centred = 1;
    int Mag_Centred = 1;
    int Num_Kvec = 0;
    std::array<Vec3<float>, Max_Kvec> Kvec{};
    int Num_Lat = 1;
    std::array<Vec3<float>, Max_Lat> Latt_trans{};
    int NumOps = 0;
    int Multip = 0;
    std::array<int, Max_Irreps> Num_Basis{};
    std::array<std::array<int, Max_Irreps>, Max_Basis> Icomp{};  // [function][representation]
    // Basf[representation][operator][function][component]
    std::vector<std::complex<float>> Basf = std::vector<std::complex<float>>(3 * Max_Basis * Max_Ops * Max_Irreps);
    std::vector<std::string> SymopSymb;
    std::vector<Symmetry_Operator_Type> SymOp;
    std::vector<std::string> MSymopSymb;        // [operator * Num_Mag_Ops + j]
    std::vector<Magnetic_Operator_Type> MSymOp;  // [operator * Num_Mag_Ops + j]

    std::complex<float>& basf(int component, int function, int op, int irrep) {
        return Basf[((std::size_t(irrep) * Max_Ops + op) * Max_Basis + function) * 3 + component];
    }
    friend bool operator==(const MagSymm_k_Type&, const MagSymm_k_Type&) = default;
};

// Resets the numbers, symbols, flags and transformation texts of a group
// (MCIF_Symbols true, Magnetic_Cell false); arrays and other counts stay.
inline void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& g) {
    g.Shubnikov_Number = 0;
    g.BNS_Number.clear();
    g.OG_Number.clear();
    g.BNS_Symbol.clear();
    g.OG_Symbol.clear();
    g.MagType = 0;
    g.Parent_Number = 0;
    g.Parent_Symbol.clear();
    g.Standard_Setting = false;
    g.MCIF_Symbols = true;
    g.Magnetic_Cell = false;
    g.Moment_Constraints = false;
    g.Trans_To_Parent.clear();
    g.Trans_From_Parent.clear();
    g.Trans_To_Standard.clear();
    g.Trans_From_Standard.clear();
    g.Multip = 0;
    g.Num_Kvec = 0;
}

// Gives every non-array field its default and zeroes Icomp and Basf; the
// operator arrays are neither released nor allocated.
inline void INIT_MAGSYMM_K_TYPE(MagSymm_k_Type& m) {
    MagSymm_k_Type fresh;
    fresh.SymopSymb.swap(m.SymopSymb);
    fresh.SymOp.swap(m.SymOp);
    fresh.MSymopSymb.swap(m.MSymopSymb);
    fresh.MSymOp.swap(m.MSymOp);
    m = std::move(fresh);
}

}  // namespace LTCX_Magnetic_Symmetry

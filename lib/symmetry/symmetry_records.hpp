// The records of crystallographic symmetry: operators, magnetic operators,
// special positions and the space group, with the module's error state and
// the flags and tables its routines share.
//
// Text fields hold their text without trailing blanks (an empty text is a
// blank one) and never more than the width given beside them; whoever stores
// a longer text cuts it there. Writers that need the fixed widths (the binary
// record, the reports) pad on output.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"
#include "math/matrix.hpp"
#include "symmetry/built_on_read.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Symm, ERR_Symm_Mess, Init_Err_Symm)

// x -> Rotation x + Translation; Rotation[i][j] is the coefficient of
// coordinate j in component i of the image.
// What the builders of a reduced operator set find of its group: the
// crystal-system code, the centring code (1 acentric, 2 inversion at the
// origin, 0 at centre_coord), the lattice index, the size of the reduced
// set (the operators given, on entry), the number of generators, the
// Bravais symbol ("mC") and the lattice letter.
struct Group_Frame {
    int crystal_code = 0, centre_code = 1, ibravl = 0, num_ops = 0, num_gen = 0;
    std::string bravais, lattice_symbol;
    Vec3<float> centre_coord{};
};

struct Symmetry_Operator_Type {
    Mat3<int> Rotation{};
    Vec3<float> Translation{};
    friend bool operator==(const Symmetry_Operator_Type&, const Symmetry_Operator_Type&) = default;
};

// The part of a magnetic operator acting on moments: the rotation of the
// components u, v, w and the phase (+1/-1 for time reversal, 0 when unread).
struct Magnetic_Operator_Type {
    Mat3<int> Rotation{};
    float Phase = 0.0f;
    friend bool operator==(const Magnetic_Operator_Type&, const Magnetic_Operator_Type&) = default;
};

// One special position (orbit).
struct Wyckoff_Position_Type {
    static constexpr std::size_t Max_Points = 48;
    static constexpr std::size_t Site_Symbol_Width = 6, Text_Width = 40;
    int Multiplicity = 0;       // Num_Points times the number of centring vectors
    std::string Site_Symbol;    // not filled by the builder
    int Num_Points = 0;         // entries of Orbit_Texts in use
    std::string Representative; // kept by the binary record
    std::array<std::string, Max_Points> Orbit_Texts{};  // entry 1 is the tabulated position
    friend bool operator==(const Wyckoff_Position_Type&, const Wyckoff_Position_Type&) = default;
};

// The orbits of a group: Orbits[k] for k below Max_Orbits, as an array
// would give them. The builder makes them when they are first read.
class Wyckoff_Orbits {
public:
    static constexpr std::size_t Max_Orbits = 26;
    using Positions = std::vector<Wyckoff_Position_Type>;  // the first ones; the rest are blank

    Wyckoff_Orbits() = default;
    Wyckoff_Orbits(std::shared_ptr<const void> source, Built_On_Read<Positions>::Builder build)
        : v_(std::move(source), build) {}

    static constexpr std::size_t size() { return Max_Orbits; }
    const Wyckoff_Position_Type& operator[](std::size_t k) const {
        const Positions& v = v_.Get();
        return k < v.size() ? v[k] : Blank();
    }
    Wyckoff_Position_Type& operator[](std::size_t k) {
        Positions& v = v_.Edit();
        if (v.size() < Max_Orbits) v.resize(Max_Orbits);
        return v[k];
    }
    void clear() { v_.Clear(); }
    friend bool operator==(const Wyckoff_Orbits& a, const Wyckoff_Orbits& b) {
        if (a.v_ == b.v_) return true;
        for (std::size_t k = 0; k < Max_Orbits; ++k)
            if (!(a[k] == b[k])) return false;
        return true;
    }

private:
    static const Wyckoff_Position_Type& Blank() {
        static const Wyckoff_Position_Type blank{};
        return blank;
    }
    Built_On_Read<Positions> v_;
};

struct Wyckoff_Type {
    static constexpr std::size_t Max_Orbits = Wyckoff_Orbits::Max_Orbits;
    int Num_Orbits = 0;  // 0 when the group is not in the Wyckoff table
    Wyckoff_Orbits Orbits;
    friend bool operator==(const Wyckoff_Type&, const Wyckoff_Type&) = default;
};

// Widths of the text fields of Space_Group_Type.
namespace Widths {
inline constexpr std::size_t HM_Symbol = 20, Hall_Symbol = 16, Gen_Hall_Symbol = 90, Crystal_System = 12,
                             Laue_Class = 5, Point_Group = 5, Setting_Code = 5, Setting_Text = 90,
                             Lattice_Type = 1, Lattice_Symbol = 2, Bravais_Text = 51, Centre_Text = 80,
                             SymopSymb = 50;
}

// A space group. Operator order in SymOp (and SymopSymb): the reduced set
// (1..Num_Ops); for centric groups the inverted half; then one block per
// further centring vector. Orbits, multiplicities, structure factors and the
// binary record rely on that order.
struct Space_Group_Type {
    int IT_Number = 0;               // 0 when the group was not identified
    std::string HM_Symbol;           // "P 21/c", "R -3 m:r"
    std::string Hall_Symbol;         // "-P 2ybc"
    std::string Gen_Hall_Symbol;
    std::string Crystal_System;      // a row of Crystal_System_Names
    std::string Laue_Class;          // "2/m", "m-3m"
    std::string Point_Group;         // "mm2", "-42m"
    std::string Setting_Code;        // "cab", "b1", "2", "H"
    std::string Setting_Text;
    bool Is_Hexagonal = false;
    std::string Lattice_Type;        // P, A, B, C, I, R, F or Z
    std::string Lattice_Symbol;      // Bravais symbol such as "mC"
    int Num_Lattice = 0;             // centring vectors, the null vector included
    std::vector<Vec3<float>> Latt_trans;  // Num_Lattice vectors, the first the null vector
    std::string Bravais_Text;
    std::string Centre_Text;
    int Centre_Code = 0;             // 0 centric off origin, 1 acentric, 2 centric at origin
    Vec3<float> Centre_Coord{};
    int Num_Ops = 0;                 // reduced set
    int Multiplicity = 0;            // operators in SymOp
    int Num_Gen = 0;
    std::vector<Symmetry_Operator_Type> SymOp;
    Built_Texts SymopSymb;           // a std::vector<std::string> to callers
    Wyckoff_Type Wyckoff;
    // Asym_Unit[i][0] and [i][1]: lower and upper limit along axis i, in fractions.
    std::array<std::array<float, 2>, 3> Asym_Unit{};
    friend bool operator==(const Space_Group_Type&, const Space_Group_Type&) = default;
};

// Centrosymmetry texts, by Centre_Code.
inline constexpr std::array<std::string_view, 3> Centre_Texts = {"Centric (-1 not at origin)", "Acentric",
                                                                  "Centric (-1 at origin)"};

// By crystal-system code 1..7 (element 0 unused).
inline constexpr std::array<std::string_view, 8> Crystal_System_Names = {
    "", "Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"};

// True when the last group completed is referred to hexagonal axes; read by
// the tabulated-rotation symbols to choose their table.
inline bool Hex_Axes = false;

// Resets a record to its fresh values (every array released).
inline void Init_Space_Group(Space_Group_Type& g) { g = Space_Group_Type{}; }

// A text cut to the width of its field and stored without trailing blanks.
std::string Field_Text(std::string_view text, std::size_t width);

}  // namespace LTCX_Crystallographic_Symmetry

// The whole state of Irvenna: the representation tables that the
// basis-function step reads, the shared space group, and the storage of the
// little-group calculation. Every routine receives it; there is no other
// mutable static state in irvenna/.
#pragma once

#include <array>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include "irvenna/seitz.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Irvenna {

// Limits of the little-group calculation (those of crystallographic groups).
inline constexpr int Max_Elements = 48;    // coset representatives, elements of G_k
inline constexpr int Max_Generators = 7;   // generators of G_k
inline constexpr int Max_Gen_Pieces = 8;   // pieces of a generator list
inline constexpr int Max_Separators = 12;  // ";" positions kept of a generator list
inline constexpr int Max_Gen_Records = 5;  // generator records of the space group
inline constexpr int Max_Irreps = 12;      // irreps per level slot
inline constexpr int Max_Dim = 6;          // dimension of a computed irrep
inline constexpr int Max_Ext_Dim = 3;      // dimension of an irrep that is extended
inline constexpr int Max_Equations = 45, Max_Variables = 9;  // extension system
inline constexpr int Work_Slots = 50;      // work Seitz records, slots 0 to 49
inline constexpr float Max_K_Component = 100.0f;  // |k_j| below it, in the conventional cell

// Limits of the representation tables.
inline constexpr int Max_Read_Dim = 48, Max_Read_Irreps = 24, Max_Read_Ops = 48;

// The tables handed to the basis-function step (computed or read).
struct Representation_Tables {
    int Num_Read_Irreps = 0;
    int Num_Read_Ops = 0;
    // (row, column, irrep, operator), each from 1; zero outside the matrix.
    std::vector<float> Read_Irrep_Mod = std::vector<float>(std::size_t(Max_Read_Dim) * Max_Read_Dim * Max_Read_Irreps * Max_Read_Ops);
    std::vector<float> Read_Irrep_Phase = std::vector<float>(Read_Irrep_Mod.size());
    std::array<int, Max_Read_Irreps> Irrep_Dim_K{};
    std::array<LTCX_Math::Mat3<int>, Max_Read_Ops> Op_Rot_K{};
    std::array<LTCX_Math::Vec3<float>, Max_Read_Ops> Op_Trans_K{};
    std::array<float, Max_Read_Ops> Op_Phase_K{};      // fraction of a turn in [0, 1)
    std::array<std::string, Max_Read_Ops> Op_Name_K{};  // "SYMM_K( 1)"
    // (irrep, operator) from 1; phases as fractions of a turn.
    std::array<std::array<float, Max_Read_Ops>, Max_Read_Irreps> Irrep_Char_Mod_K{}, Irrep_Char_Phase_K{};

    static std::size_t Index(int a, int b, int irrep, int op) {
        return std::size_t(a - 1) +
               Max_Read_Dim * (std::size_t(b - 1) + Max_Read_Dim * (std::size_t(irrep - 1) + Max_Read_Irreps * std::size_t(op - 1)));
    }
    float& Mod(int a, int b, int irrep, int op) { return Read_Irrep_Mod[Index(a, b, irrep, op)]; }
    float& Phase(int a, int b, int irrep, int op) { return Read_Irrep_Phase[Index(a, b, irrep, op)]; }
    float Mod(int a, int b, int irrep, int op) const { return Read_Irrep_Mod[Index(a, b, irrep, op)]; }
    float Phase(int a, int b, int irrep, int op) const { return Read_Irrep_Phase[Index(a, b, irrep, op)]; }

    friend bool operator==(const Representation_Tables&, const Representation_Tables&) = default;
};

// One entry of the candidate list of G_k with its five flags.
struct Candidate {
    Seitz op;
    bool diagonal = false, trace0 = false, twofold = false, available = false, proper = false;
};

// The irreps of two consecutive subgroups, side by side in level slots 1 and 2.
struct Irreps_Arrays {
    std::array<float, Max_Dim * Max_Dim * Max_Irreps * Max_Elements * 2> mat_mod{}, mat_phase{};
    std::array<float, Max_Irreps * Max_Elements * 2> char_mod{}, char_phase{};
    std::array<int, Max_Irreps * 2> irrep_dim{};
    std::array<int, 2> num_irreps{};

    static std::size_t M(int a, int b, int r, int x, int L) {
        return std::size_t(a - 1) +
               Max_Dim * (std::size_t(b - 1) + Max_Dim * (std::size_t(r - 1) + Max_Irreps * (std::size_t(x - 1) + Max_Elements * std::size_t(L - 1))));
    }
    static std::size_t C(int r, int x, int L) {
        return std::size_t(r - 1) + Max_Irreps * (std::size_t(x - 1) + Max_Elements * std::size_t(L - 1));
    }
    // Names and 1-based indices as the method states them.
    float& Mat_Mod(int a, int b, int r, int x, int L) { return mat_mod[M(a, b, r, x, L)]; }
    float& Mat_Phase(int a, int b, int r, int x, int L) { return mat_phase[M(a, b, r, x, L)]; }
    float& Char_Mod(int r, int x, int L) { return char_mod[C(r, x, L)]; }
    float& Char_Phase(int r, int x, int L) { return char_phase[C(r, x, L)]; }
    int& Irrep_Dim(int r, int L) { return irrep_dim[std::size_t(r - 1) + Max_Irreps * std::size_t(L - 1)]; }
    int& Num_Irreps(int L) { return num_irreps[std::size_t(L - 1)]; }

    void Clear() {
        mat_mod.fill(0.0f);
        mat_phase.fill(0.0f);
        char_mod.fill(0.0f);
        char_phase.fill(0.0f);
        irrep_dim.fill(0);
        num_irreps.fill(0);
    }
};

// The storage of the extension-matrix search.
struct Extension_Work {
    std::array<std::array<std::complex<float>, Max_Variables>, Max_Equations> system{};
    std::array<double, Max_Equations> scale{};
    std::array<int, Max_Equations> pivot{};
    std::array<std::array<float, Max_Ext_Dim>, Max_Ext_Dim> Ext_Mod{}, Ext_Phase{};
};

struct Irvenna_State {
    // The run's output file (code.diz); the space-group report goes there
    // whatever stream a routine was given. Null: the routine's own stream.
    std::ostream* Run_Output = nullptr;

    // Failure of the last call: false when it succeeded.
    bool ERR_Irvenna = false;
    std::string ERR_Irvenna_Mess;

    // ---- the services of the main calculation ----
    LTCX_Crystallographic_Symmetry::Space_Group_Type Analysis_SpG;
    Representation_Tables tables;
    std::vector<std::string> Input_Lines;  // the input file, line by line
    int Num_Input_Lines = 0;
    bool Full_Group_IR_Given = false;
    bool Extended_Little_Group_Given = false;

    // ---- coset representatives and generators of the space group ----
    std::array<std::string, Max_Gen_Pieces> Gen_Texts{};  // 30 characters each
    std::array<int, Max_Separators> Sep_Positions{};
    std::array<Seitz, Max_Gen_Records> Gen_Records{};
    int Num_Gen_Records = 0;
    std::array<Seitz, Max_Elements> Coset_Ops{};  // position p at [p - 1]
    int Num_Coset_Ops = 0;
    std::array<std::string, Max_Elements> Coset_Texts{};  // 30 characters each

    // ---- the little group ----
    std::array<Candidate, Max_Elements> Candidates{};  // entry m at [m - 1]
    int Num_Candidates = 0;
    int Inversion_Pos = 0;                             // 0: none
    std::array<Seitz, Max_Elements> Gk_Ops{};           // position p at [p - 1]
    std::array<int, Max_Generators + 1> Gen_Pos{};      // Gen_Pos[0] = 1
    int Num_Gen_Found = 0;
    std::string Lattice_Symbol;                        // 2 characters, upper case

    // ---- irreps by extension and induction ----
    Irreps_Arrays irreps;
    int Irrep_Level = 1;
    std::array<Seitz, Work_Slots> Work{};               // slots 0 to 49
    std::array<std::array<int, Max_Elements>, 3> Conj_Index{};    // (m, x) at [m - 1][x - 1]
    std::array<std::array<float, Max_Elements>, 3> Conj_Phase{};  // (m, x) at [m - 1][x - 1]
    std::array<bool, Max_Irreps> Irrep_Free{};
    std::array<int, 3> Conj_Irrep{};                   // (m) at [m - 1], m = 2, 3
    Extension_Work ext;
};

}  // namespace Irvenna

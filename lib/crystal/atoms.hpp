// Atom records, counted atom lists and the species-aware atom configuration.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "math/error_state.hpp"

namespace LTCX_Atom_Lists {

using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Atoms, ERR_Atoms_Mess, Init_Err_Atoms)

// Text fields hold their text without trailing blanks, within the widths
// Label 20, Chem_Symbol 2, Scatt_Symbol 4, Wyckoff 1, Aniso_Kind 4,
// Thermal_Kind 5, Info 40.
struct Atom_Type {
    std::string Label;
    std::string Chem_Symbol;
    std::string Scatt_Symbol;
    std::string Wyckoff = ".";
    bool Active = true;
    int Atomic_Number = 0;
    int Mult = 0;
    Vec3<float> X{};
    Vec3<float> X_Sigma{};
    Vec3<float> X_Mult{};
    Vec3<int> X_Code{};
    float Occ = 0.0f;
    float Occ_Sigma = 0.0f;
    float Occ_Mult = 0.0f;
    int Occ_Code = 0;
    float Biso = 0.0f;
    float Biso_Sigma = 0.0f;
    float Biso_Mult = 0.0f;
    int Biso_Code = 0;
    std::string Aniso_Kind = "none";
    std::string Thermal_Kind = "isotr";
    std::array<float, 6> Aniso{};
    std::array<float, 6> Aniso_Sigma{};
    float Uequiv = 0.0f;
    std::array<float, 6> Aniso_Mult{};
    std::array<int, 6> Aniso_Code{};
    float Charge = 0.0f;
    float Moment = 0.0f;
    std::array<int, 5> Index{};
    int N_Free = 0;
    std::array<float, 25> Free{};
    std::array<float, 25> Free_Mult{};
    std::array<int, 25> Free_Code{};
    std::string Info = "None";
};

// N_Atoms may differ from the number of records held (a caller may size the
// array beforehand); the routines here keep the two equal.
struct Atom_List_Type {
    int N_Atoms = 0;
    std::vector<Atom_Type> Atom;  // atom k is Atom[k - 1]
};

struct Atoms_Conf_List {
    int N_Atoms = 0;
    int N_Species = 0;
    int N_Anions = 0;
    int N_Cations = 0;
    float Tolerance = 20.0f;
    float Total_Atoms = 0.0f;
    std::vector<std::string> Species;
    std::vector<float> Radius;
    std::vector<Atom_Type> Atom;
};

void Init_Atom(Atom_Type& atom);
// Starts afresh with n default records (none for n <= 0; N_Atoms keeps n).
// status: 0, or -1 when the records could not be allocated (N_Atoms then 0).
void Allocate_Atom_List(int n, Atom_List_Type& list, int* status = nullptr);
void Allocate_Atom_List(int n, Atom_List_Type& list, int& status);
// Frees the records; N_Atoms is left as it was.
void Deallocate_Atom_List(Atom_List_Type& list);
// An independent copy of the first N_Atoms records (no more than the source holds).
void Copy_Atom_List(const Atom_List_Type& source, Atom_List_Type& target);
// Resets the counters, keeps an existing array that is large enough and
// grows one that is too small, so that the list always holds n records.
void Allocate_Atoms_Conf_List(int n, Atoms_Conf_List& conf);
// Uequiv of every atom from its anisotropic parameters, converted by their
// kind (U, B or betas); an atom without them ("none") gets Biso/(8 pi^2).
void Set_Atoms_Uequiv(const LTCX_Crystal_Metrics::Cell_Type& cell, Atom_List_Type& list);
// The one isotropic B of an atom, for a program that takes no tensor: an
// anisotropic atom's B (0 when the tensor carries it all) plus 8 pi^2 U_eq,
// U_eq as its file gave it (Uequiv) or else a third of the Cartesian trace.
float Isotropic_B(const Atom_Type& atom, const LTCX_Crystal_Metrics::Cell_Type& cell);

// A magnetic atom: the crystallographic fields of Atom_Type (Mult 1 and a
// blank Info by default, Label within 10 characters), then up to 12 Fourier
// components of the moment (one per propagation vector), their phases,
// basis-function coefficients and a local susceptibility tensor.
// Arrays [3][12] hold one 3-vector per component; [12][12] twelve
// coefficients per component (Basis_Coef[component][coefficient]).
//
// Field names of the magnetic readers and reports, for the magnetic code
// that fills these records (they name the same fields):
//   Form_Symbol -> Scatt_Symbol       Wyckoff_Letter -> Wyckoff
//   Site_Multiplicity -> Mult         Ueq -> Uequiv
//   U_Kind -> Aniso_Kind              Atom_Info -> Info
//   Form_Row -> Index[1] (the second) nvk -> N_Vk
//   imat -> Mag_Matrix                Mphas -> Mag_Phase
//   Sk_Real, Sk_Imag -> SkR, SkI      Sk_Real_Sigma -> SkR_Sigma (SkI_Sigma)
//   Sk_Real_Spherical -> Spher_SkR    (Spher_SkI, Spher_SkR_Sigma, ...)
//   list: Num_Atoms -> N_Atoms, Field_Induced -> Field_Applied, Atoms -> Atom
struct Magnetic_Atom_Type : Atom_Type {
    static constexpr int Max_Components = 12;
    using Comp_Vectors = std::array<Vec3<float>, Max_Components>;
    using Comp_Codes = std::array<Vec3<int>, Max_Components>;
    using Comp_Coefs = std::array<std::array<float, Max_Components>, Max_Components>;

    Magnetic_Atom_Type() {
        Mult = 1;
        Info.clear();
    }

    int N_Vk = 0;
    std::array<int, Max_Components> Mag_Matrix{};
    Comp_Vectors SkR{}, SkR_Sigma{}, Spher_SkR{}, Spher_SkR_Sigma{}, SkR_Mult{};
    Comp_Codes SkR_Code{};
    Comp_Vectors SkI{}, SkI_Sigma{}, Spher_SkI{}, Spher_SkI_Sigma{}, SkI_Mult{};
    Comp_Codes SkI_Code{};
    // Sk = 1/2 (SkR + i SkI) exp(-2 pi i Mag_Phase), phases in cycles.
    std::array<float, Max_Components> Mag_Phase{}, Mag_Phase_Sigma{}, Mag_Phase_Mult{};
    std::array<int, Max_Components> Mag_Phase_Code{};
    Comp_Coefs Basis_Coef{}, Basis_Coef_Sigma{}, Basis_Coef_Mult{};
    std::array<std::array<int, Max_Components>, Max_Components> Basis_Coef_Code{};
    std::string Chi_Kind = "none";  // "none", "isotr" or "aniso"
    std::array<float, 6> Chi{};     // 11, 22, 33, 12, 13, 23
    std::array<float, 6> Chi_Sigma{};
    std::array<float, 6> Chi_Mult{};
    std::array<int, 6> Chi_Code{};
    int Chi_Extra = 0;  // carried, not interpreted
};

struct Magnetic_Atom_List_Type {
    int N_Atoms = 0;
    bool Field_Applied = false;                     // structure induced by an applied field
    float Field_Strength = 0.0f;                    // Tesla
    Vec3<float> Field_Direction{0.0f, 0.0f, 1.0f};  // crystal axes, not normalised
    std::vector<Magnetic_Atom_Type> Atom;           // atom k is Atom[k - 1]
};

void Init_Magnetic_Atom(Magnetic_Atom_Type& atom);
// n default records (none for n <= 0). A strength marks the field as applied;
// a direction is stored as given. Without them the field data are reset.
void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Type& list,
                                 std::optional<float> strength = std::nullopt,
                                 const Vec3<float>* direction = nullptr);
// Releases the records; N_Atoms and the field data are left as they are.
void Deallocate_Magnetic_Atom_List(Magnetic_Atom_List_Type& list);

}  // namespace LTCX_Atom_Lists

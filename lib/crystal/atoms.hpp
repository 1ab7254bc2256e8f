// Atom records, counted atom lists and the species-aware atom configuration.
#pragma once

#include <array>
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

}  // namespace LTCX_Atom_Lists

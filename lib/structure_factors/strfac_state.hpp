// The state of the structure-factor module: its error state, the record of
// the per-atom scattering data and per-reflection tables that a caller
// keeps for each list (Structure_Factor_Tables), and the one rule that
// reads a radiation code.
//
// Tables are single precision and atom-fastest (column i of AF0 holds every
// atom of reflection i), so the sums over the atoms of one reflection run
// over contiguous memory. Atom j, reflection i and operator k keep their
// numbers from 1; storage is from 0 (AF0(j - 1, i - 1)).
//
// The error state is the module's and is set on the calling thread only:
// code inside a parallel region never calls a routine that can set it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_Structure_Factors {

LTCX_MODULE_ERR_STATE(ERR_StrFac, ERR_StrFac_Mess, Init_Err_StrFac)

// ---- radiation -------------------------------------------------------------

// The radiations the module knows.
enum class Radiation_Kind { Xrays, Electrons, Neutrons, Unknown };

// The one rule for a radiation text: leading blanks dropped, the first three
// characters (blank-padded) upper-cased: "XRA" X-rays, "ELE" electrons,
// "NUC" or "NEU" neutrons ("neutron", " xray", "Electrons" are all read);
// anything else is Unknown. An absent text is "XRA".
Radiation_Kind Radiation_Of(std::optional<std::string_view> radiation);
// The code of a kind: "XRA", "ELE", "NUC" ("???" for Unknown).
std::string_view Radiation_Code(Radiation_Kind kind);

// ---- the tables -------------------------------------------------------------

// What Set_Scattering_Tables last built (the one-reflection routines check it).
struct Species_Record {
    bool built = false;
    Radiation_Kind radiation = Radiation_Kind::Unknown;
    int atoms = 0;
};

// What the per-reflection tables were last built for. STRUCTURE_FACTORS builds
// them again when a call does not match; MODIFY_SF refuses one that does not,
// and also tables whose sums STRUCTURE_FACTORS has not yet filled.
struct List_Record {
    bool built = false;
    bool sums = false;        // Occ_DW, Aj, Bj filled for the current atoms
    Radiation_Kind radiation = Radiation_Kind::Unknown;
    std::optional<float> wavelength;
    int reflections = 0, atoms = 0, operators = 0;
    int centre_code = 0, lattice_points = 0;
    // What else the tables depend on, in short: the reflections' indices and
    // sin(theta)/lambda, the operators, and each atom's symbols.
    std::uint64_t reflection_print = 0, operator_print = 0, species_print = 0;
};

// The scattering data of an atom list and the per-reflection tables of a
// reflection list, in one record that the caller keeps beside its list and
// hands to every routine of the module: a program may keep one for each
// list it computes. A routine that builds or sums into a record has it to
// itself (one calling thread; the routines run their own parallel loops
// inside); the one-reflection routines only read theirs, so several threads
// may share one record. Their refusals set the error state, which no thread
// but the caller's may do: a caller that spreads them over threads makes
// its first call on its own thread, where every refusal would show.
struct Structure_Factor_Tables {
    // ---- per-atom data (Set_Scattering_Tables and the list set-up) ---------

    // X-rays: f' of atom j at the wavelength (0 without one); neutrons: its
    // scattering length (10^-12 cm); electrons: 0. The list set-up multiplies
    // the neutron lengths by the centring factors.
    std::vector<float> AFP;
    // X-rays: f'' of atom j (the list set-up multiplies it by the centring
    // factors); otherwise 0.
    std::vector<float> AFPP;
    // Species (1 to Num_Species) of atom j in the coefficient tables.
    std::vector<int> Atom_Species;
    int Num_Species = 0;
    std::vector<std::array<float, 4>> Species_A;  // a1..a4 of each species
    std::vector<std::array<float, 4>> Species_B;  // b1..b4
    std::vector<float> Species_C;
    std::vector<float> Species_Z;          // atomic number, as a real
    std::vector<std::string> Species_Key;  // the form-factor key ("fe+3"); a charge marks an ion
    // True once Set_Scattering_Tables or Init_Structure_Factors ended without
    // error. The routines themselves decide by what the tables were built for
    // (Species_Built_For, List_Built_For), never by this flag alone.
    bool SF_Tables_Ready = false;

    // ---- per-reflection tables (Init_Structure_Factors) ----------------------

    LTCX_Math::Matrix<float> AF0;  // atoms x reflections: f0(s) + f' (X-rays) or fe(s), centring factors in
    LTCX_Math::Matrix<std::array<int, 3>> HR;  // operators x reflections: h R_k
    LTCX_Math::Matrix<float> HTR;     // operators x reflections: h . t_k in cycles, whole cycles removed
    LTCX_Math::Matrix<float> Occ_DW;  // atoms x reflections: occ exp(-B s^2)
    LTCX_Math::Matrix<float> Aj, Bj;  // atoms x reflections: sums of T cos, T sin over the operators
    // The atoms' sums A and B of each reflection in double precision, as the
    // last full sum or update left them: an update of a few atoms adds their
    // change to these instead of summing every atom again.
    std::vector<double> Sum_A, Sum_B;

    // ---- what the tables describe --------------------------------------------

    Species_Record Species_Built_For;
    List_Record List_Built_For;
};

}  // namespace LTCX_Structure_Factors

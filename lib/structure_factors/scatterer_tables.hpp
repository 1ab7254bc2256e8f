// Scattering data of the species of an atom list: the set-up of the
// one-reflection routines (Set_Scattering_Tables with its X-ray, electron and
// neutron builders and their reports), user species read from keyword lines
// (Added_Scattering_Type), and the gathered record of every species of a
// list (Set_Species_Scattering).
//
// Reports go to the stream given as `unit` (none when null), with the
// texts and columns of the program's listings.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "formats/element_tables.hpp"
#include "formats/structure_records.hpp"
#include "structure_factors/scattering_formulas.hpp"
#include "structure_factors/strfac_state.hpp"

namespace LTCX_Structure_Factors {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Element_Tables::Xray_Form_Factor_Type;
using LTCX_Structure_Files::File_Lines_Type;

// ---- set-up of the one-reflection routines -------------------------------------

// AFP and AFPP of the tables for the atoms (zeroed), then by the radiation
// (the rule of Radiation_Of): X-rays the species tables with f', f'' at the
// wavelength, electrons the species tables, neutrons the scattering lengths.
// An unknown radiation is an error and builds nothing. SF_Tables_Ready
// becomes true on success.
void Set_Scattering_Tables(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                           std::optional<std::string_view> radiation = std::nullopt,
                           std::optional<float> wavelength = std::nullopt, std::ostream* unit = nullptr);
// The species coefficient tables (and, for X-rays with a wavelength, f' and
// f'' from the tube line nearest to it). `electrons` selects the electron
// variant: no anomalous terms, the electron report.
void Set_Xray_Species(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                      std::optional<float> wavelength = std::nullopt, bool electrons = false,
                      std::ostream* unit = nullptr);
// The neutron scattering length of every atom into AFP.
void Set_Neutron_Species(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                         std::ostream* unit = nullptr);

// ---- user species ----------------------------------------------------------

// Scattering data given by the user (or gathered by Set_Species_Scattering),
// one entry for each species; entry m is element m - 1 of each array.
struct Added_Scattering_Type {
    int Count = 0;
    std::vector<std::string> Symbol;  // 6 characters, blank-padded
    std::vector<float> Fermi_Real, Fermi_Imag, Anom_Real, Anom_Imag;
    std::vector<Xray_Form_Factor_Type> Xray_Coef;
};

inline constexpr int Max_Added_Scattering = 20;

// n entries (none for n <= 0), blank symbols and zero values.
void Allocate_Added_Scattering(int n, Added_Scattering_Type& record);
// The keyword lines B_sym br bi, DELT_sym f' f'' and XCOEFF_sym a1 a2 a3 a4
// b1 b2 b3 b4 c (keywords in any case; blanks or commas between numbers),
// each line an entry of its own, at most 20. ok false with the message of
// the failure (the record then empty).
void Read_Added_Scattering(const File_Lines_Type& lines, Added_Scattering_Type& record, bool& ok,
                           std::string& message);

// ---- species of an atom list -----------------------------------------------

// One entry per chemical species of the atoms (order of first appearance):
// Fermi length, f' and f'' at the wavelength, the X-ray coefficients, user
// values in place of the tabulated ones where given. Normalises each atom's
// chemical symbol, sets its Z and its Index[0] (the species number).
void Set_Species_Scattering(Atom_List_Type& atoms, Added_Scattering_Type& scattering, bool& ok,
                            std::string& message, std::optional<float> wavelength = std::nullopt,
                            std::ostream* unit = nullptr, const Added_Scattering_Type* user_values = nullptr);

namespace Detail {
// The record of the X-ray table of an atom's scattering symbol (row from 1, 0
// when missing), its chemical symbol's row of the anomalous table.
int Xray_Row_Of(const Atom_Type& atom);
// ERR_StrFac for a radiation that Radiation_Of does not know.
void Unknown_Radiation(std::optional<std::string_view> radiation);
// True when a form-factor key holds a charge ("fe+3", "o-2"): an ion has no
// finite electron factor at s = 0.
bool Is_Ion_Key(std::string_view key);
// The report lines of the X-ray and electron coefficient tables, shared by
// Set_Xray_Species and the list builders.
struct Species_Line {
    std::string label;  // chemical symbol of the first atom
    const Xray_Form_Factor_Type* row = nullptr;
    float fp = 0.0f, fpp = 0.0f;
};
void Write_Xray_Header(std::ostream& out, bool electrons);
void Write_Coefficient_Table(std::ostream& out, const std::vector<Species_Line>& species, bool electrons);
void Write_Missed_Lambda(std::ostream& out);
}  // namespace Detail

}  // namespace LTCX_Structure_Factors

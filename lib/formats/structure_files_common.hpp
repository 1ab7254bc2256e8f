// Helpers shared by the structure-file readers (not part of the interface).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formats/structure_records.hpp"
#include "formats/text_case.hpp"

namespace LTCX_Structure_Files::Detail {

using LTCX_Formats_Text::Equal_No_Case;
using LTCX_Formats_Text::Lower;
using LTCX_Formats_Text::Starts_No_Case;
using LTCX_Formats_Text::Upper;
using LTCX_Ascii::Is_Digit;
using LTCX_Ascii::Is_Letter;

// " (FILE, line N)", " (line N)", " (FILE)" or "" by what is known.
std::string Where(std::string_view file_name, int line);
// Sets ERR_Files with the text and where it happened; returns false.
bool Report(std::string_view text, std::string_view file_name, int line);
// The refusal of an atom beyond the most a caller can take (max_atoms), at
// the line that would hold one too many: every structure reader says it so.
bool Report_Too_Many_Atoms(int max_atoms, std::string_view file_name, int line);

// The line without leading and trailing blanks (tabs count as blanks here,
// since files from other programs carry them).
std::string_view Strip(std::string_view line);
// The first blank-delimited word of a stripped line, and what follows it.
std::string_view First_Word(std::string_view line, std::string_view* rest = nullptr);
// Splits into blank-delimited words (tabs too) into `words`, reused.
void Split_Words(std::string_view line, std::vector<std::string_view>& words);

// Chemical symbol of a species or label: the longest leading letters that
// name an element (Fe3+, FE, O2-, Cl1, OW1 gives O, HN1 H); empty when the
// word begins with no element, which the readers refuse.
std::string Chem_Symbol_Of(std::string_view word);
// Where an atom's element comes from its label alone and the label runs on
// in small letters past it ("Wat" read as W, "Ob1" as O), the label names
// the atom by a convention of its own. Against the formula of the block
// (_chemical_formula_sum, empty if none): a water label ("Wat", "Wa1") where
// the formula holds O but no W is the water's oxygen, and element becomes
// "O"; any other label whose element the formula lacks (while it names
// some) is read wrongly: the reason, for the reader's message. Empty when
// the element stands or was so set.
std::string Check_Label_Element(std::string_view label, std::string& element, std::string_view formula);

// value(sigma) pairs and plain numbers of a text, as many as read before
// the first word that is not one.
int Numbers_Std(std::string_view text, std::span<float> values, std::span<float> sigmas);
int Numbers(std::string_view text, std::span<float> values, std::span<int> ints);
// Exactly one value(sigma) in a word.
bool One_Value_Std(std::string_view word, float& value, float& sigma);

// True for a position the distance searches can place (finite, within
// Max_Fractional_Coordinate cells); else false, with the error reported
// with the atom's label and where it stands.
bool Fractional_Position(const LTCX_Math::Vec3<float>& x, std::string_view label, std::string_view file_name,
                         int line);

// Values that no structure of the suite's programs holds: a cell edge
// outside 0.1 to 10000 A, an isotropic displacement parameter beyond
// 1000 A^2 either way, an occupancy, moment or charge beyond 1000 either
// way. A reader refuses them at their line (a Biso of 9e18 would be listed
// as asterisks, and the sums made of it as infinities).
inline constexpr float Min_Cell_Length = LTCX_Crystal_Metrics::Min_Cell_Length,
                       Max_Cell_Length = LTCX_Crystal_Metrics::Max_Cell_Length, Max_Biso = 1000.0f,
                       Max_Atom_Value = 1000.0f;
// True for a cell edge within the range; else false, with the error
// reported naming the edge (`name`) and where it stands.
bool Cell_Length_In_Range(float length, std::string_view name, std::string_view file_name, int line);
// True for an atom whose Biso, occupancy, moment and charge lie within
// their ranges; else false, with the error reported.
bool Atom_Values_In_Range(const Atom_Type& atom, std::string_view file_name, int line);

// True when no atom stands on the place of earlier atoms of its species
// (the same scattering symbol, any case, on one of their symmetry images
// within Image_Merge_Tolerance) that together fill more than the whole site
// (occupancies in units of the general position, as the readers leave
// them, or relative to the fullest site when an atom exceeds its own whole
// site, as Pairwell's relative occupancies do; 1 % of slack for rounded
// values): an atom written twice describes
// no structure, and every sum over its neighbours would count it as often
// as it is written. A site shared by atoms of other species or split
// between partial atoms passes. Else false, with the second atom's line
// reported and the first's named; lines[k] is the line of atoms[k].
bool Atoms_On_Distinct_Places(std::span<const Atom_Type> atoms, std::span<const int> lines, const Cell_Type& cell,
                              const Space_Group_Type& spg, std::string_view file_name);

// Builds the cell; a cell the crystal module rejects, one with an edge out
// of range, or one without a positive finite volume, is reported in
// ERR_Files.
bool Build_Cell(const LTCX_Math::Vec3<float>& lengths, const LTCX_Math::Vec3<float>& angles,
                std::optional<char> frame, const LTCX_Math::Vec3<float>* length_sigmas,
                const LTCX_Math::Vec3<float>* angle_sigmas, Cell_Type& cell, std::string_view file_name,
                int line);
// Builds the group; a failure of the symmetry module is reported in
// ERR_Files with that module's message.
bool Build_Group(std::string_view symbol, Space_Group_Type& spg, std::span<const std::string> gens,
                 int n_gens, std::string_view mode, std::string_view file_name, int line);
// A cell the group allows: every rotation of the group keeps its metric
// (to 1 % of the largest squared edge, so a few units of the last digit
// never count). Otherwise the cell is refused at its line, never changed:
// P 42/m n m with gamma 120 is no tetragonal cell.
bool Cell_Allowed_By_Group(const Cell_Type& cell, const Space_Group_Type& spg, std::string_view file_name, int line);
// Builds the group of a symbol read beside its cell: an R symbol that does
// not name its axes takes them from the cell (Symbol_For_Cell), and a cell
// that fits neither axes is refused at the symbol's line.
bool Build_Group_In_Cell(std::string_view symbol, const Cell_Type& cell, Space_Group_Type& spg,
                         std::string_view file_name, int line);

// Lines first..last (from 1) of phase iphase of an LCF file: from its
// PHASE_ line to the next one, both included; the whole file without
// PHASE_ lines. A phase the file does not hold is reported.
bool LCF_Phase_Range(std::span<const std::string> lines, int nlines, int iphase, std::string_view file_name,
                     int& first, int& last);

// The file of a locator; without lines: "No lines were readen for NAME !!".
bool Read_Located_File(std::string_view filename, File_Lines_Type& file);

// U_ij or B_ij parameters (and their standard deviations) to betas.
void Aniso_To_Betas(Atom_Type& atom, const Cell_Type& cell);

inline constexpr float Eight_Pi2 = 78.95683f;

}  // namespace LTCX_Structure_Files::Detail

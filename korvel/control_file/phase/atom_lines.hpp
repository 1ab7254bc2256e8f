// Lines that several atom formats share: the words and comment of an atom's
// first line, the plausibility warnings, the form-factor groups, the SASH
// lines and the beta lines, so each format reads and writes them one way.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "control_file/kvc_frame.hpp"
#include "math/fixed_text.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_places.hpp"

namespace Korvel {

struct Job_State;
struct Atom_Tables;

namespace Atom_Lines {

// Fw.d and Iw as the writers' columns (Kvc_F and Kvc_I): a value that fills
// its column is written after a blank, one too wide for it in as many
// columns as it needs (never asterisks), and one the decimals would cut with
// the further digits the column holds, so the file always reads back.
std::string F(double x, int w, int d);
std::string I(long long n, int w);
// An occupancy field: F, with the further decimals that give back the very
// float held where F's text does not (a site fraction of 1/12 as
// 0.08333334, not 0.0833333, which twelve sites sum to 0.9999996).
std::string Occ(float x, int w, int d);

// Value and code of parameter k of atom i.
float& V(Atom_Tables& at, int i, int k);
float& C(Atom_Tables& at, int i, int k);

// False, with the reading error set, when atom i lies beyond the table.
bool Room(Kvc_Lines& in, int i, int phase);

// Label, species and, when the line holds "#", the comment text of atom i.
void Store_Words(Atom_Tables& at, int i, const std::string& label, const std::string& species, const std::string& line);

// The first line of atom i by the format's template: label, species, then
// `items`; the words and the comment are stored.
template <class... Items>
bool Read_First_Line(Kvc_Lines& in, Atom_Tables& at, int i, std::string_view model, Items&... items) {
    std::string line, format, error, label, species;
    if (!in.Data(model, line, format)) return false;
    in.Note(Kvc_Item::Atom, i);
    if (!LTCX_Format::Read_Formatted(line, format, error, label, species, items...))
        return in.Fail({" => Unreadable line: " + error});
    if (!in.In_Range(items...)) return false;
    // A line that ends after the label has no species: one stored blank would be written back where
    // the reader takes the first number for it. Refused as FindFMT refuses a text field with nothing in it.
    if (LTCX_Text::Trimmed(species).empty())
        return in.Fail_Field(8, line, int(LTCX_Text::Trimmed(line).size()) + 1);
    Store_Words(at, i, label, species, line);
    return true;
}

// False, with the reading error set, when a fractional coordinate of atom i
// (those along a layer axis, 1 to 3, are lengths and not looked at) is no
// fraction of a cell: beyond the bound the structure files keep, where the
// symmetry operators no longer map the position onto its images.
bool Fractional_Coordinates(Kvc_Lines& in, Atom_Tables& at, int i, int layer_axis);

// One warning line: the first text, the label in 6 characters, the second.
void Warn(Job_State& job, std::string_view first, const std::string& label, std::string_view second);
// The warnings on X, Y, Z, Biso and Occ with the given coordinate text.
void Position_Warnings(Job_State& job, int i, bool coordinates, std::string_view coordinate_text);
inline constexpr std::string_view Coordidate = " Warning!!, Fractional coordidate of atom ";
inline constexpr std::string_view Coordinate = " Warning!!, Fractional coordinate of atom ";
void Beta_Warnings(Job_State& job, int i);
void Moment_Warnings(Job_State& job, int i, int first_slot, int last_slot);

// Multiplies X, Y, Z, Biso and Occ on output: the coordinate along a layer
// axis is held in the file as a length.
std::array<float, 5> Coordinate_Factors(const Job_State& job, int phase);

// `groups` pairs of a values line and a codes line of seven, from slot 19.
bool Read_Form_Factor_Groups(Kvc_Lines& in, Atom_Tables& at, int i, int groups);
// The harmonic line and index line of a SASH atom; Spc becomes the number
// of its description.
bool Read_Sash_Lines(Job_State& job, Kvc_Lines& in, int phase, int i);
// The next description in writing order (the counter is reset per file).
void Write_Sash_Lines(Job_State& job, std::ostream& out);
// The six betas (slots 13 to 18) with their warnings, and their codes.
bool Read_Beta_Lines(Job_State& job, Kvc_Lines& in, int i);

// A propagation-vector number of atom i (`what` names the field): 0 to the
// phase's Nvk, or with `paired` a negative -v whose two vectors exist (v and
// its opposite or v + 1); else a reading error.
bool Check_Vector(Kvc_Lines& in, const Job_State& job, int phase, int i, int vector, std::string_view what,
                  bool paired = false);
// Sets mark `k` (from 0), growing the table to hold it.
void Mark(std::vector<int>& marks, int k);
// The moment mark of a magnetic atom (vector Vek, 1 when Vek is 0, both
// vectors of the pair of a negative Vek).
void Mark_Moment_Vector(Job_State& job, int phase, int i);

// The atom line and code line of the nuclear-and-magnetic and modulated
// formats: label, species, Mag, Vek, X Y Z Biso Occ (times `factor`),
// N_type, `last` (Spc or Nki), comment; the five codes.
void Write_Magnetic_Atom_Lines(std::ostream& out, Atom_Tables& at, int i, const std::array<float, 5>& factor, int last);

// `n` values of atom i from slot `first` in `w`.`d` and their codes in `w`.2;
// the values past `n` up to `room` (those its reader takes) are written too
// when one of them or its code is set, so nothing read is lost.
void Write_Group(std::ostream& out, Atom_Tables& at, int i, int first, int n, int room, int w, int d,
                 std::string_view lead, std::string_view marker);

}  // namespace Atom_Lines
}  // namespace Korvel

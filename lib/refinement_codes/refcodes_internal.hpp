// Helpers shared by the readers and listings of the refinement codes.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refinement_codes/refinement_codes.hpp"

namespace LTCX_Refcodes::Detail {

// Labels and names compared whole, trailing blanks and case ignored.
bool Same_Name(std::string_view a, std::string_view b);
// First atom (from 1) whose label is `label`, 0 for none.
int Find_Atom(const LTCX_Atom_Lists::Atom_List_Type& atoms, std::string_view label);
int Atom_Count(const LTCX_Atom_Lists::Atom_List_Type& atoms);
// True when the word reads as exactly one number.
bool Is_Number(std::string_view word, float* value = nullptr, int* ivalue = nullptr);
// The words of a text (quotes group words), at most `room` of them; more
// words than that give room + 1 as the count, as the word splitter does.
std::vector<std::string> Words(std::string_view text, int room, int& count);
// An instruction line as the readers take it: leading blanks removed, its
// first 132 characters, cut before a '!'. Empty for a blank or comment line.
std::string Instruction_Text(std::string_view line);
// "line n" of a file of instruction lines, with " of " and its name.
std::string Line_Where(const LTCX_Structure_Files::File_Lines_Type& lines, int ln);
// The code-name index (1 .. 21) of the part of a word up to and including
// its first '_', 0 when it names none.
int Code_Name_Index(std::string_view word);

// The words of a group of a fix or vary instruction, each marked as a
// number or not.
struct Group_Words {
    std::vector<std::string> word;
    std::vector<bool> number;
    int count = 0;  // as the word splitter returns it (room + 1 when too many)
    bool Only_Numbers() const;
};
Group_Words Split_Group(std::string_view text);
// Bounds, step and condition: one number gives both bounds, a second the
// upper bound, a third the step, a fourth (as an integer) the condition.
using Bounds = Refinement_Limits;
// The numbers that follow word k up to the next word that is no number,
// and the place of that word (the count of words when none).
Bounds Numbers_After(const Group_Words& g, std::size_t k);
std::size_t Words_After_Numbers(const Group_Words& g, std::size_t k);

// The largest magnitude a number of an instruction may have: no limit,
// step, condition, factor, target or sigma of a refinable parameter (a
// coordinate in cells, a displacement, an occupancy, an angle in degrees, a
// cell edge or size in Angstroms, a scale factor) comes near it, and beyond
// it a box lets a value wander where sums of squares overflow.
inline constexpr double Max_Instruction_Number = 1.0e6;
// The first word of an instruction text that is written as a number but is
// no finite one below Max_Instruction_Number in magnitude (1e39, nan, inf,
// 9e18); empty when there is none.
std::string_view Unusable_Number(std::string_view text);
// Sets the error of such a word of line ln of `lines` (its text `whole`).
void Fail_Unusable_Number(std::string_view word, const LTCX_Structure_Files::File_Lines_Type& lines, int ln,
                          std::string_view whole);
// A word of a group that is written as the start of a number (a digit, or a
// sign or point before one) and is no number: a limit or step that does not
// read, when no object bears it as its label.
bool Damaged_Number(std::string_view word);
// A group of numbers only: false unless it holds one to four.
bool Numbers_Only(std::string_view text, const Group_Words& g, Bounds& b);

// The eleven refinable fields of an atom, in the order x, y, z, Biso,
// occupancy, betas 11 .. 23: code, multiplier, value and sigma.
struct Atom_Field {
    int* code;
    float* mult;
    float* value;
    float* sigma;
    int name;  // index into Atom_Code_Names (from 1)
};
std::array<Atom_Field, 11> Fields(LTCX_Atom_Lists::Atom_Type& atom);
std::array<Atom_Field, 11> Fields(const LTCX_Atom_Lists::Atom_Type& atom);

// The first character of a mode text after its leading blanks; 's'
// without a text.
inline char Mode_Char(std::string_view mode) {
    if (mode.empty()) return 's';
    const std::size_t i = mode.find_first_not_of(' ');
    return i == std::string_view::npos ? ' ' : mode[i];
}

// The groups of a fix or vary text, split before the first occurrence of
// each option word (searched upper-cased); with `no_underscore` an
// occurrence whose word goes on to a '_' is no option word.
void Split_At_Option_Words(std::string_view text, std::span<const std::string> words, bool no_underscore,
                           int& count, std::vector<std::string>& groups);
// The words of a fix or vary group without its option word: a blank text or
// bounds alone apply to objects 1 .. count; otherwise every label (with or
// without a code-name in front) applies to its object with the numbers after
// it. find gives an object from a label (0: none), code_name the index of a
// word's code-name (0: none), set codes one object and may set ERR_Codes,
// which ends the group. label_at gives where the label of a word with a
// code-name starts (default: after its first '_').
void Parse_Vary_Group(std::string_view text, int count, const std::function<int(std::string_view)>& find,
                      const std::function<int(std::string_view)>& code_name,
                      const std::function<void(int object, int code_name, const Bounds&)>& set,
                      const std::function<std::size_t(std::string_view word, int code_name)>& label_at = {});

// The header of the list of refinable parameters (" => Refinable
// Parameters: " and the count) and one line of it: the item's name, its
// entry p (1 .. Num_Refined) and its own multiplier.
void Write_Param_Header(std::ostream& os);
std::string Param_Line(std::string_view name, int p, float mult);
// Code c of a field: its value and sigma back from the vectors (mode as
// Vector_To_Atom_Params; the sigma |mult| x sigma in every mode). False
// (ERR_Codes set) for a code beyond Num_Refined; code 0 changes nothing.
bool Value_Back(int c, float mult, float& value, float& sigma, char mode);

// Varies coordinate i (from 0) of a position x through its site: the
// coordinate keeps one new entry (named code-name + label, numbered object),
// coordinates the site ties to it share it, fixed ones get 0. A coordinate
// holding a code is left alone.
void Vary_Site_Coordinate(std::size_t i, const Vec3<float>& x, std::array<int, 3>& codes,
                          std::array<float, 3>& mult, std::string_view label, int object,
                          const Refinement_Limits& limits,
                          const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);

// The names the instructions give centre coordinate or orientation angle
// (code-name index 13 .. 18) of a molecule: the one named and the "all"
// form, each followed by the suffix.
std::array<std::string, 2> Molecule_Entry_Names(int index, std::string_view suffix);
// The option number of a fix or vary group (its first four characters):
// 0 none, 1 xyz, 2 occ, 3 biso, 4 bani, 5 all, 6 cent, 7 orie, 8 ther.
int Option_Number(std::string_view group);

// Varies parameter p of an atom as Set_Codes_Atom does (1 .. 11 the
// fields of Atom_Code_Names, 12 the six betas), entries numbered object.
void Vary_Atom_Param(int p, LTCX_Atom_Lists::Atom_Type& a, int object, const Refinement_Limits& limits,
                     const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
// One line of the constraint relations (running number raised first), and
// the lines of the atoms' fields that follow another field's entry.
void Constraint_Line(std::ostream& os, int& running, std::string_view name, std::string_view father, float mult);
void Atom_Constraint_Lines(std::ostream& os, std::span<const LTCX_Atom_Lists::Atom_Type> atoms, int& running);

// Code c out of every field of a molecule (multipliers 0); true when a
// field held it. The entry stays.
bool Remove_Code_Molecule_Fields(int c, LTCX_Molecules::Molecule_Type& molecule);

// The loop of every instruction reader over lines first .. last: fix and
// vary lines (mode "fix" or "var", the text after the keyword, the line
// number, the whole line) go to fix_vary, which returns false to end the
// reading; every other line (its lower-cased four-character keyword, ...)
// to other. The first error of an other line is kept while reading goes on.
using Fix_Vary_Reader = std::function<bool(std::string_view mode, std::string& text, int ln, const std::string& whole)>;
using Other_Reader = std::function<void(std::string_view key, std::string& text, int ln, const std::string& whole)>;
void Read_Instructions(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                       const Fix_Vary_Reader& fix_vary, const Other_Reader& other);

// The words of an EQUAL instruction (the text after its keyword); false,
// with the error set, for fewer than two.
bool Equal_Words(std::string_view text, std::vector<std::string>& words);
// A name without the mark of its kind (for most kinds the '_' after the
// code-name): the error of a reference or of a follower.
void Fail_Unmarked_Name(const std::string& word, bool reference);

// A code no registered object holds any longer loses its entry.
void Drop_If_Unused(int code);

}  // namespace LTCX_Refcodes::Detail

// The LCF structure file of a phase with its bond-valence instructions, and
// the pieces of its lines that the mode-structure writer shares.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;
struct Phase_Entry;

// Appends `text` from column `column` (from 1), or after one blank when the
// line already reaches it: a long value is never cut by the next one.
void Put_Field(std::string& line, std::size_t column, std::string_view text);
// The job code, "_" and the phase number: abc_3, abc_12.
std::string Lcf_Name_Root(const Job_State& job, int phase);
// "Atom ", label, a blank, species, then the five value texts from columns
// 19, 33, 47, 61 and 75, each after at least one blank.
std::string Lcf_Atom_Line(std::string_view label, std::string_view species, const std::array<std::string, 5>& values);
// The species column: with the phase's "BVS" code the atom's cation or
// anion name, else its species text (atom i of the tables).
std::string Lcf_Species(const Job_State& job, int phase, int i);
// The bond-valence program's instructions that end the file.
std::string Lcf_Tail(const Phase_Entry& pe);
// The whole LCF file of the phase as written before the distance report.
std::string Lcf_Text(const Job_State& job, int phase);

}  // namespace Korvel

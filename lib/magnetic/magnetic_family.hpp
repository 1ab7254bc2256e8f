// The groups of the magnetic space-group database that belong to the family
// of a crystallographic space group, and the OG-to-BNS transformation text
// of a type-4 group: the walks both magnetic-group calculators list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Magnetic_Database {

enum class Family_Side { BNS, OG };

// The family number of an answer: an integer read in free format (no range
// check), else the first BNS (or OG, by `symbols`) number part of the first
// group whose BNS (or OG) symbol is the answer, trailing blanks removed,
// exactly. Empty when nothing matches.
std::optional<int> Family_Number(std::string_view answer, Family_Side symbols = Family_Side::BNS);

// Database numbers, in order, of the groups whose first BNS (or OG) number
// part is v. Empty when no database is visible.
std::vector<int> Family_Groups(int v, Family_Side side);

// "a,b,c;0,0,0"-style text of the OG-to-BNS transformation of group g
// (blank for groups that are not of type 4), trailing blanks removed.
std::string OG_BNS_Transformation_Text(int g);

// An integer read in free format from the start of a text (leading blanks
// skipped, the value ending at a blank, comma or slash); empty when it does
// not read.
std::optional<int> Read_Free_Integer(std::string_view text);

}  // namespace LTCX_Magnetic_Database

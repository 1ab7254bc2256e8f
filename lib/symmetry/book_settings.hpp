// A space group moved between the settings of the reference books: the
// International Tables ("IT") and the books coded "ML", "KO", "BC" and "ZA",
// whose transformations from the IT setting the book-equivalence table holds.
#pragma once

#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Rewrites spg (built in the setting of book from_code) into the setting of
// book to_code. The operators are transformed exactly (rational affine
// matrices) and the record is rebuilt from them, so a change of cell
// (determinant other than +-1) gives the right multiplicity, centring,
// symbols and special positions; IT_Number is kept. trans_text is the table
// text looked up last, inv_trans_text the x,y,z text of its inverse.
//
// Codes are read without regard to case. Errors (ERR_Symm, cleared on
// entry), with spg unchanged: " Blank Option", " Space Group Not Defined...",
// an unknown code, a singular transformation, an operator that is not
// integral in the new cell. The same code twice changes only Setting_Text.
void Setting_Change_Conv(std::string_view from_code, std::string_view to_code, Space_Group_Type& spg,
                         std::string& trans_text, std::string& inv_trans_text);

}  // namespace LTCX_Crystallographic_Symmetry

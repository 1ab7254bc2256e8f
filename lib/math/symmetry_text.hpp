// Symmetry-operator and setting texts: the rotation part of an operator as
// a triplet such as 'x-y,y,z' (constant terms, the translation, are read
// elsewhere and skipped here), and a change of setting such as
// 'a-b,a+b,c;1/2,0,0' (new basis in terms of the old, then the origin).
//
// Matrices are 3 x 3 single precision, m[r][l] the coefficient of letter l
// (from 0) in component r. The letters are three characters ("xyz", "abc").
// Failures set ERR_String / ERR_String_Mess and return; what was read before
// the failure stays in the outputs.
#pragma once

#include <string>
#include <string_view>

#include "math/matrix.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_String_Utilities {

// The value of '+' (1), '-' (-1), a number or a fraction 'p/q'. A blank text
// gives 1: it is the coefficient of a letter standing alone. A part that is
// not a number, or a zero denominator, gives 0 and sets the error state,
// which is not cleared on entry.
void Read_Fract(std::string_view text, float& value);
float Read_Fract(std::string_view text);

// Coefficients of the three letters in one component ('x-y+1/2' gives
// 1, -1, 0). A letter used twice, or a term that is neither a letter term
// nor a constant, is an error.
void Get_Num_String(std::string_view text, LTCX_Math::Vec3<float>& v, std::string_view letters);

// The matrix of a triplet; the state is cleared on entry. A triplet that
// does not have exactly three components is an error.
void Get_Mat_From_Symb(std::string_view symb, LTCX_Math::Mat3<float>& m, std::string_view letters);

// The triplet of a matrix: 'a-b,a+b,c', 'x/2,-y,2z/3'. Coefficients are
// written as Get_Fraction_2Dig writes them; one that is not such a fraction
// is written as a decimal with four places ('0.3700x'), which reads back.
void Get_Symb_From_Mat(const LTCX_Math::Mat3<float>& m, std::string& text, std::string_view letters);
std::string Get_Symb_From_Mat(const LTCX_Math::Mat3<float>& m, std::string_view letters);

// Matrix and origin of a setting text, 'a,b,c;0,0,0' or '0,0,0;a,b,c', in
// any case and optionally in parentheses. letters_sep: three letters and
// the separator. Every origin piece must hold a value: an empty one is an
// error, never read as 1.
void Get_Transf(std::string_view text, LTCX_Math::Mat3<float>& m, LTCX_Math::Vec3<float>& origin,
                std::string_view letters_sep = "abc;");

}  // namespace LTCX_String_Utilities

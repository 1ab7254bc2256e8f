// Geometric symbol of a symmetry operator, in the notation of International
// Tables: the kind of element, its order and sense, the screw or glide part
// and the location, as "2 (0,0,1/2) 0,1/4,z", "-4+ 0,0,z; 0,0,0" or
// "n (1/2,1/2,0) x,y,0".
#pragma once

#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// The symbol of (mat, tr); blank for a matrix that is no crystallographic
// rotation. Clears ERR_Symm and sets no error of its own.
std::string Symmetry_Symbol_Str(const Mat3<int>& mat, const Vec3<float>& tr);
void Symmetry_Symbol_Str(const Mat3<int>& mat, const Vec3<float>& tr, std::string& symb);

inline std::string Symmetry_Symbol_Op(const Symmetry_Operator_Type& op) {
    return Symmetry_Symbol_Str(op.Rotation, op.Translation);
}
inline void Symmetry_Symbol_Op(const Symmetry_Operator_Type& op, std::string& symb) {
    symb = Symmetry_Symbol_Op(op);
}

// The symbol of an operator text ("-y,x,z+1/4"). A text that does not read
// names whatever the reader left (an all-zero matrix gives a blank symbol),
// and the reader's error does not survive the call.
std::string Symmetry_Symbol_Xyz(std::string_view strsym);
void Symmetry_Symbol_Xyz(std::string_view strsym, std::string& symb);

// The solution set of a small linear system in its parametric form
// (coordinate i is c(i) + m(i) X(index(i)), index 0 for a fixed coordinate)
// as "x,x,1/4" or "1/2,1/2,0".
std::string Get_String_Resolv(const Vec3<float>& sol_const, const Vec3<float>& sol_mult,
                              const Vec3<int>& sol_free);
void Get_String_Resolv(const Vec3<float>& sol_const, const Vec3<float>& sol_mult, const Vec3<int>& sol_free,
                       std::string& symb);

// The same for the full form, coordinate i = c(i) + sum over k of
// full[i][k] X(k+1): a plane with no axis in it ("x,y,-x-y").
std::string Get_String_Resolv(const Vec3<float>& sol_const, const Mat3<float>& full);

}  // namespace LTCX_Crystallographic_Symmetry

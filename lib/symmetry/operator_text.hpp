// Operator texts: "x,y+1/2,z" read into a rotation and a translation and
// printed back, the magnetic part of a Shubnikov operator ("msym -u,-v,w,-1"),
// the short symmetry codes of distance listings ("_2.654"), and the texts of
// a setting change and of a translation.
//
// The two readers clear ERR_Symm on entry and set it on failure; the
// printers and the code routines report nothing.
#pragma once

#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Largest magnitude of a rotation entry any reader accepts. A symmetry
// operator's entries are small integers even in strongly skewed settings
// (rarely beyond 4). With 100, what the symmetry code forms in int stays
// far inside its range: a determinant is at most 6e6, a product of two
// operators has entries up to 3e4, of three up to 9e6.
inline constexpr int Max_Rotation_Entry = 100;
inline bool Within_Rotation_Bound(const Mat3<int>& r) {
    for (const auto& row : r)
        for (int v : row)
            if (v > Max_Rotation_Entry || v < -Max_Rotation_Entry) return false;
    return true;
}

// Reads an operator text from position istart (from 1). Each component is a
// sum of letter terms (x, y, z with an optional integer coefficient, "2x")
// and constants (integers, decimals "0.25", fractions "1/12"); the constants
// add up to the translation. A coefficient, or a sum of them, beyond
// Max_Rotation_Entry is refused. With check (the default) a singular
// rotation is refused.
void Read_Xsym(std::string_view info, int istart, Mat3<int>& rot, Vec3<float>* tr = nullptr,
               bool check = true);
inline void Read_Xsym(std::string_view info, int istart, Mat3<int>& rot, Vec3<float>& tr, bool check = true) {
    Read_Xsym(info, istart, rot, &tr, check);
}

// "x+1/2,-y,z": the text of an integer or a real operator.
void Get_SymSymbI(const Mat3<int>& rot, const Vec3<float>& tr, std::string& text);
std::string Get_SymSymbI(const Mat3<int>& rot, const Vec3<float>& tr);
void Get_SymSymbR(const Mat3<float>& rot, const Vec3<float>& tr, std::string& text);
std::string Get_SymSymbR(const Mat3<float>& rot, const Vec3<float>& tr);
inline std::string Get_SymSymb(const Symmetry_Operator_Type& op) {
    return Get_SymSymbI(op.Rotation, op.Translation);
}

// The magnetic part "msym -u,-v,w,-1": the rotation on u, v, w and the
// phase after the last comma (0 when it does not read as a number).
void Read_Msymm(std::string_view info, Mat3<int>& rot, float& phase, bool check = false);

// "_N" or "_N.abc" with each digit the lattice translation component plus 5;
// blank for operator 1 without translation. A component outside -5..4 has
// no digit: such a code carries the components themselves, "_N(a,b,c)".
void Write_SymTrans_Code(int n, const Vec3<float>& tr, std::string& code);
std::string Write_SymTrans_Code(int n, const Vec3<float>& tr);
// Back from either form (a whole label "O1_2.654" is accepted). A code whose
// number fields do not read sets ERR_Symm and leaves n = 1, tr = 0.
void Read_SymTrans_Code(std::string_view code, int& n, Vec3<float>& tr);

// "(0,0,1/2; a,b,c)"-style texts of a setting change, and "( 1/2,0, 1/4)".
void Get_Trasfm_Symbol(const Mat3<int>& mat, const Vec3<float>& orig, std::string& text,
                       bool abc_first = false);
std::string Get_Trasfm_Symbol(const Mat3<int>& mat, const Vec3<float>& orig, bool abc_first = false);
void Get_Transl_Symbol(const Vec3<float>& tr, std::string& text);
std::string Get_Transl_Symbol(const Vec3<float>& tr);

}  // namespace LTCX_Crystallographic_Symmetry

// Pieces shared by the magnetic group builders: operator texts, the
// classification of the inversion centre, and small list-directed readers.
// Internal to lib/magnetic.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "magnetic/magnetic_records.hpp"

namespace LTCX_Magnetic_Symmetry::detail {

using LTCX_Math::Mat3;

inline constexpr std::size_t Op_Text_Width = 40;
inline constexpr std::string_view Identity_Setting = "a,b,c;0,0,0";

// SymopSymb and MSymopSymb of an operator: the x,y,z part and the moment
// part (u,v,w, or mx,my,mz with mcif) of its Shubnikov text.
void Operator_Texts(const Mat3<int>& rot, const Mat3<int>& mom, const Vec3<float>& tr, bool mcif,
                    std::string& symb, std::string& msymb);
// +1 when the moment turns as an axial vector (det(R) R), -1 when time
// reversal comes with the operator.
int Time_Reversal(const Mat3<int>& rot, const Mat3<int>& mom);
// The x,y,z part alone.
std::string Xyz_Text(const Mat3<int>& rot, const Vec3<float>& tr);

// Centred, Centrosymmetry and Centre_At from the first `count` operators: an
// inversion without time reversal at the origin gives 2 (the search stops),
// one elsewhere 0 with Centre_At half its translation (the last one found),
// none 1.
void Classify_Centre(Magnetic_Space_Group_Type& g, int count);

// List-directed reads of the first item(s) of a text (blanks or commas
// separate items); false when the items are not there or do not read.
bool Read_Int(std::string_view text, int& value);
bool Read_Reals(std::string_view text, float* values, int n);

// A text field: leading and trailing blanks dropped, cut to width.
std::string Clean_Field(std::string_view text, std::size_t width);

template <class T>
Mat3<T> Mat_Product(const Mat3<T>& a, const Mat3<T>& b) {
    Mat3<T> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// A change of setting (P, p): x_old = P x_new + p, the columns of P the new
// axes in the old basis, p the new origin. One routine for every operator
// and position that a magnetic setting change moves.
struct Setting_Transformation {
    Mat3<double> P{}, Q{};  // Q = P^-1: old coordinates to new ones
    Vec3<double> p{};
    double det = 1.0;

    // From the matrix of Get_Transf (rows: the new axes) and its origin, the
    // fractions snapped to twenty-fourths as the text meant them; nothing
    // when the matrix is singular.
    static std::optional<Setting_Transformation> From_Setting(const Mat3<float>& rows,
                                                              const Vec3<float>& origin);
    // The way back: (P^-1, -P^-1 p).
    Setting_Transformation Inverse() const;
    // W' = Q W P, and t' = Q (t + (W - I) p) from the untransformed W.
    Mat3<double> Rotation(const Mat3<int>& W) const;
    Vec3<double> Translation(const Mat3<int>& W, const Vec3<double>& t) const;
    // A lattice vector of the old cell in the new basis: Q v.
    Vec3<double> Vector(const Vec3<double>& v) const;
};

inline bool Is_Identity(const Mat3<int>& r) { return r == Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline bool Is_Minus_Identity(const Mat3<int>& r) {
    return r == Mat3<int>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
}

}  // namespace LTCX_Magnetic_Symmetry::detail

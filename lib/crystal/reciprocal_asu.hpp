// Reciprocal-space asymmetric units: one rule per Laue class, a selector
// from the space group, the search for the equivalent inside the unit, and
// the text that describes it in reports.
//
// Every rule returns h or -h when that lies in the asymmetric unit, and
// (0,0,0) otherwise. Indices beyond Max_Asu_Index in size lie in no unit.
#pragma once

#include <iostream>
#include <string_view>

#include "crystal/reflections.hpp"

namespace LTCX_Reflections_Utilities {

// The largest index the rules take: sums of two stay within an int.
inline constexpr int Max_Asu_Index = 0x3fffffff;

Vec3<int> Asu_Hkl_Triclinic(const Vec3<int>& h);
// axis "a", "b" or "c"; empty or blank means "b"; any other letter gives (0,0,0).
Vec3<int> Asu_Hkl_Monoclinic(const Vec3<int>& h, std::string_view axis = {});
Vec3<int> Asu_Hkl_Orthorhombic(const Vec3<int>& h);
Vec3<int> Asu_Hkl_Tetragonal(const Vec3<int>& h, std::string_view laue);  // "4/m", "4/mmm"
Vec3<int> Asu_Hkl_Trigonal(const Vec3<int>& h, std::string_view laue);    // "-3", "-3m", "-31m"
Vec3<int> Asu_Hkl_Hexagonal(const Vec3<int>& h, std::string_view laue);   // "6/m", "6/mmm"
Vec3<int> Asu_Hkl_Cubic(const Vec3<int>& h, std::string_view laue);       // "m-3", "m-3m"

// The rule chosen by the group number (1..230), or by the Laue class for a
// group without a number.
Vec3<int> Asu_Hkl(const Vec3<int>& h, const Space_Group_Type& spg);
// The rule of Asu_Hkl chosen once, for loops over many triples.
class Asu_Selector {
  public:
    explicit Asu_Selector(const Space_Group_Type& spg);
    Vec3<int> operator()(const Vec3<int>& h) const;

  private:
    bool rhombohedral_;
    int cls_;
};

// Whether the rule Asu_Hkl picks is made for the group's own axes: the Laue
// group it assumes is that of the group's rotations. A group in axes no
// table numbers (a Hall symbol or operators with the axes permuted, a
// threefold along a) can carry a class whose rule belongs to other axes.
bool Asu_Rule_Fits(const Space_Group_Type& spg);

// An equivalent of h inside the asymmetric unit; for a group whose class's
// rule is made for other axes, the largest image of h or -h, which every
// equivalent of h shares.
Vec3<int> Get_Hequiv_Asu(const Vec3<int>& h, const Space_Group_Type& spg);
// The heading and the description of the asymmetric unit; an unknown Laue
// class writes nothing and sets ERR_Refl.
void Write_Asu(const Space_Group_Type& spg, std::ostream& out = std::cout);

// The unique-axis letter of a monoclinic setting code: its first character,
// or the second when the first is "-"; blank when there is none.
char Unique_Axis_Letter(std::string_view setting_code);

// A trigonal group on rhombohedral axes (Laue class "-3 R" or "-3m R", or
// setting "R"): its rules are applied to the indices on the obverse
// hexagonal axes (H = h - k, K = k - l, L = h + k + l).
bool Rhombohedral_Axes(const Space_Group_Type& spg);

}  // namespace LTCX_Reflections_Utilities

// The Laue-class and point-group symbols behind the indices of the settings
// table, in the order the indices count them (position 1 first).
#pragma once

#include <array>
#include <string_view>

namespace LTCX_Crystallographic_Symmetry {

// Positions 1 to 14 are the Laue classes that tables index; 15 and 16 are
// older spellings of 13 and 14, accepted only when a text is read back.
inline constexpr std::array<std::string_view, 16> Laue_Class_Symbols = {
    "-1   ", "2/m  ", "mmm  ", "4/m  ", "4/mmm", "-3 R ", "-3m R", "-3   ",
    "-3m1 ", "-31m ", "6/m  ", "6/mmm", "m-3  ", "m-3m ", "m3   ", "m3m  "};

// Positions 1 to 39 are the point groups that tables index, orientation
// included (mm2, m2m, 2mm; 32, 3m, -3m for 321, 3m1, -3m1; 312, 31m, -31m
// apart); 40 to 42 are other spellings of 36, 39 and 23.
inline constexpr std::array<std::string_view, 42> Point_Group_Symbols = {
    "1    ", "-1   ", "2    ", "m    ", "2/m  ", "222  ", "mm2  ", "m2m  ", "2mm  ", "mmm  ", "4    ",
    "-4   ", "4/m  ", "422  ", "4mm  ", "-42m ", "-4m2 ", "4/mmm", "3    ", "-3   ", "32   ", "3m   ",
    "-3m  ", "312  ", "31m  ", "-31m ", "6    ", "-6   ", "6/m  ", "622  ", "6mm  ", "-62m ", "-6m2 ",
    "6/mmm", "23   ", "m-3  ", "432  ", "-43m ", "m-3m ", "m3   ", "m3m  ", "-3m1 "};

}  // namespace LTCX_Crystallographic_Symmetry

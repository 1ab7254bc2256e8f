// The visualiser's dialogs as data: each dialog's form by its number, and
// the rows of the dynamic-cell dialog (slider, value field, "Fine" box and
// range labels of each cell parameter).
#pragma once

#include <array>

#include "ui/forms.hpp"

namespace Orvane {

// Dialogs 103, 105, 106, 109, 110, 111, 112, 115, 116, 118 and 119; an
// empty form for another number.
LTCX_UI::Form_Template Dialog_Template(int id);

struct Dynamic_Cell_Row {
    int slider, value, fine, left_label, right_label;
    const char* fine_text;
    float fine_divisor;
};

// a, b, c, alpha, beta, gamma.
inline constexpr std::array<Dynamic_Cell_Row, 6> Dynamic_Cell_Rows = {{
    {1057, 1051, 1507, 1513, 1524, "10%", 1000},
    {1058, 1052, 1508, 1514, 1523, "10%", 1000},
    {1059, 1053, 1510, 1516, 1522, "10%", 1000},
    {1060, 1054, 1509, 1515, 1521, "20%", 200},
    {1061, 1055, 1511, 1518, 1520, "20%", 200},
    {1062, 1056, 1512, 1517, 1519, "20%", 200},
}};

// What a crystal system leaves free in the dynamic-cell dialog and the
// values it fixes, per parameter a, b, c, alpha, beta, gamma: Keep leaves
// the value, Same_As_A copies a, another number is the value itself.
inline constexpr float Keep = -1, Same_As_A = -2;
struct Crystal_System_Row {
    const char* name;
    std::array<bool, 6> free;
    std::array<float, 6> fixed;
};
inline constexpr std::array<Crystal_System_Row, 7> Crystal_System_Rows = {{
    {"Triclinic", {true, true, true, true, true, true}, {Keep, Keep, Keep, Keep, Keep, Keep}},
    {"Monoclinic", {true, true, true, false, true, false}, {Keep, Keep, Keep, 90, Keep, 90}},
    {"Orthorhombic", {true, true, true, false, false, false}, {Keep, Keep, Keep, 90, 90, 90}},
    {"Tetragonal", {true, false, true, false, false, false}, {Keep, Same_As_A, Keep, 90, 90, 90}},
    {"Trigonal", {true, false, true, false, false, false}, {Keep, Same_As_A, Keep, 90, 90, 120}},
    {"Hexagonal", {true, false, true, false, false, false}, {Keep, Same_As_A, Keep, 90, 90, 120}},
    {"Cubic", {true, false, false, false, false, false}, {Keep, Same_As_A, Same_As_A, 90, 90, 90}},
}};

}  // namespace Orvane

// Raw rows of the built-in chemical tables, written by the generators in
// tools/ (gen_element_table.py, gen_xray_form_table.py,
// gen_anomalous_table.py, gen_magnetic_form_table.py). Only element_tables.cpp
// reads them; everyone else uses the records of element_tables.hpp.
#pragma once

#include "formats/element_tables.hpp"

namespace LTCX_Element_Tables::Data {

struct Element_Row {
    const char* symb;  // 1 or 2 upper-case letters
    const char* name;
    int z;
    float weight, covalent_radius, waals_radius, atomic_volume;
    int oxidation_states[5];
    float ionic_radii[5];
    float fermi_length, incoherent_xs, absorption_xs;
};
extern const Element_Row Element_Rows[Num_Element_Info];

struct Xray_Row {
    const char* symb;  // lower-case key without its trailing blanks
    int z;
    float a[4], b[4], c;
};
extern const Xray_Row Xray_Rows[Num_Xray_Form];

struct Anomalous_Row {
    const char* symb;
    float dfp[5], dfpp[5];
};
extern const Anomalous_Row Anomalous_Rows[Num_Anomalous_Coef];

struct Magnetic_Row {
    const char* symb;
    float coef[7];
};
extern const Magnetic_Row Magnetic_J0_Rows[Num_Magnetic_J0];
extern const Magnetic_Row Magnetic_J2_Rows[Num_Magnetic_J2];
extern const Magnetic_Row Magnetic_J4_Rows[Num_Magnetic_J4];
extern const Magnetic_Row Magnetic_J6_Rows[Num_Magnetic_J6];

}  // namespace LTCX_Element_Tables::Data

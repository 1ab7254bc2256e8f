// Raw rows of the formal-charge tables (oxid_states_data.cpp); only
// oxid_states.cpp reads them, everyone else the views of oxid_states.hpp.
#pragma once

#include "bond_valence/oxid_states.hpp"

namespace LTCX_BV_Tables::Data {

struct Oxid_States_Row {
    int z;
    int usual[Num_Usual_Oxid];
    int reported[Num_Reported_Oxid];
    double electroneg;
};
extern const Oxid_States_Row Oxid_States_Rows[Num_Oxid_Elements];

}  // namespace LTCX_BV_Tables::Data

#include "bond_valence/oxid_states.hpp"

#include <algorithm>

#include "bond_valence/oxid_states_data.hpp"

namespace LTCX_BV_Tables {

namespace {

// The columns behind the views, split once out of the raw rows.
struct Oxid_Columns {
    std::array<std::array<int, Num_Usual_Oxid>, Num_Oxid_Elements> usual{};
    std::array<std::array<int, Num_Reported_Oxid>, Num_Oxid_Elements> reported{};
    std::array<double, Num_Oxid_Elements> electroneg{};
};

const Oxid_Columns& Columns() {
    static const Oxid_Columns c = [] {
        Oxid_Columns t;
        for (int k = 0; k < Num_Oxid_Elements; ++k) {
            const Data::Oxid_States_Row& r = Data::Oxid_States_Rows[k];
            std::copy(std::begin(r.usual), std::end(r.usual), t.usual[k].begin());
            std::copy(std::begin(r.reported), std::end(r.reported), t.reported[k].begin());
            t.electroneg[k] = r.electroneg;
        }
        return t;
    }();
    return c;
}

}  // namespace

void Set_Usual_Oxid_States_Table() { Usual_Oxid_States_Table = Columns().usual; }
void Set_Reported_Oxid_States_Table() { Reported_Oxid_States_Table = Columns().reported; }
void Set_Pauling_Electroneg_Table() { Pauling_Electroneg_Table = Columns().electroneg; }

}  // namespace LTCX_BV_Tables

/*
 * Builds the oxide rows on first use and hands out a view of them. Setting or removing the table
 * only points the span at the rows or empties it, while the search reads the rows directly and so
 * works in either state.
 */
#include "bond_valence/bvel_tables.hpp"

#include <vector>

#include "math/fixed_text.hpp"

namespace LTCX_BV_Tables {

namespace {

const std::vector<BVEL_Oxide_Param_Type>& BVEL_Oxide_Rows() {
    // Not modified once built, so the span and the row numbers stay valid.
    static const std::vector<BVEL_Oxide_Param_Type> rows = [] {
        std::vector<BVEL_Oxide_Param_Type> v;
        v.reserve(Num_BVEL_Oxide);
        for (const Data::BVEL_Oxide_Row& r : Data::BVEL_Oxide_Rows)
            v.push_back({r.symb, r.nc, r.r0, r.cutoff, r.d0, r.rmin, r.alpha, r.ref_num});
        return v;
    }();
    return rows;
}

}  // namespace

void Set_BVEL_Oxide_Table() { BVEL_Oxide_Table = BVEL_Oxide_Rows(); }
void Remove_BVEL_Oxide_Table() { BVEL_Oxide_Table = {}; }

int Find_BVEL_Oxide_Row(std::string_view Symbol) {
    std::string_view key = LTCX_Text::Trimmed(Symbol);
    // Ammonium is NH+1 wherever else a species is named.
    if (key == "NH+1") key = "NH4+1";
    const auto& rows = BVEL_Oxide_Rows();
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k].Symb == key) return rows[k].R0 > 0.0f ? int(k) + 1 : 0;
    return 0;
}

}  // namespace LTCX_BV_Tables

/*
 * Points the shared span Wyckoff_Info at the constant rows and searches it by space-group symbol.
 * Set_Wyckoff_Info must run before a search can find a row. The list behind the span is built on
 * the first call and kept, so removing the table only empties the span and setting it again
 * rebuilds nothing.
 */
#include "symmetry/wyckoff_table.hpp"

#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "symmetry/symmetry_tables_data.hpp"

namespace LTCX_Symmetry_Tables {

namespace {

static_assert(Data::Wyckoff_Row_Count == Num_Wyckoff_Info);
static_assert(Data::Wyckoff_Max_Positions == Max_Wyckoff_Positions);

const std::vector<Wyckoff_Info_Type>& Wyckoff_Rows() {
    static const std::vector<Wyckoff_Info_Type> rows = [] {
        std::vector<Wyckoff_Info_Type> v;
        v.reserve(Data::Wyckoff_Row_Count);
        for (const Data::Wyckoff_Row& r : Data::Wyckoff_Rows) {
            Wyckoff_Info_Type w;
            w.HM_Symbol = LTCX_Text::Fixed_Text(r.hm_symbol, HM_Symbol_Length);
            w.Num_Positions = r.num_positions;
            for (int k = 0; k < Max_Wyckoff_Positions; ++k)
                w.Positions[k] =
                    LTCX_Text::Fixed_Text(k < r.num_positions ? r.positions[k] : "", Wyckoff_Position_Length);
            v.push_back(std::move(w));
        }
        return v;
    }();
    return rows;
}

}  // namespace

void Set_Wyckoff_Info() {
    if (Wyckoff_Info.empty()) Wyckoff_Info = Wyckoff_Rows();
}

void Remove_Wyckoff_Info() { Wyckoff_Info = {}; }

int Find_Wyckoff_Info(std::string_view HM_Symbol) {
    if (LTCX_Text::Len_Trim(HM_Symbol) == 0) return 0;
    // The stored keys have this same fixed length, so the symbol is brought to it before the exact
    // comparison.
    const std::string key = LTCX_Text::Fixed_Text(HM_Symbol, HM_Symbol_Length);
    for (std::size_t k = 0; k < Wyckoff_Info.size(); ++k)
        if (Wyckoff_Info[k].HM_Symbol == key) return static_cast<int>(k) + 1;
    return 0;
}

}  // namespace LTCX_Symmetry_Tables

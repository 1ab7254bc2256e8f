/*
 * Three constant tables, for bond-valence parameters, soft bond-valence parameters and atomic
 * properties, are built from compiled-in data and searched by symbol. Each is converted on first
 * use into rows that stay for the life of the process. The Set functions fill the public tables
 * from those rows and the Remove functions empty them again, while the searches go to the rows
 * directly and work in either state.
 */
#include "bond_valence/bv_tables.hpp"

#include <vector>

#include "bond_valence/bv_tables_data.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_BV_Tables {

namespace {

// The rows behind each view, made once per process and never written again.

const std::vector<BV_Param_Type>& BV_Param_Rows() {
    // A function-local static is initialised once, even when several threads arrive together, and
    // later calls return the same vector.
    static const std::vector<BV_Param_Type> rows = [] {
        std::vector<BV_Param_Type> v;
        v.reserve(Num_BV_Param);
        for (const Data::BV_Param_Row& r : Data::BV_Param_Rows) {
            BV_Param_Type p;
            p.Symb = r.symb;
            for (int k = 0; k < Num_BV_Anions; ++k) {
                p.R0[k] = r.r0[k];
                p.B_Par[k] = r.b_par[k];
                p.Ref_Num[k] = r.ref_num[k];
            }
            v.push_back(std::move(p));
        }
        return v;
    }();
    return rows;
}

const std::vector<Soft_BVS_Par_Type>& Soft_BVS_Rows() {
    static const std::vector<Soft_BVS_Par_Type> rows = [] {
        std::vector<Soft_BVS_Par_Type> v;
        v.reserve(Num_Soft_BVS);
        for (const Data::Soft_BVS_Row& r : Data::Soft_BVS_Rows) {
            Soft_BVS_Par_Type p;
            p.Symb = r.symb;
            for (int k = 0; k < Num_BV_Anions; ++k) {
                p.R0[k] = r.r0[k];
                p.B_Par[k] = r.b_par[k];
                p.Nc[k] = r.nc[k];
                p.Cutoff[k] = r.cutoff[k];
                p.Ref_Num[k] = r.ref_num[k];
            }
            v.push_back(std::move(p));
        }
        return v;
    }();
    return rows;
}

const std::vector<Atomic_Properties_Type>& Atomic_Properties_Rows() {
    static const std::vector<Atomic_Properties_Type> rows = [] {
        std::vector<Atomic_Properties_Type> v;
        v.reserve(Num_Atomic_Properties);
        for (const Data::Atomic_Properties_Row& r : Data::Atomic_Properties_Rows) {
            Atomic_Properties_Type a;
            a.Z = r.z;
            a.Symb = r.symb;
            a.Oxidation_State = r.oxidation_state;
            a.Element_Valence = r.element_valence;
            a.Atomic_Mass = r.atomic_mass;
            a.Quantum_N = r.quantum_n;
            a.Group_Number = r.group_number;
            a.Block_Kind = r.block_kind;
            a.Ion_Radius = r.ion_radius;
            a.Softness = r.softness;
            v.push_back(std::move(a));
        }
        return v;
    }();
    return rows;
}

// The result counts from 1 so that 0 can mean "not found"; callers subtract 1 before indexing. The
// scan is linear, the first match wins if a symbol occurs twice, and upper and lower case must
// agree.
template <class Row>
int Find_Row(const std::vector<Row>& rows, std::string_view symbol) {
    const std::string_view key = LTCX_Text::Trimmed(symbol);
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k].Symb == key) return int(k) + 1;
    return 0;
}

}  // namespace

void Set_BV_Param_Table() { BV_Param_Table = BV_Param_Rows(); }
// Only the public table is emptied; the rows remain, so a later Set does not build them again.
void Remove_BV_Param_Table() { BV_Param_Table = {}; }
void Set_Soft_BVS_Table() { Soft_BVS_Table = Soft_BVS_Rows(); }
void Remove_Soft_BVS_Table() { Soft_BVS_Table = {}; }
void Set_Atomic_Properties_Table() { Atomic_Properties_Table = Atomic_Properties_Rows(); }
void Remove_Atomic_Properties_Table() { Atomic_Properties_Table = {}; }

int Find_BV_Param_Row(std::string_view Symbol) { return Find_Row(BV_Param_Rows(), Symbol); }
int Find_Soft_BVS_Row(std::string_view Symbol) { return Find_Row(Soft_BVS_Rows(), Symbol); }
int Find_Atomic_Properties_Row(std::string_view Symbol) { return Find_Row(Atomic_Properties_Rows(), Symbol); }

void Get_Ion_Radius(std::string_view Symbol, float& Radius) {
    // The table is filled on demand, so no Set call is needed first. The row number found below
    // comes from the rows, and it fits this table because both have the same order.
    if (Atomic_Properties_Table.empty()) Set_Atomic_Properties_Table();
    const int row = Find_Atomic_Properties_Row(Symbol);
    Radius = row > 0 ? Atomic_Properties_Table[std::size_t(row - 1)].Ion_Radius : 0.0f;
    // An unknown symbol gives 0 and so ends up with the same fallback radius of 1.0 as an entry
    // below 0.01. The caller cannot tell the two apart.
    if (Radius < 0.01f) Radius = 1.0f;
}

}  // namespace LTCX_BV_Tables

#include "bond_valence/bv_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "bond_valence/bvs_energy_calc.hpp"

using namespace LTCX_BV_Tables;
using LTCX_BVS_Energy_Calc::BV_Anion_List;

namespace {

int Slot(const char* anion) { return LTCX_BVS_Energy_Calc::BV_Anion_Slot(anion) - 1; }

template <class Table>
bool Strictly_Ascending(const Table& t) {
    for (std::size_t k = 1; k < t.size(); ++k)
        if (!(t[k - 1].Symb < t[k].Symb)) return false;
    return true;
}

}  // namespace

TEST(BVTables, BuildAndRemoveSwitchTheViews) {
    Remove_BV_Param_Table();  // nothing to remove yet
    EXPECT_TRUE(BV_Param_Table.empty());
    Set_BV_Param_Table();
    const auto* first = BV_Param_Table.data();
    Set_BV_Param_Table();
    EXPECT_EQ(BV_Param_Table.data(), first);  // a rebuild moves nothing
    EXPECT_EQ(BV_Param_Table.size(), 246u);
    Remove_BV_Param_Table();
    Remove_BV_Param_Table();
    EXPECT_TRUE(BV_Param_Table.empty());
    Set_Soft_BVS_Table();
    EXPECT_EQ(Soft_BVS_Table.size(), 168u);
    Remove_Soft_BVS_Table();
    EXPECT_TRUE(Soft_BVS_Table.empty());
    Set_Atomic_Properties_Table();
    EXPECT_EQ(Atomic_Properties_Table.size(), 183u);
    Remove_Atomic_Properties_Table();
    EXPECT_TRUE(Atomic_Properties_Table.empty());
}

TEST(BVTables, ClassicTableInvariants) {
    Set_BV_Param_Table();
    const auto t = BV_Param_Table;
    ASSERT_EQ(t.size(), 246u);
    EXPECT_TRUE(Strictly_Ascending(t));
    EXPECT_EQ(t.front().Symb, "AC+3");
    EXPECT_EQ(t.back().Symb, "ZR+4");
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const auto& r) { return r.Symb.back() == '9'; }), 41);
    // Cations per anion as published, less the 11 pairs that have no public
    // source (O-2 4, CL-1 2, BR-1 1, S-2 2, N-3 2).
    const int per_anion[14] = {182 - 4, 169,     142 - 2, 125 - 1, 99, 128 - 2, 78,
                               70,      109 - 2, 68,      68,      68, 1,       4};
    std::map<float, int> b_count;
    float r0_min = 10, r0_max = 0;
    for (int a = 0; a < 14; ++a) {
        int filled = 0;
        for (const auto& r : t) {
            EXPECT_EQ(r.R0[a] != 0.0f, r.Ref_Num[a] != 0) << r.Symb << " " << BV_Anion_List[a];
            if (r.R0[a] == 0.0f) {
                EXPECT_FLOAT_EQ(r.B_Par[a], 0.37f) << r.Symb;
                continue;
            }
            ++filled;
            ++b_count[r.B_Par[a]];
            r0_min = std::min(r0_min, r.R0[a]);
            r0_max = std::max(r0_max, r.R0[a]);
            EXPECT_GE(r.Ref_Num[a], 1);
            EXPECT_LE(r.Ref_Num[a], 35);
        }
        EXPECT_EQ(filled, per_anion[a]) << BV_Anion_List[a];
    }
    EXPECT_FLOAT_EQ(r0_min, 0.569f);
    EXPECT_FLOAT_EQ(r0_max, 3.18f);
    for (float b : {0.30f, 0.38f, 0.42f, 0.49f, 0.519f, 0.558f, 0.94f}) EXPECT_EQ(b_count[b], 1) << b;
    EXPECT_EQ(b_count[0.34f], 2);
    // Brown and Altermatt (1985): Fe3+-O 1.759, Fe3+-F 1.679, Zr4+-O 1.928.
    const auto& fe = t[std::size_t(Find_BV_Param_Row("FE+3") - 1)];
    EXPECT_FLOAT_EQ(fe.R0[Slot("O-2")], 1.759f);
    EXPECT_FLOAT_EQ(fe.R0[Slot("F-1")], 1.679f);
    EXPECT_EQ(fe.Ref_Num[Slot("O-2")], 1);
    EXPECT_FLOAT_EQ(fe.R0[Slot("TE-2")], 0.0f);
    EXPECT_FLOAT_EQ(t.back().R0[Slot("O-2")], 1.928f);
    const auto& h = t[std::size_t(Find_BV_Param_Row("H+1") - 1)];
    EXPECT_FLOAT_EQ(h.B_Par[Slot("O-2")], 0.94f);
    EXPECT_EQ(h.Ref_Num[Slot("F-1")], 34);
    EXPECT_EQ(Find_BV_Param_Row("fe+3"), 0);  // case counts
    EXPECT_EQ(Find_BV_Param_Row("B+3 "), Find_BV_Param_Row("B+3"));
}

TEST(BVTables, SoftTableInvariants) {
    Set_Soft_BVS_Table();
    const auto t = Soft_BVS_Table;
    ASSERT_EQ(t.size(), 168u);
    EXPECT_TRUE(Strictly_Ascending(t));
    EXPECT_EQ(t.front().Symb, "AG+1");
    EXPECT_EQ(t.back().Symb, "ZR+4");
    // Per anion as published, and the later edition of the public data
    // (one pair more for CL-1, BR-1, SE-2, three for I-1, four for TE-2,
    // no TA+3-N-3).
    const int per_anion[14] = {148, 103, 92 + 1, 54 + 1, 47 + 3, 88, 55 + 1, 41 + 4, 21 - 1, 0, 0, 0, 0, 0};
    std::set<std::pair<std::string, std::string>> cutoff4, source35;
    for (int a = 0; a < 14; ++a) {
        int filled = 0;
        for (const auto& r : t) {
            if (r.R0[a] == 0.0f) {
                EXPECT_TRUE(r.B_Par[a] == 0 && r.Nc[a] == 0 && r.Cutoff[a] == 0 && r.Ref_Num[a] == 0)
                    << r.Symb;
                continue;
            }
            ++filled;
            EXPECT_GE(r.R0[a], 0.66653f);
            EXPECT_LE(r.R0[a], 2.82304f);
            EXPECT_LE(r.B_Par[a], 0.786f);
            EXPECT_GE(r.B_Par[a], r.Symb == "B+3" ? 0.301f : 0.315f) << r.Symb;
            EXPECT_LE(r.Nc[a], 12.75f);
            EXPECT_TRUE(r.Nc[a] == 0 || r.Nc[a] >= 1);
            EXPECT_GE(r.Cutoff[a], 4.0f);
            EXPECT_LE(r.Cutoff[a], 8.0f);
            EXPECT_EQ(r.Cutoff[a] * 2, std::round(r.Cutoff[a] * 2)) << r.Symb;
            EXPECT_TRUE(r.Ref_Num[a] >= 33 && r.Ref_Num[a] <= 35);
            if (r.Cutoff[a] == 4.0f) cutoff4.insert({r.Symb, std::string(BV_Anion_List[a])});
            if (r.Ref_Num[a] == 35) source35.insert({r.Symb, std::string(BV_Anion_List[a])});
        }
        EXPECT_EQ(filled, per_anion[a]) << BV_Anion_List[a];
    }
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(
        cutoff4,
        (std::set<P>{{"AU+1", "SE-2"}, {"B+3", "N-3"}, {"D+1", "O-2"}, {"H+1", "O-2"}, {"HX+1", "O-2"}}));
    EXPECT_EQ(source35, (std::set<P>{{"H+1", "F-1"},
                                     {"H+1", "S-2"},
                                     {"MO+2", "CL-1"},
                                     {"MO+2", "S-2"},
                                     {"MO+3", "F-1"},
                                     {"MO+3", "CL-1"},
                                     {"MO+3", "BR-1"},
                                     {"MO+3", "S-2"},
                                     {"MO+4", "CL-1"}}));
    auto row = [&](const char* s) { return t[std::size_t(Find_Soft_BVS_Row(s) - 1)]; };
    for (const char* s : {"GA+1", "XE+6", "ZR+3"}) EXPECT_EQ(row(s).R0[0], 0.0f) << s;  // no O-2
    for (const char* s : {"BR+7", "U+6", "TC+7"})
        for (int a = 1; a < 14; ++a) EXPECT_EQ(row(s).R0[std::size_t(a)], 0.0f) << s;  // O-2 only
    // The published values (softBV): Ag+-O2- 1.78239 / 0.394, H+-O2- 0.87045 / 0.457.
    EXPECT_FLOAT_EQ(row("AG+1").R0[0], 1.78239f);
    EXPECT_FLOAT_EQ(row("AG+1").B_Par[0], 0.394f);
    EXPECT_FLOAT_EQ(row("H+1").R0[0], 0.87045f);
    EXPECT_FLOAT_EQ(row("H+1").B_Par[0], 0.457f);
    // Deuterium: the values of H+1 (0.87141 with O-2), Nc only with O-2,
    // source 34, no N-3; HX+1 0.04 to 0.09 A below H+1.
    const auto h = row("H+1"), d = row("D+1"), hx = row("HX+1");
    for (int a = 0; a < 14; ++a) {
        const std::size_t k = std::size_t(a);
        if (a == Slot("N-3")) {
            EXPECT_EQ(d.R0[k], 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(d.R0[k], a == 0 ? 0.87141f : h.R0[k]) << BV_Anion_List[k];
        EXPECT_FLOAT_EQ(d.B_Par[k], h.B_Par[k]);
        EXPECT_FLOAT_EQ(d.Cutoff[k], h.Cutoff[k]);
        EXPECT_FLOAT_EQ(d.Nc[k], a == 0 ? 1.923f : 0.0f);
        if (d.R0[k] != 0) {
            EXPECT_EQ(d.Ref_Num[k], 34);
        }
        if (hx.R0[k] != 0 && a != Slot("S-2")) {
            EXPECT_GE(h.R0[k] - hx.R0[k], 0.04f - 1e-5f) << BV_Anion_List[k];
            EXPECT_LE(h.R0[k] - hx.R0[k], 0.09f + 1e-5f) << BV_Anion_List[k];
        }
    }
}

TEST(BVTables, AtomicPropertiesReferenceRows) {
    Set_Atomic_Properties_Table();
    const auto t = Atomic_Properties_Table;
    ASSERT_EQ(t.size(), 183u);
    EXPECT_EQ(t.front().Symb, "H+1");
    EXPECT_EQ(t.back().Symb, "DU-1");
    struct Row {
        const char* symb;
        int z, ox, val;
        float mass;
        int qn, group, block;
        float radius, softness;
    };
    for (const Row r : {Row{"H+1", 1, 1, 1, 1.0079f, 1, 1, 0, 0.37f, 0.0f},
                        Row{"D+1", 1, 1, 1, 2.0141f, 1, 1, 0, 0.37f, 0.0f},
                        Row{"LI+1", 3, 1, 1, 6.941f, 1, 1, 1, 1.31f, 0.02847f},
                        Row{"O-2", 8, -2, -2, 15.9994f, 2, 6, 1, 1.33f, 0.14752f},
                        Row{"AR-0", 18, 0, 0, 39.948f, 3, 8, 1, 0.0f, 0.99999f},
                        Row{"FE+3", 26, 3, 3, 55.845f, 4, 8, 2, 1.26f, 0.08271f},
                        Row{"LA+3", 57, 3, 3, 138.906f, 6, 0, 3, 1.81f, 0.065f},
                        Row{"NH+1", -1, 1, 1, 18.04f, 4, 1, 0, 2.10f, 0.06993f},
                        Row{"DU-1", -1, -1, -1, 1.0079f, 1, 1, 0, 0.0f, 0.0f}}) {
        const int k = Find_Atomic_Properties_Row(r.symb);
        ASSERT_GT(k, 0) << r.symb;
        const auto& a = t[std::size_t(k - 1)];
        EXPECT_EQ(a.Z, r.z) << r.symb;
        EXPECT_EQ(a.Oxidation_State, r.ox) << r.symb;
        EXPECT_EQ(a.Element_Valence, r.val) << r.symb;
        EXPECT_FLOAT_EQ(a.Atomic_Mass, r.mass) << r.symb;
        EXPECT_EQ(a.Quantum_N, r.qn) << r.symb;
        EXPECT_EQ(a.Group_Number, r.group) << r.symb;
        EXPECT_EQ(a.Block_Kind, r.block) << r.symb;
        EXPECT_FLOAT_EQ(a.Ion_Radius, r.radius) << r.symb;
        EXPECT_FLOAT_EQ(a.Softness, r.softness) << r.symb;
    }
    // Every cation of an element shares its radius, valence and mass.
    for (const auto& a : t)
        for (const auto& b : t)
            if (a.Z == b.Z && a.Z > 1 && a.Symb.substr(0, 2) == b.Symb.substr(0, 2)) {
                EXPECT_EQ(a.Element_Valence, b.Element_Valence) << a.Symb << b.Symb;
                EXPECT_EQ(a.Atomic_Mass, b.Atomic_Mass) << a.Symb << b.Symb;
            }
    Remove_Atomic_Properties_Table();
    float r = 0;
    Get_Ion_Radius("FE+3", r);  // builds the table itself
    EXPECT_FLOAT_EQ(r, 1.26f);
    Get_Ion_Radius("AR-0", r);  // a radius of 0 reads 1.0
    EXPECT_FLOAT_EQ(r, 1.0f);
    Get_Ion_Radius("XX+1", r);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

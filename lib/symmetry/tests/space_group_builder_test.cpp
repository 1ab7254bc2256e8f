#include "symmetry/space_group_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "test_operations.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

std::set<std::string> Ops(const Space_Group_Type& g) { return {g.SymopSymb.begin(), g.SymopSymb.end()}; }

Space_Group_Type Build(std::string_view text, std::string_view mode = {}) {
    Space_Group_Type g;
    Set_SpaceGroup(text, g, {}, std::nullopt, mode);
    return g;
}

const LTCX_Symmetry_Tables::Spgr_Info_Type& Row(int r) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    return LTCX_Symmetry_Tables::Spgr_Info[r - 1];
}

std::string Upper(std::string_view s) { return LTCX_String_Utilities::U_Case(s); }

// Orders of the point groups by IT number, International Tables.
int Point_Group_Order(int it) {
    if (it <= 1) return 1;
    if (it <= 2) return 2;
    if (it <= 9) return 2;
    if (it <= 15) return 4;
    if (it <= 46) return 4;
    if (it <= 74) return 8;
    if (it <= 82) return 4;
    if (it <= 88) return 8;
    if (it <= 122) return 8;
    if (it <= 142) return 16;
    if (it <= 146) return 3;
    if (it <= 148) return 6;
    if (it <= 161) return 6;
    if (it <= 167) return 12;
    if (it <= 174) return 6;
    if (it <= 176) return 12;
    if (it <= 190) return 12;
    if (it <= 194) return 24;
    if (it <= 199) return 12;
    if (it <= 206) return 24;
    if (it <= 220) return 24;
    return 48;
}

}  // namespace

// Every setting built by its H-M symbol, by its Hall symbol and, where a
// number names it, by number: the same group and the same description.
TEST(SetSpaceGroup, EverySettingThreeWays) {
    for (int r = 1; r <= 612; ++r) {
        const auto& row = Row(r);
        const std::string hm(Trimmed(row.HM_Symbol)), hall(Trimmed(row.Hall_Symbol));
        Space_Group_Type by_hm = Build(hm);
        ASSERT_FALSE(ERR_Symm) << hm << ERR_Symm_Mess;
        Space_Group_Type by_hall = Build(hall, "HAL");
        ASSERT_FALSE(ERR_Symm) << hall << ERR_Symm_Mess;
        std::vector<Space_Group_Type> all = {by_hm, by_hall};
        // The number names the default row, or a row through its suffix.
        const std::string n = std::to_string(row.IT_Number);
        const std::size_t colon = hm.find(':');
        if (colon != std::string::npos) {
            const Space_Group_Type by_choice = Build(n + hm.substr(colon));
            ASSERT_FALSE(ERR_Symm) << n << hm.substr(colon) << ERR_Symm_Mess;
            if (Upper(by_choice.HM_Symbol) == hm)
                all.push_back(by_choice);  // the standard setting of that choice
        }
        const Space_Group_Type by_number = Build(n);
        if (Upper(by_number.HM_Symbol) == hm) all.push_back(by_number);

        const int nl = by_hm.Num_Lattice;
        EXPECT_EQ(by_hm.Multiplicity, Point_Group_Order(row.IT_Number) * nl) << hm;
        // Rows of one setting share a Hall symbol; the Hall route names the first of them.
        EXPECT_EQ(by_hall.Hall_Symbol, hall);
        for (const auto& g : all) {
            if (&g != &all[1]) {
                EXPECT_EQ(Upper(g.HM_Symbol), hm);
            }
            EXPECT_EQ(g.IT_Number, row.IT_Number) << hm;
            EXPECT_EQ(Ops(g), Ops(by_hm)) << hm;
            EXPECT_EQ(g.Multiplicity, by_hm.Multiplicity) << hm;
            EXPECT_EQ(g.Centre_Code, by_hm.Centre_Code) << hm;
            EXPECT_EQ(g.Lattice_Type, by_hm.Lattice_Type) << hm;
            EXPECT_EQ(g.Laue_Class, by_hm.Laue_Class) << hm;
            EXPECT_EQ(g.Point_Group, by_hm.Point_Group) << hm;
            EXPECT_EQ(g.Crystal_System, by_hm.Crystal_System) << hm;
            EXPECT_EQ(g.Wyckoff.Num_Orbits, by_hm.Wyckoff.Num_Orbits) << hm;
        }
        // Each Wyckoff orbit has as many points as a general point placed on
        // that position has distinct images.
        for (int k = 0; k < by_hall.Wyckoff.Num_Orbits; ++k) {
            const auto& wp = by_hall.Wyckoff.Orbits[k];
            Mat3<int> w{};
            Vec3<float> t{};
            Read_Xsym(wp.Orbit_Texts[0], 1, w, t, false);
            const Vec3<float> free{0.1213f, 0.3372f, 0.0761f};
            Vec3<float> x{};
            for (int i = 0; i < 3; ++i) {
                x[i] = t[i];
                for (int j = 0; j < 3; ++j) x[i] += w[i][j] * free[j];
            }
            EXPECT_EQ(wp.Multiplicity, Get_Multip_Pos(x, by_hall)) << hm << " " << wp.Orbit_Texts[0];
            EXPECT_EQ(by_hall.Multiplicity % wp.Multiplicity, 0) << hm;
        }
    }
}

TEST(SetSpaceGroup, ChoicesAreHonouredOrRefused) {
    struct Case {
        const char* text;
        const char* mode;
        int row;  // 0: an error
    };
    const Case cases[] = {
        {"P N N N:1", "", 283},    {"P N N N", "", 284}, {"48", "", 284},    {"48:1", "", 283},
        {"48:2", "", 284},         {"R 3:R", "", 499},   {"R 3", "", 498},   {"146", "", 498},
        {"146:H", "", 498},        {"146:R", "", 499},   {"16:2", "", 0},    {"146:2", "", 0},
        {"P N N N:1", "HMS", 283}, {"48:1", "ITC", 283}, {"48", "ITC", 284}, {"P N N N:7", "", 0},
    };
    for (const auto& c : cases) {
        Space_Group_Type g = Build(c.text, c.mode);
        if (c.row == 0) {
            EXPECT_TRUE(ERR_Symm) << c.text;
            continue;
        }
        ASSERT_FALSE(ERR_Symm) << c.text << " " << ERR_Symm_Mess;
        const auto& row = Row(c.row);
        EXPECT_EQ(Upper(g.HM_Symbol), Trimmed(row.HM_Symbol)) << c.text;
        EXPECT_EQ(Ops(g), Ops(Build(Trimmed(row.Hall_Symbol), "HAL"))) << c.text << " " << c.mode;
    }
    Space_Group_Type o1 = Build("227:1");
    EXPECT_EQ(o1.Setting_Code, "1");
    EXPECT_EQ(Build("227").Setting_Code, "2");
    Space_Group_Type rh = Build("R 3:R");
    EXPECT_EQ(rh.Lattice_Type, "P");
    EXPECT_EQ(rh.Multiplicity, 3);
    EXPECT_FALSE(rh.Is_Hexagonal);
    Space_Group_Type hx = Build("146:H");
    EXPECT_EQ(hx.Lattice_Type, "R");
    EXPECT_EQ(hx.Multiplicity, 9);
    EXPECT_TRUE(hx.Is_Hexagonal);
}

TEST(SetSpaceGroup, RecordOfP21c) {
    Space_Group_Type g = Build("P 21/c");
    ASSERT_FALSE(ERR_Symm);
    EXPECT_EQ(g.IT_Number, 14);
    EXPECT_EQ(g.HM_Symbol, "P 21/c");
    EXPECT_EQ(g.Setting_Code, "b1");
    EXPECT_EQ(g.Setting_Text, "IT (Generated from Hermann-Mauguin symbol)");
    EXPECT_EQ(g.Num_Gen, 1);
    ASSERT_EQ(g.Multiplicity, 4);
    EXPECT_EQ(g.SymopSymb[2], "-x,-y,-z");
    EXPECT_EQ(g.SymopSymb[3], "x,-y+1/2,z+1/2");
    EXPECT_EQ(g.Laue_Class, "2/m");
    EXPECT_EQ(g.Point_Group, "2/m");
    EXPECT_EQ(g.Crystal_System, "Monoclinic");
    EXPECT_EQ(g.Wyckoff.Num_Orbits, 4);
    // The same group by number and by Hall symbol carries the full symbol,
    // and still finds its special positions.
    for (const char* t : {"14", "-P 2ybc"}) {
        Space_Group_Type h = Build(t);
        EXPECT_EQ(h.HM_Symbol, "P 1 21/c 1") << t;
        EXPECT_EQ(h.Wyckoff.Num_Orbits, 4) << t;
        EXPECT_EQ(h.Setting_Text, "Generated from Hall symbol") << t;
    }
}

TEST(SetSpaceGroup, FixGenAndFailures) {
    const std::vector<std::string> ops = {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "x+1/2,y+1/2,z"};
    Space_Group_Type g;
    Set_SpaceGroup("", g, ops, 5, "FIX");
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.Num_Ops, 5);
    EXPECT_EQ(g.Num_Gen, 4);
    EXPECT_EQ(g.Multiplicity, 5);
    EXPECT_EQ(g.HM_Symbol, "unknown");
    EXPECT_EQ(g.Setting_Code, "Fixed");

    // Generators of P 21/c in another spelling: identified, Wyckoff positions found.
    const std::vector<std::string> gens = {"-x,y+1/2,-z+1/2", "-x,-y,-z"};
    Set_SpaceGroup("", g, gens, 2, "GEN");
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.IT_Number, 14);
    EXPECT_EQ(g.Multiplicity, 4);
    EXPECT_EQ(g.Wyckoff.Num_Orbits, 4);

    struct Fail_Case {
        const char* text;
        const char* mode;
        bool gens;
        std::optional<int> n;
        const char* message;
    };
    for (auto c : {Fail_Case{"", "GEN", true, std::nullopt,
                             " Generators should be provided in GEN calling Set_SpaceGroup"},
                   Fail_Case{"", "FIX", false, 3, " Generators should be provided if FIX option is Used"},
                   Fail_Case{"P 1", "XYZ", false, std::nullopt, " Problems in SpaceGroup"},
                   Fail_Case{"300", "ITC", false, std::nullopt,
                             " The number of the space group should be in the interval [1,230]"},
                   Fail_Case{"231", "", false, std::nullopt, " Number of Space Group out of limits"}}) {
        Space_Group_Type f;
        Set_SpaceGroup(c.text, f,
                       c.gens ? std::span<const std::string>(gens) : std::span<const std::string>(), c.n,
                       c.mode);
        EXPECT_TRUE(ERR_Symm) << c.mode;
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), c.message) << c.mode;
    }
    // More texts asked for than given is refused, not read past the end.
    Space_Group_Type f;
    Set_SpaceGroup("", f, gens, 7, "GEN");
    EXPECT_TRUE(ERR_Symm);
    // A symbol is read whole: what follows a known symbol is not dropped.
    for (const char* text : {"P 1 21/c 1              1", "P 1 21/c 1    junk", "Fm-3m and more words here"}) {
        Set_SpaceGroup(text, f);
        EXPECT_TRUE(ERR_Symm) << text;
    }
    Set_SpaceGroup("  P 1 21/c 1   ", f);
    EXPECT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(f.IT_Number, 14);
}

// The builder's room is 384 operators, by generators as by a full list: a
// cubic group in a cell of eight times the volume (384) is built, and a
// larger group is refused saying that it is too large and what the limit is.
TEST(SetSpaceGroup, GroupsUpToThe384OperatorsOfTheBuilder) {
    const std::vector<std::string> pm3m_222 = {"-y,x,z", "z,x,y", "-x,-y,-z", "x+1/2,y,z", "x,y+1/2,z", "x,y,z+1/2"};
    Space_Group_Type g;
    Set_SpaceGroup("", g, pm3m_222, int(pm3m_222.size()), "GEN");
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.Multiplicity, 384);
    EXPECT_EQ(g.Num_Lattice, 8);
    std::vector<std::string> all;
    for (int k = 0; k < g.Multiplicity; ++k) all.push_back(Get_SymSymb(g.SymOp[std::size_t(k)]));
    Set_SpaceGroup("", g, all, int(all.size()), "GEN");
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.Multiplicity, 384);

    // Twice as many centring vectors: 768 operators.
    std::vector<std::string> larger = pm3m_222;
    larger.push_back("x+1/4,y+1/4,z+1/4");
    Set_SpaceGroup("", g, larger, int(larger.size()), "GEN");
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " The generators make a group of more than 384 operators: the group is too large");
    all.push_back("x+1/4,y+1/4,z+1/4");
    for (const char* mode : {"GEN", "FIX"}) {
        Set_SpaceGroup("", g, all, int(all.size()), mode);
        EXPECT_TRUE(ERR_Symm) << mode;
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), " The group is too large: 385 operators given, at most 384") << mode;
    }
}

// The standard generators of every number close to the operators of its
// default row, and the record built from them is identified as that row.
TEST(SetSpaceGroup, StandardGeneratorsCloseToTheDefaultRow) {
    for (int n = 1; n <= 230; ++n) {
        std::string gen;
        LTCX_Symmetry_Tables::Get_Generators(std::to_string(n), gen);
        ASSERT_FALSE(LTCX_Symmetry_Tables::ERR_SymTables) << n;
        std::vector<std::string> texts;
        for (std::size_t start = 0;;) {
            const std::size_t semi = gen.find(';', start);
            texts.emplace_back(Trimmed(gen.substr(start, semi == std::string::npos ? semi : semi - start)));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        for (auto& t : texts) t.erase(0, t.find_first_not_of(' '));
        Space_Group_Type from_gen;
        Set_SpaceGroup("", from_gen, texts, static_cast<int>(texts.size()), "GEN");
        ASSERT_FALSE(ERR_Symm) << n << " " << gen << ERR_Symm_Mess;
        const Space_Group_Type by_number = Build(std::to_string(n));
        EXPECT_EQ(Ops(from_gen), Ops(by_number)) << n;
        EXPECT_EQ(from_gen.IT_Number, n);
        EXPECT_EQ(from_gen.Wyckoff.Num_Orbits, by_number.Wyckoff.Num_Orbits) << n;
        // ITC builds the same record, its setting text apart.
        const Space_Group_Type itc = Build(std::to_string(n), "ITC");
        ASSERT_FALSE(ERR_Symm) << n;
        EXPECT_EQ(Ops(itc), Ops(by_number)) << n;
        EXPECT_EQ(itc.Setting_Text, "Generated from explicit IT generators");
    }
}

TEST(SetSpaceGroup, CentreOffTheOriginAndCentringBlocks) {
    // Origin choice 1 of P n n n: the inversion at (1/4,1/4,1/4).
    const Space_Group_Type g = Build("P N N N:1");
    ASSERT_FALSE(ERR_Symm);
    EXPECT_EQ(g.Centre_Code, 0);
    EXPECT_EQ(g.Centre_Text, "Centric (-1 not at origin)  Gen(-1):" + g.SymopSymb[g.Num_Ops]);
    EXPECT_EQ(g.SymopSymb[g.Num_Ops], "-x+1/2,-y+1/2,-z+1/2");
    // F m -3 m: reduced set, inverted half, then three blocks of 48.
    const Space_Group_Type f = Build("F m -3 m");
    ASSERT_EQ(f.Multiplicity, 192);
    EXPECT_EQ(f.SymopSymb[0], "x,y,z");
    EXPECT_EQ(f.SymopSymb[24], "-x,-y,-z");
    EXPECT_EQ(f.SymopSymb[48], "x,y+1/2,z+1/2");
    EXPECT_EQ(f.SymopSymb[96], "x+1/2,y,z+1/2");
    EXPECT_EQ(f.SymopSymb[144], "x+1/2,y+1/2,z");
    EXPECT_FALSE(f.Is_Hexagonal);
    EXPECT_EQ(f.HM_Symbol, "F m -3 m");
    // A Hall symbol outside the table: no row, no H-M symbol, no Wyckoff positions.
    const Space_Group_Type h = Build("P 2 2c -1ab");
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(h.IT_Number, 0);
    EXPECT_EQ(h.HM_Symbol, "");
    EXPECT_EQ(h.Wyckoff.Num_Orbits, 0);
    EXPECT_EQ(h.Laue_Class, "mmm");
}

// The symbol a CIF needs beside the bare one: groups of two origins and on
// hexagonal axes carry their setting (International Tables A, the origin
// choices of 227 and 129 and the hexagonal axes of 167); the others none.
TEST(SetSpaceGroup, HermannMauguinWithTheSettingWhereTheBareSymbolIsAmbiguous) {
    struct Case {
        const char* symbol;
        const char* with_setting;
    };
    for (const Case c : {Case{"F d -3 m", "F d -3 m:2"}, Case{"227:1", ""}, Case{"R -3 c", "R -3 c:H"},
                         Case{"R -3 c:R", ""}, Case{"P 4/n m m", "P 4/n m m:2"}, Case{"P 21/c", ""},
                         Case{"F m -3 m", ""}, Case{"P 6", ""}}) {
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(c.symbol, g);
        EXPECT_EQ(LTCX_Crystallographic_Symmetry::HM_With_Setting(g), c.with_setting) << c.symbol;
    }
}

// The 2002 tables write the double glide plane of groups 39, 41, 64, 67 and
// 68 as e ("C m c e" for C m c a), and so do modern CIFs: each setting
// builds the operators gemmi 0.5.7 lists for it (its own table knows the e
// symbols), in upper or lower case.
TEST(SetSpaceGroup, ReadsTheESymbolsOfThe2002TablesAsTheGroupsTheyName) {
    struct Case {
        const char* symbol;
        int number;
        const char* gemmi_operators;
    };
    const Case cases[] = {
        {"A e m 2", 39, "x,y,z; -x,-y,z; -x,y+1/2,z; x,-y+1/2,z; x,y+1/2,z+1/2"},
        {"B m e 2", 39, "x,y,z; -x,-y,z; -x+1/2,y,z; x+1/2,-y,z; x+1/2,y,z+1/2"},
        {"B 2 e m", 39, "x,y,z; x+1/2,y,-z; x,-y,-z; x+1/2,-y,z; x+1/2,y,z+1/2"},
        {"C 2 m e", 39, "x,y,z; x+1/2,y,-z; x,-y,-z; x+1/2,-y,z; x+1/2,y+1/2,z"},
        {"C m 2 e", 39, "x,y,z; x+1/2,y,-z; -x+1/2,y,z; -x,y,-z; x+1/2,y+1/2,z"},
        {"A e 2 m", 39, "x,y,z; x,y+1/2,-z; -x,y+1/2,z; -x,y,-z; x,y+1/2,z+1/2"},
        {"A e a 2", 41, "x,y,z; -x,-y,z; -x+1/2,y+1/2,z; x+1/2,-y+1/2,z; x,y+1/2,z+1/2"},
        {"B b e 2", 41, "x,y,z; -x,-y,z; -x+1/2,y+1/2,z; x+1/2,-y+1/2,z; x+1/2,y,z+1/2"},
        {"B 2 e b", 41, "x,y,z; x+1/2,y+1/2,-z; x,-y,-z; x+1/2,-y+1/2,z; x+1/2,y,z+1/2"},
        {"C 2 c e", 41, "x,y,z; x+1/2,y,-z+1/2; x,-y,-z; x+1/2,-y,z+1/2; x+1/2,y+1/2,z"},
        {"C c 2 e", 41, "x,y,z; x+1/2,y,-z+1/2; -x+1/2,y,z+1/2; -x,y,-z; x+1/2,y+1/2,z"},
        {"A e 2 a", 41, "x,y,z; x+1/2,y+1/2,-z; -x+1/2,y+1/2,z; -x,y,-z; x,y+1/2,z+1/2"},
        {"C m c e", 64, "x,y,z; -x+1/2,-y,z+1/2; x,-y,-z; -x+1/2,y,-z+1/2; -x,-y,-z; x+1/2,y,-z+1/2; -x,y,z; x+1/2,-y,z+1/2; x+1/2,y+1/2,z"},
        {"C c m e", 64, "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y,-z+1/2; -x,y,-z; -x,-y,-z; x+1/2,y,-z+1/2; -x+1/2,y,z+1/2; x,-y,z; x+1/2,y+1/2,z"},
        {"A e m a", 64, "x,y,z; -x+1/2,-y+1/2,z; x+1/2,-y+1/2,-z; -x,y,-z; -x,-y,-z; x+1/2,y+1/2,-z; -x+1/2,y+1/2,z; x,-y,z; x,y+1/2,z+1/2"},
        {"A e a m", 64, "x,y,z; -x,-y,z; x+1/2,-y+1/2,-z; -x+1/2,y+1/2,-z; -x,-y,-z; x,y,-z; -x+1/2,y+1/2,z; x+1/2,-y+1/2,z; x,y+1/2,z+1/2"},
        {"B b e m", 64, "x,y,z; -x,-y,z; x+1/2,-y+1/2,-z; -x+1/2,y+1/2,-z; -x,-y,-z; x,y,-z; -x+1/2,y+1/2,z; x+1/2,-y+1/2,z; x+1/2,y,z+1/2"},
        {"B m e b", 64, "x,y,z; -x+1/2,-y+1/2,z; x,-y,-z; -x+1/2,y+1/2,-z; -x,-y,-z; x+1/2,y+1/2,-z; -x,y,z; x+1/2,-y+1/2,z; x+1/2,y,z+1/2"},
        {"C m m e", 67, "x,y,z; -x+1/2,-y,z; x,-y,-z; -x+1/2,y,-z; -x,-y,-z; x+1/2,y,-z; -x,y,z; x+1/2,-y,z; x+1/2,y+1/2,z"},
        {"A e m m", 67, "x,y,z; -x,-y+1/2,z; x,-y+1/2,-z; -x,y,-z; -x,-y,-z; x,y+1/2,-z; -x,y+1/2,z; x,-y,z; x,y+1/2,z+1/2"},
        {"B m e m", 67, "x,y,z; -x,-y,z; x+1/2,-y,-z; -x+1/2,y,-z; -x,-y,-z; x,y,-z; -x+1/2,y,z; x+1/2,-y,z; x+1/2,y,z+1/2"},
        {"C c c e:1", 68, "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; -x+1/2,-y,-z+1/2; x+1/2,y,-z+1/2; -x+1/2,y,z+1/2; x+1/2,-y,z+1/2; x+1/2,y+1/2,z"},
        {"C c c e:2", 68, "x,y,z; -x+1/2,-y,z; x+1/2,-y,-z+1/2; -x,y,-z+1/2; -x,-y,-z; x+1/2,y,-z; -x+1/2,y,z+1/2; x,-y,z+1/2; x+1/2,y+1/2,z"},
        {"A e a a:1", 68, "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; -x+1/2,-y+1/2,-z; x+1/2,y+1/2,-z; -x+1/2,y+1/2,z; x+1/2,-y+1/2,z; x,y+1/2,z+1/2"},
        {"A e a a:2", 68, "x,y,z; -x+1/2,-y,z; x,-y+1/2,-z; -x+1/2,y+1/2,-z; -x,-y,-z; x+1/2,y,-z; -x,y+1/2,z; x+1/2,-y+1/2,z; x,y+1/2,z+1/2"},
        {"B b e b:1", 68, "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; -x+1/2,-y+1/2,-z; x+1/2,y+1/2,-z; -x+1/2,y+1/2,z; x+1/2,-y+1/2,z; x+1/2,y,z+1/2"},
        {"B b e b:2", 68, "x,y,z; -x+1/2,-y+1/2,z; x,-y+1/2,-z; -x+1/2,y,-z; -x,-y,-z; x+1/2,y+1/2,-z; -x,y+1/2,z; x+1/2,-y,z; x+1/2,y,z+1/2"},
    };
    for (const Case& c : cases) {
        const auto theirs = Test_Symmetry::Triplet_List(c.gemmi_operators);
        ASSERT_TRUE(theirs) << c.symbol;
        for (const std::string& symbol : {std::string(c.symbol), LTCX_String_Utilities::L_Case(c.symbol)}) {
            Space_Group_Type g;
            Set_SpaceGroup(symbol, g);
            ASSERT_FALSE(ERR_Symm) << symbol << Trimmed(ERR_Symm_Mess);
            EXPECT_EQ(g.IT_Number, c.number) << symbol;
            const std::vector<Symmetry_Operator_Type> ops(g.SymOp.begin(), g.SymOp.begin() + g.Multiplicity);
            const auto ours = Test_Symmetry::Full_Group(ops, 1, {0, 0, 0}, {});
            ASSERT_TRUE(ours) << symbol;
            EXPECT_EQ(*ours, *Test_Symmetry::Close(*theirs)) << symbol;
            EXPECT_EQ(int(ours->size()), g.Multiplicity) << symbol;
        }
    }
    // The IT generators' table reads them too.
    std::string gen;
    LTCX_Symmetry_Tables::Get_Generators("C m c e", gen);
    EXPECT_FALSE(LTCX_Symmetry_Tables::ERR_SymTables);
    std::string old;
    LTCX_Symmetry_Tables::Get_Generators("C m c a", old);
    EXPECT_EQ(gen, old);
}

// A group built from a list holds every operator given, in any order: the
// 192 of F m -3 m with centrings and inversions interleaved (reversed list).
TEST(SetSpaceGroup, FixHoldsEveryOperatorGiven) {
    Space_Group_Type full;
    Set_SpaceGroup("F m -3 m", full);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    std::vector<std::string> texts(full.SymopSymb.begin(), full.SymopSymb.end());
    ASSERT_EQ(texts.size(), 192u);
    std::reverse(texts.begin(), texts.end());
    Space_Group_Type g;
    Init_Err_Symm();
    Set_SpaceGroup("", g, texts, int(texts.size()), "FIX");
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.Num_Ops, 192);
    EXPECT_EQ(g.Multiplicity, 192);
    ASSERT_EQ(g.SymopSymb.size(), 192u);
    EXPECT_EQ(std::set<std::string>(g.SymopSymb.begin(), g.SymopSymb.end()),
              std::set<std::string>(texts.begin(), texts.end()));
    EXPECT_EQ(Get_Multip_Pos({0.11f, 0.23f, 0.37f}, g), 192);  // a general position (gemmi: 192)
}

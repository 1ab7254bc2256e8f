#include "symmetry/hall_from_generators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

Space_Group_Type Group_Of_Hall(std::string_view hall) {
    const Hall_Result h = Get_SO_from_Hall(hall);
    Space_Group_Type g;
    g.SymOp = h.Ops;
    g.Num_Ops = static_cast<int>(h.Ops.size());
    g.Centre_Code = h.Centre_Code;
    g.Centre_Coord = h.Centre_Coord;
    g.Lattice_Type = h.Bravais.substr(1, 1);
    return g;
}

Space_Group_Type Group_Of(const char* lattice, int centre_code, std::initializer_list<const char*> ops,
                          Vec3<float> centre = {0, 0, 0}) {
    Space_Group_Type g;
    for (const char* t : ops) {
        Symmetry_Operator_Type op;
        Read_Xsym(t, 1, op.Rotation, op.Translation);
        g.SymOp.push_back(op);
    }
    g.Num_Ops = static_cast<int>(g.SymOp.size());
    g.Centre_Code = centre_code;
    g.Centre_Coord = centre;
    g.Lattice_Type = lattice;
    return g;
}

// The operators of a group modulo its lattice, as texts, inverted half included.
std::set<std::string> Group_Texts(std::string_view hall) {
    const Hall_Result h = Get_SO_from_Hall(hall);
    std::set<std::string> s;
    for (const auto& op : h.Ops) {
        s.insert(Get_SymSymb(op));
        if (h.Centre_Code != 1) {
            Symmetry_Operator_Type inv = op;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) inv.Rotation[i][j] = -inv.Rotation[i][j];
                float t = 2.0f * h.Centre_Coord[i] - op.Translation[i];
                inv.Translation[i] = t - std::floor(t + 1e-4f);
            }
            s.insert(Get_SymSymb(inv));
        }
    }
    return s;
}

// Every operator of the group of `symbol` in another setting: new axes the
// columns of `axes` (in the old axes), the origin at `origin` (old
// coordinates), x' = axes^-1 (x - origin); translations modulo whole cells of
// the new lattice, so centring vectors that become whole cells drop out.
std::vector<std::string> Operators_In_Setting(std::string_view symbol, const Mat3<double>& axes,
                                              const Vec3<double>& origin) {
    const auto mul = [](const Mat3<double>& a, const Mat3<double>& b) {
        Mat3<double> c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    };
    const auto apply = [](const Mat3<double>& a, const Vec3<double>& v) {
        Vec3<double> w{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) w[i] += a[i][k] * v[k];
        return w;
    };
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    const Mat3<double> inv = LTCX_Math_3D::Invert(axes);
    std::set<std::string> seen;
    std::vector<std::string> texts;
    for (int k = 0; k < g.Multiplicity; ++k) {
        const auto& op = g.SymOp[k];
        Mat3<double> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = op.Rotation[i][j];
        const Mat3<double> rn = mul(inv, mul(r, axes));
        Vec3<double> t{};
        const Vec3<double> rp = apply(r, origin);
        for (int i = 0; i < 3; ++i) t[i] = op.Translation[i] + rp[i] - origin[i];
        const Vec3<double> tn = apply(inv, t);
        Mat3<int> ri{};
        Vec3<float> tf{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) ri[i][j] = static_cast<int>(std::lround(rn[i][j]));
            const double v = std::round(24.0 * tn[i]) / 24.0;
            tf[i] = static_cast<float>(v - std::floor(v));
        }
        std::string text = Get_SymSymbI(ri, tf);
        if (seen.insert(text).second) texts.push_back(text);
    }
    return texts;
}

std::string Hall_Of(Space_Group_Type g) {
    std::string text;
    Get_HallSymb_from_Gener(g, text);
    return std::string(Trimmed(text));
}

}  // namespace

TEST(HallFromGenerators, SymbolsOfSmallCases) {
    struct Case {
        Space_Group_Type g;
        const char* hall;
    };
    const Case cases[] = {
        {Group_Of("P", 1, {"x,y,z"}), " P 1"},
        {Group_Of("P", 2, {"x,y,z"}), "-P 1"},
        {Group_Of("P", 2, {"x,y,z", "-x,y+1/2,-z+1/2"}), "-P 2ybc"},
        {Group_Of("P", 1, {"x,y,z", "-x,y,-z"}), " P 2y"},
        {Group_Of("P", 1, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}), " P 2 2"},
        {Group_Of("P", 0, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, {0.25f, 0.25f, 0.25f}), " P 2 2 -1n"},
        {Group_Of("P", 1, {"x,y,z", "-y,x,z+3/4", "-x,-y,z+1/2", "y,-x,z+1/4"}), " P 4cw"},
        {Group_Of("P", 1, {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3"}), " P 32"},
        {Group_Of("P", 1,
                  {"x,y,z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x,-y,z+1/2", "-x+y,-x,z+2/3", "y,-x+y,z+5/6"}),
         " P 61"},
        // A centric group given with a mirror in place of its twofold: the
        // inversion is written once and the term is the twofold.
        {Group_Of("P", 2, {"x,y,z", "x,-y+1/2,z+1/2"}), "-P 2ybc"},
        // A translation of 1/12 fits no letter.
        {Group_Of("P", 1, {"x,y,z", "-x,y+1/12,-z"}), " P 2y"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hall_Of(c.g), Trimmed(c.hall)) << c.hall;
    // The table comparison is made before the blank in front of an acentric symbol.
    Space_Group_Type g = Group_Of("P", 1, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"});
    std::string text;
    Get_HallSymb_from_Gener(g, text);
    EXPECT_EQ(text, LTCX_Text::Fixed_Text(" P 2 2", 40));
    EXPECT_EQ(g.IT_Number, 16);
    EXPECT_EQ(Trimmed(g.HM_Symbol), "P 2 2 2");
    EXPECT_EQ(g.Setting_Text, "Tabulated Setting");
    EXPECT_EQ(g.Point_Group, "222");
}

TEST(HallFromGenerators, TrigonalPrimesAndTheGroupOrderCondition) {
    // 312 (primed twofold) is row 503 with six operators.
    Space_Group_Type g =
        Group_Of("P", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"});
    EXPECT_EQ(Hall_Of(g), " P 3 2");
    Get_HallSymb_from_Gener(g);
    EXPECT_EQ(g.IT_Number, 149);
    Space_Group_Type h =
        Group_Of("P", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"});
    EXPECT_EQ(Hall_Of(h), " P 3 2\"");
    // A symbol found at a row whose group order differs is not taken.
    Space_Group_Type wrong = Group_Of("P", 1, {"x,y,z", "-x,-y,z", "x,-y,-z"});
    Get_HallSymb_from_Gener(wrong);
    EXPECT_EQ(wrong.HM_Symbol, "Unknown");
    EXPECT_EQ(wrong.Setting_Code, "Gen.");
    EXPECT_EQ(wrong.Setting_Text, "Non-standard Setting");
}

// Acentric groups keep both improper terms; rhombohedral axes name the 2'z twofold.
TEST(HallFromGenerators, ImproperTermsAndRhombohedralAxes) {
    struct Case {
        const char* hall;
        const char* written;
        int it;
    };
    for (auto c :
         {Case{"P -4 -2", " P -4 -2", 115}, Case{"P -4 2", " P -4 2", 111}, Case{"I -4 -2", " I -4 -2", 119},
          Case{"P -6 -2", " P -6 -2", 189}, Case{"P 3* 2", " P 3* 2", 155},
          Case{"P 3* -2n", " P 3* -2n", 161}, Case{"-P 3* 2n", "-P 3* 2n", 167}}) {
        Space_Group_Type g = Group_Of_Hall(c.hall);
        std::string text;
        Get_HallSymb_from_Gener(g, text);
        EXPECT_EQ(Trimmed(text), c.written) << c.hall;
        EXPECT_EQ(g.IT_Number, c.it) << c.hall;
    }
}

TEST(HallFromGenerators, FifthTermIsAnError) {
    // Twofolds along z and x from several lattice-distinct operators.
    Space_Group_Type g =
        Group_Of("P", 0, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,-y,z+1/2", "x,-y+1/2,-z", "x+1/2,-y,-z"},
                 {0.25f, 0.0f, 0.0f});
    g.HM_Symbol = "before";
    Init_Err_Symm();
    std::string text = "kept";
    Get_HallSymb_from_Gener(g, text);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Error in generators");
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(g.HM_Symbol, "before");
}

// The symbol written from the reduced set of every setting names a row of
// the same group and setting: the same number and the same operators. The
// acentric groups with two improper terms (P -4 -2, IT 115) keep them.
TEST(HallFromGenerators, IdentifiesEveryTabulatedSetting) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    int identified = 0, unknown = 0;
    for (int r = 1; r <= 612; ++r) {
        const auto& row = LTCX_Symmetry_Tables::Spgr_Info[r - 1];
        Space_Group_Type g = Group_Of_Hall(Trimmed(row.Hall_Symbol));
        ASSERT_FALSE(ERR_Symm) << row.Hall_Symbol;
        std::string text;
        Get_HallSymb_from_Gener(g, text);
        ASSERT_FALSE(ERR_Symm) << row.HM_Symbol << ERR_Symm_Mess;
        if (g.HM_Symbol == "Unknown") {
            ++unknown;
            ADD_FAILURE() << "row " << r << " " << row.HM_Symbol << " " << row.Hall_Symbol << " -> " << text;
            continue;
        }
        EXPECT_EQ(g.IT_Number, row.IT_Number) << row.HM_Symbol << " -> " << text;
        EXPECT_EQ(Group_Texts(g.Hall_Symbol), Group_Texts(Trimmed(row.Hall_Symbol)))
            << row.HM_Symbol << " -> " << text;
        ++identified;
    }
    EXPECT_EQ(identified, 612);
}

// A group named only when a row's group in its setting has exactly its
// operators: a cubic F group on primitive axes writes "-P 3* 2", the symbol of
// R -3 m:r (12 operators of 48), and an origin moved or axes permuted name no
// row; the origin of F d -3 m moved from choice 2 to the -43m site at
// (-1/8,-1/8,-1/8) is choice 1 (cctbx: "F d -3 m :2" by "x+1/8,y+1/8,z+1/8").
TEST(HallFromGenerators, NamesOnlyTheSettingWithTheseOperators) {
    using M = Mat3<double>;
    const M same{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const M f_primitive{{{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}};
    const M i_primitive{{{-0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, -0.5}}};
    const M yzx{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};  // a' = b, b' = c, c' = a
    struct Case {
        const char* symbol;
        M axes;
        Vec3<double> origin;
        int multiplicity;  // International Tables' order, over the lattice the new cell keeps
        const char* hall;  // the row expected, or nullptr for none
    };
    const Case cases[] = {
        {"F m -3 m", f_primitive, {0, 0, 0}, 48, nullptr},
        {"I m -3 m", i_primitive, {0, 0, 0}, 48, nullptr},
        {"I 41/a m d:2", i_primitive, {0, 0, 0}, 16, nullptr},
        {"P 42/m n m", same, {0.25, 1.0 / 6, 1.0 / 12}, 16, nullptr},
        {"P 4/m m m", yzx, {0, 0, 0}, 16, nullptr},
        {"P 63/m m c", yzx, {0, 0, 0}, 24, nullptr},
        {"R -3 c:H", yzx, {0, 0, 0}, 36, nullptr},
        {"F d -3 m:2", same, {-0.125, -0.125, -0.125}, 192, "F 4d 2 3 -1d"},
        {"P 42/m n m", same, {0.5, 0.5, 0}, 16, "-P 4n 2n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> ops = Operators_In_Setting(c.symbol, c.axes, c.origin);
        ASSERT_EQ(static_cast<int>(ops.size()), c.multiplicity) << c.symbol;
        Space_Group_Type g;
        Init_Err_Symm();
        Set_SpaceGroup(" ", g, ops, static_cast<int>(ops.size()), "GEN");
        ASSERT_FALSE(ERR_Symm) << c.symbol << ERR_Symm_Mess;
        EXPECT_EQ(g.Multiplicity, c.multiplicity) << c.symbol;
        if (c.hall) {
            EXPECT_EQ(Trimmed(g.Hall_Symbol), c.hall) << c.symbol;
            EXPECT_EQ(g.Setting_Text, "Tabulated Setting") << c.symbol;
        } else {
            EXPECT_EQ(g.HM_Symbol, "Unknown") << c.symbol << " taken for " << g.HM_Symbol;
            EXPECT_EQ(g.Setting_Text, "Non-standard Setting") << c.symbol;
        }
    }
}

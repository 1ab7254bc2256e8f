/*
 * Checks magnetic space groups that are built from the database, moved to other settings or read
 * from control-file lines, and the moment constraints of sites in them. The results are held
 * against the database's own tables, a reference file from pymatgen and equations solved in place.
 * Groups are compared as sets of operator keys with translations in 24ths modulo the cell, and a
 * common check covers the properties any group must have. The tests share the environment variable
 * KORVEL, set before main runs, the loaded database tables and the global error flag, so a test
 * that disturbs the variable has to put it back.
 */
#include "magnetic/magnetic_symmetry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_group_support.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/math_3d.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Magnetic_Symmetry;
namespace DB = LTCX_Magnetic_Database;
namespace fs = std::filesystem;
using LTCX_Math::Mat3;

namespace {

// Points KORVEL at the repository's data folder for the whole test program.
const bool korvel_set = [] {
    // Climbs four folders from the test data and then enters data. The path is resolved lexically
    // where parts of it do not exist, so a wrong folder shows up when the database is read, not
    // here.
    const fs::path data =
        fs::weakly_canonical(fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / ".." / "data");
    // Runs while the namespace-scope constant is initialised, which is before main and so before
    // any test reads the variable. The last argument replaces a value already present in the
    // environment.
    setenv("KORVEL", data.c_str(), 1);
    return true;
}();

// Makes the database visible to the accessors the tests read it through.
void Show_Database() {
    DB::Read_Magnetic_Data();
    // An ASSERT leaves this helper but not the test that called it; the failure is recorded and
    // the caller continues.
    ASSERT_FALSE(DB::ERR_MagDB) << DB::ERR_MagDB_Mess;
}

// Strips blanks at both ends and turns an all-blank text into an empty one. Error texts are
// compared after this, so padding around a message does not count.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An operator as a key: rotation, translation in 24ths modulo the cell (every
// crystallographic translation is a multiple of 1/24), time reversal.
using Op_Key = std::tuple<Mat3<int>, std::array<int, 3>, int>;

Op_Key Key(const Mat3<int>& r, const std::array<double, 3>& t, int time) {
    std::array<int, 3> q{};
    for (int i = 0; i < 3; ++i) {
        const double x = t[i] * 24.0;
        const double k = std::round(x);
        // Rounding alone would hide a wrong translation, so the distance to the nearest 24th is
        // checked first. The value 1/3 gives 8 within float error, while 0.3 gives 7.2 and is
        // reported.
        EXPECT_NEAR(x, k, 1e-3) << "translation " << t[i] << " is no multiple of 1/24";
        // Brings the number into 0..23 for either sign: -1/4 becomes -6 and then 18, the key of
        // 3/4.
        q[i] = ((int(k) % 24) + 24) % 24;
    }
    return {r, q, time};
}

// Takes the operator's index from zero, unlike the database accessors, which count from one.
Op_Key Key(const Magnetic_Space_Group_Type& g, int k) {
    const auto& t = g.SymOp[k].Translation;
    return Key(g.SymOp[k].Rotation, {t[0], t[1], t[2]}, g.MSymOp[k].Phase < 0 ? -1 : 1);
}

// A set merges repeated operators, so equality of two sets does not prove equal counts; the tests
// compare Multip or look for duplicates separately where that matters.
std::set<Op_Key> Op_Set(const Magnetic_Space_Group_Type& g) {
    std::set<Op_Key> s;
    for (int k = 0; k < g.Multip; ++k) s.insert(Key(g, k));
    return s;
}

// Writes the key as one mixed-radix number: nine base-3 digits for the rotation, three base-24
// digits for the translation and one bit for time reversal. That is 3^9 * 24^3 * 2 = 544195584
// values, far below the 64-bit limit, so different keys get different numbers as long as the
// rotation entries lie in -1..1.
std::uint64_t Hash(const Op_Key& k) {
    std::uint64_t h = 0;
    for (const auto& row : std::get<0>(k))
        for (int x : row) h = h * 3 + std::uint64_t(x + 1);
    for (int x : std::get<1>(k)) h = h * 24 + std::uint64_t(x);
    return h * 2 + (std::get<2>(k) < 0);
}

// The properties every magnetic space group has, whoever built it: the
// identity first, moments turning as axial vectors times the time reversal,
// the operator set closed under composition (time reversals multiplying),
// no operator twice, and the texts matching the operators.
void Expect_Group(const Magnetic_Space_Group_Type& g, const std::string& what) {
    SCOPED_TRACE(what);
    // The sizes are asserted before anything is indexed, because the loops below run up to Multip
    // and read the four operator vectors in parallel.
    ASSERT_GE(g.Multip, 1);
    ASSERT_EQ(int(g.SymOp.size()), g.Multip);
    ASSERT_EQ(int(g.MSymOp.size()), g.Multip);
    ASSERT_EQ(int(g.SymopSymb.size()), g.Multip);
    ASSERT_EQ(int(g.MSymopSymb.size()), g.Multip);
    ASSERT_EQ(int(g.Latt_trans.size()), g.Num_Lat);
    ASSERT_EQ(int(g.aLatt_trans.size()), g.Num_aLat);
    const Mat3<int> one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(Key(g, 0), Key(one, {0, 0, 0}, 1));
    std::unordered_set<std::uint64_t> set;
    for (int k = 0; k < g.Multip; ++k) {
        const auto& R = g.SymOp[k].Rotation;
        const int s = g.MSymOp[k].Phase < 0 ? -1 : 1;
        EXPECT_EQ(std::abs(g.MSymOp[k].Phase), 1.0f);
        const int d = LTCX_Math_3D::Determ_A_I(R);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(g.MSymOp[k].Rotation[i][j], s * d * R[i][j]) << "operator " << k + 1;
        // The insertion reports false if the number is already in the set. The same set then
        // serves the closure check, so it has to be complete before that starts.
        EXPECT_TRUE(set.insert(Hash(Key(g, k))).second) << "operator " << k + 1 << " twice";
        EXPECT_FALSE(g.SymopSymb[k].empty());
        EXPECT_FALSE(g.MSymopSymb[k].empty());
    }
    // A finite set that is closed under composition modulo the lattice also holds the inverse of
    // each operator, so inverses need no check of their own.
    for (int a = 0; a < g.Multip; ++a)
        for (int b = 0; b < g.Multip; ++b) {
            const auto& A = g.SymOp[a];
            const auto& B = g.SymOp[b];
            std::array<double, 3> t{};
            for (int i = 0; i < 3; ++i) {
                // Composition is (A, a)(B, b) = (AB, a + Ab). For the screw axis -x,y+1/2,-z+1/2
                // applied twice the translation is (0,1/2,1/2) + (0,1/2,-1/2) = (0,1,0), which is
                // the identity modulo the cell.
                t[i] = A.Translation[i];
                for (int k = 0; k < 3; ++k) t[i] += A.Rotation[i][k] * B.Translation[k];
            }
            // Two time reversals cancel: equal signs give +1, different signs -1.
            const int s = (g.MSymOp[a].Phase < 0) == (g.MSymOp[b].Phase < 0) ? 1 : -1;
            if (!set.count(
                    Hash(Key(LTCX_Magnetic_Symmetry::detail::Mat_Product(A.Rotation, B.Rotation), t, s)))) {
                ADD_FAILURE() << "not closed: " << g.SymopSymb[a] << " * " << g.SymopSymb[b];
                // One missing product usually brings many others, so the check ends with the
                // first.
                return;
            }
        }
}

// Looks for time reversal with a zero translation. An anti-translation has the same rotation but a
// nonzero translation, so type 4 groups give false here.
bool Has_Time_Reversal(const Magnetic_Space_Group_Type& g) {
    const Mat3<int> one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return Op_Set(g).count(Key(one, {0, 0, 0}, -1)) > 0;
}

Magnetic_Space_Group_Type From_Database(const std::string& spg, const std::string& setting = "",
                                        std::optional<bool> to_standard = std::nullopt) {
    Magnetic_Space_Group_Type g;
    // The false asks for u,v,w moment texts; the true after it keeps the tables loaded, which the
    // tests need because they go on to read them through the DB accessors.
    Set_Magnetic_Space_Group(spg, setting, g, std::nullopt, false, true, to_standard);
    EXPECT_FALSE(ERR_MagSym) << spg << ": " << Trim(ERR_MagSym_Mess);
    return g;
}

std::vector<std::string> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

}  // namespace

TEST(MagneticGroupFromDatabase, EveryGroupByNumberIsAClosedGroupAsListed) {
    Show_Database();
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        const Magnetic_Space_Group_Type g = From_Database(std::to_string(n));
        ASSERT_FALSE(ERR_MagSym);
        // Grey groups list each position once (moments vanish there); their
        // operators are those positions with and without time reversal.
        const int grey = DB::MagDB_Group_Type(n) == 2 ? 2 : 1;
        const int listed = grey * DB::MagDB_Site_Pos_Count(1, n);
        // The table's count is two more than the number of centrings, where the zero translation
        // is itself one of them. For C2/m, with Num_Lat 2, the count is therefore 4.
        const int centrings = DB::MagDB_BNS_Lat_Count(n) - 2;
        EXPECT_EQ(g.Shubnikov_Number, n);
        EXPECT_EQ(g.Num_Lat, centrings) << n;
        // The multiplicity is checked by two routes, from the listed positions times the centrings
        // and from the multiplicity stored for the first site.
        EXPECT_EQ(g.Multip, listed * centrings) << n;
        EXPECT_EQ(g.Multip, grey * DB::MagDB_Site_Mult(1, n)) << n;
        // The same operators as the database's own operator list (point
        // operator, translation, time reversal), with every centring.
        std::set<Op_Key> listed_ops;
        // This range holds the trigonal and hexagonal groups, whose point operators are numbered
        // in a separate table for hexagonal axes. With the wrong table the same operator number
        // would give another matrix.
        const bool hexagonal = n >= 1231 && n <= 1502;
        for (int k = 1; k <= DB::MagDB_Op_Count(n); ++k) {
            const int p = DB::MagDB_BNS_Op_Rot(k, n);
            Mat3<int> R{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    R[i][j] = hexagonal ? DB::MagDB_HexRot_Mat(i + 1, j + 1, p)
                                        : DB::MagDB_Rot_Mat(i + 1, j + 1, p);
            for (int c = 0; c < g.Num_Lat; ++c) {
                std::array<double, 3> t{};
                for (int i = 0; i < 3; ++i)
                    t[i] = double(DB::MagDB_BNS_Op_Trans(i + 1, k, n)) / DB::MagDB_BNS_Op_Den(k, n) +
                           g.Latt_trans[c][i];
                listed_ops.insert(Key(R, t, DB::MagDB_BNS_Op_Time(k, n)));
            }
        }
        EXPECT_EQ(Op_Set(g), listed_ops) << g.BNS_Symbol;
        EXPECT_EQ(g.MagType, DB::MagDB_Group_Type(n)) << n;
        EXPECT_EQ(g.BNS_Symbol, DB::MagDB_BNS_Symbol(n));
        EXPECT_TRUE(g.Standard_Setting);
        EXPECT_EQ(g.Trans_To_Standard, "a,b,c;0,0,0");
        Expect_Group(g, g.BNS_Symbol);
        EXPECT_EQ(Has_Time_Reversal(g), g.MagType == 2) << g.BNS_Symbol;
        EXPECT_EQ(g.Num_aLat > 0, g.MagType == 4) << g.BNS_Symbol;
        for (const auto& a : g.aLatt_trans) {
            const Mat3<int> one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
            EXPECT_TRUE(Op_Set(g).count(Key(one, {a[0], a[1], a[2]}, -1))) << g.BNS_Symbol;
        }
        // Centred as in Space_Group_Type; an inversion at the origin halves NumOps.
        EXPECT_EQ(g.NumOps, g.Centred == 2 ? listed / 2 : listed) << g.BNS_Symbol;
        const char* texts[] = {"Centrosymmetric, -1 not @the origin", "Non-Centrosymmetric",
                               "Centrosymmetric, -1@the origin"};
        // Asserted because the value is used as an index into the three texts on the next line.
        ASSERT_TRUE(g.Centred >= 0 && g.Centred <= 2);
        EXPECT_EQ(g.Centrosymmetry, texts[g.Centred]);
    }
}

TEST(MagneticGroupFromDatabase, SymbolsFindTheGroupOfTheirNumber) {
    Show_Database();
    int og_elsewhere = 0;
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        const Magnetic_Space_Group_Type by_number = From_Database(std::to_string(n));
        const Magnetic_Space_Group_Type by_bns = From_Database(DB::MagDB_BNS_Symbol(n));
        EXPECT_EQ(by_bns.Shubnikov_Number, n) << DB::MagDB_BNS_Symbol(n);
        EXPECT_EQ(Op_Set(by_bns), Op_Set(by_number));
        // Looked up as an OG symbol, every OG symbol finds its own group.
        Magnetic_Space_Group_Type by_og;
        // Restricting the lookup to OG symbols is what makes it unique here, because the same text
        // can be the BNS symbol of a different group.
        Set_Magnetic_Space_Group(DB::MagDB_OG_Symbol(n), "", by_og, std::nullopt, false, true, std::nullopt,
                                 Magnetic_Symbol_Kind::OG);
        ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
        EXPECT_EQ(by_og.Shubnikov_Number, n) << DB::MagDB_OG_Symbol(n);
        EXPECT_EQ(Op_Set(by_og), Op_Set(by_number)) << DB::MagDB_OG_Symbol(n);
        // A key of either kind: an OG symbol that is also the BNS symbol of
        // another group finds that group; otherwise its own.
        const Magnetic_Space_Group_Type by_either = From_Database(DB::MagDB_OG_Symbol(n));
        // With both kinds allowed the BNS reading has to win, so a different number is accepted
        // only if that group's BNS symbol is exactly the text that was looked up.
        if (by_either.Shubnikov_Number != n) {
            ++og_elsewhere;
            EXPECT_EQ(DB::MagDB_BNS_Symbol(by_either.Shubnikov_Number), DB::MagDB_OG_Symbol(n));
        }
    }
    // "P_C2" is the BNS symbol of 3.6 and the OG symbol of 5.17.
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group("P_C2", "", g, std::nullopt, false, true, std::nullopt, Magnetic_Symbol_Kind::OG);
    EXPECT_EQ(g.BNS_Number, "5.17");
    EXPECT_EQ(From_Database("P_C2").BNS_Number, "3.6");
    // Whole symbols: a BNS symbol cut short is no key, and BNS-only keys do
    // not find OG symbols.
    Set_Magnetic_Space_Group("P_C", "", g, std::nullopt, false, true);
    EXPECT_TRUE(ERR_MagSym);
    Set_Magnetic_Space_Group("C_P2", "", g, std::nullopt, false, true, std::nullopt, Magnetic_Symbol_Kind::BNS);
    EXPECT_TRUE(ERR_MagSym);
    // Makes sure that such shared symbols did occur, otherwise the branch above would have tested
    // nothing.
    EXPECT_GT(og_elsewhere, 0);
}

// For type-4 groups the database lists the operators again in the OG setting,
// with the OG-BNS transformation (P, p): W_BNS = P^-1 W P,
// w_BNS = P^-1 (w + (W - I) p). Every OG operator mapped so must be in the
// group built in the BNS setting.
TEST(MagneticGroupFromDatabase, OgOperatorsMapOntoTheBnsGroup) {
    Show_Database();
    int checked = 0;
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        if (DB::MagDB_Group_Type(n) != 4) continue;
        const Magnetic_Space_Group_Type g = From_Database(std::to_string(n));
        const std::set<Op_Key> bns = Op_Set(g);
        LTCX_Math::Mat3<double> P{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) P[i][j] = DB::MagDB_BNS_OG_Rot(i + 1, j + 1, n);
        // The inverse may have fractional entries where the OG cell and the BNS cell differ in
        // size, so the transformation is done in double.
        const auto Pinv = LTCX_Math_3D::Invert(P);
        std::array<double, 3> p{};
        for (int i = 0; i < 3; ++i)
            p[i] = double(DB::MagDB_BNS_OG_Origin(i + 1, n)) / DB::MagDB_BNS_OG_Origin_Den(n);
        // The positions of the first site stand for the operators: each gives a matrix, a
        // translation and a moment matrix.
        for (int q = 1; q <= DB::MagDB_OG_Site_Pos_Count(1, n); ++q) {
            LTCX_Math::Mat3<double> W{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) W[i][j] = DB::MagDB_OG_Pos_Xyz(i + 1, j + 1, q, 1, n);
            std::array<double, 3> w{}, shift{}, wb{};
            for (int i = 0; i < 3; ++i)
                w[i] = double(DB::MagDB_OG_Pos_Trans(i + 1, q, 1, n)) / DB::MagDB_OG_Pos_Den(q, 1, n);
            for (int i = 0; i < 3; ++i) {
                shift[i] = w[i];
                // Adds (W - I) p to the translation. For an inversion, W = -I, and p = (1/4,0,0)
                // this subtracts 2p, that is (1/2,0,0).
                for (int k = 0; k < 3; ++k) shift[i] += (W[i][k] - (i == k)) * p[k];
            }
            Mat3<int> Wb{};
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) wb[i] += Pinv[i][k] * shift[k];
                for (int j = 0; j < 3; ++j) {
                    double x = 0;
                    for (int a = 0; a < 3; ++a)
                        for (int b = 0; b < 3; ++b) x += Pinv[i][a] * W[a][b] * P[b][j];
                    // A lattice-preserving rotation has whole entries in the new basis too;
                    // rounding removes what the inverse leaves in the last digits.
                    Wb[i][j] = int(std::lround(x));
                }
            }
            // Time reversal of the OG position: its moment matrix against det W W.
            Mat3<int> Wi{}, Mi{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    Wi[i][j] = DB::MagDB_OG_Pos_Xyz(i + 1, j + 1, q, 1, n);
                    Mi[i][j] = DB::MagDB_OG_Pos_Mom(i + 1, j + 1, q, 1, n);
                }
            // A copy is scaled while the determinant is taken from the untouched matrix. Scaling
            // in place would change the determinant between the rows.
            Mat3<int> axial = Wi;
            for (auto& row : axial)
                for (int& x : row) x *= LTCX_Math_3D::Determ_A_I(Wi);
            // If the moment matrix equals det(W) W there is no time reversal; the other
            // possibility is its negative.
            const int time = Mi == axial ? 1 : -1;
            EXPECT_TRUE(bns.count(Key(Wb, wb, time))) << g.BNS_Symbol << " OG position " << q;
            ++checked;
        }
    }
    // Without this lower bound the test would also pass if no type 4 group were found and no
    // position compared.
    EXPECT_GT(checked, 1000);
}

TEST(MagneticGroupFromDatabase, DerivedFieldsOfTypicalGroups) {
    struct Case {
        const char* spg;
        const char* system;
        const char* point_group;
        const char* parent;
        int parent_number;
        const char* lattice;
    };
    // Keys may be running numbers or symbols. P_S-1 shows that its lattice symbol keeps the
    // subscript, P_S, while its parent is plain P-1; number 1651 is the last group of the
    // database.
    for (auto c : {Case{"1", "Triclinic", "1", "P1", 1, "P"}, Case{"6", "Triclinic", "-1'", "P-1", 2, "P"},
                   Case{"8", "Monoclinic", "2", "P2", 3, "P"},
                   Case{"P2_1/c1'", "Monoclinic", "2/m1'", "P2_1/c", 14, "P"},
                   Case{"P_S-1", "Triclinic", "-11'", "P-1", 2, "P_S"},
                   Case{"Pnma'", "Orthorhombic", "mmm'", "Pnma", 62, "P"},
                   Case{"1651", "Cubic", "m'-3'm'", "Ia-3d", 230, "I"}}) {
        const Magnetic_Space_Group_Type g = From_Database(c.spg);
        EXPECT_EQ(g.Crystal_System, c.system) << c.spg;
        EXPECT_EQ(g.Mag_Point_Group, c.point_group) << c.spg;
        EXPECT_EQ(g.Parent_Symbol, c.parent) << c.spg;
        EXPECT_EQ(g.Parent_Number, c.parent_number) << c.spg;
        EXPECT_EQ(g.Lattice_Type, c.lattice) << c.spg;
        EXPECT_EQ(g.Lattice_Symbol, c.lattice) << c.spg;
    }
    // The crystal-system ranges end at 7, 98, 660, 1230, 1338, 1502.
    for (auto [n, s] : {std::pair{98, "Monoclinic"},
                        {99, "Orthorhombic"},
                        {660, "Orthorhombic"},
                        {661, "Tetragonal"},
                        {1230, "Tetragonal"},
                        {1231, "Trigonal"},
                        {1338, "Trigonal"},
                        {1339, "Hexagonal"},
                        {1502, "Hexagonal"},
                        {1503, "Cubic"}})
        EXPECT_EQ(From_Database(std::to_string(n)).Crystal_System, s) << n;
    // P_S-1: P-1 with the anti-translation (0,0,1/2) of the doubled cell.
    const Magnetic_Space_Group_Type ps = From_Database("P_S-1");
    // Must hold before the first anti-translation is read, since the vector has Num_aLat entries.
    ASSERT_EQ(ps.Num_aLat, 1);
    EXPECT_EQ(ps.aLatt_trans[0], (Vec3<float>{0, 0, 0.5f}));
    EXPECT_EQ(ps.Centred, 2);
    EXPECT_EQ(ps.NumOps, 2);
}

TEST(MagneticGroupFromDatabase, ParentTextReplacesTheDerivedParent) {
    struct Case {
        const char* text;
        const char* symbol;
        int number;
        const char* from;
    };
    // The text is a symbol, then optionally a number, then optionally a transformation. Leading
    // blanks are skipped, a missing number gives 0 and a missing transformation an empty text.
    for (auto c : {Case{"Pnma 62 a,b,2c;0,0,0", "Pnma", 62, "a,b,2c;0,0,0"},
                   Case{"  Pbnm a,b,c;0,0,0", "Pbnm", 0, "a,b,c;0,0,0"}, Case{"Pnma", "Pnma", 0, ""}}) {
        Magnetic_Space_Group_Type g;
        Set_Magnetic_Space_Group("Pnma'", "", g, std::string_view(c.text), false, true);
        EXPECT_EQ(g.Parent_Symbol, c.symbol) << c.text;
        EXPECT_EQ(g.Parent_Number, c.number) << c.text;
        EXPECT_EQ(g.Trans_From_Parent, c.from) << c.text;
    }
}

TEST(MagneticGroupFromDatabase, McifOptionWritesMomentTexts) {
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group("P2'/m'", "", g, std::nullopt, true, true);
    ASSERT_EQ(g.Multip, 4);
    EXPECT_TRUE(g.MCIF_Symbols);
    EXPECT_EQ(g.MSymopSymb[0], "mx,my,mz");
    const Magnetic_Space_Group_Type u = From_Database("P2'/m'");
    EXPECT_EQ(u.MSymopSymb[0], "u,v,w");
    // The 2' along b: the moment component along the axis reverses.
    EXPECT_EQ(u.SymopSymb[1], "-x,y,-z");
    // The rotation is diag(-1,1,-1) with determinant 1; time reversal turns it into diag(1,-1,1)
    // for the moment, hence u,-v,w.
    EXPECT_EQ(u.MSymopSymb[1], "u,-v,w");
}

TEST(MagneticGroupFromDatabase, BadKeysAndAMissingDatabaseAreReported) {
    struct Case {
        const char* spg;
        const char* mess;
    };
    // A whole number is taken as a group number and must lie in 1..1651; anything else is looked
    // up as a symbol. The dotted BNS number 62.441 is therefore no key, and a leading blank spoils
    // a symbol although it does no harm to a number, as the check after the loop shows.
    for (auto c : {Case{"0", " => The number of the Shubnikov group:    0 is illegal!"},
                   Case{"1652", " => The number of the Shubnikov group: 1652 is illegal!"},
                   Case{"62.441", " => The BNS or OG symbol: 62.441 is illegal!"},
                   Case{" P1", " => The BNS or OG symbol:  P1 is illegal!"},
                   Case{"P_2s-1x", " => The BNS or OG symbol: P_2s-1x is illegal!"}}) {
        // Starts from a filled record, so the comparison with a default one proves that a failed
        // call clears what was there before.
        Magnetic_Space_Group_Type g = From_Database("10");
        ERR_MagSym = false;
        Set_Magnetic_Space_Group(c.spg, "", g, std::nullopt, false, true);
        EXPECT_TRUE(ERR_MagSym) << c.spg;
        EXPECT_EQ(Trim(ERR_MagSym_Mess), Trim(c.mess));
        EXPECT_EQ(g, Magnetic_Space_Group_Type{});
    }
    EXPECT_EQ(From_Database("  1").Shubnikov_Number, 1);

    // Without the keep option the tables are released, after an error too.
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group("0", "", g);
    EXPECT_FALSE(DB::MagDB_Allocated);

    // The tables have to be dropped first; with them still loaded the call would not need the
    // folder that is about to be hidden.
    DB::Dealloc_Magnetic_Data();
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string korvel = std::getenv("KORVEL");
    setenv("KORVEL", "/nonexistent/korvel", 1);
    Set_Magnetic_Space_Group("10", "", g, std::nullopt, false, true);
    // Put back straight after the call, since the tests that follow load the database through the
    // same variable.
    setenv("KORVEL", korvel.c_str(), 1);
    EXPECT_TRUE(ERR_MagSym);
    EXPECT_NE(Trim(ERR_MagSym_Mess).find("magnetic database could not be read"), std::string::npos)
        << ERR_MagSym_Mess;
    EXPECT_NE(Trim(ERR_MagSym_Mess).find("/nonexistent/korvel"), std::string::npos);
    EXPECT_EQ(g, Magnetic_Space_Group_Type{});
}

TEST(MagneticSetting, ChangeAndItsInverseGiveTheSameGroup) {
    struct Case {
        const char* spg;
        const char* setting;
        // The determinant of the setting change, times four so that it stays a whole number:
        // doubling c gives 8, and going from an F cell to its primitive cell, with determinant
        // 1/4, gives 1.
        int det_times_4;
        const char* lattice;
    };
    for (auto c : {Case{"P2'/m'", "a,b,2c;0,0,0", 8, "Z"}, Case{"Pnma'", "2a,2b,c;0,0,0", 16, "Z"},
                   Case{"P2_1/c1'", "a,b,c;1/4,1/4,1/4", 4, "P"}, Case{"P_S-1", "a+b,a-b,-c;0,0,0", 8, "C"},
                   Case{"P4_2'/mnm'", "a-b,a+b,c;0,0,0", 8, "C"}, Case{"Fm-3m1'", "a,b,c;1/2,0,0", 4, "F"},
                   Case{"Fm-3m1'", "b/2+c/2,a/2+c/2,a/2+b/2;0,0,0", 1, "P"},
                   Case{"P6_3/mm'c'", "2a,2b,c;0,0,1/4", 16, "Z"}, Case{"R-3'c'", "a,b,c;0,0,1/4", 4, "R"}}) {
        SCOPED_TRACE(std::string(c.spg) + " " + c.setting);
        const Magnetic_Space_Group_Type g = From_Database(c.spg);
        ASSERT_FALSE(ERR_MagSym);
        Magnetic_Space_Group_Type changed, back;
        Change_Magnetic_Setting(c.setting, g, changed);
        ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
        // The number of operators in a cell grows with its volume. P2'/m' with c doubled goes from
        // 4 to 8, and the extra ones are the old operators shifted by the new centring (0,0,1/2).
        EXPECT_EQ(changed.Multip * 4, g.Multip * c.det_times_4);
        EXPECT_EQ(changed.Num_Lat * 4, g.Num_Lat * c.det_times_4);
        // Z stands for centrings that match none of the usual letters, such as those of a merely
        // doubled cell.
        EXPECT_EQ(changed.Lattice_Type, c.lattice);
        EXPECT_FALSE(changed.Standard_Setting);
        EXPECT_EQ(changed.BNS_Symbol, g.BNS_Symbol);
        Expect_Group(changed, "changed");
        // Back with the same text, now read as the way to the standard setting.
        back = changed;
        // Input and output are the same record here, so the function has to cope with that. The
        // flag true makes it apply the inverse of the text.
        Change_Magnetic_Setting(c.setting, back, back, true);  // in place
        ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
        // Compared as sets, because the way there and back may leave the operators in another
        // order.
        EXPECT_EQ(Op_Set(back), Op_Set(g));
        EXPECT_EQ(back.Num_Lat, g.Num_Lat);
        EXPECT_EQ(back.Centred, g.Centred);
        EXPECT_EQ(back.NumOps, g.NumOps);
    }
}

TEST(MagneticSetting, OriginShiftMovesTheInversionCentre) {
    // -1 at the origin shifted by p becomes -x+2p: the centre sits at -p.
    const Magnetic_Space_Group_Type g = From_Database("P-1");
    ASSERT_EQ(g.Centred, 2);
    Magnetic_Space_Group_Type s;
    Change_Magnetic_Setting("a,b,c;1/4,0,0", g, s);
    ASSERT_FALSE(ERR_MagSym);
    EXPECT_EQ(s.Centred, 0);
    EXPECT_EQ(s.Centrosymmetry, "Centrosymmetric, -1 not @the origin");
    // With p = 1/4 the operator is -x+1/2 modulo the cell. It has centres at -1/4 and at 1/4, and
    // the record names the one inside the cell.
    EXPECT_EQ(s.Centre_At, (Vec3<float>{0.25f, 0, 0}));
    // An inversion away from the origin is not divided out, so it counts in NumOps beside the
    // identity.
    EXPECT_EQ(s.NumOps, 2);
    // Without the flag the text describes the step from the old setting to the new one, so the way
    // back to the standard is its inverse, and the opposite text stays empty.
    EXPECT_EQ(s.Trans_To_Standard, "a,b,c;-1/4,0,0 -> det:   1.0000");
    EXPECT_TRUE(s.Trans_From_Standard.empty());
    // The texts with the flag given: true, the text leads to the standard.
    Change_Magnetic_Setting("a,b,c;1/4,0,0", g, s, true);
    EXPECT_EQ(s.Trans_To_Standard, "a,b,c;1/4,0,0 -> det:   1.0000");
    EXPECT_EQ(s.Trans_From_Standard, "a,b,c;-1/4,0,0 -> det:   1.0000");
    Change_Magnetic_Setting("2a,b,c;0,0,0", g, s, false);
    // With the flag false the text leads away from the standard: doubling a is undone by a/2, and
    // the determinants 2 and 0.5 are each other's inverse.
    EXPECT_EQ(s.Trans_To_Standard, "a/2,b,c;0,0,0 -> det:   0.5000");
    EXPECT_EQ(s.Trans_From_Standard, "2a,b,c;0,0,0 -> det:   2.0000");
}

TEST(MagneticSetting, ToAPrimitiveCellHalvesTheOperators) {
    const Magnetic_Space_Group_Type g = From_Database("C2/m");
    ASSERT_EQ(g.Num_Lat, 2);
    Magnetic_Space_Group_Type p;
    // The new axes span half of the C cell: the determinant is 1/4 + 1/4 = 1/2. The centring
    // (1/2,1/2,0) becomes a whole cell vector and drops out of the list.
    Change_Magnetic_Setting("a/2-b/2,a/2+b/2,c;0,0,0", g, p);
    ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
    EXPECT_EQ(p.Multip, g.Multip / 2);
    EXPECT_EQ(p.Num_Lat, 1);
    EXPECT_EQ(p.Lattice_Type, "P");
    Expect_Group(p, "primitive C2/m");
}

TEST(MagneticSetting, BadTransformationsAreRefused) {
    const Magnetic_Space_Group_Type g = From_Database("Pnma'");
    const Magnetic_Space_Group_Type cubic = From_Database("Pm-3m");
    struct Case {
        const char* setting;
        // A null pointer means that the full text is not fixed and just the words "Wrong setting!"
        // are looked for.
        const char* mess;
        bool on_cubic = false;
    };
    // The determinant is -1 for -a,b,c and 0 for a,a,c. With 3c/2 the new axis is no translation
    // of the primitive lattice, so the operators cannot fill the new cell, and a,b names two axes
    // where three are needed.
    for (auto c :
         {Case{"   ", " => The string containing the setting change is empty!"},
          Case{"-a,b,c;0,0,0", " => The transformation matrix should have a positive determinant!"},
          Case{"a,a,c;0,0,0", " => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!"},
          Case{"a,b,3c/2;0,0,0", " => Error! The total multiplicity has not been recovered"},
          // The glide translations along a are no lattice translations of a half cell.
          Case{"a/2,b,c;0,0,0", " => Error! The total multiplicity has not been recovered"},
          Case{"a,b;0,0,0", nullptr},
          // The threefold axes do not keep a cell doubled along a.
          Case{"2a,b,c;0,0,0", nullptr, true}}) {
        Magnetic_Space_Group_Type out = g;
        Change_Magnetic_Setting(c.setting, c.on_cubic ? cubic : g, out);
        EXPECT_TRUE(ERR_MagSym) << c.setting;
        if (c.mess)
            EXPECT_EQ(Trim(ERR_MagSym_Mess), Trim(c.mess)) << c.setting;
        else
            EXPECT_NE(Trim(ERR_MagSym_Mess).find("Wrong setting!"), std::string::npos) << ERR_MagSym_Mess;
    }
    // A setting asked of Set_Magnetic_Space_Group goes through the change.
    Magnetic_Space_Group_Type s;
    Set_Magnetic_Space_Group("Pnma'", "a,b,c; 0,0,0", s, std::nullopt, false, true);
    EXPECT_FALSE(ERR_MagSym);
    // Asking for a setting clears the flag even when the transformation is the identity and the
    // operators stay the same.
    EXPECT_FALSE(s.Standard_Setting);
    EXPECT_EQ(Op_Set(s), Op_Set(g));
}

// Control-file lines as the magnetic CIF converter writes them, against the
// database group of the same symbol.
TEST(MagneticControlLines, ExplicitFormGivesTheDatabaseGroup) {
    struct Case {
        const char* symbol;
        std::vector<std::string> lines;
        int multip;
        // The type this form yields: 4 when anti-centring vectors are given and 0 otherwise.
        // P2_1/c1' is grey and still has 0 here, so the value is not the database's type.
        int mag_type;
        bool mcif;
    };
    // The count line gives the size of the group: operators times Cen times one plus both kinds of
    // vector. The first case has 1 * 2 * (1 + 0 + 1) = 4, the last 2 * 2 * (1 + 1) = 8. Operator
    // lines come with or without a moment text, and blank lines and those starting with an
    // exclamation mark may stand between them.
    const Case cases[] = {
        {"P_S-1",
         Lines({"P_S-1  number:2.7     <--Magnetic Space group symbol (BNS symbol & number)",
                "Transform to standard: a,b,c;0,0,0    <--Basis transformation from current to standard",
                "Parent Space Group: P-1  IT_number:    2    <--Non-magnetic parent space group",
                "Transform from Parent: a,b,2c;0,0,0     <--Basis transformation from parent to current",
                "! Nsym   Cen  N_Clat N_Ant", "     1     2     0     1", "! Anti-Centring vectors",
                "  0.00000 0.00000 0.50000", "! Symmetry operators", "  1 x,y,z,+1"}),
         4, 4, false},
        {"P2_1/c1'",
         Lines({"P2_1/c1'  number:14.76     <--Magnetic Space group symbol (BNS symbol & number)",
                "! Nsym   Cen  N_Clat N_Ant", "  4 2 0 0", "! Symmetry operators", "  1 x,y,z u,v,w 1", "",
                "  2 -x,y+1/2,-z+1/2 -u,v,-w 1   ! the screw axis", "! the time reversal",
                "  3 x,y,z -u,-v,-w -1", "  4 -x,y+1/2,-z+1/2 u,-v,w -1"}),
         8, 0, false},
        {"P2'/m'",
         Lines({"P2'/m'  number:10.46     <--Magnetic Space group symbol (BNS symbol & number)",
                "! Nsym   Cen  N_Clat N_Ant", "  2 2 0 0", "  1 x,y,z mx,my,mz +1",
                "  2 -x,y,-z mx,-my,mz -1"}),
         4, 0, true},
        {"C2'/m'",
         Lines({"C2'/m'  number:12.62     <--Magnetic Space group symbol (BNS symbol & number)",
                "! Nsym   Cen  N_Clat N_Ant", "  2 2 1 0", "! Centring vectors", "  0.5 0.5 0.0",
                "  1 x,y,z,1", "  2 -x,y,-z,-1"}),
         8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        Magnetic_Space_Group_Type g;
        Init_Err_MagSym();
        // The line range counts from one and includes its end. The keyword is given in capitals
        // here and in small letters further down, and both choose the explicit form.
        Readn_Set_Magnetic_Space_Group(c.lines, 1, int(c.lines.size()), g, "KVC");
        ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
        EXPECT_EQ(g.BNS_Symbol, c.symbol);
        EXPECT_EQ(g.Multip, c.multip);
        EXPECT_EQ(g.MagType, c.mag_type);
        EXPECT_EQ(g.MCIF_Symbols, c.mcif);
        EXPECT_FALSE(g.Magnetic_Cell);
        Expect_Group(g, "explicit");
        // The explicit lines and the database lead to the same operators, so an error in either
        // way of building a group shows here.
        EXPECT_EQ(Op_Set(g), Op_Set(From_Database(c.symbol)));

        // The database form of the same group.
        const std::vector<std::string> db = {std::string(c.symbol) + "  Magnetic Space group (BNS)",
                                             "Transform to standard: a,b,c;0,0,0   <--"};
        Magnetic_Space_Group_Type d;
        Readn_Set_Magnetic_Space_Group(db, 1, 2, d, "database");
        ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
        EXPECT_EQ(Op_Set(d), Op_Set(g));
        // An identity transformation in these lines keeps the group marked as standard, unlike an
        // explicit request for a setting change.
        EXPECT_TRUE(d.Standard_Setting);
    }
    // Header fields of the first case.
    Magnetic_Space_Group_Type g;
    Readn_Set_Magnetic_Space_Group(cases[0].lines, 1, int(cases[0].lines.size()), g, "kvc");
    EXPECT_EQ(g.BNS_Number, "2.7");
    EXPECT_EQ(g.Parent_Symbol, "P-1");
    EXPECT_EQ(g.Parent_Number, 2);
    // The arrow and the remark behind it stay in the stored text; the reader does not cut them
    // off.
    EXPECT_EQ(g.Trans_From_Parent, "a,b,2c;0,0,0     <--Basis transformation from parent to current");
    EXPECT_EQ(g.Num_aLat, 1);
    EXPECT_EQ(g.Centred, 2);
    EXPECT_EQ(g.MSymopSymb[2], "-u,-v,-w");  // the anti-translated identity
    // Stored order: the listed operators, their inversions, then all of them
    // shifted by the centring. The two-word lines derive the moment matrix:
    // the 2' along b gives u,-v,w.
    Readn_Set_Magnetic_Space_Group(cases[3].lines, 1, int(cases[3].lines.size()), g, "kvc");
    ASSERT_EQ(g.Multip, 8);
    EXPECT_EQ(g.MSymopSymb[1], "u,-v,w");
    EXPECT_EQ(g.MSymOp[1].Phase, -1.0f);
    EXPECT_EQ(g.SymopSymb[2], "-x,-y,-z");
    // This is the inversion times -x,y,-z. It keeps the time reversal of the 2', which makes it
    // the mirror m'.
    EXPECT_EQ(g.SymopSymb[3], "x,-y,z");
    EXPECT_EQ(g.MSymOp[3].Phase, -1.0f);
    // The centred half repeats the first four operators in the same order, so entry k + 4 differs
    // from entry k by its translation.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(g.SymOp[4 + k].Rotation, g.SymOp[k].Rotation);
        EXPECT_EQ(g.MSymOp[4 + k], g.MSymOp[k]);
    }
    EXPECT_EQ(g.SymopSymb[4], "x+1/2,y+1/2,z");
    // The u,v,w option keeps u,v,w texts for mx,my,mz lines.
    Readn_Set_Magnetic_Space_Group(cases[2].lines, 1, int(cases[2].lines.size()), g, "kvc", true);
    EXPECT_FALSE(g.MCIF_Symbols);
    EXPECT_EQ(g.MSymopSymb[1], "u,-v,w");
}

TEST(MagneticControlLines, DatabaseFormWithCellDoublingAndParent) {
    // The wanted cell doubles c: the text to the standard halves it again.
    const std::vector<std::string> lines = {"  P2'/m'  Magnetic Space group (BNS)",
                                            "  Transform to standard: a,b,c/2;0,0,0   <--",
                                            "  Parent space group: P2/m IT_number:   10 <--",
                                            "  Transform from Parent: a,b,2c;0,0,0 <--", "Atom ..."};
    Magnetic_Space_Group_Type g;
    Init_Err_MagSym();
    // The range ends at the fourth line, which leaves the atom line out. In this mode the reader
    // looks for the operator counts, and these lines have none.
    Readn_Set_Magnetic_Space_Group(lines, 1, 4, g, "kvc");  // the keywords choose the database form
    EXPECT_TRUE(ERR_MagSym) << "kvc without <--nonmagnetic is the explicit form";
    Init_Err_MagSym();
    Readn_Set_Magnetic_Space_Group(lines, 1, 4, g, "Database");
    ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
    Magnetic_Space_Group_Type doubled;
    // The reference goes the other way: a,b,2c from the standard is the inverse of a,b,c/2 to the
    // standard. Both must give the doubled cell with 4 * 2 = 8 operators.
    Change_Magnetic_Setting("a,b,2c;0,0,0", From_Database("P2'/m'"), doubled);
    EXPECT_EQ(g.Multip, 8);
    EXPECT_EQ(Op_Set(g), Op_Set(doubled));
    EXPECT_EQ(g.Parent_Symbol, "P2/m");
    EXPECT_TRUE(g.Trans_From_Parent.empty());  // it described the database setting
    EXPECT_EQ(g.Parent_Number, 10);
    EXPECT_EQ(g.Trans_To_Standard, "a,b,c/2;0,0,0 -> det:   0.5000");
    EXPECT_FALSE(g.Standard_Setting);
    Expect_Group(g, "doubled");

    // "<--nonmagnetic" with the keyword turns any mode into the database form.
    std::vector<std::string> marked = lines;
    marked[2] = "Parent space group: P2/m IT_number:   10 <--nonmagnetic parent";
    Readn_Set_Magnetic_Space_Group(marked, 1, 4, g, "kvc");
    ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
    EXPECT_EQ(g.Multip, 8);
}

TEST(MagneticControlLines, IncompleteLinesAreReported) {
    const char* head = "P2'/m'  number:10.46     <--Magnetic Space group symbol (BNS symbol & number)";
    struct Case {
        std::vector<std::string> lines;
        const char* mode;
        const char* mess;
    };
    // Each case lacks or spoils one piece of an otherwise usable input. A count of 0 is reported
    // like a missing count line, four announced operators with two given are named as missing, and
    // line numbers in the messages count from one.
    const Case cases[] = {
        {Lines({"P2'/m' number:10.46", "! Nsym Cen N_Clat N_Ant", "2 2 0 0", "1 x,y,z,1", "2 -x,y,-z,-1"}),
         "kvc", " The Magnetic Space Group symbol is not provided in the KVC file!"},
        {Lines({head}), "kvc", " The number of symmetry operators is not provided in the KVC file!"},
        {Lines({head, "1 x,y,z,1"}), "kvc",
         " The number of symmetry operators is not provided in the KVC file!"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "0 2 0 0"}), "kvc",
         " The number of symmetry operators is not provided in the KVC file!"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "2 2 1 0", "1 x,y,z,1", "2 -x,y,-z,-1"}), "kvc",
         " 'Centring vectors' line is not provided in the KVC file!"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "2 2 0 1", "1 x,y,z,1", "2 -x,y,-z,-1"}), "kvc",
         " 'Anti-Centring vectors' line is not provided in the KVC file!"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "2 2 0 0", "1 x,y,z u,v,w 1 2 3"}), "kvc",
         " Error in Shubnikov operator: 1 x,y,z u,v,w 1 2 3"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "2 2 0 0", "1 x,y,z,1", "2 -x,y,-z,q"}), "kvc",
         " Error reading the time inversion in line: 2 -x,y,-z,q"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "2 x 0 0", "1 x,y,z,1"}), "kvc",
         " Error reading Nsym, Cen, N_Clat, N_Ant in line: 2 x 0 0 (line 3)"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "4 2 0 0", "1 x,y,z,1", "2 -x,y,-z,-1"}), "kvc",
         " Missing symmetry operators in the KVC file: 2 of 4 found up to line 5 (line 5)"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "99999 2 0 0", "1 x,y,z,1"}), "kvc",
         " Too many operators or centring vectors in the KVC file: 99999 2 0 0 (line 3)"},
        {Lines({head, "! Nsym Cen N_Clat N_Ant", "2 2 0 0", "1 x,y,z,1", "2 -x,y,-z,-1"}), "lcf",
         " => LCF file not yet implemented!"},
        {Lines({"P2'/m'  Magnetic Space group", "Parent space group: P2/m"}), "database",
         " The transformation to standard is needed even if it is: a,b,c;0,0,0"},
        {Lines({"P9'/m'  Magnetic Space group", "Transform to standard: a,b,c;0,0,0"}), "database",
         " => The BNS or OG symbol: P9'/m' is illegal!"},
    };
    for (const Case& c : cases) {
        Magnetic_Space_Group_Type g;
        // Clears the flag so that the error seen belongs to this case and not to the one before.
        Init_Err_MagSym();
        Readn_Set_Magnetic_Space_Group(c.lines, 1, int(c.lines.size()), g, c.mode);
        EXPECT_TRUE(ERR_MagSym) << c.mess;
        EXPECT_EQ(Trim(ERR_MagSym_Mess), Trim(c.mess));
    }
}

// Settings against pymatgen's MagneticSpaceGroup (tools/gen_magnetic_setting_
// cases.py): its operators, closed with the centrings the change found, are
// the operators of the changed group.
TEST(MagneticSetting, AgreesWithAnIndependentProgram) {
    // The file has blocks: a line "case" with symbol and setting, lines "op" with an operator and
    // its time reversal, and a line "end".
    std::ifstream in(fs::path(KORVEL_TEST_DATA) / "magnetic_settings_pymatgen.txt");
    ASSERT_TRUE(in) << "reference file";
    std::string line, symbol, setting;
    std::vector<std::pair<Mat3<int>, std::pair<Vec3<float>, int>>> reference;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) {
            // The symbol runs from character 5 to the next blank; the setting is the rest of the
            // line and may contain blanks itself.
            const std::size_t b = line.find(' ', 5);
            symbol = line.substr(5, b - 5);
            setting = line.substr(b + 1);
            reference.clear();
        } else if (line.rfind("op ", 0) == 0) {
            const std::size_t comma = line.rfind(',');
            Mat3<int> r{};
            Vec3<float> t{};
            LTCX_Crystallographic_Symmetry::Read_Xsym(line.substr(3, comma - 3), 1, r, t);
            ASSERT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm) << line;
            reference.push_back({r, {t, std::stoi(line.substr(comma + 1))}});
        } else if (line == "end") {
            // A block is compared when its end line is reached, so a block cut short is not
            // counted, and the total at the bottom then differs from nine.
            SCOPED_TRACE(symbol + " " + setting);
            Magnetic_Space_Group_Type changed;
            Change_Magnetic_Setting(setting, From_Database(symbol), changed);
            ASSERT_FALSE(ERR_MagSym) << Trim(ERR_MagSym_Mess);
            std::set<Op_Key> expected;
            // The file's operators are combined with each centring of the changed group. Products
            // that coincide modulo the cell fall together in the set, so it does no harm if the
            // file already lists centred ones.
            for (const auto& [r, tt] : reference)
                for (const auto& c : changed.Latt_trans)
                    expected.insert(
                        Key(r, {tt.first[0] + c[0], tt.first[1] + c[1], tt.first[2] + c[2]}, tt.second));
            EXPECT_EQ(Op_Set(changed), expected);
            ++cases;
        }
    }
    EXPECT_EQ(cases, 9);
}

namespace {

// Rank of a stack of integer 3-column rows by exact elimination.
int Rank_Of(std::vector<std::array<long long, 3>> rows) {
    // The rank found so far is also the index of the row that takes the next pivot.
    int rank = 0;
    for (int c = 0; c < 3; ++c) {
        std::size_t p = std::size_t(rank);
        while (p < rows.size() && rows[p][c] == 0) ++p;
        // A column without a pivot adds nothing to the rank. An empty list, or one of zero rows as
        // the identity gives, ends with rank 0.
        if (p == rows.size()) continue;
        std::swap(rows[p], rows[std::size_t(rank)]);
        const auto piv = rows[std::size_t(rank)];
        for (std::size_t i = std::size_t(rank) + 1; i < rows.size(); ++i) {
            // Saved first, because the loop below overwrites this entry. Multiplying crosswise
            // avoids fractions: with pivot row (2,1,0) the row (4,0,0) becomes 2*(4,0,0) -
            // 4*(2,1,0) = (0,-4,0), and rank is unchanged.
            const long long f = rows[i][c];
            if (f == 0) continue;
            for (int j = 0; j < 3; ++j) rows[i][j] = rows[i][j] * piv[c] - piv[j] * f;
        }
        ++rank;
    }
    return rank;
}

}  // namespace

// The moments a site allows solve m = theta det(R) R m for every operator
// (R, t) of the group that keeps the site (theta -1 under time reversal).
// Over a site of every Wyckoff position of every database group (a generic
// point of the position), the codes give exactly as many free components
// as that solution space has dimensions, and each free component's pattern
// solves every equation.
TEST(MomentConstraints, FreeComponentsOfEverySiteEqualTheInvariantDimensions) {
    Show_Database();
    // Values for the free coordinates with no simple relation between them, so that the point does
    // not fall on a position of higher symmetry by chance.
    const double generic[3] = {0.1371, 0.2467, 0.3719};
    int sites = 0, failures = 0;
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        Magnetic_Space_Group_Type g;
        Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, false, true);
        ASSERT_FALSE(ERR_MagSym) << n;
        for (int s = 1; s <= DB::MagDB_Site_Count(n); ++s) {
            Vec3<float> x{};
            for (int i = 0; i < 3; ++i) {
                // The point is the first listed position of the site: its fixed translation plus
                // its coordinate matrix times the generic values, then moved into the cell.
                double v = double(DB::MagDB_BNS_Pos_Trans(i + 1, 1, s, n)) / DB::MagDB_BNS_Pos_Den(1, s, n);
                for (int j = 0; j < 3; ++j) v += DB::MagDB_BNS_Pos_Xyz(i + 1, j + 1, 1, s, n) * generic[j];
                x[i] = float(v - std::floor(v));
            }
            // The equations, straight from the operators that keep x.
            std::vector<std::array<long long, 3>> rows;
            std::vector<Mat3<int>> kept;
            for (int k = 0; k < g.Multip; ++k) {
                const auto& op = g.SymOp[std::size_t(k)];
                bool keeps = true;
                for (int i = 0; i < 3 && keeps; ++i) {
                    double y = op.Translation[i] - x[i];
                    for (int j = 0; j < 3; ++j) y += op.Rotation[i][j] * x[j];
                    // The image may differ from the site by whole cells. The tolerance leaves room
                    // for float rounding, and the loop ends at the first coordinate that does not
                    // fit.
                    keeps = std::abs(y - std::round(y)) < 2e-4;
                }
                if (!keeps) continue;
                const auto& R = op.Rotation;
                // The determinant is worked out here and just the phase is taken from the magnetic
                // operator, so the stored moment matrices have no part in the reference result.
                const int det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                                R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                                R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
                const int theta = std::lround(g.MSymOp[std::size_t(k)].Phase) < 0 ? -1 : 1;
                Mat3<int> M{};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) M[i][j] = theta * det * R[i][j];
                kept.push_back(M);
                // Writes m = M m as (M - I) m = 0. A twofold axis along c has M = diag(-1,-1,1)
                // and gives the rows (-2,0,0), (0,-2,0) and (0,0,0).
                for (int i = 0; i < 3; ++i) rows.push_back({M[i][0] - (i == 0), M[i][1] - (i == 1), M[i][2] - (i == 2)});
            }
            // Each independent equation takes away one dimension: the rank 2 of a twofold axis
            // leaves one free component.
            const int free_dims = 3 - Rank_Of(rows);

            Vec3<float> moment{1.3f, -0.7f, 2.1f}, codes{1, 2, 3};
            int last = 0;
            ASSERT_TRUE(Get_Moment_Constraints(x, moment, g, last, codes)) << ERR_MagSym_Mess;
            ++sites;
            std::set<int> params;
            for (float c : codes)
                if (c != 0) params.insert(int(std::abs(c) / 10.0f));
            bool ok = int(params.size()) == free_dims;
            // Each free component's pattern (1 for it, its factors for the
            // components that follow it), and the moment itself, are invariant.
            std::vector<std::array<double, 3>> patterns = {{moment[0], moment[1], moment[2]}};
            for (int p : params) {
                std::array<double, 3> v{};
                for (int i = 0; i < 3; ++i)
                    if (codes[i] != 0 && int(std::abs(codes[i]) / 10.0f) == p)
                        v[i] = (codes[i] < 0 ? -1.0 : 1.0) * (std::abs(codes[i]) - 10.0 * p);
                patterns.push_back(v);
            }
            for (const auto& M : kept)
                for (const auto& v : patterns)
                    for (int i = 0; i < 3; ++i)
                        ok = ok && std::abs(M[i][0] * v[0] + M[i][1] * v[1] + M[i][2] * v[2] - v[i]) < 1e-4;
            // The counter rises for each failing site, but details are printed for the first ten,
            // so a general fault does not flood the output.
            if (!ok && ++failures <= 10)
                ADD_FAILURE() << g.BNS_Number << " " << g.BNS_Symbol << " site " << DB::MagDB_Site_Letter(s, n)
                              << " at (" << x[0] << ", " << x[1] << ", " << x[2] << "): codes " << codes[0] << " "
                              << codes[1] << " " << codes[2] << ", " << free_dims << " free dimensions";
        }
    }
    EXPECT_EQ(failures, 0);
    // Guards against a loop that visits few or no sites and would pass without testing much.
    EXPECT_GT(sites, 4000);
    RecordProperty("sites", sites);
}

// P4_12_1'2' (92.114) at (x, x, 0): the moment (a, -a, c), not a tie of
// m_z to m_x that a coincidence of the trial moment suggested.
TEST(MomentConstraints, CoincidentTrialComponentsAreNoTie) {
    Show_Database();
    Magnetic_Space_Group_Type g;
    // The group is searched by its dotted BNS number, because such a number is not accepted as a
    // key by the setter itself.
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n)
        if (DB::MagDB_BNS_Number(n) == "92.114")
            Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, false, true);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    ASSERT_EQ(g.BNS_Number, "92.114");
    // The codes already carry the numbers 1 to 3, so no new parameters are handed out and the
    // result shows the ties alone.
    Vec3<float> moment{1.1f, 0.4f, 0.9f}, codes{11, 21, 31};
    int last = 3;
    ASSERT_TRUE(Get_Moment_Constraints({0.21f, 0.21f, 0.0f}, moment, g, last, codes));
    // The second component now follows the first with the factor -1 and its own parameter 2
    // disappears, while the third keeps parameter 3.
    EXPECT_EQ(codes, (Vec3<float>{11, -11, 31}));
    // The tie is applied to the values as well: the trial 0.4 is replaced by -1.1, the negative of
    // the first component, and 0.9 stays.
    EXPECT_EQ(moment, (Vec3<float>{1.1f, -1.1f, 0.9f}));
}

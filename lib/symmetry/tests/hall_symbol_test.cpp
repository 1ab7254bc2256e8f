#include "symmetry/hall_symbol.hpp"

#include <gtest/gtest.h>

#include "symmetry/space_group_builder.hpp"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "math/ascii.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

std::set<std::string> Texts(const Hall_Result& r) {
    std::set<std::string> s;
    for (const auto& op : r.Ops) s.insert(Get_SymSymb(op));
    return s;
}

// Every operator of g, centring translations included: nine rotation
// entries and three translations in 24ths (0 to 23), as the references
// write them.
std::set<std::string> Operators_24ths(const Space_Group_Type& g) {
    std::set<std::string> got;
    for (int k = 0; k < g.Multiplicity; ++k) {
        const auto& op = g.SymOp[std::size_t(k)];
        std::string text;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) text += std::to_string(op.Rotation[i][j]) + " ";
        for (int i = 0; i < 3; ++i) {
            const long n = std::lround(op.Translation[i] * 24.0f);
            text += std::to_string(((n % 24) + 24) % 24) + (i < 2 ? " " : "");
        }
        got.insert(text);
    }
    return got;
}

// The same, each operator as its rotation entries in "-", "0", "+" and
// its translations in 24ths as the letters a to x ("+000+000+amm").
std::set<std::string> Operators_Compact(const Space_Group_Type& g) {
    std::set<std::string> got;
    for (int k = 0; k < g.Multiplicity; ++k) {
        const auto& op = g.SymOp[std::size_t(k)];
        std::string text;
        for (const auto& row : op.Rotation)
            for (int v : row) text += v < -1 || v > 1 ? '?' : "-0+"[v + 1];
        for (float t : op.Translation) text += char('a' + ((std::lround(t * 24.0f) % 24) + 24) % 24);
        got.insert(text);
    }
    return got;
}

std::string Upper(std::string s) {
    LTCX_Ascii::To_Upper(s);
    return s;
}

int System_Of_Number(int it) {
    return it <= 2 ? 1 : it <= 15 ? 2 : it <= 74 ? 3 : it <= 142 ? 4 : it <= 167 ? 5 : it <= 194 ? 6 : 7;
}

}  // namespace

TEST(GetSOFromHall, ReducedSetsCentresAndLattices) {
    struct Case {
        const char* hall;
        int num_ops, centre, ibravl;
        const char* bravais;
        Vec3<float> centre_coord;
        std::set<std::string> ops;  // empty: not listed
    };
    const Case cases[] = {
        {"P 1", 1, 1, 1, "aP", {0, 0, 0}, {"x,y,z"}},
        {"-P 1", 1, 2, 1, "aP", {0, 0, 0}, {"x,y,z"}},
        {"-P 2ybc", 2, 2, 1, "mP", {0, 0, 0}, {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"-p 2ybc", 2, 2, 1, "mP", {0, 0, 0}, {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"P 31 2c (0 0 1)",
         6,
         1,
         1,
         "hP",
         {0, 0, 0},
         {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3", "-y,-x,-z+2/3", "-x+y,y,-z+1/3", "x,x-y,-z"}},
        {"P 2 2 -1n", 4, 0, 1, "oP", {0.25f, 0.25f, 0.25f}, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}},
        {"P 2 2 (1 0 0)", 4, 1, 1, "oP", {0, 0, 0}, {"x,y,z", "-x+1/6,-y,z", "x,-y,-z", "-x+1/6,y,-z"}},
        // Shifts of more than half a cell are read in full.
        {"P 2 2 (7 0 0)", 4, 1, 1, "oP", {0, 0, 0}, {"x,y,z", "-x+1/6,-y,z", "x,-y,-z", "-x+1/6,y,-z"}},
        {"P 2 2 (0 0 -5)", 4, 1, 1, "oP", {0, 0, 0}, {"x,y,z", "-x,-y,z", "x,-y,-z+1/6", "-x,y,-z+1/6"}},
        {"-C 2yc", 2, 2, 4, "mC", {0, 0, 0}, {"x,y,z", "-x,y,-z+1/2"}},
        {"F 4d 2 3", 24, 1, 7, "cF", {0, 0, 0}, {}},
        {"-F 4vw 2vw 3", 24, 2, 7, "cF", {0, 0, 0}, {}},
        {"F 4d 2 3 -1d", 24, 0, 7, "cF", {0.125f, 0.125f, 0.125f}, {}},
        {"R 3 2\"", 6, 1, 6, "hR", {0, 0, 0}, {}},
        {"P 3*", 3, 1, 1, "hP", {0, 0, 0}, {"x,y,z", "z,x,y", "y,z,x"}},
        {"-I 4bd 2", 8, 2, 5, "tI", {0, 0, 0}, {}},
        {"P 61 2 (0 0 -1)", 12, 1, 1, "hP", {0, 0, 0}, {}},
        // An inversion word without translation is the centre at the origin,
        // not a member of the reduced set; a -3 generates the inversion.
        {"P 4 2 3 -1", 24, 2, 1, "cP", {0, 0, 0}, {}},
        {"P -3", 3, 2, 1, "hP", {0, 0, 0}, {}},
        {"P  2", 2, 1, 1, "mP", {0, 0, 0}, {"x,y,z", "-x,-y,z"}},
    };
    for (const auto& c : cases) {
        const auto r = Get_SO_from_Hall(c.hall);
        EXPECT_FALSE(ERR_Symm) << c.hall << Trimmed(ERR_Symm_Mess);
        EXPECT_EQ(static_cast<int>(r.Ops.size()), c.num_ops) << c.hall;
        EXPECT_EQ(r.Centre_Code, c.centre) << c.hall;
        EXPECT_EQ(r.Ibravl, c.ibravl) << c.hall;
        EXPECT_EQ(r.Bravais, c.bravais) << c.hall;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.Centre_Coord[i], c.centre_coord[i]) << c.hall;
        if (!c.ops.empty()) {
            EXPECT_EQ(Texts(r), c.ops) << c.hall;
        }
        ASSERT_FALSE(r.Ops.empty());
        EXPECT_EQ(Get_SymSymb(r.Ops[0]), "x,y,z");
    }
    Get_SO_from_Hall("f d -3 m");  // lattice state follows the letter
    Get_SO_from_Hall("-I 4bd 2");
    EXPECT_EQ(Lat_Ch, "I");
    EXPECT_EQ(Nlat, 2);
}

TEST(GetSOFromHall, RefusesMalformedSymbols) {
    struct Case {
        const char* hall;
        const char* mess;
    };
    for (const auto& c :
         {Case{"Q 2", " IBRAVL is Equal Zero in the Hall symbol: Q 2"}, Case{"P 5", " Wrong generator 5 in the Hall symbol: P 5"},
          Case{"P 21", " Wrong generator 21 in the Hall symbol: P 21"},
          // A screw digit after the translation letters: the word is no
          // Hall generator ("61n" is one).
          Case{"P 6n1", " Wrong generator 6N1 in the Hall symbol: P 6N1"},
          Case{"P 3'", " Wrong generator 3' in the Hall symbol: P 3'"},
          Case{"P 4*", " Wrong generator 4* in the Hall symbol: P 4*"},
          Case{"P 2 2 (1 0)", " Wrong origin shift in the Hall symbol: P 2 2 (1 0)"},
          Case{"P 2 (99999999999 0 0)", " Wrong origin shift in the Hall symbol: P 2 (99999999999 0 0)"},
          Case{"P", " No generator in the Hall symbol: P"},
          // A threefold after the first generator stands along x unless an
          // axis is written: beside a twofold or fourfold along z its
          // products never close. Refused naming the symbol and why.
          Case{"P 2 3", " The Hall symbol 'P 2 3' builds no group: its rotations close into no crystal's point group "
                        "(more than 48 operators)"},
          Case{"-I 4 3", " The Hall symbol '-I 4 3' builds no group: its rotations close into no crystal's point "
                         "group (more than 48 operators)"},
          // More generator words than any Hall symbol has: refused, not read.
          Case{"P 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2",
               " Too many generators in the Hall symbol: P 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2"}}) {
        const auto r = Get_SO_from_Hall(c.hall);
        EXPECT_TRUE(ERR_Symm) << c.hall;
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), c.mess);
        EXPECT_TRUE(r.Ops.empty());
    }
    // The caller's arrays are checked for room.
    std::array<Mat3<int>, 4> rot;
    std::array<Vec3<float>, 4> tr;
    Group_Frame f;
    Get_SO_from_Hall(f, rot, tr, "P 4 2");
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(f.num_ops, 0);
}

TEST(GetSOFromHall, EverySettingGivesItsLatticeAndSystem) {
    using namespace LTCX_Symmetry_Tables;
    Set_Spgr_Info();
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        const auto& row = Spgr_Info[n - 1];
        const std::string hall(Trimmed(row.Hall_Symbol));
        const auto r = Get_SO_from_Hall(hall);
        ASSERT_FALSE(ERR_Symm) << n << " " << hall;
        const std::string hm(Trimmed(row.HM_Symbol));
        // Rhombohedral axes make the R lattice primitive.
        const char lattice = hm.ends_with(":R") ? 'P' : hm[0];
        EXPECT_EQ(r.Bravais[1], lattice) << n << " " << hall;
        EXPECT_EQ(Lat_Ch[0], lattice) << n;
        EXPECT_EQ(r.Crystal_Code, System_Of_Number(row.IT_Number)) << n << " " << hall;
        // Centrosymmetric exactly when the symbol names an inversion.
        EXPECT_EQ(r.Centre_Code != 1,
                  hall[0] == '-' || hall.substr(0, hall.find('(')).find("-1") != std::string::npos)
            << n << " " << hall;
        for (const auto& op : r.Ops)
            for (float t : op.Translation) {
                EXPECT_GE(t, 0.0f);
                EXPECT_LT(t, 1.0f);
            }
    }
}

// An origin shift counts in twelfths modulo whole cells, for any int:
// 2147483647 = 12 * 178956970 + 7 and -2147483648 = 12 * (-178956971) + 4.
TEST(GetSOFromHall, OriginShiftsOfAnySize) {
    struct Case { const char* large; const char* small; };
    for (const Case c : {Case{"P 2 (2147483647 0 0)", "P 2 (7 0 0)"}, Case{"P 2 (0 -2147483648 0)", "P 2 (0 4 0)"},
                         Case{"-P 4 2 (2147483647 2147483647 2147483647)", "-P 4 2 (7 7 7)"}}) {
        const Hall_Result a = Get_SO_from_Hall(c.large);
        ASSERT_FALSE(ERR_Symm) << c.large << Trimmed(ERR_Symm_Mess);
        const Hall_Result b = Get_SO_from_Hall(c.small);
        ASSERT_FALSE(ERR_Symm) << c.small;
        ASSERT_EQ(a.Ops.size(), b.Ops.size()) << c.large;
        for (std::size_t k = 0; k < a.Ops.size(); ++k) {
            EXPECT_EQ(a.Ops[k].Rotation, b.Ops[k].Rotation) << c.large;
            EXPECT_EQ(a.Ops[k].Translation, b.Ops[k].Translation) << c.large;
        }
        EXPECT_EQ(a.Centre_Coord, b.Centre_Coord) << c.large;
    }
    Space_Group_Type g;
    Set_SpaceGroup("P 2 (2147483647 0 0)", g);
    EXPECT_FALSE(ERR_Symm) << Trimmed(ERR_Symm_Mess);
    EXPECT_EQ(g.Multiplicity, 2);
}

// Hall symbols with a change of basis, in twelfths and in the x,y,z form:
// every operator, centring translations included, as cctbx reads the
// symbol (tools/gen_hall_basis_change_reference.py).
TEST(HallChangeOfBasis, OperatorsAsCctbxReadsThem) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/hall_basis_change_reference.txt");
    ASSERT_TRUE(in) << "hall_basis_change_reference.txt";
    std::string line;
    int symbols = 0;
    while (std::getline(in, line)) {
        const auto bar1 = line.find(" | "), bar2 = line.find(" | ", bar1 + 3);
        ASSERT_NE(bar2, std::string::npos) << line;
        const std::string symbol = line.substr(0, bar1);
        const int count = std::stoi(line.substr(bar1 + 3, bar2 - bar1 - 3));
        std::set<std::string> want;
        std::stringstream ops(line.substr(bar2 + 3));
        for (std::string op; std::getline(ops, op, ';');) want.insert(op);
        ++symbols;
        SCOPED_TRACE(symbol);
        Space_Group_Type g;
        Set_SpaceGroup(symbol, g);
        ASSERT_FALSE(ERR_Symm) << Trimmed(ERR_Symm_Mess);
        ASSERT_EQ(g.Multiplicity, count);
        const std::set<std::string> got = Operators_24ths(g);
        EXPECT_EQ(got, want);
        // A Hall symbol the record keeps reads back as the same group.
        const std::string kept(Trimmed(g.Hall_Symbol));
        if (!kept.empty() && kept != "unknown" && kept != "Unknown") {
            Space_Group_Type again;
            Set_SpaceGroup(kept, again, {}, std::nullopt, "HAL");
            EXPECT_FALSE(ERR_Symm) << kept;
            EXPECT_TRUE(Same_Group_Operators(g, again)) << kept;
        }
    }
    EXPECT_EQ(symbols, 26);
}

// A change of basis that does not read, or that gives no group in the new
// cell, is refused naming the symbol.
TEST(HallChangeOfBasis, RefusesWhatGivesNoGroup) {
    struct Case {
        const char* symbol;
        const char* message;  // the start of the message
    };
    for (const Case c : {Case{"-P 2ybc (x,y+1/4)", " Wrong change of basis"}, Case{"P 2 (x,y,z", " Wrong change of basis"},
                         Case{"P 2 (x,y,x)", " Wrong change of basis"}, Case{"P 2 (x,y,q)", " Wrong change of basis"},
                         Case{"P 2 (x+x,y,z)", " Wrong change of basis"}, Case{"P 2 (x,y,z) 1", " Wrong change of basis"},
                         Case{"P 2 (x,y,z/0)", " Wrong change of basis"},
                         // A smaller cell than the lattice's: (1/2,0,0) is no translation of P 4 2 3.
                         Case{"-P 4 2 3 (2*x,2*y,2*z)", " The cell of the change of basis"},
                         Case{"-I 4 2 (x+y,-x+y,z)", " The cell of the change of basis"},
                         // The cubic three-fold axis in a tetragonal cell of F.
                         Case{"-F 4 2 3 (x+y,-x+y,z)", " The operator"},
                         Case{"P 4 (x+1/48,y,z)", " The operator"}}) {
        Space_Group_Type g;
        Set_SpaceGroup(c.symbol, g);
        EXPECT_TRUE(ERR_Symm) << c.symbol;
        EXPECT_EQ(std::string(Trimmed(ERR_Symm_Mess)).rfind(c.message, 0), 0u) << c.symbol << ": " << Trimmed(ERR_Symm_Mess);
        EXPECT_NE(std::string(ERR_Symm_Mess).find(c.symbol), std::string::npos) << Trimmed(ERR_Symm_Mess);
    }
    // An origin shift in 24ths that twelfths cannot write is read by the Hall reader.
    const Hall_Result r = Get_SO_from_Hall("P 4 (x+1/8,y,z)");
    EXPECT_FALSE(ERR_Symm) << Trimmed(ERR_Symm_Mess);
    EXPECT_EQ(Texts(r), (std::set<std::string>{"x,y,z", "-y+1/8,x+7/8,z", "-x+1/4,-y,z", "y+1/8,-x+1/8,z"}));
}

// The Hall symbols of the settings table, and symbols made by mutating them (another
// lattice letter, axis, order or translation, a centre or a word added or
// taken away, an origin shift), against cctbx's reading of each, or of the
// symbol with the default axes of this reader written out where cctbx reads
// it otherwise (tools/gen_hall_fuzz_reference.py): a symbol builds cctbx's
// group, every operator and centring translation; one that cctbx refuses,
// or whose generators cctbx closes to a group with lattice translations its
// letter does not have ('P 3 2"a', 'R 4', 'I -3': not the group the symbol
// writes), is refused with a message that names it.
TEST(HallSymbolTable, MutatedSymbolsBuildCctbxsGroupOrAreRefusedByName) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/hall_fuzz_reference.txt");
    ASSERT_TRUE(in) << "hall_fuzz_reference.txt";
    std::string line;
    int groups = 0, refused = 0;
    std::set<std::string> tabulated;
    int first_on_prime_axis = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (std::size_t start = 0;;) {
            const std::size_t bar = line.find(" | ", start);
            f.push_back(line.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 3;
        }
        ASSERT_GE(f.size(), 2u) << line;
        const std::string& symbol = f[0];
        const std::size_t v = f[1] == "explicit" ? 3 : 1;  // the verdict's fields
        ASSERT_GT(f.size(), v) << line;
        SCOPED_TRACE(symbol);
        Space_Group_Type g;
        Set_SpaceGroup(symbol, g, {}, std::nullopt, "HAL");
        if (f[v] == "group" || f[v] == "tabulated") {
            ASSERT_EQ(f.size(), v + 3) << line;
            std::set<std::string> want;
            std::stringstream ops(f[v + 2]);
            for (std::string op; std::getline(ops, op, ';');) want.insert(op);
            if (f[v] == "tabulated") {
                tabulated.insert(Upper(symbol));
            } else if (std::stringstream words(symbol); ERR_Symm) {
                // A first generator on a prime axis: the axis table of this
                // reader takes prime axes after the first generator's own
                // axis and has none for it, where cctbx takes them after z.
                std::string lattice, first;
                words >> lattice >> first;
                EXPECT_NE(first.find_first_of("'\""), std::string::npos) << Trimmed(ERR_Symm_Mess);
                EXPECT_EQ(std::string(Trimmed(ERR_Symm_Mess)).rfind(" Wrong generator " + Upper(first), 0), 0u)
                    << Trimmed(ERR_Symm_Mess);
                ++first_on_prime_axis;
                continue;
            }
            ASSERT_FALSE(ERR_Symm) << Trimmed(ERR_Symm_Mess);
            EXPECT_EQ(g.Multiplicity, std::stoi(f[v + 1]));
            EXPECT_EQ(Operators_Compact(g), want);
            ++groups;
        } else {
            EXPECT_TRUE(ERR_Symm) << "built " << g.Multiplicity << " operators";
            EXPECT_NE(Upper(ERR_Symm_Mess).find(Upper(symbol)), std::string::npos) << Trimmed(ERR_Symm_Mess);
            ++refused;
        }
    }
    EXPECT_EQ(groups + refused + first_on_prime_axis, 1500 + 553);
    EXPECT_GT(groups - int(tabulated.size()), 600);
    // Every Hall symbol of the settings table is among cctbx's tabulated ones.
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info)
        EXPECT_TRUE(tabulated.count(Upper(std::string(Trimmed(row.Hall_Symbol))))) << row.Hall_Symbol;
}

/*
 * Feeds operator lists written as coordinate triplets through the lattice, centre and
 * crystal-system analysis, and single triplets through the generator and rotation-order checks.
 * Short lists come from Ops, while Full_List expands a Hall symbol into a complete list; Fix then
 * splits the operators into the matrices and translations that Get_SO_from_FIX reads and returns
 * the filled frame. Lat_Ch, Nlat, Lat_Tr and ERR_Symm are globals that describe the latest
 * analysis, so they have to be read before the next call replaces them.
 */
#include "symmetry/user_operators.hpp"

#include <gtest/gtest.h>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

struct Fixed : Group_Frame {
    // Only the first character is replaced when the symbol is not empty, so the "xx" tail shows
    // that the rest survives: "Zxx" becomes "Cxx" for a C lattice.
    Fixed() { lattice_symbol = "Zxx"; }
};

Fixed Fix(const std::vector<Symmetry_Operator_Type>& ops, char given = ' ') {
    std::vector<Mat3<int>> rot;
    std::vector<Vec3<float>> tr;
    // The comma operator keeps both pushes in the loop body, so matrix k and translation k stay
    // paired.
    for (const auto& op : ops) rot.push_back(op.Rotation), tr.push_back(op.Translation);
    Fixed f;
    f.num_ops = static_cast<int>(ops.size());
    Get_SO_from_FIX(f, rot, tr, given);
    return f;
}

std::vector<Symmetry_Operator_Type> Ops(std::initializer_list<const char*> texts) {
    std::vector<Symmetry_Operator_Type> ops;
    for (const char* t : texts) {
        Symmetry_Operator_Type op;
        Read_Xsym(t, 1, op.Rotation, op.Translation);
        ops.push_back(op);
    }
    return ops;
}

// Every operator of the group of a Hall symbol, whole cells aside.
std::vector<Symmetry_Operator_Type> Full_List(const char* hall) {
    // The call also leaves the lattice of this symbol in Lat_Tr and Nlat, which the last loop
    // reads; another lattice set in between would give wrong copies.
    const auto h = Get_SO_from_Hall(hall);
    std::vector<Symmetry_Operator_Type> ops = h.Ops;
    // Code 1 means no centre. Otherwise each operator gets its product with the inversion at c, x'
    // = 2c - (R x + t): with c = (1/4,0,1/4) the identity gives -x+1/2,-y,-z+1/2.
    if (h.Centre_Code != 1)
        for (const auto& op : h.Ops) {
            Symmetry_Operator_Type m;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) m.Rotation[i][j] = -op.Rotation[i][j];
                m.Translation[i] = 2 * h.Centre_Coord[i] - op.Translation[i];
            }
            ops.push_back(m);
        }
    // The size is taken before centring copies are appended, so a copy is not shifted again. For
    // "-C 2yc", n is 4 and one centring vector brings the list to 8.
    const std::size_t n = ops.size();
    for (int c = 1; c < Nlat; ++c)
        for (std::size_t k = 0; k < n; ++k) {
            // A copy, not a reference: push_back may reallocate the vector and would leave a
            // reference dangling.
            auto op = ops[k];
            for (int i = 0; i < 3; ++i) op.Translation[i] += Lat_Tr[c][i];
            ops.push_back(op);
        }
    return ops;
}

}  // namespace

TEST(GetSOFromFIX, LatticeCentreAndSystemOfAFullList) {
    auto f = Fix(Ops({"x,y,z", "x+1/2,y+1/2,z", "-x,-y,-z", "-x+1/2,-y+1/2,-z"}));
    EXPECT_EQ(f.lattice_symbol, "Cxx");
    EXPECT_EQ(f.ibravl, 4);
    EXPECT_EQ(Lat_Ch, "C");
    EXPECT_EQ(Nlat, 2);
    // The inversion at the origin is found whatever the order of the list.
    EXPECT_EQ(f.centre_code, 2);
    f = Fix(Ops({"x,y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,-z", "-x,-y,-z"}));
    EXPECT_EQ(f.centre_code, 2);
    // Here the only inversion has translation (1/2,0,1/2), which P does not contain, so the centre
    // lies at half of it, (1/4,0,1/4).
    f = Fix(Ops({"x,y,z", "-x+1/2,-y,-z+1/2"}));
    EXPECT_EQ(f.centre_code, 0);
    EXPECT_EQ(f.centre_coord, (Vec3<float>{0.25f, 0, 0.25f}));
    // Two of the three F vectors are enough, because their sum modulo the cell, (1/2,1/2,0), is
    // the third.
    EXPECT_EQ(Fix(Ops({"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"})).lattice_symbol[0], 'F');
    f = Fix(Ops({"x,y,z", "x+1/3,y+1/3,z"}));
    EXPECT_EQ(f.lattice_symbol[0], 'Z');
    EXPECT_EQ(f.ibravl, 8);
    EXPECT_EQ(Nlat, 3);  // the lattice that (1/3,1/3,0) generates
    // A and I together are a finer lattice than either.
    EXPECT_EQ(Fix(Ops({"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y+1/2,z+1/2"})).lattice_symbol[0], 'Z');
    // A whole-cell translation is no centring.
    EXPECT_EQ(Fix(Ops({"x,y,z", "x+1,y,z"})).lattice_symbol[0], 'P');
    // Given a letter: Z with a centring translation, P without one.
    EXPECT_EQ(Fix(Ops({"x,y,z", "-x,-y,z"}), 'Z').lattice_symbol[0], 'P');
    // A repeated identity has a zero translation and adds no centring vector, so the letter stays
    // P.
    EXPECT_EQ(Fix(Ops({"x,y,z", "x,y,z"}), 'Z').lattice_symbol[0], 'P');
    // With a letter given, the vectors are not matched to a named lattice, so even a plain C
    // centring comes out as Z.
    EXPECT_EQ(Fix(Ops({"x,y,z", "x+1/2,y+1/2,z"}), 'C').lattice_symbol[0], 'Z');
}

TEST(GetSOFromFIX, CrystalSystemOfFullLists) {
    struct Case {
        const char* hall;
        std::size_t count;
        int crystal;
        const char* bravais;
        int centre;
    };
    for (const auto& c : {Case{"-P 2y", 4, 2, "mP", 2}, Case{"-C 2yc", 8, 2, "mC", 2},
                          Case{"-P 2 2", 8, 3, "oP", 2}, Case{"-P 4 2 3", 48, 7, "cP", 2},
                          Case{"-F 4 2 3", 192, 7, "cF", 2}, Case{"-R 3 2\"", 36, 5, "hR", 2},
                          Case{"-P 6 2", 24, 6, "hP", 2}, Case{"P 2 2 -1n", 8, 3, "oP", 0}}) {
        const auto ops = Full_List(c.hall);
        // The count is the product of operators, centre and lattice: 24 * 2 * 4 = 192 for "-F 4 2
        // 3". A list of another length would make the checks below meaningless.
        ASSERT_EQ(ops.size(), c.count) << c.hall;
        const auto f = Fix(ops);
        EXPECT_FALSE(ERR_Symm) << c.hall;
        EXPECT_EQ(f.crystal_code, c.crystal) << c.hall;
        EXPECT_EQ(f.bravais, c.bravais) << c.hall;
        EXPECT_EQ(f.centre_code, c.centre) << c.hall;
    }
}

TEST(CheckGenerator, KindsAndFailures) {
    struct Case {
        const char* gen;
        bool ok;
        // An empty text means that the symbol is not compared for this row.
        const char* symbol;
        const char* mess;
    };
    const Case cases[] = {
        {"-y,x-y,z+1/3", true, "3 or 31/32  [undet. loc.]", ""},
        {"x,y,-z", true, "m or g  [undet. loc.]", ""},
        {"-x+1/2,y,-z", true, "2 or 21  [undet. loc.]", ""},
        {"1/2-x, 1/2+y, z", true, "m or g  [undet. loc.]", ""},
        {"-x,-y,-z", true, "-1  [undet. loc.]", ""},
        {"y,-x,z+1/4", true, "4 or 41,42...  [undet. loc.]", ""},
        {"X-Y,X,Z", true, "6 or 61,62,...  [undet. loc.]", ""},
        {"x/2,y,z", false, "", "The matrix corresponding to a generator has non-integer values!"},
        {"x,y,x", false, "",
         "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
        {"x+y,y,z", false, "1  [undet. loc.]",
         "The matrix corresponding to a generator is not a crystallographic rotation"},
        // Trace and determinant of a rotation, but no finite order: the
        // powers of the first grow past any integer.
        {"-y,x-42y,z", false, "", "The matrix corresponding to a generator is not a crystallographic rotation"},
        {"y,x-y,z", false, "-3  [undet. loc.]",
         "The matrix corresponding to a generator is not a crystallographic rotation"},
        {"99999999999x,y,z", false, "", " The provided symbol is illegal: 99999999999x,y,z"},
        {"x,101y,z", false, "", " The provided symbol is illegal: x,101y,z"},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so a call that leaves the flag untouched
        // fails.
        bool ok = !c.ok;
        std::string symbol;
        Check_Generator(c.gen, ok, &symbol);
        EXPECT_EQ(ok, c.ok) << c.gen;
        EXPECT_EQ(ERR_Symm, !c.ok) << c.gen;
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), c.mess) << c.gen;
        if (*c.symbol) {
            EXPECT_EQ(symbol, c.symbol) << c.gen;
        }
    }
    // A text that does not read is reported here and not left pending in
    // the string module.
    bool ok = true;
    Check_Generator("x,y", ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_FALSE(LTCX_String_Utilities::ERR_String);
}

// Orders of the crystallographic rotations (proper and improper) in
// standard and hexagonal settings; matrices with a rotation's trace and
// determinant but no finite order, and entries beyond the bound, have none.
TEST(RotationOrder, OrdersOfCrystallographicRotations) {
    struct Case { const char* text; int order; };
    // The -3 matrices have order 6, not 3, since their cube is the inversion. "x+y,y,z" has trace
    // 3 and determinant 1 like the identity, but is a shear.
    for (const Case c : {Case{"x,y,z", 1}, Case{"-x,-y,z", 2}, Case{"-y,x-y,z", 3}, Case{"-y,x,z", 4},
                         Case{"x-y,x,z", 6}, Case{"-x,-y,-z", 2}, Case{"x,y,-z", 2}, Case{"y,-x+y,-z", 6},
                         Case{"y,-x,-z", 4}, Case{"-x+y,-x,-z", 6}, Case{"z,x,y", 3}, Case{"-x,-z,-y", 2},
                         Case{"y,x-y,z", 0}, Case{"x+y,y,z", 0}, Case{"-y,x-42y,z", 0}, Case{"2x,y,z", 0},
                         Case{"x,-100y,z", 0}}) {
        Mat3<int> r;
        Read_Xsym(c.text, 1, r, nullptr, false);
        ASSERT_FALSE(ERR_Symm) << c.text;
        EXPECT_EQ(Rotation_Order(r), c.order) << c.text;
    }
    // Written as a matrix to reach the largest int. Its determinant, 2147483647, is not 1 or -1
    // either, so the order is 0 on both grounds.
    const Mat3<int> huge{{{1, 0, 0}, {0, 2147483647, 0}, {0, 0, 1}}};
    EXPECT_EQ(Rotation_Order(huge), 0);
}

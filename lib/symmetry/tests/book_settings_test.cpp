#include "symmetry/book_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

// Operators modulo whole cells, translations in 48ths.
using Key = std::tuple<Mat3<int>, int, int, int>;

std::set<Key> Operator_Set(const Space_Group_Type& g) {
    std::set<Key> s;
    for (int i = 0; i < g.Multiplicity; ++i) {
        const auto& op = g.SymOp[i];
        int t[3];
        for (int k = 0; k < 3; ++k) t[k] = ((static_cast<int>(std::lround(op.Translation[k] * 48.0f)) % 48) + 48) % 48;
        s.insert({op.Rotation, t[0], t[1], t[2]});
    }
    return s;
}

int Book_Det(int it, const std::string& code) {
    if (code == "IT") return 1;
    const auto& e = LTCX_Symmetry_Tables::System_Equiv[it - 1];
    const std::string& text = code == "ML" ? e.ML : code == "KO" ? e.KO : code == "BC" ? e.BC : e.ZA;
    Mat3<int> r{};
    Vec3<float> t{};
    Read_Xsym(text, 1, r, t);
    return std::abs(LTCX_Math_3D::Determ_A_I(r));
}

}  // namespace

// Every group, every book: there and back gives the same operators; the
// number of operators per cell follows the volume of the book's cell.
TEST(BookSettings, RoundTripEveryGroupAndBook) {
    LTCX_Symmetry_Tables::Set_System_Equiv();
    const char* books[] = {"ML", "KO", "BC", "ZA"};
    int non_unimodular = 0;
    for (int n = 1; n <= 230; ++n) {
        Space_Group_Type g;
        Set_SpaceGroup(std::to_string(n), g);
        ASSERT_FALSE(ERR_Symm) << n << ERR_Symm_Mess;
        const auto start = Operator_Set(g);
        for (const char* b : books) {
            Space_Group_Type h = g;
            std::string tt, inv;
            const int det = Book_Det(n, b);
            Setting_Change_Conv("IT", b, h, tt, inv);
            // The KO and ZA texts of the R groups (det 3) make a cell whose
            // edges are no lattice translations: (0,0,1) of "y,-x+y,3z" is
            // (0,0,1/3) of the hexagonal cell, and neither it nor the edges
            // of "-2x+y,-x-y,z" are in Z^3 + (2/3,1/3,1/3): refused.
            const bool r_group = g.Lattice_Type == "R";
            if (r_group && (std::string(b) == "KO" || std::string(b) == "ZA")) {
                EXPECT_TRUE(ERR_Symm) << n << " " << b;
                EXPECT_EQ(h, g);
                continue;
            }
            ASSERT_FALSE(ERR_Symm) << n << " " << b << ERR_Symm_Mess;
            if (det != 1) ++non_unimodular;
            // x' = A x: the book cell has 1/det(A) of the volume.
            EXPECT_EQ(h.Multiplicity * det, g.Multiplicity) << n << " " << b;
            EXPECT_EQ(h.IT_Number, n);
            EXPECT_EQ(h.Setting_Text, std::string("Changed from IT to ") + b);
            Setting_Change_Conv(b, "IT", h, tt, inv);
            ASSERT_FALSE(ERR_Symm) << n << " " << b << ERR_Symm_Mess;
            EXPECT_EQ(Operator_Set(h), start) << n << " " << b;
            EXPECT_EQ(h.Multiplicity, g.Multiplicity) << n << " " << b;
        }
    }
    EXPECT_GT(non_unimodular, 30);  // the centred groups' BC and the R groups' settings
}

TEST(BookSettings, BookToBookThroughIT) {
    const int groups[] = {15, 62, 141, 194, 227, 230};
    for (int n : groups) {
        Space_Group_Type g;
        Set_SpaceGroup(std::to_string(n), g);
        Space_Group_Type direct = g, via = g;
        std::string tt, inv;
        Setting_Change_Conv("it", "bc", direct, tt, inv);  // lower case as upper
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        Setting_Change_Conv("BC", "KO", direct, tt, inv);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        EXPECT_EQ(tt, LTCX_Symmetry_Tables::System_Equiv[n - 1].KO);
        Setting_Change_Conv("IT", "KO", via, tt, inv);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        EXPECT_EQ(Operator_Set(direct), Operator_Set(via)) << n;
    }
}

TEST(BookSettings, BodyCentredToPrimitiveCell) {
    // I 4/m m m: x' = y+z, x+z, x+y is the primitive cell of the body-centred
    // lattice; (1/2,1/2,1/2) becomes (1,1,1), a whole cell, so the 32
    // operators fold to the 16 of the point group and the lattice is P.
    Space_Group_Type g;
    Set_SpaceGroup("139", g);
    ASSERT_EQ(g.Multiplicity, 32);
    std::string tt, inv;
    Setting_Change_Conv("IT", "BC", g, tt, inv);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.Multiplicity, 16);
    EXPECT_EQ(g.Num_Lattice, 1);
    EXPECT_EQ(g.Lattice_Type, "P");
    for (const auto& op : g.SymOp)
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(op.Translation[k], 0.0f);
}

TEST(BookSettings, ErrorsLeaveTheGroup) {
    Space_Group_Type g;
    Set_SpaceGroup("14", g);
    const Space_Group_Type keep = g;
    std::string tt = "x", inv = "x";
    Setting_Change_Conv(" ", "IT", g, tt, inv);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Symm_Mess), " Blank Option");
    Setting_Change_Conv("IT", "", g, tt, inv);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Symm_Mess), " Blank Option");
    Setting_Change_Conv("IT", "QQ", g, tt, inv);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(g, keep);
    Space_Group_Type bad = g;
    bad.IT_Number = 231;
    Setting_Change_Conv("IT", "ML", bad, tt, inv);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Symm_Mess), " Space Group Not Defined...");

    Setting_Change_Conv("ml", "ML", g, tt, inv);
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(g.Setting_Text, "Changed from ML to ML");
    EXPECT_EQ(g.SymOp, keep.SymOp);
}

TEST(BookSettings, InverseTextUndoesTheTransformation) {
    // Read both texts back and compose them: the identity.
    for (int n : {14, 62, 141, 227}) {
        Space_Group_Type g;
        Set_SpaceGroup(std::to_string(n), g);
        std::string tt, inv;
        Setting_Change_Conv("IT", "KO", g, tt, inv);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        Mat3<int> a{}, b{};
        Vec3<float> ta{}, tb{};
        Read_Xsym(tt, 1, a, ta);
        Read_Xsym(inv, 1, b, tb);
        ASSERT_FALSE(ERR_Symm) << inv;
        for (int i = 0; i < 3; ++i) {
            float s = ta[i];
            for (int j = 0; j < 3; ++j) {
                int v = 0;
                for (int k = 0; k < 3; ++k) v += a[i][k] * b[k][j];
                EXPECT_EQ(v, i == j ? 1 : 0);
                s += a[i][j] * tb[j];
            }
            EXPECT_NEAR(s, 0.0f, 1e-5f) << n;
        }
    }
}

/*
 * Exercises arithmetic on symmetry operators, from applying, comparing, composing and inverting
 * single ones to comparing whole groups and tabulating their products. Op turns an x,y,z text into
 * an operator, and Group assembles such operators by hand, so each test fixes the order that the
 * table's operator numbers follow. Errors arrive through the shared ERR_Symm flag and its message,
 * which is why some calls are preceded by Init_Err_Symm.
 */
#include "symmetry/operator_algebra.hpp"

#include <gtest/gtest.h>

#include "math/fixed_text.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

Symmetry_Operator_Type Op(const char* text) {
    Symmetry_Operator_Type op;
    Read_Xsym(text, 1, op.Rotation, op.Translation);
    EXPECT_FALSE(ERR_Symm) << text;
    return op;
}

// Num_Ops and Centre_Code are taken from the caller and not derived, while Multiplicity is the
// number of texts. The texts must therefore list the centring and inversion images too: P 21/c has
// 2 operators times centre code 2, so 4 texts.
Space_Group_Type Group(std::initializer_list<const char*> texts, const char* lattice, int num_ops,
                       int centre) {
    Space_Group_Type g;
    g.HM_Symbol = "Test";
    g.Lattice_Type = lattice;
    g.Latt_trans = Conventional_Centring(lattice[0]);
    g.Num_Lattice = static_cast<int>(g.Latt_trans.size());
    g.Num_Ops = num_ops;
    g.Centre_Code = centre;
    for (const char* t : texts) {
        g.SymOp.push_back(Op(t));
        g.SymopSymb.push_back(Get_SymSymb(g.SymOp.back()));
    }
    g.Multiplicity = static_cast<int>(g.SymOp.size());
    return g;
}

}  // namespace

TEST(OperatorAlgebra, ApplyCompareAndCompose) {
    const auto a = Op("-y,x-y,z+1/3");
    // The result is not brought back into the cell: z gives 0.9 + 1/3, above 1.
    const auto v = ApplySO(a, {0.1f, 0.2f, 0.9f});
    EXPECT_FLOAT_EQ(v[0], -0.2f);
    EXPECT_FLOAT_EQ(v[1], -0.1f);
    EXPECT_FLOAT_EQ(v[2], 0.9f + 1.0f / 3);

    // Equal_SymOp takes translations as they stand, so a whole cell apart is different;
    // Equiv_SymOp works modulo the lattice named by its letter.
    EXPECT_FALSE(Equal_SymOp(Op("x,y,z"), Op("x,y,z+1")));
    EXPECT_TRUE(Equal_SymOp(Op("x,y,z"), Op("x,y,z+0.0001")));
    EXPECT_TRUE(Equiv_SymOp(Op("x,y,z"), Op("x+1/2,y+1/2,z+1/2"), "I"));
    EXPECT_FALSE(Equiv_SymOp(Op("x,y,z"), Op("x+1/2,y+1/2,z+1/2"), "P"));
    EXPECT_FALSE(Equiv_SymOp(Op("x,y,z"), Op("-x,y,z"), "P"));
    // Letter Z has no fixed centring, so its vectors are handed in.
    const std::vector<Vec3<float>> z = {{0, 0, 0}, {1.0f / 3, 1.0f / 3, 0}, {2.0f / 3, 2.0f / 3, 0}};
    EXPECT_TRUE(Equiv_SymOp(Op("x,y,z"), Op("x+1/3,y+1/3,z"), "Z", z));

    const std::vector<Symmetry_Operator_Type> list = {Op("x,y,z"), a};
    // The count limits the search: with 0 nothing is compared and a is new although the list holds
    // it.
    EXPECT_TRUE(Is_New_Op(a, 0, list));
    EXPECT_FALSE(Is_New_Op(a, 2, list));
    EXPECT_TRUE(Is_New_Op(Op("-x,-y,-z"), 2, list));

    // The inversion turns x+1/2 into -x-1/2. Product_SymOp keeps -1/2, while Sym_Prod shifts it to
    // 1/2 unless its last argument is false.
    const auto inv = Op("-x,-y,-z"), shift = Op("x+1/2,y,z");
    EXPECT_FLOAT_EQ(Product_SymOp(inv, shift).Translation[0], -0.5f);
    EXPECT_FLOAT_EQ(Sym_Prod(inv, shift).Translation[0], 0.5f);
    EXPECT_FLOAT_EQ(Sym_Prod(inv, shift, false).Translation[0], -0.5f);
    // b is applied first: (x,y,z+1/2) o (-y,x,z+1/4) is -y,x,z+3/4.
    std::string text;
    Sym_Prod_St("x,y,z+1/2", "-y,x,z+1/4", text);
    EXPECT_EQ(text, "-y,x,z+3/4");
    Sym_Prod_St("-x,-y,z", "x,y,-z", text);
    EXPECT_EQ(text, "-x,-y,-z");
    Sym_Prod_St("-y,x,z", "y,-x-y,z", text);  // 4 o (a rotation that reads) is fine
    Sym_Prod_St("x;y,z", "x,y,z", text);
    EXPECT_TRUE(ERR_Symm);
}

TEST(OperatorAlgebra, InverseOperators) {
    const struct {
        const char* op;
    } cases[] = {{"-y,x-y,z+1/3"}, {"y+1/4,-x+3/4,z+1/4"}, {"-x+1/2,y,-z"}, {"z,x,y"}};
    for (const auto& c : cases) {
        const auto a = Op(c.op);
        Symmetry_Operator_Type b;
        Inverse_Symm(a.Rotation, a.Translation, b.Rotation, b.Translation);
        EXPECT_FALSE(ERR_Symm);
        // Equal_SymOp allows no cell shift, so the inverse needs its exact translation:
        // y+1/4,-x+3/4,z+1/4 inverts to -y+3/4,x-1/4,z-1/4.
        const auto p = Product_SymOp(a, b);
        EXPECT_TRUE(Equal_SymOp(p, Op("x,y,z"))) << c.op << " " << Get_SymSymb(p);
    }
    Mat3<int> ri;
    Vec3<float> ti;
    Inverse_Symm(Mat3<int>{}, {0, 0, 0}, ri, ti);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Symm_Mess), "Inversion Matrix Failed");
}

TEST(OperatorAlgebra, GroupsAndMultiplicationTables) {
    // P 21/c and the same group listed in another order.
    const auto g = Group({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}, "P", 2, 2);
    const auto h = Group({"-x,-y,-z", "x,y,z", "x,-y+1/2,z+1/2", "-x,y+1/2,-z+1/2"}, "P", 2, 2);
    EXPECT_TRUE(Spgr_Equal(g, h));
    EXPECT_FALSE(Spgr_Equal(Space_Group_Type{}, Space_Group_Type{}));

    LTCX_Math::Matrix<int> t(4, 4);
    Init_Err_Symm();
    Set_Spg_Mult_Table(g, t);
    EXPECT_FALSE(ERR_Symm);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t(0, i), i + 1);
        EXPECT_EQ(t(i, 0), i + 1);
        EXPECT_EQ(t(i, i), 1);  // every element of 2/m is its own inverse
    }
    // Entries count operators from 1, indices from 0. Operator 3 followed by operator 2 gives
    // x,-y+1/2,z+1/2, which is number 4.
    EXPECT_EQ(t(1, 2), 4);

    // C 2: modulo the centring by default, over the four operators in full.
    const auto c2 = Group({"x,y,z", "-x,y,-z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z"}, "C", 2, 1);
    Set_Spg_Mult_Table(c2, t);
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(t(1, 1), 1);
    Set_Spg_Mult_Table(c2, t, true);
    EXPECT_FALSE(ERR_Symm);
    // The centring applied twice is x+1,y+1,z, the identity modulo whole cells.
    EXPECT_EQ(t(2, 2), 1);
    EXPECT_EQ(t(1, 2), 4);

    // Not closed: stops with the message.
    const auto open = Group({"x,y,z", "-y,x,z"}, "P", 2, 1);
    // The square of -y,x,z is -x,-y,z, which the list lacks.
    Set_Spg_Mult_Table(open, t);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Symm_Mess),
              " Problems constructing the multiplication Table of the space group: Test");
    // A table without room is refused, not overrun.
    LTCX_Math::Matrix<int> small(2, 2);
    // The flag is still set from the open group, so it is cleared to make the next error this
    // call's own.
    Init_Err_Symm();
    Set_Spg_Mult_Table(g, small);
    EXPECT_TRUE(ERR_Symm);
}

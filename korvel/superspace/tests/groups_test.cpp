// Groups from generators, the intersection of space groups and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "superspace/tests/ssg_fixture.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {
namespace {

using namespace LTCX_Rational;
using Testing::Group;
using Testing::Op;
using Testing::R;
using Testing::Same;

// Closed, with inverses, no operator twice, the identity first, every
// translation in [0, 1).
void Expect_Group(const SuperSpaceGroup_Type& g) {
    // Called once per case after generation. A fatal assertion here returns only from this helper,
    // so the calling test carries on with its next case. The checks build on each other: slot 0 is
    // first shown to be the identity, and the inverse test below then relies on index 0 meaning
    // identity.
    const auto& ops = g.SymOp;
    ASSERT_EQ(ops.size(), std::size_t(g.Multip));
    Rational_Matrix id;
    // The identity takes its size from the first operator, so the helper serves any number of
    // axes. With x1 to x4 the matrix is 5 x 5, and comparing it whole also demands a zero
    // translation column.
    Identity_Matrix_Rat(int(ops[0].Mat.rows()), id);
    EXPECT_TRUE(Rational_Matrix_EQ(ops[0].Mat, id) && ops[0].Time == 1);
    // Linear search by Same, giving -1 when the operator is not in the list. The result is
    // 0-based, unlike the entries of the multiplication table.
    auto index = [&](const SSG_Operator_Type& p) {
        for (std::size_t k = 0; k < ops.size(); ++k)
            if (Same(ops[k], p)) return int(k);
        return -1;
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::size_t n = ops[i].Mat.rows();
        // The translation sits in the last column. The last row is left out because its entry
        // there is the constant 1 of the augmented matrix, which would fail the test for being
        // below 1.
        for (std::size_t r = 0; r + 1 < n; ++r)
            EXPECT_TRUE(Rational_GE_Int(ops[i].Mat(r, n - 1), 0) && Rational_LT_Int(ops[i].Mat(r, n - 1), 1));
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Same(ops[i], ops[j])) << i << " " << j;
        bool inverse = false;
        // All ordered products are formed, so closure is tested for both i*j and j*i. One product
        // equal to slot 0 is enough to prove that operator i has an inverse in the list.
        for (std::size_t j = 0; j < ops.size(); ++j) {
            const auto p = ops[i] * ops[j];
            EXPECT_GE(index(p), 0) << "not closed: " << i << " " << j;
            inverse = inverse || index(p) == 0;
        }
        EXPECT_TRUE(inverse) << i;
    }
}

// One row of input and expected results. num_lat counts the null translation, so a primitive group
// has 1, while num_alat is 0 when no translation comes with time inversion. centred is 0 for an
// inversion centre off the origin, 1 for none and 2 for one at the origin.
struct Generation_Case {
    const char* name;
    std::vector<const char*> gens;
    int multip, num_lat, num_alat, centred, magtype;
    const char* centre;
};

TEST(SsgGeneration, GroupsOfKnownOrder) {
    // The orders can be worked out by hand. In the P6/mmm1' row the point group gives 24, time
    // inversion doubles it, and the two half translations double it twice more: 24 * 2 * 2 * 2 =
    // 192. Its four translations are null, c/2, x4/2 and their sum, and each also occurs with time
    // -1, hence 4 and 4. In a grey group without centring the single anti-translation is the null
    // vector paired with -1.
    const Generation_Case cases[] = {
        {"P-1 at origin", {"x1,x2,x3,x4,1", "-x1,-x2,-x3,-x4,1"}, 2, 1, 0, 2, 1, "Centric with centre at origin"},
        {"P-1 off origin", {"-x1,-x2,-x3,-x4+1/2"}, 2, 1, 0, 0, 1, "Centric with centre NOT at origin"},
        {"P-1'", {"-x1,-x2,-x3,-x4,-1"}, 2, 1, 0, 2, 3,
         "Centre of symmetry at origin associated with time inversion"},
        {"P4(00g)q", {"-x2,x1,x3,x4+1/4"}, 4, 1, 0, 1, 1, "Acentric"},
        {"Pmmm(00g)", {"-x1,x2,x3,x4", "x1,-x2,x3,x4", "x1,x2,-x3,-x4"}, 8, 1, 0, 2, 1,
         "Centric with centre at origin"},
        {"C2/m(a0g)", {"x1+1/2,x2+1/2,x3,x4", "-x1,x2,-x3,-x4", "-x1,-x2,-x3,-x4"}, 8, 2, 0, 2, 1,
         "Centric with centre at origin"},
        {"X centring, primed", {"x1+1/2,x2+1/2,x3,x4,-1"}, 2, 1, 1, 1, 4, "Acentric"},
        {"F-like 4D", {"x1+1/2,x2+1/2,x3,x4", "x1+1/2,x2,x3+1/2,x4", "-x1,-x2,-x3,-x4"}, 8, 4, 0, 2, 1,
         "Centric with centre at origin"},
        // 1' is kept as a generator: the grey group has twice the operators.
        {"Pmmm(00g)1'", {"-x1,x2,x3,x4", "x1,-x2,x3,x4", "x1,x2,-x3,-x4", "x1,x2,x3,x4,-1"}, 16, 1, 1, 2, 4,
         "Centric with centre at origin"},
        {"P6/mmm1' with c/2 and x4/2", {"x1-x2,x1,x3,x4", "x2,x1,-x3,-x4", "-x1,-x2,-x3,-x4", "x1,x2,x3,x4,-1",
                                         "x1,x2,x3+1/2,x4", "x1,x2,x3,x4+1/2"},
         192, 4, 4, 2, 4, "Centric with centre at origin"},
        {"Pm'm'2 (b/w)", {"-x1,-x2,x3,x4", "-x1,x2,x3,x4,-1"}, 4, 1, 0, 1, 3, "Acentric"},
        // Repeated generators and x1+1 (the identity) add nothing.
        {"repeated", {"-x1,-x2,-x3,-x4", "-x1,-x2,-x3,-x4", "x1+1,x2,x3,x4"}, 2, 1, 0, 2, 1,
         "Centric with centre at origin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SSG_Operator_Type> gen;
        for (const char* s : c.gens) gen.push_back(Op(s));
        SuperSpaceGroup_Type g;
        Matrix<int> table;
        std::ostringstream out;
        // Success has to be read from ERR_SSG, since the outcome is not taken from a return value
        // here. It is asserted before anything in g or table is used.
        Set_SSG_From_Gen(int(gen.size()), gen, g, &table, out);
        ASSERT_FALSE(ERR_SSG) << ERR_SSG_Mess;
        // A successful generation writes nothing to the stream; text appears there only in the
        // failing calls tested further down.
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(g.Multip, c.multip);
        EXPECT_EQ(g.Num_Lat, c.num_lat);
        EXPECT_EQ(g.Num_aLat, c.num_alat);
        EXPECT_EQ(g.Centred, c.centred);
        EXPECT_EQ(g.MagType, c.magtype);
        EXPECT_EQ(g.Centre, c.centre);
        EXPECT_EQ(g.D, 1);
        EXPECT_FALSE(g.Standard_Setting);
        EXPECT_EQ(g.SPG_Lat, c.num_lat > 1 ? "X" : "");
        // With centring, the null vector takes a column of its own, so the C2/m row has 2 columns.
        // A primitive group has none at all although Num_Lat is 1. aLatt_Trans has no such
        // exception and its width is always compared with the count itself.
        EXPECT_EQ(g.Latt_Trans.cols(), std::size_t(c.num_lat > 1 ? c.num_lat : 0));
        EXPECT_EQ(g.aLatt_Trans.cols(), std::size_t(c.num_alat));
        ASSERT_EQ(g.SymOp_Symb.size(), std::size_t(g.Multip));
        for (int k = 0; k < g.Multip; ++k) {
            // SymOp, Time_Inv and SymOp_Symb run in parallel, so entry k of each must describe the
            // same operator. Rebuilding the symbol from the matrix and time catches a list that
            // was reordered without the others.
            EXPECT_EQ(g.Time_Inv[std::size_t(k)], g.SymOp[std::size_t(k)].Time);
            EXPECT_EQ(g.SymOp_Symb[std::size_t(k)], Get_SSymb_From_Mat(g.SymOp[std::size_t(k)].Mat, "x1x2x3",
                                                                       g.SymOp[std::size_t(k)].Time));
        }
        Expect_Group(g);
        // The table names each product's position.
        ASSERT_EQ(table.rows(), std::size_t(g.Multip));
        for (std::size_t i = 0; i < table.rows(); ++i)
            for (std::size_t j = 0; j < table.cols(); ++j) {
                // Entries are 1-based positions, with the row as the left factor and the column as
                // the right one. The order matters as soon as operators do not commute, as with
                // the six-fold and two-fold generators above. The range is asserted first because
                // k - 1 is then used as an index.
                const int k = table(i, j);
                ASSERT_TRUE(k >= 1 && k <= g.Multip);
                EXPECT_TRUE(Same(g.SymOp[std::size_t(k - 1)], g.SymOp[i] * g.SymOp[j]));
            }
    }
}

TEST(SsgGeneration, CentreAndCentringVectors) {
    // A centre is the point the inversion leaves in place: x4 = -x4 + 1/2 gives x4 = 1/4, half the
    // translation, and the other coordinates stay 0. The symbol gains a final ",1" although the
    // generator was written without a time part.
    auto g = Group({"-x1,-x2,-x3,-x4+1/2"});
    ASSERT_EQ(g.Centre_Coord.size(), 4u);
    EXPECT_TRUE(Rational_EQ(g.Centre_Coord[3], R(1, 4)));
    EXPECT_TRUE(Rational_EQ_Int(g.Centre_Coord[0], 0));
    EXPECT_EQ(g.SymOp_Symb[1], "-x1,-x2,-x3,-x4+1/2,1");

    g = Group({"x1,x2,x3,x4,1", "-x1,-x2,-x3,-x4,1"});
    EXPECT_EQ(g.SymOp_Symb[0], "x1,x2,x3,x4,1");
    EXPECT_EQ(g.SymOp_Symb[1], "-x1,-x2,-x3,-x4,1");
    EXPECT_TRUE(g.Latt_Trans.empty());
    EXPECT_TRUE(g.aLatt_Trans.empty());

    // The vectors are stored as columns without the augmented 1, so there are 4 rows for four
    // axes. Column 0 is the null vector and the centring (1/2,1/2,0,0) follows in column 1.
    g = Group({"x1+1/2,x2+1/2,x3,x4,1"});
    ASSERT_EQ(g.Latt_Trans.rows(), 4u);
    EXPECT_TRUE(Rational_Is_NullVector(g.Latt_Trans.col(0)));
    EXPECT_TRUE(Rational_EQ(g.Latt_Trans(0, 1), R(1, 2)) && Rational_EQ(g.Latt_Trans(1, 1), R(1, 2)));
    EXPECT_TRUE(Rational_EQ_Int(g.Latt_Trans(2, 1), 0) && Rational_EQ_Int(g.Latt_Trans(3, 1), 0));

    // Only translations with time -1 go into aLatt_Trans. This group does not pair the null
    // translation with -1, so column 0 is already the half translation.
    g = Group({"x1+1/2,x2+1/2,x3,x4,-1"});
    ASSERT_EQ(g.aLatt_Trans.cols(), 1u);
    EXPECT_TRUE(Rational_EQ(g.aLatt_Trans(0, 0), R(1, 2)));

    Matrix<int> table;
    std::vector<SSG_Operator_Type> gen{Op("-x1,-x2,-x3,-x4")};
    SuperSpaceGroup_Type h;
    // The smallest table that is not trivial: inversion times inversion is the identity, so entry
    // (1,1) is 1, and the other products follow from the identity.
    Set_SSG_From_Gen(1, gen, h, &table);
    ASSERT_EQ(table.rows(), 2u);
    EXPECT_EQ(table(0, 0), 1);
    EXPECT_EQ(table(0, 1), 2);
    EXPECT_EQ(table(1, 0), 2);
    EXPECT_EQ(table(1, 1), 1);
}

TEST(SsgGeneration, OverflowIsReportedOnlyWhenAProductDoesNotFit) {
    // A closure of exactly the capacity is no failure.
    std::vector<SSG_Operator_Type> ops(8);
    // Slot 0 holds the identity and the generators follow it, so the count of 4 passed below
    // covers the identity and three generators. They commute and each has order two, which gives 2
    // * 2 * 2 = 8 operators. The size of the vector is the capacity.
    Identity_Matrix_Rat(5, ops[0].Mat);
    ops[1] = Op("-x1,x2,x3,x4");
    ops[2] = Op("x1,-x2,x3,x4");
    ops[3] = Op("x1,x2,-x3,-x4");
    int order = 0;
    Gen_SSG_Operators(4, ops, order);
    EXPECT_FALSE(ERR_SSG) << ERR_SSG_Mess;
    EXPECT_EQ(order, 8);

    // One short: the Max_Order message, with the capacity in five columns.
    std::vector<SSG_Operator_Type> small(7);
    // The first four slots are copied after the closure has run, so this expects it to leave the
    // identity and the generators where they were placed.
    std::copy_n(ops.begin(), 4, small.begin());
    Matrix<int> table;
    Gen_SSG_Operators(4, small, order, &table);
    EXPECT_TRUE(ERR_SSG);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_SSG_Mess),
              "Max_Order (    7) reached! The provided generators may not form a group!");
    // On overflow the order reported is the capacity, not the true order of 8, and the table still
    // has one row per slot. A caller therefore has to test ERR_SSG before using either.
    EXPECT_EQ(order, 7);
    EXPECT_EQ(table.rows(), 7u);

    // An infinite-order shear through the group set-up.
    SuperSpaceGroup_Type g;
    // The n-th power of the shear sends x1 to x1+n*x2, which is the identity for no n above 0, so
    // only the limit of 4096 operators can end the closure.
    std::vector<SSG_Operator_Type> shear{Op("x1+x2,x2,x3,x4")};
    std::ostringstream out;
    Set_SSG_From_Gen(1, shear, g, nullptr, out);
    EXPECT_TRUE(ERR_SSG);
    const std::string message = "Max_Order ( 4096) reached! The provided generators may not form a group!";
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_SSG_Mess), message);
    EXPECT_EQ(out.str(), " => ERROR !  " + message + "\n");
    // A failed set-up leaves an empty group, not the operators found before the limit was reached.
    EXPECT_EQ(g.Multip, 0);
    EXPECT_TRUE(g.SymOp.empty());
    EXPECT_EQ(g.D, 1);

    // More generators than the table holds: refused before anything is written.
    std::vector<SSG_Operator_Type> many(4096, Op("-x1,-x2,-x3,-x4"));
    out.str("");
    // Since the identity needs a slot, a table of 4096 takes at most 4095 generators, and 4096 is
    // the smallest count to be refused. All of them are the same inversion, which would generate
    // only two operators, so it is the count that is rejected and not the order of the group.
    Set_SSG_From_Gen(int(many.size()), many, g, nullptr, out);
    EXPECT_TRUE(ERR_SSG);
    EXPECT_NE(out.str().find("more than 4095 generators"), std::string::npos);
    // A mixed order is refused too.
    std::vector<SSG_Operator_Type> mixed{Op("-x1,-x2,-x3,-x4"), Op("-x1,-x2,-x3,-x4,-x5,-x6", 7)};
    // The two matrices are 5 x 5 and 7 x 7, so their product is not defined.
    Set_SSG_From_Gen(2, mixed, g, nullptr, out);
    EXPECT_TRUE(ERR_SSG);
}

// ---------------------------------------------------------------------------
// Intersection

using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;

TEST(SsgIntersection, SubgroupOfP4mmm) {
    Space_Group_Type p4, p2;
    Set_SpaceGroup("P 4/m m m", p4);
    Set_SpaceGroup("P 1 2/m 1", p2);
    ASSERT_EQ(p4.Multiplicity, 16);
    ASSERT_EQ(p2.Multiplicity, 4);
    // Every operator of P 1 2/m 1 (two-fold axis and mirror along b, inversion) also occurs in P
    // 4/m m m. The intersection is thus the smaller group itself, with multiplicity 4 and number
    // 10.
    const std::vector<Space_Group_Type> both{p4, p2};
    Space_Group_Type common;
    std::ostringstream out;
    Set_Intersection_SPGt(both, common, out);
    EXPECT_EQ(common.Multiplicity, 4);
    EXPECT_EQ(common.IT_Number, 10);
    const std::string trace = out.str();
    EXPECT_NE(trace.find(" => Entering subroutine Set_Intersection_SPGt "), std::string::npos);
    // Position 2 with multiplicity 4 is p2, the smaller of the two groups, counted from 1 in the
    // order of the input vector.
    EXPECT_NE(trace.find(" => Number of space groups:   2  Position:   2  Multiplicity:  4"), std::string::npos);
    EXPECT_EQ(trace.find("Discarded"), std::string::npos);
    EXPECT_NE(trace.find(" T T\n"), std::string::npos);

    // The same operators in another order, written otherwise and shifted by
    // lattice translations, still match.
    Space_Group_Type other = p2;
    // Slot 0 stays, so the identity remains first. Operators and symbols are reversed alike to
    // keep each pair together.
    std::reverse(other.SymOp.begin() + 1, other.SymOp.end());
    std::reverse(other.SymopSymb.begin() + 1, other.SymopSymb.end());
    for (std::size_t k = 1; k < other.SymOp.size(); ++k) {
        // The number shifts the first component and the text the last one, each by a whole period.
        // A match on the literal symbol or the raw translation would now fail.
        other.SymOp[k].Translation[0] += 1.0f;
        other.SymopSymb[k] = " " + other.SymopSymb[k] + "+1 ";
    }
    const std::vector<Space_Group_Type> mixed{p4, other};
    Space_Group_Type again;
    out.str("");
    Set_Intersection_SPGt(mixed, again, out);
    EXPECT_EQ(again.Multiplicity, 4);
    EXPECT_EQ(out.str().find("Discarded"), std::string::npos);

    // With P1 every operator but the identity is discarded.
    Space_Group_Type p1;
    Set_SpaceGroup("P 1", p1);
    const std::vector<Space_Group_Type> with_p1{p1, p4};
    out.str("");
    Set_Intersection_SPGt(with_p1, again, out);
    EXPECT_EQ(again.Multiplicity, 1);

    // Two groups that share half their operators: P4/mmm and P-4m2's
    // other setting give -4m2 ∩ 4/mmm.
    Space_Group_Type pm3m;
    Set_SpaceGroup("P m -3 m", pm3m);
    // The 48 operators of the cubic group include all 16 of P 4/m m m, so nothing is dropped even
    // though the larger group comes first.
    const std::vector<Space_Group_Type> cubic{pm3m, p4};
    out.str("");
    Set_Intersection_SPGt(cubic, again, out);
    EXPECT_EQ(again.Multiplicity, 16);
    EXPECT_EQ(out.str().find("Discarded"), std::string::npos);
    Space_Group_Type p42;
    Set_SpaceGroup("P 42/m m c", p42);
    // In P 42/m m c the four-fold and diagonal operators carry c/2, while in P 4/m m m they do
    // not. The eight operators of mmm have no translation in either group and are what remains.
    const std::vector<Space_Group_Type> screw{p4, p42};
    out.str("");
    Set_Intersection_SPGt(screw, again, out);
    EXPECT_EQ(again.Multiplicity, 8);
    EXPECT_NE(out.str().find("Discarded"), std::string::npos);
}

TEST(SsgIntersection, GroupsOfPropagationVectors) {
    Space_Group_Type p4;
    Set_SpaceGroup("P 4/m m m", p4);
    std::ostringstream out;
    // With a single vector there is only one group, so no intersection is run and its trace must
    // be missing from the output.
    const std::vector<Vec3<float>> one{{0.0f, 0.0f, 0.5f}};
    Write_Intersection_Gk(p4, one, out);
    EXPECT_FALSE(ERR_SSG);
    EXPECT_EQ(out.str().find("Set_Intersection_SPGt"), std::string::npos);
    // The four-fold axis turns one vector into the other, so each is kept by only 8 of the 16
    // operators. Inversion counts among them because k and -k differ by a reciprocal lattice
    // vector. Both groups have multiplicity 8, the figure looked for in the trace.
    const std::vector<Vec3<float>> two{{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    out.str("");
    Write_Intersection_Gk(p4, two, out);
    EXPECT_FALSE(ERR_SSG);
    EXPECT_NE(out.str().find("Multiplicity:  8"), std::string::npos);
    // An empty list of vectors is an error, not an empty report.
    Write_Intersection_Gk(p4, {}, out);
    EXPECT_TRUE(ERR_SSG);
}

// ---------------------------------------------------------------------------
// Reports

TEST(SsgReport, RowsOfTheGroupAndOfAnOperator) {
    // The two centrings add up to a third, (1/2,0,1/2,0), so with the null vector and the
    // inversion the order is 4 * 2 = 8. The report counts 3 centring vectors because it leaves the
    // null one out. The symbol, label and NumOps are filled in by hand for the rows checked below.
    auto g = Group({"x1+1/2,x2+1/2,x3,x4", "x1,x2+1/2,x3+1/2,x4", "-x1,-x2,-x3,-x4+1/2"});
    g.SSG_Symbol = "X-1(abg)";
    g.SSG_NLabel = "2.1.1.1";
    g.NumOps = 2;
    std::ostringstream out;
    Write_SuperSpaceGroup(g, out, true);
    const std::string text = out.str();
    EXPECT_EQ(text.substr(0, 4), "\n \n\n");
    EXPECT_NE(text.find(" =>   Number of Space group: 2.1.1.1\n"), std::string::npos);
    EXPECT_NE(text.find(" => SuperSpace Group Symbol: X-1(abg)\n"), std::string::npos);
    EXPECT_NE(text.find(" =>     Transf. from Parent: \n"), std::string::npos);
    EXPECT_NE(text.find(" =>         Bravais Lattice:   X\n"), std::string::npos);
    EXPECT_NE(text.find(" =>   # of Centring Vectors:   3\n"), std::string::npos);
    EXPECT_NE(text.find(" =>    General multiplicity:   8\n"), std::string::npos);
    EXPECT_NE(text.find(" =>               Centre at: 0"), std::string::npos);
    EXPECT_NE(text.find(" =>        Centring vectors:   3\n"), std::string::npos);
    // Three vectors: two on the first line, the third on the second.
    const auto first = text.find(" => Latt( 1): ");
    ASSERT_NE(first, std::string::npos);
    // Each entry fills 50 characters, label included. Two make a line of 100, and the newline puts
    // the third at offset 101.
    EXPECT_EQ(text.substr(first + 50, 14), " => Latt( 2): ");
    EXPECT_EQ(text.substr(first + 101, 14), " => Latt( 3): ");
    EXPECT_NE(text.find("  Operator #   8  "), std::string::npos);

    // Without Full: NumOps operators, no centring vectors; the standard
    // setting drops the transformation rows.
    g.Standard_Setting = true;
    // The stream is emptied first because the checks that follow look for text that must be
    // missing.
    out.str("");
    Write_SuperSpaceGroup(g, out, false, true);
    EXPECT_EQ(out.str().find("Latt("), std::string::npos);
    EXPECT_EQ(out.str().find("Transf."), std::string::npos);
    EXPECT_NE(out.str().find("  Operator #   2  "), std::string::npos);
    EXPECT_EQ(out.str().find("  Operator #   3  "), std::string::npos);

    out.str("");
    // The translation stands in the last column and the time inversion is printed once, beside the
    // third of the five rows.
    Write_SSG_Operator(Op("-x1+1/2,x2,x3,x4,-1"), out);
    EXPECT_EQ(out.str(),
              "     -1       0       0       0     1/2 \n"
              "      0       1       0       0       0 \n"
              "      0       0       1       0       0   time_inv=-1\n"
              "      0       0       0       1       0 \n"
              "      0       0       0       0       1 \n");
    // Orders above 9 are printed whole.
    out.str("");
    // The second argument is the size of the augmented matrix, ten axes plus one, and each of its
    // rows takes one line of output.
    Write_SSG_Operator(Op("x1,x2,x3,x4,x5,x6,x7,x8,x9,x10", 11), out);
    const std::string lines = out.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 11);
}

}  // namespace
}  // namespace Korvel::KV_SUPERSPACEGROUPS

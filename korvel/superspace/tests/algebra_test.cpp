// Operator algebra and symbols: products, reduction, identities, the symbol
// writer and the parser.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "superspace/tests/ssg_fixture.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {
namespace {

using namespace LTCX_Rational;
using Testing::Group;
using Testing::Op;
using Testing::R;
using Testing::Same;

// Checks the exact rational algebra of superspace operators and the conversion between operators
// and their text symbols. Small tables pin single results, random operators test the general laws
// of the product, and a round trip through writer and parser ties the two directions together.
// Most operators here are 5 x 5, that is four coordinates with the translation in column 4. The
// parser reports through the module's shared error flag and message, so the tests read these right
// after the call they belong to.
SSG_Operator_Type Translation(Rational t, int time = 1) {
    SSG_Operator_Type op;
    Identity_Matrix_Rat(5, op.Mat);
    op.Mat(0, 4) = t;
    op.Time = time;
    return op;
}

TEST(SsgAlgebra, ProductReducesTranslationsAndMultipliesTime) {
    // Each sum is the translation after reduction: 2/3 + 2/3 = 4/3 becomes 1/3, and -1/3 becomes
    // 2/3. Both factors are primed, so the product has to come out unprimed.
    struct Case {
        Rational a, b, sum;
    } cases[] = {{R(1, 2), R(1, 2), R(0)}, {R(2, 3), R(2, 3), R(1, 3)}, {R(-1, 3), R(0), R(2, 3)},
                 {R(3, 4), R(3, 4), R(1, 2)}};
    for (const auto& c : cases) {
        const SSG_Operator_Type p = Translation(c.a, -1) * Translation(c.b, -1);
        EXPECT_TRUE(Rational_EQ(p.Mat(0, 4), c.sum)) << Rational_To_String(p.Mat(0, 4));
        EXPECT_EQ(p.Time, 1);
    }
    // B is applied first: (x + 1/2) after (-x) is -x + 1/2, not -x - 1/2.
    const SSG_Operator_Type p = Op("x1+1/2,x2,x3,x4") * Op("-x1,x2,x3,x4");
    EXPECT_TRUE(Rational_EQ(p.Mat(0, 0), R(-1)));
    EXPECT_TRUE(Rational_EQ(p.Mat(0, 4), R(1, 2)));
    // The reverse order of kinds: the shift comes first and is then negated, so -(x + 1/4) = -x -
    // 1/4, which reduces to 3/4. Swapped factors would give 1/4.
    const SSG_Operator_Type q = Op("-x1,x2,x3,x4") * Op("x1+1/4,x2,x3,x4");
    EXPECT_TRUE(Rational_EQ(q.Mat(0, 4), R(3, 4)));
}

TEST(SsgAlgebra, ReductionBringsEveryTranslationIntoZeroOne) {
    // 1 becomes 0, so x1+1 and x1 are one operator.
    const std::pair<Rational, Rational> cases[] = {{R(-1, 3), R(2, 3)}, {R(3, 2), R(1, 2)}, {R(2), R(0)},
                                                   {R(1), R(0)},        {R(-7, 4), R(1, 4)}, {R(2, 4), R(1, 2)}};
    // Whole numbers are added or removed until the value fits: -7/4 + 2 = 1/4 and 3/2 - 1 = 1/2.
    // The pair 2/4 and 1/2 differs in form but not in value.
    for (const auto& [in, out] : cases) {
        Rational_Matrix m;
        Identity_Matrix_Rat(5, m);
        m(2, 4) = in;
        Reduce_SSG_Translations(m);
        EXPECT_TRUE(Rational_EQ(m(2, 4), out)) << Rational_To_String(in);
        // The range is checked apart from the value because the interval is half open: 0 is
        // allowed and 1 is not.
        EXPECT_TRUE(Rational_GE_Int(m(2, 4), 0) && Rational_LT_Int(m(2, 4), 1));
    }
}

TEST(SsgAlgebra, IdentitiesAndAllocation) {
    Rational_Matrix r;
    Identity_Matrix(4, r);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            // Numerator and denominator are read directly to pin the stored form. A comparison by
            // value would not show a zero held with another denominator.
            EXPECT_EQ(r(i, j).Numerator, i == j ? 1 : 0);
            EXPECT_EQ(r(i, j).Denominator, 1);
        }
    Matrix<std::complex<double>> c;
    Identity_Matrix(3, c);
    EXPECT_EQ(c(1, 1), std::complex<double>(1.0, 0.0));
    EXPECT_EQ(c(0, 1), std::complex<double>(0.0, 0.0));
    Matrix<float> f;
    Identity_Matrix(2, f);
    Matrix<double> d;
    Identity_Matrix(2, d);
    Matrix<int> i3;
    Identity_Matrix(3, i3);
    // One sum covers three element types: three diagonal ones minus an off-diagonal zero make 3.
    EXPECT_EQ(f(1, 1) + float(d(0, 0)) + float(i3(2, 2)) - float(i3(0, 2)), 3.0f);
    // An order of zero must write nothing, so the filler value 7 has to survive.
    Matrix<int> untouched(2, 2, 7);
    Identity_Matrix(0, untouched);
    EXPECT_EQ(untouched(0, 0), 7);

    std::vector<SSG_Operator_Type> ops;
    Allocate_SSG_Operators(1, 3, ops);
    ASSERT_EQ(ops.size(), 3u);
    for (const auto& op : ops) {
        EXPECT_EQ(op.Time, 1);
        // One modulation dimension gives matrices of order 1 + 4 = 5.
        ASSERT_EQ(op.Mat.rows(), 5u);
        EXPECT_EQ(op.Mat.cols(), 5u);
        EXPECT_TRUE(Rational_Is_NullVector(std::span<const Rational>(op.Mat.data(), op.Mat.size())));
    }
    // The vector still holds three operators here, so an empty result shows that the old content
    // is discarded and not merely left unextended.
    Allocate_SSG_Operators(1, 0, ops);
    EXPECT_TRUE(ops.empty());
    Allocate_SSG_Operators(1, -2, ops);
    EXPECT_TRUE(ops.empty());
}

// Random (3+1)D operators: integer rotations with entries in -1..1,
// translations of denominators 2, 3, 4, 6 and random time inversion.
SSG_Operator_Type Random_Operator(std::mt19937& rng) {
    // Both bounds are inclusive, so den picks one of the four entries of dens. The rotations need
    // not be crystallographic or even invertible, as the laws tested below hold for any integer
    // matrices.
    std::uniform_int_distribution<int> e(-1, 1), den(0, 3), num(-7, 7), t(0, 1);
    const int dens[] = {2, 3, 4, 6};
    SSG_Operator_Type op;
    Identity_Matrix_Rat(5, op.Mat);
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) op.Mat(i, j) = R(e(rng));
        // A draw such as 2/4 is not in lowest terms, so it is reduced before it is stored.
        op.Mat(i, 4) = Rational_Reduce(R(num(rng), dens[den(rng)]));
    }
    // Products return translations in [0, 1). Without the same form here, the identity times an
    // operator would differ from that operator whenever a translation was drawn outside the range.
    Reduce_SSG_Translations(op.Mat);
    op.Time = t(rng) ? 1 : -1;
    return op;
}

TEST(SsgAlgebra, ProductIsAssociativeWithTheIdentityAsUnit) {
    // The fixed seed repeats the same sequence of operators on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(151);
    SSG_Operator_Type e;
    Identity_Matrix_Rat(5, e.Mat);
    for (int trial = 0; trial < 300; ++trial) {
        const auto a = Random_Operator(rng), b = Random_Operator(rng), c = Random_Operator(rng);
        // This holds with reduction after each product because the rotations are integer: dropping
        // a whole number from an inner translation changes the outer one by a whole number, which
        // the last reduction removes.
        EXPECT_TRUE(Same((a * b) * c, a * (b * c)));
        EXPECT_TRUE(Same(e * a, a));
        EXPECT_TRUE(Same(a * e, a));
        // The product against the general rational product, reduced.
        Rational_Matrix m = Rational_MatMul(a.Mat, b.Mat);
        // The loop leaves out the last row, which belongs to the augmented form and carries no
        // translation to reduce.
        for (std::size_t i = 0; i < 4; ++i) m(i, 4) = Rational_Floor_Mod_Int(m(i, 4), 1);
        EXPECT_TRUE(Rational_Matrix_EQ(m, (a * b).Mat));
    }
    // A transformation with fractions takes the general path.
    SSG_Operator_Type t;
    Identity_Matrix_Rat(5, t.Mat);
    // With a fractional matrix the entries multiply too, so 1/2 * 1/2 = 1/4 is expected below, and
    // the translation 9/4 loses its whole part.
    t.Mat(0, 0) = R(1, 2);
    t.Mat(0, 4) = R(3, 2);
    const auto tt = t * t;
    EXPECT_TRUE(Rational_EQ(tt.Mat(0, 0), R(1, 4)));
    EXPECT_TRUE(Rational_EQ(tt.Mat(0, 4), R(1, 4)));  // 1/2 * 3/2 + 3/2 = 9/4
}

// ---------------------------------------------------------------------------
// Symbols

TEST(SsgSymbols, WriterCases) {
    Rational_Matrix id;
    Identity_Matrix_Rat(5, id);
    EXPECT_EQ(Get_SSymb_From_Mat(id, "x1x2x3", 1), "x1,x2,x3,x4,1");
    EXPECT_EQ(Get_SSymb_From_Mat(id, "x1x2x3"), "x1,x2,x3,x4");
    EXPECT_EQ(Get_SSymb_From_Mat(id, {}, 1), "x,y,z,t,1");
    // The blanks after the style name must not change the result, and the time is written with its
    // sign.
    EXPECT_EQ(Get_SSymb_From_Mat(id, "xyz  ", -1), "x,y,z,t,-1");
    // Each row replaces the first line of the identity. The expected texts show the rules: a
    // factor of 1 is left out, the divisor follows the letter, so 13/4 becomes 13x1/4, and a
    // negative translation is printed as it stands.
    struct Row {
        std::vector<Rational> entries;
        Rational t;
        const char* text;
    } rows[] = {
        {{R(-1), R(0), R(0), R(0)}, R(1, 2), "-x1+1/2"}, {{R(-1), R(0), R(0), R(0)}, R(-1, 4), "-x1-1/4"},
        {{R(0), R(0), R(1), R(1)}, R(0), "x3+x4"},       {{R(0), R(2), R(0), R(0)}, R(0), "2x2"},
        {{R(1, 2), R(0), R(0), R(0)}, R(0), "x1/2"},     {{R(13, 4), R(0), R(0), R(0)}, R(0), "13x1/4"},
        {{R(-1, 2), R(0), R(0), R(0)}, R(0), "-x1/2"},   {{R(-2, 3), R(0), R(0), R(0)}, R(0), "-2x1/3"},
        {{R(2, 3), R(-3), R(0), R(0)}, R(0), "2x1/3-3x2"}, {{R(2, 4), R(0), R(0), R(0)}, R(0), "x1/2"},
    };
    for (const auto& row : rows) {
        Rational_Matrix m = id;
        for (std::size_t j = 0; j < 4; ++j) m(0, j) = row.entries[j];
        m(0, 4) = row.t;
        const std::string s = Get_SSymb_From_Mat(m, "x1x2x3");
        // The first component ends at the first comma, and the other three are still those of the
        // identity.
        EXPECT_EQ(s.substr(0, s.find(',')), row.text);
    }
    Rational_Matrix id4;
    Identity_Matrix_Rat(4, id4);
    EXPECT_EQ(Get_SSymb_From_Mat(id4, "abc"), "a,b,c;0,0,0");
    id4(0, 3) = R(1, 2);
    // The transformation form has no place for time inversion, so passing -1 leaves the text
    // without it.
    EXPECT_EQ(Get_SSymb_From_Mat(id4, "abc", -1), "a,b,c;1/2,0,0");
    // The signs show that the text follows the rows: row 0 holds 1 and -1 and reads a-b, row 1
    // holds 1 and 1 and reads a+b.
    id4(0, 1) = R(-1);
    id4(1, 0) = R(1);
    EXPECT_EQ(Get_SSymb_From_Mat(id4, "abc"), "a-b,a+b,c;1/2,0,0");
}

// The expected error is compared as a prefix, so it may be shorter than the message. An empty row1
// means that the matrix is not checked, as in the failing cases.
struct Parse_Case {
    const char* symbol;
    std::size_t n;
    const char* error;            // nullptr: no error
    int time;
    std::vector<Rational> row1;   // row 1 with its translation, when checked
};

TEST(SsgSymbols, ParserCases) {
    // Accepted translations come back reduced, so -1/4 is expected as 3/4 and +1 as 0. The
    // determinant has to be a nonzero integer: a-b,a+b,c has 2 and passes, while 2x1 with x4/3 has
    // 2/3 and fails.
    const Parse_Case cases[] = {
        {"x1,x2,x3,x4,1", 5, nullptr, 1, {R(1), R(0), R(0), R(0), R(0)}},
        {"x1,x2,x3,x4", 5, nullptr, 1, {R(1), R(0), R(0), R(0), R(0)}},
        {"-x1,-x2,-x3,-x4,-1", 5, nullptr, -1, {R(-1), R(0), R(0), R(0), R(0)}},
        {"x,y,z,t", 5, nullptr, 1, {R(1), R(0), R(0), R(0), R(0)}},
        {"-x1+1/2,x2,x3,x4", 5, nullptr, 1, {R(-1), R(0), R(0), R(0), R(1, 2)}},
        {"x1-1/4,x2,x3,x4", 5, nullptr, 1, {R(1), R(0), R(0), R(0), R(3, 4)}},
        {"x1+1,x2,x3,x4", 5, nullptr, 1, {R(1), R(0), R(0), R(0), R(0)}},
        {"13x1/4+x2,-x1,x3,x4", 5, nullptr, 1, {R(13, 4), R(1), R(0), R(0), R(0)}},
        {"1/2+x1, x2 ,x3,x4", 5, nullptr, 1, {R(1), R(0), R(0), R(0), R(1, 2)}},
        // Repeated terms are summed, not replaced.
        {"x1+x1-x2+1/4+1/4,x2,x3,x4", 5, nullptr, 1, {R(2), R(-1), R(0), R(0), R(1, 2)}},
        // x10 is one letter, not x1 followed by 0.
        {"x1,x2,x3,x4,x5,x6,x7,x8,x9,-x10+x1", 11, nullptr, 1, {R(1), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0)}},
        {"x1,x2,x3,x10", 5, "Error in the symbol of the operator: unreadable term ( x10 )", 1, {}},
        {"a,b,c;1/2,0,0", 4, nullptr, 1, {R(1), R(0), R(0), R(1, 2)}},
        {"a/2,b,c;0,0,-1/4", 4, "The determinant of the matrix is not integer! -> 1/2", 1, {}},
        {"a-b,a+b,c;0,0,-1/4", 4, nullptr, 1, {R(1), R(-1), R(0), R(0)}},
        {"x1+0.5,x2,x3,x4", 5, "Error in the symbol of the operator: symbol '.' is forbidden!", 1, {}},
        {"x1=x2,x2,x3,x4", 5, "Error in the symbol of the operator: symbol '=' is forbidden!", 1, {}},
        {"x1;x2,x2,x3,x4", 5, "Error in the symbol of the operator: symbol ';' is forbidden!", 1, {}},
        {"x1,x2,x4", 5, "Error in the symbol of the operator", 1, {}},
        {"x1,x2,x2,x4,1", 5, "Error in the symbol of the operator: Missing ( x3 )", 1, {}},
        {"x1+x2,x1+x2,x3,x4,1", 5, "The matrix of the operator is singular! -> det=0", 1, {}},
        {"2x1,x2,x3,x4/3", 5, "The determinant of the matrix is not integer! -> 2/3", 1, {}},
        {"a,b,c;1/2,0", 4, "Error in the origin coordinates", 1, {}},
        {"a,b,c;1/2,q,0", 4, "Error in the origin coordinates", 1, {}},
        {"a,b,c", 4, "Error in the symbol of the transformation: missing ';' before the origin", 1, {}},
        {"x1/0,x2,x3,x4", 5, "Error in the symbol of the operator: unreadable term ( x1/0 )", 1, {}},
        {"x1+1/0,x2,x3,x4", 5, "Error in the symbol of the operator: unreadable term ( +1/0 )", 1, {}},
        {"2ax1,x2,x3,x4", 5, "Error in the symbol of the operator: unreadable term ( 2ax1 )", 1, {}},
        {"+-+-x1,x2,x3,x4", 5, "Error in the symbol of the operator: unreadable term ( + )", 1, {}},
        {"x1+,x2,x3,x4", 5, "Error in the symbol of the operator: unreadable term ( + )", 1, {}},
        {"x1,x2,x3,x4,2", 5, "Error in the symbol of the operator: time inversion ( 2 ) is not 1 or -1", 1, {}},
        {"9223372036854775807x1+9223372036854775807x1,x2,x3,x4", 5,
         "Error in the symbol of the operator: a number out of range in ( +9223372036854775807x1 )", 1, {}},
        {"99999999999999999999x1,x2,x3,x4", 5,
         "Error in the symbol of the operator: unreadable term ( 99999999999999999999x1 )", 1, {}},
    };
    for (const auto& c : cases) {
        Rational_Matrix m(c.n, c.n);
        // Starting from 0, which is no legal time, shows that the parser really wrote the value.
        int time = 0;
        const bool ok = Get_SMat_From_SSymb(c.symbol, m, &time);
        // The message has to keep its fixed length after success and failure alike, which is why
        // it is trimmed before it is compared.
        ASSERT_EQ(ERR_SSG_Mess.size(), ERR_SSG_Length);
        if (!c.error) {
            EXPECT_TRUE(ok && !ERR_SSG) << c.symbol << ": " << ERR_SSG_Mess;
            EXPECT_EQ(time, c.time) << c.symbol;
        } else {
            EXPECT_FALSE(ok) << c.symbol;
            EXPECT_TRUE(ERR_SSG) << c.symbol;
            EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_SSG_Mess)).substr(0, std::strlen(c.error)), c.error)
                << c.symbol;
        }
        for (std::size_t j = 0; j < c.row1.size(); ++j)
            EXPECT_TRUE(Rational_EQ(m(0, j), c.row1[j])) << c.symbol << " column " << j;
    }
    // The determinant messages leave the whole result in place.
    Rational_Matrix m(5, 5);
    int time = 0;
    // Two equal rows make the determinant zero, so the call fails. The time, the second row and
    // the corner element must still be filled.
    Get_SMat_From_SSymb("x1+x2,x1+x2,x3,x4,-1", m, &time);
    EXPECT_EQ(time, -1);
    EXPECT_TRUE(Rational_EQ_Int(m(1, 0), 1) && Rational_EQ_Int(m(4, 4), 1));
    // A later successful call clears the error.
    Get_SMat_From_SSymb("x1,x2,x3,x4", m, &time);
    // The failure just above left the flag set, so this shows that a new call starts by clearing
    // it.
    EXPECT_FALSE(ERR_SSG);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_SSG_Mess), "");
}

TEST(SsgSymbols, WriteThenParseReturnsEveryOperatorInEveryStyle) {
    // The groups cover primed and unprimed operators, fractional translations and, in the last
    // one, six coordinates with matrices of order 7.
    const SuperSpaceGroup_Type groups[] = {
        Group({"-x2,x1-x2,x3,x4+1/3", "-x1,-x2,-x3,-x4", "x2,x1,-x3,-x4,-1"}),
        Group({"x1+1/2,x2+1/2,x3,x4+1/2", "-x1,x2,-x3,-x4", "x1,-x2+1/2,x3,x4+1/2,-1"}),
        Group({"x1,x2,x3,x4,x5,x6,-1", "-x1,-x2,-x3,-x4,-x5,-x6", "x2,x1,x3,x5,x4,x6+1/2"}, 7),
    };
    for (const auto& g : groups) {
        // A group that failed to build would hold no operators and let the loops below pass
        // without testing anything, so the count is asserted first.
        ASSERT_GT(g.Multip, 2);
        for (const auto& op : g.SymOp) {
            for (const char* style : {"xyz", "x1x2x3", ""}) {
                const std::string s = Get_SSymb_From_Mat(op.Mat, style, op.Time);
                // The caller sets the order of the matrix before parsing, so the size is taken
                // from the operator being compared.
                Rational_Matrix back(op.Mat.rows(), op.Mat.rows());
                int time = 0;
                EXPECT_TRUE(Get_SMat_From_SSymb(s, back, &time)) << s << ": " << ERR_SSG_Mess;
                EXPECT_TRUE(Rational_Matrix_EQ(back, op.Mat)) << s;
                EXPECT_EQ(time, op.Time) << s;
            }
        }
    }
    // The transformation form: fractions in the matrix and the origin.
    Rational_Matrix t;
    Identity_Matrix_Rat(4, t);
    // The upper block has determinant 1/4 + 1/4 = 1/2 and the factor 2 brings it to 1. The parser
    // refuses other than integer determinants, so the fractions have to be chosen to give one.
    t(0, 0) = R(1, 2), t(0, 1) = R(-1, 2), t(1, 0) = R(1, 2), t(1, 1) = R(1, 2), t(2, 2) = R(2);
    t(0, 3) = R(1, 4), t(2, 3) = R(2, 3);
    const std::string s = Get_SSymb_From_Mat(t, "abc");
    EXPECT_EQ(s, "a/2-b/2,a/2+b/2,2c;1/4,0,2/3");
    Rational_Matrix back(4, 4);
    EXPECT_TRUE(Get_SMat_From_SSymb(s, back)) << ERR_SSG_Mess;
    EXPECT_TRUE(Rational_Matrix_EQ(back, t));
}

}  // namespace
}  // namespace Korvel::KV_SUPERSPACEGROUPS

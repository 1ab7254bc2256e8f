/*
 * Checks the tabulated rotation, element, Seitz, Kovalev and moment texts by parsing them back to
 * integer matrices and comparing these with the rotation table, then checks the search and
 * formatting routines against literal strings. Table rows are counted from 1, so array accesses
 * subtract 1. The setting is a global, Hex_Axes, which tests of setting-dependent routines change
 * through a guard object. Failures are read from the global ERR_Symm right after a call, before
 * another call can change it.
 */
#include "symmetry/tabulated_rotations.hpp"

#include <gtest/gtest.h>

#include <set>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

Mat3<int> M(std::string_view text) {
    Mat3<int> r{};
    Read_Xsym(text, 1, r);
    return r;
}

Mat3<int> Mul(const Mat3<int>& a, const Mat3<int>& b) {
    Mat3<int> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

Mat3<int> Neg(Mat3<int> m) {
    for (auto& r : m)
        for (int& v : r) v = -v;
    return m;
}

// The matrix of a family row: rotation-table row, or minus it.
Mat3<int> Family_Matrix(bool hex, int row) {
    // The table holds the 24 cubic rotations first and the 12 hexagonal ones from index 24;
    // improper operations are not stored but negated on the fly. Hexagonal row 12 is t[35], while
    // row 13 is minus t[24]; cubic row 25 is minus t[0].
    const auto& t = Rotation_Table();
    if (hex) return row <= 12 ? t[24 + row - 1] : Neg(t[24 + row - 13]);
    return row <= 24 ? t[row - 1] : Neg(t[row - 25]);
}

// Sets the global setting for one scope. The initializer of saved runs before the constructor
// body, so it captures the old value, and the destructor restores it even when a test returns
// early.
struct Hex_Guard {
    bool saved = Hex_Axes;
    explicit Hex_Guard(bool v) { Hex_Axes = v; }
    ~Hex_Guard() { Hex_Axes = saved; }
};

}  // namespace

// Each family is a group of rotations (closed under products), its texts show
// the matrices, its element symbols give the order of the rotation and the
// Seitz and Kovalev columns are permutations that agree with the Seitz tables.
TEST(TabulatedRotations, FamiliesAreGroupsAndColumnsAgree) {
    for (bool hex : {false, true}) {
        const int n = hex ? 24 : 48;
        std::set<Mat3<int>> all;
        std::set<int> seitz, kov;
        for (int row = 1; row <= n; ++row) {
            const Mat3<int> m = Family_Matrix(hex, row);
            all.insert(m);
            std::string_view text = hex ? Rotation_Texts_Hex[row - 1] : Rotation_Texts_Cub[row - 1];
            // Drops the enclosing first and last characters, leaving a bare triplet for the
            // parser.
            std::string inner(text.substr(1, text.size() - 2));
            EXPECT_EQ(M(inner), m) << text;
            EXPECT_EQ(std::abs(LTCX_Math_3D::Determ_A_I(m)), 1);
            // The element symbol starts with the order: "  1", " -1", "  2", "  m", " 3+", "-4-".
            std::string_view el = hex ? Element_Symbols_Hex[row - 1] : Element_Symbols_Cub[row - 1];
            const int order = Axes_Rotation(m);
            // Trailing blanks go through Trimmed and leading ones through the offset of the first
            // non-blank, so " 3+" becomes "3+". Only the leading part is compared later, because
            // the sense sign follows the order.
            const std::string head(Trimmed(el.substr(0, 3)).substr(el.substr(0, 3).find_first_not_of(' ')));
            const std::string expect = order == -2 ? "m" : std::to_string(order);
            EXPECT_EQ(head.substr(0, expect.size()), expect) << el;
            // One array serves both families: the 48 cubic entries come first, so hexagonal row 1
            // is at index 48.
            const int sr = Seitz_Rows[(hex ? 48 : 0) + row - 1];
            seitz.insert(sr);
            std::string_view xyz = hex ? Seitz_Xyz_Hex[sr - 1] : Seitz_Xyz_Cub[sr - 1];
            EXPECT_EQ(M(xyz), m) << row;
            std::string_view k = hex ? Kovalev_Numbers_Hex[row - 1] : Kovalev_Numbers_Cub[row - 1];
            // Reads the digits after 'h'. Without an 'h', npos + 1 wraps to 0 and the whole text
            // is parsed.
            const int kn = std::stoi(std::string(k.substr(k.find('h') + 1)));
            kov.insert(kn);
            if (!hex) {
                EXPECT_EQ(sr, kn);  // cubic Seitz rows are the Kovalev numbers
            }
            // The moment text is the rotation text in M.
            std::string mom(Moment_Texts[(hex ? 48 : 0) + row - 1]);
            // For example, "(   -My, Mx-My, Mz)" reduces to "-y,x-y,z".
            std::string rebuilt;
            for (char c : mom)
                if (c != 'M' && c != ' ' && c != '(' && c != ')') rebuilt += c;
            EXPECT_EQ(M(rebuilt), m) << mom;
            EXPECT_EQ(std::string(Displacement_Texts[(hex ? 48 : 0) + row - 1]).find('M'), std::string::npos);
            EXPECT_EQ((hex ? BC_Symbols_Hex[row - 1] : BC_Symbols_Cub[row - 1]).size(), 5u);
        }
        // A set drops duplicates, so a size of n proves that no two rows share a value.
        EXPECT_EQ(static_cast<int>(all.size()), n);
        EXPECT_EQ(static_cast<int>(seitz.size()), n);
        EXPECT_EQ(static_cast<int>(kov.size()), n);
        // Closure is enough for a group here: in a finite set of invertible matrices it already
        // implies the identity and the inverses.
        for (const auto& a : all)
            for (const auto& b : all) EXPECT_TRUE(all.count(Mul(a, b)));
    }
}

TEST(SearchOp, FindsProperFirstAndReportsTheRange) {
    struct Case {
        const char* op;
        int first, last, isl;
    };
    // A negative result means that minus the operator is in the table: -x,-y,-z gives -1 because
    // row 1 is x,y,z. The twofold -x,-y,z stands in both row 2 and row 28, so the range decides
    // which is returned.
    for (auto c : {Case{"-x,-y,-z", 1, 24, -1}, Case{"x,y,z", 25, 36, 25}, Case{"-y,x-y,z", 1, 36, 26},
                   Case{"-x,-y,z", 1, 36, 2}, Case{"-x,-y,z", 25, 36, 28}, Case{"y,x,z", 25, 36, -34}}) {
        EXPECT_EQ(SearchOp(M(c.op), c.first, c.last), c.isl) << c.op;
        EXPECT_FALSE(ERR_Symm);
    }
    // A hexagonal threefold has no match among the cubic rows, and the message names the group
    // belonging to the range searched.
    EXPECT_EQ(SearchOp(M("-y,x-y,z"), 1, 24), 0);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Try to re-write your S.O. using a rotational part identical to a S.O. of "
                                      "the space group P m -3 m");
    SearchOp(M("x,z,y"), 25, 36);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Try to re-write your S.O. using a rotational part identical to a S.O. of "
                                      "the space group P 6/m m m");
    EXPECT_EQ(SearchOp(M("x,y,z"), 0, 40), 0);  // a range outside the table finds nothing
    EXPECT_TRUE(ERR_Symm);
}

TEST(TabulatedSymbols, ElementKovalevAndMomentTexts) {
    {
        Hex_Guard g(false);
        std::string s;
        Get_SymEl(M("-x,-y,z"), s);
        EXPECT_EQ(s, "  2 ( 0, 0, z)");
        Get_SymKov(M("z,x,y"), s);
        EXPECT_EQ(s, " 3+ ( x, x, x) ->  h9");
        // s still holds the previous text, so the empty result shows that a failed lookup clears
        // it.
        Get_SymEl(M("-y,x-y,z"), s);
        EXPECT_TRUE(ERR_Symm);
        EXPECT_EQ(s, "");
        DecodMatMag(M("-x,-y,-z"), s);
        // The trailing blanks count: both settings give 19 characters.
        EXPECT_EQ(s, "(-Mx,-My,-Mz)      ");
    }
    {
        Hex_Guard g(true);
        std::string s;
        Get_SymEl(M("-x,-y,z"), s);
        EXPECT_EQ(s, "  2 ( 0, 0, z)");
        Get_SymEl(M("-x+y,y,z"), s);
        EXPECT_EQ(s, "  m ( x,2x, z)");
        DecodMatMag(M("-y,x-y,z"), s);
        EXPECT_EQ(s, "(   -My, Mx-My, Mz)");
        Get_SymKov(M("x-y,x,z"), s);
        EXPECT_EQ(s, " 6+ ( 0, 0, z) ->  h2");
    }
}

TEST(Seitz, BraceTextsSymbolsAndSkippedFractions) {
    Hex_Guard g(false);
    std::string s;
    Get_Seitz(2, {0.0f, 0.0f, 0.5f}, s);
    EXPECT_EQ(s, "{-x,-y, z|  0   0  1/2}");
    // Starts empty because the text is written over the front of the string, as the "tail" case
    // shows; a shorter result would leave the end of a longer one behind.
    std::string fresh;
    Get_Seitz(2, {0.3f, -0.25f, 3.0f}, fresh);  // 0.3 is not tabulated: left out
    // The omitted component leaves no gap, so the remaining fields move left.
    EXPECT_EQ(fresh, "{-x,-y, z|-1/4 3  }");
    std::string keep = "{-x,-y, z|  0   0  1/2}  tail";
    Get_Seitz(1, {0.0f, 0.0f, 0.0f}, keep);
    EXPECT_EQ(keep, "{ x, y, z|  0   0   0 }  tail");
    // This index follows a different numbering from Get_Seitz: 4 gives the twofold along z here,
    // where Get_Seitz uses 2. A third argument of -1 adds the prime.
    Get_Seitz_Symbol(4, 1, {0.0f, 0.0f, 0.5f}, s);
    EXPECT_EQ(s, "(2z|0,0,1/2)");
    Get_Seitz_Symbol(4, -1, {0.0f, 0.0f, 0.5f}, s);
    EXPECT_EQ(s, "(2z|0,0,1/2)'");
    // Assigned directly, yet g still restores the value from before the test.
    Hex_Axes = true;
    Get_Seitz(2, {0.0f, 0.0f, 1.0f / 3.0f}, s);
    EXPECT_EQ(s, "{  -y, x-y, z|  0   0  1/3}");
    Get_Seitz_Symbol(2, 1, {0.0f, 0.0f, 1.0f / 6.0f}, s);
    EXPECT_EQ(s, "(6z|0,0,1/6)");
}

TEST(Shubnikov, OperatorSymbolsAndTimeReversal) {
    const Mat3<int> id = M("x,y,z");
    std::string s;
    int inv = 0;
    Get_Shubnikov_Operator_Symbol(id, id, {0, 0, 0}, s);
    EXPECT_EQ(s, "(x,y,z;u,v,w)");
    Get_Shubnikov_Operator_Symbol(id, id, {0, 0, 0}, s, true, &inv);
    EXPECT_EQ(s, "x,y,z mx,my,mz +1");
    EXPECT_EQ(inv, 1);
    // The rotation is the identity with determinant 1, so a negated moment matrix can only come
    // from time reversal, hence -1.
    Get_Shubnikov_Operator_Symbol(id, Neg(id), {0, 0, 0}, s, true, &inv);
    EXPECT_EQ(s, "x,y,z -mx,-my,-mz -1");
    EXPECT_EQ(inv, -1);
    // A twofold along y with a screw: the moment turns with it, no time reversal.
    Get_Shubnikov_Operator_Symbol(M("-x,y,-z"), M("-x,y,-z"), {0, 0.5f, 0}, s, false, &inv);
    EXPECT_EQ(s, "(-x,y+1/2,-z;-u,v,-w)");
    EXPECT_EQ(inv, 1);
    // A mirror: the axial moment picks up det = -1.
    Get_Shubnikov_Operator_Symbol(M("x,-y,z"), M("-x,y,-z"), {0, 0, 0}, s, false, &inv);
    EXPECT_EQ(inv, 1);
    Mat3<int> zero_row = id;
    // A moment component whose row is all zeros is printed as 0 instead of being left blank.
    zero_row[1] = {0, 0, 0};
    Get_Shubnikov_Operator_Symbol(id, zero_row, {0, 0, 0}, s);
    EXPECT_EQ(s, "(x,y,z;u,0,w)");
}

/*
 * Checks that a Shubnikov symbol with primes is turned into the right operators and time-reversal
 * signs. Accepted symbols are compared with a second construction of the group, as sets of
 * normalised operator keys, so the order of the operators is irrelevant. Refused symbols must
 * raise the module's error flag with a telling message, and one printed report is compared with a
 * stored text. The error flag and message are shared state, so each check resets them before
 * building a group.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

#include "magnetic/magnetic_k_structures.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/symmetry_records.hpp"

using namespace LTCX_Magnetic_Symmetry;
using LTCX_Math::Mat3;

namespace {

// An operator modulo the lattice with its time reversal.
using Op_Key = std::tuple<Mat3<int>, std::array<int, 3>, int>;

// Translations are rounded to 24ths and wrapped into 0..23, so -0.25 becomes -6 and then 18, the
// same key as 0.75. The second addition of 24 is needed because % keeps the sign of a negative
// operand.
Op_Key Key(const Mat3<int>& r, const Vec3<float>& t, int time) {
    std::array<int, 3> q{};
    for (int i = 0; i < 3; ++i) q[i] = ((int(std::lround(t[i] * 24.0f)) % 24) + 24) % 24;
    return {r, q, time};
}

struct Case {
    const char* shubnikov;
    const char* bns;  // the same group in the database
};

// The database's group, built independently from its operator table, is the
// reference for which operators carry time reversal.
TEST(ShubnikovGroup, FlagsEqualTheDatabaseGroupOfTheSameSymbol) {
    const Case cases[] = {
        {"P 1 2'/m 1", "P2'/m"},  {"P n' m a'", "Pn'ma'"}, {"P n m a'", "Pnma'"},  {"P 4' m m'", "P4'mm'"},
        {"F m -3 m'", "Fm-3m'"},  {"P -1'", "P-1'"},       {"P 6'/m", "P6'/m"},    {"P 63'/m", "P6_3'/m"},
        {"C 1 2/c' 1", "C2/c'"},  {"P n m a", "Pnma"},     {"P 4'/m", "P4'/m"},    {"P -3' 1 m", "P-3'1m"},
        {"R -3 m'", "R-3m'"},     {"P 6' m' m", "P6'm'm"}, {"P 6' m m'", "P6'mm'"},  {"P -3 1 m'", "P-31m'"},
        {"P 3 2' 1", "P32'1"},
        {"P 4' 2 2'", "P4'22'"}, {"P 4/m' m m", "P4/m'mm"}, {"P -4' 2 m'", "P-4'2m'"}, {"P -4' m 2'", "P-4'm2'"},
        {"P m' -3' m", "Pm'-3'm"}, {"I a -3 d'", "Ia-3d'"}, {"P 42'/m n m'", "P4_2'/mnm'"}, {"C m' c' m", "Cm'c'm"},
        {"P b' a 2'", "Pb'a2'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shubnikov);
        Init_Err_MagSym();
        Shubnikov_Group_Type sg;
        MagSymm_k_Type mag;
        Set_Shubnikov_Group(c.shubnikov, sg, mag);
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        Magnetic_Space_Group_Type db;
        Set_Magnetic_Space_Group(c.bns, "", db, std::nullopt, false, true);
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        const int n = sg.SpG.Multiplicity;
        // Fatal on mismatch, because the loop below indexes both operator lists up to n.
        ASSERT_EQ(n, db.Multip);
        // A multiset keeps repeated operators, so a duplicate on one side cannot hide an operator
        // absent from it.
        std::multiset<Op_Key> a, b;
        for (int k = 0; k < n; ++k) {
            a.insert(Key(sg.SpG.SymOp[k].Rotation, sg.SpG.SymOp[k].Translation, sg.Time_Reversal[k]));
            b.insert(Key(db.SymOp[k].Rotation, db.SymOp[k].Translation, db.MSymOp[k].Phase < 0 ? -1 : 1));
        }
        EXPECT_EQ(a, b);
        // Slots past the multiplicity must hold the neutral value 1.
        for (int k = n; k < 192; ++k) EXPECT_EQ(sg.Time_Reversal[k], 1);
        EXPECT_EQ(mag, MagSymm_k_Type{});
    }
}

TEST(ShubnikovGroup, RefusedSymbols) {
    struct Bad {
        const char* symbol;
        const char* words;
    };
    const Bad cases[] = {
        {"P 2'2'2'2'2'2'2'2'2'2'2' 2 2", "more than 10 primes"},
        {"P 2 2 2 2", "more than three blanks"},
        {"Q 9' 9", "rejected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        Init_Err_MagSym();
        Shubnikov_Group_Type sg;
        MagSymm_k_Type mag;
        Set_Shubnikov_Group(c.symbol, sg, mag);
        ASSERT_TRUE(ERR_MagSym);
        EXPECT_NE(ERR_MagSym_Mess.find(c.words), std::string::npos) << ERR_MagSym_Mess;
    }
    // Two primed mirrors and an unprimed one whose product is the primed one.
    Init_Err_MagSym();
    Shubnikov_Group_Type sg;
    MagSymm_k_Type mag;
    // Time reversal signs multiply: two primed twofold axes give (-1)(-1) = +1 for the third,
    // which its own prime denies.
    Set_Shubnikov_Group("P 2' 2' 2'", sg, mag);
    ASSERT_TRUE(ERR_MagSym);
    EXPECT_NE(ERR_MagSym_Mess.find("contradictory"), std::string::npos);
}

TEST(ShubnikovGroup, ReportGoldenFile) {
    Init_Err_MagSym();
    Shubnikov_Group_Type sg;
    MagSymm_k_Type mag;
    Set_Shubnikov_Group("I m' m a", sg, mag);
    ASSERT_FALSE(ERR_MagSym);
    std::ostringstream out;
    Write_Shubnikov_Group(sg, &out);
    const auto path = std::filesystem::path(KORVEL_TEST_DATA) / "shubnikov_imma_report.txt";
    // Setting the variable rewrites the reference first. The temporary stream closes at the end of
    // this statement, so the text is on file before it is read back.
    if (std::getenv("KORVEL_REGOLD")) std::ofstream(path) << out.str();
    std::ifstream in(path);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(out.str(), want.str());
}

}  // namespace

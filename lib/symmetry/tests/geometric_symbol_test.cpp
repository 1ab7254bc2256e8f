#include "symmetry/geometric_symbol.hpp"

#include <gtest/gtest.h>

#include "math/fixed_text.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;

// Operators of a few groups with the symbols International Tables list for
// them (the geometric descriptions of the symmetry operations).
TEST(SymmetrySymbol, NamesOperatorsAsInternationalTables) {
    struct Case {
        const char* op;
        const char* symbol;
    };
    const Case cases[] = {
        // P 21/c (unique axis b)
        {"x,y,z", "1"},
        {"-x,y+1/2,-z+1/2", "2 (0,1/2,0) 0,y,1/4"},
        {"-x,-y,-z", "-1 0,0,0"},
        {"x,-y+1/2,z+1/2", "c x,1/4,z"},
        // P 2/m, P m m m
        {"-x,y,-z", "2 0,y,0"},
        {"x,-y,z", "m x,0,z"},
        {"-x,-y,z", "2 0,0,z"},
        {"-x+1/2,-y,z", "2 1/4,0,z"},
        {"-x+1/2,-y,-z", "-1 1/4,0,0"},
        {"-x,-y+1/2,z+1/2", "2 (0,0,1/2) 0,1/4,z"},
        {"x,y,-z+1/2", "m x,y,1/4"},
        {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
        {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
        // P 4, P 41, P -4
        {"-y,x,z", "4+ 0,0,z"},
        {"y,-x,z", "4- 0,0,z"},
        {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
        {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
        {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
        // P 3, P -3, P 6, P 61, P -6, P 6 2 2, P 6 m m (hexagonal axes)
        {"-y,x-y,z", "3+ 0,0,z"},
        {"-x+y,-x,z", "3- 0,0,z"},
        {"y,-x+y,-z", "-3+ 0,0,z; 0,0,0"},
        {"x-y,x,-z", "-3- 0,0,z; 0,0,0"},
        {"x-y,x,z", "6+ 0,0,z"},
        {"y,-x+y,z", "6- 0,0,z"},
        {"x-y,x,z+1/6", "6+ (0,0,1/6) 0,0,z"},
        {"-x+y,-x,-z", "-6+ 0,0,z; 0,0,0"},
        {"-y,x-y,-z", "-6- 0,0,z; 0,0,0"},
        {"y,x,-z", "2 x,x,0"},
        {"x-y,-y,-z", "2 x,0,0"},
        {"-x+y,y,z", "m x,2x,z"},
        // P 2 3
        {"z,x,y", "3+ x,x,x"},
        {"y,z,x", "3- x,x,x"},
        // F d d 2, F d -3 m (origin choice 2)
        {"x+1/4,-y+1/4,z+1/4", "d (1/4,0,1/4) x,1/8,z"},
        {"-x+3/4,-y+1/4,z+1/2", "2 (0,0,1/2) 3/8,1/8,z"},
        {"y+3/4,x+1/4,-z+1/2", "2 (1/2,1/2,0) x,x-1/4,1/4"},
        {"y+3/4,x+1/4,z+1/2", "n (1/2,1/2,1/2) x,x-1/4,z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Symmetry_Symbol_Xyz(c.op), c.symbol) << c.op;
}

TEST(SymmetrySymbol, GlidesOffTheTabulatedLettersAreGeneral) {
    // Twice the glide vector is (-1/2,0,0): a glide although no component
    // is positive.
    EXPECT_EQ(Symmetry_Symbol_Xyz("x-y,-y+1/2,z"), "g (-1/4,0,0) x,1/4,z");
    // A glide of (-1/4,1/4,0) matches no d row.
    EXPECT_EQ(Symmetry_Symbol_Xyz("-y+1/4,-x+1/4,z"), "m x,-x+1/4,z");
    EXPECT_EQ(Symmetry_Symbol_Xyz("-y-1/4,-x+1/4,z"), "g (-1/4,1/4,0) x,-x,z");
}

TEST(SymmetrySymbol, IdentityWithinToleranceAndBlankForNonRotations) {
    EXPECT_EQ(Symmetry_Symbol_Str({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0002f, -0.0002f, 0.0001f}), "1");
    EXPECT_EQ(Symmetry_Symbol_Str({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0005f, -0.0005f, 0}), "t (0.0005,-0.0005,0)")
        << "beyond the identity tolerance the translation is shown";
    EXPECT_EQ(Symmetry_Symbol_Str({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}), "");
    EXPECT_FALSE(ERR_Symm);
    // A text that does not read names the zero matrix, and the reader's
    // error is gone afterwards.
    EXPECT_EQ(Symmetry_Symbol_Xyz("x,y"), "");
    EXPECT_FALSE(ERR_Symm);
}

TEST(SymmetrySymbol, PlaneWithoutAnAxisInItKeepsBothParameters) {
    // z' = -x-y-z: the mirror plane x+y+2z = 0, halves doubled.
    EXPECT_EQ(Symmetry_Symbol_Str({{{1, 0, 0}, {0, 1, 0}, {-1, -1, -1}}}, {0, 0, 0}), "m 2x,2y,-x-y");
}

TEST(SymmetrySymbol, EveryOperatorOfTheHallGroupsIsNamed) {
    // Every operator of a group gets a symbol of its kind; the order is
    // read off the symbol and must match the rotation.
    for (const char* hall : {"-P 2ybc", "-F 4vw 2vw 3", "-R 3 2\"", "-P 6c 2c", "I 4bw -2c", "P 31 2 (0 0 4)"}) {
        const Hall_Result r = Get_SO_from_Hall(hall);
        ASSERT_FALSE(ERR_Symm) << hall;
        for (const auto& op : r.Ops) {
            const std::string s = Symmetry_Symbol_Op(op);
            ASSERT_FALSE(s.empty()) << hall << " " << Get_SymSymb(op);
            const std::string head = s.substr(0, s.find(' '));
            const int k = Axes_Rotation(op.Rotation);
            if (k == 1) EXPECT_TRUE(head == "1" || head == "t") << s;
            else if (k == -2) EXPECT_NE(std::string("mabcndg").find(head), std::string::npos) << s;
            else EXPECT_EQ(std::stoi(head), k) << s;
        }
    }
}

/*
 * Checks the readers and writers that convert operators, magnetic operators, symmetry codes and
 * setting changes between numbers and text. Readers are given accepted and refused spellings,
 * writers are compared with exact strings, and several tests feed written text back to its reader.
 * Failures show in the shared ERR_Symm flag, and Mess supplies the message text for comparison.
 * Each read starts afresh, so a success after a refused text leaves the flag clear.
 */
#include "symmetry/operator_text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "math/fixed_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {
// Only the padding at the end goes; the blank that opens each message stays, so expected texts
// begin with one.
std::string Mess() { return std::string(Trimmed(ERR_Symm_Mess)); }
}  // namespace

TEST(ReadXsym, ReadsRotationsAndTranslations) {
    struct Case {
        const char* text;
        Mat3<int> rot;
        Vec3<float> tr;
    };
    // Blanks and letter case do not matter, a constant may stand before its letter, and "*"
    // separates fields as a comma does: "1/2+x,-y*z-1/4" has the rows 1/2+x, -y and z-1/4. Text
    // after a third comma is ignored.
    const Case cases[] = {
        {"x,y+1/2,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0.5f, 0}},
        {"-x+y,-x,z+1/3", {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 3}},
        {"2x,y,z", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {" X , y ,Z ", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"x+0.25,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.25f, 0, 0}},
        {"1/2+x,-y*z-1/4", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0.5f, 0, -0.25f}},
        // Denominators of two digits are read whole.
        {"x+1/12,y-5/24,z+11/12", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 12, -5.0f / 24, 11.0f / 12}},
        {"-y,x-y,z+2/3,comment", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 2.0f / 3}},
    };
    for (const auto& c : cases) {
        Mat3<int> rot;
        Vec3<float> tr;
        Read_Xsym(c.text, 1, rot, tr);
        EXPECT_FALSE(ERR_Symm) << c.text << Mess();
        EXPECT_EQ(rot, c.rot) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(tr[i], c.tr[i]) << c.text;
    }
}

TEST(ReadXsym, StartsAtTheGivenPosition) {
    Mat3<int> rot;
    Vec3<float> tr;
    // Positions count from 1, so 6 is the minus sign. Counting from 0 would start at x and give +1
    // in the first entry.
    Read_Xsym("SYMM -x,y+1/2,-z", 6, rot, tr);
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(rot[0][0], -1);
    EXPECT_FLOAT_EQ(tr[1], 0.5f);
}

TEST(ReadXsym, RefusesBadTexts) {
    struct Case {
        const char* text;
        bool check;
        const char* mess;
    };
    // The check member is passed on as the reader's last argument, which asks for the test that
    // refuses singular rotations such as x,x,z. The bound on coefficients holds without it, hence
    // the rows with false. It applies to the sum for each letter: 100x+x reaches 101, and
    // -100x-y-x reaches -101 with another letter in between. The square of 46341 is 2147488281,
    // above the largest int, 2147483647.
    const Case cases[] = {
        {"x;y,z", true, "Invalid character... ; in operator string"},
        {"x,y", true, "Blank operator field"},
        {"x,,z", true, "Blank operator field"},
        {"x,x,z", true, "The above operator is wrong: x,x,z"},
        {"x+1/0,y,z", true, "Wrong fraction in operator string: x+1/0,y,z"},
        {"x+1/,y,z", true, "Wrong fraction in operator string: x+1/,y,z"},
        {"0.5x,y,z", true, "Non-integer coefficient in operator string: 0.5x,y,z"},
        // Coefficients and their sums beyond the bound: an INT_MIN entry, a
        // wrapped sum and a square beyond the int range would follow.
        {"99999999999x,y,z", true, "The provided symbol is illegal: 99999999999x,y,z"},
        {"2147483647x+x,y,z", true, "The provided symbol is illegal: 2147483647x+x,y,z"},
        {"x,46341y,z", true, "The provided symbol is illegal: x,46341y,z"},
        {"x,101y,z", false, "The provided symbol is illegal: x,101y,z"},
        {"100x+x,y,z", false, "The provided symbol is illegal: 100x+x,y,z"},
        {"-100x-y-x,y,z", false, "The provided symbol is illegal: -100x-y-x,y,z"},
        // One number per constant: "1.5.5" is not 2.
        {"x,y,z+1.5.5", true, "Wrong fraction in operator string: x,y,z+1.5.5"},
        {"x,y,z+.", true, "Wrong fraction in operator string: x,y,z+."},
        {"x,y,z+1/2.5", true, "Wrong fraction in operator string: x,y,z+1/2.5"},
    };
    for (const auto& c : cases) {
        Mat3<int> rot;
        Vec3<float> tr;
        Read_Xsym(c.text, 1, rot, tr, c.check);
        EXPECT_TRUE(ERR_Symm) << c.text;
        EXPECT_EQ(Mess(), std::string(" ") + c.mess) << c.text;
    }
    Mat3<int> rot;
    // With the check off, two equal rows are accepted; the null pointer says that no translation
    // is wanted.
    Read_Xsym("x,x,z", 1, rot, nullptr, false);
    EXPECT_FALSE(ERR_Symm);
    // The bound itself is accepted, in a sum too.
    Read_Xsym("x,100y,-99z-z", 1, rot, nullptr);
    EXPECT_FALSE(ERR_Symm) << Mess();
    EXPECT_EQ(rot[1][1], Max_Rotation_Entry);
    // The terms add up to -99 - 1 = -100, exactly at the bound.
    EXPECT_EQ(rot[2][2], -Max_Rotation_Entry);
}

TEST(GetSymSymbI, PrintsAndReadsBack) {
    // These are spelled as the writer spells them, letters in the order x, y, z and the constant
    // last. A text such as 1/2+x would be read but come back as x+1/2.
    const char* texts[] = {"x,y,z",        "-x,-y,-z",      "x+1/2,y+1/2,z",       "x+2/3,y+1/3,z+1/3",
                           "-y,x-y,z+1/3", "-x+y,y,-z+1/2", "y+1/4,-x+3/4,z+1/12", "x-y,-y,-z+5/6",
                           "2x-y,x,z",     "z,x,y",         "-x+1/8,y+3/8,-z+5/24"};
    for (const char* t : texts) {
        Mat3<int> rot;
        Vec3<float> tr;
        Read_Xsym(t, 1, rot, tr);
        ASSERT_FALSE(ERR_Symm) << t;
        EXPECT_EQ(Get_SymSymbI(rot, tr), t);
    }
    const Mat3<int> id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // A shift of 0.0001 is dropped as zero, while 5/4 and -1 are printed whole, not reduced into
    // the cell.
    EXPECT_EQ(Get_SymSymbI(id, {0.0001f, 1.25f, -1.0f}), "x,y+5/4,z-1");
    const Mat3<int> zero{};
    // A row with neither letter nor constant leaves its field empty; Get_SymSymbR below writes 0
    // for it.
    EXPECT_EQ(Get_SymSymbI(zero, {0, 0, 0}), ",,");
}

TEST(GetSymSymbR, WritesFractionalCoefficientsAndConstants) {
    Mat3<float> m{};
    m[0] = {0.5f, 0, 0};
    m[1] = {0, 0, 0};
    m[2] = {0, 0, 0};
    EXPECT_EQ(Get_SymSymbR(m, {0, 0.25f, 0}), "x/2,1/4,0");
    m[0] = {1.5f, -1, 0};
    m[1] = {0, -0.5f, 2};
    m[2] = {0, 0, -1};
    // The numerator stands before the letter and the denominator after it, so 1.5 becomes 3x/2; a
    // coefficient of -1 leaves just the sign.
    EXPECT_EQ(Get_SymSymbR(m, {0.5f, 0, 0.75f}), "3x/2-y+1/2,-y/2+2z,-z+3/4");
}

TEST(ReadMsymm, ReadsMomentRotationAndPhase) {
    Mat3<int> rot;
    float phase = 5;
    Read_Msymm("MSYM -u,-v,w,-1", rot, phase);
    EXPECT_FALSE(ERR_Symm) << Mess();
    EXPECT_EQ(rot, (Mat3<int>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    EXPECT_FLOAT_EQ(phase, -1.0f);
    // The phase is a required fourth field. Without it the read fails and the phase is set to 0,
    // not left at the -1 of the previous read.
    Read_Msymm("msym -u,-v,w", rot, phase);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_FLOAT_EQ(phase, 0.0f);
    EXPECT_EQ(Mess(), " Blank operator field msym -u,-v,w");
    Read_Msymm("dsym u,x,w,1", rot, phase);
    EXPECT_EQ(Mess(), " Invalid character... x in Sym. Op.");
    // The keyword in front may be missing. The last argument asks for the check that refuses the
    // two equal rows.
    Read_Msymm("u,u,w,1", rot, phase, true);
    EXPECT_EQ(Mess(), " The above operator is wrong u,u,w,1");
    // A phase beyond single precision (strtof's infinity) or no number at all is no phase.
    for (const char* text : {"msym -u,-v,w,1e300", "msym -u,-v,w,-1e39", "msym -u,-v,w,nan", "msym -u,-v,w,inf"}) {
        Read_Msymm(text, rot, phase);
        EXPECT_TRUE(ERR_Symm) << text;
        EXPECT_EQ(Mess(), std::string(" The provided symbol is illegal: ") + text);
    }
}

TEST(SymTransCode, WritesAndReadsBack) {
    EXPECT_EQ(Write_SymTrans_Code(1, {0, 0, 0}), "");
    EXPECT_EQ(Write_SymTrans_Code(3, {0, 0, 0}), "_3");
    // Each digit is 5 plus the shift along that axis, so (1,0,-1) becomes 654. Without a shift the
    // digits are left out, and operator 1 then needs no code at all.
    EXPECT_EQ(Write_SymTrans_Code(2, {1, 0, -1}), "_2.654");
    EXPECT_EQ(Write_SymTrans_Code(12, {0, 0, 1}), "_12.556");
    EXPECT_EQ(Write_SymTrans_Code(0, {0, 0, 1}), "");
    int n = 0;
    Vec3<float> tr;
    Read_SymTrans_Code("O1_12.556", n, tr);
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(tr, (Vec3<float>{0, 0, 1}));
    // A blank text stands for operator 1, matching the empty code written for it.
    Read_SymTrans_Code("  ", n, tr);
    EXPECT_EQ(n, 1);
    Read_SymTrans_Code("_x.5a5", n, tr);
    EXPECT_TRUE(ERR_Symm);
    // A refused code resets the results to operator 1 without shift.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(tr, (Vec3<float>{0, 0, 0}));
}

TEST(SymTransCode, EveryWrittenCodeReadsBack) {
    struct Case {
        int n;
        Vec3<float> tr;
        const char* code;
    };
    // Shifts beyond one digit carry their components; large operator
    // numbers are written whole.
    for (const Case& c :
         {Case{2, {5, 0, 0}, "_2(5,0,0)"}, Case{7, {-6, 1, 0}, "_7(-6,1,0)"}, Case{4, {-5, 4, 0}, "_4.095"},
          Case{1234, {0, 0, 1}, "_1234.556"}, Case{1, {0, 0, 12}, "_1(0,0,12)"}}) {
        EXPECT_EQ(Write_SymTrans_Code(c.n, c.tr), c.code);
    }
    for (int n : {1, 2, 48, 192, 1000})
        for (int a = -12; a <= 12; a += 3)
            for (int b : {-6, -5, 0, 4, 5})
                for (int d : {-7, 0, 9}) {
                    const Vec3<float> tr{float(a), float(b), float(d)};
                    const std::string code = Write_SymTrans_Code(n, tr);
                    int back_n = 0;
                    // No case has operator 0 or a second component of 9, so results left untouched
                    // by the reader would be noticed.
                    Vec3<float> back_tr{9, 9, 9};
                    // A label with its own "_", long enough to pass 20 characters.
                    Read_SymTrans_Code(code.empty() ? code : "Fe1_long_label" + code, back_n, back_tr);
                    ASSERT_FALSE(ERR_Symm) << code;
                    EXPECT_EQ(back_n, n) << code;
                    EXPECT_EQ(back_tr, tr) << code;
                }
    // 2147483647 has no single-precision value: it is stored as 2^31, and
    // the code written for it reads back to the same shift.
    const Vec3<float> large{0, 0, 2147483647.0f};
    EXPECT_EQ(Write_SymTrans_Code(1, large), "_1(0,0,2147483648)");
    int n = 0;
    Vec3<float> tr;
    Read_SymTrans_Code(Write_SymTrans_Code(1, large), n, tr);
    EXPECT_FALSE(ERR_Symm) << Mess();
    EXPECT_EQ(tr, large);
    // A shift with no integer value is written so that its reader refuses it.
    Read_SymTrans_Code(Write_SymTrans_Code(3, {0, std::numeric_limits<float>::infinity(), 0}), n, tr);
    EXPECT_TRUE(ERR_Symm);
    // In turn: a component too few, no closing parenthesis, a letter, text after the end, an
    // operator number one above the largest int, and a shift of 2^63, one above the largest signed
    // 64-bit integer.
    for (const char* bad : {"_2(1,2)", "_2(1,2,3", "_2(1,a,3)", "_2(1,2,3)x", "_2147483648", "_1(0,0,9223372036854775808)"}) {
        Read_SymTrans_Code(bad, n, tr);
        EXPECT_TRUE(ERR_Symm) << bad;
        EXPECT_EQ(n, 1) << bad;
    }
}

TEST(SettingTexts, BasisOriginAndTranslation) {
    const Mat3<int> m{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}};
    // Rows of the matrix give the new axes, so (1,-1,0) reads a-b. The origin comes first unless
    // the last argument is true.
    EXPECT_EQ(Get_Trasfm_Symbol(m, {0, 0, 0.5f}), "(0,0,1/2; a-b,a+b,c)");
    EXPECT_EQ(Get_Trasfm_Symbol(m, {0, 0, 0.5f}, true), "(a-b,a+b,c; 0,0,1/2)");
    // A positive fraction is written with a blank before it, a zero without one.
    EXPECT_EQ(Get_Transl_Symbol({0.5f, 0, 0.25f}), "( 1/2,0, 1/4)");
}

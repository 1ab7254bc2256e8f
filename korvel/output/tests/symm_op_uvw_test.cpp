// The moment part of a magnetic operator as text: the documented examples,
// and for every tabulated rotation, proper and improper, with both
// time-reversal signs, the matrix read back from the text is sign det(R) R.
#include <gtest/gtest.h>

#include <string>

#include "math/math_3d.hpp"
#include "output/moment_helpers.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

using LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type;

// Lets each case be written as a readable operator string; only Rotation and Translation are
// filled here.
Symmetry_Operator_Type Op(const char* text) {
    Symmetry_Operator_Type op;
    LTCX_Crystallographic_Symmetry::Read_Xsym(text, 1, op.Rotation, op.Translation);
    return op;
}

// The expected texts follow from the factor sign det(R) applied to R. For x,-y,z with sign 1 the
// determinant is -1, so the diagonal 1,-1,1 turns into -1,1,-1 and reads -u,v,-w. The last case
// differs from the one before it only by its translation, which must leave no trace in the text.
TEST(SymmOpUvw, DocumentedExamples) {
    struct Case {
        const char* op;
        int sign;
        const char* text;
    };
    for (const Case& c : {Case{"x,y,z", 1, "u,v,w"}, Case{"x,y,z", -1, "-u,-v,-w"}, Case{"-x,-y,-z", 1, "u,v,w"},
                          Case{"x,-y,z", 1, "-u,v,-w"}, Case{"-x,-y,z", -1, "u,v,-w"},
                          Case{"-x+1/2,-y,z+1/2", -1, "u,v,-w"}}) {
        std::string text;
        // n is the length of the operator text itself; the rest of the 20-character field must be
        // blanks, which the two checks after the comparison verify.
        const int n = SYMM_OP_UVW(Op(c.op), c.sign, text, 20);
        EXPECT_EQ(text.substr(0, std::size_t(n)), c.text) << c.op << " " << c.sign;
        EXPECT_EQ(text.size(), 20u);
        EXPECT_EQ(text.find_first_not_of(' ', std::size_t(n)), std::string::npos);
    }
}

// Covers 36 x 2 x 2 = 144 operators, comparing matrices instead of strings, so the test does not
// depend on how a component is spelled.
TEST(SymmOpUvw, EveryRotationReadsBackAsTheAxialMatrix) {
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    for (int k = 1; k <= 36; ++k)
        for (int improper : {1, -1})
            for (int sign : {1, -1}) {
                Symmetry_Operator_Type op;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        op.Rotation[std::size_t(i)][std::size_t(j)] = improper * table[std::size_t(k - 1)][std::size_t(i)][std::size_t(j)];
                // A translation other than zero shows that it does not leak into the moment text.
                op.Translation = {0.5f, 0.25f, 0.0f};
                std::string text;
                const int n = SYMM_OP_UVW(op, sign, text, 20);
                LTCX_Math::Mat3<int> back{};
                float phase = 0.0f;
                // The appended ",1" supplies the phase that Read_Msymm reads after the three
                // components; only the matrix is compared.
                LTCX_Crystallographic_Symmetry::Read_Msymm(text.substr(0, std::size_t(n)) + ",1", back, phase);
                // The determinant is taken after the factor improper is applied. Negating a 3x3
                // matrix negates its determinant too, so R and -R must give the same moment
                // matrix.
                const int f = sign * LTCX_Math_3D::Determ_A_I(op.Rotation);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        EXPECT_EQ(back[std::size_t(i)][std::size_t(j)], f * op.Rotation[std::size_t(i)][std::size_t(j)])
                            << "row " << k << " " << improper << " " << sign << " " << text;
            }
}

}  // namespace
}  // namespace Korvel

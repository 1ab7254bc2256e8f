#include "math/matrix.hpp"

#include <gtest/gtest.h>

#include "math/rational.hpp"

using LTCX_Math::Matrix;

TEST(Matrix, StoresColumnByColumn) {
    Matrix<double> a(2, 3);
    a(0, 0) = 1;
    a(1, 0) = 2;
    a(0, 1) = 3;
    a(1, 2) = 6;
    EXPECT_EQ(a.data()[0], 1);
    EXPECT_EQ(a.data()[1], 2);
    EXPECT_EQ(a.data()[2], 3);
    EXPECT_EQ(a.data()[5], 6);
    EXPECT_EQ(a.col(2)[1], 6);
    EXPECT_EQ(Matrix<int>::identity(3)(2, 2), 1);
    // Built with braces, so a type without a converting constructor from
    // int in parentheses (an exact rational) has an identity with every
    // compiler.
    const auto q = Matrix<LTCX_Rational::Rational>::identity(2);
    EXPECT_EQ(q(1, 1).Numerator, 1);
    EXPECT_EQ(q(1, 1).Denominator, 1);
    EXPECT_EQ(q(0, 1).Numerator, 0);
    EXPECT_EQ(Matrix<int>::identity(3)(0, 2), 0);
    EXPECT_TRUE(Matrix<int>(2, 2, 5) == Matrix<int>(2, 2, 5));
    EXPECT_FALSE(Matrix<int>(2, 2, 5) == Matrix<int>(2, 1, 5));
}

/*
 * Pins the results of the prime table, Pgcd, Ppcm, Co_Prime and Co_Prime_Vector with fixed cases.
 * A result that does not fit, or an output vector that is too short, is reported through the
 * global flag ERR_MathGen. Tests that provoke this call Init_Err_MathGen before and after, so that
 * the flag neither starts set nor leaks into a later test.
 */
#include "math/integer_arithmetic.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace LTCX_Math_General;

TEST(Primes, AreTheFirstThousandPrimesInOrder) {
    // Every entry prime by trial division, none skipped between neighbours.
    auto is_prime = [](int n) {
        if (n < 2) return false;
        for (int d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return true;
    };
    EXPECT_EQ(Primes.front(), 2);
    EXPECT_EQ(Primes.back(), 7919);
    for (std::size_t k = 0; k < Primes.size(); ++k) {
        ASSERT_TRUE(is_prime(Primes[k])) << k;
        if (k > 0) {
            // Checking the gaps as well, from 2 up to 7919, proves that no prime is missing.
            for (int n = Primes[k - 1] + 1; n < Primes[k]; ++n) ASSERT_FALSE(is_prime(n)) << n;
        }
    }
}

TEST(Pgcd, EuclidOnAnyArgumentsIncludingZero) {
    struct Case {
        int a, b, g;
    };
    for (auto c : {Case{12, 18, 6}, Case{18, 12, 6}, Case{7, 5, 1}, Case{5, 5, 5}, Case{7, 0, 7},
                   Case{0, 7, 7}, Case{0, 0, 0}, Case{-12, 18, 6}, Case{12, -18, 6}, Case{-4, 0, 4},
                   Case{INT_MAX, INT_MAX, INT_MAX}}) {
        EXPECT_EQ(Pgcd(c.a, c.b), c.g) << c.a << " " << c.b;
    }
}

TEST(Pgcd, ResultBeyondTheIntegerRangeIsReported) {
    Init_Err_MathGen();
    // The magnitude of INT_MIN is 2147483648, one more than an int holds, so 0 comes back with the
    // flag set.
    EXPECT_EQ(Pgcd(INT_MIN, 0), 0);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(Ppcm, LeastCommonMultiple) {
    struct Case {
        int a, b, m;
    };
    // A zero argument gives back the other one, as 0 and 5 give 5, and the result stays positive
    // for -4 and 6.
    for (auto c :
         {Case{4, 6, 12}, Case{6, 4, 12}, Case{2, 3, 6}, Case{3, 3, 3}, Case{1, 7, 7}, Case{0, 5, 5},
          Case{12, 18, 36}, Case{97, 89, 8633}, Case{2 * 7919, 3 * 7919, 6 * 7919}, Case{-4, 6, 12}}) {
        EXPECT_EQ(Ppcm(c.a, c.b), c.m) << c.a << " " << c.b;
    }
}

TEST(Ppcm, OverflowIsReported) {
    Init_Err_MathGen();
    // The arguments share no factor, so the multiple is their product 4295229443, above INT_MAX.
    EXPECT_EQ(Ppcm(65537, 65539), 0);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
    EXPECT_EQ(Ppcm(46337, 46327), 46337 * 46327);  // just inside the range
    EXPECT_FALSE(ERR_MathGen);
}

TEST(CoPrime, NoCommonPrimeInTheTestedRange) {
    struct Case {
        std::vector<int> v;
        // mp limits the primes tried: 6 and 9 pass with 2 but fail with 3. For 14 and 21 a limit
        // of 6 already finds 7, although 5 does not.
        std::optional<int> mp;
        bool co;
    };
    const Case cases[] = {
        {{1, 0, 0}, {}, true},
        {{0, 0, 0}, {}, false},
        {{2, 4, 6}, {}, false},
        {{3, 5}, {}, true},
        {{0, 0, 5}, {}, false},
        {{6, 9}, 2, true},
        {{6, 9}, 3, false},
        {{14, 21}, 5, true},
        {{14, 21}, 6, false},
        {{14, 21}, 7, false},
        // a common prime above the last prime of the table still counts
        {{7927, 2 * 7927}, {}, false},
        {{7927, 7933}, {}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Co_Prime(c.v, c.mp), c.co) << c.v[0] << " " << c.v[1];
}

TEST(CoPrimeVector, DividesByTheCommonFactor) {
    struct Case {
        std::vector<int> v, cv;
        int f;
    };
    const Case cases[] = {{{0, 4, 6}, {0, 2, 3}, 2},   {{6, 12, 18}, {1, 2, 3}, 6},
                          {{-4, 8}, {-1, 2}, 4},       {{8000, 16000}, {8000, 16000}, 1},
                          {{0, 0, 0}, {0, 0, 0}, 1},   {{3, 5}, {3, 5}, 1},
                          {{2018, 3027}, {2, 3}, 1009}};
    for (const auto& c : cases) {
        // The markers -99 and -1 show that the call writes both outputs, even when the factor is
        // 1.
        std::vector<int> cv(c.v.size(), -99);
        int f = -1;
        Co_Prime_Vector(c.v, cv, &f);
        EXPECT_EQ(cv, c.cv);
        EXPECT_EQ(f, c.f);
    }
}

TEST(CoPrimeVector, ShortOutputIsReportedAndUntouched) {
    Init_Err_MathGen();
    const std::vector<int> v{2, 4, 6};
    std::vector<int> cv{7, 7};
    Co_Prime_Vector(v, cv);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(cv, (std::vector<int>{7, 7}));
    Init_Err_MathGen();
}

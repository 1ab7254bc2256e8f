#include "math/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace LTCX_Math_General;

TEST(Locate, BracketsTheValue) {
    const std::vector<float> xx{1, 2, 4, 8};
    struct Case { float x; int j; };
    for (auto c : {Case{0.5f, 1}, Case{1, 1}, Case{3, 2}, Case{4, 2}, Case{4.1f, 3}, Case{8, 4}, Case{9, 4}})
        EXPECT_EQ(Locate_R(xx, 4, c.x), c.j) << c.x;
    const std::vector<int> xi{10, 20, 30};
    EXPECT_EQ(Locate(std::span<const int>(xi), 25), 2);
    EXPECT_EQ(Locate_I(xi, 2, 25), 2);  // only the first two entries are used
}

TEST(Locate, EmptyOrShortTableIsReported) {
    Init_Err_MathGen();
    EXPECT_EQ(Locate_Rb(std::vector<float>{}, 1.0f), 0);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
    EXPECT_EQ(Locate_R(std::vector<float>{1, 2}, 3, 1.5f), 0);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(Sort, IndexSortLeavesTheDataAndClearsTheState) {
    const std::vector<float> arr{3, 1, 2};
    std::vector<int> indx(3);
    LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, "old");
    Sort_R(arr, 3, indx);
    EXPECT_EQ(indx, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(arr, (std::vector<float>{3, 1, 2}));
    EXPECT_FALSE(ERR_MathGen);
    std::vector<int> none;
    Sort_I(std::vector<int>{}, 0, none);
    EXPECT_FALSE(ERR_MathGen);
    Sort_I(std::vector<int>{1, 2}, 3, indx);  // n beyond the data
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(Sort, RandomAndEqualKeysGiveOrderedPermutations) {
    std::mt19937 gen(7);
    for (int n : {2, 6, 7, 8, 100, 5000}) {
        for (int distinct : {1, 3, 1000000}) {
            std::vector<int> arr(n);
            std::uniform_int_distribution<int> d(0, distinct - 1);
            for (auto& v : arr) v = d(gen);
            std::vector<int> indx(n);
            Sort_I(arr, n, indx);
            ASSERT_FALSE(ERR_MathGen);
            std::vector<int> seen = indx;
            std::sort(seen.begin(), seen.end());
            std::vector<int> ref(n);
            std::iota(ref.begin(), ref.end(), 1);
            EXPECT_EQ(seen, ref) << n;
            for (int i = 1; i < n; ++i) ASSERT_LE(arr[indx[i - 1] - 1], arr[indx[i] - 1]) << n;
        }
    }
    std::vector<float> equal(100, 2.5f);
    std::vector<int> indx(100);
    Sort_R(equal, 100, indx);
    EXPECT_FALSE(ERR_MathGen);
    std::sort(indx.begin(), indx.end());
    EXPECT_EQ(indx.front(), 1);
    EXPECT_EQ(indx.back(), 100);
}

TEST(SortStrings, BlankPaddedOrder) {
    std::vector<std::string> arr{"pb", "o ", "fe", "o "};
    Sort_Strings(arr);
    EXPECT_EQ(arr, (std::vector<std::string>{"fe", "o ", "o ", "pb"}));
    EXPECT_EQ(Compare_Blank_Padded("o", "o  "), 0);
    EXPECT_LT(Compare_Blank_Padded("o", "o!"), 0);  // blank (32) before '!' (33)
}

TEST(SortStrings, PartitionSplitsAroundTheFirstElement) {
    std::vector<std::string> arr{"mn", "zr", "ag", "mn", "cu", "ti"};
    int marker = 0;
    Partition(arr, marker);
    ASSERT_GT(marker, 1);
    ASSERT_LE(marker, 6);
    for (int i = 0; i < marker - 1; ++i)
        for (int j = marker - 1; j < 6; ++j) EXPECT_LE(Compare_Blank_Padded(arr[i], arr[j]), 0);
}

TEST(SortStrings, LongSortedInputSortsWithoutDeepRecursion) {
    std::vector<std::string> arr(200000);
    for (std::size_t i = 0; i < arr.size(); ++i) arr[i] = std::to_string(1000000 + i);
    auto ref = arr;
    std::reverse(arr.begin(), arr.end());
    Sort_Strings(arr);
    EXPECT_EQ(arr, ref);
    Sort_Strings(arr);  // already sorted: the worst case of the first-element pivot
    EXPECT_EQ(arr, ref);
}

TEST(InSort, StableKeyOrderThroughPointers) {
    const std::vector<int> id{5, 3, 5, 1};
    std::vector<int> q(4);
    In_Sort(id, 4, std::vector<int>{1, 2, 3, 4}, q);
    EXPECT_EQ(q, (std::vector<int>{4, 2, 1, 3}));
    std::vector<int> q2(2);
    In_Sort(id, 2, std::vector<int>{3, 1}, q2);
    EXPECT_EQ(q2, (std::vector<int>{3, 1}));
}

TEST(InSort, WideKeyRangeNeedsNoCounterPerValue) {
    // Keys 0 and 2^30: a counter per value would take gigabytes.
    const std::vector<int> id{1 << 30, 0, 1 << 30, -2147483647 - 1, 7};
    std::vector<int> q(5);
    Init_Err_MathGen();
    In_Sort(id, 5, std::vector<int>{1, 2, 3, 4, 5}, q);
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_EQ(q, (std::vector<int>{4, 2, 5, 1, 3}));
}

TEST(InSort, BadPointersAreReported) {
    const std::vector<int> id{5, 3};
    std::vector<int> q(2, -1);
    Init_Err_MathGen();
    In_Sort(id, 2, std::vector<int>{1, 3}, q);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(q, (std::vector<int>{-1, -1}));
    Init_Err_MathGen();
    In_Sort(std::vector<int>{}, 1, std::vector<int>{1}, q);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(AmMedian, ValuesOfTheSpecialCases) {
    float m = -1;
    std::vector<float> a{5, 1, 4, 2, 3};
    Am_Median(a, 5, m);
    EXPECT_EQ(m, 3.0f);
    std::vector<float> b{4, 1, 3, 2};
    Am_Median(b, 4, m);
    EXPECT_EQ(m, 2.5f);
    std::vector<float> c{7.5f};
    Am_Median(c, 1, m);
    EXPECT_EQ(m, 7.5f);
    Am_Median(c, 0, m);
    EXPECT_EQ(m, 0.0f);
}

TEST(AmMedian, AgreesWithTheSortedMiddleOnRandomData) {
    std::mt19937 gen(11);
    for (int trial = 0; trial < 3000; ++trial) {
        const int n = 1 + trial % 40;
        const int distinct = trial % 7 == 0 ? 2 : (trial % 3 == 0 ? 5 : 1000);
        std::uniform_int_distribution<int> d(0, distinct);
        std::vector<float> x(n);
        for (auto& v : x) v = float(d(gen));
        auto s = x;
        std::sort(s.begin(), s.end());
        const float ref = n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) * 0.5f;
        float m;
        Am_Median(x, n, m);
        ASSERT_EQ(m, ref) << "trial " << trial;
    }
}

TEST(InSort, MatchesAStableSortOnNarrowAndWideKeys) {
    std::mt19937 gen(3);
    for (int range : {5, 1000, 1 << 30}) {
        std::uniform_int_distribution<int> d(-range, range);
        std::vector<int> id(300);
        for (auto& v : id) v = d(gen);
        std::vector<int> p(200);
        for (auto& v : p) v = 1 + int(gen() % id.size());
        std::vector<int> q(200), ref = p;
        std::stable_sort(ref.begin(), ref.end(), [&](int a, int b) { return id[a - 1] < id[b - 1]; });
        In_Sort(id, 200, p, q);
        EXPECT_EQ(q, ref) << range;
    }
}

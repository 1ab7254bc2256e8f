// KR entries decoded against plain integer division, over divisors from 1
// to past the program's sizes and entries up to the decoder's exact limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "state/work_arrays.hpp"

namespace {

using Korvel::KR_Decoder;

TEST(KR_Decoder, MatchesDivisionForEveryKindOfEntry) {
    std::mt19937_64 rng(7);
    for (std::int64_t d : {1LL, 2LL, 3LL, 7LL, 64LL, 1000LL, 4096LL, 19999LL, 20000LL, 65535LL, 65536LL, 1000003LL,
                           (1LL << 31) - 1, (1LL << 32) + 15}) {
        const KR_Decoder decode(d);
        const std::uint64_t limit = d > 1 ? ~std::uint64_t(0) / std::uint64_t(d) : 0;
        std::vector<std::int64_t> entries = {0, 1, d - 1, d, d + 1, d * 2 - 1, std::numeric_limits<std::int64_t>::max(),
                                             -1, -d - 3};
        // Around the exact limit and the largest multiples below it.
        for (std::uint64_t u : {limit - 1, limit, limit + 1, limit / 2, (limit / std::uint64_t(d)) * std::uint64_t(d) - 1})
            if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) entries.push_back(std::int64_t(u));
        for (int k = 0; k < 2000; ++k) {
            const std::int64_t first = std::int64_t(rng() % std::uint64_t(d)), last = std::int64_t(rng() % std::uint64_t(d));
            if (d < 3000000) entries.push_back(first + d * last + d * d * std::int64_t(rng() % 5));
            entries.push_back(std::int64_t(rng() >> 1));
        }
        for (std::int64_t v : entries) {
            int first = -7, last = -7;
            decode(v, first, last);
            ASSERT_EQ(first, int(v % d)) << "d " << d << " v " << v;
            ASSERT_EQ(last, int((v / d) % d)) << "d " << d << " v " << v;
        }
    }
}

}  // namespace

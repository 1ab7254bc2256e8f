// A point's range of reflections as the KR tables hold it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Korvel {

// The first and last reflections of a point's range from its KR entry
// (first + MaxREFLX * last, and above that what the point pass does not
// read): the two divisions by MaxREFLX as multiplies by
// its rounded-up reciprocal, exact for entries below 2^64 / MaxREFLX (every
// entry of the program's sizes; a larger one is divided).
class Range_Decoder {
public:
    explicit Range_Decoder(std::int64_t d)
        : d_(std::uint64_t(std::max<std::int64_t>(d, 1))),
          m_(d_ > 1 ? ~std::uint64_t(0) / d_ + 1 : 0),
          limit_(d_ > 1 ? ~std::uint64_t(0) / d_ : 0) {}
    void operator()(std::int64_t v, int& first, int& last) const {
        const std::uint64_t u = std::uint64_t(v);
        if (v < 0 || u >= limit_) {
            first = int(v % std::int64_t(d_));
            last = int((v / std::int64_t(d_)) % std::int64_t(d_));
            return;
        }
        const std::uint64_t q = Quotient(u), q2 = Quotient(q);
        first = int(u - q * d_);
        last = int(q - q2 * d_);
    }

private:
    std::uint64_t Quotient(std::uint64_t u) const { return std::uint64_t((unsigned __int128)u * m_ >> 64); }
    std::uint64_t d_, m_, limit_;
};

}  // namespace Korvel

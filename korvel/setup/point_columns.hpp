// One pattern's column of a point array, as a span of its first npts points
// (cut to the rows the array holds, empty when it is not allocated).
#pragma once

#include <algorithm>
#include <span>

#include "state/work_arrays.hpp"

namespace Korvel {

inline std::span<float> Point_Column(Work_Array<float>& a, int pattern, int npts) {
    if (!a.allocated || pattern < 1 || std::size_t(pattern) > a.extent[1] || npts <= 0) return {};
    const std::size_t n = std::min<std::size_t>(std::size_t(npts), a.extent[0]);
    return std::span<float>(a.data).subspan(a.extent[0] * std::size_t(pattern - 1), n);
}

}  // namespace Korvel

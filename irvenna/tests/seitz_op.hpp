// A Seitz record written out in the tests: rotation by rows, translation in 24ths.
#pragma once

#include <initializer_list>

#include "irvenna/seitz.hpp"

namespace Irvenna::Testing {

inline Seitz Op(std::initializer_list<int> rot, std::initializer_list<int> t) {
    Seitz s = Seitz_Identity();
    auto r = rot.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s(i, j) = *r++;
    auto v = t.begin();
    for (int i = 1; i <= 3; ++i) s(i, 4) = *v++;
    return s;
}

}  // namespace Irvenna::Testing

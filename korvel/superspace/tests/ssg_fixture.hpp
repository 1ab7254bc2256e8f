// Operators and groups of the superspace tests, written as symbols.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "superspace/superspace_groups.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS::Testing {

// The operator of a symbol of order n (5 for a (3+1)D group).
inline SSG_Operator_Type Op(const std::string& symbol, std::size_t n = 5) {
    SSG_Operator_Type op;
    op.Mat.resize(n, n);
    int time = 1;
    Get_SMat_From_SSymb(symbol, op.Mat, &time);
    EXPECT_FALSE(ERR_SSG) << symbol << ": " << ERR_SSG_Mess;
    op.Time = time;
    return op;
}

// The group of the generators; the reduced set is the whole list.
inline SuperSpaceGroup_Type Group(std::initializer_list<const char*> generators, std::size_t n = 5) {
    std::vector<SSG_Operator_Type> gen;
    for (const char* g : generators) gen.push_back(Op(g, n));
    SuperSpaceGroup_Type ssg;
    std::ostringstream out;
    Set_SSG_From_Gen(int(gen.size()), gen, ssg, nullptr, out);
    EXPECT_FALSE(ERR_SSG) << ERR_SSG_Mess;
    ssg.NumOps = ssg.Multip;
    return ssg;
}

inline bool Same(const SSG_Operator_Type& a, const SSG_Operator_Type& b) {
    return a.Time == b.Time && LTCX_Rational::Rational_Matrix_EQ(a.Mat, b.Mat);
}

inline LTCX_Rational::Rational R(std::int64_t n, std::int64_t d = 1) { return {n, d}; }

}  // namespace Korvel::KV_SUPERSPACEGROUPS::Testing

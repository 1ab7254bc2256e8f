/*
 * Runs the little-group calculation once for P n m a and prints the group report and listing from
 * one stream.
 */
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include "irvenna/little_group.hpp"
TEST(Smoke, Pnma) {
    auto st = std::make_unique<Irvenna::Irvenna_State>();
    std::ostringstream out;
    st->Run_Output = &out;
    ASSERT_TRUE(Irvenna::Calc_Irreps_Gk(*st, out, {0.5f, 0.f, 0.f}, "X", "P n m a", false)) << st->ERR_Irvenna_Mess;
    std::cout << out.str();
}

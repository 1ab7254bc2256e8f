#include <gtest/gtest.h>

#include "valdris/percolation.hpp"
#include "landscapes.hpp"

using namespace LTCX_Percolation;

TEST(Percolation, Placeholder) { SUCCEED(); }

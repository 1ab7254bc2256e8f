/*
 * Checks how site symmetry constrains a symmetric tensor of six components, ordered 11, 22, 33,
 * 12, 13, 23. Get_Site_Tensor_Constraints updates the tensor, refinement codes, multipliers and
 * code counter in place, and leaves a letter pattern in the global Site_Tensor_Code_Text, which
 * describes the latest call. The tests go from hand-worked sites, through code numbering and a
 * stabiliser given by the caller, to a reference table where each constrained tensor is also
 * rotated by the site's own operators.
 */
#include "crystal/site_tensors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Atom_Lists;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

using Test_Fixtures::Group;

// Six different non-zero values, so a component that gets tied or zeroed shows up as a changed
// number.
const std::array<float, 6> Generic{1.0f, 2.0f, 3.0f, 0.4f, 0.5f, 0.6f};

}  // namespace

TEST(SiteTensorConstraints, CasesOfTypicalSites) {
    struct Case {
        const char* group;
        Vec3<float> x;
        const char* text;
        std::array<float, 6> tensor;  // the generic tensor once constrained
        // Tied components share the code of the first of them, and 0 marks one that symmetry fixes
        // at zero: 1 1 3 1 0 0 for P 3 leaves two free parameters.
        std::array<int, 6> codes;
        // Factor from the shared parameter to the component: in P 4 2 2, T23 = -1 * 0.5 = -0.5,
        // while T13 with the same code 5 keeps +0.5.
        std::array<float, 6> mult;
    };
    const Case cases[] = {
        // General position: nothing changes.
        {"P 1", {0.1f, 0.2f, 0.3f}, "abcdef", Generic, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
        {"F m -3 m", {0, 0, 0}, "aaa000", {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        {"P 4", {0, 0, 0.3f}, "aac000", {1, 1, 3, 0, 0, 0}, {1, 1, 3, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        // On hexagonal axes a threefold axis along c ties T12 to T11 / 2.
        {"P 3", {0, 0, 0.3f}, "aaca00", {1, 1, 3, 0.5f, 0, 0}, {1, 1, 3, 1, 0, 0}, {1, 1, 1, 0.5f, 0, 0}},
        {"P 2", {0, 0.3f, 0}, "abc0e0", {1, 2, 3, 0, 0.5f, 0}, {1, 2, 3, 0, 5, 0}, {1, 1, 1, 0, 1, 0}},
        {"P 1 1 2", {0, 0, 0.3f}, "abcd00", {1, 2, 3, 0.4f, 0, 0}, {1, 2, 3, 4, 0, 0}, {1, 1, 1, 1, 0, 0}},
        {"P 2 1 3",
         {0.1f, 0.1f, 0.1f},
         "aaaddd",
         {1, 1, 1, 0.4f, 0.4f, 0.4f},
         {1, 1, 1, 4, 4, 4},
         {1, 1, 1, 1, 1, 1}},
        // A twofold axis along [110] of a tetragonal cell: T13 = -T23.
        {"P 4 2 2",
         {0.2f, 0.2f, 0.0f},
         "aacdee",
         {1, 1, 3, 0.4f, 0.5f, -0.5f},
         {1, 1, 3, 4, 5, 5},
         {1, 1, 1, 1, 1, -1}},
    };
    for (const auto& c : cases) {
        const Space_Group_Type g = Group(c.group);
        auto t = Generic;
        std::array<int, 6> codes{1, 2, 3, 4, 5, 6};
        std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
        // The codes 1 to 6 are already given out, so no call in this loop may draw a new one.
        int counter = 6;
        ASSERT_TRUE(Get_Site_Tensor_Constraints(c.x, t, g, counter, codes, mult)) << c.group;
        EXPECT_EQ(Site_Tensor_Code_Text, c.text) << c.group;
        EXPECT_EQ(codes, c.codes) << c.group;
        EXPECT_EQ(mult, c.mult) << c.group;
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(t[i], c.tensor[i]) << c.group << " component " << i;
        EXPECT_EQ(counter, 6) << c.group;
    }
}

TEST(SiteTensorConstraints, NewCodesComeFromTheCounterAndTheListing) {
    const Space_Group_Type g = Group("P 4");
    auto t = Generic;
    // A zero code with a non-zero multiplier asks for a new number; component 23 already has 7 and
    // draws none, so four numbers are taken from the counter.
    std::array<int, 6> codes{0, 0, 0, 0, 0, 7};
    std::array<float, 6> mult{1, 1, 1, 0, 1, 1};  // component 12 is not to be refined
    int counter = 10;
    std::ostringstream out;
    ASSERT_TRUE(
        Get_Site_Tensor_Constraints({0, 0, 0.3f}, t, g, counter, codes, mult, {std::nullopt, {}, &out}));
    // Components 11, 22, 33, 13 got 11, 12, 13, 14; the fourfold ties 22 to 11.
    EXPECT_EQ(counter, 14);
    // Numbers 12 and 14 were drawn but dropped by the constraints; the counter is not wound back,
    // so the surviving codes have gaps.
    EXPECT_EQ(codes, (std::array<int, 6>{11, 11, 13, 0, 0, 0}));
    // The stabiliser of 0,0,z in P4 has four operators: TOT = 4 diag(15,15,11).
    EXPECT_EQ(out.str(),
              "     Codes on TensVal       :     11   11   13    0    0    0\n"
              "     Codes and multipliers:  a a c 0 0 0   1.000  1.000  1.000  0.000  0.000  0.000\n"
              "     Tensor_TOT matrix:  \n"
              "                           60.0000      0.0000      0.0000\n"
              "                            0.0000     60.0000      0.0000\n"
              "                            0.0000      0.0000     44.0000\n");
}

TEST(SiteTensorConstraints, GivenStabiliserIsUsedAndCheckedAgainstTheGroup) {
    const Space_Group_Type g = Group("P 4");
    auto t = Generic;
    std::array<int, 6> codes{1, 2, 3, 4, 5, 6};
    std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
    int counter = 6;
    // Only the identity: the site is treated as general whatever x is.
    const std::array<int, 1> identity{1};
    // The origin lies on the fourfold axis, so a stabiliser worked out from x would give ties; the
    // pattern abcdef proves the given list was used.
    ASSERT_TRUE(Get_Site_Tensor_Constraints({0, 0, 0}, t, g, counter, codes, mult, {1, identity}));
    EXPECT_EQ(Site_Tensor_Code_Text, "abcdef");
    // P 4 has four operators, so number 9 is out of range.
    const std::array<int, 2> bad{1, 9};
    EXPECT_FALSE(Get_Site_Tensor_Constraints({0, 0, 0}, t, g, counter, codes, mult, {2, bad}));
    EXPECT_TRUE(ERR_Atoms);
    // The first call left the general tensor as it was, and the refused one must not alter it
    // either.
    EXPECT_EQ(t, Generic);
    Init_Err_Atoms();
}

// Every special position of the Wyckoff table: the constrained tensor is
// invariant under the stabiliser and has as many independent components as
// python3-cctbx finds (tools/gen_site_tensor_reference.py).
TEST(SiteTensorConstraints, EveryWyckoffPositionAgreesWithCctbx) {
    const auto rows = Test_Fixtures::Reference_Rows("site_tensor_reference.txt");
    ASSERT_FALSE(rows.empty()) << "site_tensor_reference.txt";
    // A fixed seed repeats the same tensors on each run, so a reported site can be reproduced.
    std::mt19937 rng(2027);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::string group_key;
    Space_Group_Type g;
    int n_sites = 0, n_bad = 0;
    std::ostringstream bad;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 6u);
        const std::string line = f[0] + "|" + f[1];
        // The group is rebuilt only when the key changes, which saves work when rows of one group
        // follow each other.
        if (f[0] != group_key) {
            group_key = f[0];
            g = Group(group_key.c_str());
        }
        const Vec3<float> x{std::stof(f[2]), std::stof(f[3]), std::stof(f[4])};
        const int expected = std::stoi(f[5]);
        std::array<float, 6> t;
        for (auto& v : t) v = u(rng);
        std::array<int, 6> codes{1, 2, 3, 4, 5, 6};
        std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
        int counter = 6, order = 0;
        ASSERT_TRUE(Get_Site_Tensor_Constraints(x, t, g, counter, codes, mult)) << line;
        ++n_sites;
        // Distinct non-zero codes are the free parameters: 1 1 3 1 0 0 counts as 2.
        std::set<int> independent;
        for (int c : codes)
            if (c != 0) independent.insert(c);
        // Invariance R T R^T = T under every operator of the stabiliser.
        std::array<int, 48> ops{};
        // A site stabiliser is a crystallographic point group, which has at most 48 operators.
        std::array<Vec3<float>, 48> shifts{};
        LTCX_Crystallographic_Symmetry::Get_Stabilizer(x, g, order, ops, shifts);
        const float m[3][3] = {{t[0], t[3], t[4]}, {t[3], t[1], t[5]}, {t[4], t[5], t[2]}};
        float worst = 0.0f;
        for (int k = 0; k < order; ++k) {
            // Operator numbers start at 1, hence the shift; translations do not act on a tensor,
            // so the rotation is enough.
            const auto& r = g.SymOp[std::size_t(ops[std::size_t(k)] - 1)].Rotation;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    float s = 0.0f;
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q) s += float(r[i][p]) * m[p][q] * float(r[j][q]);
                    worst = std::max(worst, std::fabs(s - m[i][j]));
                }
        }
        // Bad sites are collected rather than asserted, so one run lists them all.
        if (int(independent.size()) != expected || worst > 1.0e-5f) {
            ++n_bad;
            bad << line << " -> " << Site_Tensor_Code_Text << " (" << independent.size()
                << " independent, invariance error " << worst << ")\n";
        }
    }
    // Guards against a shortened table, which would otherwise pass with few sites tested.
    EXPECT_GT(n_sites, 1700);
    EXPECT_EQ(n_bad, 0) << bad.str();
}

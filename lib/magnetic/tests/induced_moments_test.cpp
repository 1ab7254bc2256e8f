/*
 * Checks Set_Induced_Moments, which turns a field strength, a direction and an atom's six Chi
 * values into a moment left in SkR[0]. The direction is scaled by its Cartesian length in the
 * cell, and the moment is Chi times the scaled vector. The first test checks the printed field on
 * an empty list, then an atom whose result can be worked out by hand. The second starts from a
 * tensor that breaks the site's symmetry and works with the one found in the atom after the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Magnetic_Symmetry;
using LTCX_Atom_Lists::Magnetic_Atom_List_Type;

namespace {

using Mat = std::array<std::array<double, 3>, 3>;

Mat Chi_Matrix(const std::array<float, 6>& c) {
    // The six values run 11, 22, 33, 12, 13, 23, so c[3] fills both (0,1) and (1,0).
    return {{{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}}};
}

TEST(InducedMoments, FieldAndIsotropicTensor) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell));
    Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", spg);
    Magnetic_Atom_List_Type atoms;
    std::ostringstream empty;
    Set_Induced_Moments(cell, spg, 1.0f, {0, 0, 2}, atoms, &empty);
    // (0,0,2) is 10 Å long, so a unit field is (0,0,0.2) in crystal components.
    EXPECT_EQ(empty.str(), " => Applied Magnetic Field:   0.0000  0.0000  0.2000\n");

    LTCX_Atom_Lists::Allocate_Magnetic_Atom_List(1, atoms);
    atoms.Atom[0].X = {0.1234f, 0.3711f, 0.0417f};  // general position: nothing constrained
    atoms.Atom[0].Chi = {0.5f, 0.5f, 0.5f, 0, 0, 0};
    Set_Induced_Moments(cell, spg, 1.0f, {0, 0, 2}, atoms);
    EXPECT_NEAR(atoms.Atom[0].SkR[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(atoms.Atom[0].SkR[0][1], 0.0f, 1e-6f);
    // Chi33 times the field: 0.5 * 0.2 = 0.1.
    EXPECT_NEAR(atoms.Atom[0].SkR[0][2], 0.1f, 1e-6f);
    EXPECT_EQ(atoms.Atom[0].SkI[0], (Vec3<float>{0, 0, 0}));
}

// On the four-fold axis of P4/mmm the tensor must commute with the site's
// point group: R·Chi·Rᵀ = Chi for every operator fixing the site.
TEST(InducedMoments, UniaxialSiteConstrainsTheTensor) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 6}, {90, 90, 90}, cell));
    Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 4/m m m", spg);
    Magnetic_Atom_List_Type atoms;
    LTCX_Atom_Lists::Allocate_Magnetic_Atom_List(1, atoms);
    atoms.Atom[0].X = {0, 0, 0};
    // 1.0 against 2.0 on the diagonal and the non-zero off-diagonal values are forbidden on this
    // axis, so the checks below hold only if the call rewrites Chi in place.
    atoms.Atom[0].Chi = {1.0f, 2.0f, 3.0f, 0.4f, 0.5f, 0.6f};
    const Vec3<float> dir = {1, 1, 1};
    Set_Induced_Moments(cell, spg, 2.0f, dir, atoms);
    const Mat chi = Chi_Matrix(atoms.Atom[0].Chi);
    EXPECT_NEAR(chi[0][0], chi[1][1], 1e-6);
    for (int k = 0; k < spg.Multiplicity; ++k) {
        const auto& r = spg.SymOp[k].Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double v = 0;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) v += r[i][a] * chi[a][b] * r[j][b];
                EXPECT_NEAR(v, chi[i][j], 1e-6) << "operator " << k + 1;
            }
    }
    // M = Chi·H with H of Cartesian length 2.
    const double l = std::sqrt(16.0 + 16.0 + 36.0);
    // The length is sqrt(68) = 8.246, so each component is 2 / 8.246 = 0.2425.
    const double h[3] = {2.0 / l, 2.0 / l, 2.0 / l};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(atoms.Atom[0].SkR[0][i], chi[i][0] * h[0] + chi[i][1] * h[1] + chi[i][2] * h[2], 1e-5);
}

}  // namespace

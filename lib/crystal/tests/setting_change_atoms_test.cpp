#include "crystal/setting_change_atoms.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "math/math_3d.hpp"
#include "math/math_general.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/t_subgroups.hpp"
#include "test_fixtures.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Atom_Lists::Atom_Images_List_Type;
using LTCX_Atom_Lists::Atom_Images_Type;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

const Mat3<float> Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

using Test_Fixtures::Group;

Atom_Images_List_Type Images(const Space_Group_Type& g, const Atom_List_Type& asym) {
    Cell_Type cell;
    Set_Crystal_Cell({6, 7, 8}, {90, 90, 90}, cell);
    Atom_Images_List_Type images;
    LTCX_Atom_Lists::Write_Atoms_Conventional_Cell(g, cell, asym, images);
    return images;
}

// One atom given by its images, labelled root_1, root_2, ...
Atom_Images_List_Type One_Atom(const std::string& root, const std::vector<Vec3<float>>& xs) {
    Atom_Images_List_Type images;
    images.N_Atoms = 1;
    Atom_Images_Type a;
    for (std::size_t k = 0; k < xs.size(); ++k) {
        a.Image_Label.push_back(root + "_" + std::to_string(k + 1));
        a.Image_X.push_back(xs[k]);
    }
    a.N_Images = int(xs.size());
    images.Atom.push_back(a);
    return images;
}

int Cell_Content(const Atom_List_Type& atoms) {
    int n = 0;
    for (const auto& a : atoms.Atom) n += a.Mult;
    return n;
}

// Runs f in a fresh folder, so that a file of fixed name cannot collide.
template <class F>
void In_Fresh_Folder(F f) {
    const auto old = std::filesystem::current_path();
    const auto dir =
        LTCX_Testing::Process_Scratch() / ("korvel_setting_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    f();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

}  // namespace

TEST(ChangeSettingSG, IdentityGivesEachAtomBackOnce) {
    const Space_Group_Type g = Group("P 4/m m m");
    const auto asym =
        Test_Fixtures::Atoms({{"Fe1", {0, 0, 0}}, {"O1", {0.5f, 0, 0.25f}}, {"C1", {0.1f, 0.2f, 0.3f}}});
    const auto images = Images(g, asym);
    Atom_List_Type out;
    ASSERT_TRUE(Change_Setting_SG(g, images, Identity, {0, 0, 0}, out));
    ASSERT_EQ(out.N_Atoms, 3);
    const int mult[] = {1, 4, 16};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out.Atom[std::size_t(k)].Label, asym.Atom[std::size_t(k)].Label);
        EXPECT_EQ(out.Atom[std::size_t(k)].Mult, mult[k]);
        EXPECT_EQ(out.Atom[std::size_t(k)].Mult, images.Atom[std::size_t(k)].N_Images);
        EXPECT_FLOAT_EQ(out.Atom[std::size_t(k)].Occ, float(mult[k]) / 16.0f);
    }
    EXPECT_EQ(out.Atom[1].X, (Vec3<float>{0.5f, 0, 0.25f}));
}

// A doubled c axis: every old image gives z/2 and z/2 + 1/2; in P 1 each is
// an atom of its own, and the cell holds twice the atoms.
TEST(ChangeSettingSG, DoubledCellAndMatrixKinds) {
    const Space_Group_Type g = Group("P 2/m");
    const auto asym = Test_Fixtures::Atoms({{"Fe_1", {0.1f, 0.2f, 0.3f}}, {"O", {0, 0.5f, 0}}});
    const auto images = Images(g, asym);
    const Mat3<float> p{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
    Atom_List_Type out;
    ASSERT_TRUE(Change_Setting_SG(Group("P 1"), images, p, {0, 0, 0}, out, "IT"));
    ASSERT_EQ(out.N_Atoms, 2 * (4 + 1));
    EXPECT_EQ(Cell_Content(out), 2 * (4 + 1));
    EXPECT_EQ(out.Atom[0].Label, "Fe");
    EXPECT_EQ(out.Atom[1].Label, "Fea");
    EXPECT_NEAR(out.Atom[0].X[2], 0.15f, 1e-6f);
    std::vector<float> zs;
    for (int k = 0; k < 8; ++k) zs.push_back(out.Atom[std::size_t(k)].X[2]);
    for (float z : {0.15f, 0.65f, 0.35f, 0.85f})
        EXPECT_TRUE(std::any_of(zs.begin(), zs.end(), [z](float v) { return std::fabs(v - z) < 1e-5f; }))
            << z;

    // "It" is not the International Tables kind: the matrix is transposed.
    const Mat3<float> shear{{{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}};  // rows: a, b, a + c
    Atom_List_Type by_rows, by_columns;
    ASSERT_TRUE(Change_Setting_SG(Group("P 1"), images, shear, {0, 0, 0}, by_rows, "It"));
    Mat3<float> columns{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) columns[i][j] = shear[j][i];
    ASSERT_TRUE(Change_Setting_SG(Group("P 1"), images, columns, {0, 0, 0}, by_columns, "IT"));
    ASSERT_EQ(by_rows.N_Atoms, by_columns.N_Atoms);
    for (int k = 0; k < by_rows.N_Atoms; ++k)
        EXPECT_EQ(by_rows.Atom[std::size_t(k)].X, by_columns.Atom[std::size_t(k)].X);
    // x' = x - z: Fe at (0.1, 0.2, 0.3) goes to (0.8, 0.2, 0.3).
    EXPECT_NEAR(by_rows.Atom[0].X[0], 0.8f, 1e-5f);
}

// Going down to each translationengleiche subgroup keeps the cell content.
TEST(ChangeSettingSG, SubgroupsKeepTheCellContent) {
    const Space_Group_Type g = Group("P 4/m m m");
    const auto asym = Test_Fixtures::Atoms({{"A_1", {0, 0, 0}},
                                            {"B_1", {0.5f, 0.5f, 0.5f}},
                                            {"C_1", {0.2f, 0.2f, 0}},
                                            {"D_1", {0.13f, 0.27f, 0.39f}}});
    const auto images = Images(g, asym);
    int total = 0;
    for (const auto& a : images.Atom) total += a.N_Images;
    std::vector<Space_Group_Type> subgroups(64);
    int n_sub = 0;
    LTCX_Crystallographic_Symmetry::Get_T_Subgroups(g, subgroups, n_sub);
    ASSERT_GT(n_sub, 10);
    for (int s = 0; s < n_sub; ++s) {
        Atom_List_Type out;
        ASSERT_TRUE(Change_Setting_SG(subgroups[std::size_t(s)], images, Identity, {0, 0, 0}, out));
        EXPECT_EQ(Cell_Content(out), total) << subgroups[std::size_t(s)].Hall_Symbol;
    }
}

TEST(ChangeSettingSG, SplitLabelsCycleThroughTheAlphabet) {
    std::vector<Vec3<float>> xs;
    for (int k = 0; k < 28; ++k) xs.push_back({0.01f * float(k + 1), 0.5f, 0.5f});
    const auto images = One_Atom("Mn", xs);
    Atom_List_Type out;
    ASSERT_TRUE(Change_Setting_SG(Group("P 1"), images, Identity, {0, 0, 0}, out));
    ASSERT_EQ(out.N_Atoms, 28);
    EXPECT_EQ(out.Atom[0].Label, "Mn");
    EXPECT_EQ(out.Atom[1].Label, "Mna");
    EXPECT_EQ(out.Atom[26].Label, "Mnz");
    EXPECT_EQ(out.Atom[27].Label, "Mna");
}

// A new cell a third of the old one maps three images onto one point: the
// work list must hold them all (it was sized for two).
TEST(ChangeSettingSG, SmallerNewCellKeepsItsRoom) {
    const auto images = One_Atom(
        "Cu", {{0.2f, 0.3f, 0.1f}, {0.2f, 0.3f, 0.1f + 1.0f / 3.0f}, {0.2f, 0.3f, 0.1f + 2.0f / 3.0f}});
    const Mat3<float> p{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1.0f / 3.0f}}};
    Atom_List_Type out;
    ASSERT_TRUE(Change_Setting_SG(Group("P 1"), images, p, {0, 0, 0}, out, "IT"));
    ASSERT_EQ(out.N_Atoms, 1);
    EXPECT_EQ(out.Atom[0].Mult, 1);
    EXPECT_NEAR(out.Atom[0].X[2], 0.3f, 1e-4f);
}

TEST(ChangeSettingSG, ErrorsAndDebugFile) {
    const Space_Group_Type g = Group("P 1");
    const auto images = Images(g, Test_Fixtures::Atoms({{"Fe_1", {0.1f, 0.2f, 0.3f}}}));
    In_Fresh_Folder([&] {
        Atom_List_Type out;
        const Mat3<float> singular{{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}};
        EXPECT_FALSE(Change_Setting_SG(g, images, singular, {0, 0, 0}, out, std::nullopt, true));
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_Geometry_Mess), "Inversion Matrix Failed on: Change_Setting_SG");
        EXPECT_EQ(out.N_Atoms, 0);
        EXPECT_FALSE(std::filesystem::exists("similar_debug.lis"));
        Init_Err_Geometry();

        EXPECT_FALSE(Change_Setting_SG(g, Atom_Images_List_Type{}, Identity, {0, 0, 0}, out));
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_Geometry_Mess), " Error allocating PL for        0 values");
        Init_Err_Geometry();

        ASSERT_TRUE(Change_Setting_SG(g, images, Identity, {0, 0, 0}, out, std::nullopt, false));
        EXPECT_FALSE(std::filesystem::exists("similar_debug.lis"));  // only when asked for
        ASSERT_TRUE(Change_Setting_SG(g, images, Identity, {0, 0, 0}, out, std::nullopt, true));
        std::ifstream in("similar_debug.lis");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text,
                  "  Debugging SIMILAR calculations  \n  ============================== \n\n"
                  "   1  Atom: Fe                   at (  0.1000  0.2000  0.3000) trasform to (  0.1000  "
                  "0.2000  0.3000)\n");
    });
}

TEST(TransformPointList, DistinctPositionsLabelledInOrder) {
    Point_List_Type points;
    int status = 0;
    Allocate_Point_List(3, points, status);
    points.N_Points = 3;
    points.Label = {"Fe1", "O1", "O2"};
    points.X = {{0.1f, 0.2f, 0.3f}, {1.1f, 0.2f, 0.3f}, {0.5f, -0.5f, 0.25f}};
    Point_List_Type out;  // no room given: the list grows
    int ifail = -1;
    Transform_Point_List(Identity, {0, 0, 0}, points, out, ifail);
    EXPECT_EQ(ifail, 0);
    // O1 is Fe1 one cell further, another atom on the same site (a mixed
    // site): kept, as every point is.
    ASSERT_EQ(out.N_Points, 3);
    EXPECT_EQ(out.Label[0], "Fe1_1");
    EXPECT_EQ(out.Label[1], "O1_2");
    EXPECT_NEAR(out.X[1][0], 0.1f, 1e-6f);
    EXPECT_EQ(out.Label[2], "O2_3");
    EXPECT_NEAR(out.X[2][1], 0.5f, 1e-6f);

    // Rows a, b, 2c: the doubled cell holds each point twice.
    const Mat3<float> doubled{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
    Transform_Point_List(doubled, {0, 0, 0}, points, out, ifail);
    EXPECT_EQ(out.N_Points, 6);
    Transform_Point_List(Mat3<float>{}, {0, 0, 0}, points, out, ifail);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(out.N_Points, 6);
    LTCX_Math_3D::Init_Err_Math3D();
}

// The images of each point in a larger cell, against the orbit worked by
// hand: x' = (M^-1)^T x for the translations 0 and a, which are the cosets
// of the old lattice over the new one (volume 2 in both cells below). A
// split site (two atoms 8e-4 apart) and a site 4e-4 off the centre of
// symmetry at 0 (its inverse image 8e-4 away, listed as a point of its own)
// keep every image: none is merged with another point's.
TEST(TransformPointList, EachPointsImagesAgainstItsOrbitByHand) {
    struct Case {
        const char* what;
        Mat3<float> rows;  // the new basis vectors in the old basis
        Vec3<float> x;
        std::vector<Vec3<float>> images;
    };
    const float e = 4e-4f;
    const Mat3<float> a2{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, c_cell{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    // a2: (x/2, y, z) and ((x+1)/2, y, z); c_cell: ((x+y)/2, (y-x)/2, z) and that plus (1/2, -1/2, 0).
    const Case cases[] = {
        {"splitA", a2, {0.1f, 0.2f, 0.3f}, {{0.05f, 0.2f, 0.3f}, {0.55f, 0.2f, 0.3f}}},
        {"splitB", a2, {0.1008f, 0.2f, 0.3f}, {{0.0504f, 0.2f, 0.3f}, {0.5504f, 0.2f, 0.3f}}},
        {"near0", a2, {e, 0.25f, 0.25f}, {{e / 2, 0.25f, 0.25f}, {0.5f + e / 2, 0.25f, 0.25f}}},
        {"inverse", a2, {-e, 0.75f, 0.75f}, {{1 - e / 2, 0.75f, 0.75f}, {0.5f - e / 2, 0.75f, 0.75f}}},
        {"cSplitA", c_cell, {0.1f, 0.2f, 0.3f}, {{0.15f, 0.05f, 0.3f}, {0.65f, 0.55f, 0.3f}}},
        {"cSplitB", c_cell, {0.1008f, 0.2f, 0.3f}, {{0.1504f, 0.0496f, 0.3f}, {0.6504f, 0.5496f, 0.3f}}},
    };
    // Under the tolerance a caller of the symmetry routines sets (the sites'
    // 1e-3) as under the default: the merging never rests on it.
    for (const bool site_tolerance : {false, true})
    for (const Mat3<float>& m : {a2, c_cell}) {
        std::optional<LTCX_Math_General::Scoped_Epsg> tolerance;
        if (site_tolerance) tolerance.emplace(LTCX_Crystallographic_Symmetry::Site_Tolerance);
        Point_List_Type points;
        for (const Case& c : cases)
            if (c.rows == m) points.Label.push_back(c.what), points.X.push_back(c.x);
        points.N_Points = int(points.X.size());
        Point_List_Type out;
        int ifail = -1;
        Transform_Point_List(m, {0, 0, 0}, points, out, ifail);
        ASSERT_EQ(ifail, 0);
        ASSERT_EQ(out.N_Points, 2 * points.N_Points);  // two images of each, none merged
        int k = 0;
        for (const Case& c : cases) {
            if (!(c.rows == m)) continue;
            for (const Vec3<float>& want : c.images) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(out.X[std::size_t(k)][i], want[i], 2e-6f) << c.what << " image " << k << " axis " << i;
                EXPECT_EQ(out.Label[std::size_t(k)].rfind(std::string(c.what) + "_", 0), 0u)
                    << out.Label[std::size_t(k)];
                ++k;
            }
        }
    }
}

TEST(SetPointOrbits, NumbersOrbitsInOrderOfTheirFirstPoint) {
    Point_List_Type points;
    int status = 0;
    Allocate_Point_List(4, points, status);
    points.N_Points = 4;
    points.X = {{0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}, {-0.1f, -0.2f, -0.3f}, {0.6f, 0.7f, 0.8f}};
    ASSERT_TRUE(Set_Point_Orbits(Group("I -1"), points));
    // I -1: x and -x are one orbit, and so are positions a centring apart.
    EXPECT_EQ(points.Orbit, (std::vector<int>{1, 2, 1, 1}));
    points.N_Points = 5;  // more than the list holds
    EXPECT_FALSE(Set_Point_Orbits(Group("I -1"), points));
    int ifail = 0;
    Point_List_Type out;
    Transform_Point_List(Identity, {0, 0, 0}, points, out, ifail);
    EXPECT_EQ(ifail, 2);
    auto images = One_Atom("Fe", {{0, 0, 0}});
    images.Atom[0].N_Images = 2;
    Atom_List_Type atoms;
    EXPECT_FALSE(Change_Setting_SG(Group("P 1"), images, Identity, {0, 0, 0}, atoms));
    EXPECT_TRUE(ERR_Geometry);
    Init_Err_Geometry();
}

// A site written to four decimals near a special position splits, counts
// and weighs in the new setting as the exact site does: same atoms, same
// Mult and Occ, in the group and in each of its translationengleiche
// subgroups (graphite's 2c written 0.3333, 0.6667 was counted 6 times).
TEST(ChangeSettingSG, RoundedSpecialSitesCountAsTheExactOnes) {
    struct Case {
        const char* group;
        Vec3<float> rounded, exact;
    };
    const Case cases[] = {
        {"P 63/m m c", {0.3333f, 0.6667f, 0.25f}, {1 / 3.0f, 2 / 3.0f, 0.25f}},
        {"P 63/m m c", {0.3333f, 0.6667f, 0.0621f}, {1 / 3.0f, 2 / 3.0f, 0.0621f}},
        {"P 63/m m c", {0.1234f, 0.2469f, 0.25f}, {0.12345f, 0.2469f, 0.25f}},
        {"P -3 m 1", {0.3333f, 0.6667f, 0.2194f}, {1 / 3.0f, 2 / 3.0f, 0.2194f}},
        {"R -3 m", {0.5f, 0.5f, 0.1667f}, {0.5f, 0.5f, 1 / 6.0f}},
        {"F d -3 m:2", {0.2625f, 0.2625f, 0.2625f}, {0.2625f, 0.2625f, 0.2625f}},
        {"C 1 2/c 1", {0.0f, 0.1234f, 0.25f}, {0.0f, 0.1234f, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.rounded[1]));
        const Space_Group_Type g = Group(c.group);
        std::vector<Space_Group_Type> groups(64);
        int n_sub = 0;
        LTCX_Crystallographic_Symmetry::Get_T_Subgroups(g, groups, n_sub);
        groups.resize(std::size_t(std::max(n_sub, 0)));
        groups.insert(groups.begin(), g);
        const auto rounded = Images(g, Test_Fixtures::Atoms({{"C_1", c.rounded}}));
        const auto exact = Images(g, Test_Fixtures::Atoms({{"C_1", c.exact}}));
        for (const auto& h : groups) {
            Atom_List_Type r, e;
            ASSERT_TRUE(Change_Setting_SG(h, rounded, Identity, {0, 0, 0}, r));
            ASSERT_TRUE(Change_Setting_SG(h, exact, Identity, {0, 0, 0}, e));
            ASSERT_EQ(r.N_Atoms, e.N_Atoms) << h.Hall_Symbol;
            for (int k = 0; k < r.N_Atoms; ++k) {
                EXPECT_EQ(r.Atom[std::size_t(k)].Mult, e.Atom[std::size_t(k)].Mult) << h.Hall_Symbol;
                EXPECT_FLOAT_EQ(r.Atom[std::size_t(k)].Occ, e.Atom[std::size_t(k)].Occ) << h.Hall_Symbol;
            }
            EXPECT_EQ(Cell_Content(r), rounded.Atom[0].N_Images) << h.Hall_Symbol;
        }
    }
}

// The scene model: quaternion identities, element defaults, the frame
// (cell, box, group), atoms with their orbits and flattened lists, bonds.
#include "vistaro/scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/recording_kit.hpp"

using namespace Vistaro;

namespace {
struct Scene : ::testing::Test {
    LTCX_UI::Recording_Kit kit;
    Viewer_State s{kit};
};

std::vector<LTCX_UI::Flat_Primitive> Spheres(const Viewer_State& s, List_Id id) {
    std::vector<LTCX_UI::Flat_Primitive> out;
    for (auto& p : LTCX_UI::Flatten_Model(s.kit->Model(), id))
        if (p.op == LTCX_UI::Model_Op::Sphere) out.push_back(p);
    return out;
}
}  // namespace

TEST(Quaternion, IdentitiesAndZeroAxis) {
    EXPECT_EQ(Quat_From_Axis(30, {0, 0, 0}), (Quaternion{1, 0, 0, 0}));
    double angle;
    Vec3<double> axis;
    Quat_To_Axis({1, 0, 0, 0}, angle, axis);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(axis, (Vec3<double>{0, 0, 0}));
    // Two quarter turns about z are a half turn; the matrix turns x onto -x.
    auto q = Quat_From_Axis(90, {0, 0, 2});
    auto h = Quat_Product(q, q);
    Quat_To_Axis(h, angle, axis);
    EXPECT_NEAR(angle, 180, 1e-9);
    EXPECT_NEAR(axis[2], 1, 1e-9);
    auto m = Quat_To_Matrix(q);  // column order: first column is the image of x, here y
    EXPECT_NEAR(m[0], 0, 1e-12);
    EXPECT_NEAR(m[1], 1, 1e-12);
    EXPECT_NEAR(m[4], -1, 1e-12);
}

TEST(ElementDefaults, SpellingsAndMissing) {
    EXPECT_EQ(Element_Colour("Fe"), (Colour{0.62f, 0.31f, 0.01f, 1}));
    EXPECT_EQ(Element_Colour("FE"), Element_Colour("Fe"));
    EXPECT_EQ(Element_Radius("RB"), 1.7f);
    EXPECT_EQ(Element_Radius("O "), 1.26f);
    for (const char* bad : {"fe", "h ", "D ", "Xx", "  "}) {
        EXPECT_EQ(Element_Colour(bad), (Colour{0.5f, 0.5f, 0.5f, 1})) << bad;
        EXPECT_EQ(Element_Radius(bad), 1.0f) << bad;
    }
    EXPECT_EQ(Element_Radius("H"), 0.37f);  // a bare "H" is "H "
    EXPECT_NE(Element_Radius("He"), Element_Radius("H "));
}

TEST_F(Scene, CellBoxAndCentre) {
    Set_Cell(s, 3, 3, 5, 90, 90, 120);
    auto b = Frac_To_Cart(s, {0, 1, 0});
    EXPECT_NEAR(b[0], -1.5, 1e-5);
    EXPECT_NEAR(b[1], 2.598076, 1e-5);
    EXPECT_NEAR(b[2], 0, 1e-5);
    Set_Cell(s, 4, 4, 4, 90, 90, 90);
    EXPECT_NEAR(s.cell->volume, 64, 1e-4);
    EXPECT_NEAR(s.box_centre[0], 2, 1e-5);
    EXPECT_NEAR(s.box_centre[2], 2, 1e-5);
    EXPECT_NEAR(s.view_size, 5.2, 1e-5);
    EXPECT_NEAR(s.cell->moment_to_cart[1][1], 1, 1e-6);
    Set_Cell(s, 5, 5, 5, 0, 90, 90);  // refused, nothing changes
    EXPECT_EQ(s.cell->a, 4);
    EXPECT_TRUE(Point_In_Box(s, {1.15f, 0, 0}));
    EXPECT_FALSE(Point_In_Box(s, {1.1500001f, 0, 0}));
    EXPECT_FALSE(Point_In_Box(s, {std::nanf(""), 0, 0}));
    // The cell edges: twelve lines; with MULTIPLE one cell per whole cell of the box.
    auto edges = LTCX_UI::Flatten_Model(kit.Model(), s.cell->gl_list);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].points.size(), 24u);
    s.cell->multiple = true;
    struct Case { float lo, hi; std::size_t cells; };
    for (Case c : {Case{0, 3, 27}, Case{-0.15f, 1.15f, 1}, Case{0.2f, 0.8f, 0}}) {
        Set_Box_Limits(s, c.lo, c.hi, c.lo, c.hi, c.lo, c.hi);
        List_Id frame = kit.New_Model_List();
        kit.Begin_Model_List(frame);
        Draw_Cell(s);
        kit.End_Model_List();
        EXPECT_EQ(LTCX_UI::Flatten_Model(kit.Model(), frame).size(), c.cells) << c.hi;
    }
    Set_Box_Limits(s, 1, 0, 0, 1, 0, 1);
    EXPECT_FALSE(Point_In_Box(s, {0.5f, 0.5f, 0.5f}));
    // The axes marker: three arrows and the letters a, b, c.
    auto axes = LTCX_UI::Flatten_Model(kit.Model(), s.axes->gl_list);
    int letters = 0;
    for (auto& p : axes) letters += p.op == LTCX_UI::Model_Op::Text;
    EXPECT_EQ(letters, 3);
}

TEST_F(Scene, OrbitsAndMultiplicities) {
    ASSERT_TRUE(Set_Scene_Group(s, "P -1"));
    Add_Atom(s, "A", "Fe", {0.5f, 0.5f, 0.5f}, 0.5f, 1, false);
    Add_Atom(s, "B", "O", {0.1f, 0.2f, 0.3f}, 0.5f, 1, false);
    Add_Atom(s, "C", "O", {1.25f, -0.5f, 0.0f}, 0.5f, 1, false);
    EXPECT_EQ(s.atoms[0].multiplicity, 1);
    EXPECT_EQ(s.atoms[1].multiplicity, 2);
    EXPECT_EQ(s.atoms[2].xyz, (Vec3f{0.25f, 0.5f, 0.0f}));
    Atom_Change move;
    move.xyz = Vec3f{1.25f, -0.5f, 0.0f};
    Set_Atom(s, 3, move);
    EXPECT_EQ(s.atoms[2].xyz, (Vec3f{1.25f, -0.5f, 0.0f}));
    EXPECT_NEAR(s.atoms[2].orbit[0][0], 0.25f, 1e-6);
    // The origin's image at -x reduces to just below 1: still one position.
    ASSERT_TRUE(Set_Scene_Group(s, "P 1 21/c 1"));
    Add_Atom(s, "D", "O", {0, 0, 0}, 0.5f, 1, false);
    EXPECT_EQ(s.atoms[3].multiplicity, 2);
    // Near the fourfold axis of P 4 the images lie 0.00016 and 0.00024
    // apart: on the axis (1a) as a whole, never two of its four images.
    ASSERT_TRUE(Set_Scene_Group(s, "P 4"));
    struct Near_Axis { Vec3f x; int multiplicity; };
    for (const auto& c : {Near_Axis{{0.00008f, 0.00004f, 0.3f}, 1}, Near_Axis{{0.0006f, 0.0002f, 0.3f}, 4}}) {
        Add_Atom(s, "E", "O", c.x, 0.5f, 1, false);
        EXPECT_EQ(s.atoms.back().multiplicity, c.multiplicity) << c.x[0];
    }
    Reset_Scene_Group(s);
    EXPECT_EQ(s.space_group->Multiplicity, 1);
    Clear_Atoms(s);
    Add_Atom(s, "O1", "O", {0, 0, 0}, 0.5f, 1, false);
    EXPECT_EQ(s.atoms[0].orbit[0], (Vec3f{1e-4f, 1e-4f, 1e-4f}));
    // Default box, no cell: eight corners for the origin, once for the centre.
    EXPECT_EQ(Spheres(s, s.atoms[0].gl_list).size(), 8u);
    Add_Atom(s, "O2", "O", {0.5f, 0.5f, 0.5f}, 0.5f, 1, false);
    EXPECT_EQ(Spheres(s, s.atoms[1].gl_list).size(), 1u);
}

TEST_F(Scene, CombinedListAndHiding) {
    Set_Cell(s, 4, 4, 4, 90, 90, 90);
    Add_Atom(s, "Fe1", "Fe", {0.5f, 0.5f, 0.5f}, 0.5f, 2.0f, false);
    Add_Atom(s, "H1", "H", {0.25f, 0.5f, 0.5f}, 0.5f, 1, false);
    Add_Atom(s, "h2", "h", {0.75f, 0.5f, 0.5f}, 0.5f, 1, false);
    auto all = Spheres(s, s.atom_combined_list);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NEAR(all[0].origin[0], 2, 1e-6);
    // The drawn radius is 0.3 times the atom's: the unit sphere's radius by the scale.
    EXPECT_NEAR(all[0].a * all[0].transform[0], 0.6, 1e-6);
    EXPECT_EQ(all[0].material.ambient_diffuse, Element_Colour("Fe"));
    Set_Hydrogens_Hidden(s, true);
    EXPECT_EQ(Spheres(s, s.atom_combined_list).size(), 2u);  // "h" is no hydrogen
    Atom_Change hide;
    hide.nodisplay = true;
    Set_Atom(s, 1, hide);
    EXPECT_EQ(Spheres(s, s.atom_combined_list).size(), 1u);
    EXPECT_EQ(Atom_Names(s)[0], "Fe Fe1       ");
    EXPECT_EQ(Atom_Names(s).back(), "-New atom-   ");
    auto d = Get_Atom(s, 4);
    EXPECT_EQ(d.label, "???       ");
    EXPECT_EQ(d.multiplicity, 0);
    Remove_Atom(s, 2);
    Remove_Atom(s, 9);
    EXPECT_EQ(s.atoms.size(), 2u);
    bool found = false;
    EXPECT_EQ(Gather_Atoms_By_Symbol(s, "h", found).size(), 1u);
    EXPECT_TRUE(found);
    Gather_Atoms_By_Label(s, "Nope", found);
    EXPECT_FALSE(found);
}

TEST_F(Scene, PrimitiveSettings) {
    Set_Tessellation(s, 5);
    Set_Tessellation(s, 61);
    EXPECT_EQ(s.primitives.sphere_slices, 20);
    Set_Tessellation(s, 60);
    EXPECT_EQ(s.primitives.bond_slices, 60);
    EXPECT_EQ(s.primitives.bond_stacks, 1);
    Set_Coarse_Quality(s);
    EXPECT_EQ(s.primitives.bond_slices, 2);
    Set_Fine_Quality(s);
    EXPECT_EQ(s.primitives.arrow_slices, 60);
    Set_Head_Radius(s, 6);
    EXPECT_FLOAT_EQ(float(s.primitives.head_radius), 0.27f);
    Set_Head_Radius(s, 7);
    EXPECT_FLOAT_EQ(float(s.primitives.head_radius), 0.07f);
    Set_Head_Length(s, 95);
    EXPECT_FLOAT_EQ(float(s.primitives.shaft_length), 0.05f);
    Set_Head_Length(s, 96);
    EXPECT_FLOAT_EQ(float(s.primitives.shaft_length), 0.05f);
    double r, phi, eps;
    Vector_Angles({0, 0, 2}, r, phi, eps);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(phi, 0);
    EXPECT_NEAR(eps, 90, 1e-12);
    Vector_Angles({0, 0, 0}, r, phi, eps);
    EXPECT_EQ(eps, 90);
}

TEST_F(Scene, BondsLongerThanTheCellAreFound) {
    // A 2.5 A cubic cell with dmax 4: the shells at 2.5 and 3.54 A of an
    // atom with itself, each bond to a translated image listed from the home
    // position (both directions, as they are different bonds of it).
    Set_Cell(s, 2.5f, 2.5f, 2.5f, 90, 90, 90);
    Add_Atom(s, "X", "Cu", {0, 0, 0}, 0.5f, 1, false);
    ASSERT_TRUE(Add_Bond_Rule(s, {.from = "X",
                                  .to = "X",
                                  .dmin = 2.4f,
                                  .dmax = 4.0f,
                                  .radius = 1,
                                  .nodisplay = false,
                                  .by_species = false}));
    const auto& ends = s.bond_rules[0].segments.at(0).ends;
    std::size_t at_25 = 0, at_354 = 0;
    for (auto& e : ends) {
        double d = 2.5 * std::sqrt(std::pow(e[0] - e[3], 2) + std::pow(e[1] - e[4], 2) + std::pow(e[2] - e[5], 2));
        at_25 += std::abs(d - 2.5) < 1e-4;
        at_354 += std::abs(d - 2.5 * std::sqrt(2.0)) < 1e-4;
    }
    EXPECT_EQ(at_25, 6u);
    EXPECT_EQ(at_354, 12u);
    EXPECT_FALSE(Add_Bond_Rule(s, {.from = "X",
                                   .to = "Nope",
                                   .dmin = 0,
                                   .dmax = 3,
                                   .radius = 1,
                                   .nodisplay = false,
                                   .by_species = false}));
    EXPECT_EQ(Bond_Rule_Names(s).back(), "-New bond-            ");
}

TEST_F(Scene, RutileOctahedraAroundEveryTitanium) {
    Set_Cell(s, 4.594f, 4.594f, 2.959f, 90, 90, 90);
    ASSERT_TRUE(Set_Scene_Group(s, "P 42/m n m"));
    Add_Atom(s, "Ti1", "Ti", {0, 0, 0}, 0.5f, 1, false);
    Add_Atom(s, "O1", "O", {0.3053f, 0.3053f, 0}, 0.5f, 1, false);
    EXPECT_FALSE(Add_Poly_Rule(s, "Nope", false));
    EXPECT_FALSE(Add_Poly_Rule(s, "Ti1", false));  // no bonds yet
    ASSERT_TRUE(Add_Bond_Rule(s, {.from = "Ti",
                                  .to = "O",
                                  .dmin = 0,
                                  .dmax = 2.2f,
                                  .radius = 1,
                                  .nodisplay = false,
                                  .by_species = true}));
    EXPECT_FLOAT_EQ(s.conn_reach, 2.2f);
    ASSERT_TRUE(Add_Poly_Rule(s, "Ti1", false));
    const auto& p = s.poly_rules[0].polyhedra.at(0);
    ASSERT_EQ(p.centres.size(), 2u);
    for (const auto& v : p.vertices) EXPECT_EQ(v.size(), 6u);
    // An octahedron: 8 triangles per copy; every copy in the default box drawn.
    std::size_t triangles = 0;
    for (auto& q : LTCX_UI::Flatten_Model(kit.Model(), s.poly_combined_list))
        triangles += q.op == LTCX_UI::Model_Op::Triangles;
    // Ti at the 8 corners and the body centre of the default box.
    EXPECT_EQ(triangles, 9u * 8u);
    Clear_Poly_Rules(s);
    EXPECT_TRUE(s.poly_rules.empty());
}

TEST_F(Scene, BondDrawingInTheBox) {
    Set_Box_Limits(s, 0, 1, 0, 1, 0, 1);
    Add_Atom(s, "A", "Fe", {0.5f, 0.5f, 0.5f}, 0.5f, 1, false);
    Add_Atom(s, "B", "O", {0.7f, 0.5f, 0.5f}, 0.5f, 1, false);
    ASSERT_TRUE(Add_Bond_Rule(s, {.from = "A",
                                  .to = "B",
                                  .dmin = 0.1f,
                                  .dmax = 0.25f,
                                  .radius = 0.8f,
                                  .nodisplay = false,
                                  .by_species = false,
                                  .colour = Colour{0, 1, 0, 1}}));
    auto& rule = s.bond_rules[0];
    // Two halves of one bond, in the rule's colour, meeting at the midpoint.
    auto cyl = LTCX_UI::Flatten_Model(kit.Model(), s.bond_combined_list);
    ASSERT_EQ(cyl.size(), 6u);  // each half: start disc, cylinder, end disc
    EXPECT_NEAR(cyl[3].origin[0], 0.6, 1e-6);
    EXPECT_EQ(cyl[3].material.ambient_diffuse, (Colour{0, 1, 0, 1}));
    // A bond across the box face is not drawn in either copy.
    rule.segments[0].ends = {{0.9f, 0.5f, 0.5f, 1.1f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}};
    Build_Bond_Rule_List(s, rule);
    EXPECT_TRUE(LTCX_UI::Flatten_Model(kit.Model(), s.bond_combined_list).empty());
    Colour c;
    EXPECT_EQ(Get_Bond_Rule(s, 1, c).radius, 0.8f);
    EXPECT_EQ(c, (Colour{0, 1, 0, 1}));
    EXPECT_EQ(Bond_Rule_Names(s)[0], "A--B                  ");
    Remove_Bond_Rule(s, 1);
    EXPECT_TRUE(s.bond_rules.empty());
}

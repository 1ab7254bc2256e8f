// The 3D model layer: lists kept as data, nested calls resolved when the
// model is flattened, the transform stack against hand-worked points.
#include "ui/model.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/recording_kit.hpp"

using namespace LTCX_UI;

namespace {
void Expect_Near(const Vec3d& a, const Vec3d& b, double tol = 1e-12) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}
}  // namespace

TEST(Model, NestedCallsResolvedAtFlattenTime) {
    Recording_Kit kit;
    List_Id sphere = kit.New_Model_List(), item = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(sphere));
    kit.Model_Sphere(0.3, 20, 20);
    kit.End_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(item));
    kit.Model_Material({{1, 0, 0, 1}, {0, 0, 0, 1}, 0});
    for (double x : {1.0, 2.0}) {
        kit.Model_Push();
        kit.Model_Translate(x, 0, 0);
        kit.Model_Scale(2, 2, 2);
        kit.Call_Model_List(sphere);
        kit.Model_Pop();
    }
    kit.End_Model_List();
    auto flat = Flatten_Model(kit.Model(), item);
    ASSERT_EQ(flat.size(), 2u);
    Expect_Near(flat[0].origin, {1, 0, 0});
    Expect_Near(flat[1].origin, {2, 0, 0});
    EXPECT_EQ(flat[1].material.ambient_diffuse, (RGBA{1, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(flat[0].transform[0], 2.0);  // the scale stays in the transform
    // Recompiling the shared list changes the item without recompiling it.
    ASSERT_TRUE(kit.Begin_Model_List(sphere));
    kit.Model_Sphere(0.3, 6, 6);
    kit.End_Model_List();
    EXPECT_EQ(Flatten_Model(kit.Model(), item)[0].slices, 6);
    // A deleted list draws nothing where it is called.
    kit.Delete_Model_List(sphere);
    EXPECT_TRUE(Flatten_Model(kit.Model(), item).empty());
    EXPECT_EQ(kit.Calls_Named("Model_Sphere").size(), 2u);
    EXPECT_EQ(kit.Calls_Named("Model_Call").front(), "Model_Call(1)");
}

TEST(Model, RotationsNormalsAndBadUse) {
    Recording_Kit kit;
    List_Id id = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(id));
    kit.Model_Rotate(90, 0, 0, 1);  // x onto y
    kit.Model_Translate(1, 0, 0);
    kit.Model_Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    kit.Model_Text("a");
    kit.End_Model_List();
    auto flat = Flatten_Model(kit.Model(), id);
    ASSERT_EQ(flat.size(), 2u);
    Expect_Near(flat[0].points[0], {0, 1, 0});
    Expect_Near(flat[0].points[1], {0, 2, 0});
    Expect_Near(flat[0].points[2], {-1, 1, 0});
    Expect_Near(flat[0].normals[0], {0, 1, 0});
    EXPECT_EQ(flat[1].text, "a");
    // An unknown id, and a list calling itself, are harmless.
    Init_Err_UI();
    EXPECT_FALSE(kit.Begin_Model_List(99));
    EXPECT_TRUE(ERR_UI);
    List_Id loop = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(loop));
    kit.Model_Disk(0, 1, 8, 1);
    kit.Call_Model_List(loop);
    kit.End_Model_List();
    EXPECT_EQ(Flatten_Model(kit.Model(), loop).size(), 65u);
    // Commands outside a list are dropped.
    kit.Model_Sphere(1, 4, 4);
    EXPECT_EQ(kit.Model().Count(), 2u);
}

TEST(Model, MatrixProductAgainstHandValues) {
    Matrix4 t = Identity_Matrix();
    t[12] = 1, t[13] = 2, t[14] = 3;
    Matrix4 s = Identity_Matrix();
    s[0] = 2, s[5] = 3, s[10] = 4;
    Expect_Near(Transform_Point(Matrix_Product(t, s), {1, 1, 1}), {3, 5, 7});
    Expect_Near(Transform_Point(Matrix_Product(s, t), {1, 1, 1}), {4, 9, 16});
}

// A model of hundreds of calls is flattened in pieces on several threads:
// every primitive must carry the transform and material of the one walk
// down the lists, also where a list leaves a colour or a translation to
// the calls after it and where a big call stands inside a push.
TEST(Model, BigModelsFlattenAsTheWalkDownTheLists) {
    Recording_Kit kit;
    kit.record_model_calls = false;
    const int n = 600;
    const List_Id sphere = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(sphere));
    kit.Model_Sphere(1, 8, 8);
    kit.End_Model_List();
    const auto colour = [](int i) { return RGBA{float(i) / n, 0, 1, 1}; };
    std::vector<List_Id> items;
    for (int i = 0; i < n; ++i) {
        items.push_back(kit.New_Model_List());
        ASSERT_TRUE(kit.Begin_Model_List(items.back()));
        if (i % 3 == 0) kit.Model_Material({colour(i), {0, 0, 0, 1}, 0});  // kept by the next two
        kit.Model_Push();
        kit.Model_Translate(i, 0, 0);
        kit.Call_Model_List(sphere);
        kit.Model_Pop();
        if (i % 50 == 0) kit.Model_Translate(0, 0.5, 0);  // moves every item after it
        kit.End_Model_List();
    }
    const List_Id all = kit.New_Model_List(), frame = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(all));
    for (List_Id id : items) kit.Call_Model_List(id);
    kit.End_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(frame));
    kit.Model_Translate(0, 0, 7);
    kit.Model_Push();
    kit.Model_Rotate(90, 0, 0, 1);  // (x, y) onto (-y, x)
    kit.Call_Model_List(all);
    kit.Model_Pop();
    kit.Model_Lines({{1, 0, 0}, {2, 0, 0}});
    kit.End_Model_List();
    Flatten_Scratch scratch;
    std::vector<Flat_Primitive> flat;
    for (int round = 0; round < 2; ++round) {  // the second into the slots of the first
        Flatten_Model_Into(kit.Model(), frame, Identity_Matrix(), flat, scratch);
        ASSERT_EQ(flat.size(), std::size_t(n) + 1);
        double shift = 0;
        for (int i = 0; i < n; ++i) {
            Expect_Near(flat[std::size_t(i)].origin, {-shift, double(i), 7}, 1e-9);
            EXPECT_EQ(flat[std::size_t(i)].material.ambient_diffuse, colour(i - i % 3)) << i;
            EXPECT_TRUE(flat[std::size_t(i)].points.empty());
            if (i % 50 == 0) shift += 0.5;
        }
        const Flat_Primitive& line = flat.back();
        EXPECT_EQ(line.op, Model_Op::Lines);
        ASSERT_EQ(line.points.size(), 2u);
        Expect_Near(line.points[1], {2, 0, 7}, 1e-12);
        EXPECT_EQ(line.material.ambient_diffuse, colour(n - 1 - (n - 1) % 3));
    }
    // The items that move nothing make a list cut without a walk: the
    // colour in force at each cut is the last one set before it.
    const List_Id still = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(still));
    std::vector<int> kept;
    for (int i = 0; i < n; ++i)
        if (i % 50 != 0) kit.Call_Model_List(items[std::size_t(i)]), kept.push_back(i);
    kit.End_Model_List();
    Flatten_Model_Into(kit.Model(), still, Identity_Matrix(), flat, scratch);
    ASSERT_EQ(flat.size(), kept.size());
    RGBA in_force = Material{}.ambient_diffuse;
    for (std::size_t j = 0; j < kept.size(); ++j) {
        if (kept[j] % 3 == 0) in_force = colour(kept[j]);
        Expect_Near(flat[j].origin, {double(kept[j]), 0, 0}, 1e-12);
        ASSERT_EQ(flat[j].material.ambient_diffuse, in_force) << kept[j];
    }
    // What the scratch keeps of the lists follows them: a shared list
    // compiled anew, an item erased.
    ASSERT_TRUE(kit.Begin_Model_List(sphere));
    kit.Model_Sphere(1, 8, 8);
    kit.Model_Disk(0, 1, 8, 1);
    kit.End_Model_List();
    kit.Delete_Model_List(items[1]);
    Flatten_Model_Into(kit.Model(), frame, Identity_Matrix(), flat, scratch);
    ASSERT_EQ(flat.size(), 2 * std::size_t(n - 1) + 1);
    EXPECT_EQ(flat[1].op, Model_Op::Disk);
    Expect_Near(flat[2].origin, {-0.5, 2, 7}, 1e-9);  // item 2 follows item 0 (moved by it)
}

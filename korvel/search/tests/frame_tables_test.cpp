// The constant tables the annealing's structure frames use: the 36 proper
// rotations (entries e1..e9, e1-e3 the first column) and the 19 scene colours.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "output/scene_file.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

TEST(FrameTables, ProperRotationsAreTheTableRows) {
    const int e[36][9] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},    {-1, 0, 0, 0, -1, 0, 0, 0, 1},  {-1, 0, 0, 0, 1, 0, 0, 0, -1},
        {1, 0, 0, 0, -1, 0, 0, 0, -1},  {0, 1, 0, 0, 0, 1, 1, 0, 0},    {0, -1, 0, 0, 0, -1, 1, 0, 0},
        {0, -1, 0, 0, 0, 1, -1, 0, 0},  {0, 1, 0, 0, 0, -1, -1, 0, 0},  {0, 0, 1, 1, 0, 0, 0, 1, 0},
        {0, 0, -1, -1, 0, 0, 0, 1, 0},  {0, 0, -1, 1, 0, 0, 0, -1, 0},  {0, 0, 1, -1, 0, 0, 0, -1, 0},
        {0, 1, 0, 1, 0, 0, 0, 0, -1},   {0, -1, 0, -1, 0, 0, 0, 0, -1}, {0, -1, 0, 1, 0, 0, 0, 0, 1},
        {0, 1, 0, -1, 0, 0, 0, 0, 1},   {1, 0, 0, 0, 0, -1, 0, 1, 0},   {-1, 0, 0, 0, 0, 1, 0, 1, 0},
        {-1, 0, 0, 0, 0, -1, 0, -1, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0},   {0, 0, -1, 0, 1, 0, 1, 0, 0},
        {0, 0, 1, 0, -1, 0, 1, 0, 0},   {0, 0, 1, 0, 1, 0, -1, 0, 0},   {0, 0, -1, 0, -1, 0, -1, 0, 0},
        {1, 0, 0, 0, 1, 0, 0, 0, 1},    {0, 1, 0, -1, -1, 0, 0, 0, 1},  {-1, -1, 0, 1, 0, 0, 0, 0, 1},
        {-1, 0, 0, 0, -1, 0, 0, 0, 1},  {0, -1, 0, 1, 1, 0, 0, 0, 1},   {1, 1, 0, -1, 0, 0, 0, 0, 1},
        {0, 1, 0, 1, 0, 0, 0, 0, -1},   {1, 0, 0, -1, -1, 0, 0, 0, -1}, {-1, -1, 0, 0, 1, 0, 0, 0, -1},
        {0, -1, 0, -1, 0, 0, 0, 0, -1}, {-1, 0, 0, 1, 1, 0, 0, 0, -1},  {1, 1, 0, 0, -1, 0, 0, 0, -1}};
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    for (int n = 0; n < 36; ++n)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(table[std::size_t(n)][std::size_t(i)][std::size_t(j)], e[n][i + 3 * j])
                    << "rotation " << n + 1 << " M(" << i + 1 << "," << j + 1 << ")";
}

TEST(FrameTables, SceneColoursAreTheTableRows) {
    struct Row {
        const char* name;
        float r, g, b;
    };
    const Row rows[19] = {{"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},   {"YELLOW", 1.00f, 1.00f, 0.00f},
                          {"RED", 1.00f, 0.00f, 0.00f},      {"GREEN", 0.00f, 1.00f, 0.00f},   {"BLUE", 0.00f, 0.00f, 1.00f},
                          {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},  {"CYAN", 0.00f, 1.00f, 1.00f},
                          {"BROWN", 0.54f, 0.27f, 0.07f},    {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                          {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},  {"PINK", 1.00f, 0.75f, 0.79f},
                          {"DEEPPINK", 1.00f, 0.08f, 0.57f}, {"MAGENTA", 1.00f, 0.00f, 1.00f}, {"PURPLE", 0.63f, 0.12f, 0.94f},
                          {"GOLD", 1.00f, 0.84f, 0.00f}};
    for (int n = 0; n < 19; ++n) {
        const Scene_Colour& c = Scene_Colours[std::size_t(n)];
        EXPECT_EQ(std::string(c.name), rows[n].name);
        EXPECT_EQ(c.r, rows[n].r) << rows[n].name;
        EXPECT_EQ(c.g, rows[n].g) << rows[n].name;
        EXPECT_EQ(c.b, rows[n].b) << rows[n].name;
    }
}

}  // namespace
}  // namespace Korvel

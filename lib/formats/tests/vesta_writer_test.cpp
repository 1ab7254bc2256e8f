// The VESTA import file: its vector sections.
#include "formats/vesta_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace LTCX_Structure_Files {
namespace {

// The same import is built three times, each time with more set. Without a Vector_Scale there is
// no VECTR section and POLYS is the last line. A scale alone brings in VECTR and VECTT ahead of
// STYLE and makes VECTS the last line.
TEST(VestaWriter, VectorSectionsOnlyWithAScale) {
    VESTA_Import v;
    v.Title = "Symmetry Modes: abc_Irrep_GM2-";
    v.Structure_File = "abc_parent.cif";
    auto lines = VESTA_Import_Lines(v);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "VECTR"), lines.end());
    EXPECT_EQ(lines.back(), "POLYS  0");
    // No arrows: each section holds only its closing line.
    v.Vector_Scale = 1.2f;
    lines = VESTA_Import_Lines(v);
    auto at = std::find(lines.begin(), lines.end(), "VECTR");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 6),
              (std::vector<std::string>{"VECTR", "  0  0  0  0  0", " ", "VECTT", "  0  0  0  0  0", " "}));
    EXPECT_EQ(*(at + 6), "STYLE");
    EXPECT_EQ(lines.back(), "VECTS     1.20000");
    // The fields of an arrow are split over two sections. For the first, 1, the vector, 1 and 120
    // go to VECTR, while 0.3, the colour text and 2 go to VECTT under the running number 1. In
    // VECTR a row of zeros ends each arrow and one more ends the section.
    v.Vectors = {{1, {0.5f, -1.25f, 0}, 1, 120, 0.3f, "   0   0 255", 2}, {2, {0, 0, 1}, 0, 3, 0.4f, " 255   0   0", 1}};
    lines = VESTA_Import_Lines(v);
    // The search is repeated because assigning to lines leaves the earlier iterator invalid.
    at = std::find(lines.begin(), lines.end(), "VECTR");
    EXPECT_EQ(std::vector<std::string>(at, at + 15),
              (std::vector<std::string>{"VECTR", "  1   0.50000  -1.25000   0.00000  1", "120  0  0  0  0",
                                        "  0  0  0  0  0", "  2   0.00000   0.00000   1.00000  0", "  3  0  0  0  0",
                                        "  0  0  0  0  0", "  0  0  0  0  0", " ", "VECTT",
                                        "  1  0.300   0   0 255  2", "  2  0.400 255   0   0  1", "  0  0  0  0  0", " ",
                                        "STYLE"}));
}

}  // namespace
}  // namespace LTCX_Structure_Files

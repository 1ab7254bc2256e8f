// The reciprocal-space map and the profiles of the 2D-detector window:
// holes filled from the neighbours, the grid and listing of a simulated
// omega scan, the refusals, the omega scan on the three intensity scales.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/detector/profiles.hpp"
#include "spectrel2006/tests/simulated_numor.hpp"
#include "ui/recording_kit.hpp"

namespace Spectrel2006 {
namespace {

namespace G = LTCX_Diffractometer_Geometry;

// A flat 32 x 32 detector at 40 degrees, 41 frames of an omega scan, a
// cubic cell of 5 Angstrom.
Detector2D_State Simulated(int nc = 32, int nr = 32, int nf = 41) {
    // The defaults give 32 x 32 x 41 = 41984 pixel values, the count the grid test compares its
    // cells with.
    Simulated_Scan s;
    s.nc = nc, s.nr = nr, s.nf = nf;
    return Simulated_Numor(s);
}

TEST(Detector_Map, HolesTakeTheMeanOfTheirSixNeighboursBordersStay) {
    // This one vector serves both maps, 27 cells and then 36, so Fill_Map_Holes may not rely on
    // the size or contents an earlier call left in it.
    std::vector<float> copy;
    HKL_Map m;
    m.Map_NH = m.Map_NK = m.Map_NL = 3;
    m.Map_HKL.assign(27, 0.0f);
    // centre empty, its face neighbours 1..6; one border cell of 0.0005
    m(1, 2, 2) = 1, m(3, 2, 2) = 2, m(2, 1, 2) = 3, m(2, 3, 2) = 4, m(2, 2, 1) = 5, m(2, 2, 3) = 6;
    m(1, 1, 1) = 0.0005f;
    Fill_Map_Holes(m, copy);
    // (1 + 2 + 3 + 4 + 5 + 6) / 6 = 3.5.
    EXPECT_FLOAT_EQ(m(2, 2, 2), 3.5f);
    // A border cell lacks a neighbour on at least one side, so it is left alone even when its
    // value would count as empty inside.
    EXPECT_FLOAT_EQ(m(1, 1, 1), 0.0005f);
    EXPECT_FLOAT_EQ(m(3, 3, 3), 0.0f);
    // a cell of 0.0005 inside counts as empty; a filled hole feeds no other
    HKL_Map w;
    // With 4 x 3 x 3 cells just (2,2,2) and (3,2,2) lie inside, and each is a face neighbour of
    // the other.
    w.Map_NH = 4, w.Map_NK = w.Map_NL = 3;
    w.Map_HKL.assign(36, 12.0f);
    w(2, 2, 2) = 0.0005f, w(3, 2, 2) = 0.0f;
    Fill_Map_Holes(w, copy);
    EXPECT_FLOAT_EQ(w(2, 2, 2), 10.0f);  // five of 12 and the empty one
    // The neighbour enters with its old 0.0005 and not with the 10 just filled in; working in
    // place would give (60 + 10) / 6 = 11.67.
    EXPECT_NEAR(w(3, 2, 2), (5 * 12.0 + 0.0005) / 6, 1e-5);  // from the copy
}

TEST(Detector_Map, GridNearThePixelCountAndTheSixLineListing) {
    Detector2D_State d = Simulated();
    std::ostringstream out;
    std::string mess;
    ASSERT_TRUE(Build_HKL_Map(d, out, mess)) << mess;
    const HKL_Map& m = d.Map;
    const double cells = double(m.Map_NH) * m.Map_NK * m.Map_NL;
    // The three divisions are whole numbers, so their product can only come near the pixel count;
    // a tenth either way is accepted.
    EXPECT_NEAR(cells / 41984.0, 1.0, 0.1);
    ASSERT_EQ(m.Map_QH.size(), std::size_t(m.Map_NH));
    EXPECT_FLOAT_EQ(m.Map_QH[0], m.Map_Box_Min[0]);
    // Grid values sit on the nodes: the first is the box minimum and the last lies Map_NL - 1
    // steps above it, not Map_NL.
    EXPECT_NEAR(m.Map_QL.back(), m.Map_Box_Min[2] + (m.Map_NL - 1) * m.Map_Step[2], 1e-5);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(m.Map_Divisions[std::size_t(a)], std::lround(m.Map_Range[a] / m.Map_Step[a]));
    std::istringstream lines(out.str());
    std::string line;
    const char* labels[] = {"       h-min(r.l.u.) : ", "       h-max(r.l.u.) : ", "     h-range(r.l.u.) : ",
                            "   Initial divisions : ", "     h-steps(r.l.u.) : ", "   h-steps(1/angstr) : "};
    for (const char* label : labels) {
        ASSERT_TRUE(std::getline(lines, line));
        // Each label is 23 characters wide; the numbers after it are not compared.
        EXPECT_EQ(line.substr(0, 23), label);
    }
    EXPECT_FALSE(std::getline(lines, line));
    // every value a mean of truncated counts: whole numbers 0..16 or holes
    for (int i = 1; i <= m.Map_NH; i += 7)
        for (int j = 1; j <= m.Map_NK; j += 5)
            for (int k = 1; k <= m.Map_NL; k += 3) EXPECT_LE(m(i, j, k), 16.0f);
}

TEST(Detector_Map, RefusalsLeaveThePreviousMap) {
    std::ostringstream out;
    std::string mess;
    Detector2D_State d = Simulated();
    ASSERT_TRUE(Build_HKL_Map(d, out, mess));
    const HKL_Map before = d.Map;
    struct Case {
        const char* what;
        void (*spoil)(Detector2D_State&);
        const char* text;
    } cases[] = {
        {"no numor", [](Detector2D_State& s) { s.Numor_Index = 0; }, "No numor is shown"},
        {"no detector", [](Detector2D_State&) { G::SXTGeom.Detector_Layout.Det_Dist = 0; }, "detector geometry"},
        {"short counts", [](Detector2D_State& s) { s.Numors2D[0].N_Frames = 42; }, "do not fill 42 frames"},
        // one pixel in one frame: a box of no extent
        {"zero box", [](Detector2D_State& s) { s = Simulated(1, 1, 1); }, "no extent along"},
    };
    for (const Case& c : cases) {
        // A spoil function changes the state it is given, so each case simulates a new one. The
        // "no detector" case also writes the global SXTGeom, which lies outside that state.
        Detector2D_State s = Simulated();
        s.Map = before;
        c.spoil(s);
        // Taken after the spoiling, because the "zero box" case replaces the whole state and with
        // it the map assigned above.
        const std::vector<float> kept = s.Map.Map_HKL;
        // The string is shared by all cases; clearing it keeps an earlier refusal's text from
        // satisfying the search below.
        mess.clear();
        EXPECT_FALSE(Build_HKL_Map(s, out, mess)) << c.what;
        EXPECT_NE(mess.find(c.text), std::string::npos) << c.what << ": " << mess;
        EXPECT_EQ(s.Map.Map_HKL, kept) << c.what;
    }
}

TEST(Detector_Profiles, OmegaScanOnTheThreeScalesAndOnlyForAreaInstruments) {
    Detector2D_State d = Simulated(4, 4, 3);
    d.Numors2D[0].Per_Frame_Values(3, 1) = 0.5f;
    d.Numors2D[0].Per_Frame_Values(3, 2) = 0.0f;
    d.Numors2D[0].Per_Frame_Values(3, 3) = 9.0f;
    d.Frames_Available = 3;
    d.Display_Mode_2D = 1;
    // The trailing blanks are deliberate: a padded name must still be recognised as an area
    // instrument.
    d.Instrm_Name = "VR6new      ";
    struct Case {
        int scale;
        float v[3];
    } cases[] = {{0, {0.5f, 0.0f, 9.0f}}, {1, {std::log(0.5f), 0.0f, std::log(9.0f)}}, {2, {std::sqrt(0.5f), 0, 3}}};
    for (const Case& c : cases) {
        // A count of 0 stays 0 on the logarithmic scale instead of becoming minus infinity, while
        // 0.5 gives its true negative logarithm, about -0.693.
        d.Intensity_Scale_2D = c.scale;
        Compute_Profile_2D(d);
        ASSERT_EQ(d.Scan_Values_2D.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(d.Scan_Values_2D[std::size_t(k)], c.v[k]) << c.scale;
    }
    d.Instrm_Name = "VR9";
    d.Intensity_Scale_2D = 0;
    Compute_Profile_2D(d);
    // The square root from the last pass of the loop is still there; a recomputation on scale 0
    // would have given 0.5.
    EXPECT_FLOAT_EQ(d.Scan_Values_2D[0], std::sqrt(0.5f));  // unchanged
    d.Instrm_Name = "VR6";
    d.Frames_Available = 0;
    Compute_Profile_2D(d);
    // For an area instrument without frames the old values are dropped, unlike the VR9 case, which
    // keeps them.
    EXPECT_TRUE(d.Scan_Values_2D.empty());
}

TEST(Detector_Profiles, CrossSectionOnARowAndOnGridValues) {
    Detector2D_State d;
    d.Instrm_Name = "VR7";
    d.Image2D_X = {1, 2, 3, 4};
    d.Image2D_Y = {1, 2, 3};
    d.Image2D.resize(12);
    // A column adds 10 and a row adds 100, so a result shows which position it was read at, and
    // linear interpolation reproduces the values between the columns.
    for (int b = 0; b < 3; ++b)
        for (int a = 0; a < 4; ++a) d.Image2D[std::size_t(b * 4 + a)] = float(10 * a + 100 * b);
    // The points run from x = 1 to x = 4 along y = 2, the middle row, whose values go from 100 to
    // 130.
    for (int i = 0; i < 50; ++i) d.Profile_Points_2D[std::size_t(i)] = {1.0f + 3.0f * float(i) / 49.0f, 2.0f};
    // One point is moved exactly onto a grid node in the last row and third column: 10 * 2 + 100 *
    // 2 = 220.
    d.Profile_Points_2D[5] = {3.0f, 3.0f};
    Compute_Profile_2D(d);
    for (int i = 0; i < 50; ++i)
        if (i != 5) {
            // Point 7, for example, has x = 1 + 21 / 49 = 1.4286 and so the value 104.286.
            EXPECT_NEAR(d.Profile_Values_2D[std::size_t(i)], 100 + 10 * 3.0f * float(i) / 49.0f, 1e-4) << i;
        }
    EXPECT_FLOAT_EQ(d.Profile_Values_2D[5], 220.0f);
}

}  // namespace
}  // namespace Spectrel2006

namespace Spectrel2006 {
namespace {

TEST(Detector_Profiles, OmegaScanPlotSetsTheViewAndZoneTwo) {
    LTCX_UI::Recording_Kit kit;
    Detector2D_State d;
    d.Display_Mode_2D = 1;
    d.Frames_Available = 41;
    for (int k = 1; k <= 41; ++k) d.Scan_Values_2D.push_back(float(10 + k));
    Plot_Profile_2D(kit, d);
    EXPECT_DOUBLE_EQ(d.View_Xmin, 1);
    EXPECT_DOUBLE_EQ(d.View_Xmax, 41);
    // The values run from 11 to 51, and the view leaves a tenth of each end value as margin: 9.9
    // to 56.1.
    EXPECT_NEAR(d.View_Ymin, 0.9 * 11, 1e-9);
    EXPECT_NEAR(d.View_Ymax, 1.1 * 51, 1e-9);
    EXPECT_DOUBLE_EQ(d.Zones_2D[1].x2, 41);
    std::string all;
    for (const auto& c : kit.calls) all += c + "\n";
    EXPECT_NE(all.find("\"Omega Scan\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"Frames\""), std::string::npos);
    EXPECT_NE(all.find("\"Intensity\""), std::string::npos);
    // the cross section keeps the view limits of the image
    d.Display_Mode_2D = 0;
    for (int i = 0; i < 50; ++i) d.Profile_Points_2D[std::size_t(i)] = {float(3 + i), 2.0f};
    d.Profile_Values_2D.fill(5.0f);
    // Without this the calls of the omega scan would still be in the text searched for the second
    // plot's titles.
    kit.calls.clear();
    Plot_Profile_2D(kit, d);
    // The points reach x = 52, yet the view keeps the 41 set before; the ends of the section go
    // into the third zone only.
    EXPECT_DOUBLE_EQ(d.View_Xmax, 41);
    EXPECT_DOUBLE_EQ(d.Zones_2D[2].x1, 3);
    EXPECT_DOUBLE_EQ(d.Zones_2D[2].x2, 52);
    all.clear();
    for (const auto& c : kit.calls) all += c + "\n";
    EXPECT_NE(all.find("\"Cross Section\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"Pixels\""), std::string::npos);
}

}  // namespace
}  // namespace Spectrel2006

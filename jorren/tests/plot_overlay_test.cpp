// What the 2D and 3D views draw besides the contours: atoms and peaks near
// the section, the mask and the ticks of an oblique frame, the numbered
// axes and the z scale of the 3D view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "fixture.hpp"
#include "crystal/cell.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Jorren_Test {
namespace {

using namespace Jorren;

class PlotOverlay : public Scratch {
  protected:
    // A 5 A cubic P1 cell (or the given one), n x n x nz, a bump in each layer.
    void Load_Map(int n, int nz, std::array<float, 3> gamma_cell = {5, 5, 5}, float gamma = 90) {
        Fourier_Map& m = s.map;
        m.nx = n, m.ny = n, m.nz = nz;
        ASSERT_TRUE(Allocate_Map_Arrays(s));
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const double x = double(i) / n - 0.5, y = double(j) / n - 0.5;
                    m.rho[std::size_t(i + n * (j + n * k))] = float(std::exp(-20 * (x * x + y * y)) * (k + 1));
                }
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell(gamma_cell, {90, 90, gamma}, m.cell));
        for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
        s.plot.limit_step = {1.0f / float(n), 1.0f / float(n), 1.0f / float(nz)};
        Build_Plot_Map(s);
        m.map_loaded = true;
        m.title = "Bumps";
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", m.space_group);
        kit.Open_Main_Window({"Jorren Program", 0.7, true, Main_Menu(), 800, 600});
        s.plot.bitmap = kit.Create_Image({800, 600});
    }
    void Add_Atom(const char* label, float x, float y, float z) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = label;
        a.Chem_Symbol = "O";
        a.X = {x, y, z};
        a.Occ = 1;
        s.map.atoms.Atom.push_back(a);
        s.map.atoms.N_Atoms = int(s.map.atoms.Atom.size());
    }
    // Discs drawn since `from`: position, radius and the colour set before it.
    struct Disc {
        double x, y, r;
        std::string colour, label;
    };
    std::vector<Disc> Discs(std::size_t from = 0) const {
        std::vector<Disc> r;
        std::string colour;
        for (std::size_t i = from; i < kit.calls.size(); ++i) {
            const std::string& c = kit.calls[i];
            if (c.rfind("Set_Colour(", 0) == 0) colour = c;
            if (c.rfind("Plot_Disc(", 0) != 0) continue;
            Disc d{};
            std::sscanf(c.c_str(), "Plot_Disc(%lf, %lf, %lf", &d.x, &d.y, &d.r);
            d.colour = colour;
            // The label follows the disc.
            for (std::size_t j = i + 1; j < kit.calls.size() && j < i + 4; ++j)
                if (kit.calls[j].rfind("Text(", 0) == 0) {
                    const auto q = kit.calls[j].find('"');
                    d.label = kit.calls[j].substr(q + 1, kit.calls[j].rfind('"') - q - 1);
                    break;
                }
            r.push_back(d);
        }
        return r;
    }
    static std::string Colour_Call(long rgb) { return "Set_Colour(" + std::to_string(rgb) + ")"; }
    std::size_t Count(const std::string& call) const { return std::size_t(std::count(kit.calls.begin(), kit.calls.end(), call)); }
};

TEST_F(PlotOverlay, AtomsOnTheLayerAboveAndBelowInTheirColoursPeaksOnlyWhenAsked) {
    Load_Map(10, 4);
    Add_Atom("O1", 0.5f, 0.5f, 0.0f);
    Add_Atom("N1", 0.0f, 0.4f, 0.0f);   // on the cell edge: shown at x = 0 and x = 1
    Add_Atom("C1", 0.2f, 0.7f, 0.2f);   // within one step above z = 0
    Add_Atom("pk1", 0.3f, 0.3f, 0.0f);  // a peak, by its label in any case
    Add_Atom("S1", 0.6f, 0.6f, 0.5f);   // two steps away: not shown
    s.plot.atoms_on = true;
    s.plot.layer_z = 1;  // z = 0
    Draw_Map(s);
    auto discs = Discs();
    ASSERT_EQ(discs.size(), 4u);
    // 800 x 600 window: the 5 A square section is 0.68 x 600 = 408 pixels
    // across, so 15 pixels are 15/408 of a cell edge.
    for (const Disc& d : discs) EXPECT_NEAR(d.r, 15.0 / 408.0, 1e-6);
    std::map<std::string, std::vector<Disc>> by;
    for (const Disc& d : discs) by[d.label].push_back(d);
    ASSERT_EQ(by["O1"].size(), 1u);
    EXPECT_EQ(by["O1"][0].colour, Colour_Call(Atom_On_Colour));
    EXPECT_NEAR(by["O1"][0].x, 0.5, 1e-6);
    ASSERT_EQ(by["N1"].size(), 2u);
    EXPECT_NEAR(by["N1"][0].x + by["N1"][1].x, 1.0, 1e-6);
    ASSERT_EQ(by["C1"].size(), 1u);
    EXPECT_EQ(by["C1"][0].colour, Colour_Call(Atom_Above_Colour));
    EXPECT_EQ(by.count("pk1"), 0u);
    // The top layer z = 1 shows the copies one cell up: O1 on it, C1 at
    // z = 1.2 within a step above it; S1 stays away.
    s.plot.layer_z = 5;
    s.plot.peaks_too = true;
    const std::size_t from = kit.calls.size();
    Draw_Map(s);
    discs = Discs(from);
    by.clear();
    for (const Disc& d : discs) by[d.label].push_back(d);
    ASSERT_EQ(by["O1"].size(), 1u);
    EXPECT_EQ(by["O1"][0].colour, Colour_Call(Atom_On_Colour));
    ASSERT_EQ(by["pk1"].size(), 1u);
    ASSERT_EQ(by["C1"].size(), 1u);
    EXPECT_EQ(by["C1"][0].colour, Colour_Call(Atom_Above_Colour));
    EXPECT_EQ(by.count("S1"), 0u);
    // Below the layer: z = 0.9 seen from z = 1.
    Add_Atom("F1", 0.4f, 0.4f, 0.9f);
    s.plot.atoms_expanded = false;
    const std::size_t again = kit.calls.size();
    Draw_Map(s);
    bool below = false;
    for (const Disc& d : Discs(again)) below = below || (d.label == "F1" && d.colour == Colour_Call(Atom_Below_Colour));
    EXPECT_TRUE(below);
}

TEST_F(PlotOverlay, ObliqueSectionIsMaskedOutsideItsParallelogramAndItsFrameTicked) {
    Load_Map(12, 2, {5, 6, 7}, 115);
    ASSERT_TRUE(s.map.oblique[0]);
    s.plot.mode = 2;
    kit.polygons.Clear();
    Draw_Map(s);
    ASSERT_TRUE(s.plot.oblique_view);
    // The mask: the last polygons drawn, in the background colour; their
    // area is the bounding rectangle less the parallelogram, and none of
    // their centres lies inside the parallelogram.
    const double sn = std::sin(115 * M_PI / 180), parallelogram = 5 * 6 * sn;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& f : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) {
        const auto q = Frac_To_Cart(s, {f[0], f[1], f[2]});
        x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]), y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    }
    const double rect = (x1 - x0) * (y1 - y0);
    const auto& b = kit.polygons;
    ASSERT_GE(b.counts.size(), 2u);
    const std::size_t n = b.counts.size();
    double area = 0;
    std::size_t first = b.points.size() - 6;
    for (std::size_t k = n - 2; k < n; ++k, first += 3) {
        ASSERT_EQ(b.counts[k], 3);
        EXPECT_EQ(b.colours[k], LTCX_UI::Colour_From_RGB(s.plot.background_colour));
        const auto& p0 = b.points[first];
        const auto& p1 = b.points[first + 1];
        const auto& p2 = b.points[first + 2];
        area += 0.5 * std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y));
        // Fractional coordinates of the centre lie outside [0, 1].
        const double cx = (p0.x + p1.x + p2.x) / 3, cy = (p0.y + p1.y + p2.y) / 3;
        const auto f = Cart_To_Frac(s, {cx, cy, 0});
        EXPECT_TRUE(f[0] < 0 || f[0] > 1 || f[1] < 0 || f[1] > 1) << f[0] << " " << f[1];
    }
    EXPECT_NEAR(area, rect - parallelogram, 1e-3);
    // Eleven ticks on each of two edges, and the frame's limits by the
    // corners: h min 15 pixels below the first corner.
    EXPECT_GE(Count("Plot_Segments(22 segments)"), 1u);
    const double px_per_a = std::min(0.75 * 800 / (x1 - x0), 0.68 * 600 / (y1 - y0));
    std::vector<LTCX_UI::Point> zeros;
    for (const std::string& t : kit.Calls_Named("Text")) {
        if (t.find("\" 0.0\"") == std::string::npos) continue;
        double gx = 0, gy = 0;
        std::sscanf(t.c_str(), "Text(%lf, %lf", &gx, &gy);
        zeros.push_back(kit.State().Graphics_To_Plot({gx, gy}));
    }
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_NEAR(zeros[0].x, 0.0, 1e-4);
    EXPECT_NEAR(zeros[0].y, -15 / px_per_a, 1e-4);
    // v min: its text ends 15 pixels left of the corner.
    EXPECT_LT(zeros[1].x, -15 / px_per_a + 1e-6);
    EXPECT_NEAR(zeros[1].y, 0.0, 1e-4);
}

TEST_F(PlotOverlay, SurfaceViewNumbersElevenTicksOnEachAxisAndItsZScale) {
    Load_Map(10, 2);
    s.plot.mode = 3;
    Draw_Map(s);
    EXPECT_EQ(Count("Plot_Segments(11 segments)"), 3u);
    std::vector<double> numbers;
    for (const std::string& t : kit.Calls_Named("Text")) {
        const auto q = t.find('"');
        const std::string text = t.substr(q + 1, t.rfind('"') - q - 1);
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end && *end == '\0' && !text.empty()) numbers.push_back(v);
    }
    ASSERT_EQ(numbers.size(), 18u);
    // x and y run over the frame 0 to 1, z over the map's 2 exp(-10) to 2:
    // numbered at max - k range / 5, k = 0..5, to the step's decimals.
    const double lo = std::exp(-10.0), hi = 2;
    for (int k = 0; k <= 5; ++k) {
        EXPECT_NEAR(numbers[std::size_t(k)], 1 - 0.2 * k, 0.051);
        EXPECT_NEAR(numbers[std::size_t(6 + k)], 1 - 0.2 * k, 0.051);
        EXPECT_NEAR(numbers[std::size_t(12 + k)], hi - 0.2 * k * (hi - lo), 0.051);
    }
    // The z scale in its own colour, the titles after it.
    EXPECT_GE(Count(Colour_Call(Z_Scale_Colour)), 1u);
    EXPECT_FALSE(kit.Calls_Named("Text").empty());
    EXPECT_NE(kit.Calls_Named("Text").back().find("Density"), std::string::npos);
}

TEST_F(PlotOverlay, AtomsOnAnObliqueSectionAtTheirCartesianPlaceAndOnAPlaneInItsFrame) {
    Load_Map(12, 4, {5, 6, 7}, 115);
    Add_Atom("O1", 0.3f, 0.6f, 0.25f);
    s.plot.atoms_on = true;
    s.plot.layer_z = 2;  // z = 0.25
    Draw_Map(s);
    auto discs = Discs();
    ASSERT_EQ(discs.size(), 1u);
    const auto c = Frac_To_Cart(s, {0.3, 0.6, 0.25});
    EXPECT_NEAR(discs[0].x, c[0], 1e-5);
    EXPECT_NEAR(discs[0].y, c[1], 1e-5);
    EXPECT_EQ(discs[0].colour, Colour_Call(Atom_On_Colour));
    // A plane through the atom and two more points: the atom lies on it, at
    // its in-plane coordinates; 0.05 A off the plane it shows above or below.
    std::string message;
    ASSERT_TRUE(Set_Plane(s, {{{0.3, 0.6, 0.25}, {0.8, 0.6, 0.25}, {0.3, 0.9, 0.75}}}, 4.0, message)) << message;
    const std::size_t from = kit.calls.size();
    Draw_Map(s);
    discs = Discs(from);
    ASSERT_EQ(discs.size(), 1u);
    const auto w = Rotate_To_Plane_Frame(s.plot, c);
    EXPECT_NEAR(discs[0].x, w[0], 1e-5);
    EXPECT_NEAR(discs[0].y, w[1], 1e-5);
    EXPECT_EQ(discs[0].colour, Colour_Call(Atom_On_Colour));
    s.plot.plane_offset += 0.05f;
    const std::size_t again = kit.calls.size();
    Draw_Map(s);
    discs = Discs(again);
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_EQ(discs[0].colour, Colour_Call(Atom_Below_Colour));
}

}  // namespace
}  // namespace Jorren_Test

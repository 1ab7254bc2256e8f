// The map half of the document: the DENSITY_MAP conversion read back by the
// Fourier program's reader, the plotted map (periodic copy and
// interpolation), the text map of one layer.
#include <cmath>
#include <fstream>

#include "fixture.hpp"
#include "fourier/binary_map.hpp"

namespace {

using namespace Jorren;
using Jorren_Test::Scratch;
namespace fs = std::filesystem;

// The helpers build a map either as text, through Lcf, or directly in s.map, through Set_Map.
// After Set_Map the order is Limits, then Build_Plot_Map, then Plot: Limits divides by the grid
// numbers, and Plot reads the array that was built.
class MapFiles : public Scratch {
  protected:
    // An LCF file with a 3 x 2 x 2 density block, values 1..12 in file order.
    std::string Lcf(const std::string& grid_line, const std::string& keyword = "DENSITY_MAP") {
        return "TITLE Density of MgO\n"
               "Title line of the map\n"
               "CELL 4.212 4.212 4.212 90 90 90\n"
               "SPGR F m -3 m\n"
               "ATOM Mg1 Mg2+ 0 0 0 0.30 0.020833\n" +
               grid_line + "\n" + keyword + "\n 1 2 3 4 5\n 6 7 8\n9 10 11 12\n";
    }
    // A map of nx*ny*nz values from f(i, j, k) (from 0) on a cubic cell.
    template <class F>
    void Set_Map(int nx, int ny, int nz, F f, float beta = 90.0f) {
        Fourier_Map& m = s.map;
        // The grid numbers come first because Allocate_Map_Arrays is given nothing but the state
        // to size the arrays from. x runs fastest in rho: in a 4 x 3 x 5 map the point (1, 2, 3)
        // is at 1 + 4 * (2 + 3 * 3) = 45.
        m.nx = nx, m.ny = ny, m.nz = nz;
        ASSERT_TRUE(Allocate_Map_Arrays(s));
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) m.rho[std::size_t(i + nx * (j + ny * k))] = f(i, j, k);
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, beta, 90}, m.cell));
    }
    void Limits(float lo, float hi) {
        for (std::size_t a = 0; a < 3; ++a) {
            s.plot.limit_min[a] = lo;
            s.plot.limit_max[a] = hi;
        }
        // The step divides the range by the grid number, not by the points drawn: 0 to 1 with nx =
        // 4 gives 0.25 and five points, both ends included.
        s.plot.limit_step = {(hi - lo) / float(s.map.nx), (hi - lo) / float(s.map.ny), (hi - lo) / float(s.map.nz)};
    }
    float Plot(int i, int j, int k) const {  // from 1
        // Each edge of plot_map is one point longer than the grid. For a 4 x 3 x 5 map Plot(5, 4,
        // 6) reads element 4 + 5 * (3 + 4 * 5) = 119, the last of 120.
        const Fourier_Map& m = s.map;
        return m.plot_map[std::size_t(i - 1 + (m.nx + 1) * (j - 1 + (m.ny + 1) * (k - 1)))];
    }
};

TEST_F(MapFiles, DensityMapBecomesABinaryMapInFileOrder) {
    Write(dir / "mgo.map", Lcf("GRID 3 2 2 0 0 0 0 0 0"));
    s.map.map_file_name = "mgo.map";
    s.map.bin_name = Replace_Extension("mgo.map", "bin");
    EXPECT_EQ(s.map.bin_name, "mgo.bin");
    ASSERT_TRUE(Read_Density_Map(s)) << ::testing::PrintToString(Errors());
    std::ifstream in(dir / "mgo.bin", std::ios::binary);
    Fourier::Binary_Map_Header h;
    std::vector<float> rho;
    LTCX_Atom_Lists::Atom_List_Type merged;
    std::string message;
    ASSERT_TRUE(Fourier::Read_Binary_Map(in, h, rho, merged, message)) << message;
    EXPECT_EQ(h.ngrid[0], 3);
    EXPECT_EQ(h.ngrid[1], 2);
    EXPECT_EQ(h.ngrid[2], 2);
    ASSERT_EQ(rho.size(), 12u);
    for (std::size_t n = 0; n < 12; ++n) EXPECT_EQ(rho[n], float(n + 1));  // x fastest, as written
    // The title comes from the line after TITLE, not from the TITLE directive, which reads
    // "Density of MgO".
    EXPECT_EQ(h.title, "Title line of the map");
    EXPECT_EQ(h.kind, 1);
    EXPECT_FLOAT_EQ(h.rho_max, 12.0f);
    EXPECT_FLOAT_EQ(h.rho_min, 1.0f);
    EXPECT_FLOAT_EQ(h.average, 6.5f);
    // The squared deviations of 1 to 12 from 6.5 add up to 143. Dividing by 12 gives about 3.452;
    // the sample form, dividing by 11, would give 3.606 and fail.
    EXPECT_NEAR(h.sigma, std::sqrt(143.0 / 12.0), 1e-5);  // population sd of 1..12
    EXPECT_FLOAT_EQ(h.steps[0], 1.0f / 3.0f);
    EXPECT_NEAR(h.cell.lengths[0], 4.212f, 1e-6);
    EXPECT_EQ(h.atoms.N_Atoms, 1);
    EXPECT_EQ(h.spg.IT_Number, 225);

    // Opened as a document: the map loaded from the converted file.
    s.session.file_kind = Kind_LCF_Map;
    Load_Map_Results(s);
    EXPECT_FALSE(s.session.error_flag);
    EXPECT_TRUE(s.map.map_loaded);
    EXPECT_EQ(Plot(4, 1, 1), 1.0f);  // periodic closure along x
}

TEST_F(MapFiles, BrokenDensityMapsNameTheFileAndWriteNothing) {
    // In turn: a third dimension of 0, eight grid numbers where nine are needed, a keyword in
    // small letters, the last value cut off (the four characters " 12" and its newline), a
    // misspelt GRID, and a text that ends before the keyword.
    const struct {
        std::string text, message;
    } cases[] = {
        {Lcf("GRID 3 2 0 0 0 0 0 0 0"), "(Grid Dimensions) (bad.map, line 6)"},
        {Lcf("GRID 3 2 2 0 0 0 0 0"), "(Grid Dimensions) (bad.map, line 6)"},
        {Lcf("GRID 3 2 2 0 0 0 0 0 0", "density_map"), "Keyword DENSITY_MAP not provided! (bad.map, line 7)"},
        {Lcf("GRID 3 2 2 0 0 0 0 0 0").substr(0, Lcf("GRID 3 2 2 0 0 0 0 0 0").size() - 4), "(data)"},
        {Lcf("GRIX 3 2 2 0 0 0 0 0 0"), "(no GRID line) (bad.map"},
        {Lcf("GRID 3 2 2 0 0 0 0 0 0").substr(0, Lcf("GRID 3 2 2 0 0 0 0 0 0").find("DENSITY")), "DENSITY_MAP not provided"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        kit.calls.clear();
        // The same state serves all the cases, so the flag is lowered by hand; otherwise the check
        // below could pass on the error of the case before.
        s.session.error_flag = false;
        Write(dir / "bad.map", c.text);
        s.map.map_file_name = "bad.map";
        s.map.bin_name = "bad.bin";
        EXPECT_FALSE(Read_Density_Map(s));
        EXPECT_TRUE(s.session.error_flag);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
        EXPECT_FALSE(fs::exists(dir / "bad.bin"));
    }
}

// A file opened by its whole path is named so in the messages, though it
// is read by its name in the working folder it lives in.
TEST_F(MapFiles, MessagesNameTheFileAsTheUserGaveIt) {
    const std::string whole = (dir / "rutile.bin").string();
    Write(dir / "rutile.bin", "not a map");
    // t and u share the fixture's kit, so its calls are cleared between the two openings to keep
    // the count of one box for each.
    Jorren_State t(kit);
    t.settings.home = dir.string();
    kit.file_choices.push_back({true, whole});
    Open_Input(t);
    EXPECT_TRUE(t.session.error_flag);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("(" + whole + ")"), std::string::npos) << Errors()[0];
    kit.calls.clear();
    Write(dir / "bad.map", Lcf("GRID 3 2 0 0 0 0 0 0 0"));
    Jorren_State u(kit);
    u.settings.home = dir.string();
    kit.file_choices.push_back({true, (dir / "bad.map").string()});
    Open_Input(u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("(" + (dir / "bad.map").string() + ", line 6)"), std::string::npos) << Errors()[0];
}

TEST_F(MapFiles, WholeCellIsAPeriodicCopy) {
    // The value spells out its own indices: 213 is i = 3, j = 1, k = 2. A wrong point in the copy
    // is thus recognised from the number printed.
    Set_Map(4, 3, 5, [](int i, int j, int k) { return float(i + 10 * j + 100 * k); });
    Limits(0.00005f, 0.99995f);  // within the tolerance of the whole cell
    Build_Plot_Map(s);
    for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) {
                // The loops run one past the grid, and there the index returns to 0: i = 5 in a
                // grid of 4 must repeat i = 1.
                const int ii = i == 5 ? 0 : i - 1, jj = j == 4 ? 0 : j - 1, kk = k == 6 ? 0 : k - 1;
                ASSERT_EQ(Plot(i, j, k), float(ii + 10 * jj + 100 * kk)) << i << " " << j << " " << k;
            }
    EXPECT_EQ(s.map.plot_map_min, 0.0f);
    EXPECT_EQ(s.map.plot_map_max, 3.0f + 20.0f + 400.0f);
    EXPECT_EQ(s.map.oblique, (std::array<bool, 3>{false, false, false}));
}

TEST_F(MapFiles, InterpolationIsExactOnALinearMapAndWrapsAround) {
    // A linear function is reproduced exactly by trilinear interpolation
    // wherever no cell edge is crossed.
    const int n = 10;
    auto lin = [](double u, double v, double w) { return 1.0 + 2.0 * u + 3.0 * v + 5.0 * w; };
    Set_Map(n, n, n, [&](int i, int j, int k) { return float(lin(i / 10.0, j / 10.0, k / 10.0)); }, 100.0f);
    // The eleven points run from 0.12 to 0.87 in steps of 0.075. The last lies between the grid
    // planes 0.8 and 0.9, so no point needs a neighbour across the cell edge, where the linear
    // function jumps back.
    Limits(0.12f, 0.87f);
    Build_Plot_Map(s);
    for (int k = 1; k <= n + 1; k += 3)
        for (int j = 1; j <= n + 1; j += 2)
            for (int i = 1; i <= n + 1; ++i) {
                const double u = 0.12 + (i - 1) * 0.075, v = 0.12 + (j - 1) * 0.075, w = 0.12 + (k - 1) * 0.075;
                ASSERT_NEAR(Plot(i, j, k), lin(u, v, w), 2e-5) << i << " " << j << " " << k;
            }
    EXPECT_EQ(s.map.oblique, (std::array<bool, 3>{false, false, true}));  // beta = 100 only
    // Limits -0.5..0.5: the point at u = -0.5 is read at u = 0.5.
    Limits(-0.5f, 0.5f);
    Build_Plot_Map(s);
    EXPECT_NEAR(Plot(1, 1, 1), lin(0.5, 0.5, 0.5), 2e-5);
    // The sixth point is at -0.5 + 5 * 0.1 = 0, the origin, where the function is 1; the first
    // point, read at 0.5 on all axes, gives 6.
    EXPECT_NEAR(Plot(6, 6, 6), lin(0.0, 0.0, 0.0), 2e-5);
}

TEST_F(MapFiles, TextMapIsReadBackAsTheLayerItWrote) {
    // The function treats i, j and k differently, so a layer written with its axes swapped or
    // taken from the wrong height does not match.
    Set_Map(4, 3, 2, [](int i, int j, int k) { return float(i * i - 2 * j + 7 * k) / 4.0f; });
    Limits(0.0f, 1.0f);
    Build_Plot_Map(s);
    s.map.title = "Layer test";
    // Layers count from 1, so this is the grid plane k = 1. With nz = 2 there is also a layer 3,
    // the periodic copy of layer 1.
    s.plot.layer_z = 2;
    s.map.map_file_name = "layer.asc";
    ASSERT_TRUE(Write_Ascii_Section(s));
    std::vector<float> layer;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 4; ++j) layer.push_back(Plot(i, j, 2));
    // An old binary map of the same name is never taken for the text map.
    Write(dir / "layer.bin", "not a map");
    Jorren_State t(kit);
    t.settings.home = dir.string();
    kit.file_choices.push_back({true, (dir / "layer.asc").string()});
    Open_Input(t);
    ASSERT_FALSE(t.session.error_flag) << ::testing::PrintToString(Errors());
    EXPECT_EQ(t.session.file_kind, Kind_Text_Map);
    EXPECT_EQ(t.map.title, "Layer test");
    // The layer has 5 x 4 points, but nx and ny count the intervals between them, 4 and 3.
    EXPECT_EQ(t.map.nx, 4);
    EXPECT_EQ(t.map.ny, 3);
    EXPECT_EQ(t.map.nz, 1);
    // The two arrays run differently: layer was filled with j fastest, plot_map has i fastest. The
    // point (2, 3) is element 6 of layer and element 11 of plot_map. The tolerance allows for the
    // decimals lost in the text.
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_NEAR(t.map.plot_map[std::size_t(i - 1 + 5 * (j - 1))], layer[std::size_t((i - 1) * 4 + j - 1)], 5e-4);
    EXPECT_NEAR(t.plot.limit_step[0], 0.25f, 1e-4);
    EXPECT_NEAR(t.map.cell.lengths[0], 5.0f, 1e-5);
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Plot));
    // A text map is a result with no input file behind it, so it can be plotted but fourier is not
    // offered.
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Fourier_Program));
}

}  // namespace

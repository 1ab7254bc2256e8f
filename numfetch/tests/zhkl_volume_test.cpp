// The Z_hkl volume of a synthetic VR6 numor whose counts are a linear
// function of (h, k, l) through the same UB matrix and detector pixels.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "instruments/diffractometer_geometry.hpp"
#include "numfetch/numfetch.hpp"
#include "numfetch/tests/synthetic_numors.hpp"
#include "numfetch/zhkl_volume.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;
namespace Geo = LTCX_Diffractometer_Geometry;
using namespace Numfetch;

float Model(const std::array<float, 3>& h) { return 1000 + 100 * h[0] + 50 * h[1] + 20 * h[2]; }

std::array<float, 3> HKL(int u, int v, int f, const Instrm::SXTAL_Numor& r) {
    Geo::Vec3f z{};
    Geo::Get_Pixel_Angles(u, v, f, r, z);
    const auto& inv = Instrm::Instrm_Data.Current_Orient.UBINV;
    return {inv[0][0] * z[0] + inv[0][1] * z[1] + inv[0][2] * z[2], inv[1][0] * z[0] + inv[1][1] * z[1] + inv[1][2] * z[2],
            inv[2][0] * z[0] + inv[2][1] * z[1] + inv[2][2] * z[2]};
}

// Works in a scratch directory because Build_Zhkl_Volume writes its file under a relative name;
// TearDown steps back out before removing it.
struct Zhkl : ::testing::Test {
    Instrm::SXTAL_Numor r;
    fs::path home = fs::current_path(), dir = LTCX_Testing::Scratch_Path("numfetch_zhkl");
    void SetUp() override {
        fs::create_directories(dir);
        fs::current_path(dir);
        r = Numfetch_Test::Omega_Scan(false, 601, 20, 25.0f, 0.5f);
        for (int f = 1; f <= 20; ++f) {
            // Pixel u runs fastest in a column of Counts, the order in which Average_Zhkl takes a
            // pixel number apart: u = 2, v = 3 is row 66.
            for (int v = 1; v <= 32; ++v)
                for (int u = 1; u <= 32; ++u) r.Counts((v - 1) * 32 + u, f) = Model(HKL(u, v, f, r));
        }
        // Covered_HKL_Range starts from these stored limits, so they are set to a point of the
        // scan; other values could stretch the range.
        r.HKL_Min = r.HKL_Max = HKL(16, 16, 10, r);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
    }
};

TEST_F(Zhkl, VolumeFollowsTheModel) {
    std::array<float, 3> lo{}, hi{};
    Covered_HKL_Range(std::span(&r, 1), lo, hi);
    Zhkl_Grid g;
    g.Box = {lo, hi, {10, 10, 10}};
    // Called without the hole filling, which would overwrite the pixel counts in W that the loop
    // below tests.
    Average_Zhkl(std::span(&r, 1), g);
    std::array<float, 3> step{};
    for (std::size_t i = 0; i < 3; ++i) step[i] = (hi[i] - lo[i]) / 10.0f;
    // A voxel reached holds the mean over its pixels: within the model's
    // change over half a step each way of its centre.
    const float slack = 0.5f * (100 * step[0] + 50 * step[1] + 20 * step[2]) + 1.0f;  // + truncation
    int filled = 0;
    for (int k = 1; k <= 10; ++k)
        for (int j = 1; j <= 10; ++j)
            for (int i = 1; i <= 10; ++i) {
                const std::size_t q = std::size_t((i - 1) + 10 * ((j - 1) + 10 * (k - 1)));
                const float z = g.Z[q];
                if (g.W[q] == 0) continue;
                ++filled;
                // Voxel i is centred on lo + i * step because its index is the rounded distance
                // from lo, so voxel 10 is centred on hi.
                const float want = Model({lo[0] + float(i) * step[0], lo[1] + float(j) * step[1], lo[2] + float(k) * step[2]});
                EXPECT_NEAR(z, want, slack) << i << " " << j << " " << k;
            }
    // Keeps an empty volume from passing, as the loop skips voxels that no pixel reached.
    EXPECT_GT(filled, 50);
}

// In a 3 x 3 x 3 grid only voxel (2, 2, 2), index 1 + 3 * (1 + 3 * 1) = 13, has all six
// neighbours. One of them holds 12 and five hold 6, so the fill is 42 / 6 = 7.
TEST_F(Zhkl, HolesInsideAreFilledFacesNot) {
    Zhkl_Grid g;
    g.Box.Div = {3, 3, 3};
    g.Z.assign(27, 6.0f);
    g.Z[13] = 0;        // the centre
    g.Z[0] = 0;         // a corner, on the faces
    g.Z[14] = 12.0f;    // a neighbour of the centre
    Fill_Zhkl_Holes(g);
    EXPECT_FLOAT_EQ(g.Z[13], (5 * 6.0f + 12.0f) / 6.0f);
    EXPECT_EQ(g.Z[0], 0.0f);
}

// 4 bytes times 500 cubed is exactly 500,000,000 and still allowed; 501 x 500 x 500 needs
// 501,000,000.
TEST_F(Zhkl, VolumeLimit) {
    EXPECT_FALSE(Volume_Too_Large(500, 500, 500));
    EXPECT_TRUE(Volume_Too_Large(501, 500, 500));
}

TEST_F(Zhkl, DialogueAndFile) {
    std::array<float, 3> lo{}, hi{};
    Covered_HKL_Range(std::span(&r, 1), lo, hi);
    std::ostringstream answers, out;
    auto three = [&](const std::array<float, 3>& v, float d) {
        std::ostringstream s;
        // Nine significant digits bring a float back unchanged, which matters because a limit even
        // slightly outside lo or hi is refused.
        s.precision(9);
        s << v[0] + d << ' ' << v[1] + d << ' ' << v[2] + d << '\n';
        return s.str();
    };
    // The first pair starts below lo, the second has an unreadable minimum yet still uses up its
    // maximum, and the third is accepted. Of the divisions, the first is too large, the second has
    // a zero, the third is unreadable and 4 3 2 ends the dialogue.
    answers << three(lo, -0.001f) << three(hi, 0) << "not numbers\n" << three(hi, 0) << three(lo, 0) << three(hi, 0)
            << "501 500 500\n0 4 4\nx\n4 3 2\n";
    std::istringstream in(answers.str());
    Numfetch_State st;
    st.Screen = &out;
    st.Keyboard = &in;
    int status = -1;
    Build_Zhkl_Volume(st, status, std::span(&r, 1), 1);
    const std::string s = out.str();
    EXPECT_NE(s.find(" => Warning! given hmin,hmax out of range!"), std::string::npos);
    EXPECT_NE(s.find(" => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ..."), std::string::npos);
    EXPECT_NE(s.find("    Number of divisions : 4 3 2"), std::string::npos) << s;
    EXPECT_EQ(status, 0);
    const fs::path file = "Z_hkl_000601_000601.bin";
    ASSERT_TRUE(fs::exists(file));
    // 80 bytes of text, five floats and three int32 make 112, followed by 4 * 3 * 2 = 24 floats.
    EXPECT_EQ(fs::file_size(file), 112u + 4u * 24u);
    std::ifstream f(file, std::ios::binary);
    char text[80];
    f.read(text, 80);
    EXPECT_EQ(std::string(text, 17), "Z_HKL Binary File");
    float rc[5];
    std::int32_t div[3];
    f.read(reinterpret_cast<char*>(rc), 20);
    f.read(reinterpret_cast<char*>(div), 12);
    EXPECT_NEAR(rc[0], 100 * 0.2, 1e-3);  // 100 a* for a = 5
    EXPECT_NEAR(rc[3], 90, 1e-3);
    EXPECT_EQ(div[0], 4);
    EXPECT_EQ(div[2], 2);
}

// The question for the minimum uses up the single line, so the one for the maximum meets the end
// of the input. The stop arrives as an exception that carries the exit code.
TEST_F(Zhkl, EndOfInputEndsTheRun) {
    std::istringstream in("1 2\n");
    std::ostringstream out;
    Numfetch_State st;
    st.Screen = &out;
    st.Keyboard = &in;
    st.No_Wait = true;
    int status = 0;
    try {
        Build_Zhkl_Volume(st, status, std::span(&r, 1), 1);
        FAIL() << "the dialogue went on past the end of the input";
    } catch (const Numfetch_Stop& stop) {
        EXPECT_EQ(stop.exit_code, 1);
    }
    EXPECT_NE(out.str().find("End of input"), std::string::npos);
}

}  // namespace

namespace {

// Exact equality holds because the sums are made serially in pixel order; only the voxel search is
// shared out among threads.
TEST(Zhkl_Threads, SameVolumeOnOneAndEightThreads) {
    auto r = Numfetch_Test::Omega_Scan(true, 4711, 3, 20.0f, 0.2f);
    for (int f = 1; f <= 3; ++f)
        for (int p = 1; p <= 640 * 256; ++p) r.Counts(p, f) = float(p % 97) + 0.5f;
    std::array<float, 3> lo{}, hi{};
    Covered_HKL_Range(std::span(&r, 1), lo, hi);
    Zhkl_Grid one, eight;
    one.Box = eight.Box = {lo, hi, {40, 40, 40}};
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    Bin_Zhkl(std::span(&r, 1), one);
    omp_set_num_threads(8);
    Bin_Zhkl(std::span(&r, 1), eight);
    omp_set_num_threads(saved);
    EXPECT_TRUE(one.Z == eight.Z);
    // Two empty volumes would be equal too, hence the demand for filled voxels.
    EXPECT_GT(std::count_if(one.Z.begin(), one.Z.end(), [](float z) { return z > 0; }), 1000);
}

}  // namespace

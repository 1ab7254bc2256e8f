// The VR3 frame integration on synthetic numors of 128 tubes x 128 cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "numfetch/numfetch.hpp"
#include "numfetch/tests/synthetic_numors.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Numfetch;
using Instrm::Powder_Numor;

constexpr double Pi = 3.14159265358979323846;

using Numfetch_Test::Vr3_Numor;

// The length comes from the file size, so a file that was never written makes file_size throw and
// fails the test instead of giving an empty vector. Values are taken in the machine's own byte
// order.
std::vector<std::int32_t> Read_Int32(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::int32_t> v(fs::file_size(p) / 4);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * 4));
    return v;
}

// Each test gets a fresh fixture, so pattern, tables and output start empty. Within one test they
// carry over from one Integrate call to the next, and out keeps growing until it is cleared.
struct Vr3 : ::testing::Test {
    fs::path dir = LTCX_Testing::Scratch_Path("numfetch_vr3");
    VR3_Detector_Tables tables;
    std::array<bool, 129> excluded{};
    LTCX_Diffraction_Patterns::Diffraction_Pattern pat;
    std::ostringstream out;
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the integration with every numor active. Results are left in pat, out and dir /
    // "vr3.bin". Without percent all 128 rows are summed.
    void Integrate(const std::vector<Powder_Numor>& num, std::optional<float> percent = {},
                   const Instrm::Calibration_Detector_Type* cal = nullptr) {
        const std::vector<char> on(num.size(), 1);
        // A std::span<const bool> needs contiguous bools, which std::vector<bool> does not store,
        // hence the plain array.
        const std::unique_ptr<bool[]> active(new bool[num.size()]);
        for (std::size_t i = 0; i < num.size(); ++i) active[i] = on[i];
        Integrate_VR3_Frames(tables, num, int(num.size()), std::span<const bool>(active.get(), num.size()),
                             excluded, pat, {.percent = percent, .cal = cal, .image_file = dir / "vr3.bin"},
                             out);
    }
};

TEST_F(Vr3, GridAndImageOfConstantCounts) {
    const float v = 7;
    // Tubes are 1.25 degrees apart, so 25 frames of 0.05 just fill the gap between neighbours. The
    // lowest angle reached is 160 - 127 x 1.25 = 1.25.
    Integrate({Vr3_Numor(25, 0.05f, 160.0f, [&](int, int, float) { return v; })});
    ASSERT_FALSE(Instrm::ERR_InstrmData) << Instrm::ERR_InstrmData_Mess;
    EXPECT_EQ(pat.npts, 3199);  // M = 128 x 25 = 3200 points, the last not in the pattern
    // The grid starts one step above zero, below the lowest tube angle, so its first points stay
    // unreached. Here 161.2 / 3199 = 0.05039 rounds to a step of 0.050.
    EXPECT_FLOAT_EQ(pat.x[0], 0.05f);
    // step: nearest millidegree of the highest tube angle over M - 1
    EXPECT_NEAR(pat.step, std::round(1000.0 * (160.0 + 24 * 0.05) / 3199.0) * 0.001, 1e-6);
    const auto image = Read_Int32(dir / "vr3.bin");
    // Two leading int32 values, rows and points, precede the 128 x 3200 image values.
    ASSERT_EQ(image.size(), 2 + 128u * 3200u);
    EXPECT_EQ(image[0], 128);
    EXPECT_EQ(image[1], 3200);
    // Every reached point holds the count times the 128 rows' share of the
    // active cells; points no tube reached hold 0.
    int reached = 0;
    for (std::size_t q = 2; q < image.size(); ++q) {
        EXPECT_TRUE(image[q] == 0 || image[q] == 128 * 7) << q;
        reached += image[q] != 0;
    }
    EXPECT_GT(reached, 128 * 2800);  // float ties leave some points between frames empty
    EXPECT_NE(out.str().find(" => Vertical Integration between cells:    1 128"), std::string::npos);
}

TEST_F(Vr3, BandOfRows) {
    const auto num = Vr3_Numor(2, 0.05f, 160.0f, [](int, int, float) { return 1.0f; });
    // The band is centred between rows 64 and 65: 31.25 % of 128 is 40 rows, 45 to 84. Zero and
    // negative percentages still give the two middle rows, and anything above 100 is held to the
    // full height.
    for (auto [percent, line] : std::vector<std::pair<float, std::string>>{
             {31.25f, "  45  84"}, {0.0f, "  64  65"}, {-5.0f, "  64  65"}, {150.0f, "   1 128"}}) {
        // Without clearing, the line printed for 0 % would also satisfy the search for -5 %.
        out.str("");
        Integrate({num}, percent);
        EXPECT_NE(out.str().find(" => Vertical Integration between cells: " + line), std::string::npos) << percent;
    }
}

TEST_F(Vr3, AllInactiveCalibrationGivesZeros) {
    Instrm::Calibration_Detector_Type cal;
    cal.Num_Det = 128;
    cal.Num_Points = 128;
    cal.Positions.assign(128, 0.0f);
    cal.Effic.Allocate(128, 128);
    // With every efficiency at 1, zeros in the result can only come from the inactive cells. A NaN
    // from dividing by an empty share would fail the comparisons below.
    std::fill(cal.Effic.v.begin(), cal.Effic.v.end(), 1.0f);
    cal.Active.assign(128 * 128, 0);
    Integrate({Vr3_Numor(3, 0.05f, 160.0f, [](int, int, float) { return 50.0f; })}, {}, &cal);
    ASSERT_FALSE(Instrm::ERR_InstrmData);
    const auto image = Read_Int32(dir / "vr3.bin");
    for (std::size_t q = 2; q < image.size(); ++q) ASSERT_EQ(image[q], 0);
    for (int j = 0; j < pat.npts; ++j) ASSERT_EQ(pat.y[std::size_t(j)], 0.0f);
}

TEST_F(Vr3, RefusedInputs) {
    Integrate({});
    EXPECT_STREQ(std::string(LTCX_Text::Trimmed(Instrm::ERR_InstrmData_Mess)).c_str(),
                 " Number of Numors in the List is zero!");
    // 29 steps of 0.05 exceed the 1.25 degrees between tubes, so the numor is refused and the
    // pattern keeps no points.
    Integrate({Vr3_Numor(30, 0.05f, 160.0f, [](int, int, float) { return 1.0f; })});  // 1.45 degrees
    EXPECT_TRUE(Instrm::ERR_InstrmData);
    EXPECT_EQ(pat.npts, 0);
}

// Debye-Scherrer cones: a cell at height z on a tube at 2theta sees the cone
// of angle t with cos t = cos(gamma) cos(2theta), tan(gamma) = z / 1500.
TEST_F(Vr3, ConesGivePeaksAtTheirAngles) {
    const std::vector<double> peaks = {40.0, 75.0, 110.0};
    auto model = [&](int k, int, float two_theta) {
        // Rows 1 to 128 span -150 to +150. At either end cos(gamma) is 0.9950, so a tube at 40
        // degrees sees the cone of about 40.34, more than the peak width of 0.25. Summing rows
        // without correcting for this would smear the peaks.
        const double z = (k - 1) * 300.0 / 127.0 - 150.0;
        const double cg = std::cos(std::atan(z / 1500.0));
        const double t = std::acos(cg * std::cos(two_theta * Pi / 180.0)) * 180.0 / Pi;
        double c = 10;
        for (double p : peaks) c += 1000 * std::exp(-0.5 * std::pow((t - p) / 0.25, 2));
        return float(c);
    };
    Integrate({Vr3_Numor(25, 0.05f, 160.0f, model)}, 50.0f);
    ASSERT_FALSE(Instrm::ERR_InstrmData);
    for (double p : peaks) {
        // Point 0 lies outside every 2 degree window and only serves as the starting value to
        // beat. The peaks are 35 degrees apart, so no window holds two of them.
        int best = 0;
        for (int j = 0; j < pat.npts; ++j)
            if (std::fabs(pat.x[std::size_t(j)] - p) < 2 && pat.y[std::size_t(j)] > pat.y[std::size_t(best)]) best = j;
        EXPECT_NEAR(pat.x[std::size_t(best)], p, pat.step) << p;
    }
}

}  // namespace

namespace {

// A VR3 group with the calibration file of lib/instruments' fixtures.
TEST_F(Vr3, GroupWritesCalibrationCopyAndPattern) {
    const fs::path cal_file = fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "lib" / "instruments" / "tests" /
                              "data" / "cal_vr3.cal";
    const fs::path home = fs::current_path();
    // The group writes its files under bare names, so the test works inside the scratch directory.
    fs::current_path(dir);
    Numfetch_State st;
    std::ostringstream screen;
    st.Screen = &screen;
    st.Options.Instrument = "vr3";
    st.Options.Code_Name = "vr3";
    st.Options.Cal_File = cal_file.string();
    st.Powder_Numors = {Vr3_Numor(5, 0.05f, 160.0f, [](int, int, float) { return 100.0f; })};
    // One numor read, one entry in the group and one mark have to agree with the single element of
    // Powder_Numors.
    st.Numors_Read = 1;
    st.Group_Index = {1};
    st.Active_Marks = std::make_unique<bool[]>(1);
    Add_And_Write_Group(st, 1, "vr3_0001.xys");
    // The calibration is read again here so that the expected table comes from the source file,
    // not from the state the group used.
    Instrm::Calibration_Detector_Type cal;
    Instrm::Read_Calibration_File(cal_file.string(), "VR3", cal);
    ASSERT_FALSE(Instrm::ERR_InstrmData) << Instrm::ERR_InstrmData_Mess;
    // (2 + 128 x 128) x 4 bytes = 65544: two dimensions, then one int32 per cell.
    ASSERT_EQ(fs::file_size("calib_vr3.bin"), 65544u);
    const auto table = Read_Int32("calib_vr3.bin");
    EXPECT_EQ(table[0], 128);
    EXPECT_EQ(table[1], 128);
    for (int c = 1; c <= 128; ++c)
        for (int k = 1; k <= 128; ++k) {
            const double e = cal.Effic(k, c);
            // Efficiencies are stored in thousandths, so 0.9876 becomes 988, and an inactive cell
            // becomes 0 whatever its efficiency. Cells run along each tube in turn: row 1 of tube
            // 2 is at index 130, with no reversal for even tubes.
            const std::int32_t want = cal.Is_Active(k, c) ? std::int32_t(std::lround(1000.0 * e)) : 0;
            ASSERT_EQ(table[std::size_t(2 + (c - 1) * 128 + (k - 1))], want) << k << " " << c;
        }
    EXPECT_TRUE(fs::exists("vr3_0001.xys")) << screen.str();
    EXPECT_TRUE(fs::exists("vr3.bin"));
    // Leave the scratch directory before TearDown deletes it, and give later tests their original
    // working directory.
    fs::current_path(home);
}

}  // namespace

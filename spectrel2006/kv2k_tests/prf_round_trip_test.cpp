// The refinement program's profile file of the bundled corundum job, run
// in this process on a copy of the example, read back by the plotter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "console/kv2k_main.hpp"
#include "spectrel2006/io/io.hpp"
#include "state/console_hooks.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Spectrel2006;

std::vector<std::string> Split_Tabs(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string w;
    while (std::getline(in, w, '\t')) f.push_back(w);
    return f;
}

// The data lines (x y sigma) of a pattern with y and sigma times `factor`.
std::string Scaled_Data(const std::string& text, double factor) {
    std::istringstream in(text);
    std::ostringstream out;
    out.precision(9);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double x, y, s;
        std::string rest;
        if (fields >> x >> y >> s && !(fields >> rest)) out << x << ' ' << y * factor << ' ' << s * factor << '\n';
        else out << line << '\n';
    }
    return out.str();
}

// kv2k on corundum_xray with one cycle and the profile layout `prf`; with
// a factor, the data, the scale and the background in another unit.
std::unique_ptr<Korvel::Job_State> Run_Corundum(int prf, double factor = 1.0) {
    const fs::path ex = Korvel::Testing::Examples_Folder();
    fs::copy_file(ex / "corundum_xray.dat", "corundum_xray.dat", fs::copy_options::overwrite_existing);
    std::string kvc = Korvel::Testing::Read_File((ex / "corundum_xray.kvc").string());
    if (factor != 1.0) {
        Korvel::Testing::Write_File("corundum_xray.dat",
                                    Scaled_Data(Korvel::Testing::Read_File((ex / "corundum_xray.dat").string()), factor));
        for (const auto& [from, value] : {std::pair<std::string, double>{"1.5191E-02", 1.5191e-2}, {"198.000", 198.0}}) {
            const std::size_t at = kvc.find(from);
            if (at == std::string::npos) return nullptr;
            char text[32];
            std::snprintf(text, sizeof text, "%.5E", value * factor);
            kvc.replace(at, from.size(), text);
        }
    }
    kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");
    const std::string flags = "   0   0   1   0   1   0   0   0   0   3  10";
    const std::size_t at = kvc.find(flags);
    if (at == std::string::npos) return nullptr;
    kvc.replace(at, flags.size(), prf == 3 ? flags : "   0   0   1   0   1   0   0   0   0  -3  10");
    Korvel::Testing::Write_File("corundum_xray.kvc", kvc);
    auto job = std::make_unique<Korvel::Job_State>();
    std::ostringstream console;
    std::istringstream closed;
    job->run.hooks = std::make_unique<Korvel::Console_Hooks>(console, closed);
    const int exit = Korvel::KV2K_MAIN(*job, std::vector<std::string>{"corundum_xray"}, console,
                                       Korvel::Kv2k_Options{"LIN", true});
    EXPECT_EQ(exit, 0) << console.str();
    return job;
}

// The profile file of the run as the plotter reads it.
testing::AssertionResult Read_Corundum_Prf(Diffraction_Pattern& d, Profile_Info& info) {
    S_State s;
    s.config.Sep = "/";
    int status = -1;
    std::string msg;
    Read_Prf_File(s, (fs::current_path() / "corundum_xray.prf").string(), d, info, status, msg);
    if (status != 0) return testing::AssertionFailure() << msg;
    return testing::AssertionSuccess();
}

TEST(Prf_Round_Trip, EveryPointAndReflectionOfTheRefinementComesBack) {
    for (int prf : {3, -3}) {
        SCOPED_TRACE(prf);
        Korvel::Testing::Temp_Folder folder{"spectrel_prf_" + std::to_string(prf + 3)};
        auto job = Run_Corundum(prf);
        ASSERT_TRUE(job);
        std::ifstream in("corundum_xray.prf");
        ASSERT_TRUE(in) << "no profile file";
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_GT(lines.size(), 5u);

        Diffraction_Pattern d;
        Profile_Info info;
        ASSERT_TRUE(Read_Corundum_Prf(d, info));

        // The constants of line 2 and the correction of every position.
        const double glb1 = std::stod(lines[1].substr(34, 12)), glb8 = std::stod(lines[1].substr(46, 12)),
                     glb9 = std::stod(lines[1].substr(58, 12));
        const double rad = std::numbers::pi / 180;
        auto corrected = [&](double v) { return v - (glb1 + glb8 * std::cos(v / 2 * rad) + glb9 * std::sin(v / 2 * rad)); };
        const int npts = job->setup.pattern[0].NPTS;
        ASSERT_EQ(d.npts, npts);
        std::size_t first = 4;  // title, numbers, counts, headings
        while (lines[first - 1].find("2Theta") == std::string::npos) ++first;
        EXPECT_EQ(lines[first - 1].find("Bragg") != std::string::npos, prf == -3);  // the layout asked for
        for (int i = 0; i < npts; ++i) {
            const auto f = Split_Tabs(lines[first + std::size_t(i)]);
            ASSERT_GE(f.size(), 5u) << i;
            EXPECT_NEAR(d.x[std::size_t(i)], corrected(std::stod(f[0])), 2e-4) << i;
            EXPECT_FLOAT_EQ(d.y[std::size_t(i)], std::stof(f[1])) << i;
            EXPECT_FLOAT_EQ(d.ycalc[std::size_t(i)], std::stof(f[2])) << i;
            EXPECT_FLOAT_EQ(d.bgr[std::size_t(i)], std::stof(f[4])) << i;
        }
        // The reflections: h k l, phase and wavelength of the job's list.
        int total = 0;
        for (int ph = 1; ph <= Korvel::NPHT; ++ph) total += job->data.NREF(ph, 1);
        ASSERT_EQ(info.nrefl, total);
        ASSERT_GT(total, 10);
        for (int j = 0; j < total; ++j) {
            const std::int64_t c = job->work.refl.IREFS(std::size_t(j), 0);
            const std::int64_t u = c < 0 ? -c : c;
            const Reflection_Hkl r = Decode_Reflection_Code(info.refl_code[std::size_t(j)]);
            EXPECT_EQ(r.h, int((u >> 16) % 256) - 128) << j;
            EXPECT_EQ(r.k, int((u >> 8) % 256) - 128) << j;
            EXPECT_EQ(r.l, int(u % 256) - 128) << j;
            EXPECT_EQ(r.phase, 1);
            EXPECT_EQ(info.refl_phase[std::size_t(j)], 1);
            const std::string lambda = "Lambda:  " + std::to_string(int((u >> 24) % 8));
            EXPECT_NE(info.refl_label[std::size_t(j)].find(lambda), std::string::npos) << info.refl_label[std::size_t(j)];
        }
        EXPECT_EQ(info.nexcl, 0);
        EXPECT_EQ(info.nvk, std::vector<int>{0});
        EXPECT_NEAR(d.conversion[0], 1.54056, 1e-5);
    }
}

// A pattern in a small unit is written raised by a power of ten, the power
// at the end of line 1: the plotter shows the intensities of the run.
TEST(Prf_Round_Trip, IntensitiesOfAnotherUnitComeBackAsTheRunHadThem) {
    for (const double factor : {1e-6, 1e9}) {
        SCOPED_TRACE(factor);
        Korvel::Testing::Temp_Folder folder{"spectrel_prf_unit"};
        auto job = Run_Corundum(3, factor);
        ASSERT_TRUE(job);
        std::ifstream in("corundum_xray.prf");
        std::string line1;
        ASSERT_TRUE(std::getline(in, line1));
        // Counts to some 2E4: 1E-6 raised by 1E+03, 1E9 lowered by 1E-08.
        EXPECT_NE(line1.find(factor < 1 ? "   YSCALE: 1E+03" : "   YSCALE: 1E-08"), std::string::npos) << line1;
        Diffraction_Pattern d;
        Profile_Info info;
        ASSERT_TRUE(Read_Corundum_Prf(d, info));
        const int npts = job->setup.pattern[0].NPTS;
        ASSERT_EQ(d.npts, npts);
        const double ymax = job->data.pattern[0].YMAX;
        for (int i = 0; i < npts; ++i) {
            // Five figures of the largest count: the rounding of the columns.
            EXPECT_NEAR(d.y[std::size_t(i)], job->work.point.Y(std::size_t(i), 0), 1e-5 * ymax) << i;
            EXPECT_NEAR(d.ycalc[std::size_t(i)], job->work.point.YC(std::size_t(i), 0), 1e-5 * ymax) << i;
        }
    }
}

}  // namespace

// A sequential series against the same runs chained by hand: each job of a
// series reads the control file the one before wrote, so a series over
// numbered patterns must leave the control file that single runs on the same
// patterns, one after the other, leave: byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "math/fixed_format.hpp"
#include "run/run_job.hpp"
#include "run/sequential.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Examples;
using Testing::Read_File;
using Testing::Write_File;

// kv2k as a user starts it, in the current folder, its input closed.
int Kv2k(const std::vector<std::string>& args, std::string& console_text) {
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    Bind_Default_Routines(*job);
    const int exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
    console_text = console.str();
    return exit;
}

// Pattern n of the series: the bundled X-ray pattern with its counts scaled
// by 1 + n/50 and shifted by n/200 degrees, so that every run refines to
// other values than the one before.
void Write_Numbered_Pattern(int n) {
    std::istringstream in(Read_File((Examples() / "corundum_xray.dat").string()));
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        double x = 0, y = 0, sigma = 0;
        if (!(s >> x >> y >> sigma)) {
            out << line << '\n';
            continue;
        }
        const double f = 1.0 + n / 50.0;
        out << LTCX_Format::Fmt_F(x + n / 200.0, 10, 4) << LTCX_Format::Fmt_F(y * f, 12, 2)
            << LTCX_Format::Fmt_F(sigma * std::sqrt(f), 10, 3) << '\n';
    }
    Write_File("pat" + LTCX_Format::Fmt_I(n, 3, 3) + ".dat", out.str());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(SeriesAndChainedRuns, WriteTheSameControlFile) {
    const std::string bundled = Read_File((Examples() / "corundum_xray.kvc").string());
    struct Case {
        std::string name, kvc;
        bool atz_given;
    };
    const Case cases[] = {
        // The job's given ATZ (611.768; its atoms give 611.758) is kept.
        {"given ATZ", bundled, true},
        // ATZ 0 and the occupancy of O refined: every run computes ATZ from
        // the atoms again, the one written back by the run before included.
        {"computed ATZ, occupancy refined",
         Replaced(Replaced(Replaced(bundled, "611.768", "  0.000"), "      14    !Number of refined parameters",
                           "      15    !Number of refined parameters"),
                  "                  41.00     0.00     0.00    61.00      0.00",
                  "                  41.00     0.00     0.00    61.00    151.00"),
         false},
    };
    const int patterns = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::Two_Threads threads;
        std::string series_file;
        {
            Testing::Temp_Folder folder("series");
            for (int n = 1; n <= patterns; ++n) Write_Numbered_Pattern(n);
            Write_File("job.kvc", c.kvc);
            std::string console;
            ASSERT_EQ(Kv2k({"seq", "job", "pat", "1", std::to_string(patterns)}, console), 0) << console;
            EXPECT_TRUE(Contains(console, " => Number of processed files:     3")) << console;
            series_file = Read_File("job.kvc");
        }
        Testing::Temp_Folder folder("chained");
        for (int n = 1; n <= patterns; ++n) Write_Numbered_Pattern(n);
        Write_File("job.kvc", c.kvc);
        for (int n = 1; n <= patterns; ++n) {
            std::string console;
            ASSERT_EQ(Kv2k({"job", "pat" + LTCX_Format::Fmt_I(n, 3, 3) + ".dat"}, console), 0) << console;
            const std::string out = Read_File("job.out");
            EXPECT_EQ(Contains(out, " => The given value of ATZ is"), c.atz_given) << "run " << n;
            EXPECT_EQ(Contains(out, " => The suggested value of ATZ is"), !c.atz_given) << "run " << n;
        }
        const std::string chained_file = Read_File("job.kvc");
        EXPECT_NE(chained_file, c.kvc);   // the runs refined something
        if (c.atz_given) {
            EXPECT_TRUE(Contains(chained_file, "        611.768   0   7   1\n"));
        }
        EXPECT_EQ(series_file, chained_file);
    }
}

// A series whose control file is refused shows on the screen, as a single
// run does, which file and which line (the place is not only in the log).
TEST(SeriesAndChainedRuns, ShowTheRefusalOfTheControlFile) {
    std::string kvc = Read_File((Examples() / "corundum_xray.kvc").string());
    kvc = Replaced(kvc, " 15  0.10  1.00  1.00  1.00  1.00", " x5  0.10  1.00  1.00  1.00  1.00");
    const std::size_t line = std::size_t(std::count(kvc.begin(), kvc.begin() + std::ptrdiff_t(kvc.find(" x5  0.10")), '\n')) + 1;
    Testing::Two_Threads threads;
    Testing::Temp_Folder folder("refused series");
    fs::create_directories("jobs");
    Write_File("jobs/job.kvc", kvc);
    Write_Numbered_Pattern(1);
    fs::rename("pat001.dat", "jobs/pat001.dat");
    std::string series;
    EXPECT_EQ(Kv2k({"seq", "jobs/job", "jobs/pat", "1", "1"}, series), 1) << series;
    EXPECT_TRUE(Contains(series, " => Control file: jobs/job.kvc, line " + std::to_string(line) + "\n")) << series;
    EXPECT_TRUE(Contains(series, " => The job of jobs/pat001.dat failed:")) << series;
    std::string single;
    EXPECT_EQ(Kv2k({"jobs/job", "jobs/pat001.dat"}, single), 1) << single;
    EXPECT_TRUE(Contains(single, " => Control file: jobs/job.kvc, line " + std::to_string(line) + "\n")) << single;
}

}  // namespace
}  // namespace Korvel

// kv2k and its dimension file, korvel.dim, on the bundled corundum job: a
// stop that a dimension causes names the file its value came from and the
// line to change; a korvel.dim that is no plain text file of its size is
// refused naming it; one of the job's folder that another user can have
// written is passed over, said so, and the KORVEL folder's read instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>

#include "console/kv2k_main.hpp"
#include "console/tests/examples.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Examples;
using Testing::Write_File;

int Run_Kv2k(std::string& out) {
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    const std::vector<std::string> args{"corundum_xray"};
    const int exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
    out = console.str();
    return exit;
}

std::string Dimensions(int points, int reflections, int parameters, int overlaps) {
    return "MaxPOINT = " + std::to_string(points) + " !\nMaxREFLX = " + std::to_string(reflections) +
           " !\nMaxPARAM = " + std::to_string(parameters) + " !\nMaxOVERL = " + std::to_string(overlaps) + " !\n";
}

class Dimension_File : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"dimension_file"};
    int threads = omp_get_max_threads();
    std::string saved;
    bool had = false;
    void SetUp() override {
        omp_set_num_threads(2);
        for (const std::string ext : {".kvc", ".dat"}) fs::copy_file(Examples() / ("corundum_xray" + ext), "corundum_xray" + ext);
        if (const char* v = std::getenv("KORVEL")) had = true, saved = v;
        ::unsetenv("KORVEL");
    }
    void TearDown() override {
        omp_set_num_threads(threads);
        if (had)
            ::setenv("KORVEL", saved.c_str(), 1);
        else
            ::unsetenv("KORVEL");
    }
    std::string Here() const { return (fs::current_path() / "korvel.dim").string(); }
};

// Each of the four dimensions too small for the job: the run stops with its
// own reason and the line of korvel.dim that set the value.
TEST_F(Dimension_File, AStopADimensionCausesNamesItsFileAndLine) {
    struct Case { const char* dimension; std::string file; std::string stop; std::string source; };
    const Case cases[] = {
        {"MaxPOINT", Dimensions(1000, 20000, 500, 2024), "Program can handle 1000 points,  5501 points were input",
         "MaxPOINT = 1000 is set on line 1 of "},
        {"MaxREFLX", Dimensions(70000, 10, 500, 2024), "more than 10 reflections in the generation range",
         "MaxREFLX = 10 is set on line 2 of "},
        {"MaxPARAM", Dimensions(70000, 20000, 5, 2024), "Too many refined parameters: 14 (at most 5)",
         "MaxPARAM = 5 is set on line 3 of "},
        {"MaxOVERL", Dimensions(70000, 20000, 500, 1), "Excessive peak overlap", "MaxOVERL = 1 is set on line 4 of "},
    };
    for (const Case& c : cases) {
        Write_File("korvel.dim", c.file);
        std::string out;
        EXPECT_EQ(Run_Kv2k(out), 1) << c.dimension << "\n" << out;
        EXPECT_TRUE(Contains(out, c.stop)) << c.dimension << "\n" << out;
        EXPECT_TRUE(Contains(out, " => " + c.source + Here() + ": a larger value there lets the run through"))
            << c.dimension << "\n" << out;
    }
}

// What stands at the name of korvel.dim and is no dimension file: refused
// at once naming it (a pipe is not waited on, a huge or endless file not
// read), the control file untouched.
TEST_F(Dimension_File, WhatIsNoDimensionFileIsRefusedNamingIt) {
    struct Case { const char* what; void (*make)(); std::string says; };
    const Case cases[] = {
        {"a folder", [] { fs::create_directory("korvel.dim"); }, "is a folder, not a plain text file: it is refused"},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "korvel.dim"); },
         "is a link to a device, not a plain text file: it is refused"},
        {"a named pipe", [] { ::mkfifo("korvel.dim", 0644); }, "is a named pipe, not a plain text file: it is refused"},
        {"a sparse file of 2 GiB",
         [] {
             Write_File("korvel.dim", "");
             fs::resize_file("korvel.dim", std::uintmax_t(2) << 30);
         },
         "is 2147483648 bytes long, more than such a file ever holds (1048576): it is refused"},
        {"a line of 10 GB",
         [] {
             Write_File("korvel.dim", "MaxPOINT = 1000 ");
             fs::resize_file("korvel.dim", std::uintmax_t(10) << 30);
         },
         "is 10737418240 bytes long, more than such a file ever holds (1048576): it is refused"},
    };
    const std::string control = Testing::Read_File("corundum_xray.kvc");
    for (const Case& c : cases) {
        fs::remove_all("korvel.dim");
        c.make();
        std::string out;
        EXPECT_EQ(Run_Kv2k(out), 1) << c.what << "\n" << out;
        EXPECT_TRUE(Contains(out, " => The dimension file " + Here() + " " + c.says)) << c.what << "\n" << out;
        EXPECT_EQ(Testing::Read_File("corundum_xray.kvc"), control) << c.what;
    }
    fs::remove_all("korvel.dim");
}

// A korvel.dim of the job's folder that someone else can have written (its
// group's or everyone's to write, in a folder others may write) is passed
// over, said so, and the KORVEL folder's read in its place.
TEST_F(Dimension_File, OneOthersCanHaveWrittenIsPassedOver) {
    fs::create_directory("suite");
    Write_File("suite/korvel.dim", Dimensions(2000, 20000, 500, 2024));
    ::setenv("KORVEL", (fs::current_path() / "suite").c_str(), 1);
    const std::string suite = (fs::current_path() / "suite" / "korvel.dim").string();
    struct Case { const char* what; unsigned mode; unsigned folder_mode; std::string says; };
    const Case cases[] = {
        {"writable by everyone", 0666, 0755, "is writable by everyone (mode 0666)"},
        {"in a folder everyone may write", 0644, 0777,
         "is in " + fs::current_path().string() + ", a folder everyone may write (mode 0777)"},
        {"the user's own, private", 0600, 0755, ""},
    };
    for (const Case& c : cases) {
        fs::remove("korvel.dim");
        Write_File("korvel.dim", Dimensions(1000, 20000, 500, 2024));
        ::chmod("korvel.dim", c.mode);
        ::chmod(".", c.folder_mode);
        std::string out;
        EXPECT_EQ(Run_Kv2k(out), 1) << c.what << "\n" << out;
        ::chmod(".", 0755);
        if (c.says.empty()) {
            EXPECT_TRUE(Contains(out, "MaxPOINT = 1000 is set on line 1 of " + Here())) << c.what << "\n" << out;
            continue;
        }
        EXPECT_TRUE(Contains(out, " => The dimension file " + Here() + " " + c.says + ": it is passed over"))
            << c.what << "\n" << out;
        EXPECT_TRUE(Contains(out, "MaxPOINT = 2000 is set on line 1 of " + suite)) << c.what << "\n" << out;
    }
}

}  // namespace
}  // namespace Korvel

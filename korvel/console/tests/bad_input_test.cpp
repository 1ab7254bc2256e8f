// kv2k on damaged copies of the bundled corundum job: each run fails with
// exit 1 and its reason on the console, and leaves every file the user had
// byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>

#include "console/kv2k_main.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "console/tests/examples.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Read_File;
using Testing::Write_File;

using Testing::Examples;
using Testing::Contains;

// Every regular file of the current folder with its bytes.
std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(fs::current_path()))
        if (e.is_regular_file()) files[e.path().filename().string()] = Read_File(e.path().string());
    return files;
}

// A run of kv2k with the arguments in the current folder, its standard input
// closed; the exit code and what it wrote on the console.
int Run_Kv2k(const std::vector<std::string>& args, std::string& out) {
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    const int exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
    out = console.str();
    return exit;
}

// One damage: the text replaced in a file of the job, the arguments of the
// run and the lines the console must show.
struct Damage {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    std::vector<std::string> messages;
    std::vector<std::string> args = {"corundum_xray"};
    std::vector<std::pair<const char*, std::string>> extra_files = {};  // written beside the job
};

// A table of intensity corrections (Cor 1) of factor 1 from 5 to 150
// degrees, with `at_60` at 60.
std::string Correction_Table(const char* at_60) {
    std::string t = "intensity corrections\n";
    for (int x = 5; x <= 150; x += 5) t += std::to_string(x) + ".0  " + (x == 60 ? at_60 : "1.0") + "\n";
    return t;
}

class Bad_Input : public ::testing::TestWithParam<Damage> {
protected:
    Testing::Temp_Folder folder{"bad_input"};
    int threads = omp_get_max_threads();
    void SetUp() override {
        omp_set_num_threads(2);
        // What a file name re-split at its blank would find.
        fs::copy_file(Examples() / "corundum_xray.dat", "a.dat");
        for (const auto& e : fs::directory_iterator(Examples()))
            if (e.path().filename().string().rfind("corundum_xray", 0) == 0)
                fs::copy_file(e.path(), e.path().filename());
        Write_File("corundum_xray.prf", "profile of an earlier run\n");
    }
    void TearDown() override { omp_set_num_threads(threads); }
};

TEST_P(Bad_Input, RefusedAndFilesKept) {
    const Damage& d = GetParam();
    std::string text = Read_File(d.file);
    const std::size_t at = text.find(d.from);
    ASSERT_NE(at, std::string::npos) << d.from;
    text.replace(at, std::string(d.from).size(), d.to);
    Write_File(d.file, text);
    for (const auto& [name, bytes] : d.extra_files) Write_File(name, bytes);
    const auto before = Snapshot();

    std::string out;
    const int exit = Run_Kv2k(d.args, out);
    EXPECT_EQ(exit, 1) << out;
    for (const std::string& m : d.messages) EXPECT_TRUE(Contains(out, m)) << m << "\n" << out;

    const auto after = Snapshot();
    for (const auto& [name, bytes] : before) {
        SCOPED_TRACE(name);
        const auto f = after.find(name);
        ASSERT_NE(f, after.end());
        EXPECT_TRUE(f->second == bytes);
    }
}

const char* const Background_Codes = "      121.00      131.00      141.00        0.00        0.00        0.00";
const char* const Al_Codes = "                   0.00     0.00    31.00    51.00      0.00";

INSTANTIATE_TEST_SUITE_P(
    Damaged, Bad_Input,
    ::testing::Values(
        // Data the run cannot use, named by file and line.
        Damage{"NaNCount", "corundum_xray.dat", "    10.040        227.0", "    10.040          NaN",
               {" => Data file corundum_xray.dat, line 9", "not a finite number"}},
        Damage{"DecreasingX", "corundum_xray.dat", "    10.040        227.0", "     9.040        227.0",
               {" => Data file corundum_xray.dat, line 9", "do not increase (point 3)"}},
        Damage{"EqualX", "corundum_xray.dat", "    10.040        227.0", "    10.020        227.0",
               {" => Data file corundum_xray.dat, line 9", "do not increase (point 3)"}},
        Damage{"BinaryBytesInTheData", "corundum_xray.dat", "    10.040        227.0     15.067",
               "\x7f\x45\x4c\x46\x02\x01\xfe\xff\xc3\x28\x80\x1b[0m",
               {" Error reading a profile DATA file:", " => Data file corundum_xray.dat, line 9"}},
        // A data file name taken whole, never re-split at its blank.
        Damage{"DataNameWithQuoteAndBlank", "corundum_xray.kvc", "COMM", "COMM",
               {"with CODEFIL=a\"b c Unit: 4"}, {"corundum_xray", "a\"b c.dat"}},
        // A parameter number above the declared count (14) in each kind of code.
        Damage{"BackgroundNumberAboveCount", "corundum_xray.kvc", Background_Codes,
               "      121.00      131.00      141.00        0.00        0.00      991.00",
               {"Error in a code:  991.0", "The maximum number of parameters is:  14",
                " => Control file: corundum_xray.kvc, line 21"}},
        Damage{"AtomNumberAboveCount", "corundum_xray.kvc", Al_Codes,
               "                   0.00     0.00   151.00    51.00      0.00",
               {"Error in a code:  151.0", "The maximum number of parameters is:  14",
                " => Control file: corundum_xray.kvc, line 34"}},
        Damage{"ProfileNumberAboveCount", "corundum_xray.kvc", "     91.000    101.000    111.000",
               "     91.000    101.000    991.000",
               {"Error in a code:  991.0", " => Control file: corundum_xray.kvc, line 43"}},
        Damage{"GlobalNumberAboveCount", "corundum_xray.kvc", "  0.00000   71.0  0.00000    0.0",
               "  0.00000  151.0  0.00000    0.0",
               {"Error in a code:  151.0", " => Control file: corundum_xray.kvc, line 18"}},
        // Codes beyond the range of an integer number: beyond any value of a
        // control file, refused at their line.
        Damage{"CodeBeyondInteger", "corundum_xray.kvc", Al_Codes,
               "                   0.00     0.00 99999999999.    51.00      0.00",
               {" => A value beyond any quantity of a control file (above 1E9):", " => Control file: corundum_xray.kvc, line 34"}},
        Damage{"CodeOf1e38", "corundum_xray.kvc", Al_Codes, "                   0.00     0.00    1e38    51.00      0.00",
               {" => A value beyond any quantity of a control file (above 1E9):  0.100000E+39",
                " => Control file: corundum_xray.kvc, line 34"}},
        // The largest code a control file may hold passes the reader and is
        // refused by the code's own check.
        Damage{"CodeBelowTheReadersLimit", "corundum_xray.kvc", Al_Codes,
               "                   0.00     0.00 99999999.    51.00      0.00",
               {"Error in a code:", "The maximum number of parameters is:  500"}},
        // A position no cell holds: its images under the operators are no
        // longer its own (float keeps no fraction of 1E8).
        Damage{"CoordinateOfNoCell", "corundum_xray.kvc", "Al     AL       0.00000  0.00000  0.35000",
               "Al     AL       0.00000 99999999  0.35000",
               {" => Coordinates of atom Al are no fractions of a cell (beyond 1000 cells)",
                " => Control file: corundum_xray.kvc, line 33"}},
        Damage{"CoordinateJustBeyondTheBound", "corundum_xray.kvc", "O      O        0.31000  0.00000  0.25000",
               "O      O        0.31000  0.00000 -1000.75",
               {" => Coordinates of atom O are no fractions of a cell (beyond 1000 cells)",
                " => Control file: corundum_xray.kvc, line 35"}},
        // A cell that is no crystal's: refused at the cell's line, after its
        // constraints have completed it (b follows a), by the constraints
        // themselves or by the range of a crystal's edges.
        Damage{"CellWithoutVolume", "corundum_xray.kvc", "   4.782795   4.782795  13.055955",
               "   1e-45      4.782795  13.055955",
               {" => Impossible cell of phase 1 in pattern 1", " => Control file: corundum_xray.kvc, line 45"}},
        Damage{"CellEdgeOfNoCrystal", "corundum_xray.kvc", "   4.782795   4.782795  13.055955",
               "   20000.0    4.782795  13.055955",
               {" => The cell of phase 1 has edges outside 0.1 to 10000 angstroms", " => Control file: corundum_xray.kvc, line 45"}},
        // An edge of 9e18: beyond any quantity of a control file.
        Damage{"ValueBeyondAnyQuantity", "corundum_xray.kvc", "   4.782795   4.782795  13.055955",
               "   4.782795   4.782795  9e18     ",
               {" => A value beyond any quantity of a control file (above 1E9):", " => Control file: corundum_xray.kvc, line 45"}},
        // A scale factor and a background level follow the counts, of any
        // unit: only one whose square has no single-precision value is none.
        Damage{"ScaleBeyondAnyCount", "corundum_xray.kvc", "  1.5191E-02  0.00000", "  9.0E+18     0.00000",
               {" => A value beyond any count of a control file (above 1E18):", " => Control file: corundum_xray.kvc, line 39"}},
        Damage{"BackgroundBeyondAnyCount", "corundum_xray.kvc", "     198.000       0.000", "     198.000      -2e19 ",
               {" => A value beyond any count of a control file (above 1E18):", " => Control file: corundum_xray.kvc, line 20"}},
        // The two lines of a code error survive the rest of the set-up.
        Damage{"CodeErrorLinesKept", "corundum_xray.kvc", Al_Codes,
               "                   0.00     0.00 99991.00    51.00      0.00",
               {" Error during treating the content of the KVC file:", "Error in a code:  99991.0",
                "The maximum number of parameters is:  500", " => Control file: corundum_xray.kvc, line 34"}},
        // A count of refined parameters beyond the tables, refused where it is read.
        Damage{"CountOverflowsInt", "corundum_xray.kvc", "      14    !Number", "2147483647    !Number",
               {" => Too many refined parameters: 2147483647 (at most 500)",
                " => Control file: corundum_xray.kvc, line 15"}},
        Damage{"CountAboveTables", "corundum_xray.kvc", "      14    !Number", "  999999    !Number",
               {" => Too many refined parameters: 999999 (at most 500)",
                " => Control file: corundum_xray.kvc, line 15"}},
        // Special reflections beyond the phase's parameters, refused before any table is sized.
        Damage{"SpecialReflectionsBeyondTable", "corundum_xray.kvc", "0.0000    0      0      0      0",
               "0.0000    0 2147483647      0      0",
               {" => Too many special reflections for phase 1 in pattern 1", " => Control file: corundum_xray.kvc, line"}},
        // Values the reading takes that the set-up refuses: the stop names
        // the control-file line the value stands on, long after the reading.
        Damage{"JobOfNoKind", "corundum_xray.kvc", "   0   7   1   0   0   0   0   0   0",
               "   9   7   1   0   0   0   0   0   0",
               {" Invalid JOBTYP", " => Control file: corundum_xray.kvc, line 4 (Job)"}},
        Damage{"DataFormatOfNoNumber", "corundum_xray.kvc", "   3  10   0   0   0", "   3  77   0   0   0",
               {" Invalid INSTR parameter",
                " => Control file: corundum_xray.kvc, line 7 (Ins, the format of the data file)"}},
        // A format the data file is not written in: the data file's line and
        // the control file's that chose the format.
        Damage{"DataReadInAnotherFormat", "corundum_xray.kvc", "   3  10   0   0   0", "   3   1   0   0   0",
               {" => Data file corundum_xray.dat, line",
                " => Control file: corundum_xray.kvc, line 7 (Ins, the format of the data file)"}},
        Damage{"SpeciesOfNoTable", "corundum_xray.kvc", "Al     AL  ", "Al     QQ  ",
               {"Scattering coefficients NOT FOUND for * QQ", " => Control file: corundum_xray.kvc, line 33"}},
        // A wavelength of 0.05 A asks for reflections up to sin(theta)/lambda
        // 17, far beyond the tables: the lines of the wavelengths, the range
        // and the cell are named.
        Damage{"ReflectionsBeyondTheTables", "corundum_xray.kvc", " 1.540560 1.544390", " 0.050000 0.050000",
               {"reflections in the generation range",
                " => Control file: corundum_xray.kvc, line 10 (the wavelengths or the instrument)",
                " => Control file: corundum_xray.kvc, line 13 (the range)",
                " => Control file: corundum_xray.kvc, line 45 (the cell)"}},
        // Counts and operator numbers no job means, refused at their line.
        Damage{"NegativeAngleCount", "corundum_xray.kvc", "   2   0   0 0.0 0.0 1.0", "   2   0  -5 0.0 0.0 1.0",
               {" => The number of angle constraints (Ang) of phase 1 cannot be negative: -5",
                " => Control file: corundum_xray.kvc, line 28"}},
        // A B of -90 overflows the profile in the first cycle: a stop of the
        // refinement, which names the job's control file (no one line).
        Damage{"RefinementThatDiverges", "corundum_xray.kvc", "0.35000  0.50000   0.33333", "0.35000-90.00000   0.33333",
               {" => The least-squares cycles ended abnormally: no results written\n => Control file: corundum_xray.kvc\n"}},
        // Cor 1 asks for a file of intensity corrections the job does not have.
        Damage{"CorrectionFileMissing", "corundum_xray.kvc",
               "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
               "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0",
               {" => Control file: corundum_xray.kvc, line 4 (Cor, a file of intensity corrections)"}},
        // A factor of 65536 among factors of 1 wrecks the fit: its end names
        // the correction file among the files the run fitted.
        Damage{"CorrectionFactorThatWrecksTheFit", "corundum_xray.kvc",
               "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
               "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0",
               {" => The least-squares cycles ended abnormally", " => Data files: corundum_xray.cor, corundum_xray.dat"},
               {"corundum_xray"},
               {{"corundum_xray.cor", Correction_Table("65536.0")}}},
        // A count of refined parameters below zero corrupted the heap in the cycles.
        Damage{"NegativeRefinedCount", "corundum_xray.kvc", "      14    !Number of refined parameters",
               "      -1    !Number of refined parameters",
               {" => The number of refined parameters cannot be negative: -1", " => Control file: corundum_xray.kvc, line 15"}},
        Damage{"OperatorOfNoGroup", "corundum_xray.kvc", "   0.33333   0   0   0    0", "   0.33333   0 999   0    0",
               {" => The operators In, Fin of atom Al must be 0 to 192: 0, 999",
                " => Control file: corundum_xray.kvc, line 33"}},
        // The cell's line given twice: refused at the repeat, never read one
        // line off to the end of the file.
        Damage{"CellLineGivenTwice", "corundum_xray.kvc",
               "   4.782795   4.782795  13.055955  90.000000  90.000000 120.000000\n",
               "   4.782795   4.782795  13.055955  90.000000  90.000000 120.000000\n"
               "   4.782795   4.782795  13.055955  90.000000  90.000000 120.000000\n",
               {" => The cell's line is given twice: the line of its codes repeats it (phase 1, pattern 1)",
                " => Control file: corundum_xray.kvc, line 46"}}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

// A time-of-flight job whose cell edge is 1500 A asks for far more
// reflections than the list holds: refused at once, naming the lines of the
// instrument, the range and the cell, not after a walk of its index box.
TEST(Bad_Input_Time_Of_Flight, AHugeCellIsRefusedAtOnce) {
    Testing::Temp_Folder folder{"bad_input_tof"};
    const fs::path from = Examples() / "kv2k_tof";
    fs::copy_file(from / "nickel.dat", "nickel.dat");
    std::string text = Read_File((from / "nickel.kvc").string());
    const std::string cell = "   3.530848   3.530848   3.530848  90.000000  90.000000  90.000000";
    const std::size_t at = text.find(cell);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 11, "1500.000000");
    Write_File("nickel.kvc", text);
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    const int exit = Run_Kv2k({"nickel"}, out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(exit, 1) << out;
    EXPECT_TRUE(Contains(out, "reflections in the generation range: too many reflections")) << out;
    EXPECT_TRUE(Contains(out, " => Control file: nickel.kvc, line 46 (the cell)")) << out;
    EXPECT_LT(seconds, 3.0);  // the walk to a full list took 10 s and more
}

// The single-crystal job with its cell line twice: refused at the repeat
// before any cycle, its files kept.
TEST(Bad_Input_Single_Crystal, CellLineGivenTwiceIsRefusedAtTheRepeat) {
    Testing::Temp_Folder folder{"bad_input_sxtal"};
    const fs::path from = Examples() / "kv2k_single_crystal";
    fs::copy_file(from / "forsterite.int", "forsterite.int");
    std::string text = Read_File((from / "forsterite.kvc").string());
    const std::string cell = "  10.194300   5.980700   4.753500  90.000000  90.000000  90.000000\n";
    const std::size_t at = text.find(cell);
    ASSERT_NE(at, std::string::npos);
    text.insert(at, cell);
    Write_File("forsterite.kvc", text);
    std::string out;
    const int exit = Run_Kv2k({"forsterite"}, out);
    EXPECT_EQ(exit, 1) << out;
    EXPECT_TRUE(Contains(out, " => The cell's line is given twice: the line of its codes repeats it (phase 1, pattern 1)"))
        << out;
    EXPECT_TRUE(Contains(out, " => Control file: forsterite.kvc, line 45")) << out;
    EXPECT_FALSE(Contains(out, "Cycle")) << out;
    EXPECT_EQ(Read_File("forsterite.kvc"), text);
}

}  // namespace
}  // namespace Korvel

// Numfetch run whole, in-process, on the numors of
// tools/gen_numfetch_numors.py (their counts and temperatures in numors.tsv).
#include "numfetch/numfetch.hpp"

#include <gtest/gtest.h>

#include "math/files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "math/process.hpp"
#include "math/tests/long_path.hpp"
#include "messages_console/messages_console.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Numfetch;

const fs::path Data = KORVEL_TEST_DATA;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// The generator's counts of each numor.
std::map<int, std::vector<double>> Counts() {
    std::map<int, std::vector<double>> m;
    std::istringstream in(Slurp(Data / "numors.tsv"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        int n;
        double t, c;
        f >> n >> t;
        while (f >> c) m[n].push_back(c);
    }
    return m;
}

// Each test runs in a working folder of its own, with a data folder "data"
// that holds the numors it copies there.
class Numfetch_Run : public ::testing::Test {
protected:
    fs::path work, data, home;
    std::string screen, log;
    Numfetch_State st;

    void SetUp() override {
        home = fs::current_path();
        work = LTCX_Testing::Process_Scratch() / (std::string("numfetch_test_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        data = work / "data";
        fs::create_directories(data);
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(home);
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    void Copy(int from, int to) {
        for (int n = from; n <= to; ++n)
            if (fs::exists(Data / Numor_Text(n))) fs::copy_file(Data / Numor_Text(n), data / Numor_Text(n));
    }
    int Run(std::vector<std::string> args) {
        std::ostringstream out;
        st.Screen = &out;
        st.No_Wait = true;
        const int code = Numfetch_Main(st, args);
        screen = out.str();
        log = Slurp(work / "numfetch.log");
        return code;
    }
    int Run_Text(const std::string& text) {
        std::ofstream(work / "run.txt") << text;
        return Run({"-fil", "run.txt"});
    }
    std::string Dir() const { return data.string(); }
    // The numors listed by an information run.
    std::vector<int> Listed() {
        std::vector<int> v;
        const auto lines = Lines(Slurp(work / "info_data_vr2.inf"));
        for (std::size_t k = 4; k < lines.size(); ++k) v.push_back(std::stoi(lines[k].substr(0, 8)));
        return v;
    }
    // x, y, sigma of an XYSigma file as xylib's xyconv reads it.
    std::vector<std::array<double, 3>> Read_By_Xylib(const std::string& file, const std::string& type) {
        const auto r = LTCX_Process::Start_Program({"xyconv", "-t", type, file, "conv.xy"},
                                                   LTCX_Process::Wait_Mode::Wait);
        std::vector<std::array<double, 3>> v;
        if (!r.started || r.exit_code != 0) return v;
        std::istringstream in(Slurp(work / "conv.xy"));
        for (std::string l; std::getline(in, l);) {
            if (l.empty() || l[0] == '#') continue;
            std::istringstream f(l);
            std::array<double, 3> p{};
            f >> p[0] >> p[1];
            if (!(f >> p[2])) p[2] = 0;
            v.push_back(p);
        }
        fs::remove(work / "conv.xy");
        return v;
    }
    bool Have_Xyconv() { 
        return LTCX_Process::Start_Program({"xyconv", "-v"}, LTCX_Process::Wait_Mode::Wait, (work / "version").string())
            .started;
    }
};

// ---- options -----------------------------------------------------------

struct Option_Case {
    std::string text;
    bool fails;
    std::string message;  // expected on the screen ("" none of its own)
};

TEST_F(Numfetch_Run, OptionTable) {
    fs::create_directories(work / "with-dash dir");
    const std::string d = " -dir " + Dir();
    const std::vector<Option_Case> cases = {
        {"-ins vr2 -num 100 110" + d, false, ""},
        {"-ins vr2 -num 100 110 -dir \"" + (work / "with-dash dir").string() + "\"", false, ""},
        {"-ins vr2 -num 100 110 -3" + d, false, ""},
        {"-ins vr2 -num 100 110 3" + d, false, ""},
        {"-ins vr2 -num 100 110 0" + d, true, "The step between numors must be at least 1!"},
        {"-ins vr2 -num 100 110 -0" + d, true, "The period of skipped numors must be from 1 to 999999: -0"},
        {"-ins vr2 -num 100 110 -55555555555555531555555055555" + d, true,
         "The period of skipped numors must be from 1 to 999999: -55555555555555531555555055555"},
        {"-ins vr2 -num 100 110 -1000000" + d, true, "The period of skipped numors must be from 1 to 999999: -1000000"},
        {"-ins vr2 -num 5 1" + d, false, ""},
        {"-ins vr2 -num 1 2 3 4 5" + d, true, "The number of blocks for Numors are wrong!"},
        {"-ins vr2 -num 0 10" + d, true, "Numors numbers are not valid!"},
        {"-ins vr2 -num 1 1000000" + d, true, "Numor 1000000 is above 999999!"},
        {"-ins -num 1" + d, true, " => The option -ins lacks its value (the command line)"},
        {"-ins vr2 -num 1" + d + " -add T 0.001", false, ""},
        {"-ins vr2 -num 1" + d + " -add N 0", false, ""},
        {"-ins vr2 -num 1" + d + " -add N 2147483648", true, "The numors of a block of -add N must be a whole number up to"},
        {"-ins vr2 -num 1" + d + " -add X 3", true, "The correct format for 'add' is: -add T dT  or -add N n"},
        {"-ins vr2 -num 1" + d + " -yc 2014 7", false, ""},
        {"-ins vr2 -num 1" + d + " -dex 5", true, " => The option -dex cannot take: 5 (the command line)"},
        {"-ins vr2 -num 1" + d + " -dex 5 6", false, ""},
        {"-ins vr2 -num 1" + d + " -dex 5 129", true, "Detector number out of range 1 to 128: 129"},
        {"-ins vr2 -num 1" + d + " -cex 0", true, "Cell number out of range 1 to 6400: 0"},
        {"-ins vr2 -num 1" + d + " -lab t", false, ""},
        {"-ins vr2 -num 1" + d + " -lab Temp", true, "At the moment the only option is -label T"},
        {"-ins vr2 -num 1" + d + " -fmt 7", true, "Code not valid for Output Format!"},
        {"-ins vr2 -num 1" + d + " -xyz 3", true, " => Message Error:  Command line: -xyz 3"},
        {"-ins vr2 -num 1", true, "Directory Data for Numors for Windows System have to be written!"},
        {"-ins vr2" + d, true, "No numors were written!"},
        {"-num 1" + d, true, "Instrument name was not provided!"},
        // A value that does not read, or that no output can take: the option
        // and its text named, never the help alone or a value dropped.
        {"-ins vr2 -num 1" + d + " -zer 1e39", true, " => The option -zer cannot take: 1e39 (the command line)"},
        {"-ins vr2 -num 1" + d + " -zer nan", true, " => The option -zer cannot take: nan"},
        {"-ins vr2 -num 1" + d + " -zer x", true, " => The option -zer cannot take: x"},
        {"-ins vr2 -num 1" + d + " -zer 9e18", true, " => The option -zer cannot take: 9e18"},
        {"-ins vr2 -num 1" + d + " -xmin 1e39", true, " => The option -xmin cannot take: 1e39"},
        {"-ins vr2 -num 1" + d + " -xmax inf", true, " => The option -xmax cannot take: inf"},
        {"-ins vr2 -num 1" + d + " -xmin 2147483648", true, " => The option -xmin cannot take: 2147483648"},
        {"-ins vr2 -num 100 nan" + d, true, " => The option -num cannot take: 100 nan"},
        {"-ins vr2 -num 100 1x4" + d, true, " => The option -num cannot take: 100 1x4"},
        // Numors, periods and the year and cycle are whole numbers as written.
        {"-ins vr2 -num 2.5" + d, true, "Numor 2.5 is no whole number!"},
        {"-ins vr2 -num 1e-45" + d, true, "Numor 1e-45 is no whole number!"},
        {"-ins vr2 -num 100 110 2.5" + d, true, "Numor 2.5 is no whole number!"},
        {"-ins vr2 -num 2147483648" + d, true, " => The option -num cannot take: 2147483648"},
        {"-ins vr2 -num 100.0 110" + d, false, ""},
        {"-ins vr2 -num 100 110 -2.5" + d, true, "The period of skipped numors must be from 1 to 999999: -2.5"},
        {"-ins vr2 -num 1" + d + " -yc 2014.5 2", true, " => The option -yc cannot take: 2014.5 2"},
        {"-ins vr2 -num 1" + d + " -yc 2014 1e-45", true, " => The option -yc cannot take: 2014 1e-45"},
        {"-ins vr2 -num 1" + d + " -nor 0", true, " => The option -nor cannot take: 0"},
        {"-ins vr2 -num 1" + d + " -tor 0", true, " => The option -tor cannot take: 0"},
        {"-ins vr2 -num 1" + d + " -per 150", true, " => The option -per cannot take: 150"},
        {"-ins vr2 -num 1" + d + " -det 9e18", true, " => The option -det cannot take: 9e18"},
        {"-ins vr2 -num 1" + d + " -add N 1.5", true, " => The option -add cannot take: N 1.5"},
        {"-ins vr2 -num 1" + d + " -zer 2.5 -xmin 10 -nor 1e5", false, ""},
        // A range whose end lies below its start, in either order of the options.
        {"-ins vr2 -num 1" + d + " -xmin 60 -xmax 30", true,
         " => The range of -xmin 60.000 and -xmax 30.000 holds no point: -xmax must not lie below -xmin (the command line)"},
        {"-ins vr2 -num 1" + d + " -xmax 30 -xmin 60", true, " => The range of -xmin 60.000 and -xmax 30.000 holds no point"},
        {"-ins vr2 -num 1" + d + " -xmin 30 -xmax 30", false, ""},
        {"no dashes", true, "Not valid arguments on the command line"},
    };
    auto& console = LTCX_Messages_Console::Console();
    const auto saved = console;
    for (const auto& c : cases) {
        std::ostringstream out;
        console.out = &out;
        st.Screen = &out;
        const bool failed = Parse_Numfetch_Options(st, c.text);
        EXPECT_EQ(failed, c.fails) << c.text;
        if (!c.message.empty()) {
            EXPECT_NE(out.str().find(c.message), std::string::npos) << c.text << "\n" << out.str();
        }
        if (c.message.empty() && c.fails) {
            EXPECT_EQ(out.str(), "") << c.text;
        }
        const auto& o = st.Options;
        if (failed) continue;
        if (c.text == "-ins vr2 -num 100 110" + d) {
            EXPECT_EQ(o.Num_Blocks, 1);
            EXPECT_EQ(o.Block_Start[0], 100);
            EXPECT_EQ(o.Block_End[0], 110);
            EXPECT_EQ(o.Numor_Step, 1);
            EXPECT_FALSE(o.Skip_Mode);
            EXPECT_EQ(o.Code_Name, "vr2");
            EXPECT_EQ(o.Data_Dir, Dir() + "\\");
        }
        if (c.text.find("with-dash") != std::string::npos) {
            EXPECT_EQ(o.Data_Dir, (work / "with-dash dir").string() + "\\");
        }
        if (c.text.find("110 -3") != std::string::npos) {
            EXPECT_TRUE(o.Skip_Mode);
            EXPECT_EQ(o.Skip_Period, 3);
            EXPECT_EQ(o.Numor_Step, 1);
        }
        if (c.text.find("110 3") != std::string::npos) {
            EXPECT_EQ(o.Numor_Step, 3);
        }
        if (c.text.find("-num 5 1") != std::string::npos) {
            EXPECT_EQ(o.Block_Start[0], 1);
            EXPECT_EQ(o.Block_End[0], 5);
        }
        if (c.text.find("T 0.001") != std::string::npos) {
            EXPECT_FLOAT_EQ(o.Temp_Range, 0.01f);
        }
        if (c.text.find("N 0") != std::string::npos) {
            EXPECT_EQ(o.Numors_Per_File, 1);
        }
        if (c.text.find("-yc") != std::string::npos) {
            EXPECT_EQ(o.Year, 2014);
            EXPECT_EQ(o.Cycle, 7);
            EXPECT_FALSE(o.Year_Cycle_Given);
        }
        if (c.text.find("-dex 5 6") != std::string::npos) {
            EXPECT_TRUE(o.Excluded_Detectors[5] && o.Excluded_Detectors[6]);
            EXPECT_FALSE(o.Excluded_Detectors[7]);
        }
        if (c.text.find("-lab t") != std::string::npos) {
            EXPECT_TRUE(o.Label_Temp);
        }
    }
    console = saved;
}

TEST_F(Numfetch_Run, FailedParsePrintsHelpAndEcho) {
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "1", "-dir", Dir(), "-xyz", "3"}), 1);
    EXPECT_NE(screen.find("  NUMFETCH PROGRAM"), std::string::npos);
    EXPECT_NE(screen.find(" => The input cmdline was: -ins vr2 -num 1 -dir " + Dir() + " -xyz 3"), std::string::npos);
}

TEST_F(Numfetch_Run, HelpWithoutArguments) {
    // Nothing to do: the help, a line that says so, and a failing exit code.
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(screen.find(" => No instrument and numors (-ins, -num) nor instruction file (-fil) given: nothing was done\n"),
              std::string::npos);
    const auto lines = Lines(screen);
    ASSERT_GE(lines.size(), 71u);
    EXPECT_EQ(lines[61], "  numfetch  -ins vr3 -dir \\\\fileserver\\vintordata\\111\\vr3  -num 85544 85553 -cod test -add -fmt 1");
    EXPECT_EQ(lines[66].rfind(" -ins VR0 -dir \"", 0), 0u);
    EXPECT_NE(lines[69].find("2551 2552"), std::string::npos);
    EXPECT_EQ(screen.find("Press <enter>"), std::string::npos);  // the test's no-wait mode: no prompt
    const std::string without = screen.substr(0, screen.find(" => No instrument"));
    EXPECT_EQ(Run({"--bogus"}), 2);
    EXPECT_EQ(screen.rfind("numfetch: unknown option --bogus\nUsage: numfetch -ins", 0), 0u) << screen;
    // --help: the suite's usage line first, then the same text, which says
    // what a kill leaves of each file, and no pause.
    EXPECT_EQ(Run({"-ins", "vr2", "--help"}), 0);
    ASSERT_EQ(screen.rfind("Usage: numfetch -ins", 0), 0u) << screen;
    EXPECT_EQ(screen.substr(screen.find('\n') + 1), without);
    EXPECT_EQ(screen.find("Press <enter>"), std::string::npos);
    EXPECT_NE(screen.find("  The log file numfetch.log is written as the run goes: a run stopped part way (killed, or\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work / "numfetch.log"));
}

// ---- instruction files -------------------------------------------------------

TEST_F(Numfetch_Run, InstructionFiles) {
    Copy(100, 110);
    const std::string d = " -dir " + Dir();
    EXPECT_EQ(Run_Text(""), 1);
    EXPECT_NE(screen.find(" => Message Error:  Problems reading the instructions to run the program!"), std::string::npos);
    EXPECT_EQ(Run_Text("-ins vr2 -num 100 &\n"), 1);
    EXPECT_NE(screen.find(" Problems reading the instructions to run the program!"), std::string::npos);
    EXPECT_EQ(Run({"-fil"}), 1);
    EXPECT_NE(screen.find(" Need the name of the file for Instructions!!"), std::string::npos);
    EXPECT_EQ(Run({"-fil", "absent.txt"}), 1);
    EXPECT_NE(screen.find(" File with instructions to run the program not found!"), std::string::npos);

    // Two runs, the first over three lines; a "#" line ends the file.
    EXPECT_EQ(Run_Text("-ins vr2 &\n -num 100 &\n" + d + " -zer 0.5 -add N 2 -dex 5 6\n-ins vr2 -num 101 102" + d +
                       " -add\n# -ins vr2 -num 103" + d + "\n-ins vr2 -num 104" + d + "\n"),
              0);
    EXPECT_NE(screen.find(" => Number of processed lines:  2"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" => No more lines in run.txt to process"), std::string::npos);
    // One numor in blocks of two makes no file; 101 and 102 of the second
    // run are added in blocks of two as well, kept from the first line.
    EXPECT_NE(log.find("adding:      2 numors at a time:     0"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists("vr2_000100.xys"));
    EXPECT_TRUE(fs::exists("vr2_0001.xys"));
    EXPECT_FALSE(fs::exists("vr2_000104.xys"));
    EXPECT_FLOAT_EQ(st.Options.Zero_Shift, 0.5f);
    EXPECT_EQ(st.Options.Numors_Per_File, 2);
    EXPECT_TRUE(st.Options.Excluded_Detectors[5]);
    EXPECT_NE(log.find(" => Final command line: \n   -ins vr2 -num 100 -dir "), std::string::npos) << log;

    // A value refused in a run of the file: the option, its text and the
    // file's line where the value stands (a run of several lines joined by
    // "&" was named by all of them), and not the help.
    Numfetch_State fresh;
    std::swap(st, fresh);
    EXPECT_EQ(Run_Text("-ins vr2 -num 100" + d + "\n-ins vr2 &\n -num 101" + d + " -zer 1e39\n"), 1);
    EXPECT_NE(screen.find(" => The option -zer cannot take: 1e39 (run.txt, line 3)"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("List of possible arguments"), std::string::npos);
    for (const auto& [text, message] :
         {std::pair<std::string, std::string>{"-ins vr2 -num 100" + d + " -zer &\n 1e39\n",
                                              " => The option -zer cannot take: 1e39 (run.txt, line 2)"},
          {"-ins vr2 -xmin 5x &\n -num 100" + d + "\n", " => The option -xmin cannot take: 5x (run.txt, line 1)"},
          {"-ins vr2 &\n -num 100 &\n" + d + " -xmin x\n", " => The option -xmin cannot take: x (run.txt, line 3)"}}) {
        Numfetch_State again;
        std::swap(st, again);
        EXPECT_EQ(Run_Text(text), 1) << text;
        EXPECT_NE(screen.find(message), std::string::npos) << text << screen;
    }
    EXPECT_EQ(Run_Text("-ins vr2 -num 100" + d + " -xmin x\n"), 1);
    EXPECT_NE(screen.find(" => The option -xmin cannot take: x (run.txt, line 1)"), std::string::npos) << screen;
    // A refusal of a later run names its lines, not the run text alone: an
    // unknown option, and what the whole run lacks.
    for (const auto& [text, message] :
         {std::pair<std::string, std::string>{"-ins vr2 -num 100" + d + "\n-ins vr2 -num 100" + d + " -xyz 3\n",
                                              " => Message Error:  Command line: -xyz 3 (run.txt, line 2)"},
          {"-ins vr2 -num 100" + d + "\n-ins vr2 &\n" + d + "\n",
           " => Message Error: No numors were written! (run.txt, lines 2-3)"},
          {"-ins vr2 -num 100" + d + "\n-num 100" + d + "\n",
           " => Message Error: Instrument name was not provided! (run.txt, line 2)"},
          {"-ins vr2 -num 100" + d + "\n-ins vr2 -num 100 &\n 2.5" + d + "\n",
           " => Message Error: Numor 2.5 is no whole number!"}}) {
        Numfetch_State again;
        std::swap(st, again);
        EXPECT_EQ(Run_Text(text), 1) << text;
        EXPECT_NE(screen.find(message), std::string::npos) << text << screen;
    }
}

TEST_F(Numfetch_Run, RunTextsAreCutAt1024Characters) {
    // Continued lines of 100 characters each: the text keeps its first 1024.
    std::string text;
    for (int k = 0; k < 15; ++k) text += "-ins vr2 " + std::string(86, 'x') + " &\n";
    text += "-ins vr2\n";
    std::istringstream in(text);
    std::ostringstream out;
    st.Screen = &out;
    Gather_Run_Text(st, in);
    EXPECT_EQ(st.Run_Text.size(), 1024u);
    EXPECT_EQ(st.Run_Text.find('&'), std::string::npos);
    EXPECT_EQ(st.Run_Last_Line, 16);
}

TEST_F(Numfetch_Run, FilNotFirstAndRedirection) {
    Copy(100, 100);
    std::ofstream("run.txt") << "-ins vr2 -num 100 -dir " + Dir() + "\n";
    // The second word is the file name, wherever -fil stands.
    EXPECT_EQ(Run({"-x", "run.txt", "-fil"}), 0);
    EXPECT_TRUE(fs::exists("vr2_000100.xys"));
    fs::remove("vr2_000100.xys");
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "-dir", Dir(), ">", "out.txt", "-xyz"}), 0);
    EXPECT_TRUE(fs::exists("vr2_000100.xys"));
}

// ---- retrieval -------------------------------------------------------------------

TEST_F(Numfetch_Run, NumorRanges) {
    Copy(100, 110);
    struct Case {
        std::vector<std::string> num;
        std::vector<int> read;
    };
    const std::vector<Case> cases = {
        {{"100", "102", "101", "104"}, {100, 101, 102, 103, 104}},
        {{"100", "110", "3"}, {100, 103, 106, 109}},
        {{"100", "105", "-3"}, {100, 101, 103, 104}},
        {{"108", "112"}, {108, 109, 110}},  // 111 and 112 missing
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-ins", "vr2", "-inf", "-dir", Dir(), "-num"};
        args.insert(args.end(), c.num.begin(), c.num.end());
        EXPECT_EQ(Run(args), 0);
        EXPECT_EQ(Listed(), c.read) << c.num[0];
    }
    // A listing goes on without a numor that is not there, naming it whole.
    EXPECT_NE(screen.find(" => Message Error: The Numor " + (data / "000111").string() + " doesn't exist"),
              std::string::npos)
        << screen;
}

TEST_F(Numfetch_Run, InformationFile) {
    Copy(100, 110);
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "110", "-dir", Dir(), "-inf", "-yc", "2014", "3"}), 0);
    const auto lines = Lines(Slurp("info_data_vr2.inf"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "  INFORMATION ABOUT NUMORS 000100 TO 000110 OF CYCLE000003 AND YEAR 002014 FROM VR2");
    EXPECT_EQ(lines[1], "  " + std::string(67, '='));
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(lines[3].size(), 132u);
    // numor, title, header, time, monitor, three temperatures, wavelength
    EXPECT_EQ(lines[4], "     100  Test sample 100                   NUMFETCH     19-Dec-26 10:00:00   120.00      5000.0  "
                        "300.00  300.00  300.00     1.59400");
    EXPECT_NE(screen.find(" => The information about read Numors are in file: info_data_vr2.inf"), std::string::npos);
}

TEST_F(Numfetch_Run, CompressedNumorLeavesWorkingFolderAlone) {
    fs::copy_file(Data / "compressed" / "000123.Z", data / "000123.Z");
    std::ofstream("000123.txt") << "the user's own file";
    for (const std::string command : {"", "gzip -d"}) {
        Set_Decompress_Command(st, command);
        EXPECT_EQ(Run({"-ins", "vr2", "-num", "123", "-dir", Dir(), "-inf"}), 0) << command;
        EXPECT_EQ(Listed(), std::vector<int>{123}) << command << screen;
        std::vector<std::string> here;
        for (const auto& e : fs::directory_iterator(work)) here.push_back(e.path().filename().string());
        std::sort(here.begin(), here.end());
        EXPECT_EQ(here, (std::vector<std::string>{"000123.txt", "data", "info_data_vr2.inf", "numfetch.log"}));
        EXPECT_EQ(Slurp("000123.txt"), "the user's own file");
        EXPECT_TRUE(fs::exists(data / "000123.Z"));
    }
}

// A damaged numor unpacked from its .Z (a count line cut short, made with
// compress) is refused naming the user's file and the line of its text,
// never the scratch copy that is gone with its folder.
TEST_F(Numfetch_Run, ADamagedCompressedNumorIsNamedByItsOwnFile) {
    fs::copy_file(Data / "compressed" / "000124.Z", data / "000124.Z");
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "124", "-dir", Dir(), "-add", "-cod", "sum"}), 1);
    EXPECT_NE(screen.find("(" + LTCX_Files::Whole_Path((data / "000124.Z").string()) + " (uncompressed), line 36)"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("/000124,"), std::string::npos) << screen;  // the scratch copy
}

// A listing of numors every one of which is refused is no result; a
// temporary folder that cannot be used is named with the reason.
TEST_F(Numfetch_Run, AnInformationFileOfNoNumorFails) {
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "200", "202", "-dir", Dir(), "-inf"}), 1);
    EXPECT_NE(screen.find(" => Message Error:  No numor from 000200 to 000202 could be read: none is listed"),
              std::string::npos)
        << screen;
    fs::copy_file(Data / "compressed" / "000123.Z", data / "000123.Z");
    std::ofstream("not_a_folder") << "a file\n";
    const char* kept = std::getenv("TMPDIR");
    const std::string kept_value = kept ? kept : "";
    ::setenv("TMPDIR", (work / "not_a_folder").c_str(), 1);
    const int code = Run({"-ins", "vr2", "-num", "123", "-dir", Dir(), "-inf"});
    if (kept) ::setenv("TMPDIR", kept_value.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(code, 1);
    EXPECT_NE(screen.find("Cannot uncompress " + (data / "000123.Z").string() + ": the temporary folder " +
                          (work / "not_a_folder").string() + " (TMPDIR) cannot be used (Not a directory)"),
              std::string::npos)
        << screen;
}

TEST_F(Numfetch_Run, AwkwardFolderAndCodeNames) {
    const std::string odd = "d a;b $(touch pwned) \"q\"";
    fs::create_directories(work / odd);
    fs::copy_file(Data / "000100", work / odd / "000100");
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "-dir", (work / odd).string(), "-cod", "c;x $(touch pwned2)"}), 0)
        << screen;
    EXPECT_TRUE(fs::exists("c;x $(touch pwned2)_000100.xys")) << screen;
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

// ---- groups ------------------------------------------------------------------------

TEST_F(Numfetch_Run, BlocksOfNumors) {
    Copy(100, 109);
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "109", "-dir", Dir(), "-add", "N", "3"}), 0);
    for (const char* f : {"vr2_0001.xys", "vr2_0002.xys", "vr2_0003.xys"}) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_FALSE(fs::exists("vr2_0004.xys"));
    EXPECT_NE(log.find(" => Number of files to be created by adding:      3 numors at a time:     3"),
              std::string::npos);
}

TEST_F(Numfetch_Run, TemperatureWindows) {
    Copy(200, 203);
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "200", "203", "-dir", Dir(), "-add", "T", "1"}), 0);
    EXPECT_EQ(st.Num_Groups, 3);
    EXPECT_EQ(st.Group_Index, (std::vector<int>{1, 1, 2, 3}));
    EXPECT_NE(log.find("      Numor: 000202  Interval:     2 Temperature(K):   11.900"), std::string::npos) << log;
    for (const char* f : {"vr2_0001.xys", "vr2_0002.xys", "vr2_0003.xys"}) EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(Numfetch_Run, NumorOnAWindowEdgeStopsTheRun) {
    Copy(210, 211);
    Copy(100, 100);
    // 100 is missing from the range's start on purpose: each line names its own numor.
    fs::remove(data / "000100");
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "210", "211", "-dir", Dir(), "-add", "T", "1"}), 1);
    EXPECT_NE(screen.find("Some Numors weren't selected to be added in a particular range"), std::string::npos);
    EXPECT_NE(screen.find("    Numor: 000210  Interval:     1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("    Numor: 000211  Interval:     0"), std::string::npos);
    EXPECT_FALSE(fs::exists("vr2_0001.xys"));
}

TEST_F(Numfetch_Run, FileNames) {
    auto& o = st.Options;
    st.Numors_Read = 1;
    st.Powder_Numors.resize(1);
    st.Powder_Numors[0].Numor = 7;
    st.Powder_Numors[0].Conditions[2] = 1.5f;
    st.Group_Index = {1};
    o.Code_Name = "vr0";
    o.Format_Given = true;
    o.Out_Format = 2;
    o.Label_Temp = true;
    o.Detector = 5;
    EXPECT_EQ(Group_File_Name(st, 1), "vr0_000007_1p5K_Det_005.dat");
    EXPECT_EQ(Group_File_Name(st, 1), "vr0_000007_1p5Kp_Det_005.dat");  // the same name again
    o.Label_Temp = false;
    o.Detector = 0;
    o.Add_Mode = true;
    o.Out_Format = 1;
    EXPECT_EQ(Group_File_Name(st, 1), "vr0_0001.xys");
    o.Add_Mode = false;
    o.Format_Given = false;
    EXPECT_EQ(Group_File_Name(st, 1), "vr0_000007.xys");
}

TEST_F(Numfetch_Run, BufferFileFromSixGroups) {
    Copy(100, 105);
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "104", "-dir", Dir()}), 0);
    EXPECT_FALSE(fs::exists("vr2.buf"));
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "105", "-dir", Dir()}), 0);
    EXPECT_EQ(Slurp("vr2.buf"), "vr2_000100.xys\nvr2_000101.xys\nvr2_000102.xys\nvr2_000103.xys\nvr2_000104.xys\n"
                                "vr2_000105.xys\n");
    EXPECT_NE(log.find(" => The buffer file: vr2.buf  has been created"), std::string::npos);
}

// ---- sums ----------------------------------------------------------------------------

TEST(Numfetch_Sums, AdderArguments) {
    struct Case {
        std::string ins;
        float norm_value, norm_signed;
        bool cal, angles, permute;
        int detector;
        Sum_Arguments want;
    };
    const std::vector<Case> cases = {
        {"VR2", 1000, 1000, true, true, true, 0, {1000.0f, {}, true, true, false}},
        {"VR2", 60, -60, false, true, false, 0, {-60.0f, {}, false, false, false}},
        {"vr0", 60, -60, true, false, true, 0, {-60.0f, {}, true, false, true}},
        {"VR1", 60, -60, false, false, false, 0, {60.0f, {}, false, false, false}},
        {"VR5", -1, 0, false, false, false, 5, {{}, 5, false, false, false}},
        {"VR5", -1, 0, false, false, false, 0, {{}, {}, false, false, false}},
        {"VR2", 0.005f, 0.005f, false, false, false, 0, {{}, {}, false, false, false}},
    };
    for (const auto& c : cases) {
        Numfetch_Options o;
        o.Norm_Value = c.norm_value;
        o.Norm_Signed = c.norm_signed;
        o.Use_Angles = c.angles;
        o.Permute_Alphas = c.permute;
        o.Detector = c.detector;
        EXPECT_EQ(Adder_Arguments(o, c.ins, c.cal), c.want) << c.ins << " " << c.norm_signed;
    }
}

TEST_F(Numfetch_Run, SumsReadBackByXylib) {
    if (!Have_Xyconv()) {
        // CI installs libxy-bin: there the reference must run.
        if (std::getenv("CI")) FAIL() << "xyconv (libxy-bin) not installed";
        GTEST_SKIP() << "xyconv (libxy-bin) not installed";
    }
    Copy(100, 101);
    const auto counts = Counts();
    // Sum of 100 and 101, shifted by 0.1 degree, cells 3, 17 and 40 (the
    // last) excluded: their points are left out, never written as 0 +- 0.
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "101", "-dir", Dir(), "-add", "-zer", "0.1", "-cex", "3",
                   "17", "40"}),
              0);
    const auto pts = Read_By_Xylib("vr2_0001.xys", "text");
    ASSERT_EQ(pts.size(), 37u);  // the shifted ends are not cut
    for (std::size_t k = 0, p = 0; k < 40; ++k) {
        if (k == 2 || k == 16 || k == 39) continue;
        const double y = counts.at(100)[k] + counts.at(101)[k];
        EXPECT_NEAR(pts[p][0], 10.1 + 0.2 * double(k), 1e-3) << k;
        EXPECT_NEAR(pts[p][1], y, 1e-6 * y + 1e-3) << k;
        EXPECT_NEAR(pts[p][2], std::sqrt(y), 1e-3 * std::sqrt(y) + 1e-3) << k;
        ++p;
    }
    // Monitor normalisation to 1000 of a numor of monitor 5000, in the free
    // format (integer counts) and the counts-with-monitor format, whose
    // constant step keeps every point: an excluded cell's point takes the
    // mean of its neighbours, the last one its one neighbour's value. The
    // excluded cells stay excluded for the rest of the program.
    for (const char* format : {"0", "2"}) {
        EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "-dir", Dir(), "-nor", "1000", "-fmt", format, "-zer", "0"}), 0);
        const auto pts = Read_By_Xylib("vr2_000100.dat", "riet7");
        ASSERT_EQ(pts.size(), 40u) << format;
        const auto& c = counts.at(100);
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const double counted = k == 2 || k == 16 ? 0.5 * (c[k - 1] + c[k + 1]) : k == 39 ? c[38] : c[k];
            const double y = counted * 1000.0 / 5000.0;
            EXPECT_NEAR(pts[k][0], 10.0 + 0.2 * double(k), 1e-3);
            EXPECT_NEAR(pts[k][1], format[0] == '0' ? std::round(y) : y, format[0] == '0' ? 1.0 : 0.01) << k;
        }
    }
}

// A normalisation far too large gives values no field of the format holds:
// an XYSigma sigma whose variance overflows single precision, the monitor
// of the counts-with-monitor header beyond its f18.1. The sum is refused
// and no file is written; a normalisation the fields hold is written.
TEST_F(Numfetch_Run, ASumBeyondTheFieldsOfItsFormatIsRefused) {
    Copy(100, 100);
    struct Case {
        const char *format, *norm, *file;
        bool refused;
    };
    for (const Case& c : {Case{"1", "1e5", "vr2_000100.xys", false}, Case{"1", "1e30", "vr2_000100.xys", true},
                          Case{"2", "1e5", "vr2_000100.dat", false}, Case{"2", "1e20", "vr2_000100.dat", true},
                          Case{"0", "1e30", "vr2_000100.dat", false}}) {
        fs::remove(c.file);
        Numfetch_State fresh;
        std::swap(st, fresh);
        EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "-dir", Dir(), "-nor", c.norm, "-fmt", c.format}), c.refused ? 1 : 0)
            << c.format << " " << c.norm << screen;
        EXPECT_EQ(fs::exists(c.file), !c.refused) << c.format << " " << c.norm;
        EXPECT_EQ(screen.find("does not fit its field") != std::string::npos, c.refused) << screen;
        if (!c.refused) {
            const std::string t = Slurp(work / c.file);
            EXPECT_EQ(t.find_first_of("*"), std::string::npos) << t;
            EXPECT_EQ(t.find("Infinity"), std::string::npos) << t;
        }
    }
}

// A range of the output that holds none of the sum's points (10 to 17.8
// degrees) ends the run in error and writes no file: never a file whose
// head counts no point, or fewer than none.
TEST_F(Numfetch_Run, ARangeOfNoPointWritesNoFile) {
    Copy(100, 100);
    for (const std::vector<std::string>& range : {std::vector<std::string>{"-xmin", "60", "-xmax", "30"},
                                                 std::vector<std::string>{"-xmin", "18"},
                                                 std::vector<std::string>{"-xmax", "9.9"},
                                                 std::vector<std::string>{"-xmin", "12.05", "-xmax", "12.15"}}) {
        SCOPED_TRACE(range[0] + " " + range[1]);
        Numfetch_State fresh;
        std::swap(st, fresh);
        std::vector<std::string> args{"-ins", "vr2", "-num", "100", "-dir", Dir()};
        args.insert(args.end(), range.begin(), range.end());
        EXPECT_EQ(Run(args), 1) << screen;
        EXPECT_FALSE(fs::exists("vr2_000100.xys"));
        EXPECT_EQ(screen.find("finished normally"), std::string::npos) << screen;
    }
    // Its edges are points of it.
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "-dir", Dir(), "-xmin", "10", "-xmax", "10.2"}), 0) << screen;
    EXPECT_NE(Slurp("vr2_000100.xys").find("! MONITOR & N POINTS      5000.00       2\n"), std::string::npos);
}

// A numor of the run that is not there, or that does not read, ends the
// run in error at its file (and line): the others are never summed as if
// they were all, and nothing is written.
TEST_F(Numfetch_Run, AMissingOrDamagedNumorEndsTheRunAndWritesNothing) {
    Copy(100, 103);
    fs::remove(data / "000102");
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "103", "-dir", Dir(), "-add"}), 1);
    EXPECT_NE(screen.find(" => Message Error: The Numor " + (data / "000102").string() + " doesn't exist"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find(" => Writing file:"), std::string::npos);
    Copy(102, 102);
    // The monitor (first value of the second F block) made unreadable.
    std::vector<std::string> lines = Lines(Slurp((data / "000102").string()));
    int f_blocks = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size() && !at; ++i)
        if (lines[i].rfind("FFFFFFFFFF", 0) == 0 && ++f_blocks == 2) at = i + 2;
    ASSERT_GT(at, 0u);
    lines[at].replace(0, 16, "   5.0x000000E+04");
    std::ofstream(data / "000102") << [&] {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    }();
    Numfetch_State fresh;
    std::swap(st, fresh);
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "103", "-dir", Dir(), "-add"}), 1);
    EXPECT_NE(screen.find("in Numor:000102: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("(" + (data / "000102").string() + ", line " + std::to_string(at + 1) + ")"),
              std::string::npos)
        << screen;
    for (const auto& e : fs::directory_iterator(work))
        EXPECT_NE(e.path().extension(), ".xys") << e.path();
}

}  // namespace

namespace {

// A group whose sum fails (numors that are not of the instrument asked for,
// a calibration file that does not read) writes no file and the run goes
// on, but it never ends as a normal run: the status is 1 and the end says so.
TEST_F(Numfetch_Run, AFailedGroupEndsTheRunInError) {
    // A VR3 numor of one frame too few for the detector's tables: the sum
    // is refused, and the run ended "normally" with status 0.
    fs::copy_file(Data / ".." / ".." / ".." / "lib" / "instruments" / "tests" / "data" / "vr3_000321",
                  data / "000321");
    EXPECT_EQ(Run({"-ins", "vr3", "-num", "321", "-dir", Dir(), "-add"}), 1) << screen;
    EXPECT_NE(screen.find("has not the frames of the VR3 detector"), std::string::npos) << screen;
    EXPECT_NE(screen.find("finished with 1 failed step(s)"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("finished normally"), std::string::npos) << screen;
    EXPECT_NE(log.find("finished with 1 failed step(s)"), std::string::npos) << log;
    Copy(100, 101);
    std::ofstream("broken.cal") << "not a calibration\n";
    Numfetch_State fresh;
    std::swap(st, fresh);
    EXPECT_EQ(Run({"-ins", "vr2", "-num", "100", "101", "-dir", Dir(), "-cal", "broken.cal"}), 1) << screen;
    EXPECT_EQ(screen.find(" => Writing file:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("finished with 2 failed step(s)"), std::string::npos) << screen;
}

}  // namespace

namespace {

// The unit calibration that carries -cex changes nothing but the cells it
// excludes: a cell beyond the numor's leaves the VR5 pattern as it was.
TEST_F(Numfetch_Run, UnitCalibrationOfExcludedCells) {
    fs::copy_file(Data / ".." / ".." / ".." / "lib" / "instruments" / "tests" / "data" / "vr5_004711",
                  data / "004711");
    EXPECT_EQ(Run({"-ins", "vr5", "-num", "4711", "-dir", Dir()}), 0) << screen;
    const std::string plain = Slurp("vr5_004711.xys");
    ASSERT_FALSE(plain.empty()) << screen;
    Numfetch_State fresh;
    std::swap(st, fresh);
    EXPECT_EQ(Run({"-ins", "vr5", "-num", "4711", "-dir", Dir(), "-cex", "6400"}), 0) << screen;
    EXPECT_EQ(Slurp("vr5_004711.xys"), plain);
    Numfetch_State again;
    std::swap(st, again);
    EXPECT_EQ(Run({"-ins", "vr5", "-num", "4711", "-dir", Dir(), "-cex", "1", "2", "3", "4", "5"}), 0) << screen;
    EXPECT_NE(Slurp("vr5_004711.xys"), plain);
}

}  // namespace

namespace {

// A sum ordered by the calibration's positions (-prm) puts cell k at the
// point of its position: the point left out is that of the excluded cell,
// wherever the order put it. The calibration reverses the 160 cells of the
// VR0 numor at unit efficiency, so cell 2 is point 159 and cell 1 the last.
TEST_F(Numfetch_Run, AnOrderedSumLeavesOutThePointsOfTheExcludedCells) {
    fs::copy_file(Data / ".." / ".." / ".." / "lib" / "instruments" / "tests" / "data" / "vr0_123456",
                  data / "123456");
    const auto lines = Lines(Slurp(data / "123456"));
    std::vector<double> counts;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("JJJJJJJJJJ", 0) == 0) {
            std::istringstream in([&] {
                std::string t;
                for (std::size_t k = i + 2; k < lines.size(); ++k) t += lines[k] + " ";
                return t;
            }());
            for (double c; in >> c;) counts.push_back(c);
        }
    ASSERT_EQ(counts.size(), 160u);
    {
        std::ofstream cal("reversed.cal");
        cal << "VR0 detector cells (160)\n";
        for (int k = 0; k < 160; ++k) cal << 10 + 0.2 * (159 - k) << (k % 10 == 9 ? "\n" : " ");
        for (int k = 0; k < 160; ++k) cal << "1.0" << (k % 10 == 9 ? "\n" : " ");
    }
    EXPECT_EQ(
        Run({"-ins", "vr0", "-num", "123456", "-dir", Dir(), "-cal", "reversed.cal", "-prm", "-cex", "2"}), 0)
        << screen;
    std::vector<double> written;
    std::istringstream in(Slurp("vr0_123456.xys"));
    for (std::string l; std::getline(in, l);) {
        // The points' lines: the header lines begin with a word or "!".
        std::istringstream f(l);
        double x, y;
        if (l.starts_with(" ") && f >> x >> y) written.push_back(y);
    }
    std::vector<double> expected;
    for (int k = 160; k >= 1; --k)
        if (k != 2) expected.push_back(counts[std::size_t(k - 1)]);
    EXPECT_EQ(written, expected);
}

TEST_F(Numfetch_Run, UBMatrixFile) {
    std::ofstream("ub.raf") << "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n1.54\n";
    auto& console = LTCX_Messages_Console::Console();
    const auto saved = console;
    std::ostringstream out;
    console.out = &out;
    EXPECT_FALSE(Parse_Numfetch_Options(st, "-ins vr6 -num 601 -dir " + Dir() + " -mat ub.raf"));
    EXPECT_FALSE(st.Options.Powder);
    EXPECT_TRUE(st.Options.UB_Read && st.Options.Wavelength_Read);
    EXPECT_FLOAT_EQ(st.Options.UB[1][2], 0.6f);
    EXPECT_FLOAT_EQ(st.Options.UB_Wavelength, 1.54f);
    EXPECT_FALSE(Parse_Numfetch_Options(st, "-ins vr6 -num 601 -dir " + Dir() + " -mat"));  // ubfrom.raf
    EXPECT_NE(out.str().find("  The UB-matrix file does not exist!, Numor UB-matrix will be used ..."),
              std::string::npos);
    // Without its wavelength the numor's is used; after blank lines it is read.
    std::ofstream("nowave.raf") << "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n";
    EXPECT_FALSE(Parse_Numfetch_Options(st, "-ins vr6 -num 601 -dir " + Dir() + " -mat nowave.raf"));
    EXPECT_TRUE(st.Options.UB_Read && !st.Options.Wavelength_Read);
    std::ofstream("later.raf") << "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n\n  \n2.4\n";
    EXPECT_FALSE(Parse_Numfetch_Options(st, "-ins vr6 -num 601 -dir " + Dir() + " -mat later.raf"));
    EXPECT_FLOAT_EQ(st.Options.UB_Wavelength, 2.4f);
    // A file that does not read, a matrix without inverse (its volume
    // would be built from infinities) or a wavelength not above 0 is
    // refused naming the file and its line, never replaced in silence.
    struct Case { const char* text; const char* why; int line; };
    for (const Case c : {Case{"0.1 0.2\n", "row 1 is not three finite numbers", 1},
                         Case{"0.1 0.2 0.3\n0.4 nan 0.6\n0.7 0.8 1.0\n1.54\n", "row 2 is not three finite numbers", 2},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 1e39 1.0\n1.54\n", "row 3 is not three finite numbers", 3},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n", "the file ends before row 3", 2},
                         Case{"0 0 0\n0 0 0\n0 0 0\n1.54\n", "the matrix has no inverse", 3},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 0.9\n1.54\n", "the matrix has no inverse", 3},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n0\n", "the wavelength is no number above 0", 4},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n-1.5\n", "the wavelength is no number above 0", 4},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n\ninf\n", "the wavelength is no number above 0", 5},
                         Case{"0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n1.5x\n", "the wavelength is no number above 0", 4}}) {
        std::ofstream("bad.raf") << c.text;
        out.str("");
        EXPECT_TRUE(Parse_Numfetch_Options(st, "-ins vr6 -num 601 -dir " + Dir() + " -mat bad.raf")) << c.text;
        EXPECT_FALSE(st.Options.UB_Read) << c.text;
        EXPECT_NE(out.str().find(std::string("  Error reading the UB-matrix: ") + c.why + " (bad.raf, line " +
                                 std::to_string(c.line) + ")"),
                  std::string::npos)
            << c.text << out.str();
    }
    console = saved;
}

// Every file field takes a path of any length: the data folder, the UB-matrix
// file and the code of the files written, each in a folder of 200 characters
// (quoted, since a dash outside quotes starts an option).
TEST_F(Numfetch_Run, FileFieldsTakePathsOf200Characters) {
    const LTCX_Testing::Deep_Folder deep("numfetch");
    ASSERT_EQ(deep.Path().size(), 200u);
    const std::string ub = deep.Write("ub.raf", "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n1.54\n");
    auto& console = LTCX_Messages_Console::Console();
    const auto saved = console;
    std::ostringstream out;
    console.out = &out;
    EXPECT_FALSE(Parse_Numfetch_Options(st, "-ins vr6 -num 601 -dir " + Dir() + " -mat \"" + ub + "\""));
    console = saved;
    EXPECT_EQ(st.Options.UB_File, ub);
    EXPECT_TRUE(st.Options.UB_Read) << out.str();
    EXPECT_FLOAT_EQ(st.Options.UB[2][0], 0.7f);

    fs::copy_file(Data / Numor_Text(100), fs::path(deep.Path()) / Numor_Text(100));
    const std::string code = deep.File("a_code_of_the_user");
    EXPECT_EQ(
        Run({"-ins", "vr2", "-num", "100", "-dir", "\"" + deep.Path() + "\"", "-cod", "\"" + code + "\""}), 0)
        << screen;
    EXPECT_EQ(st.Options.Code_Name, code);
    EXPECT_TRUE(fs::exists(code + "_000100.xys")) << screen;
}

// A single-crystal run reaches the volume dialogue; the end of the input
// ends it with exit status 1.
TEST_F(Numfetch_Run, SingleCrystalRunEndsOnEndOfInput) {
    fs::copy_file(Data / ".." / ".." / ".." / "lib" / "instruments" / "tests" / "data" / "vr6_000601",
                  data / "000601");
    std::istringstream keyboard("");
    st.Keyboard = &keyboard;
    // The numor of the generator writes a wavelength below 0: no volume.
    EXPECT_EQ(Run({"-ins", "vr6", "-num", "601", "-dir", Dir()}), 1);
    EXPECT_NE(screen.find(" The wavelength of numor 000601 is not above 0: no volume is built"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find(" => Enter (h,k,l)min: "), std::string::npos) << screen;
    // With the matrix and wavelength of a UB file.
    std::ofstream("ub.raf") << "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 1.0\n1.54\n";
    Numfetch_State again;
    std::swap(st, again);
    st.Keyboard = &keyboard;
    EXPECT_EQ(Run({"-ins", "vr6", "-num", "601", "-dir", Dir(), "-mat", "ub.raf"}), 1);
    EXPECT_NE(screen.find(" => Now we have to construct I(qh,qk,ql)"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" => Enter (h,k,l)min: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("End of input"), std::string::npos);
}

}  // namespace

// WRITE_OUT on small jobs in a scratch folder: the stops of the driver, the
// generated pattern, the auxiliary files and the run-condition lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "math/fixed_text.hpp"
#include "math/tests/damaged_number_words.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Stop_Of;

using Testing::Write_File;

// Runs the set-up driver WRITE_OUT, and some of its steps on their own, on small jobs in a scratch
// folder. A test sets pattern flags, writes the input files the driver looks for, calls Stop and
// then inspects the job, the listing and the recorded console lines. Stop returns the text of the
// stop, so an empty string means that the driver ran to its end. Tests that call a single step
// first set by hand the state it reads, such as NPTS, CONST_STEP and BACK_FROM_FILE.
struct Setup_Job : Testing::Setup_Job {
    Setup_Job() {
        job.shell.CODEFIL[1] = "sample";
        P().Job = 0;
        P().Npr = 5;
        job.kvc.Nph = 0;
    }
    std::string Stop() { return Stop_Of([&] { WRITE_OUT(job); }); }
    // An X-ray pattern calculated from 10 to 12 degrees in steps of 0.05.
    void Calculated_Pattern() {
        // The range gives (12 - 10) / 0.05 + 1 = 41 points, and no data file is needed.
        P().Job = 2;
        P().Thmin = 10.0f;
        P().Step = 0.05f;
        P().Thmax = 12.0f;
        P().Lambda1 = 1.5406f;
    }
    // Looks for part of a line among the messages recorded since the job was made or the list was
    // last cleared, so an earlier message can also match.
    bool Console_Has(const std::string& part) const {
        for (const auto& l : hooks->lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

struct Write_Out_Test : ::testing::Test, Setup_Job {};

std::string Profile_File(int np, int nc) {
    std::string s = "numerical profile\n" + std::to_string(np) + " " + std::to_string(nc);
    for (int j = 0; j < nc; ++j) s += " " + std::to_string(20 * (j + 1));
    s += "\n";
    for (int i = 0; i < np; ++i) {
        s += std::to_string(-3.0 + 0.04 * i);
        for (int j = 0; j < nc; ++j) s += " " + std::to_string(i + j) + " " + std::to_string(0.5 * i);
        s += "\n";
    }
    return s;
}

// Covers wrong flags, limits passed and files missing or too short. The want text is only part of
// the stop, since some stops also name a file.
TEST_F(Write_Out_Test, EachStopOfTheDriverEndsTheRunWithItsText) {
    struct Case {
        const char* what;
        std::function<void(Setup_Job&)> set;
        std::string stop;
    };
    // Each entry goes just past one limit. The profile has 151 points where 150 are accepted, and
    // the range 10 to 20 in steps of 0.001 gives about 10001 points for arrays of 10000.
    const std::vector<Case> cases{
        {"jobtyp", [](Setup_Job& t) { t.P().Job = 5; }, " Invalid JOBTYP "},
        {"montecarlo", [](Setup_Job& t) { t.job.kvc.Cry = 2; t.job.kvc.Nre = 0; },
         "Montecarlo search for 0 parameters???"},
        {"annealing", [](Setup_Job& t) { t.job.kvc.Cry = 3; t.job.kvc.Nre = 0; },
         "Simulated Annealing for 0 parameters???"},
        {"profile points", [](Setup_Job& t) { t.P().Npr = 8; Write_File("job.shp", Profile_File(151, 2)); },
         " => Too many points in numerical profile!"},
        {"profile missing", [](Setup_Job& t) { t.P().Npr = 8; }, "global.shp"},
        {"data points",
         [](Setup_Job& t) { t.P().Job = 2; t.P().Thmin = 10; t.P().Step = 0.001f; t.P().Thmax = 20; },
         " Too many data points "},
        {"fourier",
         [](Setup_Job& t) {
             // 3000 points that fit MaxPOINT by themselves; the transform needs a size of 8192,
             // which 8000 does not hold. Lowering MaxPOINT needs no new arrays, as they were made
             // for 10000.
             t.P().Job = 2; t.P().Thmin = 0; t.P().Step = 1; t.P().Thmax = 2999;
             t.P().Nba = 2; t.P().Nba_Sign = -1; t.P().Fourier_Window = 100.4f; t.job.dims.MaxPOINT = 8000;
         },
         " You should diminish your maximum 2Theta/TOF/En ! "},
        {"bac file",
         [](Setup_Job& t) {
             // The range has five points and the background file only three values, so it runs
             // out.
             t.P().Job = 2; t.P().Thmin = 10; t.P().Step = 0.5f; t.P().Thmax = 12; t.P().Nba = 1;
             Write_File("job.bac", "title\n1 2 3\n");
         },
         " End of file *.BAC "},
        {"irf",
         [](Setup_Job& t) {
             // The phase must contribute to the pattern, otherwise its Irf would not be looked at.
             t.P().Job = 2; t.job.kvc.Nph = 1; t.job.phase.In_Pattern(1, 1).Contribution = 1;
             t.job.phase.In_Pattern(1, 1).Irf = 7;
             // A phase with a group, so that its sections reach the reflection source.
             t.job.phase.phase[0].SpaceGroup_Symbol = "P m -3 m";
             LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", t.job.crystal.phase[0].SpG);
         },
         " Illegal IRF value "},
    };
    for (const Case& c : cases) {
        // A new job for each case, made before the case writes its files, so no flag, file or
        // message of one case carries over to the next.
        Setup_Job t;
        c.set(t);
        const std::string stop = t.Stop();
        // The stop path drops trailing blanks.
        EXPECT_NE(stop.find(std::string(LTCX_Text::Trimmed(c.stop))), std::string::npos) << c.what << ": " << stop;
    }
}

// The same range and window as the failing Fourier case above, with MaxPOINT at 10000, so the two
// tests enclose the size limit from both sides.
TEST_F(Write_Out_Test, FourierSizeFitsWithRoomEnough) {
    P().Job = 2;
    P().Thmin = 0;
    P().Step = 1;
    P().Thmax = 2999;
    P().Nba = 2;
    P().Nba_Sign = -1;
    P().Fourier_Window = 100.4f;
    // A title with no values makes the next step stop for certain. Reaching that stop is the sign
    // that the size check was passed.
    Write_File("job.bac", "title\n");
    job.dims.MaxPOINT = 10000;
    // Passes the size check (M = 8192) and reaches the background file.
    EXPECT_EQ(Stop(), " End of file *.BAC");
}

TEST_F(Write_Out_Test, PatternCalculationGeneratesPointsAndIsChecked) {
    Calculated_Pattern();
    // A calculated pattern has nothing to refine, so the 20 cycles asked for are expected to
    // become 1.
    job.kvc.NCY = 20;
    EXPECT_EQ(Stop(), "");
    EXPECT_EQ(S().NPTS, 41);
    EXPECT_EQ(job.kvc.NCY, 1);
    EXPECT_EQ(S().Anomalous_Index, 3);
    const auto x = Point_Column(job.work.point.TXV, 1, 41);
    // The column is indexed from 0 although points count from 1: x[40] is point 41, the end of the
    // range. The middle point gets a tolerance because 0.05 is not exact in binary.
    EXPECT_FLOAT_EQ(x[40], 12.0f);
    EXPECT_NEAR(x[20], 11.0f, 1e-5f);
    EXPECT_TRUE(Console_Has(" => End of preliminary calculations !"));
    // A calculated pattern still reaches the release of the tables and the
    // choice of the calculation modes.
    EXPECT_NE(Out().find(" => No optimization for routine tasks\n"), std::string::npos);
}

TEST_F(Write_Out_Test, NextJobStartsWithTheConvergenceTestSet) {
    // As a fixed-scale profile-matching phase of the previous job left it.
    job.cycle.CONV_TEST = false;
    Calculated_Pattern();
    EXPECT_EQ(Stop(), "");
    EXPECT_TRUE(job.cycle.CONV_TEST);
}

// Same wavelength as the X-ray pattern above, so the index 0 instead of 3 is due to the job type
// 3.
TEST_F(Write_Out_Test, NeutronPatternHasNoAnomalousIndex) {
    P().Job = 3;
    P().Lambda1 = 1.5406f;
    P().Thmin = 10;
    P().Step = 1;
    P().Thmax = 12;
    EXPECT_EQ(Stop(), "");
    EXPECT_EQ(S().Anomalous_Index, 0);
}

TEST_F(Write_Out_Test, NumericalProfileOf150PointsIsReadOnceForTwoPatterns) {
    // Comes first because it makes the work arrays again for two patterns.
    Set_Patterns(2);
    for (int n = 1; n <= 2; ++n) {
        P(n).Job = 2;
        P(n).Npr = 8;
        P(n).Thmin = 10;
        P(n).Step = 1;
        P(n).Thmax = 12;
    }
    // The second pattern has a file code of its own, but the profile is still looked for as
    // job.shp.
    job.shell.CODEFIL[2] = "other";
    // 150 rows and 25 columns are the largest sizes these tests accept: 151 rows and 26 columns
    // are both refused elsewhere.
    Write_File("job.shp", Profile_File(150, 25));
    EXPECT_EQ(Stop(), "");
    const Numerical_Profiles& p = job.setup.profiles;
    EXPECT_EQ(p.NP_NPTS, 150);
    EXPECT_EQ(p.NP_NANG, 25);
    EXPECT_FLOAT_EQ(p.NP_ANGLES[24], 500.0f);
    EXPECT_FLOAT_EQ(p.NP_X[149], -3.0f + 0.04f * 149);
    // The tables are indexed by column, then row. Shape holds the first number of each pair, here
    // 149 + 24 = 173, and Shape_Pair2 the second, 0.5 x 10 = 5 in row 10.
    EXPECT_FLOAT_EQ(p.Shape[24][149], 149.0f + 24.0f);
    EXPECT_FLOAT_EQ(p.Shape_Pair2[3][10], 5.0f);
    // Both patterns describe the numerical profile; the file was read once.
    const std::string out = Out();
    std::size_t count = 0;
    // Counts the descriptions in the listing. Two are expected, one for each pattern, although
    // they share one table.
    for (std::size_t at = out.find("Numerical profile provided"); at != std::string::npos;
         at = out.find("Numerical profile provided", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

// Line numbers count from 1 with the title included. The cases are a column too many, a row one
// number short, a word in place of a number, 151 coefficients, and a file with two of the three
// pairs its header promises.
TEST_F(Write_Out_Test, BadProfileAndCorrectionFilesNameFileAndLine) {
    struct Case { int npr, cor; const char* file; std::string content, want; };
    const std::vector<Case> cases{
        {8, 0, "job.shp", Profile_File(3, 26), "columns"},
        {8, 0, "job.shp", "t\n3 1 20\n0.1 1 2\n0.2 1\n", "job.shp, line 4"},
        {8, 0, "job.shp", "t\n2 1 20\n0.1 1 x\n", "not a number (job.shp, line 3)"},
        {5, 2, "job.cor", "t\n1 1 151\n", "Too many coefficients"},
        {5, 2, "job.cor", "t\n2 2 3\nskipped\n1 0.1 2 0.2\n", "the file ends early (job.cor, line 4)"},
    };
    for (const Case& c : cases) {
        Setup_Job t;
        // Npr 8 calls for the profile file and Cor for the correction file; each case uses one of
        // them and leaves the other off.
        t.P().Npr = c.npr;
        t.P().Cor = c.cor;
        Write_File(c.file, c.content);
        const std::string stop = t.Stop();
        EXPECT_NE(stop.find(c.want), std::string::npos) << c.content << ": " << stop;
    }
}

TEST_F(Write_Out_Test, CorrectionFileLayouts) {
    P().Job = 2;
    P().Thmin = 10;
    P().Step = 1;
    P().Thmax = 12;
    P().Cor = 1;
    Write_File("job.cor", "title\n0.1 1.5\n0.2, 2.5\n");
    EXPECT_EQ(Stop(), "");
    Correction_Table& c = job.setup.correction[0];
    // The table is read through accessors that count from 1, so 2 is the last pair.
    EXPECT_EQ(c.NUM_CORR_COEF(), 2);
    EXPECT_FLOAT_EQ(c.CORR_SIGMA(2), 0.2f);
    EXPECT_FLOAT_EQ(c.CORR_COEF(2), 2.5f);

    Setup_Job t;
    t.P().Job = 2;
    t.P().Cor = 2;
    // Three pairs spread over lines without regard to pairs: 3.0 ends one line and its sigma 0.3
    // stands on the next.
    Write_File("job.cor", "title\n2 2 3\nskipped line\n1.0 0.1\n2.0 0.2 3.0\n0.3\n");
    EXPECT_EQ(t.Stop(), "");
    Correction_Table& d = t.job.setup.correction[0];
    EXPECT_EQ(d.Header, (std::array<int, 3>{2, 2, 3}));
    EXPECT_FLOAT_EQ(d.CORR_COEF(3), 3.0f);
    EXPECT_FLOAT_EQ(d.CORR_SIGMA(3), 0.3f);
}

// The three steps are called one by one without the driver, so the listing begins with the data
// file line.
TEST_F(Write_Out_Test, DataFileTitleAndRunConditionLines) {
    job.shell.CODEFIL[1] = "lab7";
    job.shell.DATA_EXT[1] = ".xy";
    job.kvc.Title = "COMM LaB6 test";
    P().Job = -1;
    P().Iwg = 5;
    P().Nba = 8;
    P().Nba_Sign = -1;
    WRITE_DATA_FILE_LINES(job);
    WRITE_TITLE_LINE(job);
    WRITE_RUN_CONDITIONS(job, 1);
    const std::string out = Out(), sum = Sum();
    // The name is padded to column 39; the text up to the end of lab7.xy takes 26 characters. A
    // longer name gets no padding, as the next test shows.
    const std::string data_line = " => DAT file code: lab7.xy" + std::string(39 - 26, ' ') + " -> Relative contribution: 1.0000\n";
    EXPECT_EQ(out.substr(0, data_line.size()), data_line);
    EXPECT_NE(sum.find(" => Title: LaB6 test\n"), std::string::npos);
    EXPECT_NE(out.find(" ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1\n"), std::string::npos);
    EXPECT_NE(out.find(" => Global Refinement of neutron powder data \n => Neutron Time-Of-Flight data\n"),
              std::string::npos);
    EXPECT_NE(out.find(" => Conventional weights: w=1.0/Variance(yobs)\n"), std::string::npos);
    EXPECT_NE(out.find(" => Background interpolated by cubic splines between the    8 points given\n"),
              std::string::npos);
    EXPECT_NE(out.find(" => The    5th default profile function was selected\n"), std::string::npos);
    EXPECT_EQ(S().Xray, 0);
    EXPECT_FALSE(S().BACK_FROM_FILE);
}

TEST_F(Write_Out_Test, ADataFileNamePastColumn39IsWrittenWhole) {
    // The folder name holds blanks and a dot, neither of which may cut the name or be taken for
    // the start of an extension.
    const std::string name = "build/example/a beamtime.2026 folder/corundum_xray";
    job.shell.CODEFIL[1] = name;
    job.shell.DATA_EXT[1] = ".dat";
    WRITE_DATA_FILE_LINES(job);
    const std::string line = " => DAT file code: " + name + ".dat -> Relative contribution: 1.0000\n";
    EXPECT_EQ(Out().substr(0, line.size()), line);
    EXPECT_EQ(Sum().substr(0, line.size()), line);
}

// The data name is CODEFIL[1] followed by its extension, here sample_b. It is found whatever its
// case, Sample_b included, but the keyword TSAMP must be in capitals. A temperature on the line of
// another file is not used.
TEST_F(Write_Out_Test, SampleTemperatureFromTheTemperatureFile) {
    job.shell.TEMP_FROM_FILE = true;
    job.shell.TEMP_FILE[0] = "temps.txt";
    job.shell.DATA_EXT[1] = "_b";
    struct Case { std::string content, want; float temp; };
    const std::vector<Case> cases{
        {"other TSAMP 10\nrun Sample_b TSAMP 295.3\n", " => The temperature of pattern   1 is   295.30\n", 295.3f},
        {"sample_b tsamp 295.3\n", " => Unable to read the temperature of pattern   1:  temps.txt\n", -1.0f},
        {"sample_b TSAMP warm\n", " => Unable to read the temperature of pattern   1:  temps.txt\n", -1.0f},
    };
    for (const Case& c : cases) {
        Write_File("temps.txt", c.content);
        // Set again for each case, so the two unreadable files are seen to leave the value at -1
        // and not at the 295.3 of the first case.
        S().SAMPLE_TEMP = -1.0f;
        READ_SAMPLE_TEMPERATURE(job, 1);
        EXPECT_NE(Out().find(c.want), std::string::npos) << c.content;
        EXPECT_FLOAT_EQ(S().SAMPLE_TEMP, c.temp) << c.content;
    }
}

// Various faults end in the same stop text, so the tests tell them apart by the console line,
// which gives the reason, the file and the line. Comment and blank lines hold no point but do
// count in the line numbers.
TEST_F(Write_Out_Test, BackgroundFileErrorsNameFileAndLine) {
    P().Nba = 1;
    S().BACK_FROM_FILE = true;
    S().NPTS = 4;
    // 0 selects the layout with an abscissa and a value on each line; 1 selects plain values that
    // run on from line to line.
    S().CONST_STEP = 0;
    Write_File("job.bac", "title\n10 1\n! comment\n11 2\n12 x\n");
    const std::string stop = Stop_Of([&] { INITIAL_BACKGROUND(job, 1); });
    EXPECT_EQ(stop, " End of file *.BAC");
    EXPECT_TRUE(Console_Has("two numbers expected (job.bac, line 5)"));

    // Two points on one line (a line end lost in the middle of the file):
    // refused there, not at the end of the file one point short.
    Write_File("job.bac", "title\n10 1\n11 2 12 3\n13 4\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), " End of file *.BAC");
    EXPECT_TRUE(Console_Has("two numbers expected, the line holds more (job.bac, line 3)"));
    // The comment after the two numbers must not count as more numbers on the line, which the case
    // before refuses.
    Write_File("job.bac", "title\n10 1 ! first\n11 2\n12 3\n13 4\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), "");

    // Short of points: the run stops at the file's end; blank lines and
    // comments hold no point and shift none.
    Write_File("job.bac", "title\n10 1\n\n11 2\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), " End of file *.BAC");
    EXPECT_TRUE(Console_Has("ends after 2 of the 4 points (job.bac, line 4)"));
    Write_File("job.bac", "title\n10 1\n\n   \n11 2\n! c\n12 3\n\n13 4\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), "");
    {
        const auto b = Point_Column(job.work.point.BK, 1, 4);
        EXPECT_EQ(std::vector<float>(b.begin(), b.end()), (std::vector<float>{1, 2, 3, 4}));
    }

    // Four values on two lines fill points 1 to 4 in reading order, with no abscissa.
    S().CONST_STEP = 1;
    Write_File("job.bac", "title\n1 2\n3 4\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), "");
    const auto bk = Point_Column(job.work.point.BK, 1, 4);
    EXPECT_EQ(std::vector<float>(bk.begin(), bk.end()), (std::vector<float>{1, 2, 3, 4}));
    // Equally spaced values, the file one short: the line cut short among
    // them is named, not the file's end; a short last line is no damage.
    S().NPTS = 9;
    Write_File("job.bac", "title\n1 2 3\n4 5\n6 7 8\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), " End of file *.BAC");
    EXPECT_TRUE(Console_Has("its line 3 holds 2 of the 3 values of its lines (a line cut short) (job.bac, line 3)"));
    // Seven points are complete with 3 + 3 + 1 values, so the short last line is accepted.
    S().NPTS = 7;
    Write_File("job.bac", "title\n1 2 3\n4 5 6\n7\n");
    EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), "");
}

// A word that is no number the background file writes (hexadecimal, inf,
// a lone sign, a decimal comma, ...) in either layout: refused at its line,
// never a background value.
TEST_F(Write_Out_Test, BackgroundWordsOfNoNumberAreRefusedAtTheirLine) {
    P().Nba = 1;
    S().BACK_FROM_FILE = true;
    S().NPTS = 4;
    // Each word is tried in both layouts, with the other numbers of the file valid and enough for
    // the four points, so the refusal can come only from that word.
    for (const auto& w : LTCX_Testing::Damaged_Number_Words) {
        SCOPED_TRACE(w.name);
        const std::string word(w.word);
        S().CONST_STEP = 0;
        hooks->lines.clear();
        Write_File("job.bac", "title\n10 1\n40.000 " + word + "\n12 3\n13 4\n");
        EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), " End of file *.BAC");
        EXPECT_TRUE(Console_Has("(job.bac, line 3)"));
        S().CONST_STEP = 1;
        hooks->lines.clear();
        Write_File("job.bac", "title\n1 2\n" + word + " 4\n");
        EXPECT_EQ(Stop_Of([&] { INITIAL_BACKGROUND(job, 1); }), " End of file *.BAC");
        EXPECT_TRUE(Console_Has("(job.bac, line 3)"));
    }
}

// Each extra profile is multiplied by its coefficient and added to the ordinary background. Point
// 1 gives 100 + 2 x 1 - 1 x 10 = 92, and the next two give 94 and 96.
TEST_F(Write_Out_Test, AdditionalProfilesAreReadAndAddedWithTheirCoefficients) {
    S().NPTS = 3;
    P().MORE = 2;
    P().Nadd_Back = 2;
    // Only the second profile has a file code. The first falls back on the data file code and its
    // own number, sample_1.bac.
    P().Back_Profile_Codes[1] = "second";
    job.globals.value[Pattern_Globals::Index(Global_Slot::Bck_Profile_1, 1)] = 2.0f;
    job.globals.value[Pattern_Globals::Index(Global_Slot::Bck_Profile(2), 1)] = -1.0f;
    Write_File("sample_1.bac", "title\n1 2\n3\n");
    Write_File("second.bac", "title\n10 10 10\n");
    // Has to come before INITIAL_BACKGROUND, which adds what is read here.
    READ_ADD_BACK_PROFILES(job, 1);
    P().Nba = 0;
    job.globals.value[Pattern_Globals::Index(Global_Slot::Bck_0, 1)] = 100.0f;  // constant polynomial
    // The driver has not run, so the abscissas are filled by hand before the polynomial is
    // evaluated.
    auto x = Point_Column(job.work.point.TXV, 1, 3);
    for (std::size_t i = 0; i < 3; ++i) x[i] = 20.0f + float(i);
    INITIAL_BACKGROUND(job, 1);
    const auto bk = Point_Column(job.work.point.BK, 1, 3);
    EXPECT_EQ(std::vector<float>(bk.begin(), bk.end()), (std::vector<float>{92, 94, 96}));
    const std::string out = Out();
    EXPECT_NE(out.find("    Background profile #1 read from file: sample_1.bac\n"), std::string::npos);
    EXPECT_NE(out.find("    Background profile #2 read from file: second.bac\n"), std::string::npos);
    EXPECT_EQ(Add_Back_File_Name("", "sample", 10), "sample_10.bac");

    // A later job with more points gets a table of its own size.
    S().NPTS = 5;
    // The old table was made for three points. It is replaced by an empty one so that the next
    // read sizes it from the present NPTS.
    job.setup.add_back = Add_Back_Profiles{};
    Write_File("sample_1.bac", "title\n1 2 3 4 5\n");
    Write_File("second.bac", "title\n1 1 1 1 1\n");
    READ_ADD_BACK_PROFILES(job, 1);
    EXPECT_EQ(job.setup.add_back.max_points, 5);
    EXPECT_FLOAT_EQ(job.setup.add_back(5, 1, 1), 5.0f);

    // The X-Y form: six lines of header, then an abscissa and a value per line;
    // an unreadable line leaves its point at zero and says so.
    P().Ins = 10;
    P().Nadd_Back = 1;
    job.setup.add_back = Add_Back_Profiles{};
    Write_File("sample_1.bac", "1\n2\n3\n4\n5\n6\n20 7\n21 x\n22 9\n23 10\n24 11\n");
    READ_ADD_BACK_PROFILES(job, 1);
    EXPECT_FLOAT_EQ(job.setup.add_back(1, 1, 1), 7.0f);
    EXPECT_FLOAT_EQ(job.setup.add_back(2, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(job.setup.add_back(3, 1, 1), 9.0f);
    EXPECT_TRUE(Console_Has(" Read background has been nullified at point:      2 (sample_1.bac, line 8)"));
}

}  // namespace
}  // namespace Korvel

// The profile-points file of a simulated-annealing job.
#include "control_file/spr_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control_file/tests/kvc_test_support.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/spr_file.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;
using Testing::Write_File;

using Testing::Fixture;
std::string Report() { return Testing::Reading_Report(); }

// Sets up what READ_SPR needs for pattern 1. The folder is a member, so it exists before the
// constructor body writes into it. The name given to the job and the file put on disk are separate
// arguments, so a test can leave out the extension or name a file that is not there.
struct Spr_Job {
    Testing::Temp_Folder dir{"spr"};
    Job_State job;
    Spr_Job(const std::string& name, const std::string& file, const std::string& text) {
        // The error record is shared by the whole program: a 100 left by an earlier case would
        // otherwise still stand when this one starts.
        FindFMT_State.code = 0;
        job.kvc.Cry = 3;
        // Ipr of -2 is also the value for which the control file's writer puts out the name of a
        // .spr file.
        job.patt.pattern[0].Ipr = -2;
        // The reversed reflection numbers are counted back from this limit, so the values expected
        // below change with it.
        job.dims.MaxREFLX = 100;
        // Slot 1 belongs to pattern 1, whose entry in the pattern table is index 0.
        job.shell.TEMP_FILE[1] = name;
        Write_File(file, text);
    }
};

TEST(ReadSpr, AnnealingJobReadsPointsUpToTheSearchedReflections) {
    // Name without an extension: ".spr" is added; Num_Ref 0 takes Neff (14),
    // so the point with reflection 15 ends the table.
    Spr_Job s("anneal", "anneal.spr", Fixture("anneal.spr"));
    // Goes in as the count asked for and comes back as the count used: 0 in, 14 out.
    int num_ref = 0;
    READ_SPR(s.job, 1, num_ref);
    ASSERT_EQ(FindFMT_State.code, 0) << Report();
    EXPECT_EQ(num_ref, 14);
    const Spr_Points& t = s.job.spr;
    ASSERT_EQ(t.Npoi, 3);
    EXPECT_DOUBLE_EQ(t.Sum_Yobs, 1200.0 + 900.0 + 500.0);
    // The mean over the three points kept, not the ending one.
    EXPECT_DOUBLE_EQ(t.Mean_Sigma2, (1210.0 + 930.0 + 520.0) / 3);
    const Spr_Point& p = t.point[1];
    EXPECT_FLOAT_EQ(p.yobs, 900.0f);
    EXPECT_FLOAT_EQ(p.sigma2, 930.0f);
    EXPECT_FLOAT_EQ(p.ycal, 890.0f);
    EXPECT_FLOAT_EQ(p.backg, 100.0f);
    EXPECT_FLOAT_EQ(p.x, 10.22f);
    // Reflections 5 to 14: ten contributions on two lines (8 and 2).
    EXPECT_EQ(p.n_contributions, 10);
    EXPECT_EQ(p.contribution, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Reflection r is held as MaxREFLX - r + 1, which turns the order round: the last reflection,
    // 14, gives the first reversed number, 87, and reflection 5 gives the last, 96.
    EXPECT_EQ(p.first_reversed, 100 - 14 + 1);
    EXPECT_EQ(p.last_reversed, 100 - 5 + 1);
    EXPECT_EQ(t.point[2].contribution, (std::vector<float>{0.5f}));
}

// A count that is not 0 stands against the file's Neff: with 20 instead of 14, the point reaching
// reflection 15 stays and Npoi is 4. The name already has an extension, so it is used unchanged.
TEST(ReadSpr, AGivenCountKeepsEveryPointWithinIt) {
    Spr_Job s("run.points", "run.points", Fixture("anneal.spr"));
    int num_ref = 20;
    READ_SPR(s.job, 1, num_ref);
    ASSERT_EQ(FindFMT_State.code, 0) << Report();
    EXPECT_EQ(num_ref, 20);
    ASSERT_EQ(s.job.spr.Npoi, 4);
    EXPECT_EQ(s.job.spr.point[3].contribution, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_DOUBLE_EQ(s.job.spr.Mean_Sigma2, (1210.0 + 930.0 + 520.0 + 440.0) / 4);
}

TEST(ReadSpr, MissingEmptyOrShortFilesAreReadingErrors) {
    const std::string head = "! Npoi  Neff x-unit\n";
    const std::string cols = "! columns\n! blocks\n";
    struct Case { std::string text, message; };
    // Each text breaks at one stage of the reading. In the third, reflections 1 to 9 call for nine
    // contributions and the file holds one; in the sixth, the only point starts at reflection 5,
    // above the Neff of 4.
    const Case cases[] = {
        {head + "     0    14     0\n" + cols, " The profile-points file has no points (Npoi = 0)"},
        {head + "     5    14     0\n" + cols +
             "     1    11     1     1    1200.000    1210.000    1190.000     100.000      10.200\n"
             "                              0.1000\n",
         " The profile-points file ends before point 2 of 5"},
        {head + "     1    14     0\n" + cols +
             "     1    11     1     9    1200.000    1210.000    1190.000     100.000      10.200\n"
             "                              0.1000\n",
         " The profile-points file ends before the contributions of point 1"},
        {head + "     1    14     0\n" + cols + "     1    11     1     2    1200.000    1210.000\n",
         " The line of point 1 does not read"},
        {head + "     1    14     0\n" + cols +
             "     1    11     1     1    1200.000    1210.000    1190.000     100.000      10.200\n"
             "                              0.1x00\n",
         " The contributions of point 1 do not read"},
        {head + "     1     4     0\n" + cols +
             "     1    11     5     9    1200.000    1210.000    1190.000     100.000      10.200\n",
         " No point of the profile-points file lies within the 4 reflections of the search"},
        {head + "  many\n", " The line of Npoi and Neff does not read: many"},
    };
    for (const Case& c : cases) {
        Spr_Job s("bad", "bad.spr", c.text);
        int num_ref = 0;
        READ_SPR(s.job, 1, num_ref);
        ASSERT_EQ(FindFMT_State.code, 100) << c.text;
        // Only the start of the first report line is compared, so text after the message does not
        // matter.
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])).rfind(c.message, 0), 0u) << Report();
        EXPECT_NE(Report().find(" => Profile-points file: bad.spr, line "), std::string::npos) << Report();
    }
    // The point read before the end is kept whole.
    Spr_Job s("bad", "bad.spr", cases[1].text);
    int num_ref = 0;
    READ_SPR(s.job, 1, num_ref);
    // Npoi falls from the five announced to the one read. This relies on the second entry of the
    // table staying where it is.
    EXPECT_EQ(s.job.spr.Npoi, 1);
    EXPECT_EQ(s.job.spr.point[0].contribution, (std::vector<float>{0.1f}));
    // A file that is not there.
    Spr_Job m("none", "other.spr", "");
    READ_SPR(m.job, 1, num_ref);
    ASSERT_EQ(FindFMT_State.code, 100);
    // The whole report is compared: a file that cannot be opened gives one line, with the
    // extension added to the name and no line position after it.
    EXPECT_EQ(Report(), " Error reading the profile intensity file: none.spr\n");
}

}  // namespace
}  // namespace Korvel

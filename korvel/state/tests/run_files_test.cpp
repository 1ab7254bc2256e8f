#include "state/run_files.hpp"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using Testing::Exists;
using Testing::Read_File;
using Testing::Write_File;

struct Run_Files_Test : ::testing::Test {
    Testing::Temp_Folder dir{"run_files"};
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override {
        hooks = Testing::Record_Messages(job);
        job.shell.CODEFIL[0] = "job";
        for (int n = 1; n <= 12; ++n) job.shell.CODEFIL[std::size_t(n)] = "data";
    }
    // Opens and reports the name tried and whether it worked.
    std::string Open(int code, int pattern, int index = 1, bool variant = false) {
        job.run.RUN_ERROR = false;
        job.run.RUN_ERROR_TEXT.clear();
        if (variant)
            OPEN_RUN_FILE(job, code, pattern, index, "msf");
        else
            OPEN_RUN_FILE(job, code, pattern, index);
        return job.run.RUN_FILE_NAME;
    }
};

TEST_F(Run_Files_Test, EveryLegalCodeOpensItsNameOnItsChannel) {
    // The files that must exist: control files, data, reflection, background,
    // resolution, shape and correction files.
    for (const char* name : {"job.kvc", "job.new", "data.dat", "job1.hkl", "job.bac", "res.irf", "job.shp", "job.cor"})
        Write_File(name, "x\n");
    job.shell.IRF_FILE_NAME[1] = "res.irf";
    struct Case { int code, pattern, index; bool variant; const char* name; int channel; };
    for (const Case c : {Case{-12, 1, 1, false, "job.bac", 12}, Case{-1, 0, 1, false, "job.new", 1},
                         Case{1, 0, 1, false, "job.kvc", 1}, Case{2, 0, 1, false, "job.sum", 8},
                         Case{3, 0, 1, false, "job.sym", 3}, Case{4, 0, 1, false, "job.rpa", 2},
                         Case{5, 1, 1, false, "data.dat", 4}, Case{6, 1, 1, false, "job1.hkl", 15},
                         Case{7, 1, 1, false, "job.fou", 9}, Case{7, 1, 1, true, "job.msf", 9},
                         Case{8, 1, 1, false, "job.hkl", 10}, Case{9, 0, 1, false, "job.sav", 11},
                         Case{10, 1, 2, false, "job2.hkl", 16}, Case{11, 1, 1, false, "job.prf", 17},
                         Case{11, 1, -1, false, "job.prf", 17}, Case{11, 1, -3, false, "job3.prf", 17},
                         Case{12, 1, 1, false, "job.bac", 12}, Case{13, 1, 1, false, "res.irf", 13},
                         Case{14, 0, 1, false, "job.sim", 14}, Case{15, 0, 3, false, "job3.sch", 18},
                         Case{16, 0, 1, false, "job.new", 19}, Case{17, 0, 1, false, "job.ins", 21},
                         Case{17, 1, 1, false, "job.inp", 21}, Case{18, 0, 4, false, "job4.atm", 22},
                         Case{19, 1, 5, false, "job5.sub", 23}, Case{20, 0, 1, false, "job.shp", 24},
                         Case{21, 1, 1, false, "job.cor", 25}, Case{22, 2, 16, false, "job16_cltr.int", 26},
                         Case{24, 1, 3, false, "job3.mic", 29}, Case{25, 0, 1, false, "job.spf", 31},
                         Case{26, 0, 1, false, "edma.input", 32}}) {
        EXPECT_EQ(Open(c.code, c.pattern, c.index, c.variant), c.name) << "code " << c.code;
        EXPECT_FALSE(job.run.RUN_ERROR) << "code " << c.code << ": " << job.run.RUN_ERROR_TEXT;
        EXPECT_EQ(job.run.RUN_FILE_CHANNEL, c.channel) << "code " << c.code;
        EXPECT_TRUE(job.run.files.Is_Open(c.channel)) << "code " << c.code;
        job.run.files.Close_All(false);
    }
    EXPECT_EQ(File_Code(2)->channel, 7);
    EXPECT_EQ(FILE_CODES().size(), 28u);
}

TEST_F(Run_Files_Test, PatternSuffixesOnlyAfterCode1000) {
    struct Case { int code, pattern, index; const char* off; const char* on; };
    const Case cases[] = {
        {11, 0, 1, "job.prf", "job_.prf"},   {11, 1, 1, "job.prf", "job_1.prf"},
        {11, 3, 1, "job.prf", "job_3.prf"},  {11, 12, 1, "job.prf", "job_12.prf"},
        {11, 2, -3, "job3.prf", "job_23.prf"}, {8, 0, 1, "job.hkl", "job_.hkl"},
        {24, 12, 3, "job3.mic", "job3_12.mic"}, {22, 1, 2, "job2_cltr.int", "job2_cltr.int"},
        {22, 2, 2, "job2_cltr.int", "job2_2_cltr.int"}, {17, 0, 1, "job.ins", "job.ins"},
        {17, 1, 1, "job.inp", "job_1.inp"},  {2, 3, 1, "job.sum", "job.sum"},
    };
    for (bool on : {false, true}) {
        if (on) {
            const std::string before = Testing::Listing();
            OPEN_RUN_FILE(job, 1000, 0);
            EXPECT_TRUE(job.run.PATTERN_SUFFIX_ON);
            EXPECT_EQ(Testing::Listing(), before);  // code 1000 opens nothing
        }
        for (const Case& c : cases) {
            EXPECT_EQ(Open(c.code, c.pattern, c.index), on ? c.on : c.off) << c.code << " pattern " << c.pattern;
            EXPECT_FALSE(job.run.RUN_ERROR);
            job.run.files.Close_All(false);
        }
    }
    EXPECT_EQ(Pattern_Suffix(true, 100), "_100");
}

TEST_F(Run_Files_Test, DataFileExtensionFallbacks) {
    // Blank extension, only the .csv file: .dat, .uxd and .acq fail first.
    Write_File("data.csv", "1 2\n");
    EXPECT_EQ(Open(5, 1), "data.csv");
    EXPECT_FALSE(job.run.RUN_ERROR);
    EXPECT_EQ(job.shell.DATA_EXT[1], ".csv");
    job.run.files.Close_All(false);

    // A given extension that fails goes on with .uxd, never .dat.
    Write_File("data.dat", "1 2\n");
    Write_File("data.uxd", "1 2\n");
    job.shell.DATA_EXT[2] = ".xy";
    EXPECT_EQ(Open(5, 2), "data.uxd");
    EXPECT_EQ(job.shell.DATA_EXT[2], ".uxd");
    job.run.files.Close_All(false);

    // Nothing found: the last extension tried stays, and the error names the code.
    job.shell.CODEFIL[3] = "none";
    Open(5, 3);
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_EQ(job.shell.DATA_EXT[3], ".xrdml");
    EXPECT_EQ(job.run.RUN_ERROR_TEXT,
              " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=none Unit: 4 (" +
                  (std::filesystem::current_path() / "none.dat").string() + " and the other extensions)");
    EXPECT_FALSE(job.run.files.Is_Open(4));
}

TEST_F(Run_Files_Test, ReflectionFileFallbacksAndTheirError) {
    Write_File("hkl1.hkl", "1 0 0\n");
    EXPECT_EQ(Open(6, 1), "hkl1.hkl");
    EXPECT_EQ(job.run.HKL_FALLBACK_USED, 1);
    job.run.files.Close_All(false);
    EXPECT_EQ(Open(10, 1), "hkl_out1.hkl");  // code 10 follows the fallback
    job.run.files.Close_All(false);

    // The pattern's own data file for integrated data.
    Write_File("data.int", "1 0 0\n");
    job.shell.INTEGRATED_DATA[2] = true;
    job.shell.DATA_EXT[2] = ".int";
    EXPECT_EQ(Open(6, 2), "data.int");
    EXPECT_EQ(job.run.HKL_FALLBACK_USED, 0);
    job.run.files.Close_All(false);

    // Nothing found: every name tried is listed.
    std::filesystem::remove("hkl1.hkl");
    OPEN_RUN_FILE(job, 1000, 0);
    Open(6, 3, 2);
    EXPECT_TRUE(job.run.RUN_ERROR);
    const auto whole = [](const char* name) { return (std::filesystem::current_path() / name).string(); };
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Error opening a (hkl)-file: " + whole("job2_3.hkl") + "," + whole("data_3.int") +
                                          "," + whole("hkl2_3.hkl") + "," + whole("job2_3.int") + " Unit:15");
}

TEST_F(Run_Files_Test, BackgroundShapeAndCorrectionFallbacks) {
    // Code 12: neither file, then the pattern's own.
    Open(12, 1);
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Error opening a BAC-file: job.bac   - or - data.bac");
    Write_File("data.bac", "1 2\n");
    EXPECT_EQ(Open(12, 1), "data.bac");
    EXPECT_FALSE(job.run.RUN_ERROR);
    job.run.files.Close_All(false);
    // Code 20 falls back to global.shp, code 21 to cor + suffix + .cor.
    Write_File("global.shp", "x\n");
    EXPECT_EQ(Open(20, 0), "global.shp");
    EXPECT_FALSE(job.run.RUN_ERROR);
    OPEN_RUN_FILE(job, 1000, 0);
    Write_File("cor_2.cor", "x\n");
    EXPECT_EQ(Open(21, 2), "cor_2.cor");
    EXPECT_FALSE(job.run.RUN_ERROR);
    job.run.files.Close_All(false);
    Open(21, 3);
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Error opening file: " + (std::filesystem::current_path() / "cor_3.cor").string() +
                                          " Unit:25");
    // Code 13: the resolution file as named, with its own message.
    job.shell.IRF_FILE_NAME[1] = "missing.irf";
    Open(13, 1);
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, "Error opening Instrumental Resolution File: missing.irf");
}

TEST_F(Run_Files_Test, IllegalCodesOpenNothing) {
    for (int code : {0, 23, -2, -11, 27}) {
        Open(code, 1);
        EXPECT_TRUE(job.run.RUN_ERROR) << code;
        EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Illegal option nopf:" + std::to_string(code));
    }
    EXPECT_EQ(Testing::Listing(), "");
}

TEST_F(Run_Files_Test, AnErrorStaysSetAfterALaterSuccess) {
    OPEN_RUN_FILE(job, 1, 0);
    ASSERT_TRUE(job.run.RUN_ERROR);
    OPEN_RUN_FILE(job, 3, 0);
    EXPECT_TRUE(job.run.files.Is_Open(3));
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_EQ(job.run.RUN_ERROR_TEXT,
              " => Error opening file: " + (std::filesystem::current_path() / "job.kvc").string() + " Unit: 1");
}

TEST_F(Run_Files_Test, AControlFileIsNeverEmptiedByOpening) {
    // A job code beginning "starting" opens the existing file like any other.
    job.shell.CODEFIL[0] = "starting_model";
    Write_File("starting_model.kvc", "title\n1 2 3\n");
    Open(1, 0);
    EXPECT_FALSE(job.run.RUN_ERROR);
    std::string line;
    std::getline(job.run.files.In(1), line);
    EXPECT_EQ(line, "title");
    job.run.files.Close_All(true);
    EXPECT_EQ(Read_File("starting_model.kvc"), "title\n1 2 3\n");
    // And a missing one is an error, not a new empty file.
    job.shell.CODEFIL[0] = "starting_other";
    Open(1, 0);
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_FALSE(Exists("starting_other.kvc"));
}

TEST_F(Run_Files_Test, WrittenFilesReplaceTheirTargetOnlyAtANormalClose) {
    Write_File("job.prf", "earlier profile\n");
    Write_File("job.sav", "earlier save\n");
    Open(11, 1);
    Open(9, 0);
    job.run.files.Out(17) << "half a prof";
    job.run.files.Out(11) << "new save\n";
    job.run.files.Close_All(false);  // the run stopped
    EXPECT_EQ(Read_File("job.prf"), "earlier profile\n");
    EXPECT_EQ(Read_File("job.sav"), "earlier save\n");
    EXPECT_EQ(Testing::Listing(), "job.prf job.sav ");

    Open(11, 1);
    Open(9, 0);
    job.run.files.Out(17) << "new profile\n";
    job.run.files.Out(11) << "new save\n";
    CLOSE_RUN_FILE(job, 17);
    CLOSE_RUN_FILE(job, 11);
    EXPECT_EQ(Read_File("job.prf"), "new profile\n");
    EXPECT_EQ(Read_File("job.sav"), "earlier save\nnew save\n");  // appended
    Open(4, 0);
    job.run.files.Out(2) << "rpa\n";
    CLOSE_RUN_FILE(job, 2);
    EXPECT_EQ(Read_File("job.rpa"), "rpa\n");  // created when missing
}

// An appended record (.rpa, .sav) goes on from the user's own earlier file
// only: a pipe at the name is not waited on, a link of another user's or
// another user's file (the user's private file behind it, a huge sparse
// file) is never read; the listing says the file starts anew. Another
// user's files only where the test may make them (as root).
TEST_F(Run_Files_Test, AnAppendedFileGoesOnOnlyFromTheUsersOwn) {
    ASSERT_EQ(::mkfifo("job.rpa", 0666), 0);
    Open(4, 0);
    job.run.files.Out(2) << "rpa\n";
    CLOSE_RUN_FILE(job, 2);
    EXPECT_EQ(Read_File("job.rpa"), "rpa\n");
    const std::string here = std::filesystem::current_path().string();
    const auto said = [this](const std::string& text) {
        return std::find(hooks->messages.begin(), hooks->messages.end(), text) != hooks->messages.end();
    };
    EXPECT_TRUE(said(" => " + here + "/job.rpa is a named pipe: it is not added to, a new file replaces it"));
    if (::geteuid() != 0) return;
    Write_File("private.txt", "the user's private text\n");
    ::chmod("private.txt", 0600);
    std::filesystem::create_symlink("private.txt", "job.sav");
    ASSERT_EQ(::lchown("job.sav", 61002, 61002), 0);
    Write_File("job.rpa", "another user's record\n");
    ASSERT_EQ(::chown("job.rpa", 61002, 61002), 0);
    Open(9, 0);
    Open(4, 0);
    job.run.files.Out(11) << "new save\n";
    job.run.files.Out(2) << "new record\n";
    CLOSE_RUN_FILE(job, 11);
    CLOSE_RUN_FILE(job, 2);
    EXPECT_EQ(Read_File("job.sav"), "new save\n");
    EXPECT_EQ(Read_File("job.rpa"), "new record\n");
    EXPECT_EQ(Read_File("private.txt"), "the user's private text\n");
    EXPECT_TRUE(said(" => " + here + "/job.sav is a link of another user's: it is not added to, a new file replaces it"));
    EXPECT_TRUE(said(" => " + here + "/job.rpa is another user's file: it is not added to, a new file replaces it"));
}

TEST_F(Run_Files_Test, TheListingIsKeptByAStoppedRunAndReportedWhenItCannotBeMade) {
    Write_File("job.out", "the earlier listing\n");
    Open(2, 0);
    job.run.files.Out(7) << "listing line\n";
    EXPECT_EQ(Read_File("job.out"), "the earlier listing\n");  // whole until closed
    job.run.files.Close_All(false);
    EXPECT_EQ(Read_File("job.out"), "listing line\n");  // kept by a stopped run
    job.shell.CODEFIL[0] = "no_such_folder/job";
    Open(2, 0);
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Error opening file: " +
                                          (std::filesystem::current_path() / "no_such_folder/job.out").string() +
                                          " Unit: 7 (No such file or directory)");
    EXPECT_FALSE(job.run.files.Is_Open(7));
}

// An output that cannot replace its target at the close, or cannot be
// made: the whole path and the system's reason among the run's unwritten
// files, the target left as it was, and no error that would end the run.
TEST_F(Run_Files_Test, AnOutputThatFailsNamesThePathAndTheReason) {
    Open(4, 0);
    job.run.files.Out(2) << "rpa\n";
    std::filesystem::create_directory("job.rpa");  // something in the way of the new file
    CLOSE_RUN_FILE(job, 2);
    EXPECT_FALSE(job.run.RUN_ERROR);
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(job.run.unwritten, std::vector<std::string>{" => Error writing file: " + here + "/job.rpa Unit: 2 (Is a directory)"});
    EXPECT_TRUE(std::filesystem::is_directory("job.rpa"));
    job.shell.CODEFIL[0] = "no_such_folder/job";
    Open(11, 1);
    EXPECT_FALSE(job.run.RUN_ERROR);
    EXPECT_FALSE(job.run.files.Is_Open(17));
    ASSERT_EQ(job.run.unwritten.size(), 2u);
    EXPECT_EQ(job.run.unwritten[1],
              " => Error opening file: " + here + "/no_such_folder/job.prf Unit:17 (No such file or directory)");
    // An input is no output: its error is the caller's to act on.
    Open(5, 1);
    EXPECT_TRUE(job.run.RUN_ERROR);
    EXPECT_EQ(job.run.unwritten.size(), 2u);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The names a series keeps: the run's name of each kind and its copy under
// the data file's, phase numbers in plain digits (ref10.hkl as abc1_10.hkl).
TEST(Output_Kinds, TheRunsNamesAndTheSeriesCopies) {
    struct Case { std::size_t row; int phase; const char* suffix; const char* run, *copy; };
    for (const Case& c : {Case{0, 0, "", "ref.prf", "abc1.prf"}, Case{0, 0, "_2", "ref_2.prf", "abc1.prf"},
                          Case{1, 10, "", "ref10.hkl", "abc1_10.hkl"}, Case{1, 2, "_3", "ref2_3.hkl", "abc1_2.hkl"},
                          Case{2, 1, "", "ref1.mic", "abc1_1.mic"}, Case{2, 1, "_3", "ref1_3.mic", "abc1_1.mic"}, Case{3, 4, "", "ref_strain_4.str", "abc1_strain_4.str"},
                          Case{4, 4, "", "ref_size_4.siz", "abc1_size_4.siz"}, Case{5, 12, "", "ref_12.dis", "abc1_12.dis"}}) {
        const Output_Kind& kind = Output_Kinds()[c.row];
        EXPECT_EQ(Output_Name(kind, "ref", c.phase, c.suffix), c.run);
        EXPECT_EQ(Series_Copy_Name(kind, "abc1", c.phase), c.copy);
    }
}

}  // namespace
}  // namespace Korvel

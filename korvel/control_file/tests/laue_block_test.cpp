// Blocks of a pattern with files of their own: the single-crystal and Laue
// block (reading, the hidden codes of its VARY and FIX keywords, writing)
// and the resolution file, each with the read-write-read comparison.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <memory>
#include <sstream>

#include "control_file/compare_states.hpp"
#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/tests/kvc_test_support.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/tests/long_path.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;
using Testing::Temp_Folder;
using Testing::Write_File;

using Testing::Fixture;
using Testing::Read_File;
std::string Report() { return Testing::Reading_Report(); }

// A job whose phase block is kept as lines and written back unchanged.
std::unique_ptr<Job_State> Read(const std::string& code) {
    auto job = std::make_unique<Job_State>();
    Testing::Record_Messages(*job);
    Testing::Keep_Phase_Lines(*job);
    job->shell.CODEFIL[0] = code;
    job->shell.CODEFIL[1] = "nac";
    job->shell.DATA_EXT[1] = ".dat";
    OPEN_RUN_FILE(*job, 1, 0, 1);
    READ_KVC(*job);
    job->run.files.Close(1, false);
    return job;
}

class Pattern_Blocks : public ::testing::Test {
protected:
    Temp_Folder folder{"pattern_blocks"};
    void SetUp() override {
        Write_File("korvel.dim", "MaxPOINT=200 !\nMaxREFLX=100 !\nMaxPARAM=50 !\nMaxOVERL=20 !\n");
        for (const char* f : {"nac.dat", "set1.int", "set2.int", "flux.his"}) Write_File(f, "1 2 3\n");
    }
    std::unique_ptr<Job_State> Round_Trip(const std::string& fixture) {
        Write_File("job.kvc", Fixture(fixture));
        auto first = Read("job");
        EXPECT_EQ(FindFMT_State.code, 0) << Report();
        EXPECT_TRUE(first->run.pending.empty());
        // The head holds the Chi2 of the run: here the one read.
        const float chi2 = first->kvc_frame.Chi2_Read < 1e8f ? first->kvc_frame.Chi2_Read : 0.0f;
        first->run.GLOBAL_CHI2 = chi2;
        WRITE_KVC(*first);
        EXPECT_EQ(FindFMT_State.code, 0) << Report();
        auto second = Read("job");
        second->run.GLOBAL_CHI2 = chi2;
        EXPECT_EQ(FindFMT_State.code, 0) << Report() << Read_File("job.kvc");
        std::string all;
        for (const std::string& d : Compare_Job_States(*first, *second)) all += d + "\n";
        EXPECT_TRUE(all.empty()) << all << "---- written:\n" << Read_File("job.kvc");
        return first;
    }
};

float Code(const Job_State& job, int k) { return job.globals.code[Pattern_Globals::Index(k, 1)]; }
float Value(const Job_State& job, int k) { return job.globals.value[Pattern_Globals::Index(k, 1)]; }

TEST_F(Pattern_Blocks, TwoDataSetsAndAHistogramReadWriteAndReadBack) {
    auto job = Round_Trip("laue_histogram.kvc");
    const Pattern_Entry& p = job->patt.pattern[0];
    EXPECT_EQ(p.Laue_Sets, 2);
    // The comment between the names is no name; an indented name is stored without its blanks.
    EXPECT_EQ(p.Laue_Files, (std::vector<std::string>{"set1.int", "set2.int"}));
    EXPECT_FLOAT_EQ(p.Delta_SinTL, 0.01f);   // 0 read as 0.01
    EXPECT_FLOAT_EQ(p.Thmin, 0.02f);
    EXPECT_FLOAT_EQ(p.Thmax, 0.9f);
    // The first and the fifth wavelength, whatever their order.
    EXPECT_FLOAT_EQ(p.Lambda_min, 3.2f);
    EXPECT_FLOAT_EQ(p.Lambda_max, 2.6f);
    EXPECT_FLOAT_EQ(p.Bkg_Pos[2], 1.4f);
    EXPECT_FLOAT_EQ(Value(*job, 43), 800.0f);
    EXPECT_EQ(p.Multiphase, 1);
    // VARY eff_12 frees entries 1 to 11 only.
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(Code(*job, k), 1.0f) << k;
    EXPECT_EQ(Code(*job, 12), 0.0f);
    // VARY flux_400 frees every flux code near 0, FIX flux_4 fixes from the 4th on.
    EXPECT_EQ(Code(*job, 41), 1.0f);
    EXPECT_EQ(Code(*job, 43), 21.0f);
    for (int k = 44; k <= NGL; ++k) ASSERT_EQ(Code(*job, k), 0.0f) << k;
    // VARY abs_3 then FIX abs_2: only the first coefficient of each variable stays free.
    EXPECT_EQ(std::vector<float>({Code(*job, 17), Code(*job, 18), Code(*job, 19), Code(*job, 29), Code(*job, 30)}),
              std::vector<float>({1, 0, 0, 1, 0}));
    EXPECT_EQ(Code(*job, 13), 31.0f);
    EXPECT_EQ(Code(*job, 16), 41.0f);
    EXPECT_FLOAT_EQ(Value(*job, 29), 1.0f);
    EXPECT_FLOAT_EQ(Value(*job, 12), 0.7f);
    const std::string written = Read_File("job.kvc");
    EXPECT_NE(written.find("!   Information about Laue patterns\n"
                           "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    "
                           "Delta(SinT/Lamb)\n"
                           "         2         5         1         1          0.02000          0.90000          0.01000\n"
                           "!   List of Intensity files:\n     set1.int\n     set2.int\n!\n"
                           "VARY eff_12 flux_400 abs_3 multiphase\nFIX flux_4 abs_2\n!\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("        3.20000      410.00000           1.00\n"), std::string::npos) << written;
    // A neutron job: no note on the synchrotron polarisation.
    EXPECT_EQ(written.find("synchrotron polarisation"), std::string::npos);
}

// Flux and absorption values at the edges of their fields (below the last
// decimal, beyond F15.5 and F12.5 up to the reader's 1E9, negative) read
// back as the float held, never as zero or asterisks.
TEST_F(Pattern_Blocks, EdgeValuesOfTheBlockReadBackAsHeld) {
    Write_File("job.kvc", Fixture("laue_histogram.kvc"));
    auto first = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report();
    const std::pair<int, float> set[] = {{41, 4.0e-8f}, {42, -1.0e-7f}, {43, 987654321.0f}, {44, 2.5e-6f},
                                         {13, -3.0e-8f}, {16, 98765432.0f}, {29, 1.0e-30f}};
    for (auto [k, v] : set) first->globals.value[Pattern_Globals::Index(k, 1)] = v;
    WRITE_KVC(*first);
    ASSERT_EQ(FindFMT_State.code, 0) << Report();
    const std::string written = Read_File("job.kvc");
    EXPECT_EQ(written.find('*'), std::string::npos) << written;
    auto second = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report() << written;
    for (auto [k, v] : set) EXPECT_EQ(Value(*second, k), v) << k << "\n" << written;
}

TEST_F(Pattern_Blocks, SpectrumFromAFileAndPseudoSphericalAbsorption) {
    auto job = Round_Trip("laue_flux_from_file.kvc");
    const Pattern_Entry& p = job->patt.pattern[0];
    EXPECT_EQ(p.Histogram_File, "flux.his");
    EXPECT_FLOAT_EQ(p.Delta_SinTL, 0.005f);
    EXPECT_EQ(Code(*job, 18), -21.0f);
    EXPECT_FLOAT_EQ(Value(*job, 17), 0.5f);
    EXPECT_EQ(p.Lambda_min, 0.0f);
    const std::string written = Read_File("job.kvc");
    EXPECT_NE(written.find("! The incident spectrum is fixed and stored in the file below\nW_HISTOGRAM  flux.his\n!\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("     0.10000     0.20000     0.30000     0.40000     0.50000     0.60000\n"
                           "       11.00        0.00        0.00        0.00        0.00      -21.00\n"),
              std::string::npos)
        << written;
}

TEST_F(Pattern_Blocks, MonochromaticBlockHasItsOwnHeaders) {
    Job_State job;
    Pattern_Entry& p = job.patt.pattern[0];
    p.Laue_Sets = 1, p.Thmin = 0.05f, p.Thmax = 0.7f, p.Delta_SinTL = 0.01f, p.Job = 2;
    p.Laue_Files = {"one.int"};
    std::ostringstream out;
    WRITE_KVC_LAUE(job, out, 1);
    EXPECT_EQ(out.str(),
              "!   Information about Monochromatic multiphasic single crystals\n"
              "! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
              "         1         0         0         0          0.05000          0.70000          0.01000\n"
              "!   List of Intensity files:\n"
              "     one.int\n");
    // Any correction switches to the Laue headers; an X-ray job notes rho.
    p.Det_Eff = 1;
    std::ostringstream laue;
    WRITE_KVC_LAUE(job, laue, 1);
    EXPECT_EQ(laue.str().rfind("!   Information about Laue patterns\n", 0), 0u);
    EXPECT_NE(laue.str().find("! The First coefficient is the synchrotron polarisation: rho \n"), std::string::npos);
}

TEST_F(Pattern_Blocks, ImpossibleCountsAndMissingFilesEndTheReading) {
    const std::string head =
        "T\n   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1  10   0   0   0\n"
        "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n";
    // Each block is followed by the cycle line and the parameter count,
    // unless it ends the file ("|" at its end).
    struct Case { std::string block, message; };
    const Case cases[] = {
        {"  0 0 0 0 0.0 0.5 0.01\n", " The number of intensity files (Laue_Sets) of pattern   1 must be at least 1"},
        {"  1 -1 0 0 0.0 0.5 0.01\nset1.int\n", " Inc_Spect of pattern   1 must be 0, 1, 2 or a number of points up to 360: -1"},
        {"  1 361 0 0 0.0 0.5 0.01\nset1.int\n", " Inc_Spect of pattern   1 must be 0, 1, 2 or a number of points up to 360: 361"},
        {"  2 0 0 0 0.0 0.5 0.01\nset1.int\nnone.int\n",
         " The LAUE reflection file: " + (std::filesystem::current_path() / "none.int").string() +
             " does not exist! -> Pattern#  1"},
        {"  2 0 0 0 0.0 0.5 0.01\nset1.int\n|", " Error reading the names of Laue reflections files of pattern   1"},
        {"  1 2 0 0 0.0 0.5 0.01\nset1.int\n! no word\n|", " Error reading the name of Flux vs. wavelength histogram file of pattern   1"},
        {"  1 2 0 0 0.0 0.5 0.01\nset1.int\nW_HISTOGRAM none.his\n",
         " The F(L) histogram file: " + (std::filesystem::current_path() / "none.his").string() +
             " does not exist! -> Pattern#  1"},
        {"  1 3 0 0 0.0 0.5 0.01\nset1.int\nFIX flux_0\n1 1 0\n2 2 0\n3 3 0\n",
         " FIX flux_n of pattern   1 needs n from 1 to 360"},
        {"  1 0 1 0 0.0 0.5 0.01\nset1.int\nFIX abs_-2\n1 1 1 1\n0 0 0 0\n1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n"
         "1 1 1 1 1 1\n",
         " FIX abs_n of pattern   1 needs n from 1 to 12"},
    };
    for (const Case& c : cases) {
        const bool ends = c.block.back() == '|';
        Write_File("bad.kvc", head + (ends ? c.block.substr(0, c.block.size() - 1)
                                           : c.block + " 10 0.1 1 1 1 1 0 0 0 0 0\n 0\n"));
        auto job = Read("bad");
        ASSERT_EQ(FindFMT_State.code, 100) << c.block;
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])), std::string(LTCX_Text::Trimmed(c.message)))
            << c.block;
        EXPECT_NE(Report().find(" => Control file: bad.kvc, line "), std::string::npos) << Report();
    }
}

// A control file and the files it names in a folder of 200 characters: the
// Laue files and the histogram are taken whole, and a refusal names the
// whole file and its line.
TEST_F(Pattern_Blocks, FilesInAFolderOf200CharactersKeepTheirWholeNames) {
    const LTCX_Testing::Deep_Folder deep("laue");
    ASSERT_EQ(deep.Path().size(), 200u);
    const std::string head =
        "T\n   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1  10   0   0   0\n"
        "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n";
    const std::string set = deep.Write("the_first_set_of_a_user.int", "title\n");
    const std::string missing = deep.File("the_histogram_of_a_user.his");
    const std::string kvc = deep.Write("bad.kvc", head + "  1 2 0 0 0.0 0.5 0.01\n" + set + "\nW_HISTOGRAM " +
                                                      missing + "\n 10 0.1 1 1 1 1 0 0 0 0 0\n 0\n");
    auto job = Read(deep.File("bad"));
    ASSERT_EQ(FindFMT_State.code, 100) << Report();
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])),
              " The F(L) histogram file: " + missing + " does not exist! -> Pattern#  1");
    EXPECT_NE(Report().find(" => Control file: " + kvc + ", line 6\n"), std::string::npos) << Report();
    ASSERT_EQ(job->patt.pattern[0].Laue_Files.size(), 1u);
    EXPECT_EQ(job->patt.pattern[0].Laue_Files[0], set);
}

TEST_F(Pattern_Blocks, ResolutionFileGivesWhatTheInstrumentLineDoesNot) {
    Write_File("d2b.irf", "D2B high resolution\nJOBT NEUTRON\nWAVE 1.5944 1.5944 0.0\nGEOM deby\n"
                          "0.0089 -0.0144 0.0102 0.0 0.073 0.0\n");
    auto job = Round_Trip("neutron_resolution.kvc");
    const Pattern_Entry& p = job->patt.pattern[0];
    const Irf_Entry& e = job->irf.pattern[0];
    EXPECT_EQ(e.IRF_Title, "D2B high resolution");
    // The file's wavelength stands; the instrument line's 1.594 does not replace it.
    EXPECT_FLOAT_EQ(p.Lambda1, 1.5944f);
    EXPECT_EQ(p.Ilo, -2);
    EXPECT_FLOAT_EQ(p.Cthm, 0.0f);
    EXPECT_FLOAT_EQ(e.W_inst[1], 0.0102f);
    EXPECT_FALSE(job->irf.IRF_Open);
}

}  // namespace
}  // namespace Korvel

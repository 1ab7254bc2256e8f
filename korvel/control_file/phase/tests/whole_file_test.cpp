// Whole control files with their profile blocks, propagation vectors and
// closing blocks: read, write back, read again, and the tables agree.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "control_file/closing_blocks.hpp"
#include "control_file/compare_states.hpp"
#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/tests/kvc_text.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/listed_reflections.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/spr_file.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;
using Testing::Temp_Folder;
using Testing::Read_Text;
using Testing::Report_Text;
using Testing::Write_File;



struct Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Recording_Hooks* hooks = Testing::Record_Messages(*job);
    Job_State& operator*() { return *job; }
    Job_State* operator->() { return job.get(); }
};

// Reads job.kvc of the current folder as the run driver does.
Job Read() {
    Job r;
    r->shell.CODEFIL[0] = "job";
    r->shell.CODEFIL[1] = "nac";
    r->shell.DATA_EXT[1] = ".dat";
    OPEN_RUN_FILE(*r, 1, 0, 1);
    READ_KVC(*r);
    r->run.files.Close(1, false);
    return r;
}

float V(const Job_State& job, int p, int k, int n = 1) { return job.phase_params.value[Phase_Params::Index(p, k, n)]; }
float C(const Job_State& job, int p, int k, int n = 1) { return job.phase_params.code[Phase_Params::Index(p, k, n)]; }

class Whole_File : public ::testing::Test {
protected:
    Temp_Folder folder{"whole_kvc"};
    void SetUp() override {
        Write_File("korvel.dim", "MaxPOINT=200 !\nMaxREFLX=100 !\nMaxPARAM=50 !\nMaxOVERL=20 !\n");
        for (const char* f : {"nac.dat", "xray.dat", "neut.dat", "bank1.dat"}) Write_File(f, "1 2 3\n");
    }
    // Reads the fixture, writes it back, reads that; returns the first state.
    Job Round_Trip(const std::string& fixture, std::string* written = nullptr) {
        Write_File("job.kvc", Read_Text(std::string(KORVEL_TEST_DATA) + "/" + fixture));
        Job a = Read();
        EXPECT_EQ(FindFMT_State.code, 0) << fixture << "\n" << Report_Text();
        EXPECT_TRUE(a->run.pending.empty()) << a->run.pending.front();
        // The head holds the Chi2 of the run: here the one read.
        a->run.GLOBAL_CHI2 = a->kvc_frame.Chi2_Read < 1e8f ? a->kvc_frame.Chi2_Read : 0.0f;
        WRITE_KVC(*a);
        EXPECT_EQ(FindFMT_State.code, 0) << Report_Text();
        const std::string text = Read_Text("job.kvc");
        if (written) *written = text;
        Job b = Read();
        EXPECT_EQ(FindFMT_State.code, 0) << text << "\n" << Report_Text();
        EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << text;
        // Written once more, the file is the same.
        b->run.GLOBAL_CHI2 = a->run.GLOBAL_CHI2;
        WRITE_KVC(*b);
        EXPECT_EQ(Read_Text("job.kvc"), text);
        return a;
    }
};

TEST_F(Whole_File, NeutronConstantWavelengthPhaseWithSoftConstraints) {
    std::string text;
    Job a = Round_Trip("neutron_spinel.kvc", &text);
    EXPECT_FLOAT_EQ(V(*a, 1, 1), 1.2345f);
    EXPECT_FLOAT_EQ(V(*a, 1, 17), 0.45f);   // Shape1 of Npr 5
    EXPECT_FLOAT_EQ(C(*a, 1, 1), 11.0f);
    EXPECT_FLOAT_EQ(V(*a, 1, 12), 0.0f);    // Pref1 1 with code 0 under Nor 0
    EXPECT_NEAR(V(*a, 1, 6), 1.0 / (8.083 * 8.083), 1e-7);
    EXPECT_EQ(a->profile.phase[0].Cell_Info, "# room temperature");
    // Special reflections after the 97 fixed parameters.
    EXPECT_EQ(a->special_refl.hkl_nvk[1], (std::array<int, 4>{2, 2, 0, 0}));
    EXPECT_FLOAT_EQ(V(*a, 1, 98), 0.0012f);
    EXPECT_FLOAT_EQ(C(*a, 1, 100), 111.0f);
    EXPECT_FLOAT_EQ(V(*a, 1, 107), 0.01f);
    // Sigma 0 is stored as the floor of its kind; labels found among the atoms.
    const Soft_Constraints& s = a->closing.soft[0];
    ASSERT_EQ(s.Dist.size(), 2u);
    EXPECT_FLOAT_EQ(s.Dist[0].Sigma, 1.0e-5f);
    EXPECT_EQ(s.Dist[0].Atom, (std::array<int, 2>{1, 3}));
    EXPECT_FLOAT_EQ(s.Dist[1].T[2], 0.5f);
    ASSERT_EQ(s.Ang.size(), 1u);
    EXPECT_FLOAT_EQ(s.Ang[0].Sigma, 1.0e-4f);
    EXPECT_EQ(s.Ang[0].Atom, (std::array<int, 3>{3, 1, 3}));
    EXPECT_EQ(s.Ang[0].Op3, 3);
    EXPECT_FLOAT_EQ(a->patt.pattern[0].Plot_Low, 12.0f);
}

// Ipr -1 of an annealing job: the profile-points file of the job's name is
// read after the annealing lines, and a missing one ends the reading.
TEST_F(Whole_File, AnnealingJobReadsItsProfilePointsFile) {
    std::string text = Read_Text(std::string(KORVEL_TEST_DATA) + "/anneal_limits.kvc");
    const std::string flags = "   0   0   1   0   1   0   4   0   2   1";
    ASSERT_NE(text.find(flags), std::string::npos);
    text.replace(text.find(flags), 4, "  -1");
    Write_File("job.kvc", text);
    Job missing = Read();
    EXPECT_EQ(FindFMT_State.code, 100);
    EXPECT_NE(Report_Text().find("Error reading the profile intensity file: job"), std::string::npos) << Report_Text();
    Write_File("job.spr", Read_Text(std::string(KORVEL_TEST_DATA) + "/../../../tests/data/anneal.spr"));
    Job a = Read();
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    EXPECT_TRUE(a->run.pending.empty());
    EXPECT_EQ(a->spr.point.size(), 4u);
    EXPECT_EQ(a->closing.search.Num_Ref, 200);   // given by the annealing lines
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST_F(Whole_File, TwoPhaseXrayWithOrientationShiftModelsAndStrain) {
    Job a = Round_Trip("xray_two_phase.kvc");
    EXPECT_FLOAT_EQ(V(*a, 1, 12), 0.95f);     // Pref1 under Nor 1
    EXPECT_FLOAT_EQ(V(*a, 2, 12), 1.0f);      // Pref1 0 becomes 1 under Nor 1
    EXPECT_FLOAT_EQ(V(*a, 1, 17), 0.0f);      // Shape1 of Npr 7
    EXPECT_FLOAT_EQ(V(*a, 1, 42), 0.015f);    // D_L of Npr 7
    EXPECT_FLOAT_EQ(V(*a, 1, 97), -0.003f);   // SySin_ph
    EXPECT_FLOAT_EQ(V(*a, 1, 45), 0.003f);    // W2
    EXPECT_FLOAT_EQ(V(*a, 1, 65), 0.022f);    // D2_002
    EXPECT_FLOAT_EQ(V(*a, 1, 72), 0.0033f);   // D4_112
    EXPECT_FLOAT_EQ(V(*a, 1, 20), 0.34f);     // S_112
    EXPECT_FLOAT_EQ(C(*a, 1, 19), 191.0f);
    EXPECT_FLOAT_EQ(V(*a, 1, 33), 0.05f);
    EXPECT_EQ(a->profile.phase[0].ModS, 112);
    EXPECT_EQ(a->profile.phase[0].Strain_Model, 12);
    EXPECT_EQ(a->profile.phase[1].Shift_Cond[1], (std::array<int, 5>{0, 0, 1, 2, 1}));
    EXPECT_FLOAT_EQ(V(*a, 2, 65), -0.02f);
    EXPECT_FLOAT_EQ(a->profile.phase[1].Platelet[2], 1.0f);
    EXPECT_NEAR(a->profile.phase[1].Platelet[3], 1.0 / (12.9918 * 12.9918), 1e-7);
    // The hexagonal cell keeps its constraint: the code of b is that of a.
    EXPECT_FLOAT_EQ(C(*a, 1, 7), 101.0f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST_F(Whole_File, TimeOfFlightPhasesWithShapeAndDecayLines) {
    Job a = Round_Trip("tof_two_phase.kvc");
    EXPECT_FLOAT_EQ(V(*a, 1, 4), 12.5f);     // Sig-1
    EXPECT_FLOAT_EQ(V(*a, 1, 47), 2.5f);     // Gam-1
    EXPECT_FLOAT_EQ(V(*a, 1, 36), 0.412f);   // alph1
    EXPECT_FLOAT_EQ(V(*a, 1, 41), 0.15f);
    EXPECT_FLOAT_EQ(C(*a, 1, 41), 71.0f);
    EXPECT_FLOAT_EQ(V(*a, 2, 62), 0.003f);   // alph1t of Npr 10
    EXPECT_FLOAT_EQ(C(*a, 2, 61), 81.0f);
    EXPECT_FLOAT_EQ(C(*a, 2, 42), 91.0f);
    EXPECT_FLOAT_EQ(V(*a, 1, 60), 0.0f);     // no decay line for Npr 9
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST_F(Whole_File, SimulatedAnnealingWithLimitsStepsAndLinearRestraints) {
    std::string text;
    Job a = Round_Trip("anneal_limits.kvc", &text);
    const Closing_Blocks& cb = a->closing;
    ASSERT_EQ(cb.limits.size(), 3u);
    EXPECT_FLOAT_EQ(cb.limits[0].Step, 0.5f);
    EXPECT_TRUE(cb.limits[0].Negative_Step);
    EXPECT_EQ(cb.limits[2].Name, "X_O1");
    EXPECT_EQ(a->work.param.ILI(2), 1);
    EXPECT_FLOAT_EQ(a->work.param.VLIM2(2), 0.3f);
    EXPECT_EQ(a->kvc.Num_Refined, 3);   // the largest number of the limit lines
    // Step -0.5 is written back as -0.5; a negative step below 0.001 as -0.001.
    EXPECT_NE(text.find("   1      0.1000      0.2000     -0.5000   1  Mg1_B\n"), std::string::npos) << text;
    a->closing.limits[1].Step = 0.0001f;
    std::ostringstream closing;
    WRITE_KVC_CLOSING(*a, closing);
    EXPECT_NE(closing.str().find("   2      0.0000      1.0000     -0.0010   0  Al1_B\n"), std::string::npos) << closing.str();
    EXPECT_FLOAT_EQ(cb.search.Accept, 0.9f);
    EXPECT_TRUE(cb.search.Accept_Negative);
    EXPECT_NE(text.find("  2.50000   0.9000 -0.90000       90        5        0        12345\n"), std::string::npos);
    EXPECT_EQ(cb.search.Seed_Random[7], 12345);
    EXPECT_EQ(cb.search.Nconfg, 100);
    EXPECT_EQ(cb.search.Num_Ref, 200);
    ASSERT_EQ(cb.restraints.size(), 2u);
    EXPECT_EQ(cb.restraints[0].Id, "Occ_sum");
    EXPECT_EQ(cb.restraints[0].Param, (std::array<int, 10>{1, 2}));
    EXPECT_FLOAT_EQ(cb.restraints[1].Value, 1000012.0f);
    EXPECT_NE(text.find("!  Set of  2 linear restraints:\n"), std::string::npos);
    EXPECT_FLOAT_EQ(a->patt.pattern[0].Plot_High, 140.0f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST_F(Whole_File, TwentyFourDomainFractionsAndTheSingleCrystalBlock) {
    std::string text;
    Job a = Round_Trip("domains_cry4.kvc", &text);
    EXPECT_FLOAT_EQ(V(*a, 1, 1), 1.5f);
    EXPECT_FLOAT_EQ(C(*a, 1, 12), 21.0f);    // domain 5
    EXPECT_FLOAT_EQ(C(*a, 1, 21), 31.0f);    // domain 7
    EXPECT_FLOAT_EQ(V(*a, 1, 31), 0.05f);    // domain 17
    EXPECT_FLOAT_EQ(C(*a, 1, 34), 51.0f);    // domain 20
    EXPECT_FLOAT_EQ(V(*a, 1, 38), 0.03f);    // domain 23, as the x-Lambda/2 line gives it
    EXPECT_FLOAT_EQ(V(*a, 1, 35), 0.01f);
    for (int k = 6; k <= 11; ++k) EXPECT_EQ(C(*a, 1, k), 0.0f);
    // The last fraction is derived, 1 - (21 x 0.04 + 0.05 + 0.03): written, not read back.
    EXPECT_NE(text.find("   0.040000    0.040000    0.040000    0.040000    0.040000    0.030000    0.080000\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("!       Dom18       Dom19       Dom20       Dom21       Dom22       Dom23       Dom24\n"),
              std::string::npos);
    const Sxtal_Calc_Params& x = a->closing.sxtal;
    EXPECT_FLOAT_EQ(x.Lambda, 0.83f);
    EXPECT_EQ(x.itypd, 1);
    EXPECT_TRUE(x.UB_Given);
    EXPECT_FLOAT_EQ(x.UB[0][2], -0.01f);
    EXPECT_FLOAT_EQ(x.UB[2][0], 0.02f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// Counts beyond their tables end the reading with a message naming the line.
TEST_F(Whole_File, CountsBeyondTheirTablesAreReadingErrors) {
    const std::string spinel = Read_Text(std::string(KORVEL_TEST_DATA) + "/neutron_spinel.kvc");
    const std::string anneal = Read_Text(std::string(KORVEL_TEST_DATA) + "/anneal_limits.kvc");
    struct Case { std::string text; const char* message; };
    const Case cases[] = {
        {Replaced(spinel, "   3   2   1 0.0 0.0 1.0", "   3 501   1 0.0 0.0 1.0"),
         " => Too many distance constraints (Dis) in phase 1: 501 (at most 500)"},
        {Replaced(anneal, "   0   0   1   0   1   0   4   0   2", "   0   0   1   0   1   0   4   0  31"),
         " => Too many linear restraints (NLI): 31 (at most 30)"},
        {Replaced(anneal, "Occ_sum         2", "Occ_sum        11"), " Error reading the  2 linear restraints#"},
    };
    for (const Case& c : cases) {
        Write_File("job.kvc", c.text);
        Job a = Read();
        EXPECT_EQ(FindFMT_State.code, 100) << c.message;
        ASSERT_GE(FindFMT_State.report_count, 2);
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])), c.message);
        const std::string place(LTCX_Text::Trimmed(FindFMT_State.report[std::size_t(FindFMT_State.report_count - 1)]));
        EXPECT_EQ(place.rfind(" => Control file: job.kvc, line ", 0), 0u) << place;
    }
}

// An atom line holding only its label has no species to write back: refused as a text field with
// nothing in it, naming the file and the line.
TEST_F(Whole_File, AtomLineWithOnlyItsLabelIsRefused) {
    const std::string spinel = Read_Text(std::string(KORVEL_TEST_DATA) + "/neutron_spinel.kvc");
    for (const char* line : {"Mg1", "Mg1   "}) {
        Write_File("job.kvc", Replaced(spinel, "Mg1    MG      0.12500  0.12500  0.12500  0.40000   0.08333   0   0   0    0", line));
        Job a = Read();
        EXPECT_EQ(FindFMT_State.code, 8) << Report_Text();
        ASSERT_GE(FindFMT_State.report_count, 3);
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])), " FindFMT: 0 character in current field !");
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[1])), " 'Mg1'");
        const std::string place(LTCX_Text::Trimmed(FindFMT_State.report[std::size_t(FindFMT_State.report_count - 1)]));
        EXPECT_EQ(place, " => Control file: job.kvc, line 41");
    }
}

// A count of cycles wider than the I3 of its column is written whole and reads back.
TEST_F(Whole_File, CycleCountsBeyondThreeDigitsReadBack) {
    const std::string spinel = Read_Text(std::string(KORVEL_TEST_DATA) + "/neutron_spinel.kvc");
    for (int ncy : {999, 1000, 2147483647}) {
        Write_File("job.kvc", Replaced(spinel, " 10  0.10  1.00", std::to_string(ncy) + "  0.10  1.00"));
        Job a = Read();
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        ASSERT_EQ(a->kvc.NCY, ncy);
        WRITE_KVC(*a);
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        const std::string text = Read_Text("job.kvc");
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        Job b = Read();
        ASSERT_EQ(FindFMT_State.code, 0) << text << "\n" << Report_Text();
        EXPECT_EQ(b->kvc.NCY, ncy);
        EXPECT_FLOAT_EQ(b->kvc.Eps, 0.10f);
    }
}

TEST_F(Whole_File, PlotPatternOutsideTheJobFallsBackToPatternOne) {
    const std::string spinel = Read_Text(std::string(KORVEL_TEST_DATA) + "/neutron_spinel.kvc");
    Write_File("job.kvc", Replaced(spinel, "      12.000     140.000       1", "      12.000     140.000       7"));
    Job a = Read();
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    EXPECT_EQ(a->kvc.Pattern_to_plot, 1);
    EXPECT_FLOAT_EQ(a->patt.pattern[0].Plot_High, 140.0f);
    ASSERT_FALSE(a.hooks->messages.empty());
    EXPECT_NE(a.hooks->messages.back().find("pattern to plot (7)"), std::string::npos) << a.hooks->messages.back();
}

}  // namespace
}  // namespace Korvel

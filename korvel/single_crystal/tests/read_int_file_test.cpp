#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/tests/int_file_job.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;
using Testing::Write_File;

struct Int_Reader : ::testing::Test {
    Testing::Temp_Folder dir{"int"};
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override {
        hooks = Testing::Int_File_Job(job);
        Set_Phase(1, "P 21/c", {5.1f, 7.3f, 9.2f}, {90, 103.5f, 90});
        job.phase.In_Pattern(1, 1).Irf = 4;
    }
    void Set_Phase(int p, const char* group, LTCX_Math::Vec3<float> l, LTCX_Math::Vec3<float> a) {
        auto& c = job.crystal.phase[std::size_t(p - 1)];
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell(l, a, c.Cell));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, c.SpG);
    }
    std::string Listing() {
        job.run.files.Close_All(true);
        return Read_File("job.out");
    }
    const Int_Phase_Data& D(int p = 1) { return job.int_data.At(1, p); }
    // Slot j (from 1, counted from the top) of pattern 1.
    std::size_t Slot(int j) { return std::size_t(job.dims.MaxREFLX - j); }
    std::string Messages() {
        std::string all;
        for (const auto& m : hooks->lines) all += m + "\n";
        return all;
    }
};

const char* const Header = "!  Lambda  Itypdata  iPow\n";

TEST_F(Int_Reader, RecordsStatisticsAndSlots) {
    Write_File("data.int",
               std::string("A test of F2 data\n! a comment\n  h   k   l  F2  sigma\n(3i4,2f13.4,i3,3f8.4)\n") + Header +
                   "  0.7107  0  0\n"
                   "   1   0   0     100.0000      10.0000  1  0.1000  0.2000  0.3000\n"
                   "   0   1   1      20.0000       0.0000  1\n"        // sigma 0 gives 2.0
                   "   2  -1   3       5.0000       2.0000  1\n"        // 2.5 sigma: not observed with Rmub 3
                   "   0   1   0      50.0000       5.0000  1\n"        // 0k0, k odd: absent in P 21/c
                   "   0   0   0\n"
                   "   1   1   1     999.0000       1.0000  1\n");
    job.phase.In_Pattern(1, 1).RMub = 3.0f;
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(D().Nref, 4);
    EXPECT_EQ(D().Nobs, 2);
    EXPECT_FLOAT_EQ(D().SumF2, 120.0f);
    EXPECT_FLOAT_EQ(D().SumF2w, 100.0f + 100.0f);  // (100/10)^2 + (20/2)^2
    EXPECT_FLOAT_EQ(D().MeanVar, (100.0f + 4.0f) / 2);
    EXPECT_NEAR(D().SumF, 10.0f + std::sqrt(20.0f), 1e-4f);
    auto& r = job.work.refl;
    const auto id = Unpack_Int_Reflection(r.IREFS(Slot(1), 0));
    EXPECT_EQ((std::array<int, 4>{id.h, id.k, id.l, id.phase}), (std::array<int, 4>{1, 0, 0, 1}));
    EXPECT_EQ(r.SIGM(Slot(2), 0), 2.0f);
    EXPECT_EQ(r.REFS(Slot(1), 0, 0), 0.1f);
    EXPECT_EQ(r.ICOD(Slot(4), 0), 0);  // forbidden
    EXPECT_NEAR(r.REFS(Slot(3), 3, 0), 0.2987573f, 2e-6f);  // sin(theta)/lambda, as cctbx gives it
    const std::string out = Listing();
    EXPECT_NE(out.find(" -> Reflection: (   0   1   0)  of domain  1 is forbidden (excluded)"), std::string::npos) << out;
    EXPECT_NE(out.find(" -> Nobserv (I>n*sigma):      2 -> Total Number of reflections:          4"), std::string::npos);
    EXPECT_NE(out.find(" => Conventional weight: w(H)=1.0/Variance(GobsH)"), std::string::npos);
}

TEST_F(Int_Reader, ModulusInputFormatCompletionAndMosaic) {
    Write_File("data.int", std::string("|F| data\n(3i4,2f13.4,i3,f8.4)\n") +
                               "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat iMosaic\n"
                               "  1.5406  1  0  0.0 0.0  0  7\n"
                               "   1   0   0       3.0000       0.1000  1  0.5000\n"
                               "   0   1   1       0.1500       0.1000  1  0.5000\n"
                               "   1   1   1      -1.0000       0.1000  1  0.5000\n");
    job.phase.In_Pattern(1, 1).RMub = 3.0f;
    READ_INT_FILE(job, 1, 1);
    auto& r = job.work.refl;
    EXPECT_FLOAT_EQ(r.FOBS(Slot(1), 0), 9.0f);
    EXPECT_FLOAT_EQ(r.SIGM(Slot(1), 0), 0.6f);
    EXPECT_EQ(r.FOBS(Slot(3), 0), -1.0f);  // a member of a cluster stays as read
    EXPECT_EQ(r.ICOD(Slot(2), 0), 0);      // 0.0225 < 3 x 0.03
    EXPECT_EQ(D().iMosaic, 0);             // 7 is no mosaic model
    EXPECT_EQ(r.REFS(Slot(1), 0, 0), 0.5f);
    EXPECT_NE(Messages().find("The format has been changed accordingly to: (3i4,2f13.4,i3,f8.4,2f8.0)"), std::string::npos);
    const std::string out = Listing();
    EXPECT_NE(out.find(" is excluded because fobs <   3.0*sigma"), std::string::npos) << out;
    EXPECT_NE(out.find(" F and Sig(F) have been converted to F2, Sig(F2)"), std::string::npos);
}

// A format ending in a character field (a label after the numbers): the
// missing real fields go before it, where the numbers are.
TEST_F(Int_Reader, MissingRealFieldsGoBeforeATrailingLabel) {
    Write_File("data.int", std::string("labelled F2 data\n(3i4,2f13.4,i3,f8.4,a)\n") + Header + "  0.7107  0  0\n"
                               "   1   0   0     100.0000      10.0000  1  0.5000  0.2500  0.7500 refl-1\n"
                               "   0   1   1      20.0000       2.0000  1  0.1000  0.2000  0.3000 refl-2\n");
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(D().Nref, 2);
    auto& r = job.work.refl;
    EXPECT_FLOAT_EQ(r.FOBS(Slot(1), 0), 100.0f);
    EXPECT_EQ(r.REFS(Slot(1), 0, 0), 0.5f);
    EXPECT_EQ(r.REFS(Slot(2), 0, 0), 0.1f);
    EXPECT_NE(Messages().find("The format has been changed accordingly to: (3i4,2f13.4,i3,f8.4,2f8.0,a)"),
              std::string::npos)
        << Messages();
}

TEST_F(Int_Reader, PropagationVectorsAndMagneticOperators) {
    auto& c = job.crystal.phase[0];
    c.Kvec = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    Write_File("data.int", std::string("k data\n(4i4,2f13.4,i3,3f8.4)\n") + Header + "  2.4  0  0\n2\n 1 0.0 0.5 0.0\n 2 0.5 0.0 0.0\n"
                               "   1   0   0   1      10.0000       0.0000  1\n"
                               "   1   0   0   0      10.0000       1.0000  1\n");
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(D().Nref, 2);
    EXPECT_EQ(job.work.refl.SIGM(Slot(1), 0), 0.001f);
    EXPECT_EQ(job.work.refl.IHKL(Slot(1), 0), 1);
    EXPECT_EQ(D().Nobs_sat, 1);
    EXPECT_EQ(D().Nobs_main, 1);
    EXPECT_NE(Messages().find("Difference between read and supplied K-vectors:   1"), std::string::npos);
    EXPECT_NE(Messages().find("Difference between read and supplied K-vectors:   2"), std::string::npos);

    // A forbidden reflection of a phase with magnetic operators keeps a negative code.
    c.Kvec.clear();
    c.MagMat = 1;
    Write_File("data.int", std::string("t\n(3i4,2f13.4,i3,3f8.4)\n") + Header + "  2.4  0  0\n   0   1   0      10.0000       1.0000  3\n");
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(job.work.refl.ICOD(Slot(1), 0), -3);
}

TEST_F(Int_Reader, TwoPhasesUseConsecutiveBlocks) {
    Set_Phase(2, "P 1", {4, 5, 6}, {90, 90, 90});
    Write_File("data.int", std::string("phase 1\n(3i4,2f13.4,i3,3f8.4)\n") + Header + "  1.0  0  0\n"
                               "   1   0   0      10.0000       1.0000  1\n   2   0   0      10.0000       1.0000  1\n");
    READ_INT_FILE(job, 1, 1);
    Write_File("data.int", std::string("phase 2\n(3i4,2f13.4,i3,3f8.4)\n") + Header + "  1.0  0  0\n"
                               "   0   0   1      10.0000       1.0000  1\n");
    READ_INT_FILE(job, 1, 2);
    EXPECT_EQ(D(2).Nref, 1);
    EXPECT_EQ(Unpack_Int_Reflection(job.work.refl.IREFS(Slot(3), 0)).phase, 2);
    EXPECT_EQ(Unpack_Int_Reflection(job.work.refl.IREFS(Slot(2), 0)).h, 2);
}

TEST_F(Int_Reader, StopsAndWarnings) {
    struct Case { std::string text; std::string stop; };
    const std::string fmt = "(3i4,2f13.4,i3,3f8.4)\n";
    const Case cases[] = {
        {"title\nno format here\n", "Error reading the format item in the integrated intensity file"},
        {"title\n" + fmt + "  lambda is not a number\n", "Error reading the header values of the integrated intensity file"},
        {"title\n" + fmt + "  1.0 0 0\n", " Zero reflections!!"},
        {"title\n" + fmt + "  1.0 0 0\n 200   0   0      10.0000       1.0000  1\n", " Indices outside -128..127"},
        // No instrument's wavelength, and values the listings' fields cannot
        // hold (in any column: the intensity, its sigma, a correction).
        {"title\n" + fmt + "  9e18 0 0\n   1   0   0      10.0000       1.0000  1\n",
         "A wavelength of 100 angstroms or beyond in the header of the integrated intensity file (data.int, line 3)"},
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0        -1e39       1.0000  1\n",
         " A value of 1E18 or beyond (or no number) in the integrated intensity file (data.int, line 4)"},
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       9.0e18  1\n",
         " A value of 1E18 or beyond (or no number) in the integrated intensity file (data.int, line 4)"},
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1  2.0e19\n",
         " A value of 1E18 or beyond (or no number) in the integrated intensity file (data.int, line 4)"},
        // Records of fixed columns that would read in pieces: cut short (in
        // the middle of the file, or the file cut inside its last record),
        // and a number longer than its columns.
        {"title\n" + fmt + "  1.0 0 0\n   0   1\n   1   0   0      10.0000       1.0000  1\n",
         " Damaged reflection in the integrated intensity file (data.int, line 4): a record cut short"},
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n   2   0   0      10.0000       1.00",
         " Damaged reflection in the integrated intensity file (data.int, line 5): a record cut short"},
        {"title\n" + fmt + "  1.0 0 0\n   0   1   2147483648       1.0000  1\n",
         " Damaged reflection in the integrated intensity file (data.int, line 4): a number longer than its columns"},
        // F2 filling its columns and running on into sigma's (read as 50.51).
        {"title\n" + fmt + "  1.0 0 0\n   0   1   11111111112.15905      0.5108  1\n",
         " Damaged reflection in the integrated intensity file (data.int, line 4): a number longer than its columns"},
        // A value left out: l, F2 or sigma empty, or the code the first record gives.
        {"title\n" + fmt + "  1.0 0 0\n   0   1           2.1590       0.5108  1\n",
         " Damaged reflection in the integrated intensity file (data.int, line 4): a field left empty"},
        {"title\n" + fmt + "  1.0 0 0\n   0   1   1                    0.5108  1\n",
         " Damaged reflection in the integrated intensity file (data.int, line 4): a field left empty"},
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n   0   1   1       2.1590       0.5108\n"
                            "   2   0   0      10.0000       1.0000  1\n",
         " Damaged reflection in the integrated intensity file (data.int, line 5): a record cut short"},
        // The file cut before the code of its last record.
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n   2   0   0      10.0000       1.0000",
         " Damaged reflection in the integrated intensity file (data.int, line 5): a record cut short"},
        // A line of blanks and a tab is a blank line, refused with reflections after it.
        {"title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n  \t \n   2   0   0       5.0000       1.0000  1\n",
         " Blank line among the reflections of the integrated intensity file (data.int, line 5), with reflections after it"},
        // Itypdata and iPow that are no whole numbers are no kind of data.
        {"title\n" + fmt + "  1.0 12x5 0\n   1   0   0      10.0000       1.0000  1\n",
         " Itypdata of the header of the integrated intensity file is no whole number: 12x5 (data.int, line 3)"},
        {"title\n" + fmt + "  1.0 nan 0\n   1   0   0      10.0000       1.0000  1\n", " Itypdata of the header"},
        {"title\n" + fmt + "  1.0 1e39 0\n   1   0   0      10.0000       1.0000  1\n", " Itypdata of the header"},
        {"title\n" + fmt + "  1.0 2.5 0\n   1   0   0      10.0000       1.0000  1\n", " Itypdata of the header"},
        {"title\n" + fmt + "  1.0 0 2.5\n   1   0   0      10.0000       1.0000  1\n",
         " iPow of the header of the integrated intensity file is no whole number: 2.5 (data.int, line 3)"},
        {"title\n" + fmt + "  1.0 0 1e-45\n   1   0   0      10.0000       1.0000  1\n", " iPow of the header"},
        // A header line that leaves out iPow (or Itypdata too): the kind of
        // data it lost is no 0 to take.
        {"title\n" + fmt + "  1.0\n   1   0   0      10.0000       1.0000  1\n",
         "The header line of the integrated intensity file gives 1 value: Lambda, Itypdata and iPow are written "
         "together (data.int, line 3)"},
        {"title\n" + fmt + "  1.0 2\n   1   0   0      10.0000       1.0000  1\n",
         "The header line of the integrated intensity file gives 2 values"},
        // Flipping ratios compared with a plain F2 of a phase not of type 10.
        {"title\n" + fmt + "  1.0 2 0\n   1   0   0       1.2000       0.0100  1\n",
         " Flipping ratios need a phase of structure type 10 or -10: pattern 1, phase 1 (Jbt =   0)"},
    };
    for (const Case& c : cases) {
        Write_File("data.int", c.text);
        try {
            READ_INT_FILE(job, 1, 1);
            ADD_FAILURE() << "no stop for " << c.text;
        } catch (const Run_Stop& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.stop, 0), 0u) << e.what();
        }
    }
    // A flipping ratio with a data-set code above 6 has no scale factor.
    job.stfac.phase[0].Jbt = 10;
    Write_File("data.int", "title\n(3i4,2f13.4,i3,3f8.4)\n  1.0 2 0 0.9 0.9\n   1   0   0       1.2000       0.0100  7\n");
    try {
        READ_INT_FILE(job, 1, 1);
        ADD_FAILURE() << "no stop for a data-set code of 7";
    } catch (const Run_Stop& e) {
        EXPECT_EQ(std::string(e.what()).rfind(" Data-set code larger than 6 in the flipping-ratio file", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("data.int"), std::string::npos) << e.what();
    }
    job.stfac.phase[0].Jbt = 0;
    // Too many reflections: the run stops before any slot below 1 is written.
    std::string many = "title\n" + fmt + "  1.0 0 0\n";
    for (int i = 0; i < 120; ++i) many += "   1   0   0      10.0000       1.0000  1\n";
    Write_File("data.int", many);
    job.work.refl.FOBS(0, 0) = 0.0f;
    EXPECT_THROW(READ_INT_FILE(job, 1, 1), Run_Stop);
    EXPECT_EQ(job.work.refl.FOBS(0, 0), 10.0f);  // slot 1, the last legal one
    // A damaged record ends the data, with a warning naming file and line.
    Write_File("data.int", "title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n   x   0   0      1.0000  1\n");
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(D().Nref, 1);
    EXPECT_NE(Messages().find("reading of data.int ended at the unreadable line 5 after 1 reflections"), std::string::npos)
        << Messages();
    // Followed by records that read again it is a damaged reflection: the
    // 2 0 0 after it would be lost, so the run stops at it.
    Write_File("data.int", "title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n   x   0   0      1.0000  1\n"
                           "! a comment\n\n   2   0   0       5.0000       1.0000  1\n");
    try {
        READ_INT_FILE(job, 1, 1);
        ADD_FAILURE() << "no stop for a damaged record among the reflections";
    } catch (const Run_Stop& e) {
        EXPECT_EQ(std::string(e.what()).rfind(" Unreadable reflection in the integrated intensity file (data.int, line 5)", 0), 0u)
            << e.what();
    }
    // A blank line reads as the end record 0 0 0: with reflections after
    // it, it would drop them unseen, and as the first record it would leave
    // none; both are refused at its line. At the end it ends the data.
    for (const auto& [text, line] :
         {std::pair<std::string, int>{"   1   0   0      10.0000       1.0000  1\n\n   2   0   0       5.0000       1.0000  1\n", 5},
          std::pair<std::string, int>{"  \n   2   0   0       5.0000       1.0000  1\n", 4}}) {
        Write_File("data.int", "title\n" + fmt + "  1.0 0 0\n" + text);
        try {
            READ_INT_FILE(job, 1, 1);
            ADD_FAILURE() << "no stop for a blank line among the reflections";
        } catch (const Run_Stop& e) {
            EXPECT_EQ(std::string(e.what()).rfind(" Blank line among the reflections of the integrated intensity file (data.int, line " +
                                                      std::to_string(line) + "), with reflections after it",
                                                  0),
                      0u)
                << e.what();
        }
    }
    Write_File("data.int", "title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n\n\n");
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(D().Nref, 1);
    // F² in any unit: 1E7 and beyond (a SHELX field holds 99,999,999.99) are read.
    Write_File("data.int", "title\n" + fmt + "  1.0 0 0\n   1   0   012345678.0000    3456.0000  1\n"
                           "   2   0   0       2.5e12        1.0e6  1\n");
    READ_INT_FILE(job, 1, 1);
    ASSERT_EQ(D().Nref, 2);
    EXPECT_FLOAT_EQ(job.work.refl.FOBS(Slot(1), 0), 12345678.0f);
    EXPECT_FLOAT_EQ(job.work.refl.FOBS(Slot(2), 0), 2.5e12f);
    EXPECT_FLOAT_EQ(job.work.refl.SIGM(Slot(2), 0), 1.0e6f);
    // No observed reflection: the mean variance is 0, not 0/0.
    job.phase.In_Pattern(1, 1).RMub = 100.0f;
    Write_File("data.int", "title\n" + fmt + "  1.0 0 0\n   1   0   0      10.0000       1.0000  1\n");
    READ_INT_FILE(job, 1, 1);
    EXPECT_EQ(D().MeanVar, 0.0f);
}

TEST(IntReflections, PackedIdentityRoundTrip) {
    for (int phase = 1; phase <= 16; ++phase)
        for (int h = -128; h <= 127; ++h)
            for (int k = -128; k <= 127; k += 5)
                for (int l = -128; l <= 127; l += 7) {
                    const std::int64_t c = Pack_Int_Reflection(h, k, l, phase);
                    ASSERT_EQ(c < 0, phase >= 9);
                    const auto r = Unpack_Int_Reflection(c);
                    ASSERT_EQ((std::array<int, 5>{r.h, r.k, r.l, r.code, r.phase}), (std::array<int, 5>{h, k, l, 1, phase}));
                }
    EXPECT_EQ(Pack_Int_Reflection(0, 0, 0, 1), 128 + 256 * 128 + 65536 * 128 + (1 << 24) + (1LL << 27));
}

TEST(IntReflections, CorrectionFunctionsByHand) {
    struct Case { float x, ag, bg, al, bl; };
    for (const Case& c : {Case{-1, 0.34f, 0.045f, -0.26f, 0.45f}, Case{0, 0.58f, 0.02f, 0.025f, 0.0f},
                          Case{0.5f, 0.88f, 0.0075f, 0.1675f, 0.1375f}, Case{1, 1.30f, -0.005f, 0.31f, 0.1375f}}) {
        EXPECT_NEAR(Becker_Coppens_A_Gauss(c.x), c.ag, 1e-6f);
        EXPECT_NEAR(Becker_Coppens_B_Gauss(c.x), c.bg, 1e-6f);
        EXPECT_NEAR(Becker_Coppens_A_Lorentz(c.x), c.al, 1e-6f);
        EXPECT_NEAR(Becker_Coppens_B_Lorentz(c.x), c.bl, 1e-6f);
    }
    // muR 0: no absorption; at 2theta = 90 degrees the polarisation factor with K = 0.5 is 0.5.
    const float t = 0.5f;
    const float bare = 1.0f / (2.0f * t * std::sqrt(1.0f - t));
    EXPECT_NEAR(LP_ABS(t, 0.0f, false, 0.0f, 0.0f), bare, 1e-6f);
    EXPECT_NEAR(LP_ABS(t, 0.0f, true, 0.5f, 0.0f) / bare, 0.5f, 1e-6f);
    EXPECT_LT(LP_ABS(t, 1.0f, false, 0.0f, 0.0f), bare);
    EXPECT_EQ(SCALE_CODE_TABLE[6], 12);
    EXPECT_EQ(SCALE_CODE_TABLE[24], 38);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST_F(Int_Reader, StatisticsOfTwoHundredReflectionsAgainstNumpy) {
    std::ifstream data(std::string(KORVEL_TEST_DATA) + "/int_200.int");
    std::stringstream text;
    text << data.rdbuf();
    Write_File("data.int", text.str());
    job.dims.MaxREFLX = 300;
    ALLOCATE_WORK_ARRAYS(job);
    job.phase.In_Pattern(1, 1).RMub = 3.0f;
    READ_INT_FILE(job, 1, 1);
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/int_200_stats.txt");
    std::map<std::string, double> want;
    for (std::string name; in >> name;) in >> want[name];
    EXPECT_EQ(D().Nref, int(want["Nref"]));
    EXPECT_EQ(D().Nobs, int(want["Nobs"]));
    EXPECT_NEAR(D().SumF2, want["SumF2"], 1e-5 * want["SumF2"]);
    EXPECT_NEAR(D().SumF2w, want["SumF2w"], 1e-5 * want["SumF2w"]);
    EXPECT_NEAR(D().MeanVar, want["MeanVar"], 1e-5 * want["MeanVar"]);
    EXPECT_NEAR(D().SumF, want["SumF"], 1e-5 * want["SumF"]);
}

}  // namespace
}  // namespace Korvel

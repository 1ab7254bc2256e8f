#include "state/work_arrays.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>

#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Address_Sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Address_Sanitizer = true;
#else
constexpr bool Address_Sanitizer = false;
#endif
#else
constexpr bool Address_Sanitizer = false;
#endif

struct Work_Arrays_Test : ::testing::Test {
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override { hooks = Testing::Record_Messages(job); }
};

// The counted bytes with the standard dimensions (P 500, O 2024, R 20000,
// N 70000), summed by hand from the array table:
//   parameters 69 P, least squares 4 P^2 + 12 O + 4 O P + 40 P,
//   reflections 177 R T + 25 T + 80 R + 16 R, points 28 N T + 4 N max(2, T).
TEST_F(Work_Arrays_Test, StandardDimensionsCountTheDocumentedMemory) {
    for (auto [patterns, bytes] : {std::pair{1, 13106813LL}, std::pair{2, 18606838LL}}) {
        job.dims = Run_Dimensions{};
        job.dims.NumPATT = patterns;
        for (int run = 1; run <= 2; ++run) {  // the same after a second run
            DEALLOCATE_WORK_ARRAYS(job);
            ALLOCATE_WORK_ARRAYS(job);
            EXPECT_EQ(job.run.ARRAY_MEMORY, bytes) << patterns << " patterns, run " << run;
        }
    }
    DEALLOCATE_WORK_ARRAYS(job);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 0);
    DEALLOCATE_WORK_ARRAYS(job);  // twice: harmless and silent
    EXPECT_TRUE(hooks->lines.empty());
}

TEST_F(Work_Arrays_Test, ExtentsAndInitialValues) {
    ALLOCATE_WORK_ARRAYS(job);
    const auto& w = job.work;
    EXPECT_EQ(w.point.VAR.extent[1], 2u);   // at least two columns
    EXPECT_EQ(w.point.Y.extent[1], 1u);
    EXPECT_EQ(w.param.VALX.size(), 501u);   // 0 to MaxPARAM
    EXPECT_EQ(w.refl.Code_ph.extent[1], std::size_t(NPATT));
    EXPECT_EQ(w.refl.REFS.extent[1], 6u);
    EXPECT_EQ(w.refl.Mhv.extent[0], 3u);
    EXPECT_EQ(w.lsq.SOLUC.extent[1], std::size_t(NSOL));
    ASSERT_EQ(w.refl.WGHT.size(), 1u);
    const Weight_Record& wg = w.refl.WGHT(0);
    EXPECT_FALSE(wg.refine);
    EXPECT_EQ(wg.coeff, (std::array<float, 6>{0.2f, 0, 0, 0, 0, 0.33333334f}));
    for (float a : w.refl.Aux_Arr.data) ASSERT_EQ(a, 0.0f);

    // An empty dimension gives arrays without elements, still allocated.
    job.dims.MaxOVERL = 0;
    ALLOCATE_WORK_ARRAYS(job);
    EXPECT_TRUE(w.lsq.TANN.allocated);
    EXPECT_EQ(w.lsq.TANN.size(), 0u);
    EXPECT_EQ(w.lsq.DERSTO.size(), 0u);

    Job_State editor(NPATT_EDITOR);
    ALLOCATE_WORK_ARRAYS(editor);
    EXPECT_EQ(editor.work.refl.Code_ph.extent[1], 7u);
}

TEST_F(Work_Arrays_Test, AnnealingObservationsKeepEveryPattern) {
    for (int patterns : {1, 3}) {
        job.dims.NumPATT = patterns;
        ALLOCATE_WORK_ARRAYS(job);
        const std::int64_t before = job.run.ARRAY_MEMORY;
        ALLOCATE_Y_SIMANNEAL(job);
        const std::size_t columns = patterns > 2 ? std::size_t(patterns) : 2u;
        EXPECT_EQ(job.work.point.Y.extent[1], columns);
        // The memory count follows what is held: 4 N columns instead of 4 N T.
        EXPECT_EQ(job.run.ARRAY_MEMORY - before, 4LL * 70000 * (std::int64_t(columns) - patterns));
        DEALLOCATE_WORK_ARRAYS(job);
        EXPECT_EQ(job.run.ARRAY_MEMORY, 0);
    }
}

TEST_F(Work_Arrays_Test, AFailedAllocationReportsReleasesAndStops) {
    // Room for arrays 1 to 21 only: IREFS fails.
    const std::int64_t first_21 = 69 * 500 + 4LL * 500 * 500 + 12 * 2024 + 4LL * 2024 * 500 + 40 * 500 + 20000;
    job.run.ARRAY_MEMORY_LIMIT = first_21 + 79999;
    EXPECT_THROW(ALLOCATE_WORK_ARRAYS(job), Run_Stop);
    ASSERT_EQ(hooks->messages.size(), 3u);
    EXPECT_EQ(hooks->lines[0], " => Error allocating IREFS");
    EXPECT_EQ(hooks->messages[1], "    Already allocated memory:    5146788 bytes");
    EXPECT_EQ(first_21, 5146788);
    EXPECT_EQ(hooks->messages[2], "    Deallocation of memory and stop proceeds");
    EXPECT_EQ(job.run.ARRAY_MEMORY, 0);
    EXPECT_FALSE(job.work.param.NAMPAR.allocated);
    EXPECT_FALSE(job.work.refl.SPEC_REF.allocated);

    // A size that cannot be counted in 64 bits fails the same way. (Under
    // AddressSanitizer a refused allocation ends the process rather than
    // throwing, so that build leaves the refusal to the normal one.)
    if (Address_Sanitizer) return;
    job.run.ARRAY_MEMORY_LIMIT = INT64_MAX;
    job.dims = Run_Dimensions{};
    job.dims.MaxREFLX = 2147483647;
    job.dims.NumPATT = 80;
    job.dims.MaxPARAM = 10;
    hooks->messages.clear();
    EXPECT_THROW(ALLOCATE_WORK_ARRAYS(job), Run_Stop);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 0);
}

TEST_F(Work_Arrays_Test, MorePatternsThanSlotsStopTheRun) {
    Job_State editor(NPATT_EDITOR);
    Testing::Record_Messages(editor);
    editor.dims.NumPATT = 8;
    EXPECT_THROW(ALLOCATE_WORK_ARRAYS(editor), Run_Stop);
    EXPECT_EQ(editor.run.stop_text, " => Too many patterns: 8 (limit 7)");
    EXPECT_EQ(editor.run.ARRAY_MEMORY, 0);
}

TEST(Packing, ReflectionIdentityRoundTrips) {
    for (const Reflection_Identity r : {Reflection_Identity{0, 0, 0, 0, 1}, Reflection_Identity{-128, 127, -1, 7, 15},
                                        Reflection_Identity{12, -7, 3, 5, NPHT}}) {
        const std::int64_t v = Pack_IREFS(r);
        EXPECT_EQ(Unpack_IREFS(v), r);
        EXPECT_EQ(Unpack_IREFS(-v), r);  // stored negated by some readers
    }
    // The documented bit layout: l + 128 in bits 0-7, k + 128, h + 128, code, phase.
    EXPECT_EQ(Pack_IREFS({1, 2, 3, 4, 5}), 131 + 130 * 256 + 129 * 65536 + 4 * 16777216LL + 5 * 134217728LL);
    std::int64_t first = 0, last = 0;
    Unpack_KR(Pack_KR(17, 42, 20000), 20000, first, last);
    EXPECT_EQ(first, 17);
    EXPECT_EQ(last, 42);
    Unpack_KR(20000, 20000, first, last);  // no contributing reflection
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
}

struct Dimension_File : Work_Arrays_Test {
    Testing::Temp_Folder dir{"dimensions"};
    std::string saved;
    bool had = false;
    void SetUp() override {
        Work_Arrays_Test::SetUp();
        if (const char* v = std::getenv("KORVEL")) had = true, saved = v;
        ::unsetenv("KORVEL");
    }
    void TearDown() override {
        if (had)
            ::setenv("KORVEL", saved.c_str(), 1);
        else
            ::unsetenv("KORVEL");
    }
    std::array<int, 4> Dims() const { return {job.dims.MaxPOINT, job.dims.MaxREFLX, job.dims.MaxPARAM, job.dims.MaxOVERL}; }
};

TEST_F(Dimension_File, ValuesByLinePositionWithWarnings) {
    struct Case { const char* file; std::array<int, 4> dims; std::vector<std::string> warnings; };
    const Case cases[] = {
        {nullptr, {70000, 20000, 500, 2024}, {}},
        {"MaxPOINT  = 50000     ! Maximum number of data points per pattern\n"
         "MaxREFLX = 30000 ! r\nMaxPARAM = 700 ! p\nMaxOVERL = 1 ! o\nshorten = 0.8\n",
         {50000, 30000, 700, 1}, {}},
        {"MaxPOINT=1000!a\nMaxREFLX=2000!b\nMaxPARAM = 300\nMaxOVERL=99!c\n",
         {1000, 2000, 500, 99},
         {"=>       WARNING: error reading MaxPARAM  in file korvel.dim",
          "                  Standard value MaxPARAM = 500 adopted"}},
        // Names other than the four play no part: the line's place counts.
        {"! dimensions\nPoints=1000!a\nReflections=2000!b\nParameters=300!c\n",
         {70000, 1000, 2000, 300},
         {"=>       WARNING: error reading MaxPOINT in file korvel.dim",
          "                  Standard value MaxPOINT = 70000 adopted"}},
        {"maxpoint=300!c\nMaxREFLX=2.5!b\n",
         {300, 20000, 500, 2024},
         {"=>       WARNING: error reading MaxREFLX  in file korvel.dim",
          "                  Standard value MaxREFLX = 20000 adopted",
          "=>       WARNING: error reading MaxPARAM  in file korvel.dim",
          "                  Standard value MaxPARAM = 500 adopted",
          "=>       WARNING: error reading MaxOVERL  in file korvel.dim",
          "                  Standard value MaxOVERL = 2024 adopted"}},
        {"  4000 ! no name\nx=\nx=7, 8 !\nx= !\n",
         {4000, 20000, 7, 2024},
         {"=>       WARNING: error reading MaxREFLX  in file korvel.dim",
          "                  Standard value MaxREFLX = 20000 adopted",
          "=>       WARNING: error reading MaxOVERL  in file korvel.dim",
          "                  Standard value MaxOVERL = 2024 adopted"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("korvel.dim");
        if (c.file) Testing::Write_File("korvel.dim", c.file);
        hooks->messages.clear();
        job.dims.MaxPOINT = -1;
        READ_DIMENSIONS(job);
        EXPECT_EQ(Dims(), c.dims) << (c.file ? c.file : "no file");
        EXPECT_EQ(hooks->messages, c.warnings) << (c.file ? c.file : "no file");
    }
}

// A value the run cannot work with, or a line that names the dimension of
// another line (every later value would shift by one), stops the run at
// that line of the file, before any array is made.
TEST_F(Dimension_File, ImpossibleOrMisplacedDimensionsStopAtTheirLine) {
    const std::string good = "MaxPOINT = 5000 !\nMaxREFLX = 3000 !\nMaxPARAM = 200 !\nMaxOVERL = 100 !\n";
    struct Case { std::string file; std::string stop; };
    const Case cases[] = {
        {"MaxPOINT = -1 !\n" + good.substr(good.find('\n') + 1),
         " => MaxPOINT = -1 in korvel.dim: a dimension must be at least 1 (./korvel.dim, line 1)"},
        {"MaxPOINT = -2147483648 !\n", " => MaxPOINT = -2147483648 in korvel.dim: a dimension must be at least 1 (./korvel.dim, line 1)"},
        {"a = 5000 !\nb = 3000 !\nc = 0 !\nd = 100 !\n",
         " => MaxPARAM = 0 in korvel.dim: a dimension must be at least 1 (./korvel.dim, line 3)"},
        // The first line repeated: MaxPOINT's value would have become MaxREFLX.
        {"MaxPOINT = 5000 !\n" + good,
         " => korvel.dim gives MaxPOINT on the line of MaxREFLX: the dimensions are read in the order MaxPOINT, "
         "MaxREFLX, MaxPARAM, MaxOVERL, one a line (./korvel.dim, line 2)"},
        {"MaxPOINT = 5000 !\nMaxREFLX = 3000 !\nmaxoverl = 100 !\n",
         " => korvel.dim gives MaxOVERL on the line of MaxPARAM: the dimensions are read in the order MaxPOINT, "
         "MaxREFLX, MaxPARAM, MaxOVERL, one a line (./korvel.dim, line 3)"},
        // A normal matrix of (2^31 - 1)^2 reals takes some 1.8E19 bytes,
        // beyond what 64 bits count.
        {"MaxPOINT = 5000 !\nMaxREFLX = 3000 !\nMaxPARAM = 2147483647 !\n",
         " => The dimensions of korvel.dim (MaxPOINT = 5000, MaxREFLX = 3000, MaxPARAM = 2147483647, MaxOVERL = 2024)"
         " need more memory for the work arrays than the run can allocate (more than can be counted where 17179 MB"
         " are left): MaxPARAM is too large (./korvel.dim, line 3)"},
    };
    job.run.ARRAY_MEMORY_LIMIT = std::int64_t(1) << 34;   // 16 GB (17179 MB), whatever the machine
    for (const Case& c : cases) {
        Testing::Write_File("korvel.dim", c.file);
        job.run.stop_text.clear();
        EXPECT_THROW(READ_DIMENSIONS(job), Run_Stop) << c.file;
        EXPECT_EQ(job.run.stop_text, c.stop) << c.file;
    }
    // 2^31 - 1 points: the point arrays alone take 36 bytes a point, more
    // than 77,309 MB; the message says how much is asked and how much is left.
    Testing::Write_File("korvel.dim", "MaxPOINT = 2147483647 !\nMaxREFLX = 3000 !\nMaxPARAM = 200 !\nMaxOVERL = 100 !\n");
    EXPECT_THROW(READ_DIMENSIONS(job), Run_Stop);
    const std::string head = " => The dimensions of korvel.dim (MaxPOINT = 2147483647, MaxREFLX = 3000, MaxPARAM = 200, "
                             "MaxOVERL = 100) need more memory for the work arrays than the run can allocate (";
    const std::string tail = " MB where 17179 MB are left): MaxPOINT is too large (./korvel.dim, line 1)";
    const std::string& stop = job.run.stop_text;
    ASSERT_TRUE(stop.size() > head.size() + tail.size() && stop.compare(0, head.size(), head) == 0 &&
                stop.compare(stop.size() - tail.size(), tail.size(), tail) == 0)
        << stop;
    EXPECT_GT(std::stoll(stop.substr(head.size())), 77309) << stop;
    // Each of the four fits alone, but not all together: the file is named
    // at the dimension that takes the most.
    // (10^7 points take 36 bytes each, 360 MB; 10^5 reflections some 30 MB.)
    job.run.ARRAY_MEMORY_LIMIT = 380'000'000;
    Testing::Write_File("korvel.dim", "a = 10000000 !\nb = 100000 !\nc = 500 !\nd = 100 !\n");
    EXPECT_THROW(READ_DIMENSIONS(job), Run_Stop);
    EXPECT_NE(job.run.stop_text.find("MaxPOINT is too large (./korvel.dim, line 1)"), std::string::npos)
        << job.run.stop_text;
    // The good file reads, and its arrays are made.
    Testing::Write_File("korvel.dim", good);
    READ_DIMENSIONS(job);
    EXPECT_EQ(Dims(), (std::array<int, 4>{5000, 3000, 200, 100}));
    ALLOCATE_WORK_ARRAYS(job);
    EXPECT_TRUE(job.work.point.TXV.allocated);
}

// The memory a run may take is also the process's own limit: under an
// address-space limit of 2 GB, the 3.6 GB that MaxPOINT = 99,999,999 asks
// are refused at the file's line, not at the array that fails.
TEST_F(Dimension_File, AProcessLimitBoundsTheDimensions) {
    Testing::Write_File("korvel.dim", "MaxPOINT = 99999999 !\nMaxREFLX = 3000 !\nMaxPARAM = 200 !\nMaxOVERL = 100 !\n");
    if (Address_Sanitizer) GTEST_SKIP() << "an address-space limit and the sanitizer's shadow memory do not mix";
    const auto limited_run = [] {
        rlimit two_gb{};
        two_gb.rlim_cur = two_gb.rlim_max = rlim_t(2) << 30;
        if (::setrlimit(RLIMIT_AS, &two_gb) != 0) std::_Exit(3);
        Job_State limited;
        Testing::Record_Messages(limited);
        if (!(limited.run.ARRAY_MEMORY_LIMIT < (std::int64_t(2) << 30))) std::_Exit(4);
        try {
            READ_DIMENSIONS(limited);
        } catch (const Run_Stop&) {
            std::_Exit(limited.run.stop_text.find("MaxPOINT is too large (./korvel.dim, line 1)") == std::string::npos ? 5 : 0);
        }
        std::_Exit(6);
    };
    // A child of its own (the parallel run time does not survive a fork).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(limited_run(), ::testing::ExitedWithCode(0), "");
}

// An allocation that fails with dimensions of the file names the file and them.
TEST_F(Dimension_File, AFailedAllocationNamesTheDimensionFile) {
    Testing::Write_File("korvel.dim", "MaxPOINT = 5000 !\nMaxREFLX = 3000 !\nMaxPARAM = 200 !\nMaxOVERL = 100 !\n");
    READ_DIMENSIONS(job);
    job.run.ARRAY_MEMORY_LIMIT = 100000;
    EXPECT_THROW(ALLOCATE_WORK_ARRAYS(job), Run_Stop);
    ASSERT_GE(hooks->messages.size(), 3u);
    EXPECT_EQ(hooks->messages[2],
              "    The work arrays are sized by ./korvel.dim: MaxPOINT = 5000, MaxREFLX = 3000, MaxPARAM = 200, MaxOVERL = 100");
}

// Where a dimension's value came from, for a stop it causes: the line of
// the file that set it; for a standard value, the line of the file that gave
// none, or the korvel.dim files that would be read.
TEST_F(Dimension_File, TheSourceOfEachDimensionNamesItsLine) {
    const std::string here = (std::filesystem::current_path() / "korvel.dim").string();
    std::filesystem::remove("korvel.dim");
    READ_DIMENSIONS(job);
    EXPECT_EQ(Dimension_Source(job, Dimension_Line::MaxOVERL),
              " => MaxOVERL = 2024 is the standard value (no dimension file read from " + here +
                  "): a korvel.dim there with a larger MaxOVERL on its line 4 lets the run through");
    ::setenv("KORVEL", "/nowhere/suite", 1);
    job.shell.OS_NAME = "LIN";
    READ_DIMENSIONS(job);
    EXPECT_EQ(Dimension_Source(job, Dimension_Line::MaxPOINT),
              " => MaxPOINT = 70000 is the standard value (no dimension file read from " + here +
                  " or /nowhere/suite/korvel.dim): a korvel.dim there with a larger MaxPOINT on its line 1 lets the run through");
    Testing::Write_File("korvel.dim", "MaxPOINT = 1000 !\nMaxREFLX = x !\nMaxPARAM = 300 !\n");
    READ_DIMENSIONS(job);
    EXPECT_EQ(Dimension_Source(job, Dimension_Line::MaxPOINT),
              " => MaxPOINT = 1000 is set on line 1 of " + here + ": a larger value there lets the run through");
    EXPECT_EQ(Dimension_Source(job, Dimension_Line::MaxREFLX),
              " => MaxREFLX = 20000 is the standard value, line 2 of " + here +
                  " giving none: a larger value on that line lets the run through");
    EXPECT_EQ(Dimension_Source(job, Dimension_Line::MaxPARAM),
              " => MaxPARAM = 300 is set on line 3 of " + here + ": a larger value there lets the run through");
}

TEST_F(Dimension_File, CurrentFolderFirstThenTheSuiteFolder) {
    std::filesystem::create_directories("suite");
    Testing::Write_File("suite/korvel.dim", "a=11!\nb=12!\nc=13!\nd=14!\n");
    const std::string suite = (dir.Path() / "suite").string();
    for (const auto& [folder, os] : {std::pair{suite, "LIN"}, std::pair{suite + "/", "MAC"},
                                     std::pair{suite, "WIN"}, std::pair{suite + "\\", "WIN"}}) {
        ::setenv("KORVEL", folder.c_str(), 1);
        job.shell.OS_NAME = os;
        READ_DIMENSIONS(job);
        EXPECT_EQ(Dims(), (std::array<int, 4>{11, 12, 13, 14})) << folder << " " << os;
    }
    Testing::Write_File("korvel.dim", "a=21!\nb=22!\nc=23!\nd=24!\n");
    READ_DIMENSIONS(job);
    EXPECT_EQ(Dims(), (std::array<int, 4>{21, 22, 23, 24}));
}

}  // namespace
}  // namespace Korvel

#include "math/threads.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <omp.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The processors follow the affinity mask: all of them, then one.
TEST(Threads, UsableProcessorsFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(LTCX_Threads::Usable_Processors(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(LTCX_Threads::Usable_Processors(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// One thread below the threshold, one more per threshold of work, never
// more than the run's threads.
TEST(Threads, ThreadsForTheWork) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(6);
    const long m = LTCX_Threads::Min_Parallel_Work;
    struct Case {
        long work;
        int threads;
    };
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{m - 1, 1}, Case{m, 1}, Case{3 * m, 3}, Case{3 * m + m / 2, 3},
                         Case{6 * m, 6}, Case{1000 * m, 6}}) {
        SCOPED_TRACE(c.work);
        EXPECT_EQ(LTCX_Threads::Threads_For(c.work), c.threads);
    }
    omp_set_num_threads(saved);
}

// The user's thread count stays; without one the count is the processors.
// (OMP_WAIT_POLICY is set here, so the program is not started again.)
TEST(Threads, PrepareKeepsWhatTheUserSet) {
    const int saved = omp_get_max_threads();
    const char* env = std::getenv("OMP_NUM_THREADS");
    const std::string kept = env ? env : "";
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    const std::string kept_policy = policy ? policy : "";
    setenv("OMP_WAIT_POLICY", "active", 1);
    setenv("OMP_NUM_THREADS", "3", 1);
    omp_set_num_threads(3);
    LTCX_Threads::Prepare_Threads(nullptr);
    EXPECT_EQ(omp_get_max_threads(), 3);
    EXPECT_EQ(std::string(std::getenv("OMP_WAIT_POLICY")), "active");
    unsetenv("OMP_NUM_THREADS");
    LTCX_Threads::Prepare_Threads(nullptr);
    EXPECT_EQ(omp_get_max_threads(), LTCX_Threads::Usable_Processors());
    if (env) setenv("OMP_NUM_THREADS", kept.c_str(), 1);
    if (policy) setenv("OMP_WAIT_POLICY", kept_policy.c_str(), 1);
    else unsetenv("OMP_WAIT_POLICY");
    LTCX_Threads::Set_Threads(saved);
}

// The machine's load as a test sets it.
LTCX_Threads::Machine_Load fake_load;
LTCX_Threads::Machine_Load Fake_Load() { return fake_load; }

// A machine of 16 processors with `free` of them free (0: more tasks ready
// than processors), or whose load could not be read (free < 0).
void Set_Free(int free) {
    fake_load = {16, free < 0 ? 0 : 16 - free + 1};
    LTCX_Threads::Set_Load_Source(&Fake_Load);
}

// A run of 4 usable processors, a fake load, and no thread count or wait
// policy from the environment; all restored afterwards.
class Load_Cap : public ::testing::Test {
protected:
    void SetUp() override {
        saved_threads = omp_get_max_threads();
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        if (CPU_COUNT(&all) < 4) GTEST_SKIP() << "fewer than 4 processors";
        cpu_set_t four;
        CPU_ZERO(&four);
        for (int c = 0, n = 0; n < 4; ++c)
            if (CPU_ISSET(c, &all)) CPU_SET(c, &four), ++n;
        ASSERT_EQ(sched_setaffinity(0, sizeof four, &four), 0);
        pinned = true;
        for (const char* name : {"OMP_NUM_THREADS", "OMP_WAIT_POLICY"}) {
            const char* v = std::getenv(name);
            kept.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("OMP_WAIT_POLICY", "passive", 1);  // so the test is not started again
        unsetenv("OMP_NUM_THREADS");
    }
    void TearDown() override {
        for (const auto& [name, v] : kept)
            if (v) setenv(name.c_str(), v->c_str(), 1);
            else unsetenv(name.c_str());
        if (pinned) sched_setaffinity(0, sizeof all, &all);
        LTCX_Threads::Set_Load_Source(nullptr);
        LTCX_Threads::Set_Threads(saved_threads);
    }
    cpu_set_t all{};
    bool pinned = false;
    int saved_threads = 1;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

// How the run's thread count was set.
enum class User { None, Environment_3, Set_Threads_2, Runtime_6, Active_Policy };

void Choose(User u) {
    unsetenv("OMP_NUM_THREADS");
    if (u == User::Environment_3) {
        // The runtime reads the variable at start: as it would have.
        setenv("OMP_NUM_THREADS", "3", 1);
        omp_set_num_threads(3);
    }
    // Spinning waits: our own idle threads would count as ready tasks.
    setenv("OMP_WAIT_POLICY", u == User::Active_Policy ? "active" : "passive", 1);
    LTCX_Threads::Prepare_Threads(nullptr);
    if (u == User::Set_Threads_2) LTCX_Threads::Set_Threads(2);
    if (u == User::Runtime_6) omp_set_num_threads(6);
}

// Free processors, work, user setting -> threads of a thread rule.
struct Load_Case {
    int free;
    long work;
    User user;
    int threads;
};

void Check_Rule(std::initializer_list<Load_Case> cases, int (*rule)(long)) {
    for (const Load_Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.free << " work " << c.work << " user " << int(c.user));
        Choose(c.user);
        Set_Free(c.free);
        EXPECT_EQ(rule(c.work), c.threads);
    }
}

// The default count (4, the usable processors) is cut to the free
// processors, never below one; a count the user or a caller chose is only
// cut by the work.
TEST_F(Load_Cap, ThreadsForTheWorkAndTheFreeProcessors) {
    const long m = LTCX_Threads::Min_Parallel_Work;
    Check_Rule(
        {
            {16, 100 * m, User::None, 4},         {4, 100 * m, User::None, 4},
            {2, 100 * m, User::None, 2},          {1, 100 * m, User::None, 1},
            {0, 100 * m, User::None, 1},          {-1, 100 * m, User::None, 4},
            {3, 2 * m, User::None, 2},            {0, m - 1, User::None, 1},
            {16, m - 1, User::None, 1},           {0, 100 * m, User::Environment_3, 3},
            {16, 2 * m, User::Environment_3, 2},  {0, 100 * m, User::Set_Threads_2, 2},
            {0, m - 1, User::Set_Threads_2, 1},   {0, 100 * m, User::Runtime_6, 6},
            {1, 5 * m, User::Runtime_6, 5},       {0, 100 * m, User::Active_Policy, 4},
            {1, 2 * m, User::Active_Policy, 2},
        },
        LTCX_Threads::Threads_For);
}

// A region between whole regions: one thread below the threshold, else the
// whole team the machine allows now (the free processors cut it, the work
// never does), whatever the run's count was set by.
TEST_F(Load_Cap, WholeTeamOrOne) {
    const long m = LTCX_Threads::Min_Parallel_Work;
    Check_Rule(
        {
            {16, m - 1, User::None, 1},     {16, m, User::None, 4},         {16, 2 * m, User::None, 4},
            {3, 2 * m, User::None, 3},      {2, 100 * m, User::None, 2},    {16, m, User::Runtime_6, 6},
            {0, m, User::Set_Threads_2, 2}, {16, m - 1, User::Runtime_6, 1},
        },
        LTCX_Threads::Whole_Team_For);
}

// The load is read again once the interval has passed: a machine that fills
// up takes the threads down, one that empties gives them back.
TEST_F(Load_Cap, FollowsTheMachine) {
    Choose(User::None);
    Set_Free(16);
    const long work = 100 * LTCX_Threads::Min_Parallel_Work;
    EXPECT_EQ(LTCX_Threads::Threads_For(work), 4);
    const auto wait = std::chrono::milliseconds(3 * LTCX_Threads::Free_Reading_Interval_Ms);
    fake_load.runnable = 17;  // every processor busy
    std::this_thread::sleep_for(wait);
    EXPECT_EQ(LTCX_Threads::Threads_For(work), 1);
    fake_load.runnable = 14;  // 3 free
    std::this_thread::sleep_for(wait);
    EXPECT_EQ(LTCX_Threads::Threads_For(work), 3);
}

// The fourth field of /proc/loadavg, the tasks ready now; anything else
// leaves the load unknown (and the threads uncut).
TEST(Threads, LoadFromText) {
    struct Case {
        const char* text;
        int runnable;
    };
    for (const Case c : {Case{"0.52 0.58 0.59 3/1234 5678\n", 3}, Case{"10.00 7.77 1.00 17/232 28284", 17},
                         Case{"0.00  0.00 0.00 1/1 1", 1}, Case{"0.52 0.58 0.59 x/1234 5678", 0},
                         Case{"0.52 0.58 0.59 3 1234", 0}, Case{"0.52 0.58", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.text);
        const LTCX_Threads::Machine_Load load = LTCX_Threads::Load_From_Text(c.text, 15);
        EXPECT_EQ(load.processors, 15);
        EXPECT_EQ(load.runnable, c.runnable);
    }
    // The machine's own: a text of that form, this thread among the ready.
    char text[128] = {};
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    ASSERT_NE(f, nullptr);
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_GE(LTCX_Threads::Load_From_Text(std::string_view(text, n), 1).runnable, 1);
}

// Free processors: those the other ready tasks leave, the asking one not
// counted, at least one, all when unknown.
TEST(Threads, FreeProcessors) {
    struct Case {
        int processors, runnable, free;
    };
    for (const Case c : {Case{8, 1, 8}, Case{8, 3, 6}, Case{8, 9, 1}, Case{8, 40, 1}, Case{8, 0, 8}, Case{8, -1, 8},
                         Case{0, 5, 1}}) {
        SCOPED_TRACE(testing::Message() << c.processors << " " << c.runnable);
        EXPECT_EQ(LTCX_Threads::Free_Processors({c.processors, c.runnable}), c.free);
    }
}

}  // namespace

#include "math/threads.hpp"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <cstdlib>
#include <string>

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
    omp_set_num_threads(saved);
}

}  // namespace

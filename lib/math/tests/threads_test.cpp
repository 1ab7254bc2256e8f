#include "math/threads.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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

namespace {

// A planted tree of control groups: each file given with its text.
struct Planted_Groups {
    std::filesystem::path root;
    explicit Planted_Groups(const std::string& name) : root(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(root);
    }
    ~Planted_Groups() { std::filesystem::remove_all(root); }
    void Put(const std::string& file, const std::string& text) const {
        const std::filesystem::path p = root / file.substr(1);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

}  // namespace

// The room a process's control groups leave is the smallest of its own
// group's and of every group above it (a batch job's limit on the parent of
// its step), its use counted without the inactive file cache, in cgroup v2
// (memory.max and memory.high) and v1 as the mounts show them (a container's
// mount root taken off; a mount whose root lies above the process's own
// namespace's root, its group found by the list of its processes).
TEST(Threads, ControlGroupRoomIsTheSmallestUpTheHierarchy) {
    const std::int64_t G = std::int64_t(1) << 30;
    const std::string v2_mount = "36 27 0:32 / /sys/fs/cgroup rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
    const std::string v1_mount = "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
    struct Case {
        const char* what;
        std::string cgroup, mountinfo;
        std::vector<std::pair<std::string, std::string>> files;
        std::int64_t room;
        const char* limit;
    };
    const std::string p = "/sys/fs/cgroup";
    const std::string me = std::to_string(::getpid());
    const Case cases[] = {
        {"v2, the job's parent limited", "0::/job/step\n", v2_mount,
         {{p + "/job/memory.max", std::to_string(G) + "\n"}, {p + "/job/memory.current", "104857600\n"},
          {p + "/job/step/memory.max", "max\n"}, {p + "/job/step/memory.current", "52428800\n"}},
         G - 104857600, "the control group /sys/fs/cgroup/job (memory.max)"},
        {"v2, its own group the smaller", "0::/job/step\n", v2_mount,
         {{p + "/job/memory.max", std::to_string(4 * G) + "\n"}, {p + "/job/memory.current", "0\n"},
          {p + "/job/step/memory.max", std::to_string(G) + "\n"}, {p + "/job/step/memory.current", "0\n"}},
         G, "the control group /sys/fs/cgroup/job/step (memory.max)"},
        {"v2, the inactive file cache given back", "0::/job\n", v2_mount,
         {{p + "/job/memory.max", std::to_string(G) + "\n"}, {p + "/job/memory.current", std::to_string(G) + "\n"},
          {p + "/job/memory.stat", "anon 1000\nfile 900000000\ninactive_file 800000000\n"}},
         800000000, "the control group /sys/fs/cgroup/job (memory.max)"},
        {"v2, no limit anywhere", "0::/a/b\n", v2_mount,
         {{p + "/a/memory.max", "max\n"}, {p + "/a/b/memory.max", "max\n"}}, INT64_MAX, ""},
        {"v1 beside a v2 mount, a slice limited two levels up",
         "9:name=systemd:/\n5:cpu,memory:/slice/job/step\n0::/\n",
         v1_mount + "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
         {{p + "/memory/slice/memory.limit_in_bytes", std::to_string(2 * G) + "\n"},
          {p + "/memory/slice/memory.usage_in_bytes", std::to_string(G) + "\n"},
          {p + "/memory/slice/memory.stat", "cache 5\ntotal_inactive_file 1000\n"},
          {p + "/memory/slice/job/memory.limit_in_bytes", "9223372036854771712\n"},
          {p + "/memory/slice/job/step/memory.limit_in_bytes", "9223372036854771712\n"}},
         G + 1000, "the control group /sys/fs/cgroup/memory/slice (memory.limit_in_bytes)"},
        {"v1 in a container: its group is the mount's root", "4:memory:/docker/abc\n",
         "40 36 0:36 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
         {{p + "/memory/memory.limit_in_bytes", std::to_string(G) + "\n"}, {p + "/memory/memory.usage_in_bytes", "0\n"}},
         G, "the control group /sys/fs/cgroup/memory (memory.limit_in_bytes)"},
        {"a mount point with a blank", "0::/j\n", "36 27 0:32 / /sys/fs/cg\\040two rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cg two/j/memory.max", "5000\n"}, {"/sys/fs/cg two/j/memory.current", "1000\n"}}, 4000,
         "the control group /sys/fs/cg two/j (memory.max)"},
        {"v2, the mark above which the group is held back", "0::/job\n", v2_mount,
         {{p + "/job/memory.max", "max\n"}, {p + "/job/memory.high", "268435456\n"}, {p + "/job/memory.current", "0\n"}},
         268435456, "the control group /sys/fs/cgroup/job (memory.high)"},
        {"v1 in a control-group namespace of its own: the group found below the hidden names", "4:memory:/\n",
         "40 36 0:36 /../.. /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n",
         {{p + "/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {p + "/memory/other/step/memory.limit_in_bytes", "1000\n"}, {p + "/memory/other/step/cgroup.procs", "1\n"},
          {p + "/memory/batch/job/memory.limit_in_bytes", "268435456\n"},
          {p + "/memory/batch/job/memory.usage_in_bytes", "1000\n"},
          {p + "/memory/batch/job/cgroup.procs", "1\n" + me + "\n"}},
         268435456 - 1000, "the control group /sys/fs/cgroup/memory/batch/job (memory.limit_in_bytes)"},
        {"v2 in a namespace of its own below its root: a hidden parent's limit binds", "0::/step\n",
         "36 27 0:32 /.. /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{p + "/job/memory.max", "500000\n"}, {p + "/job/step/memory.max", "max\n"},
          {p + "/job/step/cgroup.procs", me + "\n"}},
         500000, "the control group /sys/fs/cgroup/job (memory.max)"},
        {"a mount of another part of the hierarchy holds no group of the process", "0::/\n",
         "36 27 0:32 /../other /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{p + "/memory.max", "max\n"}, {p + "/x/memory.max", "1000\n"}, {p + "/x/cgroup.procs", me + "\n"}},
         INT64_MAX, ""},
        {"use above the limit leaves nothing", "0::/j\n", v2_mount,
         {{p + "/j/memory.max", "1000\n"}, {p + "/j/memory.current", "5000\n"}}, 0,
         "the control group /sys/fs/cgroup/j (memory.max)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Planted_Groups tree("latticore_cgroups_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        for (const auto& [file, text] : c.files) tree.Put(file, text);
        const LTCX_Threads::Memory_Room room = LTCX_Threads::Control_Group_Room(c.cgroup, c.mountinfo, tree.root.string());
        EXPECT_EQ(room.bytes, c.room) << c.what;
        EXPECT_EQ(room.limit, c.limit) << c.what;
    }
}

TEST(Threads, AvailableMemoryFromMeminfo) {
    EXPECT_EQ(LTCX_Threads::Available_From_Meminfo("MemTotal:       24576000 kB\nMemFree:         1000 kB\n"
                                                   "MemAvailable:   14000000 kB\nBuffers:  5 kB\n"),
              std::int64_t(14000000) * 1024);
    EXPECT_EQ(LTCX_Threads::Available_From_Meminfo("MemTotal: 5 kB\n"), -1);
    EXPECT_EQ(LTCX_Threads::Available_From_Meminfo(""), -1);
    // The process's room never exceeds what the system has available now.
    std::ifstream meminfo("/proc/meminfo");
    std::string text((std::istreambuf_iterator<char>(meminfo)), std::istreambuf_iterator<char>());
    const std::int64_t available = LTCX_Threads::Available_From_Meminfo(text);
    if (available > 0) {
        EXPECT_LE(LTCX_Threads::Usable_Memory(), available + (std::int64_t(256) << 20));
    }
}

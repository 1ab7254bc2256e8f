#include "math/threads.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <omp.h>
#include <sched.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <tuple>
#include <fstream>
#include <string>
#include <string_view>

namespace LTCX_Threads {

namespace {

// The machine's load, read without allocation (between parallel regions).
Machine_Load Read_Machine_Load() {
    static const int online = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Machine_Load{online, 0};
    char text[128];
    const ssize_t n = read(fd, text, sizeof text);
    close(fd);
    return Load_From_Text(std::string_view(text, n > 0 ? std::size_t(n) : 0), online);
}

// The thread count Prepare_Threads chose (0: none, or a count chosen since),
// the source of the load, and its last reading with the time of the next
// one. Atomics: regions may ask from several threads at once.
std::atomic<int> default_threads{0};
std::atomic<Load_Source> load_source{&Read_Machine_Load};
std::atomic<int> free_now{0};  // 0: not read yet
std::atomic<long long> next_reading_ns{0};

long long Now_Ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The processors free now, read at most once an interval (by the one thread
// that claims the reading); 0 while the first reading is not done.
int Free_Now() {
    const long long now = Now_Ns();
    long long next = next_reading_ns.load(std::memory_order_acquire);
    if (now >= next &&
        next_reading_ns.compare_exchange_strong(next, now + Free_Reading_Interval_Ms * 1000000LL,
                                                std::memory_order_acq_rel)) {
        const Load_Source source = load_source.load(std::memory_order_acquire);
        free_now.store(Free_Processors(source()), std::memory_order_release);
    }
    return free_now.load(std::memory_order_acquire);
}

}  // namespace

std::int64_t Physical_Memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return INT64_MAX;
    return std::int64_t(pages) * std::int64_t(page);
}

namespace {

// The first number of a file of the kernel's ("max" is none).
std::int64_t File_Number(const char* path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return -1;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && v >= 0 ? v : -1;
}

}  // namespace

std::int64_t Usable_Memory() {
    std::int64_t limit = Physical_Memory();
    const long page = ::sysconf(_SC_PAGE_SIZE);
    // The process's address space and data now (in pages: size, resident,
    // shared, text, library, data).
    std::int64_t size_now = 0, data_now = 0;
    if (std::ifstream statm("/proc/self/statm"); statm) {
        std::int64_t v[6] = {};
        for (std::int64_t& x : v) statm >> x;
        if (statm && page > 0) size_now = v[0] * page, data_now = v[5] * page;
    }
    const auto cap = [&](std::int64_t max, std::int64_t used) {
        if (max >= 0) limit = std::min(limit, std::max<std::int64_t>(max - used, 0));
    };
    for (const auto& [resource, used] : {std::pair{RLIMIT_AS, size_now}, std::pair{RLIMIT_DATA, data_now}}) {
        struct rlimit r {};
        if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < rlim_t(INT64_MAX))
            cap(std::int64_t(r.rlim_cur), used);
    }
    // The control group's limit and use: its own folder (/proc/self/cgroup),
    // or the mount's root where a container shows its group there.
    std::string v2 = "/", v1 = "/";
    if (std::ifstream groups("/proc/self/cgroup"); groups)
        for (std::string line; std::getline(groups, line);) {
            if (line.rfind("0::", 0) == 0) v2 = line.substr(3);
            const std::size_t m = line.find(":memory:");
            if (m != std::string::npos) v1 = line.substr(m + 8);
        }
    for (const auto& [folder, max_file, use_file] :
         {std::tuple{"/sys/fs/cgroup" + v2, "/memory.max", "/memory.current"},
          std::tuple{std::string("/sys/fs/cgroup"), "/memory.max", "/memory.current"},
          std::tuple{"/sys/fs/cgroup/memory" + v1, "/memory.limit_in_bytes", "/memory.usage_in_bytes"},
          std::tuple{std::string("/sys/fs/cgroup/memory"), "/memory.limit_in_bytes", "/memory.usage_in_bytes"}}) {
        const std::int64_t max = File_Number((folder + max_file).c_str());
        if (max >= 0) cap(max, std::max<std::int64_t>(File_Number((folder + use_file).c_str()), 0));
    }
    return limit;
}

int Usable_Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

Machine_Load Load_From_Text(std::string_view text, int processors) {
    // "0.52 0.58 0.59 3/1234 5678": the fourth field is "ready/total", the
    // tasks ready to run at this instant (unlike the averages before it).
    Machine_Load load{processors, 0};
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        at = text.find(' ', at);
        if (at == std::string_view::npos) return load;
        at = text.find_first_not_of(' ', at);
        if (at == std::string_view::npos) return load;
    }
    const char* const end = text.data() + text.size();
    int ready = 0;
    const auto r = std::from_chars(text.data() + at, end, ready);
    if (r.ec == std::errc() && r.ptr < end && *r.ptr == '/') load.runnable = ready;
    return load;
}

int Free_Processors(const Machine_Load& load) {
    const int processors = std::max(1, load.processors);
    if (load.runnable < 1) return processors;
    // The asking thread is one of the ready tasks: it is ours.
    return std::clamp(processors - (load.runnable - 1), 1, processors);
}

int Threads_For(long work) {
    const int run = omp_get_max_threads();
    int n = int(std::clamp<long>(work / Min_Parallel_Work, 1, run));
    if (n > 1 && run == default_threads.load(std::memory_order_relaxed)) {
        const int free = Free_Now();
        if (free > 0) n = std::min(n, free);
    }
    return n;
}

int Whole_Team_For(long work) {
    if (work < Min_Parallel_Work) return 1;
    return Threads_For(long(omp_get_max_threads()) * Min_Parallel_Work);
}

void Prepare_Threads(char** argv) {
    // The GNU runtime reads OMP_WAIT_POLICY once, while the program is being
    // loaded, before main: a program without it starts itself again with it
    // (the same program, arguments and environment; a failed start only
    // leaves the runtime's default).
    if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "passive", 0);
        if (argv != nullptr && argv[0] != nullptr) {
            // The system names a process after the file it was started from:
            // started through /proc/self/exe it would be "exe" to ps, top,
            // pgrep and killall. So the program's own file, unless it has been
            // removed since (then the link still reaches the running one).
            std::error_code ec;
            const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
            const bool gone = ec || self.empty() || self.ends_with(" (deleted)") || access(self.c_str(), X_OK) != 0;
            execv(gone ? "/proc/self/exe" : self.c_str(), argv);
        }
    }
    // With waiting threads that spin (a wait policy the user set active),
    // our own idle threads count among the ready tasks, so the free
    // processors cannot be told from the load: no cap then.
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    const bool waits_spin = policy != nullptr && strcasecmp(policy, "active") == 0;
    const char* user = std::getenv("OMP_NUM_THREADS");
    if (user == nullptr || *user == '\0') {
        const int n = Usable_Processors();
        omp_set_num_threads(n);
        default_threads.store(waits_spin ? 0 : n, std::memory_order_relaxed);
    } else {
        default_threads.store(0, std::memory_order_relaxed);
    }
}

void Set_Threads(int n) {
    default_threads.store(0, std::memory_order_relaxed);
    omp_set_num_threads(std::max(1, n));
}

void Set_Load_Source(Load_Source source) {
    load_source.store(source != nullptr ? source : &Read_Machine_Load, std::memory_order_release);
    free_now.store(0, std::memory_order_release);
    next_reading_ns.store(0, std::memory_order_release);
}

}  // namespace LTCX_Threads

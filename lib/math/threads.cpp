#include "math/threads.hpp"

#include "math/ascii.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <omp.h>
#include <sched.h>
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
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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

// The whole of a small file of the kernel's; empty when it cannot be read.
std::string File_Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first number of a file of the kernel's; -1 for none ("max").
std::int64_t File_Number(const std::string& path) {
    const std::string text = File_Text(path);
    std::int64_t v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, v);
    return ec == std::errc() && stop != begin && (stop == end || *stop == '\n' || *stop == ' ') && v >= 0 ? v : -1;
}

// The value of `key` in a file of "key value" lines (memory.stat); 0 when absent.
std::int64_t Keyed_Number(std::string_view text, std::string_view key) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
            std::int64_t v = 0;
            const char* from = line.data() + key.size() + 1;
            if (std::from_chars(from, line.data() + line.size(), v).ec == std::errc() && v >= 0) return v;
        }
    }
    return 0;
}

// A field of mountinfo with its octal escapes ("\040" for a blank) undone.
std::string Unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The words of a line split at blanks.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t from = line.find_first_not_of(' ', at);
        if (from == std::string_view::npos) break;
        const std::size_t to = std::min(line.find(' ', from), line.size());
        words.push_back(line.substr(from, to - from));
        at = to;
    }
    return words;
}

bool Has_Item(std::string_view list, std::string_view item) {
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        if (list.substr(at, end - at) == item) return true;
        at = end + 1;
    }
    return false;
}

// One hierarchy of control groups: where it is mounted, the group of the
// mount's root, the process's group in it, and the names of its files.
struct Hierarchy {
    std::string mount, mount_root, group;
    const char* max_file;
    const char* high_file;  // the mark above which the group is held back (v2); null in v1
    const char* use_file;
    const char* cache_key;  // the inactive file cache in memory.stat
};

// The number of levels a mount's root lies above the root of the process's
// control-group namespace ("/../.." is 2), or -1 when it is no such root
// ("/", a group's own path, "/../other").
int Levels_Above(std::string_view mount_root) {
    int levels = 0;
    for (; mount_root.size() >= 3 && mount_root.substr(0, 3) == "/.."; mount_root.remove_prefix(3)) {
        if (mount_root.size() > 3 && mount_root[3] != '/') return -1;
        ++levels;
    }
    return levels > 0 && (mount_root.empty() || mount_root == "/") ? levels : -1;
}

// Whether a list of process numbers (cgroup.procs) holds this process.
bool Lists_This_Process(const std::string& procs) {
    const std::string me = std::to_string(::getpid());
    for (std::size_t at = 0; at < procs.size();) {
        const std::size_t end = std::min(procs.find('\n', at), procs.size());
        if (std::string_view(procs).substr(at, end - at) == me) return true;
        at = end + 1;
    }
    return false;
}

// The path below the mount of the process's group, where the mount's root
// lies `levels` above the namespace's root and so the names between are
// hidden from the process (a control-group namespace of its own, as
// `unshare --cgroup` makes): the folder at that depth, with the group's
// path below it, whose list of processes holds this one. Empty when none
// does (the mount's root then stands for it).
std::string Group_Below_Hidden_Root(const std::string& mount, int levels, const std::string& group) {
    namespace fs = std::filesystem;
    std::vector<std::string> level{""};
    std::size_t looked = 0;
    for (int depth = 0; depth < levels; ++depth) {
        std::vector<std::string> next;
        for (const std::string& below : level) {
            std::error_code ec;
            for (fs::directory_iterator it(mount + below, ec), end; !ec && it != end; it.increment(ec)) {
                // Bounded: a hierarchy of many groups is not walked for ever.
                if (++looked > 20000) return {};
                std::error_code kind;
                if (it->is_directory(kind) && !it->is_symlink(kind)) next.push_back(below + "/" + it->path().filename().string());
            }
        }
        level = std::move(next);
    }
    const std::string own = group == "/" ? std::string() : group;
    for (const std::string& below : level)
        if (Lists_This_Process(File_Text(mount + below + own + "/cgroup.procs"))) return below + own;
    return {};
}

}  // namespace

Memory_Room Control_Group_Room(std::string_view cgroup_text, std::string_view mountinfo_text, std::string_view root) {
    // The process's group in the unified hierarchy ("0::/a/b") and in the
    // memory controller's of version 1 ("4:memory:/a/b", "5:cpu,memory:/a").
    std::string v2_group, v1_group;
    bool in_v2 = false, in_v1 = false;
    for (std::size_t at = 0; at < cgroup_text.size();) {
        const std::size_t end = std::min(cgroup_text.find('\n', at), cgroup_text.size());
        const std::string_view line = cgroup_text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find(':'), second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view group = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty()) v2_group = group, in_v2 = true;
        else if (Has_Item(controllers, "memory")) v1_group = group, in_v1 = true;
    }
    std::vector<Hierarchy> hierarchies;
    // "36 35 98:0 /root /mount/point rw,relatime shared:1 - cgroup2 cgroup2 rw"
    for (std::size_t at = 0; at < mountinfo_text.size();) {
        const std::size_t end = std::min(mountinfo_text.find('\n', at), mountinfo_text.size());
        const std::vector<std::string_view> w = Words(mountinfo_text.substr(at, end - at));
        at = end + 1;
        std::size_t dash = 6;
        while (dash < w.size() && w[dash] != "-") ++dash;
        if (w.size() < 5 || dash + 1 >= w.size()) continue;
        const std::string_view type = w[dash + 1];
        const std::string_view options = dash + 3 < w.size() ? w[dash + 3] : std::string_view();
        if (type == "cgroup2" && in_v2)
            hierarchies.push_back({Unescaped(w[4]), Unescaped(w[3]), v2_group, "memory.max", "memory.high",
                                   "memory.current", "inactive_file"});
        else if (type == "cgroup" && in_v1 && Has_Item(options, "memory"))
            hierarchies.push_back({Unescaped(w[4]), Unescaped(w[3]), v1_group, "memory.limit_in_bytes", nullptr,
                                   "memory.usage_in_bytes", "total_inactive_file"});
    }
    Memory_Room room;
    const std::string base(root);
    for (const Hierarchy& h : hierarchies) {
        // The group below the mount: its path less the mount's own root (a
        // container shows its group there); a group outside it (another
        // namespace's view) is the mount's root itself.
        // The group's path is the namespace's: a mount whose root lies
        // above the namespace's root (a namespace made after the mount)
        // hides the names between, which are found by the group that lists
        // this process.
        std::string below = h.group;
        if (const int levels = Levels_Above(h.mount_root); levels > 0) {
            below = Group_Below_Hidden_Root(base + h.mount, levels, h.group);
        } else if (h.mount_root != "/") {
            if (below.compare(0, h.mount_root.size(), h.mount_root) == 0 &&
                (below.size() == h.mount_root.size() || below[h.mount_root.size()] == '/'))
                below.erase(0, h.mount_root.size());
            else
                below.clear();
        }
        while (!below.empty() && below.back() == '/') below.pop_back();
        // The group, then each group above it up to the mount's root: the
        // smallest room of them all holds (a parent's limit binds its
        // children however high their own), under the hard limit and, in
        // v2, the mark above which the system holds the group back.
        for (;;) {
            const std::string folder = base + h.mount + below;
            std::int64_t in_use = -1;  // read once, where a limit is set
            for (const char* limit_file : {h.max_file, h.high_file}) {
                if (limit_file == nullptr) continue;
                const std::int64_t max = File_Number(folder + "/" + limit_file);
                if (max < 0) continue;
                if (in_use < 0) {
                    const std::int64_t used = std::max<std::int64_t>(File_Number(folder + "/" + h.use_file), 0);
                    const std::int64_t cache = Keyed_Number(File_Text(folder + "/memory.stat"), h.cache_key);
                    in_use = std::max<std::int64_t>(used - cache, 0);
                }
                const std::int64_t left = std::max<std::int64_t>(max - in_use, 0);
                if (left < room.bytes) {
                    room.bytes = left;
                    room.limit = "the control group " + std::string(h.mount) + (below.empty() ? "" : below) + " (" +
                                 limit_file + ")";
                }
            }
            if (below.empty()) break;
            const std::size_t slash = below.rfind('/');
            below.erase(slash == std::string::npos ? 0 : slash);
        }
    }
    return room;
}

std::int64_t Available_From_Meminfo(std::string_view text) {
    const std::string_view key = "MemAvailable:";
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos || (at > 0 && text[at - 1] != '\n')) return -1;
    const char* from = text.data() + at + key.size();
    const char* end = text.data() + text.size();
    while (from < end && *from == ' ') ++from;
    std::int64_t kb = 0;
    const auto [stop, ec] = std::from_chars(from, end, kb);
    if (ec != std::errc() || kb < 0 || kb > INT64_MAX / 1024) return -1;
    return kb * 1024;
}

Memory_Room Usable_Memory_Room() {
    Memory_Room room{Physical_Memory(), "the machine's memory"};
    const auto cap = [&room](std::int64_t bytes, std::string limit) {
        if (bytes >= 0 && bytes < room.bytes) room = {bytes, std::move(limit)};
    };
    const long page = ::sysconf(_SC_PAGE_SIZE);
    // The process's address space and data now (in pages: size, resident,
    // shared, text, library, data).
    std::int64_t size_now = 0, data_now = 0;
    if (std::ifstream statm("/proc/self/statm"); statm) {
        std::int64_t v[6] = {};
        for (std::int64_t& x : v) statm >> x;
        if (statm && page > 0) size_now = v[0] * page, data_now = v[5] * page;
    }
    for (const auto& [resource, used, name] : {std::tuple{RLIMIT_AS, size_now, "the limit of its address space (ulimit -v)"},
                                               std::tuple{RLIMIT_DATA, data_now, "the limit of its data (ulimit -d)"}}) {
        struct rlimit r {};
        if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < rlim_t(INT64_MAX))
            cap(std::max<std::int64_t>(std::int64_t(r.rlim_cur) - used, 0), name);
    }
    // What the system has free now, its caches that it gives back counted
    // in: a size between that and the machine's memory would run the
    // machine out of memory.
    cap(Available_From_Meminfo(File_Text("/proc/meminfo")), "the memory the system has available (MemAvailable)");
    Memory_Room groups = Control_Group_Room(File_Text("/proc/self/cgroup"), File_Text("/proc/self/mountinfo"));
    cap(groups.bytes == INT64_MAX ? -1 : groups.bytes, std::move(groups.limit));
    return room;
}

std::int64_t Usable_Memory() { return Usable_Memory_Room().bytes; }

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
    const bool waits_spin = policy != nullptr && LTCX_Ascii::Equal_No_Case(policy, "active");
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

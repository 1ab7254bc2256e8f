#include "state/run_state.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>

#include "state/console_hooks.hpp"

namespace Korvel {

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

// The memory the process may still take: the machine's physical memory, or
// less when a limit of the process (its address space, its data) or of its
// control group, less what it holds already, is below that. A korvel.dim
// beyond it is refused at its line instead of failing at some array far
// from the file.
std::int64_t Memory_Limit() {
    std::int64_t limit = INT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page > 0) limit = std::int64_t(pages) * std::int64_t(page);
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

}  // namespace

Run_State::Run_State() : ARRAY_MEMORY_LIMIT(Memory_Limit()), hooks(std::make_unique<Console_Hooks>()) {}

}  // namespace Korvel

// A disk that is full for one file: loaded into a program with LD_PRELOAD,
// every write (or copy by the system) to a file whose name is
// $LTCX_FULL_DISK_FILE (or a temporary name made from it, the name and
// ".tmp...") fails with ENOSPC, as on a full
// disk; every other file is written. The checks of the programs' outputs use
// it to make each output fail in turn.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool Full(int fd) {
    const char* wanted = std::getenv("LTCX_FULL_DISK_FILE");
    if (wanted == nullptr || *wanted == '\0' || fd < 0) return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return false;
    const std::string_view whole(path, std::size_t(n));
    const std::string_view name = whole.substr(whole.rfind('/') + 1);
    const std::string_view want(wanted);
    return name == want || (name.size() >= want.size() + 4 && name.substr(0, want.size()) == want &&
                            name.substr(want.size(), 4) == ".tmp");
}

template <class F>
F Next(const char* symbol) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (size > 0 && Full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (count > 0 && Full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, parts, count);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (size > 0 && Full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size, at);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (size > 0 && Full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size, at);
}

// A copy made by the system (a copy that keeps a file's holes) fills the
// disk as a write does.
ssize_t copy_file_range(int in, off64_t* in_at, int out, off64_t* out_at, size_t size, unsigned flags) {
    static const auto next = Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    if (size > 0 && Full(out)) {
        errno = ENOSPC;
        return -1;
    }
    return next(in, in_at, out, out_at, size, flags);
}

}  // extern "C"

#include "math/text_files.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "math/files.hpp"

namespace LTCX_Text_Files {

bool Utf16_Start(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    // Without a mark: two characters at least, each a printable ASCII byte
    // with a NUL before (big-endian) or after it (little-endian).
    const std::size_t n = std::min<std::size_t>(bytes.size(), 16) & ~std::size_t(1);
    if (n < 4) return false;
    const auto printable = [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'; };
    bool little = true, big = true;
    for (std::size_t i = 0; i < n; i += 2) {
        little = little && printable(bytes[i]) && bytes[i + 1] == '\0';
        big = big && bytes[i] == '\0' && printable(bytes[i + 1]);
    }
    return little || big;
}

std::string Not_Text(const std::filesystem::path& path, bool empty_is_text) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int why = errno;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return "is a link to nothing";
        if (why == ENOENT || why == ENOTDIR) return "is not there";
        return "cannot be read (" + std::generic_category().message(why) + ")";
    }
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device";
    if (S_ISFIFO(st.st_mode)) return "is a named pipe";
    if (!S_ISREG(st.st_mode)) return "is not a plain file";
    // Opened without waiting, though a plain file never makes one wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot be read (" + std::generic_category().message(errno) + ")";
    std::string why;
    char head[16];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0) {
        why = "cannot be read (" + std::generic_category().message(errno) + ")";
    } else if (got == 0) {
        if (!empty_is_text) why = "contains nothing";
    } else if (Utf16_Start(std::string_view(head, std::size_t(got)))) {
        why = "is written in UTF-16, not as plain text";
    } else {
        // A hole before the end is a stretch of NUL bytes no text holds
        // (a file system without holes puts the only one at the end).
        const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
        if (hole >= 0 && hole < st.st_size) why = "holds no text from byte " + std::to_string(hole) + " on (a sparse file)";
    }
    ::close(fd);
    return why;
}

bool Not_There(std::string_view why) { return why == "is not there" || why == "is a link to nothing"; }

std::string Missing_Or_Kind(const std::filesystem::path& path, std::string_view missing, bool empty_is_text) {
    std::string why = Not_Text(path, empty_is_text);
    return why.empty() || Not_There(why) ? std::string(missing) : why;
}

std::string Refusal(std::string_view name, bool empty_is_text) {
    const std::string why = Not_Text(LTCX_Files::To_Path(name), empty_is_text);
    return why.empty() ? why : "The file " + LTCX_Files::Whole_Path(name) + " " + why;
}

}  // namespace LTCX_Text_Files

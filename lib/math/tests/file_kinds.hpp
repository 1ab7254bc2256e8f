// Files a reader may be given that hold no plain text of its kind, planted
// at a name for the readers' tests: a folder, a link to /dev/zero, the text
// in UTF-16, the text followed by a hole to 2 GiB, nothing at all.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "math/tests/editor_files.hpp"

namespace LTCX_Testing {

enum class File_Kind { Folder, Dev_Zero, Utf16, Utf16_Big, Sparse, Empty };

struct File_Kind_Row {
    File_Kind kind;
    const char* name;
    const char* said;  // what a refusal says of it
};

inline const std::vector<File_Kind_Row>& File_Kinds() {
    static const std::vector<File_Kind_Row> rows = {
        {File_Kind::Folder, "a folder", "is a folder"},
        {File_Kind::Dev_Zero, "a link to /dev/zero", "is a device"},
        {File_Kind::Utf16, "UTF-16 little-endian", "UTF-16"},
        {File_Kind::Utf16_Big, "UTF-16 big-endian", "UTF-16"},
        {File_Kind::Sparse, "a hole to 2 GiB after the text", "sparse"},
        {File_Kind::Empty, "0 bytes", "contains nothing"},
    };
    return rows;
}

// The kind of file at `path` (whatever stood there removed first), made of
// `text` where the kind has one.
inline void Plant_File_Kind(const std::filesystem::path& path, File_Kind kind, std::string_view text) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
        case File_Kind::Folder: std::filesystem::create_directories(path); return;
        case File_Kind::Dev_Zero: std::filesystem::create_symlink("/dev/zero", path); return;
        case File_Kind::Utf16:
        case File_Kind::Utf16_Big:
            std::ofstream(path, std::ios::binary) << LTCX_Latin1::Utf16_File(text, kind == File_Kind::Utf16_Big);
            return;
        case File_Kind::Sparse: {
            std::ofstream(path, std::ios::binary) << text;
            const int fd = ::open(path.c_str(), O_WRONLY);
            if (fd >= 0) {
                [[maybe_unused]] const int r = ::ftruncate(fd, off_t(2) << 30);
                ::close(fd);
            }
            return;
        }
        case File_Kind::Empty: std::ofstream(path, std::ios::binary).flush(); return;
    }
}

// Whether the file system of `folder` keeps a file's holes (a sparse file
// planted there is one): where it does not, the sparse kind is a file of
// 2 GiB of written NUL bytes, no case a test makes.
inline bool Holes_Kept(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / "hole_probe";
    Plant_File_Kind(probe, File_Kind::Sparse, "x");
    const int fd = ::open(probe.c_str(), O_RDONLY);
    const bool kept = fd >= 0 && ::lseek(fd, 0, SEEK_HOLE) < (off_t(2) << 30);
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(probe);
    return kept;
}

}  // namespace LTCX_Testing

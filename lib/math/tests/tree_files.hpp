// The files of the source tree with one extension, by their paths, sorted.
// A build tree (a folder holding CMakeCache.txt, and a folder "build..." at
// the root, where the CI's deep copy of the tree lies) and hidden folders
// are passed over: what they hold is no file of the tree, and another run
// may be writing and removing files there while the walk goes by.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace LTCX_Testing {

inline std::vector<std::filesystem::path> Tree_Files(const std::filesystem::path& root, const std::string& extension) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code kind;
        if (it->is_directory(kind)) {
            const std::string name = p.filename().string();
            if (name.starts_with(".") || (it.depth() == 0 && name.starts_with("build")) ||
                fs::exists(p / "CMakeCache.txt", kind))
                it.disable_recursion_pending();
            continue;
        }
        if (p.extension() == extension && it->is_regular_file(kind)) files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace LTCX_Testing

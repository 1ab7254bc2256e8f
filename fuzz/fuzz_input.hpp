// Pieces of a fuzz input for the targets of this folder: texts cut at
// newlines, single bytes for choices, and the check that stops the run when
// a property of a reader fails (libFuzzer then keeps the input). The files a
// target hands its readers lie in the run's own scratch folder
// (LTCX_Testing::Scratch_Path, or Scratch below, in memory where it can be):
// made anew, removed when the run ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "math/tests/process_scratch.hpp"

namespace Korvel_Fuzz {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : rest_(size ? reinterpret_cast<const char*>(data) : "", size) {}
    bool Empty() const { return rest_.empty(); }
    std::string_view Rest() const { return rest_; }
    // The text up to the next newline, or all that is left.
    std::string_view Line() {
        const std::size_t nl = rest_.find('\n');
        const std::string_view line = rest_.substr(0, nl);
        rest_ = nl == std::string_view::npos ? std::string_view() : rest_.substr(nl + 1);
        return line;
    }
    // Every remaining line, at most `max` of them.
    std::vector<std::string> Lines(std::size_t max) {
        std::vector<std::string> lines;
        while (!Empty() && lines.size() < max) lines.emplace_back(Line());
        return lines;
    }
    // The next byte (0 when none is left).
    std::uint8_t Byte() {
        if (rest_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    // The next n bytes as a little-endian integer (missing bytes are 0).
    std::uint64_t Bits(int n) {
        std::uint64_t v = 0;
        for (int k = 0; k < n; ++k) v |= std::uint64_t(Byte()) << (8 * k);
        return v;
    }

  private:
    std::string_view rest_;
};

// A property of a reader that must hold; a failure ends the run as a crash.
inline void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

// The scratch folder of the target's process, in memory where the system
// has such a folder: the targets hand each input to the readers as a file,
// and a file rewritten in place on a disk is sent to the disk at every
// close. Made anew at the first call (mkdtemp: never a folder an earlier
// process left), removed when the process ends normally.
inline const std::filesystem::path& Scratch() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::error_code ec;
            const std::filesystem::path memory = "/dev/shm";
            const std::filesystem::path base =
                std::filesystem::is_directory(memory, ec) ? memory : std::filesystem::temp_directory_path();
            std::string name = (base / "korvel_fuzz_XXXXXX").string();
            Check(::mkdtemp(name.data()) != nullptr, "a scratch folder of the run");
            path = name;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace Korvel_Fuzz

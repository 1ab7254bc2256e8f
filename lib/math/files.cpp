#include "math/files.hpp"

#include <atomic>
#include <system_error>

#include <unistd.h>

namespace LTCX_Files {

std::filesystem::path To_Path(std::string_view name) {
    std::string s(name);
    if constexpr (std::filesystem::path::preferred_separator == '/')
        for (char& c : s)
            if (c == '\\') c = '/';
    return std::filesystem::path(s);
}

namespace {
std::atomic<unsigned> temp_counter{0};
}

Output_File::Output_File(const std::filesystem::path& target) : target_(target) {
    // Unique within the process and across processes writing the same folder.
    temp_ = target_;
    temp_ += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(temp_counter++);
    out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
    ok_ = bool(out_);
    if (!ok_) error_ = "Cannot open a temporary file to write " + target_.string();
}

Output_File::~Output_File() {
    if (committed_) return;
    if (out_.is_open()) out_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

bool Output_File::Commit() {
    if (committed_) return true;
    if (!ok_) return false;
    out_.flush();
    const bool written = bool(out_);
    out_.close();
    if (!written || out_.fail()) {
        error_ = "Error writing " + target_.string() + ": the file was left unchanged";
        ok_ = false;
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
        error_ = "Cannot replace " + target_.string() + ": " + ec.message();
        ok_ = false;
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace LTCX_Files

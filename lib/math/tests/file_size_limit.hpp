// A limit on the size of the files the process writes while the object
// lives: a write past it is refused with EFBIG as a full disk refuses one
// (SIGXFSZ ignored meanwhile, so the process goes on), for tests of what a
// refused write leaves and says. The earlier limit and signal are restored
// when it goes.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace LTCX_Testing {

class File_Size_Limit {
  public:
    explicit File_Size_Limit(rlim_t bytes) {
        held_ = ::getrlimit(RLIMIT_FSIZE, &kept_) == 0;
        signal_kept_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = kept_;
        small.rlim_cur = bytes;
        held_ = held_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~File_Size_Limit() {
        if (held_) ::setrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, signal_kept_);
    }
    File_Size_Limit(const File_Size_Limit&) = delete;
    File_Size_Limit& operator=(const File_Size_Limit&) = delete;
    // False when the limit could not be set (the test then shows nothing).
    bool Held() const { return held_; }

  private:
    rlimit kept_{};
    bool held_ = false;
    void (*signal_kept_)(int) = SIG_DFL;
};

}  // namespace LTCX_Testing

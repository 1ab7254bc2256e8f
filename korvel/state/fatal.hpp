// The one way a run ends on a fatal condition.
//
// STOP_WARNING(text, true), ALLOCATION_ERROR and " Program interrupted" throw
// Run_Stop after their message has been shown. It is caught only by RUN_JOB
// (which closes the run's files, keeping the listing and summary and
// discarding every other file written so far) and by a program's main.
// Nothing else catches it but Region_Stop, which carries a stop reached on
// a thread of a parallel region to the thread that started the region, and
// With_Kvc_Places (state/kvc_places.hpp), which passes it on after naming
// the control-file lines a step worked from: a routine that needs to clean
// up uses RAII.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Korvel {

class Run_Stop : public std::runtime_error {
public:
    explicit Run_Stop(const std::string& text) : std::runtime_error(text) {}
};

// What a failure no routine reported says (memory refused, a library
// exception), in the run driver and after a parallel region alike.
inline constexpr std::string_view Unexpected_Error_Text = " => Run stopped by an unexpected error: ";

// The stop of a parallel region: each thread runs its share through Run,
// which keeps the first stop (a Run_Stop's text, or any other exception as
// an unexpected error) instead of letting it leave the region, where it
// would end the process; after the region the starting thread reports it
// (STOP_WARNING(job, Text(), true)), so the run ends as an error with its
// message. Inside a region STOP_WARNING shows nothing: it only throws.
class Region_Stop {
public:
    template <class F>
    void Run(F&& f) noexcept {
        try {
            f();
        } catch (const Run_Stop& e) {
            Keep(e.what());
        } catch (const std::exception& e) {
            Keep(std::string(Unexpected_Error_Text) + e.what());
        } catch (...) {
            Keep(std::string(Unexpected_Error_Text) + "unknown exception");
        }
    }
    void Keep(std::string_view text) noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_.load(std::memory_order_relaxed)) return;
        try {
            text_ = std::string(text);
        } catch (...) {
            text_.clear();
        }
        stopped_.store(true, std::memory_order_release);
    }
    bool Stopped() const noexcept { return stopped_.load(std::memory_order_acquire); }
    // Valid once the region has ended.
    const std::string& Text() const noexcept { return text_; }

private:
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::string text_;
};

}  // namespace Korvel

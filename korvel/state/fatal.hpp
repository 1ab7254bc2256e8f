// The one way a run ends on a fatal condition.
//
// STOP_WARNING(text, true), ALLOCATION_ERROR and " Program interrupted" throw
// Run_Stop after their message has been shown. It is caught only by RUN_JOB
// (which closes the run's files, keeping the listing and summary and
// discarding every other file written so far) and by a program's main.
// Nothing else catches it: a routine that needs to clean up uses RAII.
#pragma once

#include <stdexcept>
#include <string>

namespace Korvel {

class Run_Stop : public std::runtime_error {
public:
    explicit Run_Stop(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace Korvel

// The job of a reference probe: the angle constants set, the console kept.
#pragma once

#include <sstream>

#include "strativ/engine/engine.hpp"

struct Probe_Job {
    static constexpr double Pi = 3.141592653589793;
    Strativ::Strativ_Job job;
    std::ostringstream console;
    Probe_Job() {
        job.console = &console;
        Strativ::STACK_MODEL& m = job.model;
        m.pi = Pi, m.pi2 = 2 * Pi, m.deg2rad = Pi / 180, m.rad2deg = 180 / Pi;
    }
};

// The console pair-distribution program: pairwell [code [calc|calcp|new]].
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "pairwell/pairwell_job.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Pairwell::Pairwell_Main(args);
}

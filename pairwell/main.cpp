// The console pair-distribution program: pairwell [code [calc|calcp|new]].
#include <string>
#include <vector>

#include "pairwell/pairwell_job.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Pairwell::Pairwell_Main(args);
}

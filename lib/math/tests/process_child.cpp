// Child program of the process tests: writes every argument after the first
// into the file named by the first, each as its length, ':' and its bytes on
// a line, so the test sees exactly what arrived and how it was split.
// `process_child <file> --find <name>` writes instead where it would start
// <name> from, `process_child <file> --start <name>` the message of its
// start of <name>, and `process_child <file> --data` its suite data folder,
// so the tests see the look-ups from a program placed where they choose.
#include <cstdio>
#include <cstring>
#include <string>

#include "math/process.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 3;
    if (argc == 4 && std::strcmp(argv[2], "--find") == 0) {
        std::fputs(LTCX_Process::Find_Program(argv[3]).c_str(), out);
    } else if (argc == 4 && std::strcmp(argv[2], "--start") == 0) {
        // Never waits: a program found after all runs on its own, and the
        // test waits only for this child.
        const auto r = LTCX_Process::Start_Program({argv[3]}, LTCX_Process::Wait_Mode::No_Wait);
        std::fputs(r.started ? "started" : r.message.c_str(), out);
    } else if (argc == 3 && std::strcmp(argv[2], "--data") == 0) {
        std::fputs(LTCX_Process::Suite_Data_Folder().c_str(), out);
    } else {
        for (int k = 2; k < argc; ++k) std::fprintf(out, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    }
    return std::fclose(out) == 0 ? 0 : 4;
}

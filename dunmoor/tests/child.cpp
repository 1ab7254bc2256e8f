// Stand-in for the plotter in the tests: writes plotter_record.txt in the
// folder it runs in, every argument as its length, ':' and its bytes on a
// line. The record is written under another name and renamed, so a test
// polling for it never reads half of it. With DUNMOOR_CHILD_HOLD set to a
// path it first waits until that file exists (a plotter that stays open
// until the test lets it go; two minutes at most, so it never hangs).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    if (const char* hold = std::getenv("DUNMOOR_CHILD_HOLD"))
        for (int k = 0; k < 6000 && !std::filesystem::exists(hold); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::FILE* rec = std::fopen("plotter_record.part", "wb");
    if (!rec) return 3;
    for (int k = 1; k < argc; ++k) std::fprintf(rec, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    if (std::fclose(rec) != 0) return 4;
    return std::rename("plotter_record.part", "plotter_record.txt") == 0 ? 0 : 5;
}

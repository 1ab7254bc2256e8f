// Stand-in for valdris and VESTA in the tests: writes child_record.txt in
// the folder it runs in (that folder, then every argument as its length,
// ':' and its bytes on a line) and, unless CHILD_NO_OUTPUT is set, code.bvs
// for the code before a last argument "dummy" (as valdris is started).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    // Started without waiting, it is still running when the caller goes on:
    // with CHILD_HOLD set to a path it waits until that file exists (two
    // minutes at most, so it never hangs).
    if (const char* hold = std::getenv("CHILD_HOLD"))
        for (int k = 0; k < 6000 && !std::filesystem::exists(hold); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::FILE* rec = std::fopen("child_record.txt", "wb");
    if (!rec) return 3;
    std::fprintf(rec, "cwd:%s\n", std::filesystem::current_path().string().c_str());
    for (int k = 1; k < argc; ++k) std::fprintf(rec, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    if (std::fclose(rec) != 0) return 4;
    if (argc < 2 || std::getenv("CHILD_NO_OUTPUT")) return 0;
    const bool dummy = argc > 2 && std::strcmp(argv[argc - 1], "dummy") == 0;
    std::FILE* out = std::fopen((std::string(argv[dummy ? argc - 2 : 1]) + ".bvs").c_str(), "wb");
    if (!out) return 5;
    std::fputs(" => valdris stand-in listing\n", out);
    return std::fclose(out) == 0 ? 0 : 6;
}

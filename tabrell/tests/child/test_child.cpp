// Stand-in for the refinement program in the editor's tests: writes its
// arguments and working folder into "child_args.txt" of that folder and
// appends a comment line to the control file named by its first argument.
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    char here[4096];
    if (!::getcwd(here, sizeof here)) return 3;
    std::FILE* out = std::fopen("child_args.txt", "wb");
    if (!out) return 4;
    std::fprintf(out, "folder=%s\n", here);
    for (int k = 1; k < argc; ++k) std::fprintf(out, "arg=%s\n", argv[k]);
    std::fclose(out);
    if (argc > 1) {
        std::FILE* kvc = std::fopen((std::string(argv[1]) + ".kvc").c_str(), "ab");
        if (!kvc) return 5;
        std::fputs("! rewritten by the run\n", kvc);
        std::fclose(kvc);
    }
    return 0;
}

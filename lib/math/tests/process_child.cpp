// Child program of the process tests: writes every argument after the first
// into the file named by the first, each as its length, ':' and its bytes on
// a line, so the test sees exactly what arrived and how it was split.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 3;
    for (int k = 2; k < argc; ++k) std::fprintf(out, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    return std::fclose(out) == 0 ? 0 : 4;
}

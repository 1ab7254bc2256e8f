// Stand-in for quillane in the tests: writes child_record.txt in the folder
// it runs in (that folder, then every argument as its length, ':' and its
// bytes on a line) and, unless CHILD_NO_OUTPUT is set, the .out file named
// by line 3 of code.red from its seventh column on, as quillane does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::FILE* rec = std::fopen("child_record.txt", "wb");
    if (!rec) return 3;
    std::fprintf(rec, "cwd:%s\n", std::filesystem::current_path().string().c_str());
    for (int k = 1; k < argc; ++k) std::fprintf(rec, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    if (std::fclose(rec) != 0) return 4;
    if (argc < 2 || std::getenv("CHILD_NO_OUTPUT")) return 0;
    std::string code = argv[1];
    std::ifstream red(code + ".red");
    std::string line;
    for (int k = 0; k < 3 && std::getline(red, line); ++k)
        if (k == 2) {
            line = line.size() > 6 ? line.substr(6) : std::string();
            line.erase(0, line.find_first_not_of(' '));
            line.erase(line.find_last_not_of(" \r") + 1);
            code = line;
        }
    std::FILE* out = std::fopen((code + ".out").c_str(), "wb");
    if (!out) return 5;
    std::fputs(" => quillane stand-in output\n", out);
    return std::fclose(out) == 0 ? 0 : 6;
}

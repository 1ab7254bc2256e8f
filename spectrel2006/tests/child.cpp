// Stand-in for the programs the plotter starts, in the tests: writes
// child_record.txt in the folder it runs in (that folder, then every
// argument as its length, ':' and its bytes on a line). Started with
// "calcp" last it writes the G(r) profile file of the structure file named
// before it (five points, no pairs files). CHILD_EXIT sets its exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // Written under another name first, so a test that waits for the record
    // never reads half of it.
    std::FILE* rec = std::fopen("child_record.tmp", "wb");
    if (!rec) return 3;
    std::fprintf(rec, "cwd:%s\n", fs::current_path().string().c_str());
    for (int k = 1; k < argc; ++k) std::fprintf(rec, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    if (std::fclose(rec) != 0) return 4;
    std::error_code ec;
    fs::rename("child_record.tmp", "child_record.txt", ec);
    if (ec) return 5;
    if (argc > 2 && std::strcmp(argv[argc - 1], "calcp") == 0) {
        std::ofstream gr(fs::path(argv[argc - 2]).replace_extension(".prf"));
        gr << "Calculated G(r)\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n"
              "# Number of points in the file: 5\n#\n#    R        Gobs       Sigma      Gcalc\n";
        for (int i = 1; i <= 5; ++i) gr << "  " << 0.5 * i << "  " << 0.1 * i << "  0.02  " << 0.11 * i << "\n";
    }
    if (const char* code = std::getenv("CHILD_EXIT")) return std::atoi(code);
    return 0;
}

// Stand-in for the refinement program in the tests: writes child_record.txt
// in the folder it runs in (that folder, then every argument as its length,
// ':' and its bytes on a line), copies every file of the folder named by
// CHILD_RESULTS there (the results of a series) and marks the control file
// named by its third argument as refined.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::FILE* rec = std::fopen("child_record.txt", "wb");
    if (!rec) return 3;
    std::fprintf(rec, "cwd:%s\n", fs::current_path().string().c_str());
    for (int k = 1; k < argc; ++k) std::fprintf(rec, "%zu:%s\n", std::strlen(argv[k]), argv[k]);
    if (std::fclose(rec) != 0) return 4;
    if (const char* from = std::getenv("CHILD_RESULTS")) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(from, ec))
            fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
    if (argc > 2) std::ofstream(std::string(argv[2]) + ".kvc", std::ios::app) << "! refined\n";
    return 0;
}

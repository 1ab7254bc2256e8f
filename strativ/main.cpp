// The console stacking-fault program: strativ [file.stvx | file.cif n thickness].
#include <string>
#include <vector>

#include "strativ/strativ_job.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Strativ::STRATIV_MAIN(args);
}

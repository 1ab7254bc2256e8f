/*
 * Prepares threading from argv first, then returns the reduction's result as the exit code.
 */
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "quillane/quillane.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Quillane::QUILLANE_MAIN(args);
}

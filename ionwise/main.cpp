/*
 * Hands the words after the program's name to IONWISE_MAIN and returns its exit status.
 */
#include <string>
#include <vector>

#include "ionwise/ionwise.hpp"
#include "math/threads.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Ionwise::IONWISE_MAIN(args);
}

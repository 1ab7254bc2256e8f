/*
 * Prepares the threads, then hands Magport the command-line words after the program's name.
 */
#include <string>
#include <vector>

#include "magport/magport.hpp"
#include "math/threads.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Magport::MAGPORT_MAIN(args);
}

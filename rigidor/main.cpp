/*
 * Passes the command-line words, without the program name, to Rigidor and returns its status.
 */
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "rigidor/rigidor.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Rigidor::RIGIDOR_MAIN(args);
}

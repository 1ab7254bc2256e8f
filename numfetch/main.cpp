/*
 * Hands argv to Prepare_Threads, then returns Numfetch_Main's status for the arguments after
 * argv[0].
 */
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "numfetch/numfetch.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    Numfetch::Numfetch_State st;
    return Numfetch::Numfetch_Main(st, std::vector<std::string>(argv + 1, argv + argc));
}

#include <string>
#include <vector>

#include "ionwise/ionwise.hpp"
#include "math/threads.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    Ionwise::Ionwise_State st;
    return Ionwise::Run_Ionwise(st, args);
}

#include <string>
#include <vector>

#include "magport/magport.hpp"
#include "math/threads.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    Magport::Magport_State st;
    return Magport::Run_Magport(st, args);
}

#include <string>
#include <vector>

#include "ionwise/ionwise.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Ionwise::Ionwise_State st;
    return Ionwise::Run_Ionwise(st, args);
}

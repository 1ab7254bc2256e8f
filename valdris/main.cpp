/*
 * Passes the command-line arguments, without the program name, to Run_Valdris.
 */
#include <string>
#include <vector>

#include "valdris/valdris_state.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Valdris::Valdris_State st;
    return Valdris::Run_Valdris(st, args);
}

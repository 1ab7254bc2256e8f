// vectrix: the propagation-vector search from satellite peak positions.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "vectrix/vectrix.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool wait = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--version") return std::puts("Vectrix (version 1.0)"), 0;
        if (a == "--help") return std::puts("usage: vectrix [--no-wait] [code | file.sat]"), 0;
        if (a == "--no-wait") wait = false;
        else args.push_back(a);
    }
    auto s = std::make_unique<Vectrix::Vectrix_State>();
    s->console = &std::cout;
    s->console_in = &std::cin;
    return Vectrix::Vectrix_Main(args, *s, wait);
}

// magsgi [--no-wait]: the console menu on the magnetic space-group database.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "magsgi/magsgi.hpp"

int main(int argc, char** argv) {
    auto s = std::make_unique<Magsgi::Magsgi_State>();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::puts("Magsgi (version 0.01)");
            return 0;
        }
        if (a == "--no-wait") {
            s->no_wait = true;
        } else {
            std::puts("usage: magsgi [--no-wait]");
            return a == "--help" ? 0 : 1;
        }
    }
    s->in = &std::cin;
    s->out = &std::cout;
    s->clear_screen = isatty(fileno(stdout)) != 0;
    return Magsgi::Magsgi_Main(*s);
}

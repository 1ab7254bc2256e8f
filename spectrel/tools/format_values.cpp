// Writes the shortest text of each value given on the command line, one a
// line, for the reference check of the value formatter.
#include <cstdio>
#include <cstdlib>

#include "spectrel/spectrel.hpp"

int main(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const float x = std::strtof(argv[k], nullptr);
        std::printf("%s %s %d\n", argv[k], Spectrel::transf_variable_text_formate(x).c_str(),
                    Spectrel::determ_format(x, 4));
    }
    return 0;
}

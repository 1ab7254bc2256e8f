// The console Fourier program: fourier [--no-wait] [input[.inp] [listing[.fout]]].
#include <string>
#include <vector>

#include "fourier/fourier_job.hpp"
#include "math/threads.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Fourier::FOURIER_MAIN(args);
}

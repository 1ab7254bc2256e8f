// The console structure optimiser: thermova [--no-wait] [code[.lcf]].
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "thermova/thermova_job.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Thermova::THERMOVA_MAIN(args);
}

// kv2k: the console build of the refinement program.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "math/threads.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        auto job = std::make_unique<Korvel::Job_State>();
        // The hooks must be in place before KV2K_MAIN starts, because its prompts and pauses read
        // replies through them without a check.
        job->run.hooks = std::make_unique<Korvel::Console_Hooks>(std::cout, std::cin);
        return Korvel::KV2K_MAIN(*job, args, std::cout);
    } catch (const std::exception& e) {
        // An exception that gets this far ends with exit code 1, the same as a failed job.
        std::cerr << " => kv2k: " << e.what() << '\n';
        return 1;
    }
}

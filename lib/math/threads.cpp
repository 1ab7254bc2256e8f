#include "math/threads.hpp"

#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace LTCX_Threads {

int Usable_Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int Threads_For(long work) {
    const long n = work / Min_Parallel_Work;
    return int(std::clamp<long>(n, 1, omp_get_max_threads()));
}

void Prepare_Threads(char** argv) {
    // The GNU runtime reads OMP_WAIT_POLICY once, while the program is being
    // loaded, before main: a program without it starts itself again with it
    // (the same program, arguments and environment; a failed start only
    // leaves the runtime's default).
    if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "passive", 0);
        if (argv != nullptr && argv[0] != nullptr) execv("/proc/self/exe", argv);
    }
    const char* user = std::getenv("OMP_NUM_THREADS");
    if (user == nullptr || *user == '\0') omp_set_num_threads(Usable_Processors());
}

}  // namespace LTCX_Threads

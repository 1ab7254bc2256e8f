// Threads on a shared machine.
//
// Every program's main calls Prepare_Threads(argv) first: unless the user set
// OMP_NUM_THREADS, a run uses as many threads as the processors the system
// lets the process use; unless the user set OMP_WAIT_POLICY, a thread that
// waits at the end of a parallel region sleeps instead of spinning, so a run
// beside other work does not burn the processors the one late thread needs.
// A parallel region pays for its threads only above some work: regions give
// `if (work >= Min_Parallel_Work)` and `num_threads(Threads_For(work))` with
// the work counted in simple operations (one multiply-add, one compare).
#pragma once

namespace LTCX_Threads {

// Serial work (simple operations) that one more thread must have to pay for
// waking it: on a loaded machine a region with all threads costs some 0.3 ms
// against a few microseconds on an idle one, about 250,000 operations.
inline constexpr long Min_Parallel_Work = 250000;

// The processors this process may run on (its affinity mask), at least 1.
int Usable_Processors();

// The threads a region of `work` operations pays for: at most the threads of
// the run, at least 1.
int Threads_For(long work);

// Sets the thread count and wait policy the user left open (see above);
// `argv` is main's, to start the program again with the wait policy.
void Prepare_Threads(char** argv);

}  // namespace LTCX_Threads

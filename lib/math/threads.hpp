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
//
// With the count Prepare_Threads chose, a region also takes no more threads
// than the processors free now: on a machine whose processors are all busy
// each of our threads would get a slice of one, and every barrier would wait
// for the thread the scheduler left out. A count the user set
// (OMP_NUM_THREADS) or a caller asked for (Set_Threads, omp_set_num_threads)
// is never cut; results do not depend on the thread count either way.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>

namespace LTCX_Threads {

// Serial work (simple operations) that one more thread must have to pay for
// waking it: on a loaded machine a region with all threads costs some 0.3 ms
// against a few microseconds on an idle one, about 250,000 operations.
inline constexpr long Min_Parallel_Work = 250000;

// How often the free processors are read again (a read of /proc/loadavg,
// some microseconds): often enough to follow the machine during a run.
inline constexpr long Free_Reading_Interval_Ms = 50;

// The processors this process may run on (its affinity mask), at least 1.
int Usable_Processors();
// The machine's memory in bytes (INT64_MAX when the system does not say):
// the most a run's arrays can take.
std::int64_t Physical_Memory();
// The memory the process may still take: the machine's, or less where a
// limit of the process (its address space, its data), the memory the
// system has available now (MemAvailable), or the limit of its control
// group or of any group above it (a job's and a step's of a batch system,
// a slice), less what it holds already, is below that. A size beyond it is
// refused where it is read, not at some allocation far from the file.
std::int64_t Usable_Memory();

// The same with the limit it comes from, for a message: "the control group
// /sys/fs/cgroup/memory/job_12 (memory.limit_in_bytes)", "the memory the
// system has available (MemAvailable)", "the machine's memory"...
struct Memory_Room {
    std::int64_t bytes = INT64_MAX;
    std::string limit;
};
Memory_Room Usable_Memory_Room();

// The room the control groups leave (the smallest limit less use of the
// process's group and of every group above it, cgroup v1 and v2; in v2 the
// hard limit memory.max and the mark memory.high above which the system
// holds the group back), from the texts of /proc/self/cgroup and
// /proc/self/mountinfo, the folders of the mounts read below `root` ("" for
// the system's own; a test's planted tree else); bytes INT64_MAX where no
// group sets a limit. The groups are the process's as it sees them: in a
// control-group namespace of its own (unshare --cgroup) its group's path is
// the namespace's, and a mount whose root lies above the namespace's root
// ("/../..") hides the names between, found by the group whose cgroup.procs
// lists this process. Use is counted without the group's inactive file
// cache, which the system gives back before it refuses memory.
Memory_Room Control_Group_Room(std::string_view cgroup_text, std::string_view mountinfo_text,
                               std::string_view root = "");

// MemAvailable of /proc/meminfo's text, in bytes; -1 when it has none.
std::int64_t Available_From_Meminfo(std::string_view meminfo_text);

// The threads a region of `work` operations pays for: one per
// Min_Parallel_Work, at most the threads of the run, at least 1; with the
// count Prepare_Threads chose, at most the processors free now.
int Threads_For(long work);

// For a region that runs between regions of the whole team (those of a
// refinement cycle): 1 below Min_Parallel_Work, else every thread
// Threads_For would give the largest work. Never a part of the team: in the
// GNU runtime a region of fewer threads than the last ends the others, and
// the next whole region starts them again (some 20 microseconds a thread).
int Whole_Team_For(long work);

// Sets the thread count and wait policy the user left open (see above);
// `argv` is main's, to start the program again with the wait policy.
void Prepare_Threads(char** argv);

// The run's thread count chosen by the caller: `n` threads (at least 1),
// never cut by the machine's load.
void Set_Threads(int n);

// What the machine's load looks like now: its processors and the tasks ready
// to run (running or waiting for a processor), the asking thread included;
// `runnable` below 1 when it could not be read.
struct Machine_Load {
    int processors = 1;
    int runnable = 0;
};

// The load in the text of /proc/loadavg ("0.52 0.58 0.59 3/1234 5678": 3
// tasks ready now); `runnable` 0 when the text is not of that form.
Machine_Load Load_From_Text(std::string_view text, int processors);

// The processors the other ready tasks leave free, at least 1; all of them
// when the load is unknown.
int Free_Processors(const Machine_Load& load);

// Where the load is read: by default the machine's (/proc/loadavg); tests
// give their own. Setting it forgets the last reading.
using Load_Source = Machine_Load (*)();
void Set_Load_Source(Load_Source source);  // nullptr: the machine's

}  // namespace LTCX_Threads

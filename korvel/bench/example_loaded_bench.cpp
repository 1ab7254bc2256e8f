// The bundled example's whole run, as the README runs it (the kv2k program
// beside this benchmark, on fresh copies of the example's control file and
// pattern from examples/), with the program's default thread choice against
// the same run on one thread, in the same benchmark. BM_Example_Loaded runs
// them while as many busy-looping processes as processors run beside them,
// BM_Example_Unloaded without. The counter
// `ratio` is the default run's time over the one-thread run's (the two in
// turn first), `load_1min` the machine's load average as the runs began.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "math/process.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/threads.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const Job = "corundum_xray";

// Busy-looping processes, one per processor, beside the runs. Each is a
// child of this benchmark that loops and nothing else: it dies with the
// benchmark (parent-death signal), ends by itself after two minutes
// (alarm), and is killed and reaped when the load goes out of scope.
class Busy_Load {
public:
    explicit Busy_Load(int n) {
        const pid_t parent = getpid();
        for (int i = 0; i < n; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(0);   // the benchmark ended before the signal was set
                alarm(120);
                volatile unsigned long x = 0;
                for (;;) x = x + 1;
            }
            if (pid > 0) children.push_back(pid);
        }
    }
    ~Busy_Load() {
        for (const pid_t pid : children) kill(pid, SIGKILL);
        for (const pid_t pid : children) waitpid(pid, nullptr, 0);
    }
    Busy_Load(const Busy_Load&) = delete;
    Busy_Load& operator=(const Busy_Load&) = delete;

private:
    std::vector<pid_t> children;
};

// One run of kv2k on fresh copies of the job's control file and pattern (the
// rest of examples/ is other programs' examples); its time in seconds, or a
// negative time when the files are missing or the run did not end well.
double Run_Example(const fs::path& kv2k, const fs::path& examples, const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* ext : {".kvc", ".dat"}) {
        const std::string name = std::string(Job) + ext;
        std::error_code ec;
        fs::copy_file(examples / name, folder / name, ec);
        if (ec) return -1.0;
    }
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    const auto t0 = Clock::now();
    const auto r = LTCX_Process::Start_Program({kv2k.string(), Job}, LTCX_Process::Wait_Mode::Wait, "screen.txt");
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    fs::current_path(here);
    return r.exited && r.exit_code == 0 ? s : -1.0;
}

void Example_Ratio(benchmark::State& state, bool loaded) {
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path kv2k = self.parent_path() / "kv2k";
    const fs::path examples = fs::path(KORVEL_SOURCE_ROOT) / "examples";
    const fs::path folder = LTCX_Testing::Scratch_Path("korvel_example_loaded_bench");
    if (!fs::exists(kv2k)) {
        state.SkipWithError("kv2k is not built beside the benchmark");
        return;
    }
    // The default choice is the program's own: no thread count, no wait
    // policy in its environment unless this benchmark was given them.
    const char* user_threads = std::getenv("OMP_NUM_THREADS");
    const std::string kept = user_threads ? user_threads : "";
    const auto run_default = [&] {
        if (user_threads) setenv("OMP_NUM_THREADS", kept.c_str(), 1);
        else unsetenv("OMP_NUM_THREADS");
        return Run_Example(kv2k, examples, folder);
    };
    const auto run_one = [&] {
        setenv("OMP_NUM_THREADS", "1", 1);
        return Run_Example(kv2k, examples, folder);
    };
    double t_default = 0.0, t_one = 0.0, machine_load = 0.0;
    {
        std::unique_ptr<Busy_Load> load;
        if (loaded) {
            load = std::make_unique<Busy_Load>(LTCX_Threads::Usable_Processors());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the loops spread over the processors
        }
        getloadavg(&machine_load, 1);
        bool default_first = true;
        for (auto _ : state) {
            // The two runs in turn first, so neither gains from its place.
            double d = 0.0, o = 0.0;
            if (default_first) d = run_default(), o = run_one();
            else o = run_one(), d = run_default();
            default_first = !default_first;
            if (d < 0 || o < 0) {
                state.SkipWithError("kv2k failed on the example, or its files are missing");
                break;
            }
            t_default += d;
            t_one += o;
            state.SetIterationTime(d + o);
        }
    }
    if (user_threads) setenv("OMP_NUM_THREADS", kept.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
    fs::remove_all(folder);
    const double n = double(state.iterations());
    if (n > 0 && t_one > 0) {
        state.counters["default_s"] = t_default / n;
        state.counters["one_thread_s"] = t_one / n;
        state.counters["ratio"] = t_default / t_one;
        state.counters["load_1min"] = machine_load;
    }
}

void BM_Example_Loaded(benchmark::State& state) { Example_Ratio(state, true); }
void BM_Example_Unloaded(benchmark::State& state) { Example_Ratio(state, false); }

BENCHMARK(BM_Example_Loaded)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Example_Unloaded)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

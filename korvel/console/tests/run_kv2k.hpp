// kv2k run in the process as a user runs it, its input closed, with a tap
// on the output step: the refined parameters and calculated profiles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <omp.h>

#include "console/kv2k_main.hpp"
#include "console/tests/examples.hpp"
#include "math/fixed_text.hpp"
#include "run/run_job.hpp"
#include "state/code_numbering.hpp"
#include "state/console_hooks.hpp"
#include "state/entry_points.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

// Two threads for the test's runs, the count before restored after: the
// parallel passes stay in the test without a crowd of waiting threads.
struct Two_Threads {
    int before = omp_get_max_threads();
    Two_Threads() { omp_set_num_threads(2); }
    ~Two_Threads() { omp_set_num_threads(before); }
    Two_Threads(const Two_Threads&) = delete;
    Two_Threads& operator=(const Two_Threads&) = delete;
};

struct Parameter {
    double value = 0.0, sigma = 0.0;
};

// What a run leaves: exit code, console, the refined parameters by name and
// the calculated profile of each pattern as the output step left it.
struct Run_Result {
    int exit = -1;
    std::string console;
    std::map<std::string, Parameter> params;
    std::vector<std::vector<float>> ycalc;
    // The calculated values (F2 or flipping ratios) of the integrated
    // reflections of pattern 1, in the order the intensity files list them.
    std::vector<float> ratios;
    int converged_at = 0;   // the cycle of convergence, 0 when not reached
};

// The console build's hooks with a stop request from the second cycle on,
// as the plotter's stop file gives it.
class Stop_Request_Hooks : public Console_Hooks {
public:
    using Console_Hooks::Console_Hooks;
    void Check_Stop_Request(Job_State& job, int& cycle) override {
        if (cycle >= 2) STOP_WARNING(job, "KORVEL INTERRUPTED", true);
    }
};

// A fresh job as kv2k's main makes it, its console `console`, its replies
// from `input` (an empty stream: standard input closed), the default
// routines bound (a test may rebind some before the run).
inline std::unique_ptr<Job_State> Console_Job(std::ostream& console, std::istream& input) {
    auto job = std::make_unique<Job_State>();
    job->run.hooks = std::make_unique<Console_Hooks>(console, input);
    Bind_Default_Routines(*job);
    return job;
}

// `data` names the data file when the control file does not (the single
// pattern layout).
inline Run_Result Run_Kv2k(const std::string& code, bool stop_request = false, const std::string& data = "") {
    Run_Result r;
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;   // standard input closed: every reply fails
    if (stop_request) job->run.hooks = std::make_unique<Stop_Request_Hooks>(console, closed_input);
    else job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    // A tap on the output step: the parameters and profiles it writes.
    Bind_Default_Routines(*job);
    auto exput = job->entry_points.EXPUT;
    job->entry_points.EXPUT = [&r, exput](Job_State& j, int nphases) {
        exput(j, nphases);
        const auto& pa = j.work.param;
        for (int n = 1; n <= j.codes.NUM_LSQ_PARAMS; ++n)
            r.params[std::string(LTCX_Text::Trimmed(pa.NAMPAR(std::size_t(n - 1))))] = {pa.VALX(std::size_t(n)),
                                                                                    pa.SVALX(std::size_t(n))};
        const auto& yc = j.work.point.YC;
        for (int n = 1; n <= j.dims.NumPATT; ++n) {
            const int npts = j.setup.pattern[std::size_t(n - 1)].NPTS;
            const float* p = yc.data.data() + yc.extent[0] * std::size_t(n - 1);
            r.ycalc.emplace_back(p, p + npts);
        }
        int nref = 0;
        for (int ph = 1; ph <= j.kvc.Nph; ++ph) nref += j.int_data.At(1, ph).Nref;
        for (int i = 1; i <= nref; ++i) r.ratios.push_back(j.work.refl.FF(std::size_t(j.dims.MaxREFLX - i), 0));
    };
    std::vector<std::string> args{code};
    if (!data.empty()) args.push_back(data);
    r.exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
    r.console = console.str();
    const std::string mark = "Convergence reached at this CYCLE !!!!: CYCLE No.";
    const std::size_t at = r.console.find(mark);
    if (at != std::string::npos) r.converged_at = std::stoi(r.console.substr(at + mark.size(), 8));
    return r;
}

// A failed run: exit 1, its reason on the console, no convergence claimed,
// the user's earlier profile and control files exactly as they were; cycles
// that stopped leave the values they reached in .new, and say so.
inline Run_Result Expect_Failed_Run(const std::string& code, const std::string& data, const std::string& reason) {
    Write_File(code + ".prf", "profile of an earlier run\n");
    const std::string kvc = Read_File(code + ".kvc");
    Run_Result r = Run_Kv2k(code, false, data);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Contains(r.console, reason)) << r.console;
    EXPECT_FALSE(Contains(r.console, "Convergence reached"));
    EXPECT_EQ(Read_File(code + ".prf"), "profile of an earlier run\n");
    EXPECT_EQ(Read_File(code + ".kvc"), kvc);
    EXPECT_FALSE(std::filesystem::exists(code + ".kvc.old"));
    EXPECT_EQ(std::filesystem::exists(code + ".new"), Contains(r.console, "the values the cycles reached are saved in"));
    return r;
}

// Every refined value known to the simulation and within 3 sigma of it.
inline void Expect_Near_Truth(const Run_Result& r, const std::map<std::string, double>& truth) {
    for (const auto& [name, p] : r.params) {
        SCOPED_TRACE(name);
        const auto t = truth.find(name);
        ASSERT_NE(t, truth.end()) << "a refined parameter the simulation does not know";
        EXPECT_GT(p.sigma, 0.0);
        EXPECT_LE(std::fabs(p.value - t->second), 3.0 * p.sigma)
            << p.value << " +- " << p.sigma << ", simulated " << t->second;
    }
}

// The values a pattern was simulated with, by parameter name, from a file
// of "name value" lines (a line from '#' on a comment).
inline std::map<std::string, double> Simulated_Values(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::map<std::string, double> values;
    std::string line, name;
    double v = 0.0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        if (!line.empty() && line[0] != '#' && s >> name >> v) values[name] = v;
    }
    return values;
}

// Every refined value within 3 sigma of the value the patterns were
// simulated with, and the last global Chi2 of the console in [low, high].
inline void Expect_Simulated_Values(const Run_Result& r, const std::map<std::string, double>& truth, double low,
                                    double high) {
    EXPECT_EQ(r.params.size(), truth.size());
    Expect_Near_Truth(r, truth);
    const std::string chi_mark = "Global user-weigthed Chi2 (Bragg contrib.):";
    const std::size_t at = r.console.rfind(chi_mark);
    ASSERT_NE(at, std::string::npos);
    const double chi2 = std::stod(r.console.substr(at + chi_mark.size(), 14));
    EXPECT_GE(chi2, low);
    EXPECT_LE(chi2, high);
}

// The files of the tests' data folder whose names start with one of
// `prefixes`, copied into the working folder.
inline void Copy_Test_Data(std::initializer_list<std::string_view> prefixes) {
    for (const auto& e : std::filesystem::directory_iterator(KORVEL_TEST_DATA)) {
        const std::string name = e.path().filename().string();
        for (const std::string_view p : prefixes)
            if (name.rfind(p, 0) == 0) {
                std::filesystem::copy_file(e.path(), name);
                break;
            }
    }
}

// The control file with NCY (the first field of the line after its heading)
// set to `ncy`, in the field's width.
inline std::string With_Ncy(const std::string& kvc, int ncy) {
    const std::size_t head = kvc.find("\n!NCY");
    EXPECT_NE(head, std::string::npos);
    const std::size_t line = kvc.find('\n', head + 1) + 1;
    const std::size_t end = kvc.find_first_not_of(' ', line);
    const std::size_t field_end = kvc.find(' ', end);
    std::string value = std::to_string(ncy);
    value.insert(0, std::max<std::ptrdiff_t>(0, std::ptrdiff_t(field_end - line) - std::ptrdiff_t(value.size())), ' ');
    return kvc.substr(0, line) + value + kvc.substr(field_end);
}

// The last global Chi2 the console showed.
inline double Last_Chi2(const Run_Result& r) {
    const std::string mark = "Global user-weigthed Chi2 (Bragg contrib.):";
    const std::size_t at = r.console.rfind(mark);
    EXPECT_NE(at, std::string::npos) << r.console;
    return at == std::string::npos ? 0.0 : std::stod(r.console.substr(at + mark.size(), 14));
}

}  // namespace Korvel::Testing

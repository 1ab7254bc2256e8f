// The set-up tests' small job with room for the reflections of the
// data-file and reflection tests, and the fixtures of tests/data at hand.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include "data/data.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

struct Data_Job : Setup_Job {
    explicit Data_Job(int max_point = 5000, int max_reflx = 20000) : Setup_Job(max_point) {
        job.dims.MaxREFLX = max_reflx;
        ALLOCATE_WORK_ARRAYS(job);
    }
    Data_Pattern& D(int n = 1) { return job.data.pattern[std::size_t(n - 1)]; }
    float X(int i, int n = 1) { return job.work.point.TXV(std::size_t(i - 1), std::size_t(n - 1)); }
    float Y(int i, int n = 1) { return job.work.point.Y(std::size_t(i - 1), std::size_t(n - 1)); }
    float V(int i, int n = 1) { return job.work.point.VAR(std::size_t(i - 1), std::size_t(n - 1)); }
    // Pattern n reads `name` (name and extension split as the control file does).
    void Data_File(int n, const std::string& name, int instr) {
        const std::size_t dot = name.rfind('.');
        job.shell.CODEFIL[std::size_t(n)] = dot == std::string::npos ? name : name.substr(0, dot);
        job.shell.DATA_EXT[std::size_t(n)] = dot == std::string::npos ? "" : name.substr(dot);
        P(n).Ins = instr;
    }
    static void Copy_Fixture(const std::string& name, const std::string& as) {
        std::filesystem::copy_file(std::filesystem::path(KORVEL_TEST_DATA) / name, as,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Reads pattern n; the text of the stop, or empty when the reading ends normally.
    std::string Read(int n = 1) {
        try {
            READ_PATTERN_DATA(job, n);
        } catch (const Run_Stop& e) {
            return e.what();
        }
        return {};
    }
    std::string Messages() const {
        std::string all;
        for (const auto& l : hooks->lines) all += l + "\n";
        return all;
    }
};

inline bool Near_Rel(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(std::fabs(b), 1.0e-30); }

}  // namespace Korvel::Testing

// Fixtures of the strativ tests: the model file, edited copies of it, and a
// job read from text with its console captured.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "strativ/strativ_job.hpp"

namespace Strativ_Test {

inline std::string Fixture_Path(const std::string& name) {
    return std::string(KORVEL_TEST_DATA) + "/" + name;
}
inline std::string Sfc_Data_Path() { return std::string(KORVEL_TEST_DATA) + "/../../../data/data.sfc"; }

inline std::string Read_Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Clay() { return Read_Text(Fixture_Path("clay.stvx")); }

// The text with the first `from` replaced by `to` (which must be there).
inline std::string Edit(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture has no " + from);
    return text.replace(at, from.size(), to);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

struct Read_Job {
    std::unique_ptr<Strativ::Strativ_Job> job = std::make_unique<Strativ::Strativ_Job>();
    std::ostringstream console;
    bool ok = false;
    explicit Read_Job(const std::string& text) {
        job->console = &console;
        job->model.pi = 3.141592653589793, job->model.pi2 = 6.283185307179586;
        job->model.deg2rad = 0.017453292519943295, job->model.rad2deg = 57.29577951308232;
        ok = Strativ::READ_INPUT_LINES(*job, "test.stvx", Lines(text));
    }
    Strativ::Strativ_Job& operator*() { return *job; }
    Strativ::Strativ_Job* operator->() { return job.get(); }
};

}  // namespace Strativ_Test

// A run of Valdris in a fresh working folder holding copies of fixtures.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "valdris/valdris_state.hpp"
#include "math/tests/process_scratch.hpp"

namespace Valdris_Test {

// The current folder belongs to the whole process, so relative names in a test resolve here for as
// long as the object lives.
class Work_Dir {
public:
    explicit Work_Dir(const std::string& name) : old_(std::filesystem::current_path()) {
        dir_ = LTCX_Testing::Process_Scratch() / ("valdris_" + name);
        // Clears what an interrupted run left under the same name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~Work_Dir() {
        // Leave the folder first: some platforms refuse to remove the current one.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // An empty "as" keeps the fixture's name. A subfolder named in it must already exist.
    void Copy(const std::string& fixture, const std::string& as = {}) const {
        std::filesystem::copy_file(std::filesystem::path(KORVEL_TEST_DATA) / fixture, dir_ / (as.empty() ? fixture : as),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
};

// Binary mode keeps line ends as written. A file that cannot be opened reads as an empty string.
inline std::string Read_File(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Run_Result {
    int status = -1;
    std::string console;
    std::string input_left;
};

// Each call starts from a new state. input_left is the first line the run did not read: "left" if
// it never waited, empty if it took that line.
inline Run_Result Run_Valdris_In(std::vector<std::string> args, const std::string& input = {}) {
    Valdris::Valdris_State st;
    std::ostringstream console;
    std::istringstream in(input);
    st.Console = &console;
    st.Input = &in;
    Run_Result r;
    r.status = Valdris::Run_Valdris(st, args);
    r.console = console.str();
    std::getline(in, r.input_left);
    return r;
}

}  // namespace Valdris_Test

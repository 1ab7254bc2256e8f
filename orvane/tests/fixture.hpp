// What the visualiser's tests share: a scratch folder that is the current
// folder (and HOME) for one test, files written into it, and a visualiser
// on the recording kit whose console lines are kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "orvane/visualiser.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Orvane_Test {

namespace fs = std::filesystem;

class Scratch {
  public:
    explicit Scratch(const std::string& tag) : old_(fs::current_path()) {
        std::random_device rd;
        dir_ = LTCX_Testing::Process_Scratch() / ("orvane_" + tag + "_" + std::to_string(rd()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        const char* home = std::getenv("HOME");
        old_home_ = home ? home : "";
        setenv("HOME", dir_.c_str(), 1);
    }
    ~Scratch() {
        fs::current_path(old_);
        setenv("HOME", old_home_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& Dir() const { return dir_; }
    void Write(const std::string& name, const std::string& text) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
    }

  private:
    fs::path old_, dir_;
    std::string old_home_;
};

struct Session {
    LTCX_UI::Recording_Kit kit;
    Orvane::Visualiser v{kit};
    std::ostringstream console;
    Session() { v.console = &console; }
    void Read_Input(const std::string& name) {
        v.files.Input_File = name;
        Orvane::Read_Input_File(v);
    }
    // Texts of the error boxes shown so far.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const std::string& c : kit.Calls_Named("Show_Message_Box"))
            if (c.find("Error Message") != std::string::npos) out.push_back(c);
        return out;
    }
};

// A cubic primitive crystal of one atom, with the extra lines given.
inline std::string Cubic_LCF(const std::string& extra, float a = 5.0f) {
    std::ostringstream s;
    s << "TITLE cubic test crystal\nCell " << a << " " << a << " " << a << " 90 90 90\nSpgr P m -3 m\n"
      << "Atom Fe1 Fe 0 0 0 0.5 1.0\n"
      << extra;
    return s.str();
}

}  // namespace Orvane_Test

// For the tests that walk a whole window program on the recording kit
// (ui/walk.hpp): each road starts in a fresh copy of the program's files,
// in a folder of its own with a home of its own, with no other program of
// the suite to be found (a command that starts one is told it cannot).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "math/tests/process_scratch.hpp"
#include "ui/walk.hpp"

namespace LTCX_UI_Testing {

// The folder a road runs in, made afresh with copies of `files` and
// current while the object lives; HOME is its "home", and PATH an empty
// folder.
class Road_Folder {
  public:
    // `programs`: the suite's programs the road may start, found on PATH.
    Road_Folder(const std::string& name, const std::vector<std::filesystem::path>& files,
                const std::vector<std::filesystem::path>& programs = {})
        : was_(std::filesystem::current_path()), home_(Env("HOME")), path_(Env("PATH")) {
        namespace fs = std::filesystem;
        folder_ = LTCX_Testing::Scratch_Path("walk_" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "home");
        fs::create_directories(folder_ / "no programs");
        for (const fs::path& f : files) fs::copy_file(f, folder_ / f.filename());
        for (const fs::path& p : programs) fs::create_symlink(p, folder_ / "no programs" / p.filename());
        ::setenv("HOME", (folder_ / "home").c_str(), 1);
        ::setenv("PATH", (folder_ / "no programs").c_str(), 1);
        fs::current_path(folder_);
    }
    ~Road_Folder() {
        std::error_code ec;
        std::filesystem::current_path(was_, ec);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("PATH", path_.c_str(), 1);
    }
    Road_Folder(const Road_Folder&) = delete;
    Road_Folder& operator=(const Road_Folder&) = delete;
    const std::filesystem::path& Path() const { return folder_; }

  private:
    static std::string Env(const char* name) {
        const char* v = std::getenv(name);
        return v ? v : "";
    }
    std::filesystem::path was_, folder_;
    std::string home_, path_;
};

// The walk's faults, one a line, for a test's message.
inline std::string Faults_Of(const LTCX_UI::Walk_Report& r) {
    std::string all;
    for (const std::string& f : r.faults) all += f + "\n";
    return all;
}

// What the walk met and could not judge, on the test's output.
inline void Print_Walk(const LTCX_UI::Walk_Report& r) {
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace LTCX_UI_Testing

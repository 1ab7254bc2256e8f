// A scratch folder for one test of the GUI shell: the current folder and
// HOME (where .korvel_dir and korvel.dim are looked for) while it lives,
// KORVEL unset; everything restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "math/tests/process_scratch.hpp"

namespace Korvel::Testing {

// Binary mode keeps line ends as they are, so a test compares the exact bytes.
inline std::string Read_File(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write_File(const std::filesystem::path& p, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(p, std::ios::binary) << text;
}

class Env_Value {
public:
    // Only the pointer to the name is kept, so it must outlive the object, as a string literal
    // does. An empty before_ means the variable was unset, which differs from set but empty.
    explicit Env_Value(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) before_ = v;
    }
    ~Env_Value() {
        if (before_) setenv(name_, before_->c_str(), 1);
        else unsetenv(name_);
    }
    Env_Value(const Env_Value&) = delete;
    Env_Value& operator=(const Env_Value&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

class Gui_Folder {
public:
    explicit Gui_Folder(const std::string& tag) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the path, so tests with the same tag do not share a folder.
        root =
            LTCX_Testing::Process_Scratch() / ("wkv2k_" + tag + "_" + std::string(info ? info->name() : "x"));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "home");
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(root);
        setenv("HOME", (root / "home").c_str(), 1);
        unsetenv("KORVEL");
    }
    ~Gui_Folder() {
        std::error_code ec;
        // The folder is left before it is removed. The error codes keep the destructor from
        // throwing; the two variables are restored after this body, when the members are
        // destroyed.
        std::filesystem::current_path(before_, ec);
        std::filesystem::remove_all(root, ec);
    }
    Gui_Folder(const Gui_Folder&) = delete;
    Gui_Folder& operator=(const Gui_Folder&) = delete;

    std::filesystem::path root;
    std::string Dir() const { return root.string() + "/"; }
    void Write(const std::string& name, const std::string& text = "x\n") const { Write_File(root / name, text); }
    bool Has(const std::string& name) const { return std::filesystem::exists(root / name); }

private:
    std::filesystem::path before_;
    // Members are initialised before the constructor's body runs, so these capture HOME and KORVEL
    // before the body changes them.
    Env_Value home_{"HOME"}, korvel_{"KORVEL"};
};

// A copy of a bundled example in `dir` with the live-plot value Ls2 of
// pattern 1 set (the seventh value of the output-flags line).
inline void Copy_Example(const std::string& name, const std::filesystem::path& dir, int ls2) {
    const std::filesystem::path src = std::filesystem::path(KORVEL_SOURCE_ROOT) / "examples";
    std::filesystem::copy_file(src / (name + ".dat"), dir / (name + ".dat"),
                               std::filesystem::copy_options::overwrite_existing);
    std::istringstream in(Read_File(src / (name + ".kvc")));
    std::string out, line;
    bool flags_next = false;
    while (std::getline(in, line)) {
        if (flags_next) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string x; words >> x;) w.push_back(x);
            // at() throws when the line has fewer than seven values, so an unsuitable example
            // fails loudly.
            w.at(6) = std::to_string(ls2);
            line.clear();
            // Values are right-aligned in four columns, and longer ones still get one blank before
            // them: "12" becomes "  12" and "-1234" becomes " -1234".
            for (const auto& x : w) line += std::string(x.size() < 4 ? 4 - x.size() : 1, ' ') + x;
            flags_next = false;
        }
        // Tested after the replacement above, so the flag acts on the line that follows the
        // heading.
        if (line.rfind("!Ipr", 0) == 0) flags_next = true;
        out += line + '\n';
    }
    Write_File(dir / (name + ".kvc"), out);
}

}  // namespace Korvel::Testing

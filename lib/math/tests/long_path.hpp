// A scratch folder whose path is `length` characters long (200 unless told
// otherwise), as deep as a user's beamtime folder under
// Documents or a network share often lies: made empty under the temporary
// folder and removed with everything in it at the end. Tests give readers
// and programs files in it, so a message that cuts its file name, or a
// program that cuts a path, shows.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "math/tests/process_scratch.hpp"

namespace LTCX_Testing {

class Deep_Folder {
  public:
    explicit Deep_Folder(const std::string& tag, std::size_t length = 200) {
        namespace fs = std::filesystem;
        static int counter = 0;
        top_ = LTCX_Testing::Scratch_Path("korvel_deep_" + tag + "_" + std::to_string(counter++));
        fs::remove_all(top_);
        fs::path p = top_;
        // Whole steps while more than one step is missing, then one last
        // folder of what remains (a separator and at least one character);
        // a temporary folder deeper than `length` already is deep enough.
        const std::string step = "a-beamtime-folder-under-documents";
        std::size_t missing = length > p.string().size() ? length - p.string().size() : 0;
        while (missing > step.size() + 2) {
            p /= step;
            missing -= step.size() + 1;
        }
        if (missing >= 2) p /= std::string(missing - 1, 'd');
        fs::create_directories(p);
        path_ = p.string();
    }
    ~Deep_Folder() {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }
    Deep_Folder(const Deep_Folder&) = delete;
    Deep_Folder& operator=(const Deep_Folder&) = delete;

    // The folder, without a separator at its end.
    const std::string& Path() const { return path_; }
    // The full name of a file in it.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file in it; returns its full name.
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string f = File(name);
        std::ofstream(f, std::ios::binary) << content;
        return f;
    }

  private:
    std::filesystem::path top_;
    std::string path_;
};

}  // namespace LTCX_Testing

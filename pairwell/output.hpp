// The opening and closing checks every result file of the program shares.
#pragma once

#include <string>

#include "math/files.hpp"

namespace Pairwell {

inline bool Opened(const LTCX_Files::Output_File& file, const std::string& name, std::string& message) {
    if (!file) message = "Error opening the file: " + name;
    return bool(file);
}

// Complete files only: a failed write leaves the old file as it was.
inline bool Committed(LTCX_Files::Output_File& file, const std::string& name, std::string& message) {
    if (file.Commit()) return true;
    message = "Error writing the file: " + name + " " + file.Error();
    return false;
}

}  // namespace Pairwell

// The opening and closing checks every result file of the program shares.
#pragma once

#include <string>

#include "math/files.hpp"

namespace Pairwell {

// The file by its whole path and the system's reason.
inline bool Opened(const LTCX_Files::Output_File& file, const std::string&, std::string& message) {
    if (!file) message = "Error opening the file: " + file.Path_And_Reason();
    return bool(file);
}

// Complete files only: a failed write leaves the old file as it was.
inline bool Committed(LTCX_Files::Output_File& file, const std::string&, std::string& message) {
    if (file.Commit()) return true;
    message = "Error writing the file: " + file.Path_And_Reason();
    return false;
}

}  // namespace Pairwell

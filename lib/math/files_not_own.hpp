// What stands at a name that a save in the user's name must not write over.
#pragma once

#include <filesystem>
#include <string>

namespace LTCX_Files {

// What stands at `path` that a save in the user's name must not write over
// nor follow: "another user's file", "a link of another user's", "a link to
// another user's file", "a folder", "a named pipe", "a link to a folder",
// ... (nothing is opened, nothing read). Empty when nothing is there, or
// the user's own plain file, or the user's own link to one (or to nothing).
std::string Not_Own_At(const std::filesystem::path& path);

}  // namespace LTCX_Files

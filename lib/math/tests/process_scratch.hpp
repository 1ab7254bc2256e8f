// The scratch folder of a test, benchmark or fuzz process: made anew by
// mkdtemp under the system's temporary folder on first use, so never one an
// earlier process left (a folder named by the process number is found again
// by a later process given the same number, with that run's files in it),
// and removed with everything in it when the process ends normally. A test's
// own folders and files are made inside it; a test removes its own at its
// end where a later test of the process must not see them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "math/files.hpp"

namespace LTCX_Testing {

// Named after the program (quillane_test_Ab12Cd), so that what a run that
// was killed left behind shows whose it is.
inline const std::filesystem::path& Process_Scratch() {
    static const LTCX_Files::Scratch_Folder folder(program_invocation_short_name);
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no scratch folder can be made in the temporary folder\n");
        std::abort();
    }
    return folder.Path();
}

// `name` inside the process's scratch folder; nothing is made.
inline std::filesystem::path Scratch_Path(std::string_view name) {
    return Process_Scratch() / std::string(name);
}

}  // namespace LTCX_Testing

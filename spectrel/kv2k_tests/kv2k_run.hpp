// kv2k run in the test's process on a copy of the bundled corundum example
// whose control file the test has edited.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Spectrel::Testing {

// The example's control file, for the test to edit.
inline std::string Corundum_Control_File() {
    const std::filesystem::path ex = Korvel::Testing::Examples_Folder();
    std::filesystem::copy_file(ex / "corundum_xray.dat", "corundum_xray.dat",
                               std::filesystem::copy_options::overwrite_existing);
    return Korvel::Testing::Read_File((ex / "corundum_xray.kvc").string());
}

// Writes the control file and runs kv2k on it in the current folder: its
// exit code, the console text in `console_text`.
inline int Run_Corundum(const std::string& kvc, Korvel::Job_State& job, std::string& console_text) {
    Korvel::Testing::Write_File("corundum_xray.kvc", kvc);
    std::ostringstream console;
    std::istringstream closed;
    job.run.hooks = std::make_unique<Korvel::Console_Hooks>(console, closed);
    const int code = Korvel::KV2K_MAIN(job, std::vector<std::string>{"corundum_xray"}, console,
                                       Korvel::Kv2k_Options{"LIN", true});
    console_text = console.str();
    return code;
}

}  // namespace Spectrel::Testing

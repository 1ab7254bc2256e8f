// kv2k's writer on every control file of the tree, as it wrote them when the
// list of tests/data/written/ was made.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control_file/control_file.hpp"
#include "control_file/tests/kvc_test_support.hpp"
#include "control_file/tests/tree_control_files.hpp"
#include "math/free_format.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"

namespace Korvel {
namespace {

// Read as `kv2k <code>` reads it (its data file named after it), written as
// the end of a run writes it back; none when the reading stops.
std::optional<std::string> Read_And_Written(const std::filesystem::path& file, bool phase_lines_kept) {
    auto job = std::make_unique<Job_State>();
    Testing::Record_Messages(*job);
    if (phase_lines_kept) Testing::Keep_Phase_Lines(*job);
    const std::string code = file.stem().string();
    job->shell.CODEFIL[0] = code;
    job->shell.CODEFIL[1] = code;
    LTCX_String_Utilities::FindFMT_State.code = 0;
    std::ifstream in(file, std::ios::binary);
    try {
        Read_Kvc_Stream(*job, in, file.filename().string());
    } catch (const Run_Stop&) {
        return std::nullopt;   // as kv2k's run driver ends it
    }
    if (LTCX_String_Utilities::FindFMT_State.code != 0 || job->run.RUN_ERROR || !job->run.pending.empty())
        return std::nullopt;
    std::ostringstream out;
    Write_Kvc_Lines(*job, out);
    return std::move(out).str();
}

// A fixture of the pattern's lines holds phase blocks that only its tests'
// fake reads (their lines kept as they stand): read so when the phase
// readers refuse them.
std::optional<std::string> Kv2k_Writes(const std::filesystem::path& file) {
    if (auto written = Read_And_Written(file, false)) return written;
    return Read_And_Written(file, true);
}

TEST(Tree_Control_Files, Kv2kWritesEveryOneAsBefore) { Testing::Expect_Written_As_Listed(0, "kv2k", Kv2k_Writes); }

}  // namespace
}  // namespace Korvel

// Any bytes as a control file, read whole as kv2k reads it (the head, the
// patterns, every phase with its atoms, profile and restraints, the closing
// blocks): the reader must end with its error record or with the tables
// filled, never crash or hang, and whatever it accepts must be written again
// without fault and read back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "control_file/control_file.hpp"
#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "math/free_format.hpp"
#include "state/fatal.hpp"
#include "state/run_state.hpp"

using namespace Korvel;

namespace {

// Reads the text from the state a run starts from: the tables reset and the
// shell's names as the command line gives them (the job's code and its data
// file), so that nothing an earlier input read (a data file's name) leads
// this one elsewhere. True when the reader accepted it; `stopped` when it
// ended the run as kv2k's driver sees it (a stop with its message shown).
bool Read(Job_State& job, const std::string& text, bool& stopped) {
    stopped = false;
    Korvel_Fuzz::Reset(job);
    const std::string base = (Korvel_Fuzz::Scratch() / "fuzz").string();
    job.shell = Shell_State(int(job.shell.CODEFIL.size()) - 1);
    job.shell.CODEFIL[0] = base;
    job.shell.CODEFIL[1] = base;
    job.shell.DATA_EXT[1] = ".dat";
    std::istringstream in(text);
    // Named in the scratch folder, beside the job's data file: the reader
    // looks for the data files the control file lists in its own folder.
    static const std::string name = (Korvel_Fuzz::Scratch() / "fuzz.kvc").string();
    try {
        Read_Kvc_Stream(job, in, name);
    } catch (const Run_Stop&) {
        stopped = true;
        Korvel_Fuzz::Check(!job.run.stop_text.empty(), "a stop without its message");
        return false;
    }
    return LTCX_String_Utilities::FindFMT_State.code == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One job state for every input, each reading started afresh.
    static Job_State* job = [] {
        const auto& dir = Korvel_Fuzz::Scratch();
        Korvel_Fuzz::Use_Small_Dimension_File(dir, Korvel_Fuzz::Control_File_Dimensions);
        Job_State* j = Korvel_Fuzz::Small_Job(Korvel_Fuzz::Control_File_Dimensions).release();
        // The job's own data file (named in Read): the writer names it in the
        // pattern list, and the reader wants every listed data file to exist.
        std::ofstream((dir / "fuzz").string() + ".dat") << "";
        Korvel_Fuzz::Write_Named_Data_Files(dir);
        return j;
    }();
    const Korvel_Fuzz::Input_End end{*job};
    bool stopped = false;
    if (!Read(*job, std::string(reinterpret_cast<const char*>(data), size), stopped)) {
        Korvel_Fuzz::Check(stopped || LTCX_String_Utilities::FindFMT_State.report_count != 0,
                           "an error without its message");
        return 0;
    }
    std::ostringstream out;
    Write_Kvc_Lines(*job, out);
    Korvel_Fuzz::Check(bool(out), "the control file is written");
    const std::string written = out.str();
    Korvel_Fuzz::Check(Read(*job, written, stopped), "a written control file reads back");
    return 0;
}

// Any bytes as a control file: the reader must end with its error record or
// with the tables filled, never crash or hang, and whatever it accepts must
// be written again without fault and read back. The phase blocks are taken
// line by line up to "!END-PHASE" (their own target reads them); the blocks
// after the last phase (limits, search and calculation blocks, restraints)
// are read and written by the program's own routines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "math/free_format.hpp"

using namespace Korvel;

namespace {

std::vector<std::vector<std::string>> phase_lines;   // [phase - 1]

// Reads the text from the state a run starts from: the tables reset and the
// shell's names as the command line gives them (the job's code and its data
// file), so that nothing an earlier input read (a data file's name) leads
// this one elsewhere. True when the reader accepted it.
bool Read(Job_State& job, const std::string& text) {
    phase_lines.clear();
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
    Read_Kvc_Stream(job, in, name);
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
        Kvc_Sections& s = j->kvc_sections;
        s.READ_KVC_PHASE = [](Job_State&, Kvc_Lines& in, int phase) {
            phase_lines.resize(std::max(phase_lines.size(), std::size_t(phase)));
            std::string line;
            while (in.Raw(line)) {
                phase_lines[std::size_t(phase - 1)].push_back(line);
                if (line.rfind("!END-PHASE", 0) == 0) break;
            }
        };
        s.READ_KVC_ATOMS = s.READ_KVC_PROFILE = s.READ_KVC_SOFT_CONSTRAINTS = [](Job_State&, Kvc_Lines&, int) {};
        s.WRITE_KVC_PHASE = [](Job_State&, std::ostream& out, int phase) {
            if (std::size_t(phase) <= phase_lines.size())
                for (const std::string& l : phase_lines[std::size_t(phase - 1)]) out << l << '\n';
        };
        return j;
    }();
    const Korvel_Fuzz::Input_End end{*job};
    if (!Read(*job, std::string(reinterpret_cast<const char*>(data), size))) {
        Korvel_Fuzz::Check(LTCX_String_Utilities::FindFMT_State.report_count != 0, "an error without its message");
        return 0;
    }
    std::ostringstream out;
    Write_Kvc_Lines(*job, out);
    Korvel_Fuzz::Check(bool(out), "the control file is written");
    const std::string written = out.str();
    Korvel_Fuzz::Check(Read(*job, written), "a written control file reads back");
    return 0;
}

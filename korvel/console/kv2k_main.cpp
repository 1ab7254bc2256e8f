#include "console/kv2k_main.hpp"

#include <ostream>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "run/job_state.hpp"
#include "run/run_job.hpp"

namespace Korvel {

namespace {

const char* const Usage =
    "Usage: kv2k <control file>[.kvc] [data file]\n"
    "       kv2k --help | --version\n"
    "Runs the refinement job of the control file (with the data file of\n"
    "pattern 1; .dat when it has no extension).\n";

std::string Unquoted(std::string name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
}

// Position of the extension's point, or npos when the name has none.
std::size_t Extension_Dot(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t sep = name.find_last_of("/\\");
    return dot != std::string::npos && (sep == std::string::npos || dot > sep) ? dot : std::string::npos;
}

// The job code: the name without a ".kvc" extension (any letter case).
std::string Job_Code(std::string name) {
    name = Unquoted(std::move(name));
    const std::size_t dot = Extension_Dot(name);
    if (dot != std::string::npos && LTCX_String_Utilities::L_Case(name.substr(dot)) == ".kvc") name.resize(dot);
    return name;
}

}  // namespace

int KV2K_MAIN(Job_State& job, std::span<const std::string> args, std::ostream& out) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << Usage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "kv2k (Korvel.2k) 6.30\n";
        return 0;
    }
    if (args.empty() || args.size() > 2 || args[0].empty() || args[0][0] == '-') {
        out << Usage;
        return 2;
    }
    job.shell.CODEFIL[0] = Job_Code(args[0]);
    job.shell.CODEFIL[1].clear();
    job.shell.DATA_EXT[1].clear();
    if (args.size() == 2) {
        const std::string data = Unquoted(args[1]);
        const std::size_t dot = Extension_Dot(data);
        job.shell.CODEFIL[1] = data.substr(0, dot);
        job.shell.DATA_EXT[1] = dot == std::string::npos ? ".dat" : data.substr(dot, 6);
    }
    job.shell.SEQ_MODE = 0;
    job.shell.SEQ_COUNT = 0;
    return RUN_JOB(job, 0) == Run_Status::finished ? 0 : 1;
}

}  // namespace Korvel

#include "run/run_job.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "control_file/control_file.hpp"
#include "cycle/cycle.hpp"
#include "exports/export_writers.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "output/output.hpp"
#include "run/banner.hpp"
#include "search/search.hpp"
#include "setup/setup.hpp"
#include "state/code_numbering.hpp"
#include "state/entry_points.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pending.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Trimmed;

Entry_Points Default_Entry_Points() {
    Entry_Points e;
    e.READ_KVC = [](Job_State& job, std::optional<int> flag) { READ_KVC(job, flag); };
    e.WRITE_OUT = [](Job_State& job) { WRITE_OUT(job); };
    e.ITER = [](Job_State& job, int& abort, int nref) { ITER(job, abort, nref); };
    e.EXPUT = [](Job_State& job, int nphases) { EXPUT(job, nphases); };
    e.SIMULATED_ANNEALING = [](Job_State& job, int pattern, int nre) { SIMULATED_ANNEALING(job, pattern, nre); };
    e.MONTECARLO_SEARCH = [](Job_State& job, int pattern) { MONTECARLO_SEARCH(job, pattern); };
    Export_Writers& x = e.exports;
    x.WRITE_SIMPLE_CIF = WRITE_SIMPLE_CIF, x.WRITE_CIF_REPORT = WRITE_CIF_REPORT, x.WRITE_POWDER_CIF = WRITE_POWDER_CIF;
    x.WRITE_MCIF = WRITE_MCIF, x.WRITE_VESTA_FILE = WRITE_VESTA_FILE, x.WRITE_ATM_FILE = WRITE_ATM_FILE;
    x.WRITE_OUTSIDE_PROGRAM_INPUTS = WRITE_OUTSIDE_PROGRAM_INPUTS;
    x.Is_Cif_Report = Is_Cif_Report;
    return e;
}

namespace {

void To_Listing_And_Summary(Job_State& job, const std::string& line) {
    for (int channel : {7, 8}) job.run.files.Out(channel) << line << '\n';
}

void Stop_On_Run_Error(Job_State& job) {
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

// A step that reached a routine not built yet ends the run there: the steps
// after it would work on tables nobody filled.
void Stop_On_Pending(Job_State& job) {
    if (!job.run.pending.empty()) STOP_WARNING(job, Pending_Message(job), true);
}

void Stop_On_Reading_Error(Job_State& job, const char* heading) {
    WRITE_MESSAGE(job, heading);
    for (int i = 0; i < FindFMT_State.report_count && i < int(FindFMT_State.report.size()); ++i)
        WRITE_MESSAGE(job, FindFMT_State.report[std::size_t(i)]);
    STOP_WARNING(job, " Program interrupted", true);
}

// What an earlier run of the process may have left behind: nothing of it
// reaches this run.
void Start_Afresh(Job_State& job) {
    Run_State& run = job.run;
    run.RUN_ERROR = false;
    run.RUN_ERROR_TEXT.clear();
    run.RUN_FILE_NAME.clear();
    run.RUN_FILE_CHANNEL = 0;
    run.PATTERN_SUFFIX_ON = false;
    run.PATTERN_SUFFIX.clear();
    run.HKL_FALLBACK_USED = 0;
    run.EXTINCTION_WARNING = false;
    run.EXTINCTION_WARNING_TEXT.clear();
    run.pending.clear();
    run.unwritten.clear();
    run.stop_text.clear();
    job.kvc_places.Start({});
    run.GLOBAL_CHI2 = 0.0f;
    run.files.Clear_Written();
    FindFMT_State = LTCX_String_Utilities::FindFMT_State_Type{};
}


// `refining` is set once the set-up has ended: a stop after it comes from
// the refinement (a divergence, an impossible cell) or the output, and is
// not the place of any one value.
void Run_Steps(Job_State& job, int mode, std::optional<int> flag, bool& refining) {
    const Entry_Points& entry = job.entry_points;
    std::string date, time;

    WRITE_CPU_TIME(job, 1);                                  // 1
    OPEN_RUN_FILE(job, mode == 1 ? -1 : 1, 0, 1);             // 2
    Stop_On_Run_Error(job);
    OPEN_RUN_FILE(job, 2, 0, 1);                              // 3
    Stop_On_Run_Error(job);

    To_Listing_And_Summary(job, "");                          // 4
    To_Listing_And_Summary(job, "");
    for (std::string_view line : Program_Banner()) To_Listing_And_Summary(job, std::string(line));
    To_Listing_And_Summary(job, "");
    To_Listing_And_Summary(job, "");

    DATE_TIME_TEXT(job, date, time);                          // 5
    To_Listing_And_Summary(job, job.run.RUN_DATE_TEXT);
    To_Listing_And_Summary(job, "");

    const std::string start = " => START Date:" + Date_Slashes(job.run.DATE_VALUES) + "  Time => " +
                              Time_Colons(job.run.DATE_VALUES);   // 6
    WRITE_MESSAGE(job, " ");
    WRITE_MESSAGE(job, start);

    To_Listing_And_Summary(job, " => KVC file code: " + std::string(Trimmed(job.shell.CODEFIL[0])));  // 7

    int abort = 0;                                            // 8
    WRITE_MESSAGE(job, " => Reading control file *.KVC ...");

    entry.READ_KVC(job, flag);                                // 9
    Stop_On_Pending(job);
    Stop_On_Run_Error(job);                                   // 10
    if (FindFMT_State.code != 0) Stop_On_Reading_Error(job, " Error reading the KVC file:");  // 11

    if (job.dims.NumPATT > 1) OPEN_RUN_FILE(job, 1000, 0, 1);  // 12

    entry.WRITE_OUT(job);                                     // 13
    Stop_On_Pending(job);
    Stop_On_Run_Error(job);                                   // 14
    if (FindFMT_State.code > 0)                               // 15
        Stop_On_Reading_Error(job, " Error during treating the content of the KVC file:");
    refining = true;

    switch (std::abs(job.kvc.Cry)) {                          // 16
        case 3: entry.SIMULATED_ANNEALING(job, 1, job.kvc.Nre); break;
        case 2: entry.MONTECARLO_SEARCH(job, 1); break;
        default: entry.ITER(job, abort, job.codes.NUM_LSQ_PARAMS); break;
    }
    Stop_On_Pending(job);

    // Cycles that ended abnormally (a singular matrix, a divergence) leave
    // no results to write: the run fails, so its exit code says so and the
    // user's earlier profile and control files stay as they were.
    if (abort == 1) {
        WRITE_REACHED_VALUES(job);
        STOP_WARNING(job, " => The least-squares cycles ended abnormally: no results written", true);
    }
    entry.EXPUT(job, NPHT);                                   // 17
    Stop_On_Pending(job);

    if (job.run.EXTINCTION_WARNING) WRITE_MESSAGE(job, job.run.EXTINCTION_WARNING_TEXT);  // 18

    WRITE_CPU_TIME(job, 2);                                   // 19

    DATE_TIME_TEXT(job, date, time);                          // 20
    To_Listing_And_Summary(job, "");
    To_Listing_And_Summary(job, " => Run finished at: " + job.run.RUN_DATE_TEXT);

    WRITE_MESSAGE(job, " ");                                  // 21
    WRITE_MESSAGE(job, " => END   Date:" + Date_Slashes(job.run.DATE_VALUES) + "  Time => " +
                           Time_Colons(job.run.DATE_VALUES));
}

}  // namespace

namespace {

// The listing and summary end with the reason (and the job's control file
// for a stop of the refinement); every other file written by the run is
// discarded, so the user's earlier ones stay as they were.
Run_Status Fail(Job_State& job, const std::string& text, const std::vector<int>& shell_channels, bool refining) {
    // The data the refinement fitted are named too: a fit that a damaged
    // point sends away is told by its data file as much as by its job.
    const std::string job_file = refining ? job.kvc_places.File_Place() : std::string();
    const std::string data_files = refining ? job.kvc_places.Data_Files_Place() : std::string();
    if (!job_file.empty()) WRITE_MESSAGE(job, job_file);
    if (!data_files.empty()) WRITE_MESSAGE(job, data_files);
    for (int channel : {7, 8})
        if (job.run.files.Is_Open(channel)) {
            job.run.files.Out(channel) << Message_Channel_Line(text) << '\n';
            if (!job_file.empty()) job.run.files.Out(channel) << Message_Channel_Line(job_file) << '\n';
            if (!data_files.empty()) job.run.files.Out(channel) << Message_Channel_Line(data_files) << '\n';
        }
    job.run.stop_text = text;
    // The listing and summary hold the reason: put in place even now, and
    // said when they cannot be.
    for (int channel : {7, 8})
        if (job.run.files.Is_Open(channel) &&
            std::find(shell_channels.begin(), shell_channels.end(), channel) == shell_channels.end()) {
            const std::string name = job.run.files.Find(channel)->Name();
            if (!job.run.files.Close(channel, true))
                WRITE_MESSAGE(job, " => Error writing file: " + LTCX_Files::Whole_Path(name) + " (" +
                                       job.run.files.Close_Reason() + ")");
        }
    job.run.files.Close_All_Except(shell_channels, false);
    return Run_Status::failed;
}

}  // namespace

Run_Status RUN_JOB(Job_State& job, int mode, std::optional<int> flag) {
    Bind_Default_Routines(job);
    Start_Afresh(job);
    // One run of a job at a time: a second one would write the same files and
    // keep the other's control file as the start. It is refused before it
    // opens anything.
    const std::filesystem::path control = LTCX_Files::To_Path(std::string(Trimmed(job.shell.CODEFIL[0])) + ".kvc");
    std::optional<LTCX_Files::Job_Lock> lock;
    const auto& series = job.run.series_lock;
    if (!series || series->Job_File() != control) {
        lock.emplace(control);
        if (!lock->Held()) {
            job.run.stop_text = " => " + lock->Error();
            job.run.hooks->Stop_Warning(job, job.run.stop_text);
            return Run_Status::failed;
        }
    }
    // Channels the shell opened before the run (a log file) stay open.
    const std::vector<int> shell_channels = job.run.files.Open_Channels();
    bool refining = false;
    try {
        Run_Steps(job, mode, flag, refining);
    } catch (const Run_Stop& stop) {
        return Fail(job, stop.what(), shell_channels, refining);
    } catch (const std::exception& e) {
        // A failure no routine reported (memory refused outside the work
        // arrays, a library exception): shown like a stop, same clean-up.
        const std::string text = std::string(Unexpected_Error_Text) + e.what();
        job.run.hooks->Stop_Warning(job, text);
        return Fail(job, text, shell_channels, refining);
    }
    // The listing and summary are written as the run goes: one the disk
    // refused (full) is found only here, and the run is then no success.
    // Each is named (the listing and the summary both, where a folder turned
    // read-only during the run refuses both).
    for (const std::string& file : job.run.files.Close_All_Except(shell_channels, true))  // 22
        FILE_NOT_WRITTEN(job, " => Error writing file: " + file);
    // A file refused on its way (a full disk, a name the folder cannot
    // hold) while the others were written: the run is no success.
    if (!job.run.unwritten.empty()) {
        job.run.stop_text = job.run.unwritten.front();
        if (job.run.unwritten.size() > 1)
            job.run.stop_text += " (and " + std::to_string(job.run.unwritten.size() - 1) + " more files not written)";
        job.run.hooks->Stop_Warning(job, job.run.stop_text);
        return Run_Status::failed;
    }
    return Run_Status::finished;
}

}  // namespace Korvel

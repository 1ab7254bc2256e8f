// A small job for the korvel_* targets. A job of the program's full size
// takes milliseconds to make or reset (80 pattern slots, 70,000 points, a
// 500 x 500 curvature matrix), far more than reading a fuzz input, so the
// targets keep one job of two pattern slots and small work arrays and reset
// it per input as a run does. The readers bound everything by these
// dimensions, so nothing of what they check is lost.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <omp.h>
#include <unistd.h>

#include "control_file/init_values.hpp"
#include "fuzz_input.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel_Fuzz {

inline constexpr int Job_Patterns = 2;

struct Small_Dimensions {
    int MaxPOINT = 2000, MaxREFLX = 500, MaxPARAM = 60, MaxOVERL = 20;
};

// The control-file readers bound nothing by the point and reflection
// dimensions (only the reset and the allocation touch those arrays), and
// the arrays sized by the pattern count are made again whenever an input
// has another number of patterns than the one before: the control-file
// targets keep them at a few rows.
inline constexpr Small_Dimensions Control_File_Dimensions{100, 50, 60, 20};

// A job with the two pattern slots, its messages recorded, the work arrays
// of `d` allocated, on one thread.
inline std::unique_ptr<Korvel::Job_State> Small_Job(const Small_Dimensions& d = {}) {
    omp_set_num_threads(1);   // a target runs on one core
    auto job = std::make_unique<Korvel::Job_State>(Job_Patterns);
    job->run.hooks = std::make_unique<Korvel::Recording_Hooks>();
    job->dims.MaxPOINT = d.MaxPOINT;
    job->dims.MaxREFLX = d.MaxREFLX;
    job->dims.MaxPARAM = d.MaxPARAM;
    job->dims.MaxOVERL = d.MaxOVERL;
    Korvel::ALLOCATE_WORK_ARRAYS(*job);
    return job;
}

// The job as a new run finds it (the work arrays keep their size).
inline void Reset(Korvel::Job_State& job) {
    Korvel::INIT_ALL_VALUES(job);
    job.run.pending.clear();
}

// What an input left that the next reset would not free (the recorded
// messages, the pending names) goes at its end: libFuzzer runs a leak
// search after every input that allocates more than it frees, and that
// search costs far more than the input.
inline void End_Input(Korvel::Job_State& job) {
    job.run.hooks = std::make_unique<Korvel::Recording_Hooks>();
    job.run.pending.clear();
    job.run.pending.shrink_to_fit();
}

// Calls End_Input when the input's run of the target ends, however it ends.
struct Input_End {
    Korvel::Job_State& job;
    ~Input_End() { End_Input(job); }
};

// The control-file reader takes its dimensions from korvel.dim: one with
// the small dimensions in the target's scratch folder, found through KORVEL
// (the working folder must hold no korvel.dim of its own).
inline void Use_Small_Dimension_File(const std::filesystem::path& dir, const Small_Dimensions& d = {}) {
    std::ofstream(dir / "korvel.dim") << "MaxPOINT = " << d.MaxPOINT << " !\nMaxREFLX = " << d.MaxREFLX
                                      << " !\nMaxPARAM = " << d.MaxPARAM << " !\nMaxOVERL = " << d.MaxOVERL << " !\n";
    ::setenv("KORVEL", dir.string().c_str(), 1);
}

// The files the control files of the corpus name beside them (data files,
// Laue sets, the flux histogram): the reader wants each to exist, and
// refuses a file whose data file is missing before it reads the phases.
inline void Write_Named_Data_Files(const std::filesystem::path& dir) {
    for (const char* name : {"nac.dat", "corundum_xray.dat", "corundum_neutron.dat", "set1.int", "set2.int",
                             "bank1.dat", "nickel.dat", "mnf2.dat", "forsterite.int", "xray.dat", "edx.dat",
                             "flux.his"})
        if (!std::filesystem::exists(dir / name)) std::ofstream(dir / name) << "";
}

// The side files of a run (.shp, .cor, .bac, the temperature and histogram
// files): the job named "fuzz" in the scratch folder, as the command line
// names it, with one pattern whose data file is fuzz.dat.
inline void Name_Job(Korvel::Job_State& job) {
    const std::string base = (Scratch() / "fuzz").string();
    job.shell.CODEFIL[0] = base;
    job.shell.CODEFIL[1] = base;
    job.shell.DATA_EXT[1] = ".dat";
    job.dims.NumPATT = 1;
}

// The one small job of a side-file target, as a new run finds it and
// named by Name_Job (the target still ends each input with Input_End).
inline Korvel::Job_State& Side_File_Job() {
    static Korvel::Job_State* job = Small_Job().release();
    Reset(*job);
    Name_Job(*job);
    return *job;
}

// Writes the input as the file `name` of the scratch folder; its path.
inline std::string Write_Scratch_File(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = Scratch() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Runs a reader as the run driver does: true when it read, false when it
// stopped the run, which it may do only with its message, its files closed.
template <class Read>
bool Run_Reader(Korvel::Job_State& job, Read&& read) {
    job.run.stop_text.clear();
    job.run.RUN_ERROR = false;
    try {
        read();
        return true;
    } catch (const Korvel::Run_Stop&) {
        Check(!job.run.stop_text.empty(), "a stop without its message");
        job.run.files.Close_All(false);
        return false;
    }
}

}  // namespace Korvel_Fuzz

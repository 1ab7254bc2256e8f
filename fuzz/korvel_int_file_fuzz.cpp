// Any bytes as an integrated-intensity file (the first byte chooses the
// phase's kind: propagation vectors, a flipping-ratio phase, a second phase
// after a first one, the cut of sigma): the reader ends normally or with its
// stop, never crashes or hangs, and keeps its reflections inside the
// reflection arrays, the observed ones among them.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "crystal/cell.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string base = (Korvel_Fuzz::Scratch() / "data").string();
    static Job_State* job = [] {
        Job_State* j = Korvel_Fuzz::Small_Job().release();
        j->shell.CODEFIL[0] = base + "_job";   // no reflection file of that name: the .int file is read
        j->shell.CODEFIL[1] = base;
        j->dims.NumPATT = 1;
        j->kvc.Nph = 2;
        for (int p = 0; p < 2; ++p) {
            auto& c = j->crystal.phase[std::size_t(p)];
            LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 7.3f, 9.2f}, {90.0f, 103.5f, 90.0f}, c.Cell);
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(p == 0 ? "P 21/c" : "F m -3 m", c.SpG);
            j->phase.In_Pattern(p + 1, 1).Irf = 4;
        }
        return j;
    }();
    {
        std::ofstream f(base + ".int", std::ios::binary);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    const int choice = data[0];
    const int phase = 1 + choice % 2;
    auto& kvec = job->crystal.phase[std::size_t(phase - 1)].Kvec;
    kvec.clear();
    if ((choice / 2) % 2) kvec = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    job->stfac.phase[std::size_t(phase - 1)].Jbt = (choice / 4) % 2 ? 10 : 0;
    job->phase.In_Pattern(phase, 1).RMub = float((choice / 8) % 4);
    job->phase.In_Pattern(phase, 1).Irf = (choice / 32) % 2 ? -4 : 4;
    job->int_data = Int_Data(job->npatt);
    const Korvel_Fuzz::Input_End end{*job};
    // A second phase follows a first one of a few reflections.
    if (phase == 2) job->int_data.At(1, 1).Nref = choice % 7;
    try {
        READ_INT_FILE(*job, 1, phase);
        const Int_Phase_Data& d = job->int_data.At(1, phase);
        const int before = phase == 2 ? job->int_data.At(1, 1).Nref : 0;
        Korvel_Fuzz::Check(d.Nref >= 0 && before + d.Nref <= job->dims.MaxREFLX, "reflections inside the arrays");
        Korvel_Fuzz::Check(d.Nobs >= 0 && d.Nobs <= d.Nref, "observed reflections among those read");
        Korvel_Fuzz::Check(d.Nobs_main + d.Nobs_sat <= d.Nobs, "main and satellite observations among the observed");
    } catch (const Run_Stop&) {
    }
    job->run.files.Close_All(false);
    return 0;
}

// Any bytes as a raw Laue intensity file (the first byte chooses the
// multiphase column and the propagation-vector column): the reader ends
// normally or with its stop, never crashes or hangs, and keeps its
// observations inside the reflection arrays with data sets and codes it can use.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::filesystem::path& dir = Korvel_Fuzz::Scratch();
    static Job_State* job = [] {
        Job_State* j = Korvel_Fuzz::Small_Job({500, 500, 10, 10}).release();
        j->kvc.Nph = 2;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 21/c", j->crystal.phase[0].SpG);
        Pattern_Entry& p = j->patt.pattern[0];
        p.Uni = 10;
        p.Lambda_min = 0.8f, p.Lambda_max = 2.0f;
        p.Laue_Sets = 1;
        return j;
    }();
    const std::string file = (dir / "laue.dat").string();
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    Pattern_Entry& p = job->patt.pattern[0];
    p.Laue_Files = {file};
    p.Multiphase = data[0] % 2;
    job->phase.phase[0].Nvk = (data[0] / 2) % 2;
    job->int_data = Int_Data(job->npatt);
    const Korvel_Fuzz::Input_End end{*job};
    try {
        READ_LAUE_INTENS(*job, 1, 1);
        const int n = job->int_data.At(1, 1).Nref;
        Korvel_Fuzz::Check(n >= 1 && n <= job->dims.MaxREFLX, "observations inside the arrays");
        for (int slot = job->dims.MaxREFLX; slot > job->dims.MaxREFLX - n; --slot) {
            const int set = job->int_data.laue.Set(1, slot);
            Korvel_Fuzz::Check(set == 1, "the data set of the only file");
            const int c = job->work.refl.Code_ph(std::size_t(slot - 1), 0);
            Korvel_Fuzz::Check(c >= 1 && c <= job->kvc.Nph, "a phase code of the job");
        }
    } catch (const Run_Stop&) {
    }
    return 0;
}

// Any bytes as a diffraction data file of one of the layouts (the first
// byte chooses INSTR 10, 0, 5, 8, 11, then after the reflection file 1, 3,
// 6, 2, 4, -4, 7, 14, 9, 12 and the four files of INSTR 13) or as a
// reflection file: the readers end normally or with their stop, never
// crash or hang, and a pattern read normally holds between 1 and MaxPOINT
// points.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/data.hpp"
#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::filesystem::path& dir = Korvel_Fuzz::Scratch();
    static Job_State* job = Korvel_Fuzz::Small_Job({2000, 2000, 10, 10}).release();
    const std::string base = (dir / "fuzz").string();
    job->shell.CODEFIL[0] = base;
    job->shell.CODEFIL[1] = base;
    const int choice = data[0] % 20;
    static const int instr[20] = {10, 0, 5, 8, 11, 0, 1, 3, 6, 2, 4, -4, 7, 14, 9, 12, 13, 13, 13, 13};
    static const char* const ext[20] = {".dat", ".dat", ".dat", ".dat", ".dat", ".dat", ".dat", ".dat", ".dat", ".dat",
                                        ".dat", ".dat", ".dat", ".dat", ".uxd", ".gsa", ".csv", ".udf", ".jcp", ".xrdml"};
    {
        std::ofstream f(base + (choice == 5 ? "1.hkl" : ext[choice]), std::ios::binary);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    const Korvel_Fuzz::Input_End end{*job};
    try {
        if (choice != 5) {
            job->shell.DATA_EXT[1] = ext[choice];
            job->patt.pattern[0].Ins = instr[choice];
            // Time-of-flight GSAS banks on odd bytes.
            job->patt.pattern[0].Job = choice == 15 && (data[0] / 20) % 2 ? -1 : 0;
            READ_PATTERN_DATA(*job, 1);
            const int n = job->setup.pattern[0].NPTS;
            Korvel_Fuzz::Check(n >= 1 && n <= job->dims.MaxPOINT, "points of a pattern read normally");
        } else {
            Pattern_Entry& p = job->patt.pattern[0];
            p.Uni = 0;
            p.Lambda1 = 1.5406f;
            p.Thmin = 5.0f;
            p.Thmax = 120.0f;
            job->phase.In_Pattern(1, 1).Irf = 1 + data[0] % 3;
            job->phase.phase[0].Nvk = data[0] % 2;
            job->data.NREF(1, 1) = 0;
            READ_REFLECTIONS(*job, 1, job->dims.MaxREFLX, 1);
            Korvel_Fuzz::Check(job->data.NREF(1, 1) <= job->dims.MaxREFLX, "reflections within the arrays");
        }
    } catch (const Run_Stop&) {
    }
    job->run.files.Close_All(false);
    return 0;
}

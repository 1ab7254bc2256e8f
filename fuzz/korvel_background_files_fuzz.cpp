// Any bytes as a background file of a pattern of 40 points: the first byte
// chooses the file. 0 and 1: the background points of fuzz.bac, read by the
// initial background (INITIAL_BACKGROUND) of a pattern with equal steps or
// not; 2 and 3: an additional background profile (READ_ADD_BACK_PROFILES),
// of the two-column layout (Ins 10) or a list of values. Each reading stops
// the run with its message or gives every point a finite background.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

using namespace Korvel;

namespace {

constexpr int Points = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Job_State* job;   // static: the readers' lambdas take it without a capture
    job = &Korvel_Fuzz::Side_File_Job();
    const Korvel_Fuzz::Input_End end{*job};
    Korvel_Fuzz::Input in(data, size);
    const int kind = in.Byte() % 4;
    Pattern_Entry& p = job->patt.pattern[0];
    Setup_Pattern& sp = job->setup.pattern[0];
    sp.NPTS = Points;
    sp.CONST_STEP = kind == 1 ? 0 : 1;
    p.Thmin = 10.0f, p.Step = 0.05f, p.Thmax = 10.0f + 0.05f * (Points - 1);
    const std::span<float> x = Point_Column(job->work.point.TXV, 1, Points);
    for (int i = 0; i < Points; ++i) x[std::size_t(i)] = p.Thmin + p.Step * float(i);
    job->setup.add_back = Add_Back_Profiles{};
    if (kind <= 1) {
        p.Nba = 1, p.Nba_Sign = 1, p.MORE = 0;
        sp.BACK_FROM_FILE = true;
        Korvel_Fuzz::Write_Scratch_File("fuzz.bac", in.Rest());
        if (!Korvel_Fuzz::Run_Reader(*job, [] { INITIAL_BACKGROUND(*job, 1); })) return 0;
        for (const float b : Point_Column(job->work.point.BK, 1, Points))
            Korvel_Fuzz::Check(std::isfinite(b), "a background that is not a number");
        return 0;
    }
    p.Ins = kind == 2 ? 10 : 0;
    p.MORE = 2, p.Nadd_Back = 1;
    p.Back_Profile_Codes[0] = (Korvel_Fuzz::Scratch() / "fuzz_add").string();
    Korvel_Fuzz::Write_Scratch_File("fuzz_add.bac", in.Rest());
    const std::int64_t memory = job->run.ARRAY_MEMORY;
    const bool read = Korvel_Fuzz::Run_Reader(*job, [] { READ_ADD_BACK_PROFILES(*job, 1); });
    job->run.ARRAY_MEMORY = memory;   // the table is made again for the next input
    if (!read) return 0;
    const Add_Back_Profiles& t = job->setup.add_back;
    Korvel_Fuzz::Check(t.max_points == Points && t.max_profiles == 1, "a table of another size");
    for (int i = 1; i <= Points; ++i) Korvel_Fuzz::Check(std::isfinite(t(i, 1, 1)), "a profile value that is not a number");
    return 0;
}

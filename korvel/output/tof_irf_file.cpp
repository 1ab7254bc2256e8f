// TOF_irf_file.irf: the refined peak-shape values of the reflections of
// time-of-flight patterns refined without a resolution file, as a table a
// later run reads back as its resolution file.
#include <algorithm>
#include <cmath>
#include <string>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "output/result_files.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

float Global(const Job_State& job, int g, int n) { return job.globals.value[Pattern_Globals::Index(g, n)]; }

}  // namespace

// Has to run before the bank and end routines, which write to the channel opened here;
// WRITE_TOF_IRF_END closes it after the last marked pattern.
void WRITE_TOF_IRF_HEAD(Job_State& job) {
    // Beside the job, as the run's other files.
    const std::string name =
        Beside_The_Job(job, Tof_Irf_Name);
    Open_Run_Output(job, Tof_Irf_Channel, name);
    job.run.files.Out(Tof_Irf_Channel)
        << "  Instrumental Resolution Parameters for TOF (numerical look-up table)\n"
           "! To be used with function NPROF=9 in Korvel (Res=5)\n";
}

// Starts the section of pattern n, counted from 1. The list keyword carries the word NPOINTS in
// place of a number, because the row count is known only once WRITE_TOF_IRF_END has sorted and
// thinned the rows.
void WRITE_TOF_IRF_BANK(Job_State& job, int n) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    std::ostream& out = job.run.files.Out(Tof_Irf_Channel);
    out << "! ----------------------------------------------------  Bank" << Fmt_I(n, 2) << '\n'
        << "!  Type of profile function: back-to-back expon * pseudo-Voigt\n"
        << "NPROF   9\n"
        << "!       Tof-min(us)       step      Tof-max(us)\n"
        << "TOFRG" << Fmt_F(pf.Thmin, 14, 5) << Fmt_F(pf.Step, 14, 5) << Fmt_F(pf.Thmax, 14, 5) << '\n'
        << "!             Zero        Dtt1              Dtt2\n"
        << "ZD2TOF" << Fmt_F(Global(job, Global_Slot::Zero, n), 14, 5)
        << Fmt_F(Global(job, Global_Slot::Dtt1, n), 14, 5) << Fmt_F(Global(job, Global_Slot::Dtt2, n), 14, 5)
        << '\n'
        << "!     TOF-TWOTH of the bank\n"
        << "TWOTH" << Fmt_F(Global(job, Global_Slot::TOF_2Theta, n), 12, 3) << '\n'
        << "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern "
           "#"
        << Fmt_I(n, 2) << '\n'
        << "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS "
           "below\n";
    // Rows gathered from here on belong to this bank alone.
    job.output.TOF_ROWS.clear();
}

// Only collects a row in TOF_ROWS; nothing reaches the file before WRITE_TOF_IRF_END. Both n and r
// count from 1, and the row keeps the column order of the heading written for the bank, with d
// first because the table is sorted on it.
void WRITE_TOF_IRF_REFLECTION(Job_State& job, int n, int r, float x) {
    const auto& refl = job.work.refl;
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(n - 1);
    const Reflection_Identity id = Unpack_IREFS(refl.IREFS(rr, nn));
    const std::int64_t code = refl.IREFS(rr, nn);
    // A negative code moves the phase up by 8, so an unpacked phase 2 becomes 10. A result outside
    // 1 to NPHT leaves the reflection without a row.
    const int ph = code >= 0 ? id.phase : 8 + id.phase;
    if (ph < 1 || ph > NPHT) return;
    const float d = refl.REFS(rr, 3, nn);
    const bool crossover = Profile_Of(job.phase.In_Pattern(ph, n).Npr).rise_decay == Rise_Decay::Crossover;
    // For a crossover profile the shift is what remains of x after the term linear in d: with Dtt1
    // = 5000, d = 2 and x = 10003 it is 3. Other profiles start from 0.
    float shift = crossover ? x - Global(job, Global_Slot::Dtt1, n) * d : 0.0f;
    // The lowest bit of SPEC_REF marks a reflection with a further shift among the phase
    // parameters, at slot 2 + ICOD; a slot outside 1 to MPAR adds nothing.
    if (refl.SPEC_REF(rr, nn) & 1) {
        const int slot = 2 + refl.ICOD(rr, nn);
        if (slot >= 1 && slot <= MPAR) shift += job.phase_params.value[Phase_Params::Index(ph, slot, n)];
    }
    job.output.TOF_ROWS.push_back({d, refl.HALFG(rr, nn), refl.HALFL(rr, nn), refl.REFS(rr, 4, nn), refl.REFS(rr, 5, nn), shift});
}

// Works in place, so the caller's vector ends up sorted and shortened. Distances are measured from
// the last row kept, not from the neighbour: of 1.0000, 1.0005 and 1.0012 the second is dropped
// and the third stays.
int Tof_Irf_Table(std::vector<std::array<float, 6>>& rows) {
    // Reflections of all phases by increasing d; of d-spacings within 0.001
    // of the last one kept, the first stays.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    // Starting from 0 also drops rows whose d is not above 0.001.
    float last = 0.0f;
    std::size_t kept = 0;
    for (const auto& row : rows)
        if (row[0] - last > 0.001f) {
            // kept never runs ahead of the row being read, so no unread row is overwritten.
            rows[kept++] = row;
            last = row[0];
        }
    rows.resize(kept);
    return int(kept);
}

// Banks must be ended in increasing pattern order, since the file is closed as soon as no later
// pattern is marked. With patterns 1 and 3 marked, the call for 1 leaves the channel open and the
// call for 3 closes it.
void WRITE_TOF_IRF_END(Job_State& job, int n) {
    std::ostream& out = job.run.files.Out(Tof_Irf_Channel);
    auto& rows = job.output.TOF_ROWS;
    const int count = Tof_Irf_Table(rows);
    for (const auto& row : rows) {
        out << Fmt_F(row[0], 12, 5);
        for (int k = 1; k < 6; ++k) out << Fmt_F(row[std::size_t(k)], 14, 5);
        out << '\n';
    }
    out << "NPOINTS" << Fmt_I(count, 6) << "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET\n"
        << "END\n";
    rows.clear();
    // After the last marked pattern the file is complete.
    const auto& marks = job.output.TOF_MARK;
    // marks counts from 0, so index n is already the pattern after this one.
    for (std::size_t k = std::size_t(n); k < marks.size(); ++k)
        if (marks[k]) return;
    CLOSE_RUN_FILE(job, Tof_Irf_Channel);
    // Tested after the close, so that an error raised by closing also stops the run.
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace Korvel

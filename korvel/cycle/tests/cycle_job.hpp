// A small refinement job for the cycle tests: allocated work arrays, one or
// more patterns of equally spaced points, fake routines that record calls.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "run/run_job.hpp"
#include "cycle/cycle.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

// Builds a job in memory that the cycle code can run on without input files: the constructor sizes
// and allocates the arrays, lays out flat patterns, binds the real routines and then replaces some
// with fakes. The fakes for the update, plot, stop request and scene file append a line to
// `calls`, so a test can check which ran and in what order. The accessors take the 1-based numbers
// of the cycle code and turn them into offsets in the flat arrays. Tests add reflections and
// override routines after construction, before the run.
struct Cycle_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Recording_Hooks* hooks = nullptr;
    std::vector<std::string> calls;

    Cycle_Job(int npatt, int npts, int nparam, int maxreflx = 100, int maxparam = 0) {
        Job_State& j = *job;
        hooks = Record_Messages(j);
        j.dims.NumPATT = npatt;
        j.dims.MaxPOINT = npts + 10;   // slots past NPTS, as in a real run
        j.dims.MaxREFLX = maxreflx;
        // With no explicit maxparam the room follows nparam but is at least 2, so a job of no
        // parameters still gets arrays of nonzero size.
        j.dims.MaxPARAM = maxparam > 0 ? maxparam : std::max(nparam, 2);
        j.dims.MaxOVERL = 50;
        // The allocation is handed only the job, so the dimensions above have to be set before it.
        ALLOCATE_WORK_ARRAYS(j);
        // The real routines as a run has them; the fakes below replace some.
        Bind_Default_Routines(j);
        j.codes.NUM_LSQ_PARAMS = nparam;
        // Slot 0 holds the name of the run and slot n that of pattern n, unlike the pattern arrays
        // here, where pattern n is at n - 1.
        j.shell.CODEFIL[0] = "job";
        for (int n = 1; n <= npatt; ++n) {
            auto& pf = j.patt.pattern[std::size_t(n - 1)];
            pf.Job = 0;
            pf.Thmin = 10.0f;
            pf.Step = 0.1f;
            // Thmax is the last point itself: 200 points from 10 in steps of 0.1 end at 29.9.
            pf.Thmax = 10.0f + 0.1f * float(npts - 1);
            pf.Lambda1 = 1.54056f;
            j.setup.pattern[std::size_t(n - 1)].NPTS = npts;
            j.setup.pattern[std::size_t(n - 1)].CONST_STEP = 1;
            j.shell.CODEFIL[std::size_t(n)] = "data" + std::to_string(n);
            j.data.pattern[std::size_t(n - 1)].YMAX = 1.0e30f;
            for (int i = 1; i <= npts; ++i) {
                TXV(i, n) = 10.0f + 0.1f * float(i - 1);
                Y(i, n) = 100.0f;
                // With Y and VAR both 100, a point where YC and BK are zero adds 100^2 / 100 = 100
                // to the S of the fake CALC_SCOR.
                VAR(i, n) = 100.0f;
                j.work.point.IWW(std::size_t(i - 1), std::size_t(n - 1)) = 1;
            }
        }
        for (int i = 0; i < nparam; ++i) j.work.param.NAMPAR(std::size_t(i)) = "Par_" + std::to_string(i + 1);
        auto& r = j.cycle_routines;
        // This and the other recording fakes hold `this`, so the object must stay where it was
        // built; moving it would leave them writing to the old address.
        r.UPDATE_PARAMETERS = [this](Job_State&, int c, int f) {
            calls.push_back("UPDATE " + std::to_string(c) + " " + std::to_string(f));
        };
        r.CALC_SCOR = [](Job_State& jj, int n, int, int) {
            // S = sum (yo - yc - b)^2 / var over the points.
            double s = 0.0;
            // Runs to NPTS, not to the array's extent, which has ten more slots. The sum is kept
            // in double and narrowed only on return.
            for (int i = 1; i <= jj.setup.pattern[std::size_t(n - 1)].NPTS; ++i) {
                const std::size_t k = std::size_t(i - 1) + jj.work.point.Y.extent[0] * std::size_t(n - 1);
                const double d = double(jj.work.point.Y.data[k]) - jj.work.point.YC.data[k] - jj.work.point.BK.data[k];
                s += d * d / jj.work.point.VAR.data[k];
            }
            return float(s);
        };
        r.PLOT_CYCLE = [this](Job_State&, int c) { calls.push_back("PLOT " + std::to_string(c)); };
        r.CHECK_STOP_REQUEST = [this](Job_State&, int& c) { calls.push_back("POLL " + std::to_string(c)); };
        r.GEN_KVW_FILE = [this](Job_State&, int k, int off, std::ostream& out, int mode) {
            calls.push_back("KVW " + std::to_string(k) + " " + std::to_string(off) + " " + std::to_string(mode));
            // The text marks which phases were written to a file and in what order, so a test can
            // tell a phase appended to its host's file from one with a file of its own.
            out << "phase " << k << '\n';
        };
        // One fixed reflection by default: a profile routine giving nothing.
        for (auto* p : {&r.cw_general, &r.cw_nx, &r.cw_pv, &r.tof, &r.edx}) {
            p->width = [](Job_State&, int, int, Width_Result&) {};
            p->profile = [](const Job_State&, int, int, float, int, int, Point_Context&) { return 0.0f; };
        }
    }

    Job_State& operator*() { return *job; }
    // Arrays are stored column by column, one column per pattern, and the stride is the allocated
    // extent, not NPTS. The extent of TXV serves all the point accessors below, so those arrays
    // must share it.
    std::size_t P(int i, int n) const { return std::size_t(i - 1) + job->work.point.TXV.extent[0] * std::size_t(n - 1); }
    float& TXV(int i, int n) { return job->work.point.TXV.data[P(i, n)]; }
    float& Y(int i, int n) { return job->work.point.Y.data[P(i, n)]; }
    float& VAR(int i, int n) { return job->work.point.VAR.data[P(i, n)]; }
    float& YC(int i, int n) { return job->work.point.YC.data[P(i, n)]; }
    float& BK(int i, int n) { return job->work.point.BK.data[P(i, n)]; }
    std::int64_t& KR(int i, int n) { return job->work.point.KR.data[P(i, n)]; }
    float& RJAC(int i, int j) {
        return job->work.lsq.RJAC.data[std::size_t(i - 1) + job->work.lsq.RJAC.extent[0] * std::size_t(j - 1)];
    }
    float& VX(int i) { return job->work.param.VX.data[std::size_t(i - 1)]; }
    float& REFS(int j, int c, int n) {
        const std::size_t R = job->work.refl.MLT.extent[0];
        // Three indices in one: reflection fastest, then one of six columns, then pattern. With R
        // = 100, reflection 1, column 2 of pattern 2 is at 0 + 100 * (1 + 6) = 700.
        return job->work.refl.REFS.data[std::size_t(j - 1) + R * (std::size_t(c - 1) + 6 * std::size_t(n - 1))];
    }
    template <class A>
    auto& Refl(A& arr, int j, int n) {
        // Works for any reflection-by-pattern array whose first extent equals that of MLT,
        // whatever its element type.
        return arr.data[std::size_t(j - 1) + job->work.refl.MLT.extent[0] * std::size_t(n - 1)];
    }
    float& Global(int g, int n) { return job->globals.value[Pattern_Globals::Index(g, n)]; }
    std::int32_t& Global_Number(int g, int n) { return job->globals.number[Pattern_Globals::Index(g, n)]; }

    // Reflection j of phase k in pattern n at `pos` with width `fwhm`.
    void Add_Reflection(int n, int k, float pos, float fwhm) {
        int j = 0;
        // The new reflection goes after those of all phases in the pattern, so add phases in
        // ascending order to keep each one's reflections together, and keep the total within
        // maxreflx.
        for (int q = 1; q <= NPHT; ++q) j += job->data.NREF(q, n);
        ++j;
        ++job->data.NREF(k, n);
        REFS(j, 1, n) = fwhm;
        REFS(j, 2, n) = pos;
        // Each reflection added gets the same indices 1 0 0; a test that needs to tell them apart
        // writes its own codes afterwards.
        Refl(job->work.refl.IREFS, j, n) = Pack_IREFS({1, 0, 0, 0, k});
        // Set again at every call, so a test that wants another Npr must set it after its last
        // reflection.
        job->phase.In_Pattern(k, n).Npr = 7;
        // The reach is Wdt times the width on either side: a reflection at 20 of width 1 covers 16
        // to 24, points 61 to 141.
        job->patt.pattern[std::size_t(n - 1)].Wdt = 4.0f;
    }
};

}  // namespace Korvel::Testing

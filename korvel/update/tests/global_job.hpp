// One pattern's global slots in a scratch job, for the tests of the global
// and background blocks: both files listed, the cycle final.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/code_numbering.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel::Testing {

struct Global_Slots : Setup_Job {
    Update_Cycle uc;
    Global_Slots() {
        job.dims.NumPATT = 1;
        job.kvc.NCY = 1;
        job.kvc.R_gl = 1.0f;
        job.codes.NUM_LSQ_PARAMS = 20;
        uc.list_flag = uc.summary_flag = true;
        uc.cycle = 1;
        uc.recorded.assign(std::size_t(job.dims.MaxPARAM) + 1, 0);
        uc.method_label.assign(1, "L.S.");
    }
    float& V(int k) { return job.globals.value[Pattern_Globals::Index(k, 1)]; }
    float& C(int k) { return job.globals.code[Pattern_Globals::Index(k, 1)]; }
    // Slot k refined as parameter n with multiplier m: the cycle's solution
    // vx, the variance var.
    void Refine(int k, int n, float value, float vx, float var = 0.0f, float m = 1.0f) {
        V(k) = value;
        C(k) = m;
        job.globals.number[Pattern_Globals::Index(k, 1)] = n;
        job.work.param.VX(std::size_t(n - 1)) = vx;
        job.work.lsq.RJAC(std::size_t(n - 1), std::size_t(n - 1)) = var;
    }
    // As at the end of a cycle: repaired parameters have their multipliers halved last.
    void Update() {
        UPDATE_GLOBAL_PARAMETERS(job, uc, 1);
        HALVE_REPAIRED_MULTIPLIERS(job, uc);
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
        return n;
    }
};

struct Global_Job : ::testing::Test, Global_Slots {};

}  // namespace Korvel::Testing

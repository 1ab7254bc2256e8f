/*
 * Turns the solution of a cycle into new parameter values, one slot at a time. Slot_Proposal
 * scales the solved shift and its sigma by the slot's multiplier, and Apply_Slot adds the shift,
 * within limits where they apply, and records the result once per parameter number. Slots sharing
 * a number move together through IANA and SHF, so an IANA entry left at 1 makes a slot follow the
 * stored shift instead of its own. Parameters stopped at a limit are queued in JPOUT for
 * WRITE_OUT_OF_LIMITS.
 */
#include "update/slot_rule.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "codes/slot_walk.hpp"
#include "math/fixed_format.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Returns the shift really made. Say value 0.9, shift 0.4, multiplier 2 and upper limit 1.0: the
// value stops at 1.0, the applied shift is 0.1 and SHF becomes 0.05. A later slot of the same
// parameter with multiplier -1 then moves by -0.05, which keeps the tie intact.
float APPLY_SHIFT(Job_State& job, float& value, float shift, float multiplier, int n, int& out_of_limits_count) {
    auto& pa = job.work.param;
    const std::size_t i = std::size_t(n - 1);
    // A number out of range or with a NUMPAR of 0 has no limits to respect, so the shift is added
    // in full.
    if (n < 1 || i >= pa.NUMPAR.size() || pa.NUMPAR(i) == 0) {
        value += shift;
        return shift;
    }
    if (pa.IANA(i) == 1) {
        const float d = pa.SHF(i) * multiplier;
        value += d;
        return d;
    }
    // A zero multiplier carries no shift to measure the parameter by: the
    // next slot of n is its first occurrence.
    if (multiplier == 0.0f) return 0.0f;
    const float old = value, t = value + shift;
    float applied = shift;
    if (pa.VLIM1(i) > t) {
        applied = pa.VLIM1(i) - old;
        value = pa.VLIM1(i);
        // The sign records which limit was hit, negative for the lower and positive for the upper.
        pa.JPOUT(std::size_t(out_of_limits_count++)) = -n;
    } else if (t > pa.VLIM2(i)) {
        applied = pa.VLIM2(i) - old;
        value = pa.VLIM2(i);
        pa.JPOUT(std::size_t(out_of_limits_count++)) = n;
    } else {
        value = t;
    }
    pa.IANA(i) = 1;
    pa.SHF(i) = applied / multiplier;
    return applied;
}

Slot_Change Slot_Proposal(const Job_State& job, int n, float m, float r) {
    if (n <= 0) return {};
    const std::size_t i = std::size_t(n - 1);
    Slot_Change c;
    // The absolute value under the root keeps sigma real if the diagonal element is negative. A
    // multiplier of 0.5 and an element of 0.04 give 0.1.
    c.sigma = std::fabs(m) * std::sqrt(std::fabs(job.work.lsq.RJAC(i, i)));
    c.shift = r * m * job.work.param.VX(i);
    return c;
}

Slot_Change Apply_Slot(Job_State& job, Update_Cycle& uc, float& value, int n, float m, Slot_Change c) {
    if (n <= 0) return {};
    auto& pa = job.work.param;
    const std::size_t i = std::size_t(n - 1);
    if (job.kvc.Nre != 0 && n <= job.codes.NUM_LSQ_PARAMS) {
        // The proposed shift is replaced by the applied one, so what is recorded and returned
        // agrees with the value after any limit.
        c.shift = APPLY_SHIFT(job, value, c.shift, m, n, uc.out_of_limits_count);
    } else {
        value += c.shift;
    }
    // The first slot with a positive multiplier speaks for the parameter. VALX and SVALX are
    // indexed by n itself, DVX by n - 1.
    if (m > 0.0f && std::size_t(n) < uc.recorded.size() && !uc.recorded[std::size_t(n)]) {
        uc.recorded[std::size_t(n)] = 1;
        pa.VALX(std::size_t(n)) = value;
        pa.SVALX(std::size_t(n)) = c.sigma;
        pa.DVX(i) = c.shift;
    }
    return c;
}

Slot_Change Update_Slot(Job_State& job, Update_Cycle& uc, float& value, int n, float m, float r) {
    return Apply_Slot(job, uc, value, n, m, Slot_Proposal(job, n, m, r));
}

// A code without a parameter number is halved at once. A numbered one is only queued, and only
// once, so several diverging slots of one parameter do not halve it repeatedly.
void Mark_Halved(Update_Cycle& uc, float& code, int n) {
    if (n <= 0)
        code *= 0.5f;
    else if (std::find(uc.halved.begin(), uc.halved.end(), n) == uc.halved.end())
        uc.halved.push_back(n);
}

void Halve_Multipliers(Job_State& job, int n) {
    if (n <= 0) return;
    // Halving the code of each slot that carries n keeps the ratios between tied slots unchanged.
    Code_Slots::Any_Order_Walk(job, [n](const Code_Slots::Slot& s) {
        if (s.Get() == n) s.code *= 0.5f;
    });
}

void WRITE_OUT_OF_LIMITS(Job_State& job, bool summary_flag, int out_of_limits_count, int npar) {
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    const auto& pa = job.work.param;
    const char* heading = " => WARNING!! the following parameters have gone out of limits!";
    out << '\n' << heading << "\n\n";
    if (summary_flag) sum << '\n' << heading << "\n\n";
    const int count = std::min(out_of_limits_count, std::max(npar, 0));
    for (int k = 0; k < count && std::size_t(k) < pa.JPOUT.size(); ++k) {
        // An entry of -7 means parameter 7 held at its lower limit, VLIM1(6).
        const int j = pa.JPOUT(std::size_t(k)), n = std::abs(j);
        const float limit = j > 0 ? pa.VLIM2(std::size_t(n - 1)) : pa.VLIM1(std::size_t(n - 1));
        const std::string line = "  -> Parameter no.: " + Fmt_I(n, 3) + " Fixed to: " + Fmt_F(limit, 10, 4) + '\n';
        if (summary_flag) sum << line;
        out << line;
    }
    out << " \n";
    if (summary_flag) sum << " \n";
}

}  // namespace Korvel

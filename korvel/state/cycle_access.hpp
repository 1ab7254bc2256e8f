// Short accessors of the tables the cycle reads, by the 1-based numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Access {

// Start of pattern n's column of a point array.
template <class A>
inline auto Column(A& arr, int n) {
    return arr.data.data() + arr.extent[0] * std::size_t(n - 1);
}
inline float Global(const Job_State& job, int g, int n) { return job.globals.value[Pattern_Globals::Index(g, n)]; }
inline float& Global(Job_State& job, int g, int n) { return job.globals.value[Pattern_Globals::Index(g, n)]; }
// Refined-parameter number of global g of pattern n (0 when fixed).
inline int Global_Number(const Job_State& job, int g, int n) {
    return job.globals.number[Pattern_Globals::Index(g, n)];
}
inline const Pattern_Entry& Pattern(const Job_State& job, int n) { return job.patt.pattern[std::size_t(n - 1)]; }
inline int Npts(const Job_State& job, int n) { return job.setup.pattern[std::size_t(n - 1)].NPTS; }
inline bool Const_Step(const Job_State& job, int n) { return job.setup.pattern[std::size_t(n - 1)].CONST_STEP == 1; }
inline Cycle_Pattern& Cycle(Job_State& job, int n) { return job.cycle.pattern[std::size_t(n - 1)]; }
inline const Cycle_Pattern& Cycle(const Job_State& job, int n) { return job.cycle.pattern[std::size_t(n - 1)]; }
// Whether point i of pattern n has a Bragg contribution: a reflection
// reached it at its width in the last point pass; before any pass, its
// range of reflections (KR neither 0 nor MaxREFLX).
inline bool Bragg_Point(const Job_State& job, int n, int i) {
    const std::vector<unsigned char>& marks = Cycle(job, n).Bragg;
    if (i >= 1 && std::size_t(i) <= marks.size()) return marks[std::size_t(i - 1)] != 0;
    const std::int64_t kr = job.work.point.KR(std::size_t(i - 1), std::size_t(n - 1));
    return kr != 0 && kr != job.dims.MaxREFLX;
}
inline float Phase_Param(const Job_State& job, int k, int slot, int n) {
    return job.phase_params.value[Phase_Params::Index(k, slot, n)];
}
// The direct cell a, b, c, alpha, beta, gamma of phase ph in pattern n as
// refined (the phase-parameter cell slots hold the reciprocal metric); the
// phase's own cell when the pattern gave none.
inline std::array<float, 6> Direct_Cell(const Job_State& job, int ph, int n) {
    std::array<float, 6> cell = job.profile.In_Pattern(ph, n).Cell;
    if (cell[0] > 0.0f) return cell;
    const auto& c = job.crystal.phase[std::size_t(ph - 1)].Cell;
    return {c.lengths[0], c.lengths[1], c.lengths[2], c.angles[0], c.angles[1], c.angles[2]};
}
inline int Phase_Param_Number(const Job_State& job, int k, int slot, int n) {
    return job.phase_params.number[Phase_Params::Index(k, slot, n)];
}

// FMAG2 of pattern n, the magnetic part of F^2 of reflection j at [j - 1]:
// the width pass keeps it in the rows of BK above MaxPOINT - MaxREFLX. Null
// when BK holds no such rows.
inline const float* Fmag2_Column(const Job_State& job, int n) {
    const auto& bk = job.work.point.BK;
    const int first = job.dims.MaxPOINT - job.dims.MaxREFLX;
    if (first < 0 || std::size_t(job.dims.MaxPOINT) > bk.extent[0]) return nullptr;
    return bk.data.data() + bk.extent[0] * std::size_t(n - 1) + std::size_t(first);
}

}  // namespace Korvel::Cycle_Access

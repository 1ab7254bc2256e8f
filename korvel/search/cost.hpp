// The cost of a trial configuration of one phase in one pattern: every
// reflection by the value-only kernel of the phase's structure type, an
// optional closed-form scale, and an R-factor (per cent) or a reduced
// chi-square against the observed intensities or the observation groups of
// the profile-points file.
//
// A search moves one parameter at a time. For a crystal or symmetry-mode
// phase the cost keeps, per reflection, each atom's share of A', A'', B',
// B'' (as floats; the phase sums are formed from them in double, in atom
// order), so a move of some atoms recomputes theirs alone and the result is
// the bits of a full evaluation. The searches advance the run's cycle
// number (Cycle_State::ICYCLE) before each evaluation; the cost clears and
// prepares the phase's caches itself for a full one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "single_crystal/intint.hpp"

namespace Korvel {

struct Job_State;

struct Search_Cost {
    int pattern = 0, phase = 0, atom_offset = 0, h_hi = 0, h_lo = 1, nre = 0, nat = 0;
    bool spr_groups = false;   // the observations are the .spr groups (Ipr -1, -2)
    bool weighted = false;     // reduced chi-square (Accept given negative)
    bool kept_sums = false;    // the phase's structure type keeps the per-atom sums
    bool sums_valid = false;   // they hold the configuration of the last evaluation
    bool parallel = false;     // the phase's kernels may run on several threads
    std::vector<float> parts;  // [((h_hi - h) nat + j) 4 + {A', A'', B', B''}]
    std::vector<std::uint8_t> beyond;   // per row: sin(theta) above 1 in the correction
    // The atoms' pass over all rows: indices and s2 per row, then per thread
    // f, sums and weights; the atoms it takes, those left to the rows.
    std::vector<float> lane_rows;
    std::vector<int> all_atoms, lanes, rest;
    // Per row the sums of blocks of atoms, and the blocks an evaluation sums again.
    std::vector<double> blocks;
    std::vector<int> dirty;
    std::vector<F2_Refl_Work> work;     // one per thread
    int nderiv = 1;
};

// Prepares the cost of `phase` in `pattern` for rows h_hi down to h_lo with
// `nre` searched parameters: the atom-by-reflection tables, the workspaces
// and the kept sums. Refuses (ends the run naming the phase) a structure
// type the search cannot score and a chi-square without degrees of freedom;
// warns once of a trailing cluster that never closes.
void SETUP_SEARCH_COST(Job_State& job, Search_Cost& sc, int pattern, int phase, int h_hi, int h_lo, int nre);

// What a cost scores: a phase in a pattern, the place of the phase's first
// atom in the job's atom tables, and its reflection rows h_hi down to h_lo.
struct Cost_Rows {
    int pattern = 0, phase = 0, atom_offset = 0, h_hi = 0, h_lo = 1;
};

// The cost of the current configuration. `moved`: the atoms of the phase
// (0-based) whose parameters changed since the last evaluation and nothing
// else of the structure; empty: everything is evaluated again. With `plot`
// the observed and calculated values go to the plot arrays.
void CALC_COST(Job_State& job, Search_Cost& sc, const Cost_Rows& scored, float sum_obs, float& cost, bool plot = false,
               std::span<const int> moved = {});

// The atoms of the phase (0-based) that the amplitude of mode `mode` moves.
void Mode_Moved_Atoms(const Job_State& job, int phase, int mode, std::vector<int>& atoms);

}  // namespace Korvel

// Global searches of starting configurations (their cost: search/cost.hpp,
// the places of their parameters: search/places.hpp).
#pragma once

#include <iosfwd>
#include <span>

namespace Korvel {

struct Job_State;

// The global search of the structure by simulated annealing: every draw on
// the calling thread from the seed of SET_RANDOM_SEED, moves of atom
// parameters costed incrementally, the .anl and .cfg files committed at the
// end, the adapted steps written into the limit lines.
void SIMULATED_ANNEALING(Job_State& job, int pattern, int nre);
// The Monte Carlo search: random draws within the limits scored by
// CALC_COST, the best configurations kept by rank.
void MONTECARLO_SEARCH(Job_State& job, int pattern);

// The statistics of one temperature of the annealing from the sums over
// its accepted moves after the thermalisation cycles (n parameters, nth
// counted cycles): %Acc, <R>, Abs|R-F|, Cp = (<d^2> - <d>^2) / T^2, and
// whether the switch moves stop (under 5 % accepted). Without an accepted
// move the current cost and the last change d stand in.
struct Temperature_Sums {
    int n_acc = 0, n_sw = 0;
    double r_sum = 0, sum_abs = 0, sum_d = 0, sum_d2 = 0;
};
struct Temperature_Statistics {
    float pct_acc = 0, r_mean = 0, abs_rf = 0, cp = 0;
    bool stop_switching = false;
};
Temperature_Statistics Temperature_Stats(const Temperature_Sums& s, int n, int nth, float T, float cost, float last_d);

// The rank (from 1) a configuration of cost rf2 takes in the kept list: the
// first whose cost is strictly greater; -1 when none is.
int Kept_Rank(std::span<const float> list, float rf2);

// The control-file code of number n with multiplier m, sign(m)(10 n + |m|);
// false when |m| >= 10 would read back as another number.
bool Config_Code(int n, float m, float& code);

// The current structure of a symmetry-mode phase as a scene for the 3D
// viewer: the positions with the current mode displacements, the display
// texts of the atoms and their bond lines.
void WRITE_SIMANN_SCENE(Job_State& job, int phase, std::ostream& out);

// One frame of a magnetic phase for the .snl file (with the MULT and SYMM
// header when `header`): the images in the cell of its atoms with N_type 1
// and the Fourier components of their moments.
void WRITE_SNL_FRAME(Job_State& job, int phase, int atom_offset, std::ostream& out, bool header);

// The kept configurations (at most 9) as control-file phase blocks in
// job.so1 (the best) to job.so9.
void WRITE_CONFIGS(Job_State& job, int pattern);

}  // namespace Korvel

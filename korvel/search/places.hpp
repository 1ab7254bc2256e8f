// Where the search parameters stand in the tables and how a move reaches
// them. A refinement number can sit at several atom slots, phase parameters
// or domain fractions, each with its own multiplier; its first place (atoms
// in order, slots 1 to 64, then the phase parameters 1 to 1800, then the
// domain fractions) carries the value, every further place follows by its
// multiplier times the change.
#pragma once

#include <string>
#include <vector>

#include "annealing/simulated_annealing.hpp"

namespace Korvel {

struct Job_State;
struct Mag_Domain_Set;

// The domain set of a phase, null when it has none (or an empty one).
Mag_Domain_Set* Phase_Domain_Set(Job_State& job, int phase);
// The job code without trailing blanks, the stem of the search's files.
std::string Search_Job_Code(const Job_State& job);

// The places of the N search parameters of one phase. count[i]: n > 0 atom
// slots, -n phase parameters or domain fractions, 0 none. Entry i of the
// list of its kind holds the first place (atom slots as 65 a + s, phase
// parameters 1..1800, domain fractions 1..2m, j > m the second fraction of
// domain j - m); the further places follow in the overflow region after
// entry N, handed out in parameter order. The lists are sized from the
// places found, so no table can overrun them.
struct Param_Places {
    int n = 0;
    std::vector<int> count, atom, phase, domain;
    // The phase's atoms (0-based) that each parameter moves, for the
    // incremental cost: moved_begin[i] .. moved_begin[i + 1].
    std::vector<int> moved, moved_begin;
    // The values the last move replaced, so that an undo restores them bit
    // for bit (a shift taken back by subtraction could round).
    std::vector<float> saved;
};

// Most halvings of a domain move before it is refused.
inline constexpr int Max_Domain_Halvings = 30;

// Search parameter i (0-based) is limit line i: its refinement number and
// the run's limits of that number.
int Search_Number(const Job_State& job, int i);
void Search_Limits(const Job_State& job, int i, float& lo, float& hi);

// Whether refinement number k is searched (stands on a limit line).
bool Searched_Number(const Job_State& job, int k);
// The observed total of rows h_hi down to h_lo that a search compares with:
// FOBS > 0 and FOBS >= RMub SIGM.
float Observed_Sum(const Job_State& job, int pattern, int phase, int h_hi, int h_lo);
// A random configuration of the Monte-Carlo search: the first place of each
// searched number drawn between its limits, the others following by their
// multipliers; the domain fractions are not drawn.
void Draw_Configuration(Job_State& job, int pattern, int phase, int atom_offset,
                        LTCX_Simulated_Annealing::SimAnn_Random& random);

// Builds the place lists of the N search parameters (the limit lines) of the phase.
void PARAM_PLACES(Job_State& job, Param_Places& pl, int pattern, int phase, int atom_offset, int n);

// Sets refinement number k to v at every place of the phase: the first place
// takes v, the others add their multiplier times the change (kept in SHF).
void Set_Number_Value(Job_State& job, int pattern, int phase, int atom_offset, int k, float v);
// The value at the first place of k; `found` false when the phase has none.
float First_Place_Value(const Job_State& job, int pattern, int phase, int atom_offset, int k, bool& found);

// The starting configuration xc (N values): InitConf 1 the values of the
// tables, otherwise drawn (flagged parameters as domain fractions summing to
// 1 with the absorbing fraction) and written into the tables.
void Start_Configuration(Job_State& job, int pattern, int phase, int atom_offset, int n, int init_conf,
                         LTCX_Simulated_Annealing::SimAnn_Random& random, std::vector<float>& xc);

// Adds `shift` to every place of parameter i (0-based); `overflow` is the
// next unread overflow entry and comes back past the parameter's further
// places. A domain move is halved until the absorbing fraction stays in
// [0, 1] (`halved`); after Max_Domain_Halvings it is refused: nothing moves,
// shift comes back 0 and the result is false.
bool APPLY_PARAM_SHIFT(Job_State& job, int pattern, int phase, int i, int& overflow, Param_Places& pl,
                       float& shift, bool& halved);
// Undoes the last APPLY_PARAM_SHIFT, of parameter i from overflow position
// `position` (its value on entry there): the places get back their values.
void Undo_Param_Shift(Job_State& job, int pattern, int phase, int i, int position, const Param_Places& pl);

// A trial value kept inside [lo, hi]: clamped (bcond 0), otherwise wrapped
// into [lo, hi) by the width however far it went.
float Bounded_Trial(float x, float lo, float hi, int bcond);

// The kept configurations: rank `rank` (1-based) takes the current values
// of every searched number of the phase (from its first place) and `cost`;
// ranks rank..Nsolu-1 move down first.
void STORE_CONFIG(Job_State& job, int pattern, int rank, int phase, int atom_offset, int nsolu, float cost);
// Writes kept configuration `rank` (1: the best) back into the tables.
void LOAD_BEST_CONFIG(Job_State& job, int pattern, int phase, int atom_offset, int rank = 1);

}  // namespace Korvel

// The data set and preference files of the outside maximum-entropy program
// for one phase: <code>_dys_NN.mem and <code>_dys_NN.prf.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvel {

struct Job_State;

// The channel WRITE_MEM_DATA leaves open for phase p (the caller writes the
// reflection lines and closes it; a run's end commits it).
inline constexpr int Mem_Data_Channel(int phase) { return 160 + phase; }

// The scattering of phase p in pattern n as the data set gives it: each
// atom's forward scattering (X-ray coefficients summed, plus f' or the
// length) times Occ Multip / the phase's occupancy scale, summed into the
// positive and the negative total; the species of the atoms, each once, in
// atom order.
struct Phase_Scattering_Totals {
    double positive = 0.0, negative = 0.0;
    std::vector<std::string> species;
};
Phase_Scattering_Totals PHASE_SCATTERING_TOTALS(const Job_State& job, int phase, int pattern);

// Opens <code>_dys_NN.mem, writes its header down to the column heading of
// the reflection lines and returns the open channel (0 when it could not be
// opened: the run is then stopped with the file named).
int WRITE_MEM_DATA(Job_State& job, int phase, int pattern);
// Writes the whole preference file <code>_dys_NN.prf.
void WRITE_MEM_PREF(Job_State& job, int phase, int pattern);

// What the header holds beside the fixed texts.
// The origin choice of the data set: 2 for the groups printed with two
// origins in the tables, else 1.
int Mem_Origin_Choice(int space_group_number);
// Grid divisions along an axis of length a (angstrom): 4 nint(10 a), at most 128.
int Mem_Grid_Divisions(float a);
// The title a file shows: a title beginning "COMM" from its fifth character,
// trailing blanks removed.
std::string Shown_Title(std::string_view title);
// The stem <code>_dys_NN of phase p.
std::string Mem_Stem(const Job_State& job, int phase);

}  // namespace Korvel

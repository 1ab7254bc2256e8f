// Pieces of the result files of a run that can be used on their own: the
// time-of-flight resolution table, the sequential summary block, the
// profile-points file.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace Korvel {

struct Job_State;

inline constexpr int Tof_Irf_Channel = 37;
inline constexpr const char* Tof_Irf_Name = "TOF_irf_file.irf";

// Sorts the rows (d first) by d and keeps, of rows whose d lies within 0.001
// of the last row kept, the first; returns the rows kept.
int Tof_Irf_Table(std::vector<std::array<float, 6>>& rows);

// The block of this run in code.seq.
std::string Sequential_Block(Job_State& job);

// The profile-points file of pattern n as WRITE_SPR writes it.
void Write_Spr(Job_State& job, int n, std::ostream& out);

}  // namespace Korvel

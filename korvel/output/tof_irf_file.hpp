// The time-of-flight resolution table a run leaves for later runs.
#pragma once

#include <array>
#include <vector>

namespace Korvel {

inline constexpr int Tof_Irf_Channel = 37;
inline constexpr const char* Tof_Irf_Name = "TOF_irf_file.irf";

// Sorts the rows (d first) by d and keeps, of rows whose d lies within 0.001
// of the last row kept, the first; returns the rows kept.
int Tof_Irf_Table(std::vector<std::array<float, 6>>& rows);

}  // namespace Korvel

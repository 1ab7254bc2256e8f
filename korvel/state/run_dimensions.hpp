// RUN_DIMENSIONS: the number of patterns of the run and the four dimensions
// of korvel.dim (read by READ_DIMENSIONS, state/work_arrays.hpp), apart
// from the work arrays they size, so that what reads the number of patterns
// needs no more.
#pragma once

namespace Korvel {

struct Run_Dimensions {
    static constexpr int Standard_MaxPOINT = 70000;
    static constexpr int Standard_MaxREFLX = 20000;
    static constexpr int Standard_MaxPARAM = 500;
    static constexpr int Standard_MaxOVERL = 2024;

    int NumPATT = 1;
    int MaxPOINT = Standard_MaxPOINT;
    int MaxREFLX = Standard_MaxREFLX;
    int MaxPARAM = Standard_MaxPARAM;
    int MaxOVERL = Standard_MaxOVERL;
    bool operator==(const Run_Dimensions&) const = default;
};

}  // namespace Korvel

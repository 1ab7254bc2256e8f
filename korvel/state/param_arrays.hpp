// PARAM_ARRAYS, the work arrays of the refined parameters (their names,
// limits, shifts and values), and the template of every work array: the
// part of the run's work arrays (state/work_arrays.hpp) that the programs
// editing control files see, the parameters' names and limits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvel {

struct Job_State;

// One dynamically sized array: its elements, its extents and whether it is
// allocated (an allocated array may have no elements).
template <class T>
struct Work_Array {
    std::vector<T> data;
    std::array<std::size_t, 3> extent{0, 1, 1};
    bool allocated = false;

    std::size_t size() const { return data.size(); }
    T& operator()(std::size_t i) { return data[i]; }
    const T& operator()(std::size_t i) const { return data[i]; }
    T& operator()(std::size_t i, std::size_t j) { return data[i + extent[0] * j]; }
    const T& operator()(std::size_t i, std::size_t j) const { return data[i + extent[0] * j]; }
    T& operator()(std::size_t i, std::size_t j, std::size_t k) {
        return data[i + extent[0] * (j + extent[1] * k)];
    }
    const T& operator()(std::size_t i, std::size_t j, std::size_t k) const {
        return data[i + extent[0] * (j + extent[1] * k)];
    }
    void Release() {
        std::vector<T>().swap(data);
        extent = {0, 1, 1};
        allocated = false;
    }
    bool operator==(const Work_Array&) const = default;
};

using Logical_Byte = std::uint8_t;  // a truth value held in one byte (0 or 1)

// PARAM_ARRAYS: one element per refined parameter (MaxPARAM).
struct Param_Arrays {
    Work_Array<std::string> NAMPAR;    // names, 20 characters at most
    Work_Array<std::int32_t> ILI, NUMPAR, JPOUT, IANA;
    Work_Array<float> SHF, VLIM1, VLIM2;
    Work_Array<Logical_Byte> VL_Ch;
    Work_Array<float> DERIV, VX, DVX;
    Work_Array<float> VALX, SVALX;     // 0 to MaxPARAM
    bool operator==(const Param_Arrays&) const = default;
};

// The parameter arrays of a job (job.work.param), reached without the run's
// other work arrays.
Param_Arrays& Param_Arrays_Of(Job_State& job);
const Param_Arrays& Param_Arrays_Of(const Job_State& job);

}  // namespace Korvel

// The dimensions of a run and its 54 dynamically sized work arrays.
//
// Four dimensions come from korvel.dim (READ_DIMENSIONS), the number of
// patterns from the control file; together they size the work arrays, which
// the control-file reader allocates at the start of every run
// (READ_DIMENSIONS, ALLOCATE_WORK_ARRAYS: an array whose extents change is
// released first, one that keeps them is refilled as new). The arrays stay
// allocated until the next run.
//
// Storage is column-major, the first index fastest and the pattern, where
// there is one, last: one pattern's data form one contiguous block. Indices
// of Work_Array are 0-based; VALX and SVALX run from 0 to MaxPARAM, so
// VALX(n) is the value of parameter number n.
//
// Every allocation adds the array's counted bytes to Run_State::ARRAY_MEMORY
// and every release subtracts them, so ARRAY_MEMORY is what the run holds.
// The counted bytes (the table in work_array_table.cpp) are the documented
// figures the memory report prints; some differ from the true sizes.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/param_arrays.hpp"
#include "state/run_dimensions.hpp"

namespace Korvel {

struct Job_State;

// Element of WGHT: weighting scheme of a pattern's integrated intensities.
struct Weight_Record {
    bool refine = false;
    std::array<float, 6> coeff{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
    bool operator==(const Weight_Record&) const = default;
};

// LSQ_ARRAYS: the normal matrix, the per-point work vectors over the
// reflections overlapping one point, and the global search's solutions.
struct Lsq_Arrays {
    Work_Array<float> RJAC;            // MaxPARAM x MaxPARAM
    Work_Array<float> TANN, TANN2, HSS;  // MaxOVERL
    Work_Array<float> DERSTO;          // MaxOVERL x MaxPARAM
    Work_Array<float> SOLUC;           // MaxPARAM x NSOL
    bool operator==(const Lsq_Arrays&) const = default;
};

// REFLECTION_ARRAYS: per reflection and pattern (MaxREFLX x NumPATT), and
// WGHT (per pattern), Code_ph (MaxREFLX x pattern slots), Aux_Arr (4 x
// MaxREFLX), Mhv (3 x MaxREFLX x NumPATT).
struct Reflection_Arrays {
    Work_Array<Logical_Byte> SPEC_REF;
    // Packed identity, see Pack_IREFS. Held in 64 bits: the phase field
    // starts at bit 27, and phase 16 would overflow a 32-bit value.
    Work_Array<std::int64_t> IREFS;
    Work_Array<std::string> extraSXinfo;  // 60 characters at most
    Work_Array<Weight_Record> WGHT;
    Work_Array<std::int32_t> MLT, ICOD, IHKL;
    Work_Array<std::int8_t> Code_ph;
    Work_Array<float> FF, FHASEN, HALFL, HALFG, GAM, GGI, CCI, ALFI;
    Work_Array<float> Aux_Arr;
    Work_Array<float> BETI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR;
    Work_Array<float> REFS;            // MaxREFLX x 6 x NumPATT
    Work_Array<std::complex<float>> Mhv;
    bool operator==(const Reflection_Arrays&) const = default;
};

// POINT_ARRAYS: per profile point and pattern (MaxPOINT x NumPATT).
struct Point_Arrays {
    Work_Array<float> TXV, Y, VAR, YC, BK;
    Work_Array<std::int64_t> KR;       // packed contributing reflections, see Pack_KR
    Work_Array<std::int32_t> IWW;
    bool operator==(const Point_Arrays&) const = default;
};

// The 54 arrays together, with the counted bytes each one holds now.
struct Work_Arrays {
    Param_Arrays param;
    Lsq_Arrays lsq;
    Reflection_Arrays refl;
    Point_Arrays point;
    std::array<std::int64_t, 54> counted{};  // by table row; 0 when released
    bool operator==(const Work_Arrays&) const = default;
};

// ---- packed values -----------------------------------------------------------

// IREFS: bits 0-7 l + 128, 8-15 k + 128, 16-23 h + 128, 24-26 a 3-bit code,
// 27 and up the phase. Readers may store it negated; decoding takes the
// absolute value.
struct Reflection_Identity {
    int h = 0, k = 0, l = 0, code = 0, phase = 0;
    bool operator==(const Reflection_Identity&) const = default;
};
std::int64_t Pack_IREFS(const Reflection_Identity& r);
Reflection_Identity Unpack_IREFS(std::int64_t v);

// KR: first + MaxREFLX * last (reflection numbers); MaxREFLX alone means no
// reflection contributes.
inline std::int64_t Pack_KR(std::int64_t first, std::int64_t last, int MaxREFLX) {
    return first + std::int64_t(MaxREFLX) * last;
}
inline void Unpack_KR(std::int64_t v, int MaxREFLX, std::int64_t& first, std::int64_t& last) {
    first = MaxREFLX > 0 ? v % MaxREFLX : 0;
    last = MaxREFLX > 0 ? v / MaxREFLX : 0;
}

// ---- the five routines ----------------------------------------------------------

// Finds korvel.dim (current folder, then the KORVEL folder) and reads the
// four dimensions by line position; standard values for what is missing.
void READ_DIMENSIONS(Job_State& job);
// The four dimensions of korvel.dim, numbered as its lines.
enum class Dimension_Line { MaxPOINT = 1, MaxREFLX = 2, MaxPARAM = 3, MaxOVERL = 4 };
// For a stop that a dimension causes (more points, reflections, parameters
// or overlaps than it allows): where its value came from and the line to
// change. " => MaxPOINT = 1000 is set on line 1 of /jobs/korvel.dim: a
// larger value there lets the run through"; for a standard value, the
// korvel.dim that would be read and the line to give it.
std::string Dimension_Source(const Job_State& job, Dimension_Line which);
// That line as a message of the run.
void WRITE_DIMENSION_SOURCE(Job_State& job, Dimension_Line which);
// Allocates the 54 arrays for the current dimensions (released first when
// allocated). A failure ends the run through ALLOCATION_ERROR.
void ALLOCATE_WORK_ARRAYS(Job_State& job);
// Re-allocates Y with max(2, NumPATT) columns for a simulated-annealing run.
void ALLOCATE_Y_SIMANNEAL(Job_State& job);
// Releases every allocated work array; harmless when none is.
void DEALLOCATE_WORK_ARRAYS(Job_State& job);
// Reports a failed allocation, releases the work arrays and stops the run.
[[noreturn]] void ALLOCATION_ERROR(Job_State& job, std::string_view name);

// ---- visiting the arrays by table row ------------------------------------------------

// Calls f with array `number` (1 to 54) of each of the given Work_Arrays,
// so that one walk over the table reaches the same array of several sets.
template <class F, class... W>
void Visit_Work_Array(int number, F&& f, W&... w) {
    switch (number) {
        case 1: f(w.param.NAMPAR...); break;
        case 2: f(w.param.ILI...); break;
        case 3: f(w.param.NUMPAR...); break;
        case 4: f(w.param.JPOUT...); break;
        case 5: f(w.param.IANA...); break;
        case 6: f(w.param.SHF...); break;
        case 7: f(w.param.VLIM1...); break;
        case 8: f(w.param.VLIM2...); break;
        case 9: f(w.param.VL_Ch...); break;
        case 10: f(w.param.DERIV...); break;
        case 11: f(w.param.VX...); break;
        case 12: f(w.param.DVX...); break;
        case 13: f(w.param.VALX...); break;
        case 14: f(w.param.SVALX...); break;
        case 15: f(w.lsq.RJAC...); break;
        case 16: f(w.lsq.TANN...); break;
        case 17: f(w.lsq.TANN2...); break;
        case 18: f(w.lsq.HSS...); break;
        case 19: f(w.lsq.DERSTO...); break;
        case 20: f(w.lsq.SOLUC...); break;
        case 21: f(w.refl.SPEC_REF...); break;
        case 22: f(w.refl.IREFS...); break;
        case 23: f(w.refl.extraSXinfo...); break;
        case 24: f(w.refl.WGHT...); break;
        case 25: f(w.refl.MLT...); break;
        case 26: f(w.refl.ICOD...); break;
        case 27: f(w.refl.IHKL...); break;
        case 28: f(w.refl.Code_ph...); break;
        case 29: f(w.refl.FF...); break;
        case 30: f(w.refl.FHASEN...); break;
        case 31: f(w.refl.HALFL...); break;
        case 32: f(w.refl.HALFG...); break;
        case 33: f(w.refl.GAM...); break;
        case 34: f(w.refl.GGI...); break;
        case 35: f(w.refl.CCI...); break;
        case 36: f(w.refl.ALFI...); break;
        case 37: f(w.refl.Aux_Arr...); break;
        case 38: f(w.refl.BETI...); break;
        case 39: f(w.refl.SL_I...); break;
        case 40: f(w.refl.DL_I...); break;
        case 41: f(w.refl.ASFA...); break;
        case 42: f(w.refl.BSFA...); break;
        case 43: f(w.refl.FOBS...); break;
        case 44: f(w.refl.SIGM...); break;
        case 45: f(w.refl.CORR...); break;
        case 46: f(w.refl.REFS...); break;
        case 47: f(w.refl.Mhv...); break;
        case 48: f(w.point.TXV...); break;
        case 49: f(w.point.Y...); break;
        case 50: f(w.point.VAR...); break;
        case 51: f(w.point.YC...); break;
        case 52: f(w.point.BK...); break;
        case 53: f(w.point.KR...); break;
        case 54: f(w.point.IWW...); break;
        default: break;
    }
}

// ---- the table of the 54 arrays -----------------------------------------------

// How an array's extents follow from the dimensions (P MaxPARAM, O MaxOVERL,
// R MaxREFLX, N MaxPOINT, T NumPATT, S the job's pattern slots).
enum class Extent_Rule {
    P, P0, PxP, O, OxP, Px10, RxT, T, RxS, Fx4R, Rx6xT, Fx3RxT, NxT, NxMax2T
};

struct Work_Array_Row {
    int number;                 // 1 to 54, the order of allocation
    const char* name;           // as the allocation report names it
    const char* release_name;   // as the release report names it
    Extent_Rule rule;
    int counted_bytes;          // counted bytes per counted element
};

// The 54 rows in the order of allocation.
const std::array<Work_Array_Row, 54>& Work_Array_Table();

// Extents of a row for the given dimensions (each at least 0).
std::array<std::int64_t, 3> Work_Array_Extents(const Work_Array_Row& row, const Run_Dimensions& d,
                                               int pattern_slots);
// Counted bytes of a row; false when the count overflows 64 bits.
bool Work_Array_Counted_Bytes(const Work_Array_Row& row, const Run_Dimensions& d, int pattern_slots,
                              std::int64_t& bytes);

}  // namespace Korvel

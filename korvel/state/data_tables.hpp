// The tables of the data-file readers and the reflection corrections:
// the values each pattern's reader sets beside the point arrays, the reader
// state carried from one pattern to the next, and the per-pattern inputs of
// the intensity corrections (cylinder absorption). pattern[n - 1] holds
// pattern n.
#pragma once

#include <array>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Data_Pattern {
    float VARFAC = 1.0f;     // mean VAR/Y, or the ratio of the monitors
    float TSAMP = 0.0f;      // sample temperature given by the data file
    int NUMOR = 0;           // run number given by the data file
    float YMAX = 0.0f;       // largest observed value
    // Cylinder-absorption coefficients a1..a10 of the pattern's bank: one set
    // per pattern, so banks at other angles keep their own.
    std::array<float, 10> CYL_ABS_COEFS{};
    bool operator==(const Data_Pattern&) const = default;
};

// State of the data-file reader between patterns of one run.
struct Data_Reader_State {
    bool DATA_FILE_OPEN = false;   // the next pattern continues in the open file
    int SETNUM = 0;                // set (bank) number of the last data set read
    bool RALF_MODE = false;        // multi-bank file with RALF binning
    float FAC_X = 1.0f, FAC_Y = 1.0f;
    int LINE_NUMBER = 0;           // data-file lines read so far
    bool operator==(const Data_Reader_State&) const = default;
};

struct Data_Tables {
    explicit Data_Tables(int npatt)
        : pattern(std::size_t(npatt)), nref(std::size_t(NPHT) * npatt) {}
    std::vector<Data_Pattern> pattern;
    Data_Reader_State reader;
    // NREF: the number of reflections of each phase in each pattern; the
    // reflections of a pattern lie phase after phase.
    std::vector<int> nref;
    int& NREF(int k, int n) { return nref[std::size_t(k - 1) + NPHT * std::size_t(n - 1)]; }
    int NREF(int k, int n) const { return nref[std::size_t(k - 1) + NPHT * std::size_t(n - 1)]; }
    bool operator==(const Data_Tables&) const = default;
};

}  // namespace Korvel

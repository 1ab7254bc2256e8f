// The Laue data of a job: the unique reflections generated for each Laue
// phase, the observation-to-reflection index of each Laue pattern, the
// correction report of the last Laue cycle, the wavelength histogram and
// the read-once flags of the intensity files. INIT_ALL_VALUES clears it
// with the rest of Int_Data, so every job of a sequential series reads and
// sizes its own.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// The generated reflections of one Laue phase, by ascending sin(theta)/lambda.
struct Laue_Generated {
    std::vector<std::array<int, 3>> hkl;
    std::vector<float> stl, f2;
    std::vector<int> kidx;           // propagation-vector number (0: fundamental)
    std::vector<int> measured;       // -1 once an observation is assigned
    std::vector<int> first_slot;     // slot of the first observation assigned (1-based), 0 none
    int Count() const { return int(hkl.size()); }
    bool operator==(const Laue_Generated&) const = default;
};

struct Laue_Data {
    static constexpr int Hist_Bins = 100;
    std::array<int, NPHT> LAUE_PHASE{}, column{};   // column: 1.. of a Laue phase, 0 none
    int N_LAUE_PHASES = 0;
    std::vector<Laue_Generated> gen;                  // gen[column - 1]
    // KR[pattern - 1][slot - 1]: the generated row (1-based) of an observation, 0 none.
    std::vector<std::vector<int>> KR;
    // Data_Set[pattern - 1][slot - 1]: the data set (file) of an observation,
    // also in IWW where the point arrays reach the slot.
    std::vector<std::vector<int>> Data_Set;
    // The correction report of the last Laue cycle (LAUE_NOBS entries used).
    int LAUE_NOBS = 0;
    std::vector<float> LAMBDA, FLUX, ABS, EFF, EXT;
    std::vector<std::array<int, 3>> HKL;
    std::array<float, Hist_Bins> HIST_LAMBDA{};
    std::array<int, Hist_Bins> HIST_COUNT{};
    float MAX_DELTA_SIGMA_LAUE = 0.0f;
    std::vector<unsigned char> Read_Once;             // by pattern
    bool Ext1_Warned = false, Abs_Warned = false;
    int Ngen(int phase) const {
        const int c = phase >= 1 && phase <= NPHT ? column[std::size_t(phase - 1)] : 0;
        return c > 0 && std::size_t(c) <= gen.size() ? gen[std::size_t(c - 1)].Count() : 0;
    }
    int Kr(int pattern, int slot) const {
        if (pattern < 1 || std::size_t(pattern) > KR.size()) return 0;
        const auto& v = KR[std::size_t(pattern - 1)];
        return slot >= 1 && std::size_t(slot) <= v.size() ? v[std::size_t(slot - 1)] : 0;
    }
    int Set(int pattern, int slot) const {
        if (pattern < 1 || std::size_t(pattern) > Data_Set.size()) return 1;
        const auto& v = Data_Set[std::size_t(pattern - 1)];
        return slot >= 1 && std::size_t(slot) <= v.size() ? std::max(1, v[std::size_t(slot - 1)]) : 1;
    }
    // The report arrays with room for n observations, reset.
    void Size_Report(int n) {
        const std::size_t m = std::size_t(std::max(n, 0));
        LAMBDA.assign(m, 0.0f);
        FLUX.assign(m, 1.0f), ABS.assign(m, 1.0f), EFF.assign(m, 1.0f), EXT.assign(m, 1.0f);
        HKL.assign(m, {0, 0, 0});
    }
    bool operator==(const Laue_Data&) const = default;
};

}  // namespace Korvel

// PATTERN_FLAGS and PATTERN_GLOBALS: the per-pattern values of the control
// file. pattern[n - 1] holds pattern n; the table has one entry per pattern
// slot of the job state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run/bounds.hpp"

namespace Korvel {

struct Pattern_Entry {
    // Job line.
    int Job = 2, Npr = 7, Nba = 0, Nex = 0, Nsc = 0, Nor = 0, Iwg = 0, Ilo = 0, Res = 0, Ste = 0,
        Uni = 0, Cor = 0;
    // Output flags.
    int Ipr = 0, Ppl = 0, Ioc = 1, Ls1 = 0, Ls2 = 0, Ls3 = 0, Prf = 1, Ins = 0, Hkl = 0, Fou = 0,
        Ana = 0;
    // Range (also TOF-min/max, Emin/max).
    float Thmin = 1.0f, Step = 0.02f, Thmax = 150.0f;
    // Instrument line. The wavelengths start at 0 except in pattern 1.
    float Lambda1 = 0.0f, Lambda2 = 0.0f, Ratio = 0.0f;
    float Lambda1_Weight = 0.0f;   // the partner of Ratio, not written in the file
    float Bkpos = 40.0f, Wdt = 8.0f, Cthm = 0.91f, muR = 0.0f, AsyLim = 0.0f, Rpolarz = 0.0f,
          muR2 = 0.0f;             // "2nd-muR"
    int Iabscor = 2, PSD = 0;
    float Sent0 = 0.0f;
    // Excluded regions, background-point positions, plot range.
    std::array<float, IEXCL> Exc_Low{}, Exc_High{};
    std::array<float, IBACP> Bkg_Pos{};
    float Plot_Low = 0.0f, Plot_High = 0.0f;   // "2Th1/TOF1", "2Th2/TOF2"
    // Names (4 characters) of the additional scattering factors.
    std::array<std::string, N_SPE> Scatt_Names{};
    // Multiphase flag of the single-crystal and Laue block.
    int Multiphase = 0;
    // Integrated-intensity pattern flag of the multi-pattern job line.
    int Int = 0;
    // Multiplier of the calculated profile (set by the data-file reader).
    float Yc_Multiplier = 1.0f;
    bool operator==(const Pattern_Entry&) const = default;
};

struct Pattern_Flags {
    explicit Pattern_Flags(int npatt) : pattern(std::size_t(npatt)) {}
    std::vector<Pattern_Entry> pattern;
    bool operator==(const Pattern_Flags&) const = default;
};

// PATTERN_GLOBALS: value, code and parameter number of the NGL global
// parameters of each pattern; one pattern's NGL entries are contiguous.
struct Pattern_Globals {
    explicit Pattern_Globals(int npatt)
        : value(std::size_t(NGL) * npatt), code(value.size()), number(value.size()) {}
    std::vector<float> value, code;
    std::vector<std::int32_t> number;
    // Storage index of global parameter k (1 to NGL) of pattern n.
    static std::size_t Index(int k, int n) { return std::size_t(k - 1) + std::size_t(NGL) * (n - 1); }
    bool operator==(const Pattern_Globals&) const = default;
};

}  // namespace Korvel

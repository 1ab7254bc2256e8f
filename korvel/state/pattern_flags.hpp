// PATTERN_FLAGS and PATTERN_GLOBALS: the per-pattern values of the control
// file. pattern[n - 1] holds pattern n; the table has one entry per pattern
// slot of the job state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// One additional scattering factor of a pattern: a value pair, its type,
// and either a table of (x, y) pairs or nine coefficients.
inline constexpr int N_SCATT_PAIRS = 59;
struct Scatt_Factor {
    float Value1 = 0.0f, Value2 = 0.0f;   // f' and f'', or the scattering length
    int Type = 0;
    int N_Pairs = 0;
    std::array<float, N_SCATT_PAIRS> X{}, Y{};
    std::array<float, 9> Coeff{};
    bool operator==(const Scatt_Factor&) const = default;
};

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
    int Iabscor = 2;
    float PSD = 0.0f, Sent0 = 0.0f;
    // Excluded regions, background-point positions, plot range.
    std::array<float, IEXCL> Exc_Low{}, Exc_High{};
    std::array<float, IBACP> Bkg_Pos{};
    float Plot_Low = 0.0f, Plot_High = 0.0f;   // "2Th1/TOF1", "2Th2/TOF2"
    // Names (4 characters) of the additional scattering factors.
    std::array<std::string, N_SPE> Scatt_Names{};
    // The entries of the additional scattering factors (|Nsc| of them).
    std::vector<Scatt_Factor> Scatt;
    // Anomalous-dispersion difference patterns (multi-pattern job line).
    int Anm = 0;
    // Marks the reader derives: Debye-Scherrer geometry, the sign of Nba (Nba
    // is kept as its absolute value), a ratio given negative, some
    // background point refined, an X-ray pattern (set by the set-up).
    bool Debye_Scherrer = false;
    int Nba_Sign = 1, Ratio_Sign = 0;
    bool Bkg_Refined = false, Xray_Mark = false;
    // The WGHT line: six coefficients of the weighting scheme Iwg 3.
    std::array<float, 6> Wght{};
    bool Wght_Refine = false;
    float Dum_Factor = 0.0f;        // 1.0 for every pattern when Dum is 3
    // The instrument and background block.
    int MORE = 0, Nadd_Back = 0;
    std::array<std::string, 10> Back_Profile_Codes{};   // 9 characters each
    float Fourier_Window = 0.0f;
    float Bank_2Theta = 0.0f, Dtt1_Eff = 0.0f, Dtt2_Eff = 0.0f, Dtt1t_Eff = 0.0f, Dtt2t_Eff = 0.0f;
    // Multiphase flag of the single-crystal and Laue block.
    int Multiphase = 0;
    // The rest of that block: data sets, spectrum, absorption and efficiency
    // models, the sin(theta)/lambda step, the spectrum's wavelengths, the
    // intensity files (Laue_Sets names) and the histogram file.
    int Laue_Sets = 0, Inc_Spect = 0, Abs_Model = 0, Det_Eff = 0;
    float Delta_SinTL = 0.0f, Lambda_min = 0.0f, Lambda_max = 0.0f, Lambda_norm = 0.0f;
    std::vector<std::string> Laue_Files;
    std::string Histogram_File;
    // Integrated-intensity pattern flag of the multi-pattern job line.
    int Int = 0;
    // Multiplier of the calculated profile (set by the data-file reader).
    float Yc_Multiplier = 1.0f;
    // A calculated pattern (Job 2, 3, -3, -4): a powder pattern's points
    // come from its range, without a data file.
    bool Calculated() const { return !(Job >= -1 && Job <= 1) && Job != 4; }
    // x within one of the pattern's excluded regions (limits included).
    bool Excluded(float x) const {
        for (int r = 0; r < Nex && r < IEXCL; ++r)
            if (x >= Exc_Low[std::size_t(r)] && x <= Exc_High[std::size_t(r)]) return true;
        return false;
    }
    bool operator==(const Pattern_Entry&) const = default;
};

struct Pattern_Flags {
    explicit Pattern_Flags(int npatt) : pattern(std::size_t(npatt)) {}
    std::vector<Pattern_Entry> pattern;
    bool operator==(const Pattern_Flags&) const = default;
};

// The global slots of a pattern (k of Pattern_Globals::Index), named as the
// parameters are named in the listings; the time-of-flight name follows
// where it differs. Laue patterns use the slots otherwise.
namespace Global_Slot {
inline constexpr int Zero = 1, SyCos = 2, SySin = 3;  // TOF: Zero Dtt1 Dtt2
inline constexpr int Dtt1 = 2, Dtt2 = 3;
inline constexpr int Ztherm = 4, Dtt1t = 5, Dtt2t = 6, Xcross = 7, Wcross = 8;
inline constexpr int Lambda = 9, TOF_2Theta = 9;  // TOF: 2theta of the bank
inline constexpr int P0_Mabs = 10, Cp_Mabs = 11, Tau_Mabs = 12, Lambda_Rat = 13;
inline constexpr int Bck_0 = 14;  // background coefficient k (0 on) at 14 + k
// Laue patterns: detector efficiency 1 to 12, absorption 13 to 40, flux 41 on.
inline constexpr int Laue_DEff_1 = 1, Laue_Abs_1 = 13, Laue_Flux_1 = 41;
// The coefficients of the additional background profiles, 391 to 400.
inline constexpr int Bck_Profile_1 = 391;
constexpr int Bck(int k) { return Bck_0 + k; }
constexpr int Bck_Profile(int k) { return Bck_Profile_1 - 1 + k; }  // k 1 to 10
constexpr int Laue_Flux(int k) { return Laue_Flux_1 - 1 + k; }
}  // namespace Global_Slot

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

// Tables that the run set-up fills: numerical peak shapes, intensity-
// correction tables and the agreement sums of each pattern.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// The user's direct-cell limits of a phase (a, b, c, alpha, beta, gamma), with
// the parameter number each pair belongs to (0: the slot has no limit).
struct User_Cell_Limits {
    std::array<float, 6> Low{}, High{};
    std::array<int, 6> Number{};
    bool operator==(const User_Cell_Limits&) const = default;
};
using User_Cell_Limit_Table = std::array<User_Cell_Limits, NPHT>;  // [p - 1]

// INPR numerical peak shapes of NPR points (from the .shp file).
// NUM_PROFILE of profile code 8: Shape[j][i] is the value at abscissa
// NP_X[i] (in FWHM units, ascending) for the angle NP_ANGLES[j].
// The file holds per point the abscissa and a pair of values per column: the
// first of each pair is Shape, the second Shape_Pair2.
struct Numerical_Profiles {
    std::array<std::array<float, NPR>, INPR> Shape{};
    std::array<std::array<float, NPR>, INPR> Shape_Pair2{};
    int NP_NPTS = 0, NP_NANG = 0;
    std::array<float, NPR> NP_X{};
    std::array<float, INPR> NP_ANGLES{};
    bool operator==(const Numerical_Profiles&) const = default;
};

// The intensity-correction table of a pattern (from its .cor file):
// Header = CORR_FUNCTION, CORR_FORM, NUM_CORR_COEF; Pair[i] = CORR_COEF,
// CORR_SIGMA of term i + 1.
struct Correction_Table {
    int& CORR_FUNCTION() { return Header[0]; }
    int& CORR_FORM() { return Header[1]; }
    int& NUM_CORR_COEF() { return Header[2]; }
    int NUM_CORR_COEF() const { return Header[2]; }
    float& CORR_COEF(int i) { return Pair[std::size_t(i - 1)][0]; }
    float& CORR_SIGMA(int i) { return Pair[std::size_t(i - 1)][1]; }
    std::array<int, 3> Header{0, 1, 1};
    std::array<std::array<float, 2>, NPRC> Pair = Ones();
    static std::array<std::array<float, 2>, NPRC> Ones() {
        std::array<std::array<float, 2>, NPRC> a{};
        for (auto& p : a) p = {1.0f, 1.0f};
        return a;
    }
    bool operator==(const Correction_Table&) const = default;
};

// What the set-up derives for each pattern before the cycles.
struct Setup_Pattern {
    int NPTS = 0;                 // points of the pattern (read or generated)
    int CONST_STEP = 1;           // 1: equally spaced abscissae
    int Xray = 0;                 // X-ray flag (JOBTYP 0 and 2)
    bool BACK_FROM_FILE = false;  // background read from the pattern's .bac file
    // The .bac file's background as read, point by point: what its refined
    // scale, offset, stretch and shift transform (the work column BK holds
    // the transformed background once a cycle has made it).
    std::vector<float> File_Background;
    bool Generated = false;       // points generated from the range (pattern calculation)
    int Anomalous_Index = 0;      // tabulated wavelength of the anomalous-dispersion table, 0 none
    float SAMPLE_TEMP = 0.0f;
    float Relative_Contribution = 1.0f;   // weight of the pattern in a multi-pattern job
    // The working widths of the last phase set up in the pattern: U, V, W for
    // lambda 1 and lambda 2, and X, Y of profile function 7.
    std::array<float, 3> UVW{}, UVW2{};
    float X = 0.0f, Y = 0.0f;
    std::vector<int> zero_count_points;   // points a correction left unchanged (Y = 0)
    bool operator==(const Setup_Pattern&) const = default;
};

// ADD_BACK_PROFILES(i, j, n): value at point i of additional background
// profile j of pattern n. Sized per job, so a later job with more points or
// profiles gets the room it needs.
struct Add_Back_Profiles {
    int max_points = 0, max_profiles = 0, npatt = 0;
    std::vector<float> value;
    std::size_t Index(int i, int j, int n) const {
        return std::size_t(i - 1) + std::size_t(max_points) * (std::size_t(j - 1) + std::size_t(max_profiles) * std::size_t(n - 1));
    }
    float& operator()(int i, int j, int n) { return value[Index(i, j, n)]; }
    float operator()(int i, int j, int n) const { return value[Index(i, j, n)]; }
    bool operator==(const Add_Back_Profiles&) const = default;
};

// PATTERN_AGREEMENT: what CALC_R_FACTORS and WRITE_R_FACTORS derive from the
// agreement sums of a cycle, for set A (all non-excluded points) and set B
// (the points with a Bragg contribution). N is counted by the cycle.
struct Agreement_Set {
    int N = 0;
    float nu = 0, Rexp = 0, Chi2 = 0, DevStar = 0, DWexp = 0, NSigma = 0;
    float Re_net = 0;   // expected R from net intensities (set A read by the CIF writers)
    // Indices left at 0 because their denominator was 0 (names, for the listing).
    std::string Zeroed;
    bool operator==(const Agreement_Set&) const = default;
};
struct Pattern_Agreement {
    Agreement_Set A, B;
    bool operator==(const Pattern_Agreement&) const = default;
};

// The fixed incident-spectrum histogram of a Laue pattern: the wavelengths
// of its NUM_HIST_POINTS rows (the fluxes are in the pattern's BK column).
struct Laue_Histogram {
    int NUM_HIST_POINTS = 0;
    std::vector<float> HISTOGRAM_LAMBDA;   // sized for the file read
    bool operator==(const Laue_Histogram&) const = default;
};

// The factor the files written for other programs divide an occupancy
// (over m/M) by, from a phase's normalisation f (OccScale: the first site,
// or the first two atoms sharing it, taken as fully occupied): f when the
// occupancies are given in units that fill the first site past full (the
// scale factor absorbs them); 1 otherwise, so that a partly occupied first
// site is written as the run held it and no other site is filled past full.
inline float Occupancy_Scale_Of_Files(float f) { return f > 1.0f && f <= 3.4e38f ? f : 1.0f; }
// The occupancy of a site as the files give it: the atom's value (over
// m/M) times M/m, divided by the phase's normalisation f as above; a site
// of unknown multiplicity (m or M not above 0) takes the value as it stands.
inline float Site_Occupancy_Of_Files(float value, int m, int M, float f) {
    const float r = M > 0 && m > 0 ? float(m) / float(M) : 1.0f;
    return value / r / Occupancy_Scale_Of_Files(f);
}

// What the set-up derives for each phase (phase[p - 1]).
struct Setup_Phase {
    float OccScale = 1.0f;            // given occupancies over m/M times the chemical occupancy
    float Cell_Mass = 0.0f;
    bool ATZ_Given = false;           // the control file's ATZ is kept: the end of the run leaves it
    std::vector<int> UsedKvec;        // [v - 1]: a magnetic atom uses vector v
    std::vector<int> KeqMinusK;       // [v - 1]: 1 when k(v) is equivalent to -k(v)
    std::array<std::array<float, 3>, 3> Cr_Orth{}, Orth_Cr{}, Orth_Cr_T{};   // copies of the cell's matrices
    bool Layers_Converted = false;    // the layer axis was turned to fractions once
    bool Angles_In_Radians = false;   // the rigid-body angles were converted once
    bool operator==(const Setup_Phase&) const = default;
};

struct Setup_Tables {
    explicit Setup_Tables(int npatt)
        : correction(std::size_t(npatt)), agreement(std::size_t(npatt)), pattern(std::size_t(npatt)),
          histogram(std::size_t(npatt)) {}
    Numerical_Profiles profiles;
    std::vector<Correction_Table> correction;        // correction[n - 1]
    std::vector<Pattern_Agreement> agreement;        // agreement[n - 1]
    float Condition = 0.0f;                          // condition value of the last LSQ matrix (printed)
    std::vector<Setup_Pattern> pattern;              // pattern[n - 1]
    Add_Back_Profiles add_back;
    // Refined atom parameters of each phase (the hole test counts them; the
    // intensity R-factors and the search cost subtract them).
    std::array<int, NPHT> Refined_Atom_Params{};
    // Centrosymmetry of each phase's magnetic structure: 1 centrosymmetric,
    // -1 not, other values not told (the symmetry report reads it).
    std::array<int, NPHT> Magnetic_Centre{};
    // The symmetric tensor of the phase being set up (upper triangle
    // written), read by the reflection readers and the intensity routines.
    std::array<std::array<float, 3>, 3> Run_Tensor{};
    // The per-phase values a new job starts without (the control-file reset).
    void Reset_Phase_Values() {
        Refined_Atom_Params.fill(0);
        Magnetic_Centre.fill(0);
        Run_Tensor = {};
        Condition = 0.0f;
    }
    User_Cell_Limit_Table user_cell_limits{};   // read back by the control-file writer
    std::vector<Laue_Histogram> histogram;      // histogram[n - 1]
    std::array<Setup_Phase, NPHT> phase{};           // phase[p - 1]
    std::vector<float> SiteFraction;                 // the atoms of the phase being set up
    bool Mdom_Open = false;                          // the _mdom.hkl file of the job is open
    bool operator==(const Setup_Tables&) const = default;
};

}  // namespace Korvel

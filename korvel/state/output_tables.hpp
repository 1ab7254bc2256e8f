// The end-of-run result tables: what the final calculations leave for the
// writers of the job and for the next job of the same run.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Output_Tables {
    explicit Output_Tables(int npatt)
        : RB(std::size_t(NPHT) * npatt), CHI2I(RB.size()), SUM_IOBS(RB.size()), RF(RB.size()),
          BRAGG_R(RB.size()), ETA_LIST(RB.size()), ETAR_LIST(RB.size()), VOL(RB.size()), VAR_VOL(RB.size()),
          R_NUC(RB.size()), R_MAG(RB.size()), R_PURE_MAG(RB.size()),
          YMAX(std::size_t(npatt)), BMIN(std::size_t(npatt), 1.0e20f), TOF_MARK(std::size_t(npatt), false) {}

    // Phase ph of pattern n in the 16 x pattern tables.
    static std::size_t Index(int ph, int n) { return std::size_t(ph - 1) + NPHT * std::size_t(n - 1); }

    // Zeroed at the start of every EXPUT: RB, intensity chi-square, sum of
    // Iobs and RF of each phase in each pattern.
    std::vector<float> RB, CHI2I, SUM_IOBS, RF;
    // The program-wide Bragg R-factors (kept after the run).
    std::vector<float> BRAGG_R;
    // The mixing values shown by the reflection listing, left at the last
    // reflection treated.
    std::vector<float> ETA_LIST, ETAR_LIST;
    // Cell volume and its variance of each phase in each pattern (left by
    // the parameter listing of the cycles);
    // the nuclear, magnetic and pure magnetic R-factors of a phase with a
    // magnetic-group description (left by the cycle's R-factor step).
    std::vector<float> VOL, VAR_VOL, R_NUC, R_MAG, R_PURE_MAG;
    // Per phase the crystallographic moment components (Bohr magnetons
    // along a, b, c) of its listed magnetic atoms and their standard
    // deviations, at most MAG_MOMENT_ENTRIES, with their count: filled by
    // the magnetic listing of the cycles and by WRITE_MAG_FOURIER, read by
    // the scene writer and the structure report.
    static constexpr int MAG_MOMENT_ENTRIES = 48;
    using Moment_List = std::array<std::array<float, 3>, MAG_MOMENT_ENTRIES>;
    std::array<Moment_List, NPHT> MAG_MOMENT_LIST{}, MAG_MOMENT_SIGMA{};
    std::array<int, NPHT> MAG_MOMENT_COUNT{};
    // Occupancy normalisation factor of each phase (1 until the atom-mass
    // step sets it).
    std::vector<float> PN = std::vector<float>(NPHT, 1.0f);
    // The powder-pattern CIF files written so far in the run: a later block
    // for one of them is added at its end.
    std::vector<std::string> POWDER_CIF_NAMES;

    // Per run: largest observed or calculated intensity (background
    // included), smallest background, the time-of-flight table marks, the
    // anomalous reference pattern (0: none).
    std::vector<float> YMAX, BMIN;
    std::vector<bool> TOF_MARK;
    // The rows of the time-of-flight table of the bank being written (d,
    // sigma^2, gamma, alpha, beta, shift), of every phase: sorted by d and
    // merged at the bank's end.
    std::vector<std::array<float, 6>> TOF_ROWS;
    // The extracted-intensity list of the profile-matching phase being
    // written, in increasing peak position: the reflection (1-based), its
    // extracted value and sigma. Kept apart from the reflection arrays,
    // whose FOBS, SIGM and FHASEN other phases' results occupy.
    struct Extracted_Entry {
        int reflection = 0;
        float value = 0.0f, sigma = 0.0f;
        bool operator==(const Extracted_Entry&) const = default;
    };
    std::vector<Extracted_Entry> EXTRACTED;
    // The SHELX reflection file (Fou 2 or -2) is held until its last line,
    // so that one scale brings every F and sigma into its eight columns: a
    // row holds h k l (or a phase's header line, whole) and its two values.
    // HKLF_SCALE is the factor the .ins file's HKLF line gives back.
    struct Shelx_Row {
        std::string head;
        float F = 0.0f, sigma = 0.0f;
        bool header = false;
        bool operator==(const Shelx_Row&) const = default;
    };
    std::vector<Shelx_Row> SHELX_ROWS;
    double HKLF_SCALE = 1.0;
    bool ANOMALOUS = false;
    int ANOMALOUS_REF = 0;
    // The no-simulation flag of the job (false once some pattern is simulated).
    bool NO_SIMULATION = true;
    // Per phase: the atom tables hold the mode-displaced positions (set by
    // the mode-structure writer), so the scene file must not add the mode
    // displacements a second time.
    std::vector<bool> MODE_POSITIONS_DISPLACED = std::vector<bool>(NPHT, false);
    // The seed of the counting noise of simulated patterns (.sim, anomalous
    // simulations): zeros ask for a fresh seed, which the listing records.
    std::array<int, 8> NOISE_SEED{};
    // The microstructure pass of one phase in one pattern: the .mic file is
    // open, the sums of apparent sizes and maximum strains (and of their
    // squares), the counts of reflections that gave them, and the size cap
    // handed to the direction file. The sums are doubles: in single
    // precision the spread of equal sizes of 1000 A comes out near 0.4.
    struct Mic_Pass {
        bool open = false;
        double size_sum = 0, size_sq_sum = 0, strain_sum = 0, strain_sq_sum = 0;
        float size_cap = 0;
        int n_size = 0, n_strain = 0;
        bool operator==(const Mic_Pass&) const = default;
    } mic;

    bool operator==(const Output_Tables&) const = default;
};

}  // namespace Korvel

// The final calculations and the output files of a run.
//
// EXPUT runs the end-of-run steps in their fixed order. The pieces that can
// be called on their own (the partition of the observed intensity, the
// phase R-factors, the weight fractions, the reflection listing and the
// profile file) are declared here for the tests and the benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/profile_shapes.hpp"
#include "cycle/reflection_partition.hpp"
#include "state/profile_point.hpp"

namespace Korvel {

struct Job_State;

// `nphases`: the number of phase slots (NPHT).
void EXPUT(Job_State& job, int nphases);

// Jbt +-10 with Isy 2, Jbt -6 and Jbt +-7 describe a phase by a magnetic group.
bool Magnetic_Group_Description(const Job_State& job, int phase);

// ---- the partition of the observed intensity -----------------------------------

// The sums of one phase over its reflections.
struct Phase_Sums {
    double Iobs = 0.0, dI = 0.0, chi2 = 0.0, Fobs = 0.0, dF = 0.0;
};

// Adds a reflection to the phase's sums (sets them for a simulated pattern).
void Add_To_Phase_Sums(const Partition_Context& c, const Reflection_Result& res, Phase_Sums& sums);
// RB and RF of the phase from its sums, stored in the output tables; the
// "Sum(Iobs)=0" message when the phase has no observed intensity.
void PHASE_R_FACTORS_FINAL(Job_State& job, int phase, int pattern, Phase_Sums sums);

// The end of the run weighs the phase's cell content from its atoms for
// ATZ (the control file gave no ATZ to keep).
bool Atz_From_Atoms(const Job_State& job, int phase);
// Weight fractions (%) of every phase in pattern p, and their sigmas from
// the covariance of the refined scales, cells and occupancies they depend on.
void WEIGHT_FRACTIONS(Job_State& job, int pattern, std::array<float, NPHT>& W, std::array<float, NPHT>& sW);
// The Bragg R-factor block of pattern p in the listing and the summary, and
// the .rpa lines when Rpa > 0.
void WRITE_BRAGG_BLOCK(Job_State& job, int pattern, const std::array<float, NPHT>& W,
                       const std::array<float, NPHT>& sW, std::ostream& out, std::ostream& sum, std::ostream& rpa);

// The pass of phase ph in pattern n: its listing header, the partition of
// every reflection in range, its listing lines, FOBS and the phase
// R-factors. `background`: the final background of the pattern's points;
// `peaks` (when given) the calculated profile without it, so that a peak's
// share is not the difference of two rounded sums of another size.
void PHASE_REFLECTIONS_FINAL(Job_State& job, int n, int ph, const std::vector<float>& background,
                             Profile_Shape_Tables& shapes, std::ostream& out,
                             const std::vector<float>* peaks = nullptr);

// The contribution of phase k to the calculated intensity of every point of
// pattern n (background left out), drawn as the last point pass drew it: from
// its width results and with the parameter values it used (the final update
// moves them afterwards). Bit 0 of `flags`: the magnetic part of F^2 only.
// The phase-contribution file (WRITE_PHASE_CONTRIBUTIONS) writes it.
std::vector<float> Phase_Contribution(Job_State& job, int n, int k, int flags);

// ---- the reflection listing ----------------------------------------------------

void Write_Phase_Header(std::ostream& out, int pattern, int phase, std::string_view name);
// The listing of one phase's reflections: the layout and its headers, one
// line per admitted reflection. `admitted` counts admissions (0 at the phase's start).
enum class Listing_Layout { A1, A2, A3, B1, B2, B3, C1, C2, C3 };
Listing_Layout Choose_Layout(int npr, int nvk, int jbt);
void Write_Listing_Header(std::ostream& out, Listing_Layout layout, int uni);
struct Listing_Values {
    int number = 0, code = 0, h = 0, k = 0, l = 0, ivk = 0, mult = 0;
    float hw = 0.0f, x0 = 0.0f, Icalc = 0.0f, Imag = 0.0f, Iobs = 0.0f, sigma = 0.0f;
    float hwg = 0.0f, hwl = 0.0f, eta = 0.0f, hwr = 0.0f, etar = 0.0f;
    std::array<float, 3> H{};
    float ff = 0.0f, d = 0.0f, tof_alpha = 0.0f, tof_beta = 0.0f, corr = 0.0f;
};
void Write_Listing_Line(std::ostream& out, Listing_Layout layout, int uni, const Listing_Values& v);

// ---- the profile file ----------------------------------------------------------


// The tab-separated profile file of pattern n (Prf 3 and -3).
void WRITE_PRF(Job_State& job, std::ostream& out, int n, int nr, int nvk_total, float bmin, float ymax);

// ---- the control file at the end ----------------------------------------------------

// Ins -11: the counts of the data file read again into Y and the calculated
// profile scaled by the monitor counts over their mean. false, with a
// message naming the file and line, when it cannot be read or the mean is 0
// (nothing is changed then).
bool RESCALE_BY_MONITOR(Job_State& job, int pattern);
// True when the control file goes to .new instead of being rewritten.
bool Kvc_To_New(const Job_State& job);
// Cycles that stopped (a singular matrix, a divergence) leave the control
// file as it was; the values they reached go to job.new (when the job writes
// its control file back and the values are finite), said on the screen.
void WRITE_REACHED_VALUES(Job_State& job);
// The three supercell multipliers after "MULTCELL" in a cell-information
// comment; nullopt without the word, {1,1,1} when they cannot be read.
std::optional<std::array<int, 3>> Multcell_Vector(std::string_view cell_info, bool& read_failed);

}  // namespace Korvel

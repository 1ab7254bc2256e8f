// The run set-up and listing.
#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/bounds.hpp"

#include "codes/holes.hpp"
#include "setup/phase_setup.hpp"

namespace Korvel {

struct Job_State;

// Sets the run up after the control file is read and writes the input listing.
void WRITE_OUT(Job_State& job);
// Agreement indices of a pattern, and their listing after a cycle: `out`
// asks for the .out sections, `sum` for the .sum and .rpa ones; kinds[n - 1]
// names the refinement of pattern n ("L.S."). An index whose denominator is
// 0 is 0, and the listing names it.
void CALC_R_FACTORS(Job_State& job, int pattern);
void WRITE_R_FACTORS(Job_State& job, int pattern, bool out, bool sum, int cycle,
                     std::span<const std::string> kinds);

// The calculation mode of every pattern (CALC_MODE), chosen once per job,
// and the 15-character name of a code (empty outside 0..18).
void SET_CALC_MODE(Job_State& job);
std::string_view Calc_Mode_Name(int code);

// The distance, angle and moment constraints of a phase: to the listing with
// the operator applied to the partner atoms, to the summary without it.
void WRITE_CONSTRAINT_LISTING(Job_State& job, int phase);
// The operator line of an operator number ITnum (1..24 the proper cubic
// operations, -1..-24 with the inversion, 25..48 the hexagonal entries 1..24,
// -25..-36 the hexagonal entries 13..24), from the table of `hexagonal`. A
// number with no entry there gives a marked placeholder.
std::string Operator_Line(int itnum, bool hexagonal, const std::array<float, 3>& trans);

// The symmetry report of a phase, to the listing or the .sym file; sets the
// phase's Laue class and centring (symbol given) and the hexagonal flag. An
// illegal space-group symbol stops the run.
void WRITE_PHASE_SYMMETRY(Job_State& job, int phase, std::ostream& out);

// The set-up of a phase in a pattern it contributes to: widths, tensor,
// reflections, plotting range, anomalous index, scattering tables, initial
// magnetic form factors, the reflection list and REFS(3) times MLT.
void SETUP_PHASE_PATTERN(Job_State& job, int phase, int pattern);
// The reflections of a phase in a pattern, read, generated or taken from
// its intensity file by the reflection-source code Irf and the run mode.
void REFLECTION_SOURCE(Job_State& job, int phase, int pattern);
// The listing of the reflections first..last of a pattern (a head before
// reflections 1, 61, 121 ... of the pattern), in the layout of the phase.
void WRITE_REFLECTION_LIST(Job_State& job, int phase, int pattern, int first, int last);
// The plotting range of a pattern: its data range clipped by the first and
// last excluded regions, when the range given is unset or too narrow.
void CLIP_PLOT_RANGE(Job_State& job, int pattern);
// The anomalous-dispersion wavelength (1 to 5) of a phase in a pattern: from
// the wavelength of its intensity data, else the pattern's.
int Phase_Anomalous_Index(const Job_State& job, int phase, int pattern);

// ---- the final checks of the set-up ------------------------------------------------

// Points of pattern n whose variance is not above 1.0E-6 get Y 1.0 and
// VAR 1.0E6, each with a listing line.
void REPAIR_ZERO_VARIANCES(Job_State& job, int pattern);
// Brings the intensity phases (Irf 4) of pattern n to the level of the
// observations, from the ratio of observed to calculated sums of each phase.
// The line that names the code of the control file that gave parameter
// `number` before the set-up replaced or dropped it ("" when none did).
std::string Dropped_Code_Text(const Job_State& job, int number);
// A start whose observed integrated intensities are more than 50 % off the
// calculated ones: the scale (or, fixed, the moments) of each such phase
// made to fit. `ratio` the ratio of the sums, `fitted` (when given) the
// factor that fits under the refinement's weights: replaced only when both
// say more than 50 % off on the same side, by the one nearer 1, and the
// line says both (a scale a run refined and wrote fits by both).
void RESCALE_INTENSITY_PHASES(Job_State& job, int pattern, std::span<const float> ratio,
                              std::span<const float> fitted = {});

// ---- steps of WRITE_OUT built here ------------------------------------------------

// Steps 3 to 5: the data-file lines, the title, and per pattern the
// numerical-profile and correction files and the run conditions.
void WRITE_DATA_FILE_LINES(Job_State& job);
void WRITE_TITLE_LINE(Job_State& job);
void READ_NUMERICAL_PROFILE(Job_State& job, int pattern);
void READ_CORRECTION_FILE(Job_State& job, int pattern);
void WRITE_RUN_CONDITIONS(Job_State& job, int pattern);
// The title as the listing shows it (a leading "COMM" dropped).
std::string Title_Line(const std::string& title);

// Observed or generated points of a pattern, with their
// corrections, the temperature and the Fourier-size check.
void READ_OBSERVED_POINTS(Job_State& job, int pattern);
void GENERATE_PATTERN_POINTS(Job_State& job, int pattern);
void READ_SAMPLE_TEMPERATURE(Job_State& job, int pattern);
void CHECK_POINT_COUNT(Job_State& job, int pattern);
void CHECK_FOURIER_SIZE(Job_State& job, int pattern);
// The set-up's own steps as routines of their own: the correction of a
// pattern's points by its correction function (form 1 or 2; points with Y or
// F of 0 keep their values and are listed), the temperature of a pattern from
// the temperature file, and the comment blocks of rigid-body and conical phases.
void CORR_PROF(Job_State& job, int pattern);
inline void READ_PATTERN_TEMPERATURE(Job_State& job, int pattern) { READ_SAMPLE_TEMPERATURE(job, pattern); }
void RIGID_BODY_BANNER(Job_State& job, int phase);
void CONICAL_MODEL_COMMENTS(Job_State& job, int phase);
// Variances of an IWGT 3 pattern from its .wgt file (or corr_var.wgt).
void CORRECT_VARIANCES(Job_State& job, int pattern, int npts);

// Steps 21 and 22: additional background profiles and the initial background.
void READ_ADD_BACK_PROFILES(Job_State& job, int pattern);
void INITIAL_BACKGROUND(Job_State& job, int pattern);
// File name of additional profile j of a pattern (code, or data file + "_j").
std::string Add_Back_File_Name(const std::string& code, const std::string& data_file, int j);

// Cell mass and ATZ of a phase from its atoms (OccScale and Mult rewritten);
// with a listing, one line per atom with its element and mass.
void WRITE_ATOM_MASSES(Job_State& job, int phase, float& cell_mass, float& atz, std::ostream* listing = nullptr);
// A given ATZ that is the one the atoms give, to the precision of the
// control file (its ATZ field, and the occupancies as the writer keeps
// them): a computed ATZ that an earlier run wrote back.
bool Atz_As_Computed(float given, float computed);
// d ln ATZ / d occupancy of each atom of the phase (grad[i - 1] for its atom
// i), ATZ as WRITE_ATOM_MASSES computes it from the current occupancies.
void Atz_Occupancy_Log_Gradient(Job_State& job, int phase, std::vector<double>& grad);

// ---- further steps (each in the file of its topic) --------------------------------

void WRITE_MONTECARLO_LINE(Job_State& job);
void WRITE_LINEAR_RESTRAINTS(Job_State& job);
void WRITE_ANNEALING_LINE(Job_State& job);
void WRITE_IO_OPTIONS_HEADER(Job_State& job);
void WRITE_OUTPUT_OPTIONS(Job_State& job, int pattern);
void WRITE_DATA_FORMAT(Job_State& job, int pattern);
void WRITE_CYCLES(Job_State& job);
void WRITE_LOW_ANGLE_SCALE(Job_State& job, int pattern);
void WRITE_BACKGROUND_POINTS(Job_State& job, int pattern);
void WRITE_SCATTERING_DATA(Job_State& job, int pattern);
void WRITE_PARAMETER_COUNT(Job_State& job);
void WRITE_PATTERN_GLOBALS(Job_State& job, int pattern);
void WRITE_LAUE_CONDITIONS(Job_State& job, int pattern);
void WRITE_PHASE_SECTIONS(Job_State& job, int phase);
void WRITE_LIMITS_AND_SEARCH(Job_State& job);
// The refined parameters by name and initial value, then the closing line
// " => End of preliminary calculations !" (refined_param_list.cpp).
void WRITE_REFINED_PARAMETERS(Job_State& job);
// The hole test, the zero variances, the MaxPOINT test and the rescale of
// the intensity phases (closing .sym, releasing the tables and the modes
// follow in WRITE_OUT).
void FINAL_SETUP_CHECKS(Job_State& job);

}  // namespace Korvel

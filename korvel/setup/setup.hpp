// The run set-up and listing.
#pragma once

#include <ostream>
#include <string>

#include "setup/phase_setup.hpp"

namespace Korvel {

struct Job_State;

// Sets the run up after the control file is read and writes the input listing.
void WRITE_OUT(Job_State& job);
// Agreement indices of a pattern, and their listing after a cycle.
void CALC_R_FACTORS(Job_State& job, int pattern);
void WRITE_R_FACTORS(Job_State& job, int pattern);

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

// ---- steps of later set-up issues (pending until built) -------------------------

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
void SETUP_PHASE_PATTERN(Job_State& job, int phase, int pattern);
void WRITE_LIMITS_AND_SEARCH(Job_State& job);
void WRITE_REFINED_PARAMETERS(Job_State& job);
void FINAL_SETUP_CHECKS(Job_State& job);
void SET_CALC_MODE(Job_State& job);

}  // namespace Korvel

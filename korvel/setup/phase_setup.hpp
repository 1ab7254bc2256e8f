// The phase steps of the run set-up: the phase head, the phase data with
// its atom lists, the unit-cell content, the site symmetry, the cell report,
// the propagation vectors, the magnetic-domain file and the mode listings.
#pragma once

#include <array>
#include <ostream>
#include <string>

namespace Korvel {

struct Job_State;

// The phase frame and the job lines of each pattern the phase contributes to.
void WRITE_PHASE_HEADER(Job_State& job, int phase);
// The banners of the phase's kind of job in one pattern, before the domains,
// and the profile-matching ones after them (the " Illegal JBT and IRF " stop).
void WRITE_PHASE_BANNERS(Job_State& job, int phase, int pattern);
void WRITE_PROFILE_MATCHING_BANNERS(Job_State& job, int phase, int pattern);
// The output-file note selected by More and Jvi (empty for none).
std::string Output_File_Note(int more, int jvi);

// " =>-------> Data for PHASE:", the counts, the space group, the atom list
// by structure type and the unit-cell content.
void WRITE_PHASE_DATA(Job_State& job, int phase);
// OccScale, the layered-coordinate conversion, cell mass, ATZ, content and density.
void WRITE_CELL_CONTENT(Job_State& job, int phase);
// The site block of atom i (1-based in the atom table) in the .sym file.
void WRITE_SITE_SYMMETRY(Job_State& job, int phase, int atom, std::ostream& sym, int code_width);
// The Laue-class line of a pattern and, the first time, the cell report and
// the orthogonalisation copies.
void WRITE_CELL_REPORT(Job_State& job, int phase, bool first);
// The rotation matrices to the local axes of the phase's multipolar atoms.
void WRITE_LOCAL_AXES(Job_State& job, int phase);
// K against -K and the list of the propagation vectors.
void WRITE_PROPAGATION_VECTORS(Job_State& job, int phase);
// The head of the magnetic-domain contributions file of the job.
void WRITE_MDOM_HEAD(Job_State& job, int phase, int pattern);
// Its line of domain labels (31 blanks, then D: and Ch: per domain).
std::string Mdom_Label_Line(int n_domains, bool chirality);
// The profile block of a phase in a pattern: volume, profile or scale,
// extinction and cell lines, codewords, size and strain lines, shift model.
void WRITE_PHASE_PROFILE(Job_State& job, int phase, int pattern);
// V of a cell (a, b, c, alpha, beta, gamma in degrees).
double Cell_Volume(const std::array<float, 6>& cell);
// Pieces of the profile block: the TOF lines, the
// further profile lines, the codewords, the size and strain model lines
// and the shift axis.
void WRITE_TOF_PROFILE(Job_State& job, int phase, int pattern);
void WRITE_FURTHER_PROFILE(Job_State& job, int phase, int pattern);
void WRITE_PROFILE_CODEWORDS(Job_State& job, int phase, int pattern);
void WRITE_SIZE_STRAIN_LINES(Job_State& job, int phase, int pattern);
void WRITE_SHIFT_AXIS(Job_State& job, int phase);
// The descriptions of a size, a strain and a shift model (the last one
// stand-alone: the profile block describes its shift model itself) and the
// size-harmonics table of |Size-Model| 15 to 22.
void WRITE_SIZE_MODEL(Job_State& job, int model);
void WRITE_STRAIN_MODEL(Job_State& job, int model);
void WRITE_SHIFT_MODEL(Job_State& job, int model);
void WRITE_SIZE_HARMONICS(Job_State& job, int phase, int pattern);
// The harmonics description of a SASH atom and the density-model
// description of a MULT, DIPO, QUAD, HXAP or DISP atom (by its Spc).
void WRITE_SASH_DESCRIPTION(Job_State& job, int spc);
void WRITE_DENSITY_MODEL(Job_State& job, const std::string& species, int spc);
// The symmetry-mode vectors and amplitudes of a mode phase (|Jbt| 6).
void WRITE_MODE_LISTINGS(Job_State& job, int phase);
// The multiple-cell transformation matrix (|Jdi| 2).
void WRITE_CELL_TRANSFORM(Job_State& job, int phase);

}  // namespace Korvel

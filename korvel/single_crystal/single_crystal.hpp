// Single-crystal data: integrated intensities, flipping ratios, Laue data.
#pragma once

#include <span>

namespace Korvel {

struct Job_State;

// The integrated intensities (F2, |F| or flipping ratios, single crystal
// or powder clusters) of one phase of a pattern from its file, into the
// pattern's reflection slots below those of the earlier phases, with their
// corrections and statistics; a damaged record stops naming file and line.
void READ_INT_FILE(Job_State& job, int pattern, int phase);
// The Laue data sets of a phase (free format): the band and the data set of
// each observation, read once per pattern and job.
void READ_LAUE_INTENS(Job_State& job, int pattern, int phase);
// The unique reflections of each Laue phase, grown until complete.
void SET_LAUE_WAVELENGTHS(Job_State& job);
// The calculated integrated intensities (or flipping ratios) of a pattern;
// per phase the ratio of the summed observed to the summed calculated values
// of the significant observations, and, when `fitted` is given, the factor
// of the calculated values that fits those observations best under the
// refinement's own weights (sum w Io Ic / sum w Ic^2; flipping ratios: the
// sum ratio).
void CALC_INTINT_PATT(Job_State& job, int pattern, std::span<float> ratios, std::span<float> fitted = {});
// The extracted intensities of a profile-matching phase (the list the final
// output leaves in output.EXTRACTED),
// overlapping peaks grouped: the cluster file for |Jvi| 11, <code>.pow and
// the .cdr template for |Jvi| 12.
void WRITE_EXTRACTED_INT(Job_State& job, int phase, int pattern);

}  // namespace Korvel

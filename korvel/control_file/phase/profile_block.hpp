// The profile blocks of a phase, one per pattern it contributes to, and the
// propagation vectors after them: read into PHASE_PARAMS and the profile
// tables, written back in the same layout.
#pragma once

#include <ostream>
#include <span>

namespace Korvel {

struct Job_State;
class Kvc_Lines;

void READ_KVC_PROFILE(Job_State& job, Kvc_Lines& in, int phase);
// The special-reflection lines of the phase in the pattern, the last lines of its block.
void READ_SPECIAL_REFLECTIONS(Job_State& job, Kvc_Lines& in, int phase, int pattern);
void WRITE_KVC_PROFILE(Job_State& job, std::ostream& out, int phase);

// One values line and its codes line of a group of coefficients that run
// from `start` without gaps: the header the writer puts first, the number
// of names on it (values written), the number of fields the reader takes
// (missing ones read as 0), and the widths and decimals of values and codes.
struct Param_Line {
    const char* header;
    int start, names, read;
    int vw, vd, cw, cd;
};
// The lines of the shift model, the strain model (Str 1/-1: S rows, 4:
// harmonics) and the size model; empty when the model selects no lines.
std::span<const Param_Line> Shift_Row(int mods);
std::span<const Param_Line> Strain_Row(int str, int strain_model);
std::span<const Param_Line> Size_Row(int size_model);

}  // namespace Korvel

// The profile blocks of a phase, one per pattern it contributes to, and the
// propagation vectors after them: read into PHASE_PARAMS and the profile
// tables, written back in the same layout.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "state/kvc_layout.hpp"

namespace Korvel {

struct Job_State;
class Kvc_Lines;

void READ_KVC_PROFILE(Job_State& job, Kvc_Lines& in, int phase);
// The special-reflection lines of the phase in the pattern, the last lines of its block.
void READ_SPECIAL_REFLECTIONS(Job_State& job, Kvc_Lines& in, int phase, int pattern);
void WRITE_KVC_PROFILE(Job_State& job, std::ostream& out, int phase);

// One values line and its codes line of a group of coefficients that run
// from profile parameter `start` without gaps: its header and its fields,
// as rows of the control file's description (the field in column i holds
// parameter start + i, the records' item being `start`). The reader takes
// every row, a field missing from the line reading as 0; the writer gives
// the first Names() of them, the rest being rows the line's columns are
// read into and that no writer fills (Tabrell names the written ones).
struct Param_Line {
    Kvc_Block_Description line;
    int start;
    std::string_view Header() const { return line.head.text; }
    // The rows written: those before the first written nowhere (a row
    // written nowhere asks nothing of the records).
    int Names() const {
        int n = 0;
        while (std::size_t(n) < line.rows.size() && line.rows[std::size_t(n)].Written({}, Kvc_Line::Whole))
            ++n;
        return n;
    }
};
// The lines of the shift model, the strain model (Str 1/-1: S rows, 4:
// harmonics; with strain model 0, and whatever it is for Str 3, the twelve
// general strains) and the size model; empty when the model selects no
// lines.
std::span<const Param_Line> Shift_Row(int mods);
std::span<const Param_Line> Strain_Row(int str, int strain_model);
std::span<const Param_Line> Size_Row(int size_model);

}  // namespace Korvel

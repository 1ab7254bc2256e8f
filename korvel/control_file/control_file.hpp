// Reading the control file into the job's tables and writing it back.
//
// Design rule: everything WRITE_KVC writes reads back into the same tables.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;
class Kvc_Lines;

// Reads the control file open on channel 1. `Plot_Request` 1 switches the
// live plot on for pattern 1 when the file selects it for no pattern.
// Result: the error record of the line reader (code 0 on success).
void READ_KVC(Job_State& job, std::optional<int> Plot_Request = std::nullopt);
// The same from a stream; `file_name` is the name the messages give.
void Read_Kvc_Stream(Job_State& job, std::istream& file, const std::string& file_name,
                     std::optional<int> Plot_Request = std::nullopt);
// Writes the control file back with the current values: over the control
// file when Kvc is 1 (the previous one kept as <name>.old), else to the job
// code + ".new". Written under a temporary name and renamed only when
// complete; a failure sets code 100 and leaves the target as it was. A
// value that is not a finite number writes nothing: the line (from 1) that
// would hold it is returned, else 0.
int WRITE_KVC(Job_State& job);
// The first line (from 1) of a control file's text, its title apart, that
// holds a number not finite ("NaN", "Inf", "-Infinity") or one too wide for
// its field (all asterisks); 0 when there is none.
int Non_Finite_Line(std::string_view text);
// Who writes: the end of a run, or an editor saving the file as it stands.
// At the end of a run a profile-matching phase (Jbt 2) still without its
// reflection list (Irf 0) in some pattern gets the file written without
// numbering (Aut 0, no count). An editor's save keeps Aut and the count:
// there the rule would leave a file that refines nothing.
enum class Kvc_Writer { Run_End, Editor };
// Everything WRITE_KVC writes, to a stream.
void Write_Kvc_Lines(Job_State& job, std::ostream& out, Kvc_Writer who = Kvc_Writer::Run_End);

// The pattern's optional VARY and FIX lines, kept as text.
void READ_VARY_FIX(Job_State& job, Kvc_Lines& lines, int pattern);
// The number of refined parameters, the pattern instrument and background
// blocks, the phases and the closing blocks.
void READ_KVC_BODY(Job_State& job, Kvc_Lines& lines);
// The single-crystal and Laue block of a pattern (lines of its own).
void READ_KVC_LAUE(Job_State& job, Kvc_Lines& lines, int pattern);
void WRITE_KVC_LAUE(Job_State& job, std::ostream& out, int pattern);

}  // namespace Korvel

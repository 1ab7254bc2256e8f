// What the GUI shell reads of user files before a run: the head of a
// control file (on the command line and in Load), the window fraction of
// korvel.dim and the working folder of .korvel_dir.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel {

struct Kvc_Head {
    bool multi_pattern = false;  // NPATT, or a job value of 2 or 3 (command line)
    std::optional<int> job;      // the job value read, if any
    bool readable = true;        // Load: the title and the job value could be read
};

// The command line's look at a control file: up to ten lines; a line with
// "NPATT" marks a multi-pattern job, a line with "!Job" is followed by the
// job values, whose first one of absolute value 2 or 3 marks a job without
// a data file of its own (the line of values is not counted).
Kvc_Head Scan_Command_Line_Head(std::istream& in);
// Load's look: the title, then lines beginning "!", "NPATT" (multi-pattern)
// or "W_PAT" skipped; the first other line gives the job value.
Kvc_Head Scan_Load_Head(std::istream& in);

// The first number of a line of numbers (blanks or commas between them),
// as an integer; none when it is not a number or beyond any job value.
std::optional<int> First_Integer(std::string_view line);

// "shorten = f" of korvel.dim: the first line naming "shorten"; 0.7 when
// there is none, it has no readable value after "=" or the value is outside
// (0, 1].
float Window_Fraction(std::istream& dim);

// The first line of .korvel_dir left-adjusted with a trailing separator;
// empty when it is missing or blank.
std::string Working_Folder(std::istream& dir_file, char sep);

}  // namespace Korvel

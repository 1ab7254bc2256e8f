// The control file's lines of numbers described once, one row per field:
// its name (the head of its column in the comment line the writer puts
// above it), its type and Fortran field, where its value is held (one per
// job or one per pattern), and the layouts it stands in. The reader and
// the writer of those lines, the comparison of two jobs and Tabrell's
// dialogs take a field from its row, so a new field is one row here (with
// its member in the table that holds it, and its line on kv2k's page, which
// a test holds to the rows).
//
// A line of a block stands in two layouts: the single-pattern layout has
// one line of all the block's fields (the job's and pattern 1's, in the
// order of the rows); the multi-pattern layout has one line of the job's
// fields, then one line per pattern of the pattern's fields (a field of
// the multi-pattern layout only stands there alone).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;
struct Pattern_Entry;
struct Run_Scalars;

enum class Kvc_Type : std::uint8_t { Integer, Real };

// The blocks of the head whose lines the rows describe.
enum class Kvc_Block : std::uint8_t {
    Job_Line,      // "!Job Npr Nph ...", and "!Nph Dum ..." with "!Job Npr Nba ..."
    Output_Flags,  // "!Ipr Ppl Ioc ...", and "!Mat Kvc ..." with "!Ipr Ppl Ioc Ls1 ..."
    Cycle_Line,    // "!NCY  Eps  R_at  R_an  R_pr  R_gl" (the range after it is the pattern's own)
};
inline constexpr Kvc_Block Kvc_Blocks[] = {Kvc_Block::Job_Line, Kvc_Block::Output_Flags, Kvc_Block::Cycle_Line};

struct Kvc_Field {
    std::string_view name;
    Kvc_Type type;
    int width, decimals;   // the field: I4 is (4, 0), F5.2 (5, 2)
    // Where the value is held: exactly one of the four.
    int Run_Scalars::*job_int = nullptr;
    float Run_Scalars::*job_real = nullptr;
    int Pattern_Entry::*pattern_int = nullptr;
    float Pattern_Entry::*pattern_real = nullptr;
    // A value held as its magnitude with its sign apart (Nba): the sign's
    // member, the value written being their product.
    int Pattern_Entry::*sign = nullptr;
    bool multi_only = false;  // stands in the multi-pattern layout only
    // Written in its field's own columns when it fits them (no blank kept
    // before it), and whole after a blank only when it is wider.
    bool tight = false;
    int blanks_after = 0;     // the blank columns written after the field
    std::string_view meaning; // what the value says, as kv2k's page lists it

    constexpr bool Per_Pattern() const { return pattern_int || pattern_real; }
    // The value held (a job's field whatever the pattern), as written.
    double Held(const Run_Scalars& job, const Pattern_Entry& pattern) const;
};

std::span<const Kvc_Field> Kvc_Fields(Kvc_Block block);
// The row named `name` in a block; null when the block has none.
const Kvc_Field* Kvc_Field_Named(Kvc_Block block, std::string_view name);

// The fields of the block's line in a layout: the single-pattern line, the
// multi-pattern line of the job, or that of a pattern.
enum class Kvc_Line : std::uint8_t { Single, Multi_Job, Multi_Pattern };
bool On_Line(const Kvc_Field& f, Kvc_Line line);
// The comment line over the block's fields on `line`: each name right
// under its field's last column, a '!' in column 1.
std::string Kvc_Head(Kvc_Block block, Kvc_Line line);

// Where the value of a field is held in a job, for pattern n (from 1; a
// job's field whatever n): the one pointer of its type, the other null.
struct Kvc_Value_Place {
    int* integer = nullptr;
    float* real = nullptr;
};
Kvc_Value_Place Kvc_Place(Job_State& job, const Kvc_Field& f, int n);

}  // namespace Korvel

// What the control-file reader keeps across the reset of the tables, and
// the table of the section readers and writers that READ_KVC_BODY and
// WRITE_KVC reach the phase and closing blocks through.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <ostream>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Job_State;
class Kvc_Lines;

// What READ_KVC sets before it resets the tables (layout, pattern flags and
// weights of the NPATT and W_PAT lines, the Chi2 of the head), so the reset
// does not touch it. The figures of the phase heads travel with it: read
// from the file, replaced by the run's before the file is written back.
// The output flags a sequential series overrides for its runs, as the file
// gave them: the file written back keeps them, and each run of the series
// overrides them again when it reads the file.
struct Series_Flags {
    int Mat = 0, Rpa = 0, Sym = 0, Sho = 0;
    struct Pattern {
        int Ipr = 0, Ppl = 0, Ioc = 0, Ls1 = 0, Ls3 = 0, Hkl = 0, Fou = 0, Ana = 0;
        bool operator==(const Pattern&) const = default;
    };
    std::vector<Pattern> pattern;  // [n - 1]
    bool operator==(const Series_Flags&) const = default;
};

struct Kvc_Frame {
    explicit Kvc_Frame(int npatt)
        : Pattern_Refined(std::size_t(npatt), 1), Pattern_Weight(std::size_t(npatt), 1.0f),
          R_Bragg(std::size_t(NPHT) * std::size_t(npatt), 0.0f) {}
    bool Single_Pattern_Layout = true;
    float Chi2_Read = 1.0e8f;
    std::vector<int> Pattern_Refined;     // 1 refined, 0 excluded; [n - 1]
    std::vector<float> Pattern_Weight;    // normalised over the refined patterns
    // "Current R_Bragg" of phase ph in pattern n, [ph - 1 + NPHT * (n - 1)].
    std::vector<float> R_Bragg;
    // Set by each reading in the sequential mode, cleared by any other.
    std::optional<Series_Flags> Flags_Before_Series;
    // The data file the "! Files => DAT-file: ..." comment of a
    // single-pattern file names, and the name the reader gave the data file
    // for want of one (the job's code, when no name was given or asked):
    // an editor that reads no data file writes the comment's name back
    // while the data file's name is still that one.
    std::string Data_File_Named, Data_Name_Defaulted;
    float& Bragg_R(int ph, int n) { return R_Bragg[std::size_t(ph - 1) + NPHT * std::size_t(n - 1)]; }
    float Bragg_R(int ph, int n) const { return R_Bragg[std::size_t(ph - 1) + NPHT * std::size_t(n - 1)]; }
    bool operator==(const Kvc_Frame&) const = default;
};

// The section readers and writers of the phases and the closing blocks.
// READ_KVC_BODY and WRITE_KVC call them through the job's table; the
// default table holds the routines of the program (pending until built),
// tests put fakes there.
struct Kvc_Sections {
    using Phase_Reader = std::function<void(Job_State&, Kvc_Lines&, int phase)>;
    Phase_Reader READ_KVC_PHASE, READ_KVC_ATOMS, READ_KVC_PROFILE, READ_KVC_SOFT_CONSTRAINTS;
    std::function<void(Job_State&, Kvc_Lines&)> READ_KVC_CLOSING;
    // A phase block as a whole (head, atoms, profile blocks, soft constraints).
    std::function<void(Job_State&, std::ostream&, int phase)> WRITE_KVC_PHASE;
    // The closing blocks after the last phase (limits, search or calculation
    // block, linear restraints), before the plot-range line.
    std::function<void(Job_State&, std::ostream&)> WRITE_KVC_CLOSING;
};

}  // namespace Korvel

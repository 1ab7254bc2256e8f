// Where the control file gave the values that the set-up checks later: the
// file and the line of each group of values, noted by the reader as it takes
// them, so that a stop those values cause names the line they stand on long
// after the reading has ended.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "state/fatal.hpp"

namespace Korvel {

struct Job_State;

// The groups of values, each with its indices (0 where it has none).
enum class Kvc_Item {
    Job,            // the job line of pattern i (Job, Npr, Nba ...); i = 0 the line of Nph, Cry ...
    Output_Flags,   // the output line of pattern i (Ipr ... Prf, Ins ...); i = 0 the line of Mat, Rpa ...
    Instrument,     // the wavelength or time-of-flight line of pattern i
    Range,          // the line of the range (Thmin, Step, Thmax) of pattern i
    Scattering,     // the line of additional scattering factor j of pattern i
    Phase_Flags,    // the flag line of phase i (Nat, Dis, Ang, Jbt ...)
    Phase_Pattern,  // the line of phase i in pattern j (Irf, Npr, Jtyp ...)
    Space_Group,    // the space-group line of phase i
    Cell,           // the cell line of phase i in pattern j
    Atom,           // the first line of atom i (numbered over all phases)
};

class Kvc_Places {
public:
    // A new reading of `file`: every line noted before is forgotten.
    void Start(std::string file);
    const std::string& File() const { return file_; }
    void Note(Kvc_Item item, int line, int i = 0, int j = 0);
    // The line (from 1), 0 when none was noted.
    int Line(Kvc_Item item, int i = 0, int j = 0) const;
    // " => Control file: FILE, line N (what)": ", line N" left out when no
    // line was noted, " (what)" when `what` is empty; empty when no control
    // file was read.
    std::string Place(Kvc_Item item, int i = 0, int j = 0, std::string_view what = {}) const;
    // " => Control file: FILE", the job's file; empty when none was read.
    std::string File_Place() const;
    // The data files the run read (each once, in the order read), for the
    // stops of the refinement they were fitted in: " => Data file(s): A, B",
    // empty when none was read.
    void Note_Data_File(const std::string& name);
    // What the run made of the values of a data file noted above that a
    // failed refinement may owe to (the factors of its INTER line), said
    // after its name: "A (line 2: ...)".
    void Note_Data_Detail(const std::string& name, const std::string& detail);
    std::string Data_Files_Place() const;

private:
    std::string file_;
    std::map<std::tuple<int, int, int>, int> lines_;
    std::vector<std::string> data_files_;
};

// The place of an item as a message line (nothing when it has none).
void WRITE_KVC_PLACE(Job_State& job, Kvc_Item item, int i = 0, int j = 0, std::string_view what = {});

struct Kvc_Place_Of {
    Kvc_Item item;
    int i = 0, j = 0;
    std::string_view what = {};
};

// Runs `step` (outside any parallel region); a stop in it goes on to the run
// driver once the places of the values the step worked from are shown: a
// stop deep in the reader of another file (a data file read in the format
// the control file chose, reflections generated up to the range it gave)
// then names the control-file lines that sent the run there.
template <class Step>
void With_Kvc_Places(Job_State& job, std::initializer_list<Kvc_Place_Of> places, Step&& step) {
    try {
        step();
    } catch (const Run_Stop&) {
        for (const Kvc_Place_Of& p : places) WRITE_KVC_PLACE(job, p.item, p.i, p.j, p.what);
        throw;
    }
}

}  // namespace Korvel

// Phaseport: a starting control file for the refinement program from one
// CIF file, a list of structure files (.buf) or a pattern buffer file
// ("-file name"). The program fills korvel's control-file tables (a
// Job_State of the editor's seven pattern slots) and lets korvel's own
// writer write them, so the file reads back into the same tables.
//
// Everything is read (phases, buffer, resolution files) before anything is
// written; the control file replaces an existing one only when complete,
// the previous one kept as .old.
#pragma once

#include <array>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/kvc_model.hpp"

namespace Phaseport {

inline constexpr int Max_Patterns = Korvel::NPATT_EDITOR;   // 7
inline constexpr int Max_Phases = Korvel::NPHT;             // 16
inline constexpr int Max_Atoms = Korvel::NATS;              // 830

struct Phaseport_State {
    Phaseport_State() : job(Korvel::NPATT_EDITOR) {}
    std::ostream* Console = &std::cout;
    std::istream* Input = &std::cin;
    bool No_Wait = false;

    // The control-file tables; the output of the program.
    Korvel::Job_State job;

    std::string Command;                      // the command text
    std::array<std::string, 17> PHASE_FILES;  // 0: argument or its base name; 1..16 the phases
    int N_Phases = 0;
    std::string SOURCE_NAME;                  // named in the control-file title
    std::string Buffer_Name;
    std::string IRF_Kind_Text;                // 25 characters
    int IRF_Kind = 0;
    std::string Output_Name;                  // the control file written
    std::vector<std::string> IRF_Where;       // per pattern: " (buffer, line N)" of its IRF_FILE: line

    bool ERR_Conv = false;
    std::string ERR_Conv_Mess;  // the whole message
};

// Sets the error state of the readers; returns false for one-line failures.
bool Conv_Error(Phaseport_State& st, std::string_view text);

// The title of the control file naming its source as from the folder of the
// control file (st.Output_Name): the title field holds 150 characters, so a
// longer one (a source in another folder) is cut there and the console
// says so.
std::string Source_Title(Phaseport_State& st, std::string_view source);

// Whether `name` is an existing file (either folder separator).
bool File_Exists(const std::string& name);
// The position of the dot of the last extension of the file name (not of
// its folder), npos without one.
std::size_t Extension_Dot(std::string_view name);

// Position of `ext` in the file name of `name` (never in its folder), in any
// letter case; npos when absent.
std::size_t Find_Extension(std::string_view name, std::string_view ext);

// Reads a list of structure files, one per line, into PHASE_FILES from
// entry 1 (at most 16); each named file must exist.
bool READ_PHASE_LIST(Phaseport_State& st, const std::string& list_name);

// Reads structure file `file` into phase `phase` of the tables; label mode
// "N" (labels cut to 6) or "F" (first digits 1 to 9 removed, then cut).
bool READ_STRUCTURE_PHASE(Phaseport_State& st, int phase, const std::string& file, std::string_view label_mode);

// Reads a pattern buffer file: the phase source, NPATT and the records of
// the patterns; sets the pattern values, the title and the output name.
bool READ_PATTERN_BUFFER(Phaseport_State& st, const std::string& buffer_name);

// The starting profile values of pattern p by its Job.
void Set_Profile_Values(Phaseport_State& st, int p);

// The whole program; returns the exit status (0 finished, 1 a failure,
// 2 misuse of the command line).
int Run_Phaseport(Phaseport_State& st, std::span<const std::string> args);
// The program: its state made afresh and run on the command line's words.
int PHASEPORT_MAIN(std::span<const std::string> args);

// The end of every run: an empty line, the prompt and one line of input
// (the end of the input ends the wait too), unless --no-wait was given.
int WAIT_AND_STOP(Phaseport_State& st, int status);

}  // namespace Phaseport

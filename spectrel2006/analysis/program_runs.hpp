// Runs of the refinement program and of the pair-distribution calculation,
// the sequential-mode front end, and the starts of the suite's and of
// outside programs. Every start goes through LTCX_Process::Start_Program
// with an argument list, so a name holding blanks, '&', ';' or '%' is one
// argument and never a command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "math/process.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// A command setting ("xterm -e", "open -a firefox") as its words; quotes
// group a program's path that holds blanks, and a setting that is the path
// of an existing file (a program chosen in the preferences) is one word.
std::vector<std::string> Command_Words(std::string_view setting);
// A suite program: in the suite folder of the preferences when it lies
// there, else found as the programs find each other (beside this one, the
// build's or install's bin, PATH): that folder is by default KORVEL's, the
// data folder, where no program need lie.
std::string Suite_Program(const S_State& s, std::string_view name);
// A command in the terminal of the console prefix (LTCX_Process::In_Terminal).
std::vector<std::string> Console_Command(const S_State& s, std::vector<std::string> command);
// Starts argv in `folder` (blank: the current one); a start that failed, or
// a waited run that did not end with exit code 0, is shown in the error
// box and gives false.
bool Start_Command(Kit& kit, S_State& s, const std::vector<std::string>& argv, bool wait,
                   const std::string& folder = {});

// The head of a control file: false when the run needs no data file (NPATT
// in one of the first four lines, or a job of 2, 3, -2 or -3 after "!Job").
bool Kvc_Needs_Data_File(const std::string& path);

// The control file chosen, the refinement program run in its folder and its
// profile file read into the next slot. error false when a profile was
// loaded.
void Run_Korvel(Kit& kit, S_State& s, bool& error);

// Dialog 151. On success `args` is the argument list of the sequential
// mode (without the program), `line` the same as one text and `folder` the
// folder of the control file the run must start in; message "Cancelled" on
// cancel.
struct Sequential_Run {
    std::vector<std::string> args;
    std::string line, folder;
};
void Sequential_Mode(Kit& kit, S_State& s, Sequential_Run& run, bool& error, std::string& message);
// The argument list of the series from the dialog's values; the code and
// the temperature file are given as they stand.
struct Sequential_Choice {
    std::string code, data_code;
    int first = 1, last = 2;
    bool prf = false, hkl = false, mic = false, dis = false, calc = false;
    std::string temp_file;
};
std::vector<std::string> Sequential_Arguments(const Sequential_Choice& c);
// The arguments as one line: a word holding a blank in double quotes, the
// numbers right-aligned in six characters.
std::string Sequential_Line(const std::vector<std::string>& args);

// Dialog 184: a structure file for the pair-distribution calculation;
// `file` blank on cancel, `run` true when "Run Pairgen" ended it.
void Prepare_LCF_For_PDF(Kit& kit, S_State& s, std::string& file, bool& run);
// The pair-distribution calculation on a saved structure file, run in its
// folder; its G(r) profile file read into the next slot.
void Run_Pairgen(Kit& kit, S_State& s, const std::string& file, bool& error);

// A text file in the editor of the preferences (the internal window or the
// configured program); a blank name opens the editor empty.
void Edit_Text_File(Kit& kit, S_State& s, const std::string& file);

// The main-window commands that start programs, open the editor or a
// document; false for another command.
bool External_Command(Kit& kit, S_State& s, int command);
// The run that may follow "Save peaks" of the indexing programs, on the
// file written.
void Run_After_Save_Peaks(Kit& kit, S_State& s, int command, const std::string& written);

}  // namespace Spectrel2006

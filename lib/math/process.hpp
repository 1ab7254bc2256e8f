// Starting other programs.
//
// The one way the suite starts another program: the program and its
// arguments are given as a list and handed to the system as they are, with
// no shell and no command text in between, so a file name with blanks,
// quotes, ';', '&' or "$(...)" reaches the program as one argument and
// starts nothing else.
//
//     auto r = LTCX_Process::Start_Program({"tabrell", job + ".kvc"});
//     if (!r.started) show(r.message);
//
// A program that cannot be started (not found, not executable) is reported
// in the result and in the module error state; nothing is thrown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"

namespace LTCX_Process {

LTCX_MODULE_ERR_STATE(ERR_Process, ERR_Process_Mess, Init_Err_Process)

// Poll: started without waiting and left for Check_Ended to collect, so a
// GUI can wait for the program while it keeps repainting.
enum class Wait_Mode { No_Wait, Wait, Poll };

struct Process_Result {
    bool started = false;  // the program is running or ran
    bool exited = false;   // waited for, and it ended by itself (not by a signal)
    int exit_code = -1;    // its exit code when exited, else -1
    long pid = 0;          // process id of the started program
    std::string message;   // why it did not start, or how it ended
};

// Starts argv[0] (found by Find_Program when it holds no '/') with the
// arguments argv[1...]. With Wait_Mode::Wait the call returns once the program has
// ended. A program started without waiting is reaped by later calls, so it
// leaves no zombie process behind. With `stdout_file` the program's standard
// output goes to that file, created new (an existing file is not touched and
// the program is not started). With `working_folder` the program runs in
// that folder (the caller's own folder is not changed); a relative program
// path is taken from the caller's folder, and a folder that does not exist
// is reported without starting anything.
Process_Result Start_Program(const std::vector<std::string>& argv, Wait_Mode wait = Wait_Mode::No_Wait,
                             const std::string& stdout_file = {}, const std::string& working_folder = {});

// Whether a program started with Wait_Mode::Poll has ended, without
// blocking: false while it runs; true once it has ended, with `result`
// telling how (exited, exit_code, message). A pid that is not such a
// running child counts as ended, with a message and exit code -1.
bool Check_Ended(long pid, Process_Result& result);

// The folder of the running program, resolved through links ("" when the
// system cannot tell).
std::string Program_Folder();

// Where a program named without a folder is started from, so that the
// suite's programs find each other without PATH: beside the running
// program first, then in the one folder where the build links (or an
// install puts) every program of the suite, which is `bin` beside the
// running program's own folder when the running program is there too;
// otherwise the name as it is, for PATH. A name with a '/' (a path the
// user's settings give) is returned unchanged.
std::string Find_Program(const std::string& name);
// Where Find_Program and then the system looked for `name`, for the message
// of a start that failed: "looked for NAME in FOLDER, FOLDER, then on PATH
// (...)"; a name with a '/' is looked for there only.
std::string Program_Places(const std::string& name);

// The words of a setting that names a program with its options ("xterm -e",
// "\"/opt/my tools/xterm\" -e"): blanks or tabs separate words, double or
// single quotes group them, so a program whose path holds blanks is given
// quoted.
std::vector<std::string> Setting_Words(std::string_view setting);

// The argument vector that runs `command` inside a terminal: the terminal's
// words (a setting such as "xterm -geometry 140 -e", its own program first),
// then the command's program as Find_Program finds it (the terminal does
// not know the suite's folders) and its arguments. Except on Windows the
// program follows "env": xterm hands a lone word after -e to a shell, which
// would parse a path with blanks or ';'. No terminal words: the command
// alone, its program found the same way.
std::vector<std::string> In_Terminal(const std::vector<std::string>& terminal, std::vector<std::string> command,
                                     bool windows =
#if defined(_WIN32)
                                         true
#else
                                         false
#endif
);

// The folder of the suite's data files (Docs/magnetic_data.txt, data.sfc,
// ...): the KORVEL environment variable when it is set and not blank (as
// given, trimmed), else the first folder named `data` or `share/korvel`
// beside the running program or up to four folders above it that holds
// them (the build's data folder, an install's); "" when there is none.
std::string Suite_Data_Folder();
// Where Suite_Data_Folder looks, for the message of a program that found no
// data folder: the variable it read and the folders it searched.
std::string Suite_Data_Places();

}  // namespace LTCX_Process

// The GUI build wkv2k as a function of a kit: the start-up (the suite's
// folder, the window size of korvel.dim, the working folder kept in
// .korvel_dir), the main window with its menu, console pane and plot pane,
// the job of the command line, and the message loop (Load, Run, the modes,
// Edit KVC, Exit, the mouse zoom of the plot). Tests drive it with
// Recording_Kit scripts; the program passes a Qt_Kit.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "math/command_line.hpp"
#include "ui/ui.hpp"

namespace Korvel {

struct Job_State;

enum Wkv2k_Command : int {
    Cmd_Load = 40001,
    Cmd_Run = 40003,
    Cmd_Exit = 40004,
    Cmd_Sequential = 40005,
    Cmd_Normal = 40006,
    Cmd_Edit_Kvc = 40007,
};

struct Wkv2k_Options {
    std::string os_tag = "UNIX";   // "WIND" or "UNIX"
    std::string os_name = "LIN";   // "WIN", "LIN" or "MAC": the banner's platform line
    char dir_sep = '/';
    std::string editor = "tabrell";  // started by Edit KVC on <code>.kvc
};

// The menu of the main window (Normal checked).
LTCX_UI::Menu Wkv2k_Menu();

// The program's command line: its usage, its version and "-temp", the
// series' own word; any other word beginning with "-" is refused.
const LTCX_Command_Line::Program_Line& Wkv2k_Program_Line();

// `args` without the program name. Returns 0 once the user exits; a failed
// run shows its box and the window stays. --help and --version are answered
// and other options refused (exit 2) before any window opens, on the
// standard output.
int WKV2K_MAIN(LTCX_UI::Kit& kit, Job_State& job, std::span<const std::string> args,
               const Wkv2k_Options& options = {});

// The folder of `path` up to its last separator (`sep`, or '/'), and the
// name after it; the folder is empty when there is no separator.
void SPLIT_PATH(std::string_view path, std::string& name, std::string& dir, char sep);

}  // namespace Korvel

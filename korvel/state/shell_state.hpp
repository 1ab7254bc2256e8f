// Shell_State: what the shells (console, GUI, sequential mode) set before a
// run and what the run files and the control-file reader read: the job
// code, the data-file codes, the working directory, the mode. The programs
// that edit control files set and read the same names, so it stands apart
// from the run's own state (state/run_state.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Korvel {

inline constexpr std::size_t File_Name_Length = 512;
inline constexpr std::size_t Data_Ext_Length = 6;

struct Shell_State {
    explicit Shell_State(int npatt)
        : CODEFIL(std::size_t(npatt) + 1), DATA_EXT(std::size_t(npatt) + 1),
          INTEGRATED_DATA(std::size_t(npatt) + 1, false), IRF_FILE_NAME(std::size_t(npatt) + 1),
          TEMP_FILE(std::size_t(npatt) + 1) {}

    // Entry 0 the job code (the control-file name without extension);
    // entry n the data-file code of pattern n.
    std::vector<std::string> CODEFIL;
    // Entry n: the data-file extension of pattern n with its point, or
    // empty. Entry 0 is unused.
    std::vector<std::string> DATA_EXT;
    std::string WORK_DIR;          // with a trailing separator, or empty
    int SEQ_MODE = 0;              // 1 in sequential mode
    std::string SEQ_COMMAND;       // the words of a sequential series
    bool MULTI_PATTERN = false;    // the control file names its own data files
    int MSG_UNIT = 6;              // channel of message lines; 6 the console
    void* CONSOLE_WINDOW = nullptr;  // handles of the GUI shell
    void* PLOT_WINDOW = nullptr;
    std::string OS_TAG = "UNIX";   // "WIND" or "UNIX"
    std::string OS_NAME = "LIN";   // "WIN", "LIN" or "MAC"
    char DIR_SEP = '/';
    // Per pattern (entry 0 unused): integrated intensities instead of a
    // profile, and the resolution file as the control file names it.
    std::vector<bool> INTEGRATED_DATA;
    std::vector<std::string> IRF_FILE_NAME;
    // Sequential mode: files processed so far, the calculated-profile
    // request, and the temperature file (entry 0) with the profile-points
    // files of the patterns (entries 1 and up).
    int SEQ_COUNT = 0;
    bool CALC_FILES = false;
    bool TEMP_FROM_FILE = false;
    std::vector<std::string> TEMP_FILE;
};

}  // namespace Korvel

// The sequential mode: one control file refined against a numbered series
// of data files (yy1.dat, yy2.dat ... or yy001.dat ...), one job per file,
// or a multi-pattern control file repeated a given number of times. The
// engine is shared by the shells; what differs between them (questions and
// their replies, the console lines, the pause at the end) is the
// Series_Shell they pass.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;

struct Sequential_Parameters {
    std::string job_code;            // the control file is job_code.kvc
    std::string data_base;           // data-file code without extension and number
    std::string extension = ".dat";  // with its point
    int first = 0, last = 0;
    bool save_prf = false, save_hkl = false, save_mic = false, save_dis = false, save_calc = false;
    bool pause_at_end = true;
    int start_count = 0;             // first value of the files-done counter
    bool use_temp = false;
    std::string temp_file;
    bool multi_pattern = false;
};

// Reads the parameter line: code, data code (with an optional extension),
// the first and last numbers, then five flag characters, the pause
// character and a start count, each taken only when something is left, and
// "-temp" with the temperature file anywhere after the two numbers. False,
// with the text that could not be read, for a malformed line.
bool Parse_Sequential_Parameters(std::string_view text, Sequential_Parameters& p, std::string& bad_text,
                                 bool pause_character = true);

// Decimal digits of a file number (0 has one) and the layout text "(a,iK)".
int Number_Digits(long long n);
void NUMBER_TEXT(long long n, std::string& format, int* digits = nullptr);
// base + n, zero-filled to `width` digits when width > 0 (a number that
// needs more digits keeps its own).
std::string Numbered_Name(std::string_view base, long long n, int width);

// What a shell supplies to the engine.
struct Series_Shell {
    // A line on the console (not the log).
    std::function<void(std::string_view)> console_line;
    // A question and its reply; none at the end of the input.
    std::function<std::optional<std::string>(std::string_view prompt, bool keep_on_line)> ask;
    // The pause at the end (returns also at the end of the input).
    std::function<void(std::string_view prompt)> pause;
    std::string platform_line;       // the log banner's platform line
    // The console's parameter line has a pause character after the five
    // flags; the GUI's has none (its start count follows the flags).
    bool pause_character = true;
};

enum class Series_Status { finished, failed, misuse };

// Runs the series of `parameters` (the text after the mode word; blank asks
// the questions). Every message of the jobs goes to <code>.log. Before the
// first job the starting control file is kept as <code>_init_save.kvc.
Series_Status RUN_SEQUENTIAL(Job_State& job, std::string_view parameters, const Series_Shell& shell);
// The series of parameters a dialog filled: a blank code returns at once
// (nothing written), a blank extension is ".dat", one without its point
// gets it, and "multi_pattern" in the data code marks a multi-pattern
// series.
Series_Status RUN_SEQUENTIAL(Job_State& job, Sequential_Parameters p, const Series_Shell& shell);

}  // namespace Korvel

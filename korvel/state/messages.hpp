// The run's messages, boxes, clock, date texts, random seed and replies.
//
// Message lines go to the console (MSG_UNIT 6, through the job's hooks) or
// to the open channel MSG_UNIT. A text whose first or second character is
// "=" is written as it stands; any other text gets " => " in front.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;

// One message line.
void WRITE_MESSAGE(Job_State& job, std::string_view text);
// One line with numbers: kind 1 the integer (I8), 2 the real (G12.4), 3 both
// joined by " and ", other kinds the text alone; the tail follows the numbers.
void WRITE_MESSAGE_VALUES(Job_State& job, std::string_view text, int ivalue, float rvalue, int kind,
                          std::optional<std::string_view> tail = std::nullopt);
// A line appended as it stands (trailing blanks removed).
void CONSOLE_LINE(Job_State& job, std::string_view text);
// The stop-or-warning box; with `stop` the run ends (Run_Stop).
void STOP_WARNING(Job_State& job, std::string_view text, bool stop);
// A file the run should have written and could not (the text names it and
// the reason): the message is shown and kept, the run goes on with its
// other files and ends failed.
void FILE_NOT_WRITTEN(Job_State& job, std::string_view text);
// The error box, titled "Error Message" unless a title is given.
void ERROR_BOX(Job_State& job, std::string_view text, std::optional<std::string_view> title = std::nullopt);
// " => Error opening file: " + the last file tried + " Unit:" + I2; sets RUN_ERROR.
void OPEN_ERROR_TEXT(Job_State& job, int channel);
// 1 starts the run clock; 2 reports the elapsed time (console, listing, summary).
void WRITE_CPU_TIME(Job_State& job, int mode);
// The current date (yyyymmdd) and time (hhmmss.sss); sets RUN_DATE_TEXT.
void DATE_TIME_TEXT(Job_State& job, std::string& date, std::string& time);
// Seeds the run's random generator; a first value 0 asks for a fresh seed.
void SET_RANDOM_SEED(Job_State& job, std::span<const int> seed);
// The reply to the prompt just written (blank in the GUI build).
void READ_REPLY(Job_State& job, std::string& reply);
// Live plot after a cycle, and the stop-file poll (nothing in the console);
// a finish request sets `cycle` beyond the last cycle.
void PLOT_CYCLE(Job_State& job, int cycle);
void CHECK_STOP_REQUEST(Job_State& job, int& cycle);

// ---- line forms shared by the hooks ------------------------------------------

// A message as a text channel receives it: blank gives two blanks; a text
// whose first or second character is "=" stands as it is (trimmed); other
// texts follow " => " with their leading blanks kept.
std::string Message_Channel_Line(std::string_view text);
// A message as the GUI console pane shows it: blank gives an empty line;
// other texts lose their leading blanks behind " => ".
std::string Message_Pane_Line(std::string_view text);
// The line of WRITE_MESSAGE_VALUES.
std::string Message_Values_Line(std::string_view text, int ivalue, float rvalue, int kind,
                                std::optional<std::string_view> tail);

}  // namespace Korvel

namespace Korvel {
// "dd/mm/yyyy" and "hh:mm:ss.sss" of date values.
std::string Date_Slashes(const std::array<int, 8>& dv);
std::string Time_Colons(const std::array<int, 8>& dv);
}  // namespace Korvel

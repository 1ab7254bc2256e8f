/*
 * Composes the run's message lines, then sends them to the file open under MSG_UNIT or, failing
 * that, to the installed hooks. Stops go through STOP_WARNING, which throws Run_Stop, so code
 * after a stopping call does not run. The rest handles the run's clock and date texts, the random
 * seed, prompt replies and the per-cycle hooks, with results kept in job.run.
 */
#include "state/messages.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>

#include <omp.h>

#include "math/directory_time.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/random_deviates.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

// An '=' in the first or second position marks a text with its own arrow or rule: " => Too many"
// has it at index 1 and gets no further prefix.
bool Passes_Unchanged(std::string_view text) {
    return (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
}

// The channel a message line goes to: the console hooks, or an open file.
void Put_Line(Job_State& job, std::string_view text, const std::string& line, bool is_message) {
    const int unit = job.shell.MSG_UNIT;
    // Unit 6 goes to the hooks even if a file is open under that number.
    if (unit != 6 && job.run.files.Is_Open(unit)) {
        job.run.files.Out(unit) << line << '\n';
        return;
    }
    // No channel open under MSG_UNIT: the console keeps the message.
    if (is_message)
        job.run.hooks->Message(text, line);
    else
        job.run.hooks->Line(line);
}

}  // namespace

std::string Message_Channel_Line(std::string_view text) {
    if (Trimmed(text).empty()) return "  ";
    if (Passes_Unchanged(text)) return std::string(Trimmed(text));
    return " => " + std::string(Trimmed(text));
}

std::string Message_Pane_Line(std::string_view text) {
    if (Trimmed(text).empty()) return "";
    if (Passes_Unchanged(text)) return std::string(Trimmed(text));
    return " => " + std::string(Stripped(text));
}

std::string Message_Values_Line(std::string_view text, int ivalue, float rvalue, int kind,
                                std::optional<std::string_view> tail) {
    // Unlike Message_Channel_Line, a marked text is set after three blanks here, and an unmarked
    // one after " =>" with no blank added between.
    std::string line = Passes_Unchanged(text) ? "   " : " =>";
    line += Trimmed(text);
    switch (kind) {
        case 1: line += Fmt_I(ivalue, 8); break;
        case 2: line += Fmt_G(rvalue, 12, 4); break;
        case 3: line += Fmt_I(ivalue, 8) + " and " + Fmt_G(rvalue, 12, 4); break;
        // Any kind other than 1, 2 or 3 prints the text alone: neither value appears and the tail
        // is dropped.
        default: tail.reset(); break;
    }
    if (tail) line += " " + std::string(Trimmed(*tail));
    return std::string(Trimmed(line));
}

void WRITE_MESSAGE(Job_State& job, std::string_view text) {
    Put_Line(job, text, Message_Channel_Line(text), true);
}

void WRITE_MESSAGE_VALUES(Job_State& job, std::string_view text, int ivalue, float rvalue, int kind,
                          std::optional<std::string_view> tail) {
    const std::string line = Message_Values_Line(text, ivalue, rvalue, kind, tail);
    // The composed line serves as both text and line; with is_message false the hooks get it
    // through Line, not Message.
    Put_Line(job, line, line, false);
}

// Goes straight to the hooks, whatever MSG_UNIT says.
void CONSOLE_LINE(Job_State& job, std::string_view text) { job.run.hooks->Line(Trimmed(text)); }

// With stop false this returns after showing the text; with stop true it always leaves by throwing
// Run_Stop. An exception may not cross the edge of an OpenMP region, so a stop raised inside one
// has to be caught there, and neither the box nor stop_text is touched on that path.
void STOP_WARNING(Job_State& job, std::string_view text, bool stop) {
    // Inside a parallel region (one thread or many) the stop only unwinds to the
    // region's Region_Stop; the thread that started the region shows it.
    if (stop && omp_get_level() > 0) throw Run_Stop(std::string(Trimmed(text)));
    job.run.hooks->Stop_Warning(job, Trimmed(text));
    if (!stop) return;
    job.run.stop_text = std::string(Trimmed(text));
    throw Run_Stop(job.run.stop_text);
}

void FILE_NOT_WRITTEN(Job_State& job, std::string_view text) {
    // A file refused each cycle (a scene rewritten as the run goes) is named once.
    auto& unwritten = job.run.unwritten;
    // The comparison uses the trimmed text, the same form that is stored below, so differences
    // that trimming removes do not cause a repeat.
    if (std::find(unwritten.begin(), unwritten.end(), Trimmed(text)) != unwritten.end()) return;
    WRITE_MESSAGE(job, text);
    unwritten.emplace_back(Trimmed(text));
}

void ERROR_BOX(Job_State& job, std::string_view text, std::optional<std::string_view> title) {
    std::string t = title ? std::string(Trimmed(*title)) : std::string("Error Message");
    // The title is cut to 80 characters; the text is not.
    if (t.size() > 80) t.resize(80);
    job.run.hooks->Error_Box(job, Trimmed(text), t);
}

void OPEN_ERROR_TEXT(Job_State& job, int channel) {
    // The file by its whole path: the user sees which folder it was looked for in.
    std::string text = " => Error opening file: " + LTCX_Files::Whole_Path(Trimmed(job.run.RUN_FILE_NAME)) +
                       " Unit:" + Fmt_I(channel, 2);
    // Why, where the system said it: a read-only folder, a full disk.
    if (!job.run.RUN_FILE_REASON.empty()) text += " (" + job.run.RUN_FILE_REASON + ")";
    // Only records the failure in job.run; showing it or stopping is left to the caller.
    job.run.RUN_ERROR = true;
    job.run.RUN_ERROR_TEXT = std::string(Trimmed(text));
}

namespace {

// Order of the eight values: year, month, day, offset from UTC in minutes, hour, minute, second,
// millisecond. The other date routines index by this order. tm_gmtoff is in seconds, so two hours
// east gives 7200 / 60 = 120.
Date_Values Query_Date() {
    const Date_Time now = Current_Date_Time();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {now.year, now.month, now.day, int(local.tm_gmtoff / 60), now.hour, now.minute, now.second,
            now.millisecond};
}

void To_Listing_And_Summary(Job_State& job, const std::string& text) {
    // A channel that is not open is skipped, and the text must bring its own line ends.
    for (int channel : {7, 8})
        if (job.run.files.Is_Open(channel)) job.run.files.Out(channel) << text;
}

}  // namespace

std::string Date_Slashes(const std::array<int, 8>& dv) {
    // Day first: year 2024, month 3, day 5 gives 05/03/2024.
    return Fmt_I(dv[2], 2, 2) + "/" + Fmt_I(dv[1], 2, 2) + "/" + Fmt_I(dv[0], 4, 4);
}

std::string Time_Colons(const std::array<int, 8>& dv) {
    return Fmt_I(dv[4], 2, 2) + ":" + Fmt_I(dv[5], 2, 2) + ":" + Fmt_I(dv[6], 2, 2) + "." + Fmt_I(dv[7], 3, 3);
}

// Mode 1 starts the clock, mode 2 reports, and any other mode does nothing. Reporting leaves the
// clock running, so a later mode 2 again counts from the same start.
void WRITE_CPU_TIME(Job_State& job, int mode) {
    Run_Clock& clock = job.run.clock;
    if (mode == 1) {
        clock.start = std::chrono::steady_clock::now();
        clock.started = true;
        return;
    }
    if (mode != 2) return;
    job.run.DATE_VALUES = Query_Date();
    // The figure is the time elapsed on the steady clock, which changes of the system time do not
    // disturb; it is 0 if mode 1 was never called.
    const float seconds =
        clock.started ? std::chrono::duration<float>(std::chrono::steady_clock::now() - clock.start).count() : 0.0f;
    const std::string line = "              CPU Time:" + Fmt_F(seconds, 10, 3) + " seconds";
    WRITE_MESSAGE(job, " ");
    WRITE_MESSAGE(job, " ");
    WRITE_MESSAGE(job, line);
    To_Listing_And_Summary(job, "\n \n" + line + "\n");
    const std::string minutes = std::string(23, ' ') + Fmt_F(seconds / 60.0f, 10, 3) + " minutes";
    WRITE_MESSAGE(job, minutes);
    To_Listing_And_Summary(job, minutes + "\n");
}

void DATE_TIME_TEXT(Job_State& job, std::string& date, std::string& time) {
    // One reading feeds the date, the time and RUN_DATE_TEXT, so they cannot disagree across a
    // second or midnight.
    const Date_Values dv = Query_Date();
    job.run.DATE_VALUES = dv;
    date = Fmt_I(dv[0], 4, 4) + Fmt_I(dv[1], 2, 2) + Fmt_I(dv[2], 2, 2);
    time = Fmt_I(dv[4], 2, 2) + Fmt_I(dv[5], 2, 2) + Fmt_I(dv[6], 2, 2) + "." + Fmt_I(dv[7], 3, 3);
    job.run.RUN_DATE_TEXT = LTCX_Text::Fixed_Text("    Date: " + Date_Slashes(dv) + "  Time: " + Time_Colons(dv), 70);
}

void SET_RANDOM_SEED(Job_State& job, std::span<const int> seed) {
    std::array<int, 2> s{};
    if (seed.empty() || seed[0] == 0) {
        // A fresh sequence at every call.
        std::random_device device;
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        s = {int(device() ^ std::uint32_t(ticks)), int(device() ^ std::uint32_t(ticks >> 32))};
        // A zero first value means "draw a fresh seed" on input, so it is replaced by 1; the
        // stored pair can then be passed back in to repeat the sequence.
        if (s[0] == 0) s[0] = 1;
    } else {
        s[0] = seed[0];
        s[1] = seed.size() > 1 ? seed[1] : 0;
    }
    job.run.random_seed = s;
    LTCX_Random_Deviates::Random_Set_Seed(s);
}

// Returns only with a reply, which may be blank; at the end of the input STOP_WARNING throws.
void READ_REPLY(Job_State& job, std::string& reply) {
    reply.clear();
    if (!job.run.hooks->Read_Reply(reply))
        STOP_WARNING(job, " => Error reading the reply: end of the input", true);
}

void PLOT_CYCLE(Job_State& job, int cycle) { job.run.hooks->Plot_Cycle(job, cycle); }

// The hook receives cycle by reference and may change it, so the caller must use the value it
// holds afterwards.
void CHECK_STOP_REQUEST(Job_State& job, int& cycle) { job.run.hooks->Check_Stop_Request(job, cycle); }

}  // namespace Korvel

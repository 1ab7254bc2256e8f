/*
 * Drives a console session from the command line to the exit code. KV2K_MAIN fills CODEFIL and
 * DATA_EXT from the arguments or from a prompt, then passes control to RUN_JOB in a loop or, for a
 * series, to RUN_SEQUENTIAL. Slot 0 of CODEFIL is the control file, and the slots from 1 on are
 * the data files. Shell does the talking: messages follow MSG_UNIT, which is 6 or the log's
 * channel, while prompts go straight to the console stream. Once the log is attached, an exit has
 * to close its channel and set MSG_UNIT back to 6.
 */
#include "console/kv2k_main.hpp"

#include <ostream>

#include "math/command_line.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "run/banner.hpp"
#include "run/run_job.hpp"
#include "run/sequential.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

constexpr int Log_Channel = 34;

const char* const Usage =
    "Usage: kv2k                                the job code is asked for\n"
    "       kv2k <code>[.kvc] [data [lprompt | log]] [--no-wait]\n"
    "       kv2k seq|cyc <code> <data>[.ext] <first> <last> [flags] [n] [count] [-temp file] [--no-wait]\n"
    "       kv2k --help | --version\n";

// Text shorter than three letters is compared as it is, so "se" or an empty code is no series
// word.
bool Sequential_Word(std::string_view text) {
    const std::string w = LTCX_String_Utilities::L_Case(Stripped(text).substr(0, 3));
    return w == "cyc" || w == "seq";
}

std::string Platform_Line(const std::string& tag) {
    if (tag == "WIN") return "                 (Multi_Pattern: WindowsConsole-version)";
    if (tag == "LIN") return "                     (Multi_Pattern: Linux-version)";
    if (tag == "MAC") return "                     (Multi_Pattern: MacIntosh-version)";
    if (tag == "SOL") return "                     (Multi_Pattern: Solaris-version)";
    return "                     (Multi_Pattern: generic-version)";
}

// "SOL" has no line of its own here, unlike in Platform_Line; it shares the last one with unknown
// tags.
std::string Series_Platform_Line(const std::string& tag) {
    if (tag == "WIN") return std::string(16, ' ') + "(WindowsConsole-version - Sequential mode)";
    if (tag == "LIN") return std::string(17, ' ') + "(LinuxConsole-version - Sequential mode)";
    if (tag == "MAC") return std::string(16, ' ') + "(MacOS Console-version - Sequential mode)";
    return std::string(21, ' ') + "(Console-version - Sequential mode)";
}

// Holds references only, so the job, the stream and the options must outlive it.
struct Shell {
    Job_State& job;
    std::ostream& out;
    const Kv2k_Options& options;

    // Written through WRITE_MESSAGE, so the banner lands wherever MSG_UNIT points at the time of
    // the call.
    void Banner() {
        for (std::string_view line : Program_Banner()) WRITE_MESSAGE(job, Trimmed(line));
        WRITE_MESSAGE(job, Platform_Line(options.platform_tag));
        WRITE_MESSAGE(job, " ");
    }
    // A question on the console and its reply; none at the end of the input.
    std::optional<std::string> Ask(std::string_view prompt, bool keep_on_line) {
        out << prompt;
        if (!keep_on_line) out << '\n';
        // The prompt may end without a newline, so it is flushed before the program blocks on the
        // reply.
        out << std::flush;
        std::string reply;
        // Nothing means the input has ended; a bare Enter is an empty string. The code prompt
        // reports the two differently.
        if (!job.run.hooks->Read_Reply(reply)) return std::nullopt;
        return reply;
    }
    void Pause(std::string_view prompt) {
        if (options.no_wait) return;
        out << prompt << std::flush;
        std::string reply;
        job.run.hooks->Read_Reply(reply);  // the end of the input ends the pause
    }
    // Bypasses MSG_UNIT, so the line reaches the console even in log mode.
    void Console(std::string_view line) { out << line << '\n' << std::flush; }

    int End(int status, bool pause_at_end) {
        // The order matters: END must be written while the log is still attached, and MSG_UNIT
        // goes back to 6 once channel 34 is closed.
        if (pause_at_end) Pause("  ==> Please press <Enter> to finish ...  ");
        WRITE_MESSAGE(job, "END ");
        job.run.files.Close(Log_Channel);
        job.shell.MSG_UNIT = 6;
        return status;
    }

    int Sequential(std::string_view parameters, bool pause_at_end, std::string_view whole) {
        // Searched in the whole command, not just in the parameters; the match is case-sensitive
        // and may be anywhere in the line.
        job.shell.MULTI_PATTERN = whole.find("multi_pattern") != std::string_view::npos;
        Series_Shell s;
        // The callbacks capture this Shell, so they may be called only while it exists.
        s.console_line = [this](std::string_view line) { Console(line); };
        s.ask = [this](std::string_view q, bool keep) { return Ask(q, keep); };
        s.pause = [this](std::string_view q) { Pause(q); };
        s.platform_line = Series_Platform_Line(options.platform_tag);
        const Series_Status status = RUN_SEQUENTIAL(job, parameters, s);
        // A wrong series command gives exit code 2 and skips both the pause and the END line,
        // which the other outcomes get through End.
        if (status == Series_Status::misuse) {
            job.run.files.Close(Log_Channel);
            job.shell.MSG_UNIT = 6;
            return 2;
        }
        return End(status == Series_Status::finished ? 0 : 1, pause_at_end);
    }
};

}  // namespace

// Adds one argument at a time and strips the result, so an empty argument leaves no double blank.
// For example, seq, "my job" and 5 become: seq "my job" 5.
std::string Command_Text(std::span<const std::string> args) {
    std::string text;
    for (const std::string& a : args) {
        const std::string arg(Trimmed(a));
        text = std::string(Stripped(std::string(Trimmed(text)) + " " + (arg.find(' ') != std::string::npos ? "\"" + arg + "\"" : arg)));
    }
    return text;
}

std::optional<std::string> Series_Command(std::span<const std::string> args) {
    if (args.empty() || !Sequential_Word(args[0])) return std::nullopt;
    // The words after the first, whatever its length: "sequential" is as
    // good a first word as "seq".
    return Command_Text(args.subspan(1));
}

int KV2K_MAIN(Job_State& job, std::span<const std::string> all, std::ostream& out,
              const Kv2k_Options& given_options) {
    // An option is never a job code; "-temp" is the series' own word.
    static constexpr std::string_view own_options[] = {"-temp"};
    const LTCX_Command_Line::Program_Line program_line{
        .program = "kv2k", .usage = Usage, .version = "kv2k (Korvel.2k) 6.30", .no_wait = true,
        .own_options = own_options};
    const LTCX_Command_Line::Command_Line words =
        LTCX_Command_Line::Read_Command_Line(all, program_line, out, out);
    // An exit code set by the reader ends the program here, before the job's state is touched.
    if (words.exit_code) return *words.exit_code;
    // --no-wait: the pauses of lprompt and of a series end at once.
    Kv2k_Options options = given_options;
    if (words.no_wait) options.no_wait = true;
    const std::span<const std::string> args(words.words);
    Shell shell{job, out, options};
    Shell_State& sh = job.shell;
    std::string command = Command_Text(args);
    bool started_with_arguments = !command.empty();
    bool pause_at_end = false;
    sh.MSG_UNIT = 6;

    if (started_with_arguments) {
        // Tested before CODEFIL is filled, because the first word of a series is not a file name.
        if (const auto series = Series_Command(args)) return shell.Sequential(*series, false, command);
        // Each argument as the system gave it: a file name keeps its blanks
        // and quotes.
        // A control file that exists under the name given (or with .kvc
        // added) is the one meant, points in its code and all.
        const std::string code(Stripped(args[0]));
        // When no such file exists the extension is cut, so lab6.kvc gives lab6.
        sh.CODEFIL[0] = Existing_Job_Code(code).value_or(LTCX_String_Utilities::Without_Extension(code));
        const std::string data = args.size() > 1 ? std::string(Stripped(args[1])) : std::string();
        std::string rest;
        // The words from the third on are joined, so "lprompt" counts only when it stands alone;
        // other text, not just "log", selects log mode.
        for (std::size_t i = 2; i < args.size(); ++i)
            rest = std::string(Stripped(rest + " " + std::string(Stripped(args[i]))));
        sh.DATA_EXT[1].clear();
        if (data.empty()) {
            // Without a data argument the data file shares the control file's name, and its empty
            // extension is shown as .dat.
            sh.CODEFIL[1] = sh.CODEFIL[0];
        } else {
            // For quartz.xy the extension is .xy, dot included, and the name is quartz.
            sh.DATA_EXT[1] = LTCX_String_Utilities::File_Extension(data);
            sh.CODEFIL[1] = LTCX_String_Utilities::Without_Extension(data);
        }
        if (rest.empty()) {
            shell.Banner();
        } else if (rest == "lprompt") {
            pause_at_end = true;
            shell.Banner();
        } else {
            // Log mode: every later message goes into <code>.log.
            const std::string log_name = sh.CODEFIL[0] + ".log";
            shell.Banner();
            WRITE_MESSAGE(job, "                       KVC file: " + sh.CODEFIL[0] + ".kvc");
            WRITE_MESSAGE(job, "                       DAT file: " + sh.CODEFIL[1] +
                                   (sh.DATA_EXT[1].empty() ? std::string(".dat") : sh.DATA_EXT[1]));
            WRITE_MESSAGE(job, "    Korvel log-output in file: " + log_name);
            auto log = std::make_unique<Run_Channel>(log_name, Run_Channel::Kind::write_kept);
            // Opened before it is attached, so on failure MSG_UNIT is still 6 and there is no
            // channel to close.
            if (!log->Open()) {
                shell.Console(" => Error opening the log file: " + log_name);
                return 1;
            }
            job.run.files.Attach(Log_Channel, std::move(log));
            sh.MSG_UNIT = Log_Channel;
            // The first banner went to unit 6; this one heads the log.
            shell.Banner();
        }
    }

    // Starts as 's' so that the inner loop runs the job once before a question is asked.
    char reply_char = 's';
    for (;;) {
        if (!started_with_arguments) {
            shell.Banner();
            const auto code = shell.Ask("  ==> Give the code of the files (xx for xx.kvc): ", true);
            if (!code) {
                shell.Console("");
                WRITE_MESSAGE(job, " No reply to: Give the code of the files (xx for xx.kvc)");
                return 1;
            }
            if (Trimmed(*code).empty()) {
                WRITE_MESSAGE(job, "  No input file has been provided! ");
                return 1;
            }
            const std::string typed(Stripped(*code));
            // Unlike a command-line argument, a typed name that matches no file is kept whole,
            // extension included.
            sh.CODEFIL[0] = Existing_Job_Code(typed).value_or(typed);
            sh.CODEFIL[1].clear();
            sh.DATA_EXT[1].clear();
        }
        // A series word typed at the prompt arrives here with an empty command, so the series gets
        // no parameters.
        if (Sequential_Word(sh.CODEFIL[0])) return shell.Sequential(started_with_arguments ? command : "", pause_at_end, command);
        sh.SEQ_MODE = 0;
        sh.SEQ_COUNT = 0;
        while (reply_char == 's' || reply_char == 'S') {
            // A failed job ends the session at once, without the END line or the closing pause.
            if (RUN_JOB(job, 0) != Run_Status::finished) {
                job.run.files.Close(Log_Channel);
                sh.MSG_UNIT = 6;
                return 1;
            }
            WRITE_MESSAGE(job, " ");
            WRITE_MESSAGE(job, " => Data Files : ");
            // At least one data file is listed, even when NumPATT is 0. npatt must be 1 or more,
            // as std::clamp needs ordered bounds.
            const int patterns = std::clamp(job.dims.NumPATT, 1, job.npatt);
            for (int p = 1; p <= patterns; ++p)
                WRITE_MESSAGE(job, "            - " + sh.CODEFIL[std::size_t(p)] + sh.DATA_EXT[std::size_t(p)]);
            WRITE_MESSAGE(job, " => KVC  File  : " + sh.CODEFIL[0]);
            // A job given on the command line runs once and is never followed by the question.
            if (started_with_arguments) {
                reply_char = 'q';
                break;
            }
            shell.Console(" => Do you want to continue (<cr>=N)? ");
            const auto r = shell.Ask("         (s:same, a:another problem): ", true);
            const std::string_view rs = r ? Stripped(*r) : std::string_view{};
            // Only the first letter counts. Enter and the end of the input both give a blank,
            // which ends the session normally.
            reply_char = rs.empty() ? ' ' : rs[0];
        }
        if (reply_char != 'a' && reply_char != 'A') break;
        command.clear();
        // Without this reset the 'a' would skip the inner loop, and the next job would never run.
        reply_char = 's';
        started_with_arguments = false;
    }
    return shell.End(0, pause_at_end);
}

}  // namespace Korvel

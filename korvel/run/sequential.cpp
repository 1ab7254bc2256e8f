/*
 * Repeats one refinement over a numbered row of data files, each job starting from the control
 * file that the job before it rewrote. The settings come from a command line, from questions at
 * the console or ready filled from a caller, and all three ways meet in Run_Series. That routine
 * locks the job, keeps a copy of the starting control file, opens the log and settles how the file
 * numbers are padded before the first RUN_JOB. After each finished job it copies the chosen output
 * files under the data file's name. A job that fails ends the series.
 */
#include "run/sequential.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "run/banner.hpp"
#include "run/run_job.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "math/string_utilities.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

// The log is attached here before the first job. RUN_JOB leaves the channels it finds open at its
// start alone, so the log outlives the clean-up of each job.
constexpr int Log_Channel = 34;

// The first word and the left-adjusted rest; false when no blank follows the word.
// A word in double quotes (as Command_Text writes a name with blanks) is
// taken whole, without its quotes.
bool Take_Word(std::string_view& text, std::string& word) {
    // An opening quote without a closing one falls through to the blank search, and the quote then
    // stays part of the word.
    text = Stripped(text);
    if (!text.empty() && text[0] == '"') {
        const auto close = text.find('"', 1);
        if (close != std::string_view::npos) {
            word = std::string(text.substr(1, close - 1));
            text = Stripped(text.substr(close + 1));
            return !text.empty();
        }
    }
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) {
        // The last word is still handed over although the result is false, so a caller may use the
        // word and ignore the result, as the reading of the last file number does.
        word = std::string(text);
        text = {};
        return false;
    }
    word = std::string(text.substr(0, blank));
    text = Stripped(text.substr(blank));
    return true;
}

// The whole word must be digits with an optional minus sign: "12a", "+5", an empty word and a
// number too large all give false. After "12a" value already holds 12, so it may be used only when
// the result is true.
bool Whole_Integer(std::string_view word, long long& value) {
    const auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && p == word.data() + word.size();
}

// The error_code form does not throw on an unreadable path: it counts as absent, and so does a
// folder of that name.
bool Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

// The next non-blank character, taken off the text; blank when none is left.
char Take_Char(std::string_view& text) {
    // Blanks between flags do not matter: "y n y" and "yny" read alike. Past the end the blank
    // returned is no y, so a flag left out means no.
    text = Stripped(text);
    if (text.empty()) return ' ';
    const char c = text[0];
    text.remove_prefix(1);
    return c;
}

bool Yes(char c) { return c == 'y' || c == 'Y'; }

// The lines of the log from an offset on (from a job's start).
std::vector<std::string> Log_Since(Job_State& job, std::streamoff from) {
    // Without an attached log the list is empty, and the caller then shows no lines.
    std::vector<std::string> lines;
    Run_Channel* log = job.run.files.Find(Log_Channel);
    if (log == nullptr) return lines;
    std::istringstream in(log->Text_Since(from));
    for (std::string line; LTCX_Lines::Get_Line(in, line);) lines.push_back(line);
    return lines;
}

// Works on the text of the path alone, without touching the disk: "./a.prf" and "a.prf" become
// equal. Both sides of a comparison must pass through it.
std::string Normal(const std::string& name) { return LTCX_Files::To_Path(name).lexically_normal().string(); }

Series_Status Run_Series(Job_State& job, const Sequential_Parameters& p, const Series_Shell& shell);

}  // namespace

// Expected order: job code, data name, first and last number, five y/n flags, the pause character
// where the shell uses one, a start count, and "-temp" with a file name. On false, bad_text holds
// the part to show the user, and p may be partly filled.
bool Parse_Sequential_Parameters(std::string_view text, Sequential_Parameters& p, std::string& bad_text,
                                 bool pause_character) {
    std::string_view rest = Stripped(text);
    std::string data, first, last;
    // Both words need more text after them, so a line that ends with the data name is refused
    // here, before any number is looked at.
    if (!Take_Word(rest, p.job_code) || !Take_Word(rest, data)) {
        bad_text = std::string(Trimmed(text));
        return false;
    }
    long long n1 = 0, n2 = 0;
    // Kept before the numbers are taken off, so that a refusal can show the text from the first
    // number on.
    const std::string_view numbers = rest;
    const bool more = Take_Word(rest, first);
    if (!Whole_Integer(first, n1)) {
        bad_text = std::string(Trimmed(numbers));
        return false;
    }
    if (more) Take_Word(rest, last);
    // The limit of 2000000000 lies below the largest 32-bit int, which keeps the two conversions
    // below exact. A last number smaller than the first is accepted: the series then counts down.
    if (!more || !Whole_Integer(last, n2) || n1 < 0 || n2 < 0 || n1 > 2000000000 || n2 > 2000000000) {
        bad_text = std::string(Trimmed(numbers));
        return false;
    }
    p.first = int(n1);
    p.last = int(n2);
    p.data_base = LTCX_String_Utilities::Without_Extension(data);
    p.extension = LTCX_String_Utilities::File_Extension(data);
    if (p.extension.empty()) p.extension = ".dat";
    if (data == "multi_pattern") p.multi_pattern = true;

    // "-temp" may stand anywhere after the numbers; the flags come before it.
    std::string_view flags = rest;
    // The search starts after the numbers, so a job or data name containing "-temp" is not
    // mistaken for the option. What follows the option belongs to the file name, and flags placed
    // there are not read as flags.
    const auto temp = rest.find("-temp");
    if (temp != std::string_view::npos) {
        flags = rest.substr(0, temp);
        // A name with blanks comes in double quotes (Command_Text), else
        // the whole rest is the name.
        std::string_view name = Stripped(rest.substr(temp + 5));
        std::string word;
        if (!name.empty() && name[0] == '"' && name.find('"', 1) != std::string_view::npos) {
            Take_Word(name, word);
            p.temp_file = word;
        } else {
            p.temp_file = std::string(name);
        }
        p.use_temp = true;
    }
    // The order of these calls is the order of the flags on the line, since each takes one
    // character off. "yn" saves the PRF files and nothing else.
    p.save_prf = Yes(Take_Char(flags));
    p.save_hkl = Yes(Take_Char(flags));
    p.save_mic = Yes(Take_Char(flags));
    p.save_dis = Yes(Take_Char(flags));
    p.save_calc = Yes(Take_Char(flags));
    // For such a shell the sixth character is taken as the pause answer, so a start count has to
    // come after it, as in "y n n n n n 12". Only n or N changes the setting.
    if (pause_character && !Stripped(flags).empty()) {
        const char pause = Take_Char(flags);
        if (pause == 'n' || pause == 'N') p.pause_at_end = false;
    }
    // A count that is no whole number, is negative or reaches 1000000000 is passed over without an
    // error, and start_count keeps its value. With 12 given, the first finished job becomes number
    // 13.
    if (!Stripped(flags).empty()) {
        std::string count;
        std::string_view f = flags;
        Take_Word(f, count);
        long long c = 0;
        if (Whole_Integer(count, c) && c >= 0 && c < 1000000000) p.start_count = int(c);
    }
    return true;
}

// A minus sign counts as one place: 7 gives 1, 120 gives 3 and -12 gives 3. The negation is done
// in unsigned arithmetic because the smallest long long has no positive counterpart.
int Number_Digits(long long n) {
    int digits = n < 0 ? 2 : 1;
    for (unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
         m >= 10; m /= 10)
        ++digits;
    return digits;
}

// Builds a format with a field exactly as wide as the number: 123 gives "(a,i3)". A null digits
// pointer is allowed.
void NUMBER_TEXT(long long n, std::string& format, int* digits) {
    const int k = Number_Digits(n);
    format = "(a,i" + std::to_string(k) + ")";
    if (digits) *digits = k;
}

// The width is a minimum and cuts nothing: base "run" with width 3 gives "run007" for 7 and
// "run1234" for 1234. Width 0 adds no zeros.
std::string Numbered_Name(std::string_view base, long long n, int width) {
    std::string number = std::to_string(n);
    if (width > int(number.size())) number.insert(0, std::size_t(width) - number.size(), '0');
    return std::string(base) + number;
}

// Blank parameters lead to the questions, any other text to the parser. A line that cannot be
// parsed gives misuse, an unanswered or invalid required reply gives failed, and in both cases
// nothing has been locked or written yet.
Series_Status RUN_SEQUENTIAL(Job_State& job, std::string_view parameters, const Series_Shell& shell) {
    Shell_State& sh = job.shell;
    sh.CODEFIL[0].clear();
    sh.DATA_EXT[1].clear();
    sh.SEQ_MODE = 1;
    sh.SEQ_COUNT = 0;

    Sequential_Parameters p;
    // Taken from the shell first; the parser can switch it on but not off.
    p.multi_pattern = sh.MULTI_PATTERN;
    if (!Trimmed(parameters).empty()) {
        std::string bad;
        if (!Parse_Sequential_Parameters(parameters, p, bad, shell.pause_character)) {
            shell.console_line("  ==> Error in command line! cmd_line=" + bad);
            return Series_Status::misuse;
        }
    } else {
        // A reply that is data cannot be made up: the end of the input ends
        // the series with the question it left open.
        const auto ask = [&](std::string_view q, bool keep) -> std::optional<std::string> {
            auto r = shell.ask(q, keep);
            if (!r) shell.console_line(" => No reply to the question: " + std::string(Trimmed(q)));
            return r;
        };
        auto code = ask("  ==> Code of the starting *.kvc file (xx for xx.kvc): ", true);
        if (!code) return Series_Status::failed;
        p.job_code = std::string(Stripped(*code));
        shell.console_line("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
        auto data = ask("                               (<cr> =" + LTCX_Text::Fixed_Text(p.job_code, std::max<std::size_t>(17, p.job_code.size())) + "): ", true);
        if (!data) return Series_Status::failed;
        std::string d(Stripped(*data));
        if (d.empty()) d = p.job_code;
        p.data_base = LTCX_String_Utilities::Without_Extension(d);
        p.extension = LTCX_String_Utilities::File_Extension(d);
        if (p.extension.empty()) p.extension = ".dat";
        // Same limits as on the command line, so the conversion to int stays exact.
        for (auto [q, target] : {std::pair{"  ==> Number of the starting *.dat file: ", &p.first},
                                 std::pair{"  ==> Number of the     last *.dat file: ", &p.last}}) {
            auto r = ask(q, true);
            if (!r) return Series_Status::failed;
            long long v = 0;
            if (!Whole_Integer(Stripped(*r), v) || v < 0 || v > 2000000000) {
                shell.console_line(" => Input error: not a file number: " + std::string(Trimmed(*r)));
                return Series_Status::failed;
            }
            *target = int(v);
        }
        // The first non-blank character decides, so "yes" counts as y. The CALC files and the temp
        // file have no question here and keep the defaults of Sequential_Parameters.
        for (auto [q, target] : {std::pair{"  ==> Do you want to save PRF files (<cr>=n)?: ", &p.save_prf},
                                 std::pair{"  ==> Do you want to save HKL files of each phase (<cr>=n)?: ", &p.save_hkl},
                                 std::pair{"  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ", &p.save_mic},
                                 std::pair{"  ==> Do you want to save DIS files of each phase (<cr>=n)?: ", &p.save_dis}}) {
            auto r = shell.ask(q, true);  // a yes/no question: no reply means no
            const std::string_view s = r ? Stripped(*r) : std::string_view{};
            *target = !s.empty() && Yes(s[0]);
        }
    }
    return Run_Series(job, p, shell);
}

// For callers that fill the parameters themselves. An empty job code is not an error: it returns
// finished without running anything. The extension may come with or without its dot, so "xye"
// becomes ".xye".
Series_Status RUN_SEQUENTIAL(Job_State& job, Sequential_Parameters p, const Series_Shell& shell) {
    Shell_State& sh = job.shell;
    sh.CODEFIL[0].clear();
    sh.DATA_EXT[1].clear();
    sh.SEQ_MODE = 1;
    sh.SEQ_COUNT = 0;
    p.job_code = std::string(Stripped(p.job_code));
    if (p.job_code.empty()) return Series_Status::finished;
    p.data_base = std::string(Stripped(p.data_base));
    p.extension = std::string(Stripped(p.extension));
    if (p.extension.empty()) p.extension = ".dat";
    else if (p.extension[0] != '.') p.extension.insert(0, 1, '.');
    if (p.data_base.find("multi_pattern") != std::string::npos) p.multi_pattern = true;
    p.multi_pattern = p.multi_pattern || sh.MULTI_PATTERN;
    return Run_Series(job, p, shell);
}

namespace {

Series_Status Run_Series(Job_State& job, const Sequential_Parameters& p, const Series_Shell& shell) {
    Shell_State& sh = job.shell;
    // The control file named with its .kvc is the one meant.
    sh.CODEFIL[0] = Existing_Job_Code(p.job_code).value_or(p.job_code);
    sh.CALC_FILES = p.save_calc;
    sh.TEMP_FROM_FILE = p.use_temp;
    sh.TEMP_FILE[0] = p.temp_file;
    sh.MULTI_PATTERN = p.multi_pattern;
    sh.SEQ_COUNT = p.start_count;
    const int step = p.last < p.first ? -1 : 1;
    const std::string code = sh.CODEFIL[0];

    // The series is the one run of its job from its start to its end: a
    // second one at once would keep the first's rewritten file as the start.
    auto lock = std::make_unique<LTCX_Files::Job_Lock>(LTCX_Files::To_Path(code + ".kvc"));
    if (!lock->Held()) {
        shell.console_line(" => " + lock->Error());
        return Series_Status::failed;
    }
    // RUN_JOB compares this lock's file with its own control file and takes no second lock when
    // they match. The lock must therefore be in place before the first job and be made from the
    // same code and ".kvc".
    job.run.series_lock = std::move(lock);
    // Gives the lock back on every way out, early returns and exceptions included. The lock sits
    // in the job, which lives on after the series, so a later run would otherwise take the file
    // for still locked.
    struct Release {
        Job_State& job;
        ~Release() { job.run.series_lock.reset(); }
    } release{job};
    // Every job of the series rewrites the control file: the starting one is kept.
    std::string error;
    // Has to come before the first job, while the file still holds the user's starting values.
    if (!LTCX_Files::Keep_Previous(LTCX_Files::To_Path(code + ".kvc"), error, LTCX_Files::To_Path(code + "_init_save.kvc"))) {
        shell.console_line(" => The starting control file could not be kept as " + code + "_init_save.kvc: " + error);
        return Series_Status::failed;
    }

    // The log replaces any older log of the same code, whole, when the
    // series ends (or the program: a failed job's messages are kept too).
    auto log = std::make_unique<Run_Channel>(code + ".log", Run_Channel::Kind::write_kept);
    if (!log->Open()) {
        shell.console_line(" => Error opening the log file: " + LTCX_Files::Whole_Path(code + ".log") +
                           (log->Reason().empty() ? std::string() : " (" + log->Reason() + ")"));
        return Series_Status::failed;
    }
    job.run.files.Attach(Log_Channel, std::move(log));
    // Sends the messages of the jobs to the log, from which the lines of a failed job are later
    // read back.
    sh.MSG_UNIT = Log_Channel;
    std::ostream& out = job.run.files.Out(Log_Channel);
    out << "\n\n";
    for (std::string_view line : Program_Banner()) out << Trimmed(line) << '\n';
    out << shell.platform_line << "\n\n                       L O G   F I L E\n\n\n";
    out << " => Analysis of data files of code: " << Trimmed(p.data_base) << '\n'
        << "    between  numbers " << Fmt_I(p.first, 4) << " and " << Fmt_I(p.last, 4) << '\n'
        << " => The code of the starting *.kvc file is:" << Trimmed(code) << '\n';
    shell.console_line(" ");
    shell.console_line("");

    // How the files are numbered, decided once from the smallest number.
    const int nmin = std::min(p.first, p.last);
    const int k = Number_Digits(nmin);
    int width = 0;
    // The file with the smallest number must exist. For numbers 1 to 20 and a file run001.dat,
    // run1.dat is not found, widths 8 down to 4 fail and width 3 matches, so 12 later becomes
    // run012. The loop stops above k because width k gives the unpadded name already tried.
    // Multi-pattern series skip the test and use plain numbers.
    if (!p.multi_pattern && !Exists(Numbered_Name(p.data_base, nmin, 0) + p.extension)) {
        width = -1;
        for (int w = 8; w > k; --w)
            if (Exists(Numbered_Name(p.data_base, nmin, w) + p.extension)) {
                width = w;
                break;
            }
        if (width < 0) {
            shell.console_line(" => Abnormal end... Illegal format of names of data files! ");
            shell.pause(" => Press <Enter> to close this session ....");
            return Series_Status::failed;
        }
    }

    const std::string dashes = "    ----------------------------------------------------------------------------";
    shell.console_line("");
    shell.console_line(dashes);
    shell.console_line("    -- Running Korvel (Version 6.30 - Sep2018-Vintor) in sequential mode ... ");
    shell.console_line(dashes);
    shell.console_line("");

    // Both ends count: 5 to 5 is one job, 20 to 18 is three. Counting the jobs instead of
    // comparing with the last number lets one loop serve both directions.
    const long long count = std::llabs((long long)p.last - p.first) + 1;
    for (long long j = 0; j < count; ++j) {
        const long long n = p.first + j * step;
        sh.CODEFIL[1] = Numbered_Name(p.data_base, n, width);
        sh.DATA_EXT[1] = p.extension;
        // A gap in the numbering is passed over without being counted.
        if (!p.multi_pattern && !Exists(sh.CODEFIL[1] + p.extension)) continue;
        out.flush();
        // Marks where this job's messages begin. The flush before it, and the one after a failure,
        // make sure the text read back is complete.
        const std::streamoff job_start = out.tellp();
        // Mode 0 reads the .kvc file, which by now holds the values the previous job reached.
        if (RUN_JOB(job, 0) != Run_Status::finished) {
            // The messages of the failed job went to the log; the screen
            // shows them too, as a single run does: the refusal with its
            // file and line.
            out.flush();
            for (const std::string& line : Log_Since(job, job_start)) shell.console_line(line);
            out << " => The job of " << sh.CODEFIL[1] << p.extension << " failed: " << Trimmed(job.run.stop_text) << '\n';
            shell.console_line(" => The job of " + sh.CODEFIL[1] + p.extension + " failed: " +
                               std::string(Trimmed(job.run.stop_text)));
            return Series_Status::failed;
        }
        ++sh.SEQ_COUNT;
        // The text starts in column 6 and is padded to 64 characters, filling columns 6 to 69,
        // which puts the chi2 of a named file at column 70.
        LTCX_Format::Record progress;
        // The chi2 from column 72 (70 after a file's name), or after the
        // whole name when it runs past.
        if (p.multi_pattern)
            progress << LTCX_Format::Fmt_T{6}
                     << " ## Korvel processing sequential multi_pattern file number: " + Fmt_I(sh.SEQ_COUNT, 3)
                     << LTCX_Format::Fmt_T{72};
        else
            progress << LTCX_Format::Fmt_T{6}
                     << LTCX_Text::Padded_Text(" ## Korvel processing " + sh.CODEFIL[1] + p.extension, 64);
        progress << ": Chi2 = " + Fmt_G(job.run.GLOBAL_CHI2, 12, 3);
        shell.console_line(progress.str());

        // A failed job has returned above, so its .out and .sum files are not deleted. A file that
        // is missing or cannot be removed is ignored.
        std::error_code ec;
        std::filesystem::remove(LTCX_Files::To_Path(code + ".out"), ec);
        std::filesystem::remove(LTCX_Files::To_Path(code + ".sum"), ec);

        // Only what this job wrote is kept: a job that ended without a file
        // must not pass on an older one under this data file's name.
        std::set<std::string> written;
        for (const auto& name : job.run.files.Written()) written.insert(Normal(name));
        // A copy that fails is noted in the log, and the series goes on.
        const auto keep = [&](const std::string& from, const std::string& to) {
            if (!written.count(Normal(from))) return;
            std::string why;
            if (!LTCX_Files::Copy_Safely(LTCX_Files::To_Path(from), LTCX_Files::To_Path(to), why))
                out << " => Error copying " << from << " to " << to << ": " << why << '\n';
        };
        const int phases = std::max(job.kvc.Nph, 0);
        // Held between 1 and the job's pattern slots, since the number also serves as an index
        // into CODEFIL below.
        const int patterns = std::clamp(job.dims.NumPATT, 1, job.npatt);
        const auto saved = [&p](Series_Save s) {
            switch (s) {
                case Series_Save::prf: return p.save_prf;
                case Series_Save::hkl: return p.save_hkl;
                case Series_Save::mic: return p.save_mic;
                case Series_Save::dis: return p.save_dis;
            }
            return false;
        };
        for (const Output_Kind& kind : Output_Kinds()) {
            if (!saved(kind.save)) continue;
            const bool each_pattern = p.multi_pattern && kind.per_pattern;
            // Index 0 stands for a kind that is not split, and its loop runs once. With 2 phases
            // and 3 patterns, a kind split by both gives 6 names, one split by neither gives 1. A
            // per-phase kind with no phases gives none. The copy takes the name of its own
            // pattern, or that of pattern 1 when q is 0.
            for (int i = kind.per_phase ? 1 : 0; i <= (kind.per_phase ? phases : 0); ++i)
                for (int q = each_pattern ? 1 : 0; q <= (each_pattern ? patterns : 0); ++q)
                    keep(Output_Name(kind, code, i, q > 0 ? "_" + std::to_string(q) : std::string()),
                         Series_Copy_Name(kind, sh.CODEFIL[std::size_t(std::max(q, 1))], i));
        }
        out << std::string(80, '-') << '\n';
    }

    shell.console_line("");
    shell.console_line("");
    shell.console_line("    ");
    if (sh.SEQ_COUNT == 0)
        shell.console_line(" => No file processed! Check the input code for data files! ");
    shell.console_line(" => Number of processed files: " + Fmt_I(sh.SEQ_COUNT, 5));
    shell.console_line(" => Normal end...Details in " + code + ".log file");
    // Only this normal end obeys pause_at_end; the stop for unusable data file names pauses
    // regardless.
    if (p.pause_at_end) shell.pause(" => Press <Enter> to close this session ....");
    return Series_Status::finished;
}

}  // namespace

}  // namespace Korvel

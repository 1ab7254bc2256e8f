// The program: start-up, the runs of the command line or of an instruction
// file, the log and the end.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <iostream>
#include <system_error>

#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

namespace Numfetch {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Messages_Console::Print_Error;

// Runs the program from its arguments to its exit code. Numfetch_Main sets up the console and the
// log, then takes run texts from the command line or, through Gather_Run_Text, from an instruction
// file, and One_Run parses, retrieves, groups and writes each. All share one Numfetch_State, whose
// messages go to Screen when set and to std::cout otherwise. Pause_And_Stop ends a run by throwing
// Numfetch_Stop, caught in Numfetch_Main, so the buffer files and the log are still closed
// afterwards. Report_Failed_Step only counts, and the count decides the exit code at the end.
std::ostream& Numfetch_State::Out() const { return Screen ? *Screen : std::cout; }

namespace {

// Processor time, not time on the clock: waiting for the enter key adds next to nothing.
double Cpu_Seconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void Log(Numfetch_State& st, std::string_view line) {
    if (!st.Log) return;
    // Cleared first, so that an errno left by some earlier call is not taken for the cause of a
    // failed write.
    errno = 0;
    st.Log->Stream() << line << '\n' << std::flush;
    // The flush above makes a refused write show at its own line. Only the first cause is kept,
    // since later writes to a failed stream say nothing new; EIO stands in when errno was not set.
    if (!st.Log->Stream() && st.Log_Errno == 0) st.Log_Errno = errno != 0 ? errno : EIO;
}

std::string Left_Trimmed(std::string s) {
    LTCX_Text::Adjust_Left(s);
    return std::string(LTCX_Text::Trimmed(s));
}

// The shell has taken the quotes off the words; a word with a blank or an
// inner dash is quoted again, so that it stays one option text.
std::string Join_Words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        // The search for a dash starts at the second character, so the dash that opens an option
        // does not count: -ins stays bare, while run-a becomes "run-a". A word that already holds
        // a quote is left as it is.
        const bool quote = w.find('"') == std::string::npos &&
                           (w.find(' ') != std::string::npos || w.find('-', 1) != std::string::npos);
        if (!text.empty()) text += ' ';
        text += quote ? '"' + w + '"' : w;
    }
    return text;
}

// The order matters: the options give the blocks, the blocks the range to retrieve, and the numors
// read give the size of the arrays that Build_Groups and the group loop index.
void One_Run(Numfetch_State& st) {
    auto& o = st.Options;
    st.Run_Text = Left_Trimmed(st.Run_Text);
    Log(st, " => Final command line: ");
    Log(st, "   " + st.Run_Text);
    st.Run_Start = Cpu_Seconds();
    // True means the options were not accepted. The help is left out when a value was refused, and
    // the stop throws, so nothing below runs with half-read options.
    if (Parse_Numfetch_Options(st, st.Run_Text)) {
        if (!st.Value_Refused) Write_Numfetch_Help(st);
        st.Out() << " => The input cmdline was: " << st.Run_Text << '\n';
        Pause_And_Stop(st, 1);
    }
    st.Run_Text.clear();
    int lowest = o.Block_Start[0], highest = o.Block_End[0];
    // Finds one range that spans all blocks: 100 to 120 and 90 to 95 give 90 to 120.
    // Retrieve_Numors walks that range and leaves out the numors in no block, here 96 to 99.
    for (int b = 0; b < o.Num_Blocks; ++b) {
        lowest = std::min({lowest, o.Block_Start[std::size_t(b)], o.Block_End[std::size_t(b)]});
        highest = std::max({highest, o.Block_Start[std::size_t(b)], o.Block_End[std::size_t(b)]});
    }
    // For an information run this call does not return: it ends in Pause_And_Stop once the listing
    // is written.
    Retrieve_Numors(st, lowest, highest);
    const auto n = std::size_t(std::max(st.Numors_Read, 0));
    // Sized by the numors really read, not by the range asked for, so entry i belongs to the same
    // numor as entry i of the numor arrays.
    st.Group_Index.assign(n, 0);
    st.Numor_Temperature.assign(n, 0.0f);
    st.Active_Marks = std::make_unique<bool[]>(n + 1);
    Log(st, " => Allocated arrays for: " + Fmt_I(st.Numors_Read, 6) + " numors");
    Build_Groups(st, lowest);
    const std::string cpu =
        " => CPU-time for copying-reading data: " + Fmt_F(Cpu_Seconds() - st.Run_Start, 8, 2) + " seconds";
    st.Out() << cpu << '\n';
    Log(st, "");
    Log(st, cpu);
    Log(st, "");
    // Reset for each run; otherwise a run of fewer than six groups would add its file names to the
    // list of an earlier run.
    st.Buffer = nullptr;
    if (st.Num_Groups >= 6) {
        const std::string name = std::string(LTCX_Text::Trimmed(o.Code_Name)) + ".buf";
        // The list owns the file until Close_Buffers, beyond this run. When it grows, only the
        // owning pointers move, so st.Buffer stays valid.
        st.Buffer_Files.push_back(std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(name)));
        st.Buffer = st.Buffer_Files.back().get();
        if (!*st.Buffer) Report_Failed_Step(st, " Error opening the file: " + st.Buffer->Path_And_Reason() + " for writing!");
        Log(st, "");
        Log(st, " => The buffer file: " + name + "  has been created");
        Log(st, "");
    }
    st.Previous_Name.clear();
    for (int g = 1; g <= st.Num_Groups; ++g) {
        const std::string name = Group_File_Name(st, g);
        for (std::size_t i = 0; i < n; ++i) st.Active_Marks[i] = st.Group_Index[i] == g;
        const std::string ins = LTCX_String_Utilities::U_Case(LTCX_Text::Trimmed(o.Instrument));
        Add_And_Write_Group(st, g, name);
        // For the other instruments one round is enough: a single crystal volume is built from all
        // numors read, whatever the group, so further rounds would repeat it.
        if (!(ins == "VR1" || ins == "VR2" || ins == "VR0" || ins == "VR5" || ins == "VR3")) break;
    }
}

// Called before the final verdict, so that a failed commit counts as a failed step, and again
// after a stop, when files may still be open. The second call after a complete run finds the list
// empty. A file that never opened is passed over, having been reported then.
void Close_Buffers(Numfetch_State& st) {
    for (auto& b : st.Buffer_Files)
        if (*b && !b->Commit()) Report_Failed_Step(st, " Error writing the file: " + b->Target().string());
    st.Buffer_Files.clear();
    st.Buffer = nullptr;
}

}  // namespace

// Returns to its caller, unlike Pause_And_Stop, so the remaining groups and runs still get their
// turn.
void Report_Failed_Step(Numfetch_State& st, std::string_view message) {
    Print_Error(message, &st.Out());
    if (st.Log) st.Log->Stream() << " => Message Error: " << message << '\n';
    ++st.Failed_Steps;
}

// Never returns. Callers rely on this to end their own flow, and the throw lets the destructors on
// the way clean up.
void Pause_And_Stop(Numfetch_State& st, int exit_code) {
    if (!st.No_Wait) {
        st.Out() << '\n' << " => Press <enter> to finish " << std::flush;
        std::string line;
        LTCX_Lines::Get_Line(st.Keyboard ? *st.Keyboard : std::cin, line);  // end of input ends the wait too
    }
    st.Out() << '\n';
    throw Numfetch_Stop{exit_code};
}

void Set_Decompress_Command(Numfetch_State& st, std::optional<std::string_view> command) {
    // No command, or a blank one, leaves the text empty, which makes Unpack use the built-in
    // decoder instead of an outside program.
    st.Decompress_Command = command ? std::string(LTCX_Text::Trimmed(*command)) : std::string();
    LTCX_Text::Adjust_Left(st.Decompress_Command);
}

// The next run text of the instruction file; blank when the file has no
// more (Pause_And_Stop when it never had one).
void Gather_Run_Text(Numfetch_State& st, std::istream& in) {
    st.Run_Text.clear();
    st.Run_Line_Starts.clear();
    // Lines are counted from 1, and this one is not read yet, hence the plus one.
    st.Run_First_Line = st.File_Lines_Read + 1;
    // Continued lines are joined up to the run text's 1024 characters; what
    // goes beyond is cut, and a line that starts beyond has no place in it.
    const auto append = [&](const std::string& piece) {
        st.Run_Text = Left_Trimmed(st.Run_Text + " " + piece);
        // Where the piece begins in the joined text, counted from 0: "-ins VR2" and "-num 5" join
        // to 15 characters, and 15 - 6 gives 9, the place of -num. It is taken before the cut
        // below, so a piece lying wholly beyond the limit can be told apart.
        const std::size_t start = st.Run_Text.size() - std::min(st.Run_Text.size(), piece.size());
        if (st.Run_Text.size() > Run_Text_Length) st.Run_Text.resize(Run_Text_Length);
        // The first piece gets an entry even when blank, so the list is not empty after an append.
        // Later pieces get one only if their start survived the cut.
        if (start < st.Run_Text.size() || st.Run_Line_Starts.empty())
            st.Run_Line_Starts.emplace_back(std::min(start, st.Run_Text.size()), st.File_Lines_Read);
    };
    for (;;) {
        // Counted in advance and taken back for a continued line, a comment or the end of the
        // file: a run text spread over three lines counts once.
        ++st.Processed_Lines;
        if (LTCX_Lines::Get_Line(in, st.Instruction_Line)) st.Run_Last_Line = ++st.File_Lines_Read;
        else {
            --st.Processed_Lines;
            // First_Run holds until one run is complete. The end of the file before that is an
            // error, later it is the normal end, told by an empty run text.
            if (st.First_Run) {
                Print_Error(" Problems reading the instructions to run the program!");
                Pause_And_Stop(st, 1);
            }
            st.Run_Text.clear();
            return;
        }
        // A carriage return still at the end of the line would otherwise become part of the last
        // option value.
        if (!st.Instruction_Line.empty() && st.Instruction_Line.back() == '\r') st.Instruction_Line.pop_back();
        const std::string line = Left_Trimmed(st.Instruction_Line);
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
            --st.Processed_Lines;
            st.Run_Text.clear();
            return;
        }
        // The line is cut at the first ampersand and the next one joined to it; what follows the
        // sign is ignored, so "-ins VR2 & note" adds only "-ins VR2".
        const std::size_t amp = line.find('&');
        if (amp != std::string::npos) {
            --st.Processed_Lines;
            append(std::string(LTCX_Text::Trimmed(line.substr(0, amp))));
            continue;
        }
        append(line);
        return;
    }
}

int Numfetch_Main(Numfetch_State& st, const std::vector<std::string>& args) {
    // Its own options are words of one dash (-ins, -num, -fil ...).
    const LTCX_Command_Line::Command_Line split = LTCX_Command_Line::Read_Command_Line(
        args,
        {.program = "numfetch",
         .usage = "Usage: numfetch -ins instrument -dir path -num n1 [n2 [step]] [-option value ...] | -fil file "
                  "[--no-wait]",
         .version = "Numfetch (Version 1.5 November 2014)",
         .no_wait = true,
         .single_dash_words = true},
        st.Out(), st.Out());
    // Returns before the console is changed or the log opened, so there is nothing to undo.
    if (split.exit_code) {
        // --help goes on with the whole help text, without the pause.
        if (*split.exit_code == 0 && split.option != "--version") Write_Numfetch_Help(st);
        return *split.exit_code;
    }
    st.No_Wait = st.No_Wait || split.no_wait;
    auto& console = LTCX_Messages_Console::Console();
    // The console settings are shared by the whole process; the copy is put back before the
    // return.
    const auto saved = console;
    console.out = &st.Out();
    console.no_wait = st.No_Wait;
    std::ifstream instructions;
    int code = 0;
    try {
        if (split.words.empty()) {
            // Nothing to fetch: the help, and an exit code that says so.
            Write_Numfetch_Help(st);
            st.Out() << " => No instrument and numors (-ins, -num) nor instruction file (-fil) given: nothing was done\n";
            Pause_And_Stop(st, 2);
        }
        std::string text = Join_Words(split.words);
        st.Program_Start = Cpu_Seconds();
        // Everything from the first > on is dropped: "-ins VR2 > list" leaves "-ins VR2 ".
        if (const auto gt = text.find('>'); gt != std::string::npos) text.resize(gt);
        st.File_Mode = text.find("-fil") != std::string::npos;
        if (st.File_Mode) {
            // The name is the second word, so -fil has to be the first.
            st.Instruction_File = split.words.size() > 1 ? Left_Trimmed(split.words[1]) : std::string();
            std::error_code ec;
            if (st.Instruction_File.empty()) {
                Print_Error(" Need the name of the file for Instructions!!");
                Pause_And_Stop(st, 1);
            }
            // With the error code given, a missing path or one that cannot be examined yields
            // false instead of an exception; a folder is turned down too.
            if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(st.Instruction_File), ec)) {
                Print_Error(" File with instructions to run the program not found!");
                Pause_And_Stop(st, 1);
            }
            instructions.open(LTCX_Files::To_Path(st.Instruction_File));
            if (!instructions) {
                Print_Error(" Problems when try to open the file with instructions to run the program!");
                Pause_And_Stop(st, 1);
            }
        }
        // Written whole and put in place at the end, however the run ends:
        // never through a link at its name, never cut by a kill.
        st.Log = std::make_unique<LTCX_Files::Output_File>("numfetch.log");
        // Taken at once, before the report below can change errno; a value other than 0 also keeps
        // Log from replacing this first cause.
        st.Log_Errno = *st.Log ? 0 : errno;
        if (!*st.Log) Report_Failed_Step(st, " Error opening the file: " + st.Log->Path_And_Reason() + " for writing!");
        st.Out() << "\n => PROGRAM  Numfetch running ... \n\n";
        Log(st, "");
        Log(st, " --------------------------------------------- ");
        Log(st, "               PROGRAM  Numfetch               ");
        Log(st, "     Data retrival for Vintor diffractometers     ");
        Log(st, "       Version 1.5        November 2014       ");
        Log(st, " --------------------------------------------- ");
        Log(st, "");
        Log(st, " => Provided arguments in the command line: ");
        Log(st, "   " + std::string(LTCX_Text::Trimmed(text)));
        st.Instruction_Line.clear();
        st.File_Lines_Read = st.Run_First_Line = st.Run_Last_Line = 0;
        st.Run_Text = st.File_Mode ? std::string() : text;
        st.First_Run = true;
        st.Processed_Lines = 0;
        for (;;) {
            if (st.File_Mode) {
                Gather_Run_Text(st, instructions);
                if (st.Run_Text.empty()) {
                    st.Out() << " => Number of processed lines: " << Fmt_I(st.Processed_Lines, 2) << '\n';
                    st.Out() << " => No more lines in " << st.Instruction_File << " to process\n";
                    break;
                }
            }
            One_Run(st);
            st.First_Run = false;
            if (!st.File_Mode) break;
        }
        // Has to come before Failed_Steps is tested below, or a buffer file that could not be
        // written would not affect the exit code.
        Close_Buffers(st);
        const std::string total = " => Total CPU-time: " + Fmt_F(Cpu_Seconds() - st.Program_Start, 8, 2) + " seconds";
        // The log is written as the run goes: one the disk refused (full)
        // is no normal end.
        const auto log_refused = [&] {
            errno = 0;
            // The flush forces out what is still held in memory, so that a full disk shows here.
            if (st.Log && *st.Log && st.Log->Stream().flush()) return false;
            // The first recorded cause wins, then that of this flush, then EIO.
            const int why = st.Log_Errno != 0 ? st.Log_Errno : errno != 0 ? errno : EIO;
            st.Out() << " => Error writing the file: " << LTCX_Files::Whole_Path("numfetch.log") << " ("
                     << std::generic_category().message(why) << ")\n";
            return true;
        };
        if (log_refused()) ++st.Failed_Steps;
        if (st.Failed_Steps > 0) {
            // Some groups have no file, or a file was not written: no normal end.
            const std::string end = " => Program Numfetch finished with " + std::to_string(st.Failed_Steps) +
                                    " failed step(s): see the messages above";
            st.Out() << '\n' << end << '\n' << total << '\n';
            Log(st, "");
            Log(st, end);
            Log(st, total);
            Pause_And_Stop(st, 1);
        }
        st.Out() << "\n => Program Numfetch finished normally, look at the file: numfetch.log for details\n"
                 << total << '\n';
        Log(st, "");
        Log(st, " => Program Numfetch finished normally");
        Log(st, total);
        // Asked a second time because the closing lines were written after the first check; if
        // they were refused, the exit code is 1.
        Pause_And_Stop(st, log_refused() ? 1 : 0);
    } catch (const Numfetch_Stop& stop) {
        code = stop.exit_code;
    }
    Close_Buffers(st);
    if (st.Log && *st.Log && !st.Log->Commit()) {
        st.Out() << " => " << st.Log->Error() << '\n';
        // Only a success is turned into a failure; a code already set, such as 2 for no arguments,
        // is kept.
        if (code == 0) code = 1;
    }
    st.Log.reset();
    // console.out points to the stream of this state, which need not outlive the call.
    console = saved;
    return code;
}

}  // namespace Numfetch

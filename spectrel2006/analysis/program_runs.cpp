// Runs of the refinement program: the control file's head, the data file
// it needs, the run in the control file's folder and its profile file; the
// sequential-mode dialog and its script.
#include "spectrel2006/analysis/program_runs.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/number_words.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/io/io.hpp"
#include "ui/message_windows.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message_Kind;

// The trimmed setting is first tried as one path and, if no regular file lies there, goes to
// Setting_Words to be cut up. With a file at "/opt/my tools/term" the result is that single word,
// blank included; "xterm -e" names no file in the usual case and is split.
std::vector<std::string> Command_Words(std::string_view setting) {
    // A program chosen in the preferences is stored as its path: one word,
    // blanks and all, when that file is there.
    const std::string whole = Trim(setting);
    std::error_code ec;
    // A setting that holds a quote is not looked up as a path, since its quotes are there to group
    // words. The error_code form of is_regular_file makes a path that cannot be examined count as
    // no file instead of throwing.
    if (!whole.empty() && whole.find_first_of("\"'") == std::string::npos &&
        fs::is_regular_file(LTCX_Files::To_Path(whole), ec))
        return {whole};
    return LTCX_Process::Setting_Words(setting);
}

// Tries the preferences' folder first and leaves the search to Find_Program when the folder or the
// name is blank or no regular file lies there. The path operator drops the folder when the name is
// itself an absolute path, so a program set by its full path is tested as it stands.
std::string Suite_Program(const S_State& s, std::string_view name) {
    const std::string folder = Trim(s.config.Suite_Folder), prog = Trim(name);
    std::error_code ec;
    if (!folder.empty() && !prog.empty()) {
        const fs::path there = LTCX_Files::To_Path(folder) / prog;
        if (fs::is_regular_file(there, ec)) return there.string();
    }
    return LTCX_Process::Find_Program(prog);
}

// The prefix goes through Command_Words, so a terminal whose own path holds blanks stays one word
// in front of the command.
std::vector<std::string> Console_Command(const S_State& s, std::vector<std::string> command) {
    return LTCX_Process::In_Terminal(Command_Words(s.config.Console_Prefix), std::move(command));
}

// Without wait, true means just that the program was started; how it ends is not known here. With
// wait, true also means that it ended with exit code 0, so a caller may go on to read the files
// the run wrote.
bool Start_Command(Kit& kit, S_State& s, const std::vector<std::string>& argv, bool wait, const std::string& folder) {
    if (argv.empty() || argv[0].empty()) {
        Show_Error_Message(kit, s.messages, " => No program is set for this command");
        return false;
    }
    const auto r = LTCX_Process::Start_Program(argv, wait ? LTCX_Process::Wait_Mode::Wait : LTCX_Process::Wait_Mode::No_Wait,
                                               {}, folder);
    if (!r.started) {
        Show_Error_Message(kit, s.messages, " => The program " + argv[0] + " could not be started: " + r.message);
        return false;
    }
    // The exit code counts only when the run is reported as exited; a waited run that ended in
    // another way is a failure whatever code it carries.
    if (wait && (!r.exited || r.exit_code != 0)) {
        Show_Error_Message(kit, s.messages, " => The program " + argv[0] + " failed: " + r.message);
        return false;
    }
    return true;
}

// Reads the lines and looks for the two signs that no data file is needed; without a sign the
// answer is true. A file that cannot be opened gives no lines and so also gives true, as does a
// "!Job" line with no readable number after it.
bool Kvc_Needs_Data_File(const std::string& path) {
    std::ifstream in(LTCX_Files::To_Path(path));
    std::vector<std::string> lines;
    for (std::string l; LTCX_Lines::Get_Line(in, l);) lines.push_back(l);
    for (std::size_t i = 0; i < lines.size() && i < 4; ++i)
        if (lines[i].find("NPATT") != std::string::npos) return false;
    // At most six lines are looked at besides the job line after "!Job".
    int seen = 0;
    for (std::size_t i = 0; i < lines.size() && seen < 6; ++i, ++seen) {
        if (lines[i].find("!Job") == std::string::npos) continue;
        if (i + 1 >= lines.size()) break;
        // Just the first number of the line after "!Job" counts: "2 7 1" gives job 2 and the
        // answer false, "0 7 1" gives job 0 and leads to true. The break below ends the search at
        // the first "!Job".
        std::istringstream v(lines[i + 1]);
        int job = 0;
        if (LTCX_Number_Words::Read_Next(v, job) && (job == 2 || job == 3 || job == -2 || job == -3)) return false;
        break;
    }
    return true;
}

namespace {

// The profile file of a finished run read into the next slot; the error box
// as the reader's message says.
bool Load_Run_Profile(Kit& kit, S_State& s, const fs::path& prf) {
    Profile_Store& st = s.store;
    // Slots count from 1, so with nperfiles profiles loaded the next one is nperfiles + 1. The
    // test comes before that slot is touched, as a full store has none to give.
    if (st.nperfiles >= Max_Profiles) {
        Show_Error_Message(kit, s.messages, "Too many profiles loaded");
        return false;
    }
    const int slot = st.nperfiles + 1;
    int status = 0;
    std::string message;
    Read_Prf_File(s, prf.string(), st.Data(slot), st.Info(slot), status, message);
    if (status != 0) {
        // The reader works directly on the slot and may have filled part of it. Blanking both
        // records leaves the slot empty for the next load, and nperfiles still ends at the last
        // good profile.
        Init_Profile_Data(st.Data(slot));
        Init_Profile_Info(st.Info(slot));
        Show_Error_Message(kit, s.messages,
                           message.rfind("ERROR 00", 0) == 0 ? "PRF File not found" : "Unknown PRF Format");
        return false;
    }
    // The slot is counted once its reading has succeeded, so code that walks up to nperfiles does
    // not meet a half-read profile.
    st.nperfiles = slot;
    return true;
}

// Looks for the letters anywhere in the extension, in all lower or all upper case: ".new" and
// ".NEW" match, ".New" does not.
bool Contains_New(const std::string& extension) {
    return extension.find("new") != std::string::npos || extension.find("NEW") != std::string::npos;
}

}  // namespace

void Run_Korvel(Kit& kit, S_State& s, bool& error) {
    // The flag is set first and cleared on the last line alone, so each early return reports a
    // failure. Cancelling a file dialog returns this way too, without an error box.
    error = true;
    Config& c = s.config;
    LTCX_UI::File_Request rq;
    rq.title = "Korvel Program";
    rq.filter = "Input KVC File|*.kvc;*.new|";
    rq.initial_name = Trim(c.Last_Korvel_File);
    const auto chosen = kit.Select_Open_File(rq);
    if (!chosen.confirmed) return;
    const fs::path kvc = LTCX_Files::To_Path(chosen.path);
    std::error_code ec;
    if (!fs::is_regular_file(kvc, ec)) {
        Show_Error_Message(kit, s.messages, "ERROR opening the file: " + chosen.path);
        return;
    }
    // The head is read from the file the user chose. For a .new file this is the text about to
    // become the .kvc, so the answer fits the run although the copy is made later.
    const bool needs_data = Kvc_Needs_Data_File(kvc.string());
    const fs::path folder = kvc.parent_path();
    const std::string code = kvc.stem().string();
    if (code.empty()) {
        Show_Error_Message(kit, s.messages, "ERROR: no job code in the file name " + chosen.path);
        return;
    }
    if (Contains_New(kvc.extension().string())) {
        // The job's control file becomes the .new one; the one it replaces is
        // kept as .kvc.old.
        const fs::path target = folder / (code + ".kvc");
        std::string why;
        // The order matters: the present .kvc is set aside before the new text is copied over it.
        // If that fails the function returns with the copy not attempted, so the control file is
        // not overwritten without its .old.
        if (!LTCX_Files::Keep_Previous(target, why)) {
            Show_Error_Message(kit, s.messages, " => The control file could not be kept: " + why);
            return;
        }
        if (!LTCX_Files::Copy_Safely(kvc, target, why)) {
            Show_Error_Message(kit, s.messages, " => The control file could not be written: " + why);
            return;
        }
    }
    // The data file: the job's own .dat or .int, else the one chosen. A file
    // of the control file's folder is named bare, another by its full path.
    std::string data;
    // A .dat with the job's name wins over an .int, and both are passed as the bare job code. The
    // dialog comes up just when neither is there; cancelling it ends the run but does not undo a
    // .new file already copied to .kvc.
    if (needs_data) {
        if (fs::is_regular_file(folder / (code + ".dat"), ec)) {
            data = code;
            c.Last_Data_File = (folder / (code + ".dat")).string();
        } else if (fs::is_regular_file(folder / (code + ".int"), ec)) {
            data = code;
            c.Last_Data_File = (folder / (code + ".int")).string();
        } else {
            LTCX_UI::File_Request dr;
            dr.title = "Korvel Program";
            dr.filter = "Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
            dr.initial_name = Trim(c.Last_Data_File);
            dr.folder = folder.string();
            const auto d = kit.Select_Open_File(dr);
            if (!d.confirmed) return;
            const fs::path dp = LTCX_Files::To_Path(d.path);
            // Compares the folders as file system objects, so two spellings of one folder match.
            // For a run in /w/a, /w/a/x.dat becomes "x.dat" and /w/b/x.dat keeps its full path; a
            // comparison that fails also gives the full path, which holds from any folder.
            data = fs::equivalent(dp.parent_path(), folder, ec) ? dp.filename().string() : dp.string();
            c.Last_Data_File = d.path;
        }
    }
    // The job's .kvc is remembered even when a .new file was chosen, because that is the file the
    // program runs on. This happens before the start, so the choice is kept when the run fails.
    c.Last_Korvel_File = (folder / (code + ".kvc")).string();
    c.Current_File = c.Last_Korvel_File;
    const std::string exe_name = Trim(c.Korvel_Exe);
    std::vector<std::string> argv;
    // The build is told from the first character of the trimmed setting: w or W means the one with
    // its own window, which is started directly and gets no pause word. A setting that starts with
    // a folder is judged by the folder's first character.
    const bool gui_build = !exe_name.empty() && (exe_name[0] == 'w' || exe_name[0] == 'W');
    argv.push_back(Suite_Program(s, exe_name));
    argv.push_back(code);
    // The console build's pause word must stay the third argument, so a run
    // that needs no data file names the job itself there.
    if (!data.empty())
        argv.push_back(data);
    else if (!gui_build)
        argv.push_back(code);
    if (!gui_build) {
        // The pause word is added after the wrapping, so it ends the whole command. For job "job1"
        // without a data file the program's words are job1, job1, lprompt.
        argv = Console_Command(s, argv);
        argv.push_back("lprompt");
    }
    // The wait is needed because the profile file is read straight afterwards. A failed run
    // returns here, so a profile left by an earlier run is not loaded in its place.
    if (!Start_Command(kit, s, argv, true, folder.string())) return;
    fs::path prf = folder / (code + ".prf");
    // Without a job.prf the name job_1.prf is taken. It is not tested: if it is absent too,
    // Load_Run_Profile shows the error.
    if (!fs::exists(prf, ec)) prf = folder / (code + "_1.prf");
    if (!Load_Run_Profile(kit, s, prf)) return;
    error = false;
}

// ---------------------------------------------------------------- sequential mode

std::vector<std::string> Sequential_Arguments(const Sequential_Choice& c) {
    // Positions are fixed: the mode word, the code, the data code, the first and last numbers,
    // then five Y or N flags. Sequential_Line relies on the numbers being words 3 and 4, counted
    // from 0. Code "job", data "d", 1 to 20 and PRF alone give seq job d 1 20 Y N N N N.
    std::vector<std::string> a{"seq", Trim(c.code), Trim(c.data_code), std::to_string(c.first),
                               std::to_string(c.last)};
    for (bool b : {c.prf, c.hkl, c.mic, c.dis, c.calc}) a.push_back(b ? "Y" : "N");
    // A blank name drops the option word as well, so "-temp" never stands without a file after it.
    if (!Trim(c.temp_file).empty()) {
        a.push_back("-temp");
        a.push_back(Trim(c.temp_file));
    }
    return a;
}

std::string Sequential_Line(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string w = args[i];
        // The numbers are known by their position, not by their look, so a data code such as "12"
        // is not padded. 20 becomes four blanks and "20"; a number of more than six digits is kept
        // whole.
        if (i == 3 || i == 4) {
            if (w.size() < 6) w.insert(0, 6 - w.size(), ' ');
        } else if (w.find(' ') != std::string::npos) {
            w = "\"" + w + "\"";
        }
        if (i > 0) line += ' ';
        line += w;
    }
    return line;
}

namespace {

// One line of a script: the words quoted for its shell (single quotes for
// sh, so nothing in a name is expanded; double quotes for a batch file).
std::string Script_Line(const std::vector<std::string>& argv, bool batch) {
    std::string line;
    for (const std::string& w : argv) {
        if (!line.empty()) line += ' ';
        if (batch) {
            // In a batch file a word is quoted when it holds a blank or one of the listed command
            // characters; others stay bare.
            line += w.find_first_of(" &|<>^%") != std::string::npos ? "\"" + w + "\"" : w;
        } else if (w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./+=:,") ==
                   std::string::npos) {
            line += w;
        } else {
            // A single quote cannot stand inside single quotes in sh, so the word is closed, an
            // escaped quote added and the word opened again: it's becomes 'it'\''s'.
            std::string q = "'";
            for (char ch : w) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            line += q + "'";
        }
    }
    return line;
}

// The numbers are the link to Sequential_Mode, which reads and sets the fields by them and knows
// OK as 1 and Cancel as 2. A number changed here must be changed there; the labels share 0 because
// they are not addressed.
Form_Template Sequential_Form() {
    using K = Form_Control_Kind;
    Form_Template t;
    t.id = 151;
    t.caption = "Sequential mode of Korvel:";
    t.width = 300;
    t.height = 200;
    t.controls = {Form_Ctl(0, K::Label, "Enter KVC filename :", 5, 5, 90, 10),
                  Form_Ctl(1326, K::Edit_Field, {}, 100, 5, 130, 12),
                  Form_Ctl(1400, K::Push_Button, "Select KVC file", 235, 5, 60, 12),
                  Form_Ctl(0, K::Label, "Data file code [.ext] :", 5, 22, 90, 10),
                  Form_Ctl(1407, K::Edit_Field, {}, 100, 22, 130, 12),
                  Form_Ctl(1401, K::Integer_Spin, {}, 100, 39, 60, 12),
                  Form_Ctl(1402, K::Integer_Spin, {}, 170, 39, 60, 12),
                  Form_Ctl(1403, K::Check_Box, "Save PRF files", 5, 56, 140, 10),
                  Form_Ctl(1404, K::Check_Box, "Save HKL files", 150, 56, 140, 10),
                  Form_Ctl(1405, K::Check_Box, "Save MIC/SIZ/STR files", 5, 70, 140, 10),
                  Form_Ctl(1406, K::Check_Box, "Save DIS files", 150, 70, 140, 10),
                  Form_Ctl(1710, K::Check_Box, "Generate CALC files", 5, 84, 140, 10),
                  Form_Ctl(0, K::Label, "File with temperatures (if needed)", 5, 100, 140, 10),
                  Form_Ctl(1674, K::Edit_Field, {}, 5, 112, 225, 12),
                  Form_Ctl(1711, K::Push_Button, "Select Temperature file", 235, 112, 60, 12),
                  Form_Ctl(1736, K::Check_Box, "Generate Script for KV-Seq", 5, 130, 140, 10),
                  Form_Ctl(1, K::Push_Button, "OK", 80, 175, 50, 14),
                  Form_Ctl(2, K::Push_Button, "Cancel", 170, 175, 50, 14)};
    return t;
}

}  // namespace

// Shows the form and handles its messages until OK or Cancel. It does not start the series: the
// arguments and the folder go back in run, which is emptied first so that a cancelled dialog
// leaves nothing from an earlier one.
void Sequential_Mode(Kit& kit, S_State& s, Sequential_Run& run, bool& error, std::string& message) {
    error = true;
    message.clear();
    run = {};
    const Config& c = s.config;
    kit.Form_Load(Sequential_Form());
    kit.Form_Integer_Range(1401, 1, 2147483647);
    kit.Form_Integer_Range(1402, 1, 2147483647);
    kit.Form_Put_Integer(1401, 1);
    kit.Form_Put_Integer(1402, 2);
    for (int id : {1403, 1404, 1405, 1406, 1710, 1736}) kit.Form_Put_Check(id, false);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        const auto m = kit.Wait_Form_Message();
        // The form is semi-modeless, so the plot window may need drawing again while this loop
        // holds control; the expose message is answered here.
        if (m.kind == Form_Message_Kind::Expose) {
            Plot_Refresh(kit, s);
            continue;
        }
        const bool cancel = m.kind == Form_Message_Kind::Close_Request ||
                            (m.kind == Form_Message_Kind::Push_Button && m.value1 == 2);
        if (cancel) {
            message = "Cancelled";
            kit.Form_Unload();
            return;
        }
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        if (m.value1 == 1400) {
            const auto f = kit.Select_Open_File({"Select KVC file", "Input KVC File (*.kvc)|*.kvc|", {}, {}});
            if (f.confirmed) {
                fs::path p = LTCX_Files::To_Path(f.path);
                // The extension goes but the folder stays in the field, because OK takes the run's
                // folder from this same text.
                p.replace_extension();
                kit.Form_Put_Text(1326, p.string());
            }
            continue;
        }
        if (m.value1 == 1711) {
            // The temperature file keeps its folder: the run starts in the
            // control file's folder, not in the temperature file's.
            const auto f = kit.Select_Open_File({"Select Temperature file", "Input temp File |*.*|", {}, {}});
            if (f.confirmed) kit.Form_Put_Text(1674, f.path);
            continue;
        }
        if (m.value1 != 1) continue;
        Sequential_Choice ch;
        fs::path code = LTCX_Files::To_Path(Trim(kit.Form_Get_Text(1326)));
        // Just a .kvc ending is removed from a typed name. "run1.5" keeps its ".5", which the path
        // class would otherwise take for an extension.
        if (code.has_extension() && (code.extension() == ".kvc" || code.extension() == ".KVC"))
            code.replace_extension();
        ch.code = code.filename().string();
        ch.data_code = Trim(kit.Form_Get_Text(1407));
        kit.Form_Get_Integer(1401, ch.first);
        kit.Form_Get_Integer(1402, ch.last);
        ch.prf = kit.Form_Get_Check(1403);
        ch.hkl = kit.Form_Get_Check(1404);
        ch.mic = kit.Form_Get_Check(1405);
        ch.dis = kit.Form_Get_Check(1406);
        ch.calc = kit.Form_Get_Check(1710);
        ch.temp_file = Trim(kit.Form_Get_Text(1674));
        // A blank field, or a path that ends in a separator, gives no file name. The loop goes on
        // with the form still open, so the other entries are not lost.
        if (ch.code.empty()) {
            Show_Error_Message(kit, s.messages, "Enter the KVC filename");
            continue;
        }
        const bool script = kit.Form_Get_Check(1736);
        run.args = Sequential_Arguments(ch);
        run.line = Sequential_Line(run.args);
        // The arguments carry the bare code and the folder travels apart, so the run must be
        // started there. A name typed without a folder leaves this blank, which Start_Command
        // takes as the current one.
        run.folder = code.parent_path().string();
        if (script) {
            const bool batch = c.OS_Tag == "WIND";
            const fs::path name = code.parent_path() / (ch.code + (batch ? "_KVseq.bat" : "_KVseq.sh"));
            std::error_code ec;
            bool write = true;
            // A refusal to replace the script skips the writing alone. The dialog still ends as a
            // success with the arguments set, and so it does after a write error has been shown.
            if (fs::exists(name, ec))
                write = kit.Show_Message_Box({"The script " + name.string() + " exists.\nDo you want to replace it?",
                                              "Sequential mode", LTCX_UI::Buttons::Yes_No,
                                              LTCX_UI::Icon::Question}) == LTCX_UI::Answer::Yes;
            if (write) {
                // The program must be put in front, as run.args starts with the mode word. The
                // script holds this one command and no change of folder; it is written beside the
                // control file.
                std::vector<std::string> argv{Suite_Program(s, c.Korvel_Exe)};
                argv.insert(argv.end(), run.args.begin(), run.args.end());
                LTCX_Files::Output_File out(name);
                if (out) out.Stream() << Script_Line(argv, batch) << (batch ? "\r\n" : "\n");
                if (!out || !out.Commit())
                    Show_Error_Message(kit, s.messages, "ERROR writing the script " + out.Path_And_Reason());
            }
        }
        error = false;
        message.clear();
        kit.Form_Unload();
        return;
    }
}

// ---------------------------------------------------------------- pair distribution

void Run_Pairgen(Kit& kit, S_State& s, const std::string& file, bool& error) {
    error = true;
    const fs::path lcf = LTCX_Files::To_Path(Trim(file));
    const std::string name = lcf.filename().string();
    if (!lcf.has_extension() || lcf.stem().empty()) {
        Show_Error_Message(kit, s.messages, "ERROR: the LCF file name has no extension: " + name);
        return;
    }
    // The file is named bare because the run starts in its own folder, where the profile file with
    // the same stem is looked for afterwards. The wait makes sure the calculation has ended before
    // that reading.
    const std::vector<std::string> argv = Console_Command(s, {Suite_Program(s, s.config.Pairwell_Exe), name, "calcp"});
    if (!Start_Command(kit, s, argv, true, lcf.parent_path().string())) return;
    if (!Load_Run_Profile(kit, s, lcf.parent_path() / (lcf.stem().string() + ".prf"))) return;
    error = false;
}

}  // namespace Spectrel2006

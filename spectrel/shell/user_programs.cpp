// The user's programs of the settings: started with their file arguments,
// with the preparations and follow-ups of the summation programs, the
// structure-solution program, the converter, the peak program and a user
// program that is the refinement program.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "math/number_words.hpp"
#include "spectrel/seq/seq_curves.hpp"
#include "spectrel/shell/indexing.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

// The folder is trimmed but the name is joined as given. By the rules of std::filesystem an empty
// folder gives the bare name, and an absolute name replaces the folder altogether.
std::string In_Folder(const std::string& folder, const std::string& name) {
    return (LTCX_Files::To_Path(Trim(folder)) / name).string();
}

// argv[0] is the program and the rest its arguments. The result tells only whether the program
// could be started, not how it ended, even when `wait` is true.
bool Start(Session& s, const std::vector<std::string>& argv, bool wait, const std::string& folder) {
    const auto r = LTCX_Process::Start_Program(argv, wait ? LTCX_Process::Wait_Mode::Wait : LTCX_Process::Wait_Mode::No_Wait,
                                               {}, folder);
    if (!r.started)
        Box(s, "Program can not be launched : Is " + argv[0] + " really exists?", "Spectrel warning :", true);
    return r.started;
}

// Keeps the command twice: as one text for the REDO button and as separate arguments for running
// it again, with the working folder of this moment. Both redo flags are cleared here, so a caller
// that needs one must set it after this call.
void Remember(Session& s, const std::string& command, const std::vector<std::string>& argv) {
    Spectrel_Params& st = s.st;
    st.last_command = command;
    st.redo_arguments = argv, st.redo_folder = st.working_directory;
    st.redo_refinement = st.redo_copy = false;
    update_toolbar_redo(s, st.last_command);
}

// The arguments `prog` and `my file` give "prog" "my file". Quotes inside an argument are not
// escaped.
std::string Quoted_Line(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + ("\"" + a + "\"");
    return line;
}

// The configuration file of the structure-solution program pointed at the
// working folder: every line kept (none dropped however long the file),
// the old file replaced only by a complete new one.
void Rewrite_Configuration(Session& s, const fs::path& file, bool expo2004) {
    std::error_code ec;
    // A missing configuration file is passed over without a message and none is created.
    if (!fs::is_regular_file(file, ec)) return;
    std::vector<std::string> lines;
    {
        // The inner block closes the input before the same path is opened for writing.
        std::ifstream in(file);
        std::string line;
        while (LTCX_Lines::Get_Line(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(Trim(line));
        }
    }
    const std::string folder = Trim(s.st.working_directory);
    if (expo2004) {
        // A short file is padded with blank lines so that index 3 exists: two lines become four,
        // and the folder goes on the fourth.
        if (lines.size() < 4) lines.resize(4);
        lines[3] = folder;
    } else {
        if (lines.size() < 4) lines.resize(4);
        // Here the folder is the second line, and the input and output names are the third and
        // fourth.
        lines[1] = folder, lines[2] = "expo.in", lines[3] = "expo.out";
    }
    LTCX_Files::Output_File out(file);
    if (out)
        for (const std::string& l : lines) out.Stream() << l << '\n';
    if (!out || !out.Commit())
        Box(s, "! " + file.string() + " can not be written: " + out.Error() + " !", "Spectrel message: ", true);
}

// A program's result loaded and drawn in place of what was shown.
void Load_Result(Session& s, const std::string& file, int format, bool menus) {
    Spectrel_Params& st = s.st;
    // The program stays the REDO command across the reset.
    const std::string command = st.last_command, folder = st.redo_folder;
    const std::vector<std::string> arguments = st.redo_arguments;
    // The format and file name are set after the reset because lecture_fichier works from the
    // state, not from arguments.
    reinitialisation(s);
    st.last_command = command, st.redo_folder = folder, st.redo_arguments = arguments;
    st.format_number = format;
    st.file_name = file;
    // Cleared before the call, so a reader that gives up without touching the flag counts as a
    // failure and nothing is drawn.
    st.read_ok = false;
    Call(s, "lecture_fichier");
    if (menus) modification_menus(s);
    if (!st.read_ok) return;
    s.plot.zoom_active = s.plot.focus_active = false;
    s.menus.nav_buttons_shown = true;
    Call(s, "dessin");
}

// Line `n` (from 1) of a file, false with the error box when it cannot be
// read or the file ends before it.
bool Read_Line(Session& s, const std::string& path, int n, std::string& line) {
    std::ifstream in(LTCX_Files::To_Path(path));
    if (!in) {
        // gestion_des_erreurs reports an operation whose io_status is above 0, so the status is
        // raised for the call and put back afterwards.
        s.st.io_status = 1;
        gestion_des_erreurs(s, path);
        s.st.io_status = 0;
        return false;
    }
    // Each pass overwrites `line`, so the n-th read is the one left. A file that ends early
    // returns false without a box.
    for (int k = 1; k <= n; ++k)
        if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// argv[0] is the program, so the first file argument is argv[1]; empty when no argument was given.
std::string Argument(const std::vector<std::string>& argv) { return argv.size() > 1 ? Trim(argv[1]) : std::string(); }

}  // namespace

// Runs user program n, counted from 1; a number out of range or a blank entry does nothing. The
// program's name, compared with its case, selects the preparation and the follow-up, while its
// kind decides how arguments are asked.
void run_progr(Session& s, int n) {
    Spectrel_Params& st = s.st;
    if (n < 1 || std::size_t(n) > st.user_progr.size()) return;
    const std::string P = Trim(st.user_progr[std::size_t(n - 1)]);
    if (P.empty()) return;
    const std::size_t cut = P.find_last_of("/\\");
    const std::string N = cut == std::string::npos ? P : P.substr(cut + 1);
    // The separator stays with the folder: "/opt/sum/peakoc" gives the name "peakoc" and the
    // folder "/opt/sum/".
    const std::string folder_of_P = cut == std::string::npos ? std::string() : P.substr(0, cut + 1);
    const std::string label = std::size_t(n) <= st.user_progr_name.size() ? Trim(st.user_progr_name[std::size_t(n - 1)]) : "";
    const std::size_t line = std::size_t(n + 10);
    const char kind = line <= st.version.size() && !st.version[line - 1].empty() ? st.version[line - 1][0] : ' ';
    const bool refinement = std::size_t(n) <= st.korvel_progr.size() && st.korvel_progr[std::size_t(n - 1)];
    const std::string spectrel_dir = Trim(st.spectrel_directory);

    // The summation programs are told the multi-detector file on display.
    if (N.starts_with("tesbrin") && !spectrel_dir.empty()) {
        const std::string tmp = In_Folder(spectrel_dir, "tz7_tzk.tmp");
        LTCX_Files::Output_File out(LTCX_Files::To_Path(tmp));
        // With no multi-detector file loaded no name is written, but the file is still committed,
        // so a name from an earlier run does not remain.
        if (out && st.multi_detector_loaded) out.Stream() << Trim(st.file_name) << '\n';
        if (!out || !out.Commit()) {
            st.io_status = 1;
            gestion_des_erreurs(s, tmp, &out.Error());
            st.io_status = 0;
            return;
        }
    }
    // A name beginning with "expo2009" skips this branch and is started like an ordinary program.
    if (N.starts_with("expo") && !N.starts_with("expo2009")) {
        const bool e2004 = N.starts_with("expo2004");
        Rewrite_Configuration(s, LTCX_Files::To_Path(folder_of_P.empty() ? std::string(".") : folder_of_P) /
                                     (e2004 ? "expo2004.cfg" : "sirware.cfg"),
                              e2004);
        // It runs from its own folder; without one nothing is started.
        if (folder_of_P.empty()) return;
        const std::vector<std::string> argv{P};
        Remember(s, Quoted_Line(argv), argv);
        Start(s, argv, false, folder_of_P);
        return;
    }
    std::vector<std::string> argv{P};
    // Recorded before the questions, so the program is already the REDO command if one of them is
    // cancelled.
    Remember(s, Quoted_Line(argv), argv);
    if (kind == 'W') {
        // The result is ignored for this kind: after a cancelled question argv is unchanged and
        // the program starts without arguments. For "D" a cancel ends the routine.
        get_dos_arguments(s, int(line), argv);
    } else if (kind == 'D') {
        if (!get_dos_arguments(s, int(line), argv)) return;
        if (label.starts_with("MCMAILLE")) {
            test_mcmaille_files(s);
            if (!st.file_read_ok) return;
        }
    }
    const std::string folder = st.working_directory;
    if (refinement) {
        // Must follow Remember, which clears this flag.
        st.redo_refinement = true;
        // Waits for the end of the run, since the profile drawn below is its result.
        Start(s, argv, true, folder);
        if (kind == 'D') {
            const std::string first = Argument(argv);
            if (first.empty()) return;
            // The job's code is the control file's name less its extension.
            st.file_name = In_Folder(folder, LTCX_String_Utilities::Without_Extension(first) + ".PRF");
        } else {
            get_dernier_fichier_kvc(s);
        }
        trace_dernier_fichier_prf(s);
        return;
    }
    // The summation programs leave the name of their result on the first line of sum_dat.tmp.
    // Without the plotter's folder they still run, but nothing is loaded.
    if (N.starts_with("tesbrin") || N.starts_with("halvorn")) {
        Start(s, argv, true, folder);
        if (spectrel_dir.empty()) return;
        const std::string sum = In_Folder(spectrel_dir, "sum_dat.tmp");
        std::string file, format_line;
        if (!Read_Line(s, sum, 1, file) || Trim(file).empty()) return;
        // Format 7 stands unless the program is "halvorn", which gives its own number on the
        // second line.
        int format = 7;
        if (N.starts_with("halvorn")) {
            if (!Read_Line(s, sum, 2, format_line)) return;
            std::istringstream words(format_line);
            if (!LTCX_Number_Words::Read_Next(words, format)) {
                st.io_status = 1;
                gestion_des_erreurs(s, sum);
                st.io_status = 0;
                return;
            }
        }
        return Load_Result(s, std::string(LTCX_Text::Stripped(file)), format, true);
    }
    if (N.starts_with("inel")) {
        Start(s, argv, true, folder);
        // The extension is added to the argument as typed: "scan1" gives scan1.uxd.
        return Load_Result(s, In_Folder(folder, Argument(argv) + ".uxd"), 9, true);
    }
    if (N.starts_with("peakoc")) {
        Start(s, argv, true, folder);
        const std::string first = Argument(argv);
        // Here an extension is taken off first, so "scan1.dat" gives scan1.txt; the menu states
        // are not updated by this load.
        return Load_Result(s, In_Folder(folder, LTCX_String_Utilities::Without_Extension(first) + ".txt"), 2, false);
    }
    // Recorded again now that argv holds the file arguments, so REDO repeats them too.
    Remember(s, Quoted_Line(argv), argv);
    // Other programs are not waited for, and no result of theirs is loaded.
    Start(s, argv, false, folder);
}

}  // namespace Spectrel

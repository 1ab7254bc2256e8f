// What follows a refinement run: its profile file drawn, the control file
// or the refined one in the editor, Tabrell, Vistaro; and the reader of the
// refinement program's status file.
#include <filesystem>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/process.hpp"
#include "spectrel/shell/shell.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
// Drops leading blanks only, so a tab stays; text made of blanks alone gives an empty string.
std::string Left(std::string_view t) {
    const std::size_t at = t.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string() : std::string(t.substr(at));
}

// The error_code form answers false on a file system error instead of throwing. A folder counts as
// existing here.
bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::exists(LTCX_Files::To_Path(name), ec);
}

// Takes off one carriage return left at the end, so that a line from a CRLF file still compares
// equal to a status text such as "WAITING COMMAND" and leaves no stray character in a path.
bool Get_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void Warning(Session& s, const std::string& text) { Box(s, text, "Spectrel warning :", true); }

// The profile file of a control file: the refinement program writes its
// name in lower case; the upper-case form is taken when only that exists.
std::string Profile_Of(const Session& s, const std::string& kvc) {
    const std::string stem = LTCX_String_Utilities::Without_Extension(kvc);
    // With two or more patterns in multi-pattern mode ni.kvc gives ni_1.prf, otherwise ni.prf.
    // When neither spelling exists the lower-case name is returned, so the caller must test it.
    const std::string tail = s.run.kvc_nb_patterns >= 2 && s.run.kvc_multi_pattern ? "_1" : "";
    const std::string lower = stem + tail + ".prf", upper = stem + tail + ".PRF";
    return !Exists(lower) && Exists(upper) ? upper : lower;
}

// A program beside the plotter, in the working folder; false (with the
// warning) when it does not start.
bool Start_Beside(Session& s, const std::vector<std::string>& argv, const std::string& ending) {
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::No_Wait, {}, s.st.working_directory);
    if (!r.started) Warning(s, "Program can not be launched : Is " + argv[0] + ending);
    return r.started;
}

}  // namespace

// Takes the folder from the first line of korvel_dir_file and the job name from the second:
// "/data" and "ni" give /data/ni.kvc and the profile /data/ni.prf. Callers learn the outcome from
// file_read_ok, which is cleared first and set once both lines are read, so each early return
// reports failure.
void get_dernier_fichier_kvc(Session& s) {
    Spectrel_Params& st = s.st;
    st.file_read_ok = false;
    if (!Exists(st.korvel_dir_file)) return;
    std::ifstream in(LTCX_Files::To_Path(st.korvel_dir_file));
    std::string line1, line2;
    if (!in || !Get_Line(in, line1)) return;
    std::string folder = Trim(Left(line1));
    if (folder.size() >= 256) return;
    if (!Get_Line(in, line2)) return;
    // An empty folder gets no separator; adding one would turn a relative job name into a path at
    // the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    s.run.job_code = Trim(Left(line2));
    // When the program is named through a .lnk shortcut, kvc_file keeps the value it had, and the
    // profile name below is derived from that one.
    if (st.korvel_program.find(".lnk") == std::string::npos) st.kvc_file = folder + s.run.job_code + ".kvc";
    st.file_read_ok = true;
    st.file_name = Profile_Of(s, st.kvc_file);
    s.run.last_prf_file = st.file_name;
}

void trace_dernier_fichier_prf(Session& s) {
    Spectrel_Params& st = s.st;
    if (Exists(st.file_name)) {
        // st refers to the live session, so the copy must be taken before reinitialisation; the
        // file names, the last command and the redo data are put back from it.
        const Spectrel_Params kept = st;
        reinitialisation(s);
        st.file_name = kept.file_name, st.kvc_file = kept.kvc_file, st.last_command = kept.last_command;
        st.redo_arguments = kept.redo_arguments, st.redo_folder = kept.redo_folder;
        st.redo_refinement = kept.redo_refinement, st.redo_copy = kept.redo_copy;
        st.redo_new_name = kept.redo_new_name, st.redo_kvc_name = kept.redo_kvc_name;
        st.copy_new_to_kvc_box = kept.copy_new_to_kvc_box, st.working_directory = kept.working_directory;
        st.format_number = 101;
        update_toolbar_redo(s, Trim(st.last_command));
        Call(s, "lecture_rietveld_file");
        // after_korvel tests this flag next, so a profile that fails to read also stops the
        // Tabrell and editor steps. A profile that does not exist skips this block and leaves the
        // flag as it was.
        st.file_read_ok = st.read_ok;
        if (st.read_ok) {
            if (s.run.kvc_nb_patterns > 1) modif_toolbar(s, "prf");
            Call(s, "dessin");
        }
        modification_menus(s);
    }
    s.kit.Set_Menu_Enabled(703, true);
}

// Runs the requested steps in a fixed order: the profile plot, then Tabrell or the editor, then
// Vistaro. A return in the middle step also cancels Vistaro.
void after_korvel(Session& s) {
    Spectrel_Params& st = s.st;
    Korvel_Run_State& r = s.run;
    if (r.plot_prf_after_run) {
        if (!st.korvel_env_defined) {
            Box(s, "No KORVEL environment variable defined : PRF file cannot be displayed !", "Spectrel message:");
        } else {
            get_dernier_fichier_kvc(s);
            if (st.file_read_ok) trace_dernier_fichier_prf(s);
        }
    }
    if (st.file_read_ok) {
        const std::string kvc = Trim(st.kvc_file);
        // Tabrell gets its turn only when neither editing option is set.
        if (!r.edit_kvc_after_run && !r.edit_new_after_run) {
            if (r.tabrell_after_run &&
                !Start_Beside(s, {Trim(st.program_tabrell), kvc}, " really exists?"))
                return;
        } else {
            std::string file = kvc;
            // The refined file wins when both editing options are set: /data/ni.kvc gives
            // /data/ni.new.
            if (r.edit_new_after_run) {
                const bool dot = !LTCX_String_Utilities::File_Extension(kvc).empty();
                r.new_kvc_file = (dot ? LTCX_String_Utilities::Without_Extension(kvc) : std::string()) + ".new";
                file = r.new_kvc_file;
            } else if (kvc.empty()) {
                return;
            }
            if (!Exists(file)) return Box(s, "! " + file + "doesn't exist !", "Spectrel_message");
            std::vector<std::string> argv{Trim(r.editor_program), file};
            if (Is_D(s, r.editor_line)) get_dos_arguments(s, r.editor_line, argv);
            if (!Start_Beside(s, argv, " command correct ?")) return;
        }
    }
    if (r.draw_kvw_after_run) launch_vistaro(s, "auto");
}

// Returns 0 while the run must still be waited for, 1 for a normal end, and -1 for any other
// status text or when there is neither a status file nor a live run.
int lecture_korvel_tmp(Session& s) {
    const std::string folder = Trim(s.environment("KORVEL"));
    const std::string name = folder.empty() ? "korvel.tmp" : folder + "/korvel.tmp";
    if (!Exists(name)) {
        // Only a run of this plotter that is still going can be about to
        // write it; otherwise waiting for it would never end.
        LTCX_Process::Process_Result end;
        if (s.run.child_pid != 0 && !LTCX_Process::Check_Ended(s.run.child_pid, end)) return 0;
        s.run.child_pid = 0;
        return -1;
    }
    std::ifstream in(LTCX_Files::To_Path(name));
    std::string line;
    if (!Get_Line(in, line)) return 0;  // being written
    line = Trim(Left(line));
    if (line == "WAITING COMMAND") return 0;
    if (line == "NORMAL END OF KORVEL") return 1;
    return -1;
}

// In "auto" mode no question is asked; in any other mode the user confirms the scene file in a
// selector. A scene file already remembered in the session goes before the name built from folder
// and job.
void launch_vistaro(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    Korvel_Run_State& r = s.run;
    if (st.korvel_env_defined && Exists(st.korvel_dir_file)) {
        std::ifstream in(LTCX_Files::To_Path(st.korvel_dir_file));
        std::string line;
        if (Get_Line(in, line)) st.working_directory = line;
        if (Get_Line(in, line)) r.job_code = line;
    }
    // With the folder "/data/" and the job "ni" this is /data/ni1.kvw.
    const std::string scene = Trim(st.working_directory) + Trim(r.job_code) + "1.kvw";
    if (mode == "auto") {
        if (Trim(r.scene_file).empty()) {
            r.scene_file = scene;
            if (!Exists(scene)) return;
        }
    } else {
        if (Trim(r.scene_file).empty()) {
            r.scene_file = scene;
            if (!Exists(scene)) {
                Start_Beside(s, {"vistaro"}, " really exists?");
                return;
            }
        }
        const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
            {"Select Vistaro file", "KVW files for Vistaro|*.KVW|", r.scene_file, st.working_directory});
        // Cancelling leaves the last command and the redo data as they were.
        if (!c.confirmed) return;
        r.scene_file = c.path;
    }
    st.last_command = "vistaro " + Trim(r.scene_file);
    update_toolbar_redo(s, st.last_command);
    // The redo data holds the arguments as a list, so a path with blanks stays one argument;
    // last_command is the same call as plain text.
    st.redo_arguments = {"vistaro", Trim(r.scene_file)}, st.redo_folder = st.working_directory;
    LTCX_Process::Start_Program(st.redo_arguments, LTCX_Process::Wait_Mode::No_Wait, {}, st.working_directory);
}

void Install_Program_Routines(Session& s);

void Install_Shell_Routines(Session& s) {
    Install_Program_Routines(s);
    Install_Help_Routines(s);
    // The first pair spells out its type so that the type of the whole list can be deduced from
    // it. Each lambda copies f, because the loop's own variable is gone by the time the routine is
    // called.
    for (const auto& [name, f] : {std::pair<const char*, void (*)(Session&)>{"run_korvel", run_korvel},
                                  {"after_korvel", after_korvel}, {"get_dernier_fichier_kvc", get_dernier_fichier_kvc},
                                  {"trace_dernier_fichier_prf", trace_dernier_fichier_prf},
                                  {"save_spectrel_setup", save_spectrel_setup}, {"edit_spectrel_set", edit_spectrel_set},
                                  {"load_setting_file", load_setting_file}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    s.routines["launch_vistaro"] = [](Session& ss, std::string_view mode) { launch_vistaro(ss, mode); };
}

}  // namespace Spectrel

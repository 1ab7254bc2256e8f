// Outside programs, editors and the command window: every start is an
// argument list run in the working folder, so a name with blanks or ';'
// stays one argument, and nothing goes through a shell or a script file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/process.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

std::string Unquoted(std::string_view t) {
    std::string v = Trim(t);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

std::string Command_Text(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "\"" + a + "\"" : " \"" + a + "\"");
    return line;
}


// Beside the plotter, in the working folder, kept as the REDO command.
void Start_Kept(Session& s, const std::vector<std::string>& argv) {
    Spectrel_Params& st = s.st;
    st.last_command = Command_Text(argv);
    update_toolbar_redo(s, st.last_command);
    st.redo_arguments = argv, st.redo_folder = st.working_directory;
    st.redo_refinement = st.redo_copy = false;
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::No_Wait, {}, st.working_directory);
    if (!r.started)
        Box(s, "Program can not be launched : Is " + argv[0] + " really exists?", "Spectrel warning :", true);
}

// A chosen path: its folder the working folder, unless the program is a
// shortcut.
void Follow(Session& s, const std::string& path, const std::string& program) {
    if (program.find(".lnk") == std::string::npos) Split_Path(s, path);
}

}  // namespace

bool Is_D(const Session& s, int k) {
    return k >= 1 && std::size_t(k) <= s.st.version.size() && s.st.version[std::size_t(k - 1)].starts_with('D');
}

bool get_dos_arguments(Session& s, int k, std::vector<std::string>& argv) {
    if (k < 1 || std::size_t(k) > s.st.nb_dos_arg.size()) return true;
    const int n = std::clamp(int(s.st.nb_dos_arg[std::size_t(k - 1)]), 0, 3);
    std::vector<std::string> files;
    for (int i = 1; i <= n; ++i) {
        const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
            {"Select argument " + std::to_string(i) + " for " + Command_Text(argv) + ": ", "", "",
             s.st.working_directory});
        if (!c.confirmed) return false;
        Split_Path(s, c.path);
        std::string name = s.st.short_name;
        const std::size_t u = std::size_t(k - 11);
        const std::string label = k > 10 && u < s.st.user_progr_name.size() ? s.st.user_progr_name[u] : std::string();
        if (label.starts_with("INEL") || label.starts_with("MCMAILLE")) name = LTCX_String_Utilities::Without_Extension(name);
        files.push_back(name);
    }
    argv.insert(argv.end(), files.begin(), files.end());
    return true;
}

void execute(Session& s, int k, const std::string& program, const std::string& file) {
    std::vector<std::string> argv{Trim(program)};
    if (!Trim(file).empty()) argv.push_back(Trim(file));
    // A "D" program gets its file arguments directly; a cancelled question
    // starts it without them, as before.
    if (Is_D(s, k)) get_dos_arguments(s, k, argv);
    Start_Kept(s, argv);
}

void edition_fichier(Session& s, const std::string& file) {
    execute(s, s.run.editor_line, s.run.editor_program, file);
}

void edit_file(Session& s, std::string_view pattern_text) {
    Spectrel_Params& st = s.st;
    Korvel_Run_State& r = s.run;
    const std::string pattern = Unquoted(pattern_text);
    struct Row {
        const char* pattern;
        const char* filter;
        std::string* remembered;
        const char* title;
    };
    const Row rows[] = {
        {"*.kvc", "KVC files|*.KVC;*.new|", &st.kvc_file, "Select Korvel input file to edit"},
        {"*.dic", "DICVOL input files|*.DIC;*.DIC04;*.in|", &r.dicvol_input_file, "Select DICVOL input file to edit"},
        {"*.inp", "TREOR input files|*.INP|", &r.treor_input_file, "Select TREOR input file to edit"},
        {"*.ito", "ITO input files|*.ito|", &r.ito_input_file, "Select ITO input file to edit"},
        {"*.pik", "Profile fitting input files|*.PIK; *NEW|", &r.pik_input_file,
         "Select Profile Fitting input file to edit"},
        {"*.sat", "SuperCELL input files|*.SAT; *.PIC|", &r.sat_input_file, "Select SuperCell input file to edit"},
        {"*.*", "All files|*.*|", &st.file_name, "Select a file to edit"},
    };
    const Row* row = nullptr;
    for (const Row& w : rows)
        if (pattern == w.pattern) row = &w;
    if (!row) return;
    const bool any = pattern == "*.*";
    const LTCX_UI::File_Request request{row->title, row->filter, *row->remembered, st.working_directory};
    // A new name may be given for any file: the editor creates it.
    const LTCX_UI::File_Choice c = any ? s.kit.Select_Save_File(request) : s.kit.Select_Open_File(request);
    if (!c.confirmed) return;
    Follow(s, c.path, r.editor_program);
    // The guide of the kind beside the editor, when the settings ask.
    if (st.help_files_on) {
        if (pattern == "*.kvc") Call(s, "korvel_ins_affichage");
        if (pattern == "*.dic") Call(s, "windic_ins_affichage");
        if (pattern == "*.inp") Call(s, "treor_ins_affichage");
        if (pattern == "*.pik") Call(s, "spectrel_ins_text", "2. From a .PIK file,3. Handling mode");
        if (pattern == "*.sat") Call(s, "supercell_ins_affichage");
    }
    const std::string name = l_case(std::filesystem::path(c.path).filename().string());
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (const Row& w : rows)
        if (w.remembered != &st.file_name && ext == std::string(w.pattern).substr(1)) *w.remembered = c.path;
    // A control file also hands its cell, wavelength and space group to
    // the crystal tools.
    if (std::filesystem::path(c.path).filename().string().ends_with(".kvc"))
        for (const char* item : {"CELL", "WAVE", "SPACE_GROUP"}) Call(s, "read_kvc_file", std::string(item) + " " + c.path);
    edition_fichier(s, Trim(c.path));
}

void edit_user_file(Session& s, int i) {
    const std::size_t n = std::size_t(i - 1);
    const Spectrel_Params& st = s.st;
    if (i < 1 || n >= st.user_file_extension.size() || Trim(st.user_file_extension[n]).empty()) return;
    const std::string name = n < st.user_file_name.size() ? Trim(st.user_file_name[n]) : std::string();
    const LTCX_UI::File_Choice c = s.kit.Select_Save_File(
        {"Select a file to edit", name + "|" + Trim(st.user_file_extension[n]) + "|", "", st.working_directory});
    if (!c.confirmed) return;
    Follow(s, c.path, s.run.editor_program);
    edition_fichier(s, Trim(c.path));
}

void select_exe_file_to_run(Session& s, std::string_view kind_text) {
    Spectrel_Params& st = s.st;
    const std::string kind = Unquoted(kind_text);
    struct Row {
        const char* kind;
        const char* filter;
        const char* title;
        const char* log;
    };
    static constexpr Row rows[] = {
        {"exe", "executable file|*|", "Select an .EXE file to run", "> Selected and launch .EXE file:"},
        {"bat", "script file|*.sh;*.bat|", "Select a script .bat file to run", "> Selected and launch .bat file:"},
        {"cmd", "Spectrel command file|*.cmd|", "Select a Spectrel .CMD command file to run",
         "> Selected and run Spectrel command file .CMD:"},
    };
    const Row* row = nullptr;
    for (const Row& w : rows)
        if (kind == w.kind) row = &w;
    if (!row) return;
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File({row->title, row->filter, st.selected_file, st.working_directory});
    if (!c.confirmed) return;
    st.selected_file = c.path;
    Split_Path(s, c.path);
    st.file_name = st.short_name;
    // A script runs as the program it is (its first line names its
    // interpreter); a command file goes to a second plotter.
    const std::vector<std::string> argv =
        kind == "cmd" ? std::vector<std::string>{"spectrel", c.path} : std::vector<std::string>{c.path};
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::No_Wait, {}, st.working_directory);
    if (!r.started) Box(s, "Program can not be launched : Is " + argv[0] + " really exists?", "Spectrel warning :", true);
    if (st.log_file_on) {
        write_log_file(s, row->log);
        write_log_file(s, c.path);
    }
}

void open_dos_window(Session& s) {
    // The settings' terminal, started in the working folder.
    const auto r = LTCX_Process::Start_Program({Trim(s.run.terminal_program)}, LTCX_Process::Wait_Mode::No_Wait, {},
                                               s.st.working_directory);
    if (!r.started)
        Box(s, "Program can not be launched : Is " + Trim(s.run.terminal_program) + " really exists?",
            "Spectrel warning :", true);
}

void Install_Program_Routines(Session& s) {
    s.routines["edit_file"] = [](Session& ss, std::string_view p) { edit_file(ss, p); };
    s.routines["select_exe_file_to_run"] = [](Session& ss, std::string_view k) { select_exe_file_to_run(ss, k); };
    s.routines["edit_user_file"] = [](Session& ss, std::string_view i) {
        edit_user_file(ss, std::atoi(std::string(Unquoted(i)).c_str()));
    };
    s.routines["edition_fichier"] = [](Session& ss, std::string_view f) { edition_fichier(ss, Unquoted(f)); };
    s.routines["open_dos_window"] = [](Session& ss, std::string_view) { open_dos_window(ss); };
}

}  // namespace Spectrel

// The refinement run: the control file chosen, its .new copied over it
// (the old one kept), korvel.dir and the history written, the refinement
// program started with the job code and the data file as arguments of
// their own, then its profile file drawn.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/process.hpp"
#include "spectrel/shell/shell.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::exists(LTCX_Files::To_Path(name), ec);
}

std::string Folder_Of(std::string folder) {
    folder = Trim(folder);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The job's code: the name less the extension of its own name, as the
// refinement program takes it ("ni.10K.kvc" is the job ni.10K).
std::string Code_Of(const std::string& name) { return LTCX_String_Utilities::Without_Extension(name); }

void Message(Session& s, const std::string& text) { Box(s, text, "Spectrel message:"); }
void Warning(Session& s, const std::string& text) { Box(s, text, "Spectrel warning :", true); }

// korvel.dir: the working folder and the job code, written whole (created
// when missing: the refinement program never writes it).
bool Write_Korvel_Dir(Session& s, const std::string& folder, const std::string& code) {
    LTCX_Files::Output_File out(LTCX_Files::To_Path(s.st.korvel_dir_file));
    if (out) out.Stream() << Trim(folder) << '\n' << code << '\n';
    if (!out || !out.Commit()) {
        Box(s, "\"OPEN file\" error: " + out.Error(), "Spectrel message: ERROR in file " + s.st.korvel_dir_file, true);
        return false;
    }
    return true;
}


// The dated block of the control file appended to the job's history: the
// history is rewritten whole with the block after it, so a failed write
// leaves the old history as it was.
void Append_History(Session& s, const std::string& folder, const std::string& code, const std::string& kvc) {
    const fs::path path = LTCX_Files::To_Path(folder + code + "_kvc_history.lst");
    std::string old;
    if (std::ifstream in{path, std::ios::binary}) old.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream control(LTCX_Files::To_Path(folder + kvc));
    if (!control) return Box(s, "\"OPEN KVC file\" error", "Spectrel message: ERROR in file " + kvc, true);
    LTCX_Files::Output_File out(path);
    const std::string rule = "!" + std::string(80, '#');
    out.Stream() << old << rule << '\n' << "!" + Log_Date_Line() << '\n' << rule << '\n';
    for (std::string line; LTCX_Lines::Get_Line(control, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.Stream() << Trim(line) << '\n';
    }
    out.Stream() << rule << '\n';
    if (!out.Commit()) Box(s, "! " + out.Error() + " !", "Spectrel message: ERROR in file " + path.string(), true);
}

// The job kind and the pattern count of a control file: false (with the
// error shown) when it cannot be read or ends before its job line.
bool Scan_Job(Session& s, const std::string& name, int& job) {
    Korvel_Run_State& r = s.run;
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) return Box(s, "\"OPEN file\" error", "Spectrel message: ERROR in file " + name, true), false;
    std::string line;
    if (!LTCX_Lines::Get_Line(in, line)) return Box(s, "\"READ line\" error", "Spectrel message: ERROR in file " + name, true), false;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (line.starts_with('!') || line.starts_with("W_PAT")) continue;
        if (line.starts_with("NPATT")) {
            r.kvc_multi_pattern = true;
            std::istringstream w(line.substr(5));
            if (!LTCX_Number_Words::Read_Next(w, r.kvc_nb_patterns))
                return Box(s, "! Problem !", "Spectrel message: ERROR in file " + name, true), false;
            continue;
        }
        std::istringstream w(line);
        if (!LTCX_Number_Words::Read_Next(w, job)) return Box(s, "! Problem !", "Spectrel message: ERROR in file " + name, true), false;
        return true;
    }
    return false;
}

}  // namespace

void run_korvel(Session& s) {
    Spectrel_Params& st = s.st;
    Korvel_Run_State& r = s.run;
    r.kvc_nb_patterns = 0, r.kvc_multi_pattern = false;
    if (st.korvel_env_defined && Exists(st.korvel_dir_file)) {
        std::ifstream dir(LTCX_Files::To_Path(st.korvel_dir_file));
        std::string line;
        if (LTCX_Lines::Get_Line(dir, line) && !Trim(line).empty()) st.working_directory = Folder_Of(line);
    } else if (!st.korvel_env_defined) {
        Message(s, "No KORVEL environment variable has been defined:");
    }
    if (st.follow_tkr_folder) get_tkr_working_directory(s);
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
        {"Select Korvel input file", "KVC files|*.KVC;*.NEW|", st.kvc_file, st.working_directory});
    if (!c.confirmed) return;
    st.kvc_file = c.path;
    if (st.korvel_program.find(".lnk") == std::string::npos) {
        Split_Path(s, c.path);
        st.kvc_file = st.short_name;
    }
    // The name keeps its case: a file system that tells cases apart must
    // find the same file again.
    st.selected_file = st.kvc_file;
    st.redo_new_name.clear(), st.redo_kvc_name.clear(), st.redo_copy = false;
    const std::string folder = st.working_directory, code = Code_Of(st.kvc_file);
    const std::string ext = st.kvc_file.size() >= 3 ? l_case(st.kvc_file.substr(st.kvc_file.size() - 3)) : "";
    if (ext == "new") {
        const std::string kvc = code + ".kvc";
        st.redo_new_name = folder + st.kvc_file, st.redo_kvc_name = folder + kvc;
        std::string error;
        if (!LTCX_Files::Keep_Previous(LTCX_Files::To_Path(st.redo_kvc_name), error) ||
            !LTCX_Files::Copy_Safely(LTCX_Files::To_Path(st.redo_new_name), LTCX_Files::To_Path(st.redo_kvc_name),
                                     error))
            return Box(s, "! Cannot copy " + st.redo_new_name + " to " + st.redo_kvc_name + ": " + error + " !",
                       "Spectrel message: ", true);
        st.redo_copy = true;
        st.kvc_file = kvc;
        if (st.copy_new_to_kvc_box)
            Message(s, "Korvel input file .NEW is copied to .KVC file before launching Korvel");
    } else if (ext != "kvc") {
        // The .kvc named in the message is the file used.
        const std::string kvc = st.kvc_file.substr(0, st.kvc_file.size() - 3) + "KVC";
        Message(s, "Incorrect Korvel input file: the corresponding " + kvc.substr(0, kvc.size() - 3) +
                       "KVC file will be used");
        st.kvc_file = Exists(folder + kvc) ? kvc : code + ".kvc";
    }
    int job = 0;
    if (!Scan_Job(s, folder + st.kvc_file, job)) return;
    std::string data;
    if (!(job == 2 || job == 3 || job == -3 || r.kvc_multi_pattern)) {
        for (const char* e : {".dat", ".uxd", ".int", "1.int", ".acq", ".udf", ".csv", ".xrdml"})
            if (Exists(folder + code + e)) {
                data = code + e;
                break;
            }
        if (data.empty()) {
            const LTCX_UI::File_Choice d = s.kit.Select_Open_File(
                {"Select Korvel data file", "data files|*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
                 st.file_name, folder});
            if (!d.confirmed) return;
            data = d.path;
        }
    }
    if (st.korvel_env_defined && !st.korvel_dir_file.empty() && !Write_Korvel_Dir(s, folder, code)) return;
    if (st.kvc_history) Append_History(s, folder, code, st.kvc_file);
    std::vector<std::string> argv{Trim(st.korvel_program), code};
    if (!data.empty()) argv.push_back(data);
    // A "D" program gets the file arguments it asks for as arguments too.
    if (Is_D(s, r.korvel_line)) get_dos_arguments(s, r.korvel_line, argv);
    st.redo_arguments = argv, st.redo_folder = folder;
    st.last_command = "\"" + argv[0] + "\" " + code + (data.empty() ? "" : " " + data);
    update_toolbar_redo(s, st.last_command);
    st.redo_refinement = true;
    const auto started = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait, {}, folder);
    if (!started.started)
        return Warning(s, "Korvel can not be launched : Is " + argv[0] + " really exists?");
    st.kvc_file = folder + st.kvc_file;
    after_korvel(s);
}

}  // namespace Spectrel

// A sequential run of the refinement program: the control file kept aside
// and restored, korvel.dir, the run waited for, the per-number result files
// gathered into combined files, and the .SEQ results read into curves.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "spectrel/seq/seq.hpp"
#include "math/line_ends.hpp"

namespace Spectrel {

namespace fs = std::filesystem;

namespace {

// Runs Korvel over a range of numbered data files and collects what it leaves. run_kv_seq takes
// the control file and the options, copies the control file aside, checks the data files, then
// starts the program and waits. Afterwards it keeps the final control file under another name,
// restores the first one, and has Gather merge the result files phase by phase through
// Write_Combined. The numbering found before the run names both the data files and the results.
// select_kvseq_file opens results of an earlier run instead. All of them pass names through the
// session's parameters.
constexpr const char* Seq_Title = "Spectrel message: Sequential Korvel:";

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
std::string Strip(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// A name of the run in the folder of the control file.
std::string In_Folder(const Spectrel_Params& st, const std::string& name) {
    // No separator is added between folder and name, so working_directory must end with one.
    const fs::path p = LTCX_Files::To_Path(name);
    return p.is_absolute() ? name : st.working_directory + name;
}
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(LTCX_Files::To_Path(path), ec);
}

std::string Fixed(double v, const char* format) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

// One kind of per-number result file.
struct Result_Kind {
    const char* extension;
    const char* label;
    const char* reader;
    // Points into the session's parameters and receives the name of the first combined file of
    // this kind.
    std::string* field;
    int plot;
};

// The combined file of one kind and phase: phase 1 keeps the name the
// readers look for, later phases carry their number so none replaces
// another (the distances always carry it).
std::string Combined_Name(const std::string& C, const std::string& ext, int j, bool first) {
    // The flag marks the lowest phase found, which need not be phase 1. With code "ni" and .hkl
    // files for phases 2 and 3, phase 2 goes to "ni_kvseq.hkl" and phase 3 to "ni_3_kvseq.hkl".
    if (ext == ".dis") return C + "_" + std::to_string(j) + "_seq.dis";
    const std::string tail = ext == ".hkl" ? "_kvseq.hkl" : "_seq.mic";
    return first ? C + tail : C + "_" + std::to_string(j) + tail;
}

// Merges the files of one phase over the whole run, each under a small header. True comes back
// only once Commit has succeeded; a failure has already been shown in a box.
bool Write_Combined(Session& s, const Result_Kind& k, const std::string& combined, const std::string& suffix,
                    const Seq_Numbering& numbering) {
    Spectrel_Params& st = s.st;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(In_Folder(st, combined)));
    if (!out) {
        Box(s, "! Cannot write " + out.Path_And_Reason() + " !", Seq_Title);
        return false;
    }
    std::ostream& o = out.Stream();
    // The count is that of the data files run_kv_seq found, not of the result files merged here.
    o << "# Sequential Korvel: \n# Number of data files: " << Fixed(st.seq_nb_files, "%5.0f") << '\n';
    const int step = st.seq_last < st.seq_first ? -1 : 1;
    // The end test sits at the bottom so that the last number is included in both directions: 5 to
    // 3 handles 5, 4 and 3.
    for (int n = st.seq_first;; n += step) {
        const std::string stem = Seq_Stem(st, numbering, n);
        // The second character of the extension picks the session field: 'h' for .hkl, 'd' for
        // .dis, otherwise .mic.
        std::string& name = k.extension[1] == 'h' ? st.seq_hkl_name : k.extension[1] == 'd' ? st.seq_dis_name
                                                                                              : st.seq_mic_name;
        name = stem + suffix;
        st.seq_dat_name = stem + Trim(st.seq_extension);
        std::ifstream in(LTCX_Files::To_Path(In_Folder(st, name)));
        // A number without a result file is passed over and leaves no header in the combined file.
        if (in) {
            o << "#\n#  KVC file: " << Trim(st.kvc_file) << "\n#  DAT file: " << Trim(st.seq_dat_name) << '\n'
              << k.label << Trim(name) << '\n';
            // The temperatures count from 1, so number 3 reads element 2. The range tests must
            // come before the indexing, as file numbers may lie outside the table; values up to
            // 0.01 write no line.
            if (n >= 1 && n <= st.Max_Patterns && std::size_t(n) <= st.temperature.size() &&
                st.temperature[std::size_t(n - 1)] > 0.01f)
                o << "#  TEMPERATURE: " << Fixed(st.temperature[std::size_t(n - 1)], "%7.2f") << '\n';
            std::string line;
            while (LTCX_Lines::Get_Line(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                o << Trim(line) << '\n';
            }
        }
        if (n == st.seq_last) break;
    }
    if (!out.Commit()) {
        Box(s, "! Cannot write " + out.Path_And_Reason() + " !", Seq_Title);
        return false;
    }
    return true;
}

// A phase from 1 to 9 is taken when the lowest number of the run has a file for it. The first such
// phase gives the name stored for the reader, and its suffix, for example "_1.hkl", is what the
// reader receives at the end.
void Gather(Session& s, const Result_Kind& k, const Seq_Numbering& numbering) {
    Spectrel_Params& st = s.st;
    const std::string C = Trim(st.seq_data_code);
    const int m = std::min(st.seq_first, st.seq_last);
    std::string first_suffix;
    for (int j = 1; j <= 9; ++j) {
        const std::string suffix = "_" + std::to_string(j) + k.extension;
        if (!Exists(In_Folder(st, Seq_Stem(st, numbering, m) + suffix))) continue;
        const bool first = first_suffix.empty();
        const std::string combined = Combined_Name(C, k.extension, j, first);
        if (first) first_suffix = suffix, *k.field = combined;
        // One failed write gives up the remaining phases and the plot as well.
        if (!Write_Combined(s, k, combined, suffix, numbering)) return;
    }
    if (k.plot == 1 && !first_suffix.empty()) Call(s, k.reader, first_suffix);
}

// Shows its own message on failure, so callers just return.
bool Copy(Session& s, const std::string& from, const std::string& to) {
    std::string error;
    if (LTCX_Files::Copy_Safely(LTCX_Files::To_Path(from), LTCX_Files::To_Path(to), error)) return true;
    Box(s, "! Cannot copy " + from + " to " + to + ": " + error + " !", Seq_Title);
    return false;
}

}  // namespace

void run_kv_seq(Session& s) {
    Spectrel_Params& st = s.st;
    // Here -1 stands for a number not yet set; the dialog treats 0 in the same way.
    if (st.seq_first == -1) st.seq_first = 1;
    if (st.seq_last == -1) st.seq_last = 2;
    // The first line of korvel.dir names the folder of the last run. It gets a closing '/' if it
    // has no separator, because file names are appended to it directly.
    if (st.korvel_env_defined) {
        std::ifstream dir(LTCX_Files::To_Path(st.korvel_dir_file));
        std::string line;
        if (dir && LTCX_Lines::Get_Line(dir, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string folder = Strip(line);
            if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
            if (!folder.empty()) st.working_directory = folder;
        }
    } else {
        Box(s, "No KORVEL environment variable has been defined: ", "Spectrel message: ");
    }
    // When the program is a shortcut, the control file keeps its full path, which In_Folder then
    // passes through unchanged.
    const bool shortcut = st.korvel_program.find(".lnk") != std::string::npos;
    const LTCX_UI::File_Choice c =
        s.kit.Select_Open_File({"Select Korvel input file", "KVC files|*.KVC|", st.selected_file, st.working_directory});
    if (!c.confirmed) return;
    st.kvc_file = c.path;
    if (!shortcut) {
        Split_Path(s, c.path);
        st.kvc_file = st.short_name;
    }
    // The extension in any case; the name itself stays as chosen, so it is
    // found again on a file system that tells the cases apart.
    if (!l_case(Trim(st.kvc_file)).ends_with(".kvc"))
        return Box(s, "Incorrect Korvel input file !", "Spectrel message: ");
    Seq_Options o;
    get_kvseq_arguments(s, o);
    if (!st.dialog_ok) return;
    // Taken after the dialog, where the control file's name can still be changed. "ni.kvc" gives K
    // = "ni" and the copy "ni_save.kvc".
    const std::string K = Seq_Code(st), kvc = In_Folder(st, Trim(st.kvc_file));
    const std::string saved = In_Folder(st, K + "_save.kvc");
    // Nothing is run without a whole copy to restore the control file from.
    if (!Copy(s, kvc, saved)) return;
    st.seq_file = K + ".SEQ";
    std::error_code ec;
    // An old .SEQ must go before the run: if the program wrote none, the plot at the end would
    // otherwise show the earlier results. A file that is not there is no error.
    fs::remove(LTCX_Files::To_Path(In_Folder(st, st.seq_file)), ec);

    Seq_Numbering numbering;
    if (Trim(st.seq_data_code) == "multi_pattern") {
        // This code stands for no numbered files: the checks here and the gathering after the run
        // are both left out.
        st.seq_extension.clear();
    } else {
        numbering = Find_Numbering(st, st.working_directory);
        if (!numbering.found) {
            Box(s, "! Illegal format or names of data files! -> " + numbering.last_tried, Seq_Title);
            const int m = std::min(st.seq_first, st.seq_last);
            Box(s, " Initial Datafile -> " + Trim(st.seq_data_code) + std::to_string(m) + Trim(st.seq_extension),
                Seq_Title);
            return;
        }
        st.seq_nb_files = 0;
        const int step = st.seq_last < st.seq_first ? -1 : 1;
        int total = 0;
        for (int n = st.seq_first;; n += step) {
            st.seq_dat_name = Seq_Stem(st, numbering, n) + Trim(st.seq_extension);
            ++total;
            // Missing files are counted and reported once, but do not stop the run. Only the
            // lowest number has to exist, since Find_Numbering needs it.
            if (Exists(In_Folder(st, st.seq_dat_name))) ++st.seq_nb_files;
            if (n == st.seq_last) break;
        }
        if (st.seq_nb_files < total) Box(s, "Some sequential data files are lacking ... continuing!", Seq_Title);
    }
    // The file is rewritten only if it already exists: folder on the first line, which the next
    // run reads back, and the code on the second.
    if (st.korvel_env_defined && Exists(st.korvel_dir_file)) {
        LTCX_Files::Output_File dir(LTCX_Files::To_Path(st.korvel_dir_file));
        if (dir) dir.Stream() << Trim(st.working_directory) << '\n' << K << '\n';
        if (!dir || !dir.Commit()) {
            st.io_status = 1;
            gestion_des_erreurs(s, st.korvel_dir_file, &dir.Error());
            st.io_status = 0;
            return;
        }
    }
    // The direct run passes false and so uses "cyc"; the script line below is built separately,
    // because its mode can be "seq".
    const std::vector<std::string> arguments = Seq_Arguments(st, o, false);
    if (st.seq_script) {
        const std::string name = "SEQ_" + K + ".bat";
        LTCX_Files::Output_File script(LTCX_Files::To_Path(In_Folder(st, name)));
        if (script) script.Stream() << Seq_Script_Line(Seq_Arguments(st, o, true)) << '\n';
        if (!script || !script.Commit()) return Box(s, "! Cannot write " + name + ": " + script.Error() + " !", Seq_Title);
        st.seq_script_name = name;
        Box(s, name + " script file has been created.", Seq_Title);
    }
    // Without a run the function ends here, with the script written if asked for and the control
    // file unchanged.
    if (!st.seq_run) return;
    st.last_command = Seq_Script_Line(arguments);
    st.redo_arguments = arguments, st.redo_folder = st.working_directory;
    // The copy of a refinement's .new file belongs to that refinement.
    st.redo_refinement = st.redo_copy = false;
    update_toolbar_redo(s, st.last_command);
    // Waiting is essential: the lines below copy and gather the files the program leaves.
    const LTCX_Process::Process_Result r =
        LTCX_Process::Start_Program(arguments, LTCX_Process::Wait_Mode::Wait, {}, st.working_directory);
    if (!r.started) return Box(s, "! " + st.last_command + ": " + r.message + " !", Seq_Title, true);
    // The state after the run must be copied before the next line overwrites it with the saved
    // one. If this copy fails, nothing has been overwritten and both states are still on disk.
    if (!Copy(s, kvc, In_Folder(st, K + "_final.kvc"))) return;
    if (!Copy(s, saved, kvc)) return;
    Result_Kind kinds[3] = {{".hkl", "#  HKL file: ", "lecture_kvseq_hkl_list", &st.seq_hkl_file, o.plot_hkl},
                            {".dis", "#  DIS file: ", "lecture_seq_dist", &st.seq_dis_file, o.plot_dist},
                            {".mic", "#  MIC file: ", "lecture_seq_mic", &st.seq_mic_file, o.plot_mic}};
    if (Trim(st.seq_data_code) != "multi_pattern") {
        if (o.save_hkl == 'y') Gather(s, kinds[0], numbering);
        if (o.save_dis == 'y') Gather(s, kinds[1], numbering);
        if (o.save_mic == 'y') Gather(s, kinds[2], numbering);
    }
    if (o.plot_seq == 1) {
        // The bare name set before the run becomes a full path for the reader.
        st.seq_file = In_Folder(st, K + ".SEQ");
        if (Exists(st.seq_file)) lecture_seq_file(s);
    }
}

void select_kvseq_file(Session& s, std::string_view kind) {
    Spectrel_Params& st = s.st;
    // The reader is empty for "seq", which is read by lecture_seq_file directly; the other kinds
    // go by name through Call.
    struct Row {
        const char *kind, *description, *pattern, *reader;
        std::string* field;
        bool* loaded;
    };
    const Row rows[4] = {
        {"seq", "SEQ files (Sequential Korvel output)", "*.SEQ", "", &st.seq_file, &st.seq_loaded},
        {"hkl", "Sequential Korvel HKL files", "*_kvseq.hkl", "lecture_kvseq_hkl_list", &st.seq_hkl_file,
         &st.seq_hkl_loaded},
        {"dis", "Sequential Korvel .dis files", "*_seq.dis", "lecture_seq_dist", &st.seq_dis_file, &st.seq_dis_loaded},
        {"mic", "Sequential Korvel .mic files", "*_seq.mic", "lecture_seq_mic", &st.seq_mic_file, &st.seq_mic_loaded}};
    const Row* row = nullptr;
    for (const Row& r : rows)
        if (kind == r.kind) row = &r;
    // An unknown kind does nothing, not even open the file box.
    if (!row) return;
    const LTCX_UI::File_Choice c =
        s.kit.Select_Open_File({"Select sequential " + std::string(kind) + " file",
                                std::string(row->description) + "|" + row->pattern + "|", st.selected_file,
                                st.working_directory});
    if (!c.confirmed) return;
    *row->field = c.path, *row->loaded = true;
    Split_Path(s, c.path);
    if (kind == "seq") {
        st.format_number = st.seq_format;
        lecture_seq_file(s);
    } else {
        // Gather passes a phase suffix here; a file chosen by hand has none to give, so "?" is
        // passed.
        Call(s, row->reader, "?");
    }
    Split_Path(s, c.path);
    // The kind was marked as loaded before reading, and a failed read takes the mark back. The
    // chosen name stays in its field.
    if (!st.read_ok) *row->loaded = false;
}

}  // namespace Spectrel

// The External applications, Tools and Help commands that do more than
// call their routine, and the toolbar's own commands: the program starts
// (each kept as the REDO command), REDO, the moves of the plot window and
// the sequential results.
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/seq/seq.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

std::string Joined(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
    return line;
}

// A program of the suite or of a toolbar link, started without waiting and
// kept as the REDO command (a plain start: no refinement results follow it
// and no control file is copied before it).
void Start_Remembered(Session& s, const std::vector<std::string>& argv) {
    Spectrel_Params& st = s.st;
    st.redo_arguments = argv, st.redo_folder = st.working_directory;
    st.last_command = Joined(argv);
    update_toolbar_redo(s, st.last_command);
    st.redo_refinement = st.redo_copy = false;
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::No_Wait, {}, st.working_directory);
    if (!r.started) Box(s, "! " + st.last_command + ": " + r.message + " !", "Spectrel message: ", true);
}

// REDO: the kept program again, waited for; a refinement on a .new file
// copies it over the .kvc first, keeping the old one as .kvc.old, and a
// failed copy starts nothing.
void Redo(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Execute REDO instruction: " + Trim(st.last_command));
    if (st.redo_arguments.empty()) return;
    if (st.redo_copy) {
        std::string error;
        const auto kvc = LTCX_Files::To_Path(st.redo_kvc_name);
        if (!LTCX_Files::Keep_Previous(kvc, error) ||
            !LTCX_Files::Copy_Safely(LTCX_Files::To_Path(st.redo_new_name), kvc, error))
            return Box(s, "! Cannot copy " + st.redo_new_name + " to " + st.redo_kvc_name + ": " + error + " !",
                       "Spectrel message: ", true);
        if (st.copy_new_to_kvc_box)
            Box(s, "Korvel input file .NEW is copied to .KVC file before launching Korvel", "Spectrel message: ");
    }
    const auto r = LTCX_Process::Start_Program(st.redo_arguments, LTCX_Process::Wait_Mode::Wait, {}, st.redo_folder);
    if (!r.started) return Box(s, "! " + Trim(st.last_command) + ": " + r.message + " !", "Spectrel message: ", true);
    if (st.redo_refinement) Call(s, "after_korvel");
}

// 2001 to 2012: the plot window moved or scaled by tenths of its range.
void Move_Window(Session& s, int command) {
    Spectrel_Params& st = s.st;
    float xmin = float(st.Xmin), xmax = float(st.Xmax), ymin = float(st.Ymin), ymax = float(st.Ymax);
    const float dX = xmax - xmin, dY = ymax - ymin, dmin = float(st.data_xmin), dmax = float(st.data_xmax);
    const float tx = 0.1f * dX, ty = 0.1f * dY;
    switch (command) {
        case 2001: xmin = dmin, xmax = dmin + dX; break;
        case 2002: xmin -= tx, xmax -= tx; break;
        case 2003: xmin += tx, xmax += tx; break;
        case 2004: xmin = dmax - dX, xmax = dmax; break;
        case 2005:
            xmin += tx, xmax -= tx;
            if (xmin > xmax) xmin -= tx, xmax += tx;
            break;
        case 2006: xmin -= tx, xmax += tx; break;
        case 2007: xmin = dmin, xmax = dmax; break;
        case 2008:
            ymax -= ty;
            if (ymin > ymax) ymax += ty;
            break;
        case 2009: ymax += ty; break;
        case 2011: ymin += ty, ymax += ty; break;
        case 2012: ymin -= ty, ymax -= ty; break;
        default: break;
    }
    if (command == 2010) {
        Call(s, "calcul_yextrema_range");
    } else {
        st.Xmin = xmin, st.Xmax = xmax, st.Ymin = ymin, st.Ymax = ymax;
    }
    st.dX = st.Xmax - st.Xmin, st.dY = st.Ymax - st.Ymin;
    (command <= 2007 ? st.auto_x_graduations : st.auto_y_graduations) = true;
    if (command != 2011 && (st.point_mode == 3 || st.point_mode == 4)) clear_status(s);
    s.kit.Report_Mouse(true, false, false);
    Call(s, "dessin");
}

// The data block n of the open powder CIF profile, read in place (no reset:
// the reflections and settings of the file stay). Stepping back rewinds and
// reads the blocks up to n; so does a step forward when the file is not just
// before block n (a block that failed to read). The reading stops at the
// first block that fails or does not move the counter on, so a short or
// broken file never loops, and the position moves only when block n is in.
void Step_Cif_Block(Session& s, int n) {
    Spectrel_Params& st = s.st;
    if (st.cif_block != n - 1) {
        if (s.cif_unit.is_open()) {
            s.cif_unit.clear();
            s.cif_unit.seekg(0);
        } else {
            s.cif_unit.open(LTCX_Files::To_Path(Trim(st.file_name)), std::ios::binary);
        }
        st.cif_block = 0;
    }
    st.read_ok = true;
    while (st.read_ok && st.cif_block < n) {
        const int before = st.cif_block;
        Call(s, "lecture_fichier_cif_profile");
        if (st.cif_block == before) st.read_ok = false;
    }
    if (!st.read_ok || st.cif_block != n) {
        st.cif_block = -1;  // where the file stands is unknown: rewind next time
        return;
    }
    st.prf_position = n;
    Call(s, "dessin");
}

// 2015 and 2016: the previous or next profile file of the series by name
// (code_1.prf, code_2.prf ...) or of the folder's list.
void Step_Profile(Session& s, int command) {
    Spectrel_Params& st = s.st;
    const bool next = command == 2016, folder = st.folder_stepping;
    const int count = folder ? int(st.folder_file_list.size()) : st.folder_prf_count;
    int n = st.prf_position;
    if (next ? n >= count : n <= 1) return;
    Log(s, next ? "> Load next PRF file" : "> Load previous PRF file");
    n += next ? 1 : -1;
    if (st.profile_kind[5] && !folder) return Step_Cif_Block(s, n);
    std::string name;
    if (folder) {
        name = st.working_directory + st.folder_file_list[std::size_t(n - 1)];
    } else {
        const std::string first = st.data_file.empty() || st.data_file[0].path_name.empty()
                                      ? Trim(st.file_name)
                                      : Trim(st.data_file[0].path_name);
        // The number after the last '_' of the file's own name, never of a folder.
        const std::size_t us = first.find_last_of('_');
        if (us == std::string::npos || us < LTCX_String_Utilities::Folder_Of(first).size() || n > 99) return;
        const std::string ext = LTCX_String_Utilities::File_Extension(first);
        name = first.substr(0, us + 1) + std::to_string(n) + (first.size() - ext.size() > us ? ext : "");
    }
    const std::vector<std::string> list = st.folder_file_list;
    const std::string folder_kept = st.working_directory;
    const int files = st.folder_prf_count;
    reinitialisation(s);
    st.folder_file_list = list, st.folder_prf_count = files, st.prf_position = n, st.working_directory = folder_kept;
    st.folder_stepping = folder;
    st.format_number = 101;
    if (folder && next && st.last_rietveld_format == 102) st.format_number = 102, st.jana_prf_loaded = true;
    else if (folder && next) st.korvel_prf_loaded = true;
    st.file_name = name;
    Log(s, "format   : " + std::to_string(st.format_number));
    Log(s, "file name: " + name);
    std::error_code ec;
    if (!std::filesystem::exists(LTCX_Files::To_Path(name), ec))
        return Box(s, " ! The " + name + "doesn't exist !", "Spectrel message: ");
    Call(s, "lecture_rietveld_file");
    if (!st.read_ok) return;
    Call(s, "dessin");
    modification_menus(s);
}

// 2017: a profile file of the default kind chosen and read on a clean plot.
void Open_Profile(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Open a .PRF file:");
    reinitialisation(s);
    const bool jana = st.last_rietveld_format == 102;
    (jana ? st.jana_prf_loaded : st.korvel_prf_loaded) = true;
    st.format_number = jana ? 102 : 101;
    const Format_Entry* f = Find_Format(st.format_number);
    const std::string filter = f ? std::string(f->label) + "|" + f->filter + "|" : std::string();
    const LTCX_UI::File_Choice c =
        s.kit.Select_Open_File({jana ? "Select a Jana2000/2006 .PRF file :" : "Select a Korvel .PRF file :", filter,
                                st.command_file_names[2017], st.working_directory});
    if (!c.confirmed) return;
    st.command_file_names[2017] = c.path;
    Split_Path(s, c.path);
    st.file_name = st.file_name_copy = c.path;
    Call(s, "lecture_rietveld_file");
    if (st.read_ok) Call(s, "dessin");
    st.calc_curve = st.peaks_shown = st.backgr_shown = false;
    modification_menus(s);
}

const char* Ordinal(int k) {
    static const char* names[12] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th"};
    return names[k - 1];
}

}  // namespace

bool Tool_Command(Session& s, int command) {
    Spectrel_Params& st = s.st;
    if (command >= 2001 && command <= 2012) {
        Move_Window(s, command);
        return true;
    }
    if (command >= 930 && command <= 941) {
        const int k = command - 929;
        const std::string label =
            std::size_t(k) <= st.user_progr_name.size() ? Trim(st.user_progr_name[std::size_t(k - 1)]) : "";
        Log(s, std::string("> Run ") + Ordinal(k) + " program defined by the user: " + label);
        Call(s, "run_progr", std::to_string(k));
        return true;
    }
    if (command >= 2024 && command <= 2028) {
        const std::size_t k = std::size_t(command - 2024);
        const std::string exe = k < st.link_exe.size() ? Trim(st.link_exe[k]) : "";
        Log(s, "> Run program defined by the user: " + exe);
        if (!exe.empty()) Start_Remembered(s, {exe});
        return true;
    }
    if (command >= 910 && command <= 913) {
        const std::size_t k = std::size_t(command - 910);
        const std::string ext = k < st.user_file_extension.size() ? Trim(st.user_file_extension[k]) : "";
        const std::string type = k < st.user_file_name.size() ? Trim(st.user_file_name[k]) : "";
        Log(s, "> Select and edit a " + ext + " " + type);
        Call(s, "edit_user_file", std::to_string(k + 1));
        return true;
    }
    if (command >= 944 && command <= 948) {
        // The viewer starts without a file: the name it last showed is blanked.
        static const char* logs[5] = {"> Run PDF viewer.", "> Run PostScript viewer.", "> Run Bitmap viewer.",
                                      "> Run HGL viewer.", "> Run CIF viewer."};
        static const char* kinds[5] = {"PDF", "POSTSCRIPT", "BITMAP", "HGL", "CIF"};
        const int k = command - 944;
        Log(s, logs[k]);
        st.kind_file_names[k].clear();
        Call(s, "run_viewer", kinds[k]);
        return true;
    }
    if (command >= 1134 && command <= 1138) {
        const std::size_t k = std::size_t(command - 1134);
        Call(s, "launch_browser", k < st.web_site_address.size() ? Trim(st.web_site_address[k]) : "");
        return true;
    }
    switch (command) {
        case 915: case 916: {
            Log(s, command == 915 ? "> Edit the VEVOZOZ04.ini file" : "> Edit the WTREOR90.ini file");
            const std::string& file = command == 915 ? st.dicvol_ini_file : st.treor_ini_file;
            if (!Trim(file).empty()) Call(s, "edition_fichier", Trim(file));
            return true;
        }
        case 943:
            Log(s, "> Define applications for Spectrel.");
            st.dialog_ok = false;
            Call(s, "define_system_applications");
            if (st.dialog_ok) Call(s, "save_spectrel_setup");
            return true;
        case 2013: case 2014: {
            const bool next = command == 2014;
            if (st.sxtal_scan_file) Call(s, "plot_another_hkl", next ? "1" : "-1");
            else if (st.seq_hkl_loaded || st.seq_mic_loaded) Call(s, "plot_following_hkl", next ? "1" : "-1");
            else Call(s, next ? "affichage_reflexion_suivante" : "affichage_reflexion_precedente");
            return true;
        }
        case 2018: case 2019:
            Log(s, command == 2018 ? "> Display evolution of previous interatomic distance coming    from sequential "
                                     "Korvel refinements"
                                   : "> Display evolution of next interatomic distance coming     from sequential "
                                     "Korvel refinements");
            if (st.seq_dis_loaded) Call(s, "plot_next_dist", command == 2018 ? "-1" : "1");
            return true;
        case 902:
            Log(s, " Run Windows Explorer in the current directory");
            // The folder is one argument, whatever it holds.
            LTCX_Process::Start_Program({"explorer", Trim(st.working_directory)});
            return true;
        case 917: {
            Log(s, "> Run Rietveld Korvel program");
            const std::string kvc = st.kvc_file, folder = st.working_directory;
            const bool history = st.kvc_history;
            reinitialisation(s);
            st.kvc_file = kvc, st.working_directory = folder, st.kvc_history = history;
            Call(s, "run_korvel");
            return true;
        }
        case 918:
            Log(s, "> Run Korvel (console version) in sequential mode");
            reinitialisation(s);
            run_kv_seq(s);
            return true;
        case 919:
            Log(s, "> Display refined parameters after Korvel sequential mode");
            if (!st.seq_loaded) reinitialisation(s);
            select_kvseq_file(s, "seq");
            return true;
        case 920:
            Log(s, "> Display hkl features from sequential refinement with Korvel");
            select_kvseq_file(s, "hkl");
            return true;
        case 921:
            Log(s, "> Display interatomic distances from sequential refinement with Korvel");
            select_kvseq_file(s, "dis");
            return true;
        case 922:
            Log(s, "> Display microstructural parameters from sequential refinement with Korvel");
            select_kvseq_file(s, "mic");
            return true;
        case 923: case 924: case 925: case 926: {
            static const char* logs[4] = {"> Run DICVOL program", "> Run TREOR program", "> Run ITO program",
                                          "> Run SuperCell program"};
            static const char* routines[4] = {"calcul_dicvol", "calcul_treor", "calcul_ito", "calcul_supercell"};
            Log(s, logs[command - 923]);
            Call(s, routines[command - 923]);
            st.redo_refinement = false;
            return true;
        }
        case 927: {
            Log(s, "> Run Tabrell program");
            // From the plotter's folder when it is there, else found as a
            // suite program (beside Spectrel, then PATH).
            const auto beside = LTCX_Files::To_Path(Trim(st.spectrel_directory)) / Trim(st.program_tabrell);
            std::error_code ec;
            Start_Remembered(s, {Trim(st.spectrel_directory).empty() || !std::filesystem::exists(beside, ec)
                                     ? Trim(st.program_tabrell)
                                     : beside.string()});
            return true;
        }
        case 928:
            Log(s, "> Run GValdris program");
            Start_Remembered(s, {Trim(st.program_gvaldris)});
            return true;
        case 929:
            Log(s, "> Run Jorren program");
            Start_Remembered(s, {Trim(st.program_jorren)});
            return true;
        case 949:
            Log(s, "> Run the Windows calculator.");
            LTCX_Process::Start_Program({"calc.exe"});
            return true;
        case 1125:
            st.help_files_on = !st.help_files_on;
            Log(s, st.help_files_on ? "> Display Help Files in windows" : "> Don't display Help Files in windows");
            s.kit.Set_Menu_Check(1125, st.help_files_on);
            return true;
        case 2020:
            Log(s, "> Launch Vistaro for structure visualisation");
            Call(s, "launch_vistaro", "manu");
            st.redo_refinement = false;
            return true;
        case 2021:
            Log(s, "> Launch Korvel toolbar");
            Start_Remembered(s, {"tkr"});
            return true;
        case 2022:
            Log(s, "> Launch Sievra program");
            Start_Remembered(s, {"sievra"});
            return true;
        case 2023: Redo(s); return true;
        case 2015: case 2016: Step_Profile(s, command); return true;
        case 2017: Open_Profile(s); return true;
        default: return false;
    }
}

}  // namespace Spectrel

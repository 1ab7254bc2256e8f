// The start-up: the folders of the environment, the settings and directory
// files, the three dimensions, the program table's argument counts, and
// the whole start in its order.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "ui/settings_home.hpp"
#include "spectrel/spectrel.hpp"
#include "math/ascii.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;

std::string Strip(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return std::string(t);
}

std::string With_Separator(std::string d) {
    if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
    return d;
}

bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(LTCX_Files::To_Path(name), ec);
}

std::string In(const std::string& folder, const char* name) {
    return (LTCX_Files::To_Path(folder) / name).string();
}

void Step(Session& s, std::string_view name) {
    if (s.on_step) s.on_step(name);
}

}  // namespace

bool Settings_Readable(const Session& s) { return s.st.settings_passed_over.empty() && Exists(s.st.settings_file); }

void read_dimensions(Session& s) {
    Spectrel_Params& st = s.st;
    const bool first = st.settings_file.empty();
    Read_Environment(s, first);
    if (st.settings_file.empty()) {
        st.settings_file = "spectrel.set";
        // The folder the program was started in, not a fixed drive.
        std::error_code ec;
        st.working_directory = With_Separator(fs::current_path(ec).string());
        if (st.spectrel_env_defined) {
            st.spectrel_dir_file = In(st.spectrel_directory, "spectrel.dir");
            LTCX_Files::Settings_Check found = LTCX_Files::Read_Settings_File(
                LTCX_Files::To_Path(st.spectrel_dir_file), false, "The folder file");
            // A folder, a device or a huge file at its name is named, and
            // the start folder stands for the one it would give.
            if (found.verdict == LTCX_Files::Settings_Verdict::refused && first)
                st.message_answer = int(s.kit.Show_Message_Box(
                    {" " + found.message, "Spectrel message: ", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
            if (found.verdict == LTCX_Files::Settings_Verdict::read ||
                found.verdict == LTCX_Files::Settings_Verdict::unopened) {
                std::istringstream dir(found.text);
                if (found.verdict == LTCX_Files::Settings_Verdict::unopened) {
                    st.message_answer = int(s.kit.Show_Message_Box(
                        {" Spectrel.dir file can not be open: please check the file properties !!",
                         "Spectrel message: ", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Stop, 1}));
                    throw Program_End{1};
                }
                std::string line;
                if (LTCX_Lines::Get_Line(dir, line)) {
                    const std::string d = Strip(line);
                    if (!d.empty()) st.working_directory = With_Separator(d);
                }
                st.settings_file = st.working_directory + "spectrel.set";
                st.dicvol_ini_file = st.working_directory + "ordaxel04.ini";
                st.treor_ini_file = st.working_directory + "wtreor90.ini";
            }
        }
    } else {
        // A settings file chosen before: its own folder.
        const fs::path p = LTCX_Files::To_Path(st.settings_file);
        st.working_directory = p.has_parent_path() ? With_Separator(p.parent_path().string()) : st.working_directory;
    }
    // The folder the environment names is the user's choice; the start
    // folder and the last working folder may be shared with other users,
    // and a settings file there names the programs the menus start and
    // where the log goes: one that another user can have written is passed
    // over, and one that is no plain text file of a settings file's size is
    // refused wherever it lies (said so once, naming it).
    const std::string own_folder = st.spectrel_env_defined ? In(st.spectrel_directory, "spectrel.set") : std::string();
    st.settings_passed_over.clear();
    const auto tell = [&](const std::string& message) {
        if (first)
            st.message_answer = int(s.kit.Show_Message_Box(
                {" " + message, "Spectrel message: ", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
    };
    if (!st.settings_file.empty()) {
        using LTCX_Files::Settings_Verdict;
        const bool shared = st.settings_file != own_folder;
        const LTCX_Files::Settings_Check found =
            LTCX_Files::Check_Settings_File(LTCX_Files::To_Path(st.settings_file), shared);
        if (found.verdict == Settings_Verdict::passed_over || found.verdict == Settings_Verdict::refused) {
            st.settings_passed_over = found.why;
            tell(found.message);
            if (shared && st.spectrel_env_defined) {
                st.settings_file = own_folder, st.settings_passed_over.clear();
                const LTCX_Files::Settings_Check own = LTCX_Files::Check_Settings_File(LTCX_Files::To_Path(own_folder), false);
                if (own.verdict == Settings_Verdict::refused) st.settings_passed_over = own.why, tell(own.message);
            }
        }
    }
    if (!Exists(st.settings_file) && st.spectrel_env_defined)
        st.settings_file = In(st.spectrel_directory, "spectrel.set");
    if (!Exists(st.dicvol_ini_file))
        st.dicvol_ini_file = st.spectrel_env_defined ? In(st.spectrel_directory, "ordaxel04.ini") : std::string();
    if (!Exists(st.treor_ini_file))
        st.treor_ini_file = st.spectrel_env_defined ? In(st.spectrel_directory, "wtreor90.ini") : std::string();
    if (st.follow_tkr_folder) get_tkr_working_directory(s);
    get_dimensions_arrays(s);
}

void get_dimensions_arrays(Session& s) {
    Spectrel_Params& st = s.st;
    static constexpr int defaults[3] = {15, 50000, 6000};
    int* fields[3] = {&st.Max_Patterns, &st.Max_Points, &st.Max_Refl};
    if (!Settings_Readable(s)) {
        st.Max_Patterns = 15, st.Max_Points = 15000, st.Max_Refl = 6000;
        return;
    }
    for (int k = 0; k < 3; ++k) *fields[k] = defaults[k];
    std::ifstream in(LTCX_Files::To_Path(st.settings_file));
    if (!in || !recherche(in, "DIMENSIONS OF ARRAYS")) return;
    for (int k = 0; k < 3; ++k) {
        std::string line;
        if (!LTCX_Lines::Get_Line(in, line)) continue;
        if (line.size() > 132) line.resize(132);
        const std::size_t eq = line.find('=');
        std::string_view t(line);
        if (eq != std::string::npos) t.remove_prefix(eq + 1);
        t = t.substr(0, t.find('!'));
        const std::string v = Strip(t);
        if (v.empty()) continue;
        std::size_t used = 0;
        try {
            const long n = std::stol(v, &used);
            if (used == v.size() && n > 0 && n <= 100000000L) *fields[k] = int(n);
        } catch (const std::exception&) {
            // not an integer: the default stays
        }
    }
}

void get_tkr_working_directory(Session& s) {
    Spectrel_Params& st = s.st;
    const std::optional<std::string> text =
        LTCX_UI::Settings_Text("spectrel", LTCX_Files::To_Path(In(st.korvel_directory, "tkr.set")));
    if (!text) return;
    std::istringstream in(*text);
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        const std::string t = Strip(line);
        const std::size_t at = t.find("LastDirectory =");
        if (at == std::string::npos) continue;
        const std::string d = Strip(std::string_view(t).substr(at + 15));
        if (!d.empty()) st.working_directory = With_Separator(d);
        return;
    }
}

void windows_or_dos_version(Session& s, int i) {
    Spectrel_Params& st = s.st;
    if (i < 1 || i > int(st.version.size()) || i > int(st.nb_dos_arg.size())) return;
    std::string v = st.version[std::size_t(i - 1)];
    LTCX_Ascii::To_Lower(v);
    if (!v.empty() && v.front() == 'w') return;
    while (!v.empty() && v.back() == ' ') v.pop_back();
    int n = 0;
    if (v.size() >= 3 && v.back() == ')' && v[v.size() - 3] == '(') {
        const char d = v[v.size() - 2];
        n = LTCX_Ascii::Is_Digit(d) ? std::min(d - '0', 3) : 0;
    }
    st.nb_dos_arg[std::size_t(i - 1)] = n;
}

int Start_Spectrel(Session& s, const std::vector<std::string>& words) {
    try {
        Step(s, "read_dimensions");
        read_dimensions(s);
        Step(s, "allocate_arrays");
        allocate_arrays(s);
        Step(s, "allocate_tmp_arrays");
        allocate_tmp_arrays(s);
        Step(s, "init_param");
        init_param(s);
        Step(s, "read_spectrel_set");
        read_spectrel_set(s, true);
        Step(s, "definition_couleurs");
        definition_couleurs(s);
        if (s.st.log_file_on) {
            // The log keeps every run; each start opens with its date.
            Add_To_Log(s, " Spectrel started:" + Log_Date_Line() + '\n');
        }
        Step(s, "ligne_commande");
        ligne_commande(s, words);
        if (!s.st.command_line_mode && !s.quit) {
            Step(s, "rw_main");
            rw_main(s, true);
        }
    } catch (const Program_End& end) {
        return end.code;
    }
    return 0;
}

int SPECTREL_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args) {
    Session s(kit);
    return Start_Spectrel(s, std::vector<std::string>(args.begin(), args.end()));
}

}  // namespace Spectrel

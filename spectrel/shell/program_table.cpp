// The RUN PROGRAMS section of the settings: which program each command
// starts, how (the kind of its program line) and the user's own programs
// and toolbar links. Ten lines belong to the fixed programs and twelve to
// the user's: a line beyond either is refused by name, never stored past
// the table.
#include <istream>
#include <sstream>

#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
std::string Left(std::string_view t) {
    const std::size_t at = t.find_first_not_of(" \t");
    return at == std::string_view::npos ? std::string() : std::string(t.substr(at));
}

struct Fixed {
    const char* key;
    const char* command;
    const char* kind;
};
// In the order their defaults take the free lines.
constexpr Fixed Fixed_Programs[] = {
    {"KORVEL", "wkv2k", "Windows version"},     {"KV_CONSOLE", "kv2k", "DOS version"},
    {"EDIT", "notepad", "Windows version"},     {"DICVOL", "Wdicvol06", "Windows version"},
    {"SUPERCELL", "supercel", "Windows version"}, {"TREOR", "wtreor90", "Windows version"},
    {"ITO", "wito15", "Windows version"},       {"TABRELL", "tabrell", "Windows version"},
    {"GVALDRIS", "gvaldris", "Windows version"}, {"JORREN", "jorren", "Windows version"},
};

std::string& Command_Field(Session& s, int i) {
    Spectrel_Params& st = s.st;
    std::string* fields[] = {&st.korvel_program, &s.run.korvel_console_program, &s.run.editor_program,
                             &st.program_dicvol, &st.program_supercell, &st.program_treor,
                             &st.program_ito, &st.program_tabrell, &st.program_gvaldris, &st.program_jorren};
    return *fields[i];
}

void Set_Line(Session& s, int i, int k) {
    s.run.fixed_program_line[i] = k;
    if (i == 0) s.run.korvel_line = k;
    if (i == 2) s.run.editor_line = k;
}

void Refuse(Session& s, int line_number, const std::string& line, const std::string& why) {
    Box(s, "! " + why + ": line " + std::to_string(line_number) + " \"" + Trim(line) + "\" !",
        "Spectrel message: ERROR in file " + s.st.settings_file, true);
}

}  // namespace

void read_run_programs(Session& s, std::istream* in) {
    Spectrel_Params& st = s.st;
    st.version.assign(22, ""), st.nb_dos_arg.assign(22, 0);
    st.user_progr_name.assign(12, ""), st.user_progr.assign(12, ""), st.user_progr_help.assign(12, "");
    st.korvel_progr.assign(12, false), st.user_progr_link.resize(12, 0);
    st.link_exe.resize(5), st.link_exe_help.resize(5), st.link_exe_log.resize(5, false);
    bool found[10] = {};
    int lines = 0, users = 0, links = 0;
    if (in) {
        std::fill(st.link_exe_log.begin(), st.link_exe_log.end(), false);
        std::string raw;
        for (int number = 1; LTCX_Lines::Get_Line(*in, raw); ++number) {
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            std::string line = Left(raw);
            if (line.empty() || line.starts_with('!')) break;
            bool link = false;
            if (line.starts_with('@') && links < 5) link = true, line = Left(line.substr(1));
            const std::size_t e = line.find('=');
            if (e == std::string::npos) {
                Refuse(s, number, line, "No \"=\" in the program line");
                break;
            }
            std::string key = u_case(Trim(line.substr(0, e)));
            if (key == "EDITOR") key = "EDIT";
            int fixed = -1;
            for (int i = 0; i < 8; ++i)
                if (key == Fixed_Programs[i].key) fixed = i;
            const std::size_t p = line.find('!', e), q = line.rfind('!');
            std::string command = Trim(line.substr(e + 1, p == std::string::npos ? std::string::npos : p - e - 1));
            std::string comment, kind;
            if (p != std::string::npos) {
                comment = Trim(Left(p == q ? line.substr(p + 1) : line.substr(p + 1, q - p - 1)));
                if (q != p) kind = Trim(Left(line.substr(q + 1)));
            }
            command = Left(command);
            std::erase(command, '"');
            comment = comment.substr(0, 256), kind = kind.substr(0, 256);
            if (l_case(command).find(".lnk") != std::string::npos) {
                Refuse(s, number, line, "A shortcut (.lnk) is not a program");
                break;
            }
            if (fixed >= 0) {
                if (lines >= 10) {
                    Refuse(s, number, line, "More than ten lines of the fixed programs");
                    break;
                }
                const int k = ++lines;
                st.version[std::size_t(k - 1)] = kind;
                windows_or_dos_version(s, k);
                Command_Field(s, fixed) = command;
                Set_Line(s, fixed, k);
                found[fixed] = true;
            } else {
                if (users >= 12) {
                    Refuse(s, number, line, "More than twelve user programs");
                    break;
                }
                const std::size_t n = std::size_t(users++);
                // The name as written, without its "@".
                st.user_progr_name[n] = Trim(line.substr(0, e)).substr(0, 16);
                st.user_progr[n] = command, st.user_progr_help[n] = comment;
                st.korvel_progr[n] = l_case(comment).starts_with("korvel");
                st.user_progr_link[n] = link ? links + 1 : 0;
                st.version[10 + n] = kind;
                windows_or_dos_version(s, int(11 + n));
            }
            if (link) {
                st.link_exe[std::size_t(links)] = command, st.link_exe_help[std::size_t(links)] = comment;
                st.link_exe_log[std::size_t(links)] = true;
                ++links;
            }
        }
    }
    // A program left without a free line still gets its command; started
    // directly, as a blank kind is.
    for (int i = 0; i < 10; ++i) {
        if (found[i]) continue;
        Command_Field(s, i) = Fixed_Programs[i].command;
        if (lines >= 10) {
            Set_Line(s, i, 0);
            continue;
        }
        const int k = ++lines;
        st.version[std::size_t(k - 1)] = Fixed_Programs[i].kind;
        windows_or_dos_version(s, k);
        Set_Line(s, i, k);
    }
}

}  // namespace Spectrel

namespace Spectrel {

void read_after_korvel_run(Session& s, std::istream* in) {
    Korvel_Run_State& r = s.run;
    r.plot_prf_after_run = true;
    r.edit_kvc_after_run = r.edit_new_after_run = r.tabrell_after_run = r.draw_kvw_after_run = false;
    std::string line;
    if (!in || !LTCX_Lines::Get_Line(*in, line)) return;
    std::istringstream words(u_case(line));
    std::string w;
    // In the order written: a later TABRELL clears the edits before it.
    for (int n = 0; n < 8 && words >> w; ++n) {
        w = w.substr(0, 16);
        if (w == "NO_PLOT_PRF") r.plot_prf_after_run = false;
        else if (w == "EDIT_KVC") r.edit_kvc_after_run = true;
        else if (w == "EDIT_NEW") r.edit_new_after_run = true;
        else if (w == "DRAW_KVW") r.draw_kvw_after_run = true;
        else if (w == "TABRELL") r.tabrell_after_run = true, r.edit_kvc_after_run = r.edit_new_after_run = false;
    }
}

}  // namespace Spectrel

namespace Spectrel {

void read_system_applications(Session& s, std::istream* in) {
    static constexpr const char* keys[6] = {"BROWSER", "POSTSCRIPTVIEWER", "PDFREADER",
                                            "BMPVIEWER", "HGLVIEWER", "CIFVIEWER"};
    for (std::string& p : s.st.viewer_paths) p.clear();
    if (!in) return;
    for (std::string raw; LTCX_Lines::Get_Line(*in, raw);) {
        const std::string line = Left(raw);
        if (line.starts_with('!')) break;
        const std::size_t e = line.find('=');
        const std::string key = e == std::string::npos ? std::string() : u_case(Trim(line.substr(0, e)));
        int i = -1;
        for (int k = 0; k < 6; ++k)
            if (key == keys[k]) i = k;
        if (i < 0) break;
        // The command as written (a path of a case-sensitive system), its
        // comment after "!" left out.
        const std::size_t c = line.find('!', e);
        s.st.viewer_paths[i] = Trim(Left(line.substr(e + 1, c == std::string::npos ? std::string::npos : c - e - 1)));
    }
}

}  // namespace Spectrel

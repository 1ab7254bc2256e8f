// The settings file tabrell.set, the user tools of the Tools menu, the
// views of the job's files and the starts of other programs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/process.hpp"
#include "tabrell/editor.hpp"
#include "ui/settings_home.hpp"
#include "math/line_ends.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;
namespace fs = std::filesystem;

namespace {

// Trims blanks and tabs at both ends, and a carriage return at the tail, so a line written with CR
// LF reads the same. A string of blanks alone becomes empty, because find_first_not_of gives npos
// and the whole string is erased.
std::string Left_Adjusted(std::string s) {
    const std::size_t b = s.find_first_not_of(" \t");
    s.erase(0, b == std::string::npos ? s.size() : b);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

// Takes what follows the first equals sign, so a value may itself contain one: "Browser = x --a=b"
// gives "x --a=b". Without an equals sign the value is empty.
std::string After_Equals(const std::string& line) {
    const std::size_t k = line.find('=');
    return k == std::string::npos ? std::string() : Left_Adjusted(line.substr(k + 1));
}

// Position 1 gives 40043, the menu item whose text Install_User_Tools replaces; positions 2 to 10
// give 40145 to 40153, the items it inserts.
int Tool_Number(int position) { return position == 1 ? 40043 : 40143 + position; }

}  // namespace

// A quote toggles the quoted state and is itself dropped, so a"b c"d is the single word ab cd. The
// flag `have` marks a begun word even when it has no characters, so "" yields an empty word while
// a run of blanks yields none. A quote left open runs to the end of the line.
std::vector<std::string> Split_Words(const std::string& line) {
    std::vector<std::string> words;
    std::string w;
    bool in_quotes = false, have = false;
    for (char c : line) {
        if (c == '"') {
            in_quotes = !in_quotes;
            have = true;
        } else if ((c == ' ' || c == '\t') && !in_quotes) {
            if (have) words.push_back(w);
            w.clear();
            have = false;
        } else {
            w += c;
            have = true;
        }
    }
    if (have) words.push_back(w);
    return words;
}

// An empty command does nothing. The message box tells of a program that could not be started; how
// a started one ended is not looked at.
void Start_Tool(Editor& e, const std::vector<std::string>& argv, bool wait, const std::string& folder) {
    if (argv.empty()) return;
    const auto r = LTCX_Process::Start_Program(argv, wait ? LTCX_Process::Wait_Mode::Wait : LTCX_Process::Wait_Mode::No_Wait,
                                               {}, folder);
    if (!r.started) MW::Show_Error_Message(e.kit, e.boxes, r.message);
}

// Every line is read: keys after ten tools still count.
void Read_Settings_Lines(Editor_Settings& s, std::istream& in) {
    for (std::string raw; LTCX_Lines::Get_Line(in, raw);) {
        const std::string line = Left_Adjusted(raw);
        if (line.empty() || line[0] == '!') continue;
        // Keys are told by their first five characters, case included, so "LastDirectory" is found
        // as "LastD". The names Write_Settings puts out must keep these beginnings.
        const std::string key = line.substr(0, 5);
        if (key == "Edito") s.text_editor = After_Equals(line);
        else if (key == "Korve") s.korvel = After_Equals(line);
        else if (key == "Brows") s.browser = After_Equals(line);
        else if (key == "LastD") s.last_folder = After_Equals(line);
        else if (key == "Tools") {
            const std::size_t eq = line.find('=');
            // A Tools line past the tenth is skipped without ending the loop, so the keys after it
            // are still read.
            if (eq == std::string::npos || s.tools.size() >= 10) continue;
            User_Tool t;
            // "Tools Defined = vi -R Text= View" gives the command words vi and -R and the menu
            // text View. Without "Text=" the whole command serves as the menu text.
            const std::size_t tx = line.find("Text=", eq + 1);
            const std::string command =
                Left_Adjusted(line.substr(eq + 1, tx == std::string::npos ? std::string::npos : tx - eq - 1));
            t.command = Split_Words(command);
            t.text = Left_Adjusted(tx == std::string::npos ? command : line.substr(tx + 5));
            if (t.text.size() > 20) t.text.resize(20);
            // The number comes from the list's size before the push, so the first tool gets
            // position 1. It has to be set before push_back.
            t.number = Tool_Number(int(s.tools.size()) + 1);
            s.tools.push_back(t);
        }
    }
}

// Clears the fields first, so a second call does not add the tools again. With no settings text,
// korvel falls back to "kv2k"; a text without a Korvel line leaves it empty until Write_Settings
// fills it.
void Read_Settings(Editor& e) {
    Editor_Settings& s = e.set;
    const char* korvel = std::getenv("KORVEL");
    s.suite_folder = korvel ? korvel : "";
    s.text_editor.clear();
    s.korvel.clear();
    s.browser.clear();
    s.last_folder.clear();
    s.tools.clear();
    // Without a home of the user's own, the built-in settings: never a
    // tabrell.set of the folder the program runs in.
    if (e.home.empty()) e.home = Settings_Home().value_or("");
    s.settings_path = e.home.empty() ? std::string() : e.home + "/.kvs/tabrell.set";
    if (s.settings_path.empty()) Tell_No_Home("tabrell");
    const std::optional<std::string> text =
        s.settings_path.empty() ? std::nullopt : Settings_Text("tabrell", LTCX_Files::To_Path(s.settings_path));
    std::istringstream in(text.value_or(""));
    if (!text) s.korvel = "kv2k";
    else Read_Settings_Lines(s, in);
    s.help_folder = s.suite_folder + "/tabrell_htman/";
}

void Write_Settings(Editor& e) {
    Editor_Settings& s = e.set;
    if (s.settings_path.empty()) return;  // ---- no home: none saved (told at the start)
    std::error_code ec;
    // A failure here is not tested: it shows when the file is opened below. The same `ec` can
    // serve current_path, which clears it on success.
    fs::create_directories(LTCX_Files::To_Path(s.settings_path).parent_path(), ec);
    if (s.korvel.empty()) s.korvel = "kv2k";
    const fs::path here = fs::current_path(ec);
    if (!ec) s.last_folder = here.string();
    // Written as the program ends: a home that takes no file (read-only)
    // costs the settings, not the run, and is told on standard error.
    LTCX_Files::Output_File out{LTCX_Files::To_Path(s.settings_path)};
    const auto unsaved = [&out] {
        std::fprintf(stderr, "tabrell: the settings are not saved: cannot write %s\n", out.Path_And_Reason().c_str());
    };
    if (!out) return unsaved();
    std::ostream& o = out.Stream();
    o << "! External ASCII Editor for Tabrell\n  Editor = " << s.text_editor << "\n \n";
    o << "! Executable Korvel program\n  Korvel = " << s.korvel << "\n \n";
    o << "! Browser for Linux version\n  Browser = " << s.browser << "\n \n";
    o << "! Last Directory Worked\n  LastDirectory = " << s.last_folder << "\n \n";
    o << "! External Programs\n";
    for (const User_Tool& t : s.tools) {
        std::string command;
        // A word with a space goes back into quotes, so that Split_Words reads it as one word at
        // the next start.
        for (const std::string& w : t.command)
            command += (command.empty() ? "" : " ") + (w.find(' ') != std::string::npos ? "\"" + w + "\"" : w);
        o << "  Tools Defined = " << command << " Text= " << t.text << '\n';
    }
    o << " \n";
    // A failed Commit is reported like a failed open, so the settings count as saved only once it
    // succeeds.
    if (!out.Commit()) unsaved();
}

void Install_User_Tools(Editor& e) {
    if (e.set.tools.empty()) {
        e.kit.Set_Popup_Enabled("User Defined", false);
        return;
    }
    e.kit.Set_Menu_Text(40043, e.set.tools[0].text);
    // Each further tool is inserted after the one before it, which keeps the menu in the order of
    // the settings file.
    int after = 40043;
    for (std::size_t k = 1; k < e.set.tools.size(); ++k) {
        e.kit.Insert_Menu_Item(after, e.set.tools[k].number, e.set.tools[k].text);
        after = e.set.tools[k].number;
    }
}

// <code>.<ext> itself first, then the other files <code>*.<ext> by name.
std::vector<std::string> Files_Matching(const std::string& code, const std::string& ext) {
    std::vector<std::string> found;
    std::error_code ec;
    const fs::path base = code.empty() ? fs::path(".") / "" : fs::path(code);
    const fs::path dir = code.empty() ? fs::path(".") : (base.has_parent_path() ? base.parent_path() : fs::path("."));
    const std::string stem = code.empty() ? std::string() : base.filename().string();
    const std::string own = code + "." + ext;
    if (!code.empty() && fs::is_regular_file(own, ec)) found.push_back(own);
    std::vector<std::string> others;
    // With the error code passed in, a folder that can't be read ends the loop instead of
    // throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // The length test keeps the stem and the extension from overlapping and the subtraction
        // below from wrapping. For "ab" and "out" the shortest name let through has 6 characters,
        // "ab.out".
        if (name.size() < stem.size() + ext.size() + 1 || name.compare(0, stem.size(), stem) != 0) continue;
        if (name.compare(name.size() - ext.size() - 1, std::string::npos, "." + ext) != 0) continue;
        // Spelled the way `own` is, with a folder just when the code has one, so that the
        // comparison keeps `own` from being listed twice.
        const std::string full = code.empty() || !base.has_parent_path() ? name : (dir / name).string();
        if (full != own) others.push_back(full);
    }
    std::sort(others.begin(), others.end());
    found.insert(found.end(), others.begin(), others.end());
    return found;
}

// Opens the first match, which is <code>.<ext> when that exists. An external editor gets the file
// as its last argument and is waited for; without one the built-in editor window is used.
void View_File_By_Extension(Editor& e, const std::string& ext) {
    const std::vector<std::string> files = Files_Matching(e.st.code, ext);
    if (files.empty()) return;
    const std::string& file = files.front();
    if (e.set.text_editor.empty()) {
        e.kit.Edit_File({"External Tabrell Text Editor"}, file);
    } else {
        std::vector<std::string> argv = Split_Words(e.set.text_editor);
        argv.push_back(file);
        Start_Tool(e, argv, true);
    }
}

}  // namespace Tabrell

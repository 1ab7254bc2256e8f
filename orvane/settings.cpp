// The settings file orvn.set (the last working folder), the command line,
// the choice of the input file and the editor windows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "orvane/visualiser.hpp"
#include "ui/settings_home.hpp"
#include "math/line_ends.hpp"

namespace fs = std::filesystem;

namespace Orvane {

namespace {

std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(LTCX_Text::Trimmed(v)) : std::string();
}

std::string Current_Folder() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

void Change_Folder(const std::string& folder) {
    std::error_code ec;
    fs::current_path(LTCX_Files::To_Path(folder), ec);  // a folder that cannot be entered is not reported
}

std::string Left_Adjusted(std::string s) {
    LTCX_Text::Adjust_Left(s);
    return std::string(LTCX_Text::Trimmed(s));
}

// The folder part of a path (before its last separator of either kind) and
// the file name after it.
void Split_Path(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t at = path.find_last_of("/\\");
    if (at == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, at);
        if (folder.empty()) folder = path.substr(0, 1);  // the root
        name = path.substr(at + 1);
    }
}

}  // namespace

std::string Settings_Path(const Visualiser& v, bool writing) {
    const Settings& s = v.settings;
    const std::string sep(1, s.Separator);
    if (s.OS_Tag == "WIND") {
        const std::string name = writing ? "orvn.set" : "OrvN.set";
        return s.Suite_Folder.empty() ? name : s.Suite_Folder + sep + name;
    }
    // Without a home from the root there is no settings folder: nothing is
    // read or written (rather than a file at /.kvs or in the job's folder).
    const std::optional<std::string> home = LTCX_UI::Settings_Home();
    if (!home && !writing) LTCX_UI::Tell_No_Home("orvane");
    return home ? *home + sep + ".kvs" + sep + "orvn.set" : std::string();
}

void Read_Settings(Visualiser& v) {
    Settings& s = v.settings;
    s.Suite_Folder = Environment("KORVEL");
#ifdef _WIN32
    s.OS_Tag = "WIND";
    s.Separator = '\\';
#else
    s.OS_Tag = "UNIX";
    s.Separator = '/';
#endif
    const std::string path = Settings_Path(v, false);
    s.Start_Directory = Current_Folder();
    if (path.empty()) return;
    const std::optional<std::string> text = LTCX_UI::Settings_Text("orvane", LTCX_Files::To_Path(path));
    if (!text) return;
    std::istringstream in(*text);
    std::string line;
    // Lines are read whole, so a long folder comes back as it was written.
    while (LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Left_Adjusted(line);
        if (line.empty() || line[0] == '!') continue;
        if (LTCX_String_Utilities::L_Case(line.substr(0, 5)) != "lastd") continue;
        const std::size_t eq = line.find('=');
        s.Last_Directory = eq == std::string::npos ? std::string() : Left_Adjusted(line.substr(eq + 1));
        if (!s.Last_Directory.empty()) Change_Folder(s.Last_Directory);
    }
}

void Write_Settings(Visualiser& v) {
    Settings& s = v.settings;
    const std::string path = Settings_Path(v, true);
    s.Last_Directory = Current_Folder();
    if (path.empty()) {
        if (!s.Start_Directory.empty()) Change_Folder(s.Start_Directory);
        return;
    }
    if (s.OS_Tag != "WIND") {
        std::error_code ec;
        fs::create_directories(LTCX_Files::To_Path(path).parent_path(), ec);
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) {
        out.Stream() << "! Last Working Directory \n"
                     << "  LastDirectory = " << LTCX_Text::Trimmed(s.Last_Directory) << '\n'
                     << "   \n";
        if (!out.Commit()) *v.console << " => The settings file could not be written: " << out.Error() << '\n';
    }
    if (!s.Start_Directory.empty()) Change_Folder(s.Start_Directory);
}

void Read_Command_Line(Visualiser& v) {
    if (v.command_line.empty()) return;
    std::string arg = v.command_line.front();
    std::string folder, name;
    Split_Path(arg, folder, name);
    if (!LTCX_Text::Trimmed(folder).empty()) Change_Folder(folder);
}

bool Select_Input_File(Visualiser& v) {
    LTCX_UI::File_Request r;
    r.title = "Orvane Files";
    r.filter = "Reciprocal Space Visualizer File|*.lcf|";
    r.folder = Current_Folder();
    r.initial_name = r.folder + v.settings.Separator + "*.lcf";
    const LTCX_UI::File_Choice c = v.kit.Select_Open_File(r);
    // A cancelled selector leaves the open file (and its picture) as it was.
    if (!c.confirmed) return false;
    v.files.Input_File.clear();
    std::string folder, name;
    Split_Path(c.path, folder, name);
    if (!folder.empty()) Change_Folder(folder);  // the chosen file's folder becomes the current one
    v.files.Input_File = name;
    if (LTCX_Text::Trimmed(name).empty()) return true;
    const std::size_t dot = name.find_last_of('.');
    v.files.Job_Code = dot == std::string::npos ? name : name.substr(0, dot);
    return true;
}

void Edit_Input_File(Visualiser& v) {
    const std::string name(LTCX_Text::Trimmed(v.files.Input_File));
    if (name.empty()) return;
    v.kit.Edit_File(LTCX_UI::Child_Window_Spec{"Orvane ASCII Editor"}, name);
}

void Edit_Any_File(Visualiser& v) {
    LTCX_UI::File_Request r;
    r.title = "Editing-a-File";
    r.filter = "All files|*.*|";
    r.folder = Current_Folder();
    const LTCX_UI::File_Choice c = v.kit.Select_Open_File(r);
    v.files.Edit_File = c.confirmed ? c.path : std::string();
    if (LTCX_Text::Trimmed(v.files.Edit_File).empty()) return;
    v.kit.Edit_File(LTCX_UI::Child_Window_Spec{"Orvane ASCII Editor"}, v.files.Edit_File);
}

}  // namespace Orvane

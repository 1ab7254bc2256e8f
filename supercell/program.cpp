// supercell's run: the window, the folder of tkr.set, the file names, the
// input, the search, the CPU report and the closing wait. The .sup is an
// Output_File committed at the end, so an input error leaves an old one.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "supercell/supercell.hpp"
#include "ui/settings_home.hpp"

namespace Supercell {

using LTCX_Format::Fmt_F;

namespace {

std::string Trim_Right(std::string_view t) {
    const auto e = t.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(t.substr(0, e + 1));
}

bool Is_Separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void mess(Supercell_State& s, std::string_view text) {
    Window_Module& w = s.window_module;
    if (w.kit) w.kit->Append_Line(w.window, Trim_Right(text));
}

void Wait_Enter(Supercell_State& s) {
    Window_Module& w = s.window_module;
    if (!w.kit || w.closed) return;
    const LTCX_UI::Typed_Line t = w.kit->Read_Line(w.window);
    if (t.status == LTCX_UI::Line_Status::Closed) w.closed = true;
    w.message = t.text;
}

void Fatal(Supercell_State& s, std::string_view text) {
    mess(s, std::string(text) + "... press <enter> to close");
    Wait_Enter(s);
}

void get_name_directory(const std::string& path, std::string& name, std::string& directory) {
    const std::string p = path;  // name may be path itself
    std::size_t cut = std::string::npos;
    for (std::size_t i = p.size(); i-- > 0;)
        if (Is_Separator(p[i])) {
            cut = i;
            break;
        }
    if (cut == std::string::npos) {
        directory.clear();
        name = Trim_Right(p);
    } else {
        directory = p.substr(0, cut + 1);
        name = Trim_Right(p.substr(cut + 1));
    }
}

std::string Last_Directory(const std::string& korvel) {
    std::string folder = Trim_Right(korvel);
    if (folder.find_first_not_of(' ') == std::string::npos) return {};
    // The separator the folder already uses: a backslash in a DOS path.
    const char sep = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos ? '\\' : '/';
    if (!Is_Separator(folder.back())) folder += sep;
    const std::optional<std::string> text = LTCX_UI::Settings_Text("supercell", LTCX_Files::To_Path(folder + "tkr.set"));
    if (!text) return {};
    std::istringstream in(*text);
    std::string dir;
    std::string line;
    for (int n = 0; n < 40 && LTCX_Lines::Get_Line(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The toolbar writes "  LastDirectory = folder": blanks may stand
        // between the key and its "=".
        const auto at = line.find("LastDirectory");
        if (at == std::string::npos) continue;
        const auto eq = line.find_first_not_of(' ', at + 13);
        if (eq == std::string::npos || line[eq] != '=') continue;
        dir = line.substr(eq + 1);
        const auto first = dir.find_first_not_of(' ');
        dir = first == std::string::npos ? std::string() : Trim_Right(dir.substr(first));
        break;
    }
    if (dir.size() > 3 && !Is_Separator(dir.back()))
        dir += dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos ? '/' : '\\';
    return dir;
}

void Command_Names(const std::string& command, std::string& input, std::string& output) {
    const std::string text = Trim_Right(command);
    // Looked for in the file's own name: a folder "run.sat/" holds no extension.
    const auto at = text.rfind(".sat");
    if (at != std::string::npos && at >= LTCX_String_Utilities::Folder_Of(text).size()) {
        input = text;
        output = text.substr(0, at) + ".sup";
    } else {
        input = text + ".sat";
        output = text + ".sup";
    }
}

// Less its last extension: x.300K.sat and x.10K.sat keep their results apart.
std::string Results_Name_Of(const std::string& bare_name) {
    return LTCX_String_Utilities::Without_Extension(bare_name) + ".sup";
}

int Supercell_Main(LTCX_UI::Kit& kit, const std::vector<std::string>& args, Supercell_State& s) {
    Supercell_Var& v = s.supercell_var;
    std::string command;
    for (const auto& a : args) command += (command.empty() ? "" : " ") + a;

    // The window at its fractions of the desktop.
    const LTCX_UI::Pixel_Size screen = kit.Screen_Size();
    LTCX_UI::Main_Window_Spec spec;
    spec.title = "Vadur Uzod";
    spec.x = int(0.2 * screen.width), spec.y = int(0.04 * screen.height);
    spec.width = int(0.6 * screen.width), spec.height = int(0.45 * screen.height);
    kit.Open_Main_Window(spec);
    kit.Open_Text_Pane(LTCX_UI::Main_Window);
    s.window_module.kit = &kit;
    s.window_module.window = LTCX_UI::Main_Window;
    s.window_module.closed = false;

    mess(s, "   *******************************************");
    mess(s, "   *            PROGRAM SUPERCELL            *");
    mess(s, "   *******************************************");
    mess(s, "   (K.S., Korvel Laboratories, December 1998)");
    mess(s, "        (Updated version  Vintor-January 2012)");

    s.last_directory = Last_Directory(s.korvel_folder);

    if (command.find_first_not_of(' ') == std::string::npos) {
        const LTCX_UI::File_Choice c = kit.Select_Open_File(
            {"Select input Supercell file:", "Input Supercell files|*.sat; *.pic|", "", s.last_directory});
        if (!c.confirmed) {
            Fatal(s, " => No input file selected ");
            return 1;
        }
        std::string name, dir;
        get_name_directory(c.path, name, dir);
        s.last_directory = dir;
        // By full paths: the selector need not change the working folder.
        v.input_name = dir + name;
        v.output_name = dir + Results_Name_Of(name);
    } else {
        Command_Names(command, v.input_name, v.output_name);
    }

    std::ifstream in(LTCX_Files::To_Path(v.input_name));
    if (!in) {
        Fatal(s, " => Warning! ... File: " + LTCX_Files::Whole_Path(Trim_Right(v.input_name)) + " not found! ");
        return 1;
    }
    // A folder, a device, UTF-16 or a hole after the text is named as what
    // it is, not read as a job of no line or of 2 GiB of NUL bytes.
    if (const std::string why = LTCX_Text_Files::Refusal(Trim_Right(v.input_name), true); !why.empty()) {
        Fatal(s, " => " + why + " ");
        return 1;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(v.output_name));
    if (!out) {
        Fatal(s, " => The results file " + v.output_name + " cannot be written: " + out.Error() + " ");
        return 2;
    }
    s.sup = &out.Stream();
    struct Reset {
        Supercell_State& s;
        ~Reset() { s.sup = nullptr; }
    } reset{s};

    const std::clock_t start = std::clock();
    if (!input_data(s, in)) return 1;
    bool go_on = true;
    if (v.Kvt == 0) go_on = superlattice(s);
    else if (v.Kvt == 1) vectrix(s);
    else mess(s, " => Invalid KV parameter!");

    auto commit = [&] {
        s.sup = nullptr;
        if (out.Commit()) return true;
        Fatal(s, " => The results file " + v.output_name + " cannot be written: " + out.Error() + " ");
        return false;
    };
    if (!go_on) {  // the search ended the run after its messages
        if (!commit()) return 2;
        Fatal(s, " => No solution ");
        return 0;
    }

    const double secs = double(std::clock() - start) / CLOCKS_PER_SEC;
    const double mins = secs / 60.0, hours = mins / 60.0;
    // The time block once: shown twice, it only repeated itself.
    mess(s, "                  Total CPU-Time");
    mess(s, "             CPU-seconds: " + Fmt_F(secs, 14, 2));
    mess(s, "             CPU-minutes: " + Fmt_F(mins, 14, 2));
    mess(s, "             CPU-hours  : " + Fmt_F(hours, 14, 2));
    mess(s, "");
    if (!commit()) return 2;
    s.window_module.message = " ==> Results stored in the " + Trim_Right(v.output_name) + " file";
    mess(s, Trim_Right(s.window_module.message) + " ... press <enter> to close");
    Wait_Enter(s);
    return 0;
}

}  // namespace Supercell

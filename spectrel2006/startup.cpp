// Start-up: configuration, folders, recent files, the command line, the
// order of the main routine and the message loop.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/analysis/hkl_gen.hpp"
#include "spectrel2006/analysis/quick_view.hpp"
#include "ui/settings_home.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;

namespace {


// A missing path or a failed lookup comes back as false through the error code, so callers need no
// exception handling. A link to a regular file counts as a file.
bool Is_File(const std::string& p) {
    std::error_code ec;
    return fs::is_regular_file(LTCX_Files::To_Path(p), ec);
}

// Gives an empty string instead of throwing when the working folder cannot be read.
std::string Current_Dir() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

// The working folder belongs to the whole process, so each call changes what later relative paths
// mean. Code that needs the folder of the start must go back to Start_Dir first, as
// Open_Command_Line_File does.
void Change_Dir(const std::string& d) {
    std::error_code ec;
    fs::current_path(LTCX_Files::To_Path(d), ec);  // a folder that has gone leaves the program where it is
}

// A line whole: the lines read here name folders and files.
bool Get_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    // Files written with CR LF ends leave a CR here, which would otherwise become part of a folder
    // or file name. Only one is taken off.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The recent-file list is the user's, kept with the other settings; only
// without a settings folder does it stay in the folder of the start.
std::string Recent_List_Path(const Config& c) {
    // Load_Recent_Files and Save_Recent_Files both get their path here, so they always agree on
    // the place. An empty result tells them to do nothing.
    const std::string settings = Trim_Right(c.Settings_Folder);
    std::error_code ec;
    const bool there = !Trim(settings).empty() && fs::is_directory(LTCX_Files::To_Path(settings), ec);
    if (!there && c.OS_Tag != "WIND") return {};  // ---- no home: no list
    return (there ? settings : c.Start_Dir) + c.Sep + c.Recent_List_File;
}

}  // namespace

Environment Environment::From_Process() {
    Environment e;
    // getenv gives null for an unset variable, and building a string from null is undefined. Left
    // unset, korvel makes Init_Directories leave Suite_Folder empty.
    if (const char* k = std::getenv("KORVEL")) e.korvel = k;
    e.home = LTCX_UI::Settings_Home();  // ---- none without a home from the root
#if defined(_WIN32)
    e.system = "windows";
#elif defined(__APPLE__)
    e.system = "mac";
#elif defined(__linux__)
    e.system = "linux";
#else
    e.system = "other";
#endif
    return e;
}

// Turns s.env.system into the names, separators and program commands of the platform. It must run
// after the environment is filled in and before Init_Directories, which relies on OS_Tag and Sep.
// On failure it sets Exit_Requested, which Start_Spectrel2006 tests right after the call.
void init_configure(Kit& kit, S_State& s) {
    Config& c = s.config;
    Preferences& p = s.prefs;
    c.Prog_Name = "Spectrel-2006";
    c.Prog_Version = "Version: 0.50";
    c.Prog_Date = "June 2013";
    c.Prog_Line1 = "a Powder Diffraction graphic tool";
    c.Prog_Line2 = "for Windows, Linux and MacOS";
    p.Win_Width = 800;
    p.Win_Height = 500;
    // Three values packed one byte each, lowest first: 130, 200 and 130 give 130 + 51200 + 8519680
    // = 8571010. The text colour below uses the highest byte only.
    p.Win_Back_Colour = 130 + 256L * 200 + 65536L * 130;
    p.Win_Text_Colour = 65536L * 255;
    p.Win_Flag = true;
    const std::string& sys = s.env.system;
    c.OS_Tag = sys == "windows" ? "WIND" : sys == "linux" ? "LINU" : sys == "mac" ? "MACO" : "UNKN";
    c.Line_End = "\r\n";
    if (c.OS_Tag == "UNKN") {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Fault: Unknown Operating System ");
        s.Exit_Requested = true;
        return;
    }
    const bool win = c.OS_Tag == "WIND", mac = c.OS_Tag == "MACO";
    c.Sep = win ? "\\" : "/";
    c.Text_Editor = win ? "notepad.exe" : mac ? "bbedit" : "gedit";
    c.Web_Browser = win ? "C:\\Program Files\\Internet Explorer\\iexplore.exe" : mac ? "open -a firefox" : "firefox";
    c.PDF_Reader = win ? "" : mac ? "open -a acroread" : "acroread";
    c.CIF_Viewer.clear();
    c.PS_Viewer.clear();
    c.Compression_Program = win ? "7zFM " : mac ? "" : "gzip";
    c.File_Manager = win ? "explorer.exe" : mac ? "open ." : "gnome-open";
    c.Terminal = win ? "cmd.exe" : "xterm";
    c.Console_Prefix = win ? "cmd /t:0e /c" : "xterm -e";
    // The suite's programs: without ".exe" and without the leading "w" of
    // the three outside programs away from Windows.
    auto exe = [&](std::string name, bool outside_w = false) {
        // exe("wkv2k", true) gives "wkv2k.exe" on Windows and "kv2k" elsewhere; exe("tabrell")
        // gives "tabrell.exe" and "tabrell". The flag drops the first character whatever it is, so
        // pass it only for names that begin with the extra "w".
        if (win) return name + ".exe";
        return outside_w ? name.substr(1) : name;
    };
    c.Korvel_Exe = exe("wkv2k", true);
    c.Tabrell_Exe = exe("tabrell");
    c.Vistaro_Exe = exe("vistaro");
    c.GValdris_Exe = exe("gvaldris");
    c.GIrvenna_Exe = exe("girvenna");
    c.Jorren_Exe = exe("jorren");
    c.Dicvol_Exe = exe("wdicvol06", true);
    c.Vectrix_Exe = exe("vectrix");
    c.Treor_Exe = exe("wtreor90", true);
    c.Numfetch_Exe = "Numfetch";
    c.Ito_Exe = exe("wito15", true);
    c.Pairwell_Exe = "Pairwell";
    s.plot.Clipboard_Open = false;
    // Must be recorded before Init_Directories, which may move the program to the last data
    // folder.
    c.Start_Dir = Current_Dir();
    c.Recent_List_File = "spectrel.mlf";
    // "-" marks an unused slot. Update_Recent_Files tests for exactly this text, so the two must
    // change together.
    c.Recent_File.fill("-");
    const std::size_t dot = c.Prog_Version.rfind('.');
    // The name built below needs one character before the last dot and two after it. In "Version:
    // 0.50" the dot is at 10 and the size is 13, so 10 + 2 still lies inside the text.
    if (dot == std::string::npos || dot == 0 || dot + 2 >= c.Prog_Version.size()) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages,
                                                 "Fault: /spxg_initialize/init_configure/03 bad setfilename");
        s.Exit_Requested = true;
        return;
    }
    // "Version: 0.50" gives "0" and "50", hence "sprl050.set". A new version number therefore
    // makes the program look for a different preferences file.
    c.Pref_File = "sprl" + c.Prog_Version.substr(dot - 1, 1) + c.Prog_Version.substr(dot + 1, 2) + ".set";
}

void Init_Directories(S_State& s) {
    Config& c = s.config;
    c.Suite_Folder.clear();
    if (s.env.korvel) {
        std::error_code ec;
        // A variable that names something other than an existing folder is ignored, which leaves
        // Suite_Folder empty.
        if (fs::is_directory(*s.env.korvel, ec)) c.Suite_Folder = *s.env.korvel;
    }
    if (c.OS_Tag == "WIND") {
        c.Settings_Folder = c.Suite_Folder;
    } else {
        // Without a home, no settings folder: nothing read or written there
        // (never a .kvs of the root or of the folder of the start).
        c.Settings_Folder.clear();
        if (s.env.home) {
            c.Settings_Folder = *s.env.home + c.Sep + ".kvs";
            std::error_code ec;
            // A failure to create the folder is not reported here; the checks for files below then
            // find nothing.
            fs::create_directories(LTCX_Files::To_Path(c.Settings_Folder), ec);
        } else {
            LTCX_UI::Tell_No_Home("spectrel-2006");
        }
    }
    c.Last_Directory.clear();
    c.Last_Korvel_File.clear();
    c.Run_Korvel_Path.clear();
    c.Last_Data_File.clear();
    // Without a suite folder the three settings files below are not read, and the last folder and
    // file stay empty. Settings_Folder may still be set, and the recent-file list uses it.
    if (Trim(c.Suite_Folder).empty()) return;
    for (std::string* f : {&c.Suite_Folder, &c.Settings_Folder}) {
        *f = Trim_Right(*f);
        // Later code joins with Sep, so one separator at the end is removed: "/opt/suite/" becomes
        // "/opt/suite". The size test keeps a bare "/" from turning into an empty name.
        if (f->size() > 1 && f->compare(f->size() - c.Sep.size(), c.Sep.size(), c.Sep) == 0) f->pop_back();
    }
    if (Trim(c.Settings_Folder).empty()) return;  // ---- no home: no folder of the user's settings
    const std::string tkr = c.Settings_Folder + c.Sep + "tkr.set";
    const std::string dir_file = c.Settings_Folder + c.Sep + "spectrel.dir";
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present and reaches Settings_Text. When tkr.set is present, spectrel.dir is not consulted,
    // even if no LASTD line turns up.
    if (fs::exists(fs::symlink_status(LTCX_Files::To_Path(tkr)))) {
        const std::optional<std::string> text = LTCX_UI::Settings_Text("spectrel-2006", LTCX_Files::To_Path(tkr));
        // Leaves the whole routine, so korvel.dir is not read either.
        if (!text) return;
        std::istringstream in(*text);
        std::string line;
        while (Get_Line(in, line)) {
            line = Trim(line);
            if (line.empty() || line[0] == '!') continue;
            // Only the first five characters are compared, in upper case: "LastDir = /data/x"
            // matches LASTD and yields "/data/x". The first match ends the search; a match without
            // "=" leaves the folder empty.
            std::string key = line.substr(0, 5);
            std::transform(key.begin(), key.end(), key.begin(), [](char ch) { return LTCX_Ascii::Upper(ch); });
            if (key != "LASTD") continue;
            const std::size_t eq = line.find('=');
            c.Last_Directory = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
            // On Windows this also decides where Read_Start_Preferences looks for the local
            // preferences file, since that starts from the working folder.
            if (!c.Last_Directory.empty()) Change_Dir(c.Last_Directory);
            break;
        }
    } else if (fs::exists(fs::symlink_status(LTCX_Files::To_Path(dir_file)))) {
        const std::optional<std::string> text = LTCX_UI::Settings_Text("spectrel-2006", LTCX_Files::To_Path(dir_file));
        if (!text) return;
        std::istringstream in(*text);
        std::string line;
        if (Get_Line(in, line)) c.Last_Directory = Trim_Right(line);
        if (!Trim(c.Last_Directory).empty()) Change_Dir(c.Last_Directory);
    }
    const std::string kdir = c.Settings_Folder + c.Sep + "korvel.dir";
    if (fs::exists(fs::symlink_status(LTCX_Files::To_Path(kdir)))) {
        const std::optional<std::string> text = LTCX_UI::Settings_Text("spectrel-2006", LTCX_Files::To_Path(kdir));
        if (!text) return;
        std::istringstream in(*text);
        std::string l1, l2;
        if (!Get_Line(in, l1)) return;
        if (!Get_Line(in, l2) || Trim(l2).empty()) {
            c.Last_Korvel_File.clear();
        } else if (l2.find(c.Sep) != std::string::npos) {
            c.Last_Korvel_File = Trim_Right(l2);
        } else {
            c.Last_Korvel_File = Trim(l1) + Trim(l2);
        }
    }
}

void Load_Recent_Files(S_State& s) {
    Config& c = s.config;
    const std::string path = Recent_List_Path(c);
    if (path.empty()) return;
    std::ifstream in(LTCX_Files::To_Path(path));
    if (!in) return;
    std::string line;
    for (std::string& entry : c.Recent_File) {
        // A list shorter than the array leaves the remaining slots as init_configure filled them,
        // with "-".
        if (!Get_Line(in, line)) break;
        entry = Trim_Right(line);
    }
}

void Save_Recent_Files(const S_State& s) {
    const Config& c = s.config;
    const std::string path = Recent_List_Path(c);
    if (path.empty()) return;
    LTCX_Files::Output_File file(LTCX_Files::To_Path(path));
    if (!file) return;
    // One entry per line in slot order, unused "-" slots included, which is the layout
    // Load_Recent_Files expects.
    for (const std::string& entry : c.Recent_File) file.Stream() << Trim_Right(entry) << '\n';
    file.Commit();
}

void Update_Recent_Files(Kit& kit, const S_State& s) {
    // The command numbers are not consecutive, so the table ties each slot to its menu entry: slot
    // 0 to 40038, slot 1 to 40067.
    static constexpr int ids[5] = {40038, 40067, 40068, 40069, 40070};
    for (int k = 0; k < 5; ++k) {
        const std::string& e = s.config.Recent_File[k];
        const std::string head = std::to_string(k + 1) + ". ";
        if (e == "-") {
            kit.Set_Menu_Text(ids[k], head + "<Empty>");
            kit.Set_Menu_Enabled(ids[k], false);
        } else {
            kit.Set_Menu_Text(ids[k], head + LTCX_UI::Menu_Text_As_Is(e));  // a path's '&' shown as it is
            kit.Set_Menu_Enabled(ids[k], true);
        }
    }
}

// Changes only the list in memory; the menu and the file follow when Update_Recent_Files and
// Save_Recent_Files are called.
void Add_Recent_File(S_State& s, std::string_view file) {
    auto& r = s.config.Recent_File;
    const std::string f = Trim(file);
    if (r[0] == f) return;
    for (std::size_t k = 1; k < r.size(); ++k)
        if (r[k] == f) {
            // A known file trades places with the first one and the others stay put: A, B, C with
            // C added becomes C, B, A.
            std::swap(r[0], r[k]);
            return;
        }
    // Runs from the end so that each entry is copied before it is overwritten. The last entry
    // drops out.
    for (std::size_t k = r.size() - 1; k > 0; --k) r[k] = r[k - 1];
    r[0] = f;
}

std::string Command_Line_File(std::string_view arg) {
    std::string a(arg);
    // Quotes become blanks, which Trim then removes, so blanks inside the name survive: "my
    // run.dat" in quotes gives my run.dat. At most one quote goes at each end.
    if (!a.empty() && a.front() == '"') a.front() = ' ';
    const std::size_t last = a.find_last_not_of(' ');
    // An argument that is a lone quote is all blanks by now, so there is no last character to look
    // at; the result is empty.
    if (last != std::string::npos && a[last] == '"') a[last] = ' ';
    return Trim(a);
}

void Command_Line_Size(std::span<const std::string> args, const Preferences& p, int& width, int& height) {
    width = p.Win_Width;
    height = p.Win_Height;
    // The size counts only when both numbers are given, after the file name; otherwise the
    // preferences stand.
    if (args.size() < 3) return;
    auto read = [](const std::string& text, int& v) {
        const std::string t = Trim(text);
        int x = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
        // The whole text must be a number that fits an int. "800x" or an overflowing value leaves
        // the preference in place, and width and height are judged separately.
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) v = x;
    };
    read(args[1], width);
    read(args[2], height);
}

namespace {

void Read_Start_Preferences(S_State& s) {
    const Config& c = s.config;
    int ierr = 0;
    std::string msg;
    auto read = [&](const std::string& path, bool local) {
        Read_Preferences(s, path, ierr, msg, local);
        if (ierr != 0) {
            // A failed read may have changed some values already, so the whole record goes back to
            // the defaults. That also discards what an earlier file set.
            Set_Default_Preferences(s.prefs);
            s.Pref_Error = true;
            s.Pref_Error_Message = msg;
        }
    };
    if (c.OS_Tag == "WIND") {
        const std::string local = Current_Dir() + c.Sep + c.Pref_File;
        const std::string global = Trim_Right(c.Suite_Folder) + c.Sep + c.Pref_File;
        const bool has_local = Is_File(local), has_global = Is_File(global);
        // Tells whether a file exists, not whether it reads. Start_Spectrel2006 uses the
        // difference to choose between its warning and its error box.
        s.Pref_Found = has_local || has_global;
        // The commands come from the user's own file only; a file beside
        // the data sets the look on top of it.
        if (has_global) read(global, false);
        // Skipped after a failed global read, so the defaults stay whole, and skipped when both
        // names are the same path, so one file is not read twice.
        if (has_local && !s.Pref_Error && LTCX_Files::To_Path(local) != LTCX_Files::To_Path(global)) read(local, true);
    } else {
        const std::string global = s.env.home ? *s.env.home + c.Sep + ".kvs" + c.Sep + c.Pref_File : std::string();
        s.Pref_Found = !global.empty() && Is_File(global);
        if (s.Pref_Found) read(global, false);
    }
}

void Open_Command_Line_File(Kit& kit, S_State& s) {
    Config& c = s.config;
    if (Trim(c.Cmd_File).empty()) return;
    // A relative name on the command line is meant from the folder of the start, but
    // Init_Directories may have moved elsewhere.
    Change_Dir(c.Start_Dir);
    // The extension of the file's own name, so that a "." in a folder name
    // is not taken for one.
    const std::string name = fs::path(LTCX_Files::To_Path(c.Cmd_File)).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        LTCX_UI::Message_Box box{"ERROR: Unkown Data File format", "Spectrel-2006"};
        kit.Show_Message_Box(box);
        return;
    }
    // Six characters are enough, as the longest extension known here has five: "Run1.XRDML" gives
    // "xrdml", while a longer ending cut to six still matches none.
    std::string ext = name.substr(dot + 1, 6);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char ch) { return LTCX_Ascii::Lower(ch); });
    if (ext == "prf" || ext == "qtf") {
        Open_Prf_File(kit, s, c.Cmd_File);
        Plot_ReMake(kit, s);
    } else if (ext == "dat" || ext == "xys" || ext == "xy" || ext == "uxd" || ext == "xrdml" || ext == "csv" ||
               ext == "xye" || ext == "udf") {
        Open_Data_Files(kit, s, std::vector<std::string>{c.Cmd_File});
        Plot_ReMake(kit, s);
    }
}

}  // namespace

// The order matters: configuration gives the separators and file names, the folders tell where
// preferences lie, and the preferences give the window its size. Message boxes about preferences
// wait until the main window is open.
bool Start_Spectrel2006(Kit& kit, std::span<const std::string> args, S_State& s) {
    if (!args.empty()) s.config.Cmd_File = Command_Line_File(args[0]);
    init_configure(kit, s);
    if (s.Exit_Requested) return false;
    Init_Directories(s);
    // Set before any file is read, so the defaults hold when no preferences file is found.
    Set_Default_Preferences(s.prefs);
    Read_Start_Preferences(s);
    int width = 0, height = 0;
    Command_Line_Size(args, s.prefs, width, height);
    s.config.Cmd_Size = args.size() >= 3 ? args[1] + " " + args[2] : std::string();

    LTCX_UI::Main_Window_Spec spec;
    // Gives "Spectrel-2006 Version: 0.50-2012".
    spec.title = Trim(s.config.Prog_Name) + " " + Trim(s.config.Prog_Version) + "-2012";
    spec.width = width;
    spec.height = height;
    spec.menu = Main_Menu();
    kit.Open_Main_Window(spec);
    kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, Toolbar_Resource(30101));
    const int widths[] = {4500, 1500, 1500, 1500, 0};
    kit.Set_Status_Parts(widths);
    for (int id : {40140, 40221, 40216, 40217, 40218, 40219}) kit.Set_Menu_Enabled(id, false);

    // Must come before Update_Recent_Files, which would otherwise label the menu from the unused
    // slots.
    Load_Recent_Files(s);
    Update_Recent_Files(kit, s);
    if (!s.Pref_Found) {
        kit.Show_Message_Box({"WARNING: No preferences file.\nDefault preferences will be used\n"
                              "Go to <Options> menu, click on <Preferences>\nand then on <Save global preferences>",
                              "Loading preferences file"});
    } else if (s.Pref_Error) {
        kit.Show_Message_Box({"ERROR: loading preferences file.\n" + Trim(s.Pref_Error_Message) +
                                  "\nDefault preferences will be used",
                              "Loading preferences file"});
    }
    Plot_Empty_Window(kit, s);
    Close_All_Profiles(kit, s);
    Set_Mode_None(kit, s);
    Plot_Empty_Window(kit, s);
    kit.Select_Window(LTCX_UI::Main_Window);
    // Comes last, once the window, the menu states and the empty plot are in place, because it may
    // open a profile and draw it.
    Open_Command_Line_File(kit, s);
    return true;
}

int Run_Spectrel2006(Kit& kit, std::span<const std::string> args, S_State& s) {
    // Exit code 1 means start-up stopped; a normal end of the loop gives 0. The loop tests
    // Exit_Requested before it waits, so an exit asked for during start-up does not wait for a
    // message.
    if (!Start_Spectrel2006(kit, args, s)) return 1;
    while (!s.Exit_Requested) Dispatch_Any_Message(kit, s, kit.Wait_Any_Message(LTCX_UI::Wait_Forever));
    return 0;
}

// The windows' messages and those of the form shown beside the main
// window (dialog 156); other forms' messages are their own loops'.
void Dispatch_Any_Message(Kit& kit, S_State& s, const LTCX_UI::Any_Message& any) {
    if (any.source == LTCX_UI::Any_Source::Window) {
        // The handlers read the message from s.Msg, so it must be stored before Dispatch_Message
        // runs.
        s.Msg = any.window;
        Dispatch_Message(kit, s);
    } else if (any.source == LTCX_UI::Any_Source::Form && s.plot.HKLGen_On && any.form.form == 156) {
        Ihand_HKLGen(kit, s, any.form);
    }
}

void Dispatch_Message(Kit& kit, S_State& s) {
    s.Cur_Win = s.Msg.window;
    // The Info Window closes by its close box and Esc, as every window does.
    if (s.Msg.type == LTCX_UI::Message_Type::Close_Request &&
        LTCX_Message_Windows::Info_Window_Closed(kit, s.messages, s.Cur_Win))
        return;
    if (s.Cur_Win == LTCX_UI::Main_Window) Ihand_WinRoot(kit, s);
    // Once the main window's handler has asked for an exit, the handlers below must not run.
    if (s.Exit_Requested) return;
    // The open flag is tested along with the window number, so a number left from a closed window
    // does not match. The clipboard test below works the same way.
    if (s.plot.QuickView_Open && s.Cur_Win == s.config.QuickView_Win) Ihand_WinQVPrf(kit, s);
    if (s.Cur_Win == s.config.Editor_Win) Ihand_ChildWindow(kit, s);
    if (s.plot.Clipboard_Open && s.Cur_Win == s.plot.Clipboard_Win) Ihand_Clipboard(kit, s);
}

int SPECTREL2006_MAIN(Kit& kit, std::span<const std::string> args) {
    auto s = std::make_unique<S_State>();
    // The process environment is read here and handed over in the state, so Run_Spectrel2006 works
    // with whatever environment its caller has filled in.
    s->env = Environment::From_Process();
    return Run_Spectrel2006(kit, args, *s);
}

}  // namespace Spectrel2006

// Data files through the library's pattern readers, lists of them (buffer
// files), and the opening of a known file by its extension.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "spectrel2006/analysis/dialog_forms.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/string_utilities.hpp"
#include "math/ascii.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Diffraction_Patterns::ERR_Patterns;
using LTCX_Diffraction_Patterns::ERR_Patterns_Mess;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

// One line of the format dialog: the radio button's id, its text, and the keyword handed to the
// pattern reader.
struct Format_Row {
    int button;
    const char* label;
    const char* keyword;
};
// The position in this table, counted from 1, is the number kept in s.io.Data_Format. Button 1601
// stands twelfth and is format 12, whatever instrument number its label shows. Moving a row
// changes the meaning of the constants below and of the numbers returned by Format_By_Extension.
constexpr std::array<Format_Row, Data_Format_Count> Formats{{
    {1002, "Free Format (Inst. 0)", "FreeFormat"},
    {1003, "VR2, VR0 (Inst. 3)", "VR2"},
    {1004, "NLS (Inst. 4)", "NLS"},
    {1005, "TZ5, NewVR2, VR0 (Inst. 5)", "TZ5"},
    {1006, "VR3, TZ1, TZ7 (Inst. 6)", "VR1"},
    {1007, "Old: VR1 (Inst. 1)", "VR1OLD"},
    {1008, "DMC, HRPT PSI (Inst.8)", "DMC"},
    {1009, "SOCABIM (Inst. 9)", "SOCABIM"},
    {1010, "XYSIGMA (Inst. 10)", "XYSIGMA"},
    {1011, "GSAS (CW)", "GSAS"},
    {1599, "GSAS (TOF)  (Inst. 12)", "GSASTOF"},
    {1601, "PANALYTICAL (Inst. 13)", "PANALYTICAL"},
    {1600, "Variable Time (Inst. 11)", "TIMEVARIABLE"},
    {1602, "ISIS (Inst. 14)", "ISIS"},
    {1603, "CIF - File", "CIF"},
}};
// Positions in Formats: ISIS is the 14th row and CIF the 15th. They have to follow if the table is
// reordered.
constexpr int Multi_Bank_Format = 14, Cif_Format = 15;

std::string Upper(std::string_view t) {
    std::string u(t);
    std::transform(u.begin(), u.end(), u.begin(), [](char c) { return LTCX_Ascii::Upper(c); });
    return u;
}

// A refused profile's message, unless the user cancelled.
void Show_Refusal(Kit& kit, S_State& s, const std::string& msg) {
    // The two cancel texts are compared before trimming, so they must match exactly to stay
    // silent.
    if (msg != "Cancelled" && msg != "Load profile cancelled") Show_Error_Message(kit, s.messages, Trim(msg));
}

// The slot given back: blank, so no half-read record stays behind.
void Give_Back(S_State& s, int slot) {
    // Slots count from 1 and the style arrays from 0. Since the profile count is set to slot - 1,
    // the slot given back must be the last one in use; giving back an earlier one would also drop
    // the profiles after it.
    Init_Profile_Data(s.store.Data(slot));
    Init_Profile_Info(s.store.Info(slot));
    s.store.Profile_Calc_Style[std::size_t(slot - 1)] = 0;
    s.store.Profile_Diff_Style[std::size_t(slot - 1)] = 0;
    s.store.nperfiles = slot - 1;
}

// The checks every read pattern passes; "" when good.
std::string Check_Pattern(const Diffraction_Pattern& pd, const std::string& name, bool bank) {
    // Written as a negated less-than so that a NaN limit is refused as well as equal or reversed
    // ones.
    if (!(pd.x_min < pd.x_max)) return "ERROR Opening file: " + name + "\rxmin value >= xmax value";
    // This test has to come before the next one, which reads x[npts - 1] and needs npts to be at
    // least 1.
    if (pd.npts < 1) return (bank ? "ERROR in file: " : "ERROR Opening file: ") + name + "\rnpts<1";
    // The length is tested before the elements are read, since a reader may leave fewer values
    // than npts announces. Only the first and last x are compared, not the order of the points
    // between them.
    if (pd.x.size() < std::size_t(pd.npts) || !(pd.x[0] < pd.x[std::size_t(pd.npts - 1)]))
        return "ERROR Opening file: " + name + "\rx(1)>=x(npts)";
    return {};
}

// Slot `n` holds a good pattern: its record completed and admitted.
bool Admit_Data_Profile(Kit& kit, S_State& s, int n, const std::string& dir, const std::string& name,
                        const std::string& kind, std::string_view keyword) {
    Profile_Store& st = s.store;
    Diffraction_Pattern& pd = st.Data(n);
    // Check_Pattern has already refused arrays shorter than npts, so a different size here means
    // surplus elements.
    if (pd.x.size() != std::size_t(pd.npts)) Copy_Profile_Arrays(pd);
    Profile_Info& pi = st.Info(n);
    Init_Profile_Info(pi);
    pi.file_name = name;
    pi.file_dir = dir;
    std::string k = kind;
    // The kind is padded to ten characters before the keyword is added, as in 'DATA      XYSIGMA'.
    // Save_Buffer_File cuts out those first ten characters to recognise data profiles, so the
    // width must stay the same in both places.
    k.resize(10, ' ');
    pi.profile_kind = Trim_Right(k + std::string(keyword));
    pi.refl_code.clear();
    pi.refl_phase.clear();
    pi.refl_pos.clear();
    pi.refl_label.clear();
    // The recent-file list is touched after admission, so a refused profile does not appear there.
    // On refusal Admit_Slot has already reported the reason and given the slot back.
    if (!Admit_Slot(kit, s, n)) return false;
    Add_Recent_File(s, (fs::path(dir) / name).string());
    Update_Recent_Files(kit, s);
    return true;
}

// An XY-sigma file's first line is its title, whatever it holds: when it
// reads as a point (x y) the user is told that it was not read as one, in
// the Info Window, so a file without a title does not lose its first point
// in silence.
void Tell_Title_Line_Read(Kit& kit, S_State& s, const std::string& path, const std::string& name) {
    // The file is opened a second time, in binary, to see the raw first line; a UTF-8 byte order
    // mark and a carriage return are then removed by hand.
    std::ifstream in(LTCX_Files::To_Path(path), std::ios::binary);
    std::string line;
    if (!LTCX_Lines::Get_Line(in, line)) return;
    if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    float x = 0, y = 0;
    // Silent for a line starting with XYDATA and for one that does not begin with two readable
    // numbers. A first line '10.0 250' is reported, 'Sample A' is not.
    if (Trim(line).starts_with("XYDATA") || !LTCX_Lines::Text_List(line).Read(x, y)) return;
    LTCX_Message_Windows::Write_Info_Window(
        kit, s.messages,
        " => Line 1 of " + name + " is the title of an XY-sigma file: \"" + Trim(line) +
            "\" is not read as a point (the points start on the line after the title)");
}

// One file of a single pattern into the next slot; false when it was
// refused (reported).
void Read_One(Kit& kit, S_State& s, const std::string& dir, const std::string& name) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles + 1;
    // The slot is claimed before reading, so every refusal below has to pass through Give_Back, or
    // the count would include a profile that was not loaded.
    st.nperfiles = n;
    Diffraction_Pattern& pd = st.Data(n);
    Init_Profile_Data(pd);
    const std::string_view keyword = Data_Format_Keyword(s.io.Data_Format);
    LTCX_Diffraction_Patterns::Read_Pattern((fs::path(dir) / name).string(), pd, keyword);
    // The reader reports failure through the shared ERR_Patterns flag and its message, so these
    // are looked at right after the call; Check_Pattern is reached only when the flag is clear.
    std::string why;
    if (ERR_Patterns)
        why = "ERROR in file: " + name + "\r" + Trim(ERR_Patterns_Mess);
    else
        why = Check_Pattern(pd, name, false);
    if (!why.empty()) {
        Show_Error_Message(kit, s.messages, why);
        Give_Back(s, n);
        return;
    }
    std::string kind = "DATA";
    if (n <= 20) {
        double sum = 0;
        // Adds up at most nine calculated values, from the second to the tenth, to see whether the
        // file brought a calculated curve. An empty ycalc gives 0 and the profile stays DATA.
        // Slots after the 20th are not tested and are treated as plain data.
        for (std::size_t i = 1; i < std::min<std::size_t>(10, pd.ycalc.size()); ++i) sum += pd.ycalc[i];
        if (sum > 0.0001) {
            kind = "RIETV";
            st.Profile_Calc_Style[std::size_t(n - 1)] = 1;
            if (s.io.Data_Format == Cif_Format) st.Profile_Diff_Style[std::size_t(n - 1)] = 1;
        }
    }
    // The title notice waits for admission, so a refused file does not get a second message.
    if (Admit_Data_Profile(kit, s, n, dir, name, kind, keyword) && keyword == "XYSIGMA")
        Tell_Title_Line_Read(kit, s, (fs::path(dir) / name).string(), name);
}

// The banks of one multi-bank file, each a profile: as many as the store
// has room for (a file with more is refused, naming both numbers).
void Read_Banks(Kit& kit, S_State& s, const std::string& dir, const std::string& name) {
    Profile_Store& st = s.store;
    int nb = Max_Profiles - st.nperfiles;
    // The size is held at 0 or more, because a negative number converted to size_t would ask for
    // an enormous vector.
    std::vector<Diffraction_Pattern> banks(std::size_t(std::max(nb, 0)));
    LTCX_Diffraction_Patterns::Read_Multiple_Patterns((fs::path(dir) / name).string(), banks, nb, "ISIS");
    if (ERR_Patterns) {
        Show_Error_Message(kit, s.messages, "ERROR in file: " + name + "\r" + Trim(ERR_Patterns_Mess));
        return;
    }
    // The loop is bounded by the vector as well as by nb, so the index stays valid whatever count
    // nb holds after the call.
    for (int b = 0; b < std::min(nb, int(banks.size())); ++b) {
        const int n = st.nperfiles + 1;
        st.nperfiles = n;
        Diffraction_Pattern& pd = st.Data(n);
        pd = std::move(banks[std::size_t(b)]);
        pd.file_name = name;
        const std::string why = Check_Pattern(pd, name, true);
        if (!why.empty()) {
            Show_Error_Message(kit, s.messages, why);
            Give_Back(s, n);
            // One bad bank does not end the file. Give_Back has lowered the count, so the next
            // bank takes the same slot: with 3 profiles loaded, a refused bank in slot 4 is
            // followed by another try in slot 4.
            continue;
        }
        Admit_Data_Profile(kit, s, n, dir, name, "DATA", "ISIS");
    }
}

// Slots the load could leave trimmed, and Profiles_Uniform.
void End_Of_Load(S_State& s, int at_entry) {
    Profile_Store& st = s.store;
    // Does nothing when no profile was added. Otherwise the arrays of the last profile are
    // released according to its place, with the same limit of 20 that Read_One uses for calculated
    // curves.
    if (st.nperfiles > at_entry)
        LTCX_Diffraction_Patterns::Release_Pattern_Arrays(st.Data(st.nperfiles), st.nperfiles > 20 ? "DATA" : "RIETV");
    // True only when the store was empty before the load and now holds several profiles: 0 to 3
    // gives true, while 2 to 5 and 0 to 1 give false.
    st.Profiles_Uniform = at_entry == 0 && st.nperfiles > 1;
}

}  // namespace

// Shared by the data, multi-bank and buffer loaders. The slot must be the last one claimed,
// because a refusal hands it to Give_Back, which sets the profile count from it.
bool Admit_Slot(Kit& kit, S_State& s, int slot) {
    bool err = true;
    std::string msg;
    Add_Profile(kit, s, s.store.Data(slot), s.store.Info(slot), err, msg);
    if (err) {
        Show_Refusal(kit, s, msg);
        Give_Back(s, slot);
        return false;
    }
    s.store.Profile_Shown[std::size_t(slot - 1)] = 1;
    return true;
}

std::string_view Data_Format_Keyword(int format) {
    // A number outside the table falls back to the first row, so the reader still gets a valid
    // keyword, FreeFormat.
    if (format < 1 || format > Data_Format_Count) return Formats[0].keyword;
    return Formats[std::size_t(format - 1)].keyword;
}

// Expects the extension with its dot, in any case, and returns a position in Formats. The result 0
// means the extension does not settle the format, as for .dat, and Open_Data_Files then asks the
// user.
int Format_By_Extension(std::string_view extension) {
    const std::string e = Upper(extension);
    if (e == ".CSV" || e == ".UDF" || e == ".JCP" || e == ".XRDML") return 12;
    if (e == ".XY" || e == ".XYS" || e == ".XYE") return 9;
    if (e == ".UXD") return 8;
    if (e == ".SIM" || e == ".MDI") return 1;
    if (e == ".CIF") return 15;
    return 0;
}

bool Data_Format_Dialog(Kit& kit, S_State& s) {
    using LTCX_UI::Form_Control_Kind;
    LTCX_UI::Form_Template t;
    t.id = 104;
    t.caption = "Format of the data file";
    t.width = 200;
    t.height = 300;
    t.controls.push_back(Form_Ctl(1001, Form_Control_Kind::Group_Box, "Format of data file:", 5, 5, 130, 280));
    int y = 18;
    // The buttons follow the table, 16 units apart: the first at height 18, the fifteenth at 242,
    // still inside the group box.
    for (const Format_Row& r : Formats) {
        t.controls.push_back(Form_Ctl(r.button, Form_Control_Kind::Radio_Button, r.label, 10, y, 120, 10));
        y += 16;
    }
    t.controls.push_back(Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 145, 10, 50, 14));
    t.controls.push_back(Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 145, 30, 50, 14));
    kit.Form_Load(t);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    bool ok = false;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        // Changes of the radio buttons are passed over here; the choice is read once, after OK.
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        if (m.value1 == 1 || m.value1 == 2) {
            ok = m.value1 == 1;
            break;
        }
    }
    if (ok) {
        kit.Form_Select(104);
        // Read before the form is unloaded. The id is looked up in the table and turned into a
        // position, so button 1599 gives format 11. An id that matches no row leaves the earlier
        // format in place.
        const int button = kit.Form_Get_Radio(Formats[0].button);
        for (std::size_t i = 0; i < Formats.size(); ++i)
            if (Formats[i].button == button) s.io.Data_Format = int(i + 1);
    }
    kit.Form_Unload();
    return ok;
}

void Open_Data_Files(Kit& kit, S_State& s, std::string_view file_list) {
    std::string list(file_list);
    while (!list.empty() && (list.back() == '\0' || list.back() == ' ')) list.pop_back();
    list = Trim(list);
    std::vector<std::string> paths;
    if (list.empty()) {
        LTCX_UI::File_Request r;
        r.title = "Select data files to open";
        r.filter = "Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;*.gsa;*.gss;"
                   "*.sim;*.mdi;*.cif|";
        const LTCX_UI::Files_Choice c = kit.Select_Open_Files(r);
        if (!c.confirmed || c.paths.empty()) return;
        paths = c.paths;
    } else if (const std::size_t nul = list.find('\0'); nul != std::string::npos) {
        // A multiple selection: the directory, then the names.
        const std::string dir = list.substr(0, nul);
        // The text 'dir NUL a.xy NUL b.xy' becomes dir/a.xy and dir/b.xy. Two NULs in a row
        // enclose an empty name, which is skipped, and the text's end closes the last name.
        std::size_t at = nul + 1;
        while (at <= list.size()) {
            std::size_t next = list.find('\0', at);
            if (next == std::string::npos) next = list.size();
            if (next > at) paths.push_back((fs::path(dir) / list.substr(at, next - at)).string());
            at = next + 1;
        }
    } else {
        paths.push_back(list);
    }
    Open_Data_Files(kit, s, paths);
}

void Open_Data_Files(Kit& kit, S_State& s, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    Profile_Store& st = s.store;
    // Remembered because End_Of_Load must know whether the store was empty and whether anything
    // was added.
    const int at_entry = st.nperfiles;
    // The extension of the last name decides the format of the whole list.
    const std::string last_name = fs::path(paths.back()).filename().string();
    const std::string last_ext = LTCX_String_Utilities::File_Extension(last_name);
    const int by_ext = last_ext.empty() ? 0 : Format_By_Extension(last_ext);
    // For a.cif followed by b.xy the last name gives format 9, and both files are read as XYSIGMA.
    // When the extension says nothing, the dialog decides, and its Cancel leaves the store as it
    // was.
    if (by_ext > 0)
        s.io.Data_Format = by_ext;
    else if (!Data_Format_Dialog(kit, s))
        return;
    // The last name first, as a multiple selection has always been read.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        fs::path p(*it);
        // A bare name is completed with the current directory, so that the profile record gets a
        // folder and the recent-file entry a full path.
        if (!p.has_parent_path()) {
            std::error_code ec;
            p = fs::current_path(ec) / p;
        }
        const std::string dir = p.parent_path().string(), name = p.filename().string();
        // Checked for every file, since a multi-bank file can use up several slots. Leaving by
        // break, not by return, lets End_Of_Load still handle the profiles already read.
        if (st.nperfiles + 1 > Max_Profiles) {
            Show_Error_Message(kit, s.messages, "The maximum number of profiles has been attained!");
            break;
        }
        if (s.io.Data_Format == Multi_Bank_Format)
            Read_Banks(kit, s, dir, name);
        else
            Read_One(kit, s, dir, name);
    }
    End_Of_Load(s, at_entry);
}

bool May_Replace(Kit& kit, const std::string& path, std::string_view title, LTCX_UI::Icon icon) {
    // What the user may not write over (another user's file or link, a pipe,
    // a folder, a read-only file) is told, not asked about.
    if (LTCX_UI::Refused_Before_Writing(kit, LTCX_Files::To_Path(path), title)) return false;
    // The error code form of exists does not throw; if the test itself fails, the file counts as
    // absent and no question is asked.
    std::error_code ec;
    if (!fs::exists(LTCX_Files::To_Path(path), ec)) return true;
    LTCX_UI::Message_Box box;
    box.text = "The file exist,\rDo you want overwrite it?";
    box.caption = std::string(title);
    box.buttons = LTCX_UI::Buttons::Yes_No;
    box.icon = icon;
    // The second button, No, is the default, so overwriting takes a deliberate choice.
    box.default_button = 2;
    return LTCX_UI::Button_Number(kit.Show_Message_Box(box)) == 1;
}

void Open_Buffer_File(Kit& kit, S_State& s, std::string_view name_in) {
    Profile_Store& st = s.store;
    const int at_entry = st.nperfiles;
    std::string name = Trim(name_in);
    if (name.empty()) {
        LTCX_UI::File_Request r;
        r.title = "Load Buffer Data File";
        r.filter = "Buffer Data File (*.buf)|*.buf|";
        const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
        if (!c.confirmed) return;
        name = Trim(c.path);
    }
    std::error_code ec;
    if (!fs::exists(LTCX_Files::To_Path(name), ec)) {
        LTCX_UI::Message_Box box;
        box.text = "File doesn't exist...";
        box.caption = "File doesn't exist";
        box.buttons = LTCX_UI::Buttons::Ok_Cancel;
        box.icon = LTCX_UI::Icon::Stop;
        box.default_button = 2;
        if (LTCX_UI::Button_Number(kit.Show_Message_Box(box)) != 1) return;
    }
    Add_Recent_File(s, name);
    Update_Recent_Files(kit, s);
    // One format is asked for and used for the whole list; the extensions of the listed files play
    // no part.
    if (!Data_Format_Dialog(kit, s)) return;
    // Listed names without a folder are looked for beside the buffer file, not in the current
    // directory.
    const std::string dir = fs::path(LTCX_Files::To_Path(name)).parent_path().string();
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) {
        Show_Error_Message(kit, s.messages, "Unable to read buffer file ");
        return;
    }
    std::string line;
    // The header: comment and title lines; the first other line is data.
    bool have_line = false;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        // A blank line within the header ends the reading with have_line still false, so the loop
        // below does not start.
        if (t.empty()) break;
        if (t.starts_with("COMMENT")) {
            // Skips the seven letters of the keyword and one separator, then keeps up to 50
            // characters. TITLE works the same way from position 6, so 'TITLE Run 5' gives 'Run
            // 5'. Both set the same title, and the later line wins.
            s.prefs.Graph2D_Title = t.size() > 8 ? t.substr(8, 50) : std::string();
        } else if (t.starts_with("TITLE")) {
            s.prefs.Graph2D_Title = t.size() > 6 ? t.substr(6, 50) : std::string();
        } else if (!t.starts_with("!") && !t.starts_with("#")) {
            // The line that ended the header is the first file name; it stays in `line` for the
            // loop below, which reads the next one at its end.
            have_line = true;
            break;
        }
    }
    const std::string_view keyword = Data_Format_Keyword(s.io.Data_Format);
    while (have_line) {
        const std::string t = Trim_Right(line);
        if (Trim(t).empty()) break;
        if (st.nperfiles >= Max_Profiles) {
            Show_Error_Message(kit, s.messages, "The maximum number of profiles has been attained!");
            return;
        }
        const int n = st.nperfiles + 1;
        st.nperfiles = n;
        // Either slash is accepted as separator, so lists written with Windows or Unix paths are
        // both split.
        const std::size_t sep = t.find_last_of("/\\");
        const std::string part = sep == std::string::npos ? std::string() : t.substr(0, sep);
        const std::string file = Trim(sep == std::string::npos ? t : t.substr(sep + 1));
        // With the buffer file in /d, the entry a.dat is read from /d/a.dat, while /x/a.dat is
        // used as it stands.
        const std::string path = Trim(part).empty() ? (fs::path(dir) / file).string() : Trim(t);
        Diffraction_Pattern& pd = st.Data(n);
        Init_Profile_Data(pd);
        // Only regular files: a device or a folder named in a list would
        // never end or never read.
        std::error_code fe;
        const bool regular = fs::is_regular_file(LTCX_Files::To_Path(path), fe);
        if (regular) LTCX_Diffraction_Patterns::Read_Pattern(path, pd, keyword);
        // The regular-file test comes first: when nothing was read, ERR_Patterns still tells of
        // some earlier read. A failure here ends the list, and the profiles loaded before it stay.
        if (!regular || ERR_Patterns) {
            const std::string why = regular ? Trim(ERR_Patterns_Mess) : " The file " + path + " doesn't exist";
            Show_Error_Message(kit, s.messages, "ERROR Opening file: " + file + "\r" + why);
            Give_Back(s, n);
            break;
        }
        if (const std::size_t p = pd.title.find("COMM"); p != std::string::npos) pd.title = Trim(pd.title.substr(p + 4));
        LTCX_Diffraction_Patterns::Release_Pattern_Arrays(pd, "DATA");
        Profile_Info& pi = st.Info(n);
        Init_Profile_Info(pi);
        pi.file_name = file;
        pi.file_dir = Trim(part);
        pi.profile_kind = "DATA";
        // The result is not needed. A refused profile has been reported and its slot given back,
        // and the list goes on with the next line, unlike after a read error.
        Admit_Slot(kit, s, n);
        have_line = static_cast<bool>(LTCX_Lines::Get_Line(in, line));
        if (have_line && !line.empty() && line.back() == '\r') line.pop_back();
    }
    // The same rule as in End_Of_Load: an empty store at the start and more than one profile now.
    st.Profiles_Uniform = at_entry == 0 && st.nperfiles > 1;
}

void Save_Buffer_File(Kit& kit, S_State& s) {
    LTCX_UI::File_Request r;
    r.title = "Save Buffer Data File";
    r.filter = "Buffer Data File (*.buf)|*.buf|";
    const std::string path = LTCX_UI::Choose_Save_Name(kit, r, r.title, [](const std::string& p) { return Trim(p); });
    // An empty name means there is nothing to save to, and the function ends without a message.
    if (path.empty()) return;
    if (!May_Replace(kit, path, "Over Write BUF file?")) return;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    const Profile_Store& st = s.store;
    if (out) {
        for (int i = 1; i <= st.nperfiles; ++i) {
            const Profile_Info& pi = *st.info[std::size_t(i - 1)];
            // Compares the padded kind field alone, so 'DATA      XYSIGMA' and a plain 'DATA' are
            // both listed, while profiles marked RIETV are left out.
            if (Trim(pi.profile_kind.substr(0, std::min<std::size_t>(10, pi.profile_kind.size()))) != "DATA") continue;
            out.Stream() << Trim_Right(pi.file_dir) << s.config.Sep << Trim_Right(pi.file_name) << '\n';
        }
    }
    // Failing to open and failing to commit share one message; the commit is tried only when the
    // stream is still good.
    if (!out || !out.Commit())
        Show_Error_Message(kit, s.messages, "Unable to write buffer file! " + out.Path_And_Reason());
}

void Open_File_By_Extension(Kit& kit, S_State& s, std::string_view name_in) {
    const std::string name = Trim_Right(name_in);
    if (name.empty()) {
        Show_Error_Message(kit, s.messages, "Bad name: len_trim=0");
        return;
    }
    const std::string own = LTCX_String_Utilities::File_Extension(name);
    if (own.empty()) {
        Show_Error_Message(kit, s.messages, "Bad name: without extension");
        return;
    }
    // Without case, as the command line compares.
    const std::string ext = Upper(own.substr(0, 10));
    // Of the data extensions, .XY and .XYS settle the format in Open_Data_Files, while .DAT, .BAC
    // and .GSS are unknown to Format_By_Extension and bring up the format dialog. The name goes in
    // as a one-element vector, which picks the overload that takes paths as they are.
    if (ext == ".BUF")
        Open_Buffer_File(kit, s, name);
    else if (ext == ".DAT" || ext == ".XY" || ext == ".XYS" || ext == ".BAC" || ext == ".GSS")
        Open_Data_Files(kit, s, std::vector<std::string>{name});
    else if (ext == ".PRF")
        Open_Prf_File(kit, s, name);
    else
        Show_Error_Message(kit, s.messages, "Unknown file extension ");
}

}  // namespace Spectrel2006

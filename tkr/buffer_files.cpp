// Buffer files (names of a folder matching some patterns) and the c2kvc
// parameter file of Phaseport, with their dialogs 106 and 104.
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"
#include "math/string_utilities.hpp"

namespace fs = std::filesystem;

namespace TKR {

// Gives back the number of names written, or -1 once the failure has been shown. Patterns are
// handled one after the other, so a name that matches two of them is listed and counted once for
// each. A folder with no match still produces a file, with a count of 0.
int Write_Buffer_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const Buffer_Dialog_State& b) {
    const std::string name = Trim(b.name).empty() ? "data_buffer_file.buf" : Trim(b.name);
    std::string prefix;
    if (b.full_path) {
        // The separator is added just when the folder lacks it: "/data/run" and "/data/run/" both
        // give lines such as "/data/run/a.dat". A blank folder leaves the prefix empty instead of
        // turning names into root paths.
        prefix = Trim(b.folder);
        if (!prefix.empty() && prefix.back() != st.dir_sep) prefix += st.dir_sep;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    int lines = 0;
    // Every pattern, with no limit on their number or on the names found.
    for (const std::string& pattern : Split_Words(b.patterns)) {
        std::vector<std::string> found;
        std::error_code ec;
        // The error_code forms of the constructor and of increment report a failure through ec
        // instead of throwing. A folder that cannot be opened therefore contributes no names, and
        // an error midway ends the scan with the names found so far.
        for (fs::directory_iterator it(LTCX_Files::To_Path(Trim(b.folder)), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            // fnmatch returns 0 on a match. FNM_PERIOD demands that a leading point be matched
            // explicitly, so "*.dat" passes over ".old.dat" while ".*.dat" finds it.
            if (::fnmatch(pattern.c_str(), entry.c_str(), FNM_PERIOD) == 0) found.push_back(entry);
        }
        // A directory is iterated in no specified order; sorting makes the file repeatable. The
        // sort is per pattern, so all names of the first pattern precede those of the second.
        std::sort(found.begin(), found.end());
        for (const std::string& f : found) {
            if (out) out.Stream() << prefix << f << "\n";
            ++lines;
        }
    }
    // Commit is tried just when the stream is still good, so a failed open or write goes straight
    // to the message with its path and reason.
    if (!out || !out.Commit()) {
        LTCX_Message_Windows::Show_Error_Message(kit, st.messages,
                                                 "Cannot write the buffer file " + out.Path_And_Reason());
        return -1;
    }
    return lines;
}

// Both the writer and the launch of Phaseport get the parameter file's name from here, which keeps
// them on the same file. The result depends on the buffer's name alone.
std::string C2kvc_Name(std::string_view buffer_file) {
    // The buffer's name less its own extension: a point in a folder is none,
    // and set.300K.buf and set.10K.buf keep their files apart.
    const std::string b = Trim(buffer_file);
    // Without an extension the buffer's own name does not enter the result: extensionless buffers
    // in one folder share one "c2kvc" file.
    if (LTCX_String_Utilities::File_Extension(b).empty()) return LTCX_String_Utilities::Folder_Of(b) + "c2kvc";
    return LTCX_String_Utilities::Without_Extension(b) + ".c2kvc";
}

// Keeps the rows that name a data file, in dialog order, so gaps close up: with rows 1 and 3
// filled, two patterns are written.
std::vector<Pattern_Entry> Patterns_Given(const Phaseport_Dialog_State& p) {
    std::vector<Pattern_Entry> out;
    for (const Pattern_Entry& e : p.patterns)
        if (!Trim(e.data_file).empty()) out.push_back(e);
    // With no data file given anywhere, the first row still goes in, so the list is never empty
    // and NPATT is at least 1.
    if (out.empty()) out.push_back(p.patterns[0]);
    return out;
}

// Writes the buffer's name, the pattern count and then four lines per pattern. True means that the
// file was committed; the dialog relies on this before it starts the program.
bool Write_C2kvc_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const Phaseport_Dialog_State& p) {
    const std::vector<Pattern_Entry> patterns = Patterns_Given(p);
    const std::string name = C2kvc_Name(p.buffer_file);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (out) {
        std::ostream& o = out.Stream();
        char buf[64];
        o << Trim(p.buffer_file) << "\n";
        std::snprintf(buf, sizeof buf, "NPATT %2d", int(patterns.size()));
        o << buf << "\n";
        // Radiation codes 1, 2 and 3 become job types 0, 1 and -1. As job lives outside the loop,
        // rows with codes 2, 0, 3 give 1, 1, -1, and a first row with code 0 gives 0. Rows dropped
        // by Patterns_Given do not take part in this carrying over.
        int job = 0;  // a pattern with no radiation chosen repeats the one before
        for (const Pattern_Entry& e : patterns) {
            if (e.radiation == 1) job = 0;
            if (e.radiation == 2) job = 1;
            if (e.radiation == 3) job = -1;
            o << "!                        IRF-Type    JobType\n";
            // The numbers are formatted apart and appended to the name, each right-aligned in six
            // columns: type 4 and job 1 give "     4     1".
            std::snprintf(buf, sizeof buf, "%6d%6d", e.irf_type, job);
            o << "IRF_FILE: " << Trim(e.irf_file) << buf << "\n";
            o << "!                        Instrm     Integ. Int.\n";
            std::snprintf(buf, sizeof buf, "%6d%6d", e.instrument, e.kind == 2 ? 1 : 0);
            o << "DAT_FILE: " << Trim(e.data_file) << buf << "\n";
        }
    }
    if (!out || !out.Commit()) {
        LTCX_Message_Windows::Show_Error_Message(kit, st.messages,
                                                 "Cannot write the parameter file " + out.Path_And_Reason());
        return false;
    }
    return true;
}

// Returns without a message when the parameter file does not exist.
void Run_Phaseport(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const std::string& c2kvc_file) {
    if (!File_Exists(c2kvc_file)) return;
    Run_Program(kit, st, "phaseport", Run_Mode::Detached, {"-file", c2kvc_file}, true);
}

namespace {

using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Message_Kind;

LTCX_UI::Form_Control Ctl(int id, Form_Control_Kind kind, const char* text, int x, int y, int w, int h) {
    LTCX_UI::Form_Control c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.x = x, c.y = y, c.width = w, c.height = h;
    return c;
}

// The ids here must agree with those that Buffer_File_Dialog fills, reads and tests. An id has
// meaning within its own form: 1061 and 1201 occur in form 104 too, for other controls.
LTCX_UI::Form_Template Form_106() {
    LTCX_UI::Form_Template t;
    t.id = 106;
    t.caption = "Creating a Buffer File";
    t.width = 260;
    t.height = 110;
    t.controls = {
        Ctl(1201, Form_Control_Kind::Label, "Enter extensions as: *.ext1    *.ext2    *.ext3 ...", 5, 5, 250, 10),
        Ctl(1119, Form_Control_Kind::Edit_Field, "", 5, 16, 250, 12),
        Ctl(1120, Form_Control_Kind::Edit_Field, "data_buffer_file.buf", 5, 32, 250, 12),
        Ctl(1121, Form_Control_Kind::Radio_Button, "Include Full Path", 5, 50, 100, 10),
        Ctl(1061, Form_Control_Kind::Radio_Button, "no Path", 110, 50, 100, 10),
        Ctl(1118, Form_Control_Kind::Push_Button, "Change Directory", 5, 88, 60, 14),
        Ctl(1125, Form_Control_Kind::Push_Button, "Edit Buffer", 70, 88, 60, 14),
        Ctl(1126, Form_Control_Kind::Push_Button, "Create Buffer", 135, 88, 60, 14),
        Ctl(1127, Form_Control_Kind::Push_Button, "Exit", 200, 88, 55, 14),
    };
    return t;
}

// A cancelled choice leaves the folder as it was and returns false, which lets the caller give up
// the pending action.
bool Choose_Folder(LTCX_UI::Kit& kit, Buffer_Dialog_State& b) {
    LTCX_UI::File_Request req;
    req.title = "Searching Directory for Buffer File";
    req.folder = b.folder;
    const LTCX_UI::File_Choice c = kit.Select_Folder(req);
    if (c.confirmed) b.folder = c.path;
    return c.confirmed;
}

void Info(LTCX_UI::Kit& kit, const std::string& text) {
    LTCX_UI::Message_Box box;
    box.caption = "Info about Buffer File";
    box.text = text;
    kit.Show_Message_Box(box);
}

// The next push button of form `form`; -1 when the form is closed.
int Next_Button(LTCX_UI::Kit& kit, int form, int cancel) {
    for (;;) {
        const LTCX_UI::Form_Message m = kit.Wait_Form_Message();
        // Closing the form comes back as the caller's own exit id, 1127 or 2 here, so one test in
        // the dialog loop covers both ways out.
        if (m.kind == Form_Message_Kind::Close_Request) return cancel;
        // Other kinds of message, and buttons belonging to another form, are dropped and the wait
        // goes on.
        if (m.kind == Form_Message_Kind::Push_Button && m.form == form) return m.value1;
    }
}

}  // namespace

void Buffer_File_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    // A reference into the toolbar's state: the patterns, name and path choice of the last
    // creation reappear when the dialog is opened again.
    Buffer_Dialog_State& b = st.buffer_dialog;
    kit.Form_Load(Form_106());
    kit.Form_Put_Text(1119, b.patterns);
    kit.Form_Put_Text(1120, b.name);
    kit.Form_Put_Radio(b.full_path ? 1121 : 1061);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    // Each opening starts from the working directory, replacing a folder chosen in an earlier
    // session of the dialog.
    b.folder = st.work_dir;
    for (;;) {
        const int button = Next_Button(kit, 106, 1127);
        if (button == 1127) break;
        if (button == 1118) {
            if (Choose_Folder(kit, b)) Info(kit, "Selected PATH: " + b.folder);
        } else if (button == 1125) {
            // Takes the name as it now stands in the field, which may differ from b.name until a
            // buffer is created.
            Edit_File(kit, st, kit.Form_Get_Text(1120));
        } else if (button == 1126) {
            // A blank folder makes the user choose one first; cancelling returns to the form with
            // nothing read or written.
            if (Trim(b.folder).empty() && !Choose_Folder(kit, b)) continue;
            b.patterns = kit.Form_Get_Text(1119);
            b.name = Trim(kit.Form_Get_Text(1120));
            // Write_Buffer_File has the same default, but setting it here as well lets the message
            // below show the real file name.
            if (b.name.empty()) b.name = "data_buffer_file.buf";
            // The query names one button of the pair and compares the answer with its id: 1121
            // selected means full paths, 1061 plain names.
            b.full_path = kit.Form_Get_Radio(1121) == 1121;
            const int lines = Write_Buffer_File(kit, st, b);
            // The error has already been shown, so the form stays open for another try.
            if (lines < 0) continue;
            char count[16];
            std::snprintf(count, sizeof count, "%4d", lines);
            Info(kit, "The file: " + b.name + " has been created with " + count + " items");
        }
    }
    kit.Form_Unload();
}

namespace {

// The control ids of one pattern row. Building the form, filling it, reading it and recognising
// its browse buttons all go through this table.
struct Pattern_Fields {
    int data, data_browse, irf, irf_browse, xray, cw, tof, type, instrument, profile, integrated;
};
// Values are assigned by position, so their order must follow the struct. The ids have no constant
// step between rows (the fourth has its type at 1091, before its radiation buttons), hence a table
// rather than arithmetic. Row k belongs to patterns[k].
const Pattern_Fields pattern_fields[5] = {
    {1058, 1059, 1063, 1064, 1060, 1061, 1062, 1039, 1109, 1065, 1066},
    {1067, 1069, 1068, 1070, 1071, 1072, 1073, 1076, 1110, 1074, 1075},
    {1077, 1079, 1078, 1080, 1081, 1082, 1083, 1086, 1112, 1084, 1085},
    {1087, 1089, 1088, 1090, 1092, 1093, 1094, 1091, 1114, 1095, 1096},
    {1097, 1099, 1098, 1100, 1102, 1103, 1104, 1101, 1116, 1105, 1106},
};

LTCX_UI::Form_Template Form_104() {
    LTCX_UI::Form_Template t;
    t.id = 104;
    t.caption = "Program Phaseport";
    t.width = 420;
    t.height = 250;
    t.controls = {
        Ctl(1201, Form_Control_Kind::Label, "Buffer File (or single CIF, KVC, LCF, RES file)", 5, 5, 250, 10),
        Ctl(1056, Form_Control_Kind::Edit_Field, "", 5, 16, 300, 12),
        Ctl(1055, Form_Control_Kind::Push_Button, "Browse", 310, 16, 50, 12),
        Ctl(1122, Form_Control_Kind::Radio_Button, "Include Path", 5, 32, 70, 10),
        Ctl(1123, Form_Control_Kind::Radio_Button, "No Path", 80, 32, 70, 10),
    };
    for (int k = 0; k < 5; ++k) {
        const Pattern_Fields& f = pattern_fields[k];
        const int y = 48 + 34 * k;
        t.controls.push_back(Ctl(f.data, Form_Control_Kind::Edit_Field, "", 5, y, 150, 12));
        t.controls.push_back(Ctl(f.data_browse, Form_Control_Kind::Push_Button, "Browse", 158, y, 36, 12));
        t.controls.push_back(Ctl(f.irf, Form_Control_Kind::Edit_Field, "", 200, y, 150, 12));
        t.controls.push_back(Ctl(f.irf_browse, Form_Control_Kind::Push_Button, "Browse", 353, y, 36, 12));
        t.controls.push_back(Ctl(f.xray, Form_Control_Kind::Radio_Button, "X-rays", 5, y + 15, 45, 10));
        t.controls.push_back(Ctl(f.cw, Form_Control_Kind::Radio_Button, "Neutrons CW", 52, y + 15, 60, 10));
        t.controls.push_back(Ctl(f.tof, Form_Control_Kind::Radio_Button, "Neutrons TOF", 114, y + 15, 60, 10));
        t.controls.push_back(Ctl(f.type, Form_Control_Kind::Integer_Spin, "", 180, y + 15, 35, 12));
        t.controls.push_back(Ctl(f.instrument, Form_Control_Kind::Integer_Spin, "", 220, y + 15, 35, 12));
        t.controls.push_back(Ctl(f.profile, Form_Control_Kind::Radio_Button, "Profile", 262, y + 15, 45, 10));
        t.controls.push_back(Ctl(f.integrated, Form_Control_Kind::Radio_Button, "Int. Intensities", 310, y + 15, 70, 10));
    }
    t.controls.push_back(Ctl(1057, Form_Control_Kind::Push_Button, "Edit Buffer File", 5, 225, 70, 14));
    t.controls.push_back(Ctl(1124, Form_Control_Kind::Push_Button, "Edit Final KVC File", 80, 225, 80, 14));
    t.controls.push_back(Ctl(1, Form_Control_Kind::Push_Button, "Run Phaseport", 165, 225, 70, 14));
    t.controls.push_back(Ctl(1108, Form_Control_Kind::Push_Button, "Save File C2KVC", 240, 225, 75, 14));
    t.controls.push_back(Ctl(2, Form_Control_Kind::Push_Button, "Cancel / Exit", 320, 225, 75, 14));
    return t;
}

// Copies the form into the dialog state; it runs for Run and Save, so texts typed before a plain
// exit are not kept.
void Read_Fields(LTCX_UI::Kit& kit, Phaseport_Dialog_State& p) {
    p.buffer_file = Trim(kit.Form_Get_Text(1056));
    for (int k = 0; k < 5; ++k) {
        const Pattern_Fields& f = pattern_fields[k];
        Pattern_Entry& e = p.patterns[std::size_t(k)];
        e.data_file = Trim(kit.Form_Get_Text(f.data));
        e.irf_file = Trim(kit.Form_Get_Text(f.irf));
        kit.Form_Get_Integer(f.type, e.irf_type);
        kit.Form_Get_Integer(f.instrument, e.instrument);
        const int r = kit.Form_Get_Radio(f.xray);
        // The selected button's id becomes 1, 2 or 3; any other answer becomes 0, which
        // Write_C2kvc_File takes as a repeat of the preceding pattern's job type.
        e.radiation = r == f.xray ? 1 : r == f.cw ? 2 : r == f.tof ? 3 : 0;
        // Anything but the integrated button counts as a profile, kind 1, which is written as 0 in
        // the DAT_FILE line.
        e.kind = kit.Form_Get_Radio(f.profile) == f.integrated ? 2 : 1;
    }
}

}  // namespace

void Phaseport_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    Phaseport_Dialog_State& p = st.phaseport_dialog;
    kit.Form_Load(Form_104());
    kit.Form_Put_Text(1056, p.buffer_file);
    for (int k = 0; k < 5; ++k) {
        const Pattern_Fields& f = pattern_fields[k];
        const Pattern_Entry& e = p.patterns[std::size_t(k)];
        kit.Form_Put_Text(f.data, e.data_file);
        kit.Form_Put_Text(f.irf, e.irf_file);
        kit.Form_Put_Integer(f.type, e.irf_type);
        kit.Form_Put_Integer(f.instrument, e.instrument);
    }
    kit.Form_Put_Radio(p.no_path ? 1123 : 1122);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        const int button = Next_Button(kit, 104, 2);
        // Read after every button and before the exit test, so the path choice applies to the
        // browse that follows and survives leaving the dialog.
        p.no_path = kit.Form_Get_Radio(1122) == 1123;
        if (button == 2) break;
        // Stays 0 unless a browse button was pressed; otherwise it holds the edit field that
        // receives the chosen name, and one piece of code below serves all eleven browse buttons.
        int field = 0;
        const char* title = nullptr;
        const char* filter = nullptr;
        if (button == 1055) {
            field = 1056, title = "Select Buffer File or any other containing atoms",
            filter = "Files|*.buf*;*.cif;*.lcf;*.res;*.kvc|";
        }
        for (const Pattern_Fields& f : pattern_fields) {
            if (button == f.data_browse)
                field = f.data, title = "Select Data File", filter = "Files|*.dat*;*.xy*;*.int;*.xr*;*.mdi;*.sim|";
            if (button == f.irf_browse) field = f.irf, title = "Select IRF File", filter = "Files|*.irf|";
        }
        if (field) {
            LTCX_UI::File_Request req;
            req.title = title;
            req.filter = filter;
            req.initial_name = kit.Form_Get_Text(field);
            const LTCX_UI::File_Choice c = kit.Select_Open_File(req);
            if (!c.confirmed) continue;
            std::string name = c.path;
            // Either "/" or the platform's separator ends the folder part. For "/data/a.dat" the
            // last one is at 5, so "No Path" keeps the text from 6 on, "a.dat"; a name without a
            // separator stays whole.
            const std::size_t s = name.find_last_of(std::string("/") + st.dir_sep);
            if (p.no_path && s != std::string::npos) name = name.substr(s + 1);
            kit.Form_Put_Text(field, name);
            continue;
        }
        if (button == 1057) {
            const std::string b = Trim(kit.Form_Get_Text(1056));
            if (!b.empty()) Edit_File(kit, st, b);
        } else if (button == 1124) {
            const std::string b = Trim(kit.Form_Get_Text(1056));
            const std::string ext = LTCX_String_Utilities::File_Extension(b);
            if (ext.empty()) continue;
            const std::string stem = LTCX_String_Utilities::Without_Extension(b);
            // A ".kvc" input leads to a separate name, "a.kvc" to "a_new.kvc", whereas "a.cif"
            // leads to "a.kvc".
            Edit_File(kit, st, ext == ".kvc" ? stem + "_new.kvc" : stem + ".kvc");
        } else if (button == 1 || button == 1108) {
            Read_Fields(kit, p);
            // Both buttons save, and Run goes on just after a successful write, so Phaseport is
            // not started on a parameter file left from an earlier save.
            if (Write_C2kvc_File(kit, st, p) && button == 1) Run_Phaseport(kit, st, C2kvc_Name(p.buffer_file));
        }
    }
    kit.Form_Unload();
}

}  // namespace TKR

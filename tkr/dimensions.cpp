// The refinement program's dimension file korvel.dim, edited in dialog
// 101. Lines are rewritten in place: the comments after the values and
// every further line of the file are kept.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tkr/toolbar_state.hpp"
#include "math/line_ends.hpp"
#include "math/number_text.hpp"
#include "tkr/toolbar_text.hpp"
#include "ui/settings_home.hpp"

namespace TKR {

namespace {

// The first four lines are known by position, the fraction by its word, so the order here is part
// of the file's layout. The numbers are repeated in default_values and default_shorten; these
// texts are not parsed, so a changed default must be changed in both places.
const char* const default_lines[5] = {
    "MaxPOINT  = 50000     ! Maximum number of data points per pattern",
    "MaxREFLX  = 20000     ! Maximum number of reflections",
    "MaxPARAM  =   300     ! Maximum number of free parameters",
    "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point",
    "shorten   =  0.7      ! Control the size of the window corresponding to the wkv2k program",
};
const int default_values[4] = {50000, 20000, 300, 2000};
constexpr double default_shorten = 0.7;

// Leaves value untouched when the text starts with no number, so callers store the default first
// and can ignore the result. Reading stops at the first character that does not fit: "  0.7      !
// Control" gives 0.7, and the comment behind it does no harm.
template <class T>
bool Read_Free(const std::string& text, T& value) {
    std::istringstream in(text);
    T v{};
    if (!(in >> v)) return false;
    value = v;
    return true;
}

// Starts at index 4 because the first four lines belong to the integer dimensions. The first line
// with the word anywhere in it wins; -1 means there is none.
int Shorten_Line(const std::vector<std::string>& lines) {
    for (std::size_t k = 4; k < lines.size(); ++k)
        if (lines[k].find("shorten") != std::string::npos) return int(k);
    return -1;
}

}  // namespace

Dimension_Values Read_Dimension_File(const std::string& path) {
    // The bare name (KORVEL unset) is the current folder's, which others may
    // share: read only where no one else can have written it.
    std::istringstream in(LTCX_UI::Settings_Text("tkr", LTCX_Files::To_Path(path)).value_or(""));
    return Read_Dimension_Lines(in);
}

Dimension_Values Read_Dimension_Lines(std::istream& in) {
    Dimension_Values v;
    std::string line;
    while (in && LTCX_Lines::Get_Line(in, line)) {
        // The writer ends lines with "\n" alone. A "\r" kept here would also stop its trimming of
        // trailing blanks.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        v.lines.push_back(line);
    }
    // With fewer than four lines, whatever was read is dropped for the full default set. The
    // result thus has at least four lines, which the fixed loops here and in Write_Dimension_File
    // index without a check.
    if (v.lines.size() < 4) {
        v.lines.assign(std::begin(default_lines), std::end(default_lines));
        v.values = {default_values[0], default_values[1], default_values[2], default_values[3]};
        v.shorten = default_shorten;
        return v;
    }
    for (int k = 0; k < 4; ++k) {
        const std::string& l = v.lines[std::size_t(k)];
        const std::size_t e = l.find('='), b = l.find('!');
        // The default goes in first and stays if "=" or "!" is missing or no integer stands
        // between them. In "MaxPARAM  =   300     ! ..." the signs are at 10 and 22, so the 11
        // characters between them are read as 300.
        v.values[std::size_t(k)] = default_values[k];
        if (e != std::string::npos && b != std::string::npos && b > e)
            Read_Free(l.substr(e + 1, b - e - 1), v.values[std::size_t(k)]);
    }
    v.shorten = default_shorten;
    if (const int s = Shorten_Line(v.lines); s >= 0) {
        const std::string& l = v.lines[std::size_t(s)];
        const std::size_t e = l.find('=');
        if (e != std::string::npos) Read_Free(l.substr(e + 1), v.shorten);
    }
    return v;
}

// Everything up to "=" is kept, and a line without "=" comes back unchanged. Putting 450 into the
// MaxPARAM default line fills columns 11 to 17; four blanks follow, and "!" stays at column 22.
std::string Put_Dimension(const std::string& line, int value) {
    const std::size_t e = line.find('=');
    if (e == std::string::npos) return line;
    char num[32];
    std::snprintf(num, sizeof num, "%7d", value);
    const std::string field = num;
    const std::size_t b = line.find('!', e);
    std::string out = line.substr(0, e + 1) + field;
    if (b == std::string::npos) return out;
    // The comment keeps its column while the number fits before it, with
    // one blank; a wider number moves it right rather than overwriting it.
    const std::size_t end = e + 1 + field.size();
    // The test also keeps b - end from wrapping, as both are unsigned.
    out += end + 1 <= b ? std::string(b - end, ' ') : std::string(" ");
    return out + line.substr(b);
}

// The number starts two columns after "=" and replaces seven columns, its closing blank included.
// In the default line "=" is at 10, so a six-character number and its blank take 12 to 18, the
// rest resumes at 19 and "!" stays at 22.
std::string Put_Shorten(const std::string& line, double value) {
    const std::size_t e = line.find('=');
    if (e == std::string::npos) return line;
    // F6.3 where it gives back the fraction (a 32-bit real, as the window
    // build reads it), else the figures that do: 0.0004 never becomes 0.000.
    const std::string num = LTCX_String_Utilities::Float_Field_Text(float(value), 6, 3) + " ";
    std::string l = line;
    if (l.size() < e + 2) l.resize(e + 2, ' ');
    const std::size_t b = l.find('!', e);
    std::string rest = l.size() > e + 2 + 7 ? l.substr(e + 2 + 7) : std::string();
    // In "shorten = 0.7 ! x" the "!" is at 14, inside the replaced columns 10 to 16. Resuming at
    // 17 would lose it, so the rest starts at "!" and moves right.
    if (b != std::string::npos && b < e + 2 + 7) rest = l.substr(b);  // a comment is never overwritten
    std::string out = l.substr(0, e + 2) + num;
    if (b != std::string::npos && b < e + 2 + 7 && out.back() != ' ') out += ' ';
    return out + rest;
}

// Takes its own copy of the values, since the lines are rewritten before output. They must come
// from Read_Dimension_Lines or number at least four.
bool Write_Dimension_File(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, Dimension_Values v) {
    for (int k = 0; k < 4; ++k)
        v.lines[std::size_t(k)] = Put_Dimension(v.lines[std::size_t(k)], v.values[std::size_t(k)]);
    if (const int s = Shorten_Line(v.lines); s >= 0)
        v.lines[std::size_t(s)] = Put_Shorten(v.lines[std::size_t(s)], v.shorten);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(st.dim_file));
    if (out)
        for (const std::string& l : v.lines) {
            // Also removes the blank that Put_Shorten leaves at the end of a line without a
            // comment.
            const std::size_t last = l.find_last_not_of(' ');
            out.Stream() << (last == std::string::npos ? std::string() : l.substr(0, last + 1)) << "\n";
        }
    // Commit is tried only if the stream is still good after the last line; either failure gives
    // the same message.
    if (!out || !out.Commit()) {
        LTCX_Message_Windows::Show_Error_Message(kit, st.messages,
                                                 "Cannot write the dimension file " + out.Path_And_Reason());
        return false;
    }
    return true;
}

// The lines read on opening are the ones written back on OK, so v lives through the whole dialog.
void Dimensions_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    using LTCX_UI::Control_Kind;
    Dimension_Values v = Read_Dimension_File(st.dim_file);
    LTCX_UI::Dialog_Template t;
    t.id = 101;
    t.caption = "Setting the dimensions of Korvel Arrays";
    t.width = 300;
    t.height = 120;
    const char* labels[5] = {"Maximum number of data points per pattern", "Maximum number of reflections",
                             "Maximum number of free parameters",
                             "Maximum number of reflections contributing to a point",
                             "Fractional size of the windows reserved for wkv2k"};
    // Row k pairs label 2001 + k with field 1048 + k. Fields 1048 to 1051 follow the order of
    // v.values, and 1052 is the fraction; the loops below rely on these numbers.
    for (int k = 0; k < 5; ++k) {
        t.controls.push_back({2001 + k, Control_Kind::Label, labels[k], 5, 5 + 16 * k, 210, 10});
        t.controls.push_back({1048 + k, k < 4 ? Control_Kind::Integer_Spin : Control_Kind::Edit_Field, "", 220,
                              5 + 16 * k, 70, 12});
    }
    t.controls.push_back({1, Control_Kind::Default_Push_Button, "OK", 80, 95, 60, 14});
    t.controls.push_back({2, Control_Kind::Push_Button, "Cancel", 160, 95, 60, 14});
    kit.Dialog_Load(t);
    for (int k = 0; k < 4; ++k) kit.Dialog_Put_Integer(1048 + k, v.values[std::size_t(k)]);
    kit.Dialog_Put_Real(1052, v.shorten, "F6.3");
    kit.Dialog_Show();
    for (;;) {
        // A fraction that holds no number is refused naming it; the dialog stays.
        const int button = LTCX_UI::Dialog_Wait_For_Numbers(kit, t, {1052}, "Korvel Suite");
        if (button == 2) break;
        if (button != 1) continue;
        for (int k = 0; k < 4; ++k) v.values[std::size_t(k)] = kit.Dialog_Get_Integer(1048 + k);
        kit.Dialog_Get_Real(1052, v.shorten);
        Write_Dimension_File(kit, st, v);
        break;
    }
    // Both OK and Cancel leave the loop by break, so the loaded dialog is unloaded on either way
    // out.
    kit.Dialog_Unload();
}

}  // namespace TKR

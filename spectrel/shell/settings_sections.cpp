// The settings sections of the plot's look (curve styles, profile options,
// 3D, excluded regions, frame, graduations, grid), of the file kinds and
// formats, of the instrument, the text colours, the web links and the
// folder file spectrel.dir. Each section first gives its fields their own
// values; a section that is missing or does not read leaves those.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

// Leading blanks and tabs are stripped here and the rest goes to Trim. The setting readers pass
// names, labels and option lines through it, so a value may stand anywhere after its separator.
std::string Left(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    return Trim(t);
}

// The words of one line in free format: blanks or commas between them, a
// quoted word whole.
std::vector<std::string> Words(std::string_view line) {
    // The scan moves i past one separator, one quoted word or one bare word in each pass. A run of
    // separators gives no empty word, so "3,,5" yields "3" and "5"; only a quoted pair such as ''
    // yields an empty one.
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            // A quote counts only at the start of a word, and the word ends at the same kind of
            // quote. Without a closing quote the word takes the rest of the line.
            const std::size_t e = line.find(c, i + 1);
            w.emplace_back(line.substr(i + 1, (e == std::string_view::npos ? line.size() : e) - i - 1));
            i = e == std::string_view::npos ? line.size() : e + 1;
            continue;
        }
        std::size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',') ++e;
        w.emplace_back(line.substr(i, e - i));
        i = e;
    }
    return w;
}

// The whole word must be a number: "12" passes, while "12x", "1.5" and an empty word fail. The
// limits of plus and minus 1000000000 also reject the end values strtol returns on overflow and
// keep the cast to int exact. v is written only on success, which lets callers preload it with a
// fallback.
bool Int_Of(const std::string& w, int& v) {
    char* end = nullptr;
    const long x = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || x < -1000000000L || x > 1000000000L) return false;
    v = int(x);
    return true;
}

// The value must fit a float even though it is returned as a double, because several callers
// narrow it, as Row_Tail does for the size. On failure v keeps what it held.
bool Real_Of(const std::string& w, double& v) {
    double x = 0.0;
    if (!LTCX_Number_Words::Read_Real(w, x) || !LTCX_Narrow::Fits<float>(x)) return false;
    v = x;
    return true;
}

// n integers from the start of one line.
bool Ints(std::string_view line, std::span<int> out) {
    // Words beyond out.size() are ignored, but too few words fail before anything is written. A
    // bad word in the middle leaves the earlier elements of out already changed, so callers pass a
    // scratch array and copy from it only on success.
    const std::vector<std::string> w = Words(line);
    if (w.size() < out.size()) return false;
    for (std::size_t k = 0; k < out.size(); ++k)
        if (!Int_Of(w[k], out[k])) return false;
    return true;
}

bool Reals(std::string_view line, std::span<double> out) {
    // Same contract as Ints: extra words are allowed, and after a failure out may be partly
    // filled.
    const std::vector<std::string> w = Words(line);
    if (w.size() < out.size()) return false;
    for (std::size_t k = 0; k < out.size(); ++k)
        if (!Real_Of(w[k], out[k])) return false;
    return true;
}

// Only the first character after the blanks decides, so "yes", "Y" and "1" are true, and an empty
// line is false.
bool Yes(std::string_view line) {
    const std::string t = Left(line);
    return !t.empty() && (t[0] == 'y' || t[0] == 'Y' || t[0] == '1');
}

// The ten colours patterns take in turn.
constexpr int Default_Pattern_Colors[10] = {16711680, 255, 32768, 16711935, 128, 65280, 0, 8421504, 255, 16776960};


// The marker, size, style and pen width of a style row.
bool Row_Tail(const std::vector<std::string>& w, std::size_t from, Pattern_Features& r) {
    // Four words are needed from index from onwards. They are all read into locals before r is
    // touched, so a failed row never leaves a half-written style.
    if (w.size() < from + 4) return false;
    int marker = 0, style = 0, pen = 0;
    double size = 0;
    if (!Int_Of(w[from], marker) || !Real_Of(w[from + 1], size) || !Int_Of(w[from + 2], style) ||
        !Int_Of(w[from + 3], pen))
        return false;
    r.marker = marker, r.size = float(size), r.style = style, r.pen_width = pen;
    return true;
}

// Failed means the row gave nothing and is not counted. Failed_Counted means all but the colour
// was stored, so Pattern_Styles keeps the row yet stops reading there, while Fixed_Rows treats
// both as failure.
enum class Row_Read { Ok, Failed, Failed_Counted };

// One style row: "n color marker size style pen_width", the colour an
// integer or an RGB text. A row whose colour text does not decode keeps
// its other values and counts.
Row_Read Style_Row(std::istream& in, Pattern_Features& r) {
    std::string line;
    if (!Settings_Line(in, line)) return Row_Read::Failed;
    const std::vector<std::string> w = Words(line);
    int n = 0, colour = 0;
    // The integer form is tried on a copy, so r stays intact if the row turns out to be the RGB
    // form. "3 255 4 1.5 0 1" gives colour 255, marker 4, size 1.5, style 0 and pen width 1; the
    // leading 3 must be an integer but does not choose the row.
    Pattern_Features v = r;
    // A colour is three bytes: one beyond (2^31, -1) is none.
    if (w.size() >= 6 && Int_Of(w[0], n) && Int_Of(w[1], colour) && colour >= 0 && colour <= 0xFFFFFF &&
        Row_Tail(w, 2, v)) {
        v.color = colour;
        r = v;
        return Row_Read::Ok;
    }
    // In "2 RGB(255,0,0) 4 1.5 0 1" the text starts at index 2 and its bracket closes at 13. The
    // twelve characters between go to the colour decoder, and what follows the bracket goes to
    // Row_Tail.
    const std::size_t p = line.find("RGB("), q = line.find(')');
    const std::size_t from = p == std::string::npos ? 0 : p, to = q == std::string::npos ? 0 : q;
    // substr throws when its start lies beyond the end of the string. An empty line would ask for
    // position 1 of 0 characters, so it gets an empty tail and fails in Row_Tail instead.
    const std::string tail = to + 1 <= line.size() ? line.substr(to + 1) : std::string();
    if (!Row_Tail(Words(tail), 0, v)) return Row_Read::Failed;
    r.marker = v.marker, r.size = v.size, r.style = v.style, r.pen_width = v.pen_width;
    long c = 0;
    // The order test keeps the substr length from wrapping round when the closing bracket stands
    // before the colour text. By now the other four values are stored, and r.color still has its
    // former value.
    if (to < from || !decode_rgb_color(line.substr(from, to - from + 1), c)) return Row_Read::Failed_Counted;
    r.color = int(c);
    return Row_Read::Ok;
}

// A fixed table of n rows after its column comment; false when it does
// not read whole.
bool Fixed_Rows(std::istream& in, std::vector<Pattern_Features>& rows, std::size_t n) {
    std::string comment;
    if (!Settings_Line(in, comment)) return false;
    // The table only grows; rows beyond n are left alone. A failure part of the way leaves earlier
    // rows overwritten, so both callers then put defaults over all n rows.
    if (rows.size() < n) rows.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        if (Style_Row(in, rows[k]) != Row_Read::Ok) return false;
    return true;
}

void Pattern_Styles(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    std::vector<Pattern_Features>& rows = st.set_pattern;
    // The max with 0 keeps a negative Max_Patterns from becoming a huge unsigned size. Rows
    // already present beyond Max_Patterns are kept and are also read or given defaults below.
    if (rows.size() < std::size_t(std::max(st.Max_Patterns, 0))) rows.resize(std::size_t(st.Max_Patterns));
    std::size_t counted = 0;
    std::string comment;
    if (found) {
        if (!Settings_Line(in, comment)) return;  // no row read, no default given
        while (counted < rows.size()) {
            const Row_Read r = Style_Row(in, rows[counted]);
            // A failed row is not counted, so it gets a default along with the rest: if the third
            // row fails, counted is 2 and filling starts at index 2. A row with only a bad colour
            // is counted first, and the defaults start after it.
            if (r == Row_Read::Failed) break;
            ++counted;
            if (r == Row_Read::Failed_Counted) break;
        }
    }
    for (std::size_t k = counted; k < rows.size(); ++k) rows[k] = Default_Pattern_Style(k);
}

void Prf_Styles(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    static const Pattern_Features defaults[4] = {
        {255, 4, 1.5f, 0, 1}, {0, 1, 0, 1, 1}, {16711680, 1, 0, 1, 1}, {32768, 8, 2.5f, 0, 1}};
    // The rows must be read before the options because both come from the same stream in that
    // order. The result is kept until the end, where one unreadable row replaces all four with the
    // defaults.
    const bool whole = found && Fixed_Rows(in, st.set_PRF_pattern, 4);
    // The options follow from wherever the file stands.
    st.write_y_negative_graduations = true, s.plot.write_prf_filename = true, st.exclude_cell_from_title = false;
    st.colored_tics = false, st.jana_prf_xcorr = false, st.tics_out_of_range = true;
    std::string line;
    while (found && Settings_Line(in, line)) {
        // The name is matched in lower case from the start of the line, so capitals and leading
        // blanks do not matter. An empty line ends the options, and an unknown name is passed
        // over.
        const std::string t = l_case(Left(line));
        if (t.empty()) break;
        const char c = t.back();
        // Only the last character of the line is looked at: 0 or n switches off, 1 or y switches
        // on. Each branch below tests just the direction that departs from the default set above,
        // so any other ending leaves that default.
        const bool off = c == '0' || c == 'n', on = c == '1' || c == 'y';
        auto starts = [&t](std::string_view p) { return t.starts_with(p); };
        if (starts("write_y_negative_graduations=")) {
            if (off) st.write_y_negative_graduations = false;
        } else if (starts("write_prf_filename=")) {
            if (off) s.plot.write_prf_filename = false;
        } else if (starts("exclude_cell_from_title=")) {
            if (on) st.exclude_cell_from_title = true;
        } else if (starts("colored_tics=")) {
            if (on) st.colored_tics = true;
        } else if (starts("jana_prf_xcorr=")) {
            if (on) st.jana_prf_xcorr = true;
        } else if (starts("tics_out_of_range=")) {
            if (off) st.tics_out_of_range = false;
        }
    }
    std::fill(st.write_position_reflexion.begin(), st.write_position_reflexion.end(), false);
    std::fill(st.write_d_reflexion.begin(), st.write_d_reflexion.end(), false);
    // This comes after the option loop and does not affect it: the options are honoured even when
    // the style rows are replaced. Rows past the fourth are not touched.
    if (!whole) {
        if (st.set_PRF_pattern.size() < 4) st.set_PRF_pattern.resize(4);
        std::copy(defaults, defaults + 4, st.set_PRF_pattern.begin());
    }
}

void Qtf_Styles(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    static const Pattern_Features defaults[5] = {
        {255, 4, 1.5f, 0, 1}, {0, 1, 0, 1, 1}, {16711680, 1, 0, 1, 1}, {0, 1, 0, 1, 1}, {32768, 8, 2.5f, 0, 1}};
    // The five rows are taken from the file as a whole or not at all. found is tested first, so a
    // missing section reads nothing from the stream.
    if (!(found && Fixed_Rows(in, st.set_QTF_pattern, 5))) {
        if (st.set_QTF_pattern.size() < 5) st.set_QTF_pattern.resize(5);
        std::copy(defaults, defaults + 5, st.set_QTF_pattern.begin());
    }
    if (st.set_MIC_pattern.size() < std::size_t(std::max(st.Max_Patterns, 0)))
        st.set_MIC_pattern.resize(std::size_t(st.Max_Patterns));
    // These styles are not read from the file: every call sets them all again, with colours
    // repeating after ten rows. Row 10 has the colour of row 0.
    for (std::size_t k = 0; k < st.set_MIC_pattern.size(); ++k)
        st.set_MIC_pattern[k] = {Default_Pattern_Colors[k % 10], 5, 2.5f, 0, 1};
}

void Options_3D(Session& s, std::istream& in, bool found) {
    Plot_State& g = s.plot;
    g.color_3d = 255, g.style_3d = 1, g.marker_3d = 1, g.size_3d = 0, g.pen_width_3d = 2;
    // step is a reference into the stored settings, so the reset and the value read below both
    // land there directly.
    int& step = s.st.settings.lines_step_3d;
    step = 0;
    std::string line;
    for (int k = 0; found && k < 6 && Settings_Line(in, line); ++k) {
        std::string t = l_case(Left(line));
        if (t.empty()) break;
        // With blanks removed and letters lowered, "3D_Style = 2" matches the key "3d_style=". The
        // six lines may come in any order, since each is compared with all the keys until one
        // matches.
        std::erase_if(t, [](char c) { return c == ' ' || c == '\t'; });
        struct Key {
            const char* text;
            int which;
        };
        static constexpr Key keys[] = {{"3d_color=", 0}, {"3d_style=", 1},     {"3d_marker=", 2},
                                       {"3d_size=", 3},  {"3d_pen_width=", 4}, {"3d_lines_step=", 5}};
        for (const Key& key : keys) {
            const std::size_t at = t.find(key.text);
            if (at == std::string::npos) continue;
            const std::string v = t.substr(at + std::string_view(key.text).size());
            const std::vector<std::string> w = Words(v);
            int i = 0;
            double r = 0;
            // A value that does not read leaves the field.
            if (key.which == 0) {
                long c = 0;
                if (decode_rgb_color(v, c)) g.color_3d = c;
            } else if (key.which == 3) {
                if (!w.empty() && Real_Of(w[0], r)) g.size_3d = float(r);
            } else if (!w.empty() && Int_Of(w[0], i)) {
                (key.which == 1 ? g.style_3d : key.which == 2 ? g.marker_3d : key.which == 4 ? g.pen_width_3d : step) = i;
            }
            break;
        }
    }
    // A step of 0 leaves lines_3d, step_3d and lines_3d_step as they were; only the copy in the
    // settings is cleared. Any other step, negative ones included, switches the lines on and is
    // copied to both places.
    if (step != 0) {
        s.st.lines_3d = true;
        s.st.step_3d = step;
        g.lines_3d_step = step;
    }
}

void Edit_Files(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    st.user_file_extension.assign(4, std::string());
    st.user_file_name.assign(4, std::string());
    std::string line;
    // The first line of the section is read and dropped. Without the section, or when it is empty,
    // the four entries are blank and nb_user_files is not changed.
    if (!found || !Settings_Line(in, line)) return;
    // n advances for a line without "!" too, so an entry's place is always its line's place in the
    // section. Such a line leaves its own entry blank without shifting the next ones.
    for (std::size_t n = 0; n < 4 && Settings_Line(in, line); ++n) {
        const std::size_t p = line.find('!');
        if (p == std::string::npos) continue;
        st.user_file_extension[n] = Left(line.substr(0, p));
        st.user_file_name[n] = Left(line.substr(p + 1));
    }
    // The count is the fixed number of slots, not of filled entries, so code using it must expect
    // blank ones.
    st.settings.nb_user_files = 4;
}

// number is the format code, and each list index is worked out from it by subtracting the first
// code of its group. The order of the rows in the tables below therefore does not matter, but the
// codes do.
struct File_Type {
    int number;
    const char* filter;
    const char* label;
};

constexpr File_Type Data_Types[16] = {
    {1, "*.XY;*.DAT;*.BGR;*.EPF;*.XYN", " 1. X,Y data + INSTRM=10"},
    {2, "*.DAT;*.SUB;*.SIM;*.BAC", " 2. INSTRM=0: Free F.(Ti,step,Tf)"},
    {3, "*.DAT", " 3. INSTRM=1: Old VR1 "},
    {4, "*.DAT;*.VR2", " 4. INSTRM=3: VR2 (Vintor)"},
    {5, "*.DAT", " 5. INSTRM=4: Brookhaven(Synchr.)"},
    {6, "*.DAT", " 6. INSTRM=5: TZ3"},
    {7, "*.DAT", " 7. INSTRM=6: VR3/TZ1/TZ4"},
    {8, "*.DAT", " 8. INSTRM=8: HRPT/DMC (PSI)"},
    {9, "*.UXD;*.DQL", " 9. INSTRM=9: RX (BAXS/Socabim)"},
    {10, "*.DAT", "10. INSTRM=11: Variable Time step"},
    {11, "*.DAT;*.GSS;*.GSA", "11. GSAS data"},
    {12, "*.CPI", "12. CPI (Xrays)"},
    {13, "*.UDF;*.XRDML;*.JCP;*.CSV", "13. PANalytical / Philips formats"},
    {14, "*.DAT", "14. INSTRM=14: ISIS norm. data"},
    {15, "*.TXT", "15. Rigaku RINT"},
    {16, "*.SPC", "16. DIFFAX (.spc)"},
};

// Three groups share this table: 51 to 58, 100 to 106 and 201 to 204. A new code also needs the
// matching list size and limits in Command_Line_Values, the bounds in Default_Formats and the
// ranges in read_spectrel_dir.
constexpr File_Type Fixed_Types[19] = {
    {51, "*.DAT", "51. ESRF multi analysers"},
    {52, "*.TZ1", "52. TZ1 multi counters (Merlon)"},
    {53, "*.TZK", "53. TZ9 TZ7(Merlon)"},
    {54, "*.00", "54. TZ5/TZ8 (Merlon)"},
    {55, "*.*", "55. TZ0 (Merlon)"},
    {56, "*.UXD", "56. UXD multiscans (Socabim)"},
    {57, "*.*", "57. TZA single/multiple scans "},
    {58, "*.XRDML", "58. XRDML multiscans (Panalytical)"},
    {100, "*.QTF", "100: Spectrel/Quenta QTF file"},
    {101, "*.PRF", "101: Korvel PRF file"},
    {102, "*.PRF", "102: Jana2000/Jana2006 PRF file"},
    {103, "*.PAT", "103: Rietan2000 PAT file"},
    {104, "*.GRA", "104: Debvin GRA file"},
    {105, "*.CIF", "105: powder CIF file"},
    {106, "*.PLG", "106: XND profile file"},
    {201, "*.MIC", "201: .MIC Korvel"},
    {202, "*.WHP", "202: Williamson Hall plot file"},
    {203, "*.ASS", "203: Average Size-Strain plot file"},
    {204, "*.IPC", "204: .IPC Spectrel"},
};

void Data_File_Extensions(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    Spectrel_Params::Settings_Values& v = st.settings;
    st.spectrel_data_file.assign(16, std::string());
    std::fill(std::begin(v.data_file_extension), std::end(v.data_file_extension), std::string());
    std::string line;
    if (found && Settings_Line(in, line)) {
        while (Settings_Line(in, line)) {
            const std::size_t p = line.find('!');
            if (p == std::string::npos) break;
            // Only the part before "!" is split, as a code and a filter. A filter such as
            // *.DAT;*.SUB is one word, since semicolons do not separate; one with blanks or commas
            // must be quoted.
            const std::vector<std::string> w = Words(line.substr(0, p));
            int n = 0;
            // The bounds protect the index n - 1 into the sixteen slots. A bad code ends the
            // section rather than skipping the line; entries stored so far stay, and a repeated
            // code overwrites the earlier one.
            if (w.size() < 2 || !Int_Of(w[0], n) || n < 1 || n > 16) break;
            v.data_file_extension[n - 1] = Left(w[1].substr(0, 37));
            // The one blank after "!" is the writer's; the label's own
            // leading blank (" 1. ...") stays, so a saved label reads back.
            std::string label = line.substr(p + 1, 37);
            if (label.starts_with(' ')) label.erase(0, 1);
            st.spectrel_data_file[std::size_t(n - 1)] = Trim(label);
        }
    }
    // Filter and label are filled separately, so an entry with a filter but a blank label keeps
    // its filter and takes only the standard label. This also completes a section that ended early
    // or was missing.
    for (const File_Type& t : Data_Types) {
        const std::size_t k = std::size_t(t.number - 1);
        if (v.data_file_extension[k].empty()) v.data_file_extension[k] = t.filter;
        if (Trim(st.spectrel_data_file[k]).empty()) st.spectrel_data_file[k] = Trim(t.label);
    }
}

void Default_Formats(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    int* f[3] = {&st.last_data_format, &st.last_raw_data_format, &st.last_rietveld_format};
    const int lo[3] = {1, 51, 100}, hi[3] = {16, 58, 106}, defaults[3] = {1, 56, 101};
    std::string line;
    bool ok = found && Settings_Line(in, line);
    if (ok) {
        // One to three columns set that many formats and leave the others as they are. Any other
        // count changes nothing, and ok stays true so the defaults do not apply either.
        const int n = nombre_de_colonnes(s, line);
        if (!st.file_read_ok) {
            ok = false;
        } else if (n >= 1 && n <= 3) {
            int v[3] = {};
            ok = Ints(line, std::span<int>(v, std::size_t(n)));
            for (int k = 0; ok && k < n; ++k) {
                // A value out of range is still stored, but clearing ok makes the final step
                // overwrite all three. "1 60" fails because 60 is above 58, and the result is 1,
                // 56 and 101.
                if (v[k] < lo[k] || v[k] > hi[k]) ok = false;
                *f[k] = v[k];
            }
        }
    }
    if (!ok)
        for (int k = 0; k < 3; ++k) *f[k] = defaults[k];
}

void Command_Line_Values(Session& s, std::istream& in, bool found) {
    Spectrel_Params& st = s.st;
    int prf = 1, mic = 1;
    std::string line;
    if (found && Settings_Line(in, line)) {
        const int n = nombre_de_colonnes(s, line);
        int v[2] = {};
        const bool two = n >= 2;
        // Every condition must hold before prf or mic leaves its default of 1, so a bad second
        // value also discards a good first one. A single good value keeps the second setting
        // already in force.
        if (st.file_read_ok && Ints(line, std::span<int>(v, two ? 2 : 1)) && std::abs(v[0]) >= 1 &&
            std::abs(v[0]) <= 3 && (!two || (v[1] >= 1 && v[1] <= 2))) {
            prf = v[0];
            if (two) mic = v[1];
            else mic = st.settings.cmdline_mic_value;
        }
    }
    // The sign and the size of the first value mean different things. For -2, sx_plot is -2,
    // sorting by x is on and plot_f2obs_f2calc is off; the last is on only for 1 and -1.
    st.sx_plot = prf, st.settings.cmdline_mic_value = mic;
    st.sx_sort_by_x = prf < 0;
    s.plot.plot_f2obs_f2calc = std::abs(prf) == 1;
    // The lists of the raw, profile and microstructure formats are fixed.
    Spectrel_Params::Settings_Values& sv = st.settings;
    st.spectrel_raw_data_file.assign(8, std::string());
    st.prof_fit_file.assign(7, std::string());
    st.MIC_file.assign(4, std::string());
    for (const File_Type& t : Fixed_Types) {
        // The thresholds sort each code into its group, and the subtraction gives the index: 56
        // goes to slot 5 of the raw list and 202 to slot 1 of the MIC list.
        if (t.number <= 58) {
            st.spectrel_raw_data_file[std::size_t(t.number - 51)] = t.label;
            sv.raw_data_extension[t.number - 51] = t.filter;
        } else if (t.number <= 106) {
            st.prof_fit_file[std::size_t(t.number - 100)] = t.label;
            sv.prof_fit_extension[t.number - 100] = t.filter;
        } else {
            st.MIC_file[std::size_t(t.number - 201)] = t.label;
            sv.MIC_extension[t.number - 201] = t.filter;
        }
    }
}

}  // namespace

// Only the colour varies with k, repeating every ten: k = 12 takes index 2, which is 32768.
// Pattern_Styles uses it for each row the file did not supply.
Pattern_Features Default_Pattern_Style(std::size_t k) { return {Default_Pattern_Colors[k % 10], 4, 1.5f, 1, 1}; }

void read_plot_style_sections(Session& s, std::istream& in, const Section_Search& found) {
    // The headings are alternatives, and || stops at the first one found. The reader then takes
    // its lines from where that search leaves the stream, so no other search may come between the
    // two.
    bool f = found("PLOT OPTIONS SETTINGS") || found("PATTERNS PLOT OPTIONS") || found("PATTERN PLOT OPTIONS");
    Pattern_Styles(s, in, f);
    f = found("PRF FILE OPTIONS") || found("PRF PLOT OPTIONS");
    Prf_Styles(s, in, f);
    f = found("QTF FILE OPTIONS") || found("QTF PLOT OPTIONS");
    Qtf_Styles(s, in, f);
    Options_3D(s, in, found("3D PLOT OPTIONS"));
}

void read_file_kind_sections(Session& s, std::istream& in, const Section_Search& found) {
    Edit_Files(s, in, found("EDIT FILES"));
    Data_File_Extensions(s, in, found("DATA FILES EXTENSIONS"));
    Default_Formats(s, in, found("DEFAULT FORMAT"));
}

void read_command_line_values(Session& s, std::istream& in, const Section_Search& found) {
    Command_Line_Values(s, in, found("DEFAULT COMMAND LINE VALUES FOR"));
}

void read_excluded_region_color(Session& s, std::istream& in, const Section_Search& found) {
    long c = 12632256;
    std::string line;
    // The colour is set again after a failed decode, so the default holds whatever the decoder
    // left in c.
    if (found("EXCLUDED REGION COLOR") && Settings_Line(in, line) && !decode_rgb_color(Trim(line), c)) c = 12632256;
    s.st.excluded_colour = LTCX_UI::Colour_From_RGB(c);
}

void read_instrument_sections(Session& s, std::istream& in, const Section_Search& found, bool report_errors) {
    Spectrel_Params& st = s.st;
    Spectrel_Params::Settings_Values& v = st.settings;
    std::string line;

    // U, V, W (Gaussian) and X, Y, Z (Lorentzian) of the resolution.
    bool given = false;
    if (found("MY RESOLUTION PARAMETERS")) {
        bool read = false;
        // Lines starting with "!" are passed over. read records whether the loop stopped at a data
        // line or at the end of the input, and in the latter case line must not be used.
        while ((read = Settings_Line(in, line)) && line.starts_with('!')) {
        }
        const int n = read ? nombre_de_colonnes(s, line) : 0;
        if (read && st.file_read_ok && n >= 3) {
            double r[6] = {};
            const std::size_t count = std::size_t(std::min(n, 6));
            // my_ireso follows from the column count alone and is set before the numbers are read,
            // so it changes even if one of them fails. The IRF section further down can replace
            // it.
            v.my_ireso = n <= 4 ? -2 : 1;
            if (Reals(line, std::span<double>(r, count))) {
                // Three values fill U, V and W. A fourth alone goes to Z, five give X and Y with Z
                // at zero, and six fill everything; columns after the sixth are ignored.
                double u[6] = {r[0], r[1], r[2], 0, 0, 0};
                if (n == 4) u[5] = r[3];
                if (n >= 5) u[3] = r[3], u[4] = r[4];
                if (n >= 6) u[5] = r[5];
                std::copy(u, u + 6, v.my_resolution);
                given = true;
            }
        }
    }
    if (!given) std::fill(v.my_resolution, v.my_resolution + 6, 0.0);
    v.my_resolution_given = given;

    v.intrinsic_profile = found("DETERMINATION OF INTRINSIC PROFI") && Settings_Line(in, line) && Yes(line);

    bool waves = false;
    if ((found("MY X-Rays WAVELENGTHS (A)") || found("MY WAVELENGTHS (A)")) && Settings_Line(in, line)) {
        const int n = nombre_de_colonnes(s, line);
        double w[4] = {};
        if (st.file_read_ok && n >= 1 && n <= 4 && Reals(line, std::span<double>(w, std::size_t(n)))) {
            waves = true;
            // One wavelength is used for both lines with ratio 1. Two that differ, such as 1.5406
            // and 1.54439, get ratio 0.5; two within 1.0e-6 of each other are made equal and keep
            // ratio 1. With three or four values the ratio is taken as given.
            v.my_lambda1 = w[0];
            v.my_lambda2 = n >= 2 ? w[1] : w[0];
            v.my_lambda_ratio = n >= 3 ? w[2] : 1.0;
            v.my_wave_extra = n == 4 ? w[3] : 0.0;
            if (n == 2) {
                if (std::fabs(w[1] - w[0]) >= 1.0e-6)
                    v.my_lambda_ratio = 0.5;
                else
                    v.my_lambda2 = w[0];
            }
        }
    }
    if (!waves) v.my_lambda1 = 1.5406, v.my_lambda2 = 1.54439, v.my_lambda_ratio = 0.5, v.my_wave_extra = 0;

    // The instrument resolution file: its code and name (free format, so
    // the name may stand on the next line).
    v.my_irf_file.clear();
    if (found("MY IRF FILE")) {
        std::vector<std::string> w;
        // Words are gathered across lines until there are two, so the code may stand alone on its
        // line. A name with blanks must be quoted, as only the second word is kept.
        while (w.size() < 2 && Settings_Line(in, line)) {
            const std::vector<std::string> more = Words(line);
            w.insert(w.end(), more.begin(), more.end());
        }
        int i = 0;
        if (w.size() >= 2 && Int_Of(w[0], i)) {
            v.my_irf_file = Left(w[1]);
            std::error_code ec;
            // The file is looked for only when errors are to be reported; otherwise a name is kept
            // even if nothing stands there. With ec, a failing lookup does not throw and counts as
            // a missing file.
            if (!v.my_irf_file.empty() && report_errors &&
                !std::filesystem::exists(LTCX_Files::To_Path(v.my_irf_file), ec)) {
                st.message_answer = LTCX_UI::Button_Number(
                    s.kit.Show_Message_Box({v.my_irf_file + " Erroneous IRF file defined in Spectrel.set !",
                                            "Spectrel message:", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
                v.my_irf_file.clear();
            }
            // The code is stored even when the name has just been cleared, and it replaces the
            // value set from the resolution parameters, so this section must stay after that one.
            v.my_ireso = i;
        }
    }
}

void read_frame_sections(Session& s, std::istream& in, const Section_Search& found) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    // The frame edges come from the fixed width 0.7: 0.5 - 0.35 = 0.15 on the left and 0.85 on the
    // right. The width read below goes to st.frame_width only and does not move these edges.
    g.y_top_frame = 0.15, g.y_bottom_frame = 0.85, g.frame_width_used = 0.7, g.frame_height = 0.7;
    g.x_left_frame = 0.5 - 0.5 * g.frame_width_used, g.x_right_frame = 0.5 + 0.5 * g.frame_width_used;
    std::string line;
    double w[1] = {0.7};
    if (!(found("FRAME WIDTH (0.2-0.8)") && Settings_Reals(in, "", w, false)) || w[0] > 0.8 || w[0] < 0.2) w[0] = 0.7;
    st.frame_width = w[0];

    // The order of these pointers is the order of the nine values in the file and in the arrays f,
    // v and d. Changing one means changing all of them.
    int* features[9] = {&g.frame_pen_width,     &g.x_major_tick_width,  &g.y_major_tick_width,
                        &g.x_minor_tick_width,  &g.y_minor_tick_width,  &g.x_major_tick_length,
                        &g.y_major_tick_length, &g.x_minor_tick_length, &g.y_minor_tick_length};
    int f[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
    bool ok = false;
    if (found("FRAME FEATURES") && Settings_Line(in, line)) {
        const int n = nombre_de_colonnes(s, line);
        int v[9] = {};
        if (st.file_read_ok && n == 5 && Ints(line, std::span<int>(v, 5))) {
            // The short form gives one value for both axes: "2 3 1 4 2" becomes 2, 3, 3, 1, 1, 4,
            // 4, 2, 2.
            const int five[9] = {v[0], v[1], v[1], v[2], v[2], v[3], v[3], v[4], v[4]};
            std::copy(five, five + 9, f), ok = true;
        } else if (st.file_read_ok && n == 9 && Ints(line, v)) {
            std::copy(v, v + 9, f), ok = true;
        } else if (st.file_read_ok && n != 5 && n != 9) {
            // Nothing read: the nine keep their values.
            for (int k = 0; k < 9; ++k) f[k] = *features[k];
            ok = true;
        }
        // The range check also covers values kept from before. One value outside 0 to 9 puts all
        // nine back to their defaults, not just itself.
        for (int k = 0; ok && k < 9; ++k)
            if (f[k] < 0 || f[k] > 9) ok = false;
    }
    if (!ok) {
        const int d[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
        std::copy(d, d + 9, f);
    }
    for (int k = 0; k < 9; ++k) *features[k] = f[k];

    g.nb_x_grad = 0, g.nb_y_grad = 0, g.x_grad_auto = true, g.y_grad_auto = true, g.nb_x_minor = 5, g.nb_y_minor = 5;
    if (found("GRADUATIONS") && Settings_Line(in, line)) {
        const int n = nombre_de_colonnes(s, line);
        int v[4] = {};
        if (st.file_read_ok && (n == 2 || n == 4) && Ints(line, std::span<int>(v, std::size_t(n)))) {
            // A zero asks for automatic graduations on that axis, so "0 5" leaves x automatic and
            // gives y five. The two-value form keeps the minor counts at 5.
            if (v[0] != 0) g.nb_x_grad = v[0];
            if (v[1] != 0) g.nb_y_grad = v[1];
            if (n == 4) g.nb_x_minor = v[2], g.nb_y_minor = v[3];
        }
    }
    // The automatic flags are derived from the final counts, so they cannot disagree with them;
    // the copies in st must be taken after this.
    g.x_grad_auto = g.nb_x_grad == 0, g.y_grad_auto = g.nb_y_grad == 0;
    st.auto_x_graduations = g.x_grad_auto, st.auto_y_graduations = g.y_grad_auto;

    g.x_grid = g.y_grid = false;
    int v[2] = {};
    // Two integers are needed, and only the value 1 turns a grid on; anything else leaves it off.
    if (found("GRID") && Settings_Line(in, line) && Ints(line, v)) g.x_grid = v[0] == 1, g.y_grid = v[1] == 1;
}

void read_text_colors(Session& s, std::istream& in, const Section_Search& found) {
    Spectrel_Params& st = s.st;
    // All colours are made black first, so a missing section, an early end or an unreadable line
    // needs no further handling.
    for (LTCX_UI::Colour& c : st.text_colours) c = LTCX_UI::Colour_From_RGB(0);
    if (!found("TEXT COLORS")) return;
    std::string line;
    for (LTCX_UI::Colour& c : st.text_colours) {
        if (!Settings_Line(in, line)) break;  // the end of the file: the rest black
        const std::size_t colon = line.find(':');
        const std::string value = Left(colon == std::string::npos ? std::string_view(line)
                                                                  : std::string_view(line).substr(colon + 1));
        // Lines match colours by position, so a blank value uses up its colour's turn and the next
        // line goes to the next colour.
        if (value.empty()) continue;
        int i = 0;
        long rgb = 0;
        const std::vector<std::string> w = Words(value);
        // A single integer word is taken as the colour number. RGB(255,0,0) splits at its commas
        // into three words, so it goes to the decoder instead.
        if (w.size() == 1 && Int_Of(w[0], i)) {
            if (i >= 0 && i <= 0xFFFFFF) c = LTCX_UI::Colour_From_RGB(i);
        }
        else if (decode_rgb_color(value, rgb))
            c = LTCX_UI::Colour_From_RGB(rgb);
        // A colour that does not read is black.
    }
}

void read_web_sites(Session& s, std::istream& in, const Section_Search& found) {
    Spectrel_Params& st = s.st;
    int& n = st.settings.nb_web_sites;
    // The count is cleared even if the section is missing. The name, address and comment lists may
    // still hold older text, so only the first nb_web_sites entries are valid.
    n = 0;
    if (!found("WEB SITES")) return;
    for (auto* v : {&st.web_site_name, &st.web_site_address, &st.web_site_comment})
        if (v->size() < 5) v->resize(5);
    std::string line;
    while (Settings_Line(in, line)) {
        const std::string t = Left(line);
        const std::size_t e = t.find('=');
        if (e == std::string::npos) break;
        // Only five sites are stored. Further lines are still read until one has no "=", which
        // ends the list.
        if (n >= 5) continue;
        // The search for "!" starts after the "=", so one inside the name stays there. In "Name =
        // address ! comment" the address ends at the first "!", and without one it takes the rest
        // of the line with the comment left empty.
        const std::size_t bang = t.find('!', e + 1);
        const std::size_t c = bang == std::string::npos ? t.size() : bang;
        const std::size_t k = std::size_t(n++);
        st.web_site_name[k] = Left(t.substr(0, e)).substr(0, 32);
        st.web_site_address[k] = Left(t.substr(e + 1, c - e - 1));
        st.web_site_comment[k] = c < t.size() ? Left(t.substr(c + 1)) : std::string();
    }
}

void read_spectrel_dir(Session& s) {
    Spectrel_Params& st = s.st;
    Spectrel_Params::Settings_Values& v = st.settings;
    if (Trim(st.spectrel_directory).empty()) return;
    st.spectrel_dir_file = (LTCX_Files::To_Path(Trim(st.spectrel_directory)) / "spectrel.dir").string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(st.spectrel_dir_file), ec)) return;
    std::ifstream dir(LTCX_Files::To_Path(st.spectrel_dir_file));
    if (!dir) return;
    std::string line;
    // An empty first line leaves the working folder as it was, but reading goes on to the last
    // file on the second line.
    if (Settings_Line(dir, line)) {
        std::string folder = Left(line);
        // The working folder always ends with its separator.
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
        if (!folder.empty()) st.working_directory = folder;
    }
    // Without a second line neither the format nor the last file names change, though the working
    // folder may already have been set.
    if (!Settings_Line(dir, line) || Left(line).empty()) return;
    std::string last = Left(line);
    int format = st.format_number;
    // A third line that is not a whole number keeps the format in force.
    if (Settings_Line(dir, line)) {
        const std::vector<std::string> w = Words(line);
        if (!w.empty()) (void)Int_Of(w[0], format);
    }
    st.format_number = v.dir_format_number = format;
    v.last_pattern_file = last;
    // The file name ends up in the list its format belongs to, and last_pattern_file is cleared
    // for those groups. With 101, last_rietveld_format becomes 101 and last_prf_file gets the
    // name. Every other format keeps the name in last_pattern_file.
    if (format >= 51 && format <= 58) {
        st.last_raw_data_format = format;
        v.last_raw_file = last;
        v.last_pattern_file.clear();
    } else if (format >= 100 && format <= 106) {
        st.last_rietveld_format = format;
        v.last_prf_file = last;
        v.last_pattern_file.clear();
    } else if (format == Format_Sgf) {
        v.last_sgf_file = last;
        v.last_pattern_file.clear();
    } else {
        st.last_data_format = format;
    }
}

void load_setting_file(Session& s) {
    Spectrel_Params& st = s.st;
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
        {"Select a Spectrel setting file:", "Spectrel settings file|*.set|", Trim(st.settings_file), ""});
    // Cancelling, a blank path or a path that is not a regular file returns before anything is
    // changed, so the present settings stay in force.
    if (!c.confirmed || Trim(c.path).empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(c.path), ec)) return;
    // The new name is stored before reinitialisation is called, since that call is given only the
    // session.
    st.settings_file = c.path;
    reinitialisation(s);
}

}  // namespace Spectrel

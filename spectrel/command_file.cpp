// Command files: keyword lines that load, combine, convert, fit and export
// patterns through the routines of the menus in their "CMD" mode.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "math/fixed_format.hpp"
#include "math/narrowing.hpp"
#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "spectrel/export/export_parts.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel {

using LTCX_String_Utilities::U_Case;

namespace {

struct Run {
    Session& s;
    std::string path;
    int line = 0;
    bool file_read = false;  // a FILE or SUBSTRACT read has succeeded
    bool stop = false;

    void Box(const std::string& text, const char* caption = "Spectrel message:") {
        s.kit.Show_Message_Box({text, caption, LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1});
    }
    // A refusal ends the command file, and the run ends 1: no one at the
    // screen sees the lines after it work on what was not done.
    void Fail(const std::string& text, const char* caption = "Spectrel message:") {
        Box(text, caption);
        stop = true;
        s.command_file_failed = true;
    }
    std::string Where() const { return " (" + path + ", line " + std::to_string(line) + ")"; }
};

// Blank- or comma-separated words; a double-quoted stretch is one word
// without its quotes.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == ',')) ++k;
        if (k >= text.size()) break;
        std::string w;
        if (text[k] == '"') {
            const std::size_t end = text.find('"', k + 1);
            w = std::string(text.substr(k + 1, end == std::string_view::npos ? std::string_view::npos : end - k - 1));
            k = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            while (k < text.size() && text[k] != ' ' && text[k] != '\t' && text[k] != ',') w += text[k++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

bool Read_Int(const std::string& t, int& v) { return LTCX_Number_Words::Read_Integer(t, v); }
bool Read_Real(const std::string& t, double& v) {
    // The patterns are kept in single precision: a factor or shift beyond
    // it would fill them with infinities.
    return LTCX_Lines::List_Value(t, v) && LTCX_Narrow::Fits<float>(v);
}
bool Read_Real(const std::string& t, float& v) {
    double d = 0;
    return Read_Real(t, d) && LTCX_Narrow::Narrow(d, v);
}

// The X extrema of a pattern.
void X_Extrema(Spectrel_Params& st, int p, float& lo, float& hi) {
    lo = std::numeric_limits<float>::max();
    hi = -std::numeric_limits<float>::max();
    for (float x : st.X_Of(p)) lo = std::min(lo, x), hi = std::max(hi, x);
}

// The export limits and the X plot range over the whole of pattern p, with
// its export step.
void Whole_Range(Spectrel_Params& st, int p) {
    if (p < 1 || st.X_Of(p).empty()) return;
    float lo, hi;
    X_Extrema(st, p, lo, hi);
    st.export_x1 = st.Xmin = lo;
    st.export_x2 = st.Xmax = hi;
    const std::size_t n = st.X_Of(p).size();
    // A single point has no step.
    st.export_step = n > 1 ? (double(hi) - lo) / double(n - 1) : 0;
}

bool Exists(Run& r, const std::string& name) {
    if (std::filesystem::exists(name)) return true;
    r.Fail(" ==> " + name + " does not exist in the current directory", "Spectrel WARNING:");
    return false;
}

void Load(Run& r, const std::string& name, int format) {
    Spectrel_Params& st = r.s.st;
    st.file_name = name;
    st.read_ok = false;
    const bool error = lecture_fichier_cmd(r.s, format);
    if (st.read_ok) r.file_read = true;
    if (error) r.stop = true;
}

void File_Keyword(Run& r, const std::vector<std::string>& args) {
    Spectrel_Params& st = r.s.st;
    int format = 0;
    std::string name;
    if (args.size() >= 2 && Read_Int(args[1], format))
        name = args[0];
    else if (args.size() >= 2 && Read_Int(args[0], format))
        name = args[1];
    else
        return r.Fail(" ! Error reading 'FILE' arguments in " + r.path + " !" + r.Where());
    st.file_name = name;
    if (!test_format(format)) return r.Fail("! Erroneous Spectrel format number !");
    if (!Exists(r, name)) return;
    Load(r, name, format);
    if (r.stop) return;
    // A profile file fills its observed, calculated, difference and tick
    // slots: the limits and the exports are those of its observed profile.
    const bool profile = format >= Format_Qtf && format <= 106;
    const int p = profile && st.nb_patterns >= 1 ? 1 : st.nb_patterns;
    if (p == 0) return;
    st.current_pattern = p;
    Whole_Range(st, p);
    st.plot_first = 1, st.plot_last = p, st.plot_step = 1;
    Split_Path(r.s, name);
    st.command_file_names[101] = name;
}

void Substract_Keyword(Run& r, const std::vector<std::string>& args) {
    Spectrel_Params& st = r.s.st;
    if (args.size() < 3)
        return r.Fail(" ! \"SUBSTRACT\" keyword needs at least 3 arguments (file_1, file_2, common format) !");
    int format = 0;
    double coef = 1;
    if (!Read_Int(args[2], format) || (args.size() == 4 && !Read_Real(args[3], coef)))
        return r.Fail(" ! Error reading 'SUBSTRACT' argument in " + r.path + " !" + r.Where());
    if (!test_format(format)) return r.Fail("! Erroneous Spectrel format number !");
    if (format == 14) return r.Fail("! Wrong format (#14) for SUBSTRACT routine !");
    if (!Exists(r, args[0])) return;
    Load(r, args[0], format);
    if (r.stop) return;
    if (st.nb_patterns > 0) {
        float lo, hi;
        X_Extrema(st, st.nb_patterns, lo, hi);
        st.export_x1 = lo, st.export_x2 = hi;
    }
    Load(r, args[1], format);
    if (r.stop) return;
    Call(r.s, "soustraction", "CMD");
    st.current_pattern = st.nb_patterns + 1;
    Call(r.s, "save_as_xy_file", "CMD,SUBSTRACT," + std::to_string(coef));
    st.nb_patterns = 0;
}

// Two limits given on the line (not two words: none); a limit written that
// does not read (12x5, NaN, Inf) refuses the line, naming it, and leaves
// both bounds as they were.
enum class Limits { None, Read, Refused };
Limits Two_Limits(Run& r, const std::string& keyword, const std::vector<std::string>& args, float& a, float& b) {
    if (args.empty()) return Limits::None;
    // One limit, or a word beside them, is no pair: taken as none, the
    // whole pattern would be written or shown in silence.
    if (args.size() != 2) {
        r.Fail("! " + keyword + " takes two limits or none, the line gives " + std::to_string(args.size()) +
               " words: the line is refused !" + r.Where());
        return Limits::Refused;
    }
    float x = 0, y = 0;
    if (!Read_Real(args[0], x) || !Read_Real(args[1], y) || !std::isfinite(x) || !std::isfinite(y)) {
        r.Fail("! Unreadable limit in " + keyword + ": the line is refused !" + r.Where());
        return Limits::Refused;
    }
    a = x, b = y;
    return Limits::Read;
}

struct Transform {
    const char* keyword;
    const char* from;
    const char* to;
};
constexpr Transform Transforms[] = {
    {"TRANSF_2THETA_TO_Q", "2theta", "q"},   {"TRANSF_2THETA_Q", "2theta", "q"},
    {"TRANSF_2THETA_TO_D", "2theta", "d"},   {"TRANSF_2THETA_D", "2theta", "d"},
    {"TRANSF_2THETA_TO_STL", "2theta", "stl"}, {"TRANSF_2THETA_STL", "2theta", "stl"},
    {"TRANSF_2THETA_TO_S", "2theta", "1sd"}, {"TRANSF_2THETA_S", "2theta", "1sd"},
    {"TRANSF_Q_TO_2THETA", "q", "2theta"},   {"TRANSF_Q_2THETA", "q", "2theta"},
    {"TRANSF_Q_TO_D", "q", "d"},             {"TRANSF_Q_D", "q", "d"},
    {"TRANSF_Q_TO_STL", "q", "stl"},         {"TRANSF_Q_STL", "q", "stl"},
    {"TRANSF_Q_TO_S", "q", "1sd"},           {"TRANSF_Q_S", "q", "1sd"},
    {"TRANSF_D_2THETA", "d", "2theta"},      {"TRANSF_D_TO_2THETA", "d", "2theta"},
    {"TRANSF_D_TO_Q", "d", "q"},             {"TRANSF_D_Q", "d", "q"},
    {"TRANSF_D_TO_STL", "d", "stl"},         {"TRANSF_D_STL", "d", "stl"},
    {"TRANSF_D_TO_S", "d", "1sd"},           {"TRANSF_D_S", "d", "1sd"},
    {"TRANSF_STL_2THETA", "stl", "2theta"},  {"TRANSF_STL_TO_2THETA", "stl", "2theta"},
    {"TRANSF_STL_TO_Q", "stl", "q"},         {"TRANSF_STL_Q", "stl", "q"},
    {"TRANSF_STL_TO_D", "stl", "d"},         {"TRANSF_STL_D", "stl", "d"},
    {"TRANSF_STL_TO_S", "stl", "1sd"},       {"TRANSF_STL_S", "stl", "1sd"},
    {"TRANSF_S_2THETA", "1sd", "2theta"},    {"TRANSF_S_TO_2THETA", "1sd", "2theta"},
    {"TRANSF_S_TO_Q", "1sd", "q"},           {"TRANSF_S_Q", "1sd", "q"},
    {"TRANSF_S_TO_D", "1sd", "d"},           {"TRANSF_S_D", "1sd", "d"},
    {"TRANSF_S_TO_STL", "1sd", "stl"},       {"TRANSF_S_STL", "1sd", "stl"}};

// The X-space number of a conversion's code (1 the measured space).
int Space_Number(std::string_view code) {
    constexpr std::string_view codes[5] = {"2theta", "q", "d", "stl", "1sd"};
    for (int k = 0; k < 5; ++k)
        if (code == codes[k]) return k + 1;
    return 1;
}

bool One_Of(const std::string& k, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (k == n) return true;
    return false;
}

void Keyword(Run& r, const std::string& k, const std::vector<std::string>& args) {
    Session& s = r.s;
    Spectrel_Params& st = s.st;
    const bool data = !st.file_name.empty();
    const bool bitmap = One_Of(k, {"BITMAP", "BMP", "CREATE_BITMAP", "CREATE_BMP", "EXPORT_AS_BITMAP",
                                   "EXPORT_AS_BMP", "SAVE_AS_BITMAP", "SAVE_AS_BMP"});
    const bool eps = One_Of(k, {"EPS", "PS", "POSTSCRIPT", "CREATE_EPS", "CREATE_PS", "CREATE_POSTSCRIPT",
                                "EXPORT_AS_EPS", "EXPORT_AS_PS", "EXPORT_AS_POSTSCRIPT", "SAVE_AS_EPS", "SAVE_AS_PS",
                                "SAVE_AS_POSTSCRIPT"});
    const bool norm = One_Of(k, {"NORM_UXD", "UXD_NORMA", "NORMALISATION_UXD", "UXD_NORM", "UXD_NORMALISATION",
                                 "NORM_XRDML", "XRDML_NORMA", "NORMALISATION_XRDML", "XRDML_NORM",
                                 "XRDML_NORMALISATION"});
    if (k == "FILE") return File_Keyword(r, args);
    if (k == "SUBSTRACT") return Substract_Keyword(r, args);
    if (k == "RESET") {
        reinitialisation(s);
        st.file_name.clear();
        st.command_line_mode = st.command_file_mode = false;
        return;
    }
    if (k == "SHIFT_X" || k == "SHIFT_Y" || k == "OFFSET_X" || k == "OFFSET_Y") {
        // No value is 0; one written that does not read (12x5, NaN, Inf)
        // is refused, never taken as 0.
        double v = 0;
        if (!args.empty() && !Read_Real(args[0], v))
            return r.Fail("! Unreadable value in " + k + ": the line is refused !" + r.Where());
        const bool x = k.back() == 'X';
        (k[0] == 'S' ? (x ? st.x_shift : st.y_shift) : (x ? st.x_offset : st.y_offset)) = v;
        if (std::fabs(v) > 1e-6) Call(s, k[0] == 'S' ? "shift_calc" : "offset_calc", x ? "X" : "Y");
        return;
    }
    if (k == "MULTIPLY_X" || k == "MULTIPLY_Y") {
        double f = 0;
        if (args.empty() || !Read_Real(args[0], f))
            return r.Fail("! Unreadable factor in " + k + ": the line is refused !" + r.Where());
        if (st.nb_patterns == 0 || std::fabs(f) <= 1e-6) return;
        for (float& v : k.back() == 'X' ? st.X_Of(st.nb_patterns) : st.Y_Of(st.nb_patterns)) v = float(v * f);
        return;
    }
    if (k == "WAVE") {
        // No value is Cu K-alpha1; one written that does not read, or below
        // 0.001 A (no instrument's), is refused, never replaced by it.
        double w = K_Alpha_Table[0].alpha1;
        if (!args.empty() && (!Read_Real(args[0], w) || !(w >= 0.001)))
            return r.Fail("! The wavelength of WAVE must be a number of 0.001 A or more: the line is refused !" +
                          r.Where());
        if (st.nb_patterns == 0) return;
        if (int(st.wavelength.size()) < st.nb_patterns) st.wavelength.resize(std::size_t(st.nb_patterns));
        st.wavelength[std::size_t(st.nb_patterns - 1)] = w;
        return;
    }
    const bool fit = k == "FIT_SINGLE_PEAK" || k.starts_with("FIT_SINGLE_DOUBLET_");
    const bool known = k == "SAVE_AS_XY" || k == "SAVE_AS_INSTRM_0" || k == "PLOT" || bitmap || eps || norm || fit ||
                       k.starts_with("TRANSF_");
    if (!known || !data) return;  // comments and misspelt words are skipped
    if (k == "SAVE_AS_XY") {
        float a = float(st.export_x1), b = float(st.export_x2);
        const Limits given = Two_Limits(r, k, args, a, b);
        if (given == Limits::Refused) return;
        if (given == Limits::Read) permut_real(a, b);
        st.export_x1 = a, st.export_x2 = b;
        // A file of no point is no export of the pattern (the one the
        // export writes).
        const int p = Export_Parts::First_Plotted(st);
        const std::vector<float>& x = st.X_Of(p);
        if (p >= 1 && std::none_of(x.begin(), x.end(), [&](float v) { return v >= a && v <= b; }))
            return r.Fail("! No point of pattern " + std::to_string(p) + " lies between the export limits " +
                          LTCX_Format::Fmt_F(a, 0, 4) + " and " + LTCX_Format::Fmt_F(b, 0, 4) +
                          ": no XY file is written !" + r.Where());
        return Call(s, "save_as_xy_file", "CMD");
    }
    if (k == "SAVE_AS_INSTRM_0") return Call(s, "save_as_instrm_0_file", "CMD");
    if (k == "PLOT") {
        float a = float(st.Xmin), b = float(st.Xmax);
        const Limits given = Two_Limits(r, k, args, a, b);
        if (given == Limits::Refused) return;
        if (given == Limits::Read) {
            Call(s, "calcul_extrema");
            permut_real(a, b);
            st.Xmin = a, st.Xmax = b;
            st.fixed_range = true;
            Call(s, "calcul_yextrema_range");
        }
        return plot_from_cmd(s, r.file_read);
    }
    if (bitmap || eps) {
        rw_main(s, true);
        Call(s, "dessin");
        if (eps) st.landscape = 1;
        return Call(s, eps ? "create_postscript_file" : "create_bmp_file", "CMD");
    }
    if (norm) return Call(s, "constant_time_normalization", "CMD");
    if (fit) {
        float a = float(st.Xmin), b = float(st.Xmax);
        const Limits given = Two_Limits(r, k, args, a, b);
        if (given == Limits::Refused) return;
        if (given == Limits::Read) {
            permut_real(a, b);
            st.Xmin = a, st.Xmax = b;
        }
        return Call(s, "fit_single_peak_procedure", k == "FIT_SINGLE_PEAK" ? "CMD" : "CMD_" + k.substr(19));
    }
    for (const Transform& t : Transforms)
        if (k == t.keyword) {
            // Data of no known kind are taken as constant-wavelength data,
            // as the menus take them.
            if (!st.cw_data && !st.tof_data && !st.energy_data) st.cw_data = true;
            st.x_space_converted = false;
            Call(s, "transf_x_space", std::string(t.from) + "," + t.to);
            // A conversion that could not be made is no step of the file.
            if (!st.x_space_converted)
                return r.Fail("! " + k + ": the X values could not be converted (no wavelength or coefficient): the "
                              "line is refused !" + r.Where());
            // The menus and the next files read go on from the new space.
            st.X_space = Space_Number(t.to);
            // The limits follow the new axis, as after a FILE line: those of
            // the old one would hold no point of the converted pattern.
            Whole_Range(st, st.current_pattern);
            return;
        }
    r.Fail("! " + k + " is not a known conversion: the line is refused !" + r.Where());
}

}  // namespace

void permut_real(float& a, float& b) {
    if (std::isnan(a) || std::isnan(b)) return;
    if (a > b) std::swap(a, b);
}

void run_command_file(Session& s, const std::string& path) {
    Run r{s, path};
    std::ifstream in(path);
    if (!std::filesystem::exists(path) || !in) return r.Fail("! " + path + " command file does not exist !");
    std::string text;
    bool any = false;  // a line holding a command was read
    while (!r.stop && !s.quit && LTCX_Lines::Get_Line(in, text)) {
        ++r.line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::vector<std::string> words = Words(text);
        if (words.empty()) continue;  // blank lines are skipped
        any = true;
        // Keywords in any case; file names as typed.
        const std::string keyword = U_Case(words[0]);
        const std::vector<std::string> args(words.begin() + 1, words.end());
        if (args.size() > 10) return r.Fail(" Too much arguments in the command" + keyword + " !!", "Spectrel message");
        s.st.read_ok = r.file_read;
        Keyword(r, keyword, args);
    }
    // An empty file (0 bytes, or blank lines only) did nothing it was asked.
    if (!any && !s.quit) r.Fail("! " + path + " holds no command: nothing was done !");
}

}  // namespace Spectrel

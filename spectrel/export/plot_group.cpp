// The plot-group and template files, read and written.
#include "math/narrowing.hpp"
#include "math/line_ends.hpp"
#include "spectrel/export/plot_group.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/plot_text.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

// The values are created on first request, so callers need no null test. The cast is unchecked:
// the key "plot group values" must hold this type alone.
Plot_Group_Values& Plot_Group_Of(Session& s) {
    auto& slot = s.dialog_tables["plot group values"];
    if (!slot) slot = std::make_shared<Plot_Group_Values>();
    return *static_cast<Plot_Group_Values*>(slot.get());
}

// Looks the slot up with find because a const session cannot create it. The result 0 means that no
// pattern carries labels read from a file, since patterns count from 1.
int Text_Points_Pattern(const Session& s) {
    const auto it = s.dialog_tables.find("plot group values");
    if (it == s.dialog_tables.end() || !it->second) return 0;
    const Plot_Group_Values& g = *static_cast<const Plot_Group_Values*>(it->second.get());
    return g.labels_present ? g.labels_pattern : 0;
}

// Clears the marks that tie labels to a pattern; the label texts in st.H_ref are left as they are.
void Forget_Plot_Group_Labels(Session& s) {
    Plot_Group_Values& g = Plot_Group_Of(s);
    g.labels_present = g.text_labels = false;
    g.labels_pattern = 0;
}


namespace Plot_Text {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;


// Packs the colour with red in the low byte: red 255, green 128, blue 0 gives 255 + 256 * 128 =
// 33023. Colour_Of is the inverse for values from 0 to 0xFFFFFF.
long Colour_Value(const LTCX_UI::Colour& c) { return long(c.red) + 256L * c.green + 65536L * c.blue; }
LTCX_UI::Colour Colour_Of(long v) {
    return {static_cast<unsigned char>(v % 256), static_cast<unsigned char>((v % 65536) / 256),
            static_cast<unsigned char>((v / 65536) % 256)};
}

// Fields of a value: blanks and commas separate them.
std::vector<std::string> Fields(std::string_view v) {
    // A run of separators counts as one, so "1,,2" gives two fields and not an empty one between
    // them.
    std::vector<std::string> f;
    std::string cur;
    for (char c : v) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!cur.empty()) f.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) f.push_back(cur);
    return f;
}
// x is assigned on success alone. A number beyond the range of float is refused because the points
// are stored as floats.
bool Real(const std::string& t, double& x) {
    double v = 0.0;
    if (!LTCX_Number_Words::Read_Real(t, v) || !LTCX_Narrow::Fits<float>(v)) return false;
    x = v;
    return true;
}
// Takes the first n fields and ignores further ones. When it returns false, out may be resized and
// partly filled, so its content must not be used.
bool Reals(std::string_view value, std::size_t n, std::vector<double>& out) {
    const std::vector<std::string> f = Fields(value);
    if (f.size() < n) return false;
    out.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k)
        if (!Real(f[k], out[k])) return false;
    return true;
}
bool Integers(std::string_view value, std::size_t n, std::vector<int>& out) {
    std::vector<double> r;
    if (!Reals(value, n, r)) return false;
    out.clear();
    for (double x : r) {
        // Whole numbers alone pass: 2.5 is refused. The bound of 2.0e9 lies under the largest
        // 32-bit int, 2147483647, so the cast below cannot overflow.
        if (x != std::floor(x) || std::fabs(x) > 2.0e9) return false;
        out.push_back(int(x));
    }
    return true;
}

// The three numbers are separated by blanks, the form in which Reader::Line takes them back
// through Reals.
std::string Place(const Legend_Place& p) {
    return " " + Fmt_F(p.x, 6, 3) + " " + Fmt_F(p.y, 6, 3) + " " + Fmt_F(p.rotation, 5, 1);
}

}  // namespace Plot_Text

namespace {

using namespace Plot_Text;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

constexpr const char* Two_Theta_Title = "2 Theta (deg.)";

// Strips the marks and blanks in front so that the keyword can be matched at position 0. A blank
// line becomes empty, matches no keyword and is passed over.
void Normalise(std::string& line) {
    remove_character_left('#', line);
    remove_character_left('>', line);
    const std::size_t i = line.find_first_not_of(' ');
    line = i == std::string::npos ? std::string() : line.substr(i);
}
std::string Value_Of(const std::string& line) {
    // Cuts at the first colon, so a value may hold colons of its own, as a path such as
    // C:\data\a.dat does. A line without a colon is its own value.
    const std::size_t c = line.find(':');
    std::string v = c == std::string::npos ? line : line.substr(c + 1);
    return std::string(LTCX_Text::Trimmed(v));
}
std::string Left(std::string_view v) { return std::string(LTCX_Text::Stripped(v)); }
// A file name: quoted or not, the whole value, so that a name holding
// blanks reads back as it was written.
std::string Name_Value(std::string_view v) {
    std::string t = Left(v);
    if (!t.empty() && t[0] == '"') {
        // With no closing quote the rest of the value is taken. A pair of quotes with nothing
        // between them gives an empty name, which the FILE NAME keyword refuses.
        const std::size_t e = t.find('"', 1);
        return t.substr(1, e == std::string::npos ? std::string::npos : e - 1);
    }
    return t;
}

// Accepts either the RGB( form or one plain number packed as in Colour_Value, so 255 is pure red.
// The bounds keep the number within the three colour bytes.
bool Read_Colour(std::string_view value, long& colour) {
    const std::string v = Left(value);
    if (v.rfind("RGB(", 0) == 0) return decode_rgb_color(v, colour);
    std::vector<int> i;
    if (!Integers(v, 1, i) || i[0] < 0 || i[0] > 0xFFFFFF) return false;
    colour = i[0];
    return true;
}

// Number n counts from 1 and must be at least 1. The vector grows when needed, which can move its
// elements: a reference obtained earlier from the same vector is then no longer valid.
template <class T>
T& At(std::vector<T>& v, int n) {
    if (int(v.size()) < n) v.resize(std::size_t(n));
    return v[std::size_t(n - 1)];
}

// Reads one file line by line into the session. n is the number of the current section, 0 before
// the first PATTERN line, and most keywords after it act on pattern n. Two flags have different
// jobs: failed ends the read at once, while st.read_ok is the result the caller sees and can be
// false while reading goes on.
struct Reader {
    Session& s;
    Spectrel_Params& st;
    Plot_State& plot;
    Plot_Group_Values& g;
    std::string path;
    bool tpl;
    std::ifstream in;
    int line_no = 0, n = 0;
    std::string line;
    bool failed = false;

    bool Next() {
        if (!LTCX_Lines::Get_Line(in, line)) return false;
        ++line_no;
        // Files with Windows line ends keep a carriage return here, which would otherwise end up
        // in names and labels.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    // A stop: the read fails, naming the file and the line.
    void Stop(const std::string& why = {}) {
        st.read_ok = false;
        failed = true;
        if (!why.empty())
            Box(s, why + " (" + path + ", line " + std::to_string(line_no) + ")", "Spectrel message: Read SGF file:", true);
    }
    // Guards the keywords that belong to a section. Before the first PATTERN line n is 0, and At
    // would index one before the start of the vector.
    bool Pattern_Number() {
        if (n == 0) {
            st.message_text = "PATTERN NUMBER NOT DEFINED !";
            Box(s, st.message_text, "Spectrel message: " + path, true);
            st.read_ok = false;
            failed = true;
            return false;
        }
        st.read_ok = true;
        return true;
    }
    // A template's styles go to their own list, so reading one does not overwrite the styles of
    // the loaded patterns.
    Pattern_Features& Record() { return tpl ? At(st.PRF_pattern, n) : At(st.pattern, n); }
    int& Points() { return At(st.nombre_de_points, n); }

    // Handles both axes, x choosing the targets. Two fields are the limits; six add the first and
    // last graduation and their automatic flags; seven add the extra minor tics, the form
    // Limits_Line writes. Another count marks the read as bad but does not stop it.
    void Limits(const std::string& v, bool x) {
        const std::vector<std::string> f = Fields(v);
        std::vector<double> r;
        if ((f.size() != 2 && f.size() != 6 && f.size() != 7) || !Reals(v, f.size(), r)) {
            st.read_ok = false;
            return;
        }
        (x ? st.Xmin : st.Ymin) = r[0];
        (x ? st.Xmax : st.Ymax) = r[1];
        if (f.size() >= 6) {
            (x ? plot.x_grad_min_user : plot.y_grad_min_user) = r[2];
            (x ? plot.x_grad_max_user : plot.y_grad_max_user) = r[3];
            (x ? plot.x_grad_min_auto : plot.y_grad_min_auto) = r[4] == 1;
            (x ? plot.x_grad_max_auto : plot.y_grad_max_auto) = r[5] == 1;
        }
        if (f.size() == 7) (x ? plot.x_extra_minor_tics : plot.y_extra_minor_tics) = r[6] == 1;
    }

    void Frame(const std::string& v) {
        const std::size_t count = Fields(v).size();
        std::vector<double> r;
        // One number is the width alone, ten give each pen and tick value separately, and six
        // share one value between the X and Y axes.
        if ((count != 1 && count != 6 && count != 10) || !Reals(v, count, r)) return Stop("! Unreadable FRAME FEATURES !");
        int* t[9] = {&plot.frame_pen_width,     &plot.x_major_tick_width,  &plot.y_major_tick_width,
                     &plot.x_minor_tick_width,  &plot.y_minor_tick_width,  &plot.x_major_tick_length,
                     &plot.y_major_tick_length, &plot.x_minor_tick_length, &plot.y_minor_tick_length};
        if (count == 6) {
            // Tells which field feeds each target. With "0.7 3 2 1 4 3" the frame pen is 3, both
            // major tick widths are 2, both minor widths 1, both major lengths 4 and both minor
            // lengths 3.
            const int map[9] = {1, 2, 2, 3, 3, 4, 4, 5, 5};
            for (int k = 0; k < 9; ++k) *t[k] = int(r[std::size_t(map[k])]);
        } else if (count == 10) {
            for (int k = 0; k < 9; ++k) *t[k] = int(r[std::size_t(k + 1)]);
        }
        // The width is kept as read, so a later save writes the same number; the drawing uses the
        // bounded copy below.
        st.frame_width = r[0];
        double w = r[0];
        if (w > 0.8 || w < 0.2) w = 0.7;
        plot.frame_width_used = w;
        // Centres the frame on the unit width: 0.7 gives edges at 0.15 and 0.85.
        plot.x_left_frame = 0.5 - 0.5 * w, plot.x_right_frame = 0.5 + 0.5 * w;
        const int defaults[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
        // Runs for the short forms too, so whichever form was read, the nine values end up between
        // 0 and 9.
        for (int k = 0; k < 9; ++k)
            if (*t[k] < 0 || *t[k] > 9) *t[k] = defaults[k];
    }

    // n points, each two (or three) numbers, which may run over lines.
    void Plain_Block(bool sigmas) {
        const int m = Points();
        std::vector<float>& X = At(st.X, n);
        std::vector<float>& Y = At(st.Y, n);
        std::vector<float>& S = At(st.sigY, 1);
        X.resize(std::size_t(m)), Y.resize(std::size_t(m));
        // The shared sigma column may grow here but does not shrink, since a longer pattern may
        // already have filled it.
        if (sigmas) S.resize(std::max(S.size(), std::size_t(m)));
        const std::size_t per = sigmas ? 3 : 2;
        // The numbers run on from line to line; what follows the last
        // point on its line is ignored.
        std::vector<std::string> pending;
        std::size_t next = 0;
        for (int i = 0; i < m; ++i) {
            std::vector<std::string> got;
            // Gathers the fields of one point, going to the next line when the current one is used
            // up. With sigmas, the lines "1 2" and "3 4 5 6" give the points 1 2 3 and 4 5 6.
            while (got.size() < per) {
                if (next == pending.size()) {
                    if (!Next()) return Stop("! End of file among the data lines !");
                    pending = Fields(line), next = 0;
                    continue;
                }
                got.push_back(pending[next++]);
            }
            double v[3] = {};
            bool ok = true;
            for (std::size_t k = 0; k < per; ++k) ok = ok && Real(got[k], v[k]);
            // A damaged number is no point: nothing is put in its place.
            if (!ok) return Stop("! Unreadable data line !");
            X[std::size_t(i)] = float(v[0]), Y[std::size_t(i)] = float(v[1]);
            if (sigmas) S[std::size_t(i)] = float(v[2]);
        }
        At(st.sigma, n) = sigmas ? 1 : 0;
        // The right side is evaluated first, so the copy exists before At may enlarge st.sigY and
        // move the column that S refers to.
        if (sigmas && st.sigma_arrays) At(st.sigY, n) = std::vector<float>(S.begin(), S.begin() + m);
        st.read_ok = true;
    }
    void Labelled_Block(bool text) {
        // The labels live in the reflection list, so the count is held to its limit. The surplus
        // lines then pass through Line, where a line starting with a number matches no keyword.
        if (Points() > st.Max_Refl) {
            Points() = st.Max_Refl;
            Box(s, "! Increase MaxRefl and MaxPoints in \"Spectrel.set\" to plot all data points !", "Spectrel message: ");
        }
        const int m = Points();
        std::vector<float>& X = At(st.X, n);
        std::vector<float>& Y = At(st.Y, n);
        X.resize(std::size_t(m)), Y.resize(std::size_t(m));
        if (int(st.H_ref.size()) < m) st.H_ref.resize(std::size_t(m));
        for (int i = 0; i < m; ++i) {
            if (!Next()) return Stop("! End of file among the data lines !");
            std::string t = Left(line);
            const std::vector<std::string> f = Fields(t);
            double x, y;
            if (f.size() >= 2 && Real(f[0], x) && Real(f[1], y)) X[std::size_t(i)] = float(x), Y[std::size_t(i)] = float(y);
            // Cuts off the two coordinates and keeps the rest, blanks included: "10.5 200 1 1 0"
            // becomes "200 1 1 0", then "1 1 0". Here a point takes exactly one line, unlike in
            // Plain_Block, because its label has no fixed number of fields.
            for (int k = 0; k < 2; ++k) {
                const std::size_t b = t.find(' ');
                t = b == std::string::npos ? std::string() : Left(t.substr(b + 1));
            }
            st.H_ref[std::size_t(i)].hkl_label = t.substr(0, 256);
        }
        At(st.sigma, n) = 0;
        st.read_ok = true;
        // There is one label list for the whole session, so the last labelled block read is the
        // one that owns it.
        g.labels_present = true, g.labels_pattern = n, g.text_labels = text;
    }
    // Enforces the order PATTERN, NUMBER OF POINTS, DATA: the blocks size their columns from the
    // count before they read a line.
    bool Block_Ready() {
        if (!Pattern_Number()) return false;
        if (Points() == 0) {
            st.message_text = "NUMBER OF POINTS NOT DEFINED !";
            Box(s, st.message_text, "Spectrel message: " + path, true);
            st.read_ok = false;
            failed = true;
            return false;
        }
        return true;
    }

    void End() {
        // A section that announced its points but never gave them would be
        // written again without its section, so the file would read back
        // with fewer patterns.
        for (int p = 1; !tpl && p <= n; ++p)
            if (At(st.X, p).empty()) return Stop("! Pattern " + std::to_string(p) + " has no data lines !");
        double lo = DBL_MAX, hi = -DBL_MAX;
        // Limits whose minimum exceeds their maximum count as not given and are computed from the
        // data; equal ones count as given.
        const bool x_kept = !(st.Xmin > st.Xmax), y_kept = !(st.Ymin > st.Ymax);
        if (!x_kept) {
            for (int p = 1; p <= n; ++p)
                for (float x : At(st.X, p)) lo = std::min(lo, double(x)), hi = std::max(hi, double(x));
            st.Xmin = lo, st.Xmax = hi;
        }
        if (!y_kept) {
            lo = DBL_MAX, hi = -DBL_MAX;
            for (int p = 1; p <= n; ++p)
                for (float y : At(st.Y, p)) lo = std::min(lo, double(y)), hi = std::max(hi, double(y));
            st.Ymin = lo, st.Ymax = hi;
        }
        // Done after missing limits are filled in, so the initial view is the range actually
        // shown.
        plot.x_min_init = st.Xmin, plot.x_max_init = st.Xmax, plot.y_min_init = st.Ymin, plot.y_max_init = st.Ymax;
        // Records what the file fixed: both axes, or X alone. When X was computed from the data
        // the two flags keep their earlier values.
        if (x_kept) g.fixed_xy_limits = y_kept, g.fixed_x_limits = !y_kept;
        if (g.sx_f2calc_f2obs_plot) g.fixed_xy_limits = true, g.fixed_x_limits = false;
        // The sections found decide the number of patterns; this replaces the value taken from the
        // NUMBER OF PATTERNS line.
        st.nb_patterns = st.nb_plotted = n;
        if (!tpl) st.trace_pattern.assign(std::size_t(n), true);
        if (n == 0) st.read_ok = false;
    }

    // One keyword line; false when the read stops.
    bool Line() {
        Normalise(line);
        auto is = [this](const char* k) { return line.rfind(k, 0) == 0; };
        const std::string v = Value_Of(line);
        std::vector<int> i;
        std::vector<double> r;
        if (is("X SPACE")) {
            const std::size_t c = Fields(v).size();
            // The second number is optional and defaults to 0, so a line with the code alone still
            // reads.
            if (c == 0 || !Integers(v, std::min<std::size_t>(c, 2), i)) return Stop("! Unreadable X SPACE !"), false;
            const int code = i[0], variant = i.size() > 1 ? i[1] : 0;
            st.X_space = code;
            if (code == 0) {
                st.plot_file_loaded = true;
                // Code 0 stands for a plot file and needs a variant of -1 or -2 to say which;
                // another one marks the read as bad.
                if (variant == -1) st.whp_plot = true, st.ass_plot = false;
                else if (variant == -2) st.ass_plot = true, st.whp_plot = false;
                else st.read_ok = false;
            } else if (code == 1) {
                st.tof_data = true;
                // Variants 0, 1 and 2 each set one of the three flags and clear the other two,
                // matching what Write_Plot_Group puts on this line.
                if (variant == 0) st.cw_data = true, st.tof_data = false, st.energy_data = false;
                else if (variant == 1) st.cw_data = false, st.tof_data = true, st.energy_data = false;
                else if (variant == 2) st.cw_data = false, st.tof_data = false, st.energy_data = true;
            } else if (code == 4) g.sx_f2_plot = true;
            else if (code == -1) g.sx_f2calc_f2obs_plot = true;
            else if (code == -2) g.sx_flipping_ratio_plot = true;
        } else if (is("Y SCALE")) {
            const std::string w = l_case(Left(v));
            // The scale named is the only one set (the three are one choice).
            if (w.rfind("linear", 0) == 0) st.y_scale = Y_Scale::Linear;
            else if (w.rfind("log", 0) == 0) st.y_scale = Y_Scale::Log;
            else if (w.rfind("sqrt", 0) == 0) st.y_scale = Y_Scale::Sqrt;
        } else if (is("MAIN LEGEND TEXT")) st.main_title = Left(v);
        else if (is("X LEGEND TEXT")) st.x_legend = Left(v);
        else if (is("Y LEGEND TEXT")) st.y_legend = Left(v);
        else if (is("X LEGEND POSITION AND ROTATION") || is("Y LEGEND POSITION AND ROTATION") ||
                 is("MAIN LEGEND POSITION AND ROTATION") || is("FILENAME POSITION AND ROTATION")) {
            if (!Reals(v, 3, r)) return Stop("! Unreadable position !"), false;
            // The short prefixes suffice because the condition above has already narrowed the line
            // to these four keywords.
            Legend_Place& p = is("X ") ? plot.x_legend_place : is("Y ") ? plot.y_legend_place
                              : is("MAIN") ? plot.main_title_place : plot.file_names_place;
            p = {r[0], r[1], r[2]};
        } else if (is("XMIN XMAX")) Limits(v, true);
        else if (is("YMIN YMAX")) Limits(v, false);
        else if (is("NUMBER OF EXCLUDED REGIONS")) {
            if (!Integers(v, 1, i) || i[0] < 0) return Stop("! Unreadable NUMBER OF EXCLUDED REGIONS !"), false;
            // Checked before the old regions are cleared, so a refused count leaves the list as it
            // was.
            if (i[0] > 100) return Stop("! More than 100 excluded regions !"), false;
            st.excluded.clear();
            for (int k = 0; k < i[0]; ++k) {
                if (!Next()) return Stop("! End of file among the excluded regions !"), false;
                Normalise(line);
                // Each region has a line of its own, and its two bounds follow the colon:
                // "EXCLUDED REGION  1:  10.0  12.0" gives the pair 10, 12.
                if (!Reals(Value_Of(line), 2, r)) return Stop("! Unreadable excluded region !"), false;
                st.excluded.push_back({r[0], r[1]});
            }
            st.nb_excluded = i[0];
        } else if (is("X AND Y GRADUATIONS")) {
            const std::size_t c = Fields(v).size();
            if (c == 0) return Stop("! Unreadable X AND Y GRADUATIONS !"), false;
            // Two numbers are the major counts and four add the minor ones; with two the minor
            // counts become 0. Another number of fields leaves the present counts in place.
            if (c == 2 || c == 4) {
                if (!Integers(v, c, i)) return Stop("! Unreadable X AND Y GRADUATIONS !"), false;
                plot.nb_x_grad = i[0], plot.nb_y_grad = i[1];
                plot.nb_x_minor = c == 4 ? i[2] : 0, plot.nb_y_minor = c == 4 ? i[3] : 0;
            }
            // A count of 0 means automatic graduations. The writer puts 0 for an automatic axis,
            // so the choice comes back here.
            plot.x_grad_auto = plot.nb_x_grad == 0, plot.y_grad_auto = plot.nb_y_grad == 0;
        } else if (is("WRITE TEXT")) {
            if (!Integers(v, 4, i)) return Stop("! Unreadable WRITE TEXT !"), false;
            st.write_X_graduations = i[0] == 1, st.write_Y_graduations = i[1] == 1;
            st.write_y_negative_graduations = i[2] == 1;
            // Both switches are cleared first, then the one for this kind of file is set, so they
            // are not left on together.
            plot.write_file_names = plot.write_prf_filename = false;
            if (i[3] == 1) (tpl ? plot.write_prf_filename : plot.write_file_names) = true;
        } else if (is("GRID")) {
            if (!Integers(v, 2, i)) return Stop("! Unreadable GRID !"), false;
            plot.x_grid = i[0] == 1, plot.y_grid = i[1] == 1;
        } else if (is("FRAME FEATURES")) {
            Frame(v);
            // Frame returns nothing, so a stop inside it shows through failed.
            if (failed) return false;
        } else if (is("DRAW ERROR BARRS")) {
            const std::string w = Left(v);
            st.error_bars = !w.empty() && (w[0] == 'Y' || w[0] == 'y');
        } else if (is("MAIN TITLE COLOR") || is("X LEGEND COLOR") || is("Y LEGEND COLOR") ||
                   is("X GRADUATIONS COLOR") || is("Y GRADUATIONS COLOR") || is("BACKGROUND SCREEN COLOR") ||
                   is("BACKGROUND TEXT COLOR") || is("BACKGROUND PLOT COLOR") || is("PLOT FRAME COLOR")) {
            long c = 0;
            if (!Read_Colour(v, c)) return Stop("! Unreadable colour !"), false;
            LTCX_UI::Colour& to = is("MAIN") ? st.text_colours[0] : is("X LEGEND") ? st.text_colours[1]
                                  : is("Y LEGEND") ? st.text_colours[2] : is("X GRAD") ? st.text_colours[3]
                                  : is("Y GRAD") ? st.text_colours[4] : is("BACKGROUND SCREEN") ? st.background_brush
                                  : is("BACKGROUND TEXT") ? st.background_text : is("BACKGROUND PLOT") ? st.plot_background
                                  : st.frame_colour;
            to = Colour_Of(c);
        } else if (is("MAIN TITLE")) read_font_params(line, plot.main_title_font);
        else if (is("X LEGEND")) read_font_params(line, plot.x_legend_font);
        else if (is("Y LEGEND")) read_font_params(line, plot.y_legend_font);
        else if (is("X GRADUATIONS")) read_font_params(line, plot.x_grad_font);
        else if (is("Y GRADUATIONS")) read_font_params(line, plot.y_grad_font);
        else if (is("(hkl) INDICES")) {
            read_font_params(line, plot.hkl_indices_font);
            plot.hkl_indices_angle = 90.0;
        } else if (is("DIALOG BOXES")) read_font_params(line, plot.dialog_font);
        else if (is("FILE NAME")) {
            // The same words have two meanings by position: before the first section they give the
            // font of the file names, inside a section the name of its data file.
            if (n == 0) {
                read_font_params(line, plot.file_names_font);
            } else {
                if (!Pattern_Number()) return false;
                g.plot_name = Name_Value(v);
                if (g.plot_name.empty()) return Stop("! Unreadable FILE NAME !"), false;
                // This name is taken as relative to the working directory, whereas FILE_NAME with
                // an underscore is stored as written.
                At(st.data_file, n).file_name =
                    std::string(LTCX_Text::Trimmed(st.working_directory)) + g.plot_name;
            }
        } else if (is("NUMBER OF PATTERNS")) {
            // Serves to refuse too many patterns early. The sections are counted as they come, and
            // End sets the final numbers from that count.
            if (!Integers(v, 1, i)) return Stop("! Unreadable NUMBER OF PATTERNS !"), false;
            if (i[0] > st.Max_Patterns) {
                st.message_text = " !! Increase Max_Patterns in " + std::string(LTCX_Text::Trimmed(st.settings_file)) +
                                  " to plot all the data files !!";
                return Stop(st.message_text), false;
            }
            st.nb_plotted = i[0];
            if (i[0] == 1) g.first_plotted_pattern = 1;
        } else if (is("PATTERN")) {
            // Tested before n is raised, so the section that would exceed the limit is not opened.
            if (n + 1 > st.Max_Patterns) {
                st.message_text = " !! Increase Max_Patterns in " + std::string(LTCX_Text::Trimmed(st.settings_file)) +
                                  " to plot all the data files !!";
                return Stop(st.message_text), false;
            }
            ++n;
            // Empties what an earlier plot left in this slot. Without it End could not tell a
            // section without data lines, and Block_Ready could accept a stale point count. A
            // template carries no data, so the loaded points stay.
            if (!tpl) At(st.X, n).clear(), At(st.Y, n).clear(), At(st.nombre_de_points, n) = 0;
        } else if (is("FILE_NAME")) {
            g.plot_name = Name_Value(v);
            // The section's own file, so that a save writes it again.
            if (n > 0) At(st.data_file, n).file_name = g.plot_name;
        } else if (is("TITLE")) {
            if (!Pattern_Number()) return false;
            At(st.data_file, n).label = Left(v);
        } else if (is("NUMBER OF POINTS")) {
            if (!Pattern_Number()) return false;
            if (!Integers(v, 1, i) || i[0] < 0) return Stop("! Unreadable NUMBER OF POINTS !"), false;
            Points() = i[0];
            if (i[0] > st.Max_Points) {
                Points() = st.Max_Points;
                increase_maxpoints(s, i[0]);
                st.read_ok = false;
            }
            // The DATA line refuses a count of 0 as undefined, so the read stops here with a
            // message of its own.
            if (i[0] == 0) {
                Box(s, "! NUMBER OF POINTS = 0 !", "Spectrel message: ", true);
                st.read_ok = false;
                failed = true;
                return false;
            }
        } else if (is("FORMAT")) {
            if (!Pattern_Number()) return false;
            if (!Integers(v, 1, i)) return Stop("! Unreadable FORMAT !"), false;
            At(st.data_file, n).format = i[0];
        } else if (is("MARKER") || is("STYLE") || is("PEN WIDTH")) {
            if (!Pattern_Number()) return false;
            if (!Integers(v, 1, i)) return Stop("! Unreadable style value !"), false;
            // The from_file marks record which style values the file supplied.
            if (is("MARKER")) Record().marker = i[0], g.marker_from_file = true;
            else if (is("STYLE")) Record().style = i[0], g.style_from_file = true;
            else Record().pen_width = i[0], g.pen_width_from_file = true;
        } else if (is("SIZE")) {
            if (!Pattern_Number()) return false;
            if (!Reals(v, 1, r)) return Stop("! Unreadable SIZE !"), false;
            // Size and marker share one mark, so a file giving either of them sets it.
            Record().size = float(r[0]), g.marker_from_file = true;
        } else if (is("RGBCOLOR")) {
            if (!Pattern_Number()) return false;
            long c = 0;
            if (!decode_rgb_color(Left(v), c)) return Stop("! Unreadable RGBCOLOR !"), false;
            Record().color = int(c), g.color_from_file = true;
        } else if (is("DATA: X Y SIGY")) {
            if (!Block_Ready()) return false;
            Plain_Block(true);
        } else if (is("DATA: X Y COMM") || is("DATA: X Y TEXT")) {
            if (!Block_Ready()) return false;
            Labelled_Block(is("DATA: X Y TEXT"));
        } else if (is("DATA: X Y")) {
            if (!Block_Ready()) return false;
            Plain_Block(false);
        }
        // The data blocks return nothing, so their stops are passed on here.
        return !failed;
    }
};

}  // namespace

void Read_Plot_Group(Session& s, const std::string& path, bool template_mode) {
    // The members are filled in the order of their declaration in Reader; moving or adding one
    // there means changing this list too.
    Reader r{s, s.st, s.plot, Plot_Group_Of(s), path, template_mode, std::ifstream(LTCX_Files::To_Path(path)), 0, 0, {}, false};
    r.g.sx_f2calc_f2obs_plot = false;
    // The texts belong to the plot-group file read: none are kept from an
    // earlier one, nor from a file that did not read.
    if (!template_mode) Forget_Plot_Group_Labels(s);
    const auto read = [&r] {
        if (!r.in) return void(r.st.read_ok = false);
        while (true) {
            // Running out of lines is a failure: a file must close with an END OF FILE line, which
            // is how a cut-off file is noticed.
            if (!r.Next()) {
                r.st.read_ok = false;
                return;
            }
            // Tested on a copy, since Line does its own Normalise on the line as read.
            std::string probe = r.line;
            Normalise(probe);
            if (probe.rfind("END OF FILE", 0) == 0) return r.End();
            if (!r.Line()) return;
        }
    };
    read();
    if (!template_mode && !s.st.read_ok) Forget_Plot_Group_Labels(s);
}

namespace {

std::string Rgb(long c) { return std::string(LTCX_Text::Trimmed(get_rgb_color(c))); }
// Writes the seven fields that Reader::Limits takes back: the limits, the first and last
// graduation, and three flags as 1 or 0.
std::string Limits_Line(const char* label, double lo, double hi, double first, double last, bool a1, bool a2, bool a3) {
    std::string t = label;
    for (double v : {lo, hi, first, last}) t += "  " + Fmt_F_Wide(v, 15, 5);
    for (bool b : {a1, a2, a3}) t += "  " + Fmt_I(b ? 1 : 0, 2);
    return t;
}
std::string Date_Line() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Two digits with a leading zero, so the fifth is written as 05. The library counts months
    // from 0 and years from 1900, hence the additions below.
    auto two = [](int v) { return Fmt_I(v, 2, 2); };
    return "# " + two(tm.tm_mday) + "-" + two(tm.tm_mon + 1) + "-" + Fmt_I(tm.tm_year + 1900, 4) + "  at " +
           two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec);
}
// Like At it counts from 1, but it neither grows the vector nor needs a valid p: outside the range
// it gives null. The section loop relies on this, as its last slot may have no record.
template <class T>
const T* Get(const std::vector<T>& v, int p) {
    return p >= 1 && p <= int(v.size()) ? &v[std::size_t(p - 1)] : nullptr;
}

// The data block of a section: its title line, then one line per point.
// Labelled profiles carry each reflection's label (with its phase and
// propagation vector, or its position and d-spacing in the extra section),
// single-crystal plots theirs, the fit's peaks their parameters.
struct Block_Context {
    const Session& s;
    const Spectrel_Params& st;
    const Plot_Group_Values& g;
    bool labelled_profile, sx_f2calc, sx_other, fit_plot;
    double wavelength = 0;
    // Settles the kind of plot once for the whole file, so that Block makes the same choice for
    // each slot.
    Block_Context(const Session& ss, const Plot_Group_Values& gg) : s(ss), st(ss.st), g(gg) {
        const int kind = Draw::Profile_Format(s);
        labelled_profile = Draw::Shown(s, 4) && Draw::Four_Row_Profile(s) && !st.single_crystal_prf;
        const int sx = std::abs(st.sx_plot);
        sx_f2calc = st.single_crystal_prf && (g.sx_f2calc_f2obs_plot || sx == 1);
        sx_other = st.single_crystal_prf && (g.sx_f2_plot || g.sx_flipping_ratio_plot || sx == 2 || sx == 3);
        fit_plot = kind == 100 || st.qtf_loaded;
        // The wavelength comes from the single plotted pattern, or else from the first one shown.
        // It stays 0 when there is none, and Profile_Label then leaves out the d-spacings.
        int w = st.nb_plotted == 1 ? g.first_plotted_pattern : 0;
        for (int i = 1; w == 0 && i <= st.nb_patterns; ++i)
            if (Draw::Shown(s, i)) w = i;
        if (w >= 1 && w <= int(st.longueur_d_onde.size())) wavelength = st.longueur_d_onde[std::size_t(w - 1)];
    }
    static std::string Right_Trimmed(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
    const Reflection& Ref(int i) const {
        // Static because a reference to it is returned: an index outside the list gets a blank
        // reflection that outlives the call.
        static const Reflection none;
        return i >= 1 && i <= int(st.H_ref.size()) ? st.H_ref[std::size_t(i - 1)] : none;
    }
    static bool Switch(const std::vector<bool>& v, int phase) {
        return phase >= 1 && phase <= int(v.size()) && v[std::size_t(phase - 1)];
    }
    // The label, its phase and its propagation vector (32 characters, or
    // trimmed); blank vector text for the reflections without one.
    std::string Reflection_Label(int i, bool whole_vector) const {
        const Reflection& r = Ref(i);
        std::string k;
        if (r.k_index > 0 && r.phase >= 1) {
            // The vectors are stored 64 to a phase: phase 2 with k_index 3 is at (2 - 1) * 64 + 3
            // - 1 = 66. The bound is tested before reading.
            const std::size_t at = std::size_t((r.phase - 1) * 64 + r.k_index - 1);
            if (at < st.vecteur_k.size()) k = st.vecteur_k[at];
        }
        if (whole_vector) k.resize(32, ' ');
        else k = Right_Trimmed(k);
        return Right_Trimmed(Right_Trimmed(r.hkl_label) + " " + Fmt_I(r.phase, 2) + "    " + k);
    }
    std::string Profile_Label(int i, float x) const {
        std::string label, position;
        if (s.plot.write_hkl_text) label = Reflection_Label(i, false);
        if (!s.plot.write_positions) return label;
        // Without a wavelength, or on another X scale, no d-spacing can be computed and the
        // position stands alone.
        if (wavelength < 1.0e-6 || st.X_space != 1) {
            position = Fmt_F_Wide(x, 12, 4);
        } else {
            // Bragg's law, d = wavelength / (2 sin theta). x is 2 theta in degrees, so x * pi /
            // 360 is theta in radians: at x = 60 the sine is 0.5 and d equals the wavelength.
            const double d = wavelength / (2 * std::sin(x * 3.14159265358979323846 / 360));
            const std::string D = " [d = " + std::string(LTCX_Text::Stripped(Fmt_F_Wide(d, 12, 4))) + " A]";
            const int row = Ref(i).phase;
            const bool pos = Switch(st.write_position_reflexion, row), dd = Switch(st.write_d_reflexion, row);
            // The two switches of the reflection's phase decide between position, d-spacing, both
            // or neither.
            position = pos && dd ? Fmt_F_Wide(x, 12, 4) + D : pos ? Fmt_F_Wide(x, 12, 4) : dd ? D : "";
        }
        return Right_Trimmed(label) + "  " + Right_Trimmed(position);
    }
    // Fills out with the title line followed by one line per point, so out.size() - 1 is the point
    // count the caller announces. The first case that fits returns, so their order sets the
    // priority: the extra section of a labelled profile must come before the test on p >= 4, which
    // it also meets.
    void Block(int p, bool is_extra, std::vector<std::string>& out) const {
        using Draw::Column;
        // Counts of any size keep a blank before them and read back.
        auto xy = [](float x, float y) { return Fmt_F_Wide(x, 15, 7) + Fmt_F_Wide(y, 15, 7); };
        // X and Y may come from different columns, as the extra section needs. A column shorter
        // than n gives 0 for the points it lacks instead of being read past its end.
        auto labelled = [&](const char* title, int q_x, int q_y, int n, auto label) {
            const std::vector<float>&X = Column(st.X, q_x), &Y = Column(st.Y, q_y);
            out.push_back(title);
            for (int i = 1; i <= n; ++i) {
                const float x = std::size_t(i) <= X.size() ? X[std::size_t(i - 1)] : 0.0f;
                const float y = std::size_t(i) <= Y.size() ? Y[std::size_t(i - 1)] : 0.0f;
                out.push_back(xy(x, y) + Fmt_X(5) + Right_Trimmed(label(i, x)));
            }
        };
        const int n = Draw::Points(s, p);
        // The extra section sits at the positions of pattern 4 but takes its heights from column
        // 5.
        if (labelled_profile && p >= 4 && is_extra)
            return labelled("#   DATA: X Y TEXT", 4, 5, Draw::Points(s, 4), [this](int i, float x) { return Profile_Label(i, x); });
        if (labelled_profile && p >= 4)
            return labelled("#   DATA: X Y COMMENT", p, p, n, [this](int i, float) { return Reflection_Label(i, false); });
        if (sx_f2calc && p == 1)
            return labelled("#   DATA: X Y COMMENT", 1, 1, n, [this](int i, float) { return Reflection_Label(i, true); });
        if (sx_other && p == 1) {
            // The value of the second column is put in front of the label. On reading back it
            // becomes part of the label text, because Labelled_Block keeps all that follows the
            // first two fields.
            const std::vector<float>& Y2 = Column(st.Y, 2);
            return labelled("#   DATA: X Y COMMENT", 1, 1, n, [&](int i, float) {
                const float y2 = std::size_t(i) <= Y2.size() ? Y2[std::size_t(i - 1)] : 0.0f;
                return " " + LTCX_Format::Fmt_F_Figures_After(y2, 12, 4) + Fmt_X(5) + Reflection_Label(i, true);
            });
        }
        if (p == 5 && fit_plot)
            return labelled("#   DATA: X Y COMMENT", 5, 5, n, [this](int i, float x) {
                const Spectrel_Params::Fitted_Peak none;
                // A point without a fitted peak gets the values of a default one, so the line
                // keeps its columns.
                const auto& k = std::size_t(i) <= st.fitted_peaks.size() ? st.fitted_peaks[std::size_t(i - 1)] : none;
                return Fmt_X(1) + Fmt_F_Wide(x, 10, 4) + Fmt_X(3) + LTCX_Format::Fmt_F_Figures(k.intensity, 10, 2) +
                       Fmt_F_Wide(k.fwhm, 8, 4) + Fmt_F_Wide(k.eta, 8, 4);
            });
        // The labels read from a file, written back in the form they came in.
        if (g.labels_present && p == g.labels_pattern)
            return labelled(g.text_labels ? "#   DATA: X Y TEXT" : "#   DATA: X Y COMMENT", p, p, n,
                            [this](int i, float) { return Right_Trimmed(Ref(i).hkl_label); });
        // The peak list is held in the column after the last plotted pattern, and each peak's
        // position is repeated as its text.
        if (is_extra && s.plot.write_positions) {
            const int m = st.nb_plotted + 1;
            const std::vector<float>&X = Column(st.X, m), &Y = Column(st.Y, m);
            out.push_back("#   DATA: X Y TEXT");
            for (std::size_t i = 0; i < std::min(X.size(), Y.size()); ++i) out.push_back(xy(X[i], Y[i]) + Fmt_F_Wide(X[i], 15, 7));
            return;
        }
        const std::vector<float>&X = Column(st.X, p), &Y = Column(st.Y, p);
        const int sigma = p >= 1 && p <= int(st.sigma.size()) ? st.sigma[std::size_t(p - 1)] : 0;
        // Each pattern's own sigmas: its column when every slot has one,
        // else the shared column, which only the first slot fills.
        const std::vector<float>* own = st.sigma_arrays ? &Column(st.sigY, p) : p == 1 ? &Column(st.sigY, 1) : nullptr;
        // The loop below reads n sigmas without a test, so a column shorter than that counts as
        // having none. A single pattern follows the error bar switch, or its own sigma flag like
        // the others.
        const bool sigmas = own && int(own->size()) >= n &&
                            ((st.nb_patterns == 1 && st.error_bars) || (sigma == 1 && (st.sigma_arrays || p == 1)));
        out.push_back(sigmas ? "#   DATA: X Y SIGY" : "#   DATA: X Y ");
        for (int i = 0; i < n; ++i)
            out.push_back(xy(X[std::size_t(i)], Y[std::size_t(i)]) + (sigmas ? Fmt_F_Wide((*own)[std::size_t(i)], 15, 7) : ""));
    }
};

}  // namespace

// Writes the keywords that Reader::Line recognises, so a changed label here needs the same change
// there. A template holds the settings and styles without file names, point counts or data. On
// false the user has already been told why.
bool Write_Plot_Group(Session& s, const std::string& path, bool template_mode) {
    Spectrel_Params& st = s.st;
    Plot_State& plot = s.plot;
    Plot_Group_Values& g = Plot_Group_Of(s);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) {
        Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
        return false;
    }
    std::ostream& o = out.Stream();
    auto put = [&o](const std::string& line) { o << line << '\n'; };
    put(template_mode ? "# PRF template file created by Spectrel:" : "# .SGF (Spectrel Graphics file) created by Spectrel:");
    put(Date_Line());
    put("#");
    int variant = 0, code = st.X_space;
    // A plot file is written as code 0 with variant -1 or -2, the pair the reader expects; the
    // session's own X_space is set to 0 as well.
    if (st.plot_file_loaded) {
        code = st.X_space = 0;
        variant = st.whp_plot ? -1 : -2;
    } else {
        variant = st.cw_data ? 0 : st.tof_data ? 1 : st.energy_data ? 2 : 0;
    }
    put("# X SPACE:         " + Fmt_I(code, 3) + Fmt_I(variant, 3));
    put(std::string("# Y SCALE:         ") + (st.y_scale == Y_Scale::Log ? "LOG" : st.y_scale == Y_Scale::Sqrt ? "SQRT" : "LINEAR"));
    put("# MAIN LEGEND TEXT: " + std::string(LTCX_Text::Trimmed(st.main_title)));
    // The standard two-theta title is written in a short form. \xB0 is a single byte, the degree
    // sign in Latin-1, so this line is not UTF-8.
    put("# X LEGEND TEXT   : " + (st.x_legend.rfind(Two_Theta_Title, 0) == 0 ? std::string("2q (\xB0)")
                                                                                : std::string(LTCX_Text::Trimmed(st.x_legend))));
    put("# Y LEGEND TEXT   : " + std::string(LTCX_Text::Trimmed(st.y_legend)));
    put("#      X LEGEND POSITION AND ROTATION:     " + Place(plot.x_legend_place));
    put("#      Y LEGEND POSITION AND ROTATION:     " + Place(plot.y_legend_place));
    put("#   MAIN LEGEND POSITION AND ROTATION:     " + Place(plot.main_title_place));
    put("#      FILENAME POSITION AND ROTATION:     " + Place(plot.file_names_place));
    put(Limits_Line("# XMIN XMAX:           ", st.Xmin, st.Xmax, plot.x_first_grad, plot.x_last_grad, plot.x_grad_min_auto,
                    plot.x_grad_max_auto, plot.x_extra_minor_tics));
    put(Limits_Line("# YMIN YMAX:           ", st.Ymin, st.Ymax, plot.y_first_grad, plot.y_last_grad, plot.y_grad_min_auto,
                    plot.y_grad_max_auto, plot.y_extra_minor_tics));
    // The smaller of the count and the list length, so that no region is read past the end of the
    // list.
    const int regions = std::min<int>(st.nb_excluded, int(st.excluded.size()));
    if (regions > 0) {
        put("# NUMBER OF EXCLUDED REGIONS: " + Fmt_I(regions, 3));
        for (int k = 0; k < regions; ++k)
            put("#        EXCLUDED REGION " + Fmt_I(k + 1, 2) + ": " + Fmt_F_Wide(st.excluded[std::size_t(k)].first, 15, 5) +
                Fmt_F_Wide(st.excluded[std::size_t(k)].second, 15, 5));
    }
    put("# X AND Y GRADUATIONS: " + Fmt_I(plot.x_grad_auto ? 0 : plot.nb_x_grad, 3) +
        Fmt_I(plot.y_grad_auto ? 0 : plot.nb_y_grad, 3) + Fmt_I(plot.nb_x_minor, 3) + Fmt_I(plot.nb_y_minor, 3));
    put("# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name): " + Fmt_I(st.write_X_graduations, 3) +
        Fmt_I(st.write_Y_graduations, 3) + Fmt_I(st.write_y_negative_graduations, 3) +
        Fmt_I(template_mode ? plot.write_prf_filename : plot.write_file_names, 3));
    put("# GRID (X and Y):          " + Fmt_I(plot.x_grid, 3) + Fmt_I(plot.y_grid, 3));
    {
        // Written in the ten-number form, the one that keeps the X and Y ticks apart when Frame
        // reads it.
        std::string f = "# FRAME FEATURES:          " + Fmt_F(st.frame_width, 5, 2);
        for (int v : {plot.frame_pen_width, plot.x_major_tick_width, plot.y_major_tick_width, plot.x_minor_tick_width,
                      plot.y_minor_tick_width, plot.x_major_tick_length, plot.y_major_tick_length, plot.x_minor_tick_length,
                      plot.y_minor_tick_length})
            f += "  " + Fmt_I(v, 3);
        put(f);
    }
    put(std::string("# DRAW ERROR BARRS       :  ") + (st.error_bars ? "Y" : "N"));
    put("# MAIN TITLE COLOR       :  " + Rgb(Colour_Value(st.text_colours[0])));
    put("# X LEGEND COLOR         :  " + Rgb(Colour_Value(st.text_colours[1])));
    put("# Y LEGEND COLOR         :  " + Rgb(Colour_Value(st.text_colours[2])));
    put("# X GRADUATIONS COLOR    :  " + Rgb(Colour_Value(st.text_colours[3])));
    put("# Y GRADUATIONS COLOR    :  " + Rgb(Colour_Value(st.text_colours[4])));
    put("# BACKGROUND SCREEN COLOR:  " + Rgb(Colour_Value(st.background_brush)));
    put("# BACKGROUND TEXT COLOR  :  " + Rgb(Colour_Value(st.background_text)));
    put("# BACKGROUND PLOT COLOR  :  " + Rgb(Colour_Value(st.plot_background)));
    put("# PLOT FRAME COLOR       :  " + Rgb(Colour_Value(st.frame_colour)));
    {
        std::ostringstream fonts;
        write_text_fonts(s, fonts, "sgf");
        o << fonts.str();
    }
    // The reflection labels or the peak list shown ride in one more section,
    // the slot after the last pattern, whichever way the slots are visited.
    const bool text_labels = plot.write_hkl_text, peak_positions = plot.write_positions;
    const bool extra = text_labels || peak_positions;
    const int count = st.nb_patterns + (extra ? 1 : 0);
    put("# NUMBER OF PATTERNS:       " + Fmt_I(count, 6));
    // Patterns go out in drawing order or in reverse. With three patterns and an extra section the
    // slots are 1, 2, 3, 4 or 4, 3, 2, 1.
    const int first = g.plot_order_forward ? 1 : count, last = g.plot_order_forward ? count : 1,
              step = g.plot_order_forward ? 1 : -1;
    st.plot_first = first, st.plot_last = last, st.plot_step = step;
    const Block_Context context(s, g);
    // The loop stops one step beyond last, at count + 1 going up or 0 going down, so one condition
    // serves both directions.
    for (int p = first; count > 0 && p != last + step; p += step) {
        const bool is_extra = extra && p == count;
        const bool shown = p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
        // Hidden patterns are left out of a graphics file but keep their style in a template. The
        // printed numbers may then have gaps: with 1 and 3 shown, the reader takes the section
        // marked 3 as its second.
        if (!shown && !template_mode && !is_extra) continue;
        const Data_File_Features none;
        const Data_File_Features& file = Get(st.data_file, p) ? *Get(st.data_file, p) : none;
        const Pattern_Features blank;
        const auto& records = template_mode ? st.PRF_pattern : st.pattern;
        // The extra section is not a stored pattern, so it gets the default style and not a record
        // that happens to sit at that place.
        const Pattern_Features& f = is_extra ? blank : Get(records, p) ? *Get(records, p) : blank;
        std::vector<std::string> block;
        if (!template_mode) context.Block(p, is_extra, block);
        // A section without points would stop the reader ("NUMBER OF
        // POINTS = 0"); the reader counts the sections, not the count line.
        if (!template_mode && block.size() < 2) continue;
        put("#" + std::string(128, '-'));
        put("# >>>>>>>> PATTERN #: " + Fmt_I(p, 6));
        if (!template_mode && !LTCX_Text::Trimmed(file.file_name).empty())
            put("#        FILE_NAME  : " + std::string(LTCX_Text::Trimmed(file.file_name)));
        if (!LTCX_Text::Trimmed(file.label).empty()) put("#            TITLE  : " + std::string(LTCX_Text::Trimmed(file.label)));
        // The title line is in the block but is not a point, hence the minus one.
        if (!template_mode) put("#  NUMBER OF POINTS : " + Fmt_I(int(block.size()) - 1, 10));
        put("#            MARKER : " + Fmt_I(f.marker, 6));
        put("#              SIZE : " + Fmt_F(f.size, 6, 1));
        put("#          RGBCOLOR : " + Fmt_A(get_rgb_color(f.color), 16));
        put("#             STYLE : " + Fmt_I(f.style, 6));
        put("#         PEN WIDTH : " + Fmt_I(f.pen_width, 6));
        for (const std::string& l : block) put(l);
    }
    // Read_Plot_Group treats a file without this line as incomplete and fails.
    put("# END OF FILE");
    if (!out.Commit()) {
        Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
        return false;
    }
    return true;
}

void lecture_fichier_sgf(Session& s, std::string_view mode) {
    // For a mode starting with "TPL" the path is the template chosen last, otherwise the session's
    // current file.
    const bool tpl = mode.substr(0, 3) == "TPL";
    Read_Plot_Group(s, tpl ? Plot_Group_Of(s).template_file_name : s.st.file_name, tpl);
}


void save_as_sgf(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    Plot_Group_Values& g = Plot_Group_Of(s);
    std::string path;
    const bool tpl = mode.substr(0, 12) == "PRF_template";
    // The "last" mode asks nothing, leaves the session's file name and folder alone, and reports
    // no success.
    if (mode.substr(0, 4) == "last") {
        // The plotter's folder, where the word "last" reloads it; without one
        // (SPECTREL not set) there is none, as for spectrel.dir, and no file
        // is left in whatever folder the program runs in.
        path = std::string(LTCX_Text::Trimmed(st.spectrel_directory));
        if (path.empty()) return;
        // Either kind of slash ends a folder name, so a second one is not added after a Windows
        // path.
        if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
        path += "last.sgf";
    } else if (tpl) {
        path = Ask_Export_Path(s, "Select a file name to create a PRF template file:", "PRF template file (*.TPL)|*.TPL|",
                               g.template_file_name, st.working_directory, ".TPL");
        if (path.empty()) return;
        g.template_file_name = path;
    } else {
        path = Ask_Export_Path(s, "Select a file name to save the plot as Trelvo graphic file:", "Spectrel file (*.SGF)|*.SGF|",
                               g.dialog_file_name, st.working_directory, ".SGF");
        if (path.empty()) return;
        g.dialog_file_name = path;
    }
    if (!tpl && mode.substr(0, 4) != "last") {
        // The saved plot becomes the session's current file, which lecture_fichier_sgf reads. A
        // template changes the selected name and the folder, not this path.
        st.file_name = path;
        Split_Name(path, st.selected_file, st.working_directory);
    } else if (tpl) {
        Split_Name(path, st.selected_file, st.working_directory);
    }
    if (!Write_Plot_Group(s, path, tpl)) return;
    if (mode.substr(0, 4) != "last") {
        st.message_text = path + " file has been created";
        Box(s, st.message_text, "Spectrel message:");
    }
}

}  // namespace Spectrel

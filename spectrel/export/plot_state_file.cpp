// The plot-state file (.spx): the plot settings and the list of the data
// files with their styles, multipliers and offsets, to be loaded again.
// Names and labels are quoted so that blanks in them read back.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/plot_group.hpp"
#include "spectrel/export/plot_text.hpp"
#include "spectrel/rendering/rendering.hpp"

namespace Spectrel {

namespace {

using namespace Plot_Text;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// Ends in "offset_Y" on purpose: lecture_fichier_spx looks at the last eight characters of this
// line to decide whether the list carries the four multiplier and offset columns. The text without
// its two leading blanks also names the list step in st.message.
constexpr const char* Column_Header =
    "  File_name              format   color       marker_type   marker_size     style  pen_width         title"
    "                  coef_mult_X    coef_mult_Y       offset_X       offset_Y";

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
std::string Rgb(long c) { return Trim(get_rgb_color(c)); }
// An empty text still gives a pair of quotes, which Words returns as an empty word, so a pattern
// without a label keeps the column count of its line.
std::string Quoted(std::string_view t) { return "\"" + Trim(t) + "\""; }
// Reads entry p, counted from 1 as the patterns are; a p outside the vector gives `none` instead
// of an access out of range.
template <class T>
T Value(const std::vector<T>& v, int p, T none = T()) {
    return p >= 1 && p <= int(v.size()) ? v[std::size_t(p - 1)] : none;
}
// Write access counted from 1: a short vector grows to n entries first, so n must be at least 1.
// Growing may move the vector's contents, so a reference obtained earlier from the same vector
// must not be used after a later call.
template <class T>
T& At(std::vector<T>& v, int n) {
    if (int(v.size()) < n) v.resize(std::size_t(n));
    return v[std::size_t(n - 1)];
}
// Gives seven fields: four numbers, then three flags as 0 or 1. The reader picks them by position
// and accepts 2, 6 or 7 of them, so a field added here needs a change there too.
std::string Limits(double lo, double hi, double first, double last, bool a1, bool a2, bool a3) {
    std::string t;
    for (double v : {lo, hi, first, last}) t += "  " + Fmt_F_Wide(v, 15, 5);
    for (bool b : {a1, a2, a3}) t += "  " + Fmt_I(b ? 1 : 0, 2);
    return t;
}
// Words of a file line: a quoted text or an RGB(...) text is one word.
std::vector<std::string> Words(std::string_view l) {
    // For example "a b" in quotes followed by 100 and RGB(1, 2, 3) gives three words: a b, 100 and
    // RGB(1, 2, 3).
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < l.size()) {
        if (l[i] == ' ' || l[i] == ',' || l[i] == '\t') { ++i; continue; }
        if (l[i] == '"') {
            // The quotes themselves are dropped. Without a closing quote the word runs to the end
            // of the line.
            const std::size_t e = l.find('"', i + 1);
            w.emplace_back(l.substr(i + 1, (e == std::string_view::npos ? l.size() : e) - i - 1));
            i = e == std::string_view::npos ? l.size() : e + 1;
        } else if (l.substr(i, 4) == "RGB(") {
            // A comma or blank would otherwise split the colour into several words and shift the
            // columns after it. The RGB( prefix stays in the word, since the reader uses it to
            // tell this form from a plain colour number.
            const std::size_t e = l.find(')', i);
            w.emplace_back(l.substr(i, (e == std::string_view::npos ? l.size() : e + 1) - i));
            i = e == std::string_view::npos ? l.size() : e + 1;
        } else {
            std::size_t e = i;
            while (e < l.size() && l[e] != ' ' && l[e] != ',' && l[e] != '\t') ++e;
            w.emplace_back(l.substr(i, e - i));
            i = e;
        }
    }
    return w;
}

}  // namespace

// Writes the lines in the exact order in which lecture_fichier_spx takes them, since the reader
// walks the file line by line and does not search for a key. Nothing counts as saved until Commit
// succeeds; a cancelled dialog ends without a message.
void save_as_spx(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& plot = s.plot;
    // The first line can only express X_space 1 or, for a loaded plot file, 0; the reader refuses
    // other values.
    if (st.X_space != 1 && !st.plot_file_loaded)
        return Box(s, "Please plot in 2Theta/TOF/Energy space !", "Spectrel message: ");
    Plot_Group_Values& g = Plot_Group_Of(s);
    const std::string path =
        Ask_Export_Path(s, "Select a file name to save the plot:", "Spectrel file (*.spx)|*.SPX|", g.dialog_file_name,
                        st.working_directory, ".SPX");
    if (path.empty()) return;
    std::string name, folder;
    Split_Name(path, name, folder);
    g.dialog_file_name = path;
    int kind = 0;
    // Plot files are stored as X_space 0 with kind -1 for whp_plot and -2 otherwise, and the
    // session's own X_space becomes 0 as well. Other data use kind 0, 1 or 2 for cw, tof and
    // energy, so energy data in X_space 1 give the numbers 1 and 2.
    if (st.plot_file_loaded) st.X_space = 0, kind = st.whp_plot ? -1 : -2;
    else kind = st.cw_data ? 0 : st.tof_data ? 1 : st.energy_data ? 2 : 0;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    std::ostream& w = out.Stream();
    w << "[X_space]: " << Fmt_I(st.X_space, 3) << Fmt_I(kind, 3) << '\n';
    w << "[Main legend]: " << Trim(st.main_title) << '\n';
    w << "[X legend]: " << Trim(st.x_legend) << '\n';
    w << "[Y legend]: " << Trim(st.y_legend) << '\n';
    w << "[Xmin Xmax]:         "
      << Limits(st.Xmin, st.Xmax, plot.x_first_grad, plot.x_last_grad, plot.x_grad_min_auto, plot.x_grad_max_auto,
                plot.x_extra_minor_tics) << '\n';
    w << "[Ymin Ymax]:         "
      << Limits(st.Ymin, st.Ymax, plot.y_first_grad, plot.y_last_grad, plot.y_grad_min_auto, plot.y_grad_max_auto,
                plot.y_extra_minor_tics) << '\n';
    w << "[X_shift Y_shift]:   " << "  " << Fmt_F_Wide(st.x_shift, 15, 5) << "  " << Fmt_F_Wide(st.y_shift, 15, 5) << '\n';
    // A count of 0 stands for automatic graduations, so the flag needs no field of its own: the
    // reader sets x_grad_auto and y_grad_auto again from the zero.
    w << "[X and Y graduations]: " << Fmt_I(plot.x_grad_auto ? 0 : plot.nb_x_grad, 3)
      << Fmt_I(plot.y_grad_auto ? 0 : plot.nb_y_grad, 3) << Fmt_I(plot.nb_x_minor, 3) << Fmt_I(plot.nb_y_minor, 3) << '\n';
    w << "[Write text](X grad., Y grad. , Yneg. grad. , file_name): " << Fmt_I(st.write_X_graduations, 3)
      << Fmt_I(st.write_Y_graduations, 3) << Fmt_I(st.write_y_negative_graduations, 3) << Fmt_I(plot.write_file_names, 3)
      << '\n';
    w << "[Grid (X and Y)]:          " << Fmt_I(plot.x_grid, 3) << Fmt_I(plot.y_grid, 3) << '\n';
    w << "[Frame features]:          " << Fmt_F(st.frame_width, 5, 2);
    // Together with the frame width these nine make the ten numbers of the full form. Their order
    // must match the pointer table `t` in the reader.
    for (int v : {plot.frame_pen_width, plot.x_major_tick_width, plot.y_major_tick_width, plot.x_minor_tick_width,
                  plot.y_minor_tick_width, plot.x_major_tick_length, plot.y_major_tick_length, plot.x_minor_tick_length,
                  plot.y_minor_tick_length})
        w << "  " << Fmt_I(v, 3);
    w << '\n';
    // The first flag is inverted: 0 is written when hidden_parts is on, and the reader takes
    // everything except 1 as on.
    w << "[Hidden part / 3Dlines step]:     " << "  " << Fmt_I(st.hidden_parts ? 0 : 1, 3) << "  "
      << Fmt_I(plot.lines_3d_step, 3) << '\n';
    // The list below holds bare file names; on loading, this directory is put in front of each of
    // them.
    w << "[Data directory]:                 " << Trim(folder) << '\n';
    w << std::string(180, '-') << '\n' << Column_Header << '\n';
    const int count = st.nb_patterns;
    for (int i = 1; i <= count; ++i) {
        // Patterns that are switched off, or that have no entry in trace_pattern, are left out, so
        // the patterns may get lower numbers when the file is loaded again.
        if (i > int(st.trace_pattern.size()) || !st.trace_pattern[std::size_t(i - 1)]) continue;
        // Has to run before the line is written, because colour, marker, style and pen width are
        // taken from the plot.current_ fields for this pattern.
        get_plot_features(s, i);
        std::string slot_name, slot_folder;
        Split_Name(Value(st.data_file, i).file_name, slot_name, slot_folder);
        const std::string q = Quoted(slot_name);
        // A name of up to 24 characters, quotes included, is padded to 24 and a longer one to 48,
        // so a quoted name of 30 characters widens only its own line. The reader splits by words
        // and does not depend on the alignment.
        w << "  " << LTCX_Text::Padded_Text(q, q.size() <= 24 ? 24 : 48) << ' '
          << Fmt_I(Value(st.data_file, i).format, 4) << "  " << Fmt_A(get_rgb_color(plot.current_color), 16)
          << "  " << Fmt_I(plot.current_marker_type, 6) << "        " << Fmt_F(plot.current_marker_size, 5, 2)
          << "        " << Fmt_I(plot.current_style, 3) << "        " << Fmt_I(plot.current_pen_width, 3)
          << "        " << Quoted(Value(st.data_file, i).label) << "     "
          << Fmt_F_Wide(Value(st.total_coef_mult_X, i, 1.0), 15, 5)
          << Fmt_F_Wide(Value(st.total_coef_mult_Y, i, 1.0), 15, 5)
          << Fmt_F_Wide(Value(st.total_offset_X, i, 0.0), 15, 5) << Fmt_F_Wide(Value(st.total_offset_Y, i, 0.0), 15, 5)
          << '\n';
    }
    w << std::string(180, '-') << '\n' << "[COLORS]:\n";
    const char* colour_labels[9] = {"   main title             :  ", "   X legend               :  ",
                                    "   Y legend               :  ", "   X graduations          :  ",
                                    "   Y graduations          :  ", "   background screen color:  ",
                                    "   background text color  :  ", "   background plot color  :  ",
                                    "   plot frame color       :  "};
    // Runs parallel to colour_labels. The reader ignores the label before the colon and assigns by
    // position, so both arrays and the reader's own table must keep the same order.
    const LTCX_UI::Colour* colours[9] = {&st.text_colours[0], &st.text_colours[1], &st.text_colours[2],
                                         &st.text_colours[3], &st.text_colours[4], &st.background_brush,
                                         &st.background_text, &st.plot_background, &st.frame_colour};
    for (int k = 0; k < 9; ++k) w << colour_labels[k] << Rgb(Colour_Value(*colours[k])) << '\n';
    write_text_fonts(s, w, "spx");
    w << "[LEGENDS POSITIONS AND ROTATION]\n";
    w << "   X legend:     " << Place(plot.x_legend_place) << '\n';
    w << "   Y legend:     " << Place(plot.y_legend_place) << '\n';
    w << " main title:     " << Place(plot.main_title_place) << '\n';
    w << "files names:     " << Place(plot.file_names_place) << '\n';
    // The working directory changes and the success message appears only once the file is really
    // in place.
    if (!out.Commit()) return Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    st.working_directory = folder;
    Box(s, name + " file has been created", "Spectrel message:");
}

// Takes the file strictly in order. A heading line that starts with another key is used up and its
// setting stays as it was, while a value that does not parse usually ends the reading. Settings
// are stored as they are read, so a load that stops halfway leaves the earlier ones changed.
void lecture_fichier_spx(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& plot = s.plot;
    // Turns true only when a data file line has been stored, so a return anywhere in the headings
    // reports failure.
    st.read_ok = false;
    std::ifstream in(LTCX_Files::To_Path(Trim(st.file_name)));
    if (!in) return;
    int line_no = 0;
    std::string line;
    // st.message names the line a failure stops at.
    auto next = [&](const std::string& step) {
        // Set before the read, so that it already names the right line and step if the read itself
        // fails or the caller returns while checking the value.
        st.message = "line " + std::to_string(line_no + 1) + " (" + step + ")";
        if (!LTCX_Lines::Get_Line(in, line)) return false;
        ++line_no;
        // Drops the carriage return left from CR LF line ends; it would otherwise stay attached to
        // the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Leading blanks go because the keys are compared at the very start of the line. A line of
        // blanks becomes empty.
        const std::size_t b = line.find_first_not_of(' ');
        line = b == std::string::npos ? std::string() : line.substr(b);
        return true;
    };
    // Tests for the key at the start of the line and hands back what follows the first colon.
    // Anything between key and colon is ignored: "[Write text](X grad., ...): 1 1 0 1" matches
    // "[Write text]" and gives "1 1 0 1".
    auto value = [&line](const char* key, std::string& v) {
        if (line.rfind(key, 0) != 0) return false;
        const std::size_t c = line.find(':');
        v = c == std::string::npos ? std::string() : Trim(line.substr(c + 1));
        return true;
    };
    // The blank the writer puts after the colon is not part of the text.
    auto text = [](const std::string& v) { return std::string(LTCX_Text::Stripped(v)); };
    std::string v;
    std::vector<int> i;
    std::vector<double> r;
    if (!next("X_space")) return;
    if (value("[X_space]", v)) {
        const std::size_t c = Fields(v).size();
        // The kind may be missing and then counts as 0, which means cw data in X_space 1.
        if (c == 0 || !Integers(v, std::min<std::size_t>(c, 2), i)) return;
        const int kind = i.size() > 1 ? i[1] : 0;
        if (i[0] == 0) {
            st.plot_file_loaded = true;
            st.whp_plot = kind == -1, st.ass_plot = kind == -2;
        } else if (i[0] == 1) {
            // A kind other than 0, 1 or 2 is taken as tof, so exactly one of the three flags is
            // set.
            st.cw_data = kind == 0, st.tof_data = kind == 1 || (kind != 0 && kind != 2), st.energy_data = kind == 2;
        } else {
            return;
        }
        st.X_space = i[0];
    }
    if (!next("Main legend")) return;
    if (value("[Main legend]", v)) st.main_title = text(v);
    if (!next("X legend")) return;
    if (value("[X legend]", v)) st.x_legend = text(v);
    if (!next("Y legend")) return;
    if (value("[Y legend]", v)) st.y_legend = text(v);
    for (bool x : {true, false}) {
        if (!next(x ? "Xmin Xmax" : "Ymin Ymax")) return;
        if (!value(x ? "[Xmin Xmax]" : "[Ymin Ymax]", v)) continue;
        const std::size_t c = Fields(v).size();
        // Two numbers give the limits only and leave the graduation settings alone; six add the
        // first and last graduation with their automatic flags, seven also the extra minor ticks.
        if ((c != 2 && c != 6 && c != 7) || !Reals(v, c, r)) return;
        (x ? st.Xmin : st.Ymin) = r[0], (x ? st.Xmax : st.Ymax) = r[1];
        if (c >= 6) {
            (x ? plot.x_grad_min_user : plot.y_grad_min_user) = r[2];
            (x ? plot.x_grad_max_user : plot.y_grad_max_user) = r[3];
            (x ? plot.x_grad_min_auto : plot.y_grad_min_auto) = r[4] == 1;
            (x ? plot.x_grad_max_auto : plot.y_grad_max_auto) = r[5] == 1;
        }
        if (c == 7) (x ? plot.x_extra_minor_tics : plot.y_extra_minor_tics) = r[6] == 1;
    }
    Plot_Group_Of(s).fixed_xy_limits = true;
    // The initial limits follow the ones just read, so both pairs agree after loading.
    plot.x_min_init = st.Xmin, plot.x_max_init = st.Xmax, plot.y_min_init = st.Ymin, plot.y_max_init = st.Ymax;
    if (!next("X_shift Y_shift")) return;
    if (value("[X_shift Y_shift]", v)) {
        if (!Reals(v, 2, r)) return;
        st.x_shift = r[0], st.y_shift = r[1];
    }
    if (!next("X and Y graduations")) return;
    // An [X_offset Y_offset] line is optional here: when present it is skipped and the following
    // line is taken as the graduations.
    if (line.rfind("[X_offset Y_offset]", 0) == 0 && !next("X and Y graduations")) return;
    if (value("[X and Y graduations]", v)) {
        const std::size_t c = Fields(v).size();
        // Unlike most headings, a wrong count or an unreadable number does not stop the load: the
        // old counts stay. Two numbers set the minor counts to 0.
        if ((c == 2 || c == 4) && Integers(v, c, i)) {
            plot.nb_x_grad = i[0], plot.nb_y_grad = i[1];
            plot.nb_x_minor = c == 4 ? i[2] : 0, plot.nb_y_minor = c == 4 ? i[3] : 0;
        }
        // Computed from the counts even if the line gave none that could be used. Counts 0 and 5,
        // for instance, make X automatic and fix Y at 5.
        plot.x_grad_auto = plot.nb_x_grad == 0, plot.y_grad_auto = plot.nb_y_grad == 0;
    }
    if (!next("Write text (X grad ...)")) return;
    if (value("[Write text]", v)) {
        if (!Integers(v, 4, i)) return;
        st.write_X_graduations = i[0] == 1, st.write_Y_graduations = i[1] == 1;
        st.write_y_negative_graduations = i[2] == 1, plot.write_file_names = i[3] == 1;
    }
    if (!next("Grid (X and Y)")) return;
    if (value("[Grid (X and Y)]", v)) {
        if (!Integers(v, 2, i)) return;
        plot.x_grid = i[0] == 1, plot.y_grid = i[1] == 1;
    }
    if (!next("Frame features")) return;
    if (value("[Frame features]", v)) {
        const std::size_t c = Fields(v).size();
        // One number is the frame width alone, six give widths and lengths shared by X and Y, ten
        // give each axis its own.
        if ((c != 1 && c != 6 && c != 10) || !Reals(v, c, r)) return;
        int* t[9] = {&plot.frame_pen_width,     &plot.x_major_tick_width,  &plot.y_major_tick_width,
                     &plot.x_minor_tick_width,  &plot.y_minor_tick_width,  &plot.x_major_tick_length,
                     &plot.y_major_tick_length, &plot.x_minor_tick_length, &plot.y_minor_tick_length};
        // Index into the six-number form for each entry of `t`. For 0.7 3 2 1 4 3 the frame pen is
        // 3, both major widths are 2, both minor widths 1, both major lengths 4 and both minor
        // lengths 3.
        const int six[9] = {1, 2, 2, 3, 3, 4, 4, 5, 5};
        for (int k = 0; c > 1 && k < 9; ++k) *t[k] = int(r[std::size_t(c == 10 ? k + 1 : six[k])]);
        st.frame_width = r[0];
        // A width outside 0.2 to 0.8 is drawn as 0.7, though st.frame_width keeps the number from
        // the file. The frame is centred: 0.6 puts its edges at 0.2 and 0.8.
        const double fw = r[0] > 0.8 || r[0] < 0.2 ? 0.7 : r[0];
        plot.frame_width_used = fw, plot.x_left_frame = 0.5 - 0.5 * fw, plot.x_right_frame = 0.5 + 0.5 * fw;
        // Replacements for widths and lengths outside 0 to 9. The check also runs after the
        // one-number form, on the values already in memory.
        const int defaults[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
        for (int k = 0; k < 9; ++k)
            if (*t[k] < 0 || *t[k] > 9) *t[k] = defaults[k];
    }
    if (!next("Hidden part ...")) return;
    if (value("[Hidden part / 3Dlines step]", v)) {
        const std::size_t c = Fields(v).size();
        // The step is read only if there are exactly two numbers; otherwise it becomes 0, which
        // turns lines_3d off.
        if (c == 0 || !Integers(v, c == 2 ? 2 : 1, i)) return;
        st.hidden_parts = i[0] != 1;
        plot.lines_3d_step = c == 2 ? i[1] : 0;
        st.lines_3d = plot.lines_3d_step != 0;
    }
    if (!next("Data directory")) return;
    // Must be known before the list, where each file name is joined to it.
    if (value("[Data directory]", v)) st.working_directory = text(v);
    if (!next("separator") || !next("column header")) return;
    const bool new_layout = Trim(line).size() >= 8 && Trim(line).substr(Trim(line).size() - 8) == "offset_Y";
    // The previous list is given up only here, so a failure in the headings leaves the pattern
    // count and names of the earlier plot.
    st.nb_patterns = 0;
    st.list_file_names.clear();
    bool skipped = false;
    // Ends at the closing dashes or at the end of the file; a file that stops after its list is
    // still accepted.
    while (next("\"" + std::string(Column_Header).substr(2) + "\"")) {
        if (line.rfind("----------", 0) == 0) break;
        const std::vector<std::string> w = Words(line);
        // Eight words run from the file name to the title; the wider layout adds two multipliers
        // and two offsets.
        if (w.size() < (new_layout ? 12u : 8u)) return;
        std::vector<int> n;
        std::vector<double> coef;
        // Joins the four whole-number columns for one call, so n holds format, marker type, style
        // and pen width in that order.
        if (!Integers(w[1] + " " + w[3] + " " + w[5] + " " + w[6], 4, n) || !Reals(w[4], 1, r)) return;
        long colour = 0;
        if (w[2].rfind("RGB(", 0) == 0 ? !decode_rgb_color(w[2], colour) : !Integers(w[2], 1, i)) return;
        if (w[2].rfind("RGB(", 0) != 0) colour = i[0];
        if (new_layout && !Reals(w[8] + " " + w[9] + " " + w[10] + " " + w[11], 4, coef)) return;
        // Multipliers of 1 and offsets of 0 leave the data unchanged.
        if (!new_layout) coef = {1, 1, 0, 0};
        // Surplus lines are checked but not stored. Reading goes on so that the colours and fonts
        // after the list are still reached, and the message comes once at the end.
        if (st.nb_patterns == st.Max_Patterns) {
            skipped = true;
            continue;
        }
        const int k = ++st.nb_patterns;
        Data_File_Features& f = At(st.data_file, k);
        // Joined without a separator, so the directory has to end with one.
        f.file_name = Trim(st.working_directory) + Trim(w[0]);
        f.format = n[0];
        f.label = w[7];
        st.list_file_names.push_back(f.file_name);
        At(st.total_coef_mult_X, k) = coef[0], At(st.total_coef_mult_Y, k) = coef[1];
        At(st.total_offset_X, k) = coef[2], At(st.total_offset_Y, k) = coef[3];
        // These flags are set and not cleared here, so one such format also affects where the
        // styles of the lines after it are stored.
        if (n[0] >= 100 && n[0] <= 106) st.rietveld_plot = true;
        if (n[0] >= 201 && n[0] <= 204) st.plot_file_loaded = true, At(st.MIC_Format_Fichier, k) = n[0];
        const Pattern_Features pf{int(colour), n[1], float(r[0]), n[2], n[3]};
        // The first test that holds decides. In a Rietveld plot the styles of patterns 1 to 4
        // therefore go to PRF_pattern whatever their own format.
        if (k <= 4 && st.rietveld_plot) At(st.PRF_pattern, k) = pf;
        else if (n[0] == 100 && k <= 5) At(st.QTF_pattern, k) = pf;
        else if (st.plot_file_loaded) At(st.MIC_pattern, k) = pf;
        else At(st.set_pattern, k) = pf;
        st.read_ok = true;
    }
    st.nb_plotted = st.nb_patterns;
    st.trace_pattern.assign(std::size_t(st.nb_patterns), true);
    if (skipped)
        Box(s, " !! Increase Max_Patterns in " + Trim(st.settings_file) + " to plot all the data files !!",
            "Spectrel message: ");
    if (st.nb_patterns == 0) return void(st.read_ok = false);
    if (!next("separator")) return;  // the colours and fonts are optional after the list
    const char* steps[9] = {"main title color",        "X legend color",        "Y legend color",
                            "X graduations color",     "Y graduations color",   "background screen color",
                            "background text color",   "background plot color", "plot frame color"};
    LTCX_UI::Colour* colours[9] = {&st.text_colours[0], &st.text_colours[1], &st.text_colours[2],
                                   &st.text_colours[3], &st.text_colours[4], &st.background_brush,
                                   &st.background_text, &st.plot_background, &st.frame_colour};
    for (int k = 0; k < 9; ++k) {
        // The colours are optional only as a block: once the separator has been read, a missing
        // colour line rejects the whole file.
        if (!next(steps[k])) return void(st.read_ok = false);
        const std::size_t c = line.find(':');
        const std::string cv = c == std::string::npos ? std::string() : text(line.substr(c + 1));
        long colour = 0;
        if (cv.rfind("RGB(", 0) == 0) {
            if (!decode_rgb_color(cv, colour)) return void(st.read_ok = false);
        } else if (!Integers(cv, 1, i)) {
            return;
        } else {
            colour = i[0];
        }
        *colours[k] = Colour_Of(colour);
    }
    // Uses up the heading, so that Read_Text_Fonts, which reads from the stream directly, starts
    // at the line after it.
    if (!next("TEXT FONTS")) return;
    Read_Text_Fonts(s, in);
    font_for_dialog_box(s);
    if (!next("LEGENDS POSITIONS AND ROTATION")) return;
    Read_Legend_Places(s, in, false);
}

}  // namespace Spectrel

// The texts of the plot: the X, Y and main legends (the Greek of the
// default X legends in the Symbol font), the list of the plotted files with
// a sample of each one's marker and line, and the labels of the reflections.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;

namespace {

// Strips blanks alone, so a tab at the end stays. A text of nothing but blanks becomes the empty
// string, which the legends below take as "draw nothing".
std::string Trim_Right(std::string_view t) {
    const std::size_t e = t.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(t.substr(0, e + 1));
}
std::string Trim(std::string_view t) {
    const std::size_t b = t.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : Trim_Right(t.substr(b));
}
// The legend, a characters long, equals the first a characters of the title.
bool Prefix_Of(const std::string& legend, const std::string& title) {
    // The test runs one way: a legend shorter than the title still matches, a longer one does not.
    // An empty legend would match any title, so the caller must rule it out first, as
    // display_legendes does.
    return legend.size() <= title.size() && title.compare(0, legend.size(), legend) == 0;
}
// Right-aligned in twelve characters: 1.54 becomes six blanks and "1.5400". Texts that go inside
// brackets are therefore passed through Trim. A value too long for the buffer is cut by snprintf,
// not written past its end.
std::string F12_4(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%12.4f", v);
    return t;
}
long Rgb(const LTCX_UI::Colour& c) { return LTCX_UI::RGB_Number(c); }

}  // namespace

void display_legendes(Session& s) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const std::string x_legend = Trim_Right(st.x_legend);
    if (!x_legend.empty()) {
        const long colour = Rgb(st.text_colours[1]);
        const Legend_Place& at = g.x_legend_place;
        // In the Symbol font the letters q, m and l print as theta, mu and lambda, which is why
        // the pieces below hold plain letters. Once an X legend font has been chosen, it serves
        // these pieces too.
        const Plot_Font& greek = st.x_legend_font_chosen ? g.x_legend_font : g.symbol_font;
        // The font changes from piece to piece, so each call selects its own before writing. The
        // first piece carries the legend's position; the later ones are given none and must follow
        // it directly in the right order.
        auto piece = [&](const Plot_Font& f, std::string_view text, bool first) {
            use_font(s, f, at.rotation);
            if (first)
                Write_Text(s, at.x, at.y, text, colour);
            else
                Write_Text_On(s, text, colour);
        };
        // The first matching title wins, and what is drawn is then the fixed text of the branch,
        // not the characters in x_legend. A legend that matches none of the three titles is drawn
        // as it stands in one font.
        if (Prefix_Of(x_legend, st.axis_title[1])) {
            piece(greek, "2q (\u00b0)", true);
        } else if (Prefix_Of(x_legend, st.axis_title[2])) {
            piece(g.x_legend_font, "t.o.f. (", true);
            piece(greek, "m ", false);
            piece(g.x_legend_font, "sec.)", false);
        } else if (Prefix_Of(x_legend, st.axis_title[6])) {
            piece(g.x_legend_font, "sin", true);
            piece(greek, "q ", false);
            piece(g.x_legend_font, "/", false);
            piece(greek, "l", false);
            piece(g.x_legend_font, " (\u00c5-1)", false);
        } else {
            piece(g.x_legend_font, x_legend, true);
        }
    }
    const std::string y_legend = Trim_Right(st.y_legend);
    if (!y_legend.empty()) {
        // The font has to be selected before Text_Extent is asked for the size of the text further
        // down.
        use_font(s, g.y_legend_font, g.y_legend_place.rotation);
        double x = g.y_legend_place.x;
        // A turned title stands left of the Y numbers, never over them: its
        // height across the window, in units of the window's width.
        if (std::fabs(std::fabs(g.y_legend_place.rotation) - 90) < 1 && g.target.width > 0) {
            // For example, a text height of 0.03 in a window of 1000 by 600 takes 0.03 * 600 /
            // 1000 = 0.018 of the width.
            const double across = s.kit.Text_Extent(y_legend).y * g.target.height / g.target.width;
            // With the Y numbers starting at 0.06, a title at 0.05 that is 0.018 across would
            // reach 0.068, beyond the limit of 0.055, and moves to 0.037. The floor of 0 keeps it
            // from leaving the window on the left.
            if (x + across > g.x_min_y_labels - 0.005) x = std::max(0.0, g.x_min_y_labels - 0.005 - across);
        }
        Write_Text(s, x, g.y_legend_place.y, y_legend, Rgb(st.text_colours[2]));
    }
    const std::string title = Trim_Right(st.main_title);
    if (!title.empty()) {
        use_font(s, g.main_title_font, g.main_title_place.rotation);
        double x = g.main_title_place.x;
        // A negative x is the mark for a centred title; zero or more is used as the position
        // itself.
        if (x < 0) {
            // Centred, in a smaller size when it is wider than the window.
            Fitted_Font(s, g.main_title_font, g.main_title_place.rotation, title, 0.98);
            // A title 0.6 wide starts at 0.5 - 0.3 = 0.2. One that fills the permitted 0.98 starts
            // at 0.01, the same as the lower limit.
            x = std::max(0.01, 0.5 - 0.5 * s.kit.Text_Extent(title).x);
        }
        Write_Text(s, x, g.main_title_place.y, title, Rgb(st.text_colours[0]));
    }
}

namespace {

// The plot record of pattern i in the file list (see the table of kinds).
Pattern_Features List_Record(const Session& s, int i, bool for_text) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const int f = Profile_Format(s);
    // Patterns count from 1. A number outside the table yields a default record instead of a read
    // past the end.
    auto at = [i](const std::vector<Pattern_Features>& v) {
        return i >= 1 && std::size_t(i) <= v.size() ? v[std::size_t(i - 1)] : Pattern_Features{};
    };
    // Format 104 uses the profile table for every i, 106 for the first three patterns and the
    // other listed formats for the first four. Later patterns fall through to the tables below.
    const bool prf = (i <= 4 && (f == 101 || f == 102 || f == 103 || f == 105)) || f == 104 || (f == 106 && i <= 3);
    const bool qtf = i <= 5 && f == 100;
    if (!for_text && qtf) return at(st.QTF_pattern);
    if (prf) return at(st.PRF_pattern);
    if (qtf) return at(st.QTF_pattern);
    if (st.Microstructure_Styles()) return at(st.MIC_pattern);
    // The record starts from set_pattern and takes over parts of st.pattern, the table that
    // get_plot_features reads. With user_colors alone set, the colour comes from st.pattern while
    // marker, size, style and pen width stay those of set_pattern.
    const Pattern_Features work = at(st.pattern), set = at(st.set_pattern);
    Pattern_Features r = set;
    if (st.calc_curve || g.user_colors) r.color = work.color;
    if (st.calc_curve || g.user_markers) r.marker = work.marker, r.size = work.size, r.style = work.style;
    r.pen_width = g.user_pen_widths ? work.pen_width : set.pen_width;
    return r;
}

}  // namespace

void display_file_name(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    // A copy, so that the shift to the left below holds for this drawing and the stored place is
    // unchanged.
    Legend_Place at = g.file_names_place;
    const int f = Profile_Format(s);
    std::string header;
    long header_colour = 0;
    if (f >= 100 && f <= 106) {
        header = Trim_Right(std::filesystem::path(st.prf_file_name.empty() ? st.file_name : st.prf_file_name)
                                .filename()
                                .string()) + ":";
        header_colour = Rgb(st.text_colours[0]);
    } else if (st.qtf_loaded || st.isis_data_loaded) {
        header = Trim_Right(st.short_name) + ":";
    }
    // Gives the bare file name, which decides about the sample, and the line to write. Pattern 3
    // with "a.dat" gives "     3. a.dat"; a pattern beyond data_file has no name and gives "
    // 3.".
    const auto entry = [&st](int i) {
        std::string file = i <= int(st.data_file.size()) ? st.data_file[std::size_t(i - 1)].file_name : std::string();
        file = Trim_Right(std::filesystem::path(file).filename().string());
        char number[16];
        std::snprintf(number, sizeof number, "%6d", i);
        return std::pair{file, Trim_Right(std::string(number) + ". " + file)};
    };
    // The legend stays inside the frame (or the window, for one placed
    // beyond it): the longest line sets a smaller size when it must, and a
    // legend still too wide moves left until it ends at the edge.
    std::string longest;
    // The longest line is chosen by its number of characters, and its real width is measured later
    // in the selected font.
    For_Each_Pattern(s, [&](int i) {
        if (Shown(s, i) && entry(i).second.size() > longest.size()) longest = entry(i).second;
    });
    const double edge = at.x < g.x_right_frame ? g.x_right_frame - 0.005 : 0.99;
    const double room = edge - at.x;
    // With 0.05 or less left to the edge no smaller font is sought; the list keeps its own font
    // and is moved to the left instead.
    const Plot_Font font = room > 0.05 ? Fitted_Font(s, g.file_names_font, at.rotation, longest, room) : g.file_names_font;
    use_font(s, font, at.rotation);
    double right = longest.empty() ? at.x : at.x + s.kit.Text_Extent(longest).x;
    if (!header.empty()) right = std::max(right, at.x - 0.025 + s.kit.Text_Extent(header).x);
    // If the text would end at 1.02 and the edge is 0.99, the list moves left by 0.03. The limit
    // of 0.03 inside the left frame leaves the header, which starts 0.025 further left, still
    // 0.005 inside.
    if (right > edge) at.x = std::max(at.x - (right - edge), g.x_left_frame + 0.03);
    if (!header.empty()) Write_Text(s, at.x - 0.025, at.y - 0.025, header, header_colour);
    int row = 0;
    For_Each_Pattern(s, [&](int i) {
        if (!Shown(s, i)) return;
        // The row advances for shown patterns alone, so hidden ones leave no gap: the third shown
        // line stands at at.y + 0.05 whatever its pattern number.
        const double y = at.y + 0.025 * row++;
        const auto [file, text] = entry(i);
        use_font(s, font, at.rotation);
        Write_Text(s, at.x, y, text, List_Record(s, i, true).color);
        if (file == "_") return;
        const Pattern_Features r = List_Record(s, i, false);
        // trace_symbole takes its position from the plot state and not from arguments, so both
        // values must be set before the call.
        g.x_point = at.x;
        g.y_point = y + 0.01;
        s.kit.Set_Line_Style({std::max(1, r.pen_width), LTCX_UI::Line_Pattern::Solid});
        trace_symbole(s, r.marker, r.size, r.color);
        // Batched marks do not record the pen width, so they must be drawn before the next
        // Set_Line_Style changes it.
        Flush_Marks(s);
        if (r.style >= 1 && r.style <= 3) {
            s.kit.Set_Line_Style({std::max(1, r.pen_width), r.style == 2   ? LTCX_UI::Line_Pattern::Dashed
                                                            : r.style == 3 ? LTCX_UI::Line_Pattern::Dotted
                                                                           : LTCX_UI::Line_Pattern::Solid});
            s.kit.Set_Colour(Colour_Of(r.color));
            s.kit.Line(at.x - 0.01, g.y_point, at.x + 0.01, g.y_point);
        }
    });
}

namespace {

// The reflection slot of the labels.
int Reflection_Slot(const Session& s) {
    const Spectrel_Params& st = s.st;
    const int f = Profile_Format(s);
    // The order of the tests matters: a loaded plot file overrides the format, and the peak list
    // comes before format 100. When none applies, the reflections are in the slot after the
    // plotted patterns, slot 3 for two of them.
    if (st.plot_file_loaded) return st.current_pattern;
    if (f == 101 || f == 102 || f == 103 || f == 105) return st.refl_file_read ? st.nb_plotted + 1 : 4;
    if (s.plot.peak_list_mode) return st.nb_patterns;
    if (f == 100) return 5;
    return st.nb_plotted + 1;
}

// Phases count from 1. Phase 0, used for a reflection without a record, and a phase beyond the
// list both read as switched off.
bool Phase_Switch(const std::vector<bool>& v, int phase) {
    return phase >= 1 && std::size_t(phase) <= v.size() && v[std::size_t(phase - 1)];
}

// The height of a label: above the highest of the observed and calculated
// values about the reflection (a local value: the reflection's own Y is
// left as it is).
double Label_Height(const Session& s, int k, int j) {
    const Plot_State& g = s.plot;
    const double xr = Xs(s, k)[std::size_t(j - 1)];
    if (s.st.plot_file_loaded || s.st.sgf_features) return To_Y(g, Ys(s, k)[std::size_t(j - 1)]);
    const std::vector<float>&x1 = Xs(s, 1), &y1 = Ys(s, 1), &y2 = Ys(s, 2);
    const int n1 = Points(s, 1);
    if (n1 == 0) return g.y_top_frame * 1.2;
    // The search expects rising X and stops at the first point beyond the reflection; if there is
    // none, the last point serves. With X at 10, 11, 12, 13 and a reflection at 12.4, i is 4 and
    // points 4, 3 and 2 are compared.
    int i = n1;
    for (int q = 2; q <= n1; ++q)
        if (x1[std::size_t(q - 1)] > xr) {
            i = q;
            break;
        }
    double ymax = -3.4e38;
    for (int q : {i, i - 1, i - 2})
        if (q >= 1) ymax = std::max(ymax, double(y1[std::size_t(q - 1)]));
    if (i >= 1 && std::size_t(i) <= y2.size()) ymax = std::max(ymax, double(y2[std::size_t(i - 1)]));
    double y = To_Y(g, ymax);
    // A peak that rises out of the frame gets its label just below the upper edge: with the top at
    // 0.1 the height becomes 0.12.
    if (y < g.y_top_frame) y = g.y_top_frame * 1.2;
    return y;
}

void Reflection_Labels(Session& s, bool hkl_only) {
    const Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const int f = Profile_Format(s);
    const bool prf_like = f == 101 || f == 102 || f == 103 || f == 105;
    const bool prf = f == 101;
    const bool hkl_text = hkl_only || g.write_hkl_text, positions = !hkl_only && g.write_positions;
    double wavelength = 0;
    {
        int w = st.current_pattern;
        // With one plotted pattern the wavelength is that of the current pattern, otherwise that
        // of the first shown one. If it stays 0, no d value is worked out.
        if (st.nb_plotted != 1)
            for (int i = 1; i <= st.nb_patterns; ++i)
                if (Shown(s, i)) {
                    w = i;
                    break;
                }
        if (w >= 1 && std::size_t(w) <= st.longueur_d_onde.size()) wavelength = st.longueur_d_onde[std::size_t(w - 1)];
    }
    use_font(s, g.hkl_indices_font, g.reflexion_text_rotation);
    const int k = hkl_only ? (st.plot_file_loaded ? st.current_pattern : 4) : Reflection_Slot(s);
    const int n = Points(s, k);
    const std::vector<float>& X = Xs(s, k);
    // Points and reflection records may differ in number. A null result gives phase 0 and an empty
    // index text.
    auto refl = [&](int j) -> const Reflection* {
        return std::size_t(j - 1) < st.H_ref.size() ? &st.H_ref[std::size_t(j - 1)] : nullptr;
    };
    int skip = 0;
    for (int j = 1; j <= n; ++j) {
        const Reflection* r = refl(j);
        const int phase = r ? r->phase : 0;
        if (prf && !st.refl_file_read && !Phase_Switch(st.write_indices_reflexion, phase) && !positions) continue;
        // These reflections are already part of an earlier label, see the merging below.
        if (skip > 0) {
            --skip;
            continue;
        }
        if (!st.excluded.empty() && test_zone_exclue(s, j, k)) continue;
        const double x = To_X(g, X[std::size_t(j - 1)]);
        if (!In_Frame_X(g, x)) continue;
        const double y = Label_Height(s, k, j);
        // The position text: d beside the position in 2theta when known.
        auto position_text = [&]() -> std::string {
            const double xv = X[std::size_t(j - 1)];
            if (wavelength < 1.0e-6 || st.X_space != 1) return F12_4(xv);
            // X is 2theta in degrees, so dividing by 360 both halves the angle and turns it into
            // radians. At 60 with a wavelength of 1.54 the sine is 0.5 and d is 1.54.
            const double d = wavelength / (2 * std::sin(xv * 3.14159265358979323846 / 360));
            const std::string dt = " [d = " + Trim(F12_4(d)) + " A]";
            const bool pos = Phase_Switch(st.write_position_reflexion, phase), dd = Phase_Switch(st.write_d_reflexion, phase);
            return pos && dd ? F12_4(xv) + dt : pos ? F12_4(xv) : dd ? dt : std::string();
        };
        std::string text;
        if (hkl_text) {
            text = r ? Trim_Right(r->hkl_label) : std::string();
            // Reflections at the same X share one label. If 5, 6 and 7 coincide and their phases
            // are switched on, label 5 holds all three and skip becomes 2, which passes over 6 and
            // 7. This relies on coinciding reflections standing next to each other.
            for (int m = j + 1; m <= n; ++m) {
                const Reflection* rm = refl(m);
                if (std::fabs(X[std::size_t(m - 1)] - X[std::size_t(j - 1)]) < 1.0e-5 && rm &&
                    Phase_Switch(st.write_indices_reflexion, rm->phase)) {
                    text += "  " + Trim_Right(rm->hkl_label);
                    ++skip;
                }
            }
            if (prf_like && !st.refl_file_read && r && r->k_index != 0) {
                char t[16];
                std::snprintf(t, sizeof t, r->k_index <= 9 ? "%1d" : "%2d", r->k_index);
                text += " + k" + std::string(t);
            }
            if (!prf && f >= 100 && f <= 106 && !st.refl_file_read && !Phase_Switch(st.write_indices_reflexion, phase))
                text.clear();
            if (positions) text = Trim_Right(text) + "  " + Trim_Right(position_text());
        } else if (positions) {
            text = position_text();
            // In peak list mode the position is written whatever the phase switches say, and
            // peak_d_setting alone decides whether d follows.
            if (g.peak_list_mode && wavelength >= 1.0e-6 && st.X_space == 1) {
                const double d = wavelength / (2 * std::sin(X[std::size_t(j - 1)] * 3.14159265358979323846 / 360));
                text = F12_4(X[std::size_t(j - 1)]) + (g.peak_d_setting ? " [d = " + Trim(F12_4(d)) + " A]" : "");
            }
        } else if (g.peak_list_mode && g.peak_d_setting && wavelength >= 1.0e-6 && st.X_space == 1) {
            const double d = wavelength / (2 * std::sin(X[std::size_t(j - 1)] * 3.14159265358979323846 / 360));
            text = "[d = " + Trim(F12_4(d)) + " A]";
        }
        if (!hkl_text && prf && !positions) text.clear();
        text = Trim_Right(text);
        if (text.empty()) continue;
        Write_Text(s, x - 0.01, y - 0.025, text, g.reflexion_text_color);
    }
}

}  // namespace

void display_reflexion_text(Session& s) { Reflection_Labels(s, false); }
void display_indices(Session& s) { Reflection_Labels(s, true); }

}  // namespace Spectrel

// The PostScript texts: the X legend (the standard axis titles with their
// Greek letters in the Symbol font), the Y legend written upwards, the main
// title centred over the frame and the list of the plotted files, each in
// its pattern's colour. Places are fixed in points, only the X legend keeps
// its horizontal place.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

namespace {

std::string Trim_Right(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
bool Prefix_Of(const std::string& legend, const std::string& title) {
    return legend.size() <= title.size() && title.compare(0, legend.size(), legend) == 0;
}

// The colour of pattern p in the file list: the profile file's rows, the
// QTF rows, else the settings file's or the working plot records.
int List_Colour(const Session& s, int p) {
    const Spectrel_Params& st = s.st;
    const int f = Draw::Profile_Format(s);
    auto at = [p](const std::vector<Pattern_Features>& v) {
        return p >= 1 && std::size_t(p) <= v.size() ? v[std::size_t(p - 1)].color : 0;
    };
    if ((p < 5 && Draw::Four_Row_Profile(s)) || (p < 4 && (f == 104 || f == 106))) return at(st.PRF_pattern);
    if (p < 6 && f == 100) return at(st.QTF_pattern);
    if (!st.calc_curve && !s.plot.user_colors) return at(st.set_pattern);
    return at(st.pattern);
}

// The reflections' labels, written upwards from the top of the profile.
void Reflection_Labels(Session& s, const Ps_Frame& f, std::ostream& w) {
    const Plot_State& g = s.plot;
    w << conversion_spxcouleur_pscouleur(g.reflexion_text_color) << " setrgbcolor\n" << Ps_Window_Font(g.hkl_indices_font)
      << '\n';
    for (const Reflection_Text& r : Reflection_Texts(s, f.left, f.right, f.bottom, f.x_scale, f.y_scale))
        w << Ps_Number(r.x) << Ps_Number(r.y) << " moveto\n90 rotate\n" << Ps_Text(r.label) << "\n-90 rotate\n";
}

}  // namespace

void ecrire_texte_ps(Session& s, const Ps_Frame& f, std::ostream& w) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    auto move = [&w](double x, double y) { w << Ps_Number(x) << Ps_Number(y) << " moveto\n"; };
    auto font = [&w](const char* name) { w << Ps_Font(name, 10.0f, 1.5f) << '\n'; };
    const std::string x_legend = Trim_Right(st.x_legend);
    if (!x_legend.empty()) {
        w << Ps_Colour(st.text_colours[1]) << '\n';
        move(f.left + f.width * g.x_legend_place.x, f.bottom - 40);
        auto piece = [&](const char* name, std::string_view text) { font(name), w << Ps_Text(text) << '\n'; };
        const char* bold_italic = "Times-Roman-Symbol-BoldItalic";
        if (Prefix_Of(x_legend, st.axis_title[1])) {
            piece(bold_italic, "2"), piece("Symbol", "q"), piece("Times-Roman-Symbol", " (\xB0)");
        } else if (Prefix_Of(x_legend, st.axis_title[2])) {
            piece(bold_italic, "t.o.f. ("), piece("Symbol", "m"), piece(bold_italic, "sec.)");
        } else if (Prefix_Of(x_legend, st.axis_title[6])) {
            piece(bold_italic, "sin"), piece("Symbol", "q"), piece(bold_italic, " / "), piece("Symbol", "l");
            piece(bold_italic, " (\xC5-1)");
        } else {
            w << Ps_Window_Font(g.x_legend_font) << '\n' << Ps_Text(x_legend) << '\n';
        }
    }
    const std::string y_legend = Trim_Right(st.y_legend);
    if (!y_legend.empty()) {
        w << Ps_Colour(st.text_colours[2]) << '\n' << Ps_Window_Font(g.y_legend_font) << '\n';
        move(f.left - (st.write_X_graduations ? 75 : 25), f.bottom + 0.9 * f.height - 10 * double(y_legend.size()) * 0.5);
        w << "90 rotate\n" << Ps_Text(y_legend) << "\n-90 rotate\n";
    }
    const std::string title = Trim_Right(st.main_title);
    if (!title.empty()) {
        w << Ps_Colour(st.text_colours[0]) << '\n' << Ps_Window_Font(g.main_title_font) << '\n';
        move(f.left + 0.5 * f.width, f.top + 0.075 * f.height);
        w << Ps_Centred_Text(title) << '\n';
    }
    if (g.write_file_names) {
        w << Ps_Window_Font(g.file_names_font) << '\n';
        auto header = [&](const std::string& name, double from_right) {
            w << " 0.00 0.00 0.00  setrgbcolor\n";
            move(f.right - from_right, f.top - 25);
            w << Ps_Text(Trim_Right(std::filesystem::path(name).filename().string()) + ":") << '\n';
        };
        const int kind = Draw::Profile_Format(s);
        if (Draw::Rietveld_File(s))
            header(st.prf_file_name.empty() ? st.file_name : st.prf_file_name, 110);
        else if (kind == 100 || st.qtf_loaded)
            header(st.short_name, 150);
        double offset = 0;
        Draw::For_Each_Pattern(s, [&](int p) {
            if (!Draw::Shown(s, p)) return;
            g.current_color = List_Colour(s, p);
            w << conversion_spxcouleur_pscouleur(g.current_color) << " setrgbcolor\n";
            offset += 10;
            move(f.right - 100, f.top - 30 - offset);
            w << Ps_Text(p <= int(st.data_file.size()) ? st.data_file[std::size_t(p - 1)].title : std::string()) << '\n';
        });
    }
    if (g.write_hkl_text || g.write_positions) Reflection_Labels(s, f, w);
}

}  // namespace Spectrel

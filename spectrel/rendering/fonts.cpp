// The fonts of the plot texts: the one-line description the settings, plot-
// group and plot-state files share, the legend-position lines, the dialog
// fonts, and the selection and writing of a text in a font.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "spectrel/rendering/draw_common.hpp"

#include "math/line_ends.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace {

// Strips blanks at the end only, so leading blanks stay; a text of blanks gives an empty string.
std::string Right_Trimmed(std::string_view t) {
    const std::size_t e = t.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(t.substr(0, e + 1));
}

// The fonts of the eight roles, with their labels: settings and plot-state
// files, plot-group file.
struct Role {
    // A pointer to member rather than a font, so one constant table serves any Plot_State, for
    // reading and for writing.
    Plot_Font Plot_State::*font;
    const char* label;
    const char* sgf_label;
};
// The row order is the line order of the files: Read_Text_Fonts matches lines to roles by position
// and never looks at the label. Each label ends in a colon and two blanks, which read_font_params
// counts on to find the first column.
constexpr Role Roles[8] = {{&Plot_State::main_title_font, " main title   :  ", "#    MAIN TITLE:  "},
                           {&Plot_State::x_legend_font, " X legend     :  ", "#      X LEGEND:  "},
                           {&Plot_State::y_legend_font, " Y legend     :  ", "#      Y LEGEND:  "},
                           {&Plot_State::x_grad_font, " X graduations:  ", "# X GRADUATIONS:  "},
                           {&Plot_State::y_grad_font, " Y graduations:  ", "# Y GRADUATIONS:  "},
                           {&Plot_State::file_names_font, " file name    :  ", "#     FILE NAME:  "},
                           {&Plot_State::hkl_indices_font, " (hkl) indices:  ", "# (hkl) INDICES:  "},
                           {&Plot_State::dialog_font, " dialog boxes :  ", "#  DIALOG BOXES:  "}};

}  // namespace

// Reads what write_text_fonts writes. Counted from the third character after the colon, the face
// takes columns 0 to 19, the size 25 to 27 and the four flags 38, 49, 60 and 71. A line that is
// blank after the colon, or whose size can't be read, leaves the font as it was.
void read_font_params(std::string_view line, Plot_Font& font) {
    const std::size_t colon = line.find(':');
    const std::size_t c = colon == std::string_view::npos ? 0 : colon + 1;  // counted from 1
    const std::string_view after = line.substr(std::min(c, line.size()));
    if (after.find_first_not_of(' ') == std::string_view::npos) return;
    // The fixed columns, read as far as the line goes (blanks beyond).
    std::string fields(line.substr(std::min(c + 2, line.size())));
    // Padding to 72 makes the fixed indexes below valid on a short line; a missing flag then reads
    // as a blank, which means false.
    fields.resize(72, ' ');
    const std::string face = Right_Trimmed(std::string_view(fields).substr(0, 20));
    const std::string size_text = fields.substr(25, 3);
    int size = 0;
    std::size_t used = 0;
    const std::size_t digits = size_text.find_first_not_of(' ');
    if (digits == std::string::npos) return;
    // stoi throws on a text without digits and on overflow; both keep the old font.
    try {
        size = std::stoi(size_text.substr(digits), &used);
    } catch (...) {
        return;
    }
    // stoi stops at the first character that isn't a digit, so "12a" would pass as 12 without this
    // test for leftovers.
    if (size_text.find_first_not_of(' ', digits + used) != std::string::npos || size < 0) return;
    // Filled apart and assigned last, so no failed line leaves a half-changed font. The angle
    // comes from the fresh Plot_Font, not from the old one.
    Plot_Font f;
    f.face = face;
    f.size = size;
    f.italic = fields[38] == 'T';
    f.underline = fields[49] == 'T';
    f.strike_out = fields[60] == 'T';
    f.bold = fields[71] == 'T';
    font = f;
}

// Returns true on a line that is blank after the colon, leaving the three values alone, and false
// at the end of the stream or on a missing or unreadable number. Values are stored as they are
// read, so after false the first ones may already have changed.
bool read_legende_positions(std::istream& in, double& x, double& y, double& rotation) {
    std::string line;
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 132) line.resize(132);
    const std::size_t colon = line.find(':');
    std::string rest = colon == std::string::npos ? line : line.substr(colon + 1);
    if (rest.find_first_not_of(' ') == std::string::npos) return true;
    // Commas become blanks so that "0.6,0.92,0" splits into three words; words after the third are
    // ignored.
    for (char& ch : rest)
        if (ch == ',') ch = ' ';
    std::istringstream words(rest);
    double* targets[3] = {&x, &y, &rotation};
    for (double* t : targets) {
        std::string w;
        if (!(words >> w)) return false;
        if (!LTCX_Number_Words::Read_Real(w, *t)) return false;
    }
    return true;
}

// The first three letters of the kind choose the heading, and "sgf" also its own labels and two
// exceptions below. The columns must stay in step with read_font_params.
void write_text_fonts(const Session& s, std::ostream& out, std::string_view kind) {
    const std::string k(kind.substr(0, 3));
    const Plot_State& g = s.plot;
    if (k == "set")
        out << "\n[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold\n";
    else if (k == "sgf")
        out << "# TEXT FONTS:     Typeface               point     italic  underline  strikeout       bold\n";
    else
        out << "[TEXT FONTS]:    Typeface               point     italic  underline  strikeout       bold\n";
    const std::string legend = Right_Trimmed(s.st.x_legend);
    const std::string two_theta = s.st.axis_title[1].empty() ? "2 Theta (deg.)" : s.st.axis_title[1];
    // True when the trimmed legend is the beginning of the axis title, so "2 Theta" matches "2
    // Theta (deg.)"; an empty legend matches too.
    const bool greek_legend = two_theta.compare(0, legend.size(), legend) == 0 && legend.size() <= two_theta.size();
    for (const Role& r : Roles) {
        const Plot_Font& f = g.*r.font;
        if (k == "sgf" && r.font == &Plot_State::hkl_indices_font && !g.write_hkl_text && !g.write_positions) continue;
        std::string face = f.face;
        if (k == "sgf" && r.font == &Plot_State::x_legend_font && greek_legend) face = "Symbol";
        // Pads or cuts the face to its 20 columns; a longer name would push the size and flags out
        // of place.
        face.resize(20, ' ');
        char size[16];
        std::snprintf(size, sizeof size, "%3d", std::min(999, f.size));
        // Ten blanks and a letter make each flag 11 columns wide, which puts the letters in
        // columns 38, 49, 60 and 71.
        auto flag = [](bool b) { return std::string(10, ' ') + (b ? "T" : "F"); };
        out << (k == "sgf" ? r.sgf_label : r.label) << face << "     " << size << flag(f.italic) << flag(f.underline)
            << flag(f.strike_out) << flag(f.bold) << '\n';
    }
}

// The bold dialog font is a copy, so this must run again after each change of dialog_font.
void font_for_dialog_box(Session& s) {
    Plot_State& g = s.plot;
    g.dialog_font.angle = 0;
    g.dialog_bold_font = g.dialog_font;
    g.dialog_bold_font.bold = true;
}

// If the stream ends early, the remaining roles keep their fonts, and the dialog fonts are still
// derived at the end.
void Read_Text_Fonts(Session& s, std::istream& in) {
    for (const Role& r : Roles) {
        std::string line;
        if (!LTCX_Lines::Get_Line(in, line)) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 256) line.resize(256);
        read_font_params(line, s.plot.*r.font);
    }
    font_for_dialog_box(s);
}

// Reads four lines in the order X legend, Y legend, main title, file names. The Y legend's
// starting place depends on x_left_frame, so the frame must be set before the call.
void Read_Legend_Places(Session& s, std::istream& in, bool settings_file) {
    Plot_State& g = s.plot;
    const Legend_Place starts[4] = {
        {0.6, 0.92, 0}, {settings_file ? g.x_left_frame - 0.08 : 0.75 * g.x_left_frame, 0.5, 90}, {-1.0, 0.05, 0},
        {0.7, 0.25, 0}};
    Legend_Place* places[4] = {&g.x_legend_place, &g.y_legend_place, &g.main_title_place, &g.file_names_place};
    for (int k = 0; k < 4; ++k)
        if (!read_legende_positions(in, places[k]->x, places[k]->y, places[k]->rotation)) *places[k] = starts[k];
    if (g.main_title_place.x < 0 && g.main_title_place.rotation > 0) g.main_title_place = starts[2];
}

// The angle comes from the argument; font.angle is not read here. The kit keeps this state for the
// later measuring and writing calls.
void use_font(Session& s, const Plot_Font& font, double angle) {
    LTCX_UI::Text_Style ts;
    ts.bold = font.bold;
    ts.italic = font.italic;
    ts.angle = angle;
    s.kit.Set_Text_Style(ts);
    LTCX_UI::Text_Font tf;
    tf.face = font.face;
    tf.point_size = font.size;
    tf.underline = font.underline;
    tf.strike_out = font.strike_out;
    s.kit.Set_Text_Font(tf);
}

// Leaves the kit set to the font it returns, so the text can be written straight after. The width
// is in the units of Text_Extent.
Plot_Font Fitted_Font(Session& s, const Plot_Font& font, double angle, std::string_view text, double width) {
    use_font(s, font, angle);
    const double wide = s.kit.Text_Extent(text).x;
    if (wide <= width || wide <= 0) return font;
    Plot_Font smaller = font;
    // Point sizes are whole: step down until the text fits (6 points at least).
    for (smaller.size = std::min(font.size - 1, int(font.size * width / wide)); smaller.size > 6; --smaller.size) {
        use_font(s, smaller, angle);
        if (s.kit.Text_Extent(text).x <= width) return smaller;
    }
    // The text isn't measured again at 6 points, so it can still be wider than asked.
    smaller.size = 6;
    use_font(s, smaller, angle);
    return smaller;
}

// Call use_font first: the height and the angle are taken from the kit's current font and style.
void Write_Text(Session& s, double x, double y, std::string_view text, long colour) {
    const Plot_State& g = s.plot;
    LTCX_UI::Kit& k = s.kit;
    // The kit writes from the bottom of the text; the plot places texts by
    // their top-left corner, turned with them.
    const double h = k.Text_Extent(text).y * g.target.height;  // pixels
    const double a = k.Current_Text_Style().angle * 3.14159265358979323846 / 180;
    k.Set_Colour(Draw::Colour_Of(colour));
    // The shift is worked out in pixels because a turn mixes the two axes, whose portions differ
    // in size. In a 1000 by 500 window a text 0.04 high is 20 pixels: at 0 degrees it moves down
    // 0.04, at 90 degrees right 0.02.
    k.Text(x + h * std::sin(a) / g.target.width, y + h * std::cos(a) / g.target.height, text);
}

void Write_Text_On(Session& s, std::string_view text, long colour) {
    s.kit.Set_Colour(Draw::Colour_Of(colour));
    s.kit.Text_Continued(text);
}

}  // namespace Spectrel

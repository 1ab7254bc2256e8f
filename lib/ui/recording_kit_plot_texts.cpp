// The recording of the plot texts: a continued text is one line, and the
// extent is the estimate of Text_Width, its point size counted when given.
#include <cmath>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {

namespace {
// Half the point size a character, as a fraction of a 1000-pixel target.
double Char_Width_Fraction(const Text_Font& ts) { return 0.5 * ts.point_size * 4.0 / 3.0 / 1000.0; }
}  // namespace

void Recording_Kit::Set_Text_Font(const Text_Font& f) {
    std::string t = Record_Text(f.face) + ", " + std::to_string(f.point_size) + " pt";
    if (f.underline) t += ", underline";
    if (f.strike_out) t += ", strike-out";
    if (f.background >= 0) t += ", background " + std::to_string(f.background);
    Record("Set_Text_Font(" + t + ")");
    Kit::Set_Text_Font(f);
}

Point Recording_Kit::Text_Extent(std::string_view text) {
    const Text_Font& ts = Current_Text_Font();
    const double ux = std::fabs(state_.units_x2 - state_.units_x1), uy = std::fabs(state_.units_y2 - state_.units_y1);
    if (ts.point_size <= 0) return {Text_Width(text), state_.text_height * uy};
    return {Char_Width_Fraction(ts) * double(text.size()) * ux, ts.point_size * 4.0 / 3.0 / 1000.0 * uy};
}

void Recording_Kit::Text_Continued(std::string_view text) {
    Record("Text_Continued(" + Record_Text(text) + ")");
    Advance_Text(text_next_, text);
}

void Recording_Kit::Advance_Text(Point from, std::string_view text) {
    const double w = Text_Extent(text).x, a = Current_Text_Style().angle * 3.14159265358979323846 / 180;
    // Graphics units run up or down with the units; the base line turns
    // anticlockwise on the screen.
    const double up = state_.units_y2 > state_.units_y1 ? 1 : -1;
    text_next_ = {from.x + w * std::cos(a), from.y + up * w * std::sin(a)};
}

}  // namespace LTCX_UI

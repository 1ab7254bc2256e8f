// The text forms the plot files share: fields of a value, colours as
// numbers, font and legend-place lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spectrel/rendering/plot_state.hpp"
#include "ui/ui.hpp"

namespace Spectrel::Plot_Text {

long Colour_Value(const LTCX_UI::Colour& c);
LTCX_UI::Colour Colour_Of(long v);
// Fields of a value: blanks and commas separate them.
std::vector<std::string> Fields(std::string_view v);
bool Real(const std::string& t, double& x);
// The first n fields as numbers; false when one does not read.
bool Reals(std::string_view value, std::size_t n, std::vector<double>& out);
bool Integers(std::string_view value, std::size_t n, std::vector<int>& out);
// Typeface (20), 5 blanks, size (I3), then four times 10 blanks and T/F,
// from the third character after the line's first ':'.
void Read_Font(const std::string& line, Plot_Font& font);
std::string Font_Line(const char* label, const Plot_Font& f, const std::string& face, int size);
// x, y (F6.3) and the rotation (F5.1), each after a blank.
std::string Place(const Legend_Place& p);

}  // namespace Spectrel::Plot_Text

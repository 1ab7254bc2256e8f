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
// x, y (F6.3) and the rotation (F5.1), each after a blank.
std::string Place(const Legend_Place& p);

}  // namespace Spectrel::Plot_Text

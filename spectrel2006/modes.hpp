// The menu states of the plot modes, as data.
#pragma once

#include <span>
#include <string_view>

namespace Spectrel2006 {

// One row of the mode table: the state of a command in the columns single,
// multi (and multi_log), graph2dcontour(_log), graph3d(surf), calculation;
// 'E' enabled, 'D' disabled, '-' left as it is.
struct Mode_Row {
    int id;
    const char* cells;
    const char* disabled_in = nullptr;  // the one mode of its column where it is disabled
};

std::span<const Mode_Row> Mode_Table();
// Column of the table for a plot mode; -1 for "none" or another mode.
int Mode_Column(std::string_view plot_mode);
// The commands that need a loaded profile (disabled with no profile).
std::span<const int> None_Disabled_Commands();

}  // namespace Spectrel2006

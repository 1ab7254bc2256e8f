// The plot's files and exports: the range and count questions the writers
// and the scan readers ask, the plot-group and template files.
#pragma once

#include <string>
#include <string_view>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// X extrema of the displayed patterns (min > max when none has points).
std::pair<double, double> Displayed_X_Limits(const Spectrel_Params& st);

// The INSTRM 0 export's range and step (export_x1, export_x2,
// export_step): dialog_ok on an accepted range; free_format 1 for the
// refinement program's free format, 0 for Checkcell's.
void dialog_box_2theta_limits(Session& s, int& free_format);
// The X Y export's range (kept from one call to the next), header and esd's.
void dialog_box_2theta_limits_xy(Session& s, bool& write_header, bool& save_sigmas);
// Countings (data_cps false) or counts per second; dialog_ok on OK.
void dialog_box_cps(Session& s, std::string_view title);

void Install_Export_Routines(Session& s);

}  // namespace Spectrel

// The dialogs of the plotter: one routine runs every dialog table, the
// format lists, and the reading box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// The modeless box shown while a file is read ("read") and then prepared
// for the plot ("process"); a second call replaces the first.
void create_reading_data_box(Session& s, std::string_view kind);

}  // namespace Spectrel

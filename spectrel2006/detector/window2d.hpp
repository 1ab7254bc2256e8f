// The 2D-detector window as a whole.
#pragma once

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// Opens "Graphics in 2D" (1000 x 650, a panel beside the image pane) on
// its title screen and runs its loop until it is closed; then the main
// window comes back empty, with no profile loaded.
void Detector2D_Main(Kit& kit, S_State& s);

}  // namespace Spectrel2006

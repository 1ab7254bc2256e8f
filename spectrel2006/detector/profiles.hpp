// The two profiles of the 2D-detector window: the cross section of the
// image along a drawn line, and the omega scan of the numor shown.
#pragma once

#include "spectrel2006/detector/detector2d.hpp"
#include "ui/ui.hpp"

namespace Spectrel2006 {

// Instruments whose profiles are computed: VR6, VR7 and VR6new.
bool Profiles_Computed_For(const std::string& instrument);
// The values of the current Display_Mode_2D: 0 the 50 cross-section values
// bilinear in the image, 1 the counts of each frame on the intensity scale.
void Compute_Profile_2D(Detector2D_State& d);
// Clears the selected target and draws the profile of the current
// Display_Mode_2D as a curve with its border, axes and titles; the omega
// scan also sets the view limits and zone 2, the cross section zone 3.
void Plot_Profile_2D(LTCX_UI::Kit& kit, Detector2D_State& d);

}  // namespace Spectrel2006

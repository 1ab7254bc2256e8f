// The display of the 2D-detector window drawn again for the current
// choices: the frame or map section (or the omega scan), then the cross
// section in its own window.
#include "spectrel2006/detector/frame_plot.hpp"
#include "spectrel2006/detector/panel2d.hpp"
#include "spectrel2006/detector/profiles.hpp"

namespace Spectrel2006 {

void Plot_Contour_2D(Kit& kit, S_State& s, Detector2D_State& d) {
    if (d.Map_Mode)
        Build_Map_Section_2D(d);
    else
        Build_Frame_Image_2D(d);
    Plot_Frame_2D(kit, s, d, d.Plot2D_XMin, d.Plot2D_XMax, d.Plot2D_YMin, d.Plot2D_YMax);
    d.Plot_Shown_2D = true;
}

void Redraw_2D(Kit& kit, S_State& s, Detector2D_State& d) {
    kit.Select_Window(d.Win_Plot2D);
    if (d.Display_Mode_2D == 0) {
        Plot_Contour_2D(kit, s, d);
    } else if (d.Display_Mode_2D == 1) {
        Compute_Profile_2D(d);
        Plot_Profile_2D(kit, d);
        d.Plot_Shown_2D = true;
    }
    if (d.Extra_View_2D == 1) {
        if (d.Win_CrossSection >= 1) {
            kit.Select_Window(d.Win_CrossSection);
            Compute_Profile_2D(d);
            Plot_Profile_2D(kit, d);
            d.Plot_Shown_2D = true;
        }
        kit.Select_Window(d.Win_Plot2D);
        Apply_Zone_2D(kit, d, 1);
    }
}

}  // namespace Spectrel2006

// The toolbar of the image pane of the 2D-detector window.
#include "spectrel2006/detector/tools2d.hpp"

namespace Spectrel2006 {

// The command numbers tie each button to its case in Toolbar_Command_2D and to the marks set
// there, so the order here affects only the layout. Entries with command 0 stand between the
// groups.
LTCX_UI::Toolbar Detector_Toolbar_2D() {
    using LTCX_UI::Plain_Icon;
    LTCX_UI::Toolbar bar;
    bar.id = 30107;
    bar.button_pixels = 16;
    // Colours of the pictures: red + 256 green + 65536 blue.
    bar.buttons = {{Cmd_Contour_2D, Plain_Icon(0xC00000), "Contour Plot"},
                   {Cmd_Omega_Scan_2D, Plain_Icon(0x0000C0), "Omega Scan"},
                   {0, {}, ""},
                   {Cmd_Cross_Section_2D, Plain_Icon(0x008000), "Cross Section Plot"},
                   {Cmd_Plot_3D_2D, Plain_Icon(0x808000), "3D Plot"},
                   {0, {}, ""},
                   {Cmd_Linear_2D, Plain_Icon(0x404040), "Linear intensity scale"},
                   {Cmd_Root_2D, Plain_Icon(0x800080), "Root square intensity scale"},
                   {Cmd_Log_2D, Plain_Icon(0x008080), "Logarithimic intensity scale"},
                   {0, {}, ""},
                   {Cmd_Rectangle_2D, Plain_Icon(0x000000), "rectangle select"},
                   {Cmd_Line_2D, Plain_Icon(0x00A0A0), "line select"}};
    return bar;
}

// The window is passed by reference so that the caller's own field, Win_CrossSection or Win_3D,
// becomes -1 and a repeated call does nothing. Extra_View_2D and the button marks are left to the
// caller.
void Close_View_2D(Kit& kit, Detector2D_State& d, int& window) {
    if (window < 1) return;
    kit.Close_Child_Window(window);
    window = -1;
    kit.Select_Window(d.Win_Plot2D);
}

}  // namespace Spectrel2006

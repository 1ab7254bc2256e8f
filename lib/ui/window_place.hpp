// The main window placed by four fractions of the screen, and the toolbar
// pictures the kit supplies by meaning beside a program's own icons.
#pragma once

#include "ui/frame.hpp"

namespace LTCX_UI {

struct Main_Window_Spec;
struct Pixel_Size;

// Left, top, width and height of the window's frame as fractions of the
// screen. Fractions outside 0..1 are brought into it; a width or height of
// 0 keeps the size already set in the Main_Window_Spec.
struct Screen_Place {
    double left = 0, top = 0, width = 0.7, height = 0.7;
};
void Place_Main_Window(Main_Window_Spec& spec, const Pixel_Size& screen, const Screen_Place& place);

// The 16 x 16 picture the kit draws for a meaning (None gives an empty one).
Toolbar_Icon Standard_Toolbar_Icon(Standard_Picture picture);
const char* Standard_Picture_Name(Standard_Picture picture);

}  // namespace LTCX_UI

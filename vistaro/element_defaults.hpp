// The rows of the viewer's element defaults (element_defaults_data.cpp, by
// tools/gen_vistaro_elements.py); read through Element_Colour and
// Element_Radius of scene.hpp.
#pragma once

namespace Vistaro::Data {

struct Element_Default {
    const char* symbol;  // capital, then small letter
    float red, green, blue, radius;
};
extern const Element_Default Element_Defaults[86];

}  // namespace Vistaro::Data

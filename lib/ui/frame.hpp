// Records of a main window's frame: toolbars given as data, cursor shapes
// by meaning, and the answers of the multiple-file, colour and font
// choosers. The Kit calls that use them stand in one block of ui.hpp.
#pragma once

#include <array>
#include <string_view>
#include <string>
#include <vector>

namespace LTCX_UI {

struct Colour;

enum class Cursor_Shape { Arrow, Cross, Move, Busy };

// A 16 x 16 button picture, rows from the top, one character a pixel:
// '.' is the button's own background, any other character a colour of
// the palette (red + 256 green + 65536 blue).
struct Toolbar_Icon {
    std::array<std::string, 16> rows;
    std::vector<std::pair<char, long>> palette;
};

// A button picture of one colour: a bar across the middle of the button.
inline Toolbar_Icon Plain_Icon(long colour) {
    Toolbar_Icon icon;
    for (std::size_t r = 0; r < 16; ++r) icon.rows[r] = r < 3 || r > 12 ? std::string(16, '.') : "...##########...";
    icon.palette = {{'#', colour}};
    return icon;
}

// The pictures a kit has of its own, by meaning (window_place.hpp).
enum class Standard_Picture { None, Open, Save, Delete, Print, Preview, Find };

// id 0 is a separator. A button with a standard picture shows the kit's
// picture for it in place of `icon`.
struct Toolbar_Button {
    int id = 0;
    Toolbar_Icon icon;
    std::string tooltip;
    Standard_Picture picture = Standard_Picture::None;
};

struct Toolbar {
    int id = 0;
    std::vector<Toolbar_Button> buttons;
    // Side of the buttons' pictures in pixels; the 16 x 16 pictures are
    // enlarged to it.
    int button_pixels = 16;
};

enum class Toolbar_Place { Top, Bottom };

struct Files_Choice {
    bool confirmed = false;
    std::vector<std::string> paths;
};

struct Font_Spec {
    std::string family;
    int size = 10;  // points
    bool bold = false, italic = false;
    bool operator==(const Font_Spec&) const = default;
};

struct Font_Choice {
    bool confirmed = false;
    Font_Spec font;
};

}  // namespace LTCX_UI

namespace LTCX_UI {

// The text of a real dialog field written with "Fw.d" or "Gw.d" (any case,
// blanks and parentheses allowed); a bad format writes the shortest form.
std::string Real_Field_Text(double value, std::string_view format);
// What a person types in a field is one number or none: blanks and tabs
// around it, a sign, digits with at most one decimal point, an exponent
// "e" or "E" with its own sign and digits; nothing else (no blank inside,
// no comma, no Fortran "d" exponent, no word). True when `text` is so
// written, whatever its size.
bool Typed_Number_Form(std::string_view text);
// A real field read back as typed (Typed_Number_Form), with the value
// Python's float() gives the same text; false, and `value` unchanged, when
// the text is blank, not one number, or a number beyond single precision.
bool Read_Real_Text(std::string_view text, double& value);
// A whole-number field read back: blanks around, a sign, digits; false,
// and `value` unchanged, for anything else or beyond an int.
bool Read_Integer_Text(std::string_view text, int& value);
// The numbers of a field that holds several, separated by blanks or tabs,
// each read as Read_Real_Text reads one; false at the first that is none.
bool Read_Reals_Text(std::string_view text, std::vector<double>& values);

}  // namespace LTCX_UI

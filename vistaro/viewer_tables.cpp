// The viewer's menu bar, tool bars with their pictures, and the panel and
// export dialogs, as data.
#include <cmath>

#include "vistaro/viewer.hpp"

namespace Vistaro {

using namespace LTCX_UI;

// Builds the viewer's menus, tool bars and dialogs as plain values that hold ids, texts, positions
// and pictures; no command is carried out here. The functions share no changing state, so they can
// be called in any order, and each call returns a newly built value. The two tool bars get their
// pictures from Icon, which draws a figure on a grid of letters and attaches the palette that
// gives those letters colours. What ties an entry to its action is the id placed beside its text.
Menu Viewer_Menu() {
    // The & stands before the letter that serves as access key, so letters should differ within
    // one popup: "&Save" takes S, which leaves "S&ave as" with A. Popups can nest, as General does
    // inside Options.
    return {
        Popup("&File", {Command(Cmd_New, "&New"), Command(Cmd_Open, "&Open"), Command(Cmd_Close, "&Close"),
                        Command(Cmd_Save, "&Save"), Command(Cmd_Save_As, "S&ave as"),
                        Command(Cmd_Export, "Export Graphics"), Separator(), Command(Cmd_Exit, "E&xit")}),
        Popup("Crystal Structure", {Command(Cmd_Symmetry, "Symmetry"), Command(Cmd_Lattice, "Lattice parameters"),
                                    Command(Cmd_Atoms, "Atoms"), Command(Cmd_Bonds, "Bonds"),
                                    Command(Cmd_Polyhedra, "Polyhedra")}),
        Popup("Magnetic structure",
              {Command(Cmd_K_Vectors, "Lattice and K vectors"), Command(Cmd_Mag_Operators, "Magnetic Operators"),
               Command(Cmd_Mag_Atoms, "Magnetic atoms"), Command(Cmd_List_Moments, "List magnetic moments")}),
        Popup("Options", {Popup("General", {Command(Cmd_Graphics, "Graphics"), Command(Cmd_Lamp, "Lamp")}),
                          Command(Cmd_Box_Limits, "Box limits"), Command(Cmd_Axes, "Axes"),
                          Command(Cmd_Moment_Options, "Magnetic moment")}),
        Popup("&Help", {Command(Cmd_Manual, "Manual"), Command(Cmd_About, "&About")}),
    };
}

namespace {

// Our own 16 x 16 pictures: a figure per kind of command in the colour of
// what it acts on, crossed out in red for the Hide buttons.
enum class Figure { Page, Folder, Reload, Disk, Pen, Square, Cells, Palette, Axes, Atom, Letter_H, Bond, Arrow };

// Paints in layers on a grid of '.', where a later put replaces an earlier one: first the figure
// in 'a', then the optional cross in 'x', then the optional plus. The colour is attached only at
// the end, so the same figure serves for any colour.
Toolbar_Icon Icon(Figure f, long colour, bool crossed = false, bool plus = false) {
    Toolbar_Icon icon;
    // This fills rows that are already there and adds none; put relies on there being 16 of them,
    // each 16 characters long.
    for (auto& row : icon.rows) row = std::string(16, '.');
    // x runs to the right and y downwards, since y picks the row. Points off the grid are dropped,
    // so a shape may overrun the edge without writing out of bounds.
    auto put = [&](int x, int y, char c) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16) icon.rows[std::size_t(y)][std::size_t(x)] = c;
    };
    // Both corners are included, and x0 <= x1 and y0 <= y1 must hold or nothing is drawn. Without
    // fill, only cells on the border pass the test.
    auto box = [&](int x0, int y0, int x1, int y1, char c, bool fill) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (fill || y == y0 || y == y1 || x == x0 || x == x1) put(x, y, c);
    };
    // Takes one step per pixel along the longer direction, so the line has no holes, and the ends
    // may come in either order. From (11, 2) to (13, 5), n is 3 and integer division gives (11,
    // 2), (11, 3), (12, 4), (13, 5). When both ends coincide n is 0, and max(n, 1) prevents a
    // division by zero.
    auto line = [&](int x0, int y0, int x1, int y1, char c) {
        int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i)
            put(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1), c);
    };
    // There is no default: a new Figure without a case here would leave the grid blank apart from
    // the cross or plus.
    switch (f) {
        case Figure::Page: box(3, 1, 12, 14, 'a', false); break;
        case Figure::Folder: box(1, 5, 14, 13, 'a', true), box(1, 3, 6, 5, 'a', true); break;
        case Figure::Reload:
            // The last angle is 23 * 0.25 = 5.75, short of a full turn of about 6.28, so the ring
            // stays open at the right, just above the middle.
            for (int k = 0; k < 24; ++k) {
                double t = k * 0.25;
                put(8 + int(std::lround(5 * std::cos(t))), 8 + int(std::lround(5 * std::sin(t))), 'a');
            }
            line(11, 2, 13, 5, 'a');
            break;
        // The order matters: the second box writes '.' over the filled one to cut the notch at the
        // top.
        case Figure::Disk: box(2, 2, 13, 13, 'a', true), box(5, 2, 10, 6, '.', true); break;
        case Figure::Pen: box(3, 1, 12, 14, 'a', false), line(5, 11, 11, 5, 'a'); break;
        case Figure::Square: box(3, 3, 12, 12, 'a', false); break;
        case Figure::Cells: box(1, 1, 8, 8, 'a', false), box(7, 7, 14, 14, 'a', false); break;
        case Figure::Palette: box(2, 2, 13, 13, 'a', true); break;
        case Figure::Axes: line(3, 12, 13, 12, 'a'), line(3, 12, 3, 2, 'a'), line(3, 12, 10, 5, 'a'); break;
        case Figure::Atom:
            // The centre 7.5 lies between pixels 7 and 8, which keeps the disc symmetric. In row
            // 7, x = 3 gives 20.25 + 0.25 <= 30 and is painted, while x = 2 gives 30.25 + 0.25 and
            // is not, so the disc spans 3 to 12.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 30) put(x, y, 'a');
            break;
        case Figure::Letter_H: line(4, 2, 4, 13, 'a'), line(11, 2, 11, 13, 'a'), line(4, 7, 11, 7, 'a'); break;
        case Figure::Bond: box(2, 2, 5, 5, 'a', true), box(10, 10, 13, 13, 'a', true), line(5, 5, 10, 10, 'a'); break;
        case Figure::Arrow: line(3, 12, 12, 3, 'a'), line(12, 3, 8, 3, 'a'), line(12, 3, 12, 7, 'a'); break;
    }
    // Drawn after the figure so that the stroke, from bottom left to top right, stays on top of
    // it.
    if (crossed) line(0, 15, 15, 0, 'x');
    if (plus) line(12, 13, 15, 13, 'a'), line(13, 12, 13, 15, 'a');
    // '.' gets no entry here. 'x' is listed even when no cross was drawn.
    icon.palette = {{'a', colour}, {'x', 255}};
    return icon;
}

// Red is in the lowest byte, then green, then blue, the reverse of the usual web notation:
// 0xC00000 is a blue and 0x0000C0 a red.
constexpr long Black = 0, Grey = 0x808080, Blue = 0xC00000, Green = 0x008000, Red = 0x0000C0;

}  // namespace

Toolbar File_Toolbar() {
    // Save and Save as share the blue disk and differ only in the plus, the fourth argument of
    // Icon, so crossed has to be given as false before it.
    return {30102,
            {{Tb_New, Icon(Figure::Page, Black), "New File"},
             {Tb_Open, Icon(Figure::Folder, 0x00A0C0), "Open File"},
             {Tb_Reload, Icon(Figure::Reload, Green), "Reload File"},
             {Tb_Save, Icon(Figure::Disk, Blue), "Save File"},
             {Tb_Save_As, Icon(Figure::Disk, Blue, false, true), "Save as ..."},
             {Tb_Edit, Icon(Figure::Pen, Black), "Edit *.kvw file"}}};
}

Toolbar Scene_Toolbar() {
    // An empty, value-initialised button, copied in between the groups for cell, axes, atoms,
    // bonds and moments.
    Toolbar_Button gap{};
    // A Hide button and its counterpart use the same figure and colour, and only the crossed flag
    // tells them apart; change both together.
    return {30101,
            {{Tb_Background, Icon(Figure::Palette, 0xE0E0E0), "Background color"},
             {Tb_Hide_Cell, Icon(Figure::Square, Grey, true), "Hide Cell"},
             {Tb_Single_Cell, Icon(Figure::Square, Grey), "Display single cell"},
             {Tb_Multiple_Cells, Icon(Figure::Cells, Grey), "Display multiple cells"},
             {Tb_Cell_Colour, Icon(Figure::Square, 0x0080FF), "Change cell color"},
             gap,
             {Tb_Hide_Axes, Icon(Figure::Axes, Red, true), "Hide axes"},
             {Tb_Show_Axes, Icon(Figure::Axes, Red), "Display axes"},
             gap,
             {Tb_Hide_Atoms, Icon(Figure::Atom, Blue, true), "Hide atoms"},
             {Tb_Show_Atoms, Icon(Figure::Atom, Blue), "Display atoms"},
             {Tb_Show_H, Icon(Figure::Letter_H, Black), "Display H atoms"},
             {Tb_Hide_H, Icon(Figure::Letter_H, Black, true), "Hide H atoms"},
             gap,
             {Tb_Hide_Bonds, Icon(Figure::Bond, Green, true), "Hide bonds"},
             {Tb_Show_Bonds, Icon(Figure::Bond, Green), "Display bonds"},
             gap,
             {Tb_Hide_Moments, Icon(Figure::Arrow, Red, true), "Hide moments"},
             {Tb_Show_Moments, Icon(Figure::Arrow, Red), "Display moments"}}};
}

// The panel beside the view: the mouse mode (rotate at start),
// re-centring, the status line and the continuous read (off at start).
Form_Template Panel_Template() {
    Form_Template t;
    t.id = Panel_Dialog;
    t.caption = "Vistaro";
    // The controls fill this size with a margin of 4: the status field ends at 4 + 292 = 296
    // across and 20 + 12 = 32 down.
    t.width = 300, t.height = 36;
    Add_Form_Control(t, Field_Rotate, Form_Control_Kind::Radio_Button, "Rotate", 4, 4, 44, 12);
    Add_Form_Control(t, Field_Zoom, Form_Control_Kind::Radio_Button, "Zoom", 50, 4, 40, 12);
    Add_Form_Control(t, Field_Translate, Form_Control_Kind::Radio_Button, "Translate", 92, 4, 48, 12);
    Add_Form_Control(t, Field_Recentre, Form_Control_Kind::Push_Button, "Centre", 144, 4, 40, 12);
    Add_Form_Control(t, Field_Continuous, Form_Control_Kind::Check_Box, "Read continuous", 188, 4, 80, 12);
    Add_Form_Control(t, Field_Status, Form_Control_Kind::Edit_Field, "", 4, 20, 292, 12);
    return t;
}

// The export formats this platform writes, one button each.
Dialog_Template Export_Template() {
    Dialog_Template t;
    t.id = 122;
    t.caption = "Select Graphic Format File";
    t.width = 160, t.height = 110;
    // The format buttons are 18 apart and Cancel follows after a wider gap. A fifth format at 80
    // would end at 94 and overlap Cancel at 86, so Cancel and the height would have to move too.
    t.controls = {{1021, Control_Kind::Push_Button, "PostScript (PS)", 10, 8, 140, 14},
                  {1022, Control_Kind::Push_Button, "Scalable Vector Graphics (SVG)", 10, 26, 140, 14},
                  {1023, Control_Kind::Default_Push_Button, "BMP or PNG", 10, 44, 140, 14},
                  {1024, Control_Kind::Push_Button, "Portable Document (PDF)", 10, 62, 140, 14},
                  {2, Control_Kind::Push_Button, "Cancel", 10, 86, 140, 14}};
    return t;
}

}  // namespace Vistaro

// Menu 30001, the toolbars 30101 to 30104 with their icons, and the table
// of menu states by plot mode.
#include <algorithm>
#include <map>

#include "spectrel2006/modes.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "ui/toolbar_pictures.hpp"

namespace Spectrel2006 {

using LTCX_UI::Command;
using LTCX_UI::Menu;
using LTCX_UI::Popup;

// Builds a new menu on each call. The numeric id is the sole link between an entry and the rest:
// the toolbars, tooltips, icons, Mode_Table and None_Disabled_Commands all name commands by it, so
// a changed id has to be changed in each of them. The texts serve as tooltips too, through
// Menu_Text_Of.
Menu Main_Menu() {
    return Menu{
        Popup("&File",
              {Command(40014, "Open Pattern file (*.dat)"), Command(40016, "Open Rietveld/Profile file (*.prf)"),
               Command(40015, "Open Buffer file (*.buf)"), Command(40157, "Open Raw Data file (Merlon: tz1, tz2)"),
               Command(40212, "Open Numor File (Vintor)"), Command(40211, "Open Vintor Instrument + Numors"),
               Command(40210, "View Header Numor..."),
               Popup("Export", {Command(40208, "Free Format File (.dat)"),
                                Command(40209, "XY / XYS Data File (.xys)")}),
               Command(40009, "Save Buffer file..."), Command(40044, "Save Graphic into file..."),
               Command(40122, "Print..."),
               Popup("Recent files", {Command(40038, "1. <Empty>"), Command(40067, "2. <Empty>"),
                                      Command(40068, "3. <Empty>"), Command(40069, "4. <Empty>"),
                                      Command(40070, "5. <Empty>")}),
               Command(40019, "Reset"), Command(40005, "E&xit")}),
        Popup("&Plot",
              {Command(40021, "Focus"), Command(40111, "View target at centre"), Command(40027, "Graph 2D"),
               Command(40226, "Graph 2D (Log-Scale)"), Command(40028, "Graph 3D"),
               Command(40031, "Graph 2D Contour"), Command(40227, "Graph 2D Contour (Log-Scale)"),
               Command(40125, "Graph 3D Surface"), Command(40022, "OpenGL 3D model"),
               Command(40030, "Quick View PRF"), Command(40169, "Spectrel 2D"),
               Command(40179, "Spectrel Generic Graphs")}),
        Popup("Profiles",
              {Command(40141, "Shift"), Command(40149, "Offset/Align"), Command(40124, "Scaling X"),
               Command(40115, "Scaling Y"), Command(40036, "Focus Profile"), Command(40026, "Normalize(Monitor)"),
               Command(40102, "Copy profile"), Command(40023, "Show"), Command(40025, "Sorting"),
               Command(40037, "Delete"),
               Popup("Excluded regions", {Command(40110, "Select excluded regions"),
                                          Command(40151, "Insert excluded regions"),
                                          Command(40034, "Admin excluded regions")}),
               Command(40158, "Playing")}),
        Popup("&Options", {Command(40033, "Preferences...")}),
        Popup("&X space",
              {Command(40042, "2theta"), Command(40043, "Time (TOF)"), Command(40017, "d-space"),
               Command(40089, "Q-space"), Command(40081, "s-space"), Command(40087, "Change wavelength"),
               Command(40088, "Change ddt1/dtt2")}),
        Popup("&Calculations",
              {Command(40100, "Summation"), Command(40101, "Difference"),
               Command(40162, "Multiply Y / Shift X / Normalize"), Command(40123, "Average"),
               Command(40163, "Apply Eff. Corr."), Command(40020, "Fourier filtering"),
               Command(40090, "Polynomial filtering"),
               Popup("Profile fitting", {Command(40095, "Enable"), Command(40099, "Disabled"),
                                         Command(40194, "Auto detection"), Command(40146, "Clear all"),
                                         Command(40150, "Start/Repeat Refinement"),
                                         Command(40225, "Edit PIK/NEW file"),
                                         Command(40224, "Load PIK/NEW file")}),
               Popup("Peak detection", {Command(40096, "Enable"), Command(40097, "Disabled"),
                                        Command(40092, "Auto detection"), Command(40180, "Satellites detection"),
                                        Command(40147, "Clear all"), Command(40093, "Insert peak"),
                                        Command(40094, "Delete peak")}),
               Popup("Save peaks", {Command(40010, "Free Format"), Command(40098, "Dicvol Format"),
                                    Command(40160, "Ito Format"), Command(40177, "Vectrix Format"),
                                    Command(40191, "Treor Format")}),
               Popup("Background", {Command(40138, "Enable"), Command(40139, "Disabled"),
                                    Command(40159, "Auto detection"), Command(40148, "Clear all"),
                                    Command(40144, "Insert point"), Command(40145, "Delete point"),
                                    Command(40002, "Save background")})}),
        Popup("&Ext. Applications",
              {Command(40135, "Run Korvel"), Command(40117, "Run Tabrell"), Command(40129, "Run GValdris"),
               Command(40142, "Run Irvenna"), Command(40134, "Run Jorren"), Command(40108, "Run Vistaro"),
               Command(40188, "Run Dicvol"), Command(40192, "Run Ito"), Command(40178, "Run Vectrix"),
               Command(40193, "Run Treor"), Command(40197, "Run Numfetch"), Command(40207, "Run Pairgen"),
               Command(40213, "Prepare a LCF file for Pairgen"), Command(40128, "Open Cmd window"),
               Command(40132, "Explorer"), Command(40107, "Text editor")}),
        Popup("&Tools",
              {Command(40140, "Crystalographic Calc"), Command(40154, "HKL Gen"),
               Popup("Spectral lines", {Command(40220, "Enable"), Command(40221, "Disabled"),
                                        Command(40216, "K-alpha1"), Command(40217, "K-alpha2"),
                                        Command(40218, "K-beta"), Command(40219, "L-alpha1 (W)"),
                                        Command(40222, "Settings")}),
               Command(40215, "")}),
        Popup("&Help",
              {Command(40082, "Korvel user's guide (ASCII)"), Command(40085, "PDF file"),
               Command(40084, "HTML format"), Command(40086, "Vistaro user's guide"),
               Command(40076, "Spectrel-2006 news?"), Command(40121, "KVnews Text Editor"),
               Command(40156, "KVnews HTML"), Command(40130, "Spectrel-2006/Korvel Web Site"),
               Command(40080, "Download Spectrel-2006"), Command(40079, "Download Korvel Suite"),
               Command(40018, "About")}),
    };
}

namespace {

// Tooltips of the buttons that have one; the others show their menu text.
const std::map<int, const char*>& Tooltips() {
    // Built on the first call and kept, so the returned reference stays valid. A button that is in
    // no menu, such as 40104 or 40161, needs its text here, because the fallback to the menu text
    // would find nothing.
    static const std::map<int, const char*> t{
        {40104, "Edit a KVC file"},
        {40117, "Launch KVC editor"},
        {40129, "Run Valdris"},
        {40134, "Run Jorren"},
        {40142, "Run  Irvenna"},
        {40135, "Run Korvel"},
        {40108, "Run Vistaro"},
        {40161, "Run Korvel sequential refinement"},
        {40155, "View result of sequential refinements"},
        {40188, "Run DicVol"},
        {40130, "Go Spectrel-2006 home page"},
        {40095, "Profile fitting enabled"},
        {40099, "Profile fitting disabled"},
        {40096, "Peak detection enabled"},
        {40097, "Peak detection disabled"},
        {40138, "Background detection enabled"},
        {40139, "Background detection disabled"},
        {40153, "View CIF file"},
        {40143, "Run Crystallographic Calculator"},
        {40133, "All left"},
        {40106, "Left"},
        {40109, "Right"},
        {40116, "Right"},
        {40118, "Go Up"},
        {40119, "Go Down"},
        {40136, "Contract graph"},
        {40137, "Expand graph"},
        {40105, "Shift all profiles graphically"},
        {40021, "Focus option"},
    };
    return t;
}

// Searches depth first and returns the text of the first item with this id. An empty string means
// not found, so an entry with an empty text, such as 40215, cannot be told from a missing one. Id
// 0 is not a useful argument, since it stands for items that are no command.
std::string Menu_Text_Of(const Menu& menu, int id) {
    for (const auto& item : menu) {
        if (item.id == id) return item.text;
        std::string t = Menu_Text_Of(item.items, id);
        if (!t.empty()) return t;
    }
    return {};
}

// Our own 16 x 16 pictures, each saying what its button does: the
// programs by their short names, the files as pages, the plot moves as
// arrows, the detections on and off over a small pattern.
LTCX_UI::Toolbar_Icon Icon_For(int id) {
    // All coordinates below run from 0 to 15, with y growing downwards.
    LTCX_UI::Picture_Canvas c(16);
    // Every ink letter used in the drawings gets its colour here; a new letter needs its own
    // Colour call before the first drawing.
    c.Colour('k', 0x202020).Colour('b', 0xB03000).Colour('r', 0x0000C8).Colour('g', 0x008C00).Colour('o', 0x0070E0);
    c.Colour('p', 0xA00080).Colour('w', 0xFFFFFF).Colour('s', 0x808080).Colour('y', 0x00D0F0);
    // Draws the small pattern shared by the detection buttons: a base line at y 13, a high peak
    // with its top at x 6, y 3 and a low one at x 12, y 9. The table has one height for each of
    // the 16 columns, and the loop starts at 1 because each segment joins column x - 1 to x.
    const auto peak = [&c](char ink) {
        const int y[] = {13, 13, 13, 12, 10, 6, 3, 6, 10, 12, 13, 12, 9, 12, 13, 13};
        for (int x = 1; x < 16; ++x) c.Line(x - 1, y[x - 1], x, y[x], ink);
    };
    // A tick for on, a cross for off, both in the top right corner. It is called after the pattern
    // is drawn, so that the mark lies over it.
    const auto on_off = [&c](bool on) {
        if (on) c.Line(10, 3, 12, 5, 'g').Line(12, 5, 15, 0, 'g');
        else c.Line(11, 0, 15, 4, 'r').Line(15, 0, 11, 4, 'r');
    };
    switch (id) {
        // The two diagonal lines, one pixel apart, make a pen across the page, which sets the
        // editing buttons (this one and 40107) apart from those that open a file.
        case 40104: c.Page("KVC", 'b', 'w', 'k', 's').Line(14, 7, 8, 13, 'o').Line(15, 8, 9, 14, 'o'); break;
        case 40117: c.Tile("TAB", 'b', 'k', 'w'); break;
        case 40129: c.Tile("BVS", 'g', 'k', 'w'); break;
        case 40134: c.Tile("MAP", 'p', 'k', 'w'); break;
        case 40142: c.Tile("REP", 'o', 'k', 'w'); break;
        case 40135:
            c.Fill(0, 1, 15, 14, 'r').Text(1, 5, "KV", 'w');
            // Four columns that shrink from both ends, y 4 to 11 at x 10 down to y 7 to 8 at x 13,
            // fill a triangle pointing right, like a start button.
            for (int k = 0; k < 4; ++k) c.Line(10 + k, 4 + k, 10 + k, 11 - k, 'y');
            break;
        case 40016: c.Page("PRF", 'r', 'w', 'k', 's'); break;
        case 40153: c.Page("CIF", 'g', 'w', 'k', 's'); break;
        case 40107: c.Page("TXT", 'k', 'w', 'k', 's').Line(14, 7, 8, 13, 'o').Line(15, 8, 9, 14, 'o'); break;
        case 40108:
            // Two squares, the second moved 4 right and 4 up, with their corners joined: a wire
            // cube. 40022 uses the same cube without the two lower joins, to leave room for its
            // letters.
            c.Box(1, 5, 10, 14, 'b').Box(5, 1, 14, 10, 'b').Line(1, 5, 5, 1, 'b').Line(10, 5, 14, 1, 'b');
            c.Line(1, 14, 5, 10, 'b').Line(10, 14, 14, 10, 'b');
            break;
        case 40112: c.Text(0, 5, "TOOL", 'k'); break;
        case 40161: c.Tile("SEQ", 'r', 'k', 'w'); break;
        case 40155:
            c.Line(1, 6, 1, 15, 'k').Line(1, 15, 15, 15, 'k').Text(2, 0, "SEQ", 'b');
            // Integer division gives two dots at each height, so the row climbs slowly from y 13
            // at x 3 to y 8 at x 14, inside the axes.
            for (int k = 0; k < 12; ++k) c.Dot(3 + k, 13 - k / 2, 'r');
            break;
        case 40188: c.Tile("DIC", 's', 'k', 'w'); break;
        case 40140: case 40143:  // a calculator
            c.Fill(2, 0, 13, 15, 's').Fill(4, 2, 11, 5, 'w');
            // Nine keys of 2 x 2 pixels at x 4, 7, 10 and y 7, 10, 13; the last one ends at 11,
            // 14, still inside the body.
            for (int y = 7; y <= 13; y += 3)
                for (int x = 4; x <= 10; x += 3) c.Fill(x, y, x + 1, y + 1, 'k');
            break;
        case 40128: c.Fill(0, 2, 15, 13, 'k').Text(2, 5, ">", 'w').Line(7, 9, 11, 9, 'w'); break;
        case 40132: c.Fill(1, 4, 14, 13, 'y').Box(1, 4, 14, 13, 'k').Fill(1, 2, 6, 4, 'y').Box(1, 2, 6, 4, 'k'); break;
        case 40130:  // the web site: a globe
            c.Box(3, 1, 12, 14, 'b').Line(0, 8, 15, 8, 'b').Line(7, 1, 7, 14, 'b').Line(1, 4, 14, 4, 'b').Line(1, 11, 14, 11, 'b');
            // Overwrites the four corners of the box, which makes it look round.
            c.Dot(3, 1, '.').Dot(12, 1, '.').Dot(3, 14, '.').Dot(12, 14, '.');
            break;
        case 40019: c.Box(2, 2, 13, 13, 'r').Line(2, 2, 13, 13, 'r').Line(13, 2, 2, 13, 'r'); break;
        case 40095: peak('r'), on_off(true); break;   // profile fitting on
        case 40099: peak('s'), on_off(false); break;  // and off
        case 40096:  // peak detection: marks over the peaks
            // The marks stand in the same columns as the tops in peak, x 6 and x 12, so they have
            // to move if its heights change. The tick comes last because it crosses the second
            // mark.
            peak('s'), c.Line(6, 0, 6, 1, 'b').Line(12, 4, 12, 6, 'b'), on_off(true);
            break;
        case 40097: peak('s'), c.Line(6, 0, 6, 1, 's').Line(12, 4, 12, 6, 's'), on_off(false); break;
        case 40138:  // background points under the pattern
            peak('s');
            // Small squares at the foot of the pattern, drawn after it so that they cover the
            // curve. The off picture of 40139 has the same points in grey.
            for (int x : {1, 4, 9, 14}) c.Fill(x - 1, 13, x, 14, 'g');
            on_off(true);
            break;
        case 40139:
            peak('s');
            for (int x : {1, 4, 9, 14}) c.Fill(x - 1, 13, x, 14, 's');
            on_off(false);
            break;
        case 40110:  // excluded regions: hatched bands
            peak('k');
            // Solid columns at x 0 to 3 and, in the next loop, 12 to 15 cover both ends of the
            // curve and leave the middle free.
            for (int x = 0; x < 4; ++x) c.Line(x, 15, x, 0, 'r');
            for (int x = 12; x < 16; ++x) c.Line(x, 15, x, 0, 'r');
            break;
        // Two axes at the left and bottom edges with a three-piece curve between them.
        case 40027: c.Line(0, 0, 0, 15, 'k').Line(0, 15, 15, 15, 'k').Line(1, 12, 5, 4, 'b').Line(5, 4, 9, 10, 'b').Line(9, 10, 15, 2, 'b'); break;
        // The contour picture of 40031 with LOG written over it; keep the two alike when one is
        // changed.
        case 40227: c.Box(1, 1, 14, 14, 's').Box(4, 4, 11, 11, 'b').Box(6, 6, 9, 9, 'r').Text(0, 0, "LOG", 'k'); break;
        case 40031: c.Box(1, 1, 14, 14, 's').Box(4, 4, 11, 11, 'b').Box(6, 6, 9, 9, 'r'); break;
        case 40028:  // 3D: patterns one behind the other
            // Each pattern lies 3 right and 4 up from the one before. The third runs from x 6 to
            // 15 with its top at y 1, so a fourth would leave the 16 pixels.
            for (int k = 0; k < 3; ++k) c.Line(k * 3, 14 - k * 4, 9 + k * 3, 14 - k * 4, 's').Line(3 + k * 3, 14 - k * 4, 5 + k * 3, 9 - k * 4, 'b').Line(5 + k * 3, 9 - k * 4, 7 + k * 3, 14 - k * 4, 'b');
            break;
        case 40125:  // a surface mesh
            // The horizontal lines move 2 right for every 3 up, the same slope as the slanted ones
            // from y 14 to y 5, so the two sets meet in a regular mesh.
            for (int k = 0; k < 4; ++k) c.Line(1 + k * 2, 14 - k * 3, 9 + k * 2, 14 - k * 3, 'g').Line(1 + k * 2, 14, 7 + k * 2, 5, 'g');
            break;
        case 40022: c.Box(1, 5, 10, 14, 'p').Box(5, 1, 14, 10, 'p').Line(1, 5, 5, 1, 'p').Line(10, 5, 14, 1, 'p').Text(3, 8, "GL", 'k'); break;
        // The bar marks the end of the range: the arrow stops short of it, while the plain arrow
        // of 40106 runs on to the edge.
        case 40133: c.Line(1, 2, 1, 13, 'r').Arrow(14, 8, 3, 8, 'b'); break;  // all left
        case 40106: c.Arrow(14, 8, 1, 8, 'b', 4); break;
        case 40109: c.Arrow(1, 8, 14, 8, 'b', 4); break;
        case 40116: c.Line(14, 2, 14, 13, 'r').Arrow(1, 8, 12, 8, 'b'); break;  // all right
        case 40118: c.Arrow(8, 14, 8, 1, 'g', 4); break;
        case 40119: c.Arrow(8, 1, 8, 14, 'g', 4); break;
        // Both heads point to the middle, at x 6 and x 9. Expand below swaps start and end of the
        // same two arrows.
        case 40136: c.Arrow(0, 8, 6, 8, 'b').Arrow(15, 8, 9, 8, 'b'); break;  // contract
        case 40137: c.Arrow(6, 8, 0, 8, 'b').Arrow(9, 8, 15, 8, 'b'); break;  // expand
        case 40113:  // the plain pointer
            // Row r is r + 1 pixels wide, which fills a triangle with its tip at 4, 1; the next
            // line adds the tail.
            for (int r = 0; r < 10; ++r) c.Line(4, 1 + r, 4 + r, 1 + r, 'k');
            c.Line(8, 10, 11, 15, 'k');
            break;
        case 40105:  // shift the profiles: a move cross
            // Four arrows that all start at the centre 8, 8.
            c.Arrow(8, 8, 8, 1, 'k', 2).Arrow(8, 8, 8, 14, 'k', 2).Arrow(8, 8, 1, 8, 'k', 2).Arrow(8, 8, 14, 8, 'k', 2);
            break;
        // A lens with a handle two lines thick, and a filled spot as the thing looked at.
        case 40021: c.Box(1, 1, 9, 9, 'k').Line(9, 9, 14, 14, 'k').Line(10, 9, 14, 13, 'k').Fill(4, 4, 6, 6, 'b'); break;
        // Makes a button without a drawing easy to spot. 40014, 40044, 40122 and 40005 also end
        // here; they get their picture from Standard_For.
        default: c.Text(4, 5, "?", 'k'); break;
    }
    return c.Icon();
}

// The kit's own pictures where a button means what they mean.
LTCX_UI::Standard_Picture Standard_For(int id) {
    // None is the answer for all other buttons, which then have just their Icon_For drawing. An id
    // listed here needs no case in Icon_For.
    switch (id) {
        case 40014: return LTCX_UI::Standard_Picture::Open;
        case 40044: return LTCX_UI::Standard_Picture::Save;
        case 40122: return LTCX_UI::Standard_Picture::Print;
        case 40005: return LTCX_UI::Standard_Picture::Delete;
        default: return LTCX_UI::Standard_Picture::None;
    }
}

// Turns a list of ids into a toolbar, in the given order. For each command it collects the
// drawing, the standard picture and the tooltip from the helpers above.
LTCX_UI::Toolbar Make_Toolbar(int id, std::initializer_list<int> ids) {
    // Kept across calls, so the menu is built once for the tooltip lookups and not again for each
    // toolbar.
    static const Menu menu = Main_Menu();
    LTCX_UI::Toolbar bar;
    bar.id = id;
    for (int c : ids) {
        LTCX_UI::Toolbar_Button b;
        b.id = c;
        // A separator keeps the default icon, picture and tooltip; without this test it would get
        // the question mark of Icon_For.
        if (c != 0) {
            b.icon = Icon_For(c);
            b.picture = Standard_For(c);
            auto it = Tooltips().find(c);
            // The short text of Tooltips wins over the menu text: 40135 shows "Run Korvel" from
            // there, while 40014 has no entry and shows "Open Pattern file (*.dat)" from the menu.
            // An id in neither gets an empty tooltip.
            b.tooltip = it != Tooltips().end() ? it->second : Menu_Text_Of(menu, c);
        }
        bar.buttons.push_back(std::move(b));
    }
    return bar;
}

}  // namespace

// The ids stand in the order of the buttons. A new button needs a drawing in Icon_For and a text
// in Tooltips or the menu; a new toolbar also has to join the list in Command_Ids.
LTCX_UI::Toolbar Toolbar_Resource(int id) {
    // 0 marks a separator.
    switch (id) {
        case 30101:
            return Make_Toolbar(id, {40014, 40044, 0, 40122, 0, 40104, 40117, 40129, 40134, 40142, 40135, 40016,
                                     40108, 40112, 40161, 40155, 0, 40188, 0, 40140, 40128, 40132, 40107, 0, 40130, 0,
                                     40019, 0, 40005});
        case 30102:
            // The first toolbar's buttons plus the on and off pairs for fitting, peaks and
            // background, and the excluded regions.
            return Make_Toolbar(id, {40014, 40044, 0, 40122, 0, 40095, 40099, 0, 40096, 40097, 0, 40138, 40139, 0,
                                     40110, 0, 40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108, 40112, 40161,
                                     40155, 0, 40188, 0, 40140, 40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005});
        case 30103:
            // Has the 2D and 3D graph buttons in place of the detection pairs, and 40153 and 40143
            // where the first two toolbars have 40112 and 40140.
            return Make_Toolbar(id, {40014, 40044, 0, 40122, 0, 40027, 40227, 40031, 40028, 40125, 40022, 0, 40110, 0,
                                     40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108, 40153, 40161, 40155, 0,
                                     40188, 0, 40143, 40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005});
        case 30104:
            // Buttons for moving about in the plot; apart from 40021 they are in no menu.
            return Make_Toolbar(id, {40133, 40106, 40109, 40116, 0, 40118, 40119, 0, 40136, 40137, 0, 40113, 40105,
                                     0, 40021});
        default:
            // An unknown id gives a toolbar without buttons, not an error.
            return {};
    }
}

// Collects every command a user can reach from the menu or the toolbars, in ascending order and
// each once.
std::vector<int> Command_Ids() {
    std::vector<int> ids;
    // A lambda cannot call itself by name, so it is handed itself as self. The written return type
    // is needed, as it could not be deduced while the body already calls it.
    auto walk = [&](auto&& self, const Menu& m) -> void {
        for (const auto& item : m) {
            // A popup with id 0 is left out, but its items are still walked.
            if (item.id != 0) ids.push_back(item.id);
            self(self, item.items);
        }
    };
    walk(walk, Main_Menu());
    // The toolbars add commands that no menu has, such as 40104 and 40133. Separators are skipped
    // like the popups.
    for (int bar : {30101, 30102, 30103, 30104})
        for (const auto& b : Toolbar_Resource(bar).buttons)
            if (b.id != 0) ids.push_back(b.id);
    // unique removes equal neighbours only, so the sort has to come first. 40014, for one, is in
    // the menu and in three toolbars and is kept once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// One row for each command, with one state letter for each column that Mode_Column returns, so
// every string needs exactly five letters. Example: 40141 has "DEDDD", which reads D for "single"
// (column 0) and E for "multi" (column 1). The third field, where given, is the name of the plot
// mode that goes with the command.
std::span<const Mode_Row> Mode_Table() {
    static const Mode_Row rows[] = {
        {40014, "EEDDD"}, {40016, "EEDDD"}, {40015, "EEDDD"}, {40157, "EEDDD"}, {40009, "EEEEE"},
        {40122, "EEEEE"}, {40044, "EEEEE"}, {40021, "EEDDE"}, {40141, "DEDDD"}, {40149, "EEDDD"},
        {40124, "EEDDD"}, {40115, "EEDDD"}, {40105, "EEDDD"}, {40113, "DDDDD"}, {40026, "DEDDD"},
        {40102, "EEDDD"}, {40027, "DEEED"}, {40226, "DEEED"}, {40028, "DEEED", "graph3d"},
        {40031, "DEEED", "graph2dcontour"}, {40227, "DEEED", "graph2dcontour_log"},
        {40125, "DEEED", "graph3dsurf"}, {40022, "DEEED"}, {40023, "EEDDE"}, {40025, "EEDDD"},
        {40037, "EEDDD"}, {40110, "EEDDD"}, {40151, "EEDDD"}, {40034, "EEDDD"}, {40158, "DEDDD"},
        {40100, "DEDDD"}, {40101, "DEDDD"}, {40162, "EEDDD"}, {40123, "DEDDD"}, {40163, "EEDDD"},
        {40020, "EEDDD"}, {40095, "-DDD-"}, {40099, "-DDD-"}, {40150, "-DDD-"}, {40225, "---D-"},
        {40224, "---D-"}, {40154, "EEDDD"},
    };
    // The span points into a static array and stays valid after the return.
    return rows;
}

// Gives the position in the state strings of Mode_Table. Modes with the same states share a
// column, as "multi" and "multi_log" do. The comparison is exact, and any other name, the empty
// one included, gives -1, so the result must be tested before it is used as an index.
int Mode_Column(std::string_view m) {
    if (m == "single") return 0;
    if (m == "multi" || m == "multi_log") return 1;
    if (m == "graph2dcontour" || m == "graph2dcontour_log") return 2;
    if (m == "graph3d" || m == "graph3dsurf") return 3;
    if (m == "calculation") return 4;
    return -1;
}

// Kept apart from Mode_Table, which has no column for this case. It also differs in content: the X
// space commands, 40042 to 40088, are here but have no row there, and the commands that open a
// file, such as 40014, are not in this list. Some ids, such as 40035 and 40024, are in neither the
// menu nor a toolbar, so Command_Ids does not cover the whole list.
std::span<const int> None_Disabled_Commands() {
    static const int ids[] = {40009, 40122, 40044, 40021, 40141, 40149, 40124, 40115, 40026, 40102, 40023,
                              40025, 40037, 40105, 40113, 40027, 40226, 40028, 40031, 40227, 40125, 40022,
                              40110, 40151, 40034, 40158, 40042, 40043, 40017, 40089, 40081, 40087, 40088,
                              40100, 40101, 40162, 40123, 40163, 40020, 40035, 40154, 40024, 40091, 40120,
                              40215};
    return ids;
}

}  // namespace Spectrel2006

// The generic-graphics window: a child window of its own menu and toolbar
// whose loop runs inside the main window's command until it is closed. It
// opens generic data and sequential-refinement files, draws them by plot
// type, and prints and exports them onto vector pages.
#include <filesystem>

#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/io/io.hpp"
#include "ui/page_kit.hpp"
#include "math/string_utilities.hpp"
#include "math/ascii.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Command;
using LTCX_UI::Message_Type;
using LTCX_UI::Popup;
using LTCX_UI::Separator;

// Every id here needs its case in GenericGraphics_Command, whose default does nothing.
LTCX_UI::Menu Generic_Menu() {
    return {
        Popup("File", {Command(40200, "Open ..."), Separator(), Command(40203, "Close"), Separator(),
                       Command(40201, "Print"), Separator(),
                       Popup("Export Graphics as...", {Command(40195, "PostScript File (.ps)"),
                                                       Command(40196, "Enhanced Windows Metafile (.emf)"),
                                                       Command(40199, "Scalable Vector Graphics (.svg)")}),
                       Separator(), Command(40205, "Exit")}),
        Popup("Options", {Command(40206, "Preferences")})};
}

// Buttons share the menu's ids, so both run the same case. Reload (40198) has no menu entry and is
// reached only from here.
LTCX_UI::Toolbar Generic_Toolbar() {
    auto button = [](int id, const char* tip, long colour, LTCX_UI::Standard_Picture picture) {
        LTCX_UI::Toolbar_Button b;
        b.id = id;
        b.tooltip = tip;
        b.icon = LTCX_UI::Plain_Icon(colour);
        b.picture = picture;
        return b;
    };
    using P = LTCX_UI::Standard_Picture;
    LTCX_UI::Toolbar bar;
    bar.id = 30108;
    bar.buttons = {button(40200, "Open a generic graphics file", 0x00C0C0, P::Open),
                   button(40203, "Close a generic graphics file", 0x808080, P::None),
                   button(40198, "Reload Information for plots", 0x00C080, P::None),
                   {},
                   button(40201, "Print the plot", 0, P::Print),
                   {},
                   button(40205, "Exit from generic graphics mode", 0x404040, P::None)};
    return bar;
}

// The (up to) four characters from the name's last "." on, lower-cased;
// blank without a ".".
std::string Extension_Of(const std::string& name) {
    const std::string ext = LTCX_String_Utilities::File_Extension(name);
    if (ext.empty()) return "    ";
    // A longer extension is cut rather than refused: ".gdfx" is read as ".gdf".
    std::string e = ext.substr(0, 4);
    LTCX_Ascii::To_Lower(e);
    return e;
}

// A read by the name's extension; status 0 when read.
void Read_By_Extension(Kit& kit, S_State& s, Generic_Window& w, const std::string& name, bool fresh,
                       int& status) {
    // The fresh flag matters only for .seq files, where false shows the last read's lines and
    // choices again; a .gdf file is read from disk each time.
    const std::string ext = Extension_Of(name);
    if (ext == ".gdf") {
        Read_Gdf_File(kit, s, w.g, name, status);
    } else if (ext == ".seq") {
        Read_Seq_File(kit, s, w, name, fresh, status);
    } else {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages,
                                                 "Incompatible format for Graphics representation!");
        status = 1;
    }
    // Only a read that succeeded is remembered, and this is the name Reload uses.
    if (status == 0) w.g.file_name = name;
}

// The window is drawn entirely from the store, so this can be called at any moment. No curves, as
// after Close or a failed .gdf read, means the banner.
void Draw_Now(Kit& kit, const S_State& s, const Generic_Window& w) {
    kit.Select_Window(w.win);
    if (w.g.curve_count < 1)
        Draw_Generic_Empty(kit, s);
    else
        Redraw_Generic_Graphics(kit, s, w.g);
}

// The picture drawn again onto a page of the window's size, saved by the
// name's extension; the message shown when it cannot be.
void Page_To(Kit& kit, S_State& s, const Generic_Window& w, const std::string& path) {
    // The page takes the same drawing calls as the window, so every curve kind prints and exports
    // without code of its own. An empty store gives no banner here: its type "polyl" draws a bare
    // frame with both axes from -0.5 to 0.5.
    LTCX_UI::Page_Kit page(kit.Window_Size(w.win));
    Redraw_Generic_Graphics(page, s, w.g);
    if (!page.Save_Page(path))
        LTCX_Message_Windows::Show_Error_Message(
            kit, s.messages,
            " => The picture cannot be written to " + path + ": " + Trim(LTCX_UI::ERR_UI_Mess));
    kit.Select_Window(w.win);
}

}  // namespace

void Draw_Generic_Empty(Kit& kit, const S_State& s) {
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Clear_To_Colour({255, 255, 255});
    kit.Set_Colour({0, 0, 255});
    // The style in force is put back at the end. The text size is not saved; it is left at 0.01 by
    // 0.02.
    const LTCX_UI::Text_Style keep = kit.Current_Text_Style();
    // Family 101 (Courier), bold (style code 1) or bold italic (3).
    auto line = [&](bool italic, double width, double height, double y, const std::string& text) {
        kit.Set_Text_Style({1, true, italic, LTCX_UI::Text_Justify::Centre, 0});
        kit.Set_Text_Size(width, height);
        kit.Text(0.5, y, text);
    };
    line(false, 0.05, 0.07, 0.6, Trim(s.config.Prog_Name));
    line(true, 0.02, 0.04, 0.5, "Generic Graphics Mode");
    line(false, 0.015, 0.03, 0.2, Trim(s.config.Prog_Version) + "  " + Trim(s.config.Prog_Date));
    kit.Set_Text_Style(keep);
    kit.Set_Text_Size(0.01, 0.02);
}

// Both "polyl" and "scatt" go to the XY plot, where the scatter flag of each curve, not the plot
// type, decides between line and points. For an unknown type the target is not even cleared.
void Redraw_Generic_Graphics(Kit& kit, const S_State& s, const Generic_Store& g) {
    if (g.plot_type == "polyl" || g.plot_type == "scatt")
        Draw_Generic_XY(kit, s, g);
    else if (g.plot_type == "histo")
        Draw_Generic_Histogram(kit, s, g);
    else if (g.plot_type == "polar")
        Draw_Generic_Polar(kit, s, g);
    else if (g.plot_type == "piech")
        Draw_Generic_PieChart(kit, s, g);
}

// Nothing is drawn here; the caller chooses the first picture. The window must exist before its
// menu and toolbar can be attached to it.
void Open_Generic_Window(Kit& kit, S_State& /*s*/, Generic_Window& w) {
    w.win = kit.Open_Child_Window({"Generic Graphics on Spectrel", 1000, 600});
    kit.Set_Child_Menu(w.win, Generic_Menu());
    kit.Show_Child_Toolbar(w.win, Generic_Toolbar());
    kit.Select_Window(w.win);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    Reset_Generic_Store(w.g);
    // The polar plot and the pie ask for the window's pixel size through this id. At 1000 x 600
    // pixels their square plot areas get an aspect of 1.67, and the x units are widened by that
    // factor to keep circles round.
    w.g.window = w.win;
}

// The loop holds its caller until the window is gone. On either way out w.win is No_Window, so
// nothing may be drawn through w afterwards.
void Generic_Loop(Kit& kit, S_State& s, Generic_Window& w) {
    for (;;) {
        const LTCX_UI::Message m = kit.Wait_Message();
        switch (m.type) {
            case Message_Type::Menu_Command: {
                // Commands of the main window's menu that reach this loop
                // do nothing.
                if (m.window != w.win) break;
                int status = 0;
                GenericGraphics_Command(kit, s, w, m.command, status);
                // Only -1 ends the loop. A failed or cancelled open (1) leaves the window running.
                if (status == -1) return;
                break;
            }
            // The window id is not compared here: an expose or resize of another window redraws
            // this one too.
            case Message_Type::Expose:
            case Message_Type::Resize:
                Draw_Now(kit, s, w);
                break;
            case Message_Type::Close_Request:
                // This window's close box ends it; so does closing the main
                // window while it is open, which would otherwise wait here
                // for ever (the main loop then sees its own close again).
                kit.Close_Child_Window(w.win);
                w.win = LTCX_UI::No_Window;
                return;
            default:
                break;
        }
    }
}

// The store and the .seq state live in this local, so both are lost when the window closes and the
// next opening starts empty.
void GenericGraphics_Main(Kit& kit, S_State& s, std::optional<bool> open_now) {
    Generic_Window w;
    Open_Generic_Window(kit, s, w);
    if (!open_now) {
        // Absent and false are different cases: absent draws the banner, while false falls through
        // both branches and leaves the first picture to an expose or to the caller's events.
        Draw_Generic_Empty(kit, s);
    } else if (*open_now) {
        int status = 0;
        Open_Generic_File(kit, s, w, status);
        if (status == 0) Draw_Now(kit, s, w);
    }
    Generic_Loop(kit, s, w);
}

void GenericGraphics_Command(Kit& kit, S_State& s, Generic_Window& w, int command, int& status) {
    status = 0;
    switch (command) {
        case 40200:
            Open_Generic_File(kit, s, w, status);
            // After a failure the old picture stays on screen until the next expose, which draws
            // whatever the store then holds.
            if (status == 0) Draw_Now(kit, s, w);
            break;
        case 40203:
            w.seq.Clear();
            // Resetting the store does not touch its lines, so they are cleared separately.
            w.g.lines.clear();
            Reset_Generic_Store(w.g);
            kit.Select_Window(w.win);
            Draw_Generic_Empty(kit, s);
            break;
        case 40201:
            Print_Generic_Graphics(kit, s, w);
            break;
        case 40195:
            Export_Generic_Graphics(kit, s, w, "ps");
            break;
        case 40196:
            Export_Generic_Graphics(kit, s, w, "emf");
            break;
        case 40199:
            Export_Generic_Graphics(kit, s, w, "svg");
            break;
        case 40205:
            w.seq.Clear();
            w.g.lines.clear();
            kit.Close_Child_Window(w.win);
            w.win = LTCX_UI::No_Window;
            // The window is already closed at this point; -1 tells the loop to return without
            // using it again.
            status = -1;
            break;
        case 40206:
            Preferences_Dialog(kit, s);
            // No redraw: the next expose draws with the new settings.
            kit.Select_Window(w.win);
            break;
        case 40198:
            // The name is empty before the first successful read and after Close, so Reload then
            // acts as Open.
            if (Trim(w.g.file_name).empty()) {
                Open_Generic_File(kit, s, w, status);
            } else {
                Read_By_Extension(kit, s, w, w.g.file_name, false, status);
            }
            if (status == 0) Draw_Now(kit, s, w);
            break;
        default:
            break;
    }
}

void Open_Generic_File(Kit& kit, S_State& s, Generic_Window& w, int& status) {
    status = 0;
    std::error_code ec;
    LTCX_UI::File_Request r;
    r.title = "Generic Data Files";
    r.filter = "Generic Data Files|*.gdf;*.seq|";
    // The error-code form of current_path does not throw; if the folder cannot be found, the
    // proposed name is just the separator and ".gdf".
    r.initial_name = Trim(std::filesystem::current_path(ec).string()) + s.config.Sep + ".gdf";
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    if (!c.confirmed) {
        // Cancel returns 1 like a failed read, which keeps the caller from redrawing, but the
        // store is left as it was.
        status = 1;
        return;
    }
    Read_By_Extension(kit, s, w, Trim(c.path), true, status);
}

void Export_Generic_Graphics(Kit& kit, S_State& s, Generic_Window& w, std::string_view kind) {
    // Refused before the file selector opens, so no name is asked for in vain.
    if (kind == "emf") {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages,
                                                 " => Enhanced metafiles are not written on this platform");
        return;
    }
    LTCX_UI::File_Request r;
    r.title = "Export Graphics Files";
    r.filter = "Graphic Plot File|*.ps;*.svg|";
    // The menu item decides the format: a typed extension is replaced. Only
    // a dot of the file's own name counts, not one of its folder.
    const std::string name = LTCX_UI::Choose_Save_Name(kit, r, r.title, [&](const std::string& p) {
        std::string n = Trim(p);
        if (n.empty()) return n;
        // For "svg", "runs.v2/plot.txt" becomes "runs.v2/plot.svg". In "runs.v2/plot" the last dot
        // stands before the slash, so ".svg" is appended instead of cutting the folder's name.
        const std::size_t slash = n.find_last_of("/\\");
        const std::size_t dot = n.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            n = n.substr(0, dot + 1) + std::string(kind);
        else
            n += "." + std::string(kind);
        return n;
    });
    if (name.empty()) return;
    // Asked after the extension is settled, so the question concerns the file that will be
    // written.
    if (!May_Replace(kit, name, "Export Graphics Files")) return;
    Page_To(kit, s, w, name);
}

void Print_Generic_Graphics(Kit& kit, S_State& s, Generic_Window& w) {
    // No printer here: the page goes to a PDF (or PostScript) file.
    LTCX_UI::File_Request r;
    r.title = "Print";
    r.filter = "PDF|*.pdf|PostScript|*.ps|";
    r.initial_name = "filename.pdf";
    const std::string name = LTCX_UI::Choose_Save_Name(kit, r, r.title, [&](const std::string& p) {
        std::string n = Trim(p);
        if (n.empty()) LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Incorrect Filename");
        else if (LTCX_UI::Hard_Copy_Kind(n).empty()) n += ".pdf";
        return n;
    });
    if (name.empty()) return;
    if (!May_Replace(kit, name, "Print")) return;
    Page_To(kit, s, w, name);
}

}  // namespace Spectrel2006

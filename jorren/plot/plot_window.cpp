// The plot window: it takes over the main window's menu, toolbars, title
// and message loop, runs the commands of the view and gives the main
// window back when left.
#include <cmath>

#include "jorren/jorren.hpp"
#include "math/fixed_text.hpp"
#include "ui/toolbar_pictures.hpp"

namespace Jorren {

using LTCX_UI::Command;
using LTCX_UI::Popup;
using LTCX_UI::Separator;

namespace {

// Tool tips of the window's string table.
const std::vector<std::pair<int, const char*>>& Command_Texts() {
    // Built once, on the first call, and shared afterwards; the entries point at string literals,
    // so nothing here is owned or freed.
    static const std::vector<std::pair<int, const char*>> texts = {
        {Cmd_Background, "Background colours"},
        {Cmd_Foreground, "Foreground Colours"},
        {Cmd_Simulation, "Simulation Show"},
        {Cmd_Pointer, "Active the Pointer"},
        {Cmd_Atoms_On, "Active the Atoms Representation"},
        {Cmd_Exit_Plot, "Exit on Graphics part"},
        {Cmd_Perspective, "X, Y, Z Perspective"},
        {Cmd_Limits, "Limits of the Fourier Map"},
        {Cmd_Layer_Up, "Actual Layer +1"},
        {Cmd_Layer_Down, "Actual Layer -1"},
        {Cmd_Define_Plane, "Defining a Plane"},
        {Cmd_Print_View, "Print the actual view"},
        {Cmd_Export_WMF, "Create a Windows Metafile of the actual vision"},
        {Cmd_Export_PS, "Create a Postscript File of the actual vision"},
        {Cmd_Export_ASC, "Create an ASCII File of the actual vision"},
        {Cmd_Reset_Graphics, "Initialize all graphics parameters"},
        {Cmd_Levels, "Defining Levels on Maps"},
        {Cmd_Add_Layers, "Adding layers to one"},
        {Cmd_Legends, "On/OFF Legends"},
        {Cmd_Contour_2D, "Contour 2D"},
        {Cmd_Fill_Contour_2D, "Fill Contour 2D"},
        {Cmd_Contour_3D, "Contour 3D"},
        {Cmd_Isosurface, "Isosurface"},
    };
    return texts;
}

// Menu entries and toolbar tips both take their wording from here, so a text changed in the table
// changes in both places.
std::string Text_Of(int id) {
    // A linear search, first match wins; an id absent from the table gives an empty string and not
    // an error.
    for (const auto& [k, t] : Command_Texts())
        if (k == id) return t;
    return {};
}

// Our own 16 x 16 picture for each button, saying what it does: the
// exports by their file kinds, the layer steps as arrows, the map modes by
// their drawings.
LTCX_UI::Toolbar_Icon Plot_Icon(int id) {
    // The letters set below are the palette for the drawing calls that follow. Coordinates run
    // from 0 to 15 with y growing downwards, as the layer arrows show: the one for "up" ends at y
    // 1.
    LTCX_UI::Picture_Canvas c(16);
    c.Colour('k', 0).Colour('w', 16777215).Colour('b', 16711680).Colour('r', 255).Colour('g', 32768);
    c.Colour('s', 8421504).Colour('y', 65535);
    const auto rings = [&c](char outer, char inner) { c.Box(1, 3, 14, 12, outer).Box(4, 5, 11, 10, inner).Fill(7, 7, 8, 8, 'r'); };
    switch (id) {
        case Cmd_Print_View: c.Fill(3, 1, 12, 5, 'w').Box(3, 1, 12, 5, 'k').Fill(0, 6, 15, 11, 's').Fill(3, 10, 12, 15, 'w').Box(3, 10, 12, 15, 'k'); break;
        case Cmd_Export_WMF: c.Page("WMF", 'b', 'w', 'k', 's'); break;
        case Cmd_Export_PS: c.Page("PS", 'r', 'w', 'k', 's'); break;
        case Cmd_Export_ASC: c.Page("ASC", 'k', 'w', 'k', 's'); break;
        case Cmd_Perspective:  // the three axes
            c.Arrow(4, 11, 15, 11, 'r', 2).Arrow(4, 11, 4, 0, 'g', 2).Arrow(4, 11, 0, 15, 'b', 2);
            break;
        case Cmd_Layer_Up: c.Line(0, 12, 9, 12, 's').Line(3, 15, 12, 15, 's').Line(0, 12, 3, 15, 's').Arrow(12, 12, 12, 1, 'b', 3); break;
        case Cmd_Layer_Down: c.Line(0, 3, 9, 3, 's').Line(3, 6, 12, 6, 's').Line(0, 3, 3, 6, 's').Arrow(12, 2, 12, 14, 'b', 3); break;
        // Four upright strokes that shorten by one pixel at both ends make a filled triangle
        // pointing right: column 1 runs from y 2 to 13, column 4 from y 5 to 10.
        case Cmd_Simulation: for (int k = 0; k < 4; ++k) c.Line(1 + k, 2 + k, 1 + k, 13 - k, 'g'); c.Text(7, 5, "SIM", 'k'); break;
        case Cmd_Reset_Graphics: c.Box(2, 2, 13, 13, 'r').Line(2, 2, 13, 13, 'r').Line(13, 2, 2, 13, 'r'); break;
        case Cmd_Exit_Plot:
            // Two dots per row on each diagonal make the cross two pixels thick. With i from 2 to
            // 13 the columns stay within 1 to 14, inside the canvas.
            for (int i = 2; i < 14; ++i) c.Dot(i, i, 'r').Dot(i + 1, i, 'r').Dot(15 - i, i, 'r').Dot(14 - i, i, 'r');
            break;
        case Cmd_Contour_2D: rings('b', 'b'); break;
        case Cmd_Fill_Contour_2D: c.Fill(1, 3, 14, 12, 'y'); c.Fill(4, 5, 11, 10, 'g'); c.Fill(7, 7, 8, 8, 'r'); break;
        case Cmd_Contour_3D:  // contours one above the other
            c.Line(0, 13, 10, 13, 'b').Line(0, 13, 5, 9, 'b').Line(10, 13, 15, 9, 'b').Line(5, 9, 15, 9, 'b');
            c.Line(3, 7, 9, 7, 'r').Line(3, 7, 6, 4, 'r').Line(9, 7, 12, 4, 'r').Line(6, 4, 12, 4, 'r');
            break;
        case Cmd_Isosurface:  // a closed blob with its shading
            c.Fill(4, 2, 11, 13, 'b').Fill(2, 4, 13, 11, 'b').Fill(5, 4, 7, 6, 'w');
            break;
        // Lines at y 2, 5, 8, 11 and 14; the first two are red and the other three blue.
        case Cmd_Levels: for (int y = 2; y <= 14; y += 3) c.Line(1, y, 14, y, y < 8 ? 'r' : 'b'); break;
        case Cmd_Limits: c.Box(2, 2, 13, 13, 'k').Line(0, 2, 15, 2, 'r').Line(0, 13, 15, 13, 'r'); break;
        case Cmd_Add_Layers:
            for (int k = 0; k < 3; ++k) c.Line(k * 2, 13 - k * 4, 9 + k * 2, 13 - k * 4, 's');
            c.Text(11, 1, "+", 'b');
            break;
        case Cmd_Define_Plane: c.Line(1, 12, 9, 12, 'g').Line(9, 12, 14, 3, 'g').Line(14, 3, 6, 3, 'g').Line(6, 3, 1, 12, 'g'); break;
        case Cmd_Background: c.Fill(0, 0, 15, 15, 's').Box(4, 4, 11, 11, 'w'); break;
        case Cmd_Foreground: c.Box(0, 0, 15, 15, 's').Fill(4, 4, 11, 11, 'r'); break;
        case Cmd_Legends: c.Fill(1, 3, 4, 5, 'r').Line(6, 4, 14, 4, 'k').Fill(1, 9, 4, 11, 'b').Line(6, 10, 14, 10, 'k'); break;
        case Cmd_Pointer:
            // Row r is r + 1 pixels wide and starts at column 4, which builds the slanted head of
            // the pointer; the line after the loop is its tail.
            for (int r = 0; r < 10; ++r) c.Line(4, 1 + r, 4 + r, 1 + r, 'k');
            c.Line(8, 10, 11, 15, 'k');
            break;
        case Cmd_Atoms_On: c.Fill(2, 5, 7, 10, 'r').Fill(9, 3, 14, 8, 'b').Line(6, 8, 10, 6, 'k'); break;
        // A command without a drawing of its own still gets a visible button.
        default: c.Text(4, 5, "?", 'k'); break;
    }
    return c.Icon();
}

// A 0 in the list marks a break between groups of buttons: it is passed on as command 0 with an
// empty picture and no text, and neither lookup is made for it.
LTCX_UI::Toolbar Make_Toolbar(int id, const std::vector<int>& commands) {
    LTCX_UI::Toolbar t{id, {}};
    for (int c : commands) t.buttons.push_back({c, c ? Plot_Icon(c) : LTCX_UI::Toolbar_Icon{}, c ? Text_Of(c) : ""});
    return t;
}

// Mode 4 has its own drawing path; modes 1 to 3 share Draw_Map. Code that can run in any mode
// should come through here and not call Draw_Map itself.
void Redraw(Jorren_State& s) {
    if (s.plot.mode == 4) Draw_IsoSurface(s);
    else Draw_Map(s);
}

// Only the second and third flags follow `on`; the first is true in both cases.
void Set_Mouse(Jorren_State& s, bool on) { s.kit.Report_Mouse(true, on, on); }

// Sets the four items together, so at most one carries the check mark. It reads the mode from the
// state, so p.mode has to be assigned before the call.
void Check_Mode_Items(Jorren_State& s) {
    const int m = s.plot.mode;
    s.kit.Set_Menu_Check(Cmd_Contour_2D, m == 1);
    s.kit.Set_Menu_Check(Cmd_Fill_Contour_2D, m == 2);
    s.kit.Set_Menu_Check(Cmd_Contour_3D, m == 3);
    s.kit.Set_Menu_Check(Cmd_Isosurface, m == 4);
}

// One layer range, the current layer; "Sum All".
void Single_Layer(Plot_State& p) {
    // Rule 1 adds values of either sign. Layer_Up and Layer_Down reset the two fields before it
    // but leave sum_rule alone, so a sign rule picked in the dialog keeps filtering while the user
    // steps through layers.
    p.adding_layers = false;
    p.layer_range_count = 1;
    p.sum_rule = 1;
}

// The state holds one image handle, with 0 for none. The old image is destroyed before its handle
// is overwritten, or it would leak at each resize.
void New_Bitmap(Jorren_State& s) {
    if (s.plot.bitmap) s.kit.Destroy_Image(s.plot.bitmap);
    LTCX_UI::Pixel_Size size = s.kit.Window_Size(LTCX_UI::Main_Window);
    // A window without any area would ask for an image of no size, so a 640 x 480 one is made
    // instead.
    if (size.width < 1 || size.height < 1) size = {640, 480};
    s.plot.bitmap = s.kit.Create_Image(size);
}

// `rgb` refers straight to the background or foreground field of the state. On cancel the function
// returns before touching it, so there is neither a redraw nor a changed-settings mark.
void Choose_Colour(Jorren_State& s, long& rgb) {
    const LTCX_UI::Colour_Choice c = s.kit.Choose_Colour(LTCX_UI::Colour_From_RGB(rgb));
    if (!c.confirmed) return;
    rgb = LTCX_UI::RGB_Number(c.colour);
    s.settings.settings_changed = true;
    Redraw(s);
}

void Toggle_Pointer(Jorren_State& s) {
    Plot_State& p = s.plot;
    p.pointer_on = !p.pointer_on;
    s.kit.Set_Cursor(p.pointer_on ? LTCX_UI::Cursor_Shape::Cross : LTCX_UI::Cursor_Shape::Arrow);
    s.kit.Set_Menu_Check(Cmd_Pointer, p.pointer_on);
    // The 3D contour item is available only while pointer and atoms are both off. With both on,
    // switching the pointer off skips this line and the item stays disabled until Toggle_Atoms
    // switches the atoms off too.
    if (!p.atoms_on) s.kit.Set_Menu_Enabled(Cmd_Contour_3D, !p.pointer_on);
    Set_Mouse(s, p.pointer_on);
}

void Toggle_Atoms(Jorren_State& s) {
    Plot_State& p = s.plot;
    p.atoms_on = !p.atoms_on;
    // The question about peaks comes up only when atoms are switched on; switching them off leaves
    // the last answer in peaks_too.
    if (p.atoms_on) {
        const LTCX_UI::Answer a = s.kit.Show_Message_Box(
            {"Do you want plot also Peaks? ", "Showing Peaks", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question});
        p.peaks_too = a == LTCX_UI::Answer::Yes;
    }
    s.kit.Set_Menu_Check(Cmd_Atoms_On, p.atoms_on);
    // The counterpart of the test in Toggle_Pointer: the item changes here only if the pointer
    // does not already keep it disabled.
    if (!p.pointer_on) s.kit.Set_Menu_Enabled(Cmd_Contour_3D, !p.atoms_on);
    Redraw(s);
}

void Toggle_Legends(Jorren_State& s) {
    s.plot.legends_on = !s.plot.legends_on;
    s.kit.Set_Menu_Check(Cmd_Legends, s.plot.legends_on);
    Redraw(s);
}

// The animation: one frame a tick of its timer, so the window keeps
// answering between frames. A command given meanwhile ends the sweep and
// is carried out; false when it leaves the window.
constexpr int Simulation_Timer = 40004, Simulation_Interval_Ms = 150;

// Runs its own message loop inside that of Plot_Fourier_Map, so messages it does not handle below
// are dropped during the sweep. Legends are switched off for it and stay off afterwards.
bool Simulation_Show(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    Single_Layer(p);
    p.legends_on = false;
    k.Set_Menu_Check(Cmd_Legends, false);
    const float offset = p.plane_offset;
    // In plane mode 21 frames go from 1.0 below the present offset to 1.0 above it: f = 0 gives
    // -1.0, f = 10 the offset itself, f = 20 gives +1.0. Otherwise there is one frame per grid
    // node, so 40 steps make 41 frames.
    const int frames = p.plane_mode ? 21 : Layer_Axis_Count(s) + 1;
    const auto frame = [&](int f) {
        if (p.plane_mode) p.plane_offset = offset + 0.1f * float(f - 10);
        else Current_Layer(p) = f + 1;
        Draw_Map(s);
    };
    int next = 0;
    // The first frame is drawn before the timer starts, so it appears at once. The 21 frames of a
    // plane then need 20 ticks, about 3 seconds.
    frame(next++);
    bool keep_window = true;
    k.Start_Timer(Simulation_Timer, Simulation_Interval_Ms);
    while (next < frames) {
        const LTCX_UI::Form_Message m = k.Wait_Form_Message();
        // Ticks of other timers are ignored; counting them would speed up the sweep.
        if (m.kind == LTCX_UI::Form_Message_Kind::Timer && m.value1 == Simulation_Timer) {
            frame(next++);
        } else if (m.kind == LTCX_UI::Form_Message_Kind::Menu_Command) {
            // The timer is stopped and the plane put back before the command runs, since the
            // command may redraw, open a dialog or start a new sweep with the same timer. In layer
            // mode the current layer stays where the sweep had got to, so a Layer +1 goes on from
            // the frame in view.
            k.Stop_Timer(Simulation_Timer);
            if (p.plane_mode) p.plane_offset = offset;
            return Plot_Command_Dispatch(s, m.value1);
        } else if (m.kind == LTCX_UI::Form_Message_Kind::Close_Request && m.form == 0) {
            // Returning false makes Plot_Fourier_Map call Leave, the same way out as the exit
            // command.
            keep_window = false;
            break;
        }
    }
    k.Stop_Timer(Simulation_Timer);
    // After a full sweep the plane returns to its old offset and is drawn again. When the window
    // is being left, only the value is restored, because Leave destroys the bitmap next.
    if (p.plane_mode) {
        p.plane_offset = offset;
        if (keep_window) Draw_Map(s);
    }
    return keep_window;
}

// Undoes the setup of Plot_Fourier_Map. The view's mode and layers are not reset, so the next
// visit finds them as they were.
void Leave(Jorren_State& s) {
    Plot_State& p = s.plot;
    if (p.bitmap) s.kit.Destroy_Image(p.bitmap);
    // Clearing the handle matters: New_Bitmap on the next visit would otherwise destroy the same
    // image a second time.
    p.bitmap = 0;
    s.kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    s.kit.Remove_Toolbar(LTCX_UI::Toolbar_Place::Top);
    s.kit.Remove_Toolbar(LTCX_UI::Toolbar_Place::Bottom);
    s.kit.Replace_Menu(Main_Menu());
    s.kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, Main_Toolbar());
    // Must follow Replace_Menu, because the saved states belong to the items of the main menu;
    // Save_Menu_States is likewise called before that menu is replaced.
    Restore_Menu_States(s);
    s.kit.Set_Title("Jorren Program");
    s.kit.Set_Status_Text(1, "");
}

}  // namespace

const LTCX_UI::Menu& Plot_Menu() {
    // The lambda is called on the spot and its result kept in the static, so the menu is put
    // together once and callers share one object by reference.
    static const LTCX_UI::Menu menu = [] {
        auto c = [](int id) { return Command(id, Text_Of(id)); };
        return LTCX_UI::Menu{
            Popup("&File", {c(Cmd_Print_View), c(Cmd_Export_WMF), c(Cmd_Export_PS), c(Cmd_Export_ASC), Separator(),
                            c(Cmd_Exit_Plot)}),
            Popup("&Options", {c(Cmd_Contour_2D), c(Cmd_Fill_Contour_2D), c(Cmd_Contour_3D), c(Cmd_Isosurface),
                               Separator(), c(Cmd_Levels), c(Cmd_Limits), c(Cmd_Add_Layers), c(Cmd_Define_Plane),
                               Separator(), c(Cmd_Background), c(Cmd_Foreground), c(Cmd_Legends)}),
            Popup("&View", {c(Cmd_Perspective), c(Cmd_Layer_Up), c(Cmd_Layer_Down), c(Cmd_Simulation), Separator(),
                            c(Cmd_Pointer), c(Cmd_Atoms_On), c(Cmd_Reset_Graphics)}),
        };
    }();
    return menu;
}

const LTCX_UI::Toolbar& Plot_Toolbar_1() {
    static const LTCX_UI::Toolbar bar =
        Make_Toolbar(30102, {Cmd_Print_View, Cmd_Export_WMF, Cmd_Export_PS, Cmd_Export_ASC, 0, Cmd_Perspective,
                             Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Simulation, 0, Cmd_Reset_Graphics, 0, Cmd_Exit_Plot});
    return bar;
}

const LTCX_UI::Toolbar& Plot_Toolbar_2() {
    static const LTCX_UI::Toolbar bar =
        Make_Toolbar(30103, {Cmd_Contour_2D, Cmd_Fill_Contour_2D, Cmd_Contour_3D, Cmd_Isosurface, 0, Cmd_Levels,
                             Cmd_Limits, Cmd_Add_Layers, Cmd_Define_Plane, 0, Cmd_Background, Cmd_Foreground,
                             Cmd_Legends, 0, Cmd_Pointer, Cmd_Atoms_On});
    return bar;
}

// Returns a reference so that callers can step the layer in place. Each direction has its own
// counter, so turning the view around comes back to the layer last shown there. Directions other
// than 2 and 3 count as z.
int& Current_Layer(Plot_State& p) {
    return p.view_direction == 2 ? p.layer_x : p.view_direction == 3 ? p.layer_y : p.layer_z;
}

// Gives grid steps, not layers: layers are nodes numbered from 1, so there is one more of them.
// With nz = 40 layer 1 lies at the lower limit and layer 41 at the upper one.
int Layer_Axis_Count(const Jorren_State& s) {
    const int d = s.plot.view_direction;
    return d == 2 ? s.map.nx : d == 3 ? s.map.ny : s.map.nz;
}

void Layer_Up(Jorren_State& s) {
    Plot_State& p = s.plot;
    p.adding_layers = false;
    p.layer_range_count = 1;
    if (p.plane_mode) {
        // Plane mode moves the plane by 0.1 along its normal and has no end stop, unlike the
        // layers below.
        p.plane_offset += 0.1f;
    } else {
        int& k = Current_Layer(p);
        // Stops at the last node and does not wrap round to layer 1.
        k = std::min(k + 1, Layer_Axis_Count(s) + 1);
    }
    Redraw(s);
}

void Layer_Down(Jorren_State& s) {
    Plot_State& p = s.plot;
    p.adding_layers = false;
    p.layer_range_count = 1;
    if (p.plane_mode) {
        p.plane_offset -= 0.1f;
    } else {
        int& k = Current_Layer(p);
        k = std::max(k - 1, 1);
    }
    Redraw(s);
}

void Next_View_Direction(Jorren_State& s) {
    Plot_State& p = s.plot;
    // Cycles 1, 2, 3, 1: for direction 3 the remainder is 0, which gives 1 again.
    p.view_direction = p.view_direction % 3 + 1;
    p.plane_mode = false;
    Single_Layer(p);
    Redraw(s);
}

// Serves modes 1 to 3; the isosurface is entered through Start_IsoSurface. Choosing the mode
// already shown does nothing, not even a redraw.
void Set_Mode(Jorren_State& s, int mode) {
    Plot_State& p = s.plot;
    if (mode == p.mode) return;
    if (p.mode == 4) {
        Clear_Graphics_Area(s);
        for (int id : {Cmd_Perspective, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Add_Layers, Cmd_Simulation, Cmd_Atoms_On,
                       Cmd_Export_ASC, Cmd_Legends, Cmd_Foreground})
            s.kit.Set_Menu_Enabled(id, true);
        p.iso_limits_set = false;
    }
    // Has to be read before p.mode is overwritten. It covers the 3D contours and the isosurface,
    // the two modes in which mouse moves work on the view.
    const bool left_3d = p.mode >= 3;
    p.mode = mode;
    Check_Mode_Items(s);
    s.kit.Set_Menu_Enabled(Cmd_Pointer, mode != 3);
    // Mode 3 needs the mouse for turning the view, and leaving a 3D mode switches the reports off.
    // A change between modes 1 and 2 takes neither branch, so a pointer that is on goes on reading
    // values.
    if (mode == 3) Set_Mouse(s, true);
    else if (left_3d) Set_Mouse(s, false);
    Draw_Map(s);
}

void Reset_Graphics(Jorren_State& s) {
    Plot_State& p = s.plot;
    p.adding_layers = p.atoms_on = p.legends_on = p.plane_mode = p.user_levels = false;
    Single_Layer(p);
    p.layer_x = p.layer_y = p.layer_z = 1;
    // The isosurface has its own rebuild and drawing, and returns before the steps that belong to
    // the map views.
    if (p.mode == 4) {
        p.iso_limits_set = false;
        Build_Iso_Mesh(s);
        Draw_IsoSurface(s);
        return;
    }
    for (int id : {Cmd_Perspective, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Add_Layers, Cmd_Simulation, Cmd_Pointer,
                   Cmd_Atoms_On, Cmd_Export_ASC})
        s.kit.Set_Menu_Enabled(id, true);
    // Mode 3 keeps its mouse reports, since its view is turned with the mouse.
    if (p.mode != 3) Set_Mouse(s, false);
    p.view_azimuth = -90.0f;
    p.view_elevation = 22.5f;
    Clear_Graphics_Area(s);
    // The plot map is rebuilt only if some limit differs from the whole cell, 0 to 1, by more than
    // Tolerance; otherwise redrawing is enough.
    bool whole = true;
    for (std::size_t a = 0; a < 3; ++a)
        whole = whole && std::fabs(p.limit_min[a]) <= Tolerance && std::fabs(p.limit_max[a] - 1.0f) <= Tolerance;
    if (!whole) {
        const std::array<int, 3> n{s.map.nx, s.map.ny, s.map.nz};
        for (std::size_t a = 0; a < 3; ++a) {
            p.limit_min[a] = 0.0f;
            p.limit_max[a] = 1.0f;
            // One grid step as a fraction of the cell: 50 points give 0.02. An axis without points
            // gets 1.0, which avoids a division by zero.
            const float step = n[a] > 0 ? 1.0f / float(n[a]) : 1.0f;
            p.limit_step[a] = step <= Tolerance ? 1.0f : step;
        }
        Build_Plot_Map(s);
    }
    Draw_Map(s);
}

// False means that the plot window is to be left: from the exit command, or from a simulation that
// ended that way. Commands unknown here are ignored and give true.
bool Plot_Command_Dispatch(Jorren_State& s, int command) {
    switch (command) {
        case Cmd_Background: Choose_Colour(s, s.plot.background_colour); break;
        case Cmd_Foreground: Choose_Colour(s, s.plot.foreground_colour); break;
        case Cmd_Simulation: return Simulation_Show(s);
        case Cmd_Pointer: Toggle_Pointer(s); break;
        case Cmd_Atoms_On: Toggle_Atoms(s); break;
        case Cmd_Exit_Plot: return false;
        case Cmd_Perspective: Next_View_Direction(s); break;
        case Cmd_Layer_Up: Layer_Up(s); break;
        case Cmd_Layer_Down: Layer_Down(s); break;
        case Cmd_Export_ASC: Export_ASC(s); break;
        case Cmd_Reset_Graphics: Reset_Graphics(s); break;
        case Cmd_Add_Layers: Add_Layers_Dialog(s); break;
        case Cmd_Legends: Toggle_Legends(s); break;
        case Cmd_Contour_2D: Set_Mode(s, 1); break;
        case Cmd_Fill_Contour_2D: Set_Mode(s, 2); break;
        case Cmd_Limits: Limits_Dialog(s); break;
        case Cmd_Levels: Levels_Dialog(s); break;
        case Cmd_Print_View: Print_View(s); break;
        case Cmd_Export_WMF: Export_WMF(s); break;
        case Cmd_Export_PS: Export_PS(s); break;
        case Cmd_Define_Plane: Define_Plane_Dialog(s); break;
        case Cmd_Contour_3D: Set_Mode(s, 3); break;
        case Cmd_Isosurface: Start_IsoSurface(s); break;
        default: break;
    }
    return true;
}

// Blocks until the user leaves the plot window. The test for a map comes before any change to the
// window, so a refusal leaves menu and toolbars as they were.
void Plot_Fourier_Map(Jorren_State& s) {
    if (!s.map.map_loaded || s.map.plot_map.empty()) {
        Show_Error_Message(s, "No Fourier map in memory");
        return;
    }
    LTCX_UI::Kit& k = s.kit;
    Plot_State& p = s.plot;
    Save_Menu_States(s);
    p.atoms_expanded = false;  // the document's atoms may have changed since the last visit
    k.Remove_Toolbar(LTCX_UI::Toolbar_Place::Top);
    k.Replace_Menu(Plot_Menu());
    k.Set_Title("Jorren Program: " + std::string(LTCX_Text::Trimmed(s.map.title.substr(0, 80))));
    k.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, Plot_Toolbar_1());
    k.Show_Toolbar(LTCX_UI::Toolbar_Place::Bottom, Plot_Toolbar_2());
    k.Set_Menu_Enabled(Cmd_No_Handler, false);
    // The mode survives from an earlier visit; a value outside 1 to 4 falls back to the 2D
    // contours.
    if (p.mode < 1 || p.mode > 4) p.mode = 1;
    Check_Mode_Items(s);
    // Set at each entry, so colours picked through Choose_Colour last until the window is next
    // opened.
    p.background_colour = 0;
    p.foreground_colour = 16777215;
    // The drawing that follows needs a bitmap of the present window size, and Leave has cleared
    // the last one.
    New_Bitmap(s);
    Redraw(s);
    for (;;) {
        const LTCX_UI::Message m = k.Wait_Message();
        switch (m.type) {
            case LTCX_UI::Message_Type::Menu_Command:
                if (m.window != LTCX_UI::Main_Window) break;  // push buttons of other windows
                if (!Plot_Command_Dispatch(s, m.command)) {
                    Leave(s);
                    return;
                }
                break;
            case LTCX_UI::Message_Type::Mouse_Down:
                // The button and the place where it went down are kept for the moves that follow;
                // 0 stands for no button held.
                p.mouse_button = int(m.button);
                p.mouse_x = float(m.x);
                p.mouse_y = float(m.y);
                break;
            case LTCX_UI::Message_Type::Mouse_Up: p.mouse_button = 0; break;
            case LTCX_UI::Message_Type::Mouse_Move:
                // Moves are routed by mode. In modes 1 and 2 Pointer_Move itself checks whether
                // the pointer is on, so nothing needs testing here.
                if (p.mode == 4) Iso_Pointer_Move(s, m.x, m.y);
                else if (p.mode == 3) Rotate_3D_View(s, m.x, m.y);
                else Pointer_Move(s, m.x, m.y);
                break;
            case LTCX_UI::Message_Type::Expose:
            case LTCX_UI::Message_Type::Resize:
                // Events of other windows must not replace the bitmap. For the main window a new
                // one is made even on a plain expose, and the view is drawn from scratch.
                if (m.window != LTCX_UI::Main_Window) break;
                Clear_Graphics_Area(s);
                New_Bitmap(s);
                Redraw(s);
                break;
            case LTCX_UI::Message_Type::Close_Request:
                // Closing the main window here leaves the plot view and hands control back to the
                // caller; closing another window only removes that window.
                if (m.window == LTCX_UI::Main_Window) {
                    Leave(s);
                    return;
                }
                k.Close_Child_Window(m.window);
                // Forgets the handle of the closed output window, so that it is not used again; -1
                // stands for none.
                if (m.window == s.session.output_window) s.session.output_window = -1;
                break;
        }
    }
}

}  // namespace Jorren

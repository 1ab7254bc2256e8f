// The visualiser's spine: start-up, the main window with its menu,
// toolbars and status bar, the message loop and the menu commands.
#include <cstdio>
#include <iostream>

#include "crystal/cell.hpp"
#include "math/fixed_text.hpp"
#include "orvane/visualiser.hpp"
#include "ui/toolbar_pictures.hpp"

namespace Orvane {

using LTCX_UI::Command;
using LTCX_UI::Popup;
using LTCX_UI::Toolbar_Place;

namespace {

// Start value for the rotations and the inverse axes matrix; Reset_State copies it into each of
// them.
const Mat3f Identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// A button picture that says what the button does: the reciprocal axis
// it looks along, the move it makes, what it shows.
LTCX_UI::Toolbar_Icon Icon_For(int id) {
    LTCX_UI::Picture_Canvas c(16);
    c.Colour('k', 0x303030).Colour('b', 0xB03000).Colour('r', 0x0000C8).Colour('g', 0x008C00);
    c.Colour('w', 0xFFFFFF).Colour('s', 0x808080).Colour('y', 0x00D0F0).Colour('p', 0xA00080);
    const auto axis = [&c](const char* letter) { c.Text(2, 3, letter, 'b', 2).Dot(10, 3, 'r').Text(11, 3, "*", 'r'); };
    // Puts dots at 2, 6, 10 and 14 both ways, sixteen in all. The pictures that draw over this
    // grid rely on that spacing of four.
    const auto lattice = [&c](char dot) {
        for (int y = 2; y <= 14; y += 4)
            for (int x = 2; x <= 14; x += 4) c.Dot(x, y, dot);
    };
    switch (id) {
        case Cmd::Close: c.Fill(2, 1, 13, 14, 'w').Box(2, 1, 13, 14, 'k').Line(4, 4, 11, 11, 'r').Line(11, 4, 4, 11, 'r'); break;
        case Cmd::Edit_Input:
            c.Fill(2, 1, 11, 14, 'w').Box(2, 1, 11, 14, 'k').Text(3, 3, "LCF", 'b');
            c.Line(15, 6, 9, 12, 'y').Line(14, 5, 8, 11, 'y').Dot(8, 13, 'k');
            break;
        case Cmd::View_2D: lattice('s'); c.Text(1, 5, "2D", 'b', 2); break;
        case Cmd::View_3D:
            c.Box(1, 5, 10, 14, 'b').Box(5, 1, 14, 10, 'b').Line(1, 5, 5, 1, 'b').Line(10, 5, 14, 1, 'b');
            c.Line(1, 14, 5, 10, 'b').Line(10, 14, 14, 10, 'b');
            break;
        case Cmd::Help: c.Text(4, 1, "?", 'b', 3); break;
        case Cmd::View_A: axis("A"); break;
        case Cmd::View_B: axis("B"); break;
        case Cmd::View_C: axis("C"); break;
        case Cmd::Zone_Axis: c.Text(0, 5, "UVW", 'b'); c.Line(0, 12, 11, 12, 'k'); break;
        case Cmd::Up: c.Arrow(8, 14, 8, 1, 'g', 4); break;
        case Cmd::Down: c.Arrow(8, 1, 8, 14, 'g', 4); break;
        case Cmd::Circles: c.Box(2, 2, 13, 13, 's').Box(5, 5, 10, 10, 'b').Dot(2, 2, '.').Dot(13, 2, '.').Dot(2, 13, '.').Dot(13, 13, '.'); break;
        case Cmd::Observed:
            lattice('s');
            // Each block is three pixels wide and centred on a lattice dot: 5 to 7 sits on the dot
            // at 6, 9 to 11 on the one at 10 and 1 to 3 on the one at 2. Move the dots and these
            // must move too.
            c.Fill(5, 5, 7, 7, 'b').Fill(9, 9, 11, 11, 'b').Fill(1, 9, 3, 11, 'b');
            break;
        case Cmd::Absences:
            lattice('s');
            // Two crosses, each centred on a lattice dot: 4 to 8 crosses at (6, 6), 8 to 12 at
            // (10, 10).
            c.Line(4, 4, 8, 8, 'r').Line(8, 4, 4, 8, 'r').Line(8, 8, 12, 12, 'r').Line(12, 8, 8, 12, 'r');
            break;
        case Cmd::Plot_Cell: c.Line(2, 13, 9, 13, 'k').Line(2, 13, 6, 3, 'k').Line(6, 3, 13, 3, 'k').Line(9, 13, 13, 3, 'k'); break;
        case Cmd::Rotate_XY:
            c.Box(3, 6, 12, 9, 'b').Arrow(1, 5, 1, 11, 'k', 2).Arrow(14, 11, 14, 5, 'k', 2);
            c.Text(6, 0, "XY", 'k');
            break;
        case Cmd::Rotate_Z:
            c.Box(4, 4, 11, 11, 'b').Arrow(2, 13, 13, 13, 'k', 2).Text(6, 0, "Z", 'k');
            break;
        case Cmd::Translate:
            c.Arrow(8, 8, 8, 1, 'k', 2).Arrow(8, 8, 8, 14, 'k', 2).Arrow(8, 8, 1, 8, 'k', 2).Arrow(8, 8, 14, 8, 'k', 2);
            break;
        case Cmd::New_Centre: c.Box(4, 4, 11, 11, 'r').Line(8, 0, 8, 15, 'k').Line(0, 8, 15, 8, 'k'); break;
        case Cmd::Zoom: c.Box(1, 1, 9, 9, 'k').Line(9, 9, 14, 14, 'k').Line(10, 9, 14, 13, 'k').Text(4, 3, "+", 'b'); break;
        default: c.Text(1, 5, "?", 'k'); break;
    }
    return c.Icon();
}

// The kit's own pictures where a button means what they mean.
LTCX_UI::Standard_Picture Standard_For(int id) {
    switch (id) {
        case Cmd::Open: return LTCX_UI::Standard_Picture::Open;
        case Cmd::Print: return LTCX_UI::Standard_Picture::Print;
        case Cmd::Exit: return LTCX_UI::Standard_Picture::Delete;
        default: return LTCX_UI::Standard_Picture::None;
    }
}

// One entry of a toolbar list. An id of 0 stands for an empty, default-made button, which the
// lists place between groups; its tooltip is not used.
struct Button_Text {
    int id;
    const char* tooltip;
};

// Turns a short list of ids and tooltips into a full toolbar, fetching both the drawn icon and the
// kit's standard picture for each id. The order of the list is the order on the bar.
LTCX_UI::Toolbar Bar(int id, std::initializer_list<Button_Text> buttons) {
    LTCX_UI::Toolbar bar;
    bar.id = id;
    for (const Button_Text& b : buttons)
        bar.buttons.push_back(b.id == 0 ? LTCX_UI::Toolbar_Button{} : LTCX_UI::Toolbar_Button{b.id, Icon_For(b.id), b.tooltip, Standard_For(b.id)});
    return bar;
}

// Recalculates the nodes or spots and then draws, for use after a dialog has changed the data
// behind the plot. With neither mode set, as before a file is opened, it does nothing.
void Refresh_Active_View(Visualiser& v) {
    if (v.view.Mode_2D)
        Refresh_Plane_View(v);
    else if (v.view.Mode_3D)
        Refresh_3D_View(v);
}

// Draws from the nodes already calculated, which is enough when only a display switch has changed.
// Use Refresh_Active_View when the cell, the limits or the space group changed.
void Redraw_Active_View(Visualiser& v) {
    if (v.view.Mode_2D)
        Draw_Reciprocal_Plane(v);
    else if (v.view.Mode_3D)
        Draw_Lattice_3D(v);
}

// Replaces the image behind the 3D view by one of the present window size. The old image is
// released first, since its id is overwritten; id 0 means that there is none. It has to run before
// Draw_Lattice_3D whenever the window size may have changed.
void New_Plot_Bitmap(Visualiser& v) {
    if (v.view.Plot_Bitmap != 0) v.kit.Destroy_Image(v.view.Plot_Bitmap);
    v.view.Plot_Bitmap = v.kit.Create_Image(v.kit.Window_Size(LTCX_UI::Main_Window));
}

void Destroy_Plot_Bitmap(Visualiser& v) {
    if (v.view.Plot_Bitmap != 0) v.kit.Destroy_Image(v.view.Plot_Bitmap);
    // Clearing the id makes a second call harmless and tells New_Plot_Bitmap that there is nothing
    // to release.
    v.view.Plot_Bitmap = 0;
}

void Check(Visualiser& v, int id, bool on) { v.kit.Set_Menu_Check(id, on); }
void Enable(Visualiser& v, int id, bool on) { v.kit.Set_Menu_Enabled(id, on); }

// Makes one of the four mouse tools current and keeps the flags and the menu ticks in step. The
// tool number is the position in ids: 0 rotates about X or Y, 1 about Z, 2 translates and 3 zooms.
// Menu_Command uses the same numbers, so the order must not change on one side alone.
void Select_Mouse_Tool(Visualiser& v, int tool) {
    static constexpr std::array<int, 4> ids = {Cmd::Rotate_XY, Cmd::Rotate_Z, Cmd::Translate, Cmd::Zoom};
    for (int k = 0; k < 4; ++k) {
        v.view.Mouse_Tool[k] = k == tool;
        Check(v, ids[k], k == tool);
    }
}

// Switches the display of intensities on, but only if reflections were read; with none, both flag
// and ticks stay as they were. The I_Obs tick is set on opening a file only: a change between 2D
// and 3D passes false, so a choice of I_Calc or I_Diff keeps its tick.
void Intensities_On(Visualiser& v, bool with_obs_item) {
    if (v.refl.Reflection_Count <= 0) return;
    v.view.Show_Intensities = true;
    Check(v, Cmd::Observed, true);
    if (with_obs_item) Check(v, Cmd::I_Obs, true);
}

// Looks along one reciprocal axis. The menu tick serves as the record of the present view, so a
// request for the view already ticked returns at once.
void View_Along(Visualiser& v, int command) {
    if (v.kit.Menu_Check(command)) return;
    View_State& s = v.view;
    switch (command) {
        // The basis holds the two axes that span the plane, and View_Direction is the number of
        // the third, counted from 1. Along a* the plane is spanned by (0,1,0) and (0,0,1) with
        // direction 1, so Layer[0] gives the fixed first index.
        case Cmd::View_A: s.Plane_Basis = {Vec3f{0, 1, 0}, Vec3f{0, 0, 1}}, s.View_Direction = 1; break;
        case Cmd::View_B: s.Plane_Basis = {Vec3f{1, 0, 0}, Vec3f{0, 0, 1}}, s.View_Direction = 2; break;
        default: s.Plane_Basis = {Vec3f{1, 0, 0}, Vec3f{0, 1, 0}}, s.View_Direction = 3; break;
    }
    for (int id : {Cmd::View_A, Cmd::View_B, Cmd::View_C}) Check(v, id, id == command);
    Check(v, Cmd::Zone_Axis, false);
    // Zone_Axis_View disables these three, so they are enabled again on the way back to an axis
    // view.
    for (int id : {Cmd::Up, Cmd::Down, Cmd::Plot_Cell}) Enable(v, id, true);
    Generate_Plane_Nodes(v, s.Plane_Basis[0], s.Plane_Basis[1]);
    if (s.Input_Error) return;
    Fit_Plot_To_Window(v);
    Draw_Reciprocal_Plane(v);
}

// Works as a switch: a first call opens the dialog for a free direction, a second one goes back to
// the view along c*.
void Zone_Axis_View(Visualiser& v) {
    if (v.kit.Menu_Check(Cmd::Zone_Axis)) {
        // View_Along returns early for a ticked command, so the tick is taken off first to be
        // certain that the view is really rebuilt.
        Check(v, Cmd::View_C, false);
        View_Along(v, Cmd::View_C);
        return;
    }
    for (int id : {Cmd::View_A, Cmd::View_B, Cmd::View_C}) Check(v, id, false);
    Check(v, Cmd::Zone_Axis, true);
    // Layers are counted along one of the three axes, so stepping up or down is not offered for a
    // free direction.
    Enable(v, Cmd::Up, false);
    Enable(v, Cmd::Down, false);
    // The drawing of the cell is switched off together with its tick before the command is
    // disabled, or the user would have no means left to switch it off.
    if (v.view.Cell_Plot_Flags[0]) {
        v.view.Cell_Plot_Flags[0] = false;
        Check(v, Cmd::Plot_Cell, false);
    }
    Enable(v, Cmd::Plot_Cell, false);
    // A result of 0 means that Plane_Basis is to be used for new nodes. With any other result the
    // present nodes stay, and they are still fitted and drawn below.
    if (Dialog_Zone_Axis(v) == 0) {
        Generate_Plane_Nodes(v, v.view.Plane_Basis[0], v.view.Plane_Basis[1]);
        if (v.view.Input_Error) return;
    }
    Fit_Plot_To_Window(v);
    Draw_Reciprocal_Plane(v);
}

// Moves one layer up or down along the viewing axis and stops at the ends of Layer_Range. With a
// range of -3 to 3, a step up from 3 gives min(4, 3) = 3. A direction outside 1 to 3 changes no
// layer and the plane is just drawn again.
void Step_Layer(Visualiser& v, int step) {
    const int d = v.view.View_Direction;
    if (d >= 1 && d <= 3) {
        int& layer = v.view.Layer[d - 1];
        layer = step > 0 ? std::min(layer + 1, v.view.Layer_Range[d - 1][1])
                         : std::max(layer - 1, v.view.Layer_Range[d - 1][0]);
    }
    Draw_Reciprocal_Plane(v);
}

// Flips the tick of a menu command and returns the new state. The tick is the source here, so
// callers store the result in their own flag to keep the two equal.
bool Toggle(Visualiser& v, int id) {
    const bool on = !v.kit.Menu_Check(id);
    Check(v, id, on);
    return on;
}

void Switch_To_2D(Visualiser& v) {
    if (v.kit.Menu_Check(Cmd::View_2D)) return;
    // The image serves the 3D view alone; the plane is drawn afresh on each expose, so the memory
    // can go.
    Destroy_Plot_Bitmap(v);
    v.view.Mode_2D = true, v.view.Mode_3D = false;
    Check(v, Cmd::View_2D, true);
    Check(v, Cmd::View_3D, false);
    v.kit.Show_Toolbar(Toolbar_Place::Bottom, Visualiser_Toolbar(Cmd::Bar_2D));
    Intensities_On(v, false);
    Reset_Graphics(v);
    // Nodes come first, then the fit to the window, then the drawing: each step uses what the one
    // before it left. On an input error the sequence stops before anything is fitted or drawn.
    Generate_Plane_Nodes(v, v.view.Plane_Basis[0], v.view.Plane_Basis[1]);
    if (v.view.Input_Error) return;
    Fit_Plot_To_Window(v);
    Draw_Reciprocal_Plane(v);
}

// The 3D counterpart of Switch_To_2D. It always starts with the lattice nodes and with tool 0,
// rotation about X or Y, whatever tool was in use before.
void Switch_To_3D(Visualiser& v) {
    if (v.kit.Menu_Check(Cmd::View_3D)) return;
    v.view.Mode_2D = false, v.view.Mode_3D = true;
    Check(v, Cmd::View_2D, false);
    Check(v, Cmd::View_3D, true);
    v.kit.Show_Toolbar(Toolbar_Place::Bottom, Visualiser_Toolbar(Cmd::Bar_3D));
    Select_Mouse_Tool(v, 0);
    Generate_Lattice_Nodes(v);
    Set_Cell_Axes(v);
    Fit_Plot_To_Window(v);
    // The image must exist at window size before the drawing, because the Expose branch of
    // Event_Loop later copies it to the window without drawing again.
    New_Plot_Bitmap(v);
    Intensities_On(v, false);
    Draw_Lattice_3D(v);
}

// Takes the accumulated scale out of the displayed cell axes and sets it back to 1, so that both
// change together. An axis component of 12 at a scale of 1.5 becomes 8. View_Scale must not be 0;
// Reset_State starts it at 1.
void Undo_3D_Zoom(Visualiser& v) {
    for (auto& rec : v.axes.Cell_Axes_View)
        for (float& x : rec) x /= v.view.View_Scale;
    v.view.View_Scale = 1.0f;
}

// Print and the two file exports draw the plane into a page of its own
// (a PDF stands in for the printer), named after the job.
void Export_Command(Visualiser& v, int command) {
    const std::string base(LTCX_Text::Trimmed(v.files.Export_Base_Name));
    const std::string path = base + (command == Cmd::Print ? ".pdf" : command == Cmd::PostScript ? ".ps" : ".svg");
    // The page takes the size of the main window, so the plot keeps the proportions it has on the
    // screen. If no image can be made, the command ends here without a message.
    const LTCX_UI::Image_Id page = v.kit.Create_Image(v.kit.Window_Size(LTCX_UI::Main_Window));
    if (page == 0) return;
    v.kit.Select_Image(page);
    Draw_Reciprocal_Plane(v);
    if (!v.kit.Save_Hard_Copy(page, path)) Show_Error(v, std::string(LTCX_Text::Trimmed(LTCX_UI::ERR_UI_Mess)));
    // Drawing must go back to the main window before the page is destroyed, or later calls would
    // draw into an image that is gone. This runs after a failed save as well.
    v.kit.Select_Window(LTCX_UI::Main_Window);
    v.kit.Destroy_Image(page);
}

}  // namespace

// The kit belongs to the caller and must outlive this object. The console pointer refers to
// std::cout, which is not owned here.
Visualiser::Visualiser(LTCX_UI::Kit& k) : kit(k), console(&std::cout) {}

void Show_Error(Visualiser& v, const std::string& text) {
    LTCX_Message_Windows::Show_Error_Message(v.kit, v.windows, text);
}

// Builds the menu tree. The ids are those of the toolbar buttons too, so either route ends in
// Menu_Command. Commands such as View_A, Up or Zoom stand only on the toolbars, yet their ticks
// and enabled states are also kept through the kit's menu calls.
LTCX_UI::Menu Visualiser_Menu() {
    return {
        Popup("File", {Command(Cmd::Open, "Open\tCtrl+O"), Command(Cmd::Edit_Input, "Edit input LCF file"),
                       Command(Cmd::Edit_Any, "Open a file in editor"), Command(Cmd::Close, "Close"),
                       Command(Cmd::Print, "Print"),
                       Popup("Export", {Command(Cmd::PostScript, "PostScript File"),
                                        Command(Cmd::Metafile, "Enhanced Windows Metafile")}),
                       Command(Cmd::Exit, "Exit")}),
        Popup("Intensities", {Command(Cmd::I_Obs, "I_Obs"), Command(Cmd::I_Calc, "I_Calc"),
                              Command(Cmd::I_Diff, "( I_Obs - I_Calc)"),
                              Command(Cmd::Levels, "Visualise above/below a level"),
                              Command(Cmd::List_Reflections, "List Reflections")}),
        Popup("Plot", {Command(Cmd::Resolution_Circles, "Resolucion circles"),
                       Command(Cmd::View_2D, "2D Visualization"), Command(Cmd::View_3D, "3D Visualization")}),
        Popup("Crystal", {Command(Cmd::Change_Cells, "Change Unit Cells"),
                          Command(Cmd::Dynamic_Cell, "Dynamic Change of Unit Cell"),
                          Command(Cmd::Change_Space_Group, "Change Space Group"),
                          Command(Cmd::Change_D_Min, "Change d_min"),
                          Command(Cmd::XYZ_Limits, "Setting Limits in XYZ"),
                          Command(Cmd::ED_Angles, "Change ED-planes angles"),
                          Command(Cmd::Tolerances, "Tolerances for Indexing")}),
        Popup("Calculations", {Command(Cmd::Determine_Cell, "Determine Unit Cell")}),
        Popup("Help", {Command(Cmd::About, "About Reciprocal Space Visualizer"),
                       Command(Cmd::Help_F1, "Reciprocal Space Visualizer Help\tF1")}),
    };
}

// Gives the bar for 2D or 3D work by its id. Any other id yields the main bar, which then carries
// Cmd::Main_Bar and not the id asked for.
LTCX_UI::Toolbar Visualiser_Toolbar(int id) {
    switch (id) {
        case Cmd::Bar_2D:
            return Bar(id, {{Cmd::View_A, "a*"},
                            {Cmd::View_B, "b*"},
                            {Cmd::View_C, "c*"},
                            {0, ""},
                            {Cmd::Zone_Axis, "View on User choice"},
                            {0, ""},
                            {Cmd::Up, "Up direction"},
                            {Cmd::Down, "Down direction"},
                            {0, ""},
                            {Cmd::Circles, "Active the resolution circles"},
                            {0, ""},
                            {Cmd::Observed, "Observed reflections"},
                            {Cmd::Absences, "Show the Systematic abscenses"},
                            {0, ""},
                            {Cmd::Plot_Cell, "Plot reciprocal cell"}});
        case Cmd::Bar_3D:
            return Bar(id, {{Cmd::Observed, "Observed reflections"},
                            {Cmd::Plot_Cell, "Plot reciprocal cell"},
                            {0, ""},
                            {Cmd::Rotate_XY, "Rotation on X or Y axis"},
                            {Cmd::Rotate_Z, "Rotation on Z axis"},
                            {0, ""},
                            {Cmd::Translate, "Traslation"},
                            {Cmd::New_Centre, "Locate new center"},
                            {0, ""},
                            {Cmd::Zoom, "Zoom"}});
        default:
            return Bar(Cmd::Main_Bar, {{Cmd::Open, "Open"},
                                       {Cmd::Close, "Close"},
                                       {0, ""},
                                       {Cmd::Edit_Input, "Edit input LCF file"},
                                       {0, ""},
                                       {Cmd::Print, "Print"},
                                       {0, ""},
                                       {Cmd::View_2D, "2D Visualization"},
                                       {Cmd::View_3D, "3D Visualization"},
                                       {0, ""},
                                       {Cmd::Help, "Help"},
                                       {0, ""},
                                       {Cmd::Exit, "Exit"}});
    }
}

void Open_Main_Window(Visualiser& v) {
    LTCX_UI::Main_Window_Spec spec;
    spec.title = "Reciprocal Space Visualizer Program";
    spec.menu = Visualiser_Menu();
    v.kit.Open_Main_Window(spec);
    v.kit.Show_Toolbar(Toolbar_Place::Top, Visualiser_Toolbar(Cmd::Main_Bar));
    using LTCX_UI::Status_Style;
    // Seven parts, addressed from 1: parts 1, 3 and 5 hold the captions set below, and the sunken
    // parts 2, 4 and 6 hold the cell, the space group and the indices. The two arrays run in
    // parallel, so a new part needs an entry in both.
    const std::array<int, 7> widths = {900, 5000, 720, 850, 290, 600, 0};
    const std::array<Status_Style, 7> styles = {Status_Style::Plain,  Status_Style::Sunken, Status_Style::Plain,
                                                Status_Style::Sunken, Status_Style::Plain,  Status_Style::Sunken,
                                                Status_Style::Plain};
    v.kit.Set_Status_Layout(widths, styles);
    v.kit.Set_Status_Text(1, "Cell Parameters:");
    v.kit.Set_Status_Text(3, "Space group:");
    v.kit.Set_Status_Text(5, "HKL:");
    // -1 means that no child window is open.
    v.view.Child_Window = -1;
}

// Runs the whole session: settings and command line are read before the window opens, and the
// settings are written once the loop has ended. The image is released before the kit closes, since
// the kit made it. The result is always 0.
int Visualiser_Main(Visualiser& v) {
    Read_Settings(v);
    Read_Command_Line(v);
    Open_Main_Window(v);
    Event_Loop(v);
    Write_Settings(v);
    Destroy_Plot_Bitmap(v);
    v.kit.Close();
    return 0;
}

// Puts the data and the view back to the state without a file. It touches no menu, toolbar or
// window and leaves v.files alone, so Close_Command sees to those itself.
void Reset_State(Visualiser& v) {
    Crystal_Data& c = v.crystal;
    c.Title.clear(), c.Laue_Text.clear(), c.Radiation_Text.clear();
    c.Atoms = Atom_List_Type{};
    c.Num_Cells = 0;
    c.Wavelength = 0, c.D_Min = 1.0f, c.D_Max = 50.0f;
    c.XYZ_Limits.fill(0);
    v.refl.Plane_Nodes = Refl_List_Type{};
    v.refl.Reflections = Refl_List_Type{};
    v.refl.Reflection_Count = 0;
    v.refl.Num_Observations = 0;
    v.refl.Node_Coords.clear();
    v.refl.Spot_List.clear();
    v.refl.Angle_List.clear();
    v.points = Point_Data{};
    for (auto& rec : v.axes.Cell_Axes) rec.fill(0);
    for (auto& rec : v.axes.Cell_Axes_View) rec.fill(0);
    v.axes.Axes_Inverse = Identity;
    v.axes.Max_Symbol_Size = 0;
    // -1 is the value that sends Open_Command to the 2D view, so it has to be in place before a
    // file is read.
    v.instrument.Geometry_Code = -1;
    v.instrument.Det_Sample_Dist = 0;
    View_State& s = v.view;
    s.Cell_Move_Flags = {true, true, true};
    s.Spot_Rotation = Identity, s.View_Rotation = Identity;
    s.Plane_Basis = {};
    s.Mode_2D = s.Mode_3D = s.ED_Dialog_Open = s.Cell_Dialog_Open = s.Angles_Loaded = s.Show_Absences =
        s.Show_Intensities = s.Drag_Active = s.Show_Cell = s.Show_Circles = false;
    v.view.ED_Loaded = false;
    s.Cell_Plot_Flags = {false, false, false};
    s.Mouse_Tool = {false, false, false, false};
    s.View_Direction = 0;
    s.Layer = {};
    s.Layer_Range = {};
    s.Pan_X = s.Pan_Y = 0;
    s.View_Scale = 1.0f, s.Zoom = 1.0f;
    s.Intensity_Mode = 0;
    // Only forgets the id and releases nothing. Whoever calls this with an image alive must call
    // Destroy_Plot_Bitmap first, as Close_Command does.
    s.Plot_Bitmap = 0;
}

void Refresh_Plane_View(Visualiser& v) {
    Generate_Plane_Nodes(v, v.view.Plane_Basis[0], v.view.Plane_Basis[1]);
    if (v.view.Input_Error) return;
    Fit_Plot_To_Window(v);
    Draw_Reciprocal_Plane(v);
}

// Recalculates the 3D points by the kind of data loaded: electron diffraction planes first, then
// angles, and the plain lattice if there is neither.
void Refresh_3D_View(Visualiser& v) {
    // Comes first because both spot routines below are handed the rotation that is set here.
    Set_Spot_Rotation(v);
    if (v.view.ED_Loaded)
        Generate_ED_Spots(v, &v.view.Spot_Rotation);
    else if (v.view.Angles_Loaded)
        Angles_To_Points(v, &v.view.Spot_Rotation);
    else
        Generate_Lattice_Nodes(v);
    Fit_Plot_To_Window(v);
    New_Plot_Bitmap(v);
    Draw_Lattice_3D(v);
}

// Writes the three lengths and three angles in fixed columns, 3 x 12 + 3 x 8 = 60 characters for
// ordinary values. snprintf cuts off anything beyond the 96-byte buffer.
void Show_Cell_Status(Visualiser& v, const Cell_Type& cell) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%12.4f%12.4f%12.4f%8.2f%8.2f%8.2f", cell.lengths[0], cell.lengths[1],
                  cell.lengths[2], cell.angles[0], cell.angles[1], cell.angles[2]);
    v.kit.Set_Status_Text(2, buf);
}

// Prefers the Hermann-Mauguin symbol, falls back to the Hall symbol if that is blank, and writes
// "Unknown" if both are.
void Show_Space_Group_Status(Visualiser& v, const Space_Group_Type& spg) {
    std::string text(LTCX_Text::Trimmed(spg.HM_Symbol));
    if (text.empty()) text = std::string(LTCX_Text::Trimmed(spg.Hall_Symbol));
    if (text.empty()) text = "Unknown";
    LTCX_Text::Adjust_Left(text);
    v.kit.Set_Status_Text(4, LTCX_Text::Trimmed(text));
}

void Show_HKL_Status(Visualiser& v, const Vec3<int>& hkl) {
    // Each index as written in five characters, left-adjusted, two blanks between.
    std::string text;
    for (int k = 0; k < 3; ++k) {
        if (k) text += "  ";
        std::string field = std::to_string(hkl[k]);
        // Pads but never cuts: 12 becomes "12" and three blanks, while an index of six characters
        // stays whole and shifts those after it.
        if (field.size() < 5) field.resize(5, ' ');
        text += field;
    }
    v.kit.Set_Status_Text(6, text);
}

void Show_About_Box(Visualiser& v) {
    LTCX_UI::Dialog_Template t;
    t.id = 122;
    t.caption = "About Reciprocal Space Visualizer";
    t.width = 200, t.height = 90;
    using LTCX_UI::Control_Kind;
    t.controls = {{1180, Control_Kind::Label, "", 10, 10, 180, 10},
                  {1181, Control_Kind::Label, "", 10, 25, 180, 10},
                  {1179, Control_Kind::Label, "", 10, 40, 180, 10},
                  {1, Control_Kind::Default_Push_Button, "OK", 75, 65, 50, 14}};
    // Cancelling counts as the OK button, so the wait ends in the same way for both.
    t.cancel_id = 1;
    if (!v.kit.Dialog_Load(t)) return;
    // The labels are created empty and filled between loading and showing, as the strings need a
    // loaded dialog to go to.
    v.kit.Dialog_Put_String(1180, "1.00");
    v.kit.Dialog_Put_String(1181, "December 2026");
    v.kit.Dialog_Put_String(1179, "The Korvel suite");
    v.kit.Dialog_Show();
    v.kit.Dialog_Wait();
    v.kit.Dialog_Unload();
}

// Searches for the unit cell and, if the dialog of the planes is open, writes the indices found
// into its grid. A failed search shows a message and leaves the grid as it was.
void Calculate_Cell_Button(Visualiser& v) {
    if (!Find_Cells(v)) {
        Show_Error(v, " Problem! The unit cell has not been determined! ");
        return;
    }
    if (!v.kit.Form_Select(112)) return;  // the dialog of the planes is not open
    auto three = [](const Vec3<int>& h) {
        char buf[16];
        // Three indices of up to four characters make 12, which leaves room in the buffer; (1, -1,
        // 0) gives "   1  -1   0".
        std::snprintf(buf, sizeof buf, "%4d%4d%4d", h[0], h[1], h[2]);
        return std::string(buf);
    };
    for (int i = 0; i < v.ed.Num_Planes; ++i) {
        const ED_Plane& p = v.ed.Planes[i];
        // Spot_01 counts from 1, so it is checked against 1 and Num_Points before it is used, less
        // one, as an index. The order of the tests matters. Planes whose spot is hidden are
        // skipped, but the others keep their own row i + 1.
        if (p.Spot_01 < 1 || p.Spot_01 > v.points.Num_Points || !v.points.Point_Visible[p.Spot_01 - 1]) continue;
        v.kit.Grid_Put_Text(1043, 5, i + 1, "(" + three(p.U1_HKL) + ")  (" + three(p.U2_HKL) + ")");
        v.kit.Grid_Put_Text(1043, 6, i + 1, "[" + three(v.ed.Zone_Axes[i]) + "]");
    }
}

// Asks for a file, reads it and sets up the view that suits the data. If the choice is cancelled
// or the reading fails, it returns before any menu, toolbar or view state is changed here.
void Open_Command(Visualiser& v) {
    if (!Select_Input_File(v)) return;
    Read_Input_File(v);
    if (v.view.Input_Error) return;
    View_State& s = v.view;
    v.files.Export_Base_Name = v.files.Job_Code;
    Enable(v, Cmd::Close, true);
    Enable(v, Cmd::Print, true);
    Enable(v, Cmd::View_3D, true);
    // A geometry code still at -1 leads to the 2D view of the plane along c*. Any other code leads
    // to the 3D view, with the 2D command disabled.
    if (v.instrument.Geometry_Code == -1) {
        Enable(v, Cmd::View_2D, true);
        Check(v, Cmd::View_2D, true);
        Check(v, Cmd::View_3D, false);
        v.kit.Show_Toolbar(Toolbar_Place::Bottom, Visualiser_Toolbar(Cmd::Bar_2D));
        Check(v, Cmd::View_C, true);
        Enable(v, Cmd::ED_Angles, false);
        Show_Cell_Status(v, v.crystal.Cells[0]);
        Show_Space_Group_Status(v, v.crystal.SpG);
        s.Mode_2D = true, s.Mode_3D = false;
        s.Plane_Basis = {Vec3f{1, 0, 0}, Vec3f{0, 1, 0}};
        s.View_Direction = 3;
        Generate_Plane_Nodes(v, s.Plane_Basis[0], s.Plane_Basis[1]);
        // Layer ranges and the fit are worked out from valid nodes only; the ticks and the drawing
        // below follow in either case.
        if (!s.Input_Error) {
            Set_Layer_Ranges(v);
            Fit_Plot_To_Window(v);
        }
        Intensities_On(v, true);
        Draw_Reciprocal_Plane(v);
        return;
    }
    Enable(v, Cmd::View_2D, false);
    Check(v, Cmd::View_2D, false);
    Check(v, Cmd::View_3D, true);
    s.Mode_2D = false, s.Mode_3D = true;
    v.kit.Show_Toolbar(Toolbar_Place::Bottom, Visualiser_Toolbar(Cmd::Bar_3D));
    Select_Mouse_Tool(v, 0);
    Show_Cell_Status(v, v.crystal.Cells[0]);
    Show_Space_Group_Status(v, v.crystal.SpG);
    // Electron diffraction data switch the intensities on directly, without the count of
    // reflections that Intensities_On asks for. Other data go through their measured angles.
    if (s.ED_Loaded) {
        Enable(v, Cmd::ED_Angles, true);
        s.Show_Intensities = true;
        Generate_ED_Spots(v);
    } else {
        Angles_To_Points(v);
    }
    Set_Cell_Axes(v);
    Fit_Plot_To_Window(v);
    New_Plot_Bitmap(v);
    Intensities_On(v, true);
    Draw_Lattice_3D(v);
}

// Goes back to the title screen. The names are cleared here because Reset_State does not touch
// them.
void Close_Command(Visualiser& v) {
    v.files.Input_File.clear();
    v.files.Export_Base_Name.clear();
    Enable(v, Cmd::Close, false);
    Enable(v, Cmd::Print, false);
    for (int id : {Cmd::View_2D, Cmd::View_3D}) {
        Check(v, id, false);
        Enable(v, id, false);
    }
    v.kit.Remove_Toolbar(Toolbar_Place::Bottom);
    for (int part : {2, 4, 6}) v.kit.Set_Status_Text(part, "");
    // Must come before Reset_State, which sets the image id to 0 and would lose the image.
    Destroy_Plot_Bitmap(v);
    Reset_Graphics(v);
    Reset_State(v);
    Draw_Title_Screen(v);
}

// Carries out one command from the menu or a toolbar. Where a dialog returns true it was
// cancelled, so the view is refreshed only on false.
void Menu_Command(Visualiser& v, int command) {
    View_State& s = v.view;
    // Cleared for each command, so that Event_Loop sees it set only straight after Exit.
    s.Exit_Requested = false;
    switch (command) {
        case Cmd::Open: Open_Command(v); break;
        case Cmd::Edit_Input: Edit_Input_File(v); break;
        case Cmd::Edit_Any: Edit_Any_File(v); break;
        case Cmd::Close: Close_Command(v); break;
        case Cmd::Print:
        case Cmd::PostScript:
        case Cmd::Metafile: Export_Command(v, command); break;
        case Cmd::Exit: s.Exit_Requested = true; break;
        case Cmd::View_A:
        case Cmd::View_B:
        case Cmd::View_C: View_Along(v, command); break;
        case Cmd::I_Obs:
        case Cmd::I_Calc:
        case Cmd::I_Diff:
            // The mode is 0 for observed, 1 for calculated and 2 for their difference; the loop
            // below leaves exactly one of the three ticked.
            s.Intensity_Mode = command == Cmd::I_Obs ? 0 : command == Cmd::I_Calc ? 1 : 2;
            for (int id : {Cmd::I_Obs, Cmd::I_Calc, Cmd::I_Diff}) Check(v, id, id == command);
            Draw_Reciprocal_Plane(v);
            break;
        case Cmd::Levels:
            if (!Dialog_Intensity_Levels(v)) Refresh_Active_View(v);
            break;
        case Cmd::Resolution_Circles: {
            const float before = v.crystal.D_Min;
            Dialog_Resolution_Circles(v);
            // The dialog may change D_Min. New nodes are made only for a change above 0.01: from
            // 1.0 to 1.2 they are, from 1.0 to 1.005 the plane is merely drawn again.
            if (std::abs(v.crystal.D_Min - before) > 0.01f) {
                Generate_Plane_Nodes(v, s.Plane_Basis[0], s.Plane_Basis[1]);
                if (s.Input_Error) break;
                Fit_Plot_To_Window(v);
            }
            Draw_Reciprocal_Plane(v);
            break;
        }
        case Cmd::Change_Cells:
            if (!Dialog_Unit_Cell(v)) Refresh_Active_View(v);
            break;
        case Cmd::Dynamic_Cell: Dialog_Dynamic_Cell(v); break;
        case Cmd::Change_Space_Group:
            if (!Dialog_Space_Group(v)) Refresh_Active_View(v);
            break;
        case Cmd::Change_D_Min: {
            const bool cancelled = Dialog_Resolution(v);
            // Runs after a cancelled dialog too, so the axes return to scale 1 either way; only
            // the refresh depends on the answer.
            Undo_3D_Zoom(v);
            if (!cancelled) Refresh_Active_View(v);
            break;
        }
        case Cmd::XYZ_Limits: {
            const bool cancelled = Dialog_XYZ_Limits(v);
            Undo_3D_Zoom(v);
            if (!cancelled) Refresh_Active_View(v);
            break;
        }
        case Cmd::ED_Angles: Dialog_ED_Angles(v); break;  // open while it is served
        case Cmd::Tolerances:
            if (!Dialog_Tolerances(v)) Refresh_Active_View(v);
            break;
        case Cmd::Determine_Cell: Find_Cells(v); break;
        case Cmd::About: Show_About_Box(v); break;
        case Cmd::Zone_Axis: Zone_Axis_View(v); break;
        case Cmd::Up: Step_Layer(v, +1); break;
        case Cmd::Down: Step_Layer(v, -1); break;
        case Cmd::Observed:
            s.Show_Intensities = Toggle(v, Cmd::Observed);
            Redraw_Active_View(v);
            break;
        case Cmd::Absences:
            s.Show_Absences = Toggle(v, Cmd::Absences);
            Draw_Reciprocal_Plane(v);
            break;
        case Cmd::Circles:
            s.Show_Circles = Toggle(v, Cmd::Circles);
            Draw_Reciprocal_Plane(v);
            break;
        case Cmd::Plot_Cell:
            s.Show_Cell = Toggle(v, Cmd::Plot_Cell);
            if (s.Mode_3D) {
                // In 3D the cell has a settings dialog that stays open beside the window, so the
                // plot flag, the dialog flag and the tick move together.
                s.Cell_Plot_Flags[0] = s.Cell_Dialog_Open = s.Show_Cell;
                if (s.Show_Cell)
                    Dialog_Cells_Settings(v);
                else
                    Close_Live_Dialog(v, 106);  // unticked: its dialog goes
            }
            Redraw_Active_View(v);
            break;
        case Cmd::View_2D: Switch_To_2D(v); break;
        case Cmd::View_3D: Switch_To_3D(v); break;
        case Cmd::Rotate_XY:
        case Cmd::Rotate_Z:
        case Cmd::Translate:
        case Cmd::Zoom:
            // Choosing the current tool again does nothing, so one of the four always stays
            // selected.
            if (!v.kit.Menu_Check(command))
                Select_Mouse_Tool(v, command == Cmd::Rotate_XY ? 0 : command == Cmd::Rotate_Z ? 1
                                                                  : command == Cmd::Translate ? 2 : 3);
            break;
        case Cmd::New_Centre:
            // Not a lasting tool of its own: it takes the shift back to zero and leaves rotation
            // about X or Y selected.
            Select_Mouse_Tool(v, 0);
            s.Pan_X = s.Pan_Y = 0;
            Draw_Lattice_3D(v);
            break;
        default:  // List Reflections, the help commands: nothing
            break;
    }
}

// Serves the main window and the open dialogs from one queue until Exit is chosen or the main
// window is closed. It starts from a cleared state with the file commands disabled, and both ways
// out go through leave.
void Event_Loop(Visualiser& v) {
    using LTCX_UI::Message_Type;
    using LTCX_UI::Mouse_Button;
    View_State& s = v.view;
    s.Exit_Requested = false;
    Reset_State(v);
    // The second flag is off here and is switched on between a press that starts a drag and the
    // release.
    v.kit.Report_Mouse(true, false, true);
    v.kit.Form_Report_Changes(true, false);
    Reset_Graphics(v);
    Draw_Title_Screen(v);
    for (int id : {Cmd::Close, Cmd::Print, Cmd::View_2D, Cmd::View_3D}) Enable(v, id, false);
    s.Drag_Active = false;
    // The dialogs left open beside the window end with it.
    auto leave = [&v] {
        for (int id : {106, 112, 115}) Close_Live_Dialog(v, id);
        v.kit.Report_Mouse(false, false, false);
        v.kit.Form_Report_Changes(false, false);
    };
    for (;;) {
        const LTCX_UI::Any_Message any = v.kit.Wait_Any_Message(LTCX_UI::Wait_Forever);
        // Messages of dialogs that stay open beside the window come through the same wait and are
        // passed on, so neither side blocks the other.
        if (any.source == LTCX_UI::Any_Source::Form) {
            Live_Dialog_Message(v, any.form);
            continue;
        }
        if (any.source != LTCX_UI::Any_Source::Window) continue;
        const LTCX_UI::Message& m = any.window;
        switch (m.type) {
            case Message_Type::Menu_Command:
                Menu_Command(v, m.command);
                if (s.Exit_Requested) {
                    leave();
                    return;
                }
                break;
            case Message_Type::Mouse_Down:
                // The right button drags in 3D only; in 2D it asks for the data of a node. A 2D
                // drag must also begin in the child window, so a press in the main window just
                // selects.
                if (m.button == Mouse_Button::Left || (m.button == Mouse_Button::Right && s.Mode_3D)) {
                    if (s.Mode_3D || (s.Mode_2D && m.window == s.Child_Window)) {
                        v.kit.Report_Mouse(true, true, true);
                        s.Drag_Active = true;
                        s.Drag_Start = Drag_Point(v, m);
                        s.Drag_Code = Drag_Code(m);
                    }
                }
                if (m.button == Mouse_Button::Left && s.Mode_2D) {
                    const LTCX_UI::Point p = v.kit.Graphics_To_Plot(m.x, m.y);
                    // Cleared before the search, so a click on empty ground leaves (0, 0, 0)
                    // selected.
                    s.Selected_HKL = {0, 0, 0};
                    for (int j = 0; j < v.refl.Plane_Nodes.NRef; ++j) {
                        const Vec3f& c = v.refl.Node_Coords[j];
                        // Node coordinates are unscaled, hence the factor Zoom. A node at (10, 20)
                        // with Zoom 2 is looked for at (20, 40): a click at (23, 38) hits it, one
                        // at (26, 40) misses. The first node within 5 units both ways wins.
                        // Node_Coords must run parallel to Plane_Nodes.Ref.
                        if (std::abs(c[0] * s.Zoom - float(p.x)) <= 5 && std::abs(c[1] * s.Zoom - float(p.y)) <= 5) {
                            s.Selected_HKL = v.refl.Plane_Nodes.Ref[j].H;
                            if (s.View_Direction >= 1 && s.View_Direction <= 3)
                                s.Selected_HKL[s.View_Direction - 1] = s.Layer[s.View_Direction - 1];
                            break;
                        }
                    }
                } else if (m.button == Mouse_Button::Right && s.Mode_2D) {
                    // Shows the node chosen by the last left click; the position of the right
                    // click is not used.
                    Plot_Node_Data(v, s.Selected_HKL, 0);
                }
                break;
            case Message_Type::Mouse_Up:
                if (s.Mode_3D || (s.Mode_2D && m.window == s.Child_Window)) {
                    v.kit.Report_Mouse(true, false, true);
                    s.Drag_Active = false;
                }
                break;
            case Message_Type::Mouse_Move: Mouse_Move(v, m); break;
            case Message_Type::Expose:
                // The plane is drawn again, while the 3D view is copied from its stored image,
                // which spares the calculation.
                if (s.Mode_2D)
                    Draw_Reciprocal_Plane(v);
                else if (s.Mode_3D)
                    v.kit.Copy_Image(s.Plot_Bitmap, LTCX_UI::Main_Window);
                else
                    Draw_Title_Screen(v);
                break;
            case Message_Type::Resize:
                if (s.Mode_2D) {
                    Fit_Plot_To_Window(v);
                    Draw_Reciprocal_Plane(v);
                } else if (s.Mode_3D) {
                    // The stored image has the old window size, so a new one is needed before the
                    // lattice is drawn.
                    New_Plot_Bitmap(v);
                    Draw_Lattice_3D(v);
                } else {
                    Draw_Title_Screen(v);
                }
                break;
            case Message_Type::Close_Request:
                // The child and the message window are closed singly and the loop goes on; only
                // the main window ends it. Child_Window returns to -1 so that later mouse messages
                // no longer match it.
                if (m.window != LTCX_UI::Main_Window && m.window == s.Child_Window) {
                    v.kit.Close_Child_Window(s.Child_Window);
                    s.Child_Window = -1;
                } else if (m.window != LTCX_UI::Main_Window && v.windows.Info_Window_Handle > 0 &&
                           m.window == v.windows.Info_Window_Handle) {
                    LTCX_Message_Windows::Close_Info_Window(v.kit, v.windows);
                } else if (m.window == LTCX_UI::Main_Window) {
                    leave();
                    return;
                }  // a window of the kit's own (an editor) closes by itself
                break;
        }
    }
}

// Entry for a caller that brings its own kit. The arguments are taken as they are, without a
// program name in front and without the option checks made in main, and are copied into the
// visualiser.
int ORVANE_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args) {
    Visualiser v(kit);
    v.command_line.assign(args.begin(), args.end());
    return Visualiser_Main(v);
}

}  // namespace Orvane

// The 3D model window: the surface model of the grid drawn by the shared
// rasteriser into a child window, turned by dragging and by the animation
// timer, moved nearer and farther by the wheel, lit, scaled, smoothed,
// coloured, saved as a model file and printed; its commands come from its
// own menu bar.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/process.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/plot/model3d.hpp"
#include "math/string_utilities.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Message_Type;

// Start_Timer, Stop_Timer and the test on the Timer message's value1 in Model3D_Main all use this
// number, so a tick of another timer does not turn the model.
constexpr int Anim_Timer = 1;

// Sets the whole menu anew, with the check mark taken from Render_Method, which must therefore be
// stored before the call. Items 40051 and 40055 are disabled after every Set_Child_Menu, since
// Model3D_Menu itself builds them like the others.
void Show_Model3D_Menu(Kit& kit, const S_State& s) {
    const LTCX_UI::Window_Id w = s.model3d.Model3D_Window;
    kit.Set_Child_Menu(w, Model3D_Menu(s.model3d.Render_Method));
    kit.Set_Child_Button_Enabled(w, 40051, false);
    kit.Set_Child_Button_Enabled(w, 40055, false);
}

// Turns m.Model into the list that Render draws. A list that still exists is filled again under
// the same number; a new one is made the first time or when the kit no longer knows the old one. A
// change of the model or of the method is not seen until it has passed through here.
void Compile(Kit& kit, S_State& s) {
    Model3D_State& m = s.model3d;
    if (m.List == 0 || !kit.Model().Exists(m.List)) m.List = kit.New_Model_List();
    LTCX_UI::Compile_Surface_Model(kit, m.Model, Kit_Render_Method(m.Render_Method), m.List);
}

// For changes that go into the model itself: scale, colours or the filtered grid. Nothing is drawn
// here; the command loop calls Redraw_Model3D afterwards.
void Rebuild(Kit& kit, S_State& s) {
    Build_Surface_Model(s);
    Compile(kit, s);
}

// The render method chosen, named in status part 2.
void Check_Method(Kit& kit, S_State& s, int method) {
    // `method` indexes `names` without a check, so it must be 0 to 5. It is stored before the menu
    // and the list are made because both read it back from the state.
    Model3D_State& m = s.model3d;
    m.Render_Method = method;
    Show_Model3D_Menu(kit, s);
    static constexpr const char* names[] = {"Wireframe", "Wireframe / Hidden lines", "Solid / unlit",
                                            "Lit / Flat shading", "Lit / Gouraud shading", "Lit / Phong shading"};
    kit.Set_Child_Status_Text(m.Model3D_Window, 2, names[method]);
    Compile(kit, s);
}

// The view into the target selected, at its pixel size.
void Render(Kit& kit, S_State& s, LTCX_UI::Pixel_Size size) {
    // Draws into whatever window or image was selected last, so callers select first:
    // Redraw_Model3D the window, Print_Model its image. `size` must be that target's size in
    // pixels. The render method is passed here as well as in Compile, and both take it from
    // m.Render_Method, so list and view agree.
    Model3D_State& m = s.model3d;
    const LTCX_UI::View_3D v = LTCX_UI::Observer_View(
        m.View_Position, {0, 0, 0}, m.Light_Position, 2.2, size.width, size.height, Kit_Render_Method(m.Render_Method),
        {192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1});
    kit.Draw_Model_View(m.List, v);
}

void Status_Angles(Kit& kit, S_State& s) {
    const Model3D_State& m = s.model3d;
    kit.Set_Child_Status_Text(m.Model3D_Window, 3, " Rotation : " + Trim(LTCX_Format::Fmt_F(m.View_Rotation, 8, 2)));
    kit.Set_Child_Status_Text(m.Model3D_Window, 4, " Elevation : " + Trim(LTCX_Format::Fmt_F(m.View_Elevation, 8, 2)));
}

// `colour` is changed only when the choice is confirmed; on false the caller can skip rebuilding
// the model.
bool Choose_Colour(Kit& kit, long& colour) {
    const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(colour));
    if (!c.confirmed) return false;
    colour = LTCX_UI::RGB_Number(c.colour);
    return true;
}

// The model file: the name's last extension replaced by w3d.
std::string W3D_Name(std::string name) {
    // Save_Model calls this only for a name that is not blank; a blank one would otherwise become
    // the bare extension.
    name = Trim(name);
    return LTCX_String_Utilities::Without_Extension(name) + ".w3d";
}

void Save_Model(Kit& kit, S_State& s) {
    Model3D_State& m = s.model3d;
    LTCX_UI::Message_Box box;
    box.caption = "Information";
    box.text =
        "This option saves the image to the disk as a file with extension .w3d. The file can be visualized with "
        "the utility: 3DView. From 3Dview you can change the orientation and save the image in various formats";
    box.icon = LTCX_UI::Icon::Information;
    kit.Show_Message_Box(box);
    LTCX_UI::File_Request r;
    r.title = "Save 3D model file";
    r.filter = "Winteracter 3D model files|*.w3d|";
    r.initial_name = m.W3D_File;
    std::string chosen;
    // Two names come out of this: `chosen` keeps the text as the user gave it, while the returned
    // path carries the w3d extension. A blank answer is returned as empty instead of being given
    // an extension.
    const std::string path = LTCX_UI::Choose_Save_Name(kit, r, r.title, [&](const std::string& p) {
        chosen = p;
        return Trim(p).empty() ? std::string() : W3D_Name(p);
    });
    if (path.empty()) return;
    // Kept before the question about replacing, so the next save proposes this name even when the
    // user answers No now.
    m.W3D_File = chosen;
    if (!May_Replace(kit, path, "Save 3D model file")) return;
    // The model is written to memory first, and the file is opened only once the full text is
    // there.
    std::ostringstream text;
    LTCX_UI::Write_Surface_Model(text, m.Model);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) out.Stream() << text.str();
    // Commit is tried only when the file is still good, and one message covers a failed opening, a
    // failed write and a failed commit.
    if (!out || !out.Commit())
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, " => The model cannot be written to " + out.Path_And_Reason());
}

// The model with the program's footer into a PostScript or PDF page.
void Print_Model(Kit& kit, S_State& s) {
    // The same three tags as in Print_Graph are accepted; with another one no file name is asked
    // for.
    const std::string& os = s.config.OS_Tag;
    if (os != "LINU" && os != "MACO" && os != "WIND") {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Error detecting the Operating System");
        return;
    }
    LTCX_UI::File_Request r;
    r.title = "Print";
    r.filter = "PostScript|*.ps|PDF|*.pdf|";
    r.initial_name = "filename.ps";
    const std::string name = LTCX_UI::Choose_Save_Name(kit, r, r.title, [&](const std::string& p) {
        const std::string n = Trim(p);
        if (n.empty()) LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Incorrect Filename ");
        return n;
    });
    if (name.empty()) return;
    if (!May_Replace(kit, name, "Print")) return;
    Model3D_State& m = s.model3d;
    const LTCX_UI::Pixel_Size size{800, 600};
    // The image is made at the first print and kept in the state for later ones. That works
    // because `size` is constant; a size that varied would need a new image.
    if (m.Image == 0) m.Image = kit.Create_Image(size);
    // Render and the footer both draw into the selected target, so the image is selected before
    // them and the model window again at the end. The footer comes after the model so that it lies
    // on top. The list is not compiled again: the page shows the model as last compiled for the
    // window.
    kit.Select_Image(m.Image);
    Render(kit, s, size);
    Draw_Program_Banner(kit, s);
    if (!kit.Save_Hard_Copy(m.Image, name))
        LTCX_Message_Windows::Show_Error_Message(
            kit, s.messages, " => The picture cannot be written to " + name + ": " + Trim(LTCX_UI::ERR_UI_Mess));
    kit.Select_Window(m.Model3D_Window);
}

// The scale dialog: three factors 0.2 to 5.0.
void Scale_Dialog(Kit& kit, S_State& s) {
    Model3D_State& m = s.model3d;
    LTCX_UI::Dialog_Template t;
    t.id = 131;
    t.caption = "Scaling model 3D";
    using K = LTCX_UI::Control_Kind;
    t.controls = {{1308, K::Edit_Field, "X Axis (Right/Left)"}, {1309, K::Edit_Field, "Y Axis (Up/Down)"},
                  {1310, K::Edit_Field, "Z Axis (Front/Back)"}, {1, K::Push_Button, "OK"},
                  {2, K::Push_Button, "Cancel"}};
    if (!kit.Dialog_Load(t)) return;
    // F4.2 gives four characters with two decimals, such as 0.20 or 5.00, which covers the range
    // accepted below.
    kit.Dialog_Put_Real(1308, m.Scale_X, "(F4.2)");
    kit.Dialog_Put_Real(1309, m.Scale_Y, "(F4.2)");
    kit.Dialog_Put_Real(1310, m.Scale_Z, "(F4.2)");
    kit.Dialog_Show();
    const int button = kit.Dialog_Wait();
    double x = 0, y = 0, z = 0;
    // The fields are read before Dialog_Unload, while the dialog still holds them. `read` is true
    // only if all three are numbers the kit could take.
    const bool read = kit.Dialog_Get_Real(1308, x) && kit.Dialog_Get_Real(1309, y) && kit.Dialog_Get_Real(1310, z);
    kit.Dialog_Unload();
    // Cancel is tested before the values, so leaving with a half-typed field raises no error
    // message.
    if (button != 1) return;
    // Both limits are included. A value that is not a number fails both comparisons and is refused
    // with the rest.
    auto ok = [](double v) { return v >= 0.2 && v <= 5.0; };
    if (!read || !ok(x) || !ok(y) || !ok(z)) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Invalid value. Try again.");
        return;
    }
    // The factors are taken together or not at all. They multiply the model's basic size in
    // Build_Surface_Model: an X factor of 2 makes the surface 3 * 2 = 6 wide, centred on the
    // origin as before.
    m.Scale_X = x, m.Scale_Y = y, m.Scale_Z = z;
    Rebuild(kit, s);
}

void Info_Dialog(Kit& kit, S_State& s) {
    const Model3D_State& m = s.model3d;
    LTCX_UI::Dialog_Template t;
    t.id = 132;
    t.caption = "Info model";
    using K = LTCX_UI::Control_Kind;
    t.controls = {{1246, K::Edit_Field, "Vertices :"}, {1261, K::Edit_Field, "Facets :"},
                  {1312, K::Edit_Field, "Max. Vertices :"}, {1313, K::Edit_Field, "Max. Facets :"},
                  {1, K::Push_Button, "OK"}};
    if (!kit.Dialog_Load(t)) return;
    // The counts describe the model as built, after a large grid has been joined into blocks. A
    // model of 160 by 100 nodes has 16000 vertices and 159 * 99 = 15741 facets, in a store for
    // 48000 and 144000.
    kit.Dialog_Put_Integer(1246, int(m.Model.vertices.size()));
    kit.Dialog_Put_Integer(1261, int(m.Model.facets.size()));
    kit.Dialog_Put_Integer(1312, m.Model.max_vertices);
    kit.Dialog_Put_Integer(1313, m.Model.max_facets);
    kit.Dialog_Show();
    kit.Dialog_Wait();
    kit.Dialog_Unload();
}

// The model seen from above (left) and from the side (right), with the
// observer or the light on its circles; into the dialog's picture control.
void Draw_Diagram(Kit& kit, S_State& s, bool view, const std::filesystem::path& folder) {
    // Shared by both position dialogs; `view` picks the form, its three coordinate fields, the
    // colours and the angles. The position shown is the stored one, so Set_View_Position or
    // Set_Light_Position must have run after the last change of an angle.
    Model3D_State& m = s.model3d;
    const int form = view ? 123 : 130;
    const int fields[3] = {view ? 1268 : 1271, view ? 1269 : 1272, view ? 1270 : 1293};
    const LTCX_UI::Vec3d& p = view ? m.View_Position : m.Light_Position;
    kit.Form_Select(form);
    for (int k = 0; k < 3; ++k) kit.Form_Put_Text(fields[k], Trim(LTCX_Format::Fmt_F(p[std::size_t(k)], 8, 2)));
    if (view) Status_Angles(kit, s);
    // One image serves both dialogs and is kept between calls; it is cleared below before each
    // drawing, so nothing of the previous diagram remains.
    if (m.Diagram == 0) m.Diagram = kit.Create_Image({300, 100});
    kit.Select_Image(m.Diagram);
    kit.Set_Area(0, 0, 1, 1);
    // Units and plot units are both set to the image's 300 by 100 pixels, so lines, text and discs
    // can use the same coordinates.
    kit.Set_Units(0, 0, 300, 100);
    kit.Set_Plot_Area(0, 300, 0, 100);
    kit.Set_Plot_Units(0, 300, 0, 100);
    kit.Clear_To_Colour(view ? LTCX_UI::Colour{194, 162, 156} : LTCX_UI::Colour{100, 162, 80});
    kit.Set_Colour({0, 0, 0});
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    kit.Rectangle(0, 0, 150, 100);
    kit.Rectangle(150, 0, 300, 100);
    kit.Line(75, 5, 75, 95);
    kit.Line(20, 50, 130, 50);
    kit.Set_Text_Size(12, 16);
    kit.Text(135, 60, "+X");
    kit.Text(100, 10, "+Z");
    kit.Text(205, 90, "+Y");
    kit.Text(205, 10, "-Y");
    // The full circle on the left, the half from 270 through 180 degrees
    // on the right, as short chords.
    const double deg = std::acos(-1.0) / 180;
    // Each arc is made of 72 chords at radius 40. For the full circle that is 5 degrees a chord,
    // which leaves the true circle by less than 0.04 of a pixel.
    auto arc = [&](double cx, double cy, double from, double to) {
        const int n = 72;
        for (int k = 0; k < n; ++k) {
            const double a0 = (from + (to - from) * k / n) * deg, a1 = (from + (to - from) * (k + 1) / n) * deg;
            kit.Line(cx + 40 * std::cos(a0), cy + 40 * std::sin(a0), cx + 40 * std::cos(a1), cy + 40 * std::sin(a1));
        }
    };
    arc(75, 50, 0, 360);
    arc(225, 50, 270, 180);
    // The outline is drawn after the filled rectangle, which would otherwise cover it.
    auto box = [&](double x1, double y1, double x2, double y2) {
        kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
        kit.Set_Colour_RGB(m.Model_Colour);
        kit.Rectangle(x1, y1, x2, y2);
        kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
        kit.Set_Colour({0, 0, 255});
        kit.Rectangle(x1, y1, x2, y2);
    };
    box(69, 46, 81, 54);
    box(219, 46, 231, 54);
    const double rotation = (view ? m.View_Rotation : m.Light_Rotation) * deg;
    const double elevation = (view ? m.View_Elevation : m.Light_Elevation) * deg;
    auto disc = [&](double x, double y) {
        kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
        kit.Set_Colour(view ? LTCX_UI::Colour{50, 50, 255} : LTCX_UI::Colour{220, 220, 220});
        kit.Plot_Disc(x, y, 5, 1);
        kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
        kit.Set_Colour({0, 0, 255});
        kit.Plot_Disc(x, y, 5, 1);
    };
    // Rotation 0 puts the disc at (75, 10), on the +Z side, and 90 degrees at (115, 50), on the +X
    // side. The opening rotation of -45 gives about (46.7, 21.7).
    disc(75 + 40 * std::sin(rotation), 50 - 40 * std::cos(rotation));
    // Elevation 0 lies level with the model at (265, 50), and positive angles go up towards +Y:
    // 22.5 degrees gives about (262, 65.3).
    disc(225 + 40 * std::cos(elevation), 50 + 40 * std::sin(elevation));
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    // Handed to the dialog through a file of the dialog's own folder.
    const std::string file = (folder / "diagram.png").string();
    kit.Form_Select(form);
    // With an empty folder the test stops before Save_Image, so no file is written and the
    // dialog's picture is left alone. Otherwise the same file name is written again at each move
    // and handed to the control anew.
    if (!folder.empty() && kit.Save_Image(m.Diagram, file)) kit.Form_Picture(view ? 1311 : 1045, file);
    // The diagram image was the drawing target until here; later drawing is meant for the model
    // window.
    kit.Select_Window(m.Model3D_Window);
}

// The observer's (123) or the light's (130) trackbars: each move changes
// its own value only, the position is shown and the model redrawn.
void Position_Dialog(Kit& kit, S_State& s, bool view) {
    Model3D_State& m = s.model3d;
    using K = LTCX_UI::Form_Control_Kind;
    auto ctl = [](int id, K kind, std::string text, int x, int y) {
        return Form_Ctl(id, kind, std::move(text), x, y, kind == K::Trackbar ? 120 : 50, 12);
    };
    const int form = view ? 123 : 130;
    const int elevation = view ? 1263 : 1258, rotation = view ? 1265 : 1259, distance = 1262;
    const int fields[3] = {view ? 1268 : 1271, view ? 1269 : 1272, view ? 1270 : 1293};
    LTCX_UI::Form_Template t;
    t.id = form;
    t.caption = view ? "Spectrel-X 3D Obs. Control" : "Spectrel-X 3D Light Control";
    t.controls = {ctl(0, K::Label, "Ang. Elevation", 5, 5), ctl(elevation, K::Trackbar, "", 60, 5),
                  ctl(0, K::Label, "Ang. Rotation", 5, 22), ctl(rotation, K::Trackbar, "", 60, 22)};
    if (view) t.controls.push_back(ctl(0, K::Label, "Distance", 5, 39)), t.controls.push_back(ctl(distance, K::Trackbar, "", 60, 39));
    for (int k = 0; k < 3; ++k) t.controls.push_back(ctl(fields[k], K::Label, "", 5 + 55 * k, 60));
    t.controls.push_back(Form_Ctl(view ? 1311 : 1045, K::Picture, "", 190, 5, 150, 50));
    t.controls.push_back(ctl(1257, K::Push_Button, view ? "Close Obs. Control" : "Close Light Control", 60, 80));
    kit.Form_Load(t);
    // Whole degrees up to 89 stay inside the 89.9 limit that dragging keeps to.
    kit.Form_Integer_Range(elevation, -89, 89);
    kit.Form_Integer_Range(rotation, -180, 180);
    // The trackbars hold whole numbers, so the cast drops the fraction: an elevation of 22.5
    // stands at 22. The state keeps 22.5 until that trackbar itself is moved.
    kit.Form_Put_Integer(elevation, int(view ? m.View_Elevation : m.Light_Elevation));
    kit.Form_Put_Integer(rotation, int(view ? m.View_Rotation : m.Light_Rotation));
    if (view) {
        kit.Form_Integer_Range(distance, 2, 30);
        kit.Form_Put_Integer(distance, int(m.View_Distance));
    }
    // The diagram's picture goes through a folder of the dialog's own in the
    // temporary folder (a name there that could be guessed, another user
    // could have linked elsewhere), removed with it when the dialog closes.
    const LTCX_Files::Scratch_Folder pictures("spectrel2006_diagram");
    // The position is worked out from the angles first, because the diagram prints it. The first
    // call comes before Form_Show, so the dialog appears already filled in.
    auto show = [&] {
        if (view) Set_View_Position(s);
        else Set_Light_Position(s);
        if (view) Draw_View_Diagram(kit, s, pictures.Path());
        else Draw_Light_Diagram(kit, s, pictures.Path());
    };
    show();
    kit.Form_Report_Changes(true, false);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        // This loop takes the messages itself while the dialog is open. Animation_Step is called
        // from the loop of Model3D_Main, so a running animation stands still until the dialog
        // closes; timer messages received here are passed over further down.
        const LTCX_UI::Form_Message msg = kit.Wait_Form_Message();
        // A form shown beside the main window (the HKL dialog) waits meanwhile.
        if (msg.form != form && msg.kind != LTCX_UI::Form_Message_Kind::Timer) continue;
        if (msg.kind == LTCX_UI::Form_Message_Kind::Close_Request) break;
        if (msg.kind == LTCX_UI::Form_Message_Kind::Push_Button && (msg.value1 == 2 || msg.value1 == 1257)) break;
        // A change counts only when value1 and value2 name the same field; a message naming two
        // different fields is ignored.
        if (msg.kind != LTCX_UI::Form_Message_Kind::Field_Changed || msg.value1 != msg.value2) continue;
        kit.Form_Select(form);
        int v = 0;
        if (!kit.Form_Get_Integer(msg.value1, v)) continue;
        // The conditional yields the state's own field, observer's or light's, and the assignment
        // goes into it.
        if (msg.value1 == elevation) (view ? m.View_Elevation : m.Light_Elevation) = std::clamp(double(v), -89.9, 89.9);
        else if (msg.value1 == rotation) (view ? m.View_Rotation : m.Light_Rotation) = v;
        else if (view && msg.value1 == distance) m.View_Distance = v;
        else continue;
        // show() updates the position that Redraw_Model3D then draws from; in the other order the
        // window would lag one move behind the trackbar.
        show();
        Redraw_Model3D(kit, s);
    }
    kit.Form_Select(form);
    kit.Form_Unload();
}

void Restore_Main_Plot(Kit& kit, S_State& s) {
    // The modes single, calculation and none need no call of their own and go straight to
    // Plot_Graph. An unknown mode is reported as a fault, and the plot is still drawn.
    const std::string mode = s.plot.Plot_Mode;
    if (mode == "multi") Set_Mode_Multi(kit, s);
    else if (mode == "multi_log") Set_Mode_Multi(kit, s, true);
    else if (mode == "graph2dcontour" || mode == "graph_2dcontour") Set_Mode_Graph2DContour(kit, s);
    else if (mode == "graph2dcontour_log") Set_Mode_Graph2DContour_Log(kit, s);
    else if (mode == "graph3d") Set_Mode_Graph3D(kit, s);
    else if (mode == "graph3dsurf") Set_Mode_Graph3DSurf(kit, s);
    else if (mode != "single" && mode != "calculation" && mode != "none")
        Report_Fault(kit, s, "Fault: /spxg_3dmodel/Model3D_Main/019");
    Plot_Graph(kit, s);
}

}  // namespace

LTCX_UI::Menu Model3D_Menu(int method) {
    using LTCX_UI::Command;
    using LTCX_UI::Popup;
    using LTCX_UI::Separator;
    // Command numbers are 40050 plus the method, which Model3D_Main subtracts again: 40054 is
    // method 4, Gouraud. For a method from 0 to 5 exactly one item gets the check mark.
    auto render = [method](int k, const char* text) { return Command(40050 + k, text, method == k); };
    return {
        Popup("File", {Command(40032, "Save as..."), Command(40223, "Save as W3D file"), Separator(),
                       Command(40039, "Print...(low quality)"), Separator(), Command(40041, "Exit 3D OpenGL Model")}),
        Popup("Render", {render(0, "Wireframe"), render(1, "Wireframe / Hidden lines"), render(2, "Solid / unlit"),
                         render(3, "Lit / Flat shading"), render(4, "Lit / Gouraud shading"),
                         render(5, "Lit / Phong shading")}),
        Popup("Options", {Command(40046, "Light position"), Command(40047, "View position"),
                          Command(40062, "Scale factor"), Command(40061, "LowPass Filter"), Separator(),
                          Command(40063, "Color of model material"), Command(40048, "Color of edge lines")}),
        Popup("Animation", {Popup("Play", {Command(40040, "High"), Command(40060, "Medium"), Command(40071, "Low")}),
                            Command(40073, "Clockwise"), Command(40074, "Anti Clockwise"), Separator(),
                            Command(40059, "Stop")}),
        Popup("Help", {Command(40065, "Spectrel-2006 Web Site"), Command(40078, "Info model"), Separator(),
                       Command(40066, "About...")})};
}

void Draw_View_Diagram(Kit& kit, S_State& s, const std::filesystem::path& folder) { Draw_Diagram(kit, s, true, folder); }
void Draw_Light_Diagram(Kit& kit, S_State& s, const std::filesystem::path& folder) {
    Draw_Diagram(kit, s, false, folder);
}

// Draws the list as last compiled. The size is asked for at every call, so the picture follows a
// resized window, and the window is selected first because dialogs and printing may have left
// another target.
void Redraw_Model3D(Kit& kit, S_State& s) {
    Model3D_State& m = s.model3d;
    kit.Select_Window(m.Model3D_Window);
    Render(kit, s, kit.Window_Size(m.Model3D_Window));
}

// Runs the model window with a message loop of its own and returns only when the window is closed.
// Angles, distances and positions live in s.model3d, where the dialogs, dragging and the timer all
// change them; each change is followed by a redraw.
void Model3D_Main(Kit& kit, S_State& s) {
    Model3D_State& m = s.model3d;
    const std::string title = Trim(s.config.Prog_Name) + " " + Trim(s.config.Prog_Version);
    m.Model3D_Window = kit.Open_Child_Window({title, 800, 600, 0, 0});
    // Without a window the state and the main plot are left as they were.
    if (m.Model3D_Window == LTCX_UI::No_Window) return;
    const int widths[] = {450, 150, 150, 150, 0};
    kit.Set_Child_Status_Parts(m.Model3D_Window, widths);
    kit.Set_Child_Status_Text(m.Model3D_Window, 5, "Model 3D");
    // Reset on every opening; the colours and the step stay from the last.
    m.Light_Elevation = 45, m.Light_Rotation = 0, m.Light_Distance = 12;
    m.View_Elevation = 22.5, m.View_Rotation = -45, m.View_Distance = 20;
    m.Scale_X = m.Scale_Y = m.Scale_Z = 1;
    m.Dragging = m.Animating = false;
    Set_View_Position(s);
    Set_Light_Position(s);
    // The filter works on s.grid itself, not on a copy, so smoothing adds up: each use of command
    // 40061 filters the already filtered grid once more.
    LowPass_Grid(s);
    // The model must be built before Check_Method, which compiles it, and compiled before the
    // first redraw.
    Build_Surface_Model(s);
    Check_Method(kit, s, 4);
    Redraw_Model3D(kit, s);
    bool open = true;
    while (open) {
        const LTCX_UI::Any_Message any = kit.Wait_Any_Message(LTCX_UI::Wait_Forever);
        if (any.source == LTCX_UI::Any_Source::Form) {
            // The Animating flag is tested too, so a tick that was still waiting when the
            // animation was stopped does not turn the model.
            if (any.form.kind == LTCX_UI::Form_Message_Kind::Timer && any.form.value1 == Anim_Timer && m.Animating) {
                Animation_Step(s);
                Status_Angles(kit, s);
                Redraw_Model3D(kit, s);
            }
            continue;
        }
        if (any.source != LTCX_UI::Any_Source::Window) continue;
        const LTCX_UI::Message& msg = any.window;
        // Messages of other windows, the main one included, are dropped while the model window is
        // open.
        if (msg.window != m.Model3D_Window) continue;
        switch (msg.type) {
            case Message_Type::Close_Request: open = false; break;
            case Message_Type::Expose:
            case Message_Type::Resize: Redraw_Model3D(kit, s); break;
            case Message_Type::Mouse_Down:
                if (msg.button == LTCX_UI::Mouse_Button::Left) {
                    // A drag lasts from pressing the left button until a button is released.
                    // Mouse_Move is handled only between the two, each time from the last point
                    // stored here.
                    m.Dragging = true;
                    m.Drag_Last = {msg.x, msg.y};
                    kit.Report_Mouse(true, true, true);
                } else if (msg.button == LTCX_UI::Mouse_Button::Wheel_Back ||
                           msg.button == LTCX_UI::Mouse_Button::Wheel_Forward) {
                    // The wheel takes the observer nearer or farther, 2 to 30.
                    m.View_Distance = msg.button == LTCX_UI::Mouse_Button::Wheel_Back
                                          ? std::min(30.0, m.View_Distance + 1)
                                          : std::max(2.0, m.View_Distance - 1);
                    Set_View_Position(s);
                    Redraw_Model3D(kit, s);
                }
                break;
            case Message_Type::Mouse_Up:
                m.Dragging = false;
                kit.Report_Mouse(true, false, true);
                break;
            case Message_Type::Mouse_Move:
                if (!m.Dragging) break;
                Drag_Rotation(s, m.Drag_Last, {msg.x, msg.y});
                // Drag_Rotation adds the step to the current angles, so the start must move along;
                // otherwise the path already covered would be counted again at each move.
                m.Drag_Last = {msg.x, msg.y};
                Status_Angles(kit, s);
                Redraw_Model3D(kit, s);
                break;
            case Message_Type::Menu_Command: {
                const int c = msg.command;
                if (c >= 40050 && c <= 40055) {
                    // The two disabled methods are refused here as well, so such a command only
                    // redraws the view with the method in force.
                    if (c != 40051 && c != 40055) Check_Method(kit, s, c - 40050);
                    Redraw_Model3D(kit, s);
                } else if (c == 40032) {
                    LTCX_UI::Message_Box box;
                    box.caption = "Information";
                    box.text = "This option is not working presently, please use the W3D option. ";
                    box.icon = LTCX_UI::Icon::Information;
                    kit.Show_Message_Box(box);
                } else if (c == 40223) {
                    Save_Model(kit, s);
                } else if (c == 40039) {
                    Print_Model(kit, s);
                } else if (c == 40041) {
                    open = false;
                } else if (c == 40046 || c == 40047) {
                    // One dialog function serves both commands: true is the observer, false the
                    // light. It redraws the model itself after each change.
                    Position_Dialog(kit, s, c == 40047);
                } else if (c == 40062) {
                    Scale_Dialog(kit, s);
                    Redraw_Model3D(kit, s);
                } else if (c == 40061) {
                    LowPass_Grid(s);
                    Rebuild(kit, s);
                    Redraw_Model3D(kit, s);
                } else if (c == 40063 || c == 40048) {
                    // The conditional passes the chosen field itself by reference, so the new
                    // colour lands in the state. Colours become materials in Build_Surface_Model,
                    // hence the rebuild.
                    if (Choose_Colour(kit, c == 40063 ? m.Model_Colour : m.Edge_Colour)) {
                        Rebuild(kit, s);
                        Redraw_Model3D(kit, s);
                    }
                } else if (c == 40040 || c == 40060 || c == 40071) {
                    // Degrees per tick: a full turn takes about 72, 180 or 360 ticks. The step is
                    // always set positive here, so choosing a speed also returns to the direction
                    // of command 40073.
                    m.Anim_Step = c == 40040 ? 5.0 : c == 40060 ? 2.0 : 1.0;
                    m.Animating = true;
                    kit.Start_Timer(Anim_Timer, 30);
                } else if (c == 40073) {
                    m.Anim_Step = std::abs(m.Anim_Step);
                } else if (c == 40074) {
                    // Taking the absolute value first keeps the speed and makes a repeated choice
                    // harmless; a plain change of sign would turn the direction back at the second
                    // click.
                    m.Anim_Step = -std::abs(m.Anim_Step);
                } else if (c == 40059) {
                    kit.Stop_Timer(Anim_Timer);
                    m.Animating = false;
                } else if (c == 40065) {
                    // The browser with the address as its argument, never one
                    // joined command text.
                    const auto r = LTCX_Process::Start_Program({Trim(s.config.Web_Browser), Trim(s.config.Web_Site_Address)});
                    if (!r.started)
                        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, " => " + r.message);
                } else if (c == 40078) {
                    Info_Dialog(kit, s);
                } else if (c == 40066) {
                    About_Dialog(kit, s);
                    kit.Select_Window(m.Model3D_Window);
                }
                break;
            }
        }
    }
    // A running animation stops with its window.
    kit.Stop_Timer(Anim_Timer);
    m.Animating = false;
    kit.Close_Child_Window(m.Model3D_Window);
    // The number is cleared once the window is closed, so the state does not keep one that no
    // longer stands for a window.
    m.Model3D_Window = LTCX_UI::No_Window;
    kit.Select_Window(LTCX_UI::Main_Window);
    // Comes after the main window is selected, because Plot_Graph draws into it.
    Restore_Main_Plot(kit, s);
}

}  // namespace Spectrel2006

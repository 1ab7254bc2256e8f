/*
 * Runs an interactive plot of a made-up powder pattern through the Kit interface, with what it
 * remembers held in one Demo_State. Start opens the windows, makes the data and draws; Handle then
 * passes each message to a menu action, the mouse code or a repaint, and its false return ends
 * Run. A change of range needs Setup_Plot before Draw_Plot, because the plot units are set only in
 * the former. Draw_Plot leaves its picture in s.bitmap, from which an uncovered plot is restored
 * without drawing the curves again.
 */
#include "ui/demo/demo_app.hpp"

#include <algorithm>
#include <cmath>

#include "math/process.hpp"
#include "math/string_utilities.hpp"

namespace UI_Demo {

// Normal starts checked to agree with seq_mode = 0 in a fresh Demo_State; from then on Set_Mode
// keeps mode and check marks in step.
Menu Demo_Menu() {
    return {
        Command(Cmd_Load, "Load"),
        Command(Cmd_Edit, "Edit KVC"),
        Popup("Mode", {Command(Cmd_Sequential, "Sequential"), Command(Cmd_Normal, "Normal", true)}),
        Command(Cmd_Run, "Run"),
        Command(Cmd_Info, "Info"),
        Command(Cmd_Exit, "Exit"),
    };
}

Dialog_Template Sequential_Dialog() {
    using K = Control_Kind;
    // The four numbers of a control are x, y, width and height. The first group box spans x 8 to
    // 146 and y 8 to 40, so the code field at x 14 to 140 and y 20 to 34 lies inside it. The named
    // ids are the ones Load reads back, while the plain numbers belong to labels and frames that
    // are not read.
    return Dialog_Template{
        101,
        "Korvel Sequential Options",
        "MS Sans Serif",
        8,
        397,
        130,
        {
            {1010, K::Group_Box, "Starting KVC File", 8, 8, 138, 32},
            {Id_Code, K::Edit_Field, "", 14, 20, 126, 14},
            {Id_Browse, K::Push_Button, "Browse", 157, 20, 40, 14},
            {1006, K::Group_Box, "Data File Code", 9, 52, 208, 51},
            {Id_Data_Code, K::Edit_Field, "", 15, 64, 117, 14},
            {1008, K::Label, "Extension:", 15, 87, 36, 10},
            {Id_Extension, K::Edit_Field, "", 54, 84, 40, 14},
            {1012, K::Label, "First:", 149, 66, 18, 10},
            {Id_First, K::Integer_Spin, "0", 169, 64, 40, 14},
            {1013, K::Label, "Last:", 149, 86, 18, 10},
            {Id_Last, K::Integer_Spin, "0", 169, 84, 40, 14},
            {1016, K::Group_Box, "Options", 232, 8, 154, 115},
            {Id_Save_Prf, K::Check_Box, "Save PRF files", 238, 20, 140, 14},
            {Id_Save_Hkl, K::Check_Box, "Save HKL files of each phase", 238, 41, 140, 14},
            {Id_Save_Mic, K::Check_Box, "Save MIC/STR/SIZ files of each phase", 238, 62, 140, 14},
            {Id_Save_Dis, K::Check_Box, "Save DIS files of each phase", 238, 84, 140, 14},
            {Id_Save_Calc, K::Check_Box, "Save CALC files", 238, 104, 140, 14},
            {Id_OK, K::Default_Push_Button, "OK", 14, 108, 40, 14},
            {Id_Cancel, K::Push_Button, "Cancel", 68, 108, 40, 14},
        },
        Id_Cancel};
}

namespace {

// A synthetic powder pattern: a few Gaussian peaks on a sloping background,
// the "observed" values scattered about them deterministically.
void Make_Pattern(Demo_State& s) {
    // Pairs of peak position and height; the positions also become the reflection marks.
    const float peaks[][2] = {{18.2f, 900}, {26.5f, 400}, {31.1f, 1500}, {38.7f, 650}, {44.9f, 1100},
                              {52.3f, 300}, {57.6f, 800}, {65.0f, 450},  {72.4f, 350}, {81.8f, 250}};
    s.x.clear(), s.y_obs.clear(), s.y_calc.clear(), s.reflections.clear();
    // The 1801 points run from x = 10 to x = 100 in steps of 0.05, over a background that falls
    // from 57 to 30.
    for (int k = 0; k <= 1800; ++k) {
        const float x = 10.0f + 0.05f * k;
        float y = 60.0f - 0.3f * x;
        for (const auto& p : peaks) y += p[1] * std::exp(-0.5f * std::pow((x - p[0]) / 0.18f, 2.0f));
        s.x.push_back(x);
        s.y_calc.push_back(y);
        s.y_obs.push_back(y * (1.0f + 0.04f * std::sin(7.3f * k)) + 3.0f * std::cos(2.1f * k));
    }
    for (const auto& p : peaks) s.reflections.push_back(p[0]);
}

// An empty line is passed on without the arrow, so it serves as a spacer in the console.
void Say(Kit& kit, const Demo_State& s, const std::string& line) {
    kit.Append_Line(s.console, line.empty() ? line : " => " + line);
}

void Load(Kit& kit, Demo_State& s) {
    // Normal mode needs just a path. Cancelling the file choice leaves the previously chosen
    // kvc_path in place.
    if (s.seq_mode == 0) {
        const File_Choice c =
            kit.Select_Open_File({"Select input KVC file", "KVC files|*.kvc;*.new|", "", ""});
        if (!c.confirmed) return Say(kit, s, "Load cancelled");
        s.kvc_path = c.path;
        return Say(kit, s, "Control file: " + c.path);
    }
    // The sequential-options dialog: loaded afresh, so it starts empty.
    s.options = Sequential_Options{};
    s.options_cancelled = false;
    kit.Dialog_Load(Sequential_Dialog());
    kit.Dialog_Show();
    // OK and Cancel leave the loop; Browse and any other button go back to waiting with the dialog
    // still open.
    for (;;) {
        const int button = kit.Dialog_Wait();
        if (button == Id_OK) {
            // The fields are copied while the dialog is still loaded, since it is unloaded
            // straight after the loop.
            Sequential_Options& o = s.options;
            o.code = kit.Dialog_Get_String(Id_Code);
            o.data_code = kit.Dialog_Get_String(Id_Data_Code);
            o.extension = kit.Dialog_Get_String(Id_Extension);
            o.first = kit.Dialog_Get_Integer(Id_First);
            o.last = kit.Dialog_Get_Integer(Id_Last);
            o.save_prf = kit.Dialog_Get_Check_Box(Id_Save_Prf);
            o.save_hkl = kit.Dialog_Get_Check_Box(Id_Save_Hkl);
            o.save_mic = kit.Dialog_Get_Check_Box(Id_Save_Mic);
            o.save_dis = kit.Dialog_Get_Check_Box(Id_Save_Dis);
            o.save_calc = kit.Dialog_Get_Check_Box(Id_Save_Calc);
            break;
        }
        if (button == Id_Browse) {
            const File_Choice c =
                kit.Select_Open_File({"Select KVC file", "Starting KVC File (*.kvc)|*.kvc|", "", ""});
            if (c.confirmed) {
                // The code is the path without its extension; a point in a
                // folder name is no extension.
                const std::string code = LTCX_String_Utilities::Without_Extension(c.path);
                // The chosen code goes into the dialog field and not into s.options, so the user
                // can still edit it and only OK takes it over.
                kit.Dialog_Put_String(Id_Code, code);
            }
            continue;
        }
        if (button == Id_Cancel) {
            s.options_cancelled = true;
            break;
        }
    }
    // Both ways out of the loop meet here, so the dialog is unloaded after a cancel too. The
    // options were reset before it opened, so a cancel leaves them at their defaults, not at the
    // values of an earlier run.
    kit.Dialog_Unload();
    if (s.options_cancelled) return Say(kit, s, "Sequential run cancelled");
    Say(kit, s,
        "Series " + s.options.code + ": " + s.options.data_code + " " + std::to_string(s.options.first) +
            " to " + std::to_string(s.options.last));
}

void Set_Mode(Kit& kit, Demo_State& s, int mode) {
    s.seq_mode = mode;
    kit.Set_Menu_Check(Cmd_Sequential, mode == 1);
    kit.Set_Menu_Check(Cmd_Normal, mode == 0);
}

void Edit(Kit& kit, Demo_State& s) {
    if (s.kvc_path.empty()) return Say(kit, s, "No control file loaded");
    // A failed start is shown in a message box and the demo carries on.
    const auto r = LTCX_Process::Start_Program({s.editor, s.kvc_path});
    if (!r.started) kit.Show_Message_Box({r.message, "Error Message", Buttons::Ok, Icon::Exclamation, 1});
}

// Cycles of a pretend refinement: the calculated curve moves towards the
// observations, and the plot and the console show each step at once.
void Simulate_Run(Kit& kit, Demo_State& s) {
    for (int cycle = 1; cycle <= 5; ++cycle) {
        s.cycle = cycle;
        // Each cycle closes 30% of the remaining gap: a difference of 100 becomes 70, 49, 34.3, 24
        // and 16.8 after five. y_calc is not reset, so another Run continues from there although
        // its cycle count starts at 1 again.
        for (std::size_t k = 0; k < s.x.size(); ++k) s.y_calc[k] += 0.3f * (s.y_obs[k] - s.y_calc[k]);
        Say(kit, s, "Cycle " + std::to_string(cycle) + " done");
        Draw_Plot(kit, s);
        // The message loop gets no turn until the five cycles are over, so pending work is served
        // here between them.
        kit.Process_Pending();
    }
}

void Info(Kit& kit, Demo_State& s) {
    // One info window is reused for later lines. Handle sets s.info back to No_Window when it is
    // closed, which makes the next Info command open a new one.
    if (s.info == No_Window) {
        s.info = kit.Open_Child_Window({"Info Window", 0, int(std::lround(kit.Screen_Size().height * 0.5))});
        kit.Open_Text_Pane(s.info);
    }
    kit.Append_Line(s.info, "Plot range x " + std::to_string(s.xmin) + " to " + std::to_string(s.xmax));
}

// Tells a plain click from a drag: both coordinates must agree to within 0.001.
bool Near(Point a, Point b) { return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001; }

void Band(Kit& kit, const Demo_State& s) {
    kit.Rectangle(s.band_start.x, s.band_start.y, s.band_corner.x, s.band_corner.y);
}

void Mouse(Kit& kit, Demo_State& s, const Message& m) {
    if (m.window != s.plot) return;
    const Point at{m.x, m.y};
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        Full_Range(s);
        Setup_Plot(kit, s);
        return Draw_Plot(kit, s);
    }
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left) {
        kit.Select_Window(s.plot);
        kit.Report_Mouse_Moves(true);
        kit.Set_Colour_By_Name("Red");
        // Both corners start at the press point, so there is always a previous band for the first
        // move to erase.
        s.band_start = s.band_corner = at;
        // Exclusive-or and outline must be set before the first Band, because erasing works only
        // when the same rectangle is drawn twice in the same mode.
        kit.Set_Exclusive_Or(true);
        kit.Set_Fill(Fill_Mode::Outline);
        Band(kit, s);
        s.band_active = true;
        return;
    }
    // Moves and releases count only after a left press in the plot has started a band.
    if (!s.band_active) return;
    if (m.type == Message_Type::Mouse_Move) {
        Band(kit, s);  // exclusive-or: drawing it again erases it
        s.band_corner = at;
        return Band(kit, s);
    }
    if (m.type == Message_Type::Mouse_Up && m.button == Mouse_Button::Left) {
        kit.Report_Mouse_Moves(false);
        // The last moving band is erased while exclusive-or is still on; the final one is then
        // drawn normally at the release point.
        Band(kit, s);
        kit.Set_Exclusive_Or(false);
        s.band_corner = at;
        Band(kit, s);
        s.band_active = false;
        if (Near(s.band_start, s.band_corner)) return;
        // Both corners are converted before Setup_Plot replaces the plot units, since the band was
        // drawn over the old range.
        const Point a = kit.Graphics_To_Plot(s.band_start.x, s.band_start.y);
        const Point b = kit.Graphics_To_Plot(s.band_corner.x, s.band_corner.y);
        // Taking the smaller and larger value lets the drag go in any direction: from x = 50 back
        // to x = 30 still gives the range 30 to 50.
        s.xmin = std::min(a.x, b.x), s.xmax = std::max(a.x, b.x);
        s.ymin = std::min(a.y, b.y), s.ymax = std::max(a.y, b.y);
        Setup_Plot(kit, s);
        Draw_Plot(kit, s);
    }
}

}  // namespace

// The arrays must not be empty, as the results of min_element and max_element are dereferenced
// directly; Start therefore calls Make_Pattern first. The y range follows the observed values
// alone and its lower end is never below 0.
void Full_Range(Demo_State& s) {
    s.xmin = *std::min_element(s.x.begin(), s.x.end());
    s.xmax = *std::max_element(s.x.begin(), s.x.end());
    s.ymin = std::max(0.0f, *std::min_element(s.y_obs.begin(), s.y_obs.end()));
    s.ymax = *std::max_element(s.y_obs.begin(), s.y_obs.end());
}

void Setup_Plot(Kit& kit, const Demo_State& s) {
    // Room is left below the data for the marks and the difference curve. For ymin = 0 and ymax =
    // 1000 the step is 80 and the units run from -240 to 1080. Draw_Plot works out the same step,
    // so the two factors must change together.
    const double step = 0.08 * (s.ymax - s.ymin);
    kit.Select_Window(s.plot);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Clear();
    kit.Set_Plot_Area(0.15, 0.85, 0.15, 0.85);
    kit.Set_Plot_Units(s.xmin, s.xmax, s.ymin - 3 * step, s.ymax + step);
}

void Draw_Plot(Kit& kit, Demo_State& s) {
    const double step = 0.08 * (s.ymax - s.ymin);
    // With a range of 0 to 1000 the difference curve is centred on -160 and the axis lies at -240,
    // the lower edge set by Setup_Plot.
    const double zero = s.ymin - 2 * step, bottom = s.ymin - 3 * step;
    kit.Select_Window(s.plot);
    // The old image is released before its handle is overwritten, and the new one takes the
    // present window size, which is how a resize is followed.
    if (s.bitmap) kit.Destroy_Image(s.bitmap);
    s.bitmap = kit.Create_Image(kit.Window_Size(s.plot));
    kit.Select_Image(s.bitmap);
    kit.Clear();

    const Colour red = Colour_From_RGB(255), black = Colour_From_RGB(0), blue = Colour_From_RGB(16711680);
    kit.Plot_Data({s.x, s.y_obs, Plot_Style::Markers, red, Marker_Shape::Filled_Square, 0.004, 0.005});
    kit.Plot_Data({s.x, s.y_calc, Plot_Style::Lines, black});
    std::vector<float> diff(s.x.size());
    // Shifted by zero, a perfect fit would draw as a flat line at that height, clear of the
    // pattern.
    for (std::size_t k = 0; k < diff.size(); ++k) diff[k] = float(s.y_obs[k] - s.y_calc[k] + zero);
    kit.Plot_Data({s.x, diff, Plot_Style::Lines, blue});

    kit.Set_Colour_RGB(32768);
    const double h = step / 4;
    // Reflections outside the zoomed range are left out. For a step of 80 the marks reach from 20
    // to 60 below ymin, between the pattern and the difference curve.
    std::vector<Segment> marks;
    for (float r : s.reflections)
        if (r > s.xmin && r < s.xmax) marks.push_back({r, s.ymin - h, r, s.ymin - 3 * h});
    kit.Plot_Segments(marks);

    kit.Set_Colour_RGB(0);
    kit.Set_Text_Size(0.013333, 0.04);
    kit.Plot_Axes({bottom, s.xmin, Axis_Style::Ticks_And_Numbers});
    kit.Axis_Titles("2Theta", "Intensity (arb. units)");
    kit.Plot_Title("Cycle:" + std::to_string(s.cycle) + "     demo.dat");

    // The drawing so far went to the image; the window receives it finished in one copy.
    kit.Select_Window(s.plot);
    kit.Copy_Image(s.bitmap, s.plot);
}

void Start(Kit& kit, Demo_State& s) {
    kit.Open_Main_Window({"Korvel UI Demo", 0.7, true, Demo_Menu()});
    const std::vector<Window_Id> panes = kit.Split_Window(Main_Window, Split_Direction::Stacked, 2);
    // Unless the split yields exactly two panes, both ids stay No_Window.
    if (panes.size() == 2) s.plot = panes[0], s.console = panes[1];
    kit.Open_Text_Pane(s.console);
    for (const char* line :
         {"", "** Korvel UI demo **", "Load a control file, or drag in the plot to zoom", ""})
        Say(kit, s, line);
    // The order matters: the range comes from the data, the units from the range, and the drawing
    // relies on both.
    Make_Pattern(s);
    Full_Range(s);
    Setup_Plot(kit, s);
    Draw_Plot(kit, s);
}

bool Handle(Kit& kit, Demo_State& s, const Message& m) {
    switch (m.type) {
        case Message_Type::Menu_Command:
            switch (m.command) {
                case Cmd_Load:
                    Load(kit, s);
                    break;
                case Cmd_Edit:
                    Edit(kit, s);
                    break;
                case Cmd_Sequential:
                    Set_Mode(kit, s, 1);
                    break;
                case Cmd_Normal:
                    Set_Mode(kit, s, 0);
                    break;
                case Cmd_Run:
                    Simulate_Run(kit, s);
                    break;
                case Cmd_Info:
                    Info(kit, s);
                    break;
                case Cmd_Exit:
                    return false;
            }
            return true;
        case Message_Type::Mouse_Down:
        case Message_Type::Mouse_Up:
        case Message_Type::Mouse_Move:
            Mouse(kit, s, m);
            return true;
        case Message_Type::Expose:
            // s.bitmap is 0 until the first Draw_Plot, so an earlier expose copies nothing.
            if (m.window == s.plot && s.bitmap) kit.Copy_Image(s.bitmap, s.plot);
            return true;
        case Message_Type::Resize:
            // The stored image has the old window size, so a resize draws anew where an expose
            // just copies.
            if (m.window == s.plot) Draw_Plot(kit, s);
            return true;
        case Message_Type::Close_Request:
            // Closing the info window keeps the program going; a close request for another window
            // ends it. The No_Window test stops a request without a window from matching while no
            // info window is open.
            if (m.window == s.info && s.info != No_Window) {
                kit.Close_Child_Window(s.info);
                s.info = No_Window;
                return true;
            }
            return false;
    }
    return true;
}

void Run(Kit& kit, Demo_State& s) {
    Start(kit, s);
    // The body is empty because Handle does the work inside the condition.
    while (Handle(kit, s, kit.Wait_Message())) {
    }
    kit.Close();
}

}  // namespace UI_Demo

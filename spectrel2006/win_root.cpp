// The main window's handler: events by kind, the mouse by plot mode and
// MoveMode, the exit sequence, the command table of the menu and the
// toolbars, and the handlers of the editor window and the clipboard.
#include <algorithm>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/hkl_gen.hpp"
#include "spectrel2006/analysis/xspace.hpp"
#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "spectrel2006/plot/model3d.hpp"
#include "spectrel2006/plot/multi_grid.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/analysis/program_runs.hpp"
#include "spectrel2006/analysis/quick_view.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "spectrel2006/detector/window2d.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Message_Type;

namespace {


// The modes in which MoveMode chooses the mouse handler. "calculation" is not among them, so
// callers that accept it too must test for it themselves.
bool Two_D_Mode(const std::string& m) { return m == "single" || m == "multi" || m == "multi_log"; }

// The .prf slot must be a loaded one while a .prf profile is marked
// loaded; otherwise it is found again.
void Check_PRF_Active(Kit& kit, S_State& s) {
    // Called on each mouse event of the 2D modes, so the usual case has to leave early and without
    // a message.
    Profile_Store& st = s.store;
    if (!st.PRF_Loaded) return;
    // Slots are numbered from 1: with three profiles loaded 1 to 3 pass, while 0 and 4 go on to
    // the report and the new search.
    if (st.ProfilePRFactive >= 1 && st.ProfilePRFactive <= st.nperfiles) return;
    Report_Fault(kit, s,
                 st.ProfilePRFactive == 0 ? "Fault: /spxg_win_root/ ProfilePRFactive=0"
                                          : "Fault: /spxg_win_root/ ProfilePRFactive>nperfiles");
    Find_PRF_Active(st);
}

// Plot_Mode is looked at first, and MoveMode counts only in the 2D modes. An event in a mode with
// no branch here is dropped without a message.
void Mouse_Dispatch(Kit& kit, S_State& s) {
    const std::string& m = s.plot.Plot_Mode;
    if (m == "none") return;
    if (Two_D_Mode(m)) {
        Check_PRF_Active(kit, s);
        // Commands 40113 and 40105 set 0 and 1, command 40110 sets 2, and Mouse_Placed_Change sets
        // 3 to 5. Note that 4 scales Y and 5 scales X; both places must agree on these numbers.
        const int mm = s.plot.MoveMode;
        if (mm < 0 || mm > 5) {
            Report_Fault(kit, s, "Fault: /spxg_win_root/Ihand_WinRoot/17 Unknown MoveMode ");
            // Falls back to the plain cursor. Without this reset every further mouse event would
            // report the same fault; the event that found it is dropped.
            s.plot.MoveMode = 0;
            return;
        }
        if (mm == 0)
            MouseMovement_Cursor(kit, s);
        else if (mm == 1)
            MouseMovement_DragPlot(kit, s);
        else if (mm == 2)
            MouseMovement_SelExclReg(kit, s);
        else if (mm == 3)
            MouseMovement_OffsetAlign(kit, s);
        else if (mm == 4)
            MouseMovement_ScalingY(kit, s);
        else
            MouseMovement_ScalingX(kit, s);
    } else if (m == "calculation") {
        // MoveMode is not consulted here, so a drag or selection mode set earlier has no effect
        // while a calculation is shown.
        MouseMovement_Cursor(kit, s);
    } else if (m == "graph2dcontour" || m == "graph2dcontour_log") {
        MouseMovement_graph2dcontour(kit, s);
    } else if (m == "graph3d" || m == "graph3dsurf") {
        MouseMovement_Graph3D(kit, s);
    }
}

// The redraw of the view commands, only in the modes that offer them.
void Guarded_Graph(Kit& kit, S_State& s, const char* fault) {
    // Both callers set the new limits or range in the state before they come here; this function
    // only decides whether they may be drawn, and reports the caller's own text if not.
    const std::string& m = s.plot.Plot_Mode;
    if (Two_D_Mode(m) || m == "calculation") {
        Plot_Graph(kit, s);
        return;
    }
    Report_Fault(kit, s, fault);
}

// Moves or zooms Plot_Limits in place, then leaves the drawing to Guarded_Graph. Data_Range is
// only read, to find the ends of the data.
void Navigate(Kit& kit, S_State& s, int command) {
    Limits& l = s.plot.Plot_Limits;
    const Limits& d = s.plot.Data_Range;
    // Width and height are taken once, before either end moves, so both ends shift by the same
    // step. Limits 10 to 30 give w = 20, and 40106 turns them into 8 to 28; measuring again after
    // xmin had moved would change the width.
    const double w = l.xmax - l.xmin, h = l.ymax - l.ymin;
    switch (command) {
        case 40106:
            l.xmin -= 0.1 * w, l.xmax -= 0.1 * w;
            break;
        case 40109:
            l.xmin += 0.1 * w, l.xmax += 0.1 * w;
            break;
        case 40133:
            // Jumps to the start of the data and keeps the width: data from 5 to 105 with a window
            // 20 wide gives 5 to 25.
            l.xmin = d.xmin, l.xmax = d.xmin + w;
            break;
        case 40116:
            // Jumps to the end of the data. xmax is set first only for reading; xmin comes from
            // the data and the saved width, 85 to 105 in the same example.
            l.xmax = d.xmax, l.xmin = d.xmax - w;
            break;
        case 40118:
            l.ymin -= 0.05 * h, l.ymax -= 0.05 * h;
            break;
        case 40119:
            l.ymin += 0.05 * h, l.ymax += 0.05 * h;
            break;
        case 40136:
            // Widens by a tenth in all, half on each side: 10 to 30 becomes 9 to 31.
            l.xmin -= 0.05 * w, l.xmax += 0.05 * w;
            break;
        case 40137:
            // Narrows by a tenth of the present width, so it does not exactly undo 40136: 9 to 31
            // is 22 wide and becomes 10.1 to 29.9, not 10 to 30.
            l.xmin += 0.05 * w, l.xmax -= 0.05 * w;
            break;
        default:
            // An id outside the table changes nothing and causes no redraw.
            return;
    }
    // The two fault texts differ in one letter; the four horizontal moves use the first, the
    // vertical moves and the zooms the second.
    const bool first_text = command == 40106 || command == 40109 || command == 40116 || command == 40133;
    Guarded_Graph(kit, s,
                  first_text ? "/Fault: /spxg_win_root/ihand_winroot/035 Op. not permitted"
                             : "/Fault: /spxg_win_root/ihand_winroot/035 Op. not permited");
}

// Appends a duplicate of the first profile behind the last one. Nothing happens with an empty
// store.
void Copy_Profile(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    if (n < 1) return;
    // The copy needs slot n + 1, so a store that already holds Max_Profiles must be refused before
    // that slot is touched.
    if (n >= Max_Profiles) {
        Show_Error_Message(kit, s.messages, "The maximum number of profiles has been attained!");
        return;
    }
    // The slot may have been used before; resetting it first means that anything the two copy
    // routines do not carry over starts from its initial value.
    Init_Profile_Data(st.Data(n + 1));
    Init_Profile_Info(st.Info(n + 1));
    Copy_Profile_Data(st.Data(1), st.Data(n + 1));
    Copy_Profile_Info(st.Info(1), st.Info(n + 1));
    // Built from the first profile's file name, not from its title. "Copy of " takes 8 characters,
    // so at most 172 of the name survive the cut to 180. The labels are set after the copying,
    // which could otherwise overwrite them.
    st.Data(n + 1).title = ("Copy of " + Trim_Right(st.Info(1).file_name)).substr(0, 180);
    st.Info(n + 1).file_name = "<copy>";
    st.Info(n + 1).profile_kind = "COPY";
    // The count is raised only when the slot is complete, and before the remake, so that the new
    // profile is part of the plot.
    st.nperfiles = n + 1;
    Plot_ReMake(kit, s);
}

void Numor_Directory(S_State& s) {
    // The working directory serves as a default once only; afterwards the flag protects whatever
    // directory Numor_Dir holds, even if the process changes its own.
    if (s.plot.Numor_Dir_Set) return;
    std::error_code ec;
    s.plot.Numor_Dir = fs::current_path(ec).string();
    const std::string& sep = s.config.Sep;
    const std::string t = Trim_Right(s.plot.Numor_Dir);
    // The directory must end in the separator so that names can be appended to it: with "/" as
    // Sep, "/data" becomes "/data/", and a path that already ends in it is left alone.
    if (t.empty() || t.compare(t.size() - 1, 1, sep) != 0) s.plot.Numor_Dir = t + sep;
    s.plot.Numor_Dir_Set = true;
}

// The file selector of the .prf and raw-data openers; the opener runs
// only on OK, the plot is remade in either case.
void Open_With_Selector(Kit& kit, S_State& s, const char* filter, const char* title,
                        void (*open)(Kit&, S_State&, std::string_view)) {
    // Title and filter come from the caller, and any opener with this signature can be passed. The
    // path is handed on as a view into c, which lives until the opener has returned.
    LTCX_UI::File_Request r;
    r.title = title;
    r.filter = filter;
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    if (c.confirmed) open(kit, s, c.path);
    Plot_ReMake(kit, s);
}

// Offset/Align and the two scalings: a fresh selection for the dialog,
// whose answer (to place the change with the mouse) sets MoveMode 3, 5 or
// 4 once the dialog exists; the plot is redrawn in every case.
void Mouse_Placed_Change(Kit& kit, S_State& s, Selection_Kind kind) {
    // One flag for each profile, all cleared, so that no choice from an earlier dialog carries
    // over. The lower bound of 0 keeps a negative count from turning into a huge size in the
    // conversion.
    s.plot.Sel_Profiles.assign(std::size_t(std::max(s.store.nperfiles, 0)), 0);
    bool manual = false, err = false;
    std::string msg;
    Selection_Dialog(kit, s, kind, manual, s.plot.Sel_Profiles, err, msg);
    // Cancelling comes back as an error with the text "Cancelled"; it must be told apart by that
    // exact text, or the user would get an error box for pressing Cancel.
    if (err && msg != "Cancelled") Show_Error_Message(kit, s.messages, msg);
    // Without the manual answer MoveMode stays as it was. With it, the work is left to the mouse:
    // the next event in a 2D mode reaches the matching handler through Mouse_Dispatch.
    if (!err && manual) {
        switch (kind) {
            case Selection_Kind::Offset:
                s.plot.MoveMode = 3;
                break;
            case Selection_Kind::Scale_X:
                s.plot.MoveMode = 5;
                kit.Set_Status_Text(1, "Select pivot reference point to scaling X");
                break;
            case Selection_Kind::Scale_Y:
                s.plot.MoveMode = 4;
                kit.Set_Status_Text(1, "Select pivot reference point to scaling Y");
                break;
        }
    }
    Plot_Graph(kit, s);
}

// A dialog routine with an error flag: its message unless cancelled, and
// the redraw on success.
template <class F, class G>
void Checked(Kit& kit, S_State& s, F routine, G redraw) {
    // Starts as false, so a routine that never touches the flag counts as successful and gets its
    // redraw. The template lets plain functions and lambdas with this signature be passed alike.
    bool err = false;
    std::string msg;
    routine(kit, s, err, msg);
    if (err) {
        if (msg != "Cancelled") Show_Error_Message(kit, s.messages, msg);
        // Neither an error nor a cancelled dialog redraws; a command that needs the plot redrawn
        // regardless must do so itself, as 40123 does.
        return;
    }
    redraw(kit, s);
}

void X_Space_Command(Kit& kit, S_State& s, const char* target, bool guarded) {
    // Only the conversions to 2theta and TOF ask for this check; d-space, q-space and s-space go
    // ahead with profiles of different scattering variables.
    if (guarded && s.plot.Mixed_Scat_Var) {
        Show_Error_Message(kit, s.messages,
                           "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of "
                           "origin.");
        return;
    }
    // Anything but 0 is a failure, and the start value of -1 makes a conversion that returns
    // without setting the status count as one.
    int status = -1;
    std::string msg;
    Convert_XSpace(kit, s, target, status, msg);
    if (status != 0) Show_Error_Message(kit, s.messages, Trim(msg));
    // Remade after a failed conversion as well, so the plot follows whatever state the conversion
    // left.
    Plot_ReMake(kit, s);
}

// Serves three kinds of command: 40220 switches the lines on, 40221 switches them off, and 40216
// to 40219 each toggle one line.
void Spectral_Lines(Kit& kit, S_State& s, int command) {
    Plot_State& p = s.plot;
    if (command == 40220) {
        p.Lines_Mode = true;
        // The on and off entries exclude each other: exactly one of them is left enabled after
        // either command, and the four line entries can be used only while the mode is on.
        kit.Set_Menu_Enabled(40220, false);
        for (int id : {40221, 40216, 40217, 40218, 40219}) kit.Set_Menu_Enabled(id, true);
        kit.Set_Menu_Check(40215, true);
        if (s.store.nperfiles >= 1) {
            const auto& w = s.store.Data(1).conversion;
            // Asks for the values when entry 0, 1 or 3 of the first profile is below 0.1, which an
            // unset zero is; entry 2 is not tested. With no profile loaded the dialog is not
            // opened.
            if (w[0] < 0.1f || w[1] < 0.1f || w[3] < 0.1f) Spectral_Lines_Dialog(kit, s);
        }
    } else if (command == 40221) {
        p.Lines_Mode = false;
        kit.Set_Menu_Enabled(40220, true);
        kit.Set_Menu_Enabled(40221, false);
        for (int id : {40216, 40217, 40218, 40219}) {
            // The check marks are the state that the toggle below reads, so they have to be
            // cleared together with the four line flags; otherwise the first click after switching
            // on again would turn a line off.
            kit.Set_Menu_Check(id, false);
            kit.Set_Menu_Enabled(id, false);
        }
        kit.Set_Menu_Check(40215, false);
        p.Line_Ka1 = p.Line_Ka2 = p.Line_Kb = p.Line_WLa = 0;
    } else {
        // The new value is the opposite of the menu's check mark: a checked entry gives 0, an
        // unchecked one gives 1.
        const int v = 1 - (kit.Menu_Check(command) ? 1 : 0);
        kit.Set_Menu_Check(command, v == 1);
        // Picks the flag to write by reference. Whatever is not one of the first three ids falls
        // to Line_WLa, so the caller must pass nothing but 40216 to 40219 here.
        int& line = command == 40216 ? p.Line_Ka1 : command == 40217 ? p.Line_Ka2 : command == 40218 ? p.Line_Kb
                                                                                                         : p.Line_WLa;
        line = v;
    }
}

void Status_Angles(Kit& kit, const S_State& s) {
    auto text = [](double v) {
        return Trim_Right(LTCX_Text::Fixed_Text(LTCX_Format::Fmt_F(v, 8, 2), 12));
    };
    kit.Set_Status_Text(3, " Rotation : " + text(s.plot.Rotation_3D));
    kit.Set_Status_Text(4, " Elevation : " + text(s.plot.Elevation_3D));
}

// The grid views of the series: the grid first; a refused grid is shown
// and the former mode stays.
void Grid_Command(Kit& kit, S_State& s, int c) {
    Plot_State& p = s.plot;
    // Assumed refused until Prepare_Grid_Multi says otherwise.
    bool error = true;
    std::string message;
    // The surface view covers the whole series from profile 1 to the last; the other views take
    // the range Contour_First to Contour_Last.
    const bool surface = c == 40125;
    // 40227 is logarithmic by definition, 40022 follows the scale now in force, and 40031 and
    // 40125 are linear.
    const bool log = c == 40227 || (c == 40022 && p.Log_Scale);
    Prepare_Grid_Multi(s, p.Plot_Limits.xmin, p.Plot_Limits.xmax, surface ? 1 : p.Contour_First,
                       surface ? s.store.nperfiles : p.Contour_Last, error, message, log ? "log" : "");
    if (error) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "ERROR: " + message);
        return;
    }
    // Leaves before Log_Scale and the plot mode are set below, since the model view only borrows
    // the grid.
    if (c == 40022) {
        Model3D_Main(kit, s);
        return;
    }
    // Stored only once the grid has been accepted, so that a refusal leaves the former scale in
    // force along with the former mode.
    p.Log_Scale = log;
    if (surface) {
        Set_Mode_Graph3DSurf(kit, s);
        // The view starts from the same angles each time the command is given, whatever rotation
        // was reached before; the status bar is written from the same two fields.
        p.Rotation_3D = 0;
        p.Elevation_3D = 22;
        Plot_Graph3DSurf(kit, s, p.Rotation_3D, p.Elevation_3D);
        Status_Angles(kit, s);
        return;
    }
    if (log)
        Set_Mode_Graph2DContour_Log(kit, s);
    else
        Set_Mode_Graph2DContour(kit, s);
    plot_graph2dcontour(kit, s, p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Contour_First, p.Contour_Last);
}

}  // namespace

// Dialog 103, of the main window and of the model window.
void About_Dialog(Kit& kit, S_State& s) {
    using LTCX_UI::Control_Kind;
    LTCX_UI::Dialog_Template t;
    t.id = 103;
    t.caption = "About...";
    t.font_name = "MS Sans Serif";
    t.width = 200;
    t.height = 90;
    t.controls = {{1288, Control_Kind::Label, "", 10, 10, 20, 20},
                  {1230, Control_Kind::Label, "", 40, 10, 150, 12},
                  {1231, Control_Kind::Label, "", 40, 30, 150, 12},
                  {1, Control_Kind::Default_Push_Button, "OK", 75, 66, 50, 14}};
    // The template has to be loaded before its labels can be filled, and they are filled before
    // the dialog is shown. The answer is not read, because OK is the only button.
    kit.Dialog_Load(t);
    kit.Dialog_Put_String(1230, s.config.Prog_Name);
    kit.Dialog_Put_String(1231, LTCX_Text::Fixed_Text(s.config.Prog_Version + " " + s.config.Prog_Date, 60));
    kit.Dialog_Show();
    kit.Dialog_Wait();
    kit.Dialog_Unload();
}

// Only tells the user; control returns to the caller, which has to repair the state or give up the
// operation itself.
void Report_Fault(Kit& kit, S_State& s, std::string_view text) { Show_Error_Message(kit, s.messages, text); }

// Reached from the exit command 40005 and from closing the main window, so both save the same
// things.
void Exit_Sequence(Kit& kit, S_State& s) {
    std::error_code ec;
    // The error_code form does not throw, so an unreadable working directory cannot stop the exit.
    const std::string working = fs::current_path(ec).string();
    // Written where the start-up reads it; no folder, no file (never the root).
    const std::string folder = Trim_Right(s.config.Settings_Folder);
    if (!folder.empty()) {
        LTCX_Files::Output_File f(LTCX_Files::To_Path(folder + s.config.Sep + "spectrel.dir"));
        // A file that cannot be opened is passed over silently and the exit goes on.
        if (f) {
            f.Stream() << Trim_Right(working) << '\n';
            f.Commit();
        }
    }
    Save_Recent_Files(s);
    kit.Close();
    // Nothing here ends the process; the request is only recorded, and control returns through the
    // message handler.
    s.Exit_Requested = true;
}

// The return value tells whether the id was known: false comes from the default branch, or from
// the calculation and external tables, whose own answer is passed on.
bool Run_Command(Kit& kit, S_State& s, int c) {
    Plot_State& p = s.plot;
    switch (c) {
        // File
        case 40014:
            Open_Data_Files(kit, s);
            Plot_ReMake(kit, s);
            return true;
        case 40016:
            Open_With_Selector(kit, s, "Input PRF File (*.prf)|*.prf;*.qtf|", "Select PRF files to open",
                               Open_Prf_File);
            return true;
        case 40015:
            Open_Buffer_File(kit, s);
            Plot_ReMake(kit, s);
            return true;
        case 40157:
            Open_With_Selector(kit, s, "Input RawData File (*.tz1,*.tz2,*.tz1o)|*.tz1;*.tz2|",
                               "Select RawData file to open", Open_Raw_Data_File);
            return true;
        case 40212:
            // The directory needs its default before any of the three numor commands runs,
            // whichever of them is used first.
            Numor_Directory(s);
            Open_Numors(kit, s);
            Plot_ReMake(kit, s);
            return true;
        case 40211:
            Numor_Directory(s);
            Load_Numors_TwoAxis(kit, s);
            Plot_ReMake(kit, s);
            return true;
        case 40210:
            Numor_Directory(s);
            View_Numor_Header(kit, s);
            return true;
        case 40208:
            Export_Dat_File(kit, s);
            return true;
        case 40209:
            Export_Xys_File(kit, s);
            return true;
        case 40009:
            Save_Buffer_File(kit, s);
            return true;
        case 40044:
            Export_Graphics(kit, s);
            return true;
        case 40030:
            // The entry is disabled before the window opens, so that the menu cannot open a second
            // one.
            kit.Set_Menu_Enabled(40030, false);
            Open_QuickView(kit, s);
            return true;
        case 40169:
            Detector2D_Main(kit, s);
            return true;
        case 40179:
            GenericGraphics_Main(kit, s);
            // The main window must be the selected one again before the remake draws into it.
            kit.Select_Window(LTCX_UI::Main_Window);
            Plot_ReMake(kit, s);
            return true;
        case 40122:
            Print_Graph(kit, s);
            return true;
        case 40019:
            Reset_Fit_Selection(s);
            Close_All_Profiles(kit, s);
            // With the mode at "none" Mouse_Dispatch ignores the mouse, which fits a window with
            // no profiles left to act on.
            Set_Mode_None(kit, s);
            Plot_Empty_Window(kit, s);
            return true;
        case 40038:
        case 40067:
        case 40068:
        case 40069:
        case 40070: {
            // The ids of the recent files are not consecutive: 40038 is entry 0, and 40067 to
            // 40070 are entries 1 to 4, so 40069 opens entry 3.
            const int k = c == 40038 ? 0 : c - 40066;
            Open_File_By_Extension(kit, s, s.config.Recent_File[std::size_t(k)]);
            Plot_ReMake(kit, s);
            return true;
        }
        case 40005:
            Exit_Sequence(kit, s);
            return true;
        // Plot
        case 40021:
            // The y range is fitted first, because the redraw that follows uses the limits as it
            // finds them.
            Get_YRange_Visible(s);
            Guarded_Graph(kit, s, "Fault: spxg_win_root/ihand_win_root/017 focus no permited");
            return true;
        case 40111:
            p.Target_At_Centre = !p.Target_At_Centre;
            kit.Set_Menu_Check(40111, p.Target_At_Centre);
            Plot_Graph(kit, s);
            return true;
        case 40027:
        case 40226:
            Set_Mode_Multi(kit, s, c == 40226);
            p.Log_Scale = c == 40226;
            Plot_Graph(kit, s);
            return true;
        case 40031:
        case 40227:
            Grid_Command(kit, s, c);
            return true;
        case 40022:
            Grid_Command(kit, s, c);
            return true;
        case 40028:
            Set_Mode_Graph3D(kit, s);
            p.Log_Scale = false;
            p.Rotation_3D = 0;
            p.Elevation_3D = 22;
            // The x range is the one in view, but the y range is that of the data, so a vertical
            // zoom of the 2D plot does not cut the 3D one.
            Plot_Graph3D(kit, s, s.store.nperfiles,
                         {p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Data_Range.ymin, p.Data_Range.ymax}, p.Rotation_3D,
                         p.Elevation_3D);
            Status_Angles(kit, s);
            return true;
        case 40125:
            Grid_Command(kit, s, c);
            return true;
        // Profiles
        case 40141:
            Checked(kit, s, Shift_Profiles, Plot_ReMake);
            return true;
        case 40149:
            Mouse_Placed_Change(kit, s, Selection_Kind::Offset);
            return true;
        case 40124:
            Mouse_Placed_Change(kit, s, Selection_Kind::Scale_X);
            return true;
        case 40115:
            Mouse_Placed_Change(kit, s, Selection_Kind::Scale_Y);
            return true;
        case 40036:
            Checked(kit, s, Set_Focus, Plot_Graph);
            return true;
        case 40026:
            Checked(kit, s, Normalize_Profiles, Plot_ReMake);
            return true;
        case 40102:
            Copy_Profile(kit, s);
            return true;
        case 40023:
            ShowProfile_Config(kit, s);
            Plot_Graph(kit, s);
            return true;
        case 40025:
            Sort_Profiles(kit, s);
            Plot_Graph(kit, s);
            return true;
        case 40037:
            Delete_Profiles(kit, s);
            Plot_ReMake(kit, s);
            return true;
        case 40110:
            // From here on the mouse selects an excluded region in the 2D modes; the entry is
            // disabled to show that the mode is already on.
            p.MoveMode = 2;
            kit.Set_Menu_Enabled(40110, false);
            return true;
        case 40151: {
            bool err = false;
            std::string msg;
            Add_Excluded_Region(kit, s, 0, 0, err, msg);
            if (err) {
                if (msg != "Cancelled") Show_Error_Message(kit, s.messages, msg);
            } else if (s.prefs.Ignore_Excluded_Sides) {
                Plot_ReMake(kit, s);
            } else {
                Plot_Graph(kit, s);
            }
            return true;
        }
        case 40034:
            Admin_Excluded_Regions(kit, s);
            Plot_ReMake(kit, s);
            return true;
        case 40158:
            Playing_Control(kit, s);
            Plot_Graph(kit, s);
            return true;
        case 40033:
            Preferences_Dialog(kit, s);
            return true;
        // X space
        case 40042:
            X_Space_Command(kit, s, "2theta", true);
            return true;
        case 40043:
            X_Space_Command(kit, s, "TOF", true);
            return true;
        case 40017:
            X_Space_Command(kit, s, "d-space", false);
            return true;
        case 40089:
            X_Space_Command(kit, s, "q-space", false);
            return true;
        case 40081:
            X_Space_Command(kit, s, "s-space", false);
            return true;
        case 40087: {
            int status = 0;
            Change_Lambda_Dialog(kit, s, status);
            return true;
        }
        case 40088: {
            int status = 0;
            Change_Dtt_Dialog(kit, s, status);
            return true;
        }
        // Calculations
        case 40100:
            // The lambda supplies the extra flag that Checked cannot pass; 40123 runs the same
            // routine with the flag set to true.
            Checked(kit, s, [](Kit& k, S_State& st, bool& e, std::string& m) { Sum_Average_Profiles(k, st, false, e, m); },
                    Plot_ReMake);
            return true;
        case 40101:
            Checked(kit, s, Difference_Profiles, Plot_ReMake);
            return true;
        case 40162:
            Checked(kit, s, Multiply_Y_Shift_X, Plot_Graph);
            return true;
        case 40123:
            Checked(kit, s, [](Kit& k, S_State& st, bool& e, std::string& m) { Sum_Average_Profiles(k, st, true, e, m); },
                    [](Kit&, S_State&) {});
            // The redraw stands outside Checked, which gets an empty one, so the plot is drawn
            // once in every outcome, also after a cancel.
            Plot_Graph(kit, s);
            return true;
        case 40163:
            Checked(kit, s, Efficiency_Correction, Plot_Graph);
            return true;
        case 40020:
        case 40090:
            if (c == 40020)
                Smoothing_Fourier(kit, s);
            else
                Smoothing_Polynomial(kit, s);
            // Several profiles are shown together on the linear scale after smoothing; a single
            // profile keeps the present mode.
            if (s.store.nperfiles > 1) Set_Mode_Multi(kit, s, false);
            Plot_Graph(kit, s);
            return true;
        case 40095: case 40099: case 40194: case 40225: case 40224: case 40146: case 40150:
        case 40096: case 40097: case 40092: case 40180: case 40147: case 40093: case 40094:
        case 40010: case 40098: case 40160: case 40177: case 40191:
        case 40138: case 40139: case 40159: case 40148: case 40144: case 40145: case 40002:
            return Calculation_Command(kit, s, c);
        // Outside programs and documents
        case 40128: case 40132: case 40107: case 40213: case 40135: case 40117: case 40129: case 40142:
        case 40134: case 40108: case 40188: case 40192: case 40178: case 40193: case 40197: case 40207:
        case 40082: case 40085: case 40084: case 40086: case 40076: case 40121: case 40156: case 40130:
        case 40080: case 40079: case 40104: case 40161:
            return External_Command(kit, s, c);
        case 40155:
            GenericGraphics_Main(kit, s, true);
            kit.Select_Window(LTCX_UI::Main_Window);
            return true;
        // Tools
        case 40140: case 40112: case 40143: case 40153:
            // Reported as handled, so that these ids are not taken for unknown ones.
            return true;  // no work of their own
        case 40154:
            HKLGen_Window(kit, s);
            return true;
        case 40220: case 40221: case 40216: case 40217: case 40218: case 40219:
            Spectral_Lines(kit, s, c);
            return true;
        case 40222:
            Spectral_Lines_Dialog(kit, s);
            return true;
        case 40018:
            About_Dialog(kit, s);
            return true;
        // Mouse modes and navigation of the bottom toolbar
        case 40113:
            // This and 40105 work as a pair: the entry of the mode in force is disabled and the
            // other enabled. Setting MoveMode to 0 also leaves a pending selection, offset or
            // scaling mode.
            kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
            kit.Set_Menu_Enabled(40113, false);
            kit.Set_Menu_Enabled(40105, true);
            p.MoveMode = 0;
            return true;
        case 40105:
            kit.Set_Cursor(LTCX_UI::Cursor_Shape::Move);
            kit.Set_Menu_Enabled(40113, true);
            kit.Set_Menu_Enabled(40105, false);
            p.MoveMode = 1;
            return true;
        case 40133: case 40106: case 40109: case 40116: case 40118: case 40119: case 40136: case 40137:
            Navigate(kit, s, c);
            return true;
        default:
            return false;
    }
}

void Ihand_WinRoot(Kit& kit, S_State& s) {
    switch (s.Msg.type) {
        case Message_Type::Menu_Command:
            // The bounds are the lowest and highest id in the table of Run_Command; a command with
            // an id beyond them has to widen them or it never arrives. The result is not used, so
            // an unknown id inside the range passes silently.
            if (s.Msg.command >= 40002 && s.Msg.command <= 40227) Run_Command(kit, s, s.Msg.command);
            return;
        case Message_Type::Mouse_Down:
        case Message_Type::Mouse_Up:
        case Message_Type::Mouse_Move:
            Mouse_Dispatch(kit, s);
            return;
        case Message_Type::Expose:
            // An uncovered window only needs its picture refreshed, whereas a new size below calls
            // for a full drawing.
            Plot_Refresh(kit, s);
            return;
        case Message_Type::Resize:
            Plot_Graph(kit, s);
            return;
        case Message_Type::Close_Request:
            Exit_Sequence(kit, s);
            return;
    }
}

void Ihand_ChildWindow(Kit& kit, S_State& s) {
    kit.Select_Window(s.config.Editor_Win);
    // Command 2 of the editor window has the same effect as its close box; all other messages only
    // select the window.
    const bool close = s.Msg.type == Message_Type::Close_Request ||
                       (s.Msg.type == Message_Type::Menu_Command && s.Msg.command == 2);
    if (close) kit.Close_Child_Window(s.config.Editor_Win);
}

// The clipboard dialog's buttons arrive as commands of its window.
void Ihand_Clipboard(Kit& kit, S_State& s) {
    if (s.Msg.type == Message_Type::Menu_Command && s.Msg.command == 1266) {
        // Empties the text field and leaves the dialog open.
        kit.Modeless_Put_String(s.plot.Clipboard_Win, 1264, "");
        return;
    }
    if (s.Msg.type == Message_Type::Close_Request ||
        (s.Msg.type == Message_Type::Menu_Command && s.Msg.command == 1267)) {
        kit.Modeless_Unload(s.plot.Clipboard_Win);
        // Cleared together with the unloading, so that the flag does not claim a window that is
        // gone.
        s.plot.Clipboard_Open = false;
    }
}

}  // namespace Spectrel2006

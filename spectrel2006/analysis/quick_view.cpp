// The quick-view window: leafing through the profile files of a folder,
// one at a time with its temperature, zooming into it, and handing the one
// shown to the main window.
#include "spectrel2006/analysis/quick_view.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "math/files.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/io/io.hpp"
#include "ui/message_windows.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Colour;
using LTCX_UI::Message_Type;

namespace {

// Scan_Directory refuses a folder with more files than this and sizes both lists to it, so the
// index of a kept file stays within them.
constexpr int Max_QV_Files = 2000;
// Edges of the plot area as fractions of the drawing area, used both across and up.
constexpr double Plot_Lo = 0.12, Plot_Hi = 0.88;

// The button ids come back as menu commands in Ihand_WinQVPrf and are also used to enable and
// disable the buttons, so an id has to change in all those places together.
LTCX_UI::Toolbar QuickView_Toolbar() {
    LTCX_UI::Toolbar bar;
    bar.id = 30105;
    auto button = [](int id, const char* tip, long colour) {
        LTCX_UI::Toolbar_Button b;
        b.id = id;
        b.tooltip = tip;
        b.icon = LTCX_UI::Plain_Icon(colour);
        return b;
    };
    bar.buttons = {button(40127, "Select directory", 0x00C0C0), button(40103, "Previous file", 0xC08000),
                   button(40131, "Next file", 0x00C080), button(40126, "Set PRF file to Main Window", 0x0000C0),
                   button(40114, "Close QuickView PRF window", 0x404040)};
    return bar;
}

// The drawing frame of the quick view on the selected target, with the
// given plot units.
void QV_Frame(Kit& kit, double xmin, double xmax, double ymin, double ymax) {
    // The units are set from the outside in: the whole area first, then the plot area as fractions
    // of it, then the data range mapped onto that plot area. Drawing and mouse conversion both
    // come through here, which keeps them in agreement.
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Set_Plot_Area(Plot_Lo, Plot_Hi, Plot_Lo, Plot_Hi);
    kit.Set_Plot_Units(xmin, xmax, ymin, ymax);
}

// Turns a mouse position into plot units using QV_Drawn, the range of the last completed drawing.
// The frame is set again on each call, so the result does not depend on the units some other
// drawing left in the kit.
LTCX_UI::Point To_Plot(Kit& kit, const Quick_View_State& q, double x, double y) {
    QV_Frame(kit, q.QV_Drawn.xmin, q.QV_Drawn.xmax, q.QV_Drawn.ymin, q.QV_Drawn.ymax);
    return kit.Graphics_To_Plot(x, y);
}

// Right-aligned in at least the given width: Fixed(26.85, 8, 2) gives three blanks and then 26.85.
// The buffer limits the text to 63 characters.
std::string Fixed(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// Pads with zeros but does not cut: 7 becomes 007, while 1234 keeps its four digits.
std::string Three_Digits(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// Drawn in exclusive-or mode, so a second call with the same corners erases the first. Mouse
// relies on this, and calls must therefore come in pairs.
void Rubber_Band(Kit& kit, const Quick_View_State& q) {
    kit.Rectangle(q.Anchor.x, q.Anchor.y, q.Corner.x, q.Corner.y);
}

// Reads file k from disk and draws it over its full range. k counts from 1 up to QV_Count, while
// the lists count from 0. When the read fails, the message is shown and the status text, the
// ranges and the picture stay as they were.
void Show_File(Kit& kit, S_State& s, int k) {
    Quick_View_State& q = s.qv;
    int status = 0;
    std::string message;
    const fs::path path = LTCX_Files::To_Path(q.QV_Dir) / q.QV_Files[std::size_t(k - 1)];
    Read_Prf_File(s, path.string(), q.QV_Data, q.QV_Info, status, message);
    if (status != 0) {
        Show_Error_Message(kit, s.messages, message);
        return;
    }
    kit.Set_Child_Status_Text(s.config.QuickView_Win, 1,
                              Trim(q.QV_Info.file_dir) + s.config.Sep + Trim(q.QV_Info.file_name) +
                                  Trim_Right(q.QV_Temp_Text[std::size_t(k - 1)]));
    const Diffraction_Pattern& d = q.QV_Data;
    q.QV_Full = {d.x_min, d.x_max, d.y_min, d.y_max};
    // A fifth of the intensity range is added below the minimum to make room for the difference
    // curve and the reflection ticks. With intensities from 0 to 1000 the lower edge is -200.
    q.QV_Full_Low = d.y_min - 0.2 * (double(d.y_max) - d.y_min);
    q.QV_View = {q.QV_Full.xmin, q.QV_Full.xmax, q.QV_Full_Low, q.QV_Full.ymax};
    Plot_QuickView(kit, s, q.QV_View.xmin, q.QV_View.xmax, q.QV_View.ymin, q.QV_View.ymax);
}

void Position_Text(Kit& kit, S_State& s) {
    const Quick_View_State& q = s.qv;
    kit.Set_Child_Status_Text(s.config.QuickView_Win, 2,
                              "( " + Three_Digits(q.QV_Current) + " / " + Three_Digits(q.QV_Count) + " )");
}

// Reads each candidate once, keeping the names and temperatures of the readable ones, then shows
// the first. The patterns themselves are not kept: Show_File reads a file again whenever it is
// displayed.
void Scan_Directory(Kit& kit, S_State& s) {
    Quick_View_State& q = s.qv;
    const LTCX_UI::Window_Id w = s.config.QuickView_Win;
    const auto chosen = kit.Select_Folder({"Select Directory to Search", {}, {}, Trim(q.QV_Dir)});
    if (!chosen.confirmed) return;
    q.QV_Dir = chosen.path;
    // From here on an early return leaves an empty list, and with a count of zero Step,
    // Set_To_Main and Mouse do nothing.
    q.QV_Count = 0;
    std::vector<std::string> prf, qtf;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened yields no entries instead of
    // an exception, and the code ends at the message for an empty folder.
    for (const auto& e : fs::directory_iterator(LTCX_Files::To_Path(q.QV_Dir), ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string ext = e.path().extension().string();
        if (ext == ".prf") prf.push_back(e.path().filename().string());
        if (ext == ".qtf") qtf.push_back(e.path().filename().string());
    }
    const std::size_t n = prf.size() + qtf.size();
    if (n == 0) {
        kit.Show_Message_Box({"No PRF/QTF file in the selected directory ", "Quick View PRF"});
        return;
    }
    if (n > std::size_t(Max_QV_Files)) {
        Show_Error_Message(kit, s.messages, "Too many PRF/QTF files in the selected directory (more than 2000)");
        return;
    }
    // Directory iteration has no defined order, so the names are sorted to make leafing
    // predictable. All .prf files come before the .qtf files.
    std::sort(prf.begin(), prf.end());
    std::sort(qtf.begin(), qtf.end());
    std::vector<std::string> listed = std::move(prf);
    listed.insert(listed.end(), qtf.begin(), qtf.end());
    // The lists get their full size now and are filled from the front; only the first QV_Count
    // entries are meaningful.
    q.QV_Files.assign(std::size_t(Max_QV_Files), {});
    q.QV_Temp_Text.assign(std::size_t(Max_QV_Files), {});

    Form_Template t;
    t.id = 120;
    t.caption = "Analizing directory for PRF files";
    t.width = 200;
    t.height = 30;
    t.controls = {Form_Ctl(1221, Form_Control_Kind::Progress_Bar, {}, 5, 8, 190, 12)};
    kit.Form_Load(t);
    kit.Form_Integer_Range(1221, 1, int(listed.size()));
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    std::string unreadable;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        kit.Form_Put_Integer(1221, int(i + 1));
        int status = 0;
        std::string message;
        // The scan reads into the same records the display uses, so afterwards they hold the last
        // file tried. That is why Show_File has to read the first one again.
        Read_Prf_File(s, (LTCX_Files::To_Path(q.QV_Dir) / listed[i]).string(), q.QV_Data, q.QV_Info, status,
                      message);
        if (status == 0) {
            // The sample temperature is taken as kelvin and also shown in Celsius: 300 gives
            // 300.00 K and 26.85 C.
            const double t_k = q.QV_Data.temp_sample;
            q.QV_Files[std::size_t(q.QV_Count)] = listed[i];
            q.QV_Temp_Text[std::size_t(q.QV_Count)] =
                "   Temperature: " + Fixed(t_k, 8, 2) + " K -- " + Fixed(t_k - 273.15, 8, 2) + " C";
            // Counts readable files only, so a bad file leaves no gap. If the second of three
            // fails, the third is stored at index 1 and is shown as 2 of 2.
            ++q.QV_Count;
        } else {
            unreadable += (unreadable.empty() ? "" : " ") + listed[i];
        }
    }
    kit.Form_Unload();
    // Puts the stored picture back on the window once the progress form is gone.
    if (q.Image) kit.Copy_Image(q.Image, w);
    if (!unreadable.empty()) kit.Show_Message_Box({"Unkown format files:\n" + unreadable, "Attention"});
    if (q.QV_Count == 0) {
        kit.Set_Child_Button_Enabled(w, 40103, false);
        kit.Set_Child_Button_Enabled(w, 40131, false);
        Show_Error_Message(kit, s.messages, "No valid PRF file in the selected directory");
        return;
    }
    q.QV_Current = 1;
    kit.Set_Child_Button_Enabled(w, 40103, false);
    kit.Set_Child_Button_Enabled(w, 40131, q.QV_Count > 1);
    kit.Set_Child_Button_Enabled(w, 40126, true);
    Show_File(kit, s, 1);
    Position_Text(kit, s);
    kit.Report_Mouse(true, false, true);
}

// Moves one file on or back. Leaving a position makes the opposite direction possible, so that
// button is enabled first; the button just used goes off at the end of the list. With three files,
// Next from file 2 gives 3 and disables Next.
void Step(Kit& kit, S_State& s, bool next) {
    Quick_View_State& q = s.qv;
    const LTCX_UI::Window_Id w = s.config.QuickView_Win;
    if (q.QV_Count == 0) return;
    kit.Set_Child_Button_Enabled(w, next ? 40103 : 40131, true);
    q.QV_Current = std::clamp(q.QV_Current + (next ? 1 : -1), 1, q.QV_Count);
    kit.Set_Child_Button_Enabled(w, next ? 40131 : 40103, next ? q.QV_Current < q.QV_Count : q.QV_Current > 1);
    Show_File(kit, s, q.QV_Current);
    Position_Text(kit, s);
}

// Hands the displayed pattern to the main window. After the mode check and a successful
// Add_Profile, it is either appended as a new slot, when no PRF profile is loaded, or written over
// the active PRF slot once the user agrees.
void Set_To_Main(Kit& kit, S_State& s) {
    Quick_View_State& q = s.qv;
    Profile_Store& st = s.store;
    const std::string& mode = s.plot.Plot_Mode;
    if (mode != "single" && mode != "multi" && mode != "none") {
        kit.Show_Message_Box({"Unable to add profile to main\nwindow in mode 2D contour, 3D, 3D Surf\nor fitting",
                              "Warning", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Exclamation});
        return;
    }
    if (q.QV_Count == 0) return;
    kit.Select_Window(LTCX_UI::Main_Window);
    // Starts as failed, so the profile goes on only if the call clears it.
    bool err = true;
    std::string msg;
    Add_Profile(kit, s, q.QV_Data, q.QV_Info, err, msg);
    kit.Select_Window(s.config.QuickView_Win);
    if (err) {
        Show_Error_Message(kit, s.messages, msg);
        return;
    }
    if (!st.PRF_Loaded) {
        if (st.nperfiles >= Max_Profiles) {
            Show_Error_Message(kit, s.messages, "Too many profiles loaded");
            return;
        }
        // Slots count from 1, so the raised count is also the index of the new slot: with two
        // profiles loaded, the new one goes into slot 3 and becomes the active PRF profile.
        ++st.nperfiles;
        st.PRF_Loaded = true;
        st.ProfilePRFactive = st.nperfiles;
        Copy_Profile_Data(q.QV_Data, st.Data(st.nperfiles));
        Copy_Profile_Info(q.QV_Info, st.Info(st.nperfiles));
        if (s.plot.Plot_Mode == "none") Set_Mode_Single(kit, s, false);
        Plot_ReMake(kit, s);
        return;
    }
    if (st.ProfilePRFactive < 1 || st.ProfilePRFactive > st.nperfiles) {
        // A profile file marked loaded without its slot: the mark is repaired
        // and the profile appended as into an empty main window.
        Report_Fault(kit, s, "Fault /spxg_win_qvprf/ihand_winqvprf/20");
        st.PRF_Loaded = false;
        return;
    }
    const int slot = st.ProfilePRFactive;
    // Any answer other than Yes leaves the loaded profile as it is. Overwriting does not change
    // the number of profiles.
    if (kit.Show_Message_Box({"The main window contain a PRF profile:\n" + Trim(st.Info(slot).file_name) +
                                  "\nDo you want overwrite this profile?",
                              "Warning", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question}) != LTCX_UI::Answer::Yes)
        return;
    Copy_Profile_Data(q.QV_Data, st.Data(slot));
    Copy_Profile_Info(q.QV_Info, st.Info(slot));
    Plot_ReMake(kit, s);
}

void Close_QuickView(Kit& kit, S_State& s) {
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Set_Menu_Enabled(40030, true);
    s.plot.QuickView_Open = false;
    if (s.qv.Image) kit.Destroy_Image(s.qv.Image);
    // The zero handle marks that no picture exists; the redraw and refresh code tests it before
    // copying or destroying.
    s.qv.Image = 0;
    kit.Close_Child_Window(s.config.QuickView_Win);
}

// Shows the coordinates under the pointer and runs the zoom: a left press starts the rectangle,
// moves stretch it, and the release makes it the new range. A right press returns to the full
// range.
void Mouse(Kit& kit, S_State& s) {
    Quick_View_State& q = s.qv;
    const LTCX_UI::Message& m = s.Msg;
    const LTCX_UI::Window_Id w = s.config.QuickView_Win;
    if (q.QV_Count == 0) return;
    const auto p = To_Plot(kit, q, m.x, m.y);
    switch (m.type) {
        case Message_Type::Mouse_Move: {
            const bool inside = p.x >= q.QV_Drawn.xmin && p.x <= q.QV_Drawn.xmax && p.y >= q.QV_Drawn.ymin &&
                                p.y <= q.QV_Drawn.ymax;
            kit.Set_Child_Status_Text(w, 3, inside ? "X= " + Trim(Fixed(p.x, 12, 4)) : "");
            kit.Set_Child_Status_Text(w, 4, inside ? "Y= " + Trim(Fixed(p.y, 12, 1)) : "");
            if (q.QV_Dragging == 1) {
                // The old rectangle must be erased before the corner changes, because erasing
                // means drawing it again at exactly the same place.
                Rubber_Band(kit, q);
                q.Corner = {m.x, m.y};
                Rubber_Band(kit, q);
            }
            return;
        }
        case Message_Type::Mouse_Down:
            if (m.button == LTCX_UI::Mouse_Button::Left) {
                kit.Report_Mouse(true, true, true);
                q.QV_Dragging = 1;
                kit.Set_Colour_By_Name("Yellow");
                kit.Set_Exclusive_Or(true);
                // Both corners start at the pointer, in window coordinates, so the first move
                // already has a rectangle to erase.
                q.Anchor = q.Corner = {m.x, m.y};
                Rubber_Band(kit, q);
            } else if (m.button == LTCX_UI::Mouse_Button::Right) {
                q.QV_View = {q.QV_Full.xmin, q.QV_Full.xmax, q.QV_Full_Low, q.QV_Full.ymax};
                Plot_QuickView(kit, s, q.QV_View.xmin, q.QV_View.xmax, q.QV_View.ymin, q.QV_View.ymax);
            }
            return;
        case Message_Type::Mouse_Up: {
            if (q.QV_Dragging != 1) return;
            q.QV_Dragging = 0;
            kit.Report_Mouse(true, false, true);
            // Erases the last rectangle, which works only while exclusive-or is still on.
            Rubber_Band(kit, q);
            kit.Set_Exclusive_Or(false);
            const auto a = To_Plot(kit, q, q.Anchor.x, q.Anchor.y);
            // A width of at most 0.02 in x units counts as a click and keeps the drawn range.
            // Otherwise the corners are put in order, so dragging from x = 40 back to 30 still
            // gives 30 to 40.
            if (std::abs(a.x - p.x) <= 0.02)
                q.QV_View = q.QV_Drawn;
            else
                q.QV_View = {std::min(a.x, p.x), std::max(a.x, p.x), std::min(a.y, p.y), std::max(a.y, p.y)};
            Plot_QuickView(kit, s, q.QV_View.xmin, q.QV_View.xmax, q.QV_View.ymin, q.QV_View.ymax);
            return;
        }
        default:
            return;
    }
}

}  // namespace

void Open_QuickView(Kit& kit, S_State& s) {
    const LTCX_UI::Window_Id w = kit.Open_Child_Window({"Quick View PRF Window", 400, 300});
    // Stored before any drawing, since Plot_QuickView_Empty takes the window from here.
    s.config.QuickView_Win = w;
    s.plot.QuickView_Open = true;
    s.qv.QV_Count = 0;
    kit.Select_Window(w);
    kit.Show_Child_Toolbar(w, QuickView_Toolbar());
    // The four status parts hold, in order, the file with its temperature, the position in the
    // list, X and Y.
    const int widths[] = {750, 80, 100, 0};
    kit.Set_Child_Status_Parts(w, widths);
    for (int id : {40103, 40131, 40126}) kit.Set_Child_Button_Enabled(w, id, false);
    Plot_QuickView_Empty(kit, s);
}

void Plot_QuickView_Empty(Kit& kit, S_State& s) {
    Quick_View_State& q = s.qv;
    const LTCX_UI::Window_Id w = s.config.QuickView_Win;
    if (q.Image) kit.Destroy_Image(q.Image);
    // The prompt is drawn into an image of the window's size and then copied; the image is kept so
    // that an expose needs no new drawing.
    q.Image = kit.Create_Image(kit.Window_Size(w));
    kit.Select_Image(q.Image);
    kit.Clear_To_Colour(LTCX_UI::Colour_From_RGB(s.prefs.QV_Back_Colour));
    QV_Frame(kit, 0, 1, 0, 1);
    kit.Set_Colour({0, 0, 0});
    const std::string text = "Select the directory to view";
    kit.Text(0.5 - kit.Text_Width(text) / 2, 0.5, text);
    kit.Copy_Image(q.Image, w);
    kit.Select_Window(w);
}

// Draws the current pattern over the given range into a fresh image, copies it to the window and
// records the range for the mouse. The order matters, as later items paint over earlier ones.
void Plot_QuickView(Kit& kit, S_State& s, double xmin, double xmax, double ymin, double ymax) {
    Quick_View_State& q = s.qv;
    const LTCX_UI::Window_Id w = s.config.QuickView_Win;
    const Diffraction_Pattern& d = q.QV_Data;
    // Written as negations so that a NaN limit is refused too. Returning before the old image is
    // destroyed keeps the previous picture.
    if (!(xmax > xmin) || !(ymax > ymin)) return;  // nothing to span
    if (q.Image) kit.Destroy_Image(q.Image);
    q.Image = kit.Create_Image(kit.Window_Size(w));
    kit.Select_Image(q.Image);
    // Zero line of the difference curve, 0.14 of the intensity range below the minimum. With
    // intensities from 0 to 1000 it lies at -140, and a point with 500 observed and 480 calculated
    // is drawn at -120.
    const double L = d.y_min - 0.14 * (double(d.y_max) - d.y_min);
    const Colour back = LTCX_UI::Colour_From_RGB(s.prefs.QV_Back_Colour);
    kit.Clear_To_Colour(back);
    QV_Frame(kit, xmin, xmax, ymin, ymax);
    kit.Set_Colour({0, 0, 0});
    kit.Plot_Axes({ymin, xmin, LTCX_UI::Axis_Style::Ticks_And_Numbers});
    const std::string xs = Trim(d.scattering_variable);
    if (xs == "2theta")
        kit.Axis_Titles("2Theta", "Intensity (arb. units)");
    else if (xs == "TOF")
        kit.Axis_Titles("TOF (usec)", "Intensity (arb. units)");
    else if (xs == "mono")
        kit.Axis_Titles("Intensity (arb. units)", "Fcalc. - Fobs.");
    kit.Plot_Title(d.title.substr(0, 180));
    const std::size_t n = std::size_t(std::max(0, d.npts));
    const bool points = Trim(q.QV_Info.profile_kind) == "MONO";
    const auto style = points ? LTCX_UI::Plot_Style::Markers : LTCX_UI::Plot_Style::Lines;
    std::vector<float> diff(n);
    for (std::size_t i = 0; i < n && i < d.y.size() && i < d.ycalc.size(); ++i)
        diff[i] = float(L + d.y[i] - d.ycalc[i]);
    auto curve = [&](const std::vector<float>& y, Colour c) {
        LTCX_UI::Data_Set set;
        // The set only views the vectors, so they must live until Plot_Data returns. Cutting at
        // the real size guards against a point count larger than the data.
        set.x = std::span<const float>(d.x.data(), std::min(n, d.x.size()));
        set.y = std::span<const float>(y.data(), std::min(n, y.size()));
        set.style = style;
        set.colour = c;
        kit.Plot_Data(set);
    };
    curve(d.y, {255, 0, 0});
    // The calculated and difference curves appear only when there is a calculated value for each
    // point.
    if (d.ycalc.size() >= n && n > 0) {
        curve(d.ycalc, {0, 0, 0});
        curve(diff, {0, 0, 255});
    }
    // Reflection ticks, a row per phase below the profile.
    std::vector<LTCX_UI::Segment> ticks;
    const Profile_Info& info = q.QV_Info;
    for (int j = 0; j < info.nrefl && std::size_t(j) < info.refl_pos.size(); ++j) {
        const double x = info.refl_pos[std::size_t(j)];
        if (!(x > xmin && x < xmax)) continue;
        const int ph = std::size_t(j) < info.refl_phase.size() ? info.refl_phase[std::size_t(j)] : 1;
        // Each phase has its own row, placed as a fraction of L. With L = -140, phase 1 runs from
        // -42 to -53.9 and phase 2 from -56 to -67.9. Ticks starting below the frame are dropped,
        // and those crossing its edge are cut there.
        const double y1 = (0.3 + 0.1 * (ph - 1)) * L;
        double y2 = (0.385 + 0.1 * (ph - 1)) * L;
        if (!(y1 > ymin)) continue;
        if (y2 <= ymin) y2 = ymin;
        ticks.push_back({x, y1, x, y2});
    }
    kit.Set_Colour({0, 128, 0});
    if (!ticks.empty()) kit.Plot_Segments(ticks);
    if (s.prefs.QV_Show_Excl && info.nexcl > 0) {
        kit.Set_Colour(back);
        kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
        // Excluded regions are hidden by painting the background colour over the full height, so
        // this has to follow the curves and ticks. Each region is clipped to the visible range,
        // and one wholly outside it is skipped.
        for (int k = 0; k < info.nexcl && k < Max_Excluded_Regions; ++k) {
            const double lo = std::max<double>(xmin, info.excl_lo[std::size_t(k)]);
            const double hi = std::min<double>(xmax, info.excl_hi[std::size_t(k)]);
            if (hi > lo) kit.Plot_Rectangle(lo, ymin, hi, ymax);
        }
        // Back to outline, so that later rectangles such as the zoom band are not filled.
        kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    }
    kit.Copy_Image(q.Image, w);
    kit.Select_Window(w);
    // Recorded only after a completed drawing, so To_Plot matches what is on the screen even when
    // a requested range was refused.
    q.QV_Drawn = {xmin, xmax, ymin, ymax};
}

void Ihand_WinQVPrf(Kit& kit, S_State& s) {
    const LTCX_UI::Window_Id w = s.config.QuickView_Win;
    kit.Select_Window(w);
    const LTCX_UI::Message& m = s.Msg;
    switch (m.type) {
        case Message_Type::Menu_Command:
            switch (m.command) {
                case 40127: Scan_Directory(kit, s); return;
                case 40131: Step(kit, s, true); return;
                case 40103: Step(kit, s, false); return;
                case 40126: Set_To_Main(kit, s); return;
                case 40114: Close_QuickView(kit, s); return;
                default: return;
            }
        case Message_Type::Close_Request:
            if (s.plot.Plot_Mode == "none") kit.Report_Mouse(false, false, false);
            Close_QuickView(kit, s);
            return;
        case Message_Type::Expose:
            if (s.qv.Image) kit.Copy_Image(s.qv.Image, w);
            return;
        case Message_Type::Resize:
            // The image has the old window size, so it is drawn anew; QV_View keeps the current
            // zoom.
            if (s.qv.QV_Count == 0)
                Plot_QuickView_Empty(kit, s);
            else
                Plot_QuickView(kit, s, s.qv.QV_View.xmin, s.qv.QV_View.xmax, s.qv.QV_View.ymin, s.qv.QV_View.ymax);
            return;
        case Message_Type::Mouse_Down:
        case Message_Type::Mouse_Up:
        case Message_Type::Mouse_Move:
            Mouse(kit, s);
            return;
    }
}

// Copies the stored picture without redrawing, and does nothing when the window is closed or has
// no picture.
void QuickView_Refresh(Kit& kit, S_State& s) {
    if (s.plot.QuickView_Open && s.qv.Image) kit.Copy_Image(s.qv.Image, s.config.QuickView_Win);
}

}  // namespace Spectrel2006

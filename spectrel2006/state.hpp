// The one state object of Spectrel-2006: the profile store, the plot
// state, the start-up configuration, the preferences, the fit selection
// and the message-window state. Every routine of the program receives it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"
#include "math/matrix.hpp"
#include "optimization/lsq.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "ui/grid_views.hpp"
#include "ui/message_windows.hpp"
#include "ui/surface_model.hpp"
#include "ui/ui.hpp"

namespace Spectrel2006 {

using LTCX_Diffraction_Patterns::Diffraction_Pattern;

inline constexpr int Max_Profiles = 2000;
inline constexpr int Max_Excluded_Regions = 100;
inline constexpr int Max_Fit_Peaks = 400;
inline constexpr int Max_Phases = 16;

// What the plotter adds to a loaded pattern: its file, its kind and, for a
// profile file, its phases, reflections and excluded regions.
struct Profile_Info {
    std::string file_name;     // 250
    std::string file_dir;      // 250, no final separator
    std::string profile_kind;  // "PRF", "DATA", "MONO", "COPY" ...
    int nphases = 0;
    int nrefl = 0;
    std::vector<int> nvk;     // per phase
    std::vector<float> kvec;  // 3 x max nvk x nphases
    std::vector<int> refl_code, refl_kvec, refl_phase;
    std::vector<float> refl_pos;
    std::vector<std::string> refl_label;  // 80 each
    int nexcl = 0;
    std::array<float, Max_Excluded_Regions> excl_lo{}, excl_hi{};
    bool operator==(const Profile_Info&) const = default;
};

// 2000 preallocated slots; slot numbers run from 1. Records are held by
// handle so that reordering moves pointers, never point arrays.
struct Profile_Store {
    std::vector<std::unique_ptr<Diffraction_Pattern>> data;
    std::vector<std::unique_ptr<Profile_Info>> info;
    int nperfiles = 0;
    int ProfilePRFactive = 0;
    bool PRF_Loaded = false;
    // Slot 1 holds an embedded fit's result: drawn like a profile file
    // while its kind stays its own.
    bool Fit_Shown = false;
    std::vector<char> Profile_Shown, Profile_Calc_Style, Profile_Diff_Style;
    bool Show_Ycalc = true, Show_Diff = true, Show_Refl = true, Show_Bgr = false;
    // Set by the data-file loaders: the last load into an empty store
    // brought more than one profile.
    bool Profiles_Uniform = false;

    Profile_Store();
    Diffraction_Pattern& Data(int slot) { return *data[std::size_t(slot - 1)]; }
    Profile_Info& Info(int slot) { return *info[std::size_t(slot - 1)]; }
    // The slot drawn with its calculated curve, difference and ticks: the
    // profile file's, else a fit's slot 1; 0 for none.
    int Calc_Drawn_Slot() const {
        if (PRF_Loaded) return ProfilePRFactive;
        return Fit_Shown && nperfiles >= 1 ? 1 : 0;
    }
};

struct Limits {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct Plot_State {
    std::string Plot_Mode = "none";
    std::string XSpace = "----";
    int Calc_Mode = 0;
    int MoveMode = 0;
    bool Mixed_Scat_Var = false;
    std::string X_Axis_Label, Y_Axis_Label;
    Limits Plot_Limits, Data_Range;
    // Layout of a profile-file plot below the patterns.
    double Diff_Band = 0, Diff_Offset = 0, Low_Margin = 0, Tick_Unit = 0;
    int Phase_Count = 0;
    std::array<double, Max_Phases> Tick_Top{}, Tick_Bottom{};
    int Contour_First = 1, Contour_Last = 0;
    LTCX_UI::Image_Id Plot_Bitmap = 0;
    LTCX_UI::Pixel_Size Plot_Bitmap_Size;
    Limits Graph_Window;  // the limits of the last 2D drawing
    // Work arrays of the drawing, kept so a redraw allocates nothing.
    std::vector<float> Plot_Work, Plot_Work2;
    std::vector<LTCX_UI::Segment> Plot_Segments;
    std::vector<LTCX_UI::Colour> Plot_Segment_Colours;
    double Window_Units_X = 1200, Window_Units_Y = 800;
    double Frame_X1 = 0.15, Frame_Y1 = 0.15, Frame_X2 = 0.85, Frame_Y2 = 0.85;

    // Things that refer to loaded data, cleared when all profiles close.
    struct Generated_Reflection {
        float x = 0, intensity = 0;
        std::string label;  // 30
    };
    int HKLGen_Nref = 0;
    std::vector<Generated_Reflection> HKLGen_Refl;
    bool HKLGen_On = false;
    std::array<int, 4> Mouse_Selection{};
    double Shift_Last_X = 0, Shift_Last_Y = 0;
    int Raw_Data_Option = 0;
    bool Load_Numors_2D = false;
    bool Refresh_QuickView = false;
    int Handler_Counter = 0;

    // Menu-handler state.
    bool Target_At_Centre = false, Log_Scale = false;
    double Rotation_3D = 0, Elevation_3D = 22;
    bool Clipboard_Open = false, QuickView_Open = false;
    // The modeless clipboard (128) and HKL-generation (156) windows, as the
    // kit numbered them when they opened.
    LTCX_UI::Window_Id Clipboard_Win = LTCX_UI::No_Window, HKLGen_Win = LTCX_UI::No_Window;
    std::string Numor_Dir;
    bool Numor_Dir_Set = false;
    bool Lines_Mode = false;
    int Line_Ka1 = 0, Line_Ka2 = 0, Line_Kb = 0, Line_WLa = 0;
    std::vector<int> Sel_Profiles;

    // The default mouse mode: the zoom drag and the reflections picked
    // near the cursor (at most 28), kept between events.
    struct Cursor_State {
        int Zoom_Active = 0;
        LTCX_UI::Point Zoom_Start, Zoom_Current;
        bool Cursor_In_Plot = false;
        double Last_X = 0, Last_Y = 0;  // plot units of the last read-out
        int Picked_N = 0;
        std::array<int, 28> Picked_Refl{};
        std::array<std::string, 28> Picked_Labels;
        bool Picked_Draw = false, Picked_Erase = false;
        bool Prev_PRF_Set = false, Prev_HKL_Set = false;
        std::array<int, 28> Prev_PRF_Refl{}, Prev_HKL_Refl{};
    } cursor;
    // The drag of the plot, the excluded-region band and the 3D turn.
    struct Drag_State {
        bool Drag_Active = false, Band_Active = false, Turn_Active = false;
        double Last_X = 0, Last_Y = 0;        // plot units (drag), graphics units (turn)
        double Band_Start = 0, Band_End = 0;  // graphics x
        bool Contour_Active = false;
        LTCX_UI::Point Contour_Start, Contour_Current;  // graphics units
        int View_First = 1, View_Last = 0;              // pattern range as drawn
    } drag;
    bool Fit_Peaks_From_Picked = false;
    // The calculation sub-modes: what a click does, and what was prepared.
    bool Peak_Add = false, Peak_Remove = false, Backgr_Add = false, Backgr_Remove = false;
    bool Peaks_Detected = false, Fit_Peaks_Ready = false, Fit_Reset_Pending = true;
    bool Fit_Auto_Detection = false;  // item 40194 marked
    // The shifts and multipliers the multiply dialog applied, per slot.
    std::vector<double> XShift_Sum = std::vector<double>(Max_Profiles, 0.0);
    std::vector<double> YMult_Prod = std::vector<double>(Max_Profiles, 1.0);
    // The scaling and offset gestures on the chosen profiles (graphics units).
    struct Scaling_State {
        bool In_Zone = false, Held = false, Ref_Selected = false, Positive = false, Active = false;
        LTCX_UI::Point Start, End;
    } scaling;
};

struct Fit_Peak {
    float position = 0, intensity = 0;
    float shift_alpha = 0, shift_beta = 0, shift_width = 0, shift_eta = 0;
    int selected = 1;
    bool placed = false, width_placed = false;
    std::array<int, 6> refine{1, 1, 1, 0, 0, 0};
};

struct Picked_Peak {
    float position = 0, intensity = 0, background = 0;
};

struct XY_Point {
    float x = 0, y = 0;
};

// An instrument resolution file as the fit dialogs take start values from
// it; `given` per source: JOBT, PROF, GEOM, THRG, six-number lines, WAVE,
// CTHM, RKK, ASYM, TOFRG, SIGMA, D2TOT, ALFBE, ALFBT, TWOTH, D2TOF, GAMMA.
struct Resolution_Record {
    std::array<bool, 17> given{};
    std::string title;
    int ireso = 0, job = 0, prof_kind = 0, geom = 0, single_value = 0, n_six_rows = 0, n_three_rows = 0;
    std::array<float, 3> prof_par{}, range{}, wave{}, sigma{}, gamma{};
    float geom_par = 0, cthm = 0, rkk = 0, twoth = 0;
    std::array<std::array<float, 6>, 2> six_rows{};
    std::array<std::array<float, 3>, 60> three_rows{};
    std::array<float, 2> asym{}, d2tof{};
    std::array<float, 4> d2tot{}, alfbe{}, alfbt{};
};

struct Fit_Selection {
    std::string Fit_Title;  // of the last .pik read
    Resolution_Record Fit_IRF;
    int Fit_Cycles = 30;
    float x_ini = 0, bkg_ini = 0, x_fin = 0, bkg_fin = 0;
    bool ini_placed = false, fin_placed = false;
    int Picked_Background_Count = 0;
    // The background points were read from a .pik file: the fit takes them
    // as they are (a picked line is completed with points under the peaks).
    bool Fit_Background_Read = false;
    std::array<XY_Point, Max_Fit_Peaks> Fit_Background{};
    int Fit_Background_Count = 0;
    std::array<int, Max_Fit_Peaks> Fit_Background_Refine{};
    std::array<Picked_Peak, Max_Fit_Peaks> Picked_Peaks{};
    int Picked_Peak_Count = 0;
    std::array<Fit_Peak, Max_Fit_Peaks> Fit_Peaks{};
    int Fit_Peak_Count = 0;
    std::array<float, 2> Fit_Lambda{};
    float Fit_Ka_Ratio = 0;
    int Fit_Ka_Ratio_Refine = 0;
    float Fit_Lambda_Ratio = 1;
    int Fit_Inst = 0;
    std::array<float, 2> Fit_Asym{};
    std::array<int, 2> Fit_Asym_Refine{};
    std::array<float, 6> Fit_Shape{};
    std::array<int, 6> Fit_Shape_Refine{};
    float Fit_D2TOF = 0;
    bool Fit_Make_IRF = false, Fit_Make_IPC = false, Fit_Plot_Peaks = false, Fit_Save_Calc = false;
    bool Fit_Integrated = false, Pik_Integrated = false, Fit_Done = false, Fit_TOF_Fresh = false;
    LTCX_Optimization_LSQ::LSQ_Conditions Fit_Conditions;
    LTCX_Optimization_LSQ::LSQ_State_Vector Fit_State{LTCX_Optimization_LSQ::LSQ_Max_Param};
};

// What the constant-wavelength model keeps per peak between the set-up pass
// (the first point) and the later points: its Kalpha1 and Kalpha2 lines.
struct Quenta_Line {
    float tth = 0, fwhm = 0, eta = 0, inten = 0;
    float dhdu = 0, dhdv = 0, dhdw = 0, dhdz = 0;
};
struct Quenta_Peak_Work {
    Quenta_Line ka1, ka2;
    float dtth2 = 1;            // d(2theta2) / d(2theta1)
    float ka1_dh = 0, ka2_dh = 0;  // d fwhm / d(2theta) of each line
};
// The time-of-flight model's per-peak values of its set-up pass.
struct Quentor_Peak_Work {
    float sig2 = 0, f0 = 0, f1 = 0, f2 = 0, dsig2_dpos = 0, inten = 0;
};

// The work of the embedded peak fits: the fit points, the selection data
// the models read, their per-peak tables and best chi-square cells, the
// width-split values and the least-squares module state of the fits.
struct Peak_Fit_Work {
    // Fit points: nobs entries each.
    int nobs = 0;
    std::vector<float> x, y, sigma, ycalc, bkg, weight;
    float Fit_Chi2 = 0;
    // Selection data of the models.
    int Nbac = 0;
    std::vector<float> xb;  // background x, Nbac entries
    int Jobt = 0;
    float Lambda_Ratio = 1, Dtt1 = 1;
    bool Use_Asym = false, Use_Hps = false;
    float Fit_Eta = 0, Split_FWHM = 0, Split_HL = 0;
    // Per-peak tables of the last set-up pass.
    int npeaks = 0, first_peak = 0;  // first_peak: 0-based index of the first peak parameter
    std::vector<Quenta_Peak_Work> cw;
    std::vector<Quentor_Peak_Work> tof;
    bool Tof_Lorentz_Switch = false;
    // Residual routines: their own work vectors and best chi-square cells,
    // reset at the start of each fit.
    LTCX_Optimization_LSQ::LSQ_State_Vector work_cw, work_tof;
    float best_chi2_cw = 1e30f, best_chi2_tof = 1e30f;
    bool Nonfinite = false;  // a residual was not a finite number
    LTCX_Optimization_LSQ::LSQ_Module_State lsq;
    // Where the progress lines go; none when null.
    std::ostream* Console = nullptr;
};

// What the start-up learns from the system and fixes for the run.
struct Config {
    std::string Prog_Name, Prog_Version, Prog_Date, Prog_Line1, Prog_Line2;
    std::string OS_Tag, Sep, Line_End;
    std::string Start_Dir, Pref_File, Recent_List_File;
    std::array<std::string, 5> Recent_File;
    std::string Suite_Folder, Settings_Folder, Last_Directory, Last_Korvel_File, Run_Korvel_Path;
    std::string Last_Data_File;  // the start of the refinement run's data-file selector
    // The suite's current control file (the last one run) and the addresses
    // of the web commands.
    std::string Current_File;
    std::string Web_Site_Address = "https://korvel-suite.org", Download_Address = "https://korvel-suite.org/download";
    // Outside programs and the suite's executables.
    std::string Text_Editor, Web_Browser, PDF_Reader, CIF_Viewer, PS_Viewer, Compression_Program;
    std::string File_Manager, Terminal, Console_Prefix;
    std::string Korvel_Exe, Tabrell_Exe, Vistaro_Exe, GValdris_Exe, GIrvenna_Exe, Jorren_Exe, Dicvol_Exe,
        Vectrix_Exe, Treor_Exe, Numfetch_Exe, Ito_Exe, Pairwell_Exe;
    std::string Cmd_File, Cmd_Size;
    LTCX_UI::Window_Id QuickView_Win = -100, Editor_Win = -101;
};


struct Font_Setting {
    long colour = 0;
    int position = 0, font = 1, style = 1, size = 10;
};

struct Curve_Style_Row {
    long line_colour = 0;
    int line_style = 0, line_pitch = 1;
    long marker_colour = 0;
    int marker_type = 2, marker_size = 5;
    bool marker_follows_line = true;
};

struct Prf_Curve_Style {
    long colour = 0;
    int line_style = 0, pitch = 1, marker_style = 2, marker_size = 5;
};

struct Preferences {
    int Win_Width = 800, Win_Height = 500;
    long Win_Back_Colour = 0, Win_Text_Colour = 0;
    bool Win_Flag = true;
    bool Always_Save_Context = false, Use_Internal_Editor = true;
    std::array<Curve_Style_Row, 12> Curve_Style{};
    std::string Graph2D_Single_Title, Graph2D_Title;
    long Graph_Back_Colour = 0, Graph_Fore_Colour = 0;
    Font_Setting Title_Font, LabelX_Font, LabelY_Font, Legend_Font, ScaleX_Font, ScaleY_Font;
    Prf_Curve_Style Ycalc_Style, Ydif_Style;
    long Refl_Colour = 0;
    int Refl_Pitch = 1;
    bool Refl_Live = false;
    long Excl_Colour = 0;
    bool Show_Excl = true, Ignore_Excluded_Sides = false, Match_Excl_Colour = true, Hide_Negative = true;
    std::string Contour_Title;
    std::array<long, 4> Contour_Colours{};
    int Contour_Type = 1, Contour_Levels = 20, Contour_Granularity = 30;
    std::array<long, 20> Contour_Palette{};
    // Saturation of the 2D contour plot, kept while the program runs.
    bool Contour_Saturation = false;
    double Contour_Saturation_Value = 0;
    std::string Graph3D_Title;
    long Graph3D_Background = 0;
    std::string Surface_Title;
    std::array<long, 4> Surface_Colours{};
    int Surface_Type = 1;
    long QV_Back_Colour = 0, QV_Fore_Colour = 0, QV_Excl_Colour = 0;
    bool QV_Show_Excl = true;
};

// The process environment as the start-up reads it; tests give their own.
struct Environment {
    std::optional<std::string> korvel, home;
    std::string system = "linux";  // "linux", "mac", "windows" or another name
    static Environment From_Process();
};

// Thresholds, peak type and smoothing passes of the automatic search; they
// keep their values while the program runs.
struct Search_Conditions {
    float peak_threshold = 0.02f, shoulder_threshold = 2.0f, bkg_threshold = 0.05f;
    int peak_type = 1;  // 1 single peaks; 2, 3, 4 Cu, Mo, Co Kalpha doublets
    int iterations = 3;
};

// Points found by the search: positions, intensities (background values
// in the background search) and the background under each peak.
struct Detected_Points {
    int np = 0;
    std::vector<float> x, y, bgr;
};

// The search's error state and its work arrays, kept from call to call so
// that a search allocates only when the window grows.
struct Peak_Search_Work {
    bool Err_Search = false;
    std::string Err_Search_Mess;  // 120
    std::vector<float> xw, yw, d2w, xr, yr, der1, der2;
    std::vector<float> bx, by, b2;
    std::vector<float> cx, cy, cb, ct;
};

// What the data, numor and raw-file loaders keep between calls.
struct Io_State {
    int Data_Format = 1;          // 1 to 15, the row of the format table
    std::string Numfetch_Save_Dir;  // chosen with the browse button of the numor dialog
    bool Efficiency_On = false;   // raw files: divide by the detector efficiencies
};

// The quick-view window: the folder browsed, its readable profile files
// with their temperature texts, the file shown in its own scratch records
// and the limits of its view.
struct Quick_View_State {
    std::string QV_Dir;
    std::vector<std::string> QV_Files, QV_Temp_Text;
    int QV_Count = 0, QV_Current = 0;
    Diffraction_Pattern QV_Data;
    Profile_Info QV_Info;
    Limits QV_Full, QV_View, QV_Drawn;
    double QV_Full_Low = 0;  // ymin lowered by a fifth of the range
    int QV_Dragging = 0;
    LTCX_UI::Point Anchor, Corner;
    LTCX_UI::Image_Id Image = 0;
};

// The pair-distribution input dialog's texts and values, kept between two
// uses so that it reopens as it was left.
struct Pdf_Input_State {
    std::string Cell_Text, Spg_Text, Atoms_Text;
    // Rmin, Rmax, Rstep, Qmax, Qdamp, Qbroad, linear and quadratic sharpening.
    std::array<double, 8> Values{0.5, 20.0, 0.01, 30.0, 0.012, 0.02, 0.1, 0.2};
    std::string Output_Name = "PDF_LCF_File.lcf";
    int Radiation = 1;  // 1 neutrons, 2 X-rays
};

// The intensity grid of the multi-profile views (x by profiles), replaced
// by every successful Prepare_Grid_Multi, and the work of its drawings.
struct Grid_State {
    std::vector<float> Grid_X, Grid_Y;
    LTCX_Math::Matrix<float> Grid_Z;  // (nx, ny), x fastest
    std::string Grid_Y_Label;
    // Work kept between drawings, so a redraw per mouse move allocates
    // nothing once it has grown.
    LTCX_Math::Matrix<float> Reduced_Z, Contour_Points;
    std::vector<float> Reduced_X, Level_Values;
    std::vector<double> Levels;
    std::vector<LTCX_UI::Colour> Colours;
    std::vector<LTCX_UI::Contour_Level> Contours;
    std::vector<LTCX_UI::Segment> Segments;
    LTCX_UI::Polygon_Batch Batch;
    LTCX_UI::Surface_Scratch Surface;
};

// The trial space group and cell of the HKL generation window, and the
// list its generator fills (kept so a trackbar step allocates nothing once
// it has grown).
struct HKLGen_State {
    std::string HKLGen_SpaceGroup = "P 1";
    std::string HKLGen_CrystalSystem = "Triclinic";
    std::array<float, 6> HKLGen_Cell{5, 5, 5, 90, 90, 90};  // a, b, c, alpha, beta, gamma
    std::vector<LTCX_Reflections_Utilities::Reflect_Type> Work;
    // Dialog 156 between its messages: the base cell of the trackbars,
    // their divisors and whether the live mode runs.
    std::array<float, 6> HKLGen_Cell0{};
    std::array<double, 6> HKLGen_Step{200, 200, 200, 200, 200, 200};
    bool HKLGen_Live = false;
};

// What the model window keeps: the program-wide colours and animation step
// (kept between openings) and the values reset on each opening.
struct Model3D_State {
    long Model_Colour = 160 + 256 * 50 + 65536 * 192;
    long Edge_Colour = 0;
    double Anim_Step = 4;
    std::string W3D_File;
    LTCX_UI::Window_Id Model3D_Window = LTCX_UI::No_Window;
    int Render_Method = 4;  // 0 wireframe .. 5 (1 and 5 are never chosen)
    double Light_Elevation = 45, Light_Rotation = 0, Light_Distance = 12;
    double View_Elevation = 22.5, View_Rotation = -45, View_Distance = 20;
    double Scale_X = 1, Scale_Y = 1, Scale_Z = 1;
    LTCX_UI::Vec3d View_Position{}, Light_Position{};
    bool Dragging = false, Animating = false;
    LTCX_UI::Point Drag_Last;
    LTCX_UI::Surface_Model Model;
    LTCX_UI::List_Id List = 0;
    LTCX_UI::Image_Id Image = 0;
    LTCX_UI::Image_Id Diagram = 0;  // the 300 x 100 picture of dialogs 123 and 130
    std::vector<float> Smooth_Work, Column, Reduced_X;
    LTCX_Math::Matrix<float> Reduced_Z;  // a large grid joined into blocks
};

struct Spectrel2006_State {
    Profile_Store store;
    Quick_View_State qv;
    Pdf_Input_State pdf;
    Io_State io;
    Plot_State plot;
    Grid_State grid;
    HKLGen_State hklgen;
    Model3D_State model3d;
    Config config;
    Preferences prefs;
    Fit_Selection fit;
    Peak_Fit_Work peakfit;
    Search_Conditions search_conditions;
    Peak_Search_Work search;
    LTCX_Message_Windows::Message_Windows_State messages;
    // the 2D-detector window's state, made at its first opening
    std::shared_ptr<struct Detector2D_State> detector2d;
    Environment env;
    LTCX_UI::Message Msg;
    LTCX_UI::Window_Id Cur_Win = LTCX_UI::Main_Window;
    bool Exit_Requested = false;
    bool Pref_Found = false, Pref_Error = false;
    std::string Pref_Error_Message;
};

}  // namespace Spectrel2006

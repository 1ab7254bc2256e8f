// The 2D-detector window of Spectrel-2006: single-crystal numors, their
// frames and images, cross sections and omega scans, and the
// reciprocal-space map of a numor. The state lives for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "math/matrix.hpp"

namespace Spectrel2006 {

using LTCX_Vintor_Instrm_Data::SXTAL_Numor;

// The reciprocal-space map of a numor: mean intensities on a regular grid
// of h, k, l; cell (i, j, m) from 1 at (i-1) + NH ((j-1) + NK (m-1)).
struct HKL_Map {
    std::array<float, 3> Map_Box_Min{}, Map_Box_Max{}, Map_Range{}, Map_Step{};
    std::array<int, 3> Map_Divisions{};
    int Map_NH = 0, Map_NK = 0, Map_NL = 0;
    std::vector<float> Map_QH, Map_QK, Map_QL;
    std::vector<float> Map_HKL;
    float& operator()(int i, int j, int m) {
        return Map_HKL[std::size_t(i - 1) + std::size_t(Map_NH) * (std::size_t(j - 1) + std::size_t(Map_NK) * std::size_t(m - 1))];
    }
    float operator()(int i, int j, int m) const {
        return Map_HKL[std::size_t(i - 1) + std::size_t(Map_NH) * (std::size_t(j - 1) + std::size_t(Map_NK) * std::size_t(m - 1))];
    }
};

// Work arrays of the map build, kept between builds so that a rebuild
// does not fault in fresh pages.
struct HKL_Map_Scratch {
    std::vector<double> sum;
    std::vector<std::int32_t> count, cell_of;
    std::vector<float> gammas, nus, z1, copy;
};

// A coordinate zone of the window: plot area (fractions) and plot units.
struct Zone_2D {
    double area_x1 = 0, area_x2 = 1, area_y1 = 0, area_y2 = 1;
    double x1 = 0, x2 = 1, y1 = 0, y2 = 1;
    double z1 = 0, z2 = 1;  // the values of the image drawn
    // the graphics area (fractions of the pane), its units, the spare pair
    double graphics_x1 = 0, graphics_x2 = 1, graphics_y1 = 0, graphics_y2 = 1;
    double units_x1 = 0, units_x2 = 1, units_y1 = 0, units_y2 = 1;
    double spare_1 = 0, spare_2 = 1;
};

struct Detector2D_State {
    // numors read and the one shown (from 1; 0 none)
    std::vector<SXTAL_Numor> Numors2D;
    int Numor_Index = 0;
    std::string Instrm_Name;  // 12
    int Current_Frame = 0, Frames_Available = 0;
    int Intensity_Scale_2D = 0;  // 0 linear, 1 logarithmic, 2 square root
    int Display_Mode_2D = 0;     // 0 cross section, 1 omega scan
    // the image shown: values by columns (x) of NX and rows (y) of NY,
    // Image2D[(b-1) NX + (a-1)] at x = Image2D_X(a), y = Image2D_Y(b)
    std::vector<float> Image2D, Image2D_X, Image2D_Y;
    std::array<std::array<float, 2>, 50> Profile_Points_2D{};
    std::array<float, 50> Profile_Values_2D{};
    std::vector<float> Scan_Values_2D;
    HKL_Map Map;
    HKL_Map_Scratch Map_Work;
    // zones 1 image, 2 omega scan, 3 cross section; the limits the mouse
    // converts against
    std::array<Zone_2D, 3> Zones_2D{};
    double View_Xmin = 0, View_Xmax = 1, View_Ymin = 0, View_Ymax = 1;
    // frame or map display: the axis normal to a map section, projection
    bool Map_Mode = false, View_H = false, View_K = false, View_L = true, Projection_On = false;
    int Det_NX = 0, Det_NY = 0, Pixels_Per_Frame = 0;
    std::string Plot2D_Title;  // 180
    float Plot2D_XMin = 0, Plot2D_XMax = 0, Plot2D_YMin = 0, Plot2D_YMax = 0;
    // the typed UB matrix, row i of the text in row i
    std::array<std::array<float, 3>, 3> UB_User{};
    bool UB_From_User = false;
    std::string UB_Text;  // 256
    // the pane the image is drawn into (0: the main window) and the work
    // arrays of its drawing, kept between drawings
    int Win_Plot2D = 0;
    // the window "Graphics in 2D" and its extra views (-1 none); the main
    // window's plot frame kept while it is open
    int Win_Main2D = -1, Win_CrossSection = -1, Win_3D = -1;
    bool Plot_Shown_2D = false;
    int Extra_View_2D = 0, Select_Mode_2D = 0;
    std::array<double, 4> Saved_Graphics_2D{};
    std::vector<std::string> Year_List;
    LTCX_Math::Matrix<float> Plot_Block, Contour_Points;
    std::vector<float> Plot_Block_X, Plot_Block_Y, Plot_Levels;

    // ---- the mouse over the image, the toolbar and the 3D region
    // The left-button drag: its start and its end as last drawn, in
    // graphics units; the hkl of the last read-out.
    bool Drag_Active_2D = false;
    std::array<double, 2> Drag_Start_2D{}, Drag_End_2D{};
    std::array<float, 3> HKL_Cursor_2D{};
    // ---- the numor panel (dialog 165) beside the image pane
    // the reading range (fields 1582, 1583), numors read, the numor shown
    int Numor_First = 0, Numor_Last = 0, N_Numors = 0, Numor_Shown = 0;
    // the instrument file of button 1658; whether the detector comes from
    // it, whether a numor shown sets the instrument's UB and detector
    std::string Instrm_File_Name;
    bool Instrm_File_Read = false, Instrm_Settings_Wanted = false;
    // the last reading ended without error (and found numors)
    bool Numors_Read = false, Numors2D_Loaded = false;
    // The data folder as chosen, ending in "/"; the process's own working
    // folder is never changed, so later relative files stay where they were.
    std::string Data_Dir;
    // the files of the data folder and their numbers (-1 not a number);
    // listed again for a reading once a reading has used them
    std::vector<std::string> Dir_Numor_Files;
    std::vector<int> Dir_Numor_Numbers;
    bool Dir_Listed = false;
    bool Panel_Loaded = false;
};

// The map of the numor shown through the detector geometry and the inverse
// UB matrix of the current instrument; the six-line listing to `out`.
// False with a message (nothing changed) when no numor is shown, the
// detector is not described, or the grid would have no extent along an
// axis.
bool Build_HKL_Map(Detector2D_State& d, std::ostream& out, std::string& mess);
// hkl of pixel (column, row) from 1 of frame `frame` through the detector
// geometry of the instrument and an inverse UB matrix.
LTCX_Diffractometer_Geometry::Vec3f Pixel_HKL_2D(const SXTAL_Numor& num,
                                                 const LTCX_Diffractometer_Geometry::Mat3f& ubinv, int column,
                                                 int row, int frame);
// The holes of a built map: empty interior cells (below 0.001) take the
// mean of their six face neighbours; cells filled do not feed others.
void Fill_Map_Holes(HKL_Map& m, std::vector<float>& copy);

// The image of the display: in map mode the section (a cut at
// Current_Frame along the view axis, or the sum over it) with its grid
// values and limits; in frame mode the counts of the current frame (all
// frames summed under projection). Then the intensity scale; the title of
// the plot in Plot2D_Title.
void Build_Map_Section_2D(Detector2D_State& d);
void Build_Frame_Image_2D(Detector2D_State& d);
// ln v for v >= 1 (else 0) on scale 1, sqrt v for v > 0 (else 0) on scale 2.
void Scale_Image_2D(Detector2D_State& d);
// The slice along the view axis through the largest map value (the first
// strictly greater in storage order; 1 for an empty map).
int Map_Maximum_Slice(const Detector2D_State& d);

// The typed UB matrix: three rows of three numbers (blanks or commas
// between them), row 1 before the first line break, row 2 up to the last,
// row 3 after it. The matrix is stored, and counts as entered, only when
// all nine numbers read; otherwise nothing changes and false is returned.
bool Read_UB_Text(std::string_view text, Detector2D_State& d);
// The entries of the year box: "----", then 1973 to the current year.
std::vector<std::string> Year_List_2D(int current_year);

}  // namespace Spectrel2006

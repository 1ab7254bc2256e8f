// Builds the reciprocal-space map of a numor described in a text file and
// prints it, for the reference checks. Input (numbers free-form):
//   NC NR NF LAYOUT DIST PIX_H PIX_V OFF_X OFF_Y OFF_Z
//   LAMBDA
//   UBINV (nine values, by rows)
//   PHI CHI OMEGA GAMMA
//   NF omegas of the frames
//   the counts, frame by frame, pixel (r - 1) NC + c within a frame
// Output: "min", "max", "step" and "n" lines, then "map" and the cells in
// order i fastest, then j, then m. With "profile" in front: the file is a
// cross-section case instead (NX NY, x grid, y grid, values by rows, then
// 50 points x y) and the 50 values are printed. With "readout FRAME": the
// mouse is moved over the four corner pixels of frame FRAME of the map
// case's numor in the 2D window, and "corner C R" with the hkl of each
// read-out is printed.
// Usage: spectrel2006_hkl_map_dump [profile | readout FRAME] FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/detector/profiles.hpp"
#include "spectrel2006/detector/tools2d.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel2006;
namespace G = LTCX_Diffractometer_Geometry;
namespace V = LTCX_Vintor_Instrm_Data;

// The map case's numor and geometry read into d; false for a short file.
bool Read_Numor(std::ifstream& in, Detector2D_State& d) {
    SXTAL_Numor num;
    int nc = 0, nr = 0, nf = 0;
    G::Detector_Layout_Type& lay = G::SXTGeom.Detector_Layout;
    in >> nc >> nr >> nf >> lay.Layout_Code >> lay.Det_Dist >> lay.Pix_Size_H >> lay.Pix_Size_V >> lay.Off_X >>
        lay.Off_Y >> lay.Off_Z;
    lay.Np_H = nc, lay.Np_V = nr;
    in >> V::Instrm_Data.Current_Orient.Orient_Wave;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) in >> V::Instrm_Data.Current_Orient.UBINV[i][j];
    for (int a = 0; a < 4; ++a) in >> num.Angles[std::size_t(a)];
    num.Scan_Type = "omega";
    num.N_Frames = nf;
    num.Per_Frame_Values.Allocate(4, nf);
    for (int f = 1; f <= nf; ++f) in >> num.Per_Frame_Values(4, f);
    num.Counts.Allocate(nc * nr, nf);
    for (float& v : num.Counts.v) in >> v;
    if (!in) {
        std::fprintf(stderr, "short input\n");
        return false;
    }
    num.HKL_Min = {1e9f, 1e9f, 1e9f};
    num.HKL_Max = {-1e9f, -1e9f, -1e9f};
    d.Numors2D.push_back(num);
    d.Numor_Index = 1;
    d.Det_NX = nc, d.Det_NY = nr;
    return true;
}

int Map_Case(std::ifstream& in) {
    Detector2D_State d;
    if (!Read_Numor(in, d)) return 1;
    std::string mess;
    if (!Build_HKL_Map(d, std::cerr, mess)) {
        std::fprintf(stderr, "%s\n", mess.c_str());
        return 1;
    }
    const HKL_Map& m = d.Map;
    std::printf("min %.9g %.9g %.9g\nmax %.9g %.9g %.9g\nstep %.9g %.9g %.9g\nn %d %d %d\nmap\n",
                m.Map_Box_Min[0], m.Map_Box_Min[1], m.Map_Box_Min[2], m.Map_Box_Max[0], m.Map_Box_Max[1],
                m.Map_Box_Max[2], m.Map_Step[0], m.Map_Step[1], m.Map_Step[2], m.Map_NH, m.Map_NK, m.Map_NL);
    for (float v : m.Map_HKL) std::printf("%.9g\n", v);
    return 0;
}

int Profile_Case(std::ifstream& in) {
    Detector2D_State d;
    int nx = 0, ny = 0;
    in >> nx >> ny;
    d.Image2D_X.resize(std::size_t(nx));
    d.Image2D_Y.resize(std::size_t(ny));
    d.Image2D.resize(std::size_t(nx) * std::size_t(ny));
    for (float& v : d.Image2D_X) in >> v;
    for (float& v : d.Image2D_Y) in >> v;
    for (float& v : d.Image2D) in >> v;
    for (auto& p : d.Profile_Points_2D) in >> p[0] >> p[1];
    if (!in) {
        std::fprintf(stderr, "short input\n");
        return 1;
    }
    d.Instrm_Name = "VR6";
    d.Display_Mode_2D = 0;
    Compute_Profile_2D(d);
    for (float v : d.Profile_Values_2D) std::printf("%.9g\n", v);
    return 0;
}

// The read-out of the window's status bar over the corner pixels.
int Readout_Case(std::ifstream& in, int frame) {
    Detector2D_State d;
    if (!Read_Numor(in, d)) return 1;
    S_State s;
    Set_Default_Preferences(s.prefs);
    s.prefs.Contour_Type = 3;
    LTCX_UI::Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    d.Win_Main2D = kit.Open_Child_Window({"Graphics in 2D", 1000, 650});
    d.Win_Plot2D = kit.Split_Window(d.Win_Main2D, LTCX_UI::Split_Direction::Side_By_Side, 2)[1];
    Show_Status_Bar_2D(kit, d);
    kit.Report_Mouse(true, true, true);
    d.Instrm_Settings_Wanted = true;
    d.Current_Frame = frame;
    d.Plot2D_XMin = d.Plot2D_YMin = 1;
    d.Plot2D_XMax = float(d.Det_NX), d.Plot2D_YMax = float(d.Det_NY);
    Plot_Contour_2D(kit, s, d);
    const int cols[2] = {1, d.Det_NX}, rows[2] = {1, d.Det_NY};
    for (int c : cols)
        for (int r : rows) {
            // just inside the corner of the view
            const double x = c == 1 ? 1 + 1e-9 : c - 1e-9, y = r == 1 ? 1 + 1e-9 : r - 1e-9;
            const LTCX_UI::Point g = kit.Plot_To_Graphics(x, y);
            LTCX_UI::Message m{LTCX_UI::Message_Type::Mouse_Move, d.Win_Plot2D};
            m.x = g.x, m.y = g.y;
            d.HKL_Cursor_2D = {0, 0, 0};
            Mouse_Event_2D(kit, s, d, m);
            std::printf("corner %d %d %.9g %.9g %.9g %s\n", c, r, d.HKL_Cursor_2D[0], d.HKL_Cursor_2D[1],
                        d.HKL_Cursor_2D[2], kit.Child_Status_Text(d.Win_Plot2D, 1).c_str());
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool profile = argc == 3 && std::strcmp(argv[1], "profile") == 0;
    const bool readout = argc == 4 && std::strcmp(argv[1], "readout") == 0;
    if (argc != 2 && !profile && !readout) {
        std::fprintf(stderr, "usage: spectrel2006_hkl_map_dump [profile | readout FRAME] FILE\n");
        return 2;
    }
    std::ifstream in(argv[argc - 1]);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[argc - 1]);
        return 1;
    }
    if (readout) return Readout_Case(in, std::atoi(argv[2]));
    return profile ? Profile_Case(in) : Map_Case(in);
}

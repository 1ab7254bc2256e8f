// A small program on the GUI layer: a main window with a menu (two checked
// modes), a plot pane and a console pane; Load asks for a control file (in
// the sequential mode through the sequential-options dialog), Run simulates
// a few refinement cycles that redraw the plot and the console between
// steps, the left mouse button drags a rubber band that zooms the plot and
// the right one restores the full range. It runs on any kit, so the
// recording tests drive it and the desktop build shows it.
#pragma once

#include <string>
#include <vector>

#include "ui/ui.hpp"

namespace UI_Demo {

using namespace LTCX_UI;

enum Menu_Command_Id : int {
    Cmd_Load = 40001,
    Cmd_Run = 40003,
    Cmd_Exit = 40004,
    Cmd_Sequential = 40005,
    Cmd_Normal = 40006,
    Cmd_Edit = 40007,
    Cmd_Info = 40009,
};

// Control ids of the sequential-options dialog.
enum Control_Id : int {
    Id_OK = 1,
    Id_Cancel = 2,
    Id_Save_Calc = 1001,
    Id_Browse = 1002,
    Id_Code = 1007,
    Id_Data_Code = 1009,
    Id_Extension = 1011,
    Id_First = 1014,
    Id_Last = 1015,
    Id_Save_Prf = 1017,
    Id_Save_Hkl = 1018,
    Id_Save_Mic = 1019,
    Id_Save_Dis = 1020,
};

Menu Demo_Menu();
Dialog_Template Sequential_Dialog();

struct Sequential_Options {
    std::string code, data_code, extension;
    int first = 0, last = 0;
    bool save_prf = false, save_hkl = false, save_mic = false, save_dis = false, save_calc = false;
};

struct Demo_State {
    int seq_mode = 0;
    std::string kvc_path;  // last control file chosen
    Sequential_Options options;
    bool options_cancelled = false;
    std::string editor = "tabrell";  // started by Edit KVC on the control file

    Window_Id plot = No_Window, console = No_Window, info = No_Window;
    Image_Id bitmap = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // plot range
    int cycle = 0;

    bool band_active = false;
    Point band_start, band_corner;

    std::vector<float> x, y_obs, y_calc, reflections;
};

void Start(Kit& kit, Demo_State& s);
// Serves one message; false once the program should end.
bool Handle(Kit& kit, Demo_State& s, const Message& m);
// Start, the message loop, Close.
void Run(Kit& kit, Demo_State& s);

void Full_Range(Demo_State& s);
void Setup_Plot(Kit& kit, const Demo_State& s);
void Draw_Plot(Kit& kit, Demo_State& s);

}  // namespace UI_Demo

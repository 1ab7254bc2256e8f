// The routines of Spectrel-2006. Each takes the program's state and the kit.
#pragma once

#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/fixed_text.hpp"
#include "spectrel2006/state.hpp"

namespace Spectrel2006 {

using LTCX_UI::Kit;
using S_State = Spectrel2006_State;

// Texts without their blanks at both ends, or at the end only.
inline std::string Trim(std::string_view s) { return std::string(LTCX_Text::Stripped(s)); }
inline std::string Trim_Right(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// ---- profile records and the store (store.cpp)
void Init_Profile_Data(Diffraction_Pattern& pd);
void Init_Profile_Info(Profile_Info& pi);
void Copy_Profile_Data(const Diffraction_Pattern& src, Diffraction_Pattern& dst);
void Copy_Profile_Info(const Profile_Info& src, Profile_Info& dst);
void Swap_Profile_Data(Diffraction_Pattern& a, Diffraction_Pattern& b);
void Swap_Profile_Info(Profile_Info& a, Profile_Info& b);
// Stable order of slots 1..nperfiles by key (mode 1 ascending, 2
// descending; any other mode does nothing); key is permuted with them.
void Sort_Profile_Slots(Profile_Store& store, int mode, std::span<float> key);
void Copy_Profile_Arrays(Diffraction_Pattern& pd);
// The first slot of kind "PRF" or "MONO" becomes the .prf profile.
void Find_PRF_Active(Profile_Store& store);
void Close_All_Profiles(Kit& kit, S_State& s);
void Set_Mode_None(Kit& kit, S_State& s);

// ---- start-up (startup.cpp)
void init_configure(Kit& kit, S_State& s);
void Init_Directories(S_State& s);
void Load_Recent_Files(S_State& s);
void Save_Recent_Files(const S_State& s);
void Update_Recent_Files(Kit& kit, const S_State& s);
void Add_Recent_File(S_State& s, std::string_view file);
// The window's first argument with its quotes removed; width and height
// from arguments 2 and 3 when both are there.
std::string Command_Line_File(std::string_view arg);
void Command_Line_Size(std::span<const std::string> args, const Preferences& p, int& width, int& height);
// The whole program on a kit; returns the exit code.
int SPECTREL2006_MAIN(Kit& kit, std::span<const std::string> args);
int Run_Spectrel2006(Kit& kit, std::span<const std::string> args, S_State& s);
// Everything before the message loop; false when the program must stop.
bool Start_Spectrel2006(Kit& kit, std::span<const std::string> args, S_State& s);
// One message of the loop, by window.
void Dispatch_Message(Kit& kit, S_State& s);
void Dispatch_Any_Message(Kit& kit, S_State& s, const LTCX_UI::Any_Message& any);

// ---- preferences (preferences.cpp)
void Set_Default_Preferences(Preferences& p);
// `local`: a file of a data folder sets the look only, never the
// outside-program commands (those come from the user's global file).
void Read_Preferences(S_State& s, const std::string& path, int& ierr, std::string& message, bool local = false);
// A failure's message names `name` (the path, for the first form) and the
// line of the value that does not read.
void Read_Preferences(S_State& s, std::istream& in, int& ierr, std::string& message, bool local = false,
                      std::string_view name = {});
void Write_Preferences(S_State& s, int& ierr, std::string& message, std::string_view place);
std::string Preferences_Path(const S_State& s, std::string_view place);

// ---- plot modes (plot_modes.cpp)
void Set_Mode_Single(Kit& kit, S_State& s, bool keep = false);
void Set_Mode_Multi(Kit& kit, S_State& s, bool log = false);
void Set_Mode_Graph2DContour(Kit& kit, S_State& s);
void Set_Mode_Graph2DContour_Log(Kit& kit, S_State& s);
void Set_Mode_Graph3D(Kit& kit, S_State& s);
void Set_Mode_Graph3DSurf(Kit& kit, S_State& s);
void Set_Calculation_Mode(Kit& kit, S_State& s, int n);
void Plot_ReMake(Kit& kit, S_State& s);
void Plot_Graph(Kit& kit, S_State& s);
void Plot_Refresh(Kit& kit, S_State& s);
void Plot_Empty_Window(Kit& kit, S_State& s);
// The plot with the program's footer on paper (a PostScript or PDF file
// here) or into a graphics file of the format chosen in a dialog; the
// footer alone on the selected target.
void Print_Graph(Kit& kit, S_State& s);
void Export_Graphics(Kit& kit, S_State& s);
void Draw_Program_Banner(Kit& kit, S_State& s);
// The tabbed preferences dialog, run to its end.
void Preferences_Dialog(Kit& kit, S_State& s);
void Reset_Fit_Selection(S_State& s);
void Draw_Calculation_Overlay(Kit& kit, S_State& s);

// ---- the main window (menu.cpp, win_root.cpp)
LTCX_UI::Menu Main_Menu();  // menu 30001
LTCX_UI::Toolbar Toolbar_Resource(int id);  // 30101 to 30104
// Every command of the menu and the toolbars, in one list.
std::vector<int> Command_Ids();
void Ihand_WinRoot(Kit& kit, S_State& s);
void Ihand_ChildWindow(Kit& kit, S_State& s);
void Ihand_Clipboard(Kit& kit, S_State& s);
void About_Dialog(Kit& kit, S_State& s);  // dialog 103
// False when the command has no entry.
bool Run_Command(Kit& kit, S_State& s, int command);
void Exit_Sequence(Kit& kit, S_State& s);
// A state the user interface cannot produce: shown in the error box, the
// caller repairs the state and the program goes on.
void Report_Fault(Kit& kit, S_State& s, std::string_view text);

// ---- adding a profile, the x-space (add_profile.cpp)
void Set_XSpace(Kit& kit, S_State& s, std::string_view name, bool kind_tag = false,
                std::optional<std::string_view> x_title = {}, std::optional<std::string_view> y_title = {});
void Add_Profile(Kit& kit, S_State& s, Diffraction_Pattern& data, Profile_Info& info, bool& err,
                 std::string& msg);
void Check_Lambda(const Diffraction_Pattern& data, const Profile_Info& info, bool& err, std::string& msg);
void Check_Dtt1(const Diffraction_Pattern& data, const Profile_Info& info, bool& err, std::string& msg);

// ---- one new profile into the x-space of the plot (analysis/xspace.cpp):
// false, with `why`, when the conversion is not defined for its points
// (the profile is then left as it was).
bool Convert_2Theta_To_D(Kit& kit, S_State& s, Diffraction_Pattern& data, Profile_Info& info, std::string& why);
bool Convert_TOF_To_D(Kit& kit, S_State& s, Diffraction_Pattern& data, Profile_Info& info, std::string& why);
bool Convert_D_To_Q(Kit& kit, S_State& s, Diffraction_Pattern& data, Profile_Info& info, std::string& why);
bool Convert_D_To_S(Kit& kit, S_State& s, Diffraction_Pattern& data, Profile_Info& info, std::string& why);

// ---- the 2D profile plot (plot/graph2d.cpp, more in plot/plot.hpp)
void plot_graph2d(Kit& kit, S_State& s, int n, double xmin, double xmax, double ymin, double ymax,
                  bool log = false);

}  // namespace Spectrel2006

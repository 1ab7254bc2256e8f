// The mouse on the main plot: the cursor read-out, the zoom and the
// reflections near the cursor.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// The default mouse mode, for the message in s.Msg.
void MouseMovement_Cursor(Kit& kit, S_State& s);
// The 2theta at which a reflection seen at x with lambda1 is seen with lambda2.
float Bragg_Shift_2Theta(float x, float lambda1, float lambda2);
// Reflections of the profile-file profile (or of the HKL generation) near
// (x, y) in plot units: at most 28, from 1, in list order; draw and erase
// compare with the list of the search before.
void Search_PRF_Refl(Kit& kit, S_State& s, double x, double y, bool& draw, bool& erase, int& n,
                     std::array<int, 28>& list);
void Search_HKLGen_Refl(S_State& s, double x, double y, bool& draw, bool& erase, int& n, std::array<int, 28>& list);
// The picked reflections on top of the clipboard window's text.
void List_Refl_Clipboard(Kit& kit, S_State& s, int n, const std::array<int, 28>& list);
// The slot whose observed point under x lies closest to y; k unchanged
// (the caller sets 0) when no profile covers x.
void Find_Pointed_Pattern(const S_State& s, double x, double y, int& k);

// Dragging the plot (half the cursor's move), the excluded-region band
// (exclusive-or, added on release) and the turn of the 3D drawings.
void MouseMovement_DragPlot(Kit& kit, S_State& s);
void MouseMovement_SelExclReg(Kit& kit, S_State& s);
void MouseMovement_Graph3D(Kit& kit, S_State& s);
// Read-out (x and pattern) and the zoom band of the contour plot; the grid
// and the drawing come with the multi-profile plots.
void MouseMovement_graph2dcontour(Kit& kit, S_State& s);

// ---- excluded regions (excluded_regions.cpp)
// A region [min(a, b), max(a, b)] added to the profiles ticked in dialog
// 121; err with msg "Cancelled" or the refusal.
void Add_Excluded_Region(Kit& kit, S_State& s, double a, double b, bool& err, std::string& msg);
// What an item of the region tree stands for: the profile, and the region
// (0 the profile's own item, -1 its "No excluded regions" line).
struct Region_Item {
    int profile = 0, region = 0;
};
// Tree 1319 of the selected dialog 110 refilled; items by the kit's numbers.
void Fill_Excluded_Tree(Kit& kit, const S_State& s, std::vector<Region_Item>& items);
void Admin_Excluded_Regions(Kit& kit, S_State& s);

// ---- the Profiles menu's dialogs (profile_dialogs.cpp). Routines with an
// error flag set it with msg "Cancelled" on cancel, or the refusal.
void Delete_Profiles(Kit& kit, S_State& s);
// Slots whose del entry is set leave the store; the others keep their
// order, their shown flags and styles, and the profile-file slot follows.
void Compact_Profiles(Profile_Store& st, std::span<const char> del);
void Fill_Sort_Grid(Kit& kit, const S_State& s, std::span<const float> custom);
void Sort_Profiles(Kit& kit, S_State& s);
enum class Selection_Kind { Offset, Scale_X, Scale_Y };
// Dialogs 105, 154 and 152: the ticks into `selection`; manual true leaves
// the work to the mouse mode, else the typed offset or scaling is applied.
void Selection_Dialog(Kit& kit, S_State& s, Selection_Kind kind, bool& manual, std::vector<int>& selection,
                      bool& err, std::string& msg);
void Offset_Profile(Diffraction_Pattern& d, Profile_Info& pi, double dx, double dy);
// The map keeping reference r and moving p to nv, on x (with the regions) or y.
void Scale_Profile(Diffraction_Pattern& d, Profile_Info& pi, bool on_x, double r, double p, double nv);
void Shift_Profiles(Kit& kit, S_State& s, bool& err, std::string& msg);
void Normalize_Profiles(Kit& kit, S_State& s, bool& err, std::string& msg);
void Set_Focus(Kit& kit, S_State& s, bool& err, std::string& msg);
void Playing_Control(Kit& kit, S_State& s);

// ---- sums, averages and differences (calculations.cpp): the new profile
// after the last, its variances propagated (the average's divided by n^2).
void Sum_Average_Profiles(Kit& kit, S_State& s, bool average, bool& err, std::string& msg);
void Difference_Profiles(Kit& kit, S_State& s, bool& err, std::string& msg);
// The list item of a slot in the difference dialog (20 characters at most).
std::string Difference_Item(int slot, const std::string& file_name);

// ---- the scaling and offset gestures (mouse_scaling.cpp) on the profiles
// chosen in s.plot.Sel_Profiles: a click on the reference, then a drag to
// the new value (scalings about 0), or one drag (offset); each confirmed.
void MouseMovement_ScalingX(Kit& kit, S_State& s);
void MouseMovement_ScalingY(Kit& kit, S_State& s);
void MouseMovement_OffsetAlign(Kit& kit, S_State& s);

// ---- the shown profiles and the spectral lines (show_and_lines.cpp)
void ShowProfile_Config(Kit& kit, S_State& s);
struct Anode_Lines {
    const char* element;
    double ka1, ka2, kb;  // Angstrom
};
extern const std::array<Anode_Lines, 7> Anode_Wavelengths;
// The wavelengths of profile 1 (K-alpha1, K-alpha2, K-beta) from an anode
// or typed; stored only when all three are valid.
void Spectral_Lines_Dialog(Kit& kit, S_State& s);

// ---- smoothing (smoothing.cpp); `work` is the caller's, kept between calls.
// One pass of the weights (-3, 12, 17, 12, -3) / 35; ends and n < 5 kept.
void Smooth_SG5(std::span<float> y, std::vector<float>& work);
// The padded length m (a power of two, at least 2 and int(2n + 2w)); the
// transform runs over m / 2 values.
int Fourier_Window_Length(int n, float w);
// Frequency j kept with the weight 1 - (w j / m)^2 (none from m / w up, the
// highest removed for w >= 2); the ends copy their neighbours.
void Fourier_Window_Filter(std::span<float> y, float w, std::vector<float>& work);
// Dialog 140: the profile 1 (in place or a new "SMOO" profile, with the
// efficiency file of the Fourier command) or all profiles.
void Smoothing_Polynomial(Kit& kit, S_State& s);
void Smoothing_Fourier(Kit& kit, S_State& s);

// ---- the efficiency correction (efficiency.cpp): a point number outside
// the profiles refuses the file, naming it and the line.
void Efficiency_Correction(Kit& kit, S_State& s, bool& err, std::string& msg);
// Dialog 159: shifts and multipliers of the ticked profiles (variances by
// the square), summed per slot; "Save Shifts/Mult" through Output_File,
// an existing spectrel-2006.eff replaced only when the user agrees.
void Multiply_Y_Shift_X(Kit& kit, S_State& s, bool& err, std::string& msg);

}  // namespace Spectrel2006

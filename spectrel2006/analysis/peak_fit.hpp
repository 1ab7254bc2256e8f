// The embedded peak fits: the constant-wavelength (Quenta) and
// time-of-flight (Quentor) models with their analytic derivatives, their
// residual routines for LM_Der, the width split of a fitted pseudo-Voigt,
// the constant-wavelength fit itself and the .pik writer of both fits.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "math/data_lines.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

using LTCX_Optimization_LSQ::LSQ_State_Vector;

// Index (from 0) of the first peak parameter and the parameter counts.
inline constexpr int Quenta_Globals = 9;
inline constexpr int Quentor_Globals = 6;
inline int Quenta_Param_Count(int nbac, int npeaks) { return Quenta_Globals + nbac + 4 * npeaks; }
inline int Quentor_Param_Count(int nbac, int npeaks) { return Quentor_Globals + nbac + 6 * npeaks; }

// Names of both layouts; codes plain flags, the other names blank.
void Set_Param_Names_CW(LSQ_State_Vector& v, int nbac, int npeaks);
void Set_Param_Names_TOF(LSQ_State_Vector& v, int nbac, int npeaks);

// The straight-line background between w.xb at point x from the values
// b (Nbac entries); k (from 0) the left point of the interval used and t
// its fraction.
float Fit_Background_At(const Peak_Fit_Work& w, std::span<const float> b, float x, int& k, float& t);
// The same between the points xb.
float Fit_Background_At(std::span<const float> xb, std::span<const float> b, float x, int& k, float& t);

// The model at point i (from 1; i = 1 is the set-up pass of the per-peak
// tables) of 2theta x (degrees): ycalc, with the derivatives in v.deriv
// when want_derivatives, the sum of the peaks without background in
// *peak_sum when given. The point's background goes to w.bkg(i) when
// record_bkg and i lies within the fit points.
void Quenta_Model(Peak_Fit_Work& w, int i, float x, float& ycalc, LSQ_State_Vector& v, bool want_derivatives,
                  float* peak_sum = nullptr, bool record_bkg = true);
// The same for time of flight (x in the profile's unit).
void Quentor_Model(Peak_Fit_Work& w, int i, float x, float& ycalc, LSQ_State_Vector& v, bool want_derivatives);

// Residual routines of LM_Der on w's fit points and the vector v (not
// changed); iteration lines into the Info Window. A residual that is not
// finite sets w.Nonfinite and stops the fit (iflag -1).
void Quenta_Fcn(Kit& kit, S_State& s, int m, int n, std::span<const float> x, std::span<float> fvec,
                LTCX_Math::Matrix<float>& fjac, int& iflag);
void Quentor_Fcn(Kit& kit, S_State& s, int m, int n, std::span<const float> x, std::span<float> fvec,
                 LTCX_Math::Matrix<float>& fjac, int& iflag);
// The limits of the two fits on the free values of v (Cw_Peak_Limits and
// Tof_Peak_Limits on w's fit points, background count and wavelengths).
LTCX_Optimization_LSQ::LSQ_Limits Quenta_Limits(const Peak_Fit_Work& w, const LSQ_State_Vector& v);
LTCX_Optimization_LSQ::LSQ_Limits Quentor_Limits(const Peak_Fit_Work& w, const LSQ_State_Vector& v);
// A line naming each peak of intensity 0 (Empty_Peaks), for the final
// message and the report.
std::vector<std::string> Empty_Peak_Lines(const LSQ_State_Vector& v, int first, int stride);

// LM_Der on the m fit points of w with the fit selection's conditions and
// vector within the limits given, run again while convergence is not
// reached, the chi-square still moves and the user answers Yes; a residual
// that is not finite stops it. Start values outside the limits are moved
// onto them first, each said in the Info Window; false in `started` (and
// the reason in the error box) when the start cannot be made feasible.
// Returns the last run's message text.
using Fit_Residuals = void (*)(Kit&, S_State&, int, int, std::span<const float>, std::span<float>,
                               LTCX_Math::Matrix<float>&, int&);
std::string Fit_With_Continuation(Kit& kit, S_State& s, int m, Fit_Residuals residuals,
                                  LTCX_Optimization_LSQ::LSQ_Limits& limits, bool& started);
// The best chi-square cells and the call counters, cleared for a new fit.
void Reset_Fit_Counters(S_State& s);

// Split of a pseudo-Voigt into Lorentzian share and Gaussian width.
float PV_Eta_Residual(const Peak_Fit_Work& w, float q);
float PV_FWHM_Residual(const Peak_Fit_Work& w, float hg);
// A root of f in [x1, x2] to tol (Brent); bracketed tells whether the
// ends were not of the same strict sign.
float Find_Root(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed);
// Gaussian and Lorentzian widths of a pseudo-Voigt of fwhm and eta; false
// when it cannot be split (fwhm < 1e-6, eta outside [1e-6, 1]).
bool Split_Pseudo_Voigt(Peak_Fit_Work& w, float fwhm, float eta, float& hg, float& hl);

// The vector of the constant-wavelength fit from the fit selection: the
// selected peaks in table order, flags as codes, the names; the wavelength
// ratio and Fit_Inst from the two wavelengths, the cycles from Fit_Cycles.
void Fill_Quenta_State(S_State& s);
// The same for the time-of-flight fit.
void Fill_Quentor_State(S_State& s);
// The start-parameter dialogs of the two fits (170 and 178): the
// background line and the peaks checked, the background points made from
// the line and the picked peaks when only the line was picked, the
// selection shown and edited, the vector filled on OK; true when
// cancelled or refused (the box shown).
bool CWL_Fit_Start_Parameters(Kit& kit, S_State& s);
bool TOF_Fit_Start_Parameters(Kit& kit, S_State& s);
// The commands of the profile-fitting, peak-detection, background and
// save-peaks sub-menus; false for any other command.
bool Calculation_Command(Kit& kit, S_State& s, int command);
// The clicks of the calculation sub-modes 1 to 3 (x, y in plot units).
void Select_Fit_Peak(Kit& kit, S_State& s, float x, float y, bool add, bool remove, bool tof);
void Edit_Peak(Kit& kit, S_State& s, float x, float y, bool add, bool remove);
void Edit_Background_Point(Kit& kit, S_State& s, float x, float y, bool add, bool remove);
// The fit range from the background points (the view's limits when none
// was picked) and one fit peak per picked peak with its measured width;
// the peak search of the range when no peak was picked.
void Peaks_For_Fitting(Kit& kit, S_State& s);
// Ascending x with y (and z when given) moved along; equal x keep their order.
void Sort_Points_X(std::span<float> x, std::span<float> y, int n, std::span<float> z = {});
// The constant-wavelength fit of slot 1 over the chosen range; status 1
// when the fit arrays cannot be had, else unchanged.
void Run_Quenta(Kit& kit, S_State& s, int& status);
// The fit-point arrays of w for m points, those of the last run released
// first; false (and none kept) when they cannot be had.
bool Allocate_Fit_Points(Peak_Fit_Work& w, std::size_t m);
void Write_Quenta_Report(Kit& kit, S_State& s);
// The time-of-flight fit of slot 1 over the chosen range: error true when
// the fit arrays cannot be had or a fitted point has no usable variance.
void Run_Quentor(Kit& kit, S_State& s, bool& error);
// The final listing of the time-of-flight fit in the Info Window.
void Write_Quentor_Report(Kit& kit, S_State& s);
// The entries of Fit_Peaks in use.
int Selected_Peaks(const Fit_Selection& f);
// Right-aligned in 18 characters, or as it stands (after a blank) when longer.
std::string Field18(const std::string& t);
// The factor that brings the largest peak intensity (value 2 of each peak
// from parameter first on, stride apart) down to 10000; 1 when none is above.
float Intensity_Scale(const LSQ_State_Vector& v, int first, int stride, int np);
// The drawing layout of a fitted slot: one row of ticks below the curves.
void Fit_Plot_Layout(S_State& s, double ymin, double ymax);
// After a fit: the calculated curve of slot 1 (the model strictly inside
// the range, the data elsewhere), the layout from the fitted points (their
// y limits in ymin, ymax) and one tick per fitted peak (positions from
// parameter first on, stride apart).
void Publish_Fitted_Slot(S_State& s, int first, int stride, int np, double& ymin, double& ymax);

// The base name of a profile's file: up to its last "." (not a leading one).
std::string Fit_Base_Name(std::string_view file_name);
// "base-0105-0800.pik": the range in tenths of a degree up to 180, as it
// stands above.
std::string Pik_File_Name(std::string_view base, float x_ini, float x_fin);
// The .pik of a fit from the vector v (np peak lines): false with why when
// the file cannot be written.
bool Write_Pik_CW(const S_State& s, const LSQ_State_Vector& v, int np, const std::filesystem::path& path,
                  std::string& why);
bool Write_Pik_TOF(const S_State& s, const LSQ_State_Vector& v, int np, const std::filesystem::path& path,
                   std::string& why);

// An instrument resolution file into s.fit.Fit_IRF (emptied first): 0, or
// 1 when it cannot be opened, its first line read, or a line of six or
// three numbers goes beyond the 2 and 60 rows (the box shown).
int Read_IRF_File(Kit& kit, S_State& s, std::string_view file_name);
// A .pik file into the fit selection (either layout, told apart by its
// second line); false, with the error box shown, when it cannot be read.
bool Read_Pik_File(Kit& kit, S_State& s, const std::filesystem::path& path);
// The next line whose left-adjusted text does not start with "!" (blank
// lines count), left-adjusted; false at the end of the file.
bool Next_Data_Line(LTCX_Lines::Data_Lines& in, std::string& line);
// The ten counts of line 3 of both layouts (I6 each): Nbac, Npeak, cycles,
// three zeros, weighting, correlation threshold, constraints, box percent.
std::string Pik_Count_Fields(const Fit_Selection& f, int nb, int np);
// The time-of-flight name: base.pik, else the first base_NN.pik not there.
std::string Pik_File_Name_TOF(std::string_view base);

// One peak of the resolution table a constant-wavelength fit leaves
// (_pf.irf): its position, Gaussian and Lorentzian widths and asymmetry;
// `split` false when its width could not be split in two.
struct Resolution_Row {
    float tth = 0, hg = 0, hl = 0, sl = 0, dl = 0;
    bool split = true;
};
// The table's text: the rows of the earlier file `old` (empty: none) and
// the new ones, in ascending position under a count line that counts them
// all, as kv2k reads such a table; a peak whose width did not split stays
// in the file as a comment line.
std::string Resolution_Table_Text(std::string_view old, std::span<const Resolution_Row> rows);

}  // namespace Spectrel2006

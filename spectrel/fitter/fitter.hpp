// The built-in peak fitter: the constant-wavelength and time-of-flight
// models with their analytic derivatives (in the shape of the library's
// Marquardt fit), the TCH relations with their root finder, the profile
// simulation, the instrument resolution and its dialogs.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "spectrel/fitter/fitter_state.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel {

// ---- Background polygon shared by both models.
// The background at x from the heights of the nb points at pos: the segment
// holding x (a point on a shared end takes the earlier one), else the first
// two heights over the whole span. t (from 0) is the first height used and
// f the weight of the second: value = h[t] + f (h[t+1] - h[t]).
float Background_Polygon(std::span<const float> pos, std::span<const float> heights, float x, int& t, float& f);

// The place of each parameter of vs in its free list (-1 when fixed), and
// that list; both models keep them for a pass.
void Free_Slots(const LTCX_Optimization_LSQ::LSQ_State_Vector& vs, std::vector<int>& slot,
                std::vector<int>& free_index);
// Moves d[j], j in [b, e), to der[slot[j]] (fixed ones and places beyond
// der skipped) and leaves d[j] zero: a point hands over only the
// derivatives it touched.
void Move_Derivatives(std::span<const int> slot, float* d, int b, int e, std::span<float> der);

// A number of a parameter name ("1" .. "99", "**" beyond) and a name
// padded to the vector's 40 characters.
std::string Name_Number(int n);
std::string Parameter_Name(const std::string& text);

// ---- Constant wavelength (module cw_diffraction_pv).
// The names of the parameters of nb background points and npeaks peaks; the
// vector's count becomes 9 + nb + 4 npeaks.
void set_nampar(Cw_Diffraction_Pv& m, int nb, int npeaks);
// The model at point i (from 1; point 1 starts a pass) of abscissa x for the
// free values a; der, when not empty, receives d y / d a.
void sum_pv_peaks(Cw_Diffraction_Pv& m, int i, float x, float& y, std::span<const float> a, std::span<float> der);
// sub[k * npts + j] = background(x_j) + peak k alone, k < min(npeaks, nwanted).
void cwl_sub_profile(Cw_Diffraction_Pv& m, std::span<const float> x, int nwanted, std::span<float> sub);
float backa_cwl(const Cw_Diffraction_Pv& m, float x);
// The model as the library's Marquardt fit takes it.
LTCX_Optimization_LSQ::Curfit_Model_V1 Cw_Model(Cw_Diffraction_Pv& m);

// ---- Time of flight (module tof_diffraction).
void set_nampar(Tof_Diffraction& m, int nb, int npeaks);
void sum_jorgensen_vondreele_peaks(Tof_Diffraction& m, int i, float x, float& y, std::span<const float> a,
                                   std::span<float> der);
// Five parameters a peak (no mixing), no window.
void sum_jorgensen_peaks(Tof_Diffraction& m, int i, float x, float& y, std::span<const float> a,
                         std::span<float> der);
void tof_sub_profile_jorgensen_vondreele(Tof_Diffraction& m, std::span<const float> x, int nwanted,
                                         std::span<float> sub);
float backa_tof(const Tof_Diffraction& m, float x);
LTCX_Optimization_LSQ::Curfit_Model_V1 Tof_Model(Tof_Diffraction& m);

// ---- TCH relations and profile simulation.
// eta - (1.36603 q - 0.47719 q^2 + 0.11116 q^3) for the target eta.
float feta(const Tch_State& t, float q);
// H - (hg^5 + 2.69269 hg^4 HL + ... + HL^5)^0.2 for the target H and HL.
float fgau(const Tch_State& t, float hg);
// Brent's root of f in [x1, x2] (at most 100 iterations); bracketed tells
// whether f changed sign over the interval (the search runs either way).
float Brent_Root(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed);
// The same, with the program's message when there is no bracket; the
// outcome is left in the TCH state (nothing else changes).
float zbrent(Session& s, const std::function<float(float)>& f, float x1, float x2, float tol);
// HL and HG of a pseudo-Voigt of width h and mixing eta, through the TCH
// state; false (with the message) when a root had no bracket.
bool Tch_Split(Session& s, float h, float eta, float& hg, float& hl);
// Integral breadths of the split.
float Beta_Gauss(float hg);
float Beta_Lorentz(float hl);
float Beta_Pseudo_Voigt(float h, float eta);

// The width and mixing at x of the peak whose parameters start at k (from 1),
// and the unit-area pseudo-Voigt of the peak at k at x.
float calcul_fwhm(const Cw_Diffraction_Pv& m, float x, int k);
float calcul_eta(const Cw_Diffraction_Pv& m, float x, int k);
float calcul_pv_function(const Cw_Diffraction_Pv& m, float x, int k, float h, float eta);
int determination_nombre_de_points(const Cw_Diffraction_Pv& m);
// profile.som and, with more than one peak, profile_<n>.sim in the working
// folder; false (with a message) when a file cannot be written.
bool cwl_profile_simulation(Session& s);

// ---- Instrument resolution.
float caglioti_formula(Session& s, float tt);
// hg and hl at 2theta tt by the kind of resolution; false when a width
// could not be found (hg is then -0.1).
bool calcul_hg_hl(Session& s, float tt, float& hg, float& hl);
float calcul_beta(float beta_g, float beta_l);
// The wavelengths of a WAVE line's text after its keyword; false when no
// number reads.
bool read_wave(Resolution_Data& r, std::string_view text);
void fwhm_calculation(Session& s);
// IRF_HG.xy, IRF_HL.xy and IRF_Hpv.xy from 2theta of the range by 1 degree,
// loaded as patterns (kinds 1 and -1 by their formulas, 4 and 8 from the
// tables by the cubic spline).
void irf_calculation(Session& s);
// The resolution file: chosen ("calc" also draws its curves), its kind
// asked (dialog_ok on a choice), read into the resolution data and the
// fitter's start values (false, with a box naming the file and line, when
// it does not read; option "yes" shows what was read), and what was read
// as the lines of its information window.
void select_irf_file(Session& s, std::string_view mode);
void select_ireso_value(Session& s);
bool read_irf_file(Session& s, std::string_view option);
std::vector<std::string> Irf_Info_Lines(const Session& s);
void write_irf_info(Session& s);

// ---- Parameter dialogs: the job shown for editing before a fit; the
// ending is left in the fitter's requests.
void cwl_dialog_box_quenta_parameters(Session& s);
// A missing d-to-TOF coefficient asks for the dialog again (dialog_again).
void tof_dialog_box_quenta_parameters(Session& s);
// The start values of a new time-of-flight job (alpha, beta, eta) from the
// resolution file's ALFBE, SIGMA and GAMMA coefficients.
void Tof_Start_Values(const Resolution_Data& r, Tof_Diffraction& m);

// ---- Output files and fit plots.
// The data file's path up to its last "." (the whole path without one).
std::string Data_Base_Name(const std::string& path);
// The base of the fitting files: the stored one, else the data file's path
// up to its last ".".
std::string Fit_Base_Name(const Session& s, const std::string& stored);
// _PF.new and _PF.QTF of the constant-wavelength job; false (with a message
// naming the file) when one could not be written.
bool cwl_output_files(Session& s, std::span<const float> x, std::span<const float> yobs, std::span<const float> ycalc,
                      int inst, float chi2);
// _PF.new and _TOF.prf of the time-of-flight job.
bool tof_output_files(Session& s, std::span<const float> x, std::span<const float> yobs,
                      std::span<const float> ycalc);
// The fit as patterns and their files: the observed points, each peak
// alone (yprofiles holds npts values a peak), and with flag 0 the
// calculated curve, the difference and the peak positions.
bool cwl_fit_final_plot(Session& s, std::span<const float> x, std::span<const float> yobs,
                        std::span<const float> ycalc, std::span<const float> yprofiles, int flag);
bool tof_fit_final_plot(Session& s, std::span<const float> x, std::span<const float> yobs,
                        std::span<const float> ycalc, int flag);

// ---- Result window.
// Rp, Rwp and Rexp in percent over the points with weights w, nref refined
// parameters: Rwp = sqrt(sum w (yo - yc)^2 / sum w yo^2), Rexp =
// sqrt((N - P) / sum w yo^2).
struct Agreement {
    float rp = 0, rwp = 0, rexp = 0;
};
Agreement Agreement_Factors(std::span<const float> yobs, std::span<const float> ycalc, std::span<const float> w,
                            int nref);
// The window of a constant-wavelength fit and its result files; false (the
// files untouched) when a TCH split has no bracket or a file fails.
bool cwl_qtf_output_window(Session& s, float chi2, std::span<const float> yobs, std::span<const float> ycalc,
                           std::span<const float> w, int nref);
// The same for a time-of-flight fit (its REF file only).
bool tof_qtf_output_window(Session& s, float chi2, std::span<const float> yobs, std::span<const float> ycalc,
                           std::span<const float> w, int nref);

// ---- Resolution dialogs.
void dialog_box_diffractometer(Session& s);
void dialog_box_u_v_w(Session& s);
void dialog_box_caglioti_params(Session& s, float& tt_min, float& tt_max);
void dialog_box_irf_hg_hl(Session& s, float& tt_min, float& tt_max, int type);
void dialog_box_irf_ireso_4(Session& s, float& tt_min, float& tt_max);

// ---- The fitted peaks of a fitting result under the zoom tool.
// The information line of fitted peak i (from 1) at the position x.
std::string Fitted_Peak_Line(Session& s, int i, float x, const Spectrel_Params::Fitted_Peak& p);
// The fitted peaks (row 5) under a click at (px, py) in portions: listed in
// their window and the pick menu, copied to the pick pattern; their count.
int Pick_Fitted_Peaks(Session& s, double px, double py);

// The routines above in the table of routines by name.
void Install_Fitter_Routines(Session& s);

}  // namespace Spectrel

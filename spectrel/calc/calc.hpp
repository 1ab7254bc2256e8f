// The calculations of the plotter: the X-space conversions of the loaded
// patterns and their helpers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// Each rewrites X of the displayed patterns, the excluded regions and the
// plot limits from one space to the next (the three "a_b_b_a" serve both
// ways). A refused wavelength or p1 question converts nothing.
void passage_2theta_q(Session& s);
void passage_q_2theta(Session& s);
void passage_2theta_d(Session& s);
void passage_d_2theta(Session& s);
void passage_d_q_q_d(Session& s);
void passage_q_stl(Session& s);
void passage_stl_q(Session& s);
void passage_stl_d_d_stl(Session& s);
void passage_q_energy(Session& s);
void passage_energy_q(Session& s);
void passage_energy_d_d_energy(Session& s);
void passage_d_tof(Session& s);
void passage_tof_d(Session& s);
void multiplication_x(Session& s, float factor);

// 2theta (degrees) of a sine of theta; 180 at or beyond 1.
float bragg_get_2theta(float sin_theta);
// The corrected time and d of a time of flight t = z1 + z2 d + z3 d^2.
void calcul_tof(const Spectrel_Params& st, float tof, float& linear_tof, float& d);
// The 2theta zero shift z1 + z2 cos(theta) + z3 sin(2theta).
float decalage_angulaire(const Spectrel_Params& st, float two_theta);

}  // namespace Spectrel

// ---------------------------------------------------------------------------
// The calculations on the patterns: another wavelength, sums, differences,
// means, coefficients and normalisation, derivative, smoothing and Fourier
// filtering, centroid, crystallinity, linear fit and integration.

namespace Spectrel {

// What the calculations keep between commands: the patterns each chose the
// last time, the title of the calculated curve and their windows.
struct Calc_Values {
    int sum_reference = 0, mean_reference = 0, difference_a = 0, difference_b = 0;
    std::string calc_title;  // the calculated curve's title (128 characters at most)
    LTCX_UI::Window_Id centroid_window = LTCX_UI::No_Window, integration_window = LTCX_UI::No_Window,
                       linear_fit_window = LTCX_UI::No_Window;
    bool crystallinity = false;  // the background picking ends in the rate
    // The last centroid measure.
    float imax = 0, xmax = 0, slope = 0, intercept = 0, background_at_max = 0, centroid = 0, height = 0,
          integrated = 0, fwhm = 0;
    // The last integration.
    float integration_sum = 0, positive = 0, negative = 0, error = 0, integration_centroid = 0, maximum = 0,
          breadth = 0;
    // The last linear fit.
    float fit_a = 0, fit_b = 0, fit_chi2 = 0;
};
Calc_Values& Calc_Of(Session& s);

// The slot of the calculated curve (after the loaded patterns), sized with
// its records; its number.
int Calc_Slot(Session& s);
// A pattern's file name without its folder, trimmed.
std::string Bare_Name(const Spectrel_Params& st, int pattern);

void change_wave_length(Session& s);
void addition(Session& s);
void soustraction(Session& s, std::string_view mode);
void moyenne(Session& s);
void enter_coef(Session& s, int pattern);
void data_normalization(Session& s);

void calcul_derivative(Session& s);
void calcul_smoothing(Session& s);
void calcul_fourier_filtering(Session& s);
// The low-pass filter of y(1..n) in place (y holds nmax values); false, with
// its message, when the padded transform would not fit.
bool smooft(Session& s, std::span<float> y, int n, float pts, int nmax);
// The packed real transform of n values and the complex one of nn values
// (exp(+2 pi i isign j k / n), unscaled).
void realft(std::span<float> data, int n, int isign);
void fourier(std::span<float> data, int nn, int isign);

void calcul_centroide(Session& s);
void crystallinity_procedure(Session& s);
void crystallinity_rate(Session& s);

// The least-squares line through the points whose fit_point flag is set:
// false when fewer than two distinct abscissae are used.
struct Line_Fit {
    float b = 0, a = 0, chi2 = 0;
};
bool line_fit(std::span<const float> x, std::span<const float> y, std::span<const int> use, int n, Line_Fit& fit);
void linear_fit(Session& s);
void affichage_info_linear_fit(Session& s, float b, float a, float chi2);
int fit_all_points_dialog_box(Session& s);
void fit_points_dialog_box(Session& s);
void change_x_space_from_x1_to_x2(Session& s);
void change_x_space_from_x1_to_x2_single_pat(Session& s);

void calcul_integration(Session& s, int& i1, int& i2);

// These routines in the table of routines by name.
void Install_Calc_Routines(Session& s);

}  // namespace Spectrel

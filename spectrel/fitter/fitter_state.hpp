// What the built-in peak fitter keeps between its routines: the job of each
// model (constant wavelength and time of flight) with its parameter vector
// and the per-peak values of the last pass, the widths the TCH split works
// on, and the instrument resolution read or typed by the user.
#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "math/profile_finger.hpp"
#include "math/tof_profiles.hpp"
#include "optimization/lsq.hpp"
#include "patterns/resolution_file.hpp"
#include "ui/ui.hpp"

namespace Spectrel {

inline constexpr int Cw_Max_Peaks = 100, Cw_Max_Background = 100;
inline constexpr int Tof_Max_Peaks = 81, Tof_Max_Background = 60;
inline constexpr int Cw_Globals = 9, Tof_Globals = 6;

// Peaks by the start of their windows, with the running maximum of the ends
// in that order: the peaks whose windows can hold a point are found by two
// binary searches. A window that is not a number is always tested.
template <int N>
struct Window_Order {
    int count = 0;
    std::array<int, N> by_start{};
    std::array<float, N> start_sorted{}, end_max{};

    // Orders the n windows [lo[k], hi[k]].
    void Sort(const std::array<float, N>& lo, const std::array<float, N>& hi, int n) {
        n = std::clamp(n, 0, N);
        for (int k = 0; k < n; ++k) by_start[std::size_t(k)] = k;
        const auto start = [&lo, &hi](int k) {
            return lo[std::size_t(k)] <= hi[std::size_t(k)] ? lo[std::size_t(k)]
                                                            : -std::numeric_limits<float>::infinity();
        };
        std::stable_sort(by_start.begin(), by_start.begin() + n, [&start](int a, int b) { return start(a) < start(b); });
        float top = -std::numeric_limits<float>::infinity();
        for (int s = 0; s < n; ++s) {
            const int k = by_start[std::size_t(s)];
            start_sorted[std::size_t(s)] = start(k);
            top = lo[std::size_t(k)] <= hi[std::size_t(k)] ? std::max(top, hi[std::size_t(k)])
                                                           : std::numeric_limits<float>::infinity();
            end_max[std::size_t(s)] = top;
        }
        count = n;
    }
    // [first, last) of the places in by_start whose windows may hold x: those
    // that start at or before it, less the leading ones that all end before it.
    void Range(float x, int& first, int& last) const {
        last = int(std::upper_bound(start_sorted.begin(), start_sorted.begin() + count, x) - start_sorted.begin());
        first = int(std::lower_bound(end_max.begin(), end_max.begin() + last, x) - end_max.begin());
    }
};

// One component (K-alpha1 or K-alpha2) of a constant-wavelength peak as the
// first point of a pass computes it: position (2theta, degrees), intensity,
// width, mixing, and the derivatives of the width with respect to U, V, W,
// Z and its own 2theta.
struct Cw_Component {
    float tth = 0, inten = 0, fwhm = 0, eta = 0;
    float dhdu = 0, dhdv = 0, dhdw = 0, dhdz = 0, dhdt = 0;
};
// The Lorentzian tail of one component beyond the Gaussian's reach, by the
// reduced rules of its profile's set-up (or all its nodes, when they are as
// few) with the constant factors of the pass folded into their weights: a
// point there costs one or two vectors of nodes. sets = 0: none (the profile
// is evaluated as a whole).
struct Cw_Tail {
    static constexpr int Most = 16;
    // Eight nodes: angles; the weights of the profile, of d/d asym1 and of
    // d/d asym2 (side by side, so that a vector of nodes is two cache lines).
    struct Lanes {
        std::array<float, 8> phi{}, w0{}, ws{}, wd{};
    };
    struct Rule {
        int n = 0;       // 8 or 16
        float reach = 0; // used at |2theta - centre| >= reach
        std::array<Lanes, Most / 8> part{};
    };
    int sets = 0;
    float lo = 0, hi = 0, cut = 0, centre = 0;  // the nodes' span; the Gaussian's reach
    float f2 = 0, eta = 0, eta_inv_g = 0;       // fwhm^2, the mixing, mixing / fwhm
    std::array<Rule, 2> rule{};
};
// What one unit of each profile derivative of a component adds, at each
// pass, to the globals S_L, D_L, U, V, W, Z, Eta0, X and to its peak's four
// (I its intensity, dpos = d(its 2theta) / d(the peak's)).
struct Cw_Derivative_Weights {
    std::array<float, 8> globals{};   // I {1, 1, dH/dU, dH/dV, dH/dW, dH/dZ, 1, 2theta}
    std::array<float, 4> peak{};      // {I dpos, the intensity term, I, I}
    float fwhm_pos = 0, eta_pos = 0;  // I dpos dH/d2theta, I dpos X
};
struct Cw_Peak_Work {
    Cw_Component c1, c2;
    float p = 1;  // d(2theta2) / d(2theta1)
    float reach1 = 0, reach2 = 0;  // a little beyond the half-widths of the fit windows
    float inner1 = 0, inner2 = 0;  // a little within them
    Cw_Tail tail1, tail2;  // set at each pass (next to what every point reads)
    Cw_Derivative_Weights dw1, dw2;
    // The asymmetric profile's set-up of each component, kept across passes.
    LTCX_PowderProfiles_Finger::Finger_Peak shape1, shape2;
};

// Module cw_diffraction_pv: one constant-wavelength job.
struct Cw_Diffraction_Pv {
    LTCX_Optimization_LSQ::LSQ_State_Vector vs{LTCX_Optimization_LSQ::LSQ_Max_Param};
    LTCX_Optimization_LSQ::LSQ_Conditions cond;
    std::array<float, Cw_Max_Background> bg_pos{};
    int nb_bg = 0, nb_peaks = 0;
    // 1 doublet fit, 2 one-wavelength fit, 3 doublet simulation, 4 one-wavelength simulation.
    int fit_mode = 2;
    float lambda1 = 1.540598f, lambda2 = 1.54439f, lambda_ratio = 1.0f;
    bool asymmetry_active = false, asymmetry_sum_mode = false;
    float ka1_fraction = 1.0f;
    std::array<Cw_Peak_Work, Cw_Max_Peaks> peaks{};
    // The full parameter list of the pass (sized once per job, so the points
    // allocate nothing).
    std::vector<float> full;
    std::vector<int> free_index;  // of the free parameters in the full list, set at point 1
    std::vector<int> der_slot;    // of each full-list parameter in the free list, -1 when fixed
    // The peaks by the start of their windows (both components). Set at point 1.
    Window_Order<Cw_Max_Peaks> windows;
    // The run settings of the job.
    float Ang_init = 0, Ang_fin = 0, Percent = 0;
    int Ncyc = 0, Inte = 0, Inst = 0, Jobt = 0, Cont = 0, Weight = 0, Corr = 50;
    std::string base_name, title;
};

// The time-of-flight per-peak values of the first point of a pass.
struct Tof_Peak_Work {
    float inten = 0, sig2 = 0;
    float dsig2 = 0, dsig1 = 0, dsig0 = 0;  // d sigma^2 / d Sig-2, Sig-1, Sig-0
    float dsig_dpos = 0;                    // d sigma^2 / d position
    // The shape's values of the pass: position, full width, the rates, the
    // mixing, and the reach of the window below and above the position.
    float pos = 0, gam = 0, alpha = 0, beta = 0, eta = 0, reach_lo = 0, reach_hi = 0;
    tof_profiles::Jorgensen_Track track;  // the shape with these values, walked point by point
};

// Module tof_diffraction: one time-of-flight job.
struct Tof_Diffraction {
    LTCX_Optimization_LSQ::LSQ_State_Vector vs{LTCX_Optimization_LSQ::LSQ_Max_Param};
    LTCX_Optimization_LSQ::LSQ_Conditions cond;
    std::array<float, Tof_Max_Background> bg_pos{};
    int nb_bg = 0, nb_peaks = 0;
    float Dtt1 = 0;
    bool lorentzian = false;  // the Lorentzian part of the shape, set at each pass
    std::array<Tof_Peak_Work, Tof_Max_Peaks> peaks{};
    Window_Order<Tof_Max_Peaks> windows;  // set at point 1
    std::vector<float> full, dfull;  // dfull is all zeros between points
    std::vector<int> free_index, der_slot;  // as in the constant-wavelength job
    bool slots_identity = false;            // every parameter free: der_slot[j] = j
    // The windows that may hold the last point, carried on to the next while
    // the points come in increasing order; reset with the windows.
    int cursor_first = 0, cursor_last = 0;
    float cursor_x = 0;
    bool cursor_valid = false;
    float TOF_init = 0, TOF_fin = 0, Percent = 0;
    int Ncyc = 0, Inst = 0, Jobt = 0, Cont = 0, Weight = 0, Corr = 50;
    std::string base_name, title;
};

// The targets and results of the TCH split (H and eta in, HL and HG out,
// q = HL / H), and whether the last root search had a bracket.
struct Tch_State {
    float H = 0, eta = 0, HL = 0, q = 0, HG = 0;
    bool bracketed = true;
};

// The instrument resolution: its kind (IRESO), the six coefficients, the
// tables of the kinds 4 and 8, the time-of-flight constants and the kept
// keyword lines of the file.
struct Resolution_Data {
    int ireso = 0;
    float U = 0, V = 0, W = 0, X = 0, Y = 0, Z = 0;
    std::vector<float> tab_tth, tab_hg, tab_hl;
    float d2tof = 0, sig2 = 0, sig1 = 0, sig0 = 0, gam2 = 0, gam1 = 0, gam0 = 0;
    float alpha0 = 0, beta0 = 0, alpha1 = 0, beta1 = 0;
    float S_L = 0, D_L = 0;
    float lambda1 = 0, lambda2 = 0, ratio = 0;
    bool wave_read = false, asym_read = false;
    std::string irf_file_name;
    bool irf_loaded = false, irf_curves = false;
    // The kept keyword lines of the file read (the text after the keyword),
    // the second alpha-beta set of a time-of-flight file, and the bank read
    // from a file of several (0: every bank, the last one kept).
    std::array<std::string, LTCX_Resolution_File::Kept_Count> kept;
    std::array<bool, LTCX_Resolution_File::Kept_Count> kept_given{};
    std::array<float, 4> alfbt{};
    int irf_bank = 0;
    // The diffractometer dialog: the preset chosen (0 none, 8 typed), the
    // fitter's U, V, W, Z and the values the dialogs show.
    int instrument_choice = 0;
    float fit_U = 0, fit_V = 0, fit_W = 0, fit_Z = 0;
    float caglioti_U = 0, caglioti_V = 0, caglioti_W = 0, caglioti_Z = 0, irf_X = 0, irf_Y = 0;
    bool diffractometer_defined = false;
};

struct Fitter_State {
    Cw_Diffraction_Pv cw;
    Tof_Diffraction tof;
    Tch_State tch;
    Resolution_Data irf;
    // The simulation files of the last constant-wavelength simulation.
    std::vector<std::string> simulation_files;
    // The output options of the constant-wavelength fit (and the first as
    // the parameter dialog found it).
    bool create_irf_file = false, create_ipc_file = false, create_irf_file_previous = false;
    // Whether the .IPC file of the run was there before it (its header is
    // written only to a new one).
    bool ipc_file_existed = false;
    // The item records the parameter dialog of an on-screen job is given.
    int dialog_item_count = 0;
    // What the parameter dialogs ask of the fitting run: fit, pick more
    // peaks, show the dialog again; whether an on-screen fit is open; the
    // count of picked points (two background ends and two a peak).
    bool fit_requested = false, picking_active = false, dialog_again = false, interactive_fit_open = false;
    int picked_points_count = 0;
    // The peak files of the last fit plot (only these are replaced), and
    // the pattern that shows the peak positions.
    std::vector<std::string> peak_files;
    int peaks_pattern = 0;
    // The result window, and how many rows the last fit added to each result file.
    LTCX_UI::Window_Id result_window = LTCX_UI::No_Window;
    struct Result_Rows {
        std::size_t ref = 0, irf = 0, rst = 0, ipc = 0;
    } result_rows;
    // The information window of the fitted peaks under the zoom tool.
    LTCX_UI::Window_Id qtf_info_window = LTCX_UI::No_Window;
    // The information window of the resolution file read.
    LTCX_UI::Window_Id irf_info_window = LTCX_UI::No_Window;
};

}  // namespace Spectrel

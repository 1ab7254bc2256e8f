// The automatic search of background points and peaks on the plotted
// range of a pattern, the background picked or found and its subtraction,
// and the two threshold dialogs of the searches.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// What the search is asked for: the thresholds, the kind of peaks (1
// single, 2 Cu, 3 Mo, 4 Co, 5 Fe doublets), the smoothing passes of the
// derivatives and whether only the background points are wanted.
struct Search_Settings {
    float peak_threshold = 0.02f, shoulder_threshold = 2.0f, background_threshold = 0.05f;
    int kind = 1, smoothing = 3;
    bool background_only = false;
};

// The arrays of one search, kept between searches so that a new search
// of the same size allocates nothing. 1-based (element 0 unused).
struct Search_Work {
    std::vector<float> x_inter, y_inter, y1, y2, y2_dom, bg2;
};

// The findings: the background points and the peaks (position, intensity,
// background under it) in increasing position, and the positions dropped
// for a background that could not be taken under them.
struct Search_Found {
    std::vector<float> bg_x, bg_y;
    std::vector<float> position, intensity, background;
    std::vector<float> negative_background;
    bool enough_background = false;
};

// The search on the points x(0..n-1), y(0..n-1) (increasing x): the curve
// resampled at twice the density by its spline, its smoothed slope and
// curvature, the flat minima of nbg equal intervals as background, the
// peaks at the falling zeros of the slope and the shoulders at its bends,
// the background under each, the intensity check (on the resampled curve,
// or on the points themselves when `check_on_points`) and, for doublets,
// the Kalpha2 companions removed.
void Search_Peaks_Kernel(std::span<const float> x, std::span<const float> y, const Search_Settings& c,
                         bool check_on_points, Search_Work& w, Search_Found& f);
// The ratio of the sines of a Kalpha2/Kalpha1 pair of a doublet kind (2 to
// 5); 0 for single peaks.
float Doublet_Ratio(int kind);

// The fitting job a peak search prepares for the constant-wavelength fit:
// the angular range, the background points, the nine profile parameters,
// the peaks and the wavelengths, with the refinement codes (0 fixed).
struct Prepared_Cw_Job {
    bool ready = false;
    float ang_init = 0, ang_fin = 0;
    std::vector<float> bg_pos, bg_height;
    float params[9] = {0, 0, 0, 0.2f, -0.1f, 0.2f, 0, 0.1f, 0};
    int param_codes[9] = {};
    struct Peak {
        float position = 0, intensity = 0, width_shift = 0, mixing_shift = 0;
        int position_code = 0, intensity_code = 1, width_code = 0, mixing_code = 0;
    };
    std::vector<Peak> peaks;
    int fit_mode = 2;  // 1 doublets, 2 single peaks
    double lambda1 = 0, lambda2 = 0, lambda_ratio = 1.0;
    int inte = 0, cont = 0;
};

// Peak j (from 0) of the fitting job the peak list feeds: position x,
// intensity y, the intensity refined. The list's mouse edits write their
// peaks in order, from the first one they change, so the job then holds the
// peaks up to j; a peak beyond its end is added.
void Put_Job_Peak(Prepared_Cw_Job& job, int j, float x, float y);
void fitter_put_peak(Session& s, int j, float x, float y);

// What the searches keep between commands.
struct Search_Values {
    int search_kind = 1;
    int fit_nb_peaks = 0;
    bool show_positions = false;  // the peak positions written beside the ticks
    Prepared_Cw_Job job;
    Search_Work work;
    Search_Found found;
};
Search_Values& Search_Of(Session& s);

// The job of a finished search (kind and background points as found).
void Prepare_Cw_Job(Prepared_Cw_Job& job, const Search_Found& f, float x_first, float x_last, int kind);

void automatic_search(Session& s);

// The background under every point of the current pattern, by straight
// lines (kind 1) or the spline (kind 2) through the points bx, by, which
// are taken in increasing x.
void Interpolate_Background(std::span<const float> bx, std::span<const float> by, int kind,
                            std::span<const float> x, std::span<float> out);

void background_points_selection(Session& s);
void remove_background_contribution(Session& s);
void background_type_box(Session& s, int& choice);
void interpolation_type_box(Session& s, int& kind);
void interpolate_background_points(Session& s, int kind);
void data_moins_background(Session& s);

void dialog_box_background_threshold(Session& s);
void dialog_box_peak_thresholds(Session& s);

// These routines in the table of routines by name.
void Install_Search_Routines(Session& s);

}  // namespace Spectrel

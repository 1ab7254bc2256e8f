// One powder diffraction pattern in one record, its readers (one per file
// format, reached through Read_Pattern) and its three writers.
//
// Arrays are 0-based here; point i of the file is element i - 1. Readers
// take an open stream and the file's name (for messages, which end with
// "(FILE, line N)"); Read_Pattern opens the file. Writers go through
// LTCX_Files::Output_File, so a failed write leaves the old file as it was.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/data_lines.hpp"
#include "math/error_state.hpp"

namespace LTCX_Diffraction_Patterns {

LTCX_MODULE_ERR_STATE(ERR_Patterns, ERR_Patterns_Mess, Init_Err_Patterns)

// Texts hold no trailing blanks; each is cut to its length where it is set
// (title 180, kind 20, scattering_variable 20, legends 40, instrument 20,
// file name and path 512).
struct Diffraction_Pattern {
    std::string title;
    std::string kind;
    std::string scattering_variable;
    std::string x_legend;
    std::string y_legend;
    std::string instrument;
    std::string file_name;
    std::string file_path;
    float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    float scale = 0, monitor = 0, norm_monitor = 0, count_time = 0;
    float step = 0, temp_sample = 0, temp_setpoint = 0;
    int npts = 0;
    bool constant_step = false;
    bool has_y = false, has_ycalc = false, has_bgr = false, has_sigma = false;
    bool sigma_is_variance = true;
    bool x_allocated = false, y_allocated = false, ycalc_allocated = false;
    bool bgr_allocated = false, sigma_allocated = false, status_allocated = false;
    std::array<float, 5> conversion{};
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> sigma;  // variances unless sigma_is_variance is false
    std::vector<int> status;
    std::vector<float> ycalc;
    std::vector<float> bgr;
    std::vector<int> n_summed;

    bool operator==(const Diffraction_Pattern&) const = default;
};

inline constexpr std::size_t Pattern_Title_Length = 180;

// (Re)allocates the seven arrays for `npts` points (the record's own npts
// when absent): all 0 but status, which is 1. Does not clear the error state.
void Allocate_Diffraction_Pattern(Diffraction_Pattern& pat, std::optional<int> npts = std::nullopt);

// Frees a group of arrays: "DATA", "DATAS", "RIETV" or "GRAPH" (any case);
// any other mode frees nothing.
void Release_Pattern_Arrays(Diffraction_Pattern& pat, std::string_view mode);

// ---- reading ----------------------------------------------------------------

// Reads `filename` in the format the mode names ("DEFAULT" when absent).
// `header`, when given, receives the header lines of an XY-sigma file;
// `sqrt_sigma` turns the variances into standard deviations.
void Read_Pattern(std::string_view filename, Diffraction_Pattern& pat,
                  std::optional<std::string_view> mode = {}, std::string* header = nullptr,
                  bool sqrt_sigma = false);

// The readers. `file` names the stream in messages.
void Read_Pattern_FreeFormat(std::istream& in, Diffraction_Pattern& pat, std::string_view extension = {},
                             std::string_view file = "");
void Read_Pattern_XYSigma(std::istream& in, Diffraction_Pattern& pat, bool gr = false,
                          std::string* header = nullptr, std::string_view file = "");
void Read_Pattern_Multidetector(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_OldMultidetector(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_SigmaLines(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_INSTRM5(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_CellCounts(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_ThreeLineHeader(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
// `tof`: absent for constant-wavelength data, else "TOF" and an optional
// bank digit.
void Read_Pattern_GSAS(std::istream& in, Diffraction_Pattern& pat, std::optional<std::string_view> tof = {},
                       std::string_view file = "");
void Read_Pattern_CIF(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_UXD(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_CSV(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_UDF(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_JCAMP(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_XRDML(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");
void Read_Pattern_VariableTime(std::istream& in, Diffraction_Pattern& pat, std::string_view file = "");

// The two steps of the variable-time reader, for other readers of the same
// data: the `npts` (time, counts) pairs, five to a line in fields of 6 and
// 10 columns (false on a line that cannot be read, `lines` naming it); then
// every point normalised to the mean counting time (false for a time below
// 1.0e-6, with the number of that point, from 1, in `bad_point`).
bool Read_Time_Count_Pairs(LTCX_Lines::Data_Lines& lines, int npts, std::span<float> times,
                           std::span<float> counts);
bool Normalise_To_Mean_Time(std::span<const float> times, std::span<float> counts, float& mean_time,
                            int& bad_point);

// ---- writing ----------------------------------------------------------------

// Free format (first x, step, last x and the title; intensities as
// integers, ten a line), XYDATA, and the counts-with-monitor format.
// `excluded` flags points (true: excluded); xmin and xmax limit the range.
// The record is never changed.
void Write_Pattern_FreeFormat(std::string_view filename, const Diffraction_Pattern& pat,
                              std::span<const bool> excluded = {}, std::optional<float> xmin = {},
                              std::optional<float> xmax = {});
void Write_Pattern_XYSigma(std::string_view filename, const Diffraction_Pattern& pat,
                           std::span<const bool> excluded = {}, std::optional<float> xmin = {},
                           std::optional<float> xmax = {});
void Write_Pattern_INSTRM5(std::string_view filename, const Diffraction_Pattern& pat,
                           std::span<const bool> excluded = {}, std::optional<float> xmin = {},
                           std::optional<float> xmax = {}, bool variances = false);

// ---- several patterns of one file ---------------------------------------------

// Reads the banks of a multi-bank time-of-flight file into pats (mode
// "ISIS"; "XYSIGMA" and "GSAS" read nothing; no mode reads nothing). n: in,
// the most banks accepted; out, the banks read. Every record gets the file
// name; after an ISIS read every record gets the time-of-flight header texts.
void Read_Multiple_Patterns(std::string_view filename, std::span<Diffraction_Pattern> pats, int& n,
                            std::optional<std::string_view> mode = {});
// The ISIS reading itself, from a stream (`file` names it in messages).
void Read_ISIS_Banks(std::istream& in, std::span<Diffraction_Pattern> pats, int& n, std::string_view file = "");

// ---- peak widths, merged patterns, noisy points ------------------------------

// Full width at half maximum of the peak at x of height y over `background`,
// searched `half_width` x units each side (0.5 when absent); -1 on failure.
float Calc_FWHM_Peak(const Diffraction_Pattern& pat, float x, float y, float background,
                     std::optional<float> half_width = {});

// The active patterns of pats(0..n-1) splined onto one grid of the smallest
// step over their whole range, each scaled so that its maximum maps to
// `norm` (the largest maximum when absent) and averaged over the patterns
// whose own range holds the point; n_summed counts them. `out` is emptied
// first.
void Merge_Patterns(std::span<const Diffraction_Pattern> pats, int n, std::span<const bool> active,
                    Diffraction_Pattern& out, std::optional<float> norm = {});

// Replaces isolated spikes by the mean of their neighbours; `corrected`
// counts them. With `listing`, the points are listed in `listing_file`; a
// listing that cannot be written is reported, the correction is still made.
void Correct_Noisy_Points(Diffraction_Pattern& pat, int& corrected, bool listing = false,
                          std::string_view listing_file = "NoisyPoints.inf");

// ---- backgrounds --------------------------------------------------------------

// Iterative estimate of bgr from the intensities between x_lo and x_hi (the
// pattern's range when absent): clipped, then smoothed `passes` times over
// 2 * half_window neighbours, never above the measured intensity.
void Estimate_Background(Diffraction_Pattern& pat, int passes, int half_window, std::optional<float> x_lo = {},
                         std::optional<float> x_hi = {});

// Linear interpolation between n background points (ascending positions).
// When the last position is at or below the pattern's x_max and the arrays
// have room for element n, the point (x_max, last value) is appended there.
void Interpolate_Background(Diffraction_Pattern& pat, std::span<float> values, std::span<float> positions, int n);

// The abscissae of a pattern's points: x(0..npts-1) ascending over x_min to
// x_max, with the step when it is constant.
struct Point_Axis {
    std::span<const float> x;
    int npts = 0;
    float x_min = 0, x_max = 0, step = 0;
    bool constant_step = false;
};

// The same computation on bare arrays, for callers that keep their pattern
// elsewhere: bgr written from the first point at or after the first
// position. False when n < 1.
bool Interpolate_Background_Points(const Point_Axis& axis, std::span<float> values, std::span<float> positions, int n,
                                   std::span<float> bgr);

// bgr(i) = sum_j coefs(j) (x(i)/x0 - 1)^j over the first n coefficients.
void SET_BACKGROUND_POLY(Diffraction_Pattern& pat, float x0, std::span<const float> coefs, int n);

// A background file of (position, value) lines: mode "POL" takes the first
// numbers as polynomial coefficients about 50, "INT" interpolates between
// the points (only the first three letters of the mode count).
void READ_BACKGROUND_FILE(std::string_view filename, std::string_view mode, Diffraction_Pattern& pat);

}  // namespace LTCX_Diffraction_Patterns

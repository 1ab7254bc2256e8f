// The further layouts of the profile file and the plot files of a pattern
// (Prf 1, 2, 4 to 7 and Ipr 1). They share the title, the scaling and the
// reflection positions of the tab-separated profile file (profile_file.cpp).
#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel {

struct Job_State;

// Line 1 of every profile layout: the title without a leading "COMM", the
// cell and space group of phase 1 and the temperature of pattern 1.
std::string Prf_Title_Line(const Job_State& job);

// The scale, decimals, tick unit and offsets the profile layouts derive
// from YMAX and BMIN: values times b, tick = int(a / 16) with a = b YMAX,
// difference offset a / 4, background offset b BMIN / 4.
struct Prf_Scaling {
    double b = 1.0, a = 0.0;
    int decimals = 0, tick = 0;
    double diff_offset = 0.0, back_offset = 0.0;
};
Prf_Scaling Prf_Scale(float ymax, float bmin);

// The zero and the two constants of the count line: Zero, SyCos, SySin for
// 2theta; with the resolution file's Zero_i, Dtt1_i, Dtt2_i added otherwise.
std::array<float, 3> Prf_Constants(const Job_State& job, int n);

// The plotted position of reflection j (1-based) of pattern n: the stored
// position with the zero and the displacement terms of its phase.
float Prf_Reflection_Position(const Job_State& job, int n, int j);

// What a fixed-column profile file holds besides the pattern's own values:
// line 1, the constants of line 4, the two profile blocks with their
// decimals, the reflections listed and whether the vector block follows.
struct Fixed_Prf_Content {
    std::string title;
    float zero = 0.0f;
    std::array<float, 3> constants{};
    std::span<const float> obs, calc;
    int decimals = 0, nr = 0;
    bool vectors = false;
};
void Write_Fixed_Prf(const Job_State& job, std::ostream& out, int n, const Fixed_Prf_Content& c);

// Prf 1: the fixed-column layout ("3111" on line 2) on an open stream.
void WRITE_PRF_FIXED(const Job_State& job, std::ostream& out, int n, int nvk_total, int nr, float zero, float ymax);

// Ipr 1: the profile pages of the listing on a given stream.
void Write_Profile_Listing(const Job_State& job, std::ostream& out, int n);

// The .calc text of pattern n over its plot range (cut to its points).
std::string Calc_File_Text(const Job_State& job, int n);

// The IGOR text of Prf 2; `date` dd/mm/yyyy and `time` hh:mm:ss.s.
void Write_Igor_File(const Job_State& job, std::ostream& out, int n, int nr, int nph, int npts,
                     const std::string& date, const std::string& time);

// Prf 4, 5, 6: <job code><suffix>.pl1 (the profile) and .pl2 (the
// reflections), the suffix "_<n>" in a run of several patterns. The free
// layout draws excluded points as zeros without changing the run's arrays
// and writes nothing when YMAX - BMIN <= 0.
void WRITE_PL_FREE(Job_State& job, int n, int nr, float bmin, float ymax);
void WRITE_PL_INTEGER(Job_State& job, int n, int nr, float bmin, float ymax);
void WRITE_PL_REAL(Job_State& job, int n, int nr, float bmin, float ymax);

// The .bac text of pattern n by its Ppl (2 background, 3 difference, 4
// zero-corrected difference plus background); `zero` the pattern's zero.
std::string Background_File_Text(const Job_State& job, int n, float zero);
// Y of pattern n replaced by Poisson deviates of mean Y, on the stream
// started from Output_Tables::NOISE_SEED (zeros: a fresh seed, listed).
void ADD_COUNTING_NOISE(Job_State& job, int n);
// The .sim text: the range, the title ("COMM" dropped) and Y as integers.
std::string Simulated_File_Text(const Job_State& job, int n);

// Prf 7: <job code>(_<p>).agr, the Grace project of pattern p; no file,
// and a message, for a pattern without points. `date_text` the run's
// date-time text.
std::string Grace_File_Text(const Job_State& job, int p, int nref, float ymax, int npts, const std::string& date_text);
void WRITE_GRACE_AGR(Job_State& job, int p, int nref, float ymax, int npts);

// ---- the plot-group file (.sgf) ---------------------------------------------------

// Y(1..n) becomes the curve (X, Y) of n_in points interpolated linearly at
// x0 + (j - 1) dx; the bracket walk only goes forward, takes the first
// bracket holding x and gives the last input value past the last one.
// Entries of Y beyond n are 0. `scratch` is the caller's work space.
void RESAMPLE_LINEAR(int n_in, std::span<const float> X, std::span<float> Y, float x0, float dx, int n,
                     std::vector<float>& scratch);

struct Sgf_Curve {
    std::string file_name, title, marker, size, rgb, style;
    std::vector<float> y;
};
// What a plot-group file holds: header values and the curves on the grid
// x0 + (j - 1) dx.
struct Sgf_Layout {
    std::string date_line, main_legend, x_legend, y_legend;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0, x0 = 0, dx = 0;
    std::vector<Sgf_Curve> curves;
    std::vector<float> abscissa;   // when not empty, the x of each data line instead of the grid
};
std::string Sgf_File_Text(const Sgf_Layout& g);
std::string Sgf_Date_Line(const std::array<int, 8>& date_values);

// <job code>_<A><B>, with "_" between the numbers once either has two digits.
std::string Anomalous_File_Base(const Job_State& job, int a, int b);

// A 2theta pattern on the scale 2 sin(theta)/lambda1, its observed (less the
// background when asked) and calculated intensities divided by the
// Lorentz-polarisation factor, and the sum of the calculated ones.
struct Lp_Curves {
    std::vector<float> s, obs, calc;
    float sum_calc = 0.0f;
};
Lp_Curves Lp_Corrected(const Job_State& job, int pattern, bool subtract_background);
// The common grid of two curves: false, with a message naming `file`, when
// either has fewer than 2 points or they do not overlap.
bool Anomalous_Grid(Job_State& job, const Lp_Curves& a, const Lp_Curves& b, float& x0, float& dx, int& n,
                    std::string_view file);

// ---- the simulated anomalous-difference files ---------------------------------------

// For each reflection of A (the phases in use), the matching reflection of
// B (1-based) or 0: one forward pass whose start trails the last match by five.
std::vector<int> Anomalous_Reflection_Map(const Job_State& job, int A, int B);
// A's calculated profile (no background, no scale) with B's F^2 on the
// reflections of A that B also has; NR holds A's points.
void NONRESONANT_PROFILE(Job_State& job, int A, int B, std::span<float> NR);
// The curves of the files, all on the scale f (100 / the largest net
// observed intensity; 1, with a warning, when that is not positive): net
// observed O, calculated C, non-resonant NR, its simulated observation S
// (Poisson noise on the seed of Output_Tables::NOISE_SEED) and the
// differences DO = O - S, DC = C - NR.
struct Anomalous_Curves {
    std::vector<float> O, C, NR, S, DO, DC;
    float f = 1.0f;
};
Anomalous_Curves Anomalous_Differences(Job_State& job, int A, int B);
std::string Anomalous_Prf_Text(const Job_State& job, int A, const Anomalous_Curves& c);
std::string Anomalous_Sgf_Text(const Job_State& job, int A, int B, const Anomalous_Curves& c, const std::string& date_line);

}  // namespace Korvel

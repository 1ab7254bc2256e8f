// The services of the plot beside the drawing: the change of X space of the
// loaded patterns, the rows of a profile plot, the shifts and offsets of
// the patterns, the spline, smoothing and sorting helpers of the
// calculations, and the small commands of the tools menu.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// The axis titles of the seven spaces.
inline constexpr const char* X_Legend_2theta = "2 Theta (deg.)";
inline constexpr const char* X_Legend_Tof = "t.o.f. (microsec.)";
inline constexpr const char* X_Legend_Energy = "Energy (Kev)";
inline constexpr const char* X_Legend_Q = "Q (\u00C5-1)";
inline constexpr const char* X_Legend_D = "d (\u00C5)";
inline constexpr const char* X_Legend_Stl = "sinTheta / lambda (\u00C5-1)";
inline constexpr const char* X_Legend_1sd = "s=1/d (\u00C5-1)";

// Moves the displayed patterns, the excluded regions and the plot limits
// from one space to another ("2theta", "tof" or "energy" for the measured
// space, "q", "d", "stl", "1sd") and titles the X axis. The measured space
// is the one the data flags give, whatever code names it. Sets
// x_space_converted when the values moved (a wavelength or coefficient
// question refused leaves them and the title as they were), and
// wavelength_known or p1_known when it had what it asked for.
void transf_x_space(Session& s, std::string_view from, std::string_view to);

// The difference curve and the tick rows of a profile plot, placed under
// the patterns from the intensities inside the X window. With no point in
// the window the rows stay where they were.
void position_y3y4(Session& s);

// Patterns 2.. of the displayed ones moved by (i - 1) step along "X" or "Y".
void shift_calc(Session& s, std::string_view axis, float step);
// One pattern moved by a constant along "X" or "Y".
void offset_calc(Session& s, std::string_view axis, float value, int pattern);
// The largest Y of a pattern inside the X window (scanned in increasing X);
// no value when no point lies in the window.
std::optional<float> get_ymax_zoom(const Spectrel_Params& st, int pattern);

// The cubic spline whose end slopes are those of the end chords: second
// derivatives y2 at the n knots (n >= 2).
void derivee_seconde(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2);
// The spline value at xv; yv is left as it was when the knots bracketing
// xv are closer than 1.0e-6.
void splint(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2, float xv,
            float& yv);
// First derivatives at the knots, by a central difference of the spline
// over half a step on each side.
void derivee_premiere(std::span<const float> x, std::span<const float> y, int n, std::span<float> dy,
                      std::span<const float> y2);
// Set-up and evaluation of the spline in one call.
void interpolation_cubic_spline(std::span<const float> x, std::span<const float> y, int n, float xv, float& yv);
// `iterations` passes of the six-neighbour binomial smoothing on y(1..n)
// (n >= 6; shorter sequences are left as they are).
void smoothing_proc(std::span<float> y, int n, int iterations);
// Sorts key(1..n) into increasing order, keeping equal keys in their order,
// and moves values and every companion given in the same way.
using Sort_Companion = std::variant<std::monostate, std::span<int>, std::span<float>>;
void classement_par_ordre_croissant(std::span<float> key, std::span<float> values, int n,
                                    std::span<std::string> labels = {}, Sort_Companion first = {},
                                    Sort_Companion second = {});

// Counts a point picked on a microstructure plot and copies it, when the
// extra slot is allowed, into point `counter` of that slot with a red marker.
void create_selected_hkl_file(Session& s, int point, int& counter);
// The time of day in seconds, to the millisecond.
double get_time();
// The "Create buffer file" command: the names of the working folder's files
// matching the asked pattern (without case, sorted) into data_<ext>.buf.
void create_buffer_file(Session& s);
// The "Remove blank lines in a file" command: a copy named
// <name>_noemptylines<.ext> without the blank lines.
void remove_empty_lines(Session& s);

// Puts these routines into the session's table of routines by name.
void Install_Plot_Services(Session& s);

}  // namespace Spectrel

// The floors of a pattern's intensities and deviations, as parts of each
// point's own deviation, so that a pattern in another unit of intensity
// (normalised to a monitor, divided by 1E6, summed over 1E9 images) reads
// as the same points scaled; counting data (deviations of 0 or of one count
// and more) meet the floors of counts exactly.
#pragma once

#include <algorithm>
#include <cmath>

namespace LTCX_Diffraction_Patterns {

// An intensity at or below 1E-5 of the deviation of a point of variance v
// is none (zero or below, a background subtracted past zero).
inline float Count_Floor(float v) { return 1.0e-5f * std::sqrt(std::max(v, 0.0f)); }
inline bool Counts_For_Varfac(float y, float v) { return y > Count_Floor(v); }
// The ratio of variance to intensity; a weak intensity divides by at least
// 1E-3 of its deviation.
inline double Variance_Ratio(float v, float y) {
    return double(v) / std::max(double(y), 1.0e-3 * std::sqrt(std::max(double(v), 0.0)));
}
// A deviation of any size is kept; none (0, below, not a number) counts as
// that of one count.
inline float Deviation_Or_One(float s) { return s > 0.0f ? s : 1.0f; }

}  // namespace LTCX_Diffraction_Patterns

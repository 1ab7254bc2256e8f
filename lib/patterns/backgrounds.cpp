// Backgrounds of a pattern: an iterative estimate from the intensities,
// interpolation between points, a polynomial, and background files.
#include <cmath>
#include <sstream>

#include "math/sorting.hpp"
#include "math/string_utilities.hpp"
#include "math/threads.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {


// Both vectors may be longer than npts, since only the first npts entries are used. bgr is not
// looked at here, so callers run Ensure_Bgr before they write to it.
bool Has_Points(const Diffraction_Pattern& pat) {
    return pat.npts >= 1 && pat.x.size() >= std::size_t(pat.npts) && pat.y.size() >= std::size_t(pat.npts);
}

// bgr of npts points; when the record had none it is allocated now.
void Ensure_Bgr(Diffraction_Pattern& pat) {
    // A bgr that already has the right length keeps its values; the interpolation relies on this
    // for points it does not reach. A wrong length is replaced by zeros.
    if (pat.bgr.size() == std::size_t(pat.npts)) return;
    if (pat.bgr.empty()) pat.bgr_allocated = true;
    pat.bgr.assign(std::size_t(pat.npts), 0.0f);
}

// Writes the sum of c[j] * t^j with t = x/x0 - 1, lowest power first. With x0 = 50, x = 75 and c =
// {10, 4, 2}, t is 0.5 and the background 10 + 2 + 0.5 = 12.5. No coefficients give zeros. Callers
// must supply a nonzero x0.
void Polynomial(Diffraction_Pattern& pat, float x0, std::span<const float> c) {
    Ensure_Bgr(pat);
    const int npts = pat.npts;
    const float* x = pat.x.data();
    float* bgr = pat.bgr.data();
    const int nc = int(c.size());
    const float* cf = c.data();
#pragma omp parallel for schedule(static) if (long(npts) * (2 * nc + 3) >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(npts) * (2 * nc + 3)))
    for (int i = 0; i < npts; ++i) {
        const float t = x[i] / x0 - 1.0f;
        float v = 0.0f;
        for (int j = nc - 1; j >= 0; --j) v = v * t + cf[j];
        bgr[i] = v;
    }
}

}  // namespace

// Replaces peaks by repeated neighbour averages within [x_lo, x_hi]; a limit not given is the end
// of the pattern. bgr is first touched after the last check, so a failed call leaves it as it was.
void Estimate_Background(Diffraction_Pattern& pat, int passes, int half_window, std::optional<float> x_lo,
                         std::optional<float> x_hi) {
    Init_Err_Patterns();
    if (!Has_Points(pat)) return Fail("No Pattern points are defined");
    if (half_window < 1) return Fail("The half-width of the averaging window must be at least one point");
    const int npts = pat.npts;
    const float lo = x_lo.value_or(pat.x_min), hi = x_hi.value_or(pat.x_max);
    int u = 0;
    for (int i = 0; i < npts; ++i) u += lo <= pat.x[i] && pat.x[i] <= hi;
    if (u < 1) return Fail("No background points was determined into the range");
    const std::span<const float> xs(pat.x.data(), std::size_t(npts));
    // A limit within 1e-4 of the pattern's end takes the end index directly, without a search.
    // Indices count from 1 until p and q are formed.
    const int a = std::fabs(lo - pat.x_min) <= 1.0e-4f
                      ? 1
                      : std::min(std::max(LTCX_Math_General::Locate_R(xs, npts, lo), 1), npts);
    const int b = std::fabs(hi - pat.x_max) <= 1.0e-4f
                      ? npts
                      : std::max(std::min(LTCX_Math_General::Locate_R(xs, npts, hi), npts), 1);
    if (a == b) return Fail("Lower and Upper index for Xmin and Xmax are the same");
    const int p = std::min(a, b) - 1, q = std::max(a, b) - 1;  // from 0
    // The points counted by value must be exactly those between the two indices, because u sizes
    // the work arrays while p places the result.
    if (u != q - p + 1) return Fail("Error in total numbers of points into the defined range");

    const int nw = half_window;
    // Half a window of padding on each side lets the running sum treat the end points like the
    // others, with no special case.
    const std::size_t size = std::size_t(u) + 2 * std::size_t(nw);
    std::vector<float> A(size), B(size);
    const float* y = pat.y.data() + p;
    for (int i = 0; i < nw; ++i) A[std::size_t(i)] = y[0], A[size - 1 - std::size_t(i)] = y[u - 1];
    double mean = 0.0;
    float ymin = y[0];
    for (int i = 0; i < u; ++i) A[std::size_t(nw + i)] = y[i], mean += y[i], ymin = std::min(ymin, y[i]);
    mean /= u;
    // Intensities are cut at this level before averaging, so that strong peaks spread less into
    // their surroundings. A mean of 20 and a minimum of 10 give 20 + 2 * 10 = 40.
    const float level = float(mean + 2.0 * (mean - ymin));
    for (float& v : A) v = std::min(v, level);

    // Each pass: the mean of the 2N neighbours of every point, by a running
    // sum over the window.
    const double inv = 1.0 / (2.0 * nw);
    for (int pass = 0; pass < passes; ++pass) {
        // The sum is rebuilt in double for each pass, so rounding from the sliding updates does
        // not build up over the passes.
        double sum = 0.0;
        for (int j = 0; j <= 2 * nw; ++j) sum += A[std::size_t(j)];
        for (int i = 0; i < u; ++i) {
            // Moving on one point adds the entry entering on the right and drops the one leaving
            // on the left; the last index used is size - 1.
            if (i > 0) sum += double(A[std::size_t(i + 2 * nw)]) - double(A[std::size_t(i - 1)]);
            const float v = float((sum - A[std::size_t(nw + i)]) * inv);
            // The estimate never exceeds the measured intensity. With half_window 1 and entries 4,
            // 10, 6 the neighbours' mean is 5, so a measured 10 becomes 5. Results go to B because
            // the running sum still needs the old values in A.
            B[std::size_t(nw + i)] = std::min(y[i], v);
        }
        // The padding follows the new end values, since B is the input of the next pass.
        for (int i = 0; i < nw; ++i)
            B[std::size_t(i)] = B[std::size_t(nw)], B[size - 1 - std::size_t(i)] = B[std::size_t(nw + u - 1)];
        A.swap(B);
    }
    Ensure_Bgr(pat);
    // Points outside the chosen range get zero, even if they had a background before.
    std::fill(pat.bgr.begin(), pat.bgr.end(), 0.0f);
    std::copy(A.begin() + nw, A.begin() + nw + u, pat.bgr.begin() + p);
}

// Linear interpolation between background points, whose positions must ascend. The arrays may be
// written to: with a spare entry after the n points, a closing point is stored there. Returns
// false only when there is no background point; a pattern without points counts as done.
bool Interpolate_Background_Points(const Point_Axis& axis, std::span<float> values, std::span<float> positions, int n,
                                   std::span<float> bgr) {
    const std::span<const float> x = axis.x;
    const float x_min = axis.x_min, x_max = axis.x_max, step = axis.step;
    const bool constant_step = axis.constant_step;
    int npts = axis.npts;
    n = std::min({n, int(values.size()), int(positions.size())});
    npts = std::min({npts, int(x.size()), int(bgr.size())});
    if (n < 1) return false;
    if (npts < 1) return true;
    int s = 1;  // first point filled by the interpolation, from 1
    if (!(positions[0] < x_min)) {
        if (constant_step && step != 0.0f) {
            // The nearest pattern point, counted from 1. With x_min 10, step 0.5 and a first
            // position of 11.2, f is 3.9 and s becomes 3, the point at 11.0.
            const float f = (positions[0] - x_min) / step + 1.5f;
            // The comparison is made in float before the conversion, so a position far beyond the
            // pattern cannot overflow the int.
            s = f < float(npts) ? std::max(int(f), 1) : npts;
        } else {
            s = std::max(LTCX_Math_General::Locate_R(x, npts, positions[0]), 1);
        }
        std::fill(bgr.begin(), bgr.begin() + s, values[0]);
    }
    int m = n;
    // Extends the last value level to x_max. Without the spare entry, pattern points beyond the
    // last position keep their old background.
    if (positions[std::size_t(n - 1)] <= x_max && std::size_t(n) < positions.size() &&
        std::size_t(n) < values.size()) {
        positions[std::size_t(n)] = x_max;
        values[std::size_t(n)] = values[std::size_t(n - 1)];
        m = n + 1;
    }
    const float last = positions[std::size_t(m - 1)];
    int k0 = 1;
    for (int i = s - 1; i < npts; ++i) {
        const float xi = x[std::size_t(i)];
        // A point at the last position takes the last value.
        if (xi == last) {
            bgr[std::size_t(i)] = values[std::size_t(m - 1)];
            continue;
        }
        // x ascends, so the search resumes near the previous segment instead of at the start.
        int k = k0;
        while (k < m && !(positions[std::size_t(k)] > xi)) ++k;
        if (k >= m) continue;  // beyond the last position: kept
        const float p0 = positions[std::size_t(k - 1)], v0 = values[std::size_t(k - 1)];
        const float delta = positions[std::size_t(k)] - p0;
        // Positions closer than 1e-4 would give a huge slope or a division by zero, so the left
        // value is used.
        const float g = std::fabs(delta) > 1.0e-4f ? (values[std::size_t(k)] - v0) / delta : 0.0f;
        // Positions 10 and 20 with values 100 and 140 give a slope of 4, and 110 at x = 12.5.
        bgr[std::size_t(i)] = v0 + (xi - p0) * g;
        k0 = k - 1 >= 1 ? k - 1 : 1;
    }
    return true;
}

void Interpolate_Background(Diffraction_Pattern& pat, std::span<float> values, std::span<float> positions, int n) {
    Init_Err_Patterns();
    if (!Has_Points(pat)) return Fail("No Pattern points are defined");
    // Checked before Ensure_Bgr, so a call without points leaves bgr alone.
    if (std::min({n, int(values.size()), int(positions.size())}) < 1)
        return Fail("No background points are given for the interpolation");
    Ensure_Bgr(pat);
    Interpolate_Background_Points({pat.x, pat.npts, pat.x_min, pat.x_max, pat.step, pat.constant_step}, values,
                                  positions, n, pat.bgr);
}

void SET_BACKGROUND_POLY(Diffraction_Pattern& pat, float x0, std::span<const float> coefs, int n) {
    Init_Err_Patterns();
    if (!Has_Points(pat)) return Fail("No Pattern points are defined");
    if (x0 == 0.0f || !std::isfinite(x0)) return Fail("The origin of the background polynomial must not be zero");
    // n is limited to the coefficients present; zero or less gives a background of zeros.
    Polynomial(pat, x0, coefs.first(std::size_t(std::clamp(n, 0, int(coefs.size())))));
}

void READ_BACKGROUND_FILE(std::string_view filename, std::string_view mode, Diffraction_Pattern& pat) {
    Init_Err_Patterns();
    const std::string name(LTCX_Text::Trimmed(filename));
    std::string text;
    if (!Load_File(name, text)) return;
    std::istringstream in(std::move(text));
    Data_Lines lines(in, name);
    // One rule for the lines counted and read: not blank, not beginning
    // with "!" or "#", a comment after the numbers cut.
    std::vector<float> positions, values;
    std::string line;
    while (lines.Get(line)) {
        std::string_view l = Left_Justified(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 132)));
        // Cutting at the mark leaves a pure comment line empty, so the next test skips it.
        l = l.substr(0, l.find_first_of("!#"));
        if (LTCX_Text::Trimmed(l).empty()) continue;
        float p = 0, v = 0;
        if (!LTCX_Lines::Text_List(l).Read(p, v)) return Fail(" Error reading background file!", lines);
        positions.push_back(p), values.push_back(v);
    }
    // Only the first three letters count, in either case: "polynomial" selects POL.
    const std::string key = LTCX_String_Utilities::U_Case(mode.substr(0, std::min<std::size_t>(3, mode.size())));
    if (key != "POL" && key != "INT") return Fail(" Not a valid mode");
    if (positions.empty()) return Fail(" No background points in the file " + name);
    if (!Has_Points(pat)) return Fail("No Pattern points are defined");
    // Here the first number of each line is a coefficient, in file order from the constant term;
    // the second is read but not used.
    if (key == "POL") return Polynomial(pat, 50.0f, positions);
    // Taken before the spare entry is added, so that entry is not counted as a background point.
    const int n = int(positions.size());
    positions.push_back(0.0f), values.push_back(0.0f);  // room for the appended point
    Ensure_Bgr(pat);
    Interpolate_Background_Points({pat.x, pat.npts, pat.x_min, pat.x_max, pat.step, pat.constant_step}, values,
                                  positions, n, pat.bgr);
}

}  // namespace LTCX_Diffraction_Patterns

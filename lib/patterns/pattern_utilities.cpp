// Work on filled patterns: the width of a peak, several patterns merged onto
// one grid, and isolated noisy points corrected.
#include <cmath>
#include <limits>

#include "math/fixed_format.hpp"
#include "math/interpolation.hpp"
#include "math/sorting.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

// The half height h is taken above the background, the points on either side of x are walked
// outwards until one falls below h, and the width is the distance between the two interpolated
// crossings. A peak of y = 110 on a background of 10 is measured at h = 60. Any failure sets the
// error and returns -1, which no caller should take for a width.
float Calc_FWHM_Peak(const Diffraction_Pattern& pat, float x, float y, float background,
                     std::optional<float> half_width) {
    Init_Err_Patterns();
    const int npts = pat.npts;
    if (npts < 2 || pat.x.size() < std::size_t(npts) || pat.y.size() < std::size_t(npts))
        return Fail("No Pattern points are defined"), -1.0f;
    const auto X = [&](int i) { return pat.x[std::size_t(i - 1)]; };  // from 1
    const auto Y = [&](int i) { return pat.y[std::size_t(i - 1)]; };
    const float h = background + 0.5f * (y - background);
    // half_width is in units of x and becomes a number of points through the first step of the
    // pattern: 0.5 at a step of 0.05 searches 10 points to each side. Two equal first x values
    // make the quotient infinite or NaN, and the search may then run over the whole pattern; the
    // clamp keeps the conversion to int in range.
    const float wf = std::round(half_width.value_or(0.5f) / (X(2) - X(1)));
    const int w = std::isfinite(wf) ? int(std::clamp(wf, 0.0f, float(npts))) : npts;
    // Locate_R is given the valid points only, and its result is used as an index from 1, like X
    // and Y.
    const int i0 = LTCX_Math_General::Locate_R(std::span<const float>(pat.x.data(), std::size_t(npts)), npts, x);
    if (i0 <= 0 || i0 > npts) return Fail("The index for X(i1) <= x < X(i1+1) was zero!"), -1.0f;

    int j = i0 - 1;
    // The walk goes outwards from x, so the first point below h is the one nearest the peak, and a
    // neighbouring peak farther out does not widen the result.
    for (int t = i0; t >= std::max(i0 - w, 1); --t)
        if (Y(t) < h) {
            j = t;
            break;
        }
    int k = i0;
    for (int t = i0; t <= std::min(i0 + w, npts); ++t)
        if (Y(t) < h) {
            k = t;
            break;
        }
    // Each crossing needs the two points around it inside the pattern.
    if (j < 1 || j + 1 > npts || k < 2) return Fail("The peak is too close to an end of the pattern"), -1.0f;
    // Straight line between points a and a + 1, solved for the x where it meets h: Y of 40 and 80
    // at X of 1.0 and 1.1 with h = 60 give 1.05. Two equal Y values would divide by zero, so X(a)
    // stands in.
    const auto cross = [&](int a) {
        const float dy = Y(a + 1) - Y(a);
        return dy != 0.0f ? X(a) + (X(a + 1) - X(a)) * (h - Y(a)) / dy : X(a);
    };
    // The right crossing lies between k - 1 and k, the left one between j and j + 1, hence the
    // different starting points.
    return cross(k - 1) - cross(j);
}

// A first pass over the active patterns finds the common range, the smallest step and the highest
// y_max; a second evaluates each pattern's spline on that grid and averages what covers each
// point. Since out is emptied before pats is read, it must not be one of the patterns merged. With
// no active pattern it stays empty and no error is set.
void Merge_Patterns(std::span<const Diffraction_Pattern> pats, int n, std::span<const bool> active,
                    Diffraction_Pattern& out, std::optional<float> norm) {
    Init_Err_Patterns();
    out = Diffraction_Pattern{};
    // The shorter of the two spans limits n, so neither is read past its end.
    n = std::min({n, int(pats.size()), int(active.size())});
    std::vector<int> used;  // the active patterns that hold a spline
    bool any = false;
    float x_lo = std::numeric_limits<float>::max(), x_hi = -x_lo, s = x_lo, vmax = -x_lo;
    int m = 0;
    for (int k = 0; k < n; ++k) {
        if (!active[std::size_t(k)]) continue;
        const Diffraction_Pattern& p = pats[std::size_t(k)];
        any = true;
        x_lo = std::min(x_lo, p.x_min), x_hi = std::max(x_hi, p.x_max);
        m = std::max(m, p.npts), s = std::min(s, p.step), vmax = std::max(vmax, p.y_max);
        if (p.npts >= 2 && p.x.size() >= std::size_t(p.npts) && p.y.size() >= std::size_t(p.npts) &&
            p.sigma.size() >= std::size_t(p.npts))
            used.push_back(k);
    }
    if (!any) return;
    if (m < 1) return Fail("Number of Points in the new Pattern was zero! ");
    if (std::fabs(s) <= 1.0e-5f) return Fail("Step size in the new Pattern was close to zero! ");
    // Both ends count: 10 to 20 in steps of 0.1 gives 100 + 1 = 101 points. The test that follows
    // is written as a negation so that a NaN is refused too, before the conversion to int.
    const float count = std::round((x_hi - x_lo) / s) + 1.0f;
    if (!(count >= 1.0f && count <= float(Max_Pattern_Points)))
        return Fail("Number of Points in the new Pattern was zero! ");
    const int N = int(count);

    // Entry u belongs to pattern used[u], as in the array of interval positions below. The second
    // derivatives are computed once per pattern, not at each grid point.
    std::vector<std::vector<float>> d2(used.size());
    for (std::size_t u = 0; u < used.size(); ++u) {
        const Diffraction_Pattern& p = pats[std::size_t(used[u])];
        d2[u].assign(std::size_t(p.npts), 0.0f);
        LTCX_Math_General::Second_Derivative(p.x, p.y, p.npts, d2[u]);
    }
    // Each pattern is scaled by V / y_max, which brings all maxima to the same height: with V =
    // 1000, a pattern whose maximum is 500 is doubled.
    const float V = norm.value_or(vmax);
    Allocate_Diffraction_Pattern(out, N);
    // A pattern counts only between its own first and last x (less a
    // rounding of the grid); each keeps its place so the walk is linear.
    const float slack = 1.0e-4f * std::fabs(s);
    std::vector<int> at(used.size(), 0);
    for (int i = 0; i < N; ++i) {
        // Computed from the index, not by adding s repeatedly, so rounding errors do not pile up
        // along the grid.
        const float xi = x_lo + float(i) * s;
        out.x[std::size_t(i)] = xi;
        int c = 0;
        float yi = 0.0f, si = 0.0f;
        for (std::size_t u = 0; u < used.size(); ++u) {
            const Diffraction_Pattern& p = pats[std::size_t(used[u])];
            const int np = p.npts;
            if (xi < p.x[0] - slack || xi > p.x[std::size_t(np - 1)] + slack) continue;
            int& j = at[u];  // p.x[j] < xi <= p.x[j + 1], j from 0
            while (j < np - 2 && p.x[std::size_t(j + 1)] < xi) ++j;
            // The spline of the interval found, without a search of its own.
            const std::size_t at_j = std::size_t(j);
            float v = 0.0f;
            LTCX_Math_General::Splint(std::span<const float>(p.x).subspan(at_j, 2),
                                      std::span<const float>(p.y).subspan(at_j, 2),
                                      std::span<const float>(d2[u]).subspan(at_j, 2), 2, xi, v);
            const float scale = p.y_max != 0.0f ? V / p.y_max : 1.0f;
            ++c;
            yi += scale * v;
            // Sigma is not interpolated: it comes from the left point of the interval, or from the
            // end point when xi is at or beyond an end.
            si += p.sigma[std::size_t(xi <= p.x[0] ? 0 : xi >= p.x[std::size_t(np - 1)] ? np - 1 : j)];
        }
        if (c == 0) {
            // A gap that no pattern covers keeps its grid points, marked by n_summed = 0; the
            // branch also avoids a division by zero.
            out.y[std::size_t(i)] = 0.0f, out.sigma[std::size_t(i)] = 1.0f, out.n_summed[std::size_t(i)] = 0;
        } else {
            out.y[std::size_t(i)] = yi / float(c);
            // The variance of a mean is the sum of the variances over the count squared: 4 and 8
            // from two patterns give 12 / 4 = 3.
            out.sigma[std::size_t(i)] = std::fabs(si) / float(c * c);
            out.n_summed[std::size_t(i)] = c;
        }
    }
    out.monitor = V;
    out.x_min = x_lo, out.x_max = x_hi, out.step = s;
    Y_Range(out);
}

// Each point is compared with its two neighbours on either side, and a spike is replaced by the
// mean of the adjacent two. The first and last two points lack neighbours and are not tested, so a
// pattern of fewer than five points is left as it is.
void Correct_Noisy_Points(Diffraction_Pattern& pat, int& corrected, bool listing, std::string_view listing_file) {
    Init_Err_Patterns();
    corrected = 0;
    const int npts = pat.npts;
    if (npts < 1 || pat.y.size() < std::size_t(npts)) return Fail("No Pattern points are defined");
    std::string text;
    if (listing) {
        text = " => Analysis of Noisy points of Pattern " + std::string(LTCX_Text::Trimmed(pat.title)) + "\n\n";
        text += "\n => A Noisy point means the following:\n\n";
        text += "        NoMono .and. Iosci = .true. \n\n";
        text += " where:\n\n";
        for (const char* l : {"     ci2 : counts at          left-left position",
                              "     ci1 : counts at               left position",
                              "     cc  : counts at            current position",
                              "     cd1 : counts at              right position",
                              "     cd2 : counts at              right position",
                              "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)", "     dif1: cc -2.0*ci1+ci2",
                              "     dif2: cc -2.0*cd1+cd2", "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
                              "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2", "  cc(new): 0.5*(ci1+cd1)"})
            text += std::string(l) + "\n";
        text += "\n";
    }
    // Corrections go into this copy as the loop advances, so a corrected point serves as a left
    // neighbour for the next two tests.
    std::vector<float> w(pat.y.begin(), pat.y.begin() + npts);
    const auto I6 = [](float v) { return LTCX_Format::Fmt_Count(v, 6); };
    for (int i = 2; i < npts - 2; ++i) {
        const float ci2 = w[std::size_t(i - 2)], ci1 = w[std::size_t(i - 1)], cc = w[std::size_t(i)];
        const float cd1 = w[std::size_t(i + 1)], cd2 = w[std::size_t(i + 2)];
        if (ci2 <= 0 || ci1 <= 0 || cc <= 0 || cd1 <= 0 || cd2 <= 0) continue;
        // A strictly rising or falling run of five is the flank of a peak, not noise.
        if (ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2) continue;
        if (ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2) continue;
        // Equal to the 8.0*sqrt(sum/4.0) of the listing. With four neighbours of 100, sc = 4 * 20
        // = 80: a count of 200 gives differences of 100 and is replaced by 100, while 170 gives 70
        // and stays.
        const float sc = 4.0f * std::sqrt(ci2 + ci1 + cd1 + cd2);
        const float dif1 = cc - 2.0f * ci1 + ci2, dif2 = cc - 2.0f * cd1 + cd2;
        if (!(dif1 > sc && dif2 > sc)) continue;
        const float now = 0.5f * (ci1 + cd1);
        if (listing)
            text += "   Counts-left: " + I6(ci2) + I6(ci1) + " Counts: " + I6(cc) + " (" + I6(now) + ")" +
                    " Counts-right: " + I6(cd1) + I6(cd2) + "\n";
        w[std::size_t(i)] = now;
        ++corrected;
    }
    // Stored before the listing is written, so the corrections stand even when the listing file
    // fails and the error is set.
    std::copy(w.begin(), w.end(), pat.y.begin());
    if (!listing) return;
    text += "\n";
    if (corrected == 0) text += " => No noisy points were found for this Pattern!\n";
    else if (corrected == 1) text += " => Only one noisy point was found for this Pattern!\n";
    else text += " => A " + LTCX_Format::Fmt_I(corrected, 3) + " noisy points were found for this Pattern!\n";
    const std::string name(LTCX_Text::Trimmed(listing_file));
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!out) return Fail(" Error opening the file: " + out.Path_And_Reason() + " for writing!");
    out.Stream() << text;
    if (!out.Commit()) return Fail(" Error writing the file: " + out.Path_And_Reason());
}

}  // namespace LTCX_Diffraction_Patterns

// The automatic background and peak search: the window resampled by its
// spline at twice the density, smoothed first and second derivatives,
// background points at the flat minima, peaks at the falling zeros of the
// slope, shoulders at the bends of the slope, the background under each
// candidate, the significance test and the Kalpha2 lines of doublets.
//
// The work arrays are 1-based (element 0 unused) as the walks below count.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/interpolation.hpp"
#include "math/threads.hpp"
#include "spectrel2006/analysis/peak_search.hpp"

namespace Spectrel2006 {

using LTCX_Format::Fmt_F;
namespace LMG = LTCX_Math_General;

namespace {

const char* const Too_Low = " The number of determined background points is too low, peak search impossible!";

void Fail(Peak_Search_Work& w, std::string text) {
    w.Err_Search = true;
    w.Err_Search_Mess = std::move(text);
}

// n + 1 elements, element 0 unused; the storage stays for the next search.
void Size(std::vector<float>& v, int n) {
    if (v.size() < std::size_t(n) + 1) v.resize(std::size_t(n) + 1);
}

// The first index i in lo..hi with x < v(i) (v ascending); none when
// every one is at or below x.
int First_Above(const std::vector<float>& v, float x, int lo, int hi, int none) {
    const auto b = v.begin() + lo, e = v.begin() + hi + 1;
    const auto it = std::upper_bound(b, e, x);
    return it == e ? none : int(it - v.begin());
}

std::span<float> From1(std::vector<float>& v, int n) { return {v.data() + 1, std::size_t(n)}; }

// A list of three columns headed by the profile's file and format.
// The spline at x, the cubic of Splint between the two knots around it:
// k (from 0, the lower knot) is walked from its last place, which for the
// ascending abscissae of the resampling replaces a search per value. The
// search runs over every point twice, so the cubic is written out here.
inline float Spline_At(const std::vector<float>& xa, const std::vector<float>& ya, const std::vector<float>& y2,
                       int n, float x, int& k) {
    k = std::clamp(k, 0, n - 2);
    while (k > 0 && xa[std::size_t(k) + 1] > x) --k;
    while (k < n - 2 && xa[std::size_t(k) + 2] <= x) ++k;
    const std::size_t lo = std::size_t(k) + 1, hi = lo + 1;
    const float h = xa[hi] - xa[lo];
    const float a = (xa[hi] - x) / h;
    const float b = (x - xa[lo]) / h;
    return a * ya[lo] + b * ya[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0f;
}

// A list the search ends with: its file, its column line, the messages of
// a file not written whole and of one not opened, and its columns (n
// values each; z none for a list of two columns).
struct Found_List {
    const char* name;
    const char* column_line;
    const char* not_written;
    const char* not_opened;
    const float *x, *y, *z;
    int n;
};

// The list written beside the data file, headed by its file and format,
// and taken into r; false (the failure noted with the file's whole path and
// the system's reason) when it is not written whole.
bool Write_Found_List(Peak_Search_Work& w, const Search_Files& files, const Found_List& list,
                      Detected_Points& r) {
    LTCX_Files::Output_File out(files.folder / list.name);
    if (!out) {
        Fail(w, list.not_opened + out.Path_And_Reason());
        return false;
    }
    std::ostream& o = out.Stream();
    o << "! Data file: " << Trim_Right(files.data_file) << '\n';
    o << "! Format:    " << Trim_Right(files.format) << '\n';
    o << list.column_line << '\n';
    for (int i = 0; i < list.n; ++i) {
        // Counts of any size keep a blank before them and read back.
        o << LTCX_Format::Fmt_F_Wide(list.x[i], 15, 5) << LTCX_Format::Fmt_F_Wide(list.y[i], 15, 5);
        if (list.z) o << LTCX_Format::Fmt_F_Wide(list.z[i], 15, 5);
        o << '\n';
    }
    if (!out.Commit()) {
        Fail(w, list.not_written + out.Path_And_Reason());
        return false;
    }
    r.np = list.n;
    r.x.assign(list.x, list.x + list.n);
    r.y.assign(list.y, list.y + list.n);
    if (list.z) r.bgr.assign(list.z, list.z + list.n);
    return true;
}

// 1, 2. The window of the search in w.xw, w.yw: for satellites the part
// above the calculated curve, never below 0. Its number of points; fewer
// than four give fewer than two intervals of step 6.
int Take_Window(Peak_Search_Work& w, const Diffraction_Pattern& d, int npts, float xmin, float xmax,
                bool satellites) {
    int b = 1;
    if (npts >= 1 && xmin > d.x[0]) {
        b = 1;
        for (int i = 2; i <= npts; ++i)
            if (d.x[std::size_t(i - 1)] >= xmin) {
                b = i;
                break;
            }
    }
    int n = 0;
    while (b + n <= npts && d.x[std::size_t(b + n - 1)] <= xmax) ++n;
    if (n < 4) return n;

    Size(w.xw, n);
    Size(w.yw, n);
    Size(w.d2w, n);
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = std::size_t(b + i - 2);
        w.xw[std::size_t(i)] = d.x[k];
        float y = d.y[k];
        if (satellites) y = std::max(0.0f, y - d.ycalc[k] + d.bgr[k]);
        w.yw[std::size_t(i)] = y;
    }
    return n;
}

// 3, 4. The window resampled by its spline at half the mean step (2n - 1
// points in w.xr, w.yr), its second derivative in w.der2 and its smoothed
// slope in w.der1.
void Resample_And_Slope(Peak_Search_Work& w, int n, int iterations) {
    const std::vector<float>&xw = w.xw, &yw = w.yw;
    const int N2 = 2 * n - 1, P = 2 * n - 2;
    Size(w.xr, N2);
    Size(w.yr, N2);
    Size(w.der1, N2);
    Size(w.der2, N2);
    LMG::Second_Derivative(From1(w.xw, n), From1(w.yw, n), n, From1(w.d2w, n));
    const float h = (xw[std::size_t(n)] - xw[1]) / float(n - 1), hs = h * 0.5f;
    // Each value starts its walk at the knot it lies next to, so that the
    // points are independent of each other. About 40 operations a point.
    const long work = 40L * N2;
#pragma omp parallel for schedule(static) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
    for (int k = 1; k <= P; ++k) {
        const float x = float(k - 1) * hs + xw[1];
        int at = (k - 1) / 2;
        w.xr[std::size_t(k)] = x;
        w.yr[std::size_t(k)] = Spline_At(w.xw, w.yw, w.d2w, n, x, at);
    }
    w.xr[std::size_t(N2)] = xw[std::size_t(n)];
    w.yr[std::size_t(N2)] = yw[std::size_t(n)];
    const std::vector<float>& xr = w.xr;

    LMG::Second_Derivative(From1(w.xr, N2), From1(w.yr, N2), N2, From1(w.der2, N2));
    // The slope at each knot over half a step on either side, as the
    // library's First_Derivative takes it.
#pragma omp parallel for schedule(static) if (2 * work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(2 * work))
    for (int i = 1; i <= N2; ++i) {
        int lo = i - 2, hi = i - 1;
        const float hh = i < N2 ? xr[std::size_t(i + 1)] - xr[std::size_t(i)] : xr[std::size_t(N2)] - xr[std::size_t(N2 - 1)];
        const float a = Spline_At(w.xr, w.yr, w.der2, N2, xr[std::size_t(i)] - hh / 2.0f, lo);
        const float b = Spline_At(w.xr, w.yr, w.der2, N2, xr[std::size_t(i)] + hh / 2.0f, hi);
        w.der1[std::size_t(i)] = (b - a) / hh;
    }
    LMG::SmoothingVec(From1(w.der1, P), P, iterations);
}

// 5, 6. Background points in w.bx, w.by: the flat minimum of each of
// sqrt(n) intervals, flat against the scale of the slope's variation.
// Their number.
int Background_Points(Peak_Search_Work& w, int n, float bkg_threshold) {
    const std::vector<float>&xw = w.xw, &yw = w.yw, &d1 = w.der1;
    const int P = 2 * n - 2;
    auto D1 = [&](int i) { return d1[std::size_t(i)]; };
    float dmax = -1.0e30f;
    for (int i = 1; i <= P - 2; ++i) dmax = std::max(dmax, std::fabs(D1(i) - D1(i + 2)));

    const int nb = int(std::sqrt(double(n)));
    Size(w.bx, nb);
    Size(w.by, nb);
    int nbk = 0;
    int a = 2;
    const float span = xw[std::size_t(n)] - xw[1];
    for (int j = 1; j <= nb; ++j) {
        const float xlim = float(j) * span / float(nb) + xw[1];
        int z = 0;
        int k = a;
        for (; k <= n - 1 && xw[std::size_t(k)] < xlim; ++k)
            if (z == 0 || yw[std::size_t(k)] < yw[std::size_t(z)]) z = k;
        a = k;
        if (z == 0) continue;  // an interval without a point of its own
        const float v1 = D1(2 * z - 2), v2 = D1(2 * z - 1), v3 = D1(2 * z);
        const float spread = std::max({v1, v2, v3}) - std::min({v1, v2, v3});
        if (!(spread < dmax * bkg_threshold)) continue;
        // Strictly increasing abscissae, as the background spline needs.
        if (nbk >= 1 && !(xw[std::size_t(z)] > w.bx[std::size_t(nbk)])) continue;
        ++nbk;
        w.bx[std::size_t(nbk)] = xw[std::size_t(z)];
        w.by[std::size_t(nbk)] = (yw[std::size_t(z - 1)] + yw[std::size_t(z)] + yw[std::size_t(z + 1)]) / 3.0f;
    }
    return nbk;
}

// The candidates of a search in w.cx, w.cy: at most n of them.
struct Candidate_List {
    Peak_Search_Work& w;
    int n;
    int nc = 0;
    Candidate_List(Peak_Search_Work& work, int points) : w(work), n(points) {
        Size(w.cx, n);
        Size(w.cy, n);
        Size(w.cb, n);
    }
    void Add(float x, float y) {
        if (nc >= n) return;
        ++nc;
        w.cx[std::size_t(nc)] = x;
        w.cy[std::size_t(nc)] = y;
    }
};

// 9, 10. Main peaks: the slope falls through zero with a swing that is a
// fair share of the largest one.
void Main_Peaks(Candidate_List& list, float peak_threshold) {
    const Peak_Search_Work& w = list.w;
    const std::vector<float>&xr = w.xr, &yr = w.yr, &d1 = w.der1;
    const int P = 2 * list.n - 2;
    auto D1 = [&](int i) { return d1[std::size_t(i)]; };
    auto swing_at = [&](int k) {
        int l = k;
        while (l - 1 > 1 && D1(l - 1) > D1(l)) --l;
        int q = k + 1;
        while (q + 1 <= P - 1 && D1(q + 1) < D1(q)) ++q;
        return D1(l) - D1(q);
    };
    float dpk = -1.0e30f;
    for (int k = 2; k <= P - 2; ++k)
        if (D1(k) > 0.0f && D1(k + 1) < 0.0f) dpk = std::max(dpk, swing_at(k));
    for (int k = 2; k <= P - 2; ++k) {
        if (!(D1(k) > 0.0f && D1(k + 1) < 0.0f) || !(swing_at(k) > dpk * peak_threshold)) continue;
        const float x1 = xr[std::size_t(k)], x2 = xr[std::size_t(k + 1)];
        const float g = (D1(k + 1) - D1(k)) / (x2 - x1);
        const float x0 = 0.0f - (D1(k) - x1 * g) / g;
        const float y0 = yr[std::size_t(k)] + (yr[std::size_t(k + 1)] - yr[std::size_t(k)]) * (x0 - x1) / (x2 - x1);
        list.Add(x0, y0);
    }
}

// 11-13. Shoulders: a bend of the slope on either side of a peak that
// stands out from the slope's noise around the nbk background points.
void Shoulders(Candidate_List& list, int nbk, float shoulder_threshold) {
    const Peak_Search_Work& w = list.w;
    const std::vector<float>&xr = w.xr, &yr = w.yr, &d1 = w.der1, &d2 = w.der2;
    const int N2 = 2 * list.n - 1, P = 2 * list.n - 2;
    auto D1 = [&](int i) { return d1[std::size_t(i)]; };
    auto D2 = [&](int i) { return d2[std::size_t(i)]; };
    float e = -1.0e30f;
    for (int j = 1; j <= nbk; ++j) {
        const float x = w.bx[std::size_t(j)];
        const int t = P - 3 < 4 || x < xr[4] ? 4 : First_Above(xr, x, 4, P - 3, P - 3);
        float lo = 1.0e30f, hi = -1.0e30f;
        for (int i = t - 3; i <= std::min(t + 3, N2); ++i) lo = std::min(lo, D1(i)), hi = std::max(hi, D1(i));
        e = std::max(e, hi - lo);
    }
    const float shoulder = e * shoulder_threshold;

    // On the falling side: a local maximum of a negative slope.
    for (int k = 4; k <= P - 3; ++k) {
        if (!(D1(k) < 0.0f && D1(k - 3) < D1(k - 2) && D1(k - 2) < D1(k - 1) && D1(k - 1) < D1(k) &&
              D1(k) > D1(k + 1) && D1(k + 1) > D1(k + 2) && D1(k + 2) > D1(k + 3)))
            continue;
        int m = k;
        while (m <= P - 3 && !(D1(m + 1) > D1(m))) ++m;
        if (m > P - 3) m = P - 2;
        if (!(std::fabs(D1(m) - D1(k)) > shoulder)) continue;
        int q = k;
        while (q <= P - 3 && !(D2(q + 1) > D2(q))) ++q;
        if (q > P - 3) q = P - 2;
        list.Add(xr[std::size_t(q)], yr[std::size_t(q)]);
    }
    // On the rising side: a local minimum of a positive slope.
    for (int k = 4; k <= P - 3; ++k) {
        if (!(D1(k) > 0.0f && D1(k - 3) > D1(k - 2) && D1(k - 2) > D1(k - 1) && D1(k - 1) > D1(k) &&
              D1(k) < D1(k + 1) && D1(k + 1) < D1(k + 2) && D1(k + 2) < D1(k + 3)))
            continue;
        int m = k;
        while (m >= 4 && D1(m) <= D1(m - 1)) --m;
        if (!(std::fabs(D1(m) - D1(k)) > shoulder)) continue;
        int q = k;
        while (q >= 4 && D2(q - 1) <= D2(q)) --q;
        list.Add(xr[std::size_t(q)], yr[std::size_t(q)]);
    }
}

// 14. The nc candidates by ascending position; equal positions keep their order.
void Sort_Candidates(Peak_Search_Work& w, int nc) {
    std::vector<float>& order = w.ct;
    Size(order, nc);
    std::vector<int> idx(static_cast<std::size_t>(nc));
    std::iota(idx.begin(), idx.end(), 1);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b2) { return w.cx[std::size_t(a)] < w.cx[std::size_t(b2)]; });
    for (int i = 0; i < nc; ++i) order[std::size_t(i + 1)] = w.cy[std::size_t(idx[std::size_t(i)])];
    for (int i = 0; i < nc; ++i) w.cb[std::size_t(i + 1)] = w.cx[std::size_t(idx[std::size_t(i)])];
    for (int i = 1; i <= nc; ++i) {
        w.cx[std::size_t(i)] = w.cb[std::size_t(i)];
        w.cy[std::size_t(i)] = order[std::size_t(i)];
    }
}

// 15, 16. The background under each of the nc candidates, from the spline
// through the nbk background points, and the candidates that stand out
// from it over five points, kept in place. Their number.
int Significant_Candidates(Peak_Search_Work& w, int n, int nbk, int nc, float peak_threshold) {
    const std::vector<float>& xr = w.xr;
    const int P = 2 * n - 2;
    Size(w.b2, nbk);
    LMG::Second_Derivative(From1(w.bx, nbk), From1(w.by, nbk), nbk, From1(w.b2, nbk));
    for (int i = 1; i <= nc; ++i) {
        const float x = w.cx[std::size_t(i)];
        float bg = -1.0f;
        if (x > w.bx[1]) LMG::Splint(From1(w.bx, nbk), From1(w.by, nbk), From1(w.b2, nbk), nbk, x, bg);
        w.cb[std::size_t(i)] = bg;
    }
    int ns = 0;
    for (int i = 1; i <= nc; ++i) {
        const float x = w.cx[std::size_t(i)], bg = w.cb[std::size_t(i)];
        if (!(bg >= 0.0f)) continue;
        const int t = P - 2 < 4 || x < xr[4] ? 4 : First_Above(xr, x, 4, P - 2, P - 1);
        const float level = bg * (1.0f + peak_threshold);
        bool above = true;
        for (int q = t - 3; q <= t + 1 && above; ++q) above = w.yr[std::size_t(q)] > level;
        if (!above) continue;
        ++ns;
        w.cx[std::size_t(ns)] = x;
        w.cy[std::size_t(ns)] = w.cy[std::size_t(i)];
        w.cb[std::size_t(ns)] = bg;
    }
    return ns;
}

// 17. The second line of a doublet goes; the test reads the list as it
// stood before, so a dropped line still serves its successor. The number
// of the ns peaks kept.
int Drop_Doublet_Lines(Peak_Search_Work& w, int peak_type, int ns) {
    const float ratio = peak_type == 2 ? 1.0025f : peak_type == 3 ? 1.006f : peak_type == 4 ? 1.0022f : 0.0f;
    if (peak_type == 1 || ns < 2) return ns;
    std::vector<float>& keep = w.ct;
    Size(keep, ns);
    keep[1] = 1.0f;
    const double rad = std::acos(-1.0) / 360.0;  // half the angle, in radians
    for (int k = 2; k <= ns; ++k) {
        const double s1 = std::sin(w.cx[std::size_t(k - 1)] * rad), s2 = std::sin(w.cx[std::size_t(k)] * rad);
        const double net1 = w.cy[std::size_t(k - 1)] - w.cb[std::size_t(k - 1)];
        const double net2 = w.cy[std::size_t(k)] - w.cb[std::size_t(k)];
        const bool second =
            s1 != 0.0 && net1 != 0.0 && std::fabs(s2 / s1 - ratio) < 0.005 && std::fabs(net2 / net1 - 0.5) < 0.2;
        keep[std::size_t(k)] = second ? 0.0f : 1.0f;
    }
    int nk = 0;
    for (int k = 1; k <= ns; ++k) {
        if (keep[std::size_t(k)] == 0.0f) continue;
        ++nk;
        w.cx[std::size_t(nk)] = w.cx[std::size_t(k)];
        w.cy[std::size_t(nk)] = w.cy[std::size_t(k)];
        w.cb[std::size_t(nk)] = w.cb[std::size_t(k)];
    }
    return nk;
}

}  // namespace

Search_Files Search_Files_Of_Slot1(const S_State& s) {
    Search_Files f;
    if (s.store.nperfiles < 1) return f;
    const Profile_Info& pi = *s.store.info[0];
    f.folder = LTCX_Files::To_Path(Trim(pi.file_dir));
    f.data_file = Trim(pi.file_name);
    f.format = Trim(s.store.data[0]->instrument);
    return f;
}

void Search_Background_Peaks(Peak_Search_Work& w, const Search_Conditions& c, const Diffraction_Pattern& d,
                             float xmin, float xmax, std::string_view mode_text, Detected_Points& r,
                             const Search_Files& files) {
    w.Err_Search = false;
    w.Err_Search_Mess.clear();
    const std::string mode = Trim(mode_text);
    const bool background = mode == "background", satellites = mode == "satellites";
    const int npts = std::min(d.npts, int(std::min(d.x.size(), d.y.size())));

    // Satellites are searched on the part the calculated curve leaves; a
    // profile without one has nothing to subtract.
    if (satellites && (!d.has_ycalc || !d.has_bgr || d.ycalc.size() < std::size_t(npts) ||
                       d.bgr.size() < std::size_t(npts))) {
        Fail(w, " Satellites are searched on Yobs - Ycalc: this profile has no calculated curve");
        return;
    }
    const int n = Take_Window(w, d, npts, xmin, xmax, satellites);
    if (n < 4) {
        Fail(w, Too_Low);
        return;
    }
    Resample_And_Slope(w, n, c.iterations);
    const int nbk = Background_Points(w, n, c.bkg_threshold);
    if (nbk < 2) {
        Fail(w, Too_Low);
        return;
    }

    // 7. The background search ends with its list.
    if (background) {
        Write_Found_List(
            w, files,
            {"background.xy", "! position      background_value",
             " Problem writing in the 'background.xy' file: please check file properties ! ",
             " Problem opening the 'background.xy' file ", w.bx.data() + 1, w.by.data() + 1, nullptr, nbk},
            r);
        return;
    }

    // 8. The bends of the slope are read on a smoothed second derivative.
    const int P = 2 * n - 2;
    LMG::SmoothingVec(From1(w.der2, P), P, c.iterations);
    Candidate_List list(w, n);
    Main_Peaks(list, c.peak_threshold);
    Shoulders(list, nbk, c.shoulder_threshold);
    const int nc = list.nc;
    if (nc == 0) {
        Fail(w, " ! No peak detected ! ");
        return;
    }
    Sort_Candidates(w, nc);
    int ns = Significant_Candidates(w, n, nbk, nc, c.peak_threshold);
    ns = Drop_Doublet_Lines(w, c.peak_type, ns);

    // 18. The peak list.
    if (ns == 0) return;
    Write_Found_List(w, files,
                     {"peak.aps", "! peak_position   peak_intensity   background",
                      " Problem writing in the 'peak.aps' file: please check file properties ! ",
                      " Problem opening the 'peak.aps' file: please check the file properties. ",
                      w.cx.data() + 1, w.cy.data() + 1, w.cb.data() + 1, ns},
                     r);
}

}  // namespace Spectrel2006

// The clicks of the calculation sub-modes: the range and peaks of the
// embedded fit, the peak list and the background-point list.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "math/sorting.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/analysis/peak_search.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;

// Exchanges pairs until the first n values of x rise, moving y and, when it is given, z along so
// that each point stays together. An empty z is skipped; otherwise all three spans must hold at
// least n values. With n of 0 or 1 nothing is touched.
void Sort_Points_X(std::span<float> x, std::span<float> y, int n, std::span<float> z) {
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (x[std::size_t(i)] > x[std::size_t(j)]) {
                std::swap(x[std::size_t(i)], x[std::size_t(j)]);
                std::swap(y[std::size_t(i)], y[std::size_t(j)]);
                if (!z.empty()) std::swap(z[std::size_t(i)], z[std::size_t(j)]);
            }
}

// Each click is read by the stage that ini_placed and fin_placed keep between calls: the first
// sets the lower end of the range, the second the upper end, and later ones add or remove peaks in
// Fit_Peaks. The add and remove flags have no effect during the first two stages.
void Select_Fit_Peak(Kit& kit, S_State& s, float x, float y, bool add, bool remove, bool tof) {
    Fit_Selection& f = s.fit;
    if (!f.ini_placed) {
        f.x_ini = x;
        f.bkg_ini = y;
        f.ini_placed = true;
        f.Fit_Background_Read = false;
        kit.Set_Status_Text(1, "Select now the upper limit on background points");
        return;
    }
    if (!f.fin_placed) {
        f.x_fin = x;
        f.bkg_fin = y;
        f.fin_placed = true;
        // An upper end at or below the lower one is refused by taking fin_placed back, so the next
        // click is again read as the upper end. Past this stage x_fin is therefore above x_ini,
        // which the division for h below relies on.
        if (f.x_ini >= f.x_fin) {
            Show_Error_Message(kit, s.messages,
                               "ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
            f.fin_placed = false;
        } else {
            // The line's two ends are the background of the fit to come.
            f.Picked_Background_Count = std::max(f.Picked_Background_Count, 2);
        }
        kit.Set_Status_Text(1, "From now, you only need add/delete peaks into the range defined previously");
        return;
    }
    if (f.Fit_Peak_Count >= Max_Fit_Peaks && add) {
        LTCX_Message_Windows::Show_Info_Message(kit, s.messages, "The maximum number of peaks to fit was reached!");
        return;
    }
    if (x < f.x_ini || x > f.x_fin) return;
    // Height of the straight background line under the click. With ends (20, 100) and (120, 200),
    // a click at x 45 gives 100 + 25 / 100 * 100 = 125.
    const float h = f.bkg_ini + (x - f.x_ini) / (f.x_fin - f.x_ini) * (f.bkg_fin - f.bkg_ini);
    float w = 0.0f;
    if (!tof) {
        if (s.store.nperfiles < 1) return;
        w = LTCX_Diffraction_Patterns::Calc_FWHM_Peak(s.store.Data(1), x, y, h);
        if (w < 0.0f) return;
    }
    if (remove && f.Fit_Peak_Count >= 1) {
        // A peak matches within a thousandth of the fit range: a range from 20 to 120 gives 0.1.
        // The first match in table order is removed and the later entries move down one place,
        // since the table must have no gaps below Fit_Peak_Count.
        const float t = 0.001f * (f.x_fin - f.x_ini);
        for (int i = 0; i < f.Fit_Peak_Count; ++i) {
            if (std::fabs(f.Fit_Peaks[std::size_t(i)].position - x) > t) continue;
            for (int k = i; k + 1 < f.Fit_Peak_Count; ++k) f.Fit_Peaks[std::size_t(k)] = f.Fit_Peaks[std::size_t(k + 1)];
            --f.Fit_Peak_Count;
            kit.Set_Status_Text(1, "A peak has been deleted");
            return;
        }
    }
    if (add) {
        Fit_Peak& p = f.Fit_Peaks[std::size_t(f.Fit_Peak_Count++)];
        // Removing a peak only lowers the count, so this slot may still hold the values of an
        // earlier peak and is reset before it is filled.
        p = Fit_Peak{};
        p.position = x;
        p.intensity = y;
        p.placed = true;
        if (!tof) {
            // The half-height point and the width measured on screen.
            p.shift_alpha = x - 0.5f * w;
            // With y 525 over h 125 this is 325, and for x 45 and w 0.4 the point lies at 44.8 on
            // the low-x side of the peak.
            p.shift_beta = h + 0.5f * (y - h);
            p.shift_width = w;
            p.width_placed = true;
        }
        kit.Set_Status_Text(1, "A peak has been added");
    }
}

// Works on Picked_Peaks, the list that Peaks_For_Fitting later turns into fit peaks. n is a
// reference to the stored count, so raising or lowering it changes the selection itself. When add
// and remove are equal nothing happens.
void Edit_Peak(Kit& kit, S_State& s, float x, float y, bool add, bool remove) {
    Fit_Selection& f = s.fit;
    int& n = f.Picked_Peak_Count;
    if (add && !remove) {
        if (n >= Max_Fit_Peaks) {
            Show_Error_Message(kit, s.messages, "The limit number of peaks has been attained!");
            return;
        }
        float bgr = 0.0f;  // a first peak has no neighbour to take it from
        if (n >= 1) {
            // Locate_R searches a plain list of values, so the positions are copied out of the
            // records first. Its result counts from 1: a click between two peaks gets the mean of
            // their backgrounds, 40 and 60 giving 50, and one beyond the last peak takes that
            // peak's background.
            std::vector<float> xs(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) xs[std::size_t(i)] = f.Picked_Peaks[std::size_t(i)].position;
            const int q = LTCX_Math_General::Locate_R(xs, n, x);
            bgr = q >= n ? f.Picked_Peaks[std::size_t(n - 1)].background
                         : 0.5f * (f.Picked_Peaks[std::size_t(q - 1)].background +
                                   f.Picked_Peaks[std::size_t(q)].background);
        }
        f.Picked_Peaks[std::size_t(n++)] = {x, y, bgr};
        // Kept in x order (a stable exchange over the records).
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (f.Picked_Peaks[std::size_t(i)].position > f.Picked_Peaks[std::size_t(j)].position)
                    std::swap(f.Picked_Peaks[std::size_t(i)], f.Picked_Peaks[std::size_t(j)]);
    } else if (remove && !add) {
        const Limits& l = s.plot.Plot_Limits;
        // The tolerance is a hundredth of the visible x width, so zooming in makes the removal
        // finer: a view from 0 to 50 gives 0.5. Only the first peak inside it goes.
        const double t = 0.01 * (l.xmax - l.xmin);
        for (int i = 0; i < n; ++i) {
            const float xi = f.Picked_Peaks[std::size_t(i)].position;
            if (!(x - t < xi && xi < x + t)) continue;
            for (int k = i; k + 1 < n; ++k) f.Picked_Peaks[std::size_t(k)] = f.Picked_Peaks[std::size_t(k + 1)];
            --n;
            return;
        }
        Show_Error_Message(kit, s.messages, "No peaks found in this position for removing");
    }
}

// The points are kept in x order after each addition because Peaks_For_Fitting takes the first and
// the last of them as the ends of the fit range.
void Edit_Background_Point(Kit& kit, S_State& s, float x, float y, bool add, bool remove) {
    Fit_Selection& f = s.fit;
    int& n = f.Picked_Background_Count;
    f.Fit_Background_Read = false;
    if (add && !remove) {
        if (n >= Max_Fit_Peaks) {
            Show_Error_Message(kit, s.messages, "The limit number of background points has been attained!");
            return;
        }
        f.Fit_Background[std::size_t(n++)] = {x, y};
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (f.Fit_Background[std::size_t(i)].x > f.Fit_Background[std::size_t(j)].x)
                    std::swap(f.Fit_Background[std::size_t(i)], f.Fit_Background[std::size_t(j)]);
    } else if (remove && !add) {
        const Limits& l = s.plot.Plot_Limits;
        // Both coordinates must be near, unlike for peaks: in a view of 50 by 2000 the point has
        // to lie within 0.5 in x and 20 in y of the click.
        const double tx = 0.01 * (l.xmax - l.xmin), ty = 0.01 * (l.ymax - l.ymin);
        for (int i = 0; i < n; ++i) {
            const XY_Point& b = f.Fit_Background[std::size_t(i)];
            if (!(x - tx < b.x && b.x < x + tx && y - ty < b.y && b.y < y + ty)) continue;
            for (int k = i; k + 1 < n; ++k) f.Fit_Background[std::size_t(k)] = f.Fit_Background[std::size_t(k + 1)];
            --n;
            return;
        }
        Show_Error_Message(kit, s.messages, "No background point found in this position for removing");
    }
}


// Fills Fit_Peaks from the picked peaks of slot 1. The range has to be settled first, then the
// peaks, then their widths, as each step uses the one before. It returns without a message when
// there is no pattern or no point.
void Peaks_For_Fitting(Kit& kit, S_State& s) {
    Fit_Selection& f = s.fit;
    if (s.store.nperfiles < 1) return;
    const Diffraction_Pattern& d = s.store.Data(1);
    // The smallest of the stated count and the two array lengths, so that an index below n is
    // valid in both x and y.
    const int n = std::min(d.npts, int(std::min(d.x.size(), d.y.size())));
    if (n < 1) return;
    // 1. The fit range: the background points picked, else the view's
    // x limits at the observed counts there.
    if (f.Picked_Background_Count == 0) {
        const Limits& l = s.plot.Plot_Limits;
        // Gives a position counted from 1, held within 1 to n; the callers subtract 1 to index y.
        auto at = [&](double x) {
            const int i = LTCX_Math_General::Locate_R(d.x, n, float(x));
            return std::clamp(i, 1, n);
        };
        f.x_ini = float(l.xmin), f.bkg_ini = d.y[std::size_t(at(l.xmin) - 1)];
        f.x_fin = float(l.xmax), f.bkg_fin = d.y[std::size_t(at(l.xmax) - 1)];
        f.Fit_Background[0] = {f.x_ini, f.bkg_ini};
        f.Fit_Background[1] = {f.x_fin, f.bkg_fin};
        f.Picked_Background_Count = 2;
        f.Fit_Background_Read = false;
    } else {
        const XY_Point& a = f.Fit_Background[0];
        const XY_Point& b = f.Fit_Background[std::size_t(f.Picked_Background_Count - 1)];
        f.x_ini = a.x, f.bkg_ini = a.y, f.x_fin = b.x, f.bkg_fin = b.y;
    }
    // Select_Fit_Peak now treats the range as set, and its next click goes straight to adding or
    // removing peaks.
    f.ini_placed = f.fin_placed = true;
    // 2. Without picked peaks the search finds them.
    if (f.Picked_Peak_Count <= 0) {
        std::string message;
        const bool took = Detect_Peaks_For_Fitting(kit, s, message);
        const std::string shown = Trim(message);
        if (!shown.empty() && shown != "Cancelled") Show_Error_Message(kit, s.messages, Trim_Right(message));
        if (!took) return;
    }
    // 3.
    if (f.Picked_Peak_Count > Max_Fit_Peaks) {
        LTCX_Message_Windows::Show_Info_Message(kit, s.messages, "The maximum number of peaks to fit was reached!");
        f.Picked_Peak_Count = Max_Fit_Peaks;
    }
    // 4, 5. One fit peak per picked peak, with the width measured around it.
    const float w0 = 10.0f * (d.step > 0.0f ? d.step : (n >= 2 ? d.x[1] - d.x[0] : 0.0f));
    std::string xs = Trim_Right(d.scattering_variable);
    LTCX_Ascii::To_Lower(xs);
    for (int k = 0; k < f.Picked_Peak_Count; ++k) {
        const Picked_Peak& q = f.Picked_Peaks[std::size_t(k)];
        Fit_Peak& p = f.Fit_Peaks[std::size_t(k)];
        p.position = q.position;
        p.intensity = q.intensity;
        p.placed = true;
        if (xs != "2theta" && xs != "tof") continue;
        // The width search gets w0, ten steps of the pattern: a step of 0.02 gives 0.2. Without a
        // positive step the spacing of the first two points stands in for it.
        const float fwhm = LTCX_Diffraction_Patterns::Calc_FWHM_Peak(d, q.position, q.intensity, q.background, w0);
        p.shift_width = fwhm;
        p.width_placed = true;
        if (xs == "2theta") {
            p.shift_alpha = q.position - 0.5f * fwhm;
            p.shift_beta = (q.intensity - q.background) * 0.5f + q.background;
        } else {
            p.shift_alpha = p.shift_beta = 0.0f;
        }
    }
    // 6, 7. Widths not found take the mean of those found.
    f.Fit_Peak_Count = f.Picked_Peak_Count;
    double sum = 0.0;
    int found = 0;
    for (int k = 0; k < f.Fit_Peak_Count; ++k)
        if (f.Fit_Peaks[std::size_t(k)].shift_width > 0.0f) sum += f.Fit_Peaks[std::size_t(k)].shift_width, ++found;
    // The divisor is at least 1, so with no width found the mean is 0 instead of a division by
    // zero. Widths of 0.2, -1 and 0.4 give a mean of 0.3, which replaces the -1.
    const float mean = float(sum / double(std::max(found, 1)));
    for (int k = 0; k < f.Fit_Peak_Count; ++k)
        if (f.Fit_Peaks[std::size_t(k)].shift_width <= 0.0f) f.Fit_Peaks[std::size_t(k)].shift_width = mean;
}

}  // namespace Spectrel2006

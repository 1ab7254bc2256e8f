// The background of the current pattern: its points found by the search
// or picked with the mouse, interpolated over every abscissa by straight
// lines or by the spline, shown as a curve and subtracted.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "spectrel/calc/calc.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/rendering/rendering.hpp"

namespace Spectrel {

using namespace Parts;

namespace {

// Turns a handful of background points into a curve on the abscissae of the current pattern and
// subtracts it. The points come from automatic_search or from mouse clicks, and backgr_from_search
// records which. remove_background_contribution gathers them in the mouse state, asks for the
// interpolation, then runs interpolate_background_points and data_moins_background in that order.
// The first overwrites the last pattern with the curve, and the second reads that pattern index by
// index against the data.
constexpr int Green = 32768, Navy = 8388608;

template <class T>
void Fit(std::vector<T>& v, int n, T fill = T()) {
    if (int(v.size()) < n) v.resize(std::size_t(n), fill);
}

// The search in its background-only form, as command 405 runs it.
void Automatic_Background(Session& s) {
    Spectrel_Params& st = s.st;
    // Both flags must be set before the call: automatic_search reads backgr_shown as the request
    // for background points only, and backgr_from_search later tells
    // remove_background_contribution not to collect clicked points.
    st.backgr_shown = st.backgr_from_search = true;
    Call(s, "automatic_search");
    if (st.nb_patterns == 2) Call(s, "dessin");
    s.kit.Set_Menu_Enabled(417, true);
    Log(s, "   . automatic background points selection");
}

// A two-button choice: 1 or 2 on OK (dialog_ok), nothing on Cancel.
int Two_Choice(Session& s, const char* name, int form, const char* title, const char* first, const char* second) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, name, form, title, 200);
    d.items = {Radio(1, first, true, 10, 10, 150), Radio(2, second, false, 10, 22, 150),
               Button(Item_Kind::OK, 3, 30, 40), Button(Item_Kind::Cancel, 4, 100, 40)};
    // dialog_ok carries the answer to the callers, which test it before they use the returned
    // number; Cancel gives 0.
    st.dialog_ok = dialog_box(s, d) == 1;
    if (!st.dialog_ok) return 0;
    // The first button is preset, so OK without a click returns 1.
    return Item_Value(d, 2) ? 2 : 1;
}

}  // namespace

// Expects bx in increasing order. Any kind other than 2 means straight lines, and so does a spline
// with fewer than two distinct abscissae. Without points, out is left untouched, so the caller has
// to fill it beforehand.
void Interpolate_Background(std::span<const float> bx, std::span<const float> by, int kind, std::span<const float> x,
                            std::span<float> out) {
    const std::size_t nb = std::min(bx.size(), by.size()), n = std::min(x.size(), out.size());
    if (nb == 0) return;
    // Knots of the spline: strictly increasing (a repeated abscissa keeps
    // its first height).
    std::vector<float> kx, ky;
    // Equal abscissae would give the spline an interval of zero width to divide by. Points (10,
    // 5), (20, 7), (20, 9) therefore become the knots (10, 5) and (20, 7).
    if (kind == 2) {
        kx.reserve(nb), ky.reserve(nb);
        for (std::size_t j = 0; j < nb; ++j)
            if (kx.empty() || bx[j] > kx.back()) kx.push_back(bx[j]), ky.push_back(by[j]);
    }
    if (kind == 2 && kx.size() >= 2) {
        const int m = int(kx.size());
        std::vector<float> y2(kx.size());
        derivee_seconde(kx, ky, m, y2);
        for (std::size_t i = 0; i < n; ++i) {
            float v = ky.front();
            splint(kx, ky, m, y2, x[i], v);
            out[i] = v;
        }
        return;
    }
    // Straight lines; the end heights held beyond the end points.
    for (std::size_t i = 0; i < n; ++i) {
        const float v = x[i];
        // The two outer cases also protect the lookup: at or below bx[0] the index j would fall
        // under 0, and beyond the last point there is no j + 1.
        if (v <= bx[0]) {
            out[i] = by[0];
        } else if (v > bx[nb - 1]) {
            out[i] = by[nb - 1];
        } else {
            // The last point below v starts the segment that holds it.
            const std::size_t j = std::size_t(std::lower_bound(bx.begin(), bx.begin() + std::ptrdiff_t(nb), v) - bx.begin()) - 1;
            // Between (10, 100) and (20, 140), v = 12.5 gives 100 + 40 * 2.5 / 10 = 110. The
            // divisor stays above 0 even with repeated abscissae, because bx[j] < v <= bx[j + 1].
            out[i] = by[j] + (by[j + 1] - by[j]) * (v - bx[j]) / (bx[j + 1] - bx[j]);
        }
    }
}

void background_type_box(Session& s, int& choice) {
    choice = Two_Choice(s, "background_type_box", 3740, "Select your background selection:", "automatic background",
                        "select background points");
}

// The result, 1 or 2, is passed on unchanged as the kind of Interpolate_Background, so the order
// of the two buttons matters.
void interpolation_type_box(Session& s, int& kind) {
    kind = Two_Choice(s, "interpolation_type_box", 3741, "Select your interpolation type:", "Linear interpolation",
                      "Spline interpolation");
}

void background_points_selection(Session& s) {
    Spectrel_Params& st = s.st;
    Mouse_State& m = s.plot.mouse;
    // Points still waiting to be subtracted block a new selection; interpolate_background_points
    // sets the count back to 0.
    if (m.nb_background_points != 0) return;
    int choice = 0;
    background_type_box(s, choice);
    if (!st.dialog_ok) return;
    if (choice == 1) {
        st.peaks_shown = s.plot.peak_list_mode = false;
        // Cleared before the call, so that only a dialog that sets it counts as accepted.
        st.dialog_ok = false;
        Call(s, "dialog_box_background_threshold");
        if (!st.dialog_ok) {
            // With the thresholds refused, a backgr_shown left on would make the next
            // automatic_search a background-only run.
            st.backgr_shown = st.backgr_from_search = false;
            return;
        }
        Automatic_Background(s);
        return;
    }
    // The mouse picks the points; its right click ends the picking.
    st.mouse_mode = 0;
    // The other mouse modes are switched off before background_mode goes on, so that clicks serve
    // the picking alone.
    s.plot.select_points_mode = s.plot.integration_mode = false;
    m.nb_selected_points = st.nb_selected = 0;
    st.point_mode = 1;
    s.plot.background_mode = true;
    new_status(s);
    general_status_bar(s);
    Call(s, "dessin");
    st.peaks_shown = s.plot.peak_list_mode = false;
    st.backgr_shown = true;
    // Marks the points as picked: remove_background_contribution will then read them from the last
    // pattern.
    st.backgr_from_search = false;
    Log(s, "   . background points selection");
}

void remove_background_contribution(Session& s) {
    Spectrel_Params& st = s.st;
    Mouse_State& m = s.plot.mouse;
    // Without points the search is tried once; the second test catches a search that brought none.
    if (m.nb_background_points == 0) Automatic_Background(s);
    if (m.nb_background_points == 0) {
        Box(s, " You have to select background points before !", "Spectrel message: ");
        return;
    }
    if (!st.backgr_from_search) {
        // The picked points, from the pattern they were clicked into.
        const std::vector<float>&X = st.X_Of(st.nb_patterns), &Y = st.Y_Of(st.nb_patterns);
        const std::size_t nb = std::min({std::size_t(m.nb_background_points), X.size(), Y.size()});
        // The clicked points must be copied now, because the interpolation overwrites the pattern
        // that holds them. nb is cut to the shortest of the count and the two arrays.
        m.background_X.assign(X.begin(), X.begin() + std::ptrdiff_t(nb));
        m.background_Y.assign(Y.begin(), Y.begin() + std::ptrdiff_t(nb));
        m.nb_background_points = int(nb);
        init_grad(s);
        st.point_mode = 0;
        s.plot.background_mode = false;
        general_status_bar(s);
    }
    int kind = 0;
    interpolation_type_box(s, kind);
    // Cancel leaves the points and their count in place, so the command can be repeated.
    if (!st.dialog_ok) return;
    interpolate_background_points(s, kind);
    data_moins_background(s);
    Call(s, "dessin");
    modification_menus(s);
}

void interpolate_background_points(Session& s, int kind) {
    Spectrel_Params& st = s.st;
    Mouse_State& m = s.plot.mouse;
    const int p = std::max(1, st.current_pattern), g = st.nb_patterns;
    if (g < 1) return;
    // The points in increasing X whatever the order of the clicks.
    const std::size_t nb = std::min({std::size_t(std::max(0, m.nb_background_points)), m.background_X.size(),
                                     m.background_Y.size()});
    std::vector<float> bx(m.background_X.begin(), m.background_X.begin() + std::ptrdiff_t(nb)),
        by(m.background_Y.begin(), m.background_Y.begin() + std::ptrdiff_t(nb));
    if (nb >= 2) classement_par_ordre_croissant(bx, by, int(nb));
    // A copy, so that writing slot g cannot disturb the abscissae being read.
    const std::vector<float> x = st.X_Of(p);
    std::vector<float>& Xg = st.X_Of(g);
    std::vector<float>& Yg = st.Y_Of(g);
    Xg = x;
    // Gives Yg the length of x, which bounds the interpolation, and supplies a curve of zeros when
    // there are no points.
    Yg.assign(x.size(), 0.0f);
    Interpolate_Background(bx, by, kind, x, Yg);
    Fit(st.pattern, g), Fit(st.set_pattern, g), Fit(st.trace_pattern, g, false), Fit(st.data_file, g);
    Fit(st.sigma, g, 0);
    const bool spline = kind == 2;
    Log(s, spline ? "   . background points determination by Spline interpolation"
                  : "   . background points determination by linear interpolation");
    Data_File_Features& d = st.data_file[std::size_t(g - 1)];
    d.file_name = spline ? "background (spline interpol.)" : "background (linear interpol.)";
    d.format = 1;
    st.trace_pattern[std::size_t(g - 1)] = true;
    st.sigma[std::size_t(g - 1)] = 0;
    st.pattern[std::size_t(g - 1)] = st.set_pattern[std::size_t(g - 1)] = Pattern_Features{Green, 5, 0.0f, 1, 1};
    // The points are used up; zero counts allow a new selection.
    m.nb_background_points = 0;
    st.nb_backgr = 0;
}

void data_moins_background(Session& s) {
    Spectrel_Params& st = s.st;
    const int p = std::max(1, st.current_pattern), g = st.nb_patterns;
    if (g < 1) return;
    // The slot is obtained before the references below are bound, since Calc_Slot may resize the
    // arrays.
    const int r = Calc_Slot(s);
    st.calc_curve = true;
    ++st.nb_plotted;
    const std::vector<float>&X = st.X_Of(p), &Y = st.Y_Of(p), &B = st.Y_Of(g);
    // The shortest array sets the length, so a background with fewer points shortens the result
    // instead of being read past its end.
    const std::size_t n = std::min({X.size(), Y.size(), B.size()});
    std::vector<float>&Xr = st.X_Of(r), &Yr = st.Y_Of(r);
    Xr.assign(X.begin(), X.begin() + std::ptrdiff_t(n));
    Yr.resize(n);
    for (std::size_t i = 0; i < n; ++i) Yr[i] = Y[i] - B[i];
    // Errors are carried over only if the pattern has them and both arrays reach p. The result's
    // flag is cleared first, so it cannot keep the one from an earlier calculation.
    const bool with_sigma = st.sigma_arrays && p <= int(st.sigma.size()) && st.sigma[std::size_t(p - 1)] &&
                            p <= int(st.sigY.size());
    st.sigma[std::size_t(r - 1)] = 0;
    if (with_sigma) {
        // The background counts are their own variance; a background below
        // zero counts by its size.
        const std::vector<float>& e = st.sigY[std::size_t(p - 1)];
        std::vector<float>& er = st.sigY[std::size_t(r - 1)];
        er.assign(n, 0.0f);
        // An error of 3 on a background of 16 gives sqrt(9 + 16) = 5. Points beyond the end of e
        // keep the error 0.
        for (std::size_t i = 0; i < n && i < e.size(); ++i) er[i] = std::sqrt(e[i] * e[i] + std::fabs(B[i]));
        st.sigma[std::size_t(r - 1)] = 1;
    }
    Data_File_Features& d = st.data_file[std::size_t(r - 1)];
    d.file_name = "data - background";
    d.format = 1;
    st.trace_pattern[std::size_t(r - 1)] = true;
    st.pattern[std::size_t(r - 1)] = st.set_pattern[std::size_t(r - 1)] = Pattern_Features{Navy, 5, 0.0f, 1, 1};
    Calc_Of(s).calc_title = "data - background";
    Log(s, "   . data - background calculation");
}

}  // namespace Spectrel

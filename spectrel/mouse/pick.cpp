// A left click of the zoom tool: the points under the cursor listed in the
// information window and the pick menu, and copied to the pick pattern
// N + 1 (reflections of a profile plot, points of a single-crystal plot).
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel/export/plot_group.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// For an empty or all-blank text find_last_not_of returns npos, and npos + 1 wraps to 0, so the
// erase empties the string. In any other text only the blanks after the last character go.
std::string Right_Trimmed(std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// Points of pattern 1 of a single-crystal plot: X and Y tested on the
// F2obs/F2calc plot, X only on the others (whose line shows both rows).
int Pick_Single_Crystal(Session& s, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const bool square = st.single_crystal_prf && g.plot_f2obs_f2calc;
    const std::vector<float>&X = Xs(s, 1), &Y = Ys(s, 1), &Y2 = Ys(s, 2);
    const int n = st.nb_patterns, c = n + 1;
    // Hits are gathered here and reach pattern c only after the loop, so the pattern storage is
    // not written while X and Y are being read.
    std::vector<float> px_, py_;
    int count = 0;
    for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i) {
        // The distance is taken in cursor coordinates, after To_X, not in data units. A distance
        // equal to the tolerance is already a miss.
        if (std::abs(px - To_X(g, X[i])) >= g.mouse_tolerance_x) continue;
        if (square && std::abs(py - Clamp_Y(g, To_Y(g, Y[i]))) >= g.mouse_tolerance_y) continue;
        ++count;
        // A point past the end of H_ref is still listed, with the label and phase of a default
        // Reflection.
        const Reflection r = i < st.H_ref.size() ? st.H_ref[i] : Reflection{};
        std::string line = " " + Fmt_I(int(i) + 1, 6) + " " + Fmt_F(X[i], 12, 4) + " " + Fmt_F(Y[i], 12, 4);
        if (!square) line += " " + Fmt_F(i < Y2.size() ? Y2[i] : 0.0f, 12, 4);
        line += "   " + Right_Trimmed(r.hkl_label) + " " + Fmt_I(r.phase, 2) + "    ";
        affichage_info_reflexions(s, line);
        m.pick_menu.push_back(line);
        // The comma puts both pushes under the one if, which keeps px_ and py_ the same length.
        if (st.file_read_ok) px_.push_back(X[i]), py_.push_back(Y[i]);
    }
    // A click that hits nothing leaves the earlier contents of slot c as they were.
    if (st.file_read_ok && count > 0) {
        st.X_Of(c) = px_, st.Y_Of(c) = py_;
        if (int(st.PRF_pattern.size()) < c) st.PRF_pattern.resize(std::size_t(c));
        // The size is copied out before entry c - 1 is overwritten, since with n = 0 that entry is
        // entry 0 itself.
        const float size = st.PRF_pattern.empty() ? 0.0f : st.PRF_pattern[0].size;
        st.PRF_pattern[std::size_t(c - 1)] = {255, 5, size, 0, 1};
        if (int(st.wavelength.size()) < c) st.wavelength.resize(std::size_t(c), 0.0);
        if (!st.wavelength.empty()) st.wavelength[std::size_t(c - 1)] = st.wavelength[0];
        // The pick slot becomes the current pattern here, which Pick_Text_Points does not do for
        // its copies.
        st.current_pattern = c;
    }
    return count;
}

// The reflections of a microstructure plot under the cursor (X only) with
// their higher orders and, from the base reflection they are an order of,
// its other orders as fractions.
int Pick_Microstructure(Session& s, double px) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    // Patterns count from 1, so a current pattern of 0 or less falls back to pattern 1.
    const int p = std::max(1, st.current_pattern);
    st.X_Of(st.nb_patterns + 1), st.Y_Of(st.nb_patterns + 1);  // the pick slot before references are taken
    const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
    // The shortest of the three lists sets the bound, so any index below n is valid in X, Y and
    // H_ref alike.
    const std::size_t n = std::min({X.size(), Y.size(), st.H_ref.size()});
    int count = 0, copied = 0;
    // Listing, menu and count go together here. A reflection reached by two routes is shown and
    // counted twice: if (0 0 2) is hit and (0 0 1) exists, (0 0 4) appears as 2 and again as 4/2.
    auto show = [&](std::size_t j, const std::string& tail) {
        const std::string line = " " + Fmt_I(int(j) + 1, 6) + " " + Fmt_F(X[j], 12, 4) + " " + Fmt_F(Y[j], 12, 4) +
                                 "     " + Right_Trimmed(st.H_ref[j].hkl_label) + tail;
        affichage_info_reflexions(s, line);
        g.mouse.pick_menu.push_back(line);
        ++count;
        if (st.file_read_ok) create_selected_hkl_file(s, int(j) + 1, copied);
    };
    // The first m of the range with a = m b (indices of a and b).
    auto order = [&](std::size_t a, std::size_t b, int from, int to) {
        const Reflection &ra = st.H_ref[a], &rb = st.H_ref[b];
        // Every multiple of 0 0 0 is 0 0 0 again, so such a base would match another zero entry at
        // any m.
        if (rb.h == 0 && rb.k == 0 && rb.l == 0) return 0;
        // The step follows the sign of the range, so 8 to 2 runs downwards. For a nonzero base at
        // most one m can fit: (4 0 0) over (1 0 0) gives 4 from either end.
        for (int m = from; from <= to ? m <= to : m >= to; m += from <= to ? 1 : -1)
            if (ra.h == m * rb.h && ra.k == m * rb.k && ra.l == m * rb.l) return m;
        // The callers ask for ranges starting at 1 or 2, so 0 is free to mean that no order was
        // found.
        return 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(px - To_X(g, X[i])) >= g.mouse_tolerance_x) continue;
        show(i, "");
        for (std::size_t j = 0; j < n; ++j)
            if (const int m = order(j, i, 2, 8)) show(j, "      << n = " + Fmt_I(m, 1));
        // The search is for a reflection the hit one is a multiple of. If (0 0 4) is hit and (0 0
        // 2) comes first in the list, m0 is 2, and (0 0 2) is shown as 1/2 and (0 0 6) as 3/2.
        for (std::size_t j0 = 0; j0 < n; ++j0) {
            const int m0 = order(i, j0, 8, 2);
            if (!m0) continue;
            for (std::size_t jj = 0; jj < n; ++jj) {
                const int m = order(jj, j0, 1, 8);
                if (m && st.H_ref[jj].hkl_label != st.H_ref[i].hkl_label)
                    show(jj, "      << n = " + Fmt_I(m, 1) + "/" + Fmt_I(m0, 1));
            }
            // The first base found is enough. Going on to (0 0 1) would list the same (0 0 6)
            // again as 6/4.
            break;
        }
    }
    if (count > 0) affichage_info_reflexions(s, "");
    return count;
}

// The points of a plot-group pattern that carry a text.
int Pick_Text_Points(Session& s, int p, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    const int c = st.nb_patterns + 1;
    const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
    std::vector<float> cx, cy;
    int count = 0;
    for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i) {
        if (std::abs(px - To_X(g, X[i])) >= g.mouse_tolerance_x) continue;
        if (std::abs(py - Clamp_Y(g, To_Y(g, Y[i]))) >= g.mouse_tolerance_y) continue;
        ++count;
        const std::string text = i < st.H_ref.size() ? Right_Trimmed(st.H_ref[i].hkl_label) : std::string();
        const std::string line = " " + Fmt_I(int(i) + 1, 6) + " " + Fmt_F(X[i], 12, 4) + "   " + text;
        affichage_info_reflexions(s, line);
        g.mouse.pick_menu.push_back(line);
        if (st.file_read_ok) cx.push_back(X[i]), cy.push_back(Y[i]);
    }
    if (st.file_read_ok && count > 0) {
        st.X_Of(c) = cx, st.Y_Of(c) = cy;
        if (int(st.pattern.size()) < c) st.pattern.resize(std::size_t(c));
        // Taken by value and after the resize, which may move the entries. A p outside the list
        // gives the default look.
        const Pattern_Features from =
            p >= 1 && p <= int(st.pattern.size()) ? st.pattern[std::size_t(p - 1)] : Pattern_Features{};
        Pattern_Features& rec = st.pattern[std::size_t(c - 1)];
        // Single-crystal data get a fixed colour and marker and only the size of the source.
        // Otherwise the look is the source's in another colour: 255 turns into 255 * 65536 =
        // 16711680 and any other colour into 255, so the copy stands out. Both cases keep the
        // slot's own pen width.
        if (st.sxtal_data)
            rec = {255, 5, from.size, 0, rec.pen_width};
        else
            rec = {from.color == 255 ? 255 * 65536 : 255, from.marker, from.size, from.style, rec.pen_width};
        st.calc_curve = true;
    }
    return count;
}

}  // namespace

// One picker is chosen by the kind of plot, and the steps common to all follow it. Without
// file_read_ok the hits are still listed and counted, but no pattern N + 1 is set up. The result
// is the number of hits, 0 also when the plot has nothing to pick.
int Pick_Points(Session& s, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    g.partial_redraw_prf = true;
    // The pickers in this file only append to the menu, so it has to be emptied first to hold the
    // hits of this click alone.
    g.mouse.pick_menu.clear();
    int count = 0;
    const bool reflections = Four_Row_Profile(s) && Shown(s, 4) && !st.single_crystal_prf;
    const int text_pattern = Text_Points_Pattern(s);
    bool text_points = false;
    if (reflections)
        count = affichage_hkl(s, "click", px, py);
    else if (st.single_crystal_prf)
        count = Pick_Single_Crystal(s, px, py);
    else if (st.qtf_loaded && Shown(s, 5))
        count = Pick_Fitted_Peaks(s, px, py);
    else if (st.nb_plotted == 1 && st.plot_file_loaded && st.mic_hkl)
        count = Pick_Microstructure(s, px);
    else if (text_pattern > 0)
        count = Pick_Text_Points(s, text_pattern, px, py), text_points = true;
    else
        return 0;
    const int c = st.nb_patterns + 1;
    if (st.file_read_ok && count > 0) {
        // The coordinates are already in place, so what remains is the plotted flag and a name for
        // slot c, after growing lists that end before it.
        if (int(st.trace_pattern.size()) < c) st.trace_pattern.resize(std::size_t(c), false);
        if (int(st.data_file.size()) < c) st.data_file.resize(std::size_t(c));
        st.trace_pattern[std::size_t(c - 1)] = true;
        st.data_file[std::size_t(c - 1)].file_name = text_points ? "selected_point" : "selected_(hkl)";
    }
    if (count > 0) {
        s.menus.hkl_buttons_shown = false;
        modif_toolbar(s, "hkl");
        if (st.file_read_ok) {
            st.calc_curve = true;
            g.selected_reflection_curve = c;
            // A single-crystal plot other than F2obs/F2calc skips this call and relies on the full
            // redraw below.
            if (!st.single_crystal_prf || g.plot_f2obs_f2calc) Draw_Selected_Reflection(s);
        }
        if (st.single_crystal_prf) dessin(s);
        // The list beside the click (below it for a profile's reflections),
        // for reading only.
        s.kit.Show_Popup_List(LTCX_UI::Main_Window, {px, py}, reflections ? 0 : 10, reflections ? 60 : 0,
                              g.mouse.pick_menu);
    }
    return count;
}

}  // namespace Spectrel

// The reflections of a profile plot's tick row under the cursor: drawn
// over the plot in a contrasting colour and, on a click, listed.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

constexpr long Red = 255, Blue = 255L * 65536;
constexpr int Tick_Row = 4;

std::string Trimmed(std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

const Pattern_Features& Row_Record(const Spectrel_Params& st, int row) {
    static const Pattern_Features none{};
    return row >= 1 && std::size_t(row) <= st.PRF_pattern.size() ? st.PRF_pattern[std::size_t(row - 1)] : none;
}

// The tick colour of a phase when ticks are coloured by phase.
long Phase_Colour(const Spectrel_Params& st, int phase) {
    return Row_Record(st, Tick_Row + std::max(0, phase - 1)).color;
}

std::string Reflection_Line(const Session& s, int i) {
    const Spectrel_Params& st = s.st;
    const Reflection r = std::size_t(i) <= st.H_ref.size() ? st.H_ref[std::size_t(i - 1)] : Reflection{};
    std::string line = " " + Fmt_I(i, 6) + " " + Fmt_F(Xs(s, Tick_Row)[std::size_t(i - 1)], 12, 4) + "   " +
                       Trimmed(r.hkl_label);
    if (st.distance_prf) return line;
    if (st.xnd_prf_loaded) return line + "  " + Fmt_I(r.phase, 3) + "  " + Fmt_I(r.wave_index, 3);
    std::string label;
    if (r.k_index > 0 && r.phase >= 1) {
        const std::size_t at = std::size_t((r.phase - 1) * 64 + r.k_index - 1);
        if (at < st.vecteur_k.size()) label = st.vecteur_k[at];
    }
    label.resize(32, ' ');
    line += " " + Fmt_I(r.phase, 2) + "    " + label;
    // A powder CIF profile keeps F2obs, F2calc and the phase of F.
    if (Profile_Format(s) == 105) return line + Fmt_F(r.r[0], 10, 5) + Fmt_F(r.r[1], 10, 5) + Fmt_F(r.r[2], 10, 5);
    return line + Fmt_I(r.wave_index, 3);
}

}  // namespace

int affichage_hkl(Session& s, std::string_view action, double px, double py) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const bool click = action == "click";
    const int n = st.nb_patterns;
    // The pick slot first: making it may move the other slots' vectors.
    std::vector<float>&PX = st.X_Of(n + 1), &PY = st.Y_Of(n + 1);
    const std::vector<float>&X = Xs(s, Tick_Row), &Y = Ys(s, Tick_Row);
    const int nr = Points(s, Tick_Row);
    if (nr == 0 || g.x_scale == 0) return 0;
    // The candidates by bisection of the ascending positions: those within
    // the tolerance (and the observed range unless ticks may lie beyond it).
    double lo = *get_position_curseur(s, "X", px - g.mouse_tolerance_x * (1 + 1e-6));
    double hi = *get_position_curseur(s, "X", px + g.mouse_tolerance_x * (1 + 1e-6));
    if (lo > hi) std::swap(lo, hi);
    Index_Range r = Ascending(m, X) ? Sorted_Range(X, lo, hi) : Index_Range{0, std::size_t(nr)};
    r.last = std::min(r.last, std::size_t(nr));
    const Pattern_Features tick = Row_Record(st, Tick_Row);
    int count = 0;
    std::vector<int> phases;
    for (std::size_t k = r.first; k < r.last; ++k) {
        const int i = int(k) + 1;
        if (test_zone_exclue(s, i, Tick_Row)) continue;
        if (!st.tics_out_of_range) {
            if (X[k] < g.x_min_pattern1) continue;
            if (X[k] > g.x_max_pattern1) break;
        }
        if (std::abs(px - To_X(g, X[k])) > g.mouse_tolerance_x) continue;
        if (std::abs(py - Clamp_Y(g, To_Y(g, Y[k]))) > g.mouse_tolerance_y) continue;
        ++count;
        if (click) {
            const std::string line = Reflection_Line(s, i);
            affichage_info_reflexions(s, line);
            if (int(m.pick_menu.size()) < count) m.pick_menu.resize(std::size_t(count));
            m.pick_menu[std::size_t(count - 1)] = line;
        }
        if (st.file_read_ok) {
            if (count == 1) PX.clear(), PY.clear();
            PX.push_back(X[k]), PY.push_back(Y[k]);
            phases.push_back(k < st.H_ref.size() ? st.H_ref[k].phase : 1);
        }
    }
    if (click && int(m.pick_menu.size()) > count) m.pick_menu.resize(std::size_t(count));
    if (count == 0 || !st.file_read_ok) return count;
    if (int(st.pattern.size()) < n + 1) st.pattern.resize(std::size_t(n + 1));
    Pattern_Features& pick = st.pattern[std::size_t(n)];
    pick = {int(tick.color == Red ? Blue : Red), tick.marker, tick.size, 0, pick.pen_width};
    Scratch_Pattern_Space(s);
    // The previous marks painted over, the ticks drawn again, then the new.
    Begin_Transient(s);
    if (m.nb_highlighted > 0) {
        const long ground = LTCX_UI::RGB_Number(st.plot_background);
        const long again =
            st.colored_tics && !m.phase_highlighted.empty() ? Phase_Colour(st, m.phase_highlighted[0]) : tick.color;
        // All painted over first, then all drawn again: two batches for the kit.
        for (const long colour : {ground, again})
            for (int k = 0; k < m.nb_highlighted; ++k) {
                const float x = m.x_highlighted[std::size_t(k)], y = m.y_highlighted[std::size_t(k)];
                if (!st.excluded.empty() && std::any_of(st.excluded.begin(), st.excluded.end(), [x](const auto& e) {
                        return e.first <= x && x <= e.second;
                    }))
                    continue;
                Transient_Marker(s, To_X(g, x), Clamp_Y(g, To_Y(g, y)), tick.marker, tick.size, colour);
            }
    }
    const long pen = st.colored_tics ? Phase_Colour(st, phases[0]) : pick.color;
    for (int k = 0; k < count; ++k)
        Transient_Marker(s, To_X(g, PX[std::size_t(k)]), Clamp_Y(g, To_Y(g, PY[std::size_t(k)])), tick.marker,
                         tick.size, pen);
    End_Transient(s);
    m.x_highlighted.assign(PX.begin(), PX.begin() + count);
    m.y_highlighted.assign(PY.begin(), PY.begin() + count);
    m.phase_highlighted = phases;
    m.nb_highlighted = count;
    return count;
}

}  // namespace Spectrel

// The reflection labels of the PostScript and HPGL pictures: which
// reflections get one, where it stands (above the highest observed or
// calculated value about the reflection) and what it says (indices, the
// position and the d-spacing as the tick row asks).
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

namespace {

// Makes a std::string of the trimmed text, so that callers can join it with +.
std::string Trim_Right(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
// Phases count from 1; phase 0 or one beyond the vector reads as switched off.
bool Phase_Switch(const std::vector<bool>& v, int phase) {
    return phase >= 1 && std::size_t(phase) <= v.size() && v[std::size_t(phase - 1)];
}

}  // namespace

// With one pattern plotted its own wavelength is used, otherwise that of the first shown pattern,
// or of pattern 1 when none is shown. A pattern without a stored wavelength gives 0, which makes
// Reflection_Texts leave out the d-spacing.
double Labels_Wavelength(const Session& s) {
    const Spectrel_Params& st = s.st;
    int p = 1;
    if (st.nb_plotted == 1) p = st.current_pattern;
    else
        for (int i = 1; i <= st.nb_patterns; ++i)
            if (Draw::Shown(s, i)) {
                p = i;
                break;
            }
    return p >= 1 && std::size_t(p) <= st.longueur_d_onde.size() ? st.longueur_d_onde[std::size_t(p - 1)] : 0.0;
}

std::vector<Reflection_Text> Reflection_Texts(const Session& s, double left, double right, double bottom, double x_scale,
                                              double y_scale) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const int kind = Draw::Profile_Format(s);
    const bool rietveld_ticks = Draw::Four_Row_Profile(s), prf = kind == 101;
    const double wavelength = Labels_Wavelength(s);
    // The slot whose X values are the reflection positions. The order of the tests matters: a
    // loaded plot file wins over the Rietveld ticks, and these over the peak list.
    const int q = st.plot_file_loaded ? st.current_pattern
                  : rietveld_ticks       ? 4
                  : g.peak_list_mode     ? 5
                                         : st.nb_plotted + 1;
    const int n = Draw::Points(s, q);
    const std::vector<float>&X = Draw::Xs(s, q), &X1 = Draw::Xs(s, 1), &Y1 = Draw::Ys(s, 1), &Y2 = Draw::Ys(s, 2);
    // Returns a copy, and a default Reflection for an index past H_ref, so positions without
    // reflection data still get through the loop.
    auto refl = [&st](int i) {
        static const Reflection none;
        return std::size_t(i - 1) < st.H_ref.size() ? st.H_ref[std::size_t(i - 1)] : none;
    };
    std::vector<Reflection_Text> out;
    int skip = 0;
    for (int i = 1; i <= n; ++i) {
        if (!st.excluded.empty() && test_zone_exclue(s, i, q)) continue;
        // Passes over reflections already merged into the label of an earlier one at the same
        // position.
        if (skip > 0) {
            --skip;
            continue;
        }
        const double xv = X[std::size_t(i - 1)];
        const double x = (xv - g.x_origin) * x_scale + left;
        // A mark for "no value found", far below real data. If it survives the search, the label
        // falls back to y_origin and so stands at the bottom edge.
        double y_ref = -3.4e38;
        if (st.plot_file_loaded) {
            const auto& Yc = Draw::Ys(s, st.current_pattern);
            if (std::size_t(i) <= Yc.size()) y_ref = Yc[std::size_t(i - 1)];
        } else if (!X1.empty()) {
            // Finds the first point beyond the reflection, or the last point if there is none.
            // With X1 = 10, 20, 30 and xv = 25, j is 3.
            std::size_t j = X1.size();
            for (std::size_t m = 2; m <= X1.size(); ++m)
                if (X1[m - 1] > xv) {
                    j = m;
                    break;
                }
            // The observed points at j and the two before it compete. Near the start j - 1 can be
            // 0 and j - 2 can wrap to a huge unsigned number; the range test drops both.
            for (std::size_t m : {j, j - 1, j - 2})
                if (m >= 1 && m <= Y1.size()) y_ref = std::max(y_ref, double(Y1[m - 1]));
            if (j <= Y2.size()) y_ref = std::max(y_ref, double(Y2[j - 1]));
        }
        if (y_ref < -1e38) y_ref = g.y_origin;
        const double y = (y_ref - g.y_origin) * y_scale + bottom;
        if (x < left || x > right) continue;
        const Reflection& r = refl(i);
        const std::string P = LTCX_Format::Fmt_F(xv, 12, 4);
        std::string position = P;
        if (wavelength >= 1.0e-6 && st.X_space == 1) {
            // Bragg's law with xv as 2theta in degrees: pi / 360 halves the angle and turns it
            // into radians. A wavelength of 1.5406 at 60 gives 1.5406 / (2 * 0.5) = 1.5406.
            const double d = wavelength / (2 * std::sin(xv * 3.14159265358979323846 / 360));
            const std::string D = " [d = " + std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(d, 12, 4))) + " A]";
            const bool pos = Phase_Switch(st.write_position_reflexion, r.phase), dd = Phase_Switch(st.write_d_reflexion, r.phase);
            // The phase's two switches choose position, d-spacing, both or a blank. Outside this
            // branch the position stands whatever the switches say.
            position = pos && dd ? P + D : pos ? P : dd ? D : " ";
        }
        std::string label = position;
        if (g.write_hkl_text) {
            label = r.hkl_label;
            // Reflections within 0.00001 share one label. For positions 30, 30, 45 the first takes
            // both indices, skip becomes 1, the second is passed over and the third gets its own
            // label. This relies on equal positions being neighbours in the list.
            for (int k = i + 1; k <= n; ++k)
                if (std::fabs(X[std::size_t(k - 1)] - xv) <= 0.00001) {
                    label = Trim_Right(r.hkl_label) + " " + refl(k).hkl_label;
                    ++skip;
                }
            if (rietveld_ticks && r.k_index != 0) label = Trim_Right(label) + " +k" + std::to_string(r.k_index);
            // Blanks the indices only; the position can still be added below.
            if (prf && !Phase_Switch(st.write_indices_reflexion, r.phase)) label = " ";
            if (g.write_positions) label = Trim_Right(label) + " " + Trim_Right(position);
        }
        out.push_back({x, y, label});
    }
    return out;
}

}  // namespace Spectrel

// The profile file of a refinement for the plotting programs: observed,
// calculated, difference and background columns, and the Bragg ticks of the
// average cell and of the background patterns that have reflection lists.
#include <cmath>
#include <limits>
#include <ostream>

#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "strativ/strativ_job.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Fit;
using LTCX_Format::Fmt_I;
namespace MG = LTCX_Math_General;

// Adds up the stacking vectors of n successive transitions and takes the sum as the c axis of a
// cell that keeps a, b and gamma of the layer. The cell goes into job.extras, where
// WRITE_STACK_PRF reads it; on false the cell there is not touched.
bool CALC_AVERAGE_CELL(Strativ_Job& job, int n, std::span<const int> layers) {
    const STACK_MODEL& m = job.model;
    Input_Extras& x = job.extras;
    std::ostream& out = job.Console();
    out << " => Calculating average cell ... \n";
    const float a = float(m.cell_a), b = float(m.cell_b);
    // The metric of the layer cell, with c at right angles to a and b, so the terms G13 and G23
    // are zero and do not appear. cell_gamma is in radians.
    const float G11 = float(m.cell_a * m.cell_a), G22 = float(m.cell_b * m.cell_b), G33 = float(m.cell_c * m.cell_c),
                G12 = float(m.cell_a * m.cell_b * std::cos(m.cell_gamma));
    std::array<float, 3> v{};
    // n transitions need n + 1 entries in layers, and a shorter list ends the sum early. Layer
    // numbers count from 1: layers 1 2 1 with n = 2 add R_ij[0][1] and R_ij[1][0].
    for (int i = 0; i < n && i + 1 < int(layers.size()); ++i) {
        const int from = layers[std::size_t(i)], to = layers[std::size_t(i + 1)];
        if (from < 1 || from > m.n_layers || to < 1 || to > m.n_layers) continue;
        const Vec3d& R = m.R_ij[std::size_t(from - 1)][std::size_t(to - 1)];
        for (int k = 0; k < 3; ++k) v[std::size_t(k)] = float(double(v[std::size_t(k)]) + R[std::size_t(k)]);
    }
    out << " => The average c vector is " << Fmt_F(v[0], 12, 5) << Fmt_F(v[1], 12, 5) << Fmt_F(v[2], 12, 5) << '\n';
    // wx and wy are the dot products of the sum with a and b, from which the angles follow. With a
    // = b = 3, c = 4, gamma = 120 and the sum (1, 0, 1), wx = 9, wy = -4.5 and wz = 16; c_new is
    // 5, cos beta 9/15 = 0.6 and cos alpha -4.5/15 = -0.3.
    const float wx = G11 * v[0] + G12 * v[1], wy = G12 * v[0] + G22 * v[1], wz = G33 * v[2];
    const float c_new = std::sqrt(v[0] * wx + v[1] * wy + v[2] * wz);
    // Written as a negated test so that NaN is refused along with zero; the divisions by c_new
    // come after it.
    if (!(c_new > 0.0f)) {
        out << " => ERROR: the average c vector is zero: no average cell\n";
        return false;
    }
    const float alpha = MG::Acosd_sp(wy / (b * c_new)), beta = MG::Acosd_sp(wx / (a * c_new));
    const float gamma = float(m.cell_gamma * 180.0 / m.pi);
    x.aver_cell_par = {a, b, c_new, alpha, beta, gamma};
    LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c_new}, {alpha, beta, gamma}, x.aver_cell);
    const auto& cell = x.aver_cell;
    out << " => The average cell is:\n"
        << "    a=    " << Fmt_F(cell.lengths[0], 12, 5) << "    b=   " << Fmt_F(cell.lengths[1], 12, 5) << "   c=    "
        << Fmt_F(cell.lengths[2], 12, 5) << '\n'
        << "    alpha=" << Fmt_F(cell.angles[0], 12, 5) << "    beta=" << Fmt_F(cell.angles[1], 12, 5) << "   gamma="
        << Fmt_F(cell.angles[2], 12, 5) << '\n';
    return true;
}

// Settles the ticks first, because the header needs their number, then the common scale, then
// writes header, excluded regions, one line per point and the tick lines. When an average cell is
// to be calculated, job.extras is changed on the way.
void WRITE_STACK_PRF(Strativ_Job& job, std::ostream& f, const LTCX_Diffraction_Patterns::Diffraction_Pattern& pat) {
    const STACK_INPUT& in = job.input;
    const STACK_MODEL& m = job.model;
    Input_Extras& x = job.extras;
    const Observed_Data& d = job.data;
    std::ostream& out = job.Console();
    const int npts = pat.npts;
    auto largest = [](const std::vector<float>& v) {
        // std::max keeps its first argument when the second is NaN, so NaN points are passed over,
        // while an infinite one is returned. An empty column gives the lowest float and so never
        // wins against the other column.
        float top = -std::numeric_limits<float>::max();
        for (float y : v) top = std::max(top, y);
        return top;
    };
    const float ymax = std::max(largest(pat.y), largest(pat.ycalc));

    // Ticks of the average cell.
    std::vector<float> bragg_pos;
    std::vector<std::array<int, 3>> bragg_hkl;
    bool have_cell = x.aver_cell_given;
    // A calculated cell takes the place of one given in the input, and a failed calculation leaves
    // no cell at all, so no ticks of the average cell are drawn.
    if (x.calc_aver_cell) have_cell = CALC_AVERAGE_CELL(job, x.n_aver_layers, x.aver_layers);
    // An R symbol without its axes takes those of the average cell; on a
    // cell of neither axes no ticks are drawn, and the reason is said.
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg_of_cell;
    // Points at the group of the input until the symbol has been completed with its axes.
    // spg_of_cell is declared outside the block below because this pointer may refer to it until
    // the reflections are made.
    const LTCX_Crystallographic_Symmetry::Space_Group_Type* aver_spg = &x.aver_spg;
    if (have_cell && x.aver_spg_given && LTCX_Crystallographic_Symmetry::R_Axes_Open(x.aver_spg_symbol)) {
        std::string symbol, why;
        if (!LTCX_Crystallographic_Symmetry::Symbol_For_Cell(x.aver_spg_symbol, x.aver_cell.lengths,
                                                             x.aver_cell.angles, symbol, why)) {
            out << " =>" << why << ": no Bragg positions are written\n";
            have_cell = false;
        } else if (symbol != LTCX_Text::Stripped(x.aver_spg_symbol)) {
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, spg_of_cell);
            if (!LTCX_Crystallographic_Symmetry::ERR_Symm) aver_spg = &spg_of_cell;
        }
    }
    if (have_cell && x.aver_spg_given) {
        namespace RU = LTCX_Reflections_Utilities;
        out << " => Writting Bragg positions ... \n";
        // The largest sin(theta)/lambda, taken 2 degrees of 2theta beyond the end of the pattern:
        // an end at 88 gives sin(45), and with lambda 1.5406 a limit of about 0.459.
        const float s_max = float(MG::Sind_sp((job.calc.thmax_sp + 2.0f) * 0.5f) / m.lambda);
        // The nodes of the average cell within reach are searched one by
        // one: beyond a few million (a long cell, a short wavelength) no
        // profile can show the ticks, and the search would not end.
        if (RU::Get_Maxnumref(s_max, x.aver_cell.volume) > Max_Bragg_Nodes) {
            out << " => The average cell reaches more than " << Max_Bragg_Nodes
                << " reflections below 2theta max: no Bragg positions are written\n";
        } else {
            // This second count takes the group's multiplicity into account and sizes the list
            // that Hkl_Uni_Reflect fills. The maximum with 0 keeps a negative estimate from
            // turning into a huge size.
            const int estimate = RU::Get_Maxnumref(s_max, x.aver_cell.volume, std::nullopt, aver_spg->Multiplicity);
            std::vector<RU::Reflect_Type> list(std::size_t(std::max(estimate, 0)));
            int n_bragg = 0;
            RU::Hkl_Uni_Reflect(x.aver_cell, *aver_spg, true, {0.0f, s_max, 's'}, n_bragg, list);
            for (int i = 0; i < n_bragg; ++i) {
                const RU::Reflect_Type& r = list[std::size_t(i)];
                // Bragg's law turned round, in degrees: SinTh_Lda 0.25 with lambda 2 gives
                // asin(0.5) = 30, a tick at 60 plus the zero shift.
                bragg_pos.push_back(float(double(in.zero_shift) + 2.0 * MG::Asind_dp(double(r.SinTh_Lda) * m.lambda)));
                bragg_hkl.push_back({r.H[0], r.H[1], r.H[2]});
            }
        }
    }

    // Powers of ten bring the largest intensity below 1E6 so that it fits its column: 2.5E7 takes
    // two steps, to factor 0.01 and ymax_s 2.5E5. All intensity columns use the same factor.
    float factor = 1.0f, ymax_s = ymax;
    // A pattern that is not finite (an overflowed calculation) keeps its
    // scale: the loop would not end, and no tick unit is made of it.
    while (ymax_s >= 1.0e6f && std::isfinite(ymax_s)) factor *= 0.1f, ymax_s = ymax * factor;
    const float ymin_s = factor * pat.y_min;
    // The larger the top intensity, the fewer decimals, so that it stays within 8 columns: 250 is
    // written as 250.000, and 25000 as 25000.0.
    const int decimals = ymax_s < 100.0f ? 4 : ymax_s < 1000.0f ? 3 : ymax_s < 10000.0f ? 2 : ymax_s < 100000.0f ? 1 : 0;

    // Phase 0 is the average cell, counted even when it has no ticks. Background patterns without
    // a reflection list are left out, so pattern_of keeps the index each later phase has in the
    // input.
    std::array<int, 16> count{}, pattern_of{};
    int nph = 1;
    count[0] = int(bragg_pos.size());
    if (in.bgr_patterns_given)
        for (int i = 0; i < in.n_bgr_patterns && nph < 16; ++i)
            if (!LTCX_Text::Trimmed(in.bgr_hkl_file[std::size_t(i)]).empty()) {
                count[std::size_t(nph)] = d.bgr_n_refl[std::size_t(i)];
                pattern_of[std::size_t(nph)] = i;
                ++nph;
            }

    const std::string_view title = LTCX_Text::Trimmed(in.title), pat_title = LTCX_Text::Trimmed(pat.title);
    f << (!title.empty()       ? std::string(title)
          : !pat_title.empty() ? std::string(pat_title)
          : d.exp_streak       ? std::string("Title: Streak (Q-scan) Refinement")
                               : std::string("Title: Powder-Pattern Refinement"))
      << '\n';
    f << Fmt_I(nph, 3) << Fmt_I(npts, 7) << Fmt_F(m.lambda, 12, 5) << Fmt_F(m.lambda2, 12, 5) << Fmt_F(0.0, 12, 5)
      << Fmt_F(0.0, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_I(0, 5) << '\n';
    const int n_excl = d.n_excluded;
    // Up to 8 phases share one line of counts and zeros. With 10, the first line holds 8 counts
    // and 8 zeros, the second 2 counts, 2 zeros and the number of excluded regions, which always
    // closes the block.
    if (nph <= 8) {
        for (int p = 0; p < nph; ++p) f << Fmt_I(count[std::size_t(p)], 6);
        for (int p = 0; p < nph; ++p) f << Fmt_I(0, 6);
        f << Fmt_I(n_excl, 6) << '\n';
    } else {
        for (int p = 0; p < 8; ++p) f << Fmt_I(count[std::size_t(p)], 6);
        for (int p = 0; p < 8; ++p) f << Fmt_I(0, 6);
        f << '\n';
        for (int p = 8; p < nph; ++p) f << Fmt_I(count[std::size_t(p)], 6);
        for (int p = 8; p < nph; ++p) f << Fmt_I(0, 6);
        f << Fmt_I(n_excl, 6) << '\n';
    }
    for (int r = 0; r < n_excl; ++r)
        f << Fmt_F(d.excluded_low[std::size_t(r)], 14, 5) << Fmt_F(d.excluded_high[std::size_t(r)], 14, 5) << '\n';
    f << (d.exp_streak ? " r.l.u.\tLog(Yobs)\tLog(Ycal)\tLog(Yobs)-Log(Ycal)\tBackg\tPosr\t(hkl)\tK\n"
                       : " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n");
    // A column shorter than the x axis reads as 0 beyond its end.
    auto at = [](const std::vector<float>& v, int i) { return std::size_t(i) < v.size() ? v[std::size_t(i)] : 0.0f; };
    for (int i = 0; i < npts; ++i) {
        const float xi = at(pat.x, i), y = at(pat.y, i), yc = at(pat.ycalc, i);
        bool excluded = false;
        for (int r = 0; r < n_excl && !excluded; ++r)
            excluded = d.excluded_low[std::size_t(r)] <= xi && xi <= d.excluded_high[std::size_t(r)];
        // Both ends of an excluded region belong to it. Its points are still written, with a
        // difference of zero, which draws a flat line there.
        const float diff = excluded ? 0.0f : factor * (y - yc);
        // Read by position: a value beyond its field keeps the width, a
        // small one (a pattern on a small scale) its figures.
        const auto field = [&](double v) { return Fmt_F_Fit(v, 8, decimals, 5); };
        // The difference is drawn a quarter of the top intensity lower, clear of the pattern: with
        // ymax_s 1000, 400 observed and 380 calculated, it is written as 20 - 250 = -230. The
        // background moves down by a quarter of the scaled y_min.
        f << Fmt_F_Fit(xi, 12, 4) << '\t' << field(factor * y) << '\t' << field(factor * yc) << '\t'
          << field(diff - 0.25f * ymax_s) << '\t' << field(factor * at(pat.bgr, i) - 0.25f * ymin_s) << '\n';
    }
    const int tick = std::fabs(ymax_s) / 16.0f < 2.1e9f ? int(ymax_s / 16.0f) : 0;  // not for NaN, infinity or beyond int
    // Four empty fields stand in for the intensity columns, so the tick's height falls under Posr
    // in the heading.
    const std::string blanks = "\t        \t        \t        \t        \t";
    auto tick_line = [&](float pos, int offset, const std::array<int, 3>& h) {
        f << Fmt_F_Fit(pos, 12, 4) << blanks << Fmt_I(offset, 8) << "\t(" << Fmt_I(h[0], 3) << Fmt_I(h[1], 3)
          << Fmt_I(h[2], 3) << ")\t" << Fmt_I(0, 3) << Fmt_I(1, 3) << '\n';
    };
    for (std::size_t i = 0; i < bragg_pos.size(); ++i) tick_line(bragg_pos[i], 0, bragg_hkl[i]);
    // Each background phase has its row of ticks below the one before: with tick 100, phase 2 lies
    // at -200. The zero shift is added here, while the positions of the average cell already carry
    // it.
    for (int j = 1; j < nph; ++j) {
        const std::size_t p = std::size_t(pattern_of[std::size_t(j)]);
        // Stops at the positions really stored if the count is larger; a reflection without
        // indices is written as 0 0 0.
        const int n = std::min<int>(count[std::size_t(j)], int(d.bgr_refl_pos[p].size()));
        for (int r = 0; r < n; ++r)
            tick_line(in.zero_shift + d.bgr_refl_pos[p][std::size_t(r)], -j * tick,
                      r < int(d.bgr_refl_hkl[p].size()) ? d.bgr_refl_hkl[p][std::size_t(r)] : std::array<int, 3>{});
    }
}

}  // namespace Strativ

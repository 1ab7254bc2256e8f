// The tab-separated profile file of a pattern (Prf 3 and -3).
#include <algorithm>
#include <cmath>
#include <string>

#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/output.hpp"
#include "output/profile_layouts.hpp"
#include "patterns/refinement_profile.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Writes a pattern as header blocks in a fixed order, followed by one row per point and the
// reflections, either below the points or beside them. WRITE_PRF drives this and takes its scale,
// decimals and offsets from Prf_Scale, applying them only as numbers are printed, so the point
// arrays keep their true values. The title, constants and reflection position are separate
// functions because the fixed-column file and the plot pairs call them too; a change in one of
// them reaches those layouts as well.
std::string Prf_Title_Line(const Job_State& job) {
    std::string title = job.kvc.Title;
    if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
    const auto& cell = job.crystal.phase[0].Cell;
    const std::string sg = LTCX_Text::Padded_Text(Phase_Group_Label(job, 1), 20);
    std::string celltext = "  CELL: ";
    for (int j = 0; j < 3; ++j) celltext += Fmt_F(cell.lengths[std::size_t(j)], 10, 5);
    for (int j = 0; j < 3; ++j) celltext += Fmt_F(cell.angles[std::size_t(j)], 10, 4);
    celltext += "   SPGR: " + sg + "   TEMP:  " + Fmt_F(job.setup.pattern[0].SAMPLE_TEMP, 8, 2);
    return std::string(LTCX_Text::Trimmed(title)) + "  " + std::string(LTCX_Text::Trimmed(celltext));
}

// Brings the maximum into a range the columns can show and derives all else from the scaled value
// a. For ymax 2500000, b is multiplied by 0.1 once and a becomes 250000: no decimals, tick 15625,
// difference offset 62500. For ymax 3.2, b is multiplied by 10 and a becomes 32: four decimals,
// tick 2, offset 8.
Prf_Scaling Prf_Scale(float ymax, float bmin) {
    Prf_Scaling s;
    double a = ymax;
    // A maximum that is not finite (an overflowed calculation) keeps its
    // scale: the loop would not end, and no tick unit is made of it.
    while (a >= 1.0e6 && std::isfinite(a)) {
        s.b *= 0.1;
        a *= 0.1;
    }
    // Intensities on a small scale (normalised, or in a small unit) are
    // raised by powers of ten as large ones are lowered, so that the
    // columns hold their figures.
    while (a > 0.0 && a < 10.0) {
        s.b *= 10.0;
        a *= 10.0;
    }
    s.a = a;
    s.decimals = a < 100.0 ? 4 : a < 1000.0 ? 3 : a < 10000.0 ? 2 : a < 100000.0 ? 1 : 0;
    s.tick = std::fabs(a) / 16.0 < 2147483647.0 ? int(a / 16.0) : 0;  // not for NaN, infinity or beyond int
    s.diff_offset = a / 4.0;
    // The value a is already scaled but bmin is not, so only this offset is multiplied by b.
    s.back_offset = s.b * bmin / 4.0;
    return s;
}

// Returns three numbers for every Uni, the zero first, so the header line keeps its shape. For Uni
// 0 they are the pattern's own terms; otherwise each is the sum of the pattern's value and the
// matching one in the irf entry.
std::array<float, 3> Prf_Constants(const Job_State& job, int n) {
    auto G = [&](int k) { return job.globals.value[Pattern_Globals::Index(k, n)]; };
    const Irf_Entry& irf = job.irf.pattern[std::size_t(n - 1)];
    if (job.patt.pattern[std::size_t(n - 1)].Uni == 0)
        return {G(Global_Slot::Zero), G(Global_Slot::SyCos), G(Global_Slot::SySin)};
    return {G(Global_Slot::Zero) + irf.Zero_i, G(Global_Slot::Dtt1) + irf.Dtt1_i,
            G(Global_Slot::Dtt2) + irf.Dtt2_i};
}

// Adds to the stored position of reflection j the shifts that apply to the pattern's Uni. Nothing
// is stored back, so calling it repeatedly does not accumulate shifts.
float Prf_Reflection_Position(const Job_State& job, int n, int j) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    auto G = [&](int k) { return job.globals.value[Pattern_Globals::Index(k, n)]; };
    const Irf_Entry& irf = job.irf.pattern[std::size_t(n - 1)];
    const float zero = G(Global_Slot::Zero), zero_i = irf.Zero_i;
    const float c2 = G(Global_Slot::Dtt2) + irf.Dtt2_i;
    const int p = Decode_Reflection(job.work.refl.IREFS(std::size_t(j - 1), std::size_t(n - 1))).phase;
    const float x0 = job.work.refl.REFS(std::size_t(j - 1), 1, std::size_t(n - 1));
    const float dsp = job.work.refl.REFS(std::size_t(j - 1), 3, std::size_t(n - 1));
    if (pf.Uni == 1) {
        const int npr = job.phase.In_Pattern(std::clamp(p, 1, NPHT), n).Npr;
        // With the Crossover shape the stored position is returned as it is; other shapes get the
        // zeros and the term in dsp squared.
        if (Profile_Of(npr).rise_decay != Rise_Decay::Crossover) return x0 + zero + zero_i + c2 * dsp * dsp;
        return x0;
    }
    // The zero is added in both layouts.
    if (pf.Uni == 2) return x0 + zero + (dsp != 0.0f ? c2 / (dsp * dsp) : 0.0f);
    const bool geometry = pf.Job == 1 || pf.Job == 3 || pf.Ilo == 3 || pf.Ilo == -2;
    const int pp = std::clamp(p, 1, NPHT);
    auto PP = [&](int k) { return job.phase_params.value[Phase_Params::Index(pp, k, n)]; };
    const float T = x0 / 57.2958f;
    // The angle is halved unless the geometry flag holds. At 60 degrees the factor is then 0.5
    // with the flag and 0.866 without, so a cosine term of 0.1 shifts the peak by 0.05 or 0.087.
    const float g = geometry ? std::cos(T) : std::cos(0.5f * T);
    return x0 + zero + PP(Phase_Slot::Ph_Zero) + (G(Global_Slot::SyCos) + PP(Phase_Slot::Ph_SyCos)) * g +
           (G(Global_Slot::SySin) + PP(Phase_Slot::Ph_SySin)) * std::sin(T);
}

void WRITE_PRF(Job_State& job, std::ostream& out, int n, int nr, int nvk_total, float bmin, float ymax) {
    Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    int total_refl = 0;
    for (int ph = 1; ph <= NPHT; ++ph) total_refl += job.data.NREF(ph, n);
    // The combined layout puts reflections on point rows, so it needs at least as many points as
    // reflections. The switch to 3 is stored in the job, and later readers of Prf see it.
    if (pf.Prf == -3 && total_refl > npts) pf.Prf = 3;
    const bool combined = pf.Prf == -3;
    const int cw = combined ? 5 : 6;

    // 2-4. Scale, decimals, tick unit and offsets.
    const Prf_Scaling sc = Prf_Scale(ymax, bmin);

    // 1. Title and cell of phase 1; the power of ten the intensities are
    // written times, when it is not 1, so that a reader finds the true ones.
    out << Prf_Title_Line(job) << LTCX_Diffraction_Patterns::Prf_Scale_Text(sc.b) << '\n';

    // 2. Counts and constants.
    out << Fmt_I(nph, 3) << Fmt_I(npts, 7) << Fmt_F(pf.Lambda1, 12, 5) << Fmt_F(pf.Lambda2, 12, 5);
    for (const float c : Prf_Constants(job, n)) out << Fmt_F(c, 12, 5);
    out << Fmt_I(pf.Uni, 5) << '\n';

    // 3. Reflection counts and propagation-vector counts, eight phases a line.
    auto nvk = [&](int ph) { return job.phase.phase[std::size_t(ph - 1)].Nvk; };
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    // Above eight phases the counts take two lines, and the number of excluded regions closes only
    // the second. Ten phases give 8 + 8 numbers, then 2 + 2 and the region count.
    if (nph <= 8) {
        for (int ph = 1; ph <= nph; ++ph) out << Fmt_I(job.data.NREF(ph, n), cw);
        for (int ph = 1; ph <= nph; ++ph) out << Fmt_I(nvk(ph), cw);
        out << Fmt_I(nex, cw) << '\n';
    } else {
        for (int ph = 1; ph <= 8; ++ph) out << Fmt_I(job.data.NREF(ph, n), cw);
        for (int ph = 1; ph <= 8; ++ph) out << Fmt_I(nvk(ph), cw);
        out << '\n';
        for (int ph = 9; ph <= nph; ++ph) out << Fmt_I(job.data.NREF(ph, n), cw);
        for (int ph = 9; ph <= nph; ++ph) out << Fmt_I(nvk(ph), cw);
        out << Fmt_I(nex, cw) << '\n';
    }
    // 4. Propagation vectors.
    if (nvk_total != 0)
        for (int ph = 1; ph <= nph; ++ph) {
            const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
            for (int j = 0; j < nvk(ph) && j < int(kv.size()); ++j)
                out << Fmt_F(kv[std::size_t(j)][0], 10, 5) << Fmt_F(kv[std::size_t(j)][1], 10, 5)
                    << Fmt_F(kv[std::size_t(j)][2], 10, 5) << '\n';
        }
    // 5. Excluded regions.
    for (int e = 0; e < nex; ++e)
        out << Fmt_F(pf.Exc_Low[std::size_t(e)], 14, 5) << Fmt_F(pf.Exc_High[std::size_t(e)], 14, 5) << '\n';
    // 6. Column titles.
    const char* first = pf.Uni == 0 ? " 2Theta" : pf.Uni == 1 ? " T.O.F." : pf.Uni == 2 ? " Energy" : nullptr;
    if (first) {
        out << first << "\tYobs\tYcal\tYobs-Ycal\tBackg";
        if (combined) out << "\tBragg";
        out << "\tPosr\t(hkl)\tK\n";
    }

    const double b = sc.b, od = sc.diff_offset, ob = sc.back_offset;
    const int dec = LTCX_Diffraction_Patterns::Prf_Decimals(sc.decimals, sc.b), tick = sc.tick;

    // Columns lie one after another, extent[0] apart; that stride is the allocated length, not
    // npts.
    const float* txv = job.work.point.TXV.data.data() + job.work.point.TXV.extent[0] * std::size_t(n - 1);
    const float* y = job.work.point.Y.data.data() + job.work.point.Y.extent[0] * std::size_t(n - 1);
    const float* yc = job.work.point.YC.data.data() + job.work.point.YC.extent[0] * std::size_t(n - 1);
    std::string line;
    line.reserve(128);
    auto point = [&](int i) {
        const float x = txv[i - 1];
        double d = b * (double(y[i - 1]) - yc[i - 1]);
        for (int e = 0; e < nex; ++e)
            if (pf.Exc_Low[std::size_t(e)] <= x && x <= pf.Exc_High[std::size_t(e)]) d = 0.0;
        // The plotters take these columns by position, tabs or not: a value
        // beyond its field (a difference far below its offset) keeps the
        // width with fewer decimals, never widens the line nor stars.
        LTCX_Format::Put_F_Fit(line, x, 12, 4);
        line += '\t';
        LTCX_Format::Put_F_Fit(line, b * y[i - 1], 8, dec);
        line += '\t';
        LTCX_Format::Put_F_Fit(line, b * yc[i - 1], 8, dec);
        line += '\t';
        // The difference curve is lowered by a quarter of the scaled maximum, so an excluded
        // point, with d = 0, is drawn at -od and not at zero.
        LTCX_Format::Put_F_Fit(line, d - od, 8, dec);
        line += '\t';
        LTCX_Format::Put_F_Fit(line, b * BACKGROUND_AT_POINT(job, i, n) - ob, 8, dec);
    };
    auto reflection = [&](int j, bool tail) {
        const std::int64_t c = job.work.refl.IREFS(std::size_t(j - 1), std::size_t(n - 1));
        // Unpacks the code from the low end: l, k and h in eight bits each, stored plus 128, then
        // three bits for s and the phase above them. 142705025 is phase 1, s 0, indices 1 1 1; the
        // same number negated is phase 9, since a negative code adds 8 to the phase.
        const std::int64_t u = c < 0 ? -c : c;
        const int p = c >= 0 ? int(c >> 27) : int(8 + (u >> 27));
        const int h = int((u >> 16) % 256) - 128, k = int((u >> 8) % 256) - 128, l = int(u % 256) - 128;
        const int s = int((u >> 24) % 8);
        const float P = Prf_Reflection_Position(job, n, j);
        if (tail) line += '\t';
        LTCX_Format::Put_F_Fit(line, P, 12, 4);
        // On a row of its own the reflection puts its position in the abscissa column and leaves
        // four blank fields, so that the tick lands one column after the background.
        if (!tail) line += "\t        \t        \t        \t        ";
        line += '\t';
        line += Fmt_I((1 - p) * tick, 8);
        line += "\t(";
        line += Fmt_I(h, 3) + Fmt_I(k, 3) + Fmt_I(l, 3);
        line += ")\t";
        line += Fmt_I(job.work.refl.IHKL(std::size_t(j - 1), std::size_t(n - 1)), 3);
        line += Fmt_I(s, 3);
    };
    if (!combined) {
        for (int i = 1; i <= npts; ++i) {
            line.clear();
            point(i);
            out << line << '\n';
        }
        for (int j = 1; j <= nr; ++j) {
            line.clear();
            reflection(j, false);
            out << line << '\n';
        }
    } else {
        // Pairing is by row number alone: reflection j stands beside point j whatever their
        // positions. Points left over follow on their own.
        const int m = std::min(npts, nr);
        for (int j = 1; j <= m; ++j) {
            line.clear();
            point(j);
            reflection(j, true);
            out << line << '\n';
        }
        for (int i = m + 1; i <= npts; ++i) {
            line.clear();
            point(i);
            out << line << '\n';
        }
    }
}

}  // namespace Korvel

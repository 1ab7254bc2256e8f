// The reflections reaching each point of a pattern, packed into KR.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "cycle/cw_general.hpp"
#include "cycle/cycle.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "state/cycle_access.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Point index of x: by the step, or by bisection in the abscissae.
int Point_Of(const Job_State& job, int n, const float* txv, int npts, float x) {
    // With a constant step the index is arithmetic: adding 1.5 and truncating gives the nearest
    // point, counted from 1. For Thmin 10, Step 0.02 and x 10.044, v is 2.2 + 1.5 = 3.7, so point
    // 3, which lies at 10.04. The clamp comes before the conversion because a double too large for
    // an int has no defined result.
    const Pattern_Entry& pf = Pattern(job, n);
    if (Const_Step(job, n) && pf.Step != 0.0f) {
        const double v = (double(x) - pf.Thmin) / pf.Step + 1.5;
        // Far outside the pattern the index only needs to stay outside it.
        return int(std::clamp(v, -1.0, double(npts) + 2.0));
    }
    return LTCX_Math_General::Locate_R(std::span<const float>(txv, std::size_t(npts)), npts, x);
}

// Each name is ten characters wide, the blank default included, so the listing's columns stay
// aligned.
std::string Axis_Name(int uni) {
    switch (uni) {
        case 0: return "  2theta  ";
        case 1: return " T.O.F. us";
        case 2: return "Energy Kev";
        case 3: return "  Q-value ";
        case 4: return "  S-value ";
        default: return "          ";
    }
}

}  // namespace

// Sorting must come first, since the later steps identify a reflection by its place j in the
// sorted list. Each j is turned into a range of points, the ranges are reduced to a first and last
// j per point, excluded regions overwrite those, and the pairs are packed into KR before the
// checks on overlap and parameter use.
void ORDER_REFLECTIONS(Job_State& job, int n, int npts_in) {
    const Pattern_Entry& pf = Pattern(job, n);
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const int maxr = job.dims.MaxREFLX;
    Reflection_Arrays& ra = job.work.refl;
    const std::size_t R = ra.MLT.extent[0];
    const int npts = std::clamp(npts_in, 0, int(job.work.point.KR.extent[0]));
    int d = 0;
    // d counts the reflections of all phases together; the clamp to R keeps every later j inside
    // the reflection arrays.
    for (int k = 1; k <= nph; ++k) d += job.data.NREF(k, n);
    d = std::clamp(d, 0, int(R));
    WRITE_MESSAGE_VALUES(job, " Ordering reflections contributing to each point for pattern:", n, 0.0f, 1);
    if (nph > 1) SORT_REFLECTIONS(job, n, maxr, 1000);
    std::vector<int> first(static_cast<std::size_t>(npts), 0), last(first);
    // from and to hold inclusive point numbers counted from 1. next has one entry more than there
    // are points, as an end mark for the search in paint.
    std::vector<int> from(static_cast<std::size_t>(d)), to(from), next(static_cast<std::size_t>(npts) + 1);
    const float* const txv = Column(job.work.point.TXV, n);
    // Indices count from 1 and run column-major with six columns per pattern: with R = 1000,
    // reflection 3, column 2 of pattern 1 is element 2 + 1000 = 1002.
    const auto refs = [&](int j, int c) { return ra.REFS.data[std::size_t(j - 1) + R * (std::size_t(c - 1) + 6 * std::size_t(n - 1))]; };
    const auto at = [&](const auto& arr, int j) { return arr.data[std::size_t(j - 1) + R * std::size_t(n - 1)]; };
    std::ostream& listing = job.run.Out(7);

    // Listed after the sort, so No. is the same number that K11 and K21 show for the points.
    if (pf.Ls3 != 0 && d > 0) {
        for (int j = 1; j <= d; ++j) {
            const Reflection_Identity id = Unpack_IREFS(at(ra.IREFS, j));
            // The clamped phase is only for indexing; the line prints the phase as unpacked.
            const int ph = std::clamp(id.phase, 1, NPHT);
            const bool vk = job.phase.phase[std::size_t(ph - 1)].Nvk > 0;
            if ((j - 1) % 100 == 0)
                listing << (vk ? "   No.  Code       H   K   L  IVK   Phase      Hw           2THETA/TOF    jLpAbs  "
                                 "d-spacing   tof_alfa  tof_beta"
                               : "   No.  Code       H   K   L  Phase      Hw           2THETA/TOF    jLpAbs  "
                                 "d-spacing   tof_alfa  tof_beta")
                        << "\n\n";
            std::string line = " " + Fmt_I(j, 6) + Fmt_I(id.code, 6) + "   " + Fmt_I(id.h, 4) + Fmt_I(id.k, 4) +
                               Fmt_I(id.l, 4);
            line += vk ? Fmt_I(at(ra.IHKL, j), 4) + Fmt_I(id.phase, 8) : Fmt_I(id.phase, 6);
            // The set-up leaves sin^2(theta) in column 4 of a 2theta pattern
            // until the first widths pass: the d-spacing column takes d from
            // the phase's metric.
            const float q = Reflection_Vector(job, ph, n, j, {id.h, id.k, id.l}).Q;
            // Q is 1/d^2, so q = 0.25 prints 2.000. Where q is not positive the stored column 4 is
            // printed instead.
            for (int c = 1; c <= 6; ++c)
                line += Fmt_F(c == 4 && q > 0.0f ? 1.0f / std::sqrt(q) : refs(j, c), 12, 3);
            listing << line << '\n';
        }
    }

    // The range of each reflection.
    const float zero = Global(job, Global_Slot::Zero, n);
    // The rules of each phase's code, looked up once for all its reflections.
    std::array<const Profile_Code*, NPHT> phase_codes{};
    // Filled up to NPHT and not just nph, because the phase looked up below is clamped to NPHT and
    // must always find a pointer.
    for (int k = 1; k <= NPHT; ++k) phase_codes[std::size_t(k - 1)] = &Profile_Of(job.phase.In_Pattern(k, n).Npr);
    for (int j = 1; j <= d; ++j) {
        const int ph = std::clamp(Unpack_IREFS(at(ra.IREFS, j)).phase, 1, NPHT);
        const Profile_Code& code = *phase_codes[std::size_t(ph - 1)];
        const float H = refs(j, 1), P = refs(j, 2);
        // L and Rr are the reaches below and above the peak, in multiples of its width: Wdt 8 and
        // H 0.1 give 0.8 on each side. A split profile takes its upper reach from HALFL.
        float L = pf.Wdt * H, Rr = pf.Wdt * H, shift = 0.0f;
        if (code.width == Width_Rule::Split) Rr = pf.Wdt * at(ra.HALFL, j);
        switch (pf.Uni) {
            case 0:
                // Where the profile places the peak (its displacement term
                // in cos 2theta in Debye-Scherrer geometry): a range centred
                // elsewhere cut one tail of the peak.
                shift = Peak_Position(job, ph, n, P) - P;
                break;
            case 1:
                // Each side gets an extra reach inversely proportional to its own column, 5 below
                // and 6 above. With Wdt 10, H 5 and column 5 at 0.5, L is 10 * (5 + 2.77), about
                // 77.7. Both columns must be nonzero for these codes.
                if (code.rise_decay != Rise_Decay::None) {
                    L = pf.Wdt * (H + 1.3862944f / refs(j, 5));
                    Rr = pf.Wdt * (H + 1.3862944f / refs(j, 6));
                }
                shift = zero + job.irf.pattern[std::size_t(n - 1)].Zero_i + pf.Dtt2_Eff * refs(j, 4) * refs(j, 4);
                break;
            // Column 4 enters as an inverse square here, so it must be nonzero; the remaining
            // units keep P unshifted.
            case 2: shift = zero + pf.Dtt2_Eff / (refs(j, 4) * refs(j, 4)); break;
            default: break;
        }
        const float xlo = P - L + shift, xhi = P + Rr + shift;
        // The start is held within 1 .. npts, but the end is limited only from above. With a
        // constant step, a reflection far below the pattern gets from = 1 and to = -1, an empty
        // range that paints nothing.
        from[std::size_t(j - 1)] = std::min(npts, std::max(1, Point_Of(job, n, txv, npts, xlo)));
        to[std::size_t(j - 1)] = std::min(npts, Point_Of(job, n, txv, npts, xhi));
    }
    // Each point's first and last reflection: the lowest and the highest
    // number whose range covers it. The ranges are painted lowest first
    // (then highest first), each point once: the broad peaks of a long
    // pattern cover a thousand points each.
    auto paint = [&](std::vector<int>& into, int j0, int j1, int step) {
        // next[i] == i marks an unpainted point; a painted one links onward, so later ranges jump
        // over it. Entry npts is never painted, since hi is at most npts, and so every search
        // ends.
        std::iota(next.begin(), next.end(), 0);
        auto find = [&](int i) {   // the first unpainted point at or after i (path halving)
            while (next[std::size_t(i)] != i) i = next[std::size_t(i)] = next[std::size_t(next[std::size_t(i)])];
            return i;
        };
        for (int j = j0; j != j1; j += step) {
            // The inclusive end counted from 1 serves as the exclusive end counted from 0.
            const int hi = to[std::size_t(j - 1)];
            for (int i = find(from[std::size_t(j - 1)] - 1); i < hi; i = find(i + 1)) {
                into[std::size_t(i)] = j;
                next[std::size_t(i)] = i + 1;
            }
        }
    };
    if (d > 0 && npts > 0) {
        // If reflection 1 covers points 1 to 4 and reflection 2 points 3 to 6, the ascending pass
        // gives first = 1 1 1 1 2 2 and the descending pass last = 1 1 2 2 2 2. Points 3 and 4
        // then have both.
        paint(first, 1, d + 1, 1);
        paint(last, d, 0, -1);
    }
    // Excluded regions win over the reflections.
    for (int r = 0; r < std::clamp(pf.Nex, 0, IEXCL); ++r) {
        const float xs = pf.Exc_Low[std::size_t(r)], xe = pf.Exc_High[std::size_t(r)];
        if (pf.Thmin >= xe) continue;
        // These two ints hide the vectors of the same names inside the loop.
        const int to = std::min(npts, Point_Of(job, n, txv, npts, xe));
        const int from = std::max(1, Point_Of(job, n, txv, npts, xs));
        for (int i = from; i <= to; ++i) {
            // The pair 0, 1 differs from the 0, 0 of a point that no reflection reaches.
            first[std::size_t(i - 1)] = 0;
            last[std::size_t(i - 1)] = 1;
        }
        // Once a region reaches the last point, those after it are not applied, so the regions
        // need to be in ascending order.
        if (to == npts) break;
    }
    // Only the first point starting beyond reflection 1 is changed: 0 0 3 3 4 becomes 0 0 1 3 4.
    // The overlap check and j0 below see the widened span.
    for (int i = 0; i < npts; ++i)
        if (first[std::size_t(i)] > 1) {
            first[std::size_t(i)] = 1;
            break;
        }
    std::int64_t* const KR = Column(job.work.point.KR, n);
    for (int i = 0; i < npts; ++i) KR[i] = Pack_KR(first[std::size_t(i)], last[std::size_t(i)], maxr);

    if (pf.Ls2 == 1) {
        const std::string axis = Axis_Name(pf.Uni);
        if (Const_Step(job, n))
            listing << "\n Pattern from " << Fmt_F(pf.Thmin, 15, 6) << " to" << Fmt_F(pf.Thmax, 15, 6)
                    << " in steps of " << Fmt_F(pf.Step, 11, 6) << " " << axis << '\n';
        else
            listing << "\nPattern from " << Fmt_F(pf.Thmin, 15, 6) << " to " << Fmt_F(pf.Thmax, 15, 6) << " in"
                    << " " << axis << '\n';
        listing << "   " << axis << "       Ytotal         Backg" << "         Ynet      Variance    K11    K21\n";
        const float* const Y = Column(job.work.point.Y, n);
        const float* const VAR = Column(job.work.point.VAR, n);
        for (int i = 1; i <= npts; ++i) {
            const float b = BACKGROUND_AT_POINT(job, i, n);
            listing << " " << Fmt_F(txv[i - 1], 12, 3) << Fmt_F(Y[i - 1], 14, 2) << Fmt_F(b, 14, 2)
                    << Fmt_F(Y[i - 1] - b, 14, 2) << Fmt_F(VAR[i - 1], 12, 3) << Fmt_I(first[std::size_t(i - 1)], 7)
                    << Fmt_I(last[std::size_t(i - 1)], 7) << '\n';
        }
    }

    const int maxo = job.dims.MaxOVERL;
    for (int i = 1; i <= npts; ++i) {
        // This is a difference of numbers, not a count of covering reflections: first 3 and last
        // 10 give 7, even if some in between do not reach the point. Unreached points give 0 and
        // excluded ones 1.
        const int over = last[std::size_t(i - 1)] - first[std::size_t(i - 1)];
        if (over <= maxo) continue;
        WRITE_MESSAGE(job, " Excessive peak overlap! (see *.OUT)");
        listing << " => Excessive peak overlap for pattern " << Fmt_I(n, 3) << '\n'
                << "    at the " << Fmt_I(i, 5) << "th step there are " << Fmt_I(over, 5) << " reflections\n"
                << " => Solutions: \n"
                << "    Decrease the value of *WDT* which is now " << Fmt_F(pf.Wdt, 8, 3) << '\n'
                << "    Perhaps the FWHM parameters give too broad peaks\n"
                << "    Change the starting values of FWHM parameters!\n"
                << "    The maximun allowed number of reflections contributing\n"
                << "    to a single point is: " << Fmt_I(maxo, 6) << '\n';
        WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxOVERL);
        STOP_WARNING(job, " Excessive peak overlap", true);
    }
    // covered becomes the number of the first point whose packed value is neither 0 nor maxr, and
    // stays 0 if there is none.
    int covered = 0;
    for (int i = 1; i <= npts && covered == 0; ++i)
        if (KR[i - 1] != 0 && KR[i - 1] != maxr) covered = i;
    if (covered == 0) STOP_WARNING(job, " NO REFLECTIONS FOUND -> Check your input data", true);
    const int j0 = first[std::size_t(covered - 1)];
    // j0 >= 1 is tested first because refs(0, 2) would index before the column. With AsyLim 30, a
    // first reflection at 35 is rejected and one at 25 passes, provided Asym1 of phase 1 has a
    // parameter number.
    if (j0 >= 1 && refs(j0, 2) >= pf.AsyLim && Phase_Param_Number(job, 1, Phase_Slot::Asym1, n) != 0 &&
        pf.Uni == 0) {
        listing << " => Asymmetry parameters usage invalid !!\n";
        WRITE_MESSAGE(job, " Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
        STOP_WARNING(job, " Asymmetry parameters usage invalid !!", true);
    }
    for (int k = 1; k <= nph; ++k) {
        // A phase is rejected only when Or2 has a parameter number while both values are
        // practically zero; Or1 = 1 with Or2 = 0 passes.
        if (std::fabs(Phase_Param(job, k, Phase_Slot::Or1, n)) <= 1.0e-7f &&
            std::fabs(Phase_Param(job, k, Phase_Slot::Or2, n)) <= 1.0e-7f &&
            Phase_Param_Number(job, k, Phase_Slot::Or2, n) != 0) {
            listing << " => Preferred orientation usage invalid !!\n";
            WRITE_MESSAGE(job, " Preferred orientation usage invalid !!");
            STOP_WARNING(job, " Preferred orientation usage invalid !!", true);
        }
    }
}

}  // namespace Korvel

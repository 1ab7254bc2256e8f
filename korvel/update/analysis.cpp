// The analysis of the refinement: reflection pass, parameter classes, the
// simulated Poisson pattern and the block of the summary file.
#include "update/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/random_deviates.hpp"
#include "math/sorting.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;

// Factor from degrees to radians; positions and Bragg angles in this code are kept in degrees
// until a sine or cosine is taken.
constexpr float Deg = 0.017453292f;

// Bounded to 0..NPHT, so the phase loops and the vectors sized by it stay inside tables
// dimensioned for NPHT phases.
int Nph_Of(const Job_State& job) { return std::clamp(job.kvc.Nph, 0, NPHT); }

// The point of a position: by the constant step, else by bisection in TXV;
// kept within 1..npts.
int Point_Of(const Job_State& job, int pattern, float x) {
    // pattern counts from 1 throughout, hence the pattern - 1 in each table access.
    const Setup_Pattern& sp = job.setup.pattern[std::size_t(pattern - 1)];
    const Pattern_Points& pts = job.profile_agreement.points[std::size_t(pattern - 1)];
    const int npts = sp.NPTS;
    int j;
    if (sp.CONST_STEP == 1 && pts.Step_X != 0.0f) {
        // The 1.5 is 1 for counting points from 1 plus 0.5 so that the truncation to int rounds to
        // the nearest point. With First_X 10, Step_X 0.5 and x 11.2, v is 2.4 + 1.5 = 3.9 and the
        // point is 3, which lies at 11.0.
        const double v = (double(x) - pts.First_X) / pts.Step_X + 1.5;
        // Converting a double outside the range of int is undefined, so v is first limited to
        // +-1e9 and a non-finite v gives 0. This does not bound j by the pattern: a position
        // before the first point can give 0 or less, and a caller that indexes with the result has
        // to clamp it, as the reflection pass does.
        j = std::isfinite(v) ? int(std::clamp(v, -1.0e9, 1.0e9)) : 0;
    } else {
        // TXV holds one column per pattern, so the column starts at (pattern - 1) times the first
        // extent; the search sees just the first npts values of it.
        const auto& txv = job.work.point.TXV;
        const float* col = txv.data.data() + std::size_t(pattern - 1) * txv.extent[0];
        j = LTCX_Math_General::Locate_R(std::span<const float>(col, std::size_t(npts)), npts, x);
    }
    return j;
}

// The shift parameters of one pattern, gathered once so that the inner loop over neighbours does
// not go back to the parameter tables. The three arrays hold the extra shifts of each phase,
// indexed by phase - 1.
struct Shift_Terms {
    int uni = 0;
    bool debye = false;
    float zero = 0, sycos = 0, sysin = 0, dtt2 = 0, zero_i = 0;
    std::array<float, NPHT> ph_zero{}, ph_sycos{}, ph_sysin{};
};

// Copies the pattern's zero, its sample shifts and those of all NPHT phase slots. It is a
// snapshot: a later change of the parameters in job is not seen by a pass that already holds it.
Shift_Terms Shifts_Of(const Job_State& job, int pattern) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(pattern - 1)];
    Shift_Terms t;
    t.uni = pf.Uni;
    t.debye = pf.Debye_Scherrer;
    t.zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, pattern)];
    t.sycos = job.globals.value[Pattern_Globals::Index(Global_Slot::SyCos, pattern)];
    t.sysin = job.globals.value[Pattern_Globals::Index(Global_Slot::SySin, pattern)];
    t.dtt2 = pf.Dtt2_Eff;
    t.zero_i = job.irf.pattern[std::size_t(pattern - 1)].Zero_i;
    for (int i = 1; i <= NPHT; ++i) {
        t.ph_zero[std::size_t(i - 1)] =
            job.phase_params.value[Phase_Params::Index(i, Phase_Slot::Ph_Zero, pattern)];
        t.ph_sycos[std::size_t(i - 1)] =
            job.phase_params.value[Phase_Params::Index(i, Phase_Slot::Ph_SyCos, pattern)];
        t.ph_sysin[std::size_t(i - 1)] =
            job.phase_params.value[Phase_Params::Index(i, Phase_Slot::Ph_SySin, pattern)];
    }
    return t;
}

// The reflection's position with the zero and the sample shifts of its phase.
float Shifted(const Shift_Terms& t, float pos, float d, int phase) {
    float s;
    // Uni 1 and 2 use a shift that depends on d and ignore both the phase terms and the sine and
    // cosine terms; those enter in the remaining case, where pos is an angle. The zero is added in
    // all three cases.
    if (t.uni == 1) {
        s = t.dtt2 * d * d + t.zero_i;
    } else if (t.uni == 2) {
        // A reflection with d = 0 gets no d-dependent shift, which avoids a division by zero.
        s = d != 0.0f ? t.dtt2 / (d * d) : 0.0f;
    } else {
        // The clamp keeps the index inside the arrays for a phase number outside 1..NPHT; such a
        // phase borrows the shifts of the nearest valid slot.
        const std::size_t i = std::size_t(std::clamp(phase, 1, NPHT) - 1);
        // The cosine term takes the full angle in Debye-Scherrer geometry and half of it
        // otherwise, while the sine term below takes the full angle in both.
        const float arg = t.debye ? pos : pos / 2.0f;
        s = (t.sycos + t.ph_sycos[i]) * std::cos(arg * Deg) + t.ph_zero[i] +
            (t.sysin + t.ph_sysin[i]) * std::sin(pos * Deg);
    }
    return pos + t.zero + s;
}

}  // namespace

// Walks the reflections of the pattern and lets each count for less the more neighbours lie within
// 1, 1/2 and 1/4 of its FWHM. x holds the phase fractions used as weights, so it must be computed
// before the call; counted marks the phases that may report a sharpest reflection. If the
// reflection or point tables are not allocated, the counts come back as zero.
Reflection_Pass EFFECTIVE_REFLECTIONS(const Job_State& job, int pattern, std::span<const float> x,
                                      const std::vector<bool>& counted) {
    const int nph = Nph_Of(job);
    Reflection_Pass out;
    out.Nref_Phase.assign(std::size_t(nph), 0);
    out.Enref_Phase.assign(std::size_t(nph), {0.0f, 0.0f, 0.0f});
    out.minF.assign(std::size_t(nph), 0.0f);
    out.posF.assign(std::size_t(nph), 0.0f);
    out.Has_Sharpest.assign(std::size_t(nph), false);
    // A counted phase starts at a width larger than expected and the others stay at 0, so the test
    // F < minF further down does not pick a reflection of an uncounted phase as long as widths are
    // not negative.
    for (int i = 0; i < nph && i < int(counted.size()); ++i)
        if (counted[std::size_t(i)]) out.minF[std::size_t(i)] = 1000.0f;

    const Pattern_Entry& pf = job.patt.pattern[std::size_t(pattern - 1)];
    const auto& refs = job.work.refl.REFS;
    const auto& irefs = job.work.refl.IREFS;
    const auto& kr = job.work.point.KR;
    if (!refs.allocated || !irefs.allocated || !kr.allocated) return out;
    int nsc = 0;
    // The reflections of the phases that are not excluded are taken as one run of rows starting at
    // 1, so their total is the last row to visit; the next statement limits it to the rows the
    // table has.
    for (int i = 1; i <= nph; ++i)
        if (!job.codes.Phase_Excluded[std::size_t(i - 1)]) nsc += job.data.NREF(i, pattern);
    nsc = std::min<int>(nsc, int(refs.extent[0]));
    const int max_reflx = job.dims.MaxREFLX;
    const int npts = std::min<int>(job.setup.pattern[std::size_t(pattern - 1)].NPTS, int(kr.extent[0]));
    const Shift_Terms t = Shifts_Of(job, pattern);
    // Reflections near an excluded region are dropped too: the region is widened on both sides by
    // this factor times the FWHM of the reflection under test. With margin 2 and F 0.1, a region
    // 20..21 rejects positions from about 19.8 to 21.2.
    const float margin = pf.Wdt * pf.Dum_Factor;
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    const std::size_t n0 = std::size_t(pattern - 1);
    // A phase number without an entry in x weighs 0, so it neither contributes nor reduces the
    // share of others.
    const auto frac = [&](int ph) { return ph >= 1 && ph <= int(x.size()) ? x[std::size_t(ph - 1)] : 0.0f; };
    const auto ident = [&](int r) { return Unpack_IREFS(irefs(std::size_t(r - 1), n0)); };
    // Column 1 of REFS is the unshifted position and column 3 the d value; column 0, read below as
    // F, is the FWHM. Neighbours are compared by shifted positions, because two phases can be
    // shifted by different amounts.
    const auto X = [&](int r, int ph) {
        return Shifted(t, refs(std::size_t(r - 1), 1, n0), refs(std::size_t(r - 1), 3, n0), ph);
    };
    // Half-widths of the neighbour window in units of FWHM. The windows are nested, so the sums
    // for a later level cannot exceed those of an earlier one and Enref grows from index 0 to
    // index 2.
    constexpr std::array<float, 3> level{1.0f, 0.5f, 0.25f};

    for (int r = 1; r <= nsc; ++r) {
        const Reflection_Identity id = ident(r);
        const int i = id.phase;
        const float xr = X(r, i), F = refs(std::size_t(r - 1), 0, n0);
        bool excluded = false;
        const float w = margin * F;
        for (int k = 0; k < nex && !excluded; ++k)
            excluded = IN_WINDOW(xr, pf.Exc_Low[std::size_t(k)] - w, pf.Exc_High[std::size_t(k)] + w);
        // Rows whose code is not 1 are passed over here and again among the neighbours, so they
        // neither count nor take weight from a counted reflection.
        if (excluded || id.code != 1) continue;
        ++out.Nref;
        out.Sum_FWHM += F;
        // rF and rL are row numbers from 1, and rF == 0 means that none has been counted. They
        // follow the order of the table, not a comparison of positions.
        if (out.rF == 0) out.rF = r;
        out.rL = r;
        // This empty range stands if the pattern has no points; the reflection then finds no
        // neighbours and contributes its full fraction.
        std::int64_t first = 1, last = 0;
        if (npts >= 1) {
            const int j = std::clamp(Point_Of(job, pattern, xr), 1, npts);
            // KR packs the first and last reflection reaching a point into one integer, as first +
            // last * MaxREFLX. With MaxREFLX 1000, the code 12007 gives first 7 and last 12. Using
            // the range at the reflection's own point avoids comparing every pair of reflections.
            const std::int64_t code = kr(std::size_t(j - 1), n0);
            first = max_reflx > 0 ? code % max_reflx : 0;
            // A low part of 0 is raised to 1, because the rows are read at n - 1.
            if (first <= 0) first = 1;
            last = max_reflx > 0 ? (code / max_reflx) % max_reflx : 0;
            last = std::min<std::int64_t>(last, max_reflx);
        }
        // Keeps the neighbour loop inside the rows counted above. If first is then larger than
        // last, the loop does not run.
        last = std::min<std::int64_t>(last, nsc);
        // The strict comparison keeps the first of several equally sharp reflections. The position
        // stored is the one from the table, without the shifts.
        if (i >= 1 && i <= nph && F < out.minF[std::size_t(i - 1)]) {
            out.minF[std::size_t(i - 1)] = F;
            out.posF[std::size_t(i - 1)] = refs(std::size_t(r - 1), 1, n0);
            out.Has_Sharpest[std::size_t(i - 1)] = true;
        }
        // A sums the fractions of the neighbours of any phase and B those of the same phase. The
        // reflection itself falls in its own window, so an isolated one has A equal to its own
        // fraction.
        std::array<float, 3> A{}, B{};
        for (std::int64_t n = first; n <= last; ++n) {
            const Reflection_Identity nb = ident(int(n));
            if (nb.code != 1) continue;
            const float xn = X(int(n), nb.phase), xf = frac(nb.phase);
            for (std::size_t p = 0; p < 3; ++p) {
                if (!IN_WINDOW(xn, xr - level[p] * F, xr + level[p] * F)) continue;
                A[p] += xf;
                if (nb.phase == i) B[p] += frac(i);
            }
        }
        const float xi = frac(i);
        for (std::size_t p = 0; p < 3; ++p) {
            // The floor of 1 lets an isolated reflection contribute its whole fraction. With one
            // phase of x = 1, two overlapping reflections have A = 2 and give 0.5 each, together
            // one effective reflection. Two overlapping reflections of phases with x 0.6 and 0.4
            // have A = 1 and give 0.6 and 0.4.
            out.Enref[p] += xi / std::max(A[p], 1.0f);
            if (i >= 1 && i <= nph) out.Enref_Phase[std::size_t(i - 1)][p] += xi / std::max(B[p], 1.0f);
        }
        if (i >= 1 && i <= nph) ++out.Nref_Phase[std::size_t(i - 1)];
    }
    return out;
}

// Sorts the refined parameter numbers 1..npar into classes: 1 global, 2 and 3 profile, 4
// intensity. One number may stand at several places; M is how many, and D is how many of them
// belong to another class than the first one found.
Parameter_Classes PARAMETER_CLASSES(const Job_State& job, int pattern, int npar) {
    const int nph = Nph_Of(job);
    Parameter_Classes c;
    const std::size_t np = std::size_t(std::max(npar, 0));
    c.Class.assign(np, 0);
    c.M.assign(np, 0);
    c.D.assign(np, 0);
    c.Nprof_Phase.assign(std::size_t(nph), 0);
    c.Nint_Phase.assign(std::size_t(nph), 0);
    // One walk over the places in the order of the classification, so the
    // first place of a number gives its class; the places of each class are
    // counted by number for D.
    std::vector<std::array<int, 5>> by_class(np, {0, 0, 0, 0, 0});
    // The phase of the first place of a number. It stays 0 for class 1, which has no phase.
    std::vector<int> phase_of(np, 0);
    std::vector<bool> orientation(np, false);
    // Registers one place. A number outside 1..npar is ignored, which covers places that are not
    // refined. Class, phase and orientation are fixed by the first call for a number; later calls
    // only raise the counts, so the order of the loops below decides the result.
    const auto place = [&](int n, int cls, int ph, bool po) {
        if (n < 1 || n > npar) return;
        const std::size_t k = std::size_t(n - 1);
        if (c.Class[k] == 0) {
            c.Class[k] = cls;
            phase_of[k] = ph;
            orientation[k] = po;
        }
        ++c.M[k];
        ++by_class[k][std::size_t(cls)];
    };
    for (int g = 1; g <= NGL; ++g) place(job.globals.number[Pattern_Globals::Index(g, pattern)], 1, 0, false);
    int atom0 = 0;
    for (int i = 1; i <= nph; ++i) {
        for (int s = 1; s <= MPAR; ++s) {
            // Slots 12 and 13 are the preferred orientation parameters: they sit among the phase
            // parameters but change intensities, so they go to class 4. A number first met in a
            // lower slot keeps class 2 and does not set the orientation flag.
            const bool po = s == 12 || s == 13;
            place(job.phase_params.number[Phase_Params::Index(i, s, pattern)], po ? 4 : 2, i, po);
        }
        const auto& kv = job.codes.Kvec[std::size_t(i - 1)].number;
        // Limited to the vectors the code table has room for; a phase without propagation vectors
        // adds nothing.
        const int nvk = std::min<int>(job.phase.phase[std::size_t(i - 1)].Nvk, int(kv.size()));
        for (int v = 0; v < nvk; ++v)
            for (int comp : kv[std::size_t(v)]) place(comp, 3, i, false);
        // Atoms of all phases form one list, so atom0 carries the number of atoms of the earlier
        // phases. If phase 1 has 3 atoms, those of phase 2 start at 4. It must advance for every
        // phase, also when the list is cut at NATS.
        const int nat = job.phase.phase[std::size_t(i - 1)].Nat;
        for (int a = atom0 + 1; a <= std::min(atom0 + nat, NATS); ++a)
            for (int k = 1; k <= NAT_P; ++k) place(job.atoms.number[Atom_Tables::Index(a, k)], 4, i, false);
        atom0 += nat;
    }
    for (std::size_t k = 0; k < np; ++k) {
        const int cls = c.Class[k], ph = phase_of[k];
        // A number found once in class 2 and then twice in class 4 has M = 3 and one place in its
        // own class, so D = 2. A number with no place has class 0 and gives 0 - 0 = 0.
        c.D[k] = c.M[k] - by_class[k][std::size_t(cls)];
        if (cls == 1) ++c.Ng;
        // Classes 2 to 4 are registered with a phase from 1 up, so ph - 1 is a valid index here
        // and below. A number shared by several phases is counted once, in the phase where it was
        // first met.
        if (cls == 2 || cls == 3) {
            ++c.Nprof;
            ++c.Nprof_Phase[std::size_t(ph - 1)];
        }
        if (cls == 4) {
            ++c.Nint;
            ++c.Nint_Phase[std::size_t(ph - 1)];
            if (orientation[k]) c.Preferred_Orientation = true;
        }
    }
    return c;
}

// Draws a simulated count for each accepted point and sums the absolute deviations, which the
// caller turns into an expected Rp. It also sums observed minus calculated over four parts of the
// pattern. KR, VAR and YC are read at the offset worked out from Y, so they must have the same
// column length.
Point_Pass SIMULATED_POINTS(const Job_State& job, int pattern, bool all_points) {
    Point_Pass out;
    const auto& pa = job.work.point;
    if (!pa.Y.allocated) return out;
    const std::size_t col = std::size_t(pattern - 1) * pa.Y.extent[0];
    const int npts = std::min<int>(job.setup.pattern[std::size_t(pattern - 1)].NPTS, int(pa.Y.extent[0]));
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(pattern - 1)];
    // The excluded regions are turned into point numbers once, before the loop. They are used for
    // comparison and not as indices, so a bound outside the pattern does no harm. Unlike in the
    // reflection pass, no margin is added.
    std::array<std::pair<int, int>, IEXCL> region{};
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    for (int k = 0; k < nex; ++k)
        region[std::size_t(k)] = {Point_Of(job, pattern, pf.Exc_Low[std::size_t(k)]),
                                  Point_Of(job, pattern, pf.Exc_High[std::size_t(k)])};
    // Integer division leaves the remainder to the last part: with 10 points q is 2 and the parts
    // are 1-2, 3-4, 5-6 and 7-10.
    const int q = npts / 4;
    const std::int64_t max_reflx = job.dims.MaxREFLX;
    for (int j = 1; j <= npts; ++j) {
        const std::int64_t kr = pa.KR.data[col + std::size_t(j - 1)];
        // Besides points outside the Bragg regions (unless all_points is set), this skips points
        // whose packed KR equals MaxREFLX, that is a low part of 0 and a high part of 1.
        if (kr == max_reflx || !(all_points || Cycle_Access::Bragg_Point(job, pattern, j))) continue;
        bool excluded = false;
        for (int k = 0; k < nex && !excluded; ++k)
            excluded = region[std::size_t(k)].first <= j && j <= region[std::size_t(k)].second;
        if (excluded) continue;
        const float y = pa.Y.data[col + std::size_t(j - 1)], var = pa.VAR.data[col + std::size_t(j - 1)];
        // y / var is the factor that brings a scaled intensity back to counts, for which the
        // variance equals the mean. With y 50 and var 25, f is 2 and the mean 100; a draw of 108
        // is scaled back to 54 and adds 4 to Sdev.
        float f = y / var;
        // Written as !(var > 0) so that a NaN variance is caught as well. Such a point is left out
        // of Sdev and makes no draw, but its difference still enters r below.
        if (!(var > 0.0f) || !std::isfinite(var) || !std::isfinite(f)) {
            ++out.Bad_Variance;
        } else {
            // A ratio that is tiny, zero or negative cannot serve as a scale, so the intensity is
            // taken as counts directly.
            if (f < 1.0e-4f) f = 1.0f;
            const float mean = y * f;
            // No draw is made for a mean of zero or less; the deviation is then the size of y
            // itself, so y = -3 adds 3.
            const int k = mean > 0.0f ? LTCX_Random_Deviates::Poisson_Deviate(mean) : 0;
            out.Sdev += std::abs(double(y) - double(k) / f);
            ++out.Points;
        }
        const double d = double(y) - pa.YC.data[col + std::size_t(j - 1)];
        out.r[j <= q ? 0 : j <= 2 * q ? 1 : j <= 3 * q ? 2 : 3] += d;
    }
    return out;
}

// Chooses the closing messages. G weighs the warnings, while b and a hold the tentative judgement
// for a good and for a poor R-Bragg; they are turned into text at the end, once G is final.
std::vector<std::string> ANALYSIS_VERDICT(float chi2, float rbav, float eclectic, int distinct_kind,
                                          bool preferred_orientation, int job_kind) {
    std::vector<std::string> l;
    // One parameter with correlation of distinct kind is enough for the strongest message. The
    // other warnings add at most 3, since chi2 cannot be both below 0.9 and above 10, so they do
    // not reach 4 without it.
    int G = 4 * distinct_kind, b = 0, a = 0;
    if (chi2 < 0.9f) {
        l.insert(l.end(), {" => WARNING!:", "  Reduced Chi-square  TOO LOW, probably the standard deviations",
                           "  of the data are not correct and/or you are using an excessive", "  number of parameters"});
        ++G;
    }
    if (preferred_orientation && std::abs(job_kind) == 1) {
        l.insert(l.end(), {" => WARNING!:", "  Are you really dealing with a preferred orientation problem?"});
        ++G;
    }
    if (chi2 > 10.0f) {
        // A high chi-square with a low R-Bragg is put down to the profile and leaves G unchanged;
        // the hint on the peak shape is added for R-Bragg between 5 and 8.
        if (rbav < 8.0f) {
            l.insert(l.end(), {" => WARNING!:", "  Reduced Chi-square  TOO HIGH, the model is probably good but",
                               "  the residuals are dominated by systematic errors in profile."});
            if (rbav > 5.0f) l.push_back("  Try to improve the peak shape model!");
        } else {
            l.insert(l.end(), {" => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH",
                               "  the model should be improved  "});
            ++G;
        }
    } else if (rbav < 5.0f) {
        // A chi2 of exactly 3 satisfies neither comparison and gets 1, the message that the
        // refinement could still be improved.
        b = chi2 < 3.0f ? 10 : chi2 > 3.0f ? 5 : 1;
    } else if (rbav < 8.0f) {
        b = 1;
    } else if (rbav < 15.0f) {
        a = chi2 < 3.0f ? 5 : 1;
    } else {
        a = 1;
    }
    if (eclectic < 4.0f) {
        l.insert(l.end(), {" => WARNING!:", "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
                           "  your intensity-affecting parameters could be rather inaccurate !"});
        ++G;
    }
    if (G >= 4) {
        l.push_back(" => Please, check carefully what are you doing!");
    } else if (G <= 1) {
        // With G at 2 or 3 no closing line is written, as the warnings above speak for themselves.
        // A single warning also withholds the "very good" line, which needs G == 0, but not the
        // others.
        if (b == 1) l.push_back(" => Your refinement could still be improved!");
        if (b == 5) l.push_back(" => Your refinement seems to be rather good!");
        if (b == 10 && G == 0) l.push_back(" => Your refinement seems to be very good!");
        if (a == 1)
            l.insert(l.end(), {" => Your Chi-square is NOT HIGH but the model could be improved",
                               "    if the statistic is good enough!"});
        if (a == 5)
            l.insert(l.end(), {" => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
                               "    a bad structural model and/or a rather poor statistic"});
    }
    return l;
}

// Gathers the results of the passes above and writes the block, with a keyword copy if asked for.
// It changes job: SUM_IOBS is replaced by phase fractions, and the random generator is seeded
// anew.
void WRITE_ANALYSIS(Job_State& job, int pattern) {
    // The pattern number is used as an index right below, so a number out of range returns before
    // anything is read or written.
    if (pattern < 1 || pattern > job.npatt) return;
    const int nph = Nph_Of(job), npar = job.codes.NUM_LSQ_PARAMS;
    const std::size_t n0 = std::size_t(pattern - 1);
    const Pattern_Entry& pf = job.patt.pattern[n0];
    Output_Tables& o = job.output;
    std::ostream& sum = job.run.Out(8);
    std::ostream& rpa = job.run.Out(2);
    const bool keywords = job.kvc.Rpa > 0;
    const auto idx = [&](int i) { return Output_Tables::Index(i, pattern); };
    // Phases with Irf 4 have no part in the fractions, and their table rows are omitted. shown
    // also drops phases without a contribution to this pattern, although those still enter the
    // sums.
    const auto irf4 = [&](int i) { return job.phase.In_Pattern(i, pattern).Irf == 4; };
    const auto shown = [&](int i) { return !irf4(i) && job.phase.In_Pattern(i, pattern).Contribution != 0; };

    // 1. Phase fractions. No profile phase (or no observed intensity) gives
    // fractions 0 rather than a division by zero.
    std::vector<float> x(std::size_t(nph), 0.0f);
    std::vector<bool> counted(std::size_t(nph), false);
    double T = 0.0;
    for (int i = 1; i <= nph; ++i)
        if (!irf4(i)) {
            counted[std::size_t(i - 1)] = true;
            T += o.SUM_IOBS[idx(i)];
        }
    float RBav = 0.0f, RFav = 0.0f;
    // An infinite or NaN total is refused like a zero one, so that no such value spreads into the
    // fractions.
    const bool fractions = T > 0.0 && std::isfinite(T);
    for (int i = 1; i <= nph; ++i) {
        if (irf4(i)) continue;
        const float xi = fractions ? float(o.SUM_IOBS[idx(i)] / T) : 0.0f;
        // From here on SUM_IOBS holds fractions from 0 to 1 instead of intensities, so code that
        // needs the sums must read them before this call. Phases with Irf 4 keep their old value.
        x[std::size_t(i - 1)] = o.SUM_IOBS[idx(i)] = xi;
        RBav += xi * o.RB[idx(i)];
        RFav += xi * o.RF[idx(i)];
    }

    // 2-4. A fixed seed per pattern: the same job gives the same block.
    const std::array<int, 2> seed{1234, pattern};
    // Seeding must come right before the simulated points: another draw in between would change
    // the expected Rp of the block.
    SET_RANDOM_SEED(job, seed);
    const Point_Pass pts = SIMULATED_POINTS(job, pattern, false);
    const Profile_Agreement& row = job.profile_agreement.row[n0];
    const float Rp = row.Rp_B, cRp = row.Rp_conv_B, DRp = row.SumYobs_B, DcRp = row.SumYnet_B;
    // Sdev is a sum of absolute deviations, so dividing by the summed intensity gives an R-factor
    // in percent: 120 over 4000 is 3.00. The second value uses the same deviations over the net
    // sum.
    const float ExpRp = DRp != 0.0f ? float(100.0 * pts.Sdev / DRp) : 0.0f;
    const float ExpcRp = DcRp != 0.0f ? float(100.0 * pts.Sdev / DcRp) : 0.0f;

    // 5. Reflection pass and parameter classes.
    const Reflection_Pass rp = EFFECTIVE_REFLECTIONS(job, pattern, x, counted);
    // Needs no fractions, but the ratios below combine its counts with the effective reflections
    // of the pass before it.
    const Parameter_Classes pc = PARAMETER_CLASSES(job, pattern, npar);

    // 6. Global derived values.
    const Setup_Pattern& sp = job.setup.pattern[n0];
    const Pattern_Points& pp = job.profile_agreement.points[n0];
    const float FWHMav = rp.Nref > 0 ? rp.Sum_FWHM / float(rp.Nref) : 0.0f;
    // FWHM in units of the step. Without a constant step the mean step is used: 101 points over a
    // span of 10 give 0.1, so a mean FWHM of 0.25 makes 2.5.
    float per_step = 0.0f;
    if (sp.CONST_STEP == 1) {
        per_step = pp.Step_X != 0.0f ? FWHMav / pp.Step_X : 0.0f;
    } else if (sp.NPTS >= 2) {
        const auto& txv = job.work.point.TXV;
        const float* t = txv.data.data() + n0 * txv.extent[0];
        const float span = t[sp.NPTS - 1] - t[0];
        per_step = span != 0.0f ? float(sp.NPTS - 1) * FWHMav / span : 0.0f;
    }
    const float lambda1 = pf.Lambda1, dtt1 = pf.Dtt1_Eff;
    // Converts a position to s = 1/d by the relation for the pattern's Uni. In the angle case xv
    // is 2theta, so Bragg's law gives s = 2 sin(xv/2) / lambda: 60 degrees at lambda 1.54 gives
    // 0.649, or d = 1.54. A zero divisor gives 0, which the lines below pass on as 0.
    const auto s_of = [&](float xv) {
        if (pf.Uni == 1) return xv != 0.0f ? dtt1 / xv : 0.0f;
        if (pf.Uni == 2) return dtt1 != 0.0f ? xv / dtt1 : 0.0f;
        return lambda1 != 0.0f ? 2.0f * std::sin(xv / 2.0f * Deg) / lambda1 : 0.0f;
    };
    const auto& refs = job.work.refl.REFS;
    // Taken from the table without the shifts. Row 0 means that nothing was counted, and the
    // positions are then not printed.
    const float xF = rp.rF > 0 ? refs(std::size_t(rp.rF - 1), 1, n0) : 0.0f;
    const float xL = rp.rL > 0 ? refs(std::size_t(rp.rL - 1), 1, n0) : 0.0f;
    const float sF = s_of(xF), sL = s_of(xL);
    const float dF = sF != 0.0f ? 1.0f / sF : 0.0f, dL = sL != 0.0f ? 1.0f / sL : 0.0f;
    const float stF = dF != 0.0f ? 0.5f / dF : 0.0f, stL = dL != 0.0f ? 0.5f / dL : 0.0f;
    const float ratio = ExpRp != 0.0f ? Rp / ExpRp : 0.0f;
    // At least 1, so that a refinement without intensity parameters shows the effective number
    // itself rather than dividing by zero.
    const float N = std::max(float(pc.Nint), 1.0f);
    // Level 1/4 counts the fewest neighbours and so yields the largest effective number, hence
    // optimistic; level 1 yields the smallest.
    const float optimistic = rp.Enref[2] / N, pessimistic = rp.Enref[0] / N, eclectic = rp.Enref[1] / N;
    const Agreement_Set& bragg = job.setup.agreement[n0].B;
    const float Chi2 = bragg.Chi2;

    // 14. The block.
    const std::string rule = "       ----------------------------------------------------";
    sum << "\n\n" << rule << '\n'
        << "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # " << Fmt_I(pattern, 2) << "   -\n"
        << rule << "\n\n\n"
        << " => GLOBAL INDICATORS:\n\n"
        << "    The first and last reflections appears at:\n";
    // Without a counted reflection the positions and widths would print as zeros that look like
    // results, so a sentence replaces them.
    if (rp.Nref > 0) {
        sum << "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => " << Fmt_F(xF, 14, 3) << Fmt_F(xL, 14, 3) << '\n'
            << "    s (angstroms-1) => " << Fmt_F(sF, 10, 4) << Fmt_F(sL, 10, 4) << '\n'
            << "    D (angstroms  ) => " << Fmt_F(dF, 10, 4) << Fmt_F(dL, 10, 4) << '\n'
            << "    sin(theta/lamb) => " << Fmt_F(stF, 10, 4) << Fmt_F(stL, 10, 4) << '\n'
            << "    Q (angstroms-1) => " << Fmt_F(12.566371f * stF, 10, 4) << Fmt_F(12.566371f * stL, 10, 4)
            << "\n\n"
            << "    The average FWHM is: " << Fmt_F(FWHMav, 8, 4) << "  Fwhm(av)/step = " << Fmt_F(per_step, 8, 4)
            << '\n';
    } else {
        sum << "    No reflection counted outside the excluded regions: no positions, widths or Q values\n\n";
    }
    const double total = pts.r[0] + pts.r[1] + pts.r[2] + pts.r[3];
    sum << "\n => Sum(Yiobs-Yical): ";
    for (double r : pts.r) sum << Fmt_F(r, 11, 2);
    sum << " <- Four regions\n"
        << "            Total ->  " << Fmt_F(total, 11, 2) << "\n\n";
    if (pts.Bad_Variance > 0)
        sum << "  Points of zero or undefined variance left out of the expected Rp:" << Fmt_I(pts.Bad_Variance, 8)
            << '\n';
    sum << "  Expected Rp (background uncorrected): " << Fmt_F(ExpRp, 8, 2) << " Observed-> " << Fmt_F(Rp, 8, 2) << '\n'
        << "  Expected cRp(background   corrected): " << Fmt_F(ExpcRp, 8, 2) << " Observed-> " << Fmt_F(cRp, 8, 2)
        << '\n';
    if (DRp == 0.0f || DcRp == 0.0f)
        sum << "  (an expected R-factor of 0: the observed sum it is divided by is zero)\n";
    sum << "  -> Ratio Rp/Exp=cRp/cExp: " << Fmt_F(ratio, 8, 2) << '\n'
        << "  Weighted Average Bragg R-factor: " << Fmt_F(RBav, 8, 2) << '\n'
        << "  Weighted Average      RF-factor: " << Fmt_F(RFav, 8, 2) << '\n'
        << "  Reduced Chi-square : " << Fmt_F(Chi2, 8, 2) << "\n\n"
        << " => Total number of \"independent\" reflections: " << Fmt_I(rp.Nref, 6) << '\n'
        << "    Effective number (account for resolution) of reflections: \n"
        << "                      at level p=1.00  :" << Fmt_F(rp.Enref[0], 6, 1) << '\n'
        << "                      at level p=0.50  :" << Fmt_F(rp.Enref[1], 6, 1) << '\n'
        << "                      at level p=0.25  :" << Fmt_F(rp.Enref[2], 6, 1) << "\n\n"
        << "    A reflection contributes as x/(x+nearest), where \"x\"  \n"
        << "    is the fraction of the total area of the current phase and \n"
        << "   \"nearest\" is the number of adjacent reflections verifying the formula:\n\n"
        << "    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM \n\n"
        << "   \"nearest\" is weighted by the corresponding \"x(s)\" \n\n"
        << " =>             Number of global  refined parameters: " << Fmt_I(pc.Ng, 6) << '\n'
        << "                Number of profile refined parameters: " << Fmt_I(pc.Nprof, 6) << '\n'
        << "    Number of intensity-affecting refined parameters: " << Fmt_I(pc.Nint, 6) << '\n'
        << "      (Preferred orientation belongs to this class)   \n"
        << "\n => (Effective Number of reflections)/(Number of intensity parameters)= refni\n"
        << "      Ratio ( Optimistic view,p=0.25): " << Fmt_F(optimistic, 6, 1) << '\n'
        << "      Ratio (Pessimistic view,p=1.00): " << Fmt_F(pessimistic, 6, 1) << '\n'
        << "      Ratio (   Eclectic view,p=0.50): " << Fmt_F(eclectic, 6, 1) << '\n';
    // The SOLV line runs from pessimistic over eclectic to optimistic, which is not the order of
    // the three ratios in the summary.
    if (keywords) {
        rpa << "EXRP " << Fmt_F(ExpRp, 8, 3) << Fmt_F(ratio, 8, 3) << '\n'
            << "REFL " << Fmt_I(rp.Nref, 5) << Fmt_F(rp.Enref[0], 8, 2) << Fmt_F(rp.Enref[1], 8, 2)
            << Fmt_F(rp.Enref[2], 8, 2) << '\n'
            << "REFP " << Fmt_I(pc.Ng, 5) << Fmt_I(pc.Nprof, 5) << Fmt_I(pc.Nint, 5) << '\n'
            << "SOLV " << Fmt_F(pessimistic, 8, 2) << Fmt_F(eclectic, 8, 2) << Fmt_F(optimistic, 8, 2) << '\n';
    }
    if (!fractions) sum << "\n => No profile phase contributes to this pattern: phase fractions set to 0\n";

    // 7. The sharpest reflection of each phase shown.
    sum << "\n => PHASE DEPENDENT INDICATORS:\n\n"
        << " => Positions and FWHM of the sharpest reflection\n"
        << "\n     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)\n\n";
    for (int i = 1; i <= nph; ++i) {
        if (!shown(i)) continue;
        const std::size_t k = std::size_t(i - 1);
        sum << Fmt_I(i, 8);
        // The phase number is already written, so the row has to be finished here before the next
        // phase.
        if (!rp.Has_Sharpest[k]) {
            sum << "  no counted reflection\n";
            continue;
        }
        const float xs = rp.posF[k], F = rp.minF[k];
        sum << Fmt_X(2) << Fmt_F(xs, 9, 2) << Fmt_F(F, 9, 4);
        float Q = 0, DQ = 0, dd = 0;
        if (pf.Uni == 1 || pf.Uni == 2) {
            Q = pf.Uni == 1 ? (xs != 0.0f ? 6.2831853f * dtt1 / xs : 0.0f) : (dtt1 != 0.0f ? 6.2831853f * xs / dtt1 : 0.0f);
            // For Uni 1 and 2, Q is inversely or directly proportional to the position, so in both
            // cases DQ / Q equals F / xs.
            DQ = xs != 0.0f ? F * Q / xs : 0.0f;
            dd = xs != 0.0f ? 100.0f * F / xs : 0.0f;
        } else if (pf.Uni == 0) {
            Q = lambda1 != 0.0f ? 12.566371f * std::sin(xs / 2.0f * Deg) / lambda1 : 0.0f;
            // DQ is the derivative of Q by the position times F. The factor is that of Q times one
            // half, from xs / 2, times Deg.
            DQ = lambda1 != 0.0f ? 0.1096622f * F * std::cos(xs / 2.0f * Deg) / lambda1 : 0.0f;
            dd = Q != 0.0f ? 100.0f * DQ / Q : 0.0f;
        } else {
            // For any other Uni no conversion to Q is defined, so the row ends after the FWHM.
            sum << '\n';
            continue;
        }
        const float V = o.VOL[idx(i)];
        const int M = job.crystal.phase[k].SpG.Num_Ops;
        // The spacing is the inverse of the density of reciprocal lattice points on a shell of
        // radius Q, with M of them taken to coincide. It falls with the square of Q: twice the Q
        // gives a quarter of the step.
        const float delta = V != 0.0f && Q != 0.0f ? 19.739208f * float(M) / (V * Q * Q) : 0.0f;
        sum << Fmt_F(Q, 9, 4) << Fmt_F(DQ, 9, 5) << Fmt_F(delta, 9, 5) << Fmt_F(dd, 7, 3) << '\n';
    }
    sum << "\n   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms\n"
        << " Delta is the expected step between consecutive reflections at Q\n\n"
        << " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)\n"
        << "                                         R:p=1  R:p=1/2  R:p=1/4\n";
    // 8. Per-phase ratios.
    for (int i = 1; i <= nph; ++i) {
        if (!shown(i)) continue;
        const std::size_t k = std::size_t(i - 1);
        // The second line of a phase divides its effective numbers by its own intensity
        // parameters, again with a floor of 1.
        const float n = std::max(float(pc.Nint_Phase[k]), 1.0f);
        sum << Fmt_X(1) << Fmt_I(i, 5) << Fmt_F(100.0f * x[k], 8, 2) << Fmt_I(pc.Nint_Phase[k], 8)
            << Fmt_I(pc.Nprof_Phase[k], 8) << Fmt_I(rp.Nref_Phase[k], 8);
        for (float e : rp.Enref_Phase[k]) sum << Fmt_F(e, 8, 2);
        sum << '\n' << Fmt_X(38);
        for (float e : rp.Enref_Phase[k]) sum << Fmt_F(e / n, 8, 2);
        sum << '\n';
    }
    sum << "  Where:\n"
        << "  %Cont: percentage of the total integrated intensity (100x)\n"
        << " Nintdp: Number of intensity-affecting refined parameters\n"
        << " Nprofp: Number of profile refined parameters\n"
        << "   Nref: Number \"independent\" contributing reflections\n"
        << "  Enref: Effective Number of reflections for each p-value\n"
        << "R:p=1/n: Ratio Enref(Effective)/Nintdp <- \"Solvability Index\" \n\n"
        << "\n => ANALYSIS OF STANDARD DEVIATIONS\n\n";
    // 9. Degrees of freedom and the chi-square of the integrated intensities.
    std::vector<std::array<float, 3>> chi(std::size_t(nph), {0.0f, 0.0f, 0.0f});
    for (int i = 1; i <= nph; ++i) {
        if (irf4(i)) continue;
        const std::size_t k = std::size_t(i - 1);
        std::array<float, 3> dof{};
        for (std::size_t p = 0; p < 3; ++p) {
            // Reflections less parameters, kept at 1 or more. With 40.5 effective reflections and
            // 12 parameters there are 28.5 degrees of freedom, and a CHI2I of 57 gives 2.0.
            dof[p] = std::max(1.0f, rp.Enref_Phase[k][p] - float(pc.Nint_Phase[k]));
            chi[k][p] = o.CHI2I[idx(i)] / dof[p];
        }
        // The test stands after the computation because the SCOR lines further down also print chi
        // for phases that are not shown here.
        if (!shown(i)) continue;
        sum << "    Phase: " << Fmt_I(i, 2) << " Degrees of freedom for p=1, 1/2, 1/4: ";
        for (float d : dof) sum << Fmt_F(d, 8, 2);
        sum << "\n             " << " Chi2 based on integrated intensities: ";
        for (float c : chi[k]) sum << Fmt_F(c, 8, 2);
        sum << '\n';
    }
    // 10. Scott's formula.
    const int K = int((pc.Ng + pc.Nprof - bragg.N) + row.Residual_B);
    std::array<float, 3> scott{};
    for (std::size_t p = 0; p < 3; ++p) {
        // Negative if there are more intensity parameters than effective reflections, which is why
        // the absolute value is taken; exactly 0 gives 0. With K 300, 80 effective reflections and
        // 20 parameters the result is 300/60 + 1 = 6.
        const float den = rp.Enref[p] - float(pc.Nint);
        scott[p] = den != 0.0f ? std::abs(float(K) / den + 1.0f) : 0.0f;
    }
    sum << "             " << " Calculated with Scott'S FORMULA     : ";
    for (float s : scott) sum << Fmt_F(s, 8, 2);
    sum << '\n'
        << "\n => Standard deviations concern the PRECISION of parameters and\n"
        << "    represent ACCURACY only if there is no systematic errors\n"
        << "    A better estimate of the accuracy of structural parameters\n"
        << "    is obtained multiplying sigmas by the parameter SCOR\n";
    // 11. SCOR values; a chi-square of 0 gives 0 rather than a division by zero.
    const auto root = [&](float v) { return Chi2 > 0.0f && v >= 0.0f ? std::sqrt(v / Chi2) : 0.0f; };
    // The square root of the number of steps per FWHM: a width of 4 steps gives 2.
    const float SCORw = per_step > 0.0f ? std::sqrt(per_step) : 0.0f;
    sum << " -> SCOR = " << Fmt_F(row.Scor, 8, 4) << " {serial-correlation correction}\n";
    sum << " -> SCOR = " << Fmt_F(SCORw, 8, 4) << " {Pawley'S FORMULA}\n";
    if (keywords) rpa << "SCOR " << Fmt_F(row.Scor, 10, 4) << '\n';
    sum << " -> Application of modified Scott'S FORMULA\n";
    for (int i = 1; i <= nph; ++i) {
        if (irf4(i)) continue;
        const std::size_t k = std::size_t(i - 1);
        sum << "    SCOR(p=1,1/2,1/4) = ";
        // The square root of the ratio of the integrated-intensity chi-square to that of the
        // profile: 8 against 2 gives 2.
        for (float c : chi[k]) sum << Fmt_F(root(c), 8, 4);
        sum << '\n';
        if (keywords) {
            rpa << "SCOR" << Fmt_I(i, 1) << Fmt_X(2);
            for (float c : chi[k]) rpa << Fmt_F(root(c), 8, 2);
            rpa << '\n';
        }
    }
    sum << "    SCOR(expected Si) = ";
    for (float s : scott) sum << Fmt_F(root(s), 8, 4);
    sum << '\n'
        << "   Warning! Do not take into account Scott'S SCOR\n"
        << "            These indicators are under test....\n"
        << "\n => ANALYSIS OF CORRELATED PARAMETERS \n\n";
    // 12. Correlated parameters.
    int correlated = 0, distinct = 0;
    // A number at more than one place counts as correlated, even if all its places are of one
    // class.
    for (int n = 1; n <= npar; ++n)
        if (pc.M[std::size_t(n - 1)] > 1) {
            sum << "  -> The parameter: " << Fmt_I(n, 4) << " appears" << Fmt_I(pc.M[std::size_t(n - 1)], 4)
                << " times\n";
            ++correlated;
        }
    sum << "  -> The number of correlated parameters is :" << Fmt_I(correlated, 4) << "\n\n";
    // Those whose places mix classes are counted apart, since the verdict gives them four times
    // the weight of another warning.
    for (int n = 1; n <= npar; ++n)
        if (pc.D[std::size_t(n - 1)] > 0) {
            sum << " => WARNING!!!  Parameter: " << Fmt_I(n, 4) << " -> correlation of distinct kind\n";
            ++distinct;
        }
    // 13. The verdict.
    for (const std::string& line : ANALYSIS_VERDICT(Chi2, RBav, eclectic, distinct, pc.Preferred_Orientation, pf.Job))
        sum << line << '\n';
}

}  // namespace Korvel

// The CALCULATION section: run mode, pattern kind and range, least-squares
// and local-optimizer settings, the file-replacement switch.
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;

// Streak tables for n streaks; a later STREAK or EXPSTREAK line replaces them.
void Detail::Size_Streak_Tables(Calc_Settings& c, int n) {
    // Assigning anew drops whatever an earlier line left in the tables. streak_start has one entry
    // more than there are streaks, so that the last streak has a closing entry too.
    c.n_streaks = n;
    c.h_streak.assign(std::size_t(n), 0);
    c.k_streak.assign(std::size_t(n), 0);
    c.l0_streak.assign(std::size_t(n), 0.0f);
    c.l1_streak.assign(std::size_t(n), 0.0f);
    c.dl_streak.assign(std::size_t(n), 0.0);
    c.streak_start.assign(std::size_t(n) + 1, 0);
}

namespace {

// The value after `word` in `text`; `present` says whether the word is there.
template <class T>
bool Value_After(const std::string& text, std::string_view word, T& value, bool& present) {
    // Tells a missing word from a bad value: both return false, but present is true only when the
    // word was found and its value did not read.
    const std::size_t at = text.find(word);
    present = at != std::string::npos;
    return present && Read_List(std::string_view(text).substr(at + word.size()), value);
}

}  // namespace

// Reads keyword lines until the section ends, and the first bad one ends the read with its
// message. The flags note which settings were seen; the test after the loop decides from them
// whether the calculation is fully described.
bool READ_CALCULATION(Strativ_Job& job) {
    Calc_Settings& c = job.calc;
    STACK_INPUT& in = job.input;
    auto& lsq = c.lsq_conditions;
    bool simulation = false, powder = false, sadp = false, streak = false, lma = false;
    bool local = false, acc = false, mxfun = false, eps = false, iout = false;
    bool corrmax = false, maxfun = false, tol = false;
    constexpr double deg2rad = 0.017453292519943295;
    Detail::Section_Reader r(job, S_Calculation);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        const std::string& a = kl.args;
        const std::string& k = kl.keyword;
        if (k == "REPLACE_FILES") {
            c.replace_files = true;
        } else if (k == "SIMULATION") {
            c.opt_mode = Simulation;
            simulation = true;
        } else if (k == "LOCAL_OPTIMIZER") {
            c.opt_mode = Local_Optimizer;
            c.local.method_code = 1;
            if (!Read_List(a, c.local.method)) return r.Fail("ERROR reading optimization method");
            local = true;
        } else if (k == "MXFUN") {
            if (!Read_List(a, c.local.mxfun))
                return r.Fail(
                    "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to "
                    "refine");
            mxfun = true;
        } else if (k == "EPS") {
            if (!Read_List(a, c.local.eps)) return r.Fail("ERROR reading stopping criterion");
            eps = true;
        } else if (k == "IOUT") {
            if (!Read_List(a, c.local.iout))
                return r.Fail("ERROR reading creation of output file instruction");
            iout = true;
        } else if (k == "ACC") {
            if (!Read_List(a, c.local.acc)) return r.Fail("ERROR reading stopping accuracy");
            acc = true;
        } else if (k == "LMA") {
            c.opt_mode = LMA;
            // LMA puts the fit's settings back to their defaults, so CORRMAX, MAXFUN and TOL lines
            // take effect only after it. nprint alone is carried over the reset.
            const int nprint = lsq.nprint;
            lsq = LTCX_Optimization_LSQ::LSQ_Conditions{};
            lsq.corrmax = 50;
            lsq.tol = 0.00001f;
            lsq.nprint = nprint;
        } else if (k == "CORRMAX") {
            if (!Read_List(a, lsq.corrmax)) return r.Fail("ERROR reading corrmax");
            corrmax = true;
        } else if (k == "MAXFUN") {
            if (!Read_List(a, lsq.maxfun)) return r.Fail("ERROR reading maxfun");
            maxfun = true;
        } else if (k == "TOL") {
            if (!Read_List(a, lsq.tol)) return r.Fail("ERROR reading tolerance");
            // A relative change of chi2: beyond 1 every first step converges.
            if (!Detail::Within(lsq.tol, 0.0, 1.0)) return r.Fail("ERROR: the tolerance must lie between 0 and 1");
            tol = true;
        } else if (k == "NPRINT") {
            if (!Read_List(a, lsq.nprint)) return r.Fail("ERROR reading nprint");
            // The least-squares settings count as complete at an NPRINT line that comes after
            // CORRMAX, MAXFUN and TOL.
            if (corrmax && tol && maxfun) lma = true;
        } else if (k == "POWDER") {
            job.extras.powder_line = r.Line();
            // A copy, because the SCALEF part is cut off below before the three range values are
            // read.
            std::string text = a;
            bool present = false;
            // A value that does not read gives way to a default here: one
            // written as a number beyond single precision is refused first.
            if (const std::string_view bad = LTCX_Lines::Unfit_Single(text); !bad.empty())
                return r.Fail("ERROR: " + std::string(bad) + " on the POWDER line is no finite number");
            // Must come before the cut at SCALEF, which would take a BCKG_LEVEL written after it
            // along. Without the word the level keeps its value; the scale factor goes back to 1
            // when its word is missing.
            if (!Value_After(text, "BCKG_LEVEL", in.Bckg_Level, present) && present) {
                in.Bckg_Level = 100.0f;
                r.job.Console() << " => The BCKG_LEVEL value does not read: the level is 100" << r.Where() << '\n';
            }
            if (const std::size_t at = text.find("SCALEF"); at != std::string::npos) {
                if (!Value_After(text, "SCALEF", in.Scale_Factor, present)) {
                    // The default takes its place; the line is named.
                    in.Scale_Factor = 1.0f;
                    r.job.Console() << " => The SCALEF value does not read: the scale factor is 1" << r.Where() << '\n';
                }
                text.erase(at);
            } else {
                in.Scale_Factor = 1.0f;
            }
            c.calc_type = Powder;
            // The zeros matter, since an empty value or a slash leaves its variable as it is: "10
            // 80 /" keeps step 0 and is refused below as a zero increment.
            double t0 = 0, t1 = 0, step = 0;
            if (!Read_List(text, t0, t1, step)) return r.Fail("ERROR reading 2theta ranges");
            if (t0 < 0) return r.Fail_Screen(" => ERROR: 2theta min is negative.");
            if (t0 >= 180) return r.Fail_Screen(" => ERROR: 2theta min exceeds 180 degrees.");
            if (t1 <= 0) return r.Fail_Screen(" => ERROR: Negative (or zero) value for 2theta max.");
            if (t1 > 180) return r.Fail_Screen(" => ERROR: 2theta max exceeds 180 degrees.");
            // 180 is accepted but moved to 179.9999, so that theta stays below 90 degrees, where
            // the tangent is not finite. The comparisons after this line use the moved value.
            if (t1 == 180) t1 = 180.0 - 0.0001;
            if (step <= 0) return r.Fail_Screen(" => ERROR: Negative (or zero) value for 2theta increment.");
            if (t0 >= t1) return r.Fail_Screen(" => ERROR: 2theta min is larger than 2theta max.");
            if (step > t1 - t0)
                return r.Fail_Screen(" => ERROR: 2theta increment is larger than 2theta max - 2theta min.");
            // Both ends are counted: 10 to 80 in steps of 0.02 gives 70 / 0.02 + 1 = 3501. The
            // number is held against Max_Spectrum as a double, before lround and the cast to int,
            // which a tiny step could overflow. Rounding takes up the small error of a step that
            // has no exact binary form.
            const double points = (t1 - t0) / step + 1.0;
            if (points > double(Max_Spectrum))
                return r.Fail("ERROR: the powder pattern would have more than " +
                              std::to_string(Max_Spectrum) + " points");
            c.n_points = int(std::lround(points));
            c.thmin_sp = float(t0), c.thmax_sp = float(t1), c.step_sp = float(step);
            job.Console() << " => 2Theta max, 2Theta min, stepsize:" << Fmt_F(t1, 7, 2) << Fmt_F(t0, 7, 2)
                          << Fmt_F(step, 7, 2) << '\n';
            c.th2_min = t0 * deg2rad;
            c.th2_max = t1 * deg2rad;
            // The step is one of 2theta and d_theta one of theta, hence the half: 0.02 degrees
            // becomes 0.01, or about 0.0001745 radians.
            c.d_theta = step * 0.5 * deg2rad;
            powder = true;
        } else if (k == "SADP") {
            c.calc_type = SADP;
            if (!Read_List(a, c.i_plane, c.l_upper, c.loglin, c.brightness))
                return r.Fail("ERROR reading SADP parameters");
            if (c.i_plane < 1 || c.i_plane > 4)
                return r.Fail_Screen(" => ERROR: Illegal reciprocal plane choice");
            if (c.loglin < 0 || c.loglin > 1)
                return r.Fail_Screen(" => ERROR: Illegal intensity scaling type.");
            // The pattern's 128 steps of l must stand apart in double
            // precision: an upper l of 1E-45 gave a step count beyond an int.
            if (!(c.l_upper >= Min_Sadp_L && c.l_upper <= Max_L))
                return r.Fail("ERROR: the upper l of the selected-area pattern must lie from 0.0001 to 2000");
            // The negated form refuses NaN as well as zero and negative values.
            if (!(c.brightness > 0))
                return r.Fail_Screen(" => ERROR: Illegal value for brightness. Must be positive");
            sadp = true;
        } else if (k == "STREAK") {
            c.calc_type = Streak;
            // The tables need their one entry before the read below, which writes straight into
            // index 0.
            Detail::Size_Streak_Tables(c, 1);
            c.streak_start[0] = 1;
            if (!Read_List(a, c.adapt_quad, c.h_streak[0], c.k_streak[0], c.l0_streak[0], c.l1_streak[0],
                           c.dl_streak[0]))
                return r.Fail("ERROR reading STREAK information");
            if (std::abs(c.h_streak[0]) > Max_Streak_Index || std::abs(c.k_streak[0]) > Max_Streak_Index)
                return r.Fail("ERROR: h and k of the streak must lie within -10000 and 10000");
            if (!Detail::Within(c.l0_streak[0], -Max_L, Max_L) || !Detail::Within(c.l1_streak[0], -Max_L, Max_L))
                return r.Fail("ERROR: the streak must lie within l = -2000 and 2000");
            // Divides before the step is checked: a zero step gives infinity or NaN in floating
            // point, and the tests below refuse it. From l 0 to 2 in steps of 0.01 there are 201
            // points; with l1 equal to l0 there is one, whatever the positive step.
            const double points = (double(c.l1_streak[0]) - double(c.l0_streak[0])) / c.dl_streak[0] + 1.0;
            // A step beyond the streak's length would sample l outside it.
            const double length = double(c.l1_streak[0]) - double(c.l0_streak[0]);
            if (!(c.dl_streak[0] > 0) || !(points >= 1.0) || points > double(Max_Spectrum) ||
                (length > 0 && c.dl_streak[0] > length))
                return r.Fail("ERROR: the streak needs l1 >= l0, a positive step no longer than l1 - l0 and at most " +
                              std::to_string(Max_Spectrum) + " points");
            c.n_points = int(std::lround(points));
            // Points are numbered from 1, so the single streak runs from 1 to n_points.
            c.streak_start[1] = c.n_points;
            streak = true;
        } else if (k == "UNBROADEN") {
            c.unbroaden = true;
        } else if (k == "LOGARITHM") {
            c.logarithm = true;
        } else if (k != "BOXP") {  // the box rule is not used here; the line stays readable
            return r.Unknown(kl);
        }
    }
    // A simulation needs a POWDER or SADP line, the local optimiser all four of its settings, and
    // least squares the lma flag set at NPRINT. A STREAK line is enough by itself, whatever the
    // mode.
    const bool complete =
        (simulation && (powder || sadp)) || (local && acc && mxfun && eps && iout) || lma || streak;
    if (!complete) return r.Fail("ERROR:  calculation parameters missing!");
    return true;
}

}  // namespace Strativ

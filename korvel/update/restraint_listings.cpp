// The restraint listings after a cycle: the distance and angle restraints of
// a phase, and the general linear restraints, each with its observed and
// calculated value and the sums that weigh them against the profile.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>

#include "cycle/cycle.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "update/update.hpp"

namespace Korvel {

// A value wider than its field takes the columns it needs, never asterisks.
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// a / b, or 0 when b is 0; `why` then gets the line saying so.
double Ratio(double a, double b, const std::string& what, std::string& why) {
    if (b != 0.0 && std::isfinite(b)) return a / b;
    why += "    (" + what + " is 0: the ratio is listed as 0)\n";
    return 0.0;
}

struct Kind_Block {
    const char* heading;
    const char* sums;    // " => Restraints(dist):"
    const char* q;       // "         Sum{W(Dobs-Dcal)**2}/"
    const char* sm;      // "    SM= Chi2*Sum{W(Dobs-Dcal)**2} ="
    const char* s2;
    const char* rms;
};

constexpr Kind_Block Distance_Block{" => Distance  restraints:      Dobs     Dcalc  diff/sigma",
                                    " => Restraints(dist):",
                                    "         Sum{W(Dobs-Dcal)**2}/",
                                    "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =",
                                    "    S2=      Sum{w(yobs-ycal)**2} =",
                                    "   Rms=Sqrt{Sum[Dobs-Dcal]**2/"};
constexpr Kind_Block Angle_Block{" => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ",
                                 " => Restraints(Angles):",
                                 "         Sum{W(Angobs-Angcal)**2}/",
                                 "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =",
                                 "    S2=      Sum{w(yobs-ycal)**2}     =",
                                 "   Rms=Sqrt{Sum[Angobs-Angcal]**2/"};

std::string Sums_Text(const Kind_Block& b, const Restraint_Sums& s, double chi2, double s2) {
    // Mean is the weighted sum divided by Count, so multiplying by Count brings the sum back
    // before Chi2 scales it. With Count 4, Mean 0.5 and chi2 2, sm is 4; against an s2 of 100 the
    // listed SM/S2 is 0.04.
    const double sm = double(s.Count) * chi2 * double(s.Mean);
    std::string why;
    // When s2 is 0 the ratio lists as 0 and `why` carries the note, which is placed after the S2
    // line it explains. Otherwise `why` stays empty and adds nothing to the block.
    const double ratio = Ratio(sm, s2, "S2", why);
    return "\n" + std::string(b.sums) + "\n" + b.q + Fmt_I(s.Count, 3) + " =" + Fmt_G(s.Mean, 12, 3) + "    " +
           " SM/S2 =" + Fmt_F_Wide(ratio, 12, 5) + "\n" + b.sm + Fmt_G(sm, 12, 3) + "\n" + b.s2 + Fmt_G(s2, 12, 3) + "\n" +
           why + b.rms + Fmt_I(s.Count, 3) + "}=" + Fmt_F_Wide(s.Rms, 10, 4) + "\n";
}

// A single-precision value as the decimal it stands for (its shortest
// round-trip text): 2.015 - 2.0 over 0.01 then lists -1.50000, not the
// -1.50001 of the binary approximations.
double Decimal(float v) {
    // The shortest text of a float fits well within 32 characters. No terminator is written, so
    // the parse below has to stop at r.ptr.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // Starting from v means that a parse that fails leaves the plain widened value instead of an
    // undefined one.
    double d = v;
    std::from_chars(buf, r.ptr, d);
    return d;
}

// (obs - calc) / sigma; a sigma of 0 lists 0 with its reason.
std::string Deviation(float obs, float calc, float sigma, int w, int d, std::string& why) {
    // Both values and the sigma become decimals before the subtraction, because rounding the
    // quotient afterwards would not remove the binary error. For obs 1.54, calc 1.5 and sigma 0.02
    // this lists 2.00000.
    return Fmt_F_Wide(Ratio(Decimal(obs) - Decimal(calc), Decimal(sigma), "sigma", why), w, d);
}

// The calculated values sit in a separate vector that may be shorter than the list of restraints;
// a restraint without an entry lists 0 instead of reading past the end.
float Calc_At(const std::vector<float>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0f; }

}  // namespace

// Each block is built once as a string and then sent to the listing, the summary or both, so the
// two outputs cannot differ. Phases count from 1 and the vectors from 0, hence p - 1; soft and
// soft_calc are matched by that index, and within a phase restraint k is matched with calculated
// value k.
void LIST_RESTRAINTS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph) {
    if (!uc.list_flag && !uc.summary_flag) return;
    const int p = ph.phase;
    const Soft_Constraints& sc = job.closing.soft[std::size_t(p - 1)];
    const Soft_Results& res = job.closing.soft_calc[std::size_t(p - 1)];
    const double chi2 = job.cycle.CHI2, s2 = job.cycle.CHI2_WSUM;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);

    // A phase without distance restraints gets neither heading nor sums. The angle block below is
    // decided on its own, so either can appear without the other.
    if (!sc.Dist.empty()) {
        std::string text = "\n" + std::string(Distance_Block.heading) + "\n\n";
        for (std::size_t k = 0; k < sc.Dist.size(); ++k) {
            const Distance_Constraint& d = sc.Dist[k];
            const float calc = Calc_At(res.Dist_Calc, k);
            // A fresh note for each row keeps the message about a zero sigma directly under the
            // restraint it belongs to.
            std::string why;
            text += "    (" + Fixed_Text(d.Label[0], 6) + " - " + Fixed_Text(d.Label[1], 6) + "):       " +
                    Fmt_F_Wide(d.Dist, 10, 5) + Fmt_F_Wide(calc, 10, 5) + Deviation(d.Dist, calc, d.Sigma, 12, 5, why) + "\n" + why;
        }
        // The sums come ready-made from the results and are not added up from the rows above, so a
        // change to how the rows are printed or rounded does not affect them.
        text += Sums_Text(Distance_Block, res.Dist, chi2, s2);
        if (uc.list_flag) out << text;
        if (uc.summary_flag) sum << text;
    }
    if (!sc.Ang.empty()) {
        std::string text = "\n" + std::string(Angle_Block.heading) + "\n\n";
        for (std::size_t k = 0; k < sc.Ang.size(); ++k) {
            const Angle_Constraint& a = sc.Ang[k];
            const float calc = Calc_At(res.Ang_Calc, k);
            std::string why;
            text += "    (" + Fixed_Text(a.Label[0], 4) + " - " + Fixed_Text(a.Label[1], 4) + " - " +
                    Fixed_Text(a.Label[2], 4) + "):" + Fmt_F_Wide(a.Angle, 10, 2) + Fmt_F_Wide(calc, 10, 2) +
                    Deviation(a.Angle, calc, a.Sigma, 12, 5, why) + "\n" + why;
        }
        text += Sums_Text(Angle_Block, res.Ang, chi2, s2);
        if (uc.list_flag) out << text;
        if (uc.summary_flag) sum << text;
    }
}

namespace {

// The observed value is passed in and not read from lr.Value, because that field may hold a
// reference to another value, which the caller has already resolved.
std::string Linear_Equation_Line(int i, const Linear_Restraint& lr, float obs) {
    std::string line = "    - Equation#" + Fmt_I(i, 2) + " -> ";
    // The term count is clamped to the size of the coefficient and term arrays; a negative count
    // gives an equation with only its result.
    const int nt = std::clamp(lr.N, 0, Max_Restraint_Terms);
    for (int k = 0; k < nt; ++k)
        line += Fmt_F_Wide(lr.Coeff[std::size_t(k)], 10, 5) + "*" + Fmt_F_Wide(lr.Term[std::size_t(k)], 10, 5) + "+";
    // The last "+" gives way to the result.
    if (nt > 0) line.pop_back();
    line += " = " + Fmt_F_Wide(lr.Calc, 10, 5) + "        Obs:" + Fmt_F_Wide(obs, 10, 5);
    // The line is cut at 256 characters before trimming, so an equation with many terms can lose
    // its right-hand end, where the calculated and observed values stand.
    return std::string(LTCX_Text::Trimmed(line.substr(0, std::min<std::size_t>(line.size(), 256))));
}

}  // namespace

// The equations with their terms go only to the listing, while the closing sums go to the listing
// and the summary according to their flags.
void UPDATE_LINEAR_RESTRAINTS(Job_State& job, Update_Cycle& uc) {
    // The smaller of the declared count and the stored restraints bounds the loop. The return
    // below also guarantees that the later division by nli never meets 0.
    const int nli = std::min<int>(job.kvc.NLI, int(job.closing.restraints.size()));
    if (nli < 1) return;
    std::ostream& out = job.run.Out(7);
    std::ostream& sum = job.run.Out(8);
    if (uc.list_flag) {
        out << "\n\n ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm\n\n";
        for (int i = 1; i <= nli; ++i) {
            const Linear_Restraint& lr = job.closing.restraints[std::size_t(i - 1)];
            float obs = lr.Value;
            // An observed value above 1.0e6 is not a number to compare with but a reference: the
            // excess over 1.0e6 selects the term whose current value is used. 1000012 asks
            // Linear_Term_Value for 12, while exactly 1.0e6 is still taken literally. Only the
            // local copy changes, so the reference survives for the next cycle.
            if (obs > 1.0e6f) obs = Linear_Term_Value(job, int(std::lround(obs - 1.0e6)));
            std::string why;
            out << "    Indentifier: \"" << LTCX_Text::Trimmed(lr.Id) << "\"    " << Fmt_F_Wide(obs, 10, 5)
                << Fmt_F_Wide(lr.Calc, 10, 5) << Deviation(obs, lr.Calc, lr.Sigma, 12, 5, why) << '\n'
                << why << Linear_Equation_Line(i, lr, obs) << '\n';
            for (int k = 0; k < std::clamp(lr.N, 0, Max_Restraint_Terms); ++k) {
                const int q = lr.Param[std::size_t(k)];
                // Parameter numbers run from 1 to NUM_LSQ_PARAMS; a term whose number falls
                // outside gets a note under its equation, with terms counted from 1.
                if (q < 1 || q > job.codes.NUM_LSQ_PARAMS)
                    out << "      (term " << k + 1 << ": parameter not refined, counted as 0)\n";
            }
        }
    }
    const double chi2 = job.cycle.CHI2, s2 = job.cycle.CHI2_WSUM, lrs = job.closing.Linear_Chi2;
    std::string why;
    // This runs the opposite way to Sums_Text: the stored sum already contains Chi2, so the mean
    // is found by dividing it out. With lrs 12, nli 3 and chi2 2 the mean is 2, and an s2 of 240
    // gives a ratio of 0.05. Both divisions share one `why`, so the Chi2 note comes before the S2
    // note.
    const double q = Ratio(lrs / nli, chi2, "Chi2", why), ratio = Ratio(lrs, s2, "S2", why);
    const std::string text = "\n => Sum Restraints(linear):\n         Sum{W(Vobs-Vcal)**2}/" + Fmt_I(nli, 3) + " =" +
                             Fmt_G(q, 12, 3) + "    " + " LR/S2 =" + Fmt_F_Wide(ratio, 12, 5) +
                             "\n    LR= Chi2*Sum{W(Vobs-Vcal)**2} =" + Fmt_G(lrs, 12, 3) +
                             "\n    S2=      Sum{w(yobs-ycal)**2} =" + Fmt_G(s2, 12, 3) + "\n" + why;
    if (uc.list_flag) out << text;
    if (uc.summary_flag) sum << text;
}

}  // namespace Korvel

// Reliability factors of a pattern after a cycle, from the agreement sums of
// CALC_SCOR, and their listing.
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/listing.hpp"
#include "setup/setup.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// The sums of one point set, as CALC_SCOR left them.
struct Set_Sums {
    // Sums_Of fills these fields by position, so their order is part of its contract: two floats
    // swapped here or there still compile and print under the wrong label. S and Snet hold the
    // weighted sums of squares for the observed and the net intensities, the denominators of Rexp
    // and Re(net); D and T feed Dev*.
    float Rp, Rwp, Rp_net, Rwp_net, SumYdif, SumYobs, SumYcal, S, Residual, SumYnet, Snet, D, T, DW;
};

// Picks the plain members for all points or the _B members for the points with Bragg
// contributions, so the code after it handles both sets alike. A new sum needs a place in Set_Sums
// and in both returns, at the same position.
Set_Sums Sums_Of(const Profile_Agreement& r, bool bragg) {
    if (!bragg)
        return {r.Rp, r.Rwp, r.Rp_conv, r.Rwp_conv, r.SumYdif, r.SumYobs, r.SumYcal, r.SumwYobsSQ,
                r.Residual, r.SumYnet, r.SumwYnetSQ, r.Deviance, r.DevC, r.DW_Stat};
    return {r.Rp_B, r.Rwp_B, r.Rp_conv_B, r.Rwp_conv_B, r.SumYdif_B, r.SumYobs_B, r.SumYcal_B, r.SumwYobsSQ_B,
            r.Residual_B, r.SumYnet_B, r.SumwYnetSQ_B, r.Deviance_B, r.DevC_B, r.DW_Stat_B};
}

// num / den, or 0 (named in `zeroed`) when the denominator is 0. A
// quotient of sums that are not finite numbers stays what it is: a fit gone
// to NaN must not show a Chi2 of 0.00.
float Quotient(float num, float den, const char* name, std::string& zeroed) {
    // A NaN denominator compares unequal to 0 and so takes this branch, which carries the NaN into
    // the result.
    if (den != 0.0f) return num / den;
    // Names collect with one blank between them: after "Rexp" and then "Chi2" the string reads
    // "Rexp Chi2".
    zeroed += zeroed.empty() ? name : std::string(" ") + name;
    return 0.0f;
}

// 100 sqrt(nu / s); 0 when s is not positive (a sum that is not a number
// stays one).
float Expected_R(float nu, float s, const char* name, std::string& zeroed) {
    // NaN > 0 is false, so without the isnan test a NaN sum would fall through and be reported as
    // 0. With nu 400 and s 40000 the result is 100 * sqrt(0.01) = 10.
    if (s > 0.0f || std::isnan(s)) return 100.0f * std::sqrt(nu / s);
    zeroed += zeroed.empty() ? name : std::string(" ") + name;
    return 0.0f;
}

// The share of the refined parameters charged to one pattern. The division is between integers and
// drops the remainder: 25 parameters over 2 patterns count as 12 each. With no patterns the whole
// number is used, which also avoids a division by 0.
int Reduced_Params(const Job_State& job) {
    return job.dims.NumPATT > 0 ? job.codes.NUM_LSQ_PARAMS / job.dims.NumPATT : job.codes.NUM_LSQ_PARAMS;
}

// Turns the sums of one point set into its expected and reduced indices. a.N must already hold the
// number of points, as it is only read here. The order matters: nu feeds everything below, and
// Chi2 needs Rexp. Zeroed is emptied first so that names from an earlier cycle do not pile up.
void Derive(Agreement_Set& a, const Set_Sums& s, int q) {
    a.Zeroed.clear();
    // The absolute value keeps the square roots below defined when parameters outnumber points: N
    // 100 with q 110 gives nu 10. The listing prints the signed N - q, here -10, instead.
    a.nu = float(std::abs(a.N - q));
    a.Rexp = Expected_R(a.nu, s.S, "Rexp", a.Zeroed);
    a.DevStar = Quotient(s.D, s.T + a.nu, "Dev*", a.Zeroed);
    // nu is 0 when the points equal the parameter share, and the first quotient would then divide
    // by 0. With N 98 and q 1, nu is 97 and the value is 2 * (97/97 - 3.0902/10) = 1.38196.
    if (a.nu > 0.0f) {
        a.DWexp = 2.0f * (float(a.N - 1) / a.nu - 3.0902f / std::sqrt(float(a.N + 2)));
    } else {
        a.DWexp = 0.0f;
        a.Zeroed += a.Zeroed.empty() ? "DW-exp" : " DW-exp";
    }
    // Rwp 12 against Rexp 10 gives a ratio of 1.2 and a Chi2 of 1.44. A Rexp that was set to 0
    // makes this denominator 0 too, so both names then appear in Zeroed.
    const float ratio = Quotient(s.Rwp, a.Rexp, "Chi2", a.Zeroed);
    a.Chi2 = ratio * ratio;
    // Distance of Chi2 from 1 in units of sqrt(2 / nu): Chi2 1.44 with nu 200 gives 0.44 * 10 =
    // 4.4. A Chi2 below 1, including one set to 0, gives a negative value.
    a.NSigma = (a.Chi2 - 1.0f) * std::sqrt(a.nu / 2.0f);
}

}  // namespace

// Patterns count from 1 and the tables from 0; a number outside the range is ignored without a
// message. Sets A (all points) and B (Bragg points) are stored in the job, and WRITE_R_FACTORS
// prints them without deriving them again, so this has to run first in each cycle.
void CALC_R_FACTORS(Job_State& job, int pattern) {
    if (pattern < 1 || pattern > job.npatt) return;
    const Profile_Agreement& row = job.profile_agreement.row[std::size_t(pattern - 1)];
    Pattern_Agreement& pa = job.setup.agreement[std::size_t(pattern - 1)];
    const int q = Reduced_Params(job);
    Derive(pa.A, Sums_Of(row, false), q);
    Derive(pa.B, Sums_Of(row, true), q);
}

// Prints the stored indices of both point sets, and forms the GoF-index and the net indices on the
// way. It also changes the job: Re_net of each set is stored here, whatever `out` and `sum` say.
void WRITE_R_FACTORS(Job_State& job, int pattern, bool out, bool sum, int cycle, std::span<const std::string> kinds) {
    if (pattern < 1 || pattern > job.npatt) return;
    std::ostream& lst = Setup_Listing::Out(job);
    std::ostream& smr = Setup_Listing::Sum(job);
    std::ostream& rpa = job.run.Out(2);
    const Profile_Agreement& row = job.profile_agreement.row[std::size_t(pattern - 1)];
    Pattern_Agreement& pa = job.setup.agreement[std::size_t(pattern - 1)];
    const int q = Reduced_Params(job);
    // A `kinds` list shorter than the pattern number is allowed; the pattern is then named "L.S.".
    const std::string kind =
        std::size_t(pattern - 1) < kinds.size() ? kinds[std::size_t(pattern - 1)] : std::string("L.S.");

    // The set with all points comes first. The WRITE_MESSAGE lines and the cycle line are given in
    // that pass only, so they appear once per call.
    for (const bool bragg : {false, true}) {
        Agreement_Set& a = bragg ? pa.B : pa.A;
        const Set_Sums s = Sums_Of(row, bragg);
        const std::string head = bragg ? " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:"
                                       : " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:";
        // Works on a copy: the names added below serve this listing only, and a second call does
        // not find them in the stored set.
        std::string zeroed = a.Zeroed;
        // Unlike Chi2 this divides by the number of points, not by nu: a residual of 450 over 200
        // points gives sqrt(2.25) = 1.5.
        const float gof = a.N > 0 ? std::sqrt(s.Residual / float(a.N)) : 0.0f;
        if (a.N <= 0) zeroed += zeroed.empty() ? "GoF-index" : " GoF-index";
        const std::string r_line = " => R-Factors: " + Fmt_G(s.Rp, 10, 3) + Fmt_G(s.Rwp, 10, 3) + " Chi2:" +
                                   Fmt_G(a.Chi2, 10, 3) + " DW-Stat.:" + Fmt_F(s.DW, 8, 4) + "   Patt#:" +
                                   Fmt_I(pattern, 3);
        const std::string e_line =
            " => Expected :          " + Fmt_G(a.Rexp, 10, 3) + std::string(26, ' ') + Fmt_F(a.DWexp, 8, 4);
        if (out) {
            lst << '\n' << head << Fmt_I(pattern, 3) << "\n\n"
                << r_line << '\n'
                << e_line << '\n'
                << " => Deviance :" << Fmt_G(s.D, 10, 3) << "     Dev*: " << Fmt_G(a.DevStar, 11, 4) << '\n'
                << " => GoF-index:" << Fmt_G(gof, 9, 2) << "     Sqrt(Residual/N)\n";
        }
        if (!bragg) {
            WRITE_MESSAGE(job, r_line);
            WRITE_MESSAGE(job, e_line);
        }
        if (sum) {
            smr << '\n' << head << Fmt_I(pattern, 3) << "\n\n";
            if (!bragg) smr << "  => Cycle:" << LTCX_Format::Fmt_I_Wide(cycle, 3) << " => MaxCycle:"
                                << LTCX_Format::Fmt_I_Wide(job.kvc.NCY, 3) << '\n';
        }
        const std::string npc = " => N-P+C: " + Fmt_I(a.N - q, 5);
        if (out) lst << npc << '\n';
        if (sum) smr << npc << '\n';
        if (out)
            lst << "\n =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition\n "
                << Fmt_G(s.SumYdif, 14, 4) << Fmt_G(s.SumYobs, 14, 4) << Fmt_G(s.SumYcal, 14, 4)
                << Fmt_G(s.S, 14, 4) << Fmt_G(s.Residual, 14, 4) << Fmt_G(job.setup.Condition, 14, 4) << "\n\n";

        std::string net_zeroed;
        // The same nu as for Rexp, but with the weighted sum of the net intensities below it, so
        // Re(net) and Chi2(net) can be set to 0 while Rexp and Chi2 are not. Their names are
        // gathered apart and joined to the others afterwards.
        a.Re_net = Expected_R(a.nu, s.Snet, "Re(net)", net_zeroed);
        const float net_ratio = Quotient(s.Rwp_net, a.Re_net, "Chi2(net)", net_zeroed);
        const float chi2_net = net_ratio * net_ratio;
        if (!net_zeroed.empty()) zeroed += zeroed.empty() ? net_zeroed : " " + net_zeroed;
        if (out) {
            lst << "\n => Conventional Rietveld Rp,Rwp,Re and Chi2: " << Fmt_G(s.Rp_net, 10, 3)
                << Fmt_G(s.Rwp_net, 10, 3) << Fmt_G(a.Re_net, 10, 3) << Fmt_G(chi2_net, 11, 4) << '\n'
                << " => (Values obtained using Ynet, but true sigma(y))\n"
                << " =>  SumYnet, Sum(w Ynet**2): " << Fmt_G(s.SumYnet, 14, 4) << Fmt_G(s.Snet, 14, 4) << "\n\n";
        }
        const std::string net_line = " => Rp:" + Fmt_G(s.Rp_net, 10, 3) + " Rwp:" + Fmt_G(s.Rwp_net, 10, 3) +
                                     " Rexp:" + Fmt_F(a.Re_net, 8, 2);
        if (!bragg) {
            WRITE_MESSAGE_VALUES(job, " Conventional Rietveld R-factors for Pattern:", pattern, 0.0f, 1);
            WRITE_MESSAGE(job, net_line + "                        Chi2:" + Fmt_G(chi2_net, 10, 3));
        }
        // An index that cannot be formed is printed as 0; say which and why.
        const std::string why = " => Set to 0 (zero denominator): " + zeroed;
        if (!zeroed.empty() && out) lst << why << '\n';
        if (sum) {
            if (!zeroed.empty()) smr << why << '\n';
            smr << " =>  R-factors (not corrected for background) for Pattern:" << Fmt_I(pattern, 3) << '\n'
                << " => Rp:" << Fmt_G(s.Rp, 10, 3) << " Rwp:" << Fmt_G(s.Rwp, 10, 3) << " Rexp:"
                << Fmt_F(a.Rexp, 8, 2) << " Chi2:" << Fmt_G(a.Chi2, 10, 3) << "  " << kind << " refinement\n"
                << " => Conventional Rietveld R-factors for Pattern:" << Fmt_I(pattern, 3) << '\n'
                << net_line << " Chi2:" << Fmt_G(chi2_net, 10, 3) << '\n'
                << " => Deviance: " << Fmt_G(s.D, 10, 3) << "     Dev*  : " << Fmt_G(a.DevStar, 11, 4) << '\n'
                << " => DW-Stat.: " << Fmt_F(s.DW, 9, 4) << "     DW-exp: " << Fmt_F(a.DWexp, 10, 4) << '\n';
            // The results file gets three keyed records per point set, with A or B in the key
            // telling the sets apart. They are written only when `sum` is set as well, since this
            // stands inside that branch.
            if (job.kvc.Rpa > 0) {
                const char* key_r = bragg ? "RFBR " : "RFAR ";
                const char* key_c = bragg ? "RFBC " : "RFAC ";
                const char* key_d = bragg ? "DEVB " : "DEVA ";
                rpa << key_r << Fmt_G(s.Rp, 11, 4) << Fmt_G(s.Rwp, 11, 4) << Fmt_G(a.Rexp, 11, 4)
                    << Fmt_G(a.Chi2, 11, 4) << '\n'
                    << key_c << Fmt_G(s.Rp_net, 11, 4) << Fmt_G(s.Rwp_net, 11, 4) << Fmt_G(a.Re_net, 11, 4)
                    << Fmt_G(chi2_net, 11, 4) << Fmt_I(a.N - q, 8) << '\n'
                    << key_d << Fmt_G(s.D, 11, 4) << Fmt_G(a.DevStar, 11, 4) << Fmt_G(s.DW, 11, 4)
                    << Fmt_G(a.DWexp, 11, 4) << '\n';
            }
            const std::string ns = " => N-sigma of the GoF: " + LTCX_Format::Fmt_F_Wide(a.NSigma, 12, 3);
            lst << ns << '\n';
            smr << ns << '\n';
        }
    }
}

}  // namespace Korvel

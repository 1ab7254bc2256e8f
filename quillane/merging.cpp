// Systematic absences and the merging of symmetry-equivalent observations,
// with the detailed listing and the internal agreement factors.
#include <algorithm>
#include <cmath>

#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "math/tolerance_predicates.hpp"
#include "quillane/quillane.hpp"

namespace Quillane {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Put_F_Float;
using LTCX_Format::Put_F_Float_Wide;
using LTCX_Format::Put_I;
using LTCX_Format::Put_X;

namespace {

const std::string Dubious_Mark = " <- Dubious reflection";

// A quadratic form that every point operator keeps (the sum of |h R|^2 over
// the operators): equivalent indices share it, so it sieves the candidates
// before the exact test.
float Invariant(const Vec3<float>& h, const LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    float q = 0;
    // Bounded by both the stated multiplicity and the operators really stored, so no index runs
    // past SymOp; a negative multiplicity counts as zero before the unsigned conversion.
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(g.Multiplicity, 0)), g.SymOp.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& r = g.SymOp[i].Rotation;
        for (int c = 0; c < 3; ++c) {
            // The indices act as a row vector, so the sum runs down the rows of R: this is h R,
            // not R h.
            const float x = h[0] * float(r[0][c]) + h[1] * float(r[1][c]) + h[2] * float(r[2][c]);
            q += x * x;
        }
    }
    return q;
}

Vec3<float> As_Float(const Vec3<int>& h) { return {float(h[0]), float(h[1]), float(h[2])}; }

}  // namespace

// Greedy single pass: each observation not yet grouped and not absent opens a group, later
// equivalents join it, and the group is then averaged and listed. The table must already be in
// ascending Two_Theta, as Order_By_Two_Theta leaves it, because the search for members stops at
// the first observation outside the window.
void Merge_Equivalents(Quillane_State& st) {
    const Reduction_Job& job = st.Job;
    const auto& table = st.Table.Obs;
    const int n = int(table.size());
    std::ostream& out = *st.Out;
    std::ostream& con = *st.Console;
    const bool kmode = job.Kvec_Given;
    const bool sxd = job.Hkl_Type == 7;
    const auto& gk = st.Gk;
    const int nk = kmode ? gk.Num_Arms : 0;
    // Entries are numbered from 1, so 0 can mean "in no group". Absent reflections keep 0 to the
    // end.
    st.Member_Of.assign(std::size_t(n), 0);
    st.Groups.clear();
    // This also clears the twin-domain counters, so anything added to them has to come after the
    // merge.
    st.Stats = Merge_Statistics{};
    st.Stats.N_Read = n;

    if (job.Trans_Given)
        out << "\n    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE\n    "
            << std::string(74, '=') << "\n\n";
    else
        out << "\n    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION\n    "
            << std::string(69, '=') << "\n\n";
    out << (kmode ? "  No      hr      kr      lr     NEqv   Ini   Fin      <Inten>       Sigma      h   k   "
                    "l   iv"
                    "       Numor    2Theta\n"
                  : "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta\n");

    // Sieve values of every observation, computed once.
    std::vector<float> inv(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Vec3<float>& h = table[std::size_t(i)].Hr;
        // Without a propagation vector the sieve works on rounded indices, as the opener's side of
        // the equivalence test does; with one, the fractional part matters and is kept.
        inv[std::size_t(i)] = Invariant(kmode ? h : As_Float(Nearest(h)), st.Spg);
    }
    // Arm of the star on which indices lie: 0 for none; the integer indices.
    auto arm_of = [&](const Vec3<float>& h, Vec3<int>& hi, bool truncate) {
        hi = Nearest(h);
        for (int m = 1; m <= nk; ++m) {
            const Vec3<float>& k = gk.Star_Arms[std::size_t(m - 1)];
            const Vec3<float> d{h[0] - k[0], h[1] - k[1], h[2] - k[2]};
            // An arm matches when h - k is a whole vector, and the first match wins. With k =
            // (0.5, 0, 0), h = (1.5, 0, 2) leaves (1, 0, 2): that arm's number is returned and (1,
            // 0, 2) becomes hi.
            if (LTCX_Math_General::Zbelongv(d)) {
                hi = truncate ? Vec3<int>{int(d[0]), int(d[1]), int(d[2])} : Nearest(d);
                return m;
            }
        }
        return 0;
    };
    std::string line;
    line.reserve(160);
    // Takes the observation number counted from 1 and overwrites the shared line buffer, so no
    // caller may hold a half-built line across it. hi and arm are printed only with a propagation
    // vector.
    auto member_line = [&](int b, const Vec3<int>& hi, int arm) {
        const Observation& o = table[std::size_t(b - 1)];
        line.clear();
        Put_I(line, b, 8);
        if (kmode) {
            for (int c = 0; c < 3; ++c) Put_F_Float(line, o.Hr[std::size_t(c)], 8, 4);
        } else {
            const Vec3<int> r = Nearest(o.Hr);
            for (int c = 0; c < 3; ++c) Put_I(line, r[std::size_t(c)], 4);
        }
        // The blanks stand for the count, first and last columns of the group's summary line, so
        // intensities line up under the mean: 8 + 12 + 18 = 38 characters here against 8 + 12 + 4
        // + 7 + 7 = 38 there.
        Put_X(line, 18);
        Put_F_Float_Wide(line, o.Intensity, 12, 3);
        Put_F_Float_Wide(line, o.Sigma, 12, 3);
        if (kmode) {
            Put_X(line, 3);
            for (int c = 0; c < 3; ++c) Put_I(line, hi[std::size_t(c)], 4);
            Put_I(line, arm, 5);
        }
        Put_I(line, o.Numor, 12);
        Put_F_Float(line, o.Two_Theta, 10, 4);
        line += '\n';
        out << line;
    };

    // Largest Two_Theta distance from the opener of a group. For HKL_TYPE 7 that slot holds
    // sin(theta)/lambda, and the same number applies to it.
    const float window = 0.2f;
    // About sixty progress lines for a large table, one per 100 observations below 6000; the floor
    // also keeps the modulus below from being taken with zero.
    const int step = std::max(n / 60, 100);
    double sum_group_sigma = 0;
    double sum_i = 0, sum_delta = 0, sum_num = 0, sum_den = 0;
    for (int b = 1; b <= n; ++b) {
        if (b % step == 0) con << "=> Reflection:" << Fmt_I(b, 10) << '\n';
        if (st.Member_Of[std::size_t(b - 1)] != 0) continue;
        const Observation& ob = table[std::size_t(b - 1)];
        const Vec3<int> href = Nearest(ob.Hr);
        Vec3<int> hint = href;
        int ivk = 0;
        if (kmode) ivk = arm_of(ob.Hr, hint, gk.K_Is_Minus_K);
        // Whole indices off every arm are nuclear reflections: tested like those without k.
        const bool nuclear = !kmode || (ivk == 0 && LTCX_Math_General::Zbelongv(ob.Hr));
        if (nuclear && LTCX_Reflections_Utilities::Hkl_Absentr(As_Float(href), st.Spg)) {
            // An absent reflection goes to the reject listing only: it opens no group and enters
            // no mean or agreement factor.
            ++st.Stats.N_Rejected;
            line.clear();
            for (int c = 0; c < 3; ++c) Put_I(line, href[std::size_t(c)], 4);
            Put_F_Float_Wide(line, ob.Intensity, 12, 3);
            Put_F_Float_Wide(line, ob.Sigma, 12, 3);
            Put_F_Float(line, ob.Two_Theta, 8, 2);
            Put_F_Float(line, ob.Angle2, 8, 2);
            Put_F_Float(line, ob.Angle3, 8, 2);
            Put_F_Float(line, ob.Angle4, 8, 2);
            Put_I(line, ob.Numor, 12);
            line += '\n';
            *st.Rej << line;
            continue;
        }
        Merged_Reflection g;
        g.First = g.Last = b;
        g.Count = 1;
        g.Ivk = ivk;
        g.H_Int = hint;
        st.Member_Of[std::size_t(b - 1)] = b;
        // s gathers the sum of 1/sigma² over the group, the divisor of all its weights. Sigma must
        // not be zero; Reader::Guards replaces those not above zero before they reach the table.
        // The product is formed in double so that large sigmas do not overflow.
        double s = 1.0 / (double(ob.Sigma) * ob.Sigma);
        member_line(b, hint, ivk);
        const Vec3<float> hb = kmode ? ob.Hr : As_Float(href);
        const float qb = inv[std::size_t(b - 1)];
        // The tolerance grows with the invariant, since its rounding error does too: 0.001 at q =
        // 0, 0.1 at q = 99.
        const float qtol = 1.0e-3f * (1.0f + qb);
        for (int f = b + 1; f <= n; ++f) {
            const Observation& of = table[std::size_t(f - 1)];
            // Leaving the loop, rather than skipping, relies on the ascending order. The distance
            // is measured from the opener and not from the latest member, so a group cannot creep
            // along in angle.
            if (std::abs(ob.Two_Theta - of.Two_Theta) > window) break;
            // an observation already in a group stays there
            if (st.Member_Of[std::size_t(f - 1)] != 0) continue;
            // Single-crystal records carry their own wavelength; equivalents measured more than
            // 0.1 apart in it stay in separate groups.
            if (sxd && std::abs(ob.Lambda - of.Lambda) > 0.1f) continue;
            if (std::abs(inv[std::size_t(f - 1)] - qb) > qtol) continue;
            bool joins = false;
            Vec3<int> fint{};
            int farm = 0;
            if (!kmode) {
                joins = LTCX_Reflections_Utilities::Hkl_Equivr(hb, of.Hr, st.Spg, job.Friedel);
            } else {
                farm = arm_of(of.Hr, fint, false);
                // An observation on an arm joins only a group opened on the same arm, under the
                // group of k. One off all arms joins only a group with Ivk 0, under the full space
                // group.
                if (farm != 0)
                    joins = farm == g.Ivk && LTCX_K_Vectors::Hkl_Equiv_Gk(ob.Hr, of.Hr, gk, job.Friedel);
                else
                    joins = g.Ivk == 0 &&
                            LTCX_Reflections_Utilities::Hkl_Equivr(ob.Hr, of.Hr, st.Spg, job.Friedel);
            }
            if (!joins) continue;
            st.Member_Of[std::size_t(f - 1)] = b;
            ++g.Count;
            // First and Last only bracket the group: observations of other groups may lie between
            // them, so the loops below must check Member_Of.
            g.Last = f;
            s += 1.0 / (double(of.Sigma) * of.Sigma);
            member_line(f, fint, farm);
        }
        // weighted mean, spread and sigmas over the members
        double mean = 0;
        // Each weight is (1/sigma²)/s, so the weights add up to 1. Intensities 100 and 110 with
        // sigmas 1 and 2 give s = 1.25, weights 0.8 and 0.2, and a mean of 102.
        for (int m = g.First; m <= g.Last; ++m)
            if (st.Member_Of[std::size_t(m - 1)] == b) {
                const Observation& o = table[std::size_t(m - 1)];
                mean += (1.0 / (double(o.Sigma) * o.Sigma)) / s * o.Intensity;
            }
        double var = 0, sig2 = 0, sig1 = 0;
        bool dubious = false;
        for (int m = g.First; m <= g.Last; ++m)
            if (st.Member_Of[std::size_t(m - 1)] == b) {
                const Observation& o = table[std::size_t(m - 1)];
                const double w = (1.0 / (double(o.Sigma) * o.Sigma)) / s;
                const double d = mean - o.Intensity;
                // Weighted variance about the mean; this needs the finished mean, hence the second
                // pass. In the example, 0.8 * 4 + 0.2 * 64 = 16.
                var += w * d * d;
                sig2 += double(o.Sigma) * o.Sigma;
                sig1 += o.Sigma;
                // One member further from the mean than the fraction Warn marks the whole group.
                // Two equal-sigma values 100 and 200 deviate by 50/150 = 0.33, above the default
                // 0.25. A zero mean has no relative deviation and is left unmarked.
                if (mean != 0 && std::abs(d) / std::abs(mean) > job.Warn) dubious = true;
                // Lone observations deviate by nothing from their own mean and would only dilute
                // the agreement factors, so they are left out.
                if (g.Count > 1) {
                    sum_i += o.Intensity;
                    ++st.Stats.N_Obs_Equiv;
                    sum_delta += std::abs(d);
                    // Dividing by s makes each group add its variance to sum_num and its weighted
                    // mean square to sum_den: 16 and 10420 in the example, whatever the scale of
                    // its sigmas.
                    const double fw = 1.0 / s;
                    sum_num += fw * d * d / (double(o.Sigma) * o.Sigma);
                    sum_den += fw * double(o.Intensity) * o.Intensity / (double(o.Sigma) * o.Sigma);
                }
            }
        g.Mean = float(mean);
        g.Mark = dubious ? 1 : 0;
        g.Sigma_Exp = float(std::sqrt(var));
        g.Sigma_Stat = float(std::sqrt(sig2) / g.Count);
        // Without the statistics option the larger of the spread and the mean sigma is taken, so a
        // lone observation, whose spread is nil, keeps its own sigma. The example gives max(4,
        // 1.5) = 4, against sqrt(5)/2 = 1.12 from counting statistics.
        g.Sigma = job.Statistics ? g.Sigma_Stat : float(std::max(std::sqrt(var), sig1 / g.Count));
        sum_group_sigma += g.Sigma;
        line.clear();
        if (kmode) {
            line += "   =>";
            for (int c = 0; c < 3; ++c) Put_F_Float(line, ob.Hr[std::size_t(c)], 8, 4);
            Put_I(line, g.Count, 7);
        } else {
            line += "   =>   ";
            for (int c = 0; c < 3; ++c) Put_I(line, href[std::size_t(c)], 4);
            Put_I(line, g.Count, 4);
        }
        Put_I(line, g.First, 7);
        Put_I(line, g.Last, 7);
        Put_F_Float_Wide(line, g.Mean, 12, 3);
        Put_F_Float_Wide(line, g.Sigma, 12, 3);
        if (g.Mark) line += Dubious_Mark;
        line += "\n\n";
        out << line;
        // Groups are stored in the order of their openers, so they too ascend in Two_Theta.
        st.Groups.push_back(g);
    }
    Merge_Statistics& S = st.Stats;
    S.N_Groups = int(st.Groups.size());
    // Sums of F² in any unit; only sums of nothing divide by 1.
    const auto of = [](double sum) { return sum > 0.0 ? sum : 1.0; };
    // If the example pair were the only group, this would be 100 * (2 + 8) / 210 = 4.76 %, and the
    // weighted factor 100 * sqrt(16 / 10420) = 3.92 %.
    S.R_Internal = float(100.0 * sum_delta / of(sum_i));
    S.R_Weighted = float(100.0 * std::sqrt(sum_num / of(sum_den)));
    S.Average_Intensity = S.N_Groups > 0 ? float(sum_i / S.N_Groups) : 0.0f;
    S.Average_Sigma = S.N_Groups > 0 ? float(sum_group_sigma / S.N_Groups) : 0.0f;
}

// Sends the same summary to the listing and the console. It computes no merge figures itself, so
// Merge_Equivalents must have run, and for twins the domain counters must have been filled since.
void Write_Merge_Statistics(Quillane_State& st) {
    const Merge_Statistics& S = st.Stats;
    std::string text =
        "\n => Number of reflections read               : " + Fmt_I(S.N_Read, 10) +
        "\n => Number of valid independent   reflections: " + Fmt_I(S.N_Groups, 10) +
        "\n => Number of obs. with equival.  reflections: " + Fmt_I(S.N_Obs_Equiv, 10) +
        "\n => Number of rejected (absences) reflections: " + Fmt_I(S.N_Rejected, 10) +
        "\n => R-internal for equivalent reflections (%): " + Fmt_F(S.R_Internal, 10, 2) +
        "\n => R-weighted for equivalent reflections (%): " + Fmt_F(S.R_Weighted, 10, 2) +
        "\n => Average Intensity of reflections         : " + LTCX_Format::Fmt_F_Wide(S.Average_Intensity, 10, 2) +
        "\n => Average sigma for equivalent reflections : " + LTCX_Format::Fmt_F_Wide(S.Average_Sigma, 10, 2) + "\n";
    *st.Out << text;
    *st.Console << text;
    if (st.Job.Twin_Given) {
        // With no domain rejected the average is given as 0 instead of dividing by zero.
        const float avg = S.N_Domain_Rejected > 0 ? S.Domain_Rejected_Sum / float(S.N_Domain_Rejected) : 0.0f;
        const std::string a =
            " => Number of domain rejected reflections    : " + Fmt_I(S.N_Domain_Rejected, 10) + "\n";
        const std::string b = " => Average intensity of domain rejected ref.: " + LTCX_Format::Fmt_F_Wide(avg, 10, 2) + "\n";
        *st.Out << a;
        *st.Console << a;
        *st.Out << b;
        *st.Console << b;
    }
}

}  // namespace Quillane

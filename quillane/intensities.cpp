// The integrated-intensity file in its layouts, and the HKLF5 pass-through.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "crystal/reciprocal_asu.hpp"
#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "quillane/quillane.hpp"
#include "math/ascii.hpp"

namespace Quillane {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// The asymmetric unit of reciprocal space holds one of h and -h. Without the
// Friedel law a Friedel mate is no equivalent of its reflection, so the index
// written keeps the hand of h: the unit's index when a rotation of the group
// takes h to it, its opposite otherwise (the two of a Bijvoet pair stay two).
Vec3<int> Written_Index(const Vec3<int>& h, const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg, bool friedel) {
    namespace RU = LTCX_Reflections_Utilities;
    // The representative is unique for a set of equivalents, so merged observations of one
    // reflection are all written under the same index.
    const Vec3<int> a = RU::Get_Hequiv_Asu(h, spg);
    if (friedel) return a;
    // The smaller of the two counts bounds the loop, so a multiplicity above the number of stored
    // operators cannot index past the end of SymOp.
    const int n = std::min<int>(spg.Multiplicity, int(spg.SymOp.size()));
    for (int i = 0; i < n; ++i)
        if (RU::Hr_I(h, spg.SymOp[std::size_t(i)].Rotation) == a) return a;
    // No rotation reached the representative, so h is related to it only through the inversion.
    // The negated index is an equivalent of h itself and keeps its hand.
    return {-a[0], -a[1], -a[2]};
}

std::string Mark_Text(const Merged_Reflection& g) { return g.Mark ? " <- Dubious reflection" : ""; }

// Three columns of width 4, the "3i4" that the format lines announce; a change here must be made
// in those strings too.
std::string I3(const Vec3<int>& h) { return Fmt_I(h[0], 4) + Fmt_I(h[1], 4) + Fmt_I(h[2], 4); }

// Four columns of F8.2 matching the "4f8.2" that ends Record_Format, in the order 2θ, Angle2,
// Angle3, Angle4.
std::string Angles(const Observation& o) {
    return Fmt_F(o.Two_Theta, 8, 2) + Fmt_F(o.Angle2, 8, 2) + Fmt_F(o.Angle3, 8, 2) + Fmt_F(o.Angle4, 8, 2);
}

// The record format with its F² and sigma columns.
std::string Record_Format(std::string_view before, const Value_Field& f) {
    // The caller passes the leading columns with their closing comma. With "3i4," and a descriptor
    // f14.4 the result is "(3i4,2f14.4,i5,4f8.2)". The same Value_Field must then format the
    // numbers, or the head would no longer describe the records.
    return "(" + std::string(before) + "2" + f.Descriptor() + ",i5,4f8.2)";
}

// Writes the three head lines: title, record format, then wavelength and flags. The flags come
// with their own leading blanks since they follow the F9.5 number directly. An SXD file (type 7)
// gets no such head, so callers need not test for it.
void Head(Quillane_State& st, std::string_view format, std::string_view flags) {
    if (st.Job.Hkl_Type == 7) return;
    *st.Int << st.Job.Title << '\n' << format << '\n' << Fmt_F(st.Job.Wavelength, 9, 5) << flags << '\n';
}

// Writes numbers with a format of plain I, F, E, G and X descriptors with
// repeat counts (the SXD record formats), then the text of the last ",a".
struct Simple_Writer {
    // One output column. For 'x' the width is the number of blanks; a repeated number is stored as
    // that many separate items, so Write never has to count.
    struct Item {
        char code;
        int w, d;
    };
    std::vector<Item> items;
    // Turns false as soon as the format cannot be parsed. The items may then be partly filled, so
    // test this before relying on Write.
    bool ok = true;
    // Parses the format once: blanks are dropped, letters lowered, the outer brackets removed and
    // the rest split at commas. "(3I4, 2X, F8.2)" becomes three items i4, one x of 2 blanks and
    // one f8.2. Nested groups are refused, because the bracket is met where a descriptor letter is
    // expected.
    explicit Simple_Writer(std::string_view f) {
        std::string s;
        for (char c : f)
            if (c != ' ') s += LTCX_Ascii::Lower(c);
        if (s.size() < 2 || s.front() != '(' || s.back() != ')') {
            ok = false;
            return;
        }
        s = s.substr(1, s.size() - 2);
        std::size_t p = 0;
        while (p < s.size()) {
            std::size_t q = s.find(',', p);
            if (q == std::string::npos) q = s.size();
            const std::string t = s.substr(p, q - p);
            p = q + 1;
            std::size_t i = 0;
            int rep = 0;
            while (i < t.size() && LTCX_Ascii::Is_Digit(t[i]))
                rep = rep * 10 + (t[i++] - '0');
            // An empty piece, as between two commas, or a bare number has no descriptor letter
            // left to read.
            if (i >= t.size()) {
                ok = false;
                return;
            }
            const char code = t[i++];
            int w = 0, d = 0;
            while (i < t.size() && LTCX_Ascii::Is_Digit(t[i]))
                w = w * 10 + (t[i++] - '0');
            if (i < t.size() && t[i] == '.') {
                ++i;
                while (i < t.size() && LTCX_Ascii::Is_Digit(t[i]))
                    d = d * 10 + (t[i++] - '0');
            }
            // In front of x the count is the number of blanks, not a repetition, and a lone x
            // means one blank.
            if (code == 'x') {
                items.push_back({'x', rep > 0 ? rep : 1, 0});
                continue;
            }
            if (code == 'a') {
                items.push_back({'a', w, 0});
                continue;
            }
            // A number needs a known letter and a positive width; "f.3" or "i" alone is refused.
            if (std::string_view("ifeg").find(code) == std::string_view::npos || w <= 0) {
                ok = false;
                return;
            }
            for (int r = 0; r < std::max(rep, 1); ++r) items.push_back({code, w, d});
        }
    }
    // Hands the values out in order, one to each numeric item, while x and a use none. Once the
    // values run out, further numeric items write nothing, though blanks and text still appear;
    // values beyond the last numeric item are dropped. The order of the caller's values must
    // therefore follow the columns of the format.
    std::string Write(std::span<const double> values, std::string_view text) const {
        std::string out;
        std::size_t v = 0;
        for (const Item& it : items) {
            if (it.code == 'x') {
                out.append(std::size_t(it.w), ' ');
            } else if (it.code == 'a') {
                out += text;
            } else if (v < values.size()) {
                // All values travel as double, so those meant for an integer column are rounded to
                // the nearest whole number here.
                const double x = values[v++];
                if (it.code == 'i')
                    out += Fmt_I(std::llround(x), it.w);
                else if (it.code == 'f')
                    out += Fmt_F(x, it.w, it.d);
                else if (it.code == 'e')
                    out += LTCX_Format::Fmt_E(x, it.w, it.d);
                else
                    out += LTCX_Format::Fmt_G(x, it.w, it.d);
            }
        }
        return out;
    }
};

// Opens a text column for the mark at the end of the record: "(3i4,2f8.2)" becomes
// "(3i4,2f8.2,a)". A format without a closing bracket is returned as it is, and Simple_Writer then
// refuses it.
std::string Sxd_Format_With_Text(const std::string& f) {
    const std::size_t p = f.rfind(')');
    return p == std::string::npos ? f : f.substr(0, p) + ",a)";
}

// One line of an SXD file: the indices, the arm (domain) when the file
// has that column, the mean and its sigma, then the observation's columns.
void Write_Sxd_Line(Quillane_State& st, const Simple_Writer& w, const Vec3<int>& h, std::optional<int> arm,
                    float mean, float sigma, const Observation& e, const std::string& mark) {
    // The order is fixed by the record: indices, then the arm if there is one, then mean and sigma
    // and the remaining columns. With an arm each later value moves one column on, so the format
    // must have a fourth column for it.
    std::vector<double> v{double(h[0]), double(h[1]), double(h[2])};
    if (arm) v.push_back(*arm);
    for (double x : {double(mean), double(sigma), double(e.Cod), double(e.Lambda), double(e.Tth),
                     double(e.Absorption), double(e.Tbar)})
        v.push_back(x);
    *st.Int << w.Write(v, mark) << '\n';
}

}  // namespace

// Tries the record without writing it to a file: the values are formatted as Write_Sxd_Line would
// do, and a '*' in the result means that a number overflowed its column. The values are those
// after the indices and the arm, for which zeros stand in.
bool Fits_Sxd_Record(std::string_view format, std::span<const double> values, bool with_arm) {
    const Simple_Writer w(Sxd_Format_With_Text(std::string(format)));
    // An unusable format is not reported as a misfit; Write_Integrated_Intensities stops on it
    // with a message of its own.
    if (!w.ok) return true;
    std::vector<double> v{0, 0, 0};
    if (with_arm) v.push_back(0);
    v.insert(v.end(), values.begin(), values.end());
    return w.Write(v, "").find('*') == std::string::npos;
}

// Returns the share of the squared length of z that lies across its third axis, a number from 0 to
// 1. For z = (3, 0, 4) it is 1 - 16/25 = 0.36. A zero vector gives 0 instead of a division by
// zero.
float Q_Squared(float lambda, float gamma, float omega, float nu) {
    Vec3<float> z{};
    LTCX_Diffractometer_Geometry::Get_Z1_From_NB_Angles(lambda, gamma, omega, nu, z);
    const float n2 = z[0] * z[0] + z[1] * z[1] + z[2] * z[2];
    return n2 > 0 ? 1.0f - z[2] * z[2] / n2 : 0.0f;
}

namespace {
// Example: smallest 0.02 gives -log10 = 1.7, rounded up to 2, so d = 6 and the value prints as
// 0.020000. With a largest value of 1234567 there are 7 digits before the point, and the width is
// 7 + 6 + 3 = 16.
Value_Field Field_Of(double largest, double smallest) {
    Value_Field f;
    // Five figures of the smallest value (F14.4 keeps four of values down
    // to 0.1), and room for the largest with a sign, the point and a
    // separating blank.
    if (smallest > 0.0 && smallest < 0.1) f.d = std::min(16, int(std::ceil(-std::log10(smallest))) + 4);
    // A value below 1 still needs one place for its leading zero. The test also keeps the
    // logarithm away from 0 when there are no values.
    const int before = largest >= 1.0 ? int(std::floor(std::log10(largest))) + 1 : 1;
    f.w = std::max(14, before + f.d + 3);
    return f;
}
// Finds the extremes in magnitude over both members of each pair, so one field serves means and
// sigmas alike. Zeros are left out of the smallest value, where 0 means that none has been found
// yet; they would otherwise hide the small values that need more decimals.
template <class Values>
Value_Field Field_Over(const Values& values, float factor) {
    double largest = 0.0, smallest = 0.0;
    for (const auto& [a, b] : values)
        for (const double v : {double(a) * factor, double(b) * factor}) {
            const double m = std::fabs(v);
            largest = std::max(largest, m);
            if (m > 0.0 && (smallest == 0.0 || m < smallest)) smallest = m;
        }
    return Field_Of(largest, smallest);
}
}  // namespace

// The factor is the one by which the writer may still multiply the means, so that the field has
// room for the numbers as printed.
Value_Field Value_Field_Of(std::span<const Merged_Reflection> groups, float factor) {
    std::vector<std::pair<float, float>> v;
    v.reserve(groups.size());
    for (const Merged_Reflection& g : groups) v.emplace_back(g.Mean, g.Sigma);
    return Field_Over(v, factor);
}
Value_Field Value_Field_Of(std::span<const Observation> obs) {
    std::vector<std::pair<float, float>> v;
    v.reserve(obs.size());
    for (const Observation& o : obs) v.emplace_back(o.Intensity, o.Sigma);
    return Field_Over(v, 1.0f);
}

// The layouts are tried in a fixed order: powder, propagation vector, twin, type 8, then the plain
// or SXD list. Each branch returns, so the first that applies decides the file; a powder job with
// a propagation vector is written as powder.
void Write_Integrated_Intensities(Quillane_State& st) {
    const Reduction_Job& job = st.Job;
    std::ostream& out = *st.Int;
    const auto& obs = st.Table.Obs;
    const bool sxd = job.Hkl_Type == 7;
    const Simple_Writer sxdw(Sxd_Format_With_Text(st.Table.Sxd_Format));
    if (sxd && !sxdw.ok)
        Stop(st, " => The record format of the SXD file cannot be written: " + st.Table.Sxd_Format);
    // First counts observations from 1, so the index is shifted; a group must have First of at
    // least 1. This one observation supplies the angles and other columns that a merged group has
    // no mean of.
    auto first = [&](const Merged_Reflection& g) -> const Observation& {
        return obs[std::size_t(g.First - 1)];
    };

    if (job.Powder) {
        out << job.Title << "\nIntensities to be read from Korvel JBT=-3, IRF=2\n";
        for (const Merged_Reflection& g : st.Groups) {
            const Vec3<int> h = Written_Index(Nearest(first(g).Hr), st.Spg, job.Friedel);
            const int mult = LTCX_Reflections_Utilities::Hkl_Multi(h, st.Spg, job.Friedel);
            // F is the root of the mean, with negative means set to 0, and σ(F) = σ/(2F). A mean
            // of 400 with sigma 8 gives F = 20 and σ(F) = 0.2. For F = 0 the quotient has no value
            // and 0 is written.
            const float f = std::sqrt(std::max(g.Mean, 0.0f));
            const float sf = f > 0 ? g.Sigma / (2.0f * f) : 0.0f;
            out << I3(h) << Fmt_I(mult, 6) << LTCX_Format::Fmt_F_Wide(f, 14, 4) << LTCX_Format::Fmt_F_Wide(sf, 14, 4) << '\n';
        }
        return;
    }
    if (job.Kvec_Given) {
        const bool t8 = job.Hkl_Type == 8;
        // A domain average multiplies the means by the arms of the star.
        const Value_Field vf = Value_Field_Of(st.Groups, float(std::max(1, st.Gk.Num_Arms)));
        Head(st, Record_Format("3i4,i5,", vf), t8 ? "   2   0" : "   0   0");
        const auto& gk = st.Gk;
        const int nk = gk.Num_Arms;
        // Arms are numbered from 1, as in Ivk and in the file, while the array starts at 0.
        auto arm = [&](int m) { return gk.Star_Arms[std::size_t(m - 1)]; };
        auto karm_line = [&](int m, const Vec3<float>& k) {
            out << Fmt_I(m, 4) << Fmt_F(k[0], 10, 4) << Fmt_F(k[1], 10, 4) << Fmt_F(k[2], 10, 4) << '\n';
        };
        auto write_line = [&](const Merged_Reflection& g, int dom, float mean, float sigma,
                              const std::string& tail) {
            const Observation& e = first(g);
            if (sxd)
                Write_Sxd_Line(st, sxdw, g.H_Int, dom, mean, sigma, e, tail);
            else
                out << I3(g.H_Int) << Fmt_I(dom, 5) << Fmt_F(mean, vf.w, vf.d) << Fmt_F(sigma, vf.w, vf.d)
                    << Fmt_I(1, 5) << Angles(e) << tail << '\n';
        };
        if (!job.Domain_Average) {
            out << Fmt_I(nk, 6) << "  ! Number of Propagation vectors (star_k)\n";
            for (int m = 1; m <= nk; ++m) karm_line(m, arm(m));
            for (const Merged_Reflection& g : st.Groups) write_line(g, g.Ivk, g.Mean, g.Sigma, Mark_Text(g));
            return;
        }
        // nd is the number of arms averaged under one domain code. Where k and -k are the same,
        // all arms share code 1; otherwise the star is split into two halves, and nd is half its
        // arms.
        int nd = nk;
        if (gk.K_Is_Minus_K) {
            out << Fmt_I(1, 6)
                << "  ! Number of Propagation vectors (Domain averaged for all k in the star)\n";
            karm_line(1, arm(1));
        } else {
            if (!sxd) {
                out << Fmt_I(2, 6) << "  ! Number of Propagation vectors (Domain averaged: only k,-k)\n";
                karm_line(1, arm(1));
                const Vec3<float> k = arm(1);
                karm_line(2, {-k[0], -k[1], -k[2]});
            }
            nd = nk / 2;
        }
        // Code 1 covers arms 1 to nd, code 2 the arms above, and 0 a group on no arm. With six
        // arms and nd = 3, arm 2 gets 1 and arm 5 gets 2.
        std::vector<int> domain(st.Groups.size());
        for (std::size_t i = 0; i < st.Groups.size(); ++i) {
            const int a = st.Groups[i].Ivk;
            domain[i] = a > nd ? 2 : (a >= 1 ? 1 : 0);
        }
        std::vector<char> merged(st.Groups.size(), 0);
        int written = 0;
        // Each group not yet taken leads an average and collects later groups with the same
        // integer index and domain code. The leader's observation supplies the angles of the line.
        for (std::size_t d = 0; d < st.Groups.size(); ++d) {
            if (merged[d]) continue;
            const Merged_Reflection& gd = st.Groups[d];
            double sum_i = gd.Mean, sum_s = gd.Sigma, spread = 0;
            int count = 1;
            const float tth = first(gd).Two_Theta;
            for (std::size_t i = d + 1; i < st.Groups.size(); ++i) {
                const Merged_Reflection& gi = st.Groups[i];
                // Leaving the loop here relies on the groups standing in order of 2θ: once one is
                // more than 0.4° away, none after it is looked at. In another order partners would
                // be missed and written as separate lines.
                if (std::abs(first(gi).Two_Theta - tth) > 0.4f) break;
                // a group already averaged into another is not counted twice
                if (merged[i]) continue;
                if (gi.H_Int == gd.H_Int && domain[i] == domain[d]) {
                    ++count;
                    sum_i += gi.Mean;
                    sum_s += gi.Sigma;
                    spread += std::abs(double(gd.Mean) - gi.Mean);
                    merged[i] = 1;
                }
            }
            // The mean over the groups found is multiplied by nd, so arms that were not measured
            // count as average ones. With nd = 3 and means 10 and 14, I = 3 · 24 / 2 = 36. The
            // sigma is averaged in the same linear way, not in quadrature.
            const double I = nd * sum_i / count, s = nd * sum_s / count;
            const double pc = I != 0 ? 100.0 * spread * nd / count / I : 0.0;
            if (sxd)
                write_line(gd, domain[d], float(I), float(s), Mark_Text(gd));
            else
                write_line(gd, domain[d], float(I), float(s),
                           "     " + Fmt_F(pc, 8, 2) + Fmt_I(count, 5) + Mark_Text(gd));
            ++written;
        }
        *st.Console << " => Number of domain-averaged reflections    : " << Fmt_I(written, 6) << '\n';
        return;
    }
    if (job.Twin_Given) {
        Expand_Twin_Domains(st);
        return;
    }
    if (job.Hkl_Type == 8) {
        out << job.Title << "\n(3i4,2f10.6,i5,f8.5,3f8.2,a)\n"
            << "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf\n"
            << Fmt_F(job.Wavelength, 9, 5) << "    2       0      0.9400    0.9400    0      0       0\n";
        for (const Merged_Reflection& g : st.Groups) {
            const Observation& e = first(g);
            // The arguments are wavelength, gamma, omega and nu, so gamma is taken from Angle4,
            // omega from Angle2 and nu from Angle3; the order differs from that of the columns in
            // Angles.
            const float q2 = Q_Squared(job.Wavelength, e.Angle4, e.Angle2, e.Angle3);
            out << I3(Nearest(e.Hr)) << Fmt_F(g.Mean, 10, 6) << Fmt_F(g.Sigma, 10, 6) << Fmt_I(1, 5)
                << Fmt_F(q2, 8, 5) << Fmt_F(0, 8, 2) << Fmt_F(0, 8, 2) << Fmt_F(0, 8, 2) << Mark_Text(g)
                << '\n';
        }
        return;
    }
    const Value_Field vf = Value_Field_Of(st.Groups);
    Head(st, Record_Format("3i4,", vf), "   0   0");
    for (const Merged_Reflection& g : st.Groups) {
        const Observation& e = first(g);
        if (sxd) {
            // The SXD record keeps the index of the group's first observation, not moved into the
            // asymmetric unit, next to that observation's own columns. No arm is passed, so mean
            // and sigma are the fourth and fifth values.
            Write_Sxd_Line(st, sxdw, Nearest(e.Hr), std::nullopt, g.Mean, g.Sigma, e, Mark_Text(g));
            continue;
        }
        const Vec3<int> h = Written_Index(Nearest(e.Hr), st.Spg, job.Friedel);
        out << I3(h) << Fmt_F(g.Mean, vf.w, vf.d) << Fmt_F(g.Sigma, vf.w, vf.d) << Fmt_I(1, 5) << Angles(e)
            << Mark_Text(g) << '\n';
    }
}

// Writes one line for each observation, in table order and without merging, with its domain number
// in the i5 column. Forbidden reflections are marked and copied to the rejection file, but they
// stay in the main file as well.
void Pass_Through_HKLF5(Quillane_State& st) {
    const Value_Field vf = Value_Field_Of(st.Table.Obs);
    Head(st, Record_Format("3i4,", vf), "   0   1");
    int rejected = 0;
    // The loop works on a copy, so the replacement values below reach the files and leave the
    // table as it was read.
    for (Observation o : st.Table.Obs) {
        // A negative code marks an entry written with intensity -1 and sigma 1 in place of its own
        // values. The sign itself is not written: code -2 appears as 2 in the files.
        if (o.Domain_Code < 0) {
            o.Intensity = -1.0f;
            o.Sigma = 1.0f;
        }
        // The mark is 20 characters wide in both cases, so the records keep one length. The longer
        // text is cut to "  <-  Forbidden refl".
        std::string mark(20, ' ');
        if (LTCX_Reflections_Utilities::Hkl_Absenti(o.H_Int, st.Spg)) {
            ++rejected;
            mark = std::string("  <-  Forbidden reflection").substr(0, 20);
            *st.Rej << I3(o.H_Int) << LTCX_Format::Fmt_F_Wide(o.Intensity, 12, 3) << LTCX_Format::Fmt_F_Wide(o.Sigma, 12, 3)
                    << Fmt_I(std::abs(o.Domain_Code), 5) << Fmt_F(o.Two_Theta, 8, 2) << mark << '\n';
        }
        *st.Int << I3(o.H_Int) << Fmt_F(o.Intensity, vf.w, vf.d) << Fmt_F(o.Sigma, vf.w, vf.d)
                << Fmt_I(std::abs(o.Domain_Code), 5) << Fmt_F(o.Two_Theta, 8, 2) << Fmt_F(0, 8, 2)
                << Fmt_F(0, 8, 2) << Fmt_F(0, 8, 2) << mark << '\n';
    }
    st.Stats.N_Read = st.Table.Count();
    st.Stats.N_Rejected = rejected;
    const std::string text =
        "\n => Number of reflections read               : " + Fmt_I(st.Table.Count(), 10) +
        "\n => Number of rejected (absences) reflections: " + Fmt_I(rejected, 10) +
        "\n => No averaging/merging reflections for HKL_TYPE=10 (HKLF5 Shelx) \n";
    *st.Console << text;
    *st.Out << text;
}

}  // namespace Quillane

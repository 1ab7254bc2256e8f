// The state vector, the reduced chi-square, the box rule and the final
// reports of the least-squares fits.
#include <algorithm>
#include <cmath>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "optimization/lsq.hpp"
#include "optimization/lsq_box.hpp"

namespace LTCX_Optimization_LSQ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Len_Trim;
using LTCX_Text::Trimmed;

// Every array is sized from the member np, not from n, so np has to be declared ahead of them in
// the class: members are initialised in declaration order. A negative n gives an empty vector. A
// new vector starts with all codes 0, which the fits read as fixed, so a caller must set codes
// before anything is refined.
LSQ_State_Vector::LSQ_State_Vector(int n)
    : np(std::max(n, 0)),
      mul(std::size_t(np), 1.0f),
      pv(std::size_t(np), 0.0f),
      spv(std::size_t(np), 0.0f),
      deriv(std::size_t(np), 0.0f),
      code(std::size_t(np), 0),
      nampar(std::size_t(np), std::string(LSQ_Name_Length, ' ')) {}

// Here nfree is the divisor itself, the degrees of freedom, unlike LSQ_Conditions::nfree, which
// counts free parameters; the caller passes a nonzero value. With y = {3, 5}, yc = {2, 5}, w = {4,
// 1} and nfree = 2 the sum is 4 and the result 2.
float Fchisq(int nfree, int n, std::span<const float> y, std::span<const float> w, std::span<const float> yc) {
    if (n <= 0) return 0.0f;
    // The shortest array ends the sum; the divisor is not adjusted for observations left out.
    const std::size_t count = std::min({std::size_t(n), y.size(), w.size(), yc.size()});
    float sum = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
        const float d = y[k] - yc[k];
        sum += w[k] * d * d;
    }
    return sum / float(nfree);
}

namespace Box_Rule {

// The two indices differ as soon as a fixed parameter comes first: with codes {0, 1, 0, 1} the
// last parameter has j = 1 in Free_Names but i = 3 in New_Values and Changes. The name is trimmed
// before the mark is added, so "Scale" becomes "Scale-*" and after a second restore "Scale-*-*".
void Mark_Restored(LSQ_Module_State& st, std::size_t j, std::size_t i, float previous) {
    if (st.Free_Names.size() <= j) st.Free_Names.resize(j + 1, std::string(LSQ_Name_Length, ' '));
    st.Free_Names[j] = Fixed_Text(std::string(Trimmed(st.Free_Names[j])) + "-*", LSQ_Name_Length);
    if (st.New_Values.size() <= i) st.New_Values.resize(i + 1, 0.0f);
    if (st.Changes.size() <= i) st.Changes.resize(i + 1, 0.0f);
    st.Changes[i] = 0.0f;
    st.New_Values[i] = previous;
}

}  // namespace Box_Rule

void Box_Constraints(LSQ_Module_State& st, std::span<float> a, std::span<float> sa, bool& fixed,
                     const LSQ_Conditions& c, const LSQ_State_Vector& vs) {
    fixed = false;
    const float bound = 0.01f * c.boxp;
    const std::size_t np = std::min({std::size_t(std::max(vs.np, 0)), vs.pv.size(), vs.code.size()});
    if (st.New_Values.size() < np) st.New_Values.resize(np, 0.0f);
    if (st.Changes.size() < np) st.Changes.resize(np, 0.0f);
    std::size_t j = 0;
    for (std::size_t i = 0; i < np; ++i) {
        if (vs.code[i] == 0) continue;
        // The free index advances before the box test, so parameters that pass it still keep a and
        // sa in step with the state vector.
        const std::size_t jj = j++;
        if (jj >= a.size() || jj >= sa.size()) break;
        const float previous = vs.pv[i];
        if (!Box_Rule::Beyond(previous, a[jj], bound)) continue;
        fixed = true;
        a[jj] = previous;
        sa[jj] = 0.0f;
        Box_Rule::Mark_Restored(st, jj, i, previous);
    }
}

namespace {

// The name with its trailing blanks moved in front, same length.
std::string right_adjusted(std::string_view s) {
    const std::size_t k = Len_Trim(s);
    return std::string(s.size() - k, ' ') + std::string(s.substr(0, k));
}

// Limits the reports to what Correl really holds; a negative n gives an empty block.
std::size_t block_size(const LSQ_Module_State& st, int n) {
    return std::min({std::size_t(std::max(n, 0)), st.Correl.rows(), st.Correl.cols()});
}

// The correlation lines above corrmax and the count line.
void write_correlations(std::ostream& out, const LSQ_Module_State& st, std::size_t n, int corrmax,
                        const auto& name_i, const auto& name_j) {
    int count = 0;
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty block.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const float r = st.Correl(i, j);
            // The negated test also skips a NaN, which a plain r <= corrmax would let through.
            if (!(r > float(corrmax))) continue;
            out << "    Correlation:" << Fmt_I(std::lround(std::min(r, 100.0f)), 4) << " > " << Fmt_I(corrmax, 2)
                << "% for parameters:   " << name_i(i) << " & " << name_j(j) << '\n';
            ++count;
        }
    }
    if (count > 0)
        out << "\n => There are " << Fmt_I(count, 3) << " values of Correlation > " << Fmt_I(corrmax, 2) << "%\n";
    else
        out << "\n => There is no correlations greater than " << Fmt_I(corrmax, 2) << "% \n";
}

void write_title(std::ostream& out) {
    out << "\n\n      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS\n"
           "      --------------------------------------------------------\n\n";
}

}  // namespace

// Expects Correl as fractions and only scales it to percent, where Info_LSQ_LM_VS also normalises
// it. The values and deviations are listed as passed in.
void Info_LSQ_LM_V(LSQ_Module_State& st, float chi2, std::ostream& out, const LSQ_Conditions& c,
                   std::span<const float> v, std::span<const float> sv, std::span<const std::string> names) {
    const std::size_t nb = block_size(st, c.nfree);
    out << "\n => Correlation Matrix: \n\n";
    // Correl is converted in place, so the flag keeps a second report from turning 0.95 into 95
    // and then 9500.
    if (!st.Correl_In_Percent) {
        for (std::size_t i = 0; i < nb; ++i)
            for (std::size_t j = i; j < nb; ++j) {
                st.Correl(i, j) *= 100.0f;
                st.Correl(j, i) = st.Correl(i, j);
            }
        st.Correl_In_Percent = true;
    }
    const std::size_t nn = std::min(nb, names.size());
    write_correlations(
        out, st, nn, c.corrmax, [&](std::size_t i) { return right_adjusted(names[i]); },
        [&](std::size_t j) { return names[j]; });
    write_title(out);
    out << "\n    Parameter name     No.(LSQ)         Final-Value   Standard Deviation\n\n";
    const std::size_t n = std::min({std::size_t(std::max(c.nfree, 0)), v.size(), sv.size(), names.size()});
    for (std::size_t j = 0; j < n; ++j)
        out << "    " << names[j] << Fmt_I(long(j + 1), 6) << Fmt_F(v[j], 20, 5) << Fmt_F(sv[j], 20, 5) << '\n';
    out << "\n => Final value of Chi2: " << Fmt_G(chi2, 13, 5) << '\n';
    out << " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)\n"
           " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to 10^-6*Maximum(Singular "
           "Value) in SVDecomposition\n";
    // Only a note for the reader: no deviation is multiplied here.
    if (chi2 > 1.0f) out << " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)\n";
}

void Info_LSQ_LM_VS(LSQ_Module_State& st, float chi2, std::ostream& out, const LSQ_Conditions& c,
                    const LSQ_State_Vector& vs) {
    const std::size_t nb = std::min({block_size(st, c.nfree), st.Curvature.rows(), st.Curvature.cols()});
    out << "\n => Correlation Matrix: \n\n";
    if (!st.Correl_In_Percent) {
        auto& r = st.Correl;
        const auto& cv = st.Curvature;
        // A diagonal of 0 (a parameter held on its limit, or left without
        // effect by one) counts as 1, as the fits normalise it: the scale
        // drops out of the correlations below, which stay numbers.
        const auto diag = [&cv](std::size_t k) { return cv(k, k) > 0.0f ? cv(k, k) : 1.0f; };
        // First step: the whole block is divided by the curvature scales, diagonal included. It
        // must be complete before the next loop, which divides by diagonal elements of later rows.
        for (std::size_t i = 0; i < nb; ++i)
            for (std::size_t j = i; j < nb; ++j) {
                r(i, j) = r(i, j) / std::sqrt(diag(i) * diag(j));
                r(j, i) = r(i, j);
            }
        for (std::size_t i = 0; i < nb; ++i) {
            // The root is saved first because the pass j = i sets r(i, i) to 100, while the later
            // diagonals r(j, j) are still unconverted. With r(0,0) = 0.5, r(1,1) = 2 and r(0,1) =
            // 0.5 the correlation is 100 * 0.5 / sqrt(0.5 * 2) = 50.
            const float g = std::sqrt(r(i, i));
            for (std::size_t j = i; j < nb; ++j) {
                r(i, j) = 100.0f * r(i, j) / g / std::sqrt(r(j, j));
                r(j, i) = r(i, j);
            }
        }
        st.Correl_In_Percent = true;
    }
    // Free_Names may carry the "-*" of restored parameters, so these lines can show the marks; the
    // table below takes its names from nampar, without them.
    const std::size_t nn = std::min(nb, st.Free_Names.size());
    write_correlations(
        out, st, nn, c.corrmax,
        [&](std::size_t i) { return right_adjusted(Fixed_Text(st.Free_Names[i], LSQ_Name_Length)); },
        [&](std::size_t j) { return Fixed_Text(st.Free_Names[j], LSQ_Name_Length); });
    write_title(out);
    out << "\n    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation\n\n";
    const std::size_t np = std::min({std::size_t(std::max(vs.np, 0)), vs.code.size(), vs.pv.size(), vs.spv.size(),
                                     vs.nampar.size()});
    // j numbers the printed rows and i + 1 the place in the model: codes {1, 0, 1} give rows 1 and
    // 2 with model numbers 1 and 3.
    int j = 0;
    for (std::size_t i = 0; i < np; ++i) {
        if (vs.code[i] == 0) continue;
        out << Fmt_I(++j, 5) << "    " << Fixed_Text(vs.nampar[i], LSQ_Name_Length) << Fmt_I(long(i + 1), 6)
            << Fmt_F(vs.pv[i], 20, 5) << Fmt_F(vs.spv[i], 20, 5) << '\n';
    }
    out << "\n => Final value of Chi2: " << Fmt_G(chi2, 13, 5) << '\n';
}

namespace {

// LM_fit.xy: x, y, yc and sigma = sqrt(1/w) of every observation.
void write_fit_table(const std::filesystem::path& dir, std::size_t n, std::span<const float> x,
                     std::span<const float> y, std::span<const float> yc, std::span<const float> w,
                     std::ostream& out) {
    // An empty directory means the bare file name, relative to the current directory.
    const std::filesystem::path target = dir.empty() ? std::filesystem::path(LM_Fit_XY_Name) : dir / LM_Fit_XY_Name;
    LTCX_Files::Output_File file(target);
    if (file) {
        auto& f = file.Stream();
        f << "!        X             Y-obs          Y-calc           Sigma\n";
        for (std::size_t i = 0; i < n; ++i)
            f << Fmt_F(x[i], 16, 4) << Fmt_F(y[i], 16, 4) << Fmt_F(yc[i], 16, 4)
              << Fmt_F(std::sqrt(1.0f / w[i]), 16, 4) << '\n';
        // Success counts only once Commit returns true; a failed opening and a failed commit both
        // end in the message below, and the fit's results stay as they are.
        if (file.Commit()) return;
    }
    out << " => The file " << target.string() << " could not be written: " << file.Error() << '\n';
}

}  // namespace

void Info_LSQ_Output(LSQ_Module_State& st, float chi2, float f_lambda, const LSQ_Fitted& d, std::ostream& out,
                     const LSQ_Conditions& c, const LSQ_State_Vector& vs,
                     const std::optional<std::filesystem::path>& write_xy) {
    const int nobs = d.nobs;
    const std::span<const float> x = d.x, y = d.y, yc = d.yc, w = d.w;
    const std::size_t n =
        std::min({std::size_t(std::max(nobs, 0)), x.size(), y.size(), yc.size(), w.size()});
    // Each term in single precision, the sums in double.
    double sy = 0.0, sa = 0.0, sw = 0.0;
    // With y = {10, 20}, yc = {9, 22} and w = {0.1, 0.05} the sums are sy = 30, sa = 3 and sw =
    // 0.3, so Rfact and Rwfact are both 10.
    for (std::size_t i = 0; i < n; ++i) {
        const float d = y[i] - yc[i];
        sy += double(y[i]);
        sa += double(std::abs(d));
        sw += double(w[i] * d * d);
    }
    double rfact = 0.0, rwfact = 0.0, rex = 0.0;
    // The factors are relative to the sum of the observed values: with a
    // sum that is not positive they mean nothing (and would be NaN).
    const bool defined = sy > 0.0;
    if (defined) {
        rfact = 100.0 * sa / sy;
        // Dividing by sy suits weights of 1/y, for which the sum of w * y * y is the sum of y.
        rwfact = 100.0 * std::sqrt(sw / sy);
        // A refused fit is reported too and may have fewer observations than free parameters; the
        // floor of 0 keeps the root real.
        rex = 100.0 * std::sqrt(std::max(double(nobs - c.nfree), 0.0) / sy);
    }
    out << "\n  Rfact= " << Fmt_F(rfact, 8, 3) << "   Rwfact= " << Fmt_F(rwfact, 8, 3) << "   Rex= " << Fmt_F(rex, 8, 3)
        << '\n';
    if (!defined) out << " => Agreement factors set to 0: the sum of the observed values is not positive\n";
    out << "\n  Final value of Marquardt F-Lambda = " << Fmt_F(f_lambda, 16, 3) << '\n';
    // This call leaves st.Correl in percent, which is why st is not const.
    Info_LSQ_LM_VS(st, chi2, out, c, vs);
    // No value means no table, whereas an empty path still writes one.
    if (write_xy) write_fit_table(*write_xy, n, x, y, yc, w, out);
}

}  // namespace LTCX_Optimization_LSQ

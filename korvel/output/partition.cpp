// The phase R-factors and weight fractions of the final calculations (the
// partition of each reflection is cycle/reflection_partition.cpp).
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "codes/refinement_code.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "cycle/cell_covariance.hpp"
#include "output/output.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_point.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

float Phase_Param(const Job_State& job, int ph, int k, int n) {
    return job.phase_params.value[Phase_Params::Index(ph, k, n)];
}

}  // namespace

// Adds one reflection to the running sums that PHASE_R_FACTORS_FINAL later turns into R-factors.
// With Iobs 100, Icalc 90 and sIobs 5, dI grows by 10 and chi2 by (10 / 5)^2 = 4.
void Add_To_Phase_Sums(const Partition_Context& c, const Reflection_Result& res, Phase_Sums& sums) {
    if (c.simulated) {
        // Assigns instead of adding, so the result does not depend on how many reflections of a
        // simulated pattern pass through; chi2 is carried over unchanged.
        sums = Phase_Sums{1.0, 0.0, sums.chi2, 1.0, 0.0};
        return;
    }
    sums.Iobs += res.Iobs;
    sums.dI += std::fabs(double(res.Iobs) - res.Icalc);
    // A reflection without a positive sigma still counts in Iobs and dI but adds nothing to chi2,
    // which would otherwise divide by zero.
    if (res.sIobs > 0.0f) {
        const double q = (double(res.Iobs) - res.Icalc) / res.sIobs;
        sums.chi2 += q * q;
    }
    sums.Fobs += res.Fobs;
    sums.dF += std::fabs(double(res.Fobs) - res.Fcalc);
}

// Takes the sums by value, so the substitute divisor below never reaches the caller. With dI 5 and
// Iobs 200, RB becomes 2.5 percent; chi2 is stored as the plain sum, not divided by a number of
// reflections.
void PHASE_R_FACTORS_FINAL(Job_State& job, int phase, int pattern, Phase_Sums sums) {
    if (sums.Iobs == 0.0) {
        WRITE_MESSAGE_VALUES(job, "Sum(Iobs)=0 for one of the phases: have you really reflections?", 0, 0.0f, 0);
        // Keeps the division for RB defined; SUM_IOBS then also records 1 rather than 0 for this
        // phase.
        sums.Iobs = 1.0;
    }
    // The sums themselves, not max(1, sum): R-factors of data on a small
    // intensity scale keep their size.
    const double fobs = sums.Fobs == 0.0 ? 1.0 : sums.Fobs;
    const std::size_t k = Output_Tables::Index(phase, pattern);
    auto& o = job.output;
    o.RB[k] = float(100.0 * sums.dI / sums.Iobs);
    o.RF[k] = float(100.0 * sums.dF / fobs);
    o.CHI2I[k] = float(sums.chi2);
    o.SUM_IOBS[k] = float(sums.Iobs);
    o.BRAGG_R[k] = o.RB[k];
}

// True when ATZ follows from the atoms, so that refined occupancies move it; a given ATZ counts as
// a constant. Add_Phase_Gradient relies on this to decide whether occupancies enter the gradient.
bool Atz_From_Atoms(const Job_State& job, int ph) {
    const int jbt = job.stfac.phase[std::size_t(ph - 1)].Jbt, j = std::abs(jbt);
    return (jbt == 0 || j == 4 || j == 6 || j == 10) && !job.setup.phase[std::size_t(ph - 1)].ATZ_Given;
}

namespace {

// d ln x / d p of the phases' x = S V ATZ / B over the refined parameters
// p that enter some x: cols[c] is the parameter, d[c][ph - 1] the value.
struct Fraction_Gradients {
    // The two vectors run in parallel: cols holds each parameter number once, and d gains a zeroed
    // row at the same moment.
    std::vector<int> cols;
    std::vector<std::array<double, NPHT>> d;
    void Add(int ph, int number, double v) {
        // A number of zero or less marks a value that is not refined. Non-finite derivatives are
        // dropped too, since a single one would spoil the variance of every fraction.
        if (number <= 0 || v == 0.0 || !std::isfinite(v)) return;
        auto at = std::find(cols.begin(), cols.end(), number);
        if (at == cols.end()) {
            cols.push_back(number);
            d.emplace_back();
            // push_back may have moved the storage, so the iterator is taken anew before it is
            // used as a row index.
            at = cols.end() - 1;
        }
        // Accumulates, because one parameter can drive several values: if parameter 7 moves two
        // cell coefficients of phase 1, both contributions end up in the same slot.
        d[std::size_t(at - cols.begin())][std::size_t(ph - 1)] += v;
    }
};

// Collects d ln x for one phase, term by term: scale, cell volume, then ATZ. The Brindley divisor
// gets no term and so counts as a constant. S must not be zero, which the caller ensures by
// calling only when x is nonzero.
void Add_Phase_Gradient(Job_State& job, int ph, int pattern, double S, Fraction_Gradients& fg) {
    const auto& pp = job.phase_params;
    // The end of the run writes the control file before the fractions: the
    // codes may be packed again by then.
    const auto m = [split = job.codes.Codes_Split](float code) { return Code_Multiplier(code, split); };
    const std::size_t s = Phase_Params::Index(ph, Phase_Params::Scale, pattern);
    // d ln S / dp is the code's multiplier over S: a multiplier of 1 with S = 0.02 gives 50.
    fg.Add(ph, pp.number[s], m(pp.code[s]) / S);
    // The cell through the refined coefficients of its reciprocal form.
    std::array<double, 6> g{};
    for (int i = 0; i < 6; ++i)
        g[std::size_t(i)] = pp.value[Phase_Params::Index(ph, Phase_Slot::Cell_A + i, pattern)];
    // The volume depends on all six coefficients together, so they are gathered first and each
    // derivative is then chained with its own code multiplier.
    const std::array<double, 6> dv = Cell_Volume_Log_Gradient(g);
    for (int i = 0; i < 6; ++i) {
        const std::size_t k = Phase_Params::Index(ph, Phase_Slot::Cell_A + i, pattern);
        fg.Add(ph, pp.number[k], m(pp.code[k]) * dv[std::size_t(i)]);
    }
    // ATZ through the refined occupancies, when the atoms give it.
    if (!Atz_From_Atoms(job, ph)) return;
    std::vector<double> da;
    Atz_Occupancy_Log_Gradient(job, ph, da);
    const int n0 = First_Atom_Of_Phase(job, ph);
    for (std::size_t i = 0; i < da.size(); ++i) {
        // da runs over the atoms of this phase in order, and its element 0 belongs to atom n0 + 1.
        const std::size_t k = Atom_Tables::Index(n0 + int(i) + 1, 5);
        fg.Add(ph, job.atoms.number[k], m(job.atoms.code[k]) * da[i]);
    }
}

}  // namespace

// Fills W and sW in percent for all NPHT slots; phases that are skipped or contribute nothing keep
// x = 0 and get zero for both. It reads the volumes and ATZ values from the job, so these must be
// current before the call.
void WEIGHT_FRACTIONS(Job_State& job, int pattern, std::array<float, NPHT>& W, std::array<float, NPHT>& sW) {
    std::array<double, NPHT> x{};
    Fraction_Gradients fg;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    double sx = 0.0;
    for (int ph = 1; ph <= nph; ++ph) {
        if (job.codes.Phase_Excluded[std::size_t(ph - 1)]) continue;
        const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
        if (jbt == 1 || jbt == 5) continue;
        auto& pe = job.phase.In_Pattern(ph, pattern);
        float B = pe.Brind;
        if (B < 1.0e-4f) {
            B = 1.0f;
            // The replacement is stored in the phase as well, so WRITE_BRAGG_BLOCK prints the
            // factor that was really used.
            pe.Brind = 1.0f;
        }
        const int sj = job.stfac.phase[std::size_t(ph - 1)].Jbt;
        if (pe.Contribution != 0 && (sj == 0 || jbt == 3 || jbt == 4 || jbt == 6 || jbt == 10)) {
            const double S = Phase_Param(job, ph, Phase_Params::Scale, pattern);
            const double V = job.output.VOL[Output_Tables::Index(ph, pattern)];
            const double atz = job.phase.phase[std::size_t(ph - 1)].ATZ;
            x[std::size_t(ph - 1)] = S * V * atz / B;
            if (x[std::size_t(ph - 1)] != 0.0) Add_Phase_Gradient(job, ph, pattern, S, fg);
        }
        sx += x[std::size_t(ph - 1)];
    }
    // With no contributing phase the sum is zero; dividing by 1 leaves the fractions at zero
    // instead of NaN.
    if (sx < 1.0e-11) sx = 1.0;
    // W_i = x_i / sum x: d ln W_i = d ln x_i - sum_j W_j d ln x_j, and the
    // variance of W_i is W_i^2 h C h with C the covariance of the refined
    // parameters, so the fractions' correlations (in two phases W_1 = 1 - W_2)
    // are kept.
    const std::size_t nc = fg.cols.size();
    std::vector<double> h(nc), C(nc * nc);
    // Built only after the phase loop, when the list of parameters is complete. Without refined
    // parameters it is empty and every sigma comes out as zero.
    for (std::size_t a = 0; a < nc; ++a)
        for (std::size_t b = 0; b < nc; ++b) C[a + nc * b] = Parameter_Covariance(job, fg.cols[a], fg.cols[b]);
    for (int ph = 0; ph < NPHT; ++ph) {
        const double w = x[std::size_t(ph)] / sx;
        W[std::size_t(ph)] = float(100.0 * w);
        double var = 0.0;
        if (w != 0.0) {
            for (std::size_t a = 0; a < nc; ++a) {
                double mean = 0.0;
                // Example: x = 3 and 1 give W = 0.75 and 0.25. A parameter with d ln x = 50 for
                // phase 1 only has mean 37.5, hence h = 12.5 and -37.5; W h is 9.375 and -9.375,
                // so both fractions get the same sigma. A single phase gives h = 0 and sigma 0.
                for (int j = 0; j < NPHT; ++j) mean += x[std::size_t(j)] / sx * fg.d[a][std::size_t(j)];
                h[a] = fg.d[a][std::size_t(ph)] - mean;
            }
            for (std::size_t a = 0; a < nc; ++a)
                for (std::size_t b = 0; b < nc; ++b) var += h[a] * h[b] * C[a + nc * b];
        }
        // Rounding can push a vanishing variance slightly below zero, hence the floor before the
        // root.
        sW[std::size_t(ph)] = float(100.0 * std::fabs(w) * std::sqrt(std::max(var, 0.0)));
    }
}

// The sign of Jbt matters for 6, where only -6 qualifies, but not for 7 and 10; 10 also needs Isy
// equal to 2.
bool Magnetic_Group_Description(const Job_State& job, int ph) {
    const auto& s = job.stfac.phase[std::size_t(ph - 1)];
    return (std::abs(s.Jbt) == 10 && s.Isy == 2) || s.Jbt == -6 || std::abs(s.Jbt) == 7;
}

// Only prints: the R-factors come from PHASE_R_FACTORS_FINAL and the percentages from
// WEIGHT_FRACTIONS, so both must have run for this pattern.
void WRITE_BRAGG_BLOCK(Job_State& job, int pattern, const std::array<float, NPHT>& W,
                       const std::array<float, NPHT>& sW, std::ostream& out, std::ostream& sum, std::ostream& rpa) {
    const std::string dash = "     -----------------------------------------------------";
    const std::string head = "\n" + dash + "\n     BRAGG R-Factors and weight fractions for Pattern #" + Fmt_I(pattern, 3) +
                             "\n" + dash + "\n";
    out << head;
    sum << head;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    for (int ph = 1; ph <= nph; ++ph) {
        const auto& pe = job.phase.In_Pattern(ph, pattern);
        // Such a phase is left out of all three streams, including its BRAG line.
        if (std::abs(pe.Irf) == 4) continue;
        const std::size_t k = Output_Tables::Index(ph, pattern);
        const auto& o = job.output;
        const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
        const std::string name(LTCX_Text::Trimmed(job.phase.phase[std::size_t(ph - 1)].Name));
        std::string text = "\n => Phase:" + Fmt_I(ph, 3) + "     " + name + "\n";
        const float atz = job.phase.phase[std::size_t(ph - 1)].ATZ;
        // These are the types WEIGHT_FRACTIONS passes over, so no volume or fraction is printed
        // here; RB holds their magnetic R-factor.
        if (jbt == 1 || jbt == 5) {
            text += " => Magnetic R-factor: " + Fmt_G(o.RB[k], 10, 3) + "\n";
            out << text;
            sum << text;
        } else {
            // VAR_VOL is a variance, so its root is printed as the sigma in brackets; fabs keeps
            // the root defined for a negative value.
            text += " => Bragg R-factor: " + Fmt_G(o.RB[k], 10, 3) + "   Vol:" + LTCX_Format::Fmt_F_Wide(o.VOL[k], 9, 3) + "(" +
                    LTCX_Format::Fmt_F_Delimited(std::sqrt(std::fabs(o.VAR_VOL[k])), 6, 3) + ")  Fract(%): " +
                    LTCX_Format::Fmt_F_Wide(W[std::size_t(ph - 1)], 7, 2) + "(" +
                    LTCX_Format::Fmt_F_Delimited(sW[std::size_t(ph - 1)], 5, 2) + ")\n => Rf-factor=" + Fmt_G(o.RF[k], 10, 3) +
                    "         ATZ:" + Fmt_F(atz, 16, 3) + "   Brindley: " + Fmt_F(pe.Brind, 7, 4) + "\n";
            out << text;
            sum << text;
            // The split into nuclear and magnetic R-factors goes to out alone; sum keeps the short
            // form.
            if (Magnetic_Group_Description(job, ph))
                out << " => Phase:" << Fmt_I(ph, 3) << "\n =>       Nuclear R-factor:" << Fmt_G(o.R_NUC[k], 10, 3)
                    << "\n =>      Magnetic R-factor:" << Fmt_G(o.R_MAG[k], 10, 3)
                    << "\n => Pure Magnetic R-factor:" << Fmt_G(o.R_PURE_MAG[k], 10, 3) << "\n";
        }
        // The phase number in full (I0 above 9), so phases 10 to 16 stay readable.
        if (job.kvc.Rpa > 0)
            rpa << "BRAG" << Fmt_I(ph, ph <= 9 ? 1 : 0) << Fmt_F(o.RB[k], 9, 3) << Fmt_F(o.RF[k], 9, 3)
                << Fmt_F(o.VOL[k], 12, 3) << Fmt_F(W[std::size_t(ph - 1)], 12, 3) << Fmt_F(atz, 12, 3)
                << Fmt_F(pe.Brind, 12, 3) << "\n";
    }
}

}  // namespace Korvel

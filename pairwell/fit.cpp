// The refinement: the refined values carried into the model under the cell
// constraints of each crystal system, and the least-squares model function
// (weighted residuals of the active patterns, restraint rows, the best point).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "math/fixed_format.hpp"
#include "optimization/lsq.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace RC = LTCX_Refcodes;

// Reads the phase's six cell entries (three lengths, then three angles), overwrites those that the
// crystal system fixes or ties, and stores the result both in the parameter list and in the
// phase's cell. A system name matching no branch leaves all six values as they were.
void Apply_Phase_Cell_Constraint(Job& job, int p) {
    auto& na = job.NA_Params.Par;
    float v[6];
    for (int q = 0; q < 6; ++q) v[q] = na[std::size_t(NA_Phase_Entry(job, p, NA_Cell + q))].Value;
    const auto& g = job.SpGs[std::size_t(p)];
    std::string sys = g.Crystal_System;
    while (!sys.empty() && sys.back() == ' ') sys.pop_back();
    const std::string& set = g.Setting_Code;
    if (sys == "Monoclinic") {
        // The first letter found wins, in the order b, c, a. With 'b' the angles v[3] and v[5]
        // become 90 and v[4] keeps its refined value; a setting code with none of the three
        // letters fixes nothing.
        if (set.find('b') != std::string::npos) v[3] = v[5] = 90.0f;
        else if (set.find('c') != std::string::npos) v[3] = v[4] = 90.0f;
        else if (set.find('a') != std::string::npos) v[4] = v[5] = 90.0f;
    } else if (sys == "Orthorhombic") {
        v[3] = v[4] = v[5] = 90.0f;
    } else if (sys == "Tetragonal") {
        v[1] = v[0];
        v[3] = v[4] = v[5] = 90.0f;
    } else if (sys == "Trigonal" || sys == "Hexagonal") {
        v[1] = v[0];
        v[3] = v[4] = 90.0f;
        v[5] = 120.0f;
    } else if (sys == "Cubic") {
        // The first length rules: refined lengths 5.43, 5.50 and 5.40 all become 5.43, so separate
        // changes to the second and third are dropped.
        v[1] = v[2] = v[0];
        v[3] = v[4] = v[5] = 90.0f;
    }
    // The list gets the constrained values back, so that it and the cell built from it agree.
    for (int q = 0; q < 6; ++q) na[std::size_t(NA_Phase_Entry(job, p, NA_Cell + q))].Value = v[q];
    Set_Phase_Cell(job, p, {v[0], v[1], v[2]}, {v[3], v[4], v[5]});
    auto& c = job.Cells[std::size_t(p)];
    for (int q = 0; q < 3; ++q) {
        // The constraints above touch values only; each sigma is copied from its own entry.
        c.length_sigmas[std::size_t(q)] = na[std::size_t(NA_Phase_Entry(job, p, NA_Cell + q))].Sigma;
        c.angle_sigmas[std::size_t(q)] = na[std::size_t(NA_Phase_Entry(job, p, NA_Cell + 3 + q))].Sigma;
    }
}

// Spreads the refined vector over the whole model: first the non-atomic list, then the patterns,
// then each phase's own values, cell and atoms. An entry whose Code is zero is not refined, and
// the model keeps the value it had. An empty mode counts as "s".
void Apply_Cell_Constraints(Job& job, const std::string& mode) {
    const std::string m = mode.empty() ? "s" : mode;
    RC::Vector_To_NonAtomic_Params(job.NA_Params, m);
    const auto& na = job.NA_Params.Par;
    for (int k = 0; k < job.N_Patterns; ++k) {
        auto& pat = job.Patterns[std::size_t(k)];
        const auto& s = na[std::size_t(NA_Pattern_Entry(job, k, NA_Scalef))];
        const auto& d = na[std::size_t(NA_Pattern_Entry(job, k, NA_Qdamp))];
        const auto& b = na[std::size_t(NA_Pattern_Entry(job, k, NA_Qbroad))];
        if (s.Code) pat.Scalef = s.Value, pat.Scalef_Std = s.Sigma;
        // A step may carry this value below zero, and the pattern takes the magnitude: -0.03 is
        // used as 0.03. The list entry keeps its sign.
        if (d.Code) pat.Qdamp = std::fabs(d.Value), pat.Qdamp_Std = d.Sigma;
        if (b.Code) pat.Qbroad = std::fabs(b.Value), pat.Qbroad_Std = b.Sigma;
    }
    float others = 0.0f;
    for (int p = 0; p < job.N_Phases; ++p) {
        auto& ph = job.Phases[std::size_t(p)];
        auto rec = [&](int w) -> const RC::NonAtomic_Parameter_Type& { return na[std::size_t(NA_Phase_Entry(job, p, w))]; };
        if (p + 1 < job.N_Phases) {
            if (rec(NA_xfract).Code) ph.xfract = rec(NA_xfract).Value, ph.xfract_Std = rec(NA_xfract).Sigma;
            others += ph.xfract;
        } else if (p > 0) {
            // The last of several phases takes what the others leave, whatever its own entry says:
            // after 0.5 and 0.3 it gets 0.2. A single phase skips both branches and keeps its
            // fraction.
            ph.xfract = 1.0f - others;
        }
        if (rec(NA_delta1).Code) ph.delta1 = rec(NA_delta1).Value, ph.delta1_Std = rec(NA_delta1).Sigma;
        if (rec(NA_delta2).Code) ph.delta2 = rec(NA_delta2).Value, ph.delta2_Std = rec(NA_delta2).Sigma;
        bool cell = false;
        // One refined cell value is enough to run the constraint, since the other values may be
        // tied to it.
        for (int q = 0; q < 6; ++q) cell = cell || rec(NA_Cell + q).Code != 0;
        if (cell) Apply_Phase_Cell_Constraint(job, p);
        if (rec(NA_Size).Code) ph.Size = rec(NA_Size).Value, ph.Size_Std = rec(NA_Size).Sigma;
        if (rec(NA_Sharpf).Code) ph.Sharpf = rec(NA_Sharpf).Value, ph.Sharpf_Std = rec(NA_Sharpf).Sigma;
        RC::Vector_To_Atom_Params(job.Asym_Atoms[std::size_t(p)], m);
        Expand_Supercell(job, p);
        if (Occupancy_Refined(job, p)) Follow_Occupancies(job, p);
    }
}

namespace {

bool Any_Restraints(const Job& job) {
    return std::any_of(job.Phases.begin(), job.Phases.end(), [](const PDF_Phase& p) { return p.Has_Restraints; });
}

// The count lists may be shorter than the number of phases; a phase beyond the end has no
// restraints.
int Count_At(const std::vector<int>& v, int p) { return std::size_t(p) < v.size() ? v[std::size_t(p)] : 0; }
// Where phase p's restraints begin in the lists.
std::array<int, 3> Restraint_Start(const Job& job, int p) {
    return std::size_t(p) < job.Restraint_First.size() ? job.Restraint_First[std::size_t(p)] : std::array<int, 3>{};
}

using Restraint_Rows = void (*)(Job&, int, int, int, int, std::span<float>*, float*, LTCX_Math::Matrix<float>*);
// The order must stay distance, angle, torsion: the same index picks the count, the starting
// position and the kind passed to the callback.
constexpr Restraint_Rows Restraint_Kinds[3] = {Distance_Restraint_Terms, Angle_Restraint_Terms,
                                               Torsion_Restraint_Terms};

// f(rows, phase, kind, first, last, row) for the distances, angles and
// torsions (kinds 0, 1, 2) of every phase with restraints, their rows
// following each other from `row` on.
template <class F>
void For_Each_Restraint_Block(Job& job, int& row, F&& f) {
    for (int p = 0; p < job.N_Phases; ++p) {
        if (!job.Phases[std::size_t(p)].Has_Restraints) continue;
        const int n[3] = {Count_At(job.N_Dist_Restraints, p), Count_At(job.N_Angle_Restraints, p),
                          Count_At(job.N_Torsion_Restraints, p)};
        const auto first = Restraint_Start(job, p);
        for (int k = 0; k < 3; ++k) {
            // `last` is inclusive: first 4 with 3 restraints gives last 6. The callback sees the
            // row before it is advanced, and an empty kind is skipped.
            if (n[k] > 0) f(Restraint_Kinds[k], p, k, first[std::size_t(k)], first[std::size_t(k)] + n[k] - 1, row);
            row += n[k];
        }
    }
}

}  // namespace

// Counts the rows that PDF_Model_Function fills, so both must select alike: points of active
// patterns, then restraints of phases that have them. With 1000 active points, 800 inactive ones
// and 5 restraints the result is 1005.
int Observation_Count(const Job& job) {
    int n = 0;
    for (int k = 0; k < job.N_Patterns; ++k)
        if (job.Pattern_Active[std::size_t(k)]) n += job.Patterns[std::size_t(k)].Npts;
    if (Any_Restraints(job)) {
        for (int p = 0; p < job.N_Phases; ++p)
            if (job.Phases[std::size_t(p)].Has_Restraints)
                n += Count_At(job.N_Dist_Restraints, p) + Count_At(job.N_Angle_Restraints, p) + Count_At(job.N_Torsion_Restraints, p);
    }
    return n;
}

// With iflag 1 it fills fvec with the residuals at x and keeps x in the model only if chi2
// improves; with iflag 2 it fills fjac. The second case does not read x: it differentiates at the
// point the last iflag 1 call left in the model.
void PDF_Model_Function(Job& job, int m, int n, std::span<const float> x, std::span<float> fvec,
                        LTCX_Math::Matrix<float>& fjac, int iflag) {
    auto& V = RC::Vectors;
    auto& F = job.Fit;
    const bool any_active =
        std::any_of(job.Pattern_Active.begin(), job.Pattern_Active.end(), [](bool b) { return b; });
    if (iflag == 1) {
        // Saved before the trial overwrites it, so that a rejected trial can be undone. Shifts are
        // thus measured from the last accepted point.
        F.Saved.assign(V.Refined_Value.begin(), V.Refined_Value.begin() + n);
        for (int i = 0; i < n; ++i) {
            V.Refined_Shift[std::size_t(i)] = x[std::size_t(i)] - V.Refined_Value[std::size_t(i)];
            V.Refined_Value[std::size_t(i)] = x[std::size_t(i)];
        }
        Apply_Cell_Constraints(job, "s");
        if (any_active) Compute_PDF_Derivatives(job, nullptr, job.Threads);
        int Np = 0;
        for (const auto& p : job.Patterns) Np += p.Npts;
        if (!any_active) Np = 0;
        int Nd = 0, Na = 0, Nt = 0;
        for (int v : job.N_Dist_Restraints) Nd += v;
        for (int v : job.N_Angle_Restraints) Na += v;
        for (int v : job.N_Torsion_Restraints) Nt += v;
        double S = 0.0, R = 0.0;
        int row = 0;
        for (int k = 0; k < job.N_Patterns; ++k) {
            if (!job.Pattern_Active[std::size_t(k)]) continue;
            const auto& pat = job.Patterns[std::size_t(k)];
            double A = 0.0;
            for (int j = 0; j < pat.Npts; ++j) {
                const float d = pat.G_Obs[std::size_t(j)] - pat.G_Calc[std::size_t(j)];
                // The weight scales the residual, so it enters the sum squared: a difference of
                // 0.3 with weight 2 and sigma 0.1 gives 6 and adds 36 to S.
                const float r = d * pat.Weight / pat.Sigma[std::size_t(j)];
                if (row < m) fvec[std::size_t(row)] = r;
                ++row;
                S += double(r) * r;
                A += std::fabs(double(d));
            }
            // A percentage per pattern, times its weight: differences summing to 12 against 200
            // give 6. A pattern with a zero sum is left out to avoid the division.
            if (pat.Sum_Abs_G > 0.0f) R += double(pat.Weight) * 100.0 * A / double(pat.Sum_Abs_G);
        }
        double Dsum = 0.0, Asum = 0.0;
        if (Any_Restraints(job))
            For_Each_Restraint_Block(job, row, [&](Restraint_Rows rows, int p, int kind, int first, int last, int r) {
                float cost = 0.0f;
                rows(job, p, first, last, r, &fvec, &cost, nullptr);
                // All three kinds count in chi2; the separate distance and angle sums serve only
                // the printed line.
                S += cost;
                if (kind == 0) Dsum += cost;
                if (kind == 1) Asum += cost;
            });
        const int dof = Np + Nd + Na + Nt - n;
        // Without positive degrees of freedom the plain sum is used, avoiding a division by zero
        // or a negative chi2.
        const float chi2 = dof > 0 ? float(S / dof) : float(S);
        // The comparison is strict, so an equal chi2, or one that is not a number, goes to the
        // branch that restores the saved point.
        if (F.Best_Chi2 > chi2) {
            ++F.Iteration_Count;
            F.Best_Chi2 = chi2;
            using LTCX_Format::Fmt_F;
            using LTCX_Format::Fmt_G;
            using LTCX_Format::Fmt_I;
            std::string tail = Fmt_I(F.Iteration_Count, 3) + "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):";
            const bool restr = Any_Restraints(job);
            if (!restr) tail += " ";
            tail += Fmt_F(float(R), 8, 3) + "  Chi2=" + Fmt_G(chi2, 11, 4);
            if (restr && Nd > 0) tail += "  Rest_dist:" + Fmt_G(float(Dsum), 11, 4);
            if (restr && Na > 0) tail += "  Rest_ang:" + Fmt_G(float(Asum), 11, 4);
            // When torsions are the only restraints, an accepted point prints no line.
            if (!restr || Nd + Na > 0) {
                if (job.Console) *job.Console << "    Iteration: " << tail << "\n";
                if (job.Listing) *job.Listing << (restr ? "    Iteration: " : " => Iteration: ") << tail << "\n";
            }
        } else {
            // The model goes back to the saved point, with mode "v" and zero shifts, while fvec
            // still holds the residuals of the rejected trial.
            for (int i = 0; i < n; ++i) {
                V.Refined_Value[std::size_t(i)] = F.Saved[std::size_t(i)];
                V.Refined_Shift[std::size_t(i)] = 0.0f;
            }
            Apply_Cell_Constraints(job, "v");
        }
    } else if (iflag == 2) {
        fjac.fill(0.0f);
        int row = 0;
        if (any_active) {
            int T = 0;
            for (const auto& p : job.Patterns) T += p.Npts;
            // This matrix has rows for the inactive patterns too, unlike fjac, so two row counters
            // are needed. If an inactive pattern of 100 points comes first, row 0 of fjac reads
            // row 100 here.
            job.Work.Jacobian.resize(std::size_t(T), std::size_t(n));
            job.N_Refined = n;
            Compute_PDF_Derivatives(job, &job.Work.Jacobian, job.Threads);
            int drow = 0;
            for (int k = 0; k < job.N_Patterns; ++k) {
                const auto& pat = job.Patterns[std::size_t(k)];
                if (!job.Pattern_Active[std::size_t(k)]) {
                    drow += pat.Npts;
                    continue;
                }
                // The residual is observed minus calculated, hence the minus sign; weight and
                // sigma must scale as they do in fvec. A derivative of 2 with weight 1 and sigma
                // 0.5 becomes -4.
                for (int j = 0; j < pat.Npts; ++j, ++row, ++drow)
                    for (int c = 0; c < n; ++c)
                        fjac(std::size_t(row), std::size_t(c)) =
                            -job.Work.Jacobian(std::size_t(drow), std::size_t(c)) * pat.Weight / pat.Sigma[std::size_t(j)];
            }
        }
        // The restraint rows follow the active patterns' rows; a fit on
        // restraints only (no active pattern) has these rows alone.
        if (Any_Restraints(job))
            For_Each_Restraint_Block(job, row, [&](Restraint_Rows rows, int p, int, int first, int last, int r) {
                // The same walk as for the residuals gives each restraint the same row in fjac as
                // in fvec.
                rows(job, p, first, last, r, nullptr, nullptr, &fjac);
            });
    }
}

}  // namespace Pairwell

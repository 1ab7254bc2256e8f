// The pairs whose Gaussians take the sharpening factor, chosen phase by
// phase by the distance mode, and the report of the chosen distances.
#include <algorithm>
#include <cmath>
#include <optional>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "pairwell/output.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Text::Fixed_Text;

// Flags, phase by phase, the pairs of an asymmetric and a supercell atom that take the sharpening
// factor, and can report them to a file. Write_Sharpened_Distances reads Parent and Gen_Operator,
// so the supercell must be expanded first; it leaves the flags in job.Sharp_Pairs. Mode 1 picks
// pairs by distance restraints, mode 2 by the distances inside the asymmetric unit, mode 3 takes
// all, and another mode flags none. Distances are taken between the positions as given, with no
// search for a nearer lattice image.
float Distance(const Cell_Type& cell, const Vec3f& a, const Cell_Type& cell_b, const Vec3f& b) {
    float d2 = 0.0f;
    for (std::size_t r = 0; r < 3; ++r) {
        // Each position goes through its own cell's matrix, because fractions of different cells
        // do not compare: 0.5 along a 4 A axis and 0.25 along a doubled 8 A axis are both 2 A.
        const float ca = cell.Cr_Orth_cel[r][0] * a[0] + cell.Cr_Orth_cel[r][1] * a[1] + cell.Cr_Orth_cel[r][2] * a[2];
        const float cb =
            cell_b.Cr_Orth_cel[r][0] * b[0] + cell_b.Cr_Orth_cel[r][1] * b[1] + cell_b.Cr_Orth_cel[r][2] * b[2];
        d2 += (cb - ca) * (cb - ca);
    }
    return std::sqrt(d2);
}

// The model name as the report heads it: ten characters, blank-padded.
std::string Model_Text(const PDF_Phase& ph) { return Fixed_Text(ph.Sharp_Model, 10); }

}  // namespace

// The exponential form rises with distance from 0 towards 1 for a positive Sharpf: 0.9 at 1.088 A
// gives 1 - exp(-0.979) = 0.624. Any other model uses Sharpf itself at every distance.
float Sharpening_Factor(const PDF_Phase& ph, float d) {
    return ph.Sharp_Model == "EXPONENT" ? 1.0f - std::exp(-ph.Sharpf * d) : ph.Sharpf;
}

// The three lists run in parallel, one entry per pair with t before u: three atoms give (0,1),
// (0,2), (1,2). The mode 2 report numbers its pairs in this order.
void Get_Intra_Distances(const Job& job, int p, std::vector<float>& dist, int& n, std::vector<std::string>& lab1,
                         std::vector<std::string>& lab2) {
    const auto& A = job.Asym_Atoms[std::size_t(p)].Atom;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    dist.clear(), lab1.clear(), lab2.clear();
    const std::size_t nA = A.size();
    // Written as t + 1 < nA because nA - 1 would wrap around for an empty list.
    for (std::size_t t = 0; t + 1 < nA; ++t)
        for (std::size_t u = t + 1; u < nA; ++u) {
            dist.push_back(Distance(cell, A[t].X, cell, A[u].X));
            lab1.push_back(A[t].Label);
            lab2.push_back(A[u].Label);
        }
    n = int(dist.size());
}

// An entry in modes overrides the phase's own Dist_Mode. The flags come out the same with or
// without a report, but if the report cannot be opened they stay empty for every phase.
bool Write_Sharpened_Distances(Job& job, const std::vector<int>& modes, const std::string& code, bool write_report,
                               const LTCX_Refcodes::Restraint_Sets& restraints, std::string& message) {
    const std::size_t np = job.Phases.size();
    job.Sharp_Pairs.assign(np, {});
    const std::string name = code + "_dist_sharp.out";
    std::optional<LTCX_Files::Output_File> file;
    std::ostream* out = nullptr;
    if (write_report) {
        file.emplace(name);
        if (!Opened(*file, name, message)) return false;
        out = &file->Stream();
        *out << " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n " << std::string(49, '=') << "\n";
    }
    const auto n_rest = [&](std::size_t p) {
        return p < job.N_Dist_Restraints.size() ? std::max(job.N_Dist_Restraints[p], 0) : 0;
    };
    bool any_restraint = false;
    for (std::size_t p = 0; p < np; ++p) any_restraint = any_restraint || n_rest(p) > 0;
    int first_restraint = 0;  // the phase's restraints follow those of the phases before it
    for (std::size_t p = 0; p < np; ++p) {
        const PDF_Phase& ph = job.Phases[p];
        const auto& A = job.Asym_Atoms[p].Atom;
        const auto& B = job.Supercell_Atoms[p].Atom;
        const auto& parent = job.Parent[p];
        const auto& gen = job.Gen_Operator[p];
        const Cell_Type& cell = job.Cells[p];
        const Cell_Type& super = job.Super_Cells[p];
        auto& sharp = job.Sharp_Pairs[p];
        // One row per supercell atom, one column per asymmetric atom: with 2 asymmetric atoms,
        // supercell atom 3 and asymmetric atom 1 meet at 3 * 2 + 1 = 7.
        sharp.assign(A.size() * B.size(), 0);
        const int mode = p < modes.size() ? modes[p] : ph.Dist_Mode;
        const int nr = n_rest(p);
        // The phase's entries stand after every entry of the phases before
        // it, those switched off included.
        const int base = p < job.Restraint_First.size() ? job.Restraint_First[p][0] : first_restraint;
        // Advanced before the mode is looked at, so phases that skip ahead still count: 2, 0 and 3
        // restraints start at 0, 2 and 2.
        first_restraint += nr;
        // A supercell atom's asymmetric atom is the one recorded by the
        // expansion (its label is the parent's short label).
        const auto base_label = [&](std::size_t o) { return Fixed_Text(A[std::size_t(parent[o])].Label, 10); };
        if (mode == 1) {
            if (!any_restraint) continue;
            if (out)
                *out << "Mode  :Restr_Dist\nModel :" << Model_Text(ph) << "\n"
                     << "   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n";
            // Checked after the heading, so a phase without restraints still gets an empty table
            // when another phase has some.
            if (nr < 1 || A.empty()) continue;
            int ndist = 0;
            for (std::size_t m = 0; m < A.size(); ++m)
                for (std::size_t o = 0; o < B.size(); ++o) {
                    if (gen[o] != 1) continue;
                    const float d = Distance(cell, A[m].X, super, B[o].X);
                    for (int k = 0; k < nr; ++k) {
                        const std::size_t at = std::size_t(base + k);
                        if (at >= restraints.DFIX_Restraints.size()) break;
                        const auto& rs = restraints.DFIX_Restraints[at];
                        const int a1 = rs.Atom_Numbers[0] - 1, a2 = rs.Atom_Numbers[1] - 1;
                        // Atom numbers count from 1. The second atom is matched through its
                        // parent, so several copies may fit; the 0.5 window picks those near the
                        // target. For a target of 1.50, a copy at 1.62 passes and one at 2.71 does
                        // not.
                        if (a1 != int(m) || a2 != parent[o] || !(std::fabs(rs.Target_Value - d) < 0.5f)) continue;
                        ++ndist;
                        sharp[o * A.size() + m] = 1;
                        if (out)
                            *out << Fmt_I(ndist, 8) << Fmt_I(k + 1, 8) << Fmt_I(long(m) + 1, 8) << Fmt_I(long(o) + 1, 8)
                                 << Fmt_I(a1 + 1, 8) << Fmt_I(a2 + 1, 8) << Fmt_X(8)
                                 << Fmt_A(Fixed_Text(A[m].Label, 10)) << Fmt_X(2) << Fmt_A(base_label(o))
                                 << Fmt_F(rs.Target_Value, 10, 4) << Fmt_F(d, 10, 4) << "  Sharpening Factor:"
                                 << Fmt_F(Sharpening_Factor(ph, d), 10, 5) << "\n";
                    }
                }
        } else if (mode == 2) {
            if (out)
                *out << "Mode  :Intra_Dist\nModel :" << Model_Text(ph) << "\n"
                     << "   Ndist   Num(i)  Num(j)   Atm(i)-Lab   Atm(j)-Lab    Intra_Dist     rij\n";
            const long nA = long(A.size());
            for (long t = 0; t < nA; ++t)
                for (std::size_t o = 0; o < B.size(); ++o) {
                    // The entry of the pair (t, u) of the asymmetric unit, t before u.
                    const long u = parent[o];
                    // Dropping u <= t takes each pair once and leaves out an atom with its own
                    // copies.
                    if (gen[o] != 1 || u <= t) continue;
                    const float d = Distance(cell, A[std::size_t(t)].X, super, B[o].X);
                    const float dk = Distance(cell, A[std::size_t(t)].X, cell, A[std::size_t(u)].X);
                    // Separates the copy inside the same unit from its lattice translations: with
                    // dk = 1.088, a copy shifted by a 6 A axis may lie at 4.92 and is passed over.
                    if (!(std::fabs(dk - d) < 0.5f)) continue;
                    sharp[o * A.size() + std::size_t(t)] = 1;
                    // The pair's place, from 1, in the order of Get_Intra_Distances: for nA = 4, t
                    // = 1, u = 3 it is 4 - 1 + 1 + 1 = 5.
                    const long k = t * nA - t * (t + 1) / 2 + (u - t - 1) + 1;
                    if (out)
                        *out << Fmt_I(k, 8) << Fmt_I(t + 1, 8) << Fmt_I(long(o) + 1, 8) << Fmt_X(7)
                             << Fmt_A(Fixed_Text(A[std::size_t(t)].Label, 10)) << Fmt_X(2) << Fmt_A(base_label(o))
                             << Fmt_F(dk, 10, 4) << Fmt_F(d, 10, 4) << "  Sharpening Factor:"
                             << Fmt_F(Sharpening_Factor(ph, d), 10, 4) << "\n";
                }
        } else if (mode == 3) {
            if (out)
                *out << "Mode  :All_Dist  \nModel :" << Model_Text(ph) << "\n"
                     << "All interatomic distances are affected by the sharpening factor\n";
            std::fill(sharp.begin(), sharp.end(), char(1));
        }
    }
    // The flags are already set here, so a failure to commit concerns the report alone.
    return !file || Committed(*file, name, message);
}

}  // namespace Pairwell

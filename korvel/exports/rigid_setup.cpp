// The rigid-body set-up, run once per phase and cycle by the structure-factor
// preparation (one thread, before the reflection loops).
#include "exports/rigid_setup.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "crystal/geometry_primitives.hpp"
#include "exports/rigid_mass_table.hpp"
#include "exports/rigid_molecule.hpp"
#include "formats/element_tables.hpp"
#include "math/degrees.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/jacobi3.hpp"
#include "math/point_sets.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/rigid_bodies.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_rigid.hpp"
#include "state/run_files.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;

namespace {

// Places the atoms of rigid-body groups from a few group parameters and gives each atom its
// displacements and derivatives. Rigid_Body_Setup runs once per phase while its done flag stands:
// Setup reads the groups from the atom labels and writes positions into the atom value table,
// RB_GENERATE_ATOMS adds the Z-matrix groups, and the result goes into a copy of the crystal
// preparation's cache. A full pass also handles TLS, centres of mass and the listings; the reduced
// pass leaves these out. Phases must be set up in ascending order, since group numbers continue
// from groups_before.
constexpr int TLS_LAST_START = MPAR - 21;   // a block must end by the last phase parameter

// Atom and slot count from 1. The reference reaches into the shared atom table, so an assignment
// through it lasts into later cycles.
float& V(Job_State& job, int atom, int slot) { return job.atoms.value[Atom_Tables::Index(atom, slot)]; }
std::array<float, 3> Pos(Job_State& job, int atom) { return {V(job, atom, 1), V(job, atom, 2), V(job, atom, 3)}; }

// Nearest integer, halves away from zero.
int Nint(double x) { return int(std::lround(x)); }

LTCX_Math::Vec3<float> Mat_Vec(const LTCX_Math::Mat3<float>& m, const std::array<float, 3>& v) {
    LTCX_Math::Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        r[std::size_t(i)] = m[std::size_t(i)][0] * v[0] + m[std::size_t(i)][1] * v[1] + m[std::size_t(i)][2] * v[2];
    return r;
}

void Stop(Job_State& job, std::string_view text) { STOP_WARNING(job, text, true); }

// The phase of run atom i.
int Phase_Of(const Job_State& job, int i) {
    // Running total of atoms: with 5 and 3 atoms in the first two phases, atom 6 passes 5 and
    // stops at 8, phase 2. A number beyond the last atom falls through to phase 1.
    int n = 0;
    for (int p = 1; p <= NPHT; ++p) {
        n += job.phase.phase[std::size_t(p - 1)].Nat;
        if (i <= n) return p;
    }
    return 1;
}

}  // namespace

// Gives the leading characters, cut or padded to two, and the number that drives the grouping in
// Setup: 0 is a free atom, 1 starts a group, a higher number continues it. "CA12" gives "CA" and
// 12, "H1A" gives "H " and 1, "C" gives "C " and 0.
void SPLIT_LABEL(std::string_view label, std::string& symbol, int& number) {
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    const std::size_t j = label.find_first_of("0123456789");
    number = 0;
    if (j == std::string_view::npos) {
        symbol = std::string(label.substr(0, 2));
    } else {
        // The cap below keeps a long run of digits from overflowing: the largest intermediate
        // value is 10000009.
        symbol = std::string(label.substr(0, std::min<std::size_t>(j, 2)));
        // The digits from j on; characters after them (H1A) are not part of the number.
        for (std::size_t k = j; k < label.size() && LTCX_Ascii::Is_Digit(label[k]); ++k)
            number = std::min(number * 10 + (label[k] - '0'), 1000000);
    }
    symbol.resize(2, ' ');
}

// Uses the leading letters, two at most, so "Fe3+" is looked up as "FE" and "O-2" as "O ". A
// species that does not start with a letter gives found = false and mass 0.
float Rigid_Mass(std::string_view species, bool& found) {
    std::string key;
    for (char c : species) {
        if (!LTCX_Ascii::Is_Letter(c) || key.size() == 2) break;
        key += LTCX_Ascii::Upper(c);
    }
    found = !key.empty();
    if (!found) return 0.0f;
    std::string two = key;
    two.resize(2, ' ');
    for (const Rigid_Mass_Row& row : RIGID_MASS_TABLE)
        if (row.symbol == two) return row.mass;
    // Reached for symbols outside the table, such as "XE". A weight that is not positive counts as
    // not found, which keeps the mass sum in Setup above zero.
    const float w = LTCX_Element_Tables::Get_Element_Weight(key);
    found = w > 0.0f;
    return w;
}

namespace {

// A TLS group's centre of mass, tensors (L in degrees^2, S in degrees x A)
// and the principal values of 100 T and L, to the listing; the centre and
// tensors also to the message window.
void List_Tls(Job_State& job, int g, const LTCX_Math::Mat3<float>& C) {
    using LTCX_Format::Fmt_F;
    const Rigid_Group& grp = job.rigid.group[std::size_t(g - 1)];
    std::ostream& out = job.run.files.Out(7);
    float com[3];
    for (int i = 0; i < 3; ++i)
        com[i] = float(C[std::size_t(i)][0] * grp.com[0] + C[std::size_t(i)][1] * grp.com[1] +
                       C[std::size_t(i)][2] * grp.com[2] + grp.centre[std::size_t(i)]);
    out << " ==> TLS option: coord. of centre of mass:" << Fmt_F(com[0], 6, 3) << Fmt_F(com[1], 6, 3)
        << Fmt_F(com[2], 6, 3) << '\n';
    WRITE_MESSAGE(job, " ==> TLS option: coord. of centre of mass:" + Fmt_F(com[0], 7, 3) + Fmt_F(com[1], 7, 3) +
                           Fmt_F(com[2], 7, 3));
    const auto& T = grp.T;
    // Converted in a copy, so the group keeps radians. The factor for L is the square of 57.29578,
    // the one for S: 0.001 radians^2 is 3.28 degrees^2.
    std::array<float, 6> L = grp.L;
    for (float& x : L) x *= 3282.8064f;
    std::array<float, 9> S = grp.S;
    for (float& x : S) x *= 57.29578f;
    // S is stored with the diagonal at 0 to 2, S12, S13, S23 at 3 to 5 and S21, S31, S32 at 6 to
    // 8; T and L stop at 5, being symmetric.
    auto f = [](float x, int d) { return Fmt_F(x, 6, d) + " "; };
    // Rows 11 12 13 | 22 23 | 33 of T and L; S by rows (S11 S12 S13 / S21 S22 S23 / S31 S32 S33).
    const std::string s1 = f(S[0], 4) + f(S[3], 4) + f(S[4], 4), s2 = f(S[6], 4) + f(S[1], 4) + f(S[5], 4),
                      s3 = f(S[7], 4) + f(S[8], 4) + f(S[2], 4);
    const std::string t1 = f(T[0], 4) + f(T[3], 4) + f(T[4], 4), t2 = f(T[1], 4) + f(T[5], 4), t3 = f(T[2], 4);
    const std::string l1 = f(L[0], 2) + f(L[3], 2) + f(L[4], 2), l2 = f(L[1], 2) + f(L[5], 2), l3 = f(L[2], 2);
    WRITE_MESSAGE(job, "   |" + t1 + "|   |" + l1 + "|   |" + s1 + "|");
    WRITE_MESSAGE(job, " T=|       " + t2 + "| L=|       " + l2 + "| S=|" + s2 + "|");
    WRITE_MESSAGE(job, "   |              " + t3 + "|   |              " + l3 + "|   |" + s3 + "|");
    out << "    |" << t1 << "|    |" << l1 << "|    |" << s1 << "|\n"
        << " T= |       " << t2 << "| L= |       " << l2 << "| S= |" << s2 << "|\n"
        << "    |              " << t3 << "|    |              " << l3 << "|    |" << s3 << "|\n";
    const struct {
        const char* title;
        std::array<float, 6> v;
    } tensors[2] = {{" => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.",
                     {T[0] * 100, T[1] * 100, T[2] * 100, T[3] * 100, T[4] * 100, T[5] * 100}},
                    {" => Diagonalization of L-tensor(degrees**2) of RBG no.", L}};
    // The principal axes go to the listing every cycle and, in the last cycle
    // of the run, once more to the summary (once per group and run).
    std::string axes;
    for (const auto& t : tensors) {
        const auto& v = t.v;
        const LTCX_Math::Mat3<float> m{{{v[0], v[3], v[4]}, {v[3], v[1], v[5]}, {v[4], v[5], v[2]}}};
        LTCX_Math::Vec3<float> ev{};
        LTCX_Math::Mat3<float> vec{};
        LTCX_Math_3D::Matrix_DiagEigen(m, ev, vec);
        axes += std::string(t.title) + Fmt_I(g, 2) + "(" + grp.symbol + ")\n" +
                "    Eigen Value ---->    Eigen vector(Orth. syst.)\n";
        for (int k = 0; k < 3; ++k) {
            axes += " " + Fmt_F(ev[std::size_t(k)], 10, 4) + "   ----";
            for (int c = 0; c < 3; ++c) axes += " " + Fmt_F(vec[std::size_t(c)][std::size_t(k)], 10, 5);
            axes += '\n';
        }
    }
    out << axes;
    bool& summarised = job.rigid.tls_summarised[std::size_t(g - 1)];
    // NCY = 0 gives no summary, and the flag stops a repeat when the last cycle is set up more
    // than once.
    if (job.kvc.NCY > 0 && job.cycle.ICYCLE == job.kvc.NCY && !summarised) {
        summarised = true;
        job.run.files.Out(8) << "\n => TL-tensors of RBG defined for the refined phase(s) below:\n\n" << axes << '\n';
    }
}

// A satellite atom's line: its distance to the first reference atom and,
// with a second one, the angle at the first between the second and the atom.
void List_Satellite_Atom(Job_State& job, int i, const Rigid_Group& grp) {
    using LTCX_Format::Fmt_F;
    std::ostream& out = job.run.files.Out(7);
    auto both = [&](const std::string& line) {
        WRITE_MESSAGE(job, line);
        out << line << '\n';
    };
    const auto& O = job.crystal.phase[std::size_t(Phase_Of(job, i) - 1)].Cell.Cr_Orth_cel;
    // Differences are taken in fractions of the cell and only then made Cartesian, so the length
    // is in Angstroms for oblique cells too.
    auto dist = [&](int a, int b) {
        const auto pa = Pos(job, a), pb = Pos(job, b);
        const LTCX_Math::Vec3<float> d = Mat_Vec(O, {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]});
        return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    };
    auto label = [&](int a) { return job.atoms.Label[std::size_t(a - 1)]; };
    auto zero = [&](int a, int b) { both(" **** The distance (" + label(a) + ")-(" + label(b) + ") is zero ****"); };
    const int a1 = grp.ref_atom1, a2 = grp.ref_atom2;
    const float s1 = dist(a1, i);
    if (s1 < 1e-6f) zero(i, a1);
    float alpha = 0;
    if (a2 != 0) {
        const float s12 = dist(a1, a2), s2 = dist(i, a2);
        if (s12 < 1e-6f) {
            both(" *** PB of distance in the main chain ***");
            zero(a2, a1);
        }
        if (s2 < 1e-6f) zero(i, a2);
        // Cosine rule at the first reference atom: sides 1 and 1 with 1.41421 opposite give 0 and
        // so 90 degrees. The clamp holds rounding errors within -1 to 1, outside which the arc
        // cosine does not exist.
        if (s12 >= 1e-6f && s1 >= 1e-6f)
            alpha = LTCX_Math_General::Acosd_sp(
                std::clamp((s1 * s1 + s12 * s12 - s2 * s2) / (2 * s12 * s1), -1.0f, 1.0f));
    }
    const Rigid_Atom& ra = job.rigid.atom[std::size_t(i - 1)];
    const std::string head = " " + Fmt_I(ra.flag, 2) + Fmt_F(V(job, i, 1), 6, 3) + Fmt_F(V(job, i, 2), 6, 3) +
                             Fmt_F(V(job, i, 3), 6, 3) + Fmt_F(V(job, i, 4), 8, 3) + " D(" + Fmt_I(i, 2) + "-" +
                             Fmt_I(a1, 2) + ") :" + Fmt_F(s1, 6, 3);
    if (std::abs(alpha) > 1e-7f)
        both(head + " (" + Fmt_I(i, 2) + "-" + Fmt_I(a1, 2) + "-" + Fmt_I(a2, 2) + ") :" + Fmt_F(alpha, 8, 3) +
             " RZ:" + Fmt_F(ra.phi, 6, 3));
    else
        both(head + "                      RZ:" + Fmt_F(ra.phi, 6, 3));
}

// The rigid-body listing of a phase with a negative group option: its groups
// and their atoms, and the free atoms asked for, to the listing and the
// message window.
void List_Groups(Job_State& job, int phase, int count, int offset) {
    Rigid_Body_Tables& rb = job.rigid;
    const int g_lo = rb.groups_before[std::size_t(phase - 1)], g_hi = rb.groups_before[std::size_t(phase)];
    bool any = false;
    for (int g = g_lo; g < g_hi; ++g) any = any || rb.group[std::size_t(g)].option < 0;
    if (!any) return;
    using LTCX_Format::Fmt_F;
    std::ostream& out = job.run.files.Out(7);
    auto both = [&](const std::string& line) {
        WRITE_MESSAGE(job, line);
        out << line << '\n';
    };
    const auto& C = job.crystal.phase[std::size_t(phase - 1)].Cell.Orth_Cr_cel;
    WRITE_MESSAGE(job, " ");
    WRITE_MESSAGE(job, "==========> Phase " + Fmt_I(phase, 2));
    out << "\n ==========> Phase " << Fmt_I(phase, 2) << '\n';
    for (int g = g_lo; g < g_hi; ++g) {
        const Rigid_Group& grp = rb.group[std::size_t(g)];
        // IPG = 1 is what makes Setup gather a mass, so com and mass mean something only for such
        // groups. Option 5 groups print their centre in List_Tls instead.
        if (std::abs(grp.option) != 3 || grp.IPG != 1) continue;
        std::string line = " => Fractional coordinates of the Center of Mass:";
        for (int i = 0; i < 3; ++i)
            line += Fmt_F(C[std::size_t(i)][0] * grp.com[0] + C[std::size_t(i)][1] * grp.com[1] +
                              C[std::size_t(i)][2] * grp.com[2] + grp.centre[std::size_t(i)],
                          9, 4);
        out << "\n => Mass of RBG no.: " << Fmt_I(g + 1, 2) << " is " << Fmt_F(grp.mass, 8, 1) << " atomic units\n"
            << line << "\n\n";
    }
    auto label = [&](int a) { return a >= 1 ? job.atoms.Label[std::size_t(a - 1)] : std::string(); };
    for (int k = 1; k <= count; ++k) {
        const int i = offset + k;
        const Rigid_Atom& ra = rb.atom[std::size_t(i - 1)];
        auto xyz = [&] { return Fmt_F(V(job, i, 1), 6, 3) + Fmt_F(V(job, i, 2), 6, 3) + Fmt_F(V(job, i, 3), 6, 3); };
        // For a free atom slot 6 is a listing request when negative; for the first atom of a group
        // the same slot holds the option.
        if (ra.flag == 0) {
            if (V(job, i, 6) < 0) both(" " + job.atoms.Label[std::size_t(i - 1)] + xyz() + "  Biso:" + Fmt_F(V(job, i, 4), 6, 3));
            continue;
        }
        const Rigid_Group& grp = rb.group[std::size_t(ra.group - 1)];
        if (grp.option >= 0) continue;
        const int opt = -grp.option;
        if (ra.flag == 1) {
            if (opt == 2) {
                both(" ==> Satellite group " + grp.symbol + " Nr " + Fmt_I(ra.group, 2) + "  -> reference atoms : (" +
                     label(grp.ref_atom1) + "," + label(grp.ref_atom2 != 0 ? grp.ref_atom2 : grp.ref_atom1) +
                     ") of group Nr " + Fmt_I(grp.IPG, 2));
            } else if (opt != 4) {
                WRITE_MESSAGE(job, " ");
                out << '\n';
                both(" ==> Standard option : rigid-body group " + grp.symbol + " Nr " + Fmt_I(ra.group, 2));
                if (opt == 3) both(" ==> Generating spherical coordinates");
            }
            if (opt != 4)
                both(" " + grp.symbol + " :" + Fmt_F(grp.centre[0], 6, 3) + Fmt_F(grp.centre[1], 6, 3) +
                     Fmt_F(grp.centre[2], 6, 3) + "    Theta :" + Fmt_F(grp.THETA, 6, 3) + "  Phi :" +
                     Fmt_F(grp.PHI, 6, 3) + "  Chi :" + Fmt_F(grp.CHI, 6, 3));
            if (opt == 5) List_Tls(job, ra.group, C);
            if (opt == 1 || opt == 3 || opt == 5) both(" Nr   X     Y     Z     Biso      D     Alpha     Rz");
        }
        if (opt == 1 || opt == 3 || opt == 5)
            both(" " + Fmt_I(ra.flag, 2) + xyz() + Fmt_F(V(job, i, 4), 8, 3) + Fmt_F(ra.r, 8, 3) +
                 Fmt_F(ra.theta, 8, 3) + Fmt_F(ra.phi, 8, 3));
        if (opt == 2 && grp.ref_atom1 >= 1) List_Satellite_Atom(job, i, grp);
    }
}

// Walks the phase's atoms in order with c as the current group: number 0 is free, number 1 opens a
// group from that atom's slots, and the following numbers are placed from its centre and matrices.
// With reduced set, positions are recomputed for options 1 and 2 only, without listing, masses or
// TLS values.
void Setup(Job_State& job, int pattern, int phase, int count, int offset, bool reduced) {
    Rigid_Body_Tables& rb = job.rigid;
    const auto& cell = job.crystal.phase[std::size_t(phase - 1)].Cell;
    const auto& O = cell.Cr_Orth_cel;
    const auto& C = cell.Orth_Cr_cel;
    if (!reduced && !rb.banner) {
        rb.banner = true;
        const std::string title = "Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
        WRITE_MESSAGE(job, " ");
        WRITE_MESSAGE(job, " " + title);
        WRITE_MESSAGE(job, " ");
        WRITE_MESSAGE(job, "    ========================================================================");
        job.run.files.Out(7) << "\n " << title << "\n\n "
                             << "========================================================================\n\n";
    }
    if (count > NATS) Stop(job, " Number of atoms greater than the maximum:" + Fmt_I(NATS, 3));
    // The rigid-atom table is indexed by the atom's number in the run, so the atoms of earlier
    // phases count towards the limit.
    if (offset + count > NATS) Stop(job, " Number of atoms greater than the maximum:" + Fmt_I(NATS, 3));
    int c = rb.groups_before[std::size_t(phase - 1)];
    int t = RB_FIRST_TLS_PARAM, zgroups = 0;
    // Body axes found for option 3 when the first atom is read, kept for the other atoms of the
    // group in this pass.
    std::array<LTCX_Math::Mat3<float>, RB_MAX_GROUPS> frame{};
    const bool search = std::abs(job.kvc.Cry) >= 2;
    for (int k = 1; k <= count; ++k) {
        const int i = offset + k;
        Rigid_Atom& ra = rb.atom[std::size_t(i - 1)];
        std::string sym;
        int n = 0;
        SPLIT_LABEL(job.atoms.Label[std::size_t(i - 1)], sym, n);
        ra.flag = n;
        ra.symbol = sym;
        ra.mass = 0;
        if (n == 0) {
            ra.group = 0;
            // A free atom has no centre, so its offset is its whole Cartesian position from the
            // cell origin.
            const LTCX_Math::Vec3<float> xc = Mat_Vec(O, Pos(job, i));
            ra.offset = {xc[0], xc[1], xc[2]};
            continue;
        }
        if (reduced && job.formf.ISPC(i, 1, pattern) < 1)
            Stop(job, " Atom " + job.atoms.Label[std::size_t(i - 1)] + ": a rigid-body group atom needs a chemical species");
        if (n == 1) {
            if (++c > RB_MAX_GROUPS) Stop(job, "  Number of groups greater than maximum: " + Fmt_I(RB_MAX_GROUPS, 3));
            Rigid_Group& g = rb.group[std::size_t(c - 1)];
            // Starts from a fresh group each pass; otherwise the running mass and centre of mass
            // would carry on from the previous cycle.
            g = Rigid_Group{};
            g.symbol = sym;
            g.first_atom = i;
            float& P6 = V(job, i, 6);
            // Dropping the sign switches the group's listing off, and the change is stored in the
            // atom table.
            if (search) P6 = std::abs(P6);
            // The whole part is the option and its sign the listing request; the two decimals are
            // IPG. -2.03 gives option -2 and IPG 3, 5.01 gives 5 and 1. Decimals must stay below
            // .50, as 2.50 would already round to option 3.
            g.option = Nint(P6);
            g.IPG = std::abs(Nint((double(P6) - g.option) * 100.0));
            // 0 is taken as the standard group and written back, so the next pass reads 1
            // directly.
            if (g.option == 0) {
                g.option = 1;
                P6 = 1.0f;
            }
            if (std::abs(g.option) > 5) {
                WRITE_MESSAGE(job, " => Group No" + Fmt_I(c, 2) + " unknown option");
                Stop(job, " abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
            }
            g.THETA = V(job, i, 7);
            g.PHI = V(job, i, 8);
            g.CHI = V(job, i, 15);
            g.centre = {V(job, i, 12), V(job, i, 13), V(job, i, 14)};
            const int opt = std::abs(g.option);
            if (opt == 2) {
                const int ref = g.IPG;
                const float p16 = V(job, i, 16);
                g.ref_atom1 = Nint(p16);
                // Same packing as P6: 12.13 names atoms 12 and 13 by their numbers in the run, and
                // 12.00 names no second atom.
                g.ref_atom2 = std::abs(Nint((double(p16) - g.ref_atom1) * 100.0));
                // Counts group starts up to ref_atom1; the reference is accepted only if that
                // count then equals ref. With 2 groups in earlier phases, ref = 3 needs an atom
                // from this phase's first group start up to its second.
                int starts = rb.groups_before[std::size_t(phase - 1)];
                bool found = false;
                for (int kk = 1; kk <= count && !found; ++kk) {
                    std::string s2;
                    int n2 = 0;
                    SPLIT_LABEL(job.atoms.Label[std::size_t(offset + kk - 1)], s2, n2);
                    if (n2 == 1) ++starts;
                    found = starts == ref && offset + kk == g.ref_atom1;
                }
                if (!found) {
                    WRITE_MESSAGE(job, " => The satellite group No" + Fmt_I(c, 2) + " has not a reference group");
                    WRITE_MESSAGE(job, "   or the reference group is not correct");
                    Stop(job, " Satellite group without ref. group");
                }
                // Positions are computed in atom order. A satellite ahead of its main group would
                // take its centre from coordinates not yet updated in this pass.
                if (ref >= c) Stop(job, "Put Main Group before its satellites");
                g.centre = Pos(job, g.ref_atom1);
                for (int m = 0; m < 3; ++m) V(job, i, 12 + m) = g.centre[std::size_t(m)];
                if (g.ref_atom2 != 0) {
                    // The line from the second reference atom to the first, made Cartesian, gives
                    // the satellite's polar axis; one reference atom alone gives no direction, so
                    // the angles of its group are taken over.
                    const auto p1 = Pos(job, g.ref_atom1), p2 = Pos(job, g.ref_atom2);
                    const LTCX_Math::Vec3<float> d = Mat_Vec(O, {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]});
                    float r = 0;
                    LTCX_Math_3D::Get_Spheric_Coord(d, r, g.THETA, g.PHI);
                } else {
                    g.THETA = rb.group[std::size_t(ref - 1)].THETA;
                    g.PHI = rb.group[std::size_t(ref - 1)].PHI;
                }
                V(job, i, 7) = g.THETA;
                V(job, i, 8) = g.PHI;
                if (reduced) g.CHI = 0;
            } else if (opt == 3 && !reduced) {
                // The frame is derived from three fractional points: the first atom's position,
                // slots 9 to 11 and the centre. This must come before the atom part below, which
                // overwrites slots 9 to 11 with spherical coordinates.
                const auto axis = Pos(job, i);
                const LTCX_Distances_Angles::Frame_Points points{{axis[0], axis[1], axis[2]},
                                                                {V(job, i, 9), V(job, i, 10), V(job, i, 11)},
                                                                {g.centre[0], g.centre[1], g.centre[2]}};
                LTCX_Distances_Angles::Get_Frame_Euler_Angles(points, O, g.PHI, g.THETA, g.CHI,
                                                              &frame[std::size_t(c - 1)]);
                V(job, i, 8) = g.PHI;
                V(job, i, 7) = g.THETA;
                V(job, i, 15) = g.CHI;
                // From the next set-up on the group is a standard one.
                P6 = P6 < 0 ? -1.0f : 1.0f;
            } else if (opt == 4) {
                ++zgroups;
                if (reduced) g.CHI = 0;
            } else if (opt == 5 && !reduced) {
                g.tls = true;
                if (t > TLS_LAST_START) {
                    WRITE_MESSAGE(job, "==> Dimension of MPAR = " + Fmt_I(MPAR, 5) + " too low ! Dimension required : " +
                                           Fmt_I(t + 21, 5));
                    Stop(job, "Dimension out of range with TLS option");
                }
                auto P = [&](int k2) -> float& {
                    return job.phase_params.value[Phase_Params::Index(phase, t + k2, pattern)];
                };
                // S22 follows from S11 and S33 because diffraction data leave the trace of S
                // undetermined; it is set to zero here: 0.002 and 0.001 give -0.003.
                P(14) = -(P(13) + P(15));
                for (int m = 0; m < 6; ++m) g.T[std::size_t(m)] = P(1 + m);
                for (int m = 0; m < 6; ++m) g.L[std::size_t(m)] = P(7 + m);
                for (int m = 0; m < 9; ++m) g.S[std::size_t(m)] = P(13 + m);
                g.tls_first = t;
                // Only now may t move, since P reads it by reference. A second TLS group in the
                // phase uses the next 21 parameters.
                t += 21;
            } else if (reduced && opt != 1) {
                g.CHI = 0;
            }
            // Called after every branch has settled THETA, PHI and CHI; the atoms below are placed
            // with g.R.
            Rigid_Matrices(g);
        }
        Rigid_Group& g = rb.group[std::size_t(c - 1)];
        // Catches an atom numbered 2 or more before any group has begun in this phase, and a
        // change of symbol inside a group, such as C1, C2, N3.
        if (c == rb.groups_before[std::size_t(phase - 1)] || sym != g.symbol) {
            WRITE_MESSAGE(job, " =>PB : Atoms in a group must have the same label i.e \"" + g.symbol + "\"");
            Stop(job, "  Atoms in a group must have the same label");
        }
        ra.group = c;
        ra.first = g.first_atom;
        const int opt = std::abs(g.option);
        if (opt == 4) continue;   // placed by the Z-matrix builder
        // The reduced pass leaves the atoms of options 3 and 5 as they stand in the table.
        if (reduced && opt != 1 && opt != 2) continue;
        // 0 means slots 9 to 11 are spherical, 1 Cartesian, 2 cylindrical; they are brought to r,
        // theta, phi for one placement formula.
        const int kind = job.atoms.KIND[std::size_t(i - 1)];
        if (opt == 3 && !reduced) {
            const auto x = Pos(job, i);
            const LTCX_Math::Vec3<float> d = Mat_Vec(O, {x[0] - g.centre[0], x[1] - g.centre[1], x[2] - g.centre[2]});
            // The offset from the centre, already Cartesian, is multiplied by the transpose of F,
            // whose columns are the body axes. The spherical result goes to slots 9 to 11, where
            // later set-ups find the group's internal coordinates.
            const auto& F = frame[std::size_t(c - 1)];
            LTCX_Math::Vec3<float> b{};
            for (int m = 0; m < 3; ++m)
                b[std::size_t(m)] = F[0][std::size_t(m)] * d[0] + F[1][std::size_t(m)] * d[1] + F[2][std::size_t(m)] * d[2];
            LTCX_Math_3D::Get_Spheric_Coord(b, ra.r, ra.theta, ra.phi);
            V(job, i, 9) = ra.r;
            V(job, i, 10) = ra.theta;
            V(job, i, 11) = ra.phi;
        } else if (kind == 0) {
            ra.r = V(job, i, 9);
            ra.theta = V(job, i, 10);
            ra.phi = V(job, i, 11);
        } else if (kind == 1) {
            LTCX_Math_3D::Get_Spheric_Coord(LTCX_Math::Vec3<float>{V(job, i, 9), V(job, i, 10), V(job, i, 11)}, ra.r,
                                            ra.theta, ra.phi);
        } else if (kind == 2) {
            LTCX_Math::Vec3<float> xc{};
            LTCX_Math_3D::Get_Cart_From_Cylin_Sp(V(job, i, 9), V(job, i, 10), V(job, i, 11), xc);
            LTCX_Math_3D::Get_Spheric_Coord(xc, ra.r, ra.theta, ra.phi);
        }
        // The offset E u = R u' (u' at phi + CHI), the position centre + C offset.
        const double st = std::sin(ra.theta), ct = std::cos(ra.theta), pc = ra.phi + double(g.CHI);
        const std::array<float, 3> u{float(ra.r * st * std::cos(pc)), float(ra.r * st * std::sin(pc)), float(ra.r * ct)};
        const LTCX_Math::Vec3<float> off = Mat_Vec(g.R, u);
        ra.offset = {off[0], off[1], off[2]};
        const LTCX_Math::Vec3<float> dx = Mat_Vec(C, ra.offset);
        for (int m = 0; m < 3; ++m) V(job, i, 1 + m) = g.centre[std::size_t(m)] + dx[std::size_t(m)];
        // The centre of mass of the group (a satellite adds to its reference group).
        if (reduced) continue;
        const int cg = opt == 2 ? std::max(g.IPG, 1) : c;
        Rigid_Group& mg = rb.group[std::size_t(cg - 1)];
        if (mg.IPG != 1) continue;
        bool found = false;
        const std::string& species = job.atoms.Species[std::size_t(i - 1)];
        const double m = Rigid_Mass(species, found);
        if (!found) {
            std::string sp4 = species;
            sp4.resize(4, ' ');
            WRITE_MESSAGE(job, " => Undefined atom : " + sp4 + " in centre of mass calculations");
            Stop(job, " Problem with IPG=1 option");
        }
        // Both arms must start at the main group's centre. A satellite's offset starts at its
        // reference atom, so that atom's own offset is added: 1.5 and 1.0 along x make 2.5.
        std::array<double, 3> arm{ra.offset[0], ra.offset[1], ra.offset[2]};
        if (opt == 2)
            for (int q = 0; q < 3; ++q) arm[std::size_t(q)] += rb.atom[std::size_t(g.ref_atom1 - 1)].offset[std::size_t(q)];
        // Running weighted mean, which needs the mass before this atom: 12 at 0 and then 16 at 1.2
        // give 19.2 / 28 = 0.686. Hence the mass is raised only afterwards.
        for (int q = 0; q < 3; ++q)
            mg.com[std::size_t(q)] = (mg.com[std::size_t(q)] * mg.mass + arm[std::size_t(q)] * m) / (mg.mass + m);
        mg.mass += m;
        ra.mass = m;
    }
    // The next phase starts its numbering here, and groups_before[phase - 1] and
    // groups_before[phase] together bound this phase's groups in the listing and the Z-matrix
    // builder.
    rb.groups_before[std::size_t(phase)] = c;
    rb.zgroups[std::size_t(phase - 1)] = zgroups;
    if (reduced) return;
    List_Groups(job, phase, count, offset);
    // Free atoms given with Uij: their betas, once (P7 then 0).
    for (int k = 1; k <= count; ++k) {
        const int i = offset + k;
        if (rb.atom[std::size_t(i - 1)].flag != 0) continue;
        double sum = 0;
        for (int q = 13; q <= 18; ++q) sum += std::abs(V(job, i, q));
        if (sum < 1e-7) continue;
        const int flag = Nint(V(job, i, 7));
        if (flag != 0 && flag != 1) {
            WRITE_MESSAGE(job, "Error in converting atomic temperature factors");
            Stop(job, "Parameter xl(iat,15) is 1 (Uij)");
        }
        const bool list = V(job, i, 8) < 0;
        if (flag == 1) {
            if (list) {
                WRITE_MESSAGE(job, "==> Converting Uij factors into Betaij factors");
                job.run.files.Out(7) << "==> Converting Uij factors into Betaij factors\n";
            }
            std::array<double, 6> U{};
            for (int q = 0; q < 6; ++q) U[std::size_t(q)] = V(job, i, 13 + q);
            // Overwrites the Uij in slots 13 to 18; without the reset of slot 7 at the end of the
            // loop, the next cycle would convert the betas a second time.
            const std::array<double, 6> b = Betas_From_U(U, C);
            for (int q = 0; q < 6; ++q) V(job, i, 13 + q) = float(b[std::size_t(q)]);
            rb.betas_converted = true;
        }
        if (list) {
            std::string line = " Betaij: ";
            for (int q = 13; q <= 18; ++q) line += LTCX_Format::Fmt_F(V(job, i, q), 10, 5);
            WRITE_MESSAGE(job, line);
            job.run.files.Out(7) << line << '\n';
        }
        V(job, i, 7) = 0.0f;
    }
}

}  // namespace

void RB_SETUP(Job_State& job, int pattern, int phase, int count, int offset) {
    Setup(job, pattern, phase, count, offset, false);
}

int RB_SETUP_ND(Job_State& job, int pattern, int phase, int count, int offset) {
    Setup(job, pattern, phase, count, offset, true);
    return job.rigid.zgroups[std::size_t(phase - 1)];
}

namespace {

// The ATOM and BETA records of the free and TLS atoms of the first phase set
// up in the job: job code + phase number + ".ort", written whole or not at all.
void Write_Ort_File(Job_State& job, int phase, const Stfac_Phase_Cache& c) {
    // Raised before any text is built, so only one phase of the job ever writes the file.
    job.rigid.ort_written = true;
    std::string text;
    const int offset = Atom_Offset(job, phase);
    for (const Stfac_Atom& a : c.atoms) {
        const Rigid_Atom& ra = job.rigid.atom[std::size_t(a.A - 1)];
        if (ra.flag != 0) {
            const Rigid_Group& g = job.rigid.group[std::size_t(ra.group - 1)];
            // A satellite holds no tensors of its own; the tls flag of its main group decides.
            const bool satellite = std::abs(g.option) == 2;
            if (!(satellite ? job.rigid.group[std::size_t(std::max(g.IPG, 1) - 1)] : g).tls) continue;
        }
        std::string type = job.atoms.Species[std::size_t(a.A - 1)];
        type.resize(2, ' ');
        // Numbered within the phase, not the run: with an offset of 10, run atom 12 is atom 2.
        const std::string id = type + Fmt_I(a.A - offset, 2);
        text += "ATOM      " + id + LTCX_Format::Fmt_F(a.x, 8, 5) + LTCX_Format::Fmt_F(a.y, 8, 5) +
                LTCX_Format::Fmt_F(a.z, 8, 5) + '\n';
        text += "BETA      " + id + " ";
        for (float b : a.beta) text += LTCX_Format::Fmt_F(b, 8, 5);
        text += '\n';
    }
    const std::string name =
        std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + std::to_string(phase) + ".ort";
    Write_Run_Output(job, name, text);
}

// The placement derivatives of a group atom: by the group angles, and by its
// own internal coordinates of its kind (spherical, Cartesian, cylindrical).
void Rigid_Atom_Derivatives(Job_State& job, int A, const Rigid_Group& g) {
    Rigid_Atom& ra = job.rigid.atom[std::size_t(A - 1)];
    // Kept whole for spherical coordinates. For the other two kinds entries 3 to 5 are replaced
    // below, because the atom's parameters are then x, y, z or rho, angle, z instead of r, theta,
    // phi.
    const Placement_Derivs d = RB_PLACEMENT_DERIVS(g.THETA, g.PHI, g.CHI, ra.r, ra.theta, ra.phi);
    ra.place = d;
    const int kind = job.atoms.KIND[std::size_t(A - 1)];
    if (kind != 1 && kind != 2) return;
    std::array<std::array<double, 3>, 3> du{};
    if (kind == 1) {
        du = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    } else {
        // Rows are the derivatives by rho, angle and z: at rho = 2 and angle 0 they are (1,0,0),
        // (0,2,0) and (0,0,1).
        const double rho = V(job, A, 9), ang = V(job, A, 10);
        du = {{{std::cos(ang), std::sin(ang), 0}, {-rho * std::sin(ang), rho * std::cos(ang), 0}, {0, 0, 1}}};
    }
    for (int k = 0; k < 3; ++k) {
        std::array<double, 3> v{};
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 3; ++m)
                v[std::size_t(i)] += double(g.E[std::size_t(i)][std::size_t(m)]) * du[std::size_t(k)][std::size_t(m)];
        ra.place[std::size_t(3 + k)] = v;
    }
}

}  // namespace

void Rigid_Body_Setup(Job_State& job, int pattern, int phase, bool full) {
    Rigid_Body_Tables& rb = job.rigid;
    // Both passes have their own flags and cache, but they share the group and atom tables in rb
    // and the atom value table.
    Rigid_Setup_State& st = full ? rb.full : rb.value_only;
    const std::size_t k = std::size_t(phase - 1);
    if (st.done[k]) return;
    st.done[k] = true;
    // Lowered before the tables change and raised with release order at the end, so a thread that
    // sees it true through an acquire load also sees the finished cache.
    std::atomic_ref<bool>(st.ready[k]).store(false, std::memory_order_relaxed);
    const int count = job.phase.phase[k].Nat, offset = Atom_Offset(job, phase);
    if (full)
        RB_SETUP(job, pattern, phase, count, offset);
    else
        RB_SETUP_ND(job, pattern, phase, count, offset);
    // Follows the set-up because it needs the group records and zgroups; the positions copied into
    // the cache below depend on it.
    if (job.rigid.zgroups[k] > 0) RB_GENERATE_ATOMS(job, phase, full);
    // The crystal preparation's operators and atoms, with the generated
    // positions and the group atoms' own displacements.
    Stfac_Phase_Cache& c = st.cache[k];
    // The crystal preparation for this phase must have been run before; its operators and atom
    // list are taken over, then positions and displacements are replaced.
    const Stfac_Phase_Cache& crystal = job.stfac.cache[k];
    c.R = crystal.R;
    c.t = crystal.t;
    c.atoms = crystal.atoms;
    c.any_special = crystal.any_special;
    const auto& C = job.crystal.phase[k].Cell.Orth_Cr_cel;
    for (Stfac_Atom& a : c.atoms) {
        a.x = V(job, a.A, 1);
        a.y = V(job, a.A, 2);
        a.z = V(job, a.A, 3);
        const Rigid_Atom& ra = rb.atom[std::size_t(a.A - 1)];
        if (ra.flag == 0) {
            for (int q = 0; q < 6; ++q) a.beta[std::size_t(q)] = V(job, a.A, 13 + q);
            continue;
        }
        // Group atoms do not use slots 13 to 18 as betas, since the first atom keeps the group
        // centre in 12 to 14 and CHI in 15. Without TLS they have zero betas.
        a.beta = {};
        Rigid_Group& g = rb.group[std::size_t(ra.group - 1)];
        Rigid_Atom_Derivatives(job, a.A, g);
        const bool satellite = std::abs(g.option) == 2;
        const Rigid_Group& owner = satellite ? rb.group[std::size_t(std::max(g.IPG, 1) - 1)] : g;
        if (!full || !owner.tls) continue;
        // L and S act on the distance from the owner's centre of mass, so a satellite's arm
        // includes its reference atom's offset, as in the mass sum.
        std::array<double, 3> arm{};
        for (int m = 0; m < 3; ++m) {
            arm[std::size_t(m)] = double(ra.offset[std::size_t(m)]) - owner.com[std::size_t(m)];
            if (satellite) arm[std::size_t(m)] += rb.atom[std::size_t(g.ref_atom1 - 1)].offset[std::size_t(m)];
        }
        // Order of the 21 parameters in the phase: T at 0 to 5, L at 6 to 11, S at 12 to 20; index
        // k here is parameter tls_first + k + 1.
        TLS_Values tls{};
        for (int m = 0; m < 6; ++m) tls[std::size_t(m)] = owner.T[std::size_t(m)];
        for (int m = 0; m < 6; ++m) tls[std::size_t(6 + m)] = owner.L[std::size_t(m)];
        for (int m = 0; m < 9; ++m) tls[std::size_t(12 + m)] = owner.S[std::size_t(m)];
        const std::array<double, 6> b = Betas_From_U(TLS_U(tls, arm), C);
        for (int q = 0; q < 6; ++q) a.beta[std::size_t(q)] = float(b[std::size_t(q)]);
        const TLS_Jacobian J = TLS_U_Derivs(arm);
        const auto dbeta = Betas_By_U(C);
        Rigid_Atom& rw = rb.atom[std::size_t(a.A - 1)];
        // U is quadratic in the arm: a central difference of any step is its derivative.
        for (int m = 0; m < 3; ++m) {
            // Steps of 1 suffice: for arm^2 at 3, (16 - 4) / 2 = 6 is the exact slope.
            std::array<double, 3> up = arm, down = arm;
            up[std::size_t(m)] += 1.0;
            down[std::size_t(m)] -= 1.0;
            const auto bu = Betas_From_U(TLS_U(tls, up), C), bd = Betas_From_U(TLS_U(tls, down), C);
            for (int q = 0; q < 6; ++q) rw.tls_arm[std::size_t(q)][std::size_t(m)] = 0.5 * (bu[std::size_t(q)] - bd[std::size_t(q)]);
        }
        // Chain rule over the six U components. The inner k counts the 21 parameters and hides the
        // phase index of the same name.
        for (int q = 0; q < 6; ++q)
            for (int k = 0; k < 21; ++k) {
                double v = 0;
                for (int p = 0; p < 6; ++p) v += dbeta[std::size_t(q)][std::size_t(p)] * J[std::size_t(p)][std::size_t(k)];
                rw.tls_betas[std::size_t(q)][std::size_t(k)] = v;
            }
    }
    Fill_Equivalent_Positions(c);
    // The reduced pass never writes the file, having no TLS betas.
    if (full && !rb.ort_written) Write_Ort_File(job, phase, c);
    std::atomic_ref<bool>(st.ready[k]).store(true, std::memory_order_release);
}

}  // namespace Korvel

// The magnetic structure of a propagation-vector phase written as a P1
// magnetic CIF of its magnetic cell: every atom of the cell with its moment.
#include "math/files.hpp"
#include "output/p1_mcif.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unordered_map>

#include "formats/cif_items.hpp"
#include "formats/cif_tokenizer.hpp"
#include "formats/structure_writers.hpp"
#include "math/degrees.hpp"
#include "math/directory_time.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "math/threads.hpp"
#include "math/tolerance_predicates.hpp"
#include "output/microstructure_files.hpp"
#include "output/moment_helpers.hpp"
#include "output/moment_models.hpp"
#include "output/pending_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "state/messages.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/tabulated_rotations.hpp"
#include "math/ascii.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;
using LTCX_Text::Fixed_Text;

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// A position or moment in its 14 columns with every figure it holds (a CIF
// field has no width: a value longer than the columns takes more, after a blank).
std::string Whole_Field(float v) {
    // Text of up to 13 characters is right-aligned in 14 columns, and longer text gets one blank
    // in front, so neighbouring fields cannot run together.
    const std::string t = LTCX_String_Utilities::Whole_Real_Text(v);
    return t.size() < 14 ? std::string(14 - t.size(), ' ') + t : " " + t;
}

// Beyond this many generated atoms the cell asked for is refused: the file
// would be unreadable long before memory runs out.
constexpr std::size_t Max_Entries = 20'000'000;

Vec3f Mat_Vec(const Mat3f& M, const Vec3f& v) {
    Vec3f r{};
    for (int i = 0; i < 3; ++i) r[i] = M[i][0] * v[0] + M[i][1] * v[1] + M[i][2] * v[2];
    return r;
}

}  // namespace

// With "Y" only half of the vectors count: Nvk 2 gives 1. The division is whole, so Nvk 1 gives 0
// and the callers' loops over vectors are empty.
int Used_Propagation_Vectors(const Phase_Entry& pe) { return pe.Nvk_Sign == "Y" ? pe.Nvk / 2 : pe.Nvk; }

// For each axis the smallest factor from 1 to 8 that makes a component whole is sought, so k =
// (0.5, 0, 0.25) gives 2, 1, 4. A component that no such factor makes whole contributes 1.
std::array<int, 3> Magnetic_Cell_Multipliers(const std::vector<LTCX_Math::Vec3<float>>& k, int used) {
    std::array<int, 3> m{1, 1, 1};
    for (int i = 0; i < used && i < int(k.size()); ++i)
        for (int j = 0; j < 3; ++j) {
            int f = 1;
            for (int t = 1; t <= 8; ++t)
                if (LTCX_Math_General::Zbelongn(float(t) * k[std::size_t(i)][j])) {
                    f = t;
                    break;
                }
            m[std::size_t(j)] = std::max(m[std::size_t(j)], f);
        }
    return m;
}

std::vector<Vec3f> Magnetic_Cell_Translations(char lattice, const std::array<int, 3>& m) {
    std::vector<Vec3f> centring;
    // The R vectors are those of the hexagonal axes, with thirds rounded to single precision.
    const float t2 = 0.6666667f, t1 = 0.33333334f;
    switch (lattice) {
        case 'A': centring = {{0, 0.5f, 0.5f}}; break;
        case 'B': centring = {{0.5f, 0, 0.5f}}; break;
        case 'C': centring = {{0.5f, 0.5f, 0}}; break;
        case 'I': centring = {{0.5f, 0.5f, 0.5f}}; break;
        case 'R': centring = {{t2, t1, t1}, {t1, t2, t2}}; break;
        case 'F': centring = {{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}}; break;
        default: break;
    }
    std::vector<Vec3f> list;
    list.reserve(std::size_t(m[0]) * std::size_t(m[1]) * std::size_t(m[2]) * (1 + centring.size()));
    for (int i1 = 0; i1 < m[0]; ++i1)
        for (int i2 = 0; i2 < m[1]; ++i2)
            for (int i3 = 0; i3 < m[2]; ++i3) {
                const Vec3f t{float(i1), float(i2), float(i3)};
                list.push_back(t);
                for (const Vec3f& c : centring) list.push_back({t[0] + c[0], t[1] + c[1], t[2] + c[2]});
            }
    return list;
}

// Of the entries that share a site the one with the lowest index survives, because the pairs sort
// by site and then by index. Entries already dropped take no part, and No_Site entries are left as
// they are. Sites 7, 7, No_Site, 7 end with keep 1, 0, 1, 0.
void Remove_Duplicate_Sites(const std::vector<std::uint64_t>& site, std::vector<char>& keep) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
    order.reserve(site.size());
    for (std::size_t e = 0; e < site.size(); ++e)
        if (keep[e] && site[e] != No_Site) order.push_back({site[e], std::uint32_t(e)});
    std::sort(order.begin(), order.end());
    for (std::size_t i = 1; i < order.size(); ++i)
        if (order[i].first == order[i - 1].first) keep[order[i].second] = 0;
}

std::string Mcif_Type_Symbol(std::string_view typ) {
    std::string t = Trim(typ);
    // A leading M or J is removed only together with a final digit: "MFE3" becomes "Fe", while
    // "MN" has no digit and becomes "Mn". A two-character symbol such as "J3" leaves an empty
    // string.
    if (!t.empty() && (t[0] == 'M' || t[0] == 'J') && LTCX_Ascii::Is_Digit(t.back()))
        t = t.size() > 2 ? t.substr(1, t.size() - 2) : std::string();
    if (!t.empty()) t[0] = LTCX_Ascii::Upper(t[0]);
    if (t.size() > 1) t[1] = LTCX_Ascii::Lower(t[1]);
    return t;
}

// Fills parallel arrays in which index e means the same atom copy in x, moment, atom and keep.
// Dropped copies are marked in keep and not erased, so callers must test it. Positions come out as
// fractions of the magnetic cell or of the MULTCELL box. A phase number out of range or too large
// a cell returns false before any entry is built.
bool P1_Magnetic_Cell(const Job_State& job, int ph, const int* multcell, P1_Cell& out) {
    out = {};
    if (ph < 1 || ph > NPHT) return false;
    const auto& pe = job.phase.phase[std::size_t(ph - 1)];
    const auto& cr = job.crystal.phase[std::size_t(ph - 1)];
    const auto& code = job.stfac.phase[std::size_t(ph - 1)];
    const auto& at = job.atoms;
    const int o = Atom_Offset(job, ph);
    const int nat = std::clamp(pe.Nat, 0, NATS - o);
    const int K = Used_Propagation_Vectors(pe);
    const char lattice = pe.SpaceGroup_Symbol.empty() ? ' ' : pe.SpaceGroup_Symbol[0];
    // The operator count is limited to those stored, which keeps the SymOp accesses below in
    // range.
    const int nsym = std::min<int>(pe.Nsym, int(cr.SpG.SymOp.size()));
    const bool centric = pe.Cen == 2;
    // The size of the cell asked for is checked before anything is built
    // (in double: MULTCELL values can be anything an integer holds).
    std::array<double, 3> mm{1, 1, 1};
    if (multcell) {
        // One more translation than asked is generated on each axis, so that the far face gets its
        // atoms. With a multiplier of 2 the shifts are 0, 1 and 2, and an atom at x = 0 also
        // appears at 2, the closing face of the box.
        for (int j = 0; j < 3; ++j) mm[std::size_t(j)] = double(multcell[j]) + 1.0;
    } else if (pe.Nvk >= 1) {
        out.m = Magnetic_Cell_Multipliers(cr.Kvec, K);
        for (int j = 0; j < 3; ++j) mm[std::size_t(j)] = out.m[std::size_t(j)];
    }
    // These counts include the zero vector and must agree with Magnetic_Cell_Translations, which
    // builds the list that this limit guards.
    const double centrings = lattice == 'F' ? 4 : lattice == 'R' ? 3 : std::string_view("ABCI").find(lattice) != std::string_view::npos ? 2 : 1;
    const double translations = mm[0] * mm[1] * mm[2] * centrings;
    // The translations are also tested alone, since a phase without atoms would still build their
    // list. A box of 99 x 99 x 99 in a P lattice has 1,000,000 translations; 10 atoms and 4
    // operators make 40 million entries, which is refused.
    if (translations > double(Max_Entries) ||
        translations * double(std::max(nat, 0)) * double(std::max(nsym, 0)) * (centric ? 2.0 : 1.0) > double(Max_Entries))
        return false;
    // The conversion to int waits until the size test has passed, as a huge double does not fit in
    // an int.
    for (int j = 0; j < 3; ++j) out.m[std::size_t(j)] = int(mm[std::size_t(j)]);
    const std::vector<Vec3f> trans = Magnetic_Cell_Translations(lattice, out.m);
    const std::size_t N = std::size_t(nat) * std::size_t(std::max(nsym, 0)) * (centric ? 2 : 1) * trans.size();
    out.x.reserve(N);
    out.moment.reserve(N);
    out.atom.reserve(N);

    // This one vector gives the phase of the moments from cell to cell; without any vector it is
    // zero and the translations add no phase.
    const LTCX_Math::Vec3<float> k1 = cr.Kvec.empty() ? LTCX_Math::Vec3<float>{} : cr.Kvec[0];
    const Mat3f& O = cr.Cell.Orth_Cr_cel;
    const Vec3f s{cr.Cell.lengths[0], cr.Cell.lengths[1], cr.Cell.lengths[2]};
    // The descriptions exclude each other in this order: basis functions, helix, spherical,
    // conical. When none applies, the moment columns are read directly as components.
    const bool basis = code.Isy == -2, helix = !basis && code.Hel == 2;
    const bool spherical = !basis && !helix && (code.Jbt == -1 || code.Jbt == -10);
    const bool conical = !basis && !helix && !spherical && std::abs(code.Jbt) == 5;
    const int irf = job.phase.In_Pattern(ph, 1).Irf;
    const int sets = std::clamp(pe.MagMat > 0 ? pe.MagMat : cr.MagMat, 1, 8);
    // The slot at index nsym is taken as the sign of the inversion centre. It is read only when
    // slot 0 is 1 and the index is below 25; otherwise the image keeps the moment's sign.
    const float image_sign = (pe.Time_Reversal[0] == 1 && nsym >= 0 && nsym < 25 &&
                              pe.Time_Reversal[std::size_t(nsym)] == -1)
                                 ? -1.0f
                                 : 1.0f;
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    constexpr double two_pi = 6.283185307179586;
    Vec3f cu{}, cv{}, cw{};

    // The site of each entry: the point of the atom's orbit (the site snapped
    // to the special position it lies near, as its multiplicity counts it)
    // that the entry's operator gives, and the cell it lies in (modulo the
    // magnetic cell, or as placed in the MULTCELL box, whose faces both hold
    // their atoms). Entries of one site are one atom.
    namespace CS = LTCX_Crystallographic_Symmetry;
    const auto group = std::span(cr.SpG.SymOp).first(
        std::size_t(std::clamp<int>(cr.SpG.Multiplicity, 0, int(cr.SpG.SymOp.size()))));
    // A cell of 1 x 1 x 1 leaves the zero vector followed by the centring vectors, so B is 1 for a
    // P lattice and 4 for F.
    const std::vector<Vec3f> centring = Magnetic_Cell_Translations(lattice, {1, 1, 1});
    const std::size_t B = centring.size();
    // Maps each operator, with or without inversion and with each centring vector, to its index in
    // the full group. The table does not depend on the atom, so it is built once. The index is
    // ((sop - 1) * 2 + inv) * B + c: for B = 2, operator 3, inverted, second centring it is 11.
    // The atom loop computes the same index through g0.
    std::vector<int> in_group(std::size_t(std::max(nsym, 0)) * 2 * B, -1);
    for (int sop = 1; sop <= nsym; ++sop)
        for (int inv = 0; inv < 2; ++inv)
            for (std::size_t c = 0; c < B; ++c) {
                CS::Symmetry_Operator_Type op = cr.SpG.SymOp[std::size_t(sop - 1)];
                const float sg = inv ? -1.0f : 1.0f;
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) op.Rotation[i][j] = inv ? -op.Rotation[i][j] : op.Rotation[i][j];
                    // The translation changes sign before the centring is added, matching the
                    // image position -rp + t written in the atom loop.
                    op.Translation[i] = sg * op.Translation[i] + centring[c][i];
                }
                in_group[(std::size_t(sop - 1) * 2 + std::size_t(inv)) * B + c] = CS::Find_Operator(group, op);
            }
    std::array<std::int64_t, 3> span{};
    // The box gets 8 spare cell numbers per axis because its entries may lie outside it before
    // they are filtered. A multiplier of 2 gives m = 3 and a span of 11, which holds cells -4 to 6
    // after the shift by 4.
    for (int j = 0; j < 3; ++j) span[std::size_t(j)] = multcell ? out.m[std::size_t(j)] + 8 : out.m[std::size_t(j)];
    const std::uint64_t cells = std::uint64_t(span[0]) * std::uint64_t(span[1]) * std::uint64_t(span[2]);
    std::vector<Vec3f> orbit(std::max<std::size_t>(group.size(), 1));
    std::vector<int> point_of(group.size());
    std::vector<std::uint64_t> site;
    site.reserve(N);
    // Packs atom, orbit point and cell into one integer, each part scaled by the range of the
    // parts below it, so equal keys mean the same site. It reads orbit and point_of by reference,
    // which must hold the results for atom a at the time of the call. An operator without a group
    // index, or a point outside the orbit, gives No_Site.
    auto site_of = [&](int a, int points, std::size_t g, const Vec3f& y) -> std::uint64_t {
        const int p = in_group[g] >= 0 ? point_of[std::size_t(in_group[g])] : -1;
        if (p < 0 || p >= points) return No_Site;
        std::uint64_t cell = 0;
        for (int j = 0; j < 3; ++j) {
            // Entry and orbit point differ by about a whole number of cells, and rounding absorbs
            // both single-precision error and the small shift of a snapped site: 1.9999 against 0
            // is cell 2.
            std::int64_t n = std::llround(double(y[j]) - double(orbit[std::size_t(p)][j]));
            // In the box the cell number is shifted and clamped. In the magnetic cell it wraps,
            // and the added span corrects the negative remainder of C++: -1 with span 2 becomes 1.
            n = multcell ? std::clamp<std::int64_t>(n + 4, 0, span[std::size_t(j)] - 1)
                         : ((n % span[std::size_t(j)]) + span[std::size_t(j)]) % span[std::size_t(j)];
            cell = cell * std::uint64_t(span[std::size_t(j)]) + std::uint64_t(n);
        }
        return (std::uint64_t(a) * CS::Site_Stabiliser::Max_Order + std::uint64_t(p)) * cells + cell;
    };

    for (int i = o + 1; i <= o + nat; ++i) {
        const std::size_t a = std::size_t(i - 1);
        auto P = [&](int q) { return at.value[Atom_Tables::Index(i, q)]; };
        // These atoms give no entries at all, so atom numbers in the result may have gaps.
        if (basis && (at.N_t[a] == 0 || at.N_t[a] == 2)) continue;
        const Vec3f r{P(Atom_Slot::X), P(Atom_Slot::Y), P(Atom_Slot::Z)};
        Vec3f R{}, I{}, F{};
        if (helix) {
            Helix_Moment({P(Atom_Slot::Moment), P(Atom_Slot::Moment + 1), P(Atom_Slot::Moment + 2),
                          P(Atom_Slot::Moment + 3), P(Atom_Slot::Moment + 4)},
                         O, s, R, I);
        } else if (spherical) {
            // The six columns are two triples of modulus, phi and theta, one for the cosine part
            // and one for the sine part.
            SPHER_TO_CRYST(P(Atom_Slot::Moment), P(Atom_Slot::Moment + 1), P(Atom_Slot::Moment + 2), O, s, R);
            SPHER_TO_CRYST(P(Atom_Slot::Moment + 3), P(Atom_Slot::Moment + 4), P(Atom_Slot::Moment + 5), O, s,
                           I);
        } else if (conical) {
            // The cone axes come from the first atom of the phase and serve all its later atoms,
            // which is why cu, cv and cw live outside the loop. The skip above applies to basis
            // functions only, so it cannot pass over this step.
            if (i == o + 1) {
                const float Ph = P(Atom_Slot::Moment + 3), Th = P(Atom_Slot::Moment + 4);
                cu = {s[0] * Cosd_sp(Ph) * Cosd_sp(Th), s[1] * Sind_sp(Ph) * Cosd_sp(Th), -s[2] * Sind_sp(Th)};
                cv = {-s[0] * Sind_sp(Ph), s[1] * Cosd_sp(Ph), 0.0f};
                cw = {s[0] * Cosd_sp(Ph) * Sind_sp(Th), s[1] * Sind_sp(Ph) * Sind_sp(Th), s[2] * Cosd_sp(Th)};
            }
            // The cone angle splits the modulus into a turning part ms and a part mc along the
            // axis: 4 at 30 degrees gives 2 and about 3.46.
            const float ms = P(Atom_Slot::Moment) * Sind_sp(P(Atom_Slot::Moment + 1)),
                        mc = P(Atom_Slot::Moment) * Cosd_sp(P(Atom_Slot::Moment + 1));
            R = Mat_Vec(O, {ms * cu[0], ms * cu[1], ms * cu[2]});
            I = Mat_Vec(O, {ms * cv[0], ms * cv[1], ms * cv[2]});
            // F is the constant part of the moment: it is added without the cosine or sine and
            // stays zero unless irf is 0.
            if (irf == 0) F = Mat_Vec(O, {mc * cw[0], mc * cw[1], mc * cw[2]});
        } else if (!basis) {
            R = {P(Atom_Slot::Moment), P(Atom_Slot::Moment + 1), P(Atom_Slot::Moment + 2)};
            I = {P(Atom_Slot::Moment + 3), P(Atom_Slot::Moment + 4), P(Atom_Slot::Moment + 5)};
        }
        const int mag = at.Mag[a];
        int points = 0;
        // Refills the buffers that site_of reads, so it must run for each atom before its first
        // entry. Without a group, points stays 0 and every entry gets No_Site, so none is removed
        // as a duplicate.
        if (!group.empty()) CS::Site_Orbit(r, group, {.reduce = false}, points, orbit, {}, point_of);
        for (int sop = 1; sop <= nsym; ++sop) {
            const auto& op = cr.SpG.SymOp[std::size_t(sop - 1)];
            Vec3f rp{};
            for (int c = 0; c < 3; ++c) {
                rp[c] = op.Translation[c];
                for (int d = 0; d < 3; ++d) rp[c] += float(op.Rotation[c][d]) * r[d];
            }
            Vec3f Rp{}, Ip{};
            float op_phase = 0.0f;
            if (basis) {
                // The sum is already made for this operator, so no rotation follows.
                Basis_Moment(job, ph, i, sop, Rp, Ip);
            } else if (mag == 0) {
                Rp = R;
                Ip = I;
            } else {
                // The sets of one operator lie together, and a mag above the number of sets uses
                // the last one.
                const std::size_t ic = std::size_t(sop - 1) * std::size_t(sets) + std::size_t(std::min(mag, sets) - 1);
                // Where the table has no entry, the first operator takes matrix 1 and the others
                // take 0, which leaves their moment at zero.
                const int q = ic < cr.Mag_Index.size() ? cr.Mag_Index[ic] : (sop == 1 ? 1 : 0);
                if (ic < cr.Mag_Phase.size()) op_phase = cr.Mag_Phase[ic];
                if (q != 0 && std::abs(q) <= 36) {
                    // The size of q selects a matrix, counted from 1, and its sign reverses the
                    // moment: -2 takes the second matrix with all elements negated.
                    const auto& rot = table[std::size_t(std::abs(q) - 1)];
                    const float sg = q < 0 ? -1.0f : 1.0f;
                    for (int c = 0; c < 3; ++c)
                        for (int d = 0; d < 3; ++d) {
                            Rp[c] += sg * float(rot[std::size_t(c)][std::size_t(d)]) * R[d];
                            Ip[c] += sg * float(rot[std::size_t(c)][std::size_t(d)]) * I[d];
                        }
                }
            }
            const std::size_t g0 = std::size_t(sop - 1) * 2 * B;
            for (std::size_t j = 0; j < trans.size(); ++j) {
                const Vec3f& t = trans[j];
                // The phase is counted in turns, not radians. With k = (0.5, 0, 0) and no other
                // phase, the cell at t = (1, 0, 0) has half a turn, so the cosine is -1 and the
                // turning part of the moment is reversed.
                double arg =
                    double(k1[0]) * t[0] + double(k1[1]) * t[1] + double(k1[2]) * t[2] + P(Atom_Slot::MagPh);
                if (conical)
                    arg += double(k1[0]) * r[0] + double(k1[1]) * r[1] + double(k1[2]) * r[2] +
                           P(Atom_Slot::Moment + 2);
                else if (!basis) arg += op_phase;
                // The operator's phase has entered only for moments that are neither conical nor
                // made of basis functions.
                const float ct = float(std::cos(two_pi * arg)), st = float(std::sin(two_pi * arg));
                Vec3f mom{};
                for (int c = 0; c < 3; ++c) mom[c] = Rp[c] * ct + Ip[c] * st + F[c];
                out.x.push_back({rp[0] + t[0], rp[1] + t[1], rp[2] + t[2]});
                out.moment.push_back(mom);
                out.atom.push_back(i);
                // The position must be pushed first, since its last element is read here. j % B is
                // the centring of this translation.
                site.push_back(site_of(i, points, g0 + j % B, out.x.back()));
                if (!centric) continue;
                // An axial moment keeps its sign under the inversion, unless
                // the centre carries time reversal.
                Vec3f im = mom;
                if (!basis)
                    for (int c = 0; c < 3; ++c) im[c] *= image_sign;
                out.x.push_back({-rp[0] + t[0], -rp[1] + t[1], -rp[2] + t[2]});
                out.moment.push_back(im);
                out.atom.push_back(i);
                // The extra B selects the inverted half of this operator's block in in_group.
                site.push_back(site_of(i, points, g0 + B + j % B, out.x.back()));
            }
        }
    }

    // Into the magnetic cell.
    const std::size_t G = out.x.size();
    out.keep.assign(G, 1);
    if (multcell) {
        const float n0 = float(multcell[0]), n1 = float(multcell[1]), n2 = float(multcell[2]);
        // Each pass writes only its own x and keep elements, so the loop needs no lock. This
        // relies on keep holding chars: the packed bits of a vector of bool would be shared
        // between threads.
        const long work = long(G) * 8;
#pragma omp parallel for schedule(static) if (work >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(work))
        for (long e = 0; e < long(G); ++e) {
            Vec3f& x = out.x[std::size_t(e)];
            // The division is by the multipliers asked for, not by out.m, which is one larger
            // here. Both faces therefore land exactly on 0 and 1.
            x[0] /= n0;
            x[1] /= n1;
            x[2] /= n2;
            for (int c = 0; c < 3; ++c)
                if (!(x[c] >= 0.0f && x[c] <= 1.0f)) out.keep[std::size_t(e)] = 0;
        }
    } else {
        // Only the scale changes: a coordinate may stay outside 0 to 1, as the site keys have
        // already counted cells modulo the magnetic cell.
        for (Vec3f& x : out.x)
            for (int c = 0; c < 3; ++c) x[c] /= float(out.m[std::size_t(c)]);
    }
    // Runs after the box test, so that an entry outside the box cannot displace one inside it. The
    // keys do not use the scaled positions.
    Remove_Duplicate_Sites(site, out.keep);
    return true;
}

// Builds the whole text in memory and hands it over once at the end, so a refused cell leaves no
// partial file. An invalid phase number returns without a message.
void GENERATE_P1_MCIF(Job_State& job, int ph, const int* multcell) {
    if (ph < 1 || ph > NPHT) return;
    const auto& pe = job.phase.phase[std::size_t(ph - 1)];
    const auto& cr = job.crystal.phase[std::size_t(ph - 1)];
    const std::string code = Trim(job.shell.CODEFIL[0]);
    // This must precede P1_Magnetic_Cell, which divides positions by these multipliers.
    if (multcell && (multcell[0] < 1 || multcell[1] < 1 || multcell[2] < 1)) {
        WRITE_MESSAGE(job, " => MULTCELL multipliers below 1 for phase " + std::to_string(ph) +
                               ": no P1 magnetic CIF file is written");
        return;
    }
    P1_Cell cell;
    if (!P1_Magnetic_Cell(job, ph, multcell, cell)) {
        WRITE_MESSAGE(job, " => The magnetic cell of phase " + std::to_string(ph) +
                               " holds too many atoms: no P1 magnetic CIF file is written");
        return;
    }
    // The phase number without blanks; the job's folder keeps its own.
    const std::string name = code + std::to_string(ph) + ".mcif";

    // A phase without propagation vectors still lists one, written below under the name GM.
    const int K = pe.Nvk == 0 ? 1 : Used_Propagation_Vectors(pe);
    std::ostringstream f;
    f << "#  ---------------------------------------------\n"
      << "#  Magnetic CIF file generated by Korvel in P1\n"
      << "#  ---------------------------------------------\n"
      << "# This is a simple mCIF in P1 in the magnetic unit cell\n"
      << "# This is valid only for simple commensurate structures\n"
      << "# (waiting for a more appropriate tool in the future...)\n"
      << "# MagCIF file for: " << Trim(pe.Name) << '\n';
    std::string stamp(64, ' ');
    Write_Date_Time(nullptr, &stamp);
    f << Trim(stamp) << "\n \n";
    // A block name of its own: "data_" alone is refused by CIF readers.
    // (the job code without its folder).
    // A code too long for a block code gives up its end, never the phase number.
    std::string block = LTCX_Files::File_Name_Here(code);
    block.erase(std::remove(block.begin(), block.end(), ' '), block.end());
    const std::string number = std::to_string(ph);
    block = LTCX_Structure_Files::CIF_Block_Code(block + number);
    // If shortening removed the number, it overwrites the last characters: "abcdefg" with phase 12
    // becomes "abcde12".
    if (block.size() >= number.size() && block.compare(block.size() - number.size(), number.size(), number) != 0)
        block.replace(block.size() - number.size(), number.size(), number);
    f << "data_" << block << '\n'
      << "_citation_journal_abbrev ?\n_citation_journal_volume ?\n_citation_page_first     ?\n"
      << "_citation_page_last      ?\n_citation_article_id     ?\n_citation_year           ?\n"
      << "loop_\n_citation_author_name\n?\n\n"
      << "_atomic_positions_source_database_code_ICSD  ?\n_atomic_positions_source_other    .  \n\n"
      << "_Neel_temperature  ?\n_magn_diffrn_temperature  ?\n_exptl_crystal_magnetic_properties_details\n;\n;\n \n"
      << "_magnetic_space_group_standard_setting  'no'\n"
      << "_parent_space_group.name_H-M  \"" << Trim(pe.SpaceGroup_Symbol) << "\"\n\n"
      << "_space_group.magn_number_BNS  ?\n_space_group.magn_name_BNS    ?\n"
      << "_space_group.magn_number_OG   ?\n_space_group.magn_name_OG     ?\n\n\n";
    const auto& c = cr.Cell;
    for (int j = 0; j < 6; ++j) {
        // Lengths and their sigmas grow with the cell while angles stay: 5.0 with sigma 0.001
        // doubled is 10.0 with 0.002. A box takes the multipliers asked for, because cell.m counts
        // the extra layer.
        const float factor = j < 3 ? float(multcell ? multcell[j] : cell.m[std::size_t(j)]) : 1.0f;
        const float v = j < 3 ? c.lengths[j] * factor : c.angles[j - 3];
        const float sg = j < 3 ? c.length_sigmas[j] * factor : c.angle_sigmas[j - 3];
        std::string item(LTCX_CIF::Cell_Item_Names[std::size_t(j)]);
        item.resize(std::max<std::size_t>(item.size() + 1, 18), ' ');
        f << item << Trim(LTCX_String_Utilities::SetNum_Std_Whole(v, sg)) << '\n';
    }
    f << '\n';
    if (K >= 1) {
        f << "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n";
        for (int i = 1; i <= K; ++i) {
            const LTCX_Math::Vec3<float> k =
                std::size_t(i) <= cr.Kvec.size() ? cr.Kvec[std::size_t(i - 1)] : LTCX_Math::Vec3<float>{};
            const std::string t = LTCX_String_Utilities::Frac_Trans_2Dig(k);
            // The first and last characters of the vector's text are dropped and quotes are
            // written around the rest.
            f << (pe.Nvk == 0 ? std::string("GM") : "Kv_" + std::to_string(i)) << "  '"
              << (t.size() >= 2 ? t.substr(1, t.size() - 2) : t) << "'\n";
        }
    }
    // The identity is the only operation listed, because every atom of the cell is written out.
    f << "\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1   x,y,z,+1\n\n"
      << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      << "_atom_site_fract_z\n_atom_site_occupancy\n";
    // Labels numbered within each run of entries of one atom.
    std::vector<std::string> labels(cell.x.size());
    std::string previous;
    int counter = 0;
    bool first = true;
    for (std::size_t e = 0; e < cell.x.size(); ++e) {
        if (!cell.keep[e]) continue;
        const std::string& label = job.atoms.Label[std::size_t(cell.atom[e] - 1)];
        // The count continues over neighbouring atoms that share a label, so their copies stay
        // distinct: Fe_1, Fe_2 and so on.
        counter = (first || Trim(label) != previous) ? 1 : counter + 1;
        first = false;
        previous = Trim(label);
        std::string l = previous + "_" + std::to_string(counter);
        l.erase(std::remove(l.begin(), l.end(), ' '), l.end());
        l = LTCX_CIF::CIF_Word(l);  // a label starting with _ is quoted
        labels[e] = Fixed_Text(l, std::max<std::size_t>(15, l.size()));
    }
    // Each entry keeps the occupancy of its site (a full one as 1.0000): a
    // site of 1E-5 written as full would put a whole atom where the run had none.
    std::vector<std::string> occupancy(std::size_t(NATS + 1));
    std::vector<std::string> types(std::size_t(NATS + 1));
    for (std::size_t e = 0; e < cell.x.size(); ++e) {
        if (!cell.keep[e]) continue;
        std::string& t = types[std::size_t(cell.atom[e])];
        if (t.empty()) t = "  " + Fixed_Text(Mcif_Type_Symbol(job.atoms.Species[std::size_t(cell.atom[e] - 1)]), 4);
        std::string& o = occupancy[std::size_t(cell.atom[e])];
        if (o.empty()) {
            const std::size_t a = std::size_t(cell.atom[e] - 1);
            const float occ = Site_Occupancy_Of_Files(job.atoms.value[Atom_Tables::Index(cell.atom[e], 5)],
                                                      job.atoms.Mult[a], cr.SpG.Multiplicity,
                                                      job.output.PN[std::size_t(ph - 1)]);
            // Full within the magnetic CIF's rounding of 1 (as the magnetic CIF writes it).
            o = std::fabs(occ - 1.0f) <= 0.001f ? Fmt_F(1.0, 8, 4) : LTCX_String_Utilities::Float_Field_Text(occ, 8, 4);
        }
        f << labels[e] << t << Whole_Field(cell.x[e][0]) << Whole_Field(cell.x[e][1]) << Whole_Field(cell.x[e][2])
          << o << '\n';
    }
    f << "\nloop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n_atom_site_moment.crystalaxis_y\n"
      << "_atom_site_moment.crystalaxis_z\n";
    // Uses the same order and filter as the site loop, so each site has one moment row, zero
    // moments included.
    for (std::size_t e = 0; e < cell.x.size(); ++e) {
        if (!cell.keep[e]) continue;
        f << labels[e] << Whole_Field(cell.moment[e][0]) << Whole_Field(cell.moment[e][1])
          << Whole_Field(cell.moment[e][2]) << '\n';
    }
    f << '\n';
    Write_Run_Output(job, name, f.str());
}

}  // namespace Korvel

/*
 * Finds the atom images that lie within a cutoff of an origin atom, using translations and
 * centring vectors. Both public functions prepare the centring list and plane spacings, then call
 * Images_Near for each origin and partner, passing a callback that receives every accepted image.
 * P1_dist stores what it receives in the cell atom tables and can stop the search; List_Distances
 * applies symmetry operators to the partner first and only prints. The list of accepted positions
 * belongs to the caller, which must seed it with the origin and decides when it starts afresh.
 */
#include "crystal/p1_distances.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "crystal/neighbour_window.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Distances_Angles {

using LTCX_Atom_Lists::Cell_Atoms_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Record;

namespace {

std::string Pad(std::string_view s, std::size_t w) { return LTCX_Text::Fixed_Text(s, w); }

std::string F3(const Vec3<float>& v) { return Fmt_F(v[0], 8, 4) + Fmt_F(v[1], 8, 4) + Fmt_F(v[2], 8, 4); }

void Atom_Header(std::ostream& out, float dist_max, const std::string& name, const Vec3<float>& x0,
                 std::string_view columns) {
    const std::string dashes = "    " + std::string(67, '-');
    out << "\n\n" << dashes << '\n';
    out << "    Distances less than" << Fmt_F(dist_max, 8, 4) << "  to atom: " << name << F3(x0) << '\n';
    out << dashes << "\n\n\n\n\n" << columns << "\n\n\n";
}

// The centring vectors, the null vector first (at least that one).
std::vector<Vec3<float>> Centrings(const Space_Group_Type& g) {
    // The upper bound is at least 1, so the clamp stays valid with an empty Latt_trans and the
    // result always holds one vector. List_Distances divides by its size and relies on that. Entry
    // 0 stays null whatever the group stores there, hence the copy from index 1.
    const int n = std::clamp(g.Num_Lattice, 1, std::max(1, int(g.Latt_trans.size())));
    std::vector<Vec3<float>> v(std::size_t(n), Vec3<float>{});
    for (int l = 1; l < n; ++l) v[std::size_t(l)] = g.Latt_trans[std::size_t(l)];
    return v;
}

// The images y + centring + (t1, t2, t3) within dist_max of x0, in the order
// t1, t2, t3, centring, each given to accept(x1, T, d); the duplicate test
// runs against accepted. accept returns false to stop the search.
template <class Accept>
bool Images_Near(const Vec3<float>& x0, const Vec3<float>& y, const std::vector<Vec3<float>>& latt,
                 const Vec3<float>& spacing, float dist_max, const Mat3<float>& orth,
                 std::vector<Vec3<float>>& accepted, Accept&& accept) {
    // The translations that can bring one of the centring images within reach.
    Vec3<int> lo{1 << 30, 1 << 30, 1 << 30}, hi{-(1 << 30), -(1 << 30), -(1 << 30)};
    // The loop below merges the windows of all centring images into one range. Along one axis with
    // x0 = 0.1, y = 0.2 and reach 0.45, the plain image needs t = 0, while the image shifted by
    // 0.5 needs t = -1, so the merged range is -1 to 0. Combinations that only the merging lets in
    // are rejected later by the plane and distance tests.
    bool any = false;
    const Vec3<float> reach = Detail::Reach(spacing, dist_max);
    for (const auto& L : latt) {
        Vec3<int> a, b;
        if (!Detail::Translation_Window(x0, {y[0] + L[0], y[1] + L[1], y[2] + L[2]}, reach, a, b)) continue;
        any = true;
        for (int m = 0; m < 3; ++m) lo[m] = std::min(lo[m], a[m]), hi[m] = std::max(hi[m], b[m]);
    }
    // Nothing within reach is a normal result; false is kept for a search stopped by accept.
    if (!any) return true;
    for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
        for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
            for (int t3 = lo[2]; t3 <= hi[2]; ++t3)
                for (const auto& L : latt) {
                    const Vec3<float> T{L[0] + float(t1), L[1] + float(t2), L[2] + float(t3)};
                    const Vec3<float> x1{y[0] + T[0], y[1] + T[1], y[2] + T[2]};
                    const Vec3<float> dx{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
                    // The separation measured across a set of lattice planes can't exceed the true
                    // distance, so this test discards images without a square root and loses no
                    // neighbour.
                    if (Detail::Beyond_Planes(dx, spacing, dist_max)) continue;
                    // Both tests only reject: the cheaper one first.
                    const float d = Detail::Cart_Length(orth, dx);
                    // The lower bound removes the origin atom itself, which turns up at zero
                    // translation when the partner is the same atom, and any other atom sitting on
                    // the same point.
                    if (d < 0.001f || d > dist_max) continue;
                    if (Detail::Already_Seen(accepted, x1)) continue;
                    // The image is recorded as accepted only after the callback agrees, so one
                    // that stops the search is not added.
                    if (!accept(x1, T, d)) return false;
                    accepted.push_back(x1);
                }
    return true;
}

bool Too_Many_P1() {
    return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                 "Too many connected atoms! in sub. P1_dist");
}

}  // namespace

bool P1_dist(float dist_max, const Cell_Type& cell, const Space_Group_Type& g, Cell_Atoms_Type& ca,
             std::ostream* out) {
    Init_Err_Geometry();
    const int n = std::max(ca.N_Atoms, 0);
    // The neighbour tables are flat, with Max_Coord consecutive slots for each atom. Checking all
    // sizes here lets the loops below index them without further tests.
    const std::size_t slots = std::size_t(std::max(ca.Max_Coord, 0)) * std::size_t(n);
    if (ca.Room() < n || int(ca.X.size()) < n || int(ca.Neighbour_Count.size()) < n ||
        ca.Neighbour_Atom.size() < slots || ca.Neighbour_Dist.size() < slots || ca.Neighbour_X.size() < slots)
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     "P1_dist: the cell atom tables hold fewer atoms than N_Atoms");
    // A cutoff of 3.3 gives r = 3, then 0.74048 * 27 = 19.99, rounded to 20 and tripled to 60
    // neighbours. The cap of 1.0e8 keeps the rounding and the tripling in range for huge cutoffs,
    // and the smaller of this limit and Max_Coord applies.
    const double r = std::max(0.0, double(dist_max)) / 1.1;
    const long long limit_by_volume = 3 * std::llround(std::min(0.74048 * r * r * r, 1.0e8));
    const int limit = int(std::min<long long>(limit_by_volume, ca.Max_Coord));
    const auto latt = Centrings(g);
    const Vec3<float> spacing = Detail::Plane_Spacings(cell);
    // A bond takes one entry in both arrays, so the shorter one sets the room.
    const std::size_t bond_room = std::min(ca.Bond_Dist.size(), ca.Bond_Type.size());
    std::vector<int> matrix(std::size_t(n) * std::size_t(n), 0);  // (origin, extremity)
    std::vector<Vec3<float>> accepted;
    accepted.reserve(std::size_t(std::max(ca.Max_Coord, 0)) + 1);
    int nb = 0;
    for (int i = 1; i <= n; ++i) {
        const Vec3<float> x0 = ca.X[std::size_t(i - 1)];
        const std::string name_i = Pad(ca.Label[std::size_t(i - 1)], 6);
        if (out)
            Atom_Header(
                *out, dist_max, name_i, x0,
                " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
        // First slot of atom i: with 12 slots per atom, atom 3 starts at 24 and its second
        // neighbour goes into 25.
        const std::size_t base = std::size_t(i - 1) * std::size_t(ca.Max_Coord);
        int k = 0;
        bool failed = false;
        for (int j = 1; j <= n && !failed; ++j) {
            const std::string name_j = Pad(ca.Label[std::size_t(j - 1)], 6);
            // Starts afresh for each partner, so duplicates are sought only among images of the
            // same atom j; two different atoms on one point are both counted.
            accepted.assign(1, x0);
            Images_Near(
                x0, ca.X[std::size_t(j - 1)], latt, spacing, dist_max, cell.Cr_Orth_cel, accepted,
                [&](const Vec3<float>& x1, const Vec3<float>& T, float d) {
                    // Printed before the limit is tested, so the distance that overruns the limit
                    // still appears in the listing.
                    if (out) {
                        Record rec;
                        rec << " " << Fmt_I(i, 4) << Fmt_I(j, 4) << "   (" << name_i << ")-(" << name_j
                            << "):" << Fmt_F(d, 10, 4) << "  "
                            << Pad(LTCX_String_Utilities::Frac_Trans_1Dig(T), 40) << Fmt_T{62} << F3(x1);
                        *out << rec << '\n';
                    }
                    ++matrix[std::size_t(i - 1) * std::size_t(n) + std::size_t(j - 1)];
                    // The count is tested before the slot is written, which keeps the index inside
                    // this atom's block. The flag is needed as well as the false return, because
                    // the result of Images_Near is not used and the partner loop must end too.
                    if (++k > limit) return failed = true, false;
                    const std::size_t s = base + std::size_t(k - 1);
                    ca.Neighbour_Atom[s] = j;
                    ca.Neighbour_Dist[s] = d;
                    ca.Neighbour_X[s] = T;
                    // A bond is already known when its length agrees within 0.001 and its type
                    // matches. Returning true keeps the neighbour just stored and adds no new
                    // bond.
                    for (int b = 0; b < nb; ++b)
                        if (std::fabs(d - ca.Bond_Dist[std::size_t(b)]) <= 0.001f &&
                            LTCX_Atom_Lists::Same_Bond_Type(name_i, name_j, ca.Bond_Type[std::size_t(b)]))
                            return true;
                    // A full bond list ends the search with the same error as too many neighbours.
                    if (std::size_t(nb) == bond_room) return failed = true, false;
                    ca.Bond_Dist[std::size_t(nb)] = d;
                    ca.Bond_Type[std::size_t(nb)] = Pad(LTCX_Atom_Lists::Get_Bond_Type(name_i, name_j), 20);
                    ++nb;
                    return true;
                });
        }
        // On this return the counts of earlier atoms are already stored, the slots of atom i may
        // be partly filled, and N_Bonds keeps its old value.
        if (failed) return Too_Many_P1();
        ca.Neighbour_Count[std::size_t(i - 1)] = k;
    }
    ca.N_Bonds = nb;
    if (out) {
        *out << "\n\n -------------------\n Neighbouring matrix\n -------------------\n\n";
        *out << "     ";
        for (int j = 1; j <= n; ++j) *out << Fmt_I(j, 3);
        *out << "\n\n";
        for (int i = 1; i <= n; ++i) {
            *out << Fmt_I(i, 3) << "  ";
            for (int j = 1; j <= n; ++j)
                *out << Fmt_I(matrix[std::size_t(i - 1) * std::size_t(n) + std::size_t(j - 1)], 3);
            *out << '\n';
        }
        *out << "\n\n";
    }
    return true;
}

void List_Distances(std::ostream& out, float dist_max, const Cell_Type& cell, const Space_Group_Type& g,
                    const LTCX_Atom_Lists::Atom_List_Type& atoms) {
    const auto latt = Centrings(g);
    // One lattice point's worth of operators: the reduced set with its
    // inverted half whenever the group is centric, wherever the centre lies.
    const int n_all = std::clamp(g.Multiplicity, 0, int(g.SymOp.size()));
    // Dividing by the number of centring vectors leaves one lattice point's share: 192 operators
    // with 4 vectors give 48. Images_Near adds the centring itself, so the loop takes only the
    // first n_ops, which must therefore cover one lattice point.
    const int n_ops = std::max(0, n_all / int(latt.size()));
    const int n = std::clamp(atoms.N_Atoms, 0, int(atoms.Atom.size()));
    const Vec3<float> spacing = Detail::Plane_Spacings(cell);

    if (g.Centre_Code == 2) {
        // The operators combined with the inversion, two to a line, at most 12 lines.
        std::vector<std::string> block(12, std::string(80, ' '));
        int line = 0;
        for (int op = g.Num_Ops + 1; op <= 2 * g.Num_Ops && line < 12; ++op) {
            const std::string sym =
                std::size_t(op - 1) < g.SymopSymb.size() ? g.SymopSymb[std::size_t(op - 1)] : "";
            const std::string text =
                " => SYMM(" + Fmt_I(op, 2) + "): " + std::string(LTCX_Text::Trimmed(sym));
            // Odd operator numbers go left and even ones right, and the line advances after an
            // even one. With Num_Ops = 4, operators 5 and 6 share the first line and 7 and 8 the
            // second; with Num_Ops = 3, operator 4 stands alone on the right of the first.
            const bool odd = op % 2 == 1;
            const std::size_t col = odd ? 0 : 35, width = odd ? 34 : 35;
            block[std::size_t(line)].replace(col, width, Pad(text, width));
            if (!odd) ++line;
        }
        out << " => Symmetry operators combined with inversion centre:\n";
        // The bound includes the line after the last filled one, so a blank line closes the block
        // unless all 12 are used.
        for (int l = 0; l <= std::min(line, 11); ++l) out << block[std::size_t(l)] << '\n';
    }

    std::vector<Vec3<float>> accepted;
    for (int i = 1; i <= n; ++i) {
        const Vec3<float> x0 = atoms.Atom[std::size_t(i - 1)].X;
        const std::string name_i = Pad(atoms.Atom[std::size_t(i - 1)].Label, 5);
        Atom_Header(out, dist_max, name_i, x0,
                    " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
        for (int j = 1; j <= n; ++j) {
            const std::string name_j = Pad(atoms.Atom[std::size_t(j - 1)].Label, 5);
            // Seeded once per partner, outside the operator loop: when several operators carry an
            // atom onto the same point, the image is listed once, under the first operator that
            // reaches it.
            accepted.assign(1, x0);
            for (int op = 1; op <= n_ops; ++op) {
                const Vec3<float> y = LTCX_Crystallographic_Symmetry::ApplySO(
                    g.SymOp[std::size_t(op - 1)], atoms.Atom[std::size_t(j - 1)].X);
                Images_Near(x0, y, latt, spacing, dist_max, cell.Cr_Orth_cel, accepted,
                            [&](const Vec3<float>& x1, const Vec3<float>& T, float d) {
                                Record rec;
                                rec << " " << Fmt_I(i, 4) << Fmt_I(j, 4) << Fmt_I(op, 4) << "   (" << name_i
                                    << ")-(" << name_j << "):" << Fmt_F(d, 10, 4) << "  "
                                    << Pad(LTCX_String_Utilities::Frac_Trans_1Dig(T), 40) << Fmt_T{66}
                                    << F3(x1);
                                out << rec << '\n';
                                // The listing has no neighbour limit, so the search is never
                                // stopped.
                                return true;
                            });
            }
        }
    }
}

}  // namespace LTCX_Distances_Angles

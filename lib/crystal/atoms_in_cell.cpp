/*
 * Fills the unit cell with the symmetry images of an atom list, prints those images, and joins an
 * atom list with a list of peaks. Site_Images_In_Cell finds the distinct positions for both the
 * expansion and the printed list, which first bring the atom into the cell; the expansion also
 * uses its operator-to-image table to add up occupancies. Merge_Equivalent_Atoms works apart from
 * these and applies the operators to the peaks itself. Outputs are emptied before the inputs are
 * read, so one list must not serve as both.
 */
#include "crystal/atoms_in_cell.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Atom_Lists {

using LTCX_Crystallographic_Symmetry::ApplySO;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

// Without the conventional cell the count is Num_Ops when Centre_Code is 1 and twice that
// otherwise, capped by the operators held: Num_Ops 4 with another code and 32 operators gives 8.
// The expansion uses it as a prefix length, so the operators of one lattice point must stand first
// in SymOp.
int Ops_Of(const Space_Group_Type& g, bool conventional) {
    const int all = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    if (conventional) return all;
    return std::min(all, g.Centre_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops);
}

// Label Fe1 with k = 2 gives Fe1_2, set to the 20 characters of the Label field; callers pass the
// result through Trim to drop the padding.
std::string Image_Label(const std::string& label, int k) {
    return LTCX_Text::Fixed_Text(std::string(LTCX_Text::Trimmed(label)) + "_" + std::to_string(k), 20);
}

std::string Trim(const std::string& s) {
    return std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(s, 20)));
}

// Matrix times column vector; with Cr_Orth_cel it turns fractional coordinates, or differences of
// them, into Cartesian Angstroms.
Vec3<float> Cart(const LTCX_Math::Mat3<float>& m, const Vec3<float>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

Vec3<float> Reduce_To_Unit_Cell(const Vec3<float>& x) {
    Vec3<float> r;
    for (int m = 0; m < 3; ++m) {
        // Subtracting the floor takes -0.25 to 0.75 and 1.25 to 0.25. The negated comparison that
        // follows also sends a NaN to 0, so the result lies in [0, 1).
        float v = x[m] - std::floor(x[m]);
        if (!(v < 1.0f) || v < 0.0f) v = 0.0f;  // -1e-9 rounds to 1.0 in single precision
        r[m] = v;
    }
    return r;
}

// x should already lie in the cell: the rule turns reduction off, and the last loop starts at
// image 1 and leaves image 0 as it is. A point_of table, when given, needs one entry per operator
// and returns the index of the image that operator leads to.
std::vector<Vec3<float>> Site_Images_In_Cell(const Space_Group_Type& g, const LTCX_Crystal_Metrics::Cell_Type& cell,
                                             const Vec3<float>& x, bool conventional, float tolerance,
                                             std::span<int> point_of) {
    namespace CS = LTCX_Crystallographic_Symmetry;
    const int all = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    std::array<std::array<double, 3>, 3> metric{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) metric[i][j] = cell.GD[i][j];
    CS::Site_Orbit_Rule rule;
    // The rule points to the local metric, so it must not be kept beyond this call.
    rule.near = CS::Site_Nearness{tolerance, &metric};
    rule.reduce = false;
    if (!conventional) {
        rule.lattice = "Z";
        // Num_Lattice is held between 0 and the number of vectors present, because first() with a
        // longer length is undefined.
        rule.centring = std::span(g.Latt_trans).first(
            std::min<std::size_t>(g.Latt_trans.size(), std::size_t(std::max(g.Num_Lattice, 0))));
    }
    // Room for one image per operator, the most an orbit can have; count then tells how many are
    // distinct and the rest is cut off.
    std::vector<Vec3<float>> images(std::size_t(std::max(all, 1)));
    int count = 0;
    CS::Site_Orbit(x, std::span(g.SymOp).first(std::size_t(all)), rule, count, images, {}, point_of);
    images.resize(std::size_t(count));
    for (std::size_t k = 1; k < images.size(); ++k) images[k] = Reduce_To_Unit_Cell(images[k]);
    return images;
}

void Expand_Atoms_In_Cell(const Space_Group_Type& g, const Atom_List_Type& asym, Atom_List_Type& cell_atoms,
                          bool conventional) {
    // Without a cell, nearness of images is judged in the metric of Nominal_Cell, not in that of
    // the crystal.
    Expand_Atoms_In_Cell(g, LTCX_Crystal_Metrics::Nominal_Cell(), asym, cell_atoms, conventional);
}

void Expand_Atoms_In_Cell(const Space_Group_Type& g, const LTCX_Crystal_Metrics::Cell_Type& cell,
                          const Atom_List_Type& asym, Atom_List_Type& cell_atoms, bool conventional,
                          float tolerance) {
    cell_atoms = Atom_List_Type{};
    const int m = Ops_Of(g, conventional);
    const int n = std::min<int>(asym.N_Atoms, int(asym.Atom.size()));
    std::vector<Atom_Type> work;
    work.reserve(std::size_t(std::max(n, 0)) * std::size_t(std::max(m, 1)));
    std::vector<int> point_of(std::size_t(std::max(std::min<int>(g.Multiplicity, int(g.SymOp.size())), 1)), 0);
    for (int i = 0; i < n; ++i) {
        const Atom_Type& a = asym.Atom[std::size_t(i)];
        // Inactive atoms leave no records, so places in cell_atoms do not follow those in asym.
        if (!a.Active) continue;
        const Vec3<float> x0 = Reduce_To_Unit_Cell(a.X);
        const std::vector<Vec3<float>> images = Site_Images_In_Cell(g, cell, x0, conventional, tolerance, point_of);
        // point_of counts images from 0 for each atom; this offset turns its entries into places
        // in work.
        const std::size_t first = work.size();
        for (std::size_t k = 0; k < images.size(); ++k) {
            Atom_Type t = a;
            // Image 0 stands for the listed atom and keeps its label and Mult; the others become
            // separate atoms numbered from 2.
            if (k > 0) {
                t.Label = Trim(Image_Label(a.Label, int(k) + 1));
                t.Active = true;
                t.Mult = 1;
            }
            t.X = images[k];
            // Starts at zero because the operator loop below adds the occupancy up, for image 0
            // too. With Occ 0.25 and 8 operators that give 2 images, 4 operators each, both images
            // end at 1.0.
            t.Occ = 0.0f;
            work.push_back(std::move(t));
        }
        // Each operator (of one lattice point for a primitive share) brings
        // the atom's occupancy to the image it gives.
        for (int j = 0; j < m && j < int(point_of.size()); ++j) work[first + std::size_t(point_of[std::size_t(j)])].Occ += a.Occ;
    }
    cell_atoms.N_Atoms = int(work.size());
    cell_atoms.Atom = std::move(work);
}

// Inactive atoms are listed too, so images.Atom[i] belongs to asym.Atom[i]. A null out fills the
// images without printing.
void Write_Atoms_Conventional_Cell(const Space_Group_Type& g, const LTCX_Crystal_Metrics::Cell_Type& cell,
                                   const Atom_List_Type& asym, Atom_Images_List_Type& images,
                                   std::ostream* out, float tolerance) {
    using LTCX_Format::Fmt_F;
    images = Atom_Images_List_Type{};
    const int n = std::min<int>(asym.N_Atoms, int(asym.Atom.size()));
    images.N_Atoms = std::max(n, 0);
    images.Atom.resize(std::size_t(images.N_Atoms));
    if (out)
        *out << "\n     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n"
             << "     =============================================== \n\n";
    // Writes through out without a check, so it may be called only when out is set.
    auto line = [&](const std::string& label, const Vec3<float>& x) {
        const Vec3<float> c = Cart(cell.Cr_Orth_cel, x);
        *out << "       " << LTCX_Text::Fixed_Text(label, 20) << "  " << Fmt_F(x[0], 10, 5)
             << Fmt_F(x[1], 10, 5) << Fmt_F(x[2], 10, 5) << "  " << Fmt_F(c[0], 10, 5) << Fmt_F(c[1], 10, 5)
             << Fmt_F(c[2], 10, 5) << '\n';
    };
    for (int i = 0; i < n; ++i) {
        const Atom_Type& a = asym.Atom[std::size_t(i)];
        Atom_Images_Type& im = images.Atom[std::size_t(i)];
        im.Chem_Symbol = a.Chem_Symbol;
        const Vec3<float> x0 = Reduce_To_Unit_Cell(a.X);
        if (out)
            *out << "\n => Equivalent positions of atom: " << LTCX_Text::Fixed_Text(a.Label, 20) << '\n'
                 << "                                    x         y         z          Xc        Yc        "
                    "Zc\n";
        im.Image_X = Site_Images_In_Cell(g, cell, x0, true, tolerance);
        im.Image_Label.clear();
        for (std::size_t k = 0; k < im.Image_X.size(); ++k) {
            // The first image is numbered here as well: Fe1 starts at Fe1_1, while
            // Expand_Atoms_In_Cell leaves it as Fe1.
            im.Image_Label.push_back(Trim(Image_Label(a.Label, int(k) + 1)));
            if (out) line(im.Image_Label.back(), im.Image_X[k]);
        }
        im.N_Images = int(im.Image_X.size());
    }
    if (out) *out << "\n\n";
}

// An atom matches a peak when some symmetry image of the peak lies within 0.25 A of it. The result
// holds matched atoms, then unmatched atoms, then unclaimed peaks. Each peak takes four numbers:
// x, y, z and a value that ends up in Occ.
void Merge_Equivalent_Atoms(const LTCX_Crystal_Metrics::Cell_Type& cell, const Atom_List_Type& atoms,
                            int n_peaks, std::span<const float> peaks, const Space_Group_Type& g,
                            Atom_List_Type& merged) {
    merged = Atom_List_Type{};
    const int n = std::min<int>(atoms.N_Atoms, int(atoms.Atom.size()));
    const int np = std::clamp(n_peaks, 0, int(peaks.size() / 4));  // never read beyond the caller's array
    const int m = Ops_Of(g, true);
    // Peak numbers run from 1, so that 0 can mean no peak was found.
    std::vector<int> peak_of(std::size_t(std::max(n, 0)), 0);
    std::vector<bool> used(std::size_t(np), false);
    for (int i = 0; i < n; ++i) {
        const Vec3<float> xa = atoms.Atom[std::size_t(i)].X;
        for (int j = 1; j <= np; ++j) {
            const Vec3<float> pk{peaks[std::size_t(4 * (j - 1))], peaks[std::size_t(4 * (j - 1) + 1)],
                                 peaks[std::size_t(4 * (j - 1) + 2)]};
            for (int k = 1; k <= m; ++k) {
                const Vec3<float> xp = ApplySO(g.SymOp[std::size_t(k - 1)], pk);
                Vec3<float> d0;
                // Removes whole cells from the difference: 0.95 becomes -0.05, so positions at
                // opposite faces of the cell count as close.
                for (int c = 0; c < 3; ++c) d0[c] = (xp[c] - xa[c]) - std::round(xp[c] - xa[c]);
                // The nearest image in an oblique cell may lie one cell further.
                bool near = false;
                for (int t1 = -1; t1 <= 1 && !near; ++t1)
                    for (int t2 = -1; t2 <= 1 && !near; ++t2)
                        for (int t3 = -1; t3 <= 1 && !near; ++t3) {
                            const Vec3<float> v =
                                Cart(cell.Cr_Orth_cel,
                                     Vec3<float>{d0[0] + float(t1), d0[1] + float(t2), d0[2] + float(t3)});
                            // Compares squares, 0.0625 being 0.25 squared; a distance of exactly
                            // 0.25 A still counts.
                            near = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 0.0625f;
                        }
                if (near) {
                    peak_of[std::size_t(i)] = j;
                    // Leaves the operator loop alone, and the search goes on with the next peak.
                    // If peaks 2 and 5 both match, the atom keeps 5, and 2 is appended below
                    // unless another atom holds it.
                    break;
                }
            }
        }
        if (peak_of[std::size_t(i)] > 0) used[std::size_t(peak_of[std::size_t(i)] - 1)] = true;
    }
    for (int i = 0; i < n; ++i)
        if (peak_of[std::size_t(i)] > 0) {
            Atom_Type t = atoms.Atom[std::size_t(i)];
            t.Info = "Peak: " + std::to_string(peak_of[std::size_t(i)]);
            merged.Atom.push_back(std::move(t));
        }
    for (int i = 0; i < n; ++i)
        if (peak_of[std::size_t(i)] == 0) merged.Atom.push_back(atoms.Atom[std::size_t(i)]);
    for (int j = 1; j <= np; ++j) {
        if (used[std::size_t(j - 1)]) continue;
        Atom_Type t;
        Init_Atom(t);
        const int pos = int(merged.Atom.size()) + 1;
        // The number is the place the peak takes in the merged list: with three atoms and peak 1
        // claimed, peak 2 becomes Pk_4.
        t.Label = "Pk_" + std::to_string(n > 0 ? pos : j);
        t.Chem_Symbol = "**";
        t.X = {peaks[std::size_t(4 * (j - 1))], peaks[std::size_t(4 * (j - 1) + 1)],
               peaks[std::size_t(4 * (j - 1) + 2)]};
        t.Active = true;
        t.Occ = peaks[std::size_t(4 * (j - 1) + 3)];
        // Needs X to be set already, as the multiplicity depends on the position.
        t.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(t.X, g);
        merged.Atom.push_back(std::move(t));
    }
    merged.N_Atoms = int(merged.Atom.size());
}

}  // namespace LTCX_Atom_Lists

/*
 * Moves point lists and atom images from one crystal cell to another and sorts the resulting sites
 * into orbits of a space group. Both transformations subtract the origin and multiply by an
 * inverted axis matrix, then add whole translations of the old cell, since a larger new cell holds
 * more copies of each site. Transform_Point_List writes the images but leaves their orbits unset;
 * Set_Point_Orbits numbers them in a separate call. Change_Setting_SG does both for atoms and
 * keeps one atom per orbit, because sites equivalent in the old setting may no longer be so in the
 * new one. Both orbit searches run under the tolerance Site_Tolerance.
 */
#include "crystal/setting_change_atoms.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/jacobi3.hpp"
#include "math/math_general.hpp"
#include "math/math_3d.hpp"
#include "math/norms.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Distances_Angles {

using LTCX_Atom_Lists::Atom_Images_List_Type;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

Vec3<float> Times(const Mat3<float>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

Mat3<float> Transposed(const Mat3<float>& m) {
    Mat3<float> t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

// Three F8.4 fields without separators, 24 characters as long as the values fit, for the debug
// lines.
std::string F3(const Vec3<float>& v) { return Fmt_F(v[0], 8, 4) + Fmt_F(v[1], 8, 4) + Fmt_F(v[2], 8, 4); }

// Orbit numbers of the first n points of xs (orbit[k] for xs[k]).
void Number_Orbits(const Space_Group_Type& g, const std::vector<Vec3<float>>& xs, int n,
                   std::vector<int>& orbit) {
    // Holds until the function returns, so it has to stand before the loops whose lattice
    // comparisons depend on it.
    const LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
    std::fill(orbit.begin(), orbit.begin() + n, 0);
    // The counts stored in the group are limited to the arrays that hold them, so a negative or
    // too large count cannot lead outside SymOp or Latt_trans.
    const int n_ops = std::clamp(g.Multiplicity, 0, int(g.SymOp.size()));
    const std::span<const Vec3<float>> centring(
        g.Latt_trans.data(), std::size_t(std::clamp(g.Num_Lattice, 0, int(g.Latt_trans.size()))));
    // Numbers start at 1 and rise in the order in which orbits first appear; 0 means not yet
    // numbered. Change_Setting_SG relies on this order when it picks the first site of each orbit.
    int next = 0;
    for (int p = 0; p < n; ++p) {
        if (orbit[std::size_t(p)] != 0) continue;
        orbit[std::size_t(p)] = ++next;
        for (int op = 0; op < n_ops; ++op) {
            // Applying every operator to the first point of an orbit reaches the whole orbit, so
            // points found later never start a search of their own and no two numbers have to be
            // merged.
            const Vec3<float> y = LTCX_Math_General::Modulo_Lat(
                LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(op)], xs[std::size_t(p)]));
            for (int q = 0; q < n; ++q) {
                if (orbit[std::size_t(q)] != 0) continue;
                const Vec3<float>& x = xs[std::size_t(q)];
                // Points match when they differ by a lattice translation, centring included, not
                // only when their coordinates agree: 0.0 and 1.0 along an axis are the same site.
                if (LTCX_Crystallographic_Symmetry::Lattice_Trans({x[0] - y[0], x[1] - y[1], x[2] - y[2]},
                                                                  g.Lattice_Type, centring))
                    orbit[std::size_t(q)] = next;
            }
        }
    }
}

}  // namespace

// The group must be given in the setting of the points, since its operators act on their
// coordinates directly. X and Orbit must both hold N_Points entries; what lies beyond them is left
// alone.
bool Set_Point_Orbits(const Space_Group_Type& g, Point_List_Type& points) {
    if (points.N_Points < 0 || std::size_t(points.N_Points) > std::min(points.X.size(), points.Orbit.size()))
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     "Set_Point_Orbits: the point list holds fewer points than N_Points");
    Number_Orbits(g, points.X, points.N_Points, points.Orbit);
    return true;
}

// The rows of m are the new axes in terms of the old ones, so coordinates change by the transposed
// inverse. ifail is 0 on success, 1 for a matrix that cannot be inverted and 2 for a list shorter
// than its N_Points; new_points is untouched in both failures. It must be a different object from
// points, because images are written while later points are still to be read.
void Transform_Point_List(const Mat3<float>& m, const Vec3<float>& origin, const Point_List_Type& points,
                          Point_List_Type& new_points, int& ifail) {
    ifail = 0;
    Mat3<float> q{};
    int ierr = 0;
    LTCX_Math_3D::Matrix_Inverse(m, q, ierr);
    if (ierr != 0) return void(ifail = 1);
    const Mat3<float> qt = Transposed(q);
    // Old coordinates of the corners of the new cell: the translations to try.
    Vec3<int> lo{}, hi{};
    for (int c = 0; c < 3; ++c) {
        // Component c of the seven corners of the new cell other than the origin; the 0.0f in the
        // minimum below stands for the origin.
        const float v[7] = {m[0][c],
                            m[1][c],
                            m[2][c],
                            m[0][c] + m[1][c],
                            m[0][c] + m[2][c],
                            m[1][c] + m[2][c],
                            m[0][c] + m[1][c] + m[2][c]};
        // For new axes (1,-1,0), (1,1,0), (0,0,1) the ranges are 0 to 2, -1 to 1 and 0 to 1, which
        // makes 18 translations. The upper bound is at least 1 even when the new cell is smaller.
        lo[c] = int(std::lround(std::min(0.0f, *std::min_element(v, v + 7))));
        hi[c] = int(std::lround(std::max(1.0f, *std::max_element(v, v + 7))));
    }
    if (points.N_Points < 0 ||
        std::size_t(points.N_Points) > std::min(points.X.size(), points.Label.size())) {
        ifail = 2;
        return void(
            LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                  "Transform_Point_List: the point list holds fewer points than N_Points"));
    }
    const int n_old = points.N_Points;
    // Each point's images are the whole-cell translations t, as operators
    // {1 | Q^T t} of the new cell: those that are translations of the new
    // lattice give the same image, and Site_Orbit keeps one image per point
    // of that orbit by the group's rule, so the images of one point are
    // merged among themselves alone and exactly (two sites a split or a
    // mixed site apart stay two), the translation 0 first.
    std::vector<LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type> shifts;
    shifts.reserve(std::size_t(hi[0] - lo[0] + 1) * std::size_t(hi[1] - lo[1] + 1) * std::size_t(hi[2] - lo[2] + 1));
    const Mat3<int> unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    shifts.push_back({unit, {0, 0, 0}});
    for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
        for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
            for (int t3 = lo[2]; t3 <= hi[2]; ++t3)
                if (t1 != 0 || t2 != 0 || t3 != 0)
                    shifts.push_back({unit, Times(qt, {float(t1), float(t2), float(t3)})});
    // One place per translation, enough when no two images coincide. With a doubled first axis, x
    // = 0.5 becomes 0.25, and translations 1 and 2 give 0.75 and 1.25; the last is 0.25 again, so
    // two images remain.
    std::vector<Vec3<float>> images(shifts.size());
    const LTCX_Crystallographic_Symmetry::Site_Orbit_Rule rule{};
    int n = 0;
    // Grows the three arrays together and never shrinks them, so entries past N_Points may be left
    // from an earlier use. Only newly added Orbit entries are set to 0.
    auto room = [&](int k) {
        if (int(new_points.X.size()) < k) new_points.X.resize(std::size_t(k));
        if (int(new_points.Label.size()) < k) new_points.Label.resize(std::size_t(k));
        if (int(new_points.Orbit.size()) < k) new_points.Orbit.resize(std::size_t(k), 0);
    };
    for (int p = 0; p < n_old; ++p) {
        const Vec3<float>& x = points.X[std::size_t(p)];
        const Vec3<float> v = Times(qt, {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]});
        int count = 0;
        LTCX_Crystallographic_Symmetry::Site_Orbit(v, shifts, rule, count, images);
        room(n + count);
        const std::string name(LTCX_Text::Trimmed(points.Label[std::size_t(p)]));
        for (int k = 0; k < count; ++k) {
            new_points.X[std::size_t(n)] = LTCX_Math_General::Modulo_Lat(images[std::size_t(k)]);
            // The number runs through the whole list and not per point: if the first point has two
            // images, the second point's images start at 3. Change_Setting_SG takes the text
            // before the first underscore as the atom's name.
            new_points.Label[std::size_t(n)] =
                LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(LTCX_String_Utilities::Pack_String(name + "_" + Fmt_I(n + 1, 5)), 20));
            ++n;
        }
    }
    new_points.N_Points = n;
}

// The group g must be that of the new setting, as its operators are applied to the transformed
// coordinates. The input occupancies are not read: Occ is computed anew from the site
// multiplicity.
bool Change_Setting_SG(const Space_Group_Type& g, const Atom_Images_List_Type& images,
                       const Mat3<float>& matrix, const Vec3<float>& origin, Atom_List_Type& new_atoms,
                       std::optional<std::string_view> kind, bool debug) {
    // Done ahead of every check, so an error return does not leave the atoms of an earlier call in
    // the list.
    LTCX_Atom_Lists::Allocate_Atom_List(0, new_atoms);
    // Only the spellings "it" and "IT" at the start count. They mean that the columns of the
    // matrix are the new axes; otherwise its rows are, as in Transform_Point_List, and the
    // transpose brings both cases to one form.
    const bool it = kind && kind->size() >= 2 && (kind->substr(0, 2) == "it" || kind->substr(0, 2) == "IT");
    const Mat3<float> p = it ? matrix : Transposed(matrix);
    Mat3<float> q{};
    int ierr = 0;
    LTCX_Math_3D::Matrix_Inverse(p, q, ierr);
    if (ierr != 0)
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     "Inversion Matrix Failed on: Change_Setting_SG");

    // The debug file is complete or absent: it is renamed into place at the end.
    std::optional<LTCX_Files::Output_File> dbg_file;
    // Stays null without debug or when the file cannot be opened; the calculation then goes on
    // without debug output.
    std::ostream* dbg = nullptr;
    if (debug) {
        dbg_file.emplace(LTCX_Files::To_Path("similar_debug.lis"));
        if (*dbg_file) {
            dbg = &dbg_file->Stream();
            *dbg << "  Debugging SIMILAR calculations  \n  ============================== \n\n";
        }
    }
    auto commit = [&] {
        if (dbg_file && *dbg_file) dbg_file->Commit();
    };

    // The volume of the new cell in units of the old one; the absolute value lets a change of
    // handedness through.
    const float det = std::fabs(LTCX_Math_3D::Determ_A_R(p));
    // Old-cell translations that fill a larger new cell.
    std::vector<Vec3<float>> shifts;
    // The margin keeps a determinant that is 1 but for rounding from adding translations.
    if (det > 1.0001f) {
        Vec3<int> k{};
        for (int c = 0; c < 3; ++c)
            k[c] = std::max(
                1,
                int(std::lround(std::max({std::fabs(p[0][c]), std::fabs(p[1][c]), std::fabs(p[2][c])}))) - 1);
        // The zero translation is left out because the untranslated images already fill the first
        // places of the work list. With k = (1, 1, 1) seven translations remain.
        for (int u = 0; u <= k[0]; ++u)
            for (int v = 0; v <= k[1]; ++v)
                for (int w = 0; w <= k[2]; ++w)
                    if (u || v || w) shifts.push_back({float(u), float(v), float(w)});
    }

    if (images.N_Atoms > int(images.Atom.size()))
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     "Change_Setting_SG: the image list holds fewer atoms than N_Atoms");
    const int n_atoms = std::max(images.N_Atoms, 0);
    int mm = 0;
    for (int a = 0; a < n_atoms; ++a) {
        const auto& at = images.Atom[std::size_t(a)];
        if (at.N_Images < 0 || std::size_t(at.N_Images) > std::min(at.Image_X.size(), at.Image_Label.size()))
            return LTCX_Error::Set_Error(
                ERR_Geometry, ERR_Geometry_Mess,
                "Change_Setting_SG: atom " + std::to_string(a + 1) + " holds fewer images than N_Images");
        mm = std::max(mm, at.N_Images);
    }
    // Upper limit for the sites collected per atom, twice the number expected from the volume
    // ratio: 4 images and a doubled cell give 16. An empty list, or atoms that all lack images,
    // gives 0 and ends in the error below.
    const int nper = n_atoms > 0 ? int(2.0f * float(mm) * det) : 0;
    if (n_atoms * nper < 1) {
        commit();
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     " Error allocating PL for " + Fmt_I(nper, 8) + " values");
    }
    // A new cell under half the old one maps more images than nper onto
    // it: the work list always has room for every image of an atom.
    const int room = std::max(nper, mm);
    std::vector<Vec3<float>> pl(static_cast<std::size_t>(room));
    std::vector<int> orbit(static_cast<std::size_t>(room));
    struct Work_Atom {
        std::string label;
        Vec3<float> x;
    };
    std::vector<Work_Atom> work;
    auto debug_line = [&](int number, const std::string& root, const Vec3<float>& old_x,
                          const Vec3<float>& new_x) {
        if (dbg)
            *dbg << Fmt_I(number, 4) << "  Atom: " << LTCX_Text::Fixed_Text(root, 20) << " at (" << F3(old_x)
                 << ") trasform to (" << F3(new_x) << ")\n";
    };
    static constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz";

    for (int a = 0; a < n_atoms; ++a) {
        const auto& at = images.Atom[std::size_t(a)];
        const int m = at.N_Images;
        // Such an atom yields no new atom, and it has no first label to read.
        if (m == 0) continue;
        const std::string& first = at.Image_Label[0];
        // "Fe1_3" gives "Fe1"; a label without an underscore is kept whole, since find then
        // returns a value larger than the size.
        const std::string root = first.substr(0, std::min(first.find('_'), first.size()));
        std::fill(pl.begin(), pl.end(), Vec3<float>{});
        for (int j = 0; j < m; ++j) {
            const Vec3<float>& x = at.Image_X[std::size_t(j)];
            const Vec3<float> y = Times(q, {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]});
            debug_line(j + 1, root, x, y);
            pl[std::size_t(j)] = LTCX_Math_General::Modulo_Lat(y);
        }
        int n = m;
        if (det > 1.0f && !shifts.empty()) {
            for (int j = 0; j < m && n < nper; ++j)
                for (const auto& t : shifts) {
                    const Vec3<float>& x = at.Image_X[std::size_t(j)];
                    const Vec3<float> y = LTCX_Math_General::Modulo_Lat(Times(
                        q, {x[0] + t[0] - origin[0], x[1] + t[1] - origin[1], x[2] + t[2] - origin[2]}));
                    bool known = false;
                    // The differences are not reduced modulo 1, so 0.9999 and 0.0001 count as two
                    // entries here. The orbit numbering compares modulo the lattice, and sites
                    // that share an orbit add only one atom.
                    for (int s = 0; s < n && !known; ++s)
                        known = std::fabs(y[0] - pl[std::size_t(s)][0]) +
                                    std::fabs(y[1] - pl[std::size_t(s)][1]) +
                                    std::fabs(y[2] - pl[std::size_t(s)][2]) <
                                0.002f;
                    if (known) continue;
                    pl[std::size_t(n++)] = y;
                    debug_line(n, root, x, y);
                    if (n >= nper) break;
                }
        }
        // The first image always starts orbit 1 and keeps the plain name; only further orbits get
        // a letter.
        work.push_back({root, pl[0]});
        Number_Orbits(g, pl, n, orbit);
        int current = 1, letter = 0;
        for (int s = 1; s < n; ++s) {
            // Since numbers rise in order of appearance, the first larger one belongs to a new
            // orbit. Orbits 1 2 1 3 2 add the second site with letter a and the fourth with b, and
            // skip the rest. After z the letters begin again at a.
            if (orbit[std::size_t(s)] <= current) continue;
            const std::string label = std::string(LTCX_Text::Trimmed(root)) + Letters[std::size_t(letter)];
            work.push_back(
                {std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(label, 20))), pl[std::size_t(s)]});
            letter = (letter + 1) % 26;
            ++current;
        }
    }

    int status = 0;
    LTCX_Atom_Lists::Allocate_Atom_List(int(work.size()), new_atoms, status);
    if (status != 0) {
        if (dbg) *dbg << "  Error on Allocate_Atom_List for " << Fmt_I(int(work.size()), 4) << " atoms\n";
        commit();
        return true;
    }
    // Mult and Occ are those the readers count: a site written to four
    // decimals near a special position is the exact one.
    const LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
    // 192 is the largest general multiplicity of any space group in its conventional cell.
    std::array<Vec3<float>, 192> orb{};
    for (std::size_t s = 0; s < work.size(); ++s) {
        auto& atom = new_atoms.Atom[s];
        atom.Label = work[s].label;
        atom.X = work[s].x;
        int mult = 0;
        LTCX_Crystallographic_Symmetry::Get_Orbit(atom.X, g, mult, orb);
        atom.Mult = mult;
        // The share of the general position: a site of multiplicity 4 in a group of 8 gets 0.5.
        atom.Occ = g.Multiplicity > 0 ? float(mult) / float(g.Multiplicity) : 0.0f;
    }
    commit();
    return true;
}

}  // namespace LTCX_Distances_Angles

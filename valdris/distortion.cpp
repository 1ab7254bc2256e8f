// Distortion of the coordination polyhedra: the counter-ions of every atom
// within the bond distance, the polyhedron's volume and the measures built
// from its centroid and from the ideal polyhedron of the same coordination.
#include <cmath>

#include "crystal/distances.hpp"
#include "crystal/geometry_primitives.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/number_text.hpp"
#include "math/point_sets.hpp"
#include "symmetry/operator_algebra.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Record;
using LTCX_Math::Vec3;

namespace {

// Matrix times column vector; used with Cr_Orth_cel to go from fractional to Cartesian coordinates
// and with Orth_Cr_cel to come back.
Vec3<float> Times(const LTCX_Math::Mat3<float>& m, const Vec3<float>& x) {
    Vec3<float> r{};
    for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
    return r;
}

std::string F3(const Vec3<float>& v, int w, int d) {
    return Fmt_F(v[0], w, d) + Fmt_F(v[1], w, d) + Fmt_F(v[2], w, d);
}

}  // namespace

// Volume of the ideal polyhedron with n vertices for a mean centroid-vertex distance of 1; the
// caller scales it by R cubed. Six vertices at R = 2 give 1.3333 * 8 = 10.667. The 0 outside 4 to
// 12 means that no ideal is known, and the caller tests for it.
float Ideal_Volume_Factor(int n) {
    switch (n) {
        case 4: return 0.5132002f;
        case 5: return 0.8660254f;
        case 6: return 1.3333334f;
        case 7: return 1.58509f;
        case 8: return 1.81571f;
        case 9: return 2.0437f;
        case 10: return 2.24f;
        case 11: return 2.4f;
        case 12: return 2.5362f;
        default: return 0.0f;
    }
}

// Works in two passes over each atom's row of the shared Coord_Tables: the first lists and counts
// the accepted counter-ions, the second stores their Cartesian positions as vertices. Volume,
// centroid and distance spread then follow from those vertices. The tables must be filled
// beforehand, and the list must already carry its species indices, radii and tolerance. Results go
// to o; the console gets only the message of a polyhedron that cannot be measured.
void CALC_DISTORTION(const LTCX_Atom_Lists::Atoms_Conf_List& c,
                     const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg,
                     const LTCX_Crystal_Metrics::Cell_Type& cell, std::ostream& o, std::ostream& console) {
    const auto& t = LTCX_Distances_Angles::Coord_Tables;
    if (c.N_Atoms <= 0) return;
    o << "\n  -----------------------------------------------\n"
      << "  ---- Distortion for Coordination Polyhedra ----\n"
      << "  -----------------------------------------------\n \n";
    // The tolerance is a percentage: 20 gives f = 1.2, so radii of 1.0 and 1.4 accept distances up
    // to 2.88.
    const float f = 1.0f + c.Tolerance * 0.01f;
    const auto& M = cell.Cr_Orth_cel;
    LTCX_Math::Matrix<float> vert;
    // The list may be longer than the tables, since the caller appends the test ion of a map as a
    // last atom; the smaller count bounds the loop.
    const int n_tab = std::min(t.Num_Atoms, c.N_Atoms);
    for (int i = 1; i <= n_tab; ++i) {
        const auto& ai = c.Atom[std::size_t(i - 1)];
        // This counts all neighbours, before the charge and distance tests, so an atom that passes
        // can still end with fewer than three vertices.
        if (t.Count(i) < 3) continue;
        // A charge of zero counts as positive, here and for the neighbours.
        const float si = ai.Charge < 0.0f ? -1.0f : 1.0f;
        const Vec3<float> P = Times(M, ai.X);
        o << " Central Atom (Fract. & Cartesian Coord.): " << LTCX_Text::Trimmed(ai.Label) << "     "
          << F3(ai.X, 10, 4) << "     " << F3(P, 10, 4) << '\n';
        o << " Atoms around for which distances are calculated: " << Fmt_I(t.Count(i), 3) << '\n'
          << " Label         Fract. Coord.          Symm. Operator             Traslation                     Ext. "
             "Coord.               Cartesian Coord.           Distance\n";
        // Index[0] is a species number starting at 1; an index of 0 or less falls back to the
        // first radius.
        const float ri = c.Radius[std::size_t(std::max(ai.Index[0], 1) - 1)];
        int n = 0;
        for (int u = 1; u <= t.Count(i); ++u) {
            const int j = t.Atom(u, i);
            const auto& aj = c.Atom[std::size_t(j - 1)];
            const float sj = aj.Charge < 0.0f ? -1.0f : 1.0f;
            if (sj == si) continue;
            const float rj = c.Radius[std::size_t(std::max(aj.Index[0], 1) - 1)];
            const float d = t.Dist(u, i);
            if (d > (ri + rj) * f) continue;
            const int op = t.Op(u, i);
            if (op < 1 || std::size_t(op) > spg.SymOp.size()) continue;  // tables of another group
            const Vec3<float> tr = t.Trans(u, i);
            // The neighbour's place is its listed position moved by the symmetry operator and then
            // by the lattice translation, both in fractional coordinates; only the sum is turned
            // into Cartesian ones.
            Vec3<float> e = LTCX_Crystallographic_Symmetry::ApplySO(spg.SymOp[std::size_t(op - 1)], aj.X);
            for (std::size_t k = 0; k < 3; ++k) e[k] += tr[k];
            const Vec3<float> v = Times(M, e);
            ++n;
            Record r;
            r << "   " + LTCX_Text::Fixed_Text(aj.Label, 20) << Fmt_T{10} << F3(aj.X, 8, 4) << Fmt_T{38}
              << (std::size_t(op) <= spg.SymopSymb.size() ? std::string(LTCX_Text::Trimmed(spg.SymopSymb[std::size_t(op - 1)]))
                                                          : std::string()) << Fmt_T{57} << F3(tr, 9, 4)
              << Fmt_T{90} << F3(e, 8, 4) << "     " + F3(v, 8, 4) + "     " + Fmt_F(d, 10, 4);
            o << r.str() << '\n';
        }
        // The vertices once more, now that their number is known.
        vert.resize(3, std::size_t(std::max(n, 1)));
        int k = 0;
        for (int u = 1; u <= t.Count(i); ++u) {
            const int j = t.Atom(u, i);
            const auto& aj = c.Atom[std::size_t(j - 1)];
            // The three tests must stay the same as in the first pass: accepting more neighbours
            // here would write past the n columns of vert, and accepting fewer would leave columns
            // without a vertex.
            if ((aj.Charge < 0.0f ? -1.0f : 1.0f) == si) continue;
            const float rj = c.Radius[std::size_t(std::max(aj.Index[0], 1) - 1)];
            if (t.Dist(u, i) > (ri + rj) * f) continue;
            if (t.Op(u, i) < 1 || std::size_t(t.Op(u, i)) > spg.SymOp.size()) continue;
            Vec3<float> e =
                LTCX_Crystallographic_Symmetry::ApplySO(spg.SymOp[std::size_t(t.Op(u, i) - 1)], aj.X);
            for (std::size_t q = 0; q < 3; ++q) e[q] += t.Trans(u, i)[q];
            const Vec3<float> v = Times(M, e);
            for (std::size_t q = 0; q < 3; ++q) vert(q, std::size_t(k)) = v[q];
            ++k;
        }
        o << " Coordination number: " << Fmt_I(n, 3) << '\n';
        // Fewer than four vertices enclose no volume, so a triangle is reported with 0 and still
        // gets its centroid measures.
        const float V = n >= 4 ? LTCX_Math_3D::Polyhedron_Volume(n, vert, P) : 0.0f;
        o << " Polyhedron volume: " << Fmt_F(V, 8, 3) << '\n';
        Vec3<float> C{}, B{};
        // The error flag is shared and is tested just below; without this reset an earlier failure
        // would be taken for one of this centroid.
        LTCX_Math_3D::Init_Err_Math3D();
        if (n >= 3) LTCX_Math_3D::Get_Centroid_Coord(n, vert, C, B);
        if (n < 3 || LTCX_Math_3D::ERR_Math3D) {
            const std::string mess = n < 3 ? std::string("Fewer than three vertices")
                                           : std::string(LTCX_Text::Trimmed(LTCX_Math_3D::ERR_Math3D_Mess));
            Record r;
            r << Fmt_T{10} << "=>" + mess;
            o << r.str() << '\n';
            console << r.str() << '\n';
            // Only this atom's measures are given up; the loop goes on with the next one.
            continue;
        }
        // R is the mean distance from the centroid, not from the central atom, to the vertices;
        // code "C" goes with the Cartesian points passed.
        double R = 0.0;
        for (int v = 0; v < n; ++v) {
            const Vec3<float> p{vert(0, std::size_t(v)), vert(1, std::size_t(v)), vert(2, std::size_t(v))};
            R += LTCX_Distances_Angles::Distance_By_Code(C, p, "C");
        }
        R /= n;
        double s2 = 0.0;
        for (int v = 0; v < n; ++v) {
            const Vec3<float> p{vert(0, std::size_t(v)), vert(1, std::size_t(v)), vert(2, std::size_t(v))};
            const double dv = LTCX_Distances_Angles::Distance_By_Code(C, p, "C") - R;
            s2 += dv * dv;
        }
        // Sample deviation with n - 1: distances of 1.9, 2.0 and 2.1 give s2 = 0.02 and sigma =
        // 0.1.
        const double sigma = n > 1 ? std::sqrt(s2 / (n - 1)) : 0.0;
        // Offset of the central atom from the centroid, the source of both eccentricities below.
        const double D = LTCX_Distances_Angles::Distance_By_Code(P, C, "C");
        const float k_ideal = Ideal_Volume_Factor(n);
        // Without an ideal factor the actual volume stands in, so the discrepancy comes out as 0
        // for more than 12 vertices and says nothing about the shape.
        const double Vi = k_ideal > 0.0f ? k_ideal * R * R * R : V;
        // Three vertices span no volume: 0/0 is no discrepancy.
        const double discrepancy = Vi != 0.0 ? (Vi - V) / Vi * 100.0 : 0.0;
        const Vec3<float> Cf = Times(cell.Orth_Cr_cel, C), Bf = Times(cell.Orth_Cr_cel, B);
        // The linear measures are ratios to R, and the volume ones their cubic counterparts. With
        // R = 2, D = 0.1 and sigma = 0.04 the linear eccentricity is 0.05 and the volume one 1 -
        // 0.95^3 = 0.143; the asphericities are 0.02 and, by the first-order factor 3, 0.06.
        o << " Centroid   coordinates: " << F3(Cf, 10, 4) << '\n'
          << " Baricenter coordinates: " << F3(Bf, 10, 4) << '\n'
          << " Average distance from Centroid: "
          << LTCX_Text::Trimmed(LTCX_String_Utilities::SetNum_Std(float(R), float(sigma))) << '\n'
          << " Distance of the central atom to Centroid: " << Fmt_F(D, 10, 3) << '\n'
          << " Linear eccentricity: " << Fmt_F(D / R, 10, 3) << '\n'
          << " Linear  asphericity: " << Fmt_F(sigma / R, 10, 3) << '\n'
          << " Linear   sphericity: " << Fmt_F(1.0 - sigma / R, 10, 3) << '\n'
          << " Volume of  coordination Polyhedron: " << Fmt_F(V, 10, 3) << '\n'
          << " Volume of the idealized Polyhedron: " << Fmt_F(Vi, 10, 3) << '\n'
          << " Volume   discrepancy factor (v%)  : " << Fmt_F(discrepancy, 10, 3) << '\n'
          << " Volume eccentricity: " << Fmt_F(1.0 - std::pow((R - D) / R, 3), 10, 3) << '\n'
          << " Volume  asphericity: " << Fmt_F(3.0 * sigma / R, 10, 3) << '\n'
          << " Volume   sphericity: " << Fmt_F(1.0 - 3.0 * sigma / R, 10, 3) << '\n'
          << " \n";
    }
}

}  // namespace Valdris

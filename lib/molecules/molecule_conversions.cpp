// Coordinate conversions of molecules, the orientation matrix and the frame
// of a molecule's reference atoms.
#include <algorithm>
#include <cmath>
#include <utility>
#include <string>

#include "crystal/geometry_primitives.hpp"
#include "math/degrees.hpp"
#include "math/math_3d.hpp"
#include "math/point_sets.hpp"
#include "molecule_arrays.hpp"
#include "molecules.hpp"

namespace LTCX_Molecules {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Math_3D::Cross_Product_Sp;
using LTCX_Math_3D::detail::Dot;
using LTCX_Math_3D::detail::Mat_Vec;
using LTCX_Math_3D::detail::Minus;
using LTCX_Math_General::Cosd_dp;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_dp;
using LTCX_Math_General::Sind_sp;

namespace {

// Lengths below this are taken as zero when a frame or an angle is built
// from atom positions (the unit of the coordinates, usually angstrom).
constexpr float Tiny_Length = 1.0e-5f;

float Length(const Vec3<float>& v) { return std::sqrt(Dot(v, v)); }


Vec3<float> Scaled(const Vec3<float>& v, float s) { return {v[0] * s, v[1] * s, v[2] * s}; }

Mat3<float> Mat_Mul(const Mat3<float>& a, const Mat3<float>& b) {
    Mat3<float> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return c;
}

std::string Atom_Name(const Molecule_Type& m, int i) {
    return LTCX_Text::Fixed_Text(m.Atom_Label[std::size_t(i - 1)], 20);
}

// The outer procedure every conversion shares: the output cleared first, the
// kind and the atom count checked, the work done on a private copy, and the
// result delivered only when the work succeeded, so a refusal leaves the
// input exactly as it came.
struct Frame {
    const char* name;   // routine name for the messages
    const char* from;   // input kind
    const char* to;     // result kind
    std::string_view wrong_kind;
    std::string_view no_atoms;
};

template <class Work>
bool Convert(const Frame& f, Molecule_Type& molecule, Molecule_Type* out, Work&& work) {
    if (out == &molecule) out = nullptr;  // the same record: convert in place
    if (out) *out = Molecule_Type{};
    if (molecule.Coordinates_Type != f.from) return Report(f.wrong_kind);
    if (molecule.N_Atoms <= 0) return Report(f.no_atoms);
    if (!Atom_Arrays_Sized(molecule))
        return Report(std::string("Error in ") + f.name + ": the per-atom arrays do not hold N_Atoms entries");
    Molecule_Type w = molecule;
    if (!work(w)) return false;
    w.Coordinates_Type = f.to;
    (out ? *out : molecule) = std::move(w);
    return true;
}

// The orientation matrix of a molecule in a crystal: the stored one, or one
// built from its angles (and then stored in the working copy).
const Mat3<float>& Orientation_Matrix(Molecule_Type& w) {
    if (!w.Has_Euler_Matrix) {
        Get_Euler_Matrix(w.Rotation_Type, w.Orientation[0], w.Orientation[1], w.Orientation[2],
                         w.Euler_Matrix);
        w.Has_Euler_Matrix = true;
    }
    return w.Euler_Matrix;
}

}  // namespace

std::pair<float, float> Bond_Geometry(const Vec3<float>& p, const Vec3<float>& a, const Vec3<float>& b) {
    const D3 pa = Sub(To_D(p), To_D(a)), ba = Sub(To_D(b), To_D(a));
    const double d = Len(pa), lba = Len(ba);
    const double cosine = std::clamp(Dot_D(pa, ba) / (d * lba), -1.0, 1.0);
    return {float(d), float(std::acos(cosine) * 57.29577951308232)};
}

bool Place_Zmatrix_Atom(double d, double theta, double phi, const D3& a, const D3& b, const D3& c, D3& p) {
    const D3 u = Sub(b, a), cb = Sub(c, b);
    const D3 w = Cross(u, cb);
    const double lu = Len(u), lw = Len(w);
    if (lu < Tiny_Length || !(lw > Tiny_Length * lu * Len(cb))) return false;
    const double cs = Cosd_dp(theta);
    const double s = std::sqrt(std::abs(1.0 - cs * cs));
    const double k = Cosd_dp(phi);
    double z = std::sqrt(std::abs((1.0 - cs * cs) - k * k * s * s)) * d;
    // The side follows sin(phi), so a torsion outside +-180 places the atom
    // where the same angle reduced into that range would. A positive torsion
    // puts the atom on the side of -n, n = (b - a) x (c - b): the IUPAC sign
    // that Zmatrix_Torsion measures.
    if (Sind_dp(phi) > 0.0) z = -z;
    const D3 e1 = Scale(u, 1.0 / lu), n = Scale(w, 1.0 / lw), m = Cross(n, e1);
    const double x = cs * d, y = k * s * d;
    for (int q = 0; q < 3; ++q) p[q] = a[q] + x * e1[q] + y * m[q] + z * n[q];
    return true;
}

namespace {
}  // namespace

void Get_Euler_Matrix(std::string_view code, float angle_1, float angle_2, float angle_3,
                      Mat3<float>& matrix) {
    float p = angle_1, q = angle_2, r = angle_3;
    if (!code.empty() && code[0] == 'E') {
        p = angle_1 + 90.0f;
        r = angle_3 - 90.0f;
    }
    const float cp = Cosd_sp(p), sp = Sind_sp(p), cq = Cosd_sp(q), sq = Sind_sp(q), cr = Cosd_sp(r),
                sr = Sind_sp(r);
    matrix[0] = {cp * cq * cr - sp * sr, -cp * cq * sr - sp * cr, cp * sq};
    matrix[1] = {sp * cq * cr + cp * sr, cp * cr - sp * cq * sr, sp * sq};
    matrix[2] = {-sq * cr, sq * sr, cq};
}

float Zmatrix_Torsion(const Vec3<float>& p, const Vec3<float>& n1, const Vec3<float>& n2,
                      const Vec3<float>& n3) {
    return LTCX_Distances_Angles::Dihedral_Angle(p, n1, n2, n3);  // trans as 180, never -180
}

bool Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* out_molecule) {
    static const Frame f{"Spherical_to_Cartesian", "S", "C",
                         "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
                         "Error in Spherical_to_Cartesian: No atoms are defined"};
    return Convert(f, molecule, out_molecule, [](Molecule_Type& w) {
        for (auto& c : w.Atom_Coords) {
            const float r = c[0], th = c[1], ph = c[2];
            c = {Sind_sp(th) * Cosd_sp(ph) * r, Sind_sp(th) * Sind_sp(ph) * r, Cosd_sp(th) * r};
        }
        return true;
    });
}

bool Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* out_molecule) {
    static const Frame f{"Cartesian_to_Spherical", "C", "S",
                         "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
                         "Error in Cartesian_to_Spherical: No atoms are defined"};
    return Convert(f, molecule, out_molecule, [](Molecule_Type& w) {
        for (auto& c : w.Atom_Coords) {
            float r, th, ph;
            LTCX_Math_3D::Get_Spheric_Coord_Sp(c, r, th, ph, "D");
            c = {r, th, ph};
        }
        return true;
    });
}

bool Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* out_molecule) {
    static const Frame f{"Zmatrix_to_Cartesian", "Z", "C",
                         "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
                         "Error in Zmatrix_to_Cartesian: Not atoms are defined"};
    return Convert(f, molecule, out_molecule, [](Molecule_Type& w) {
        const int n = w.N_Atoms;
        auto& c = w.Atom_Coords;
        auto& l = w.Atom_Connect;
        // Positions are built in double precision: each atom is placed from
        // atoms placed before it, and single-precision frames would let the
        // rounding grow along the chain.
        std::vector<D3> x(std::size_t(n), D3{0.0, 0.0, 0.0});
        l[0] = {0, 0, 0};
        if (n >= 2) {
            x[1] = {double(c[1][0]), 0.0, 0.0};
            l[1] = {1, 0, 0};
        }
        if (n >= 3) {
            const double d2 = x[1][0], d = c[2][0], theta = c[2][1];
            if (l[2][0] == 1) {
                l[2] = {1, 2, 0};
                x[2] = {d * Cosd_dp(theta), d * Sind_dp(theta), 0.0};
            } else {
                l[2] = {2, 1, 0};
                const double supplement = 180.0 - theta;
                x[2] = {d2 + d * Cosd_dp(supplement), d * Sind_dp(supplement), 0.0};
            }
        }
        for (int i = 4; i <= n; ++i) {
            const auto [n1, n2, n3] = l[std::size_t(i - 1)];
            // A Z-matrix only refers backwards: a missing, own or later
            // reference would read a triple that is not yet a position.
            const auto earlier = [i](int k) { return k >= 1 && k < i; };
            if (!earlier(n1) || !earlier(n2) || !earlier(n3) || n1 == n2 || n1 == n3 || n2 == n3)
                return Report("Error in Zmatrix_to_Cartesian: wrong reference atoms for atom: " + Atom_Name(w, i));
            const auto& z = c[std::size_t(i - 1)];
            if (!Place_Zmatrix_Atom(z[0], z[1], z[2], x[std::size_t(n1 - 1)], x[std::size_t(n2 - 1)],
                                    x[std::size_t(n3 - 1)], x[std::size_t(i - 1)]))
                return Report("Error in Zmatrix_to_Cartesian: the reference atoms are on one line for atom: " +
                              Atom_Name(w, i));
        }
        for (int i = 0; i < n; ++i) c[std::size_t(i)] = {float(x[i][0]), float(x[i][1]), float(x[i][2])};
        return true;
    });
}

bool Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* out_molecule, const Cell_Type* cell,
                          std::optional<float> min_distance, std::optional<float> max_distance) {
    static const Frame f{"Cartesian_to_Zmatrix", "C", "Z",
                         "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
                         "Error in Cartesian_to_Zmatrix: Not atoms are defined"};
    return Convert(f, molecule, out_molecule, [&](Molecule_Type& w) {
        const int n = w.N_Atoms;
        if (n < 3) return Report("Error in Cartesian_to_Zmatrix: You need at least three atoms");
        // The connectivity may renumber the atoms: it works on the copy, so
        // the caller's molecule changes only when it receives the result.
        if (!w.Is_Connected) {
            if (!Connectivity(w, min_distance, max_distance))
                return Report("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
            w.Is_Connected = true;
        }
        const std::vector<Vec3<float>> r = w.Atom_Coords;  // the Cartesian positions
        const auto pos = [&r](int k) -> const Vec3<float>& { return r[std::size_t(k - 1)]; };
        auto& c = w.Atom_Coords;
        auto& l = w.Atom_Connect;

        c[0] = {0.0f, 0.0f, 0.0f};
        l[0] = {0, 0, 0};
        c[1] = {Length(Minus(pos(2), pos(1))), 0.0f, 0.0f};
        l[1] = {1, 0, 0};
        // Atom 3 is measured from atom 1 towards atom 2 when it names atom 1,
        // otherwise from atom 2 towards atom 1.
        const int from3 = l[2][0] == 1 ? 1 : 2, towards3 = 3 - from3;
        l[2] = {from3, towards3, 0};
        if (Length(Minus(pos(3), pos(from3))) < Tiny_Length || Length(Minus(pos(2), pos(1))) < Tiny_Length)
            return Report("Error in Cartesian_to_Zmatrix: coincident atoms for atom: " + Atom_Name(w, 3));
        const auto [d3, theta3] = Bond_Geometry(pos(3), pos(from3), pos(towards3));
        c[2] = {d3, theta3, 0.0f};

        if (w.In_Crystal) {
            const Mat3<float> e = Orientation_Matrix(w);
            const Vec3<float> u = Minus(pos(2), pos(1));
            const float lu = Length(u);
            const Vec3<float> v = Cross_Product_Sp(u, Minus(pos(3), pos(1)));
            const float lv = Length(v);
            if (lu < Tiny_Length || lv < Tiny_Length * lu)
                return Report("Error in Cartesian_to_Zmatrix: the first three atoms are on one line");
            const Vec3<float> e1 = Scaled(u, 1.0f / lu), e3 = Scaled(v, 1.0f / lv);
            const Vec3<float> e2 = Cross_Product_Sp(e3, e1);
            Mat3<float> frame{};
            for (int k = 0; k < 3; ++k) frame[k] = {e1[k], e2[k], e3[k]};
            const Mat3<float> rot = Mat_Mul(e, frame);
            float phi, theta, chi;
            if (!LTCX_Distances_Angles::Get_PhiTheChi(rot, phi, theta, chi, "D"))
                return Report("Error in Cartesian_to_Zmatrix: the orientation matrix is not a rotation");
            w.Euler_Matrix = rot;
            w.Has_Euler_Matrix = true;
            w.Orientation = {phi, theta, chi};
            w.Rotation_Type = "P";  // the angles written are polar angles of the new matrix
            if (cell) {
                // Keeps every atom where it was in the crystal: the new frame
                // has atom 1 at its origin.
                const Vec3<float> shift = Mat_Vec(cell->Orth_Cr_cel, Mat_Vec(e, pos(1)));
                for (int k = 0; k < 3; ++k) w.Centre[k] += shift[k];
            } else if (Dot(pos(1), pos(1)) > 1.0e-5f) {
                return Report(
                    "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ");
            }
        }

        for (int i = 4; i <= n; ++i) {
            const auto [n1, n2, n3] = l[std::size_t(i - 1)];
            const auto valid = [n](int k) { return k >= 1 && k <= n; };
            if (!valid(n1) || !valid(n2) || !valid(n3))
                return Report("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + Atom_Name(w, i));
            const Vec3<float>& p = pos(i);
            if (Length(Minus(p, pos(n1))) < Tiny_Length || Length(Minus(pos(n2), pos(n1))) < Tiny_Length)
                return Report("Error in Cartesian_to_Zmatrix: coincident atoms for atom: " + Atom_Name(w, i));
            const auto [d, theta] = Bond_Geometry(p, pos(n1), pos(n2));
            c[std::size_t(i - 1)] = {d, theta, Zmatrix_Torsion(p, pos(n1), pos(n2), pos(n3))};
        }
        return true;
    });
}

bool Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* out_molecule) {
    static const Frame f{"Fractional_to_Cartesian", "F", "C",
                         "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
                         "Error in Fractional_to_Cartesian: No atoms are defined"};
    return Convert(f, molecule, out_molecule, [&](Molecule_Type& w) {
        if (w.In_Crystal) {
            const Mat3<float> e = Orientation_Matrix(w);
            for (auto& x : w.Atom_Coords) {
                const Vec3<float> v = Mat_Vec(cell.Cr_Orth_cel, Minus(x, w.Centre));
                for (int k = 0; k < 3; ++k) x[k] = e[0][k] * v[0] + e[1][k] * v[1] + e[2][k] * v[2];
            }
            return true;
        }
        if (w.N_Atoms < 3)
            return Report("Error in Fractional_to_Cartesian: three atoms are needed to orient a molecule "
                          "without crystal information");
        for (auto& x : w.Atom_Coords) x = Mat_Vec(cell.Cr_Orth_cel, x);
        // Fix_Orient_Cartesian clears the error state on entry, as it does
        // for every caller; its own failure fails the conversion.
        return Fix_Orient_Cartesian(w);
    });
}

bool Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* out_molecule) {
    static const Frame f{"Cartesian_to_Fractional", "C", "F",
                         "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
                         "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"};
    return Convert(f, molecule, out_molecule, [&](Molecule_Type& w) {
        if (!w.In_Crystal)
            return Report("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
        const Mat3<float> e = Orientation_Matrix(w);
        for (auto& x : w.Atom_Coords) {
            const Vec3<float> fr = Mat_Vec(cell.Orth_Cr_cel, Mat_Vec(e, x));
            for (int k = 0; k < 3; ++k) x[k] = w.Centre[k] + fr[k];
        }
        return true;
    });
}

namespace {
// A conversion made of two others on the working copy; each step is judged
// by its own result, not by a flag an earlier call may have left set.
// `step_name` is the routine's name as its step messages spell it.
template <class First, class Second>
bool Chain(const Frame& f, Molecule_Type& molecule, Molecule_Type* out, First&& first, Second&& second,
           std::string_view step_name = {}) {
    const std::string prefix = "Error in " + std::string(step_name.empty() ? f.name : step_name);
    return Convert(f, molecule, out, [&](Molecule_Type& w) {
        if (!first(w)) return Report(prefix + ": Intermediate procedure fail (I)!");
        if (!second(w)) return Report(prefix + ": Intermediate procedure fail (II)!");
        return true;
    });
}
}  // namespace

bool Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* out_molecule) {
    static const Frame f{"Zmatrix_to_Spherical", "Z", "S",
                         "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
                         "Error in Zmatrix_to_Spherical: No atoms are defined"};
    return Chain(f, molecule, out_molecule, [](Molecule_Type& w) { return Zmatrix_to_Cartesian(w); },
                 [](Molecule_Type& w) { return Cartesian_to_Spherical(w); });
}

bool Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* out_molecule) {
    static const Frame f{"Fractional_to_Spherical", "F", "S",
                         "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
                         "Error in Fractional_to_Spherical: No atoms are defined"};
    return Chain(f, molecule, out_molecule, [&](Molecule_Type& w) { return Fractional_to_Cartesian(w, cell); },
                 [](Molecule_Type& w) { return Cartesian_to_Spherical(w); });
}

bool Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* out_molecule) {
    static const Frame f{"Fractional_to_Zmatrix", "F", "Z",
                         "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
                         "Error in Fractional_to_Zmatrix: No atoms are defined"};
    return Chain(f, molecule, out_molecule, [&](Molecule_Type& w) { return Fractional_to_Cartesian(w, cell); },
                 [&](Molecule_Type& w) { return Cartesian_to_Zmatrix(w, nullptr, &cell); });
}

bool Spherical_to_ZMatrix(Molecule_Type& molecule, Molecule_Type* out_molecule, const Cell_Type* cell) {
    static const Frame f{"Spherical_to_ZMatrix", "S", "Z",
                         "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
                         "Error in Spherical_to_ZMatrix: No atoms are defined"};
    return Chain(
        f, molecule, out_molecule, [](Molecule_Type& w) { return Spherical_to_Cartesian(w); },
        [cell](Molecule_Type& w) { return Cartesian_to_Zmatrix(w, nullptr, cell); }, "Spherical_to_Zmatrix");
}

bool Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* out_molecule) {
    // Both steps are tested, so a molecule that cannot be placed is never
    // delivered half converted.
    static const Frame f{"Zmatrix_to_Fractional", "Z", "F",
                         "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
                         "Error in Zmatrix_to_Fractional: No atoms found"};
    return Chain(f, molecule, out_molecule, [](Molecule_Type& w) { return Zmatrix_to_Cartesian(w); },
                 [&](Molecule_Type& w) { return Cartesian_to_Fractional(w, cell); });
}

bool Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* out_molecule) {
    static const Frame f{"Spherical_to_Fractional", "S", "F",
                         "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
                         "Error in Spherical_to_Fractional: No atoms are defined"};
    return Chain(f, molecule, out_molecule, [](Molecule_Type& w) { return Spherical_to_Cartesian(w); },
                 [&](Molecule_Type& w) { return Cartesian_to_Fractional(w, cell); });
}

}  // namespace LTCX_Molecules

// Distance and angle restraint rows of the fit, the torsion cost and the
// angle at a vertex in a metric.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "crystal/geometry_primitives.hpp"
#include "pairwell/pairwell_job.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "math/ascii.hpp"

namespace Pairwell {

namespace RC = LTCX_Refcodes;
using V3 = LTCX_Math::Vec3<float>;

namespace {

// The image of x under the symmetry code (operator number and translation)
// and the rotation of that operator.
V3 Image(const Space_Group_Type& g, const std::string& code, const V3& x, const LTCX_Math::Mat3<int>** R) {
    int n = 1;
    V3 t{};
    // "n_ijk" (each digit the translation plus 5), else the library's forms.
    const auto us = code.find('_');
    const bool nijk = us != std::string::npos && us > 0 && code.size() == us + 4 &&
                      std::all_of(code.begin(), code.end(), [](char ch) { return ch == '_' || LTCX_Ascii::Is_Digit(ch); });
    if (nijk) {
        n = std::atoi(code.substr(0, us).c_str());
        for (int a = 0; a < 3; ++a) t[std::size_t(a)] = float(code[us + 1 + std::size_t(a)] - '0' - 5);
    } else if (!code.empty()) {
        LTCX_Crystallographic_Symmetry::Read_SymTrans_Code(code, n, t);
    }
    n = std::clamp(n, 1, std::max(1, int(g.SymOp.size())));
    static const LTCX_Math::Mat3<int> Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (g.SymOp.empty()) {
        *R = &Identity;
        return {x[0] + t[0], x[1] + t[1], x[2] + t[2]};
    }
    *R = &g.SymOp[std::size_t(n - 1)].Rotation;
    const V3 y = LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(n - 1)], x);
    return {y[0] + t[0], y[1] + t[1], y[2] + t[2]};
}

double Dot(const Cell_Type& c, const double* u, const double* v) {
    double s = 0.0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) s += u[a] * double(c.GD[std::size_t(a)][std::size_t(b)]) * v[b];
    return s;
}

// Adds to row r of J the derivative of the residual (target - value) / sigma
// for an atom moving along its coded coordinates: dvalue/dx (fractional
// gradient of the value at the atom, already rotated into the atom's frame).
void Add_Atom_Row(LTCX_Math::Matrix<float>& J, int r, const LTCX_Atom_Lists::Atom_Type& a, const double* grad, float sigma) {
    for (int c = 0; c < 3; ++c) {
        const int k = a.X_Code[std::size_t(c)];
        if (k <= 0 || k > int(J.cols())) continue;
        J(std::size_t(r), std::size_t(k - 1)) -= float(grad[c] * double(a.X_Mult[std::size_t(c)]) / double(sigma));
    }
}

// R^T g: a gradient in the image's frame brought back to the atom's.
void Back(const LTCX_Math::Mat3<int>& R, const double* g, double* out) {
    for (int c = 0; c < 3; ++c) out[c] = R[0][std::size_t(c)] * g[0] + R[1][std::size_t(c)] * g[1] + R[2][std::size_t(c)] * g[2];
}

}  // namespace

float Angle_With_Metric(const V3& p1, const V3& p0, const V3& p2, const LTCX_Math::Mat3<float>& g) {
    double u[3], v[3];
    for (int a = 0; a < 3; ++a) u[a] = double(p1[std::size_t(a)]) - p0[std::size_t(a)], v[a] = double(p2[std::size_t(a)]) - p0[std::size_t(a)];
    auto dot = [&](const double* x, const double* y) {
        double s = 0.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) s += x[a] * double(g[std::size_t(a)][std::size_t(b)]) * y[b];
        return s;
    };
    const double nu = std::sqrt(dot(u, u)), nv = std::sqrt(dot(v, v));
    if (nu < 1.0e-5 || nv < 1.0e-5) return 0.0f;
    return float(std::acos(std::clamp(dot(u, v) / (nu * nv), -1.0, 1.0)) * 180.0 / 3.14159265358979323846);
}

void Distance_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                              LTCX_Math::Matrix<float>* fjac) {
    auto& list = RC::Restraints.DFIX_Restraints;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
    const auto& g = job.SpGs[std::size_t(p)];
    double sum = 0.0;
    for (int i = first; i <= last && i < int(list.size()); ++i) {
        auto& d = list[std::size_t(i)];
        const int r = row + (i - first);
        const auto& a1 = atoms[std::size_t(std::max(d.Atom_Numbers[0], 1) - 1)];
        const auto& a2 = atoms[std::size_t(std::max(d.Atom_Numbers[1], 1) - 1)];
        const LTCX_Math::Mat3<int>* R = nullptr;
        const V3 x2 = Image(g, d.Sym_Codes[0], a2.X, &R);
        double D[3];
        for (int a = 0; a < 3; ++a) D[a] = double(x2[std::size_t(a)]) - a1.X[std::size_t(a)];
        const double dist = std::sqrt(Dot(cell, D, D));
        if (fvec) {
            d.Calc_Value = float(dist);
            const float res = (d.Target_Value - d.Calc_Value) / d.Sigma;
            if (r < int(fvec->size())) (*fvec)[std::size_t(r)] = res;
            sum += double(res) * res;
        } else if (fjac && dist > 0.0 && r < int(fjac->rows())) {
            // d dist / d x2' = G D / dist; atom 1 the opposite.
            double gD[3], g1[3], g2[3];
            for (int a = 0; a < 3; ++a)
                gD[a] = (double(cell.GD[std::size_t(a)][0]) * D[0] + double(cell.GD[std::size_t(a)][1]) * D[1] +
                         double(cell.GD[std::size_t(a)][2]) * D[2]) / dist;
            for (int a = 0; a < 3; ++a) g1[a] = -gD[a];
            Back(*R, gD, g2);
            Add_Atom_Row(*fjac, r, a1, g1, d.Sigma);
            Add_Atom_Row(*fjac, r, a2, g2, d.Sigma);
        }
    }
    if (cost) *cost = float(sum);
}

void Angle_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                           LTCX_Math::Matrix<float>* fjac) {
    auto& list = RC::Restraints.AFIX_Restraints;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
    const auto& g = job.SpGs[std::size_t(p)];
    double sum = 0.0;
    constexpr double Rad = 180.0 / 3.14159265358979323846;
    for (int i = first; i <= last && i < int(list.size()); ++i) {
        auto& A = list[std::size_t(i)];
        const int r = row + (i - first);
        const auto& a1 = atoms[std::size_t(std::max(A.Atom_Numbers[0], 1) - 1)];
        const auto& a2 = atoms[std::size_t(std::max(A.Atom_Numbers[1], 1) - 1)];
        const auto& a3 = atoms[std::size_t(std::max(A.Atom_Numbers[2], 1) - 1)];
        const LTCX_Math::Mat3<int>*R1 = nullptr, *R2 = nullptr;
        const V3 x2 = Image(g, A.Sym_Codes[0], a2.X, &R1), x3 = Image(g, A.Sym_Codes[1], a3.X, &R2);
        const float ang = Angle_With_Metric(a1.X, x2, x3, cell.GD);
        if (fvec) {
            A.Calc_Value = ang;
            const float res = (A.Target_Value - ang) / A.Sigma;
            if (r < int(fvec->size())) (*fvec)[std::size_t(r)] = res;
            sum += double(res) * res;
            continue;
        }
        if (!fjac || r >= int(fjac->rows())) continue;
        double u[3], v[3];
        for (int a = 0; a < 3; ++a) u[a] = double(a1.X[std::size_t(a)]) - x2[std::size_t(a)], v[a] = double(x3[std::size_t(a)]) - x2[std::size_t(a)];
        const double uu = Dot(cell, u, u), vv = Dot(cell, v, v), uv = Dot(cell, u, v);
        const double nu = std::sqrt(uu), nv = std::sqrt(vv);
        if (nu < 1.0e-5 || nv < 1.0e-5) continue;
        const double cs = std::clamp(uv / (nu * nv), -1.0, 1.0), sn = std::sqrt(std::max(1.0 - cs * cs, 1.0e-12));
        // d theta / du = -(G v / (|u||v|) - cos G u / |u|^2) / sin, in degrees.
        double du[3], dv[3], d1[3], d2[3], d3[3], t[3];
        for (int a = 0; a < 3; ++a) {
            double Gu = 0.0, Gv = 0.0;
            for (int b = 0; b < 3; ++b) Gu += double(cell.GD[std::size_t(a)][std::size_t(b)]) * u[b], Gv += double(cell.GD[std::size_t(a)][std::size_t(b)]) * v[b];
            du[a] = -(Gv / (nu * nv) - cs * Gu / uu) / sn * Rad;
            dv[a] = -(Gu / (nu * nv) - cs * Gv / vv) / sn * Rad;
            d1[a] = du[a];
            t[a] = -du[a] - dv[a];
        }
        Back(*R1, t, d2);
        Back(*R2, dv, d3);
        Add_Atom_Row(*fjac, r, a1, d1, A.Sigma);
        Add_Atom_Row(*fjac, r, a2, d2, A.Sigma);
        Add_Atom_Row(*fjac, r, a3, d3, A.Sigma);
    }
    if (cost) *cost = float(sum);
}

namespace {

using D3 = std::array<double, 3>;

// The four atoms of a torsion restraint: the records, the rotations of the
// images (null for the first atom, which is never moved by a code) and the
// Cartesian points of the images in angstroms.
struct Torsion_Atoms {
    const LTCX_Atom_Lists::Atom_Type* atom[4];
    const LTCX_Math::Mat3<int>* R[4] = {nullptr, nullptr, nullptr, nullptr};
    D3 p[4];
};

Torsion_Atoms Torsion_Points(const Job& job, int ph, const RC::TFIX_Record& T) {
    const Cell_Type& cell = job.Cells[std::size_t(ph)];
    const auto& atoms = job.Asym_Atoms[std::size_t(ph)].Atom;
    const auto& g = job.SpGs[std::size_t(ph)];
    Torsion_Atoms t;
    for (int k = 0; k < 4; ++k) {
        t.atom[k] = &atoms[std::size_t(std::clamp(T.Atom_Numbers[std::size_t(k)], 1, int(atoms.size())) - 1)];
        V3 y = t.atom[k]->X;
        if (k > 0) y = Image(g, T.Sym_Codes[std::size_t(k - 1)], t.atom[k]->X, &t.R[k]);
        for (int a = 0; a < 3; ++a) {
            double v = 0.0;
            for (int b = 0; b < 3; ++b) v += double(cell.Cr_Orth_cel[std::size_t(a)][std::size_t(b)]) * y[std::size_t(b)];
            t.p[k][std::size_t(a)] = v;
        }
    }
    return t;
}

// The torsion in degrees by the library's convention (that of IUPAC and gemmi).
float Torsion_Of(const Torsion_Atoms& t) {
    V3 c[4];
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a) c[k][std::size_t(a)] = float(t.p[k][std::size_t(a)]);
    return LTCX_Distances_Angles::Dihedral_Angle(c[0], c[1], c[2], c[3]);
}

D3 Sub(const D3& u, const D3& v) { return {u[0] - v[0], u[1] - v[1], u[2] - v[2]}; }
D3 Cross(const D3& u, const D3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double Dot3(const D3& u, const D3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// Gradient of that torsion (radians) with respect to the four Cartesian
// points: with b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3 and the normals
// n1 = b1 x b2, n2 = b2 x b3, dphi/dp1 = -|b2| n1 / |n1|^2, dphi/dp4 =
// |b2| n2 / |n2|^2, and the middle atoms share the rest so that the four
// sum to zero. False when three atoms are in a line.
bool Torsion_Gradient(const Torsion_Atoms& t, D3 (&g)[4]) {
    const D3 b1 = Sub(t.p[1], t.p[0]), b2 = Sub(t.p[2], t.p[1]), b3 = Sub(t.p[3], t.p[2]);
    const D3 n1 = Cross(b1, b2), n2 = Cross(b2, b3);
    const double nn1 = Dot3(n1, n1), nn2 = Dot3(n2, n2), bb = Dot3(b2, b2);
    if (nn1 < 1.0e-10 || nn2 < 1.0e-10 || bb < 1.0e-10) return false;
    const double L = std::sqrt(bb), r1 = Dot3(b1, b2) / bb, r3 = Dot3(b3, b2) / bb;
    for (std::size_t a = 0; a < 3; ++a) {
        g[0][a] = -L / nn1 * n1[a];
        g[3][a] = L / nn2 * n2[a];
        g[1][a] = (-r1 - 1.0) * g[0][a] + r3 * g[3][a];
        g[2][a] = (-r3 - 1.0) * g[3][a] + r1 * g[0][a];
    }
    return true;
}

}  // namespace

float Torsion_Restraint_Cost(Job& job, int p) {
    auto& list = RC::Restraints.TFIX_Restraints;
    double cost = 0.0;
    for (int i = 0; i < RC::Restraints.Num_TFIX && i < int(list.size()); ++i) {
        auto& T = list[std::size_t(i)];
        T.Calc_Value = Torsion_Of(Torsion_Points(job, p, T));
        const double d = LTCX_Distances_Angles::Torsion_Difference(T.Target_Value, T.Calc_Value);
        cost += d * d / (double(T.Sigma) * T.Sigma);
    }
    return float(cost);
}

void Torsion_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                             LTCX_Math::Matrix<float>* fjac) {
    auto& list = RC::Restraints.TFIX_Restraints;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    constexpr double Deg = 180.0 / 3.14159265358979323846;
    double sum = 0.0;
    for (int i = first; i <= last && i < int(list.size()); ++i) {
        auto& T = list[std::size_t(i)];
        const int r = row + (i - first);
        const Torsion_Atoms t = Torsion_Points(job, p, T);
        if (fvec) {
            T.Calc_Value = Torsion_Of(t);
            const double d = LTCX_Distances_Angles::Torsion_Difference(T.Target_Value, T.Calc_Value);
            const float res = float(d / double(T.Sigma));
            if (r < int(fvec->size())) (*fvec)[std::size_t(r)] = res;
            sum += double(res) * res;
            continue;
        }
        if (!fjac || r >= int(fjac->rows())) continue;
        D3 g[4];
        if (!Torsion_Gradient(t, g)) continue;
        for (int k = 0; k < 4; ++k) {
            // Cartesian to the image's fractions (the transpose of the
            // orthogonalisation), then back to the atom's own frame.
            double frac[3], own[3];
            for (int b = 0; b < 3; ++b) {
                frac[b] = 0.0;
                for (int a = 0; a < 3; ++a) frac[b] += double(cell.Cr_Orth_cel[std::size_t(a)][std::size_t(b)]) * g[k][std::size_t(a)];
                frac[b] *= Deg;
            }
            if (t.R[k])
                Back(*t.R[k], frac, own);
            else
                std::copy(frac, frac + 3, own);
            Add_Atom_Row(*fjac, r, *t.atom[k], own, T.Sigma);
        }
    }
    if (cost) *cost = float(sum);
}

}  // namespace Pairwell

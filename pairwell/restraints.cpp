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
                      std::all_of(code.begin(), code.end(), [](char ch) { return ch == '_' || std::isdigit(static_cast<unsigned char>(ch)); });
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

float Torsion_Restraint_Cost(Job& job, int p) {
    auto& list = RC::Restraints.TFIX_Restraints;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
    const auto& g = job.SpGs[std::size_t(p)];
    double cost = 0.0;
    for (int i = 0; i < RC::Restraints.Num_TFIX && i < int(list.size()); ++i) {
        auto& T = list[std::size_t(i)];
        const LTCX_Math::Mat3<int>* R = nullptr;
        V3 x[4];
        x[0] = atoms[std::size_t(std::max(T.Atom_Numbers[0], 1) - 1)].X;
        for (int k = 1; k < 4; ++k)
            x[k] = Image(g, T.Sym_Codes[std::size_t(k - 1)], atoms[std::size_t(std::max(T.Atom_Numbers[std::size_t(k)], 1) - 1)].X, &R);
        V3 c[4];
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
                c[k][std::size_t(a)] = cell.Cr_Orth_cel[std::size_t(a)][0] * x[k][0] + cell.Cr_Orth_cel[std::size_t(a)][1] * x[k][1] +
                                       cell.Cr_Orth_cel[std::size_t(a)][2] * x[k][2];
        T.Calc_Value = LTCX_Distances_Angles::Dihedral_Angle(c[0], c[1], c[2], c[3]);
        cost += double(T.Target_Value - T.Calc_Value) * double(T.Target_Value - T.Calc_Value) / (double(T.Sigma) * T.Sigma);
    }
    return float(cost);
}

namespace {

// Torsion p0-p1-p2-p3 in degrees from fractional points in the cell's frame.
double Torsion_Of(const Cell_Type& cell, const std::array<std::array<double, 3>, 4>& x) {
    std::array<std::array<double, 3>, 4> c{};
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) c[std::size_t(k)][std::size_t(a)] += double(cell.Cr_Orth_cel[std::size_t(a)][std::size_t(b)]) * x[std::size_t(k)][std::size_t(b)];
    auto sub = [](const std::array<double, 3>& u, const std::array<double, 3>& v) { return std::array<double, 3>{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; };
    auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const auto b1 = sub(c[1], c[0]), b2 = sub(c[2], c[1]), b3 = sub(c[3], c[2]);
    const auto n1 = cross(b1, b2), n2 = cross(b2, b3);
    const double nb2 = std::sqrt(dot(b2, b2));
    if (nb2 == 0.0) return 0.0;
    const auto m = cross(n1, std::array<double, 3>{b2[0] / nb2, b2[1] / nb2, b2[2] / nb2});
    return std::atan2(dot(m, n2), dot(n1, n2)) * 180.0 / 3.14159265358979323846;
}

double Wrap(double d) {
    while (d > 180.0) d -= 360.0;
    while (d <= -180.0) d += 360.0;
    return d;
}

}  // namespace

void Torsion_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                             LTCX_Math::Matrix<float>* fjac) {
    auto& list = RC::Restraints.TFIX_Restraints;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    const auto& atoms = job.Asym_Atoms[std::size_t(p)].Atom;
    const auto& g = job.SpGs[std::size_t(p)];
    double sum = 0.0;
    for (int i = first; i <= last && i < int(list.size()); ++i) {
        auto& T = list[std::size_t(i)];
        const int r = row + (i - first);
        std::array<std::array<double, 3>, 4> x{};
        const LTCX_Math::Mat3<int>* R[4] = {nullptr, nullptr, nullptr, nullptr};
        const LTCX_Atom_Lists::Atom_Type* a[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = &atoms[std::size_t(std::clamp(T.Atom_Numbers[std::size_t(k)], 1, int(atoms.size())) - 1)];
            V3 y = a[k]->X;
            if (k > 0) y = Image(g, T.Sym_Codes[std::size_t(k - 1)], a[k]->X, &R[k]);
            for (int c = 0; c < 3; ++c) x[std::size_t(k)][std::size_t(c)] = y[std::size_t(c)];
        }
        const double t = Torsion_Of(cell, x);
        if (fvec) {
            T.Calc_Value = float(t);
            const float res = float(Wrap(double(T.Target_Value) - t) / double(T.Sigma));
            if (r < int(fvec->size())) (*fvec)[std::size_t(r)] = res;
            sum += double(res) * res;
            continue;
        }
        if (!fjac || r >= int(fjac->rows())) continue;
        // Central differences of the torsion along each coordinate of each
        // atom (in double precision: the angle is smooth away from 180).
        const double h = 1.0e-6;
        for (int k = 0; k < 4; ++k) {
            double grad[3];
            for (int c = 0; c < 3; ++c) {
                auto xp = x, xm = x;
                // A step of the atom's own coordinate c moves its image by R e_c.
                for (int b = 0; b < 3; ++b) {
                    const double e = k == 0 || !R[k] ? (b == c ? 1.0 : 0.0) : double((*R[k])[std::size_t(b)][std::size_t(c)]);
                    xp[std::size_t(k)][std::size_t(b)] += h * e;
                    xm[std::size_t(k)][std::size_t(b)] -= h * e;
                }
                grad[c] = Wrap(Torsion_Of(cell, xp) - Torsion_Of(cell, xm)) / (2.0 * h);
            }
            Add_Atom_Row(*fjac, r, *a[k], grad, T.Sigma);
        }
    }
    if (cost) *cost = float(sum);
}

}  // namespace Pairwell

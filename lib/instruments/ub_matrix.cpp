// UB matrices: the Busing-Levy B of a cell, UB from two reflections or a
// reflection plane, and the cell a UB matrix implies.
#include <cmath>
#include <ostream>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/geometry_support.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/math_3d.hpp"
#include "math/tolerance_predicates.hpp"

namespace LTCX_Diffractometer_Geometry {

using namespace Detail;
using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F;
using LTCX_Math_General::Acosd_sp;
using LTCX_Math_General::Asind_sp;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;

void BL_B_Matrix(const Cell_Type& cell, Mat3f& b) {
    const auto& rl = cell.rlengths;
    const auto& ra = cell.rangles;
    b = Mat3f{};
    b[0] = {rl[0], rl[1] * Cosd_sp(ra[2]), rl[2] * Cosd_sp(ra[1])};
    b[1] = {0.0f, rl[1] * Sind_sp(ra[2]), -rl[2] * Sind_sp(ra[1]) * Cosd_sp(cell.angles[0])};
    b[2] = {0.0f, 0.0f, 1.0f / cell.lengths[2]};
}

void UB_From_Two_Vectors(const Mat3f& b, const Vec3f& h1, const Vec3f& h2, const Vec3f& u1, const Vec3f& u2,
                         Mat3f& ub, int& ierr) {
    ierr = 0;
    Vec3f c1 = MV(b, h1), c2 = MV(b, h2);
    Mat3f tc{}, tphi{};
    Orthonormal_Triad(c1, c2, tc, ierr);
    if (ierr == 0) {
        Vec3f f = u1, g = u2;
        Orthonormal_Triad(f, g, tphi, ierr);
    }
    if (ierr != 0) {
        ub = Mat3f{};
        return;
    }
    ub = MM(MM(tphi, Tr(tc)), b);
}

namespace {

float Reciprocal_Length(const Cell_Type& cell, const Vec3f& h) { return std::sqrt(Dot(h, MV(cell.GR, h))); }

// Omega(w)^T s (cos t, -sin t, 0): the vector of a reflection of reciprocal
// length s at Bragg angle t, in diffraction position at omega = w.
Vec3f Observed(float s, float t, float w) {
    const float x = s * Cosd_sp(t), y = -s * Sind_sp(t);
    const float c = Cosd_sp(w), sn = Sind_sp(w);
    return {x * c - y * sn, x * sn + y * c, 0.0f};
}

// UB from h (measured at omega) and v, both in the horizontal plane; the
// sign of the Bragg-angle difference as the caller's geometry has it. False
// when the two give no matrix.
bool UB_Horizontal(float lambda, const Cell_Type& cell, const Vec3f& hm, const Vec3f& ho, float omega,
                   bool measured_first, Mat3f& ub) {
    const float sm = Reciprocal_Length(cell, hm), so = Reciprocal_Length(cell, ho);
    const float tm = Asind_sp(0.5f * lambda * sm), to = Asind_sp(0.5f * lambda * so);
    const float alpha = Acosd_sp(Dot(ho, MV(cell.GR, hm)) / (sm * so));
    const Vec3f um = Observed(sm, tm, omega);
    const Vec3f uo = Observed(so, to, omega + alpha + to - tm);
    int ierr = 0;
    if (measured_first)
        UB_From_Two_Vectors(cell.BL_M, hm, ho, um, uo, ub, ierr);
    else
        UB_From_Two_Vectors(cell.BL_M, ho, hm, uo, um, ub, ierr);
    return ierr == 0;
}

void UB_Failed(bool& ok, std::string& mess) {
    ok = false;
    mess = "Error in the calculation of UB-matrix ";
}

}  // namespace

void UB_From_Two_Reflections(float lambda, const Cell_Type& cell, const Vec3f& h1, const Vec3f& h2, float omega,
                             Mat3f& ub, bool& ok, std::string& mess) {
    ok = true;
    mess.clear();
    if (LTCX_Math_General::Co_Linear_R(h1, h2, 3)) {
        ok = false;
        mess = "The two provided reflections are co-linear, no UB-matrix can be calculated";
        return;
    }
    // h1 turned by alpha + theta1 - theta2 from h2, which diffracts at omega
    if (!UB_Horizontal(lambda, cell, h2, h1, omega, false, ub)) UB_Failed(ok, mess);
}

void UB_From_Reflection_Plane(float lambda, const Cell_Type& cell, Zone_Axis_Type& zone, const Vec3f& h,
                              float omega, Mat3f& ub, bool& ok, std::string& mess) {
    ok = true;
    mess.clear();
    const Vec3f uvw{float(zone.uvw[0]), float(zone.uvw[1]), float(zone.uvw[2])};
    if (std::fabs(Dot(uvw, h)) > 0.01f) {
        ok = false;
        mess = "The given reflection: " + Fmt_F(h[0], 8, 3) + Fmt_F(h[1], 8, 3) + Fmt_F(h[2], 8, 3) +
               " is not perpendicular to: " + Fmt_F(uvw[0], 8, 3) + Fmt_F(uvw[1], 8, 3) + Fmt_F(uvw[2], 8, 3);
        return;
    }
    bool found = false;
    LTCX_Crystal_Metrics::Get_Basis_From_Uvw(1.0f, zone.uvw, cell, zone, found);
    if (!found) {
        ok = false;
        mess = "Error in the calculation of reflection plane ";
        return;
    }
    Vec3f v{float(zone.first_vector[0]), float(zone.first_vector[1]), float(zone.first_vector[2])};
    if (LTCX_Math_General::Co_Linear_R(v, h, 3))
        v = {float(zone.second_vector[0]), float(zone.second_vector[1]), float(zone.second_vector[2])};
    if (!UB_Horizontal(lambda, cell, h, v, omega, true, ub)) UB_Failed(ok, mess);
}

namespace {

// Lengths and angles of a metric (reciprocal or direct).
std::array<float, 6> Cell_Of_Metric(const Mat3f& g) {
    const float l1 = std::sqrt(g[0][0]), l2 = std::sqrt(g[1][1]), l3 = std::sqrt(g[2][2]);
    return {l1, l2, l3, Acosd_sp(g[1][2] / (l2 * l3)), Acosd_sp(g[2][0] / (l3 * l1)), Acosd_sp(g[0][1] / (l1 * l2))};
}

}  // namespace

void Write_UB_Parameters(const Mat3f& ub, std::ostream* out, std::array<float, 6>* cell,
                         std::array<float, 6>* rcell) {
    const Mat3f g = MM(Tr(ub), ub);
    const std::array<float, 6> rc = Cell_Of_Metric(g);
    const std::array<float, 6> dc = Cell_Of_Metric(LTCX_Math_3D::Invert_Sp(g));
    if (cell) *cell = dc;
    if (rcell) *rcell = rc;
    if (!out) return;
    std::ostream& o = *out;
    o << "\n => Parameters deduced from the UB matrix \n";
    o << " => Direct     cell dimensions: ";
    for (int i = 0; i < 3; ++i) o << Fmt_F(dc[i], 12, 5);
    o << "    ";
    for (int i = 3; i < 6; ++i) o << Fmt_F(dc[i], 9, 4);
    o << "\n => Reciprocal cell dimensions: ";
    for (int i = 0; i < 3; ++i) o << Fmt_F(rc[i], 12, 8);
    o << "    ";
    for (int i = 3; i < 6; ++i) o << Fmt_F(rc[i], 9, 4);
    o << "\n\n =>  Inverse of UB-Matrix \n\n";
    o << "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)\n";
    const Mat3f inv = LTCX_Math_3D::Invert_Sp(ub);
    const char* names[3] = {"          H", "          K", "          L"};
    for (int i = 0; i < 3; ++i) {
        o << names[i];
        for (int j = 0; j < 3; ++j) o << Fmt_F(inv[i][j], 14, 8);
        o << '\n';
    }
    // A cosine beyond 1 by rounding is clamped; one beyond it by more than
    // rounding means UB is not a UB matrix and is reported.
    Mat3f ang{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float x = ub[i][j] / rc[j];
            if (std::fabs(x) > 1.001f)
                o << " Error x >1.0! Values of x,ub,acal: " << Fmt_E(x, 12, 4) << Fmt_E(ub[i][j], 12, 4)
                  << Fmt_E(rc[j], 12, 4) << '\n';
            ang[i][j] = Acosd_sp(std::fmax(-1.0f, std::fmin(1.0f, x)));
        }
    o << "\n    With all diffractometer angles set to 0, the angles between the \n";
    o << "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...\n";
    const char* rows[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
    for (int i = 0; i < 3; ++i) {
        o << rows[i];
        for (int j = 0; j < 3; ++j) o << Fmt_F(ang[i][j], 12, 4);
        o << ")\n";
    }
}

}  // namespace LTCX_Diffractometer_Geometry

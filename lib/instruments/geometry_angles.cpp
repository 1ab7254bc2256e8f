// Rotation matrices, frame conversions and four-circle settings.
#include <cmath>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/geometry_support.hpp"
#include "math/degrees.hpp"

namespace LTCX_Diffractometer_Geometry {

using namespace Detail;
using LTCX_Math_General::Acosd_sp;
using LTCX_Math_General::Asind_sp;
using LTCX_Math_General::Atan2d_sp;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;

// For example 540 becomes 180 and 190 becomes -170, one turn at a time.
float Reduce_Angle_180(float a) {
    // An infinity would never leave the loops below, because it stays infinite when 360 is taken
    // away.
    if (!std::isfinite(a)) return a;
    if (a > 180.0f) {
        while (a > 180.0f) a -= 360.0f;
    } else {
        while (a < -180.0f) a += 360.0f;
    }
    return a;
}

// Takes off all whole turns in one step, where Reduce_Angle_180 loops. For 190, (190 + 180)/360
// truncates to 1 and gives -170; for 179 the quotient truncates to 0 and the angle stays.
float Truncate_Angle_180(float a) {
    const float s = a < 0.0f ? -1.0f : 1.0f;
    return a - 360.0f * std::trunc((a + 180.0f * s) / 360.0f);
}

// The sense is fixed by the first row: a vector at azimuth phi, (cos phi, sin phi, 0), is turned
// onto +x.
void Phi_Rotation_Matrix(float angle, Mat3f& m) {
    const float c = Cosd_sp(angle), s = Sind_sp(angle);
    m = Mat3f{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// Turns a vector at elevation chi in the xz plane, (cos chi, 0, sin chi), onto +x. Applied after
// the phi matrix with the angles of Chi_Phi_Of_Vector, it therefore brings that vector onto +x.
void Chi_Rotation_Matrix(float angle, Mat3f& m) {
    const float c = Cosd_sp(angle), s = Sind_sp(angle);
    m = Mat3f{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

// Leaves x fixed and turns y towards z for a positive angle. The triads of the psi routines have
// the scattering vector as their first axis, so this is a turn about that vector.
void Psi_Rotation_Matrix(float angle, Mat3f& m) {
    const float c = Cosd_sp(angle), s = Sind_sp(angle);
    m = Mat3f{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

void Normalise_Vector(Vec3f& v, int& ierr) {
    const float q = Dot(v, v);
    // Written as a negated test so that a NaN length is refused together with a zero one.
    if (!(q > 0.0f)) {
        ierr = -1;
        return;
    }
    const float l = std::sqrt(q);
    for (float& x : v) x /= l;
    ierr = 0;
}

// The square root is never negative, so chi stays within -90 to 90. For (0, 1, 1) phi is 90 and
// chi is 45.
void Chi_Phi_Of_Vector(const Vec3f& v, float& chi, float& phi) {
    if (v[0] != 0.0f || v[1] != 0.0f) {
        phi = Atan2d_sp(v[1], v[0]);
        chi = Atan2d_sp(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1]));
    } else {
        // On the z axis phi is undetermined and is set to 0 by convention. A zero vector also
        // comes here and gets chi = 90, so callers have to test the length themselves.
        phi = 0.0f;
        chi = v[2] >= 0.0f ? 90.0f : -90.0f;
    }
}

namespace {

// Phi acts first and chi second, so the order of the product matters. The result is a rotation,
// and its transpose serves as the inverse in Z1_From_Z3.
Mat3f Chi_Phi(float chi, float phi) {
    Mat3f x, p;
    Chi_Rotation_Matrix(chi, x);
    Phi_Rotation_Matrix(phi, p);
    return MM(x, p);
}

}  // namespace

// Omega turns about z just as phi does, hence the same matrix routine. Geometry_psi.cpp uses this
// product too, so a change of sign or order here changes the meaning of psi as well.
Mat3f Detail::Goniometer(float omega, float chi, float phi) {
    Mat3f o;
    Phi_Rotation_Matrix(omega, o);
    return MM(o, Chi_Phi(chi, phi));
}

void Z3_From_Z1(const Vec3f& z1, float chi, float phi, Vec3f& z3) { z3 = MV(Chi_Phi(chi, phi), z1); }
void Z1_From_Z3(const Vec3f& z3, float chi, float phi, Vec3f& z1) { z1 = MtV(Chi_Phi(chi, phi), z3); }

void Z4_From_Z3(const Vec3f& z3, float omega, Vec3f& z4) {
    Mat3f o;
    Phi_Rotation_Matrix(omega, o);
    z4 = MV(o, z3);
}

void Z3_From_Z4(const Vec3f& z4, float omega, Vec3f& z3) {
    Mat3f o;
    Phi_Rotation_Matrix(omega, o);
    z3 = MtV(o, z4);
}

void Z4_From_Z1(const Vec3f& z1, float omega, float chi, float phi, Vec3f& z4) {
    z4 = MV(Goniometer(omega, chi, phi), z1);
}

void Z1_From_Z4(const Vec3f& z4, float omega, float chi, float phi, Vec3f& z1) {
    z1 = MtV(Goniometer(omega, chi, phi), z4);
}

// Diffracted minus incident wave vector: a unit vector at gamma and nu, less the beam direction
// +y, both divided by lambda. With lambda = 1, gamma = 90 and nu = 0 the result is (1, -1, 0),
// whose length equals 2 sin 45.
void Z4_From_NB_Angles(float lambda, float gamma, float nu, Vec3f& z4) {
    const float cn = Cosd_sp(nu);
    z4 = {Sind_sp(gamma) * cn / lambda, (Cosd_sp(gamma) * cn - 1.0f) / lambda, Sind_sp(nu) / lambda};
}

void Get_Z1_From_NB_Angles(float lambda, float gamma, float omega, float nu, Vec3f& z1) {
    Vec3f z4;
    Z4_From_NB_Angles(lambda, gamma, nu, z4);
    // Only omega is undone, so the result is z1 for a crystal mounted at chi = phi = 0.
    Z3_From_Z4(z4, omega, z1);
}

void Z1_From_NB_Eulerian_Angles(float lambda, float chi, float phi, float gamma, float omega, float nu,
                                Vec3f& z1) {
    Vec3f z4;
    Z4_From_NB_Angles(lambda, gamma, nu, z4);
    Z1_From_Z4(z4, omega, chi, phi, z1);
}

void Get_Z1_From_4C_Angles(float lambda, float gamma, float omega, float chi, float phi, Vec3f& z1) {
    Z1_From_NB_Eulerian_Angles(lambda, chi, phi, gamma, omega, 0.0f, z1);
}

// Closed form of the inverse rotations for a detector in the horizontal plane. Here w is the
// departure of omega from the bisecting setting; at w = 0 the vector has elevation chi and azimuth
// phi. With lambda = 1, tth = 60, omega = 30 and chi = phi = 0, z1 is (1, 0, 0).
void Z1_From_4C_Setting(float lambda, float tth, float omega, float chi, float phi, Vec3f& z1) {
    const float theta = 0.5f * tth;
    const float w = omega - theta;
    const float len = 2.0f * Sind_sp(theta) / lambda;
    const float cw = Cosd_sp(w), sw = Sind_sp(w), cc = Cosd_sp(chi), sc = Sind_sp(chi);
    const float cp = Cosd_sp(phi), sp = Sind_sp(phi);
    z1 = {len * (cw * cc * cp - sw * sp), len * (cw * cc * sp + sw * cp), len * cw * sc};
}

void Angles_Bisecting_From_Z1(float lambda, const Vec3f& z1, float& tth, float& omega, float& chi, float& phi,
                              int& ierr) {
    Chi_Phi_Of_Vector(z1, chi, phi);
    ierr = 0;
    const float len = Norm(z1);
    // Bragg's law with |z1| = 1/d: sin theta = lambda |z1|/2.
    const float s = 0.5f * lambda * len;
    if (!(len > 1.0e-4f)) {
        ierr = 1;
    } else if (!(std::fabs(s) <= 1.0f)) {
        ierr = 2;
    }
    // Chi and phi were already written above, so a failure has to clear them too.
    if (ierr != 0) {
        tth = omega = chi = phi = 0.0f;
        return;
    }
    const float theta = Asind_sp(s);
    omega = theta;
    tth = 2.0f * theta;
}

void Angles_From_HKL(const Vec3f& h, Four_Circle_Angles& angles, int& ierr, std::optional<float> lambda,
                     const Mat3f* ub, std::optional<int> mode) {
    auto& [tth, omega, chi, phi] = angles;
    const auto& st = LTCX_Vintor_Instrm_Data::Instrm_Data;
    const float wave = lambda ? *lambda : st.Current_Orient.Orient_Wave;
    const Mat3f& m = ub ? *ub : st.Current_Orient.UB;
    const int geom = mode ? *mode : st.Current_Instrm.Igeom;
    const auto& lim = st.Current_Instrm.Ang_Limits;
    const float chi_cap = geom == 2 ? 200.0f : 170.0f;
    // The chi limit of the instrument is cut to 170, or to 200 in mode 2. Only mode 2 can
    // therefore have chi_max above 180, on which the wrap further down depends.
    const float chi_max = std::fmin(lim[2][1], chi_cap);
    const float tth_min = std::fmax(lim[0][0], 0.0f), tth_max = std::fmin(lim[0][1], 180.0f);
    const Vec3f z = MV(m, h);
    const float s = 0.5f * wave * Norm(z);
    if (!(std::fabs(s) <= 1.0f)) {
        ierr = 1;
        return;
    }
    ierr = 0;
    const float theta = Asind_sp(s);
    omega = theta;
    tth = 2.0f * theta;
    // Tth and omega are already stored here, so a reflection outside the limits returns them new
    // while chi and phi keep the caller's values.
    if (tth < tth_min || tth > tth_max) {
        ierr = 1;
        return;
    }
    const float rho = std::sqrt(z[0] * z[0] + z[1] * z[1]);
    switch (geom) {
        case 1:
        case 2: {
            float p = Atan2d_sp(z[1], z[0]), c = Atan2d_sp(z[2], rho);
            // Phi + 180 with 180 - chi points along the same direction, reached from the other
            // side of the chi circle.
            if (geom == 2) {
                p += 180.0f;
                c = 180.0f - c;
            }
            if (p > 180.0f) p -= 360.0f;
            else if (p < -180.0f) p += 360.0f;
            if (c > 180.0f) c -= 360.0f;
            else if (c < -180.0f) c += 360.0f;
            // Chi just above 180 was folded to a negative value and is unfolded again if the limit
            // admits it. With chi_max = 200, -170 is below -160 and becomes 190, while -150 stays.
            if (chi_max > 180.0f && c < chi_max - 360.0f && c >= -180.0f) c += 360.0f;
            phi = p;
            chi = c;
            break;
        }
        case 3:
            chi = -90.0f;
            // Phi brings the horizontal part of z onto +y, so that after the chi turn the vector
            // lies in the horizontal plane. For z = (1, 0, 0) phi is -90.
            phi = -Atan2d_sp(z[0], z[1]);
            // chi = -90 turns the vector into (-zz, rho, 0): omega' = atan2(rho, -zz)
            omega = theta + 90.0f + Atan2d_sp(z[2], rho);
            break;
        case 4:
            chi = 90.0f;
            // The mirror case of mode 3: the horizontal part goes onto -y, and the chi turn then
            // gives (zz, -rho, 0). Omega is theta plus the azimuth of that vector.
            phi = Atan2d_sp(z[0], -z[1]);
            omega = theta + Atan2d_sp(-rho, z[2]);
            break;
        default:
            break;
    }
}

void D_Theta_From_Z1(float lambda, const Vec3f& z1, float& d, float& theta, int& ierr) {
    const float len = Norm(z1);
    if (!(len > 1.0e-4f)) {
        ierr = 1;
        d = theta = 0.0f;
        return;
    }
    d = 1.0f / len;
    const float s = 0.5f * lambda * len;
    if (std::fabs(s) <= 1.0f) {
        ierr = 0;
        theta = Asind_sp(s);
    } else {
        // The spacing is still valid when the wavelength is too long to reach it, so d is kept and
        // only theta is cleared.
        ierr = 2;
        theta = 0.0f;
    }
}

void D_Theta_From_Cell(float lambda, const Vec3f& h, const std::array<float, 6>& cell, float& d, float& theta,
                       int& ierr) {
    const Vec3f x{h[0] / cell[0], h[1] / cell[1], h[2] / cell[2]};
    const float ca = Cosd_sp(cell[3]), cb = Cosd_sp(cell[4]), cg = Cosd_sp(cell[5]);
    // The square of the cell volume divided by (a b c) squared. It vanishes for angles that
    // flatten the cell, such as three of 120, and the form below could not be divided by it.
    const float det = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    if (det == 0.0f || !std::isfinite(det)) {
        ierr = -1;
        d = theta = 0.0f;
        return;
    }
    // The quadratic form gives 1/d squared. For a cubic cell of 4 and h = (2, 0, 0), q is 0.25 and
    // d is 2; with lambda = 2, sin theta is 0.5 and theta is 30.
    const float q = (x[0] * ((1.0f - ca * ca) * x[0] + (ca * cb - cg) * x[1] + (ca * cg - cb) * x[2]) +
                     x[1] * ((1.0f - cb * cb) * x[1] + (cb * cg - ca) * x[2] + (ca * cb - cg) * x[0]) +
                     x[2] * ((1.0f - cg * cg) * x[2] + (ca * cg - cb) * x[0] + (cb * cg - ca) * x[1])) /
                    det;
    if (!(q > 0.0f)) {
        d = std::isfinite(q) ? q : 0.0f;
        ierr = 1;
        theta = 0.0f;
        return;
    }
    d = 1.0f / std::sqrt(q);
    const float s = lambda / (2.0f * d);
    if (std::fabs(s) > 1.0f) {
        ierr = 2;
        theta = 0.0f;
        return;
    }
    // The code is left as the caller had it, so a caller who tests it must set it to 0 beforehand.
    theta = Asind_sp(s);
}

}  // namespace LTCX_Diffractometer_Geometry
